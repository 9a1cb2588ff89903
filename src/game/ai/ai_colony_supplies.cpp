// Phases 7-10 of the colony plan: units on the tile join, one colonist is armed, the wanted
// goods and the musket surplus, tools, roads and pioneer work.
#include "ai_colony_frame.h"
#include "ai_colony_helpers.h"
#include "ai_data.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_colony_helpers.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"
#include "glue_map.h"
#include "glue_market.h"
#include "glue_random.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "unit.h"

#include <algorithm>

namespace {

i16 G(u16 local) {
    return ai_colony_get(local);
}
void S(u16 local, i16 v) {
    ai_colony_set(local, v);
}
u8 flags() {
    return selected_colony_byte(COLONY_AI_FLAGS);
}
// Works on the table that specialty_counts filled; units_join lowers its entries as replacements
// are used up.
i16 count_of(i16 s) {
    return ai_colony_get_at(ACP_SPECIALTY_COUNTS, s);
}
void set_count_of(i16 s, i16 v) {
    ai_colony_set_at(ACP_SPECIALTY_COUNTS, s, v);
}
i16 joinable() {
    return static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE));
}
bool human(i16 nation) {
    return nation >= 0 && nation <= 3 && player_controller(static_cast<u16>(nation)) == 0;
}
// Yields 0xFFFF for an unworked tile. Being unsigned, that value fails a test such as job <= 3 and
// must be excluded by hand from tests for jobs above 3.
u16 tile_worker_job(i16 k) {
    const u8 worker = selected_colony_byte(static_cast<u16>(COLONY_TILE_WORKER + k));
    return worker & 0x80 ? 0xFFFF : static_cast<u16>(call_selected_colony_colonist_job(worker));
}
// Takes up to 20 tools, so 35 leaves 15 and 14 leaves 0. Resetting the timer makes the next
// pioneer work wait its number of plans again.
void use_tools() {
    const i16 tools = selected_colony_stock(AI_GOOD_TOOLS);
    selected_colony_set_stock(AI_GOOD_TOOLS, static_cast<i16>(tools - std::min<i16>(tools, 20)));
    selected_colony_set_byte(COLONY_WORK_TIMER, 0);
}

// Phase 7.
void units_join() {
    // The tile count must be fresh, because units outside the colony are addressed by the indexes
    // that follow the population: with 5 colonists and 2 joinable units they are 5 and 6.
    call_selected_colony_count_tile_units();
    if (joinable() == 0 || (flags() & 0x10) == 0) return;
    i16 i = selected_colony_population();
    while (selected_colony_population() <= 31 && i < selected_colony_population() + joinable()) {
        const i16 job = call_selected_colony_colonist_job(i);
        const i16 s = call_selected_colony_colonist_specialty(i);
        bool join = false;
        if (job == 21 || job == 23) {
            // A soldier joins if he is an expert at something else and the colony has a non-expert
            // (19) or a specialist (21) to take the post, or if there are soldiers to spare.
            if ((call_specialty_is_expert(s) && s != 21 &&
                 (count_of(19) != 0 || count_of(21) != 0)) ||
                (flags() & 0x04)) {
                join = true;
                // The post he leaves is counted as missing. Clearing the surplus bit lets it
                // release one soldier per plan, and lowering a specialty count stops one
                // replacement from being counted for two soldiers.
                S(ACP_DEFENDERS_MISSING, static_cast<i16>(G(ACP_DEFENDERS_MISSING) + 1));
                selected_colony_set_byte(COLONY_AI_FLAGS, static_cast<u8>(flags() & ~0x04));
                if (count_of(21) != 0)
                    set_count_of(21, static_cast<i16>(count_of(21) - 1));
                else if (count_of(19) != 0)
                    set_count_of(19, static_cast<i16>(count_of(19) - 1));
            }
        } else if (job == 20) {
            // Such a unit is taken in when pioneer work waits for tools, or in any case when the
            // region state is 0. Marking tools as ready keeps the next one from joining for the
            // first reason and stops the later purchase.
            if (((flags() & 0x80) && G(ACP_TOOLS_READY) == 0) || G(ACP_REGION_STATE) == 0) {
                join = true;
                S(ACP_TOOLS_READY, 1);
            }
        } else if (job == 22) {
            join = G(ACP_REGION_STATE) == 0 || selected_colony_stock(AI_GOOD_HORSES) <= 51;
        } else if (job == 19) {
            join = true;
        }
        if (join) {
            // Giving job 18 is what makes the unit join. The scan then restarts at the first index
            // past the population, since that boundary moves with a join.
            call_selected_colony_set_colonist_job(i, 18);
            i = selected_colony_population();
        } else {
            ++i;
        }
    }
}

