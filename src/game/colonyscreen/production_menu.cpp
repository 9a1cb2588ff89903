/*
 * Lets the player choose what the selected colony builds and pay gold for what the current
 * production still lacks. The menu is rebuilt on each pass of a loop, which goes round again after
 * a page change or a help page and ends on a choice or a cancel. Menu entries carry the production
 * code plus 2 as their id, and the choice is turned back the same way. Choosing and buying both
 * write straight into the colony record and then redraw the screen.
 */
#include "production_menu.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "colony_screen_text.h"
#include "glue_building.h"
#include "glue_colony_screen.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_unit.h"
#include "glue_production_menu.h"
#include "glue_text_file.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"

#include <cctype>

namespace {

constexpr u16 ADVISOR = 5;
constexpr u16 TINY_FONT_AT = 0x089E;
constexpr u16 HELP_ALLOWED = 0x1F66, HELP_ASKED = 0x1F68;
constexpr u16 MENU_TEXT_SPACE = 2048, LINE_BYTES = 120;
constexpr u16 BOX_FLAG = 0x01;
// The label constants are addresses of words that hold string numbers, so each needs a ds_read16
// before the string table is asked.
constexpr u16 LABEL_CHOOSE = NAMES_LABELS_CTITLE + 2 * 4;
constexpr u16 LABEL_NOTHING = NAMES_LABELS_CTITLE + 2 * 5;
constexpr u16 LABEL_MORE = NAMES_LABELS_CTITLE + 2 * 6;
constexpr u16 LABEL_FINISHED = NAMES_LABELS_MISC + 2 * 127;
constexpr u16 NAME_HAMMERS = NAMES_GOODS + 2 * 16, NAME_TOOLS = NAMES_GOODS + 2 * 14;
// These share the id range with the entries, whose id is code + 2, so production codes must stay
// below 96.
constexpr i16 ID_MORE_TOP = 98, ID_MORE_BOTTOM = 99;
// Up to 22 entries fit on one page; from 23 on, pages hold 16.
constexpr i16 ONE_PAGE = 23, PER_PAGE = 16;
constexpr i16 HAMMER_PRICE = 13, TOOLS_MARKUP = 4, GOODS_TOOLS = 14;
constexpr u16 MARKET_PRICES = 76; // i8 per goods in the nation record
constexpr u8 CHOSEN_CLEARS = 0x80;

// The sign extension matters: a stored FFh must come back as -1, the code for building nothing.
i16 code_now() {
    return static_cast<i8>(cs_colony_byte(COLONY_PRODUCTION_CODE));
}
i16 hammers() {
    return cs_colony_word(COLONY_HAMMERS);
}
u8 power() {
    return cs_colony_byte(COLONY_NATION);
}
// The production's cost in hammers and the tools it needs.
i16 cost_of(i16 code, i16 &tools) {
    stack_frame word(2);
    // Cleared first, so that a production for which the call stores no tools reads as 0 and not as
    // old stack contents.
    mem_write16(cpu.SS, word.at(), 0);
    const i16 cost = call_production_cost(code, word.at());
    tools = static_cast<i16>(mem_read16(cpu.SS, word.at()));
    return cost;
}
// Decode result 1 marks a building, and only then is the word used as a building number. Units
// therefore never count as finished.
bool already_built(i16 code) {
    stack_frame word(2);
    return call_production_decode(code, word.at()) == 1 &&
           call_current_colony_has_building(static_cast<i16>(mem_read16(cpu.SS, word.at()))) != 0;
}

} // namespace

// Adds one entry: the name in capitals, then the missing hammers or the finished label, then the
// tools. Code -1 gives the label for nothing, with id 1.
void production_menu_add_line(far_pointer box, i16 code) {
    colony_screen_text text(LINE_BYTES);
    if (code == -1) {
        text.add_label(LABEL_NOTHING);
    } else {
        std::string name;
        const far_pointer p = call_production_name(code);
        for (u16 i = 0; i < LINE_BYTES; ++i) {
            const u8 c = far_read8(far_add(p, i));
            if (c == 0) break;
            // Changes plain a to z only; other bytes, such as accented letters, pass unchanged.
            name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        }
        text.add(name);
        text.add(" |   (");
        i16 tools = 0;
        const i16 cost = cost_of(code, tools);
        if (already_built(code)) {
            text.add_label(LABEL_FINISHED);
        } else {
            // Shows what is still missing, not the full cost: 52 with 20 in stock gives 32, and a
            // surplus gives 0. The tools that follow are the full need.
            const i16 missing = static_cast<i16>(cost - hammers());
            text.add_number(missing > 0 ? missing : 0);
            text.add(" ");
            text.add_label(NAME_HAMMERS);
        }
        text.add(")");
        if (tools != 0) {
            // A blank between the two brackets: "(52 Hammers)(20 Tools)" read as one word.
            text.add(" (");
            text.add_number(tools);
            text.add(" ");
            text.add_label(NAME_TOOLS);
            text.add(")");
        }
    }
    call_message_add_element(box, text.far(), static_cast<u16>(code + 2));
}

