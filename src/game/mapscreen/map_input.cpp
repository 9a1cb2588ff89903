/*
 * Runs a human player's turn on the map screen: units are picked one after another, and each
 * either carries on with its orders or waits for keys and mouse. The turn loop calls the input
 * loop, which ends after one handled input so that the turn loop can look at the state again.
 * Handlers pass their results through words in the data segment: the last key, the press area, the
 * selected unit and the mode. Clearing the turn or game word is how a handler ends the loops above
 * it.
 */
#include "map_input.h"

#include "colony_record.h"
#include "crt_data.h"
#include "form.h"
#include "game_header.h"
#include "glue_colony_screen.h"
#include "glue_colony_site.h"
#include "glue_colony_table.h"
#include "glue_cursor_blink.h"
#include "glue_form.h"
#include "glue_form_pulldown.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_map_click.h"
#include "glue_map_input.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_menu_commands.h"
#include "glue_message_show.h"
#include "glue_pointer.h"
#include "glue_side_panel.h"
#include "glue_sound_music.h"
#include "glue_status_line.h"
#include "glue_status_panel.h"
#include "glue_timer.h"
#include "glue_top_line.h"
#include "glue_trade_route_follow.h"
#include "glue_unit_actions.h"
#include "glue_unit_orders.h"
#include "glue_unit_query.h"
#include "glue_unit_selection.h"
#include "input_helpers.h"
#include "map_layers.h"
#include "map_view.h"
#include "menu_bar.h"
#include "poll.h"
#include "side_panel.h"
#include "unit.h"
#include "unit_selection.h"

#include <algorithm>

namespace {

constexpr u16 BIOS_DATA_SEGMENT = 0x0040;
// The BIOS keeps the shift-key state in this byte, so Alt can be read without a key arriving.
constexpr u16 BIOS_KEYBOARD_FLAGS = 0x0017;
constexpr u8 KEYBOARD_FLAG_ALT = 0x08;
constexpr u16 KEY_LOWER_D = 100;
constexpr u16 KEY_ENTER = 13;
constexpr u16 KEY_SPACE = 32;
constexpr i16 TOP_LINE_BOTTOM = 6;

far_pointer menu_bar() {
    return ds_read_far(MENU_BAR_FORM);
}
// The bar's first word is its result: 0 while nothing is chosen, otherwise the number that goes to
// call_menu_command_execute.
u16 menu_result() {
    return far_read16(menu_bar());
}
u8 keyboard_flags() {
    return mem_read8(BIOS_DATA_SEGMENT, BIOS_KEYBOARD_FLAGS);
}
u8 blink_phase() {
    return ds_read8(MAP_CURSOR_BLINK_PHASE);
}
i16 mode() {
    return map_screen_word(MAP_SCREEN_MODE);
}

// A colony counts for Enter and clicks when it is the viewing nation's, or with reveal-all.
bool colony_counts(i16 colony) {
    return colony >= 0 && (colony_nation(static_cast<u16>(colony)) ==
                               static_cast<u8>(game_header_viewing_nation()) ||
                           game_header_reveal_all() != 0);
}

// The fourth key takes no part in the unlocking sequence; it counts when the menu is already on,
// where it switches it off like the others.
bool is_cheat_key(u16 key) {
    return key == MAP_CHEAT_SEQUENCE[0] || key == MAP_CHEAT_SEQUENCE[1] ||
           key == MAP_CHEAT_SEQUENCE[2] || key == MAP_CHEAT_FOURTH_KEY;
}

// The direction keys in the order of the direction tables: north first, clockwise.
constexpr u16 DIRECTION_KEYS[8] = {0x148, 0x149, 0x14D, 0x151, 0x150, 0x14F, 0x14B, 0x147};
// Same index as DIRECTION_KEYS: key 14Dh is entry 2 and gives (1, 0).
constexpr i16 DIRECTION_DX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr i16 DIRECTION_DY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

} // namespace

