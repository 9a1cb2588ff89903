// Colony sites and settlers of the computer players: how much a power wants another colony,
// the worth of founding one where a unit stands, the settler of a stack and a settler's step.
#pragma once

#include "machine.h"

// How much the power wants another colony, 0 or more.
i16 ai_nation_expansion_score(u16 power);
// A unit's founding penalty (0 or less) in the region.
i16 ai_unit_colony_founding_modifier(u16 power, i16 unit, i16 region);
// The worth of founding a colony with the unit where it stands, 0 or more.
i16 ai_unit_colony_founding_score(u16 power, i16 unit);
// The unit of the stack (from unit on) that should found a colony, -1 when none.
i16 unit_stack_find_settler(i16 unit);
// The best direction 0-8 (8: stay) for a unit the power places beside (x, y).
u16 ai_settler_best_direction(u16 power, i16 x, i16 y, u16 wide, u16 artillery);
