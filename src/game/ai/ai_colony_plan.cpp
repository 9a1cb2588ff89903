/*
 * Builds one turn's plan for a single colony by running six phases in a fixed order and then
 * handing over to the supplies, jobs and building stages. The phases pass results to each other
 * through 16-bit locals in a frame on the emulated stack, found from one shared base, and through
 * bytes of the selected colony's record. The setup phase must come first, because it selects the
 * colony and writes the position, region and tile count that the rest read. Threat and land counts
 * follow, and the wish flags are then derived from them.
 */
#include "ai_colony_plan.h"

#include "ai_colony_frame.h"
#include "ai_colony_helpers.h"
#include "ai_data.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_sites.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_combat_strength.h"
#include "glue_crt_string.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_native_claims.h"
#include "glue_production.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "unit.h"
#include "village_record.h"

#include <algorithm>
#include <cstdlib>

// Stack-segment offset that plays the part of BP while a plan runs. The accessors below are
// meaningful only between the point where ai_colony_plan sets it and the point where it puts the
// old value back.
u16 ai_colony_frame_base;

// A local is named by its distance below the base, so a larger number means a lower address. The
// stored word is read back as signed, which lets locals hold values such as -1.
i16 ai_colony_get(u16 local) {
    return static_cast<i16>(mem_read16(cpu.SS, static_cast<u16>(ai_colony_frame_base - local)));
}
void ai_colony_set(u16 local, i16 value) {
    mem_write16(cpu.SS, static_cast<u16>(ai_colony_frame_base - local), static_cast<u16>(value));
}
// The array's number locates element 0 and later elements lie at higher addresses, two bytes
// apart: element 3 of an array at 100 is at base - 94. The index is not checked, so callers must
// keep it within the array.
i16 ai_colony_get_at(u16 array, i16 k) {
    return static_cast<i16>(
        mem_read16(cpu.SS, static_cast<u16>(ai_colony_frame_base - array + 2 * k)));
}
void ai_colony_set_at(u16 array, i16 k, i16 value) {
    mem_write16(cpu.SS, static_cast<u16>(ai_colony_frame_base - array + 2 * k),
                static_cast<u16>(value));
}
u16 ai_colony_address(u16 local) {
    return static_cast<u16>(ai_colony_frame_base - local);
}

