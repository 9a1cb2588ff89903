// Pioneer work and founding colonies: the turns a job takes, what a finished job leaves on the
// map, tools, lumber for a nearby colony, native land bought or angering its tribe, the proposed
// colony names of COLONY.TXT, founding for a computer and for a human player, and fish.
#include "unit_fixture.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_map.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_actions.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

// Plains (p), Mixed forest over plains (P), ocean (~), a sea lane (:).
const map_art MAP = {
    "~~~~~~~~~", //
    "~pppPPPP~", //
    "~pppPPPP~", //
    "~pppppp:~", //
    "~~~~~~~~~", //
};
constexpr u16 PLAINS = 2, MIXED = 10;

class PioneerWork : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        fresh();
    }
    void fresh() {
        world.reset(0);
        fill_types();
        small_map(MAP);
        // The work turns of NAMES.TXT (Plains 3, Mixed forest 4) and Mixed forest's lumber 3.
        ds_write8(static_cast<u16>(terrain_type_record_at(PLAINS) + TERRAIN_WORK), 3);
        ds_write8(static_cast<u16>(terrain_type_record_at(MIXED) + TERRAIN_WORK), 4);
        ds_write8(static_cast<u16>(terrain_type_record_at(MIXED) + TERRAIN_YIELDS + 5), 3);
        log.clear();
    }
    i16 pioneer(u8 nation, i16 x, i16 y, u8 orders, u8 specialty = UNIT_SPECIALTY_NONE,
                u8 tools = 100) {
        const i16 u = world.unit(UNIT_PIONEERS, nation, x, y);
        unit_set_orders(u, orders);
        unit_set_specialty(u, specialty);
        unit_set_tools(u, tools);
        return u;
    }
    // Runs the work until the orders end; returns the calls made (at most 20).
    int work_until_done(i16 u) {
        const bool road = unit_orders(u) == UNIT_ORDERS_BUILD_ROAD;
        for (int calls = 1; calls <= 20; ++calls) {
            const u16 unfinished = call_unit_work_unfinished(u, road ? 0 : 2);
            unit_set_moves_used(u, 0);
            road ? call_unit_work_road(u) : call_unit_work_plow(u);
            const bool done = unit_orders(u) == UNIT_ORDERS_NONE;
            EXPECT_EQ(unfinished, done ? 0 : 1) << "call " << calls;
            if (done) return calls;
        }
        return -1;
    }
};

