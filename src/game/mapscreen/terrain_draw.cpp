/*
 * Draws a rectangle of map tiles into the background surface, tile by tile, from a ground tile and
 * overlay sprites. map_view_draw_terrain picks the drawer. The rectangle loop clips to the view,
 * sets shared data-segment words for the current tile (layer pointers, position, screen column and
 * row) and calls the tile routine. The mask helpers and sprite drawers work on whatever tile those
 * words describe, so the words must be set before any of them runs. Counting a water tile's land
 * neighbours also rewrites the shown kind, and the steps after it depend on that.
 */
#include "terrain_draw.h"

#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_sprite.h"
#include "glue_terrain_draw.h"
#include "glue_terrain_tile.h"
#include "map.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "poll.h"
#include "sprite.h"
#include "surface.h"
#include "terrain_tile.h"

#include <algorithm>
#include <cstdlib>

namespace {

const char profile_terrain[] = "map_view_draw_terrain";

// The four orthogonal neighbours in mask order: north 8, south 4, west 2, east 1.
constexpr u16 MASK_NORTH = 8, MASK_SOUTH = 4, MASK_WEST = 2, MASK_EAST = 1;

bool full_size() {
    return zoom_full_size_pass != 0;
}
i16 zoom() {
    return map_view_word(MAP_VIEW_ZOOM);
}
// Zoom 0 or the full-size pass: where the neighbour-dependent refinements are drawn.
bool full_detail() {
    return full_size() || zoom() == 0;
}
// In the full-size pass the current zoom is ignored and any limit from 0 up passes. Otherwise a
// limit of 1 lets zooms 0 and 1 through.
bool mask_allowed(i16 zoom_limit) {
    return full_size() ? zoom_limit >= 0 : zoom() <= zoom_limit;
}

// Folds a forested kind onto its ground by keeping three bits, so 10 becomes 2; kinds from
// TERRAIN_ARCTIC up stay whole.
u8 base_kind(u8 terrain) {
    const u8 low = terrain & TERRAIN_BASE_MASK;
    return low < TERRAIN_ARCTIC ? static_cast<u8>(terrain & 7) : low;
}
bool kind_is_water(u8 kind) {
    return kind == TERRAIN_OCEAN || kind == TERRAIN_SEA_LANE;
}
// Bits 3 and 4 pick the band: 8 to 15 and 16 to 23 count, except 9 and 17, whose low bits are 1.
// The tile routine gives that forest ground tile 17 and no forest sprite, so it must not join a
// neighbour's mask either.
bool counts_as_forest(u8 terrain) {
    const u8 band = (terrain >> 3) & 3;
    return (band == 1 || band == 2) && (terrain & 7) != 1;
}

// The stride is the window's width, not the map's: with a window 20 wide, the tile to the north is
// at -20 and the one to the south-east at 21.
i16 neighbour_offset(i16 dx, i16 dy) {
    return static_cast<i16>(dy * map_view_word(MAP_VIEW_WINDOW_WIDTH) + dx);
}
// A negative offset goes in as its 16-bit pattern (-1 as FFFFh), so reading north or west relies
// on the offset wrapping.
u8 layer_byte(u16 pointer, i16 offset) {
    return far_read8(far_add(ds_read_far(pointer), static_cast<u16>(offset)));
}
u8 neighbour_terrain(i16 dx, i16 dy) {
    return layer_byte(TILE_TERRAIN_POINTER, neighbour_offset(dx, dy));
}

// The table holds signed bytes; without the i8 cast a step of -1 would read as 255.
i16 orthogonal_dx(u16 i) {
    return static_cast<i8>(ds_read8(static_cast<u16>(ORTHOGONAL_DX + i)));
}
i16 orthogonal_dy(u16 i) {
    return static_cast<i8>(ds_read8(static_cast<u16>(ORTHOGONAL_DY + i)));
}

// The mask of orthogonal neighbours whose byte in the layer passes the test.
template <typename Test> u16 orthogonal_mask(u16 pointer, Test test) {
    // The pointer has to stand on a tile inside the map's border, or these reads leave the row or
    // the layer.
    u16 m = 0;
    if (test(layer_byte(pointer, neighbour_offset(0, -1)))) m |= MASK_NORTH;
    if (test(layer_byte(pointer, neighbour_offset(0, 1)))) m |= MASK_SOUTH;
    if (test(layer_byte(pointer, neighbour_offset(-1, 0)))) m |= MASK_WEST;
    if (test(layer_byte(pointer, neighbour_offset(1, 0)))) m |= MASK_EAST;
    return m;
}

u16 forest_mask() {
    return orthogonal_mask(TILE_TERRAIN_POINTER, counts_as_forest);
}
// Both bits of A0h must equal kind, so mountains join only mountains and hills only hills.
u16 raised_mask(u8 kind) {
    return orthogonal_mask(TILE_TERRAIN_POINTER, [kind](u8 t) { return (t & 0xA0) == kind; });
}
u16 river_mask() {
    return orthogonal_mask(TILE_TERRAIN_POINTER, [](u8 t) { return (t & TERRAIN_RIVER) != 0; });
}
// Unlike the orthogonal masks, bit d here stands for direction d: neighbours in directions 2 and 6
// give 44h.
u16 flags_mask_eight(u8 bits) {
    u16 m = 0;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d)
        if (layer_byte(TILE_FLAGS_POINTER,
                       neighbour_offset(map_direction_dx(d), map_direction_dy(d))) &
            bits)
            m = static_cast<u16>(m | (1 << d));
    return m;
}

