// The attack: a unit attacks the tile next to it, by land or by sea, against a unit, a stack,
// a colony or a native village. Chooses the defender, computes both strengths with every
// modifier, returns the odds (query mode) or draws the outcome and carries out the battle and
// its aftermath: losses, promotion, captured colonies, raids, converts and treasure.
#pragma once

#include "machine.h"

// The defender of the stack that holds the first unit against the attacking nation, -1 none.
// (The nation is passed where the attacker's unit index is read: the unit of that index stands
// in for the attacker, as in the game.)
i16 unit_stack_choose_defender(i16 first, i16 nation);
// A ship's value for escaping: moves + 3, doubled for a Privateer, + 3 for a Galleon, - 4 per
// cargo slot in use; at least 1.
i16 unit_ship_evasion(i16 unit);
// The unit attacks (x, y). commit zero: the odds a x 8 / (d + 1), nothing else happens (but
// the colonist draw of an undefended colony). commit set: the battle; shown: the player sees it.
// Writes the attacker's index, which losses may renumber, back into its first argument's word.
i16 unit_attack(i16 unit, i16 x, i16 y, i16 shown, i16 commit);
