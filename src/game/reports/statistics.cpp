/*
 * Rebuilds the planning tables of one European power or one tribe by walking the whole unit,
 * colony and village tables. For a power, the tables are cleared first, then units and colonies
 * are added, then villages are marked, and last come the figures that need finished colony counts:
 * regions without a colony and the average colony size. Region presence, threat counters and
 * specialty counts exist once, so they describe the nation gathered last and must be read before
 * the next one is gathered. Gathering also writes back into the records, filling in missing unit
 * homes and refreshing the threat bits of colonies.
 */
#include "statistics.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_combat_strength.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_path_local.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "names.h"
#include "path_regions.h"
#include "score_text.h"
#include "unit.h"
#include "village_record.h"

namespace {

// Equals the row stride of the units-by-type table; type 19 of power n would land on type 0 of
// power n + 1.
constexpr u16 UNIT_TYPES_COUNTED = 19;
constexpr u8 UNIT_PLACE_INBOUND = 240;   // + nation; 244 + nation the other inbound lane
constexpr u8 UNIT_PLACE_INBOUND_2 = 244; // + nation
// The radius bounds the square of tiles searched, the steps bound the ship's path: a ship two
// tiles away behind a headland, with eight steps to go, is found but does not count.
constexpr i16 THREAT_RADIUS = 5;
constexpr i16 THREAT_STEPS = 5;
// The local search's limit for a ship's way to a colony: as the coarse searches give it, far
// above the five steps that count.
constexpr i16 THREAT_SEARCH_LIMIT = 18;
// The test is strictly greater, so a region needs at least 8 good tiles to count.
constexpr i16 REGION_TILES_WORTH_A_COLONY = 7;
constexpr u8 PLAN_ATTACK = 'A';
constexpr u8 PLAN_GUARD = 'G';

// The plain counter: 255 + 1 wraps to 0, unlike byte_add_capped, so which helper a table uses
// decides how it overflows.
void byte_increment(u16 at) {
    ds_write8(at, static_cast<u8>(ds_read8(at) + 1));
}
void byte_add_capped(u16 at, i16 amount) {
    call_byte_add_capped(at, static_cast<u16>(amount));
}
void byte_set_bits(u16 at, u8 bits) {
    ds_write8(at, static_cast<u8>(ds_read8(at) | bits));
}
// The nation is only part of this byte, so it must be masked before being compared with a nation
// number.
u16 unit_owner(u16 u) {
    return unit_nation_seen_by(u) & UNIT_NATION_MASK;
}

// Clears the rows of power n and also the presence bytes shared by all powers. The running count
// of empty regions is left alone, because it accumulates from one gathering to the next.
void clear_nation_tables(u16 n) {
    ds_write16(static_cast<u16>(STATS_ATTACK + 2 * n), 0);
    for (u16 base : {STATS_UNITS, STATS_COLONIES, STATS_FREE_COLONISTS, STATS_COLONY_PEOPLE,
                     STATS_COLONISTS, STATS_DEFENCE, STATS_HOLDS, STATS_SHIPS, STATS_ARMED_SHIPS,
                     STATS_FIELD_FORCE, STATS_SHIPS_INBOUND, STATS_UNITS_IN_EUROPE})
        ds_write8(static_cast<u16>(base + n), 0);
    // Each power has its own row of 19 bytes: for n = 2 the fill starts 38 bytes into the table
    // and leaves the neighbouring rows intact.
    mem_fill(DATA_SEGMENT, static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * n),
             0, STATS_UNITS_BY_TYPE_STRIDE);
    ds_write16(static_cast<u16>(STATS_AVERAGE_COLONY + 2 * n), 0);
    // Not indexed by power: the bits are set relative to n ("foreign" means not n), so those of
    // the previous power must go.
    mem_fill(DATA_SEGMENT, STATS_REGION_PRESENCE, 0, STATS_REGIONS);
    for (u16 base : {STATS_REGION_DEFENCE, STATS_REGION_UNITS, STATS_REGION_COLONIES,
                     STATS_REGION_COLONISTS, STATS_REGION_ATTACK, STATS_REGION_FIELD_FORCE})
        mem_fill(DATA_SEGMENT, stats_region_byte(base, n, 0), 0, STATS_REGIONS);
}

