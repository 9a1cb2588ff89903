// What the contacts call in modules that are built elsewhere. Each group names its provider;
// pending_diplomacy_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the negotiations between the powers ----
// A meeting of power a with power b (1 when one took place).
u16 nations_negotiate(i16 a, i16 b, i16 unit, i16 direction, i16 first);

// ---- provided by the natives (village trade) ----
// The selected village's two trade-value tables (16 words each at DS:9E58h and DS:9E78h).
void selected_village_compute_trade_values();
