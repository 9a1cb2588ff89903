// The map screen's input and modes: keys, unit selection, the blink, clicks in the map view,
// the menu commands and the move animation. The callees of other modules are recording
// stand-ins.
#include "call_recorder.h"
#include "cursor_blink.h"
#include "game_header.h"
#include "glue_cursor_blink.h"
#include "glue_map_click.h"
#include "glue_map_input.h"
#include "glue_menu_commands.h"
#include "glue_side_panel.h"
#include "glue_unit_animation.h"
#include "glue_unit_selection.h"
#include "input_helpers.h"
#include "map_click.h"
#include "map_input.h"
#include "map_view.h"
#include "memory.h"
#include "menu_commands.h"
#include "names.h"
#include "numbered_strings.h"
#include "recording_renderer.h"
#include "side_panel.h"
#include "sprite.h"
#include "text_file.h"
#include "unit.h"
#include "unit_query.h"
#include "unit_selection.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

using args = std::vector<u16>;

class MapInput : public WorldTest {
  protected:
    call_recorder fakes;
    // The hook is a global function pointer outside the emulated memory, so its value is kept here
    // and put back in TearDown. Otherwise a wide-view test would change the tests after it.
    int (*saved_wide_on)() = nullptr;

    void SetUp() override {
        WorldTest::SetUp();
        // Ten columns by seven rows with an outer ring one tile wide. The inner tiles are columns
        // 1 to 8 and rows 1 to 5, which is just what the view set up below covers.
        world.map({"~~~~~~~~~~", "~pppppppp~", "~pppppppp~", "~pppppppp~", "~pppppppp~",
                   "~pppppppp~", "~~~~~~~~~~"});
        saved_wide_on = map_view_wide_on;
        map_view_wide_on = [] { return 0; };
        wide_view_zoom = 0;
        wide_view_tile_size = 16;
        // A classic view of the whole small map: first tile (1, 1), no margins, zoom 0.
        map_view_set_word(MAP_VIEW_ZOOM, 0);
        map_view_set_word(MAP_VIEW_SCROLL_STEP, 10);
        map_view_set_word(MAP_VIEW_TILE_WIDTH, 16);
        map_view_set_word(MAP_VIEW_TILE_HEIGHT, 16);
        map_view_set_word(MAP_VIEW_FIRST_X, 1);
        map_view_set_word(MAP_VIEW_FIRST_Y, 1);
        map_view_set_word(MAP_VIEW_MARGIN_X, 0);
        map_view_set_word(MAP_VIEW_MARGIN_Y, 0);
        map_view_set_word(MAP_VIEW_ACROSS, 8);
        map_view_set_word(MAP_VIEW_DOWN, 5);
        map_view_set_word(MAP_VIEW_PIXEL_WIDTH_WORD, 240);
        map_view_set_word(MAP_VIEW_PIXEL_HEIGHT_WORD, 192);
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 4);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 3);
        // Starts at 1 so that a command that ends the game shows by setting it to 0.
        map_screen_set_word(MAP_GAME_GOES_ON, 1);
        // The number given with each name is how many argument words are recorded, so it also
        // fixes the length of the strings the tests compare with.
        for (const char *name : {"orders_menu_update", "orders_menu_reset", "status_hide",
                                 "tutorial_advise_selected_unit", "map_menu_update_items"})
            fakes.take(name, 0);
        for (const char *name : {"form_option_set_disabled", "form_option_set_hidden"})
            fakes.take(name, 4);
        fakes.take("map_view_centre_on", 3);
        fakes.take("map_view_draw_area", 5);
        fakes.take("map_view_redraw_area", 5);
        fakes.take("map_cursor_set", 2, [](const args &a) {
            map_view_set_word(MAP_CURSOR_X, static_cast<i16>(a[0]));
            map_view_set_word(MAP_CURSOR_Y, static_cast<i16>(a[1]));
            return 0u;
        });
        fakes.take("map_cursor_move", 1);
        fakes.take("selected_unit_move_by", 2);
        fakes.take("unit_reveal_surroundings", 1);
        fakes.take("unit_select", 1, [](const args &a) {
            map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, static_cast<i16>(a[0]));
            return 0u;
        });
        fakes.take("colony_screen_run", 1);
        fakes.take("status_panel_draw", 1);
        fakes.take("mouse_pointer_set_default", 0);
        fakes.take("mouse_pointer_set_sprite", 1);
        // Keeps the blink out of the other tests. The tests of the blink itself call forget() on
        // this name first, so that the real function runs.
        fakes.take("map_cursor_blink", 0);
    }
    void TearDown() override {
        map_view_wide_on = saved_wide_on;
        WorldTest::TearDown();
    }

    // Takes the third argument out of each recorded call. The first find stops after the name and
    // the loop passes the offset and the segment; stoi then reads up to the next space. So "name
    // 10 20 817 1" gives 817. The flag is dropped, and a call with fewer arguments does not suit
    // this.
    std::vector<i16> ids_of(const std::string &name) const {
        std::vector<i16> ids;
        for (const std::string &call : fakes.calls_of(name)) {
            // "name offset segment id flag"
            std::size_t at = call.find(' ');
            for (int i = 0; i < 2; ++i) at = call.find(' ', at + 1);
            ids.push_back(static_cast<i16>(std::stoi(call.substr(at + 1))));
        }
        return ids;
    }
};

// ---------------------------------------------------------------------------------------------
// Keys

struct key_case {
    const char *name;
    u16 key;
    // Goes into MAP_VIEW_SCROLL_STEP. In the rows below 9, 1, 7 and 3 move by it, while 2, 4, 6
    // and 8 move by one tile whatever it is.
    i16 zoom_step;
    i16 centre_x, centre_y; // expected; -1: no centring
};

