// The computer players, part 1, on world fixtures: the goal tables, enemies, colony sites, the
// nation plan, the unit planner with its moves and attacks, and the computer player's turn.
// Callees of the second part (colony plan, Europe, the settler and transport rules) and the
// screen are recording stand-ins.
#include "ai_data.h"
#include "ai_goals.h"
#include "ai_plan_frame.h"
#include "ai_strategy.h"
#include "ai_test_world.h"
#include "call_recorder.h"
#include "colony_record.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_ai_enemies.h"
#include "glue_ai_goals.h"
#include "glue_ai_nation_plan.h"
#include "glue_ai_sites.h"
#include "glue_ai_turn.h"
#include "glue_ai_unit_plan.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "random_draws.h"
#include "renderer.h"
#include "scoped_environment.h"
#include "surface.h"
#include "text_box_double.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

class Ai : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    scripted_draws random;
    std::deque<u16> &draws = random.draws;                  // answers of random_between
    std::vector<std::pair<u16, u16>> &drawn = random.drawn; // the ranges asked for

    void SetUp() override {
        WorldTest::SetUp();
        build_world();
        random.install(fakes);
        fakes.take("random_reseed", 0);
    }

    // Power 0 human, 1-3 computer; a map with ocean (region 1) west and south of a land
    // region 2 of 6 x 5 tiles.
    void build_world() { ai_coast_world(world); }

    static u16 goal(u16 power, u16 i, u16 field) {
        return ds_read8(static_cast<u16>(ai_goal_offset(power, i) + field));
    }
    // The power's used goals as "x,y,kind,priority".
    static std::vector<std::string> goals(u16 power, u16 table = AI_GOALS) {
        std::vector<std::string> out;
        const u16 entries = table == AI_GOALS ? AI_GOALS_PER_POWER : AI_LOCAL_GOALS_PER_POWER;
        for (u16 i = 0; i < entries; ++i) {
            const u16 at =
                table == AI_GOALS ? ai_goal_offset(power, i) : ai_local_goal_offset(power, i);
            if (ds_read8(static_cast<u16>(at + 2)) == AI_GOAL_EMPTY) continue;
            out.push_back(std::to_string(static_cast<i8>(ds_read8(at))) + "," +
                          std::to_string(static_cast<i8>(ds_read8(static_cast<u16>(at + 1)))) +
                          "," + std::to_string(ds_read8(static_cast<u16>(at + 2))) + "," +
                          std::to_string(static_cast<i8>(ds_read8(static_cast<u16>(at + 3)))));
        }
        return out;
    }
    static void empty_goals(u16 power) {
        for (u16 i = 0; i < AI_GOALS_PER_POWER; ++i) call_ai_goal_clear(power, i);
        call_ai_local_goals_clear(power);
    }
};

// ---- goal tables ----

TEST_F(Ai, GoalInsertionKeepsPriorityOrderAndDropsDuplicates) {
    empty_goals(1);
    call_ai_goal_add(1, 3, 4, 4, 5);
    call_ai_goal_add(1, 3, 4, 4, 5);
    EXPECT_EQ(goals(1), (std::vector<std::string>{"3,4,4,5"}));
    call_ai_goal_add(1, 3, 4, 4, 6);
    EXPECT_EQ(goals(1), (std::vector<std::string>{"3,4,4,6", "3,4,4,5"}));

    empty_goals(2);
    call_ai_goal_add(2, 1, 1, 0, 7);
    call_ai_goal_add(2, 2, 2, 0, 5);
    call_ai_goal_add(2, 3, 3, 0, 5);
    call_ai_goal_add(2, 9, 9, 1, 5);
    EXPECT_EQ(goals(2), (std::vector<std::string>{"1,1,0,7", "2,2,0,5", "3,3,0,5", "9,9,1,5"}));
    EXPECT_EQ(call_ai_goal_priority(2, 9, 9, 1), 5);
    EXPECT_EQ(call_ai_goal_priority(2, 9, 9, 0), 0); // no goal: 0, not -1
    EXPECT_EQ(call_ai_goal_priority(2, 4, 4, 3), 0);
    // A priority above 127 is stored as 127; 0 and below are not stored.
    call_ai_goal_add(2, 5, 5, 2, 0);
    call_ai_goal_add(2, 5, 5, 2, -3);
    EXPECT_EQ(call_ai_goal_priority(2, 5, 5, 2), 0);
}

TEST_F(Ai, GoalTablesFullAndResetFromLocal) {
    empty_goals(3);
    for (u16 i = 0; i < 64; ++i) call_ai_goal_add(3, static_cast<i16>(i), 1, 0, 9);
    call_ai_goal_add(3, 7, 7, 0, 3); // lower than every entry of a full table
    EXPECT_EQ(call_ai_goal_priority(3, 7, 7, 0), 0);
    call_ai_goal_add(3, 8, 8, 0, 10); // goes first, the last one falls out
    EXPECT_EQ(goal(3, 0, 0), 8);
    EXPECT_EQ(goal(3, 63, 0), 62);

    call_ai_local_goals_clear(3);
    call_ai_local_goal_add(3, 1, 1, 0, 2);
    call_ai_local_goal_add(3, 1, 1, 0, 4); // higher: a second entry, ahead
    call_ai_local_goal_add(3, 4, 4, 6, 3);
    EXPECT_EQ(goals(3, AI_LOCAL_GOALS).size(), 3u);
    call_ai_goals_reset_from_local(3);
    EXPECT_EQ(goals(3), (std::vector<std::string>{"1,1,0,4", "4,4,6,3"}));
    call_ai_local_goals_clear_near(3, 6, 5, 5, 1); // (4, 4) lies 1 away
    call_ai_local_goals_clear_near(3, 0, 9, 9, 1); // too far
    EXPECT_EQ(goals(3, AI_LOCAL_GOALS), (std::vector<std::string>{"1,1,0,4", "1,1,0,2"}));
}

