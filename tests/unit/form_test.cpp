// Forms, their pull-downs and the menu bar built from the built-in MENU.TXT, on the text boxes'
// test machine (keys through the BIOS buffer one per pass, a scripted mouse); the bar's drawing
// is recorded instead of drawn.
#include "message_fixture.h"

#include "call_recorder.h"
#include "form.h"
#include "form_pulldown.h"
#include "game_header.h"
#include "glue_form.h"
#include "glue_form_pulldown.h"
#include "glue_input_helpers.h"
#include "glue_memory.h"
#include "glue_menu_bar.h"
#include "glue_option_dialogs.h"
#include "menu_bar.h"
#include "option_dialogs.h"
#include "path_local.h"
#include "settings.h"

#include <memory>
#include <string>
#include <vector>

using namespace message_test;
using kestu_test::call_recorder;

namespace {

constexpr u16 KEY_ENTER = 13, KEY_ESCAPE = 27;
// Keys without an ASCII code are 256 plus the BIOS scan code: Up is 256 + 48h = 328. The Alt
// letters below are made the same way.
constexpr u16 KEY_UP = 328, KEY_DOWN = 336, KEY_LEFT = 331, KEY_RIGHT = 333;
constexpr u16 KEY_ALT_A = 256 + 0x1E, KEY_ALT_B = 256 + 0x30, KEY_ALT_G = 256 + 0x22;
constexpr u16 BAR_Y = 3; // a point on the bar

// Alt held (BIOS flags bit 3) during given passes, counted like the key schedule.
std::vector<int> alt_passes;
// The fixture's own hook for each pass, kept so that pass_with_alt can run it before adding the
// Alt key.
void (*fixture_pass)() = nullptr;
// The fixture's hook runs first, so the pass number compared here is the one it leaves. The flags
// are written anew in each pass: an Alt set before a loop starts lasts only until pass 1 unless
// that pass is listed too.
void pass_with_alt() {
    fixture_pass();
    bool held = false;
    for (int p : alt_passes) held = held || p == message_machine::passes;
    mem_write8(0x40, FORM_BIOS_KEY_FLAGS, held ? FORM_ALT_HELD : 0);
}

// Each test starts with MENU.TXT in place, the fixed-size screen mode and no remembered
// right-aligned items. The form code itself runs unchanged; only calls named to the recorder are
// replaced.
class FormTest : public MessageTest {
  protected:
    void SetUp() override {
        MessageTest::SetUp();
        copy_builtin("MENU.TXT");
        // The mode is a global that outlives the test, so TearDown puts the saved value back.
        saved_resizable = resizable_mode;
        resizable_mode = 0;
        // The slots of the right-aligned items lie outside the forms. They are cleared before and
        // after each test, so that no slot still names an item of an earlier test's form.
        form_reset_right_items();
        // The base SetUp must have put its own hook in place by now. Were pass_with_alt still
        // installed here, it would be saved as its own predecessor and call itself without end.
        fixture_pass = message_needs.music_update;
        message_needs.music_update = pass_with_alt;
        alt_passes.clear();
        mem_write8(0x40, FORM_BIOS_KEY_FLAGS, 0);
        fakes = std::make_unique<call_recorder>();
        fakes->take("form_draw_bar", 5);
    }
    void TearDown() override {
        fakes.reset();
        resizable_mode = saved_resizable;
        form_reset_right_items();
        MessageTest::TearDown();
    }
    static far_pointer text(const char *t, u16 slot) { return ds_far(name(t, slot)); }
    static far_pointer new_form() { return call_form_create(4000, far_make(TINY_SEGMENT, 0)); }
    static far_pointer item(far_pointer form, i16 id) { return call_form_find_item(form, id); }
    static i16 x_of(far_pointer form, i16 id) { return form_int(item(form, id), ITEM_X); }
    static i16 width_of(far_pointer form, i16 id) { return form_int(item(form, id), ITEM_WIDTH); }
    // Alpha: One, a divider, Two, Three (disabled); Beta: Four; Gamma (hidden): Five;
    // Delta: Six.
    far_pointer sample_form() {
        // Ids and positions differ on purpose. The divider has id 0 and takes Alpha's second line,
        // so Two (id 2) is the third line and Three (id 3) the fourth. Tests compare results by id
        // and rectangles by line count.
        const far_pointer f = new_form();
        call_form_add_item(f, text("~Alpha", 0), 1, 0);
        call_form_add_item(f, text("~Beta", 0), 2, 0);
        call_form_add_item(f, text("~Gamma", 0), 3, 0);
        call_form_add_item(f, text("~Delta", 0), 4, 0);
        call_form_add_option(f, 1, text("~One", 0), 1);
        call_form_add_option(f, 1, text("", 0), 0);
        call_form_add_option(f, 1, text("~Two", 0), 2);
        call_form_add_option(f, 1, text("T~hree", 0), 3);
        call_form_option_set_disabled(f, 3, 1);
        call_form_add_option(f, 2, text("~Four", 0), 4);
        call_form_add_option(f, 3, text("~Five", 0), 5);
        call_form_add_option(f, 4, text("~Six", 0), 6);
        // Hiding the item leaves its option in the form, so tests can check that Five is passed
        // over although it exists and is enabled.
        call_form_item_set_hidden(f, 3, 1);
        return f;
    }
    // Runs a pull-down check with keys one per pass and the mouse script; the form's result.
    static u16 result(far_pointer form) { return form_word(form, FORM_RESULT); }

