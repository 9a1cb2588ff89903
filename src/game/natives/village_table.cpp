/*
 * Keeps the village records packed from index 0, and keeps the selection of one village and its
 * tribe that the other functions read back. Selecting a village also selects its tribe, so
 * creation, deletion and pricing start with a selection and then take the tribe from it. Deletion
 * slides later records down, which changes their indices; the home bytes of tribal units are
 * adjusted in the same step. The lookups return an index or -1, and the nearest search also moves
 * the selection when it finds a village.
 */
#include "village_table.h"

#include "game_header.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "map_layers.h"
#include "natives_text.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <algorithm>

namespace {

constexpr u8 UNIT_TRIBE_NATIONS = 0x0C; // nation nibble bits of the tribes (4-15)
constexpr u16 FATHER_LAND_FREE = 2;     // the founding father who makes land free
constexpr u16 ADVISOR_FOREIGN = 3;
constexpr i16 VILLAGE_NOBODY = -1;

u16 selected_tribe() {
    return ds_read16(TRIBE_SELECTED_INDEX);
}

// 2 x level + 3, or 3 x level + 4 for a capital.
i16 population_limit(u8 level, u8 flags) {
    return static_cast<i16>((flags & VILLAGE_CAPITAL) ? 3 * level + 4 : 2 * level + 3);
}

bool human_power(i16 n) {
    return n >= 0 && n <= 3 && player_controller(static_cast<u16>(n)) == PLAYER_HUMAN;
}

} // namespace

// The unsigned comparison catches negative values too: -1 becomes 65535 and selects record 0,
// while the index word still reads -1.
u16 tribe_select(i16 tribe) {
    ds_write16(TRIBE_SELECTED_INDEX, static_cast<u16>(tribe));
    const u16 t = static_cast<u16>(tribe) > TRIBE_COUNT - 1 ? 0 : static_cast<u16>(tribe);
    ds_write16(TRIBE_SELECTED_NATION, static_cast<u16>(t + TRIBE_FIRST_NATION));
    ds_write16(TRIBE_SELECTED_POINTER, tribe_record_offset(t));
    return tribe_record_offset(t);
}

// A negative index is stored and nothing more, so the record pointer and the selected tribe stay
// as they were. An index at or above the count points at record 0 and selects that village's
// tribe.
void village_select(i16 village) {
    ds_write16(SELECTED_VILLAGE_INDEX, static_cast<u16>(village));
    if (village < 0) return;
    const u16 v =
        village >= static_cast<i16>(ds_read16(VILLAGE_COUNT)) ? 0 : static_cast<u16>(village);
    ds_write16(SELECTED_VILLAGE_POINTER, village_record_offset(v));
    call_tribe_select(static_cast<i16>(village_nation(v) - TRIBE_FIRST_NATION));
}

i16 tribe_settlement_class(i16 tribe) {
    const u8 level = tribe_level(static_cast<u16>(tribe));
    if (level <= 1) return 1;
    return level == 2 ? 2 : 3;
}

i16 tribe_alarm(i16 tribe, i16 nation) {
    return tribe_alarm_field(static_cast<u16>(tribe), static_cast<u16>(nation));
}

i16 village_max_population(i16 village) {
    const u16 v = static_cast<u16>(village);
    return population_limit(tribe_level(static_cast<u16>(village_nation(v) - TRIBE_FIRST_NATION)),
                            village_flags(v));
}

