// The coarse path search and the go-to decision (src/game/map/path_coarse.h) on a 58 x 72
// fixture map: a continent split by a long north-south inlet, so that the way east goes round
// its southern end.
#include "dispatch.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_map_file.h"
#include "glue_path_coarse.h"
#include "glue_path_regions.h"
#include "glue_unit_actions.h"
#include "map.h"
#include "map_needs.h"
#include "names.h"
#include "path_coarse.h"
#include "path_local.h"
#include "path_regions.h"
#include "renderer.h"
#include "sprite.h"
#include "unit.h"
#include "unit_actions.h"
#include "unit_fixture.h"
#include "world_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0;
constexpr i16 INLET_X = 30, INLET_END = 60;

u32 voyage_step_stand_in() {
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
u32 arena_reload_stand_in() {
    cpu.AX = 0;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
entry_thunk builder_hook(const char *name) {
    if (std::strcmp(name, "voyage_step") == 0) return voyage_step_stand_in;
    if (std::strcmp(name, "sprite_arena_reload") == 0) return arena_reload_stand_in;
    return nullptr;
}

int moves_used_up = 0;

map_art continent() {
    map_art art;
    for (i16 y = 0; y < 72; ++y) {
        std::string row;
        for (i16 x = 0; x < 58; ++x) {
            char c = 'p';
            if (x == 0 || y == 0 || x == 57 || y == 71 || x == 1 || x == 56)
                c = ':';
            else if (x < 4 || x > 53 || y < 3 || y > 68)
                c = '~';
            else if (x == INLET_X && y <= INLET_END)
                c = '~';
            else if ((x + 2 * y) % 11 == 0)
                c = 'G';
            else if ((3 * x + y) % 17 == 0)
                c = 'h';
            row += c;
        }
        art.push_back(row);
    }
    return art;
}

// The map builders' callees as the tests need them.
void builders_ready(kestu_test::kept_values &as_found) {
    as_found.set(glue_double_hook, builder_hook);
    ds_write_far(SPRITE_ARENA_BASE, far_make(0x8000, 0));
    as_found.set(renderer_current, &renderer_vga_ops);
}

// The continent with its surfaces, regions and coarse grid.
void build_continent(world_builder &world) {
    world.map(continent());
    call_map_layers_init_surfaces();
    ASSERT_EQ(call_map_label_regions(), 0);
    call_path_build_coarse_grid();
}

class GoTo : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        builders_ready(as_found);
        moves_used_up = 0;
        as_found.keep(map_needs);
        map_needs.unit_stack_at = [](i16, i16) -> u16 { return 0xFFFF; };
        map_needs.map_open_tile_near_foreigners = [](i16, i16, i16) -> u16 { return 0; };
        map_needs.unit_use_up_moves = [](i16) { ++moves_used_up; };
        map_needs.nation_has_founding_father = [](i16, i16) -> u16 { return 0; };
        build_continent(world);
        unit = world.unit(0, ENGLAND, 10, 10);
        unit_set_direction(static_cast<u16>(unit), 0xFF);
        ds_write16(PATH_NATION, ENGLAND);
    }
    void go_to(i16 x, i16 y) {
        unit_set_target_x(static_cast<u16>(unit), static_cast<u8>(x));
        unit_set_target_y(static_cast<u16>(unit), static_cast<u8>(y));
    }
    void place(i16 x, i16 y) {
        unit_set_x(static_cast<u16>(unit), static_cast<u8>(x));
        unit_set_y(static_cast<u16>(unit), static_cast<u8>(y));
    }
    i16 unit = -1;
};

TEST_F(GoTo, NearTargetsUseTheLocalSearchOnly) {
    ds_write16(PATH_START_CELL_X, 0x5555);
    go_to(16, 13); // 6 and 3 away
    EXPECT_EQ(call_unit_goto_direction(unit), 2);
    EXPECT_EQ(ds_read16(PATH_START_CELL_X), 0x5555);
    go_to(17, 10); // 7 away: the coarse search first
    EXPECT_LT(call_unit_goto_direction(unit), 8);
    EXPECT_EQ(ds_read16(PATH_START_CELL_X), 2);
    EXPECT_EQ(ds_read16(PATH_START_CELL_Y), 2);
    go_to(11, 9); // next to it: straight there
    EXPECT_EQ(call_unit_goto_direction(unit), 1);
    go_to(10, 10); // on it
    EXPECT_EQ(call_unit_goto_direction(unit), 0xFFFF);
    EXPECT_EQ(unit_direction(static_cast<u16>(unit)), 0xFF);
    go_to(0, 10); // not an inner tile
    EXPECT_EQ(call_unit_goto_direction(unit), 0xFFFF);
}

