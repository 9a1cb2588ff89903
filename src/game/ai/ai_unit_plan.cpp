/*
 * Plans one step for a computer player's unit by writing its orders, target, direction and plan
 * letter. ai_unit_plan_run gives each activation its own set of the planner's statics, and
 * plan_body decides whether the unit is planned at all. In rules, survey runs first and
 * settle_wish second, because the later rules read the frame locals these two fill. A rule answers
 * with an ai_plan_next code: go on to the next rule, stay, go to the tail, or return at once.
 * Except for an immediate return, control ends in tail, which settles the orders and answers 0.
 */
#include "ai_unit_plan.h"

#include "ai_data.h"
#include "ai_plan_frame.h"
#include "ai_unit_moves.h"
#include "colony_record.h"
#include "glue_ai_enemies.h"
#include "glue_ai_settlers.h"
#include "glue_ai_ships.h"
#include "glue_ai_sites.h"
#include "glue_ai_unit_plan.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_path_local.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "unit.h"
#include "village_record.h"

#include <array>

// Entry k mirrors the word 2 * k bytes below the frame base; these statics belong to the
// activation that is running and are swapped by ai_unit_plan_run.
i16 ai_plan_frame[AI_PLAN_LOCALS];
i16 ai_plan_unit;
u16 ai_plan_argument_at;
u16 ai_plan_frame_base;
u8 ai_plan_goods_aboard[16];

