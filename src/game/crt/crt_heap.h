// The run-time's near heap: blocks inside the game's data segment handed out as near pointers,
// first fit from a rover, free neighbours merged lazily by the search, grown by resizing the
// program's DOS memory block (interrupt 21h, AH=4Ah).
//
// Descriptor crt_near_heap (base DS:2778h; offsets relative to it, u16 unless stated):
//   -2  last offset of the DOS block that holds the heap (DS:2776h)
//   +2  u8 flags: 01h may grow; 04h block sizes count from the program's own segment
//   +4  heap end: just past the end marker; 0 stands for 10000h
//   +6  first block
//   +8  rover: where the next search starts
//   +10 address of the end marker
// Blocks: a u16 header, then the data. Header = data size (even) in use, data size + 1 free.
// The end marker is a header of FFFEh. A pointer handed out is header + 2.
#pragma once

#include "machine.h"

constexpr u16 CRT_HEAP = 0x2778;
constexpr u16 CRT_HEAP_BLOCK_END = CRT_HEAP - 2;
constexpr u16 CRT_HEAP_FLAGS = CRT_HEAP + 2;
constexpr u16 CRT_HEAP_END = CRT_HEAP + 4;
constexpr u16 CRT_HEAP_FIRST = CRT_HEAP + 6;
constexpr u16 CRT_HEAP_ROVER = CRT_HEAP + 8;
constexpr u16 CRT_HEAP_MARKER = CRT_HEAP + 10;
constexpr u8 CRT_HEAP_MAY_GROW = 0x01;
constexpr u8 CRT_HEAP_FROM_PSP = 0x04;
constexpr u16 CRT_HEAP_END_MARKER = 0xFFFE;

// Stack routines.
u16 crt_nmalloc(u16 size);
void crt_nfree(u16 pointer);
u16 crt_memmax();

// Register routines (BX = the descriptor). Each returns the carry it leaves (1 = failure).
int crt_heap_search();         // CX = size
int crt_heap_grow();           // CX = even size
int crt_heap_grow_dos_block(); // AX = wanted heap end
void crt_heap_last_block();    // DI = last block, AX = FFFEh
void crt_heap_room_to_grow();  // AX = room, DX = heap end - 1
void crt_heap_free_total();    // AX = block size or FFFFh; CX, DX, DI = AX, SI
void crt_malloc_or_exit();     // AX = size, CX = run-time error number
