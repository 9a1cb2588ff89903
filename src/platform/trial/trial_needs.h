// What the AI trial calls in game modules: the score, the rivals' break-away and the two map
// accessors. Every such call goes through the table trial_needs, so the tests can put doubles
// in its place (the outputs are tested on the world fixture before the score and Europe
// exist). Each default entry is the function's call wrapper once its owner has built it, and a
// placeholder of pending_trial_needs.cpp until then.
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

// Placeholders until the owners land; each stops the machine as conventions ask.
u16 trial_pending_report_score(u16 draw);
void trial_pending_nation_rivals_break_away();
u16 trial_pending_map_terrain_type(i16 x, i16 y);
u16 trial_pending_map_is_water(i16 x, i16 y);
