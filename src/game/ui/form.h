// Forms: the game's menu structure, a bar of items (titles) across the top of the screen, each
// with a pull-down list of options. The map screen's menu bar is the one form the game builds
// (menu_bar.h); the pull-down and the click and key checks are in form_pulldown.h.
//
// A form is one DOS memory block: the form_record, then its item space, from which the form's
// arena (id 40, not owning its block) hands out items, options and copies of their texts in the
// order they are added. Far pointers are stored offset first; null is 0000:0000.
//
// form_record (78 bytes, then the item space):
//   +0  u16 result          id chosen by the last check or pull-down, 0 none
//   +2  u16 item_count      +4  i16 title_top (1)       +6  i16 item_gap (12)
//   +8  i16 line_spacing (3; also the list's top margin)
//   +10 i16 title_margin (1)  +12 i16 option_margin (4)
//   +14 bar_color  +16 bar_color2  +18 list_color  +20 list_color2  +22 selected_line_color
//   +24 selected_line_color2  +26 open_title_color  +28 open_title_color2  +30 outline_color
//       (u16 each, from form_color_table words 0-8; only the low bytes are colour numbers)
//   +32 12 bytes bar_style (form_text_style of the titles: words 12, 13, 14)
//   +44 12 bytes list_style (of the pull-down lines: words 9, 10, 11)
//   +56 far first_item      +60 18 bytes arena          +78 the item space
//
// form_item (34 bytes):
//   +0 u16 option_count  +2 i16 x  +4 i16 width (title + 2 title_margin)
//   +6 i16 list_width (10, or the widest option + 2 option_margin)   +8 u16 hot_key
//   +10 i16 id  +12 u16 item_flags (bit 0 hidden)  +14 far text  +18 far form
//   +22 far next  +26 far previous  +30 far first_option
//
// form_option (22 bytes):
//   +0 u16 option_flags (bit 0 disabled, bit 1 hidden; an empty text is a disabled divider)
//   +2 u16 hot_key  +4 i16 id  +6 far text  +10 4 bytes never used  +14 far next
//   +18 far previous
//
// form_text_style (12 bytes): +0 i16 letter_spacing, +2 normal_color, +4 disabled_color,
//   +6 hot_key_color (u16 each), +8 far font.
//
// form_color_table (DS:149Ch, 16 words): words 0-14 seed new forms; word 15 (DS:14BAh) is
// form_pattern_surface, the DS offset of the surface whose picture fills colour 7 (0 none).
// "MENUCOLR.SS" (DS:14BCh) is the colour sheet that form_load_colors reads.
//
// right_item_slots (host): four {form, item, id}; while the window is resizable each
// right-aligned item is registered there and placed again after the visible items before it.
#pragma once

#include "machine.h"
#include "surface.h"

// ---- form_record ----
constexpr u16 FORM_RESULT = 0;
constexpr u16 FORM_ITEM_COUNT = 2;
constexpr u16 FORM_TITLE_TOP = 4;
constexpr u16 FORM_ITEM_GAP = 6;
constexpr u16 FORM_LINE_SPACING = 8;
constexpr u16 FORM_TITLE_MARGIN = 10;
constexpr u16 FORM_OPTION_MARGIN = 12;
constexpr u16 FORM_BAR_COLOR = 14;
constexpr u16 FORM_BAR_COLOR2 = 16;
constexpr u16 FORM_LIST_COLOR = 18;
constexpr u16 FORM_LIST_COLOR2 = 20;
constexpr u16 FORM_SELECTED_LINE_COLOR = 22;
constexpr u16 FORM_SELECTED_LINE_COLOR2 = 24;
constexpr u16 FORM_OPEN_TITLE_COLOR = 26;
constexpr u16 FORM_OPEN_TITLE_COLOR2 = 28;
constexpr u16 FORM_OUTLINE_COLOR = 30;
constexpr u16 FORM_BAR_STYLE = 32;
constexpr u16 FORM_LIST_STYLE = 44;
constexpr u16 FORM_FIRST_ITEM = 56;
constexpr u16 FORM_ARENA = 60;
constexpr u16 FORM_RECORD_SIZE = 78;
constexpr u8 FORM_ARENA_ID = 40;

// ---- form_item ----
constexpr u16 ITEM_OPTION_COUNT = 0;
constexpr u16 ITEM_X = 2;
constexpr u16 ITEM_WIDTH = 4;
constexpr u16 ITEM_LIST_WIDTH = 6;
constexpr u16 ITEM_HOT_KEY = 8;
constexpr u16 ITEM_ID = 10;
constexpr u16 ITEM_FLAGS = 12;
constexpr u16 ITEM_TEXT = 14;
constexpr u16 ITEM_FORM = 18;
constexpr u16 ITEM_NEXT = 22;
constexpr u16 ITEM_PREVIOUS = 26;
constexpr u16 ITEM_FIRST_OPTION = 30;
constexpr u16 ITEM_SIZE = 34;
constexpr u16 ITEM_HIDDEN = 0x01;

// ---- form_option ----
constexpr u16 OPTION_FLAGS = 0;
constexpr u16 OPTION_HOT_KEY = 2;
constexpr u16 OPTION_ID = 4;
constexpr u16 OPTION_TEXT = 6;
constexpr u16 OPTION_NEXT = 14;
constexpr u16 OPTION_PREVIOUS = 18;
constexpr u16 OPTION_SIZE = 22;
constexpr u16 OPTION_DISABLED = 0x01;
constexpr u16 OPTION_HIDDEN = 0x02;

