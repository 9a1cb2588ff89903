/*
 * Turns the view's inputs (centre, zoom and small flag) into the words that place it: first and
 * last tile, margins, tile size and layer window. The state lives in the data segment, so a
 * changed centre or zoom takes effect only when map_view_layout runs again, which a redraw does
 * through map_view_draw. Centring stores new inputs and asks for a redraw, while the edge tests
 * and clips read what the last layout left. The show functions copy finished pixels and draw
 * nothing.
 */
#include "map_view.h"

#include "game_header.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_screen_show.h"
#include "map.h"
#include "map_layers.h"
#include "map_view_needs.h"
#include "screen_needs.h"
#include "screen_show.h"

#include <algorithm>

i16 wide_view_tile_size = 16;
i16 wide_view_zoom = 0;
i16 zoom_full_size_pass = 0;

namespace {

void window_size_default(int *width, int *height) {
    *width = wide_plane_width();
    *height = wide_plane_height();
}

constexpr u16 VIEW_RECORD_SIZE = 6;

// The nation must be 0-3, as there are four records: nation 2 has its record at 948Eh + 12 =
// 949Ah.
u16 nation_view_record() {
    return static_cast<u16>(MAP_VIEW_NATION_VIEWS +
                            VIEW_RECORD_SIZE * game_header_current_nation());
}

} // namespace

int (*map_view_wide_on)() = wide_mode_is_on;
void (*map_view_window_size)(int *width, int *height) = window_size_default;

bool map_view_wide_size_is_fine() {
    const i16 z = std::clamp<i16>(map_view_word(MAP_VIEW_ZOOM), 0, 3);
    // Asking can change the size: 10 at level 1 is fine, but once the zoom word becomes 2 the size
    // falls back to 4 and the answer is false.
    if (z != wide_view_zoom) {
        wide_view_zoom = z;
        wide_view_tile_size = static_cast<i16>(16 >> z);
    }
    return wide_view_tile_size != (16 >> z);
}

