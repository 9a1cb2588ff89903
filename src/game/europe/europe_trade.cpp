/*
 * Moves goods between the European market and ship holds, and between two ships, keeping the
 * nation's gold, the status line and the receipt box in step. Market row presses become either a
 * description, a help page, a boycott offer or a drag; a drop of ship cargo on the row becomes a
 * sale. Buying, selling and transfer return 0 when done and 1 when refused or cancelled, while the
 * boycott offer returns nonzero to let a trade go on. Receipts share one vertical position in
 * ES_RECEIPT_Y, so they must be cleared, filled line by line and then shown, in that order.
 */
#include "europe_trade.h"

#include "colony_screen_text.h"
#include "europe_screen_state.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen_layout.h"
#include "glue_draw.h"
#include "glue_europe_draw.h"
#include "glue_europe_screen.h"
#include "glue_europe_ships.h"
#include "glue_europe_trade.h"
#include "glue_font.h"
#include "glue_keyboard.h"
#include "glue_market.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_pages.h"
#include "glue_screen_show.h"
#include "glue_status_line.h"
#include "glue_text_file.h"
#include "glue_unit_cargo.h"

#include <algorithm>

namespace {

// Positions in the message label list used by the status line calls; they must stay in step with
// the text they index.
constexpr u16 LABEL_BOUGHT_FOR = 0, LABEL_SOLD_FOR = 1, LABEL_MOVED_TO = 2, LABEL_NO_ROOM = 4,
              LABEL_NOTHING_TO_CARRY = 5, LABEL_TOO_COSTLY = 8, LABEL_NO = 9,
              LABEL_IN_THE_HOLD = 10, LABEL_NOTHING_TO_MOVE = 11, LABEL_AT = 12, LABEL_BUYING = 13,
              LABEL_SELLING = 14, LABEL_TAX = 17, LABEL_NET = 18;
// Entries passed to es_misc. The receipt line takes a word address instead, so its callers compute
// NAMES_LABELS_MISC + 2 * index: entry 136 lies 272 bytes in.
constexpr u16 MISC_ASKING = 124, MISC_BIDDING = 125, MISC_BOYCOTT = 131, MISC_SOLD = 135,
              MISC_BOUGHT = 136, MISC_AT = 137, MISC_PER_TON = 138, MISC_PRICE = 139,
              MISC_TAX = 140, MISC_NET = 141;
constexpr u16 CTITLE_GOLD = 1;
constexpr u16 TRADE_TICKS = 120;
constexpr u16 KIND_TRADE = 1, KIND_FAILURE = 3;
constexpr u16 ADVISOR = 2;
constexpr u16 LINE_BUFFER = 80;
constexpr u16 RECEIPT_DARK = 48, RECEIPT_LIGHT = 54;
constexpr u16 TEXT_DOT = 0x0FEF;

// A failure raised while the mouse button is still down gets time 0, otherwise 120 ticks.
u16 fail_time() {
    return es_button_held() ? 0 : TRADE_TICKS;
}
bool screen_open() {
    return es_word(ES_OPEN) != 0;
}
// Gold is a signed 32-bit value at offset 42 of the nation record; reading it as a word would cut
// larger sums.
i32 gold_of_record() {
    return static_cast<i32>(ds_read32(static_cast<u16>(es_record() + 42)));
}
// Adds to a 32-bit running total in the nation record; the field is a byte offset and the amount
// may be negative.
void add_to_record(u16 field, i32 amount) {
    const u16 at = static_cast<u16>(es_record() + field);
    ds_write32(at, static_cast<u32>(static_cast<i32>(ds_read32(at)) + amount));
}
void status_text(u16 at) {
    call_status_append(far_make(DATA_SEGMENT, at));
}
// "<label> <goods>!" as a failure.
void fail_with_goods(u16 label, i16 goods, u16 ticks) {
    call_status_hide(0);
    call_status_append_message_label(label);
    call_status_append_table_string(es_goods_name(static_cast<u16>(goods)));
    // The last character is dropped so that the exclamation mark follows the goods name directly;
    // the same step precedes closing brackets and full stops elsewhere.
    call_status_remove_last_character();
    status_text(ES_BANG);
    call_status_show_and_draw(KIND_FAILURE, ticks);
}
void draw_large_right(colony_screen_text &t, u16 x) {
    call_large_text_draw_right_aligned(t.far(), x, static_cast<u16>(es_word(ES_RECEIPT_Y)),
                                       RECEIPT_DARK, RECEIPT_LIGHT);
}
// One receipt total: a label at x 150, a sum at x 200.
void receipt_total(colony_screen_text &label, i32 sum) {
    draw_large_right(label, 150);
    colony_screen_text amount(24);
    amount.add_number(sum);
    amount.add("$");
    draw_large_right(amount, 200);
    call_europe_screen_receipt_next_line();
}
bool shift_held() {
    return call_keyboard_shift_state() != 0;
}
// The boycott check before a trade: true when the trade may go on.
bool boycott_cleared(i16 goods) {
    // The short circuit matters: the offer to pay opens a dialog, so it must run only for goods
    // that are really boycotted.
    return call_european_market_boycotted(goods) == 0 || call_europe_offer_lift_boycott(goods) != 0;
}

} // namespace

