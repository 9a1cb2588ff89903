// Message drawing (see message_draw.h).
#include "message_draw.h"

#include "font.h"
#include "game_header.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_draw.h"
#include "glue_message_layout.h"
#include "glue_palette.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_text_build.h"
#include "glue_timer.h"
#include "message.h"
#include "message_needs.h"
#include "palette.h"
#include "palette_cycle.h"
#include "sprite.h"
#include "tribe_record.h"

namespace {

// The help hint's buffer, and the field text's work buffer (the longest field and its cursor).
constexpr u16 HINT_BUFFER = 84;
// A buffer of this size plus 2 holds 255 characters, the cursor and the ending zero.
constexpr u16 FIELD_WORK_MAX = 255;
constexpr u16 PORTRAIT_NAME_BUFFER = 16;
// Counted in bytes, at three per colour: 16 * 3 = 48.
constexpr u16 PALETTE_FIRST_COLOURS = 48; // colours 0-15
// The king's face starts moving this many clock ticks after his box opens.
constexpr u32 KING_FIRST_FACE_TICKS = 240;

// Fields are read as signed so that sums and differences of coordinates can go below zero; the
// drawing calls get them cast back to u16.
i16 word(far_pointer m, u16 field) {
    return message_int(m, field);
}
dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}
i16 font_height(far_pointer m) {
    return static_cast<i16>(call_message_font_height(message_style_font(message_style(m))));
}

// Adds the box's own position to every fill, which message_fill_rectangle passes on when it tiles
// the background pattern.
void fill(far_pointer m, i16 x, i16 y, i16 w, i16 h, u16 colour) {
    call_message_fill_rectangle(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), 0, 0,
                                0, colour, 0, message_word(m, MESSAGE_BOX_Y),
                                message_word(m, MESSAGE_BOX_X), static_cast<u16>(h), screen());
}

// message_clear_area: the rectangle in the colour word of the record at offset field.
void clear_area(far_pointer m, i16 x, i16 y, i16 w, i16 h, u16 field) {
    fill(m, x, y, w, h, message_word(m, field));
}

// Both corners belong to the outline, so a box of width w ends at x + w - 1.
void outline(i16 x1, i16 y1, i16 x2, i16 y2, u16 colour) {
    call_draw_rectangle_outline(static_cast<u16>(x1), static_cast<u16>(y1), static_cast<u16>(x2),
                                static_cast<u8>(colour), static_cast<u16>(y2), screen());
}

// Must be true before the tail of a text is looked for: the search in message_draw_elements stops
// only at a bar, not at the ending zero.
bool has_bar(far_pointer text) {
    for (u16 i = 0; far_read8(far_add(text, i)) != 0; ++i)
        if (far_read8(far_add(text, i)) == '|') return true;
    return false;
}

} // namespace

// Returns 1 with nothing drawn when the layout fails, else 0. Everything is composed on
// screen_surface first and shown by one call at the end, which is why the parts are called with
// their redraw, clear or show argument 0.
u16 message_draw(far_pointer message) {
    const far_pointer m = message;
    if (call_message_layout(m) == 1) return 1;
    ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
    const bool tribe = static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT)) >= 0;
    // Portraits numbered 0 and up (tribe leaders and the king) are drawn before the frame, so the
    // box covers whatever part of them it overlaps. The others are drawn after the text, on top of
    // the box.
    if (tribe) call_message_draw_portrait(m);
    call_message_draw_frame(m, message_word(m, MESSAGE_BOX_X), message_word(m, MESSAGE_BOX_Y),
                            message_word(m, MESSAGE_BOX_WIDTH),
                            message_word(m, MESSAGE_BOX_HEIGHT));
    call_message_draw_icons(1, 0, 1, m);
    // The highlight state outlives each text call, so it is cleared here; otherwise a "{" left
    // open in an icon label would colour the first wrapped line.
    ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
    call_message_wrap_lines(1, m);
    call_message_draw_elements(0, m);
    call_message_draw_text_fields(0, m);
    if (!tribe) call_message_draw_portrait(m);
    call_message_draw_help_hint(m);
    call_message_show_on_screen(m);
    return 0;
}