// The top-left corner of a full-size sprite: 8 left of the tile's centre, 15 above its bottom,
// moved by the sprite offset (columns in its low byte, rows in its high byte).
u16 full_size_left() {
    return static_cast<u16>(ds_read16(TILE_CENTRE_COLUMN) - 8 +
                            (ds_read16(TILE_SPRITE_OFFSET) & 0xFF));
}
u16 full_size_top() {
    return static_cast<u16>(ds_read16(TILE_BOTTOM_ROW) - 15 + (ds_read16(TILE_SPRITE_OFFSET) >> 8));
}

// Below 100 percent the sprite is placed by the tile's centre column and bottom row and the sprite
// offset is not used; at full size it is placed by its top-left corner, which includes the offset.
void phys0(u16 sprite, bool behind) {
    const u16 percent = ds_read16(MAP_VIEW_SPRITE_PERCENT);
    const far_pointer sheet = ds_read_far(PHYS0_SHEET);
    const u16 column = ds_read16(TILE_CENTRE_COLUMN), row = ds_read16(TILE_BOTTOM_ROW);
    if (static_cast<i16>(percent) < 100) {
        if (behind)
            call_sprite_draw_scaled_behind(sprite, column, BACKGROUND_SURFACE, percent, row, sheet);
        else
            call_sprite_draw_scaled(sprite, column, BACKGROUND_SURFACE, percent, row, sheet);
        return;
    }
    const u16 x = full_size_left(), y = full_size_top();
    if (behind)
        call_sprite_draw_behind(sprite, x, BACKGROUND_SURFACE, y, sheet);
    else
        call_sprite_draw(sprite, x, BACKGROUND_SURFACE, y, sheet);
}

void terrain_sprite(u16 kind, bool behind) {
    const far_pointer block = ds_read_far(TERRAIN_TILES);
    const u16 column = ds_read16(TILE_CENTRE_COLUMN), row = ds_read16(TILE_BOTTOM_ROW);
    // The ground tile is scaled by the zoom as a shift, while phys0 goes by the percent word, so
    // the two words must agree or ground and overlays differ in size.
    if (!full_size() && zoom() > 0) {
        const u16 shift = static_cast<u16>(zoom());
        if (behind)
            call_terrain_tile_draw_scaled_behind(block, kind, BACKGROUND_SURFACE, column, row,
                                                 shift);
        else
            call_terrain_tile_draw_scaled(block, kind, BACKGROUND_SURFACE, column, row, shift);
        return;
    }
    // The tile draw maps the kind to its tile number (terrain_tile_sheet_index) itself.
    const u16 x = full_size_left(), y = full_size_top();
    if (behind)
        call_terrain_tile_draw_behind(block, kind, BACKGROUND_SURFACE, x, y);
    else
        call_terrain_tile_draw(block, kind, BACKGROUND_SURFACE, x, y);
}

