// The trial's calls into game modules. Point an entry at the call wrapper (call_<name>) when
// its owner lands, and delete its placeholder.
#include "trial_needs.h"

const trial_needs_table trial_needs_default = {
    trial_pending_report_score,
    trial_pending_nation_rivals_break_away,
    trial_pending_map_terrain_type,
    trial_pending_map_is_water,
};
trial_needs_table trial_needs = trial_needs_default;
