// The run-time's handle layer over DOS: open and create with open flags, share mode and
// permission; close, seek, read and write with the text-mode translation (CR LF and Ctrl-Z);
// delete, find, measure; and the raw DOS read, write and find entries. Every DOS request raises
// interrupt 21h (crt_int21, crt_data.h). A routine that fails returns -1 with AX = DX = FFFFh
// after setting crt_errno and crt_dos_error.
//
// crt_handle_flags (DS:27BBh + handle), bits:
//   01h open   02h end of data seen (Ctrl-Z)   04h last text read began with LF
//   10h read-only file   20h append   40h device   80h text mode
#pragma once

#include "machine.h"

constexpr u8 CRT_HANDLE_OPEN = 0x01;
constexpr u8 CRT_HANDLE_EOF = 0x02;
constexpr u8 CRT_HANDLE_LF_FIRST = 0x04;
constexpr u8 CRT_HANDLE_READ_ONLY = 0x10;
constexpr u8 CRT_HANDLE_APPEND = 0x20;
constexpr u8 CRT_HANDLE_DEVICE = 0x40;
constexpr u8 CRT_HANDLE_TEXT = 0x80;

// Open flags.
constexpr u16 CRT_O_RDONLY = 0x0000;
constexpr u16 CRT_O_WRONLY = 0x0001;
constexpr u16 CRT_O_RDWR = 0x0002;
constexpr u16 CRT_O_APPEND = 0x0008;
constexpr u16 CRT_O_CREAT = 0x0100;
constexpr u16 CRT_O_TRUNC = 0x0200;
constexpr u16 CRT_O_EXCL = 0x0400;
constexpr u16 CRT_O_TEXT = 0x4000;
constexpr u16 CRT_O_BINARY = 0x8000;

u16 crt_sopen(u16 name, u16 oflag, u16 share, u16 permission);
u16 crt_close(u16 handle);
u32 crt_lseek(u16 handle, u32 offset, u16 origin);
u16 crt_read(u16 handle, u16 buffer, u16 count);
u16 crt_write(u16 handle, u16 buffer, u16 count);
u16 crt_remove(u16 name);
u32 crt_filelength(u16 handle);
u16 crt_dos_read(u16 handle, far_pointer buffer, u16 count, u16 count_out);
u16 crt_dos_write(u16 handle, far_pointer buffer, u16 count, u16 count_out);
u16 crt_dos_findfirst(u16 pattern, u16 attributes, u16 record);
u16 crt_dos_findnext(u16 record);

// Register routine: CX = permission; AX = permission without the crt_umask bits, CX = 1 (the
// read-only attribute) when AX lacks the writable bit 80h, else 0.
void crt_sopen_attribute();

// One DOS seek (AH=42h); returns the carry, DX:AX the position or AX the error.
int crt_dos_seek(u16 handle, u32 offset, u8 method); // not a game function
