// Visits of the human player's units to another power's colony: a scout sees the mayor (a
// meeting of the two powers), spies on the colony or storms it; a wagon train or ship trades one
// of its cargoes for the colony's goods or for gold.
#pragma once

#include "machine.h"

// 1 when the visit took place (the move ends), 0 when the move goes on (an attack or nothing).
u16 unit_enter_foreign_colony(i16 unit, i16 colony);
// The selected colony: 0 when the player storms it or the scout is not the human player's.
u16 unit_scout_colony(i16 unit);
void unit_trade_with_colony(i16 unit);
