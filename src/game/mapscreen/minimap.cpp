/*
 * Paints the small overview map and keeps its origin in step with the map view. One colour per
 * terrain kind is sampled from the real tile and sprite pictures into a table; drawing looks
 * colours up there and writes them pixel by pixel to the screen surface. A redraw recentres the
 * origin first, because tile pixels and view frame are both placed relative to those two shared
 * data segment words. The frame follows the tiles, which would otherwise cover it.
 */
#include "minimap.h"

#include "draw.h"
#include "game_header.h"
#include "glue_draw.h"
#include "glue_minimap.h"
#include "glue_screen_show.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "map_view.h"
#include "sprite.h"
#include "surface.h"
#include "terrain_tile.h"
#include "unit.h"

#include <algorithm>

namespace {

constexpr u16 PANEL_COLUMN = 241, PANEL_ROW = 8, PANEL_WIDTH = 79, PANEL_HEIGHT = 41;
// The outline runs one pixel outside the tiles: 56 tiles from column 252 end at 307 and 39 from
// row 9 end at 47. A change of the window size must move it too.
constexpr u16 BORDER_LEFT = 251, BORDER_RIGHT = 308, BORDER_TOP = 8, BORDER_BOTTOM = 48;
constexpr u8 COLOUR_FRAME = 15, COLOUR_BORDER = 6, COLOUR_LONE_PRIVATEER = 8;
constexpr u16 SCRATCH_SIZE = 16;

// Folds a terrain byte into an index of the colour table. The major bit counts only together with
// the raised bit: both give 27, raised alone gives 28, and otherwise the base kind is used.
u8 terrain_colour(u8 terrain) {
    u16 kind = terrain & TERRAIN_BASE_MASK;
    if ((terrain & TERRAIN_RAISED) && (terrain & TERRAIN_MAJOR))
        kind = 27;
    else if (terrain & TERRAIN_RAISED)
        kind = 28;
    return ds_read8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + kind));
}

u8 nation_colour(u16 nation) {
    return ds_read8(static_cast<u16>(MINIMAP_NATION_COLORS + nation));
}

// The colour of tile (x, y) as the nation sees it (seen mask 0: everything seen).
u8 tile_colour(i16 x, i16 y, i16 nation, u8 seen_mask) {
    // Tiles off the map (a map smaller than the minimap window) are black.
    if (x < 0 || y < 0 || x >= map_width() || y >= map_height()) return 0;
    // An unseen tile returns before its contents are read, so no settlement or unit on it can
    // colour the pixel.
    if (seen_mask != 0 && (map_tile_byte(MAP_LAYER_VISIBILITY, x, y) & seen_mask) == 0) return 0;
    const u8 terrain = map_tile_byte(MAP_LAYER_TERRAIN, x, y);
    const u8 flags = map_tile_byte(MAP_LAYER_FLAGS, x, y);
    const u16 occupant = map_tile_byte(MAP_LAYER_OCCUPATION, x, y) >> 4;
    // A settlement outranks units: its tile is settled here, and the visibility tests for units
    // below do not apply to it.
    if (flags & MAP_FLAG_SETTLEMENT) {
        const u8 c = nation_colour(occupant);
        // Colour 0 in the nation table counts as no colour, so the terrain shows instead of a
        // black pixel that would look unseen.
        return c != 0 ? c : terrain_colour(terrain);
    }
    if ((flags & MAP_FLAG_UNITS) == 0) return terrain_colour(terrain);
    const i16 unit = call_unit_stack_at(x, y);
    const bool reveal = game_header_reveal_all() != 0;
    if (unit < 0) return terrain_colour(terrain);
    const u16 u = static_cast<u16>(unit);
    // Bits 4 to 7 are the seen flags of nations 0 to 3, so nation 2 tests 0x40. Nation -1 shifts
    // its bit out of 0xF0, and then the unit shows only when everything is revealed.
    if ((unit_nation_seen_by(u) & (0x10 << (nation & 15)) & 0xF0) == 0 && !reveal)
        return terrain_colour(terrain);
    u8 c = nation_colour(occupant);
    // Another nation's privateer with no unit linked after it gets colour 8 instead of its
    // nation's, so the pixel does not tell whose it is.
    if (unit_nation(u) != nation && unit_type(u) == UNIT_PRIVATEER && !reveal && unit_next(u) < 0)
        c = COLOUR_LONE_PRIVATEER;
    return c != 0 ? c : terrain_colour(terrain);
}

// Reads the screen record anew for each pixel, so a changed screen surface takes effect at once.
// Segment FFFFh selects the wrapped pixel call.
void put_pixel(i16 column, i16 row, u8 colour) {
    surface_view v;
    surface_view_read(&v, DATA_SEGMENT, SCREEN_SURFACE);
    if (dos_surface_segment(DATA_SEGMENT, SCREEN_SURFACE) == 0xFFFF)
        renderer_current->set_pixel_wrapped(&v, column, row, colour);
    else
        renderer_current->set_pixel(&v, column, row, colour);
}

