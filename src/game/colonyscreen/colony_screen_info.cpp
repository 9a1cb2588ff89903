/*
 * Draws the colony screen's information panel and the strip of tabs beside it. CS_TAB selects one
 * of three contents: the production summary, the units on the tile, or the building project with
 * its hammers. colony_screen_draw_info_panel restores the background and shows the result, so the
 * three content routines only draw and rely on it for a clean area. They share the project title
 * routine, which also hands back the cost, and read the production tables as last recomputed.
 */
#include "colony_screen_info.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "glue_building.h"
#include "glue_colony_screen_info.h"
#include "glue_colony_screen_layout.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_map_objects.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_unit_table.h"
#include "names.h"
#include "production.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

namespace {

constexpr u8 COLOUR_GREEN = 10, COLOUR_WHITE = 15, COLOUR_GREY = 7, COLOUR_TITLE = 57;
constexpr u8 COLOUR_TAB = 63;
constexpr u16 ICON_GOODS = 23, ICON_LUMBER = 28, ICON_HAMMER = 55, ICON_FIRST_TAB = 68;
constexpr u16 TITLE_BUFFER = 80;
// Goods 5 is lumber; the tables hold one 16-bit word per goods, hence the offset of 2 * 5.
constexpr u16 LUMBER_DEMAND = COLONY_DEMAND + 2 * 5;
constexpr u16 LUMBER_SHORTFALL = COLONY_PRODUCTION_SHORTFALL + 2 * 5;
constexpr u16 LUMBER_STOCK_SHORTFALL = COLONY_STOCK_SHORTFALL + 2 * 5;

i16 table(u16 base, i16 k) {
    return static_cast<i16>(ds_read16(static_cast<u16>(base + 2 * k)));
}
// Centred in the tiny font over x 211-301.
void centred(const colony_screen_text &t, u16 y, u8 colour) {
    const i16 w = static_cast<i16>(call_tiny_text_width(t.far()));
    call_tiny_text_draw_colored(t.far(), static_cast<u16>(211 + (91 - w) / 2), y, colour);
}

} // namespace

// An unknown tab number leaves the bare background.
void colony_screen_draw_info_panel(u16 show) {
    call_screen_restore_background(211, 130, 91, 48);
    switch (ds_read8(CS_TAB)) {
    case 0: call_colony_screen_draw_production_summary(); break;
    case 1: call_colony_screen_draw_units_present(); break;
    case 2: call_colony_screen_draw_production(); break;
    default: break;
    }
    if (show != 0) call_screen_show_rectangle(211, 130, 211, 48, 91, 130);
}

// In view-only mode the strip is cleared but gets no tabs. With pressed set, the tab under the
// button is marked instead of the current one.
void colony_screen_draw_info_tabs(u16 show, u16 pressed) {
    call_screen_restore_background(303, 132, 17, 45);
    if (!cs_view_only())
        call_colony_screen_draw_tab_icons(ds_read8(pressed != 0 ? CS_PRESSED_TAB : CS_TAB), 3,
                                          ICON_FIRST_TAB);
    if (show != 0) call_screen_show_rectangle(303, 132, 303, 45, 17, 132);
}

// Measures a column of icons with 2 pixels between them; the last has no space below it, hence the
// - 2. Three icons 13 high would give 3 * 15 - 2 = 43. An output offset of 0 is skipped.
void colony_screen_tab_metrics(u16 count, u16 icon, u16 width_out, u16 height_out, u16 total_out) {
    const u16 w = sprite_width(cs_icons(), icon), h = sprite_height(cs_icons(), icon);
    if (width_out != 0) ds_write16(width_out, w);
    if (height_out != 0) ds_write16(height_out, h);
    if (total_out != 0) ds_write16(total_out, static_cast<u16>(count * (h + 2) - 2));
}

