// The end-of-round test on header fixtures: the loss without colonies, the war of independence
// (victory, losses, warnings) and retirement with its "Play on".
#include "call_recorder.h"
#include "colony_record.h"
#include "game_end.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_game_end.h"
#include "text_box_double.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Bits of the header's state flags. The tests set FORCED themselves; the other two are only looked
// for after a call.
constexpr u8 WAR_WON = 0x08, SCORE_DEALT = 0x10, FORCED = 0x20;

// Each test writes the header and the colony table, queues the box answers, runs
// call_game_check_end_conditions, then reads the boxes shown, the faked calls and the header. The
// base class's SetUp runs first, and the game starts as running so that a loss shows as 1 turning
// to 0.
class GameEnd : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;

    void SetUp() override {
        WorldTest::SetUp();
        for (const char *name : {"game_end_show_score", "sprite_arena_reload",
                                 "nation_rivals_break_away", "screen_redraw_all"})
            fakes.take(name, 0);
        for (const char *name : {"nation_gather_statistics", "music_change_mood", "colony_select"})
            fakes.take(name, 1);
        fakes.take("king_audience_show", 3);
        boxes.intercept_setters(true);
        game_header_set_game_running(1);
    }

    // Colonies written straight into the table: nation, coastal, population.
    void colonies(std::initializer_list<std::tuple<u8, bool, i8>> list) {
        u16 c = 0;
        for (const auto &[nation, coastal, population] : list) {
            ds_write8(static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c + COLONY_NATION),
                      nation);
            // Bit 0x40 of the request flags is what makes a colony a port. The whole byte is
            // written, so the other request bits are cleared.
            ds_write8(
                static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c + COLONY_REQUEST_FLAGS),
                coastal ? 0x40 : 0);
            ds_write8(static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c + COLONY_POPULATION),
                      static_cast<u8>(population));
            colony_set_name(c, ("Town " + std::to_string(c)).c_str());
            ++c;
        }
        game_header_set_colony_count(static_cast<i16>(c));
    }

    // The war: human 0 against the tory power 1 with these people counts.
    void war(u8 tory_people, u8 rebel_people) {
        // This replaces the whole flag byte, so a test that needs another bit, such as FORCED,
        // must add it after calling war().
        game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
        game_header_set_tory_nation(1);
        game_header_set_intervention_nation(2);
        // The shares named in WarLossesAndWarnings fit 100 * (tory + 1) / (tory + rebels + 2),
        // rounded down: 16 and 2 give 1700 / 20 = 85, 8 and 0 give 900 / 10 = 90, 93 and 3 give
        // 9400 / 98 = 95.
        ds_write8(FLOW_ROYALIST_PEOPLE + 1, tory_people);
        ds_write8(FLOW_ROYALIST_PEOPLE + 0, rebel_people);
        ds_write8(FLOW_NATION_COLONY_COUNTS + 1, 1); // the tory power holds a colony
        for (u16 k = 0; k < 4; ++k) game_header_set_crown_force(k, 5);
    }

    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const text_box_call &c : boxes.calls) out.push_back(c.section);
        return out;
    }
};

TEST_F(GameEnd, NoColonyLosesFrom1600) {
    game_header_set_year(1599);
    call_game_check_end_conditions();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(game_header_game_running(), 1);

    game_header_set_year(1600);
    game_header_set_season(1);
    boxes.answer(1);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"LOSENOCOLONIES"}));
    EXPECT_EQ(boxes.calls[0].function, "message_show_with_king");
    EXPECT_EQ(boxes.calls[0].strings[1], "Leader 0");
    EXPECT_EQ(fakes.count("game_end_show_score"), 1u);
    EXPECT_EQ(game_header_game_running(), 0);
    EXPECT_TRUE(game_header_state_flags() & SCORE_DEALT);
    // A loss clears the running flag but leaves FLOW_GAME_ENDED at 0; a victory does the reverse,
    // as the next test shows.
    EXPECT_EQ(ds_read16(FLOW_GAME_ENDED), 0);
}

