// Phases 17-20 of the colony plan: what the colony builds (and the strategy's say on it), the
// school, an expert bought when food is short, horses.
#include "ai_colony_frame.h"
#include "ai_colony_helpers.h"
#include "ai_data.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_colony_helpers.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_king.h"
#include "glue_random.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "king.h"
#include "names.h"
#include "unit.h"

#include <algorithm>

namespace {

i16 G(u16 local) {
    return ai_colony_get(local);
}
void S(u16 local, i16 v) {
    ai_colony_set(local, v);
}
i16 population() {
    return selected_colony_population();
}
u8 flags() {
    return selected_colony_byte(COLONY_AI_FLAGS);
}
i16 plan_nation() {
    return G(ACP_PLAN_NATION);
}
bool has(i16 b) {
    return call_ai_current_colony_has_building(b) != 0;
}
// A "try": true when a production was set.
bool try_build(i16 b) {
    // The called function returns 0 on success, so the test is inverted. If b cannot be built yet,
    // it falls back to a lower building of the same family, so true does not mean that the
    // production code equals b.
    return call_selected_colony_try_to_build(b) == 0;
}
void set_production(i16 code) {
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, static_cast<u8>(code));
}
// Bit 0x80 of the plan marks is cleared in preamble and set again in chain. Phases 14 to 16 come
// before both, so they work with the mark as it stood before this run of chain.
void set_small_mark() {
    selected_colony_set_byte(COLONY_PLAN_MARKS,
                             static_cast<u8>(selected_colony_byte(COLONY_PLAN_MARKS) | 0x80));
}
u8 stat(u16 table, i16 nation) {
    return ds_read8(static_cast<u16>(table + nation));
}
u8 units_of_type(i16 nation, u16 type) {
    return ds_read8(static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * nation + type));
}
i16 job_record_word(i16 job, u16 field) {
    return static_cast<i16>(ds_read16(static_cast<u16>(AI_JOB_RECORDS + 8 * job + field)));
}

void preamble() {
    S(ACP_FOOD_WORKERS,
      static_cast<i16>(call_selected_colony_count_job(0) + call_selected_colony_count_job(8)));
    S(ACP_EXPERT_FOOD_WORKERS, static_cast<i16>(call_selected_colony_count_specialty(0) +
                                                call_selected_colony_count_specialty(8)));
    selected_colony_set_byte(COLONY_PLAN_MARKS,
                             static_cast<u8>(selected_colony_byte(COLONY_PLAN_MARKS) & 0x7F));
    set_production(255);
    S(ACP_FOOD_NEEDED, 0);
    S(ACP_EXPERTS, 0);
    S(ACP_BEST_TEACHING_LEVEL, 0);
    const i16 all =
        static_cast<i16>(population() + static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE)));
    for (i16 i = 0; i < all; ++i) {
        // Residents come from the copy that job_reset made; colonists counted beyond the
        // population are read from the colony. The copy does not follow the specialty changes of
        // phase 14, so such a colonist counts here with his former one.
        const i16 s = i < population() ? ai_colony_get_at(ACP_SPECIALTIES, i)
                                       : call_selected_colony_colonist_specialty(i);
        if (!call_specialty_is_expert(s)) continue;
        S(ACP_EXPERTS, static_cast<i16>(G(ACP_EXPERTS) + 1));
        // An "expert" past the job table (a byte of an older or damaged saved game) reads the
        // free colonist's row: it teaches nothing.
        const i16 row = static_cast<i16>(job_row_of_specialty(s));
        S(ACP_BEST_TEACHING_LEVEL,
          std::max<i16>(G(ACP_BEST_TEACHING_LEVEL), static_cast<i16>(job_record_word(row, 4) % 4)));
    }
    // Food counts as needed when more than half of the population, rounded down, works for it, or
    // when a shortfall remains after the stock. With 5 colonists and 3 food workers 2 < 3 holds;
    // with 4 and 2 it does not.
    const i16 workers = G(ACP_FOOD_WORKERS);
    if ((population() / 2 < workers && workers > 1) ||
        static_cast<i16>(ds_read16(AI_SHORT_AFTER_STOCK)) != 0)
        S(ACP_FOOD_NEEDED, 1);
}

