; keyecho: typed keys and a mouse click, echoed on the screen, for the script runner's
; whole-program test. It checks what it receives itself and exits with a code:
;   0      every key and the click as expected
;   10h+i  key i (0 to 3) was not the expected character ("Hi!" and Return)
;   2      no mouse driver (int 33h function 0 did not answer FFFFh)
;   3      the left button went down somewhere other than (100, 50) in game pixels, which the
;          driver's default range reports as CX = 200, DX = 50
;   4      the right button was down with the left
;   5      the key after the click was not Escape (scan code 01h)
;
; Run it under KESTU_VCLOCK with this script (KESTU_SHOTS names the folder of the shot):
;   wait 0.2
;   type Hi!
;   key Return
;   click 100 50
;   wait 0.3
;   shot echo
;   key Escape
; Expected: exit code 0; DOS output "Hi!" CR LF; the shot echo.bmp is 320 x 200 at 8 bits with
; colour 1 = FF0000h, colour 2 = 00FF00h, pixels (0..31, 0..7) colour 1 (an 8 x 8 block per
; key), pixels (100..103, 50..53) colour 2 (the click), every other pixel colour 0. Two runs
; give byte-identical shots.

; An EXE with a 32-byte header and no relocations: CS, DS and SS are set from the load segment.

        cpu     8086

STACK_BYTES     equ     256

section header start=0
        db      'MZ'
        dw      (HEADER_BYTES + IMAGE_BYTES) % 512        ; bytes in the last page
        dw      (HEADER_BYTES + IMAGE_BYTES + 511) / 512  ; pages
        dw      0                       ; relocations
        dw      HEADER_BYTES / 16       ; header paragraphs
        dw      STACK_BYTES / 16        ; extra paragraphs needed (the stack)
        dw      0FFFFh                  ; extra paragraphs wanted
        dw      0                       ; SS, relative to the load segment
        dw      IMAGE_BYTES + STACK_BYTES ; SP
        dw      0                       ; checksum
        dw      start - image_start     ; IP
        dw      0                       ; CS, relative to the load segment
        dw      1Ch                     ; relocation table offset
        dw      0                       ; overlay number
        times   32 - ($ - $$) db 0
HEADER_BYTES    equ     32

section code follows=header vstart=0
image_start:

start:
        cld
        push    cs                      ; DS points at the PSP at entry
        pop     ds
        mov     ax, 0013h               ; mode 13h: 320 x 200, 256 colours
        int     10h

        mov     dx, 03C8h               ; DAC write index 1
        mov     al, 1
        out     dx, al
        inc     dx
        mov     al, 63                  ; colour 1: red
        out     dx, al
        xor     al, al
        out     dx, al
        out     dx, al
        mov     al, 0                   ; colour 2: green
        out     dx, al
        mov     al, 63
        out     dx, al
        xor     al, al
        out     dx, al

        mov     ax, 0A000h
        mov     es, ax

        ; Keys: each must be the next expected character.
        xor     bx, bx                  ; key index
next_key:
        cmp     bx, expected_len
        je      keys_done
        xor     ah, ah                  ; int 16h function 0: wait for a key, AL = character
        int     16h
        cmp     al, [expected + bx]
        je      key_ok
        mov     al, bl
        add     al, 10h
        jmp     exit_with

key_ok:
        mov     dl, al                  ; echo through DOS; Return also gets a line feed
        mov     ah, 02h
        int     21h
        cmp     dl, 0Dh
        jne     draw_key
        mov     dl, 0Ah
        mov     ah, 02h
        int     21h

draw_key:
        mov     di, bx                  ; 8 x 8 block of colour 1 at x = 8 x index, y = 0
        mov     cl, 3
        shl     di, cl
        mov     al, 1
        call    block8
        inc     bx
        jmp     next_key

keys_done:
        ; Mouse: reset the driver, wait for the left button, check where it went down.
        xor     ax, ax
        int     33h
        cmp     ax, 0FFFFh
        je      wait_down
        mov     al, 2
        jmp     exit_with

wait_down:
        mov     ax, 3                   ; BX buttons, CX x (0 to 639), DX y
        int     33h
        test    bx, 1
        jz      wait_down
        test    bx, 2
        jz      left_only
        mov     al, 4
        jmp     exit_with

left_only:
        cmp     cx, 200
        jne     bad_click
        cmp     dx, 50
        je      click_ok
bad_click:
        mov     al, 3
        jmp     exit_with

click_ok:
        ; 4 x 4 block of colour 2 at (CX / 2, DX).
        mov     ax, dx
        mov     si, 320
        mul     si                      ; AX = y x 320
        shr     cx, 1
        add     ax, cx
        mov     di, ax
        mov     al, 2
        mov     si, 4
click_row:
        mov     cx, 4
        rep     stosb
        add     di, 320 - 4
        dec     si
        jnz     click_row

wait_up:
        mov     ax, 3                   ; the click releases the button by itself
        int     33h
        test    bx, 1
        jnz     wait_up

        ; The last key must be Escape.
        xor     ah, ah
        int     16h
        cmp     ah, 01h
        je      all_ok
        mov     al, 5
        jmp     exit_with

all_ok:
        xor     al, al
exit_with:
        mov     ah, 4Ch
        int     21h

; Fills an 8 x 8 block with AL at ES:DI (DI the top-left corner); keeps BX.
block8:
        push    di
        mov     dx, 8
.row:
        mov     cx, 8
        rep     stosb
        add     di, 320 - 8
        dec     dx
        jnz     .row
        pop     di
        ret

expected        db      'Hi!', 0Dh
expected_len    equ     $ - expected
image_end:
IMAGE_BYTES     equ     image_end - image_start
