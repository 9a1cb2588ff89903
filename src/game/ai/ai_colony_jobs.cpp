// Phases 11-16 of the colony plan: every colonist leaves his job and is given one again, food
// first, then one more worker for growth, lumber and hammers, the experts in their trades and
// the best factory job for the rest.
#include "ai_colony_frame.h"
#include "ai_colony_helpers.h"
#include "ai_data.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_colony_helpers.h"
#include "glue_best_tile.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_tiles.h"
#include "glue_crt_string.h"
#include "glue_keyboard.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "glue_random.h"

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
bool placed(i16 i) {
    return ai_colony_get_at(ACP_PLACED, i) != 0;
}
// Production is recomputed with the mark because the loops test it for their end; without that, a
// phase would go on placing workers for a need already met.
void place(i16 i) {
    ai_colony_set_at(ACP_PLACED, i, 1);
    call_selected_colony_compute_production();
}
i16 specialty(i16 i) {
    return ai_colony_get_at(ACP_SPECIALTIES, i);
}
i16 assigned(i16 j) {
    return ai_colony_get_at(ACP_ASSIGNED, j);
}
// Raises the job's count, which phases 15 and 16 use to cap a job at three workers, and leaves the
// placed mark to the caller. These phases do not clear the counts, so they have to be ready before
// the first call.
void assign(i16 i, i16 job) {
    call_selected_colony_set_colonist_job(i, job);
    ai_colony_set_at(ACP_ASSIGNED, job, static_cast<i16>(assigned(job) + 1));
}
i16 count_of(i16 s) {
    return ai_colony_get_at(ACP_SPECIALTY_COUNTS, s);
}
void set_count_of(i16 s, i16 v) {
    ai_colony_set_at(ACP_SPECIALTY_COUNTS, s, v);
}
bool expert(i16 s) {
    return call_specialty_is_expert(s) != 0;
}
i16 placed_amount() {
    return static_cast<i16>(ds_read16(AI_PLACED_AMOUNT));
}
i16 word(u16 table, i16 kind) {
    return static_cast<i16>(ds_read16(static_cast<u16>(table + 2 * kind)));
}
bool small_colony() {
    return (selected_colony_byte(COLONY_PLAN_MARKS) & 0x80) != 0;
}
i16 plan_nation() {
    return G(ACP_PLAN_NATION);
}
u8 rank(i16 nation) {
    return ds_read8(static_cast<u16>(AI_POWER_RANK + nation));
}

// Phase 11.
void job_reset() {
    for (i16 i = 0; i < population(); ++i) {
        ai_colony_set_at(ACP_SPECIALTIES, i, call_selected_colony_colonist_specialty(i));
        ai_colony_set_at(ACP_PLACED, i, 0);
        call_selected_colony_set_colonist_experience(i, 0);
        call_selected_colony_set_colonist_job(i, 18);
    }
    for (u16 k = 0; k < COLONY_TILE_WORKERS; ++k)
        selected_colony_set_byte(static_cast<u16>(COLONY_TILE_WORKER + k), 255);
    for (i16 j = 0; j <= 18; ++j)
        ai_colony_set_at(ACP_JOB_OPEN, j, call_selected_colony_job_availability(j));
    call_crt_memset(selected_colony_field(COLONY_TILE_WORKER), 0xFFFF, 20);
    call_selected_colony_compute_production();
}