i16 origin_x() {
    return map_view_word(MINIMAP_ORIGIN_X);
}
i16 origin_y() {
    return map_view_word(MINIMAP_ORIGIN_Y);
}

// Maps a terrain kind to its picture in the tile sheet. Kinds 0 to 7 keep their number, while 24
// to 26 become 9 to 11 (24 - 15 = 9).
i16 terrain_tile_number(u16 kind) {
    const i16 k = static_cast<i16>(kind);
    if (k == 9 || k == 17) return 8;
    if (k < 8) return k;
    return static_cast<i16>(k - 15);
}

} // namespace

i16 minimap_shift() {
    return map_view_wide_on() ? static_cast<i16>(map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD) - 240)
                              : i16{0};
}

void minimap_draw(i16 nation) {
    call_minimap_draw_area(origin_x(), origin_y(), MINIMAP_TILES_ACROSS, MINIMAP_TILES_DOWN, nation,
                           0);
}

// Does not clip to the window, so the caller must pass tiles that lie inside it. A width or height
// of 0 or less paints nothing.
void minimap_draw_area(i16 x, i16 y, i16 w, i16 h, i16 nation, u16 white) {
    // A negative nation gives mask 0, which turns the seen test off; nation 2 gives 0x40.
    const u8 mask = nation < 0 ? 0 : static_cast<u8>(0x10 << (nation & 3));
    const i16 shift = minimap_shift();
    for (i16 i = 0; i < h; ++i) {
        for (i16 j = 0; j < w; ++j) {
            const i16 tx = static_cast<i16>(x + j), ty = static_cast<i16>(y + i);
            const u8 c = white != 0 ? COLOUR_FRAME : tile_colour(tx, ty, nation, mask);
            // The pixel is placed from the window's origin, not from the area's corner, so a
            // partial area lands exactly where a full drawing would put it.
            put_pixel(static_cast<i16>(MINIMAP_COLUMN + tx - origin_x() + shift),
                      static_cast<i16>(MINIMAP_ROW + ty - origin_y()), c);
        }
    }
}

// Puts the centre tile 28 columns and 19 rows into the window. The bounds leave out the map's
// outermost tiles: centre x 10 gives -18, raised to 1, and at the upper bound the last column
// shown is width - 57 + 55 = width - 2.
void minimap_centre_on_view() {
    // The game clamps to the upper bound last, which for a map narrower than 58 or lower than
    // 41 tiles gives an origin at or below 0; the origin is kept at 1 or more.
    const i16 ox = std::min<i16>(
        std::max<i16>(static_cast<i16>(map_view_word(MAP_VIEW_CENTRE_X_WORD) - 28), 1),
        static_cast<i16>(map_width() - 57));
    const i16 oy = std::min<i16>(
        std::max<i16>(static_cast<i16>(map_view_word(MAP_VIEW_CENTRE_Y_WORD) - 19), 1),
        static_cast<i16>(map_height() - 40));
    map_view_set_word(MINIMAP_ORIGIN_X, std::max<i16>(ox, 1));
    map_view_set_word(MINIMAP_ORIGIN_Y, std::max<i16>(oy, 1));
}

// Clips the view's extent to the window before converting it to pixels. With origin x 30 and a
// view from tile 50 to 64, the unshifted frame runs from column 272 to 286; a view starting at
// tile 20 begins at 252.
void minimap_draw_view_frame() {
    const i16 ox = origin_x(), oy = origin_y(), shift = minimap_shift();
    const i16 x1 = static_cast<i16>(MINIMAP_COLUMN + std::max(map_view_word(MAP_VIEW_FIRST_X), ox) -
                                    ox + shift);
    const i16 y1 =
        static_cast<i16>(MINIMAP_ROW + std::max(map_view_word(MAP_VIEW_FIRST_Y), oy) - oy);
    const i16 x2 = static_cast<i16>(
        MINIMAP_COLUMN + std::min(static_cast<i16>(ox + 55), map_view_word(MAP_VIEW_LAST_X)) - ox +
        shift);
    const i16 y2 = static_cast<i16>(
        MINIMAP_ROW + std::min(static_cast<i16>(oy + 38), map_view_word(MAP_VIEW_LAST_Y)) - oy);
    call_draw_rectangle_outline(static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(x2),
                                COLOUR_FRAME, static_cast<u16>(y2),
                                dos_surface_read(cpu.DS, SCREEN_SURFACE));
}

