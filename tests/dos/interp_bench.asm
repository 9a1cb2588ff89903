; com
; CPU-bound work for the interpreter bench: word arithmetic on a table, carries and shifts,
; a data-dependent branch, LOOP, and string moves and scans; about 300 million instructions.
; Exits through int 21h/4Ch with AL = the low byte of a checksum.
        org 100h

OUTER   equ 12000

start:  mov ax, cs
        mov ds, ax
        mov es, ax
        cld
        xor bp, bp
        mov dx, OUTER
outer:  mov cx, 2000
        xor si, si
        xor bx, bx
inner:  mov ax, [si+table]
        add ax, cx
        xor ax, bx
        mov [si+table], ax
        add bx, ax
        shl bx, 1
        adc bx, 0
        add si, 2
        and si, 3FEh
        cmp al, 12h
        jne .skip
        inc bp
.skip:  loop inner
        mov si, table
        mov di, copy
        mov cx, 32
        rep movsw
        mov di, copy
        mov al, 0
        mov cx, 64
        repne scasb
        dec dx
        jnz outer
        mov ax, bp
        mov ah, 4Ch
        int 21h

table:  times 512 dw 0
copy:   times 64 db 0