TEST_F(MapInput, DigitKeysScrollTheViewWithinTheMap) {
    // The centre starts at (4, 3) on the 10 x 7 map. So 9 gives row 3 - 10, held at 0; 1 gives
    // column 4 + 10, held at 9; 7 gives column 4 - 45, held at 0; and 3 gives row 3 + 45, held at
    // 6.
    const key_case cases[] = {
        {"9 at zoom 0: 10 up, not past row 0", '9', 10, 4, 0},
        {"2: one down", '2', 10, 4, 4},
        {"1: step right, clamped at width - 1", '1', 10, 9, 3},
        {"7: step left, clamped at 0", '7', 45, 0, 3},
        {"3 at zoom 3: 45 down, clamped at height - 1", '3', 45, 4, 6},
        {"4: one left", '4', 10, 3, 3},
        {"6: one right", '6', 10, 5, 3},
        {"8: one up", '8', 10, 4, 2},
        {"5 has no handler", '5', 10, -1, -1},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The counts at the end of the loop are for one key, so the calls of the row before have
        // to go.
        fakes.calls.clear();
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, 4);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, 3);
        map_view_set_word(MAP_VIEW_SCROLL_STEP, c.zoom_step);
        // Set to 1 so that the reset to 0 can be seen, also for the key that has no handler.
        map_screen_set_word(MAP_CHEAT_KEYS_MATCHED, 1);
        // The handler takes no argument: it finds the key in this word.
        ds_write16(MAP_INPUT_LAST_KEY, c.key);
        const u16 r = call_map_handle_key();
        if (c.centre_x < 0) {
            EXPECT_EQ(r, 0);
            EXPECT_EQ(fakes.count("map_view_centre_on"), 0u);
        } else {
            EXPECT_EQ(r, 1);
            EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
                      std::vector<std::string>{"map_view_centre_on " + std::to_string(c.centre_x) +
                                               " " + std::to_string(c.centre_y) + " 1"});
        }
        // Every key resets the cheat count and brings the Orders menu up to date.
        EXPECT_EQ(map_screen_word(MAP_CHEAT_KEYS_MATCHED), 0);
        EXPECT_EQ(fakes.count("orders_menu_update"), 1u);
    }
}

TEST_F(MapInput, DirectionKeysMoveTheUnitOrTheCursor) {
    ds_write16(MAP_INPUT_LAST_KEY, 0x151); // Page Down: south-east
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    EXPECT_EQ(call_map_handle_key(), 1);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    ds_write16(MAP_INPUT_LAST_KEY, 0x147); // Home: north-west
    EXPECT_EQ(call_map_handle_key(), 1);
    // The unit is given a step in x and y, here one right and one down. The cursor is given a
    // single direction number, 7 for north-west.
    EXPECT_EQ(fakes.calls_of("selected_unit_move_by"),
              std::vector<std::string>{"selected_unit_move_by 1 1"});
    EXPECT_EQ(fakes.calls_of("map_cursor_move"), std::vector<std::string>{"map_cursor_move 7"});
}

TEST_F(MapInput, TheCheatSequenceShowsTheMenuOnlyInARow) {
    // Also checks that the key counts as handled. That holds for a sequence key out of its turn as
    // well, such as the lone third key below.
    auto type = [&](u16 key) {
        ds_write16(MAP_INPUT_LAST_KEY, key);
        EXPECT_EQ(call_map_handle_key(), 1u);
    };
    const u16 a = MAP_CHEAT_SEQUENCE[0], b = MAP_CHEAT_SEQUENCE[1], c = MAP_CHEAT_SEQUENCE[2];
    type(a);
    type(b);
    // Sent without the helper, since '5' has no handler and returns 0. It still resets the count
    // of matched keys, so the third key that follows finds 0 matches instead of 2.
    ds_write16(MAP_INPUT_LAST_KEY, '5'); // another key between them
    call_map_handle_key();
    type(c);
    EXPECT_EQ(fakes.count("map_menu_update_items"), 0u);
    type(a);
    type(b);
    EXPECT_EQ(map_screen_word(MAP_CHEAT_KEYS_MATCHED), 2);
    type(c);
    EXPECT_EQ(fakes.count("map_menu_update_items"), 1u);
    EXPECT_EQ(map_screen_word(MAP_CHEAT_KEYS_MATCHED), 0);
    // While the menu is shown, any of the four keys hides it again.
    game_header_set_game_options(static_cast<u8>(game_header_game_options() | 0x20));
    type(MAP_CHEAT_FOURTH_KEY);
    EXPECT_EQ(fakes.count("map_menu_update_items"), 2u);
}

TEST_F(MapInput, EnterOpensACountingColonyAndSpaceEndsTheTurn) {
    const i16 own = world.colony(0, 3, 3, "Own");
    world.colony(1, 5, 3, "Foreign");
    map_view_set_word(MAP_CURSOR_X, 3);
    map_view_set_word(MAP_CURSOR_Y, 3);
    ds_write16(MAP_INPUT_LAST_KEY, 13);
    EXPECT_EQ(call_move_mode_key_enter(), 1);
    map_view_set_word(MAP_CURSOR_X, 5);
    // The cursor is now on the other nation's colony. Enter still counts as handled, but the list
    // of calls below holds the own colony alone.
    EXPECT_EQ(call_move_mode_key_enter(), 1);
    EXPECT_EQ(fakes.calls_of("colony_screen_run"),
              std::vector<std::string>{"colony_screen_run " + std::to_string(own)});
    // View mode, end of turn: Enter off any own colony ends the turn, as does Space.
    map_screen_set_word(MAP_SCREEN_END_OF_TURN, 1);
    map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 1);
    // The last key is still Enter and the cursor is still on the foreign colony, so there is
    // nothing of its own to open and the turn ends.
    EXPECT_EQ(call_view_mode_key_enter_or_space(), 1);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_TURN_GOES_ON), 0);
    // A key that belongs to neither function: both return 0 for it.
    ds_write16(MAP_INPUT_LAST_KEY, 'A');
    EXPECT_EQ(call_view_mode_key_enter_or_space(), 0);
    EXPECT_EQ(call_move_mode_key_enter(), 0);
}