    std::unique_ptr<call_recorder> fakes;
    int saved_resizable = 1;
};

TEST_F(FormTest, ItemsArePlacedAfterEachOtherAndRightAlignedItemsAtTheEdge) {
    const far_pointer f = new_form();
    ASSERT_TRUE(f);
    call_form_add_item(f, text("~GAME", 0), 1, 0);
    call_form_add_item(f, text("~VIEW", 0), 2, 0);
    // Nine 4-pixel letters and a 2-pixel blank: 38 pixels, 40 with the margins.
    call_form_add_item(f, text("ABCDEFGHI ", 0), 7, 1);
    // The first title stands at 12, and each later one 12 pixels after the end of the title before
    // it.
    EXPECT_EQ(x_of(f, 1), 12);
    EXPECT_EQ(x_of(f, 2), x_of(f, 1) + width_of(f, 1) + 12);
    ASSERT_EQ(width_of(f, 7), 40);
    // A right-aligned item ends 12 pixels before the edge of the 320-pixel screen: 320 - 12 - 40 =
    // 268.
    EXPECT_EQ(x_of(f, 7), 268);
    EXPECT_EQ(form_word(f, FORM_ITEM_COUNT), 3);
    // Items are linked backwards as well as forwards, and each points to its form; code that is
    // given only an item relies on both.
    EXPECT_EQ(form_far(item(f, 2), ITEM_PREVIOUS), item(f, 1));
    EXPECT_EQ(form_far(item(f, 1), ITEM_FORM), f);
}

TEST_F(FormTest, WhileResizableARightItemFollowsTheVisibleItems) {
    resizable_mode = 1;
    const far_pointer f = new_form();
    call_form_add_item(f, text("~GAME", 0), 1, 0);
    call_form_add_item(f, text("~VIEW", 0), 2, 0);
    call_form_add_item(f, text("~PEDIA", 0), 3, 1);
    const i16 after_view = static_cast<i16>(x_of(f, 2) + width_of(f, 2) + 12);
    EXPECT_EQ(x_of(f, 3), after_view);
    // Hiding VIEW takes out its width and its gap, and PEDIA moves left at once without being
    // added again. Showing VIEW must bring back exactly the earlier place.
    call_form_item_set_hidden(f, 2, 1);
    EXPECT_EQ(x_of(f, 3), x_of(f, 1) + width_of(f, 1) + 12);
    call_form_item_set_hidden(f, 2, 0);
    EXPECT_EQ(x_of(f, 3), after_view);
}

TEST_F(FormTest, AFifthRightItemTakesSlotZero) {
    resizable_mode = 1;
    const far_pointer f = new_form();
    for (i16 id = 1; id <= 5; ++id) call_form_add_item(f, text("~R", 0), id, 1);
    // There are four slots, and the fifth item wraps round to slot 0. Item 1 loses its slot, while
    // slots 1 to 3 keep items 2 to 4.
    EXPECT_EQ(form_right_item_slot(0), item(f, 5));
    for (int s = 1; s < 4; ++s)
        EXPECT_EQ(form_right_item_slot(s), item(f, static_cast<i16>(s + 1)));
    // The first item is no longer placed again: hiding others leaves it where it stands.
    const i16 first_x = x_of(f, 1);
    call_form_item_set_hidden(f, 2, 1);
    EXPECT_EQ(x_of(f, 1), first_x);
}

TEST_F(FormTest, HotKeysOfTexts) {
    // The expected key is either a character code, with letters in upper case, or 256 plus a scan
    // code for a function key.
    struct row {
        const char *text;
        u16 key;
    };
    // With several marks the last one decides: "~First and last ~x" gives X, and in the space
    // bar's text the last mark stands before a blank, hence 32. Texts beginning with "~F~" and a
    // digit follow the function-key rule instead.
    std::vector<row> rows = {
        {"~View Mode", 86},
        {"~view Mode", 86},
        {"Zoom In#   ~Z", 90},
        {"Skip (~s~p~a~c~e~ bar)", 32},
        {"Dismiss Unit (~s~h~i~f~t~-~D)", 68},
        {"a lone ~f", 70},
        {"~First and last ~x", 88},
        {"no mark", 0},
        {"", 0},
        {"~F~1~0 Score", 324},
        {"~F~0~1~0 Test Counts", 349},
        {"~F~0~0~1~0 Ten", 359},
        // Too short to name a shifted key: the plain rule, and nothing after the text is read.
        {"~F~0", '0'},
    };
    // The digits 1 to 9 are run through the three function-key forms; the number 10 needs two
    // marked digits and has its own rows above.
    static const char *const digits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The rows keep bare pointers into these strings. All 27 are therefore made before the first
    // c_str is taken, since a growing vector moves its strings and can leave earlier pointers
    // dangling.
    std::vector<std::string> made;
    for (int i = 0; i < 9; ++i) {
        made.push_back(std::string("~F~") + digits[i] + " x");
        made.push_back(std::string("~F~0~") + digits[i] + " x");
        made.push_back(std::string("~F~0~0~") + digits[i] + " x");
    }
    for (int i = 0; i < 9; ++i) {
        // Digit 1 gives 315 (256 + 3Bh, F1), with one zero before it 340 (Shift+F1) and with two
        // zeros 350 (Ctrl+F1). The other digits count up from there, to 323, 348 and 358 for digit
        // 9.
        rows.push_back({made[3 * i].c_str(), static_cast<u16>(315 + i)});
        rows.push_back({made[3 * i + 1].c_str(), static_cast<u16>(340 + i)});
        rows.push_back({made[3 * i + 2].c_str(), static_cast<u16>(350 + i)});
    }
    for (const row &r : rows) EXPECT_EQ(call_form_text_hotkey(text(r.text, 2)), r.key) << r.text;
    // Bytes after the terminator are never read as part of a short function-key text.
    const u16 at = name("~F~0", 2);
    // The text is four bytes long with its terminator at offset 4, so this '0' stands just behind
    // the end. The answer must be the same as without it.
    ds_write8(static_cast<u16>(at + 5), '0');
    EXPECT_EQ(call_form_text_hotkey(ds_far(at)), '0');
}

TEST_F(FormTest, TextsAreMeasuredWithoutTheirFirstMarkAndCutAt79) {
    const far_pointer f = new_form();
    const far_pointer style = form_list_style(f);
    // "~F~1 Land Survey" is measured as "F~1 Land Survey": letters 4 pixels, blanks 2, and
    // the second '~' with its glyph.
    EXPECT_EQ(call_form_text_width(style, text("~F~1 Land Survey", 2)), 13 * 4 + 2 * 2);
    EXPECT_EQ(call_form_text_width(style, text("~F~1", 2)), 12);
    const std::string long_text(120, 'W');
    // Only 79 of the 120 letters count, 316 pixels in all, and the option added below stores the
    // same 79 characters, so the measured and the kept text agree.
    EXPECT_EQ(call_form_text_width(style, text(long_text.c_str(), 2)), 79 * 4);
    call_form_add_item(f, text("~M", 0), 1, 0);
    const far_pointer o = call_form_add_option(f, 1, text(long_text.c_str(), 2), 9);
    EXPECT_EQ(far_text(form_far(o, OPTION_TEXT)).size(), 79u);
    // A divider is disabled from the start and has no hot key; a narrow list keeps 10.
    const far_pointer d = call_form_add_option(f, 1, text("", 2), 0);
    EXPECT_EQ(form_option_flags(d), OPTION_DISABLED);
    EXPECT_EQ(form_word(d, OPTION_HOT_KEY), 0);
    call_form_add_item(f, text("~N", 0), 2, 0);
    call_form_add_option(f, 2, text("", 2), 0);
    // This list has nothing but a divider, whose empty text would give it no width of its own.
    EXPECT_EQ(form_int(item(f, 2), ITEM_LIST_WIDTH), 10);
    EXPECT_FALSE(call_form_add_option(f, 5, text("x", 2), 1)) << "no item 5";
}

TEST_F(FormTest, OptionFlagsAndTheirBulkClears) {
    const far_pointer f = sample_form();
    // One option is hidden and another disabled, so that each bulk call can be seen to clear its
    // own flag and leave the other: enabling everything must not bring a hidden option back.
    call_form_option_set_hidden(f, 4, 1);
    call_form_option_set_disabled(f, 6, 1);
    EXPECT_EQ(form_option_flags(call_form_find_option(f, 4)), OPTION_HIDDEN);
    call_form_enable_all_options(f);
    EXPECT_EQ(form_option_flags(call_form_find_option(f, 6)), 0);
    EXPECT_EQ(form_option_flags(call_form_find_option(f, 4)), OPTION_HIDDEN);
    // Id 0 finds the divider, which started out disabled. After the bulk call it counts as enabled
    // like the others.
    EXPECT_EQ(form_option_flags(call_form_find_option(f, 0)), 0) << "the divider too";
    call_form_show_all_options(f);
    EXPECT_EQ(form_option_flags(call_form_find_option(f, 4)), 0);
    // An unknown id gives a null pointer when searched for and a false result when hidden, without
    // an error.
    EXPECT_FALSE(call_form_find_option(f, 77));
    EXPECT_FALSE(call_form_item_set_hidden(f, 77, 1));
}

TEST_F(FormTest, TheListRectangle) {
    const far_pointer f = sample_form();
    // Six words for the results: x, y, width, height and two more, passed as data-segment offsets
    // because the routine writes its answers through them.
    stack_frame v(12);
    const auto rect = [&](far_pointer it) {
        call_form_item_dropdown_rectangle(it, v.at(0), v.at(2), v.at(4), v.at(6), v.at(8),
                                          v.at(10));
        std::vector<i16> out;
        for (u16 k = 0; k < 12; k += 2) out.push_back(static_cast<i16>(ds_read16(v.at(k))));
        return out;
    };
    const far_pointer alpha = item(f, 1);
    const i16 lw = form_int(alpha, ITEM_LIST_WIDTH);
    EXPECT_EQ(rect(alpha), (std::vector<i16>{12, 9, static_cast<i16>(lw + 2), 37, 13, 13}))
        << "y 9 and 8K + 5 high";
    // Too far right: moved left so that its last column is the screen width - 3.
    form_set_word(alpha, ITEM_X, 300);
    // The width is the list width + 2, so the last column is x + width - 1 = 317 when x is 320 -
    // list width - 4.
    EXPECT_EQ(rect(alpha)[0], 320 - lw - 4);
    // Too tall: moved up so that its last row is the screen's last row.
    for (i16 i = 0; i < 20; ++i) call_form_add_option(f, 4, text("~x", 2), 50);
    // Delta now has 21 options and is 173 rows high. From y 9 it ends at row 181, so it need not
    // move.
    const std::vector<i16> tall = rect(item(f, 4));
    EXPECT_EQ(tall[3], 8 * 21 + 5);
    EXPECT_EQ(tall[1], 9);
    for (i16 i = 0; i < 3; ++i) call_form_add_option(f, 4, text("~x", 2), 50);
    // With 24 options the height is 8 * 24 + 5 = 197. From y 9 it would end at row 205, so it
    // moves up to y 3 and ends at row 199.
    const std::vector<i16> taller = rect(item(f, 4));
    EXPECT_EQ(taller[1] + taller[3] - 1, 199);
    EXPECT_TRUE(message_machine::errors.empty());
    // It cannot fit: error -80 for module 40 with y and x.
    for (i16 i = 0; i < 6; ++i) call_form_add_option(f, 4, text("~x", 2), 50);
    // 30 options need 245 rows, more than the 200 of the screen, so no position can hold the list.
    rect(item(f, 4));
    ASSERT_EQ(message_machine::errors.size(), 1u);
    EXPECT_EQ(message_machine::errors[0].code, -80);
    EXPECT_EQ(message_machine::errors[0].module, 40);
    // The wide map mode takes the screen surface's size.
    message_needs.wide_mode_on = [] { return 1; };
    // The surface is now 480 wide, so the same x of 300 that was pushed left before leaves room
    // for the list and stays.
    dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {300, 480, 0, SCREEN_SEGMENT});
    form_set_word(alpha, ITEM_X, 300);
    EXPECT_EQ(rect(alpha)[0], 300);
}

// One run of an open list: how it is opened, what happens in each pass, and the option id that
// must end up in the form, with 0 for no choice.
struct pull_down_case {
    const char *what;
    u16 open_key; // 0: opened by the mouse script's press
    // One entry for each pass. A 0 lets a pass go by without a key, which gives the mouse script
    // time to press and release first.
    std::vector<u16> keys;
    std::vector<mouse_step> mouse;
    std::vector<u16> disabled;
    u16 result;
};

TEST_F(FormTest, PullDownScripts) {
    // This form is only measured. The forms of the cases are built in the same way, so its title
    // positions hold for them too.
    const far_pointer probe = sample_form();
    // A point two pixels inside Alpha's title; the y values 30 and 38 in the scripts fall on Two
    // and on the disabled Three.
    const i16 ax = static_cast<i16>(x_of(probe, 1) + 2);
    const i16 out_x = 250, out_y = 150;
    // Results are option ids, not line numbers. Keypad 8 from One wraps to the bottom, finds Three
    // disabled and stops on Two, giving 2. With One and Two disabled as well nothing is left to
    // pass over to, so Down from no selection stops on One and Up on Three, and Enter still
    // returns them.
    const std::vector<pull_down_case> cases = {
        {"Alt+letter then Enter", KEY_ALT_A, {KEY_ENTER}, {}, {}, 1},
        {"Alt+letter selects the first option even disabled", KEY_ALT_A, {KEY_ENTER}, {}, {1}, 1},
        {"Down passes over the divider", KEY_ALT_A, {KEY_DOWN, KEY_ENTER}, {}, {}, 2},
        {"keypad 2", KEY_ALT_A, {'2', KEY_ENTER}, {}, {}, 2},
        {"keypad 8 wraps and passes over the disabled line",
         KEY_ALT_A,
         {'8', KEY_ENTER},
         {},
         {},
         2},
        {"a hot key in lower case", KEY_ALT_A, {'t'}, {}, {}, 2},
        {"the disabled line's hot key is ignored", KEY_ALT_A, {'h', KEY_ENTER}, {}, {}, 1},
        {"Escape", KEY_ALT_A, {KEY_ESCAPE}, {}, {}, 0},
        {"Left from the first opens the last visible item",
         KEY_ALT_A,
         {KEY_LEFT, KEY_ENTER},
         {},
         {},
         6},
        {"Right passes over the hidden item", KEY_ALT_B, {KEY_RIGHT, KEY_ENTER}, {}, {}, 6},
        {"Right from the last opens the first",
         KEY_ALT_B,
         {KEY_RIGHT, KEY_RIGHT, KEY_ENTER},
         {},
         {},
         1},
        {"a click opens, the release on the title keeps it, a click outside gives 0",
         0,
         {},
         {{ax, BAR_Y, 1}, {ax, BAR_Y, 0}, {out_x, out_y, 0}, {out_x, out_y, 1}, {out_x, out_y, 0}},
         {},
         0},
        {"press, drag and release on an option",
         0,
         {},
         {{ax, BAR_Y, 1}, {ax, 20, 1}, {ax, 30, 1}, {ax, 30, 0}},
         {},
         2},
        {"a release on a disabled line chooses nothing",
         0,
         {},
         {{ax, BAR_Y, 1}, {ax, 38, 1}, {ax, 38, 0}},
         {},
         0},
        {"Up from no selection takes the last enabled option",
         0,
         {0, 0, KEY_UP, KEY_ENTER},
         {{ax, BAR_Y, 1}, {ax, BAR_Y, 0}},
         {},
         2},
        {"all disabled: Down from none stops on the first",
         0,
         {0, 0, KEY_DOWN, KEY_ENTER},
         {{ax, BAR_Y, 1}, {ax, BAR_Y, 0}},
         {1, 2},
         1},
        {"all disabled: Up from none stops on the last",
         0,
         {0, 0, KEY_UP, KEY_ENTER},
         {{ax, BAR_Y, 1}, {ax, BAR_Y, 0}},
         {1, 2},
         3},
    };
    for (const pull_down_case &c : cases) {
        const far_pointer f = sample_form();
        // The sample form has Three and the divider disabled already, so a list of {1, 2} leaves
        // Alpha without one enabled line.
        for (u16 id : c.disabled) call_form_option_set_disabled(f, static_cast<i16>(id), 1);
        message_machine::key_schedule.clear();
        int pass = 0;
        for (u16 k : c.keys) {
            // The pass number advances for a 0 entry too; otherwise later keys would arrive before
            // the mouse has done its part.
            ++pass;
            if (k) message_machine::key_schedule.push_back({pass, k});
        }
        // The key schedule counts passes from the start of the case, so the counter has to go back
        // to 0 each time.
        message_machine::passes = 0;
        // The pointer is put off the screen with its button up and old events are dropped, so that
        // the last button state of one case is not taken for a press or release in the next.
        message_machine::mouse_now = {-1, -1, 0};
        call_mouse_reset_events();
        message_machine::mouse_script.assign(c.mouse.begin(), c.mouse.end());
        u16 opened = 0;
        if (c.open_key) {
            opened = call_form_check_menu_hotkey(c.open_key, f);
        } else {
            // This poll takes the first script step, the press on the title. Without it the click
            // check would see no new click.
            call_mouse_poll();
            opened = call_form_check_click(1, f);
        }
        // The return value says only that a list was opened, so it is 1 even after Escape. The
        // choice itself is read from the form.
        EXPECT_EQ(opened, 1) << c.what;
        EXPECT_EQ(result(f), c.result) << c.what;
        EXPECT_LT(message_machine::passes, 50) << c.what;
    }
}

TEST_F(FormTest, AnAltAlreadyDownCountsOnlyAfterItsFirstRelease) {
    const far_pointer f = sample_form();
    // Alt+A leaves Alt down; it is let go (pass 2), tapped (3-4), which only arms the tap, and
    // tapped again (5-6), which ends the list with the selection.
    mem_write8(0x40, FORM_BIOS_KEY_FLAGS, FORM_ALT_HELD);
    // Pass 1 is listed to keep Alt down from the opening until pass 2, since the hook rewrites the
    // flags in each pass. Alt is up in passes 2, 4 and 6, and the release in pass 6 is the one
    // that ends the list.
    alt_passes = {1, 3, 5};
    message_machine::passes = 0;
    EXPECT_EQ(call_form_check_menu_hotkey(KEY_ALT_A, f), 1);
    EXPECT_EQ(result(f), 1);
    EXPECT_EQ(message_machine::passes, 6);
}

TEST_F(FormTest, ChecksOfClicksAndKeys) {
    const far_pointer f = sample_form();
    // Makes one fresh press at the point and asks with 0 as the first argument, which tests the
    // place without opening a list.
    const auto click = [&](i16 x, i16 y) {
        message_machine::mouse_now = {-1, -1, 0};
        call_mouse_reset_events();
        message_machine::mouse_script = {{x, y, 1}};
        call_mouse_poll();
        return call_form_check_click(0, f);
    };
    // The gap before a title belongs to that title. The bar covers rows 0 to 7, so the same x on
    // row 8 no longer counts.
    EXPECT_EQ(click(static_cast<i16>(x_of(f, 2) - 5), 7), 1) << "the gap and the bar's last row";
    EXPECT_EQ(click(static_cast<i16>(x_of(f, 2) - 5), 8), 0);
    EXPECT_EQ(click(static_cast<i16>(x_of(f, 4) + width_of(f, 4) + 1), 2), 0) << "right of all";
    // In the gap left of Beta with the pull-down: Beta's list opens (Down, Enter take Four).
    message_machine::key_schedule = {{2, KEY_DOWN}, {3, KEY_ENTER}};
    // The keys begin at pass 2 because pass 1 is needed for the mouse's release. The list opened
    // by the mouse has no selection, so Down stops on Four, the only line.
    message_machine::passes = 0;
    message_machine::mouse_now = {-1, -1, 0};
    call_mouse_reset_events();
    message_machine::mouse_script = {{static_cast<i16>(x_of(f, 2) - 5), BAR_Y, 1},
                                     {static_cast<i16>(x_of(f, 2) - 5), BAR_Y, 0}};
    call_mouse_poll();
    EXPECT_EQ(call_form_check_click(1, f), 1);
    EXPECT_EQ(result(f), 4);
    // A plain letter opens nothing; a hidden item's options are passed over.
    EXPECT_EQ(call_form_check_menu_hotkey('A', f), 0);
    // This check returns the id of the option directly and opens nothing.
    EXPECT_EQ(call_form_check_option_hotkey('F', f), 4);
    EXPECT_EQ(call_form_check_option_hotkey('I', f), 0) << "Five is in the hidden Gamma";
    EXPECT_EQ(call_form_check_option_hotkey('H', f), 0) << "Three is disabled";
    // The 4 left by the earlier click is gone: these checks answer through their return value and
    // leave the form's result at 0.
    EXPECT_EQ(result(f), 0);
}

TEST_F(FormTest, TheColourSheetFillsTenWords) {
    std::vector<u16> before;
    for (u16 w = 0; w < 16; ++w)
        before.push_back(ds_read16(static_cast<u16>(FORM_COLOR_TABLE + 2 * w)));
    EXPECT_EQ(before, (std::vector<u16>{7, 7, 7, 7, 8, 8, 8, 8, 0, 0, 8, 15, 0, 8, 15, 0}));
    // Without the sheet nothing changes.
    fakes->take("sprite_sheet_load", 0);
    // A load that gives 0 must leave the colours already in the table usable.
    call_form_load_colors();
    for (u16 w = 0; w < 16; ++w)
        EXPECT_EQ(ds_read16(static_cast<u16>(FORM_COLOR_TABLE + 2 * w)), before[w]);
    // Sprite n paints colour 10 n into the one-pixel surface; sprite 6 leaves it as it was.
    fakes->take("sprite_sheet_load", 0, [](const auto &) { return 0x60000000u; });
    fakes->take("memory_free", 2);
    fakes->take("sprite_draw", 3,
                [](const auto &a) {
                    // The arguments arrive in the order of the registers named below: a[0] is the
                    // sprite number and a[2] the record of the surface, whose single pixel is then
                    // read back as the colour.
                    const dos_surface_value v = dos_surface_read(DATA_SEGMENT, a[2]);
                    if (a[0] != 6) mem_write8(v.segment, v.offset, static_cast<u8>(10 * a[0]));
                    return 0u;
                },
                {"ax", "dx", "bx"});
    call_form_load_colors();
    std::vector<u16> after;
    for (u16 w = 0; w < 16; ++w)
        after.push_back(ds_read16(static_cast<u16>(FORM_COLOR_TABLE + 2 * w)));
    // Sprite 1 gives 10 to words 0 and 2, sprite 2 gives 20 to words 1 and 3, and sprites 3 and 4
    // fill words 4 to 7 likewise. Words 8, 13 and 15 hold the same values as before.
    EXPECT_EQ(after,
              (std::vector<u16>{10, 20, 10, 20, 30, 40, 30, 40, 0, 50, 70, 50, 70, 8, 50, 0}));
    // The sheet is needed only while the colours are read, so the one successful load must be
    // matched by one free.
    EXPECT_EQ(fakes->count("memory_free"), 1u);
}

// ---- the menu bar ----

TEST_F(FormTest, TheMenuBarIsBuiltFromMenuTxt) {
    game_header_set_game_options(0);
    call_menu_bar_create();
    const far_pointer f = ds_read_far(MENU_BAR_FORM);
    ASSERT_TRUE(f);
    const std::vector<std::string> titles = {"~GAME",  "~VIEW",  "~ORDERS",       "~REPORTS",
                                             "~TRADE", "~CHEAT", "~NORVASTOPEDIA"};
    i16 id = 1;
    // The form's items and the command table are walked side by side, so a missing, extra or
    // misplaced entry shows up at its own row.
    for (far_pointer it = form_first_item(f); it; it = form_item_next(it), ++id) {
        ASSERT_LE(id, 7);
        EXPECT_EQ(form_int(it, ITEM_ID), id);
        EXPECT_EQ(far_text(form_far(it, ITEM_TEXT)), titles[static_cast<size_t>(id - 1)]);
        // Each option's id and its text as the table and the file give them.
        const menu_row &row = menu_command_table[static_cast<size_t>(id - 1)];
        far_pointer o = form_item_first_option(it);
        for (const menu_pair &p : row.pairs) {
            // A row with fewer options than the array holds is closed by the end value; a full row
            // simply runs out.
            if (p.text == menu_text::end) break;
            ASSERT_TRUE(o) << row.section;
            EXPECT_EQ(form_int(o, OPTION_ID), p.id) << row.section;
            EXPECT_EQ(far_text(form_far(o, OPTION_TEXT)).empty(), p.text == menu_text::empty)
                << row.section << " " << p.id;
            o = form_option_next(o);
        }
        // The form's list must end where the table's row ends, which catches options added beyond
        // it.
        EXPECT_FALSE(o) << row.section;
    }
    // The loop leaves the id one past the last item, so 8 means exactly seven items.
    EXPECT_EQ(id, 8);
    EXPECT_EQ(far_text(form_far(call_form_find_option(f, 36), OPTION_TEXT)), "Zoom In#   ~Z");
    EXPECT_EQ(far_text(form_far(call_form_find_option(f, 117), OPTION_TEXT)), "Founding Fathers");
    EXPECT_EQ(form_word(call_form_find_option(f, 64), OPTION_HOT_KEY), 315);
    // 324 is F10 and 349 below is Shift+F10, read from the marks in the file's texts as in the
    // hot-key test.
    EXPECT_EQ(form_word(call_form_find_option(f, 73), OPTION_HOT_KEY), 324);
    EXPECT_EQ(form_word(call_form_find_option(f, 111), OPTION_HOT_KEY), 349);
    EXPECT_EQ(form_word(call_form_find_option(f, 816), OPTION_HOT_KEY), 32);
    EXPECT_EQ(x_of(f, 7), 320 - 12 - width_of(f, 7)) << "right-aligned";
    // The cheat menu is hidden without DS:5383h bit 5; Ctrl+S then finds nothing.
    EXPECT_TRUE(form_item_hidden(item(f, 6)));
    EXPECT_EQ(form_word(call_form_find_option(f, 105), OPTION_HOT_KEY), 19);
    // The option exists and has its key, 19, but a hidden item's options are left out of the
    // search.
    EXPECT_EQ(call_form_check_option_hotkey(19, f), 0);
    EXPECT_EQ(call_form_check_option_hotkey(315, f), 64);
}

TEST_F(FormTest, TheCheatMenuAndTheEncyclopaediaWhileResizable) {
    resizable_mode = 1;
    game_header_set_game_options(0);
    call_menu_bar_create();
    far_pointer f = ds_read_far(MENU_BAR_FORM);
    EXPECT_EQ(x_of(f, 7), x_of(f, 5) + width_of(f, 5) + 12) << "after TRADE";
    game_header_set_game_options(0x20);
    call_menu_bar_create();
    // Building the bar again replaces the form, so the pointer read before must not be used any
    // longer.
    f = ds_read_far(MENU_BAR_FORM);
    EXPECT_FALSE(form_item_hidden(item(f, 6)));
    EXPECT_EQ(x_of(f, 7), x_of(f, 6) + width_of(f, 6) + 12) << "after CHEAT";
    EXPECT_EQ(call_form_check_option_hotkey(19, f), 105);
}

TEST_F(FormTest, BuildingTheBarAgainFreesThePreviousForm) {
    call_menu_bar_create();
    // The first bar is the baseline. Each later build must return the old form's memory, or twenty
    // rounds would shrink the largest free block.
    const u32 free_after_one = call_memory_largest_free();
    for (int i = 0; i < 20; ++i) call_menu_bar_create();
    EXPECT_EQ(call_memory_largest_free(), free_after_one);
    EXPECT_TRUE(ds_read_far(MENU_BAR_FORM));
}

