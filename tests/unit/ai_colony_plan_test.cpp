// The computer players' colony plan and its helpers on world fixtures: the defenders a colony
// wants and the threat it measures, the survey of its land, the small helpers (what it builds,
// factories, the wanted good, the exports, the road toward a neighbour and its bounded walk).
#include "ai_colony_frame.h"
#include "ai_colony_helpers.h"
#include "ai_colony_plan.h"
#include "ai_data.h"
#include "ai_strategy.h"
#include "ai_test_world.h"
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_colony_helpers.h"
#include "glue_ai_colony_plan.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_map.h"
#include "glue_names.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "production.h"
#include "scoped_environment.h"
#include "text_box_double.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

class AiColonyPlan : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    std::vector<std::pair<u16, u16>> drawn;
    i16 colony = -1;

    void SetUp() override {
        WorldTest::SetUp();
        build();
    }
    // A fresh world with one colony of power 1 (computer); tests of several worlds call it again.
    void build() {
        fakes.calls.clear();
        world.reset(0);
        call_buildings_init();
        world.map({
            "::::::::::::",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            "::::::::::::",
        });
        world.regions({
            "000000000000",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "000000000000",
        });
        ai_write_unit_types();
        fakes.take("random_between", 2, [this](const auto &a) -> u32 {
            drawn.emplace_back(a[0], a[1]);
            return a[0];
        });
        fakes.take("nation_change_tax_rate", 2); // the king's letter and its sound
        fakes.take("map_view_redraw_tile", 2);   // the map screen is not drawn here
        fakes.take("map_view_redraw_area", 5);
        fakes.take("map_view_draw_area", 5);
        fakes.take("map_view_redraw", 1);
        colony = world.colony(1, 7, 4, "Inland");
    }

    void populate(i16 c, int n, u8 specialty = 28) {
        for (int i = 0; i < n; ++i) world.colonist(c, 0, specialty);
    }
    // Runs the plan as the turn does, with the colony's power selected; the frame's locals stay
    // in the emulated stack after it.
    void plan(i16 c) {
        call_european_nation_select(colony_nation(static_cast<u16>(c)));
        cpu.SP = STACK_TOP;
        call_ai_colony_plan(static_cast<u16>(c));
    }
    // No colonist finds a tile: every placement answers "not placed", and the calls are noted.
    void no_tile_found() {
        fakes.take("selected_colony_place_colonist_on_best_tile", 2,
                   [](const auto &) -> u32 { return 1; });
    }
    // The placements asked for colonist i with the given specialty argument.
    std::size_t placements(i16 specialty) const {
        std::size_t n = 0;
        for (const std::string &c : fakes.calls_of("selected_colony_place_colonist_on_best_tile"))
            if (c.substr(c.rfind(' ') + 1) == std::to_string(static_cast<u16>(specialty))) ++n;
        return n;
    }
    // A town hall of level 2: 8 tiles in reach.
    void eight_tiles_in_reach() {
        fakes.take("selected_colony_town_hall_level", 0, [](const auto &) -> u32 { return 2; });
    }
    // A local of the last plan's frame: the wrapper pushed the argument and a far return
    // address, the plan's base pointer lies 2 bytes below.
    static i16 local(u16 k) {
        return static_cast<i16>(mem_read16(cpu.SS, static_cast<u16>(STACK_TOP - 2 - 4 - 2 - k)));
    }
};

TEST_F(AiColonyPlan, TheFrameLiesAtTheGamesOffsets) {
    populate(colony, 3);
    plan(colony);
    EXPECT_EQ(local(430), 1);                                      // the plan nation
    EXPECT_EQ(local(52), call_selected_colony_storage_capacity()); // storage capacity
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(world_check(), "");
}