namespace {

constexpr u16 FRAME_BYTES = 240;
// The lowest local loaded, number 119, lies at SP - 2 - 238 = SP - 240, so lowering by 244 leaves
// the stack pointer 4 bytes below it.
constexpr u16 STACK_LOWERED = 244;

u16 planned() {
    return static_cast<u16>(ai_plan_unit);
}
i16 L(ai_plan_local k) {
    return ai_plan_get(k);
}

// The settle wish and the ship flags (rule 3).
void settle_wish() {
    const u16 u = planned();
    const u16 n = static_cast<u16>(L(AI_PLAN_NATION));
    const i16 x = L(AI_PLAN_X), y = L(AI_PLAN_Y), region = L(AI_PLAN_REGION);
    const u8 type = unit_type(u);
    // A negative region has no place in the region tables, so the flags read as 0 and the nation
    // counts as having no colony there.
    const u8 region_flags =
        region >= 0 ? ds_read8(static_cast<u16>(AI_STATS_REGION_FLAGS + region)) : 0;
    const bool own_colony_in_region =
        region >= 0 && ai_region_byte(AI_STATS_REGION_COLONIES, n, static_cast<u16>(region)) != 0;
    bool wish = (type == UNIT_COLONISTS || type == UNIT_PIONEERS) && unit_specialty(u) != 27;
    // The tests run in order and a later one overrides an earlier one. An adjacent enemy cancels
    // the wish raised by idle orders, yet a region without an own colony and with an attack byte
    // of 7 or less raises it again.
    if (type == UNIT_SOLDIERS || type == UNIT_DRAGOONS) {
        if (unit_orders(u) == 0 ||
            (unit_orders(u) == 11 && static_cast<i16>(call_map_distance_between(
                                         x, y, unit_target_x(u), unit_target_y(u))) > 12))
            wish = true;
        // For nations 0 to 3 the score passes 2 exactly when the nation has no colony in the
        // region: without one it is at least -1 + 4 = 3, with one it is at most 1.
        if (call_ai_region_colony_score(n, region) > 2) wish = true;
        if (call_ai_find_adjacent_enemy(x, y, n, 0) >= 0) wish = false;
        if (unit_specialty(u) == 21) wish = false;
        if (!own_colony_in_region && region >= 0 &&
            ai_region_byte(AI_STATS_REGION_ATTACK, n, static_cast<u16>(region)) <= 7)
            wish = true;
        if (type == UNIT_DRAGOONS && (region_flags & 0x04)) wish = false;
    } else if (type == UNIT_SCOUTS) {
        // Here too the last matching test wins, so an adjacent enemy or a year after 1650 ends the
        // wish whatever the lines above decided.
        if (unit_plan_letter(u) == '2') wish = true;
        if (L(AI_PLAN_REGION_STATE) == 0) wish = false;
        if (!own_colony_in_region && ai_turn_number() % 15 == 0) wish = true;
        if (L(AI_PLAN_OWN_DISTANCE) > 12 && L(AI_PLAN_ANY_DISTANCE) > 2) wish = true;
        if (call_ai_find_adjacent_enemy(x, y, n, 0) >= 0 ||
            static_cast<i16>(ds_read16(AI_GAME_YEAR)) > 1650)
            wish = false;
    }
    // Only a home byte with bit 0x80 set is replaced, so an armed land unit that already holds a
    // plain colony number keeps it. The nearest own colony must lie within 8 tiles and in the same
    // region.
    if (!unit_type_is_ship(type) && ai_type_byte(type, AI_TYPE_ATTACK) > 1 &&
        (unit_home(u) & 0x80) && L(AI_PLAN_OWN_COLONY) >= 0 && L(AI_PLAN_OWN_DISTANCE) <= 8 &&
        L(AI_PLAN_OWN_REGION) == region)
        unit_set_home(u, static_cast<u8>(L(AI_PLAN_OWN_COLONY)));
    // A founding score of 0 vetoes the wish before the region's counter is raised, so such a unit
    // takes no place from the others.
    if (L(AI_PLAN_FOUNDING_SCORE) == 0) wish = false;
    if (type == UNIT_COLONISTS && L(AI_PLAN_OWN_COLONY) >= 0 && L(AI_PLAN_OWN_DISTANCE) == 0 &&
        (colony_ai_flags(static_cast<u16>(L(AI_PLAN_OWN_COLONY))) & 0x10))
        wish = false;
    // The counter is shared by all unit types and is raised even for a unit that is then refused.
    // With 2 already counted, Colonists raise it to 3 and lose the wish, while Scouts raise it to
    // 3 and keep it.
    if (wish && region >= 0) {
        const u16 at = static_cast<u16>(AI_REGION_FOUNDINGS + region);
        const u8 count = static_cast<u8>(ds_read8(at) + 1);
        ds_write8(at, count);
        if (count > (type == UNIT_COLONISTS ? 2 : 3)) wish = false;
    }
    if (ai_independence_declared()) wish = false;
    ai_plan_set(AI_PLAN_SETTLE_WISH, wish ? 1 : 0);

    bool goods = true, units;
    const u16 by_type = static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * n);
    if (type == UNIT_MAN_O_WAR) goods = false;
    // A Frigate gives up cargo when the holds left after 3 per Frigate and 1 per Privateer exceed
    // 3. With 12 holds, 2 Frigates and 1 Privateer, 12 - 6 - 1 = 5 remain, so this one carries
    // neither goods nor units.
    if (type == UNIT_FRIGATE && (ds_read8(static_cast<u16>(AI_STATS_SHIP_HOLDS + n)) -
                                         3 * ds_read8(static_cast<u16>(by_type + UNIT_FRIGATE)) -
                                         ds_read8(static_cast<u16>(by_type + UNIT_PRIVATEER)) >
                                     3 ||
                                 call_map_find_adjacent_foreign_nation(x, y, static_cast<i16>(n))))
        goods = false;
    if (type == UNIT_PRIVATEER) {
        goods = ds_read8(0xA89B) > 1 || static_cast<i16>(ds_read16(0x9E52)) > 6;
        units = goods;
    } else {
        units = goods;
        // A Man-O-War takes no goods, but may carry units when its unit number is odd or it is the
        // nation's only one; of several, number 13 qualifies and number 12 does not.
        if (type == UNIT_MAN_O_WAR)
            units = (u & 1) != 0 || ds_read8(static_cast<u16>(by_type + UNIT_MAN_O_WAR)) == 1;
    }
    ai_plan_set(AI_PLAN_MAY_CARRY_GOODS, goods ? 1 : 0);
    ai_plan_set(AI_PLAN_MAY_CARRY_UNITS, units ? 1 : 0);
}

