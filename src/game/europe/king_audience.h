// Audiences at the royal court: a full-screen picture with the king's and the power's figures
// and the king's words in a frameless box in the court's font; the commission at the start of a
// game, the king's anger or triumph at its end.
#pragma once

#include "machine.h"

constexpr u16 AUDIENCE_TEXT_PICTURE = 0x1C71; // "KINGLSS"
constexpr u16 AUDIENCE_TEXT_FIGURES = 0x1C79; // "ENGLND", "FRANCE", "SPAIN", "DUTCH", 7 apart
constexpr u16 AUDIENCE_FIGURE_STRIDE = 7;
constexpr u16 AUDIENCE_TEXT_KING1 = 0x1C95;    // "KING1"
constexpr u16 AUDIENCE_TEXT_KINGLOSE = 0x1C9B; // "KINGLOSE"
constexpr u16 AUDIENCE_TEXT_KINGWIN = 0x1CA4;  // "KINGWIN"
constexpr u16 AUDIENCE_TEXT_FONT = 0x1CAC;     // "FONTKING"
constexpr u16 AUDIENCE_TEXT_OSTRELL = 0x1CB5;  // "OSTRELL"
constexpr u16 AUDIENCE_TEXT_OSTRELL2 = 0x1CBD; // "OSTRELL2"

// Shows an audience with picture a and mood b and the GAME.TXT section; AX = the restored
// colour-cycling word.
u16 king_audience_show(u16 a, u16 b, u16 section);
// Copies the saved full-screen copy (the background surface) to the screen and shows it.
void screen_restore_saved_copy();
void ostrell_audience_show();