namespace {

constexpr u16 STACK_LOWERED = ACP_FRAME_BYTES + 4; // the frame, then DI and SI

i16 G(u16 local) {
    return ai_colony_get(local);
}
void S(u16 local, i16 v) {
    ai_colony_set(local, v);
}
// Wish bits as this plan sets them: 0x04 soldiers to spare, 0x08 fewer soldiers than the target,
// 0x10 room for colonists, 0x20 forest to clear, 0x40 defenders missing, 0x80 pioneer work to do.
// The byte is read afresh on each call, so a change made by one phase is seen by the next.
u8 flags() {
    return selected_colony_byte(COLONY_AI_FLAGS);
}
void set_flags(u8 v) {
    selected_colony_set_byte(COLONY_AI_FLAGS, v);
}
i16 colony_nation_of_plan() {
    return selected_colony_nation();
}
// The range test comes first so that tribes (4 and up) and -1 never reach the controller lookup.
bool human(i16 nation) {
    return nation >= 0 && nation <= 3 && player_controller(static_cast<u16>(nation)) == 0;
}
// A counter of the colony record that grows by one a plan up to 127.
void raise_counter(u16 field) {
    // The stop at 127 matters because pioneer_work reads the work timer as a signed byte; 128
    // would turn negative and look like no waiting at all.
    const u8 v = selected_colony_byte(field);
    if (v != 127) selected_colony_set_byte(field, static_cast<u8>(v + 1));
}

// Phase 1.
void set_up(u16 colony) {
    // Selection has to precede everything else here, since the selected_colony calls act on
    // whichever colony is current.
    call_colony_select(static_cast<i16>(colony));
    call_crt_memset(selected_colony_field(COLONY_EXPORTS), 0, 2);
    call_selected_colony_compute_native_claims();
    call_selected_colony_update();
    S(ACP_STORAGE_CAPACITY, call_selected_colony_storage_capacity());
    S(ACP_TOWN_HALL_LEVEL, call_selected_colony_town_hall_level());
    S(ACP_TILES_IN_REACH, ds_read8(static_cast<u16>(AI_REACH_COUNTS + G(ACP_TOWN_HALL_LEVEL))));
    raise_counter(COLONY_WORK_TIMER);
    raise_counter(COLONY_PLAN_COUNT);
    // Twenty is the lot that use_tools takes for a piece of work and that the plan buys at once.
    S(ACP_TOOLS_READY, selected_colony_stock(AI_GOOD_TOOLS) > 19 ? 1 : 0);
    S(ACP_X, selected_colony_x());
    S(ACP_Y, selected_colony_y());
    const i16 nation = colony_nation_of_plan();
    S(ACP_PLAN_NATION, nation);
    S(ACP_LAND_REGION, static_cast<i16>(call_map_land_region(G(ACP_X), G(ACP_Y))));
    S(ACP_REGION_STATE,
      ds_read8(static_cast<u16>(AI_REGION_STATE + 16 * nation + G(ACP_LAND_REGION))));
    S(ACP_DEFENDERS_MISSING, 0);
    S(ACP_THREAT, 0);
    S(ACP_ADJACENT_ENEMIES, 0);
    S(ACP_LUMBERJACK_PLACED, 0);
    S(ACP_LIBERTY, call_selected_colony_liberty_percent());
    const i16 population = selected_colony_population();
    // Adding 50 before dividing rounds to the nearest colonist: 7 colonists at 60 percent liberty
    // give (280 + 50) / 100 = 3. After independence is declared the count is 0.
    S(ACP_TORIES, ai_independence_declared()
                      ? 0
                      : static_cast<i16>((population * (100 - G(ACP_LIBERTY)) + 50) / 100));
    S(ACP_VILLAGE, call_village_find_nearest(G(ACP_X), G(ACP_Y), -1, G(ACP_LAND_REGION)));
    S(ACP_VILLAGE_DISTANCE, static_cast<i16>(ds_read16(NEAREST_DISTANCE)));
    if (G(ACP_VILLAGE) >= 0)
        S(ACP_ALARM, call_tribe_alarm(static_cast<i16>(ds_read16(AI_SELECTED_TRIBE)), nation));
}

// The threat that one unit of a foreign stack brings to the colony (phase 2, step 1.2).
i16 unit_threat(i16 u, i16 dx, i16 dy, bool settlement) {
    // Strength is adjusted by owner, halved in a settlement and then faded by distance. The caller
    // adds up the results over the whole stack.
    const i16 nation = colony_nation_of_plan();
    i16 s = call_unit_combat_strength(u, 1);
    if (unit_type_is_ship(unit_type(static_cast<u16>(u)))) return 0;
    const i16 owner = unit_nation(static_cast<u16>(u));
    if (owner <= 3) {
        // Strength of 1 or less counts as no threat, and this is settled before the human bonus. A
        // human unit of strength 5 then counts as 7.
        if (s <= 1) s = 0;
        if (human(owner)) s = static_cast<i16>(s + s / 2);
        // Counted before the settlement halving, so a strong unit inside a neighbouring settlement
        // still registers as adjacent.
        if (s != 0 && std::abs(dx) <= 1 && std::abs(dy) <= 1)
            S(ACP_ADJACENT_ENEMIES, static_cast<i16>(G(ACP_ADJACENT_ENEMIES) + 1));
    } else {
        // Tribes are numbered from 4 as nations but from 0 as tribes. A native unit counts only
        // when its tribe's alarm is above 24 and its home village's tension is above 127.
        const i16 alarm = call_tribe_alarm(static_cast<i16>(owner - 4), nation);
        S(ACP_ALARM, alarm);
        if (alarm <= 24) s = 0;
        if (village_tension(unit_home(static_cast<u16>(u)), static_cast<u16>(nation)) <= 127) s = 0;
    }
    if (settlement) s = static_cast<i16>(s / 2);
    const i16 d = static_cast<i16>(call_map_distance(dx, dy));
    // Weight falls by an eighth per step of distance: strength 6 gives 42 >> 3 = 5 at distance 1
    // and 18 >> 3 = 2 at distance 5. The shift is unsigned, so a distance above 8 would turn the
    // negative product into a huge threat.
    return static_cast<i16>(static_cast<u16>((8 - d) * s) >> 3);
}

// Phase 2.
void defenders_wanted(u16 colony) {
    const i16 nation = colony_nation_of_plan();
    const i16 x = G(ACP_X), y = G(ACP_Y);
    // Scans the 11 by 11 square around the colony and sums the threat of foreign stacks. Ownership
    // is tested on the first unit only, so a stack is taken to belong to one nation.
    for (i16 dy = -5; dy <= 5; ++dy)
        for (i16 dx = -5; dx <= 5; ++dx) {
            const i16 tx = static_cast<i16>(x + dx), ty = static_cast<i16>(y + dy);
            if (!call_map_is_inner_tile(tx, ty)) continue;
            i16 u = call_unit_stack_at(tx, ty);
            if (u < 0 || unit_nation(static_cast<u16>(u)) == nation) continue;
            const bool settlement = static_cast<i16>(call_map_settlement_nation(tx, ty)) >= 0;
            // The step limit ends the walk even if the tile's unit chain were to loop.
            for (i16 walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
                 u = call_unit_next_on_tile(u), ++walked)
                S(ACP_THREAT, static_cast<i16>(G(ACP_THREAT) + unit_threat(u, dx, dy, settlement)));
        }
    i16 threat = G(ACP_THREAT);
    // The building divides the threat but cannot push it below the smaller of the raw threat and
    // 16. A raw threat of 40 at level 2 becomes 13 and is lifted to 16, while a raw 10 stays 10.
    S(ACP_THREAT_FLOOR, std::min<i16>(threat, 16));
    const i16 level = call_selected_colony_building_level(0);
    threat = static_cast<i16>(threat / (level + 1));
    if (threat < G(ACP_THREAT_FLOOR)) threat = G(ACP_THREAT_FLOOR);
    S(ACP_THREAT, threat);
    selected_colony_set_byte(COLONY_THREAT, static_cast<u8>(threat / 8));

    const i16 n = static_cast<i16>(selected_colony_population() +
                                   static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE)));
    // Threat in eighths is held between (n - 1) / 2 and n / 2. For n = 8 that means 3 or 4
    // defenders; for an odd n both bounds agree, so 7 gives 3 whatever the threat.
    i16 wanted =
        std::min<i16>(std::max<i16>(static_cast<i16>(threat / 8), static_cast<i16>((n - 1) / 2)),
                      static_cast<i16>(n / 2));
    if (ai_independence_declared()) ++wanted;
    // Before any later adjustment this matters for n = 2, where the lower bound is 0 and a small
    // threat would leave the colony without a defender.
    if (G(ACP_ADJACENT_ENEMIES) != 0 && n >= 2 && wanted <= 0) wanted = 1;
    // The percentage is applied first and the strategy hook sees the scaled number: 3 at 150
    // percent arrives as 4. The clamp then keeps the hook's answer within 0 to 16, so it fits the
    // record's byte.
    if (ai_strategy_applies(nation)) {
        i32 v = wanted;
        const i32 k = ai_knob_value(nation, AI_KNOB_COLONY_DEFENDERS);
        if (k != 100) v = v * k / 100;
        v = ai_strategy_decide(nation, AI_DECIDE_DEFENDERS, static_cast<int>(v),
                               static_cast<int>(colony), 0);
        wanted = static_cast<i16>(std::clamp<i32>(v, 0, 16));
    }
    selected_colony_set_byte(COLONY_DEFENDERS_WANTED, static_cast<u8>(wanted));
    S(ACP_DEFENDERS_MISSING, wanted);

    for (i16 u = call_unit_stack_at(x, y), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked) {
        const u16 w = static_cast<u16>(u);
        if (unit_type_is_ship(unit_type(w))) continue;
        // Units here whose home byte has its high bit set are given this colony as home, before
        // the owned count below compares homes.
        if (unit_home(w) & 0x80) unit_set_home(w, static_cast<u8>(colony));
        // Armed land units fill the wanted posts one by one, and the count stops at 0 when there
        // are more units than posts.
        if (ai_unit_type_byte(w, AI_TYPE_ATTACK) > 1 && G(ACP_DEFENDERS_MISSING) != 0)
            S(ACP_DEFENDERS_MISSING, static_cast<i16>(G(ACP_DEFENDERS_MISSING) - 1));
    }
    i16 owned = 0;
    const i16 units = static_cast<i16>(ds_read16(UNIT_COUNT));
    for (i16 u = 0; u < units; ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_nation(w) == nation && unit_home(w) == colony &&
            !unit_type_is_ship(unit_type(w)) && ai_unit_type_byte(w, AI_TYPE_ATTACK) > 1)
            ++owned;
    }
    // Leaves out the soldiers that fill a wanted post on the tile. With 3 wanted, 2 present and 5
    // owned, 1 is missing and the result is 5 + 1 - 3 = 3.
    S(ACP_SOLDIERS_OWNED,
      static_cast<i16>(owned + G(ACP_DEFENDERS_MISSING) -
                       static_cast<i8>(selected_colony_byte(COLONY_DEFENDERS_WANTED))));
}