TEST_F(GoTo, AUnitWalksAcrossTheMapToItsTarget) {
    go_to(50, 12);
    int steps = 0;
    i16 lowest = 0;
    while (!(unit_x(static_cast<u16>(unit)) == 50 && unit_y(static_cast<u16>(unit)) == 12)) {
        ASSERT_LT(++steps, 200) << "no arrival";
        const i16 d = static_cast<i16>(call_unit_goto_direction(unit));
        ASSERT_GE(d, 0) << "at " << int(unit_x(static_cast<u16>(unit))) << ","
                        << int(unit_y(static_cast<u16>(unit)));
        ASSERT_LT(d, 8);
        const i16 x = static_cast<i16>(unit_x(static_cast<u16>(unit)) + map_direction_dx(d));
        const i16 y = static_cast<i16>(unit_y(static_cast<u16>(unit)) + map_direction_dy(d));
        ASSERT_EQ(map_is_water(x, y), 0) << x << "," << y;
        place(x, y);
        if (y > lowest) lowest = y;
    }
    EXPECT_GT(lowest, INLET_END); // round the inlet's end
    EXPECT_LT(steps, 130);
    EXPECT_EQ(moves_used_up, 0);
}

TEST_F(GoTo, AFarTargetWithoutACellHasNoCoarsePath) {
    ds_write16(PATH_UNIT_TYPE, 0);
    // Beyond the grid's 60 columns: no cell, no path (the game read the tile as a cell).
    map_set_width(70);
    EXPECT_EQ(call_path_coarse_search(10, 10, 64, 10), 0);
    EXPECT_EQ(path_target_x(), 64);
    EXPECT_EQ(path_target_y(), 10);
    map_set_width(58);
    // Across the inlet the coarse search heads for a tile of the next cell toward the target.
    EXPECT_EQ(call_path_coarse_search(10, 10, 50, 12), 1);
    EXPECT_LE(std::abs(path_target_x() - 10), 6);
    EXPECT_LE(std::abs(path_target_y() - 10), 6);
}

// East of the unit mountains, north-east and south-east plains; the target lies east.
class OpenNeighbour : public GoTo {
  protected:
    void SetUp() override {
        GoTo::SetUp();
        ds_write8(terrain_type_record_at(2) + TERRAIN_MOVES, 1);
        ds_write8(terrain_type_record_at(TERRAIN_MOUNTAINS) + TERRAIN_MOVES, 3);
        ds_write8(unit_type_record_at(0) + UNIT_TYPE_MOVES, 3);
        for (i16 y = 9; y <= 11; ++y)
            for (i16 x = 10; x <= 11; ++x) map_tile_set_terrain(x, y, 2);
        map_tile_set_terrain(11, 10, 0x20 | 0x80 | 2);
        path_set_target(20, 10);
    }
    u16 pick() { return call_path_pick_open_neighbour(unit, 10, 10, ENGLAND, 0, 0, 20, 10); }
};

TEST_F(OpenNeighbour, WithThePathCorrectionOnlyRiversAndRoadsAreCheap) {
    ASSERT_EQ(fix_enabled(FIX_PATH), 1);
    EXPECT_EQ(pick(), 1); // mountains cost 9: north-east
    map_tile_set_terrain(10, 10, static_cast<u8>(2 | TERRAIN_RIVER));
    map_tile_set_terrain(11, 10, static_cast<u8>(0x20 | 0x80 | 2 | TERRAIN_RIVER));
    EXPECT_EQ(pick(), 2); // along the river
}