u8 shown_kind(u8 terrain) {
    return call_terrain_type_shown(terrain);
}
u16 display_mode() {
    return ds_read16(TERRAIN_DISPLAY_MODE);
}

} // namespace

void map_view_draw_terrain(i16 x, i16 y, i16 w, i16 nation, i16 h) {
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    // The full-size pass goes to the plain rectangle drawer even in the wide map mode.
    if (map_view_wide_on() && !full_size() && map_view_wide_size_is_fine())
        map_view_needs.map_view_draw_terrain_zoomed(x, y, w, nation, h);
    else
        call_map_view_draw_terrain_rect(x, y, w, nation, h);
    if (profile_enabled()) profile_record(profile_terrain, start);
}

void map_view_draw_terrain_rect(i16 x, i16 y, i16 w, i16 nation, i16 h) {
    // Nation 0 tests bit 10h and nation 3 bit 80h; a negative nation gives mask 0, which the tile
    // routines take as everything seen.
    ds_write8(TILE_SEEN_MASK, nation < 0 ? 0 : static_cast<u8>(1 << ((nation + 4) & 7)));
    call_map_view_layout();
    const i16 fx = map_view_word(MAP_VIEW_FIRST_X), fy = map_view_word(MAP_VIEW_FIRST_Y);
    const i16 lx = map_view_word(MAP_VIEW_LAST_X), ly = map_view_word(MAP_VIEW_LAST_Y);
    // A start beyond the last visible tile ends here, with the h argument word left as it was.
    if (x > lx || y > ly) return;
    const i16 x0 = std::max(x, fx), x1 = std::min(static_cast<i16>(x + w - 1), lx);
    const i16 y0 = std::max(y, fy), y1 = std::min(static_cast<i16>(y + h - 1), ly);
    const i16 width = map_width(), height = map_height();
    const i16 window = map_view_word(MAP_VIEW_WINDOW_WIDTH);
    const i16 tw = map_view_word(MAP_VIEW_TILE_WIDTH), th = map_view_word(MAP_VIEW_TILE_HEIGHT);
    u16 row_start;
    // The large map counts its offset from the first visible tile, so x0 = fx and y0 = fy give
    // window + 2. Otherwise it counts from the map's corner, with column and row 0 raised to 1
    // because the pointers do not advance over the border.
    if (map_view_word(MAP_LARGE_MAP) != 0)
        row_start = static_cast<u16>((x0 - fx + 1) + (y0 - fy + 1) * window + 1);
    else
        row_start = static_cast<u16>(std::max<i16>(x0, 1) + std::max<i16>(y0, 1) * width);
    // The last pixel row of the tile: with no margin and tiles 16 high, the first visible row
    // gives 15, and full_size_top then gives 0.
    ds_write16(TILE_BOTTOM_ROW,
               static_cast<u16>((y0 + map_view_word(MAP_VIEW_MARGIN_Y) - fy + 1) * th - 1));
    const i16 small = map_view_word(MAP_VIEW_SMALL);
    const i16 cx = map_view_word(MAP_VIEW_CENTRE_X_WORD),
              cy = map_view_word(MAP_VIEW_CENTRE_Y_WORD);
    for (i16 ty = y0; ty <= y1; ++ty) {
        ds_write16(TILE_Y, static_cast<u16>(ty));
        const bool inner_row = 1 <= ty && ty < height - 1;
        // Parity restarts at the clipped left edge of each row, not at the map's column 0.
        ds_write16(TILE_PARITY, 0);
        ds_write16(TILE_CENTRE_COLUMN,
                   static_cast<u16>((x0 - fx + map_view_word(MAP_VIEW_MARGIN_X)) * tw + tw / 2));
        ds_write_far(TILE_FLAGS_POINTER, far_add(map_layer_pointer(MAP_LAYER_FLAGS), row_start));
        ds_write_far(TILE_TERRAIN_POINTER,
                     far_add(map_layer_pointer(MAP_LAYER_TERRAIN), row_start));
        ds_write_far(TILE_VISIBILITY_POINTER,
                     far_add(map_layer_pointer(MAP_LAYER_VISIBILITY), row_start));
        for (i16 tx = x0; tx <= x1; ++tx) {
            ds_write16(TILE_X, static_cast<u16>(tx));
            const bool inner = inner_row && 1 <= tx && tx < width - 1;
            bool drawable = inner;
            // With a small view, tiles outside the radius around the centre are drawn as hidden,
            // like the map's border.
            if (drawable && small != 0)
                drawable =
                    call_map_offset_within_radius(static_cast<i16>(std::abs(tx - cx)),
                                                  static_cast<i16>(std::abs(ty - cy)), small) != 0;
            call_map_view_draw_terrain_tile(drawable ? 0 : 1);
            ds_write16(TILE_CENTRE_COLUMN, static_cast<u16>(ds_read16(TILE_CENTRE_COLUMN) + tw));
            // The pointers step only past inner tiles. Started at column 0 they already point to
            // column 1, and stay there until tx reaches 1; row_start does the same for row 0.
            if (inner)
                for (u16 p : {TILE_FLAGS_POINTER, TILE_TERRAIN_POINTER, TILE_VISIBILITY_POINTER})
                    ds_write_far(p, far_add(ds_read_far(p), 1));
            ds_write16(TILE_PARITY, ds_read16(TILE_PARITY) ^ 1);
        }
        ds_write16(TILE_BOTTOM_ROW, static_cast<u16>(ds_read16(TILE_BOTTOM_ROW) + th));
        if (inner_row) row_start = static_cast<u16>(row_start + window);
    }
    if (map_view_wide_on()) map_view_needs.map_view_fill_margins(x0, y0, x1, y1);
    // The game's code leaves the clipped height in its own argument word.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 12), static_cast<u16>(y1 - y0 + 1));
}

