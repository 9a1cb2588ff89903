/*
 * Edits the table of trade routes and keeps the units that follow them in step. Most stop
 * functions act on a selection held in the data segment: a route is selected first, then one of
 * its stops, and the cargo functions read and write through the stop pointer this leaves behind.
 * Cargo lists are packed two goods to a byte, with both list lengths sharing another byte.
 * Deleting a stop or a route closes the gap in the table and renumbers what the affected units
 * refer to.
 */
#include "trade_route.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_map.h"
#include "glue_text_file.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "trade_route_record.h"
#include "trade_route_texts.h"
#include "unit.h"

namespace {

// Addresses a record directly without touching the current selection, so whole routes can be moved
// while another stays selected.
far_pointer route_record(i16 route) {
    return far_make(TRADE_ROUTE_SEGMENT,
                    static_cast<u16>(TRADE_ROUTE_RECORD_SIZE * static_cast<u16>(route)));
}

bool is_carrier(u16 unit) {
    return unit_type_record_holds(unit_type(unit)) > 0;
}

u16 nation_to_move() {
    return static_cast<u16>(game_header_current_nation());
}

// A colony word of a stop that names a colony of the table.
bool names_colony(u16 stop) {
    // The comparison is unsigned, so a word that would be negative as a signed number is too large
    // and is refused as well.
    return stop < static_cast<u16>(game_header_colony_count());
}

u8 region(i16 x, i16 y) {
    return static_cast<u8>(call_map_region(x, y));
}

} // namespace

// Stores both the index and the pointer, and returns the record's offset. The stop pointer is not
// moved, so it still points into the previous route until trade_route_select_stop is called.
u16 trade_route_select(i16 route) {
    const u16 at = static_cast<u16>(TRADE_ROUTE_RECORD_SIZE * static_cast<u16>(route));
    ds_write16(TRADE_ROUTE_CURRENT, static_cast<u16>(route));
    ds_write_far(TRADE_ROUTE_CURRENT_POINTER, far_make(TRADE_ROUTE_SEGMENT, at));
    return at;
}

// Works from the current route's record, so the route must be selected first. The stop number is
// not checked against the route's stop count.
far_pointer trade_route_select_stop(i16 stop) {
    ds_write16(TRADE_ROUTE_STOP_CURRENT, static_cast<u16>(stop));
    const far_pointer route = trade_route_current_record();
    const far_pointer at =
        far_add(route, static_cast<u16>(TRADE_ROUTE_STOPS +
                                        TRADE_ROUTE_STOP_SIZE * static_cast<u16>(stop)));
    ds_write_far(TRADE_ROUTE_STOP_CURRENT_POINTER, at);
    return at;
}

// Two slots share a byte. Slots 0-5 are the unload list; from 6 on slot / 2 is already 3 or more,
// so it serves as the offset in the stop without a base: slots 6 and 7 are in byte 3, slots 10 and
// 11 in byte 5.
far_pointer trade_route_stop_cargo_pointer(i16 slot) {
    const far_pointer stop = trade_route_current_stop();
    if (slot < 6) return far_add(stop, static_cast<u16>(TRADE_ROUTE_STOP_UNLOAD_LIST + slot / 2));
    return far_add(stop, static_cast<u16>(slot / 2));
}

// Even slots are the low half of the byte, odd slots the high half: from 0x52 an even slot reads 2
// and its odd neighbour 5.
u16 trade_route_stop_cargo(i16 slot) {
    const u8 b = far_read8(trade_route_stop_cargo_pointer(slot));
    return (slot & 1) ? static_cast<u16>(b >> 4) : static_cast<u16>(b & 0x0F);
}

// Rewrites one half and keeps the other, which belongs to the neighbouring slot. Only the low four
// bits of good are stored, so it must be 0-15. The list's count is not changed.
void trade_route_stop_set_cargo(i16 slot, i16 good) {
    const far_pointer at = trade_route_stop_cargo_pointer(slot);
    const u8 b = far_read8(at), g = static_cast<u8>(good & 0x0F);
    far_write8(at, (slot & 1) ? static_cast<u8>((b & 0x0F) | (g << 4))
                              : static_cast<u8>((b & 0xF0) | g));
}

// Both lengths share a byte, unload low and load high: 0x31 means 1 good to unload and 3 to load.
u16 trade_route_stop_cargo_count(i16 list) {
    const u8 b = far_read8(far_add(trade_route_current_stop(), TRADE_ROUTE_STOP_LIST_COUNTS));
    return list == TRADE_ROUTE_UNLOAD_LIST ? static_cast<u16>(b & 0x0F) : static_cast<u16>(b >> 4);
}

