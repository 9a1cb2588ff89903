// Placeholders for what the AI trial needs from game modules not built yet (trial_needs.h).
#include "placeholder.h"
#include "trial_needs.h"

u16 trial_pending_report_score(u16) {
    placeholder_stop("report_score"); // has no C function yet
}

void trial_pending_nation_rivals_break_away() {
    placeholder_stop("nation_rivals_break_away"); // has no C function yet
}

u16 trial_pending_map_terrain_type(i16, i16) {
    placeholder_stop("map_terrain_type"); // has no C function yet
}

u16 trial_pending_map_is_water(i16, i16) {
    placeholder_stop("map_is_water"); // has no C function yet
}
