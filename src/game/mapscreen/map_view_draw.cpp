/*
 * Draws the map view in layers. Villages and colonies go over the terrain on the background
 * surface, which is copied to the screen surface below the top line; units are drawn on that copy
 * only, and the result is then shown. Because the background never holds a unit, copying one tile
 * of it again wipes a unit away, which is how the selected unit blinks without a terrain redraw. A
 * full redraw runs the layout first, while the area and unit functions rely on the layout words
 * already being current.
 */
#include "map_view_draw.h"

#include "colony_record.h"
#include "draw.h"
#include "font.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_map_objects.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_minimap.h"
#include "glue_screen_show.h"
#include "glue_terrain_draw.h"
#include "glue_timer.h"
#include "glue_unit_query.h"
#include "map.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "poll.h"
#include "surface.h"
#include "timer.h"
#include "unit.h"
#include "village_record.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr u16 COUNTRY_NAME_BUFFER = 24;

struct corners {
    i16 x0, y0, x1, y1;
};

// The corners clipped to the view's tile range.
corners clip_corners(i16 x, i16 y, i16 w, i16 h) {
    // For an area outside the view, x1 falls below x0 or y1 below y0, and inside() then rejects
    // every tile.
    return {std::max(x, map_view_word(MAP_VIEW_FIRST_X)),
            std::max(y, map_view_word(MAP_VIEW_FIRST_Y)),
            std::min(static_cast<i16>(x + w - 1), map_view_word(MAP_VIEW_LAST_X)),
            std::min(static_cast<i16>(y + h - 1), map_view_word(MAP_VIEW_LAST_Y))};
}

bool inside(const corners &c, i16 x, i16 y) {
    return c.x0 <= x && x <= c.x1 && c.y0 <= y && y <= c.y1;
}

i16 whole_across() {
    return map_view_word(MAP_VIEW_ACROSS);
}
i16 whole_down() {
    return map_view_word(MAP_VIEW_DOWN);
}

bool tile_seen(i16 x, i16 y, i16 nation) {
    if (game_header_reveal_all() != 0) return true;
    // The mask keeps the shift count within 0-15 whatever nation is passed.
    return (map_visibility(x, y) & (VISIBILITY_SEEN_BY_FIRST << (nation & 15))) != 0;
}

// The colony labels' flag: the names and the population at full size only, never while the
// colony screen is open.
u16 colony_label_flag() {
    const bool colony_screen = ds_read16(MAP_VIEW_COLONY_SCREEN_OPEN) != 0;
    // Fine sizes go by pixels and not by zoom level: 14, 12 and 10 keep the labels, 6 loses them.
    if (map_view_wide_on() && map_view_wide_size_is_fine())
        return wide_view_tile_size >= 10 && !colony_screen ? 1 : 0;
    return map_view_word(MAP_VIEW_ZOOM) == 0 && !colony_screen ? 1 : 0;
}

unsigned long long profile_start() {
    return profile_enabled() ? profile_now() : 0;
}
void profile_end(const char *name, unsigned long long start) {
    if (profile_enabled()) profile_record(name, start);
}

const char profile_redraw[] = "map_view_redraw";
const char profile_draw_area[] = "map_view_draw_area";

} // namespace

i16 map_view_shown_nation() {
    // The -1 stands for no single nation and goes to the terrain and minimap drawing. The village,
    // colony and unit loops test the reveal flag themselves and keep using the viewing nation.
    return game_header_reveal_all() != 0 ? i16{-1} : game_header_viewing_nation();
}

