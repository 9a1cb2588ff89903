// The colony table and the selection; founding, joining and deleting colonies.
#include "colony_table.h"

#include "colony_needs.h"
#include "colony_record.h"
#include "game_header.h"
#include "map.h"
#include "map_layers.h"
#include "trade_route_record.h"
#include "unit.h"

#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_native_claims.h"

namespace {

// GAME.TXT section names in the data segment.
constexpr u16 SECTION_COLONYFLAG = 0x1A40;
constexpr u16 SECTION_TOOMANYCOLONIES = 0x1A4C;

constexpr i16 NO_DISTANCE = 9999;
constexpr i16 REGION_OF_TILE_COASTAL = -2;
constexpr i16 FATHER_REVEALS_COLONIES = 6;
constexpr i16 FATHER_LIBERTY_BONUS = 18;
constexpr i16 BUILDING_DOCKS = 6;
constexpr i16 BUILDING_TOWN_HALL = 9;
constexpr i16 BUILDING_WAREHOUSE = 15;
constexpr i16 BUILDING_CARPENTERS_SHOP = 35;
constexpr u8 OCEAN_REGION = 1;

i16 colony_count() {
    return game_header_colony_count();
}

bool colony_index_valid(i16 c) {
    return c >= 0 && c < colony_count();
}

void nation_colony_count_add(u8 nation, i16 delta) {
    const u16 at = static_cast<u16>(NATION_COLONY_COUNTS + nation);
    ds_write8(at, static_cast<u8>(ds_read8(at) + delta));
}

} // namespace

void colony_select(i16 i) {
    ds_write16(SELECTED_COLONY_INDEX, static_cast<u16>(i));
    u8 owned = 0;
    if (i < 0 || i >= colony_count()) {
        ds_write16(SELECTED_COLONY_POINTER, colony_record_offset(0));
    } else {
        const u16 c = static_cast<u16>(i);
        ds_write16(SELECTED_COLONY_POINTER, colony_record_offset(c));
        const u8 nation = colony_nation(c);
        owned =
            nation <= 3 && nation == game_header_viewing_nation() && player_controller(nation) == 0;
    }
    ds_write8(SELECTED_COLONY_PLAYER_OWNED, owned);
    ds_write16(COLONY_EMPTIED, 0);
    ds_write8(COLONY_REACH_VALID, 0);
}

i16 colony_at(i16 x, i16 y) {
    if (x <= 0 || x >= map_width() - 1 || y <= 0 || y >= map_height() - 1) return -1;
    const i16 owner = colony_needs.map_colony_nation(x, y);
    if (owner < 0 || owner > 3) return -1;
    for (i16 c = 0; c < colony_count(); ++c) {
        if (colony_x(static_cast<u16>(c)) == static_cast<u8>(x) &&
            colony_y(static_cast<u16>(c)) == static_cast<u8>(y))
            return c;
    }
    colony_needs.message_show_game_text(SECTION_COLONYFLAG);
    return -1;
}

i16 colony_find_nearest(i16 x, i16 y, i16 nation, i16 region) {
    const bool coastal_only = region == REGION_OF_TILE_COASTAL;
    if (coastal_only) region = colony_needs.map_land_region(x, y);
    i16 best = NO_DISTANCE;
    i16 result = -1;
    // Nothing in the walk writes the count. The distance is map_distance's, computed inline
    // (the search asks it of every colony).
    const i16 count = colony_count();
    for (i16 i = 0; i < count; ++i) {
        const u16 c = static_cast<u16>(i);
        if (nation >= 0 && static_cast<u8>(nation) != colony_nation(c)) continue;
        if (coastal_only && !(colony_request_flags(c) & COLONY_COASTAL)) continue;
        const i16 cx = colony_x(c), cy = colony_y(c);
        const i16 d =
            static_cast<i16>(map_distance_of(static_cast<i16>(x - cx), static_cast<i16>(y - cy)));
        // A farther colony changes nothing, whatever its region: the region (the dearer test)
        // is asked of the nearer ones alone.
        if (d > best) continue;
        if (region >= 0 && colony_needs.map_land_region(cx, cy) != region) continue;
        result = i;
        best = d;
    }
    ds_write16(NEAREST_DISTANCE, static_cast<u16>(best));
    call_colony_select(result);
    return result;
}

