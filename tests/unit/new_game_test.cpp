// New games (src/game/flow/new_game.h): the settings screens driven by scripted keys and
// clicks over recording stand-ins for the drawing, the settings that follow them, and the
// creation of the first turn with the map and the powers' set-up stood in.
#include "call_recorder.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_new_game.h"
#include "input_helpers.h"
#include "map_layers.h"
#include "nation_record.h"
#include "new_game.h"
#include "text_box_double.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_UP = 328, KEY_LEFT = 331, KEY_DOWN = 336;
constexpr u16 LABEL_TEXT = 0xE000; // what every string-table entry reads as

// press decides which fields count: a click uses x and y and is consumed by mouse_poll, while a
// key uses key and is consumed by key_read.
struct input_event {
    bool press;
    u16 key;
    i16 x, y;
};
input_event key(u16 k) {
    return {false, k, 0, 0};
}
input_event click(i16 x, i16 y) {
    return {true, 0, x, y};
}

class NewGame : public WorldTest {
  protected:
    call_recorder fakes;
    // Both devices share this one queue and see only its front event, so clicks and keys reach the
    // screen in script order. A key behind a click stays hidden until the click is polled.
    std::deque<input_event> input;
    std::vector<u8> outlines; // the frame colours drawn, in order
    u16 picture_result = 0;
    // Counts polls made with an empty script. It is not reset between calls in a test, so the
    // limit of 1000 covers the whole test.
    int idle = 0;

