// Messages: every text box and dialog of the game is one block of DOS memory holding a
// message_record and, after it, its own text space, from which an arena hands out the records
// of its lines, option elements, text fields, icons, picture and portrait. The settings that the
// next message takes wait in message_box_settings in the data segment.
//
// message_record (150 bytes, then the text space):
//   +0   i16 answer            +2   u16 element_count   +4   u16 line_count
//   +6   u16 icon_count        +8   u16 field_count     +10  u16 flags (low byte, MESSAGE_*)
//   +12  i16 requested_x (-1 centre)                     +14  i16 requested_y (-1 centre)
//   +16  i16 box_x   +18 box_y   +20 box_width   +22 box_height          (message_layout)
//   +24  i16 shown_x +26 shown_y +28 shown_width +30 shown_height  (box and portrait)
//   +32  i16 choice_width      +34  i16 choice_margin (4)                +36 choice_x
//   +38  i16 choice_y          +40  i16 text_width (80)                  +42 text_x
//   +44  i16 text_y            +46  i16 icon_width      +48  i16 icon_label_width
//   +50  i16 icon_label_gap (4)                          +52  i16 field_width
//   +54, +56 i16 the fields' place (written by the layout, read by nothing)   +58 reserved
//   +60  i16 x 5 box_colors (DS:1F3C-1F44)               +70  i16 line_spacing (3, 0 frameless)
//   +72  i16 inner_margin (2, 0 frameless)               +74  i16 icon_top
//   +76  far selected_element  +80 far selected_icon     +84  far first_element
//   +88  far first_line        +92 far first_icon        +96  far first_field
//   +100 far picture           +104 far portrait         +108 far portrait_name
//   +112 far last_element      +116 16 bytes style       +132 18 bytes arena (id 41, not owned)
//
// message_text_style (16 bytes): +0 letter_spacing, +2 normal, +4 disabled, +6 highlight,
//   +8 second, +10 third colour (i16 each), +12 far font.
// message_element (24): +0 u16 flags (bit 0 disabled, bit 1 highlighted), +2 u16 hot key,
//   +4 i16 id, +6 i16 value, +8 far text, +12 unused, +16 far next, +20 far previous.
// message_text_line (10): +0 u16 flags (1 "^^" centred, 2 "^" own line), +2 far text, +6 far next.
// message_text_field (20): +0 u16 flags (80h untouched default), +2 label width, +4 input
//   width, +6 max length, +8 far label, +12 far buffer, +16 far next.
// message_icon (20): +0 top, +2 bottom (from the box's inner top), +4 sprite (unit index with
//   unit icons), +6 id, +8 far label, +12 far sheet, +16 far next.
// message_picture (20): +4 sprite, +12 far sheet.
// message_portrait (20): +0 y, +4 x, +12 far sheet, +16 far overlay (a second record whose
//   +12 is the king's face sheet).
//
// message_box_settings (DS): see the MESSAGE_* offsets below.
#pragma once

#include "machine.h"