TEST_F(Ai, GoalPrioritiesUnderKnobs) {
    struct row {
        const char *knobs;
        i16 kind, priority;
        i16 stored; // 0: not stored
    } rows[] = {
        {"attack_priority=0", 4, 9, 0},   {"attack_priority=30", 4, 3, 1},
        {"attack_priority=200", 4, 3, 6}, {"attack_priority=200", 4, 100, 127},
        {"attack_priority=0", 3, 5, 5},   {"defend_priority=50", 3, 5, 2},
    };
    for (const row &r : rows) {
        scoped_environment env({{"KESTU_AI_KNOBS", r.knobs}, {"KESTU_AI_STRATEGY", nullptr}});
        ai_strategy_forget();
        empty_goals(1);
        call_ai_goal_add(1, 2, 2, static_cast<u16>(r.kind), r.priority);
        EXPECT_EQ(call_ai_goal_priority(1, 2, 2, static_cast<u16>(r.kind)), r.stored) << r.knobs;
        // The human power 0 keeps the game's priorities.
        empty_goals(0);
        call_ai_goal_add(0, 2, 2, static_cast<u16>(r.kind), r.priority);
        EXPECT_EQ(call_ai_goal_priority(0, 2, 2, static_cast<u16>(r.kind)),
                  std::min<i16>(r.priority, 127));
    }
    ai_strategy_forget();
}

TEST_F(Ai, CandidatesInOrderOfScore) {
    call_ai_candidates_clear();
    call_ai_candidate_add(4, 0, 1, 0); // score 0 still goes into an empty entry
    call_ai_candidate_add(5, 300, 2, 1);
    call_ai_candidate_add(6, 300, 3, 0); // equal scores keep their order
    EXPECT_EQ(ds_read16(ai_candidate_offset(0)), 5);
    EXPECT_EQ(ds_read16(ai_candidate_offset(1)), 6);
    EXPECT_EQ(ds_read16(ai_candidate_offset(2)), 4);
    EXPECT_EQ(ds_read8(static_cast<u16>(ai_candidate_offset(0) + 5)), 1);
    EXPECT_EQ(static_cast<i16>(ds_read16(ai_candidate_offset(3))), -1);
}

// ---- enemies ----

TEST_F(Ai, EnemyNationsAndTribes) {
    fakes.take("tribe_alarm", 2, [](const auto &a) -> u32 { return a[0] == 1 ? 74 : 75; });
    EXPECT_EQ(call_ai_enemy_nation(1, 2, 0, -1), 2);  // a power always counts
    EXPECT_EQ(call_ai_enemy_nation(1, 5, 0, -1), -1); // natives not asked for
    EXPECT_EQ(call_ai_enemy_nation(1, 5, 1, -1), -1); // alarm 74
    EXPECT_EQ(call_ai_enemy_nation(1, 6, 1, -1), 6);  // alarm 75
    // A brave whose home village's tension toward the power is 128.
    const i16 v = world.village(1, 8, 1, 3);
    const i16 brave = world.unit(UNIT_BRAVES, 5, 8, 2);
    unit_set_home(static_cast<u16>(brave), static_cast<u8>(v));
    ds_write16(village_field(static_cast<u16>(v), VILLAGE_TENSION + 2 * 1), 128);
    EXPECT_EQ(call_ai_enemy_nation(1, 5, 1, brave), 5);
    ds_write16(village_field(static_cast<u16>(v), VILLAGE_TENSION + 2 * 1), 127);
    EXPECT_EQ(call_ai_enemy_nation(1, 5, 1, brave), -1);
}

TEST_F(Ai, AdjacentEnemies) {
    fakes.take("tribe_alarm", 2, [](const auto &) -> u32 { return 90; });
    // At sea a Merchantman is no enemy, a Privateer is.
    world.unit(UNIT_CARAVEL, 1, 2, 2);
    const i16 m = world.unit(UNIT_MERCHANTMAN, 2, 2, 3);
    EXPECT_EQ(call_ai_find_adjacent_enemy(2, 2, 1, 1), -1);
    unit_set_type(static_cast<u16>(m), UNIT_PRIVATEER);
    EXPECT_EQ(call_ai_find_adjacent_enemy(2, 2, 1, 1), 2);
    // A land tile beside a foreign ship finds nothing.
    EXPECT_EQ(call_ai_find_adjacent_enemy(4, 3, 1, 1), -1);
    // A colony of power 2: its power, and the word keeps it.
    world.colony(2, 6, 2, "Two");
    EXPECT_EQ(call_ai_find_adjacent_enemy(6, 3, 1, 0), 2);
    EXPECT_EQ(ds_read16(AI_ADJACENT_ENEMY_COLONY_NATION), 2);
    // An enemy village: its tribe, and the word stays -1.
    world.village(3, 8, 5, 2);
    EXPECT_EQ(call_ai_find_adjacent_enemy(8, 4, 1, 1), 7);
    EXPECT_EQ(static_cast<i16>(ds_read16(AI_ADJACENT_ENEMY_COLONY_NATION)), -1);
    EXPECT_EQ(call_ai_find_adjacent_enemy(8, 4, 1, 0), -1); // natives not asked for
}

// ---- colony sites ----

void statistics(u16 n, u8 colonies, u8 colonists, u8 holds, u16 population, u8 flagged, i8 trait) {
    ds_write8(static_cast<u16>(AI_STATS_COLONIES + n), colonies);
    ds_write8(static_cast<u16>(AI_STATS_COLONISTS + n), colonists);
    ds_write8(static_cast<u16>(AI_STATS_SHIP_HOLDS + n), holds);
    ds_write16(static_cast<u16>(AI_STATS_POPULATION + 2 * n), population);
    ds_write8(static_cast<u16>(AI_FLAGGED_COLONIES + n), flagged);
    ds_write8(static_cast<u16>(AI_LEADER_TRAITS + 3 * n + 1), static_cast<u8>(trait));
}

