// The wide map view between the classic tile sizes. At a fine tile size T (14, 12, 10, 6) the
// terrain is drawn at 16 pixels a tile into a host buffer (host buffer 48, the "zoom buffer")
// and reduced pixel by pixel onto the background; units, villages and colonies are drawn at
// full size into two 160 x 96 host buffers (host buffer 64, one over colour 0 and one over
// colour 255) and reduced the same way, the pixels that agree in both being the object's.
// Margins, which appear when the map is smaller than the wide view, get ocean, sea-lane or
// unexplored tiles.
//
// The reduction maps a destination coordinate p (from a tile's or a cell's origin) to the
// source s(p) = floor(p / T) x 16 + ((p mod T) x 15 + (T - 1) / 2) / (T - 1): the first and last
// pixel of a destination tile take the first and last of the 16-pixel tile, and those between
// are spread evenly with rounding.
#pragma once

#include "machine.h"
#include "surface.h"

#include <cstddef>

constexpr u16 ZOOM_BUFFER_WIDTH = 160, ZOOM_BUFFER_HEIGHT = 96;
constexpr i16 REDUCED_CELL_X = 72, REDUCED_CELL_Y = 40; // where an object is drawn in them

// The allocator of the zoom buffer, the column tables and the object buffers (the C library's
// calloc); tests put a failing one in.
extern void *(*map_view_zoom_allocate)(std::size_t count, std::size_t size); // not a game function
// Gives the zoom buffer, its column tables and the object buffers back, so that the next
// zoomed drawing makes them anew (the tests end each case with it).
void map_view_zoom_release(); // not a game function
// 1 while an object is drawn into the second (colour 255) buffer.
extern int map_sprite_reduce_second_pass; // not a game function

// The source coordinate of destination coordinate p at tile size t (2 to 16).
int map_view_zoom_source(int p, int t); // not a game function

// Widens the tile rectangle whose corners lie at DS:x0, DS:y0, DS:x1, DS:y1 (inclusive) in
// place to cover the margins next to the view's edges (wide map mode, not the small view).
void map_view_zoom_clip(u16 x0, u16 y0, u16 x1, u16 y1);
// The terrain of a tile rectangle at the fine tile size: drawn at full size into the zoom
// buffer, then reduced onto the background. Without memory for the buffer the program ends
// ("kestu: no memory for the zoomed view", exit 1).
void map_view_draw_terrain_zoomed(i16 x, i16 y, i16 w, i16 nation,
                                  i16 h); // not a game function
// The margin tiles around the drawn rectangle (x0, y0)-(x1, y1), clipped to the view.
void map_view_fill_margins(i16 x0, i16 y0, i16 x1, i16 y1); // not a game function
// An object reduced to the fine tile size at (x, y) of the surface: kind 0 a unit (flags its
// drawing flags), 1 a village, 2 a colony (flags nonzero: with its name), 3 the map cursor's
// frame (object its sprite).
void map_sprite_draw_reduced(u16 kind, u16 object, u16 flags, i16 x, i16 y,
                             dos_surface_value surface); // not a game function
// In the wide map mode with no redirection: 1 when the window asks for another plane size,
// after the whole screen was drawn again; else 0.
u16 wide_map_check_resize(); // not a game function
