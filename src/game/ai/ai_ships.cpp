/*
 * Plans one turn for a unit with cargo holds. In its own colony the carrier unloads, picks
 * passengers and loads goods; a wagon train then leaves these rules, while a ship goes on to land
 * passengers, deliver cargo, serve a candidate colony or head for Europe. The first rule that
 * settles the ship's move ends the pass with an ai_plan_next, so the order of the tests is their
 * priority. The rules share the planner's locals, the selected colony and a ship_state counted
 * afresh for each ship.
 */
#include "ai_ships.h"

#include "ai_data.h"
#include "ai_goals.h"
#include "ai_plan_frame.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "glue_ai_goals.h"
#include "glue_ai_sites.h"
#include "glue_ai_turn.h"
#include "glue_ai_unit_plan.h"
#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_market.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "glue_random.h"
#include "glue_unit_actions.h"
#include "glue_unit_cargo.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "glue_voyage.h"
#include "map.h"
#include "nation_record.h"
#include "unit.h"
#include "unit_cargo.h"

namespace {

constexpr u16 HUMAN_NATION = 0x5398;
constexpr u16 EMPTY_REGIONS = 0x9650; // land regions worth a colony where the power has none
constexpr u16 STATS_DOCKS = 0x945A;   // byte per power: land units on Europe's docks
constexpr u16 REF_RESERVE = 0x53DA;   // infantry, cavalry, warships, artillery
constexpr u16 GOAL_CARRYING = 1, GOAL_INVADING = 7;
constexpr u16 GOOD_FOOD = 0, GOOD_LUMBER = 5, GOOD_HORSES = 8, GOOD_TRADE_GOODS = 13,
              GOOD_TOOLS = 14, GOOD_MUSKETS = 15;
constexpr u8 ORDERS_SENTRY = 1;

i16 distance_to(i16 tx, i16 ty) {
    return static_cast<i16>(
        call_map_distance_between(ai_plan_get(AI_PLAN_X), ai_plan_get(AI_PLAN_Y), tx, ty));
}
// The price table holds one byte per good in rows of 16 per nation, so nation 2 and good 14 read
// byte 46 of the table.
i16 sell_price(u16 n, u16 g) {
    return ds_read8(static_cast<u16>(AI_SELL_PRICES + 16 * n + g));
}
// One bit per good; callers shift right by the good's number and test the lowest bit.
u16 colony_goods_bits(u16 c) {
    return ds_read16(colony_field(c, COLONY_GOODS_MADE));
}
// The count is stored as a signed byte and can lower a colony's score as well as raise it.
i8 colony_plan_count_of(u16 c) {
    return static_cast<i8>(ds_read8(colony_field(c, COLONY_PLAN_COUNT)));
}
// The range checks come before the table read, so a human nation of 4 or more, or a region outside
// 0 to 15, answers false and never indexes the statistics.
bool human_colonies_in(i16 region) {
    const u16 human = ds_read16(HUMAN_NATION);
    return human < 4 && region >= 0 && region < 16 &&
           ai_region_byte(AI_STATS_REGION_COLONIES, human, static_cast<u16>(region)) != 0;
}
i16 transport_requests(u16 n) {
    return static_cast<i16>(ds_read16(static_cast<u16>(AI_TRANSPORT_REQUESTS + 2 * n)));
}
bool on_plan() {
    return ai_plan_get(AI_PLAN_ON_PLAN) != 0;
}

// Heads the ship for the sea lane (letter "E"); the Europe rule has sent it off.
u16 head_for_europe() {
    call_unit_head_for_sea_lane(ai_plan_unit);
    ai_plan_set(AI_PLAN_SENT_OFF, 1);
    return AI_PLAN_TAIL;
}

// ---- carriers in their colony ----

// The value of loading good g, or -1 when the carrier does not load it.
i16 load_value(u16 c, u16 g, i16 capacity, bool wagon) {
    const u16 n = ai_plan_nation();
    // The answer -1 can never win, because the caller starts its best value at -1 and asks for
    // more.
    if (g == GOOD_LUMBER) return -1;
    const i16 stock = colony_stock(c, g);
    i16 amount = stock;
    // A store that is full or over counts double, so goods about to be wasted go first. Food is
    // left out of this.
    if (g != GOOD_FOOD && stock >= capacity) amount = static_cast<i16>(stock * 2);
    if (g == GOOD_HORSES && stock < capacity) {
        // Below capacity, only the horses above a herd of capacity less 23 count. With capacity
        // 100, a stock of 80 counts as 3 and a stock of 77 or less as 0, which is then refused
        // below.
        amount = static_cast<i16>(stock - capacity + 23);
        if (amount < 0) amount = 0;
    }
    if (g == GOOD_TOOLS || g == GOOD_MUSKETS) {
        // Tools and muskets travel by ship only, and only from a colony that makes them; the 100
        // taken off next favours colonies with more than a hold's worth in store.
        if (wagon || !(colony_goods_bits(c) >> g & 1)) return -1;
        amount = static_cast<i16>(amount - 100);
    }
    // Ships refuse food and trade goods, while a wagon may take either. An amount of 0 is refused
    // for both.
    if (!(wagon || (g != GOOD_FOOD && g != GOOD_TRADE_GOODS)) || amount == 0) return -1;
    i16 k = sell_price(n, g);
    if (!wagon) return static_cast<i16>(amount * k);
    // The wagon's price is lowered by chance, one step for each draw of 0 and never below 1, so
    // equal stocks do not give the same choice every time.
    while (k > 1) {
        if (call_random_between(0, 3) != 0) break;
        k = static_cast<i16>(k - 1);
    }
    const i16 limit = g == GOOD_TRADE_GOODS ? 8 : 4;
    if (amount < 50 || k >= limit) return -1;
    // A wagon prefers cheap goods, the reverse of a ship. At price 2, 100 units of an ordinary
    // good are worth (4 - 2) * 100 - 10 + 5 = 195, and 100 trade goods (8 - 2) * 100 - 5 = 595.
    return static_cast<i16>((limit - k) * amount - 5 * k + 5);
}

// Rule 1: unloading, passengers and goods in the carrier's own colony; an ai_plan_next.
u16 carrier_in_colony() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const u8 type = unit_type(u);
    const bool ship = unit_type_is_ship(type);
    const u8 holds = ai_type_byte(type, AI_TYPE_HOLDS);
    const i16 own = ai_plan_get(AI_PLAN_OWN_COLONY);
    if (holds == 0 || own < 0 || ai_plan_get(AI_PLAN_OWN_DISTANCE) != 0) return AI_PLAN_GO_ON;
    // A wagon is handled only in its home colony; a ship is handled in whichever own colony it
    // stands.
    if (!ship && unit_home(u) != own) return AI_PLAN_GO_ON;
    const u16 c = static_cast<u16>(own);
    // Sentries on the tile are woken first, so that after this rule only the units picked below,
    // if there are any, hold sentry orders. UNIT_WALK_MAX bounds the walk over the tile's units.
    for (i16 o = call_unit_first_on_tile(ai_plan_unit), walked = 0;
         o >= 0 && walked < UNIT_WALK_MAX; o = call_unit_next_on_tile(o), ++walked)
        if (unit_orders(static_cast<u16>(o)) == ORDERS_SENTRY)
            unit_set_orders(static_cast<u16>(o), 0);
    // The storage capacity asked for later is that of the selected colony, so the selection must
    // come before the loading loop.
    call_colony_select(own);
    call_european_nation_select(static_cast<i16>(n));
    // Hold 0 is emptied again and again while the unload lowers the count of used holds. The
    // amount comes back in UNIT_CARGO_AMOUNT_FOUND, so it has to be read before another unload. A
    // good outside 0 to 15 ends the loop.
    while (unit_holds_used(u) != 0) {
        const i16 g = call_unit_unload_hold(ai_plan_unit, 0);
        if (g < 0 || g >= 16) break;
        colony_set_stock(c, static_cast<u16>(g),
                         static_cast<i16>(colony_stock(c, static_cast<u16>(g)) +
                                          ds_read16(UNIT_CARGO_AMOUNT_FOUND)));
    }
    if (ship) {
        unit_set_home(u, 0xFF);
        ds_write8(colony_field(c, COLONY_PLAN_COUNT), 0);
    }
    // A wagon with a free hold gets room for one load only, however many holds it has. Ships get
    // all their free holds.
    i16 room = type == UNIT_WAGON_TRAIN && unit_holds_used(u) < holds
                   ? i16{1}
                   : static_cast<i16>(holds - unit_holds_used(u));
    // In a colony with flag 0x02, these two types wait with letter C while the turn counter is
    // below 10 less their holds. A ship with 2 holds stays until the counter reaches 8, so larger
    // ships leave sooner.
    if ((type == UNIT_CARAVEL || type == UNIT_MERCHANTMAN) && (colony_ai_flags(c) & 0x02)) {
        unit_set_turns(u, static_cast<u8>(unit_turns(u) + 1));
        if (unit_turns(u) < 10 - holds) {
            unit_set_plan_letter(u, 'C');
            return AI_PLAN_STAY;
        }
    }
    // Passengers are chosen before goods, and each takes its room from the same count, so goods
    // fill only what is left.
    if (ship && ai_plan_get(AI_PLAN_MAY_CARRY_UNITS) && !(unit_status(u) & 0x20)) {
        if (transport_requests(n) < 25) {
            for (i16 o = call_unit_first_on_tile(ai_plan_unit), walked = 0;
                 o >= 0 && walked < UNIT_WALK_MAX; o = call_unit_next_on_tile(o), ++walked) {
                const u16 w = static_cast<u16>(o);
                const u8 t = unit_type(w);
                if (unit_type_is_ship(t)) continue;
                const i16 takes = ai_type_byte(t, AI_TYPE_ROOM);
                if (takes > room) continue;
                const u8 letter = unit_plan_letter(w);
                // Soldiers board only where the region's state is 0, and those with plan letter G
                // or A stay behind. Pioneers may also board when there is a founding score.
                const bool soldier = ai_type_byte(t, AI_TYPE_ATTACK) >= 2 && letter != 'G' &&
                                     letter != 'A' && ai_plan_get(AI_PLAN_REGION_STATE) == 0;
                const bool pioneer =
                    t == UNIT_PIONEERS && (ai_plan_get(AI_PLAN_FOUNDING_SCORE) != 0 ||
                                           ai_plan_get(AI_PLAN_REGION_STATE) == 0);
                if (!soldier && !pioneer) continue;
                unit_set_orders(w, ORDERS_SENTRY);
                room = static_cast<i16>(room - takes);
            }
        }
        // The requests are cleared even when no unit fitted, or when 25 or more had kept the
        // boarding from running at all.
        ds_write16(static_cast<u16>(AI_TRANSPORT_REQUESTS + 2 * n), 0);
    }
    if (!ai_plan_get(AI_PLAN_MAY_CARRY_GOODS)) return AI_PLAN_GO_ON;
    const bool wagon = type == UNIT_WAGON_TRAIN;
    // Each round values all goods again, since the last load lowered a stock, and moves at most
    // 100 units into one hold. On equal values the lower good number wins. With 250 units of the
    // best good, the first load leaves 150 to be valued in the next round.
    while (room > 0) {
        const i16 capacity = call_selected_colony_storage_capacity();
        i16 best = -1, chosen = -1;
        for (u16 g = 0; g < 16; ++g) {
            const i16 v = load_value(c, g, capacity, wagon);
            if (v > best) {
                best = v;
                chosen = static_cast<i16>(g);
            }
        }
        if (chosen < 0) break;
        const u16 g = static_cast<u16>(chosen);
        i16 amount = colony_stock(c, g);
        if (amount > 100) amount = 100;
        colony_set_stock(c, g, static_cast<i16>(colony_stock(c, g) - amount));
        call_unit_load_cargo(ai_plan_unit, g, static_cast<u16>(amount));
        // A ship takes the loading colony as its home, which the delivery rules later use to avoid
        // carrying the goods straight back.
        if (ship)
            unit_set_home(u, static_cast<u8>(c));
        else
            ds_write8(unit_field(u, 20), 1);
        const i16 before = room;
        room = static_cast<i16>(room - 1);
        if (before == 1) break;
    }
    return AI_PLAN_GO_ON;
}

