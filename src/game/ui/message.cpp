// Message records and building (see message.h).
#include "message.h"

#include "font.h"
#include "glue_font.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "memory.h"
#include "mouse.h"
#include "sprite.h"

#include <initializer_list>

namespace {

// Base of a table with one byte per character code; message_text_hotkey reads it to recognise
// lower-case letters.
constexpr u16 CHARACTER_TABLE = 0x27ED;
constexpr u8 CHARACTER_LOWER = 0x02;
// message_text_width's work buffer: 81 characters and the NUL.
constexpr u16 WIDTH_TEXT_MAX = 81;
// Room for a portrait name: "IND0A0" and its NUL, with room to spare.
constexpr u16 PORTRAIT_NAME_BUFFER = 16;
// The widest input box a field may have beside its label: the box (its frame of 6 and the
// field's 10 beside label and input) stays within the 320 pixels of the screen.
constexpr u16 FIELD_ROOM = 320 - 6 - 10;

// The arena lies in the same block as the message record, so everything taken here goes when the
// message is freed. Gives null when the arena is full, which each caller has to test.
far_pointer take(far_pointer message, u16 size) {
    return call_arena_allocate(size, message_arena(message));
}

// Copies the text (whole) into fresh arena bytes, after prefix when it is given; null when
// the arena has no room.
far_pointer copy_into_arena(far_pointer message, far_pointer prefix, far_pointer text) {
    // A missing prefix or text counts as length 0; the extra byte is the NUL. A prefix of 2 and a
    // text of 5 characters take 8 bytes.
    const u16 p = prefix ? message_far_length(prefix) : 0;
    const u16 t = text ? message_far_length(text) : 0;
    const far_pointer copy = take(message, static_cast<u16>(p + t + 1));
    if (!copy) return 0;
    if (p) message_far_copy(copy, prefix, p);
    // Without a text the source is the destination itself and the length 0, so only a NUL is
    // written there. The next line then empties the whole copy, prefix included.
    message_far_copy(far_add(copy, p), text ? text : far_add(copy, p), t);
    if (!text) far_write8(copy, 0);
    return copy;
}

// The far pointer field's address of the last record of a singly linked list, so that a new
// record links there.
far_pointer last_link(far_pointer message, u16 head, u16 next) {
    // Starts at the head field in the message, so an empty list needs no case of its own: the
    // address returned holds null either way, and writing a record there appends it.
    far_pointer link = far_add(message, head);
    for (;;) {
        const far_pointer r = mem_read_far(far_segment(link), far_offset(link));
        if (!r) return link;
        link = far_add(r, next);
    }
}

void link_to(far_pointer link, far_pointer record) {
    mem_write_far(far_segment(link), far_offset(link), record);
}

// Compares as signed numbers, so 0xFFFF counts as -1 and loses against 3.
u16 highest(u16 a, u16 b) {
    return static_cast<i16>(a) > static_cast<i16>(b) ? a : b;
}

// One more line, element, field or icon in the message's count.
void count_one(far_pointer message, u16 count) {
    // The count is raised last, after the record has been linked, so an addition that ran out of
    // room isn't counted.
    message_set_word(message, count, static_cast<u16>(message_word(message, count) + 1));
}

// A widest-so-far field of the message grows to width.
void widen(far_pointer message, u16 field, u16 width) {
    message_set_word(message, field, highest(message_word(message, field), width));
}

} // namespace

// Stops at the NUL or after limit characters, whichever comes first; the NUL isn't counted.
u16 message_far_length(far_pointer text, u16 limit) {
    u16 n = 0;
    while (n < limit && far_read8(far_add(text, n)) != 0) ++n;
    return n;
}

// Copies at most max characters and then writes a NUL, so dst needs max + 1 bytes. With max 0 it
// still writes that NUL.
u16 message_far_copy(far_pointer dst, far_pointer src, u16 max) {
    u16 n = 0;
    for (; n < max; ++n) {
        const u8 c = far_read8(far_add(src, n));
        if (c == 0) break;
        far_write8(far_add(dst, n), c);
    }
    far_write8(far_add(dst, n), 0);
    return n;
}

