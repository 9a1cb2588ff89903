// The coarse path search and the go-to decision.
#include "path_coarse.h"

#include "fixes.h"
#include "game_header.h"
#include "glue_crt_printf.h"
#include "glue_crt_string.h"
#include "glue_map.h"
#include "glue_path_coarse.h"
#include "glue_path_local.h"
#include "glue_random.h"
#include "map.h"
#include "map_needs.h"
#include "names.h"
#include "path_local.h"
#include "path_regions.h"
#include "unit.h"

namespace {

// Turns a unit's go-to order into one step per call: a direction, or -1 for no step.
// unit_goto_direction tries the local search for a target within 6 tiles, then the coarse search,
// then a rating of the neighbouring tiles. The stages talk through the data segment: the target
// words are input and output alike, so the coarse search swaps the far target for a nearby tile
// and the local search reads that tile. The unit type word must be set before either search runs,
// and probing for a cell overwrites both it and the target words.
constexpr u8 FLAGS_ROAD_OR_SETTLEMENT = MAP_FLAG_ROAD | MAP_FLAG_SETTLEMENT;

i16 abs16(i16 v) {
    return static_cast<i16>(v < 0 ? -v : v);
}

// The goal's cell holds 1 and each further ring one more, so 0 can stand for a cell the search has
// not reached.
u8 coarse_distance(i16 cx, i16 cy) {
    return ds_read8(static_cast<u16>(PATH_COARSE_DISTANCES + path_cell_index(cx, cy)));
}

// Repeats while the key handler asks for another look, which it does after a zoom key. k is -1
// when no neighbour was chosen; the direction is then printed as (0, 0).
void coarse_debug_display(i16 start_cx, i16 start_cy, i16 k, i16 ax, i16 ay) {
    stack_frame frame(2 + 80);
    const u16 again = frame.at(0), line = frame.at(2);
    do {
        ds_write16(MAP_VIEW_CENTRE_X, static_cast<u16>(start_cx));
        ds_write16(MAP_VIEW_CENTRE_Y, static_cast<u16>(start_cy));
        map_needs.map_view_redraw();
        for (i16 cx = 0; cx < static_cast<i16>(PATH_GRID_COLUMNS); ++cx)
            for (i16 cy = 0; cy < static_cast<i16>(PATH_GRID_ROWS); ++cy)
                if (const u8 d = coarse_distance(cx, cy))
                    map_needs.map_tile_draw_number(static_cast<i16>(4 * cx + 1),
                                                   static_cast<i16>(4 * cy + 1), d, 15);
        // "Far: %d(%d,%d) to (%d,%d) / (%d, %d) off (%d, %d)"
        const u16 sp = cpu.SP;
        const i16 kx = k >= 0 ? map_direction_dx(static_cast<u16>(k)) : 0;
        const i16 ky = k >= 0 ? map_direction_dy(static_cast<u16>(k)) : 0;
        // The arguments go on the emulated stack last one first, so the format meets k first and 4
        // * start_cy last. The saved SP is put back afterwards to drop them.
        for (i16 v : {static_cast<i16>(4 * start_cy), static_cast<i16>(4 * start_cx), ay, ax,
                      path_target_y(), path_target_x(), ky, kx, k})
            cpu_push16(static_cast<u16>(v));
        call_crt_sprintf(line, PATH_TEXT_COARSE_DEBUG);
        cpu.SP = sp;
        call_path_debug_draw_number(line);
        // Escape ends the whole display: both force words are cleared, so the local search that
        // follows is not forced to show its numbers.
        if (call_path_debug_wait_key(again)) {
            ds_write16(PATH_FORCE_LOCAL_DEBUG, 0);
            ds_write16(PATH_FORCE_COARSE_DEBUG, 0);
            map_needs.map_view_redraw();
            return;
        }
    } while (ds_read16(again));
    map_needs.map_view_redraw();
    // The local search that follows shows its numbers too.
    ds_write16(PATH_FORCE_LOCAL_DEBUG, 1);
}

void trace(bool on, u16 word, i16 a, i16 b, i16 c) {
    if (on) map_needs.debug_warning(word, a, b, c);
}

// Whether a random step to (x, y) is open: inner, nobody else's, of the unit's kind, and for a
// ship on the ocean.
bool random_step_open(i16 x, i16 y, i16 nation, u16 ship) {
    if (!call_map_is_inner_tile(x, y)) return false;
    const u16 owner = call_map_owner_nation(x, y);
    if (owner != MAP_NO_NATION && owner != static_cast<u16>(nation)) return false;
    const u16 water = call_map_is_water(x, y);
    // Works as a plain comparison because ship is passed as exactly 0 or 1, like the water answer.
    if (water != ship) return false;
    return !water || call_map_region(x, y) == 1;
}

} // namespace

