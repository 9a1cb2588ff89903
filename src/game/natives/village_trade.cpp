/*
 * Runs one trading visit of a wagon or ship to the selected village. unit_trade_with_village fills
 * a trade_visit and hands it down: prepare builds and sorts the trade tables, answer_offer sells
 * or gives away one hold, and village_offer may then sell one of the village's goods in return.
 * These steps share the global demand and supply tables, two order arrays in the stack frame and
 * the word with the amount last unloaded, so their order matters. The hostile variant puts a
 * random draw in front of the same visit, and that draw can cost the carrier.
 */
#include "village_trade.h"

#include "game_header.h"
#include "glue_crt_number.h"
#include "glue_keyboard.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_build.h"
#include "glue_text_file.h"
#include "glue_trade_values.h"
#include "glue_tribe_relations.h"
#include "glue_unit_cargo.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "glue_village_trade.h"
#include "market.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "trade_values.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

#include <algorithm>

namespace {

constexpr u16 FRAME_BYTES = 220;
// The offsets count up from the low end of the frame, so BP-122 is 220 - 122 = 98.
constexpr u16 DEMAND_ORDER = FRAME_BYTES - 122; // BP-122
constexpr u16 SUPPLY_ORDER = FRAME_BYTES - 150; // BP-150
constexpr u16 SECTION = FRAME_BYTES - 190;      // BP-190
constexpr u16 OPTION_TEXT = FRAME_BYTES - 86;   // BP-86
// The entry for a hold returns the hold number plus 1, so 99 stays clear of the few holds a
// carrier has.
constexpr u16 CHOICE_NOTHING = 99;
constexpr i16 ALARM_SELLS = 49;

// State of one visit, passed by reference through the steps. The frame is held by reference and
// must outlive it. alarm is filled in by trade and keeps that value even when later steps change
// the tribe's alarm; sold stays -1 until sell or give has run.
struct trade_visit {
    const stack_frame &frame;
    i16 unit;
    u16 v;      // the selected village
    u16 t;      // the selected tribe's index
    i16 nation; // the trading power
    i16 tribe;  // the tribe's nation id
    bool human;
    i16 alarm = 0;
    i16 sold = -1; // the good that changed hands, -1 none

    // After a sort, place 15 names the good with the largest value and place 0 the one with the
    // smallest. Before it, place p holds just p.
    u8 demand_order(u16 p) const { return ds_read8(frame.at(static_cast<u16>(DEMAND_ORDER + p))); }
    u8 supply_order(u16 p) const { return ds_read8(frame.at(static_cast<u16>(SUPPLY_ORDER + p))); }
    // The relation is read afresh on each call, so a test made after an alarm change sees the
    // state of that moment.
    bool peace() const { return (call_nation_relation(nation, tribe) & RELATION_PEACE) != 0; }
    void show(u16 section) const {
        if (human) call_message_show_with_tribe_leader(section, t);
    }
    // The section name in the frame, its digit replaced (TRADE0/1, BUY0/1).
    u16 section(u16 name, u16 digit_at, u8 digit) const {
        // The name is copied into the frame before its digit changes, so the text in the data
        // segment stays as it was. For BUY0 with digit_at 3 and digit 1 the frame reads BUY1,
        // until the next call overwrites it.
        mem_far_strcpy(frame.far(SECTION), ds_far(name));
        ds_write8(frame.at(static_cast<u16>(SECTION + digit_at)), static_cast<u8>('0' + digit));
        return frame.at(SECTION);
    }
};

void set_name(u16 slot, u16 good) {
    call_message_set_table_string(slot, visit_good_name(good));
}

// Lowers the tribe's alarm by the step, and the tension toward the power by the goods just
// unloaded times the factor (not below 0; to 0 when a full hold of 100 was unloaded).
void calm(const trade_visit &s, i16 step, i16 factor) {
    call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, static_cast<i16>(-step), 0);
    // This is the amount left by the last unloading, so call_unit_unload_hold must run before
    // calm. With a tension of 30 and 20 units unloaded, factor 1 leaves 10, while factor 2 gives
    // -10, which becomes 0.
    const i16 unloaded = static_cast<i16>(ds_read16(TRADE_AMOUNT_UNLOADED));
    const i16 tension = village_tension(s.v, static_cast<u16>(s.nation));
    i16 now = static_cast<i16>(tension - factor * unloaded);
    if (now < 0 || unloaded == 100) now = 0;
    village_set_tension(s.v, static_cast<u16>(s.nation), now);
}

