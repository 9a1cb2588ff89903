// The message dialog (see message_dialog.h).
#include "message_dialog.h"

#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_draw.h"
#include "glue_message_layout.h"
#include "glue_palette.h"
#include "glue_sprite.h"
#include "glue_surface.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "input_helpers.h"
#include "message.h"
#include "message_draw.h"
#include "message_needs.h"
#include "palette.h"
#include "palette_cycle.h"
#include "poll.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

namespace {

constexpr u16 CHARACTER_TABLE = 0x27ED;
// Bit tested in run_loop to turn a lower-case letter into upper case before it is compared with
// the elements' hot keys.
constexpr u8 CHARACTER_LOWER = 0x02;
// Upper, lower, digit, punctuation, blank: the characters a text field takes.
constexpr u8 CHARACTER_TYPABLE = 0x57;
// text_input_text holds 79 characters and a NUL.
constexpr u16 TEXT_INPUT_MAX = 79;
// The king's face changes every ten clock ticks.
constexpr u32 KING_FACE_TICKS = 10;

i16 word(far_pointer m, u16 field) {
    return message_int(m, field);
}
dos_surface_value surface(u16 record) {
    return dos_surface_read(DATA_SEGMENT, record);
}
// The table is indexed by the low byte alone, so callers test for key < 256 first: the Up key,
// 328, would otherwise be classed as character 72.
u8 character_class(u16 key) {
    return ds_read8(static_cast<u16>(CHARACTER_TABLE + (key & 0xFF)));
}

// A nonzero value of whatever size becomes 0. run_loop starts check boxes with an isolated bit, so
// the third box may hold 4 and goes 4, 0, 1 as it is toggled.
void toggle(far_pointer e) {
    message_set_word(e, ELEMENT_VALUE, message_word(e, ELEMENT_VALUE) == 0 ? 1 : 0);
}

// message_step_selection: the next (or previous) element that is not disabled, wrapping at
// the list's ends; with every element disabled the selection stays on the list's head after the
// second wrap.
void step_selection(far_pointer m, bool next) {
    // With nothing selected, the null pointer counts as the first wrap, so Down starts at the
    // first element and Up at the last. With two elements, both disabled, and the first selected,
    // Down visits 2, 1 (first wrap), 2, 1 (second wrap) and stops there.
    far_pointer e = message_far(m, MESSAGE_SELECTED_ELEMENT);
    int wraps = 0;
    for (;;) {
        if (e) e = message_far(e, next ? ELEMENT_NEXT : ELEMENT_PREVIOUS);
        if (!e) {
            e = message_far(m, next ? MESSAGE_FIRST_ELEMENT : MESSAGE_LAST_ELEMENT);
            ++wraps;
        }
        // An empty list gives null even after the wrap. Without this exit the flags would be read
        // through a null pointer.
        if (!e) break;
        if (!(message_word(e, ELEMENT_FLAGS) & ELEMENT_DISABLED) || wraps >= 2) break;
    }
    message_set_far(m, MESSAGE_SELECTED_ELEMENT, e);
}

// Icons are linked forwards only, so the last one is found by walking the list.
far_pointer last_icon(far_pointer m) {
    far_pointer icon = message_far(m, MESSAGE_FIRST_ICON);
    while (icon && message_far(icon, ICON_NEXT)) icon = message_far(icon, ICON_NEXT);
    return icon;
}

// Gives null when the target heads the list or is not in it. handle_plain_key therefore sends Up
// on the first icon to last_icon instead.
far_pointer icon_before(far_pointer m, far_pointer target) {
    for (far_pointer icon = message_far(m, MESSAGE_FIRST_ICON); icon;
         icon = message_far(icon, ICON_NEXT))
        if (message_far(icon, ICON_NEXT) == target) return icon;
    return 0;
}

// A unit icon whose unit has orders: the orders go and the dialog goes on. False otherwise.
bool clear_unit_orders(far_pointer m) {
    const far_pointer icon = message_far(m, MESSAGE_SELECTED_ICON);
    if (!message_has_flag(m, MESSAGE_UNIT_ICONS) || !icon) return false;
    // With unit icons the sprite field holds the unit's index, not a sprite number.
    const u16 unit = message_word(icon, ICON_SPRITE);
    if (unit_orders(unit) == 0) return false;
    // Returning true tells the caller that the key or click is used up. The next one on the same
    // icon finds no orders left and ends the dialog.
    unit_set_orders(unit, 0);
    call_message_select_icon(m, icon);
    return true;
}

// What the input handlers report to run_loop about one pass. It is reset at the top of each pass,
// so a wish that must outlive the pass needs pending_redraw.
struct pass_state {
    bool goes_on = true;
    bool redraw = false;
    // Set when the pointer is inside the box but on no enabled row and no icon. A button release
    // in that pass is then ignored.
    bool over_nothing = false;
};

// Turns a pointer event into a selection. It never ends the dialog itself: run_loop acts on the
// button release later in the same pass, using the selection left here.
void handle_pointer(far_pointer m, i16 fh, pass_state &s) {
    if (!mouse_record_active() || !mouse_record_event()) return;
    const i16 x = mouse_record_x(), y = mouse_record_y();
    const i16 bx = word(m, MESSAGE_BOX_X), by = word(m, MESSAGE_BOX_Y);
    if (x < bx || y < by || x >= bx + word(m, MESSAGE_BOX_WIDTH) ||
        y >= by + word(m, MESSAGE_BOX_HEIGHT)) {
        // Outside the box the selection goes, but over_nothing stays false. A release out there
        // therefore still reaches run_loop's click test, where a message with elements ends only
        // if it has MESSAGE_CLICK_ENDS.
        message_set_far(m, MESSAGE_SELECTED_ELEMENT, 0);
        call_message_select_icon(m, 0);
        s.redraw = true;
        return;
    }
    if (message_far(m, MESSAGE_FIRST_ELEMENT)) {
        // Rows are one font height plus the line spacing tall, and the first starts a pixel above
        // the text. With a font height of 6, spacing 3 and choice_y 50, the rows cover y 49 to 57,
        // then 58 to 66. A disabled row is passed over and ends as over_nothing, keeping the
        // earlier selection.
        const i16 row = static_cast<i16>(fh + word(m, MESSAGE_LINE_SPACING));
        i16 top = static_cast<i16>(word(m, MESSAGE_CHOICE_Y) - 1);
        for (far_pointer e = message_far(m, MESSAGE_FIRST_ELEMENT); e;
             e = message_far(e, ELEMENT_NEXT), top = static_cast<i16>(top + row)) {
            if (y >= top && y < top + row && !(message_word(e, ELEMENT_FLAGS) & ELEMENT_DISABLED)) {
                message_set_far(m, MESSAGE_SELECTED_ELEMENT, e);
                s.redraw = true;
                return;
            }
        }
        s.over_nothing = true;
    } else if (message_far(m, MESSAGE_FIRST_ICON)) {
        // Icon places count from the box's inner top, 3 pixels down when there is a frame. With
        // box_y 40, a framed icon from 2 to 17 answers to y 45 to 60, both ends included. Only y
        // is compared, so the whole width of the box counts as the icon's row.
        const i16 t = static_cast<i16>(by + (message_has_flag(m, MESSAGE_FRAMELESS) ? 0 : 3));
        for (far_pointer icon = message_far(m, MESSAGE_FIRST_ICON); icon;
             icon = message_far(icon, ICON_NEXT)) {
            if (y >= message_int(icon, ICON_TOP) + t && y <= message_int(icon, ICON_BOTTOM) + t) {
                call_message_select_icon(m, icon);
                return;
            }
        }
        s.over_nothing = true;
    }
}

// Edits the first field's text in its own buffer. There is no cursor position: the length is
// measured again at each key, and typing and Backspace work at the end of the text.
void handle_field_key(far_pointer m, u16 key, pass_state &s) {
    const far_pointer f = message_far(m, MESSAGE_FIRST_FIELD);
    const far_pointer buffer = message_far(f, FIELD_BUFFER);
    const u16 flags = message_word(f, FIELD_FLAGS);
    const u16 length = message_far_length(buffer);
    // Clears the default-text mark. From then on typed characters are appended instead of
    // replacing the text, and Delete does nothing.
    const auto untouched = [&] {
        message_set_word(f, FIELD_FLAGS,
                         static_cast<u16>(message_word(f, FIELD_FLAGS) & ~FIELD_DEFAULT_TEXT));
    };
    switch (key) {
    case MESSAGE_KEY_BACKSPACE:
        // The test keeps an empty text from writing at offset -1. On a default text Backspace
        // takes off just the last character, and the rest then counts as typed.
        if (length > 0) far_write8(far_add(buffer, static_cast<u16>(length - 1)), 0);
        untouched();
        call_message_draw_text_fields(1, m);
        return;
    // The answer stays 0 here, while Escape makes it -1. run_loop copies the text out in both
    // cases, so a caller has to look at the answer to tell them apart.
    case MESSAGE_KEY_ENTER: s.goes_on = false; return;
    case MESSAGE_KEY_ESCAPE:
        message_set_word(m, MESSAGE_ANSWER, 0xFFFF);
        s.goes_on = false;
        return;
    case MESSAGE_KEY_F1:
        if (ds_read16(MESSAGE_HELP_ALLOWED)) {
            ds_write16(MESSAGE_HELP_REQUESTED, 1);
            s.goes_on = false;
        }
        return;
    case MESSAGE_KEY_DELETE:
        if (flags & FIELD_DEFAULT_TEXT) {
            far_write8(buffer, 0);
            untouched();
            call_message_draw_text_fields(1, m);
        }
        return;
    default: break;
    }
    if (key >= 256 || !(character_class(key) & CHARACTER_TYPABLE)) return;
    u16 n = length;
    // The first character typed replaces the whole default text.
    if (flags & FIELD_DEFAULT_TEXT) {
        far_write8(buffer, 0);
        n = 0;
        untouched();
    }
    // The buffer needs room for the maximum length plus a NUL: with a maximum of 10, the last
    // character goes to index 9 and the NUL to index 10. Further characters are dropped.
    if (n < message_word(f, FIELD_MAX_LENGTH)) {
        far_write8(far_add(buffer, n), static_cast<u8>(key));
        far_write8(far_add(buffer, static_cast<u16>(n + 1)), 0);
    }
    call_message_draw_text_fields(1, m);
}

// Keys for a message with elements. Letters arrive in upper case from run_loop.
void handle_element_key(far_pointer m, u16 key, pass_state &s) {
    const far_pointer selected = message_far(m, MESSAGE_SELECTED_ELEMENT);
    const bool boxes = message_has_flag(m, MESSAGE_CHECK_BOXES);
    if (key == MESSAGE_KEY_ENTER || key == MESSAGE_KEY_SPACE || key == MESSAGE_KEY_F1) {
        if (!selected) return;
        // Check boxes are tested before help, so in such a message F1 toggles like the space bar
        // and Enter is the key that finishes.
        if (boxes) {
            if (key == MESSAGE_KEY_ENTER) {
                s.goes_on = false;
            } else {
                toggle(selected);
                s.redraw = true;
            }
        } else if (key != MESSAGE_KEY_F1) {
            message_set_word(m, MESSAGE_ANSWER, message_word(selected, ELEMENT_ID));
            s.goes_on = false;
        } else if (ds_read16(MESSAGE_HELP_ALLOWED)) {
            // The answer names the element that help is wanted for. The caller tells this from an
            // ordinary choice by MESSAGE_HELP_REQUESTED.
            message_set_word(m, MESSAGE_ANSWER, message_word(selected, ELEMENT_ID));
            ds_write16(MESSAGE_HELP_REQUESTED, 1);
            s.goes_on = false;
        }
        return;
    }
    if (key == MESSAGE_KEY_ESCAPE) {
        message_set_word(m, MESSAGE_ANSWER, 0xFFFF);
        s.goes_on = false;
    } else if (key == MESSAGE_KEY_UP || key == MESSAGE_KEY_DOWN) {
        step_selection(m, key == MESSAGE_KEY_DOWN);
        s.redraw = true;
    } else {
        for (far_pointer e = message_far(m, MESSAGE_FIRST_ELEMENT); e;
             e = message_far(e, ELEMENT_NEXT)) {
            if (message_word(e, ELEMENT_HOT_KEY) != key) continue;
            // The first element with the key wins. Without check boxes the answer is still 0 at
            // this point, and run_loop takes it from this selection after the loop.
            message_set_far(m, MESSAGE_SELECTED_ELEMENT, e);
            s.redraw = true;
            if (boxes)
                toggle(e);
            else
                s.goes_on = false;
            return;
        }
    }
}

// Keys for a message with neither fields nor elements. Escape answers -1, Up and Down move among
// the icons, and other keys end the dialog unless they are spent on clearing a unit's orders.
void handle_plain_key(far_pointer m, u16 key, pass_state &s) {
    if (key == MESSAGE_KEY_ESCAPE) {
        message_set_word(m, MESSAGE_ANSWER, 0xFFFF);
        s.goes_on = false;
        return;
    }
    message_set_word(m, MESSAGE_FLAGS, message_flags(m) | MESSAGE_KEYBOARD_MODE);
    if (key == MESSAGE_KEY_UP || key == MESSAGE_KEY_DOWN) {
        const far_pointer first = message_far(m, MESSAGE_FIRST_ICON);
        // Without icons the arrow keys do nothing, and the dialog stays open.
        if (!first) return;
        const far_pointer selected = message_far(m, MESSAGE_SELECTED_ICON);
        // The icon selection wraps both ways: Up from the first icon, or from none, goes to the
        // last, and Down from the last, or from none, goes to the first.
        far_pointer to;
        if (key == MESSAGE_KEY_UP)
            to = !selected || selected == first ? last_icon(m) : icon_before(m, selected);
        else
            to = !selected || !message_far(selected, ICON_NEXT) ? first
                                                                : message_far(selected, ICON_NEXT);
        call_message_select_icon(m, to);
        return;
    }
    if (!clear_unit_orders(m)) s.goes_on = false;
}

// These settings hold for one message, so they go back to none (-1) or off before the next is
// built. MESSAGE_HELP_REQUESTED is left alone because the caller reads it after the dialog.
void reset_settings() {
    ds_write16(MESSAGE_TRIBE_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_ADVISOR_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_EUROPEAN_PORTRAIT, 0xFFFF);
    ds_write16(MESSAGE_FRAMELESS_NOW, 0);
    ds_write16(MESSAGE_HELP_ALLOWED, 0);
}

// Runs one message from its portrait to its answer: 0 for nothing chosen, -1 for Escape, otherwise
// the id of an element or icon. The settings are reset even when the layout fails.
u16 run_loop(far_pointer m) {
    const i16 tribe = static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT));
    ds_write16(MESSAGE_HELP_REQUESTED, 0);
    ds_write16(MESSAGE_FRAMELESS_NOW, message_has_flag(m, MESSAGE_FRAMELESS) ? 1 : 0);
    ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
    call_text_file_close();
    while (call_key_available()) call_key_read();
    const bool boxes = message_has_flag(m, MESSAGE_CHECK_BOXES);
    if (boxes) {
        // Box i takes bit i - 1 of the flag word, still in its place: flags 0x0005 give boxes 1, 2
        // and 3 the values 1, 0 and 4. Boxes past the sixteenth start clear, and the test also
        // keeps the shift within the word.
        for (u16 i = 1; i <= message_word(m, MESSAGE_ELEMENT_COUNT); ++i)
            call_message_element_set_value(m, i,
                                           static_cast<u16>(ds_read16(MESSAGE_CHECKBOX_FLAGS) &
                                                            (i <= 16 ? 1u << (i - 1) : 0u)));
    }
    // 0 stands for "no answer yet" and is what lets the code after the loop fill in the
    // selection's id.
    message_set_word(m, MESSAGE_ANSWER, 0);
    const i16 fh = static_cast<i16>(call_message_font_height(message_style_font(message_style(m))));
    if (tribe >= 0) call_message_set_tribe_leader_portrait(m);
    if (static_cast<i16>(ds_read16(MESSAGE_ADVISOR_PORTRAIT)) >= 0)
        call_message_set_advisor_portrait(m);
    if (static_cast<i16>(ds_read16(MESSAGE_EUROPEAN_PORTRAIT)) >= 0)
        call_message_set_european_portrait(m);
    call_message_load_portrait(m);
    const far_pointer portrait = message_far(m, MESSAGE_PORTRAIT);
    const far_pointer overlay = portrait ? message_far(portrait, PORTRAIT_OVERLAY) : 0;

    // Layout reports success with 0. On failure nothing is drawn, and the answer stays 0.
    const bool laid_out = call_message_layout(m) == 0;
    const bool keep = message_has_flag(m, MESSAGE_KEEP_SCREEN);
    const bool show_only = message_has_flag(m, MESSAGE_SHOW_ONLY);
    u16 handle = 0;
    if (laid_out) {
        if (ds_read16(MESSAGE_KING_SHOWN))
            call_surface_copy_rectangle(0, 0, 320, 200, surface(BACKGROUND_SURFACE),
                                        surface(SCREEN_SURFACE));
        // The area is saved before the first drawing, and the restore after the loop uses the same
        // rectangle, so the shown_ fields must not change in between.
        if (!keep)
            handle = call_surface_save_area(
                static_cast<u16>(-8), SCREEN_SURFACE, message_word(m, MESSAGE_SHOWN_HEIGHT),
                message_word(m, MESSAGE_SHOWN_WIDTH), message_word(m, MESSAGE_SHOWN_Y),
                message_word(m, MESSAGE_SHOWN_X));
        const u32 start = call_clock_ticks();
        ds_write16(MOUSE_RECORD_PREVIOUS_X, 0xFFFF);
        ds_write16(MOUSE_RECORD_PREVIOUS_Y, 0xFFFF);
        call_mouse_reset_events();
        if (ds_read16(MESSAGE_PALETTE_REFRESH)) {
            // Colour cycling is held off while the palette is set, then returned to its former
            // state, which may have been off.
            const u16 cycling = ds_read16(CYCLE_ON);
            ds_write16(CYCLE_ON, 0);
            call_palette_set(CURRENT_PALETTE);
            ds_write16(CYCLE_ON, cycling);
        }
        // A message that is only shown is drawn once and reads no input, so it answers 0.
        if (show_only) {
            call_message_draw(m);
        } else {
            bool first_pass_done = false, pending_redraw = false;
            pass_state s;
            do {
                s = pass_state{};
                s.redraw = pending_redraw;
                pending_redraw = false;
                machine_poll_count();
                message_needs.music_update();
                call_mouse_poll();
                handle_pointer(m, fh, s);
                if (call_key_available()) {
                    u16 key = call_key_read();
                    // The kind of message decides who gets the key: a field comes before elements,
                    // and elements before icons. Text fields get the key with its case unchanged,
                    // while the others get 'q' (113) as 'Q' (81).
                    if (message_far(m, MESSAGE_FIRST_FIELD)) {
                        handle_field_key(m, key, s);
                    } else {
                        if (key < 256 && (character_class(key) & CHARACTER_LOWER))
                            key = static_cast<u16>(key - 'a' + 'A');
                        if (message_far(m, MESSAGE_FIRST_ELEMENT))
                            handle_element_key(m, key, s);
                        else
                            handle_plain_key(m, key, s);
                    }
                }
                bool drew = false;
                // The king's face moves on when its time has come and frames are left. The frame
                // number is raised before drawing, so with 5 sprites it goes from 4 to 5 and then
                // stays.
                if (ds_read16(MESSAGE_KING_SHOWN) && overlay &&
                    call_clock_ticks() >= ds_read32(MESSAGE_KING_FRAME_TIME)) {
                    const far_pointer face = message_far(overlay, PORTRAIT_SHEET);
                    if (ds_read16(MESSAGE_KING_FRAME) <
                        far_read16(far_add(face, SPRITE_SHEET_COUNT))) {
                        ds_write16(MESSAGE_KING_FRAME,
                                   static_cast<u16>(ds_read16(MESSAGE_KING_FRAME) + 1));
                        call_surface_copy_rectangle(0, 0, 320, 200, surface(SCREEN_SURFACE),
                                                    surface(BACKGROUND_SURFACE));
                        // The next change is timed from now rather than from the missed deadline,
                        // so a slow pass does not make the following faces rush by.
                        ds_write32(MESSAGE_KING_FRAME_TIME, call_clock_ticks() + KING_FACE_TICKS);
                        call_message_draw(m);
                        drew = true;
                    }
                }
                // The first pass draws the whole message, later ones just the elements when asked.
                // A new king's face has already drawn everything in this pass.
                if (!drew) {
                    if (!first_pass_done)
                        call_message_draw(m);
                    else if (s.redraw)
                        call_message_draw_elements(1, m);
                }
                // Clicks count on release, after the pass has drawn, so the chosen row is seen
                // highlighted before the box goes.
                const bool clicked = mouse_record_released();
                if (clicked && !s.over_nothing) {
                    const far_pointer selected = message_far(m, MESSAGE_SELECTED_ELEMENT);
                    if (message_far(m, MESSAGE_FIRST_ELEMENT)) {
                        if (selected && boxes) {
                            toggle(selected);
                            pending_redraw = true; // the mark shows at the next pass
                        } else if (message_has_flag(m, MESSAGE_CLICK_ENDS) || selected) {
                            s.goes_on = false;
                        }
                    } else if (!clear_unit_orders(m)) {
                        s.goes_on = false;
                    }
                }
                if (s.goes_on) {
                    // The wait is skipped on the last pass. There, a right-button release asks for
                    // help on the selection, provided help is allowed. The time limit is tested
                    // afterwards, so running out of time is no request for help.
                    call_wait_for_next_tick(0, mouse_record_buttons() != 0 ? 1 : 0);
                } else if (clicked && ds_read16(MESSAGE_HELP_ALLOWED) && mouse_record_right()) {
                    ds_write16(MESSAGE_HELP_REQUESTED, 1);
                }
                // The signed difference stays right when the tick counter wraps. With a start of
                // 0xFFFFFFF0 and a limit of 32 ticks the deadline is 0x10: at 0xFFFFFFF8 the
                // difference is -24 and the dialog goes on, at 0x10 it is 0 and the dialog ends.
                if (ds_read16(MESSAGE_AUTOMATIC_PLAY) &&
                    static_cast<i32>(call_clock_ticks() - (start + MESSAGE_AUTOMATIC_TICKS)) >= 0)
                    s.goes_on = false;
                if (message_needs.ai_trial_settings()) s.goes_on = false;
                first_pass_done = true;
            } while (s.goes_on);

            if (const far_pointer f = message_far(m, MESSAGE_FIRST_FIELD)) {
                message_far_copy(ds_far(TEXT_INPUT_TEXT), message_far(f, FIELD_BUFFER),
                                 TEXT_INPUT_MAX);
            } else if (message_word(m, MESSAGE_ANSWER) == 0) {
                // Reached when no key has set an answer, as after a click or a hot key. An element
                // goes before an icon, and with neither selected the answer stays 0.
                const far_pointer e = message_far(m, MESSAGE_SELECTED_ELEMENT);
                const far_pointer icon = message_far(m, MESSAGE_SELECTED_ICON);
                if (e)
                    message_set_word(m, MESSAGE_ANSWER, message_word(e, ELEMENT_ID));
                else if (icon)
                    message_set_word(m, MESSAGE_ANSWER, message_word(icon, ICON_ID));
            }
            if (!keep)
                call_surface_restore_area(
                    handle, SCREEN_SURFACE, message_word(m, MESSAGE_SHOWN_HEIGHT),
                    message_word(m, MESSAGE_SHOWN_WIDTH), message_word(m, MESSAGE_SHOWN_Y),
                    message_word(m, MESSAGE_SHOWN_X));
            // The portrait must have been loaded and still be attached to the message. With
            // in_arena 1 neither sheet is freed here. Otherwise the portrait's sheet is, and the
            // overlay's too when in_arena is 0 and the tribe is above 7.
            if (portrait && message_far(m, MESSAGE_PORTRAIT)) {
                const u16 in_arena = ds_read16(MESSAGE_PORTRAIT_IN_ARENA);
                if (in_arena != 1) call_memory_free(message_far(portrait, PORTRAIT_SHEET));
                if (tribe > 7 && in_arena == 0 && overlay)
                    call_memory_free(message_far(overlay, PORTRAIT_SHEET));
            }
            call_message_show_on_screen(m);
        }
    }
    reset_settings();
    if (boxes) {
        // Packs the boxes back into the flag word by element id, so the ids must run from 1: boxes
        // 1 and 3 marked give 0x0005. This happens after Escape too, so the word changes even when
        // the answer is -1.
        u16 flags = 0;
        for (u16 i = 1; i <= message_word(m, MESSAGE_ELEMENT_COUNT) && i <= 16; ++i) {
            const far_pointer e = call_message_find_element(i, m);
            if (e && message_word(e, ELEMENT_VALUE))
                flags = static_cast<u16>(flags | 1u << (i - 1));
        }
        ds_write16(MESSAGE_CHECKBOX_FLAGS, flags);
    }
    ds_write16(MOUSE_RECORD_PREVIOUS_X, 0xFFFF);
    ds_write16(MOUSE_RECORD_PREVIOUS_Y, 0xFFFF);
    call_mouse_reset_events();
    // The reload has to wait until the message has finished drawing its portrait from the arena.
    if (ds_read16(MESSAGE_PORTRAIT_IN_ARENA)) call_sprite_arena_reload();
    return message_word(m, MESSAGE_ANSWER);
}

} // namespace

