/*
 * Draws the map screen's side panel and runs the whole-screen redraw that contains it.
 * status_panel_draw sets up the wide-mode shift and calls status_panel_draw_contents, which clears
 * the background, picks one tile with described_tile and prints sections downwards. The sections
 * share one pen: each takes its start row from the pen's y word and leaves the pen below what it
 * drew, so their order is the layout. Drawing also sorts the tile's unit stack and changes the
 * selected colony, so the entry points for moves and battles go through draw_keeping_the_game,
 * which saves and restores that state.
 */
#include "status_panel.h"

#include "poll.h"

#include "colony_record.h"
#include "draw.h"
#include "europe_screen_state.h"
#include "font.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_game_header.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_objects.h"
#include "glue_map_view_draw.h"
#include "glue_nation.h"
#include "glue_screen_show.h"
#include "glue_side_panel.h"
#include "glue_sprite.h"
#include "glue_status_line.h"
#include "glue_status_panel.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_top_line.h"
#include "glue_tribe_relations.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "map_view_needs.h"
#include "names.h"
#include "nation_record.h"
#include "side_panel.h"
#include "sprite.h"
#include "surface.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_selection.h"
#include "village_record.h"
#include "village_table.h"
#include "wide_mode.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Indexes into the word table at NAMES_LABELS_MISC. label() turns one into a string number, which
// still has to go through the string table to become text.
constexpr u16 LABEL_EXPERT = 4, LABEL_RUMOUR = 15, LABEL_WILDERNESS = 17, LABEL_LAND = 18,
              LABEL_MISSION = 27, LABEL_ROAD = 31, LABEL_FEARFUL = 39, LABEL_WANTS = 68,
              LABEL_PLOWED = 83, LABEL_MORE = 105;
// Values for status_panel_draw_line's feature branch, where they index the words at NAMES_OTHER.
constexpr u16 FEATURE_MAJOR_RIVER = 2, FEATURE_MINOR_RIVER = 3, FEATURE_UNEXPLORED = 4;
constexpr u8 TYPE_PIONEER = 2, TYPE_TREASURE = 10, TYPE_PRIVATEER = 16;
constexpr u16 GOODS_HORSES = 8, GOODS_TOOLS = 14, GOODS_MUSKETS = 15;
// The first of the goods icons. Goods g has its full icon at ICON_GOODS + g and the one for less
// than 100 units sixteen further on: goods 8 is icon 31 when full and 47 when not.
constexpr u16 ICON_GOODS = 23;
constexpr u8 CHEAT_MENU = 0x20;
// Room for one line of text, its closing NUL included.
constexpr u16 ROW_BYTES = 80;

u16 label(u16 n) {
    return ds_read16(static_cast<u16>(NAMES_LABELS_MISC + 2 * n));
}
// The font's first byte is its height in pixels. It is read anew at each call, so the layout
// follows whatever font TINY_FONT points to.
i16 font_height() {
    return static_cast<i16>(far_read8(ds_read_far(TINY_FONT)));
}
// One empty pixel row separates the lines. Rows placed by hand in this code, such as the 18-pixel
// unit entries, don't follow this step.
i16 line_step() {
    return static_cast<i16>(font_height() + 1);
}
i16 half_step() {
    return static_cast<i16>(line_step() / 2);
}
u16 highlight() {
    return ds_read8(PANEL_HIGHLIGHT);
}
// The offset is joined to the current DS, so s must be text in the data segment and not a host
// string.
far_pointer near_text(u16 s) {
    return far_make(cpu.DS, s);
}
dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}
bool reveal_all() {
    return game_header_reveal_all() != 0;
}
bool cheat_menu_on() {
    return (game_header_game_options() & CHEAT_MENU) != 0;
}

// Finds the NUL by walking from the start, then writes over it and puts a new one at the end. The
// text must therefore be terminated before the first append, which pen::clear does, and the
// caller's buffer must have room for the result, since no length is passed.
void append(u16 s, const char *text) {
    u16 n = 0;
    while (ds_read8(static_cast<u16>(s + n)) != 0) ++n;
    for (; *text; ++text, ++n) ds_write8(static_cast<u16>(s + n), static_cast<u8>(*text));
    ds_write8(static_cast<u16>(s + n), 0);
}
void append_number(u16 s, long v) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%ld", v);
    append(s, digits);
}

// The wide map mode draws the classic panel at its shifted place.
struct panel_redirect {
    // Remembers whether the constructor pushed, so that the destructor pops exactly when there was
    // a push, even if the mode were to change in between.
    bool on;
    panel_redirect() : on(map_view_wide_on() != 0) {
        if (!on) return;
        int width = 320, height = 200;
        map_view_window_size(&width, &height);
        // The target keeps the classic 320-pixel width but takes the window's height, so that
        // drawing code can go on using classic coordinates.
        map_view_needs.wide_redirect_push(static_cast<u16>(side_panel_shift()), 0, 320,
                                          static_cast<u16>(height), 0);
    }
    ~panel_redirect() {
        if (on) map_view_needs.wide_redirect_pop();
    }
    // A copy would pop the same redirection a second time, so copying is ruled out.
    panel_redirect(const panel_redirect &) = delete;
    panel_redirect &operator=(const panel_redirect &) = delete;
};

