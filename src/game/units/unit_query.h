// The questions asked about units and stacks, and the small orders: movement points (counted in
// thirds of a move; the type's moves byte already counts thirds), whether a unit may move or
// waits for orders, the next unit that waits, selecting a unit, its sight, totals over a stack,
// the nearest unit of a nation, foreigners next to a tile, and the type a nation fields for a
// kind of war unit.
//
// Data segment:
//   DS:030Eh  i8[23]  unit_job_table: the colony job of each unit type, -1 for no colonist
//   DS:8CF8h  i16     the distance unit_find_nearest_of_nation found (9999 none)
//   DS:8CFAh  i16     the nation the adjacent-foreigner searches found (-1 none)
#pragma once

#include "machine.h"

constexpr u16 UNIT_JOB_TABLE = 0x030E;
constexpr u16 UNIT_NEAREST_DISTANCE = 0x8CF8;
constexpr u16 UNIT_FOREIGN_NATION_FOUND = 0x8CFA;
constexpr u16 UNIT_ROUTE_STOP_EUROPE = 999;

// ---- one unit ----
u16 unit_movement_points(i16 unit);
// Moves used = the movement points; returns them.
u8 unit_use_up_moves(i16 unit);
// 1 when the unit may move now: on an inner tile, of the nation to move, not sentried or
// fortified, not damaged unless Artillery, with moves left.
u16 unit_can_move(i16 unit);
// 1 when the unit waits for its player's orders (also a ship on a trade route in Europe).
u16 unit_wants_orders(i16 unit);
// 1 when the unit is valid, off no map (x below 128), of the nation to move, not damaged unless
// Artillery, with moves left; sentried and fortified units count.
u16 unit_has_moves_left(i16 unit);
i16 unit_land_region(i16 unit);
u16 unit_is_armed(i16 unit);
u16 unit_is_mounted(i16 unit);
i16 unit_job(i16 unit);
u16 unit_can_join_colony(i16 unit);
// Stop 999 is Europe; any other stop is a colony's index.
u16 unit_is_at_route_stop(i16 unit, u16 stop);

// ---- orders and selection ----
void unit_fortify(i16 unit);
void unit_stack_set_orders(i16 unit, u16 orders);
void unit_set_ai_goto(i16 unit, u8 letter, i16 x, i16 y);
void unit_select(i16 unit);
i16 unit_find_next_wanting_orders(i16 unit);

// ---- stacks and searches ----
void unit_reveal_surroundings(i16 unit);
i16 unit_stack_total(i16 unit, u16 kind);
i16 unit_stack_count_type(i16 unit, u16 type);
u16 unit_stack_has_ship(i16 unit);
i16 unit_nth_non_carrier_on_tile(i16 unit, i16 n);
i16 unit_find_nearest_of_nation(i16 nation, i16 skip, i16 x, i16 y);
u16 map_find_adjacent_foreign_unit(i16 x, i16 y, i16 nation);
u16 map_find_adjacent_foreign_occupant(i16 x, i16 y, i16 nation);
u16 map_open_tile_near_foreigners(i16 x, i16 y, i16 nation);
u16 map_find_adjacent_foreign_nation(i16 x, i16 y, i16 nation);
u16 war_unit_type(u16 kind, i16 nation);
