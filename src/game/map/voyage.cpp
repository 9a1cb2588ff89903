#include "voyage.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_map.h"
#include "glue_random.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "map_layers.h"
#include "nation_record.h"
#include "path_coarse.h"
#include "unit.h"
#include "unit_needs.h"

#include <algorithm>

// The crossings move units, so they reach the other subsystems through the units' table of
// outside calls (unit_needs), which the tests replace.

namespace {

constexpr i16 WALK_MAX = 301; // more links than the table holds: a broken stack ends the walk

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

// The place of a stage for nation n: (n + offset) as a byte, given as a signed word.
i16 stage_code(i16 n, i16 offset) {
    return static_cast<i16>(n + offset);
}
i16 stage_first(i16 n, i16 offset) {
    const i16 code = stage_code(n, offset);
    return call_unit_stack_at(code, code);
}

bool is_ship(i16 unit) {
    return unit_type_is_ship(unit_type(w(unit)));
}

void raise_byte(u16 at, i16 by) {
    ds_write8(at, static_cast<u8>(ds_read8(at) + by));
}

// A sea-lane tile that no units of another nation hold (the search for a go-to target, which
// takes any tile of type 26, off the inner map too).
bool open_lane(i16 x, i16 y, i16 n) {
    if (unit_needs.map_terrain_type(x, y) != TERRAIN_TYPE_SEA_LANE) return false;
    const i16 holder = unit_needs.map_unit_nation(x, y);
    return holder == -1 || holder == n;
}

// The nearest open lane around (ux, uy), ring by ring: the top and bottom rows (without the
// right corner), then the right column, then the left one.
bool find_lane_for_goto(i16 ux, i16 uy, i16 n, i16 &tx, i16 &ty) {
    const i16 width = map_width();
    for (i16 i = 1; i < width; ++i) {
        for (i16 k = static_cast<i16>(ux - i); k <= ux + i - 1; ++k) {
            for (const i16 y : {static_cast<i16>(uy - i), static_cast<i16>(uy + i)})
                if (open_lane(k, y, n)) {
                    tx = k, ty = y;
                    return true;
                }
        }
        for (const i16 x : {static_cast<i16>(ux + i), static_cast<i16>(ux - i)})
            for (i16 j = static_cast<i16>(uy - i); j <= uy + i; ++j)
                if (open_lane(x, j, n)) {
                    tx = x, ty = j;
                    return true;
                }
    }
    return false;
}

// The free lane nearest (gx, gy) for an arriving ship: at each radius the rows first, column by
// column from the left, the lower row before the upper; then the columns, row by row from the
// top, the right column before the left.
bool find_landing_lane(i16 ship, i16 gx, i16 gy, i16 &tx, i16 &ty) {
    const i16 m = std::max(map_width(), map_height());
    for (i16 i = 0; i < m; ++i) {
        const i16 up = static_cast<i16>(gy - i), down = static_cast<i16>(gy + i);
        for (i16 k = static_cast<i16>(gx - i); k <= gx + i; ++k) {
            const bool upper = call_map_is_free_sea_lane(ship, k, up) != 0;
            const bool lower = call_map_is_free_sea_lane(ship, k, down) != 0;
            if (upper || lower) {
                tx = k, ty = lower ? down : up;
                return true;
            }
        }
        const i16 left = static_cast<i16>(gx - i), right = static_cast<i16>(gx + i);
        for (i16 j = up; j <= down; ++j) {
            const bool west = call_map_is_free_sea_lane(ship, left, j) != 0;
            const bool east = call_map_is_free_sea_lane(ship, right, j) != 0;
            if (west || east) {
                tx = east ? right : left, ty = j;
                return true;
            }
        }
    }
    return false;
}

// Treasure on the docks is shipped home: the crown takes its share (the tax rate, at most 50 %)
// and the rest goes to the treasury.
void cash_treasure(i16 n, i16 treasure) {
    const u16 nu = w(n);
    const i32 value = 100 * static_cast<i32>(unit_specialty(w(treasure)));
    const i32 share = std::min<i32>(nation_tax_rate(nu), TREASURE_TAX_CAP);
    const i32 cut = value * share / 100;
    const i32 net = value - cut;
    unit_needs.message_set_number(0, value);
    unit_needs.message_set_number(1, share);
    unit_needs.message_set_number(2, net);
    unit_needs.message_set_table_string(0, unit_needs.nation_adjective(n));
    unit_needs.message_set_table_string(1, ds_read16(static_cast<u16>(NATION_HOME_PORTS + 2 * n)));
    // The treasury's gain is kept within its range; the running totals are not.
    unit_needs.nation_add_gold(n, net);
    nation_set_sales_proceeds(nu, nation_sales_proceeds(nu) + net);
    nation_set_crown_take(nu, nation_crown_take(nu) + cut);
    unit_needs.music_play_track(MUSIC_TRACK_TREASURE);
    unit_needs.message_show_with_advisor(VOYAGE_TEXT_LOOTCASH, 2);
}

} // namespace

