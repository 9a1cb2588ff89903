; com
; A toy sound-driver image for the binding tests (assembled as a flat image, loaded at a
; segment's offset 0): the header words a driver has (28h-3Ah) and five entries. The command
; entry answers its argument + 1, the tick answers 1, the others 0. 200h bytes.
        bits 16
        org 0

        times 28h - ($ - $$) db 0
        dw 0                    ; 28h: entry segment (the load's relocation adds the segment)
        dw 0                    ; 2Ah
        dw 100h                 ; 2Ch
        times 32h - ($ - $$) db 0
        dw init, command, shutdown, tick, service

        times 100h - ($ - $$) db 0
init:
        xor ax, ax
        retf
command:
        push bp
        mov bp, sp
        mov ax, [bp + 6]
        inc ax
        pop bp
        retf
shutdown:
        xor ax, ax
        retf
tick:
        mov ax, 1
        retf
service:
        xor ax, ax
        retf

        times 200h - ($ - $$) db 0