// ---------------------------------------------------------------------------------------------
// Unit selection

TEST_F(MapInput, ViewModeLeavesActivateAndDismiss) {
    call_view_mode_enter();
    EXPECT_EQ(map_screen_word(MAP_SCREEN_MODE), MAP_MODE_VIEW);
    EXPECT_EQ(fakes.count("orders_menu_reset"), 1u);
    // The ids are compared in the order of the calls, so a reordering in view_mode_enter fails
    // here as well. 784 is in this list and in the hidden one.
    EXPECT_EQ(ids_of("form_option_set_disabled"), (std::vector<i16>{769, 816, 770, 772, 784}));
    const std::vector<i16> hidden = ids_of("form_option_set_hidden");
    // The exact list below would catch these too, but this loop names the option that was hidden
    // by mistake.
    for (const i16 kept : {768, 818, 769, 816, 770, 772})
        EXPECT_EQ(std::count(hidden.begin(), hidden.end(), kept), 0) << kept;
    EXPECT_EQ(hidden, (std::vector<i16>{817, 771, 784, 785, 786, 787, 788, 789, 790, 791, 803, 800,
                                        801, 802, 255, 256}));
}

TEST_F(MapInput, SelectNextKeepsAUnitThatWantsOrders) {
    const i16 u = world.unit(0, 0, 3, 2);
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, u);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    fakes.take("unit_wants_orders", 1, [](const args &) { return 1u; });
    // FFFFh is unit -1, meaning none. If the search were run in spite of the unit wanting orders,
    // the count below would show it.
    fakes.take("unit_find_next_wanting_orders", 1, [](const args &) { return 0xFFFFu; });
    EXPECT_EQ(call_unit_select_next(0), 0);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), u);
    EXPECT_EQ(fakes.count("unit_find_next_wanting_orders"), 0u);
    EXPECT_EQ(map_view_word(MAP_CURSOR_X), 3);
    EXPECT_EQ(map_view_word(MAP_CURSOR_Y), 2);
    // The cursor's tile is redrawn only when the screen was in view mode.
    EXPECT_EQ(fakes.count("map_view_redraw_area"), 0u);
    // Same unit and same answers, with just the mode changed, so the redraw of tile (3, 2) can
    // come from nothing else.
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    call_unit_select_next(0);
    EXPECT_EQ(fakes.calls_of("map_view_redraw_area"),
              std::vector<std::string>{"map_view_redraw_area 3 2 3 2 0"});
    EXPECT_EQ(map_screen_word(MAP_SCREEN_MODE), MAP_MODE_MOVE);
}

TEST_F(MapInput, TheEndOfTurnEndsItOnlyWhenAskedAndTheOptionIsOff) {
    fakes.take("unit_wants_orders", 1, [](const args &) { return 0u; });
    fakes.take("unit_find_next_wanting_orders", 1, [](const args &) { return 0xFFFFu; });
    // Of the three rows only the first ends the turn: the player was asked and the wait option is
    // off. Either condition missing keeps the turn going.
    struct row {
        i16 asked;
        bool wait_option;
        i16 turn_goes_on;
    };
    for (const row r : {row{1, false, 0}, row{0, false, 1}, row{1, true, 1}}) {
        SCOPED_TRACE(std::to_string(r.asked) + " " + std::to_string(r.wait_option));
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, -1);
        // Set back to 1 for each row, because the first row leaves it at 0.
        map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 1);
        map_screen_set_word(MAP_SCREEN_ASKED_THIS_TURN, r.asked);
        game_header_set_game_options(r.wait_option ? 0x08 : 0x00);
        // No unit found: the result is 0 (the game would read unit -1's orders).
        EXPECT_EQ(call_unit_select_next(0), 0);
        // These two outcomes are the same in all three rows: with no unit left, the end of the
        // turn is marked and the screen goes to view mode.
        EXPECT_EQ(map_screen_word(MAP_SCREEN_END_OF_TURN), 1);
        EXPECT_EQ(map_screen_word(MAP_SCREEN_MODE), MAP_MODE_VIEW);
        EXPECT_EQ(map_screen_word(MAP_SCREEN_TURN_GOES_ON), r.turn_goes_on);
    }
}

TEST_F(MapInput, ANewUnitAtWorkIsTakenWithoutCursorSteps) {
    // A unit that has orders and does not want new ones, but that the search returns all the same.
    // It becomes the selected unit and the result is 1, with the cursor left where it was.
    const i16 u = world.unit(0, 0, 4, 4);
    unit_set_orders(static_cast<u16>(u), 8); // plowing
    fakes.take("unit_wants_orders", 1, [](const args &) { return 0u; });
    fakes.take("unit_find_next_wanting_orders", 1,
               [u](const args &) { return static_cast<u32>(u); });
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, -1);
    EXPECT_EQ(call_unit_select_next(0), 1);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), u);
    EXPECT_EQ(fakes.count("map_cursor_set"), 0u);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_END_OF_TURN), 0);
}