// The panel's pen: a text buffer and the position words the line helpers move.
struct pen {
    // Layout: the x word at 0, the y word at 2 and the text from 4, hence the 4 bytes on top of
    // ROW_BYTES. The position lives in data segment words and not in C++ members because the line
    // helpers take the words' addresses and move y themselves.
    stack_frame frame{ROW_BYTES + 4};
    u16 xw() const { return frame.at(0); }
    u16 yw() const { return frame.at(2); }
    u16 text() const { return frame.at(4); }
    i16 x() const { return static_cast<i16>(ds_read16(xw())); }
    i16 y() const { return static_cast<i16>(ds_read16(yw())); }
    void set_y(i16 v) const { ds_write16(yw(), static_cast<u16>(v)); }
    void down(i16 by) const { set_y(static_cast<i16>(y() + by)); }
    // Empties the one shared buffer and returns its address, so a call can stand as the first
    // argument of an append. The address stays the same for the pen's life: a caller may keep it,
    // but must draw a line before clearing for the next.
    u16 clear() const {
        ds_write8(text(), 0);
        return text();
    }
    // Leaves the pen where it is. Only line and highlighted_line move it down after drawing.
    u16 draw(i16 at_x, i16 at_y) const {
        return call_status_panel_text_draw(near_text(text()), static_cast<u16>(at_x),
                                           static_cast<u16>(at_y));
    }
    u16 draw_highlighted(i16 at_x, i16 at_y) const {
        return call_status_panel_text_draw_colored(near_text(text()), static_cast<u16>(at_x),
                                                   static_cast<u16>(at_y), highlight());
    }
    // Draws the text at the pen and moves one line down.
    void line() const {
        draw(x(), y());
        down(line_step());
    }
    void highlighted_line() const {
        draw_highlighted(x(), y());
        down(line_step());
    }
};

// The tile the panel describes: in move mode the selected unit's own, when the panel shows that
// unit and it stands on an inner tile; else the map cursor's. The cursor follows the selected
// unit only by steps: a move sets it after the move's own boxes, and when a unit is deleted (a
// founder joined its new colony) the selection passes to another unit while the cursor stays;
// a panel drawn in between named the unit beside another square.
void described_tile(i16 &x, i16 &y) {
    // The cursor is the answer unless every check below passes; each early return leaves these
    // values standing.
    x = static_cast<i16>(ds_read16(MAP_CURSOR_X));
    y = static_cast<i16>(ds_read16(MAP_CURSOR_Y));
    const i16 unit = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
    // The index must be checked against the unit count before any record is read, because a
    // selection can outlive its unit.
    if (map_screen_in_view_mode() || unit < 0 || unit >= game_header_unit_count()) return;
    const u16 u = static_cast<u16>(unit);
    // Without this check a selected unit of another nation would give away its tile to the viewing
    // player.
    if (unit_nation(u) != game_header_viewing_nation() && !reveal_all()) return;
    const i16 ux = static_cast<i16>(unit_x(u)), uy = static_cast<i16>(unit_y(u));
    if (call_map_is_inner_tile(ux, uy) == 0) return;
    x = ux;
    y = uy;
}

// The region number appears only with the cheat menu on, and then needs either the full reveal or
// a nonzero debug word.
void append_debug_region(u16 s, i16 cx, i16 cy) {
    if (cheat_menu_on() && (reveal_all() || ds_read16(PANEL_DEBUG_WORD) != 0)) {
        append(s, " ");
        append_number(s, call_map_region(cx, cy));
    }
}

void append_moves(u16 s, i16 unit) {
    // Movement is counted in thirds of a point. With 7 thirds granted and 3 used, 4 are left,
    // printed as "1 1/3". The clamp covers a unit that has used more than its type now grants.
    i16 left =
        static_cast<i16>(call_unit_movement_points(unit) - unit_moves_used(static_cast<u16>(unit)));
    if (left < 0) left = 0;
    call_text_append_table_string(s, ds_read16(PANEL_MOVES_LABEL));
    append(s, " ");
    // Less than one whole point prints without a leading zero: 2 left gives "2/3". Zero fails the
    // second test and falls through to print "0".
    if (left <= 2 && left % 3 != 0) {
        append_number(s, left % 3);
        append(s, "/3");
        return;
    }
    append_number(s, left / 3);
    if (left % 3 != 0) {
        append(s, " ");
        append_number(s, left % 3);
        append(s, "/3");
    }
}

void append_route_number(u16 s, u16 u) {
    // The low four bits of the specialty byte hold the route counted from 0, while players see it
    // counted from 1: a stored 2 prints as 3.
    append_number(s, (unit_specialty(u) & 0x0F) + 1);
}
void append_target(u16 s, u16 u) {
    call_text_append_tile_location(s, unit_target_x(u), unit_target_y(u), unit_nation(u), 1);
}

// The selected unit's orders: the name, and the route or the go-to target.
void append_orders(u16 s, u16 u) {
    const u8 orders = unit_orders(u);
    call_text_append_table_string(s, ds_read16(static_cast<u16>(NAMES_ORDER_NAMES + 2 * orders)));
    append(s, " ");
    if (orders == UNIT_ORDERS_TRADE_ROUTE) {
        append_route_number(s, u);
        append(s, " (");
        append_target(s, u);
        append(s, ")");
    } else if (orders == UNIT_ORDERS_GO_TO) {
        append_target(s, u);
    }
}

// A listed unit's orders: the target of a route or a go-to, else the name; the route number.
void append_listed_orders(u16 s, u16 u) {
    const u8 orders = unit_orders(u);
    // These orders show where the unit is heading in place of the order's name, since a listed
    // entry has a single short line for them.
    if (orders == 2 || orders == 3 || orders == 11 || orders == 12)
        append_target(s, u);
    else
        call_text_append_table_string(s,
                                      ds_read16(static_cast<u16>(NAMES_ORDER_NAMES + 2 * orders)));
    if (orders == UNIT_ORDERS_TRADE_ROUTE) {
        append(s, " (");
        append_route_number(s, u);
        append(s, ")");
    }
}

