/*
 * Moves goods between the selected colony's stock and a carrier's hold, or between two carriers,
 * and reports the outcome on the status line. A move tests whether it is possible, may prompt for
 * an amount, changes holds and stock, then builds the status text and redraws. The functions that
 * move goods return 0 when done and 1 when refused or cancelled; a dry run of the load also
 * returns 0. The amount is shared through CS_AMOUNT_MOVED, which must hold the final figure before
 * the status text is built from it.
 */
#include "colony_cargo.h"

#include "colony_record.h"
#include "colony_screen_state.h"
#include "glue_colony_cargo.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_production.h"
#include "glue_status_line.h"
#include "glue_unit_cargo.h"
#include "message_show.h"
#include "names.h"
#include "unit.h"

namespace {

constexpr u16 ADVISOR = 5;
constexpr u16 KEEP_ABOARD_ANSWER_LAND = 2; // "Land all the ..."
constexpr u16 STATUS_DONE = 1, STATUS_REFUSED = 3, STATUS_TICKS = 120;
constexpr i16 AREA_NONE = 20;
constexpr i16 GOODS_FOOD = 0;
// Cap on what one command loads from the store or passes between carriers; unloading takes the
// slot's amount without this cap.
constexpr i16 HOLD = 100;
constexpr u16 LABEL_MOVED_TO = 2, LABEL_NO_ROOM = 4, LABEL_NOTHING_TO_CARRY = 5,
              LABEL_NOT_ENOUGH = 6, LABEL_TO_FILL = 7, LABEL_NO = 9, LABEL_IN_HOLD = 10,
              LABEL_NOTHING_TO_MOVE = 11, LABEL_LOADING = 15, LABEL_UNLOADING = 16;

// The mask keeps the index within 0-31, so a goods value of -1 reads entry 31 and not the word
// before the table.
u16 goods_name(i16 g) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * (g & 0x1F)));
}
u16 type_name(i16 unit) {
    return ds_read16(static_cast<u16>(UNIT_TYPE_RECORDS +
                                      UNIT_TYPE_RECORD_SIZE * unit_type(static_cast<u16>(unit)) +
                                      UNIT_TYPE_NAME));
}
far_pointer colony_name() {
    return far_make(DATA_SEGMENT, cs_colony_at(COLONY_NAME));
}
// Gives the address, not the amount: goods 3 lies 6 bytes past the start of the stock in the
// colony record.
u16 stock_at(i16 g) {
    return cs_colony_at(static_cast<u16>(COLONY_STOCK + 2 * g));
}
bool screen_open() {
    return cs_word(CS_OPEN) != 0;
}
void show(u16 kind, u16 ticks) {
    call_status_show_and_draw(kind, ticks);
}
// A refusal that names the goods and ends in "!" instead of the trailing blank.
void refuse_with_goods(u16 label, i16 g) {
    // The text is built but not shown; the caller shows it, since the two uses pick their
    // durations differently.
    call_status_hide(1);
    call_status_append_message_label(label);
    call_status_append_table_string(goods_name(g));
    call_status_remove_last_character();
    call_status_append(far_make(DATA_SEGMENT, CS_TEXT_EXCLAMATION));
}
void refuse_label(u16 label) {
    call_status_hide(1);
    call_status_append_message_label(label);
    show(STATUS_REFUSED, STATUS_TICKS);
}
// Serves moves into a carrier, whose type name is a table string. Unloading ends its line with the
// colony's name through a far pointer and so builds it separately.
void done(i16 g, u16 where) {
    call_colony_screen_status_amount(g);
    call_status_append_table_string(where);
    show(STATUS_DONE, STATUS_TICKS);
}
// A carrier on a trade route keeps its orders, as clearing them would take it off the route.
void clear_orders_unless_route(i16 unit) {
    if (unit_orders(static_cast<u16>(unit)) != UNIT_ORDERS_TRADE_ROUTE)
        unit_set_orders(static_cast<u16>(unit), UNIT_ORDERS_NONE);
}

} // namespace

// Returns -1 when the prompt itself returns nonzero, which callers take as a cancel, and otherwise
// the typed number held within 0 to largest: with largest 60, typing 100 gives 60 and typing -5
// gives 0.
i16 colony_screen_ask_amount(u16 section, i16 largest) {
    if (call_message_show_number_input(section, MESSAGE_FILE_GAME, static_cast<u16>(largest)) != 0)
        return -1;
    const i16 n = static_cast<i16>(ds_read16(CS_NUMBER_TYPED));
    if (n < 0) return 0;
    return n > largest ? largest : n;
}

