/*
 * Paints the Europe screen panel by panel and counts the units standing in Europe. The market,
 * docks, sea, dock-unit and button routines each restore their own rectangle of background, draw
 * over it, and copy it to the visible screen only when show is nonzero. Ships and dock units are
 * found by walking the unit stack of the port tile, so a list index means the k-th match in that
 * walk. Slot helpers hand geometry back through data-segment addresses, and a counter word in
 * memory tells each drawn unit which slot is next. europe_count_units must run before the docks
 * are drawn, because they rely on the stored ship count and selection.
 */
#include "europe_draw.h"

#include "colony_screen_text.h"
#include "europe_screen_state.h"
#include "glue_colony_screen_layout.h"
#include "glue_draw.h"
#include "glue_error_report.h"
#include "glue_europe_draw.h"
#include "glue_font.h"
#include "glue_map_objects.h"
#include "glue_market.h"
#include "glue_picture.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_status_line.h"
#include "glue_text_file.h"
#include "glue_timer.h"
#include "glue_unit_cargo.h"
#include "glue_unit_table.h"
#include "unit.h"

namespace {

// Added to the clock count in europe_screen_redraw to form ES_BLINK_TIME.
constexpr u16 BLINK_TICKS = 20;
constexpr u8 COLOUR_CURSOR = 10, COLOUR_CURSOR_BRIGHT = 14, COLOUR_FRAME_PRESSED = 15;
constexpr u16 COLOUR_PRICES = 47, COLOUR_TEXT = 15;
constexpr u8 BUTTON_DARK = 48, BUTTON_LIGHT = 57;
constexpr u16 MISC_DUE_SHORTLY = 9, MISC_GOING_TO = 10, MISC_HARBOUR_EMPTY = 11, MISC_LOADING = 23,
              MISC_EXIT = 210;
constexpr u16 CTITLE_GOLD = 1, CTITLE_TAX = 9;
constexpr u16 MERCHANTMAN = 14;

// Reads the word as signed, so a stored -1 stays negative in comparisons.
i16 word_at(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
i16 icon_width(u16 icon) {
    return static_cast<i16>(sprite_width(es_icons(), icon));
}
void draw_icon(u16 icon, i16 x, i16 y) {
    call_sprite_draw(icon, static_cast<u16>(x), SCREEN_SURFACE, static_cast<u16>(y), es_icons());
}
i16 next_on_tile(i16 u) {
    return call_unit_next_on_tile(u);
}
// Goes by the holds of the unit's type, while is_dock_unit goes by the ship test. The two are not
// exact opposites: a type that has holds but is no ship passes both.
bool is_carrier(i16 u) {
    return es_type_holds(es_unit_type(u)) != 0;
}
bool is_dock_unit(i16 u) {
    return !es_is_ship_type(es_unit_type(u));
}
// The k-th unit of the port tile that passes the test, -1 when there are not that many.
template <typename Test> i16 nth_on_port(i16 k, Test test) {
    // k drops only when a unit passes the test, because && skips the decrement otherwise. With k =
    // 1 and the stack ship, soldier, ship, the first ship lowers k to 0, the soldier is passed
    // over and the second ship is returned. UNIT_WALK_MAX ends the walk even if the chain of units
    // loops back on itself.
    for (i16 u = call_unit_stack_at(es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = next_on_tile(u), ++walked)
        if (test(u) && k-- == 0) return u;
    return -1;
}
void draw_centered(colony_screen_text &t, i16 x, i16 w, i16 y) {
    call_tiny_text_draw_centered(t.far(), static_cast<u16>(x), static_cast<u16>(w),
                                 static_cast<u16>(y), COLOUR_TEXT);
}
// The ship-cargo icon over a ship drawn large in a box at sea or on the docks.
void cargo_over_ship(i16 unit, i16 x, i16 y) {
    // Only the first hold is looked at, so a mixed cargo is shown by the goods of hold 0. Units
    // that are not ships, ships with no used holds and a negative cargo type draw nothing.
    if (!es_is_ship_type(es_unit_type(unit))) return;
    if (ds_read8(es_unit_at(unit, UNIT_HOLDS_USED)) == 0) return;
    const i16 g = call_unit_cargo_type(unit, 0);
    if (g >= 0) draw_icon(static_cast<u16>(ES_ICON_GOODS + g), x, y);
}

} // namespace

// The picture goes into the background surface, not onto the screen. It becomes visible when
// europe_screen_draw restores from that surface, which is why europe_screen_reload calls the two
// in this order.
void europe_load_picture() {
    if (call_picture_load_into_surface(ES_PICTURE_NAME,
                                       dos_surface_read(DATA_SEGMENT, BACKGROUND_SURFACE), 1) != 0)
        call_error_report(static_cast<u16>(-83), 2, 43, 0, 0);
}

// Everything is drawn with show 0 and then copied once as a full 320 by 200 rectangle, so no
// half-drawn state appears. The restored area starts at row 8, leaving the rows above to the title
// line. The count has to come before the docks, and it also puts the ship cursor and the selected
// ship back to 0, so a full draw loses the player's selection.
void europe_screen_draw() {
    call_screen_restore_background(0, 8, 320, 192);
    call_europe_count_units();
    call_europe_screen_draw_market(0);
    call_europe_screen_show_title(0);
    call_europe_screen_draw_docks(0);
    call_europe_screen_draw_ships_at_sea(0);
    call_europe_screen_draw_dock_units(0);
    call_europe_screen_draw_buttons(0);
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}

void europe_screen_reload() {
    call_europe_load_picture();
    call_europe_screen_draw();
}

// The light refresh after an action: it neither recounts units nor touches the sea boxes and
// buttons. The blink phase is set to 1 before drawing so that the focused cursor shows bright at
// once, and the blink time is then set afresh from the current clock.
void europe_screen_redraw() {
    es_set(ES_BLINK_PHASE, 1);
    call_europe_screen_draw_docks(1);
    call_europe_screen_draw_market(1);
    call_europe_screen_show_title(1);
    call_europe_screen_draw_dock_units(1);
    ds_write32(ES_BLINK_TIME, static_cast<u32>(static_cast<i32>(call_clock_ticks()) + BLINK_TICKS));
}

// Flips the phase and repaints just the panel that holds the focus, since the other panels ignore
// the phase. The market is left alone while ES_HOVER_FLAG is set, because its cursor does not
// blink in that state.
void europe_screen_blink() {
    es_set(ES_BLINK_PHASE, es_word(ES_BLINK_PHASE) == 0 ? 1 : 0);
    switch (es_word(ES_FOCUS)) {
    case 2: call_europe_screen_draw_dock_units(1); break;
    case 1: call_europe_screen_draw_docks(1); break;
    case 0:
        if (ds_read8(ES_HOVER_FLAG) == 0) call_europe_screen_draw_market(1);
        break;
    default: break;
    }
}

// Composes the whole line in one 80-byte text and leaves the drawing to call_status_draw. Unlike
// the panels, it restores no background itself and passes show on.
void europe_screen_show_title(u16 show) {
    const u16 n = static_cast<u16>(es_power());
    const u16 record = es_record();
    colony_screen_text t(80);
    t.add_entry(es_label(NAMES_HOME_PORT, n));
    t.add(", ");
    t.add_entry(es_label(NAMES_COUNTRY, n));
    t.add(".  ");
    t.add_entry(es_label(NAMES_SEASONS, ds_read16(0x538C)));
    t.add(", ");
    t.add_number(static_cast<i16>(ds_read16(0x538A)));
    t.add(".  ");
    t.add_entry(es_label(NAMES_LABELS_CTITLE, CTITLE_TAX));
    t.add_number(ds_read8(static_cast<u16>(record + NATION_TAX_RATE)));
    t.add("%  ");
    t.add_entry(es_label(NAMES_LABELS_CTITLE, CTITLE_GOLD));
    t.add(" ");
    // Read as four bytes, so amounts above 65535 print whole.
    t.add_number(static_cast<i32>(ds_read32(static_cast<u16>(record + 42))));
    t.add("$");
    call_status_draw(show, t.far());
}

// Sixteen cells of 19 pixels start at x = 1, so the last one begins at 286 and its frame ends at
// 304, just left of the exit label at 306. The whole strip is restored each time, which also
// removes the frame from the previous cursor cell.
void europe_screen_draw_market(u16 show) {
    call_screen_restore_background(0, 179, 320, 21);
    const u16 cursor = ds_read8(ES_MARKET_CURSOR);
    for (u16 g = 0; g < 16; ++g) {
        const i16 cell = static_cast<i16>(1 + 19 * g);
        const u16 icon = static_cast<u16>(ES_ICON_GOODS + g);
        draw_icon(icon, static_cast<i16>(cell + 9 - (icon_width(icon) >> 1)), 181);
        colony_screen_text prices(16);
        // The sell price stands before the slash, the buy price after it.
        prices.add_number(call_european_market_sell_price(static_cast<i16>(g)));
        prices.add("/");
        prices.add_number(call_european_market_buy_price(static_cast<i16>(g)));
        const i16 w =
            static_cast<i16>(call_font_text_width(0, prices.far(), ds_read_far(TINY_FONT)));
        // Centred on the cell's middle at cell + 9, with half the width rounded up: a text 11 wide
        // starts at cell + 3.
        call_tiny_text_draw_colored(prices.far(), static_cast<u16>(cell + 9 - ((w + 1) >> 1)), 194,
                                    COLOUR_PRICES);
        // Drawn after the goods icon so that it lies on top.
        if (call_european_market_boycotted(static_cast<i16>(g)) != 0)
            draw_icon(ES_ICON_BOYCOTT, static_cast<i16>(cell + 5), 184);
        if (g == cursor) {
            // A held button brightens the frame only for press kind 0. The focus test comes second
            // and can still brighten it, but only in blink phase 1 and with no hover.
            u8 colour = COLOUR_CURSOR;
            if (es_button_held())
                colour = es_word(ES_PRESS_KIND) == 0 ? COLOUR_CURSOR_BRIGHT : COLOUR_CURSOR;
            if (es_word(ES_FOCUS) == 0 && es_word(ES_BLINK_PHASE) == 1 &&
                ds_read8(ES_HOVER_FLAG) == 0)
                colour = COLOUR_CURSOR_BRIGHT;
            // The right edge of one cell and the left edge of the next fall on the same column:
            // cell 0 ends at 19 and cell 1 starts there.
            es_outline(static_cast<i16>(cell - 1), 179, static_cast<i16>(cell + 18), 199, colour);
        }
    }
    call_tiny_text_draw_colored(call_string_table_entry_far(es_misc(MISC_EXIT)), 306, 179,
                                COLOUR_TEXT);
    if (show != 0) call_screen_show_rectangle(0, 179, 0, 21, 320, 179);
}

// Shows the ships in port as a row of slots and, below them, the six holds of the selected ship.
// It takes ES_SHIPS as given and does not count again.
void europe_screen_draw_docks(u16 show) {
    call_screen_restore_background(143, 118, 81, 60);
    // The slot helper writes to data-segment addresses, so the results need room in this frame and
    // are read back with word_at.
    stack_frame hold(8); // x, y, width, height
    auto hold_at = [&](i16 s, i16 &x, i16 &y) {
        call_europe_cargo_slot_position(s, hold.at(0), hold.at(2), hold.at(4), hold.at(6));
        x = word_at(hold.at(0));
        y = word_at(hold.at(2));
    };
    const i16 ships = es_word(ES_SHIPS);
    if (ships <= 0) {
        colony_screen_text t(80);
        t.add_entry(es_misc(MISC_HARBOUR_EMPTY));
        draw_centered(t, 143, 81, 120);
        // With no ship in port, all six holds are drawn closed.
        for (i16 s = 0; s < 6; ++s) {
            i16 x, y;
            hold_at(s, x, y);
            draw_icon(ES_ICON_CLOSED_HOLD, x, y);
        }
    } else {
        // sel is negative when the selected index matches no ship. The name and the holds are then
        // skipped, and type 0 is only a filler.
        const i16 sel = call_europe_nth_ship(es_word(ES_SELECTED_SHIP));
        const u16 type = sel >= 0 ? es_unit_type(sel) : 0;
        {
            colony_screen_text t(80);
            t.add_entry(es_misc(MISC_LOADING));
            t.add(": ");
            // A type 14 name is kept off the first line and gets a line of its own below.
            if (sel >= 0 && type != MERCHANTMAN) {
                t.add(" ");
                t.add_entry(es_type_name(type));
            }
            draw_centered(t, 143, 81, 120);
            if (sel >= 0 && type == MERCHANTMAN) {
                colony_screen_text second(80);
                second.add_entry(es_type_name(type));
                draw_centered(second, 143, 81, static_cast<i16>(es_tiny_height() + 121));
            }
        }
        // Starts at slot 0; each call_europe_screen_draw_ship below uses the value and moves it on
        // by one.
        stack_frame counter(2);
        ds_write16(counter.at(), 0);
        const bool port_press =
            es_button_held() && es_word(ES_PRESS_KIND) == 1 && es_word(ES_PORT_PART) == 0;
        for (i16 i = 0; i < ships; ++i) {
            const bool selected = i == es_word(ES_SELECTED_SHIP);
            const bool cursor = i == es_word(ES_SHIP_CURSOR);
            // -1 means no frame. The selected ship has a steady frame; a cursor resting on another
            // ship shows one only during a press in the port or in blink phase 1.
            i16 colour = selected ? COLOUR_CURSOR : -1;
            if (selected || cursor) {
                if (port_press) colour = COLOUR_FRAME_PRESSED;
                if (cursor && es_word(ES_FOCUS) == 1 && es_word(ES_BLINK_PHASE) == 1)
                    colour = COLOUR_FRAME_PRESSED;
            }
            // A limit of 5 gives 4 large, 8 half-size and 5 tiny slots, so a ship with index 17 or
            // higher is not drawn.
            call_europe_screen_draw_ship(call_europe_nth_ship(i), 146, 5, 2, counter.at(), colour);
        }
        if (sel >= 0) {
            const u16 holds = es_type_holds(type);
            for (i16 s = 0; s < 6; ++s) {
                i16 x, y;
                hold_at(s, x, y);
                // Holds the ship's type does not have are drawn closed, while a hold that exists
                // but is empty stays bare.
                if (static_cast<u16>(s) >= holds) {
                    draw_icon(ES_ICON_CLOSED_HOLD, x, y);
                    continue;
                }
                const i16 goods = call_unit_cargo_type(sel, s);
                if (goods < 0) continue;
                // Less than 100 selects the part-load version of the goods icon.
                const u16 amount = call_unit_cargo_amount(sel, s);
                const u16 icon = static_cast<u16>(ES_ICON_GOODS + goods +
                                                  (amount < 100 ? ES_ICON_PART_LOAD : 0));
                // Centres the icon in the 10-pixel hold. An icon 8 wide in the hold at 147 is
                // drawn at 147 + 4 - 4 + 1 = 148.
                draw_icon(icon, static_cast<i16>(x + ((10 - 1) >> 1) - (icon_width(icon) >> 1) + 1),
                          y);
            }
        }
    }
    if (show != 0) call_screen_show_rectangle(143, 118, 143, 60, 81, 118);
}

// Slots fill from the bottom row up: 4 large ones at y 146, 8 half-size ones at 137, then limit
// tiny ones at 132. With base_x 146, gap 2 and limit 5, slot 3 lies at x 200, slot 5 at 156 and
// slot 16 at 167. Slot 17 is past the end: kind 3, all geometry 0 and a return value of 1.
// ship_step in the key handling depends on this 4 and 8 split.
u16 europe_ship_slot_position(i16 n, i16 base_x, i16 limit, i16 gap, u16 kind_out, u16 x_out,
                              u16 y_out, u16 width_out, u16 height_out) {
    i16 kind, x = 0, y = 0, w = 0, h = 0;
    if (n < 4) {
        kind = 0, x = static_cast<i16>(base_x + (16 + gap) * n), y = 146, w = 16, h = 16;
    } else if (n < 12) {
        kind = 1, x = static_cast<i16>(base_x + 8 * (n - 4) + 2), y = 137, w = 6, h = 8;
    } else if (n < 12 + limit) {
        kind = 2, x = static_cast<i16>(base_x + 5 * (n - 12) + 1), y = 132, w = 3, h = 4;
    } else {
        kind = 3;
    }
    // An address of 0 means the caller does not want that value.
    if (kind_out != 0) es_set(kind_out, kind);
    if (x_out != 0) es_set(x_out, x);
    if (y_out != 0) es_set(y_out, y);
    if (width_out != 0) es_set(width_out, w);
    if (height_out != 0) es_set(height_out, h);
    return kind == 3 ? 1 : 0;
}

// Holds are 12 pixels apart and 10 wide, so hold 5 covers 207 to 216. The index is not checked
// here; the callers keep it between 0 and 5.
void europe_cargo_slot_position(i16 s, u16 x_out, u16 y_out, u16 width_out, u16 height_out) {
    if (x_out != 0) es_set(x_out, static_cast<i16>(147 + 12 * s));
    if (y_out != 0) es_set(y_out, 165);
    if (width_out != 0) es_set(width_out, 10);
    if (height_out != 0) es_set(height_out, 12);
}

// Three places in the upper row and five in the lower. With base_x 233, unit 2 stands at x 267 and
// unit 7 at 301. From unit 8 on the row is 2, x and y are 0 and the result is 1, though width and
// height are still written as 16.
u16 europe_dock_unit_slot_position(i16 n, i16 base_x, u16 row_out, u16 x_out, u16 y_out,
                                   u16 width_out, u16 height_out) {
    i16 row, x = 0, y = 0;
    if (n < 3) {
        row = 0, x = static_cast<i16>(base_x + 17 * n), y = 138;
    } else if (n < 8) {
        row = 1, x = static_cast<i16>(base_x + 17 * (n - 3)), y = 161;
    } else {
        row = 2;
    }
    if (row_out != 0) es_set(row_out, row);
    if (x_out != 0) es_set(x_out, x);
    if (y_out != 0) es_set(y_out, y);
    if (width_out != 0) es_set(width_out, 16);
    if (height_out != 0) es_set(height_out, 16);
    return row == 2 ? 1 : 0;
}

// Takes its slot number from the counter word and leaves the counter one higher, even when the
// slot has no place on screen. Callers must therefore set the counter once and draw the ships in
// list order.
void europe_screen_draw_ship(i16 unit, i16 base_x, i16 limit, i16 gap, u16 counter, i16 colour) {
    stack_frame slot(10); // kind, x, y, width, height
    call_europe_ship_slot_position(word_at(counter), base_x, limit, gap, slot.at(0), slot.at(2),
                                   slot.at(4), slot.at(6), slot.at(8));
    const i16 kind = word_at(slot.at(0)), x = word_at(slot.at(2)), y = word_at(slot.at(4));
    const i16 w = word_at(slot.at(6)), h = word_at(slot.at(8));
    if (kind == 0 || kind == 1) {
        // The half-size drawing is moved 4 pixels left of its slot, while the frame below still
        // uses the slot's own x.
        call_unit_draw(static_cast<u16>(unit), 0, static_cast<u16>(kind == 1 ? x - 4 : x),
                       kind == 0 ? 100 : 50, 16, static_cast<u16>(y));
        // The sea boxes pass gap 1 and the port passes 2. Cargo icons thus appear on large ships
        // at sea only; in port the holds show the cargo.
        if (gap <= 1 && kind == 0) cargo_over_ship(unit, x, y);
    } else if (kind == 2) {
        const u16 icon = ds_read8(static_cast<u16>(es_type_row(es_unit_type(unit)) + 2));
        // Tiny ships skip call_unit_draw and use the icon byte of the type row, placed at the
        // slot's bottom line.
        call_sprite_draw_scaled(icon, static_cast<u16>(x + (w >> 1) - 1), SCREEN_SURFACE, 25,
                                static_cast<u16>(y + h - 1), es_icons());
    }
    // The frame lies one pixel outside the slot. Kind 3 has no position, so framing it would draw
    // near the screen's corner.
    if (colour >= 0 && kind != 3)
        es_outline(static_cast<i16>(x - 1), static_cast<i16>(y - 1), static_cast<i16>(x + w),
                   static_cast<i16>(y + h), static_cast<u8>(colour));
    es_set(counter, static_cast<i16>(word_at(counter) + 1));
}

// The counter is cleared once for both tiles, so ships of b continue in the slots after those of
// a. Limit 13 makes room for 25 ships in a box.
void europe_screen_draw_ships_on_tiles(i16 a, i16 b, i16 base_x, u16 counter) {
    es_set(counter, 0);
    for (const i16 offset : {a, b})
        for (i16 u = call_unit_stack_at(es_tile(offset), es_tile(offset)), walked = 0;
             u >= 0 && walked < UNIT_WALK_MAX; u = next_on_tile(u), ++walked)
            call_europe_screen_draw_ship(u, base_x, 13, 1, counter, -1);
}

void europe_screen_draw_outbound_ships(u16 show) {
    call_screen_restore_background(72, 118, 70, 51);
    colony_screen_text label(80);
    label.add_entry(es_misc(MISC_GOING_TO));
    draw_centered(label, 72, 70, 120);
    colony_screen_text country(32);
    // Each record is 52 bytes with the text at offset 24, so power 2 reads 128 bytes past
    // ES_PLAYER_RECORDS.
    country.add_far(
        far_make(DATA_SEGMENT, static_cast<u16>(ES_PLAYER_RECORDS + 52 * es_power() + 24)));
    draw_centered(country, 72, 70, static_cast<i16>(es_tiny_height() + 121));
    stack_frame counter(2);
    call_europe_screen_draw_ships_on_tiles(-28, -24, 73, counter.at());
    if (show != 0) call_screen_show_rectangle(72, 118, 72, 51, 70, 118);
}

void europe_screen_draw_inbound_ships(u16 show) {
    call_screen_restore_background(1, 118, 70, 51);
    colony_screen_text label(80);
    label.add_entry(es_misc(MISC_DUE_SHORTLY));
    draw_centered(label, 1, 70, 120);
    stack_frame counter(2);
    call_europe_screen_draw_ships_on_tiles(-16, -12, 2, counter.at());
    if (show != 0) call_screen_show_rectangle(1, 118, 1, 51, 70, 118);
}

void europe_screen_draw_ships_at_sea(u16 show) {
    call_europe_screen_draw_outbound_ships(show);
    call_europe_screen_draw_inbound_ships(show);
}

// Works like europe_screen_draw_ship: the counter supplies the place and always moves on, so units
// beyond the eighth are counted but not painted.
void europe_screen_draw_dock_unit(i16 unit, i16 base_x, u16 counter, i16 colour) {
    stack_frame slot(10); // row, x, y, width, height
    call_europe_dock_unit_slot_position(word_at(counter), base_x, slot.at(0), slot.at(2),
                                        slot.at(4), slot.at(6), slot.at(8));
    const i16 row = word_at(slot.at(0)), x = word_at(slot.at(2)), y = word_at(slot.at(4));
    if (row == 0 || row == 1) {
        call_unit_draw(static_cast<u16>(unit), 0, static_cast<u16>(x), 100, 16,
                       static_cast<u16>(y));
        if (row == 0) cargo_over_ship(unit, x, y);
        if (colour >= 0)
            es_outline(static_cast<i16>(x - 1), static_cast<i16>(y - 1), static_cast<i16>(x + 16),
                       static_cast<i16>(y + 16), static_cast<u8>(colour));
    }
    es_set(counter, static_cast<i16>(word_at(counter) + 1));
}

void europe_screen_draw_dock_units(u16 show) {
    call_screen_restore_background(224, 120, 96, 59);
    stack_frame counter(2);
    ds_write16(counter.at(), 0);
    for (i16 u = call_unit_stack_at(es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = next_on_tile(u), ++walked) {
        // Units skipped here do not move the counter. It therefore equals the index that
        // europe_nth_dock_unit uses, which makes the comparison with ES_DOCK_SLOT valid.
        if (!is_dock_unit(u)) continue;
        i16 colour = -1;
        if (word_at(counter.at()) == es_word(ES_DOCK_SLOT)) {
            colour = COLOUR_CURSOR;
            // Press kind 4 gives the bright frame; focus 2 in blink phase 1 gives it too.
            if (es_button_held())
                colour = es_word(ES_PRESS_KIND) == 4 ? COLOUR_FRAME_PRESSED : COLOUR_CURSOR;
            if (es_word(ES_FOCUS) == 2 && es_word(ES_BLINK_PHASE) == 1)
                colour = COLOUR_FRAME_PRESSED;
        }
        call_europe_screen_draw_dock_unit(u, 233, counter.at(), colour);
    }
    if (show != 0) call_screen_show_rectangle(224, 120, 224, 59, 96, 120);
}

// Outputs with address 0 are skipped, and the text is measured only if its width is wanted. The
// height is returned as well as stored.
u16 europe_screen_button_size(u16 label, u16 text_width, u16 button_width, u16 button_height) {
    const u16 h = static_cast<u16>(es_tiny_height() + 3);
    if (text_width != 0)
        ds_write16(text_width,
                   static_cast<u16>(call_tiny_text_width(call_string_table_entry_far(label)) - 1));
    if (button_width != 0) ds_write16(button_width, 37);
    if (button_height != 0) ds_write16(button_height, h);
    return h;
}

// Bit 0 of flags draws the button pressed, bit 1 leaves out the frame and fill. The height is
// returned so that the caller can stack the next button.
u16 europe_screen_draw_button(u16 label, u16 x, u16 y, u16 flags) {
    stack_frame size(6);
    const u16 h = call_europe_screen_button_size(label, size.at(0), size.at(2), size.at(4));
    const i16 text_width = word_at(size.at(0));
    const bool pressed = (flags & 1) != 0;
    const dos_surface_value s = es_screen();
    if ((flags & 2) == 0) {
        // Pressing swaps the light and dark edges, which makes the button look sunk in.
        const u8 low = pressed ? BUTTON_LIGHT : BUTTON_DARK;
        const u8 high = pressed ? BUTTON_DARK : BUTTON_LIGHT;
        const u16 x2 = static_cast<u16>(x + 36), y2 = static_cast<u16>(y + h - 1);
        if (pressed)
            call_fill_rectangle(static_cast<u16>(x + 1), static_cast<u16>(y + 1), 35, 15,
                                static_cast<u16>(h - 2), s);
        call_surface_draw_horizontal_line(x, x2, y2, low, s);
        call_surface_draw_vertical_line(x2, y, y2, low, s);
        // Drawn after the low edges, so the two corners they share take the high colour.
        call_surface_draw_horizontal_line(x, x2, y, high, s);
        call_surface_draw_vertical_line(x, y, y2, high, s);
    }
    colony_screen_text text(40);
    text.add_entry(label);
    const std::string whole = text.text();
    // Centres the label in the 37-pixel button: a text 20 wide starts 8 pixels in.
    const u16 tx = static_cast<u16>(x + ((37 - text_width) >> 1));
    // The first letter gets a colour of its own, so the label is drawn in two parts, the second
    // starting where the first ends.
    colony_screen_text first(4), rest(40);
    first.add(whole.substr(0, 1));
    // substr(1) throws on an empty string, so an empty label must not reach it.
    if (whole.size() > 1) rest.add(whole.substr(1));
    call_tiny_text_draw_colored(first.far(), tx, static_cast<u16>(y + 2), pressed ? 7 : 14);
    const u16 fw = call_tiny_text_width(first.far());
    call_tiny_text_draw_colored(rest.far(), static_cast<u16>(tx + fw), static_cast<u16>(y + 2),
                                pressed ? 0 : 15);
    return h;
}

// Buttons follow each other at their height plus 2. The restored 32 rows hold three of them only
// while the height is at most 9: 3 * 9 + 2 * 2 = 31.
void europe_screen_draw_buttons(u16 show) {
    call_screen_restore_background(281, 89, 37, 32);
    u16 y = 89;
    for (u16 i = 0; i < 3; ++i) {
        const bool pressed = es_word(ES_PRESSED_BUTTON) == static_cast<i16>(i) &&
                             es_button_held() && es_word(ES_PRESS_KIND) == 5;
        const u16 h = call_europe_screen_draw_button(es_label(NAMES_LABELS_EUROLABEL, i), 281, y,
                                                     pressed ? 1 : 0);
        y = static_cast<u16>(y + h + 2);
    }
    if (show != 0) call_screen_show_rectangle(281, 89, 281, 32, 37, 89);
}

// Returns the number of carriers in port and writes the damaged ones to damaged_out, which must be
// a real address because 0 is not checked.
i16 europe_count_ships(u16 damaged_out) {
    i16 count = 0, damaged = 0;
    for (i16 u = call_unit_stack_at(es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = next_on_tile(u), ++walked) {
        if (!is_carrier(u)) continue;
        ++count;
        // Type 11 is never counted as damaged; ship_keys makes the same exception.
        if (es_unit_type(u) != 11 && es_damaged(u)) ++damaged;
    }
    es_set(damaged_out, damaged);
    return count;
}

i16 europe_count_dock_units() {
    i16 count = 0;
    for (i16 u = call_unit_stack_at(es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = next_on_tile(u), ++walked)
        if (is_dock_unit(u)) ++count;
    es_set(ES_DOCK_UNITS, count);
    // A slot past the end, for instance after a unit has left, falls back to the first one. With
    // no units the old slot stays as it is.
    if (count > 0 && es_word(ES_DOCK_SLOT) >= count) es_set(ES_DOCK_SLOT, 0);
    return count;
}

// Stores both counts and resets the ship cursor and selection. The result is the number of dock
// units, not of ships.
i16 europe_count_units() {
    es_set(ES_SHIPS, call_europe_count_ships(ES_DAMAGED));
    es_set(ES_SHIP_CURSOR, 0);
    es_set(ES_SELECTED_SHIP, 0);
    return call_europe_count_dock_units();
}

// Uses the same walk and test as europe_count_ships, so valid indices run from 0 to that count
// minus 1.
i16 europe_nth_ship(i16 k) {
    return nth_on_port(k, is_carrier);
}

i16 europe_nth_dock_unit(i16 k) {
    return nth_on_port(k, is_dock_unit);
}
