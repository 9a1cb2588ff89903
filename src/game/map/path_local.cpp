// The local path search.
#include "path_local.h"

#include "font.h"
#include "game_header.h"
#include "glue_crt_printf.h"
#include "glue_crt_string.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_path_local.h"
#include "map.h"
#include "map_needs.h"
#include "names.h"

namespace {

constexpr u8 FLAGS_ROAD_OR_SETTLEMENT = MAP_FLAG_ROAD | MAP_FLAG_SETTLEMENT;

u16 abs16(i16 v) {
    return static_cast<u16>(v < 0 ? -v : v);
}

// What map_is_inner_tile answers. The searches read the map's layers directly where the map's
// query is a plain read (map_flags, map_terrain, map_region), and the results of the path
// functions (AX) replace what the map's call wrappers would have left.
inline bool inner(i16 x, i16 y) {
    return x > 0 && y > 0 && x < map_width() - 1 && y < map_height() - 1;
}

// The cost grid's index of tile (x, y) around the target, or -1 outside the 16 x 16 window.
i32 cost_index(i16 x, i16 y, i16 tx, i16 ty) {
    const i32 col = x - tx + 8, row = y - ty + 8;
    if (col < 0 || col >= PATH_GRID_SIDE || row < 0 || row >= PATH_GRID_SIDE) return -1;
    return col * PATH_GRID_SIDE + row;
}

u8 cost_at(i32 index) {
    return ds_read8(static_cast<u16>(PATH_COST_GRID + index));
}

u16 unit_type_moves_thirds(u16 type) {
    return unit_type_record_moves(type);
}

void local_debug_display(i16 x, i16 y, i16 limit, i16 result) {
    const i16 tx = static_cast<i16>(ds_read16(PATH_GRID_TARGET_X));
    const i16 ty = static_cast<i16>(ds_read16(PATH_GRID_TARGET_Y));
    stack_frame frame(2 + 64);
    const u16 again = frame.at(0), line = frame.at(2);
    do {
        ds_write16(MAP_VIEW_CENTRE_X, static_cast<u16>(x));
        ds_write16(MAP_VIEW_CENTRE_Y, static_cast<u16>(y));
        map_needs.map_view_redraw();
        for (i16 col = 0; col < static_cast<i16>(PATH_GRID_SIDE); ++col)
            for (i16 row = 0; row < static_cast<i16>(PATH_GRID_SIDE); ++row)
                if (const u8 c = cost_at(col * PATH_GRID_SIDE + row))
                    map_needs.map_tile_draw_number(static_cast<i16>(tx + col - 8),
                                                   static_cast<i16>(ty + row - 8), c, 15);
        // "(%d,%d)-(%d,%d) %d == %d"
        const u16 sp = cpu.SP;
        for (i16 v : {result, limit, y, x, ty, tx}) cpu_push16(static_cast<u16>(v));
        call_crt_sprintf(line, PATH_TEXT_LOCAL_DEBUG);
        cpu.SP = sp;
        call_path_debug_draw_number(line);
        if (call_path_debug_wait_key(again)) {
            ds_write16(PATH_FORCE_LOCAL_DEBUG, 0);
            ds_write16(PATH_FORCE_COARSE_DEBUG, 0);
        }
    } while (ds_read16(again));
    map_needs.map_view_redraw();
}

} // namespace

u16 direction_from_delta(i16 dx, i16 dy) {
    const i16 sx = static_cast<i16>((dx > 0) - (dx < 0));
    const i16 sy = static_cast<i16>((dy > 0) - (dy < 0));
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d)
        if (map_direction_dx(d) == sx && map_direction_dy(d) == sy) return d;
    return MAP_DIRECTION_COUNT;
}

