// The end of the game: the end-of-round test of the human player's game (no colony left, the
// war of independence won or lost, retirement when the calendar runs out), its texts and the
// final score.
#pragma once

#include "machine.h"

constexpr u16 FLOW_DIFFICULTY_TITLES = 0x8394; // u16 string number per difficulty
constexpr u16 FLOW_KING_NAMES = 0x8D42;        // u16 string number per nation
constexpr u16 FLOW_ROYALIST_PEOPLE = 0x940C;   // u8 per nation, for the royalists' share
constexpr u16 FLOW_NATION_COLONY_COUNTS = 0x9298;

// Leaves its verdict in the game header's state flags, in game running and in game_ended.
void game_check_end_conditions();
