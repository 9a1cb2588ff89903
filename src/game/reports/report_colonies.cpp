/*
 * Draws two lists of a power's colonies, and the first ends by starting the second, so a caller
 * needs only report_colony_garrisons. Both walk the colony table, select each colony and skip
 * those of other powers; the selection matters because the row drawing and the colony calculations
 * work on the selected colony. colony_pages supplies each row's y, shows full pages and restarts
 * the title, and its end shows what remains.
 */
#include "report_colonies.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_keyboard.h"
#include "glue_map_objects.h"
#include "glue_nation.h"
#include "glue_native_claims.h"
#include "glue_production.h"
#include "glue_report_colonies.h"
#include "glue_report_frame.h"
#include "glue_sprite.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "names.h"
#include "report_frame.h"
#include "unit.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 51;
constexpr u16 ICON_REBEL = 124, ICON_BELL = 63;
constexpr i16 BUILDING_PRESS = 19, BUILDING_NEWSPAPER = 20;
// Building names are reached by record number: record 20 is at 8F82h + 20 * 12 = 9072h.
constexpr u16 BUILDING_NAMES = 0x8F82, BUILDING_RECORD_SIZE = 12;
constexpr i16 REPORT_JOB_STATESMAN = 17;
constexpr u16 STACK_ARMED = 10, SORT_MODE = 1;
// The ninth row starts at 20 + 8 * 17 = 156.
constexpr i16 FIRST_ROW = 20, ROW_STEP = 17, ROWS_PER_PAGE = 9;
constexpr i16 UNITS_X = 110, UNITS_END = 300;

bool is_ship(u8 type) {
    return type >= 13 && type <= 18;
}

// A part's pages: rows of one colony each; a full page is shown and a new one begun.
struct colony_pages {
    // Draws the background and titles of the part; called at the start of every page.
    void (*title)();
    i16 y = FIRST_ROW, rows = 0;
    // Set once a full page has been shown, so that end can tell an empty list from one that just
    // filled its page.
    bool page_done = false;
    void begin() const { title(); }
    // Called after a row is drawn. The ninth row shows the page and prepares the next one at once,
    // even if no further colony follows.
    void next_row() {
        y = static_cast<i16>(y + ROW_STEP);
        if (++rows < ROWS_PER_PAGE) return;
        call_report_finish_and_wait();
        title();
        y = FIRST_ROW;
        rows = 0;
        page_done = true;
    }
    void end() const {
        // With no colonies the bare titles are still shown. Nine colonies were already shown by
        // next_row, so nothing more appears; ten leave one row to show here.
        if (rows != 0 || !page_done) call_report_finish_and_wait();
    }
};

} // namespace

void report_colony_title(u16 label_word) {
    call_report_load_background(6);
    call_report_draw_title_string(names_misc_label(LABEL_TITLE), 0, 320, 5, REPORT_TITLE_COLOUR);
    call_report_draw_title_string(ds_read16(label_word), 0, 320,
                                  static_cast<u16>(report_font_height() + 6),
                                  REPORT_SUBTITLE_COLOUR);
}

// Takes no argument so that it fits the title pointer of colony_pages.
void report_colony_garrisons_title() {
    call_report_colony_title(REPORT_LABEL_WORD_GARRISONS);
}

void report_colony_liberty_title() {
    call_report_colony_title(REPORT_LABEL_WORD_LIBERTY);
}