TEST_F(MapInput, ASingleUnitIsActivatedWithoutABox) {
    const i16 u = world.unit(0, 0, 2, 2);
    unit_set_orders(static_cast<u16>(u), 6); // fortified: it has orders
    fakes.take("unit_can_move", 1, [](const args &) { return 0u; });
    // With the real function replaced, the selection checked below is the one made by
    // unit_stack_choose_active itself.
    fakes.take("unit_select_next", 1);
    fakes.take("message_create", 2);
    EXPECT_EQ(call_unit_stack_choose_active(2, 2), 0);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), u);
    // Activating the unit cancels its orders: 6 has become 0.
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), 0);
    EXPECT_EQ(fakes.count("message_create"), 0u);
    // Another nation's stack, or an empty tile, changes nothing.
    world.unit(0, 1, 5, 5);
    // Result 1 means that no unit was chosen, for the other nation's unit as for the tile without
    // units.
    EXPECT_EQ(call_unit_stack_choose_active(5, 5), 1);
    EXPECT_EQ(call_unit_stack_choose_active(6, 2), 1);
}

TEST_F(MapInput, AStackOfElevenListsTen) {
    std::vector<i16> units;
    for (int i = 0; i < 11; ++i) units.push_back(world.unit(0, 0, 3, 3));
    fakes.take("unit_select_next", 1);
    fakes.take("unit_stack_sort", 2);
    fakes.take("string_table_entry_far", 1,
               [](const args &) { return (static_cast<u32>(DATA_SEGMENT) << 16) | 0x087C; });
    // 6000:0000, a box address that is not null. Creating, adding icons and setting the picture
    // all return the same box.
    fakes.take("message_create", 2, [](const args &) { return 0x60000000u; });
    fakes.take("message_add_icon", 7, [](const args &) { return 0x60000000u; });
    fakes.take("message_set_picture", 3, [](const args &) { return 0x60000000u; });
    // The answer is the number of the chosen line, counted from 1. So 3 means two steps along the
    // stack from its first unit.
    fakes.take("message_run", 2, [](const args &) { return 3u; });
    fakes.take("memory_free", 2);
    EXPECT_EQ(call_unit_stack_choose_active(3, 3), 0);
    EXPECT_EQ(fakes.count("message_add_icon"), 10u);
    // The third line's unit: the first on the tile advanced twice.
    const i16 first = units.back(); // put first in its stack
    const i16 third = unit_next(static_cast<u16>(unit_next(static_cast<u16>(first))));
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), third);
    // The box is released once after the choice.
    EXPECT_EQ(fakes.count("memory_free"), 1u);
    // A cancelled box leaves the selection.
    fakes.take("message_run", 2, [](const args &) { return 0xFFFFu; });
    EXPECT_EQ(call_unit_stack_choose_active(3, 3), 1);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), third);
}

