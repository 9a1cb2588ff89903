/*
 * Draws units, villages and colonies on the map at the scale the view asks for. The plain draw
 * entries only choose a form: the reduced one when the scale and the wide map mode allow it, else
 * the direct routine, reached through its call_ wrapper. The direct routines first work out what
 * the viewing nation may see, then paint sprite, colours and marks, so a change in the order of
 * calls changes what covers what. Font colours are shared state that must be set before each text.
 * Drawing a village or a colony can also write to its record, so drawing is not free of side
 * effects.
 */
#include "map_objects.h"

#include "colony_record.h"
#include "draw.h"
#include "font.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_map_objects.h"
#include "glue_sprite.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "names.h"
#include "sprite.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr u8 COLOUR_BLACK = 0, COLOUR_WHITE = 15;
constexpr u16 SPRITE_DAMAGED = 56;
constexpr u16 SPRITE_CAPITAL = 18;
constexpr u16 SPRITE_FIRST_VILLAGE = 11;
// Flag sprites follow each other in nation order: nation 2 flies sprite 119 + 2 = 121.
constexpr u16 SPRITE_FIRST_FLAG = 119;
constexpr u16 SPRITE_REBEL_FLAG = 131;
constexpr u16 CHEAT_MENU_OPTION = 0x20;
constexpr u8 DEBUG_TENSION = 0x01, DEBUG_PLANS = 0x08;
constexpr u8 STATUS_DAMAGED = 0x80;

u8 nation_colour(u16 nation) {
    return ds_read8(static_cast<u16>(NAMES_NATION_COLOURS + nation));
}
// The height is the first byte of the font data that the far pointer leads to.
u8 glyph_height() {
    return far_read8(ds_read_far(TINY_FONT));
}
i16 zoom_level() {
    return map_view_word(MAP_VIEW_ZOOM);
}

// A surface record passed by value, put into the stack frame so that the routines that take a
// record's address can draw on it (the game's stack and data segments are one).
struct surface_record {
    stack_frame frame{DOS_SURFACE_SIZE};
    explicit surface_record(const dos_surface_value &s) {
        dos_surface_write(cpu.SS, frame.base, s);
    }
    // Only the offset is handed out, so keep this object alive for as long as a routine may draw
    // through it.
    u16 at() const { return frame.base; }
};

// A text in the stack frame.
struct stack_text {
    stack_frame frame{16};
    explicit stack_text(const char *text) {
        // At most 15 characters are copied, which leaves room for the ending zero in the 16-byte
        // frame; a longer text is cut.
        for (u16 i = 0; i < 15 && text[i] != 0; ++i)
            mem_write8(cpu.SS, static_cast<u16>(frame.base + i), static_cast<u8>(text[i]));
        u16 n = 0;
        while (n < 15 && text[n] != 0) ++n;
        mem_write8(cpu.SS, static_cast<u16>(frame.base + n), 0);
    }
    far_pointer far() const { return far_make(cpu.SS, frame.base); }
};

// Takes the height before the colour, while the call below wants the colour first.
void fill(u16 x, u16 y, u16 w, u16 h, u8 colour, const dos_surface_value &s) {
    call_fill_rectangle(x, y, w, colour, h, s);
}

// A black box with an inner rectangle in the box colour, one pixel in.
void draw_box(u16 x, u16 y, u16 tw, u8 colour) {
    // The sizes come from the text that goes inside. A text 4 wide in a font 5 high gives a black
    // box of 7 by 8 and an inner one of 5 by 6; the caller then puts the text 2 pixels in from the
    // corner.
    const dos_surface_value screen = dos_surface_read(cpu.DS, SCREEN_SURFACE);
    const u16 gh = glyph_height();
    fill(x, y, static_cast<u16>(tw + 3), static_cast<u16>(gh + 3), COLOUR_BLACK, screen);
    fill(static_cast<u16>(x + 1), static_cast<u16>(y + 1), static_cast<u16>(tw + 1),
         static_cast<u16>(gh + 1), colour, screen);
}

// Does not set the font colours, so the caller must do so first. Eight bytes hold the longest
// value, 65535, with its ending zero.
void draw_number(u16 n, u16 x, u16 y, u16 surface) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%d", static_cast<int>(n));
    const stack_text text(digits);
    call_font_draw_text(x, y, surface, 0, text.far(), ds_read_far(TINY_FONT));
}