// Phase 8.
void arm_one() {
    // A colony of one is left alone, as sending out its last colonist would empty it.
    const i16 population = selected_colony_population();
    if (population <= 1) return;
    // The three choices below run in rising priority, each overwriting the job of the one before:
    // horses alone, then job 20, then muskets.
    S(ACP_JOB_TO_GIVE, 19);
    S(ACP_ARM, 0);
    const i16 horses = selected_colony_stock(AI_GOOD_HORSES);
    if (horses > 101 && (population > 9 || population >= call_selected_colony_population_limit()) &&
        (flags() & 0x10) == 0) {
        S(ACP_JOB_TO_GIVE, 22);
        S(ACP_ARM, 1);
    }
    S(ACP_RANDOM_SOLDIER, 0);
    // The random number is drawn only once the region and population tests pass, so reordering
    // these conditions would change the sequence of random numbers.
    if (G(ACP_REGION_STATE) == 0 && population >= 11 && call_random_between(0, 3) == 0 &&
        (flags() & 0x10) == 0) {
        S(ACP_RANDOM_SOLDIER, 1);
        const u16 nation = selected_colony_nation();
        if (ds_read8(static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * nation + UNIT_PIONEERS)) == 0 &&
            G(ACP_EXPANSION_SCORE) != 0 && selected_colony_stock(AI_GOOD_TOOLS) > 19) {
            S(ACP_JOB_TO_GIVE, 20);
            S(ACP_ARM, 1);
        }
    }
    // The mask 0x48 joins the two shortages, defenders missing and soldiers below target. The
    // random pick counts as a third reason, but 50 muskets are needed in every case.
    if (((flags() & 0x48) || G(ACP_RANDOM_SOLDIER)) &&
        selected_colony_stock(AI_GOOD_MUSKETS) > 49) {
        S(ACP_JOB_TO_GIVE, horses > 51 ? 23 : 21);
        S(ACP_ARM, 1);
    }
    if (G(ACP_ARM)) {
        // Jobs 21 and 23 share one specialty, so a specialist in 21 is the best match for either.
        const i16 wanted = G(ACP_JOB_TO_GIVE) == 23 ? 21 : G(ACP_JOB_TO_GIVE);
        S(ACP_WANTED_SPECIALTY, wanted);
        S(ACP_BEST_SCORE, -1);
        S(ACP_CHOSEN, -1);
        for (i16 i = 0; i < population; ++i) {
            const i16 s = call_selected_colony_colonist_specialty(i);
            S(ACP_SPECIALTY, s);
            i16 score;
            // A matching specialist scores 4, a non-expert 1 and another expert 0. For soldier
            // jobs with no defender missing, other experts get -99, which stays below the starting
            // best of -1 even with the bonuses that follow.
            if (s == wanted)
                score = 4;
            else if (!call_specialty_is_expert(s))
                score = 1;
            else if (wanted == 21 && (flags() & 0x40) == 0)
                score = -99;
            else
                score = 0;
            if (s == 25) score = static_cast<i16>(score + 1);
            if (s == 26) score = static_cast<i16>(score + 2);
            if (s == 27) continue;
            // With >= the last of several equal candidates wins.
            if (score >= G(ACP_BEST_SCORE)) {
                S(ACP_BEST_SCORE, score);
                S(ACP_CHOSEN, i);
            }
        }
        const i16 chosen = G(ACP_CHOSEN);
        if (chosen >= 0) {
            // The specialty tested is the last scanned colonist's, not the chosen one's.
            const i16 last = G(ACP_SPECIALTY);
            if (call_specialty_is_expert(last) && last != wanted)
                call_selected_colony_set_colonist_specialty(chosen, 28);
            call_selected_colony_set_colonist_job(chosen, G(ACP_JOB_TO_GIVE));
        }
    }
    // The chosen colonist may now stand outside as a unit, so the count from units_join is out of
    // date.
    call_selected_colony_count_tile_units();
}

