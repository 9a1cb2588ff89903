// Forms (see form.h).
#include "form.h"

#include "draw.h"
#include "font.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_form.h"
#include "glue_memory.h"
#include "glue_sprite.h"
#include "settings.h"

#include <array>

namespace {

constexpr u16 CHARACTER_TABLE = 0x27ED; // the run-time library's character classes
constexpr u8 CHARACTER_LOWER = 0x02;
constexpr u16 FORM_COLOR_WORDS = 15; // words 0-14 seed a new form
constexpr u16 BAR_LEFT = 320;        // a right-aligned item stands against x = 320
constexpr u16 LIST_WIDTH_MIN = 10;
// The sheet's sprites and the two table words each one's colour goes to.
constexpr std::array<std::array<u16, 2>, 7> COLOR_SPRITE_WORDS = {{
    {0, 2},   // sprite 1: bar_color, list_color
    {1, 3},   // sprite 2: their second colours
    {6, 4},   // sprite 3: open_title_color, selected_line_color
    {7, 5},   // sprite 4: their second colours
    {12, 9},  // sprite 5: the titles' and the lines' normal colour
    {14, 11}, // sprite 6: both hot-key colours
    {12, 10}, // sprite 7: the titles' normal colour again, the lines' disabled colour
}};

// Remembers a right-aligned item together with its form and id, so that form_reflow_items can tell
// whether the item's memory still holds that same item.
struct right_item_slot {
    far_pointer form = 0;
    far_pointer item = 0;
    i16 id = 0;
};
// Kept outside DOS memory and shared by all forms. form_add_item fills it, form_reflow_items reads
// it, and the forget and reset functions empty it.
std::array<right_item_slot, 4> right_items{};

u8 text_at(far_pointer text, u16 i) {
    return far_read8(far_add(text, i));
}

// Length of a text, cut at the forms' limit of 79 characters.
u16 bounded_length(far_pointer text) {
    // The limit is tested before the character is read, so nothing past the first 79 characters is
    // touched.
    u16 n = 0;
    while (n < FORM_TEXT_MAX && text_at(text, n) != 0) ++n;
    return n;
}

// Copies a text (cut at 79 characters) into fresh arena bytes; null when the arena is full.
far_pointer copy_into_arena(far_pointer form, far_pointer text) {
    // One more byte than the length is requested, for the NUL. The form owns the copy, so the
    // caller may reuse its own text afterwards.
    const u16 n = bounded_length(text);
    const far_pointer copy =
        call_arena_allocate(static_cast<u32>(n) + 1, far_add(form, FORM_ARENA));
    if (!copy) return 0;
    for (u16 i = 0; i < n; ++i) far_write8(far_add(copy, i), text_at(text, i));
    far_write8(far_add(copy, n), 0);
    return copy;
}

// Reads one word of the colour table that form_load_colors fills. Forms copy these words when they
// are created, so colours loaded later don't reach an existing form.
u16 color_word(u16 i) {
    return ds_read16(static_cast<u16>(FORM_COLOR_TABLE + 2 * i));
}

} // namespace

far_pointer form_create(u16 item_space, far_pointer font) {
    // One block holds the record and, right behind it, the item space. The sum is made in 32 bits,
    // so an item_space near 65535 doesn't wrap.
    const far_pointer form = call_memory_allocate(static_cast<u32>(item_space) + FORM_RECORD_SIZE);
    if (!form) return 0;
    // Items, options and copies of their texts are all taken from this arena, so item_space limits
    // how much the form can hold.
    call_arena_init(FORM_ARENA_ID, item_space, far_add(form, FORM_RECORD_SIZE),
                    far_add(form, FORM_ARENA));
    form_set_far(form, FORM_FIRST_ITEM, 0);
    form_set_word(form, FORM_ITEM_COUNT, 0);
    form_set_word(form, FORM_TITLE_TOP, 1);
    form_set_word(form, FORM_ITEM_GAP, 12);
    form_set_word(form, FORM_LINE_SPACING, 3);
    form_set_word(form, FORM_TITLE_MARGIN, 1);
    form_set_word(form, FORM_OPTION_MARGIN, 4);
    // Words 0-8 go into nine adjacent words of the record from FORM_BAR_COLOR on, so those fields
    // must stay together and in the table's order.
    for (u16 i = 0; i < 9; ++i)
        form_set_word(form, static_cast<u16>(FORM_BAR_COLOR + 2 * i), color_word(i));
    // Each style takes its normal, disabled and hot-key colours in that order: words 12-14 for the
    // bar, 9-11 for the lists.
    call_form_text_style_init(form_bar_style(form), font, 0, color_word(12), color_word(13),
                              color_word(14));
    call_form_text_style_init(form_list_style(form), font, 0, color_word(9), color_word(10),
                              color_word(11));
    static_assert(FORM_COLOR_WORDS == 15);
    return form;
}

