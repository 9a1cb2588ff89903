/*
 * Counts the nation's colonists by specialty, draws a grid with a cell for each listed specialty,
 * and on a click breaks the chosen one down by place and colony. Grid and detail page each walk
 * the colonies and units anew, with the same nation and can-join tests. The grid runs in a loop:
 * after a detail page it counts and draws again, and a key, the OK button or a click outside the
 * cells ends it. Cell positions are stored in the stack frame while drawing, and the click test
 * reads them back.
 */
#include "report_labor.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_map.h"
#include "glue_mouse.h"
#include "glue_nation.h"
#include "glue_report_frame.h"
#include "glue_report_labor.h"
#include "glue_unit_query.h"
#include "names.h"
#include "report_frame.h"
#include "unit.h"

#include <array>
#include <string>

namespace {

constexpr u16 LABEL_TITLE = 49, LABEL_CLICK = 56, LABEL_AWAY = 53;
constexpr i16 COLONIST = 19, NO_SPECIALTY = 28;
// Each array of 29 words takes 58 bytes: the cell x values run from 58 up to the base, the counts
// from 196 up to the text buffer at 138, the cell y values from 254 up to 196. One more specialty
// would mean moving them all.
constexpr u16 GRID_FRAME = 288, BP_CELL_X = 58, BP_TEXT = 138, BP_COUNTS = 196, BP_CELL_Y = 254,
              BP_KEY = 256, BP_CLICKED = 282;
constexpr u16 DETAIL_FRAME = 206, BP_AWAY = 2, BP_DETAIL_TEXT = 82, BP_SOUGHT = 90, BP_AMERICA = 94,
              BP_IN_COLONIES = 102, BP_PER_COLONY = 204;
constexpr u16 COLONY_SLOTS = 48;
constexpr i16 CELL_WIDTH = 105, CELL_HEIGHT = 18;

// A specialty that indexes the 29 counts; a damaged saved game's other values count nothing.
bool specialty_valid(i16 s) {
    return s >= 0 && s < REPORT_SPECIALTIES;
}

std::string experts_name(u16 s) {
    return report_table_string(job_experts_name(s));
}

// Word arrays of a frame: element k at BP - base + 2k.
struct frame_words {
    u16 at;
    i16 get(u16 k) const {
        return static_cast<i16>(mem_read16(cpu.SS, static_cast<u16>(at + 2 * k)));
    }
    void set(u16 k, i16 v) const {
        mem_write16(cpu.SS, static_cast<u16>(at + 2 * k), static_cast<u16>(v));
    }
    void add(u16 k) const { set(k, static_cast<i16>(get(k) + 1)); }
};

} // namespace

void report_labor_draw_title_string(u16 n, u16 y, u16 colour) {
    call_tiny_text_draw_centered(call_string_table_entry_far(n), 0, 320, y, colour);
}

u16 report_labor_finish_and_wait() {
    return call_report_finish_and_wait();
}

void report_draw_specialty_icon(u16 specialty, u16 x, u16 y) {
    call_icon_draw_with_shadow(call_specialty_icon(specialty), x, y, 3);
}

