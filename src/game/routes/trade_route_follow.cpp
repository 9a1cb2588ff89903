/*
 * Moves a carrier one step along its trade route, and also loads or unloads a single hold chosen
 * by the worth of the goods. A route step checks the unit's orders, route and stop and selects
 * them; it then trades at the stop and advances the stop index, or heads for the stop. Route, stop
 * and colony reach the cargo and stock calls through the game's current selection, so the select
 * calls have to come first. Rankings fill a sort_work and read its low end to unload, its high end
 * to load.
 */
#include "trade_route_follow.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_cargo.h"
#include "glue_colony_table.h"
#include "glue_europe_trade.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_market.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "glue_status_line.h"
#include "glue_text_file.h"
#include "glue_trade_route.h"
#include "glue_unit_actions.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "message.h"
#include "names.h"
#include "status_line.h"
#include "trade_route.h"
#include "trade_route_record.h"
#include "trade_route_texts.h"
#include "unit.h"
#include "unit_cargo.h"

namespace {

constexpr u16 GOODS = 16;
constexpr u16 GOOD_FOOD = 0;
constexpr u16 GOOD_HORSES = 8;
constexpr u16 GOOD_TOOLS = 14;
constexpr u16 GOOD_MUSKETS = 15;
constexpr u16 MARKET_SELL_PRICES = 0x84BC; // u8, + 16 nation + good
constexpr u16 ROUTE_STATUS_KIND = 3;
// One full hold of 100 plus 2: at 102 a full load still leaves 2 horses in the colony.
constexpr u16 HORSES_TO_KEEP = 102;
constexpr u16 HOLD_MAX = 100;
constexpr u16 ANSWER_LAND_ALL = 2;
constexpr u16 ADVISOR_TRADE = 5;
constexpr u16 NO_SETTLEMENT = 0xFFFF;

u16 w(i16 unit) {
    return static_cast<u16>(unit);
}

// The table has a row of 16 bytes per nation, so good 8 of nation 2 sits at offset 40.
u16 sell_price(i16 unit, u16 good) {
    return ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * unit_nation(w(unit)) + good));
}

u16 holds_of(i16 unit) {
    return unit_type_record_holds(unit_type(w(unit)));
}

// The stock of a good in the selected colony.
u16 stock_at(u16 good) {
    return static_cast<u16>(ds_read16(SELECTED_COLONY_POINTER) + COLONY_STOCK + 2 * good);
}
i16 stock(u16 good) {
    return static_cast<i16>(ds_read16(stock_at(good)));
}

// Sixteen keys and their bytes on the game's stack, sorted together (keys ascending, unsigned).
struct sort_work {
    message_stack_buffer keys{2 * GOODS};
    message_stack_buffer bytes{GOODS};
    void set(u16 i, u16 key, u8 byte) {
        ds_write16(static_cast<u16>(keys.at + 2 * i), key);
        ds_write8(static_cast<u16>(bytes.at + i), byte);
    }
    u16 key(u16 i) const { return ds_read16(static_cast<u16>(keys.at + 2 * i)); }
    u8 byte(u16 i) const { return ds_read8(static_cast<u16>(bytes.at + i)); }
    void sort(u16 n) { call_sort_keys_with_bytes(n, keys.far(), bytes.far()); }
};

// Every stop of the route names the colony word of stop 0 (or it has one stop).
bool calls_at_one_port(u16 route) {
    const u8 n = trade_route_stop_count(route);
    if (n < 2) return true;
    const u16 first = trade_route_stop_colony(route, 0);
    for (u16 s = 1; s < n; ++s)
        if (trade_route_stop_colony(route, s) != first) return false;
    return true;
}