    void SetUp() override {
        WorldTest::SetUp();
        ds_write8(LABEL_TEXT, 'X');
        // The lambda reads the member at call time, so a test can turn a loaded picture (0) into a
        // failed one (1) after SetUp has run.
        fakes.take("picture_load", 8, [this](const auto &) { return picture_result; });
        fakes.take("picture_load_into_surface", 6, [](const auto &) { return 1; });
        for (const char *name : {"screen_clear", "mouse_reset_events"}) fakes.take(name, 0);
        fakes.take("palette_set", 2);
        fakes.take("surface_copy_rectangle", 9, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("draw_rectangle_outline", 6,
                   [this](const auto &a) {
                       // The fourth recorded argument is the frame colour. Screens redraw after a
                       // change, so tests look at back(), the frame drawn last.
                       outlines.push_back(static_cast<u8>(a[3]));
                       return 0;
                   },
                   {"ax", "dx", "bx"});
        fakes.take("tiny_text_draw_centered", 6);
        fakes.take("large_text_draw_centered", 7);
        fakes.take("wait_for_next_tick", 0, nullptr, {"ax", "dx"});
        // The result is a far pointer in one 32-bit value, segment in the high word and offset in
        // the low word. The shift binds tighter than the OR, so no more brackets are needed.
        fakes.take("string_table_entry_far", 1,
                   [](const auto &) { return static_cast<u32>(DATA_SEGMENT) << 16 | LABEL_TEXT; });
        fakes.take("mouse_poll", 0, [this](const auto &) {
            // The pressed word is cleared on each poll, so a scripted click is seen for one poll
            // only and can't be taken as a second press.
            ds_write16(MOUSE_RECORD_PRESSED, 0);
            // An empty script is allowed for 1000 polls, since a screen may poll before it
            // returns. The next empty poll fails the test and queues Escape, which lets the loop
            // end instead of hanging the run.
            if (input.empty() && ++idle > 1000) {
                ADD_FAILURE() << "the screen waits for more input than the script holds";
                input.push_back(key(KEY_ESCAPE));
            }
            if (!input.empty() && input.front().press) {
                ds_write16(MOUSE_RECORD_PRESSED, 1);
                ds_write16(MOUSE_RECORD_X, static_cast<u16>(input.front().x));
                ds_write16(MOUSE_RECORD_Y, static_cast<u16>(input.front().y));
                input.pop_front();
            }
            return 0;
        });
        // Says yes only when a key is at the front. With a click there it answers 0, so the screen
        // has to come round to mouse_poll before later keys show.
        fakes.take("key_available", 0,
                   [this](const auto &) { return !input.empty() && !input.front().press ? 1 : 0; });
        fakes.take("key_read", 0, [this](const auto &) -> u32 {
            // front() on an empty deque is undefined, so an unexpected read records a failure and
            // hands back Escape to get the screen to leave.
            if (input.empty()) {
                ADD_FAILURE() << "the screen asked for more input than the script holds";
                return KEY_ESCAPE;
            }
            const u16 k = input.front().key;
            input.pop_front();
            return k;
        });
    }
    // Options are 16-bit words in a row, so option 3 lies 6 bytes after WORLD_OPTIONS.
    u16 option(u16 o) const { return ds_read16(static_cast<u16>(WORLD_OPTIONS + 2 * o)); }
};

TEST_F(NewGame, WorldOptionsWrapAndChangeOnlyTheCurrentColumn) {
    const u16 start[4] = {0, 1, 1, 1};
    for (u16 o = 0; o < 4; ++o) ds_write16(static_cast<u16>(WORLD_OPTIONS + 2 * o), start[o]);
    // Up takes column 0 from 0 round to 2, Left goes from column 0 round to column 3, Down takes
    // that column from 1 to 2, and Enter accepts with result 0. Columns 1 and 2 must keep their
    // starting 1.
    input = {key(KEY_UP), key(KEY_LEFT), key(KEY_DOWN), key(KEY_ENTER)};
    EXPECT_EQ(call_world_options_choose(), 0);
    EXPECT_EQ(option(0), 2);                       // Up on value 0
    EXPECT_EQ(ds_read16(WORLD_OPTIONS_COLUMN), 3); // Left on column 0
    EXPECT_EQ(option(3), 2);
    EXPECT_EQ(option(1), 1);
    EXPECT_EQ(option(2), 1);
    // A click on a value of another column moves there; a click on the label row accepts.
    input = {click(90, 20), click(160, 190)};
    // The options and column of the first call are still in memory. The click at (90, 20) moves
    // from column 3 to column 1 and sets it from 1 to 0.
    EXPECT_EQ(call_world_options_choose(), 0);
    EXPECT_EQ(option(1), 0);
    EXPECT_EQ(ds_read16(WORLD_OPTIONS_COLUMN), 1);
    input = {key(KEY_ESCAPE)};
    EXPECT_EQ(call_world_options_choose(), 1);
    picture_result = 1; // no picture: back to the menu
    // The script is empty by now, so this call has to return 1 without waiting for input. Waiting
    // would run into the idle limit.
    EXPECT_EQ(call_world_options_choose(), 1);
}

TEST_F(NewGame, DifficultyWrapsAndTheToughestIsFramedInRed) {
    game_header_set_difficulty(0);
    // Left from level 0 wraps to 4, which shows five levels. The last frame is then colour 12,
    // where level 2 below gets 14.
    input = {key(KEY_LEFT), key(KEY_ENTER)};
    EXPECT_EQ(call_difficulty_choose(), 0);
    EXPECT_EQ(game_header_difficulty(), 4);
    ASSERT_FALSE(outlines.empty());
    EXPECT_EQ(outlines.back(), 12);
    // No Enter is queued, so the screen has to be both set and accepted by mouse. The first click
    // picks level 2, which also replaces the 4 left by the call before.
    input = {click(30, 110), click(10, 10)};
    EXPECT_EQ(call_difficulty_choose(), 0);
    EXPECT_EQ(game_header_difficulty(), 2);
    EXPECT_EQ(outlines.back(), 14);
}

TEST_F(NewGame, PowerFourOnlyWithTheHotSeat) {
    game_header_set_human_nation(0);
    // With the hot-seat word not set, the click at (150, 196) must change nothing: Up has moved 0
    // to 2, and Enter accepts that 2.
    input = {key(KEY_UP), click(150, 196), key(KEY_ENTER)};
    EXPECT_EQ(call_player_nation_choose(), 0);
    EXPECT_EQ(game_header_human_nation(), 2); // Up moves two; the bottom edge is no box
    // Down also moves by two and wraps within the four powers, so 2 goes to 0 and not to 4.
    input = {key(KEY_DOWN), key(KEY_ENTER)};
    EXPECT_EQ(call_player_nation_choose(), 0);
    EXPECT_EQ(game_header_human_nation(), 0);
    ds_write16(FLOW_HOT_SEAT, 1);
    // The same point that was ignored above now selects 4. Only the hot-seat word differs, so this
    // pair of clicks checks the condition and not the coordinates.
    input = {click(150, 196), click(50, 50)};
    EXPECT_EQ(call_player_nation_choose(), 0);
    EXPECT_EQ(game_header_human_nation(), 4);
}

// Here the two choosing screens are replaced by lambdas that store the difficulty and power
// members in the game header, as if the player had picked them. What remains under test is the
// order of the questions and what new_game_choose_settings writes from the answers.
class NewGameSettings : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;
    u16 difficulty = 1, power = 0;
    std::vector<u16> ticked; // the several-players dialog's ticked boxes (1-4)

