// The crossings between the map and Europe as turn sequences on a small map of ocean and sea
// lanes: sailing off, the legs turn by turn, the docks and the Europe-screen request, treasure,
// the way back onto the nearest free sea lane, and the go-to toward the high seas.
#include "unit_fixture.h"

#include "crt_data.h"
#include "game_header.h"
#include "glue_unit_actions.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "nation_record.h"
#include "random.h"
#include "random_draws.h"
#include "unit.h"
#include "voyage.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

// Lanes (:) down the east of the map, ocean (~) elsewhere, land (p) in the west.
const map_art MAP = {
    "~~~~~~~~~~~~~", //
    "~ppp~~~~::::~", //
    "~ppp~~~~::::~", //
    "~ppp~~~~::::~", //
    "~ppp~~~~::::~", //
    "~~~~~~~~~~~~~", //
};
const map_art REGIONS = {
    "1111111111111", //
    "1222111111111", //
    "1222111111111", //
    "1222111111111", //
    "1222111111111", //
    "1111111111111", //
};

using draws = random_draws;

class Voyage : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        world.reset(0);
        fill_types();
        small_map(MAP);
        world.regions(REGIONS);
        log.clear();
        saved_fix = random_fix_state;
        random_fix_state = {1, 0, {0, 0}}; // a reseed keeps the seed the test writes
    }
    void TearDown() override {
        random_fix_state = saved_fix;
        UnitTest::TearDown();
    }
    static i16 code(i16 n, i16 stage) { return static_cast<i16>(static_cast<u8>(n + stage)); }
    static bool at(i16 u, i16 x, i16 y) { return unit_x(u) == x && unit_y(u) == y; }
    random_fix_state_record saved_fix{};
};

// The scripted crossing: a Caravel with a colonist aboard answers SAILHOME, and turn by turn the
// nation's voyages bring it to the docks, open the Europe screen with it, and bring it back.
TEST_F(Voyage, CaravelThereAndBack) {
    const i16 colonist = world.unit(UNIT_COLONISTS, 0, 8, 2);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 8, 2);
    unit_set_orders(colonist, UNIT_ORDERS_SENTRY);
    game_header_set_selected_unit(ship);
    show_answers = {1}; // "Aye, make sail."
    EXPECT_EQ(call_selected_unit_move_by(1, 0), 1);
    EXPECT_EQ(logged("show").front(), "show SAILHOME advisor 0");
    EXPECT_EQ(logged("sailing").size(), 1u);
    for (const i16 u : {ship, colonist}) {
        EXPECT_TRUE(at(u, 244, 244)) << u;
        EXPECT_EQ(unit_turns(u), 1);
        EXPECT_EQ(unit_target_x(u), 8);
        EXPECT_EQ(unit_target_y(u), 2);
    }
    EXPECT_EQ(unit_orders(ship), UNIT_ORDERS_NONE);
    EXPECT_EQ(unit_orders(colonist), UNIT_ORDERS_SENTRY);
    EXPECT_EQ(nation_arrival_x(0), 8);
    EXPECT_EQ(nation_arrival_y(0), 2);
    EXPECT_EQ(logged("draw").back(), "draw 8,2,1,1,1");

    call_nation_advance_voyages(0); // the first leg ends
    EXPECT_TRUE(at(ship, 240, 240));
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 0);
    EXPECT_TRUE(logged("arriving").empty());

    call_nation_advance_voyages(0); // announced, on the docks, the Europe screen asked for
    EXPECT_TRUE(at(ship, 236, 236));
    EXPECT_TRUE(at(colonist, 236, 236));
    EXPECT_EQ(logged("arriving"), std::vector<std::string>{"arriving " + std::to_string(ship)});
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 1);
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_SHIP), ship);
    EXPECT_TRUE(logged("event").empty()); // no cargo

    ds_write16(EUROPE_SCREEN_REQUEST, 0);
    call_unit_sail_from_europe(ship);
    EXPECT_TRUE(at(ship, 232, 232));
    EXPECT_TRUE(at(colonist, 232, 232));
    call_nation_advance_voyages(0);
    EXPECT_TRUE(at(ship, 228, 228));
    call_nation_advance_voyages(0); // arrives and lands where it left
    EXPECT_TRUE(at(ship, 8, 2));
    EXPECT_TRUE(at(colonist, 8, 2));
    EXPECT_EQ(logged("inbound").size(), 1u);
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 0);
    EXPECT_EQ(world_check(), "");
}