TEST_F(FormTest, ScriptedRunChangesTheGameSettingsThroughThePullDown) {
    game_header_set_game_options(0x20 | 0x02);
    game_header_set_state_flags(0);
    call_menu_bar_create();
    const far_pointer f = ds_read_far(MENU_BAR_FORM);
    // Alt+G opens the first menu with its first option selected, so a single Enter is enough to
    // choose id 1.
    keys({KEY_ENTER});
    ASSERT_EQ(call_form_check_menu_hotkey(KEY_ALT_G, f), 1);
    ASSERT_EQ(result(f), 1) << "Settings";
    // The settings dialog: I ticks Indian moves, Enter ends.
    keys({'i', KEY_ENTER});
    call_game_options_dialog();
    // Only 80h is added. The two bits set at the start must come through the dialog unchanged.
    EXPECT_EQ(game_header_game_options(), 0x80 | 0x20 | 0x02);
    EXPECT_EQ(ds_read16(0x0372), 1) << "colour cycling stays on";
    ASSERT_GE(fakes->count("form_draw_bar"), 2u);
}

// ---- the option dialogs, through the real check-box boxes ----

TEST_F(FormTest, HeaderBitsRoundTripThroughTheCheckBoxes) {
    fakes->take("palette_set", 2);
    fakes->take("sound_driver_command", 1);
    struct row {
        const char *what;
        void (*dialog)();
        std::vector<u16> keys;
        std::vector<std::pair<u16, u8>> before, after; // DS bytes
    };
    // Ten boxes, each toggled with the space bar and left with Down; Enter follows the last one
    // instead of another Down.
    const std::vector<u16> all_report_boxes = {
        ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_DOWN,
        ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_DOWN, ' ', KEY_ENTER};
    // Starting bytes also have bits set that the dialogs do not offer, and these must survive. In
    // the game options each of the eight keys flips one bit: FEh becomes 21h because bit 0 is
    // stored the other way round, set when its box is unticked. The colony reports are inverted as
    // well, so ticking all ten boxes clears ten bits.
    const std::vector<row> rows = {
        {"game options all unticked",
         call_game_options_dialog,
         {'i', 'f', 's', 'e', 'a', 'c', 'y', 't', KEY_ENTER},
         {{0x5382, 0x81}, {0x5383, 0xFE}},
         {{0x5382, 0x01}, {0x5383, 0x21}}},
        {"colony reports all ticked",
         call_colony_report_options_dialog,
         all_report_boxes,
         {{0x5384, 0xFF}, {0x5385, 0xF3}},
         {{0x5384, 0x00}, {0x5385, 0xF0}}},
        {"sound cues kept, background airs off",
         call_sound_options_dialog,
         {'b', KEY_ENTER},
         {{0x5386, 0xFF}},
         {{0x5386, 0xFD}}},
        {"debug flags", call_debug_flags_dialog, {'c', KEY_ENTER}, {}, {}},
    };
    // The three sound words start at 1, a value none of them has afterwards, so a word the dialog
    // failed to write would be noticed.
    for (u16 w : {0x00A0, 0x00A2, 0x00A4}) ds_write16(w, 1);
    ds_write16(DEBUG_DETAILS, 0x42);
    ds_write16(0x0372, 1);
    for (const row &r : rows) {
        // The bytes are set just before the dialog opens, as it takes the first state of its boxes
        // from them.
        for (const auto &[at, v] : r.before) ds_write8(at, v);
        message_machine::key_schedule.clear();
        int pass = 0;
        for (u16 k : r.keys) message_machine::key_schedule.push_back({++pass, k});
        message_machine::passes = 0;
        r.dialog();
        for (const auto &[at, v] : r.after) EXPECT_EQ(ds_read8(at), v) << r.what << " " << at;
    }
    // After the game options: cycling is off and the palette is put back.
    EXPECT_EQ(fakes->count("palette_set"), 1u);
    // After the sound options: the words hold the flags' bits, and all sound stops.
    EXPECT_EQ(ds_read16(0x00A2), 0);
    // The words keep the bit at its own value, here 2 and 4, not reduced to 1; code that uses them
    // should test for nonzero.
    EXPECT_EQ(ds_read16(0x00A0), 2);
    EXPECT_EQ(ds_read16(0x00A4), 4);
    EXPECT_EQ(fakes->calls_of("sound_driver_command"),
              (std::vector<std::string>{"sound_driver_command 1"}));
    // The key c flips 10h alone: 42h becomes 52h, and the other debug bits stay.
    EXPECT_EQ(ds_read16(DEBUG_DETAILS), 0x52);
}

TEST_F(FormTest, TheTestRoutineClearsItsFlagsAndCounts) {
    ds_write8(0x5382, 0xFF);
    ds_write16(0x539C, 7);
    ds_write16(0x539E, 0xFFFF);
    // One Enter is scheduled before the call, to end the box that the routine waits in.
    keys({KEY_ENTER});
    call_debug_test_routine();
    // FFh becomes F4h: bits 0, 1 and 3 are cleared and the others kept.
    EXPECT_EQ(ds_read8(0x5382), 0xF4);
    // The 16-bit counts are widened to 32 bits as signed numbers, so FFFFh must arrive as -1, not
    // 65535.
    EXPECT_EQ(static_cast<i32>(ds_read32(0x9CB0)), 7);
    EXPECT_EQ(static_cast<i32>(ds_read32(0x9CB4)), -1) << "sign-extended";
}

} // namespace