    void SetUp() override {
        WorldTest::SetUp();
        fakes.take("difficulty_choose", 0, [this](const auto &) {
            game_header_set_difficulty(static_cast<u8>(difficulty));
            return 0;
        });
        fakes.take("player_nation_choose", 0, [this](const auto &) {
            game_header_set_human_nation(static_cast<i16>(power));
            return 0;
        });
        fakes.take("picture_load_into_surface", 6, [](const auto &) { return 1; });
        // The value only has to be non-zero to pass for a loaded message. The checkbox, run, value
        // and memory_free calls are replaced too, so none of them follows it.
        fakes.take("message_load", 0, [](const auto &) { return 0x12340000u; }, {"ax", "bx", "dx"});
        fakes.take("message_add_checkbox", 5);
        fakes.take("message_run", 2);
        // The third argument is the box being asked about. Boxes count from 1 and powers from 0,
        // so box 3 stands for power 2.
        fakes.take("message_element_value", 3, [this](const auto &a) -> u32 {
            for (const u16 t : ticked)
                if (t == a[2]) return 1;
            return 0;
        });
        fakes.take("memory_free", 2);
        // Starting gold of 500 tells the two outcomes apart: 0 afterwards means the powers were
        // set up, and 500 means they were left alone.
        for (u16 n = 0; n < 4; ++n) nation_set_gold_field(n, 500);
    }
    std::string leader(u16 n) const {
        char text[24];
        mem_read_string(DATA_SEGMENT, player_field(n, PLAYER_LEADER_NAME), text, sizeof text);
        return text;
    }
};

TEST_F(NewGameSettings, OnePlayerNamesTheLeaderAndReadsTheNationPages) {
    difficulty = 0;
    power = 2;
    // Answers are queued in the order the boxes open: the leader's name first, then one for each
    // of the two nation pages. The chosen power 2 is what gives the sections NATION2A and
    // NATION2B.
    boxes.answer_text("Isabel de la Mar");
    boxes.answer(0);
    boxes.answer(0);
    EXPECT_EQ(call_new_game_choose_settings(), 0);
    ASSERT_EQ(boxes.calls.size(), 3u);
    EXPECT_EQ(boxes.calls[0].section, "LEADERNAME");
    EXPECT_EQ(boxes.calls[0].argument, LEADER_NAME_LENGTH);
    EXPECT_EQ(boxes.calls[1].section, "NATION2A");
    EXPECT_EQ(boxes.calls[2].section, "NATION2B");
    EXPECT_EQ(leader(2), "Isabel de la Mar");
    // Difficulty 0 turns the tutorial tips on. The hot-seat test keeps the default difficulty 1
    // and expects them off.
    EXPECT_TRUE(game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS);
    for (u16 n = 0; n < 4; ++n) {
        EXPECT_EQ(player_controller(n), n == 2 ? PLAYER_HUMAN : PLAYER_COMPUTER);
        EXPECT_EQ(nation_gold_field(n), 0);
    }
    EXPECT_FALSE(game_header_game_flags() & GAME_FLAG_HOT_SEAT);
}

