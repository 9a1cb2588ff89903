; Exits through int 21h function 4Ch with its own code, 42, after checking the DOS version.
%include "dos_services_exe.inc"
EXE_BEGIN
    mov ah, 0x30
    int 0x21
    cmp ax, 0x0005              ; DOS 5.0
    je .ok
    EXIT 1
.ok:
    EXIT 42
EXE_END
