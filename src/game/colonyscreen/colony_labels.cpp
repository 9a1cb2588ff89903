/*
 * Draws a one-line label bar for a goods cell, a land cell or a building place. Each describe
 * function builds its text in a buffer on the emulated stack, measures it, centres the bar on the
 * thing it names and clamps it so that it stays inside its area. The shared box routine then fills
 * the bar and writes the text. Only a near offset is handed over, so the text object must stay
 * alive until the draw call returns.
 */
#include "colony_labels.h"

#include "colony_record.h"
#include "colony_screen_layout.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "glue_building.h"
#include "glue_colony_labels.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_text_build.h"
#include "names.h"
#include "surface.h"

namespace {

constexpr i16 OCEAN = 25;
constexpr u8 TERRAIN_MAJOR_RIVER = 0x80;
constexpr u8 FLAG_ROAD = 0x02, FLAG_ROAD_OTHER = 0x08, FLAG_PLOWED = 0x40;
constexpr u8 REACH_UNWORKABLE = 0x10;

// The label's width: the text's tiny-font width less one pixel.
i16 label_width(const colony_screen_text &t) {
    return static_cast<i16>(call_font_text_width(0, t.far(), ds_read_far(TINY_FONT)) - 1);
}
i16 clamped(i16 v, i16 lo, i16 hi) {
    return static_cast<i16>(
        call_clamp(static_cast<u16>(v), static_cast<u16>(lo), static_cast<u16>(hi)));
}
// Passes w + 1 because label_width took one pixel off: the positions are reckoned with w, while
// the filled bar spans the full measured width.
void draw(const colony_screen_text &t, i16 x, i16 y, i16 w) {
    call_colony_screen_draw_description_box(t.near(), static_cast<u16>(x), static_cast<u16>(y),
                                            static_cast<u16>(w + 1));
}

} // namespace

// The text offset is joined with the stack segment here, so a string in the data segment cannot be
// passed in directly. The text starts one pixel in from the bar's left and top edges.
void colony_screen_draw_description_box(u16 text, u16 x, u16 y, u16 width) {
    call_fill_rectangle(x, y, width, 0, 7, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_font_set_colors(0xFF, 15, 15, 15);
    call_font_draw_text(static_cast<u16>(x + 1), static_cast<u16>(y + 1), SCREEN_SURFACE, 0,
                        far_make(cpu.SS, text), ds_read_far(TINY_FONT));
}

void colony_screen_describe_goods(u16 k) {
    colony_screen_text t(CS_LABEL_BUFFER);
    t.add_label(static_cast<u16>(NAMES_GOODS + 2 * (k & 15)));
    t.add(" (");
    t.add_number(static_cast<i16>(
        ds_read16(colony_field(cs_selected(), static_cast<u16>(COLONY_STOCK + 2 * (k & 15))))));
    t.add(" ");
    t.add_label(CS_LABEL_TONS);
    t.add(")");
    // Goods columns are 19 pixels apart and the label is centred on 19k + 10. For k = 15 and w =
    // 40 that gives 295 - 20 = 275, which the clamp pulls back to 304 - 40 = 264.
    const i16 w = label_width(t);
    draw(t, clamped(static_cast<i16>(19 * k + 10 - (w + 1) / 2), 0, static_cast<i16>(304 - w)), 193,
         w);
}

void colony_screen_describe_tile(i16 cell) {
    if (cell < 0) return;
    // The cell number holds the column in its low three bits and the row above them, so 18 is
    // column 2, row 2, the colony itself. Three bits can hold up to 7, hence the test against 4
    // before the 5 x 5 table is read.
    const i16 x = static_cast<i16>(cell & 7), y = static_cast<i16>(cell >> 3);
    if (x > 4 || y > 4) return;
    if (ds_read8(static_cast<u16>(COLONY_REACH_TABLE + 5 * x + y)) & REACH_UNWORKABLE) return;
    const i16 tx = static_cast<i16>(cs_colony_byte(COLONY_X) + x - 2);
    const i16 ty = static_cast<i16>(cs_colony_byte(COLONY_Y) + y - 2);
    const i16 t = static_cast<i16>(call_map_terrain_type(tx, ty));
    colony_screen_text text(CS_LABEL_BUFFER);
    // Ocean terrain is named a lake when its region is not 1; in region 1 it keeps its terrain
    // name.
    if (t == OCEAN && call_map_region(tx, ty) != 1) {
        text.add_label(CS_LABEL_LAKE);
    } else {
        // The terrain's name (a forest adds its second word), built in a scratch buffer as
        // long as the names table's longest line may be, then cut to the label.
        stack_frame scratch(256);
        // The terrain name is appended, so the scratch buffer must start as an empty string; the
        // NUL in its last byte bounds the copy that follows.
        mem_write8(cpu.SS, scratch.at(), 0);
        call_text_append_terrain_name(scratch.at(), static_cast<u16>(t));
        mem_write8(cpu.SS, scratch.at(255), 0);
        text.add_far(scratch.far());
    }
    const u8 terrain = call_map_terrain(tx, ty);
    const u8 flags = call_map_flags(tx, ty);
    if (terrain & TERRAIN_RIVER) {
        text.add("/");
        text.add_label((terrain & TERRAIN_MAJOR_RIVER) ? CS_OTHER_MAJOR_RIVER
                                                       : CS_OTHER_MINOR_RIVER);
    }
    // The colony's own cell is labelled with a road whatever its map flags say.
    if ((flags & (FLAG_ROAD | FLAG_ROAD_OTHER)) || (x == 2 && y == 2)) {
        text.add("/");
        text.add_label(CS_LABEL_ROAD);
    }
    if (flags & FLAG_PLOWED) {
        text.add("/");
        text.add_label(CS_LABEL_PLOWED);
    }
    // 24x + 212 is the middle of the 24-pixel cell. For x = 4 and w = 60 the start would be 278,
    // and the clamp moves it to 259.
    const i16 w = label_width(text);
    draw(text,
         clamped(static_cast<i16>(24 * x + 212 - (w + 1) / 2), 200, static_cast<i16>(319 - w)),
         static_cast<i16>(24 * y + 8), w);
}

void colony_screen_describe_building(i16 b, u16 x, u16 y, u16 k) {
    const i16 pw = cs_class_byte(CS_CLASS_PICTURE_WIDTH, k % 5);
    const i16 ph = cs_class_byte(CS_CLASS_PICTURE_HEIGHT, k % 5);
    colony_screen_text text(CS_LABEL_BUFFER);
    i16 bar_y = static_cast<i16>(y);
    if (b < 0) {
        text.add_label(CS_LABEL_TREES);
        bar_y = static_cast<i16>(y + ph / 2 - 3);
    } else {
        if (call_current_colony_has_building(b) != 0)
            text.add_label(static_cast<u16>(CS_BUILDING_ROW + CS_BUILDING_ROW_SIZE * b));
        if (k == 3) {
            text.add(" ");
            text.add_label(CS_LABEL_OUT_OF_TOWN);
        }
        // For these size classes the bar, 7 pixels high, lies across the middle of the picture, as
        // it does for trees; the others keep it at the picture's top edge.
        if (k == 2 || k == 4) bar_y = static_cast<i16>(y + ph / 2 - 3);
    }
    const i16 w = label_width(text);
    draw(text, clamped(static_cast<i16>(x + pw / 2 - (w + 1) / 2), 0, static_cast<i16>(198 - w)),
         bar_y, w);
}