TEST_F(Ai, ExpansionScores) {
    struct row {
        u8 colonies, colonists, holds;
        u16 population;
        u8 flagged;
        i8 trait;
        i16 score;
    } rows[] = {
        {0, 30, 0, 0, 0, 1, 8},  // no colony
        {3, 30, 0, 9, 0, -1, 8}, // no flagged colony
        {4, 20, 10, 4, 1, 1, 5}, // m = 16 / 3 = 5, h = 5
        {2, 10, 0, 3, 1, 0, 0},  // s = 1 + 2 x (3 - 8) = -9
        {2, 10, 0, 9, 1, 4, 4},  // a saved trait of 4 divides by 1: m = 8, s = 8 - 4
    };
    for (const row &r : rows) {
        statistics(1, r.colonies, r.colonists, r.holds, r.population, r.flagged, r.trait);
        EXPECT_EQ(call_ai_nation_expansion_score(1), r.score)
            << int(r.colonies) << " " << int(r.trait);
    }
    ds_write16(COLONY_COUNT, 48); // a full colony table
    statistics(1, 0, 30, 0, 0, 1, 1);
    EXPECT_EQ(call_ai_nation_expansion_score(1), 0);
}

TEST_F(Ai, FoundingModifiersAndScores) {
    statistics(1, 1, 20, 0, 9, 0, 0); // expansion 8
    ds_write16(static_cast<u16>(0x8808 + 316 * 1 + 70), static_cast<u16>(ai_turn_number()));
    world.colony(1, 9, 5, "Far");
    const i16 convert = world.unit(UNIT_COLONISTS, 1, 4, 1);
    unit_set_specialty(static_cast<u16>(convert), 27);
    const i16 pioneer = world.unit(UNIT_PIONEERS, 1, 4, 1);
    const i16 colonist = world.unit(UNIT_COLONISTS, 1, 4, 2);
    unit_set_specialty(static_cast<u16>(colonist), UNIT_SPECIALTY_NONE);
    fakes.take("colony_find_nearest", 4, [](const auto &) -> u32 {
        ds_write16(NEAREST_DISTANCE, 30); // 30 tiles: 30 / 5 - 1 = 5
        return 0;
    });
    EXPECT_EQ(call_ai_unit_colony_founding_modifier(1, pioneer, 2), 0); // 5 + 2, never positive
    EXPECT_EQ(call_ai_unit_colony_founding_modifier(1, convert, 2), 5 - 4 + 2 - 20);
    EXPECT_EQ(call_ai_unit_colony_founding_modifier(1, colonist, 2), 0); // 5 - 4 + 2
    // Expansion 8 plus the region's score of the unit's region 2 (size 0, no colony counted:
    // 0 + 2 + 4).
    EXPECT_EQ(call_ai_unit_colony_founding_score(1, pioneer), 0 + 6 + 8);
    // On water: no region score.
    const i16 ship = world.unit(UNIT_CARAVEL, 1, 2, 2);
    EXPECT_EQ(call_ai_unit_colony_founding_score(1, ship), 8);
}

TEST_F(Ai, SettlerOfAStack) {
    const i16 pioneer = world.unit(UNIT_PIONEERS, 1, 5, 3);
    const i16 scout = world.unit(UNIT_SCOUTS, 1, 5, 3);
    const i16 colonist = world.unit(UNIT_COLONISTS, 1, 5, 3); // first of the stack
    EXPECT_EQ(call_unit_stack_find_settler(colonist), scout);
    EXPECT_EQ(call_unit_stack_find_settler(pioneer), pioneer); // earlier units not looked at
    const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 7, 3);
    EXPECT_EQ(call_unit_stack_find_settler(soldier), -1);
}

TEST_F(Ai, SettlerBestDirection) {
    // Flat land without units: north, the first scored direction.
    EXPECT_EQ(call_ai_settler_best_direction(1, 6, 3, 0, 0), 0);
    // A hill among the neighbours wins.
    world.map({
        "::::::::::::",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~ppppph~:",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~~~~~~~~:",
        "::::::::::::",
    });
    ds_write8(static_cast<u16>(terrain_type_record_at(28) + 3), 4);
    EXPECT_EQ(call_ai_settler_best_direction(1, 8, 3, 0, 0), 2);
    // All neighbours water: stays.
    world.map({
        ":::::",
        ":~~~:",
        ":~p~:",
        ":~~~:",
        ":::::",
    });
    EXPECT_EQ(call_ai_settler_best_direction(1, 2, 2, 0, 0), 8);
}

} // namespace

