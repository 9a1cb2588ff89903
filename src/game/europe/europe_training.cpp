/*
 * Sells trained specialists and ready-made units to the selected nation through two priced menus.
 * Each menu is loaded as a message, filled with lines whose numbers start at 2, run and freed; an
 * answer that asks for the encyclopedia shows a page and builds the menu again. Otherwise the unit
 * is created first, and gold is taken only if that succeeded.
 */
#include "europe_training.h"

#include "colony_screen_text.h"
#include "europe_screen_state.h"
#include "glue_crt_number.h"
#include "glue_europe_draw.h"
#include "glue_europe_ships.h"
#include "glue_europe_training.h"
#include "glue_keyboard.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_pedia_pages.h"
#include "glue_pedia_unit.h"
#include "glue_random.h"
#include "glue_text_file.h"
#include "glue_unit_table.h"
#include "message.h"

#include <string>

namespace {

constexpr u16 MISC_NONE = 3, MISC_COST = 13, MISC_CLOSE = 14;
constexpr u16 MENU_LINES = 20;
constexpr u16 LINE_BUFFER = 80;
constexpr u16 ADVISOR = 2;
constexpr u16 ARTILLERY = 11;
constexpr u8 VETERAN = 21, SCOUT = 22, JESUIT = 24, PIONEER = 20;

i16 word_at(u16 at) {
    return static_cast<i16>(ds_read16(at));
}
u16 ware_row(u16 k) {
    return static_cast<u16>(EUROPE_PURCHASE_TABLE + EUROPE_PURCHASE_ROW_SIZE * k);
}
// Artillery grows dearer by 100 for each piece the nation has bought: a table price of 500 with
// three bought gives 800. Other types keep the table price.
i16 ware_price(u16 k) {
    const u16 type = ds_read8(static_cast<u16>(ware_row(k) + 1));
    i16 price = word_at(static_cast<u16>(ware_row(k) + 4));
    if (type == ARTILLERY)
        price = static_cast<i16>(
            price + 100 * word_at(static_cast<u16>(es_record() + NATION_ARTILLERY_BOUGHT)));
    return price;
}
// Loads a menu and gives it the "none" line with number 1, which is why both menus treat answers
// below 2 as leaving. A null result means the text could not be loaded, and callers must stop
// there.
far_pointer menu_box(u16 section) {
    const far_pointer m = call_message_load(section, ES_GAME_FILE, 0);
    if (far_is_null(m)) return m;
    const far_pointer flags = far_add(m, MESSAGE_FLAGS);
    far_write8(flags, static_cast<u8>(far_read8(flags) | MESSAGE_CLICK_ENDS));
    far_write16(far_add(m, MESSAGE_CHOICE_MARGIN), 8);
    call_message_add_element(m, call_string_table_entry_far(es_misc(MISC_NONE)), 1);
    return m;
}
// One priced line: the name, the column mark and the price.
void add_priced_line(far_pointer m, u16 name, u16 column, i16 price, u16 id) {
    stack_frame line(LINE_BUFFER), scratch(16);
    colony_screen_text t(LINE_BUFFER);
    // The name is copied to a stack buffer because the price routine works in place on a line
    // given by its offset. The line buffer must hold LINE_BUFFER bytes.
    t.add_entry(name);
    mem_write_block(cpu.SS, line.at(), t.text().c_str(), static_cast<u32>(t.size() + 1));
    call_europe_text_append_unit_price(line.at(), scratch.at(), column, price);
    call_message_add_element(m, line.far(), id);
    // This is the gold test for both menus: lines dearer than the nation's gold are disabled, and
    // neither menu compares price and gold again after the answer.
    if (price > call_selected_nation_gold()) call_message_element_set_disabled(m, id, 1);
}
// Runs the menu with the encyclopedia offer switched on and frees it, so the pointer is dead
// afterwards and a repeated menu has to be loaded anew.
u16 run_box(far_pointer m) {
    ds_write16(ES_PEDIA_OFFER, 1);
    const u16 answer = call_message_run(m);
    call_memory_free(m);
    return answer;
}

} // namespace

// Creates a unit at the port tile for a specialty and returns its index, or a negative value when
// creation fails. Specialties without a case of their own become type 0.
i16 europe_create_unit(u16 specialty) {
    const i16 n = es_power();
    u16 type = 0;
    if (specialty == VETERAN) {
        // A veteran becomes type 4 when the draw is 0 and type 1 otherwise. For a human player the
        // upper limit is difficulty plus 4, so difficulty 2 draws up to 6 and type 4 gets rarer as
        // difficulty rises; others draw up to 5.
        const bool human =
            n <= 3 && ds_read8(static_cast<u16>(ES_PLAYER_RECORDS + 52 * n + 49)) == 0;
        const u16 top = human ? static_cast<u16>(ds_read8(ES_DIFFICULTY) + 4) : 5;
        type = call_random_between(0, top) == 0 ? 4 : 1;
    } else if (specialty == SCOUT) {
        type = 5;
    } else if (specialty == JESUIT) {
        type = 3;
    } else if (specialty == PIONEER) {
        type = 2;
    }
    const i16 u =
        call_unit_create(type, static_cast<u16>(n), es_tile(ES_PORT_TILE), es_tile(ES_PORT_TILE));
    // A negative index must leave before the writes below, which would otherwise land outside the
    // new unit's record.
    if (u < 0) return u;
    ds_write8(es_unit_at(u, UNIT_ORDERS), 1);
    ds_write8(es_unit_at(u, UNIT_SPECIALTY), static_cast<u8>(specialty));
    if (type == 2) ds_write8(es_unit_at(u, UNIT_TOOLS), 100);
    return u;
}