TEST_F(OpenNeighbour, WithoutThePathCorrectionEveryEastWestStepIsCheap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "none", 1);
            std::exit(pick() == 2 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// Go-to orders followed through the units' own steps (unit_follow_goto, the move checks and
// unit_try_move_to) on the same map. Only the calls into modules not built yet are stand-ins.
class GoToWalk : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        builders_ready(as_found);
        // The built modules as the program runs them; the stand-ins only where no body exists.
        const unit_needs_table stand_in = unit_needs;
        unit_needs = unit_needs_default;
        unit_needs.unit_animate_move = stand_in.unit_animate_move;
        unit_needs.first_event_show = stand_in.first_event_show;
        unit_needs.unit_check_contacts = stand_in.unit_check_contacts;
        unit_needs.unit_attack = stand_in.unit_attack;
        unit_needs.unit_combat_strength = stand_in.unit_combat_strength;
        unit_needs.village_at = stand_in.village_at;
        unit_needs.unit_enter_village = stand_in.unit_enter_village;
        unit_needs.unit_enter_foreign_colony = stand_in.unit_enter_foreign_colony;
        as_found.keep(map_needs);
        map_needs.first_event_show = [](u16) {};
        fresh();
    }
    void fresh() {
        world.reset(0);
        fill_types();
        build_continent(world);
        player_set_flags(0, PLAYER_FLAG_LANDFALL);
        player_set_flags(1, PLAYER_FLAG_LANDFALL);
        lowest = 0;
    }
    // A colonist of the nation at (10, 10) with go-to orders to (tx, ty).
    i16 walker(u8 nation, i16 tx, i16 ty) {
        const i16 u = world.unit(UNIT_COLONISTS, nation, 10, 10);
        unit_set_direction(static_cast<u16>(u), 0xFF);
        unit_set_orders(static_cast<u16>(u), nation == 0 ? UNIT_ORDERS_GO_TO : UNIT_ORDERS_AI_GOTO);
        unit_set_target_x(static_cast<u16>(u), static_cast<u8>(tx));
        unit_set_target_y(static_cast<u16>(u), static_cast<u8>(ty));
        game_header_set_current_nation(nation);
        if (nation == 0) game_header_set_selected_unit(u);
        return u;
    }
    // Follows the unit's go-to for up to the given number of steps, a new turn whenever its
    // moves are spent, while it keeps its orders; checks every tile it enters. The steps taken.
    int follow(i16 u, int most, const std::string &what) {
        int steps = 0;
        while (unit_orders(static_cast<u16>(u)) != UNIT_ORDERS_NONE && steps < most) {
            unit_set_moves_used(static_cast<u16>(u), 0);
            const i16 x = unit_x(static_cast<u16>(u)), y = unit_y(static_cast<u16>(u));
            call_unit_follow_goto(u);
            ++steps;
            const i16 nx = unit_x(static_cast<u16>(u)), ny = unit_y(static_cast<u16>(u));
            EXPECT_LE(std::abs(nx - x), 1) << what << " step " << steps;
            EXPECT_LE(std::abs(ny - y), 1) << what << " step " << steps;
            EXPECT_EQ(map_is_water(nx, ny), 0) << what << " at " << nx << "," << ny;
            lowest = std::max<i16>(lowest, ny);
        }
        EXPECT_EQ(static_cast<i16>(ds_read16(PATH_NATION)), -1) << what;
        return steps;
    }
    i16 lowest = 0;
};

// A player's colonist (through the selected unit's step) and a computer player's (straight to
// unit_try_move_to) walk round the inlet to the far side and end their orders there.
TEST_F(GoToWalk, AColonistWalksAcrossTheMapToItsTarget) {
    for (const u8 nation : {u8{0}, u8{1}}) {
        const std::string what = nation == 0 ? "the player's" : "a computer player's";
        fresh();
        const i16 u = walker(nation, 50, 12);
        const int steps = follow(u, 200, what);
        EXPECT_EQ(unit_x(static_cast<u16>(u)), 50) << what;
        EXPECT_EQ(unit_y(static_cast<u16>(u)), 12) << what;
        EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_NONE) << what;
        EXPECT_GT(lowest, INLET_END) << what; // round the inlet's end
        EXPECT_LT(steps, 130) << what;
        EXPECT_EQ(stack_of(u), std::vector<i16>{u}) << what;
        EXPECT_TRUE(logged("attack").empty()) << what;
        EXPECT_EQ(world_check(), "") << what;
    }
}

// Once it has set out, the way round the inlet is barred by another power's units: the walker
// neither enters their tiles nor wanders on; its go-to ends on this side of the inlet.
TEST_F(GoToWalk, AGoToWhoseWayIsBarredEnds) {
    for (const u8 nation : {u8{0}, u8{1}}) {
        const std::string what = nation == 0 ? "the player's" : "a computer player's";
        fresh();
        const i16 u = walker(nation, 50, 12);
        follow(u, 5, what);
        ASSERT_NE(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_NONE) << what;
        for (i16 y = INLET_END + 1; y <= 68; ++y) world.unit(UNIT_SOLDIERS, 2, INLET_X, y);
        follow(u, 200, what);
        EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_NONE) << what;
        EXPECT_GE(lowest, INLET_END) << what; // it went as far as the barred way
        EXPECT_LT(unit_x(static_cast<u16>(u)), INLET_X) << what;
        EXPECT_TRUE(logged("attack").empty()) << what;
        EXPECT_EQ(world_check(), "") << what;
    }
}

} // namespace