// Step 2: one unit of the table, owned by n or not.
void gather_unit(u16 n, u16 u) {
    // May lie outside 0-15; such a unit still counts in the power's totals, but with_region keeps
    // it out of every per-region table.
    const i16 r = call_unit_land_region(static_cast<i16>(u));
    const u16 owner = unit_owner(u);
    const bool with_region = r >= 0 && r < static_cast<i16>(STATS_REGIONS);
    const u16 region = static_cast<u16>(r);
    if (owner != n) {
        // Only the powers 0-3 mark a region as having foreign units; tribes are numbered from 4
        // and leave no mark here.
        if (owner < 4 && with_region)
            byte_set_bits(STATS_REGION_PRESENCE + region, PRESENCE_FOREIGN_UNIT);
        return;
    }
    const u8 t = unit_type(u);
    const u8 x = unit_x(u), y = unit_y(u);
    const bool ship = unit_type_is_ship(t);
    if (t < UNIT_TYPES_COUNTED)
        byte_add_capped(static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * n + t),
                        1);
    if (!ship) {
        if (x == UNIT_PLACE_EUROPE + n) byte_increment(STATS_UNITS_IN_EUROPE + n);
        // Marks a region held by a dug-in land unit outside any colony: combat value 2 or more,
        // fortifying or fortified, and no colony on its tile.
        if (unit_type_record_field(t, UNIT_TYPE_COMBAT) >= 2 &&
            (unit_orders(u) == UNIT_ORDERS_FORTIFY || unit_orders(u) == UNIT_ORDERS_FORTIFIED) &&
            static_cast<i16>(call_map_colony_nation(x, y)) < 0 && with_region)
            byte_set_bits(STATS_REGION_PRESENCE + region, PRESENCE_FORTIFIED);
    } else {
        // The nation is encoded in the x coordinate: for n = 1 an inbound ship stands at x 241 or
        // 245.
        if (x == UNIT_PLACE_INBOUND + n || x == UNIT_PLACE_INBOUND_2 + n)
            byte_increment(STATS_SHIPS_INBOUND + n);
        byte_add_capped(STATS_HOLDS + n, unit_type_record_field(t, UNIT_TYPE_HOLDS));
        byte_add_capped(STATS_SHIPS + n, 1);
        if (unit_type_record_field(t, UNIT_TYPE_ATTACK) != 0) byte_increment(STATS_ARMED_SHIPS + n);
    }
    // A home byte of 128-255 reads as negative, meaning no home. This changes the unit record
    // itself, so gathering is not a read-only operation.
    if (static_cast<i8>(unit_home(u)) < 0) unit_set_home(u, static_cast<u8>(call_colony_at(x, y)));
    byte_increment(STATS_UNITS + n);
    if (with_region) byte_increment(stats_region_byte(STATS_REGION_UNITS, n, region));
    if (t == UNIT_COLONISTS) byte_increment(STATS_FREE_COLONISTS + n);
    // Units with a job add to the same colonist totals that gather_colony later raises by each
    // colony's population, so the totals are complete only after both loops.
    if (call_unit_job(static_cast<i16>(u)) >= 0) {
        byte_add_capped(STATS_COLONISTS + n, 1);
        if (with_region) byte_add_capped(stats_region_byte(STATS_REGION_COLONISTS, n, region), 1);
    }
    // Ships are already counted by holds, number and arms; what follows is land strength only.
    if (ship) return;
    const i16 d = call_unit_combat_strength(static_cast<i16>(u), 0);
    byte_add_capped(STATS_DEFENCE + n, d);
    if (with_region) byte_add_capped(stats_region_byte(STATS_REGION_DEFENCE, n, region), d);
    const i16 a = call_unit_combat_strength(static_cast<i16>(u), 1);
    const u16 attack = static_cast<u16>(STATS_ATTACK + 2 * n);
    // The power's attack is a 16-bit sum while the region's is a byte that stops at 255. Two units
    // of 200 in one region give 400 here but 255 there, so the regional bytes need not add up to
    // this total.
    ds_write16(attack, static_cast<u16>(ds_read16(attack) + a));
    if (with_region) byte_add_capped(stats_region_byte(STATS_REGION_ATTACK, n, region), a);
    const u8 plan = unit_plan_letter(u);
    // For a human player only units off settlements count. For other controllers a unit inside a
    // settlement counts too, unless its plan letter is A or G, so a garrison without either letter
    // is treated as free to move.
    if (static_cast<i16>(call_map_settlement_nation(x, y)) < 0 ||
        (player_controller(n) != PLAYER_HUMAN && plan != PLAN_ATTACK && plan != PLAN_GUARD)) {
        byte_add_capped(STATS_FIELD_FORCE + n, a);
        if (with_region) byte_add_capped(stats_region_byte(STATS_REGION_FIELD_FORCE, n, region), a);
    }
}