void map_view_draw(i16 nation) {
    // Must come first: the margins, ranges and tile size read below are its results.
    call_map_view_layout();
    const bool margin =
        map_view_word(MAP_VIEW_MARGIN_X) != 0 || map_view_word(MAP_VIEW_MARGIN_Y) != 0;
    // Terrain covers only the map's own tiles, so the margins around a small map have to be
    // painted beforehand or old pixels would remain there.
    if (margin && (!map_view_wide_on() || map_view_word(MAP_VIEW_SMALL) != 0)) {
        const dos_surface_value background = dos_surface_read(cpu.DS, BACKGROUND_SURFACE);
        const u16 pattern = ds_read16(BACKGROUND_PATTERN_SURFACE);
        // The word holds the offset of a surface record, and 0 means there is no pattern, so
        // colour 0 is used. The row offset of -8 allows for the background surface having no top
        // line.
        if (pattern != 0)
            call_surface_blit_tiled(background, dos_surface_read(cpu.DS, pattern), 0, 0,
                                    background.width, background.height, 0,
                                    static_cast<u16>(-MAP_VIEW_TOP));
        else
            call_surface_fill(0, background);
    }
    // The nation stands between the width and the height in this argument list.
    call_map_view_draw_terrain(map_view_word(MAP_VIEW_FIRST_X), map_view_word(MAP_VIEW_FIRST_Y),
                               whole_across(), nation, whole_down());
}

void map_view_draw_small(i16 nation, i16 small) {
    // The flag is on only during the drawing, but the layout words stay those of the 5 x 5 view,
    // with zoom 0, until the next layout.
    map_view_set_word(MAP_VIEW_SMALL, small);
    call_map_view_draw(nation);
    map_view_set_word(MAP_VIEW_SMALL, 0);
}

void map_view_redraw(u16 show) {
    // Nobody watches an AI trial's map.
    if (call_ai_trial_settings() != 0) return;
    const unsigned long long start = profile_start();
    // Remembered in a local so that the pop at the end matches the push even if the count changes
    // meanwhile. A return added between the two would leave the redirection pushed.
    const bool redirected = map_view_wide_on() && wide_redirection_count() != 0;
    if (redirected) {
        int ww = 0, wh = 0;
        map_view_window_size(&ww, &wh);
        map_view_needs.wide_redirect_push(0, 0, static_cast<u16>(ww), static_cast<u16>(wh), 0xFFFF);
    }
    const u16 pw = ds_read16(MAP_VIEW_PIXEL_WIDTH_WORD), ph = ds_read16(MAP_VIEW_PIXEL_HEIGHT_WORD);
    // The frame lies one pixel outside the view: for 240 x 192 its corners are (-1, 7) and (240,
    // 200).
    call_draw_rectangle_outline(0xFFFF, MAP_VIEW_TOP - 1, pw, 0,
                                static_cast<u16>(ph + MAP_VIEW_TOP),
                                dos_surface_read(cpu.DS, SCREEN_SURFACE));
    const i16 nation = map_view_shown_nation();
    call_map_view_draw(nation);
    call_map_view_draw_all_villages();
    call_map_view_draw_all_colonies();
    // Has to stand between the colonies and the units: later it would paint over the units,
    // earlier it would miss the colonies.
    call_map_view_copy_background();
    call_map_view_draw_all_units();
    // At the smallest scale the viewing nation's country name is written in the upper margin. The
    // text routine takes a far pointer, so the name is first copied into a temporary frame on the
    // machine's stack.
    if (map_view_word(MAP_VIEW_ZOOM) == 3) {
        stack_frame name(COUNTRY_NAME_BUFFER);
        const u16 viewer = static_cast<u16>(game_header_viewing_nation());
        for (u16 i = 0; i < COUNTRY_NAME_BUFFER; ++i)
            mem_write8(cpu.SS, static_cast<u16>(name.base + i),
                       ds_read8(static_cast<u16>(player_field(viewer, PLAYER_COUNTRY_NAME) + i)));
        const u16 font_height = far_read8(ds_read_far(TINY_FONT));
        // Half the font height below the middle of the margin: with 2 pixel tiles, a margin of 13
        // and a font height of 6 this is 8 + (26 + 6) / 2 = 24.
        const u16 row = static_cast<u16>(
            MAP_VIEW_TOP +
            (map_view_word(MAP_VIEW_TILE_HEIGHT) * map_view_word(MAP_VIEW_MARGIN_Y) + font_height) /
                2);
        call_tiny_text_draw_centered(far_make(cpu.SS, name.base), 0, pw, row, 15);
    }
    call_minimap_redraw(show, nation);
    if (show != 0) call_map_view_show();
    if (redirected) map_view_needs.wide_redirect_pop();
    profile_end(profile_redraw, start);
}

