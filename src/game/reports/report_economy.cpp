/*
 * Draws two pages in turn: sixteen goods with traded amounts, money and market prices, then the
 * stock of those goods in the nation's colonies. The first page leads straight into the second
 * once its wait ends, whether by key or click. Texts pass through one buffer in the page's stack
 * frame, so each has to be drawn before the next is built. The heading and grid of the second page
 * have their own function because they are drawn again for each further page.
 */
#include "report_economy.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_crt_number.h"
#include "glue_crt_string.h"
#include "glue_draw.h"
#include "glue_font.h"
#include "glue_market.h"
#include "glue_nation.h"
#include "glue_report_economy.h"
#include "glue_report_frame.h"
#include "glue_sprite.h"
#include "glue_text_build.h"
#include "nation_record.h"
#include "report_frame.h"

#include <string>

namespace {

constexpr u16 LABEL_TITLE = 50, LABEL_EUROPE_TRADE = 206, LABEL_TONS = 58, LABEL_GOLD = 59,
              LABEL_BID = 203, LABEL_ASK = 204, LABEL_THOUSANDS = 57, LABEL_GOODS_IN_PORT = 207;
constexpr u16 GOODS = 16;
// Distances below the frame base, turned into offsets by report_page::at. The text buffer runs
// from 84 to 4 below it, 80 bytes, and ends where the four-byte amount begins; the suffix buffer
// takes 130 to 90.
constexpr u16 BP_AMOUNT = 4, BP_TEXT = 84, BP_SCRATCH = 130;
constexpr u16 ICON_GOODS = 23;
constexpr u16 TABLE_TOP = 25, TABLE_BOTTOM = 178;
// Seventeen rows of 8 from 42 end at 42 + 17 * 8 = 178, the bottom of the vertical rules, so these
// three numbers and TABLE_BOTTOM have to change together.
constexpr i16 GOODS_FIRST_ROW = 42, GOODS_ROW_STEP = 8, GOODS_ROWS_PER_PAGE = 17;

dos_surface_value screen() {
    return dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE);
}

// s drawn in the frame's buffer ending at x (its width in the tiny font, spacing 0).
void right_aligned(const report_page &page, const std::string &s, i16 x, i16 y, u8 colour) {
    const far_pointer t = page.text(s);
    // The width is measured on the buffered copy, after any cut, so it is the text really drawn
    // that ends at x.
    const i16 w = static_cast<i16>(call_font_text_width(0, t, ds_read_far(TINY_FONT)));
    call_tiny_text_draw_colored(t, static_cast<u16>(x - w), static_cast<u16>(y), colour);
}

// A net amount of the nation record (absolute value) through report_append_amount; the colour
// by its sign.
void net_amount(const report_page &page, i32 value, u16 extra, i16 x, i16 y) {
    const i32 magnitude = value < 0 ? -value : value;
    // The magnitude goes into the frame because report_append_amount takes an address and may
    // overwrite the value there. Frame offsets are passed as DS offsets while the pointer below
    // uses SS, so both registers must name the same segment.
    ds_write32(page.at(BP_AMOUNT), static_cast<u32>(magnitude));
    call_report_append_amount(page.text_at, page.at(BP_AMOUNT), page.at(BP_SCRATCH), extra);
    const u16 text = page.text_at;
    const far_pointer t = far_make(cpu.SS, text);
    const i16 w = static_cast<i16>(call_font_text_width(0, t, ds_read_far(TINY_FONT)));
    call_tiny_text_draw_colored(t, static_cast<u16>(x - w), static_cast<u16>(y),
                                value < 0 ? 12 : 10);
}

std::string price_text(u16 price) {
    return std::to_string(static_cast<i16>(price)) + report_near_string(REPORT_MONEY_SUFFIX, 8);
}

} // namespace

void report_economy_draw_title_string(u16 n, u16 y, u16 colour) {
    call_tiny_text_draw_centered(call_string_table_entry_far(n), 0, 320, y, colour);
}

u16 report_economy_finish_and_wait() {
    return call_report_finish_and_wait();
}

void report_append_amount(u16 text, u16 amount, u16 scratch, u16 extra) {
    // Built with bounds: the suffix buffer holds 40 bytes and the text 80, whatever the labels
    // of the game folder say.
    constexpr u16 SCRATCH_SIZE = 40;
    std::string suffix;
    i32 value = static_cast<i32>(ds_read32(amount));
    if (value >= 10000) {
        // The quotient also replaces the value at DS:amount, so a caller that needs the full
        // amount must keep its own copy. 12345 becomes 12 plus the suffix, while 9999 is written
        // out in full.
        value = static_cast<i32>(call_crt_long_divide_assign(amount, 1000));
        suffix = report_label(LABEL_THOUSANDS);
    }
    // Below 10000 this stores an empty string, which clears the suffix a previous amount left in
    // the buffer.
    report_put_text(scratch, suffix, SCRATCH_SIZE);
    std::string out = std::to_string(value) + report_near_string(scratch, SCRATCH_SIZE);
    if (extra) out += report_near_string(extra, REPORT_TEXT_SIZE);
    report_put_text(text, out);
}