TEST_F(NewGameSettings, TwoTickedPowersMakeAHotSeatGame) {
    power = NEW_GAME_SEVERAL_PLAYERS;
    boxes.answer_text("Host");
    boxes.answer(0);
    boxes.answer(0);
    // Boxes 2 and 4 make powers 1 and 3 human. The header's human nation ends as 3, the last
    // ticked power and not the first.
    ticked = {2, 4};
    EXPECT_EQ(call_new_game_choose_settings(), 0);
    EXPECT_EQ(game_header_human_nation(), 3);
    const u8 controllers[4] = {PLAYER_COMPUTER, PLAYER_HUMAN, PLAYER_COMPUTER, PLAYER_HUMAN};
    for (u16 n = 0; n < 4; ++n) EXPECT_EQ(player_controller(n), controllers[n]) << n;
    EXPECT_TRUE(game_header_game_flags() & GAME_FLAG_HOT_SEAT);
    EXPECT_FALSE(game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS);
}

TEST_F(NewGameSettings, OneTickedPowerIsNoHotSeat) {
    power = NEW_GAME_SEVERAL_PLAYERS;
    boxes.answer_text("Host");
    boxes.answer(0);
    boxes.answer(0);
    // A single tick takes the same path through the dialog but stays below the two humans a
    // hot-seat game needs. Box 3 gives power 2, and the flag stays clear.
    ticked = {3};
    EXPECT_EQ(call_new_game_choose_settings(), 0);
    EXPECT_EQ(game_header_human_nation(), 2);
    EXPECT_FALSE(game_header_game_flags() & GAME_FLAG_HOT_SEAT);
}

TEST_F(NewGameSettings, EscapeWritesNothingOfThePowers) {
    // Replaces the fixture's chooser with one that reports Escape. The call must return 1 before
    // gold or controllers are touched, so the 500 and the fixture's own controllers are still
    // there.
    fakes.take("player_nation_choose", 0, [](const auto &) { return 1; });
    EXPECT_EQ(call_new_game_choose_settings(), 1);
    for (u16 n = 0; n < 4; ++n) EXPECT_EQ(nation_gold_field(n), 500);
    EXPECT_EQ(player_controller(0), PLAYER_HUMAN);
    EXPECT_EQ(player_controller(1), PLAYER_COMPUTER);
    // A cancelled name leaves them too.
    fakes.forget("player_nation_choose");
    fakes.take("player_nation_choose", 0, [](const auto &) { return 0; });
    // The -1 is the cancelled answer. The power screen has been accepted at this point, so this
    // checks that the set-up of the powers waits until the name is given too.
    boxes.answer_text("", -1);
    EXPECT_EQ(call_new_game_choose_settings(), 1);
    EXPECT_EQ(nation_gold_field(0), 500);
}

TEST_F(NewGameSettings, TheDemonstrationAsksNothing) {
    ds_write8(FLOW_DEMO_MODE, 1);
    fakes.take("ai_trial_settings", 0);
    // Returning the upper bound makes the draws predictable, so the power comes out as 3. No box
    // answers are queued, and difficulty_choose must not be called at all.
    fakes.take("random_between", 2, [](const auto &a) { return a[1]; });
    EXPECT_EQ(call_new_game_choose_settings(), 0);
    EXPECT_EQ(game_header_difficulty(), 2);
    EXPECT_EQ(game_header_human_nation(), 3);
    EXPECT_EQ(leader(3), "Leader 3");
    EXPECT_EQ(fakes.count("difficulty_choose"), 0u);
}

// Runs new_game_create itself with the settings, map generation, sound and screen calls replaced.
// Tests choose who plays through controllers and the level through difficulty.
class NewGameCreate : public WorldTest {
  protected:
    call_recorder fakes;
    u8 controllers[4] = {PLAYER_HUMAN, PLAYER_COMPUTER, PLAYER_COMPUTER, PLAYER_NOT_PLAYING};
    u8 difficulty = 4;

