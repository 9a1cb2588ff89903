/*
 * Runs one computer power's turn in Europe: it tops up the gold, buys ships and Artillery, equips
 * the units on the docks, recruits soldiers, then trades with and sends off the ships lying there.
 * ai_nation_buy_in_europe drives the steps in a fixed order and hands them one business struct, in
 * which earlier steps leave what later ones test, such as the expansion score or the hold kept for
 * recruits. The AI statistics and the wanted goods table are read from the data segment and have
 * to be filled before the call. Several helpers work on the selected nation, so the entry selects
 * the power first. The four functions after the anonymous namespace are callable from elsewhere;
 * ship purchases, the dock swap and the gold charge reach them through call_ wrappers.
 */
#include "ai_purchases.h"

#include "ai_data.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "glue_ai_purchases.h"
#include "glue_ai_sites.h"
#include "glue_ai_turn.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_crt_number.h"
#include "glue_europe_training.h"
#include "glue_immigration.h"
#include "glue_market.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_voyage.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"
#include "unit_cargo.h"

namespace {

// The powers' statistics that the business in Europe reads (filled before the computer turns).
constexpr u16 STATS_COLONIST_UNITS = 0x9408;   // byte per power: its units of type Colonists
constexpr u16 STATS_COLONISTS_IN = 0x940C;     // byte per power: colonists living in colonies
constexpr u16 STATS_SHIPS = 0x9418;            // byte per power
constexpr u16 STATS_ARMED_SHIPS = 0x9424;      // byte per power
constexpr u16 STATS_VETERAN_BYTE = 0x9428;     // byte per power, only read
constexpr u16 STATS_DOCKS = 0x945A;            // byte per power: land units on Europe's docks
// This byte and the next are single values, not tables per power: buy_ships reads them with index
// 0.
constexpr u16 STATS_PRIVATEER_REACH = 0xA89B;  // colonies a foreign Privateer can reach
constexpr u16 STATS_WARSHIP_REACH = 0xA89A;    // colonies another foreign warship can reach
constexpr u16 STATS_PRIVATEER_PEOPLE = 0x9E52; // word: their population
constexpr u16 STATS_WARSHIP_PEOPLE = 0x9E54;   // word
constexpr u16 REF_WARSHIPS = 0x53DE;           // the king's warships still in Europe
constexpr u16 HUMAN_NATION = 0x5398;

// Row numbers of the European purchase table, as europe_purchase_at takes them; they are not unit
// types, so a row must not be passed where a UNIT_ constant is expected.
constexpr u16 ROW_ARTILLERY = 0, ROW_CARAVEL = 1, ROW_MERCHANTMAN = 2, ROW_GALLEON = 3,
              ROW_PRIVATEER = 4, ROW_FRIGATE = 5;
constexpr u16 GOOD_HORSES = 8, GOOD_TOOLS = 14, GOOD_MUSKETS = 15;
constexpr u16 BUILDING_COLLEGE = 13;
constexpr u8 SPECIALTY_VETERAN_SOLDIER = 21;

u8 stat(u16 table, u16 n) {
    return ds_read8(static_cast<u16>(table + n));
}
// The table holds 19 type bytes for each power in turn, so power 2 and type 3 give offset 19 * 2 +
// 3 = 41.
u8 units_of(u16 n, u16 type) {
    return ds_read8(static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * n + type));
}
// Both ends are included: rb(0, 2) picks one of three waiting slots, and rb(0, 3) == 0 is one
// chance in four.
i16 rb(i16 lo, i16 hi) {
    return static_cast<i16>(call_random_between(static_cast<u16>(lo), static_cast<u16>(hi)));
}
i16 price_of_row(u16 row) {
    return static_cast<i16>(ds_read16(static_cast<u16>(europe_purchase_at(row) + PURCHASE_PRICE)));
}
// Signed, because purchases count the entry down and a rush turn buys goods without asking whether
// they are wanted, so it can drop below zero.
i8 wanted(u16 g) {
    return static_cast<i8>(ds_read8(static_cast<u16>(AI_GOODS_WANTED + g)));
}
void wanted_add(u16 g, i8 d) {
    ds_write8(static_cast<u16>(AI_GOODS_WANTED + g), static_cast<u8>(wanted(g) + d));
}
i16 buy_price(u16 g) {
    return static_cast<i16>(call_european_market_buy_price(static_cast<i16>(g)));
}
// Gives 0 to m - 1, so a test "< k" with m = 100 succeeds in k percent of the draws. The strategy
// rules use this per-nation generator, while the ordinary rules draw through rb.
i16 xorshift_below(u16 n, u32 m) {
    return static_cast<i16>(ai_nation_random_next(static_cast<int>(n)) % m);
}
i16 long_divide(i16 a, i16 b) {
    return static_cast<i16>(call_crt_long_divide(static_cast<u32>(static_cast<i32>(a)),
                                                 static_cast<u32>(static_cast<i32>(b))));
}
// The recruit price: base plus its share of the crosses, which falls toward 0 as the crosses
// approach the number needed.
i16 recruit_price(u16 n, i16 base) {
    // With base 140, 50 crosses and 99 needed, the share is 7000 / -100 = -70 and the price 70.
    // The + 1 keeps the divisor from being zero when no crosses are needed.
    const i16 crosses = nation_crosses(n);
    const i16 needed = nation_crosses_needed_field(n);
    return static_cast<i16>(
        base + long_divide(static_cast<i16>(crosses * base), static_cast<i16>(-(needed + 1))));
}

