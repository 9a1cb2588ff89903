/*
 * Computes the human power's score and, when asked, paints the score page and waits for the
 * player. report_score runs the parts in a fixed order, each adding to the total and, with
 * drawing, printing its line and moving x or y for the next. The citizens part moves an icon
 * cursor held in the data segment, and the fathers part takes its starting row from that cursor,
 * so the cursor must be reset first and the two parts kept in this order. Intermediate results are
 * also stored in frame words.
 */
#include "score.h"

#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_crt_number.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_game_flow_needs.h"
#include "glue_icon.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_nation.h"
#include "glue_picture.h"
#include "glue_score.h"
#include "glue_screen_show.h"
#include "glue_sprite.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "nation_record.h"
#include "score_text.h"
#include "sprite.h"
#include "surface.h"
#include "unit.h"

#include <string>

namespace {

// Labels of the score screen (line k of the MISC section).
constexpr u16 LABEL_OF_THE = 19;
constexpr u16 LABEL_GOLD = 59;
constexpr u16 LABEL_REBEL = 69;
constexpr u16 LABEL_SUPPORT = 71;
constexpr u16 LABEL_TITLE = 114;
constexpr u16 LABEL_CITIZENS = 115;
constexpr u16 LABEL_INDEPENDENCE = 116;
constexpr u16 LABEL_VILLAGES_RAZED = 117;
constexpr u16 LABEL_WON = 119;
constexpr u16 LABEL_FINAL_SCORE = 121;
constexpr u16 LABEL_FINAL_TALLY = 126;
constexpr u16 LABEL_FATHERS = 134;
constexpr u16 LABEL_EARLY_UPRISING = 142;
constexpr u16 LABEL_PAST_NATIONS = 143;

constexpr u16 ICON_FIRST_PLAIN = 74; // pioneers, soldiers, scouts, dragoons, missionaries: the
constexpr u16 ICON_LAST_PLAIN = 78;  // unit's own specialty decides the icon
// An icon whose x would pass this column goes to the next row instead.
constexpr i16 ICON_ROW_END = 291;
constexpr i16 ICON_LAST_ROW = 143;
// Fathers' names are drawn only above this row, to keep clear of the parts that begin at 150.
constexpr i16 NAMES_LAST_ROW = 145;
constexpr i16 PARTS_FIRST_ROW = 150;
constexpr i16 MARGIN = 16;
constexpr i16 PART_GAP = 20;
constexpr i16 BAR_X = 35, BAR_Y = 186, BAR_WIDTH = 250, BAR_HEIGHT = 7;
// Each full year by which the declaration precedes this one earns two points.
constexpr i16 EARLY_YEAR = 1780;
constexpr u16 GOODS_LIBERTY_BELLS = 18;

// Frame words of report_score (offsets below its BP).
constexpr u16 BP_GOLD = 2, BP_PERCENT = 84, BP_BROKEN = 86, BP_FATHERS = 88, BP_REBEL = 90,
              BP_MARGIN = 92, BP_BELLS = 96, BP_Y = 98, BP_EARLY = 100, BP_YEAR = 106,
              BP_VILLAGES = 108, BP_CITIZENS = 110, BP_SPECIALTY = 112, BP_TOTAL = 116,
              BP_NATION = 126;

// Specialty 28 is worth 2, 25 to 27 are worth 1 and all others 4. An invalid number would also
// earn 4, so callers check with score_specialty_valid first.
i16 citizen_points(i16 s) {
    if (s == 28) return 2;
    if (s >= 25 && s <= 27) return 1;
    return 4;
}

// What the parts share: the frame, whether to draw, and the line height. It holds the frame by
// reference, so it must not outlive the frame made in report_score.
struct score_page {
    const stack_frame &frame;
    bool draw;
    u16 h; // the tiny font's height

