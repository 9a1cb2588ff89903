; Loads the sound driver as the game does (DOS 4B03h into a block of its own, the five entries
; from the header words 28h-3Ah), starts it with a configuration, sends music track 20h and
; sound cue 40h, lets them sound for about two seconds (140 vertical retraces of 14 ms), asks
; with command 8 whether the music still plays and shuts the driver down.
; Exit code 0 when the music plays, 1 when the load failed, 2 when no music plays, 3 and 4 when
; DOS refused the memory.
%include "dos_services_exe.inc"
EXE_BEGIN

        mov bx, 1100h           ; keep 1100h paragraphs for the program (ES = the PSP)
        mov ah, 4Ah
        int 21h
        FAIL_IF_CARRY 3
        mov bx, 100h            ; the driver's block
        mov ah, 48h
        int 21h
        FAIL_IF_CARRY 4
        mov [load_block], ax    ; load segment
        mov [load_block + 2], ax ; relocation factor
        push ds
        pop es
        mov bx, load_block
        mov dx, driver_name
        mov ax, 4B03h
        int 21h
        FAIL_IF_CARRY 1

        mov es, [load_block]
        mov ax, [es:28h]
        mov si, entries
        mov di, 32h
        mov cx, 5
.link:  mov bx, [es:di]
        mov [si], bx            ; offset
        mov [si + 2], ax        ; segment
        add si, 4
        add di, 2
        loop .link

        push word 1             ; word 7: DMA channel
        push word 7             ; word 6: IRQ
        push word 0             ; word 5: digitized card
        push word 220h          ; word 4: port
        push word 2             ; word 3: IRQ
        push word 0             ; word 2: music card
        push word 330h          ; word 1: port
        call far [entries]      ; init
        add sp, 14

        push word 20h
        call far [entries + 4]  ; command: music track 20h
        add sp, 2
        push word 40h
        call far [entries + 4]  ; command: sound cue 40h
        add sp, 2

        mov cx, 140
        call wait_retraces

        push word 8
        call far [entries + 4]  ; command 8: does music play?
        add sp, 2
        mov bx, ax
        call far [entries + 8]  ; shutdown
        cmp bx, 1
        je .plays
        EXIT 2
.plays: EXIT 0

%include "retrace.inc"

driver_name: db "ASOUND.NVT", 0
load_block:  dw 0, 0
entries:     times 5 dd 0       ; init, command, shutdown, tick, service
EXE_END