// Builds an empty message from the MESSAGE_NEXT_ words, which callers set beforehand. The caller
// frees the single block that holds both record and arena. If the allocation fails, the position
// and flags meant for the next message are still pending.
far_pointer message_create(u16 text_space, far_pointer font) {
    ds_write16(MESSAGE_KING_SHOWN, 0);
    ds_write16(MESSAGE_PORTRAIT_IN_ARENA, 0);
    // The sum is made in 32 bits, since a large text_space plus the record could wrap round in 16.
    const far_pointer m = call_memory_allocate(static_cast<u32>(text_space) + MESSAGE_RECORD_SIZE);
    if (!m) return 0;
    call_arena_init(MESSAGE_ARENA_ID, text_space, far_add(m, MESSAGE_RECORD_SIZE),
                    message_arena(m));
    message_set_far(m, MESSAGE_SELECTED_ELEMENT, 0);
    message_set_far(m, MESSAGE_SELECTED_ICON, 0);
    const u16 flags = ds_read16(MESSAGE_NEXT_FLAGS);
    message_set_word(m, MESSAGE_FLAGS, flags);
    message_set_word(m, MESSAGE_REQUESTED_X, ds_read16(MESSAGE_NEXT_X));
    message_set_word(m, MESSAGE_REQUESTED_Y, ds_read16(MESSAGE_NEXT_Y));
    // The requested position serves one message only; 0xFFFF is put back so that the next one
    // doesn't inherit it.
    ds_write16(MESSAGE_NEXT_X, 0xFFFF);
    ds_write16(MESSAGE_NEXT_Y, 0xFFFF);
    message_set_word(m, MESSAGE_TEXT_WIDTH, 80);
    message_set_word(m, MESSAGE_CHOICE_MARGIN, 4);
    message_set_word(m, MESSAGE_ICON_LABEL_GAP, 4);
    // Copies five neighbouring words, so the box colours in the record must keep the same order as
    // the globals from MESSAGE_BACKGROUND_COLOR on.
    for (u16 i = 0; i < 5; ++i)
        message_set_word(m, static_cast<u16>(MESSAGE_BOX_COLORS + 2 * i),
                         ds_read16(static_cast<u16>(MESSAGE_BACKGROUND_COLOR + 2 * i)));
    const bool frameless = (flags & MESSAGE_FRAMELESS) != 0;
    message_set_word(m, MESSAGE_LINE_SPACING, frameless ? 0 : 3);
    message_set_word(m, MESSAGE_INNER_MARGIN, frameless ? 0 : 2);
    // These must be null before anything is added: last_link and message_add_element take a
    // non-null head for an existing record and would follow it.
    for (u16 f :
         {MESSAGE_FIRST_ELEMENT, MESSAGE_FIRST_LINE, MESSAGE_FIRST_ICON, MESSAGE_FIRST_FIELD,
          MESSAGE_LAST_ELEMENT, MESSAGE_PICTURE, MESSAGE_PORTRAIT, MESSAGE_PORTRAIT_NAME})
        message_set_far(m, f, 0);
    // The counts and widths start at 0 because count_one and widen build on the value already
    // there.
    for (u16 f : {MESSAGE_ANSWER, MESSAGE_ELEMENT_COUNT, MESSAGE_LINE_COUNT, MESSAGE_ICON_COUNT,
                  MESSAGE_FIELD_COUNT, MESSAGE_CHOICE_WIDTH, MESSAGE_CHOICE_X, MESSAGE_CHOICE_Y,
                  MESSAGE_TEXT_X, MESSAGE_TEXT_Y, MESSAGE_ICON_WIDTH, MESSAGE_ICON_LABEL_WIDTH,
                  MESSAGE_FIELD_WIDTH, MESSAGE_FIELDS_X, MESSAGE_FIELDS_Y, MESSAGE_ICON_TOP})
        message_set_word(m, f, 0);
    // Cleared only after the flags were copied above, so they too apply to a single message.
    ds_write16(MESSAGE_NEXT_FLAGS, 0);
    call_message_text_style_init(
        message_style(m), font, 0, ds_read16(MESSAGE_NEXT_NORMAL_COLOR),
        ds_read16(MESSAGE_NEXT_DISABLED_COLOR), ds_read16(MESSAGE_NEXT_HIGHLIGHT_COLOR),
        ds_read16(MESSAGE_NEXT_SECOND_COLOR), ds_read16(MESSAGE_NEXT_THIRD_COLOR));
    // Without a mouse driver the message starts in keyboard mode, whatever flags were asked for.
    if (ds_read16(MOUSE_DRIVER_PRESENT) == 0)
        message_set_word(m, MESSAGE_FLAGS, message_flags(m) | MESSAGE_KEYBOARD_MODE);
    return m;
}