// One call's state.
struct business {
    u16 n = 0;
    bool strategy = false;
    bool independence = false;
    // Set once at the entry when colonies plus a quarter of the colonists reach the ship holds. It
    // stops recruiting, arming and the buying of goods, so that what is already waiting can be
    // carried first.
    bool short_of_holds = false; // u
    bool college = false;
    // True on every third turn of a power with colonies. Such a turn skips immigrants, arming and
    // military recruits, and the ships load goods whether or not they are wanted.
    bool rush = false;
    i16 w = 0;                      // expansion score, spent by the first pioneer or soldier
    bool recruit_price_set = false; // step 12 reached its price
    i16 recruit_price_seen = 0;
    i16 artillery = 0;
    i16 p = 0; // P: a pioneer is wanted no more (the expansion score it took)
    // Set when a docks unit was equipped in this call; ship_business then stops loading goods once
    // fewer than three holds are free.
    bool bought_here = false;
    bool recruited = false;
    // Hold count of the biggest ship when the recruits were made; ship_business looks for a ship
    // of just this size to leave without goods.
    i16 reserved_hold = 0;
};

i32 gold(u16 n) {
    return nation_gold_field(n);
}
void spend(u16 n, i32 amount) {
    nation_set_gold_field(n, gold(n) - amount);
}
// Europe is a map place of its own for each power, with both coordinates equal to n - 20: power 2
// uses (-18, -18). A negative result means that nothing is there, and the walks end on it.
i16 europe_stack(u16 n) {
    const i16 place = static_cast<i16>(n - 20);
    return call_unit_stack_at(place, place);
}

// The yearly part and the colony count are scaled by difficulty, so difficulty 0 gets nothing. In
// 1600 with 5 colonies at difficulty 3, from turn 20 on: 2 + 5 = 7, times 3 is 21, plus half is
// 31, times 4 is 124 gold. In 1700 with 6 colonies at difficulty 4: 10, doubled 20, then 80, 160
// and finally 640.
void turn_bonus(const business &b) {
    const u16 n = b.n;
    const i16 difficulty = ds_read8(AI_DIFFICULTY);
    const i16 year = static_cast<i16>(ds_read16(AI_GAME_YEAR));
    i16 bonus = 0;
    if (ai_turn_number() >= 20)
        bonus = static_cast<i16>((year - 1500) / 50 + stat(NATION_COLONY_COUNTS, n));
    if (year >= 1700) bonus = static_cast<i16>(bonus * 2);
    bonus = static_cast<i16>(bonus * difficulty);
    if (difficulty == 3) bonus = static_cast<i16>(bonus + (static_cast<u16>(bonus) >> 1));
    if (difficulty == 4) bonus = static_cast<i16>(bonus * 2);
    bonus = static_cast<i16>(bonus * 4);
    // A gain of gold keeps within the record's range.
    if (bonus != 0) call_nation_add_gold(static_cast<i16>(n), bonus);
}

bool has_college(u16 n) {
    const i16 count = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (i16 c = 0; c < count; ++c) {
        // The building query looks at the selected colony, so the selection has to come first. The
        // search leaves the last colony it looked at selected.
        call_colony_select(c);
        if (colony_nation(static_cast<u16>(c)) == n &&
            call_current_colony_has_building(BUILDING_COLLEGE))
            return true;
    }
    return false;
}

// Step 4: after independence every Man-O-War of the power in Europe goes back to the king's
// reserve.
void man_o_wars_go_home(u16 n) {
    i16 u = europe_stack(n);
    for (int walked = 0; u >= 0 && walked < UNIT_WALK_MAX; ++walked) {
        // The successor is read before a deletion, as the record of u is gone afterwards. If unit
        // 40 is deleted and its successor was 57, that unit is now 56.
        i16 next = call_unit_next_on_tile(u);
        if (unit_type(static_cast<u16>(u)) == UNIT_MAN_O_WAR) {
            call_unit_delete(u);
            ds_write16(REF_WARSHIPS, static_cast<u16>(ds_read16(REF_WARSHIPS) + 1));
            // The deletion moved every later record down by one.
            if (next > u) --next;
        }
        u = next;
    }
}