// Returns -1 when the input box reports a nonzero result, otherwise the typed number held within 0
// and largest. With largest 60, typing 75 gives 60 and typing -5 gives 0. Callers treat zero and
// below alike as a cancelled trade.
i16 europe_screen_ask_amount(u16 section, i16 largest) {
    if (call_message_show_number_input(section, ES_GAME_FILE, static_cast<u16>(largest)) != 0)
        return -1;
    const i16 typed = static_cast<i16>(ds_read16(ES_NUMBER_TYPED));
    return std::clamp<i16>(typed, 0, std::max<i16>(largest, 0));
}

// Restores the background under the receipt and puts the line position back to 12. Without this a
// new receipt would continue below the previous one.
void europe_screen_receipt_clear() {
    call_screen_restore_background(0, 8, 320, 80);
    es_set(ES_RECEIPT_Y, 12);
}

void europe_screen_receipt_next_line() {
    // The first byte of the large font serves as the line height, with 2 pixels added: a height of
    // 8 moves the position from 12 to 22.
    es_set(ES_RECEIPT_Y,
           static_cast<i16>(es_word(ES_RECEIPT_Y) + far_read8(ds_read_far(LARGE_FONT)) + 2));
}

void europe_screen_receipt_show() {
    call_screen_show_rectangle(0, 8, 0, 80, 320, 8);
}

// Draws the goods line of a receipt centred at the current position, then advances it, so the next
// text lands beneath. The label is the address of a table word, not an es_misc index.
void europe_screen_receipt_add_line(u16 buffer, u16 label_word, i16 amount, i16 goods, i16 price) {
    (void)buffer; // the line is built in a bounded buffer of its own
    colony_screen_text t(LINE_BUFFER);
    t.add_label(label_word);
    t.add(" ");
    t.add_number(amount);
    t.add(" ");
    t.add_entry(es_goods_name(static_cast<u16>(goods)));
    t.add(" ");
    t.add_entry(es_misc(MISC_AT));
    t.add(" ");
    t.add_number(price);
    t.add_entry(es_misc(MISC_PER_TON));
    call_large_text_draw_centered(t.far(), 0, 320, static_cast<u16>(es_word(ES_RECEIPT_Y)),
                                  RECEIPT_DARK, RECEIPT_LIGHT);
    call_europe_screen_receipt_next_line();
}

