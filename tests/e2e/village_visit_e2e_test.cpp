// kestu-standalone playing village visits on a fixture world loaded from its opening menu: a
// scout, a Wagon Train and a missionary each step into a village by a move key, the greetings
// and what follows them are shot and answered, and the game saved through the Game menu and
// read back with the game's own loader shows what the visits left.
#include "dos_run.h"
#include "game_header.h"
#include "nation_record.h"
#include "saved_game_fixture.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0;
constexpr u8 MET = 0x20, PEACE = 0x40;
constexpr u8 MISSIONARY = 3, SCOUT = 5, WAGON = 12;
constexpr u8 COATS = 12;
constexpr u8 IROQUOIS = 3, CHEROKEE = 4, APACHES = 5;
constexpr u8 VILLAGE_CHIEF_VISITED = 0x08;

class VillageVisitE2E : public WorldTest {
  protected:
    static void meet(u8 tribe) {
        tribe_set_relation(tribe, ENGLAND, MET | PEACE);
        nation_set_relation_field(ENGLAND, TRIBE_FIRST_NATION + tribe, MET | PEACE);
    }
};

// The first unit of that type, or -1.
i16 first_of(u8 type) {
    for (i16 u = 0; u < game_header_unit_count(); ++u)
        if (unit_type(static_cast<u16>(u)) == type) return u;
    return -1;
}

// Three visits in one turn, each by the Up key into the village north of the unit: the scout
// seeks the chief (after the first visit's picture), the Wagon Train sells its Coats for the
// first offer and buys nothing, the missionary founds a mission. The game is saved through the
// Game menu and read back.
TEST_F(VillageVisitE2E, AScoutAWagonTrainAndAMissionaryEnterVillagesByMoveKeys) {
    standard_world(world, ENGLAND);
    nation_set_gold_field(ENGLAND, 100);
    world.colony(ENGLAND, 17, 20, "Haven");
    const i16 chief = world.village(IROQUOIS, 20, 12, 4);
    const i16 market = world.village(CHEROKEE, 26, 12, 4);
    const i16 church = world.village(APACHES, 32, 12, 4);
    for (const u8 t : {IROQUOIS, CHEROKEE, APACHES}) meet(t);
    world.unit(SCOUT, ENGLAND, 20, 13);
    const i16 wagon = world.unit(WAGON, ENGLAND, 26, 13);
    world.cargo(wagon, COATS, 100);
    world.unit(MISSIONARY, ENGLAND, 32, 13);
    // A unit that still waits for orders at the end keeps the turn from ending.
    world.unit(SCOUT, ENGLAND, 36, 50);
    const i16 units = game_header_unit_count();
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    std::string s = load_game_script(0) + "shot scout\n";
    // The first visit's picture and the greeting ("Seek the Chief" first). The chief speaks in
    // two or three boxes, as the dice fall: Enter closes them, and once the Wagon Train is
    // selected an Enter off a colony does nothing.
    s += "key Up\nwait 1\nshot first_visit\nkey Return\nwait 1\nshot scout_greeting\n"
         "key Return\nwait 1\nshot chief\n";
    for (int i = 0; i < 4; ++i) s += "key Return\nwait 1\n";
    s += "wait 1\nshot wagon\n";
    // "Offer to Trade", the first offer taken, what the village wants next time, nothing bought.
    s += "key Up\nwait 1\nshot wagon_greeting\nkey Return\nwait 1\nshot offer\nkey Return\n"
         "wait 1\nshot bring\nkey Return\nwait 1\nshot buy\nkey Escape\nwait 2\nshot missionary\n";
    // "Found a Mission" and its message.
    s += "key Up\nwait 1\nshot missionary_greeting\nkey Return\nwait 1\nshot mission\n"
         "key Return\nwait 2\n";
    s += save_game_script(1);
    const auto r = run_game(t, s, "KESTU_SEED=41");
    ASSERT_EQ(r.status, 0) << r.err;

    auto shot =
        read_shots(t, {"scout", "first_visit", "scout_greeting", "chief", "wagon", "wagon_greeting",
                       "offer", "bring", "buy", "missionary", "missionary_greeting", "mission"});
    // The greetings and the boxes after them stand over the map view.
    for (const auto &[box, before] :
         std::vector<std::pair<const char *, const char *>>{{"first_visit", "scout"},
                                                            {"scout_greeting", "scout"},
                                                            {"chief", "scout"},
                                                            {"wagon_greeting", "wagon"},
                                                            {"offer", "wagon"},
                                                            {"bring", "wagon"},
                                                            {"buy", "wagon"},
                                                            {"missionary_greeting", "missionary"},
                                                            {"mission", "missionary"}})
        EXPECT_GT(shot_changed(shot[box], shot[before], 0, 8, 240, 200), 2000) << box;

    ASSERT_NO_FATAL_FAILURE(read_saved_game(t.root, 1));
    EXPECT_EQ(world_check(), "");
    // The chief was seen and the scout lives on.
    EXPECT_NE(village_flags(static_cast<u16>(chief)) & VILLAGE_CHIEF_VISITED, 0);
    EXPECT_GE(first_of(SCOUT), 0);
    // The Coats were sold: the gold went up, the hold is empty, the village remembers them.
    const i16 w = first_of(WAGON);
    ASSERT_GE(w, 0);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(w)), 0);
    EXPECT_GT(nation_gold_field(ENGLAND), 100);
    EXPECT_EQ(village_last_sold(static_cast<u16>(market)), COATS);
    EXPECT_EQ(tribe_trade_history(CHEROKEE, COATS), 100);
    // The missionary became the village's mission.
    EXPECT_EQ(village_mission(static_cast<u16>(church)) & 0x8F, ENGLAND);
    EXPECT_EQ(first_of(MISSIONARY), -1);
    EXPECT_EQ(game_header_unit_count(), units - 1);
    // Both visits used up their unit's moves (in thirds: a scout has 4, a Wagon Train 2).
    EXPECT_EQ(unit_moves_used(static_cast<u16>(first_of(SCOUT))), 12);
    EXPECT_EQ(unit_moves_used(static_cast<u16>(w)), 6);
}

} // namespace