// Steps 5 to 9: the ships; false when the call ends.
bool buy_ships(business &b) {
    const u16 n = b.n;
    const u16 human = ds_read16(HUMAN_NATION);
    const i16 colonies = stat(NATION_COLONY_COUNTS, n);
    const i16 holds = stat(AI_STATS_SHIP_HOLDS, n);
    const i16 in_colonies = stat(STATS_COLONISTS_IN, n);
    const i16 armed = stat(STATS_ARMED_SHIPS, n);
    // A Frigate weighs as much as four Privateers, so the threshold of 4 below is met by one
    // foreign Frigate or by four Privateers spread over the other powers.
    i16 rivals = 0;
    for (u16 m = 0; m < 4; ++m)
        if (m != n)
            rivals = static_cast<i16>(rivals + 4 * units_of(m, UNIT_FRIGATE) +
                                      units_of(m, UNIT_PRIVATEER));
    bool buy_frigate = false, buy_privateer = false;
    const i16 half = static_cast<i16>(colonies >> 1);
    const i16 privateer_reach = stat(STATS_PRIVATEER_REACH, 0);
    const i16 warship_reach = stat(STATS_WARSHIP_REACH, 0);
    if ((privateer_reach != 0 || warship_reach != 0) && !b.independence && rivals >= 4) {
        const i16 privateer_people = static_cast<i16>(ds_read16(STATS_PRIVATEER_PEOPLE));
        const i16 warship_people = static_cast<i16>(ds_read16(STATS_WARSHIP_PEOPLE));
        // A Frigate answers a Privateer threat: it must reach half the colonies or people worth
        // half the colonists, unless from turn 201 on the power has 2000 gold. The power may own
        // no Frigate yet and the human must have one. The test human < 4 stands before units_of
        // because a larger number would read beyond the four powers' rows.
        buy_frigate = (privateer_reach >= half || privateer_people >= in_colonies / 2 ||
                       (ai_turn_number() >= 201 && gold(n) >= 2000)) &&
                      units_of(n, UNIT_FRIGATE) == 0 && human < 4 &&
                      units_of(human, UNIT_FRIGATE) != 0;
        // Considered only when no Frigate is wanted. The other warships must reach half the
        // colonies or people, or from turn 101 on the power needs 1000 gold; it may own one
        // Privateer at most, and the human must have one.
        if (!buy_frigate)
            buy_privateer = !((warship_reach < half && warship_people < in_colonies / 2 &&
                               (ai_turn_number() < 101 || gold(n) < 1000)) ||
                              units_of(n, UNIT_PRIVATEER) > 1) &&
                            human < 4 && units_of(human, UNIT_PRIVATEER) != 0;
    }
    // Raises the gold to the price of the row and leaves a richer power as it is. Several top-ups
    // do not add up: the power ends with the dearest of the prices, not their sum.
    const auto top_up = [n](u16 row) {
        if (gold(n) < price_of_row(row)) nation_set_gold_field(n, price_of_row(row));
    };
    if (stat(STATS_SHIPS, n) == 0) top_up(ROW_CARAVEL);
    if (buy_privateer) top_up(ROW_PRIVATEER);
    if (buy_frigate) top_up(ROW_FRIGATE);
    bool not_top = true;
    // not_top becomes false only when each other power has fewer armed ships than this one; a tie
    // still counts as not being on top. It holds back the random Frigate and Privateer offers,
    // which a wanted Frigate does not go through.
    if (!buy_frigate) {
        bool alone = true;
        for (u16 m = 0; m < 4; ++m)
            if (m != n && stat(STATS_ARMED_SHIPS, m) >= armed) alone = false;
        not_top = !alone;
    }
    bool bought = false;
    // Ships are bought only while the holds do not exceed the need: 4 colonies and 6 colonists
    // give 4 + 3 = 7, so a power with 8 holds buys nothing here.
    if (!b.independence && colonies + stat(AI_STATS_COLONISTS, n) / 2 >= holds) {
        if (buy_frigate) {
            bought = call_ai_buy_unit(ROW_FRIGATE, 0) != 0;
            // A wanted warship that could not be bought ends the visit, even for a power that has
            // ships.
            if (!bought) return false;
        } else if (buy_privateer) {
            if (!call_ai_buy_unit(ROW_PRIVATEER, 0)) return false;
            bought = true;
        } else {
            const auto roll = [n](u16 row) { return call_ai_purchase_roll(n, row) != 0; };
            // Each offer is made only if the ones before it failed, so at most one ship is bought.
            // The limits and the draws are evaluated from left to right, and changing their order
            // changes how many random numbers are used up, and with them the later results.
            if (armed <= 7 && rb(0, 1) != 0 && not_top) bought = roll(ROW_FRIGATE);
            if (!bought && rb(0, 3) != 0) bought = roll(ROW_GALLEON);
            if (!bought && rb(0, 1) == 0 && holds <= 11) bought = roll(ROW_MERCHANTMAN);
            if (!bought && holds <= 2) bought = call_ai_buy_unit(ROW_CARAVEL, 0) != 0;
            if (!bought && armed <= 3) {
                const i16 r = rb(0, 3);
                if (not_top && !b.short_of_holds && r == 0) bought = roll(ROW_PRIVATEER);
            }
            if (!bought && b.strategy) {
                // A knob above 100 gives an extra chance of (k - 100) in 200: k = 150 buys in a
                // quarter of the draws. It applies up to 23 holds, with the Galleon from 8 holds
                // on and the Merchantman below.
                const i32 k = ai_knob_value(static_cast<int>(n), AI_KNOB_SHIP_PURCHASES);
                if (k >= 101 && holds <= 23 && xorshift_below(n, 200) < k - 100) {
                    const u16 row = holds >= 8 ? ROW_GALLEON : ROW_MERCHANTMAN;
                    if (ai_strategy_decide(static_cast<int>(n), AI_DECIDE_SHIP_PURCHASE, 1,
                                           static_cast<int>(row), 0))
                        bought = call_ai_buy_unit(row, 0) != 0;
                }
            }
        }
    }
    // The ship count comes from statistics filled earlier, so a ship bought just now is counted
    // through the flag.
    return bought || stat(STATS_SHIPS, n) != 0;
}