// The ships of the shipyard (chain step 18): a unit type, or -1 to go on.
i16 shipyard_ship() {
    const i16 n = plan_nation();
    // While half of the colonists plus the number of colonies stays below the ship holds, the
    // choice is among armed ships. 20 colonists and 4 colonies give 14, so 16 holds lead there and
    // 14 holds lead to a galleon.
    if (stat(AI_STATS_COLONISTS, n) / 2 + stat(AI_STATS_COLONIES, n) <
        stat(AI_STATS_SHIP_HOLDS, n)) {
        // With a frigate in hand, privateers follow until there are more than 3 armed ships, and
        // then -1 lets the caller go on. Without one, the first armed ship is a privateer and the
        // next a frigate.
        if (units_of_type(n, UNIT_FRIGATE) != 0)
            return stat(AI_ARMED_SHIPS, n) > 3 ? -1 : static_cast<i16>(UNIT_PRIVATEER);
        return stat(AI_ARMED_SHIPS, n) == 0 ? static_cast<i16>(UNIT_PRIVATEER)
                                            : static_cast<i16>(UNIT_FRIGATE);
    }
    return UNIT_GALLEON;
}

// The chain of wishes; returns with the production set or left at 255.
void chain() {
    const i16 p = population();
    const i16 reach = G(ACP_TILES_IN_REACH), unusable = G(ACP_UNUSABLE_TILES);
    // Building 6 is wanted once the population fills the usable tiles: 12 in reach with 4 unusable
    // mean 8 colonists. Clearing the food flag keeps buy_expert from also paying for an expert in
    // the same plan.
    if ((p >= reach - unusable || (unusable != 0 && G(ACP_FOOD_NEEDED))) && try_build(6)) {
        S(ACP_FOOD_NEEDED, 0);
        return;
    }
    if (try_build(0)) return;
    if (selected_colony_stock(AI_GOOD_HORSES) >= 2 && try_build(17)) return;
    if (p < 4) {
        set_small_mark();
        return;
    }
    S(ACP_WAREHOUSES_WANTED, static_cast<i16>(p / 6));
    const u8 storage = selected_colony_byte(COLONY_STORAGE_LEVEL);
    if (p > 5 && storage == 0 && try_build(16)) return;
    const i16 human = game_header_human_nation();
    if (p > 5 &&
        ((flags() & 0x03) ||
         stat(AI_ARMED_SHIPS, plan_nation()) < stat(AI_ARMED_SHIPS, human) - 2 || p > 11) &&
        try_build(18))
        return;
    if ((selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x20) == 0 &&
        static_cast<i16>(ds_read16(AI_GAME_YEAR)) <= 1599 &&
        (ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + G(ACP_LAND_REGION))) & 1) &&
        call_tribe_alarm(static_cast<i16>(ds_read16(AI_SELECTED_TRIBE)), plan_nation()) <= 49 &&
        G(ACP_ADJACENT_ENEMIES) == 0) {
        set_production(call_selected_colony_unit_production_code(UNIT_WAGON_TRAIN));
        return;
    }
    const i16 teaching = G(ACP_BEST_TEACHING_LEVEL), experts = G(ACP_EXPERTS);
    if (teaching > 0 && p + experts > 3 && try_build(12)) return;
    if (p <= 5) set_small_mark();
    const i16 musket_price = ai_sell_price(plan_nation(), AI_GOOD_MUSKETS);
    if ((((game_header_difficulty() / 2 + musket_price > 3) || ai_turn_number() > 80) && p > 5 &&
         (selected_colony_stock(AI_GOOD_TOOLS) > 39 || ai_production(AI_GOOD_TOOLS) != 0)) ||
        ai_colony_get_at(ACP_SPECIALTY_COUNTS, 15) != 0) {
        if (try_build(3)) return;
    }
    if (ai_colony_get_at(ACP_SPECIALTY_COUNTS, 16) != 0 && try_build(37)) return;
    if (try_build(36) || try_build(1)) return;
    if (musket_price > 3 && p > 3 &&
        (selected_colony_stock(AI_GOOD_ORE) > 39 || ai_production(AI_GOOD_ORE) != 0) &&
        try_build(40))
        return;
    if (storage < G(ACP_WAREHOUSES_WANTED) && try_build(16)) return;
    const i16 bells = ai_production(AI_KIND_BELLS);
    if (bells > 23 && try_build(20)) return;
    if (bells > 3 && try_build(20)) return;
    // Resident experts weigh double, being part of the population as well: 7 colonists with 3
    // experts make 10 and pass, 8 with 1 make 9 and do not.
    if (teaching > 1 && p + experts > 9 && try_build(13)) return;
    if (p < 8) {
        set_small_mark();
        return;
    }
    if (teaching >= 3 && experts + p >= 16 && try_build(14)) return;
    if (try_build(37)) return;
    if (p >= 10 && try_build(2)) return;
    S(ACP_LEVEL3_FACTORY, 0);
    for (i16 r = AI_FACTORY_ROWS - 1; r >= 0; --r)
        if (call_selected_colony_building_level(ai_factory_byte(static_cast<u16>(r), 0)) == 3)
            S(ACP_LEVEL3_FACTORY, 1);
    const bool coastal = (selected_colony_byte(COLONY_REQUEST_FLAGS) & COLONY_COASTAL) != 0;
    if (G(ACP_LEVEL3_FACTORY) && coastal) {
        if (try_build(8)) return;
        if (has(8)) {
            const i16 t = shipyard_ship();
            if (t >= 0) {
                set_production(call_selected_colony_unit_production_code(t));
                return;
            }
        }
    }
    // Artillery on the tile that the plan's x and y name (the survey's or the pioneer's last).
    S(ACP_ARTILLERY_ON_TILE, 0);
    for (i16 u = call_unit_stack_at(G(ACP_X), G(ACP_Y)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = call_unit_next_on_tile(u), ++walked)
        if (unit_type(static_cast<u16>(u)) == UNIT_ARTILLERY)
            S(ACP_ARTILLERY_ON_TILE, static_cast<i16>(G(ACP_ARTILLERY_ON_TILE) + 1));
    const i16 artillery = G(ACP_ARTILLERY_ON_TILE);
    if (!G(ACP_LEVEL3_FACTORY) || (artillery != 0 && G(ACP_DEFENDERS_MISSING) != 0)) {
        // Asking for the top building of the family is enough, because try_build descends to the
        // highest level that can be built now. The rows run from last to first, so a later row
        // wins when several factories are too small.
        for (i16 r = AI_FACTORY_ROWS - 1; r >= 0; --r)
            if (call_ai_colony_needs_better_factory(static_cast<u16>(r)) &&
                try_build(call_building_top_level(ai_factory_byte(static_cast<u16>(r), 0))))
                return;
        if (try_build(38)) return;
        if (has(8)) {
            const i16 n = plan_nation();
            const i16 armed = stat(AI_ARMED_SHIPS, n);
            i16 t = -1;
            // Galleons are built until they equal the armed ships in number, at most 8, and after
            // that frigates until 8 ships are armed. With 5 armed ships, 3 galleons call for
            // another galleon and 5 galleons for a frigate.
            if (units_of_type(n, UNIT_GALLEON) < std::min<i16>(armed, 8))
                t = UNIT_GALLEON;
            else if (armed < 8)
                t = UNIT_FRIGATE;
            if (t >= 0) {
                set_production(call_selected_colony_unit_production_code(t));
                return;
            }
        }
        if (p <= 9) call_ai_colony_mark_flag();
        if (artillery > 2) {
            set_production(255);
            set_small_mark();
            return;
        }
        if (try_build(3)) return;
        if (ai_production(AI_GOOD_MUSKETS) != 0 && try_build(5)) return;
    } else if (selected_colony_stock(AI_GOOD_TOOLS) != 0 && try_build(3)) {
        return;
    }
    set_production(call_selected_colony_unit_production_code(UNIT_ARTILLERY));
}