// The selected unit: icon, moves, position, nation and type, specialty, tools or treasure, orders.
void draw_selected_unit(const pen &p, i16 unit, i16 cx, i16 cy) {
    const u16 u = static_cast<u16>(unit);
    // The icon's top row is kept because the text beside it moves the pen. The two lines at x + 18
    // share the icon's height, and the pen is then set to 18 rows below icon_y however tall the
    // font is.
    const i16 x = p.x(), icon_y = p.y();
    call_unit_draw(u, 0, static_cast<u16>(x), 100, 16, static_cast<u16>(icon_y));
    p.down(2);
    append_moves(p.clear(), unit);
    p.draw(static_cast<i16>(x + 18), p.y());
    p.down(line_step());
    call_status_panel_append_position(p.clear());
    append_debug_region(p.text(), cx, cy);
    p.draw(static_cast<i16>(x + 18), p.y());
    p.set_y(static_cast<i16>(icon_y + 18));
    // s remains valid for all the lines below, as each p.clear() returns this same address. The
    // later appends to s therefore write into the freshly cleared buffer.
    const u16 s = p.clear();
    if (cheat_menu_on() && reveal_all()) {
        append_number(s, unit);
        append(s, " ");
    }
    call_text_append_table_string(
        s, ds_read16(static_cast<u16>(PANEL_NATION_ADJECTIVES + 2 * unit_nation(u))));
    append(s, " ");
    call_text_append_table_string(s, unit_type_record_name(unit_type(u)));
    p.line();
    // A negative job means there is no specialty line to print.
    if (call_unit_job(unit) >= 0) {
        call_text_append_unit_specialty(p.clear(), u, 1);
        p.highlighted_line();
    }
    if (unit_type(u) == TYPE_PIONEER) {
        append(p.clear(), "(");
        append_number(s, unit_tools(u));
        append(s, " ");
        call_text_append_table_string(s, ds_read16(NAMES_GOODS + 2 * GOODS_TOOLS));
        append(s, ")");
        p.highlighted_line();
    }
    if (unit_type(u) == TYPE_TREASURE) {
        append(p.clear(), "(");
        call_text_append_table_string(s, ds_read16(PANEL_GOLD_LABEL));
        append(s, " ");
        // The treasure's value is kept in the specialty field in hundreds: 25 stands for 2500
        // gold.
        append_number(s, static_cast<long>(unit_specialty(u)) * 100);
        append(s, ")");
        p.highlighted_line();
    }
    append_orders(p.clear(), u);
    p.highlighted_line();
}

void draw_land_features(const pen &p, i16 cx, i16 cy, bool visible) {
    // An unseen tile gets one line and nothing more, so terrain, rivers, roads, resources and
    // rumours don't leak to a player who hasn't explored it.
    if (!visible) {
        call_status_panel_redraw_feature_line(FEATURE_UNEXPLORED, p.xw(), p.yw());
        return;
    }
    i16 t = static_cast<i16>(call_map_terrain_type(cx, cy));
    // Ocean outside region 1 is passed on as -1, which reaches the terrain name helper as 0xFFFF,
    // so that it can be told from the ocean of region 1.
    if (t == TERRAIN_OCEAN && call_map_region(cx, cy) != 1) t = -1;
    call_status_panel_draw_terrain_line(t, p.xw(), p.yw());
    const u8 raw = map_tile_terrain(cx, cy);
    // Bit 0x40 marks a river and 0x80 then tells major from minor. Bit 0x80 alone draws no line
    // here.
    if (raw & 0x40)
        call_status_panel_redraw_feature_line(
            (raw & 0x80) ? FEATURE_MAJOR_RIVER : FEATURE_MINOR_RIVER, p.xw(), p.yw());
    const u8 flags = call_map_flags(cx, cy);
    // Each call clears the pen's buffer, draws one "(name)" line and moves down, so a tile with
    // several features gets them one below the other.
    auto bracketed = [&](u16 entry) {
        append(p.clear(), "(");
        call_text_append_table_string(p.text(), entry);
        append(p.text(), ")");
        p.line();
    };
    // Either of two flag bits is enough for the road line, so a tile with both still shows it
    // once.
    if (flags & 0x0A) bracketed(label(LABEL_ROAD));
    if (flags & 0x40) bracketed(label(LABEL_PLOWED));
    const u16 r = call_map_special_resource(cx, cy);
    if (r != 0xFFFF) bracketed(ds_read16(static_cast<u16>(NAMES_RESOURCES + 2 * r)));
    if (call_map_has_rumour(cx, cy) != 0) bracketed(label(LABEL_RUMOUR));
}

