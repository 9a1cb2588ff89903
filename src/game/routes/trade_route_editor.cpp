/*
 * Shows one trade route on a full screen and changes it in place by mouse, and also creates and
 * deletes routes. The edit loop passes a released click on by its height to renaming, closing or a
 * stop row, and by its x to the stop itself or one of its two cargo lists; the screen is then
 * drawn again from the record. The handlers share the current route and stop, the display unit and
 * the open flag that ends the loop. Drawing moves the current stop, so a row click selects its
 * stop first. The functions ending in opens_dialog repeat the click tests without changing the
 * route and must be kept in step with them.
 */
#include "trade_route_editor.h"

#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_colony_tiles.h"
#include "glue_crt_number.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_random.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_sprite.h"
#include "glue_status_panel.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "glue_trade_route.h"
#include "glue_trade_route_dialogs.h"
#include "glue_trade_route_editor.h"
#include "glue_unit_table.h"
#include "input_helpers.h"
#include "message.h"
#include "message_dialog.h"
#include "message_show.h"
#include "sprite.h"
#include "surface.h"
#include "text_file.h"
#include "trade_route.h"
#include "trade_route_dialogs.h"
#include "trade_route_record.h"
#include "trade_route_texts.h"

namespace {

constexpr u16 COLOUR_BACKGROUND = 34;
constexpr u16 COLOUR_TEXT = 15;
constexpr u8 COLOUR_RULE = 0;
// Four rows of 20 pixels from y 61: the last one ends at 140, and the closing rule lies at 141.
constexpr u16 ROWS_TOP = 61;
constexpr u16 ROWS_BOTTOM = 140;
constexpr u16 ROW_HEIGHT = 20;
// The column limits serve both as ruled lines and as click limits; the pictures start 10 pixels to
// the right of them.
constexpr u16 UNLOAD_COLUMN = 115;
constexpr u16 LOAD_COLUMN = 198;
constexpr u16 UNLOAD_PICTURES_X = 125;
constexpr u16 LOAD_PICTURES_X = 208;
constexpr u16 CLOSE_TOP = 170;
// The picture of good g is sprite g + 23 of the icon sheet, so goods 0-15 use sprites 23-38.
constexpr u16 GOOD_PICTURE = 23;
constexpr u16 NAME_MAX = 31;
constexpr u16 TEXT_BUFFER = 96;
constexpr u16 KEY_ESCAPE = 27;
constexpr u16 KEY_ENTER = 13;
constexpr u16 ROUTES_MAX = 12;

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

far_pointer label(u16 entry) {
    return call_string_table_entry_far(ds_read16(entry));
}

u16 tiny_height() {
    // The first byte of the font is taken as its height; the layout and the rename area are both
    // computed from it.
    return far_read8(ds_read_far(TINY_FONT));
}

i16 mouse_x() {
    return static_cast<i16>(ds_read16(MOUSE_RECORD_X));
}
i16 mouse_y() {
    return static_cast<i16>(ds_read16(MOUSE_RECORD_Y));
}

u16 route() {
    return static_cast<u16>(trade_route_current());
}

far_pointer icons() {
    return ds_read_far(ICONS_SHEET);
}

u16 picture_width(u16 good) {
    return sprite_width(icons(), static_cast<u16>(good + GOOD_PICTURE));
}

// Turns a list into its first slot: position 2 of the load list is slot 6 + 2 = 8.
u16 list_base(i16 list) {
    return list == TRADE_ROUTE_UNLOAD_LIST ? 0 : TRADE_ROUTE_LOAD_FIRST_SLOT;
}
u16 list_x(i16 list) {
    return list == TRADE_ROUTE_UNLOAD_LIST ? UNLOAD_PICTURES_X : LOAD_PICTURES_X;
}

// The good of the list that the mouse x hits, or -1: the pictures from the list's x on, each
// with a gap of two pixels after it.
i16 good_hit(i16 list) {
    const u16 base = list_base(list), n = call_trade_route_stop_cargo_count(list);
    // Only right edges are compared, so a click left of the first picture counts as that picture.
    // With a picture 12 wide at 125 the limit is 139, and x 115 to 138 all give position 0. The
    // gap must match the one used for drawing.
    i32 x = list_x(list);
    for (u16 i = 0; i < n; ++i) {
        x += picture_width(call_trade_route_stop_cargo(static_cast<i16>(base + i))) + 2;
        if (mouse_x() < x) return static_cast<i16>(i);
    }
    return -1;
}

// False for the rows below the last stop, which can be clicked and selected although the route has
// no stop there.
bool current_stop_exists() {
    return trade_route_stop_current() < trade_route_stop_count(route());
}

u16 row_of_mouse() {
    // Example: y 100 gives 39 / 20 = row 1. The callers let only y 61 to 140 through, so the
    // subtraction does not go negative.
    const u16 row = static_cast<u16>((mouse_y() - ROWS_TOP) / ROW_HEIGHT);
    return row > 3 ? 3 : row;
}

bool in_rename_area(i16 y) {
    // Covers the name line at y 25 and the type line at height + 27: with a font 6 high, y 25 to
    // 40.
    return y > 24 && y < 2 * tiny_height() + 29;
}

// "n.  " and the stop's or route's name into the buffer.
void numbered(u16 buffer, u16 n) {
    // Starts the text afresh with the number alone; the caller appends the name.
    ds_write8(buffer, 0);
    call_text_append_number(far_make(DATA_SEGMENT, buffer), n);
    call_text_append_full_stop(buffer);
}

// The name: the text typed into the last text input, at most 31 characters.
void take_typed_name(far_pointer name) {
    // Reads the input's own text, not the buffer the caller passed as the proposal, so it must run
    // before another text input takes place.
    message_far_copy(name, far_make(DATA_SEGMENT, TEXT_INPUT_TEXT), NAME_MAX);
}

// Whether the name in the buffer is that of a route in use.
bool name_taken(u16 buffer) {
    for (i16 r = 0; r < game_header_trade_route_count(); ++r)
        if (call_crt_far_strcmp(
                far_make(DATA_SEGMENT, buffer),
                far_make(TRADE_ROUTE_SEGMENT, trade_route_name_offset(static_cast<u16>(r)))) == 0)
            return true;
    return false;
}

// The proposal for a new route's name: the colony's name and a word of TRADENAMES, with " A",
// " B", ... appended until no route bears it.
void propose_name(u16 buffer, i16 colony) {
    ds_write8(buffer, 0);
    call_crt_far_strcpy(far_make(DATA_SEGMENT, buffer),
                        far_make(DATA_SEGMENT, colony_name_offset(static_cast<u16>(colony))));
    // Zero means the section is open. Otherwise the proposal stays the plain colony name.
    if (call_text_file_open_section(MESSAGE_FILE_GAME, ROUTE_TEXT_TRADENAMES) != 0) return;
    call_crt_strcat(buffer, ROUTE_TEXT_BLANK);
    far_pointer line = call_text_file_read_line();
    // The first line of the section holds the number of words that follow, one to a line.
    const u16 words = far_is_null(line) ? 0 : call_crt_atoi(TEXT_FILE_LINE);
    if (words > 0) {
        call_random_reseed();
        const u16 pick = call_random_between(1, words);
        // Reading pick lines leaves the picked one in line: with pick 3, the third word.
        for (u16 i = 0; i < pick; ++i) line = call_text_file_read_line();
        if (!far_is_null(line)) trade_route_text_append_far(buffer, line);
    }
    call_text_file_close();
    bool lettered = false;
    // The letter is added once and then raised in place, so if "X" and "X A" are taken the result
    // is "X B". Creation stops at 12 routes, so at most 11 names can be taken and the letter gets
    // no further than K.
    while (name_taken(buffer)) {
        if (!lettered) {
            call_crt_strcat(buffer, ROUTE_TEXT_LETTER_A);
            lettered = true;
        } else {
            const u16 last = static_cast<u16>(buffer + call_crt_strlen(buffer) - 1);
            ds_write8(last, static_cast<u8>(ds_read8(last) + 1));
        }
    }
}

} // namespace