// The reduced form applies: a scale below 100 that is the view's, in the wide map mode at a fine
// tile size of the current zoom level (a changed level resets the wide words first).
bool reduced(u16 percent) {
    if (percent > 99 || percent != ds_read16(MAP_VIEW_SPRITE_PERCENT) || !map_view_wide_on())
        return false;
    // Asked last, because this check can reset the wide words and should not run when the scale or
    // the mode already rules the reduced form out.
    return map_view_wide_size_is_fine();
}

} // namespace

// Tells unit_draw_direct where the order letter's box goes: 0 right of the icon at its foot, 1
// right of it at the top, 2 over the icon near its middle, 3 left of the icon, 4 as 2 but two
// pixels lower. Types not listed fall into class 0.
u16 unit_layout_class(u16 unit) {
    const u8 type = unit_type(unit);
    switch (type) {
    case UNIT_GALLEON:
    case UNIT_PRIVATEER:
    case UNIT_FRIGATE:
    case UNIT_MAN_O_WAR: return 1;
    case UNIT_TREASURE:
    case UNIT_WAGON_TRAIN: return 2;
    case UNIT_ARTILLERY: return (unit_status(unit) & STATUS_DAMAGED) ? 4 : 2;
    case UNIT_DRAGOONS:
    case UNIT_SCOUTS:
    case UNIT_CONT_CAV:
    case UNIT_CAVALRY:
    case UNIT_CARAVEL:
    case UNIT_MERCHANTMAN:
    case UNIT_MTD_BRAVES:
    case UNIT_MTD_WARRIORS: return 3;
    default: return 0;
    }
}

