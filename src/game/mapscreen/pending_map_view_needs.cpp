// Placeholders for what the map view's drawing needs of modules not built yet
// (map_view_needs.h); delete each with the change that builds its module, and point its
// map_view_needs entry at the call wrapper.
#include "map_view_needs.h"

#include "glue_tribe_relations.h"
#include "glue_village_table.h"

#include "glue_cursor_blink.h"
#include "message_needs.h"
#include "placeholder.h"

namespace {

u16 pending_wide_map_check_resize() {
    placeholder_stop("wide_map_check_resize"); // has no C function yet
}

void pending_map_view_draw_terrain_zoomed(i16, i16, i16, i16, i16) {
    placeholder_stop("map_view_draw_terrain_zoomed"); // has no C function yet
}

void pending_map_view_fill_margins() {
    placeholder_stop("map_view_fill_margins"); // has no C function yet
}

void pending_map_sprite_draw_reduced(u16, u16, u16, i16, i16) {
    placeholder_stop("map_sprite_draw_reduced"); // has no C function yet
}

} // namespace

const map_view_needs_table map_view_needs_default = {
    call_map_cursor_blink,
    pending_wide_map_check_resize,
    wide_redirect_push,
    wide_redirect_pop,
    pending_map_view_draw_terrain_zoomed,
    pending_map_view_fill_margins,
    pending_map_sprite_draw_reduced,
    call_village_most_threatening_nation,
    call_tribe_alarm,
};
map_view_needs_table map_view_needs = map_view_needs_default;