TEST_F(GameEnd, ForcedIndependenceWinsAtOnce) {
    colonies({{0, true, 3}, {0, true, 3}, {0, true, 3}});
    war(50, 50);
    // The crown's forces still stand at 5 each here, so the win rests on the FORCED bit. The OR
    // keeps the independence flag that war() set.
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | FORCED));
    boxes.answer(1);
    game_header_set_year(1700);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"WINNING"}));
    EXPECT_EQ(boxes.calls[0].strings[0], "Leader 0");
    EXPECT_EQ(boxes.calls[0].strings[1], "Country 0");
    EXPECT_EQ(fakes.calls_of("king_audience_show").size(), 1u);
    EXPECT_TRUE(game_header_state_flags() & WAR_WON);
    EXPECT_EQ(ds_read16(FLOW_GAME_ENDED), 1);
    EXPECT_EQ(game_header_game_running(), 1);
    // war() does not write entry 0, so the 3 was counted from the colony table during the check.
    EXPECT_EQ(ds_read8(FLOW_NATION_COLONY_COUNTS), 3);
}

TEST_F(GameEnd, VictoryNeedsTheCrownsForcesGone) {
    world.map({"~~~~~~", "~gggg~", "~gggg~", "~~~~~~"});
    colonies({{0, true, 3}, {0, true, 3}, {0, true, 3}});
    war(10, 10);
    ds_write8(FLOW_NATION_COLONY_COUNTS + 1, 0);
    for (u16 k = 0; k < 4; ++k) game_header_set_crown_force(k, 0);
    game_header_set_crown_force(0, 3); // 3 regulars to come: 3 < 4
    world.unit(6, 2, 1, 1);            // regulars of another power do not count
    game_header_set_year(1700);
    boxes.answer(1);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"WINNING"}));

    // One tory regiment on the map is one too many, unless the tory power has attacked (then 8).
    world.unit(6, 1, 2, 1);
    // Writing the flags afresh drops the bits left by the win above, so the war is open again. 3
    // regulars to come and 1 on the map make 4, which is no longer below 4.
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    boxes.calls.clear();
    call_game_check_end_conditions();
    EXPECT_TRUE(boxes.calls.empty());
    // With 0x40 set the same 4 are held against a limit of 8, and 4 < 8 wins.
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE | 0x40);
    boxes.answer(1);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"WINNING"}));
}

TEST_F(GameEnd, WarLossesAndWarnings) {
    struct row {
        const char *what;
        int ports, inland;
        u8 tory, rebels;
        const char *section;
        bool lost;
    };
    // Some rows meet more than one condition and so fix the order of the checks: zero colonies
    // also means no port, yet gives LOSING2 rather than LOSING1; two colonies are also just two
    // ports, yet give WARN2 rather than WARN1.
    const row rows[] = {
        {"2 ports, 5 colonies, share 50", 2, 3, 10, 10, "WARN1", false},
        {"no colony beats a share of 95", 0, 0, 93, 3, "LOSING2", true},
        {"share 85", 5, 0, 16, 2, "WARN3", false},
        {"share 90", 5, 0, 8, 0, "LOSING3", true},
        {"no port", 0, 4, 10, 10, "LOSING1", true},
        {"2 colonies", 2, 0, 10, 10, "WARN2", false},
        {"all well", 3, 0, 10, 10, nullptr, false},
    };
    for (const row &r : rows) {
        world.reset();
        // SetUp sets this once per test, but the loop resets the world and a lost row clears it,
        // so each row sets it again.
        game_header_set_game_running(1);
        std::vector<std::tuple<u8, bool, i8>> list;
        for (int i = 0; i < r.ports; ++i) list.emplace_back(0, true, 2);
        for (int i = 0; i < r.inland; ++i) list.emplace_back(0, false, 2);
        list.emplace_back(1, true, 2); // the tory power's colony
        u16 c = 0;
        for (const auto &[nation, coastal, population] : list) {
            ds_write8(static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c + COLONY_NATION),
                      nation);
            ds_write8(
                static_cast<u16>(COLONY_RECORDS + COLONY_RECORD_SIZE * c + COLONY_REQUEST_FLAGS),
                coastal ? 0x40 : 0);
            ++c;
        }
        game_header_set_colony_count(static_cast<i16>(c));
        war(r.tory, r.rebels);
        game_header_set_year(1700);
        boxes.calls.clear();
        fakes.calls.clear();
        if (r.section) boxes.answer(1);
        call_game_check_end_conditions();
        EXPECT_EQ(sections(),
                  r.section ? std::vector<std::string>{r.section} : std::vector<std::string>{})
            << r.what;
        EXPECT_EQ(game_header_game_running(), r.lost ? 0 : 1) << r.what;
        EXPECT_EQ(fakes.count("king_audience_show"), r.lost ? 1u : 0u) << r.what;
        // The warning's numbers are the ports, then all of the human's colonies: 2 and 5 in the
        // first row, although the table holds six with the tory one.
        if (r.section && !r.lost) {
            EXPECT_EQ(boxes.calls[0].numbers[0], r.ports) << r.what;
            EXPECT_EQ(boxes.calls[0].numbers[1], r.ports + r.inland) << r.what;
            EXPECT_EQ(boxes.calls[0].argument, 1) << r.what; // the advisor
        }
    }
}

