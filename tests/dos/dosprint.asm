; Prints through int 21h functions 09h, 02h and 40h (handle 1), then exits with code 0.
; Expected standard output: "hello from int 21h\r\nok\r\nwritten\r\n".
%include "dos_services_exe.inc"
EXE_BEGIN
    mov ah, 0x09                ; string up to "$"
    mov dx, hello
    int 0x21
    mov ah, 0x02                ; characters one at a time
    mov dl, 'o'
    int 0x21
    mov dl, 'k'
    int 0x21
    mov dl, 13
    int 0x21
    mov dl, 10
    int 0x21
    mov ah, 0x40                ; write to standard output
    mov bx, 1
    mov cx, written_end - written
    mov dx, written
    int 0x21
    FAIL_IF_CARRY 1
    cmp ax, written_end - written
    je .done
    EXIT 2
.done:
    EXIT 0

hello:   db 'hello from int 21h', 13, 10, '$'
written: db 'written', 13, 10
written_end:
EXE_END