// The demand of the goods last sold to and bought from the village goes to 0, and the demand
// table is sorted with its order.
void sort_demand_without_recent(const trade_visit &s) {
    // TRADE_NONE is -1 as a signed byte, so an empty field is skipped. The clearing must come
    // before the sort, while the table is still indexed by good; a second run in the same visit
    // would clear entries by rank and hit other goods.
    for (const u8 g : {village_last_sold(s.v), village_last_bought(s.v)})
        if (static_cast<i8>(g) >= 0) village_set_demand(g, 0);
    call_sort_keys_with_bytes(VILLAGE_GOODS, ds_far(VILLAGE_DEMAND), s.frame.far(DEMAND_ORDER));
}

// Steps 1-4: the music, the orders, the tables, what the village will not buy.
void prepare(const trade_visit &s) {
    if (s.human && call_random_between(0, 3) == 0) {
        call_music_set_next_mood(5);
        if (s.t == 0) call_music_set_next_mood(7);
        if (s.t == 1) call_music_set_next_mood(6);
    }
    if (!unit_type_is_ship(unit_type(static_cast<u16>(s.unit))))
        ds_write8(unit_field(static_cast<u16>(s.unit), 20), 0);
    // Both orders start as the plain good numbers. The sort moves these bytes along with the
    // values, so each place ends up naming the good its value belongs to.
    for (u16 g = 0; g < VILLAGE_GOODS; ++g) {
        ds_write8(s.frame.at(static_cast<u16>(DEMAND_ORDER + g)), static_cast<u8>(g));
        ds_write8(s.frame.at(static_cast<u16>(SUPPLY_ORDER + g)), static_cast<u8>(g));
    }
    call_random_reseed();
    call_selected_village_compute_trade_values();
    // Food's supply is set to 0 before the sort so that it ranks low among the goods on offer. The
    // real amount is kept for the next test: with food at 40 and trade goods at 30 the village
    // wants no food.
    const i16 food = village_supply(TRADE_FOOD);
    village_set_supply(TRADE_FOOD, 0);
    if (food > village_supply(TRADE_TRADE_GOODS)) village_set_demand(TRADE_FOOD, 0);
    call_sort_keys_with_bytes(VILLAGE_GOODS, ds_far(VILLAGE_SUPPLY), s.frame.far(SUPPLY_ORDER));
    // The three goods the village has most of are struck from its wants, which works only while
    // the demand table is still indexed by good. If food stands in one of these places, only the
    // order byte becomes coats; the supply value there is unchanged.
    for (u16 p = 13; p <= 15; ++p) {
        const u8 g = s.supply_order(p);
        village_set_demand(g, 0);
        if (g == TRADE_FOOD) ds_write8(s.frame.at(static_cast<u16>(SUPPLY_ORDER + p)), TRADE_COATS);
    }
}

// Step 5: the hold to offer; -1 ends the visit, -2 nothing to sell.
i16 choose_hold(const trade_visit &s) {
    const u16 u = static_cast<u16>(s.unit);
    const u8 slots = unit_holds_used(u);
    if (slots == 0) return -2;
    if (slots == 1) return 0;
    // A computer power takes a used hold at random, whatever the demand for its goods. With 3
    // holds the draw is 0, 1 or 2.
    if (!s.human) return static_cast<i16>(call_random_between(0, static_cast<u16>(slots - 1)));
    const far_pointer m = call_message_load(VISIT_TEXT_TRADEWHICH, MESSAGE_FILE_GAME, 0);
    if (far_is_null(m)) return -1;
    const u16 text = s.frame.at(OPTION_TEXT);
    for (u16 h = 0; h < slots; ++h) {
        // All entries are built in the same buffer; itoa writes from its start and so drops the
        // text of the hold before.
        call_crt_itoa(call_unit_cargo_amount(s.unit, static_cast<i16>(h)), text, 10);
        call_text_append_space(text);
        call_text_append_table_string(
            text,
            visit_good_name(static_cast<u16>(call_unit_cargo_type(s.unit, static_cast<i16>(h)))));
        call_message_add_element(m, s.frame.far(OPTION_TEXT), static_cast<u16>(h + 1));
    }
    call_message_add_element(m, call_string_table_entry_far(ds_read16(TRADE_LABEL_NOTHING)),
                             CHOICE_NOTHING);
    const i16 choice = static_cast<i16>(call_message_run(m));
    call_memory_free(m);
    // Escape (-1) or any choice below 1 ends the visit, as "Nothing" does.
    if (choice < 1 || choice == CHOICE_NOTHING || choice > slots) return -1;
    return static_cast<i16>(choice - 1);
}