i16 village_create(i16 nation, i16 x, i16 y) {
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    if (count > static_cast<i16>(VILLAGE_MAX) - 1) return VILLAGE_NOBODY;
    const u16 v = static_cast<u16>(count);
    // The count is raised before the selection; otherwise village_select would find the new index
    // out of range and point at record 0.
    ds_write16(VILLAGE_COUNT, static_cast<u16>(count + 1));
    call_village_select(count);
    // The selection above took the tribe from whatever nation the slot last held, so the new
    // village's own tribe is selected over it.
    call_tribe_select(static_cast<i16>(nation - TRIBE_FIRST_NATION));
    village_set_nation(v, static_cast<u8>(nation));
    village_set_x(v, static_cast<u8>(x));
    village_set_y(v, static_cast<u8>(y));
    // The flags still hold what the slot last held: the capital bit is set by the caller later,
    // so a fresh capital starts with the ordinary population.
    const u16 t = selected_tribe() > TRIBE_COUNT - 1 ? 0 : selected_tribe();
    village_set_population(v, static_cast<u8>(population_limit(tribe_level(t), village_flags(v))));
    village_set_mission(v, VILLAGE_NO_MISSION);
    village_set_growth(v, 0);
    map_tile_set_flags(x, y, static_cast<u8>(map_tile_flags(x, y) | MAP_FLAG_SETTLEMENT));
    call_map_set_occupant_nation(x, y, nation);
    village_set_flags(v, 0);
    village_set_failed_good(v, 0xFF);
    village_set_last_sold(v, 0xFF);
    village_set_last_bought(v, 0xFF);
    return count;
}

// Expects the index of a live village. The tile is read first, because the slide below overwrites
// the record. Nothing is selected again after the slide, so the selected index then names the
// record that moved into the slot.
void village_delete(i16 village) {
    call_village_select(village);
    const u16 v = static_cast<u16>(village);
    const i16 x = village_x(v), y = village_y(v);
    call_map_set_flags(x, y, MAP_FLAG_SETTLEMENT, 0);
    // Going from the last unit down keeps the indices still to visit below any unit deleted. Homes
    // above the removed village drop by one to follow their records: when village 5 goes, home 7
    // becomes 6. A home byte of 255 reads as -1 and is left alone.
    for (i16 u = static_cast<i16>(ds_read16(UNIT_COUNT) - 1); u >= 0; --u) {
        const u16 unit = static_cast<u16>(u);
        if (!(unit_nation_seen_by(unit) & UNIT_TRIBE_NATIONS)) continue;
        const i8 home = static_cast<i8>(unit_home(unit));
        if (home == village)
            call_unit_delete(u);
        else if (home > village)
            unit_set_home(unit, static_cast<u8>(home - 1));
    }
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    // Ascending order matters: each record is copied down before the next copy overwrites it.
    for (i16 i = static_cast<i16>(village + 1); i < count; ++i)
        mem_copy(DATA_SEGMENT, village_record_offset(static_cast<u16>(i - 1)), DATA_SEGMENT,
                 village_record_offset(static_cast<u16>(i)), VILLAGE_RECORD_SIZE);
    ds_write16(VILLAGE_COUNT, static_cast<u16>(count - 1));

    const u16 t = selected_tribe();
    const u16 counted = static_cast<u16>(TRIBE_VILLAGE_COUNTS + t);
    const u8 e = ds_read8(counted);
    ds_write8(counted, static_cast<u8>(e - 1));
    const u16 tribe = t > TRIBE_COUNT - 1 ? 0 : t;
    // e is the count before this removal, so 1 means the tribe has just lost its last village.
    if (e == 1) {
        tribe_set_flags(tribe, static_cast<u8>(tribe_flags(tribe) | TRIBE_EXTINCT));
        call_message_set_table_string(
            0, call_nation_adjective(static_cast<i16>(ds_read16(TRIBE_SELECTED_NATION))));
        call_message_show_with_advisor(NATIVES_TEXT_EXTINCT, ADVISOR_FOREIGN);
    } else if (e != 0) {
        // The tribe loses the village's share of its herds and horses, the share rounded
        // toward zero. A count already at 0 (a table out of step) takes no share: the game
        // would divide by zero.
        const i16 herds = tribe_horse_herds(tribe);
        const i16 horses = tribe_horses(tribe);
        // With e = 4, 10 herds lose 2 and keep 8, and 50 horses lose 12 and keep 38.
        tribe_set_horse_herds(tribe, static_cast<i8>(herds - herds / e));
        tribe_set_horses(tribe, static_cast<i16>(horses - horses / e));
    }
}

void tribe_delete_villages(i16 tribe) {
    // Each deletion moves only the records above v, which have been checked already; an upward
    // walk would skip the village that slides into the freed slot.
    for (i16 v = static_cast<i16>(ds_read16(VILLAGE_COUNT) - 1); v >= 0; --v)
        if (static_cast<i8>(village_nation(static_cast<u16>(v))) == tribe + TRIBE_FIRST_NATION)
            call_village_delete(v);
}

