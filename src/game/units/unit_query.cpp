/*
 * Answers questions about units from their records: whether one can still act, what a stack adds
 * up to, which unit is nearest and which foreigners stand next to a tile. A few routines also
 * change orders, used moves or the selection. Stack routines take any unit of the stack, go back
 * to the first on its tile and follow the next links from there. Map, nation and combat facts come
 * through the unit_needs table, while the public routines here reach one another through their
 * call_ wrappers. Two searches leave a second result in the data segment, the nation found or the
 * distance, which must be read before the next search overwrites it.
 */
#include "unit_query.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "unit.h"
#include "unit_needs.h"

namespace {

constexpr u8 SPECIALTY_VETERAN = 21;
constexpr u16 FATHER_SHIP_MOVES = 5;
constexpr u16 FATHER_LAND_SIGHT = 7;
constexpr i16 NO_DISTANCE = 9999;
// Upper limit on the units visited in one stack walk, so that a chain of next links that loops
// still ends.
constexpr int WALK_MAX = 301;

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

// Artillery is exempt: a damaged piece keeps acting, while any other damaged unit is held.
bool damaged_and_stopped(i16 unit) {
    return (unit_status(w(unit)) & UNIT_STATUS_DAMAGED) && unit_type(w(unit)) != UNIT_ARTILLERY;
}

// Used moves count upwards, so a unit is finished when they reach its movement points; 3 used of 3
// gives false.
bool moves_left(i16 unit) {
    return unit_moves_used(w(unit)) < call_unit_movement_points(unit);
}

bool valid(i16 unit) {
    return unit >= 0 && unit < game_header_unit_count();
}

// Leaves out the outermost ring of the map: with a width of 58, x must be 1 to 56.
bool on_inner_tile(i16 unit) {
    const int x = unit_x(w(unit)), y = unit_y(w(unit));
    return x != 0 && y != 0 && x < map_width() - 1 && y < map_height() - 1;
}

// Each nation has its own off-map column, the nation minus 20 wrapped to a byte: nation 0 gives
// 236 and nation 3 gives 239.
bool in_europe(i16 unit) {
    return unit_x(w(unit)) == static_cast<u8>(unit_nation(w(unit)) - 20);
}

// Directions 0-7: north, then clockwise (the map's direction tables).
i16 neighbour_x(i16 x, int d) {
    return static_cast<i16>(x + map_direction_dx(static_cast<u16>(d)));
}
i16 neighbour_y(i16 y, int d) {
    return static_cast<i16>(y + map_direction_dy(static_cast<u16>(d)));
}

void set_found(i16 nation) {
    ds_write16(UNIT_FOREIGN_NATION_FOUND, static_cast<u16>(nation));
}
i16 found() {
    return static_cast<i16>(ds_read16(UNIT_FOREIGN_NATION_FOUND));
}

bool foreign(i16 candidate, i16 nation) {
    return candidate >= 0 && candidate != nation;
}

// What one unit adds to unit_stack_total of a kind (kind 14 is a maximum, handled apart).
i16 stack_total_part(i16 u, u16 kind) {
    const u8 t = unit_type(w(u));
    switch (kind) {
    case 0: return unit_type_record_price_class(t);
    case 2: return 1;
    case 3: return t == UNIT_PIONEERS;
    case 4:
        return t == UNIT_SOLDIERS || t == UNIT_DRAGOONS ||
               (t >= UNIT_REGULARS && t <= UNIT_CONT_ARMY);
    case 5: return t == UNIT_SCOUTS;
    case 6:
        // Two tests are added, so a unit can count twice: a regular with the veteran specialty
        // gives 2, a plain regular or a soldier gives 1.
        return static_cast<i16>((t >= UNIT_REGULARS && t <= UNIT_CONT_ARMY) +
                                (t == UNIT_SOLDIERS || t == UNIT_DRAGOONS ||
                                 unit_specialty(w(u)) == SPECIALTY_VETERAN));
    case 10: return !unit_type_is_ship(t) && unit_type_record_attack(t) >= 2;
    case 11: {
        const u8 base = unit_needs.map_terrain(unit_x(w(u)), unit_y(w(u))) & TERRAIN_BASE_MASK;
        const bool water = base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
        // Strength counts only for units in their own element: a ship on a land tile, as in a
        // colony, adds 0, and so does a land unit carried at sea.
        if (unit_type_is_ship(t) != water) return 0;
        return unit_needs.unit_combat_strength(u, 1);
    }
    case 12: return t == UNIT_ARTILLERY;
    case 13: return unit_type_is_ship(t) ? unit_type_record_holds(t) : 0;
    default: return 0;
    }
}

} // namespace