// Leaves the line unfinished and not shown: the caller appends the destination and shows it. The
// number comes from CS_AMOUNT_MOVED, so that word must be set first.
void colony_screen_status_amount(i16 goods) {
    call_status_hide(1);
    call_status_append_number(ds_read16(CS_AMOUNT_MOVED));
    call_status_append_table_string(goods_name(goods));
    call_status_append_message_label(LABEL_MOVED_TO);
}

// With do_load 0 this is a dry run that a press uses to learn whether a drag may start. The
// carrier count matters just while the screen is open, so a trade route can load with the screen
// closed.
u16 colony_load_cargo(i16 unit, i16 goods, i16 do_load, i16 ask) {
    const i16 stock = static_cast<i16>(ds_read16(stock_at(goods)));
    bool refused = false;
    if (stock <= 0) {
        call_status_hide(1);
        call_status_append_message_label(LABEL_NOT_ENOUGH);
        call_status_append_table_string(goods_name(goods));
        call_status_append_message_label(LABEL_TO_FILL);
        refused = true;
    } else if (screen_open() && cs_word(CS_CARRIER_COUNT) == 0) {
        refuse_with_goods(LABEL_NOTHING_TO_CARRY, goods);
        refused = true;
    }
    // Both refusals above precede the do_load test, so a dry run reports them too; a full hold is
    // discovered by a real load.
    if (refused) {
        show(STATUS_REFUSED, cs_button_held() ? 0 : STATUS_TICKS);
        cs_set_word(CS_PRESSED_AREA, AREA_NONE); // no drag starts from this press
        return 1;
    }
    if (do_load == 0) return 0;
    // The callee writes the room through an address in the emulated stack segment, so the result
    // needs a word there and not a C++ local.
    stack_frame room_word(2);
    mem_write16(cpu.SS, room_word.at(), 0);
    if (call_unit_cargo_room(unit, static_cast<u16>(goods), room_word.at()) == 0) {
        refuse_with_goods(LABEL_NO_ROOM, goods);
        show(STATUS_REFUSED, STATUS_TICKS);
        return 1;
    }
    const i16 room = static_cast<i16>(mem_read16(cpu.SS, room_word.at()));
    // The smallest of room, stock and 100 is taken: stock 250 with room 60 loads 60, with room 300
    // it loads 100.
    i16 amount = room < stock ? room : stock;
    if (amount > HOLD) amount = HOLD;
    if (ask != 0) {
        call_message_set_table_string(0, goods_name(goods));
        call_message_set_table_string(1, type_name(unit));
        call_message_set_number(0, static_cast<u32>(amount));
        const i16 answer = call_colony_screen_ask_amount(CS_SECTION_HOWMUCH1, amount);
        if (answer < 0) return 1;
        if (answer < amount) amount = answer;
        if (amount <= 0) return 1;
    }
    // CS_AMOUNT_MOVED is not written here; the status line prints what this call leaves in it.
    call_selected_colony_load_unit(unit, goods, amount);
    done(goods, type_name(unit));
    if (screen_open()) call_colony_screen_redraw();
    return 0;
}

