// The trade routes: the table of twelve route records (trade_route_record.h), the current route
// and stop through which the other trade-route functions read and write, the cargo lists of a
// stop, a stop's name, whether a colony (or Europe) can be a stop for a unit, and the removal of
// stops and routes.
//
// A caller selects a route first, then a stop; selecting a route leaves the stop pointer as it
// was, so a caller that changes the route selects the stop again before using it.
#pragma once

#include "machine.h"

constexpr u16 TRADE_ROUTE_CURRENT = 0xA15C;              // i16, the current route's index
constexpr u16 TRADE_ROUTE_CURRENT_POINTER = 0x9E14;      // far pointer to its record
constexpr u16 TRADE_ROUTE_STOP_CURRENT = 0xA15E;         // i16, the current stop's index
constexpr u16 TRADE_ROUTE_STOP_CURRENT_POINTER = 0x9E18; // far pointer to the stop
constexpr u16 TRADE_ROUTE_UNLOAD_LIST = 0;               // list 0: slots 0-5
constexpr u16 TRADE_ROUTE_LOAD_LIST = 1;                 // list 1: slots 6-11
constexpr u16 TRADE_ROUTE_LOAD_FIRST_SLOT = 6;
constexpr u16 TRADE_ROUTE_LIST_MAX = 6;

// AX = 74 i; the route becomes current.
u16 trade_route_select(i16 route);
// The stop of the current route becomes current; DX:AX points at it.
far_pointer trade_route_select_stop(i16 stop);
// The byte of the current stop that holds cargo slot k (0-11).
far_pointer trade_route_stop_cargo_pointer(i16 slot);
u16 trade_route_stop_cargo(i16 slot);
void trade_route_stop_set_cargo(i16 slot, i16 good);
// List 0 the unload list, any other value the load list.
u16 trade_route_stop_cargo_count(i16 list);
void trade_route_stop_set_cargo_count(i16 list, i16 count);
// Colony (or 999) of the current stop; both lists emptied, their slots left as they were.
void trade_route_stop_set_colony(i16 colony);
// The name of stop k of the current route: the home port of the nation to move for Europe, the
// colony's name otherwise (an empty text for a colony word that names no colony).
far_pointer trade_route_stop_name(i16 stop);
// 1 when the colony (or 999) can be a stop for the unit (negative: any unit); selects the colony.
u16 trade_route_stop_reachable(i16 stop, i16 unit);
void trade_route_delete_stop(i16 stop);
void trade_route_delete(i16 route);

// ---- host helpers of the trade-route modules ----
inline i16 trade_route_current() {
    return static_cast<i16>(ds_read16(TRADE_ROUTE_CURRENT));
}
inline i16 trade_route_stop_current() {
    return static_cast<i16>(ds_read16(TRADE_ROUTE_STOP_CURRENT));
}
inline far_pointer trade_route_current_record() {
    return ds_read_far(TRADE_ROUTE_CURRENT_POINTER);
}
inline far_pointer trade_route_current_stop() {
    return ds_read_far(TRADE_ROUTE_STOP_CURRENT_POINTER);
}
// Removes the route's carriers from it (all nations, or only the nation to move) and renumbers
// the later routes' carriers, then closes the gap in the table.
void trade_route_remove(i16 route, bool every_nation); // not a game function
// A route index that names a route in use and a stop index within it.
bool trade_route_valid(i16 route, i16 stop); // not a game function
