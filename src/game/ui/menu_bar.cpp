// The menu bar and its commands (see menu_bar.h).
#include "menu_bar.h"

#include "font.h"
#include "form.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_europe_screen.h"
#include "glue_form.h"
#include "glue_game_flow_needs.h"
#include "glue_independence.h"
#include "glue_independence_war.h"
#include "glue_map.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_nation.h"
#include "glue_pedia_terrain.h"
#include "glue_status_panel.h"
#include "glue_text_file.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "message.h"
#include "message_show.h"
#include "tribe_record.h"
#include "unit.h"

namespace {

constexpr u16 MAP_CURSOR_X = 0x8540;
constexpr u16 MAP_CURSOR_Y = 0x853E;
constexpr u16 SELECTED_TRIBE_NATION = 0x8D50;
constexpr u16 AUTOMATIC_PLAY = 0x0826;
constexpr u8 OPTIONS_CHEAT_MENU = 0x20;         // DS:5383h bit 5
constexpr u8 OPTIONS_FIRST_DEBUG_DETAIL = 0x80; // DS:5383h bit 7
constexpr u8 STATE_INTERVENTION = 0x02;         // DS:5382h bit 1
constexpr u8 STATE_FORCED_EVENT = 0x20;         // DS:5382h bit 5
// A unit count of 300 or more makes menu_command_create_unit return before it asks anything.
constexpr i16 UNIT_TABLE_FULL = 300;
constexpr i16 REBEL_SHARE_RAISED = 75;
constexpr u16 TRIBE_LIST_SPACE = 2048;

// The pair takes the next unread line of its section, so the L entries of a row must stand in the
// same order as the lines in MENU.TXT; one entry too many or too few shifts every later text onto
// the wrong id.
constexpr menu_pair L(i16 id) {
    return {id, menu_text::line};
}
// Reads nothing from the file, so a divider can be added or moved without shifting the texts of
// the entries after it.
constexpr menu_pair D(i16 id = 0) {
    return {id, menu_text::empty};
}

// The cast to a signed value matters: several header words hold -1 for "none", and the callers
// test them with < 0 or >= 0.
i16 header_int(u16 field) {
    return static_cast<i16>(ds_read16(game_header_field(field)));
}
void header_set(u16 field, i16 v) {
    ds_write16(game_header_field(field), static_cast<u16>(v));
}
bool independence_declared() {
    return (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) != 0;
}
i16 cursor_x() {
    return static_cast<i16>(ds_read16(MAP_CURSOR_X));
}
i16 cursor_y() {
    return static_cast<i16>(ds_read16(MAP_CURSOR_Y));
}
// The section name lives in a temporary stack text that must last until the box has closed.
// Callers cast the answer to i16, so that Escape reads as -1 and fails their "less than 1" tests.
u16 show_debug(const char *section, u16 default_choice = 0) {
    const form_stack_text name(section);
    return call_message_show(name.at(), MESSAGE_FILE_DEBUG, default_choice);
}
// Must be called before the box is shown, because the portrait number is passed through a global
// word and not as an argument.
void set_advisor(i16 portrait) {
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, static_cast<u16>(portrait));
}
// Bit 7 of the flags marks a tribe that is out of the game: 0x80 reads as -128 and gives false,
// 0x7F and below give true.
bool tribe_in_game(u16 t) {
    return static_cast<i8>(tribe_flags(t)) >= 0;
}

} // namespace

// Pairs left out of a row are zero-filled, which makes them menu_text::end and stops the loop in
// menu_bar_create. The rows' order is fixed too: "cup" is row 5 and so becomes item 6, the value
// of MENU_ITEM_CHEAT.
const std::array<menu_row, 7> menu_command_table = {{
    {"game", 0, {L(1), L(2), D(), L(3), L(4), D(), L(26), L(27), D(), L(28), D(), L(30), L(31)}},
    {"view",
     0,
     {L(32), L(33), L(34), D(), L(35), D(), L(36), L(37), D(), L(38), L(39), L(40), L(41), D(),
      L(42), L(43)}},
    {"orders", 0, {L(768), L(769), L(770), L(771), L(772), D(),    L(784), L(785),
                   L(786), L(787), L(788), L(789), L(790), L(791), D(255), L(800),
                   L(801), L(802), L(803), D(256), L(816), D(),    L(817), L(818)}},
    {"reports",
     0,
     {L(64), D(), L(65), L(66), L(67), L(68), D(), L(69), L(70), L(71), L(72), D(), L(73)}},
    {"trade", 0, {L(80), L(81), L(82)}},
    {"cup",
     0,
     {L(98), L(99), D(), L(101), L(102), D(), L(103), L(104), D(), L(105), L(106), D(), L(107),
      L(108), L(111)}},
    {"pedia", 1, {L(112), L(113), L(114), D(), L(115), L(116), L(117)}},
}};