// ---- ships ----

struct ship_state {
    i16 passengers = 0, settlers = 0, soldiers = 0, veterans = 0, scouts = 0, others = 0;
    i16 pioneers = 0; // counted before the settler test
    i16 top_special = -1;
    bool goal_here = false; // an invading or carrying goal at the ship's tile
    i16 carrying = 0;
    // Landing permissions: 0x40 for settlers, 0x10 for soldiers, 0x20 for scouts. They are matched
    // against a unit type's AI_TYPE_USES bits.
    u16 flags = 0;
};

void count_cargo(ship_state &s) {
    const u16 u = ai_plan_planned_unit();
    for (u16 g = 0; g < 16; ++g) ai_plan_goods_aboard[g] = 0;
    for (u16 k = 0; k < unit_holds_used(u); ++k) {
        const i16 g = call_unit_cargo_type(ai_plan_unit, static_cast<i16>(k));
        if (g == GOOD_HORSES || g == GOOD_TRADE_GOODS || g == GOOD_TOOLS || g == GOOD_MUSKETS) {
            ai_plan_goods_aboard[g] =
                static_cast<u8>(call_unit_cargo_amount(ai_plan_unit, static_cast<i16>(k)));
            // Keeps the highest good number among the four, so muskets (15) outrank tools (14),
            // trade goods (13) and horses (8). It stays -1 when none is aboard.
            if (g > s.top_special) s.top_special = g;
        }
    }
}