far_pointer form_add_item(far_pointer form, far_pointer title, i16 id, i16 right) {
    far_pointer last = 0;
    // Walks to the tail, so items keep the order in which they were added.
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i)) last = i;
    // The right edge of the last item, hidden or not, is where the next left-aligned one starts.
    const i16 m = last ? static_cast<i16>(form_int(last, ITEM_X) + form_int(last, ITEM_WIDTH)) : 0;
    // Nothing is linked when the item space cannot take the item and its title.
    const far_pointer item = call_arena_allocate(ITEM_SIZE, far_add(form, FORM_ARENA));
    if (!item) return 0;
    const far_pointer copy = copy_into_arena(form, title);
    if (!copy) return 0;
    if (last)
        form_set_far(last, ITEM_NEXT, item);
    else
        form_set_far(form, FORM_FIRST_ITEM, item);
    form_set_far(item, ITEM_PREVIOUS, last);
    form_set_far(item, ITEM_NEXT, 0);
    form_set_far(item, ITEM_FIRST_OPTION, 0);
    form_set_word(item, ITEM_OPTION_COUNT, 0);
    form_set_far(item, ITEM_TEXT, copy);
    form_set_word(item, ITEM_HOT_KEY, call_form_text_hotkey(title));
    form_set_word(item, ITEM_LIST_WIDTH, LIST_WIDTH_MIN);
    // The margin counts on both sides: a title 30 pixels wide with the initial margin of 1 makes
    // an item 32 wide.
    const i16 width = static_cast<i16>(call_form_text_width(form_bar_style(form), title) +
                                       2 * form_int(form, FORM_TITLE_MARGIN));
    form_set_word(item, ITEM_WIDTH, static_cast<u16>(width));
    const i16 gap = form_int(form, FORM_ITEM_GAP);
    // With the initial gap of 12, a first item 32 wide stands at x = 12 and the next at 44 + 12 =
    // 56. A right-aligned one of that width stands at 320 - 12 - 32 = 276.
    form_set_word(item, ITEM_X, static_cast<u16>(right ? BAR_LEFT - gap - width : m + gap));
    form_set_far(item, ITEM_FORM, form);
    form_set_word(item, ITEM_ID, static_cast<u16>(id));
    form_set_word(item, ITEM_FLAGS, 0);
    form_set_word(form, FORM_ITEM_COUNT, static_cast<u16>(form_word(form, FORM_ITEM_COUNT) + 1));
    // In a resizable window the fixed place at x = 320 is given up: the item gets a slot and
    // form_reflow_items sets it behind the visible items before it.
    if (right && form_window_resizable()) {
        // The slot that holds this item already, else the first empty one, else slot 0.
        int chosen = -1;
        for (int s = 0; s < 4 && chosen < 0; ++s)
            if (right_items[s].item == item) chosen = s;
        for (int s = 0; s < 4 && chosen < 0; ++s)
            if (right_items[s].item == 0) chosen = s;
        // With all four slots taken by other items, slot 0 is overwritten and its former item is
        // no longer moved by reflows.
        if (chosen < 0) chosen = 0;
        right_items[chosen] = {form, item, id};
        call_form_reflow_items(form);
    }
    return item;
}

// Only items with a slot move; the others keep the x from form_add_item. It has to run again
// whenever an item before a right-aligned one is hidden or shown.
void form_reflow_items(far_pointer form) {
    for (const right_item_slot &slot : right_items) {
        if (!slot.item || slot.form != form) continue;
        // The block may have been released and used again since the slot was filled, so the item
        // must still name this form and carry the remembered id before it is written to.
        if (form_far(slot.item, ITEM_FORM) != form || form_int(slot.item, ITEM_ID) != slot.id)
            continue;
        // Stays 0 when no visible item comes before this one, which then stands one gap from the
        // left edge. If the last visible one is at 56 and 32 wide, end is 88 and the item goes to
        // 100 with a gap of 12.
        i16 end = 0;
        for (far_pointer i = form_first_item(form); i && i != slot.item; i = form_item_next(i))
            if (!form_item_hidden(i))
                end = static_cast<i16>(form_int(i, ITEM_X) + form_int(i, ITEM_WIDTH));
        form_set_word(slot.item, ITEM_X, static_cast<u16>(end + form_int(form, FORM_ITEM_GAP)));
    }
}