// Step 4b: the armed ships of other nations near colony c; its +27 bits.
u8 colony_threats(u16 n, u16 c) {
    // Collected over the whole 11 by 11 square, so one colony can end up with both bits.
    u8 bits = 0;
    const i16 cx = colony_x(c), cy = colony_y(c);
    for (i16 dy = -THREAT_RADIUS; dy <= THREAT_RADIUS; ++dy) {
        for (i16 dx = -THREAT_RADIUS; dx <= THREAT_RADIUS; ++dx) {
            const i16 x = static_cast<i16>(cx + dx), y = static_cast<i16>(cy + dy);
            if (!call_map_is_inner_tile(x, y)) continue;
            i16 u = call_unit_stack_at(x, y);
            // Only the first unit's owner is tested, and it decides for the whole stack.
            if (u < 0 || unit_owner(static_cast<u16>(u)) == n) continue;
            // The step limit ends the walk even if a damaged chain of units loops back on itself.
            for (i16 walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
                 u = call_unit_next_on_tile(u), ++walked) {
                const u8 t = unit_type(static_cast<u16>(u));
                if (!unit_type_is_ship(t) || unit_type_record_field(t, UNIT_TYPE_ATTACK) == 0)
                    continue;
                // The colony's y comes last, after the limit and the flag, so the arguments must
                // not be reordered into coordinate pairs. A negative result is rejected below
                // along with paths of more than 5 steps.
                const i16 steps = static_cast<i16>(
                    call_path_local_distance(x, y, cx, THREAT_SEARCH_LIMIT, 1, cy));
                if (steps < 0 || steps > THREAT_STEPS) continue;
                bits |= t == UNIT_PRIVATEER ? COLONY_THREAT_PRIVATEER : COLONY_THREAT_ARMED_SHIP;
            }
        }
    }
    return bits;
}

// Adds one colony to the tables of n, or only marks the region if another nation owns it. It
// expects the threat counters to be zeroed beforehand and leaves a sum, not yet an average, in the
// average word.
void gather_colony(u16 n, u16 c) {
    call_colony_select(static_cast<i16>(c));
    const i16 r = static_cast<i16>(call_map_land_region(colony_x(c), colony_y(c)));
    const bool with_region = r >= 0 && r < static_cast<i16>(STATS_REGIONS);
    const u16 region = static_cast<u16>(r);
    if (colony_nation(c) != n) {
        if (with_region) byte_set_bits(STATS_REGION_PRESENCE + region, PRESENCE_FOREIGN_COLONY);
        return;
    }
    const i16 p = static_cast<i8>(colony_population(c));
    byte_increment(STATS_COLONIES + n);
    // Holds the exact sum of populations until nation_gather_statistics divides it. The capped
    // byte of colony people cannot serve for this, since it stops at 255.
    const u16 sum = static_cast<u16>(STATS_AVERAGE_COLONY + 2 * n);
    ds_write16(sum, static_cast<u16>(ds_read16(sum) + p));
    byte_add_capped(STATS_COLONISTS + n, p);
    byte_add_capped(STATS_COLONY_PEOPLE + n, p);
    if (with_region) {
        byte_increment(stats_region_byte(STATS_REGION_COLONIES, n, region));
        byte_add_capped(stats_region_byte(STATS_REGION_COLONISTS, n, region), p);
    }
    // Both threat bits are dropped before the new ones are put in, so a ship that has sailed away
    // stops being reported; the other flags of the byte are kept.
    const u8 flags =
        static_cast<u8>(colony_ai_flags(c) & ~(COLONY_THREAT_ARMED_SHIP | COLONY_THREAT_PRIVATEER));
    const u8 threats = colony_threats(n, c);
    colony_set_ai_flags(c, static_cast<u8>(flags | threats));
    // The two threats are tallied independently: a colony of 6 people with a privateer and another
    // armed ship near adds 1 colony and 6 people to both pairs.
    if (threats & COLONY_THREAT_PRIVATEER) {
        byte_increment(STATS_PRIVATEER_COLONIES);
        ds_write16(STATS_PRIVATEER_PEOPLE, static_cast<u16>(ds_read16(STATS_PRIVATEER_PEOPLE) + p));
    }
    if (threats & COLONY_THREAT_ARMED_SHIP) {
        byte_increment(STATS_THREATENED_COLONIES);
        ds_write16(STATS_THREATENED_PEOPLE,
                   static_cast<u16>(ds_read16(STATS_THREATENED_PEOPLE) + p));
    }
}

} // namespace

// Fills the single specialty table for one nation, from its units with a job and from the
// colonists inside its colonies. The table is cleared first, so a second call replaces the first
// nation's counts.
void nation_count_specialties(u16 nation) {
    mem_fill(DATA_SEGMENT, STATS_SPECIALTIES, 0, STATS_SPECIALTY_COUNT);
    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        if (unit_owner(static_cast<u16>(u)) != nation || call_unit_job(u) < 0) continue;
        // Read as signed, so a byte of 255 becomes -1 and fails the range check below.
        const i16 s = static_cast<i8>(unit_specialty(static_cast<u16>(u)));
        // A damaged saved game's specialty would count outside the table.
        if (score_specialty_valid(s)) byte_increment(static_cast<u16>(STATS_SPECIALTIES + s));
    }
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        if (colony_nation(static_cast<u16>(c)) != nation) continue;
        // The colonist query below takes no colony number and works on the selected colony, so
        // this must come first.
        call_colony_select(c);
        const i16 people = static_cast<i8>(colony_population(static_cast<u16>(c)));
        for (i16 i = 0; i < people; ++i) {
            const i16 s = call_selected_colony_colonist_specialty(i);
            if (score_specialty_valid(s)) byte_increment(static_cast<u16>(STATS_SPECIALTIES + s));
        }
    }
}