void count_passengers(ship_state &s) {
    const u16 n = ai_plan_nation();
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    // The ship and its passengers are lifted off the map while they are counted, so other units on
    // the tile do not enter the totals. The move back to x, y below must follow the counting.
    call_ship_lift_with_passengers(ai_plan_unit);
    // The ship is part of its own stack, hence the 1 taken off.
    s.passengers = static_cast<i16>(call_unit_stack_total(ai_plan_unit, 2) - 1);
    s.settlers = call_unit_stack_total(ai_plan_unit, 3);
    s.soldiers = call_unit_stack_total(ai_plan_unit, 4);
    if (ai_independence_declared())
        s.soldiers = static_cast<i16>(s.soldiers + call_unit_stack_total(ai_plan_unit, 12));
    s.veterans = call_unit_stack_total(ai_plan_unit, 6);
    s.scouts = call_unit_stack_total(ai_plan_unit, 5);
    s.others = static_cast<i16>(s.passengers - s.settlers - s.soldiers - s.scouts);
    s.pioneers = s.settlers;
    call_unit_stack_move_to(ai_plan_unit, x, y);
    const i16 invading = call_ai_goal_priority(n, x, y, GOAL_INVADING);
    s.carrying = call_ai_goal_priority(n, x, y, GOAL_CARRYING);
    s.goal_here = invading != 0 || s.carrying != 0;
    // If founding looks worthwhile, the other passengers are counted as settlers too, and their
    // number is kept in AI_PLAN_MOVED_OTHERS. If it does not, and no carrying goal lies here, the
    // settlers are counted among the others, so they no longer ask for a landing.
    const i16 settler = call_unit_stack_find_settler(ai_plan_unit);
    if (settler >= 0) {
        if (call_ai_unit_colony_founding_modifier(n, settler, -1) +
                call_ai_nation_expansion_score(n) >
            0) {
            s.settlers = static_cast<i16>(s.settlers + s.others);
            ai_plan_set(AI_PLAN_MOVED_OTHERS, s.others);
            s.others = 0;
        } else if (s.carrying == 0) {
            s.others = static_cast<i16>(s.others + s.settlers);
            s.settlers = 0;
        }
    }
    ai_plan_set(AI_PLAN_SETTLERS, s.settlers);
    ai_plan_set(AI_PLAN_SOLDIERS, s.soldiers);
}

