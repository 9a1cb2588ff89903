// Message layout (see message_layout.h).
#include "message_layout.h"

#include "font.h"
#include "glue_error_report.h"
#include "glue_message.h"
#include "glue_message_draw.h"
#include "glue_message_layout.h"
#include "message.h"
#include "sprite.h"

namespace {

// Places a message box and its contents by accumulating sizes in the message record itself.
// message_layout first keeps text and choice positions relative to the box, has message_wrap_lines
// measure the text without drawing, then settles the box on the screen, fits a portrait to it and
// at last adds the box origin to the relative positions. message_wrap_lines runs the same wrapping
// for measuring and for drawing, so the height reserved is the height drawn. Its wrap_state
// carries the unfinished line from one text record to the next.
i16 lower(i16 a, i16 b) {
    return a < b ? a : b;
}
i16 higher(i16 a, i16 b) {
    return a > b ? a : b;
}
i16 get(far_pointer m, u16 field) {
    return message_int(m, field);
}
void put(far_pointer m, u16 field, i16 v) {
    message_set_word(m, field, static_cast<u16>(v));
}
// The sum is cut back to 16 bits, and a negative amount shrinks the field.
void grow(far_pointer m, u16 field, i16 by) {
    put(m, field, static_cast<i16>(get(m, field) + by));
}

// The portrait words 0, 3, 5, 7 and 8 stand on the left of the box, 1, 2, 4 and 6 on the right.
bool tribe_portrait_on_left(i16 t) {
    return t == 0 || t == 3 || t == 5 || t == 7 || t == 8;
}

} // namespace

