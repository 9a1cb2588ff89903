; Reads keys through int 16h function 00h more slowly than a script types them: after each key it
; waits for the next timer tick (about 55 ms) before it reads another, so that typed keys pile up
; in the keyboard buffer. Each character is echoed with int 21h function 02h until Escape; then
; int 16h function 01h must find the buffer empty, and the program exits with code 7 (1 when a
; key is left over). Driven by a script that types a long text and then Escape.
%include "dos_services_exe.inc"
EXE_BEGIN
.next:
    mov ah, 0x00
    int 0x16
    cmp al, 27
    je .escape
    mov dl, al
    mov ah, 0x02
    int 0x21
    ; Wait for the tick count (0040:006Ch) to move on.
    push ds
    mov ax, 0x0040
    mov ds, ax
    mov bx, [0x6C]
.tick:
    cmp bx, [0x6C]
    je .tick
    pop ds
    jmp .next
.escape:
    mov ah, 0x01
    int 0x16
    jz .empty
    EXIT 1
.empty:
    EXIT 7
EXE_END