// Phase 9.
void wanted_goods() {
    const i16 nation = selected_colony_nation();
    // Read as signed, since the trait can be negative: -1, 0 and 1 ask for muskets below 50, 100
    // and 150.
    const i16 aggression =
        static_cast<i8>(ds_read8(static_cast<u16>(AI_LEADER_TRAITS + 3 * nation)));
    auto muskets = [] { return selected_colony_stock(AI_GOOD_MUSKETS); };
    call_selected_colony_set_wanted_cargo(AI_GOOD_MUSKETS, muskets() < aggression * 50 + 100);
    // Read back now because the calls for other goods that follow can change this byte; the final
    // test needs to know whether muskets held it at first.
    const bool muskets_wanted = selected_colony_byte(COLONY_WANTED_CARGO) == AI_GOOD_MUSKETS;
    const bool trade = selected_colony_stock(AI_GOOD_TRADE_GOODS) <= 99 &&
                       ai_sell_price(nation, AI_GOOD_TRADE_GOODS) <= 3 &&
                       (selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x20);
    call_selected_colony_set_wanted_cargo(AI_GOOD_TRADE_GOODS, trade);
    call_selected_colony_set_wanted_cargo(AI_GOOD_HORSES,
                                          selected_colony_stock(AI_GOOD_HORSES) < 50);
    call_selected_colony_set_wanted_cargo(AI_GOOD_TOOLS,
                                          G(ACP_TOOLS_READY) == 0 && (flags() & 0x80));
    const i16 missing = G(ACP_DEFENDERS_MISSING);
    const u8 cargo = selected_colony_byte(COLONY_WANTED_CARGO);
    // Muskets are asked for again after the other goods. A missing defender with under 50 in stock
    // is enough; the weaker second reason gives way when tools hold the request.
    const bool again = (missing >= 1 && muskets() < 50) ||
                       ((selected_colony_byte(COLONY_DEFENDERS_WANTED) == 1 || (flags() & 0x08)) &&
                        muskets() <= 49 && cargo != AI_GOOD_TOOLS) ||
                       (muskets_wanted && cargo == AI_GOOD_MUSKETS);
    call_selected_colony_set_wanted_cargo(AI_GOOD_MUSKETS, again);
    const u16 surplus_at = ai_selected_power_field(73);
    // With nobody missing and at least 200 muskets, 50 are traded for one point in the nation's
    // byte, which stops at 20. A stock of 230 drops to 180, once per plan.
    if (missing == 0 && muskets() > 199 && ds_read8(surplus_at) <= 19) {
        ds_write8(surplus_at, static_cast<u8>(ds_read8(surplus_at) + 1));
        selected_colony_set_stock(AI_GOOD_MUSKETS, static_cast<i16>(muskets() - 50));
    }
    // Marks the cached reach tables as stale, ahead of the caching call that opens the next phase.
    ds_write8(COLONY_REACH_VALID, 0);
}