i16 map_view_layout() {
    const i16 small = map_view_word(MAP_VIEW_SMALL);
    const i16 width = map_width(), height = map_height();
    i16 zoom = map_view_word(MAP_VIEW_ZOOM);
    i16 across, down, tile;
    bool fine = false;
    // The small view takes the classic branch even in the wide mode, so the pixel size words keep
    // their last values.
    if (!map_view_wide_on() || small != 0) {
        const int shift = zoom & 31;
        tile = static_cast<i16>(16 >> shift);
        across = static_cast<i16>(15 << shift);
        down = static_cast<i16>(12 << shift);
    } else {
        fine = map_view_wide_size_is_fine();
        tile = wide_view_tile_size;
        int ww = 0, wh = 0;
        map_view_window_size(&ww, &wh);
        // A 320 x 200 window gives 240 x 192, the classic view; the width is cut to a multiple of
        // 16.
        const i16 pw = static_cast<i16>((ww - 80) / 16 * 16), ph = static_cast<i16>(wh - 8);
        map_view_set_word(MAP_VIEW_PIXEL_WIDTH_WORD, pw);
        map_view_set_word(MAP_VIEW_PIXEL_HEIGHT_WORD, ph);
        // Rounded up to count a partly visible last tile: 14 pixel tiles in 240 x 192 give 253 /
        // 14 = 18 across and 205 / 14 = 14 down.
        across = static_cast<i16>((tile + pw - 1) / tile);
        down = static_cast<i16>((tile + ph - 1) / tile);
    }
    // The zoom word itself is overwritten, so the level stays 0 after the small view until a
    // caller sets it again.
    if (small != 0) {
        map_view_set_word(MAP_VIEW_ZOOM, 0);
        zoom = 0;
        across = down = 5;
        tile = 16;
    }
    const i16 size =
        fine ? (zoom_full_size_pass != 0 ? i16{16} : tile) : static_cast<i16>(16 >> (zoom & 31));
    map_view_set_word(MAP_VIEW_TILE_HEIGHT, size);
    map_view_set_word(MAP_VIEW_TILE_WIDTH, size);

    const i16 cx = map_view_word(MAP_VIEW_CENTRE_X_WORD),
              cy = map_view_word(MAP_VIEW_CENTRE_Y_WORD);
    const i16 across0 = across, down0 = down;
    i16 fx = static_cast<i16>(cx - (across >> 1)), fy = static_cast<i16>(cy - (down >> 1));
    if (small == 0) {
        // The largest first x, width - 1 - across, puts the last x at width - 2, just inside the
        // outer ring.
        fx = std::min<i16>(std::max<i16>(fx, 1), static_cast<i16>(width - 1 - across));
        fy = std::min<i16>(std::max<i16>(fy, 1), static_cast<i16>(height - 1 - down));
    }
    i16 mx = 0, my = 0;
    // A map too narrow for the view is centred: with width 58 at zoom 2, 60 tiles fit but 56 can
    // be shown, so the margin is 2 and the first x is 1.
    if (width - 2 < across) {
        mx = static_cast<i16>((across - width + 2) / 2);
        fx = 1;
        across = static_cast<i16>(width - 2);
    }
    if (height - 2 < down) {
        my = static_cast<i16>((down - height + 2) / 2);
        fy = 1;
        down = static_cast<i16>(height - 2);
    }
    map_view_set_word(MAP_VIEW_MARGIN_X, mx);
    map_view_set_word(MAP_VIEW_MARGIN_Y, my);
    map_view_set_word(MAP_VIEW_FIRST_X, fx);
    map_view_set_word(MAP_VIEW_FIRST_Y, fy);
    map_view_set_word(MAP_VIEW_ACROSS, across);
    map_view_set_word(MAP_VIEW_DOWN, down);

    // The layer window through which the terrain drawing reads neighbours.
    i16 wx = static_cast<i16>(fx - 1), wy = static_cast<i16>(fy - 1), lw = width, lh = height;
    if (map_view_word(MAP_LARGE_MAP) != 0) {
        if (small == 0) {
            lw = static_cast<i16>(across0 + 2);
            lh = static_cast<i16>(down0 + 2);
        } else {
            // The small view may reach past the map's edge, so its 7 x 7 window is cut to the map:
            // first x 0 gives columns 0 to 5, a width of 6.
            wx = std::max<i16>(static_cast<i16>(fx - 1), 0);
            wy = std::max<i16>(static_cast<i16>(fy - 1), 0);
            lw = static_cast<i16>(
                std::min<i16>(static_cast<i16>(width - 1), static_cast<i16>(fx + 5)) - wx + 1);
            lh = static_cast<i16>(
                std::min<i16>(static_cast<i16>(height - 1), static_cast<i16>(fy + 5)) - wy + 1);
        }
    }
    map_view_set_word(MAP_VIEW_WINDOW_X, wx);
    map_view_set_word(MAP_VIEW_WINDOW_Y, wy);
    map_view_set_word(MAP_VIEW_WINDOW_WIDTH, lw);
    map_view_set_word(MAP_VIEW_WINDOW_HEIGHT, lh);

    i16 percent, step;
    if (fine) {
        // Adding 8 rounds to the nearest percent: size 14 gives 1408 >> 4 = 88. The step agrees
        // with the classic one at a level's own size: 8 gives 15, as zoom 1 does.
        percent = zoom_full_size_pass != 0 ? i16{100} : static_cast<i16>((tile * 100 + 8) >> 4);
        step = static_cast<i16>(80 / tile + 5);
    } else {
        percent = static_cast<i16>(100 >> (zoom & 31));
        step = static_cast<i16>((5 << (zoom & 31)) + 5);
    }
    map_view_set_word(MAP_VIEW_SPRITE_PERCENT, percent);
    map_view_set_word(MAP_VIEW_SCROLL_STEP, step);
    const i16 last_y = static_cast<i16>(fy + down - 1);
    map_view_set_word(MAP_VIEW_LAST_X, static_cast<i16>(fx + across - 1));
    map_view_set_word(MAP_VIEW_LAST_Y, last_y);
    return last_y;
}