// Draws from the outside in: an outline in colour 0, one in the outline colour, a two-tone bevel,
// then the background. Each ring is one pixel thick, so the fill starts 3 pixels in: a box 100
// wide gets a fill 94 wide. Without a message the frame is always drawn and the frame's own corner
// serves as the pattern origin.
void message_draw_frame(far_pointer message, u16 x, u16 y, u16 width, u16 height) {
    const i16 sx = static_cast<i16>(x), sy = static_cast<i16>(y);
    const i16 w = static_cast<i16>(width), h = static_cast<i16>(height);
    const u16 origin_x = message ? message_word(message, MESSAGE_BOX_X) : x;
    const u16 origin_y = message ? message_word(message, MESSAGE_BOX_Y) : y;
    i16 inset = 0;
    if (!message || !message_has_flag(message, MESSAGE_FRAMELESS)) {
        outline(sx, sy, static_cast<i16>(sx + w - 1), static_cast<i16>(sy + h - 1), 0);
        outline(static_cast<i16>(sx + 1), static_cast<i16>(sy + 1), static_cast<i16>(sx + w - 2),
                static_cast<i16>(sy + h - 2), ds_read16(MESSAGE_OUTLINE_COLOR));
        const u8 dark = ds_read8(MESSAGE_FRAME_DARK_COLOR);
        const u8 light = ds_read8(MESSAGE_FRAME_LIGHT_COLOR);
        call_surface_draw_vertical_line(static_cast<u16>(sx + 2), static_cast<u16>(sy + 2),
                                        static_cast<u16>(sy + h - 3), dark, screen());
        call_surface_draw_vertical_line(static_cast<u16>(sx + w - 3), static_cast<u16>(sy + 2),
                                        static_cast<u16>(sy + h - 3), light, screen());
        // The horizontal lines come after the vertical ones and so decide the shared corner
        // pixels: top left ends up light, bottom right dark.
        call_surface_draw_horizontal_line(static_cast<u16>(sx + 2), static_cast<u16>(sx + w - 3),
                                          static_cast<u16>(sy + 2), light, screen());
        call_surface_draw_horizontal_line(static_cast<u16>(sx + 2), static_cast<u16>(sx + w - 3),
                                          static_cast<u16>(sy + h - 3), dark, screen());
        // message_draw_icons adds the same 3 pixels to its positions, so the two must change
        // together.
        inset = 3;
    }
    call_message_fill_rectangle(static_cast<u16>(sx + inset), static_cast<u16>(sy + inset),
                                static_cast<u16>(w - 2 * inset), 0, 0, 0,
                                ds_read16(MESSAGE_BACKGROUND_COLOR), 0, origin_y, origin_x,
                                static_cast<u16>(h - 2 * inset), screen());
}

// Chooses between a solid colour and the background pattern. Partial redraws come through here
// too, so clearing a row or an icon column brings back the same background as the first drawing.
void message_fill_rectangle(u16 x, u16 y, u16 width, u16 colour, u16 box_y, u16 box_x, u16 height,
                            dos_surface_value surface) {
    const u16 pattern = ds_read16(MESSAGE_PATTERN_SURFACE);
    // Colour 7 stands for "the background" only while a pattern surface is set; with none it is
    // painted as plain colour 7. Only the low byte counts, as in the solid fill below.
    if ((colour & 0xFF) == 7 && pattern != 0) {
        if (ds_read16(MESSAGE_FRAMELESS_NOW) != 0) {
            // A frameless box lets the picture behind it show through.
            call_surface_copy_rectangle(x, y, width, height, surface,
                                        dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE));
        } else {
            // The box corner goes along with the rectangle so that the tiles keep one origin for
            // the whole box, and a small refilled area joins its surroundings without a seam.
            call_surface_blit_tiled(surface, dos_surface_read(DATA_SEGMENT, pattern), x, y, width,
                                    height, box_x, box_y);
        }
        return;
    }
    call_fill_rectangle(x, y, width, static_cast<u8>(colour), height, surface);
}

// Disabled wins over highlighted, so a disabled text keeps its one main colour even inside "{" and
// "}". The second and third colours come from the style in all three cases.
void message_set_font_colors(u16 disabled, u16 highlighted, far_pointer style) {
    const u16 c = message_word(style, disabled      ? STYLE_DISABLED_COLOR
                                      : highlighted ? STYLE_HIGHLIGHT_COLOR
                                                    : STYLE_NORMAL_COLOR);
    call_font_set_colors(255, static_cast<u8>(c),
                         static_cast<u8>(message_word(style, STYLE_SECOND_COLOR)),
                         static_cast<u8>(message_word(style, STYLE_THIRD_COLOR)));
}