void report_economic_advisor(u16 nation) {
    const report_page page(140, BP_TEXT);
    const i16 h = static_cast<i16>(report_font_height());
    call_european_nation_select(static_cast<i16>(nation));
    call_report_load_background(5);
    call_report_economy_draw_title_string(names_misc_label(LABEL_TITLE), 5, REPORT_TITLE_COLOUR);
    call_report_economy_draw_title_string(names_misc_label(LABEL_EUROPE_TRADE),
                                          static_cast<u16>(h + 6), REPORT_SUBTITLE_COLOUR);
    call_surface_draw_vertical_line(67, 25, 161, REPORT_RULE_COLOUR, screen());
    page.line(report_label(LABEL_TONS), 76, 25, REPORT_TEXT_COLOUR);
    right_aligned(page, report_label(LABEL_GOLD), 144, 25, REPORT_TEXT_COLOUR);
    page.line(report_label(LABEL_BID), 170, 25, REPORT_TEXT_COLOUR);
    page.line(report_label(LABEL_ASK), 220, 25, REPORT_TEXT_COLOUR);
    // Seventeen rules enclose sixteen rows; the last lies at 33 + 8 * 16 = 161, where the vertical
    // rule also ends.
    for (u16 i = 0; i <= 16; ++i)
        call_surface_draw_horizontal_line(2, 312, static_cast<u16>(33 + 8 * i), REPORT_RULE_COLOUR,
                                          screen());
    const u16 record = nation_record_offset(nation);
    for (u16 g = 0; g < GOODS; ++g) {
        const i16 y = static_cast<i16>(33 + 8 * g + 2);
        page.line(report_table_string(ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g))), 2, y,
                  REPORT_TEXT_COLOUR);
        net_amount(
            page,
            static_cast<i32>(ds_read32(static_cast<u16>(record + NATION_GOODS_TRADED + 4 * g))), 0,
            91, y);
        net_amount(
            page,
            static_cast<i32>(ds_read32(static_cast<u16>(record + NATION_GOODS_MONEY + 4 * g))),
            REPORT_MONEY_SUFFIX, 144, y);
        right_aligned(page, price_text(call_european_market_sell_price(static_cast<i16>(g))), 199,
                      y, REPORT_NUMBER_COLOUR);
        right_aligned(page, price_text(call_european_market_buy_price(static_cast<i16>(g))), 250, y,
                      REPORT_NUMBER_COLOUR);
    }
    call_report_economy_finish_and_wait();
    call_report_economic_colony_goods(nation);
}

void report_economic_colony_goods_title(u16 nation) {
    const stack_frame frame(6);
    call_european_nation_select(static_cast<i16>(nation));
    call_report_load_background(5);
    call_report_economy_draw_title_string(names_misc_label(LABEL_TITLE), 5, REPORT_TITLE_COLOUR);
    call_report_economy_draw_title_string(names_misc_label(LABEL_GOODS_IN_PORT),
                                          static_cast<u16>(report_font_height() + 6),
                                          REPORT_SUBTITLE_COLOUR);
    call_surface_draw_vertical_line(87, TABLE_TOP, TABLE_BOTTOM, REPORT_RULE_COLOUR, screen());
    // Icon and rule share the step of 14: good 0 has its icon at 90 and its right-hand rule at
    // 101, good 15 at 300 and 311, where the horizontal rules end.
    for (u16 g = 0; g < GOODS; ++g) {
        call_sprite_draw(static_cast<u16>(ICON_GOODS + g), static_cast<u16>(90 + 14 * g),
                         SCREEN_SURFACE, 27, ds_read_far(ICONS_SHEET));
        call_surface_draw_vertical_line(static_cast<u16>(101 + 14 * g), TABLE_TOP, TABLE_BOTTOM,
                                        REPORT_RULE_COLOUR, screen());
    }
    for (u16 d = 0; d <= 17; ++d)
        call_surface_draw_horizontal_line(2, 311, static_cast<u16>(42 + 8 * d), REPORT_RULE_COLOUR,
                                          screen());
}

void report_economic_colony_goods(u16 nation) {
    const report_page page(102, 80);
    call_report_economic_colony_goods_title(nation);
    i16 y = GOODS_FIRST_ROW, rows = 0;
    // Set once a full page has been shown, so that the end can tell a fresh grid after exactly 17
    // or 34 colonies from a nation without colonies.
    bool page_done = false;
    const i16 colonies = game_header_colony_count();
    for (i16 i = 0; i < colonies; ++i) {
        call_colony_select(i);
        const u16 c = static_cast<u16>(i);
        if (colony_nation(c) != nation) continue;
        page.line(report_near_string(colony_name_offset(c), 24), 2, static_cast<i16>(y + 2),
                  REPORT_TEXT_COLOUR);
        for (u16 g = 0; g < GOODS; ++g) {
            const i16 k = static_cast<i16>(85 + 14 * g);
            const i16 a = colony_stock(c, g);
            u8 colour = a == 0 ? 0 : a < 100 ? REPORT_NUMBER_COLOUR : REPORT_TEXT_COLOUR;
            std::string text;
            i16 x;
            if (a > 999) {
                text = std::to_string(a / 1000) + " " + report_label(LABEL_THOUSANDS);
                colour = 14;
                x = static_cast<i16>(k + 4);
            } else {
                text = std::to_string(a);
                // Each digit fewer moves the start 4 to the right, which lines up the last digits
                // if a digit is 4 wide: for good 0, where k is 85, 500 starts at 89, 50 at 93 and
                // 5 at 97.
                x = static_cast<i16>(k + (a > 99 ? 4 : a > 9 ? 8 : 12));
            }
            page.line(text, x, static_cast<i16>(y + 2), colour);
        }
        y = static_cast<i16>(y + GOODS_ROW_STEP);
        if (++rows >= GOODS_ROWS_PER_PAGE) {
            call_report_economy_finish_and_wait();
            call_report_economic_colony_goods_title(nation);
            y = GOODS_FIRST_ROW;
            rows = 0;
            page_done = true;
        }
    }
    // Waits for a partly filled page, and for the empty table of a nation without colonies. After
    // exactly 17 colonies rows is 0 and page_done true, so the blank grid just drawn brings no
    // second wait.
    if (rows != 0 || !page_done) call_report_economy_finish_and_wait();
}