i16 village_at(i16 x, i16 y) {
    // The map answers first, so a tile without a village costs no walk through the table.
    if (static_cast<i16>(call_map_village_nation(x, y)) < 0) return VILLAGE_NOBODY;
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 v = 0; v < count; ++v)
        if (village_x(static_cast<u16>(v)) == static_cast<u8>(x) &&
            village_y(static_cast<u16>(v)) == static_cast<u8>(y))
            return v;
    return VILLAGE_NOBODY;
}

// A negative nation or region leaves that test out; nation is a nation id, not a tribe index. When
// nothing matches, the stored distance is 9999 and the selection stays as it was.
i16 village_find_nearest(i16 x, i16 y, i16 nation, i16 region) {
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    i16 best = VILLAGE_NO_DISTANCE, found = VILLAGE_NOBODY;
    const map_land_regions regions = map_land_regions_now(); // the walk writes nothing
    for (i16 i = 0; i < count; ++i) {
        const u16 v = static_cast<u16>(i);
        if (nation >= 0 && nation != village_nation(v)) continue;
        const i16 vx = village_x(v), vy = village_y(v);
        const i16 d =
            static_cast<i16>(map_distance_of(static_cast<i16>(x - vx), static_cast<i16>(y - vy)));
        // A farther village changes nothing, whatever its region: the region (the dearer test)
        // is asked of the nearer ones alone, inline as map_land_region answers it.
        if (d > best) continue;
        if (region >= 0 && region != static_cast<i16>(map_land_region_in(regions, vx, vy)))
            continue;
        found = i; // equal distances go to the later village
        best = d;
    }
    ds_write16(VILLAGE_NEAREST_DISTANCE, static_cast<u16>(best));
    if (found >= 0) call_village_select(found);
    return found;
}

// Difficulty raises a human's base by 2 a step and lowers a computer power's by 1. For a human
// with level 1, 2 sales, difficulty 2 and distance 3 the base is 10; 6 colonists take off 2, and 8
// x 65 = 520 before alarm, capital and halving.
i16 village_land_price(i16 village, i16 nation, i16 x, i16 y) {
    call_village_select(village);
    const u16 v = static_cast<u16>(village);
    const u16 t = selected_tribe() > TRIBE_COUNT - 1 ? 0 : selected_tribe();
    const i32 d = static_cast<i16>(call_map_distance_between(x, y, village_x(v), village_y(v)));
    const i32 level = tribe_level(t), sales = tribe_land_sales(t);
    const i32 difficulty = game_header_difficulty();
    const bool human = human_power(nation);
    // Computed in 32 bits and capped: with many sales, a resource, a high alarm and a capital
    // the game's 16-bit price would turn negative and pay the buyer.
    i32 base = human ? level + sales + 2 * difficulty - d + 6 : level + sales - d - difficulty + 12;
    const i32 factor = human ? 65 : 50;
    const i32 colonists = ds_read8(static_cast<u16>(NATIONS_COLONISTS + nation));
    // The discount rounds down: 9 colonists take off nothing, none at all takes off 5.
    if (colonists < 10) base -= (10 - colonists) / 2;
    if (static_cast<i16>(call_map_special_resource(x, y)) != -1) base *= 2;
    // The floor of 1 comes after the doubling, so a base of zero or less still yields one whole
    // factor.
    i32 price = std::max<i32>(base, 1) * factor;
    if (human) {
        const i16 alarm = static_cast<i16>(call_tribe_alarm(
            static_cast<i16>(ds_read16(TRIBE_SELECTED_INDEX)), game_header_current_nation()));
        price *= static_cast<i32>(call_percent_quarter(static_cast<u16>(alarm))) + 1;
    }
    if (village_flags(v) & VILLAGE_CAPITAL) price += price >> 1;
    // The halving comes after the capital's surcharge: 520 ends as 260 in an ordinary village and
    // 390 in a capital.
    price >>= 1;
    if (call_nation_has_founding_father(nation, FATHER_LAND_FREE)) return 0;
    return static_cast<i16>(std::min<i32>(price, LAND_PRICE_LIMIT));
}
