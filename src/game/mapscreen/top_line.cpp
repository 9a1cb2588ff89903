/*
 * Draws the line at the top of the screen, as either the status text or the menu bar, and the turn
 * indicator, a small coloured rectangle. Drawing goes to the screen surface and a separate show
 * call then puts the changed area on the display. The indicator's functions all take its place
 * from turn_indicator_origin, so that fill, mark and show agree.
 */
#include "top_line.h"

#include "game_flow_needs.h"
#include "glue_draw.h"
#include "glue_form_pulldown.h"
#include "glue_game_flow_needs.h"
#include "glue_screen_show.h"
#include "glue_status_line.h"
#include "glue_top_line.h"
#include "status_line.h"
#include "surface.h"
#include "wide_mode.h"

namespace {

constexpr u16 TOP_LINE_HEIGHT = 7;
constexpr u16 SCREEN_WIDTH = 320;

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

// A status width of 0 means no wide status line, and the standard 320 columns are used.
u16 top_line_width() {
    const u16 wide = status_wide_width();
    return wide != 0 ? wide : SCREEN_WIDTH;
}

void indicator_show() {
    const turn_indicator_place at = turn_indicator_origin();
    call_screen_show_rectangle(at.x, at.y, at.x, TURN_INDICATOR_HEIGHT, TURN_INDICATOR_WIDTH, at.y);
}

void indicator_fill(u16 colour) {
    const turn_indicator_place at = turn_indicator_origin();
    call_fill_rectangle(at.x, at.y, TURN_INDICATOR_WIDTH, lo_byte(colour), TURN_INDICATOR_HEIGHT,
                        screen());
    indicator_show();
}

} // namespace

// The indicator sits in the bottom right corner of the wide plane, but keeps its fixed place
// without a wide status or while drawing is redirected.
turn_indicator_place turn_indicator_origin() {
    const int width = wide_status_width();
    if (width == 0 || wide_redirection_count() != 0) return {TURN_INDICATOR_X, TURN_INDICATOR_Y};
    return {static_cast<u16>(width - TURN_INDICATOR_WIDTH),
            static_cast<u16>(wide_plane_height() - TURN_INDICATOR_HEIGHT)};
}

void top_line_redraw(u16 show) {
    if (ds_read8(STATUS_SHOWN) != 0) {
        call_status_draw(0, 0);
    } else {
        // Only the bottom edge at row 7 (and, in the wide map mode, the right edge at x 320)
        // falls on the screen.
        call_draw_rectangle_outline(0xFFFF, 0xFFFF, SCREEN_WIDTH, 0, TOP_LINE_HEIGHT, screen());
        call_form_draw_bar(ds_read_far(TOP_LINE_MENU_BAR_FORM), 0, 0);
    }
    // With show 0 the line is only drawn, and the caller has to show it.
    if (show != 0) call_screen_show_rectangle(0, 0, 0, TOP_LINE_HEIGHT, top_line_width(), 0);
}

void turn_indicator_fill(u16 colour) {
    indicator_fill(colour);
}

// Colours a single column; i is not checked, so it must stay below TURN_INDICATOR_WIDTH.
void turn_indicator_mark(u16 i, u16 colour) {
    const turn_indicator_place at = turn_indicator_origin();
    call_fill_rectangle(static_cast<u16>(at.x + i), at.y, 1, lo_byte(colour), TURN_INDICATOR_HEIGHT,
                        screen());
    indicator_show();
}

void turn_indicator_step(u16 colour) {
    indicator_fill(colour);
}
