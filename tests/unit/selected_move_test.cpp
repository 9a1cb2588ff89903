// The selected unit's step with its questions and messages (going ashore, sailing home, the war
// of independence, ships that cannot fight or sail inland, troops that must land first), the
// first landfall, and the go-to step with its arrival on a sea lane.
#include "unit_fixture.h"

#include "game_header.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "path_local.h"
#include "unit.h"
#include "unit_actions.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

const map_art MAP = {
    "~~~~~~~~~~", //
    "~::~~~ppp~", //
    "~::~~~ppp~", //
    "~~~~~~ppp~", //
    "~~~~~~~~~~", //
};
const map_art REGIONS = {
    "1111111111", //
    "1111112221", //
    "1111112221", //
    "1111312221", //
    "1111111111", //
};
constexpr u16 WEST = 6;

class SelectedMove : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        fresh();
    }
    void fresh() {
        world.reset(0);
        fill_types();
        small_map(MAP);
        world.regions(REGIONS);
        player_set_flags(0, PLAYER_FLAG_LANDFALL); // land sighted already
        log.clear();
    }
    i16 select(i16 u) {
        game_header_set_selected_unit(u);
        return u;
    }
    static bool at(i16 u, i16 x, i16 y) { return unit_x(u) == x && unit_y(u) == y; }
    void war() {
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FLAG_INDEPENDENCE));
    }
};