// Phase 12; false when a placement "stops" it.
void food_stop(i16 i) {
    // The placement has already given him a tile, so it is taken back. The placed mark stays
    // unset, which leaves him to the later phases.
    call_selected_colony_free_colonist_tile(i);
    call_selected_colony_set_colonist_job(i, 18);
}
void food_first() {
    const i16 horses = selected_colony_stock(AI_GOOD_HORSES);
    S(ACP_FEW_COLONISTS, population() < 2 * G(ACP_TILES_IN_REACH) ? 1 : 0);
    S(ACP_HORSE_ROOM, horses >= 2 && horses < G(ACP_STORAGE_CAPACITY) ? 1 : 0);
    S(ACP_PLACE_MORE, G(ACP_FEW_COLONISTS) || G(ACP_HORSE_ROOM) ? 1 : 0);
    // A colony with at least two colonists per tile in reach, ACP_HORSE_ROOM at 0 and 75 or more
    // food places nobody in this phase.
    if (!G(ACP_FEW_COLONISTS) && !G(ACP_HORSE_ROOM) && selected_colony_stock(AI_GOOD_FOOD) > 74)
        return;
    for (i16 i = 0; i < population(); ++i) {
        if (!G(ACP_FEW_COLONISTS) && word(AI_PRODUCTION, 0) > word(AI_DEMAND, 0) &&
            !G(ACP_HORSE_ROOM))
            break;
        if (placed(i)) continue;
        const i16 s = specialty(i);
        if (s != 0 && s != 8) continue;
        if (s == 8 && !call_ai_current_colony_has_building(6)) continue;
        if (call_selected_colony_place_colonist_on_best_tile(i, s) != 0) continue;
        // A yield below 3 ends the whole phase, the two sweeps included, and not merely this pass.
        if (placed_amount() < 3) {
            food_stop(i);
            return;
        }
        place(i);
    }
    for (i16 sweep = 0; sweep < 2; ++sweep) {
        S(ACP_SWEEP, sweep);
        for (i16 i = 0; i < population(); ++i) {
            const i16 short_food = word(AI_SHORT_AFTER_PRODUCTION, 0);
            // A shortfall counts as covered when the stock exceeds 16 times its size: a shortfall
            // of 2 is covered by 33 food, not by 32.
            if ((short_food == 0 ||
                 static_cast<i16>(short_food * 16) < selected_colony_stock(AI_GOOD_FOOD)) &&
                !G(ACP_PLACE_MORE))
                break;
            if (placed(i)) continue;
            const bool covered =
                static_cast<i16>(short_food * 16) < selected_colony_stock(AI_GOOD_FOOD);
            S(ACP_FOOD_COVERED, covered ? 1 : 0);
            const i16 s = specialty(i);
            // Experts are spared for their trades: they are tried in the second sweep, and then
            // only while the shortfall is uncovered. The others are tried in the first sweep if it
            // is uncovered or their specialty is 27, and in the second in either case.
            const bool tried =
                expert(s) ? !covered && sweep == 1 : !covered || sweep == 1 || s == 27;
            if (!tried) continue;
            if (call_selected_colony_place_colonist_on_best_tile(i, -1) != 0) continue;
            const i16 a = placed_amount();
            // With the shortfall covered, a tile has to yield at least 5; otherwise 3 will do.
            if (a < 3 || ((a == 3 || a == 4) && covered)) {
                food_stop(i);
                return;
            }
            place(i);
        }
    }
}

// Phase 13.
void one_more_worker() {
    // Set ahead of the early returns; horses() in the last phase sets it back to 0.
    ds_write16(AI_COLONY_PLANNING, 1);
    const i16 unusable = G(ACP_UNUSABLE_TILES);
    // With unusable tiles, the population has to be below the usable number: 12 in reach and 4
    // unusable allow up to 7.
    if (!(unusable == 0 || population() < G(ACP_TILES_IN_REACH) - unusable)) return;
    if (population() >= call_selected_colony_population_limit()) return;
    S(ACP_BEST_SCORE, -1);
    S(ACP_CHOSEN, -1);
    for (i16 i = 0; i < population(); ++i) {
        if (placed(i)) continue;
        if (call_selected_colony_place_colonist_on_best_tile(i, -2) != 0) continue;
        // The factor 4 leaves room for the bonuses of 1 and 2, which can then do no more than
        // break ties: a score of 10 reaches 43 at most and stays under the 44 of an 11.
        i16 score = static_cast<i16>(static_cast<i16>(ds_read16(AI_PLACED_SCORE)) * 4);
        if (!expert(specialty(i))) ++score;
        if (specialty(i) == static_cast<i16>(ds_read16(AI_COLONY_GROWTH_SPECIALTY)))
            score = static_cast<i16>(score + 2);
        ds_write16(AI_PLACED_SCORE, static_cast<u16>(score));
        if (G(ACP_BEST_SCORE) < score && placed_amount() > 1) {
            S(ACP_BEST_SCORE, score);
            S(ACP_CHOSEN, i);
        }
    }
    // The calls with -2 gave figures to compare; the winner now goes through the placement with -1
    // and gets his mark. If his job turns out to be 5, phase 14 is spared its search for a
    // lumberjack.
    const i16 chosen = G(ACP_CHOSEN);
    if (chosen >= 0 && call_selected_colony_place_colonist_on_best_tile(chosen, -1) == 0) {
        place(chosen);
        if (call_selected_colony_colonist_job(chosen) == 5) S(ACP_LUMBERJACK_PLACED, 1);
    }
}

