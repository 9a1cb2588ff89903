/*
 * Answers the colony plan's questions about the selected colony and carries out some of its
 * wishes, such as setting a production or laying a road tile. The functions work directly on the
 * selected colony's record and on tables of the data segment, so the colony must be selected and
 * its production figures current before they are called. The road routine picks a neighbour at
 * random, follows the path search toward it and works the first bare tile with a temporary unit.
 */
#include "ai_colony_helpers.h"

#include "ai_data.h"
#include "colony_record.h"
#include "glue_ai_colony_helpers.h"
#include "glue_building.h"
#include "glue_map.h"
#include "glue_path_local.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "unit.h"

#include <cstdlib>

namespace {

void clear_production_mark() {
    selected_colony_set_byte(COLONY_REQUEST_FLAGS,
                             static_cast<u8>(selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x7F));
}

} // namespace

// Descends the family from n by recursion: the first level that can be built is stored, and the 0
// travels back up through the callers. A negative number or a standing building ends the descent
// with 1 and leaves the record unchanged.
u16 selected_colony_try_to_build(i16 n) {
    if (n < 0 || call_ai_current_colony_has_building(n)) return 1;
    if (call_selected_colony_can_build(n)) {
        selected_colony_set_byte(COLONY_PRODUCTION_CODE, static_cast<u8>(n));
        clear_production_mark();
        return 0;
    }
    if (call_selected_colony_try_to_build(building_type_previous(static_cast<u16>(n))) == 1)
        return 1;
    clear_production_mark();
    return 0;
}

u16 ai_colony_needs_better_factory(u16 r) {
    const u8 building = ai_factory_byte(r, 0);
    const u8 good = ai_factory_byte(r, 2);
    const i16 level = call_selected_colony_building_level(building);
    const u16 supply = static_cast<u16>(ai_production(good));
    const i16 stock = call_ai_colony_stock(good);
    i16 wanted = 0;
    // The wish follows the input good: 100 in stock or 8 produced call for level 3, 3 to 7
    // produced for level 2, less for none. A level 1 factory with a supply of 5 is therefore due.
    if (stock >= 100 || supply >= 8)
        wanted = 3;
    else if (supply >= 3)
        wanted = 2;
    return level < wanted ? 1 : 0;
}

u16 selected_colony_set_wanted_cargo(u16 g, u16 want) {
    const i16 cap = call_selected_colony_storage_capacity();
    if (call_ai_colony_stock(static_cast<i16>(g)) >= cap) want = 0;
    if (ai_production(g) != 0) want = 0;
    // A withdrawal clears the byte if it names g, so refusing one good leaves a wish for another
    // in place; 255 means none.
    if (want)
        selected_colony_set_byte(COLONY_WANTED_CARGO, static_cast<u8>(g));
    else if (selected_colony_byte(COLONY_WANTED_CARGO) == g)
        selected_colony_set_byte(COLONY_WANTED_CARGO, 255);
    return static_cast<u16>((cpu.AX & 0xFF00) | (g & 0xFF));
}

namespace {

// The walk of the local path search from the colony toward (tx, ty): the first tile on the way
// that has neither road nor settlement, or false when the walk ends without one. The search
// leads through a finite map, so a walk longer than the map's tiles cycles; it ends as a
// blocked path then.
bool road_walk(i16 x, i16 y, i16 tx, i16 ty, i16 &bx, i16 &by) {
    const i32 bound = static_cast<i32>(map_width()) * map_height();
    for (i32 steps = 0; steps < bound; ++steps) {
        const u16 d = call_path_local_search(x, y, 99);
        if (static_cast<i16>(d) < 0 || d == 8) return false;
        x = static_cast<i16>(x + map_direction_dx(d));
        y = static_cast<i16>(y + map_direction_dy(d));
        if (x == tx && y == ty) return false;
        if (static_cast<i16>(call_map_settlement_nation(x, y)) >= 0 ||
            (call_map_flags(x, y) & 0x0A))
            continue;
        bx = x;
        by = y;
        return true;
    }
    return false;
}

} // namespace

