; x86 code for two entries of the project's AdLib-layout driver image, so that the verifier
; has an x86 side to compare the native routines with. tools/make_driver_image.py copies each
; block to its image offset. A block is: dw image offset, dw length, then the code. The code
; uses only relative jumps and calls, so it runs wherever the block lands.
;
; The image's layout (src/platform/sound/adlib_driver.h, digi_module.h): the driver data at
; paragraph 3C0h of the load segment, the digitized-sound module at image offset 0.

bits 16
cpu 8086

DATA_PARAGRAPHS equ 0x3C0
; driver data
RANDOM          equ 0x009B
KIND            equ 0x009D
FM_AT_388       equ 0x009F
TONE_RECORDS    equ 0x00A2
SHADOW          equ 0x81C6
TONE_MASK       equ 30
TONE_PITCH      equ 32
TONE_LENGTH     equ 36
; image variables
IMAGE_PORT      equ 0x0F7C
; digitized-sound module
DIGI_KIND       equ 0x48
DIGI_PORT       equ 0x4A
DIGI_IRQ_SEEN   equ 0x5D

; ---- The service entry (1B09h): a random pitch for every channel whose tone runs --------------
; For n = 8 down to 0: when the tone record of channel n has a length, the random word steps
; (add 9248h, rotate right by 3), f = (word and the tone mask) + the tone pitch, and registers
; A0h+n and B0h+n get f's low byte and f's high byte or 20h. AX = 0; a far return.
        dw 0x1B09, service_end - service
service:
        push ds
        push si
        push di
        mov ax, cs
        add ax, DATA_PARAGRAPHS
        mov ds, ax
        mov si, 8
.channel:
        mov bx, si
        shl bx, 1
        mov bx, [bx + TONE_RECORDS]
        cmp byte [bx + TONE_LENGTH], 0
        je .next
        mov ax, [RANDOM]
        add ax, 0x9248
        mov cl, 3
        ror ax, cl
        mov [RANDOM], ax
        and ax, [bx + TONE_MASK]
        add ax, [bx + TONE_PITCH]
        mov di, ax
        mov cx, si
        add cl, 0xA0
        mov ch, al
        call write_register
        mov cx, si
        add cl, 0xB0
        mov ax, di
        mov ch, ah
        or ch, 0x20
        call write_register
.next:
        dec si
        jns .channel
        xor ax, ax
        pop di
        pop si
        pop ds
        retf

; One chip register with selector 8: CL = register, CH = value (DS = the driver data). The
; shadow keeps the value; FM on the card's port pairs (kinds from 24 on, unless FM stays at
; 388h) writes both halves, else 388h. Each write first reads the index port 30 times, and
; the value follows 5 more reads. AX, BX, DX are lost.
write_register:
        xor bx, bx
        mov bl, cl
        mov [bx + SHADOW], ch
        cmp byte [FM_AT_388], 0
        jne .at_388
        cmp word [KIND], 24
        jb .at_388
        mov dx, [cs:IMAGE_PORT]
        call read_30
        mov al, cl
        out dx, al
        add dx, 2
        out dx, al
        call read_5
        dec dx
        mov al, ch
        out dx, al
        add dx, 2
        out dx, al
        ret
.at_388:
        mov dx, 0x388
        call read_30
        mov al, cl
        out dx, al
        call read_5
        inc dx
        mov al, ch
        out dx, al
        ret
read_30:
        mov bx, 30
        jmp short read_bx
read_5:
        mov bx, 5
read_bx:
        in al, dx
        dec bx
        jnz read_bx
        ret
service_end:

; ---- The shared interrupt-test entry (67Bh) ----------------------------------------------------
; Acknowledges the card's interrupt by the digitized kind and, unless the kind is 34, notes in
; the module that it came. Every register is kept; an interrupt return.
        dw 0x067B, irq_test_end - irq_test
irq_test:
        push ax
        push dx
        push ds
        push cs
        pop ds
        mov dx, [DIGI_PORT]
        mov al, [DIGI_KIND]
        cmp al, 17
        je .timer
        cmp al, 18
        je .dsp
        cmp al, 24
        je .dsp
        cmp al, 32
        je .dsp
        cmp al, 25
        je .pas
        cmp al, 33
        je .pas
        cmp al, 34
        je .indexed
        jmp short .seen
.timer:                         ; the card's ports add to the base port's low byte only
        add dl, 0x0C
        xor al, al
        out dx, al
        inc dl
        out dx, al
        jmp short .seen
.dsp:
        add dl, 0x0E
        in al, dx
        jmp short .seen
.pas:
        mov dx, 0x0B89
        mov al, 0xFF
        out dx, al
        jmp short .seen
.indexed:
        cli
        add dx, 2
        mov al, 0xFF
        out dx, al
        in al, dx
        mov ah, al
        mov al, 0xFE
        out dx, al
        test ah, 2
        jnz .done
        add dx, 2
        in al, dx
        jmp short .done
.seen:
        mov byte [DIGI_IRQ_SEEN], 1
.done:
        pop ds
        pop dx
        pop ax
        iret
irq_test_end:
