/*
 * Draws the block of tiles that holds both ends of the move and copies it from the screen surface
 * to the work surface. Each step then copies the block back, draws the sprite one pixel further on
 * and shows the result, so the work surface must keep its content until the last step. Step count
 * and wait both follow from the tile size, which keeps the length of a slide nearly equal at every
 * zoom. A closing part puts the tiles in order when a second unit took part.
 */
#include "unit_animation.h"

#include "game_header.h"
#include "glue_draw.h"
#include "glue_game_flow_needs.h"
#include "glue_map_objects.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_screen_show.h"
#include "glue_timer.h"
#include "map_input.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "poll.h"
#include "surface.h"
#include "unit.h"

#include <algorithm>

namespace {

constexpr u16 OTHER_STAYS_FLAG = 0x10;

i16 tile_px(i16 x) {
    return map_view_tile_column(x);
}
// Rows need the height of the part above the map view added; the column function above adds
// nothing.
i16 tile_py(i16 y) {
    return static_cast<i16>(map_view_tile_row(y) + MAP_VIEW_TOP);
}

void draw_unit_at(i16 unit, u16 flags, i16 px, i16 py) {
    call_unit_draw(static_cast<u16>(unit), flags, static_cast<u16>(px),
                   ds_read16(MAP_VIEW_SPRITE_PERCENT), ds_read16(MAP_VIEW_TILE_WIDTH),
                   static_cast<u16>(py));
}

void draw_unit_on_its_tile(i16 unit, u16 flags) {
    const u16 u = static_cast<u16>(unit);
    const i16 x = static_cast<i16>(unit_x(u)), y = static_cast<i16>(unit_y(u));
    draw_unit_at(unit, flags, tile_px(x), tile_py(y));
}

} // namespace

void unit_animate_move(i16 unit, u16 flags, i16 other, i16 x0, i16 y0, i16 x1, i16 y1) {
    const i16 zoom = map_view_word(MAP_VIEW_ZOOM);
    const u32 pace = (game_header_game_options() & MAP_OPTION_FAST_PACE) ? UNIT_ANIMATION_FAST_PACE
                                                                         : UNIT_ANIMATION_PACE;
    // Each zoom level doubles the wait and halves the steps, so the total stays the same: zoom 0
    // gives 16 steps of 10 ticks, zoom 2 gives 4 steps of 40.
    u32 wait = pace << (zoom & 31);
    i16 steps = static_cast<i16>(16 >> (zoom & 31));
    if (map_view_wide_on() && map_view_wide_size_is_fine()) {
        // The real tile size replaces the zoom here: 32-pixel tiles give 32 steps of 160 / 32 = 5
        // ticks at the normal pace.
        wait = pace * 16 / static_cast<u32>(wide_view_tile_size);
        steps = wide_view_tile_size;
    }
    // Nobody watches an AI trial: the move is not drawn, but it takes its time all the same,
    // since the timer interrupts of the steps' waits belong to the game's course.
    const bool drawn = call_ai_trial_settings() == 0;
    const i16 left = std::min(x0, x1), top = std::min(y0, y1);
    // The view may be centred on the unit again first: the block's place is taken after.
    if (drawn) call_map_view_redraw_area(x0, y0, x0, y0, 1);
    const i16 tw = map_view_word(MAP_VIEW_TILE_WIDTH), th = map_view_word(MAP_VIEW_TILE_HEIGHT);
    const i16 l = tile_px(left), m = tile_py(top);
    // The block spans both tiles along each axis that changes, so a diagonal move takes 2 x 2
    // tiles.
    const u16 block_w = static_cast<u16>(x0 != x1 ? 2 * tw : tw);
    const u16 block_h = static_cast<u16>(y0 != y1 ? 2 * th : th);
    if (drawn) {
        const i16 w = x0 == x1 ? 1 : 2, h = y0 == y1 ? 1 : 2;
        call_map_view_copy_background_area(left, top, w, h);
        call_map_view_draw_units(left, top, w, h);
        // The other unit is drawn before the block is saved, which makes it part of the background
        // the sprite slides over.
        if (other >= 0) {
            const u16 o = static_cast<u16>(other);
            call_map_view_copy_background_area(static_cast<i16>(unit_x(o)),
                                               static_cast<i16>(unit_y(o)), 1, 1);
            draw_unit_on_its_tile(other, 0);
        }
        const dos_surface_value screen = dos_surface_read(cpu.DS, SCREEN_SURFACE);
        const dos_surface_value work = dos_surface_read(cpu.DS, UNIT_ANIMATION_WORK_SURFACE);
        call_surface_blit(static_cast<u16>(l), static_cast<u16>(m), 0, block_h, block_w, 0, work,
                          screen);
    }
    ds_write32(TIMER_TICK_COUNT, 0);
    u32 t0 = call_timer_ticks();
    // l and m belong to the smaller coordinates, so a move left or up starts one tile in: from x 5
    // to x 4 with 16-pixel tiles, sx starts at l + 16 and dx is -1.
    i16 sx = x1 < x0 ? static_cast<i16>(l + tw) : l;
    i16 sy = y1 < y0 ? static_cast<i16>(m + th) : m;
    const i16 dx = static_cast<i16>(x1 > x0 ? 1 : x1 < x0 ? -1 : 0);
    const i16 dy = static_cast<i16>(y1 > y0 ? 1 : y1 < y0 ? -1 : 0);
    for (i16 i = 0; i < steps; ++i) {
        if (drawn) {
            call_surface_blit(0, 0, static_cast<u16>(l), block_h, block_w, static_cast<u16>(m),
                              dos_surface_read(cpu.DS, SCREEN_SURFACE),
                              dos_surface_read(cpu.DS, UNIT_ANIMATION_WORK_SURFACE));
            draw_unit_at(unit, flags, sx, sy);
            call_screen_show_rectangle(static_cast<u16>(l), static_cast<u16>(m),
                                       static_cast<u16>(l), block_h, block_w, static_cast<u16>(m));
        }
        // The last step has no wait after it, so 16 steps make 15 waits.
        if (i + 1 < steps) {
            u32 now = 0;
            machine_poll_while([&] {
                now = call_timer_ticks();
                // The unsigned difference stays right even if the tick count wraps round.
                return now - t0 < wait;
            });
            t0 = now;
        }
        sx = static_cast<i16>(sx + dx);
        sy = static_cast<i16>(sy + dy);
    }
    if (other >= 0 && drawn) {
        const u16 o = static_cast<u16>(other);
        call_map_view_copy_background_area(static_cast<i16>(unit_x(o)), static_cast<i16>(unit_y(o)),
                                           1, 1);
        // Without the flag the other unit's tile is left as bare background.
        if (flags & OTHER_STAYS_FLAG) draw_unit_on_its_tile(other, 0);
        call_map_view_copy_background_area(x0, y0, 1, 1);
        draw_unit_at(unit, flags, tile_px(x0), tile_py(y0));
        call_screen_show_rectangle(static_cast<u16>(l), static_cast<u16>(m), static_cast<u16>(l),
                                   block_h, block_w, static_cast<u16>(m));
    }
}