// Looks for a tile of the wanted kind (1 water, 0 land) in the 2 x 2 block whose first corner is
// (x, y); water counts only in region 1. Callers pass 4 * cell + 1, which makes the block the
// middle of a 4 x 4 cell: cell 5 gives tiles 21 and 22. The output words are written only on
// success, so a caller can preset them with a default.
u16 path_coarse_cell_find_tile(i16 x, i16 y, u16 x_out, u16 kind, u16 y_out) {
    const i16 dx[4] = {0, 0, 1, 1}, dy[4] = {0, 1, 0, 1};
    for (u16 i = 0; i < 4; ++i) {
        const i16 tx = static_cast<i16>(x + dx[i]), ty = static_cast<i16>(y + dy[i]);
        const u16 water = call_map_is_water(tx, ty);
        if (water != kind || (water && call_map_region(tx, ty) != 1)) continue;
        ds_write16(x_out, static_cast<u16>(tx));
        ds_write16(y_out, static_cast<u16>(ty));
        return 1;
    }
    return 0;
}

// Finds the coarse cell from which a search can start or end for this tile, and returns it in the
// target words. The tile's own cell wins if it has links and can be reached; otherwise the nearest
// such neighbour is taken. On 0 the target words may hold whatever the last probe left, so the
// caller has to restore them.
u16 path_coarse_cell_near_tile(i16 x, i16 y, u16 sea) {
    // A tile beyond the grid's 60 x 72 tiles has no cell, and so no cell near it.
    if (!path_tile_has_cell(x, y)) return 0;
    const u16 grid = path_grid(sea);
    const i16 cx = static_cast<i16>(x >> 2), cy = static_cast<i16>(y >> 2);
    stack_frame tile(4);
    const u16 tx = tile.at(0), ty = tile.at(2);
    // A cell counts only if the local search gets from (x, y) to its middle tile within the limit
    // of 18. The probe runs with no nation set, so foreign owners do not block it. The middle
    // tiles of a neighbouring cell are at most 6 tiles away on either axis.
    auto reaches = [&](i16 ncx, i16 ncy) {
        return call_path_coarse_cell_find_tile(static_cast<i16>(4 * ncx + 1),
                                               static_cast<i16>(4 * ncy + 1), tx, sea, ty) &&
               static_cast<i16>(call_path_local_distance(static_cast<i16>(ds_read16(tx)),
                                                         static_cast<i16>(ds_read16(ty)), x, 18,
                                                         sea, y)) != -1;
    };
    i16 choice_x = -1, choice_y = -1;
    if (ds_read8(static_cast<u16>(grid + path_cell_index(cx, cy))) != 0 && reaches(cx, cy)) {
        choice_x = cx;
        choice_y = cy;
    } else {
        u16 best = 99;
        for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
            const i16 ncx = static_cast<i16>(cx + map_direction_dx(d));
            const i16 ncy = static_cast<i16>(cy + map_direction_dy(d));
            if (!path_cell_in_grid(ncx, ncy) ||
                ds_read8(static_cast<u16>(grid + path_cell_index(ncx, ncy))) == 0)
                continue;
            const u16 e = call_map_distance(static_cast<i16>(x - (4 * ncx + 1)),
                                            static_cast<i16>(y - (4 * ncy + 1)));
            // The cheap distance test comes first, so the local search runs only for a cell that
            // would beat the best so far. On a tie the earlier direction stays.
            if (e < best && reaches(ncx, ncy)) {
                best = e;
                choice_x = ncx;
                choice_y = ncy;
            }
        }
    }
    if (choice_x < 0) return 0;
    path_set_target(choice_x, choice_y);
    return 1;
}

