// The European market (see market.h).
#include "market.h"

#include "game_header.h"
#include "glue_market.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_unit_cargo.h"
#include "names.h"
#include "nation.h"
#include "unit_cargo.h"
#include "verify.h"

namespace {

// Turns trade into slow price changes. A purchase or sale moves no price itself: it books units
// and money for the selected power and pushes the volume counters of all four powers. The price
// pass later adds drift and a pull toward target prices, and a counter that crosses its threshold
// moves the price by one step. A reset pass instead sets the manufactured goods straight to their
// targets and stops there. The functions work on the selected power, so european_nation_select
// must run first.
constexpr u16 GOOD_HORSES = 8;
constexpr u16 GOOD_RUM = 9;
constexpr u16 GOOD_COATS = 12;
constexpr u16 GOOD_SUGAR = 1;
constexpr u16 GOOD_FURS = 4;
constexpr u16 GOOD_TOOLS = 14;
constexpr u16 GOOD_MUSKETS = 15;
constexpr u16 PRICE_ADVISOR = 2;

i8 row(u16 g, u16 column) {
    return goods_market_value(g, column);
}

i16 sign(i16 v) {
    return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

// The volume change of a trade of a units of good g (the bias is the selected power's).
i16 volume_change(i16 g, i16 a) {
    // With a shift of 1, 100 units count as 200; a computer power's bias of -32 makes that 168,
    // and a human at difficulty 4 gets +32 and so 232. Trades by a human thus move prices more as
    // the difficulty rises.
    const u16 shifted =
        static_cast<u16>(static_cast<u16>(a) << row(static_cast<u16>(g), MARKET_SHIFT));
    return static_cast<i16>(shifted + static_cast<u16>(call_european_market_volume_bias(a)));
}

void add_volume(u16 n, u16 g, i32 change) {
    nation_set_volume(
        n, g, static_cast<i16>(static_cast<u16>(nation_volume(n, g)) + static_cast<u16>(change)));
}

void add_long(u16 n, u16 field, i32 change) {
    const u16 at = nation_field(n, field);
    ds_write32(at, ds_read32(at) + static_cast<u32>(change));
}

void show_price_change(u16 n, u16 g, u16 section) {
    call_message_set_table_string(0, ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g)));
    call_message_set_table_string(1, ds_read16(static_cast<u16>(NAMES_HOME_PORT + 2 * n)));
    // The sell price is read after the step and for the selected power, so the box shows the new
    // price, and n must be the selected power.
    call_message_set_number(0, call_european_market_sell_price(static_cast<i16>(g)));
    call_message_show_with_advisor(section, PRICE_ADVISOR);
}

bool named(i16 good, u16 g) {
    // -1 stands for all goods; another value picks the one good with that number.
    return good == -1 || good == static_cast<i16>(g);
}

// The game's 32-bit sums and products wrap: they are made in unsigned arithmetic, so that a
// saved game with large traded totals gives the wrapped value instead of an overflow.
i32 wrapping_add(i32 a, i32 b) {
    return static_cast<i32>(static_cast<u32>(a) + static_cast<u32>(b));
}
i32 wrapping_times_three(i32 a) {
    return static_cast<i32>(3u * static_cast<u32>(a));
}

} // namespace

u16 european_market_buy_price(i16 good) {
    const i16 price = static_cast<i16>(nation_price(nation_selected(), static_cast<u16>(good)) +
                                       row(static_cast<u16>(good), MARKET_SPREAD));
    return price < 0 ? 0 : static_cast<u16>(price);
}

u16 european_market_sell_price(i16 good) {
    // Selling pays one less than the stored price: 5 gives 4, and both 1 and 0 give 0.
    const i16 price = static_cast<i16>(nation_price(nation_selected(), static_cast<u16>(good)) - 1);
    return price < 0 ? 0 : static_cast<u16>(price);
}

u16 european_market_boycotted(i16 good) {
    // The result is the good's own bit, not 1: a boycott of good 9 gives 0x200. Test it against
    // zero only.
    return nation_boycotts(nation_selected()) & static_cast<u16>(1u << good);
}