// A negative r asks for the route first, with the last edited one preselected. Changes go straight
// into the record, so leaving with Escape keeps them just as Enter does.
void trade_route_edit(i16 r) {
    if (r < 0) {
        r = call_trade_route_choose(0, ds_read8(TRADE_ROUTE_LAST_EDITED), ROUTE_TEXT_TRADESELECT);
        if (r < 0) return;
    }
    ds_write8(TRADE_ROUTE_LAST_EDITED, static_cast<u8>(r));
    call_trade_route_select(r);
    call_trade_route_select_stop(0);
    const u16 first = trade_route_stop_colony(static_cast<u16>(r), 0);
    const i16 nation = game_header_current_nation();
    // Without a colony as first stop there is no tile to take, so both coordinates become nation -
    // 20: nation 2 gives -18.
    i16 x = static_cast<i16>(nation - 20), y = static_cast<i16>(nation - 20);
    if (first != TRADE_ROUTE_EUROPE) {
        x = colony_x(first);
        y = colony_y(first);
    }
    const i16 unit = call_display_unit_create(trade_route_kind(static_cast<u16>(r)), x, y,
                                              static_cast<u16>(nation));
    // Changing a stop passes this unit to the destination chooser, which lists what it can reach.
    // A negative value, when none was made, lists for any unit instead.
    ds_write16(TRADE_ROUTE_EDITOR_UNIT, static_cast<u16>(unit));
    call_trade_route_editor_draw();
    ds_write8(TRADE_ROUTE_EDITOR_OPEN, 1);
    call_mouse_reset_events();
    do {
        call_music_update();
        call_mouse_poll();
        if (call_key_available()) {
            const u16 key = call_key_read();
            if (key == KEY_ESCAPE || key == KEY_ENTER) ds_write8(TRADE_ROUTE_EDITOR_OPEN, 0);
        }
        // The click is handled before the flag is read again, so a click on the closing area ends
        // the loop in the same pass.
        if (ds_read16(MOUSE_RECORD_RELEASED) != 0) call_trade_route_editor_handle_click();
        call_wait_for_next_tick(0, ds_read8(TRADE_ROUTE_EDITOR_OPEN));
    } while (ds_read8(TRADE_ROUTE_EDITOR_OPEN) != 0);
    // The display unit is the last of the table; none was made when the table was full.
    if (unit >= 0) call_unit_delete(static_cast<i16>(game_header_unit_count() - 1));
    call_screen_redraw_all();
}

