// The trial's calls into game modules, through their call wrappers.
#include "trial_needs.h"

#include "glue_map.h"
#include "glue_nation_turn.h"
#include "glue_score.h"

const trial_needs_table trial_needs_default = {
    call_report_score,
    call_nation_rivals_break_away,
    call_map_terrain_type,
    call_map_is_water,
};
trial_needs_table trial_needs = trial_needs_default;
