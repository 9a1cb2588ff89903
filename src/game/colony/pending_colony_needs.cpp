// Placeholders for what the colony model needs of game modules not built yet (colony_needs.h).
// When a provider is built, its entry in colony_needs_default becomes the call wrapper and its
// placeholder goes.
#include "colony_needs.h"
#include "placeholder.h"

namespace colony_pending {

void trade_route_select(i16) {
    placeholder_stop("trade_route_select"); // has no C function yet
}
void trade_route_select_stop(i16) {
    placeholder_stop("trade_route_select_stop"); // has no C function yet
}
void trade_route_delete_stop(i16) {
    placeholder_stop("trade_route_delete_stop"); // has no C function yet
}

} // namespace colony_pending

void nation_add_liberty_bells(i16, i16) {
    placeholder_stop("nation_add_liberty_bells"); // has no C function yet
}
i16 selected_colony_ai_exports(i16) {
    placeholder_stop("selected_colony_ai_exports"); // has no C function yet
}