void trade_route_stop_set_cargo_count(i16 list, i16 count) {
    const far_pointer at = far_add(trade_route_current_stop(), TRADE_ROUTE_STOP_LIST_COUNTS);
    const u8 b = far_read8(at), n = static_cast<u8>(count & 0x0F);
    far_write8(at, list == TRADE_ROUTE_UNLOAD_LIST ? static_cast<u8>((b & 0xF0) | n)
                                                   : static_cast<u8>((b & 0x0F) | (n << 4)));
}

// A new destination starts with empty lists. Only the counts are zeroed; the old goods stay in
// their slots, so the counts must be consulted before a slot is read.
void trade_route_stop_set_colony(i16 colony) {
    far_write16(far_add(trade_route_current_stop(), TRADE_ROUTE_STOP_COLONY),
                static_cast<u16>(colony));
    trade_route_stop_set_cargo_count(TRADE_ROUTE_LOAD_LIST, 0);
    trade_route_stop_set_cargo_count(TRADE_ROUTE_UNLOAD_LIST, 0);
}

// Reads the stop by its index in the current route, so no stop needs to be selected and the
// selection is left as it is.
far_pointer trade_route_stop_name(i16 stop) {
    const u16 colony = far_read16(far_add(
        trade_route_current_record(),
        static_cast<u16>(TRADE_ROUTE_STOPS + TRADE_ROUTE_STOP_SIZE * static_cast<u16>(stop))));
    // The home port depends on the nation to move, whose entry in a table of words gives the
    // string number.
    if (colony == TRADE_ROUTE_EUROPE)
        return call_string_table_entry_far(
            ds_read16(static_cast<u16>(ROUTE_HOME_PORTS + 2 * nation_to_move())));
    // A saved game may hold a colony word beside the colony table: it names nothing.
    if (!names_colony(colony)) return far_make(DATA_SEGMENT, ROUTE_TEXT_EMPTY);
    return far_make(DATA_SEGMENT, colony_name_offset(colony));
}

// Here stop is a colony number or the Europe marker, not an index into a route. With a negative
// unit only the destination is checked: Europe passes, and a colony must exist and belong to the
// nation to move. With a unit, both ends must also lie in the same map region.
u16 trade_route_stop_reachable(i16 stop, i16 unit) {
    const u16 s = static_cast<u16>(stop);
    if (s != TRADE_ROUTE_EUROPE) {
        if (!names_colony(s)) return 0;
        call_colony_select(stop);
        if (colony_nation(s) != nation_to_move()) return 0;
    }
    if (unit < 0) return 1;
    const u16 u = static_cast<u16>(unit);
    const i16 sea_x = static_cast<i16>(map_width() - 2), sea_y = 1;
    if (unit_type_is_ship(unit_type(u))) {
        i16 x = unit_x(u), y = unit_y(u);
        if (!call_map_is_inner_tile(x, y)) {
            // Off the inner map (Europe, the high seas): the open sea at the east edge's top.
            x = sea_x;
            // Row 1 near the east edge stands for the open sea, both for ships off the inner map
            // and for Europe as a destination.
            y = sea_y;
        } else if (call_tile_next_to_water(x, y)) {
            // The successful check leaves the water tile it found in these two words. A ship lying
            // in a colony is thus judged by the water beside it, not by the land under it.
            x = static_cast<i16>(ds_read16(WATER_TILE_X));
            y = static_cast<i16>(ds_read16(WATER_TILE_Y));
        }
        // Must be worked out before the colony is tested, because that second water check reuses
        // the same two words.
        const u8 home = region(x, y);
        if (s == TRADE_ROUTE_EUROPE) return home == region(sea_x, sea_y) ? 1 : 0;
        // A colony with no water beside it cannot be reached by any ship.
        if (!call_tile_next_to_water(colony_x(s), colony_y(s))) return 0;
        return region(static_cast<i16>(ds_read16(WATER_TILE_X)),
                      static_cast<i16>(ds_read16(WATER_TILE_Y))) == home
                   ? 1
                   : 0;
    }
    // For a colony stop this is the record selected above; its first two bytes are x and y. Land
    // units compare their own tile with the colony's, without looking for water.
    const u16 colony = selected_colony_record();
    return region(unit_x(u), unit_y(u)) ==
                   region(ds_read8(colony), ds_read8(static_cast<u16>(colony + 1)))
               ? 1
               : 0;
}

