// Placeholders for the trade routes' hold loading and unloading (colony_screen_needs.h).
#include "colony_screen_needs.h"

#include "placeholder.h"

u16 unit_load_colony_goods(i16) {
    placeholder_stop("unit_load_colony_goods"); // has no C function yet
}

u16 unit_unload_all_cargo(i16, i16) {
    placeholder_stop("unit_unload_all_cargo"); // has no C function yet
}
