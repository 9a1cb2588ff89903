#include "unit_stack.h"

#include "game_header.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "unit.h"
#include "unit_needs.h"
#include "unit_table.h"

#include <vector>

namespace {

constexpr u8 ROOM_CARRIER_LIMIT = 98; // room bytes above: carriers
constexpr int WALK_MAX = 301;

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

bool is_ship(i16 unit) {
    return unit_type_is_ship(unit_type(w(unit)));
}

u8 room_of(i16 unit) {
    return unit_type_record_room(unit_type(w(unit)));
}

i16 free_holds(i16 ship) {
    return static_cast<i16>(unit_type_record_holds(unit_type(w(ship))) - unit_holds_used(w(ship)));
}

// The room a unit ranks by in the sort's third pass.
u8 sort_room(i16 unit, u16 mode) {
    const u8 t = unit_type(w(unit));
    if (mode != 0) {
        if (t == UNIT_DRAGOONS || t == UNIT_SCOUTS || t == UNIT_CONT_CAV) return 2;
        if (t == UNIT_ARTILLERY) return 3;
    }
    return room_of(unit);
}

// The first unit of the stack at x, y for each pass of the sort. A pass that moves no unit
// changes nothing (its tests only read), so the next pass's unit_stack_at would give the same
// answer: it is kept, and left in AX and DX as the call wrapper leaves them. An empty answer on
// an inner tile is asked again, as it may come with the unit table's warning; off the map (the
// lifted and other places) an empty answer comes without one and is kept too.
struct stack_first {
    i16 x, y;
    i16 unit = -1;
    bool stale = true;
    i16 get() {
        if (stale || (unit < 0 && inner(x, y))) {
            unit = call_unit_stack_at(x, y);
        } else {
            cpu.AX = static_cast<u16>(unit);
            cpu.DX = static_cast<u16>(y);
        }
        return unit;
    }
    static bool inner(i16 x, i16 y) {
        return x > 0 && y > 0 && x < map_width() - 1 && y < map_height() - 1;
    }
};

// Moves every unit of the stack at x, y that the test picks to the sorting place, walking from
// its first unit and reading each next link before a move; returns whether any moved.
template <typename Pick> bool park_where(stack_first &first, Pick pick) {
    bool moved = false;
    i16 u = first.get();
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        const i16 next = unit_next(w(u));
        if (pick(u)) {
            call_unit_move_to(u, UNIT_PLACE_SORTING, UNIT_PLACE_SORTING);
            moved = true;
        }
        u = next;
    }
    first.stale = moved;
    return moved;
}

bool reachable(i16 from, i16 to) {
    for (int i = 0; from >= 0 && i < WALK_MAX; ++i, from = unit_next(w(from)))
        if (from == to) return true;
    return false;
}

u16 tile_word(i16 x, i16 y) {
    return static_cast<u16>(static_cast<u8>(x) | (static_cast<u8>(y) << 8));
}

// The sort of a lone unit off the map (the lifted place, mostly): when the table holds no other
// unit at its place or at the sorting place and the unit has no links, the passes park it at
// the sorting place and bring it back, which leaves its record as it was; or no pass picks it
// and nothing moves. Found in one walk of the table instead of the passes' and moves' walks;
// the registers are left as the last stack query leaves them (the one of the move back, or of
// the last pass). Returns false, having changed nothing, for any other stack.
bool lone_sort_off_map(i16 x, i16 y, u16 mode) {
    const u16 here = tile_word(x, y);
    const u16 sorting = tile_word(UNIT_PLACE_SORTING, UNIT_PLACE_SORTING);
    // (A unit taken off its tile has the place a move passes through: it is left to the passes.)
    if (stack_first::inner(x, y) || here == sorting ||
        here == tile_word(UNIT_OFF_MAP, UNIT_OFF_MAP))
        return false;
    const i16 count = game_header_unit_count();
    const i16 f = unit_table_find_either_tile(here, sorting, 0, count);
    if (f < 0 || unit_x(w(f)) != static_cast<u8>(x) || unit_y(w(f)) != static_cast<u8>(y))
        return false;
    if (unit_previous(w(f)) != -1 || unit_next(w(f)) != -1) return false;
    if (unit_table_find_either_tile(here, sorting, static_cast<i16>(f + 1), count) >= 0)
        return false;
    bool parked = unit_type_record_holds(unit_type(w(f))) != 0 || unit_type(w(f)) == UNIT_TREASURE;
    for (u8 room = 6; room >= 1 && !parked; --room) parked = sort_room(f, mode) == room;
    cpu.AX = parked ? 0xFFFF : static_cast<u16>(f);
    cpu.DX = static_cast<u16>(y);
    return true;
}

} // namespace

