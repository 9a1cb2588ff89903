// Form pull-downs (see form_pulldown.h).
#include "form_pulldown.h"

#include "form.h"
#include "glue_draw.h"
#include "glue_error_report.h"
#include "glue_form.h"
#include "glue_form_pulldown.h"
#include "glue_game_flow_needs.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_screen_show.h"
#include "glue_surface.h"
#include "glue_timer.h"
#include "input_helpers.h"
#include "message_needs.h"
#include "wide_mode.h"

namespace {

// Draws a form's bar and pull-down lists, runs the list's mouse and key loop, and leaves the
// chosen option's id in the form's result word. The three checks clear that word. The click check
// (if asked) and the menu hot key check hand the item they find to form_item_pull_down, while the
// option hot key check sets the result without opening a list. The loop draws the bar, saves the
// screen under the list, tracks a selection, then restores the screen before it ends or moves to
// another item. Drawing and pointer tests share one rectangle from form_item_dropdown_rectangle.
constexpr u16 KEY_ENTER = 13, KEY_ESCAPE = 27;
// Each is 256 plus the key's BIOS scan code (Up is 256 + 72), so none can be mistaken for a
// character, and the loop's upper-casing, limited to codes below 256, passes them by.
constexpr u16 KEY_UP = 328, KEY_DOWN = 336, KEY_LEFT = 331, KEY_RIGHT = 333;
constexpr u16 KEY_PAD_UP = '8', KEY_PAD_DOWN = '2'; // the keypad with NumLock on
constexpr i16 SAVE_IN_MEMORY = -8;

// x, y, w and h take in the one-pixel outline; inner_left is x + 1, and first_line_top is the y at
// which the first visible option's text is drawn. The fields stand in the order of the output
// parameters of form_item_dropdown_rectangle.
struct list_rectangle {
    i16 x, y, w, h, inner_left, first_line_top;
};

i16 font_height_of(far_pointer style) {
    return static_cast<i16>(call_form_font_height(form_style_font(style)));
}

// The bar's height: a point belongs to the bar when its y is at most this.
i16 bar_height(far_pointer form) {
    return static_cast<i16>(font_height_of(form_bar_style(form)) + form_int(form, FORM_TITLE_TOP) +
                            1);
}

// The first visible item whose right edge is at or right of x (the gap left of an item belongs
// to it), or null.
far_pointer item_at(far_pointer form, i16 x) {
    // The first match wins, so the items must be linked from left to right. With items at x 10,
    // width 40, and x 62, width 50, a point at 50 gives the first, 55 the second and 113 null.
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i))
        if (!form_item_hidden(i) && form_int(i, ITEM_X) + form_int(i, ITEM_WIDTH) >= x) return i;
    return 0;
}

// The rectangle comes back through six DS offsets, so the words are placed on the emulated stack,
// which shares the data segment, and copied out before the frame goes.
list_rectangle rectangle_of(far_pointer item) {
    stack_frame v(12);
    call_form_item_dropdown_rectangle(item, v.at(0), v.at(2), v.at(4), v.at(6), v.at(8), v.at(10));
    const auto get = [&](u16 k) { return static_cast<i16>(ds_read16(v.at(k))); };
    return {get(0), get(2), get(4), get(6), get(8), get(10)};
}

// Tests the flags alone. A divider whose disabled bit was cleared would pass, so the pointer and
// arrow code tests empty_text as well.
bool usable(far_pointer option) {
    return (form_option_flags(option) & (OPTION_DISABLED | OPTION_HIDDEN)) == 0;
}

bool empty_text(far_pointer option) {
    return far_read8(form_far(option, OPTION_TEXT)) == 0;
}

// An item stores just its first option, so the end is found by walking the links; null when the
// item has no options.
far_pointer last_option(far_pointer item) {
    far_pointer last = 0;
    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o)) last = o;
    return last;
}