void add(u16 local, i16 k = 1) {
    S(local, static_cast<i16>(G(local) + k));
}

// Phase 3.
void survey() {
    for (u16 local :
         {ACP_POOR_TILES, ACP_UNUSABLE_TILES, ACP_WATER_TILES, ACP_FOREST_TILES,
          ACP_WORKED_WITHOUT_ROAD, ACP_GOOD_FARM_TILES, ACP_CLEARABLE_FOREST, ACP_WORKED_UNPLOWED})
        S(local, 0);
    const i16 cx = selected_colony_x(), cy = selected_colony_y();
    for (i16 i = 0; i < G(ACP_TILES_IN_REACH); ++i) {
        const i16 x = static_cast<i16>(cx + ai_reach_dx(i)),
                  y = static_cast<i16>(cy + ai_reach_dy(i));
        // From here on the frame's position is that of the tile last examined, which is why the
        // colony's own position is kept in cx and cy.
        S(ACP_X, x);
        S(ACP_Y, y);
        if (!call_map_is_inner_tile(x, y)) {
            add(ACP_UNUSABLE_TILES);
            add(ACP_POOR_TILES);
            continue;
        }
        const i16 t = static_cast<i16>(call_map_terrain_type(x, y));
        S(ACP_TERRAIN, t);
        if (t == 25 || t == 26) {
            add(ACP_POOR_TILES);
            add(ACP_WATER_TILES);
            add(ACP_UNUSABLE_TILES);
            add(ACP_GOOD_FARM_TILES);
        }
        if (t >= 8 && t <= 23) {
            add(ACP_FOREST_TILES);
            add(ACP_POOR_TILES);
            // The low three bits map both forest ranges, 8-15 and 16-23, onto types 0-7, so 13 and
            // 21 both look up type 5. The food of that type decides whether clearing would pay.
            if (ai_terrain_byte(static_cast<u16>(t & 7), AI_TERRAIN_FARMER_FOOD) > 2)
                add(ACP_CLEARABLE_FOREST);
        } else {
            // A yield of exactly 2 counts as neither good nor poor.
            const u8 food = ai_terrain_byte(static_cast<u16>(t), AI_TERRAIN_FARMER_FOOD);
            if (food > 2)
                add(ACP_GOOD_FARM_TILES);
            else if (food < 2)
                add(ACP_POOR_TILES);
        }
        // A high bit in the worker byte means that nobody works the tile. The road and plow counts
        // below therefore cover worked tiles only.
        if (selected_colony_byte(static_cast<u16>(COLONY_TILE_WORKER + i)) & 0x80) continue;
        const u8 f = call_map_flags(x, y);
        if ((f & 0x0A) == 0) add(ACP_WORKED_WITHOUT_ROAD);
        if (t <= 7 && (f & 0x40) == 0) add(ACP_WORKED_UNPLOWED);
    }
    // With this building colonists_wish subtracts nothing from the tiles in reach; the zero also
    // drops tiles off the map edge.
    if (call_current_colony_has_building(6)) S(ACP_UNUSABLE_TILES, 0);
}