// Works on the current stop. The step of picture width plus 2 must stay equal to the one in
// good_hit, or clicks would remove the wrong good.
void trade_route_editor_draw_cargo_list(i16 list, u16 x, u16 y) {
    const u16 base = list_base(list), n = call_trade_route_stop_cargo_count(list);
    for (u16 i = 0; i < n; ++i) {
        const u16 good = call_trade_route_stop_cargo(static_cast<i16>(base + i));
        call_sprite_draw(static_cast<u16>(good + GOOD_PICTURE), x, SCREEN_SURFACE, y, icons());
        x = static_cast<u16>(x + picture_width(good) + 2);
    }
}

// Draws the whole screen from the current route. The stops are selected one after another to reach
// their cargo, so the last stop is current afterwards; a caller that needs another selects it
// again.
void trade_route_editor_draw() {
    const u16 h = tiny_height();
    const u16 r = route();
    const far_pointer record = trade_route_current_record();
    message_stack_buffer text(TEXT_BUFFER);
    call_surface_fill(COLOUR_BACKGROUND, screen());
    ds_write8(text.at, 0);
    trade_route_text_append_far(text.at, label(ROUTE_LABEL_TITLE));
    call_text_append_space(text.at);
    call_text_append_number(text.far(), static_cast<u16>(r + 1));
    call_tiny_text_draw_centered(text.far(), 0, 320, 5, COLOUR_TEXT);
    ds_write8(text.at, 0);
    trade_route_text_append_far(text.at, label(ROUTE_LABEL_NAME));
    call_text_append_space(text.at);
    // The call answers the x where the label ended; the name and the type's value both start there
    // and so line up.
    const u16 column = call_tiny_text_draw_colored(text.far(), 10, 25, COLOUR_TEXT);
    call_tiny_text_draw_colored(record, column, 25, COLOUR_TEXT);
    ds_write8(text.at, 0);
    trade_route_text_append_far(text.at, label(ROUTE_LABEL_TYPE));
    call_text_append_space(text.at);
    call_tiny_text_draw_colored(text.far(), 10, static_cast<u16>(h + 27), COLOUR_TEXT);
    call_tiny_text_draw_colored(
        label(trade_route_kind(r) != 0 ? ROUTE_LABEL_SEA : ROUTE_LABEL_LAND), column,
        static_cast<u16>(h + 27), COLOUR_TEXT);
    const u16 heads = static_cast<u16>(55 - h);
    // Measures a number with its full stop, so that the column head starts above the stop names
    // and not above their numbers.
    numbered(text.at, 0);
    call_tiny_text_draw_colored(label(ROUTE_LABEL_STOP),
                                static_cast<u16>(10 + call_tiny_text_width(text.far())), heads,
                                COLOUR_TEXT);
    call_tiny_text_draw_colored(label(ROUTE_LABEL_UNLOAD), UNLOAD_PICTURES_X, heads, COLOUR_TEXT);
    call_tiny_text_draw_colored(label(ROUTE_LABEL_LOAD), LOAD_PICTURES_X, heads, COLOUR_TEXT);
    const dos_surface_value s = screen();
    // The rules end at the last column of the surface, but not beyond 319; a width of 0 or less
    // also gives 319.
    const u16 right = s.width > 0 && s.width - 1 < 319 ? static_cast<u16>(s.width - 1) : 319;
    // Five rules, at y 61, 81, 101, 121 and 141, enclose the four rows.
    for (u16 y = ROWS_TOP; y <= ROWS_TOP + 4 * ROW_HEIGHT; y = static_cast<u16>(y + ROW_HEIGHT))
        call_surface_draw_horizontal_line(0, right, y, COLOUR_RULE, screen());
    call_surface_draw_vertical_line(UNLOAD_COLUMN, ROWS_TOP, ROWS_TOP + 4 * ROW_HEIGHT, COLOUR_RULE,
                                    screen());
    call_surface_draw_vertical_line(LOAD_COLUMN, ROWS_TOP, ROWS_TOP + 4 * ROW_HEIGHT, COLOUR_RULE,
                                    screen());
    const u8 stops = trade_route_stop_count(r);
    for (u16 stop = 0; stop < stops; ++stop) {
        const u16 y = static_cast<u16>(ROWS_TOP + ROW_HEIGHT * stop);
        call_trade_route_select_stop(static_cast<i16>(stop));
        numbered(text.at, static_cast<u16>(stop + 1));
        trade_route_text_append_far(text.at, call_trade_route_stop_name(static_cast<i16>(stop)));
        call_tiny_text_draw_colored(text.far(), 10, static_cast<u16>(y + 8), COLOUR_TEXT);
        call_trade_route_editor_draw_cargo_list(TRADE_ROUTE_UNLOAD_LIST, UNLOAD_PICTURES_X,
                                                static_cast<u16>(y + 5));
        call_trade_route_editor_draw_cargo_list(TRADE_ROUTE_LOAD_LIST, LOAD_PICTURES_X,
                                                static_cast<u16>(y + 5));
    }
    call_draw_rectangle_outline(280, CLOSE_TOP, 309, COLOUR_RULE, 189, screen());
    call_tiny_text_draw_centered(label(ROUTE_LABEL_OK), 280, 30, static_cast<u16>(180 - h / 2),
                                 COLOUR_TEXT);
    // So far the picture was only drawn into the screen surface; this shows all 320 by 200 pixels
    // of it.
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}