// Up or Down from the selection: passes over disabled and hidden options to one with a text;
// the second wrap (the jump from no selection counts as one) stops on the first option (Down)
// or the last (Up) whatever its flags.
far_pointer step_selection(far_pointer item, far_pointer selection, bool down) {
    // The item must have at least one option: with none, first and last are null and the flag test
    // below would read through null. form_item_pull_down leaves before it gets here with an empty
    // item.
    const far_pointer first = form_item_first_option(item);
    const far_pointer last = last_option(item);
    int wraps = 0;
    far_pointer at = selection;
    for (;;) {
        far_pointer next = 0;
        if (at) next = down ? form_option_next(at) : form_far(at, OPTION_PREVIOUS);
        if (!next) {
            next = down ? first : last;
            ++wraps;
        }
        at = next;
        // This test comes before the flag test so that a list with nothing to select still ends
        // the loop. With three disabled options, Down from the second goes to 3, 1 (first wrap),
        // 2, 3, then 1 (second wrap), which is returned.
        if (wraps >= 2) return at;
        if (usable(at) && !empty_text(at)) return at;
    }
}

// Left or Right: the previous or next visible item, wrapping.
far_pointer step_item(far_pointer form, far_pointer item, bool right) {
    far_pointer at = item;
    for (;;) {
        far_pointer next = right ? form_item_next(at) : form_far(at, ITEM_PREVIOUS);
        if (!next) {
            if (right) {
                next = form_first_item(form);
            } else {
                // The form holds no pointer to its last item, so Left from the first one walks
                // forward to the end.
                next = form_first_item(form);
                while (form_item_next(next)) next = form_item_next(next);
            }
        }
        at = next;
        // Coming back to the starting item ends the search, so a form with one visible item
        // returns that item, and the caller takes this as no move.
        if (at == item || !form_item_hidden(at)) return at;
    }
}

u16 upper_cased(u16 key) {
    return key >= 'a' && key <= 'z' ? static_cast<u16>(key - 'a' + 'A') : key;
}

// Reads the BIOS flag byte and not the key queue, because pressing or releasing Alt alone puts no
// key in the queue.
bool alt_held() {
    return (mem_read8(0x0040, FORM_BIOS_KEY_FLAGS) & FORM_ALT_HELD) != 0;
}

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

} // namespace

// Writes the six results to DS offsets and returns the first line's top again. With a bar font
// height of 5, title_top 1, line spacing 3, a list font height of 5 and four visible options, y is
// 5 + 1 + 3 = 9, the height 3 + 4 x 8 + 2 = 37 and the first line's top 13.
u16 form_item_dropdown_rectangle(far_pointer item, u16 x, u16 y, u16 width, u16 height,
                                 u16 inner_left, u16 first_line_top) {
    const far_pointer form = form_far(item, ITEM_FORM);
    const i16 spacing = form_int(form, FORM_LINE_SPACING);
    i16 rx = form_int(item, ITEM_X);
    i16 ry =
        static_cast<i16>(font_height_of(form_bar_style(form)) + form_int(form, FORM_TITLE_TOP) + 3);
    i16 k = 0;
    // Hidden options take no line here, in the drawing or in the pointer test; the three walks
    // must agree, or the pointer would pick another line than the one under it.
    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o))
        if (!(form_option_flags(o) & OPTION_HIDDEN)) ++k;
    const i16 list_width = form_int(item, ITEM_LIST_WIDTH);
    const i16 w = static_cast<i16>(list_width + 2);
    const i16 h =
        static_cast<i16>(spacing + k * (spacing + font_height_of(form_list_style(form))) + 2);
    i16 screen_w = 320, screen_h = 200;
    if (message_needs.wide_mode_on()) {
        const dos_surface_value s = screen();
        screen_w = static_cast<i16>(s.width);
        screen_h = static_cast<i16>(s.height);
    }
    // A list that would reach the last two columns moves left and leaves them free. At x 250 with
    // list_width 80 on a 320-wide screen, 331 >= 318 moves x to 236, and the right edge falls on
    // column 317.
    if (rx + list_width + 1 >= screen_w - 2) rx = static_cast<i16>(screen_w - list_width - 4);
    // Moving up leaves no free rows: a list 195 high at y 9 goes to y 5 and ends on row 199.
    if (ry + h - 1 >= screen_h - 2) ry = static_cast<i16>(screen_h - h);
    const i16 top = static_cast<i16>(ry + spacing + 1);
    ds_write16(x, static_cast<u16>(rx));
    ds_write16(y, static_cast<u16>(ry));
    ds_write16(width, static_cast<u16>(w));
    ds_write16(height, static_cast<u16>(h));
    ds_write16(inner_left, static_cast<u16>(rx + 1));
    ds_write16(first_line_top, static_cast<u16>(top));
    // A list wider or higher than the screen allows ends up with a negative corner after the moves
    // above; on a 200-row screen any height over 200 does so. The results are written before this
    // check.
    if (rx < 0 || ry < 0)
        call_error_report(FORM_ERROR_LIST_OFF_SCREEN, 2, FORM_ARENA_ID,
                          static_cast<u32>(static_cast<i32>(ry)),
                          static_cast<u32>(static_cast<i32>(rx)));
    return static_cast<u16>(top);
}