i16 european_market_volume_bias(i16 amount) {
    const u16 n = nation_selected();
    i16 p = -32;
    // A human's factor runs from -32 at difficulty 0 through 0 at difficulty 2 to 32 at difficulty
    // 4; other powers keep -32.
    if (n < NATION_COUNT && nation_is_human(static_cast<i16>(n)))
        p = static_cast<i16>(16 * game_header_difficulty() - 32);
    // The product is cut to 16 bits before the division, so with a factor of 32 amounts above 1023
    // wrap.
    const i16 product = static_cast<i16>(static_cast<u16>(amount * p));
    cpu.CX = 100;
    cpu.DX = static_cast<u16>(static_cast<i16>(product % 100));
    return static_cast<i16>(product / 100);
}

u16 european_market_lower_price(i16 good) {
    const u16 n = nation_selected();
    const i8 price = nation_price(n, static_cast<u16>(good));
    // 5 becomes 4, while 1 and 0 both become 0, so the price does not go negative.
    const i8 lowered = static_cast<i8>((price < 2 ? 1 : price) - 1);
    nation_set_price(n, static_cast<u16>(good), lowered);
    return static_cast<u16>(static_cast<i16>(lowered));
}

i16 european_market_record_purchase(i16 good, i16 amount) {
    const u16 g = static_cast<u16>(good);
    const i16 change = volume_change(good, amount);
    // Buying lowers the counter for all four powers, and a low counter is what makes the price
    // pass raise a price.
    for (u16 p = 0; p < NATION_COUNT; ++p) add_volume(p, g, -change);
    const u16 n = nation_selected();
    // The traded totals are net: purchases subtract and sales add, so they can be negative. The
    // price pass counts only the positive ones.
    add_long(n, static_cast<u16>(NATION_GOODS_TRADED + 4 * g), -amount);
    add_long(n, static_cast<u16>(NATION_GOODS_TRADED_TOTAL + 4 * g), -amount);
    const i16 cost =
        static_cast<i16>(static_cast<u16>(amount * call_european_market_buy_price(good)));
    add_long(n, static_cast<u16>(NATION_GOODS_MONEY + 4 * g), -cost);
    return cost;
}

i32 european_market_record_sale(i16 good, i16 amount) {
    const u16 g = static_cast<u16>(good);
    const i16 change = volume_change(good, amount);
    for (u16 p = 0; p < 3; ++p) add_volume(p, g, change);
    // Power 3 takes only two thirds of the push, truncated: a change of 100 adds 66.
    add_volume(3, g, static_cast<i16>(static_cast<i16>(static_cast<u16>(2 * change)) / 3));
    const u16 n = nation_selected();
    add_long(n, static_cast<u16>(NATION_GOODS_TRADED + 4 * g), amount);
    add_long(n, static_cast<u16>(NATION_GOODS_TRADED_TOTAL + 4 * g), amount);
    const i16 gross =
        static_cast<i16>(static_cast<u16>(amount * call_european_market_sell_price(good)));
    // Both factors are negated, so the net is gross x (100 - tax) / 100, truncated: 250 at a tax
    // of 15 gives 21250 / 100 = 212.
    const i32 net = static_cast<i32>(gross) * (nation_tax_rate(n) - 100) / -100;
    add_long(n, static_cast<u16>(NATION_GOODS_MONEY + 4 * g), net);
    return net;
}

i16 european_market_buy(i16 unit, i16 good, i16 amount) {
    const u16 price = call_european_market_buy_price(good);
    // One purchase is limited to 100 units; the cost, the booking and the cargo all use the
    // limited amount.
    const i16 bought = amount < 100 ? amount : 100;
    const i16 cost = static_cast<i16>(static_cast<u16>(price * bought));
    // Gold is not compared with the cost here, and nation_spend_gold stops at zero, so the caller
    // must know that the power can pay.
    call_nation_spend_gold(static_cast<i16>(nation_selected()), cost);
    call_european_market_record_purchase(good, bought);
    call_unit_load_cargo(unit, static_cast<u16>(good), static_cast<u16>(bought));
    return cost;
}

