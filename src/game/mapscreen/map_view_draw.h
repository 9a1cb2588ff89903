// Drawing the map view in its layers: terrain, villages and colonies into the background
// surface (DS:839Eh, an off-screen copy of the view without units), the background copied to
// the screen surface (DS:2DA8h, the view 8 rows lower), units on the screen surface over it.
// A tile is erased of its units by copying its rectangle from the background again.
//
// Data-segment words read here besides map_view_state (map_view.h):
//   082Ch  the pattern surface record's offset, 0 none    0890h  1 while the colony screen is open
//   0826h-0828h  the demo-mode bytes                      1EA2h  nonzero while the selected unit
//   blinks 25ACh  the VGA screen surface record (only map_tile_draw_number draws there)
#pragma once

#include "machine.h"

constexpr u16 MAP_VIEW_BLINK = 0x1EA2;
constexpr u16 MAP_VIEW_COLONY_SCREEN_OPEN = 0x0890;
constexpr u16 MAP_VIEW_DEMO_BYTES = 0x0826;
constexpr u16 VGA_SCREEN_SURFACE = 0x25AC;
constexpr u16 TIMER_TICK_COUNT = 0x8338;

// The nation whose knowledge the view shows: -1 with reveal-all, else the viewing nation.
i16 map_view_shown_nation(); // not a game function

void map_view_draw(i16 nation);
void map_view_draw_small(i16 nation, i16 small);
void map_view_redraw(u16 show);
// Leaves the clipped rectangle in its own argument words.
void map_view_draw_area(i16 x, i16 y, i16 w, i16 h, u16 show);
void map_view_draw_villages(i16 x, i16 y, i16 w, i16 h);
void map_view_draw_all_villages();
void map_view_draw_colonies(i16 x, i16 y, i16 w, i16 h);
void map_view_draw_all_colonies();
void map_view_draw_units(i16 x, i16 y, i16 w, i16 h);
void map_view_draw_all_units();
void map_view_draw_unit(i16 unit, u16 selected, u16 blink_on);
void map_view_draw_unit_or_selected(i16 unit);
void map_view_draw_selected_unit(u16 phase);
void map_view_redraw_selected_unit(u16 phase);
void map_view_copy_background();
void map_view_copy_background_area(i16 x, i16 y, i16 w, i16 h);
void map_view_dissolve();
void map_tile_draw_number(i16 x, i16 y, i16 number, u16 colour);