i16 map_view_clip_area(u16 x, u16 y, u16 w, u16 h) {
    const i16 x0 = map_view_word(x), y0 = map_view_word(y);
    // The far edge is taken from the unclipped x0, so nothing is stored until all is computed. In
    // a view of columns 10 to 24, x 8 and w 5 become x 10 and w 3; a rectangle outside gets size
    // 0.
    const i16 nx = std::max(x0, map_view_word(MAP_VIEW_FIRST_X));
    const i16 ny = std::max(y0, map_view_word(MAP_VIEW_FIRST_Y));
    const i16 nw =
        std::max<i16>(0, static_cast<i16>(std::min<i16>(static_cast<i16>(x0 + map_view_word(w) - 1),
                                                        map_view_word(MAP_VIEW_LAST_X)) -
                                          nx + 1));
    const i16 nh =
        std::max<i16>(0, static_cast<i16>(std::min<i16>(static_cast<i16>(y0 + map_view_word(h) - 1),
                                                        map_view_word(MAP_VIEW_LAST_Y)) -
                                          ny + 1));
    map_view_set_word(x, nx);
    map_view_set_word(y, ny);
    map_view_set_word(w, nw);
    map_view_set_word(h, nh);
    return nw;
}

// An area outside the view comes back with its last corner before its first, which is how a caller
// can tell that it is empty.
void map_view_clip(u16 x0, u16 y0, u16 x1, u16 y1) {
    map_view_set_word(x0, std::max(map_view_word(x0), map_view_word(MAP_VIEW_FIRST_X)));
    map_view_set_word(y0, std::max(map_view_word(y0), map_view_word(MAP_VIEW_FIRST_Y)));
    map_view_set_word(x1, std::min(map_view_word(x1), map_view_word(MAP_VIEW_LAST_X)));
    map_view_set_word(y1, std::min(map_view_word(y1), map_view_word(MAP_VIEW_LAST_Y)));
}

u16 map_tile_in_view(i16 x, i16 y) {
    return map_view_word(MAP_VIEW_FIRST_X) <= x && x <= map_view_word(MAP_VIEW_LAST_X) &&
                   map_view_word(MAP_VIEW_FIRST_Y) <= y && y <= map_view_word(MAP_VIEW_LAST_Y)
               ? 1
               : 0;
}

void map_view_centre_on(i16 x, i16 y, u16 blink) {
    if (call_map_is_inner_tile(x, y) == 0) return;
    if (game_header_map_screen_mode() == 1) {
        if (blink != 0) {
            // The first call runs while the cursor words still name the old tile, the second after
            // they name the new one and the phase is 0, so the cursor has to be set between them.
            if (ds_read16(MAP_CURSOR_BLINK_PHASE) != 0) map_view_needs.map_cursor_blink();
            call_map_cursor_set(x, y);
            ds_write16(MAP_CURSOR_BLINK_PHASE, 0);
            map_view_needs.map_cursor_blink();
        } else {
            call_map_cursor_set(x, y);
        }
    }
    map_view_set_word(MAP_VIEW_CENTRE_X_WORD, x);
    map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, y);
    call_map_view_redraw(1);
}

u16 map_view_redraw_area(i16 x0, i16 y0, i16 x1, i16 y1, u16 blink) {
    const i16 xmin = std::min(x0, x1), xmax = std::max(x0, x1);
    const i16 ymin = std::min(y0, y1), ymax = std::max(y0, y1);
    const i16 fx = map_view_word(MAP_VIEW_FIRST_X), fy = map_view_word(MAP_VIEW_FIRST_Y);
    const i16 lx = map_view_word(MAP_VIEW_LAST_X), ly = map_view_word(MAP_VIEW_LAST_Y);
    // An edge counts only if the view can still scroll that way. With first x 10, columns up to 11
    // are near and 12 is not; with last x 24, columns from 23 on are near.
    const bool near = (fx >= 2 && xmin < fx + 2) || (fy >= 2 && ymin < fy + 2) ||
                      (xmax > lx - 2 && lx < map_width() - 2) ||
                      (ymax > ly - 2 && ly < map_height() - 2);
    if (!near) return 0;
    call_map_view_centre_on(x0, y0, blink);
    return 1;
}