// The strategy's say on the production, under the plan nation's strategy.
void strategy_say(u16 colony) {
    const i16 n = plan_nation();
    if (!ai_strategy_applies(n)) return;
    const i16 p = population();
    i16 e = selected_colony_byte(COLONY_PRODUCTION_CODE);
    bool defence = false;
    // The defence ladder runs 0, 1, 2 at 3, 4 and 8 colonists. A step that can be built replaces
    // the chain's choice and shuts out the trade choice below.
    if (ai_knob_value(n, AI_KNOB_BUILD_DEFENSES) != 0) {
        i16 d = -1;
        if (!has(0) && p >= 3)
            d = 0;
        else if (has(0) && !has(1) && p > 3)
            d = 1;
        else if (has(0) && has(1) && !has(2) && p > 7)
            d = 2;
        if (d >= 0 && call_selected_colony_can_build(d)) {
            e = d;
            defence = true;
        }
    }
    if (!defence && ai_knob_value(n, AI_KNOB_TRADE_FOCUS) >= 150) {
        const bool coastal = (selected_colony_byte(COLONY_REQUEST_FLAGS) & COLONY_COASTAL) != 0;
        if (coastal && !has(6) && call_selected_colony_can_build(6))
            e = 6;
        else if (p >= 3 && !has(18) && call_selected_colony_can_build(18))
            e = 18;
    }
    // The result is stored as a byte whatever it is, so -1 would turn into 255, which means no
    // production.
    e = static_cast<i16>(
        ai_strategy_decide(n, AI_DECIDE_BUILD_CHOICE, e, static_cast<int>(colony), 0));
    set_production(e);
}

