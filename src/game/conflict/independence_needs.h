// What independence calls in modules that are built elsewhere. Each group names its provider;
// pending_independence_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the war of independence (independence_war) ----
void nation_king_expand_ref(i16 nation);
void war_of_independence_turn(i16 nation);