// Step 7: a human's goods that the village refuses; true when refused.
bool refused(trade_visit &s, u16 g) {
    // A computer power skips these checks and can therefore sell a good with demand 0, for which
    // work_out_price still gives a small price.
    if (!s.human) return false;
    // The demand is still indexed by good at this test. The sort below, needed for the list of
    // wants, puts it in rank order, so a refusal has to end the visit.
    if (g == village_last_sold(s.v) || g == village_last_bought(s.v) || village_demand(g) == 0) {
        set_name(0, g);
        sort_demand_without_recent(s);
        for (u16 k = 0; k < 3; ++k)
            set_name(static_cast<u16>(k + 1), s.demand_order(static_cast<u16>(15 - k)));
        s.show(VISIT_TEXT_BADCARGO);
        return true;
    }
    // A failed purchase is stored as 254, which matches no good, so it does not block a sale here.
    if (g == village_failed_good(s.v)) {
        set_name(0, g);
        s.show(VISIT_TEXT_BADHAGGLE1);
        return true;
    }
    return false;
}

// offer is the gold the village pays and ask the higher figure shown beside it. patience is the
// number of haggling rounds the village will bear at most, and penalty is the deduction drawn from
// the alarm, used again when haggling fails.
struct price_offer {
    i16 offer, ask, patience, penalty;
};

// Steps 8-12: the offer, the ask and the patience for a of good g.
price_offer work_out_price(const trade_visit &s, u16 g, i16 a) {
    const i16 d = village_demand(g);
    const i16 difficulty = game_header_difficulty();
    const i16 k = static_cast<i16>(call_random_between(1, 5));
    i16 v = g <= TRADE_HORSES ? 6 : 7;
    if (g == TRADE_TRADE_GOODS)
        v = static_cast<i16>(7 - static_cast<i16>(call_random_between(0, 7)));
    // The more a tribe already has, the less it pays: a musket count of 9 gives 19 - 9 = 10.
    if (g == TRADE_HORSES) v = static_cast<i16>(16 - tribe_horse_herds(s.t));
    if (g == TRADE_MUSKETS) v = static_cast<i16>(19 - tribe_muskets(s.t));
    const i16 q = static_cast<i16>(call_percent_quarter(static_cast<u16>(s.alarm)));
    // p is taken off the price factor below. It is 0 for horses and muskets, whatever the alarm,
    // and is halved for goods in high demand.
    i16 p = (g == TRADE_HORSES || g == TRADE_MUSKETS) ? 0 : static_cast<i16>(2 * q);
    if (d >= 20) p = static_cast<i16>(p / 2);
    // For 100 muskets with d 20, v 10, k 3, difficulty 2 and p 0, w is (2 * (10 + 3 - 2) + 8) * 20
    // = 600, and 5 * 3 more makes 615. The price is then 615, the offer 307 and the ask 4 * 20 + 4
    // + 307 = 391.
    i16 w = static_cast<i16>((2 * (v + k + (g == TRADE_TOOLS ? 1 : 0) - difficulty - p) + 8) * d);
    // However far the first part falls, 5 * k remains, so 100 units are priced at 5 to 25 at the
    // least.
    if (w <= 0) w = 0;
    w = static_cast<i16>(w + 5 * k);
    const i32 price = static_cast<i32>(w) * a / 100;
    price_offer o{};
    o.offer = static_cast<i16>(price < 2 ? 1 : price / 2);
    o.ask = static_cast<i16>(4 * d + 4 + o.offer);
    const i16 b = static_cast<i16>(call_random_between(0, 1));
    // With d 20 and p 0 this is 24 / 4 = 6, plus 0 or 1. When p is above d it can be 0 or less,
    // and haggling then fails at once.
    o.patience = static_cast<i16>(b + (d - p + 4) / 4);
    o.penalty = p;
    const i16 value = static_cast<i16>(d - p + 4);
    // The sum d - p + 4 picks one of four words, with steps at 10, 20 and 30; 24 gives word 2.
    const u16 word = value < 10 ? 0 : value < 20 ? 1 : value < 30 ? 2 : 3;
    call_message_set_table_string(0, ds_read16(static_cast<u16>(NAMES_VALUES + 2 * word)));
    set_name(1, g);
    call_message_set_number(0, static_cast<u32>(o.offer));
    call_message_set_number(1, static_cast<u32>(o.ask));
    return o;
}