// The stack box's line of a Colonists unit with a specialty byte 0-255 (29-255: a treasure's
// leftover worth in an older saved game, any byte in a damaged one): its own job and 28 (none)
// take their labels, another row its worker's name, and a byte past the job table the
// non-expert's, row 19's. The words past the table (here other names' numbers and numbers past
// the string table's count) show nowhere, and nothing of the data segment changes but the box's
// frame.
TEST_F(MapInput, TheStackBoxNamesASpecialtyPastTheJobTableAsTheNonExpert) {
    constexpr u16 STRINGS = 0x6000, COUNT = 200, OWN = 101, NONE = 100;
    numbered_strings_write(STRINGS, COUNT);
    ds_write16(0x2DC2, OWN);  // the label of a type's own specialty
    ds_write16(0x2DC0, NONE); // the label of no specialty
    numbered_job_names_write(JOB_WORKER_NAME, 150);
    // Fills the words past the job table with telltale numbers from 0 to 263. Those from 200 on
    // are past the 200 strings, so a lookup beyond the table would give a wrong name or no string
    // at all.
    for (u16 row = JOBS; row < 256; ++row)
        ds_write16(job_record_at(row), static_cast<u16>((row * 7) % (COUNT + 64)));
    const i16 colonists = world.unit(0, 0, 3, 3);
    // A second unit on the tile, because a single one is activated without a box and no line would
    // be made.
    world.unit(0, 0, 3, 3);
    const i16 job = static_cast<i8>(ds_read8(UNIT_JOB_TABLE + 0));
    // The table's byte is signed. A negative one would mean that no specialty in the loop could
    // equal the type's own job, and that case would go unchecked.
    ASSERT_GE(job, 0);
    fakes.take("unit_select_next", 1);
    fakes.take("unit_stack_sort", 2);
    fakes.take("message_create", 2, [](const args &) { return 0x50000000u; });
    std::string line; // the Colonists unit's line
    // Picks the line of the Colonists unit by its id in a[4] and copies the text from the far
    // pointer a[6]:a[5] while the call is running, as the text need not outlast it.
    fakes.take("message_add_icon", 8, [&](const args &a) {
        if (a[4] == static_cast<u16>(colonists)) {
            char text[96];
            mem_read_string(a[6], a[5], text, sizeof text);
            line = text;
        }
        return 0x50000000u;
    });
    fakes.take("message_set_picture", 3, [](const args &) { return 0x50000000u; });
    fakes.take("message_run", 2, [](const args &) { return 0xFFFFu; }); // cancelled
    fakes.take("memory_free", 2);
    for (int s = 0; s < 256; ++s) {
        unit_set_specialty(static_cast<u16>(colonists), static_cast<u8>(s));
        // The snapshot covers all 64 KB of the data segment and is taken after the specialty is
        // written, so the test's own change does not count.
        std::vector<u8> before(0x10000), after(0x10000);
        mem_read_block(DATA_SEGMENT, 0, before.data(), 0x10000);
        // Without this a call that makes no line would be judged by the line of the specialty
        // before.
        line = "<none>";
        EXPECT_EQ(call_unit_stack_choose_active(3, 3), 1);
        mem_read_block(DATA_SEGMENT, 0, after.data(), 0x10000);
        const int row = s < static_cast<int>(JOBS) ? s : 19;
        // The own job comes first, then 28, and the rest show a worker's name at 150 + row.
        // Specialty 200 is past the table, so its row is 19 and the expected text is (X169).
        const u16 word = s == job ? OWN : s == 28 ? NONE : static_cast<u16>(150 + row);
        // Takes the last bracket, in case the unit's name has one. With no bracket the whole line
        // is compared, so the failure shows it.
        const std::size_t open = line.rfind(" (");
        EXPECT_EQ(open == std::string::npos ? line : line.substr(open),
                  " (X" + std::to_string(word) + ")")
            << "specialty " << s << ": " << line;
        u32 changed = 0, first = 0;
        for (u32 i = 0; i < 0x10000; ++i) {
            // The 512 bytes below STACK_TOP are where the call's stack lies, which is expected to
            // change.
            if (i < STACK_TOP && i >= STACK_TOP - 0x200u) continue; // the box's frame
            // The count rises only for a byte that differs, and the offset is kept when it was
            // still 0, so first is the lowest changed address.
            if (after[i] != before[i] && changed++ == 0) first = i;
        }
        EXPECT_EQ(changed, 0u) << "specialty " << s
                               << ": bytes changed, the first at DS:" << std::hex << first;
        // Checked for each specialty: a stack that is off by a few bytes would add up over the 256
        // calls.
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
}

// ---------------------------------------------------------------------------------------------
// The blink

TEST_F(MapInput, ACursorOutsideTheViewOnlyUpdatesTheMinimap) {
    fakes.forget("map_cursor_blink");
    fakes.take("minimap_redraw_area", 7);
    fakes.take("surface_blit", 0, nullptr, {"ax", "dx", "bx"});
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    map_view_set_word(MAP_VIEW_ACROSS, 3); // the view shows columns 1 to 3
    // Column 6 is to the right of the three columns shown.
    map_view_set_word(MAP_CURSOR_X, 6);
    map_view_set_word(MAP_CURSOR_Y, 2);
    ds_write8(MAP_CURSOR_BLINK_PHASE, 0);
    call_map_cursor_blink();
    // The phase changes although nothing is drawn in the view, so the blink keeps its rhythm until
    // the cursor is in sight again.
    EXPECT_EQ(ds_read8(MAP_CURSOR_BLINK_PHASE), 1);
    EXPECT_EQ(fakes.calls_of("minimap_redraw_area"),
              std::vector<std::string>{"minimap_redraw_area 6 2 1 1 1 0 1"});
    EXPECT_EQ(fakes.count("surface_blit"), 0u);
    // On the outer ring the minimap is left alone too.
    map_view_set_word(MAP_CURSOR_X, 0);
    call_map_cursor_blink();
    EXPECT_EQ(ds_read8(MAP_CURSOR_BLINK_PHASE), 0);
    EXPECT_EQ(fakes.count("minimap_redraw_area"), 1u);
}

// In view mode the blink's shown phase draws the cursor frame of the zoom: sprite 19 + zoom.
TEST_F(MapInput, TheViewModeCursorFrameIsSpriteNineteenPlusTheZoom) {
    fakes.forget("map_cursor_blink");
    fakes.take("minimap_redraw_area", 7);
    fakes.take("surface_blit", 0, nullptr, {"ax", "dx", "bx"});
    fakes.take("map_view_draw_units", 4);
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    // 24 sprites are enough for the highest one used here, 19 + 2 = 21.
    ds_write_far(ICONS_SHEET, fake_sprite_sheet(0x9000, 24));
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    map_view_set_word(MAP_CURSOR_X, 3);
    map_view_set_word(MAP_CURSOR_Y, 2);
    for (const i16 zoom : {0, 2}) {
        SCOPED_TRACE(zoom);
        // Each zoom level halves the tile: 16 pixels at zoom 0 and 4 at zoom 2.
        const i16 tile = static_cast<i16>(16 >> zoom);
        map_view_set_word(MAP_VIEW_ZOOM, zoom);
        map_view_set_word(MAP_VIEW_TILE_WIDTH, tile);
        map_view_set_word(MAP_VIEW_TILE_HEIGHT, tile);
        recording_renderer r;
        // The call changes the phase first and then draws, so starting at 0 makes this the shown
        // half and the next call the hidden one.
        ds_write8(MAP_CURSOR_BLINK_PHASE, 0);
        call_map_cursor_blink(); // shown: the frame at the cursor's tile (2, 1) of the view
        // The view starts at tile (1, 1), so tile (3, 2) is two columns right and one row down,
        // below the 8 pixels of the top line. Zoom 0 gives 32,24 and zoom 2 gives 8,12.
        const std::string at = std::to_string(2 * tile) + "," + std::to_string(8 + tile);
        EXPECT_EQ(r.only("S"),
                  std::vector<std::string>{"S" + std::to_string(19 + zoom) + " " + at});
        r.clear();
        call_map_cursor_blink(); // hidden: the tile alone
        EXPECT_TRUE(r.only("S").empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Clicks in the map view

class MapClick : public MapInput {
  protected:
    // The time that clock_ticks returns. It stands still until a test adds to it, so a test
    // decides whether a press is short or long.
    u32 now = 100;
    i16 unit = -1;

    void SetUp() override {
        MapInput::SetUp();
        unit = world.unit(0, 0, 3, 3);
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, unit);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
        fakes.take("clock_ticks", 0, [this](const args &) { return now; });
        fakes.take("unit_stack_choose_active", 2);
        // Changes the mode as well as recording the call, because the passes after a right press
        // depend on being in view mode.
        fakes.take("view_mode_enter", 0, [](const args &) {
            map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
            return 0u;
        });
        // Area 1 is the map view, for the pointer now and for the place where the button went
        // down.
        ds_write16(MAP_MOUSE_AREA, 1);
        ds_write16(MAP_PRESS_AREA, 1);
    }
    // One pass with the pointer on tile (tx, ty) of the view.
    u16 pass(i16 tx, i16 ty, bool press, bool release, bool right = false) {
        ds_write16(MOUSE_RECORD_X, static_cast<u16>((tx - 1) * 16 + 5));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>((ty - 1) * 16 + 8 + 5));
        ds_write16(MOUSE_RECORD_PRESSED, press ? 1 : 0);
        ds_write16(MOUSE_RECORD_RELEASED, release ? 1 : 0);
        ds_write16(MOUSE_RECORD_ACTIVE, 1);
        // Written on a press alone, so the passes that hold and release the button keep the button
        // of the press.
        if (press) ds_write16(MOUSE_RECORD_RIGHT, right ? 1 : 0);
        return call_map_view_handle_click();
    }
};

TEST_F(MapClick, ShortAndLongPressOutcomes) {
    // Short press released on an empty tile: the view is centred there.
    pass(6, 4, true, false);
    // Centring the view returns 0, whereas a step or go-to orders below return 1.
    EXPECT_EQ(pass(6, 4, false, true), 0);
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              std::vector<std::string>{"map_view_centre_on 6 4 1"});
    // Long press released on a neighbouring tile: one step.
    pass(4, 4, true, false);
    now += MAP_LONG_PRESS_TICKS;
    // A pass with the button held and neither pressed nor released. It is here that the long press
    // is noticed and the pointer changes.
    pass(4, 4, false, false);
    EXPECT_EQ(ds_read8(MAP_GOTO_POINTER_SHOWN), 1);
    EXPECT_EQ(fakes.calls_of("mouse_pointer_set_sprite"),
              std::vector<std::string>{"mouse_pointer_set_sprite 2"});
    EXPECT_EQ(pass(4, 4, false, true), 1);
    EXPECT_EQ(fakes.calls_of("selected_unit_move_by"),
              std::vector<std::string>{"selected_unit_move_by 1 1"});
    // Long press released farther away: go-to orders to that tile.
    pass(7, 5, true, false);
    now += 30;
    pass(7, 5, false, false);
    EXPECT_EQ(pass(7, 5, false, true), 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(unit)), 3);
    EXPECT_EQ(unit_target_x(static_cast<u16>(unit)), 7);
    EXPECT_EQ(unit_target_y(static_cast<u16>(unit)), 5);
}

