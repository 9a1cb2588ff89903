// A unit's step onto a tile: move costs and the random partial move, colonies, boarding and
// landing, the questions before an attack, privateers, treasure, and steps that come to
// nothing.
#include "unit_fixture.h"

#include "crt_data.h"
#include "game_header.h"
#include "glue_unit_move.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "nation_record.h"
#include "random.h"
#include "unit.h"
#include "unit_move.h"
#include "village_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace kestu_test;

namespace {

// Row is y and column is x, both from 0. Land fills x 3 to 7 of rows 1 to 3: hills at (5, 1),
// forest at (4, 2), mountains at (7, 2), plains elsewhere. The tests rely on these places for
// their costs and on the water at x 2 for their ships, so moving a tile changes expected numbers
// below.
const map_art MAP = {
    "~~~~~~~~~~", //
    "~~~pphpp~~", //
    "~~~pTpp^~~", //
    "~~~ppppp~~", //
    "~~~~~~~~~~", //
};
// One digit per tile of MAP, so both must keep the same size. The ones also cover the water
// columns 1, 2 and 8 beside the land.
const map_art REGIONS = {
    "0000000000", //
    "0111111110", //
    "0111111110", //
    "0111111110", //
    "0000000000", //
};

// The first value random_between(1, hi) draws from the seed.
u16 first_draw(u32 seed, u16 hi) {
    // The step of the Microsoft C runtime's rand(), in wrapping 32-bit arithmetic. Seed 1 becomes
    // 2745024, whose upper half gives v = 41.
    seed = seed * 214013u + 2531011u;
    const u16 v = static_cast<u16>((seed >> 16) & 0x7FFF);
    // v stays below 32768, so the shifted product is 0 to hi - 1. With hi 3, a v up to 10922 gives
    // 1; 10923 is the first to give 2.
    return static_cast<u16>(((static_cast<u32>(hi) * v) >> 15) + 1);
}

class UnitMove : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        fresh();
        // The state is global to the test program, so it is kept here before being overwritten and
        // put back in TearDown.
        saved_fix = random_fix_state;
        // The random fix with nothing kept: a reseed leaves the seed the test writes.
        random_fix_state = {1, 0, {0, 0}};
    }
    void TearDown() override {
        random_fix_state = saved_fix;
        UnitTest::TearDown();
    }
    void fresh() {
        world.reset();
        // The type rows must be filled after the reset; move points and costs in the tests depend
        // on them.
        fill_types();
        small_map(MAP);
        world.regions(REGIONS);
        game_header_set_game_options(0xC6);
    }
    // A seed whose first draw of 1..hi is (or is not) 1.
    u32 seed_drawing_one(u16 hi, bool one) {
        // The search has no upper bound, so the wanted draw must exist: with hi 1 each draw is 1,
        // and asking for another value would never end. For hi 3 it returns seed 1 for a draw of 1
        // and seed 3334 for a draw that is not 1.
        for (u32 s = 1;; ++s)
            if ((first_draw(s, hi) == 1) == one) return s;
    }
    // Unit indices are signed in the calls and unsigned in the record accessors; this converts
    // between them.
    u16 w(i16 u) { return static_cast<u16>(u); }
    random_fix_state_record saved_fix{};
};