// A leg is one turn, or two on a roll of 90-100 for a nation with three ships or more and without
// founding father 5; a crossing from the western edge draws once more.
TEST_F(Voyage, LegTurnsUnderFixedSeeds) {
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 8, 2);
    struct row {
        u8 ships;
        bool father;
    };
    for (const row r : {row{2, false}, row{3, false}, row{3, true}}) {
        ds_write8(NATION_SHIP_COUNTS, r.ships);
        fathers.clear();
        if (r.father) fathers.emplace_back(0, 5);
        int twos = 0;
        for (u32 i = 1; i <= 300; ++i) {
            const u32 seed = i * 0x9E3779B1u; // spread: small seeds give small first draws
            draws d{seed};
            const u16 roll = d.next(1, 100);
            const u16 expected = roll >= 90 && r.ships >= 3 && !r.father ? 2 : 1;
            ds_write32(CRT_RAND_SEED, seed);
            EXPECT_EQ(call_voyage_leg_turns(ship, 10, 0), expected)
                << "ships " << int(r.ships) << " father " << r.father << " seed " << seed;
            EXPECT_EQ(ds_read32(CRT_RAND_SEED), d.seed);
            twos += expected == 2;
        }
        EXPECT_EQ(twos > 0, r.ships >= 3 && !r.father);
    }
    ds_write32(CRT_RAND_SEED, 7);
    call_voyage_leg_turns(ship, 2, 0);
    draws d{7};
    d.next(1, 100);
    d.next(0, 1);
    EXPECT_EQ(ds_read32(CRT_RAND_SEED), d.seed);
}

// An arriving ship whose tile is held lands on the nearest free lane: ring by ring, the rows
// first (the lower before the upper at one column), then the columns (the right before the left).
TEST_F(Voyage, LandingRingOrder) {
    struct row {
        const char *what;
        std::vector<std::pair<i16, i16>> blocked; // lanes held by a foreign ship
        i16 x, y;
    };
    const row rows[] = {
        {"its own tile free", {}, 9, 2},
        {"lower before upper", {{9, 2}}, 8, 3},
        {"upper when the lower is held", {{9, 2}, {8, 3}}, 8, 1},
        {"rows before columns", {{9, 2}, {8, 1}, {8, 3}, {9, 1}, {9, 3}, {10, 1}, {10, 3}}, 10, 2},
        {"left when the right is held",
         {{9, 2}, {8, 1}, {8, 3}, {9, 1}, {9, 3}, {10, 1}, {10, 3}, {10, 2}},
         8,
         2},
        {"the next ring",
         {{9, 2}, {8, 1}, {9, 1}, {10, 1}, {8, 2}, {10, 2}, {8, 3}, {9, 3}, {10, 3}},
         8,
         4},
    };
    for (const row &r : rows) {
        world.reset(0);
        fill_types();
        small_map(MAP);
        for (const auto &[x, y] : r.blocked) world.unit(UNIT_MERCHANTMAN, 1, x, y);
        const i16 arrived = code(0, VOYAGE_ARRIVED);
        const i16 ship = world.unit(UNIT_GALLEON, 0, arrived, arrived);
        unit_set_target_x(ship, 9);
        unit_set_target_y(ship, 2);
        call_voyage_land_arriving_ships();
        EXPECT_TRUE(at(ship, r.x, r.y))
            << r.what << ": at " << int(unit_x(ship)) << "," << int(unit_y(ship));
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

// No free lane anywhere: the arriving ships wait on their stage and the units on their tile stay.
TEST_F(Voyage, NoFreeLaneWaitsForNextTurn) {
    for (i16 y = 1; y <= 4; ++y)
        for (i16 x = 8; x <= 11; ++x) world.unit(UNIT_MERCHANTMAN, 1, x, y);
    const i16 arrived = code(0, VOYAGE_ARRIVED);
    const i16 first = world.unit(UNIT_CARAVEL, 0, arrived, arrived);
    const i16 second = world.unit(UNIT_CARAVEL, 0, arrived, arrived);
    const i16 colonist = world.unit(UNIT_COLONISTS, 0, arrived, arrived);
    for (const i16 s : {first, second}) {
        unit_set_target_x(s, 9);
        unit_set_target_y(s, 2);
    }
    const i16 count = game_header_unit_count();
    call_voyage_land_arriving_ships();
    EXPECT_EQ(game_header_unit_count(), count);
    for (const i16 u : {first, second, colonist}) EXPECT_TRUE(at(u, arrived, arrived)) << u;
    EXPECT_EQ(unit_nation(call_unit_stack_at(9, 2)), 1);
    EXPECT_EQ(world_check(), "");
}

// Treasure on the docks: the crown's cut at the tax rate (at most 50 %), the rest to the treasury
// through the clamped gold, the running totals, the LOOTCASH box; the first cargo ship of a human
// player shows first event 9 and opens the Europe screen (its index after the deletion).
TEST_F(Voyage, TreasureAndFirstCargo) {
    const i16 docks = code(0, VOYAGE_IN_EUROPE), second = code(0, VOYAGE_TO_EUROPE_SECOND);
    const i16 treasure = world.unit(UNIT_TREASURE, 0, docks, docks);
    unit_set_specialty(treasure, 50);
    const i16 ship = world.unit(UNIT_MERCHANTMAN, 0, second, second);
    world.cargo(ship, 1, 100);
    nation_set_tax_rate(0, 70);
    nation_set_sales_proceeds(0, 10);
    nation_set_crown_take(0, 20);
    ds_write16(NATION_HOME_PORTS, 77);
    show_answers = {0};
    call_nation_advance_voyages(0);
    EXPECT_EQ(logged("number"),
              (std::vector<std::string>{"number 0,5000", "number 1,50", "number 2,2500"}));
    EXPECT_EQ(logged("string"), (std::vector<std::string>{"string 0,100", "string 1,77"}));
    EXPECT_EQ(logged("gold"), std::vector<std::string>{"gold 0,2500"});
    EXPECT_EQ(logged("track"), std::vector<std::string>{"track 36"});
    EXPECT_EQ(logged("show"), std::vector<std::string>{"show LOOTCASH advisor 2"});
    EXPECT_EQ(nation_sales_proceeds(0), 2510);
    EXPECT_EQ(nation_crown_take(0), 2520);
    EXPECT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(logged("event"), std::vector<std::string>{"event 9"});
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 1);
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_SHIP), ship - 1);
    EXPECT_EQ(world_check(), "");
}