namespace {

// ---- the nation plan ----

class AiPlan : public Ai {
  protected:
    void SetUp() override {
        Ai::SetUp();
        for (const char *name : {"european_nation_select", "tribe_select", "village_select"})
            fakes.take(name, 1);
        fakes.take("tribe_alarm", 2, [](const auto &) -> u32 { return 0; });
        for (u16 n = 0; n < 4; ++n) empty_goals(n);
    }
};

TEST_F(AiPlan, ThePresenceGridSkipsCellsBeyondItsEnd) {
    // A map 68 tiles wide: a unit at x 64 falls in cell 16 x 18 = 288, past the grid's 270
    // bytes; the bytes after the grid stay as they are. A unit at x 8 marks cell 36.
    world.reset(0);
    std::vector<std::string> terrain, regions;
    for (int y = 0; y < 8; ++y) {
        const bool edge = y == 0 || y == 7;
        std::string t(68, edge ? ':' : 'p'), r(68, edge ? ' ' : '2');
        if (!edge) t.front() = t.back() = ':', r.front() = r.back() = ' ';
        terrain.push_back(t);
        regions.push_back(r);
    }
    world.map(terrain);
    world.regions(regions);
    for (u16 n = 1; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
    world.unit(UNIT_SOLDIERS, 1, 64, 2);
    world.unit(UNIT_SOLDIERS, 1, 8, 2);
    for (u16 k = AI_PRESENCE_CELLS; k < AI_PRESENCE_CELLS + 32; ++k)
        ds_write8(static_cast<u16>(AI_PRESENCE_GRID + k), 0xA5);
    call_ai_nation_plan(1);
    EXPECT_NE(ds_read8(static_cast<u16>(AI_PRESENCE_GRID + 2 * 18)) & 0x01, 0);
    for (u16 k = AI_PRESENCE_CELLS; k < AI_PRESENCE_CELLS + 32; ++k)
        EXPECT_EQ(ds_read8(static_cast<u16>(AI_PRESENCE_GRID + k)), 0xA5) << k;
}

TEST_F(AiPlan, ShipsLoadsAndCandidates) {
    // A colony of capacity 100 (storage level 0): horses 5 below it count 20, not a load;
    // tools over 74 count only with their export bit.
    const i16 c = world.colony(1, 4, 2, "Port");
    colony_set_stock(static_cast<u16>(c), 8, 95);
    colony_set_stock(static_cast<u16>(c), 14, 150);
    colony_set_stock(static_cast<u16>(c), 4, 100); // furs at capacity: 200
    ds_write8(static_cast<u16>(AI_SELL_PRICES + 16 * 1 + 8), 2);
    ds_write8(static_cast<u16>(AI_SELL_PRICES + 16 * 1 + 14), 3);
    ds_write8(static_cast<u16>(AI_SELL_PRICES + 16 * 1 + 4), 1);
    call_ai_nation_plan(1);
    // loads: furs (100 + 25) / 100 = 1; score 200 x 1 + 20 x 2
    EXPECT_EQ(ds_read16(ai_candidate_offset(0)), static_cast<u16>(c));
    EXPECT_EQ(ds_read16(static_cast<u16>(ai_candidate_offset(0) + 2)), 240);
    EXPECT_EQ(ds_read8(static_cast<u16>(ai_candidate_offset(0) + 4)), 1);
    colony_set_goods_made(static_cast<u16>(c), 1u << 14);
    call_ai_nation_plan(1);
    // tools: part (100 + 25) / 100 = 1 (the amount 300 is cut to the capacity), amount 200
    EXPECT_EQ(ds_read16(static_cast<u16>(ai_candidate_offset(0) + 2)), 240 + 200 * 3);
    EXPECT_EQ(ds_read8(static_cast<u16>(ai_candidate_offset(0) + 4)), 2);
    EXPECT_EQ(ds_read16(static_cast<u16>(AI_TRANSPORT_REQUESTS + 2)), 2);
}

TEST_F(AiPlan, DefendersOfAColony) {
    const i16 c = world.colony(1, 5, 2, "Fort");
    const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 5, 2);
    colony_set_defenders_wanted(static_cast<u16>(c), 3);
    colony_set_threat(static_cast<u16>(c), 1);
    call_ai_nation_plan(1);
    EXPECT_EQ(call_ai_goal_priority(1, 5, 2, AI_GOAL_DEFENDING), 4); // 3 - 1 + 2
    EXPECT_EQ(colony_defenders_wanted(static_cast<u16>(c)), 2);
    EXPECT_EQ(colony_threat(static_cast<u16>(c)), 0);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(soldier)), 'A');
    // The next plan releases it first ("G") and takes it again.
    colony_set_defenders_wanted(static_cast<u16>(c), 1);
    call_ai_nation_plan(1);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(soldier)), 'A');
}

TEST_F(AiPlan, AttackSizeTestFromTurn250) {
    player_set_controller(2, PLAYER_COMPUTER);
    const i16 c = world.colony(2, 7, 3, "Small");
    colony_set_population(static_cast<u16>(c), 2);
    ds_write8(static_cast<u16>(AI_STATS_REGION_UNITS + 16 * 1 + 2), 1);
    for (i16 turn : {200, 249, 250}) {
        // (colony + turn) AND 3 must not be 0 for the attack test to run.
        const i16 t = static_cast<i16>(turn + ((turn + c) % 4 == 0 ? 1 : 0));
        ds_write16(AI_GAME_TURN, static_cast<u16>(t));
        empty_goals(1);
        call_ai_nation_plan(1);
        EXPECT_EQ(call_ai_goal_priority(1, 7, 3, AI_GOAL_ATTACKING), t >= 250 ? 5 : 0) << t;
    }
}

TEST_F(AiPlan, ForeignShipsInSight) {
    // Enemy Frigates make no at-sea goal before independence; Privateers always do.
    const i16 frigate = world.unit(UNIT_FRIGATE, 2, 2, 2);
    const i16 privateer = world.unit(UNIT_PRIVATEER, 3, 2, 4);
    for (i16 u : {frigate, privateer})
        unit_set_nation_seen_by(static_cast<u16>(u),
                                static_cast<u8>(unit_nation_seen_by(static_cast<u16>(u)) | 0x20));
    nation_set_relation_field(1, 2, 0x20); // at war
    call_ai_nation_plan(1);
    EXPECT_EQ(call_ai_goal_priority(1, 2, 2, AI_GOAL_AT_SEA), 0);
    EXPECT_EQ(call_ai_goal_priority(1, 2, 4, AI_GOAL_AT_SEA), 3);
    ds_write8(AI_INDEPENDENCE_FLAGS, 1);
    call_ai_nation_plan(1);
    EXPECT_EQ(call_ai_goal_priority(1, 2, 2, AI_GOAL_AT_SEA), 3);
}

TEST_F(AiPlan, GoalAssignment) {
    // Three soldiers in region 2 (so they may take goals), two goals of equal cost: the first
    // (higher) goal is chosen; a fortified soldier inside a colony stays.
    ds_write8(static_cast<u16>(AI_STATS_REGION_UNITS + 16 * 1 + 2), 3);
    ds_write8(static_cast<u16>(UNIT_NATION_COUNTS + 1), 10); // quota 3
    const i16 a = world.unit(UNIT_SOLDIERS, 1, 5, 3);
    world.colony(1, 8, 3, "Home");
    const i16 fortified = world.unit(UNIT_SOLDIERS, 1, 8, 3);
    unit_set_orders(static_cast<u16>(fortified), UNIT_ORDERS_FORTIFIED);
    call_ai_goal_add(1, 5, 1, AI_GOAL_ATTACKING, 6);
    call_ai_goal_add(1, 5, 5, AI_GOAL_ATTACKING, 6);
    call_ai_nation_plan(1);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(a)), '1');
    EXPECT_EQ(unit_orders(static_cast<u16>(a)), 11);
    EXPECT_EQ(unit_target_x(static_cast<u16>(a)), 5);
    EXPECT_EQ(unit_target_y(static_cast<u16>(a)), 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(fortified)), UNIT_ORDERS_FORTIFIED);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(fortified)), '?');
}

