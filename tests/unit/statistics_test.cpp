// The statistics of powers and tribes on world fixtures: empty powers, capped bytes beside the
// exact average, armed ships near colonies, the field force, regions, tribes and specialties.
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_statistics.h"
#include "names.h"
#include "path_regions.h"
#include "statistics.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <unistd.h>
#include <utility>

using namespace kestu_test;

namespace {

// Answers of the faked unit_combat_strength. They differ, so a sum built from the wrong one shows:
// two soldiers give 16 in attack and 6 in defence.
constexpr i16 ATTACK = 8, DEFENCE = 3;

// Each test places colonies, units or villages, runs a gathering and reads the statistics back
// from the data segment. Strength and path length come from fakes, so the expected numbers depend
// on the rows of a test and not on the real combat or path code.
class Statistics : public WorldTest {
  protected:
    call_recorder fakes;
    // A tile without an entry answers -1, the same as a colony that can't be reached. build()
    // leaves the map alone, so a loop over rows has to set its entry again for each row.
    std::map<std::pair<i16, i16>, i16> steps; // path length from a ship's tile to the colony

    void SetUp() override {
        WorldTest::SetUp();
        build();
        fakes.take("unit_combat_strength", 2,
                   [](const auto &a) { return static_cast<u16>(a[1] ? ATTACK : DEFENCE); });
        fakes.take("village_select", 1);
        // The arguments come in registers, and the first two are the ship's x and y. The third is
        // ignored, so one tile has one distance whichever colony is asked about. The -1 travels as
        // 0xFFFF and is -1 again once read as a signed word.
        fakes.take("path_local_distance", 3,
                   [this](const auto &a) {
                       const auto it = steps.find({static_cast<i16>(a[0]), static_cast<i16>(a[1])});
                       return static_cast<u16>(it == steps.end() ? -1 : it->second);
                   },
                   {"ax", "dx", "bx"});
    }
    // The map and the type bytes the statistics read (the names tables fill them in a game).
    void build() {
        world.reset(0);
        world.map({
            "::::::::::::",
            ":~~~~~~pppp:",
            ":~~~~~~pppp:",
            ":~~~~~~pppp:",
            ":~~~~~~pppp:",
            "::::::::::::",
        });
        // Splits the land down the middle: columns 7 and 8 are region 1, columns 9 and 10 region
        // 2. The x of a colony or unit therefore settles which region's bytes it should change.
        world.regions({
            "............",
            ".......1122.",
            ".......1122.",
            ".......1122.",
            ".......1122.",
            "............",
        });
        ds_write8(static_cast<u16>(unit_type_record_at(UNIT_SOLDIERS) + UNIT_TYPE_COMBAT), 2);
        ds_write8(static_cast<u16>(unit_type_record_at(UNIT_PRIVATEER) + UNIT_TYPE_ATTACK), 8);
        ds_write8(static_cast<u16>(unit_type_record_at(UNIT_FRIGATE) + UNIT_TYPE_ATTACK), 16);
        // An attack of 0 is what makes the merchantman an unarmed ship in the tests below.
        ds_write8(static_cast<u16>(unit_type_record_at(UNIT_MERCHANTMAN) + UNIT_TYPE_ATTACK), 0);
    }
    static u8 byte(u16 at) { return ds_read8(at); }
    static i16 word(u16 at) { return static_cast<i16>(ds_read16(at)); }
    static void gather(u16 n) { call_nation_gather_statistics(n); }
};

TEST_F(Statistics, PowerWithoutColonies) {
    // Old values are planted first, so the zeros below must have been written by the gathering.
    // With no colonies the average has nothing to divide by and is set to 0.
    ds_write16(STATS_AVERAGE_COLONY, 77);
    ds_write8(STATS_COLONIES, 9);
    gather(0);
    EXPECT_EQ(byte(STATS_COLONIES), 0);
    EXPECT_EQ(word(STATS_AVERAGE_COLONY), 0);
    EXPECT_EQ(byte(STATS_COLONISTS), 0);
    EXPECT_EQ(byte(STATS_UNITS), 0);
}

TEST_F(Statistics, CappedBytesAndTheExactAverage) {
    const i16 a = world.colony(0, 7, 1, "A");
    const i16 b = world.colony(0, 9, 3, "B");
    const i16 c = world.colony(0, 10, 1, "C");
    // The people add up to 310, which a byte can't hold: the totals stop at 255, while the average
    // must still come from 310. Dividing the capped 255 by 3 would give 85 instead of 103.
    colony_set_population(static_cast<u16>(a), 100);
    colony_set_population(static_cast<u16>(b), 100);
    colony_set_population(static_cast<u16>(c), 110);
    world.unit(UNIT_COLONISTS, 0, 8, 2);
    gather(0);
    EXPECT_EQ(byte(STATS_COLONIES), 3);
    EXPECT_EQ(byte(STATS_COLONY_PEOPLE), 255);
    EXPECT_EQ(byte(STATS_COLONISTS), 255);
    EXPECT_EQ(word(STATS_AVERAGE_COLONY), 103) << "310 / 3 from the exact sum";
    EXPECT_EQ(byte(STATS_FREE_COLONISTS), 1);
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_COLONIES, 0, 1)), 1);
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_COLONIES, 0, 2)), 2);
    // Region 1 holds colony A's 100 people and the free colonist at (8, 2). Region 2 holds B and
    // C, 100 + 110, which stays below the cap.
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_COLONISTS, 0, 1)), 101);
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_COLONISTS, 0, 2)), 210);
    EXPECT_EQ(byte(STATS_UNITS_BY_TYPE + UNIT_COLONISTS), 1);
}