// Draws one character at a time, since the marks can change the colours between any two, and
// returns the x after the last one drawn. It stops at "|" as well as at the end, so a caller that
// wants the part behind the bar must draw it with a second call. Bit 0 of flags means disabled.
u16 message_draw_text(u16 x, u16 y, u16 flags, far_pointer text, far_pointer style) {
    const u16 d = flags & 1;
    const u16 spacing = message_word(style, STYLE_LETTER_SPACING);
    const far_pointer font = message_style_font(style);
    // One character and its ending zero, since the font call takes a string.
    message_stack_buffer one(2);
    call_message_set_font_colors(d, ds_read16(MESSAGE_HIGHLIGHT_STATE), style);
    for (u16 i = 0;; ++i) {
        u8 c = far_read8(far_add(text, i));
        if (c == 0 || c == '|') return x;
        if (c == '{' || c == '}') {
            // The state is kept in DS rather than in a local, so a highlight opened in one wrapped
            // line goes on in the next. Callers that start an unrelated text must clear it first.
            ds_write16(MESSAGE_HIGHLIGHT_STATE, c == '{' ? 1 : 0);
            call_message_set_font_colors(d, ds_read16(MESSAGE_HIGHLIGHT_STATE), style);
            continue;
        }
        const bool hot = c == '~';
        if (hot) {
            // The character behind "~" is taken as it is, so a mark there would be drawn and not
            // obeyed. A "~" at the very end draws nothing.
            c = far_read8(far_add(text, ++i));
            if (c == 0) return x;
            // The hot key gets the opposite of the current state: highlighted in normal text,
            // normal in highlighted text, so that it stands out in both.
            call_message_set_font_colors(d, ds_read16(MESSAGE_HIGHLIGHT_STATE) ? 0 : 1, style);
        }
        far_write8(one.far(), c);
        far_write8(far_add(one.far(), 1), 0);
        x = static_cast<u16>(call_font_draw_text(x, y, SCREEN_SURFACE, spacing, one.far(), font) +
                             spacing);
        // Only the one character was inverted; the stored state never changed, so it gives the
        // colours to go back to.
        if (hot) call_message_set_font_colors(d, ds_read16(MESSAGE_HIGHLIGHT_STATE), style);
    }
}

// Leaves the highlight state alone, unlike the element, icon and field drawing, because a
// highlighted passage may run over several lines.
u16 message_draw_line(u16 x_offset, u16 y, far_pointer text, far_pointer message) {
    return call_message_draw_text(static_cast<u16>(message_word(message, MESSAGE_TEXT_X) +
                                                   message_word(message, MESSAGE_INNER_MARGIN) +
                                                   x_offset),
                                  y, 0, text, message_style(message));
}

