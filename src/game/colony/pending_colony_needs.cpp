// Placeholders for what the colony model needs of game modules not built yet (colony_needs.h),
// and the table of providers. When a provider is built, its entry becomes the call wrapper and
// its placeholder goes.
#include "colony_needs.h"
#include "placeholder.h"

namespace {
u16 map_is_inner_tile(i16, i16) {
    placeholder_stop("map_is_inner_tile"); // has no C function yet
}
u16 map_is_water(i16, i16) {
    placeholder_stop("map_is_water"); // has no C function yet
}
u8 map_flags(i16, i16) {
    placeholder_stop("map_flags"); // has no C function yet
}
void map_set_flags(i16, i16, u8, u16) {
    placeholder_stop("map_set_flags"); // has no C function yet
}
u8 map_region(i16, i16) {
    placeholder_stop("map_region"); // has no C function yet
}
i16 map_land_region(i16, i16) {
    placeholder_stop("map_land_region"); // has no C function yet
}
i16 map_colony_nation(i16, i16) {
    placeholder_stop("map_colony_nation"); // has no C function yet
}
i16 map_unit_nation(i16, i16) {
    placeholder_stop("map_unit_nation"); // has no C function yet
}
i16 map_settlement_nation(i16, i16) {
    placeholder_stop("map_settlement_nation"); // has no C function yet
}
void map_set_occupant_nation(i16, i16, i16) {
    placeholder_stop("map_set_occupant_nation"); // has no C function yet
}
u8 map_visibility(i16, i16) {
    placeholder_stop("map_visibility"); // has no C function yet
}
u16 map_has_rumour(i16, i16) {
    placeholder_stop("map_has_rumour"); // has no C function yet
}
i16 map_special_resource(i16, i16) {
    placeholder_stop("map_special_resource"); // has no C function yet
}
i16 map_distance(i16, i16) {
    placeholder_stop("map_distance"); // has no C function yet
}
u16 map_offset_within_radius(i16, i16, i16) {
    placeholder_stop("map_offset_within_radius"); // has no C function yet
}
void colony_reveal_area(i16, i16) {
    placeholder_stop("colony_reveal_area"); // has no C function yet
}
i16 unit_stack_at(i16, i16) {
    placeholder_stop("unit_stack_at"); // has no C function yet
}
i16 unit_next_on_tile(i16) {
    placeholder_stop("unit_next_on_tile"); // has no C function yet
}
u16 unit_can_join_colony(i16) {
    placeholder_stop("unit_can_join_colony"); // has no C function yet
}
i16 unit_create(i16, i16, i16, i16) {
    placeholder_stop("unit_create"); // has no C function yet
}
void unit_delete(i16) {
    placeholder_stop("unit_delete"); // has no C function yet
}
void unit_use_up_moves(i16) {
    placeholder_stop("unit_use_up_moves"); // has no C function yet
}
void unit_set_seen_by(i16, i16) {
    placeholder_stop("unit_set_seen_by"); // has no C function yet
}
void trade_route_select(i16) {
    placeholder_stop("trade_route_select"); // has no C function yet
}
void trade_route_select_stop(i16) {
    placeholder_stop("trade_route_select_stop"); // has no C function yet
}
void trade_route_delete_stop(i16) {
    placeholder_stop("trade_route_delete_stop"); // has no C function yet
}
u16 nation_has_founding_father(i16, i16) {
    placeholder_stop("nation_has_founding_father"); // has no C function yet
}
i32 nation_gold(i16) {
    placeholder_stop("nation_gold"); // has no C function yet
}
void nation_spend_gold(i16, i32) {
    placeholder_stop("nation_spend_gold"); // has no C function yet
}
u8 nation_relation(i16, i16) {
    placeholder_stop("nation_relation"); // has no C function yet
}
i16 village_find_nearest(i16, i16, i16, i16) {
    placeholder_stop("village_find_nearest"); // has no C function yet
}
i16 village_land_price(i16, i16, i16, i16) {
    placeholder_stop("village_land_price"); // has no C function yet
}
void tribe_change_alarm(i16, i16, i16, i16) {
    placeholder_stop("tribe_change_alarm"); // has no C function yet
}
i16 tribe_settlement_class(i16) {
    placeholder_stop("tribe_settlement_class"); // has no C function yet
}
void message_show_game_text(u16) {
    placeholder_stop("message_show_game_text"); // has no C function yet
}
i16 selected_colony_approve_job_change(i16, i16) {
    placeholder_stop("selected_colony_approve_job_change"); // has no C function yet
}
void selected_colony_update() {
    placeholder_stop("selected_colony_update"); // has no C function yet
}
void selected_colony_set_export(i16, i16) {
    placeholder_stop("selected_colony_set_export"); // has no C function yet
}
i16 selected_colony_storage_capacity() {
    placeholder_stop("selected_colony_storage_capacity"); // has no C function yet
}
i16 selected_colony_place_colonist_on_best_tile(i16, i16) {
    placeholder_stop("selected_colony_place_colonist_on_best_tile"); // has no C function yet
}
} // namespace

const colony_needs_table colony_needs_default = {
    map_is_inner_tile,
    map_is_water,
    map_flags,
    map_set_flags,
    map_region,
    map_land_region,
    map_colony_nation,
    map_unit_nation,
    map_settlement_nation,
    map_set_occupant_nation,
    map_visibility,
    map_has_rumour,
    map_special_resource,
    map_distance,
    map_offset_within_radius,
    colony_reveal_area,
    unit_stack_at,
    unit_next_on_tile,
    unit_can_join_colony,
    unit_create,
    unit_delete,
    unit_use_up_moves,
    unit_set_seen_by,
    trade_route_select,
    trade_route_select_stop,
    trade_route_delete_stop,
    nation_has_founding_father,
    nation_gold,
    nation_spend_gold,
    nation_relation,
    village_find_nearest,
    village_land_price,
    tribe_change_alarm,
    tribe_settlement_class,
    message_show_game_text,
    selected_colony_approve_job_change,
    selected_colony_update,
    selected_colony_set_export,
    selected_colony_storage_capacity,
    selected_colony_place_colonist_on_best_tile,
};