// Phase 10, step 4: the reach tile that most wants pioneer work, -1 when none.
i16 pioneer_tile() {
    const i16 cx = selected_colony_x(), cy = selected_colony_y();
    // These two locals still hold arm_one's result, so they must be reset before the scan.
    S(ACP_BEST_SCORE, -1);
    S(ACP_CHOSEN, -1);
    for (i16 i = 0; i < G(ACP_TILES_IN_REACH); ++i) {
        const i16 dx = ai_reach_dx(i), dy = ai_reach_dy(i);
        const i16 x = static_cast<i16>(cx + dx), y = static_cast<i16>(cy + dy);
        S(ACP_X, x);
        S(ACP_Y, y);
        // The reach table is indexed from 0, so an offset of -2 to 2 becomes 0 to 4. Tiles with a
        // non-zero entry are left out.
        if (!call_map_is_inner_tile(x, y) || call_map_is_water(x, y) ||
            colony_reach_entry(static_cast<i16>(dx + 2), static_cast<i16>(dy + 2)) != 0)
            continue;
        const i16 t = static_cast<i16>(call_map_terrain_type(x, y));
        const i16 resource = static_cast<i16>(call_map_special_resource(x, y));
        // A special resource replaces the terrain's worth instead of adding to it.
        i16 worth = resource != -1 ? ds_read8(static_cast<u16>(AI_RESOURCE_WORTH + resource))
                                   : ai_terrain_byte(static_cast<u16>(t), AI_TERRAIN_WORTH);
        const u8 f = call_map_flags(x, y);
        if ((flags() & 0x20) && t >= 8 && t <= 23) {
            worth = static_cast<i16>(worth * 2);
        } else {
            const u16 job = tile_worker_job(i);
            // Jobs 0 to 3 count as improved by a plow, other jobs by a road. Worked tiles still
            // lacking theirs count double.
            const bool improved = job <= 3 ? (f & 0x40) != 0 : (f & 0x0A) != 0;
            if (job != 0xFFFF && !improved) worth = static_cast<i16>(worth * 2);
            if ((f & 0x0A) && (f & 0x40)) continue;
        }
        const i16 claim = colony_claim_entry(static_cast<i16>(dx + 2), static_cast<i16>(dy + 2));
        i16 score = worth;
        if (claim >= 0) {
            // Calm tribes make a claimed tile less attractive and angry ones more so. At worth 8
            // with no resource and 500 gold, alarm 0 gives p = 8 and a score of 0, while alarm 10
            // gives p = -12 and a score of 20. From 2000 gold on, p is halved instead of doubled.
            i16 p = static_cast<i16>(4 - call_tribe_alarm(claim, G(ACP_PLAN_NATION)));
            if (resource != -1) p = static_cast<i16>(p * 2);
            if ((ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + G(ACP_LAND_REGION))) & 1) &&
                (selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x20) == 0) {
                if ((flags() & 0x20) == 0) continue;
                p = static_cast<i16>(p * 2);
            }
            if (ai_selected_power_gold() < 2000)
                p = static_cast<i16>(p * 2);
            else
                p = static_cast<i16>(p >> 1);
            score = static_cast<i16>(worth - p);
        }
        // The strict test keeps the first of equal tiles, and the start at -1 means that a tile
        // with a negative score is never chosen.
        if (G(ACP_BEST_SCORE) < score) {
            S(ACP_BEST_SCORE, score);
            S(ACP_CHOSEN, i);
        }
    }
    return G(ACP_CHOSEN);
}