// Phase 4, step 6: the soldier target by the region's flags, and a tribe made an enemy.
void region_and_tribe() {
    // Works on the target that wishes has just stored, and may lower it but never raises it.
    const i16 nation = colony_nation_of_plan();
    const i16 region = G(ACP_LAND_REGION);
    const u8 r = ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + region));
    if (r == 0) {
        if (G(ACP_REGION_STATE) != 0) S(ACP_SOLDIER_TARGET, 0);
        return;
    }
    if ((r & 1) == 0) return;
    if ((r & 0x06) != 0 && nation != 2) {
        S(ACP_SOLDIER_TARGET, std::min<i16>(G(ACP_SOLDIER_TARGET), 1));
        return;
    }
    const u8 field_attack =
        ds_read8(static_cast<u16>(AI_REGION_FIELD_ATTACK + 16 * nation + region));
    if (field_attack <= 1) return;
    // Both sides of the comparison are scaled, and nation 2 gets double on each: a field attack of
    // 3 counts as 12, or 24 for nation 2.
    i16 strength = static_cast<i16>(2 * ds_read16(static_cast<u16>(AI_ATTACK_TOTALS + 2 * nation)));
    i16 field = static_cast<i16>(4 * field_attack);
    if (nation == 2) {
        strength = static_cast<i16>(strength * 2);
        field = static_cast<i16>(field * 2);
    }
    const i16 t = static_cast<i16>(ds_read16(AI_SELECTED_TRIBE));
    // The tribe's strength may equal ours, but its defence in this region must be strictly below
    // the field value. Alarm under 26 still holds back every nation but 2.
    if (strength >= ds_read8(static_cast<u16>(AI_TRIBE_STRENGTHS + 4 + t)) &&
        ds_read8(static_cast<u16>(AI_STATS_DEFENCE + 16 * (4 + t) + region)) < field) {
        if (call_tribe_alarm(t, nation) < 26 && nation != 2) return;
        call_nations_add_relation_flags(nation,
                                        static_cast<i16>(ds_read16(AI_SELECTED_TRIBE_NATION)), 2);
    }
}