// Redraws a tile rectangle by the same layers as the full redraw, but without a layout, so the
// centre and zoom must not have changed since the last one. An area outside the view gets width or
// height 0.
void map_view_draw_area(i16 x, i16 y, i16 w, i16 h, u16 show) {
    const unsigned long long start = profile_start();
    const i16 cx = std::max(x, map_view_word(MAP_VIEW_FIRST_X));
    const i16 cw = std::max<i16>(
        0, static_cast<i16>(std::min(static_cast<i16>(x + w - 1), map_view_word(MAP_VIEW_LAST_X)) -
                            cx + 1));
    const i16 cy = std::max(y, map_view_word(MAP_VIEW_FIRST_Y));
    const i16 ch = std::max<i16>(
        0, static_cast<i16>(std::min(static_cast<i16>(y + h - 1), map_view_word(MAP_VIEW_LAST_Y)) -
                            cy + 1));
    const i16 nation = map_view_shown_nation();
    call_map_view_draw_terrain(cx, cy, cw, nation, ch);
    const i16 fx = map_view_word(MAP_VIEW_FIRST_X), fy = map_view_word(MAP_VIEW_FIRST_Y);
    // Villages and colonies are drawn for the whole view, not just the area, since a colony's name
    // can reach over neighbouring tiles and the new terrain would cut it off. Only the area itself
    // is then copied to the screen.
    call_map_view_draw_villages(fx, fy, whole_across(), whole_down());
    call_map_view_draw_colonies(fx, fy, whole_across(), whole_down());
    call_map_view_copy_background_area(cx, cy, cw, ch);
    call_map_view_draw_units(cx, cy, cw, ch);
    call_minimap_redraw_area(cx, cy, cw, ch, show, nation, 0);
    if (show != 0) call_map_view_show_area(cx, cy, cw, ch);
    profile_end(profile_draw_area, start);
    // The game's code clips its own argument words (above the return address).
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 4), static_cast<u16>(cx));
    // The return address takes the first four bytes, so x, y, w and h lie at SP + 4, 6, 8 and 10.
    // Code that reads these words after the call finds the clipped values.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), static_cast<u16>(cy));
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 8), static_cast<u16>(cw));
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 10), static_cast<u16>(ch));
}

void map_view_draw_villages(i16 x, i16 y, i16 w, i16 h) {
    const corners c = clip_corners(x, y, w, h);
    const i16 viewer = game_header_viewing_nation();
    const u16 percent = ds_read16(MAP_VIEW_SPRITE_PERCENT);
    const dos_surface_value background = dos_surface_read(cpu.DS, BACKGROUND_SURFACE);
    const i16 count = game_header_village_count();
    for (i16 v = 0; v < count; ++v) {
        const i16 vx = village_x(static_cast<u16>(v)), vy = village_y(static_cast<u16>(v));
        if (!inside(c, vx, vy) || !tile_seen(vx, vy, viewer)) continue;
        // No top line is added to the row, because the target is the background surface.
        call_village_draw(v, map_view_tile_column(vx), map_view_tile_row(vy), percent, background);
    }
}

void map_view_draw_all_villages() {
    call_map_view_draw_villages(map_view_word(MAP_VIEW_FIRST_X), map_view_word(MAP_VIEW_FIRST_Y),
                                whole_across(), whole_down());
}