// Redraws the whole list on each call; a null selection draws no highlight. The caller must have
// saved the screen area beforehand.
void form_item_draw_dropdown(far_pointer item, far_pointer selected) {
    const far_pointer form = form_far(item, ITEM_FORM);
    const list_rectangle r = rectangle_of(item);
    const auto u = [](int v) { return static_cast<u16>(v); };
    call_draw_rectangle_outline(u(r.x), u(r.y), u(r.x + r.w - 1),
                                static_cast<u8>(form_word(form, FORM_OUTLINE_COLOR)),
                                u(r.y + r.h - 1), screen());
    // Filling the inside also wipes the previous highlight, so a moved selection needs no erasing
    // of its own.
    call_form_fill_rectangle(u(r.x + 1), u(r.y + 1), u(r.w - 2), 0, 0,
                             form_word(form, FORM_LIST_COLOR), 0, u(r.y), u(r.x), u(r.h - 2),
                             screen());
    const far_pointer style = form_list_style(form);
    const i16 fh = font_height_of(style);
    const i16 spacing = form_int(form, FORM_LINE_SPACING);
    const i16 text_x = static_cast<i16>(r.x + 1 + form_int(form, FORM_OPTION_MARGIN));
    // The same value as r.first_line_top, and the step at the loop's end equals line in
    // form_item_pull_down. Change these together, or the pointer test no longer matches the drawn
    // lines.
    i16 top = static_cast<i16>(r.y + 1 + spacing);
    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o)) {
        if (form_option_flags(o) & OPTION_HIDDEN) continue;
        // The highlight goes under the text, so it is drawn first. It starts one row above the
        // text, ends one row below it, and leaves one column free on either side.
        if (o == selected)
            call_form_fill_rectangle(u(r.x + 2), u(top - 1), u(form_int(item, ITEM_LIST_WIDTH) - 2),
                                     0, 0, form_word(form, FORM_SELECTED_LINE_COLOR), 0, u(r.y),
                                     u(r.x), u(fh + 2), screen());
        // An empty text becomes a divider: a line one pixel high across the inside, at half the
        // font height (top + 2 for a height of 5).
        if (!empty_text(o))
            call_form_draw_text(style, form_far(o, OPTION_TEXT), u(text_x), u(top),
                                form_option_flags(o) & OPTION_DISABLED);
        else
            call_fill_rectangle(u(r.x + 1), u(top + fh / 2), u(r.w - 2),
                                static_cast<u8>(form_word(style, FORM_STYLE_NORMAL_COLOR)), 1,
                                screen());
        top = static_cast<i16>(top + fh + spacing);
    }
    call_screen_show_rectangle(u(r.x), u(r.y), u(r.x), u(r.h), u(r.w), u(r.y));
}

// Returns 1 when a new press falls on a visible item, even if pull_down is 0 and no list opens.
// The return value does not tell whether an option was chosen; that is in the result word.
u16 form_check_click(u16 pull_down, far_pointer form) {
    form_set_word(form, FORM_RESULT, 0);
    if (!mouse_record_pressed()) return 0;
    if (mouse_record_y() > bar_height(form)) return 0;
    const far_pointer hit = item_at(form, mouse_record_x());
    if (!hit) return 0;
    if (pull_down) call_form_item_pull_down(hit);
    return 1;
}

u16 form_check_menu_hotkey(u16 key, far_pointer form) {
    form_set_word(form, FORM_RESULT, 0);
    // A key that comes back unchanged is taken as not being an Alt combination, so a plain letter
    // opens nothing.
    const u16 letter = call_key_alt_to_letter(key);
    u16 opened = 0;
    if (letter != key) {
        for (far_pointer i = form_first_item(form); i; i = form_item_next(i)) {
            if (form_item_hidden(i) || form_word(i, ITEM_HOT_KEY) != letter) continue;
            call_form_item_pull_down(i);
            opened = 1;
            break;
        }
    }
    // Runs even when no item matched, so a press noted before this call is dropped as well.
    call_mouse_reset_events();
    return opened;
}

