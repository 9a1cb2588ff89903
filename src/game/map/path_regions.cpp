// Region labels and the coarse path grid.
#include "path_regions.h"

#include "glue_crt_printf.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_map.h"
#include "glue_path_local.h"
#include "glue_path_regions.h"
#include "glue_sprite.h"
#include "glue_timer.h"
#include "glue_voyage_animation.h"
#include "map.h"
#include "map_file.h"
#include "path_local.h"
#include "sprite.h"
#include "surface.h"

namespace {

// The labelling's work buffer in the sprite arena.
struct label_buffer {
    u32 base; // linear address

    far_pointer at(u32 byte_offset) const {
        // Splitting the linear address afresh keeps the offset at 0 to 15, so labels past 64K
        // carry into the segment.
        const u32 linear = base + byte_offset;
        return far_make(static_cast<u16>(linear >> 4), static_cast<u16>(linear & 15));
    }
    i16 count(u16 label) const { return static_cast<i16>(far_read16(at(2u * label))); }
    void set_count(u16 label, i16 v) const { far_write16(at(2u * label), static_cast<u16>(v)); }
    u32 tile_offset(i16 x, i16 y) const {
        const u16 index = static_cast<u16>(((y * map_width()) & 0x7FFF) + x);
        return REGION_LABEL_GRID + 2u * index;
    }
    u16 label(i16 x, i16 y) const { return far_read16(at(tile_offset(x, y))); }
    void set_label(i16 x, i16 y, u16 v) const { far_write16(at(tile_offset(x, y)), v); }
};

// One pass over the tiles of a kind (1 water, 0 land): labels, merges, then region numbers.
// Returns whether more than 15 areas were found.
bool label_pass(const label_buffer &b, u16 kind) {
    // Rows go downward and each row from east to west, so a tile's labelled neighbours are the
    // three above it and the one to its east, whose label is held in current.
    const i16 w = map_width(), h = map_height();
    // Wiping both parts means the land pass finds no water labels, so its final scan leaves the
    // water's region numbers alone.
    call_crt_far_memset(b.at(0), 0, REGION_LABEL_GRID);
    call_crt_far_memset(b.at(REGION_LABEL_GRID), 0, static_cast<u16>(2 * w * h));
    u16 current = 0;
    for (i16 y = 1; y <= h - 2; ++y) {
        for (i16 x = static_cast<i16>(w - 2); x >= 1; --x) {
            // current is dropped at a tile of the other kind but not at a row's end: a label held
            // at x = 1 goes on to x = w - 2 of the next row.
            if (!call_map_is_inner_tile(x, y) || call_map_is_water(x, y) != kind) {
                current = 0;
                continue;
            }
            for (i16 nx = static_cast<i16>(x - 1); nx <= x + 1; ++nx) {
                const u16 m = b.label(nx, static_cast<i16>(y - 1));
                if (m == 0) continue;
                if (current == 0) {
                    current = m;
                } else if (current != m) {
                    // The two areas meet: the smaller label takes the larger one's tiles.
                    const u16 small = current < m ? current : m;
                    const u16 large = current < m ? m : current;
                    // With 5 tiles under label 2 and 9 under label 4, label 2 now counts 14 and
                    // label 4 is free for a later area. Rows below y hold no labels yet, so the
                    // relabelling stops at y.
                    b.set_count(small, static_cast<i16>(b.count(small) + b.count(large)));
                    b.set_count(large, 0);
                    for (i16 ry = 1; ry <= y; ++ry)
                        for (i16 rx = 1; rx <= w; ++rx)
                            if (b.label(rx, ry) == large) b.set_label(rx, ry, small);
                    current = small;
                }
            }
            if (current == 0) {
                // A new area; land on the rows next to the poles starts above 16 so that it
                // never keeps its label as a region number.
                const u16 first = (kind == 0 && (y == 1 || y == h - 2)) ? 17 : 1;
                // A label is free when its count is 0, so labels given up in a merge are reused.
                // That keeps them low, and labels 1 to 15 become region numbers unchanged.
                u16 l = first;
                while (l <= REGION_LABEL_LAST && b.count(l) != 0) ++l;
                if (l > REGION_LABEL_LAST) {
                    call_crt_printf(MAP_TEXT_OUT_OF_LABELS);
                    call_wait_for_key();
                    l = REGION_LABEL_LAST;
                }
                current = l;
            }
            b.set_label(x, y, current);
            b.set_count(current, static_cast<i16>(b.count(current) + 1));
        }
        call_voyage_step();
    }

    bool too_many = false;
    for (i16 y = 0; y < h; ++y)
        for (i16 x = 0; x < w; ++x) {
            const u16 label = b.label(x, y);
            // Tiles of the other kind and the outer ring carry no label and keep their number.
            if (label == 0) continue;
            u16 region = label;
            if (label >= MAP_REGION_COUNT) {
                const i16 c = b.count(label);
                // Zero or less means an earlier tile has already had this label renamed, and the
                // negated count is its region.
                if (c <= 0) {
                    region = static_cast<u16>(-c);
                } else {
                    u16 s = 1;
                    while (s < MAP_REGION_COUNT && b.count(s) != 0) ++s;
                    if (s < MAP_REGION_COUNT) {
                        // Label 23 with 40 tiles and number 3 free: count 3 becomes 40, count 23
                        // becomes -3, and the next tile of label 23 takes region 3 by the branch
                        // above.
                        b.set_count(s, c);
                        b.set_count(label, static_cast<i16>(-s));
                        region = s;
                    } else {
                        // The label's count stays positive, so each of its tiles comes here again;
                        // they are not added to the count of region 15.
                        region = MAP_REGION_COUNT - 1;
                        too_many = true;
                    }
                }
            }
            map_tile_set_occupation(x, y, static_cast<u8>(region));
        }
    return too_many;
}

} // namespace