// Walks the element list from top to bottom, each taking a row of font height plus line spacing,
// empty ones included. With redraw set it first clears the whole list, and afterwards draws what
// may lie over it and shows the result; message_draw passes 0 and does those steps itself.
void message_draw_elements(u16 redraw, far_pointer message) {
    const far_pointer m = message;
    const far_pointer style = message_style(m);
    const i16 inner = word(m, MESSAGE_INNER_MARGIN), spacing = word(m, MESSAGE_LINE_SPACING);
    const i16 x = static_cast<i16>(word(m, MESSAGE_CHOICE_X) + inner);
    // One pixel more on each side than the space between the inner margins, matching the x - 1
    // where the cleared areas start: a choice width of 100 and a margin of 4 give 94.
    const i16 width = static_cast<i16>(word(m, MESSAGE_CHOICE_WIDTH) + 2 - 2 * inner);
    const i16 fh = font_height(m);
    i16 row = word(m, MESSAGE_CHOICE_Y);
    if (redraw)
        clear_area(m, static_cast<i16>(x - 1), row, width,
                   static_cast<i16>(word(m, MESSAGE_ELEMENT_COUNT) * (fh + spacing)),
                   MESSAGE_COLOR_BACKGROUND);
    const bool boxes = message_has_flag(m, MESSAGE_CHECK_BOXES);
    const far_pointer selected = message_far(m, MESSAGE_SELECTED_ELEMENT);
    for (far_pointer e = message_far(m, MESSAGE_FIRST_ELEMENT); e;
         e = message_far(e, ELEMENT_NEXT)) {
        const u16 flags = message_word(e, ELEMENT_FLAGS);
        // Set afresh for each element, so neither a flag nor an open "{" of the row above carries
        // over.
        ds_write16(MESSAGE_HIGHLIGHT_STATE, (flags & ELEMENT_HIGHLIGHTED) ? 1 : 0);
        // The bar must be painted before the text, which it would otherwise cover. It is 2 pixels
        // higher than the font and the text starts at row + 1, leaving one pixel above and below.
        if (e == selected)
            clear_area(m, static_cast<i16>(x - 1), row, width, static_cast<i16>(fh + 2),
                       MESSAGE_COLOR_SELECTION);
        const far_pointer text = message_far(e, ELEMENT_TEXT);
        if (far_read8(text) != 0) {
            // The box's state is written into the element's own text, as its second character, at
            // every drawing. A one-character text is skipped, because that write would replace its
            // ending zero.
            if (boxes && far_read8(far_add(text, 1)) != 0)
                far_write8(far_add(text, 1), message_word(e, ELEMENT_VALUE) ? ']' : '[');
            call_message_draw_text(static_cast<u16>(x + word(m, MESSAGE_CHOICE_MARGIN)),
                                   static_cast<u16>(row + 1), flags, text, style);
            // The part behind "|" is set flush right within the margins. With choice x 20, width
            // 100, inner margin 4 and choice margin 2 the right end is 114, so a tail 30 wide
            // starts at 84.
            if (has_bar(text)) {
                u16 i = 0;
                while (far_read8(far_add(text, i)) != '|') ++i;
                const far_pointer tail = far_add(text, static_cast<u16>(i + 1));
                const i16 end =
                    static_cast<i16>(word(m, MESSAGE_CHOICE_X) + word(m, MESSAGE_CHOICE_WIDTH) -
                                     inner - word(m, MESSAGE_CHOICE_MARGIN));
                call_message_draw_text(
                    static_cast<u16>(end - static_cast<i16>(call_message_text_width(tail, style))),
                    static_cast<u16>(row + 1), flags, tail, style);
            }
        } else {
            // An element with an empty text is a separator: a line one pixel high at half the font
            // height, for example at row + 3 for a font 7 high.
            call_fill_rectangle(static_cast<u16>(x), static_cast<u16>(row + (fh >> 1)),
                                static_cast<u16>(word(m, MESSAGE_CHOICE_WIDTH) - 2 * inner),
                                static_cast<u8>(message_word(style, STYLE_NORMAL_COLOR)), 1,
                                screen());
        }
        row = static_cast<i16>(row + fh + spacing);
    }
    if (redraw) {
        // Portraits numbered 0 and up lie under the frame and are left alone; the others lie over
        // the box and may have lost pixels to the clearing.
        if (static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT)) < 0) call_message_draw_portrait(m);
        call_message_draw_help_hint(m);
        call_message_show_on_screen(m);
    }
}

