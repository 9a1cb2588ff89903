; frame_steps: a screen that changes once per key, with a frame function and a sound call that
; the frame and sound-call logs can watch, for the whole-program tests of the script runner.
;
; Mode 13h; colours 1 to 4 are red, green, blue and white (six-bit levels 63). For key number
; n (0, 1, ...) read through int 16h function 00h other than Escape it
;   - fills the 16 x 16 block at (16 n, 16) with colour (scan code AND 3) + 1 (n below 20),
;   - adds 1 to the frame clock (u32 at 0:0030, starting at 0),
;   - far-calls the sound function at 0:0020 with the words scan code, n and 1234h pushed in
;     that order (so SS:SP+4 holds 1234h, +6 n and +8 the scan code at the call),
;   - far-calls the frame function at 0:0010.
; Escape returns to text mode and exits with code 0.
;
; Watch it with KESTU_FRAME_CALL=0:10, KESTU_FRAME_CLOCK=0:30 and KESTU_SOUND_CALLS=note=0:20
; (segments counted from the load segment).
        cpu     186
%include "dos_services_exe.inc"
EXE_BEGIN
        jmp main
        times 10h - ($ - exe_start) db 90h
frame:                          ; 0:0010, the frame function: nothing to do
        retf
        times 20h - ($ - exe_start) db 90h
note:                           ; 0:0020, the sound function: takes three words
        retf 6
        times 30h - ($ - exe_start) db 90h
clock:  dd 0                    ; 0:0030
frame_pointer: dw frame, 0
note_pointer:  dw note, 0
keys:   dw 0

main:
        mov [frame_pointer + 2], cs
        mov [note_pointer + 2], cs
        mov ax, 0x0013
        int 0x10
        ; Colours 1 to 4 through the DAC ports.
        mov dx, 0x3C8
        mov al, 1
        out dx, al
        inc dx
        mov si, colours
        mov cx, 12
.colour:
        lodsb
        out dx, al
        loop .colour
        mov ax, 0xA000
        mov es, ax

.next:
        mov ah, 0x00
        int 0x16
        cmp ah, 0x01
        je .escape
        mov bl, ah                      ; scan code
        mov bp, [keys]
        cmp bp, 20
        jae .counted
        ; The block at (16 n, 16): rows 16 to 31.
        mov al, ah
        and al, 3
        inc al
        mov di, bp
        shl di, 4
        add di, 16 * 320
        mov dx, 16
.row:
        mov cx, 16
        rep stosb
        add di, 320 - 16
        dec dx
        jnz .row
.counted:
        add word [clock], 1
        adc word [clock + 2], 0
        xor bh, bh
        push bx
        push bp
        push 0x1234
        call far [note_pointer]
        call far [frame_pointer]
        inc word [keys]
        jmp .next

.escape:
        mov ax, 0x0003
        int 0x10
        EXIT 0

colours:
        db 63, 0, 0,  0, 63, 0,  0, 0, 63,  63, 63, 63
EXE_END