void menu_bar_create() {
    // The bar is built again at every start of the game loop: the previous form is freed first
    // (the game lost its 4078 bytes at every load of a game).
    const far_pointer previous = ds_read_far(MENU_BAR_FORM);
    // The right-aligned items are forgotten while the old form still exists, and the global
    // pointer is cleared before the memory is released, so it never refers to a freed form.
    if (previous) {
        form_forget_right_items(previous);
        ds_write_far(MENU_BAR_FORM, 0);
        call_memory_free(previous);
    }
    const far_pointer form = call_form_create(MENU_BAR_ITEM_SPACE, ds_read_far(TINY_FONT));
    // Stored before the null test, so a failed creation leaves the global null and the next call
    // has nothing to free.
    ds_write_far(MENU_BAR_FORM, form);
    if (!form) return;
    const form_stack_text file("menu");
    const form_stack_text empty("");
    for (u16 r = 0; r < menu_command_table.size(); ++r) {
        const menu_row &row = menu_command_table[r];
        const i16 item_id = static_cast<i16>(r + 1);
        const form_stack_text section(row.section);
        // The file name is given for the first row only; later rows pass 0 and go on in the file
        // already open. A section that can't be opened ends the build, and the bar keeps the items
        // added so far.
        if (call_text_file_open_section(r == 0 ? file.at() : 0, section.at()) != 0) break;
        // The section's first line is the item's title, so the entries' texts start at its second
        // line.
        const far_pointer title = call_text_file_read_line();
        call_form_add_item(form, title ? title : empty.far(), item_id, static_cast<i16>(row.right));
        for (const menu_pair &pair : row.pairs) {
            if (pair.text == menu_text::end) break;
            far_pointer text = empty.far();
            if (pair.text == menu_text::line) {
                text = call_text_file_read_line();
                // If the section runs out of lines the option is still added, with an empty text,
                // so its command id stays in the menu.
                if (!text) text = empty.far();
            }
            call_form_add_option(form, item_id, text, pair.id);
        }
        // The options exist only once the inner loop has run, so the hot key and the hiding come
        // after it. The item is hidden rather than left out, which keeps it in the form with its
        // id.
        if (item_id == static_cast<i16>(MENU_ITEM_CHEAT)) {
            const far_pointer test = call_form_find_option(form, MENU_OPTION_SOUND_TEST);
            if (test) form_set_word(test, OPTION_HOT_KEY, MENU_SOUND_TEST_KEY);
            if (!(game_header_game_options() & OPTIONS_CHEAT_MENU))
                call_form_item_set_hidden(form, static_cast<i16>(MENU_ITEM_CHEAT), 1);
        }
    }
    call_text_file_close();
}

void menu_command_europe() {
    const i16 reveal = header_int(GAME_HEADER_REVEAL_ALL);
    if (independence_declared() && reveal == 0) {
        const form_stack_text name("EUROPENOTAVAIL");
        call_message_show_game_text(name.at());
        return;
    }
    i16 nation;
    // With the whole map revealed the player chooses whose Europe to open. Answers count from 1
    // and nations from 0, so nation 2 is proposed as choice 3 and answer 3 leads back to nation 2;
    // Escape opens nothing.
    if (reveal != 0) {
        set_advisor(4);
        const i16 n = static_cast<i16>(
            show_debug("SETEUROPE", static_cast<u16>(header_int(GAME_HEADER_VIEWING_NATION) + 1)));
        if (n < 1) return;
        nation = static_cast<i16>(n - 1);
    } else {
        // A forced view of 0 or more takes precedence over the nation whose turn it is.
        const i16 forced = header_int(GAME_HEADER_VIEW_OVERRIDE);
        nation = forced >= 0 ? forced : header_int(GAME_HEADER_CURRENT_NATION);
    }
    call_europe_screen_run(static_cast<u16>(nation), 0xFFFF);
}

