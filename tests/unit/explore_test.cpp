// Exploring and visibility (src/game/map/explore.h). The units' and colonies' functions it calls
// are doubles over the tables the world builder writes.
#include "colony_record.h"
#include "explore.h"
#include "game_header.h"
#include "glue_explore.h"
#include "glue_map.h"
#include "map.h"
#include "map_needs.h"
#include "unit.h"
#include "world_fixture.h"

#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

// ARAWAK and SPAIN share the value 2 because tribes are counted separately. The tests write ARAWAK
// + 4 to get the tribe's nation number, 6, which comes after the four powers 0 to 3; ARAWAK alone
// would mean Spain.
constexpr u8 ENGLAND = 0, FRANCE = 1, SPAIN = 2, ARAWAK = 2;
constexpr u8 COLONIST = 0, CARAVEL = 13, BRAVE = 19;

// Calls made to the doubles, in the order they arrive. The tests compare whole vectors, so a
// changed order or a repeated call fails as surely as a missing one.
struct explore_record {
    std::vector<std::pair<i16, i16>> seen_stacks; // (first unit, nation)
    std::vector<std::pair<i16, i16>> seen_colonies;
    std::vector<u16> events;
};
// Lives at namespace scope because the doubles are lambdas without captures and can reach no
// fixture member.
explore_record record;

