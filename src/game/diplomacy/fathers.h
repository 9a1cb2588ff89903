// Liberty bells and founding fathers: the era, the candidates drawn one per field, the choice
// (the human player's dialog or the computer's field with most fathers left), the bells each
// power needs, the bells its colonies add, and a father's joining with his one-time effects.
//
// Per power (nation_record): +7..+10 the fathers held (bit f), +12 bells toward the next father,
// +14 bells in all, +18 the father chosen (-1 none), +20 the number held. The father table
// (founding_father_record, names.h) is DS:9652h, the field names DS:96E8h.
#pragma once

#include "machine.h"

// ---- queries ----
// 0 before 1600, 1 from 1600 to 1699, 2 from 1700.
u16 founding_father_era();
// Fathers of field k that the power lacks and that the present era offers.
u16 nation_count_available_fathers(i16 power, i16 field);
// The field with most fathers left (ties to the higher field); 5 once more than 24 are held.
u16 nation_category_with_most_fathers_left(i16 power);
// The bells the power needs for its next father (or, after the declaration, the intervention).
i16 nation_liberty_bells_needed(i16 power);
// The buffer (near) holds "Independence" and n - 24.
void founding_father_independence_name(i16 n, u16 buffer);

// ---- commands ----
void nation_choose_next_father(i16 power);
void nation_add_liberty_bells(i16 power, i16 bells);
void nation_add_founding_father(i16 power, i16 father);