void draw_colony(const pen &p, i16 c, i16 viewing) {
    const u16 cu = static_cast<u16>(c);
    // Makes c the selected colony for the rest of the game code as well. draw_keeping_the_game
    // puts the earlier selection back when that matters.
    call_colony_select(c);
    const i16 x = p.x();
    call_colony_draw(cu, static_cast<u16>(x + 2), static_cast<u16>(p.y()), 0, 0, 100, screen());
    call_status_panel_text_draw(near_text(colony_name_offset(cu)), static_cast<u16>(x + 20),
                                static_cast<u16>(p.y() + 10));
    p.down(static_cast<i16>(font_height() + 17));
    // The picture and name are for anyone who knows the colony. Its stock and wanted goods are for
    // the owner, or for everyone under the full reveal.
    if (colony_nation(cu) != static_cast<u8>(viewing) && !reveal_all()) return;
    const far_pointer sheet = ds_read_far(ICONS_SHEET);
    const i16 icon_height = static_cast<i16>(sprite_height(sheet, ICON_GOODS));
    // Sixteen sort keys of two bytes each, followed at 32 by sixteen goods numbers of one byte,
    // which makes 48 bytes.
    stack_frame order(48);
    const u16 keys = order.at(0), goods = order.at(32);
    const u8 n = colony_nation(cu);
    for (u16 g = 0; g < 16; ++g) {
        const i16 stock = colony_stock(cu, g);
        // The key ranks goods by selling value: the owner nation's price times 16, times the stock
        // up to 100. Price 5 with 60 in stock gives 4800, and price 4 with 250 gives 6400. Horses
        // below 150 get 0, and tools and muskets get just their capped stock, so they rank behind
        // goods with a price. At price 40 the largest key is 64000, which still fits the 16-bit
        // word.
        u16 key = static_cast<u16>(ds_read8(static_cast<u16>(PANEL_SELL_PRICES + 16 * n + g)) * 16);
        if (g == GOODS_HORSES && stock < 150) key = 0;
        if (g == GOODS_TOOLS || g == GOODS_MUSKETS) key = 1;
        key = static_cast<u16>(key * static_cast<u16>(std::min<i16>(stock, 100)));
        ds_write16(static_cast<u16>(keys + 2 * g), key);
        ds_write8(static_cast<u16>(goods + g), static_cast<u8>(g));
    }
    // The goods bytes are moved along with their keys, so afterwards goods[i] names the goods that
    // key i belongs to.
    call_sort_keys_with_bytes(16, order.far(0), order.far(32));
    u16 at = call_status_panel_text_draw(call_string_table_entry_far(ds_read16(PANEL_GOODS_LABEL)),
                                         static_cast<u16>(x), static_cast<u16>(p.y() + 2));
    at = static_cast<u16>(at + 1);
    int drawn = 0;
    // Reads the sorted list from its end and stops after five icons. Goods with no stock are
    // passed over without counting towards the five.
    for (int i = 15; i >= 0 && drawn < 5; --i) {
        const u8 g = ds_read8(static_cast<u16>(goods + i));
        const i16 stock = colony_stock(cu, g);
        if (stock <= 0) continue;
        const u16 icon = static_cast<u16>(ICON_GOODS + g + (stock < 100 ? 16 : 0));
        call_sprite_draw(icon, at, SCREEN_SURFACE, static_cast<u16>(p.y()), sheet);
        // The next icon starts one pixel after this one, by the width of the icon really drawn,
        // since full and partial icons need not be equally wide.
        at = static_cast<u16>(at + sprite_width(sheet, icon) + 1);
        ++drawn;
    }
    if (drawn > 0) p.down(static_cast<i16>(icon_height + 1));
    // Read as a signed byte: a negative value means that no cargo is wanted, and it must be ruled
    // out before it is added to the icon number.
    const i8 wanted = static_cast<i8>(ds_read8(colony_field(cu, COLONY_WANTED_CARGO)));
    if ((static_cast<i16>(ds_read16(PANEL_DEBUG_WORD)) < 0 && !reveal_all()) || wanted < 0) return;
    const u16 end = call_status_panel_text_draw(call_string_table_entry_far(label(LABEL_WANTS)),
                                                static_cast<u16>(x), static_cast<u16>(p.y() + 2));
    call_sprite_draw(static_cast<u16>(ICON_GOODS + wanted), static_cast<u16>(end + 1),
                     SCREEN_SURFACE, static_cast<u16>(p.y()), sheet);
    p.down(static_cast<i16>(icon_height + 1));
}

void draw_village(const pen &p, i16 v, i16 viewing) {
    const u16 vu = static_cast<u16>(v);
    const i16 x = p.x();
    call_village_draw(vu, static_cast<u16>(x), static_cast<u16>(p.y()), 100, screen());
    // Tribes are nations 4 and up, while the tribe tables count from 0: nation 6 is tribe 2.
    const u16 tribe = static_cast<u16>(village_nation(vu) - 4);
    call_status_panel_text_draw(call_string_table_entry_far(ds_read16(
                                    static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * tribe))),
                                static_cast<u16>(x + 20), static_cast<u16>(p.y() + 4));
    // A capital and any other village are named by the tribe's level.
    const u16 kind = ds_read16(
        static_cast<u16>(NAMES_VILLAGE_LEVELS + NAMES_VILLAGE_LEVEL_SIZE * tribe_level(tribe) + 2));
    call_status_panel_text_draw(call_string_table_entry_far(kind), static_cast<u16>(x + 20),
                                static_cast<u16>(p.y() + 10));
    p.down(static_cast<i16>(font_height() + 17));
    // A negative byte means no mission. Otherwise the low four bits are the nation that owns it
    // and 0x10 marks an expert: 0x12 is an expert mission of nation 2. Only that nation reads the
    // expert label; any other viewer reads the owner's people name, so the expert stays hidden
    // from rivals.
    const i8 mission = static_cast<i8>(village_mission(vu));
    if (mission >= 0) {
        const u16 s = p.clear();
        const i16 owner = mission & 0x0F;
        if (owner == viewing && (mission & 0x10))
            call_text_append_table_string(s, label(LABEL_EXPERT));
        else
            call_text_append_table_string(s, call_nation_people_name(owner));
        append(s, " ");
        call_text_append_table_string(s, label(LABEL_MISSION));
        p.line();
    }
    // A negative result means that no nation stands out as a threat, and the line is left out.
    const i16 fearful = call_village_most_threatening_nation(v, 0);
    if (fearful >= 0) {
        const u16 s = p.clear();
        call_text_append_table_string(s, label(LABEL_FEARFUL));
        append(s, " ");
        call_text_append_table_string(s, call_nation_people_name(fearful));
        p.line();
    }
}

