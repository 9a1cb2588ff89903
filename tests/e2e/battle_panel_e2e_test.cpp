// kestu-standalone playing a computer power's attack on the player's unit, fought in the computer's
// turn on a fixture world loaded from the opening menu: each box of the battle is shot, and the
// status panel under it is compared with the panel of the map after the boxes.
#include "dos_run.h"
#include "game_header.h"
#include "nation_record.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1;
constexpr u8 SOLDIER = 1, REGULARS = 6, VETERAN = 21;
constexpr u8 AT_WAR = 0x20; // met, no treaty

class BattlePanelE2E : public WorldTest {};

// The map screen of 320 x 240: the map view left of x 240, the status panel right of it. The
// panel's lines of the tile under the cursor and of its units: "At: (24, 28)", the owner, the
// terrain and the unit's two lines, above the line that says "End of Turn".
constexpr int VIEW_X1 = 240, TOP = 8;
constexpr int PANEL_X0 = 241, PANEL_X1 = 319, TILE_Y0 = 60, TILE_Y1 = 116;

// The player's veteran soldier, selected with its last move, is put on sentry, which ends the
// turn; the French regulars beside it attack in France's turn and win under seed 1. The boxes:
// the odds, "English Soldiers beaten and reduced to Colonists.", "Forces of the French defeat
// our Soldiers near ...!", then the market's four boxes and the player's next turn. Under the
// two boxes of the battle's outcome the panel lists the unit as the battle left it, as the
// panel of the next turn does: no longer the armed veteran of the player's own turn.
TEST_F(BattlePanelE2E, TheBoxesOfAComputersWinShowTheBeatenUnitAsItNowIs) {
    standard_world(world, ENGLAND);
    nation_set_relation_field(ENGLAND, FRANCE, AT_WAR);
    nation_set_relation_field(FRANCE, ENGLAND, AT_WAR);
    const i16 veteran = world.unit(SOLDIER, ENGLAND, 24, 28);
    unit_set_specialty(static_cast<u16>(veteran), VETERAN);
    world.unit(REGULARS, FRANCE, 25, 28);
    game_header_set_selected_unit(veteran);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    std::string s = load_game_script(0) + "shot before\nkey s\nwait 2\nshot odds\n";
    for (const char *name : {"beaten", "defeat"})
        s += "key F12\nwait 1\nshot " + std::string(name) + "\n";
    for (int i = 0; i < 5; ++i) s += "key F12\nwait 1\n";
    s += "shot after\n";
    const auto r = run_game(t, s, "KESTU_SEED=1");
    ASSERT_EQ(r.status, 0) << r.err;

    auto shot = read_shots(t, {"before", "odds", "beaten", "defeat", "after"});
    // Each box stands over the map view.
    for (const char *box : {"odds", "beaten", "defeat"})
        EXPECT_GT(shot_changed(shot[box], shot["before"], 0, TOP, VIEW_X1, 200), 2000) << box;
    // The battle happened and the veteran lost: the tile's panel of the next turn is not the
    // panel of the veteran's own turn.
    EXPECT_GT(shot_changed(shot["after"], shot["before"], PANEL_X0, TILE_Y0, PANEL_X1, TILE_Y1),
              200);
    for (const char *box : {"beaten", "defeat"})
        EXPECT_EQ(shot_changed(shot[box], shot["after"], PANEL_X0, TILE_Y0, PANEL_X1, TILE_Y1), 0)
            << box;
}

} // namespace
