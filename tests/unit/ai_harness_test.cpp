// The AI-only harness: four computer powers' soldiers and dragoons play whole computer turns on
// a world fixture; the same seed gives the same trace and draws.
#include "ai_harness.h"
#include "ai_test_world.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_unit_query.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

class AiHarness : public WorldTest {
  protected:
    void build() {
        ai_island_world(world);
        ai_write_unit_types();
        // The powers are at peace with treaties: no battles, the units explore and settle in.
        for (u16 n = 0; n < 4; ++n)
            for (u16 m = 0; m < 4; ++m)
                if (n != m) nation_set_relation_field(n, m, 0x60);
        const i16 corners[4][2] = {{3, 3}, {12, 3}, {3, 7}, {12, 7}};
        for (u16 n = 0; n < 4; ++n) {
            const i16 x = corners[n][0], y = corners[n][1];
            world.unit(UNIT_SOLDIERS, static_cast<u8>(n), x, y);
            world.unit(UNIT_SOLDIERS, static_cast<u8>(n), x,
                       static_cast<i16>(y + (y < 5 ? 1 : -1)));
            world.unit(UNIT_DRAGOONS, static_cast<u8>(n), static_cast<i16>(x + (x < 8 ? 1 : -1)),
                       y);
        }
    }
};

TEST_F(AiHarness, MilitaryUnitsPlayToTheEndOfTheirMovesTheSameWayForTheSameSeed) {
    std::vector<std::string> traces[2], draws[2];
    for (int run = 0; run < 2; ++run) {
        build();
        ai_harness h(4242);
        h.play(3);
        traces[run] = h.trace;
        draws[run] = h.draws;
        // After each power's turn none of its units could move: at the end of the last turn's
        // round the moves were reset, so every unit of the table was worked on each turn.
        EXPECT_GE(h.trace.size(), 3u * 12u);
        ASSERT_EQ(world_check(), "");
    }
    // The units stepped (letter "9", orders 12 toward a neighbour) and moved.
    int steps = 0;
    for (const std::string &t : traces[0])
        if (t.find(": 9 o12") != std::string::npos) ++steps;
    EXPECT_GT(steps, 0);
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_FALSE(draws[0].empty());
}

TEST_F(AiHarness, ColoniesArePlannedEachTurnTheSameWayForTheSameSeed) {
    std::vector<std::string> traces[2], draws[2];
    for (int run = 0; run < 2; ++run) {
        build();
        const i16 sites[4][2] = {{4, 4}, {11, 4}, {4, 6}, {11, 6}};
        for (u16 n = 0; n < 4; ++n) {
            const i16 c = world.colony(static_cast<u8>(n), sites[n][0], sites[n][1], "Town");
            for (int k = 0; k < 3 + static_cast<int>(n); ++k) world.colonist(c, 0, k == 0 ? 0 : 28);
            colony_set_stock(static_cast<u16>(c), 0, 40);
            colony_set_stock(static_cast<u16>(c), 15, 60);
        }
        ai_harness h(99);
        h.play(4);
        traces[run] = h.trace;
        draws[run] = h.draws;
        ASSERT_EQ(world_check(), "");
    }
    int plans = 0;
    for (const std::string &t : traces[0])
        if (t.find(" colony ") != std::string::npos) ++plans;
    EXPECT_EQ(plans, 4 * 4); // every colony each turn
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(draws[0], draws[1]);
}

TEST_F(AiHarness, EachPowersUnitsEndTheirTurnWithoutMovesLeft) {
    build();
    ai_harness h(7);
    h.play_power(2);
    for (i16 u = 0; u < static_cast<i16>(ds_read16(UNIT_COUNT)); ++u) {
        const bool own = unit_nation(static_cast<u16>(u)) == 2;
        game_header_set_current_nation(static_cast<i16>(unit_nation(static_cast<u16>(u))));
        EXPECT_EQ(call_unit_has_moves_left(u) == 0, own) << u;
    }
    EXPECT_FALSE(h.trace.empty());
}

} // namespace