void unit_stack_sort(i16 unit, u16 mode) {
    if (unit < 0) return;
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    if (lone_sort_off_map(x, y, mode)) return;
    stack_first first{x, y};
    bool moved = park_where(
        first, [](i16 u) { return unit_type_record_holds(unit_type(static_cast<u16>(u))) != 0; });
    moved |=
        park_where(first, [](i16 u) { return unit_type(static_cast<u16>(u)) == UNIT_TREASURE; });
    for (u8 room = 6; room >= 1; --room)
        moved |= park_where(first, [room, mode](i16 u) { return sort_room(u, mode) == room; });
    if (!moved) return;
    i16 u = call_unit_stack_at(UNIT_PLACE_SORTING, UNIT_PLACE_SORTING);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        const i16 next = unit_next(w(u));
        call_unit_move_to(u, x, y);
        u = next;
    }
}

i16 unit_stack_sort_first(i16 unit) {
    call_unit_stack_sort(unit, 0);
    return call_unit_first_on_tile(unit);
}

void unit_move_to_bottom_of_stack(i16 unit) {
    if (unit < 0 || unit_next(w(unit)) == -1) return;
    i16 stays = call_unit_first_on_tile(unit);
    if (stays == unit) stays = unit_next(w(unit));
    const u8 x = unit_x(w(unit)), y = unit_y(w(unit));
    call_unit_take_off_tile(unit);
    const i16 last = call_unit_last_on_tile(stays);
    unit_set_next(w(last), unit);
    unit_set_previous(w(unit), last);
    unit_set_next(w(unit), -1);
    unit_set_x(w(unit), x);
    unit_set_y(w(unit), y);
}

void unit_stack_swap(i16 a, i16 b) {
    if (a < 0 || b < 0 || a == b) return;
    if (!reachable(a, b)) {
        if (!reachable(b, a)) return; // not one stack
        const i16 t = a;
        a = b;
        b = t;
    }
    const i16 ap = unit_previous(w(a)), an = unit_next(w(a));
    const i16 bp = unit_previous(w(b)), bn = unit_next(w(b));
    if (an == b) {
        unit_set_next(w(a), bn);
        unit_set_previous(w(b), ap);
        unit_set_next(w(b), a);
        unit_set_previous(w(a), b);
        if (ap >= 0) unit_set_next(w(ap), b);
        if (bn >= 0) unit_set_previous(w(bn), a);
        return;
    }
    unit_set_previous(w(a), bp);
    unit_set_next(w(a), bn);
    unit_set_previous(w(b), ap);
    unit_set_next(w(b), an);
    // The neighbours point at the units' new places too.
    if (ap >= 0) unit_set_next(w(ap), b);
    if (an >= 0) unit_set_previous(w(an), b);
    if (bp >= 0) unit_set_next(w(bp), a);
    if (bn >= 0) unit_set_previous(w(bn), a);
}