// The ship stands on the same tile in every row and just the faked path length changes. Five steps
// still count and six don't. A privateer goes into its own counts and not into those of armed
// ships, although its attack is 8.
TEST_F(Statistics, ArmedShipsNearColonies) {
    const struct {
        const char *what;
        u8 type, nation;
        i16 steps;
        u8 bits, armed, privateers;
    } rows[] = {
        {"privateer at 4 steps", UNIT_PRIVATEER, 1, 4, COLONY_THREAT_PRIVATEER, 0, 1},
        {"frigate at 5 steps", UNIT_FRIGATE, 2, 5, COLONY_THREAT_ARMED_SHIP, 1, 0},
        {"merchantman", UNIT_MERCHANTMAN, 1, 2, 0, 0, 0},
        {"frigate at 6 steps", UNIT_FRIGATE, 1, 6, 0, 0, 0},
        {"unreachable frigate", UNIT_FRIGATE, 1, -1, 0, 0, 0},
        {"own privateer", UNIT_PRIVATEER, 0, 1, 0, 0, 0},
    };
    for (const auto &row : rows) {
        build();
        const i16 c = world.colony(0, 7, 2, "Port");
        colony_set_population(static_cast<u16>(c), 6);
        // 0x43 sets both low bits beforehand. The gathering must clear them where no ship
        // threatens the colony, and must keep 0x40, which has nothing to do with threats.
        colony_set_ai_flags(static_cast<u16>(c), 0x43);
        world.unit(row.type, row.nation, 3, 2);
        steps[{3, 2}] = row.steps;
        gather(0);
        EXPECT_EQ(colony_ai_flags(static_cast<u16>(c)), 0x40 | row.bits) << row.what;
        EXPECT_EQ(byte(STATS_THREATENED_COLONIES), row.armed) << row.what;
        EXPECT_EQ(byte(STATS_PRIVATEER_COLONIES), row.privateers) << row.what;
        EXPECT_EQ(word(STATS_THREATENED_PEOPLE), 6 * row.armed) << row.what;
        EXPECT_EQ(word(STATS_PRIVATEER_PEOPLE), 6 * row.privateers) << row.what;
    }
}

// A damaged saved game's stack links (+26) may run in a cycle or to a unit that is not in the
// table: the walk over a stack near a colony ends after the table's room and gives the stack's
// own answer. (The walk followed the links for good.) Each row runs in a child that an alarm
// ends, so that an endless walk fails the row instead of holding the tests.
TEST_F(Statistics, DamagedStackLinksEndTheWalkNearAColony) {
    const struct {
        const char *what;
        i16 merchantman_next; // the last unit's link after the damage; -1 the stack as made
    } rows[] = {
        {"the stack as made", -1},
        {"a cycle back to the first unit", 1},
        {"a link to itself", 0},
        {"a link past the table", 250},
    };
    // Other tests of the program may have left threads running: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &row : rows) {
        build();
        const i16 c = world.colony(0, 7, 2, "Port");
        colony_set_ai_flags(static_cast<u16>(c), 0x40);
        // The merchantman becomes unit 0 and the frigate unit 1, so the sound chain is 1, 0, end.
        // The rows change the link of unit 0, which the walk reaches after it has already met the
        // frigate; the expected answer is thus the same in all four.
        world.unit(UNIT_MERCHANTMAN, 1, 3, 2);
        const i16 frigate = world.unit(UNIT_FRIGATE, 1, 3, 2); // first, then the merchantman
        ASSERT_EQ(unit_next(static_cast<u16>(frigate)), 0);
        if (row.merchantman_next >= 0) unit_set_next(0, row.merchantman_next);
        steps[{3, 2}] = 2;
        // What the child writes to memory is lost to the parent, so the flags are checked in the
        // child and reported as its exit code. An endless walk is killed by the alarm's signal
        // after ten seconds, which is no exit with code 0.
        EXPECT_EXIT(
            {
                alarm(10);
                gather(0);
                std::exit(colony_ai_flags(static_cast<u16>(c)) == (0x40 | COLONY_THREAT_ARMED_SHIP)
                              ? 0
                              : 1);
            },
            testing::ExitedWithCode(0), "")
            << row.what;
    }
}