void map_view_draw_terrain_tile(u16 hidden) {
    const u8 flags = layer_byte(TILE_FLAGS_POINTER, 0);
    const u8 terrain = layer_byte(TILE_TERRAIN_POINTER, 0);
    const u8 visibility = layer_byte(TILE_VISIBILITY_POINTER, 0);
    const u8 shown = shown_kind(terrain);
    // The bytes are stored for the routines called below; the locals keep the tile's own values
    // when the counting changes the stored ones.
    ds_write8(TILE_FLAGS, flags);
    ds_write8(TILE_TERRAIN, terrain);
    ds_write8(TILE_VISIBILITY, visibility);
    ds_write8(TILE_SHOWN_KIND, shown);
    const u8 mask = ds_read8(TILE_SEEN_MASK);
    const bool water = kind_is_water(shown);
    // An unseen tile gets the unexplored sprite, and at full detail its seen neighbours still
    // blend in over its edges.
    if (hidden != 0 || (mask != 0 && (visibility & mask) == 0)) {
        call_map_tile_draw_phys0_sprite(149);
        if (full_detail()) call_map_tile_draw_neighbour_edges(1, water ? 1 : 0, 0);
        return;
    }
    // The count runs for water only. Outside full detail it returns 0, so all water is then drawn
    // plain and the coast steps below are not reached.
    if (water && call_map_tile_count_land_neighbours() == 0) {
        call_map_tile_draw_terrain_sprite(shown);
        if (full_detail()) {
            call_map_tile_draw_special_resource(1);
            call_map_tile_draw_neighbour_edges(0, 1, 1);
        }
        return;
    }
    // The base: for coastal water the land neighbour's kind, which the counting left.
    const u8 g = ds_read8(TILE_SHOWN_KIND);
    const u8 h = g >= TERRAIN_ARCTIC ? g : static_cast<u8>(g & 7);
    const bool forested = g >= TERRAIN_FIRST_FOREST && g < TERRAIN_ARCTIC;
    call_map_tile_draw_terrain_sprite(h == 1 && forested ? 17 : h);
    if (full_detail()) call_map_tile_draw_neighbour_edges(0, water ? 1 : 0, 0);
    // Sprites 65 to 80: forest to the north and east gives mask 9 and sprite 74.
    if (h != 1 && forested) call_map_tile_draw_phys0_sprite(static_cast<u16>(65 + forest_mask()));
    if (flags & MAP_FLAG_PLOWED) call_map_tile_draw_phys0_sprite(150);
    if (!water && (terrain & TERRAIN_RAISED)) {
        // Beyond zoom 2 the mask stays 0, so every mountain or hill is drawn as one standing
        // alone.
        const u16 m = (full_size() || zoom() <= 2) ? raised_mask(terrain & 0xA0) : 0;
        call_map_tile_draw_phys0_sprite(
            static_cast<u16>(((terrain & TERRAIN_MAJOR) ? 33 : 49) + m));
    }
    if (!water && (terrain & TERRAIN_RIVER)) {
        u16 m = river_mask();
        // A river with no river beside it takes the sprite with all four arms, 16 or 32.
        if (m == 0) m = 15;
        call_map_tile_draw_phys0_sprite(static_cast<u16>(((terrain & TERRAIN_MAJOR) ? 1 : 17) + m));
    }
    if (full_detail() && display_mode() == 0) {
        call_map_tile_draw_special_resource(1);
        if (call_map_has_rumour(static_cast<i16>(ds_read16(TILE_X)),
                                static_cast<i16>(ds_read16(TILE_Y))) != 0)
            call_map_tile_draw_phys0_sprite(104);
    }
    if (!water) {
        if ((flags & (MAP_FLAG_SETTLEMENT | MAP_FLAG_ROAD)) && display_mode() == 0) {
            // Beyond zoom 1 the mask is empty and the lone road sprite stands for every road.
            // Otherwise one sprite is drawn per linked direction: 2 and 6 give 84 and 88.
            const u16 m =
                call_map_tile_neighbour_flags_mask(MAP_FLAG_SETTLEMENT | MAP_FLAG_ROAD, 1);
            if (m == 0) call_map_tile_draw_phys0_sprite(81);
            for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d)
                if (m & (1 << d)) call_map_tile_draw_phys0_sprite(static_cast<u16>(82 + d));
        }
        return;
    }
    // Coastal water: a whole-tile corner, or the four quarters.
    const u8 a = ds_read8(TILE_LAND_BITS);
    // A corner needs land on two adjoining sides and the diagonal between them, and water on the
    // other sides and the opposite diagonal. The other two diagonals are masked out: land in
    // directions 1 to 4 gives 1Eh, which becomes 1Ch and picks sprite 154.
    const u8 b = a & 0xDD;
    int corner = -1;
    if (b == 0x1C)
        corner = 3;
    else if ((a & 0x77) == 0x70)
        corner = 2;
    else if ((a & 0x77) == 0x07)
        corner = 1;
    else if (b == 0xC1)
        corner = 0;
    if (corner >= 0) {
        ds_write16(TILE_SPRITE_OFFSET, 0);
        call_map_tile_draw_phys0_sprite(static_cast<u16>(151 + corner));
    } else {
        static constexpr u16 quarter_offset[4] = {0x0000, 0x0008, 0x0808, 0x0800};
        // Quarters run clockwise from the top left, each moved by 8 columns or rows. Land only to
        // the north gives shapes 4, 1, 0, 0 and so sprites 125, 114, 111 and 112.
        for (u16 q = 0; q < 4; ++q) {
            ds_write16(TILE_SPRITE_OFFSET, quarter_offset[q]);
            call_map_tile_draw_phys0_sprite(static_cast<u16>(
                109 + 4 * ds_read8(static_cast<u16>(TILE_COAST_QUARTERS + q)) + q));
        }
        // The offset is shared by every full-size sprite, so it must be 0 again before the next
        // draw.
        ds_write16(TILE_SPRITE_OFFSET, 0);
    }
    // The water goes behind the coast sprites, so it must follow them; the local still holds the
    // water kind, while the stored one may be the land's.
    call_map_tile_draw_terrain_sprite_behind(shown);
    // These bits come from the water tile's own byte: they mark a mouth, and the major bit chooses
    // its size. Only sides where a river meets the tile from land get a sprite.
    if (terrain & (TERRAIN_RIVER | TERRAIN_MAJOR)) {
        for (u16 d = 0; d < 4; ++d) {
            const u8 t = neighbour_terrain(orthogonal_dx(d), orthogonal_dy(d));
            if ((t & TERRAIN_RIVER) && !kind_is_water(shown_kind(t)))
                call_map_tile_draw_phys0_sprite(
                    static_cast<u16>(((terrain & TERRAIN_MAJOR) ? 141 : 145) + d));
        }
    }
    // Drawn again so that the resource lies over the coast sprites and water drawn since the first
    // time.
    if (full_detail() && map_view_word(MAP_VIEW_SMALL) == 0) call_map_tile_draw_special_resource(0);
}