TEST_F(MapClick, ALongPressReleasedInAMarginIsIgnored) {
    // A margin column left of the map: the pointer's tile is 0 (outer ring) or negative.
    map_view_set_word(MAP_VIEW_MARGIN_X, 2);
    // pass() works out its pixels as if there were no margin. Its tile (1, 3) is pixel column 5,
    // and with the margin of 2 that lies on tile -1.
    pass(1, 3, true, false);
    now += 40;
    pass(1, 3, false, false);
    ds_write16(MOUSE_RECORD_X, 3); // tile 1 - 2 + 0 = -1
    EXPECT_EQ(call_map_view_handle_click(), 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(unit)), 0);
    EXPECT_EQ(fakes.count("selected_unit_move_by"), 0u);
}

TEST_F(MapClick, TheRightButtonEntersViewModeAndTheCursorFollows) {
    pass(3, 3, true, false, true);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_MODE), MAP_MODE_VIEW);
    // Between press and release the cursor takes the pointer's tile in each pass, and the release
    // then centres the view on the last one.
    pass(5, 2, false, false);
    EXPECT_EQ(map_view_word(MAP_CURSOR_X), 5);
    EXPECT_EQ(map_view_word(MAP_CURSOR_Y), 2);
    EXPECT_EQ(pass(5, 2, false, true), 0);
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              std::vector<std::string>{"map_view_centre_on 5 2 1"});
}

TEST_F(MapClick, ALeftClickOpensAnOwnColonyOrAStack) {
    world.colony(0, 5, 2, "Own");
    pass(5, 2, true, false);
    EXPECT_EQ(pass(5, 2, false, true), 1);
    EXPECT_EQ(fakes.count("colony_screen_run"), 1u);
    pass(3, 3, true, false);
    EXPECT_EQ(pass(3, 3, false, true), 1);
    EXPECT_EQ(fakes.calls_of("unit_stack_choose_active"),
              std::vector<std::string>{"unit_stack_choose_active 3 3"});
}

TEST_F(MapClick, AFineWideSizePutsThePointerOnTheClassicGrid) {
    map_view_wide_on = [] { return 1; };
    map_view_set_word(MAP_VIEW_ZOOM, 1);
    // Zoom level 1 has classic tiles of 8 pixels, but the fine size draws them 12 wide. The
    // pointer has to be moved from one grid to the other before the classic code can read it.
    wide_view_zoom = 1;
    wide_view_tile_size = 12;
    ds_write16(MOUSE_RECORD_X, 25);
    ds_write16(MOUSE_RECORD_Y, 30);
    ds_write16(MOUSE_RECORD_PRESSED, 0);
    ds_write16(MOUSE_RECORD_RELEASED, 0);
    ds_write16(MOUSE_RECORD_ACTIVE, 0);
    // Emptied first, so that the values checked below come from this call.
    pointer_snap = {};
    call_map_view_handle_click();
    EXPECT_EQ(pointer_snap.snapped_x, 20); // column 2 of 12 pixels: 2 x 8 + 4
    // Row (30 - 8) / 12 = 1. On the classic grid that is one tile of 8, plus 4 for the tile's
    // middle, plus the 8 of the top line.
    EXPECT_EQ(pointer_snap.snapped_y, 1 * 8 + 4 + 8);
    // The true position is back once the click is handled.
    EXPECT_EQ(mouse_record_x(), 25);
    EXPECT_EQ(mouse_record_y(), 30);
}

// ---------------------------------------------------------------------------------------------
// The side panel's areas and the minimap

