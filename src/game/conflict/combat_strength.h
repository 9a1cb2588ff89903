// Combat strength and its modifiers: a unit's base strength for attack or defence, its defence
// on the ground it holds, and the fortification level of the selected colony. Strengths are in
// eighths of a point, ground bonuses in quarters (+1 = +25%). Every rule that applies leaves its
// bit in the modifier block (combat_texts.h) for the battle odds box.
#pragma once

#include "machine.h"

// How many of its Stockade, Fort and Fortress the selected colony has (0-3).
i16 selected_colony_fortification_level();
// The unit's base strength: its type's attack byte (attacking nonzero) or defence byte, x 8;
// veterans x 12, damaged artillery 2 less, a Privateer with father 13 x 12, ships one eighth
// less per cargo slot in use. Records the side's base word and flags.
i16 unit_combat_strength(i16 unit, i16 attacking);
// The defender's strength against the attacker's unit (only its nation and tile are read): the
// base strength raised by the village, colony, terrain and fortified bonuses, in quarters.
i16 unit_defence_strength(i16 defender, i16 attacker);
