// Unit queries, orders and selection: movement points and sight with the founding fathers,
// who may move and who waits for orders, the next unit to wait, stack totals, the nearest unit,
// the foreigner searches and the war unit types.
#include "unit_fixture.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_unit_query.h"
#include "unit.h"
#include "unit_query.h"

#include <gtest/gtest.h>

using namespace kestu_test;

namespace {

// Land is the 'p' block at x 3 to 6, y 1 to 3, and the rest is sea. The coordinates in the tests
// depend on this: (3, 1) and (4, 2) are land, while (1, 1) and (2, 2) are sea, so moving the block
// changes which units count as ashore.
const map_art MAP = {
    "~~~~~~~~", //
    "~~~pppp~", //
    "~~~pppp~", //
    "~~~pppp~", //
    "~~~~~~~~", //
};

class UnitQuery : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        small_map(MAP);
    }
    // Unit numbers are signed in the tests because -1 means no unit, while the table accessors
    // take u16. Use this only for a real unit, since -1 would turn into 65535.
    u16 w(i16 u) { return static_cast<u16>(u); }
};

TEST_F(UnitQuery, MovementPointsAndSight) {
    const i16 caravel = world.unit(13, 0, 1, 1), soldier = world.unit(1, 0, 3, 1);
    const i16 scout = world.unit(5, 0, 4, 1), frigate = world.unit(17, 1, 2, 2);
    const i16 man_o_war = world.unit(18, 0, 1, 3);
    EXPECT_EQ(call_unit_movement_points(caravel), 12u);
    // Each pair is a nation and a father, so only nation 0 gains here. One more move adds three
    // points, 12 to 15, and the soldier keeps its 3.
    fathers = {{0, 5}, {0, 7}};
    EXPECT_EQ(call_unit_movement_points(caravel), 15u) << "father 5: a ship moves one more";
    EXPECT_EQ(call_unit_movement_points(soldier), 3u);
    EXPECT_EQ(call_unit_use_up_moves(caravel), 15);
    EXPECT_EQ(unit_moves_used(w(caravel)), 15);

    log.clear();
    // Each log entry holds the unit's number and then its sight, so the scout, created third,
    // gives "reveal 2,3". The soldier sees 2 here with the fathers set, against 1 for the same
    // type in OrdersAndSelection, which sets none.
    for (i16 u : {scout, frigate, caravel, man_o_war, soldier}) call_unit_reveal_surroundings(u);
    EXPECT_EQ(log, (std::vector<std::string>{"reveal 2,3", "reveal 3,2", "reveal 0,1", "reveal 4,1",
                                             "reveal 1,2"}));
}

TEST_F(UnitQuery, WhoMayMove) {
    // The three answers differ on purpose. Sentry or fortify orders stop a unit from moving and
    // from asking for orders, yet leave its moves counted. The route ship in Europe still wants
    // orders although it can't move. Status 0x80 stops the soldier but not type 11.
    const struct {
        const char *what;
        u8 type, nation, orders, status, used;
        i16 x, y;
        u16 can_move, wants_orders, has_moves;
    } rows[] = {
        {"a fresh soldier", 1, 0, 0, 0, 0, 3, 1, 1, 1, 1},
        {"moves used up", 1, 0, 0, 0, 3, 3, 1, 0, 0, 0},
        {"another nation", 1, 1, 0, 0, 0, 3, 1, 0, 0, 0},
        {"sentried", 1, 0, 1, 0, 0, 3, 1, 0, 0, 1},
        {"fortified", 1, 0, 6, 0, 0, 3, 1, 0, 0, 1},
        {"damaged soldier", 1, 0, 0, 0x80, 0, 3, 1, 0, 0, 0},
        {"damaged artillery", 11, 0, 0, 0x80, 0, 3, 1, 1, 1, 1},
        {"route ship in Europe", 14, 0, 2, 0, 0, -20, -20, 0, 1, 0},
        {"ship in Europe", 14, 0, 0, 0, 0, -20, -20, 0, 0, 0},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        const i16 u = world.unit(r.type, r.nation, r.x, r.y);
        unit_set_orders(w(u), r.orders);
        unit_set_status(w(u), r.status);
        unit_set_moves_used(w(u), r.used);
        EXPECT_EQ(call_unit_can_move(u), r.can_move) << r.what;
        EXPECT_EQ(call_unit_wants_orders(u), r.wants_orders) << r.what;
        EXPECT_EQ(call_unit_has_moves_left(u), r.has_moves) << r.what;
    }
    EXPECT_EQ(call_unit_can_move(-1), 0u);
    // The last row leaves a single unit in the table, so 5 is past its end and must answer 0, as
    // -1 does above.
    EXPECT_EQ(call_unit_has_moves_left(5), 0u);
}