namespace {

// The bodies of path_tile_passable and path_tile_not_hostile, which the search asks for each
// neighbour of each tile it takes (millions of times in a trial) without their call wrappers:
// the search's result (AX) replaces what the wrappers would have left.
u16 tile_passable(i16 x, i16 y, u16 ship, i16 start_x, i16 start_y, u16 type_out) {
    if (abs16(static_cast<i16>(x - path_target_x())) > PATH_REACH ||
        abs16(static_cast<i16>(y - path_target_y())) > PATH_REACH || !inner(x, y))
        return 0;
    const u16 t = terrain_type_of(map_tile_terrain(x, y)); // map_terrain_type of an inner tile
    ds_write16(type_out, t);
    const bool water = t == TERRAIN_OCEAN || t == TERRAIN_SEA_LANE;
    if ((ship && !water) || (!ship && water) ||
        (ship && (map_tile_occupation(x, y) & OCCUPATION_REGION_MASK) != 1)) {
        // Only a colony that is the start or the search's target lets a unit of the other kind
        // (or a ship from a lake) in.
        if (static_cast<i16>(call_map_colony_nation(x, y)) < 0) return 0;
        const bool start = x == start_x && y == start_y;
        const bool target = x == static_cast<i16>(ds_read16(PATH_GRID_TARGET_X)) &&
                            y == static_cast<i16>(ds_read16(PATH_GRID_TARGET_Y));
        if (!start && !target) return 0;
    }
    if (static_cast<i16>(ds_read16(PATH_UNIT_TYPE)) > 18 && call_map_has_rumour(x, y)) return 0;
    return 1;
}

u16 tile_not_hostile(i16 x, i16 y, u16 cost, u16 nation_out) {
    const i16 n = path_nation();
    if (n < 0) return 1;
    // The map's two answers are asked of their bodies: the search's result (AX) replaces what
    // their call wrappers would have left.
    const u16 o = map_owner_nation(x, y);
    ds_write16(nation_out, o);
    if (o != MAP_NO_NATION && o != static_cast<u16>(n)) return 0;
    const u16 peace = map_nation_at_peace_on_tile(x, y, n);
    if (static_cast<i16>(peace) < 0) return 1;
    if (n > 3 || player_controller(static_cast<u16>(n)) != PLAYER_HUMAN) return 0;
    ds_write16(cost, static_cast<u16>(ds_read16(cost) + 8));
    return 1;
}

// The stack query whose answer the search drops: it checks the stacks against the map (and
// reports units missing where the unit bit says there are some). On an inner tile whose unit
// bit is clear the query answers -1 at once; that answer is left in AX, and the tile's y in DX,
// as the query's call wrapper leaves them.
void check_stacks(i16 x, i16 y) {
    if (map_tile_flags(x, y) & MAP_FLAG_UNITS) {
        map_needs.unit_stack_at(x, y);
        return;
    }
    cpu.AX = 0xFFFF;
    cpu.DX = static_cast<u16>(y);
}

} // namespace

u16 path_tile_passable(i16 x, i16 y, u16 ship, i16 start_x, i16 start_y, u16 type_out) {
    return tile_passable(x, y, ship, start_x, start_y, type_out);
}

u16 path_tile_not_hostile(i16 x, i16 y, u16 cost, u16 nation_out) {
    return tile_not_hostile(x, y, cost, nation_out);
}