// Leading carets choose the layout and are left out of the stored text: "^Name" becomes "Name"
// with LINE_OWN, "^^Name" becomes "Name" with LINE_CENTRED instead. A third caret stays in the
// text.
far_pointer message_add_line(far_pointer message, far_pointer text) {
    const far_pointer line = take(message, LINE_SIZE);
    if (!line) return 0;
    u16 flags = 0;
    if (far_read8(text) == '^') {
        text = far_add(text, 1);
        flags = LINE_OWN;
        if (far_read8(text) == '^') {
            text = far_add(text, 1);
            flags = LINE_CENTRED;
        }
    }
    const far_pointer copy = copy_into_arena(message, 0, text);
    if (!copy) return 0;
    // Linked only once record and text both have their room, so a full arena leaves the list as it
    // was.
    link_to(last_link(message, MESSAGE_FIRST_LINE, LINE_NEXT), line);
    message_set_far(line, LINE_NEXT, 0);
    message_set_word(line, LINE_FLAGS, flags);
    message_set_far(line, LINE_TEXT, copy);
    count_one(message, MESSAGE_LINE_COUNT);
    return line;
}

// Appends a choice to a doubly linked list; the first one added also becomes the selected element.
// The text is copied, so the caller's buffer may change afterwards.
far_pointer message_add_element(far_pointer message, far_pointer text, u16 id) {
    const far_pointer e = take(message, ELEMENT_SIZE);
    if (!e) return 0;
    // The check box prefix is put in while the text is copied, so MESSAGE_CHECK_BOXES must be set
    // before the element is added; elements added earlier don't get it.
    const bool boxes = message_has_flag(message, MESSAGE_CHECK_BOXES);
    const far_pointer shown =
        copy_into_arena(message, boxes ? ds_far(MESSAGE_CHECKBOX_PREFIX) : 0, text);
    if (!shown) return 0;
    if (message_far(message, MESSAGE_FIRST_ELEMENT)) {
        far_pointer r = message_far(message, MESSAGE_FIRST_ELEMENT);
        while (message_far(r, ELEMENT_NEXT)) r = message_far(r, ELEMENT_NEXT);
        message_set_far(r, ELEMENT_NEXT, e);
        message_set_far(e, ELEMENT_PREVIOUS, r);
    } else {
        message_set_far(message, MESSAGE_FIRST_ELEMENT, e);
        message_set_far(message, MESSAGE_SELECTED_ELEMENT, e);
        message_set_far(e, ELEMENT_PREVIOUS, 0);
    }
    message_set_far(message, MESSAGE_LAST_ELEMENT, e);
    message_set_far(e, ELEMENT_NEXT, 0);
    message_set_word(e, ELEMENT_FLAGS, 0);
    message_set_word(e, ELEMENT_VALUE, 0);
    message_set_far(e, ELEMENT_TEXT, shown);
    // Tests the caller's text and not the copy, which may hold the check box prefix and so
    // wouldn't be empty. An element without text can't be chosen until it is enabled.
    if (far_read8(text) == 0) message_set_word(e, ELEMENT_FLAGS, ELEMENT_DISABLED);
    message_set_word(e, ELEMENT_ID, id);
    message_set_word(e, ELEMENT_HOT_KEY, call_message_text_hotkey(text));
    const far_pointer style = message_style(message);
    // In a framed message the margins are 4 + 2 * 2 = 8, so a text 50 pixels wide needs 58. The
    // first '|' in the text adds one more margin, giving 62; further ones add nothing.
    u16 width = static_cast<u16>(message_word(message, MESSAGE_CHOICE_MARGIN) +
                                 2 * message_word(message, MESSAGE_INNER_MARGIN) +
                                 call_message_text_width(shown, style));
    for (u16 i = 0; far_read8(far_add(shown, i)) != 0; ++i) {
        if (far_read8(far_add(shown, i)) == '|') {
            width = static_cast<u16>(width + message_word(message, MESSAGE_CHOICE_MARGIN));
            break;
        }
    }
    widen(message, MESSAGE_CHOICE_WIDTH, width);
    count_one(message, MESSAGE_ELEMENT_COUNT);
    return e;
}