void map_view_draw_colonies(i16 x, i16 y, i16 w, i16 h) {
    const corners c = clip_corners(x, y, w, h);
    const i16 viewer = game_header_viewing_nation();
    const bool reveal = game_header_reveal_all() != 0;
    const u16 percent = ds_read16(MAP_VIEW_SPRITE_PERCENT);
    const dos_surface_value background = dos_surface_read(cpu.DS, BACKGROUND_SURFACE);
    const i16 count = game_header_colony_count();
    for (i16 i = 0; i < count; ++i) {
        const u16 col = static_cast<u16>(i);
        const i16 cx = colony_x(col), cy = colony_y(col);
        if (!inside(c, cx, cy)) continue;
        // A foreign colony needs more than a seen tile: while the viewer's recorded population for
        // it is 0 it stays hidden, unless the whole map is revealed.
        const bool known = colony_nation(col) == viewer || reveal ||
                           colony_seen_population(col, static_cast<u16>(viewer & 3)) != 0;
        if (!known || !tile_seen(cx, cy, viewer)) continue;
        // One flag serves for both the name and the population, so they appear and vanish
        // together.
        const u16 flag = colony_label_flag();
        call_colony_draw(i, map_view_tile_column(cx), map_view_tile_row(cy), flag, flag, percent,
                         background);
    }
}

void map_view_draw_all_colonies() {
    call_map_view_draw_colonies(map_view_word(MAP_VIEW_FIRST_X), map_view_word(MAP_VIEW_FIRST_Y),
                                whole_across(), whole_down());
}

void map_view_draw_units(i16 x, i16 y, i16 w, i16 h) {
    const corners c = clip_corners(x, y, w, h);
    const i16 viewer = game_header_viewing_nation();
    const bool reveal = game_header_reveal_all() != 0;
    const i16 count = game_header_unit_count();
    for (i16 i = 0; i < count; ++i) {
        const u16 u = static_cast<u16>(i);
        // Only the first unit of a stack is drawn; a unit with another before it in the chain is
        // passed over.
        if (unit_previous(u) >= 0) continue;
        const i16 ux = unit_x(u), uy = unit_y(u);
        if (!inside(c, ux, uy)) continue;
        bool visible = reveal;
        // A foreign unit is tested by its own seen bits, not by the tile, so one standing on
        // explored land can still be hidden. For viewer 2 the bit is 0x10 << 2 = 0x40.
        if (unit_nation(u) != viewer)
            visible = visible || (unit_nation_seen_by(u) & (0x10 << (viewer & 3))) != 0;
        else
            visible = visible || tile_seen(ux, uy, viewer);
        if (visible) call_map_view_draw_unit_or_selected(i);
    }
}

void map_view_draw_all_units() {
    call_map_view_draw_units(map_view_word(MAP_VIEW_FIRST_X), map_view_word(MAP_VIEW_FIRST_Y),
                             whole_across(), whole_down());
}

// Draws the selected unit in place of the stack's first unit when both stand on the same tile.
// This needs screen mode 0, all three demo bytes 0 and a human player's unit that can still move;
// otherwise the unit passed in is drawn.
void map_view_draw_unit_or_selected(i16 unit) {
    const i16 selected = game_header_selected_unit();
    bool demo = false;
    for (u16 i = 0; i < 3; ++i) demo = demo || ds_read8(static_cast<u16>(MAP_VIEW_DEMO_BYTES + i));
    if (game_header_map_screen_mode() == 0 && !demo && selected >= 0) {
        const u16 s = static_cast<u16>(selected);
        const u8 nation = unit_nation(s);
        // The nation test comes first so that the player record is read only for nations 0-3.
        if (nation < 4 && ds_read8(player_field(nation, PLAYER_CONTROLLER)) == PLAYER_HUMAN &&
            call_unit_can_move(selected) != 0 && unit_x(s) == unit_x(static_cast<u16>(unit)) &&
            unit_y(s) == unit_y(static_cast<u16>(unit))) {
            if (ds_read16(MAP_VIEW_BLINK) != 0)
                call_map_view_draw_unit(selected, 1, 1);
            else
                call_map_view_draw_unit(selected, 0, 0);
            return;
        }
    }
    call_map_view_draw_unit(unit, 0, 0);
}

