/*
 * Holds the steps that open and close a report page: the background and its colours first, then
 * the page's own drawing, then the button, the display and the wait. The screen surface is the
 * drawing target throughout.
 */
#include "report_frame.h"

#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_palette.h"
#include "glue_picture.h"
#include "glue_report_frame.h"
#include "glue_screen_show.h"
#include "glue_text_build.h"
#include "palette_cycle.h"
#include "surface.h"

namespace {
// The palette lies between 850 and 82 below the base: 768 bytes, three for each of 256 colours.
constexpr u16 BP_NAME = 80, BP_CYCLING = 82, BP_PALETTE = 850;
} // namespace

void report_load_background(u16 n) {
    const stack_frame frame(REPORT_LOAD_FRAME_SIZE);
    auto local = [&](u16 k) { return frame.at(static_cast<u16>(REPORT_LOAD_FRAME_SIZE - k)); };
    call_crt_strcpy(local(BP_NAME), REPORT_BACKGROUND_NAME);
    call_text_append_number(far_make(cpu.SS, local(BP_NAME)), n);
    const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
    // A nonzero result means no picture was loaded; the page then gets a plain ground, and the
    // displayed palette and the cycling switch stay untouched.
    if (call_picture_load(local(BP_NAME), screen, 0, far_make(cpu.SS, local(BP_PALETTE))) != 0) {
        call_surface_fill(REPORT_MISSING_BACKGROUND, screen);
        return;
    }
    // Cycling is held off while the colours are written and then gets its former value back, so a
    // switch that was already off stays off.
    mem_write16(cpu.SS, local(BP_CYCLING), ds_read16(CYCLE_ON));
    ds_write16(CYCLE_ON, 0);
    call_palette_write_range(REPORT_FIRST_COLOUR, REPORT_COLOURS,
                             far_make(cpu.SS, local(BP_PALETTE)));
    ds_write16(CYCLE_ON, mem_read16(cpu.SS, local(BP_CYCLING)));
}

void report_draw_title_string(u16 n, u16 x, u16 width, u16 y, u16 colour) {
    call_tiny_text_draw_centered(call_string_table_entry_far(n), x, width, y, colour);
}

void report_draw_ok_button(i16 x, i16 y) {
    if (y < 0) y = REPORT_OK_Y;
    if (x == -1) x = REPORT_OK_CENTRE_X;
    if (x == -2) x = REPORT_OK_X;
    // The adjusted values replace the argument words, as the game's code leaves them.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 4), static_cast<u16>(x));
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), static_cast<u16>(y));
    // Right and bottom edges are inclusive, hence the -1: in the corner the button spans 286 to
    // 315 and 184 to 197.
    call_draw_rectangle_outline(static_cast<u16>(x), static_cast<u16>(y),
                                static_cast<u16>(x + REPORT_OK_WIDTH - 1), REPORT_RULE_COLOUR,
                                static_cast<u16>(y + REPORT_OK_HEIGHT - 1),
                                dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_report_draw_title_string(
        names_misc_label(REPORT_LABEL_OK), static_cast<u16>(x), REPORT_OK_WIDTH,
        static_cast<u16>(y + 7 - (report_font_height() >> 1)), REPORT_TEXT_COLOUR);
}

u16 report_finish_and_wait() {
    call_report_draw_ok_button(-2, -1);
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    return call_wait_for_key_or_click();
}
