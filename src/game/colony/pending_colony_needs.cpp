// Placeholders for what the colony model needs of game modules not built yet (colony_needs.h).
// When a provider is built, its entry in colony_needs_default becomes the call wrapper and its
// placeholder goes.
#include "colony_needs.h"
#include "placeholder.h"

i16 selected_colony_ai_exports(i16) {
    placeholder_stop("selected_colony_ai_exports"); // has no C function yet
}