// Buys up to 100 of one kind of goods into a unit. With act 0 it is only a trial that stops before
// room and gold are looked at; with ask nonzero the player picks the amount. Boycotts are not
// tested here, so callers must do that first.
u16 europe_buy_goods(i16 unit, i16 goods, u16 act, u16 ask) {
    const u16 name = es_goods_name(static_cast<u16>(goods));
    // Only an open screen needs a ship in port; with the screen closed the unit handed in is used
    // directly. Clearing the press kind ends the drag that the press would have begun.
    if (screen_open() && es_word(ES_SHIPS) == 0) {
        fail_with_goods(LABEL_NOTHING_TO_CARRY, goods, fail_time());
        es_set(ES_PRESS_KIND, ES_NOTHING);
        return 1;
    }
    if (act == 0) return 0;
    // The room call writes its answer through an address, so a stack word is reserved for it and
    // zeroed first.
    stack_frame room(2);
    ds_write16(room.at(), 0);
    if (call_unit_cargo_room(unit, static_cast<u16>(goods), room.at()) == 0) {
        fail_with_goods(LABEL_NO_ROOM, goods, TRADE_TICKS);
        return 1;
    }
    // One purchase is capped at 100 even when there is more room: room for 250 offers 100, room
    // for 30 offers 30.
    i16 amount = std::min<i16>(es_word(room.at()), 100);
    const i16 price = static_cast<i16>(call_european_market_buy_price(goods));
    if (ask != 0) {
        call_message_set_table_string(0, name);
        call_message_set_table_string(1, es_type_name(es_unit_type(unit)));
        call_message_set_number(0, static_cast<u32>(amount));
        call_message_set_number(1, static_cast<u32>(price));
        amount = call_europe_screen_ask_amount(ES_SECTION_HOWMUCH4, amount);
        if (amount <= 0) return 1;
    }
    // Gold is compared with the whole cost, so a purchase too dear is refused outright and not
    // reduced to what the nation can pay. At price 12, 100 tons need 1200.
    const i16 cost = static_cast<i16>(amount * price);
    if (call_nation_gold(es_power()) < cost) {
        call_status_hide(0);
        call_status_append_table_string(name);
        status_text(ES_OPEN_PAREN);
        call_status_remove_last_character();
        call_status_append_number(static_cast<u16>(cost));
        call_status_remove_last_character();
        status_text(ES_CLOSE_PAREN);
        call_status_append_message_label(LABEL_TOO_COSTLY);
        call_status_show_and_draw(KIND_FAILURE, fail_time());
        es_set(ES_PRESS_KIND, ES_NOTHING);
        // The tutorial text appears only for purchases made without the amount question. Its
        // numbers are the price of one ton and the gold at hand, not the whole cost.
        if (ask == 0) {
            call_message_set_table_string(0, name);
            call_message_set_number(0, static_cast<u32>(price));
            call_message_set_number(1, static_cast<u32>(gold_of_record()));
            call_message_show_game_text(ES_SECTION_TUTORIAL18);
        }
        return 1;
    }
    // This function changes no gold itself, unlike the sale below; the result of the market call
    // is what the status line and receipt show as the sum paid.
    const i16 paid = call_european_market_buy(unit, goods, amount);
    call_status_hide(0);
    call_status_append_number(static_cast<u16>(amount));
    call_status_append_table_string(name);
    call_status_append_message_label(LABEL_BOUGHT_FOR);
    call_status_append_number(static_cast<u16>(paid));
    call_status_show_and_draw(KIND_TRADE, TRADE_TICKS);

    call_europe_screen_receipt_clear();
    stack_frame line(LINE_BUFFER);
    call_europe_screen_receipt_add_line(
        line.at(), static_cast<u16>(NAMES_LABELS_MISC + 2 * MISC_BOUGHT), amount, goods, price);
    colony_screen_text second(LINE_BUFFER);
    second.add_entry(es_misc(MISC_PRICE));
    second.add(": ");
    second.add_number(paid);
    second.add("$");
    call_large_text_draw_centered(second.far(), 0, 320, static_cast<u16>(es_word(ES_RECEIPT_Y)),
                                  RECEIPT_DARK, RECEIPT_LIGHT);
    call_europe_screen_receipt_next_line();
    call_europe_screen_receipt_show();
    if (screen_open()) call_europe_screen_redraw();
    // Prices are adjusted last, after the trade, its receipt and the redraw, so the receipt's
    // price per ton is the one read before the purchase.
    call_european_market_adjust_prices(0, goods);
    return 0;
}