// The first argument of the reduced form names the kind of object: 0 unit, 1 village, 2 colony.
// The cell width is not passed on there, so it matters only to the direct form.
void unit_draw(u16 unit, u16 flags, u16 x, u16 percent, u16 cell_width, u16 y) {
    if (reduced(percent))
        map_view_needs.map_sprite_draw_reduced(0, unit, flags, static_cast<i16>(x),
                                               static_cast<i16>(y),
                                               dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    else
        call_unit_draw_direct(unit, flags, x, percent, cell_width, y);
}

void village_draw(u16 village, u16 x, u16 y, u16 percent, dos_surface_value surface) {
    if (reduced(percent))
        map_view_needs.map_sprite_draw_reduced(1, village, 0, static_cast<i16>(x),
                                               static_cast<i16>(y), surface);
    else
        call_village_draw_direct(village, x, y, percent, surface);
}

// The reduced form gets the name flag but not the population flag, which only the direct form
// uses.
void colony_draw(u16 colony, u16 x, u16 y, u16 name_flag, u16 population_flag, u16 percent,
                 dos_surface_value surface) {
    if (reduced(percent))
        map_view_needs.map_sprite_draw_reduced(2, colony, name_flag, static_cast<i16>(x),
                                               static_cast<i16>(y), surface);
    else
        call_colony_draw_direct(colony, x, y, name_flag, population_flag, percent, surface);
}

// Draws one unit with its order letter. Flag 0x40 is passed on to the choice of icon and flag 0x80
// asks for the mark of a stack. The unit shown may differ from the one passed in, so nation, type,
// status and orders are read from the shown one, while the stack is looked up from the one passed
// in.
void unit_draw_direct(u16 unit, u16 flags, u16 x, u16 percent, u16 cell_width, u16 y) {
    u16 icon, shown;
    {
        stack_frame word(2);
        icon = call_unit_stack_display_icon(unit, (flags & 0x40) ? 1 : 0, word.base);
        shown = mem_read16(cpu.SS, word.base);
    }
    // The first unit on the tile having a successor means that at least two stand there.
    const bool stack_mark =
        (flags & 0x80) &&
        call_unit_next_on_tile(call_unit_first_on_tile(static_cast<i16>(unit))) >= 0;
    const u8 nation = unit_nation(shown), type = unit_type(shown);
    const bool reveal = game_header_reveal_all() != 0;
    const bool damaged = (unit_status(shown) & STATUS_DAMAGED) != 0;
    const u16 orders = unit_orders(shown);
    // From here on each later rule overwrites the letter of an earlier one, so their order is
    // their priority: orders, foreign ship, plan, damage. Nations above 3 take entry 0 of the
    // table whatever their orders are.
    u8 letter = ds_read8(static_cast<u16>(MAP_OBJECT_ORDER_LETTERS + (nation <= 3 ? orders : 0)));
    bool hidden_privateer = false;
    // A foreign ship shows its used holds instead of its orders, so 2 used holds give '2'. A
    // foreign privateer shows 'X' in a black box, which keeps its nation from the viewer unless
    // everything is revealed.
    if (unit_type_is_ship(type) && nation != game_header_viewing_nation()) {
        letter = static_cast<u8>('0' + unit_holds_used(shown));
        if (type == UNIT_PRIVATEER && !reveal) {
            letter = 'X';
            hidden_privateer = true;
        }
    }
    // Needs both the cheat menu option and the debug flag, and applies to nations 0 to 3 whose
    // controller byte is not 0. It replaces the 'X' of a hidden privateer, but the box stays
    // black.
    if ((game_header_game_options() & CHEAT_MENU_OPTION) &&
        (ds_read8(MAP_OBJECT_DEBUG_FLAGS) & DEBUG_PLANS) && nation <= 3 &&
        ds_read8(player_field(nation, PLAYER_CONTROLLER)) != 0) {
        const u8 plan = unit_plan_letter(shown);
        letter = (plan & 0x80) ? 'E' : plan;
    }
    if (damaged && type != UNIT_ARTILLERY) {
        // The number is the type's combat value less the unit's turns, halved and rounded up away
        // from the map's edge. Combat 8 and 3 turns give 5, shown as (5 + 1) >> 1 = 3 inland and
        // as 5 on an edge tile. From 10 on a '+' stands in, as there is room for one character.
        i16 n = static_cast<i16>(unit_type_record_combat(type) - unit_turns(shown));
        const i16 ux = unit_x(shown), uy = unit_y(shown);
        if (0 < ux && ux < map_width() - 1 && 0 < uy && uy < map_height() - 1)
            n = static_cast<i16>((n + 1) >> 1);
        letter = n >= 10 ? '+' : static_cast<u8>('0' + n);
    }
    const u8 box_colour = hidden_privateer ? COLOUR_BLACK : nation_colour(nation);
    u8 letter_colour = 0;
    // The hidden privateer is tested first, since the later cases depend on the nation and would
    // give it away. Sentry and fortified units get a letter 8 colours below the box colour, so
    // that it stands back against it.
    if (hidden_privateer)
        letter_colour = COLOUR_WHITE;
    else if (damaged)
        letter_colour = nation == 2 ? 12 : COLOUR_WHITE;
    else if (orders == UNIT_ORDERS_SENTRY || orders == UNIT_ORDERS_FORTIFIED)
        letter_colour = nation > 3 ? 8 : static_cast<u8>(nation_colour(nation) - 8);

    const far_pointer icons = ds_read_far(ICONS_SHEET);
    // Other scales have no room for a letter: they show the nation only as a dot of 2 by 2 pixels,
    // and the icon itself is drawn only at 50 percent.
    if (percent != 100) {
        u16 w, h;
        {
            stack_frame out(12);
            call_sprite_scaled_rectangle(icon, x, y, far_make(cpu.SS, out.base), percent, icons);
            // The scaled width and height are the fifth and sixth words of the 12-byte result and
            // must be read while the frame still exists.
            w = mem_read16(cpu.SS, static_cast<u16>(out.base + 8));
            h = mem_read16(cpu.SS, static_cast<u16>(out.base + 10));
        }
        const dos_surface_value screen = dos_surface_read(cpu.DS, SCREEN_SURFACE);
        if (percent == 50) {
            // Centres the icon in its cell. A cell of 12 and an icon 8 wide give a pad of 2 and a
            // centre at x + 2 + 4. An icon wider than the cell gets no pad, which keeps the
            // unsigned subtraction from wrapping.
            const u16 pad = cell_width > w ? static_cast<u16>((cell_width - w) >> 1) : 0;
            call_map_sprite_draw_scaled(icon, static_cast<u16>(x + pad + (w >> 1)), SCREEN_SURFACE,
                                        50, static_cast<u16>(y + h - 1));
            fill(static_cast<u16>(x + 5), static_cast<u16>(y + 5), 2, 2, box_colour, screen);
        } else if (percent == 25) {
            fill(static_cast<u16>(x + 1), static_cast<u16>(y + 1), 2, 2, box_colour, screen);
        } else {
            fill(x, y, 2, 2, box_colour, screen);
        }
        return;
    }

    const char letter_text[2] = {static_cast<char>(letter), 0};
    const stack_text text(letter_text);
    const far_pointer tiny = ds_read_far(TINY_FONT);
    const i16 tw = static_cast<i16>(call_font_text_width(0, text.far(), tiny));
    const i16 bw = static_cast<i16>(tw + 3), bh = static_cast<i16>(glyph_height() + 3);
    const i16 sw = static_cast<i16>(sprite_width(icons, icon));
    const i16 sh = static_cast<i16>(sprite_height(icons, icon));
    // Icon and letter box are placed as one pair of width k, centred when the cell is wider: a
    // cell of 20 and k = 14 move the pair 3 pixels right.
    const i16 k = static_cast<i16>(sw + bw);
    const i16 xs = static_cast<i16>(x), ys = static_cast<i16>(y);
    const i16 left = static_cast<i16>(cell_width) > k
                         ? static_cast<i16>(xs + ((static_cast<i16>(cell_width) - k) >> 1))
                         : xs;
    // Left edge of a box to the right of the icon. Up to 16 pixels together the two stand side by
    // side; beyond that the box slides over the icon so that it ends at left + 15. An icon 14 wide
    // and a text 4 wide make k = 21, and the box, 7 wide, covers left + 9 to left + 15.
    const i16 m = k <= 16 ? static_cast<i16>(left + sw) : static_cast<i16>(left + 13 - tw);
    i16 icon_x = left, box_x = 0, box_y = 0, mark_x = 0, mark_y = 0;
    bool shadow_first = true;
    switch (unit_layout_class(shown)) {
    case 0:
        box_x = m;
        // Lines the box up with the sprite's last row: with an icon 16 high and a box 8 high it
        // covers rows 8 to 15.
        box_y = static_cast<i16>(ys + sh - bh);
        mark_x = static_cast<i16>(m - 2);
        mark_y = static_cast<i16>(box_y - 2);
        shadow_first = false;
        break;
    case 1:
        box_x = m;
        box_y = ys;
        mark_x = static_cast<i16>(m - 2);
        mark_y = static_cast<i16>(ys + 2);
        shadow_first = false;
        break;
    case 2:
        box_x = static_cast<i16>(left - (bw >> 1) + 9);
        box_y = ys;
        mark_x = static_cast<i16>(box_x - 2);
        mark_y = static_cast<i16>(ys + 2);
        break;
    case 3:
        // The mirror case: the box stays at the left and the icon moves. A wide pair overlaps,
        // with the icon ending at left + 13: an icon 12 wide starts at left + 2.
        icon_x = k < 15 ? static_cast<i16>(left + bw) : static_cast<i16>(left + 14 - sw);
        box_x = left;
        box_y = ys;
        mark_x = static_cast<i16>(left + 2);
        mark_y = static_cast<i16>(ys + 2);
        break;
    default:
        box_x = static_cast<i16>(left - (bw >> 1) + 9);
        box_y = static_cast<i16>(ys + 2);
        mark_x = static_cast<i16>(box_x - 2);
        mark_y = static_cast<i16>(ys + 4);
        break;
    }
    // Pass 1 of the icon comes before the boxes in classes 2, 3 and 4, and after them in classes 0
    // and 1; pass 2 follows the boxes in every class.
    const auto shadow = [&] { call_icon_draw_with_shadow(icon, static_cast<u16>(icon_x), y, 1); };
    if (shadow_first) shadow();
    // Drawn before the letter's box, which then covers most of it and leaves an edge showing, like
    // a second box behind.
    if (stack_mark)
        draw_box(static_cast<u16>(mark_x), static_cast<u16>(mark_y), static_cast<u16>(tw),
                 box_colour);
    draw_box(static_cast<u16>(box_x), static_cast<u16>(box_y), static_cast<u16>(tw), box_colour);
    if (!shadow_first) shadow();
    call_icon_draw_with_shadow(icon, static_cast<u16>(icon_x), y, 2);
    // The letter comes after the boxes and both icon passes, so that none of them can paint over
    // it.
    call_font_set_colors(0xFF, letter_colour, letter_colour, letter_colour);
    call_font_draw_text(static_cast<u16>(box_x + 2), static_cast<u16>(box_y + 2), SCREEN_SURFACE, 0,
                        text.far(), tiny);
    if (damaged && type != UNIT_ARTILLERY)
        call_sprite_draw(SPRITE_DAMAGED, static_cast<u16>(icon_x + 4), SCREEN_SURFACE,
                         static_cast<u16>(y + 4), icons);
}

// Draws the village and, at full size only, the marks for alarm, mission and debug tension. The
// surface is needed in two forms: fills take it by value, sprite and text calls take the offset of
// the copy in the frame.
void village_draw_direct(u16 village, u16 x, u16 y, u16 percent, dos_surface_value surface) {
    const surface_record record(surface);
    const bool full = percent == 100;
    const u16 s = full ? 16 : ds_read16(MAP_VIEW_TILE_WIDTH);
    // Scaled sprites start slightly further left: 2 pixels at zoom level 0, 1 at level 1, none
    // from level 2 on. The mask keeps the shift count within 0 to 31.
    const u16 left = full ? x : static_cast<u16>(x - (2 >> (zoom_level() & 31)));
    const u16 tribe_nation = village_nation(village);
    // Tribes are the nations from 4 on, so nation 6 is tribe 2.
    const u16 tribe = static_cast<u16>(tribe_nation - 4);
    const u8 level = tribe_level(tribe);
    const u16 sprite = level <= 2 ? static_cast<u16>(SPRITE_FIRST_VILLAGE + level) : 14;
    const u16 centre = static_cast<u16>(left + s / 2), bottom = static_cast<u16>(y + s - 1);
    call_map_sprite_draw_scaled(sprite, centre, record.at(), percent, bottom);
    const u8 tribe_colour = nation_colour(tribe_nation);
    if ((percent == 100 || percent == 50) && level <= 1) {
        // Short strokes in the tribe's colour, one pixel high, placed to suit each picture. A
        // width of 0 ends a row early.
        struct stroke {
            u8 dx, dy, width;
        };
        static constexpr stroke strokes[4][3] = {
            {{3, 4, 1}, {12, 4, 1}, {9, 6, 1}}, // 100 percent, level 0
            {{4, 9, 2}, {9, 11, 3}, {0, 0, 0}}, // 100 percent, level 1
            {{2, 2, 1}, {6, 2, 1}, {5, 3, 1}},  // 50 percent, level 0
            {{2, 4, 1}, {5, 5, 1}, {0, 0, 0}},  // 50 percent, level 1
        };
        // The row is picked by scale and level: 50 percent at level 1 gives 2 + 1 = 3. The test
        // above limits the level to 0 or 1, which keeps the index inside the table.
        for (const stroke &k : strokes[(percent == 100 ? 0 : 2) + level]) {
            if (k.width == 0) break;
            fill(static_cast<u16>(left + k.dx), static_cast<u16>(y + k.dy), k.width, 1,
                 tribe_colour, surface);
        }
    }
    if (village_flags(village) & VILLAGE_CAPITAL)
        call_map_sprite_draw_scaled(SPRITE_CAPITAL, centre, record.at(), percent, bottom);
    if (full) {
        // px is the running left edge of the marks: the mission cross follows the alarm marks, or
        // takes their place at x + 6 when there are none.
        u16 px = static_cast<u16>(x + 6);
        i16 weight;
        i16 threat;
        {
            stack_frame word(2);
            // The word receives the weight of the threat; it is cleared first so that it has a
            // known value if the call leaves it alone.
            mem_write16(cpu.SS, word.base, 0);
            threat = map_view_needs.village_most_threatening_nation(static_cast<i16>(village),
                                                                    word.base);
            weight = static_cast<i16>(mem_read16(cpu.SS, word.base));
        }
        const i16 viewer = game_header_viewing_nation();
        if (threat >= 0) {
            static constexpr u8 mood_colours[4] = {10, 11, 14, 12};
            u8 outline, mood_colour;
            i16 n = weight;
            if (threat == viewer) {
                // The clamped tension goes back into the record (saved games carry it).
                i16 tension = village_tension(village, static_cast<u16>(viewer));
                if (tension < 0) tension = 0;
                village_set_tension(village, static_cast<u16>(viewer), tension);
                // Mood 3 comes from an alarm above 74 or from a tension of 96 and more; otherwise
                // each 32 points of tension are one step, so a tension of 70 gives mood 2 and
                // colour 14.
                const i16 mood = map_view_needs.tribe_alarm(static_cast<i16>(tribe), viewer) > 74
                                     ? i16{3}
                                     : std::min<i16>(3, static_cast<i16>(tension >> 5));
                mood_colour = mood_colours[mood];
                outline = COLOUR_BLACK;
            } else {
                // When another nation is the greatest threat, the viewer sees one mark in that
                // nation's colour, without its weight or mood.
                n = 1;
                outline = mood_colour = nation_colour(static_cast<u16>(threat));
            }
            // Draws weight / 4 + 1 exclamation marks, so at least one. A mark is bright when 3 or
            // more is left at its turn, else 8 colours lower: weight 9 leaves 9, 5 and 1, which
            // makes two bright marks and a dim one.
            for (;;) {
                fill(px, static_cast<u16>(y + 4), 3, 7, outline, surface);
                fill(static_cast<u16>(px + 1), static_cast<u16>(y + 5), 1, 5,
                     n >= 3 ? mood_colour : static_cast<u8>(mood_colour - 8), surface);
                // Cuts the inner strip at its fourth pixel, which leaves the dot of the
                // exclamation mark below.
                fill(static_cast<u16>(px + 1), static_cast<u16>(y + 8), 1, 1, outline, surface);
                // Marks are 3 wide but step by 2, so neighbours share an outline column.
                px = static_cast<u16>(px + 2);
                const i16 before = n;
                n = static_cast<i16>(n - 4);
                if (before <= 3) break;
            }
            px = static_cast<u16>(px + 2);
        }
        // Bit 7 set means there is no mission to draw. The low four bits are the nation and bit 4
        // selects its full colour: 0x12 is nation 2 in full colour, 0x02 the same nation 8 colours
        // lower.
        const u8 mission = village_mission(village);
        if ((mission & 0x80) == 0) {
            const u8 c = (mission & 0x10) ? nation_colour(mission & 15)
                                          : static_cast<u8>(nation_colour(mission & 15) - 8);
            fill(px, static_cast<u16>(y + 5), 5, 6, COLOUR_BLACK, surface);
            fill(static_cast<u16>(px + 2), static_cast<u16>(y + 6), 1, 4, c, surface);
            fill(static_cast<u16>(px + 1), static_cast<u16>(y + 7), 3, 1, c, surface);
        }
        // Debug aid that prints the tension towards the viewer over the tile; the mask keeps the
        // nation index within 0 to 3.
        if (ds_read8(MAP_OBJECT_DEBUG_FLAGS) & DEBUG_TENSION) {
            char digits[8];
            std::snprintf(digits, sizeof digits, "%d",
                          village_tension(village, static_cast<u16>(viewer & 3)));
            const stack_text text(digits);
            const u16 tw = call_font_text_width(0, text.far(), ds_read_far(TINY_FONT));
            fill(static_cast<u16>(x + 2), static_cast<u16>(y + 9), static_cast<u16>(tw + 1),
                 static_cast<u16>(glyph_height() + 1), COLOUR_BLACK, surface);
            call_font_set_colors(0xFF, COLOUR_WHITE, COLOUR_WHITE, COLOUR_WHITE);
            call_font_draw_text(static_cast<u16>(x + 3), static_cast<u16>(y + 10), record.at(), 0,
                                text.far(), ds_read_far(TINY_FONT));
        }
    }
    // At 25 percent and below the whole tile is painted over the sprite, so the village shows as a
    // plain block of the tribe's colour.
    if (percent <= 25) fill(left, y, s, s, tribe_colour, surface);
}

// Draws the colony as the viewing nation knows it: settlement picture, flag, then at full size the
// population and the name if their flags ask for them.
void colony_draw_direct(u16 colony, u16 x, u16 y, u16 name_flag, u16 population_flag, u16 percent,
                        dos_surface_value surface) {
    const surface_record record(surface);
    const u16 nation = colony_nation(colony);
    const i16 viewer = game_header_viewing_nation();
    u16 level = 0;
    // The fort level is the number of buildings 0, 1 and 2 that the colony has, so 0 to 3.
    for (i16 b = 0; b < 3; ++b)
        if (call_colony_has_building(static_cast<i16>(colony), b) != 0) ++level;
    u16 population = static_cast<u16>(colony_population(colony));
    // For another nation's colony the real level and population are replaced by those the viewer
    // last recorded, unless everything is revealed. Using the real values here would leak them to
    // the player.
    if (viewer != static_cast<i16>(nation) && game_header_reveal_all() == 0) {
        const u16 v = static_cast<u16>(viewer & 3);
        level = colony_seen_fort_level(colony, v);
        population = colony_seen_population(colony, v);
        if (population == 0) {
            // The seen population goes back into the record (saved games carry it).
            colony_set_seen_population(colony, v, 1);
            population = 1;
        }
    }
    const bool full = percent == 100;
    const u16 s = full ? 16 : ds_read16(MAP_VIEW_TILE_WIDTH);
    const u16 left = full ? x : static_cast<u16>(x - (2 >> (zoom_level() & 31)));
    // Level 0 uses picture 4 and levels 1 to 3 use pictures 1 to 3; the mask keeps a larger
    // recorded level within these four.
    const u16 picture = level == 0 ? 4 : static_cast<u16>(((level - 1) & 3) + 1);
    call_map_sprite_draw_scaled(picture, static_cast<u16>(left + s / 2), record.at(), percent,
                                static_cast<u16>(y + s - 1));
    u16 flag = static_cast<u16>(SPRITE_FIRST_FLAG + nation);
    // Once independence is declared the human nation's colonies change to the rebel flag and the
    // tory nation takes over the human nation's former one. With human nation 1 these are sprites
    // 131 and 120.
    if (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) {
        const i16 human = game_header_human_nation();
        if (static_cast<i16>(nation) == human)
            flag = SPRITE_REBEL_FLAG;
        else if (static_cast<i16>(nation) == game_header_tory_nation())
            flag = static_cast<u16>(SPRITE_FIRST_FLAG + human);
    }
    if (full)
        call_map_sprite_draw_scaled(flag, static_cast<u16>(left + 6), record.at(), percent,
                                    static_cast<u16>(y + 4));
    else
        call_map_sprite_draw_scaled(flag, static_cast<u16>(left + 3), record.at(), percent,
                                    static_cast<u16>(y + 2));
    if (full) {
        const u8 request = colony_request_flags(colony);
        // The population's colour shows the request flags: both 0x04 and 0x02 give 11, 0x04 alone
        // gives 10, and 0x02 alone stays white.
        u8 c = COLOUR_WHITE;
        if ((request & 0x04) && (request & 0x02))
            c = 11;
        else if (request & 0x04)
            c = 10;
        call_font_set_colors(0xFF, c, c, c);
        if (population_flag != 0)
            draw_number(population, static_cast<u16>(x + 7), static_cast<u16>(y + 7), record.at());
        if (name_flag != 0) {
            // The name needs its own colours, set after the number is drawn since both share the
            // font state. It starts at y + 16, just below the 16-pixel tile.
            call_font_set_colors(0xFF, COLOUR_WHITE, COLOUR_BLACK, COLOUR_BLACK);
            call_font_draw_text(static_cast<u16>(x + 2), static_cast<u16>(y + 16), record.at(), 0,
                                far_make(cpu.DS, colony_name_offset(colony)),
                                ds_read_far(LARGE_FONT));
        }
    }
    if (percent <= 25) fill(left, y, s, s, nation_colour(nation), surface);
}

// Adds the icon sheet to the call. The position is the sprite's horizontal centre and its bottom
// row, so pictures of different sizes stand on the same ground line.
void map_sprite_draw_scaled(u16 sprite, u16 centre_x, u16 surface, u16 percent, u16 bottom_y) {
    call_sprite_draw_scaled(sprite, centre_x, surface, percent, bottom_y, ds_read_far(ICONS_SHEET));
}
