// A unit's sprite sliding from one map tile to a neighbouring one, one pixel a step, paced by the
// game's timer (DS:8338h, reset before the slide). The background of the one- or two-tile block
// is saved once in the work surface (DS:8330h) and put back before each step. With another unit
// given, the sliding unit is drawn back on its own tile at the end (an attacker lunging at a
// defender and returning).
#pragma once

#include "machine.h"

constexpr u16 UNIT_ANIMATION_WORK_SURFACE = 0x8330;
constexpr u32 UNIT_ANIMATION_PACE = 10;     // ticks a pixel at zoom 0
constexpr u32 UNIT_ANIMATION_FAST_PACE = 8; // with the faster pace option

// Slides the sprite of unit (drawn with flags) from (x0, y0) to the neighbouring (x1, y1);
// other is a unit index or negative.
void unit_animate_move(i16 unit, u16 flags, i16 other, i16 x0, i16 y0, i16 x1, i16 y1);