void report_labor_advisor(u16 nation) {
    const report_page page(GRID_FRAME, BP_TEXT);
    const frame_words counts{page.at(BP_COUNTS)}, cell_x{page.at(BP_CELL_X)},
        cell_y{page.at(BP_CELL_Y)};
    const i16 h = static_cast<i16>(report_font_height());
    for (;;) {
        call_european_nation_select(static_cast<i16>(nation));
        call_report_load_background(4);
        call_report_labor_draw_title_string(names_misc_label(LABEL_TITLE), 5, REPORT_TITLE_COLOUR);
        call_report_labor_draw_title_string(names_misc_label(LABEL_CLICK), static_cast<u16>(h + 6),
                                            REPORT_SUBTITLE_COLOUR);
        // Cells that are not drawn keep the corner (320, 200), just outside the 320 by 200 screen,
        // so that no click can hit them.
        for (u16 s = 0; s < REPORT_SPECIALTIES; ++s) {
            counts.set(s, 0);
            cell_x.set(s, 320);
            cell_y.set(s, 200);
        }
        const i16 colonies = game_header_colony_count();
        for (i16 c = 0; c < colonies; ++c) {
            // The specialty query below takes only the colonist's number and works on the selected
            // colony, so the selection has to come first.
            call_colony_select(c);
            if (colony_nation(static_cast<u16>(c)) != nation) continue;
            const i16 people = colony_population(static_cast<u16>(c));
            for (i16 k = 0; k < people; ++k) {
                const i16 s = call_selected_colony_colonist_specialty(k);
                if (specialty_valid(s)) counts.add(static_cast<u16>(s));
            }
        }
        const i16 units = game_header_unit_count();
        for (i16 u = 0; u < units; ++u) {
            if (unit_nation(static_cast<u16>(u)) != nation || !call_unit_can_join_colony(u))
                continue;
            // The byte is taken as signed: 255 becomes -1, which the validity test turns away.
            const i16 s = static_cast<i8>(unit_specialty(static_cast<u16>(u)));
            if (specialty_valid(s)) counts.add(static_cast<u16>(s));
        }
        // Merged only after both walks, when the two counts are complete: 3 under index 19 and 5
        // under 28 show as 8 in the one cell they share.
        counts.set(COLONIST, static_cast<i16>(counts.get(COLONIST) + counts.get(NO_SPECIALTY)));

        i16 x = 2, y = 25;
        u16 column = 0, in_column = 0;
        for (i16 s = 0; s < REPORT_SPECIALTIES; ++s) {
            // Entries 18, 19 and 23 get no cell on their own turn; 28 comes last and is drawn as
            // 19. That leaves 26 cells, which fill columns of 8, 9 and 9.
            if (s == 18 || s == COLONIST || s == 23) continue;
            const u16 t = s == NO_SPECIALTY ? COLONIST : static_cast<u16>(s);
            cell_x.set(t, x);
            cell_y.set(t, y);
            call_report_draw_specialty_icon(t, static_cast<u16>(x), static_cast<u16>(y - 1));
            page.line(experts_name(t), static_cast<i16>(x + 12), static_cast<i16>(y + 1),
                      REPORT_TEXT_COLOUR);
            page.line(std::to_string(counts.get(t)), static_cast<i16>(x + 39),
                      static_cast<i16>(y + h + 2), REPORT_NUMBER_COLOUR);
            y = static_cast<i16>(y + CELL_HEIGHT);
            if (++in_column == (column == 0 ? 8u : 9u)) {
                ++column;
                in_column = 0;
                x = static_cast<i16>(x + CELL_WIDTH);
                y = 25;
            }
        }
        const u16 key = call_report_labor_finish_and_wait();
        page.keep(BP_KEY, static_cast<i16>(key));
        if (key) return;
        const i16 mx = static_cast<i16>(ds_read16(REPORT_MOUSE_X));
        const i16 my = static_cast<i16>(ds_read16(REPORT_MOUSE_Y));
        // The button is tested before the cells because they overlap: the last cell starts at
        // (212, 169) and is 105 by 18, so it reaches past the button's corner at (286, 184).
        if (mx >= 286 && my >= 184) return;
        i16 hit = -1;
        for (u16 s = 0; s < REPORT_SPECIALTIES; ++s)
            if (call_mouse_in_rectangle(static_cast<u16>(cell_x.get(s)),
                                        static_cast<u16>(cell_y.get(s)), CELL_WIDTH, CELL_HEIGHT))
                hit = static_cast<i16>(s);
        if (hit < 0) return;
        page.keep(BP_CLICKED, hit);
        call_report_labor_specialty_detail(nation, static_cast<u16>(hit),
                                           static_cast<u16>(counts.get(static_cast<u16>(hit))));
    }
}