// The slot is emptied whole, the chosen part goes into the stock and the rest is loaded back.
u16 colony_unload_cargo(i16 unit, i16 goods, i16 ask) {
    const i16 slot = call_unit_find_cargo(unit, static_cast<u16>(goods));
    if (slot < 0) {
        if (screen_open()) {
            call_status_hide(1);
            call_status_append_message_label(LABEL_NO);
            call_status_append_table_string(goods_name(goods));
            call_status_append_message_label(LABEL_IN_HOLD);
            show(STATUS_REFUSED, STATUS_TICKS);
        }
        return 1;
    }
    i16 kept = 0;
    if (ask != 0) {
        // The slot's amount is taken from the shared word right after the search, before another
        // cargo call can change it.
        const i16 in_slot = static_cast<i16>(ds_read16(CS_AMOUNT_MOVED));
        call_message_set_table_string(0, goods_name(goods));
        call_message_set_table_string(1, type_name(unit));
        call_message_set_string(2, colony_name());
        call_message_set_number(0, static_cast<u32>(in_slot));
        const i16 answer = call_colony_screen_ask_amount(CS_SECTION_HOWMUCH2, in_slot);
        if (answer < 0) return 1;
        // With 80 in the slot and an answer of 30, 50 stay aboard and 30 go on as the amount to
        // land.
        kept = static_cast<i16>(in_slot - answer);
        ds_write16(CS_AMOUNT_MOVED, static_cast<u16>(answer));
        if (answer == 0) return 1;
    }
    const i16 capacity = call_selected_colony_storage_capacity();
    const i16 amount = static_cast<i16>(ds_read16(CS_AMOUNT_MOVED));
    const i16 stock = static_cast<i16>(ds_read16(stock_at(goods)));
    // Food is exempt from the storage limit, and with the screen closed nothing is asked. The sum
    // is computed as int, so it does not wrap at 16 bits. An answer other than landing everything
    // leaves hold and stock untouched.
    if (goods != GOODS_FOOD && stock + amount > capacity && screen_open()) {
        call_message_set_string(0, colony_name());
        call_message_set_table_string(1, goods_name(goods));
        call_message_set_number(0, static_cast<u32>(stock));
        call_message_set_number(1, static_cast<u32>(capacity));
        call_message_set_number(2, static_cast<u32>(amount));
        if (call_message_show_with_advisor(CS_SECTION_WAREHOUSEFULL, ADVISOR) !=
            KEEP_ABOARD_ANSWER_LAND)
            return 1;
    }
    call_unit_unload_hold(unit, slot);
    ds_write16(stock_at(goods), static_cast<u16>(ds_read16(stock_at(goods)) + amount));
    call_unit_load_cargo(unit, static_cast<u16>(goods), static_cast<u16>(kept));
    // The hold calls share this word, so the landed amount is put back before the status text
    // reads it.
    ds_write16(CS_AMOUNT_MOVED, static_cast<u16>(amount));
    call_colony_screen_status_amount(goods);
    call_status_append(colony_name());
    show(STATUS_DONE, STATUS_TICKS);
    if (screen_open()) call_colony_screen_redraw();
    return 0;
}

// Takes the smallest of the target's room, 100 and the slot's content. As with unloading, the
// source slot is emptied whole and the remainder reloaded, so the tests and the prompt come before
// the first change.
u16 colony_screen_transfer_goods_amount(i16 source, i16 target, i16 slot, i16 ask) {
    const i16 g = call_unit_cargo_type(source, slot);
    stack_frame room_word(2);
    mem_write16(cpu.SS, room_word.at(), 0);
    if (call_unit_cargo_room(target, static_cast<u16>(g), room_word.at()) == 0) {
        refuse_label(LABEL_NO_ROOM);
        return 1;
    }
    const i16 room = static_cast<i16>(mem_read16(cpu.SS, room_word.at()));
    const i16 have = static_cast<i16>(call_unit_cargo_amount(source, slot));
    i16 amount = room < HOLD ? room : HOLD;
    if (have <= amount) amount = have;
    if (ask != 0) {
        call_message_set_table_string(0, goods_name(g));
        call_message_set_table_string(1, type_name(source));
        call_message_set_table_string(2, type_name(target));
        call_message_set_number(0, static_cast<u32>(amount));
        const i16 answer = call_colony_screen_ask_amount(CS_SECTION_HOWMUCH3, amount);
        if (answer < 0) return 1;
        const i16 chosen = answer < amount ? answer : amount;
        if (chosen <= 0) return 1;
        amount = chosen;
    }
    const i16 goods = call_unit_unload_hold(source, slot);
    if (goods == -1) {
        refuse_label(LABEL_NOTHING_TO_MOVE);
        return 1;
    }
    // With 100 in the slot and room for 40, the source gets 60 back and the target 40; the shared
    // word is then corrected to 40 for the status line. Otherwise the whole slot moves.
    if (have > amount) {
        call_unit_load_cargo(source, static_cast<u16>(goods), static_cast<u16>(have - amount));
        ds_write16(CS_AMOUNT_MOVED, static_cast<u16>(amount));
    } else {
        amount = have;
    }
    call_unit_load_cargo(target, static_cast<u16>(goods), static_cast<u16>(amount));
    clear_orders_unless_route(target);
    done(goods, type_name(target));
    call_colony_screen_redraw();
    return 0;
}

// Used at the start of a drag, before an amount has moved, so the text names just the goods and
// the direction.
void colony_screen_status_transfer(u32 goods, u16 loading) {
    call_status_hide(1);
    call_status_append_message_label(loading != 0 ? LABEL_LOADING : LABEL_UNLOADING);
    call_status_append_table_string(goods_name(static_cast<i16>(goods)));
    show(STATUS_DONE, 0);
}