void colony_screen_draw_tab_icons(u16 chosen, u16 count, u16 first) {
    stack_frame size(6);
    // The first icon's size is used for the whole column, so the tab icons must share one size.
    // The sizes are written through the data segment and read through cpu.SS, which must be the
    // same segment.
    call_colony_screen_tab_metrics(count, first, size.at(0), size.at(2), size.at(4));
    const i16 w = static_cast<i16>(mem_read16(cpu.SS, size.at(0)));
    const i16 h = static_cast<i16>(mem_read16(cpu.SS, size.at(2)));
    for (u16 i = 0; i < count; ++i) {
        const i16 y = static_cast<i16>(133 + i * (h + 2));
        const u16 icon = static_cast<u16>(first + i);
        // The chosen tab has its icon one pixel right and down, with the outline to the upper
        // left; the others have it the other way round. This makes the chosen one look pushed in.
        if (i == chosen) {
            cs_outline(303, static_cast<i16>(y - 1), static_cast<i16>(302 + w),
                       static_cast<i16>(y + h - 2), COLOUR_TAB);
            call_sprite_draw(icon, 304, SCREEN_SURFACE, static_cast<u16>(y), cs_icons());
        } else {
            cs_outline(304, y, static_cast<i16>(303 + w), static_cast<i16>(y + h - 1), COLOUR_TAB);
            call_sprite_draw(icon, 303, SCREEN_SURFACE, static_cast<u16>(y - 1), cs_icons());
        }
    }
}

// Draws the project's name and returns its hammer cost; the name and both costs also go to the
// offsets given, unless these are 0. A negative production code means no project: the name stays
// empty and both costs are 0.
i16 colony_screen_draw_production_title(u16 text, u16 tools_out, u16 hammers_out) {
    const i16 code = static_cast<i8>(cs_colony_byte(COLONY_PRODUCTION_CODE));
    i16 hammers = 0, tools = 0;
    if (code >= 0) {
        stack_frame tools_word(2);
        // The hammers come back as the return value and the tools through the stack word.
        hammers = call_production_cost(code, tools_word.at());
        tools = static_cast<i16>(mem_read16(cpu.SS, tools_word.at()));
    }
    if (hammers_out != 0) ds_write16(hammers_out, static_cast<u16>(hammers));
    if (tools_out != 0) ds_write16(tools_out, static_cast<u16>(tools));
    // The caller's buffer gets the name; it is drawn from a bounded copy.
    colony_screen_text name(TITLE_BUFFER);
    if (code >= 0) {
        const far_pointer n = call_production_name(code);
        if (!far_is_null(n)) name.add_far(n);
    }
    // The name is copied with a closing zero into the stack segment, so text must be a stack
    // offset. Both callers provide TITLE_BUFFER bytes, the same size as name is made with.
    if (text != 0) {
        const std::string s = name.text();
        for (std::size_t i = 0; i < s.size(); ++i)
            mem_write8(cpu.SS, static_cast<u16>(text + i), static_cast<u8>(s[i]));
        mem_write8(cpu.SS, static_cast<u16>(text + s.size()), 0);
    }
    centred(name, 132, COLOUR_TITLE);
    return hammers;
}

