// The computer players' colony plan and its helpers on world fixtures: the defenders a colony
// wants and the threat it measures, the survey of its land, the small helpers (what it builds,
// factories, the wanted good, the exports, the road toward a neighbour and its bounded walk).
#include "ai_colony_helpers.h"
#include "ai_colony_plan.h"
#include "ai_data.h"
#include "ai_strategy.h"
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_colony_helpers.h"
#include "glue_ai_colony_plan.h"
#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_map.h"
#include "glue_names.h"
#include "glue_production.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "text_box_double.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

struct type_bytes {
    u8 type, defence, attack, moves;
};
constexpr type_bytes TYPES[] = {
    {UNIT_COLONISTS, 1, 0, 3}, {UNIT_SOLDIERS, 2, 2, 3},  {UNIT_PIONEERS, 1, 0, 3},
    {UNIT_DRAGOONS, 3, 3, 12}, {UNIT_ARTILLERY, 5, 7, 3}, {UNIT_BRAVES, 1, 1, 3},
};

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
        for (const auto &t : TYPES) {
            const u16 at = unit_type_record_at(t.type);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_COMBAT), t.defence);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_ATTACK), t.attack);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_MOVES), t.moves);
        }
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
    // Runs the plan as the turn does; the frame's locals stay in the emulated stack after it.
    void plan(i16 c) {
        cpu.SP = STACK_TOP;
        call_ai_colony_plan(static_cast<u16>(c));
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
