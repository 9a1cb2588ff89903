/*
 * Draws four nations in sections one below the other, each built downwards from its own y0, then
 * shows the screen and waits. The nation asked for decides, together with the reveal setting,
 * whether the figures appear; the four headings are drawn either way. The figures come from
 * statistics tables that are only read here. While the independence flag is set, a message is
 * shown instead and no page is drawn.
 */
#include "report_foreign.h"

#include "game_header.h"
#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_message_show.h"
#include "glue_nation.h"
#include "glue_report_frame.h"
#include "glue_screen_show.h"
#include "nation_record.h"
#include "report_frame.h"
#include "statistics.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 93, LABEL_POSSESSIVE = 94, LABEL_FREE = 191, LABEL_GONE = 190,
              LABEL_COLONIES = 95, LABEL_TYPICAL = 97, LABEL_POPULATION = 96, LABEL_ARMY = 98,
              LABEL_WARSHIPS = 99, LABEL_MERCHANT = 100, LABEL_WAR = 101, LABEL_PEACE = 102,
              LABEL_REBELS = 86, LABEL_TORIES = 87;
constexpr u8 STATE_INDEPENDENCE = 0x01;
constexpr u8 NATION_BROKE_AWAY = 0x04;
constexpr u16 TYPE_PRIVATEER = 16, TYPE_FRIGATE = 17;
constexpr u16 BP_TEXT = 80, BP_WARSHIPS = 82, BP_TORIES = 92, BP_I = 102, BP_REBELS = 106;
constexpr i16 SECTION = 45;
// The relation words stand right after the country's name, which is written in the dark
// red-brown of the report's lines, on the parchment. In white (15) and light red (12) they
// stood 1.2-1.6 : 1 and 2.0-2.7 : 1 from it, and no ground under one line serves a white word
// and the dark ink before it; 15 and 12 stay the white and the red of the map and the colony
// screen. So "Peace" takes the reports' deep green (10) and "War" the dark red (4), both from
// 4.8 : 1 up on the parchment.
constexpr u8 PEACE_COLOUR = 10, WAR_COLOUR = 4;

std::string figure(u16 label, u32 value) {
    return report_label(label) + ": " + std::to_string(value);
}

} // namespace