TEST_F(AiPlan, UnitQuota) {
    // A defending goal of priority 1 three tiles away: cost = 3 x spread / 2, taken while
    // cost / quota <= (1 x 3) >> 1 = 1. Quota 3 (10 units): the first soldier pays 4, the
    // second (spread now 4) pays 6, 6 / 3 = 2: refused. Quota 5 (40 units): 7 and 9, both taken.
    for (u8 units : {10, 40}) {
        build_world();
        empty_goals(1);
        ds_write8(static_cast<u16>(UNIT_NATION_COUNTS + 1), units);
        ds_write8(static_cast<u16>(AI_STATS_REGION_UNITS + 16 * 1 + 2), 3);
        call_ai_goal_add(1, 9, 3, AI_GOAL_DEFENDING, 1);
        const i16 first = world.unit(UNIT_SOLDIERS, 1, 6, 3);
        const i16 second = world.unit(UNIT_SOLDIERS, 1, 6, 2);
        call_ai_nation_plan(1);
        EXPECT_EQ(unit_orders(static_cast<u16>(first)), 11) << int(units);
        EXPECT_EQ(unit_orders(static_cast<u16>(second)) == 11, units == 40) << int(units);
    }
}

// ---- the unit planner ----

class AiPlanner : public AiPlan {
  protected:
    void SetUp() override {
        AiPlan::SetUp();
        for (const char *name : {"ai_plan_settlers", "ai_plan_transport", "ai_plan_specialists",
                                 "ai_plan_pioneer_road"})
            fakes.take(name, 0, [](const auto &) -> u32 { return AI_PLAN_GO_ON; });
        fakes.take("unit_attack", 5, [](const auto &) -> u32 { return 8; });
        statistics(1, 0, 0, 0, 0, 0, 0);
    }
    // The planner's "attack seen" word, which it sets when it weighs an attack on a neighbour
    // and never clears: cleared before a planning, it tells whether an attack was considered.
    static u16 attack_seen_at() {
        return static_cast<u16>(STACK_TOP - 2 - 4 - 2 - 2 * AI_PLAN_ATTACK_SEEN);
    }
};

TEST_F(AiPlanner, OrdersKeptAndTail) {
    const i16 u = world.unit(UNIT_PIONEERS, 1, 5, 3);
    for (u8 orders : {UNIT_ORDERS_FOUND_COLONY, UNIT_ORDERS_BUILD_ROAD}) {
        unit_set_orders(static_cast<u16>(u), orders);
        unit_set_plan_letter(static_cast<u16>(u), 'x');
        EXPECT_EQ(call_ai_unit_plan(u), 0);
        EXPECT_EQ(unit_orders(static_cast<u16>(u)), orders);
        EXPECT_EQ(unit_plan_letter(static_cast<u16>(u)), 'x');
    }
    EXPECT_EQ(fakes.count("ai_plan_settlers"), 0u);
}

TEST_F(AiPlanner, TreatyPartnersAreAttackedOnlyWithAPrivateer) {
    // Power 1's ship at sea beside a ship of power 2.
    struct row {
        const char *what;
        u8 planned, other, relation;
        bool weighed;
    } rows[] = {
        {"frigate beside a treaty merchantman", UNIT_FRIGATE, UNIT_MERCHANTMAN, 0x60, false},
        {"frigate beside an enemy merchantman", UNIT_FRIGATE, UNIT_MERCHANTMAN, 0x20, true},
        {"privateer beside a treaty merchantman", UNIT_PRIVATEER, UNIT_MERCHANTMAN, 0x60, true},
        {"frigate beside a treaty privateer", UNIT_FRIGATE, UNIT_PRIVATEER, 0x60, true},
    };
    for (const row &r : rows) {
        build_world();
        statistics(1, 0, 0, 0, 0, 0, 0);
        nation_set_relation_field(1, 2, r.relation);
        nation_set_relation_field(2, 1, r.relation);
        const i16 s = world.unit(r.planned, 1, 2, 3);
        world.unit(r.other, 2, 2, 4);
        mem_write16(cpu.SS, attack_seen_at(), 0);
        call_ai_unit_plan(s);
        EXPECT_EQ(mem_read16(cpu.SS, attack_seen_at()) == 1, r.weighed) << r.what;
    }
}

TEST_F(AiPlanner, WithThePrivateerFixATreatyColonyIsNotAttackedForItsPrivateer) {
    // A soldier beside a treaty partner's colony whose only unit is a Privateer in port.
    nation_set_relation_field(1, 2, 0x60);
    nation_set_relation_field(2, 1, 0x60);
    world.colony(2, 4, 2, "Ally");
    world.unit(UNIT_PRIVATEER, 2, 4, 2);
    const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 5, 2);
    // Without the fix the game's rule sees the Privateer first on the tile and weighs an attack
    // (the child reads KESTU_FIXES before its first fix test).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "none", 1);
            mem_write16(cpu.SS, attack_seen_at(), 0);
            call_ai_unit_plan(soldier);
            std::exit(mem_read16(cpu.SS, attack_seen_at()) == 1 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    if (std::getenv("KESTU_FIXES") != nullptr) return;
    ASSERT_EQ(fix_enabled(FIX_PRIVATEER), 1);
    mem_write16(cpu.SS, attack_seen_at(), 0);
    call_ai_unit_plan(soldier);
    EXPECT_EQ(mem_read16(cpu.SS, attack_seen_at()), 0);
}

TEST_F(AiPlanner, FortifiedBesideATreatyColonyIsUnfortified) {
    world.colony(2, 6, 3, "Ally");
    nation_set_relation_field(1, 2, 0x60); // treaty
    const i16 u = world.unit(UNIT_SOLDIERS, 1, 5, 3);
    unit_set_orders(static_cast<u16>(u), UNIT_ORDERS_FORTIFY);
    unit_set_plan_letter(static_cast<u16>(u), 'x');
    // Orders 5 go through the rules; the tail's treaty test answers before anything else
    // would fortify it. Here the rules end in the tail through the stay step.
    fakes.take("ai_plan_settlers", 0, [](const auto &) -> u32 { return AI_PLAN_STAY; });
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), 0);
}