// True when the region is already well held for this stage of the game while land elsewhere is
// empty. On turn 160 the limit is 10, so 2 colonies and 3 units (3 + 4 * 2 = 11) count as crowded,
// provided that no more than 19 transport requests wait.
bool crowded_test(u16 n, i16 units_r, i16 colonies_r) {
    return ds_read16(EMPTY_REGIONS) != 0 && ai_turn_number() / 16 < units_r + 4 * colonies_r &&
           transport_requests(n) <= 19;
}

// The landing flags that the neighbour in region r gives.
u16 landing_flags_for(const ship_state &s, i16 r) {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const u16 rr = static_cast<u16>(r);
    u16 flags = 0;
    const i16 units_r = ai_region_byte(AI_STATS_REGION_UNITS, n, rr);
    const i16 colonies_r = ai_region_byte(AI_STATS_REGION_COLONIES, n, rr);
    const u8 region_flags = ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + r));
    // A ship whose orders 11 lead to this region starts with every flag set, but the tests below
    // can still clear the settler and soldier bits.
    if (unit_orders(u) == 11 &&
        static_cast<i16>(call_map_land_region(unit_target_x(u), unit_target_y(u))) == r)
        flags = 0xFFFF;
    if (s.scouts > 0) {
        // Scouts land where units are few for the region's size: with size 80 and a colony there,
        // fewer than 10. Without a colony, a size above 10 is enough.
        const i16 size = static_cast<i16>(ai_region_size(rr));
        if ((colonies_r != 0 && units_r < size / 8) ||
            (colonies_r == 0 && (size > 10 || units_r < size / 8)))
            flags |= 0x20;
    }
    if (s.settlers > 0) {
        if (call_ai_region_colony_score(n, r) > 0 || units_r == 0) flags |= 0x40;
        bool skip_next = false;
        // Settlers are kept from landing too close to an own colony in the same region, though the
        // distance needed shrinks with each colony: with 3 colonies, anything under 5 tiles is too
        // near. Beyond 11 tiles the crowding test is dropped.
        if (ai_plan_get(AI_PLAN_OWN_REGION) == r) {
            if (ai_plan_get(AI_PLAN_OWN_DISTANCE) < 8 - colonies_r) flags &= ~0x40u;
            if (ai_plan_get(AI_PLAN_OWN_DISTANCE) > 11) skip_next = true;
        }
        if (!skip_next && crowded_test(n, units_r, colonies_r)) flags &= ~0x40u;
        if (ai_plan_get(AI_PLAN_MOVED_OTHERS) != 0 &&
            ds_read8(static_cast<u16>(AI_REGION_FOUNDINGS + r)) > 1)
            flags &= ~0x40u;
        // This comes last so that a goal at the ship's tile, or the region's landing bit,
        // overrides the refusals above.
        if (s.goal_here || (ds_read16(AI_LANDING_REGIONS) >> r & 1)) flags |= 0x40;
    }
    if (s.soldiers > 0) {
        // Once independence is declared, only regions with human colonies draw soldiers, apart
        // from the goals and the invasion bits tested at the end.
        if (ai_independence_declared()) {
            if (human_colonies_in(r)) flags |= 0x10;
        } else {
            if (ai_region_byte(AI_REGION_STATE, n, rr) == 4) flags |= 0x10;
            // Order matters here: crowding cancels the landing allowed by state 4 when no veterans
            // are aboard, but the two region-flag tests after it can allow it again.
            if (s.veterans == 0 && crowded_test(n, units_r, colonies_r)) flags &= ~0x10u;
            if (colonies_r == 0 && (region_flags & 0x04) && ai_plan_get(AI_PLAN_ANY_COLONY) >= 0 &&
                ai_plan_get(AI_PLAN_ANY_DISTANCE) <= 6)
                flags |= 0x10;
            if (region_flags & 0x08) flags |= 0x10;
        }
        if (s.goal_here || (ds_read16(AI_INVASION_REGIONS) >> r & 1)) flags |= 0x10;
    }
    return flags;
}