u16 ai_colony_build_road_to_neighbour() {
    const i16 x = selected_colony_x(), y = selected_colony_y();
    const i16 region = static_cast<i16>(call_map_land_region(x, y));
    const u8 nation = selected_colony_nation();
    const i16 count = ds_read8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 * nation + region));
    const i16 colonies = static_cast<i16>(ds_read16(COLONY_COUNT));
    if (count <= 1 || colonies <= 0) return 0;
    const i16 self = selected_colony_index();
    for (i16 i = 0; i < colonies; ++i) {
        const u16 c = static_cast<u16>(i);
        if (colony_nation(c) != nation || i == self) continue;
        const i16 cx = colony_x(c), cy = colony_y(c);
        if (static_cast<i16>(call_map_land_region(cx, cy)) != region) continue;
        // A neighbour is dropped when it is far on both axes: 8 across and 5 down still qualifies.
        if (std::abs(cx - x) > 6 && std::abs(cy - y) > 6) continue;
        // One chance in count - 1: with two colonies in the region the range is 0 to 0 and passes
        // for certain, with four it is one in three.
        if (call_random_between(0, static_cast<u16>(count - 2)) != 0) continue;
        ds_write16(AI_PATH_TARGET_X, static_cast<u16>(cx));
        ds_write16(AI_PATH_TARGET_Y, static_cast<u16>(cy));
        ds_write16(AI_PATH_WORD, 0xFFFF);
        ds_write16(AI_PATH_UNIT_TYPE, 1);
        ds_write16(AI_PATH_COST_ONE, 1);
        i16 bx = 0, by = 0;
        const bool found = road_walk(x, y, cx, cy, bx, by);
        // Reset before the result is tested, so the setting does not stay on after a failed walk.
        ds_write16(AI_PATH_COST_ONE, 0);
        if (!found) continue;
        const i16 owner = static_cast<i16>(call_map_owner_nation(bx, by));
        const i16 peace = static_cast<i16>(call_map_nation_at_peace_on_tile(bx, by, nation));
        if (!(owner < 0 || owner == nation) || !(peace < 0 || peace == nation)) continue;
        const u16 terrain = call_map_terrain_type(bx, by);
        // Too little work time ends the whole search with 0, not merely the attempt for this
        // neighbour.
        if (static_cast<i8>(selected_colony_byte(COLONY_WORK_TIMER)) <
            ai_terrain_byte(terrain, 4) + 2)
            return 0;
        // The unit exists for the length of the road call, so the colony does not keep it.
        const i16 u = call_colony_gun_unit_create(ds_read8(0x524E), bx, by, nation, 0);
        unit_set_turns(static_cast<u16>(u), 99);
        call_unit_work_road(u);
        call_colony_gun_unit_delete();
        return 1;
    }
    return 0;
}

i16 selected_colony_ai_exports(i16 g) {
    if (g <= 15 && g >= 0) {
        // The mask has bits 0, 5, 8, 14 and 15 set, which keeps back food, lumber, horses, tools
        // and muskets.
        if ((0xC121 >> g) & 1) return 0;
        if (g == AI_GOOD_ORE &&
            (call_ai_current_colony_has_building(3) || ai_production(AI_GOOD_TOOLS) != 0 ||
             ai_production(AI_GOOD_MUSKETS) != 0))
            return 0;
    }
    return 1;
}

u16 ai_current_colony_has_building(i16 n) {
    if (n < 0) return 0;
    // Eight buildings share a byte: building 37 is bit 5 of byte 4.
    const u8 bits = selected_colony_byte(static_cast<u16>(COLONY_BUILDINGS + n / 8));
    return (bits >> (n & 7)) & 1;
}

u16 ai_colony_map_owner_nation(i16 x, i16 y) {
    const u16 settlement = call_map_settlement_nation(x, y);
    return static_cast<i16>(settlement) >= 0 ? settlement : call_map_unit_nation(x, y);
}

i16 ai_colony_stock(i16 n) {
    return static_cast<i16>(
        ds_read16(selected_colony_field(static_cast<u16>(COLONY_STOCK + 2 * n))));
}

void ai_colony_mark_flag() {
    selected_colony_set_byte(COLONY_REQUEST_FLAGS,
                             static_cast<u8>(selected_colony_byte(COLONY_REQUEST_FLAGS) | 0x10));
}