// One unit of the cursor's stack: icon, what it is or carries, and its orders.
void draw_listed_unit(const pen &p, i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 x = p.x(), y = p.y();
    call_unit_draw(u, 0, static_cast<u16>(x), 100, 16, static_cast<u16>(y));
    const u8 type = unit_type(u);
    const u16 s = p.clear();
    bool text = true;
    // By default the orders' last row falls within the 16 pixels of the icon. Only the cargo case
    // below moves them.
    i16 orders_y = static_cast<i16>(y + 16 - font_height());
    if (type == TYPE_PIONEER) {
        if (unit_specialty(u) == 20) {
            call_text_append_table_string(s, label(LABEL_EXPERT));
            append(s, " ");
        }
        append_number(s, unit_tools(u));
        append(s, " ");
        call_text_append_table_string(s, ds_read16(NAMES_GOODS + 2 * GOODS_TOOLS));
    } else if (type == TYPE_TREASURE) {
        call_text_append_table_string(s, ds_read16(PANEL_GOLD_LABEL));
        append(s, " ");
        append_number(s, static_cast<long>(unit_specialty(u)) * 100);
    } else if (unit_type_record_holds(type) != 0) {
        // The goods icons are taller than the first line: a row of them from the entry's top,
        // and the orders below it on the entry's last rows, so that neither covers the other.
        const bool cargo = unit_holds_used(u) != 0;
        call_status_panel_draw_cargo(unit, static_cast<u16>(x + 18),
                                     static_cast<u16>(cargo ? y : y + 4));
        if (cargo) {
            const i16 icons = static_cast<i16>(sprite_height(ds_read_far(ICONS_SHEET), ICON_GOODS));
            // With a font of 6 and icons of 11 pixels the orders may start between y + 10 and y +
            // 12, and y + 11 is taken. The upper limit keeps them inside the 18 rows of the entry,
            // so they can't run into the next unit.
            orders_y = std::clamp(static_cast<i16>(y + icons), orders_y,
                                  static_cast<i16>(y + 18 - font_height()));
        }
        // The cargo icons take the place of the first text line, and the buffer is still empty.
        text = false;
    } else if (call_unit_job(unit) < 0) {
        call_text_append_table_string(s, unit_type_record_name(type));
    } else {
        call_text_append_unit_specialty(s, u, 0);
    }
    if (text) p.draw_highlighted(static_cast<i16>(x + 18), static_cast<i16>(y + 4));
    // The buffer is used again for the orders, which is why the first line had to be drawn before
    // this.
    const u16 o = p.clear();
    if (cheat_menu_on() && reveal_all()) {
        append_number(o, unit);
        append(o, " ");
    }
    append_listed_orders(o, u);
    p.draw_highlighted(static_cast<i16>(x + 18), orders_y);
    // Each entry takes 18 rows whatever it holds.
    p.down(18);
}

} // namespace

u16 status_panel_text_draw(far_pointer text, u16 x, u16 y) {
    return call_tiny_text_draw(text, x, y);
}

u16 status_panel_text_draw_colored(far_pointer text, u16 x, u16 y, u16 colour) {
    return call_tiny_text_draw_colored(text, x, y, colour);
}

// Works out the described tile itself and doesn't take it from the caller, so it agrees with
// status_panel_draw_contents as long as the selection and the cursor don't change during the
// drawing.
u16 status_panel_append_position(u16 s) {
    i16 x = 0, y = 0;
    described_tile(x, y);
    call_text_append_table_string(s, ds_read16(PANEL_AT_LABEL));
    append(s, " (");
    append_number(s, x);
    append(s, ", ");
    append_number(s, y);
    append(s, ")");
    return s;
}

// x and y are the data segment offsets of the position words, not coordinates. The y word is moved
// one line down at the end, so a caller can draw several lines in a row by passing the same two
// offsets.
void status_panel_draw_line(u16 drawer, u16 value, u16 x, u16 y) {
    stack_frame text(ROW_BYTES);
    const u16 s = text.at();
    ds_write8(s, 0);
    append(s, "(");
    if (drawer == PANEL_LINE_TERRAIN)
        call_text_append_terrain_name(s, value);
    else
        call_text_append_table_string(s, ds_read16(static_cast<u16>(NAMES_OTHER + 2 * value)));
    append(s, ")");
    call_status_panel_text_draw(text.far(), ds_read16(x), ds_read16(y));
    ds_write16(y, static_cast<u16>(ds_read16(y) + line_step()));
}

void status_panel_draw_terrain_line(i16 terrain, u16 x, u16 y) {
    panel_redirect redirect;
    call_status_panel_draw_line(PANEL_LINE_TERRAIN, static_cast<u16>(terrain), x, y);
}

void status_panel_draw_feature_line(u16 code, u16 x, u16 y) {
    panel_redirect redirect;
    call_status_panel_draw_line(PANEL_LINE_FEATURE, code, x, y);
}

// Like status_panel_draw_feature_line but without a redirection of its own. When the panel is
// drawn through status_panel_draw, that caller's redirection already covers it.
void status_panel_redraw_feature_line(u16 code, u16 x, u16 y) {
    call_status_panel_draw_line(PANEL_LINE_FEATURE, code, x, y);
}