// Paints from back to front: background, border, tiles, view frame. All of it goes to the screen
// surface first, and a nonzero show then presents the whole panel at once.
void minimap_redraw(u16 show, i16 nation) {
    call_minimap_centre_on_view();
    const u16 shift = static_cast<u16>(minimap_shift());
    const dos_surface_value screen = dos_surface_read(cpu.DS, SCREEN_SURFACE);
    const u16 pattern = ds_read16(BACKGROUND_PATTERN_SURFACE);
    if (pattern != 0)
        call_surface_blit_tiled(screen, dos_surface_read(cpu.DS, pattern),
                                static_cast<u16>(PANEL_COLUMN + shift), PANEL_ROW, PANEL_WIDTH,
                                PANEL_HEIGHT, shift, 0);
    else
        call_fill_rectangle(static_cast<u16>(PANEL_COLUMN + shift), PANEL_ROW, PANEL_WIDTH, 0,
                            PANEL_HEIGHT, screen);
    call_draw_rectangle_outline(static_cast<u16>(BORDER_LEFT + shift), BORDER_TOP,
                                static_cast<u16>(BORDER_RIGHT + shift), COLOUR_BORDER,
                                BORDER_BOTTOM, screen);
    call_minimap_draw_area(origin_x(), origin_y(), MINIMAP_TILES_ACROSS, MINIMAP_TILES_DOWN, nation,
                           0);
    call_minimap_draw_view_frame();
    if (show != 0)
        call_screen_show_rectangle(static_cast<u16>(PANEL_COLUMN + shift), PANEL_ROW,
                                   static_cast<u16>(PANEL_COLUMN + shift), PANEL_HEIGHT,
                                   PANEL_WIDTH, PANEL_ROW);
}

// Cuts the area down to its overlap with the recentred window. With origin x 30, an area at x 80
// of width 10 ends at 85 instead of 89, so 6 columns remain; an area wholly outside gets 0.
void minimap_redraw_area(i16 x, i16 y, i16 w, i16 h, u16 show, i16 nation, u16 white) {
    call_minimap_centre_on_view();
    const i16 ox = origin_x(), oy = origin_y();
    const i16 cx = std::max(x, ox);
    const i16 cw = std::max<i16>(
        0, static_cast<i16>(std::min(static_cast<i16>(ox + 55), static_cast<i16>(x + w - 1)) - cx +
                            1));
    const i16 cy = std::max(y, oy);
    const i16 ch = std::max<i16>(
        0, static_cast<i16>(std::min(static_cast<i16>(oy + 38), static_cast<i16>(y + h - 1)) - cy +
                            1));
    // These stack writes come before the early return, so the caller finds the clipped sizes even
    // when nothing is drawn.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 8), static_cast<u16>(cw));
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 10), static_cast<u16>(ch));
    if (cw == 0 || ch == 0) return;
    call_minimap_draw_area(cx, cy, cw, ch, nation, white);
    // The tiles just painted may have covered part of the frame, so it is drawn again.
    call_minimap_draw_view_frame();
    if (show != 0) {
        const u16 column = static_cast<u16>(MINIMAP_COLUMN + cx - ox + minimap_shift());
        const u16 row = static_cast<u16>(MINIMAP_ROW + cy - oy);
        call_screen_show_rectangle(column, row, column, static_cast<u16>(ch), static_cast<u16>(cw),
                                   row);
    }
}

// Kinds 0 to 7 are sampled once and stored in three bands of eight: the colour of kind 3 also
// serves 11 and 19. Entries 27 and 28 come from sprites, not terrain tiles.
void minimap_init_colors() {
    for (u16 k = 0; k < 8; ++k) {
        const u8 c = call_minimap_terrain_color(k);
        for (u16 band = 0; band < 3; ++band)
            ds_write8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + k + 8 * band), c);
    }
    for (u16 k = 24; k <= 26; ++k)
        ds_write8(static_cast<u16>(MINIMAP_TERRAIN_COLORS + k), call_minimap_terrain_color(k));
    ds_write8(MINIMAP_TERRAIN_COLORS + 27, call_minimap_sprite_color(33));
    ds_write8(MINIMAP_TERRAIN_COLORS + 28, call_minimap_sprite_color(49));
}

u8 minimap_sprite_color(u16 sprite) {
    return call_minimap_color_of(0, sprite);
}

u8 minimap_terrain_color(u16 kind) {
    return call_minimap_color_of(1, kind);
}

// Draws the picture into a scratch surface and takes the pixel at (8, 8), near its middle, as the
// colour for the whole picture. Mode 1 draws a terrain tile, any other mode a sprite.
u8 minimap_color_of(u16 mode, u16 n) {
    // A 16 x 16 scratch surface in the stack frame; its bytes are not cleared first.
    stack_frame frame(SCRATCH_SIZE * SCRATCH_SIZE + DOS_SURFACE_SIZE);
    const u16 record = frame.base;
    // The frame holds the surface record first and its 256 pixel bytes straight after, both in the
    // stack segment, so the surface is valid only until this function returns.
    dos_surface_write(
        cpu.SS, record,
        {SCRATCH_SIZE, SCRATCH_SIZE, static_cast<u16>(record + DOS_SURFACE_SIZE), cpu.SS});
    surface_view v;
    surface_view_read(&v, cpu.SS, record);
    if (mode == 1) {
        renderer_current->draw_terrain_tile(&v, ds_read_far(TERRAIN_TILES),
                                            static_cast<u8>(terrain_tile_number(n)), 0, 0, 0, 0, 0);
    } else {
        const sprite_request request{ds_read_far(PHYS0_SHEET), n, 0, 0, 0, 0, -1, 0};
        renderer_current->draw_sprite(&v, &request);
    }
    return renderer_current->get_pixel(&v, 8, 8);
}