// Takes the goods on the selected stop's unload list in turn and clears one hold per call until
// the unit has none of that good left. A boycotted good is passed over and stays aboard.
void unload_stop_goods(i16 unit, bool europe) {
    const u16 n = call_trade_route_stop_cargo_count(TRADE_ROUTE_UNLOAD_LIST);
    for (u16 i = 0; i < n; ++i) {
        const u16 good = call_trade_route_stop_cargo(static_cast<i16>(i));
        if (call_european_market_boycotted(static_cast<i16>(good))) continue;
        while (call_unit_find_cargo(unit, good) >= 0) {
            const u16 before = unit_holds_used(w(unit));
            if (europe) {
                call_europe_sell_goods(unit, static_cast<i16>(good), 0);
            } else if (call_colony_unload_cargo(unit, static_cast<i16>(good), 0) != 0) {
                // Kept aboard (the warehouse is full): no more of this good at this stop.
                break;
            }
            // The result of a sale is not looked at, so progress is judged by the hold count: if
            // it did not fall, the same good would be found again without end.
            if (unit_holds_used(w(unit)) >= before) break;
        }
    }
}

// Fills the free holds one at a time, ranking the listed goods afresh before each load because the
// last load changed the stock. With 60 in stock at price 5 (300) and 120 at price 3 (360), the
// second good loads first; its remaining 20 are then worth 60, so the first good follows.
void load_colony_goods_by_value(i16 unit) {
    const u16 n = call_trade_route_stop_cargo_count(TRADE_ROUTE_LOAD_LIST);
    while (unit_holds_used(w(unit)) < holds_of(unit)) {
        sort_work work;
        // Every slot starts at key 0, so goods off the list sort as worthless. Slots are indexed
        // by good, so a good listed twice still counts once.
        for (u16 k = 0; k < GOODS; ++k) work.set(k, 0, static_cast<u8>(k));
        for (u16 j = 0; j < n; ++j) {
            const u16 good =
                call_trade_route_stop_cargo(static_cast<i16>(TRADE_ROUTE_LOAD_FIRST_SLOT + j));
            work.set(good, static_cast<u16>(sell_price(unit, good) * static_cast<u16>(stock(good))),
                     static_cast<u8>(good));
        }
        work.sort(GOODS);
        // A top key of 0 means no listed good has both a price and stock.
        if (work.key(GOODS - 1) == 0) break;
        if (call_colony_load_cargo(unit, work.byte(GOODS - 1), 1, 0) != 0) break;
    }
}

void handle_stop(i16 unit, u16 route, i16 stop, u16 dest) {
    const bool europe = dest == TRADE_ROUTE_EUROPE;
    if (europe) {
        call_european_nation_select(static_cast<i16>(unit_nation(w(unit))));
        call_unit_use_up_moves(unit);
    } else {
        // Stock is read through the selected colony's pointer, so this has to precede the
        // unloading and loading.
        call_colony_select(static_cast<i16>(dest));
    }
    // Unloading goes first so that the holds it frees can be filled at the same stop.
    unload_stop_goods(unit, europe);
    if (europe) {
        const u16 n = call_trade_route_stop_cargo_count(TRADE_ROUTE_LOAD_LIST);
        // Purchases follow the order of the list, one call per entry, with no ranking by price.
        for (u16 j = 0; j < n; ++j)
            call_europe_buy_goods(unit,
                                  static_cast<i16>(call_trade_route_stop_cargo(
                                      static_cast<i16>(TRADE_ROUTE_LOAD_FIRST_SLOT + j))),
                                  1, 0);
    } else {
        load_colony_goods_by_value(unit);
    }
    const u8 stops = trade_route_stop_count(route);
    // The index wraps to the first stop: on a route of three, stop 1 leads to 2 and stop 2 to 0.
    call_unit_set_trade_route_stop(unit, static_cast<u16>((stop + 1) % stops));
    // With one port for all stops the carrier already stands at its next stop, so the player is
    // told and the moves are spent here.
    if (!calls_at_one_port(route)) return;
    call_message_set_string(0, far_make(TRADE_ROUTE_SEGMENT, trade_route_name_offset(route)));
    call_message_show_with_advisor(ROUTE_TEXT_ROUTELOOP, 0);
    call_unit_use_up_moves(unit);
}

