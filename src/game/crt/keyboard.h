// The game's keyboard helpers (through interrupt 16h and the BIOS data area) and its small
// arithmetic helpers: capped byte sums, clamps, compass directions, far-pointer normalisation, a
// shift-register step, percentage quarters, swaps, index wrapping and an insertion sort of keys
// with a parallel list of bytes.
//
// Key codes: the character (1-255), or 100h + the scan code when the character is 0.
#pragma once

#include "machine.h"

u16 key_read();
u16 key_available();
u16 key_alt_to_letter(u16 code);
u16 keyboard_shift_state();
u16 byte_add_capped(u16 byte, u16 amount);
u16 clamp(u16 value, u16 lo, u16 hi);
u16 directions_adjacent(u16 a, u16 b);
void empty_function();
far_pointer far_pointer_normalize(far_pointer p);
u16 lfsr_step(u16 state, u16 tap);
u16 percent_quarter(u16 percent);
u16 swap_words(u16 p, u16 q);
u16 wrap_index(u16 index, u16 count);
void sort_keys_with_bytes(u16 count, far_pointer keys, far_pointer bytes);
void sort_byte_keys_with_bytes(u16 count, far_pointer keys, far_pointer bytes);