void unit_lift_from_map(i16 unit) {
    if (unit < 0) return;
    if (is_ship(unit))
        call_ship_lift_with_passengers(unit);
    else
        call_unit_move_to(unit, UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
}

i16 ship_lift_with_passengers(i16 ship) {
    const i16 saved = static_cast<i16>(ds_read16(UNIT_LIFT_GUARD));
    ds_write16(UNIT_LIFT_GUARD, 1);
    const i16 x = unit_x(w(ship)), y = unit_y(w(ship));
    const u8 nation = unit_nation(w(ship));
    bool takes_nobody = false;
    if (saved == 0) {
        call_unit_stack_sort(ship, 0);
        if (unit_orders(w(ship)) == UNIT_ORDERS_TRADE_ROUTE) {
            if (x == static_cast<u8>(nation - 20) || unit_needs.map_settlement_nation(x, y) >= 0) {
                takes_nobody = true;
            } else {
                call_unit_move_to(ship, UNIT_PLACE_PARKED, UNIT_PLACE_PARKED);
                const i16 left = call_unit_stack_lift_ships(call_unit_stack_at(x, y));
                call_unit_move_to(ship, x, y);
                if (left == -1) takes_nobody = true;
            }
        }
    }
    i16 room = takes_nobody ? 0 : free_holds(ship);

    i16 u = call_unit_first_on_tile(ship);
    if (u == ship) u = unit_next(w(ship));
    call_unit_move_to(ship, UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        const i16 next = unit_next(w(u));
        const u8 need = room_of(u);
        const u8 ux = unit_x(w(u));
        const bool may_board =
            unit_orders(w(u)) == UNIT_ORDERS_SENTRY ||
            (ux < UNIT_FIRST_OFF_MAP_X && unit_needs.map_is_water(ux, unit_y(w(u)))) ||
            (ux >= UNIT_FIRST_OFF_MAP_X && ux != static_cast<u8>(unit_nation(w(u)) - 20));
        if (room >= need && may_board) {
            unit_set_orders(w(u), UNIT_ORDERS_SENTRY);
            room = static_cast<i16>(room - need);
            call_unit_move_to(u, UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
        }
        u = next;
    }
    ds_write16(UNIT_LIFT_GUARD, static_cast<u16>(saved));
    return saved;
}

i16 unit_stack_lift_ships(i16 unit) {
    if (unit < 0) return -1;
    call_unit_stack_sort(unit, 0);
    const i16 first = call_unit_first_on_tile(unit);
    const i16 x = unit_x(w(first)), y = unit_y(w(first));
    i16 last_ship = -1;
    for (int i = 0; i < WALK_MAX; ++i) {
        i16 ship = call_unit_stack_at(x, y);
        for (int k = 0; ship >= 0 && !is_ship(ship) && k < WALK_MAX; ++k) ship = unit_next(w(ship));
        if (ship < 0) break;
        call_ship_lift_with_passengers(ship);
        last_ship = ship;
    }
    const i16 left = call_unit_stack_at(x, y);
    call_unit_stack_move_to(last_ship, x, y);
    return left;
}

u16 unit_stack_find_ship_room(i16 unit, u16 wanted, u16 keep_last) {
    if (unit < 0) return 0;
    if (keep_last != 0) call_unit_move_to_bottom_of_stack(unit);
    std::vector<i16> room; // the free holds of each ship, in stack order
    const i16 first = call_unit_first_on_tile(unit);
    i16 u = first;
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u)))
        if (is_ship(u)) room.push_back(free_holds(u));
    u = first;
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u))) {
        if (is_ship(u) || room_of(u) > ROOM_CARRIER_LIMIT) continue;
        bool stowed = false;
        for (i16 &r : room)
            if (r >= room_of(u)) {
                r = static_cast<i16>(r - room_of(u));
                stowed = true;
                break;
            }
        if (!stowed) return 0;
    }
    if (room.empty()) return 0;
    if (keep_last != 0) return room.back() < static_cast<i16>(wanted) ? 0 : room.back();
    for (i16 r : room)
        if (r >= static_cast<i16>(wanted) && r != 0) return static_cast<u16>(r);
    return 0;
}
