// What the AI trial calls in game modules: the score, the rivals' break-away and the two map
// accessors. Every such call goes through the table trial_needs, so the tests can put doubles
// in its place; each default entry is the function's call wrapper.
#pragma once

#include "machine.h"

struct trial_needs_table {
    // The score of the player's nation (word DS:5398h); draw 0 shows nothing.
    u16 (*report_score)(u16 draw);
    // Computer powers whose rebels are strong enough break away.
    void (*nation_rivals_break_away)();
    // Terrain type of tile (x, y): 25 off the inner map, 27 and 28 raised land.
    u16 (*map_terrain_type)(i16 x, i16 y);
    // 1 when the tile's base type is 25 or 26 (no bounds test).
    u16 (*map_is_water)(i16 x, i16 y);
};
extern trial_needs_table trial_needs;
extern const trial_needs_table trial_needs_default;