void head_for_stop(i16 unit, u16 dest, i16 retarget) {
    const i16 x = unit_x(w(unit)), y = unit_y(w(unit));
    bool target;
    // Without retarget, a carrier under way keeps the target it has. A new one is set only on
    // leaving: from a settlement when on an inner tile, from Europe otherwise.
    if (call_map_is_inner_tile(x, y))
        target = retarget != 0 || call_map_settlement_nation(x, y) != NO_SETTLEMENT;
    else
        target = retarget != 0 || call_unit_is_at_route_stop(unit, TRADE_ROUTE_EUROPE) != 0;
    if (target) {
        if (dest == TRADE_ROUTE_EUROPE) {
            call_unit_head_for_sea_lane(unit);
        } else {
            call_colony_select(static_cast<i16>(dest));
            unit_set_target_x(w(unit), colony_x(dest));
            unit_set_target_y(w(unit), colony_y(dest));
        }
    }
    // Movement comes last because the go-to call is given only the unit and relies on the target
    // stored above.
    if (call_unit_is_at_route_stop(unit, TRADE_ROUTE_EUROPE))
        call_unit_sail_from_europe(unit);
    else
        call_unit_follow_goto(unit);
}

} // namespace

void unit_follow_trade_route(i16 unit, i16 retarget) {
    // Other orders are cleared, not just ignored, so call this only for units that are meant to be
    // on a route.
    if (unit_orders(w(unit)) != UNIT_ORDERS_TRADE_ROUTE) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        return;
    }
    const i16 route = call_unit_trade_route(unit), stop = call_unit_trade_route_stop(unit);
    // The nibbles come from saved games: a route or stop that does not exist, or a stop at no
    // colony of the table, takes the carrier off its route.
    if (!trade_route_valid(route, stop)) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        return;
    }
    // The stop's cargo lists are later read without naming route or stop, so both are selected
    // before any trading.
    call_trade_route_select(route);
    call_trade_route_select_stop(stop);
    const u16 dest = trade_route_stop_colony(static_cast<u16>(route), static_cast<u16>(stop));
    // Europe is a marker and not a colony index, so it is exempt from the table bound.
    if (dest != TRADE_ROUTE_EUROPE && dest >= static_cast<u16>(game_header_colony_count())) {
        unit_set_orders(w(unit), UNIT_ORDERS_NONE);
        return;
    }
    if (call_unit_is_at_route_stop(unit, dest))
        handle_stop(unit, static_cast<u16>(route), stop, dest);
    else
        head_for_stop(unit, dest, retarget);
}

// Picks the hold with the lowest amount times weight, so the most valuable cargo stays aboard
// longest. For 100 muskets, 100 horses and 50 of a good at price 4 the keys are 0, 100 and 3200,
// and the muskets go first. A result of 1 means nothing was moved.
u16 unit_unload_all_cargo(i16 unit, i16 in_europe) {
    const u16 n = unit_holds_used(w(unit));
    if (n == 0) {
        call_status_show_label(ROUTE_STATUS_HOLDS_EMPTY, ROUTE_STATUS_KIND);
        return 1;
    }
    sort_work work;
    for (u16 i = 0; i < n; ++i) {
        const u16 good = static_cast<u16>(call_unit_cargo_type(unit, static_cast<i16>(i)));
        const u16 amount = call_unit_cargo_amount(unit, static_cast<i16>(i));
        u16 weight = static_cast<u16>(sell_price(unit, good) * 16);
        if (good == GOOD_TOOLS || good == GOOD_MUSKETS) weight = 0;
        if (good == GOOD_HORSES) weight = 1;
        work.set(i, static_cast<u16>(amount * weight), static_cast<u8>(i));
    }
    work.sort(n);
    // The bytes carry hold numbers here, and the sort is ascending, so byte 0 is the least
    // valuable hold.
    const i16 hold = work.byte(0);
    const u16 good = static_cast<u16>(call_unit_cargo_type(unit, hold));
    const u16 amount = call_unit_cargo_amount(unit, hold);
    if (in_europe != 0) {
        if (call_european_market_boycotted(static_cast<i16>(good)) &&
            call_europe_offer_lift_boycott(static_cast<i16>(good)) == 0)
            return 1;
        call_europe_sell_goods(unit, static_cast<i16>(good), 0);
        return 0;
    }
    const u16 colony = ds_read16(SELECTED_COLONY_POINTER);
    const i32 room = static_cast<i16>(call_selected_colony_storage_capacity());
    // Food is exempt from the limit. With room for 100, a stock of 60 and 50 aboard, 110 exceeds
    // 100 and the player is asked; any answer but landing all leaves hold and stock untouched.
    if (good != GOOD_FOOD && room < static_cast<i32>(amount) + stock(good)) {
        call_message_set_string(0, far_make(DATA_SEGMENT, static_cast<u16>(colony + COLONY_NAME)));
        call_message_set_table_string(1, ds_read16(static_cast<u16>(ROUTE_GOOD_NAMES + 2 * good)));
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(stock(good))));
        call_message_set_number(1, static_cast<u32>(room));
        call_message_set_number(2, amount);
        if (call_message_show_with_advisor(ROUTE_TEXT_WAREHOUSEFULL, ADVISOR_TRADE) !=
            ANSWER_LAND_ALL)
            return 1;
    }
    call_unit_unload_hold(unit, hold);
    // The stock grows by the amount this word holds after the unload, not by the amount read for
    // the question.
    const u16 landed = ds_read16(UNIT_CARGO_AMOUNT_FOUND);
    ds_write16(stock_at(good), static_cast<u16>(stock(good) + landed));
    call_status_hide(1);
    call_status_append_label(ROUTE_STATUS_UNLOADING);
    call_status_append_number(landed);
    call_status_append_table_string(ds_read16(static_cast<u16>(ROUTE_GOOD_NAMES + 2 * good)));
    call_status_append_label(ROUTE_STATUS_IN);
    call_status_append(far_make(DATA_SEGMENT, static_cast<u16>(colony + COLONY_NAME)));
    call_status_show_and_draw(ROUTE_STATUS_KIND, STATUS_LABEL_TICKS);
    return 0;
}