TEST_F(AiPlanner, ShipReachingItsTarget) {
    const i16 u = world.unit(UNIT_FRIGATE, 1, 2, 4);
    unit_set_orders(static_cast<u16>(u), 11);
    unit_set_plan_letter(static_cast<u16>(u), '1');
    unit_set_target_x(static_cast<u16>(u), 2);
    unit_set_target_y(static_cast<u16>(u), 4);
    fakes.take("ai_plan_settlers", 0, [](const auto &) -> u32 { return AI_PLAN_TAIL; });
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(u)), 'B');
    EXPECT_EQ(unit_moves_used(static_cast<u16>(u)), ai_type_byte(UNIT_FRIGATE, 4));
}

TEST_F(AiPlanner, RegionColonyScores) {
    ds_write16(static_cast<u16>(AI_MAP_REGION_SIZES + 2 * 3), 48); // a twelfth of 4
    struct row {
        u8 villages, own, other;
        i16 score;
    } rows[] = {{2, 0, 0, 7}, {4, 0, 0, 6}, {2, 0, 1, 5}, {4, 1, 0, -1}};
    for (const row &r : rows) {
        ds_write8(static_cast<u16>(AI_STATS_REGION_VILLAGES + 3), r.villages);
        ds_write8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 * 1 + 3), r.own);
        ds_write8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 * 2 + 3), r.other);
        EXPECT_EQ(call_ai_region_colony_score(1, 3), r.score);
    }
    EXPECT_EQ(call_ai_region_colony_score(1, -1), 0);
}

TEST_F(AiPlanner, FoundingWishPerRegionAndIndependence) {
    statistics(1, 0, 10, 0, 0, 0, 0); // expansion 8: every unit may found
    ds_write16(static_cast<u16>(AI_MAP_REGION_SIZES + 2 * 2), 120);
    std::vector<i16> wishes;
    fakes.take("ai_plan_settlers", 0, [&wishes](const auto &) -> u32 {
        wishes.push_back(ai_plan_get(AI_PLAN_SETTLE_WISH));
        return AI_PLAN_TAIL;
    });
    const i16 u = world.unit(UNIT_COLONISTS, 1, 6, 3);
    for (int i = 0; i < 3; ++i) call_ai_unit_plan(u);
    EXPECT_EQ(wishes, (std::vector<i16>{1, 1, 0})); // the third planning loses the wish
    EXPECT_EQ(ds_read8(static_cast<u16>(AI_REGION_FOUNDINGS + 2)), 3);
    ds_write8(static_cast<u16>(AI_REGION_FOUNDINGS + 2), 0);
    ds_write8(AI_INDEPENDENCE_FLAGS, 1);
    call_ai_unit_plan(u);
    EXPECT_EQ(wishes.back(), 0);
}

TEST_F(AiPlanner, StepChoiceDrawsInDirectionOrderAndKeepsTheFirstBest) {
    // A veteran soldier on open plains, equal draws: one draw of 1-3 per direction in
    // direction order. Exploring, each direction is judged 4 tiles away: only east finds
    // unseen land there (three tiles, +2 each).
    ds_write8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 * 1 + 2), 1); // no wish
    const i16 u = world.unit(UNIT_SOLDIERS, 1, 6, 3);
    unit_set_specialty(static_cast<u16>(u), 21);
    unit_set_direction(static_cast<u16>(u), 8);
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>(8, {1, 3})));
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(u)), '9');
    EXPECT_EQ(unit_direction(static_cast<u16>(u)), 2);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), 12);
    EXPECT_EQ(unit_target_x(static_cast<u16>(u)), 7);
    EXPECT_EQ(unit_target_y(static_cast<u16>(u)), 3);
    // With the whole map seen, all directions score alike and the first (north) stays.
    for (i16 y = 0; y < 8; ++y)
        for (i16 x = 0; x < 12; ++x) map_tile_set_visibility(x, y, 0xF0);
    drawn.clear();
    unit_set_orders(static_cast<u16>(u), 0);
    unit_set_direction(static_cast<u16>(u), 8); // no heading to keep
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(unit_direction(static_cast<u16>(u)), 0);
}

TEST_F(AiPlanner, NoScoredDirectionStaysWithLetter9) {
    // A ship with no ocean neighbour of region 1 keeps direction 8; with the attack-chosen
    // local of the frame set it fortifies with letter "9".
    world.regions({
        "            ",
        " 0002222220 ",
        " 0002222220 ",
        " 0002222220 ",
        " 0002222220 ",
        " 0002222220 ",
        " 0000000000 ",
        "            ",
    });
    const i16 u = world.unit(UNIT_CARAVEL, 1, 2, 3);
    // The frame word of attack chosen lies at base - 2 x 36 below the planner's entry.
    const u16 sp_at_entry = static_cast<u16>(STACK_TOP - 2 - 4);
    mem_write16(cpu.SS, static_cast<u16>(sp_at_entry - 2 - 2 * AI_PLAN_ATTACK_CHOSEN), 1);
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(u)), '9');
    EXPECT_EQ(unit_direction(static_cast<u16>(u)), 8);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_FORTIFY);
}

} // namespace

namespace {

// ---- the computer player's turn ----

class AiTurn : public AiPlanner {
  protected:
    std::vector<i16> turned; // the units given to ai_unit_turn, in order
    std::function<void(i16)> unit_step = [](i16 u) {
        unit_set_moves_used(static_cast<u16>(u), 99); // acts once
    };

