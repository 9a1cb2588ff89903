/*
 * Ties pointer positions to parts of the map screen and draws the blinking end-of-turn text. Hit
 * tests and the click conversion add the panel shift to classic coordinates, while the text keeps
 * its classic coordinates and is moved by a redirect. A minimap click is turned back into a tile
 * with the origin words that the minimap's drawing uses.
 */
#include "side_panel.h"

#include "font.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_map_view.h"
#include "glue_mouse.h"
#include "glue_screen_show.h"
#include "glue_text_file.h"
#include "input_helpers.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "minimap.h"
#include "unit_selection.h"

namespace {

constexpr i16 PANEL_X = 240;
constexpr i16 PANEL_WIDTH = 80;
constexpr i16 MINIMAP_LEFT = 252, MINIMAP_TOP = 9;
constexpr i16 PANEL_BODY_TOP = 50, PANEL_BODY_HEIGHT = 150;
constexpr u16 END_OF_TURN_X = 242;

int plane_height() {
    int width = 320, height = 200;
    map_view_window_size(&width, &height);
    return height;
}

} // namespace

// Rounds the width beside the panel down to a multiple of 16: a plane 650 wide leaves 570, which
// becomes 560, so the shift is 320.
i16 side_panel_shift() {
    if (!map_view_wide_on()) return 0;
    int width = 320, height = 200;
    map_view_window_size(&width, &height);
    return static_cast<i16>((width - PANEL_WIDTH) / 16 * 16 - PANEL_X);
}

u16 mouse_screen_area() {
    const i16 x = mouse_record_x(), y = mouse_record_y(), e = side_panel_shift();
    u16 area = MAP_AREA_NONE;
    // Later tests override earlier ones, so the minimap and the panel win over the view.
    if (x >= 0 && y >= MAP_VIEW_TOP && x < map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD) &&
        y < map_view_word(MAP_VIEW_PIXEL_HEIGHT_WORD) + MAP_VIEW_TOP)
        area = MAP_AREA_VIEW;
    // The strict comparisons accept columns 252 to 307 and rows 9 to 47, exactly the tile pixels
    // without the border.
    if (e + 251 < x && x < e + 308 && 8 < y && y < 48) area = MAP_AREA_MINIMAP;
    const u16 height =
        static_cast<u16>(map_view_wide_on() ? plane_height() - PANEL_BODY_TOP : PANEL_BODY_HEIGHT);
    if (call_mouse_in_rectangle(static_cast<u16>(e + 241), PANEL_BODY_TOP, 79, height) != 0)
        area = MAP_AREA_PANEL;
    cpu.AX = area;
    return area;
}

void minimap_handle_click() {
    if (ds_read16(MOUSE_RECORD_RELEASED) == 0) return;
    const i16 e = side_panel_shift();
    // Reverses the minimap's pixel formula: column 280 with origin 30 and no shift is tile 58. The
    // clamp keeps the centre off the map's outermost tiles.
    const i16 tx = static_cast<i16>(call_clamp(
        static_cast<u16>(mouse_record_x() - MINIMAP_LEFT - e + map_view_word(MINIMAP_ORIGIN_X)), 1,
        static_cast<u16>(map_width() - 2)));
    const i16 ty = static_cast<i16>(call_clamp(
        static_cast<u16>(mouse_record_y() - MINIMAP_TOP + map_view_word(MINIMAP_ORIGIN_Y)), 1,
        static_cast<u16>(map_height() - 2)));
    if (tx == map_view_word(MAP_VIEW_CENTRE_X_WORD) && ty == map_view_word(MAP_VIEW_CENTRE_Y_WORD))
        return;
    call_map_view_centre_on(tx, ty, 1);
}

void status_panel_draw_end_of_turn(u16 show) {
    const bool wide = map_view_wide_on() != 0;
    // The push must be matched by the pop at the end, so no return may come between them.
    if (wide)
        map_view_needs.wide_redirect_push(static_cast<u16>(side_panel_shift()), 0, 320,
                                          static_cast<u16>(plane_height()), 0);
    const u16 y = ds_read16(SIDE_PANEL_END_OF_TURN_ROW);
    // The blink phase switches the text between colours 15 and 0.
    call_tiny_text_draw_colored(
        call_string_table_entry_far(ds_read16(SIDE_PANEL_END_OF_TURN_LABEL)), END_OF_TURN_X, y,
        ds_read8(MAP_CURSOR_BLINK_PHASE) != 0 ? 15 : 0);
    if (show != 0) {
        const u16 rows = far_read8(ds_read_far(TINY_FONT));
        call_screen_show_rectangle(241, y, 241, rows, 79, y);
    }
    if (wide) map_view_needs.wide_redirect_pop();
}
