// The game's link to an XMS driver's upper memory blocks: finding the driver, requesting and
// releasing blocks, the largest one available. On this platform no driver answers (and the game's
// main sets the switch-off word), but the routines work with one that does.
//
// xms_state (DS offsets):
//   26E4h u16  present: FFFFh with a driver of version 2.00 or later
//   26E6h u16  switch-off word: nonzero skips the driver search
//   26E8h far  the driver's entry point
//   A668h u16  the driver's version (BCD)
//   A66Ah u16[16] segments of the blocks handed out, in order
//   2770h u16  how many the list holds
#pragma once

#include "machine.h"

constexpr u16 XMS_PRESENT = 0x26E4;
constexpr u16 XMS_SWITCH_OFF = 0x26E6;
constexpr u16 XMS_ENTRY = 0x26E8;
constexpr u16 XMS_VERSION = 0xA668;
constexpr u16 XMS_BLOCKS = 0xA66A;
constexpr u16 XMS_BLOCK_COUNT = 0x2770;
constexpr u16 XMS_BLOCKS_MAX = 16;

u16 xms_initialize();
far_pointer xms_allocate_upper_block(u32 size);
u16 xms_free_upper_block(far_pointer block);
u32 xms_largest_upper_block();