// Searches the options of the visible items without opening a list; the first usable match wins.
// The key is compared as it comes, without the upper-casing that the open list applies.
u16 form_check_option_hotkey(u16 key, far_pointer form) {
    form_set_word(form, FORM_RESULT, 0);
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i)) {
        if (form_item_hidden(i)) continue;
        for (far_pointer o = form_item_first_option(i); o; o = form_option_next(o)) {
            if (form_word(o, OPTION_HOT_KEY) != key || !usable(o)) continue;
            form_set_word(form, FORM_RESULT, form_word(o, OPTION_ID));
            return form_word(o, OPTION_ID);
        }
    }
    return 0;
}

// Runs until an option is chosen or the list is dismissed. The outer loop makes one round for each
// item opened, the inner loop one pass for each clock tick.
void form_item_pull_down(far_pointer item) {
    bool alt_at_start = alt_held();
    far_pointer selection = 0;
    bool previous_alt = false, previous_quiet = true;
    far_pointer form = form_far(item, ITEM_FORM);
    const auto u = [](int v) { return static_cast<u16>(v); };
    for (;;) {
        form = form_far(item, ITEM_FORM);
        // Leaves before anything is saved or drawn. The result word then keeps the 0 that the
        // checks wrote before calling.
        if (!form_item_first_option(item)) break;
        call_form_draw_bar(form, item, 1);
        const list_rectangle r = rectangle_of(item);
        const i16 line = static_cast<i16>(font_height_of(form_list_style(form)) +
                                          form_int(form, FORM_LINE_SPACING));
        const i16 bar = bar_height(form);
        // Must come before the first drawing of the list, and the restore below must use the same
        // rectangle.
        const u16 saved = call_surface_save_area(u(SAVE_IN_MEMORY), SCREEN_SURFACE, u(r.h), u(r.w),
                                                 u(r.y), u(r.x));
        // Nonzero when a button is down as the list opens, as after a press on the title. With no
        // button down the first option starts selected, so that Enter and the arrows have a
        // starting point.
        u16 opened_down = mouse_record_buttons();
        if (opened_down == 0) selection = form_item_first_option(item);
        bool redraw = true, ending = false;
        far_pointer switch_to = 0;
        for (;;) {
            message_needs.music_update();
            call_mouse_poll();
            const bool alt_now = alt_held();
            bool acted = false, redrew = false;
            const i16 mx = mouse_record_x(), my = mouse_record_y();
            if (mouse_record_active()) {
                // The bar is tested before the list, so dragging along the titles opens one list
                // after another. The item's own title counts as outside the list and clears the
                // selection.
                const far_pointer hit = my <= bar ? item_at(form, mx) : 0;
                if (hit && hit != item) {
                    switch_to = hit;
                    acted = true;
                } else if (!(mx >= r.x && mx < r.x + r.w && my >= r.y && my < r.y + r.h)) {
                    selection = 0;
                    redraw = true;
                    acted = true;
                } else {
                    i16 top = r.first_line_top;
                    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o)) {
                        if (form_option_flags(o) & OPTION_HIDDEN) continue;
                        if (my >= top - 1 && my < top + line - 1) {
                            if (usable(o) && !empty_text(o)) {
                                selection = o;
                                redraw = true;
                                acted = true;
                            }
                            // A disabled line or a divider leaves the earlier selection in place.
                            break;
                        }
                        top = static_cast<i16>(top + line);
                    }
                }
            }
            // On a switch the key stays unread, for the next list to handle.
            if (!switch_to && call_key_available()) {
                acted = true;
                u16 key = call_key_read();
                if (key < 256) key = upper_cased(key);
                if (key == KEY_ENTER) {
                    ending = true;
                } else if (key == KEY_ESCAPE) {
                    selection = 0;
                    ending = true;
                } else if (key == KEY_UP || key == KEY_PAD_UP || key == KEY_DOWN ||
                           key == KEY_PAD_DOWN) {
                    // The keypad digits are taken here, before the hot keys, so an option whose
                    // hot key is 8 or 2 can't be reached by it while a list is open.
                    selection =
                        step_selection(item, selection, key == KEY_DOWN || key == KEY_PAD_DOWN);
                    redraw = true;
                } else if (key == KEY_LEFT || key == KEY_RIGHT) {
                    const far_pointer next = step_item(form, item, key == KEY_RIGHT);
                    if (next != item) switch_to = next;
                } else {
                    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o)) {
                        if (form_word(o, OPTION_HOT_KEY) == key && usable(o)) {
                            selection = o;
                            // Both flags are set so that the chosen line is drawn highlighted
                            // before the loop ends.
                            redraw = true;
                            ending = true;
                            break;
                        }
                    }
                }
            }
            // Skipped on a switch, since this list is about to be taken off the screen.
            if (redraw && !switch_to) {
                call_form_item_draw_dropdown(item, selection);
                redraw = false;
                redrew = true;
            }
            // The Alt tap: an Alt carried from a quiet pass and released now.
            bool carried = previous_quiet && previous_alt;
            if (acted) carried = false;
            // If Alt was down when the list opened, as with Alt and a title's letter, its first
            // quiet release just clears alt_at_start; without that, letting go of the opening key
            // would close the list. The next tap ends it.
            if (!alt_at_start && carried && !alt_now) ending = true;
            if (carried && !alt_now) alt_at_start = false;
            previous_alt = alt_now;
            previous_quiet = !redrew && !switch_to;
            // The pointer code above has already run for this pass, because mouse_poll keeps the
            // record active on the releasing poll, so the selection matches the point of release.
            if (mouse_record_released()) {
                if (selection) {
                    ending = true;
                } else if (opened_down) {
                    // The release of the press that opened the list leaves it open if it comes on
                    // the bar, so the user can click a title and then click an option. Below the
                    // bar with nothing selected it closes the list.
                    if (my > bar) ending = true;
                    opened_down = 0;
                } else {
                    ending = true;
                }
            }
            if (ending || switch_to) break;
            call_wait_for_next_tick(0, 1);
        }
        // Done before a switch too; otherwise the next list could save parts of this one as its
        // background.
        call_surface_restore_area(saved, SCREEN_SURFACE, u(r.h), u(r.w), u(r.y), u(r.x));
        call_screen_show_rectangle(u(r.x), u(r.y), u(r.x), u(r.h), u(r.w), u(r.y));
        if (ending) {
            form_set_word(form, FORM_RESULT, selection ? form_word(selection, OPTION_ID) : 0);
            break;
        }
        item = switch_to;
    }
    // A button still down, say after Enter during a drag, then gives neither a press nor a release
    // until it is let go and pressed again.
    call_mouse_reset_events();
    call_form_draw_bar(form, 0, 1);
}