TEST_F(AiColonyPlan, DefendersWantedByPopulationWithoutThreat) {
    struct row {
        int population;
        u8 wanted;
    } rows[] = {{4, 1}, {5, 2}, {2, 0}, {3, 1}};
    for (const row &r : rows) {
        build();
        populate(colony, r.population);
        plan(colony);
        EXPECT_EQ(colony_defenders_wanted(static_cast<u16>(colony)), r.wanted) << r.population;
        EXPECT_EQ(colony_threat(static_cast<u16>(colony)), 0) << r.population;
    }
}

TEST_F(AiColonyPlan, AHumanSoldierBesideTheColonyWeighsByDistance) {
    struct row {
        const char *what;
        bool in_settlement;
        i16 threat;
        u8 colony_threat;
    } rows[] = {{"open land", false, 21, 2}, {"inside a colony", true, 10, 1}};
    for (const row &r : rows) {
        build();
        populate(colony, 4);
        if (r.in_settlement) world.colony(0, 8, 4, "Beside");
        world.unit(UNIT_SOLDIERS, 0, 8, 4);
        plan(colony);
        EXPECT_EQ(local(152), r.threat) << r.what;
        EXPECT_EQ(colony_threat(static_cast<u16>(colony)), r.colony_threat) << r.what;
        EXPECT_EQ(local(32), 1) << r.what; // adjacent enemies
    }
}

TEST_F(AiColonyPlan, ABraveOfACalmTribeAddsNothing) {
    fakes.take("tribe_alarm", 2, [](const auto &) -> u32 { return 24; });
    populate(colony, 4);
    world.village(0, 9, 6, 3);
    world.unit(UNIT_BRAVES, 4, 8, 4);
    plan(colony);
    EXPECT_EQ(local(152), 0);
    EXPECT_EQ(local(436), 24);
    EXPECT_EQ(colony_threat(static_cast<u16>(colony)), 0);
}

TEST_F(AiColonyPlan, WaterInTheSurveyAndDocks) {
    const i16 coastal = world.colony(1, 3, 4, "Shore");
    populate(coastal, 3);
    plan(coastal);
    const i16 reach = local(160); // the reach tiles: count the water among them
    int water = 0;
    for (i16 i = 0; i < reach; ++i)
        if (call_map_is_water(static_cast<i16>(3 + ai_reach_dx(i)),
                              static_cast<i16>(4 + ai_reach_dy(i))))
            ++water;
    for (bool docks : {false, true}) {
        if (docks) colony_set_buildings(static_cast<u16>(coastal), 0, 0x40);
        plan(coastal);
        EXPECT_EQ(local(160), reach) << docks;
        EXPECT_EQ(local(24), water) << docks;
        EXPECT_EQ(local(320), docks ? 0 : water) << docks;
        EXPECT_GE(local(322), 2 * water) << docks; // water counts twice as poor
    }
    EXPECT_GT(water, 0);
}

TEST_F(AiColonyPlan, MoreThanSixteenDefendersWithoutStrategies) {
    populate(colony, 32);
    // 32 colonists and units waiting on the tile: (n - 1) / 2 is above 16.
    for (int k = 0; k < 4; ++k) world.unit(UNIT_COLONISTS, 1, 7, 4);
    fakes.take("selected_colony_count_tile_units", 0, [](const auto &) -> u32 {
        ds_write16(COLONY_TILE_JOINABLE, 4);
        return 0;
    });
    ds_write16(COLONY_TILE_JOINABLE, 4);
    plan(colony);
    EXPECT_EQ(colony_defenders_wanted(static_cast<u16>(colony)), 17);
}

TEST_F(AiColonyPlan, AfterAPlanEveryColonistHasNoExperience) {
    populate(colony, 4, 0);
    for (u16 i = 0; i < 4; ++i) colony_set_colonist_experience(static_cast<u16>(colony), i, 30);
    plan(colony);
    for (u16 i = 0; i < 4; ++i)
        EXPECT_EQ(colony_colonist_experience(static_cast<u16>(colony), i), 0) << i;
    EXPECT_EQ(ds_read16(AI_COLONY_PLANNING), 0);
}