TEST_F(MapInput, ScreenAreasOfThePointer) {
    fakes.take("mouse_in_rectangle", 4, [](const args &a) {
        const i16 x = mouse_record_x(), y = mouse_record_y();
        return static_cast<u32>(x >= a[0] && x < a[0] + a[2] && y >= a[1] && y < a[1] + a[3]);
    });
    struct row {
        i16 x, y;
        u16 area;
    };
    // The points lie on both sides of the borders: row 7 is above the map view and row 8 in it,
    // columns 252 to 307 are in area 2, and 251 and 308 are in none.
    for (const row r :
         {row{100, 8, 1}, row{100, 7, 0}, row{251, 20, 0}, row{252, 20, 2}, row{307, 47, 2},
          row{308, 20, 0}, row{241, 50, 3}, row{319, 199, 3}, row{239, 199, 1}}) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        ds_write16(MOUSE_RECORD_X, static_cast<u16>(r.x));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>(r.y));
        EXPECT_EQ(call_mouse_screen_area(), r.area);
    }
}

TEST_F(MapInput, MinimapClicksNearTheEdgeStayInside) {
    ds_write16(MOUSE_RECORD_RELEASED, 1);
    ds_write16(0x9CCC, 0);
    ds_write16(0x9CCA, 0);
    ds_write16(MOUSE_RECORD_X, 252); // tile 0
    // The click is held to the inner tiles: column 0 becomes 1, and the row stops at 5, the last
    // one inside the ring.
    ds_write16(MOUSE_RECORD_Y, 40);  // far below the map
    call_minimap_handle_click();
    EXPECT_EQ(fakes.calls_of("map_view_centre_on"),
              std::vector<std::string>{"map_view_centre_on 1 5 1"});
    // On the view's centre nothing happens.
    ds_write16(MOUSE_RECORD_X, 256);
    ds_write16(MOUSE_RECORD_Y, 12);
    call_minimap_handle_click();
    EXPECT_EQ(fakes.count("map_view_centre_on"), 1u);
}

// ---------------------------------------------------------------------------------------------
// Menu commands

TEST(WideZoomSteps, StepIndexAndLevel) {
    // The steps have the sizes 16, 14, 12, 10, 8, 6, 4 and 3. A size between two steps takes the
    // smaller one's, so 15 is step 1 and 9 is step 4, and anything above 16 is step 0.
    const std::pair<i16, int> sizes[] = {{16, 0}, {20, 0}, {15, 1}, {14, 1}, {13, 2}, {12, 2},
                                         {10, 3}, {9, 4},  {8, 4},  {6, 5},  {4, 6},  {3, 7}};
    for (const auto &[t, step] : sizes) EXPECT_EQ(wide_view_zoom_step_of(t), step) << t;
    // Indexed by step: 16 and 14 belong to level 0, 12 to 6 to level 1, 4 to level 2 and 3 to
    // level 3.
    const i16 levels[] = {0, 0, 1, 1, 1, 1, 2, 3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(wide_view_zoom_level_of_step(i), levels[i]) << i;
}

TEST_F(MapInput, WideZoomStepsThroughTheFineSizes) {
    map_view_wide_on = [] { return 1; };
    // Stores the level, since the next zoom command starts from what the one before left.
    fakes.take("map_view_zoom_to", 1, [](const args &a) {
        map_view_set_word(MAP_VIEW_ZOOM, static_cast<i16>(a[0]));
        return 0u;
    });
    call_menu_command_execute(37); // Zoom Out from 16
    EXPECT_EQ(wide_view_tile_size, 14);
    EXPECT_EQ(wide_view_zoom, 0);
    call_menu_command_execute(37);
    EXPECT_EQ(wide_view_tile_size, 12);
    EXPECT_EQ(wide_view_zoom, 1);
    call_menu_command_execute(36);
    call_menu_command_execute(36);
    call_menu_command_execute(36); // Zoom In at 16: nothing
    EXPECT_EQ(wide_view_tile_size, 16);
    // Two steps out and two in. The third Zoom In found the largest size and made no call.
    EXPECT_EQ(fakes.count("map_view_zoom_to"), 4u);
    // A Scale command resets the size to the level's classic one.
    wide_view_tile_size = 10;
    call_menu_command_execute(39); // 60 x 48: level 2
    EXPECT_EQ(wide_view_tile_size, 4);
    EXPECT_EQ(wide_view_zoom, 2);
    // Six commands were given, and the one that changed nothing updated the menu too.
    EXPECT_EQ(fakes.count("orders_menu_update"), 6u);
}

TEST_F(MapInput, PillageDividersAndUnknownIdsOnlyUpdateTheOrders) {
    for (const u16 id : {791, 255, 256, 500}) call_menu_command_execute(id);
    EXPECT_EQ(fakes.calls, (std::vector<std::string>(4, "orders_menu_update")));
}

TEST_F(MapInput, RetireWithPlayOnSkipsTheScore) {
    // The box is answered with 1, which goes through with the retirement in both halves of the
    // test.
    fakes.take("message_show", 3, [](const args &) { return 1u; });
    fakes.take("game_end_show_score", 0);
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | MAP_STATE_PLAY_ON));
    call_menu_command_execute(30);
    EXPECT_EQ(fakes.count("game_end_show_score"), 0u);
    EXPECT_EQ(map_screen_word(MAP_GAME_GOES_ON), 0);
    // The first command set this to 0, so it is raised again for the second half to have something
    // to end.
    map_screen_set_word(MAP_GAME_GOES_ON, 1);
    game_header_set_state_flags(0);
    call_menu_command_execute(30);
    EXPECT_EQ(fakes.count("game_end_show_score"), 1u);
    EXPECT_EQ(map_screen_word(MAP_GAME_GOES_ON), 0);
}