// ---- one unit ---------------------------------------------------------------------------------

u16 unit_movement_points(i16 unit) {
    const u8 t = unit_type(w(unit));
    u16 points = unit_type_record_moves(t);
    // Moves are counted in thirds, so the extra 3 is one whole move: a ship with 12 gets 15.
    if (unit_type_is_ship(t) &&
        unit_needs.nation_has_founding_father(unit_nation(w(unit)), FATHER_SHIP_MOVES))
        points = static_cast<u16>(points + 3);
    return points;
}

// Sets the used moves to the full allowance, which makes every moves_left test fail until the
// count is lowered again.
u8 unit_use_up_moves(i16 unit) {
    const u8 points = static_cast<u8>(call_unit_movement_points(unit));
    unit_set_moves_used(w(unit), points);
    return points;
}

u16 unit_can_move(i16 unit) {
    // The index check must come first, since the tile check already reads the unit's record.
    if (!valid(unit) || !on_inner_tile(unit)) return 0;
    if (unit_nation(w(unit)) != game_header_current_nation()) return 0;
    const u8 orders = unit_orders(w(unit));
    if (orders == UNIT_ORDERS_SENTRY || orders == UNIT_ORDERS_FORTIFIED) return 0;
    if (damaged_and_stopped(unit)) return 0;
    return moves_left(unit) ? 1 : 0;
}

u16 unit_wants_orders(i16 unit) {
    if (!valid(unit)) return 0;
    // Differs from unit_can_move only here: a trade route unit waiting in its nation's Europe
    // column also qualifies, though it is off the map.
    if (!on_inner_tile(unit) &&
        !(unit_orders(w(unit)) == UNIT_ORDERS_TRADE_ROUTE && in_europe(unit)))
        return 0;
    if (unit_nation(w(unit)) != game_header_current_nation()) return 0;
    const u8 orders = unit_orders(w(unit));
    if (orders == UNIT_ORDERS_SENTRY || orders == UNIT_ORDERS_FORTIFIED) return 0;
    if (damaged_and_stopped(unit)) return 0;
    return moves_left(unit) ? 1 : 0;
}

// Looser than unit_can_move: sentries, fortified units and units on the map's border ring still
// count.
u16 unit_has_moves_left(i16 unit) {
    if (!valid(unit) || unit_x(w(unit)) >= UNIT_FIRST_OFF_MAP_X) return 0;
    if (unit_nation(w(unit)) != game_header_current_nation()) return 0;
    if (damaged_and_stopped(unit)) return 0;
    return moves_left(unit) ? 1 : 0;
}

i16 unit_land_region(i16 unit) {
    return unit_needs.map_land_region(unit_x(w(unit)), unit_y(w(unit)));
}

u16 unit_is_armed(i16 unit) {
    const u8 t = unit_type(w(unit));
    return t == UNIT_SOLDIERS || t == UNIT_DRAGOONS || t == UNIT_ARTILLERY ||
           t == UNIT_ARMED_BRAVES || t == UNIT_MTD_WARRIORS;
}

u16 unit_is_mounted(i16 unit) {
    const u8 t = unit_type(w(unit));
    return t == UNIT_DRAGOONS || t == UNIT_SCOUTS || t == UNIT_MTD_BRAVES || t == UNIT_MTD_WARRIORS;
}

// The table holds a signed byte for each type, so FFh reads as -1; unit_can_join_colony takes a
// negative entry as a no.
i16 unit_job(i16 unit) {
    return static_cast<i8>(ds_read8(static_cast<u16>(UNIT_JOB_TABLE + unit_type(w(unit)))));
}

u16 unit_can_join_colony(i16 unit) {
    return call_unit_job(unit) >= 0 ? 1 : 0;
}

u16 unit_is_at_route_stop(i16 unit, u16 stop) {
    // The Europe value has to be caught first, because any other stop is used directly as a colony
    // index.
    if (stop == UNIT_ROUTE_STOP_EUROPE) return in_europe(unit) ? 1 : 0;
    return unit_x(w(unit)) == colony_x(stop) && unit_y(w(unit)) == colony_y(stop) ? 1 : 0;
}

// ---- orders and selection ---------------------------------------------------------------------