// Phase 4.
void wishes() {
    const i16 nation = colony_nation_of_plan();
    const i16 population = selected_colony_population();
    // Keeps the low three bits from the previous plan and clears the rest, which are worked out
    // again below.
    set_flags(static_cast<u8>(flags() & 0x07));
    const u8 request = selected_colony_byte(COLONY_REQUEST_FLAGS);
    // The request is used once: it becomes a wish and is erased. Above 31 colonists it is left
    // pending.
    if ((request & 0x10) && population <= 31) {
        set_flags(static_cast<u8>(flags() | 0x10));
        selected_colony_set_byte(COLONY_REQUEST_FLAGS, static_cast<u8>(request & ~0x10));
    }
    const i16 missing = G(ACP_DEFENDERS_MISSING);
    if (missing > 0) set_flags(static_cast<u8>(flags() | 0x40));
    const i16 m = static_cast<i8>(ds_read8(static_cast<u16>(AI_LEADER_TRAITS + 3 * nation + 2)));
    const i16 n = static_cast<i16>(population + static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE)));
    // The target grows with the colony and shrinks by one for every 128 turns. With n = 8, trait 0
    // and turn 200 the numerator is 12 - 0 - 1 = 11, so a divisor of 5 gives 2, and 6 with
    // defenders missing gives 1.
    i16 numerator = static_cast<i16>(n * 3 / 2 - m - (static_cast<u16>(ai_turn_number()) >> 7));
    i16 divisor = static_cast<i16>(m + 5);
    if (missing > 0) ++divisor;
    if (G(ACP_REGION_STATE) == 4) --divisor;
    if (G(ACP_REGION_STATE) == 0) numerator = static_cast<i16>(numerator + 2);
    if (G(ACP_REGION_STATE) == 3) numerator = static_cast<i16>(numerator + 1);
    // A saved militarism trait of -5 would divide by zero (-4 with a state-4 region):
    // the target is 0 then.
    S(ACP_SOLDIER_TARGET, divisor == 0 ? 0 : static_cast<i16>(numerator / divisor));
    region_and_tribe();
    const i16 owned = G(ACP_SOLDIERS_OWNED), target = G(ACP_SOLDIER_TARGET);
    if (owned < target) set_flags(static_cast<u8>(flags() | 0x08));
    // Leaves slack between wanting and shedding soldiers: at a target of 3, owning 2 asks for more
    // and 5 is a surplus, while 3 and 4 change nothing. At a target of 1 or less the slack is
    // gone.
    if (target + (target > 1 ? 1 : 0) < owned) set_flags(static_cast<u8>(flags() | 0x04));
    const i16 reach = G(ACP_TILES_IN_REACH);
    if (G(ACP_POOR_TILES) >= reach - 1 && G(ACP_FOREST_TILES) > 1)
        set_flags(static_cast<u8>(flags() | 0xA0));
    // Asks for one good farm tile per four colonists, rounded up, so 9 colonists need 3.
    if (G(ACP_GOOD_FARM_TILES) < (population + 3) / 4 && G(ACP_CLEARABLE_FOREST) != 0 &&
        G(ACP_FOREST_TILES) > 1)
        set_flags(static_cast<u8>(flags() | 0xA0));
    if (G(ACP_WORKED_WITHOUT_ROAD) != 0 || G(ACP_WORKED_UNPLOWED) != 0)
        set_flags(static_cast<u8>(flags() | 0x80));
}