u16 map_label_regions() {
    call_surface_fill(
        0, dos_surface_read(DATA_SEGMENT, map_layer_surface_record(MAP_LAYER_OCCUPATION)));
    const far_pointer arena = ds_read_far(SPRITE_ARENA_BASE);
    const label_buffer b{static_cast<u32>(far_segment(arena)) * 16 + far_offset(arena)};
    u16 result = 0;
    if (label_pass(b, 1)) result |= REGIONS_TOO_MANY_WATER;
    // Land has to come second: the counts left in the buffer are copied below as the land regions'
    // sizes, before the arena is reloaded with its sprites.
    if (label_pass(b, 0)) result |= REGIONS_TOO_MANY_LAND;
    for (u16 r = 0; r < MAP_REGION_COUNT; ++r)
        ds_write16(static_cast<u16>(LAND_REGION_TILES + 2 * r), static_cast<u16>(b.count(r)));
    call_sprite_arena_reload();
    return result;
}

// Land, or water of region 1, ends the search at once and has its coordinates stored. Other water
// leaves both outputs as they were and the search goes on; the region of the last such tile is
// returned if nothing better follows. FFFFh means that none of the four tiles is of the kind.
u16 path_grid_cell_tile(i16 x, i16 y, u16 tile_x_out, u16 kind, u16 tile_y_out) {
    const i16 dx[4] = {0, 0, 1, 1}, dy[4] = {0, 1, 0, 1};
    u16 result = 0xFFFF;
    for (u16 i = 0; i < 4; ++i) {
        const i16 tx = static_cast<i16>(x + dx[i]), ty = static_cast<i16>(y + dy[i]);
        const u16 water = call_map_is_water(tx, ty);
        if (water != kind) continue;
        result = call_map_region(tx, ty);
        if (!water || result == 1) {
            ds_write16(tile_x_out, static_cast<u16>(tx));
            ds_write16(tile_y_out, static_cast<u16>(ty));
            return result;
        }
    }
    return result;
}