void unit_fortify(i16 unit) {
    unit_set_orders(w(unit), UNIT_ORDERS_FORTIFIED);
    call_unit_use_up_moves(unit);
}

// Overwrites the orders of the whole stack, the given unit included, whichever member is passed; a
// negative unit does nothing.
void unit_stack_set_orders(i16 unit, u16 orders) {
    if (unit < 0) return;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u)))
        unit_set_orders(w(u), static_cast<u8>(orders));
}

void unit_set_ai_goto(i16 unit, u8 letter, i16 x, i16 y) {
    unit_set_plan_letter(w(unit), letter);
    unit_set_orders(w(unit), 11);
    unit_set_target_x(w(unit), static_cast<u8>(x));
    unit_set_target_y(w(unit), static_cast<u8>(y));
}

void unit_select(i16 unit) {
    if (unit >= 0) {
        const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
        call_unit_move_to(unit, x, y);
        call_unit_reveal_surroundings(unit);
        // A result of 0 from the redraw leads to drawing the 7 by 7 tiles centred on the unit: for
        // x 10, columns 7 to 13.
        if (unit_needs.map_view_redraw_area(x, y, x, y, 0) == 0)
            unit_needs.map_view_draw_area(static_cast<i16>(x - 3), static_cast<i16>(y - 3), 7, 7,
                                          1);
    }
    // Reached for a negative unit too, which is stored as it is, with no revealing or drawing.
    game_header_set_selected_unit(unit);
}

i16 unit_find_next_wanting_orders(i16 unit) {
    const i16 count = game_header_unit_count();
    if (count <= 0) return -1;
    if (unit < 0 || unit >= count) {
        for (i16 u = 0; u < count; ++u)
            if (call_unit_wants_orders(u)) return u;
        return -1;
    }
    // Starts after the given unit and wraps round, testing that unit last: with 5 units and unit 3
    // the order is 4, 0, 1, 2, 3.
    for (i16 i = 1; i <= count; ++i) {
        const i16 u = static_cast<i16>((unit + i) % count);
        if (call_unit_wants_orders(u)) return u;
    }
    return -1;
}

// ---- stacks and searches ----------------------------------------------------------------------

void unit_reveal_surroundings(i16 unit) {
    const u8 t = unit_type(w(unit));
    i16 radius = 1;
    if (t == UNIT_SCOUTS) ++radius;
    // The father helps land units only, and the galleon to frigate range gets its own extra tile.
    // A scout with the father sees 3 tiles, a galleon 2.
    if ((!unit_type_is_ship(t) &&
         unit_needs.nation_has_founding_father(unit_nation(w(unit)), FATHER_LAND_SIGHT)) ||
        (t >= UNIT_GALLEON && t <= UNIT_FRIGATE))
        ++radius;
    unit_needs.unit_reveal_map_around(unit, radius);
}

i16 unit_stack_total(i16 unit, u16 kind) {
    if (unit < 0) return 0;
    i16 total = 0;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u))) {
        // This kind keeps the largest single hold count among undamaged ships instead of a sum:
        // holds of 2, 4 and a damaged 6 give 4.
        if (kind == 14) {
            const u8 t = unit_type(w(u));
            if (unit_type_is_ship(t) && !(unit_status(w(u)) & UNIT_STATUS_DAMAGED) &&
                unit_type_record_holds(t) > total)
                total = unit_type_record_holds(t);
        } else {
            total = static_cast<i16>(total + stack_total_part(u, kind));
        }
    }
    return total;
}

i16 unit_stack_count_type(i16 unit, u16 type) {
    if (unit < 0) return 0;
    i16 count = 0;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u)))
        if (unit_type(w(u)) == type) ++count;
    return count;
}

u16 unit_stack_has_ship(i16 unit) {
    if (unit < 0) return 0;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u)))
        if (unit_type_is_ship(unit_type(w(u)))) return 1;
    return 0;
}

i16 unit_nth_non_carrier_on_tile(i16 unit, i16 n) {
    if (unit < 0) return -1;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u))) {
        // Any type with holds is skipped, ship or not, and does not use up a place in the count.
        if (unit_type_record_holds(unit_type(w(u))) != 0) continue;
        // n counts from 0, so 0 returns the first unit without holds.
        if (n-- == 0) return u;
    }
    return -1;
}

