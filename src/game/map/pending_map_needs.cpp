// Placeholders for what the map modules need of modules not built yet (map_needs.h); delete each
// with the change that builds its module, and point its map_needs entry at the call wrapper.
#include "map_needs.h"
#include "placeholder.h"

namespace {

void pending_debug_warning(u16, i16, i16, i16) {
    placeholder_stop("debug_warning"); // has no C function yet
}

void pending_keyboard_flush() {
    placeholder_stop("keyboard_flush"); // has no C function yet
}

void pending_game_save_slot(u16) {
    placeholder_stop("game_save_slot"); // has no C function yet
}

u16 pending_unit_stack_at(i16, i16) {
    placeholder_stop("unit_stack_at"); // has no C function yet
}

void pending_unit_stack_set_seen_by(i16, i16) {
    placeholder_stop("unit_stack_set_seen_by"); // has no C function yet
}

void pending_unit_stack_move_to(i16, i16, i16) {
    placeholder_stop("unit_stack_move_to"); // has no C function yet
}

void pending_ship_lift_with_passengers(i16) {
    placeholder_stop("ship_lift_with_passengers"); // has no C function yet
}

void pending_unit_use_up_moves(i16) {
    placeholder_stop("unit_use_up_moves"); // has no C function yet
}

u16 pending_map_open_tile_near_foreigners(i16, i16, i16) {
    placeholder_stop("map_open_tile_near_foreigners"); // has no C function yet
}

u16 pending_colony_at(i16, i16) {
    placeholder_stop("colony_at"); // has no C function yet
}

void pending_colony_update_seen_by_nation(i16, i16) {
    placeholder_stop("colony_update_seen_by_nation"); // has no C function yet
}

u16 pending_nation_has_founding_father(i16, i16) {
    placeholder_stop("nation_has_founding_father"); // has no C function yet
}

void pending_first_event_show(u16) {
    placeholder_stop("first_event_show"); // has no C function yet
}

void pending_map_view_redraw() {
    placeholder_stop("map_view_redraw"); // has no C function yet
}

void pending_map_tile_draw_number(i16, i16, i16, u16) {
    placeholder_stop("map_tile_draw_number"); // has no C function yet
}

} // namespace

const map_needs_table map_needs_default = {
    pending_debug_warning,
    pending_keyboard_flush,
    pending_game_save_slot,
    pending_unit_stack_at,
    pending_unit_stack_set_seen_by,
    pending_unit_stack_move_to,
    pending_ship_lift_with_passengers,
    pending_unit_use_up_moves,
    pending_map_open_tile_near_foreigners,
    pending_colony_at,
    pending_colony_update_seen_by_nation,
    pending_nation_has_founding_father,
    pending_first_event_show,
    pending_map_view_redraw,
    pending_map_tile_draw_number,
};
map_needs_table map_needs = map_needs_default;