// The order matters: widths must be settled before the text is wrapped, the box size before it is
// centred, and the box's final place before the inner positions become screen positions.
u16 message_layout(far_pointer message) {
    const far_pointer m = message;
    const bool frameless = message_has_flag(m, MESSAGE_FRAMELESS);
    const i16 frame = frameless ? 0 : 3;
    const i16 border = frameless ? 0 : 6;
    const i16 spacing = get(m, MESSAGE_LINE_SPACING);
    // A box shows options or text fields, not both: when it has both, the options win. Count and
    // list head are cleared together so that later tests of either agree.
    if (get(m, MESSAGE_FIELD_COUNT) != 0 && get(m, MESSAGE_ELEMENT_COUNT) != 0) {
        put(m, MESSAGE_FIELD_COUNT, 0);
        message_set_far(m, MESSAGE_FIRST_FIELD, 0);
    }
    // The requested place is copied, not used directly, so the shifts below leave the request
    // intact. A -1 stays in the box field until the size is known.
    put(m, MESSAGE_BOX_X, get(m, MESSAGE_REQUESTED_X));
    put(m, MESSAGE_BOX_Y, get(m, MESSAGE_REQUESTED_Y));
    put(m, MESSAGE_BOX_WIDTH, 0);
    put(m, MESSAGE_BOX_HEIGHT, static_cast<i16>(2 * get(m, MESSAGE_ICON_TOP) + spacing));
    put(m, MESSAGE_TEXT_X, frame);
    put(m, MESSAGE_TEXT_Y, static_cast<i16>(frame + spacing));
    put(m, MESSAGE_CHOICE_X, frame);
    put(m, MESSAGE_CHOICE_Y, static_cast<i16>(frame + spacing));
    // Text, choices and fields share the widest of their three widths. It is stored before the
    // wrapping, which takes its limit from MESSAGE_TEXT_WIDTH.
    const i16 w = higher(higher(get(m, MESSAGE_CHOICE_WIDTH), get(m, MESSAGE_TEXT_WIDTH)),
                         get(m, MESSAGE_FIELD_WIDTH));
    put(m, MESSAGE_CHOICE_WIDTH, w);
    put(m, MESSAGE_TEXT_WIDTH, w);
    put(m, MESSAGE_FIELD_WIDTH, w);
    if (get(m, MESSAGE_ELEMENT_COUNT) + get(m, MESSAGE_LINE_COUNT) + get(m, MESSAGE_ICON_COUNT) +
            get(m, MESSAGE_FIELD_COUNT) ==
        0)
        return 1;
    i16 b = 0;
    // The icon column stands left of the text, so its full width moves text and choices right and
    // widens the box.
    if (const far_pointer first = message_far(m, MESSAGE_FIRST_ICON)) {
        const i16 column =
            static_cast<i16>(get(m, MESSAGE_ICON_WIDTH) + get(m, MESSAGE_INNER_MARGIN) +
                             get(m, MESSAGE_ICON_LABEL_WIDTH) + get(m, MESSAGE_ICON_LABEL_GAP));
        grow(m, MESSAGE_BOX_WIDTH, column);
        grow(m, MESSAGE_TEXT_X, column);
        grow(m, MESSAGE_CHOICE_X, column);
        // The column's height is taken from the last icon in the list, which therefore has to be
        // the lowest one.
        far_pointer last = first;
        while (message_far(last, ICON_NEXT)) last = message_far(last, ICON_NEXT);
        b = message_int(last, ICON_BOTTOM);
    }
    i16 t = 0;
    if (message_far(m, MESSAGE_FIRST_LINE)) {
        // Draw is 0, so this only measures. The choices then start below the text by its height
        // plus one spacing.
        t = static_cast<i16>(call_message_wrap_lines(0, m));
        grow(m, MESSAGE_CHOICE_Y, static_cast<i16>(t + spacing));
    }
    const i16 fh = static_cast<i16>(call_message_font_height(message_style_font(message_style(m))));
    const i16 e = message_far(m, MESSAGE_FIRST_ELEMENT)
                      ? static_cast<i16>(get(m, MESSAGE_ELEMENT_COUNT) * (fh + spacing))
                      : 0;
    // Each field takes 5 pixels more than an option line. After the clearing above, e and f cannot
    // both be nonzero.
    const i16 f = message_far(m, MESSAGE_FIRST_FIELD)
                      ? static_cast<i16>(get(m, MESSAGE_FIELD_COUNT) * (fh + spacing + 5))
                      : 0;
    // Text and choices are stacked, so their heights add up; the icon column stands beside them,
    // so the taller side counts. With font height 8, spacing 2, text 18 and three options, e is 30
    // and a is 48 + 2 = 50; beside icons ending at 40, a framed box grows by 6 + 50 = 56.
    i16 a = static_cast<i16>(t + e + f);
    if (a != 0) a = static_cast<i16>(a + spacing);
    grow(m, MESSAGE_BOX_HEIGHT, static_cast<i16>(border + higher(a, b)));
    grow(m, MESSAGE_BOX_WIDTH, static_cast<i16>(border + w));
    // Room for the help hint at the foot of the box, added before the height is read for centring.
    if (ds_read16(MESSAGE_HELP_ALLOWED) != 0)
        grow(m, MESSAGE_BOX_HEIGHT,
             message_style_font(message_style(m)) == ds_read_far(TINY_FONT) ? 6 : 3);
    const i16 bw = get(m, MESSAGE_BOX_WIDTH), bh = get(m, MESSAGE_BOX_HEIGHT);
    // -1 asks for centring on that axis. A box 200 wide gets x = 160 - 100 = 60.
    if (get(m, MESSAGE_BOX_X) == -1) put(m, MESSAGE_BOX_X, static_cast<i16>(160 - (bw >> 1)));
    if (get(m, MESSAGE_BOX_Y) == -1) put(m, MESSAGE_BOX_Y, static_cast<i16>(100 - (bh >> 1)));
    const i16 right = static_cast<i16>(get(m, MESSAGE_BOX_X) + bw);
    const i16 bottom = static_cast<i16>(get(m, MESSAGE_BOX_Y) + bh);
    // A box past the right or bottom edge is pushed back: x 250 with width 100 ends at 350, so x
    // becomes 220. One wider than 320 or taller than 200 gets a negative place here, which the
    // next test reports.
    if (right > 320) put(m, MESSAGE_BOX_X, static_cast<i16>(320 - bw));
    if (bottom > 200) put(m, MESSAGE_BOX_Y, static_cast<i16>(200 - bh));
    if (get(m, MESSAGE_BOX_X) < 0 || get(m, MESSAGE_BOX_Y) < 0)
        call_error_report(MESSAGE_ERROR_TOO_BIG, 2, MESSAGE_ARENA_ID,
                          static_cast<u32>(static_cast<i32>(get(m, MESSAGE_BOX_Y))),
                          static_cast<u32>(static_cast<i32>(get(m, MESSAGE_BOX_X))));
    // The shown rectangle starts as the box alone; the portrait cases below extend it to cover
    // both.
    put(m, MESSAGE_SHOWN_X, get(m, MESSAGE_BOX_X));
    put(m, MESSAGE_SHOWN_Y, get(m, MESSAGE_BOX_Y));
    put(m, MESSAGE_SHOWN_WIDTH, bw);
    put(m, MESSAGE_SHOWN_HEIGHT, bh);
    if (const far_pointer portrait = message_far(m, MESSAGE_PORTRAIT)) {
        const far_pointer sheet = message_far(portrait, PORTRAIT_SHEET);
        const i16 pw = static_cast<i16>(sprite_width(sheet, 1));
        const i16 ph = static_cast<i16>(sprite_height(sheet, 1));
        const i16 tribe = static_cast<i16>(ds_read16(MESSAGE_TRIBE_PORTRAIT));
        // The portrait words are read as signed, so 0xFFFF means no portrait of that kind.
        if (tribe >= 0) {
            // Box and portrait are centred as one group with 6 spare pixels. With bw 200 and pw
            // 80, total is 286 and shown_x 17; a portrait on the left puts the box at 17 + 80 + 3
            // + 3 = 103, ending at 303.
            const i16 total = static_cast<i16>(bw + pw + 6);
            const i16 shown_width = lower(total, 320);
            const i16 shown_x = static_cast<i16>(160 - (shown_width >> 1));
            put(m, MESSAGE_SHOWN_WIDTH, shown_width);
            put(m, MESSAGE_SHOWN_X, shown_x);
            // When the group is wider than the screen, the excess makes box and portrait overlap.
            // With bw 250 and pw 80 it is 13, so the box beside a left portrait starts at 70 and
            // ends at 320.
            const i16 excess = total > 320 ? static_cast<i16>(bw + pw + 3 - 320) : -3;
            if (tribe_portrait_on_left(tribe)) {
                put(portrait, PORTRAIT_X, shown_x);
                put(m, MESSAGE_BOX_X, static_cast<i16>(shown_x + pw + 3 - excess));
            } else {
                put(m, MESSAGE_BOX_X, shown_x);
                put(portrait, PORTRAIT_X, static_cast<i16>(shown_x - excess + bw));
            }
            // The portrait is centred vertically on its own, whatever the box's y; the shown
            // rectangle then runs from the higher top to the lower bottom.
            const i16 half = static_cast<i16>((ph + 3) >> 1);
            const i16 py = static_cast<i16>(100 - half);
            put(portrait, PORTRAIT_Y, py);
            const i16 shown_y = lower(py, get(m, MESSAGE_BOX_Y));
            put(m, MESSAGE_SHOWN_Y, shown_y);
            put(m, MESSAGE_SHOWN_HEIGHT,
                static_cast<i16>(higher(bottom, static_cast<i16>(ph - half + 102)) - shown_y + 1));
        }
        // Here the portrait stands above the box. This runs after the tribe case and overwrites
        // its vertical placement.
        if (static_cast<i16>(ds_read16(MESSAGE_ADVISOR_PORTRAIT)) >= 0 ||
            static_cast<i16>(ds_read16(MESSAGE_EUROPEAN_PORTRAIT)) >= 0) {
            const i16 overlap_y = static_cast<i16>(far_read16(far_add(sheet, 16)));
            const i16 side = static_cast<i16>(far_read16(far_add(sheet, 18)));
            const i16 overlap_x = static_cast<i16>(far_read16(far_add(sheet, 20)));
            // The overlap is limited to the portrait's height, so h is never less than the box
            // height.
            const i16 h = static_cast<i16>(ph + bh - lower(overlap_y, ph));
            // A stack of 200 pixels or more is not placed: the flag is set and the geometry found
            // so far stays.
            if (h >= 200) {
                put(m, MESSAGE_FLAGS,
                    static_cast<i16>(message_flags(m) | MESSAGE_PORTRAIT_DROPPED));
            } else {
                // With ph 90, bh 60 and overlap_y 10, h is 140, the portrait's top 30 and the
                // box's y 110, so the stack ends at 170.
                const i16 top = static_cast<i16>(100 - (h >> 1));
                put(portrait, PORTRAIT_Y, top);
                put(m, MESSAGE_SHOWN_Y, top);
                put(m, MESSAGE_SHOWN_HEIGHT, higher(ph, h));
                put(m, MESSAGE_BOX_Y, static_cast<i16>(top + ph - overlap_y));
                // Side 0 puts the portrait at the left end of the group and 2 at the right end;
                // side 1 centres it on the screen and leaves the box's x alone.
                if (side == 0 || side == 2) {
                    const i16 total = static_cast<i16>(pw + bw - overlap_x);
                    const i16 shown_width = lower(total, 320);
                    const i16 shown_x = static_cast<i16>(160 - (shown_width >> 1));
                    put(m, MESSAGE_SHOWN_WIDTH, shown_width);
                    put(m, MESSAGE_SHOWN_X, shown_x);
                    // Too wide a group overlaps more than the sheet asks, just enough to fit 320.
                    // With pw 80, bw 280 and overlap_x 20, total is 340 and squeeze 40, so a
                    // portrait on the right starts at 240 and ends at 320.
                    const i16 squeeze = total <= 320 ? overlap_x : static_cast<i16>(pw + bw - 320);
                    if (side == 2) {
                        put(m, MESSAGE_BOX_X, shown_x);
                        put(portrait, PORTRAIT_X, static_cast<i16>(shown_x - squeeze + bw));
                    } else {
                        put(portrait, PORTRAIT_X, shown_x);
                        put(m, MESSAGE_BOX_X, static_cast<i16>(shown_x - squeeze + pw));
                    }
                } else if (side == 1) {
                    const i16 px = static_cast<i16>(160 - (pw >> 1));
                    put(portrait, PORTRAIT_X, px);
                    const i16 shown_x = lower(get(m, MESSAGE_BOX_X), px);
                    put(m, MESSAGE_SHOWN_X, shown_x);
                    put(m, MESSAGE_SHOWN_WIDTH,
                        static_cast<i16>(higher(right, static_cast<i16>(px + pw - 1)) - shown_x +
                                         1));
                }
            }
        }
    }
    // Only now is the box's place final, so the relative positions become screen positions. Doing
    // this earlier would leave text and choices behind when a portrait moves the box.
    grow(m, MESSAGE_CHOICE_X, get(m, MESSAGE_BOX_X));
    grow(m, MESSAGE_TEXT_X, get(m, MESSAGE_BOX_X));
    grow(m, MESSAGE_CHOICE_Y, get(m, MESSAGE_BOX_Y));
    grow(m, MESSAGE_TEXT_Y, get(m, MESSAGE_BOX_Y));
    return 0;
}

