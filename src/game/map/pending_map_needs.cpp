// Placeholders for what the map modules need of modules not built yet (map_needs.h); delete each
// with the change that builds its module, and point its map_needs entry at the call wrapper.
#include "map_needs.h"
#include "placeholder.h"

void map_needs_pending_debug_warning(u16, i16, i16, i16) {
    placeholder_stop("debug_warning"); // has no C function yet
}

void map_needs_pending_game_save_slot(u16) {
    placeholder_stop("game_save_slot"); // has no C function yet
}

void map_needs_pending_keyboard_flush() {
    placeholder_stop("keyboard_flush"); // has no C function yet
}