// Phase 18.
void school() {
    const i16 level = call_selected_colony_building_level(12);
    S(ACP_SCHOOL_LEVEL, level);
    // Levels 1, 2 and 3 give periods of 4, 8 and 16.
    S(ACP_SCHOOL_PERIOD, static_cast<i16>(4 * (level == 3 ? level + 1 : level)));
    if (level == 0 ||
        static_cast<i8>(selected_colony_byte(COLONY_WORK_TIMER)) < G(ACP_SCHOOL_PERIOD))
        return;
    S(ACP_SPECIALTY_TO_TEACH, -1);
    // The fallback of a colony of up to 9: specialty 8 while it is rarer than the water tiles,
    // otherwise 0. The factory rows below can overwrite it, and the last matching row wins.
    if (population() <= 9 && G(ACP_FOOD_WORKERS) >= G(ACP_EXPERT_FOOD_WORKERS))
        S(ACP_SPECIALTY_TO_TEACH,
          call_selected_colony_count_specialty(8) < G(ACP_WATER_TILES) ? 8 : 0);
    for (u16 r = 0; r < AI_FACTORY_ROWS; ++r) {
        const i16 need = r == 0 ? 1 : 2;
        if (call_selected_colony_building_level(ai_factory_byte(r, 0)) >= need &&
            ai_production(ai_factory_byte(r, 2)) != 0 &&
            ai_colony_get_at(ACP_SPECIALTY_COUNTS, ai_factory_byte(r, 1)) == 0)
            S(ACP_SPECIALTY_TO_TEACH, static_cast<i16>(r)); // the row's index, as the game has it
    }
    // From here on the specialty counts are gone: the student list is written over the same words,
    // so the rows above had to read them first.
    S(ACP_STUDENTS, 0);
    const i16 all =
        static_cast<i16>(population() + static_cast<i16>(ds_read16(COLONY_TILE_JOINABLE)));
    for (i16 i = 0; i < all; ++i) {
        const i16 job = call_selected_colony_colonist_job(i);
        const i16 s = call_selected_colony_colonist_specialty(i);
        // An expert qualifies when he does not work in his own trade, unless his job is 19.
        // Specialty 27 is left out in both cases.
        const bool student =
            call_specialty_is_expert(s) ? s != job && job != 19 && s != 27 : s != 27;
        // The array has 25 words; a 26th entry would land on ACP_STORAGE_CAPACITY.
        if (!student || G(ACP_STUDENTS) >= 25) continue;
        ai_colony_set_at(ACP_SPECIALTY_COUNTS, G(ACP_STUDENTS), i);
        S(ACP_STUDENTS, static_cast<i16>(G(ACP_STUDENTS) + 1));
    }
    if (G(ACP_STUDENTS) == 0) return;
    // The empty list has to be ruled out before this, since 0 - 1 would turn into an upper bound
    // of 65535.
    const i16 k = static_cast<i16>(call_random_between(0, static_cast<u16>(G(ACP_STUDENTS) - 1)));
    S(ACP_STUDENT, ai_colony_get_at(ACP_SPECIALTY_COUNTS, k));
    const i16 teach = G(ACP_SPECIALTY_TO_TEACH);
    call_selected_colony_set_colonist_specialty(
        G(ACP_STUDENT), teach >= 0 ? teach : call_selected_colony_colonist_job(G(ACP_STUDENT)));
    // The timer restarts after a lesson; without students it is left alone, so the wait does not
    // begin anew.
    selected_colony_set_byte(COLONY_WORK_TIMER, 0);
}