// Leaves in b.artillery what the stack query gives after the purchase. The early return leaves it
// at 0, and military_recruits takes 0 as leave to make a piece itself.
void buy_dock_artillery(business &b) {
    const u16 n = b.n;
    b.artillery = 0;
    if (call_unit_stack_total(europe_stack(n), 12) != 0 || b.independence ||
        wanted(GOOD_MUSKETS) <= 0)
        return;
    // Drawn before the other conditions are looked at, so the draw is used up even when the holds
    // rule the purchase out.
    const i16 r = rb(0, 3);
    if (r == 0 && !b.short_of_holds && stat(AI_STATS_SHIP_HOLDS, n) >= 5)
        call_ai_buy_unit(ROW_ARTILLERY, 0);
    b.artillery = call_unit_stack_total(europe_stack(n), 12);
}

void recruit_immigrant(business &b, bool docks) {
    const u16 n = b.n;
    const i16 colonies = stat(NATION_COLONY_COUNTS, n);
    if (b.short_of_holds || docks || b.independence || b.rush) return;
    // There must be enough flagged colonies beyond the free Colonists: at least half the colony
    // count, rounded down.
    if (stat(AI_FLAGGED_COLONIES, n) - stat(STATS_COLONIST_UNITS, n) < colonies / 2) return;
    const i16 difficulty = ds_read8(AI_DIFFICULTY);
    // Three recruits bought at difficulty 2 make the base (3 - 2) * 20 + 140 = 160, before the
    // crosses lower it.
    const i16 price =
        recruit_price(n, static_cast<i16>((nation_recruits_bought(n) - difficulty) * 20 + 140));
    // Noted before the gold is checked, so military_recruits can use this price for its Artillery
    // even when no immigrant was taken.
    b.recruit_price_set = true;
    b.recruit_price_seen = price;
    // Gold that must remain after the purchase; it grows with the colonists and shrinks with the
    // turns. Ten colonists at turn 60 give (300 - 60) * 2 = 480.
    i16 reserve = static_cast<i16>((stat(AI_STATS_COLONISTS, n) * 30 - ai_turn_number()) * 2);
    if (reserve < 0) reserve = 0;
    if (gold(n) < static_cast<i16>(reserve + price)) return;
    spend(n, price);
    const u16 slot = static_cast<u16>(rb(0, 2));
    // The waiting colonist is replaced only once he has become a unit, so a failed creation leaves
    // the slot as it was.
    if (call_europe_create_unit(nation_waiting_colonist(n, slot)) >= 0)
        nation_set_waiting_colonist(n, slot, call_europe_random_immigrant(0));
}

// The veteran draw of a power with a college.
void veteran_draw(u16 n, i16 unit) {
    // The byte wins against a draw from 0 to the number of Soldiers and Dragoons. A byte of 2
    // against 5 such units wins on 0, 1 and 2, three results out of six; with a byte of 0 the
    // result 0 still wins.
    const i16 r = rb(0, static_cast<i16>(units_of(n, UNIT_SOLDIERS) + units_of(n, UNIT_DRAGOONS)));
    if (stat(STATS_VETERAN_BYTE, n) >= r)
        unit_set_specialty(static_cast<u16>(unit), SPECIALTY_VETERAN_SOLDIER);
}

// Muskets for a soldier: from the stock when there is one, else bought on the market.
void take_muskets(u16 n) {
    // The musket stock counts lots of 50, one per soldier, whereas the horse stock counts single
    // horses. No gold moves here: the caller charges it, with a price of zero when the stock
    // serves.
    if (nation_ai_spare_muskets(n) != 0)
        nation_set_ai_spare_muskets(n, static_cast<u8>(nation_ai_spare_muskets(n) - 1));
    else
        call_european_market_record_purchase(GOOD_MUSKETS, 50);
}
// The caller tests the stock for 50 horses and passes the answer, so that the price it charged and
// the source used here agree.
void take_horses(u16 n, bool from_stock) {
    if (from_stock)
        nation_set_ai_spare_horses(n, static_cast<i16>(nation_ai_spare_horses(n) - 50));
    else
        call_european_market_record_purchase(GOOD_HORSES, 50);
}

