// Contacts after a move: the look at the eight tiles around a unit (ships held back by foreign
// warships and fortified colonies, sentries woken, every nation met once per look), the
// meetings of two tribes and of a power with a tribe (first contact and its peace offer, then
// the natives' visits to colonies and wagon trains: begging, gifts, converts and demands), and
// the small helpers that the diplomacy texts share.
#pragma once

#include "machine.h"

// ---- queries ----
// The nation met on tile (x, y): its first unit's, else its settlement's (-1 none). The
// settlement's nation and the first unit are written to the near words at settlement, first.
i16 tile_nation_met(i16 x, i16 y, u16 settlement, u16 first);
// The selected colony's stock of good g.
i16 selected_colony_word(i16 good);
// Power n's strength beside the selected colony (sum of stack strengths / 8); the owner found
// (n, or -1), the warships on the colony's tile and beside it go to the near words given.
i16 selected_colony_adjacent_forces(u16 owner, u16 home, u16 near, i16 n);

// ---- commands ----
void unit_check_contacts(i16 unit, i16 x, i16 y);
// 1 when something happened.
u16 unit_meet_tribe(i16 power, i16 tribe, i16 unit, i16 direction);
void tribe_first_contact(i16 power, i16 tribe);
// %STRINGslot = line `line` of the GAME.TXT section "GREAT" + name (an empty text without one).
void message_set_great_text(u16 slot, u16 name, u16 line);
// %STRINGslot = line 1 of "MEEKNESS" when flag, else line 2 (an empty text without one).
void message_set_meekness_text(u16 slot, u16 flag);
// The selected tribe's alarm toward n raised by amount, less 5 at a time while above 70.
void tribe_raise_alarm_capped(i16 n, i16 amount);
void selected_colony_add_word(i16 good, i16 amount);
