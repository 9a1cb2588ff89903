// Carriers on their trade routes: one step of a carrier that follows its route (handling the
// stop it has reached, or heading for the next one), and the loading or unloading of one hold by
// the value of the goods.
#pragma once

#include "machine.h"

// One step of the carrier on its route; retarget 1 sets its go-to target even where it would
// otherwise keep the one it has.
void unit_follow_trade_route(i16 unit, i16 retarget);
// Unloads one hold into the selected colony (in_europe 0) or sells it in Europe; 0 when it did.
u16 unit_unload_all_cargo(i16 unit, i16 in_europe);
// Loads one hold from the selected colony; 0 when it did.
u16 unit_load_colony_goods(i16 unit);