// The single entry for another nation's stack. Position words are used as in
// status_panel_draw_line, with a step of 18 rows.
void status_panel_draw_unit_line(i16 unit, u16 x, u16 y) {
    const u16 u = static_cast<u16>(unit);
    const u16 at_x = ds_read16(x), at_y = ds_read16(y);
    call_unit_draw(u, 0xA0, at_x, 100, 16, at_y);
    // A privateer is shown by type alone, so its owner stays unknown to the viewer.
    if (unit_type(u) != TYPE_PRIVATEER)
        call_status_panel_text_draw(
            call_string_table_entry_far(call_nation_adjective(unit_nation(u))),
            static_cast<u16>(at_x + 18), static_cast<u16>(at_y + 4));
    call_status_panel_text_draw(call_string_table_entry_far(unit_type_record_name(unit_type(u))),
                                static_cast<u16>(at_x + 18), static_cast<u16>(at_y + 10));
    ds_write16(y, static_cast<u16>(at_y + 18));
}

// Copies the 79 by 150 pixels inside the frame. The frame that status_panel_draw_background draws
// from column 240 and row 49 lies outside this rectangle.
void status_panel_show() {
    panel_redirect redirect;
    call_screen_show_rectangle(241, 50, 241, 150, 79, 50);
}

void status_panel_draw_contents(u16 show, u16 other_turn) {
    call_status_panel_draw_background();
    i16 cx = 0, cy = 0;
    described_tile(cx, cy);
    const i16 stack = call_unit_stack_at(cx, cy);
    // Sorting comes before the lookup of the first unit, because it can change which unit heads
    // the stack. It alters the game's own unit list, not a copy.
    if (stack >= 0) call_unit_stack_sort(stack, 0);
    const i16 first = stack >= 0 ? call_unit_first_on_tile(stack) : -1;
    const i16 viewing = game_header_viewing_nation();
    bool visible = true;
    if (viewing <= 3)
        visible = (map_tile_visibility(cx, cy) & (1u << (4 + viewing))) != 0 || reveal_all();
    const pen p;
    ds_write16(p.xw(), PANEL_TEXT_X);
    p.set_y(PANEL_TEXT_Y);

    u16 s = p.clear();
    call_text_append_table_string(
        s, ds_read16(static_cast<u16>(NAMES_SEASONS + 2 * game_header_season())));
    append(s, " ");
    append_number(s, game_header_year());
    p.line();
    s = p.clear();
    call_text_append_table_string(s, ds_read16(PANEL_GOLD_LABEL));
    append(s, " ");
    // During another nation's turn the human player's gold and tax are shown, so a rival's never
    // appear. In that case the whole tile part below is skipped too.
    const i16 payer = other_turn != 0 ? game_header_human_nation() : viewing;
    call_text_append_nation_gold(static_cast<u16>(payer), s);
    append(s, "  ");
    call_text_append_table_string(s, ds_read16(PANEL_TAX_LABEL));
    append(s, " ");
    append_number(s, nation_tax_rate(static_cast<u16>(payer)));
    append(s, "%");
    p.line();

    if (other_turn == 0) {
        p.down(half_step());
        const i16 selected = map_screen_word(MAP_SCREEN_SELECTED_UNIT);
        // A selection beyond the table (its last unit was destroyed) shows no unit: the record
        // there is a left-over.
        const bool unit_part = !map_screen_in_view_mode() && selected >= 0 &&
                               selected < game_header_unit_count() &&
                               (unit_nation(static_cast<u16>(selected)) == viewing || reveal_all());
        if (unit_part) {
            draw_selected_unit(p, selected, cx, cy);
        } else {
            call_status_panel_append_position(p.clear());
            append_debug_region(p.text(), cx, cy);
            p.line();
            if (visible && call_map_is_water(cx, cy) == 0) {
                s = p.clear();
                const u8 holder = call_map_occupant_nation(cx, cy);
                // Both values mean that nobody holds the tile. From 4 to 11 the holder is a tribe,
                // and what remains is looked up as a player's country.
                if (holder == 0xFF || holder == 0x0F) {
                    call_text_append_table_string(s, label(LABEL_WILDERNESS));
                } else if (holder >= 4 && holder <= 11) {
                    call_text_append_table_string(
                        s, ds_read16(
                               static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * (holder - 4))));
                    append(s, " ");
                    call_text_append_table_string(s, label(LABEL_LAND));
                } else {
                    // The country name is a text of the player's record, not a string number.
                    call_crt_strcat(s, call_player_country_name(holder));
                }
                p.line();
            }
        }
        draw_land_features(p, cx, cy, visible);
        p.down(half_step());
        if (unit_part) {
            const u16 su = static_cast<u16>(selected);
            // The selected unit's cargo is drawn here since the stack list below leaves that unit
            // out.
            if (unit_type_record_holds(unit_type(su)) != 0 && unit_holds_used(su) != 0) {
                const u16 end = call_status_panel_text_draw(
                    call_string_table_entry_far(ds_read16(PANEL_WITH_LABEL)),
                    static_cast<u16>(p.x()), static_cast<u16>(p.y() + 2));
                call_status_panel_draw_cargo(selected, static_cast<u16>(end + 1),
                                             static_cast<u16>(p.y()));
                p.down(static_cast<i16>(sprite_height(ds_read_far(ICONS_SHEET), ICON_GOODS) + 1));
            }
        }
        if (visible) {
            const i16 c = call_colony_at(cx, cy);
            if (c >= 0 && call_colony_known_to_nation(c, viewing) != 0) {
                draw_colony(p, c, viewing);
            } else if (c < 0) {
                const i16 v = call_village_at(cx, cy);
                if (v >= 0) draw_village(p, v, viewing);
            }
        }
        if (first >= 0) {
            const u16 fu = static_cast<u16>(first);
            if (unit_nation(fu) == viewing || reveal_all()) {
                // The step count bounds the walk, so a chain of units that ran in a circle
                // couldn't hang the drawing.
                for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
                     u = unit_next(static_cast<u16>(u)), ++walked) {
                    // Already described at the top of the panel. In view mode that part isn't
                    // drawn, so the unit is listed like the others.
                    if (!map_screen_in_view_mode() && u == selected) continue;
                    // Checked before each entry: one that starts just above the limit is still
                    // drawn in full, and the first that would start at or past it is replaced by
                    // the label.
                    if (p.y() >= PANEL_LIST_END) {
                        call_status_panel_text_draw(call_string_table_entry_far(label(LABEL_MORE)),
                                                    static_cast<u16>(p.x()),
                                                    static_cast<u16>(p.y()));
                        break;
                    }
                    draw_listed_unit(p, u);
                }
            } else if (viewing >= 0 && viewing <= 3 &&
                       (unit_nation_seen_by(fu) & (1u << (4 + viewing))) != 0) {
                call_status_panel_draw_unit_line(first, p.xw(), p.yw());
            }
        }
        p.down(line_step());
        if (ds_read8(PANEL_DEBUG_DETAIL) & 1) {
            for (i16 t = 0; t < 8; ++t) {
                call_tribe_select(t);
                // The flags byte's top bit, read as a sign, takes the tribe off this debug list.
                if (static_cast<i8>(tribe_flags(static_cast<u16>(t))) < 0) continue;
                s = p.clear();
                call_text_append_table_string(
                    s, ds_read16(static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * t + 2)));
                append(s, " ");
                append_number(s, call_tribe_alarm(t, viewing));
                p.line();
            }
        }
    }
    if (map_screen_word(MAP_SCREEN_END_OF_TURN) != 0) {
        // The row follows the last section but is held to 198 less the font height, so with a
        // 6-pixel font it is at most 192 and the text ends above row 200. It is stored before the
        // call so that the row is in place when the line is drawn.
        ds_write16(SIDE_PANEL_END_OF_TURN_ROW,
                   static_cast<u16>(std::min<i16>(p.y(), static_cast<i16>(198 - font_height()))));
        call_status_panel_draw_end_of_turn(0);
    }
    if (show != 0) call_status_panel_show();
}

