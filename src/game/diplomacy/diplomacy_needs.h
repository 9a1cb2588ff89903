// What the contacts call in modules that are built elsewhere. Each group names its provider;
// pending_diplomacy_needs.cpp holds the placeholders until the provider exists, and the
// provider's change deletes its group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the natives (village trade) ----
// The selected village's two trade-value tables (16 words each at DS:9E58h and DS:9E78h).
void selected_village_compute_trade_values();