// Appends an option to the list of the first item with item_id. It returns 0, with nothing linked,
// when there is no such item or the arena can't take the option and its text.
far_pointer form_add_option(far_pointer form, i16 item_id, far_pointer text, i16 option_id) {
    const far_pointer item = call_form_find_item(form, item_id);
    if (!item) return 0;
    far_pointer last = 0;
    for (far_pointer o = form_item_first_option(item); o; o = form_option_next(o)) last = o;
    const far_pointer option = call_arena_allocate(OPTION_SIZE, far_add(form, FORM_ARENA));
    if (!option) return 0;
    const far_pointer copy = copy_into_arena(form, text);
    if (!copy) return 0;
    if (last)
        form_set_far(last, OPTION_NEXT, option);
    else
        form_set_far(item, ITEM_FIRST_OPTION, option);
    form_set_far(option, OPTION_PREVIOUS, last);
    form_set_far(option, OPTION_NEXT, 0);
    form_set_word(option, OPTION_FLAGS, 0);
    form_set_far(option, OPTION_TEXT, copy);
    // An option with an empty text starts disabled. form_enable_all_options clears this bit along
    // with the others.
    if (text_at(text, 0) == 0) form_set_word(option, OPTION_FLAGS, OPTION_DISABLED);
    form_set_word(option, OPTION_ID, static_cast<u16>(option_id));
    form_set_word(option, OPTION_HOT_KEY, call_form_text_hotkey(text));
    const i16 width = static_cast<i16>(call_form_text_width(form_list_style(form), text) +
                                       2 * form_int(form, FORM_OPTION_MARGIN));
    // The list only ever grows to fit its widest option: a text of 40 pixels with the initial
    // margin of 4 needs 48. Hiding an option later does not narrow it.
    if (width > form_int(item, ITEM_LIST_WIDTH))
        form_set_word(item, ITEM_LIST_WIDTH, static_cast<u16>(width));
    form_set_word(item, ITEM_OPTION_COUNT,
                  static_cast<u16>(form_word(item, ITEM_OPTION_COUNT) + 1));
    return option;
}

// The first match in list order wins, so an item that repeats an earlier id can't be reached this
// way.
far_pointer form_find_item(far_pointer form, i16 id) {
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i))
        if (form_int(i, ITEM_ID) == id) return i;
    return 0;
}

// Searches the lists of all the form's items, so option ids have to be unique across the whole
// form and not just within one list.
far_pointer form_find_option(far_pointer form, i16 id) {
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i))
        for (far_pointer o = form_item_first_option(i); o; o = form_option_next(o))
            if (form_int(o, OPTION_ID) == id) return o;
    return 0;
}

far_pointer form_item_set_hidden(far_pointer form, i16 item_id, i16 hidden) {
    const far_pointer item = call_form_find_item(form, item_id);
    if (!item) return 0;
    const u16 flags = form_word(item, ITEM_FLAGS);
    form_set_word(item, ITEM_FLAGS,
                  static_cast<u16>(hidden ? flags | ITEM_HIDDEN : flags & ~ITEM_HIDDEN));
    // Hiding or showing an item changes where the visible ones end, so right-aligned items are
    // placed anew.
    if (form_window_resizable()) call_form_reflow_items(form);
    return item;
}

namespace {

// Sets or clears one flag bit and leaves the rest, so an option can be disabled and hidden
// independently. Returns 0 for an unknown id.
far_pointer set_option_bit(far_pointer form, i16 option_id, u16 bit, i16 on) {
    const far_pointer option = call_form_find_option(form, option_id);
    if (!option) return 0;
    const u16 flags = form_option_flags(option);
    form_set_word(option, OPTION_FLAGS, static_cast<u16>(on ? flags | bit : flags & ~bit));
    return option;
}

} // namespace

far_pointer form_option_set_disabled(far_pointer form, i16 option_id, i16 disabled) {
    return set_option_bit(form, option_id, OPTION_DISABLED, disabled);
}

far_pointer form_option_set_hidden(far_pointer form, i16 option_id, i16 hidden) {
    return set_option_bit(form, option_id, OPTION_HIDDEN, hidden);
}

void form_enable_all_options(far_pointer form) {
    call_form_clear_option_flags(form, OPTION_DISABLED);
}

void form_show_all_options(far_pointer form) {
    call_form_clear_option_flags(form, OPTION_HIDDEN);
}

