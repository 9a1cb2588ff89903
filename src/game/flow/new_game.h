// New games: the settings screens (the world options, the difficulty, the European power, the
// leader's name and the pages about the power, or the check boxes of a game of several
// players) and the creation of the first turn.
//
// Data segment (the world option words, the map of America's name and the editor-map word
// are the map generator's, map_generate.h):
//   A60Ah       i16  the world options screen's current column (0-3)
#pragma once

#include "machine.h"
#include "map_generate.h"

constexpr u16 WORLD_OPTION_COUNT = 5;
constexpr u16 WORLD_OPTIONS_SHOWN = 4;
constexpr u16 WORLD_OPTION_VALUES = 3;
constexpr u16 WORLD_OPTIONS_COLUMN = 0xA60A;
constexpr u16 DIFFICULTY_LEVELS = 5;
constexpr u16 NEW_GAME_SEVERAL_PLAYERS = 4; // player_nation_choose's choice for hot seat
constexpr u16 LEADER_NAME_LENGTH = 23;

// Each returns 0 when accepted, 1 when cancelled (the world options also when their picture
// is missing).
u16 world_options_choose();
u16 difficulty_choose();
u16 player_nation_choose();
u16 new_game_choose_settings();
// The world options screen's title and label.
void world_options_draw_title();
// Builds "(Click Here When Done)" in the near buffer and draws it centred across width from x
// at y in the tiny font, colour 254.
void new_game_draw_label(u16 buffer, u16 x, u16 width, u16 y);
// The first turn of a new game: map_kind 0 a generated world, else the map of America from
// its file. 0 ready, 1 cancelled on a settings screen, 2 the map was not made.
u16 new_game_create(i16 map_kind);