// ---- message_record ----
constexpr u16 MESSAGE_ANSWER = 0;
constexpr u16 MESSAGE_ELEMENT_COUNT = 2;
constexpr u16 MESSAGE_LINE_COUNT = 4;
constexpr u16 MESSAGE_ICON_COUNT = 6;
constexpr u16 MESSAGE_FIELD_COUNT = 8;
constexpr u16 MESSAGE_FLAGS = 10;
constexpr u16 MESSAGE_REQUESTED_X = 12;
constexpr u16 MESSAGE_REQUESTED_Y = 14;
constexpr u16 MESSAGE_BOX_X = 16;
constexpr u16 MESSAGE_BOX_Y = 18;
constexpr u16 MESSAGE_BOX_WIDTH = 20;
constexpr u16 MESSAGE_BOX_HEIGHT = 22;
constexpr u16 MESSAGE_SHOWN_X = 24;
constexpr u16 MESSAGE_SHOWN_Y = 26;
constexpr u16 MESSAGE_SHOWN_WIDTH = 28;
constexpr u16 MESSAGE_SHOWN_HEIGHT = 30;
constexpr u16 MESSAGE_CHOICE_WIDTH = 32;
constexpr u16 MESSAGE_CHOICE_MARGIN = 34;
constexpr u16 MESSAGE_CHOICE_X = 36;
constexpr u16 MESSAGE_CHOICE_Y = 38;
constexpr u16 MESSAGE_TEXT_WIDTH = 40;
constexpr u16 MESSAGE_TEXT_X = 42;
constexpr u16 MESSAGE_TEXT_Y = 44;
constexpr u16 MESSAGE_ICON_WIDTH = 46;
constexpr u16 MESSAGE_ICON_LABEL_WIDTH = 48;
constexpr u16 MESSAGE_ICON_LABEL_GAP = 50;
constexpr u16 MESSAGE_FIELD_WIDTH = 52;
constexpr u16 MESSAGE_FIELDS_X = 54;
constexpr u16 MESSAGE_FIELDS_Y = 56;
constexpr u16 MESSAGE_BOX_COLORS = 60; // five words
constexpr u16 MESSAGE_LINE_SPACING = 70;
constexpr u16 MESSAGE_INNER_MARGIN = 72;
constexpr u16 MESSAGE_ICON_TOP = 74;
constexpr u16 MESSAGE_SELECTED_ELEMENT = 76;
constexpr u16 MESSAGE_SELECTED_ICON = 80;
constexpr u16 MESSAGE_FIRST_ELEMENT = 84;
constexpr u16 MESSAGE_FIRST_LINE = 88;
constexpr u16 MESSAGE_FIRST_ICON = 92;
constexpr u16 MESSAGE_FIRST_FIELD = 96;
constexpr u16 MESSAGE_PICTURE = 100;
constexpr u16 MESSAGE_PORTRAIT = 104;
constexpr u16 MESSAGE_PORTRAIT_NAME = 108;
constexpr u16 MESSAGE_LAST_ELEMENT = 112;
constexpr u16 MESSAGE_STYLE = 116;
constexpr u16 MESSAGE_ARENA = 132;
constexpr u16 MESSAGE_RECORD_SIZE = 150;
constexpr u8 MESSAGE_ARENA_ID = 41;

// box_colors indices as record offsets (message_clear_area's colour field).
constexpr u16 MESSAGE_COLOR_BACKGROUND = 60;
constexpr u16 MESSAGE_COLOR_SELECTION = 64;
constexpr u16 MESSAGE_COLOR_OUTLINE = 68;

// Message flags.
constexpr u16 MESSAGE_CLICK_ENDS = 0x01;
constexpr u16 MESSAGE_UNIT_ICONS = 0x02;
constexpr u16 MESSAGE_CHECK_BOXES = 0x04;
constexpr u16 MESSAGE_KEEP_SCREEN = 0x08;
constexpr u16 MESSAGE_FRAMELESS = 0x10;
constexpr u16 MESSAGE_SHOW_ONLY = 0x20;
constexpr u16 MESSAGE_PORTRAIT_DROPPED = 0x40;
constexpr u16 MESSAGE_KEYBOARD_MODE = 0x80;

// ---- message_text_style ----
constexpr u16 STYLE_LETTER_SPACING = 0;
constexpr u16 STYLE_NORMAL_COLOR = 2;
constexpr u16 STYLE_DISABLED_COLOR = 4;
constexpr u16 STYLE_HIGHLIGHT_COLOR = 6;
constexpr u16 STYLE_SECOND_COLOR = 8;
constexpr u16 STYLE_THIRD_COLOR = 10;
constexpr u16 STYLE_FONT = 12;
constexpr u16 STYLE_SIZE = 16;