void landing_flags(ship_state &s) {
    const u16 n = ai_plan_nation();
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    s.flags = 0;
    if (s.settlers > 0 || s.soldiers > 0 || s.scouts > 0) {
        const i16 height = static_cast<i16>(ds_read16(0x853C));
        for (u16 d = 0; d < 8; ++d) {
            const i16 nx = static_cast<i16>(x + map_direction_dx(d));
            const i16 ny = static_cast<i16>(y + map_direction_dy(d));
            if (!call_map_is_inner_tile(nx, ny) || call_map_is_water(nx, ny)) continue;
            const i16 owner = static_cast<i16>(call_ai_turn_map_owner_nation(nx, ny));
            // Land owned by another nation is passed over; unowned land and the ship's own
            // nation's land qualify.
            if (owner >= 0 && owner != static_cast<i16>(n)) continue;
            // Flags are not gathered over the neighbours. Each land tile that passes the owner
            // test starts again from 0, so the last such tile in direction order decides.
            s.flags = 0;
            const i16 r = static_cast<i16>(call_map_land_region(nx, ny));
            if (r < 0 || r >= 16 || ai_region_byte(AI_REGION_STATE, n, static_cast<u16>(r)) == 0)
                continue;
            // Tiles in the two top and two bottom rows give no landing. With a height of 70, rows
            // 2 to 67 remain.
            if (ny < 2 || ny > height - 3) continue;
            s.flags = landing_flags_for(s, r);
        }
    }
    // The lock overrides every result above, and the stored plan value then shows 0 as well.
    if (ds_read16(AI_LANDING_LOCK) != 0) s.flags = 0;
    ai_plan_set(AI_PLAN_LANDING_FLAGS, static_cast<i16>(s.flags));
}

void land_passengers(const ship_state &s) {
    const u16 n = ai_plan_nation();
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    if (on_plan() && s.goal_here) ai_plan_set(AI_PLAN_ON_PLAN, 0);
    bool landed = false;
    i16 o = call_unit_first_on_tile(ai_plan_unit);
    // The walk starts over after each landing, so it can take more steps than there are units; the
    // guard ends it in any case.
    for (int guard = 0; o >= 0 && guard < 4 * UNIT_MAX; ++guard) {
        const u16 w = static_cast<u16>(o);
        const u8 t = unit_type(w);
        if (unit_type_is_ship(t)) {
            o = call_unit_next_on_tile(o);
            continue;
        }
        const u16 d =
            call_ai_settler_best_direction(n, x, y, s.flags & 0x40, t == UNIT_ARTILLERY ? 1 : 0);
        // Direction 8 means no suitable tile, and it ends the landing for all remaining
        // passengers.
        if (d == 8) break;
        if (d < 8 && (s.flags & ai_type_byte(t, AI_TYPE_USES))) {
            // The unit's moves are given back so that it can step ashore this turn, then used up
            // so that it cannot act again after landing.
            unit_set_moves_used(w, 0);
            call_unit_try_move_in_direction(o, static_cast<i16>(x + map_direction_dx(d)),
                                            static_cast<i16>(y + map_direction_dy(d)));
            call_unit_use_up_moves(o);
            landed = true;
            // A unit that has left the tile no longer leads to the ship's other passengers, so the
            // walk begins again at the first unit. One that failed to move is simply passed.
            if (static_cast<i8>(unit_x(w)) != x || static_cast<i8>(unit_y(w)) != y) {
                o = call_unit_first_on_tile(ai_plan_unit);
                continue;
            }
        }
        o = call_unit_next_on_tile(o);
    }
    // The ship loses its moves once a landing was tried, even if the unit stayed aboard.
    if (landed) call_unit_use_up_moves(ai_plan_unit);
}