// A colonist's specialty byte past the 25 specialty counts (a leftover byte that a Colonists
// unit made from a bare record brought in: 29, 34, 80, 255) is counted as a non-expert's; the
// count is no word beyond the table: the emulated stack above the plan's frame stays as it was.
TEST_F(AiColonyPlan, ASpecialtyPastTheCountsWritesNothingBeyondThem) {
    for (const u8 s : {29, 34, 80, 255}) {
        build();
        populate(colony, 3, s);
        for (u16 k = 0; k < 512; ++k)
            mem_write8(cpu.SS, static_cast<u16>(STACK_TOP + k), static_cast<u8>(0xA5 ^ k));
        plan(colony);
        u16 changed = 0;
        for (u16 k = 0; k < 512; ++k)
            changed += mem_read8(cpu.SS, static_cast<u16>(STACK_TOP + k)) != (0xA5 ^ (k & 0xFF));
        EXPECT_EQ(changed, 0) << int(s);
        EXPECT_EQ(cpu.SP, STACK_TOP) << int(s);
        EXPECT_EQ(local(102 - 2 * 19), 3) << int(s) << ": three non-experts counted";
    }
}

// The experts of a computer colony and the best level they could teach at: a byte past the job
// table (29-255: a leftover of an older saved game, any byte in a damaged one) counts as an
// expert, as the game counts it, but teaches as the free colonist's row says, nothing, whatever
// lies past the table (here level 3).
TEST_F(AiColonyPlan, AnExpertPastTheJobTableTeachesNothing) {
    const struct {
        u8 specialty;
        i16 experts, level;
    } rows[] = {{0, 3, 1},  {13, 3, 2}, {17, 3, 3},  {19, 0, 0},  {28, 0, 0},  {29, 3, 0},
                {34, 3, 0}, {68, 3, 0}, {104, 3, 0}, {200, 3, 0}, {240, 3, 0}, {255, 3, 0}};
    for (const auto &r : rows) {
        build();
        for (u16 j = 0; j < 28; ++j)
            ds_write16(static_cast<u16>(job_record_at(j) + JOB_LEARNING),
                       j == 17 ? 3 : (j == 13 ? 2 : (j >= 18 ? 4 : 1)));
        if (r.specialty >= 28)
            ds_write16(static_cast<u16>(job_record_at(r.specialty) + JOB_LEARNING), 3);
        populate(colony, 3, r.specialty);
        plan(colony);
        EXPECT_EQ(local(ACP_EXPERTS), r.experts) << "specialty " << int{r.specialty};
        EXPECT_EQ(local(ACP_BEST_TEACHING_LEVEL), r.level) << "specialty " << int{r.specialty};
    }
}

// ---- colonists, supplies, jobs and buildings ----

TEST_F(AiColonyPlan, TheArmingDrawOnlyInARegionOfState0WithElevenColonists) {
    struct row {
        int population;
        u8 region_state;
        bool draws;
    } rows[] = {{11, 0, true}, {10, 0, false}, {11, 4, false}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        populate(colony, r.population);
        ds_write8(static_cast<u16>(AI_REGION_STATE + 16 * 1 + 2), r.region_state);
        drawn.clear();
        plan(colony);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), std::pair<u16, u16>(0, 3)),
                  r.draws ? 1 : 0)
            << r.population << " " << int(r.region_state);
    }
}

