// Stack order and ship lifting: the sort's order in both modes, moving a unit to the bottom,
// swapping two units, lifting a ship with the passengers that fit, regrouping a tile, and the
// room left on a stack's ships.
#include "unit_fixture.h"

#include "game_header.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "unit.h"
#include "unit_stack.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

using namespace kestu_test;

namespace {

const map_art MAP = {
    "~~~~~~~", //
    "~~~pp~~", //
    "~~~pp~~", //
    "~~~~~~~", //
};
constexpr i16 SEA_X = 2, SEA_Y = 1, LAND_X = 3, LAND_Y = 1;

std::vector<u8> types_of(i16 unit) {
    std::vector<u8> out;
    for (i16 u : stack_of(unit)) out.push_back(unit_type(static_cast<u16>(u)));
    return out;
}

class UnitStack : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        small_map(MAP);
    }
    // A stack of the types with the first given first; returns the units in that order.
    std::vector<i16> stack(std::initializer_list<u8> types, i16 x, i16 y, u8 nation = 0) {
        std::vector<u8> t(types);
        std::vector<i16> units(t.size());
        for (std::size_t i = t.size(); i-- > 0;) units[i] = world.unit(t[i], nation, x, y);
        return units;
    }
};

TEST_F(UnitStack, SortOrders) {
    const struct {
        const char *what;
        std::vector<u8> before;
        u16 mode;
        std::vector<u8> after;
    } rows[] = {
        {"mode 0", {0, 15, 10, 11, 14}, 0, {15, 14, 10, 0, 11}},
        {"mode 1", {0, 15, 10, 11, 14}, 1, {15, 14, 10, 11, 0}},
        {"mode 1 mounted first", {1, 8, 4}, 1, {4, 1, 8}},
        {"mode 0 room 1 keeps its order", {1, 8, 4}, 0, {1, 8, 4}},
        {"natives at the bottom", {19, 0, 21, 13}, 0, {13, 0, 19, 21}},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        i16 first = -1;
        for (std::size_t i = r.before.size(); i-- > 0;)
            first = world.unit(r.before[i], r.before[i] >= 19 ? 5 : 0, LAND_X, LAND_Y);
        ASSERT_EQ(types_of(first), r.before) << r.what;
        call_unit_stack_sort(first, r.mode);
        EXPECT_EQ(types_of(call_unit_stack_at(LAND_X, LAND_Y)), r.after) << r.what;
        EXPECT_EQ(call_unit_stack_at(UNIT_PLACE_SORTING, UNIT_PLACE_SORTING), -1) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
    const auto s = stack({0, 14}, SEA_X, SEA_Y);
    EXPECT_EQ(call_unit_stack_sort_first(s[0]), s[1]);
}

TEST_F(UnitStack, ASortThatMovesNothingLeavesTheFirstUnitInAX) {
    // Natives are never parked: every pass walks the stack and moves nothing, and AX holds
    // the last pass's answer for the stack's first unit.
    const struct {
        const char *what;
        std::vector<u8> types;
    } rows[] = {
        {"one native", {19}},
        {"two natives", {21, 19}},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        world.unit(UNIT_COLONISTS, 0, 4, 2); // a unit before the stack in the table
        i16 first = -1;
        for (std::size_t i = r.types.size(); i-- > 0;)
            first = world.unit(r.types[i], 5, LAND_X, LAND_Y);
        cpu.AX = 0x1234;
        call_unit_stack_sort(stack_of(first).back(), 0);
        EXPECT_EQ(cpu.AX, static_cast<u16>(first)) << r.what;
        EXPECT_EQ(types_of(call_unit_stack_at(LAND_X, LAND_Y)), r.types) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

TEST_F(UnitStack, ALiftedStackSortsAsOnATile) {
    // Off the map an empty place comes without the unit table's warning: the passes after the
    // stack emptied find nothing, and the units come back in the sort's order.
    const struct {
        const char *what;
        std::vector<u8> before, after;
        u16 ax, dx; // the registers the sort leaves
    } rows[] = {
        {"a ship alone", {14}, {14}, 0xFFFF, 254},
        {"a ship under its passenger", {0, 14}, {14, 0}, 1, 254},
        {"a treasure, a ship, soldiers", {1, 14, 3}, {14, 3, 1}, 3, 254},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        world.unit(UNIT_COLONISTS, 0, 4, 2); // a unit before the stack in the table
        std::vector<i16> units;
        for (u8 t : r.before) units.push_back(world.unit(t, 0, SEA_X, SEA_Y));
        for (i16 u : units) call_unit_move_to(u, UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
        cpu.AX = cpu.DX = 0x1234;
        call_unit_stack_sort(units.front(), 0);
        const u16 ax = cpu.AX, dx = cpu.DX;
        const i16 first = call_unit_stack_at(UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
        EXPECT_EQ(types_of(first), r.after) << r.what;
        EXPECT_EQ(ax, r.ax) << r.what;
        EXPECT_EQ(dx, r.dx) << r.what;
        EXPECT_EQ(call_unit_stack_at(UNIT_PLACE_SORTING, UNIT_PLACE_SORTING), -1) << r.what;
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

// Each unit's place and links.
std::vector<int> table_places() {
    std::vector<int> out;
    for (u16 u = 0; u < static_cast<u16>(game_header_unit_count()); ++u)
        for (int v : {int{unit_x(u)}, int{unit_y(u)}, int{unit_previous(u)}, int{unit_next(u)}})
            out.push_back(v);
    return out;
}

TEST_F(UnitStack, ALoneUnitOffTheMapSortsAsThePassesDo) {
    // A lone unit at the lifted place comes back as it was; other units at its place or at the
    // sorting place, or a unit taken off its tile, are sorted by the passes as ever.
    enum class other { none, lifted, sorting, off_map };
    const struct {
        const char *what;
        u8 type;
        other beside;
        u16 ax, dx;
        std::vector<int> after; // each unit's place and links; none: as before
    } rows[] = {
        {"a ship", 14, other::none, 0xFFFF, 254, {}},
        {"soldiers", 3, other::none, 0xFFFF, 254, {}},
        {"a treasure", UNIT_TREASURE, other::none, 0xFFFF, 254, {}},
        {"a native is never parked", 19, other::none, 2, 254, {}},
        {"a ship beside an unlinked lifted unit",
         14,
         other::lifted,
         2,
         254,
         {4, 2, -1, -1, 254, 254, -1, 2, 254, 254, 1, -1, 3, 2, -1, -1}},
        {"a ship while a unit waits at the sorting place",
         14,
         other::sorting,
         2,
         254,
         {4, 2, -1, -1, 254, 254, -1, 2, 254, 254, 1, -1, 3, 2, -1, -1}},
        {"a ship taken off its tile: it meets itself on the way back",
         14,
         other::off_map,
         2,
         255,
         {4, 2, 1, -1, 4, 2, -1, 0, 255, 255, 2, 2, 3, 2, -1, -1}},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        world.unit(UNIT_COLONISTS, 0, 4, 2); // units before the stack in the table
        const i16 b = world.unit(UNIT_COLONISTS, 0, 4, 2);
        const i16 u = world.unit(r.type, r.type >= 19 ? 5 : 0, SEA_X, SEA_Y);
        world.unit(UNIT_COLONISTS, 0, 3, 2); // and one after it
        if (r.beside == other::off_map)
            call_unit_take_off_tile(u);
        else
            call_unit_move_to(u, UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED);
        if (r.beside == other::lifted || r.beside == other::sorting) {
            // Unlinked: the table walk finds it, the unit's own links do not.
            call_unit_take_off_tile(b);
            const u8 place = r.beside == other::lifted ? UNIT_LIFTED : 253;
            unit_set_x(static_cast<u16>(b), place);
            unit_set_y(static_cast<u16>(b), place);
            unit_set_previous(static_cast<u16>(b), -1);
            unit_set_next(static_cast<u16>(b), -1);
        }
        const auto before = table_places();
        cpu.AX = cpu.DX = 0x1234;
        call_unit_stack_sort(u, 0);
        EXPECT_EQ(cpu.AX, r.ax) << r.what;
        EXPECT_EQ(cpu.DX, r.dx) << r.what;
        EXPECT_EQ(table_places(), r.after.empty() ? before : r.after) << r.what;
    }
}

TEST_F(UnitStack, MoveToBottomAndSwap) {
    auto s = stack({0, 1, 2}, LAND_X, LAND_Y);
    call_unit_move_to_bottom_of_stack(s[2]);
    EXPECT_EQ(stack_of(s[0]), (std::vector<i16>{s[0], s[1], s[2]})) << "the last stays";
    call_unit_move_to_bottom_of_stack(s[0]);
    EXPECT_EQ(stack_of(s[1]), (std::vector<i16>{s[1], s[2], s[0]}));
    EXPECT_EQ(world_check(), "");

    const auto t = stack({0, 1}, 4, 2);
    call_unit_move_to_bottom_of_stack(t[0]);
    EXPECT_EQ(stack_of(t[1]), (std::vector<i16>{t[1], t[0]})) << "a pair swaps";

    // Swaps, neighbours included: adjacent, apart, and given in either order.
    call_unit_stack_swap(s[2], s[1]);
    EXPECT_EQ(stack_of(s[0]), (std::vector<i16>{s[2], s[1], s[0]}));
    EXPECT_EQ(world_check(), "");
    call_unit_stack_swap(s[0], s[2]);
    EXPECT_EQ(stack_of(s[0]), (std::vector<i16>{s[0], s[1], s[2]}));
    EXPECT_EQ(world_check(), "");
    call_unit_stack_swap(s[0], t[0]); // two stacks: nothing
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitStack, ACaravelLiftsWhatFitsItsFreeHolds) {
    const auto s = stack({13, 0, 0}, SEA_X, SEA_Y);
    world.cargo(s[0], 1, 50); // one hold used of two
    unit_set_orders(static_cast<u16>(s[1]), UNIT_ORDERS_SENTRY);
    unit_set_orders(static_cast<u16>(s[2]), UNIT_ORDERS_SENTRY);
    EXPECT_EQ(call_ship_lift_with_passengers(s[0]), 0);
    EXPECT_EQ(ds_read16(UNIT_LIFT_GUARD), 0);
    EXPECT_EQ(stack_of(call_unit_stack_at(UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED)),
              (std::vector<i16>{s[1], s[0]}));
    EXPECT_EQ(stack_of(call_unit_stack_at(SEA_X, SEA_Y)), (std::vector<i16>{s[2]}));
    call_unit_stack_move_to(s[0], SEA_X, SEA_Y);
    EXPECT_EQ(stack_of(s[2]), (std::vector<i16>{s[0], s[1], s[2]}));
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitStack, WhoBoards) {
    const struct {
        const char *what;
        i16 x, y;
        u8 ship_orders, passenger_orders;
        bool colony;
        bool boards;
    } rows[] = {
        {"at sea, awake", SEA_X, SEA_Y, 0, 0, false, true},
        {"in a colony, awake", LAND_X, LAND_Y, 0, 0, true, false},
        {"in a colony, sentried", LAND_X, LAND_Y, 0, 1, true, true},
        {"route ship in a colony", LAND_X, LAND_Y, 2, 1, true, false},
        {"route ship in Europe", -20, -20, 2, 1, false, false},
        {"in Europe, sentried", -20, -20, 0, 1, false, true},
        {"in Europe, awake", -20, -20, 0, 0, false, false},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        if (r.colony) world.colony(0, r.x, r.y, "Port");
        const auto s = stack({14, 1}, r.x, r.y);
        unit_set_orders(static_cast<u16>(s[0]), r.ship_orders);
        unit_set_orders(static_cast<u16>(s[1]), r.passenger_orders);
        call_unit_lift_from_map(s[0]);
        const bool boarded = unit_x(static_cast<u16>(s[1])) == UNIT_LIFTED;
        EXPECT_EQ(boarded, r.boards) << r.what;
        EXPECT_EQ(unit_x(static_cast<u16>(s[0])), UNIT_LIFTED) << r.what;
        if (boarded) {
            EXPECT_EQ(unit_orders(static_cast<u16>(s[1])), UNIT_ORDERS_SENTRY) << r.what;
        }
        call_unit_stack_move_to(s[0], r.x, r.y);
        EXPECT_EQ(world_check(), "") << r.what;
    }
    const auto lone = stack({0}, LAND_X, 2);
    call_unit_lift_from_map(lone[0]);
    EXPECT_EQ(unit_x(static_cast<u16>(lone[0])), UNIT_LIFTED);
    call_unit_lift_from_map(-1);
}

TEST_F(UnitStack, TreasureNeedsSixHolds) {
    const auto s = stack({14, 15, 10}, SEA_X, SEA_Y);
    unit_set_orders(static_cast<u16>(s[2]), UNIT_ORDERS_SENTRY);
    call_ship_lift_with_passengers(s[0]); // a Merchantman: 4 holds
    EXPECT_EQ(unit_x(static_cast<u16>(s[2])), SEA_X);
    call_unit_stack_move_to(s[0], SEA_X, SEA_Y);
    call_ship_lift_with_passengers(s[1]); // a Galleon: 6
    EXPECT_EQ(unit_x(static_cast<u16>(s[2])), UNIT_LIFTED);
    call_unit_stack_move_to(s[1], SEA_X, SEA_Y);
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitStack, RegroupingATile) {
    // Two Caravels (2 holds each), three Soldiers and a Treasure, all at sea.
    const auto s = stack({1, 13, 1, 10, 13, 1}, SEA_X, SEA_Y);
    const i16 left = call_unit_stack_lift_ships(s[0]);
    EXPECT_EQ(types_of(call_unit_stack_at(SEA_X, SEA_Y)), (std::vector<u8>{13, 1, 1, 13, 1, 10}));
    EXPECT_EQ(left, s[3]) << "the Treasure stays behind";
    EXPECT_EQ(call_unit_stack_at(UNIT_PLACE_LIFTED, UNIT_PLACE_LIFTED), -1);
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitStack, ShipRoom) {
    const auto s = stack({13, 13, 1, 1, 1}, SEA_X, SEA_Y);
    EXPECT_EQ(call_unit_stack_find_ship_room(s[0], 1, 0), 1u) << "first fit: the second Caravel";
    EXPECT_EQ(call_unit_stack_find_ship_room(s[0], 2, 0), 0u);
    // keep_last moves the unit to the bottom first and asks the last ship.
    EXPECT_EQ(call_unit_stack_find_ship_room(s[0], 1, 1), 1u);
    EXPECT_EQ(types_of(s[1]), (std::vector<u8>{13, 1, 1, 1, 13}));
    EXPECT_EQ(call_unit_stack_find_ship_room(s[0], 2, 1), 0u) << "below the room wanted";
    const auto t = stack({13, 1, 1, 1}, LAND_X, 2);
    EXPECT_EQ(call_unit_stack_find_ship_room(t[0], 1, 0), 0u) << "a soldier finds no room";
    const auto w = stack({12, 1}, 4, 2);
    EXPECT_EQ(call_unit_stack_find_ship_room(w[0], 1, 0), 0u) << "no ship";
    EXPECT_EQ(world_check(), "");
}

} // namespace
