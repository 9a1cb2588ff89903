; One Sound Blaster DMA block: the DSP reset and version, then 4000 bytes of a 500 Hz square
; wave (C0h/40h) at 8000 Hz (time constant 131), half a second, through DMA channel 1, ending
; with IRQ 7 (interrupt 0Fh). The handler acknowledges at 22Eh and sends the EOI.
; Exit code 0 when the interrupt came, 1 when the DSP did not reset (AAh), 2 when its major
; version is below 2, 3 when no interrupt came within about two seconds.
; One segment holds code, data and the stack (the shared MZ header of the DOS tests).
%include "dos_services_exe.inc"
EXE_BEGIN

BLOCK   equ 4000

        push cs
        pop es
        ; Reset: 1 then 0 to 226h, then AAh to read.
        mov dx, 226h
        mov al, 1
        out dx, al
        mov cx, 10
.d:     in al, dx
        loop .d
        xor al, al
        out dx, al
        call dsp_read
        cmp al, 0AAh
        je .version
        mov al, 1
        jmp finish

.version:
        mov al, 0E1h
        call dsp_write
        call dsp_read
        mov bl, al              ; major
        call dsp_read           ; minor
        cmp bl, 2
        jae .fill
        mov al, 2
        jmp finish

        ; The square wave: 8 bytes high, 8 low.
.fill:  mov di, buffer
        mov cx, BLOCK / 16
.f:     push cx
        mov cx, 8
        mov al, 0C0h
        rep stosb
        mov cx, 8
        mov al, 40h
        rep stosb
        pop cx
        loop .f

        ; IRQ 7 handler at interrupt 0Fh, the IRQ unmasked at the controller.
        mov ax, 350Fh
        int 21h
        mov [old_vector], bx
        mov [old_vector + 2], es
        mov dx, irq_handler
        mov ax, 250Fh
        int 21h
        in al, 21h
        and al, 7Fh
        out 21h, al
        sti

        ; The buffer's 20-bit address: page in DL, offset in AX. (A buffer that crossed a
        ; 64 KB page would wrap within its page, as on the real controller.)
        mov ax, cs
        mov dx, ax
        shl ax, 4
        shr dx, 12
        add ax, buffer
        adc dl, 0

        ; DMA channel 1: masked while programmed, single transfer, memory to the card.
        push ax
        mov al, 5
        out 0Ah, al
        xor al, al
        out 0Ch, al             ; the flip-flop to the low byte
        mov al, 49h
        out 0Bh, al
        pop ax
        out 02h, al
        mov al, ah
        out 02h, al
        mov al, dl
        out 83h, al
        mov ax, BLOCK - 1
        out 03h, al
        mov al, ah
        out 03h, al
        mov al, 1
        out 0Ah, al             ; unmask channel 1

        ; DSP: speaker on, 8000 Hz, a single-cycle block.
        mov al, 0D1h
        call dsp_write
        mov al, 40h
        call dsp_write
        mov al, 131
        call dsp_write
        mov al, 14h
        call dsp_write
        mov al, (BLOCK - 1) & 0FFh
        call dsp_write
        mov al, (BLOCK - 1) >> 8
        call dsp_write

        ; Wait for the interrupt, at most 144 retraces (about two seconds).
        mov cx, 144
.wait:  cmp byte [irq_seen], 0
        jne .done
        call one_retrace
        loop .wait
        mov al, 3
        jmp restore
.done:  xor al, al

restore:
        mov bl, al
        cli
        in al, 21h
        or al, 80h
        out 21h, al
        push ds
        lds dx, [old_vector]
        mov ax, 250Fh
        int 21h
        pop ds
        sti
        mov al, bl
finish: mov ah, 4Ch
        int 21h

irq_handler:
        push ax
        push dx
        mov dx, 22Eh
        in al, dx               ; acknowledges the DSP's interrupt
        mov byte [cs:irq_seen], 1
        mov al, 20h
        out 20h, al             ; end of interrupt
        pop dx
        pop ax
        iret

; Writes AL to the DSP once it is ready (bit 7 of 22Ch clear).
dsp_write:
        push cx
        push dx
        push ax
        mov dx, 22Ch
        mov cx, 0FFFFh
.w:     in al, dx
        test al, 80h
        loopnz .w
        pop ax
        out dx, al
        pop dx
        pop cx
        ret

; Reads a DSP byte into AL once one is there (bit 7 of 22Eh set); FFh after a long wait.
dsp_read:
        push cx
        push dx
        mov dx, 22Eh
        mov cx, 0FFFFh
.r:     in al, dx
        test al, 80h
        loopz .r
        mov dx, 22Ah
        in al, dx
        pop dx
        pop cx
        ret

; Waits for the start of the next vertical retrace.
one_retrace:
        push ax
        push dx
        mov dx, 3DAh
.out:   in al, dx
        test al, 8
        jnz .out
.in:    in al, dx
        test al, 8
        jz .in
        pop dx
        pop ax
        ret

irq_seen:   db 0
old_vector: dw 0, 0
buffer:     times BLOCK db 0
EXE_END