    void SetUp() override {
        AiPlanner::SetUp();
        for (const char *name : {"music_update", "mouse_reset_events", "mouse_poll"})
            fakes.take(name, 0);
        fakes.take("ai_trial_settings", 0, [](const auto &) -> u32 { return 1; });
        fakes.take("turn_indicator_fill", 1);
        fakes.take("ai_turn_indicator_mark", 2);
        fakes.take("ai_nation_buy_in_europe", 1);
        fakes.take("ai_goals_reset_from_local", 1);
        fakes.take("ai_nation_plan", 1);
        fakes.take("ai_colony_plan", 1, [](const auto &a) -> u32 {
            ds_write16(SELECTED_COLONY_INDEX, a[0]);
            ds_write16(SELECTED_COLONY_POINTER, colony_record_offset(a[0]));
            return 0;
        });
        fakes.take("ai_unit_turn", 1, [this](const auto &a) -> u32 {
            turned.push_back(static_cast<i16>(a[0]));
            unit_step(static_cast<i16>(a[0]));
            return 0;
        });
    }
    // The word 8 bytes below the stack pointer at the turn's entry: the count before a move.
    static void frame_count_before(u16 v) {
        mem_write16(cpu.SS, static_cast<u16>(STACK_TOP - 6 - 8), v);
    }
    static i8 wanted(u16 table, u16 g) {
        return static_cast<i8>(ds_read8(static_cast<u16>(table + g)));
    }
};

TEST_F(AiTurn, CargoUnitsActFirstAndStuckOnesAskForEscorts) {
    const i16 s0 = world.unit(UNIT_SOLDIERS, 1, 5, 2);
    const i16 art = world.unit(UNIT_ARTILLERY, 1, 6, 2);
    const i16 s2 = world.unit(UNIT_SOLDIERS, 1, 7, 2);
    const i16 wagon = world.unit(UNIT_WAGON_TRAIN, 1, 8, 2);
    world.unit(UNIT_SOLDIERS, 2, 8, 4); // another power's
    frame_count_before(5);              // the frame's word: no unit was lost
    call_ai_nation_turn(1);
    EXPECT_EQ(turned, (std::vector<i16>{wagon, s2, art, s0}));
    EXPECT_EQ(call_ai_goal_priority(1, 8, 2, AI_GOAL_ESCORTING), 1);
    EXPECT_EQ(call_ai_goal_priority(1, 6, 2, AI_GOAL_ESCORTING), 3);
    EXPECT_EQ(call_ai_goal_priority(1, 5, 2, AI_GOAL_ESCORTING), 0);
    EXPECT_EQ(ds_read16(0x5394), 1);
}

TEST_F(AiTurn, AUnitThatStaysAbleToMoveGetsItsMovesUsedUpAtThe22ndPass) {
    const i16 u = world.unit(UNIT_SOLDIERS, 1, 5, 2);
    unit_step = [](i16) {};
    call_ai_nation_turn(1);
    EXPECT_EQ(turned.size(), 22u);
    EXPECT_EQ(static_cast<i16>(ds_read16(AI_LAST_UNIT)), u);
    EXPECT_EQ(ds_read16(AI_LAST_UNIT_REPEATS), 21);
}

TEST_F(AiTurn, GoodsWantedByColoniesAndUnits) {
    const i16 c = world.colony(1, 5, 2, "Want");
    colony_set_wanted_cargo(static_cast<u16>(c), 15);
    colony_set_ai_flags(static_cast<u16>(c), 0x10);
    colony_set_request_flags(static_cast<u16>(c),
                             static_cast<u8>(colony_request_flags(static_cast<u16>(c)) | 0x20));
    world.unit(UNIT_PIONEERS, 1, 6, 2);
    const i16 ship = world.unit(UNIT_CARAVEL, 1, 2, 2);
    world.cargo(ship, 4, 100);
    world.cargo(ship, 4, 50);
    call_ai_nation_turn(1);
    EXPECT_EQ(fakes.calls_of("ai_colony_plan"), (std::vector<std::string>{"ai_colony_plan 0"}));
    EXPECT_EQ(wanted(AI_GOODS_WANTED_BY_COLONIES, 15), 3); // wanted twice, and none in stock
    EXPECT_EQ(wanted(AI_GOODS_WANTED_BY_COLONIES, 14), 1);
    EXPECT_EQ(wanted(AI_GOODS_WANTED, 14), 0); // one tools wish per pioneer
    EXPECT_EQ(wanted(AI_GOODS_WANTED, 4), -2); // furs aboard that nobody wants
    EXPECT_EQ(wanted(AI_GOODS_WANTED, 8), 1);
    EXPECT_EQ(ds_read8(static_cast<u16>(AI_FLAGGED_COLONIES + 1)), 1);
    EXPECT_EQ(colony_request_flags(static_cast<u16>(c)) & 0x20, 0);
}

TEST_F(AiTurn, RelationsAgeWithoutLoweringTheStocks) {
    const u16 record = 0x8808 + 316 * 1;
    for (u16 i = 0; i < 4; ++i) ds_write8(static_cast<u16>(record + 52 + i), 0x08);
    ds_write8(static_cast<u16>(record + 60 + 2), 0xFF);
    draws = {1, 1, 0, 1};
    call_ai_nation_turn(1);
    EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>(4, {0, 3}))); // powers 0-3, itself too
    EXPECT_EQ(ds_read8(static_cast<u16>(record + 60 + 2)), 0xB7);
    EXPECT_EQ(ds_read8(static_cast<u16>(record + 60 + 1)), 0);

    // Free artillery 3, muskets 2, horses 300: no draw, and every stock stays.
    ds_write8(static_cast<u16>(record + 72), 3);
    ds_write8(static_cast<u16>(record + 73), 2);
    ds_write16(static_cast<u16>(record + 74), 300);
    drawn.clear();
    call_ai_nation_turn(1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(ds_read8(static_cast<u16>(record + 72)), 3);
    EXPECT_EQ(ds_read8(static_cast<u16>(record + 73)), 2);
    EXPECT_EQ(ds_read16(static_cast<u16>(record + 74)), 300);
}

