// The local path search (src/game/map/path_local.h) on maps drawn with the world builder.
#include "dispatch.h"
#include "game_header.h"
#include "glue_map.h"
#include "glue_path_local.h"
#include "map.h"
#include "map_needs.h"
#include "nation_record.h"
#include "path_local.h"
#include "world_fixture.h"

#include <string>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1;
constexpr i16 COLONIST = 0, CARAVEL = 13, BRAVE = 19;

class LocalSearch : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        map_needs.unit_stack_at = [](i16, i16) -> u16 { return 0xFFFF; };
        world.map({
            "::::::::::::",
            ":~~~~~~~~~~:",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~pp~~pppp~:",
            ":~pp~~pppp~:",
            ":~~~~~~~~~~:",
            "::::::::::::",
        });
        world.regions({
            "000000000000",
            "011111111110",
            "011111111110",
            "011111111110",
            "011111111110",
            "011111111110",
            "011122111110",
            "011122111110",
            "011111111110",
            "000000000000",
        });
        ds_write16(PATH_UNIT_TYPE, COLONIST);
        ds_write16(PATH_NATION, 0xFFFF);
    }
    void TearDown() override {
        map_needs = map_needs_default;
        WorldTest::TearDown();
    }
    static i16 search(i16 x, i16 y, i16 tx, i16 ty, i16 limit = 999) {
        path_set_target(tx, ty);
        return static_cast<i16>(call_path_local_search(x, y, limit));
    }
};

TEST_F(LocalSearch, RoadsTiesAndDistance) {
    // Open plains: the three eastern neighbours cost the same, and the same distance: NE, the
    // earlier direction, wins.
    EXPECT_EQ(search(2, 3, 6, 3), 1);
    // Toward (6, 5): the same totals, SE is nearest the target.
    EXPECT_EQ(search(2, 3, 6, 5), 3);
    // A road from the unit east to the target makes every step on it cost 1: E.
    world.roads({
        "            ",
        "            ",
        "            ",
        "  #####     ",
        "            ",
        "            ",
        "            ",
        "            ",
        "            ",
        "            ",
    });
    EXPECT_EQ(search(2, 3, 6, 3), 2);
    EXPECT_EQ(ds_read16(PATH_FOUND_COST), 5); // four road steps, plus 1
    // The same target again from a tile in the grid: no new search, found cost 0.
    EXPECT_EQ(search(3, 3, 6, 3), 2);
    EXPECT_EQ(ds_read16(PATH_FOUND_COST), 0);
    // On the target: no step.
    EXPECT_EQ(search(6, 3, 6, 3), -1);
    // A fresh search that finds the start only beyond its limit.
    EXPECT_EQ(search(2, 4, 7, 3, 5), -1);

    EXPECT_EQ(call_path_local_distance(2, 3, 2, 9, 0, 3), 0);
    EXPECT_EQ(call_path_local_distance(1, 3, 9, 99, 0, 3), 0xFFFF); // 8 apart
    // (2, 2) to (6, 2): onto the road, two road steps, off it: 3 + 1 + 1 + 3, plus 1.
    EXPECT_EQ(static_cast<i16>(call_path_local_distance(2, 2, 6, 99, 0, 2)), 9);
    EXPECT_EQ(path_nation(), -1);
}

TEST_F(LocalSearch, AStartOutsideTheGridNeverReuses) {
    EXPECT_EQ(search(8, 3, 6, 3), 5); // SW, W and NW tie: the first direction
    // Target (1, 3): a start 8 tiles east lies beyond the 16 x 16 grid; with the same target the
    // reuse test must not read a cell for it.
    path_set_target(1, 3);
    ds_write16(PATH_GRID_TARGET_X, 1);
    ds_write16(PATH_GRID_TARGET_Y, 3);
    ds_write8(PATH_COST_GRID + 255, 7); // what lies at the end of the grid
    EXPECT_EQ(search(9, 3, 1, 3), -1);
    EXPECT_EQ(ds_read8(PATH_COST_GRID + 255), 0); // a fresh search cleared the grid
}