// Does nothing beyond resetting the highlight when the message has no icons; even with clear set,
// nothing is shown then. Labels can be left out when only the selection changes, because the
// clearing covers just the icon column and leaves them standing.
void message_draw_icons(u16 labels, u16 clear, u16 outline_selected, far_pointer message) {
    const far_pointer m = message;
    ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
    const far_pointer first = message_far(m, MESSAGE_FIRST_ICON);
    if (!first) return;
    const bool units = message_has_flag(m, MESSAGE_UNIT_ICONS);
    const i16 frame = message_has_flag(m, MESSAGE_FRAMELESS) ? 0 : 3;
    const i16 box_y = word(m, MESSAGE_BOX_Y);
    const i16 x = static_cast<i16>(word(m, MESSAGE_BOX_X) + frame + word(m, MESSAGE_INNER_MARGIN));
    // Room for the icon and one pixel on each side, where the selection outline runs. For sprites
    // the width comes from the first icon alone and serves for the whole column.
    const i16 column = units ? 18
                             : static_cast<i16>(sprite_width(message_far(first, ICON_SHEET),
                                                             message_word(first, ICON_SPRITE)) +
                                                2);
    const i16 fh = font_height(m);
    if (clear) {
        // The list is expected to run from top to bottom, as the cleared height is taken from the
        // first icon's top and the last one's bottom. A top of 10 and a bottom of 58 clear offsets
        // 9 to 59.
        far_pointer last = first;
        while (message_far(last, ICON_NEXT)) last = message_far(last, ICON_NEXT);
        const i16 top = message_int(first, ICON_TOP);
        fill(m, static_cast<i16>(x - 1), static_cast<i16>(box_y + frame + top - 1), column,
             static_cast<i16>(message_int(last, ICON_BOTTOM) - top + 3),
             message_word(m, MESSAGE_COLOR_BACKGROUND));
    }
    const far_pointer selected = message_far(m, MESSAGE_SELECTED_ICON);
    for (far_pointer icon = first; icon; icon = message_far(icon, ICON_NEXT)) {
        const i16 top = message_int(icon, ICON_TOP), bottom = message_int(icon, ICON_BOTTOM);
        const i16 y = static_cast<i16>(box_y + frame + top);
        if (units)
            message_needs.unit_draw(message_word(icon, ICON_SPRITE), 0, static_cast<u16>(x), 100,
                                    16, static_cast<u16>(y));
        else
            call_sprite_draw(message_word(icon, ICON_SPRITE), static_cast<u16>(x), SCREEN_SURFACE,
                             static_cast<u16>(y), message_far(icon, ICON_SHEET));
        // The outline marks the keyboard's choice, so it appears only in keyboard mode, and only
        // for a message with a picture. Its corners fit an icon of 16 by 16 pixels.
        if (outline_selected && icon == selected && message_has_flag(m, MESSAGE_KEYBOARD_MODE) &&
            message_far(m, MESSAGE_PICTURE))
            outline(static_cast<i16>(x - 1), static_cast<i16>(y - 1), static_cast<i16>(x + 16),
                    static_cast<i16>(y + 16), 15);
        // The label is centred on the icon's height: for an icon 16 high and a font 6 high it
        // starts at y + 8 - 3, that is y + 5.
        const far_pointer label = message_far(icon, ICON_LABEL);
        if (labels && label)
            call_message_draw_text(static_cast<u16>(x + word(m, MESSAGE_LINE_SPACING) +
                                                    word(m, MESSAGE_ICON_WIDTH) +
                                                    word(m, MESSAGE_ICON_LABEL_GAP)),
                                   static_cast<u16>(y + ((bottom - top) >> 1) - (fh >> 1)), 0,
                                   label, message_style(m));
    }
    if (clear) {
        call_message_draw_help_hint(m);
        call_message_show_on_screen(m);
    }
}

// Draws each field as label, outlined box and contents. The text is drawn from a work copy, so the
// cursor mark never gets into the field's buffer.
void message_draw_text_fields(u16 show, far_pointer message) {
    const far_pointer m = message;
    const far_pointer style = message_style(m);
    ds_write16(MESSAGE_HIGHLIGHT_STATE, 0);
    const i16 x = static_cast<i16>(word(m, MESSAGE_CHOICE_X) + word(m, MESSAGE_INNER_MARGIN));
    const i16 y = word(m, MESSAGE_CHOICE_Y);
    const i16 fh = font_height(m);
    message_stack_buffer work(FIELD_WORK_MAX + 2);
    for (far_pointer f = message_far(m, MESSAGE_FIRST_FIELD); f; f = message_far(f, FIELD_NEXT)) {
        const u16 length =
            message_far_copy(work.far(), message_far(f, FIELD_BUFFER), FIELD_WORK_MAX);
        // The cursor shows only while another character fits; a full field is drawn without it.
        if (length < message_word(f, FIELD_MAX_LENGTH))
            message_far_copy(far_add(work.far(), length), ds_far(MESSAGE_FIELD_CURSOR), 1);
        call_message_draw_text(static_cast<u16>(x), static_cast<u16>(y + 3), 0,
                               message_far(f, FIELD_LABEL), style);
        const i16 bx = static_cast<i16>(x + message_int(f, FIELD_LABEL_WIDTH));
        const i16 input_width = message_int(f, FIELD_INPUT_WIDTH);
        // With an input width of 60 and a font 6 high the outline is 66 by 11 pixels and the
        // cleared inside 62 by 7, which leaves one untouched pixel all round between them.
        outline(bx, y, static_cast<i16>(bx + input_width + 5), static_cast<i16>(y + fh + 4),
                message_word(style, STYLE_NORMAL_COLOR));
        clear_area(m, static_cast<i16>(bx + 2), static_cast<i16>(y + 2),
                   static_cast<i16>(input_width + 2), static_cast<i16>(fh + 1),
                   MESSAGE_COLOR_BACKGROUND);
        // A default text gets the selection colour behind it. The width is measured on the field's
        // buffer and not on the work copy, so the cursor does not widen the bar.
        if (message_word(f, FIELD_FLAGS) & FIELD_DEFAULT_TEXT)
            clear_area(
                m, static_cast<i16>(bx + 2), static_cast<i16>(y + 2),
                static_cast<i16>(call_message_text_width(message_far(f, FIELD_BUFFER), style) + 2),
                static_cast<i16>(fh + 1), MESSAGE_COLOR_SELECTION);
        call_message_draw_text(static_cast<u16>(bx + 3), static_cast<u16>(y + 3), 0, work.far(),
                               style);
    }
    if (show) {
        call_message_draw_help_hint(m);
        call_message_show_on_screen(m);
    }
}