far_pointer message_add_checkbox(far_pointer message, far_pointer text, u16 id, u16 value) {
    // Both flags belong to the whole message, and they are set before the call below because the
    // element reads MESSAGE_CHECK_BOXES while it is built.
    message_set_word(message, MESSAGE_FLAGS,
                     message_flags(message) | MESSAGE_CLICK_ENDS | MESSAGE_CHECK_BOXES);
    const far_pointer e = call_message_add_element(message, text, id);
    if (e) message_set_word(e, ELEMENT_VALUE, value);
    return e;
}

far_pointer message_add_text_field(far_pointer message, far_pointer label, far_pointer default_text,
                                   u16 max_length) {
    // Record, label and input buffer are all taken before the field is linked, so a null return
    // never leaves a half-built field in the list.
    const far_pointer f = take(message, FIELD_SIZE);
    if (!f) return 0;
    // The label followed by its blank (DS:1F95h).
    const u16 label_length = message_far_length(label);
    // Two bytes more than the label: one for the blank, one for the NUL.
    const far_pointer label_copy = take(message, static_cast<u16>(label_length + 2));
    if (!label_copy) return 0;
    message_far_copy(label_copy, label, label_length);
    // Overwrites the NUL that ended the label and writes a new one behind the blank: for "Name"
    // the blank goes to position 4 and the NUL to 5, filling the 6 bytes.
    message_far_copy(far_add(label_copy, label_length), ds_far(MESSAGE_LABEL_BLANK), 1);
    const far_pointer buffer = take(message, static_cast<u16>(max_length + 1));
    if (!buffer) return 0;
    link_to(last_link(message, MESSAGE_FIRST_FIELD, FIELD_NEXT), f);
    message_set_far(f, FIELD_NEXT, 0);
    message_set_word(f, FIELD_FLAGS, 0);
    message_set_far(f, FIELD_LABEL, label_copy);
    const far_pointer style = message_style(message);
    const u16 label_width = call_message_text_width(label_copy, style);
    message_set_word(f, FIELD_LABEL_WIDTH, label_width);
    message_set_word(f, FIELD_MAX_LENGTH, max_length);
    message_set_far(f, FIELD_BUFFER, buffer);
    // max_length "W"s, but no wider than the screen leaves beside the label: with the pack's
    // large font a 31-letter field (a trade route's name) would make a box wider than the
    // screen, which the layout refuses as a fatal error.
    u16 input_width =
        static_cast<u16>(max_length * call_message_text_width(ds_far(MESSAGE_WIDTH_LETTER), style));
    // FIELD_ROOM is 304, so a label 100 pixels wide leaves 204 for the input. A label of 304 or
    // more leaves 0, where a plain subtraction would wrap to a huge width. Only the drawn width is
    // cut; the buffer still takes max_length characters.
    const u16 room = label_width < FIELD_ROOM ? static_cast<u16>(FIELD_ROOM - label_width) : 0;
    if (input_width > room) input_width = room;
    message_set_word(f, FIELD_INPUT_WIDTH, input_width);
    // The box needs room for the widest pair of label and input, with the 10 pixels already
    // allowed for in FIELD_ROOM.
    widen(message, MESSAGE_FIELD_WIDTH, static_cast<u16>(label_width + input_width + 10));
    // Clears max_length + 1 bytes, so the buffer holds an empty string when there is no default
    // text.
    for (u16 i = 0; i <= max_length; ++i) far_write8(far_add(buffer, i), 0);
    if (default_text) {
        // A longer default is cut to max_length. The flag is set only if something was copied, so
        // an empty default counts as none.
        message_far_copy(buffer, default_text, max_length);
        if (far_read8(buffer) != 0) message_set_word(f, FIELD_FLAGS, FIELD_DEFAULT_TEXT);
    }
    count_one(message, MESSAGE_FIELD_COUNT);
    return f;
}