u16 path_local_search(i16 x, i16 y, i16 limit) {
    const i16 tx = path_target_x(), ty = path_target_y();
    const u16 type = ds_read16(PATH_UNIT_TYPE);
    const u16 ship = path_type_is_ship(type) ? 1 : 0;
    const u16 m3 = unit_type_moves_thirds(type);
    ds_write16(PATH_FOUND_COST, 0);

    // Reuse the grid of the last search toward this target when it reached the start. A start
    // outside the grid's window never reuses (the game read a byte beyond the grid there).
    const i32 start_index = cost_index(x, y, tx, ty);
    const bool reuse = tx == static_cast<i16>(ds_read16(PATH_GRID_TARGET_X)) &&
                       ty == static_cast<i16>(ds_read16(PATH_GRID_TARGET_Y)) && start_index >= 0 &&
                       cost_at(start_index) != 0;
    stack_frame frame(6);
    const u16 type_out = frame.at(0), cost_word = frame.at(2), nation_out = frame.at(4);
    if (!reuse) {
        ds_write16(PATH_GRID_TARGET_X, static_cast<u16>(tx));
        ds_write16(PATH_GRID_TARGET_Y, static_cast<u16>(ty));
        call_crt_memset(PATH_COST_GRID, 0, 256);
        ds_write8(PATH_QUEUE_X, static_cast<u8>(tx));
        ds_write8(PATH_QUEUE_Y, static_cast<u8>(ty));
        ds_write16(PATH_QUEUE_TAIL, 1);
        ds_write16(PATH_QUEUE_HEAD, 0);
        ds_write8(static_cast<u16>(PATH_COST_GRID + cost_index(tx, ty, tx, ty)), 1);
        ds_write16(PATH_FOUND_COST, static_cast<u16>(limit));
        const bool step_mode = ds_read16(PATH_STEP_MODE) != 0;
        const i16 n = path_nation();
        while (ds_read16(PATH_QUEUE_HEAD) <= PATH_LAST_QUEUE_TAKE &&
               ds_read16(PATH_QUEUE_HEAD) != ds_read16(PATH_QUEUE_TAIL)) {
            const u16 head = ds_read16(PATH_QUEUE_HEAD);
            ds_write16(PATH_QUEUE_HEAD, static_cast<u16>((head + 1) & 0xFF));
            const i16 u = ds_read8(static_cast<u16>(PATH_QUEUE_X + head));
            const i16 v = ds_read8(static_cast<u16>(PATH_QUEUE_Y + head));
            const i32 here = cost_index(u, v, tx, ty);
            const u16 w = here < 0 ? 0 : cost_at(here);
            if (static_cast<i16>(w) > static_cast<i16>(ds_read16(PATH_FOUND_COST))) continue;
            if (u == x && v == y) {
                ds_write16(PATH_FOUND_COST, w);
                continue;
            }
            const u8 here_flags = map_tile_flags(u, v);
            const u8 here_terrain = map_tile_terrain(u, v);
            for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
                const i16 nx = static_cast<i16>(u + map_direction_dx(d));
                const i16 ny = static_cast<i16>(v + map_direction_dy(d));
                if (!tile_passable(nx, ny, ship, x, y, type_out)) continue;
                ds_write16(cost_word, w);
                ds_write16(nation_out, MAP_NO_NATION);
                if (!tile_not_hostile(nx, ny, cost_word, nation_out)) continue;
                if (n >= 0 && ds_read16(nation_out) == static_cast<u16>(n) &&
                    (n > 3 || player_controller(static_cast<u16>(n)) != PLAYER_HUMAN) &&
                    !(map_tile_flags(nx, ny) & MAP_FLAG_SETTLEMENT))
                    check_stacks(nx, ny); // an inner tile: tile_passable tested it
                const u8 there_flags = map_tile_flags(nx, ny);
                const bool orthogonal = map_direction_dx(d) == 0 || map_direction_dy(d) == 0;
                u16 step;
                if (((here_flags & FLAGS_ROAD_OR_SETTLEMENT) &&
                     (there_flags & FLAGS_ROAD_OR_SETTLEMENT)) ||
                    step_mode ||
                    ((here_terrain & TERRAIN_RIVER) && (map_tile_terrain(nx, ny) & TERRAIN_RIVER) &&
                     orthogonal))
                    step = 1;
                else if (m3 > 3)
                    step = static_cast<u16>(3 * terrain_type_moves(ds_read16(type_out)));
                else
                    step = 3;
                const u16 total = static_cast<u16>(ds_read16(cost_word) + step);
                const i32 there = cost_index(nx, ny, tx, ty);
                const u8 old = cost_at(there);
                if (old == 0 || old > total) {
                    ds_write8(static_cast<u16>(PATH_COST_GRID + there), static_cast<u8>(total));
                    const u16 tail = ds_read16(PATH_QUEUE_TAIL);
                    ds_write8(static_cast<u16>(PATH_QUEUE_X + tail), static_cast<u8>(nx));
                    ds_write8(static_cast<u16>(PATH_QUEUE_Y + tail), static_cast<u8>(ny));
                    ds_write16(PATH_QUEUE_TAIL, static_cast<u16>((tail + 1) & 0xFF));
                }
            }
        }
    }

    i16 result = -1;
    const i16 found = static_cast<i16>(ds_read16(PATH_FOUND_COST));
    if (limit > found) {
        // The first step: the neighbour with the lowest cost on to the target, then the one
        // nearer the target, then the earlier direction.
        const u16 s = start_index < 0 ? 0 : cost_at(start_index);
        const u8 start_flags = map_tile_flags(x, y);
        const u8 start_terrain = map_tile_terrain(x, y);
        u16 best = 99, best_distance = 99;
        for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
            const i16 nx = static_cast<i16>(x + map_direction_dx(d));
            const i16 ny = static_cast<i16>(y + map_direction_dy(d));
            if (!tile_passable(nx, ny, ship, x, y, type_out)) continue;
            ds_write16(cost_word, cost_at(cost_index(nx, ny, tx, ty)));
            if (!tile_not_hostile(nx, ny, cost_word, nation_out)) continue;
            const u16 e = ds_read16(cost_word);
            if (e == 0 || e >= s) continue;
            const bool orthogonal = map_direction_dx(d) == 0 || map_direction_dy(d) == 0;
            u16 step;
            if ((start_flags & FLAGS_ROAD_OR_SETTLEMENT) &&
                (map_tile_flags(nx, ny) & FLAGS_ROAD_OR_SETTLEMENT))
                step = 1;
            else if ((start_terrain & TERRAIN_RIVER) && (map_tile_terrain(nx, ny) & TERRAIN_RIVER))
                step = orthogonal ? 1 : 3;
            else
                step = 3;
            if (step == 3 && m3 >= 4)
                step = static_cast<u16>(3 * terrain_type_moves(call_map_terrain_type(nx, ny)));
            const u16 total = static_cast<u16>(e + step);
            if (total > best) continue;
            check_stacks(nx, ny); // an inner tile: tile_passable tested it
            const u16 g = call_map_distance_between(tx, ty, nx, ny);
            if (total < best || g < best_distance) {
                best = total;
                best_distance = g;
                result = static_cast<i16>(d);
            }
        }
    }
    if (path_debug_wanted(DEBUG_CLOSE_MOVES, PATH_FORCE_LOCAL_DEBUG, path_nation()))
        local_debug_display(x, y, limit, result);
    return static_cast<u16>(result);
}