// Rule 2.6: a colony for the passengers; true when the ship sails there.
bool passenger_destination(const ship_state &s) {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const u8 type = unit_type(u);
    const i16 here = ai_plan_get(AI_PLAN_OWN_DISTANCE) == 0 ? ai_plan_get(AI_PLAN_OWN_COLONY) : -1;
    const u16 guarded = ds_read8(AI_GUARDED_REGIONS);
    const i16 count = static_cast<i16>(ds_read16(COLONY_COUNT));
    i16 best = -9999, target = -1;
    for (i16 ci = 0; ci < count; ++ci) {
        const u16 c = static_cast<u16>(ci);
        if (colony_nation(c) != n || ci == here) continue;
        const i16 r = static_cast<i16>(call_map_land_region(colony_x(c), colony_y(c)));
        const u8 state =
            r >= 0 && r < 16 ? ai_region_byte(AI_REGION_STATE, n, static_cast<u16>(r)) : 0;
        // Uses the settler count taken before the founding test, so settlers counted as others
        // still keep the ship away from regions of state 0.
        if (s.pioneers != 0 && state == 0) continue;
        call_colony_select(ci);
        const i16 level = call_selected_colony_town_hall_level();
        const i16 people = colony_population(c);
        const u8 flags = colony_ai_flags(c);
        i16 e = 0;
        if (s.soldiers > 0) {
            if (state == 0) continue;
            const u8 region_flags =
                r >= 0 && r < 16 ? ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + r)) : 0;
            e = static_cast<i16>((region_flags & 7) * 8);
            // Each guarded region costs 8 points per soldier as soon as two or more are aboard: 2
            // guarded regions and 3 soldiers take off 48.
            if (guarded != 0 && s.soldiers > 1) e = static_cast<i16>(e - 8 * guarded * s.soldiers);
            if (human_colonies_in(r)) e = static_cast<i16>(e + 50);
            if (flags & 0x40)
                e = static_cast<i16>(e + 60);
            else if (ds_read16(EMPTY_REGIONS) < 2 || transport_requests(n) > 19)
                e = static_cast<i16>(e + ((flags & 0x08) ? 45 : -15));
            else
                e = static_cast<i16>(e - 45);
        } else {
            const i16 capped = people < 16 ? people : i16{16};
            const i16 room = static_cast<i16>(17 - capped);
            // Small colonies win clearly: 3 people give 4 * 14 * 14 = 784, while 16 or more give
            // 4. The random part mostly settles near ties.
            e = static_cast<i16>(static_cast<i16>(call_random_between(0, 8)) + 4 * room * room +
                                 2 * (level - people) + (human_colonies_in(r) ? 28 : 8) +
                                 ((flags & 0x10) ? 25 : -25));
        }
        i16 score = static_cast<i16>(colony_plan_count_of(c) + e);
        if (flags & 0x02) {
            // Flag 0x02 costs every type but a frigate 50 points; with flag 0x01 alone, the ship's
            // defence sets the penalty, so defence 2 gives 4 - 20 = -16.
            if (type != UNIT_FRIGATE) score = static_cast<i16>(score - 50);
        } else if ((flags & 0x01) && type <= UNIT_PRIVATEER) {
            score = static_cast<i16>(score + 2 * ai_type_byte(type, AI_TYPE_DEFENCE) - 20);
        }
        i16 goal = ci;
        // An inland colony keeps its own score, but the ship is sent to the colony the search
        // finds near it, and the distance is measured to that one.
        if (!(colony_request_flags(c) & COLONY_COASTAL)) {
            goal = call_colony_find_nearest(colony_x(c), colony_y(c), static_cast<i16>(n), -2);
            if (goal < 0) continue;
        }
        const u16 g = static_cast<u16>(goal);
        score = static_cast<i16>(score - (distance_to(colony_x(g), colony_y(g)) / 2 + 1));
        if (score >= best) {
            best = score;
            target = goal;
        }
    }
    // Soldiers sail only for a score above 0; other passengers accept almost any colony.
    if (target < 0 || best <= (s.soldiers > 0 ? 0 : -999)) return false;
    const u16 g = static_cast<u16>(target);
    call_unit_set_ai_goto(ai_plan_unit, '4', colony_x(g), colony_y(g));
    return true;
}

// The worth of the special cargo aboard to colony c, divided by the distance.
bool cargo_worth(u16 c, i16 top, i32 &worth) {
    const u16 n = ai_plan_nation();
    const u8 type = unit_type(ai_plan_planned_unit());
    call_colony_select(static_cast<i16>(c));
    const i16 capacity = call_selected_colony_storage_capacity();
    // False leaves the colony out altogether: when the horses aboard would not fit, or, below,
    // when it makes one of the goods itself and already has 100 or more.
    if (top == GOOD_HORSES &&
        capacity < ai_plan_goods_aboard[GOOD_HORSES] + colony_stock(c, GOOD_HORSES))
        return false;
    i16 sum = 0;
    for (u16 g : {GOOD_HORSES, GOOD_TRADE_GOODS, GOOD_TOOLS, GOOD_MUSKETS}) {
        if (ai_plan_goods_aboard[g] == 0) continue;
        const i16 stock = colony_stock(c, g);
        if ((colony_goods_bits(c) >> g & 1) && stock > 99) return false;
        const i16 t = static_cast<i16>(ai_plan_goods_aboard[g] + stock);
        // Overflow is charged at four times the price. With capacity 100, stock 60, 100 aboard and
        // price 2, this adds (100 - 160) * 8 = -480, and the free space below gives back only 39.
        if (t >= capacity) sum = static_cast<i16>(sum + (capacity - t) * sell_price(n, g) * 4);
        if (g == colony_wanted_cargo(c))
            sum = static_cast<i16>(sum + 4 * colony_plan_count_of(c) + 32);
        sum = static_cast<i16>(sum + capacity - stock - 1);
    }
    const i16 cx = colony_x(c), cy = colony_y(c);
    if (top == GOOD_MUSKETS) {
        if (human_colonies_in(static_cast<i16>(call_map_land_region(cx, cy))))
            sum = static_cast<i16>(sum + 16);
        // Muskets are worth more where the surroundings are tense: each of the 20 tiles around
        // adds a share of the owning tribe's alarm, or a flat 24 when no tribe owns it. Owners 4
        // to 11 are tribes 0 to 7.
        for (u16 k = 0; k < 20; ++k) {
            const i16 tx =
                static_cast<i16>(cx + static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + k))));
            const i16 ty =
                static_cast<i16>(cy + static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + k))));
            if (!call_map_is_inner_tile(tx, ty)) continue;
            const i16 owner = static_cast<i16>(call_map_owner_nation(tx, ty));
            if (owner >= 4 && owner < 12)
                sum = static_cast<i16>(
                    sum +
                    16 * static_cast<i16>(call_percent_quarter(static_cast<u16>(
                             call_tribe_alarm(static_cast<i16>(owner - 4), static_cast<i16>(n))))));
            else
                sum = static_cast<i16>(sum + 24);
        }
    }
    if (type <= UNIT_GALLEON) {
        const i16 defence = ai_type_byte(type, AI_TYPE_DEFENCE);
        if (colony_ai_flags(c) & 0x02)
            sum = static_cast<i16>(sum + 8 * defence - 80);
        else if (colony_ai_flags(c) & 0x01)
            sum = static_cast<i16>(sum + 2 * defence - 20);
    }
    // Distance divides the worth in steps of four tiles: a sum of 300 at distance 8 becomes 300 /
    // 3 = 100.
    worth = sum / (distance_to(cx, cy) / 4 + 1);
    return true;
}

