// Screen transitions: the pixel dissolve, which copies the 64000 pixels of a 320 x 200 picture
// one at a time in a fixed pseudo-random order paced by a calibrated delay, and the voyage
// pictures shown while a new world is made.
//
// dissolve_calibration: two words in the dissolve's code segment (0E2Dh at run time):
//   0E2Dh:0012h u16 pixels copied in one frame with a delay of 1 (0 until calibrated)
//   0E2Dh:0014h u16 the ratio derived from the calibration
#pragma once

#include "machine.h"
#include "screen_needs.h"

constexpr u16 DISSOLVE_SEGMENT = 0x0E2D;
constexpr u16 DISSOLVE_COUNT1 = 0x0012;
constexpr u16 DISSOLVE_RATIO = 0x0014;
constexpr u16 DISSOLVE_PIXELS = 64000;

// The dissolve's order: next(g) = (g >> 1) XOR (B400h when bit 0 of g is 1); values above
// 64000 are stepped over once more. From 1 it gives each of 1 to 64000 once.
inline u16 dissolve_next(u16 g) {
    auto step = [](u16 v) { return static_cast<u16>((v >> 1) ^ ((v & 1) ? 0xB400 : 0)); };
    g = step(g);
    if (g > DISSOLVE_PIXELS) g = step(g);
    return g;
}

// Far: copies the 64000 pixels of the source segment to the destination segment at a pace
// chosen by speed (about 7.3 x speed frames); BX = the delay, CX = 0, ES = the destination.
void screen_dissolve_pixels(u16 speed, u16 source_segment, u16 destination_segment);
// Near (DS source, ES destination): measures one frame with delays 1 and 17; AX = the ratio.
u16 screen_dissolve_calibrate();
// Near (BX delay; DS source, ES destination): CX = the pixels copied between two retraces.
void screen_dissolve_step(u16 delay);

// The calibration's ratio: count2 x 256 / (count1 - count2, or 1 when equal), rounded up when
// the remainder is above half the divisor, saturated at FFFFh.
u16 dissolve_ratio(u16 count1, u16 count2); // not a game function
// The delay per pixel for a speed from the two calibration words.
u16 dissolve_delay(u16 speed, u16 count1, u16 ratio); // not a game function

// ---- provided by the run-time library (game functions) ----
// ---- provided by text building (game functions) ----
// ---- provided by pictures, drawing primitives and palettes (game functions) ----
