// The computer power's nation plan: the survey of its units, colonies, the foreign colonies and
// villages and the land regions, the goals that follow from them, and their assignment to the
// power's free units.
#pragma once

#include "machine.h"

void ai_nation_plan(u16 power);