// Icons are stacked from top to bottom, each starting where the one before it ends, so they must
// be added in display order. The label may be null; the sheet is kept as a pointer and must stay
// valid as long as the message uses it.
far_pointer message_add_icon(far_pointer message, far_pointer sheet, u16 sprite, far_pointer label,
                             u16 id) {
    const far_pointer icon = take(message, ICON_SIZE);
    if (!icon) return 0;
    far_pointer label_copy = 0;
    if (label) {
        label_copy = copy_into_arena(message, 0, label);
        if (!label_copy) return 0;
    }
    const u16 spacing = message_word(message, MESSAGE_LINE_SPACING);
    i16 top;
    far_pointer link = far_add(message, MESSAGE_FIRST_ICON);
    far_pointer last = 0;
    // Remembers two things on the way: the last record, for its bottom edge, and the address of
    // the link to write.
    for (far_pointer r = message_far(message, MESSAGE_FIRST_ICON); r;
         r = message_far(r, ICON_NEXT)) {
        last = r;
        link = far_add(r, ICON_NEXT);
    }
    if (last) {
        top = message_int(last, ICON_BOTTOM);
    } else {
        // The first icon becomes the selected one and starts one line spacing below the message's
        // icon top.
        message_set_far(message, MESSAGE_SELECTED_ICON, icon);
        top = static_cast<i16>(message_int(message, MESSAGE_ICON_TOP) + spacing);
    }
    link_to(link, icon);
    message_set_word(icon, ICON_TOP, static_cast<u16>(top));
    message_set_far(icon, ICON_NEXT, 0);
    message_set_far(icon, ICON_SHEET, sheet);
    message_set_word(icon, ICON_SPRITE, sprite);
    message_set_word(icon, ICON_ID, id);
    message_set_far(icon, ICON_LABEL, label_copy);
    u16 h = 0, w = 0;
    const far_pointer style = message_style(message);
    if (label) {
        // A labelled icon added before any choice drops the default text width of 80; with choices
        // present the width stays.
        if (message_word(message, MESSAGE_ELEMENT_COUNT) == 0)
            message_set_word(message, MESSAGE_TEXT_WIDTH, 0);
        h = call_message_font_height(message_style_font(style));
        w = static_cast<u16>(message_word(message, MESSAGE_ICON_LABEL_GAP) +
                             call_message_text_width(label_copy, style) + spacing);
    }
    // Unit icons count as 16 by 16 and their sheet isn't asked for a size; other icons take the
    // size of their sprite.
    u16 pw = 16, ph = 16;
    if (!message_has_flag(message, MESSAGE_UNIT_ICONS)) {
        pw = sprite_width(sheet, sprite);
        ph = sprite_height(sheet, sprite);
    }
    // The taller of label and picture decides. With a top of 3, a height of 16 and a spacing of 3
    // the bottom is 22, which is also the next icon's top.
    message_set_word(icon, ICON_BOTTOM, static_cast<u16>(highest(h, ph) + spacing + top));
    widen(message, MESSAGE_ICON_WIDTH, pw);
    widen(message, MESSAGE_ICON_LABEL_WIDTH, w);
    count_one(message, MESSAGE_ICON_COUNT);
    return icon;
}