void form_draw_bar(far_pointer form, far_pointer selected, u16 show) {
    const far_pointer style = far_add(form, FORM_BAR_STYLE);
    const u16 bar = static_cast<u16>(call_form_font_height(form_far(style, FORM_STYLE_FONT)) +
                                     form_word(form, FORM_TITLE_TOP) + 1);
    call_form_fill_rectangle(0, 0, 320, 0, far_read8(far_add(form, FORM_BAR_COLOR2)),
                             far_read8(far_add(form, FORM_BAR_COLOR)), 0, 0, 0, bar, screen());
    const u16 margin = form_word(form, FORM_TITLE_MARGIN);
    for (far_pointer item = form_first_item(form); !far_is_null(item);
         item = form_item_next(item)) {
        if (form_item_hidden(item)) continue;
        // The open title's background must precede its text, which is drawn over it.
        if (item == selected) {
            call_form_fill_rectangle(form_word(item, ITEM_X), 0,
                                     static_cast<u16>(form_word(item, ITEM_WIDTH) + 2 * margin), 0,
                                     far_read8(far_add(form, FORM_OPEN_TITLE_COLOR2)),
                                     far_read8(far_add(form, FORM_OPEN_TITLE_COLOR)), 0, 0, 0, bar,
                                     screen());
        }
        call_form_draw_text(style, form_far(item, ITEM_TEXT),
                            static_cast<u16>(form_word(item, ITEM_X) + margin),
                            form_word(form, FORM_TITLE_TOP), 0);
    }
    if (show != 0) call_screen_show_rectangle(0, 0, 0, bar, 320, 0);
    // In the wide map mode the bar's colours reach the plane's right edge.
    wide_menu_bar_stretch(show);
}