// The tests run from rows to rename area to closing area, and a click between y 141 and 169 does
// nothing. Only y counts for closing, so the whole width from y 170 down works, not just the drawn
// box.
void trade_route_editor_handle_click() {
    const i16 y = mouse_y();
    if (y >= ROWS_TOP && y <= ROWS_BOTTOM) {
        call_trade_route_editor_click_stop_row();
    } else if (in_rename_area(y)) {
        message_stack_buffer name(TEXT_BUFFER);
        const far_pointer record = trade_route_current_record();
        // The input gets a copy of the name, so the record stays as it was unless the input
        // answers 0.
        call_crt_far_strcpy(name.far(), record);
        if (call_message_show_text_input(ROUTE_TEXT_TRADENAME, MESSAGE_FILE_GAME, name.at,
                                         NAME_MAX) == 0) {
            take_typed_name(record);
            call_trade_route_editor_draw();
        }
    } else if (y >= CLOSE_TOP) {
        ds_write8(TRADE_ROUTE_EDITOR_OPEN, 0);
    }
}

// Selects the clicked row even when it holds no stop yet; the two handlers compare it with the
// stop count themselves. An x below 115 means the stop, 115 to 197 the unload list, 198 and up the
// load list.
void trade_route_editor_click_stop_row() {
    call_trade_route_select_stop(static_cast<i16>(row_of_mouse()));
    const i16 x = mouse_x();
    if (x < UNLOAD_COLUMN)
        call_trade_route_editor_change_stop();
    else
        call_trade_route_editor_edit_cargo(x >= LOAD_COLUMN ? 1 : 0);
}

