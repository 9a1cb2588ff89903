// Treasure trains: the human player's treasure train in a coastal colony is shipped home by the
// crown for a share, or after independence sold to foreign buyers for its full worth.
#pragma once

#include "machine.h"

// Cashes the treasure unit for its power: before independence only when the crown's offer is
// accepted (choice 1). Returns the player's answer when the offer is declined, else 0.
i16 unit_cash_treasure(i16 unit, i16 nation);
