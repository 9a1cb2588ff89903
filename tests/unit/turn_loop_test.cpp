// The turn loop: the order of a round, the calendar, the autosaves, loaded games, the final
// score after the ending, the demonstration and the end of the game. The nations' turns and
// the other callees are recording stand-ins; the text boxes are the recording double.
#include "call_recorder.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_turn_loop.h"
#include "nation_record.h"
#include "text_box_double.h"
#include "turn_loop.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

class TurnLoop : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;
    int rounds_left = 1; // the end test stops the loop when it reaches 0
    // Every reading of the clock returns this same value. The default 100 stays far below the
    // 14400 at which the demonstration restarts.
    u32 ticks = 100;     // clock_ticks
    std::function<void()> end_check = [] {};

    void SetUp() override {
        WorldTest::SetUp();
        // The number given to take is the count of arguments. These have none, so their record is
        // the bare name, while a callee with one argument is recorded as, for example,
        // "turn_indicator_fill 4".
        for (const char *name : {"menu_bar_create", "minimap_centre_on_view", "screen_redraw_all",
                                 "keyboard_flush", "game_end_show_score", "european_nations_rank",
                                 "natives_process_turn", "mercenaries_offer", "human_turn_run",
                                 "trial_turn_end", "program_run_closing", "program_run_opening"})
            fakes.take(name, 0);
        for (const char *name : {"turn_indicator_fill", "european_nation_select",
                                 "music_change_mood", "status_panel_draw", "ai_nation_turn",
                                 "game_save_slot", "colony_screen_run", "trial_write_outputs"})
            fakes.take(name, 1);
        fakes.take("europe_screen_run", 2);
        // The power's turn takes no argument: the power is the game header's current nation.
        fakes.take("nation_process_turn", 0, [this](const std::vector<u16> &) -> u32 {
            // The record is already in the list when the handler runs, so the nation can be
            // appended to the last entry. This gives "nation_process_turn 2", in the same form as
            // a callee with a real argument.
            fakes.calls.back() += " " + std::to_string(game_header_current_nation());
            return 0;
        });
        fakes.take("surface_fill", 4, nullptr, {"al"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("nation_original_adjective", 1);
        fakes.take("mouse_state", 2);
        fakes.take("ai_trial_settings", 0);
        fakes.take("first_event_show", 1);
        fakes.take("clock_ticks", 0, [this](const std::vector<u16> &) -> u32 { return ticks; });
        // 0xFFFF is the answer for "no colony found". Tests that need a colony take the function
        // again with their own handler.
        fakes.take("colony_find_nearest", 3,
                   [](const std::vector<u16> &) -> u32 { return 0xFFFF; });
        // Returns the first argument each time, which removes chance from the rounds and keeps the
        // expected values fixed.
        fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
        fakes.take("game_check_end_conditions", 0, [this](const std::vector<u16> &) -> u32 {
            end_check();
            // With rounds_left at 1 the first end test already stops the loop. Where the end test
            // isn't reached, as under automatic play, this countdown doesn't run and the test
            // needs another way to stop.
            if (--rounds_left <= 0) game_header_set_game_running(0);
            return 0;
        });
        // Must be set before the loop is called, and again before each further call, because the
        // previous run ended by clearing it.
        game_header_set_game_running(1);
    }

    // The calls of the listed functions, in order.
    std::vector<std::string> only(std::initializer_list<const char *> names) const {
        std::vector<std::string> out;
        for (const std::string &c : fakes.calls)
            for (const char *n : names)
                if (c == n || c.rfind(std::string(n) + " ", 0) == 0) out.push_back(c);
        return out;
    }
};

TEST_F(TurnLoop, ARoundPlaysTheNativesThenEachPowerInOrder) {
    // Nation 1 is the human here, so the expected list has human_turn_run in its place where
    // nations 0 and 2 have ai_nation_turn. The flag is set again because the reset comes after
    // SetUp.
    world.reset(1);
    game_header_set_game_running(1);
    player_set_controller(3, 2);                                                      // not playing
    game_header_set_game_options(static_cast<u8>(game_header_game_options() | 0x04)); // autosave
    call_game_loop();
    // Nation 3 is missing altogether because of its controller value 2. The autosave falls inside
    // the human's turn, before the mercenaries and the map turn, and goes to slot 9 since neither
    // 1492 nor 1493 is a tenth year.
    EXPECT_EQ(only({"european_nations_rank", "natives_process_turn", "nation_process_turn",
                    "ai_nation_turn", "game_save_slot", "mercenaries_offer", "human_turn_run",
                    "game_check_end_conditions"}),
              (std::vector<std::string>{
                  "european_nations_rank", "natives_process_turn", "nation_process_turn 0",
                  "ai_nation_turn 0", "nation_process_turn 1", "game_save_slot 9",
                  "mercenaries_offer", "human_turn_run", "nation_process_turn 2",
                  "ai_nation_turn 2", "game_check_end_conditions"}));
    EXPECT_EQ(only({"menu_bar_create", "turn_indicator_fill", "minimap_centre_on_view"}),
              (std::vector<std::string>{"menu_bar_create", "turn_indicator_fill 4",
                                        "minimap_centre_on_view", "turn_indicator_fill 5"}));
    // The calendar advances once in a round: the turn goes from 0 to 1 and the year from 1492 to
    // 1493.
    EXPECT_EQ(game_header_turn(), 1);
    EXPECT_EQ(game_header_year(), 1493);
}

TEST_F(TurnLoop, UnitsGetTheirMovesBackEachRound) {
    world.map({"~~~~~~", "~gggg~", "~gggg~", "~~~~~~"});
    const i16 u = world.unit(0, 0, 2, 1);
    unit_set_moves_used(static_cast<u16>(u), 3);
    call_game_loop();
    EXPECT_EQ(unit_moves_used(static_cast<u16>(u)), 0);
}

TEST_F(TurnLoop, TheCalendarTurnsToSeasonsIn1600) {
    // 108 rounds from 1492 reach 1600; its spring round shows TIMECHANGE and the year stays
    // 1600 for the autumn round.
    rounds_left = 108;
    // One year passes per round up to here, 1492 + 108 = 1600, and no box has been shown yet.
    call_game_loop();
    EXPECT_EQ(game_header_year(), 1600);
    EXPECT_EQ(game_header_season(), 0);
    EXPECT_TRUE(boxes.calls.empty());

    // Continues the same game: only the running flag and the round count are renewed, the date
    // carries over from the run before.
    game_header_set_game_running(1);
    rounds_left = 1;
    // The answer is queued before the call, since the box opens while the loop is running.
    boxes.answer(1);
    call_game_loop();
    EXPECT_EQ(game_header_year(), 1600);
    EXPECT_EQ(game_header_season(), 1);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "TIMECHANGE");

    game_header_set_game_running(1);
    rounds_left = 1;
    call_game_loop();
    EXPECT_EQ(game_header_year(), 1601);
    EXPECT_EQ(game_header_season(), 0);
    // 108 + 1 + 1 rounds: the turn counts rounds, not years, so it goes on by one per season after
    // 1600.
    EXPECT_EQ(game_header_turn(), 110);
}