// Goes through every option of every item. Only the low byte of bits counts; bits above it clear
// nothing.
void form_clear_option_flags(far_pointer form, u16 bits) {
    for (far_pointer i = form_first_item(form); i; i = form_item_next(i))
        for (far_pointer o = form_item_first_option(i); o; o = form_option_next(o))
            form_set_word(o, OPTION_FLAGS, static_cast<u16>(form_option_flags(o) & ~(bits & 0xFF)));
}

far_pointer form_text_style_init(far_pointer style, far_pointer font, u16 letter_spacing,
                                 u16 normal, u16 disabled, u16 hot_key) {
    form_set_word(style, FORM_STYLE_LETTER_SPACING, letter_spacing);
    form_set_word(style, FORM_STYLE_NORMAL_COLOR, normal);
    form_set_word(style, FORM_STYLE_DISABLED_COLOR, disabled);
    form_set_word(style, FORM_STYLE_HOT_KEY_COLOR, hot_key);
    form_set_far(style, FORM_STYLE_FONT, font);
    // The result is the font that was passed in, not the style.
    return font;
}

u16 form_text_width(far_pointer style, far_pointer text) {
    // The 80-byte work copy, without its first '~'; a longer text is cut at 79 characters.
    stack_frame copy(FORM_TEXT_MAX + 1);
    // Only the first '~' is left out of the measure: "~File" is as wide as "File", while a second
    // '~' counts as a character. The dropped mark still uses up one of the 79 source characters.
    bool dropped = false;
    u16 n = 0;
    for (u16 i = 0; i < FORM_TEXT_MAX; ++i) {
        const u8 c = text_at(text, i);
        if (c == 0) break;
        if (c == '~' && !dropped) {
            dropped = true;
            continue;
        }
        mem_write8(cpu.SS, copy.at(n++), c);
    }
    mem_write8(cpu.SS, copy.at(n), 0);
    return call_font_text_width(form_word(style, FORM_STYLE_LETTER_SPACING), copy.far(),
                                form_style_font(style));
}

// The key is the character after the last '~', in upper case, or 0 without a '~'. Two marks with
// an 'F' after the first and a digit after the last select a numbered key code instead.
u16 form_text_hotkey(far_pointer text) {
    i16 first = -1, last = -1;
    u16 length = 0;
    for (; text_at(text, length) != 0; ++length) {
        if (text_at(text, length) != '~') continue;
        if (first < 0) first = static_cast<i16>(length);
        last = static_cast<i16>(length);
    }
    if (last < 0) return 0;
    const u16 f = static_cast<u16>(first), l = static_cast<u16>(last);
    // Characters past the terminator are never read: a position beyond it reads as 0.
    const auto at = [&](u16 i) -> u8 { return i < length ? text_at(text, i) : 0; };
    const u8 c = at(static_cast<u16>(l + 1));
    // "~F~3" has f = 0, l = 2 and c = '3', so it takes this branch and gives 315 + 2 = 317.
    if (f != l && at(static_cast<u16>(f + 1)) == 'F' && c >= '0' && c <= '9') {
        bool named = true;
        u16 h = 315;
        // A '0' three places after the first mark selects the second range: "~F10~5" gives 340 + 4
        // = 344. For "~F10~0" h is 350 and '0' - '1' is -1, which gives 349.
        if (at(static_cast<u16>(f + 3)) == '0') {
            // "~F~0" ends before position f + 5, so it drops to the plain rule and returns the
            // character '0'.
            if (static_cast<u16>(f + 5) >= length)
                named = false; // too short to name a shifted key: the plain rule applies
            else
                h = at(static_cast<u16>(f + 5)) == '0' ? 350 : 340;
        }
        // A '1' right before the last mark stands for the tenth key: "~F1~0" gives 315 + 9 = 324.
        if (named)
            return static_cast<u16>(at(static_cast<u16>(l - 1)) == '1' ? h + 9 : h + (c - '1'));
    }
    if (ds_read8(static_cast<u16>(CHARACTER_TABLE + c)) & CHARACTER_LOWER)
        return static_cast<u16>(c - 'a' + 'A');
    return c;
}

