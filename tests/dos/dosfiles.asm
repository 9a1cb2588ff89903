; Files in the game folder through int 21h: create, write, close, open, seek, read, find
; first/next, rename (also onto an existing name, which DOS refuses), delete, and an open of a
; missing file. Exit code 0 when every step answered as DOS does, else the number of the step
; that did not. Leaves RENAMED.DAT holding "0123456789" in the folder.
%include "dos_services_exe.inc"
EXE_BEGIN
    push ds
    pop es
    ; 1-3: create TEST.DAT, write ten bytes, close
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_test
    int 0x21
    FAIL_IF_CARRY 1
    mov bx, ax
    mov ah, 0x40
    mov cx, 10
    mov dx, digits
    int 0x21
    FAIL_IF_CARRY 2
    EXPECT_AX 10, 2
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 3
    ; 4-8: open in lower case with a folder, seek to 4, read what is left, read at the end, close
    mov ax, 0x3D00
    mov dx, name_test_lower
    int 0x21
    FAIL_IF_CARRY 4
    mov bx, ax
    mov ax, 0x4200
    xor cx, cx
    mov dx, 4
    int 0x21
    FAIL_IF_CARRY 5
    EXPECT_AX 4, 5
    mov ah, 0x3F
    mov cx, 100
    mov dx, buffer
    int 0x21
    FAIL_IF_CARRY 6
    EXPECT_AX 6, 6
    mov di, buffer
    EXPECT_BYTES digits + 4, 6, 6
    mov ah, 0x3F
    mov cx, 100
    mov dx, buffer
    int 0x21
    FAIL_IF_CARRY 7
    EXPECT_AX 0, 7
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 8
    ; 9: a second file
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_other
    int 0x21
    FAIL_IF_CARRY 9
    mov bx, ax
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 9
    ; 10-12: find first/next over *.DAT: OTHER.DAT, then TEST.DAT with its size, then the end
    mov ah, 0x1A
    mov dx, dta
    int 0x21
    mov ah, 0x4E
    xor cx, cx
    mov dx, pattern
    int 0x21
    FAIL_IF_CARRY 10
    mov di, dta + 30
    EXPECT_BYTES name_other, 10, 10
    mov ah, 0x4F
    int 0x21
    FAIL_IF_CARRY 11
    mov di, dta + 30
    EXPECT_BYTES name_test, 9, 11
    mov ax, [dta + 26]
    EXPECT_AX 10, 11
    mov ah, 0x4F
    int 0x21
    jc .end_of_list
    EXIT 12
.end_of_list:
    EXPECT_AX 18, 12
    ; 13-14: rename TEST.DAT to RENAMED.DAT; renaming OTHER.DAT onto it is refused
    mov ah, 0x56
    mov dx, name_test
    mov di, name_renamed
    int 0x21
    FAIL_IF_CARRY 13
    mov ah, 0x56
    mov dx, name_other
    mov di, name_renamed
    int 0x21
    jc .refused
    EXIT 14
.refused:
    EXPECT_AX 5, 14
    ; 15-16: delete OTHER.DAT; a second delete finds nothing
    mov ah, 0x41
    mov dx, name_other
    int 0x21
    FAIL_IF_CARRY 15
    mov ah, 0x41
    mov dx, name_other
    int 0x21
    jc .gone
    EXIT 16
.gone:
    EXPECT_AX 2, 16
    ; 17: opening a missing file gives error 2
    mov ax, 0x3D00
    mov dx, name_missing
    int 0x21
    jc .missing
    EXIT 17
.missing:
    EXPECT_AX 2, 17
    EXIT 0

digits:          db '0123456789'
name_test:       db 'TEST.DAT', 0
name_test_lower: db 'c:\game\test.dat', 0
name_other:      db 'OTHER.DAT', 0
name_renamed:    db 'RENAMED.DAT', 0
name_missing:    db 'MISSING.DAT', 0
pattern:         db '*.DAT', 0
dta:             times 43 db 0
buffer:          times 100 db 0
EXE_END