    void SetUp() override {
        WorldTest::SetUp();
        world.map({"~~~~~~", "~pppp~", "~pppp~", "~~~~~~"});
        for (const char *name :
             {"ostrell_audience_show", "mouse_pointer_hide", "mouse_pointer_unhide", "map_load",
              "map_clear_occupant_nations", "european_nations_init", "path_build_coarse_grid",
              "map_compute_site_values", "map_generate_villages", "sprite_arena_reload",
              "screen_clear", "random_reseed"})
            fakes.take(name, 0);
        fakes.take("map_load_size_and_allocate", 1);
        fakes.take("sound_command", 1);
        fakes.take("music_play_track", 1);
        fakes.take("map_generate", 1);
        fakes.take("palette_set", 2);
        fakes.take("voyage_step", 0, [](const auto &) { return 1; });
        // Each draw gives its lower bound, so the sixteen market volumes can be compared with one
        // fixed number.
        fakes.take("random_between", 2, [](const auto &a) { return a[0]; });
        // Creation depends on the level and the controllers, so the replacement has to write both
        // before it returns 0.
        fakes.take("new_game_choose_settings", 0, [this](const auto &) {
            game_header_set_difficulty(difficulty);
            for (u16 n = 0; n < 4; ++n) player_set_controller(n, controllers[n]);
            return 0;
        });
        for (u16 n = 0; n < 4; ++n) {
            // A non-zero relation shows which powers are cleared. The arrival squares differ by
            // power, (10, 20) up to (13, 23), so a unit's target tells whose arrival it was given.
            nation_set_relation_field(n, 5, 0x40);
            ds_write8(static_cast<u16>(nation_record_offset(n) + NATION_ARRIVAL_X),
                      static_cast<u8>(10 + n));
            ds_write8(static_cast<u16>(nation_record_offset(n) + NATION_ARRIVAL_Y),
                      static_cast<u8>(20 + n));
        }
    }
};

TEST_F(NewGameCreate, APowerStartsWithItsShipPioneersAndSoldiersUnderWay) {
    ASSERT_EQ(call_new_game_create(0), 0);
    EXPECT_EQ(map_width(), 58);
    EXPECT_EQ(map_height(), 72);
    EXPECT_EQ(map_tile_count(), 4176u);
    // These are the forces at difficulty 4. They are read as signed words, two bytes apart.
    const i16 force[4] = {47, 25, 14, 26};
    for (u16 k = 0; k < 4; ++k)
        EXPECT_EQ(static_cast<i16>(ds_read16(
                      game_header_field(static_cast<u16>(GAME_HEADER_CROWN_FORCE + 2 * k)))),
                  force[k]);
    for (u16 g = 0; g < 16; ++g)
        EXPECT_EQ(
            ds_read16(game_header_field(static_cast<u16>(GAME_HEADER_MARKET_BASE_VOLUME + 2 * g))),
            600);
    // The sixteen market draws come before the settings.
    std::size_t draws = 0;
    // The recorder keeps calls in order, so counting stops at the settings call. random_between is
    // matched by its beginning only, which allows for text after the name.
    for (const std::string &c : fakes.calls) {
        if (c == "new_game_choose_settings") break;
        if (c.rfind("random_between", 0) == 0) ++draws;
    }
    EXPECT_EQ(draws, 16u);
    EXPECT_EQ(game_header_year(), 1492);
    EXPECT_EQ(game_header_current_nation(), 0);
    EXPECT_EQ(game_header_game_options(), 0xC6);
    EXPECT_FALSE(game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS);

    // Three playing powers with three units each make 9. The ASSERT stops the test here, because
    // the loops below index units up to 8.
    ASSERT_EQ(game_header_unit_count(), 9); // power 3 does not play
    struct expected_unit {
        u8 type, orders, specialty;
    };
    // Each row is ship, Pioneers, Soldiers. A specialty of 28 in this table means the loop doesn't
    // compare it; only power 1's Pioneers (20) and power 2's Soldiers (21) are checked.
    const expected_unit per_power[3][3] = {
        {{13, 0, 28}, {2, 1, 28}, {1, 1, 28}},
        {{13, 0, 28}, {2, 1, 20}, {1, 1, 28}},
        {{13, 0, 28}, {2, 1, 28}, {1, 1, 21}},
    };
    for (u16 n = 0; n < 3; ++n)
        for (u16 k = 0; k < 3; ++k) {
            // Units are created power by power, so power 2's Soldiers are unit 3 * 2 + 2 = 8.
            const u16 u = static_cast<u16>(3 * n + k);
            EXPECT_EQ(unit_type(u), per_power[n][k].type) << n << " " << k;
            EXPECT_EQ(unit_nation(u), n);
            EXPECT_EQ(ds_read8(unit_record_offset(u) + UNIT_X), 228 + n);
            EXPECT_EQ(unit_orders(u), per_power[n][k].orders);
            EXPECT_EQ(unit_target_x(u), 10 + n);
            EXPECT_EQ(unit_target_y(u), 20 + n);
            if (per_power[n][k].specialty != 28) {
                EXPECT_EQ(unit_specialty(u), per_power[n][k].specialty) << n << " " << k;
            }
        }
    EXPECT_EQ(nation_relation_field(0, 5), 0);
    EXPECT_EQ(nation_relation_field(3, 5), 0x40); // not playing: kept
    EXPECT_EQ(ds_read16(0x017C), 12);             // the last playing power's arrival
    EXPECT_EQ(ds_read16(0x017E), 22);
    EXPECT_EQ(fakes.count("ostrell_audience_show"), 1u);
}