// village +8 after a sale or a gift: the good, or none when the unit's table index is 8 or 15.
void remember_sold(const trade_visit &s, u16 g) {
    village_set_last_sold(s.v, (s.unit == 8 || s.unit == 15) ? TRADE_NONE : static_cast<u8>(g));
}

// Step 15: the sale at the price, with the patience left.
void sell(trade_visit &s, i16 hold, u16 g, i16 a, i16 price, i16 patience) {
    // Unloading comes first because it sets the amount that the trade history and calm read
    // afterwards.
    call_unit_unload_hold(s.unit, hold);
    call_nation_add_gold(s.nation, price);
    const i16 unloaded = static_cast<i16>(ds_read16(TRADE_AMOUNT_UNLOADED));
    tribe_set_trade_history(s.t, g, static_cast<i16>(tribe_trade_history(s.t, g) + unloaded));
    village_set_failed_good(s.v, TRADE_NONE);
    // The calming follows the patience left: 3 lowers the alarm by 6, while 0 or less leaves alarm
    // and tension alone.
    if (patience > 0) calm(s, static_cast<i16>(2 * patience), 1);
    remember_sold(s, g);
    if (g == TRADE_MUSKETS && a >= 25) tribe_raise_muskets(s.t, a >= 50 ? 2 : 1);
    if (g == TRADE_HORSES) {
        // A hold of 60 adds 60 / 4 = 15 horses and raises the herds by 2; a hold of 20 adds 5
        // horses and no herd.
        tribe_set_horses(s.t, static_cast<i16>(tribe_horses(s.t) + a / 4));
        if (a >= 25) tribe_raise_horse_herds(s.t, a >= 50 ? 2 : 1);
    }
    s.sold = static_cast<i16>(g);
}

// Step 16: the goods given away.
void give(trade_visit &s, i16 hold, u16 g, i16 patience) {
    call_unit_unload_hold(s.unit, hold);
    village_set_failed_good(s.v, TRADE_NONE);
    remember_sold(s, g);
    // A gift calms more than a sale: patience 3 lowers the alarm by 4 * 4 = 16 instead of 6, and
    // the tension falls by twice the amount unloaded. Patience 0 still counts here, with a step of
    // 4.
    if (patience >= 0) calm(s, static_cast<i16>(4 * (patience + 1)), 2);
    const i16 unloaded = static_cast<i16>(ds_read16(TRADE_AMOUNT_UNLOADED));
    if (g == TRADE_MUSKETS) tribe_raise_muskets(s.t, 1);
    if (g == TRADE_HORSES) {
        tribe_set_horses(s.t, static_cast<i16>(tribe_horses(s.t) + unloaded / 4));
        tribe_raise_horse_herds(s.t, 1);
    }
    s.sold = static_cast<i16>(g);
}

