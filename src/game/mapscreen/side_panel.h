// The parts of the map screen's side panel that its input uses: which screen area the pointer
// is in, a click on the minimap, and the end-of-turn notice. The panel lies at x 240 to 319 on
// the classic screen; in the wide map mode it moves right by the panel shift e = P - 240
// (P = ((W - 80) / 16) x 16 for the plane width W).
//
//   2DBEh u16 string-table index of the end-of-turn text    9E56h i16 its row
#pragma once

#include "machine.h"

constexpr u16 SIDE_PANEL_END_OF_TURN_LABEL = 0x2DBE;
constexpr u16 SIDE_PANEL_END_OF_TURN_ROW = 0x9E56;
constexpr u16 MAP_AREA_NONE = 0;
constexpr u16 MAP_AREA_VIEW = 1;
constexpr u16 MAP_AREA_MINIMAP = 2;
constexpr u16 MAP_AREA_PANEL = 3;

// The panel shift e: 0 while the wide map mode is off.
i16 side_panel_shift(); // not a game function

// AX: 0 none, 1 map view, 2 minimap, 3 side panel, for the pointer's position (DS:07E8h).
u16 mouse_screen_area();
void minimap_handle_click();
void status_panel_draw_end_of_turn(u16 show);