// Phase 14.
void lumber_and_carpenters() {
    if (small_colony()) {
        // A 0 lets experts_in_trades try one lumber expert even without a shortage; after him the
        // rule is switched on.
        S(ACP_LUMBER_EXPERT_RULE, 0);
        return;
    }
    S(ACP_LUMBER_EXPERT_RULE, 1);
    if (!G(ACP_LUMBERJACK_PLACED) && selected_colony_stock(AI_GOOD_LUMBER) <= 9) {
        // First the specialists, then the colonists who are no experts, then whoever is left. The
        // break ends a sweep as soon as lumber is produced, so one worker with a yield is enough.
        for (i16 sweep = 0; sweep < 3; ++sweep)
            for (i16 i = 0; i < population(); ++i) {
                if (ai_production(AI_GOOD_LUMBER) != 0) break;
                if (placed(i)) continue;
                const i16 s = specialty(i);
                if (sweep == 0 && s != 5) continue;
                if (sweep == 1 && expert(s)) continue;
                if (call_selected_colony_place_colonist_on_best_tile(i, 5) == 0) {
                    S(ACP_LUMBERJACK_PLACED, 1);
                    place(i);
                }
            }
    }
    // One turn in eight, a colony nearly out of lumber and without a lumberjack gets 100 units. A
    // power with 200 gold or more pays 200 for them; a poorer one pays nothing.
    if (!G(ACP_LUMBERJACK_PLACED) && selected_colony_stock(AI_GOOD_LUMBER) <= 1 &&
        (ai_turn_number() & 7) == 0) {
        selected_colony_set_stock(AI_GOOD_LUMBER,
                                  static_cast<i16>(selected_colony_stock(AI_GOOD_LUMBER) + 100));
        const i32 gold = ai_selected_power_gold();
        if (gold > 199) ai_selected_power_set_gold(gold - 200);
    }
    S(ACP_LUMBER_TOTAL,
      static_cast<i16>(selected_colony_stock(AI_GOOD_LUMBER) + ai_production(AI_GOOD_LUMBER)));
    if (G(ACP_LUMBER_TOTAL) <= 1) return;
    // The sweeps take specialty 13, then 28, then 25, then whoever is left, until there are
    // hammers.
    for (i16 sweep = 0; sweep < 4; ++sweep) {
        S(ACP_SWEEP, sweep);
        for (i16 i = 0; i < population(); ++i) {
            if (ai_production(AI_KIND_HAMMERS) != 0) break;
            if (placed(i)) continue;
            const i16 s = specialty(i);
            if (sweep == 0 && s != 13) continue;
            if (sweep == 1 && s != 28) continue;
            if (sweep == 2 && s != 25) continue;
            if (sweep >= 2 && (s == 25 || s == 26))
                call_selected_colony_set_colonist_specialty(i, 28);
            // The range has 17 - difficulty values, so at difficulty 4 the chance is one in 13.
            // The specialty changes in the colony but not in the frame's copy or counts.
            if (!expert(s) && count_of(13) == 0 && population() > 5 &&
                call_random_between(0, static_cast<u16>(16 - game_header_difficulty())) == 0)
                call_selected_colony_set_colonist_specialty(i, 13);
            assign(i, 13);
            place(i);
        }
    }
}