// Arming a soldier: the colonist chosen by score loses his specialty when the last colonist by
// index is an expert of another trade, even when the chosen one is no expert himself.
TEST_F(AiColonyPlan, ArmingClearsTheChosenSpecialtyByTheLastColonistScanned) {
    constexpr u8 FARMER = 0, SOLDIER = 21, CRIMINAL = 26, NONE = 28;
    struct row {
        const char *name;
        u8 first, last; // the two colonists' specialties, by index
        u8 armed;       // the specialty of the soldier made
    } rows[] = {
        {"a criminal, the last an expert farmer", CRIMINAL, FARMER, NONE},
        {"an expert farmer, the last a criminal", FARMER, CRIMINAL, CRIMINAL},
        {"a criminal, the last a veteran soldier", CRIMINAL, SOLDIER, SOLDIER},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        build();
        game_header_set_turn(1);
        const u16 c = static_cast<u16>(colony);
        world.colonist(colony, 0, r.first);
        world.colonist(colony, 0, r.last);
        colony_set_stock(c, 15, 100); // muskets for a soldier, no horses
        const i16 units = game_header_unit_count();
        plan(colony);
        ASSERT_EQ(colony_ai_flags(c) & 0x08, 0x08) << "a defender is wanted";
        ASSERT_EQ(game_header_unit_count(), units + 1);
        const u16 soldier = static_cast<u16>(units);
        EXPECT_EQ(unit_type(soldier), UNIT_SOLDIERS);
        EXPECT_EQ(unit_specialty(soldier), r.armed);
        EXPECT_EQ(colony_population(c), 1);
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(AiColonyPlan, ASoldierJoinsAColonyWithTooManySoldiers) {
    // Two free colonists and a soldier on the tile: one defender wanted, the soldier there.
    // Three more soldiers of the colony elsewhere make four owned against a target of 1: flag
    // 04h, and the soldier (no expert) joins; without them he stays a soldier.
    struct row {
        int others;
        bool joins;
    } rows[] = {{3, true}, {0, false}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        const u16 c = static_cast<u16>(colony);
        populate(colony, 2);
        colony_set_request_flags(c, static_cast<u8>(colony_request_flags(c) | 0x10));
        const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 7, 4);
        unit_set_specialty(static_cast<u16>(soldier), 28);
        for (int k = 0; k < r.others; ++k) {
            const i16 u = world.unit(UNIT_SOLDIERS, 1, 10, 7);
            unit_set_home(static_cast<u16>(u), static_cast<u8>(colony));
        }
        plan(colony);
        EXPECT_EQ(colony_population(c), r.joins ? 3 : 2) << r.others;
        EXPECT_EQ(colony_ai_flags(c) & 0x04, 0) << r.others;
        EXPECT_EQ(local(64), r.joins ? 1 : 2) << r.others;  // the count of non-experts
        EXPECT_EQ(local(116), r.joins ? 1 : 0) << r.others; // defenders missing
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(AiColonyPlan, FoodFirstIsSkippedForAColonyOfTwentyWithFoodInStock) {
    // 8 tiles in reach: 20 colonists are not few (20 >= 16); with no horses the food stock
    // decides. Only the first food pass asks for tiles of expert farmers (argument 0).
    struct row {
        int population;
        i16 food;
        std::size_t farmer_tiles;
    } rows[] = {{20, 80, 0}, {20, 74, 20}, {15, 80, 15}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        eight_tiles_in_reach();
        no_tile_found();
        populate(colony, r.population, 0);
        colony_set_stock(static_cast<u16>(colony), AI_GOOD_FOOD, r.food);
        plan(colony);
        EXPECT_EQ(local(160), 8);
        EXPECT_EQ(placements(0), r.farmer_tiles) << r.population << " " << r.food;
    }
}

TEST_F(AiColonyPlan, AnExpertFishermanFishesOnlyWithDocks) {
    // The first food pass asks a tile for the fisherman (specialty argument 8) only with Docks;
    // the tile found (4 fish) keeps him at his trade for the rest of the plan.
    for (bool docks : {false, true}) {
        build();
        game_header_set_turn(1);
        fakes.take("selected_colony_place_colonist_on_best_tile", 2, [](const auto &a) -> u32 {
            if (a[1] != 8) return 1;
            colony_set_colonist_job(static_cast<u16>(selected_colony_index()), a[0], 8);
            ds_write16(AI_PLACED_AMOUNT, 4);
            return 0;
        });
        const i16 shore = world.colony(1, 3, 4, "Shore");
        populate(shore, 1, 8);
        populate(shore, 1);
        if (docks) colony_set_buildings(static_cast<u16>(shore), 0, 0x40);
        plan(shore);
        EXPECT_EQ(placements(8), docks ? 1u : 0u) << docks;
        EXPECT_EQ(colony_colonist_job(static_cast<u16>(shore), 0) == 8, docks) << docks;
    }
}

TEST_F(AiColonyPlan, CarpentersTakeServantsBeforeCriminals) {
    // Nobody finds a tile; lumber in stock, so the carpenters' sweeps run. The hammers made
    // end them once a carpenter works. Sweep 2 takes only the indentured servant (25); the
    // petty criminal (26) is left. Alone he is taken in sweep 3. Both lose their specialty.
    struct row {
        std::vector<u8> specialties;
        std::vector<u8> after;
    } rows[] = {{{26, 25}, {26, 28}}, {{26}, {28}}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        no_tile_found();
        fakes.take("selected_colony_compute_production", 0, [](const auto &) -> u32 {
            selected_colony_compute_production();
            i16 carpenters = 0;
            for (i16 i = 0; i < selected_colony_population(); ++i)
                if (colony_colonist_job(static_cast<u16>(selected_colony_index()),
                                        static_cast<u16>(i)) == 13)
                    ++carpenters;
            if (carpenters) ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * 16), 3);
            return 0;
        });
        for (u8 s : r.specialties) world.colonist(colony, 0, s);
        colony_set_stock(static_cast<u16>(colony), AI_GOOD_LUMBER, 50);
        plan(colony);
        for (u16 i = 0; i < r.specialties.size(); ++i) {
            EXPECT_EQ(colony_colonist_specialty(static_cast<u16>(colony), i), r.after[i]) << i;
        }
    }
}

TEST_F(AiColonyPlan, AStatesmansWeightIsZeroBefore1540) {
    // One free colonist reaches the factory jobs; the statesman's is the last weight. Tories
    // 1 (no liberty) + 7 = 8, halved for 3 colonists or fewer and again below 6: 2; doubled
    // above 1600 and again above 1700. Before 1540 it is 0, and the clamp makes it 1. The
    // colony has the statesman's building; the bells it makes already are taken off.
    struct row {
        i16 year;
        i16 weight;
    } rows[] = {{1539, 1}, {1540, 2}, {1601, 4}, {1701, 8}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        game_header_set_year(r.year);
        no_tile_found();
        populate(colony, 1);
        const i16 hall = call_job_building(17);
        colony_set_buildings(static_cast<u16>(colony), static_cast<u16>(hall / 8),
                             static_cast<u8>(1 << (hall % 8)));
        plan(colony);
        ASSERT_NE(local(360 - 2 * 17), 0) << "the statesman's job is open";
        EXPECT_EQ(local(122), 1); // tories
        // Less the bells the colony makes without him, at least 1.
        call_colony_select(colony);
        call_selected_colony_set_colonist_job(0, 18);
        call_selected_colony_compute_production();
        const i16 made = ai_production(AI_KIND_BELLS);
        EXPECT_EQ(local(442), std::max<i16>(1, static_cast<i16>(r.weight - made))) << r.year;
    }
}

TEST_F(AiColonyPlan, TheBuildingChainFromTheStockadeToTheArtillery) {
    // A colony of 3 starts the Stockade; with one and no horses it stops at once (255, the
    // small-colony mark). A colony of 10 that can build nothing ends with artillery, unless
    // three artillery pieces stand on the survey's last tile: then nothing, and the mark.
    struct row {
        const char *what;
        int population;
        bool stockade, can_build, artillery;
        i16 production; // -1: the artillery's code
        bool mark;
    } rows[] = {
        {"stockade", 3, false, true, false, 0, false},
        {"stop at 3", 3, true, true, false, 255, true},
        {"artillery", 10, false, false, false, -1, false},
        {"artillery on the last tile", 10, false, false, true, 255, true},
    };
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        eight_tiles_in_reach();
        no_tile_found();
        const u16 c = static_cast<u16>(colony);
        fakes.take("selected_colony_can_build", 1,
                   [&r](const auto &a) -> u32 { return r.can_build && a[0] == 0; });
        populate(colony, r.population);
        if (r.stockade) colony_set_buildings(c, 0, 0x01);
        if (r.artillery)
            for (int k = 0; k < 3; ++k)
                world.unit(UNIT_ARTILLERY, 1, static_cast<i16>(7 + ai_reach_dx(7)),
                           static_cast<i16>(4 + ai_reach_dy(7)));
        plan(colony);
        call_colony_select(colony);
        const i16 expected =
            r.production >= 0
                ? r.production
                : static_cast<i16>(call_selected_colony_unit_production_code(UNIT_ARTILLERY) &
                                   0xFF);
        EXPECT_EQ(colony_production_code(c), expected) << r.what;
        EXPECT_EQ((colony_plan_marks(c) & 0x80) != 0, r.mark) << r.what;
        EXPECT_EQ(local(144), r.artillery ? 3 : 0) << r.what;
    }
}