// The new choice must be stored before the redraw, which compares each icon with the stored one.
// Clearing the column removes the old outline.
void message_select_icon(far_pointer message, far_pointer icon) {
    message_set_far(message, MESSAGE_SELECTED_ICON, icon);
    call_message_draw_icons(0, 1, 1, message);
}

// Draws in the tiny font whatever font the message uses. Every redraw that shows the box calls
// this again just before, so that clearing an area cannot leave the hint damaged.
void message_draw_help_hint(far_pointer message) {
    if (ds_read16(MESSAGE_HELP_ALLOWED) == 0) return;
    message_stack_buffer hint(HINT_BUFFER);
    // The table string is appended, so the buffer has to start out as an empty string.
    ds_write8(hint.at, 0);
    call_text_append_table_string(hint.at, ds_read16(MESSAGE_HELP_LABEL_INDEX));
    const u8 c = ds_read8(MESSAGE_GAME_COLORS + 1);
    call_font_set_colors(255, c, c, c);
    const far_pointer tiny = ds_read_far(TINY_FONT);
    // Set flush right, 2 pixels inside the box: a box at 40 with width 200 ends the hint at 238,
    // so a hint 50 wide starts at 188.
    const i16 end =
        static_cast<i16>(word(message, MESSAGE_BOX_X) + word(message, MESSAGE_BOX_WIDTH) - 2);
    const i16 x =
        static_cast<i16>(end - static_cast<i16>(call_font_text_width(0, hint.far(), tiny)));
    const bool tiny_box = message_style_font(message_style(message)) == tiny;
    const i16 y = static_cast<i16>(word(message, MESSAGE_BOX_Y) +
                                   word(message, MESSAGE_BOX_HEIGHT) - (tiny_box ? 9 : 7));
    call_font_draw_text(static_cast<u16>(x), static_cast<u16>(y), SCREEN_SURFACE, 0, hint.far(),
                        tiny);
}

// Draws sprite 1 of the portrait's sheet. For the king (8 and up) the current face sprite goes
// over it at the same position; frame 0 leaves the base picture bare.
void message_draw_portrait(far_pointer message) {
    const far_pointer p = message_far(message, MESSAGE_PORTRAIT);
    if (!p || message_has_flag(message, MESSAGE_PORTRAIT_DROPPED)) return;
    const u16 x = message_word(p, PORTRAIT_X), y = message_word(p, PORTRAIT_Y);
    call_sprite_draw(1, x, SCREEN_SURFACE, y, message_far(p, PORTRAIT_SHEET));
    const u16 frame = ds_read16(MESSAGE_KING_FRAME);
    const far_pointer overlay = message_far(p, PORTRAIT_OVERLAY);
    if (static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT)) >= 8 &&
        ds_read16(MESSAGE_KING_SHOWN) != 0 && static_cast<i16>(frame) > 0 && overlay)
        call_sprite_draw(frame, x, SCREEN_SURFACE, y, message_far(overlay, PORTRAIT_SHEET));
}

// A message with the show-only flag is drawn but not shown while a voyage frame is set; the box
// then stays on screen_surface.
void message_show_on_screen(far_pointer message) {
    if (ds_read16(MESSAGE_VOYAGE_FRAME) != 0 && message_has_flag(message, MESSAGE_SHOW_ONLY))
        return;
    const u16 x = message_word(message, MESSAGE_SHOWN_X),
              y = message_word(message, MESSAGE_SHOWN_Y);
    call_screen_show_rectangle(x, y, x, message_word(message, MESSAGE_SHOWN_HEIGHT),
                               message_word(message, MESSAGE_SHOWN_WIDTH), y);
}

