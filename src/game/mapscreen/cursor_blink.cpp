/*
 * Repaints the tile under the map cursor in alternate phases and brings finished pictures to the
 * screen. A blink step settles the phase and the cursor's position first, then updates the
 * minimap, and last rebuilds the tile from the background picture and copies that rectangle out.
 * Callers rely on a single step turning phase 1 into 0 and 0 into 1.
 */
#include "cursor_blink.h"

#include "game_header.h"
#include "glue_draw.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_minimap.h"
#include "glue_screen_show.h"
#include "glue_screen_transition.h"
#include "glue_side_panel.h"
#include "map_input.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "map_view_needs.h"
#include "screen_needs.h"
#include "screen_show.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"
#include "unit_selection.h"

#include <algorithm>

namespace {

// Marks a far pointer whose picture is a wide-mode plane and not DOS memory.
constexpr u16 HOST_PLANE_SEGMENT = 0xFFFF;

} // namespace

void map_cursor_blink() {
    // A changed window size ends the step before the phase flips, so the next call continues from
    // the same phase.
    if (map_view_wide_on() && map_view_needs.wide_map_check_resize() != 0) return;
    // A nonzero value in either byte counts as shown. The spare is cleared after each flip, so the
    // phase byte alone holds 0 or 1 from then on.
    const bool shown_before =
        ds_read8(MAP_CURSOR_BLINK_PHASE) != 0 || ds_read8(MAP_BLINK_PHASE_SPARE) != 0;
    ds_write8(MAP_CURSOR_BLINK_PHASE, shown_before ? 0 : 1);
    ds_write8(MAP_BLINK_PHASE_SPARE, 0);
    const u8 phase = ds_read8(MAP_CURSOR_BLINK_PHASE);
    const bool move_mode = !map_screen_in_view_mode();
    // Must precede the reading of the cursor words below, which would otherwise name the tile the
    // unit has left.
    if (move_mode) {
        const u16 unit = static_cast<u16>(map_screen_word(MAP_SCREEN_SELECTED_UNIT));
        call_map_cursor_set(static_cast<i16>(unit_x(unit)), static_cast<i16>(unit_y(unit)));
    }
    if (map_screen_word(MAP_SCREEN_END_OF_TURN) != 0) call_status_panel_draw_end_of_turn(1);
    const i16 cx = map_view_word(MAP_CURSOR_X), cy = map_view_word(MAP_CURSOR_Y);
    // Done before the view test, so the minimap keeps blinking while the cursor is scrolled out of
    // view. Nation -1 stands in for the viewing nation under reveal-all.
    if (call_map_is_inner_tile(cx, cy) != 0) {
        const i16 nation = game_header_reveal_all() != 0 ? i16{-1} : game_header_viewing_nation();
        call_minimap_redraw_area(cx, cy, 1, 1, 1, nation, phase != 0 ? 1 : 0);
    }
    const i16 first_x = map_view_word(MAP_VIEW_FIRST_X), first_y = map_view_word(MAP_VIEW_FIRST_Y);
    if (cx < first_x || cx >= first_x + map_view_word(MAP_VIEW_ACROSS) || cy < first_y ||
        cy >= first_y + map_view_word(MAP_VIEW_DOWN))
        return;
    const i16 x = map_view_tile_column(cx);
    // The row is relative to the view; adding MAP_VIEW_TOP gives the screen line. The background
    // picture starts at the view's top, so the blit takes it off again for the source.
    const i16 y = static_cast<i16>(map_view_tile_row(cy) + MAP_VIEW_TOP);
    i16 w = map_view_word(MAP_VIEW_TILE_WIDTH);
    const i16 h = map_view_word(MAP_VIEW_TILE_HEIGHT);
    // Between the classic sizes the last column of tiles may pass the view's pixel width.
    if (map_view_wide_on() && map_view_wide_size_is_fine())
        w = std::min<i16>(w, static_cast<i16>(map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD) - x));
    // Wipes whatever the previous phase drew on the tile; without it the frame or unit would stay
    // visible in both phases.
    call_surface_blit(static_cast<u16>(x), static_cast<u16>(y - MAP_VIEW_TOP), static_cast<u16>(x),
                      static_cast<u16>(h), static_cast<u16>(w), static_cast<u16>(y),
                      dos_surface_read(cpu.DS, SCREEN_SURFACE),
                      dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
    // In view mode the units are drawn in both phases and the cursor frame goes over them in phase
    // 1 only.
    if (!move_mode) {
        call_map_view_draw_units(cx, cy, 1, 1);
        if (phase == 1 && map_view_wide_on() && map_view_wide_size_is_fine())
            map_view_needs.map_sprite_draw_reduced(MAP_REDUCED_CURSOR, MAP_CURSOR_SPRITE, 0, x, y,
                                                   dos_surface_read(cpu.DS, SCREEN_SURFACE));
        else if (phase == 1)
            map_cursor_sprite_draw(
                static_cast<u16>(MAP_CURSOR_SPRITE + map_view_word(MAP_VIEW_ZOOM)), x,
                SCREEN_SURFACE, y, ds_read_far(ICONS_SHEET));
    } else {
        // The sense is the reverse of the cursor frame's: phase 0 passes 1 and phase 1 passes 0.
        call_map_view_draw_selected_unit(phase == 0 ? 1 : 0);
    }
    call_screen_show_rectangle(static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(x),
                               static_cast<u16>(h), static_cast<u16>(w), static_cast<u16>(y));
}

// The classic path hands on just the two segments and the speed; the wide path uses neither speed
// nor destination.
void screen_dissolve(far_pointer source, far_pointer destination, u16 speed) {
    if (map_view_wide_on() && far_segment(source) == HOST_PLANE_SEGMENT) {
        // A wide-mode plane goes to the screen at once, over the window's size.
        int width = 0, height = 0;
        map_view_window_size(&width, &height);
        surface_view plane{};
        // A far pointer carries no size, so the plane is described with the window's height and
        // width.
        surface_view_from(&plane, {static_cast<u16>(height), static_cast<u16>(width),
                                   far_offset(source), HOST_PLANE_SEGMENT});
        wide_surface_blit(&plane, 0, 0, 0, 0, width, height);
        return;
    }
    call_screen_dissolve_pixels(speed, far_segment(source), far_segment(destination));
}