void status_panel_draw(u16 show) {
    {
        // The inner block ends the redirection before the count below is read. Otherwise the
        // panel's own redirection would be counted and the wide part would never run.
        panel_redirect redirect;
        call_status_panel_draw_contents(show, 0);
    }
    // A count other than 0 means that a caller, such as screen_redraw_all, has its own redirection
    // in force; the tiles and the copying are then left alone.
    if (!wide_mode_is_on() || wide_redirection_count() != 0) return;
    status_panel_fill_tiles();
    if (show == 0) return;
    // The panel's lower part below the classic screen reaches the display too.
    const int p = wide_panel_x(), width = wide_plane_width(), height = wide_plane_height();
    surface_view plane{};
    surface_view_from(&plane, {static_cast<u16>(height), static_cast<u16>(width),
                               HOST_BUFFER_WIDE_PLANE0, SURFACE_HOST_SEGMENT});
    wide_surface_blit(&plane, p, 200, p, 200, width - p, height - 200);
}

namespace {

// The map screen is the screen shown: the screen is set up (it has its surface), neither the
// colony screen nor Europe stands over it, and no AI trial runs (nobody watches one).
bool map_screen_shown() {
    const dos_surface_value s = screen();
    if (s.segment == 0 && s.offset == 0) return false;
    if (ds_read16(MAP_VIEW_COLONY_SCREEN_OPEN) != 0 || ds_read16(ES_OPEN) != 0) return false;
    return call_ai_trial_settings() == 0;
}

// The panel drawn and shown in the middle of a move or a battle, where the game draws none. The
// panel's drawing sorts the described tile's stack and selects its colony (and, with the debug
// detail, each tribe): all of that is put back as it was, so that the move or the battle goes
// on from the same state.
void draw_keeping_the_game() {
    i16 x = 0, y = 0;
    described_tile(x, y);
    const bool inner = call_map_is_inner_tile(x, y) != 0;
    // Tile layers are read, and later written back, only for an inner tile. The zeros are
    // placeholders that never reach the map.
    const u8 flags = inner ? map_tile_flags(x, y) : 0,
             occupation = inner ? map_tile_occupation(x, y) : 0;
    const u16 units = static_cast<u16>(UNIT_RECORD_SIZE * game_header_unit_count());
    // The records of the whole table are copied, not just those on the tile, because sorting a
    // stack rewrites the links between units.
    std::vector<u8> records(units);
    for (u16 i = 0; i < units; ++i) records[i] = ds_read8(static_cast<u16>(UNIT_RECORDS + i));
    const u16 words[] = {SELECTED_COLONY_INDEX, SELECTED_COLONY_POINTER, COLONY_EMPTIED,
                         TRIBE_SELECTED_INDEX,  TRIBE_SELECTED_NATION,   TRIBE_SELECTED_POINTER};
    u16 kept[std::size(words)];
    for (std::size_t i = 0; i < std::size(words); ++i) kept[i] = ds_read16(words[i]);
    const u8 owned = ds_read8(SELECTED_COLONY_PLAYER_OWNED), reach = ds_read8(COLONY_REACH_VALID);

    call_status_panel_draw(1);

    for (u16 i = 0; i < units; ++i) ds_write8(static_cast<u16>(UNIT_RECORDS + i), records[i]);
    for (std::size_t i = 0; i < std::size(words); ++i) ds_write16(words[i], kept[i]);
    ds_write8(SELECTED_COLONY_PLAYER_OWNED, owned);
    // The colony's reach table stays valid unless the drawing computed it for another colony.
    ds_write8(COLONY_REACH_VALID, ds_read8(COLONY_REACH_VALID) != 0 ? 0 : reach);
    if (inner) {
        map_tile_set_flags(x, y, flags);
        map_tile_set_occupation(x, y, occupation);
    }
}

} // namespace