// Phase 15.
void experts_in_trades() {
    for (i16 i = 0; i < population(); ++i) {
        if (placed(i)) continue;
        const i16 s = specialty(i);
        if (s < 1 || s > 7 || !expert(s)) continue;
        if (s == 5) {
            if (G(ACP_LUMBER_EXPERT_RULE)) {
                if (!(selected_colony_byte(COLONY_AI_FLAGS) & 0x20) &&
                    word(AI_SHORT_AFTER_STOCK, AI_GOOD_LUMBER) == 0)
                    continue;
            } else {
                S(ACP_LUMBER_EXPERT_RULE, 1);
            }
        }
        if (G(ACP_STORAGE_CAPACITY) < selected_colony_stock(static_cast<u16>(s))) continue;
        if (call_selected_colony_place_colonist_on_best_tile(i, s) == 0) place(i);
    }
    for (i16 i = 0; i < population(); ++i) {
        if (placed(i)) continue;
        const i16 s = specialty(i);
        if (s < 9 || s > 18 || !expert(s)) continue;
        if (!ai_colony_get_at(ACP_JOB_OPEN, s) || assigned(s) > 2) continue;
        bool give = false;
        if (s == 13) {
            // Spare experts of 13 are turned into 28 until one remains. Copy, colony and count
            // change together, because count_of decides about the next one.
            if (small_colony() && count_of(13) > 1) {
                ai_colony_set_at(ACP_SPECIALTIES, i, 28);
                call_selected_colony_set_colonist_specialty(i, 28);
                set_count_of(13, static_cast<i16>(count_of(13) - 1));
                continue;
            }
            give = !(word(AI_SHORT_AFTER_STOCK, AI_GOOD_LUMBER) != 0 ||
                     selected_colony_stock(AI_GOOD_LUMBER) + ai_production(AI_GOOD_LUMBER) == 0);
        } else if (s == 16) {
            // Once independence is declared these experts lose their specialty, while those of 17
            // keep it and merely stay unassigned in this phase.
            if (ai_independence_declared()) {
                ai_colony_set_at(ACP_SPECIALTIES, i, 28);
                call_selected_colony_set_colonist_specialty(i, 28);
                set_count_of(16, static_cast<i16>(count_of(16) - 1));
                continue;
            }
            give = true;
        } else if (s == 17) {
            give = !ai_independence_declared();
        } else {
            // The teacher's input is -1: the words just before each table are read.
            const i16 g = static_cast<i8>(ds_read8(static_cast<u16>(AI_EXPERT_INPUT + s)));
            if (word(AI_SHORT_AFTER_STOCK, g) == 0)
                give = static_cast<i16>(ds_read16(
                           selected_colony_field(static_cast<u16>(COLONY_STOCK + 2 * g)))) > 0 ||
                       word(AI_PRODUCTION, g) != 0;
        }
        if (give) {
            assign(i, s);
            place(i);
        }
    }
}

// The weight of a factory job whose colonist makes kind (phase 16, step 2.4).
i16 job_weight(i16 j, i16 kind) {
    const i16 nation = selected_colony_nation();
    const i16 human = game_header_human_nation();
    i16 w;
    if (kind > 15) {
        w = 3;
        if (j == 17) {
            const i16 tories = G(ACP_TORIES);
            // With 5 tories, level 1 and a capitol byte of 0 this gives 5 + 4 + 7 = 16; the year
            // 1650 doubles it to 32.
            w = static_cast<i16>(tories + 4 * call_selected_colony_building_level(19) + 7 +
                                 4 * selected_colony_byte(COLONY_CAPITOL_LEVEL));
            if (tories > 9) w = static_cast<i16>(w * 2);
            if (call_nation_has_founding_father(nation, 15)) w = static_cast<i16>(w * 2);
            const i16 year = static_cast<i16>(ds_read16(AI_GAME_YEAR));
            if (year <= 1539) w = 0;
            if (year > 1600) w = static_cast<i16>(w * 2);
            if (year > 1700) w = static_cast<i16>(w * 2);
            if (ai_independence_declared()) w = 0;
            if (population() <= 3) w = static_cast<i16>(w >> 1);
            if (population() < 6) w = static_cast<i16>(w >> 1);
            if (rank(human) < rank(plan_nation())) w = static_cast<i16>(w >> 1);
            if (rank(plan_nation()) < rank(human)) w = static_cast<i16>(w * 2);
            if (ds_read8(ai_selected_power_field(0)) & 0x04) w = static_cast<i16>(w >> 1);
            // Output already made lowers the weight, so a further worker counts for less. With no
            // output yet, the clamp lifts a 0 from the tests above to 1, so the job stays
            // possible.
            w = static_cast<i16>(w - ai_production(static_cast<u16>(kind)));
            w = static_cast<i16>(call_clamp(static_cast<u16>(w), 1, 100));
        } else if (j == 13) {
            i16 v = static_cast<i16>(5 - ai_production(AI_KIND_HAMMERS) / 3);
            if (small_colony()) v = static_cast<i16>(v >> 1);
            w = static_cast<i16>(static_cast<i8>(v < 1 ? 1 : v));
        } else if (j == 16) {
            // With 6 crosses in turn 150: 3 - 3 - 1 + 6 = 5.
            w = static_cast<i16>(w - (static_cast<u16>(ai_production(AI_KIND_CROSSES)) >> 1) -
                                 ai_turn_number() / 100 + 6);
            if (w < 1) w = 1;
        }
        return w;
    }
    const i16 price = ai_sell_price(nation, static_cast<u16>(kind));
    if (kind == AI_GOOD_TOOLS || kind == AI_GOOD_MUSKETS) {
        w = static_cast<i16>(price + 4);
        if (ai_turn_number() > 49 && rank(plan_nation()) >= rank(human))
            w = static_cast<i16>(w * 2);
        return w;
    }
    // The gain over the good eight numbers lower. A margin of 0 cannot beat the starting score of
    // 0, so the job is not chosen.
    return static_cast<i16>(price - ai_sell_price(nation, static_cast<u16>(kind - 8)));
}