// Phase 10, step 5: pioneer work on the chosen reach tile.
void pioneer_work(i16 chosen) {
    const i16 nation = selected_colony_nation();
    const i16 x = static_cast<i16>(selected_colony_x() + ai_reach_dx(chosen));
    const i16 y = static_cast<i16>(selected_colony_y() + ai_reach_dy(chosen));
    S(ACP_X, x);
    S(ACP_Y, y);
    bool ok = true;
    // Any neighbouring tile owned by a human player blocks the work, unless the tile itself
    // already belongs to this nation. The loop also reuses the frame's nation local, so the
    // colony's nation is held in a variable.
    for (u16 d = 0; d < 8; ++d) {
        const i16 owner = static_cast<i16>(call_map_owner_nation(
            static_cast<i16>(x + map_direction_dx(d)), static_cast<i16>(y + map_direction_dy(d))));
        S(ACP_PLAN_NATION, owner);
        if (human(owner)) ok = false;
    }
    if (static_cast<i16>(call_map_owner_nation(x, y)) == nation) ok = true;
    if (!ok) return;
    const i16 t = static_cast<i16>(call_map_terrain_type(x, y));
    S(ACP_CLEARING, (t >= 8 && t <= 23 && (flags() & 0x20)) ? 1 : 0);
    // The timer counts plans since tools were last used. A terrain value of 3 needs 5 plans, or 7
    // when forest is cleared.
    i16 need = static_cast<i16>(ai_terrain_byte(static_cast<u16>(t), AI_TERRAIN_WORK_TURNS) + 2);
    if (G(ACP_CLEARING)) need = static_cast<i16>(need + 2);
    if (static_cast<i8>(selected_colony_byte(COLONY_WORK_TIMER)) < need) return;
    // A temporary unit carries out the work. It is created only after the checks that return
    // early, so it is always deleted below.
    const i16 u =
        call_colony_gun_unit_create(ds_read8(AI_PIONEER_ICON), x, y, static_cast<u16>(nation), 0);
    S(ACP_PIONEER_UNIT, u);
    unit_set_turns(static_cast<u16>(u), 99);
    bool plow = false, road = false;
    if (G(ACP_CLEARING)) {
        plow = true;
    } else {
        const u16 job = tile_worker_job(chosen);
        const u8 f = call_map_flags(x, y);
        // The worker's need comes first. An unworked tile, or one whose need is met, is judged by
        // terrain: types 2 to 7 are plowed and others get a road, if not already done.
        if (job <= 3 && (f & 0x40) == 0)
            plow = true;
        else if (job != 0xFFFF && job > 3 && (f & 0x0A) == 0)
            road = true;
        else if (t < 2 || t > 7)
            road = (f & 0x0A) == 0;
        else
            plow = (f & 0x40) == 0;
    }
    if (plow) call_unit_work_plow(u);
    if (road) call_unit_work_road(u);
    if (plow || road) S(ACP_PIONEER_WORK_DONE, 1);
    call_colony_gun_unit_delete();
    // Tools are spent only when work was ordered. The local starts at 0 on this path, because the
    // road to a neighbour is tried on other turns.
    if (G(ACP_PIONEER_WORK_DONE)) use_tools();
}

// Phase 10.
void tools_and_pioneer_work() {
    call_selected_colony_cache_tiles_in_reach();
    const i16 turn = ai_turn_number();
    const i16 nation = selected_colony_nation();
    // Without pioneer work waiting, a purchase is still tried every tenth turn. It is all or
    // nothing: at a price of 5 the nation must hold 100 gold.
    if (((flags() & 0x80) || turn % 10 == 0) && G(ACP_TOOLS_READY) == 0) {
        S(ACP_TOOLS_COST, static_cast<i16>(ai_sell_price(nation, AI_GOOD_TOOLS) * 20));
        const i32 gold = ai_selected_power_gold();
        if (gold >= G(ACP_TOOLS_COST)) {
            ai_selected_power_set_gold(gold - G(ACP_TOOLS_COST));
            call_european_market_record_purchase(AI_GOOD_TOOLS, 20);
            selected_colony_set_stock(AI_GOOD_TOOLS,
                                      static_cast<i16>(selected_colony_stock(AI_GOOD_TOOLS) + 20));
            S(ACP_TOOLS_READY, 1);
        }
    }
    S(ACP_PIONEER_WORK_DONE, 0);
    // The road call acts as well as answers, so it stands last and runs only with tools ready on
    // every seventh turn. The remaining turns go to work on a single tile.
    if (G(ACP_TOOLS_READY) && turn % 7 == 0 && call_ai_colony_build_road_to_neighbour() == 1) {
        use_tools();
        S(ACP_PIONEER_WORK_DONE, 1);
    }
    if ((flags() & 0x80) && G(ACP_TOOLS_READY) && turn % 7 != 0) {
        const i16 chosen = pioneer_tile();
        if (chosen >= 0) pioneer_work(chosen);
    }
}

} // namespace

// The order matters: units that join change the missing defenders and the tools-ready mark, which
// decide the wanted goods, and arming a colonist uses stock that wanted_goods then measures.
void ai_colony_plan_supplies(u16 colony) {
    (void)colony;
    units_join();
    arm_one();
    wanted_goods();
    tools_and_pioneer_work();
}