// A ship on a trade route is announced but never opens the Europe screen; a computer player's
// ship is not announced to a human viewer and opens nothing.
TEST_F(Voyage, TradeRouteAndComputerShips) {
    const i16 second = code(0, VOYAGE_TO_EUROPE_SECOND);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, second, second);
    unit_set_orders(ship, UNIT_ORDERS_TRADE_ROUTE);
    call_nation_advance_voyages(0);
    EXPECT_EQ(logged("arriving").size(), 1u);
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 0);
    EXPECT_EQ(unit_orders(ship), UNIT_ORDERS_TRADE_ROUTE);

    log.clear();
    const i16 other = world.unit(UNIT_CARAVEL, 1, code(1, VOYAGE_TO_EUROPE_SECOND),
                                 code(1, VOYAGE_TO_EUROPE_SECOND));
    game_header_set_current_nation(1);
    call_nation_advance_voyages(1);
    EXPECT_TRUE(at(other, code(1, VOYAGE_IN_EUROPE), code(1, VOYAGE_IN_EUROPE)));
    EXPECT_TRUE(logged("arriving").empty());
    EXPECT_EQ(ds_read16(EUROPE_SCREEN_REQUEST), 0);
}

// The go-to toward the high seas: the nearest lane no foreigner holds, orders 3 for a human
// player, 11 for a computer one, a trade route kept; nothing without a lane.
TEST_F(Voyage, HeadForSeaLane) {
    world.unit(UNIT_MERCHANTMAN, 1, 8, 1);
    struct row {
        u8 nation, orders, expected_orders;
    };
    for (const row r : {row{0, 0, UNIT_ORDERS_GO_TO}, row{1, 0, 11},
                        row{0, UNIT_ORDERS_TRADE_ROUTE, UNIT_ORDERS_TRADE_ROUTE}}) {
        const i16 ship = world.unit(UNIT_CARAVEL, r.nation, 6, 2);
        unit_set_orders(ship, r.orders);
        const u8 bound = ds_read8(static_cast<u16>(NATION_SEA_LANE_BOUND + r.nation));
        call_unit_head_for_sea_lane(ship);
        EXPECT_EQ(unit_orders(ship), r.expected_orders);
        // Radius 2, top row first: (4..7, 0) and (4..7, 4) hold no lane, then the right column
        // (8, 0..4): (8, 1) is foreign unless the ship is nation 1.
        EXPECT_EQ(unit_target_x(ship), 8);
        EXPECT_EQ(unit_target_y(ship), r.nation == 1 ? 1 : 2);
        EXPECT_EQ(unit_plan_letter(ship), 'E');
        EXPECT_EQ(ds_read8(static_cast<u16>(NATION_SEA_LANE_BOUND + r.nation)), bound + 1);
        call_unit_delete(ship);
    }
    world.reset(0);
    fill_types();
    world.map({"~~~~~", "~~~~~", "~~~~~"});
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 2, 1);
    call_unit_head_for_sea_lane(ship);
    EXPECT_EQ(unit_orders(ship), UNIT_ORDERS_NONE);
    EXPECT_NE(unit_plan_letter(ship), 'E');
}

} // namespace