// A second call replaces the picture; the earlier record stays in the arena until the message is
// freed. When the arena is full the earlier picture remains.
far_pointer message_set_picture(far_pointer message, far_pointer sheet, u16 sprite) {
    const far_pointer p = take(message, PICTURE_SIZE);
    if (!p) return 0;
    message_set_far(message, MESSAGE_PICTURE, p);
    message_set_far(p, PICTURE_SHEET, sheet);
    message_set_word(p, PICTURE_SPRITE, sprite);
    return p;
}

void message_set_width(far_pointer message, u16 width) {
    message_set_word(message, MESSAGE_TEXT_WIDTH, width);
}

// Searches from the first element, so among equal ids the one added first is found. Gives null for
// an unknown id.
far_pointer message_find_element(u16 id, far_pointer message) {
    for (far_pointer e = message_far(message, MESSAGE_FIRST_ELEMENT); e;
         e = message_far(e, ELEMENT_NEXT))
        if (message_word(e, ELEMENT_ID) == id) return e;
    return 0;
}

namespace {

void set_element_bit(far_pointer message, u16 id, u16 bit, u16 flag) {
    // Callers name existing elements; an id without an element changes nothing.
    const far_pointer e = call_message_find_element(id, message);
    if (!e) return;
    const u16 flags = message_word(e, ELEMENT_FLAGS);
    // Any non-zero flag sets the bit, zero clears it; the element's other flags are kept.
    message_set_word(e, ELEMENT_FLAGS, static_cast<u16>(flag ? flags | bit : flags & ~bit));
}

} // namespace

void message_element_set_disabled(far_pointer message, u16 id, u16 flag) {
    set_element_bit(message, id, ELEMENT_DISABLED, flag);
}

void message_element_set_highlighted(far_pointer message, u16 id, u16 flag) {
    set_element_bit(message, id, ELEMENT_HIGHLIGHTED, flag);
}

void message_element_set_value(far_pointer message, u16 id, u16 value) {
    const far_pointer e = call_message_find_element(id, message);
    if (e) message_set_word(e, ELEMENT_VALUE, value);
}

u16 message_element_value(far_pointer message, u16 id) {
    const far_pointer e = call_message_find_element(id, message);
    // An unknown id gives 0, which can't be told from an element whose value is 0.
    return e ? message_word(e, ELEMENT_VALUE) : 0;
}

// Also enables the elements that message_add_element disabled because their text was empty.
void message_enable_all_elements(far_pointer message) {
    for (far_pointer e = message_far(message, MESSAGE_FIRST_ELEMENT); e;
         e = message_far(e, ELEMENT_NEXT))
        message_set_word(e, ELEMENT_FLAGS,
                         static_cast<u16>(message_word(e, ELEMENT_FLAGS) & ~ELEMENT_DISABLED));
}

// An unknown id leaves the message with no selected element, since the null result is stored as it
// is.
void message_select_element(far_pointer message, u16 id) {
    message_set_far(message, MESSAGE_SELECTED_ELEMENT, call_message_find_element(id, message));
}

// name is an offset in the data segment. The text is copied, so the source may change later; if
// the arena is full, the previous portrait name stays.
void message_set_portrait_name(u16 name, far_pointer message) {
    const far_pointer copy = copy_into_arena(message, 0, ds_far(name));
    if (copy) message_set_far(message, MESSAGE_PORTRAIT_NAME, copy);
}

namespace {

void set_numbered_portrait(far_pointer message, u16 base, u16 number_word) {
    message_stack_buffer name(PORTRAIT_NAME_BUFFER);
    message_far_copy(name.far(), ds_far(base), PORTRAIT_NAME_BUFFER - 1);
    // The digit to change is the fourth character. With the number 2, "IND0A0" becomes "IND2A0".
    // The change is made in the stack copy, so the base name in the data segment stays unchanged
    // for the next call.
    const far_pointer digit = far_add(name.far(), 3);
    far_write8(digit, static_cast<u8>(far_read8(digit) + ds_read8(number_word)));
    // The name lies in the stack frame, which is in the data segment only when SS = DS; the
    // copy into the arena reads it through its far address.
    const far_pointer copy = copy_into_arena(message, 0, name.far());
    if (copy) message_set_far(message, MESSAGE_PORTRAIT_NAME, copy);
}

} // namespace

