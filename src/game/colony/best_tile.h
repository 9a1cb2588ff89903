// Placing a colonist of the selected colony on the best tile: every free cell of the colony's
// grid is tried with every field job (or one given job) and scored by what it yields, the
// warehouse room, the good's price, the colony's lacks, native claims and, for computer
// players, the claiming tribe's alarm and strength; the colonist goes to the best cell.
//
// Job argument: 0-8 a given field job, -1 any field job, -2 any field job without moving the
// colonist (evaluation). Result 0 when a cell scored above 0, else 1. DS:8DBEh receives the best
// cell's yield (0 when nothing was placed) and DS:8DC0h its score.
#pragma once

#include "machine.h"

constexpr u16 BEST_TILE_YIELD = 0x8DBE;
constexpr u16 BEST_TILE_SCORE = 0x8DC0;
constexpr u16 PROCESSING_JOBS = 0x02B6;    // i8 per field job: the job that processes its good
constexpr u16 AI_PLANNING = 0x035E;        // i16, set while the computer players plan a colony
constexpr u16 SELL_PRICES = 0x84BC;        // u8, + 16 nation + good
constexpr u16 NATION_RANKS = 0x917C;       // u8 per power
constexpr u16 STRENGTH_BY_NATION = 0x9180; // u8, powers 0-3 then tribes
constexpr u16 STRENGTH_BY_NATION_REGION = 0x918C; // u8, + 16 i + region
constexpr u16 TRIBE_ALARMS = 0x5B1C;              // i16, + 78 tribe + 2 nation

i16 selected_colony_place_colonist_on_best_tile(i16 c, i16 job);