// Costs are in thirds of a move, so plains cost 3. A road counts only when both tiles have it, and
// a river only on both tiles and in a straight step; otherwise the terrain's cost applies. The
// last row shows a fresh unit arriving although the cost of 9 is more than its 3 points.
TEST_F(UnitMove, MoveCosts) {
    const struct {
        const char *what;
        u8 type;
        i16 ux, uy, x, y;
        const char *roads;
        bool rivers;
        u8 used;
    } rows[] = {
        {"plains onto hills", 4, 4, 1, 5, 1, nullptr, false, 6},
        {"plains onto plains", 4, 3, 3, 4, 3, nullptr, false, 3},
        {"onto forest, road on both", 4, 3, 2, 4, 2, "3,2 4,2", false, 1},
        {"road on one tile only", 4, 3, 2, 4, 2, "3,2", false, 6},
        {"river on both, straight", 4, 5, 3, 6, 3, nullptr, true, 1},
        {"river on both, diagonal", 4, 5, 2, 6, 3, nullptr, true, 3},
        {"a fresh colonist onto mountains", 0, 6, 2, 7, 2, nullptr, false, 9},
    };
    for (const auto &r : rows) {
        fresh();
        if (r.roads) {
            int a, b, c, d;
            // The result is 4 for two tiles and 2 for one. In the second case c and d stay unset,
            // so they may be read only when n is 4.
            const int n = std::sscanf(r.roads, "%d,%d %d,%d", &a, &b, &c, &d);
            map_tile_set_flags(static_cast<i16>(a), static_cast<i16>(b), MAP_FLAG_ROAD);
            if (n == 4) map_tile_set_flags(static_cast<i16>(c), static_cast<i16>(d), MAP_FLAG_ROAD);
        }
        if (r.rivers) {
            // The 2 by 2 block holds the start and end of both the straight and the diagonal row,
            // so only the direction differs between them.
            for (i16 x = 5; x <= 6; ++x)
                for (i16 y = 2; y <= 3; ++y)
                    map_tile_set_terrain(x, y, map_tile_terrain(x, y) | TERRAIN_RIVER);
        }
        const i16 u = world.unit(r.type, 0, r.ux, r.uy);
        call_unit_try_move_to(u, r.x, r.y);
        EXPECT_EQ(unit_x(w(u)), r.x) << r.what;
        EXPECT_EQ(unit_moves_used(w(u)), r.used) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

// With 2 of 3 thirds used, a step costing 3 is decided by a draw from 1 to 3, and only a 1 gets
// there. Success and failure both charge the full cost: 2 + 3 = 5.
TEST_F(UnitMove, ThePartialMove) {
    for (bool gets_there : {true, false}) {
        fresh();
        const i16 u = world.unit(0, 0, 3, 3);
        unit_set_moves_used(w(u), 2); // one third left, moved already
        unit_set_orders(w(u), UNIT_ORDERS_GO_TO);
        // The seed is written just before the call because first_draw predicts only the next draw;
        // anything drawing in between would shift the result.
        ds_write32(CRT_RAND_SEED, seed_drawing_one(3, gets_there));
        call_unit_try_move_to(u, 4, 3);
        EXPECT_EQ(unit_x(w(u)), gets_there ? 4 : 3) << gets_there;
        EXPECT_EQ(unit_moves_used(w(u)), 5) << "moves used pass the points";
        EXPECT_EQ(unit_orders(w(u)), UNIT_ORDERS_GO_TO) << "a failed partial move is completed";
    }
}

TEST_F(UnitMove, SettlementsCostAtMostOneMove) {
    world.colony(0, 5, 1, "Hill Fort");
    const i16 d = world.unit(4, 0, 4, 1);
    call_unit_try_move_to(d, 5, 1);
    EXPECT_EQ(unit_moves_used(w(d)), 3) << "hills cost 6, a colony at most 3";
    fresh();
    world.colony(0, 5, 1, "Hill Fort");
    // Only the starting tile is given a road here, yet the step costs 1. In MoveCosts a road on
    // one tile alone saves nothing, so the colony's own tile serves as the other end.
    map_tile_set_flags(4, 1, MAP_FLAG_ROAD);
    const i16 e = world.unit(4, 0, 4, 1);
    call_unit_try_move_to(e, 5, 1);
    EXPECT_EQ(unit_moves_used(w(e)), 1) << "a road into a colony";
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitMove, BoardingFromABeach) {
    const i16 ship = world.unit(13, 0, 2, 1);
    // Sentry orders are set so that the change to no orders on boarding can be seen.
    unit_set_orders(w(ship), UNIT_ORDERS_SENTRY);
    const i16 soldier = world.unit(1, 0, 3, 1);
    call_unit_try_move_to(soldier, 2, 1);
    EXPECT_EQ(unit_x(w(soldier)), 2);
    EXPECT_EQ(unit_moves_used(w(soldier)), 3) << "boarding from open land takes every move";
    EXPECT_EQ(unit_orders(w(soldier)), UNIT_ORDERS_SENTRY);
    EXPECT_EQ(unit_orders(w(ship)), UNIT_ORDERS_NONE) << "the ship wakes";
    EXPECT_EQ(game_header_selected_unit(), ship);
    EXPECT_EQ(call_unit_stack_at(2, 1), soldier) << "the boarder placed last, first";
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitMove, AShipLandsAtItsColony) {
    // Two different numbers let the log show which label was used: 801 for a ship landing, 802 for
    // a unit arriving by land.
    ds_write16(UNIT_LABEL_LANDS_AT, 801);
    ds_write16(UNIT_LABEL_REACHES, 802);
    const i16 c = world.colony(0, 3, 2, "Harbour");
    // Both passengers stand on the ship's water tile with sentry orders, which is how they travel
    // with it.
    const i16 a = world.unit(0, 0, 2, 2), b = world.unit(0, 0, 2, 2);
    const i16 galleon = world.unit(15, 0, 2, 2);
    unit_set_orders(w(a), UNIT_ORDERS_SENTRY);
    unit_set_orders(w(b), UNIT_ORDERS_SENTRY);
    log.clear();
    call_unit_try_move_to(galleon, 3, 2);
    EXPECT_EQ(unit_x(w(galleon)), 3);
    EXPECT_EQ(unit_x(w(a)), 3);
    EXPECT_EQ(unit_x(w(b)), 3);
    // A colony costs at most 3 to enter, so 18 shows that the whole allowance is spent and not
    // just the step.
    EXPECT_EQ(unit_moves_used(w(galleon)), 18) << "a ship's moves end in port";
    EXPECT_EQ(unit_orders(w(a)), UNIT_ORDERS_NONE);
    EXPECT_EQ(unit_orders(w(b)), UNIT_ORDERS_NONE);
    // The prefix matches the whole family of status calls, so this checks their order and that no
    // other one was made.
    EXPECT_EQ(logged("status"),
              (std::vector<std::string>{"status_hide 1", "status_entry 15", "status_entry 801",
                                        "status_text Harbour", "status_show 1,120"}));
    EXPECT_TRUE(logged("sound").empty());
    EXPECT_EQ(c, 0);
    EXPECT_EQ(world_check(), "");

    // The same arrival by land: a wagon gets the other label, and a sound that the ship did not
    // make.
    fresh();
    ds_write16(UNIT_LABEL_REACHES, 802);
    world.colony(0, 5, 2, "Inland");
    const i16 wagon = world.unit(12, 0, 4, 2);
    log.clear();
    call_unit_try_move_to(wagon, 5, 2);
    EXPECT_EQ(logged("status_entry"),
              (std::vector<std::string>{"status_entry 12", "status_entry 802"}));
    EXPECT_EQ(logged("sound"), (std::vector<std::string>{"sound 82"}));
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitMove, AShipReachesItsColonyPastADamagedCycleOnTheLiftingPlace) {
    // A damaged saved game left two braves on the place where moving stacks are lifted, each
    // linked to the other. The ship's group joins them there, and the sort of the group leaves
    // them where they are (they take no room): the walks over the group that put the passengers
    // to sleep and wake them in port end after 301 units.
    const struct {
        const char *what;
        bool damaged;
    } rows[] = {{"nothing left there", false}, {"a cycle left there", true}};
    // Other tests of the program may have left threads running: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &row : rows) {
        fresh();
        world.colony(0, 3, 2, "Harbour");
        if (row.damaged) {
            const i16 a = world.unit(19, 4, -2, -2);
            world.unit(19, 4, -2, -2);
            // The second brave already links to the first, so this link closes the cycle. It can
            // be written only once both units exist, and relies on indices being given out in
            // order.
            unit_set_next(w(a), static_cast<i16>(a + 1));
        }
        const i16 passenger = world.unit(0, 0, 2, 2);
        unit_set_orders(w(passenger), UNIT_ORDERS_SENTRY);
        const i16 galleon = world.unit(15, 0, 2, 2);
        // The move runs in a child process, where alarm(10) ends an endless walk as a failure
        // instead of hanging the test program. Exit code 0 needs both ship and passenger at x 3;
        // the parent's world is not moved.
        EXPECT_EXIT(
            {
                alarm(10);
                call_unit_try_move_to(galleon, 3, 2);
                std::exit(unit_x(w(galleon)) == 3 && unit_x(w(passenger)) == 3 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << row.what;
    }
}

TEST_F(UnitMove, StrikingNatives) {
    // Village and brave share (5, 3) and belong to the same natives, tribe 1 being nation 5. The
    // soldier is made second, so it is unit 1 in the logged attack.
    const i16 v = world.village(1, 5, 3, 3, true);
    const i16 brave = world.unit(19, 5, 5, 3);
    const i16 soldier = world.unit(1, 0, 4, 3);
    show_answers = {1};
    call_unit_try_move_to(soldier, 5, 3);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show WHACKINDIANS advisor 1"}));
    EXPECT_EQ(logged("add_relation"), (std::vector<std::string>{"add_relation 0,5,4"}));
    EXPECT_EQ(logged("alarm"), (std::vector<std::string>{"alarm 1,0,30,0"})) << "(0 + 5) x 6";
    EXPECT_EQ(logged("attack"), (std::vector<std::string>{"attack 1,5,3,1,1"}));
    EXPECT_EQ(village_tension(static_cast<u16>(v), 0), 256);
    EXPECT_EQ(brave, 0);

    log.clear();
    // Gives the soldier its full moves again, so that the second try cannot fail for want of them.
    unit_set_moves_used(w(soldier), 0);
    call_unit_try_move_to(soldier, 5, 3);
    EXPECT_TRUE(logged("show").empty()) << "asked once";
    EXPECT_EQ(logged("attack").size(), 1u);

    log.clear();
    // Clearing the relation bits brings the question back. If it were not asked, the attack would
    // go ahead and the check below would fail.
    set_relation(0, 5, 0);
    show_answers = {2};
    call_unit_try_move_to(soldier, 5, 3);
    EXPECT_TRUE(logged("attack").empty()) << "No: no attack";
    EXPECT_EQ(unit_orders(w(soldier)), UNIT_ORDERS_NONE);
}

TEST_F(UnitMove, TreatyQuestionsAndWar) {
    const i16 foe = world.unit(1, 1, 5, 3);
    const i16 soldier = world.unit(1, 0, 4, 3);
    // Each nation keeps its own bits toward the other, so peace has to be set in both directions.
    set_relation(0, 1, RELATION_PEACE);
    set_relation(1, 0, RELATION_PEACE);
    show_answers = {1};
    call_unit_try_move_to(soldier, 5, 3);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show HAVETREATY advisor 1"}));
    EXPECT_TRUE(logged("attack").empty()) << "Hold back.";

    log.clear();
    // Answers are used in the order of the boxes: 2 goes on past the treaty question, 0 answers
    // the cancelling of peace. The attack follows only after the peace bit, 64, is removed.
    show_answers = {2, 0};
    call_unit_try_move_to(soldier, 5, 3);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show HAVETREATY advisor 1",
                                                        "show CANCELPEACE advisor 1"}));
    EXPECT_EQ(logged("remove_relation"), (std::vector<std::string>{"remove_relation 0,1,64"}));
    EXPECT_EQ(logged("attack"), (std::vector<std::string>{"attack 1,5,3,1,1"}));
    EXPECT_EQ(foe, 0);

    // A computer power attacking the human: the human is told of the sneak attack.
    fresh();
    world.unit(1, 0, 5, 3);
    const i16 raider = world.unit(1, 1, 4, 3);
    // The raider's nation must be the one whose turn it is, or the step would not be a computer
    // power's own move.
    game_header_set_current_nation(1);
    set_relation(0, 1, RELATION_PEACE);
    set_relation(1, 0, RELATION_PEACE);
    log.clear();
    show_answers = {0, 0};
    call_unit_try_move_to(raider, 5, 3);
    EXPECT_EQ(logged("show"),
              (std::vector<std::string>{"show SNEAK", "show DECLAREWAR advisor 2"}));
    EXPECT_EQ(logged("attack").size(), 1u);
}

// At sea the peace between the two nations is neither asked about nor removed, because the target
// is a privateer.
TEST_F(UnitMove, PrivateersFlyNoFlag) {
    const i16 privateer = world.unit(16, 1, 2, 2);
    const i16 frigate = world.unit(17, 0, 2, 1);
    set_relation(0, 1, RELATION_PEACE);
    set_relation(1, 0, RELATION_PEACE);
    call_unit_try_move_to(frigate, 2, 2);
    EXPECT_TRUE(logged("show").empty()) << "no treaty question";
    EXPECT_EQ(logged("attack").size(), 1u);
    EXPECT_TRUE(logged("remove_relation").empty());
    EXPECT_EQ(privateer, 0);

    // In a colony the privateer's nation marks its attacker; still no treaty question.
    fresh();
    log.clear();
    world.colony(1, 3, 2, "Haven");
    world.unit(16, 1, 3, 2);
    const i16 soldier = world.unit(1, 0, 4, 2);
    set_relation(0, 1, RELATION_PEACE);
    ds_write32(CRT_RAND_SEED, 1);
    call_unit_try_move_to(soldier, 3, 2);
    EXPECT_TRUE(logged("show").empty());
    EXPECT_EQ(logged("enter_colony").size(), 1u);
    EXPECT_EQ(logged("attack").size(), 1u);
    // This reads nation 1's bits toward nation 0, the opposite direction to the peace set above:
    // the owner of the privateer marks the attacker.
    EXPECT_TRUE(nation_relation_field(1, 0) & 0x80);
}

// The treasure is cashed on arrival unless the nation has a Galleon; father 10 or independence
// makes it cashed even then.
TEST_F(UnitMove, TreasureIsCashedInACoastalColony) {
    const struct {
        const char *what;
        bool galleon, father, independence;
        bool cashed;
    } rows[] = {
        {"no Galleon", false, false, false, true},
        {"a Galleon", true, false, false, false},
        {"a Galleon and father 10", true, true, false, true},
        {"a Galleon after the declaration", true, false, true, true},
    };
    for (const auto &r : rows) {
        fresh();
        log.clear();
        // The held fathers live in the fixture, which fresh() does not rebuild, so the father of
        // one row would otherwise carry over to the next.
        fathers.clear();
        world.colony(0, 3, 2, "Port Royal");
        const i16 t = world.unit(10, 0, 4, 2);
        // Only nation 0's count for type 15 is raised; no Galleon is placed on the map, so the
        // rule is tested through the count alone.
        if (r.galleon) ds_write8(NATION_UNITS_BY_TYPE + 15, 1);
        if (r.father) fathers = {{0, 10}};
        game_header_set_state_flags(r.independence ? STATE_FLAG_INDEPENDENCE : 0);
        call_unit_try_move_to(t, 3, 2);
        EXPECT_EQ(logged("cash").size(), r.cashed ? 1u : 0u) << r.what;
    }
}

TEST_F(UnitMove, StepsThatComeToNothing) {
    world.unit(1, 1, 5, 3);
    const i16 colonist = world.unit(0, 0, 4, 3);
    show_answers = {0};
    call_unit_try_move_to(colonist, 5, 3);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show CANNOTATTACK"}));
    EXPECT_EQ(unit_turns(w(colonist)), 0) << "the human's units count nothing";

    const i16 computer = world.unit(0, 2, 4, 2);
    game_header_set_current_nation(2);
    // Two fruitless steps short of 20: the first makes it 19 and leaves the moves alone, the
    // second wraps it to 0 and uses up the 3 points.
    unit_set_turns(w(computer), 18);
    unit_set_orders(w(computer), 11);
    log.clear();
    call_unit_try_move_to(computer, 5, 3);
    EXPECT_TRUE(logged("show").empty());
    EXPECT_EQ(unit_orders(w(computer)), UNIT_ORDERS_NONE);
    EXPECT_EQ(unit_turns(w(computer)), 19);
    EXPECT_EQ(unit_moves_used(w(computer)), 0);
    call_unit_try_move_to(computer, 5, 3);
    EXPECT_EQ(unit_turns(w(computer)), 0) << "the 20th starts again";
    EXPECT_EQ(unit_moves_used(w(computer)), 3) << "and stops the unit for the turn";

    // A computer's artillery with 2 thirds left does not attack; the human's does.
    const i16 gun = world.unit(11, 2, 4, 2);
    // One third used leaves 2 of 3. The computer's gun then loses the rest of its moves without
    // attacking, while the human's gun in the same state attacks below.
    unit_set_moves_used(w(gun), 1);
    log.clear();
    call_unit_try_move_to(gun, 5, 3);
    EXPECT_TRUE(logged("attack").empty());
    EXPECT_EQ(unit_moves_used(w(gun)), 3);
    game_header_set_current_nation(0);
    const i16 own = world.unit(11, 0, 6, 2);
    unit_set_moves_used(w(own), 1);
    call_unit_try_move_to(own, 5, 3);
    // The log was empty of attacks before the human's step and was not cleared since, so the one
    // attack is the human's.
    EXPECT_EQ(logged("attack").size(), 1u);
    EXPECT_EQ(world_check(), "");
}

} // namespace