// Reads the box colours out of a sprite sheet: sprites 1 to 7 are drawn in turn onto a single
// pixel, whose value is then stored. If the sheet cannot be loaded, the colours keep their earlier
// values.
void message_load_colors() {
    const far_pointer sheet = call_sprite_sheet_load(0, MESSAGE_TEXT_COLORS_NAME);
    if (!sheet) return;
    // A 1 x 1 surface whose pixel is the sprite's top-left pixel once the sprite is drawn.
    message_stack_buffer area(DOS_SURFACE_SIZE + 2);
    // The surface record and its one pixel share the stack buffer, the pixel directly behind the
    // record.
    const u16 record = area.at, pixel = static_cast<u16>(area.at + DOS_SURFACE_SIZE);
    dos_surface_write(cpu.SS, record, {1, 1, pixel, cpu.SS});
    // The order is fixed by the sheet: entry k takes its colour from sprite k + 1, so sprite 3
    // gives the selection colour.
    static constexpr u16 targets[7] = {MESSAGE_BACKGROUND_COLOR,   MESSAGE_BACKGROUND_COLOR2,
                                       MESSAGE_SELECTION_COLOR,    MESSAGE_SELECTION_COLOR2,
                                       MESSAGE_NEXT_NORMAL_COLOR,  MESSAGE_NEXT_HIGHLIGHT_COLOR,
                                       MESSAGE_NEXT_DISABLED_COLOR};
    for (u16 k = 0; k < 7; ++k) {
        // Cleared each time, so a sprite that leaves its corner unpainted gives 0 and not the
        // colour of the sprite before.
        mem_write8(cpu.SS, pixel, 0);
        call_sprite_draw(static_cast<u16>(k + 1), 0, record, 0, sheet);
        ds_write16(targets[k], mem_read8(cpu.SS, pixel));
    }
    call_palette_set(CURRENT_PALETTE);
    call_memory_free(sheet);
}

// Expects MESSAGE_TRIBE_PORTRAIT to be 0 or more: below 8 it is a tribe, from 8 on the king. The
// tribe's sheet depends on its alarm towards the human player's nation.
void message_set_tribe_leader_portrait(far_pointer message) {
    const i16 t = static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT));
    message_stack_buffer name(PORTRAIT_NAME_BUFFER);
    if (t < 8) {
        const i16 alarm =
            tribe_alarm_field(static_cast<u16>(t), static_cast<u16>(game_header_human_nation()));
        const u16 mood = call_percent_quarter(static_cast<u16>(alarm));
        message_far_copy(name.far(), ds_far(MESSAGE_TRIBE_NAME), PORTRAIT_NAME_BUFFER - 1);
        // The numbers are added to the characters at offsets 3 and 5 of the name pattern, so with
        // "0" in both places tribe 3 and mood 2 give "IND3A2".
        far_write8(far_add(name.far(), 3), static_cast<u8>(far_read8(far_add(name.far(), 3)) + t));
        far_write8(far_add(name.far(), 5),
                   static_cast<u8>(far_read8(far_add(name.far(), 5)) + mood));
    } else {
        message_far_copy(name.far(), ds_far(MESSAGE_KING_NAME), PORTRAIT_NAME_BUFFER - 1);
        // Starts the king's animation at face 1; the time stored is when that face is due to
        // change.
        ds_write16(MESSAGE_KING_SHOWN, 1);
        ds_write16(MESSAGE_KING_FRAME, 1);
        ds_write32(MESSAGE_KING_FRAME_TIME, call_clock_ticks() + KING_FIRST_FACE_TICKS);
    }
    call_message_set_portrait_name(name.at, message);
}