// Returns when the turn word or the game word is cleared, or after a single pass in automatic
// play. Both words are tested after the pass, so the loop body runs at least once.
void human_turn_run() {
    map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 1);
    call_map_view_redraw(1);
    map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, -1);
    map_screen_set_word(MAP_SCREEN_ASKED_THIS_TURN, 0);
    call_unit_select_next(0);
    call_keys_discard();
    for (;;) {
        bool redraw;
        // View mode and a unit that still wants orders keep the present selection; otherwise the
        // next unit is looked for.
        if (mode() != MAP_MODE_MOVE) {
            redraw = true;
        } else if (call_unit_wants_orders(map_screen_word(MAP_SCREEN_SELECTED_UNIT)) != 0) {
            redraw = true;
        } else {
            // The clock is read before the selection, so the time spent on selecting counts
            // towards the pause.
            const u32 t0 = call_clock_ticks();
            // 0 means that a new unit was selected; only then do the pause, the advice and the
            // panel redraw follow.
            const u16 r = call_unit_select_next(0);
            redraw = false;
            if (r == 0) {
                // A new unit takes the keys only after a short pause; keys typed meanwhile go.
                while (call_clock_ticks() < t0 + MAP_NEW_UNIT_PAUSE_TICKS) machine_poll_now();
                call_keys_discard();
                if (game_header_state_flags() & STATE_FLAG_TUTORIAL_TIPS)
                    call_tutorial_advise_selected_unit();
                redraw = true;
            }
        }
        if (map_screen_word(MAP_SCREEN_TURN_GOES_ON) != 0) {
            if (redraw) call_status_panel_draw(1);
            if (mode() != MAP_MODE_MOVE)
                call_map_process_input();
            else
                call_selected_unit_follow_orders();
        }
        if (map_screen_word(MAP_GAME_GOES_ON) == 0 || map_screen_word(MAP_SCREEN_TURN_GOES_ON) == 0)
            break;
        if (map_screen_word(MAP_AUTOMATIC_PLAY) != 0) break;
    }
}

// Orders with a number listed here go on without the player. Other orders, including none, wait
// for input, so this is also the way into the input loop in move mode.
void selected_unit_follow_orders() {
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    switch (unit_orders(static_cast<u16>(unit))) {
    case 2: call_unit_follow_trade_route(unit, 0); break;
    case 3: call_unit_follow_goto(unit); break;
    case 5: call_unit_fortify(unit); break;
    case 7: call_unit_found_colony(unit); break;
    case 8: call_unit_work_plow(unit); break;
    case 9: call_unit_work_road(unit); break;
    default: call_map_process_input(); break;
    }
}

