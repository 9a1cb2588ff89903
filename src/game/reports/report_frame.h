// The report frame: what the advisors' report pages share. A page is drawn on the screen surface
// over background picture "REPORT" + n (its colours 152-251 only; colour 34 when the picture is
// missing), with titles from the string table, the OK button in the lower right corner, and a
// last step that shows the whole screen and waits for a key or a click.
//
// Backgrounds: 1 natives, 2 church, 3 congress, 4 labour, 5 economy and colony goods, 6
// colonies, 7 fleet, 8 rivals.
//
// report_load_background's frame (offsets below its BP): -80 the picture name (80 bytes), -82
// the saved colour-cycling switch, -850 the palette (768 bytes).
//
// The inline helpers below are host-side: the texts a page builds from labels and names go into
// its 80-byte frame buffer cut to fit (a long text line of the game folder never runs past it).
#pragma once

#include "font.h"
#include "glue_font.h"
#include "glue_text_file.h"
#include "machine.h"
#include "names.h"
#include "score_text.h"
#include "sprite.h"

#include <string>

constexpr u16 REPORT_BACKGROUND_NAME = 0x11A2; // "REPORT"
constexpr u16 REPORT_LOAD_FRAME_SIZE = 850;
constexpr u8 REPORT_MISSING_BACKGROUND = 34;
constexpr u16 REPORT_FIRST_COLOUR = 152, REPORT_COLOURS = 100;
constexpr u8 REPORT_RULE_COLOUR = 119;
constexpr u8 REPORT_TITLE_COLOUR = 144, REPORT_SUBTITLE_COLOUR = 145, REPORT_TEXT_COLOUR = 146;
constexpr u8 REPORT_NUMBER_COLOUR = 97;
constexpr u16 REPORT_LABEL_OK = 46;
constexpr i16 REPORT_OK_X = 286, REPORT_OK_Y = 184, REPORT_OK_CENTRE_X = 145;
constexpr u16 REPORT_OK_WIDTH = 30, REPORT_OK_HEIGHT = 14;
constexpr u16 REPORT_TEXT_SIZE = 80;

void report_load_background(u16 n);
// String-table entry n centred in the span [x, x + width), top at y, in one colour.
void report_draw_title_string(u16 n, u16 x, u16 width, u16 y, u16 colour);
// x -1 stands for 145 and -2 for 286, a negative y for 184; the stack words take the values.
void report_draw_ok_button(i16 x, i16 y);
// The OK button, the whole screen shown, a key (nonzero) or a click (0).
u16 report_finish_and_wait();

// ---- host-side helpers of the report pages ----

// Names from the string table and texts cut to fit their frame buffers, as the score screens
// read and write them (score_text.h).
inline std::string report_table_string(u16 n) {
    return score_table_string(n);
}
inline std::string report_label(u16 k) {
    return score_label(k);
}
inline std::string report_near_string(u16 at, u16 size) {
    return score_near_string(at, size);
}
inline far_pointer report_put_text(u16 at, const std::string &text, u16 size = REPORT_TEXT_SIZE) {
    return score_put_text(at, text, size);
}
// The tiny font's height (its first byte).
inline u16 report_font_height() {
    return far_read8(ds_read_far(TINY_FONT));
}
// Width and height of sprite s of the icon sheet.
inline u16 report_icon_width(u16 s) {
    return sprite_width(ds_read_far(ICONS_SHEET), s);
}
inline u16 report_icon_height(u16 s) {
    return sprite_height(ds_read_far(ICONS_SHEET), s);
}

// A page's frame: locals at fixed offsets below the body's BP, and its text buffer.
struct report_page {
    stack_frame frame;
    u16 size;
    u16 text_at;
    report_page(u16 locals, u16 text_bp) : frame(locals), size(locals), text_at(at(text_bp)) {}
    u16 at(u16 k) const { return frame.at(static_cast<u16>(size - k)); }
    void keep(u16 k, i16 v) const { mem_write16(cpu.SS, at(k), static_cast<u16>(v)); }
    far_pointer text(const std::string &s) const { return report_put_text(text_at, s); }
    // Draws s at (x, y) in one colour; the x after the text.
    i16 line(const std::string &s, i16 x, i16 y, u8 colour) const {
        return static_cast<i16>(
            call_tiny_text_draw_colored(text(s), static_cast<u16>(x), static_cast<u16>(y), colour));
    }
    void centred(const std::string &s, i16 x, i16 width, i16 y, u8 colour) const {
        call_tiny_text_draw_centered(text(s), static_cast<u16>(x), static_cast<u16>(width),
                                     static_cast<u16>(y), colour);
    }
    i16 width(const std::string &s) const {
        return static_cast<i16>(call_tiny_text_width(text(s)));
    }
};