// The search starts after the given unit, wraps at the end of the table and tries the given unit
// last. From a it passes b, which is another nation's, and c, whose three points are spent, before
// it comes back to a. With no candidate, or with an empty table, the answer is -1.
TEST_F(UnitQuery, NextUnitWantingOrders) {
    const i16 a = world.unit(1, 0, 3, 1), b = world.unit(1, 1, 3, 2), c = world.unit(1, 0, 4, 2);
    unit_set_moves_used(w(c), 3);
    EXPECT_EQ(call_unit_find_next_wanting_orders(a), a) << "the only one: itself, last";
    EXPECT_EQ(call_unit_find_next_wanting_orders(b), a) << "wraps round";
    EXPECT_EQ(call_unit_find_next_wanting_orders(-1), a) << "from unit 0";
    unit_set_moves_used(w(a), 3);
    EXPECT_EQ(call_unit_find_next_wanting_orders(a), -1);
    game_header_set_unit_count(0);
    EXPECT_EQ(call_unit_find_next_wanting_orders(-1), -1);
}

TEST_F(UnitQuery, StackTotals) {
    // The soldier is created first and so lies under the other two. The totals still cover all
    // three, so any member may be passed, not just the top one.
    const i16 soldier = world.unit(1, 0, 3, 1);
    world.unit(6, 0, 3, 1);
    const i16 army = world.unit(9, 0, 3, 1);
    EXPECT_EQ(unit_specialty(w(army)), 21);
    EXPECT_EQ(call_unit_stack_total(soldier, 6), 4) << "1 + 1 + 2";
    EXPECT_EQ(call_unit_stack_total(soldier, 2), 3);
    EXPECT_EQ(call_unit_stack_total(soldier, 4), 3);
    EXPECT_EQ(call_unit_stack_total(soldier, 0), 2 + 3 + 3);
    EXPECT_EQ(call_unit_stack_total(soldier, 10), 3);
    EXPECT_EQ(call_unit_stack_total(soldier, 11), 8 * (2 + 4 + 4)) << "land units on land";
    EXPECT_EQ(call_unit_stack_total(soldier, 7), 0);
    EXPECT_EQ(call_unit_stack_total(soldier, 15), 0);
    // As a signed number 0x9CD2 is -25390, so every negative unit number is covered by this case,
    // not just -1.
    EXPECT_EQ(call_unit_stack_total(static_cast<i16>(0x9CD2), 2), 0) << "bit 15: no unit";

    const i16 galleon = world.unit(15, 0, 1, 1);
    world.unit(14, 0, 1, 1);
    world.unit(0, 0, 1, 1);
    unit_set_status(w(galleon), 0x80);
    EXPECT_EQ(call_unit_stack_total(galleon, 14), 4) << "the damaged Galleon is left out";
    // Here the damage doesn't matter: 6 for the Galleon and 4 for the Merchantman make 10, where
    // selector 14 above counts the 4 alone.
    EXPECT_EQ(call_unit_stack_total(galleon, 13), 10);
    EXPECT_EQ(call_unit_stack_total(galleon, 11), 0) << "no attack at sea, a colonist aboard";
    EXPECT_EQ(call_unit_stack_count_type(galleon, 0), 1);
    EXPECT_EQ(call_unit_stack_has_ship(galleon), 1u);
    EXPECT_EQ(call_unit_stack_has_ship(soldier), 0u);
    // The result is a unit number, not a place in the stack. The colonist is the sixth unit
    // created, hence 5, and the count of non-carriers starts at 0.
    EXPECT_EQ(call_unit_nth_non_carrier_on_tile(galleon, 0), 5);
    EXPECT_EQ(call_unit_nth_non_carrier_on_tile(galleon, 1), -1);
}

TEST_F(UnitQuery, NearestUnitOfANation) {
    const i16 a = world.unit(1, 2, 3, 1), b = world.unit(1, 2, 5, 1);
    world.unit(1, 1, 4, 1);
    // Both units of nation 2 are one tile away, and nation 1's unit on the very tile is ignored.
    // The second argument names a unit to leave out, or -1 for none.
    EXPECT_EQ(call_unit_find_nearest_of_nation(2, -1, 4, 1), b) << "a tie: the later unit";
    EXPECT_EQ(ds_read16(UNIT_NEAREST_DISTANCE), 1);
    EXPECT_EQ(call_unit_find_nearest_of_nation(2, b, 4, 1), a);
    EXPECT_EQ(call_unit_find_nearest_of_nation(3, -1, 4, 1), -1);
    // A failed search overwrites the distance of the previous one with 9999, so the stored
    // distance belongs to the latest call only.
    EXPECT_EQ(ds_read16(UNIT_NEAREST_DISTANCE), 9999);
}