TEST_F(TurnLoop, AutosaveSlots) {
    struct row {
        i16 year, season, turn;
        const char *expected;
    };
    // Slot 8 takes the save in the spring of a year divisible by ten once the turn is at least 3;
    // the other rows go to slot 9. The pair with turns 3 and 2 in 1500 pins the turn limit, and
    // the rows for autumn 1500 and for 1501 each break one of the other conditions.
    const row rows[] = {
        {1500, 0, 5, "game_save_slot 8"}, {1500, 0, 3, "game_save_slot 8"},
        {1500, 0, 2, "game_save_slot 9"}, {1500, 1, 5, "game_save_slot 9"},
        {1501, 0, 5, "game_save_slot 9"}, {1610, 0, 200, "game_save_slot 8"},
    };
    for (const row &r : rows) {
        fakes.calls.clear();
        game_header_set_year(r.year);
        game_header_set_season(r.season);
        game_header_set_turn(r.turn);
        call_game_autosave();
        EXPECT_EQ(fakes.calls, (std::vector<std::string>{r.expected})) << r.year << " " << r.turn;
    }
}

TEST_F(TurnLoop, ALoadedGameResumesAtTheHumansMapTurn) {
    world.reset(2);
    game_header_set_game_running(1);
    // With this byte set the first round skips the natives, the nations before the human and the
    // human's own nation_process_turn, which had their turn before the save. Nation 2 starts at
    // human_turn_run and nation 3 then plays in full. The loop clears the byte, so later rounds
    // are whole.
    ds_write8(FLOW_GAME_LOADED, 1);
    nation_set_price(1, 3, 5);
    nation_set_price(1, 4, 1);
    call_game_loop();
    EXPECT_EQ(
        only({"natives_process_turn", "nation_process_turn", "ai_nation_turn", "human_turn_run"}),
        (std::vector<std::string>{"human_turn_run", "nation_process_turn 3", "ai_nation_turn 3"}));
    EXPECT_EQ(ds_read8(FLOW_GAME_LOADED), 0);
    // The table holds 16 bytes per nation, so 16 + 3 is nation 1, good 3. Each expected byte is
    // one below the price set above: 5 gives 4 and 1 gives 0.
    EXPECT_EQ(ds_read8(FLOW_MARKET_SELL_PRICES + 16 + 3), 4);
    EXPECT_EQ(ds_read8(FLOW_MARKET_SELL_PRICES + 16 + 4), 0);
    EXPECT_EQ(fakes.count("european_nation_select"), 4u);
}