// Walks the units on the colony's tile and draws those without cargo holds, since carriers belong
// to the port panel. In view-only mode the title is the project's name instead of the units label.
void colony_screen_draw_units_present() {
    if (cs_view_only()) {
        stack_frame buffer(TITLE_BUFFER);
        call_colony_screen_draw_production_title(buffer.at(), 0, 0);
    } else {
        colony_screen_text title(TITLE_BUFFER);
        title.add_label(CS_LABEL_UNITS_HERE);
        centred(title, 132, COLOUR_TITLE);
    }
    const bool held = cs_button_held();
    const i16 chosen = cs_word(CS_UNIT_INDEX);
    // Counts only the units drawn, so CS_UNIT_INDEX must be counted the same way, without
    // carriers. The separate walked count includes the skipped units and bounds the walk.
    i16 number = 0;
    for (i16 u = call_unit_stack_at(cs_colony_byte(COLONY_X), cs_colony_byte(COLONY_Y)), walked = 0;
         u >= 0 && walked < UNIT_WALK_MAX; u = call_unit_next_on_tile(u), ++walked) {
        const u8 type = unit_type(static_cast<u16>(u));
        if (ds_read8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type +
                                      UNIT_TYPE_HOLDS)) != 0)
            continue;
        // There is room for 39: five large units and two rows of 17 small ones.
        if (number >= 39) break;
        i16 x, y, bw, bh, top;
        if (number < 5) {
            x = static_cast<i16>(213 + 18 * number), y = 158, bw = 16, bh = 16;
            call_unit_draw(static_cast<u16>(u), 0, static_cast<u16>(x), 100, 16,
                           static_cast<u16>(y));
            top = static_cast<i16>(y - 1);
        } else {
            // The second small row lies above the first. Number 22 gives row 1 and column 0, so it
            // is drawn at x 213 and y 144.
            const i16 row = static_cast<i16>((number - 5) / 17),
                      column = static_cast<i16>((number - 5) % 17);
            x = static_cast<i16>(213 + 5 * column), y = row == 0 ? 152 : 144, bw = 3, bh = 5;
            call_sprite_draw_scaled(call_unit_icon(static_cast<u16>(u)), static_cast<u16>(x + 1),
                                    SCREEN_SURFACE, 35, static_cast<u16>(y + 4), cs_icons());
            top = static_cast<i16>(y - 2);
        }
        if (number == chosen && !cs_view_only()) {
            // Green marks the chosen unit; white replaces it during a press in this panel or in
            // the lit blink phase with the focus here.
            u8 colour = COLOUR_GREEN;
            if (held && cs_word(CS_PRESSED_AREA) == CS_AREA_INFO) colour = COLOUR_WHITE;
            if (cs_word(CS_FOCUS) == 3 && cs_word(CS_BLINK_PHASE) == 1) colour = COLOUR_WHITE;
            cs_outline(static_cast<i16>(x - 1), top, static_cast<i16>(x + bw),
                       static_cast<i16>(y + bh), colour);
        }
        ++number;
    }
}

// Draws the project's cost as rows of hammer icons, filled as far as hammers have been gathered,
// and the tools needed below. The title routine runs first because it supplies both costs.
void colony_screen_draw_production() {
    stack_frame frame(TITLE_BUFFER + 4); // the name, +80 tools, +82 hammers
    call_colony_screen_draw_production_title(frame.at(), frame.at(TITLE_BUFFER),
                                             frame.at(TITLE_BUFFER + 2));
    const i16 tools = static_cast<i16>(mem_read16(cpu.SS, frame.at(TITLE_BUFFER)));
    const i16 hammers = static_cast<i16>(mem_read16(cpu.SS, frame.at(TITLE_BUFFER + 2)));
    call_colony_screen_draw_production_buttons();
    const i16 w55 = static_cast<i16>(sprite_width(cs_icons(), ICON_HAMMER));
    const i16 h55 = static_cast<i16>(sprite_height(cs_icons(), ICON_HAMMER));
    // As many icons as fit in 90 pixels at one pixel apart; the lower bound of 1 also protects the
    // division below.
    i16 per_row = static_cast<i16>(90 / (w55 + 1));
    if (per_row < 1) per_row = 1;
    // Rounds up to whole rows. If five or more would be needed, four are used and made longer:
    // with 10 per row, 64 hammers need 7 rows, so per_row becomes 63 / 4 + 1 = 16.
    i16 rows = static_cast<i16>((hammers - 1) / per_row + 1);
    if (rows >= 5) {
        rows = 4;
        per_row = static_cast<i16>((hammers - 1) / 4 + 1);
    }
    // A cost of 0 can give 0 rows when per_row is 1, so one row is the minimum.
    if (rows < 1) rows = 1;
    i16 gathered = cs_colony_word(COLONY_HAMMERS);
    i16 y = 146;
    for (i16 r = 0; r < rows; ++r) {
        // Gathered hammers are used up row by row: 20 of them with 16 per row fill 16, then 4,
        // then none. A negative amount counts as nothing.
        i16 filled = gathered < per_row ? gathered : per_row;
        if (filled < 0) filled = 0;
        call_icon_row_draw(ICON_HAMMER, static_cast<u16>(per_row), static_cast<u16>(filled), 1, 0,
                           0, 89, static_cast<u16>(y), 212);
        gathered = static_cast<i16>(gathered - filled);
        // Rows are half an icon height apart and so overlap, which lets four fit above the tools
        // line.
        y = static_cast<i16>(y + h55 / 2);
    }
    if (tools != 0) {
        colony_screen_text needs(TITLE_BUFFER);
        needs.add("(");
        needs.add_label(CS_LABEL_NEEDS);
        needs.add(" ");
        needs.add_number(tools);
        needs.add(" ");
        needs.add_label(static_cast<u16>(NAMES_GOODS + 2 * 14));
        needs.add(")");
        // White shows that the stock of goods 14 does not yet cover the tools needed, grey that it
        // does.
        centred(needs, 170,
                cs_colony_word(static_cast<u16>(COLONY_STOCK + 2 * 14)) < tools ? COLOUR_WHITE
                                                                                : COLOUR_GREY);
    }
}

