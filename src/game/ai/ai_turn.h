// The computer players' turn: one turn of a computer-played power (knobs into the leader traits,
// colony plans, the goods wanted, relations, Europe, goals, the nation plan and the unit loop),
// the per-unit step, a purchase in Europe, and the turn file's copies of neighbours' routines.
#pragma once

#include "machine.h"

// One turn of the computer-played power 0-3.
void ai_nation_turn(u16 nation);
// One step of a unit: the planner's non-zero result, else the result of its orders.
u16 ai_unit_turn(i16 unit);
// Buys the unit of Europe purchase row k for the current nation; 1 bought, 0 not.
u16 ai_buy_unit(u16 k);
// The colony plan of colony i.
u16 ai_colony_turn(i16 colony);
// The turn indicator's mark: the column 315 + step, rows 197-199 (the corner of a larger map
// screen: turn_indicator_origin), in the colour.
void ai_turn_indicator_mark(u16 step, u16 colour);
// The nation of the settlement at (x, y), else of its units, else -1.
u16 ai_turn_map_owner_nation(i16 x, i16 y);
// Plan letter, computer go-to (orders 11) and target of a unit.
void unit_set_ai_goto_wrapper(i16 unit, u16 letter, i16 x, i16 y);
// The 32-bit value at DS:offset.
u32 ai_read_ds_long(u16 offset);