u16 map_view_redraw_tile(i16 x, i16 y) {
    return call_map_view_redraw_area(x, y, x, y, 0);
}

void map_cursor_set(i16 x, i16 y) {
    if (call_map_is_inner_tile(x, y) == 0) return;
    map_view_set_word(MAP_CURSOR_X, x);
    map_view_set_word(MAP_CURSOR_Y, y);
}

void map_cursor_move(u16 direction) {
    const i16 x = map_view_word(MAP_CURSOR_X), y = map_view_word(MAP_CURSOR_Y);
    const i16 nx = static_cast<i16>(x + map_direction_dx(direction));
    const i16 ny = static_cast<i16>(y + map_direction_dy(direction));
    if (call_map_is_inner_tile(nx, ny) == 0) return;
    // Must come before the new position is set: in screen mode 1 recentring puts the cursor on the
    // tile it is given, here the old one, and would undo the move.
    call_map_view_redraw_area(x, y, x, y, 1);
    call_map_cursor_set(nx, ny);
    map_view_needs.map_cursor_blink();
}

void map_view_zoom_to(i16 zoom) {
    map_view_set_word(MAP_VIEW_ZOOM, std::clamp<i16>(zoom, 0, 3));
    // The edge test below needs the first and last tiles of the new zoom. When it returns 0
    // nothing was redrawn, so the view is drawn around its old centre.
    call_map_view_layout();
    const i16 cx = map_view_word(MAP_CURSOR_X), cy = map_view_word(MAP_CURSOR_Y);
    if (call_map_view_redraw_area(cx, cy, cx, cy, 0) == 0) call_map_view_redraw(1);
}

void map_view_set_zoom(i16 zoom) {
    // Stored unclamped and without a layout, so tile size and ranges stay those of the old zoom
    // until the next layout.
    map_view_set_word(MAP_VIEW_ZOOM, zoom);
}

i16 map_view_save_for_nation() {
    const u16 r = nation_view_record();
    ds_write16(r, ds_read16(MAP_VIEW_CENTRE_X_WORD));
    ds_write16(static_cast<u16>(r + 2), ds_read16(MAP_VIEW_CENTRE_Y_WORD));
    ds_write16(static_cast<u16>(r + 4), ds_read16(MAP_VIEW_ZOOM));
    return map_view_word(MAP_VIEW_ZOOM);
}

i16 map_view_restore_for_nation() {
    // Only the inputs come back; a layout must follow before the tile ranges match them.
    const u16 r = nation_view_record();
    ds_write16(MAP_VIEW_CENTRE_X_WORD, ds_read16(r));
    ds_write16(MAP_VIEW_CENTRE_Y_WORD, ds_read16(static_cast<u16>(r + 2)));
    ds_write16(MAP_VIEW_ZOOM, ds_read16(static_cast<u16>(r + 4)));
    return map_view_word(MAP_VIEW_ZOOM);
}

void map_view_show() {
    const u16 w = ds_read16(MAP_VIEW_PIXEL_WIDTH_WORD), h = ds_read16(MAP_VIEW_PIXEL_HEIGHT_WORD);
    call_screen_show_rectangle(0, MAP_VIEW_TOP, 0, h, w, MAP_VIEW_TOP);
}

void map_view_show_area(i16 x, i16 y, i16 w, i16 h) {
    const u16 c = static_cast<u16>(map_view_tile_column(x));
    const u16 r = static_cast<u16>(MAP_VIEW_TOP + map_view_tile_row(y));
    const u16 pw = static_cast<u16>(w * map_view_word(MAP_VIEW_TILE_WIDTH));
    const u16 ph = static_cast<u16>(h * map_view_word(MAP_VIEW_TILE_HEIGHT));
    call_screen_show_rectangle(c, r, c, ph, pw, r);
}
