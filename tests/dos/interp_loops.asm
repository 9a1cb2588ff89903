; Short backward-jump loops for timing the interpreter as the programs run it: a two-instruction
; DEC/JNZ loop, a LOOP, and a compare at the bottom of a three-instruction loop, each a poll
; point on every pass; about 280 million instructions. Exits through int 21h/4Ch with code 0.
%include "dos_services_exe.inc"

OUTER   equ 40000

EXE_BEGIN
    mov dx, OUTER
.outer:
    mov cx, 1000
.dec:
    dec cx
    jnz .dec
    mov cx, 1000
.loop:
    add ax, cx
    loop .loop
    xor si, si
    mov di, 1000
.cmp:
    inc si
    cmp si, di
    jb .cmp
    dec dx
    jnz .outer
    EXIT 0
EXE_END