TEST_F(AiColonyPlan, ATradeFocusOf175BuildsDocksOnTheCoast) {
    // Without knobs the coastal colony of 3 starts its Stockade; with trade_focus 175 the
    // production becomes the Docks before the strategy is asked.
    for (bool focus : {false, true}) {
        scoped_environment env(
            {{"KESTU_AI_KNOBS", focus ? "france.trade_focus=175" : "france.trade_focus=100"}});
        ai_strategy_forget();
        build();
        game_header_set_turn(1);
        eight_tiles_in_reach();
        no_tile_found();
        fakes.take("selected_colony_can_build", 1, [](const auto &) -> u32 { return 1; });
        const i16 shore = world.colony(1, 3, 4, "Shore");
        populate(shore, 3);
        colony_set_stock(static_cast<u16>(shore), AI_GOOD_FOOD, 200);
        plan(shore);
        EXPECT_EQ(colony_production_code(static_cast<u16>(shore)), focus ? 6 : 0) << focus;
    }
    ai_strategy_forget();
}

TEST_F(AiColonyPlan, ASchoolOfLevelOneTrainsEveryFourPlans) {
    // The timer rises by one at the plan's start: 3 becomes 4, the Schoolhouse's period. An
    // inland colony without food experts teaches expert farming (0) to the first student drawn.
    // A Distiller's House of level 2 fed with sugar made in the colony, and no distiller, makes
    // it teach its row's index, 3 (cotton planting).
    struct row {
        u8 timer;
        bool distillery;
        u8 taught; // 28: nothing taught
    } rows[] = {{3, false, 0}, {2, false, 28}, {3, true, 3}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        no_tile_found();
        fakes.take("selected_colony_compute_production", 0, [&r](const auto &) -> u32 {
            selected_colony_compute_production();
            if (r.distillery) ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * 1), 3); // sugar
            return 0;
        });
        const u16 c = static_cast<u16>(colony);
        populate(colony, 3);
        colony_set_buildings(c, 1, 0x10);                   // building 12, the Schoolhouse
        if (r.distillery) colony_set_buildings(c, 3, 0x18); // buildings 27 and 28
        colony_set_work_timer(c, r.timer);
        drawn.clear();
        plan(colony);
        const bool trains = r.taught != 28;
        EXPECT_EQ(local(146), 1);
        EXPECT_EQ(local(432), 4);
        EXPECT_EQ(colony_work_timer(c), trains ? 0 : r.timer + 1) << int(r.timer);
        EXPECT_EQ(colony_colonist_specialty(c, 0), r.taught) << int(r.timer);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), std::pair<u16, u16>(0, 2)),
                  trains ? 1 : 0);
    }
}

