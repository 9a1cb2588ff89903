// The map view's layout: which tiles the view shows, at which size and where on the screen, the
// map cursor, centring and zooming, the per-nation memory of the view, and the copies of the
// view (or a tile rectangle of it) to the visible screen.
//
// map_view_state (data segment, 16-bit words, signed unless stated):
//   017Ch centre x          017Eh centre y           (inputs)
//   0184h zoom 0-3 (a tile is 16 >> zoom pixels in the classic view)
//   0186h sprite percent    0188h scroll step        (outputs)
//   018Ah small flag: nonzero, a 5 x 5 tile view at zoom 0 (the colony screen's land map)
//   8326h tile size (rows)  5AD4h tile size (columns)
//   8328h first x   832Eh first y   832Ah margin x   832Ch margin y   (tiles)
//   8544h tiles across      8546h tiles down         8804h last x   8806h last y
//   8548h layer window width    854Ah height    854Ch x    854Eh y
//   8550h view pixel width (240 classic)   8552h view pixel height (192 classic)
//   8540h cursor x   853Eh cursor y
//   948Eh four records of 6 bytes, one per European nation: centre x, centre y, zoom
//   9CCCh minimap origin x   9CCAh minimap origin y   (minimap.h)
//
// The view's tile (x, y) lies at column (x - first x + margin x) x tile size and row
// 8 + (y - first y + margin y) x tile size of the screen surface (the background surface has
// no top line). The outer ring of the map is never shown, except in the small mode.
#pragma once

#include "machine.h"

constexpr u16 MAP_VIEW_CENTRE_X_WORD = 0x017C;
constexpr u16 MAP_VIEW_CENTRE_Y_WORD = 0x017E;
constexpr u16 MAP_VIEW_ZOOM = 0x0184;
constexpr u16 MAP_VIEW_SPRITE_PERCENT = 0x0186;
constexpr u16 MAP_VIEW_SCROLL_STEP = 0x0188;
constexpr u16 MAP_VIEW_SMALL = 0x018A;
constexpr u16 MAP_VIEW_TILE_HEIGHT = 0x8326;
constexpr u16 MAP_VIEW_TILE_WIDTH = 0x5AD4;
constexpr u16 MAP_VIEW_FIRST_X = 0x8328;
constexpr u16 MAP_VIEW_FIRST_Y = 0x832E;
constexpr u16 MAP_VIEW_MARGIN_X = 0x832A;
constexpr u16 MAP_VIEW_MARGIN_Y = 0x832C;
constexpr u16 MAP_VIEW_ACROSS = 0x8544;
constexpr u16 MAP_VIEW_DOWN = 0x8546;
constexpr u16 MAP_VIEW_LAST_X = 0x8804;
constexpr u16 MAP_VIEW_LAST_Y = 0x8806;
constexpr u16 MAP_VIEW_WINDOW_WIDTH = 0x8548;
constexpr u16 MAP_VIEW_WINDOW_HEIGHT = 0x854A;
constexpr u16 MAP_VIEW_WINDOW_X = 0x854C;
constexpr u16 MAP_VIEW_WINDOW_Y = 0x854E;
constexpr u16 MAP_VIEW_PIXEL_WIDTH_WORD = 0x8550;
constexpr u16 MAP_VIEW_PIXEL_HEIGHT_WORD = 0x8552;
constexpr u16 MAP_CURSOR_X = 0x8540;
constexpr u16 MAP_CURSOR_Y = 0x853E;
constexpr u16 MAP_VIEW_NATION_VIEWS = 0x948E; // + 6 n: centre x, centre y, zoom
constexpr u16 MAP_LARGE_MAP = 0x015A;         // nonzero: the layers are read through a window
constexpr u16 MAP_CURSOR_BLINK_PHASE = 0x929C;
constexpr u16 MAP_VIEW_TOP = 8; // the view starts below the top line

inline i16 map_view_word(u16 offset) {
    return static_cast<i16>(ds_read16(offset));
}
inline void map_view_set_word(u16 offset, i16 v) {
    ds_write16(offset, static_cast<u16>(v));
}
// The screen column and row (without the top line) of the view's tile (x, y).
inline i16 map_view_tile_column(i16 x) {
    return static_cast<i16>(
        (x - map_view_word(MAP_VIEW_FIRST_X) + map_view_word(MAP_VIEW_MARGIN_X)) *
        map_view_word(MAP_VIEW_TILE_WIDTH));
}
inline i16 map_view_tile_row(i16 y) {
    return static_cast<i16>(
        (y - map_view_word(MAP_VIEW_FIRST_Y) + map_view_word(MAP_VIEW_MARGIN_Y)) *
        map_view_word(MAP_VIEW_TILE_HEIGHT));
}

// Host words of the wide map mode's fine zoom (not saved): the tile size the mode uses (16, 14,
// 12, 10, 8, 6, 4, 2), the zoom level it belongs to, and the flag of the full-size terrain pass.
extern i16 wide_view_tile_size;
extern i16 wide_view_zoom;
extern i16 zoom_full_size_pass;
// Whether the wide map mode is on, and its window's size in pixels (host seams; tests put
// their own in).
extern int (*map_view_wide_on)();                             // not a game function
extern void (*map_view_window_size)(int *width, int *height); // not a game function
// The wide words back to the level's own size when the zoom level (clamped to 0-3) differs from
// wide_view_zoom; true when the wide tile size is then fine (differs from 16 >> level).
bool map_view_wide_size_is_fine(); // not a game function

// Computes every output of map_view_state from its inputs; returns last y.
i16 map_view_layout();
// The tile rectangle whose four words lie at DS:x, DS:y, DS:w, DS:h, clipped in place to the
// view; returns the clipped width.
i16 map_view_clip_area(u16 x, u16 y, u16 w, u16 h);
// The corners at DS:x0, DS:y0, DS:x1, DS:y1 clipped in place to the view.
void map_view_clip(u16 x0, u16 y0, u16 x1, u16 y1);
u16 map_tile_in_view(i16 x, i16 y);
void map_view_centre_on(i16 x, i16 y, u16 blink);
// 1 when the area lies near an edge the view can scroll past and the view was centred on
// (x0, y0) and redrawn; 0 when the caller must draw the changed tiles itself.
u16 map_view_redraw_area(i16 x0, i16 y0, i16 x1, i16 y1, u16 blink);
u16 map_view_redraw_tile(i16 x, i16 y);
void map_cursor_set(i16 x, i16 y);
void map_cursor_move(u16 direction);
void map_view_zoom_to(i16 zoom);
void map_view_set_zoom(i16 zoom);
i16 map_view_save_for_nation();
i16 map_view_restore_for_nation();
void map_view_show();
void map_view_show_area(i16 x, i16 y, i16 w, i16 h);