TEST_F(TurnLoop, HotSeatTurnsBeginWithMultinext) {
    world.reset(0);
    game_header_set_game_running(1);
    // Controller 0 makes nation 1 a second human beside nation 0, so two human turns fall in one
    // round.
    player_set_controller(1, 0);
    game_header_set_game_flags(static_cast<u8>(game_header_game_flags() | GAME_FLAG_HOT_SEAT));
    world.map({"~~~~~~~~", "~gggggg~", "~gggggg~", "~gggggg~", "~~~~~~~~"});
    const i16 colony = world.colony(1, 5, 2, "Haven");
    // Nation 1's colony nearest the map's centre; nation 0 has none.
    fakes.take("colony_find_nearest", 3, [colony](const std::vector<u16> &a) -> u32 {
        // The third argument is the nation. The first two are the map's centre: 8 by 5 squares
        // halve to 4 and 2, as the expected records show.
        return a[2] == 1 ? static_cast<u16>(colony) : 0xFFFF;
    });
    // One answer for each of the two humans' boxes.
    boxes.answer(1);
    boxes.answer(1);
    call_game_loop();
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "MULTINEXT");
    EXPECT_EQ(boxes.calls[0].argument, 2);
    EXPECT_EQ(fakes.calls_of("colony_find_nearest"),
              (std::vector<std::string>{"colony_find_nearest 4 2 0", "colony_find_nearest 4 2 1"}));
    // Cursor and view both end on Haven at 5, 2. Nation 0 found no colony, so this position comes
    // from nation 1's turn.
    EXPECT_EQ(ds_read16(FLOW_MAP_CURSOR_X), 5);
    EXPECT_EQ(ds_read16(FLOW_MAP_CURSOR_Y), 2);
    EXPECT_EQ(ds_read16(FLOW_VIEW_CENTRE_X), 5);
    EXPECT_EQ(ds_read16(FLOW_VIEW_CENTRE_Y), 2);
    EXPECT_EQ(fakes.count("human_turn_run"), 2u);
    EXPECT_EQ(game_header_viewing_nation(), 1);
}