// Phase 19.
void buy_expert() {
    if (!G(ACP_FOOD_NEEDED)) return;
    const i16 price = job_record_word(0, 6);
    if (ds_read8(ai_selected_power_field(1)) > 25 || ai_selected_power_gold() < price) return;
    i16 candidate = -1;
    bool farmer = false, fisherman = false;
    for (i16 i = 0; i < population(); ++i) {
        const i16 s = call_selected_colony_colonist_specialty(i);
        if (s == 0) farmer = true;
        if (s == 8) fisherman = true;
        if (!call_specialty_is_expert(s) && s != 27) candidate = i;
    }
    if (candidate < 0) return;
    // At most one expert per plan: 8 if building 6 stands and nobody has that specialty, otherwise
    // 0 if that one is absent. A colony with both buys nothing.
    i16 specialty = -1;
    if (!fisherman && has(6))
        specialty = 8;
    else if (!farmer)
        specialty = 0;
    if (specialty < 0) return;
    call_selected_colony_set_colonist_specialty(candidate, specialty);
    ai_selected_power_set_gold(ai_selected_power_gold() - job_record_word(specialty, 6));
    call_nation_change_tax_rate(KING_TEXT_TAX, 1);
}

// Phase 20.
void horses() {
    if (selected_colony_stock(AI_GOOD_HORSES) <= 1 && ai_turn_number() > 39) {
        const i16 u = call_unit_stack_at(selected_colony_x(), selected_colony_y());
        // With no unit there, u is -1 and the type byte read is the one before the table.
        const u8 type = ds_read8(static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * u + UNIT_TYPE));
        if (ai_type_byte(type, AI_TYPE_HOLDS) != 0 && ai_selected_power_gold() > 9) {
            ai_selected_power_set_gold(ai_selected_power_gold() - 10);
            // The stock is set, not raised: 0 and 1 both become 2 for the same 10 gold, and 2 is
            // what chain asks for before it tries building 17.
            selected_colony_set_stock(AI_GOOD_HORSES, 2);
        }
    }
    // Clears the word that one_more_worker set to 1. The write stands outside the conditions, so
    // it happens whether or not horses were bought.
    ds_write16(AI_COLONY_PLANNING, 0);
}

} // namespace

// The steps depend on their order. preamble supplies the flags that chain reads, strategy_say
// amends the byte that chain wrote, school destroys the specialty counts that chain needs, and
// buy_expert relies on the food flag that chain may have cleared.
void ai_colony_plan_building(u16 colony) {
    preamble();
    chain();
    strategy_say(colony);
    school();
    buy_expert();
    horses();
}