// ---- form_text_style ----
constexpr u16 FORM_STYLE_LETTER_SPACING = 0;
constexpr u16 FORM_STYLE_NORMAL_COLOR = 2;
constexpr u16 FORM_STYLE_DISABLED_COLOR = 4;
constexpr u16 FORM_STYLE_HOT_KEY_COLOR = 6;
constexpr u16 FORM_STYLE_FONT = 8;
constexpr u16 FORM_STYLE_SIZE = 12;

// ---- data segment ----
constexpr u16 FORM_COLOR_TABLE = 0x149C;
constexpr u16 FORM_PATTERN_SURFACE = 0x14BA;
constexpr u16 FORM_COLORS_SHEET_NAME = 0x14BC; // "MENUCOLR.SS"

// Errors the forms report for their module (40).
constexpr u16 FORM_ERROR_ARENA_FULL = static_cast<u16>(-61);
constexpr u16 FORM_ERROR_LIST_OFF_SCREEN = static_cast<u16>(-80);
// Texts are measured through an 80-byte work copy: at most 79 characters.
constexpr u16 FORM_TEXT_MAX = 79;

// ---- accessors ----
inline u16 form_word(far_pointer r, u16 field) {
    return far_read16(far_add(r, field));
}
inline i16 form_int(far_pointer r, u16 field) {
    return static_cast<i16>(far_read16(far_add(r, field)));
}
inline void form_set_word(far_pointer r, u16 field, u16 v) {
    far_write16(far_add(r, field), v);
}
inline far_pointer form_far(far_pointer r, u16 field) {
    const far_pointer at = far_add(r, field);
    return mem_read_far(far_segment(at), far_offset(at));
}
inline void form_set_far(far_pointer r, u16 field, far_pointer v) {
    const far_pointer at = far_add(r, field);
    mem_write_far(far_segment(at), far_offset(at), v);
}
inline far_pointer form_first_item(far_pointer form) {
    return form_far(form, FORM_FIRST_ITEM);
}
inline far_pointer form_item_next(far_pointer item) {
    return form_far(item, ITEM_NEXT);
}
inline bool form_item_hidden(far_pointer item) {
    return (form_word(item, ITEM_FLAGS) & ITEM_HIDDEN) != 0;
}
inline far_pointer form_item_first_option(far_pointer item) {
    return form_far(item, ITEM_FIRST_OPTION);
}
inline far_pointer form_option_next(far_pointer option) {
    return form_far(option, OPTION_NEXT);
}
inline u16 form_option_flags(far_pointer option) {
    return form_word(option, OPTION_FLAGS);
}
inline far_pointer form_bar_style(far_pointer form) {
    return far_add(form, FORM_BAR_STYLE);
}
inline far_pointer form_list_style(far_pointer form) {
    return far_add(form, FORM_LIST_STYLE);
}
inline far_pointer form_style_font(far_pointer style) {
    return form_far(style, FORM_STYLE_FONT);
}

// ---- game functions ----
far_pointer form_create(u16 item_space, far_pointer font);
far_pointer form_add_item(far_pointer form, far_pointer title, i16 id, i16 right);
far_pointer form_add_option(far_pointer form, i16 item_id, far_pointer text, i16 option_id);
far_pointer form_find_item(far_pointer form, i16 id);
far_pointer form_find_option(far_pointer form, i16 id);
far_pointer form_item_set_hidden(far_pointer form, i16 item_id, i16 hidden);
far_pointer form_option_set_disabled(far_pointer form, i16 option_id, i16 disabled);
far_pointer form_option_set_hidden(far_pointer form, i16 option_id, i16 hidden);
void form_enable_all_options(far_pointer form);
void form_show_all_options(far_pointer form);
far_pointer form_text_style_init(far_pointer style, far_pointer font, u16 letter_spacing,
                                 u16 normal, u16 disabled, u16 hot_key);
u16 form_text_width(far_pointer style, far_pointer text);
u16 form_text_hotkey(far_pointer text);
u16 form_draw_text(far_pointer style, far_pointer text, u16 x, u16 y, u16 disabled);
void form_fill_rectangle(u16 x, u16 y, u16 width, u16 colour, u16 pattern_y, u16 pattern_x,
                         u16 height, dos_surface_value surface);
u16 form_font_height(far_pointer font);
void form_load_colors();
void form_reflow_items(far_pointer form);
void form_clear_option_flags(far_pointer form, u16 bits);

// ---- host side ----
// 1 while the window is resizable (right-aligned items follow the visible items).
int form_window_resizable(); // not a game function
// Forgets every right-item slot that names the form (its block is about to be freed).
void form_forget_right_items(far_pointer form); // not a game function
// Empties the four right-item slots (start of a run, tests).
void form_reset_right_items(); // not a game function
// The registered form and item of slot i (0-3), for tests.
far_pointer form_right_item_slot(int i); // not a game function

// A NUL-terminated text in the emulated stack for the length of a scope: the game's functions
// take section and file names as DS offsets, and the game's data and stack share one segment.
class form_stack_text {
  public:
    explicit form_stack_text(const char *text) : frame(length_of(text)) {
        u16 i = 0;
        for (; text[i] != 0; ++i) mem_write8(cpu.SS, frame.at(i), static_cast<u8>(text[i]));
        mem_write8(cpu.SS, frame.at(i), 0);
    }
    u16 at() const { return frame.at(); }
    far_pointer far() const { return frame.far(); }

  private:
    static u16 length_of(const char *text) {
        u16 n = 0;
        while (text[n] != 0) ++n;
        return static_cast<u16>((n + 2) & ~1u);
    }
    stack_frame frame;
};