void menu_command_terrain_info() {
    const i16 viewer = header_int(GAME_HEADER_VIEWING_NATION);
    const i16 x = cursor_x(), y = cursor_y();
    // Each of the four powers has its own bit in the upper half of the visibility byte: viewer 0
    // tests 0x10, viewer 3 tests 0x80. An unseen tile gives no information unless the whole map is
    // revealed; a viewer of 4 or more skips the test.
    if (viewer < 4 && !(call_map_visibility(x, y) & (0x10 << viewer)) &&
        header_int(GAME_HEADER_REVEAL_ALL) == 0)
        return;
    call_pedia_show_terrain(call_map_terrain_type(x, y));
    call_screen_redraw_all();
}

// Asks for a unit type and puts the unit on the cursor's tile. For answers 10 to 13 before
// independence, the types are 19 to 22 and the owner is read from SELECTED_TRIBE_NATION straight
// after the village search, so nothing may come between the two.
void menu_command_create_unit() {
    if (header_int(GAME_HEADER_UNIT_COUNT) >= UNIT_TABLE_FULL) return;
    i16 owner = header_int(GAME_HEADER_CURRENT_NATION);
    i16 created = -1;
    const i16 x = cursor_x(), y = cursor_y();
    const auto make = [&](u16 type, i16 nation) {
        created = call_unit_create(type, static_cast<u16>(nation), x, y);
    };
    // Only answer 14 goes round again: it changes the owner and then asks for the type once more.
    // Every other answer leaves the loop, with created still -1 if no unit was made.
    for (;;) {
        const bool after = independence_declared();
        set_advisor(1);
        const i16 answer = static_cast<i16>(show_debug(after ? "CREATE2" : "CREATE"));
        if (answer < 1 || answer > 14) break;
        if (answer == 14) {
            set_advisor(2);
            if (!after) {
                const i16 f = static_cast<i16>(show_debug("FOREIGN"));
                // Answers count from 1, so 0 or Escape gives a negative owner and falls back to
                // the current nation.
                owner = static_cast<i16>(f - 1);
                if (owner < 0) owner = header_int(GAME_HEADER_CURRENT_NATION);
            } else {
                const i16 g = static_cast<i16>(show_debug("FOREIGN2"));
                owner = g == 2 ? header_int(GAME_HEADER_TORY_NATION)
                               : header_int(GAME_HEADER_HUMAN_NATION);
            }
            continue;
        }
        // Indexed by answer - 1: answer 4 makes type 3, answer 7 type 12 and answer 8 type 10.
        static constexpr u16 PLAIN_TYPES[8] = {0, 2, 1, 3, 5, 11, 12, 10};
        if (answer <= 8) {
            make(PLAIN_TYPES[answer - 1], owner);
            if (created >= 0 && answer == 7) {
                // The home is stored in one byte, where 255 stands for no colony found.
                const i16 home = call_colony_find_nearest(x, y, owner, -1);
                unit_set_home(static_cast<u16>(created), home < 0 ? 255 : static_cast<u8>(home));
            }
            if (created >= 0 && answer == 8) unit_set_specialty(static_cast<u16>(created), 1);
        } else if (answer == 9) {
            set_advisor(0);
            const i16 s = static_cast<i16>(show_debug("CSHIP"));
            // Answers 1 to 6 make types 13 to 18; anything else creates nothing.
            if (s >= 1 && s <= 6) make(static_cast<u16>(12 + s), owner);
        } else if (!after) {
            // Braves of the tribe of the village nearest the cursor.
            if (call_village_find_nearest(x, y, -1, -1) >= 0)
                make(static_cast<u16>(19 + answer - 10),
                     static_cast<i16>(ds_read16(SELECTED_TRIBE_NATION)));
        } else {
            // Answers 10 and 11 make types 9 and 7 for the human nation, 12 and 13 make types 6
            // and 8 for the Tory nation; the owner chosen through answer 14 has no effect here.
            static constexpr u16 WAR_TYPES[4] = {9, 7, 6, 8};
            const i16 side = answer <= 11 ? header_int(GAME_HEADER_HUMAN_NATION)
                                          : header_int(GAME_HEADER_TORY_NATION);
            make(WAR_TYPES[answer - 10], side);
        }
        break;
    }
    if (created >= 0) {
        const u16 u = static_cast<u16>(created);
        // Sets the upper four bits and keeps the lower four, for example 0x02 becomes 0xF2.
        unit_set_nation_seen_by(u, static_cast<u8>(unit_nation_seen_by(u) | 0xF0));
    }
    call_map_view_redraw(1);
}