// Id 0 or less means the menu was left without a choice; the production then stays as it was, but
// the screen is still redrawn.
void selected_colony_choose_production() {
    const i16 count = call_selected_colony_count_buildable();
    const i16 per_page = count < ONE_PAGE ? count : PER_PAGE;
    i16 page = 0;
    bool after_help = false;
    for (;;) {
        const far_pointer box = call_message_create(MENU_TEXT_SPACE, ds_read_far(TINY_FONT_AT));
        if (far_is_null(box)) break;
        message_set_word(box, MESSAGE_FLAGS, static_cast<u16>(message_flags(box) | BOX_FLAG));
        call_message_add_line(box, call_string_table_entry_far(ds_read16(LABEL_CHOOSE)));
        if (page == 1)
            call_message_add_element(box, call_string_table_entry_far(ds_read16(LABEL_MORE)),
                                     ID_MORE_TOP);
        // With 30 entries, page 0 shows positions 0 to 15 and page 1 starts at 16. A code below -1
        // marks the end of the list, while -1 itself is a valid entry.
        for (i16 pos = static_cast<i16>(page * per_page); pos < page * per_page + per_page; ++pos) {
            const i16 code = call_selected_colony_nth_buildable(pos);
            if (code < -1) break;
            call_production_menu_add_line(box, code);
            if (code == code_now())
                call_message_element_set_highlighted(box, static_cast<u16>(code + 2), 1);
        }
        if (page == 0 && count > ONE_PAGE - 1)
            call_message_add_element(box, call_string_table_entry_far(ds_read16(LABEL_MORE)),
                                     ID_MORE_BOTTOM);
        ds_write16(HELP_ALLOWED, 1);
        const i16 choice = static_cast<i16>(call_message_run(box));
        // Freed right after the run, before any branch, so that no path through the loop keeps a
        // box.
        call_memory_free(box);
        if (choice == ID_MORE_TOP || choice == ID_MORE_BOTTOM) {
            if (after_help) break; // the game closes the menu here ("(More)" after help)
            page = static_cast<i16>(page + (choice == ID_MORE_TOP ? -1 : 1));
            continue;
        }
        // The player asked for help on the entry instead of choosing it. The request is cleared so
        // that the next choice counts as a real one, and the menu then opens again on the same
        // page.
        if (choice > 0 && ds_read16(HELP_ASKED) != 0) {
            ds_write16(HELP_ASKED, 0);
            stack_frame word(2);
            const i16 kind = call_production_decode(static_cast<i16>(choice - 2), word.at());
            const u16 what = mem_read16(cpu.SS, word.at());
            if (kind == 1) call_pedia_show_building(what);
            if (kind == 2) call_pedia_show_unit(what);
            call_colony_screen_reload();
            after_help = true;
            continue;
        }
        if (choice > 0) {
            // Id 1 stores -1 as FFh, which code_now reads back as -1; id 2 stores code 0.
            ds_write8(cs_colony_at(COLONY_PRODUCTION_CODE), static_cast<u8>(choice - 2));
            ds_write8(cs_colony_at(COLONY_REQUEST_FLAGS),
                      static_cast<u8>(cs_colony_byte(COLONY_REQUEST_FLAGS) & ~CHOSEN_CLEARS));
        }
        break;
    }
    call_colony_screen_redraw();
}

// Pays for the missing hammers and tools and puts them in the colony's stock. It does not complete
// the production itself. Nothing is written before the player confirms.
void selected_colony_buy_production() {
    const i16 code = code_now();
    stack_frame word(2);
    if (call_production_decode(code, word.at()) == 0) return;
    i16 tools_needed = 0;
    const i16 cost = cost_of(code, tools_needed);
    const i16 h = static_cast<i16>(cost - hammers());
    const i16 t = static_cast<i16>(tools_needed - cs_colony_word(COLONY_STOCK + 2 * GOODS_TOOLS));
    if (h <= 0 && t <= 0) return;
    const i16 nation = power();
    // A surplus of hammers counts as 0, so it cannot lower the price when only tools are missing.
    u16 price = static_cast<u16>(HAMMER_PRICE * (h > 0 ? h : 0));
    if (t > 0) {
        const i16 tools_price = static_cast<i8>(ds_read8(static_cast<u16>(
            NATION_RECORDS + NATION_RECORD_SIZE * nation + MARKET_PRICES + GOODS_TOOLS)));
        // With 32 hammers missing, 15 tools missing and a tools price of 2, this gives 13 * 32 +
        // 15 * 6 = 506.
        price = static_cast<u16>(price + t * (tools_price + TOOLS_MARKUP));
    }
    // Starting from no hammers costs double, tools included.
    if (hammers() == 0) price = static_cast<u16>(price * 2);
    const i32 gold = call_nation_gold(nation);
    // The name, price and gold have to be set before either message is shown, since both use these
    // slots.
    call_message_set_string(0, call_production_name(code));
    call_message_set_number(0, price);
    call_message_set_number(1, static_cast<u32>(gold));
    if (gold < static_cast<i32>(price)) {
        call_message_show_with_advisor(CS_SECTION_BUYME0, ADVISOR);
        return;
    }
    // Only answer 2 buys; any other result leaves colony and gold untouched.
    if (call_message_show_with_advisor(CS_SECTION_BUYME1, ADVISOR) != 2) return;
    if (h > 0)
        ds_write16(cs_colony_at(COLONY_RESERVED_WORD),
                   static_cast<u16>(cs_colony_word(COLONY_RESERVED_WORD) + h));
    ds_write16(cs_colony_at(COLONY_HAMMERS), static_cast<u16>(cost));
    call_nation_spend_gold(nation, price);
    // Raises the stock exactly to the need: 5 tools plus the 15 bought make the 20 required.
    if (tools_needed != 0 && t > 0)
        ds_write16(cs_colony_at(COLONY_STOCK + 2 * GOODS_TOOLS),
                   static_cast<u16>(cs_colony_word(COLONY_STOCK + 2 * GOODS_TOOLS) + t));
    call_colony_screen_redraw();
}