TEST_F(MapInput, TheReportNationBoxOnlyWithRevealAll) {
    fakes.take("report_naval_advisor", 1);
    fakes.take("screen_redraw_all", 0);
    // FFFFh is the answer for Escape. It matters only once the box is shown, which the first
    // command does not do.
    fakes.take("message_show", 3, [](const args &) { return 0xFFFFu; });
    call_menu_command_execute(70);
    EXPECT_EQ(fakes.calls_of("report_naval_advisor"),
              std::vector<std::string>{"report_naval_advisor 0"});
    EXPECT_EQ(fakes.count("message_show"), 0u);
    game_header_set_reveal_all(1);
    call_menu_command_execute(70); // Escape in the box: nothing, no redraw
    // All three counts are totals over both commands: the one report and the one redraw come from
    // the first, the one box from the second.
    EXPECT_EQ(fakes.count("message_show"), 1u);
    EXPECT_EQ(fakes.count("report_naval_advisor"), 1u);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The move animation

class UnitAnimation : public MapInput {
  protected:
    // Each reading of the timer returns this and adds one, so waiting loops end without real time
    // passing. The final value is the number of readings, from which the tests work out the waits.
    u32 ticks = 0;
    void SetUp() override {
        MapInput::SetUp();
        fakes.take("timer_ticks", 0, [this](const args &) { return ticks++; });
        fakes.take("map_view_copy_background_area", 4);
        fakes.take("map_view_draw_units", 4);
        fakes.take("surface_blit", 0, nullptr, {"ax", "dx", "bx"});
        fakes.take("unit_draw", 0, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_rectangle", 0, nullptr, {"ax", "dx", "bx"});
    }
};

TEST_F(UnitAnimation, ZoomZeroTakesSixteenStepsAndFifteenWaits) {
    const i16 u = world.unit(0, 0, 3, 3);
    // The unit goes from (3, 3) to (4, 3), so the block copied is two tiles wide and one high,
    // starting at the left one.
    call_unit_animate_move(u, 0xC0, -1, 3, 3, 4, 3);
    EXPECT_EQ(fakes.count("unit_draw"), 16u);
    EXPECT_EQ(fakes.count("screen_show_rectangle"), 16u);
    // That makes 151 readings. There is a wait between two steps and none after the last, hence
    // one fewer than the 16 draws.
    EXPECT_EQ(ticks, 1u + 15u * 10u); // t0 and fifteen waits of ten ticks
    EXPECT_EQ(fakes.calls_of("map_view_copy_background_area"),
              std::vector<std::string>{"map_view_copy_background_area 3 3 2 1"});
}

TEST_F(UnitAnimation, ADiagonalMoveUsesATwoByTwoBlockAndTheFastPaceAtZoomTwo) {
    const i16 u = world.unit(0, 0, 3, 3);
    map_view_set_word(MAP_VIEW_ZOOM, 2);
    map_view_set_word(MAP_VIEW_TILE_WIDTH, 4);
    map_view_set_word(MAP_VIEW_TILE_HEIGHT, 4);
    game_header_set_game_options(MAP_OPTION_FAST_PACE);
    // The move goes up and to the left, so the block starts at the target (2, 2), the smaller of
    // the two positions in each direction.
    call_unit_animate_move(u, 0xC0, -1, 3, 3, 2, 2);
    EXPECT_EQ(fakes.calls_of("map_view_copy_background_area"),
              std::vector<std::string>{"map_view_copy_background_area 2 2 2 2"});
    // There is one step per pixel of the tile, so a tile of 4 takes four steps with three waits,
    // and 1 + 3 x 32 = 97 readings.
    EXPECT_EQ(fakes.count("unit_draw"), 4u);
    EXPECT_EQ(ticks, 1u + 3u * 32u);
}

TEST_F(UnitAnimation, AFineWideSizeOfTwelveTakesTwelveStepsOfThirteenTicks) {
    map_view_wide_on = [] { return 1; };
    const i16 u = world.unit(0, 0, 3, 3);
    map_view_set_word(MAP_VIEW_ZOOM, 1);
    wide_view_zoom = 1;
    wide_view_tile_size = 12;
    // The number of steps follows the 12 pixels of the fine size and not the 8 of zoom level 1:
    // eleven waits of 13 give 144 readings.
    call_unit_animate_move(u, 0xC0, -1, 3, 3, 3, 4);
    EXPECT_EQ(fakes.count("unit_draw"), 12u);
    EXPECT_EQ(ticks, 1u + 11u * 13u);
}

TEST_F(UnitAnimation, TheBlockIsPlacedAfterTheViewIsCentredAgain) {
    // A unit on the view's top row steps north: the view is centred on it again before the
    // slide, so the block lies on the map view, not above it over the top line.
    const i16 u = world.unit(0, 0, 3, 1);
    map_view_set_word(MAP_VIEW_FIRST_Y, 2);
    // Acts as a redraw that had to centre the view: it moves the first row from 2 to 1 and returns
    // 1. A block placed before this call would start at row (1 - 2) x 16 + 8 = -8.
    fakes.take("map_view_redraw_area", 5, [](const args &) {
        map_view_set_word(MAP_VIEW_FIRST_Y, 1);
        return 1u;
    });
    call_unit_animate_move(u, 0xC0, -1, 3, 2, 3, 1);
    // Tile (3, 1) of the view from (1, 1) lies at pixel (32, 8).
    EXPECT_EQ(fakes.calls_of("surface_blit").front(), "surface_blit 32 8 0");
    // The same rectangle is shown in all 16 steps: the block stays in place while the unit slides
    // within it.
    EXPECT_EQ(fakes.calls_of("screen_show_rectangle"),
              std::vector<std::string>(16, "screen_show_rectangle 32 8 32"));
}

} // namespace