// Phase 16.
void factory_jobs() {
    for (i16 i = 0; i < population(); ++i) {
        if (placed(i)) continue;
        // Supplies the tile score in AI_PLACED_SCORE that the best factory job has to beat below.
        call_selected_colony_place_colonist_on_best_tile(i, -2);
        S(ACP_BEST_SCORE, 0);
        S(ACP_BEST_JOB, 13);
        for (i16 j = 9; j <= 17; ++j) {
            S(ACP_JOB_INDEX, j);
            if (!ai_colony_get_at(ACP_JOB_OPEN, j) || assigned(j) > 2) continue;
            call_selected_colony_set_colonist_job(i, j);
            i16 g = static_cast<i8>(ds_read8(static_cast<u16>(AI_FACTORY_INPUT + j)));
            if (j == 15) g = AI_GOOD_TOOLS;
            if (j == 13) g = AI_GOOD_LUMBER;
            S(ACP_INPUT_GOOD, g);
            if (g >= 0) {
                i16 available = static_cast<i16>(word(AI_PRODUCTION, g) +
                                                 selected_colony_stock(static_cast<u16>(g)) -
                                                 word(AI_DEMAND, g));
                if (available < 0) continue;
                // Supply that demand uses up exactly still counts as 1, so the job gets a score; a
                // negative balance drops it.
                if (available == 0) available = 1;
                S(ACP_INPUT_AVAILABLE, available);
            }
            // The call is handed the address of ACP_CHOSEN for the produced kind, which job_weight
            // then gets from there. Phase 13 is done with that word by now. The trial job must be
            // set before the call.
            i16 amount = call_selected_colony_colonist_production(i, ai_colony_address(ACP_CHOSEN));
            if (G(ACP_INPUT_AVAILABLE) < amount) amount = G(ACP_INPUT_AVAILABLE);
            S(ACP_AMOUNT, amount);
            S(ACP_WEIGHT, job_weight(j, G(ACP_CHOSEN)));
            // An amount of 3 with weight 4 scores 29 * 4 = 116. The added 5 leaves a job with
            // amount 0 a small score.
            const i16 score = static_cast<i16>((amount * 8 + 5) * G(ACP_WEIGHT));
            if (G(ACP_BEST_SCORE) < score) {
                S(ACP_BEST_SCORE, score);
                S(ACP_BEST_JOB, j);
            }
        }
        call_selected_colony_set_colonist_job(i, 18);
        i16 job;
        // Equal scores go to the tile. If the tile yields nothing, he takes job 16 where building
        // 37 stands, lumber demand is met and fewer than three are assigned, and otherwise 13
        // without regard to the cap of three.
        if (static_cast<i16>(ds_read16(AI_PLACED_SCORE)) < G(ACP_BEST_SCORE)) {
            job = G(ACP_BEST_JOB);
        } else {
            call_selected_colony_place_colonist_on_best_tile(i, -1);
            if (placed_amount() != 0) {
                call_selected_colony_compute_production();
                continue;
            }
            job = call_ai_current_colony_has_building(37) &&
                          call_selected_colony_meets_demand(AI_GOOD_LUMBER) && assigned(16) <= 2
                      ? 16
                      : 13;
        }
        assign(i, job);
        call_selected_colony_compute_production();
    }
}

} // namespace

// A phase takes colonists whom the earlier ones left unplaced, so the order is the priority
// between food, growth, lumber, trades and factories. job_reset has to come first, as it clears
// the marks and takes the colonists out of their old jobs.
void ai_colony_plan_jobs(u16 colony) {
    (void)colony;
    job_reset();
    food_first();
    one_more_worker();
    lumber_and_carpenters();
    experts_in_trades();
    factory_jobs();
}
