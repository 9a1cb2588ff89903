// What the colony screen calls in modules built elsewhere and not yet here: the trade routes'
// loading and unloading of one hold by the goods' value ("L" and "U" keys). Placeholders
// (pending_colony_screen_needs.cpp) until their module lands.
#pragma once

#include "machine.h"

u16 unit_load_colony_goods(i16 unit);
u16 unit_unload_all_cargo(i16 unit, i16 in_europe);