    // The BP_ constants count down from BP while frame.at counts up from the frame's low end,
    // hence the subtraction.
    u16 local(u16 k) const { return frame.at(static_cast<u16>(SCORE_FRAME_SIZE - k)); }
    void keep(u16 k, i16 v) const { mem_write16(cpu.SS, local(k), static_cast<u16>(v)); }
    // Every string goes to the same frame buffer, so a pointer from here must be used before the
    // next call overwrites it.
    far_pointer text(const std::string &s) const {
        return score_put_text(local(SCORE_FRAME_TEXT), s);
    }
    // Draws s at (x, y) in the colour byte DS:colour; the end of the text.
    i16 line(const std::string &s, i16 x, i16 y, u16 colour = COLOUR_TEXT) const {
        // colour is an offset in the data segment, not a colour number. Callers add PART_GAP to
        // the returned end to place the next part on the same row.
        return static_cast<i16>(call_tiny_text_draw_colored(text(s), static_cast<u16>(x),
                                                            static_cast<u16>(y), ds_read8(colour)));
    }
    void centred(const std::string &s, i16 y, u16 colour) const {
        call_tiny_text_draw_centered(text(s), 0, 320, static_cast<u16>(y), ds_read8(colour));
    }
    void show_and_wait() const {
        call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
        // Emptying the keyboard first keeps keys pressed earlier from dismissing the page at once.
        call_keyboard_flush();
        call_wait_for_key_or_click();
    }
};

std::string season_name() {
    return score_table_string(
        ds_read16(static_cast<u16>(NAMES_SEASONS + 2 * game_header_season())));
}

// Step 3: the citizens part; icons on the page with drawing.
i16 score_citizens(const score_page &page, u16 n) {
    const bool independence = game_header_state_flags() & STATE_FLAG_INDEPENDENCE;
    const i16 tory = game_header_tory_nation();
    i16 points = 0;
    // Used for colonies only: once independence is declared, those held by the tory power still
    // count for the player. The unit loop below compares the owner with n alone.
    auto counts = [&](u16 owner) { return owner == n || (independence && owner == tory); };
    auto count = [&](u16 icon, i16 s) {
        page.keep(BP_SPECIALTY, s);
        if (page.draw) call_score_draw_next_icon(icon);
        points = static_cast<i16>(points + citizen_points(s));
    };
    const i16 colonies = game_header_colony_count();
    for (i16 c = 0; c < colonies; ++c) {
        // The colony must be selected before its people are read, because the specialty query
        // takes only a colonist's index and works on the selected colony.
        call_colony_select(c);
        if (!counts(colony_nation(static_cast<u16>(c)))) continue;
        const i16 people = static_cast<i8>(colony_population(static_cast<u16>(c)));
        for (i16 i = 0; i < people; ++i) {
            const i16 s = call_selected_colony_colonist_specialty(i);
            // A colonist with an invalid specialty gets neither an icon nor points.
            if (score_specialty_valid(s)) count(call_specialty_icon(static_cast<u16>(s)), s);
        }
    }
    // A unit counts for its own power only: the tory power's soldiers and the colonists it
    // holds are not the rebels' citizens. Every counted unit scores by its own specialty.
    const i16 units = game_header_unit_count();
    for (i16 u = 0; u < units; ++u) {
        const u16 owner = unit_nation_seen_by(static_cast<u16>(u)) & UNIT_NATION_MASK;
        // Units with a negative job are passed over, whoever owns them.
        if (owner != n || call_unit_job(u) < 0) continue;
        const i16 s = static_cast<i8>(unit_specialty(static_cast<u16>(u)));
        if (!score_specialty_valid(s)) continue;
        u16 icon = call_unit_icon(static_cast<u16>(u));
        // Units whose icon lies in 74 to 78 are drawn as their specialty instead; others keep the
        // unit's own picture. The points come from the specialty in both cases.
        if (icon >= ICON_FIRST_PLAIN && icon <= ICON_LAST_PLAIN)
            icon = call_specialty_icon(static_cast<u16>(s));
        count(icon, s);
    }
    return points;
}

// Step 4: the founding fathers part, their names and line with drawing; the next line's y.
i16 score_fathers(const score_page &page, u16 n, i16 *fathers) {
    i16 x = MARGIN;
    // Starts 20 rows below the last row of citizen icons. Without drawing the cursor has not moved
    // from 32, so y is 52.
    const i16 y = static_cast<i16>(ds_read16(SCORE_ICON_Y) + 20);
    i16 names_y = static_cast<i16>(y + page.h + 1);
    for (i16 f = 0; f < static_cast<i16>(FOUNDING_FATHERS); ++f) {
        if (!call_nation_has_founding_father(static_cast<i16>(n), f)) continue;
        *fathers = static_cast<i16>(*fathers + 5);
        if (!page.draw) continue;
        // A name too low on the page is left out, but its father has already been counted.
        if (names_y < NAMES_LAST_ROW)
            page.line(score_table_string(founding_father_name(static_cast<u16>(f))), x, names_y);
        x = static_cast<i16>(x + 72);
        // Four names fit a row, at 16, 88, 160 and 232; the next x, 304, wraps.
        if (x > 300) {
            x = MARGIN;
            names_y = static_cast<i16>(names_y + page.h + 1);
        }
    }
    if (page.draw)
        page.line(score_adjective(n) + " " + score_label(LABEL_FATHERS) + ": +" +
                      std::to_string(*fathers),
                  MARGIN, y);
    // Normally the parts start at the fixed row 150. When many icons have pushed this line to 145
    // or lower, they follow directly beneath it.
    return y < NAMES_LAST_ROW ? PARTS_FIRST_ROW : static_cast<i16>(y + page.h + 1);
}

} // namespace