TEST_F(GameEnd, RetirementAndPlayingOn) {
    // Nation 1's colony of 9 is the largest in the table but foreign, and records 2 and 3 tie at
    // 6, so the retirement text must name Town 3.
    colonies({{0, false, 4}, {1, false, 9}, {0, false, 6}, {0, false, 6}});
    game_header_set_year(1790);
    boxes.answer(1);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"SOONRETIRING0"}));
    EXPECT_EQ(fakes.count("nation_rivals_break_away"), 1u);

    boxes.calls.clear();
    game_header_set_year(1800);
    game_header_set_season(1);
    boxes.answer(1); // RETIRING
    boxes.answer(2); // Play on
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"RETIRING", "SCORED"}));
    EXPECT_EQ(boxes.calls[0].strings[2], "Town 3"); // the later of two equal colonies
    // The answer to SCORED decides: 2 keeps the game running, whereas 1 ends it in the last test.
    EXPECT_EQ(game_header_game_running(), 1);
    EXPECT_TRUE(game_header_state_flags() & SCORE_DEALT);
    EXPECT_EQ(fakes.count("game_end_show_score"), 1u);

    // Playing on: no more retirement texts.
    boxes.calls.clear();
    // 1840 and 1850 bring texts in the next test; here the score has already been dealt in 1800
    // and both years pass silently.
    game_header_set_year(1840);
    game_header_set_season(0);
    call_game_check_end_conditions();
    game_header_set_year(1850);
    call_game_check_end_conditions();
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(GameEnd, AfterIndependenceRetirementComesIn1850) {
    // Three ports and a low tory share, 1100 / 42 = 26 by the sum shown in war(), keep the
    // warnings away, so only the dates can raise a box.
    colonies({{0, true, 4}, {0, true, 5}, {0, true, 6}, {1, true, 2}});
    war(10, 30);
    game_header_set_year(1800);
    call_game_check_end_conditions();
    EXPECT_TRUE(boxes.calls.empty());
    game_header_set_year(1840);
    boxes.answer(1);
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"SOONRETIRING1"}));

    boxes.calls.clear();
    game_header_set_year(1850);
    game_header_set_season(1);
    boxes.answer(1);
    boxes.answer(1); // Finish now
    call_game_check_end_conditions();
    EXPECT_EQ(sections(), (std::vector<std::string>{"RETIRING2", "SCORED"}));
    EXPECT_EQ(game_header_game_running(), 0);
    EXPECT_EQ(fakes.count("nation_rivals_break_away"), 0u);
}

} // namespace