// Each test places units or colonies on the small world built in SetUp, runs one reveal call, then
// reads the result from two places: the map's own visibility and occupant data, and the calls the
// doubles left in record.
class Explore : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The record outlives each fixture object, so calls from the previous test would otherwise
        // still be in it.
        record = {};
        // Only a unit with no previous one counts, so the answer is the head of the tile's stack
        // and not just any unit standing there; 0xFFFF means an empty tile.
        map_needs.unit_stack_at = [](i16 x, i16 y) -> u16 {
            for (i16 u = 0; u < game_header_unit_count(); ++u)
                if (unit_x(static_cast<u16>(u)) == x && unit_y(static_cast<u16>(u)) == y &&
                    unit_previous(static_cast<u16>(u)) < 0)
                    return static_cast<u16>(u);
            return 0xFFFF;
        };
        // Only notes the call and leaves the unit tables alone, so the tests check which stacks
        // were reported and to whom.
        map_needs.unit_stack_set_seen_by = [](i16 u, i16 n) {
            record.seen_stacks.push_back({u, n});
        };
        map_needs.colony_at = [](i16 x, i16 y) -> u16 {
            for (i16 c = 0; c < game_header_colony_count(); ++c)
                if (colony_x(static_cast<u16>(c)) == x && colony_y(static_cast<u16>(c)) == y)
                    return static_cast<u16>(c);
            return 0xFFFF;
        };
        map_needs.colony_update_seen_by_nation = [](i16 c, i16 n) {
            record.seen_colonies.push_back({c, n});
        };
        map_needs.first_event_show = [](u16 e) { record.events.push_back(e); };
        // Row is y and column is x, both from 0. The ':' edge leaves an inner map of x 1 to 10 and
        // y 1 to 7. The bay is at (4, 3) and (5, 3), and the one-tile island at (9, 6).
        world.map({
            "::::::::::::",
            ":~~~~~~~~~~:",
            ":~pppppp~~~:",
            ":~pp~~ppp~~:",
            ":~pppppppp~:",
            ":~pppppp~~~:",
            ":~~~~~~~~g~:",
            ":~~~~~~~~~~:",
            "::::::::::::",
        });
        // The mainland and the sea around it carry the same digit, so region alone does not tell
        // land from water here. Only the island at (9, 6) has its own region, 2.
        world.regions({
            "000000000000",
            "011111111110",
            "011111111110",
            "011111111110",
            "011111111110",
            "011111111110",
            "011111111210",
            "011111111110",
            "000000000000",
        });
    }
    // map_needs is global, so the doubles would stay in place for later tests if the defaults were
    // not put back.
    void TearDown() override {
        map_needs = map_needs_default;
        WorldTest::TearDown();
    }
    // The tiles power n has seen, as art ('#' seen), inner map only.
    static std::vector<std::string> seen(u8 n) {
        std::vector<std::string> rows;
        for (i16 y = 0; y < map_height(); ++y) {
            std::string row;
            // Each power has one bit, starting at 0x10: England 0x10, France 0x20, Spain 0x40.
            // Edge tiles are kept in the rows, so a string index equals the map coordinate.
            for (i16 x = 0; x < map_width(); ++x)
                row += (map_tile_visibility(x, y) & (0x10 << n)) ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(Explore, ALandUnitByABaySeesItsLandBeyondTheNearSquare) {
    const i16 u = world.unit(COLONIST, ENGLAND, 4, 4);
    call_unit_reveal_map_around(u, 2);
    // The near square, x and y 3 to 5, shows the bay as well as land. Two tiles out only land is
    // added: row 2 and columns 2 and 6 appear, while row 6, all sea there, stays dark.
    EXPECT_EQ(seen(ENGLAND), (std::vector<std::string>{
                                 "............",
                                 "............",
                                 "..#####.....",
                                 "..#####.....",
                                 "..#####.....",
                                 "..#####.....",
                                 "............",
                                 "............",
                                 "............",
                             }));
    // The bay next to it is seen; the unit's own stack is marked as seen by its power.
    EXPECT_EQ(record.seen_stacks, (std::vector<std::pair<i16, i16>>{{u, ENGLAND}}));
}

TEST_F(Explore, AShipSeesWaterBeyondTheNearSquare) {
    const i16 ship = world.unit(CARAVEL, ENGLAND, 9, 5);
    call_unit_reveal_map_around(ship, 2);
    // The reverse of the land unit: the near square, x 8 to 10 and y 4 to 6, includes the land at
    // (9, 4) and the island. Further out, (7, 5) is land and stays dark while (7, 6) is water and
    // is seen. Column 11 is in reach but belongs to the edge.
    EXPECT_EQ(seen(ENGLAND), (std::vector<std::string>{
                                 "............",
                                 "............",
                                 "............",
                                 ".........##.",
                                 "........###.",
                                 "........###.",
                                 ".......####.",
                                 ".......####.",
                                 "............",
                             }));
}

TEST_F(Explore, AUnitAboardAtSeaAndAnIslandSeeLittle) {
    // A colonist on a water tile (aboard a ship): no home region, the near square only.
    call_map_reveal_around(6, 6, ENGLAND, 0, 3);
    // Radius 6 on the one-tile island: its near square, then no land of its region further.
    call_map_reveal_around(9, 6, FRANCE, 0, 6);
    // Just x and y 5 to 7, although the radius is 3: the mainland at (6, 4), two tiles away, is
    // not seen.
    EXPECT_EQ(seen(ENGLAND), (std::vector<std::string>{
                                 "............",
                                 "............",
                                 "............",
                                 "............",
                                 "............",
                                 ".....###....",
                                 ".....###....",
                                 ".....###....",
                                 "............",
                             }));
    EXPECT_EQ(seen(FRANCE)[5], "........###.");
    // The mainland at (9, 4) is well within radius 6, but it is in region 1 and the island in
    // region 2.
    EXPECT_EQ(seen(FRANCE)[4], "............");
    // A tribe sees nothing; nor does a centre off the inner map.
    call_map_reveal_around(4, 4, ARAWAK + 4, 0, 2);
    call_map_reveal_around(0, 4, SPAIN, 0, 2);
    EXPECT_EQ(seen(SPAIN)[4], "............");
}

TEST_F(Explore, OccupantsRumoursAndForeignStacks) {
    // Seed 5 puts a rumour on (3, 1): make it land.
    map_set_seed_word(5);
    map_tile_set_terrain(3, 1, 2);
    // An assertion that stops the test, since the rumour checks below would prove nothing without
    // a rumour on this tile.
    ASSERT_EQ(call_map_has_rumour(3, 1), 1);
    const i16 brave = world.unit(BRAVE, ARAWAK + 4, 4, 2);
    const i16 far_brave = world.unit(BRAVE, ARAWAK + 4, 6, 2);
    const i16 french = world.unit(COLONIST, FRANCE, 2, 4);
    // Every unit placed above lies within the radius of 3 from (3, 2), so the far brave is left
    // out by the shorter reach of stack marking, not by the radius.
    call_map_reveal_around(3, 2, SPAIN, 0, 3);
    EXPECT_EQ(call_map_occupant_nation(2, 2), SPAIN); // nobody's before
    // This tile touches the centre just as (2, 2) does, yet is not claimed; 255 means no occupant.
    EXPECT_EQ(call_map_occupant_nation(3, 1), 255);   // the rumour stays
    EXPECT_EQ(call_map_has_rumour(3, 1), 1);
    EXPECT_EQ(call_map_occupant_nation(4, 2), ARAWAK + 4); // held already
    // The brave next to the centre and the French colonist two tiles away are marked; the
    // brave three tiles away is not.
    EXPECT_EQ(record.seen_stacks,
              (std::vector<std::pair<i16, i16>>{{brave, SPAIN}, {french, SPAIN}}));
    (void)far_brave;
}

TEST_F(Explore, TheWesternOceanEventStartsOnceForAHuman) {
    // (1, 4) is next to both centres used below, (2, 4) and (2, 3), so each of the three calls
    // reaches the flagged tile.
    map_tile_set_flags(1, 4, MAP_FLAG_WESTERN_OCEAN);
    player_set_controller(FRANCE, PLAYER_COMPUTER);
    call_map_reveal_around(2, 4, FRANCE, 0, 1);
    EXPECT_TRUE(record.events.empty());
    // A computer player's sighting must leave the word at 0, or the human's later one would no
    // longer start the event.
    EXPECT_EQ(ds_read16(WESTERN_OCEAN_SIGHTED), 0);
    call_map_reveal_around(2, 4, ENGLAND, 0, 1);
    call_map_reveal_around(2, 3, ENGLAND, 0, 1);
    EXPECT_EQ(record.events, std::vector<u16>{FIRST_EVENT_WESTERN_OCEAN});
    EXPECT_EQ(ds_read16(WESTERN_OCEAN_SIGHTED), 1);
}

TEST_F(Explore, AColonyRevealsItsElevenByElevenSquare) {
    const i16 home = world.colony(ENGLAND, 3, 4, "Home");
    const i16 known = world.colony(FRANCE, 7, 2, "Known");
    const i16 unknown = world.colony(FRANCE, 8, 4, "Unknown");
    // A remembered population marks this colony as already known to England, so the reveal must
    // keep both values.
    colony_set_seen_population(static_cast<u16>(known), ENGLAND, 3);
    colony_set_seen_fort_level(static_cast<u16>(known), ENGLAND, 2);
    // A leftover fort level with no remembered population: the reveal must replace it, ending with
    // population 1 and fort level 0.
    colony_set_seen_fort_level(static_cast<u16>(unknown), ENGLAND, 7);
    call_colony_reveal_area(home, ENGLAND);
    // Five tiles each way from (3, 4) gives x -2 to 8 and y -1 to 9, cut to the inner map as x 1
    // to 8 and y 1 to 7. Unlike a unit's view, sea and land are both shown throughout. The colony
    // at (8, 4) lies on the square's last column.
    EXPECT_EQ(seen(ENGLAND), (std::vector<std::string>{
                                 "............",
                                 ".########...",
                                 ".########...",
                                 ".########...",
                                 ".########...",
                                 ".########...",
                                 ".########...",
                                 ".########...",
                                 "............",
                             }));
    EXPECT_EQ(colony_seen_population(static_cast<u16>(known), ENGLAND), 3);
    EXPECT_EQ(colony_seen_fort_level(static_cast<u16>(known), ENGLAND), 2);
    EXPECT_EQ(colony_seen_population(static_cast<u16>(unknown), ENGLAND), 1);
    EXPECT_EQ(colony_seen_fort_level(static_cast<u16>(unknown), ENGLAND), 0);
    // No occupant changes and no stacks marked.
    EXPECT_EQ(call_map_occupant_nation(2, 2), 255);
    EXPECT_TRUE(record.seen_stacks.empty());
}

} // namespace
