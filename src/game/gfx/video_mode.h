// Video mode and VGA addressing: the game's mode word, the mode-13h pixel address and page
// allocation.
#pragma once

#include "machine.h"

// The mode last recorded by video_set_mode (the program's start reads it back).
constexpr u16 VIDEO_MODE_WORD = 0x83AA;
constexpr u16 VGA_SEGMENT = 0xA000;

// Records the mode; with set nonzero also sets it through int 10h. AX: the BIOS result when set,
// else the mode.
u16 video_set_mode(u16 mode, u16 set);
// ES:DI = the VGA address of (CX, DX) in mode 13h; DX = y x 256; AX and CX kept.
void vga_pixel_address();
// memory_allocate of n 256-byte pages (n signed); DX:AX the block.
far_pointer memory_allocate_pages(u16 pages);
