// The colony model's calls into other modules, through the table of colony_needs.h: the
// providers' call wrappers (adapted to the table's signed results, -1 for "none").
#include "colony_needs.h"

#include "glue_best_tile.h"
#include "glue_colony_jobs.h"
#include "glue_explore.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_production.h"
#include "glue_trade_route.h"

#include "glue_nation.h"
#include "glue_tribe_relations.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

// Connects the colony code to the map, unit, nation, village, message and production modules
// through one table of function pointers. Each adapter passes its arguments to a call wrapper and
// converts the result to the exact type its table entry declares. Colony code calls through the
// writable colony_needs, which starts as a copy of the constant default table, so a replaced entry
// affects every later call made through it. The adapters keep no state and test no arguments, so
// valid coordinates and indexes are up to the caller.
u16 needs_map_is_inner_tile(i16 x, i16 y) {
    return static_cast<u16>(call_map_is_inner_tile(x, y));
}
u16 needs_map_is_water(i16 x, i16 y) {
    return static_cast<u16>(call_map_is_water(x, y));
}
u8 needs_map_flags(i16 x, i16 y) {
    return static_cast<u8>(call_map_flags(x, y));
}
// The bits argument is a mask and set chooses the operation. Mine depletion passes 4 and 1 to mark
// a used-up deposit.
void needs_map_set_flags(i16 x, i16 y, u8 bits, u16 set) {
    call_map_set_flags(x, y, bits, set);
}
u8 needs_map_region(i16 x, i16 y) {
    return static_cast<u8>(call_map_region(x, y));
}
// The cast to i16 matters for "none": a word of FFFFh becomes -1, which callers can test as a
// negative number.
i16 needs_map_land_region(i16 x, i16 y) {
    return static_cast<i16>(call_map_land_region(x, y));
}
i16 needs_map_colony_nation(i16 x, i16 y) {
    return static_cast<i16>(call_map_colony_nation(x, y));
}
i16 needs_map_unit_nation(i16 x, i16 y) {
    return static_cast<i16>(call_map_unit_nation(x, y));
}
i16 needs_map_settlement_nation(i16 x, i16 y) {
    return static_cast<i16>(call_map_settlement_nation(x, y));
}
void needs_map_set_occupant_nation(i16 x, i16 y, i16 nation) {
    call_map_set_occupant_nation(x, y, nation);
}
u8 needs_map_visibility(i16 x, i16 y) {
    return static_cast<u8>(call_map_visibility(x, y));
}
u16 needs_map_has_rumour(i16 x, i16 y) {
    return static_cast<u16>(call_map_has_rumour(x, y));
}
// A tile without a resource gives -1, which matches neither deposit number in the depletion scan,
// so such tiles are skipped.
i16 needs_map_special_resource(i16 x, i16 y) {
    return static_cast<i16>(call_map_special_resource(x, y));
}
i16 needs_map_distance(i16 dx, i16 dy) {
    return static_cast<i16>(call_map_distance(dx, dy));
}
u16 needs_map_offset_within_radius(i16 dx, i16 dy, i16 level) {
    return static_cast<u16>(call_map_offset_within_radius(dx, dy, level));
}
// Starts a walk over the units of a tile: take this unit, then follow unit_next_on_tile until it
// gives -1.
i16 needs_unit_stack_at(i16 x, i16 y) {
    return static_cast<i16>(call_unit_stack_at(x, y));
}
i16 needs_unit_next_on_tile(i16 unit) {
    return static_cast<i16>(call_unit_next_on_tile(unit));
}
u16 needs_unit_can_join_colony(i16 unit) {
    return static_cast<u16>(call_unit_can_join_colony(unit));
}
// The result must stay signed. Completing a unit tests it for below 0 to learn that the unit table
// is full, and would otherwise count a unit that was never made.
i16 needs_unit_create(i16 type, i16 nation, i16 x, i16 y) {
    return static_cast<i16>(call_unit_create(type, nation, x, y));
}
void needs_unit_delete(i16 unit) {
    call_unit_delete(unit);
}
// The last argument is signed in the table but unsigned in the wrapper, so the cast keeps its 16
// bits and -1 would arrive as FFFFh.
void needs_tribe_change_alarm(i16 tribe, i16 nation, i16 amount, i16 reason) {
    call_tribe_change_alarm(tribe, nation, amount, static_cast<u16>(reason));
}
void needs_unit_use_up_moves(i16 unit) {
    call_unit_use_up_moves(unit);
}
void needs_unit_set_seen_by(i16 unit, i16 nation) {
    call_unit_set_seen_by(unit, nation);
}
void needs_message_show_game_text(u16 section) {
    call_message_show_game_text(section);
}
void needs_selected_colony_update() {
    call_selected_colony_update();
}
void needs_selected_colony_set_export(i16 good, i16 on) {
    call_selected_colony_set_export(good, on);
}
i16 needs_selected_colony_storage_capacity() {
    return call_selected_colony_storage_capacity();
}
i16 needs_place_colonist_on_best_tile(i16 colonist, i16 job) {
    return call_selected_colony_place_colonist_on_best_tile(colonist, job);
}

} // namespace

// The entries are matched to the struct by position alone, so their order must follow
// colony_needs.h. Swapping two neighbours with the same signature, such as map_is_inner_tile and
// map_is_water, would still compile and answer the wrong question. Wrappers listed directly
// already have the declared type; the lambdas capture nothing, which is what lets them convert to
// plain function pointers.
const colony_needs_table colony_needs_default = {
    needs_map_is_inner_tile,
    needs_map_is_water,
    needs_map_flags,
    needs_map_set_flags,
    needs_map_region,
    needs_map_land_region,
    needs_map_colony_nation,
    needs_map_unit_nation,
    needs_map_settlement_nation,
    needs_map_set_occupant_nation,
    needs_map_visibility,
    needs_map_has_rumour,
    needs_map_special_resource,
    needs_map_distance,
    needs_map_offset_within_radius,
    call_colony_reveal_area,
    needs_unit_stack_at,
    needs_unit_next_on_tile,
    needs_unit_can_join_colony,
    needs_unit_create,
    needs_unit_delete,
    needs_unit_use_up_moves,
    needs_unit_set_seen_by,
    [](i16 route) { call_trade_route_select(route); },
    [](i16 stop) { call_trade_route_select_stop(stop); },
    call_trade_route_delete_stop,
    [](i16 nation, i16 father) -> u16 { return call_nation_has_founding_father(nation, father); },
    [](i16 nation) -> i32 { return call_nation_gold(nation); },
    [](i16 nation, i32 amount) { call_nation_spend_gold(nation, amount); },
    [](i16 nation, i16 other) -> u8 {
        // Keeps only the low byte, as the table declares the relation as u8.
        return static_cast<u8>(call_nation_relation(nation, other));
    },
    call_village_find_nearest,
    call_village_land_price,
    needs_tribe_change_alarm,
    call_tribe_settlement_class,
    needs_message_show_game_text,
    call_selected_colony_approve_job_change,
    needs_selected_colony_update,
    needs_selected_colony_set_export,
    needs_selected_colony_storage_capacity,
    needs_place_colonist_on_best_tile,
};
// A copy by value: replacing an entry here leaves colony_needs_default unchanged, so assigning the
// default table again restores every entry.
colony_needs_table colony_needs = colony_needs_default;