// Steps 13-16: the answer to the village's offer; false when the visit ends.
bool answer_offer(trade_visit &s, i16 hold, u16 g, i16 a) {
    const price_offer o = work_out_price(s, g, a);
    // A computer power does not haggle. Up to an alarm of 49 it sells at the first offer, and
    // above that it gives the hold away.
    if (!s.human) {
        if (s.alarm <= ALARM_SELLS)
            sell(s, hold, g, a, o.offer, o.patience);
        else
            give(s, hold, g, o.patience);
        return true;
    }
    const u16 answer = call_message_show_with_tribe_leader(s.section(VISIT_TEXT_TRADE0, 5, 0), s.t);
    if (answer == 1) {
        sell(s, hold, g, a, o.offer, o.patience);
        return true;
    }
    if (answer == 3) {
        give(s, hold, g, o.patience);
        return true;
    }
    // Any answer other than 1, 2 or 3 ends the visit with the goods still aboard.
    if (answer != 2) return false;
    // Step 14: haggling over the sale.
    const i16 d = village_demand(g);
    const i16 difficulty = game_header_difficulty();
    i16 offer = o.offer, ask = o.ask, h = o.patience;
    bool failed = h <= 0;
    // bound stays at 8 * h, since a further round takes 8 from it and 1 from h. With h 3 and
    // difficulty 2 the draw fails in 2 of 24 cases, then 2 of 16, then 2 of 8. The round with h 1
    // is the last, so bound is at least 8 at each draw.
    i16 bound = static_cast<i16>(8 * h);
    while (!failed) {
        const i16 x = static_cast<i16>(call_random_between(1, static_cast<u16>(bound)));
        if (x <= difficulty) {
            failed = true;
            break;
        }
        const i16 draw = static_cast<i16>(
            call_random_between(static_cast<u16>(d / 2 + 1), static_cast<u16>(2 * d + 1)));
        // With demand 20 the draw lies between 11 and 41, so a hold of 100 raises the offer by 11
        // to 41. The minimum of 1 keeps the offer rising for very small holds.
        offer = static_cast<i16>(offer + std::max<i16>(static_cast<i16>(a * draw) / 100, 1));
        if (offer >= ask) ask = static_cast<i16>(offer + 10);
        call_message_set_number(0, static_cast<u32>(offer));
        call_message_set_number(1, static_cast<u32>(ask));
        bound = static_cast<i16>(bound - 8);
        const u16 again =
            call_message_show_with_tribe_leader(s.section(VISIT_TEXT_TRADE0, 5, 1), s.t);
        if (again == 1) {
            // Passing h - 1 makes each round of haggling cost some of the calming; after the last
            // possible round it is 0 and sell calms nothing.
            sell(s, hold, g, a, offer, static_cast<i16>(h - 1));
            return true;
        }
        if (again != 2) return false;
        if (h <= 1) {
            failed = true;
            break;
        }
        h = static_cast<i16>(h - 1);
    }
    // refused reads this on later visits and turns the good down until a sale or gift clears the
    // field or a failed purchase replaces it.
    village_set_failed_good(s.v, static_cast<u8>(g));
    call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, static_cast<i16>(o.penalty / 2 + 1),
                            0);
    if (s.peace()) s.show(VISIT_TEXT_BADHAGGLE0);
    return false;
}

// Step 24: the purchase at price z.
void buy(trade_visit &s, u16 good, i16 amount, i16 z) {
    const i32 gold = natives_nation_gold(s.nation);
    if (gold - z < 0) {
        call_message_set_number(0, static_cast<u32>(gold));
        s.show(VISIT_TEXT_NOTENOUGH);
        call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, 1, 0);
        return;
    }
    natives_nation_set_gold(s.nation, gold - z);
    // The stored good is one the village will not buy back from a human. Rum is left out, so it
    // meets no such refusal.
    village_set_last_bought(s.v, good == TRADE_RUM ? TRADE_NONE : static_cast<u8>(good));
    tribe_set_trade_history(s.t, good, static_cast<i16>(tribe_trade_history(s.t, good) - amount));
    call_unit_load_cargo(s.unit, good, static_cast<u16>(amount));
    // A price of 100 lowers the alarm by 0 to 5.
    const i16 calmer = static_cast<i16>(call_random_between(0, static_cast<u16>(z / 25 + 1)));
    call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, static_cast<i16>(-calmer), 0);
}