// A ship with a colonist aboard next to the coast: "Stay aboard" changes nothing, "Go ashore"
// selects the colonist, wakes the land units aboard and lands it; the ship stays. A river asks
// LANDFALL2.
TEST_F(SelectedMove, Landfall) {
    struct row {
        const char *what;
        bool river;
        i16 answer;
        u16 result;
    };
    for (const row r : {row{"stay", false, 1, 1}, row{"go ashore", false, 2, 0},
                        row{"river, stay", true, 1, 1}, row{"river, go ashore", true, 2, 0}}) {
        fresh();
        if (r.river)
            map_tile_set_terrain(6, 2, static_cast<u8>(map_tile_terrain(6, 2) | TERRAIN_RIVER));
        const i16 soldier = world.unit(UNIT_SOLDIERS, 0, 5, 2);
        const i16 colonist = world.unit(UNIT_COLONISTS, 0, 5, 2);
        unit_set_orders(soldier, UNIT_ORDERS_SENTRY);
        unit_set_orders(colonist, UNIT_ORDERS_SENTRY);
        const i16 ship = select(world.unit(UNIT_CARAVEL, 0, 5, 2));
        show_answers = {r.answer};
        EXPECT_EQ(call_selected_unit_move_by(1, 0), r.result) << r.what;
        EXPECT_EQ(logged("show")[0],
                  std::string("show ") + (r.river ? "LANDFALL2" : "LANDFALL") + " advisor 3");
        EXPECT_TRUE(at(ship, 5, 2)) << r.what;
        const i16 lander = static_cast<i16>(ds_read16(MOVE_CHECK_LANDING_UNIT));
        if (r.answer == 2) {
            EXPECT_EQ(game_header_selected_unit(), lander) << r.what;
            EXPECT_TRUE(at(lander, 6, 2)) << r.what;
            EXPECT_EQ(unit_orders(soldier), UNIT_ORDERS_NONE) << r.what;
            EXPECT_EQ(unit_orders(colonist), UNIT_ORDERS_NONE) << r.what;
            EXPECT_EQ(logged("cursor"), std::vector<std::string>{"cursor 6,2"}) << r.what;
        } else {
            EXPECT_EQ(game_header_selected_unit(), ship) << r.what;
            EXPECT_TRUE(at(soldier, 5, 2) && at(colonist, 5, 2)) << r.what;
            EXPECT_EQ(unit_orders(colonist), UNIT_ORDERS_SENTRY) << r.what;
        }
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

// SAILHOME on the lane eastward (reason 5) and off the side (reason 4); during the war of
// independence EUROPENOTLEAVE instead: the step along the lane is taken, the one off the side not.
TEST_F(SelectedMove, SailHome) {
    struct row {
        const char *what;
        i16 x, dx;
        bool at_war;
        i16 answer;
        u16 result;
        i16 end_x; // -1: sailing for Europe
        const char *shown;
    };
    const row rows[] = {
        {"lane, make sail", 1, 1, false, 1, 1, -1, "show SAILHOME advisor 0"},
        {"lane, keep to these waters", 1, 1, false, 2, 0, 2, "show SAILHOME advisor 0"},
        {"side, make sail", 1, -1, false, 1, 1, -1, "show SAILHOME advisor 0"},
        {"side, keep to these waters", 1, -1, false, 2, 1, 1, "show SAILHOME advisor 0"},
        {"lane during the war", 1, 1, true, 0, 0, 2, "show EUROPENOTLEAVE"},
        {"side during the war", 1, -1, true, 0, 1, 1, "show EUROPENOTLEAVE"},
    };
    for (const row &r : rows) {
        fresh();
        if (r.at_war) war();
        const i16 ship = select(world.unit(UNIT_CARAVEL, 0, r.x, 1));
        show_answers = {r.answer};
        EXPECT_EQ(call_selected_unit_move_by(r.dx, 0), r.result) << r.what;
        EXPECT_EQ(logged("show"), std::vector<std::string>{r.shown}) << r.what;
        if (r.end_x < 0) {
            EXPECT_TRUE(at(ship, 244, 244)) << r.what;
            EXPECT_EQ(logged("sailing").size(), 1u) << r.what;
        } else {
            EXPECT_TRUE(at(ship, r.end_x, 1)) << r.what;
            EXPECT_TRUE(logged("sailing").empty()) << r.what;
        }
    }
}

// Refusals shown with advisor 0, and a refusal without a reason shown at all.
TEST_F(SelectedMove, RefusalMessages) {
    struct row {
        const char *what;
        u8 type;
        i16 x, y, dx, dy;
        const char *shown; // "" none
    };
    const row rows[] = {
        {"a Caravel onto foreign ships", UNIT_CARAVEL, 4, 2, 1, 0, "show SHIPCOMBAT advisor 0"},
        {"a ship onto a lake", UNIT_CARAVEL, 5, 3, -1, 0, "show SHIPLAKE advisor 0"},
        {"troops onto foreign land from aboard", UNIT_SOLDIERS, 5, 1, 1, 0,
         "show LANDFIRST advisor 0"},
        {"a colonist into the sea", UNIT_COLONISTS, 6, 3, -1, 0, ""},
    };
    for (const row &r : rows) {
        fresh();
        world.unit(UNIT_MERCHANTMAN, 1, 5, 2);
        world.unit(UNIT_COLONISTS, 1, 6, 1);
        if (r.type == UNIT_SOLDIERS) world.unit(UNIT_CARAVEL, 0, r.x, r.y);
        const i16 u = select(world.unit(r.type, 0, r.x, r.y));
        if (*r.shown) show_answers = {0};
        EXPECT_EQ(call_selected_unit_move_by(r.dx, r.dy), 1) << r.what;
        const auto shows = logged("show");
        EXPECT_EQ(shows.empty() ? "" : shows[0], r.shown) << r.what;
        EXPECT_TRUE(at(u, r.x, r.y)) << r.what;
    }
}

// The first step after which land lies next to the unit asks for the land's name, once a nation.
TEST_F(SelectedMove, FirstLandfallNamedOnce) {
    player_set_flags(0, 0);
    const i16 ship = select(world.unit(UNIT_CARAVEL, 0, 3, 2));
    EXPECT_EQ(call_selected_unit_move_by(1, 0), 0); // (4, 2): water all around
    EXPECT_TRUE(logged("landfall_name").empty());
    unit_set_moves_used(ship, 0);
    EXPECT_EQ(call_selected_unit_move_by(1, 0), 0); // (5, 2): land at (6, 1..3)
    EXPECT_EQ(logged("landfall_name").size(), 1u);
    EXPECT_TRUE(player_flags(0) & PLAYER_FLAG_LANDFALL);
    unit_set_moves_used(ship, 0);
    EXPECT_EQ(call_selected_unit_move_by(0, -1), 0);
    EXPECT_EQ(logged("landfall_name").size(), 1u);
}

// Go-to steps: arrival on a sea lane sails for Europe (a human player's ship, a computer ship
// bound for Europe; during the war only the tory power's Man-O-War); a trade route keeps its
// orders; a refused step or no direction ends the go-to.
TEST_F(SelectedMove, GoToSteps) {
    struct row {
        const char *what;
        u8 nation, type, orders, plan;
        bool at_war, tory;
        i16 x, y, tx, ty;
        u16 direction;
        i16 end_x; // -1: sailing for Europe
        u8 orders_after;
    };
    const row rows[] = {
        {"human ship onto its lane target", 0, UNIT_CARAVEL, UNIT_ORDERS_GO_TO, 0, false, false, 3,
         1, 2, 1, WEST, -1, UNIT_ORDERS_NONE},
        {"human ship at war", 0, UNIT_CARAVEL, UNIT_ORDERS_GO_TO, 0, true, false, 3, 1, 2, 1, WEST,
         2, UNIT_ORDERS_NONE},
        {"computer ship bound for Europe", 1, UNIT_CARAVEL, 11, 'E', false, false, 3, 1, 2, 1, WEST,
         -1, UNIT_ORDERS_NONE},
        {"computer ship without the plan", 1, UNIT_CARAVEL, 11, 'X', false, false, 3, 1, 2, 1, WEST,
         2, UNIT_ORDERS_NONE},
        {"tory Man-O-War at war", 1, UNIT_MAN_O_WAR, 11, 'E', true, true, 3, 1, 2, 1, WEST, -1,
         UNIT_ORDERS_NONE},
        {"tory Frigate at war", 1, UNIT_FRIGATE, 11, 'E', true, true, 3, 1, 2, 1, WEST, 2,
         UNIT_ORDERS_NONE},
        {"trade route arriving", 0, UNIT_CARAVEL, UNIT_ORDERS_TRADE_ROUTE, 0, false, false, 4, 1, 3,
         1, WEST, 3, UNIT_ORDERS_TRADE_ROUTE},
        {"trade route, no step", 0, UNIT_CARAVEL, UNIT_ORDERS_TRADE_ROUTE, 0, false, false, 4, 1, 2,
         1, 8, 4, UNIT_ORDERS_TRADE_ROUTE},
        {"no step", 0, UNIT_CARAVEL, UNIT_ORDERS_GO_TO, 0, false, false, 4, 1, 2, 1, 8, 4,
         UNIT_ORDERS_NONE},
        {"no path", 0, UNIT_CARAVEL, UNIT_ORDERS_GO_TO, 0, false, false, 4, 1, 2, 1, 0xFFFF, 4,
         UNIT_ORDERS_NONE},
        {"refused step", 0, UNIT_COLONISTS, UNIT_ORDERS_GO_TO, 0, false, false, 6, 3, 4, 3, WEST, 6,
         UNIT_ORDERS_NONE},
        {"on the way", 0, UNIT_CARAVEL, UNIT_ORDERS_GO_TO, 0, false, false, 4, 1, 2, 1, WEST, 3,
         UNIT_ORDERS_GO_TO},
    };
    for (const row &r : rows) {
        fresh();
        if (r.at_war) war();
        if (r.tory) game_header_set_tory_nation(1);
        game_header_set_current_nation(r.nation);
        const i16 u = world.unit(r.type, r.nation, r.x, r.y);
        if (r.nation == 0) select(u);
        unit_set_orders(u, r.orders);
        unit_set_plan_letter(u, r.plan);
        unit_set_target_x(u, static_cast<u8>(r.tx));
        unit_set_target_y(u, static_cast<u8>(r.ty));
        directions = {r.direction};
        call_unit_follow_goto(u);
        if (r.end_x < 0)
            EXPECT_TRUE(at(u, 244 + r.nation, 244 + r.nation)) << r.what;
        else
            EXPECT_TRUE(at(u, r.end_x, r.y)) << r.what;
        EXPECT_EQ(unit_orders(u), r.orders_after) << r.what;
        EXPECT_EQ(static_cast<i16>(ds_read16(PATH_NATION)), -1) << r.what;
        EXPECT_EQ(logged("sailing").size(), r.end_x < 0 && r.nation == 0 ? 1u : 0u) << r.what;
    }
}

} // namespace