void trade_route_editor_change_stop() {
    const i16 s = trade_route_stop_current();
    const u16 r = route();
    const u8 n = trade_route_stop_count(r);
    const i16 unit = static_cast<i16>(ds_read16(TRADE_ROUTE_EDITOR_UNIT));
    if (s < n) {
        call_trade_route_select_stop(s);
        // Removal is offered only while there are at least two stops, so a route keeps one.
        const i16 a = call_unit_choose_destination(
            unit, static_cast<i16>(trade_route_stop_colony(r, static_cast<u16>(s))), 0,
            n > 1 ? 1 : 0);
        if (a == ROUTE_CHOICE_REMOVE_STOP)
            call_trade_route_delete_stop(s);
        else if (a >= 0)
            far_write16(far_add(trade_route_current_stop(), TRADE_ROUTE_STOP_COLONY),
                        static_cast<u16>(a));
    } else {
        // A click on any free row adds the stop directly after the last one: with 2 stops, row 3
        // also gives stop 2. With 4 stops no row is free, so a fifth cannot be added.
        ds_write16(TRADE_ROUTE_STOP_CURRENT, n);
        call_trade_route_select_stop(n);
        const i16 a = call_unit_choose_destination(
            unit, static_cast<i16>(trade_route_stop_colony(r, 0)), 0, 1);
        // The count grows only once a destination is chosen, so a cancelled box adds no stop. The
        // removal entry has nothing to remove here and is treated as a cancel.
        if (a >= 0 && a != ROUTE_CHOICE_REMOVE_STOP) {
            trade_route_set_stop_count(r, static_cast<u8>(n + 1));
            call_trade_route_stop_set_colony(a);
        }
    }
    call_trade_route_editor_draw();
}

// A click on a picture removes that good; a click beside them adds one at the end while the list
// holds fewer than 6. A row without a stop is only redrawn.
void trade_route_editor_edit_cargo(i16 list) {
    if (current_stop_exists()) {
        const u16 base = list_base(list), n = call_trade_route_stop_cargo_count(list);
        const i16 hit = good_hit(list);
        if (hit >= 0) {
            // Closes the gap by moving the later goods down one slot. With 4 goods in the load
            // list and a hit on position 1, slots 8 and 9 move to 7 and 8 and the count becomes 3;
            // slot 9 keeps its old value outside the count.
            for (u16 k = static_cast<u16>(base + hit + 1); k < base + n; ++k)
                call_trade_route_stop_set_cargo(
                    static_cast<i16>(k - 1),
                    static_cast<i16>(call_trade_route_stop_cargo(static_cast<i16>(k))));
            call_trade_route_stop_set_cargo_count(list, static_cast<i16>(n - 1));
        } else if (n < TRADE_ROUTE_LIST_MAX) {
            // Makes the stop's name available as string 0 to the text of the cargo box.
            call_message_set_string(0, call_trade_route_stop_name(trade_route_stop_current()));
            const i16 g = call_trade_route_choose_cargo(
                list == TRADE_ROUTE_UNLOAD_LIST ? ROUTE_TEXT_CARGOUNLOAD : ROUTE_TEXT_CARGOLOAD);
            if (g >= 0) {
                // The first free slot is base + n: with 2 goods loaded, slot 6 + 2 = 8. Only the
                // raised count makes it part of the list.
                call_trade_route_stop_set_cargo(static_cast<i16>(base + n), g);
                call_trade_route_stop_set_cargo_count(list, static_cast<i16>(n + 1));
            }
        }
    }
    call_trade_route_editor_draw();
}

// Follows trade_route_editor_edit_cargo without changing anything: removing a good, a full list
// and a row without a stop open no box, adding a good does.
u16 trade_route_editor_edit_cargo_opens_dialog(i16 list) {
    if (!current_stop_exists()) return 0;
    const u16 n = call_trade_route_stop_cargo_count(list);
    if (n == 0) return 1;
    if (good_hit(list) >= 0) return 0;
    return n < TRADE_ROUTE_LIST_MAX ? 1 : 0;
}

