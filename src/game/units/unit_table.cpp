#include "unit_table.h"

#include "game_header.h"
#include "glue_colonist.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "unit.h"
#include "unit_needs.h"
#include "village_record.h"

#include <cstring>

namespace {

constexpr u8 SPECIALTY_VETERAN = 21;
constexpr u16 EUROPEAN_MAX = 3;
constexpr i16 TABLE_MAX = static_cast<i16>(UNIT_MAX);
constexpr i16 COMPUTER_MAX = 292;    // computer powers and tribes leave the last 8 slots
constexpr u8 NATION_UNITS_MAX = 200; // a power's count byte above this refuses
constexpr u8 VILLAGE_LOST_UNIT = 0x01;
constexpr u8 ROUTE_MASK = 0x0F;

// Stacks are walked at most this far, so that damaged links cannot hold the game in a loop.
constexpr int WALK_MAX = UNIT_BARE_MAX;

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

inline bool inner_tile(i16 x, i16 y) {
    return x > 0 && y > 0 && x < map_width() - 1 && y < map_height() - 1;
}

bool is_european(u16 nation) {
    return nation <= EUROPEAN_MAX;
}

u16 seen_bit(u16 nation) {
    return static_cast<u16>(VISIBILITY_SEEN_BY_FIRST << nation);
}

u16 host_word(const u8 *p) {
    u16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The records whose x word lies below the data segment's last byte: their words are read
// through one host pointer. A count beyond them (only a damaged header's) walks the rest with
// the offset wrapping in the segment, as the word reads do.
constexpr i16 FLAT_RECORDS =
    static_cast<i16>((0xFFFEu - UNIT_RECORDS - UNIT_X) / UNIT_RECORD_SIZE + 1);

} // namespace

namespace {

// The first of units from to count - 1 whose x and y bytes, read as one word, the test picks.
template <typename Hit> i16 table_find(i16 from, i16 count, Hit hit) {
    static_assert(UNIT_Y == UNIT_X + 1);
    const i16 flat = count < FLAT_RECORDS ? count : FLAT_RECORDS;
    i16 u = from < 0 ? 0 : from;
    if (MEM_HOST_LITTLE_ENDIAN && u < flat) {
        const u8 *p =
            dos_memory + mem_linear(DATA_SEGMENT, unit_field(static_cast<u16>(u), UNIT_X));
        // Eight records a step, each compare a branch that is rarely taken; the step that holds
        // a match is walked again one record at a time, so that the first match is the answer.
        constexpr int STEP = 8, SIZE = UNIT_RECORD_SIZE;
        for (; u + STEP <= flat; u += STEP, p += STEP * SIZE)
            if (hit(host_word(p)) || hit(host_word(p + SIZE)) || hit(host_word(p + 2 * SIZE)) ||
                hit(host_word(p + 3 * SIZE)) || hit(host_word(p + 4 * SIZE)) ||
                hit(host_word(p + 5 * SIZE)) || hit(host_word(p + 6 * SIZE)) ||
                hit(host_word(p + 7 * SIZE)))
                break;
        for (; u < flat; ++u, p += SIZE)
            if (hit(host_word(p))) return u;
    }
    for (u16 at = unit_field(static_cast<u16>(u), UNIT_X); u < count;
         ++u, at = static_cast<u16>(at + UNIT_RECORD_SIZE))
        if (hit(ds_read16(at))) return u;
    return -1;
}

} // namespace

i16 unit_table_find_tile(u16 tile, i16 count) {
    return table_find(0, count, [tile](u16 v) { return v == tile; });
}

i16 unit_table_find_either_tile(u16 tile, u16 other, i16 from, i16 count) {
    return table_find(from, count, [tile, other](u16 v) { return v == tile || v == other; });
}

// ---- queries ----------------------------------------------------------------------------------

i16 unit_stack_at(i16 x, i16 y) {
    const bool inner = inner_tile(x, y);
    // The unit bit alone decides on an inner tile: a native unit on a rumour leaves the
    // occupant at nobody, and its stack must still be found there.
    // (The flags byte is read directly: map_flags is that read, and the result in AX replaces
    // what its call wrapper would have left.)
    if (inner && !(map_tile_flags(x, y) & MAP_FLAG_UNITS)) return -1;
    // The x byte and the y byte after it, read as one word (the table walk is the hot part of
    // the computer players' searches).
    const u16 tile = static_cast<u16>(static_cast<u8>(x) | (static_cast<u8>(y) << 8));
    const i16 found = unit_table_find_tile(tile, game_header_unit_count());
    if (found >= 0) return call_unit_first_on_tile(found);
    if (inner) {
        unit_needs.message_set_number(0, x);
        unit_needs.message_set_number(1, y);
        const i16 nation = unit_needs.map_unit_nation(x, y);
        if (nation >= 0)
            unit_needs.message_set_table_string(0, unit_needs.nation_adjective(nation));
        unit_needs.message_show(UNIT_TEXT_UNITFLAG, UNIT_TEXT_GAME, 0);
    }
    return -1;
}

i16 unit_first_on_tile(i16 unit) {
    for (int i = 0; unit >= 0 && i < WALK_MAX; ++i) {
        const i16 previous = unit_previous(w(unit));
        if (previous < 0) break;
        unit = previous;
    }
    return unit;
}

i16 unit_last_on_tile(i16 unit) {
    for (int i = 0; unit >= 0 && i < WALK_MAX; ++i) {
        const i16 next = unit_next(w(unit));
        if (next < 0) break;
        unit = next;
    }
    return unit;
}

i16 unit_next_on_tile(i16 unit) {
    return unit < 0 ? unit : unit_next(w(unit));
}

i16 unit_nth_on_tile(i16 unit, i16 n) {
    if (unit < 0 || n < 0) return -1;
    i16 u = call_unit_first_on_tile(unit);
    for (i16 i = 0; i < n && u >= 0 && i < WALK_MAX; ++i) u = unit_next(w(u));
    return u;
}

i16 unit_place_on_tile(i16 unit) {
    if (unit < 0) return -1;
    i16 place = 0;
    for (i16 u = call_unit_first_on_tile(unit); u >= 0 && u != unit && place < WALK_MAX;
         u = unit_next(w(u)))
        ++place;
    return place;
}

i16 unit_count_on_tile(i16 unit) {
    if (unit < 0) return 0;
    i16 count = 0;
    for (i16 u = call_unit_first_on_tile(unit); u >= 0 && count < WALK_MAX; u = unit_next(w(u)))
        ++count;
    return count;
}

i16 unit_trade_route(i16 unit) {
    return static_cast<i16>(unit_specialty(w(unit)) & ROUTE_MASK);
}

i16 unit_trade_route_stop(i16 unit) {
    // Bits 4-7 as a signed nibble: 8-15 read -8 to -1.
    return static_cast<i16>(static_cast<i8>(unit_specialty(w(unit))) >> 4);
}

// ---- places and stacks ------------------------------------------------------------------------

void unit_put_on_tile(i16 unit, i16 x, i16 y) {
    if (unit < 0) return;
    const i16 first = call_unit_stack_at(x, y); // before the unit's own place changes
    unit_set_x(w(unit), static_cast<u8>(x));
    unit_set_y(w(unit), static_cast<u8>(y));
    unit_set_previous(w(unit), -1);
    unit_set_next(w(unit), first);
    if (first >= 0) {
        unit_set_previous(w(first), unit);
        return;
    }
    if (!inner_tile(x, y)) return;
    unit_needs.map_set_flags(x, y, MAP_FLAG_UNITS, 1);
    const u8 nation = unit_nation(w(unit));
    // A native unit leaves a rumour's tile unclaimed, so that the rumour stays.
    if (!is_european(nation) && unit_needs.map_has_rumour(x, y)) return;
    unit_needs.map_set_occupant_nation(x, y, nation);
}

void unit_take_off_tile(i16 unit) {
    if (unit < 0) return;
    const i16 p = unit_previous(w(unit)), q = unit_next(w(unit));
    if (p >= 0) unit_set_next(w(p), q);
    if (q >= 0) unit_set_previous(w(q), p);
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    if (p == -1 && q == -1 && inner_tile(x, y)) unit_needs.map_set_flags(x, y, MAP_FLAG_UNITS, 0);
    unit_set_x(w(unit), UNIT_OFF_MAP);
    unit_set_y(w(unit), UNIT_OFF_MAP);
}

void unit_move_to(i16 unit, i16 x, i16 y) {
    if (unit < 0) return;
    call_unit_take_off_tile(unit);
    call_unit_put_on_tile(unit, x, y);
}

void unit_bring_to_front(i16 unit) {
    if (unit < 0) return;
    call_unit_move_to(unit, unit_x(w(unit)), unit_y(w(unit)));
}

void unit_stack_move_to(i16 unit, i16 x, i16 y) {
    if (unit < 0) return;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        const i16 next = unit_next(w(u));
        call_unit_move_to(u, x, y);
        u = next;
    }
}