// Fills the frame locals from the map, colony and village lookups. The nearest searches share the
// word NEAREST_DISTANCE, so each distance must be copied before the next search overwrites it.
void survey() {
    const u16 u = planned();
    const i16 x = L(AI_PLAN_X), y = L(AI_PLAN_Y);
    const i16 n = L(AI_PLAN_NATION);
    ai_plan_set(AI_PLAN_FOREIGNERS_NEAR,
                static_cast<i16>(call_map_open_tile_near_foreigners(x, y, n)));
    const i16 any = call_colony_find_nearest(x, y, -1, -1);
    ai_plan_set(AI_PLAN_ANY_COLONY, any);
    ai_plan_set(AI_PLAN_ANY_DISTANCE, static_cast<i16>(ds_read16(NEAREST_DISTANCE)));
    // -2 says there is no such colony; it differs from every real region number, so the later
    // comparisons with the unit's own region fail.
    ai_plan_set(AI_PLAN_ANY_REGION,
                any >= 0 ? static_cast<i16>(call_map_land_region(colony_x(static_cast<u16>(any)),
                                                                 colony_y(static_cast<u16>(any))))
                         : -2);
    const i16 own = call_colony_find_nearest(x, y, n, -1);
    ai_plan_set(AI_PLAN_OWN_COLONY, own);
    ai_plan_set(AI_PLAN_OWN_DISTANCE, static_cast<i16>(ds_read16(NEAREST_DISTANCE)));
    ai_plan_set(AI_PLAN_OWN_REGION,
                own >= 0 ? static_cast<i16>(call_map_land_region(colony_x(static_cast<u16>(own)),
                                                                 colony_y(static_cast<u16>(own))))
                         : -2);
    const i16 village = call_village_find_nearest(x, y, -1, -1);
    ai_plan_set(AI_PLAN_VILLAGE, village);
    ai_plan_set(AI_PLAN_VILLAGE_DISTANCE, static_cast<i16>(ds_read16(NEAREST_DISTANCE)));
    if (village >= 0) {
        const u16 v = static_cast<u16>(village);
        ai_plan_set(AI_PLAN_VILLAGE_REGION,
                    static_cast<i16>(call_map_land_region(village_x(v), village_y(v))));
        // Village nations start at 4 while the alarm is asked by tribe counted from 0, so nation 6
        // is tribe 2.
        const i16 alarm = call_tribe_alarm(static_cast<i16>(village_nation(v) - 4), n);
        ai_plan_set(AI_PLAN_ALARM_QUARTER,
                    static_cast<i16>(call_percent_quarter(static_cast<u16>(alarm))));
        ai_plan_set(AI_PLAN_VILLAGE_TENSION, static_cast<i16>(ds_read16(village_field(
                                                 v, static_cast<u16>(VILLAGE_TENSION + 2 * n)))));
    } else {
        ai_plan_set(AI_PLAN_VILLAGE_REGION, -2);
        ai_plan_set(AI_PLAN_ALARM_QUARTER, 0);
        ai_plan_set(AI_PLAN_VILLAGE_TENSION, 0);
    }
    ai_plan_set(AI_PLAN_OWN_IN_REGION, call_colony_find_nearest(x, y, n, -2));
    ai_plan_set(AI_PLAN_OWN_IN_REGION_DISTANCE, static_cast<i16>(ds_read16(NEAREST_DISTANCE)));
    ai_plan_set(AI_PLAN_SHIP, unit_type_is_ship(unit_type(u)) ? 1 : 0);
    const u16 terrain = call_map_terrain_type(x, y);
    ai_plan_set(AI_PLAN_TERRAIN, static_cast<i16>(terrain));
    ai_plan_set(AI_PLAN_ON_SEA, terrain == 25 || terrain == 26 ? 1 : 0);
    ai_plan_set(AI_PLAN_RIVER, (call_map_terrain(x, y) & 0x40) ? 1 : 0);
    ai_plan_set(AI_PLAN_ROAD, static_cast<i16>(call_map_flags(x, y) & 0x0A));
    const i16 region = static_cast<i16>(call_map_land_region(x, y));
    ai_plan_set(AI_PLAN_REGION, region);
    // Only regions 0 to 15 have a state byte for the nation. Elsewhere 5 is stored, which keeps
    // the tests for state 0 from applying.
    ai_plan_set(AI_PLAN_REGION_STATE,
                region >= 0 && region < 16
                    ? ai_region_byte(AI_REGION_STATE, static_cast<u16>(n), static_cast<u16>(region))
                    : 5);
    ai_plan_set(AI_PLAN_SPECIAL_RESOURCE, static_cast<i16>(call_map_special_resource(x, y)));
    // Directions 0 to 7 are the neighbours and 8 means no step, the value that holds until a rule
    // picks one.
    ai_plan_set(AI_PLAN_DIRECTION, 8);
    ai_plan_set(AI_PLAN_FOUNDING_SCORE,
                call_ai_unit_colony_founding_score(static_cast<u16>(n), ai_plan_unit));
}