// ---- message_element ----
constexpr u16 ELEMENT_FLAGS = 0;
constexpr u16 ELEMENT_HOT_KEY = 2;
constexpr u16 ELEMENT_ID = 4;
constexpr u16 ELEMENT_VALUE = 6;
constexpr u16 ELEMENT_TEXT = 8;
constexpr u16 ELEMENT_NEXT = 16;
constexpr u16 ELEMENT_PREVIOUS = 20;
constexpr u16 ELEMENT_SIZE = 24;
constexpr u16 ELEMENT_DISABLED = 0x01;
constexpr u16 ELEMENT_HIGHLIGHTED = 0x02;

// ---- message_text_line ----
constexpr u16 LINE_FLAGS = 0;
constexpr u16 LINE_TEXT = 2;
constexpr u16 LINE_NEXT = 6;
constexpr u16 LINE_SIZE = 10;
constexpr u16 LINE_CENTRED = 1;
constexpr u16 LINE_OWN = 2;

// ---- message_text_field ----
constexpr u16 FIELD_FLAGS = 0;
constexpr u16 FIELD_LABEL_WIDTH = 2;
constexpr u16 FIELD_INPUT_WIDTH = 4;
constexpr u16 FIELD_MAX_LENGTH = 6;
constexpr u16 FIELD_LABEL = 8;
constexpr u16 FIELD_BUFFER = 12;
constexpr u16 FIELD_NEXT = 16;
constexpr u16 FIELD_SIZE = 20;
constexpr u16 FIELD_DEFAULT_TEXT = 0x80;

// ---- message_icon ----
constexpr u16 ICON_TOP = 0;
constexpr u16 ICON_BOTTOM = 2;
constexpr u16 ICON_SPRITE = 4;
constexpr u16 ICON_ID = 6;
constexpr u16 ICON_LABEL = 8;
constexpr u16 ICON_SHEET = 12;
constexpr u16 ICON_NEXT = 16;
constexpr u16 ICON_SIZE = 20;

// ---- message_picture and message_portrait ----
constexpr u16 PICTURE_SPRITE = 4;
constexpr u16 PICTURE_SHEET = 12;
constexpr u16 PICTURE_SIZE = 20;
constexpr u16 PORTRAIT_Y = 0;
constexpr u16 PORTRAIT_X = 4;
constexpr u16 PORTRAIT_SHEET = 12;
constexpr u16 PORTRAIT_OVERLAY = 16;
constexpr u16 PORTRAIT_SIZE = 20;

