// What the map view's drawing calls in other modules. Every such call goes through the table
// map_view_needs, so tests can put doubles in its place; the default entries are in
// map_view_needs.cpp.
#pragma once

#include "machine.h"
#include "surface.h"

constexpr u16 MAP_REDUCED_CURSOR = 3; // the kind of map_sprite_draw_reduced for the cursor

struct map_view_needs_table {
    // ---- the map screen's cursor blink ----
    // Draws or hides the map cursor for the next blink phase.
    void (*map_cursor_blink)();
    // ---- the wide map mode and its fine zoom ----
    // Nonzero when the host window's size changed and the whole screen was redrawn.
    u16 (*wide_map_check_resize)();
    // Pushes a drawing redirection of a window rectangle, and pops it.
    void (*wide_redirect_push)(u16 x, u16 y, u16 width, u16 height, u16 flag);
    void (*wide_redirect_pop)();
    // The terrain of a tile rectangle drawn at a fine tile size (full size, then reduced).
    void (*map_view_draw_terrain_zoomed)(i16 x, i16 y, i16 w, i16 nation, i16 h);
    // The margin tiles around the drawn rectangle (x0, y0)-(x1, y1) of the wide view.
    void (*map_view_fill_margins)(i16 x0, i16 y0, i16 x1, i16 y1);
    // An object drawn at full size and reduced to the fine tile size at (x, y) of the surface:
    // kind 0 a unit (flags its drawing flags), 1 a village, 2 a colony (flags nonzero: with its
    // labels), 3 the map cursor's frame (object: its sprite of the icon sheet).
    void (*map_sprite_draw_reduced)(u16 kind, u16 object, u16 flags, i16 x, i16 y,
                                    dos_surface_value surface);
    // ---- the natives ----
    // The power that threatens the village most, or -1; its weight at DS:weight when nonzero.
    i16 (*village_most_threatening_nation)(i16 village, u16 weight);
    // The tribe's alarm towards the power (tribe 0-7).
    i16 (*tribe_alarm)(i16 tribe, i16 nation);
};
extern map_view_needs_table map_view_needs;
// The entries as the program runs them.
extern const map_view_needs_table map_view_needs_default;
