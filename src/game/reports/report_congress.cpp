/*
 * Draws one page from top to bottom with a running y that each section moves past what it drew. A
 * bell row is followed by the shares of opinion, up to two military forces and the list of
 * fathers; a force of zero is left out and takes no height. The icon rows share one global table,
 * so each group is cleared, filled and drawn before the next is begun. Computed values are also
 * stored in the page's frame through keep. After the wait the congress view may open.
 */
#include "report_congress.h"

#include "game_header.h"
#include "glue_congress.h"
#include "glue_fathers.h"
#include "glue_icon.h"
#include "glue_nation.h"
#include "glue_report_frame.h"
#include "icon.h"
#include "nation_record.h"
#include "report_frame.h"
#include "statistics.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 37, LABEL_CONGRESS_AGAIN = 112, LABEL_FOREIGN_AID = 113, LABEL_IN = 26,
              LABEL_REBEL = 69, LABEL_TORY = 70, LABEL_SUPPORT = 71, LABEL_EXPEDITIONARY = 85,
              LABEL_ALLIED = 111, LABEL_FATHERS = 89;
constexpr u16 ICON_BELL = 63, ICON_REBEL = 124, ICON_TORY = 125;
constexpr u8 STATE_INDEPENDENCE = 0x01, STATE_INTERVENTION = 0x02, CHEAT_MENU = 0x20;
constexpr u16 TYPE_REGULARS = 6, TYPE_CONTINENTAL_CAVALRY = 7, TYPE_CAVALRY = 8,
              TYPE_CONTINENTAL_ARMY = 9, TYPE_ARTILLERY = 11, TYPE_MAN_OF_WAR = 18;
constexpr u16 ROWS_WIDTH = 300, ROWS_GAP = 8;
constexpr u16 BP_TEXT = 80, BP_NEED = 84, BP_EXPEDITION = 88, BP_Y = 90, BP_INTERVENTION = 92,
              BP_REBELS = 100, BP_SHOWN = 102, BP_TORIES = 108, BP_POPULATION = 110;
constexpr i16 X = 4;

std::string adjective(u16 n) {
    return report_table_string(call_nation_adjective(static_cast<i16>(n)));
}

// A force's row: the table emptied and filled in the given order, drawn with the numbers.
void force_row(const u16 (&types)[4], const i16 (&counts)[4], i16 y) {
    call_icon_rows_clear();
    for (u16 k = 0; k < 4; ++k)
        call_icon_rows_add(unit_type_record_icon(types[k]), static_cast<u16>(counts[k]), 0);
    ds_write16(SHOW_ICON_NUMBERS, 1);
    call_icon_rows_draw(X, static_cast<u16>(y), ROWS_WIDTH, ROWS_GAP);
    ds_write16(SHOW_ICON_NUMBERS, 0);
}

} // namespace

