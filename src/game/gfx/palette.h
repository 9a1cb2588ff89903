// The palette: loading 768-byte palette files, writing the DAC in step with the vertical
// retrace, reading it back, measuring the retrace, fading to black and saving colours aside.
//
// palette_speed_record (DS:0800h-080Bh):
//   0800h u16 1 after palette_measure_speed      0802h u16 retrace length in timer counts
//   0804h u16 colours one retrace takes           0806h u16 bytes per retrace (3 x colours)
//   0808h u16 busy: 1 while a routine writes or reads the DAC (the cycling waits for it)
//   080Ah u16 cleared by palette_measure_speed, read by nothing
#pragma once

#include "machine.h"

constexpr u16 PALETTE_MEASURED = 0x0800;
constexpr u16 PALETTE_RETRACE_COUNTS = 0x0802;
constexpr u16 PALETTE_COLOURS_PER_RETRACE = 0x0804;
constexpr u16 PALETTE_BYTES_PER_RETRACE = 0x0806;
constexpr u16 PALETTE_BUSY = 0x0808;
constexpr u16 PALETTE_UNUSED_FLAG = 0x080A;
constexpr u16 PALETTE_MAIN_NAME = 0x237D; // "ostrell.pal"
constexpr u16 GAME_TIMER_TICKS = 0x8338;  // the game timer's dword tick count
// The game's current palette and the 96 bytes set aside, in the VGA segment behind the frame.
constexpr far_pointer CURRENT_PALETTE = 0xFC00A000;    // A000:FC00
constexpr far_pointer PALETTE_AREA_SAVED = 0xFF00A000; // A000:FF00

u16 palette_load(u16 name, far_pointer destination);
void palette_set(far_pointer palette);
void palette_write_range(u16 first, u16 count, far_pointer palette);
u16 palette_write_timed(u16 first, u16 count, far_pointer palette);
void palette_read_vga(far_pointer destination);
void palette_measure_speed();
void palette_fade_out(u16 ticks, far_pointer palette);
void palette_scale_down(far_pointer source, far_pointer destination, u16 shift);
void palette_area_save(u16 flag);
