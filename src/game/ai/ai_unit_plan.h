// The computer players' unit planner: the survey of a unit's surroundings, its settle wish, the
// garrison and crowded-region rules, the order of the planner's rules and the shared tail that
// settles the unit's orders; and the colony score of a land region.
#pragma once

#include "machine.h"

// Plans one unit step; non-zero when the planner dealt with the unit itself, 0 when its orders
// are to be carried out. Runs the body through ai_unit_plan_run with the planner's frame.
u16 ai_unit_plan(i16 unit);
// The region's worth for new colonies to the power, -1 to 7 (0 for a negative region).
i16 ai_region_colony_score(u16 nation, i16 region);

// The planner's body with its frame: the locals are taken from the emulated stack below the
// frame base and the stack pointer is lowered below them while the body runs.
u16 ai_unit_plan_run(); // not a game function
// The tail step stay: the unit fortifies where it stands.
void ai_plan_stay(); // not a game function
// Scouts and learners stepping into the planned unit's nearest village (letter "L").
void ai_plan_step_into_village(i16 vx, i16 vy); // not a game function