// Step 13 for one unit on the docks.
void dock_unit(business &b, i16 unit) {
    const u16 n = b.n;
    const u16 u = static_cast<u16>(unit);
    const u8 t = unit_type(u);
    const i16 turn = ai_turn_number();
    const bool expert = call_specialty_is_expert(unit_specialty(u)) != 0;
    // A pioneer already on the docks answers the expansion wish: any bit of the score makes b.p
    // nonzero, which blocks further pioneers below.
    if (t == UNIT_PIONEERS) b.p = static_cast<i16>(b.p | b.w);
    if (t == UNIT_COLONISTS && !b.rush) {
        bool arm = false;
        // Wanted muskets arm an ordinary colonist in one draw of two and an expert in one of
        // three. If that fails, an open expansion score gives a second chance from turn 100 on,
        // one in three or one in four.
        if (wanted(GOOD_MUSKETS) > 0) arm = rb(0, expert ? 2 : 1) == 0;
        if (!arm && b.w != 0) {
            const i16 r = rb(0, expert ? 3 : 2);
            arm = r == 0 && turn >= 100;
        }
        if (b.strategy) {
            // The knob works as a percentage around 100: at 60 a decision to arm survives in 60
            // draws of 100, and at 200 a refusal turns round in 100 draws of 400, but not before
            // turn 20. The strategy hook has the last word either way.
            const i32 k = ai_knob_value(static_cast<int>(n), AI_KNOB_MILITARY_PURCHASES);
            if (arm && k <= 99)
                arm = xorshift_below(n, 100) < k;
            else if (!arm && k >= 101)
                arm = turn >= 20 && xorshift_below(n, 400) < k - 100;
            arm = ai_strategy_decide(static_cast<int>(n), AI_DECIDE_ARM_IN_EUROPE, arm ? 1 : 0,
                                     unit, 0) != 0;
        }
        if (arm) {
            const i16 cost = nation_ai_spare_muskets(n) != 0
                                 ? i16{0}
                                 : static_cast<i16>(buy_price(GOOD_MUSKETS) * 50);
            // If the gold or the holds do not suffice, the unit stays a colonist and goes on to
            // the pioneer and missionary rules.
            if (gold(n) >= cost && !b.short_of_holds) {
                take_muskets(n);
                spend(n, cost);
                unit_set_type(u, UNIT_SOLDIERS);
                // The expert's skill goes back to the waiting recruits, as it would be idle in a
                // soldier. This must precede the veteran draw, which overwrites the specialty.
                call_ai_swap_with_dock_recruit(unit);
                wanted_add(GOOD_MUSKETS, -1);
                if (b.college) veteran_draw(n, unit);
                b.bought_here = true;
                b.w = 0;
                // The horses are priced after the muskets are paid for, so only the gold left over
                // counts. Without enough of it the unit remains a Soldier.
                const bool stock = nation_ai_spare_horses(n) >= 50;
                const i16 horses = stock ? i16{0} : static_cast<i16>(buy_price(GOOD_HORSES) * 50);
                if (gold(n) >= horses) {
                    spend(n, horses);
                    unit_set_type(u, UNIT_DRAGOONS);
                    take_horses(n, stock);
                }
                return;
            }
        }
    }
    if (unit_type(u) != UNIT_COLONISTS) return;
    const i16 pioneers = units_of(n, UNIT_PIONEERS);
    // One draw in three, and only while the score exceeds the number of pioneers and none has been
    // equipped or met on the docks in this visit.
    if (b.w - pioneers > 0 && rb(0, 2) == 0 && b.p == 0) {
        // From turn 100 existing pioneers count against a new one: with none the draw stops it in
        // one case of three, with one in two of three, and with two or more each time. This return
        // and the next also pass over the missionary rule.
        if (turn >= 100 && pioneers >= rb(0, 2)) {
            b.p = 0;
            return;
        }
        if (expert && rb(0, 4) != 0) {
            b.p = 0;
            return;
        }
        const i16 cost = static_cast<i16>(buy_price(GOOD_TOOLS) * 100);
        if (gold(n) >= cost) {
            spend(n, cost);
            call_european_market_record_purchase(GOOD_TOOLS, 100);
            unit_set_type(u, UNIT_PIONEERS);
            wanted_add(GOOD_TOOLS, -1);
            b.bought_here = true;
            // The score moves from b.w to b.p: the wish is met, and the nonzero b.p makes the
            // ships keep holds free.
            b.p = b.w;
            b.w = 0;
            return;
        }
    }
    if (units_of(n, UNIT_MISSIONARIES) < ai_knob_value(static_cast<int>(n), AI_KNOB_MISSIONARIES) &&
        turn >= 51) {
        // Missionaries cost no gold and are held down by chance instead: only turns divisible by 7
        // count, from turn 200 one draw in four passes, and an expert passes in one of eight.
        if (turn >= 200 && rb(0, 3) != 0) return;
        if (turn % 7 != 0) return;
        if (expert && rb(0, 7) != 0) return;
        unit_set_type(u, UNIT_MISSIONARIES);
        // The statistics are counted up by hand so that the next unit on the docks is tested
        // against the knob with this missionary included.
        const u16 at = static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * n + UNIT_MISSIONARIES);
        ds_write8(at, static_cast<u8>(ds_read8(at) + 1));
    }
}

