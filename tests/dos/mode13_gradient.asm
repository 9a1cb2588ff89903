; Sets VGA mode 13h, loads a palette through the DAC ports, draws a gradient, waits for a key,
; then returns to text mode and exits with code 0.
;
; Palette: colour c has red c / 4, green 63 - c / 4 and blue (c mod 4) x 16 (six-bit levels).
; Picture: pixel (x, y) has colour (x + y) mod 256. The 8-bit present expands a level v to
; (v << 2) | (v >> 4), so pixel (0, 0) shows as FF00FF00h and pixel (319, 199) (colour 6) as
; FF04FB82h in the window read-back.
; A small EXE: a 32-byte header, then the code at the load segment (CS:IP = 0:0), with the
; stack at the top of a 64 KB allocation.
        bits 16
header:
        db 'MZ'
        dw file_size % 512              ; bytes on the last page
        dw (file_size + 511) / 512      ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw 1000h                        ; minimum extra paragraphs
        dw 0FFFFh                       ; maximum extra paragraphs
        dw 0                            ; SS, relative to the load segment
        dw 0FFFEh                       ; SP
        dw 0                            ; checksum
        dw 0                            ; IP
        dw 0                            ; CS, relative
        dw 1Ch                          ; relocation table
        dw 0                            ; overlay number
        times 32 - ($ - header) db 0

start:
        mov ax, 0013h           ; int 10h 00h: mode 13h
        int 10h

        mov dx, 03C8h           ; DAC write position: colour 0
        xor al, al
        out dx, al
        inc dx                  ; 3C9h: red, green, blue for each colour
        xor cx, cx
.palette:
        mov al, cl
        shr al, 2
        out dx, al              ; red = c / 4
        mov ah, 63
        sub ah, al
        mov al, ah
        out dx, al              ; green = 63 - c / 4
        mov al, cl
        and al, 3
        shl al, 4
        out dx, al              ; blue = (c mod 4) x 16
        inc cx
        cmp cx, 256
        jb .palette

        mov ax, 0A000h
        mov es, ax
        xor di, di
        xor bx, bx              ; y
.row:
        xor cx, cx              ; x
.pixel:
        mov al, cl
        add al, bl              ; (x + y) mod 256
        stosb
        inc cx
        cmp cx, 320
        jb .pixel
        inc bx
        cmp bx, 200
        jb .row

        xor ah, ah              ; int 16h 00h: wait for a key
        int 16h

        mov ax, 0003h           ; back to text mode
        int 10h
        mov ax, 4C00h           ; exit with code 0
        int 21h
file_end:
file_size equ file_end - header
