; Reads keys through int 16h function 00h and echoes each character with int 21h function 02h
; until Escape; then checks that int 16h function 01h finds the buffer empty and exits with
; code 7. Driven by a script that types, for example "type Hi!" and then Escape. With
; WAIT_A_TICK defined (slowkeys.asm) it waits for the next timer tick after each key.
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
%ifdef WAIT_A_TICK
    ; Wait for the tick count (0040:006Ch) to move on.
    push ds
    mov ax, 0x0040
    mov ds, ax
    mov bx, [0x6C]
.tick:
    cmp bx, [0x6C]
    je .tick
    pop ds
%endif
    jmp .next
.escape:
    mov ah, 0x01
    int 0x16
    jz .empty
    EXIT 1
.empty:
    EXIT 7
EXE_END