// Sells cargo of one kind from a unit, up to 100 unless the player is asked for less. The gold
// credited is the market's sum minus tax. Like buying, it leaves the boycott test to the caller.
u16 europe_sell_goods(i16 unit, i16 goods, u16 ask) {
    const u16 name = es_goods_name(static_cast<u16>(goods));
    const i16 slot = call_unit_find_cargo(unit, static_cast<u16>(goods));
    // A negative slot means the unit carries none of these goods. With the screen closed the
    // refusal makes no message, and the caller sees only the result 1.
    if (slot < 0) {
        if (screen_open()) {
            call_status_hide(0);
            call_status_append_message_label(LABEL_NO);
            call_status_append_table_string(name);
            call_status_append_message_label(LABEL_IN_THE_HOLD);
            call_status_show_and_draw(KIND_FAILURE, TRADE_TICKS);
        }
        return 1;
    }
    const i16 price = static_cast<i16>(call_european_market_sell_price(goods));
    i16 wanted = 100;
    if (ask != 0) {
        call_message_set_table_string(0, name);
        call_message_set_table_string(1, es_type_name(es_unit_type(unit)));
        call_message_set_table_string(2, es_label(NAMES_HOME_PORT, static_cast<u16>(es_power())));
        call_message_set_number(0, ds_read16(ES_TRANSFER_AMOUNT));
        call_message_set_number(1, static_cast<u32>(price));
        wanted = call_europe_screen_ask_amount(ES_SECTION_HOWMUCH5, 100);
        if (wanted <= 0) return 1;
    }
    const i16 gross = call_european_market_sell(unit, slot, wanted);
    // The amount sold is read back after the market call, since it can differ from the amount
    // wanted; reading it earlier would give a value from before the sale.
    const i16 sold = es_word(ES_TRANSFER_AMOUNT);
    const i8 rate = static_cast<i8>(ds_read8(static_cast<u16>(es_record() + NATION_TAX_RATE)));
    // The division drops the fraction of the tax, and net is taken by subtraction, so the two
    // always add up to gross. A gross of 250 at 15 percent gives tax 37 and net 213.
    const i16 tax = static_cast<i16>(static_cast<i32>(gross) * rate / 100);
    const i16 net = static_cast<i16>(gross - tax);
    call_nation_add_gold(es_power(), net);
    // Tax and net go into separate running totals in the record, apart from the spendable gold
    // credited just above.
    add_to_record(34, tax);
    add_to_record(38, net);

    call_status_hide(0);
    call_status_append_number(static_cast<u16>(sold));
    call_status_append_table_string(name);
    call_status_append_message_label(LABEL_SOLD_FOR);
    call_status_append_number(static_cast<u16>(gross));
    call_status_remove_last_character();
    status_text(TEXT_DOT);
    call_status_append_number(static_cast<u16>(rate));
    call_status_remove_last_character();
    call_status_append_message_label(LABEL_TAX);
    call_status_append_number(static_cast<u16>(tax));
    call_status_remove_last_character();
    call_status_append_message_label(LABEL_NET);
    call_status_append_number(static_cast<u16>(net));
    call_status_show_and_draw(KIND_TRADE, TRADE_TICKS);

    call_europe_screen_receipt_clear();
    stack_frame line(LINE_BUFFER);
    call_europe_screen_receipt_add_line(
        line.at(), static_cast<u16>(NAMES_LABELS_MISC + 2 * MISC_SOLD), sold, goods, price);
    {
        colony_screen_text label(LINE_BUFFER);
        label.add_entry(es_misc(MISC_PRICE));
        label.add(": ");
        receipt_total(label, gross);
    }
    {
        colony_screen_text label(LINE_BUFFER);
        label.add_number(rate);
        label.add_entry(es_misc(MISC_TAX));
        label.add(": ");
        // Tax is passed negated so that the column reads as a subtraction: 250, -37, then 213
        // below the rule.
        receipt_total(label, -tax);
    }
    {
        const dos_surface_value s = es_screen();
        // The rule ends at x 200, where the sums are right-aligned, or at the last pixel of a
        // narrower surface. The position then moves 3 pixels so that the net line clears it.
        const u16 x2 = std::min<u16>(200, static_cast<u16>(s.width - 1));
        call_surface_draw_horizontal_line(100, x2, static_cast<u16>(es_word(ES_RECEIPT_Y)), 0, s);
        es_set(ES_RECEIPT_Y, static_cast<i16>(es_word(ES_RECEIPT_Y) + 3));
        colony_screen_text label(LINE_BUFFER);
        label.add_entry(es_misc(MISC_NET));
        label.add(": ");
        receipt_total(label, net);
    }
    call_europe_screen_receipt_show();
    if (screen_open()) call_europe_screen_redraw();
    call_european_market_adjust_prices(0, goods);
    return 0;
}

