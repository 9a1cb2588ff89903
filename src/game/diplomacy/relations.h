// Relations between the European powers: the ranking that opens every turn, the rule by which
// one power wants war with another, the automatic treaty changes that a meeting of two powers
// brings (with their messages), and the soldiers that stand down next to a new ally's colonies.
//
// The relation bytes themselves (nation_record +52 + m, tribe_record +58 + m) belong to the
// Europe module (nation_relation, nations_add_relation_flags); their bits are named in
// diplomacy_texts.h.
#pragma once

#include "machine.h"

// ---- queries ----
// Whether power a wants war with b (1 yes, 0 no), as the game asks it (mode 0).
u16 nation_wants_war_with(i16 a, i16 b);
// The same rule with its hidden mode: 0 as the game asks it; 1 answers no at once and asks no
// strategy; 2 skips the test of the leading power.
u16 nation_wants_war_with_mode(i16 a, i16 b, i16 mode); // not a game function
// The section that the automatic update of (a, b) would show, or 0.
u16 nations_relation_message(i16 a, i16 b, i16 mode);

// ---- commands ----
// Ranks the four powers by score (DS:0A150h-0A153h, DS:917Ch + n); AL = the leading power.
u16 european_nations_rank();
// Fortified or fortifying soldiers of b next to a colony of a stand down (orders 0).
void nation_units_near_colonies_clear_orders(i16 a, i16 b);
// The automatic peace or war between two powers after a meeting.
void nations_update_relations(i16 a, i16 b);
void nations_change_relation(i16 a, i16 b);