// The turns a job takes: the terrain's work, +2 for clearing and plowing, halved for a Hardy
// Pioneer; what the finished job leaves on the tile.
TEST_F(PioneerWork, TurnsByTerrainAndSpecialty) {
    struct row {
        const char *what;
        i16 x;
        u8 orders, specialty;
        int turns;
    };
    const row rows[] = {
        {"clearing Mixed forest", 4, UNIT_ORDERS_CLEAR_PLOW, UNIT_SPECIALTY_NONE, 6},
        {"clearing, Hardy", 4, UNIT_ORDERS_CLEAR_PLOW, UNIT_SPECIALTY_HARDY_PIONEER, 3},
        {"plowing Plains", 1, UNIT_ORDERS_CLEAR_PLOW, UNIT_SPECIALTY_NONE, 5},
        {"plowing, Hardy", 1, UNIT_ORDERS_CLEAR_PLOW, UNIT_SPECIALTY_HARDY_PIONEER, 2},
        {"a road on Plains", 1, UNIT_ORDERS_BUILD_ROAD, UNIT_SPECIALTY_NONE, 3},
        {"a road, Hardy", 1, UNIT_ORDERS_BUILD_ROAD, UNIT_SPECIALTY_HARDY_PIONEER, 1},
    };
    for (const row &r : rows) {
        fresh();
        const i16 u = pioneer(0, r.x, 1, r.orders, r.specialty);
        EXPECT_EQ(work_until_done(u), r.turns) << r.what;
        EXPECT_EQ(unit_turns(u), 0) << r.what;
        EXPECT_EQ(unit_tools(u), 80) << r.what;
        const u8 flags = map_tile_flags(r.x, 1);
        if (r.orders == UNIT_ORDERS_BUILD_ROAD)
            EXPECT_TRUE(flags & 0x08) << r.what;
        else if (r.x == 4)
            EXPECT_EQ(call_map_terrain_type(r.x, 1), PLAINS) << r.what;
        else
            EXPECT_TRUE(flags & 0x40) << r.what;
        EXPECT_EQ(logged("draw").size(), 1u) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

// Plowed land, water, and a road or settlement for a road: the orders end, nothing else.
TEST_F(PioneerWork, NothingToDoClearsOrders) {
    world.roads({"         ", " +#      ", "         ", "         ", "         "});
    world.colony(0, 3, 2, "Here");
    struct row {
        const char *what;
        i16 x, y;
        u8 orders;
    };
    for (const row r : {row{"plowed", 1, 1, UNIT_ORDERS_CLEAR_PLOW},
                        row{"sea lane", 7, 3, UNIT_ORDERS_CLEAR_PLOW},
                        row{"a road on a road", 2, 1, UNIT_ORDERS_BUILD_ROAD},
                        row{"a road in a colony", 3, 2, UNIT_ORDERS_BUILD_ROAD}}) {
        const i16 u =
            r.x == 7 ? world.unit(UNIT_CARAVEL, 0, r.x, r.y) : pioneer(0, r.x, r.y, r.orders);
        unit_set_orders(u, r.orders);
        r.orders == UNIT_ORDERS_BUILD_ROAD ? call_unit_work_road(u) : call_unit_work_plow(u);
        EXPECT_EQ(unit_orders(u), UNIT_ORDERS_NONE) << r.what;
        EXPECT_EQ(unit_moves_used(u), 0) << r.what;
        EXPECT_EQ(unit_turns(u), 0) << r.what;
    }
    EXPECT_TRUE(log.empty());
}

// A job takes 20 tools; with 19 or fewer left the pioneer is a colonist (a Jesuit a missionary)
// with no tools, and a human player is told once. Fewer than 20 tools count as none.
TEST_F(PioneerWork, ToolsRunOut) {
    struct row {
        u8 tools, specialty, nation;
        int jobs;
        u8 becomes;
    };
    for (const row r : {row{100, UNIT_SPECIALTY_NONE, 0, 5, UNIT_COLONISTS},
                        row{40, UNIT_SPECIALTY_NONE, 0, 2, UNIT_COLONISTS},
                        row{20, UNIT_SPECIALTY_JESUIT, 0, 1, UNIT_MISSIONARIES},
                        row{10, UNIT_SPECIALTY_NONE, 0, 1, UNIT_COLONISTS},
                        row{40, UNIT_SPECIALTY_NONE, 1, 2, UNIT_COLONISTS}}) {
        fresh();
        const i16 u = pioneer(r.nation, 1, 1, 0, r.specialty, r.tools);
        if (r.nation == 0) show_answers = {0};
        int jobs = 0;
        while (unit_type(u) == UNIT_PIONEERS && jobs < 10) {
            call_unit_use_pioneer_tools(u);
            ++jobs;
        }
        EXPECT_EQ(jobs, r.jobs) << int(r.tools);
        EXPECT_EQ(unit_type(u), r.becomes) << int(r.tools);
        EXPECT_EQ(unit_tools(u), 0) << int(r.tools);
        EXPECT_EQ(logged("show").size(), r.nation == 0 ? 1u : 0u) << int(r.tools);
        if (r.nation == 0) {
            EXPECT_EQ(logged("show")[0], "show USEDUPTOOLS advisor 3");
        }
    }
}

// The temporary unit that does a computer colony's pioneer work is a bare record: its tools and
// specialty bytes are left over from the unit that had the record before (here a treasure worth
// 3400). Whatever those tools, the job leaves it a temporary unit, and its maker's delete takes
// it away: no Colonists unit of the leftover specialty 34 stays in the table.
TEST_F(PioneerWork, TheTemporaryPioneerOfAColonyPlanLeavesNoColonistBehind) {
    for (const u8 tools : {0, 10, 20, 39, 40, 100}) {
        fresh();
        const i16 before = game_header_unit_count();
        const u16 stale = static_cast<u16>(before);
        unit_set_type(stale, UNIT_TREASURE);
        unit_set_specialty(stale, 34);
        unit_set_tools(stale, tools);
        const i16 u = call_colony_gun_unit_create(74, 1, 1, 1, 0);
        ASSERT_EQ(u, before);
        unit_set_turns(u, 99);
        call_unit_work_plow(u);
        EXPECT_EQ(unit_type(u), UNIT_COLONY_GUNS) << int(tools);
        call_colony_gun_unit_delete();
        EXPECT_EQ(game_header_unit_count(), before) << int(tools);
        EXPECT_TRUE(logged("show").empty()) << int(tools);
    }
}

// Lumber of a cleared forest for the nearest colony of the nation within three tiles: 20 without
// a Lumber Mill; with one (lumber + 1) x 20, doubled for a Hardy Pioneer; at most the room left.
TEST_F(PioneerWork, LumberForNearbyColony) {
    static bool mill = false;
    struct row {
        const char *what;
        i16 colony_x, colony_y, pioneer_x;
        bool has_mill;
        u8 specialty, storage;
        i16 stock, expected;
    };
    const row rows[] = {
        {"next door, no mill", 3, 3, 4, false, UNIT_SPECIALTY_NONE, 0, 0, 20},
        {"two tiles, mill, Hardy", 2, 3, 4, true, UNIT_SPECIALTY_HARDY_PIONEER, 1, 0, 160},
        {"room for 30", 2, 3, 4, true, UNIT_SPECIALTY_HARDY_PIONEER, 0, 70, 100},
        {"full", 3, 3, 4, false, UNIT_SPECIALTY_NONE, 0, 100, 100},
        {"four tiles away", 1, 2, 5, false, UNIT_SPECIALTY_NONE, 0, 0, 0},
    };
    for (const row &r : rows) {
        fresh();
        unit_needs.colony_has_building = [](i16, i16 b) -> u16 { return mill && b == 36 ? 1 : 0; };
        mill = r.has_mill;
        const i16 c = world.colony(0, r.colony_x, r.colony_y, "Lumberton");
        colony_set_storage_level(c, r.storage);
        colony_set_stock(c, 5, r.stock);
        const i16 u = pioneer(0, r.pioneer_x, 2, UNIT_ORDERS_CLEAR_PLOW, r.specialty);
        unit_set_turns(u, 10); // the next turn finishes
        const bool told = r.expected > r.stock;
        if (told) show_answers = {0};
        call_unit_work_plow(u);
        EXPECT_EQ(colony_stock(c, 5), r.expected) << r.what;
        EXPECT_EQ(logged("show CLEARCUT").size(), told ? 1u : 0u) << r.what;
        if (told) {
            EXPECT_EQ(logged("number")[0], "number 0," + std::to_string(r.expected - r.stock));
            EXPECT_EQ(logged("string_text")[0], "string_text 0 Lumberton");
        }
    }
}

// A computer power buys land when gold - price >= price / 2; a human one never does here.
TEST_F(PioneerWork, AutoBuyNativeLand) {
    struct row {
        i16 nation;
        i32 gold;
        i16 price;
        u16 bought;
        i32 gold_after;
    };
    for (const row r :
         {row{1, 150, 100, 1, 50}, row{1, 149, 100, 0, 149}, row{1, 0, 0, 1, 0},
          row{1, 300, 200, 1, 100}, row{1, 299, 200, 0, 299}, row{0, 5000, 100, 0, 5000}}) {
        fresh();
        gold = r.gold;
        land_price = r.price;
        nation_set_gold_field(static_cast<u16>(r.nation), r.gold);
        ds_write16(UNIT_SELECTED_TRIBE, 2);
        EXPECT_EQ(call_nation_auto_buy_native_land(0, r.nation, 2, 2), r.bought) << r.gold;
        EXPECT_EQ(nation_gold_field(static_cast<u16>(r.nation)), r.gold_after) << r.gold;
        EXPECT_EQ(tribe_land_sales(2), r.bought) << r.gold;
        EXPECT_EQ((map_tile_flags(2, 2) & 0x10) != 0, r.bought != 0) << r.gold;
    }
}

// The alarm of work on native land: 3, 2 or 1 times the amount by distance, the difficulty added
// for a human mover; nothing on held land, by a colony, beyond the tribe's reach, with founding
// father 2, or when a computer power buys the land.
TEST_F(PioneerWork, LandUseAlarm) {
    struct row {
        const char *what;
        i16 mover, nation, distance, klass;
        u8 difficulty;
        i16 village;
        bool held, father;
        i32 gold;
        const char *alarm; // "" none
    };
    const row rows[] = {
        {"distance 1, human", 0, 0, 1, 3, 2, 0, false, false, 0, "alarm 2,0,15,1"},
        {"distance 1", 0, 0, 1, 3, 0, 0, false, false, 0, "alarm 2,0,9,1"},
        {"distance 2", 0, 0, 2, 3, 0, 0, false, false, 0, "alarm 2,0,6,1"},
        {"distance 3", 0, 0, 3, 3, 0, 0, false, false, 0, "alarm 2,0,3,1"},
        {"beyond its reach", 0, 0, 2, 1, 0, 0, false, false, 0, ""},
        {"held land", 0, 0, 1, 3, 0, 0, true, false, 0, ""},
        {"free land", 0, 0, 1, 3, 0, 0, false, true, 0, ""},
        {"no village", 0, 0, 1, 3, 0, -1, false, false, 0, ""},
        {"a computer without gold", 1, 1, 1, 3, 4, 0, false, false, 0, "alarm 2,1,9,1"},
        {"a computer buys", 1, 1, 1, 3, 0, 0, false, false, 500, ""},
    };
    for (const row &r : rows) {
        fresh();
        game_header_set_current_nation(r.mover);
        game_header_set_difficulty(r.difficulty);
        ds_write16(NEAREST_DISTANCE, static_cast<u16>(r.distance));
        ds_write16(UNIT_SELECTED_TRIBE, 2);
        settlement_class = r.klass;
        if (r.held) map_tile_set_flags(2, 2, 0x10);
        fathers.clear();
        if (r.father) fathers.emplace_back(r.nation, 2);
        gold = r.gold;
        land_price = 100;
        call_village_land_use_alarm(r.village, r.nation, 2, 2, 3, 1, 0);
        const auto alarms = logged("alarm");
        EXPECT_EQ(alarms.empty() ? "" : alarms[0], r.alarm) << r.what;
    }
    // A colony's tile is never native land.
    fresh();
    world.colony(0, 2, 2, "Here");
    ds_write16(NEAREST_DISTANCE, 1);
    call_village_land_use_alarm(0, 0, 2, 2, 3, 1, 0);
    EXPECT_TRUE(logged("alarm").empty());
}

// A finished road near a level-3 village of distance 1 raises the alarm by 3 x (3 + difficulty).
TEST_F(PioneerWork, RoadAngersNearbyVillage) {
    game_header_set_difficulty(1);
    const i16 v = world.village(3, 6, 3, 4);
    tribe_set_level(3, 3);
    nearest_village = v;
    const i16 u = pioneer(0, 5, 3, UNIT_ORDERS_BUILD_ROAD, UNIT_SPECIALTY_HARDY_PIONEER);
    call_unit_work_road(u);
    EXPECT_EQ(logged("alarm"), std::vector<std::string>{"alarm 3,0,12,1"});
}

// ---- founding ------------------------------------------------------------------------------

std::string near_text(u16 at) {
    std::string s;
    for (u8 c; (c = ds_read8(at)) != 0 && s.size() < 64; ++at) s += static_cast<char>(c);
    return s;
}

TEST_F(PioneerWork, ProposedColonyNames) {
    constexpr u16 BUFFER = 0xB000;
    struct row {
        i16 nation, index;
        const char *name;
        i16 index_after;
    };
    for (const row r :
         {row{0, 0, "Jamestown", 1}, row{0, 1, "Plymouth", 2}, row{0, 39, "Augusta", 40},
          row{0, 40, "Jamestown", 40}, row{0, 300, "Jamestown", 300}, row{1, 0, "Quebec", 1},
          row{2, 1, "San Juan", 2}, row{3, 0, "New Amsterdam", 1}}) {
        player_set_next_colony_name(static_cast<u16>(r.nation), r.index);
        call_nation_next_colony_name(r.nation, BUFFER);
        EXPECT_EQ(near_text(BUFFER), r.name) << r.nation << " " << r.index;
        EXPECT_EQ(player_next_colony_name(static_cast<u16>(r.nation)), r.index_after);
    }
    EXPECT_EQ(logged("text_close").size(), 8u);
    colony_file_missing = true;
    call_nation_next_colony_name(0, BUFFER);
    EXPECT_EQ(near_text(BUFFER), "?");
}

TEST_F(PioneerWork, ComputerFoundsWithoutPrompt) {
    player_set_controller(1, PLAYER_COMPUTER);
    game_header_set_current_nation(1);
    game_header_set_turn(42);
    const i16 u = world.unit(UNIT_COLONISTS, 1, 2, 2);
    unit_set_orders(u, UNIT_ORDERS_FOUND_COLONY);
    call_unit_found_colony(u);
    EXPECT_TRUE(logged("input").empty());
    ASSERT_EQ(logged("colony_create").size(), 1u);
    EXPECT_EQ(near_text(colony_name_offset(0)), "Quebec");
    EXPECT_EQ(logged("building"),
              (std::vector<std::string>{"building 32,1", "building 24,1", "building 21,1",
                                        "building 27,1", "building 39,1"}));
    EXPECT_TRUE(logged("colony_screen").empty());
    EXPECT_TRUE(logged("sound").empty());
    EXPECT_EQ(nation_last_founding_turn(1), 42);
    EXPECT_EQ(unit_moves_used(u), unit_type_record_moves(UNIT_COLONISTS));
    EXPECT_EQ(unit_orders(u), UNIT_ORDERS_NONE);
}

TEST_F(PioneerWork, HumanNamesTheColony) {
    const i16 u = world.unit(UNIT_COLONISTS, 0, 2, 2);
    typed = "Boston Harbour";
    show_answers = {0};
    ds_write8(UNIT_COLONY_SCREEN_TAB, 2);
    call_unit_found_colony(u);
    EXPECT_EQ(logged("input"), std::vector<std::string>{"input COLONY 23 Jamestown"});
    EXPECT_EQ(near_text(colony_name_offset(0)), "Boston Harbour");
    EXPECT_EQ(logged("building").size(), 5u);
    EXPECT_EQ(logged("sound"), std::vector<std::string>{"sound 84"});
    EXPECT_EQ(logged("event"), std::vector<std::string>{"event 2"});
    EXPECT_EQ(logged("colony_screen"), std::vector<std::string>{"colony_screen 0"});
    EXPECT_EQ(ds_read8(UNIT_COLONY_SCREEN_TAB), 0);
    EXPECT_EQ(static_cast<i16>(ds_read16(UNIT_ADVISOR_PORTRAIT)), -1);
    EXPECT_EQ(logged("redraw_all").size(), 1u);
}

TEST_F(PioneerWork, EscapeFoundsNothing) {
    const i16 u = world.unit(UNIT_COLONISTS, 0, 2, 2);
    unit_set_orders(u, UNIT_ORDERS_FOUND_COLONY);
    unit_set_turns(u, 3);
    show_answers = {-1};
    call_unit_found_colony(u);
    EXPECT_TRUE(logged("colony_create").empty());
    EXPECT_EQ(game_header_colony_count(), 0);
    EXPECT_EQ(unit_orders(u), UNIT_ORDERS_NONE);
    EXPECT_EQ(unit_turns(u), 0);
    EXPECT_EQ(unit_moves_used(u), 0);
    EXPECT_TRUE(unit_x(u) == 2 && unit_y(u) == 2);
    // The refusal of the colony table ends the founding with the moves spent.
    refuse_colony = true;
    show_answers = {0};
    call_unit_found_colony(u);
    EXPECT_EQ(logged("colony_create").size(), 1u);
    EXPECT_TRUE(logged("building").empty());
    EXPECT_EQ(unit_moves_used(u), unit_type_record_moves(UNIT_COLONISTS));
}

// The fish of a tile: a sea lane 1, ocean 5 with a special resource and 2 without, land 0.
TEST_F(PioneerWork, FishingValue) {
    EXPECT_EQ(call_map_tile_fishing_value(7, 3), 1);
    EXPECT_EQ(call_map_tile_fishing_value(2, 2), 0);
    map_set_seed_word(0);
    EXPECT_EQ(call_map_tile_fishing_value(0, 0), 2);
    // Some seed puts a resource on an ocean tile.
    bool found = false;
    for (u16 seed = 1; seed < 16 && !found; ++seed) {
        map_set_seed_word(seed);
        for (i16 x = 0; x < 9 && !found; ++x)
            if (call_map_special_resource(x, 0) != 0xFFFF) {
                EXPECT_EQ(call_map_tile_fishing_value(x, 0), 5);
                found = true;
            }
    }
    EXPECT_TRUE(found);
}

} // namespace