TEST_F(AiColonyPlan, AFoodShortPowerTaxedAbove25BuysNoExpert) {
    // A colony short of food: the power pays an expert farmer's price and the king raises its
    // tax by one, through the one "KINGTAX" name; at a tax of 26 nothing is bought.
    struct row {
        u8 tax;
        bool buys;
    } rows[] = {{25, true}, {26, false}};
    for (const row &r : rows) {
        build();
        game_header_set_turn(1);
        no_tile_found();
        fakes.calls.clear();
        const u16 c = static_cast<u16>(colony);
        populate(colony, 4);
        ds_write16(static_cast<u16>(AI_JOB_RECORDS + 6), 2000); // an expert farmer's price
        nation_set_tax_rate(1, r.tax);
        nation_set_gold_field(1, 5000);
        plan(colony);
        ASSERT_EQ(local(158), 1) << "food is needed";
        EXPECT_EQ(colony_colonist_specialty(c, 3), r.buys ? 0 : 28) << int(r.tax);
        EXPECT_EQ(nation_gold_field(1), r.buys ? 3000 : 5000) << int(r.tax);
        EXPECT_EQ(fakes.calls_of("nation_change_tax_rate"),
                  r.buys ? std::vector<std::string>{"nation_change_tax_rate 6112 1"}
                         : std::vector<std::string>{})
            << int(r.tax);
    }
}