// The first unit of a stack decides whether the stack is looked at.
TEST_F(Statistics, SamePowerFirstInStackHidesTheStack) {
    world.colony(0, 7, 2, "Port");
    world.unit(UNIT_FRIGATE, 1, 4, 3);
    // Placed last, so it heads the stack and covers the frigate of power 1. Power 0 sees its own
    // ship first and passes over the stack, while power 1's own ship counts still find the frigate
    // below.
    world.unit(UNIT_PRIVATEER, 0, 4, 3);
    steps[{4, 3}] = 2;
    gather(0);
    EXPECT_EQ(byte(STATS_THREATENED_COLONIES), 0);
    gather(1);
    EXPECT_EQ(byte(STATS_SHIPS + 1), 1);
    EXPECT_EQ(byte(STATS_ARMED_SHIPS + 1), 1);
}

TEST_F(Statistics, FieldForceByPlanLetter) {
    world.colony(0, 8, 2, "Home");
    world.colony(1, 10, 4, "Away");
    const i16 garrison = world.unit(UNIT_SOLDIERS, 0, 8, 2);
    // These soldiers stand in the open in region 2, the garrison in the colony in region 1. Both
    // add to attack and defence, but just this one adds to the field force.
    world.unit(UNIT_SOLDIERS, 0, 9, 3);
    gather(0);
    EXPECT_EQ(byte(STATS_FIELD_FORCE), ATTACK) << "a human power's garrison stays home";
    EXPECT_EQ(word(STATS_ATTACK), 2 * ATTACK);
    EXPECT_EQ(byte(STATS_DEFENCE), 2 * DEFENCE);
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_FIELD_FORCE, 0, 1)), 0);
    EXPECT_EQ(byte(stats_region_byte(STATS_REGION_FIELD_FORCE, 0, 2)), ATTACK);
    (void)garrison;

    const i16 guard = world.unit(UNIT_SOLDIERS, 1, 10, 4);
    // For a computer power the plan letter decides whether a unit inside a colony belongs to the
    // field force: A and G hold it back, another letter or none lets it count. The total stays at
    // 8 after two counted letters, so each gathering starts it afresh.
    player_set_controller(1, PLAYER_COMPUTER);
    for (const auto &[letter, counted] :
         {std::pair<u8, bool>{'A', false}, {'G', false}, {'X', true}, {0, true}}) {
        unit_set_plan_letter(static_cast<u16>(guard), letter);
        gather(1);
        EXPECT_EQ(byte(STATS_FIELD_FORCE + 1), counted ? ATTACK : 0) << "plan " << letter;
    }
}

TEST_F(Statistics, PresenceAndEmptyRegionsOverTwoGatherings) {
    world.colony(1, 7, 1, "Rival");
    world.unit(UNIT_SCOUTS, 2, 9, 1);
    const i16 fort = world.unit(UNIT_SOLDIERS, 0, 10, 3);
    unit_set_orders(static_cast<u16>(fort), UNIT_ORDERS_FORTIFIED);
    // Neither region 3 nor region 4 is on the map, so nobody is present there. Eight good tiles
    // are enough for an empty region to count and seven are not, so each gathering adds one: 5, 6,
    // 7.
    ds_write16(LAND_REGION_GOOD_TILES + 2 * 3, 8);
    ds_write16(LAND_REGION_GOOD_TILES + 2 * 4, 7);
    ds_write16(STATS_EMPTY_REGIONS, 5);
    gather(0);
    EXPECT_EQ(byte(STATS_REGION_PRESENCE + 1), PRESENCE_FOREIGN_COLONY);
    // The scouts of power 2 and power 0's own fortified soldiers share region 2, so their bits are
    // joined in one byte.
    EXPECT_EQ(byte(STATS_REGION_PRESENCE + 2), PRESENCE_FOREIGN_UNIT | PRESENCE_FORTIFIED);
    EXPECT_EQ(word(STATS_EMPTY_REGIONS), 6);
    gather(0);
    EXPECT_EQ(word(STATS_EMPTY_REGIONS), 7) << "never cleared";
}