// ---- message_box_settings (DS) ----
constexpr u16 MESSAGE_BACKGROUND_COLOR = 0x1F3C;
constexpr u16 MESSAGE_BACKGROUND_COLOR2 = 0x1F3E;
constexpr u16 MESSAGE_SELECTION_COLOR = 0x1F40;
constexpr u16 MESSAGE_SELECTION_COLOR2 = 0x1F42;
constexpr u16 MESSAGE_OUTLINE_COLOR = 0x1F44;
constexpr u16 MESSAGE_FRAME_LIGHT_COLOR = 0x1F46;
constexpr u16 MESSAGE_FRAME_DARK_COLOR = 0x1F48;
constexpr u16 MESSAGE_NEXT_NORMAL_COLOR = 0x1F4A;
constexpr u16 MESSAGE_NEXT_DISABLED_COLOR = 0x1F4C;
constexpr u16 MESSAGE_NEXT_HIGHLIGHT_COLOR = 0x1F4E;
constexpr u16 MESSAGE_NEXT_SECOND_COLOR = 0x1F50;
constexpr u16 MESSAGE_NEXT_THIRD_COLOR = 0x1F52;
constexpr u16 MESSAGE_CHECKBOX_FLAGS = 0x1F54;
constexpr u16 MESSAGE_NEXT_FLAGS = 0x1F56;
constexpr u16 MESSAGE_NEXT_X = 0x1F58;
constexpr u16 MESSAGE_NEXT_Y = 0x1F5A;
constexpr u16 MESSAGE_TRIBE_PORTRAIT = 0x1F5C;
constexpr u16 MESSAGE_ADVISOR_PORTRAIT = 0x1F5E;
constexpr u16 MESSAGE_EUROPEAN_PORTRAIT = 0x1F60;
constexpr u16 MESSAGE_HIGHLIGHT_STATE = 0x1F62;
constexpr u16 MESSAGE_PALETTE_REFRESH = 0x1F64;
constexpr u16 MESSAGE_HELP_ALLOWED = 0x1F66;
constexpr u16 MESSAGE_HELP_REQUESTED = 0x1F68;
constexpr u16 MESSAGE_VOYAGE_FRAME = 0x1F6A;
constexpr u16 MESSAGE_PATTERN_SURFACE = 0x1F6C;
constexpr u16 MESSAGE_KING_SHOWN = 0x1F6E;
constexpr u16 MESSAGE_PORTRAIT_IN_ARENA = 0x1F70;
constexpr u16 MESSAGE_KING_NAME = 0x1F72;     // "KING"
constexpr u16 MESSAGE_TRIBE_NAME = 0x1F77;    // "IND0A0"
constexpr u16 MESSAGE_ADVISOR_NAME = 0x1F7E;  // "MSS0"
constexpr u16 MESSAGE_EUROPEAN_NAME = 0x1F83; // "MYR0"
constexpr u16 MESSAGE_KING_SECOND = 0x1F88;   // "2"
constexpr u16 MESSAGE_FRAMELESS_NOW = 0x1F8A;
constexpr u16 MESSAGE_MARKS = 0x1F8C;           // "~{}|"
constexpr u16 MESSAGE_CHECKBOX_PREFIX = 0x1F91; // "~[ "
constexpr u16 MESSAGE_LABEL_BLANK = 0x1F95;     // " "
constexpr u16 MESSAGE_WIDTH_LETTER = 0x1F97;    // "W"
constexpr u16 MESSAGE_WORD_BLANK = 0x1F99;      // " "
constexpr u16 MESSAGE_FIELD_CURSOR = 0x1F9B;    // "_"
constexpr u16 MESSAGE_FONT = 0x1F9E;            // far
constexpr u16 MESSAGE_TEXT_SPACE = 0x1FA2;
constexpr u16 MESSAGE_TEXT_COLORS_NAME = 0x200A; // "TEXTCOLR"
constexpr u16 TEXT_INPUT_MODE = 0x2008;

// Other data of the game that the messages read (the tiny font DS:089Eh, the mouse driver's
// presence DS:83ACh, the colour cycling DS:0372h, the sheets' palette target DS:23F2h and the
// game palette A000:FC00h are named by the graphics modules).
constexpr u16 MESSAGE_GAME_COLORS = 0x0830;      // ten colour bytes of the names tables
constexpr u16 MESSAGE_AUTOMATIC_PLAY = 0x0826;   // the game plays itself: dialogs give up
constexpr u16 MESSAGE_HELP_LABEL_INDEX = 0x2F34; // string-table index of "(F1: Help)"
constexpr u16 MESSAGE_PATTERN_GAME = 0x93F0;     // the game's background pattern surface
constexpr u16 MESSAGE_PATTERN_OPENING = 0x9400;  // the opening's

// Key codes as key_read gives them.
constexpr u16 MESSAGE_KEY_BACKSPACE = 8;
constexpr u16 MESSAGE_KEY_ENTER = 13;
constexpr u16 MESSAGE_KEY_ESCAPE = 27;
constexpr u16 MESSAGE_KEY_SPACE = 32;
constexpr u16 MESSAGE_KEY_F1 = 315;
constexpr u16 MESSAGE_KEY_UP = 328;
constexpr u16 MESSAGE_KEY_DOWN = 336;
constexpr u16 MESSAGE_KEY_DELETE = 339;