void status_panel_draw_for_unit(i16 unit) {
    // Redraws only for the unit the panel describes. The index is tested before unit_nation reads
    // its record, and the unit's nation must be both the one viewing and the one whose turn it is.
    if (unit < 0 || unit != map_screen_word(MAP_SCREEN_SELECTED_UNIT) ||
        map_screen_in_view_mode() || unit >= game_header_unit_count())
        return;
    const i16 viewing = game_header_viewing_nation();
    if (unit_nation(static_cast<u16>(unit)) != viewing || game_header_current_nation() != viewing)
        return;
    if (!map_screen_shown()) return;
    draw_keeping_the_game();
}

// Needs no unit, as a battle can involve any. The viewing number must be 0 to 3, one of the player
// nations.
void status_panel_draw_for_battle() {
    const i16 viewing = game_header_viewing_nation();
    if (viewing < 0 || viewing > 3 || !map_screen_shown()) return;
    draw_keeping_the_game();
}

void status_panel_draw_background() {
    {
        panel_redirect redirect;
        const u16 pattern = ds_read16(BACKGROUND_PATTERN_SURFACE);
        // A zero pointer means that no pattern is loaded, and a plain fill covers the same 79 by
        // 150 pixels.
        if (pattern != 0)
            call_surface_blit_tiled(screen(), dos_surface_read(DATA_SEGMENT, pattern), 241, 50, 79,
                                    150, 0, 0);
        else
            call_fill_rectangle(241, 50, 79, 34, 150, screen());
        call_draw_rectangle_outline(240, 49, 320, 0, 200, screen());
    }
    // Stands outside the block so that the classic panel's redirection has ended before the tiles
    // are filled.
    status_panel_fill_tiles();
}

void status_panel_draw_cargo(i16 unit, u16 x, u16 y) {
    panel_redirect redirect;
    const u16 u = static_cast<u16>(unit);
    // Held to UNIT_HOLDS_MAX because the two lists have room for exactly that many entries: a word
    // each for the weights, then a byte each for the hold numbers.
    const u16 count = std::min<u16>(unit_holds_used(u), UNIT_HOLDS_MAX);
    stack_frame lists(UNIT_HOLDS_MAX * 3);
    const u16 weights = lists.at(0), keys = lists.at(2 * UNIT_HOLDS_MAX);
    for (u16 s = 0; s < count; ++s) {
        const i16 t = call_unit_cargo_type(unit, static_cast<i16>(s));
        // The weight is the hold's amount times 16 times the selling price for the unit's nation:
        // 50 at price 5 gives 4000. Horses weigh only their amount, and tools and muskets weigh 0.
        // The sorted list is read from its start here, whereas draw_colony reads its own from the
        // end.
        u16 k = static_cast<u16>(
            16 * ds_read8(static_cast<u16>(PANEL_SELL_PRICES + 16 * unit_nation(u) + t)));
        if (t == GOODS_HORSES) k = 1;
        if (t == GOODS_TOOLS || t == GOODS_MUSKETS) k = 0;
        ds_write16(static_cast<u16>(weights + 2 * s),
                   static_cast<u16>(call_unit_cargo_amount(unit, static_cast<i16>(s)) * k));
        ds_write8(static_cast<u16>(keys + s), static_cast<u8>(s));
    }
    call_sort_keys_with_bytes(count, lists.far(0), lists.far(2 * UNIT_HOLDS_MAX));
    const far_pointer sheet = ds_read_far(ICONS_SHEET);
    for (u16 i = 0; i < count; ++i) {
        // The sorted bytes are hold numbers, not goods, so type and amount are fetched again
        // through the hold.
        const i16 slot = ds_read8(static_cast<u16>(keys + i));
        const u16 icon = static_cast<u16>(ICON_GOODS + call_unit_cargo_type(unit, slot) +
                                          (call_unit_cargo_amount(unit, slot) < 100 ? 16 : 0));
        call_sprite_draw(icon, x, SCREEN_SURFACE, y, sheet);
        x = static_cast<u16>(x + sprite_width(sheet, icon) + 1);
    }
}

// The profile slot of the whole redraw.
const char profile_name_screen_redraw_all[] = "screen_redraw_all";

// In a resizable window the first redraw enters the wide map mode and every later one follows
// the window's size; the planes are cleared and everything is drawn again.
void screen_redraw_all() {
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    switch (wide_mode_redraw_begin()) {
    case WIDE_REDRAW_CLEARED:
        wide_planes_clear();
        call_map_screen_redraw_panels();
        break;
    case WIDE_REDRAW_REDIRECTED:
        wide_redirect_push(0, 0, static_cast<u16>(wide_plane_width()),
                           static_cast<u16>(wide_plane_height()), 0xFFFF);
        call_map_screen_redraw_panels();
        wide_redirect_pop();
        break;
    case WIDE_REDRAW_PLAIN: call_map_screen_redraw_panels(); break;
    }
    profile_record(profile_name_screen_redraw_all, start);
}

// Every part is drawn with its show argument at 0 and the full 320 by 200 screen is copied once at
// the end, so no half-drawn state is seen. The status area is set first, back to the top seven
// rows.
void map_screen_redraw_panels() {
    call_status_set_area(0, 0, 320, 7);
    call_top_line_redraw(0);
    call_map_view_redraw(0);
    call_status_panel_draw(0);
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}