// Waits until one key, menu command or map action has been handled. On each pass a waiting key
// goes first, then the menu bar, then the map's mouse areas.
void map_process_input() {
    const bool move_mode = mode() == MAP_MODE_MOVE;
    if (move_mode) map_screen_set_word(MAP_SCREEN_ASKED_THIS_TURN, 1);
    ds_write32(MAP_INPUT_NEXT_BLINK, call_clock_ticks() + MAP_BLINK_TICKS);
    // The phase is set to the opposite of what should be seen, because the blink that follows
    // flips it: move mode starts with 1 and shows the unit at 0, view mode starts with 0 and shows
    // the frame at 1.
    ds_write8(MAP_CURSOR_BLINK_PHASE, move_mode ? 1 : 0);
    ds_write8(MAP_BLINK_PHASE_SPARE, 0);
    call_map_cursor_blink();
    call_mouse_reset_events();
    // Remembers an Alt that was already down, perhaps from the input that ended the previous call,
    // so that its release does not open a menu.
    bool alt_at_start = (keyboard_flags() & KEYBOARD_FLAG_ALT) != 0;
    for (;;) {
        call_music_update();
        const u32 now = call_clock_ticks();
        ds_write32(MAP_INPUT_CLOCK_NOW, now);
        call_mouse_poll();
        const bool waiting = call_key_available() != 0;
        u16 clicked = 0;
        if (!waiting) clicked = call_form_check_click(0, menu_bar());
        // Brings the blink to phase 0 before input is handled. In phase 1 the next blink falls due
        // at once and the test below runs it; in phase 0 it is put off by a full interval, so it
        // does not flip back.
        if (waiting || clicked != 0)
            ds_write32(MAP_INPUT_NEXT_BLINK, blink_phase() == 1 ? now : now + MAP_BLINK_TICKS);
        if (now >= ds_read32(MAP_INPUT_NEXT_BLINK)) {
            call_map_cursor_blink();
            ds_write32(MAP_INPUT_NEXT_BLINK, ds_read32(MAP_INPUT_CLOCK_NOW) + MAP_BLINK_TICKS);
        }
        // Read before the key is handled, so the Alt test at the end of the pass sees the state
        // from before any dialog.
        const u8 flags = keyboard_flags();
        bool handled;
        if (waiting) {
            u16 key = call_key_read();
            ds_write16(MAP_INPUT_LAST_KEY, key);
            ds_write16(MAP_INPUT_KEY_RESULT, 0);
            ds_write16(MAP_ALT_ALONE, 0);
            if (key == KEY_LOWER_D) {
                // Only the upper-case D reaches the Dismiss option's hot key.
                ds_write16(MAP_INPUT_KEY_RESULT, 1);
            } else {
                // The limit keeps extended keys such as 148h out of the character table. Lower
                // case becomes upper case by subtracting 32 (97 to 65) and is stored again,
                // because the handlers read the key from the data segment.
                if (key <= 254 && (crt_ctype(key) & CRT_CTYPE_LOWER)) {
                    key = static_cast<u16>(key - 32);
                    ds_write16(MAP_INPUT_LAST_KEY, key);
                }
                // The key is offered in turn to the menu titles, the menu options, the map keys
                // and last Enter or Space; the first nonzero answer stops the search.
                u16 r = call_form_check_menu_hotkey(key, menu_bar());
                ds_write16(MAP_INPUT_KEY_RESULT, r);
                if (r == 0) {
                    r = call_form_check_option_hotkey(key, menu_bar());
                    ds_write16(MAP_INPUT_KEY_RESULT, r);
                }
                if (r == 0) {
                    r = call_map_handle_key();
                    ds_write16(MAP_INPUT_KEY_RESULT, r);
                }
                if (r == 0) {
                    r = mode() != MAP_MODE_MOVE ? call_view_mode_key_enter_or_space()
                                                : call_move_mode_key_enter();
                    ds_write16(MAP_INPUT_KEY_RESULT, r);
                }
            }
            // The clock is read afresh: a handler may have kept a dialog open, and the old time
            // would make the blink fall due at once.
            ds_write32(MAP_INPUT_NEXT_BLINK, call_clock_ticks() + MAP_BLINK_TICKS);
            // A key ends the loop even when nobody used it.
            handled = true;
        } else if (menu_result() != 0) {
            handled = false;
        } else {
            // The menu bar gets the click first; the map sees it only if the bar chose nothing.
            call_form_check_click(1, menu_bar());
            handled = menu_result() != 0 ? false : call_map_handle_mouse() != 0;
        }
        // Serves both paths, since a hot key and a click leave their choice in the same result
        // word.
        if (menu_result() != 0) {
            call_menu_command_execute(menu_result());
            handled = true;
        }
        call_wait_for_next_tick(0, ds_read16(MAP_GAME_GOES_ON));
        // Covers releases the map view's handler did not see, such as one outside the area where
        // the press began.
        if (ds_read8(MAP_GOTO_POINTER_SHOWN) != 0 &&
            (ds_read16(MOUSE_RECORD_RELEASED) != 0 || ds_read16(MOUSE_RECORD_ACTIVE) == 0)) {
            ds_write8(MAP_GOTO_POINTER_SHOWN, 0);
            call_mouse_pointer_set_default();
        }
        // Skips the redrawing once the player has left the game. The status line goes when its
        // time is up or on a mouse event in rows 0 to 6.
        if (map_screen_word(MAP_GAME_GOES_ON) != 0) {
            if (call_status_expire() != 0 ||
                (ds_read16(MOUSE_RECORD_EVENT) != 0 && mouse_record_y() <= TOP_LINE_BOTTOM)) {
                call_status_hide(0);
                call_top_line_redraw(1);
            }
        }
        if (map_screen_word(MAP_GAME_GOES_ON) != 0) {
            // Alt tapped alone and released pulls down the first menu; Alt held from before
            // the call began does not.
            const bool alt = (flags & KEYBOARD_FLAG_ALT) != 0;
            // Alt down without a key sets the flag to 1. If the next pass finds Alt up and nothing
            // handled, the flag is still 1 and the menu opens. A key in between clears it, so an
            // Alt combination does not open the menu. An Alt held since the start takes the last
            // branch once, after which a new tap works.
            if (ds_read8(MAP_ALT_ALONE) == 0 || alt || handled) {
                ds_write8(MAP_ALT_ALONE, !waiting && alt ? 1 : 0);
                alt_at_start = alt_at_start && alt;
            } else if (!alt_at_start) {
                call_form_item_pull_down(
                    mem_read_far(far_segment(menu_bar()),
                                 static_cast<u16>(far_offset(menu_bar()) + FORM_FIRST_ITEM)));
                break;
            } else {
                ds_write8(MAP_ALT_ALONE, 0);
                alt_at_start = false;
                handled = false;
            }
            ds_write8(MAP_ALT_ALONE + 1, 0);
        }
        if (handled) break;
    }
    // A half-finished Alt tap must not carry over into the next call.
    ds_write16(MAP_ALT_ALONE, 0);
    if (map_screen_word(MAP_GAME_GOES_ON) != 0) {
        if (ds_read8(MAP_GOTO_POINTER_SHOWN) != 0) {
            ds_write8(MAP_GOTO_POINTER_SHOWN, 0);
            call_mouse_pointer_set_default();
        }
        call_music_update();
    }
}