TEST_F(UnitQuery, ForeignersNextToATile) {
    world.colony(1, 3, 2, "Foreign");
    // A ship of nation 0 at (2, 2) next to nation 1's colony on land.
    EXPECT_EQ(call_map_find_adjacent_foreign_occupant(2, 2, 0), 0u) << "another kind of tile";
    EXPECT_EQ(static_cast<i16>(ds_read16(UNIT_FOREIGN_NATION_FOUND)), -1);
    // Unlike the occupant search, this one ignores the kind of tile, so it finds the colony on
    // land from a sea tile.
    EXPECT_EQ(call_map_find_adjacent_foreign_nation(2, 2, 0), 1u);
    EXPECT_EQ(ds_read16(UNIT_FOREIGN_NATION_FOUND), 1);
    EXPECT_EQ(call_map_find_adjacent_foreign_occupant(4, 2, 0), 1u) << "land next to it";
    EXPECT_EQ(call_map_open_tile_near_foreigners(3, 2, 0), 0u) << "a settlement on the tile";
    // The colony at (3, 2) is adjacent but doesn't count as a unit. The unit placed next at (5, 3)
    // touches (4, 2) only at a corner, so diagonals count.
    EXPECT_EQ(call_map_find_adjacent_foreign_unit(4, 2, 0), 0u);
    world.unit(19, 6, 5, 3);
    EXPECT_EQ(call_map_find_adjacent_foreign_unit(4, 2, 0), 1u);
    EXPECT_EQ(ds_read16(UNIT_FOREIGN_NATION_FOUND), 6);
    EXPECT_EQ(call_map_find_adjacent_foreign_unit(4, 2, 6), 0u);
}

TEST_F(UnitQuery, OrdersAndSelection) {
    const i16 a = world.unit(1, 0, 3, 1), b = world.unit(2, 0, 3, 1);
    call_unit_fortify(a);
    EXPECT_EQ(unit_orders(w(a)), UNIT_ORDERS_FORTIFIED);
    EXPECT_EQ(unit_moves_used(w(a)), 3);
    // Unit a lies under b, and the order still reaches both.
    call_unit_stack_set_orders(a, UNIT_ORDERS_SENTRY);
    EXPECT_EQ(unit_orders(w(a)), UNIT_ORDERS_SENTRY);
    EXPECT_EQ(unit_orders(w(b)), UNIT_ORDERS_SENTRY);
    call_unit_set_ai_goto(b, 'S', 5, 2);
    EXPECT_EQ(unit_plan_letter(w(b)), 'S');
    EXPECT_EQ(unit_orders(w(b)), 11);
    EXPECT_EQ(unit_target_x(w(b)), 5);
    EXPECT_EQ(unit_target_y(w(b)), 2);

    log.clear();
    call_unit_select(a);
    EXPECT_EQ(game_header_selected_unit(), a);
    EXPECT_EQ(call_unit_stack_total(a, 2), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"reveal 0,1", "redraw 3,1,3,1,0", "draw 0,-2,7,7,1"}));
    log.clear();
    // Selecting -1 clears the selection without revealing or drawing anything.
    call_unit_select(-1);
    EXPECT_EQ(game_header_selected_unit(), -1);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitQuery, JobsTypesAndStops) {
    const i16 colonist = world.unit(0, 0, 3, 1), regular = world.unit(6, 0, 3, 1);
    const i16 dragoon = world.unit(4, 0, 3, 1), brave = world.unit(21, 5, 5, 3);
    EXPECT_EQ(call_unit_job(colonist), 19);
    EXPECT_EQ(call_unit_job(regular), -1);
    EXPECT_EQ(call_unit_job(dragoon), 23);
    EXPECT_EQ(call_unit_can_join_colony(colonist), 1u);
    EXPECT_EQ(call_unit_can_join_colony(brave), 0u);
    EXPECT_EQ(call_unit_is_armed(dragoon), 1u);
    EXPECT_EQ(call_unit_is_armed(colonist), 0u);
    EXPECT_EQ(call_unit_is_mounted(brave), 1u);
    EXPECT_EQ(call_unit_is_mounted(regular), 0u);
    const i16 c = world.colony(0, 4, 2, "Home");
    // The second ship is off the map, and stop 999 matches it but not the ship in the colony.
    const i16 ship = world.unit(13, 0, 4, 2), docked = world.unit(13, 1, -19, -19);
    EXPECT_EQ(call_unit_is_at_route_stop(ship, static_cast<u16>(c)), 1u);
    EXPECT_EQ(call_unit_is_at_route_stop(ship, 999), 0u);
    EXPECT_EQ(call_unit_is_at_route_stop(docked, 999), 1u);
    EXPECT_EQ(call_unit_land_region(ship), 0);
    EXPECT_EQ(call_unit_land_region(world.unit(13, 0, 1, 1)), -1);

    const struct {
        u16 kind;
        i16 nation;
        bool independence;
        u16 type;
    } rows[] = {{3, 0, false, 11}, {2, 5, false, 18}, {1, 1, false, 8}, {1, 0, false, 4},
                {1, 0, true, 7},   {0, 0, true, 9},   {0, 0, false, 4}, {0, 6, false, 6}};
    for (const auto &r : rows) {
        // The flag is written for every row, also to clear it: kind 0 for nation 0 gives 9 with
        // independence and 4 in the row after, which would fail if the flag lingered.
        game_header_set_state_flags(r.independence ? 1 : 0);
        EXPECT_EQ(call_war_unit_type(r.kind, r.nation), r.type)
            << "kind " << r.kind << " nation " << r.nation;
    }
}

} // namespace