// Returns 1 only when the boycott word was cleared without payment. Refusing, lacking the gold and
// paying all return 0, so a sale dropped on the market row does not go on after a payment; the
// player drops the goods again.
u16 europe_offer_lift_boycott(i16 goods) {
    const i16 n = es_power();
    const u16 boycotts = static_cast<u16>(es_record() + NATION_BOYCOTTS);
    // For nations above 3, or with a nonzero byte 49 in their 52-byte player record, every boycott
    // is dropped at once and no dialog opens.
    if (n > 3 || ds_read8(static_cast<u16>(ES_PLAYER_RECORDS + 52 * n + 49)) != 0) {
        ds_write16(boycotts, 0);
        return 1;
    }
    call_message_set_table_string(0, es_goods_name(static_cast<u16>(goods)));
    call_message_set_table_string(1, es_label(NAMES_HOME_PORT, static_cast<u16>(n)));
    // Lifting costs 500 times the buying price of one ton: at price 12 that is 6000.
    const i32 cost =
        static_cast<i16>(static_cast<i16>(call_european_market_buy_price(goods)) * 500);
    call_message_set_number(0, static_cast<u32>(cost));
    // Choice 2 is the one that agrees to pay; any other answer leaves gold and boycotts untouched.
    if (call_message_show_with_advisor(ES_SECTION_KISSUP, ADVISOR) != 2) return 0;
    const i32 gold = gold_of_record();
    if (gold < cost) {
        call_message_set_number(0, static_cast<u32>(gold));
        call_message_show_with_advisor(ES_SECTION_KISSSORRY, ADVISOR);
        return 0;
    }
    ds_write32(static_cast<u16>(es_record() + 42), static_cast<u32>(gold - cost));
    add_to_record(34, cost);
    // Each kind of goods has one bit in the boycott word, so paying for goods 3 clears bit 3
    // (value 8) and leaves the others boycotted.
    ds_write16(boycotts, static_cast<u16>(ds_read16(boycotts) & ~(1u << (goods & 15))));
    return 0;
}

// Moves cargo from one hold of a ship to another ship. The amount is limited by what is held, the
// room in the receiving ship and 100, and then by the player's answer when ask is set.
u16 europe_screen_transfer_goods_amount(i16 from, i16 to, i16 slot, u16 ask) {
    const i16 type = call_unit_cargo_type(from, slot);
    stack_frame room(2);
    ds_write16(room.at(), 0);
    // An empty slot gives a negative type, which must be caught before it is used as a goods
    // number; the message then falls back to goods 0.
    if (type < 0 || call_unit_cargo_room(to, static_cast<u16>(type), room.at()) == 0) {
        fail_with_goods(LABEL_NO_ROOM, type < 0 ? 0 : type, TRADE_TICKS);
        return 1;
    }
    const i16 held = static_cast<i16>(call_unit_cargo_amount(from, slot));
    i16 amount = std::min<i16>(es_word(room.at()), 100);
    if (held <= amount) amount = held;
    if (ask != 0) {
        call_message_set_table_string(0, es_goods_name(static_cast<u16>(type)));
        call_message_set_table_string(1, es_type_name(es_unit_type(from)));
        call_message_set_table_string(2, es_type_name(es_unit_type(to)));
        call_message_set_number(0, static_cast<u32>(amount));
        amount = call_europe_screen_ask_amount(ES_SECTION_HOWMUCH3, amount);
        if (amount <= 0) return 1;
    }
    // The whole hold is emptied first and the part that stays is loaded back. With 80 held and
    // room for 50, 30 return to the first ship and 50 go to the other. Cancelling is therefore
    // handled above, before anything is unloaded.
    const i16 g = call_unit_unload_hold(from, slot);
    if (g < 0) {
        call_status_show_message_label(LABEL_NOTHING_TO_MOVE, TRADE_TICKS);
        return 1;
    }
    if (held > amount) {
        call_unit_load_cargo(from, static_cast<u16>(g), static_cast<u16>(held - amount));
        es_set(ES_TRANSFER_AMOUNT, amount);
    } else {
        amount = held;
    }
    call_unit_load_cargo(to, static_cast<u16>(g), static_cast<u16>(amount));
    call_status_hide(0);
    call_status_append_number(static_cast<u16>(amount));
    call_status_append_table_string(es_goods_name(static_cast<u16>(g)));
    call_status_append_message_label(LABEL_MOVED_TO);
    call_status_append_table_string(es_type_name(es_unit_type(to)));
    call_status_show_and_draw(KIND_TRADE, TRADE_TICKS);
    call_europe_screen_redraw();
    return 0;
}

// Shows the value of a whole load beside the nation's gold: price 12 and amount 100 read as 1200.
void europe_screen_status_trade(i16 goods, i16 price, u16 buying, i16 amount) {
    call_status_hide(0);
    call_status_append_message_label(buying != 0 ? LABEL_BUYING : LABEL_SELLING);
    call_status_append_table_string(es_goods_name(static_cast<u16>(goods)));
    call_status_append_message_label(LABEL_AT);
    call_status_append_number(static_cast<u16>(price * amount));
    call_status_append_table_string(es_label(NAMES_LABELS_CTITLE, CTITLE_GOLD));
    status_text(ES_OPEN_PAREN);
    call_status_append_nation_gold(es_power());
    call_status_remove_last_character();
    status_text(ES_CLOSE_PAREN);
    call_status_show_and_draw(KIND_TRADE, 0);
}

