// Native raids on colonies: raiders beaten at a colony may still burn a building, carry off
// stores, damage a ship in port or break open the power's coffers, against a roll on the
// colony's fortification.
#pragma once

#include "machine.h"

// The raid of the tribe (nation id 4-11) on the colony, from the raiders' home village; force
// nonzero hits without the fortification roll. Leaves the colony and the tribe selected.
void tribe_raid_colony(i16 tribe, i16 colony, i16 village, i16 force);