void map_tile_draw_phys0_sprite(u16 sprite) {
    phys0(sprite, false);
}
void map_tile_draw_phys0_sprite_behind(u16 sprite) {
    phys0(sprite, true);
}
void map_tile_draw_terrain_sprite(u16 kind) {
    terrain_sprite(kind, false);
}
void map_tile_draw_terrain_sprite_behind(u16 kind) {
    terrain_sprite(kind, true);
}

void map_tile_draw_special_resource(u16 skip_in_small) {
    const u16 r = call_map_special_resource(static_cast<i16>(ds_read16(TILE_X)),
                                            static_cast<i16>(ds_read16(TILE_Y)));
    // FFFFh means the tile has no resource; adding 90 to it would wrap to sprite 89, a road.
    if (r == 0xFFFF) return;
    if (skip_in_small != 0 && map_view_word(MAP_VIEW_SMALL) != 0) return;
    call_map_tile_draw_phys0_sprite(static_cast<u16>(90 + r));
}

void map_tile_draw_neighbour_edges(u16 hidden, u16 coast, u16 open_water) {
    const u16 parity = ds_read16(TILE_PARITY);
    // Edges are drawn with parity 0; the tile's own value is put back at the end because the
    // rectangle loop goes on flipping it.
    ds_write16(TILE_PARITY, 0);
    const i16 x = static_cast<i16>(ds_read16(TILE_X)), y = static_cast<i16>(ds_read16(TILE_Y));
    const i16 small = map_view_word(MAP_VIEW_SMALL);
    const u8 mask = ds_read8(TILE_SEEN_MASK);
    const u8 own = base_kind(ds_read8(TILE_SHOWN_KIND));
    const i16 width = map_width(), height = map_height();
    for (u16 i = 0; i < 4; ++i) {
        const i16 dx = orthogonal_dx(i), dy = orthogonal_dy(i);
        const i16 nx = static_cast<i16>(x + dx), ny = static_cast<i16>(y + dy);
        bool off = call_map_is_inner_tile(nx, ny) == 0;
        if (!off && small != 0)
            off = call_map_offset_within_radius(
                      static_cast<i16>(std::abs(nx - map_view_word(MAP_VIEW_CENTRE_X_WORD))),
                      static_cast<i16>(std::abs(ny - map_view_word(MAP_VIEW_CENTRE_Y_WORD))),
                      small) == 0;
        if (!off && mask != 0)
            off = (layer_byte(TILE_VISIBILITY_POINTER, neighbour_offset(dx, dy)) & mask) == 0;
        // A hidden tile takes edges only from neighbours that are on the map, within the radius
        // and seen.
        if (hidden != 0 && off) continue;
        u8 e = base_kind(neighbour_terrain(dx, dy));
        // Where the coast is not wanted, a water neighbour is replaced by the first land beside
        // it, tried in directions 6, 4, 2, 0. If it has none, this side gets no edge.
        if (coast == 0 && kind_is_water(e)) {
            bool found = false;
            for (u16 d : {6, 4, 2, 0}) {
                const i16 sx = static_cast<i16>(nx + map_direction_dx(d));
                const i16 sy = static_cast<i16>(ny + map_direction_dy(d));
                if (sx < 0 || sx >= width || sy < 0 || sy >= height) continue;
                const u8 k = base_kind(call_map_terrain(sx, sy));
                if (!kind_is_water(k)) {
                    e = k;
                    found = true;
                    break;
                }
            }
            if (!found) continue;
        }
        // A seen tile gets an edge toward a neighbour that is off, even one of its own kind.
        // Otherwise the kinds must differ, and a water neighbour counts only if open_water is set,
        // as between ocean and sea lane.
        const bool draw =
            hidden != 0 || off || (e != own && (!kind_is_water(e) || open_water != 0));
        if (!draw) continue;
        // The edge sprite goes first and the neighbour's ground is then drawn behind it, so the
        // two calls cannot be swapped.
        call_map_tile_draw_phys0_sprite(static_cast<u16>(105 + i));
        call_map_tile_draw_terrain_sprite_behind(e);
    }
    ds_write16(TILE_PARITY, parity);
}

