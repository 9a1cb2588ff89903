// Placeholders for what the world's making needs of the natives (worldgen_needs.h); delete each
// with the change that builds the natives, and point its entry at the call wrapper.
#include "worldgen_needs.h"

#include "placeholder.h"

namespace {

void pending_tribe_select(i16) {
    placeholder_stop("tribe_select"); // has no C function yet
}

i16 pending_village_create(i16, i16, i16) {
    placeholder_stop("village_create"); // has no C function yet
}

i16 pending_village_find_nearest(i16, i16, i16, i16) {
    placeholder_stop("village_find_nearest"); // has no C function yet
}

void pending_village_select(i16) {
    placeholder_stop("village_select"); // has no C function yet
}

} // namespace

const worldgen_needs_table worldgen_needs_default = {
    pending_tribe_select,
    pending_village_create,
    pending_village_find_nearest,
    pending_village_select,
};
worldgen_needs_table worldgen_needs = worldgen_needs_default;