u16 path_local_distance(i16 x1, i16 y1, i16 x2, i16 limit, u16 sea, i16 y2) {
    if (x1 == x2 && y1 == y2) return 0;
    if (abs16(static_cast<i16>(x2 - x1)) > PATH_REACH ||
        abs16(static_cast<i16>(y2 - y1)) > PATH_REACH)
        return MAP_NO_NATION;
    ds_write16(PATH_UNIT_TYPE, sea ? UNIT_FIRST_SHIP : 1);
    path_set_target(x2, y2);
    const u16 saved_nation = ds_read16(PATH_NATION);
    ds_write16(PATH_NATION, 0xFFFF);
    const i16 r = static_cast<i16>(call_path_local_search(x1, y1, limit));
    ds_write16(PATH_NATION, saved_nation);
    return r < 0 ? 0xFFFF : ds_read16(PATH_FOUND_COST);
}

void path_debug_draw_number(u16 text) {
    call_font_set_colors(255, 12, 12, 12);
    call_font_draw_text(5, 190, PATH_SCREEN_SURFACE, 0, far_make(DATA_SEGMENT, text),
                        ds_read_far(TINY_FONT));
}

u16 path_debug_wait_key(u16 again) {
    u16 key = call_key_read();
    if (key >= 'a' && key <= 'z') key = static_cast<u16>(key - 32);
    const i16 zoom = static_cast<i16>(ds_read16(MAP_ZOOM));
    switch (key) {
    case 27: ds_write16(again, 0); return 1;
    case 'X':
        if (zoom < 3) ds_write16(MAP_ZOOM, static_cast<u16>(zoom + 1));
        ds_write16(again, 1);
        return 0;
    case 'Z':
        if (zoom > 0) ds_write16(MAP_ZOOM, static_cast<u16>(zoom - 1));
        ds_write16(again, 1);
        return 0;
    default: ds_write16(again, 0); return 0;
    }
}
