// The game's memory module: whole DOS memory blocks (or XMS upper memory blocks, from segment
// A000h up) for its large data, with figures about free memory for the error report, and the
// arena, a bump allocator over one block.
//
// memory_statistics (DS offsets):
//   264Dh u8  first DOS figure taken       264Eh u8  first upper figure taken
//   264Fh u8  the last allocation failed   2652h u32 the last request in bytes
//   2656h u32 largest free DOS block then  265Ah u32 largest upper block then
//   265Eh u32 largest DOS block at the first request (FFFFFFFFh)
//   2662h u32 smallest largest-DOS figure after an allocation (05F5E100h)
//   2666h u32 largest upper block at the first request (FFFFFFFFh)
//   266Ah u32 smallest largest-upper figure after an upper allocation (05F5E100h)
//   266Eh far hook called after every memory_free   2672h u16 1 while it runs
//   2674h "$sys$"
//
// arena (18 bytes, kept by its owner):
//   +0 u8 id   +1 u8 owns block   +2 u16 block offset   +4 u16 block segment
//   +6 u16 next free offset   +8 u16 segment of the pieces   +10 u32 total   +14 u32 bytes free
#pragma once

#include "machine.h"

constexpr u16 MEMORY_DOS_FIGURE_TAKEN = 0x264D;
constexpr u16 MEMORY_UPPER_FIGURE_TAKEN = 0x264E;
constexpr u16 MEMORY_FAILED = 0x264F;
constexpr u16 MEMORY_LAST_REQUEST = 0x2652;
constexpr u16 MEMORY_LAST_DOS_FREE = 0x2656;
constexpr u16 MEMORY_LAST_UPPER_FREE = 0x265A;
constexpr u16 MEMORY_FIRST_DOS = 0x265E;
constexpr u16 MEMORY_SMALLEST_DOS = 0x2662;
constexpr u16 MEMORY_FIRST_UPPER = 0x2666;
constexpr u16 MEMORY_SMALLEST_UPPER = 0x266A;
constexpr u16 MEMORY_FREE_HOOK = 0x266E;
constexpr u16 MEMORY_HOOK_RUNNING = 0x2672;
constexpr u16 MEMORY_SYS_NAME = 0x2674;
constexpr u16 MEMORY_UPPER_SEGMENT = 0xA000;

constexpr u16 ARENA_ID = 0;
constexpr u16 ARENA_OWNS = 1;
constexpr u16 ARENA_BLOCK = 2; // far pointer: offset, segment
constexpr u16 ARENA_NEXT = 6;
constexpr u16 ARENA_PIECE_SEGMENT = 8;
constexpr u16 ARENA_TOTAL = 10;
constexpr u16 ARENA_FREE = 14;
constexpr u16 ARENA_SIZE = 18;

// Error codes of the arena's reports.
constexpr u16 ARENA_ERROR_NO_MEMORY = static_cast<u16>(-60);
constexpr u16 ARENA_ERROR_FULL = static_cast<u16>(-61);

far_pointer memory_allocate_named(u32 size, far_pointer name);
far_pointer memory_allocate(u32 size);
u16 memory_free(far_pointer block);
u16 memory_resize(u32 size, far_pointer block);
u32 memory_largest_dos_block();
u32 memory_largest_free();
void memory_call_hook(far_pointer hook);
u16 arena_create(u8 id, far_pointer name, u32 size, far_pointer arena);
u32 arena_init(u8 id, u32 size, far_pointer memory, far_pointer arena);
far_pointer arena_allocate(u32 size, far_pointer arena);
u32 arena_shrink(far_pointer arena);
u16 arena_free(far_pointer arena);
