// The dialog loop with keys queued in the emulated BIOS keyboard buffer and a scripted mouse,
// the show functions, and the keyboard and mouse helpers.
#include "message_fixture.h"

#include "glue_input_helpers.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_layout.h"
#include "glue_message_show.h"
#include "input_helpers.h"
#include "message_dialog.h"
#include "message_show.h"

#include <string>

using namespace message_test;

namespace {

constexpr u16 KEY_ENTER = 13, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_BACKSPACE = 8;
// Codes from 256 up are keys without a character. MessageTest::key() takes off 256 and puts the
// rest in the high byte, so Down, 336, is queued as 5000h and F1, 315, as 3B00h.
constexpr u16 KEY_F1 = 315, KEY_UP = 328, KEY_DOWN = 336;

class MessageDialog : public MessageTest {
  protected:
    // Loads and runs a section; the message stays for the test to read.
    i16 run(const char *section, const char *file = "TEST", u16 default_choice = 0) {
        last = load(section, default_choice, file);
        EXPECT_TRUE(last) << section;
        // EXPECT_TRUE does not leave the function, so a failed load has to return here before a
        // null message reaches the dialog loop.
        if (!last) return 0;
        return static_cast<i16>(call_message_run(last));
    }
    far_pointer last = 0;
};

TEST_F(MessageDialog, KeysAndTheirAnswers) {
    const struct {
        const char *what;
        const char *section;
        std::vector<u16> keys;
        i16 answer;
    } rows[] = {
        {"Enter takes the default", "LANDFALL", {KEY_ENTER}, 1},
        {"Escape", "LANDFALL", {KEY_ESCAPE}, -1},
        {"Down, Enter", "LANDFALL", {KEY_DOWN, KEY_ENTER}, 2},
        {"Up from the first wraps to the last", "CHOICES", {KEY_UP, KEY_SPACE}, 3},
        {"a hot key, small letters too", "CHOICES", {'g'}, 3},
        {"a key without a meaning is dropped", "CHOICES", {'z', KEY_DOWN, KEY_ENTER}, 2},
        {"a plain box ends on any key but Up and Down", "PLAIN", {KEY_UP, KEY_DOWN, 'x'}, 0},
        {"a plain box and Escape", "PLAIN", {KEY_ESCAPE}, -1},
        {"F1 without help does nothing", "CHOICES", {KEY_F1, KEY_ENTER}, 1},
    };
    for (const auto &r : rows) {
        message_machine::key_schedule.clear();
        int pass = 0;
        // Key n is queued in pass n: {KEY_UP, KEY_SPACE} becomes {1, KEY_UP}, {2, KEY_SPACE}. With
        // one key a pass, the number of passes tells which key ended the dialog.
        for (u16 k : r.keys) message_machine::key_schedule.push_back({++pass, k});
        // pass_counter() looks for an equal pass number, so a count carried over from the row
        // before would leave this row's keys unqueued.
        message_machine::passes = 0;
        const char *file = std::string(r.section) == "LANDFALL" ? "GAME" : "TEST";
        EXPECT_EQ(run(r.section, file), r.answer) << r.what;
        EXPECT_EQ(ds_read16(MESSAGE_HELP_REQUESTED), 0) << r.what;
        // The dialog must end on its last key and no sooner. For the plain box this shows that Up
        // and Down were taken without ending it, which the answer 0 alone would not.
        EXPECT_EQ(message_machine::passes, static_cast<int>(r.keys.size())) << r.what;
    }
}

TEST_F(MessageDialog, HelpWithF1AndWithARightClick) {
    ds_write16(MESSAGE_HELP_ALLOWED, 1);
    keys({KEY_DOWN, KEY_F1});
    EXPECT_EQ(run("CHOICES"), 2);
    EXPECT_EQ(ds_read16(MESSAGE_HELP_REQUESTED), 1);
    EXPECT_EQ(ds_read16(MESSAGE_HELP_ALLOWED), 0) << "reset when the dialog ends";

    // A right click on the second row: the row's element, and help.
    ds_write16(MESSAGE_HELP_ALLOWED, 1);
    last = load("CHOICES", 0, "TEST");
    // Laid out ahead of the run because the click needs the box's place, which is read from the
    // message just below.
    call_message_layout(last);
    const i16 x = static_cast<i16>(message_int(last, MESSAGE_BOX_X) + 10);
    // One row is FONT_HEIGHT + 3 high, so this is two pixels into the second row, the one with id
    // 2.
    const i16 y = static_cast<i16>(message_int(last, MESSAGE_CHOICE_Y) + FONT_HEIGHT + 3 + 2);
    message_machine::mouse_script = {{x, y, 0}, {x, y, 2}, {x, y, 0}};
    EXPECT_EQ(static_cast<i16>(call_message_run(last)), 2);
    EXPECT_EQ(ds_read16(MESSAGE_HELP_REQUESTED), 1);
}

TEST_F(MessageDialog, ClickOutsideRemovesTheSelection) {
    // Pass 1 presses outside the box, pass 2 releases: no element is left selected, so the
    // Enter of pass 3 does nothing; Down in pass 4 selects the first again, Enter takes it.
    message_machine::mouse_script = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    // The first mouse step is used up before pass 1, so the press falls in pass 1 and the release
    // in pass 2. The keys have fixed passes to come after both.
    message_machine::key_schedule = {{3, KEY_ENTER}, {4, KEY_DOWN}, {5, KEY_ENTER}};
    EXPECT_EQ(run("CHOICES"), 1);
    // The pass count is the real check: had the first element stayed selected, the Enter of pass 3
    // would have given the same answer, 1, two passes earlier.
    EXPECT_EQ(message_machine::passes, 5);
}

TEST_F(MessageDialog, CheckBoxes) {
    call_message_clear_flags();
    call_message_set_flag(1, 1);
    // A hot key ticks its box without ending; Space ticks the selected one; Enter ends.
    keys({'i', KEY_DOWN, KEY_SPACE, KEY_ENTER});
    EXPECT_EQ(run("GAMEOPTIONS"), 8) << "the selected element's id";
    // Flag n is bit n - 1. Flag 1 was set beforehand (01h), 'i' ticks the seventh element and
    // selects it (40h), and Down with Space ticks the eighth (80h).
    EXPECT_EQ(ds_read16(MESSAGE_CHECKBOX_FLAGS), 0x01 | 0x40 | 0x80);
    EXPECT_NE(call_message_flag(7), 0);

    // A click outside the box ends a check-box dialog.
    message_machine::key_schedule.clear();
    message_machine::passes = 0;
    message_machine::mouse_script = {{0, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    run("GAMEOPTIONS");
    // It ends in the pass of the release. The same click in ClickOutsideRemovesTheSelection leaves
    // a box without check boxes running.
    EXPECT_EQ(message_machine::passes, 2);
}

TEST_F(MessageDialog, DisabledElementsAreSkippedAndAllDisabledStayOnTheHead) {
    last = load("CHOICES", 0, "TEST");
    // Disabling has to come between loading and running, so this test calls the two itself. With
    // the second element out, Down goes from the first straight to the third.
    call_message_element_set_disabled(last, 2, 1);
    keys({KEY_DOWN, KEY_ENTER});
    EXPECT_EQ(static_cast<i16>(call_message_run(last)), 3);

    last = load("CHOICES", 0, "TEST");
    for (u16 id = 1; id <= 3; ++id) call_message_element_set_disabled(last, id, 1);
    keys({KEY_DOWN, KEY_ESCAPE});
    EXPECT_EQ(static_cast<i16>(call_message_run(last)), -1);
    // The selection is a far pointer to the element, not its id, and can still be read after the
    // dialog has ended. With nothing to choose, Down leaves it on the first element.
    EXPECT_EQ(message_far(last, MESSAGE_SELECTED_ELEMENT), element(last, 0));
    last = load("CHOICES", 0, "TEST");
    for (u16 id = 1; id <= 3; ++id) call_message_element_set_disabled(last, id, 1);
    keys({KEY_UP, KEY_ESCAPE});
    call_message_run(last);
    // Up with everything disabled leaves the selection on the third element, not the first.
    EXPECT_EQ(message_far(last, MESSAGE_SELECTED_ELEMENT), element(last, 2));
}

TEST_F(MessageDialog, AutomaticPlayGivesUpAfter120Ticks) {
    ds_write16(MESSAGE_AUTOMATIC_PLAY, 1);
    EXPECT_EQ(run("CHOICES"), 1) << "the selected element's id";
    EXPECT_GT(message_machine::passes, 1);
    // The fake clock moves on at every reading, so 120 ticks are over in fewer than 121 passes.
    EXPECT_LT(message_machine::passes, 121);
    ds_write16(MESSAGE_AUTOMATIC_PLAY, 0);
    message_machine::trial = true;
    message_machine::passes = 0;
    EXPECT_EQ(run("CHOICES", "TEST", 2), 2) << "an AI trial ends after one pass";
    EXPECT_EQ(message_machine::passes, 1);
}

TEST_F(MessageDialog, TextInputTypesIntoTheField) {
    // The default text is replaced by the first typed character; Backspace and the length.
    name("Roanoke", 7);
    // Eight letters go to a field of seven: the 'y' is refused, which leaves "Bostonx", and
    // Backspace takes off the 'x'. Were the 'y' accepted, "Bostonx" would be the result.
    keys({'B', 'o', 's', 't', 'o', 'n', 'x', 'y', KEY_BACKSPACE, KEY_ENTER});
    EXPECT_EQ(
        call_message_show_text_input(name("COLONY", 2), name("GAME", 3), name("Roanoke", 7), 7), 0);
    EXPECT_EQ(far_text(ds_far(TEXT_INPUT_TEXT)), "Boston");
    EXPECT_EQ(ds_read16(TEXT_INPUT_MODE), 0);

    // Escape still copies the field's text.
    keys({'S', 'a', KEY_ESCAPE});
    EXPECT_EQ(
        static_cast<i16>(call_message_show_text_input(name("COLONY", 2), name("GAME", 3), 0, 10)),
        -1);
    EXPECT_EQ(far_text(ds_far(TEXT_INPUT_TEXT)), "Sa");
}

TEST_F(MessageDialog, NumberInputKeepsTheLow16Bits) {
    keys({'9', '9', '9', '9', '9', KEY_ENTER});
    EXPECT_EQ(
        call_message_show_number_input(name("COLONY", 2), name("GAME", 3), static_cast<u16>(-5)),
        0);
    // 99999 - 65536 = 34463, which as a signed word is 34463 - 65536 = -31073.
    EXPECT_EQ(static_cast<i16>(ds_read16(MESSAGE_LAST_NUMBER)), -31073);
    keys({KEY_ENTER});
    call_message_show_number_input(name("COLONY", 2), name("GAME", 3), static_cast<u16>(-5));
    EXPECT_EQ(far_text(ds_far(TEXT_INPUT_TEXT)), "-5");
}

TEST_F(MessageDialog, DebugWarningShowsSignedWords) {
    keys({KEY_ENTER});
    EXPECT_EQ(call_debug_warning(name("Bad data", 4), 1, 0xFFFF, 0x9C40), 0);
    EXPECT_EQ(slot(0), "Bad data");
    EXPECT_EQ(static_cast<i32>(ds_read32(message_number_slot(1))), -1);
    // The words are widened with their sign: 9C40h is 40000 unsigned, and 40000 - 65536 = -25536.
    EXPECT_EQ(static_cast<i32>(ds_read32(message_number_slot(2))), -25536);
}

// ---- the mouse record ----

struct poll_row {
    const char *what;
    mouse_step mouse;
    // What the record must hold after the poll that reads this row's mouse state.
    u16 pressed, held, released, event, active;
};

class MouseRecord : public MessageTest {};

TEST_F(MouseRecord, PressReleaseAndIdlePolls) {
    message_machine::mouse_script = {{10, 10, 0}};
    call_mouse_reset_events();
    // FFFFh is no position on the screen, so the first poll counts as a move although the mouse
    // has stayed at 10, 10.
    EXPECT_EQ(ds_read16(MOUSE_RECORD_PREVIOUS_X), 0xFFFF);
    // The order of the rows matters, as each poll is judged against the one before. A button that
    // is merely held makes no event, and the record stays active through the release.
    const poll_row rows[] = {
        {"the first poll after a reset sees a move", {10, 10, 0}, 0, 0, 0, 1, 0},
        {"press", {10, 10, 1}, 1, 1, 0, 1, 1},
        {"held", {10, 10, 1}, 0, 1, 0, 0, 1},
        {"release", {10, 10, 0}, 0, 0, 1, 1, 1},
        {"idle", {10, 10, 0}, 0, 0, 0, 0, 0},
        {"move", {12, 10, 0}, 0, 0, 0, 1, 0},
    };
    for (const auto &r : rows) {
        message_machine::mouse_script = {r.mouse};
        call_mouse_poll();
        EXPECT_EQ(ds_read16(MOUSE_RECORD_PRESSED), r.pressed) << r.what;
        EXPECT_EQ(ds_read16(MOUSE_RECORD_HELD), r.held) << r.what;
        EXPECT_EQ(ds_read16(MOUSE_RECORD_RELEASED), r.released) << r.what;
        EXPECT_EQ(ds_read16(MOUSE_RECORD_EVENT), r.event) << r.what;
        EXPECT_EQ(ds_read16(MOUSE_RECORD_ACTIVE), r.active) << r.what;
        EXPECT_EQ(ds_read32(MOUSE_RECORD_POLL_TICKS) != 0, true) << r.what;
    }
    message_machine::mouse_script = {{12, 10, 2}};
    call_mouse_poll();
    EXPECT_EQ(ds_read16(MOUSE_RECORD_RIGHT), 1) << "a press without the left button";
}

TEST_F(MouseRecord, ButtonHeldAcrossAResetMakesNoEvents) {
    message_machine::mouse_script = {{5, 5, 1}};
    call_mouse_reset_events();
    message_machine::mouse_script = {{5, 5, 1}, {5, 5, 0}, {5, 5, 1}};
    call_mouse_poll();
    EXPECT_EQ(ds_read16(MOUSE_RECORD_PRESSED), 0);
    // The button was already down at the reset, so neither that nor letting it go counts; only the
    // next press does.
    call_mouse_poll();
    EXPECT_EQ(ds_read16(MOUSE_RECORD_RELEASED), 0) << "held was cleared by the reset";
    call_mouse_poll();
    EXPECT_EQ(ds_read16(MOUSE_RECORD_PRESSED), 1) << "pressed again";
}

TEST_F(MouseRecord, PointerSnapIsUndoneOnlyWhenNothingMovedIt) {
    ds_write16(MOUSE_RECORD_X, 10);
    ds_write16(MOUSE_RECORD_Y, 10);
    // A snap is pending from the true position 50, 60 to 10, 10. The record still stands at 10,
    // 10, so the poll puts the true position back before it looks for a move.
    pointer_snap = {1, 10, 10, 50, 60};
    message_machine::mouse_script = {{50, 60, 0}};
    call_mouse_poll();
    EXPECT_EQ(pointer_snap.pending, 0);
    EXPECT_EQ(ds_read16(MOUSE_RECORD_PREVIOUS_X), 50);
    EXPECT_EQ(ds_read16(MOUSE_RECORD_EVENT), 0) << "the true position is no move";

    // The record is now one pixel away from the snapped place, so something else has moved the
    // pointer and 11 must stay, although the mouse still reads 50, 60.
    ds_write16(MOUSE_RECORD_X, 11);
    pointer_snap = {1, 10, 10, 50, 60};
    call_mouse_poll();
    EXPECT_EQ(ds_read16(MOUSE_RECORD_PREVIOUS_X), 11);
    pointer_snap = {0, 0, 0, 0, 0};
}

TEST_F(MouseRecord, WaitForKeyOrClick) {
    // A key read in the same pass as a release wins.
    message_machine::mouse_script = {{5, 5, 0}, {5, 5, 1}, {5, 5, 0}};
    message_machine::key_schedule = {{2, 'k'}};
    EXPECT_EQ(call_wait_for_key_or_click(), 'k');
    // Otherwise 'k' would be queued again in pass 2 of the next wait and hide the click's answer.
    message_machine::key_schedule.clear();
    // A click alone gives 0, on the release.
    message_machine::passes = 0;
    message_machine::mouse_script = {{5, 5, 0}, {5, 5, 1}, {5, 5, 0}};
    EXPECT_EQ(call_wait_for_key_or_click(), 0);
    EXPECT_EQ(message_machine::passes, 2);
    // Automatic play gives up; an AI trial returns after one pass.
    ds_write16(MESSAGE_AUTOMATIC_PLAY, 1);
    message_machine::passes = 0;
    EXPECT_EQ(call_wait_for_key_or_click(), 0);
    EXPECT_GT(message_machine::passes, 1);
    ds_write16(MESSAGE_AUTOMATIC_PLAY, 0);
    message_machine::trial = true;
    message_machine::passes = 0;
    EXPECT_EQ(call_wait_for_key_or_click(), 0);
    EXPECT_EQ(message_machine::passes, 1);
}

TEST_F(MouseRecord, KeyboardHelpersEmptyTheBuffer) {
    key('a');
    key('b');
    call_keyboard_flush();
    EXPECT_EQ(mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD),
              mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL));
    key('a');
    // One plain and one extended key, as they are stored differently: 'a' as 0061h, F1 as 3B00h
    // with a zero low byte.
    key(KEY_F1);
    call_keys_discard();
    EXPECT_EQ(mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_HEAD),
              mem_read16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL));
}

} // namespace