void message_set_advisor_portrait(far_pointer message) {
    set_numbered_portrait(message, MESSAGE_ADVISOR_NAME, MESSAGE_ADVISOR_PORTRAIT);
}

void message_set_european_portrait(far_pointer message) {
    set_numbered_portrait(message, MESSAGE_EUROPEAN_NAME, MESSAGE_EUROPEAN_PORTRAIT);
}

void message_set_font(far_pointer font, u16 text_space) {
    ds_write_far(MESSAGE_FONT, font);
    ds_write16(MESSAGE_TEXT_SPACE, text_space);
}

// The font's first byte is its height. A height of 6 is reported as 5 unless a frameless message
// is in progress; other heights pass unchanged.
u16 message_font_height(far_pointer font) {
    const u16 h = far_read8(font);
    return h == 6 && ds_read16(MESSAGE_FRAMELESS_NOW) == 0 ? 5 : h;
}

// Finds the key marked with '~' in a text: the character behind the last mark counts, in upper
// case, so "~game" gives 'G'. A text without a mark gives 0.
u16 message_text_hotkey(far_pointer text) {
    i16 first = -1, last = -1;
    for (u16 i = 0; far_read8(far_add(text, i)) != 0; ++i) {
        if (far_read8(far_add(text, i)) != '~') continue;
        if (first < 0) first = static_cast<i16>(i);
        last = static_cast<i16>(i);
    }
    if (last < 0) return 0;
    const u8 c = far_read8(far_add(text, static_cast<u16>(last + 1)));
    // Two separate marks, the first before an 'F' and the last before a digit, mean a function
    // key: "~F~1" gives 49 + 266 = 315, which is 256 plus the scan code 59 of F1.
    if (first != last && far_read8(far_add(text, static_cast<u16>(first + 1))) == 'F' && c >= '0' &&
        c <= '9')
        return static_cast<u16>(c + 266);
    if (ds_read8(static_cast<u16>(CHARACTER_TABLE + c)) & CHARACTER_LOWER)
        return static_cast<u16>(c - 'a' + 'A');
    return c;
}

// Measures the text as it appears, with the marking characters taken out first; counting them
// would make boxes too wide.
u16 message_text_width(far_pointer text, far_pointer style) {
    message_stack_buffer copy(WIDTH_TEXT_MAX + 1);
    // Longer texts are cut at the buffer's 81 characters instead of overrunning it.
    u16 n = 0;
    // The limit is on n, the characters kept, so marks don't use up any of the 81 places.
    for (u16 i = 0; n < WIDTH_TEXT_MAX; ++i) {
        const u8 c = far_read8(far_add(text, i));
        if (c == 0) break;
        bool mark = false;
        // The marks are a NUL-terminated list in the data segment; a character found in it isn't
        // copied.
        for (u16 k = 0; ds_read8(static_cast<u16>(MESSAGE_MARKS + k)) != 0; ++k)
            if (ds_read8(static_cast<u16>(MESSAGE_MARKS + k)) == c) mark = true;
        if (!mark) far_write8(far_add(copy.far(), n++), c);
    }
    far_write8(far_add(copy.far(), n), 0);
    return call_font_text_width(message_word(style, STYLE_LETTER_SPACING), copy.far(),
                                message_style_font(style));
}

void message_next_without_box() {
    // Adds its two bits to the pending flags and keeps those already set. The next message_create
    // uses them up, so the call must be repeated for each message.
    ds_write16(MESSAGE_NEXT_FLAGS, static_cast<u16>(ds_read16(MESSAGE_NEXT_FLAGS) | 0x18));
}

void message_clear_flags() {
    ds_write16(MESSAGE_CHECKBOX_FLAGS, 0);
}

void message_set_flag(u8 n, u16 value) {
    // Flags count from 1: flag 1 is bit 0 and flag 16 is bit 15. Any other number gives an empty
    // mask, so the call changes nothing.
    const u16 bit = static_cast<u16>(n >= 1 && n <= 16 ? 1u << (n - 1) : 0);
    const u16 flags = ds_read16(MESSAGE_CHECKBOX_FLAGS);
    ds_write16(MESSAGE_CHECKBOX_FLAGS, static_cast<u16>(value ? flags | bit : flags & ~bit));
}

