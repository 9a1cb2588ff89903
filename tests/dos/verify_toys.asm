; com
; The x86 routines that the verifier tests compare with their C twins (tests/unit/verify_toys.h).
; A flat image loaded at 0210:0000: each routine at the offset its catalogue row gives, far
; calls with their word arguments from [bp+6] on.
        org 0
        cpu 186

%macro place 1
        times %1-($-$$) db 0
%endmacro

place 0x0010                       ; vt_agree (a): AX = 2a + 1, [3000:0000] += a
        push bp
        mov bp, sp
        sub sp, 4
        mov word [bp-2], 0xAAAA ; a scratch word of the frame
        mov ax, [bp+6]
        mov bx, 0x1111
        push ds
        mov dx, 0x3000
        mov ds, dx
        add [0x0000], ax
        pop ds
        shl ax, 1
        inc ax
        mov sp, bp
        pop bp
        retf

place 0x0040                       ; vt_ax (a): AX = a + 1
        mov bx, sp
        mov ax, [ss:bx+4]
        inc ax
        retf

place 0x0060                       ; vt_memory: [3000:0010] = 11h
        push ds
        mov ax, 0x3000
        mov ds, ax
        mov byte [0x0010], 0x11
        pop ds
        retf

place 0x0080                       ; vt_port: 01h to port 388h
        mov dx, 0x388
        mov al, 0x01
        out dx, al
        retf

place 0x00A0                       ; vt_dos: opens A.TXT
        push ds
        push cs
        pop ds
        mov dx, name_a
        mov ax, 0x3D00
        int 0x21
        pop ds
        retf

place 0x00D0                       ; vt_read (handle): 8 bytes to 3000:0100
        push bp
        mov bp, sp
        push ds
        mov ax, 0x3000
        mov ds, ax
        mov bx, [bp+6]
        mov cx, 8
        mov dx, 0x0100
        mov ah, 0x3F
        int 0x21
        pop ds
        pop bp
        retf

place 0x0100                       ; vt_write (handle): "hello"
        push bp
        mov bp, sp
        push ds
        push cs
        pop ds
        mov bx, [bp+6]
        mov cx, 5
        mov dx, hello
        mov ah, 0x40
        int 0x21
        pop ds
        pop bp
        retf

place 0x0130                       ; vt_ems (handle, value)
        push bp
        mov bp, sp
        mov ax, 0x4400          ; logical page 0 at physical page 0
        xor bx, bx
        mov dx, [bp+6]
        int 0x67
        push ds
        mov ax, 0x9000
        mov ds, ax
        mov al, [bp+8]
        mov [0x0000], al
        pop ds
        mov ax, 0x4400          ; logical page 1 there: page 0 goes back to EMS
        mov bx, 1
        mov dx, [bp+6]
        int 0x67
        mov ax, [bp+8]
        pop bp
        retf

place 0x0170                       ; vt_byte (a): AL = a + 1
        mov bx, sp
        mov ax, [ss:bx+4]
        inc al
        retf

place 0x0190                       ; vt_nested (a): vt_ax (a)
        push bp
        mov bp, sp
        push word [bp+6]
        call 0x0210:0x0040
        add sp, 2
        pop bp
        retf

place 0x01B0                       ; vt_polls: LOOP taken twice
        mov cx, 3
.again: loop .again
        retf

place 0x0200
name_a: db "A.TXT", 0
place 0x0210
name_b: db "B.TXT", 0
place 0x0220
hello:  db "hello"