// Removes a stop from the current route. Units are adjusted first, then the later stops move down
// one place and the count drops by one.
void trade_route_delete_stop(i16 stop) {
    const i16 route = trade_route_current();
    const u16 units = static_cast<u16>(game_header_unit_count());
    for (u16 u = 0; u < units; ++u) {
        if (unit_nation(u) != nation_to_move() || !is_carrier(u)) continue;
        if (call_unit_trade_route(static_cast<i16>(u)) != route) continue;
        const i16 next = call_unit_trade_route_stop(static_cast<i16>(u));
        // Units heading for the deleted stop or a later one step back by one, never below 0.
        // Deleting stop 1 turns 3 into 2, 2 into 1 and 1 into 0, while a unit heading for stop 0
        // is untouched.
        if (next >= stop)
            call_unit_set_trade_route_stop(static_cast<i16>(u),
                                           static_cast<u16>(next < 2 ? 0 : next - 1));
    }
    const far_pointer record = trade_route_current_record();
    const far_pointer count = far_add(record, TRADE_ROUTE_STOP_COUNT);
    const u8 n = far_read8(count);
    // Goes upward so that each stop is copied down before its own place is overwritten by the
    // next.
    for (i16 s = static_cast<i16>(stop + 1); s < n; ++s) {
        const far_pointer from =
            far_add(record, static_cast<u16>(TRADE_ROUTE_STOPS +
                                             TRADE_ROUTE_STOP_SIZE * static_cast<u16>(s)));
        // Adding the negated size as a 16-bit number wraps round and so steps back by one stop.
        const far_pointer to = far_add(from, static_cast<u16>(-TRADE_ROUTE_STOP_SIZE));
        for (u16 i = 0; i < TRADE_ROUTE_STOP_SIZE; ++i)
            far_write8(far_add(to, i), far_read8(far_add(from, i)));
    }
    far_write8(count, static_cast<u8>(n - 1));
}

// Takes a route out of the table. Carriers on it are released, and carriers on later routes get a
// number one lower, matching the shift of the records below. With every_nation false, only units
// of the nation to move are changed. The current selection is not updated, so it should be made
// again afterwards.
void trade_route_remove(i16 route, bool every_nation) {
    const u16 units = static_cast<u16>(game_header_unit_count());
    for (u16 u = 0; u < units; ++u) {
        if (!every_nation && unit_nation(u) != nation_to_move()) continue;
        if (!is_carrier(u)) continue;
        const i16 on = call_unit_trade_route(static_cast<i16>(u));
        if (on == route) {
            call_unit_set_trade_route(static_cast<i16>(u), 0);
            call_unit_set_trade_route_stop(static_cast<i16>(u), 0);
            // Route 0 is itself a valid number, so zeroing the route does not take the unit off
            // the table; ending the trade-route order does. Units with other orders keep them.
            if (unit_orders(u) == UNIT_ORDERS_TRADE_ROUTE) unit_set_orders(u, UNIT_ORDERS_NONE);
        } else if (on > route) {
            call_unit_set_trade_route(static_cast<i16>(u), static_cast<u16>(on - 1));
        }
    }
    const i16 count = game_header_trade_route_count();
    // Copies in rising order so no record is overwritten before it has moved: removing route 1 of
    // 4 moves 2 to 1, then 3 to 2. The last record's old bytes remain beyond the new count.
    for (i16 r = static_cast<i16>(route + 1); r < count; ++r) {
        const far_pointer from = route_record(r);
        const far_pointer to = route_record(static_cast<i16>(r - 1));
        for (u16 i = 0; i < TRADE_ROUTE_RECORD_SIZE; ++i)
            far_write8(far_add(to, i), far_read8(far_add(from, i)));
    }
    game_header_set_trade_route_count(static_cast<i16>(count - 1));
}

void trade_route_delete(i16 route) {
    trade_route_remove(route, false);
}

// Checks against the stored counts as well as the fixed maximums, so a count that is too large
// cannot admit an index outside the table. The route is tested first because its stop count is
// read from its record.
bool trade_route_valid(i16 route, i16 stop) {
    if (route < 0 || route >= game_header_trade_route_count() || route >= TRADE_ROUTE_MAX)
        return false;
    const u8 stops = trade_route_stop_count(static_cast<u16>(route));
    return stop >= 0 && stop < stops && stop < TRADE_ROUTE_STOPS_MAX;
}
