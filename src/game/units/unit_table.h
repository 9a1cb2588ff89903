// The unit table's game functions: the tile stacks (a unit is put first on the stack of its new
// place; the unit flag and occupant nibble of an inner tile follow the stack), the small
// operations on one record, and the making and removing of units. The record layout, the
// special places and the field accessors are unit.h's.
//
// Units are signed words, -1 none. A stack is found from any member by following the previous
// links; a unit taken off (255, 255) is in no stack and its links are stale. Deleting a unit
// renumbers every later unit, and the links and the selected unit with them.
#pragma once

#include "machine.h"

// GAME.TXT sections of the table (near texts in the data segment).
constexpr u16 UNIT_TEXT_GAME = 0x087C; // "GAME", the text boxes' file name
constexpr u16 UNIT_TEXT_UNITFLAG = 0x0400;
constexpr u16 UNIT_TEXT_TOOMANYUNITS = 0x0409;

// The bare creators stop at 301 records: the table's room (DS:3144h up to the unit types).
constexpr i16 UNIT_BARE_MAX = 301;

// ---- queries ----
// The first unit of the stack at x, y (its low bytes compared with the units' places), or -1.
// On an inner tile the flags byte's unit bit decides first; units missing where the bit says
// there are some are reported with the UNITFLAG box.
i16 unit_stack_at(i16 x, i16 y);
// The first of units 0 to count - 1 whose x byte and the y byte after it read as `tile` (x low),
// or -1: the walk of unit_stack_at, without the unit bit's test.
// not a game function
i16 unit_table_find_tile(u16 tile, i16 count);
// The first of units from (at least 0) to count - 1 on either tile, or -1.
// not a game function
i16 unit_table_find_either_tile(u16 tile, u16 other, i16 from, i16 count);
// The first, last and next unit of the unit's stack; a negative unit is returned unchanged.
i16 unit_first_on_tile(i16 unit);
i16 unit_last_on_tile(i16 unit);
i16 unit_next_on_tile(i16 unit);
// The n-th unit (from 0) of the stack from its first; -1 when shorter or for a negative unit.
i16 unit_nth_on_tile(i16 unit, i16 n);
// How many units stand before the unit in its stack; -1 for a negative unit.
i16 unit_place_on_tile(i16 unit);
// The units of the stack; 0 for a negative unit.
i16 unit_count_on_tile(i16 unit);
// A carrier's trade route (bits 0-3 of +23) and its next stop (bits 4-7, signed).
i16 unit_trade_route(i16 unit);
i16 unit_trade_route_stop(i16 unit);

// ---- places and stacks ----
void unit_put_on_tile(i16 unit, i16 x, i16 y);
void unit_take_off_tile(i16 unit);
void unit_move_to(i16 unit, i16 x, i16 y);
void unit_bring_to_front(i16 unit);
void unit_stack_move_to(i16 unit, i16 x, i16 y);

// ---- fields ----
void unit_set_nation(i16 unit, u16 nation);
void unit_set_seen_by(i16 unit, u16 nation);
void unit_clear_seen_by(i16 unit);
void unit_stack_set_seen_by(i16 unit, u16 nation);
void unit_stack_clear_seen_by(i16 unit);
// ORs the bits into the unit and every unit after it in its stack.
void unit_stack_add_seen_by(i16 unit, u16 bits);
// Each European power with a unit or colony next to the unit's tile has seen its stack.
void unit_stack_mark_seen_by_neighbours(i16 unit);
void unit_set_trade_route(i16 unit, u16 route);
void unit_set_trade_route_stop(i16 unit, u16 stop);

// ---- making and removing units ----
// Whether unit_create refuses a unit of the nation now: a computer power or a tribe at 292
// units or more, a European power at the table's 300 or with more than 200 units of its own
// (its count byte). A human power that is refused is told with TOOMANYUNITS. Callers that
// change things before they make a unit ask this first, so that a refusal changes nothing.
// not a game function
bool unit_create_refused(u16 nation);
// A unit at the end of the table on x, y, within the limits of unit_create_refused; -1 refused.
i16 unit_create(u16 type, u16 nation, i16 x, i16 y);
void unit_delete(i16 unit);
void unit_stack_delete(i16 unit);
// A record appended for the nation without the limits of unit_create (-1 once the table holds
// 301 records); only the nation nibble is written.
i16 unit_create_bare(u16 nation);
// A unit only to be drawn: Colonists (kind 0) or a Caravel, at x, y.
i16 display_unit_create(u16 kind, i16 x, i16 y, u16 nation);
// The unit that stands for a colony's guns in a battle (type 23, whose row it fills first).
i16 colony_gun_unit_create(u16 icon, i16 x, i16 y, u16 nation, u16 strength);
void colony_gun_unit_delete();

// The icon of a unit (its type's, or its specialty's for a colonist), and the unit shown for a
// stack: a ship of it when prefer_ship is nonzero, else the unit itself (its number left at
// DS:shown_address); the result is the shown unit's icon.
u16 unit_icon(u16 unit);
u16 unit_stack_display_icon(u16 unit, u16 prefer_ship, u16 shown_address);