void map_view_draw_unit(i16 unit, u16 selected, u16 blink_on) {
    // In the off phase of the blink the selected unit is left out altogether.
    if (selected != 0 && blink_on == 0) return;
    const u16 u = static_cast<u16>(unit);
    u16 flags = 0x80;
    if (selected == 0) {
        // A unit in a colony is hidden behind it unless it is drawn as the selected one.
        if (call_colony_at(unit_x(u), unit_y(u)) >= 0) return;
        flags = 0xC0;
    }
    // The flags come to 0x80 for the viewer's own selected unit, 0xC0 for his other units and 0xE0
    // for a foreign unit that is not selected.
    if (unit_nation(u) != game_header_viewing_nation()) flags |= 0x20;
    call_unit_draw(u, flags, static_cast<u16>(map_view_tile_column(unit_x(u))),
                   ds_read16(MAP_VIEW_SPRITE_PERCENT), ds_read16(MAP_VIEW_TILE_WIDTH),
                   static_cast<u16>(MAP_VIEW_TOP + map_view_tile_row(unit_y(u))));
}

void map_view_draw_selected_unit(u16 phase) {
    // There must be a selected unit, as the index is used without a test. With the blink word 0
    // the phase is ignored and the unit is drawn steadily.
    const i16 selected = game_header_selected_unit();
    if (ds_read16(MAP_VIEW_BLINK) == 0)
        call_map_view_draw_unit(selected, 0, 0);
    else if (phase != 0)
        call_map_view_draw_unit(selected, 1, 1);
}

void map_view_redraw_selected_unit(u16 phase) {
    // A nonzero answer ends the step before anything is drawn with the current layout.
    if (map_view_wide_on() && map_view_needs.wide_map_check_resize() != 0) return;
    const u16 s = static_cast<u16>(game_header_selected_unit());
    const i16 ux = unit_x(s), uy = unit_y(s);
    const i16 x = std::max(ux, map_view_word(MAP_VIEW_FIRST_X));
    const i16 y = std::max(uy, map_view_word(MAP_VIEW_FIRST_Y));
    // The size is 1 when the unit's column is in view and 0 when it is not, and the height works
    // the same way.
    const i16 w =
        std::max<i16>(0, static_cast<i16>(std::min(ux, map_view_word(MAP_VIEW_LAST_X)) - x + 1));
    const i16 h =
        std::max<i16>(0, static_cast<i16>(std::min(uy, map_view_word(MAP_VIEW_LAST_Y)) - y + 1));
    // Wipes the tile first. The off phase therefore shows the bare background, without the other
    // units of the stack, and still has to be shown for the unit to vanish from the visible
    // screen.
    call_map_view_copy_background_area(x, y, w, h);
    if (ds_read16(MAP_VIEW_BLINK) != 0) {
        if (phase == 0) {
            call_map_view_show_area(x, y, w, h);
            return;
        }
        call_map_view_draw_unit(static_cast<i16>(s), 1, 1);
    } else {
        call_map_view_draw_unit(static_cast<i16>(s), 0, 0);
    }
    call_map_view_show_area(x, y, w, h);
}