// When the picture can't be loaded the surface is filled with colour 8, so the page is still drawn
// on a plain ground.
u16 score_load_background() {
    const u16 result = call_picture_load_into_surface(
        SCORE_BACKGROUND_NAME, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE), 0);
    if (result != 0) call_surface_fill(8, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    return result;
}

// The cursor holds the last icon's position and is advanced before drawing. After the reset to 16
// the first icon therefore stands at 24.
void score_draw_next_icon(u16 icon) {
    u16 x = static_cast<u16>(ds_read16(SCORE_ICON_X) + 8);
    ds_write16(SCORE_ICON_X, x);
    if (static_cast<i16>(x) > ICON_ROW_END) {
        ds_write16(SCORE_ICON_Y, static_cast<u16>(ds_read16(SCORE_ICON_Y) + 8));
        // Rows start alternately at 16 and 20.
        x = static_cast<u16>(16 + 4 * ((x & 0xFF) >> 3 & 1));
        ds_write16(SCORE_ICON_X, x);
    }
    const u16 y = ds_read16(SCORE_ICON_Y);
    // The cursor has already moved on, so later icons go undrawn while SCORE_ICON_Y still grows;
    // score_fathers then places its line lower. Starting from 32, the last visible row is 136.
    if (static_cast<i16>(y) > ICON_LAST_ROW) return;
    call_sprite_draw(icon, x, SCREEN_SURFACE, y, ds_read_far(ICONS_SHEET));
}