// Returns the x at which drawing stopped, so a caller can continue from there.
u16 form_draw_text(far_pointer style, far_pointer text, u16 x, u16 y, u16 disabled) {
    const u16 spacing = form_word(style, FORM_STYLE_LETTER_SPACING);
    const far_pointer font = form_style_font(style);
    // Colours are font state and not arguments of the draw call, so they must be set before each
    // drawing. Only the low byte of a style's colour word is used.
    const auto colours = [](u16 c) {
        const u8 b = static_cast<u8>(c);
        call_font_set_colors(255, b, b, b);
    };
    // A disabled text needs no separate hot-key colour, so it is drawn in one call.
    if (disabled) {
        colours(form_word(style, FORM_STYLE_DISABLED_COLOR));
        return call_font_draw_text(x, y, SCREEN_SURFACE, spacing, text, font);
    }
    // Room for one character and its NUL, since the font draws strings and each character here may
    // need its own colour.
    stack_frame one(2);
    for (u16 i = 0;; ++i) {
        u8 c = text_at(text, i);
        if (c == 0) return x;
        const bool hot = c == '~';
        // The mark itself isn't drawn; it gives the hot-key colour to the one character after it.
        // A '~' at the very end has nothing to colour and ends the text.
        if (hot) {
            c = text_at(text, ++i);
            if (c == 0) return x;
        }
        colours(form_word(style, hot ? FORM_STYLE_HOT_KEY_COLOR : FORM_STYLE_NORMAL_COLOR));
        mem_write8(cpu.SS, one.at(), c);
        mem_write8(cpu.SS, one.at(1), 0);
        // Letter spacing is added by hand between the one-character strings.
        x = static_cast<u16>(call_font_draw_text(x, y, SCREEN_SURFACE, spacing, one.far(), font) +
                             spacing);
    }
}

void form_fill_rectangle(u16 x, u16 y, u16 width, u16 colour, u16 pattern_y, u16 pattern_x,
                         u16 height, dos_surface_value surface) {
    const u16 pattern = ds_read16(FORM_PATTERN_SURFACE);
    // Colour 7 stands for the tiled pattern, but only while a pattern surface is set; otherwise it
    // is filled as a plain colour. The pattern offsets matter only for the tiled case.
    if ((colour & 0xFF) == 7 && pattern != 0) {
        call_surface_blit_tiled(surface, dos_surface_read(DATA_SEGMENT, pattern), x, y, width,
                                height, pattern_x, pattern_y);
        return;
    }
    call_fill_rectangle(x, y, width, static_cast<u8>(colour), height, surface);
}

u16 form_font_height(far_pointer font) {
    const u8 h = far_read8(font);
    // A font whose first byte is 6 counts as 5 high; any other height is used as stored.
    return h == 6 ? 5 : h;
}

// Run this before form_create, which copies the table into the new form. If the sheet can't be
// loaded, the table keeps the colours it had.
void form_load_colors() {
    const far_pointer sheet = call_sprite_sheet_load(0, FORM_COLORS_SHEET_NAME);
    if (!sheet) return;
    // A one-pixel surface on the stack: its record, then its pixel, never cleared between
    // sprites (a sprite that leaves the pixel transparent gives the previous sprite's colour).
    stack_frame local(10);
    // The surface record takes the first eight bytes of the frame and the pixel follows at offset
    // 8, so the record can point at it.
    const u16 record = local.at(0), pixel = local.at(8);
    dos_surface_write(cpu.SS, record, {1, 1, pixel, cpu.SS});
    for (u16 s = 0; s < COLOR_SPRITE_WORDS.size(); ++s) {
        // Sprites are numbered from 1 while the table starts at 0, hence s + 1.
        call_sprite_draw(static_cast<u16>(s + 1), 0, record, 0, sheet);
        const u16 colour = mem_read8(cpu.SS, pixel);
        // Order matters for word 12: sprite 5 writes it first and sprite 7 then replaces it. Words
        // 8 and 13 belong to no sprite and keep their values.
        for (u16 w : COLOR_SPRITE_WORDS[s])
            ds_write16(static_cast<u16>(FORM_COLOR_TABLE + 2 * w), colour);
    }
    call_memory_free(sheet);
}

// Decides whether right-aligned items get slots and are reflowed. An item added while it is off
// has no slot, so turning it on later does not make that item move.
int form_window_resizable() {
    return resizable_mode;
}

// Drops the slots of one form. Left in place after the form's block is released, they would still
// point into that memory and be read if a new form got the same address.
void form_forget_right_items(far_pointer form) {
    for (right_item_slot &slot : right_items)
        if (slot.form == form) slot = {};
}

void form_reset_right_items() {
    right_items.fill({});
}

// Gives 0 for an index outside 0-3 as well as for an empty slot.
far_pointer form_right_item_slot(int i) {
    return i >= 0 && i < 4 ? right_items[static_cast<size_t>(i)].item : 0;
}
