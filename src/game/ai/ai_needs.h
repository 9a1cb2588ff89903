// What the computer players' turn and planner need of the second part of the computer players
// (the colony plan, the purchases in Europe, the settler, transport and land specialist rules
// of the planner). Each is called through its catalogue wrapper; until its module is built the
// body is a placeholder of pending_ai_needs.cpp.
#pragma once

#include "machine.h"

// The colony plan of a computer colony.
u16 ai_colony_plan(u16 colony);
