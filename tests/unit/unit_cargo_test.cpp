// Cargo holds: loading tops up the slots of a cargo and opens new ones, unloading closes the
// gap, the room left and the search for a cargo.
#include "unit_fixture.h"

#include "glue_unit_cargo.h"
#include "unit.h"
#include "unit_cargo.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 SUGAR = 1, FURS = 4, TOOLS = 14;
// Offset of a data segment word handed to call_unit_cargo_room, which puts the room there while
// returning the number of holds.
constexpr u16 ROOM_WORD = 0x9000;

const map_art SEA = {"~~~~~", "~~~~~", "~~~~~"};

using slots = std::vector<std::pair<int, int>>; // (cargo, amount)

// Lists the used slots in slot order, so a comparison checks how a cargo is split and where it
// lies, not just the totals.
slots holds_of(i16 u) {
    slots out;
    for (u16 s = 0; s < unit_holds_used(static_cast<u16>(u)); ++s)
        out.emplace_back(unit_hold_cargo(static_cast<u16>(u), s),
                         unit_hold_amount(static_cast<u16>(u), s));
    return out;
}

class UnitCargo : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        small_map(SEA);
    }
    // Each pair goes in through its own world.cargo call, which lets a row start with two
    // part-filled slots of one cargo.
    i16 ship(u8 type, const slots &cargo) {
        const i16 u = world.unit(type, 0, 2, 1);
        for (const auto &c : cargo)
            world.cargo(u, static_cast<u8>(c.first), static_cast<u8>(c.second));
        return u;
    }
};

TEST_F(UnitCargo, Loading) {
    // Where checked, the result is the slot filled last, or the number of holds if cargo was left
    // over. With 90 aboard, 250 more makes 340: slots of 100, 100, 100 and 40, result 3. On a type
    // 13 ship with 2 holds and one taken, 250 fills one slot with 100 and the result is 2.
    const struct {
        const char *what;
        u8 type;
        slots before;
        u8 cargo;
        u16 amount;
        slots after;
        i16 result; // -2: not defined, not checked
    } rows[] = {
        {"60 + 100 opens a slot", 14, {{SUGAR, 60}}, SUGAR, 100, {{SUGAR, 100}, {SUGAR, 60}}, 1},
        {"80 and 90 + 30 fill both",
         14,
         {{FURS, 80}, {FURS, 90}},
         FURS,
         30,
         {{FURS, 100}, {FURS, 100}},
         -2},
        {"full holds take nothing",
         13,
         {{FURS, 100}, {SUGAR, 40}},
         FURS,
         50,
         {{FURS, 100}, {SUGAR, 40}},
         2},
        {"an empty ship", 13, {}, TOOLS, 100, {{TOOLS, 100}}, 0},
        {"0 changes nothing", 13, {{TOOLS, 20}}, TOOLS, 0, {{TOOLS, 20}}, -2},
        {"250 is split over new slots",
         15,
         {{SUGAR, 90}},
         SUGAR,
         250,
         {{SUGAR, 100}, {SUGAR, 100}, {SUGAR, 100}, {SUGAR, 40}},
         3},
        {"250 with one hold left", 13, {{FURS, 10}}, SUGAR, 250, {{FURS, 10}, {SUGAR, 100}}, 2},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(SEA);
        const i16 u = ship(r.type, r.before);
        const i16 got = call_unit_load_cargo(u, r.cargo, r.amount);
        EXPECT_EQ(holds_of(u), r.after) << r.what;
        if (r.result != -2) {
            EXPECT_EQ(got, r.result) << r.what;
        }
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

TEST_F(UnitCargo, UnloadingAndSlots) {
    const i16 u = ship(15, {{SUGAR, 10}, {FURS, 20}, {TOOLS, 30}});
    // A marker value, so that the refused unload below can be seen to leave the word alone.
    ds_write16(UNIT_CARGO_AMOUNT_FOUND, 777);
    // Slots 0 to 2 are in use, so 3 is the first one out of range, although a type 15 ship has six
    // holds.
    EXPECT_EQ(call_unit_unload_hold(u, 3), -1);
    EXPECT_EQ(ds_read16(UNIT_CARGO_AMOUNT_FOUND), 777) << "an unload out of range keeps it";
    EXPECT_EQ(call_unit_unload_hold(u, 1), FURS);
    EXPECT_EQ(ds_read16(UNIT_CARGO_AMOUNT_FOUND), 20);
    // The tools have moved from slot 2 to slot 1; the calls below rely on that new numbering.
    EXPECT_EQ(holds_of(u), (slots{{SUGAR, 10}, {TOOLS, 30}}));
    EXPECT_EQ(call_unit_cargo_type(u, 1), TOOLS);
    EXPECT_EQ(call_unit_cargo_type(u, 2), -1);
    EXPECT_EQ(call_unit_cargo_amount(u, 1), 30);
    EXPECT_EQ(call_unit_find_cargo(u, TOOLS), 1);
    EXPECT_EQ(ds_read16(UNIT_CARGO_AMOUNT_FOUND), 30);
    EXPECT_EQ(call_unit_find_cargo(u, FURS), -1);
    // 0x10E has the low byte of TOOLS, so a search comparing just that byte would wrongly find
    // slot 1.
    EXPECT_EQ(call_unit_find_cargo(u, 0x100 + TOOLS), -1) << "the high byte must be 0";
    call_unit_set_cargo_type(u, 1, FURS);
    call_unit_set_cargo_amount(u, 1, 55);
    EXPECT_EQ(holds_of(u), (slots{{SUGAR, 10}, {FURS, 55}}));
    EXPECT_EQ(world_check(), "");
}

// A free hold counts as 100 and hides the space in part-filled slots: with one free, the 60 left
// beside 40 sugar is not added. With none free, the part-filled slots of that cargo count: 40 and
// 99 leave 60 + 1 = 61 in 2 holds.
TEST_F(UnitCargo, Room) {
    const struct {
        const char *what;
        slots before;
        u8 cargo;
        i16 holds;
        u16 room;
    } rows[] = {
        {"one free hold", {{SUGAR, 40}, {FURS, 100}, {TOOLS, 5}}, SUGAR, 1, 100},
        {"no free hold", {{SUGAR, 40}, {FURS, 100}, {TOOLS, 5}, {FURS, 100}}, SUGAR, 1, 60},
        {"two partial slots", {{SUGAR, 40}, {SUGAR, 99}, {TOOLS, 5}, {SUGAR, 100}}, SUGAR, 2, 61},
        {"nothing", {{SUGAR, 100}, {FURS, 100}, {TOOLS, 5}, {FURS, 100}}, FURS, 0, 0},
    };
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(SEA);
        const i16 u = ship(14, r.before); // a Merchantman, 4 holds
        EXPECT_EQ(call_unit_cargo_room(u, r.cargo, ROOM_WORD), r.holds) << r.what;
        EXPECT_EQ(ds_read16(ROOM_WORD), r.room) << r.what;
    }
}

} // namespace