// The garrison rule (rule 4); an ai_plan_next.
u16 garrison() {
    const u16 u = planned();
    if (unit_plan_letter(u) == 'A') return AI_PLAN_STAY;
    // The count includes the planned unit itself, since rules lets only units passing this same
    // filter in here. The cap on the walk ends it even if the tile's chain does not.
    i16 armed = 0;
    for (i16 o = call_unit_first_on_tile(ai_plan_unit), walked = 0;
         o >= 0 && walked < UNIT_WALK_MAX; o = call_unit_next_on_tile(o), ++walked) {
        const u8 t = unit_type(static_cast<u16>(o));
        if (!unit_type_is_ship(t) && t != UNIT_DRAGOONS && t != UNIT_CAVALRY &&
            ai_type_byte(t, AI_TYPE_ATTACK) > 1)
            ++armed;
    }
    if (armed < 2) {
        const u16 c = static_cast<u16>(L(AI_PLAN_OWN_COLONY));
        // This unit fills one wanted place. The count is at least 1 here, because rules calls this
        // either for that reason or for letter 'A', which has already returned, so it cannot drop
        // below 0.
        colony_set_defenders_wanted(c, static_cast<u8>(colony_defenders_wanted(c) - 1));
        unit_set_plan_letter(u, 'G');
        return AI_PLAN_STAY;
    }
    // With another armed unit present, this one is free to step away; the flag is set first and
    // the remaining rules are skipped.
    ai_plan_set(AI_PLAN_GARRISON, 1);
    return ai_plan_choose_step();
}

// The rules in their order (rules 2 to 9); an ai_plan_next.
u16 rules() {
    const u16 u = planned();
    const u8 type = unit_type(u);
    survey();
    settle_wish();
    const bool ship = unit_type_is_ship(type);
    const bool armed = ai_type_byte(type, AI_TYPE_ATTACK) > 1;
    const i16 own = L(AI_PLAN_OWN_COLONY);
    const bool in_own = own >= 0 && L(AI_PLAN_OWN_DISTANCE) == 0;
    // The locals start with whatever the emulated stack held, so the flag must be cleared before
    // any path can read it.
    ai_plan_set(AI_PLAN_GARRISON, 0);
    // The wanted count is read as a signed byte, so 0xFF counts as -1 and asks for no garrison.
    // Dragoons and Cavalry are left out here just as in the garrison's own count.
    if (!ship && type != UNIT_DRAGOONS && type != UNIT_CAVALRY && armed && in_own &&
        (static_cast<i8>(colony_defenders_wanted(static_cast<u16>(own))) >= 1 ||
         unit_plan_letter(u) == 'A'))
        return garrison();
    const u8 letter = unit_plan_letter(u);
    ai_plan_set(AI_PLAN_ON_PLAN, letter == 'i' || letter == 't' ? 1 : 0);
    // In a region of state 0, armed land units and Pioneers go back to the nearest own colony if
    // it lies in the same region; units on plan 'i' or 't' are exempt. One already in the colony
    // stays there.
    if (L(AI_PLAN_REGION_STATE) == 0 && !L(AI_PLAN_ON_PLAN) && !ship &&
        (type == UNIT_PIONEERS || armed) && own >= 0 &&
        L(AI_PLAN_OWN_REGION) == L(AI_PLAN_REGION)) {
        unit_set_plan_letter(u, 'V');
        if (L(AI_PLAN_OWN_DISTANCE) == 0) return AI_PLAN_STAY;
        unit_set_orders(u, 11);
        unit_set_target_x(u, colony_x(static_cast<u16>(own)));
        unit_set_target_y(u, colony_y(static_cast<u16>(own)));
        return AI_PLAN_TAIL;
    }
    const i16 village = L(AI_PLAN_VILLAGE);
    // Scouts beside a village enter it only while its flag 0x08 is clear and its tension toward
    // the nation is 0. The later rules are skipped even if the step gave no orders.
    if (type == UNIT_SCOUTS && village >= 0 && L(AI_PLAN_VILLAGE_DISTANCE) == 1 &&
        !(village_flags(static_cast<u16>(village)) & 0x08) && L(AI_PLAN_VILLAGE_TENSION) == 0) {
        ai_plan_step_into_village(village_x(static_cast<u16>(village)),
                                  village_y(static_cast<u16>(village)));
        return AI_PLAN_TAIL;
    }
    u16 next = call_ai_plan_settlers();
    if (next != AI_PLAN_GO_ON) return next;
    // Cleared after the settlers' rule so that the test below sees only what the transport rule
    // reports.
    ai_plan_set(AI_PLAN_SENT_OFF, 0);
    next = call_ai_plan_transport();
    if (next != AI_PLAN_GO_ON) return next;
    if (L(AI_PLAN_ON_PLAN) || L(AI_PLAN_SENT_OFF)) return AI_PLAN_TAIL;
    next = call_ai_plan_specialists();
    // A unit with a settle wish is spared the home call, unless the specialists' rule asks for it
    // with AI_PLAN_GO_ON_HOME.
    if (next == AI_PLAN_GO_ON) return ai_plan_moves(L(AI_PLAN_SETTLE_WISH) == 0);
    if (next == AI_PLAN_GO_ON_HOME) return ai_plan_moves(true);
    return next;
}