// Phase 5.
void colonists_wish() {
    // Stored ahead of the early return because arm_one reads it for large colonies too.
    S(ACP_EXPANSION_SCORE,
      call_ai_nation_expansion_score(static_cast<u16>(colony_nation_of_plan())));
    const i16 population = selected_colony_population();
    if (population > 31) return;
    const i16 limit = call_selected_colony_population_limit();
    const u8 hall = static_cast<u8>(2 * G(ACP_TOWN_HALL_LEVEL));
    // Each town hall level allows two more colonists in both tests. With limit 8, level 1, 8 tiles
    // in reach and 1 unusable, the wish holds up to population 8, since 8 - 2 is below 7. The flag
    // is only added here, so a wish from a request survives.
    if (static_cast<u8>(population) < static_cast<u8>(limit + hall) &&
        static_cast<i8>(population - hall) < G(ACP_TILES_IN_REACH) - G(ACP_UNUSABLE_TILES))
        set_flags(static_cast<u8>(flags() | 0x10));
}

// Phase 6.
void specialty_counts() {
    // Fifty bytes are 25 words, one per specialty. The assigned table is cleared as well, so that
    // both start from zero.
    call_crt_memset(ai_colony_address(ACP_SPECIALTY_COUNTS), 0, 50);
    call_crt_memset(ai_colony_address(ACP_ASSIGNED), 0, 50);
    for (i16 i = 0; i < selected_colony_population(); ++i) {
        i16 s = call_selected_colony_colonist_specialty(i);
        // A specialty past the 25 counts (a leftover byte that a Colonists unit made from a
        // bare record brought into the colony) counts as a non-expert's: the game added one to
        // a word beyond the table, up into its caller's frame.
        if (!call_specialty_is_expert(s) || s >= 25) s = 19;
        ai_colony_set_at(ACP_SPECIALTY_COUNTS, s,
                         static_cast<i16>(ai_colony_get_at(ACP_SPECIALTY_COUNTS, s) + 1));
    }
}

} // namespace

// Keeps the caller's base and stack pointer in host variables, so a plan started inside another
// one has its own frame and the outer locals come back intact.
u16 ai_colony_plan(u16 colony) {
    const u16 saved_base = ai_colony_frame_base;
    const u16 sp = cpu.SP;
    // push bp; mov bp, sp; sub sp, 448; push di; push si
    ai_colony_frame_base = static_cast<u16>(sp - 2);
    mem_write16(cpu.SS, ai_colony_frame_base, cpu.BP);
    mem_write16(cpu.SS, static_cast<u16>(ai_colony_frame_base - ACP_FRAME_BYTES - 2), cpu.DI);
    mem_write16(cpu.SS, static_cast<u16>(ai_colony_frame_base - ACP_FRAME_BYTES - 4), cpu.SI);
    // Lowering SP below the frame and the two saved registers keeps pushes by called code from
    // overwriting the locals.
    cpu.SP = static_cast<u16>(ai_colony_frame_base - STACK_LOWERED);

    set_up(colony);
    defenders_wanted(colony);
    survey();
    wishes();
    colonists_wish();
    specialty_counts();
    ai_colony_plan_supplies(colony);
    ai_colony_plan_jobs(colony);
    ai_colony_plan_building(colony);

    // Restoring SP releases the frame, so no local may be read after this.
    cpu.SP = sp;
    ai_colony_frame_base = saved_base;
    return 0;
}
