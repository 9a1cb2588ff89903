/*
 * Lists a power's ships, and its land units standing on water, in a ruled table, one page at a
 * time. The advisor scans the unit table once and draws a row for each match; the title function
 * paints the empty table and is called at the start and again after every full page. Destinations
 * come from the unit's orders or, off the map's inner tiles, from its x coordinate.
 */
#include "report_naval.h"

#include "game_header.h"
#include "glue_draw.h"
#include "glue_map.h"
#include "glue_map_objects.h"
#include "glue_nation.h"
#include "glue_report_frame.h"
#include "glue_report_naval.h"
#include "glue_sprite.h"
#include "glue_text_build.h"
#include "glue_unit_cargo.h"
#include "map_layers.h"
#include "names.h"
#include "report_frame.h"
#include "unit.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 52, LABEL_SHIP = 61;
// Bases of two icon runs, to which the cargo type is added: cargo 4 gives 27 for a full hold and
// 43 for a partial one.
constexpr u16 ICON_FULL_HOLD = 23, ICON_PART_HOLD = 39;
constexpr u8 ORDERS_ROUTE = 2, ORDERS_GOTO = 3, ORDERS_ROUTE_STOP = 11;
// The rows fit the title's rules: the seventh starts at 42 + 6 * 20 = 162 and is closed by the
// rule at 180.
constexpr i16 FIRST_ROW = 42, ROW_STEP = 20, ROWS_PER_PAGE = 7;
constexpr u16 BP_TEXT = 80, BP_SHOWN = 82, BP_ROWS = 100, BP_UNIT = 104;

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

bool is_ship(u8 type) {
    return type >= 13 && type <= 18;
}

// A position the water test may be asked about: a tile of the map.
bool on_map(i16 x, i16 y) {
    return x >= 0 && y >= 0 && x < static_cast<i16>(ds_read16(MAP_WIDTH)) &&
           y < static_cast<i16>(ds_read16(MAP_HEIGHT));
}

// text_append_tile_location into the emptied buffer, centred in its band.
void location(const report_page &page, i16 x, i16 y, u16 nation, u16 flag, i16 band_x,
              i16 band_width, i16 ty) {
    // The call below appends, so without this zero byte the previous text in the shared buffer
    // would stay in front.
    mem_write8(cpu.SS, page.text_at, 0);
    call_text_append_tile_location(page.text_at, static_cast<u16>(x), static_cast<u16>(y), nation,
                                   flag);
    call_tiny_text_draw_centered(far_make(cpu.SS, page.text_at), static_cast<u16>(band_x),
                                 static_cast<u16>(band_width), static_cast<u16>(ty),
                                 REPORT_NUMBER_COLOUR);
}

} // namespace

void report_naval_title(u16 nation) {
    const report_page page(88, BP_TEXT);
    call_european_nation_select(static_cast<i16>(nation));
    call_report_load_background(7);
    page.centred(report_label(LABEL_TITLE), 0, 320, 5, REPORT_TITLE_COLOUR);
    // The bands start at 2, 82, 162 and 242; the last is narrower to stay near the table's right
    // edge.
    for (u16 i = 0; i < 4; ++i)
        page.centred(report_label(static_cast<u16>(LABEL_SHIP + i)), static_cast<i16>(2 + 80 * i),
                     i == 3 ? 76 : 80, 27, REPORT_TEXT_COLOUR);
    for (u16 i = 1; i <= 3; ++i)
        call_surface_draw_vertical_line(static_cast<u16>(2 + 80 * i), 25, 180, REPORT_RULE_COLOUR,
                                        screen());
    // Eight rules, from 40 to 180, enclose seven rows.
    for (u16 i = 0; i <= 7; ++i)
        call_surface_draw_horizontal_line(2, 314, static_cast<u16>(40 + 20 * i), REPORT_RULE_COLOUR,
                                          screen());
}

void report_naval_advisor(u16 nation) {
    const report_page page(106, BP_TEXT);
    call_report_naval_title(nation);
    i16 y = FIRST_ROW, rows = 0;
    // Set once a page has been waited on; the last line uses it to tell an empty report from one
    // that ended on a full page.
    bool shown = false;
    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        const u16 unit = static_cast<u16>(u);
        if (unit_nation(unit) != nation) continue;
        const u8 type = unit_type(unit);
        const i16 ux = unit_x(unit), uy = unit_y(unit);
        const bool ship = is_ship(type);
        // on_map has to be tested first, since the water test may only be given tiles of the map.
        if (!ship && !(on_map(ux, uy) && call_map_is_water(ux, uy))) continue;
        page.keep(BP_UNIT, u);
        // A ship's picture goes in the first column; a land unit is set in the cargo column at 88,
        // with its name at 112.
        call_unit_draw(unit, 0, ship ? 2 : 88, 100, 0, static_cast<u16>(y));
        const u16 slots = unit_holds_used(unit);
        // Six icons at steps of 12 end with one at 148, before the rule at 162.
        for (u16 s = 0; s < slots && s < 6; ++s) {
            const i16 cargo = call_unit_cargo_type(u, static_cast<i16>(s));
            const u16 amount = call_unit_cargo_amount(u, static_cast<i16>(s));
            const u16 base = amount >= 100 ? ICON_FULL_HOLD : ICON_PART_HOLD;
            call_sprite_draw(static_cast<u16>(cargo + base), static_cast<u16>(88 + 12 * s),
                             SCREEN_SURFACE, static_cast<u16>(y + 3), ds_read_far(ICONS_SHEET));
        }
        const i16 ty = static_cast<i16>(y + 6);
        page.line(report_table_string(unit_type_record_name(type)), ship ? 26 : 112, ty,
                  REPORT_NUMBER_COLOUR);
        location(page, ux, uy, nation, 0, 162, 80, ty);
        const u8 orders = unit_orders(unit);
        // Only these orders have their target shown; other units get a destination text only when
        // off the inner tiles.
        if (orders == ORDERS_ROUTE || orders == ORDERS_GOTO || orders == ORDERS_ROUTE_STOP) {
            location(page, unit_target_x(unit), unit_target_y(unit), nation, 1, 242, 76, ty);
        } else if (!call_map_is_inner_tile(ux, uy)) {
            // Only the low byte of the difference counts, so the subtraction may wrap: nation 1 at
            // x 233 gives -232, which is 24. Differences other than the four tested leave the text
            // empty.
            const u8 d = static_cast<u8>(nation - static_cast<u16>(ux));
            std::string where;
            if (d == 24 || d == 28)
                where = report_near_string(player_field(nation, PLAYER_COUNTRY_NAME), 24);
            else if (d == 12 || d == 16)
                where =
                    report_table_string(ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * nation)));
            page.centred(where, 242, 76, ty, REPORT_NUMBER_COLOUR);
        }
        y = static_cast<i16>(y + ROW_STEP);
        page.keep(BP_ROWS, ++rows);
        // The new table is painted at once, before it is known whether another row follows.
        if (rows == ROWS_PER_PAGE) {
            call_report_finish_and_wait();
            call_report_naval_title(nation);
            y = FIRST_ROW;
            rows = 0;
            shown = true;
            page.keep(BP_SHOWN, 1);
        }
    }
    // With exactly seven rows the fresh table is empty and shown is true, so there is no second
    // wait. With no rows at all the empty table is still shown until the player answers.
    if (rows > 0 || !shown) call_report_finish_and_wait();
}