TEST_F(TurnLoop, NoHumanTurnInARoundGivesTheHumanOneAtItsEnd) {
    // Controller 1 gives every nation to the computer, so no human turn comes up in the nations'
    // order.
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, 1);
    call_game_loop();
    EXPECT_EQ(fakes.count("human_turn_run"), 1u);
    // Under automatic play there is none, and no end test either.
    ds_write16(FLOW_AUTOMATIC_PLAY, 1);
    fakes.take("ai_nation_turn", 1, [](const std::vector<u16> &a) -> u32 {
        // The end test isn't called under automatic play, so rounds_left can't stop the loop.
        // Stopping at nation 3, the last in order, lets the whole round's turns run first.
        if (a[0] == 3) game_header_set_game_running(0);
        return 0;
    });
    fakes.calls.clear();
    game_header_set_game_running(1);
    call_game_loop();
    EXPECT_EQ(fakes.count("human_turn_run"), 0u);
    EXPECT_EQ(fakes.count("game_check_end_conditions"), 0u);
}

TEST_F(TurnLoop, AClickEndsAutomaticPlay) {
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, 1);
    ds_write16(FLOW_AUTOMATIC_PLAY, 1);
    fakes.take("mouse_state", 2, [](const std::vector<u16> &) -> u32 { return 1; });
    call_game_loop();
    EXPECT_EQ(ds_read16(FLOW_AUTOMATIC_PLAY), 0);
    EXPECT_EQ(fakes.count("human_turn_run"), 1u);
}

TEST_F(TurnLoop, TheEndOfTheGameSavesSlot10AndChainsToTheEnding) {
    // Autosave is off so that the ending's slot 10 is the only save on record.
    game_header_set_game_options(static_cast<u8>(game_header_game_options() & ~0x04));
    // Leaves plenty of rounds, so that the loop stops because of the ended word set in the end
    // test and not because of the countdown.
    rounds_left = 100;
    end_check = [] { ds_write16(FLOW_GAME_ENDED, 1); };
    call_game_loop();
    EXPECT_EQ(only({"game_save_slot", "program_run_closing"}),
              (std::vector<std::string>{"game_save_slot 10", "program_run_closing"}));
    EXPECT_EQ(game_header_game_running(), 0);
}

TEST_F(TurnLoop, SwitchWShowsTheFinalScore) {
    // Here the word is set before the loop starts, which leads to the score question; set during a
    // round, as in the test above, it leads to the closing program.
    ds_write16(FLOW_GAME_ENDED, 1);
    boxes.answer(1); // Finish now
    call_game_loop();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "SCORED");
    EXPECT_EQ(fakes.count("game_end_show_score"), 1u);
    EXPECT_EQ(fakes.count("human_turn_run"), 0u);
    EXPECT_EQ(game_header_reveal_all(), 1);
    EXPECT_TRUE(game_header_state_flags() & 0x10);
    EXPECT_EQ(ds_read16(FLOW_GAME_ENDED), 0);

    // "Play on" goes on with the rounds.
    ds_write16(FLOW_GAME_ENDED, 1);
    game_header_set_game_running(1);
    boxes.answer(2);
    call_game_loop();
    // The records weren't cleared, but the first run had no human turn, so the one counted belongs
    // to this run.
    EXPECT_EQ(fakes.count("human_turn_run"), 1u);
}

class Demonstration : public TurnLoop {
  protected:
    // Bit 0x04 of the options is the autosave. With it off, a recorded game_save_slot can only
    // come from the demonstration's restart.
    static void autosave_off() {
        game_header_set_game_options(static_cast<u8>(game_header_game_options() & ~0x04));
    }
    void SetUp() override {
        TurnLoop::SetUp();
        for (u16 n = 0; n < 4; ++n) player_set_controller(n, 1);
        ds_write8(FLOW_DEMO_MODE, 1);
        ds_write16(FLOW_AUTOMATIC_PLAY, 1);
        autosave_off();
        // Without an end test, the loop stops after the given rounds: the trial's question
        // comes after the calendar and before the demonstration's step.
        fakes.take("ai_trial_settings", 0, [this](const std::vector<u16> &) -> u32 {
            if (--rounds_left <= 0) game_header_set_game_running(0);
            return 0;
        });
    }
};