// The order matters: clearing precedes all counting, and the empty-region test and the division
// need the colony loop finished.
void nation_gather_statistics(u16 nation) {
    const u16 n = nation;
    clear_nation_tables(n);
    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) gather_unit(n, static_cast<u16>(u));

    ds_write16(STATS_THREATENED_COLONIES, 0); // both counters
    ds_write16(STATS_PRIVATEER_PEOPLE, 0);
    ds_write16(STATS_THREATENED_PEOPLE, 0);
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) gather_colony(n, static_cast<u16>(c));

    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        call_village_select(v);
        const i16 r = static_cast<i16>(
            call_map_land_region(village_x(static_cast<u16>(v)), village_y(static_cast<u16>(v))));
        if (r >= 0 && r < static_cast<i16>(STATS_REGIONS))
            byte_set_bits(static_cast<u16>(STATS_REGION_PRESENCE + r), PRESENCE_VILLAGE);
    }

    // Runs after the colony loop because it relies on the region's colony count. The result is
    // added to a word that is not reset here, so it grows with every gathering.
    for (u16 r = 0; r < STATS_REGIONS; ++r) {
        if (static_cast<i16>(ds_read16(static_cast<u16>(LAND_REGION_GOOD_TILES + 2 * r))) >
                REGION_TILES_WORTH_A_COLONY &&
            ds_read8(stats_region_byte(STATS_REGION_COLONIES, n, r)) == 0)
            ds_write16(STATS_EMPTY_REGIONS, static_cast<u16>(ds_read16(STATS_EMPTY_REGIONS) + 1));
    }

    // A power without colonies skips the division, which would be by zero, and keeps the 0 set at
    // the start. Otherwise the result is cut down: colonies of 5, 8 and 4 give 17 / 3 = 5.
    const i16 count = ds_read8(STATS_COLONIES + n);
    if (count != 0) {
        const u16 average = static_cast<u16>(STATS_AVERAGE_COLONY + 2 * n);
        ds_write16(average, static_cast<u16>(static_cast<i16>(ds_read16(average)) / count));
    }
}

// Tribe t is nation t + 4 in the records, since 0-3 are the powers, but its tables are indexed by
// t. The villages-per-region table is shared and keeps only the tribe gathered last.
void tribe_gather_statistics(u16 tribe) {
    const u16 t = tribe;
    ds_write8(STATS_TRIBE_ATTACK + t, 0);
    ds_write8(STATS_TRIBE_PEOPLE + t, 0);
    ds_write8(STATS_TRIBE_VILLAGES + t, 0);
    mem_fill(DATA_SEGMENT, stats_region_byte(STATS_TRIBE_REGION_ATTACK, t, 0), 0, STATS_REGIONS);
    mem_fill(DATA_SEGMENT, STATS_REGION_VILLAGES, 0, STATS_REGIONS);

    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        call_village_select(v);
        const u16 village = static_cast<u16>(v);
        if (village_nation(village) != t + 4) continue;
        byte_increment(STATS_TRIBE_VILLAGES + t);
        // A plain byte sum that wraps past 255, whereas the attack figures below stop there.
        ds_write8(STATS_TRIBE_PEOPLE + t,
                  static_cast<u8>(ds_read8(STATS_TRIBE_PEOPLE + t) + village_population(village)));
        const i16 r =
            static_cast<i16>(call_map_land_region(village_x(village), village_y(village)));
        if (r >= 0 && r < static_cast<i16>(STATS_REGIONS))
            byte_increment(static_cast<u16>(STATS_REGION_VILLAGES + r));
    }

    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        if (unit_owner(static_cast<u16>(u)) != t + 4) continue;
        const i16 a = call_unit_combat_strength(u, 1);
        byte_add_capped(STATS_TRIBE_ATTACK + t, a);
        const i16 r = call_unit_land_region(u);
        // A unit outside the 16 regions still counts in the tribe's total attack, but in no
        // region.
        if (r >= 0 && r < static_cast<i16>(STATS_REGIONS))
            byte_add_capped(stats_region_byte(STATS_TRIBE_REGION_ATTACK, t, static_cast<u16>(r)),
                            a);
    }
}
