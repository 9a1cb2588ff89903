/*
 * Draws a single page: background, title and one icon row, then waits for the player. The figures
 * come straight from the nation's record, and the text buffer is used only when the cheat menu is
 * on.
 */
#include "report_church.h"

#include "game_header.h"
#include "glue_crt_printf.h"
#include "glue_font.h"
#include "glue_icon.h"
#include "glue_nation.h"
#include "glue_report_church.h"
#include "glue_report_frame.h"
#include "nation_record.h"
#include "report_frame.h"

namespace {
constexpr u16 LABEL_TITLE = 30;
constexpr u16 ICON_CROSS_ROW = 57;
constexpr u8 OPTIONS_CHEAT_MENU_BIT = 0x20;
constexpr u16 FRAME_SIZE = 44, BP_TEXT = 40, BP_X = 42, BP_Y = 44;
constexpr u16 ROW_X = 10, ROW_Y = 25, ROW_WIDTH = 300;
} // namespace

void report_religious_advisor(u16 nation) {
    const report_page page(FRAME_SIZE, BP_TEXT);
    page.keep(BP_X, ROW_X);
    page.keep(BP_Y, ROW_Y);
    call_european_nation_select(static_cast<i16>(nation));
    call_report_load_background(2);
    call_report_draw_title_string(names_misc_label(LABEL_TITLE), 0, 320, 5, REPORT_TITLE_COLOUR);
    const i16 have = nation_crosses(nation);
    const i16 need = nation_crosses_needed_field(nation);
    call_icon_row_draw(ICON_CROSS_ROW, static_cast<u16>(need), static_cast<u16>(have), 1, 0, 0,
                       ROW_WIDTH, ROW_Y, ROW_X);
    if (game_header_game_options() & OPTIONS_CHEAT_MENU_BIT) {
        // The format's two numbers lie above the call's own two words.
        const u16 sp = cpu.SP;
        // The needed number is pushed first so that the gathered one lies lower and is formatted
        // first: 12 of 40 prints as (12 of 40).
        cpu_push16(static_cast<u16>(need));
        cpu_push16(static_cast<u16>(have));
        call_crt_sprintf(page.text_at, REPORT_CROSSES_FORMAT);
        // Putting SP back drops the two pushed words; without it the stack would stay four bytes
        // low.
        cpu.SP = sp;
        call_tiny_text_draw_colored(far_make(cpu.SS, page.text_at), ROW_X, ROW_Y, 15);
    }
    call_report_finish_and_wait();
}