void map_view_copy_background() {
    // Row 0 of the background lands on row 8 of the screen surface.
    call_surface_blit(0, 0, 0, ds_read16(MAP_VIEW_PIXEL_HEIGHT_WORD),
                      ds_read16(MAP_VIEW_PIXEL_WIDTH_WORD), MAP_VIEW_TOP,
                      dos_surface_read(cpu.DS, SCREEN_SURFACE),
                      dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
}

void map_view_copy_background_area(i16 x, i16 y, i16 w, i16 h) {
    const i16 c = map_view_tile_column(x), r = map_view_tile_row(y);
    i16 width = static_cast<i16>(w * map_view_word(MAP_VIEW_TILE_WIDTH));
    const i16 height = static_cast<i16>(h * map_view_word(MAP_VIEW_TILE_HEIGHT));
    // The last column may be only partly in view: with 14 pixel tiles in a 240 pixel view, column
    // 17 starts at 238, so its copy is cut from 14 to 2 pixels.
    if (map_view_wide_on())
        width = std::min(width, static_cast<i16>(map_view_word(MAP_VIEW_PIXEL_WIDTH_WORD) - c));
    call_surface_blit(static_cast<u16>(c), static_cast<u16>(r), static_cast<u16>(c),
                      static_cast<u16>(height), static_cast<u16>(width),
                      static_cast<u16>(r + MAP_VIEW_TOP), dos_surface_read(cpu.DS, SCREEN_SURFACE),
                      dos_surface_read(cpu.DS, BACKGROUND_SURFACE));
}

// Shows the finished screen surface tile by tile in a scattered order. A 16-bit shift register
// with feedback B400h runs through each value from 1 to 65535 once before repeating, so every tile
// gets its turn without a list of those already done.
void map_view_dissolve() {
    const i16 across = whole_across();
    const u16 n = static_cast<u16>(across * whole_down());
    ds_write32(TIMER_INTERRUPTS, 0);
    u16 s = 1;
    u32 last = 0;
    const u16 tw = ds_read16(MAP_VIEW_TILE_WIDTH), th = ds_read16(MAP_VIEW_TILE_HEIGHT);
    const i16 mx = map_view_word(MAP_VIEW_MARGIN_X), my = map_view_word(MAP_VIEW_MARGIN_Y);
    // Starting from 1, the first value is B400h and the next 5A00h. The value 1 returns only at
    // the end of the cycle, so the view's first tile is shown last.
    for (u32 step = 0; step < 0x10000; ++step) {
        const bool out = (s & 1) != 0;
        s = static_cast<u16>(s >> 1);
        if (out) s ^= 0xB400;
        const u16 t = static_cast<u16>(s - 1);
        // Values beyond the tile count are skipped, and the second test prevents a division by
        // zero. With 15 tiles across, t = 32 is column 2 of row 2.
        if (t >= n || across <= 0) continue;
        const u16 i = static_cast<u16>(t % across), j = static_cast<u16>(t / across);
        const u16 c = static_cast<u16>((i + mx) * tw);
        const u16 r = static_cast<u16>(MAP_VIEW_TOP + (j + my) * th);
        call_screen_show_rectangle(c, r, c, th, tw, r);
        // Only views of up to 180 tiles, the classic 15 x 12, are slowed to about one tile per
        // timer tick; larger ones run at full speed.
        if (n <= 180) {
            if (last != 0)
                while (call_timer_ticks() - last < 1) machine_poll_count();
            last = call_timer_ticks();
        }
    }
}

// Writes straight to the VGA surface and not to the screen surface, so the number lasts only until
// that part of the view is shown again.
void map_tile_draw_number(i16 x, i16 y, i16 number, u16 colour) {
    if (call_map_tile_in_view(x, y) == 0) return;
    char digits[8];
    // The longest text, -32768, needs 7 bytes with its end mark, so 8 are enough.
    std::snprintf(digits, sizeof digits, "%d", number);
    stack_frame text(sizeof digits);
    for (u16 i = 0; i < sizeof digits; ++i)
        mem_write8(cpu.SS, static_cast<u16>(text.base + i), static_cast<u8>(digits[i]));
    const i16 zoom = map_view_word(MAP_VIEW_ZOOM) & 31;
    // The offset into the tile shrinks with the zoom: 7 and 6 pixels at zoom 0, 1 and 1 at zoom 2,
    // none at zoom 3.
    const u16 column = static_cast<u16>(map_view_tile_column(x) + (7 >> zoom));
    const u16 row = static_cast<u16>(map_view_tile_row(y) + (6 >> zoom) + MAP_VIEW_TOP);
    const far_pointer font = ds_read_far(TINY_FONT);
    const dos_surface_value vga = dos_surface_read(cpu.DS, VGA_SCREEN_SURFACE);
    // Only full-size tiles get a cleared box behind the digits, starting one pixel up and to the
    // left of the text.
    if (zoom == 0) {
        const u16 width =
            static_cast<u16>(call_font_text_width(0, far_make(cpu.SS, text.base), font) + 1);
        call_fill_rectangle(static_cast<u16>(column - 1), static_cast<u16>(row - 1), width, 0, 7,
                            vga);
    }
    call_font_set_colors(0xFF, static_cast<u8>(colour), static_cast<u8>(colour),
                         static_cast<u8>(colour));
    call_font_draw_text(column, row, VGA_SCREEN_SURFACE, 0, far_make(cpu.SS, text.base), font);
}
