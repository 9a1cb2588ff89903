// Rumours: the outcome drawn for a unit, a terrain, the run's counters and the power's fathers
// under a fixed seed, and what each outcome does.
#include "unit_fixture.h"

#include "colony_record.h"
#include "crt_data.h"
#include "game_header.h"
#include "glue_rumour.h"
#include "glue_unit_table.h"
#include "random.h"
#include "random_draws.h"
#include "rumour.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestu_test;

namespace {

// Explores a rumour tile on a small map with a chosen random seed, then checks which message
// section comes up and what changes in the world. A predicate on the first two draws picks the
// seed, explore() writes it into the run-time's random state just before the call, and the section
// is read back from the log. fresh() rebuilds the world and its counters, so a case starts from a
// known state and then bends it. The first test maps draws, terrain and counters to sections; the
// second follows single outcomes into units, gold and alarm.
const map_art MAP = {
    "~~~~~~~", //
    "~ph^pp~", //
    "~ppppp~", //
    "~~~~~~~", //
};
constexpr i16 PLAINS_X = 1, MOUNTAIN_X = 3, Y = 1;

using draws = random_draws;

// The first seed whose first two draws (the kind, 1-9, and the roll, 1-100) pass the test.
u32 seed_for(const std::function<bool(u16 kind, u16 roll)> &test) {
    // The search has no upper end, so a predicate that no kind and roll can meet would not return.
    // Kind 1 with a roll under 11 has a chance of 1/9 times 10/100, about one seed in 90.
    for (u32 s = 1;; ++s) {
        draws d{s};
        // Kind first, then roll: each draw moves the generator on, so swapping the two would test
        // other numbers than the exploration gets.
        const u16 kind = d.next(1, 9);
        const u16 roll = d.next(1, 100);
        if (test(kind, roll)) return s;
    }
}

class Rumour : public UnitTest {
  protected:
    void SetUp() override {
        UnitTest::SetUp();
        fresh();
        // Kept before the overwrite and put back in TearDown, because the state is global and
        // would carry over into other tests.
        saved_fix = random_fix_state;
        random_fix_state = {1, 0, {0, 0}}; // a reseed keeps the seed the test writes
    }
    void TearDown() override {
        random_fix_state = saved_fix;
        UnitTest::TearDown();
    }
    void fresh() {
        world.reset();
        fill_types();
        small_map(MAP);
        log.clear();
        ds_write8(RUMOURS_EXPLORED, 9);
        ds_write8(TREASURE_CITIES_FOUND, 0);
        // Twenty is enough for step E to lose the unit; the row that writes 4 here gets mere talk
        // instead.
        ds_write8(0x9410, 20);     // power 0's population
        player_set_flags(0, 0x40); // its one burial ground given
    }
    // Explores from (x, Y) with the seed; returns the LOSTCITY section shown ("" for none).
    std::string explore(i16 unit, i16 x, u32 seed) {
        // The seed goes in last, since a draw between this write and the call would shift the kind
        // and roll that seed_for picked.
        ds_write32(CRT_RAND_SEED, seed);
        call_unit_explore_rumour(unit, x, Y);
        const auto shows = logged("show LOSTCITY");
        // Drops the five characters of "show ", so "show LOSTCITY3" gives "LOSTCITY3"; a second
        // section shown would go unnoticed here.
        return shows.empty() ? "" : shows[0].substr(5);
    }
    random_fix_state_record saved_fix{};
};

TEST_F(Rumour, OutcomesOfTheFirstDraw) {
    struct row {
        const char *what;
        u8 type;
        i16 x;
        std::function<bool(u16, u16)> draw;
        std::function<void(Rumour &)> before;
        const char *section;
    };
    const auto nothing = [](Rumour &) {};
    // Kind 1 with a roll under 11 on plains appears four times: the flag cleared gives section 4,
    // a population of 4 gives 6, the fresh state gives 5, and unit type 5 in place of 0 gives 6.
    const row rows[] = {
        {"kind 3: ruins", 0, PLAINS_X, [](u16 k, u16) { return k == 3; }, nothing, "LOSTCITY3"},
        {"kind 4: a burial ground", 0, PLAINS_X, [](u16 k, u16) { return k == 4; }, nothing,
         "LOSTCITY4"},
        {"kind 6: mere talk", 0, PLAINS_X, [](u16 k, u16) { return k == 6; }, nothing, "LOSTCITY6"},
        {"kind 7: a kindly band", 0, PLAINS_X, [](u16 k, u16) { return k == 7; }, nothing,
         "LOSTCITY7"},
        {"kind 9: settlers", 0, PLAINS_X, [](u16 k, u16) { return k == 9; }, nothing, "LOSTCITY9"},
        {"kind 2 on mountains: a treasure city", 0, MOUNTAIN_X, [](u16 k, u16) { return k == 2; },
         nothing, "LOSTCITY2"},
        {"kind 2 after seven cities, roll 25 up: talk", 0, MOUNTAIN_X,
         [](u16 k, u16 r) { return k == 2 && r >= 25; },
         [](Rumour &) { ds_write8(TREASURE_CITIES_FOUND, 7); }, "LOSTCITY6"},
        {"the 256th rumour: no treasure test", 0, MOUNTAIN_X,
         [](u16 k, u16 r) { return k == 2 && r >= 25; },
         [](Rumour &) { ds_write8(RUMOURS_EXPLORED, 255); }, "LOSTCITY6"},
        {"kind 1 on plains, roll 11 up: talk", 0, PLAINS_X,
         [](u16 k, u16 r) { return k == 1 && r >= 11; }, nothing, "LOSTCITY6"},
        {"the first step E gives a burial ground", 0, PLAINS_X,
         [](u16 k, u16 r) { return k == 1 && r < 11; }, [](Rumour &) { player_set_flags(0, 0); },
         "LOSTCITY4"},
        {"step E of a small power: talk", 0, PLAINS_X,
         [](u16 k, u16 r) { return k == 1 && r < 11; }, [](Rumour &) { ds_write8(0x9410, 4); },
         "LOSTCITY6"},
        {"step E of a larger power: lost", 0, PLAINS_X,
         [](u16 k, u16 r) { return k == 1 && r < 11; }, nothing, "LOSTCITY5"},
        {"kind 8 without a village near: talk", 0, PLAINS_X, [](u16 k, u16) { return k == 8; },
         nothing, "LOSTCITY6"},
        {"a Scout's kind 1 on plains is never lost", 5, PLAINS_X,
         [](u16 k, u16 r) { return k == 1 && r < 11; }, nothing, "LOSTCITY6"},
    };
    for (const auto &r : rows) {
        fresh();
        // The row's change must follow fresh(), which would overwrite it, and precede the
        // exploration that depends on it.
        r.before(*this);
        const i16 u = world.unit(r.type, 0, r.x, Y);
        if (r.section == std::string("LOSTCITY4"))
            show_answers = {2};
        else
            show_answers = {0};
        EXPECT_EQ(explore(u, r.x, seed_for(r.draw)), r.section) << r.what;
        // The script holds one answer, so an empty list shows that the outcome asked for it.
        EXPECT_TRUE(show_answers.empty()) << r.what;
        show_answers.clear();
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

TEST_F(Rumour, WhatTheOutcomesDo) {
    // A treasure city: the exploring unit's Treasure, counted.
    const i16 u = world.unit(0, 0, MOUNTAIN_X, Y);
    show_answers = {0};
    ds_write8(RUMOURS_EXPLORED, 3);
    EXPECT_EQ(explore(u, MOUNTAIN_X, seed_for([](u16 k, u16) { return k == 2; })), "LOSTCITY2");
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_EQ(unit_type(1), 10);
    // The seed is chosen by its first two draws alone, so the worth is checked as a range: 21 to
    // 70 hundreds, that is 2,100 to 7,000.
    EXPECT_GE(unit_specialty(1), 21);
    EXPECT_LE(unit_specialty(1), 70);
    EXPECT_EQ(ds_read8(TREASURE_CITIES_FOUND), 1);
    EXPECT_EQ(ds_read8(RUMOURS_EXPLORED), 4);
    EXPECT_EQ(logged("track"), (std::vector<std::string>{"track 60"}));
    EXPECT_EQ(logged("screen_show"), (std::vector<std::string>{"screen_show 8"}));

    // Lost: the unit is deleted after its message.
    fresh();
    const i16 v = world.unit(0, 0, PLAINS_X, Y);
    show_answers = {0};
    explore(v, PLAINS_X, seed_for([](u16 k, u16 r) { return k == 1 && r < 11; }));
    EXPECT_EQ(game_header_unit_count(), 0);

    // Ruins: gold through the clamped addition.
    fresh();
    const i16 w = world.unit(0, 0, PLAINS_X, Y);
    show_answers = {0};
    explore(w, PLAINS_X, seed_for([](u16 k, u16) { return k == 3; }));
    EXPECT_GE(gold_added, 30);
    EXPECT_LE(gold_added, 240);
    EXPECT_EQ(logged("gold").size(), 1u);

    // Settlers join on the tile; the explorer stays first.
    fresh();
    const i16 x = world.unit(5, 0, PLAINS_X, Y);
    show_answers = {0};
    explore(x, PLAINS_X, seed_for([](u16 k, u16) { return k == 9; }));
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_EQ(call_unit_stack_at(PLAINS_X, Y), x);

    // Sacred grounds near a village of a tribe the power has met: the tribe's alarm rises.
    fresh();
    nearest_village = world.village(2, 4, 2, 3);
    // Tribe 2 stands in the relations as nation 6, after the four powers 0 to 3.
    set_relation(0, 6, 0x20);
    const i16 y = world.unit(0, 0, PLAINS_X, Y);
    show_answers = {0};
    EXPECT_EQ(explore(y, PLAINS_X, seed_for([](u16 k, u16) { return k == 8; })), "LOSTCITY8");
    const auto alarm = logged("alarm");
    ASSERT_EQ(alarm.size(), 1u);
    // The first ten characters name tribe 2 and power 0; the size of the rise after them is left
    // open.
    EXPECT_EQ(alarm[0].substr(0, 10), "alarm 2,0,");
    EXPECT_EQ(logged("string"), (std::vector<std::string>{"string 0,106"}));
}

} // namespace
