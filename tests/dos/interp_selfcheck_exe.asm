; The interpreter's self-check (interp_selfcheck.asm) as an EXE, so that DOS-program mode can
; run it whole: the header starts it the way DOS starts a COM program, with CS = SS = the
; program segment prefix (the load segment minus 10h) and IP = 100h, so its code runs at the
; offsets it was assembled for.
        bits 16

; interp_selfcheck.asm sets the origin to 100h: the header starts there in the file.
section exe_header start=100h vstart=0
        db 'MZ'
        dw exe_size % 512               ; bytes on the last page
        dw (exe_size + 511) / 512       ; pages
        dw 0                            ; relocations
        dw 2                            ; header paragraphs
        dw 1000h                        ; minimum extra paragraphs: a whole 64 KB segment
        dw 0FFFFh                       ; maximum extra paragraphs
        dw 0FFF0h                       ; SS: the program segment prefix
        dw 0FFFEh                       ; SP
        dw 0                            ; checksum
        dw 100h                         ; IP
        dw 0FFF0h                       ; CS: the program segment prefix
        dw 1Ch                          ; relocation table
        dw 0                            ; overlay number
        times 32 - ($ - $$) db 0

section selfcheck follows=exe_header vstart=100h
selfcheck_start:
%include "interp_selfcheck.asm"
selfcheck_end:

exe_size equ 32 + (selfcheck_end - selfcheck_start)