void report_labor_specialty_detail(u16 nation, u16 specialty, u16 count) {
    const report_page page(DETAIL_FRAME, BP_DETAIL_TEXT);
    const frame_words per_colony{page.at(BP_PER_COLONY)};
    const i16 h = static_cast<i16>(report_font_height());
    // away, in America, in colonies: the order of labels 53, 54 and 55.
    const std::array<u16, 3> counters = {page.at(BP_AWAY), page.at(BP_AMERICA),
                                         page.at(BP_IN_COLONIES)};
    for (u16 at : counters) mem_write16(cpu.SS, at, 0);
    for (u16 c = 0; c < COLONY_SLOTS; ++c) per_colony.set(c, 0);
    auto add = [](u16 at) {
        mem_write16(cpu.SS, at, static_cast<u16>(mem_read16(cpu.SS, at) + 1));
    };
    // Name and icon go by index 19, but the colonist and unit records are searched for 28.
    const i16 sought = specialty == COLONIST ? NO_SPECIALTY : static_cast<i16>(specialty);
    page.keep(BP_SOUGHT, sought);

    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        call_colony_select(c);
        if (colony_nation(static_cast<u16>(c)) != nation) continue;
        const i16 people = colony_population(static_cast<u16>(c));
        for (i16 k = 0; k < people; ++k) {
            if (call_selected_colony_colonist_specialty(k) != sought) continue;
            add(counters[2]);
            // Only the first 48 colonies have a word in the frame; a later one still adds to the
            // colonies total but gets no entry in the list.
            if (c < static_cast<i16>(COLONY_SLOTS)) per_colony.add(static_cast<u16>(c));
        }
    }
    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        if (unit_nation(static_cast<u16>(u)) != nation || !call_unit_can_join_colony(u)) continue;
        if (static_cast<i8>(unit_specialty(static_cast<u16>(u))) != sought) continue;
        const i16 ux = unit_x(static_cast<u16>(u)), uy = unit_y(static_cast<u16>(u));
        // The place is settled in order: off the inner map is away, on a colony's tile counts for
        // that colony, and the rest is in America. The map test comes first, so the colony lookup
        // sees only inner tiles.
        if (!call_map_is_inner_tile(ux, uy)) {
            add(counters[0]);
            continue;
        }
        const i16 c = call_colony_at(ux, uy);
        if (c >= 0) {
            add(counters[2]);
            if (c < static_cast<i16>(COLONY_SLOTS)) per_colony.add(static_cast<u16>(c));
        } else {
            add(counters[1]);
        }
    }

    call_report_load_background(4);
    call_report_labor_draw_title_string(names_misc_label(LABEL_TITLE), 5, REPORT_TITLE_COLOUR);
    const std::string name = experts_name(specialty);
    page.centred("(" + name + ")", 0, 320, static_cast<i16>(h + 6), REPORT_SUBTITLE_COLOUR);
    call_report_draw_specialty_icon(specialty, 2, 24);
    // The total is the number the grid counted and passed in; it is not worked out again here.
    page.line(name + ": " + std::to_string(static_cast<i16>(count)), 14, 30, REPORT_TEXT_COLOUR);
    for (u16 i = 0; i < 3; ++i) {
        const i16 y = static_cast<i16>(25 + i * (h + 1));
        page.line(report_label(static_cast<u16>(LABEL_AWAY + i)) + ": ", 160, y,
                  REPORT_TEXT_COLOUR);
        page.line(std::to_string(static_cast<i16>(mem_read16(cpu.SS, counters[i]))), 255, y,
                  REPORT_TEXT_COLOUR);
    }
    i16 x = 2, y = 65;
    u16 entries = 0, rows = 0;
    // Three entries to a row and ten rows at most: the list stops after 30 colonies, with its last
    // row at 65 + 9 * 9 = 146. Colonies without the specialty take no place.
    for (i16 c = 0; c < colonies && c < static_cast<i16>(COLONY_SLOTS) && rows < 10; ++c) {
        const i16 n = per_colony.get(static_cast<u16>(c));
        if (n == 0) continue;
        page.line(report_near_string(colony_name_offset(static_cast<u16>(c)), 24) + ": " +
                      std::to_string(n),
                  x, y, REPORT_NUMBER_COLOUR);
        x = static_cast<i16>(x + CELL_WIDTH);
        if (++entries == 3) {
            entries = 0;
            ++rows;
            x = 2;
            y = static_cast<i16>(y + 9);
        }
    }
    // A key and a click both lead back to the grid, which is then drawn over this page.
    call_report_labor_finish_and_wait();
}
