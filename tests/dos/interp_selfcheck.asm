; com
; Self-checking program for the interpreter: arithmetic, flags, shifts, decimal adjusts,
; strings, calls and returns (RETF n, PUSH CS + near CALL, RET n), a backward loop, the stack
; instructions of the 80186, and an interrupt handler's chain to the BIOS (PUSHF + CALL FAR to
; F000:0008). Exits through int 21h/4Ch with 0, or with the number of the first failing check.
        org 100h
        cpu 186

%macro expect 3                 ; operand, value, check number
        cmp %1, %2
        je %%ok
        mov al, %3
        jmp fail
%%ok:
%endmacro

%macro expect_flag 2            ; jcc that must be taken, check number
        %1 %%ok
        mov al, %2
        jmp fail
%%ok:
%endmacro

start:  mov ax, cs
        mov ds, ax
        mov es, ax
        cld

        ; add and adc carry between words
        mov ax, 0FFFFh
        xor bx, bx
        add ax, 1
        adc bx, 0
        expect ax, 0, 1
        expect bx, 1, 2
        ; 32-bit subtraction with borrow
        xor ax, ax
        mov dx, 1
        sub ax, 1
        sbb dx, 0
        expect ax, 0FFFFh, 3
        expect dx, 0, 4
        ; mul and imul
        mov ax, 1234h
        mov cx, 100h
        mul cx
        expect dx, 0012h, 5
        expect ax, 3400h, 6
        mov ax, -3
        mov cx, 7
        imul cx
        expect ax, -21, 7
        expect dx, 0FFFFh, 8
        ; div and idiv
        mov dx, 1
        xor ax, ax
        mov cx, 10h
        div cx
        expect ax, 1000h, 9
        mov ax, -7
        cwd
        mov cx, 2
        idiv cx
        expect ax, -3, 10
        expect dx, -1, 11
        ; shifts and rotates
        mov al, 81h
        shl al, 1
        expect_flag jc, 12
        expect al, 2, 13
        mov ax, 8000h
        mov cl, 20
        sar ax, cl
        expect ax, 0FFFFh, 14
        stc
        mov al, 81h
        mov cl, 9
        rcl al, cl
        expect_flag jc, 15
        expect al, 81h, 16
        ; decimal adjusts
        mov al, 15h
        add al, 27h
        daa
        expect al, 42h, 17
        mov ax, 01FAh
        aaa
        expect ax, 0300h, 18
        ; strings
        mov si, text
        mov di, buffer
        mov cx, 5
        rep movsb
        mov si, text
        mov di, buffer
        mov cx, 5
        repe cmpsb
        expect_flag je, 19
        expect cx, 0, 20
        mov di, text
        mov al, 'c'
        mov cx, 10
        repne scasb
        expect cx, 7, 21
        expect di, text + 3, 22
        mov di, buffer
        mov ax, 0BEEFh
        mov cx, 4
        rep stosw
        mov si, buffer + 6
        xor ax, ax
        lodsw
        expect ax, 0BEEFh, 23
        ; RETF 4 from a routine called with PUSH CS + near CALL
        mov bx, sp
        push 1
        push 2
        push cs
        call retf4
        expect sp, bx, 24
        ; RET 2
        push 5
        call ret2
        expect ax, 5, 25
        expect sp, bx, 26
        ; a backward loop (each taken LOOP counts towards the poll)
        mov cx, 100
        xor ax, ax
.loop:  add ax, 2
        loop .loop
        expect ax, 200, 27
        ; a handler chaining to the BIOS tick service
        pushf
        call far [vector8]
        mov ax, 1234h
        expect ax, 1234h, 28
        expect sp, bx, 28
        ; PUSH SP pushes the value before the push
        push sp
        pop ax
        expect ax, bx, 29
        ; PUSHA and POPA
        mov ax, 1
        mov cx, 2
        mov dx, 3
        mov si, 4
        mov di, 5
        mov bp, 6
        pusha
        xor ax, ax
        xor cx, cx
        xor dx, dx
        xor si, si
        xor di, di
        xor bp, bp
        popa
        expect ax, 1, 30
        expect bp, 6, 30
        expect di, 5, 30
        expect sp, bx, 30
        ; XLAT
        mov bx, squares
        mov al, 3
        xlat
        expect al, 9, 31
        ; ENTER and LEAVE
        mov bx, sp
        enter 6, 0
        mov word [bp-2], 77h
        leave
        expect sp, bx, 32
        ; LES
        les di, [farptr]
        mov ax, es
        expect ax, 1234h, 33
        expect di, 5678h, 33
        mov ax, cs
        mov es, ax

        mov ax, 4C00h
        int 21h

fail:   mov ah, 4Ch
        int 21h

retf4:  retf 4

ret2:   push bp
        mov bp, sp
        mov ax, [bp+4]
        pop bp
        ret 2

vector8: dw 0008h, 0F000h
farptr: dw 5678h, 1234h
squares: db 0, 1, 4, 9, 16
text:   db 'abcde'
buffer: times 16 db 0
