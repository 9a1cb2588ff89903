// The computer player's plan for one of its colonies: one call a turn measures the danger and
// the land around the colony, records its wishes in the colony record, lets units join, arms a
// colonist, buys tools, lays roads and plows, assigns every colonist a job again, chooses what
// the colony builds, trains and buys experts and buys horses (phases 1-20; the phases after the
// sixth live in ai_colony_supplies.cpp, ai_colony_jobs.cpp and ai_colony_build.cpp).
#pragma once

#include "machine.h"

// The plan of colony (an index of the colony table); the selected colony is left changed.
u16 ai_colony_plan(u16 colony);