// Returns the bit itself and not 1: flag 3 gives 4 when set. Test the result against zero; a
// number outside 1 to 16 gives 0.
u16 message_flag(u8 n) {
    const u16 bit = static_cast<u16>(n >= 1 && n <= 16 ? 1u << (n - 1) : 0);
    return static_cast<u16>(ds_read16(MESSAGE_CHECKBOX_FLAGS) & bit);
}

// Fills the style in place and returns the same pointer. The font is kept as a pointer, so it must
// outlive the style.
far_pointer message_text_style_init(far_pointer style, far_pointer font, u16 letter_spacing,
                                    u16 normal, u16 disabled, u16 highlight, u16 second,
                                    u16 third) {
    message_set_word(style, STYLE_LETTER_SPACING, letter_spacing);
    message_set_word(style, STYLE_NORMAL_COLOR, normal);
    message_set_word(style, STYLE_DISABLED_COLOR, disabled);
    message_set_word(style, STYLE_HIGHLIGHT_COLOR, highlight);
    message_set_word(style, STYLE_SECOND_COLOR, second);
    message_set_word(style, STYLE_THIRD_COLOR, third);
    message_set_far(style, STYLE_FONT, font);
    return style;
}

// The text colours go into the words that message_create copies into each message, so messages
// already built keep theirs and the change shows from the next one on.
void message_style_set_game() {
    const auto colour = [](u16 k) { return ds_read8(static_cast<u16>(MESSAGE_GAME_COLORS + k)); };
    ds_write16(MESSAGE_NEXT_NORMAL_COLOR, colour(0));
    ds_write16(MESSAGE_NEXT_HIGHLIGHT_COLOR, colour(1));
    ds_write16(MESSAGE_NEXT_DISABLED_COLOR, colour(2));
    ds_write16(MESSAGE_NEXT_SECOND_COLOR, colour(3));
    ds_write16(MESSAGE_NEXT_THIRD_COLOR, colour(4));
    // Both selection colours share entry 5 of the table, just as the opening style gives both the
    // same number.
    ds_write16(MESSAGE_SELECTION_COLOR, colour(5));
    ds_write16(MESSAGE_SELECTION_COLOR2, colour(5));
    ds_write16(MESSAGE_OUTLINE_COLOR, colour(7));
    ds_write16(MESSAGE_FRAME_LIGHT_COLOR, colour(8));
    ds_write16(MESSAGE_FRAME_DARK_COLOR, colour(9));
    ds_write16(MESSAGE_PATTERN_SURFACE, MESSAGE_PATTERN_GAME);
    ds_write16(MESSAGE_PALETTE_REFRESH, 1);
}

// Writes the same words as message_style_set_game, so either style fully replaces the other. The
// colours are fixed palette numbers here instead of table entries, and MESSAGE_PALETTE_REFRESH is
// switched off.
void message_style_set_opening() {
    ds_write16(MESSAGE_SELECTION_COLOR, 55);
    ds_write16(MESSAGE_SELECTION_COLOR2, 55);
    ds_write16(MESSAGE_OUTLINE_COLOR, 46);
    ds_write16(MESSAGE_FRAME_LIGHT_COLOR, 253);
    ds_write16(MESSAGE_FRAME_DARK_COLOR, 55);
    ds_write16(MESSAGE_NEXT_NORMAL_COLOR, 254);
    ds_write16(MESSAGE_NEXT_DISABLED_COLOR, 8);
    ds_write16(MESSAGE_NEXT_HIGHLIGHT_COLOR, 252);
    ds_write16(MESSAGE_NEXT_SECOND_COLOR, 253);
    ds_write16(MESSAGE_NEXT_THIRD_COLOR, 0);
    ds_write16(MESSAGE_PATTERN_SURFACE, MESSAGE_PATTERN_OPENING);
    ds_write16(MESSAGE_PALETTE_REFRESH, 0);
}