// Floods the grid from the goal's cell back to the start's cell, then moves the target words to a
// tile in the next cell on the way. Returns 1 if the cells connect; on 0 the target words hold the
// original target again.
u16 path_coarse_search(i16 x, i16 y, i16 target_x, i16 target_y) {
    // Read before the cell lookups, because their probes overwrite the unit type word.
    const u16 ship = path_type_is_ship(ds_read16(PATH_UNIT_TYPE)) ? 1 : 0;
    const u16 grid = path_grid(ship);
    const bool debug = path_debug_wanted(DEBUG_FAR_MOVES, PATH_FORCE_COARSE_DEBUG, path_nation());
    path_set_target(target_x, target_y);
    // The cell lookups reuse the target words, so each failure has to put the real target back for
    // the caller's next search.
    auto no_path = [&](u16 result) {
        path_set_target(target_x, target_y);
        return result;
    };
    if (!call_path_coarse_cell_near_tile(x, y, ship)) {
        if (debug) ds_write16(PATH_FORCE_LOCAL_DEBUG, 1);
        return no_path(0);
    }
    const i16 start_cx = path_target_x(), start_cy = path_target_y();
    // Kept for unit_goto_direction, which heads for this cell when the chosen next cell cannot be
    // reached.
    ds_write16(PATH_START_CELL_X, static_cast<u16>(start_cx));
    ds_write16(PATH_START_CELL_Y, static_cast<u16>(start_cy));
    // A target without a cell near it has no path (the game read the target's own tile, left in
    // the target words, as a cell).
    if (!call_path_coarse_cell_near_tile(target_x, target_y, ship)) return no_path(0);
    const i16 goal_cx = path_target_x(), goal_cy = path_target_y();

    call_crt_memset(PATH_COARSE_DISTANCES, 0, PATH_GRID_CELLS);
    // The queue is a ring of 256 entries with x and y in separate byte arrays; head equal to tail
    // means empty.
    ds_write8(PATH_QUEUE_X, static_cast<u8>(goal_cx));
    ds_write8(PATH_QUEUE_Y, static_cast<u8>(goal_cy));
    ds_write16(PATH_QUEUE_TAIL, 1);
    ds_write16(PATH_QUEUE_HEAD, 0);
    ds_write8(static_cast<u16>(PATH_COARSE_DISTANCES + path_cell_index(goal_cx, goal_cy)), 1);
    bool reached = false;
    while (ds_read16(PATH_QUEUE_HEAD) != ds_read16(PATH_QUEUE_TAIL)) {
        const u16 head = ds_read16(PATH_QUEUE_HEAD);
        ds_write16(PATH_QUEUE_HEAD, static_cast<u16>((head + 1) & 0xFF));
        const i16 cx = ds_read8(static_cast<u16>(PATH_QUEUE_X + head));
        const i16 cy = ds_read8(static_cast<u16>(PATH_QUEUE_Y + head));
        // Stopping here is early enough: cells leave the queue in order of distance, so every cell
        // nearer the goal than the start already has its number.
        if (cx == start_cx && cy == start_cy) {
            reached = true;
            break;
        }
        const u8 links = ds_read8(static_cast<u16>(grid + path_cell_index(cx, cy)));
        const u8 distance = coarse_distance(cx, cy);
        for (u16 k = 0; k < MAP_DIRECTION_COUNT; ++k) {
            if (!(links & (1 << k))) continue;
            const i16 ncx = static_cast<i16>(cx + map_direction_dx(k));
            const i16 ncy = static_cast<i16>(cy + map_direction_dy(k));
            if (!path_cell_in_grid(ncx, ncy) || coarse_distance(ncx, ncy) != 0) continue;
            // Marked when queued, not when taken, so a cell cannot enter the queue twice.
            ds_write8(static_cast<u16>(PATH_COARSE_DISTANCES + path_cell_index(ncx, ncy)),
                      static_cast<u8>(distance + 1));
            const u16 tail = ds_read16(PATH_QUEUE_TAIL);
            ds_write8(static_cast<u16>(PATH_QUEUE_X + tail), static_cast<u8>(ncx));
            ds_write8(static_cast<u16>(PATH_QUEUE_Y + tail), static_cast<u8>(ncy));
            ds_write16(PATH_QUEUE_TAIL, static_cast<u16>((tail + 1) & 0xFF));
        }
    }
    if (!reached) return no_path(0);

    // The neighbour of the start's cell nearest the target's cell, then nearest the target.
    const u8 links = ds_read8(static_cast<u16>(grid + path_cell_index(start_cx, start_cy)));
    u16 best = 99, g = 0;
    i16 choice = -1;
    for (u16 k = 0; k < MAP_DIRECTION_COUNT; ++k) {
        if (!(links & (1 << k))) continue;
        const i16 ncx = static_cast<i16>(start_cx + map_direction_dx(k));
        const i16 ncy = static_cast<i16>(start_cy + map_direction_dy(k));
        if (!path_cell_in_grid(ncx, ncy)) continue;
        const u16 e = coarse_distance(ncx, ncy);
        if (e == 0) continue;
        const u16 near = call_map_distance_between(
            target_x, target_y, static_cast<i16>(4 * ncx + 1), static_cast<i16>(4 * ncy + 1));
        // With the start at 4, a linked neighbour at 3 wins over one at 5. Of two at 3, the one
        // whose middle lies nearer the real target is taken, and on a full tie the earlier
        // direction.
        if (e < best || (e == best && near < g)) {
            choice = static_cast<i16>(k);
            best = e;
            g = near;
        }
    }
    i16 ax = -1, ay = -1;
    u16 result = 1;
    // This happens when start and goal share a cell, since the flood stops before numbering any
    // neighbour. The real target is then close enough to be handed on unchanged, and the result is
    // still 1.
    if (choice < 0) {
        path_set_target(target_x, target_y);
    } else {
        stack_frame tile(4);
        ax = static_cast<i16>(4 * (start_cx + map_direction_dx(static_cast<u16>(choice))) + 1);
        ay = static_cast<i16>(4 * (start_cy + map_direction_dy(static_cast<u16>(choice))) + 1);
        // Preset with the cell's tile (1, 1), which stays the target if the lookup finds no tile
        // of the right kind.
        ds_write16(tile.at(0), static_cast<u16>(ax));
        ds_write16(tile.at(2), static_cast<u16>(ay));
        call_path_coarse_cell_find_tile(ax, ay, tile.at(0), ship, tile.at(2));
        path_set_target(static_cast<i16>(ds_read16(tile.at(0))),
                        static_cast<i16>(ds_read16(tile.at(2))));
    }
    if (debug) coarse_debug_display(start_cx, start_cy, choice, ax, ay);
    return result;
}

