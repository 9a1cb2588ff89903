// The order of a tile stack and the lifting of ships with their passengers. A sorted stack holds
// the carriers first, then Treasure, then the other units by the room they take aboard (6 down
// to 1), then the natives' units. A ship is lifted to the lifted place (254, given as -2)
// together with the units of its tile that fit into its free holds, so that the group moves as
// one stack; the sorting place (253, -3) and the parking place (252, -4) are empty between
// operations.
//
// Data segment:
//   DS:0200h  i16  the lifting guard: 1 while ship_lift_with_passengers runs, so that a nested
//                  lift neither sorts nor regroups again
#pragma once

#include "machine.h"

constexpr u16 UNIT_LIFT_GUARD = 0x0200;
constexpr i16 UNIT_PLACE_LIFTED = -2;
constexpr i16 UNIT_PLACE_SORTING = -3;
constexpr i16 UNIT_PLACE_PARKED = -4;

// Reorders the stack in place; mode not 0 ranks Dragoons, Scouts and Cont. Cav. as room 2 and
// Artillery as room 3.
void unit_stack_sort(i16 unit, u16 mode);
// unit_stack_sort(unit, 0), then the first unit of the stack.
i16 unit_stack_sort_first(i16 unit);
void unit_move_to_bottom_of_stack(i16 unit);
// Exchanges the places of two units of one stack.
void unit_stack_swap(i16 a, i16 b);
// A ship with its passengers, any other unit alone, to the lifted place.
void unit_lift_from_map(i16 unit);
// Returns the guard's value before the call.
i16 ship_lift_with_passengers(i16 ship);
// Regroups the stack so that each ship is followed by its passengers; returns the first of the
// units no ship took, or -1.
i16 unit_stack_lift_ships(i16 unit);
// The room a ship of the stack has left once its land units are stowed first-fit, or 0.
u16 unit_stack_find_ship_room(i16 unit, u16 wanted, u16 keep_last);