u16 voyage_leg_turns(i16 unit, i16 x) {
    const i16 n = unit_nation(w(unit));
    call_random_reseed();
    const u16 roll = call_random_between(1, 100);
    u16 turns = 1;
    if (roll >= 90 && ds_read8(static_cast<u16>(NATION_SHIP_COUNTS + n)) >= 3)
        turns = unit_needs.nation_has_founding_father(n, FATHER_FAST_CROSSINGS) ? 1 : 2;
    if (x <= 2) call_random_between(0, 1); // drawn for a crossing from the western edge, unused
    return turns;
}

u16 map_is_free_sea_lane(i16 unit, i16 x, i16 y) {
    if (call_map_is_inner_tile(x, y) == 0) return 0;
    return open_lane(x, y, unit_nation(w(unit))) ? 1 : 0;
}

void unit_sail_to_europe() {
    const i16 ship = game_header_selected_unit();
    const i16 x = unit_x(w(ship)), y = unit_y(w(ship));
    const u16 n = unit_nation(w(ship));
    nation_set_arrival_x(n, static_cast<u8>(x));
    nation_set_arrival_y(n, static_cast<u8>(y));
    call_unit_lift_from_map(ship);
    const u8 turns = static_cast<u8>(call_voyage_leg_turns(ship, x, y));
    i16 u = call_unit_first_on_tile(ship);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u)) {
        if (u != ship)
            unit_set_orders(w(u), UNIT_ORDERS_SENTRY);
        else if (unit_orders(w(u)) != UNIT_ORDERS_TRADE_ROUTE)
            unit_set_orders(w(u), UNIT_ORDERS_NONE);
        unit_set_target_x(w(u), static_cast<u8>(x));
        unit_set_target_y(w(u), static_cast<u8>(y));
        unit_set_turns(w(u), turns);
    }
    // The stage belongs to the nation to move, which is the ship's own in every call.
    const i16 code = stage_code(game_header_current_nation(), VOYAGE_TO_EUROPE_FIRST);
    call_unit_stack_clear_seen_by(ship);
    call_unit_stack_move_to(ship, code, code);
    call_unit_stack_mark_seen_by_neighbours(ship);
    unit_needs.map_view_draw_area(x, y, 1, 1, 1);
}

void unit_head_for_sea_lane(i16 unit) {
    if (map_width() <= 1) return;
    const i16 n = unit_nation(w(unit));
    i16 tx = 0, ty = 0;
    if (!find_lane_for_goto(unit_x(w(unit)), unit_y(w(unit)), n, tx, ty)) return;
    raise_byte(static_cast<u16>(NATION_SEA_LANE_BOUND + n), 1);
    if (unit_orders(w(unit)) != UNIT_ORDERS_TRADE_ROUTE)
        unit_set_orders(w(unit), nation_is_human(n) ? UNIT_ORDERS_GO_TO : UNIT_ORDERS_AI_GOTO);
    unit_set_target_x(w(unit), static_cast<u8>(tx));
    unit_set_target_y(w(unit), static_cast<u8>(ty));
    unit_set_plan_letter(w(unit), UNIT_PLAN_EUROPE);
}

void unit_sail_from_europe(i16 ship) {
    call_ship_lift_with_passengers(ship);
    const u8 turns = static_cast<u8>(
        call_voyage_leg_turns(ship, unit_target_x(w(ship)), unit_target_y(w(ship))));
    i16 u = call_unit_first_on_tile(ship);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u)) {
        if (!is_ship(u))
            raise_byte(static_cast<u16>(NATION_EUROPE_LEAVERS + unit_nation(w(u))), -1);
        unit_set_turns(w(u), turns);
    }
    const i16 code = stage_code(unit_nation(w(ship)), VOYAGE_TO_AMERICA_FIRST);
    call_unit_stack_move_to(ship, code, code);
}