TEST_F(LocalSearch, ShipsKeepToTheOceanExceptTheirColonies) {
    ds_write16(PATH_UNIT_TYPE, CARAVEL);
    path_set_target(5, 5);
    ds_write16(PATH_GRID_TARGET_X, 5);
    ds_write16(PATH_GRID_TARGET_Y, 5);
    const u16 type_out = 0x6000;
    EXPECT_EQ(call_path_tile_passable(1, 5, 1, 1, 4, type_out), 1);
    EXPECT_EQ(ds_read16(type_out), 25);
    EXPECT_EQ(call_path_tile_passable(4, 6, 1, 1, 4, type_out), 0); // the lake
    EXPECT_EQ(call_path_tile_passable(3, 4, 1, 1, 4, type_out), 0); // land
    EXPECT_EQ(call_path_tile_passable(0, 5, 1, 1, 4, type_out), 0); // the ring
    EXPECT_EQ(call_path_tile_passable(1, 5, 1, 1, 4, type_out), 1);
    EXPECT_EQ(call_path_tile_passable(13, 5, 1, 1, 4, type_out), 0); // beyond 7 of the target
    world.colony(ENGLAND, 2, 5, "Start");
    world.colony(ENGLAND, 5, 5, "Target");
    world.colony(ENGLAND, 3, 5, "Other");
    EXPECT_EQ(call_path_tile_passable(2, 5, 1, 2, 5, type_out), 1);
    EXPECT_EQ(call_path_tile_passable(5, 5, 1, 2, 5, type_out), 1);
    EXPECT_EQ(call_path_tile_passable(3, 5, 1, 2, 5, type_out), 0);
    // A land unit on water: the same rule.
    EXPECT_EQ(call_path_tile_passable(1, 5, 0, 2, 5, type_out), 0);
}

TEST_F(LocalSearch, NativesNeverEnterRumours) {
    map_set_seed_word(5); // the rumour of block (0, 0) is tile (3, 1): make it land
    map_tile_set_terrain(3, 1, 2);
    path_set_target(3, 3);
    ASSERT_EQ(call_map_has_rumour(3, 1), 1);
    ds_write16(PATH_UNIT_TYPE, BRAVE);
    EXPECT_EQ(call_path_tile_passable(3, 1, 0, 3, 3, 0x6000), 0);
    ds_write16(PATH_UNIT_TYPE, COLONIST);
    EXPECT_EQ(call_path_tile_passable(3, 1, 0, 3, 3, 0x6000), 1);
}

TEST_F(LocalSearch, ForeignTilesAndThePeacePenalty) {
    world.unit(1, FRANCE, 5, 3);
    const u16 cost = 0x6000, owner = 0x6002;
    // A French road tile next to the English unit; England and France at peace.
    map_tile_set_flags(6, 3, MAP_FLAG_ROAD);
    map_tile_set_occupation(6, 3, static_cast<u8>((FRANCE << 4) | 1));
    nation_set_relation_field(ENGLAND, FRANCE, RELATION_PEACE);
    struct row {
        i16 nation;
        u8 controller;
        i16 x;
        u16 passes, cost_after;
    };
    const row rows[] = {
        {-1, PLAYER_HUMAN, 5, 1, 10},         // no searching nation
        {ENGLAND, PLAYER_HUMAN, 5, 0, 10},    // French units bar the tile
        {FRANCE, PLAYER_HUMAN, 5, 1, 10},     // its own units do not
        {ENGLAND, PLAYER_HUMAN, 6, 1, 18},    // a human crosses at 8 more
        {ENGLAND, PLAYER_COMPUTER, 6, 0, 10}, // a computer does not cross
        {ENGLAND, PLAYER_HUMAN, 4, 1, 10},    // unimproved land
    };
    for (const row &r : rows) {
        ds_write16(PATH_NATION, static_cast<u16>(r.nation));
        player_set_controller(ENGLAND, r.controller);
        ds_write16(cost, 10);
        EXPECT_EQ(call_path_tile_not_hostile(r.x, 3, cost, owner), r.passes)
            << r.nation << " at " << r.x;
        EXPECT_EQ(ds_read16(cost), r.cost_after) << r.nation << " at " << r.x;
    }
}

TEST_F(LocalSearch, DirectionsFromDeltas) {
    struct row {
        i16 dx, dy;
        u16 d;
    };
    const row rows[] = {{-5, 3, 5}, {0, -2, 0}, {0, 0, 8},  {7, -1, 1}, {3, 0, 2},
                        {1, 9, 3},  {0, 4, 4},  {-1, 0, 6}, {-2, -2, 7}};
    for (const row &r : rows)
        EXPECT_EQ(call_direction_from_delta(r.dx, r.dy), r.d) << r.dx << "," << r.dy;
}

} // namespace