// ---- accessors ----
inline far_pointer message_at(far_pointer m, u16 field) {
    return far_add(m, field);
}
inline u16 message_word(far_pointer m, u16 field) {
    return far_read16(far_add(m, field));
}
inline i16 message_int(far_pointer m, u16 field) {
    return static_cast<i16>(far_read16(far_add(m, field)));
}
inline void message_set_word(far_pointer m, u16 field, u16 v) {
    far_write16(far_add(m, field), v);
}
inline far_pointer message_far(far_pointer m, u16 field) {
    const far_pointer at = far_add(m, field);
    return mem_read_far(far_segment(at), far_offset(at));
}
inline void message_set_far(far_pointer m, u16 field, far_pointer v) {
    const far_pointer at = far_add(m, field);
    mem_write_far(far_segment(at), far_offset(at), v);
}
inline u16 message_flags(far_pointer m) {
    return message_word(m, MESSAGE_FLAGS);
}
inline bool message_has_flag(far_pointer m, u16 flag) {
    return (message_word(m, MESSAGE_FLAGS) & flag) != 0;
}
inline far_pointer message_style(far_pointer m) {
    return far_add(m, MESSAGE_STYLE);
}
inline far_pointer message_style_font(far_pointer style) {
    return message_far(style, STYLE_FONT);
}
// The far pointer to the message's arena record.
inline far_pointer message_arena(far_pointer m) {
    return far_add(m, MESSAGE_ARENA);
}
inline far_pointer ds_far(u16 offset) {
    return far_make(DATA_SEGMENT, offset);
}

// ---- game functions ----
far_pointer message_create(u16 text_space, far_pointer font);
far_pointer message_add_line(far_pointer message, far_pointer text);
far_pointer message_add_element(far_pointer message, far_pointer text, u16 id);
far_pointer message_add_checkbox(far_pointer message, far_pointer text, u16 id, u16 value);
far_pointer message_add_text_field(far_pointer message, far_pointer label, far_pointer default_text,
                                   u16 max_length);
far_pointer message_add_icon(far_pointer message, far_pointer sheet, u16 sprite, far_pointer label,
                             u16 id);
far_pointer message_set_picture(far_pointer message, far_pointer sheet, u16 sprite);
void message_set_width(far_pointer message, u16 width);
far_pointer message_find_element(u16 id, far_pointer message);
void message_element_set_disabled(far_pointer message, u16 id, u16 flag);
void message_element_set_highlighted(far_pointer message, u16 id, u16 flag);
void message_element_set_value(far_pointer message, u16 id, u16 value);
u16 message_element_value(far_pointer message, u16 id);
void message_enable_all_elements(far_pointer message);
void message_select_element(far_pointer message, u16 id);
void message_set_portrait_name(u16 name, far_pointer message);
void message_set_advisor_portrait(far_pointer message);
void message_set_european_portrait(far_pointer message);
void message_set_font(far_pointer font, u16 text_space);
u16 message_font_height(far_pointer font);
u16 message_text_hotkey(far_pointer text);
u16 message_text_width(far_pointer text, far_pointer style);
void message_next_without_box();
void message_clear_flags();
void message_set_flag(u8 n, u16 value);
u16 message_flag(u8 n);
far_pointer message_text_style_init(far_pointer style, far_pointer font, u16 letter_spacing,
                                    u16 normal, u16 disabled, u16 highlight, u16 second, u16 third);
void message_style_set_game();
void message_style_set_opening();

// ---- host helpers of the message modules ----
// A work buffer of n bytes in the emulated stack frame for the length of a scope, as the game
// keeps its work buffers on its stack.
class message_stack_buffer {
  public:
    explicit message_stack_buffer(u16 n) : saved(cpu.SP) {
        cpu.SP = static_cast<u16>((cpu.SP - n) & 0xFFFE);
        at = cpu.SP;
    }
    ~message_stack_buffer() { cpu.SP = saved; }
    message_stack_buffer(const message_stack_buffer &) = delete;
    message_stack_buffer &operator=(const message_stack_buffer &) = delete;
    far_pointer far() const { return far_make(cpu.SS, at); }
    u16 at = 0;

  private:
    u16 saved;
};
// Length of a NUL-terminated text in DOS memory (at most limit).
u16 message_far_length(far_pointer text, u16 limit = 0xFFFF); // not a game function
// Copies at most max characters of src and a NUL to dst; the characters copied.
u16 message_far_copy(far_pointer dst, far_pointer src, u16 max); // not a game function