// Rates the eight tiles around (x, y) by their distance to the target words plus the cost of the
// step, and returns the direction with the lowest rating, or MAP_DIRECTION_COUNT if none is open.
// The target words may hold an interim tile, while goto_x and goto_y are the order's real
// destination.
u16 path_pick_open_neighbour(i16 unit, i16 x, i16 y, i16 nation, u16 ship, u16 human, i16 goto_x,
                             i16 goto_y) {
    map_needs.map_open_tile_near_foreigners(x, y, nation);
    const i16 bx = path_target_x(), by = path_target_y();
    // Sets k to the sum of both offsets and returns that sum plus the larger one: offsets 3 and 1
    // give k = 4 and a result of 7.
    auto rate = [&](i16 tx, i16 ty, i16 &k) {
        const i16 a = abs16(static_cast<i16>(bx - tx)), b = abs16(static_cast<i16>(by - ty));
        k = static_cast<i16>(a + b);
        return static_cast<i16>(k + (a > b ? a : b));
    };
    i16 own_k = 0;
    const i16 h = rate(x, y, own_k);
    const u8 sf = call_map_flags(x, y), st = call_map_terrain(x, y);
    const u16 type = unit_type(static_cast<u16>(unit));
    u16 points = unit_type_record_moves(type);
    if (path_type_is_ship(type) && nation >= 0 && nation < 4 &&
        map_needs.nation_has_founding_father(nation, FATHER_SHIP_MOVES))
        points = static_cast<u16>(points + 3);
    const bool fix_path = fix_enabled(FIX_PATH) != 0;
    i16 best = 0x7FFF;
    u16 result = MAP_DIRECTION_COUNT;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const i16 dx = map_direction_dx(d), dy = map_direction_dy(d);
        const i16 nx = static_cast<i16>(x + dx), ny = static_cast<i16>(y + dy);
        i16 k = 0;
        const i16 q = rate(nx, ny, k);
        // A human's unit may slip sideways at equal distance but is not led away from its target;
        // a computer's unit may go round.
        if (human && q > h) continue;
        if (!call_map_is_inner_tile(nx, ny)) continue;
        const u16 t = call_map_terrain_type(nx, ny);
        const u16 owner = call_map_owner_nation(nx, ny);
        const u16 water = (t == TERRAIN_OCEAN || t == TERRAIN_SEA_LANE) ? 1 : 0;
        const bool barred = (owner != MAP_NO_NATION && owner != static_cast<u16>(nation)) ||
                            water != ship || (water && call_map_region(nx, ny) != 1);
        // The nation's own colony is open despite the bars when it is the destination itself,
        // which lets a ship enter a port on land.
        if (barred && !(call_map_colony_nation(nx, ny) == static_cast<u16>(nation) &&
                        nx == goto_x && ny == goto_y))
            continue;
        const bool rivers = (st & TERRAIN_RIVER) && (call_map_terrain(nx, ny) & TERRAIN_RIVER);
        const bool river_step =
            fix_path ? (rivers && (dx == 0 || dy == 0)) : ((rivers && dx == 0) || dy == 0);
        i16 cost;
        if (((sf & FLAGS_ROAD_OR_SETTLEMENT) &&
             (call_map_flags(nx, ny) & FLAGS_ROAD_OR_SETTLEMENT)) ||
            river_step)
            cost = 1;
        else if (points >= 2)
            cost = static_cast<i16>(3 * terrain_type_moves(t));
        else
            cost = 3;
        // Distance outweighs terrain. Remaining offsets (2, 0) with step cost 6 rate 2 + 16 + 6 =
        // 24, the same as (2, 1) with cost 1: 3 + 20 + 1. The strict comparison below then keeps
        // the earlier direction.
        const i16 rating = static_cast<i16>(k + 4 * q + cost);
        if (rating < best) {
            best = rating;
            result = d;
        }
    }
    return result;
}

