// The unit planner's rules for carriers: wagon trains and ships unloading and loading in their
// colony, a ship's passengers (landing them or carrying them to a colony), its cargo (delivered
// or sold where it stands), empty ships taking the nation plan's candidates or sailing for
// Europe, and the Man-O-War after independence.
#pragma once

#include "machine.h"

// The carrier rules for the planned unit; an ai_plan_next.
u16 ai_plan_transport();