void report_continental_congress(u16 nation) {
    const report_page page(110, BP_TEXT);
    const i16 h = static_cast<i16>(report_font_height());
    const i16 n = static_cast<i16>(nation);
    call_european_nation_select(n);
    call_report_load_background(3);
    call_report_draw_title_string(names_misc_label(LABEL_TITLE), 0, 320, 5, REPORT_TITLE_COLOUR);
    i16 y = 25;

    const u8 state = game_header_state_flags();
    const bool declared = state & STATE_INDEPENDENCE;
    const bool intervention = state & STATE_INTERVENTION;
    // The heading follows the state: the congress and the father being chosen before independence,
    // foreign aid after it, and nothing of either once the intervention has begun.
    std::string heading;
    if (!declared) {
        heading = report_label(LABEL_CONGRESS_AGAIN) + ": ";
        const i16 father = nation_father_being_chosen(nation);
        // A value outside 0 to 24 means there is no name to look up, so the brackets are left out.
        if (father >= 0 && father < 25)
            heading +=
                "(" + report_table_string(founding_father_name(static_cast<u16>(father))) + ")";
    } else if (!intervention) {
        heading = adjective(static_cast<u16>(game_header_intervention_nation())) + " " +
                  report_label(LABEL_FOREIGN_AID) + ": ";
    }
    i16 need = call_nation_liberty_bells_needed(n);
    const i16 have = nation_liberty_bells(nation);
    // Once the intervention has begun, a surplus widens the row: 55 bells with 40 needed are all
    // shown. Before that, the next step cuts the display to 40.
    if (intervention && have > need) need = have;
    const i16 shown = have < need ? have : need;
    page.keep(BP_NEED, need);
    page.keep(BP_SHOWN, shown);
    // The first number is what is still missing: with 40 needed and 15 shown it is 25, followed by
    // the 40.
    if (game_header_game_options() & CHEAT_MENU)
        heading += " (" + std::to_string(need - shown) + " " + report_label(LABEL_IN) + " " +
                   std::to_string(need) + ")";
    page.line(heading, X, y, REPORT_TEXT_COLOUR);
    y = static_cast<i16>(y + h + 2);
    call_icon_row_draw(ICON_BELL, static_cast<u16>(need), static_cast<u16>(shown), 1, 0, 0,
                       ROWS_WIDTH, static_cast<u16>(y), X);
    y = static_cast<i16>(y + report_icon_height(ICON_BELL) + 2);

    i16 population = ds_read8(static_cast<u16>(STATS_COLONISTS + nation));
    // A power without colonists counts as one person, so the row below is not empty.
    if (population == 0) population = 1;
    const i16 share = game_header_rebel_share();
    // Rounds down, and the tories are the remainder, so the two always add up to the population: 7
    // people at 50 percent are 3 rebels and 4 tories.
    const i16 rebels = static_cast<i16>(static_cast<i32>(population) * share / 100);
    const i16 tories = static_cast<i16>(population - rebels);
    page.keep(BP_POPULATION, population);
    page.keep(BP_REBELS, rebels);
    page.keep(BP_TORIES, tories);
    const std::string support = report_label(LABEL_SUPPORT);
    y = static_cast<i16>(y + 12);
    // The percentages come from the share itself and not from the rounded counts, so that example
    // still reads 50 and 50.
    page.line(report_label(LABEL_REBEL) + " " + support + ": " + std::to_string(share) + "%  " +
                  " " + report_label(LABEL_TORY) + " " + support + ": " +
                  std::to_string(100 - share) + "%",
              X, y, REPORT_TEXT_COLOUR);
    y = static_cast<i16>(y + h + 2);
    call_icon_rows_clear();
    call_icon_rows_add(ICON_REBEL, static_cast<u16>(rebels), 0);
    call_icon_rows_add(ICON_TORY, static_cast<u16>(tories), 0);
    call_icon_rows_draw(X, static_cast<u16>(y), ROWS_WIDTH, ROWS_GAP);
    // One step for the opinion row and both force rows, measured from the rebel icon whatever
    // icons a row holds.
    const i16 row_step = static_cast<i16>(report_icon_height(ICON_REBEL) + 14);
    y = static_cast<i16>(y + row_step);

    // The crown's force: regulars, cavalry, artillery, men-of-war (kinds 0, 1, 3, 2).
    const i16 crown[4] = {game_header_crown_force(0), game_header_crown_force(1),
                          game_header_crown_force(3), game_header_crown_force(2)};
    const i16 crown_sum = static_cast<i16>(crown[0] + crown[1] + crown[2] + crown[3]);
    page.keep(BP_EXPEDITION, crown_sum);
    // Without a force neither the heading nor the row is drawn, and the next section moves up.
    if (crown_sum != 0) {
        page.line(report_table_string(call_nation_original_adjective(nation)) + " " +
                      report_label(LABEL_EXPEDITIONARY) + ": ",
                  X, y, REPORT_TEXT_COLOUR);
        y = static_cast<i16>(y + h + 2);
        force_row({TYPE_REGULARS, TYPE_CAVALRY, TYPE_ARTILLERY, TYPE_MAN_OF_WAR}, crown, y);
        y = static_cast<i16>(y + row_step);
    }
    // The same kind order as the crown's force, paired below with the continental types.
    const i16 allied[4] = {game_header_intervention_force(0), game_header_intervention_force(1),
                           game_header_intervention_force(3), game_header_intervention_force(2)};
    const i16 allied_sum = static_cast<i16>(allied[0] + allied[1] + allied[2] + allied[3]);
    page.keep(BP_INTERVENTION, allied_sum);
    if (allied_sum != 0) {
        page.line(adjective(static_cast<u16>(game_header_intervention_nation())) + " " +
                      report_label(LABEL_ALLIED) + ": ",
                  X, y, REPORT_TEXT_COLOUR);
        y = static_cast<i16>(y + h + 2);
        force_row(
            {TYPE_CONTINENTAL_ARMY, TYPE_CONTINENTAL_CAVALRY, TYPE_ARTILLERY, TYPE_MAN_OF_WAR},
            allied, y);
        y = static_cast<i16>(y + row_step);
    }

    page.line(report_label(LABEL_FATHERS) + ": ", X, y, REPORT_TEXT_COLOUR);
    // The names use their own y, so y stays at the heading's line and is stored as that.
    i16 fy = static_cast<i16>(y + h + 2);
    u16 column = 0;
    for (i16 f = 0; f < 25; ++f) {
        if (!call_nation_has_founding_father(n, f)) continue;
        // Four columns at x 4, 82, 160 and 238; the fifth name starts a new line at 4. Fathers the
        // nation lacks leave no gap.
        page.line(report_table_string(founding_father_name(static_cast<u16>(f))),
                  static_cast<i16>(X + 78 * column), fy, REPORT_NUMBER_COLOUR);
        if (++column == 4) {
            column = 0;
            fy = static_cast<i16>(fy + h + 2);
        }
    }
    page.keep(BP_Y, y);
    call_report_finish_and_wait();
    // Opens the congress view after the page has been dismissed, but not while the colony or
    // Europe screen is running.
    if (!ds_read16(REPORT_COLONY_SCREEN_RUNNING) && !ds_read16(REPORT_EUROPE_SCREEN_RUNNING))
        call_continental_congress_show(n, -1);
}