// Returns the direction and also stores it in the unit, where the next call reads it to notice a
// turn straight back. Besides deciding, it can clear the unit's orders, use up its moves or move a
// computer's ship outright.
u16 unit_goto_direction(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 x = unit_x(u), y = unit_y(u);
    const i16 tx = unit_target_x(u), ty = unit_target_y(u);
    const i16 n = static_cast<i16>(unit_nation_seen_by(u) & 0x0F);
    const u8 controller = n < 4 ? player_controller(static_cast<u16>(n)) : PLAYER_COMPUTER;
    const u16 type = unit_type(u);
    const u16 ship = path_type_is_ship(type) ? 1 : 0;
    const bool tracing = (ds_read8(DEBUG_DETAILS) & DEBUG_ALL_MOVES) &&
                         (game_header_reveal_all() != 0 || n == game_header_viewing_nation());
    ds_write16(PATH_UNIT_TYPE, type);
    // Sign-extended so that a stored 0xFF reads as -1, no last step. Flipping bit 2 gives the
    // opposite direction, as with 6 and 2.
    const i16 last = static_cast<i8>(unit_direction(u));
    i16 r = -1;
    bool decided = false;
    bool fallback = false;

    // With nowhere to go, r stays -1 and neither orders nor moves are touched.
    if (!call_map_is_inner_tile(tx, ty) || (x == tx && y == ty)) {
        decided = true;
    } else if (abs16(static_cast<i16>(tx - x)) <= 1 && abs16(static_cast<i16>(ty - y)) <= 1) {
        r = static_cast<i16>(
            call_direction_from_delta(static_cast<i16>(tx - x), static_cast<i16>(ty - y)));
        decided = true;
    } else {
        bool local_failed = false;
        if (abs16(static_cast<i16>(tx - x)) <= 6 && abs16(static_cast<i16>(ty - y)) <= 6) {
            path_set_target(tx, ty);
            // Costs are kept in bytes, so the limits 999 and 998 do not cut off any path; they
            // only differ from a found cost.
            r = static_cast<i16>(call_path_local_search(x, y, 999));
            if (r >= 0) {
                trace(tracing, PATH_TEXT_TRACE_TWO, r, tx, ty);
                decided = true;
            } else {
                local_failed = true;
            }
        }
        if (!decided) {
            const u16 s = call_path_coarse_search(x, y, tx, ty);
            // A failed coarse search settles the matter only when the local search has failed as
            // well. For a target more than 6 tiles off, the local search below still gets its try.
            if (local_failed && s == 0) {
                r = -1;
                fallback = true;
            } else {
                r = static_cast<i16>(call_path_local_search(x, y, 998));
                if (r < 0) {
                    stack_frame tile(4);
                    // The interim tile could not be reached, so head for the middle of the start's
                    // own cell, from where the coarse links lead on.
                    const i16 ax = static_cast<i16>(4 * ds_read16(PATH_START_CELL_X) + 1);
                    const i16 ay = static_cast<i16>(4 * ds_read16(PATH_START_CELL_Y) + 1);
                    ds_write16(tile.at(0), static_cast<u16>(ax));
                    ds_write16(tile.at(2), static_cast<u16>(ay));
                    call_path_coarse_cell_find_tile(ax, ay, tile.at(0), ship, tile.at(2));
                    path_set_target(static_cast<i16>(ds_read16(tile.at(0))),
                                    static_cast<i16>(ds_read16(tile.at(2))));
                    r = static_cast<i16>(call_path_local_search(x, y, 998));
                }
                if (r >= 0) {
                    // A computer's go-to that would turn straight back tries the neighbours.
                    if (unit_moves_used(u) != 0 && unit_orders(u) == UNIT_ORDERS_AI_GOTO &&
                        unit_plan_letter(u) != UNIT_PLAN_STAY && last >= 0 && r == (last ^ 4)) {
                        // Back to the real target, since the neighbours must be rated toward it
                        // and not toward the interim tile.
                        path_set_target(tx, ty);
                        trace(tracing, PATH_TEXT_TRACE_THREE, r, tx, ty);
                        fallback = true;
                    } else {
                        trace(tracing, PATH_TEXT_TRACE_FOUR, path_target_x(), path_target_y(), r);
                        decided = true;
                    }
                } else {
                    fallback = true;
                }
            }
        }
    }

    // Nations from 4 up skip the fallback and keep r as it stands: -1 after a failed search, or
    // the step straight back.
    if (!decided && fallback && n < 4) {
        // The unit already stands on the tile it was last sent to, so the go-to is dropped. A
        // computer's ship is put on its destination directly instead of being left stuck.
        if (x == path_target_x() && y == path_target_y()) {
            unit_set_orders(u, 0);
            if (ship && controller != PLAYER_HUMAN) {
                // The lift comes before the move so that the passengers go along with the ship.
                map_needs.ship_lift_with_passengers(unit);
                map_needs.unit_stack_move_to(unit, tx, ty);
            }
            map_needs.unit_use_up_moves(unit);
            trace(tracing, PATH_TEXT_TRACE_FIVE, path_target_x(), path_target_y(), r);
        } else {
            r = static_cast<i16>(call_path_pick_open_neighbour(
                unit, x, y, n, ship, controller == PLAYER_HUMAN ? 1 : 0, tx, ty));
            // Stepping back and forth would go on turn after turn. A computer's go-to draws up to
            // 8 random directions to break out; any other unit stays put and loses its moves.
            if (last >= 0 && r == (last ^ 4)) {
                if (unit_orders(u) == UNIT_ORDERS_AI_GOTO &&
                    unit_plan_letter(u) != UNIT_PLAN_STAY) {
                    bool found = false;
                    for (int attempt = 0; attempt < 8 && !found; ++attempt) {
                        const i16 k = static_cast<i16>(call_random_between(0, 7));
                        if (random_step_open(
                                static_cast<i16>(x + map_direction_dx(static_cast<u16>(k))),
                                static_cast<i16>(y + map_direction_dy(static_cast<u16>(k))), n,
                                ship)) {
                            r = k;
                            found = true;
                        }
                    }
                    if (!found) {
                        r = -1;
                        map_needs.unit_use_up_moves(unit);
                    }
                } else {
                    r = -1;
                    map_needs.unit_use_up_moves(unit);
                }
                trace(tracing, PATH_TEXT_TRACE_SIX, r, last, 0);
            }
            // No neighbour was open. The value is one past the last direction, so it becomes -1
            // before it is stored or returned.
            if (r == static_cast<i16>(MAP_DIRECTION_COUNT)) {
                map_needs.unit_use_up_moves(unit);
                trace(tracing, PATH_TEXT_TRACE_SEVEN, r, last, 0);
                r = -1;
            }
        }
    }
    // The force words hold for one decision only; left set, they would bring up the display for
    // the next unit too.
    ds_write16(PATH_FORCE_LOCAL_DEBUG, 0);
    ds_write16(PATH_FORCE_COARSE_DEBUG, 0);
    // A result of -1 is stored as 0xFF, which the next call reads as no last direction.
    unit_set_direction(u, static_cast<u8>(r));
    return static_cast<u16>(r);
}