// Returns 1 when the key was used. The groups are tried in turn: leaving the game, scrolling by
// digits, the direction keys and the cheat keys.
u16 map_handle_key() {
    const u16 key = ds_read16(MAP_INPUT_LAST_KEY);
    const i16 step = map_view_word(MAP_VIEW_SCROLL_STEP);
    i16 x = map_view_word(MAP_VIEW_CENTRE_X_WORD), y = map_view_word(MAP_VIEW_CENTRE_Y_WORD);
    const i16 width = map_width(), height = map_height();
    u16 result = 1;
    bool keep_count = false;
    switch (key) {
    case 17:
    case 24:
    case 27:
    case 0x110:
    case 0x12D:
        // Only answer 1 leaves the game, but the key counts as used either way.
        if (call_message_show_game_text(MAP_TEXT_DOSYES) == 1)
            map_screen_set_word(MAP_GAME_GOES_ON, 0);
        break;
    // Scrolling stops at the map's edge: with width 56, a centre of 50 and a step of 10 give 55,
    // not 60.
    case '1': x = std::min<i16>(static_cast<i16>(x + step), static_cast<i16>(width - 1)); break;
    case '2': y = std::min<i16>(static_cast<i16>(y + 1), static_cast<i16>(height - 1)); break;
    case '3': y = std::min<i16>(static_cast<i16>(y + step), static_cast<i16>(height - 1)); break;
    case '4': x = std::max<i16>(static_cast<i16>(x - 1), 0); break;
    case '6': x = std::min<i16>(static_cast<i16>(x + 1), static_cast<i16>(width - 1)); break;
    case '7': x = std::max<i16>(static_cast<i16>(x - step), 0); break;
    case '8': y = std::max<i16>(static_cast<i16>(y - 1), 0); break;
    case '9': y = std::max<i16>(static_cast<i16>(y - step), 0); break;
    default: result = 0; break;
    }
    // The range test is needed because the leaving keys also have result 1 and must not move the
    // view. '5' falls to the default above and does nothing here.
    if (result != 0 && key >= '1' && key <= '9') {
        map_view_set_word(MAP_VIEW_CENTRE_X_WORD, x);
        map_view_set_word(MAP_VIEW_CENTRE_Y_WORD, y);
        call_map_view_centre_on(x, y, 1);
    }
    if (result == 0) {
        for (u16 d = 0; d < 8; ++d) {
            if (key != DIRECTION_KEYS[d]) continue;
            if (mode() == MAP_MODE_MOVE)
                call_selected_unit_move_by(DIRECTION_DX[d], DIRECTION_DY[d]);
            else
                call_map_cursor_move(d);
            result = 1;
            break;
        }
    }
    // With the cheat menu on, one of these keys switches it off. With it off, three keys must
    // match in sequence: the count goes 0, 1, 2 and the third match switches it on.
    if (result == 0 && is_cheat_key(key)) {
        result = 1;
        if (game_header_game_options() & MAP_OPTION_CHEAT_MENU) {
            call_map_menu_update_items();
        } else {
            const i16 matched = map_screen_word(MAP_CHEAT_KEYS_MATCHED);
            if (key == MAP_CHEAT_SEQUENCE[std::min<i16>(matched, 2)]) {
                if (matched < 2) {
                    map_screen_set_word(MAP_CHEAT_KEYS_MATCHED, static_cast<i16>(matched + 1));
                    keep_count = true;
                } else {
                    call_map_menu_update_items();
                }
            }
        }
    }
    // A key that does not extend the sequence sets the count back to 0, whether it is a wrong
    // cheat key or a scroll key.
    if (!keep_count) map_screen_set_word(MAP_CHEAT_KEYS_MATCHED, 0);
    call_orders_menu_update();
    return result;
}