u16 map_tile_count_land_neighbours() {
    // Cleared first, because the bits and quarters below are only added to and would otherwise
    // keep the previous tile's coast.
    ds_write8(TILE_LAND_COUNT, 0);
    ds_write8(TILE_LAND_BITS, 0);
    for (u16 q = 0; q < 4; ++q) ds_write8(static_cast<u16>(TILE_COAST_QUARTERS + q), 0);
    if (full_detail()) {
        for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
            const u8 k = base_kind(neighbour_terrain(map_direction_dx(d), map_direction_dy(d)));
            if (kind_is_water(k)) continue;
            ds_write8(TILE_LAND_BITS, static_cast<u8>(ds_read8(TILE_LAND_BITS) | (1 << d)));
            ds_write8(TILE_LAND_COUNT, static_cast<u8>(ds_read8(TILE_LAND_COUNT) + 1));
            const auto mark = [](u16 q, u8 bit) {
                const u16 at = static_cast<u16>(TILE_COAST_QUARTERS + q);
                ds_write8(at, static_cast<u8>(ds_read8(at) | bit));
            };
            // A diagonal touches one quarter (bit 2), a side two (bit 4 in one, bit 1 in the next
            // clockwise). Direction 1 marks quarter 1; direction 0 marks quarters 0 and 1.
            if (d & 1) {
                mark(static_cast<u16>(((d + 1) / 2) % 4), 2);
            } else {
                // The last side with land wins, so direction 6 overrides 4, 2 and 0. Diagonal land
                // leaves the byte alone, and the base then stays water.
                ds_write8(TILE_TERRAIN, k);
                mark(static_cast<u16>(d / 2), 4);
                mark(static_cast<u16>((d / 2 + 1) % 4), 1);
            }
        }
    }
    ds_write8(TILE_SHOWN_KIND, shown_kind(ds_read8(TILE_TERRAIN)));
    return ds_read8(TILE_LAND_COUNT);
}