// Runs the dialog, in wide mode through a 320 by 200 window placed in the middle of the larger
// one. A message with both coordinates given needs no shift and runs directly.
u16 message_run(far_pointer message) {
    const bool centred = message_int(message, MESSAGE_REQUESTED_X) == -1 ||
                         message_int(message, MESSAGE_REQUESTED_Y) == -1;
    if (!message_needs.wide_mode_on() || !centred) return run_loop(message);
    int width = 320, height = 200;
    message_needs.wide_window_size(&width, &height);
    // Only an axis that asks for centring is shifted: in a 480 by 270 window a fully centred
    // message moves by 80 and 35, one with a fixed y by 80 and 0. The push must be matched by the
    // pop below.
    message_needs.wide_redirect_push(
        static_cast<u16>(message_int(message, MESSAGE_REQUESTED_X) == -1 ? (width - 320) / 2 : 0),
        static_cast<u16>(message_int(message, MESSAGE_REQUESTED_Y) == -1 ? (height - 200) / 2 : 0),
        320, 200, 0);
    const u16 answer = run_loop(message);
    // DX is kept across the pop so that the caller finds it as run_loop left it.
    const u16 dx = cpu.DX;
    message_needs.wide_redirect_pop();
    cpu.DX = dx;
    return answer;
}
