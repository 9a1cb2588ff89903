; Runs for ever without a poll point: back to its start through a register, never a backward
; relative jump. Only the run's own poll backstop lets a quit end it.
%include "dos_services_exe.inc"
EXE_BEGIN
    xor bx, bx
    jmp bx                      ; to exe_start, offset 0
EXE_END