// ---- helpers ----

TEST_F(AiColonyPlan, TryToBuildStartsTheLowestMissingLevel) {
    populate(colony, 3);
    call_colony_select(colony);
    fakes.take("selected_colony_can_build", 1, [](const auto &a) -> u32 { return a[0] == 0; });
    EXPECT_EQ(call_selected_colony_try_to_build(2), 0);
    EXPECT_EQ(colony_production_code(static_cast<u16>(colony)), 0); // the Stockade
    EXPECT_EQ(colony_request_flags(static_cast<u16>(colony)) & 0x80, 0);
    // Stockade and Fort present, the Fortress not allowed at 3 colonists.
    colony_set_buildings(static_cast<u16>(colony), 0, 0x03);
    colony_set_production_code(static_cast<u16>(colony), 255);
    EXPECT_EQ(call_selected_colony_try_to_build(2), 1);
    EXPECT_EQ(colony_production_code(static_cast<u16>(colony)), 255);
    EXPECT_EQ(call_selected_colony_try_to_build(-1), 1);
}

TEST_F(AiColonyPlan, BetterFactoryByInputSupplyAndStock) {
    populate(colony, 3);
    call_colony_select(colony);
    // Row 3: the Distiller's House family, sugar in.
    ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * 1), 2);
    struct row {
        u8 levels; // building bits of 27-29
        i16 stock;
        u16 wanted;
    } rows[] = {{0x00, 99, 0}, {0x01, 99, 0},  {0x03, 99, 0},
                {0x07, 99, 0}, {0x03, 100, 1}, {0x07, 100, 0}};
    for (const row &r : rows) {
        const u16 c = static_cast<u16>(colony);
        colony_set_buildings(c, 3, static_cast<u8>(r.levels << 3)); // bits 27-29 of the 48
        colony_set_stock(c, 1, r.stock);
        EXPECT_EQ(call_ai_colony_needs_better_factory(3), r.wanted)
            << int(r.levels) << " " << r.stock;
    }
    EXPECT_EQ(ai_factory_byte(3, 0), 27);
    EXPECT_EQ(ai_factory_byte(1, 3), 14);
}