// With draw zero only the total is computed, with no painting and no waiting; otherwise the page
// is painted and the call returns after the player answers.
u16 report_score(u16 draw) {
    const stack_frame frame(SCORE_FRAME_SIZE);
    const score_page page{frame, draw != 0, score_font_height(TINY_FONT)};
    const u8 state = game_header_state_flags();
    const bool war_won = state & STATE_FLAG_WAR_WON;
    // The year is kept in two bytes, hundreds and the rest: 17 and 76 give 1776.
    const i16 year = static_cast<i16>(100 * static_cast<i8>(ds_read8(DECLARATION_YEAR_HUNDREDS)) +
                                      static_cast<i8>(ds_read8(DECLARATION_YEAR_REST)));
    page.keep(BP_YEAR, year);
    // Counts the other powers that broke away; each one halves the independence bonus below.
    i16 broken = 0;
    const u16 n = static_cast<u16>(game_header_human_nation());
    for (u16 p = 0; p < 4; ++p)
        if (p != n && (nation_flags(p) & NATION_FLAG_BROKE_AWAY)) ++broken;
    page.keep(BP_BROKEN, broken);
    page.keep(BP_NATION, static_cast<i16>(n));

    i16 y = 5;
    if (page.draw) {
        call_score_load_background();
        page.centred(score_label(LABEL_TITLE), y, COLOUR_TITLE);
        // With this flag set, the drawing call shows just the title and this line and returns 0.
        // The calling mode without drawing does not pass here and computes the full total.
        if (state & STATE_FLAG_PLAY_ON) {
            page.centred(score_label(LABEL_FINAL_TALLY), 97, COLOUR_TEXT);
            page.show_and_wait();
            return 0;
        }
        y = static_cast<i16>(y + page.h + 1);
        const std::string subtitle =
            score_table_string(
                ds_read16(static_cast<u16>(NAMES_DIFFICULTY + 2 * game_header_difficulty()))) +
            " " + score_near_string(player_leader_name_offset(n), PLAYER_NAME_SIZE) + " " +
            score_label(LABEL_OF_THE) + " " + score_adjective(n) + ": " + season_name() + " " +
            std::to_string(game_header_year());
        page.centred(subtitle, y, COLOUR_TITLE);
    }

    // Citizens.
    y = 24;
    page.keep(BP_MARGIN, MARGIN);
    // The cursor is reset even without drawing, since score_fathers reads its row in both modes.
    // Leftovers from an earlier run would shift the whole page.
    ds_write16(SCORE_ICON_X, MARGIN);
    ds_write16(SCORE_ICON_Y, 32);
    const i16 citizens = score_citizens(page, n);
    page.keep(BP_CITIZENS, citizens);
    if (page.draw)
        page.line(score_adjective(n) + " " + score_label(LABEL_CITIZENS) + ":  +" +
                      std::to_string(citizens),
                  MARGIN, y);

    // Founding fathers.
    i16 fathers = 0;
    y = score_fathers(page, n, &fathers);
    page.keep(BP_FATHERS, fathers);

    // First row: gold and villages razed.
    call_european_nation_select(n);
    i16 x = MARGIN;
    i16 gold_part = 0, villages = 0;
    const i32 gold = nation_gold_field(n);
    // Whole thousands count one point each: 2500 gold gives 2. Below 1000 there is no part and no
    // text, and the razed villages start at the margin.
    if (gold >= 1000) {
        gold_part = static_cast<i16>(call_crt_long_divide(static_cast<u32>(gold), 1000));
        if (page.draw)
            x = static_cast<i16>(page.line(score_label(LABEL_GOLD) + ": (" + std::to_string(gold) +
                                               "$) +" + std::to_string(gold_part),
                                           x, y) +
                                 PART_GAP);
    }
    const u8 razed = nation_native_victories(n);
    if (razed != 0) {
        // The penalty is negative and grows with difficulty: at difficulty 2, three razed villages
        // give -(2 + 1) * 3 = -9.
        villages = static_cast<i16>(-(game_header_difficulty() + 1) * razed);
        if (page.draw)
            page.line(std::to_string(razed) + " " + score_label(LABEL_VILLAGES_RAZED) + ":  " +
                          std::to_string(villages),
                      x, y);
    }
    page.keep(BP_GOLD, gold_part);
    page.keep(BP_VILLAGES, villages);
    y = static_cast<i16>(y + page.h + 1);

    // Second row: rebel support and the early declaration.
    x = MARGIN;
    const i16 rebel = static_cast<i16>(ds_read16(REBEL_SUPPORT));
    i16 early = 0;
    if (rebel != 0 && page.draw)
        x = static_cast<i16>(page.line(score_label(LABEL_REBEL) + " " + score_label(LABEL_SUPPORT) +
                                           ":  +" + std::to_string(rebel),
                                       x, y) +
                             PART_GAP);
    // The date beside the points is the declaration's, from which they are counted: its year
    // alone, as no season of it is kept (the game gave the current date).
    if (war_won && year < EARLY_YEAR) {
        early = static_cast<i16>(2 * (EARLY_YEAR - year));
        if (page.draw)
            page.line(score_label(LABEL_EARLY_UPRISING) + " (" + std::to_string(year) + "):  +" +
                          std::to_string(early),
                      x, y);
    }
    page.keep(BP_REBEL, rebel);
    page.keep(BP_EARLY, early);
    // The row is used up only if something was printed on it; otherwise the third row moves up.
    if (rebel != 0 || early != 0) y = static_cast<i16>(y + page.h + 1);

    // Third row: liberty bells after the intervention, and independence won.
    x = MARGIN;
    i16 bells = 0, percent = 0;
    const i16 bell_count = nation_liberty_bells(n);
    // One point for each full hundred bells, as a quarter divided by 25: 250 gives 62 / 25 = 2.
    // The test for more than 99 avoids a part of zero, and the cap of 100 is reached at 10000
    // bells.
    if ((state & STATE_FLAG_INTERVENTION_WAR) && bell_count > 99) {
        bells = static_cast<i16>((static_cast<u16>(bell_count) >> 2) / 25);
        if (bells > 100) bells = 100;
        if (page.draw)
            x = static_cast<i16>(
                page.line(score_table_string(ds_read16(NAMES_GOODS + 2 * GOODS_LIBERTY_BELLS)) +
                              ": +" + std::to_string(bells),
                          x, y) +
                PART_GAP);
    }
    if (war_won) {
        // The percentage is for display: 100, 50, 25 or 12 for none to three other powers that
        // broke away first.
        percent = static_cast<i16>(100 >> broken);
        if (page.draw) {
            std::string s = score_label(LABEL_INDEPENDENCE) + " " + score_label(LABEL_WON);
            if (broken != 0)
                s += " (" + std::to_string(broken) + " " + score_label(LABEL_PAST_NATIONS) + ")";
            page.line(s + ": +" + std::to_string(percent) + "%", x, y);
        }
    }
    page.keep(BP_BELLS, bells);
    // Depends on the state flags alone, so the row is skipped even when too few bells left it
    // blank.
    if (state & (STATE_FLAG_INTERVENTION_WAR | STATE_FLAG_WAR_WON))
        y = static_cast<i16>(y + page.h + 1);

    // The total, raised by the independence multiplier.
    i16 total = static_cast<i16>(citizens + gold_part + rebel + bells + villages + fathers + early);
    page.keep(BP_PERCENT, percent);
    if (percent != 0) {
        // The bonus is applied in eighths, not by the printed percentage: with one other power
        // gone, 200 becomes 200 * (8 + 4) / 8 = 300. With three, the real bonus is one eighth,
        // 12.5%, though 12% is printed. This value also replaces the percentage in the frame word.
        const i16 eighths = static_cast<i16>(8 >> broken);
        page.keep(BP_PERCENT, eighths);
        // The product is formed in 32 bits because it can pass the 16-bit range before the
        // division by 8: 3000 * 16 is 48000.
        const i32 product = static_cast<i32>(call_crt_long_multiply(
            static_cast<u32>(static_cast<i32>(total)), static_cast<u32>(8 + eighths)));
        total = static_cast<i16>(product >> 3);
    }
    page.keep(BP_TOTAL, total);
    page.keep(BP_Y, y);

    if (page.draw) {
        page.line(score_label(LABEL_FINAL_SCORE) + ": " + std::to_string(total), MARGIN, y,
                  COLOUR_TITLE);
        const dos_surface_value screen = dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
        call_fill_rectangle(BAR_X, BAR_Y, BAR_WIDTH, ds_read8(COLOUR_BAR), BAR_HEIGHT, screen);
        // One column for every 4 points, so 600 fills 150 of the 250 columns and 1000 fills the
        // bar.
        const u16 width = call_clamp(static_cast<u16>(static_cast<i16>(total) >> 2), 0, BAR_WIDTH);
        call_fill_rectangle(BAR_X, BAR_Y, width, ds_read8(COLOUR_TEXT), BAR_HEIGHT, screen);
        page.show_and_wait();
    }
    // A negative total is returned as its 16-bit pattern; a caller has to convert it back to i16
    // to see the sign.
    return static_cast<u16>(total);
}