// ---- fields -----------------------------------------------------------------------------------

void unit_set_nation(i16 unit, u16 nation) {
    const u8 b = unit_nation_seen_by(w(unit));
    unit_set_nation_seen_by(w(unit), static_cast<u8>((b & 0xF0) | (nation & UNIT_NATION_MASK)));
}

void unit_set_seen_by(i16 unit, u16 nation) {
    if (unit < 0) return;
    unit_set_nation_seen_by(w(unit),
                            static_cast<u8>(unit_nation_seen_by(w(unit)) | seen_bit(nation)));
}

void unit_clear_seen_by(i16 unit) {
    if (unit < 0) return;
    unit_set_nation_seen_by(w(unit), static_cast<u8>(unit_nation_seen_by(w(unit)) & 0x0F));
}

void unit_stack_set_seen_by(i16 unit, u16 nation) {
    if (unit < 0) return;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u)))
        call_unit_set_seen_by(u, nation);
}

void unit_stack_clear_seen_by(i16 unit) {
    if (unit < 0) return;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = unit_next(w(u))) call_unit_clear_seen_by(u);
}

void unit_stack_add_seen_by(i16 unit, u16 bits) {
    for (int i = 0; unit >= 0 && i < WALK_MAX; ++i, unit = unit_next(w(unit)))
        unit_set_nation_seen_by(w(unit), static_cast<u8>(unit_nation_seen_by(w(unit)) | bits));
}