// Steps 17-24: the village's own offer.
void village_offer(trade_visit &s) {
    const u16 u = static_cast<u16>(s.unit);
    const u8 type = unit_type(u);
    if (unit_holds_used(u) >= unit_type_record_holds(type)) return;
    sort_demand_without_recent(s);
    const bool top_two =
        s.sold >= 0 && (s.demand_order(15) == s.sold || s.demand_order(14) == s.sold);
    if (!top_two) {
        for (u16 k = 0; k < 3; ++k) set_name(k, s.demand_order(static_cast<u16>(15 - k)));
        s.show(VISIT_TEXT_BRING);
    }
    // A sale or gift in this visit has already reset the field, so this reply comes only when
    // nothing changed hands.
    if (s.human && village_failed_good(s.v) == TRADE_FAILED_PURCHASE) {
        s.show(VISIT_TEXT_BADHAGGLE3);
        return;
    }
    if (s.sold < 0) {
        s.show(VISIT_TEXT_DEFICIT);
        return;
    }
    // Step 20: up to three goods of the village, the largest supplies first.
    i16 positions[3] = {-1, -1, -1};
    // positions keeps places in the sorted supply table, not goods. supply_order turns a place
    // into its good, while village_supply takes the place itself because the values were sorted
    // too.
    u16 offered = 0;
    for (i16 p = 15; p >= 0 && offered < 3; --p) {
        const u8 g = s.supply_order(static_cast<u16>(p));
        if (g == TRADE_FOOD || g == TRADE_TRADE_GOODS || g == TRADE_TOOLS || g == TRADE_MUSKETS)
            continue;
        set_name(offered, g);
        positions[offered++] = p;
    }
    i16 choice = 1;
    const u16 n = static_cast<u16>(s.nation);
    if (s.human) {
        choice = static_cast<i16>(call_message_show_with_tribe_leader(VISIT_TEXT_BUYWHICH, s.t));
        if (choice < 1 || choice > 3) return;
    } else {
        const u8 e0 = ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * n + TRADE_FOOD));
        const u8 e1 = ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * n + s.supply_order(15)));
        const u8 e2 = ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * n + s.supply_order(14)));
        choice = (e2 > e0 && e2 > e1) ? 3 : e1 > e0 ? 2 : 1;
    }
    const i16 position = positions[choice - 1];
    if (position < 0) return;
    // Step 21: the good, the amount and the ask.
    const u16 good = s.supply_order(static_cast<u16>(position));
    const i16 supply = village_supply(static_cast<u16>(position));
    const bool ship = unit_type_is_ship(type);
    // The village offers as much as the carrier has just unloaded, and a ship gets a quarter of
    // that: 100 becomes 25. The word belongs to this visit, as a visit without a sale or gift has
    // returned above.
    i16 amount = static_cast<i16>(ds_read16(TRADE_AMOUNT_UNLOADED));
    if (ship) amount = static_cast<i16>(amount / 4);
    const i16 difficulty = game_header_difficulty();
    const i16 e = ds_read8(static_cast<u16>(MARKET_SELL_PRICES + 16 * n + good));
    i16 base = 200;
    if (good == TRADE_SILVER) base = static_cast<i16>(200 + (2 * difficulty + 15) * e);
    if (good >= TRADE_HORSES)
        base = static_cast<i16>(50 * (8 - tribe_level(s.t)) + (2 * difficulty + 15) * e);
    // With base 200, a draw of 100, alarm 10 and supply 20 the weight is 200 + 100 + 40 - 80 =
    // 260. For an amount of 100 at difficulty 2 the ask is then 260 plus 20 to 40. A large supply
    // can push it far down, hence the floor of 50.
    const i16 weight =
        static_cast<i16>(base + static_cast<i16>(call_random_between(0, static_cast<u16>(base))) +
                         4 * s.alarm - 4 * supply);
    i16 ask = static_cast<i16>(static_cast<i32>(weight) * amount / 100 +
                               10 * (static_cast<i16>(call_random_between(0, 2)) + difficulty));
    ask = std::max<i16>(ask, 50);
    // Step 22.
    set_name(0, good);
    call_message_set_table_string(1, ds_read16(ship ? TRADE_LABEL_HOLDS : TRADE_LABEL_WAGONS));
    call_message_set_number(0, static_cast<u32>(ask));
    call_message_set_number(1, static_cast<u32>(std::max<i16>(static_cast<i16>(ask / 2), 10)));
    call_message_set_number(2, static_cast<u32>(amount));
    call_message_set_number(3, static_cast<u32>(natives_nation_gold(s.nation)));
    if (!s.human) {
        buy(s, good, amount, ask);
        return;
    }
    const u16 answer = call_message_show_with_tribe_leader(s.section(VISIT_TEXT_BUY0, 3, 0), s.t);
    if (answer == 1) {
        buy(s, good, amount, ask);
        return;
    }
    if (answer != 2) return;
    // Step 23: haggling over the purchase.
    i16 step = std::max<i16>(static_cast<i16>(ask / 4), 1);
    for (bool later = false;; later = true) {
        // With supply 50 and difficulty 1 the draw runs from 0 to 10, and 0, 1 or 2 ends the
        // talks. From the second round on, an ask already down to 10 ends them too.
        const i16 x = static_cast<i16>(call_random_between(0, static_cast<u16>(supply / 25 + 8)));
        if (difficulty + 1 >= x || (later && ask < 11)) {
            call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, 2, 0);
            if (s.peace()) {
                village_set_failed_good(s.v, TRADE_FAILED_PURCHASE);
                s.show(VISIT_TEXT_BADHAGGLE2);
            }
            return;
        }
        // Each round takes a quarter off: 200 becomes 150, then 113.
        ask = std::max<i16>(static_cast<i16>(ask - step), 10);
        // Even a round that succeeds can raise the alarm, at difficulty 4 one time in four. The
        // peace is tested after that, and the talks stop if it no longer holds.
        if (call_random_between(1, static_cast<u16>(8 - difficulty)) == 1)
            call_tribe_change_alarm(static_cast<i16>(s.t), s.nation, 1, 0);
        if (!s.peace()) return;
        step = std::max<i16>(static_cast<i16>(ask / 4), 1);
        call_message_set_number(0, static_cast<u32>(ask));
        call_message_set_number(1, static_cast<u32>(std::max<i16>(static_cast<i16>(ask / 2), 10)));
        const u16 again =
            call_message_show_with_tribe_leader(s.section(VISIT_TEXT_BUY0, 3, 1), s.t);
        if (again == 1) {
            buy(s, good, amount, ask);
            return;
        }
        if (again != 2) return;
    }
}

