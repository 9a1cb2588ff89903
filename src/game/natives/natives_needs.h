// What the natives' movement calls in the combat and contacts modules. Every such call goes
// through the table natives_needs, so tests can put doubles in its place; the default entries
// (natives_needs.cpp) are those modules' call wrappers.
#pragma once

#include "machine.h"

struct natives_needs_table {
    // The meeting rules for a unit that stands at (x, y): first contacts, peace, the tribe's
    // per-turn word of a met power.
    void (*unit_check_contacts)(i16 unit, i16 x, i16 y);
    // The unit of the stack that would defend it against an attacker of the nation.
    i16 (*unit_stack_choose_defender)(i16 unit, i16 nation);
    // The unit's strength in attack (attacking 1) or defence (0).
    i16 (*unit_combat_strength)(i16 unit, u16 attacking);
    // The defender's strength against the attacker.
    i16 (*unit_defence_strength)(i16 defender, i16 attacker);
};
extern natives_needs_table natives_needs;
// The entries as the program runs them.
extern const natives_needs_table natives_needs_default;