TEST_F(Demonstration, RestartsIn1726AtIndependenceAndAfter14400Ticks) {
    struct row {
        const char *what;
        i16 year, season;
        u8 state_flags;
        u32 ticks;
        bool restarts, restart_word;
    };
    // The date is checked after the calendar has moved: spring 1725 becomes autumn 1725 and goes
    // on, autumn 1725 becomes spring 1726 and restarts. The tick rows sit on both sides of the
    // limit. The last column differs by cause: the date and independence set the restart byte,
    // running out of ticks leaves it 0.
    const row rows[] = {
        {"1725 spring", 1725, 0, 0, 100, false, false},
        {"1725 autumn", 1725, 1, 0, 100, true, true},
        {"independence", 1500, 0, STATE_FLAG_INDEPENDENCE, 100, true, true},
        {"ticks 14399", 1500, 0, 0, 14399, false, false},
        {"ticks 14400", 1500, 0, 0, 14400, true, false},
    };
    for (const row &r : rows) {
        // The reset gives each row a fresh world, so the demonstration's settings from SetUp are
        // made again before the loop runs.
        world.reset();
        for (u16 n = 0; n < 4; ++n) player_set_controller(n, 1);
        ds_write8(FLOW_DEMO_MODE, 1);
        ds_write16(FLOW_AUTOMATIC_PLAY, 1);
        autosave_off();
        game_header_set_game_running(1);
        game_header_set_year(r.year);
        game_header_set_season(r.season);
        game_header_set_turn(1); // no demonstration screens this round
        game_header_set_state_flags(r.state_flags);
        ticks = r.ticks;
        rounds_left = 1;
        fakes.calls.clear();
        call_game_loop();
        EXPECT_EQ(only({"game_save_slot", "program_run_opening"}),
                  r.restarts ? (std::vector<std::string>{"game_save_slot 5", "program_run_opening"})
                             : std::vector<std::string>{})
            << r.what;
        EXPECT_EQ(ds_read8(FLOW_DEMO_RESTART), r.restart_word ? 1 : 0) << r.what;
        EXPECT_EQ(fakes.count("game_check_end_conditions"), 0u) << r.what;
    }
}

TEST_F(Demonstration, ScreensEveryFourthRound) {
    // Turn 4 (mod 3 = 1) opens a colony, 8 (2) Europe, 12 (0) the first events.
    game_header_set_turn(3);
    rounds_left = 1;
    // The colony found is handed on to the screen, hence "colony_screen_run 2" below.
    fakes.take("colony_find_nearest", 3, [](const std::vector<u16> &) -> u32 { return 2; });
    call_game_loop();
    EXPECT_EQ(only({"colony_screen_run", "europe_screen_run", "first_event_show"}),
              (std::vector<std::string>{"colony_screen_run 2"}));

    fakes.calls.clear();
    game_header_set_game_running(1);
    game_header_set_turn(7);
    rounds_left = 1;
    call_game_loop();
    EXPECT_EQ(only({"colony_screen_run", "europe_screen_run", "first_event_show"}),
              (std::vector<std::string>{"europe_screen_run 0 -1"}));

    fakes.calls.clear();
    game_header_set_game_running(1);
    game_header_set_turn(11);
    // The counter holds the last event shown and is raised before each call: from 22 the round
    // shows 23, 24 and 25, and 25 is what remains.
    ds_write16(FLOW_FIRST_EVENT_COUNTER, 22);
    rounds_left = 1;
    fakes.take("first_event_show", 1, [](const std::vector<u16> &) -> u32 { return 1; });
    call_game_loop();
    EXPECT_EQ(only({"first_event_show"}),
              (std::vector<std::string>{"first_event_show 23", "first_event_show 24",
                                        "first_event_show 25"}));
    EXPECT_EQ(ds_read16(FLOW_FIRST_EVENT_COUNTER), 25);
}

} // namespace
