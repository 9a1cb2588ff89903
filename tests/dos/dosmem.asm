; Memory blocks through int 21h: shrink the program's own block, allocate, grow in place,
; shrink, free, and ask for too much (error 8 with the largest free block in BX). Exit code 0
; when every answer is DOS's, else the number of the step that was not.
%include "dos_services_exe.inc"
EXE_BEGIN
    ; 1: keep 1100h paragraphs from the program segment prefix on (code and stack fit in them)
    mov ah, 0x51
    int 0x21
    mov es, bx
    mov ah, 0x4A
    mov bx, 0x1100
    int 0x21
    FAIL_IF_CARRY 1
    ; 2: ask for everything: error 8, BX = the largest free block
    mov ah, 0x48
    mov bx, 0xFFFF
    int 0x21
    jc .too_much
    EXIT 2
.too_much:
    EXPECT_AX 8, 2
    mov [largest], bx
    ; 3: allocate 100h paragraphs and write into them
    mov ah, 0x48
    mov bx, 0x100
    int 0x21
    FAIL_IF_CARRY 3
    mov [block], ax
    mov es, ax
    mov byte [es:0], 0x5A
    ; 4: grow it to 200h paragraphs in place (the free rest follows it)
    mov ah, 0x4A
    mov bx, 0x200
    int 0x21
    FAIL_IF_CARRY 4
    cmp byte [es:0], 0x5A
    je .kept
    EXIT 4
.kept:
    ; 5: the largest free block is now 200h + 1 paragraphs smaller
    mov ah, 0x48
    mov bx, 0xFFFF
    int 0x21
    mov ax, [largest]
    sub ax, 0x201
    cmp ax, bx
    je .smaller
    EXIT 5
.smaller:
    ; 6: shrink it to 10h, free it: everything is free again
    mov es, [block]
    mov ah, 0x4A
    mov bx, 0x10
    int 0x21
    FAIL_IF_CARRY 6
    mov ah, 0x49
    int 0x21
    FAIL_IF_CARRY 6
    mov ah, 0x48
    mov bx, 0xFFFF
    int 0x21
    cmp bx, [largest]
    je .whole
    EXIT 6
.whole:
    ; 7: freeing something that is not a block gives error 9
    mov ax, cs
    add ax, 0x20
    mov es, ax
    mov ah, 0x49
    int 0x21
    jc .not_a_block
    EXIT 7
.not_a_block:
    EXPECT_AX 9, 7
    EXIT 0

largest: dw 0
block:   dw 0
EXE_END