namespace {

// The wrapping's line buffer and its counted width.
struct wrap_state {
    far_pointer message;
    bool draw;
    u16 buffer;  // near: the line being assembled
    u16 length;  // its characters
    // Grows by each word's measured width plus the letter spacing, and is compared with the
    // available width instead of measuring the whole line again.
    i16 counted; // its counted width
    i16 y;
    i16 total;
    i16 line_height;

    // Closes the line and empties the buffer. Position and total advance whether or not it draws,
    // and an empty buffer still takes up a line's height.
    void end_line() {
        if (draw) call_message_draw_line(0, static_cast<u16>(y), ds_far(buffer), message);
        y = static_cast<i16>(y + line_height);
        total = static_cast<i16>(total + line_height);
        length = 0;
        ds_write8(buffer, 0);
        counted = 0;
    }
    // Appends a text of n characters, cut at the buffer's 263.
    void append(u16 text, u16 n) {
        // The limit leaves the last byte of the buffer for the closing NUL.
        for (u16 i = 0; i < n && length < MESSAGE_WRAP_LINE_MAX; ++i)
            ds_write8(static_cast<u16>(buffer + length++), ds_read8(static_cast<u16>(text + i)));
        ds_write8(static_cast<u16>(buffer + length), 0);
    }
};

} // namespace