void dock_passes(business &b) {
    if (b.independence) return;
    // Ordinary colonists go first and experts second, so the single expansion score and the gold
    // are spent on ordinary people while there are some.
    for (int pass = 0; pass < 2; ++pass) {
        for (i16 u = europe_stack(b.n), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
             u = call_unit_next_on_tile(u), ++walked) {
            const bool expert = call_specialty_is_expert(unit_specialty(static_cast<u16>(u))) != 0;
            if (expert != (pass == 1)) continue;
            if (call_unit_job(u) < 0) continue;
            dock_unit(b, u);
        }
    }
}

void balance_stocks(u16 n) {
    // Trades one lot of muskets against 50 horses until the two stocks differ by at most one lot.
    // From 1 lot and 250 horses it goes to 2 and 200, then to 3 and 150, and stops. The gap of two
    // that each loop needs keeps the second from undoing the first.
    while (nation_ai_spare_muskets(n) + 1 < nation_ai_spare_horses(n) / 50) {
        nation_set_ai_spare_horses(n, static_cast<i16>(nation_ai_spare_horses(n) - 50));
        nation_set_ai_spare_muskets(n, static_cast<u8>(nation_ai_spare_muskets(n) + 1));
    }
    while (nation_ai_spare_horses(n) / 50 + 1 < nation_ai_spare_muskets(n)) {
        nation_set_ai_spare_muskets(n, static_cast<u8>(nation_ai_spare_muskets(n) - 1));
        nation_set_ai_spare_horses(n, static_cast<i16>(nation_ai_spare_horses(n) + 50));
    }
}

// Step 14: soldiers recruited to fill the biggest ship.
void military_recruits(business &b) {
    const u16 n = b.n;
    b.reserved_hold = 0;
    const i16 first = europe_stack(n);
    i16 soldiers = call_unit_stack_total(first, 4);
    if (b.independence) soldiers = static_cast<i16>(soldiers + call_unit_stack_total(first, 12));
    // Recruiting only adds to soldiers already waiting in Europe; with none there, nothing is
    // recruited.
    if (soldiers == 0 || b.short_of_holds || b.rush || b.independence) return;
    if (b.strategy) {
        const i32 k = ai_knob_value(static_cast<int>(n), AI_KNOB_MILITARY_PURCHASES);
        // Below 100 the knob is the percentage of visits that recruit; from 100 on no number is
        // drawn and the hook alone can refuse.
        int go = k < 100 ? (xorshift_below(n, 100) < k ? 1 : 0) : 1;
        go = ai_strategy_decide(static_cast<int>(n), AI_DECIDE_RECRUIT, go, 0, 0);
        if (!go) return;
    }
    const i16 big = call_unit_stack_total(first, 14);
    i16 room = static_cast<i16>(big - soldiers);
    const i16 turn = ai_turn_number();
    const i16 difficulty = ds_read8(AI_DIFFICULTY);
    if (turn >= 81) balance_stocks(n);
    if (b.artillery == 0 && big >= 6) {
        i16 price = static_cast<i16>(1000 - 100 * difficulty);
        // Before turn 40 the piece costs what recruit_immigrant worked out, if it got that far;
        // otherwise 1000 less 100 for each step of difficulty. A piece owed to the power is free.
        if (turn < 40 && b.recruit_price_set) price = b.recruit_price_seen;
        const bool free_piece = nation_ai_artillery(n) != 0;
        if (free_piece) price = 0;
        const i16 place = static_cast<i16>(n - 20);
        if (gold(n) >= price && call_unit_create(UNIT_ARTILLERY, n, place, place) >= 0) {
            // A piece owed to the power is spent only when it is made.
            if (free_piece) nation_set_ai_artillery(n, static_cast<u8>(nation_ai_artillery(n) - 1));
            room = static_cast<i16>(room - 1);
            // Charges the nation in SELECTED_NATION_INDEX rather than n, so the selection made at
            // the entry must still hold here.
            call_ai_add_current_nation_gold(static_cast<i16>(-price));
        }
    }
    // Turns waiting colonists into Dragoons until the room, the gold or the creation of units
    // gives out. The room is tested at the end of a round, so one recruit is tried even when the
    // soldiers already fill the ship.
    for (;;) {
        i16 price = recruit_price(
            n, static_cast<i16>((nation_recruits_bought(n) - difficulty / 2) * 20 + 140));
        if (nation_ai_spare_muskets(n) == 0)
            price = static_cast<i16>(price + buy_price(GOOD_MUSKETS) * 50);
        // From turn 100 each step of difficulty takes 10 percent off: a price of 500 at difficulty
        // 3 falls by 15000 / 100 = 150 to 350.
        if (turn >= 100)
            price = static_cast<i16>(price - static_cast<i16>(difficulty * price * 10) / 100);
        if (gold(n) < price) break;
        const u16 slot = static_cast<u16>(rb(0, 2));
        const i16 unit = call_europe_create_unit(nation_waiting_colonist(n, slot));
        if (unit < 0) break;
        const u16 u = static_cast<u16>(unit);
        switch (unit_type(u)) {
        case UNIT_SOLDIERS:
        case UNIT_DRAGOONS: // it came armed
            // Such a recruit brings his own muskets, but take_muskets below takes a lot for
            // everyone. Adding a lot to the stock, or recording a sale, beforehand evens that out.
            if (nation_ai_spare_muskets(n) != 0) {
                nation_set_ai_spare_muskets(n, static_cast<u8>(nation_ai_spare_muskets(n) + 1));
            } else {
                price = static_cast<i16>(price - buy_price(GOOD_MUSKETS) * 50);
                call_european_market_record_sale(GOOD_MUSKETS, 50);
            }
            break;
        case UNIT_PIONEERS:
            // The tools he came with are sold at the market's sell price, which lowers what he
            // costs.
            price = static_cast<i16>(
                price - static_cast<i16>(call_european_market_sell_price(GOOD_TOOLS)) * 100);
            call_european_market_record_sale(GOOD_TOOLS, 100);
            break;
        case UNIT_SCOUTS: unit_set_type(u, UNIT_DRAGOONS); break;
        default: break;
        }
        // A Dragoon, whether he came as one or was a Scout a moment ago, keeps his specialty; the
        // others become Soldiers and hand an expert skill back first.
        if (unit_type(u) != UNIT_DRAGOONS) {
            unit_set_type(u, UNIT_SOLDIERS);
            call_ai_swap_with_dock_recruit(unit);
        }
        spend(n, price);
        take_muskets(n);
        if (b.college && unit_specialty(u) != SPECIALTY_VETERAN_SOLDIER) veteran_draw(n, unit);
        i16 horses = static_cast<i16>(buy_price(GOOD_HORSES) * 50);
        // The same discount of 10 percent per difficulty step as above: 500 / 100 is 50 horses
        // times 10 percent.
        if (turn >= 100)
            horses = static_cast<i16>(
                horses - static_cast<i16>(buy_price(GOOD_HORSES) * difficulty * 500) / 100);
        const bool stock = nation_ai_spare_horses(n) >= 50;
        if (stock) horses = 0;
        // Unlike in dock_unit, the unit becomes a Dragoon whether or not the gold covers the
        // horses; they are charged only when it does.
        if (gold(n) >= horses) spend(n, horses);
        unit_set_type(u, UNIT_DRAGOONS);
        take_horses(n, stock);
        nation_set_waiting_colonist(n, slot, call_europe_random_immigrant(0));
        room = static_cast<i16>(room - ai_type_byte(UNIT_DRAGOONS, AI_TYPE_ROOM));
        b.recruited = true;
        if (room <= 0) break;
    }
    b.reserved_hold = big;
}