// The tail that every path reaches unless it returns earlier.
u16 tail() {
    const u16 u = planned();
    const i16 n = L(AI_PLAN_NATION);
    u8 orders = unit_orders(u);
    // Orders 0 and 10 become 5, and the local copy changes too, so that the neighbour check below
    // also covers a unit fortified just now.
    if (orders == 0 || orders == 10) {
        unit_set_plan_letter(u, '0');
        orders = 5;
        unit_set_orders(u, orders);
    }
    if (orders == 5) {
        const i16 x = static_cast<i8>(unit_x(u)), y = static_cast<i8>(unit_y(u));
        for (u16 d = 0; d < 8; ++d) {
            const i16 nx = static_cast<i16>(x + map_direction_dx(d));
            const i16 ny = static_cast<i16>(y + map_direction_dy(d));
            const i16 c = static_cast<i16>(call_map_colony_nation(nx, ny));
            // A unit with orders 5 is set back to 0 when a neighbouring tile holds another
            // nation's colony and the relation has bit 0x40 set.
            if (c >= 0 && c != n && (call_nation_relation(n, c) & 0x40)) {
                unit_set_orders(u, 0);
                return 0;
            }
        }
    }
    // On arrival the remaining moves are used up, so the unit does not go on this turn; a ship on
    // plan '1' changes to 'B'.
    if (orders == 11 && unit_x(u) == unit_target_x(u) && unit_y(u) == unit_target_y(u)) {
        if (unit_type_is_ship(unit_type(u)) && unit_plan_letter(u) == '1')
            unit_set_plan_letter(u, 'B');
        call_unit_use_up_moves(ai_plan_unit);
    }
    ai_plan_set(AI_PLAN_RESULT, 0);
    return 0;
}

u16 plan_body() {
    const u16 u = planned();
    // Starts at 1, so a rule that ends with AI_PLAN_RETURN reports the unit as dealt with unless
    // it changes this local.
    ai_plan_set(AI_PLAN_RESULT, 1);
    ai_plan_set(AI_PLAN_TRACE, 0);
    ai_plan_set(AI_PLAN_X, static_cast<i8>(unit_x(u)));
    ai_plan_set(AI_PLAN_Y, static_cast<i8>(unit_y(u)));
    ai_plan_set(AI_PLAN_NATION, unit_nation(u));
    const u8 orders = unit_orders(u);
    u16 next = AI_PLAN_TAIL;
    // Orders 1 to 4 and 7 to 9 match none of the tail's cases, so these units keep them unchanged
    // and the planner answers 0.
    if ((orders >= 1 && orders <= 4) || (orders >= 7 && orders <= 9)) {
        next = AI_PLAN_TAIL;
    } else if (!call_map_is_inner_tile(L(AI_PLAN_X), L(AI_PLAN_Y))) {
        unit_set_plan_letter(u, 0x40);
    } else {
        next = rules();
    }
    if (next == AI_PLAN_RETURN) return static_cast<u16>(L(AI_PLAN_RESULT));
    // Staying still passes through the tail, which can take a unit out of orders 5 again.
    if (next == AI_PLAN_STAY) ai_plan_stay();
    return tail();
}

} // namespace

// Orders 5 and 6 are kept and anything else becomes 5; status bit 0x02 then forces 6, which the
// tail leaves alone.
void ai_plan_stay() {
    const u16 u = planned();
    ai_plan_set(AI_PLAN_DIRECTION, 8);
    unit_set_direction(u, 8);
    if (unit_orders(u) != 5 && unit_orders(u) != 6) unit_set_orders(u, 5);
    if (unit_status(u) & 0x02) unit_set_orders(u, 6);
}