// Toggles the cheat menu. Without such an item in the bar the option still flips.
void map_menu_update_items() {
    const far_pointer item = call_form_find_item(menu_bar(), MENU_ITEM_CHEAT);
    if (!far_is_null(item)) {
        const far_pointer flags = far_add(item, ITEM_FLAGS);
        // Works from the option before it is flipped below: on now means the item is to be hidden.
        // Flipping first would reverse the result.
        const u8 hidden = (game_header_game_options() & MAP_OPTION_CHEAT_MENU) ? 1 : 0;
        far_write8(flags, static_cast<u8>((far_read8(flags) & ~1u) | hidden));
        if (map_view_wide_on()) call_form_reflow_items(menu_bar());
    }
    call_top_line_redraw(1);
    game_header_set_game_options(
        static_cast<u8>(game_header_game_options() ^ MAP_OPTION_CHEAT_MENU));
}

// Enter counts as used even where no colony opens.
u16 move_mode_key_enter() {
    if (ds_read16(MAP_INPUT_LAST_KEY) != KEY_ENTER) return 0;
    const i16 colony = call_colony_at(map_view_word(MAP_CURSOR_X), map_view_word(MAP_CURSOR_Y));
    if (colony_counts(colony)) call_colony_screen_run(static_cast<u16>(colony));
    return 1;
}

u16 view_mode_key_enter_or_space() {
    const u16 key = ds_read16(MAP_INPUT_LAST_KEY);
    if (key == KEY_SPACE) {
        // At the end of the turn Space finishes it. Before that it selects the next unit, and if
        // this does not lead back to move mode the turn ends as well.
        if (map_screen_word(MAP_SCREEN_END_OF_TURN) != 0) {
            map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 0);
        } else {
            call_unit_select_next(0);
            if (mode() != MAP_MODE_MOVE) map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 0);
        }
        return 1;
    }
    if (key == KEY_ENTER) {
        const i16 colony = call_colony_at(map_view_word(MAP_CURSOR_X), map_view_word(MAP_CURSOR_Y));
        // A colony under the cursor comes before the end of the turn, so Enter there opens it and
        // the turn goes on waiting.
        if (colony_counts(colony))
            call_colony_screen_run(static_cast<u16>(colony));
        else if (map_screen_word(MAP_SCREEN_END_OF_TURN) != 0)
            map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 0);
        return 1;
    }
    return 0;
}

// The area is remembered at the press, so a drag stays with the part of the screen where it began
// even when the pointer leaves it.
u16 map_handle_mouse() {
    const u16 area = call_mouse_screen_area();
    ds_write16(MAP_MOUSE_AREA, area);
    if (ds_read16(MOUSE_RECORD_PRESSED) != 0) ds_write16(MAP_PRESS_AREA, area);
    // The pass that sees the release still goes to the handler: the held-or-released word.
    if (ds_read16(MOUSE_RECORD_ACTIVE) == 0) return 0;
    switch (ds_read16(MAP_PRESS_AREA)) {
    case MAP_AREA_PANEL: return call_status_panel_handle_click();
    // Returns 0 so that the input loop goes on and the minimap can follow a held button.
    case MAP_AREA_MINIMAP: call_minimap_handle_click(); return 0;
    case MAP_AREA_VIEW: return call_map_view_handle_click();
    default: return 0;
    }
}

// Acts on a release inside the panel after a press there; dragging out of it cancels the click.
u16 status_panel_handle_click() {
    if (ds_read16(MAP_MOUSE_AREA) != ds_read16(MAP_PRESS_AREA) ||
        ds_read16(MOUSE_RECORD_RELEASED) == 0)
        return 0;
    // Brings the phase to 0 while the cursor is still on the old tile. The blink after the change
    // then draws the tile for the new mode or unit.
    if (blink_phase() == 1) call_map_cursor_blink();
    // The click ends a turn that is waiting for its end, goes from view mode to the next unit, or
    // goes from move mode to view mode.
    if (map_screen_word(MAP_SCREEN_END_OF_TURN) != 0)
        map_screen_set_word(MAP_SCREEN_TURN_GOES_ON, 0);
    else if (mode() != MAP_MODE_MOVE)
        call_unit_select_next(0);
    else
        call_view_mode_enter();
    call_map_cursor_blink();
    return 1;
}
