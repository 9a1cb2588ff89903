// The map modules' calls into other game modules.
#include "map_needs.h"

const map_needs_table map_needs_default = {
    map_needs_pending_debug_warning,
    map_needs_pending_keyboard_flush,
    map_needs_pending_game_save_slot,
};
map_needs_table map_needs = map_needs_default;
