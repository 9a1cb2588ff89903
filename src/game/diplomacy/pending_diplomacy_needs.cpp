// Placeholders for what the contacts need of modules built elsewhere (diplomacy_needs.h).
// Delete each group when its provider exists.
#include "diplomacy_needs.h"

#include "placeholder.h"

void selected_village_compute_trade_values() {
    placeholder_stop("selected_village_compute_trade_values"); // has no C function yet
}