// Steps 5-24 of a visit.
void trade(trade_visit &s) {
    const i16 hold = choose_hold(s);
    if (hold == -1) return;
    if (hold >= 0) {
        const i16 g = call_unit_cargo_type(s.unit, hold);
        const i16 a = static_cast<i16>(call_unit_cargo_amount(s.unit, hold));
        // The alarm has to be read before answer_offer and village_offer, because both set their
        // prices by it.
        s.alarm = call_tribe_alarm(static_cast<i16>(s.t), s.nation);
        if (g >= 0) {
            if (refused(s, static_cast<u16>(g))) return;
            if (!answer_offer(s, hold, static_cast<u16>(g), a)) return;
        }
    } else {
        s.alarm = call_tribe_alarm(static_cast<i16>(s.t), s.nation);
    }
    village_offer(s);
}

} // namespace

void unit_trade_with_village(i16 unit, i16, i16 nation, i16 tribe) {
    const stack_frame frame(FRAME_BYTES);
    trade_visit s{frame,
                  unit,
                  static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX)),
                  ds_read16(TRIBE_SELECTED_INDEX),
                  nation,
                  tribe,
                  visit_nation_is_human(nation)};
    // This runs for a negative nation as well, which is turned back before its number is used to
    // look up a tension.
    prepare(s);
    if (nation < 0) return;
    trade(s);
    // Step 25: the tension toward the power is never left negative.
    if (village_tension(s.v, static_cast<u16>(nation)) < 0)
        village_set_tension(s.v, static_cast<u16>(nation), 0);
}

i16 unit_trade_with_hostile_village(i16 unit, i16 village, i16 nation, i16 tribe) {
    const u16 t = ds_read16(TRIBE_SELECTED_INDEX);
    const i16 alarm = call_tribe_alarm(static_cast<i16>(t), nation);
    // One draw decides all three outcomes. At alarm 80, a draw of 0 to 80 destroys the carrier, 81
    // to 160 turns it away, and anything higher leads to a normal visit.
    const i16 x = static_cast<i16>(call_random_between(0, 500));
    call_message_set_table_string(0, call_nation_adjective(tribe));
    if (x <= alarm) {
        call_message_show_with_advisor(VISIT_TEXT_KILLWAGONS, 3);
        call_unit_delete(unit);
        // The unit has been deleted, so the caller must not use its index again.
        return 1;
    }
    if (x <= 2 * alarm) {
        call_message_show_with_tribe_leader(VISIT_TEXT_MADATWAGONS, t);
        return 0;
    }
    call_message_show_with_tribe_leader(VISIT_TEXT_GRUDGEWAGONS, t);
    call_unit_trade_with_village(unit, village, nation, tribe);
    return 0;
}
