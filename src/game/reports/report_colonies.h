// The colonies report, two parts that always follow each other: the garrisons (each colony's
// picture, name and the armed units on its tile) and the sons of liberty (each colony's rebel
// share, its newspaper or press, the bells it makes and its statesmen). Nine colonies a page.
//
// report_colony_garrisons' frame (offsets below BP; 104 bytes): -2 armed units, -84 page done,
// -86 the stack's first unit, -88 the step, -90 row x, -94 row y, -96 colony, -98 next unit x,
// -100 unit, -104 rows. report_colony_liberty's (102 bytes): -80 the text buffer, -82 page done,
// -84 colonist, -86 row x, -88 row y, -90 statesman's icon, -92 colony, -96 text x, -100 text y,
// -102 rows.
#pragma once

#include "machine.h"

constexpr u16 REPORT_LABEL_WORD_GARRISONS = 0x2F5A; // the label words 208, 209 and 202
constexpr u16 REPORT_LABEL_WORD_LIBERTY = 0x2F5C;
constexpr u16 REPORT_LABEL_WORD_PRESS = 0x2F4E;
constexpr u16 REPORT_COLONY_BELLS_MADE = 0x8DEC;

void report_colony_garrisons(u16 nation);
void report_colony_liberty(u16 nation);
void report_colony_garrisons_title();
void report_colony_liberty_title();
// The page title of either part, with the subtitle's label word at DS:label_word.
void report_colony_title(u16 label_word);
// The selected colony's picture and name for a row at (x, y); y + 7, the row's text y.
u16 report_draw_colony(u16 x, u16 y);