// Ranks goods by price times what one hold could take, then ships the best one that is in stock.
// The stock is lowered here directly, by the same amount that goes aboard.
u16 unit_load_colony_goods(i16 unit) {
    if (unit_holds_used(w(unit)) >= holds_of(unit)) {
        call_status_show_label(ROUTE_STATUS_HOLDS_FULL, ROUTE_STATUS_KIND);
        return 1;
    }
    sort_work work;
    for (u16 g = 0; g < GOODS; ++g) {
        u16 weight = static_cast<u16>(sell_price(unit, g) * 16);
        if (g == GOOD_TOOLS || g == GOOD_MUSKETS) weight = 1;
        // Weight 0 ranks a small herd last but does not bar it: if horses are the only stock, they
        // still load.
        if (g == GOOD_HORSES && stock(g) < static_cast<i16>(HORSES_TO_KEEP)) weight = 0;
        // Stock beyond one hold does not count: 300 at price 2 gives 100 * 32 = 3200 and loses to
        // 60 at price 4, which gives 60 * 64 = 3840.
        const i16 have = stock(g) < static_cast<i16>(HOLD_MAX) ? stock(g) : HOLD_MAX;
        work.set(g, static_cast<u16>(weight * static_cast<u16>(have)), static_cast<u8>(g));
    }
    work.sort(GOODS);
    i16 good = -1;
    // Walks down from the highest key and skips goods with no stock, since a key of 0 can belong
    // to an empty good as well as to a weightless one.
    for (i16 i = GOODS - 1; i >= 0 && good < 0; --i)
        if (stock(work.byte(static_cast<u16>(i))) >= 1) good = work.byte(static_cast<u16>(i));
    if (good < 0) {
        call_status_show_label(ROUTE_STATUS_NOTHING_TO_SHIP, ROUTE_STATUS_KIND);
        return 1;
    }
    const u16 g = static_cast<u16>(good);
    const u16 amount =
        stock(g) < static_cast<i16>(HOLD_MAX) ? static_cast<u16>(stock(g)) : HOLD_MAX;
    ds_write16(stock_at(g), static_cast<u16>(stock(g) - amount));
    call_unit_load_cargo(unit, g, amount);
    call_status_hide(1);
    call_status_append_label(ROUTE_STATUS_LOADING);
    call_status_append_number(amount);
    call_status_append_table_string(ds_read16(static_cast<u16>(ROUTE_GOOD_NAMES + 2 * g)));
    call_status_append_label(ROUTE_STATUS_ONTO);
    call_status_append_table_string(unit_type_record_name(unit_type(w(unit))));
    call_status_show_and_draw(ROUTE_STATUS_KIND, STATUS_LABEL_TICKS);
    return 0;
}