u16 map_tile_forest_at_offset(i16 offset) {
    return counts_as_forest(layer_byte(TILE_TERRAIN_POINTER, offset)) ? 1 : 0;
}

// Returns bit d for direction d, and 0 when the zoom is beyond the limit, which callers cannot
// tell from no neighbours.
u16 map_tile_neighbour_flags_mask(u16 bits, i16 zoom_limit) {
    return mask_allowed(zoom_limit) ? flags_mask_eight(static_cast<u8>(bits)) : 0;
}

// Same test as above, but for four sides and in the north 8, south 4, west 2, east 1 order, so the
// two results are not interchangeable.
u16 map_tile_orthogonal_neighbours_with_flags(u16 bits, i16 zoom_limit) {
    if (!mask_allowed(zoom_limit)) return 0;
    return orthogonal_mask(TILE_FLAGS_POINTER, [bits](u8 f) { return (f & bits) != 0; });
}

u16 map_tile_neighbours_with_terrain_bits(u16 bits, i16 zoom_limit) {
    if (!mask_allowed(zoom_limit)) return 0;
    return orthogonal_mask(TILE_TERRAIN_POINTER, [bits](u8 t) { return (t & bits) != 0; });
}

// kind is compared for equality, so it must hold no bits outside A0h; 0 finds the neighbours that
// are not raised.
u16 map_tile_neighbours_with_raised_terrain(u16 kind, i16 zoom_limit) {
    return mask_allowed(zoom_limit) ? raised_mask(static_cast<u8>(kind)) : 0;
}

u16 map_tile_forest_neighbours(i16 zoom_limit) {
    return mask_allowed(zoom_limit) ? forest_mask() : 0;
}