void europe_screen_describe_goods(i16 goods) {
    colony_screen_text t(LINE_BUFFER);
    t.add_entry(es_goods_name(static_cast<u16>(goods)));
    t.add(" (");
    if (call_european_market_boycotted(goods) != 0) {
        t.add_entry(es_misc(MISC_BOYCOTT));
    } else {
        t.add_entry(es_misc(MISC_BIDDING));
        t.add(" ");
        t.add_number(call_european_market_sell_price(goods));
        t.add(", ");
        t.add_entry(es_misc(MISC_ASKING));
        t.add(" ");
        t.add_number(call_european_market_buy_price(goods));
    }
    t.add(")");
    const i16 w = static_cast<i16>(call_font_text_width(0, t.far(), ds_read_far(TINY_FONT)));
    // Market columns are 19 pixels wide, and the text is centred on its column, then kept on the
    // row. For a width of 60, goods 0 would start at -20 and move to 0, and goods 15 would start
    // at 265 and move to 244.
    i16 x = static_cast<i16>(19 * goods + 10 - ((w + 1) >> 1));
    x = std::max<i16>(0, std::min<i16>(x, static_cast<i16>(304 - w)));
    call_fill_rectangle(static_cast<u16>(x), 193, static_cast<u16>(w + 1), 0, 7, es_screen());
    call_tiny_text_draw_colored(t.far(), static_cast<u16>(x + 1), 194, 15);
}

// Handles the market row in three states: goods dropped on it, the mouse merely passing over it,
// and a press that may start a drag.
void europe_screen_click_market() {
    if (es_word(ES_PRESS_KIND) == ES_DRAG_CARGO) {
        // Source 0 marks cargo from a ship. Drags begun on the market row itself carry source 1,
        // so letting go of them here sells nothing.
        if (!es_released() || es_word(ES_DRAG_SOURCE) != 0) return;
        const i16 g = es_word(ES_DRAG_GOODS);
        if (!boycott_cleared(g)) return;
        // Holding shift at the drop brings up the amount question; otherwise up to 100 are sold at
        // once.
        call_europe_sell_goods(call_europe_selected_ship(), g, shift_held() ? 1 : 0);
        return;
    }
    const i16 x = std::clamp<i16>(es_mouse_x(), 0, 305);
    // Sixteen columns of 19 pixels end at x 303; anything beyond would give a column 16, which is
    // no goods. For example, x 100 falls in column 5.
    if (x > 303) return;
    const i16 c = static_cast<i16>(x / 19);
    if (!es_active()) {
        ds_write8(ES_HOVER_FLAG, 1);
        // The row is redrawn only when the mouse enters another column, not on each call while it
        // rests there.
        if (ds_read8(ES_HOVER_GOODS) != c) {
            ds_write8(ES_HOVER_GOODS, static_cast<u8>(c));
            call_europe_screen_draw_market(0);
            call_europe_screen_describe_goods(c);
            call_screen_show_rectangle(0, 179, 0, 21, 305, 179);
        }
        return;
    }
    if (es_word(ES_FOCUS) != 0 || ds_read8(ES_MARKET_CURSOR) != c) {
        es_set(ES_FOCUS, 0);
        ds_write8(ES_MARKET_CURSOR, static_cast<u8>(c));
        call_europe_screen_redraw();
    }
    if (es_right()) {
        if (es_released()) {
            call_pedia_show_cargo(static_cast<u16>(c));
            call_europe_screen_reload();
        }
        return;
    }
    const bool boycotted = call_european_market_boycotted(c) != 0;
    // The offer waits for the button's release; while the button is down, boycotted goods do
    // nothing and no drag starts.
    if (es_released() && boycotted) {
        call_europe_offer_lift_boycott(c);
        return;
    }
    if (boycotted) return;
    // This trial call with act 0 changes neither gold nor cargo; it reports when no ship is in
    // port, in which case no drag may begin.
    if (call_europe_buy_goods(call_europe_selected_ship(), c, 0, 0) != 0) return;
    // The drag state must be filled in before the drag starts: source 1 is the market, and 100 is
    // the load shown, not yet bought.
    es_set(ES_DRAG_SOURCE, 1);
    es_set(ES_DRAG_GOODS, c);
    es_set(ES_DRAG_AMOUNT, 100);
    call_europe_screen_status_trade(c, static_cast<i16>(call_european_market_buy_price(c)), 1, 100);
    call_europe_screen_drag_goods(c, 100);
}