TEST_F(AiColonyPlan, WantedCargoIsWithdrawnForWhatTheColonyMakes) {
    populate(colony, 3);
    call_colony_select(colony);
    const u16 c = static_cast<u16>(colony);
    ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * AI_GOOD_HORSES), 2);
    colony_set_wanted_cargo(c, 15);
    EXPECT_EQ(call_selected_colony_set_wanted_cargo(8, 1) & 0xFF, 8);
    EXPECT_EQ(colony_wanted_cargo(c), 15);
    colony_set_wanted_cargo(c, 8);
    call_selected_colony_set_wanted_cargo(8, 1);
    EXPECT_EQ(colony_wanted_cargo(c), 255);
    ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * AI_GOOD_HORSES), 0);
    call_selected_colony_set_wanted_cargo(8, 1);
    EXPECT_EQ(colony_wanted_cargo(c), 8);
    colony_set_stock(c, AI_GOOD_HORSES, call_selected_colony_storage_capacity());
    call_selected_colony_set_wanted_cargo(8, 1);
    EXPECT_EQ(colony_wanted_cargo(c), 255);
}

TEST_F(AiColonyPlan, ExportsOfAComputerColony) {
    populate(colony, 3);
    call_colony_select(colony);
    const i16 kept[] = {0, 5, 8, 14, 15};
    for (i16 g = 0; g < 20; ++g) {
        bool keep = false;
        for (i16 k : kept) keep = keep || k == g;
        EXPECT_EQ(call_selected_colony_ai_exports(g), keep ? 0 : 1) << g;
    }
    ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * AI_GOOD_TOOLS), 3); // a blacksmith works
    EXPECT_EQ(call_selected_colony_ai_exports(6), 0);
    ds_write16(static_cast<u16>(AI_PRODUCTION + 2 * AI_GOOD_TOOLS), 0);
    colony_set_buildings(static_cast<u16>(colony), 0, 0x08); // an Armory
    EXPECT_EQ(call_selected_colony_ai_exports(6), 0);
}

class AiColonyRoad : public AiColonyPlan {
  protected:
    std::deque<u16> steps;
    int searches = 0;
    void SetUp() override {
        AiColonyPlan::SetUp();
        populate(colony, 3);
        const i16 other = world.colony(1, 7, 7, "South");
        populate(other, 3);
        ds_write8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 * 1 + 2), 2);
        fakes.take("path_local_search", 0,
                   [this](const auto &) -> u32 {
                       ++searches;
                       if (steps.empty()) return 8;
                       const u16 d = steps.front();
                       steps.pop_front();
                       steps.push_back(d); // a walk that goes round and round
                       return d;
                   },
                   {"ax", "dx", "bx"});
        call_colony_select(colony);
        colony_set_work_timer(static_cast<u16>(colony), 50);
    }
};

TEST_F(AiColonyRoad, TwoColoniesDrawZeroAndLayOneRoad) {
    steps = {4, 4, 4}; // south, south, south
    EXPECT_EQ(call_ai_colony_build_road_to_neighbour(), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (std::pair<u16, u16>(0, 0)));
    EXPECT_NE(call_map_flags(7, 5) & 0x08, 0); // the first tile on the way has a road
    EXPECT_EQ(call_map_flags(7, 6) & 0x08, 0);
    EXPECT_EQ(ds_read16(AI_PATH_COST_ONE), 0);
    EXPECT_EQ(world_check(), "");
}

TEST_F(AiColonyRoad, AWalkThatCyclesOverRoadsEndsAsABlockedPath) {
    world.roads({
        "            ",
        "            ",
        "            ",
        "            ",
        "      ###   ",
        "            ",
        "            ",
        "            ",
        "            ",
    });
    steps = {2, 6}; // east, west: round and round over road tiles
    EXPECT_EQ(call_ai_colony_build_road_to_neighbour(), 0);
    EXPECT_EQ(searches, map_width() * map_height());
    EXPECT_EQ(ds_read16(AI_PATH_COST_ONE), 0);
}

TEST_F(AiColonyRoad, ALowWorkTimerLaysNothing) {
    colony_set_work_timer(static_cast<u16>(colony), 0);
    steps = {4};
    EXPECT_EQ(call_ai_colony_build_road_to_neighbour(), 0);
    EXPECT_EQ(call_map_flags(7, 5) & 0x08, 0);
}

} // namespace
