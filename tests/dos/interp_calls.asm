; com
; Routines for the interpreter's run tests, loaded flat at segment 2000h (org 0) and entered by
; interp_run through the jump table below (entry n at offset 3n) with a far return address on
; the stack. THUNK is an address that the tests give a C function.
        org 0

THUNK_SEG equ 1234h
THUNK_OFF equ 0010h

        jmp near retf6          ; 0
        jmp near pushcs_call    ; 3
        jmp near pushcs_tail    ; 6
        jmp near near_far_jump  ; 9
        jmp near call_c         ; 12
        jmp near level0_tail    ; 15
        jmp near polls          ; 18
        jmp near bios_chain     ; 21
        jmp near pruned         ; 24
        jmp near recurse        ; 27
        jmp near retf_n_nested  ; 30
        jmp near iret_level0    ; 33
        jmp near far_c_tail     ; 36
        jmp near bios_jump      ; 39
        jmp near bios_jump_imm  ; 42

; RETF 6 at level 0: the run ends with SP moved by 10.
retf6:  mov ax, 6
        retf 6

; PUSH CS + near CALL to a routine that returns with RETF (a level of kind 3).
pushcs_call:
        push cs
        call .sub
        mov bx, 1111h
        retf
.sub:   mov cx, 2222h
        retf

; The same routine leaving by a far jump into C: a tail call, the C function returns to the
; caller of the routine.
pushcs_tail:
        push cs
        call .sub
        mov bx, 1111h
        retf
.sub:   mov cx, 2222h
        jmp THUNK_SEG:THUNK_OFF

; A far jump from a near-called routine is a plain jump, even to an address with a C version.
near_far_jump:
        call .sub
        mov bx, 1111h
        retf
.sub:   jmp 2000h:near_tail

; Calls into C from a loop: the C function's effects are visible to the next instruction.
call_c: xor ax, ax
        mov cx, 5
.l:     call THUNK_SEG:THUNK_OFF
        mov bx, ax
        loop .l
        retf

; A far jump into C at level 0 ends the run.
level0_tail:
        mov cx, 3333h
        jmp THUNK_SEG:THUNK_OFF

; Poll counting: taken backward jumps, LOOPs and HLT count; forward and untaken jumps, JCXZ do
; not. 9 + 2 + 1 = 12 counts.
polls:  mov cx, 10
.a:     dec cx
        jnz .a
        jmp .f
.f:     mov cx, 3
.b:     loop .b
        jcxz .g
.g:     hlt
        xor ax, ax
        jz .h
.h:     cmp cx, 1
        jz .g
        retf

; An interrupt handler chaining to the previous vector at F000:0008 with PUSHF + CALL FAR.
bios_chain:
        pushf
        call far [cs:vector8]
        mov bx, 1
        retf
vector8: dw 0008h, 0F000h

; Frames left by resetting SP are dropped at the next RET.
pruned: mov bp, sp
        call .s1
        mov bx, 1
        retf
.s1:    call .s2
        mov bx, 2               ; never reached
        retf
.s2:    mov sp, bp
        sub sp, 2               ; SP at the return address that pruned's call pushed
        ret

; Endless recursion: the 1025th level stops the machine.
recurse:
        call recurse

; RETF n from a far-called routine.
retf_n_nested:
        push 1
        push 2
        call 2000h:.sub
        mov bx, sp
        retf
.sub:   retf 4

; IRET at level 0 ends the run (FLAGS popped).
iret_level0:
        iret

; A far-called routine that ends with a far jump into C: the C function consumes the return
; address and execution goes on after the far call.
far_c_tail:
        call 2000h:.sub
        mov bx, 1111h
        retf
.sub:   jmp THUNK_SEG:THUNK_OFF

; Far jumps to a BIOS stub at level 0: the BIOS service, then IRET on the stack, run ended.
bios_jump:
        jmp far [cs:vector8]
bios_jump_imm:
        jmp 0F000h:0008h

; At a fixed offset so that the tests can give it a C version that must not be used.
        times 400h-($-$$) nop
near_tail:
        mov cx, 2222h
        ret