void unit_stack_mark_seen_by_neighbours(i16 unit) {
    if (unit < 0) return;
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    for (u16 n = 0; n <= EUROPEAN_MAX; ++n)
        if (unit_needs.map_nation_adjacent(x, y, static_cast<i16>(n)))
            call_unit_stack_set_seen_by(unit, n);
}

void unit_set_trade_route(i16 unit, u16 route) {
    const u8 b = unit_specialty(w(unit));
    unit_set_specialty(w(unit), static_cast<u8>((b & 0xF0) | (route & ROUTE_MASK)));
}

void unit_set_trade_route_stop(i16 unit, u16 stop) {
    const u8 b = unit_specialty(w(unit));
    unit_set_specialty(w(unit), static_cast<u8>((b & ROUTE_MASK) | ((stop & 0x0F) << 4)));
}

// ---- making and removing units ----------------------------------------------------------------

bool unit_create_refused(u16 nation) {
    const i16 c = game_header_unit_count();
    const bool european = is_european(nation);
    const bool human = european && player_controller(nation) == PLAYER_HUMAN;
    if (!human && c >= COMPUTER_MAX) return true;
    if (!european) return false;
    if (c < TABLE_MAX &&
        ds_read8(static_cast<u16>(UNIT_NATION_COUNTS + nation)) <= NATION_UNITS_MAX)
        return false;
    if (human) unit_needs.message_show_game_text(UNIT_TEXT_TOOMANYUNITS);
    return true;
}

i16 unit_create(u16 type, u16 nation, i16 x, i16 y) {
    if (unit_create_refused(nation)) return -1;

    // The power's count byte is recounted by the statistics of each turn, not raised here.
    const i16 c = game_header_unit_count();
    const bool european = is_european(nation);
    const i16 u = c;
    game_header_set_unit_count(static_cast<i16>(c + 1));
    unit_set_type(w(u), static_cast<u8>(type));
    unit_set_nation_seen_by(w(u), static_cast<u8>(nation & UNIT_NATION_MASK));
    unit_set_status(w(u), 0);
    unit_set_moves_used(w(u), 0);
    unit_set_plan_letter(w(u), 'X');
    unit_set_orders(w(u), UNIT_ORDERS_NONE);
    unit_set_holds_used(w(u), 0);
    unit_set_hold_amount(w(u), 0, 0);
    unit_set_hold_amount(w(u), 1, 0);
    unit_set_turns(w(u), 0);
    unit_set_plan_counter(w(u), 255);
    if (!european) unit_set_turn_made(w(u), game_header_turn());
    unit_set_home(w(u), 255);
    const i16 colony = unit_needs.colony_at(x, y);
    if (colony >= 0) unit_set_home(w(u), static_cast<u8>(colony));
    if (unit_type_record_holds(type) != 0) {
        unit_set_specialty(w(u), 0); // route 0, stop 0
        if (type == UNIT_WAGON_TRAIN) unit_set_hold_amount(w(u), 4, 0);
    } else {
        unit_set_specialty(w(u), (type == UNIT_CONT_CAV || type == UNIT_CONT_ARMY)
                                     ? SPECIALTY_VETERAN
                                     : UNIT_SPECIALTY_NONE);
    }
    if (type == UNIT_PIONEERS) unit_set_tools(w(u), 100);
    unit_set_previous(w(u), -1);
    unit_set_next(w(u), -1);
    unit_set_x(w(u), UNIT_OFF_MAP);
    unit_set_y(w(u), UNIT_OFF_MAP);
    call_unit_put_on_tile(u, x, y);
    call_unit_reveal_surroundings(u);
    return u;
}

