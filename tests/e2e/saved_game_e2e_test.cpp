// kestu-standalone loading a saved game that the test built with the world builder: the
// opening menu's "Resume a saved game", the load dialog and the map screen of the loaded world.
#include "dos_run.h"
#include "game_header.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, CARAVEL = 13;

class SavedGameE2E : public WorldTest {};

TEST_F(SavedGameE2E, AFixtureWorldLoadsFromTheOpeningMenuOntoTheMapScreen) {
    standard_world(world);
    world.unit(COLONIST, 0, 30, 30);
    world.unit(CARAVEL, 0, 44, 30);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 2);
    const auto r = run_game(t, load_game_script(2) + "shot map\nwait 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(t.path("shots/map.bmp"), shot, why)) << why << r.err;
    EXPECT_EQ(shot.width, 320);
}

} // namespace