TEST_F(Statistics, HomeColonyOfUnitsWithoutOne) {
    const i16 c = world.colony(0, 8, 2, "Home");
    const i16 here = world.unit(UNIT_COLONISTS, 0, 8, 2);
    const i16 away = world.unit(UNIT_COLONISTS, 0, 9, 2);
    // 0xFF stands for no home. The unit on the colony's tile is given that colony, and the one a
    // tile further east keeps 0xFF.
    unit_set_home(static_cast<u16>(here), 0xFF);
    unit_set_home(static_cast<u16>(away), 0xFF);
    gather(0);
    EXPECT_EQ(unit_home(static_cast<u16>(here)), c);
    EXPECT_EQ(unit_home(static_cast<u16>(away)), 0xFF);
}

TEST_F(Statistics, TribeWithAndWithoutVillages) {
    // The villages by region are one table for all tribes, so even a tribe without villages must
    // wipe what was left there, down to entry 0.
    mem_fill(DATA_SEGMENT, STATS_REGION_VILLAGES, 0xAA, STATS_REGIONS);
    ds_write8(STATS_TRIBE_VILLAGES + 3, 5);
    ds_write8(STATS_TRIBE_ATTACK + 3, 9);
    call_tribe_gather_statistics(3);
    EXPECT_EQ(byte(STATS_TRIBE_VILLAGES + 3), 0);
    EXPECT_EQ(byte(STATS_TRIBE_PEOPLE + 3), 0);
    EXPECT_EQ(byte(STATS_TRIBE_ATTACK + 3), 0);
    for (u16 r = 0; r < STATS_REGIONS; ++r) EXPECT_EQ(byte(STATS_REGION_VILLAGES + r), 0) << r;

    world.village(2, 8, 1, 3);
    world.village(2, 10, 3, 4);
    // Units of tribe 2 carry nation number 6, four above the tribe's own number. This one stands
    // in region 2, where its attack is expected.
    world.unit(UNIT_BRAVES, 6, 9, 4);
    call_tribe_gather_statistics(2);
    EXPECT_EQ(byte(STATS_TRIBE_VILLAGES + 2), 2);
    EXPECT_EQ(byte(STATS_TRIBE_PEOPLE + 2), 7);
    EXPECT_EQ(byte(STATS_REGION_VILLAGES + 1), 1);
    EXPECT_EQ(byte(STATS_REGION_VILLAGES + 2), 1);
    EXPECT_EQ(byte(STATS_TRIBE_ATTACK + 2), ATTACK);
    EXPECT_EQ(byte(stats_region_byte(STATS_TRIBE_REGION_ATTACK, 2, 2)), ATTACK);
}

TEST_F(Statistics, SpecialtiesOfUnitsAndColonists) {
    const i16 c = world.colony(0, 8, 2, "Home");
    world.colonist(c, 0, 5);
    world.colonist(c, 1, 28);
    const i16 u = world.unit(UNIT_PIONEERS, 0, 9, 2);
    unit_set_specialty(static_cast<u16>(u), 5);
    const i16 damaged = world.unit(UNIT_COLONISTS, 0, 9, 3);
    // 90 is no usable specialty: it must not end up in the entries checked below. Entry 5 gets one
    // colonist and the pioneers, entry 28 one colonist, and the 3 planted in entry 7 is cleared.
    unit_set_specialty(static_cast<u16>(damaged), 90);
    world.unit(UNIT_COLONISTS, 1, 9, 4);
    ds_write8(STATS_SPECIALTIES + 7, 3);
    call_nation_count_specialties(0);
    EXPECT_EQ(byte(STATS_SPECIALTIES + 5), 2);
    EXPECT_EQ(byte(STATS_SPECIALTIES + 28), 1 + 0);
    EXPECT_EQ(byte(STATS_SPECIALTIES + 7), 0);
}

} // namespace