// Sells every hold where the ship stands, at the market's sell price. The market's record of the
// sale counts it in the trade counters; the gold, untaxed, is the ship's own gain.
void sell_on_the_spot() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    while (unit_holds_used(u) != 0) {
        const i16 g = call_unit_unload_hold(ai_plan_unit, 0);
        if (g < 0 || g >= 16) break;
        // The amount is read straight after the unload, before the market and nation calls.
        const i16 amount = static_cast<i16>(ds_read16(UNIT_CARGO_AMOUNT_FOUND));
        call_european_market_record_sale(g, amount);
        const i16 gain = static_cast<i16>(amount * sell_price(n, static_cast<u16>(g)));
        // A gain of gold, kept within the record's range.
        call_nation_add_gold(static_cast<i16>(n), gain);
    }
    unit_set_holds_used(u, 0);
}

// Rule 2.9; an ai_plan_next, AI_PLAN_GO_ON to go on with the candidates.
u16 deliver_cargo(const ship_state &s) {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    if (s.top_special >= 0) {
        const i16 here =
            ai_plan_get(AI_PLAN_OWN_DISTANCE) == 0 ? ai_plan_get(AI_PLAN_OWN_COLONY) : -1;
        const i16 count = static_cast<i16>(ds_read16(COLONY_COUNT));
        // Starting at -1 rejects colonies whose worth is lower still, such as those that would
        // overflow badly. If no colony is left, the cargo is sold at once.
        i32 best = -1;
        i16 chosen = -1;
        for (i16 ci = 0; ci < count; ++ci) {
            const u16 c = static_cast<u16>(ci);
            if (colony_nation(c) != n || !(colony_request_flags(c) & COLONY_COASTAL)) continue;
            if (ci == unit_home(u) || ci == here) continue;
            i32 worth = 0;
            if (!cargo_worth(c, s.top_special, worth)) continue;
            if (worth >= best) {
                best = worth;
                chosen = ci;
            }
        }
        if (chosen >= 0) {
            const u16 c = static_cast<u16>(chosen);
            call_unit_set_ai_goto(ai_plan_unit, 'P', colony_x(c), colony_y(c));
            return AI_PLAN_TAIL;
        }
        sell_on_the_spot();
    }
    // Counted after a possible sale, which leaves 0. A full ship, or one with more than one used
    // hold, goes to Europe; a single load in a larger ship does not stop it from looking at the
    // candidates.
    const u8 used = unit_holds_used(u);
    if (used == ai_type_byte(unit_type(u), AI_TYPE_HOLDS) || used > 1) return head_for_europe();
    return AI_PLAN_GO_ON;
}