i16 unit_find_nearest_of_nation(i16 nation, i16 skip, i16 x, i16 y) {
    i16 best = -1, best_distance = NO_DISTANCE;
    const i16 count = game_header_unit_count();
    for (i16 u = 0; u < count; ++u) {
        if (u == skip || unit_nation(w(u)) != nation) continue;
        const i16 d = unit_needs.map_distance(static_cast<i16>(unit_x(w(u)) - x),
                                              static_cast<i16>(unit_y(w(u)) - y));
        // The first match is taken whatever its distance, so best_distance only matters from the
        // second one on.
        if (best < 0 || d <= best_distance) { // a tie goes to the later unit
            best = u;
            best_distance = d;
        }
    }
    ds_write16(UNIT_NEAREST_DISTANCE, static_cast<u16>(best < 0 ? NO_DISTANCE : best_distance));
    return best;
}

// Looks north first, then clockwise, and stops at the first foreign unit, on land or water alike;
// with none, the found word stays -1.
u16 map_find_adjacent_foreign_unit(i16 x, i16 y, i16 nation) {
    set_found(-1);
    for (int d = 0; d < 8; ++d) {
        const i16 n = unit_needs.map_unit_nation(neighbour_x(x, d), neighbour_y(y, d));
        if (foreign(n, nation)) {
            set_found(n);
            return 1;
        }
    }
    return 0;
}

u16 map_find_adjacent_foreign_occupant(i16 x, i16 y, i16 nation) {
    set_found(-1);
    const u16 k = unit_needs.map_is_water(x, y);
    for (int d = 0; d < 8; ++d) {
        // A find is noticed only at the start of the next direction, so both tests on a tile run
        // and a foreign settlement there replaces the nation of its units. The final return covers
        // the last direction.
        if (found() != -1) return 1;
        const i16 nx = neighbour_x(x, d), ny = neighbour_y(y, d);
        const bool same_kind = unit_needs.map_is_water(nx, ny) == k;
        const i16 units = unit_needs.map_unit_nation(nx, ny);
        if (foreign(units, nation) && same_kind) set_found(units);
        const i16 settlement = unit_needs.map_settlement_nation(nx, ny);
        if (foreign(settlement, nation) && same_kind) set_found(settlement);
    }
    return found() != -1 ? 1 : 0;
}

u16 map_open_tile_near_foreigners(i16 x, i16 y, i16 nation) {
    // On a settlement tile the search is not run, so the found word keeps whatever an earlier
    // search left.
    if (unit_needs.map_settlement_nation(x, y) >= 0) return 0;
    return call_map_find_adjacent_foreign_occupant(x, y, nation);
}

u16 map_find_adjacent_foreign_nation(i16 x, i16 y, i16 nation) {
    u16 k = unit_needs.map_is_water(x, y);
    const i16 s = unit_needs.map_settlement_nation(x, y);
    set_found(-1);
    for (int d = 0; d < 8; ++d) {
        if (found() != -1) return 1;
        const i16 nx = neighbour_x(x, d), ny = neighbour_y(y, d);
        // When the centre tile holds a settlement, l is simply k, so neighbours on land and on
        // water both count.
        const u16 l = s >= 0 ? k : unit_needs.map_is_water(nx, ny);
        i16 candidate = unit_needs.map_settlement_nation(nx, ny);
        if (candidate >= 0)
            k = l; // a settlement counts whatever its tile's kind, from here on too
        else
            candidate = unit_needs.map_unit_nation(nx, ny);
        if (foreign(candidate, nation) && l == k) set_found(candidate);
    }
    return found() != -1 ? 1 : 0;
}

u16 war_unit_type(u16 kind, i16 nation) {
    if (kind == 3) return UNIT_ARTILLERY;
    if (kind == 2) return UNIT_MAN_O_WAR;
    const u8 controller = ds_read8(
        static_cast<u16>(PLAYER_RECORDS + PLAYER_CONTROLLER + PLAYER_RECORD_SIZE * nation));
    // Nations above 3 count as computer players whatever the controller byte says.
    const bool computer = nation > 3 || controller != PLAYER_HUMAN;
    const bool independent = game_header_state_flags() & STATE_FLAG_INDEPENDENCE;
    if (kind == 1) return computer ? UNIT_CAVALRY : independent ? UNIT_CONT_CAV : UNIT_DRAGOONS;
    // Every kind other than 1, 2 and 3 ends here. A human player gets dragoons for this and for
    // kind 1 until the independence flag is set, then separate continental types.
    return computer ? UNIT_REGULARS : independent ? UNIT_CONT_ARMY : UNIT_DRAGOONS;
}