void voyage_advance(i16 from, i16 to) {
    const i16 n = game_header_current_nation();
    const i16 next_code = stage_code(n, to);
    i16 u = stage_first(n, from);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        const i16 next = call_unit_next_on_tile(u);
        const u8 turns = unit_turns(w(u));
        if (turns <= 1) {
            unit_set_turns(w(u), 0);
            call_unit_move_to(u, next_code, next_code);
            call_unit_move_to_bottom_of_stack(u);
        } else {
            unit_set_turns(w(u), static_cast<u8>(turns - 1));
        }
        u = next;
    }
}

u16 unit_arrive_from_europe(i16 ship) {
    const i16 gx = unit_target_x(w(ship)), gy = unit_target_y(w(ship));
    i16 tx = gx, ty = gy;
    if (!find_landing_lane(ship, gx, gy, tx, ty)) {
        // No free lane anywhere: the group waits on the arrival stage for the next turn rather
        // than taking a tile from the units that stand on it.
        const i16 code = stage_code(unit_nation(w(ship)), VOYAGE_ARRIVED);
        call_unit_stack_move_to(ship, code, code);
        return 0;
    }
    call_unit_stack_clear_seen_by(ship);
    call_unit_stack_move_to(ship, tx, ty);
    call_unit_stack_mark_seen_by_neighbours(ship);
    call_unit_reveal_surroundings(ship);
    if (unit_nation(w(ship)) == game_header_viewing_nation()) {
        if (unit_needs.map_view_redraw_area(tx, ty, tx, ty, 0) == 0)
            unit_needs.map_view_draw_area(static_cast<i16>(tx - 3), static_cast<i16>(ty - 3), 7, 7,
                                          1);
        unit_needs.status_show_unit_inbound(w(ship));
    }
    return 1;
}

void voyage_land_arriving_ships() {
    const i16 n = game_header_current_nation();
    for (int landed = 0; landed < WALK_MAX; ++landed) {
        i16 ship = stage_first(n, VOYAGE_ARRIVED);
        for (int i = 0; ship >= 0 && !is_ship(ship) && i < WALK_MAX; ++i)
            ship = call_unit_next_on_tile(ship);
        if (ship < 0 || !is_ship(ship)) return;
        call_ship_lift_with_passengers(ship);
        if (call_unit_arrive_from_europe(ship) == 0) return;
    }
}

void nation_advance_voyages() {
    const i16 n = game_header_current_nation();
    call_voyage_advance(VOYAGE_TO_AMERICA_SECOND, VOYAGE_ARRIVED);
    call_voyage_advance(VOYAGE_TO_AMERICA_FIRST, VOYAGE_TO_AMERICA_SECOND);

    // The ships about to reach the docks are announced; the first one not on a trade route is
    // the one the Europe screen opens with.
    i16 chosen = -1;
    bool cargo = false;
    i16 u = stage_first(n, VOYAGE_TO_EUROPE_SECOND);
    for (int i = 0; u >= 0 && chosen < 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u)) {
        if (!is_ship(u)) continue;
        if (n == game_header_viewing_nation()) unit_needs.status_show_unit_arriving(w(u));
        if (unit_orders(w(u)) != UNIT_ORDERS_TRADE_ROUTE) {
            chosen = u;
            cargo = unit_holds_used(w(u)) != 0;
        }
    }
    call_voyage_advance(VOYAGE_TO_EUROPE_SECOND, VOYAGE_IN_EUROPE);
    call_voyage_advance(VOYAGE_TO_EUROPE_FIRST, VOYAGE_TO_EUROPE_SECOND);

    u = stage_first(n, VOYAGE_IN_EUROPE);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        i16 next = call_unit_next_on_tile(u);
        if (unit_type(w(u)) == UNIT_TREASURE) {
            cash_treasure(n, u);
            call_unit_delete(u);
            if (chosen > u) --chosen;
            if (next > u) --next;
        }
        u = next;
    }
    if (chosen >= 0 && nation_is_human(n)) {
        if (cargo) unit_needs.first_event_show(FIRST_EVENT_CARGO_FOR_EUROPE);
        ds_write16(EUROPE_SCREEN_REQUEST, 1);
        ds_write16(EUROPE_SCREEN_SHIP, w(chosen));
    }
    call_voyage_land_arriving_ships();
}
