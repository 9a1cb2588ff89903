// The default entries of map_view_needs (map_view_needs.h): what the map view's drawing calls
// in other modules.
#include "map_view_needs.h"

#include "glue_tribe_relations.h"
#include "glue_village_table.h"

#include "glue_cursor_blink.h"
#include "map_view_zoom.h"
#include "wide_mode.h"

const map_view_needs_table map_view_needs_default = {
    call_map_cursor_blink,
    wide_map_check_resize,
    wide_redirect_push,
    wide_redirect_pop,
    map_view_draw_terrain_zoomed,
    map_view_fill_margins,
    map_sprite_draw_reduced,
    call_village_most_threatening_nation,
    call_tribe_alarm,
};
map_view_needs_table map_view_needs = map_view_needs_default;