// Returns the colour cycling setting found on entry (0 if the message names no portrait), not
// whether loading worked. Success shows in MESSAGE_PORTRAIT, which is set back to 0 when something
// is lacking. MESSAGE_PORTRAIT_IN_ARENA is only ever raised here, so it has to be 0 on entry.
u16 message_load_portrait(far_pointer message) {
    const far_pointer m = message;
    const far_pointer stored_name = message_far(m, MESSAGE_PORTRAIT_NAME);
    if (!stored_name) return 0;
    const i16 t = static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT));
    const u16 cycling = ds_read16(CYCLE_ON);
    // Cycling stays off while the palette is being changed and is put back at the end.
    ds_write16(CYCLE_ON, 0);
    // The loaders take a near name: a copy in the stack frame.
    message_stack_buffer name(PORTRAIT_NAME_BUFFER);
    message_far_copy(name.far(), stored_name, PORTRAIT_NAME_BUFFER - 1);
    const far_pointer p = call_arena_allocate(PORTRAIT_SIZE, message_arena(m));
    message_set_far(m, MESSAGE_PORTRAIT, p);
    far_pointer overlay = 0;
    if (p) {
        message_set_far(p, PORTRAIT_OVERLAY, 0);
        if (t >= 8) {
            overlay = call_arena_allocate(PORTRAIT_SIZE, message_arena(m));
            message_set_far(p, PORTRAIT_OVERLAY, overlay);
        }
    }
    call_palette_area_save(1);
    // Loading the sheet writes to the current palette, so the first 16 colours are kept aside and
    // put back afterwards; the portrait can change only the colours above them.
    message_stack_buffer colours(PALETTE_FIRST_COLOURS);
    for (u16 i = 0; i < PALETTE_FIRST_COLOURS; ++i)
        far_write8(far_add(colours.far(), i), far_read8(far_add(CURRENT_PALETTE, i)));
    ds_write_far(SPRITE_SHEET_PALETTE_TARGET, CURRENT_PALETTE);
    far_pointer sheet = call_sprite_sheet_load(0, name.at);
    if (!sheet) {
        // Second attempt when ordinary memory has no room: the sprite arena is emptied and takes
        // the sheet. The value 1 records that the portrait itself lies there.
        call_sprite_arena_reset();
        ds_write16(MESSAGE_PORTRAIT_IN_ARENA, 1);
        sheet = call_sprite_arena_load_sheet(0, name.at);
    }
    for (u16 i = 0; i < PALETTE_FIRST_COLOURS; ++i)
        far_write8(far_add(CURRENT_PALETTE, i), far_read8(far_add(colours.far(), i)));
    // Cleared before the king's face sheet is loaded, so that load no longer has the current
    // palette as its target.
    ds_write_far(SPRITE_SHEET_PALETTE_TARGET, 0);
    bool remains = false;
    if (!sheet || !p) {
        message_set_far(m, MESSAGE_PORTRAIT, 0);
    } else {
        message_set_far(p, PORTRAIT_SHEET, sheet);
        remains = true;
        if (t < 8) {
            call_palette_area_save(0);
        } else {
            // "KING" gives the face sheet "KIN2".
            const u16 last = static_cast<u16>(message_far_length(name.far()) - 1);
            far_write8(far_add(name.far(), last), ds_read8(MESSAGE_KING_SECOND));
            far_pointer face = 0;
            // With the portrait already in the arena the face goes in behind it, without a reset,
            // which would throw the portrait away. Otherwise ordinary memory is tried first, and
            // value 2 means that only the face is in the arena.
            if (ds_read16(MESSAGE_PORTRAIT_IN_ARENA) == 0) {
                face = call_sprite_sheet_load(0, name.at);
                if (!face) {
                    ds_write16(MESSAGE_PORTRAIT_IN_ARENA, 2);
                    call_sprite_arena_reset();
                }
            }
            if (ds_read16(MESSAGE_PORTRAIT_IN_ARENA) != 0)
                face = call_sprite_arena_load_sheet(0, name.at);
            call_palette_area_save(0);
            if (face && overlay) {
                message_set_far(overlay, PORTRAIT_SHEET, face);
            } else {
                // The king is shown with his face sheet or not at all. His first sheet is freed
                // only if it came from ordinary memory (value 0 or 2); with 1 it belongs to the
                // arena.
                if (ds_read16(MESSAGE_PORTRAIT_IN_ARENA) != 1) call_memory_free(sheet);
                message_set_far(m, MESSAGE_PORTRAIT, 0);
                remains = false;
            }
        }
    }
    ds_write_far(SPRITE_SHEET_PALETTE_TARGET, 0);
    ds_write16(CYCLE_ON, cycling);
    if (remains) call_palette_set(CURRENT_PALETTE);
    return cycling;
}