// Fills and draws the shared icon rows three times, clearing them before each group: raw goods,
// manufactured goods, then lumber and hammers. The numbers flag is set for this panel only and
// cleared at the end.
void colony_screen_draw_production_summary() {
    ds_write16(SHOW_ICON_NUMBERS, ds_read8(CS_SHOW_NUMBERS));
    call_icon_rows_clear();
    // Goods 5 is missing here because lumber has its own group further down; goods 0 is shown in
    // the population panel.
    for (const i16 k : {1, 2, 3, 4, 6, 7}) {
        const i16 made = table(COLONY_PRODUCTION, k);
        if (made == 0) continue;
        const i16 uncovered = table(COLONY_PRODUCTION_SHORTFALL, k);
        // The row is as long as production plus the uncovered part, which is passed again as the
        // second count: 6 made and 2 uncovered give (8, 2).
        call_icon_rows_add(static_cast<u16>(ICON_GOODS + k), static_cast<u16>(made + uncovered),
                           static_cast<u16>(uncovered));
    }
    call_icon_rows_draw(213, 134, 89, 2);
    call_icon_rows_clear();
    for (i16 k = 8; k <= 15; ++k) {
        // The table names the goods that each product is made from. A value outside 0 to 15 means
        // none, so nothing can be wanting.
        const i16 raw = static_cast<i8>(ds_read8(static_cast<u16>(CS_RAW_GOODS + k)));
        const i16 wanting = raw >= 0 && raw < 16 ? table(COLONY_STOCK_SHORTFALL, raw) : 0;
        const i16 made = table(COLONY_PRODUCTION, k);
        if (wanting == 0 && made == 0) continue;
        // The longer of the two amounts sets the length, so a shortage shows even when nothing is
        // made: 3 made with 5 wanting gives (5, 5).
        call_icon_rows_add(static_cast<u16>(ICON_GOODS + k),
                           static_cast<u16>(made > wanting ? made : wanting),
                           static_cast<u16>(wanting));
    }
    call_icon_rows_draw(213, 148, 89, 2);
    call_icon_rows_clear();
    const i16 lumber = table(COLONY_PRODUCTION, 5);
    const i16 demand = static_cast<i16>(ds_read16(LUMBER_DEMAND));
    const i16 hammers = table(COLONY_PRODUCTION, 16);
    // Lumber beyond the demand gets a row of its own: 9 made with a demand of 6 gives rows of 6
    // and 3. Otherwise the whole production is one row, followed by the missing amount.
    if (demand < lumber) {
        if (demand != 0) call_icon_rows_add(ICON_LUMBER, static_cast<u16>(demand), 0);
        call_icon_rows_add(ICON_LUMBER, static_cast<u16>(lumber - demand), 0);
    } else {
        if (lumber != 0) call_icon_rows_add(ICON_LUMBER, static_cast<u16>(lumber), 0);
        const u16 missing = ds_read16(LUMBER_SHORTFALL);
        if (missing != 0) call_icon_rows_add(0x8000 | ICON_LUMBER, missing, 0);
    }
    // The lumber missing from stock is taken as the hammers that cannot be made. With 12 hammers
    // and 4 unmade, a plain row of 8 is followed by one of 4 with 0x8000 set, as for missing
    // lumber.
    const i16 unmade = static_cast<i16>(ds_read16(LUMBER_STOCK_SHORTFALL));
    if (hammers != unmade) call_icon_rows_add(ICON_HAMMER, static_cast<u16>(hammers - unmade), 0);
    if (unmade != 0) call_icon_rows_add(0x8000 | ICON_HAMMER, static_cast<u16>(unmade), 0);
    call_icon_rows_draw(213, 162, 89, 4);
    ds_write16(SHOW_ICON_NUMBERS, 0);
}
