; OPL2 tone through ports 388h/389h: the usual chip test (both timers reset, timer 1 started,
; the status read before and after), then a 440 Hz sine on channel 0 (F-number 244h, block 4)
; held for about a second (72 vertical retraces of 14 ms), then keyed off.
; Exit code 0 when the chip answered its test (status 00h, then C0h), 1 when it did not.
; One segment holds code, data and the stack (the shared MZ header of the DOS tests).
%include "dos_services_exe.inc"
EXE_BEGIN

        push cs
        pop es
        ; Chip test as the drivers do it.
        mov ax, 0460h           ; register 04h <- 60h: mask both timers
        call opl_out
        mov ax, 0480h           ; register 04h <- 80h: reset the status
        call opl_out
        mov dx, 388h
        in al, dx
        and al, 0E0h
        mov bl, al              ; expected 00h
        mov ax, 02FFh           ; timer 1 count FFh
        call opl_out
        mov ax, 0421h           ; start timer 1, timer 2 masked
        call opl_out
        mov cx, 200             ; a real chip needs 80 us
.delay: in al, dx
        loop .delay
        in al, dx
        and al, 0E0h
        mov bh, al              ; expected C0h
        mov ax, 0460h
        call opl_out
        mov ax, 0480h
        call opl_out
        cmp bx, 0C000h
        jne .fail

        ; The instrument: register, value pairs.
        mov si, voice
.next:  lodsw                   ; AL = register, AH = value
        cmp al, 0FFh
        je .play
        xchg al, ah
        call opl_out
        jmp .next

.play:  mov ax, 0A044h          ; F-number low byte 44h
        call opl_out
        mov ax, 0B032h          ; key on, block 4, F-number high bits 2
        call opl_out
        mov cx, 72              ; about one second
        call wait_retraces
        mov ax, 0B012h          ; key off
        call opl_out
        mov cx, 8
        call wait_retraces
        mov ax, 4C00h
        int 21h
.fail:  mov ax, 4C01h
        int 21h

; Writes value AL to OPL register AH, with the delays a real chip needs.
opl_out:
        push ax
        push cx
        push dx
        mov dx, 388h
        xchg al, ah
        out dx, al              ; index
        mov cx, 6
.d1:    in al, dx
        loop .d1
        inc dx
        mov al, ah
        out dx, al              ; data
        dec dx
        mov cx, 35
.d2:    in al, dx
        loop .d2
        pop dx
        pop cx
        pop ax
        ret

%include "retrace.inc"

; Modulator slot 0 silent (total level 3Fh), carrier slot 3 at full level, attack 15,
; sustained, frequency multiple 1, sine, frequency modulation without feedback.
voice:  db 01h, 20h             ; waveform select enabled
        db 20h, 01h, 23h, 21h   ; multiple 1; the carrier holds at sustain
        db 40h, 3Fh, 43h, 00h   ; levels
        db 60h, 0F0h, 63h, 0F0h ; attack 15, decay 0
        db 80h, 0Fh, 83h, 0Fh   ; sustain 0 dB, release 15
        db 0E0h, 00h, 0E3h, 00h ; sine
        db 0C0h, 00h            ; FM, feedback 0
        db 0FFh, 0FFh
EXE_END
