; A write of no bytes sets the end of the file at the current position (int 21h function 40h with
; CX = 0), as the run-time uses it to empty a file it opens for writing: create a file, write ten
; bytes, close; open it for writing, write no bytes, close: the file is empty. Then open it again,
; seek to 5 and write no bytes: the file grows to 5 bytes. Exit code 0 when every step answered
; as DOS does, else the number of the step that did not. Leaves TRUNC.DAT in the folder.
%include "dos_services_exe.inc"
EXE_BEGIN
    ; 1: create TRUNC.DAT with ten bytes
    mov ah, 0x3C
    xor cx, cx
    mov dx, name_trunc
    int 0x21
    FAIL_IF_CARRY 1
    mov bx, ax
    mov ah, 0x40
    mov cx, 10
    mov dx, digits
    int 0x21
    FAIL_IF_CARRY 1
    EXPECT_AX 10, 1
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 1
    ; 2-3: open it for writing, write no bytes, close
    mov ax, 0x3D01
    mov dx, name_trunc
    int 0x21
    FAIL_IF_CARRY 2
    mov bx, ax
    mov ah, 0x40
    xor cx, cx
    mov dx, digits
    int 0x21
    FAIL_IF_CARRY 3
    EXPECT_AX 0, 3
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 3
    ; 4: open it for reading and writing: its end is at 0
    mov ax, 0x3D02
    mov dx, name_trunc
    int 0x21
    FAIL_IF_CARRY 4
    mov bx, ax
    mov ax, 0x4202
    xor cx, cx
    xor dx, dx
    int 0x21
    FAIL_IF_CARRY 4
    EXPECT_AX 0, 4
    ; 5: seek to 5 and write no bytes: its end moves to 5
    mov ax, 0x4200
    xor cx, cx
    mov dx, 5
    int 0x21
    FAIL_IF_CARRY 5
    mov ah, 0x40
    xor cx, cx
    mov dx, digits
    int 0x21
    FAIL_IF_CARRY 5
    mov ax, 0x4202
    xor cx, cx
    xor dx, dx
    int 0x21
    FAIL_IF_CARRY 5
    EXPECT_AX 5, 5
    mov ah, 0x3E
    int 0x21
    FAIL_IF_CARRY 5
    EXIT 0

digits:     db '0123456789'
name_trunc: db 'TRUNC.DAT', 0
EXE_END