i16 european_market_sell(i16 unit, i16 hold, i16 amount) {
    const i16 good = call_unit_unload_hold(unit, hold);
    if (good < 0) return 0;
    const i16 found = static_cast<i16>(ds_read16(UNIT_CARGO_AMOUNT_FOUND));
    // The whole hold was unloaded, so the surplus goes back: with 100 found and 60 asked for, 40
    // are reloaded and 60 sold. If less was found than asked for, all of it is sold.
    if (found > amount) {
        call_unit_load_cargo(unit, static_cast<u16>(good), static_cast<u16>(found - amount));
        ds_write16(UNIT_CARGO_AMOUNT_FOUND, static_cast<u16>(amount));
    }
    const u16 price = call_european_market_sell_price(good);
    const i16 sold = static_cast<i16>(ds_read16(UNIT_CARGO_AMOUNT_FOUND));
    call_european_market_record_sale(good, sold);
    // This is the gross value before tax. The net sum is only booked by the recording call, and no
    // gold is credited here.
    return static_cast<i16>(static_cast<u16>(price * sold));
}

u16 european_market_adjust_prices(u16 reset, i16 good) {
    return european_market_adjust_prices_quiet(reset, good, verify_compared_name() != nullptr);
}

u16 european_market_adjust_prices_quiet(u16 reset, i16 good, bool quiet) {
    const u16 n = nation_selected();
    const bool human = nation_is_human(static_cast<i16>(n));
    const u8 difficulty = game_header_difficulty();
    const i16 turn = game_header_turn();
    // 1. The totals, worn down by every pass of power 0 outside a reset.
    i32 total[MARKET_GOODS];
    for (u16 g = 0; g < MARKET_GOODS; ++g) {
        i32 t = game_header_market_base_volume(g);
        for (u16 p = 0; p < NATION_COUNT; ++p) {
            const i32 q = nation_goods_traded_total(p, g);
            // Powers that bought more than they sold do not reduce the total.
            if (q > 0) t = wrapping_add(t, q);
        }
        total[g] = t;
        // Wear is 1/128 of the total, so 6400 takes 50 off the base. total[g] keeps the value from
        // before the wear. All goods are worn, even when the pass names a single good.
        if (reset == 0 && n == 0)
            game_header_set_market_base_volume(
                g, static_cast<i16>(static_cast<u16>(game_header_market_base_volume(g)) -
                                    static_cast<u16>(static_cast<u32>(t) >> 7)));
    }
    auto at_least_one = [](i32 v) { return v < 1 ? 1 : v; };
    auto pull = [&](u16 g, i32 target, i32 factor) {
        // Only the direction counts, not the distance. A price above its target pushes the counter
        // up, toward a fall. With thresholds 4 and 6, half is 5, and factor 100 adds 500 against
        // the 600 needed for a step.
        const i16 difference =
            static_cast<i16>(static_cast<u16>(nation_price(n, g)) - static_cast<u16>(target));
        const i32 half = (row(g, MARKET_RISE) + row(g, MARKET_FALL)) / 2;
        add_volume(n, g, half * sign(difference) * factor);
    };
    // 2. The manufactured goods.
    const i32 made = wrapping_times_three(at_least_one(
        wrapping_add(wrapping_add(total[9], total[10]), wrapping_add(total[11], total[12]))));
    for (u16 g = GOOD_RUM; g <= GOOD_COATS; ++g) {
        if (!named(good, g)) continue;
        const i32 target = made / at_least_one(total[g]);
        if (reset) {
            i32 price = target;
            if (price < row(g, MARKET_FLOOR)) price = row(g, MARKET_FLOOR);
            if (price > row(g, MARKET_CEILING)) price = row(g, MARKET_CEILING);
            nation_set_price(n, g, static_cast<i8>(price));
        } else {
            pull(g, target, 100);
        }
    }
    // A reset leaves the crops, the volumes and the sell-price table as they were.
    if (reset) return 0;
    // 3. The raw crops.
    const i32 crops = wrapping_times_three(at_least_one(
        wrapping_add(wrapping_add(total[1], total[2]), wrapping_add(total[3], total[4] >> 1))));
    for (u16 g = GOOD_SUGAR; g <= GOOD_FURS; ++g) {
        if (!named(good, g)) continue;
        i32 target;
        if (g == GOOD_FURS) {
            target = crops / at_least_one(total[4] >> 1);
            // Furs aim 2 higher before 1600 and 1 higher from 1600 to 1699.
            if (game_header_year() < 1700) ++target;
            if (game_header_year() < 1600) ++target;
        } else {
            target = crops / at_least_one(total[g]);
        }
        // The crops' pull is a hundredth of that of the manufactured goods, so it shifts their
        // prices only over many passes.
        pull(g, target, 1);
    }
    // 4. Drift, thresholds and the sell prices.
    u16 changes = 0;
    for (u16 g = 0; g < MARKET_GOODS; ++g) {
        if (!named(good, g)) continue;
        const i16 rise = row(g, MARKET_RISE);
        const i16 fall = row(g, MARKET_FALL);
        i8 ceiling = row(g, MARKET_CEILING);
        if (!human && (g == GOOD_TOOLS || g == GOOD_MUSKETS)) {
            // At difficulty 3 and turn 400 the change is 6 - 2 - 8 = -4, so a computer power's
            // ceiling for these goods starts low and grows with the turns.
            ceiling = static_cast<i8>(ceiling + 2 * difficulty + (turn - 600) / 100 - 8);
            // A price already above the ceiling gets a whole fall threshold, enough for a step
            // down in this pass unless the counter with its drift is below zero.
            if (good == -1 && nation_price(n, g) > ceiling) add_volume(n, g, fall * 100);
        }
        i16 step = row(g, MARKET_DRIFT);
        // Power 3 drifts at double rate on odd turns, one and a half times the normal rate on
        // average.
        if (n == 3) step = static_cast<i16>(static_cast<u16>(step) << (turn & 1));
        add_volume(n, g, step);
        // With a rise threshold of 4, a counter at -450 goes to -50 and the price up by 1. The
        // threshold is paid back even when the ceiling blocks the step, and one pass makes at most
        // one step up.
        if (nation_volume(n, g) <= -100 * rise) {
            add_volume(n, g, 100 * rise);
            const i8 price = nation_price(n, g);
            if (price < ceiling) {
                nation_set_price(n, g, static_cast<i8>(price + 1));
                if (human) {
                    ++changes;
                    if (!quiet) show_price_change(n, g, MARKET_TEXT_PRICEUP);
                }
            }
        }
        if (nation_volume(n, g) >= 100 * fall) {
            add_volume(n, g, -100 * fall);
            const i8 price = nation_price(n, g);
            if (price > row(g, MARKET_FLOOR)) {
                nation_set_price(n, g, static_cast<i8>(price - 1));
                if (human) {
                    ++changes;
                    if (!quiet) show_price_change(n, g, MARKET_TEXT_PRICEDOWN);
                }
            }
        }
        // A pass for one good takes its drift back after the threshold tests, so repeated calls
        // within a turn do not add up drift.
        if (good != -1) add_volume(n, g, -step);
        if (!human && (g == GOOD_HORSES || g == GOOD_TOOLS || g == GOOD_MUSKETS)) {
            // The cap is 9, 7, 6, 4 and 3 for difficulties 0 to 4, as the halving truncates.
            const i8 cap = static_cast<i8>(((4 - difficulty) * 3) / 2 + 3);
            if (nation_price(n, g) > cap) nation_set_price(n, g, cap);
        }
        // Read again after the steps and the cap, so the table holds the final price less one, by
        // the same rule as the sell price.
        const i8 price = nation_price(n, g);
        ds_write8(static_cast<u16>(MARKET_SELL_PRICES + MARKET_GOODS * n + g),
                  static_cast<u8>((price < 2 ? 1 : price) - 1));
    }
    return changes;
}