u16 trade_route_editor_click_stop_row_opens_dialog() {
    const i16 x = mouse_x();
    if (x < UNLOAD_COLUMN) return 1;
    // The clicked stop has to be current while its list is examined, so the index and the pointer
    // are both saved here and put back below. Restoring only one would leave them naming different
    // stops.
    const u16 index = ds_read16(TRADE_ROUTE_STOP_CURRENT);
    const far_pointer pointer = ds_read_far(TRADE_ROUTE_STOP_CURRENT_POINTER);
    call_trade_route_select_stop(static_cast<i16>(row_of_mouse()));
    const u16 opens = trade_route_editor_edit_cargo_opens_dialog(x >= LOAD_COLUMN ? 1 : 0);
    ds_write16(TRADE_ROUTE_STOP_CURRENT, index);
    ds_write_far(TRADE_ROUTE_STOP_CURRENT_POINTER, pointer);
    return opens;
}

// Uses the same order of tests as trade_route_editor_handle_click. Closing opens no dialog and
// gives 0.
u16 trade_route_editor_handle_click_opens_dialog() {
    const i16 y = mouse_y();
    if (y >= ROWS_TOP && y <= ROWS_BOTTOM) return trade_route_editor_click_stop_row_opens_dialog();
    return in_rename_area(y) ? 1 : 0;
}

void trade_route_delete_dialog() {
    const i16 r = call_trade_route_choose(0, 0, ROUTE_TEXT_TRADEDELETE);
    if (r < 0) return;
    // The chooser leaves the last listed route current, so the chosen one is selected before its
    // name is taken for the question.
    call_trade_route_select(r);
    call_message_set_string(0, trade_route_current_record());
    // Only answer 1 deletes; any other answer, a cancel included, leaves the table alone.
    if (static_cast<i16>(call_message_show_game_text(ROUTE_TEXT_SUREDELETE)) != 1) return;
    // The command frees the route's carriers of every nation.
    trade_route_remove(r, true);
}

// Asks for the first stop, the kind, the name and the second stop, and fills the record just
// behind those in use. The route count is raised last, so giving up at any question adds no route.
void trade_route_create() {
    if (game_header_trade_route_count() >= ROUTES_MAX) {
        call_message_set_number(0, ROUTES_MAX);
        call_message_show_game_text(ROUTE_TEXT_TRADEMANY);
        return;
    }
    call_message_set_number(0, 1);
    // Unit -1 lists colonies without Europe, so c1 is a colony index when its name is used for the
    // proposal.
    const i16 c1 = call_unit_choose_destination(-1, -1, 0, 0);
    if (c1 < 0) return;
    u8 kind = 0;
    if (c1 != ROUTE_CHOICE_EUROPE &&
        call_tile_next_to_water(colony_x(static_cast<u16>(c1)), colony_y(static_cast<u16>(c1)))) {
        const i16 a = static_cast<i16>(call_message_show_game_text(ROUTE_TEXT_TRADETYPE));
        if (a < 0) return;
        kind = a == 1 ? 1 : 0;
    }
    message_stack_buffer name(TEXT_BUFFER);
    propose_name(name.at, c1);
    if (call_message_show_text_input(ROUTE_TEXT_TRADENAME, MESSAGE_FILE_GAME, name.at, NAME_MAX) !=
        0)
        return;
    // The old count is the index of the first free record; the limit tested above keeps it at 11
    // or less.
    const i16 r = game_header_trade_route_count();
    call_trade_route_select(r);
    take_typed_name(trade_route_current_record());
    trade_route_set_kind(static_cast<u16>(r), kind);
    trade_route_set_stop_count(static_cast<u16>(r), 2);
    call_trade_route_select_stop(0);
    // This also empties both cargo lists, so nothing left in the record from earlier use shows up
    // in the new stop.
    call_trade_route_stop_set_colony(c1);
    call_message_set_number(0, 2);
    const i16 c2 = call_unit_choose_destination(-1, -1, 0, 0);
    if (c2 < 0) return;
    call_trade_route_select_stop(1);
    call_trade_route_stop_set_colony(c2);
    game_header_set_trade_route_count(static_cast<i16>(r + 1));
    // A route index of 0 or more makes the editor skip its own choice of route.
    call_trade_route_edit(r);
}