void europe_text_append_unit_price(u16 line, u16 scratch, u16 column, i16 price) {
    // The line is bounded to its buffer: a long name from a game folder's NAMES.TXT is cut.
    std::string text;
    // Reading stops at the terminator or after 79 characters, leaving one byte of the 80 for the
    // final zero.
    for (u16 i = 0; i < LINE_BUFFER - 1; ++i) {
        const u8 c = ds_read8(static_cast<u16>(line + i));
        if (c == 0) break;
        text += static_cast<char>(c);
    }
    colony_screen_text t(LINE_BUFFER);
    t.add(text);
    t.add(" ");
    t.add_far(far_make(DATA_SEGMENT, column));
    t.add_entry(es_misc(MISC_COST));
    t.add(" ");
    // The digits go through the caller's scratch buffer, which needs room for the longest 16-bit
    // number and its terminator.
    call_crt_itoa(static_cast<u16>(price), scratch, 10);
    t.add_far(far_make(DATA_SEGMENT, scratch));
    t.add_entry(es_misc(MISC_CLOSE));
    const std::string out = t.text();
    mem_write_block(DATA_SEGMENT, line, out.c_str(), static_cast<u32>(out.size() + 1));
}

// Offers the jobs that have a price above zero, ordered by price, and trains the chosen one.
void europe_train() {
    stack_frame keys(2 * JOBS), specialties(JOBS);
    u16 count = 0;
    for (u16 k = 0; k < JOBS; ++k) {
        if (job_price(k) <= 0) continue;
        ds_write16(static_cast<u16>(keys.at() + 2 * count), static_cast<u16>(job_price(k)));
        ds_write8(static_cast<u16>(specialties.at() + count), static_cast<u8>(k));
        ++count;
    }
    // Prices are the sort keys and job numbers travel with them, so both arrays must be filled at
    // the same index.
    call_sort_keys_with_bytes(count, keys.far(), specialties.far());
    for (;;) {
        const far_pointer m = menu_box(ES_SECTION_KINGRECRUIT);
        if (far_is_null(m)) return;
        for (u16 i = 0; i < count && i < MENU_LINES; ++i) {
            const u8 k = ds_read8(static_cast<u16>(specialties.at() + i));
            add_priced_line(m,
                            ds_read16(static_cast<u16>(
                                NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * k + JOB_EXPERTS_NAME)),
                            ES_TRAIN_COLUMN, job_price(k), static_cast<u16>(k + 2));
        }
        const i16 answer = static_cast<i16>(run_box(m));
        if (answer < 2) return;
        // The answer then names a job to read about, not one to buy; the screen is reloaded after
        // the page and the menu returns.
        if (ds_read16(ES_PEDIA_ASKED) != 0) {
            call_pedia_show_job(static_cast<u16>(answer - 2));
            call_europe_screen_reload();
            continue;
        }
        const u16 s = static_cast<u16>(answer - 2);
        if (call_europe_create_unit(s) < 0) return;
        call_selected_nation_set_gold(call_selected_nation_gold() - job_price(s));
        // The dock count is refreshed before the redraw so that the new unit is included.
        call_europe_count_dock_units();
        call_europe_screen_redraw();
        return;
    }
}

// Sells the units of the purchase table, with a second question before the gold is spent. Line
// numbers are the table row plus 2.
void europe_purchase() {
    for (;;) {
        es_set(ES_NEXT_ADVISOR, ADVISOR);
        const far_pointer m = menu_box(ES_SECTION_PURCHASE);
        if (far_is_null(m)) return;
        for (u16 k = 0; k < EUROPE_PURCHASE_ROWS; ++k)
            add_priced_line(m, es_type_name(ds_read8(static_cast<u16>(ware_row(k) + 1))),
                            ES_BUY_COLUMN, ware_price(k), static_cast<u16>(k + 2));
        const i16 answer = static_cast<i16>(run_box(m));
        if (answer < 2) return;
        const u16 k = static_cast<u16>(answer - 2);
        const u16 type = ds_read8(static_cast<u16>(ware_row(k) + 1));
        if (ds_read16(ES_PEDIA_ASKED) != 0) {
            call_pedia_show_unit(type);
            call_europe_screen_reload();
            continue;
        }
        // The price is fixed before the purchase count rises, so the sum confirmed is the sum
        // charged; the increase applies from the next artillery on.
        const i16 price = ware_price(k);
        call_message_set_table_string(0, es_type_name(type));
        call_message_set_number(0, static_cast<u32>(price));
        // Only choice 1 confirms; any other answer leaves the purchase altogether and does not
        // return to the menu.
        if (call_message_show_with_advisor(ES_SECTION_REALLYBUY, ADVISOR) != 1) return;
        const i16 n = es_power();
        const i16 u = call_unit_create(type, static_cast<u16>(n), es_tile(ES_PORT_TILE),
                                       es_tile(ES_PORT_TILE));
        if (u < 0) return;
        call_selected_nation_set_gold(call_selected_nation_gold() - price);
        const u16 bought = static_cast<u16>(es_record() + NATION_ARTILLERY_BOUGHT);
        if (type == ARTILLERY) ds_write16(bought, static_cast<u16>(ds_read16(bought) + 1));
        ds_write8(es_unit_at(u, UNIT_ORDERS), type == ARTILLERY ? 1 : 0);
        // The target is copied from bytes 50 and 51 of the nation record.
        ds_write8(es_unit_at(u, UNIT_TARGET_X), ds_read8(static_cast<u16>(es_record() + 50)));
        ds_write8(es_unit_at(u, UNIT_TARGET_Y), ds_read8(static_cast<u16>(es_record() + 51)));
        call_europe_screen_draw();
        return;
    }
}