void path_build_coarse_grid() {
    ds_write16(PATH_STEP_MODE, 1);
    // The anchor tiles found live for the whole build: a cell whose anchors hold no tile of the
    // kind keeps the last one stored.
    stack_frame tiles(8);
    const u16 ax = tiles.at(0), ay = tiles.at(2), bx = tiles.at(4), by = tiles.at(6);
    for (u16 kind = 0; kind < 2; ++kind) {
        const u16 grid = path_grid(kind);
        call_crt_memset(grid, 0, PATH_GRID_CELLS);
        for (i16 cx = 0; cx < static_cast<i16>(PATH_GRID_COLUMNS); ++cx) {
            for (i16 cy = 0; cy < static_cast<i16>(PATH_GRID_ROWS); ++cy) {
                // Cell (2, 3) covers columns 8 to 11 and rows 12 to 15; its anchors start at tile
                // (9, 13), the middle of the cell.
                const i16 x0 = static_cast<i16>(4 * cx + 1), y0 = static_cast<i16>(4 * cy + 1);
                const i16 u = static_cast<i16>(call_path_grid_cell_tile(x0, y0, ax, kind, ay));
                if (u < 0) continue;
                // Four of the eight directions are enough, because a link is also written to the
                // neighbour as the opposite direction, k ^ 4: k = 1 sets 02h here and 20h there.
                for (u16 k = 0; k < 4; ++k) {
                    const i16 nx = static_cast<i16>(x0 + 4 * map_direction_dx(k));
                    const i16 ny = static_cast<i16>(y0 + 4 * map_direction_dy(k));
                    if (!call_map_is_inner_tile(nx, ny)) continue;
                    if (static_cast<i16>(call_path_grid_cell_tile(nx, ny, bx, kind, by)) != u)
                        continue;
                    const i16 d = static_cast<i16>(call_path_local_distance(
                        static_cast<i16>(ds_read16(ax)), static_cast<i16>(ds_read16(ay)),
                        static_cast<i16>(ds_read16(bx)), 9, kind, static_cast<i16>(ds_read16(by))));
                    // Each step costs 1 in this mode, so a link needs a way of 1 to 7 steps
                    // between the anchors, although the search is given a limit of 9.
                    if (d <= 0 || d >= 8) continue;
                    const u16 cell = static_cast<u16>(grid + path_cell_index(cx, cy));
                    ds_write8(cell, static_cast<u8>(ds_read8(cell) | (1 << k)));
                    const i16 ncx = static_cast<i16>(cx + map_direction_dx(k));
                    const i16 ncy = static_cast<i16>(cy + map_direction_dy(k));
                    // Without this test a neighbour at cy = 18 would be taken for row 0 of the
                    // next column.
                    if (path_cell_in_grid(ncx, ncy)) {
                        const u16 other = static_cast<u16>(grid + path_cell_index(ncx, ncy));
                        ds_write8(other, static_cast<u8>(ds_read8(other) | (1 << (k ^ 4))));
                    }
                }
            }
            call_voyage_step();
        }
    }
    ds_write16(PATH_STEP_MODE, 0);

    // The tiles are counted again from the stored region numbers, so region 15 now includes all
    // the areas that share it.
    for (u16 r = 0; r < MAP_REGION_COUNT; ++r) {
        ds_write16(static_cast<u16>(LAND_REGION_TILES + 2 * r), 0);
        ds_write16(static_cast<u16>(LAND_REGION_GOOD_TILES + 2 * r), 0);
    }
    const i16 w = map_width(), h = map_height();
    for (i16 y = 0; y <= h; ++y) {
        for (i16 x = static_cast<i16>(w - 1); x >= 0; --x) {
            if (!call_map_is_inner_tile(x, y) || call_map_is_water(x, y)) continue;
            const u16 r = call_map_region(x, y);
            const u16 t = call_map_terrain_type(x, y);
            const u16 tiles_at = static_cast<u16>(LAND_REGION_TILES + 2 * r);
            ds_write16(tiles_at, static_cast<u16>(ds_read16(tiles_at) + 1));
            // Types 2 to 5 of each group of eight pass: 3 & 6 is 2 and 5 & 6 is 4, while 1 gives 0
            // and 6 gives 6.
            if (t < TERRAIN_ARCTIC && ((t & 6) == 2 || (t & 6) == 4)) {
                const u16 good_at = static_cast<u16>(LAND_REGION_GOOD_TILES + 2 * r);
                ds_write16(good_at, static_cast<u16>(ds_read16(good_at) + 1));
            }
        }
        call_voyage_step();
    }
}
