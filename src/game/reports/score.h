// The colonial score of the power in the player nation word DS:5398h, and the score screen
// that shows it: a wood-panel page with a title, the citizens as a carpet of small icons, the
// founding fathers by name, the parts of the score, the final score and a bar. report_score is
// the one place where the score is computed: the end of a game, the exploits screen and the AI
// trial's statistics call it too (the last two without drawing).
//
// Parts of the score (report_score's frame, offsets from its BP, signed words):
//   -2 gold (gold / 1000 from 1000 on)        -82 text buffer (80 bytes)
//   -84 independence percentage, then the multiplier's eighths
//   -86 other powers broken away              -88 founding fathers (5 each)
//   -90 rebel support (DS:53D0h)              -92 left margin (16)
//   -94 colonist index                        -96 liberty bells (after the intervention)
//   -98 line y                                -100 early declaration (2 x (1780 - year))
//   -102 father index                         -104 icon
//   -106 declaration year                     -108 villages razed (negative)
//   -110 citizens                             -112 specialty
//   -116 total                                -118 line x        -120 fathers' names y
//   -122 unit index                           -124 colony index  -126 nation loop, the player
// Points of a citizen by specialty: 2 for 28, 1 for 25-27 (servants, criminals, converts), else
// 4. Specialties outside 0-28 (a damaged saved game) count nothing. The early declaration's line
// gives the declaration's year beside its points (the game gave the current season and year).
//
// Data read: game flags DS:5382h (bit 0 independence declared, 1 the intervention's war, 3 the
// war won, 4 play goes on after the end), the tory power DS:53D2h, the declaration year's
// hundreds and rest DS:53A7h and DS:53A8h (signed bytes), the difficulty DS:53A6h, year and
// season, the nation records (+0 bit 2 broken away, +12 bells, +24 villages razed, +42 gold),
// colonies, units, the player records, labels (DS:2DBAh + 2k), names (difficulty DS:8394h,
// seasons DS:9800h, fathers DS:9652h + 6f, liberty bells DS:97E4h), colours DS:0830h, 0831h,
// 0835h, the tiny font DS:089Eh and the icon sheet DS:083Eh.
#pragma once

#include "machine.h"
#include "names.h"

// The icon cursor: where score_draw_next_icon puts the next icon.
constexpr u16 SCORE_ICON_X = 0x2D0E;
constexpr u16 SCORE_ICON_Y = 0x2D10;
constexpr u16 SCORE_BACKGROUND_NAME = 0x11C6; // "WOODPANL"
constexpr u16 SCORE_FRAME_SIZE = 126;
constexpr u16 SCORE_FRAME_TEXT = 82; // BP-82, the text buffer
constexpr u16 SCORE_TEXT_SIZE = 80;

// Declaration year, kept by the declaration of independence as year / 100 and year mod 100.
constexpr u16 DECLARATION_YEAR_HUNDREDS = 0x53A7;
constexpr u16 DECLARATION_YEAR_REST = 0x53A8;
constexpr u16 REBEL_SUPPORT = 0x53D0;
constexpr u8 STATE_FLAG_INTERVENTION_WAR = 0x02;
constexpr u8 STATE_FLAG_WAR_WON = 0x08;
constexpr u8 STATE_FLAG_PLAY_ON = 0x10;
constexpr u8 NATION_FLAG_BROKE_AWAY = 0x04;

// The game's colours the score screens use.
constexpr u16 COLOUR_TEXT = 0x0830;
constexpr u16 COLOUR_TITLE = 0x0831;
constexpr u16 COLOUR_SHADOW = 0x0833;
constexpr u16 COLOUR_BAR = 0x0835;

u16 report_score(u16 draw);
u16 score_load_background();
void score_draw_next_icon(u16 icon);