// Step 15 for one ship: sell what it brought, buy what the colonies want, sail.
void ship_business(business &b, i16 ship) {
    const u16 n = b.n;
    const u16 s = static_cast<u16>(ship);
    unit_set_home(s, 0xFF);
    // Works on hold 0 until the ship is empty, so each branch has to clear that hold or the loop
    // would not end.
    while (unit_holds_used(s) != 0) {
        const u16 g = static_cast<u16>(call_unit_cargo_type(ship, 0));
        if (g == GOOD_HORSES) {
            // The unloading comes first because the amount is then read from
            // UNIT_CARGO_AMOUNT_FOUND. The muskets below take theirs from a query and must ask
            // before the hold is cleared.
            call_unit_unload_hold(ship, 0);
            nation_set_ai_spare_horses(n, static_cast<i16>(nation_ai_spare_horses(n) +
                                                           ds_read16(UNIT_CARGO_AMOUNT_FOUND)));
        } else if (g == GOOD_MUSKETS) {
            const i16 amount = static_cast<i16>(call_unit_cargo_amount(ship, 0));
            // Rounded up to whole lots: 120 muskets give (120 + 49) / 50 = 3.
            nation_set_ai_spare_muskets(
                n, static_cast<u8>(nation_ai_spare_muskets(n) + (amount + 49) / 50));
            call_unit_unload_hold(ship, 0);
        } else if (b.strategy && g < 16 && (nation_boycotts(n) >> g & 1)) {
            call_unit_unload_hold(ship, 0); // thrown away
        } else {
            const i16 revenue = call_european_market_sell(ship, 0, 100);
            call_nation_add_gold(static_cast<i16>(n), revenue);
        }
    }
    const u8 holds = ai_type_byte(unit_type(s), AI_TYPE_HOLDS);
    // The first ship with as many holds as the reserved one leaves without goods. Clearing the
    // flag lets a second ship of that size trade as usual.
    if (b.recruited && holds == b.reserved_hold) {
        b.recruited = false; // this ship carries the recruits
    } else if (!b.short_of_holds) {
        const i16 turn = ai_turn_number();
        const i16 docks = stat(STATS_DOCKS, n);
        // From the highest good down, so muskets and tools get the holds before the rest. Each
        // good is bought once at most for a ship.
        for (i16 g = 15; g >= 0; --g) {
            if (unit_holds_used(s) >= holds || stat(NATION_COLONY_COUNTS, n) == 0) break;
            const u16 good = static_cast<u16>(g);
            // Units waiting on the docks raise the bar, and odd turns raise it by one more: with 3
            // units on an odd turn a good must be wanted at least 4 times.
            if (!b.rush && wanted(good) < (turn & 1) + docks) continue;
            if ((b.p != 0 || b.bought_here) && !b.rush && holds - unit_holds_used(s) < 3) continue;
            // The amount of the last hold unloaded, here or before (a stale word).
            const i16 last = static_cast<i16>(ds_read16(UNIT_CARGO_AMOUNT_FOUND));
            if (gold(n) < static_cast<i16>(buy_price(good) * last)) continue;
            if (b.strategy && (nation_boycotts(n) >> good & 1)) continue;
            call_european_market_buy(ship, static_cast<i16>(good), 100);
            wanted_add(good, -1);
        }
    }
    call_unit_sail_from_europe(ship);
}

} // namespace