// Rule 3: the nation plan's candidate colonies; true when the ship sails to one.
bool take_candidate() {
    const u16 u = ai_plan_planned_unit();
    const u8 type = unit_type(u);
    i16 best = -1, chosen = -1;
    for (u16 k = 0; k < AI_CANDIDATE_COUNT; ++k) {
        const u16 at = ai_candidate_offset(k);
        const i16 c = static_cast<i16>(ds_read16(at));
        const u8 needed = ds_read8(static_cast<u16>(at + 4));
        // Skips emptied slots, and also protects the division by needed further down.
        if (c < 0 || needed == 0) continue;
        call_colony_select(c);
        if (c == unit_home(u)) continue;
        const u16 cc = static_cast<u16>(c);
        if ((colony_ai_flags(cc) & 0x02) && type <= UNIT_GALLEON) continue;
        const i16 score = static_cast<i16>(static_cast<i16>(ds_read16(static_cast<u16>(at + 2))) /
                                           (distance_to(colony_x(cc), colony_y(cc)) / 4 + 1));
        // A ship that may not carry goods accepts only candidates whose byte at offset 5 is set.
        if (score >= best &&
            (ai_plan_get(AI_PLAN_MAY_CARRY_GOODS) || ds_read8(static_cast<u16>(at + 5)))) {
            best = score;
            chosen = static_cast<i16>(k);
        }
    }
    if (chosen < 0) return false;
    const u16 at = ai_candidate_offset(static_cast<u16>(chosen));
    const i16 needed = ds_read8(static_cast<u16>(at + 4));
    // The ship's free holds are taken off the demand, and the score shrinks in proportion, so
    // later ships see only the rest. An empty ship with 4 holds facing a need of 6 leaves 2, and a
    // score of 90 becomes 90 * 2 / 6 = 30.
    i16 left = static_cast<i16>(needed + unit_holds_used(u) - ai_type_byte(type, AI_TYPE_HOLDS));
    if (left < 0) left = 0;
    const i16 score = static_cast<i16>(ds_read16(static_cast<u16>(at + 2)));
    ds_write16(static_cast<u16>(at + 2), static_cast<u16>(score * left / needed));
    ds_write8(static_cast<u16>(at + 4), static_cast<u8>(left));
    // The colony number must be read before a fully served slot is overwritten with 0xFFFF,
    // because the journey below still needs it.
    const u16 c = ds_read16(at);
    if (left == 0) ds_write16(at, 0xFFFF);
    call_unit_set_ai_goto(ai_plan_unit, '5', colony_x(c), colony_y(c));
    return true;
}

u16 ship_rules() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const u8 type = unit_type(u);
    ship_state s;
    count_cargo(s);
    count_passengers(s);
    if (s.passengers > 0) {
        landing_flags(s);
        if (s.flags != 0) land_passengers(s);
        // Another colony is sought only when no landing is allowed here. A ship carrying settlers
        // alone keeps looking for a landing unless more than 24 transport requests wait.
        if (!on_plan() &&
            (s.others > 0 || s.settlers != s.passengers || transport_requests(n) > 24) &&
            s.flags == 0 && passenger_destination(s))
            return AI_PLAN_TAIL;
    } else {
        ai_plan_set(AI_PLAN_LANDING_FLAGS, 0);
    }
    // An empty man-o-war goes back for troops only when the reserve has no warships left but still
    // has infantry, cavalry or artillery, and no other ship of the nation is already on its way.
    if (type == UNIT_MAN_O_WAR && ai_independence_declared() && !on_plan() && s.passengers == 0 &&
        ds_read8(static_cast<u16>(AI_SHIPS_TO_EUROPE + n)) == 0 &&
        ds_read16(static_cast<u16>(REF_RESERVE + 4)) == 0 &&
        (ds_read16(REF_RESERVE) | ds_read16(static_cast<u16>(REF_RESERVE + 2)) |
         ds_read16(static_cast<u16>(REF_RESERVE + 6))) != 0)
        return head_for_europe();
    const bool units = ai_plan_get(AI_PLAN_MAY_CARRY_UNITS) != 0;
    // Empty ships are sent while fewer are bound for Europe than units wait on the docks, so 3
    // waiting units draw up to 3 ships.
    if (s.passengers == 0 && s.top_special < 0 && units && !on_plan() &&
        ds_read8(static_cast<u16>(AI_SHIPS_TO_EUROPE + n)) <
            ds_read8(static_cast<u16>(STATS_DOCKS + n)))
        return head_for_europe();
    if (unit_holds_used(u) != 0 && !on_plan()) {
        const u16 next = deliver_cargo(s);
        if (next != AI_PLAN_GO_ON) return next;
    }
    if (s.passengers == 0 && !on_plan() && (ai_plan_get(AI_PLAN_MAY_CARRY_GOODS) || units) &&
        take_candidate())
        return AI_PLAN_TAIL;
    // A ship with nothing to do also sails about every 32 turns, spread by unit number: unit 5
    // goes on turn 27, then on turn 59.
    if (s.passengers == 0 && s.top_special < 0 && units && !on_plan() &&
        ((unit_status(u) & 0x20) || ((u + (ai_turn_number() & 0xFF)) & 31) == 0))
        return head_for_europe();
    return AI_PLAN_GO_ON;
}

} // namespace

u16 ai_plan_transport() {
    const u16 next = carrier_in_colony();
    if (next != AI_PLAN_GO_ON) return next;
    // Wagon trains are done after the colony rule; only ships reach the passenger and voyage
    // rules.
    if (!unit_type_is_ship(unit_type(ai_plan_planned_unit()))) return AI_PLAN_GO_ON;
    return ship_rules();
}