// Reads the colony from the global selection, so call_colony_select must come first.
u16 report_draw_colony(u16 x, u16 y) {
    const u16 c = ds_read16(SELECTED_COLONY_INDEX);
    call_colony_draw(c, static_cast<u16>(x + 2), y, 0, 1, 100,
                     dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_tiny_text_draw_colored(far_make(DATA_SEGMENT, colony_name_offset(c)),
                                static_cast<u16>(x + 23), static_cast<u16>(y + 7),
                                REPORT_TEXT_COLOUR);
    return static_cast<u16>(y + 7);
}

void report_colony_garrisons(u16 nation) {
    const stack_frame frame(104);
    call_european_nation_select(static_cast<i16>(nation));
    colony_pages pages{call_report_colony_garrisons_title};
    pages.begin();
    const i16 colonies = game_header_colony_count();
    for (i16 i = 0; i < colonies; ++i) {
        call_colony_select(i);
        if (colony_nation(static_cast<u16>(i)) != nation) continue;
        call_report_draw_colony(2, static_cast<u16>(pages.y));
        i16 first =
            call_unit_stack_at(colony_x(static_cast<u16>(i)), colony_y(static_cast<u16>(i)));
        i16 armed = call_unit_stack_total(first, STACK_ARMED);
        // Keeps the division for the step below away from zero.
        if (armed == 0) armed = 1;
        call_unit_stack_sort(first, SORT_MODE);
        // Sorting can change which unit leads the stack, so the first one is looked up again
        // before the links are followed.
        first = call_unit_first_on_tile(first);
        // Spreads the units over 210 pixels, at most 18 apart: 5 units give 42, cut to 18; 30 give
        // 7; more than 210 would give 0, raised to 1.
        const i16 step = static_cast<i16>(call_clamp(static_cast<u16>(210 / armed), 1, 18));
        i16 ux = UNITS_X;
        // The stack's links are followed at most through the whole unit table (a damaged
        // saved game's cycle ends there).
        i16 guard = game_header_unit_count();
        for (i16 u = first; u >= 0 && guard-- > 0; u = unit_next(static_cast<u16>(u))) {
            const u8 type = unit_type(static_cast<u16>(u));
            // Skips units that cannot attack and ships, and stops drawing past x 300; skipped
            // units take no space in the row.
            if (unit_type_record_attack(type) == 0 || is_ship(type) || ux > UNITS_END) continue;
            call_unit_draw(static_cast<u16>(u), 0, static_cast<u16>(ux), 100, 0xFFFF,
                           static_cast<u16>(pages.y));
            ux = static_cast<i16>(ux + step);
        }
        pages.next_row();
    }
    pages.end();
    call_report_colony_liberty(nation);
}

void report_colony_liberty(u16 nation) {
    const report_page page(102, 80);
    call_european_nation_select(static_cast<i16>(nation));
    colony_pages pages{call_report_colony_liberty_title};
    pages.begin();
    const i16 colonies = game_header_colony_count();
    for (i16 i = 0; i < colonies; ++i) {
        call_colony_select(i);
        if (colony_nation(static_cast<u16>(i)) != nation) continue;
        // Brings the selected colony's figures up to date before the percentage and the bells are
        // read for the row.
        call_selected_colony_compute_native_claims();
        call_selected_colony_update();
        call_selected_colony_compute_production();
        const i16 y = pages.y;
        const i16 ty = static_cast<i16>(call_report_draw_colony(2, static_cast<u16>(y)));
        call_sprite_draw(ICON_REBEL, 110, SCREEN_SURFACE, static_cast<u16>(y + 2),
                         ds_read_far(ICONS_SHEET));
        page.line(std::to_string(call_selected_colony_liberty_percent()) + "%",
                  static_cast<i16>(112 + report_icon_width(ICON_REBEL) + 3), ty,
                  REPORT_TEXT_COLOUR);
        std::string press;
        // The newspaper is tested first, so a colony that has both shows only the newspaper. With
        // neither, the text stays empty.
        if (call_current_colony_has_building(BUILDING_NEWSPAPER))
            press = report_table_string(
                ds_read16(static_cast<u16>(BUILDING_NAMES + BUILDING_RECORD_SIZE * 20)));
        else if (call_current_colony_has_building(BUILDING_PRESS))
            press = report_table_string(ds_read16(REPORT_LABEL_WORD_PRESS));
        page.line(press, 153, ty, REPORT_TEXT_COLOUR);
        call_sprite_draw(ICON_BELL, 210, SCREEN_SURFACE, static_cast<u16>(y + 2),
                         ds_read_far(ICONS_SHEET));
        // Read as a signed word, so a negative amount would print with its minus sign.
        page.line(std::to_string(static_cast<i16>(ds_read16(REPORT_COLONY_BELLS_MADE))),
                  static_cast<i16>(212 + report_icon_width(ICON_BELL) + 3), ty, REPORT_TEXT_COLOUR);
        i16 sx = 250;
        const i16 people = colony_population(static_cast<u16>(i));
        for (i16 j = 0; j < people; ++j) {
            // Only matching colonists move sx on, so the icons stand side by side at 250, 262, 274
            // whatever their places in the colony.
            if (call_selected_colony_colonist_job(j) != REPORT_JOB_STATESMAN) continue;
            call_icon_draw_with_shadow(static_cast<u16>(call_selected_colony_colonist_icon(j)),
                                       static_cast<u16>(sx), static_cast<u16>(y + 1), 7);
            sx = static_cast<i16>(sx + 12);
        }
        pages.next_row();
    }
    pages.end();
}