void unit_delete(i16 unit) {
    const i16 count = game_header_unit_count();
    // Beyond the count there is no record to remove; lowering the count would lose the last.
    if (unit < 0 || unit >= count) return;
    const u8 nation = unit_nation(w(unit));
    if (is_european(nation)) {
        const u16 at = static_cast<u16>(UNIT_NATION_COUNTS + nation);
        const u8 n = ds_read8(at);
        if (n != 0) ds_write8(at, static_cast<u8>(n - 1));
    } else {
        // A saved game carries the home byte: only a village that exists is marked.
        const u8 home = unit_home(w(unit));
        if (home < 128 && home < game_header_village_count())
            village_set_flags(home, static_cast<u8>(village_flags(home) | VILLAGE_LOST_UNIT));
    }
    call_unit_take_off_tile(unit);
    for (i16 u = static_cast<i16>(unit + 1); u < count; ++u)
        mem_copy(DATA_SEGMENT, unit_record_offset(w(u - 1)), DATA_SEGMENT, unit_record_offset(w(u)),
                 UNIT_RECORD_SIZE);
    const i16 remaining = static_cast<i16>(count - 1);
    game_header_set_unit_count(remaining);
    for (i16 u = 0; u < remaining; ++u) {
        if (unit_previous(w(u)) > unit) unit_set_previous(w(u), unit_previous(w(u)) - 1);
        if (unit_next(w(u)) > unit) unit_set_next(w(u), unit_next(w(u)) - 1);
    }
    const i16 selected = game_header_selected_unit();
    if (selected != 0 && selected >= unit) game_header_set_selected_unit(selected - 1);
}

void unit_stack_delete(i16 unit) {
    if (unit < 0) return;
    i16 u = call_unit_first_on_tile(unit);
    for (int i = 0; u >= 0 && i < WALK_MAX; ++i) {
        i16 next = unit_next(w(u));
        call_unit_delete(u);
        if (next > u) --next;
        u = next;
    }
}

i16 unit_create_bare(u16 nation) {
    const i16 c = game_header_unit_count();
    // One record past the 300 of unit_create fits before the unit types; a second would
    // overwrite the types' first row.
    if (c < 0 || c >= UNIT_BARE_MAX) return -1;
    game_header_set_unit_count(static_cast<i16>(c + 1));
    call_unit_set_nation(c, nation);
    return c;
}

i16 display_unit_create(u16 kind, i16 x, i16 y, u16 nation) {
    const i16 u = call_unit_create_bare(nation);
    if (u < 0) return u;
    unit_set_x(w(u), UNIT_OFF_MAP);
    unit_set_y(w(u), UNIT_OFF_MAP);
    unit_set_type(w(u), kind != 0 ? UNIT_CARAVEL : 0);
    unit_set_home(w(u), 255);
    unit_set_holds_used(w(u), 0);
    call_unit_put_on_tile(u, x, y);
    return u;
}

i16 colony_gun_unit_create(u16 icon, i16 x, i16 y, u16 nation, u16 strength) {
    unit_needs.colony_gun_type_set(icon, strength);
    const i16 u = call_unit_create_bare(nation);
    if (u < 0) return u;
    unit_set_type(w(u), UNIT_COLONY_GUNS);
    unit_set_home(w(u), 255);
    unit_set_plan_letter(w(u), '-');
    unit_set_holds_used(w(u), 0);
    call_unit_put_on_tile(u, x, y);
    return u;
}

void colony_gun_unit_delete() {
    const i16 last = static_cast<i16>(game_header_unit_count() - 1);
    if (last >= 0 && unit_type(w(last)) == UNIT_COLONY_GUNS) call_unit_delete(last);
}

u16 unit_icon(u16 unit) {
    const u16 record = static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * unit);
    const u8 t = ds_read8(static_cast<u16>(record + 2)),
             p = ds_read8(static_cast<u16>(record + 23));
    const u16 base =
        t != 0 ? ds_read8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * t + 2))
               : call_specialty_icon(p);
    switch (t) {
    case 1: return p != 21 ? 75 : base;
    case 2: return p != 20 ? 74 : base;
    case 3: return p != 24 ? 78 : base;
    case 4: return p == 21 ? base : 77;
    case 5: return p != 22 ? 76 : base;
    case 11: return (ds_read8(static_cast<u16>(record + 4)) & 0x80) ? 66 : base;
    default: return base;
    }
}

u16 unit_stack_display_icon(u16 unit, u16 prefer_ship, u16 shown_address) {
    u16 shown = unit;
    if (prefer_ship != 0) {
        i16 u = call_unit_first_on_tile(static_cast<i16>(unit));
        for (int i = 0; u >= 0 && i < WALK_MAX; ++i, u = call_unit_next_on_tile(u)) {
            const u8 t = unit_type(static_cast<u16>(u));
            if (t >= 13 && t <= 18) {
                shown = static_cast<u16>(u);
                break;
            }
        }
    }
    ds_write16(shown_address, shown);
    return call_unit_icon(shown);
}