// Returns the summed line heights, 0 without lines. Drawing starts at MESSAGE_TEXT_Y, which is a
// screen position only after message_layout has finished.
u16 message_wrap_lines(u16 draw, far_pointer message) {
    const far_pointer m = message;
    const far_pointer style = message_style(m);
    const i16 avail =
        static_cast<i16>(get(m, MESSAGE_TEXT_WIDTH) - 2 * get(m, MESSAGE_INNER_MARGIN));
    const i16 letter_spacing = message_int(style, STYLE_LETTER_SPACING);
    message_stack_buffer line(MESSAGE_WRAP_LINE_MAX + 1);
    message_stack_buffer word(MESSAGE_WRAP_WORD_MAX + 1);
    ds_write8(line.at, 0);
    wrap_state s{
        m,       draw != 0,
        line.at, 0,
        0,       get(m, MESSAGE_TEXT_Y),
        0,       static_cast<i16>(call_message_font_height(message_style_font(style)) + 1)};
    for (far_pointer l = message_far(m, MESSAGE_FIRST_LINE); l; l = message_far(l, LINE_NEXT)) {
        const far_pointer text = message_far(l, LINE_TEXT);
        const u16 flags = message_word(l, LINE_FLAGS);
        // A line with flags is set whole, without wrapping, so the pending line must be closed
        // first to keep the order.
        if (flags != 0) {
            if (s.length != 0) s.end_line();
            if (draw) {
                i16 x = 0;
                // With avail 200 and a text 60 wide, x is 100 - 30 = 70. Any other flag value
                // starts at 0.
                if (flags == LINE_CENTRED)
                    x = static_cast<i16>(
                        (avail >> 1) -
                        (static_cast<i16>(call_message_text_width(text, style)) >> 1));
                call_message_draw_line(static_cast<u16>(x), static_cast<u16>(s.y), text, m);
            }
            s.y = static_cast<i16>(s.y + s.line_height);
            s.total = static_cast<i16>(s.total + s.line_height);
            continue;
        }
        // The pending line is not closed between records, so successive lines without flags flow
        // together as one paragraph.
        u16 i = 0;
        for (;;) {
            while (far_read8(far_add(text, i)) == ' ') ++i;
            if (far_read8(far_add(text, i)) == 0) break;
            // The candidate: a blank when the line is not empty, then the word, cut at 87.
            u16 n = 0;
            if (s.length != 0)
                ds_write8(static_cast<u16>(word.at + n++), ds_read8(MESSAGE_WORD_BLANK));
            // The index passes over the whole word even when its tail is cut, so the rest does not
            // come back as a second word.
            for (u8 c; (c = far_read8(far_add(text, i))) != 0 && c != ' '; ++i)
                if (n < MESSAGE_WRAP_WORD_MAX) ds_write8(static_cast<u16>(word.at + n++), c);
            ds_write8(static_cast<u16>(word.at + n), 0);
            const i16 width = static_cast<i16>(call_message_text_width(word.far(), style));
            u16 from = 0;
            // With avail 100, counted 60 and spacing 1, a word 39 wide still fits and one of 40
            // starts a new line.
            if (s.counted + width + letter_spacing > avail) {
                s.end_line(); // even when the line is empty
                while (from < n && ds_read8(static_cast<u16>(word.at + from)) == ' ') ++from;
            }
            // After a break the leading blank is skipped, but the width counted below still
            // includes it.
            s.append(static_cast<u16>(word.at + from), static_cast<u16>(n - from));
            s.counted = static_cast<i16>(s.counted + width + letter_spacing);
        }
    }
    // The last line has no following word to close it.
    if (s.length != 0) s.end_line();
    return static_cast<u16>(s.total);
}
