// What the world's making needs of the natives (worldgen_needs.h): their call wrappers.
#include "worldgen_needs.h"
#include "glue_village_table.h"

namespace {

void needs_tribe_select(i16 tribe) {
    call_tribe_select(tribe);
}

} // namespace

const worldgen_needs_table worldgen_needs_default = {
    needs_tribe_select,
    call_village_create,
    call_village_find_nearest,
    call_village_select,
};
worldgen_needs_table worldgen_needs = worldgen_needs_default;
