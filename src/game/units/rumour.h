// Rumours of lost cities: a European unit that steps onto a rumour tile meets one of nine
// outcomes, drawn at random and weighted by the unit (Scouts), founding father 7, the terrain,
// the rumours explored and treasure cities found in this run of the program, and the power's
// size: 1 a fountain of youth (eight free recruits), 2 a treasure city, 3 ruins with gold, 4 a
// burial ground that may be dug up, 5 the party lost, 6 mere talk, 7 a kindly band's gift, 8
// sacred grounds that anger a tribe, 9 settlers who join. A human power is told with the
// GAME.TXT sections LOSTCITY1-9, BURIAL1-3 and SCREWED.
//
// Data segment:
//   DS:1DC6h  u8   rumours_explored: by all powers since the program started (wraps at 256)
//   DS:1DC7h  u8   treasure_cities_found: outcomes 2 since the program started
//   DS:1F5Eh  i16  advisor_portrait of the next box (the text boxes')
#pragma once

#include "machine.h"

constexpr u16 RUMOURS_EXPLORED = 0x1DC6;
constexpr u16 TREASURE_CITIES_FOUND = 0x1DC7;
constexpr u16 RUMOUR_ADVISOR_PORTRAIT = 0x1F5E;
constexpr u16 RUMOUR_BACKGROUND_AIRS = 0x00A2;
constexpr u16 RUMOUR_TEXT_SCREWED = 0x0458;
constexpr u16 RUMOUR_TEXT_LOSTCITY = 0x0460;
constexpr u16 RUMOUR_TEXT_BURIAL = 0x0469;
// Data the rumours read of other modules' tables.
constexpr u16 RUMOUR_POPULATION_COUNTS = 0x9410; // u8 a power
constexpr u16 RUMOUR_VILLAGE_DISTANCE = 0x8DB8;  // i16, left by village_find_nearest

void unit_explore_rumour(i16 unit, i16 x, i16 y);
// Copies the text to the buffer (DS offsets) and appends n in decimal.
void rumour_set_message_text(u16 buffer, u16 text, u16 n);
// The music's next mood, and at once when the background airs are off.
void rumour_set_music_mood(u16 mood);