i16 colony_known_to_nation(i16 c, i16 n) {
    const u16 colony = static_cast<u16>(c);
    if (colony_nation(colony) == static_cast<u8>(n) || game_header_reveal_all() != 0 ||
        colony_seen_population(colony, static_cast<u16>(n)) != 0)
        return 1;
    return 0;
}

i16 selected_colony_liberty_percent() {
    const i32 bells = static_cast<i32>(ds_read32(selected_colony_field(COLONY_LIBERTY_BELLS)));
    const i32 divisor = selected_colony_liberty_divisor();
    // 32-bit signed arithmetic, wrapping as the game's does.
    i32 share = divisor > 0 ? static_cast<i32>(static_cast<u32>(bells) * 100u) / divisor : 0;
    const u8 nation = selected_colony_nation();
    if (nation <= 3 && colony_needs.nation_has_founding_father(nation, FATHER_LIBERTY_BONUS) &&
        nation_is_human(nation))
        share += 20;
    return static_cast<i16>(share > 100 ? 100 : share);
}

void colony_gun_type_set(i16 c, i16 s) {
    ds_write16(COLONY_GUN_RECORD, 0);
    ds_write8(COLONY_GUN_RECORD + 2, static_cast<u8>(c));
    ds_write8(COLONY_GUN_RECORD + 4, 0);
    ds_write8(COLONY_GUN_RECORD + 5, static_cast<u8>(s));
    ds_write8(COLONY_GUN_RECORD + 6, static_cast<u8>(s));
    ds_write8(COLONY_GUN_RECORD + 7, 0);
    ds_write8(COLONY_GUN_RECORD + 9, 1);
    ds_write8(COLONY_GUN_RECORD + 11, 0);
}

i16 colony_create(i16 nation, i16 x, i16 y, i16 unit) {
    if (colony_count() >= static_cast<i16>(COLONY_MAX)) {
        if (nation_is_human(nation)) colony_needs.message_show_game_text(SECTION_TOOMANYCOLONIES);
        return -1;
    }
    nation_colony_count_add(static_cast<u8>(nation), 1);
    const i16 index = colony_count();
    const u16 c = static_cast<u16>(index);
    game_header_set_colony_count(static_cast<i16>(index + 1));
    call_colony_select(index);
    map_tile_set_flags(x, y, static_cast<u8>(map_tile_flags(x, y) | MAP_FLAG_SETTLEMENT));

    colony_set_nation(c, static_cast<u8>(nation));
    colony_set_x(c, static_cast<u8>(x));
    colony_set_y(c, static_cast<u8>(y));
    colony_set_ai_flags(c, 0);
    colony_set_request_flags(c, 0);
    colony_set_plan_marks(c, 0);
    colony_set_storage_level(c, 0);
    colony_set_capitol_level(c, 0);
    colony_set_mine_wear(c, 0);
    colony_set_goods_made(c, 0);
    colony_set_population(c, 0);
    colony_set_work_timer(c, 0);
    colony_set_defenders_wanted(c, 0);
    colony_set_plan_count(c, 0);
    colony_set_wanted_cargo(c, 0xFF);
    colony_set_liberty_divisor(c, 100);
    colony_set_liberty_bells(c, 0);
    colony_set_hammers(c, 0);
    colony_set_reserved_word(c, 0);
    colony_set_exports(c, 0, 0);
    colony_set_exports(c, 1, 0);
    for (const i16 good : {1, 2, 3, 4, 6, 7, 9, 10, 11, 12})
        colony_needs.selected_colony_set_export(good, 1);
    for (u16 i = 0; i < 6; ++i) colony_set_buildings(c, i, 0);
    call_selected_colony_set_building(BUILDING_CARPENTERS_SHOP, 1);
    call_selected_colony_set_building(BUILDING_TOWN_HALL, 1);
    colony_needs.selected_colony_update();
    for (u16 good = 0; good < COLONY_GOODS; ++good) colony_set_stock(c, good, 0);
    for (u16 t = 0; t < COLONY_TILE_WORKERS; ++t) colony_set_tile_worker(c, t, 0xFF);

    if (unit >= 0) {
        const i16 n = call_selected_colony_tile_colonist_number(unit);
        if (n >= 0) {
            call_selected_colony_set_colonist_job(n, JOB_FARMER);
        } else {
            colony_set_population(c, 1);
            call_selected_colony_set_colonist_job(0, JOB_FARMER);
            call_selected_colony_set_colonist_specialty(0, SPECIALTY_NONE);
        }
    }
    call_selected_colony_compute_native_claims();
    colony_needs.selected_colony_update();
    for (u16 n = 0; n < 4; ++n) {
        colony_set_seen_population(c, n, 1);
        colony_set_seen_fort_level(c, n, 0);
    }
    if (call_tile_next_to_water(x, y) &&
        colony_needs.map_region(static_cast<i16>(ds_read16(WATER_TILE_X)),
                                static_cast<i16>(ds_read16(WATER_TILE_Y))) == OCEAN_REGION)
        colony_set_request_flags(c, static_cast<u8>(colony_request_flags(c) | COLONY_COASTAL));
    colony_set_production_code(c, (colony_request_flags(c) & COLONY_COASTAL) ? BUILDING_DOCKS
                                                                             : BUILDING_WAREHOUSE);
    for (i16 n = 0; n < 4; ++n) {
        if (colony_needs.nation_has_founding_father(n, FATHER_REVEALS_COLONIES))
            colony_needs.colony_reveal_area(index, n);
    }
    return index;
}