void ai_plan_step_into_village(i16 vx, i16 vy) {
    const u16 u = planned();
    const u16 d = call_direction_from_delta(static_cast<i16>(vx - L(AI_PLAN_X)),
                                            static_cast<i16>(vy - L(AI_PLAN_Y)));
    unit_set_plan_letter(u, 'L');
    unit_set_direction(u, static_cast<u8>(d));
    // Direction 8 means there is no neighbour to step to, so only the letter and direction are
    // recorded and the orders stay as they were. A target outside the inner map ends the same way.
    if (d == 8) return;
    const i16 nx = static_cast<i16>(L(AI_PLAN_X) + map_direction_dx(d));
    const i16 ny = static_cast<i16>(L(AI_PLAN_Y) + map_direction_dy(d));
    if (!call_map_is_inner_tile(nx, ny)) return;
    unit_set_orders(u, 12);
    unit_set_target_x(u, static_cast<u8>(nx));
    unit_set_target_y(u, static_cast<u8>(ny));
}

// Saves the statics, loads them for this activation, runs the body and puts everything back, so an
// outer activation finds its own values when this one returns.
u16 ai_unit_plan_run() {
    // An activation entered again from inside a callee gets its own set of statics.
    const std::array<i16, AI_PLAN_LOCALS> saved_frame = [] {
        std::array<i16, AI_PLAN_LOCALS> a{};
        for (u16 k = 0; k < AI_PLAN_LOCALS; ++k) a[k] = ai_plan_frame[k];
        return a;
    }();
    const i16 saved_unit = ai_plan_unit;
    const u16 saved_argument = ai_plan_argument_at, saved_base = ai_plan_frame_base;
    std::array<u8, 16> saved_goods{};
    for (u16 g = 0; g < 16; ++g) saved_goods[g] = ai_plan_goods_aboard[g];

    const u16 sp = cpu.SP;
    // With SP at 0x1000 on entry, the argument lies at 0x1004, the frame base is 0x0FFE and local
    // 1 is read from 0x0FFC.
    ai_plan_argument_at = static_cast<u16>(sp + 4);
    ai_plan_unit = static_cast<i16>(mem_read16(cpu.SS, ai_plan_argument_at));
    ai_plan_frame_base = static_cast<u16>(sp - 2);
    // Starts at 1 because index 0 would be the frame base itself and not a local.
    for (u16 k = 1; k < AI_PLAN_LOCALS; ++k)
        ai_plan_frame[k] =
            static_cast<i16>(mem_read16(cpu.SS, static_cast<u16>(ai_plan_frame_base - 2 * k)));
    static_assert(2 * AI_PLAN_LOCALS == FRAME_BYTES);
    // Lowered before the body runs, so that whatever its callees push lands below the locals; SP
    // is put back afterwards.
    cpu.SP = static_cast<u16>(sp - STACK_LOWERED);
    const u16 result = plan_body();
    cpu.SP = sp;

    for (u16 k = 0; k < AI_PLAN_LOCALS; ++k) ai_plan_frame[k] = saved_frame[k];
    ai_plan_unit = saved_unit;
    ai_plan_argument_at = saved_argument;
    ai_plan_frame_base = saved_base;
    for (u16 g = 0; g < 16; ++g) ai_plan_goods_aboard[g] = saved_goods[g];
    return result;
}

u16 ai_unit_plan(i16 unit) {
    (void)unit; // read from its slot on the emulated stack, where rules may change it
    return ai_unit_plan_run();
}

i16 ai_region_colony_score(u16 nation, i16 region) {
    if (region < 0) return 0;
    // One settlement per 12 units of region size counts as full. A region of size 60 allows 5;
    // with 2 villages and no colonies it scores 1, plus 2 for having no colonies, plus 4 for none
    // of the nation's own, 7 in all.
    const i16 s = static_cast<i16>(ai_region_size(static_cast<u16>(region)) / 12);
    const i16 villages = ds_read8(static_cast<u16>(AI_STATS_REGION_VILLAGES + region));
    i16 t = villages;
    for (u16 k = 0; k < 4; ++k)
        t = static_cast<i16>(t +
                             ai_region_byte(AI_STATS_REGION_COLONIES, k, static_cast<u16>(region)));
    i16 score = t < s ? 1 : t == s ? 0 : -1;
    // The total equals the villages only if none of the four powers has a colony in the region.
    if (t == villages) score = static_cast<i16>(score + 2);
    if (ai_region_byte(AI_STATS_REGION_COLONIES, nation, static_cast<u16>(region)) == 0)
        score = static_cast<i16>(score + 4);
    return score;
}