void ai_nation_buy_in_europe(u16 power) {
    business b;
    b.n = power;
    const u16 n = power;
    // Must come before the steps below, as the dock swap and the gold charge work on the selected
    // nation.
    call_european_nation_select(static_cast<i16>(n));
    b.strategy = ai_strategy_applies(static_cast<int>(n));
    b.independence = ai_independence_declared();
    // With 12 colonists and 4 colonies the need is 3 + 4 = 7, so a power with 7 holds or fewer is
    // short. After independence the flag stays false.
    b.short_of_holds =
        !b.independence && stat(AI_STATS_COLONISTS, n) / 4 + stat(NATION_COLONY_COUNTS, n) >=
                               stat(AI_STATS_SHIP_HOLDS, n);
    turn_bonus(b);
    b.college = has_college(n);
    if (b.independence) man_o_wars_go_home(n);
    if (!buy_ships(b)) return;
    buy_dock_artillery(b);
    b.w = call_ai_nation_expansion_score(n);
    // Looked up after the Artillery purchase, so a piece bought just now counts as a land unit and
    // keeps recruit_immigrant from acting.
    bool docks = false;
    for (i16 u = europe_stack(n), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked)
        if (!unit_type_is_ship(unit_type(static_cast<u16>(u)))) docks = true;
    // The game tests a status bit of "no unit" here; that bit is taken as clear.
    b.rush = stat(NATION_COLONY_COUNTS, n) != 0 && ai_turn_number() % 3 == 0;
    recruit_immigrant(b, docks);
    dock_passes(b);
    military_recruits(b);
    i16 u = europe_stack(n);
    for (int walked = 0; u >= 0 && walked < UNIT_WALK_MAX; ++walked) {
        // Read before the ship is handled, because sailing takes it out of the stack being walked.
        // Damaged ships are passed over and stay in Europe.
        const i16 next = call_unit_next_on_tile(u);
        const u16 w = static_cast<u16>(u);
        if (unit_type_is_ship(unit_type(w)) && !(unit_status(w) & UNIT_STATUS_DAMAGED))
            ship_business(b, u);
        u = next;
    }
}

u16 ai_purchase_allowed(u16 k) {
    (void)k;
    return 1;
}

// Puts the strategy's knob in front of a purchase: 70 lets 70 draws of 100 through, and 100 or
// more lets all through unless the hook refuses. The power serves only this test; the purchase
// itself gets just the row.
u16 ai_purchase_roll(u16 power, u16 row) {
    if (power <= 3 && ai_strategy_applies(static_cast<int>(power))) {
        const i32 k = ai_knob_value(static_cast<int>(power), AI_KNOB_SHIP_PURCHASES);
        int allowed = k < 100 ? (xorshift_below(power, 100) < k ? 1 : 0) : 1;
        allowed = ai_strategy_decide(static_cast<int>(power), AI_DECIDE_SHIP_PURCHASE, allowed,
                                     static_cast<int>(row), 0);
        if (!allowed) return 0;
    }
    return call_ai_buy_unit(row, 0);
}

// Exchanges the skill of an expert about to become a soldier with the first waiting recruit who is
// no expert, so that the skill can still be recruited later. Units without an expert skill are
// left alone. If all three waiting colonists are experts, there is nobody to exchange with and the
// unit's skill is lost.
void ai_swap_with_dock_recruit(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    if (!call_specialty_is_expert(unit_specialty(u))) return;
    const u16 n = ds_read16(SELECTED_NATION_INDEX);
    for (u16 slot = 0; slot < 3; ++slot) {
        const u8 waiting = nation_waiting_colonist(n, slot);
        if (call_specialty_is_expert(waiting)) continue;
        nation_set_waiting_colonist(n, slot, unit_specialty(u));
        unit_set_specialty(u, waiting);
        return;
    }
    unit_set_specialty(u, UNIT_SPECIALTY_NONE);
}

// Only gains pass through call_nation_add_gold; a charge is subtracted from the field directly, so
// the caller has to check that the gold suffices.
void ai_add_current_nation_gold(i16 amount) {
    const u16 n = ds_read16(SELECTED_NATION_INDEX);
    if (amount > 0)
        call_nation_add_gold(static_cast<i16>(n), amount); // a gain stays within the range
    else
        nation_set_gold_field(n, nation_gold_field(n) + amount);
}