TEST_F(NewGameCreate, AllFourPlayingAtTheEasiestLevel) {
    controllers[3] = PLAYER_COMPUTER;
    difficulty = 0;
    ASSERT_EQ(call_new_game_create(0), 0);
    ASSERT_EQ(game_header_unit_count(), 12);
    // Unit 9 is 3 * 3 + 0, the first unit of power 3. Its ship is type 14 where the other powers
    // have 13.
    EXPECT_EQ(unit_type(9), 14);      // power 3's Merchantman
    EXPECT_EQ(unit_specialty(2), 21); // the human's Soldiers at difficulty 0
    // Against the 47, 25, 14 and 26 of difficulty 4, four levels add 32, 20, 12 and 24. That fits
    // an even growth of 8, 5, 3 and 6 a level.
    const i16 force[4] = {15, 5, 2, 2};
    for (u16 k = 0; k < 4; ++k)
        EXPECT_EQ(static_cast<i16>(ds_read16(
                      game_header_field(static_cast<u16>(GAME_HEADER_CROWN_FORCE + 2 * k)))),
                  force[k]);
}

TEST_F(NewGameCreate, ACancelledSettingMakesNoMap) {
    // A settings result of 1 has to come straight back as creation's result, before any map is
    // made.
    fakes.take("new_game_choose_settings", 0, [](const auto &) { return 1; });
    EXPECT_EQ(call_new_game_create(0), 1);
    EXPECT_EQ(fakes.count("map_generate"), 0u);
    EXPECT_EQ(fakes.count("mouse_pointer_unhide"), 0u); // no mouse in the fixture
    fakes.forget("new_game_choose_settings");
    fakes.take("new_game_choose_settings", 0);
    // Argument 1 takes the path that loads a map. When the load reports 1, creation returns 2 and
    // the word at 0x0158 turns up in FLOW_EXIT_VALUE.
    fakes.take("map_load", 0, [](const auto &) { return 1; });
    ds_write16(0x0158, 3);
    EXPECT_EQ(call_new_game_create(1), 2);
    EXPECT_EQ(ds_read16(FLOW_EXIT_VALUE), 3);
}

} // namespace
