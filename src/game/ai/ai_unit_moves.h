// The last rules of the unit planner: the home call of an armed unit, whether a unit keeps its
// orders, and the choice of one step among the 8 neighbours (a move, an attack, a ship's patrol
// or staying on station).
#pragma once

#include "machine.h"

// The move rules for the planned unit (home call included when home_call); an ai_plan_next.
u16 ai_plan_moves(bool home_call); // not a game function
// The choice of a step (entered directly by the garrison rule); an ai_plan_next.
u16 ai_plan_choose_step(); // not a game function