void report_foreign_affairs() {
    // The nation: the word above the far return address.
    const u16 nation = mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 4));
    if (game_header_state_flags() & STATE_INDEPENDENCE) {
        // The frame is just the buffer: the 15 letters of the message name and the closing zero
        // fill its 16 bytes exactly. text() cuts only at 80, so a longer name needs a larger
        // frame.
        const report_page page(16, 16);
        page.text("FOREIGNNOTAVAIL");
        ds_write16(REPORT_ADVISOR_PORTRAIT, 1);
        call_message_show_with_advisor(page.text_at, 1);
        return;
    }
    const report_page page(114, BP_TEXT);
    const i16 step = static_cast<i16>(report_font_height() + 1);
    call_european_nation_select(static_cast<i16>(nation));
    call_report_load_background(8);
    page.centred(report_label(LABEL_TITLE), 0, 320, 2, REPORT_TITLE_COLOUR);
    for (u16 i = 0; i < 4; ++i)
        call_surface_draw_horizontal_line(0, 319, static_cast<u16>(10 + 45 * i), REPORT_RULE_COLOUR,
                                          dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    const i16 removed = game_header_tory_nation();
    const bool figures =
        call_nation_has_founding_father(static_cast<i16>(nation), REPORT_FOREIGN_FATHER) ||
        game_header_reveal_all() != 0;
    for (u16 i = 0; i < 4; ++i) {
        page.keep(BP_I, static_cast<i16>(i));
        const i16 y0 = static_cast<i16>(13 + SECTION * i);
        const bool free = nation_flags(i) & NATION_BROKE_AWAY;
        i16 x = page.line(report_near_string(player_leader_name_offset(i), 24) +
                              report_label(LABEL_POSSESSIVE) + " ",
                          2, y0, REPORT_TEXT_COLOUR);
        page.line((free ? report_label(LABEL_FREE) + " " : std::string()) +
                      report_table_string(call_nation_adjective(static_cast<i16>(i))) + ": ",
                  x, y0, REPORT_NUMBER_COLOUR);
        // A removed nation keeps its heading but gets no figures, relations or rebels, and the
        // inner loop leaves it out of the other nations' relations too.
        if (static_cast<i16>(i) == removed) {
            page.centred(report_label(LABEL_GONE), 0, 320, static_cast<i16>(y0 + 2 * step),
                         REPORT_SUBTITLE_COLOUR);
            continue;
        }
        // The next free line. Without figures the relations stand two steps below the heading; the
        // figures fill steps one and two and push the relations to the third.
        i16 y = static_cast<i16>(y0 + 2 * step);
        if (figures) {
            const i16 y1 = static_cast<i16>(y0 + step);
            page.line(figure(LABEL_COLONIES, ds_read8(static_cast<u16>(STATS_COLONIES + i))), 2, y1,
                      REPORT_SUBTITLE_COLOUR);
            page.line(figure(LABEL_TYPICAL, static_cast<i16>(ds_read16(
                                                static_cast<u16>(STATS_AVERAGE_COLONY + 2 * i)))),
                      80, y1, REPORT_SUBTITLE_COLOUR);
            page.line(figure(LABEL_POPULATION, ds_read8(static_cast<u16>(STATS_COLONISTS + i))),
                      160, y1, REPORT_SUBTITLE_COLOUR);
            // One row of byte counts per nation, indexed by unit type. With 2 ships of type 16 and
            // 1 of type 17, warships comes to 8 * 3 = 24.
            const u16 types =
                static_cast<u16>(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * i);
            // Eight per ship, as the game counts it (a display only).
            const u16 warships =
                static_cast<u16>(8 * (ds_read8(static_cast<u16>(types + TYPE_PRIVATEER)) +
                                      ds_read8(static_cast<u16>(types + TYPE_FRIGATE))));
            page.keep(BP_WARSHIPS, static_cast<i16>(warships));
            page.line(figure(LABEL_ARMY, ds_read16(static_cast<u16>(STATS_ATTACK + 2 * i)) >> 3), 2,
                      y, REPORT_SUBTITLE_COLOUR);
            page.line(figure(LABEL_WARSHIPS, warships), 80, y, REPORT_SUBTITLE_COLOUR);
            page.line(figure(LABEL_MERCHANT, ds_read8(static_cast<u16>(STATS_HOLDS + i))), 160, y,
                      REPORT_SUBTITLE_COLOUR);
            y = static_cast<i16>(y0 + 3 * step);
        }
        bool any = false;
        x = 2;
        for (u16 j = 0; j < 4; ++j) {
            if (j == i || static_cast<i16>(j) == removed) continue;
            const u16 relation = call_nation_relation(static_cast<i16>(i), static_cast<i16>(j));
            // Nations that have not met are left out; for the others, a relation without the peace
            // bit is shown as war.
            if (!(relation & RELATION_MET)) continue;
            const i16 after = page.line(
                report_table_string(ds_read16(static_cast<u16>(NAMES_COUNTRY + 2 * j))) + ": ", x,
                y, REPORT_SUBTITLE_COLOUR);
            if (relation & RELATION_PEACE)
                page.line(report_label(LABEL_PEACE), after, y, PEACE_COLOUR);
            else
                page.line(report_label(LABEL_WAR), after, y, WAR_COLOUR);
            // The columns are 2, 80 and 160, as for the figures: the first entry moves x from 2 to
            // 80, later ones add 80. A nation has at most three others, so three columns are
            // enough.
            x = static_cast<i16>(any ? x + 80 : 80);
            any = true;
        }
        if (free) continue;
        // The relations line is used up only if something was drawn on it; otherwise the rebels
        // take its place.
        if (any) y = static_cast<i16>(y + step);
        const u16 population = ds_read8(static_cast<u16>(STATS_COLONISTS + i));
        const u16 rebels = static_cast<u16>(population * nation_rebel_share(i) / 100);
        // Taken as the remainder so that both add up to the population although the rebels are
        // rounded down: 7 people at a share of 50 give 3 rebels and 4 tories.
        const u16 tories = static_cast<u16>(population - rebels);
        page.keep(BP_REBELS, static_cast<i16>(rebels));
        page.keep(BP_TORIES, static_cast<i16>(tories));
        page.line(figure(LABEL_REBELS, rebels), 2, y, REPORT_SUBTITLE_COLOUR);
        page.line(figure(LABEL_TORIES, tories), 80, y, REPORT_SUBTITLE_COLOUR);
    }
    // The button is drawn before the screen is shown so that it appears with the page. The result
    // of the wait is dropped, as a key and a click both just end the report.
    call_report_draw_ok_button(-2, -1);
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
    call_wait_for_key_or_click();
}