void menu_command_set_view() {
    // The proposed choice switches between two states: from the normal view it offers 5, which
    // reveals everything, and from a revealed or forced view it offers 6, which returns to normal.
    const i16 proposed = header_int(GAME_HEADER_REVEAL_ALL) != 0     ? 6
                         : header_int(GAME_HEADER_VIEW_OVERRIDE) < 0 ? 5
                                                                     : 6;
    set_advisor(3);
    const i16 d = static_cast<i16>(show_debug("SETVIEW", static_cast<u16>(proposed)));
    header_set(GAME_HEADER_REVEAL_ALL, d == 5 ? 1 : 0);
    // Escape (-1) leaves the forced view at -2, as the game does.
    header_set(GAME_HEADER_VIEW_OVERRIDE, d < 5 ? static_cast<i16>(d - 1) : -1);
    if (d == 5)
        game_header_set_game_options(
            static_cast<u8>(game_header_game_options() & ~OPTIONS_FIRST_DEBUG_DETAIL));
    // Only a nation choice moves the viewing nation: answer 2 stores 1 both here and as the forced
    // view, while 5 and 6 keep the previous viewer.
    if (d >= 1 && d <= 4) header_set(GAME_HEADER_VIEWING_NATION, static_cast<i16>(d - 1));
    call_map_view_redraw(1);
}

void menu_command_set_human() {
    set_advisor(3);
    const i16 d = static_cast<i16>(show_debug("SETHUMAN"));
    if (d < 1) return;
    // All players are handed to the computer first, so that at most one of them is human
    // afterwards. Escape has already returned and changes no one.
    for (u16 n = 0; n < PLAYER_RECORD_COUNT; ++n)
        ds_write8(player_field(n, PLAYER_CONTROLLER), PLAYER_COMPUTER);
    if (d <= 4) {
        const u16 c = static_cast<u16>(d - 1);
        ds_write8(player_field(c, PLAYER_CONTROLLER), PLAYER_HUMAN);
        // Human, current and viewing nation change together, so the turn and the map follow the
        // newly chosen player at once.
        header_set(GAME_HEADER_HUMAN_NATION, static_cast<i16>(c));
        header_set(GAME_HEADER_CURRENT_NATION, static_cast<i16>(c));
        header_set(GAME_HEADER_VIEWING_NATION, static_cast<i16>(c));
        call_map_view_redraw(1);
    } else if (d == 5) {
        if (show_debug("SETAUTO") == 1) ds_write16(AUTOMATIC_PLAY, 1);
    }
}

void menu_command_clear_tribe() {
    bool any = false;
    // A first pass looks for a tribe still in the game, so that no list without entries is shown.
    for (u16 t = 0; t < TRIBE_COUNT; ++t) any = any || tribe_in_game(t);
    if (any) {
        const far_pointer m = call_message_create(TRIBE_LIST_SPACE, ds_read_far(LARGE_FONT));
        if (m) {
            for (u16 t = 0; t < TRIBE_COUNT; ++t) {
                if (!tribe_in_game(t)) continue;
                // Tribes count from 0 here, while the name lookup wants the nation number, which
                // starts at TRIBE_FIRST_NATION. The element's id is t + 1, so that answers of 0 or
                // less can mean no choice.
                const u16 entry = call_nation_people_name(static_cast<u16>(t + TRIBE_FIRST_NATION));
                call_message_add_element(m, call_string_table_entry_far(entry),
                                         static_cast<u16>(t + 1));
            }
            const i16 a = static_cast<i16>(call_message_run(m));
            call_memory_free(m);
            if (a > 0) call_tribe_delete_villages(static_cast<i16>(a - 1));
        }
    }
    call_map_view_redraw(1);
}

// Each call carries the game one step further and then stops. With a share of 74 the first call
// only raises it to 75; the next can declare independence, a later one the intervention, and after
// that the forced-event flag is set.
void menu_command_force_event() {
    if (header_int(GAME_HEADER_REBEL_SHARE) < REBEL_SHARE_RAISED ||
        static_cast<i8>(game_header_game_flags()) < 0) {
        // Also reached when bit 7 of the game flags is set, whatever the share is. The war of
        // succession is started only while no Tory nation is recorded.
        header_set(GAME_HEADER_REBEL_SHARE, REBEL_SHARE_RAISED);
        if (header_int(GAME_HEADER_TORY_NATION) < 0) call_war_of_succession();
        return;
    }
    if (!independence_declared()) {
        call_nation_declare_independence();
    } else if (!(game_header_state_flags() & STATE_INTERVENTION)) {
        call_intervention_declare_war();
    } else {
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FORCED_EVENT));
        show_debug("FORCED");
    }
}
