// The map screen's top line (rows 0 to 6: the menu bar, or the status line while a text is
// shown, and a black line at row 7) and the turn indicator, the 5 x 3 block in the screen's
// bottom right corner (x 315-319, rows 197-199 of the game's 320 x 200) that the turn code
// colours while the turns are worked out.
#pragma once

#include "machine.h"

constexpr u16 TOP_LINE_MENU_BAR_FORM = 0x0896; // far pointer
constexpr u16 TURN_INDICATOR_X = 315;
constexpr u16 TURN_INDICATOR_Y = 197;
constexpr u16 TURN_INDICATOR_WIDTH = 5;
constexpr u16 TURN_INDICATOR_HEIGHT = 3;

// The turn indicator's top left corner. On a map screen larger than 320 x 200 (the wide map
// mode, no redirection in force) the block keeps to the screen's bottom right corner, as the
// side panel keeps to its right edge; at x 315, y 197 it would stand inside the panel's body.
struct turn_indicator_place {
    u16 x, y;
};
turn_indicator_place turn_indicator_origin(); // not a game function

void top_line_redraw(u16 show);
void turn_indicator_fill(u16 colour);
void turn_indicator_mark(u16 i, u16 colour);
void turn_indicator_step(u16 colour);