TEST_F(AiTurn, DemoKeysRestartTheDemoOrSaveAndStop) {
    // No units: the unit loop runs once, so the keys are looked at once.
    struct row {
        const char *what;
        u8 demo;
        u16 released;
        bool available;
        u16 key;
        u8 restart;
        std::size_t reads, saves;
        u16 continues;
    } rows[] = {
        {"j", 1, 0, true, 'j', 1, 1, 0, 1},
        {"J", 1, 0, true, 'J', 1, 1, 0, 1},
        {"another key", 1, 0, true, 'x', 0, 1, 1, 0},
        {"a mouse release reads a key", 1, 1, false, 'J', 1, 1, 0, 1},
        {"no key", 1, 0, false, 'x', 0, 0, 0, 1},
        {"no demo", 0, 0, true, 'x', 0, 0, 0, 1},
    };
    for (const row &r : rows) {
        fakes.calls.clear();
        fakes.take("key_available", 0, [&r](const auto &) -> u32 { return r.available; });
        fakes.take("key_read", 0, [&r](const auto &) -> u32 { return r.key; });
        fakes.take("game_save_slot", 1);
        ds_write8(0x0828, r.demo);      // the demo byte
        ds_write16(0x07F4, r.released); // the mouse record's release word
        ds_write8(0x082B, 0);           // the demo-restart byte
        ds_write16(0x53C2, 1);          // the game goes on
        call_ai_nation_turn(1);
        EXPECT_EQ(ds_read8(0x082B), r.restart) << r.what;
        EXPECT_EQ(fakes.count("key_read"), r.reads) << r.what;
        EXPECT_EQ(fakes.calls_of("game_save_slot"),
                  r.saves ? std::vector<std::string>{"game_save_slot 5"}
                          : std::vector<std::string>{})
            << r.what;
        EXPECT_EQ(ds_read16(0x53C2), r.continues) << r.what;
    }
}

TEST_F(AiTurn, TheTurnMarksItsStepsAndMarkFiveDrawsNothing) {
    ds_write8(static_cast<u16>(0x0848 + 1), 12); // power 1's colour: marks in 4
    call_ai_nation_turn(1);
    std::vector<std::string> marks;
    for (int step = 0; step <= 5; ++step)
        marks.push_back("ai_turn_indicator_mark " + std::to_string(step) + " 4");
    EXPECT_EQ(fakes.calls_of("ai_turn_indicator_mark"), marks);
    // The marks on a 320 x 200 screen: column 315 + step of rows 197-199; step 5 is column 320,
    // past the screen, and must not reach the next row's first pixel.
    fakes.forget("ai_turn_indicator_mark");
    fakes.take("screen_show_rectangle", 6);
    const renderer_ops *saved = renderer_current;
    renderer_current = &renderer_vga_ops;
    const dos_surface_value screen{200, 320, 0, 0x5000};
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, screen);
    for (u32 k = 0; k < 320u * 200u; ++k) mem_write8(0x5000, static_cast<u16>(k), 0);
    auto pixel = [](int x, int y) { return mem_read8(0x5000, static_cast<u16>(y * 320 + x)); };
    call_ai_turn_indicator_mark(4, 9);
    for (int y = 197; y <= 199; ++y) EXPECT_EQ(pixel(319, y), 9) << y;
    call_ai_turn_indicator_mark(5, 9);
    int coloured = 0;
    for (u32 k = 0; k < 320u * 200u; ++k)
        if (mem_read8(0x5000, static_cast<u16>(k)) != 0) ++coloured;
    EXPECT_EQ(coloured, 3); // only mark 4's column
    renderer_current = saved;
}

TEST_F(AiTurn, BuyingAUnitWithGoldEqualToThePrice) {
    fakes.take("ai_purchase_allowed", 1, [](const auto &) -> u32 { return 1; });
    const u16 row = europe_purchase_at(1);
    ds_write8(static_cast<u16>(row + 1), UNIT_CARAVEL);
    ds_write16(static_cast<u16>(row + 4), 1000);
    const u16 record = 0x8808 + 316 * 2;
    ds_write16(0x5394, 2);
    ds_write16(0x84FC, record); // the selected power
    ds_write8(static_cast<u16>(record + 50), 9);
    ds_write8(static_cast<u16>(record + 51), 4);
    ds_write32(static_cast<u16>(record + 42), 999);
    const i16 before = static_cast<i16>(ds_read16(UNIT_COUNT));
    EXPECT_EQ(call_ai_buy_unit(1, 0), 0);
    ds_write32(static_cast<u16>(record + 42), 1000);
    EXPECT_EQ(call_ai_buy_unit(1, 0), 1);
    EXPECT_EQ(ds_read32(static_cast<u16>(record + 42)), 0u);
    ASSERT_EQ(static_cast<i16>(ds_read16(UNIT_COUNT)), before + 1);
    const u16 u = static_cast<u16>(before);
    EXPECT_EQ(unit_type(u), UNIT_CARAVEL);
    EXPECT_EQ(unit_x(u), 236 + 2);
    EXPECT_EQ(unit_orders(u), 0);
    EXPECT_EQ(unit_target_x(u), 9);
    EXPECT_EQ(unit_target_y(u), 4);
}

TEST_F(AiTurn, AUnitOnItsWayIsNotPlannedUnlessAWarshipMeetsForeigners) {
    fakes.forget("ai_unit_turn");
    fakes.take("ai_unit_plan", 1);
    fakes.take("unit_follow_goto", 1);
    const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 5, 2);
    unit_set_orders(static_cast<u16>(soldier), 11);
    unit_set_moves_used(static_cast<u16>(soldier), 1);
    call_ai_unit_turn(soldier);
    EXPECT_EQ(fakes.count("ai_unit_plan"), 0u);
    EXPECT_EQ(fakes.count("unit_follow_goto"), 1u);

    const i16 frigate = world.unit(UNIT_FRIGATE, 1, 2, 3);
    world.unit(UNIT_CARAVEL, 2, 2, 4);
    unit_set_orders(static_cast<u16>(frigate), 11);
    unit_set_moves_used(static_cast<u16>(frigate), 1);
    unit_set_plan_letter(static_cast<u16>(frigate), 'E');
    ds_write8(static_cast<u16>(AI_SHIPS_TO_EUROPE + 1), 2);
    call_ai_unit_turn(frigate);
    EXPECT_EQ(fakes.count("ai_unit_plan"), 1u);
    EXPECT_EQ(ds_read8(static_cast<u16>(AI_SHIPS_TO_EUROPE + 1)), 1);
}

} // namespace
