// Colour cycling: ranges of palette colours rotated by the game timer's callback.
//
// colour_cycle_table (DS:929Eh): i16 count, then 8 cycles of 4 bytes {colours, phase, first
// colour, period in clock ticks}; DS:92C0h u16 divider (0 or 3); DS:92C2h u16 total colours;
// DS:92C4h 8 x u32 the clock at each cycle's last step.
// DS:036Eh far pointer to the palette cycled; DS:0372h cycling on; DS:0374h calls since the last
// examination; DS:2D06h-2D08h the colour carried round.
#pragma once

#include "machine.h"

constexpr u16 CYCLE_TABLE = 0x929E;
constexpr u16 CYCLE_ENTRIES = 0x92A0; // + 4i
constexpr u16 CYCLE_DIVIDER = 0x92C0;
constexpr u16 CYCLE_TOTAL = 0x92C2;
constexpr u16 CYCLE_CLOCKS = 0x92C4; // + 4i
constexpr u16 CYCLE_PALETTE = 0x036E;
constexpr u16 CYCLE_ON = 0x0372;
constexpr u16 CYCLE_CALLS = 0x0374;
constexpr u16 CYCLE_CARRIED = 0x2D06;
constexpr int CYCLE_MAX = 8;

void palette_cycles_load();
u16 palette_cycle_reset(u16 on);
void palette_cycle_install();
void palette_cycle_step();