void colony_delete(i16 c) {
    // An index outside the table (from a saved game or a caller) changes nothing.
    if (!colony_index_valid(c)) return;
    const u16 colony = static_cast<u16>(c);
    nation_colony_count_add(colony_nation(colony), -1);
    colony_needs.map_set_flags(colony_x(colony), colony_y(colony), MAP_FLAG_SETTLEMENT, 0);
    const i16 count = colony_count();
    for (i16 j = c; j + 1 < count; ++j)
        mem_copy(DATA_SEGMENT, colony_record_offset(static_cast<u16>(j)), DATA_SEGMENT,
                 colony_record_offset(static_cast<u16>(j + 1)), COLONY_RECORD_SIZE);
    game_header_set_colony_count(static_cast<i16>(count - 1));

    if (game_header_trade_route_count() > 0) {
        for (i16 r = 0; r < game_header_trade_route_count(); ++r) {
            colony_needs.trade_route_select(r);
            const u16 route = static_cast<u16>(r);
            for (i16 s = static_cast<i16>(trade_route_stop_count(route) - 1); s >= 0; --s) {
                colony_needs.trade_route_select_stop(s);
                const u16 stop = trade_route_stop_colony(route, static_cast<u16>(s));
                if (stop == TRADE_ROUTE_EUROPE) continue;
                if (static_cast<i16>(stop) == c)
                    colony_needs.trade_route_delete_stop(s);
                else if (static_cast<i16>(stop) > c)
                    trade_route_set_stop_colony(route, static_cast<u16>(s),
                                                static_cast<u16>(stop - 1));
            }
        }
    }
    for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 0; --u) {
        const u16 unit = static_cast<u16>(u);
        if (unit_nation(unit) >= 4) continue;
        const i8 home = static_cast<i8>(unit_home(unit));
        if (home == c)
            unit_set_home(unit, 0xFF);
        else if (home > c)
            unit_set_home(unit, static_cast<u8>(home - 1));
    }
    // The game leaves -1 in its argument's word on the stack.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 4), 0xFFFF);
}

i16 colony_unit_join(i16 c, i16 unit) {
    if (!colony_index_valid(c)) return 1;
    call_colony_select(c);
    call_selected_colony_compute_native_claims();
    colony_needs.selected_colony_update();
    const i16 n = call_selected_colony_tile_colonist_number(unit);
    if (n < 0) return 1;
    return colony_needs.selected_colony_approve_job_change(n, JOB_FARMER);
}

void colony_unit_join_unchecked(i16 c, i16 unit) {
    if (!colony_index_valid(c)) return;
    call_colony_select(c);
    call_selected_colony_compute_native_claims();
    colony_needs.selected_colony_update();
    const i16 n = call_selected_colony_tile_colonist_number(unit);
    if (n >= 0) call_selected_colony_set_colonist_job(n, JOB_FARMER);
}

i16 colony_update_seen_by_nation(i16 c, i16 n) {
    const u16 colony = static_cast<u16>(c);
    colony_set_seen_population(colony, static_cast<u16>(n),
                               static_cast<u8>(colony_population(colony)));
    const i16 level = call_colony_building_level(c, 0);
    colony_set_seen_fort_level(colony, static_cast<u16>(n), static_cast<u8>(level));
    return level;
}
