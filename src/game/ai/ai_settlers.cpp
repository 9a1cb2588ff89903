/*
 * Chooses what one computer-run land unit does next: found a colony, join one, cash a treasure,
 * carry a mission or trade load, travel or build a road. The exported functions read the planned
 * unit, its place and its surroundings from the shared plan frame, which has to be filled
 * beforehand, and return a code telling the planner to go on, finish or stop. Orders, target, plan
 * letter and the settler's counters are written to the unit record, so a later plan finds them
 * there. A settle wish set in the frame by the settler step also steers the specialist step.
 */
#include "ai_settlers.h"

#include "ai_data.h"
#include "ai_plan_frame.h"
#include "ai_unit_plan.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "glue_ai_enemies.h"
#include "glue_ai_goals.h"
#include "glue_ai_turn.h"
#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_path_local.h"
#include "glue_random.h"
#include "glue_tribe_relations.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "nation_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

namespace {

// Starting value for the searches that look for the highest score; real scores may be negative, so
// zero would not do.
constexpr i16 NO_SCORE = -999;
constexpr u16 TEXT_LOOTFOREIGN = 0x0372; // "LOOTFOREIGN"
constexpr u16 HOME_PORT_NAMES = 0x838C;  // string number per power
constexpr u16 HUMAN_NATION = 0x5398;
constexpr u16 SELECTED_TRIBE = 0x8D52; // the tribe of the last village looked up
constexpr u16 TERRAIN_MOUNTAINS = 27;
constexpr u16 FATHER_LAND_GRANTS = 16;
constexpr u8 ORDERS_FOUND = 7, ORDERS_AI_GOTO = 11;

// Holds the distance found by the latest nearest-village or nearest-colony search, so it has to be
// read before another such search runs.
i16 nearest_distance() {
    return static_cast<i16>(ds_read16(NEAREST_DISTANCE));
}
i16 distance(i16 x, i16 y, i16 tx, i16 ty) {
    return static_cast<i16>(call_map_distance_between(x, y, tx, ty));
}
// Regions outside 0 to 15 count as having no own colonies, which also keeps the index within the
// table row.
bool own_colonies_in(u16 n, i16 region) {
    return region >= 0 && region < 16 &&
           ai_region_byte(AI_STATS_REGION_COLONIES, n, static_cast<u16>(region)) != 0;
}
i16 land_region_of(i16 x, i16 y) {
    return static_cast<i16>(call_map_land_region(x, y));
}

// Goes home to colony c (letter "5").
u16 go_home(u16 c) {
    // c must be a real colony index: wagon_train tests bit 0x80 of the home byte, its mark for no
    // home, before coming here.
    call_colony_select(static_cast<i16>(c));
    call_unit_set_ai_goto(ai_plan_unit, '5', colony_x(c), colony_y(c));
    return AI_PLAN_TAIL;
}
u16 delete_unit() {
    // The unit is gone after this, so callers return the code at once and do not touch its record
    // again.
    call_unit_delete(ai_plan_unit);
    return AI_PLAN_RETURN;
}

// ---- the site search ----

// Any unit other than the planned one ordered to found a colony on the tile or beside it.
bool founder_near(i16 tx, i16 ty) {
    // Directions 0 to 7 are the neighbours and 8 stands for the tile itself. UNIT_WALK_MAX ends
    // the walk even if the chain of stacked units should loop.
    for (u16 d = 0; d <= 8; ++d) {
        const i16 nx = static_cast<i16>(tx + (d < 8 ? map_direction_dx(d) : 0));
        const i16 ny = static_cast<i16>(ty + (d < 8 ? map_direction_dy(d) : 0));
        for (i16 o = call_unit_stack_at(nx, ny), walked = 0; o >= 0 && walked < UNIT_WALK_MAX;
             o = call_unit_next_on_tile(o), ++walked)
            if (o != ai_plan_unit && unit_orders(static_cast<u16>(o)) == ORDERS_FOUND) return true;
    }
    return false;
}

// What the natives' land near the tile costs the site.
i16 native_cost(i16 tx, i16 ty, i16 p) {
    const u16 n = ai_plan_nation();
    const i16 region = ai_plan_get(AI_PLAN_REGION);
    const i16 v = call_village_find_nearest(tx, ty, -1, -1);
    if (v < 0) return 0;
    // Taken now because it belongs to the village search just made.
    i16 d = nearest_distance();
    const u16 village = static_cast<u16>(v);
    const i16 rv = land_region_of(village_x(village), village_y(village));
    // Where the power has no colony in the village's region, the village counts one tile farther
    // off and matters only up to a real distance of 4, which becomes 5. Where it has one,
    // distances up to 5 count unchanged.
    if (!own_colonies_in(n, rv)) {
        if (d >= 5) return 0;
        d = static_cast<i16>(d + 1);
    } else if (d >= 6) {
        return 0;
    }
    // Village nations are numbered from 4, after the four powers 0 to 3, while the tribe calls
    // count from 0.
    const i16 tribe = static_cast<i16>(village_nation(village) - 4);
    // The unit of cost grows with the tribe's level and its alarm at this power. Level 1 with
    // alarm quarter 2 gives 2 + 4 + 6 = 12; a village in another region than the settler's halves
    // that to 6.
    i16 q = static_cast<i16>(2 * tribe_level(static_cast<u16>(tribe)) +
                             2 * static_cast<i16>(call_percent_quarter(static_cast<u16>(
                                     call_tribe_alarm(tribe, static_cast<i16>(n))))) +
                             6);
    if (rv != region) q = static_cast<i16>(q >> 1);
    // Half of q is the base and one distance step at most is added. With q = 12 the cost is 6 at
    // distance 5, 18 at 4, 42 at 3, 90 at 2 and 186 at 1 or less.
    i16 cost = static_cast<i16>(q >> 1);
    if (d == 4) cost = static_cast<i16>(cost + q);
    if (d == 3) cost = static_cast<i16>(cost + 3 * q);
    if (d == 2) cost = static_cast<i16>(cost + 7 * q);
    if (d <= 1) cost = static_cast<i16>(cost + 15 * q);
    // The adjustments multiply up: a capital doubles the cost, power 1 and the founding father
    // halve it, power 2 quarters it. A cost of 90 at a capital becomes 180, and 45 for power 2.
    if (village_flags(village) & VILLAGE_CAPITAL) cost = static_cast<i16>(cost * 2);
    if (n == 1) cost = static_cast<i16>(cost >> 1);
    if (call_nation_has_founding_father(static_cast<i16>(n), FATHER_LAND_GRANTS))
        cost = static_cast<i16>(cost >> 1);
    if (n == 2) cost = static_cast<i16>(cost >> 2);
    // Above 40 the pressure to settle, p from site_search, makes the settler care half as much
    // about the natives.
    if (p > 40) cost = static_cast<i16>(cost >> 1);
    // The power's own attack figure in the village's region is taken off last, and the result
    // stops at 0, so strength can cancel the cost but not turn a village into a bonus.
    if (rv >= 0 && rv < 16)
        cost = static_cast<i16>(cost -
                                ai_region_byte(AI_STATS_REGION_ATTACK, n, static_cast<u16>(rv)));
    return cost < 0 ? i16{0} : cost;
}

// Counters kept here live in the unit record itself and so last from one plan to the next.
u8 settler_byte(u16 u, u16 offset) {
    return ds_read8(unit_field(u, offset));
}
void settler_set_byte(u16 u, u16 offset, u8 v) {
    ds_write8(unit_field(u, offset), v);
}
// The settler's counters in its cargo bytes.
constexpr u16 LOOKING = 16, DELAY = 17, JOURNEY = 18, WAGON_LOADED = 20, TREASURE_VALUE = 23;

// The site search (rule 1); true when the unit was given a site.
bool site_search(i16 goal_priority) {
    // Scores the tiles in a square around the settler and orders it to found on the best one or
    // walk there. False means no order was given, either because of the delay or because no tile
    // was good enough.
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y),
              region = ai_plan_get(AI_PLAN_REGION);
    // After a journey was ordered, each call only counts the delay down by one, so the settler
    // travels on instead of searching again at once.
    if (settler_byte(u, DELAY) != 0) {
        settler_set_byte(u, DELAY, static_cast<u8>(settler_byte(u, DELAY) - 1));
        return false;
    }
    // 255 has bit 0x80 set, which makes journey() draw a new direction next time.
    settler_set_byte(u, JOURNEY, 255);
    // The counter stops at 127, and it rises only while the frame holds a founding score.
    if (ai_plan_get(AI_PLAN_FOUNDING_SCORE) != 0 && settler_byte(u, LOOKING) <= 126)
        settler_set_byte(u, LOOKING, static_cast<u8>(settler_byte(u, LOOKING) + 1));
    const bool in_region = region >= 0 && region < 16;
    // The pressure to settle: foreign presence 2 in the region and a search count of 10 give 2 * 8
    // + 10 = 26. Regions outside the table count as presence 0.
    const i16 p = static_cast<i16>(
        (in_region ? ds_read8(static_cast<u16>(AI_REGION_FOREIGN_PRESENCE + region)) : 0) * 8 +
        settler_byte(u, LOOKING));
    const i16 good_tiles =
        in_region ? static_cast<i16>(ds_read16(static_cast<u16>(0x945E + 2 * region))) : 0;
    // c is the shift applied to p in the score below: a larger table value for the region weakens
    // the pressure. With p = 40 a value of 8 adds 40, while 49 adds 5.
    const i16 c = good_tiles <= 8 ? 0 : good_tiles < 25 ? 1 : good_tiles <= 48 ? 2 : 3;
    // More pressure means a smaller square: 7 by 7 tiles below 32, 5 by 5 below 64, then 3 by 3.
    const i16 radius = p < 32 ? 3 : p < 64 ? 2 : 1;
    const bool colonist = unit_type(u) == UNIT_COLONISTS;
    const bool own_here = own_colonies_in(n, region);
    const i16 survey_village = ai_plan_get(AI_PLAN_VILLAGE);
    i16 best = NO_SCORE, best_x = 0, best_y = 0, best_v = 0;
    for (i16 ty = static_cast<i16>(y - radius); ty <= y + radius; ++ty) {
        for (i16 tx = static_cast<i16>(x - radius); tx <= x + radius; ++tx) {
            if (!call_map_is_inner_tile(tx, ty)) continue;
            const i16 owner = static_cast<i16>(call_ai_turn_map_owner_nation(tx, ty));
            // Unowned land and the power's own pass; land of another owner is left out.
            if (owner >= 0 && owner != static_cast<i16>(n)) continue;
            if (land_region_of(tx, ty) != region) continue;
            // The low four bits are the tile's site value; four times that is the starting score.
            const i16 v = static_cast<i16>(call_map_visibility(tx, ty) & 0x0F);
            i16 s = static_cast<i16>(4 * v);
            if (call_map_terrain_type(tx, ty) == TERRAIN_MOUNTAINS) continue;
            if (!call_tile_next_to_water(tx, ty)) continue;
            // Uses the water tile left by the test just above, so the two must stay together. The
            // water has to belong to region 1, otherwise the site is dropped.
            if (call_map_region(static_cast<i16>(ds_read16(WATER_TILE_X)),
                                static_cast<i16>(ds_read16(WATER_TILE_Y))) != 1)
                continue;
            const i16 colony = call_colony_find_nearest(tx, ty, -1, region);
            if (colony >= 0) {
                // Sites next to a colony are refused, and two tiles from an own colony as well.
                // From there the penalty is a square that fades: 36 at distance 3 from an own
                // colony, 1 at 8, none beyond.
                const i16 d = nearest_distance();
                if (d < 2) continue;
                if (colony_nation(static_cast<u16>(colony)) == n) {
                    if (d == 2) continue;
                    if (d <= 8) s = static_cast<i16>(s - (9 - d) * (9 - d));
                } else if (d == 2) {
                    s = static_cast<i16>(s - 20);
                } else {
                    // Foreign colonies push less, but farther once the power is settled in the
                    // region: at distance 3 the penalty is 16 with own colonies there and 4
                    // without.
                    const i16 limit = own_here ? 7 : 5;
                    if (d < limit) s = static_cast<i16>(s - (limit - d) * (limit - d));
                }
            }
            if (founder_near(tx, ty)) continue;
            s = static_cast<i16>(s - native_cost(tx, ty, p));
            // native_cost made a village search of its own, so the frame's village is selected
            // again for what follows.
            if (survey_village >= 0) call_village_select(survey_village);
            i16 score = s;
            // Only site values above 3 get the bonuses. Value 8 with no penalties starts at 32; a
            // region without own colonies makes it 48, a colonist 96, p = 10 with c = 1 adds 5,
            // and a goal here 16 more, 117 in all.
            if (v > 3) {
                score = static_cast<i16>(s + (own_here ? 0 : s >> 1));
                if (colonist) score = static_cast<i16>(score * 2);
                score = static_cast<i16>(score + (p >> c));
                if (goal_priority != 0) score = static_cast<i16>(score + 16);
            }
            // On equal scores the later tile wins, which is the one farther down, then farther
            // right.
            if (score >= best) {
                best = score;
                best_x = tx;
                best_y = ty;
                best_v = v;
            }
        }
    }
    // Covers both an empty search, where best_v is still 0, and a winning tile whose site value is
    // 0.
    if (best_v <= 0) return false;
    if (best_x == x && best_y == y)
        unit_set_orders(u, ORDERS_FOUND);
    else
        call_unit_set_ai_goto(ai_plan_unit, '2', best_x, best_y);
    return true;
}

// Joining a colony (rule 3); an ai_plan_next, AI_PLAN_GO_ON when no colony qualifies.
u16 join_colony() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const i16 region = ai_plan_get(AI_PLAN_REGION);
    // Units of specialty 27 may join any own colony in the region; the others need flag 0x10 on
    // the colony.
    const bool convert = unit_specialty(u) == 27;
    const i16 count = static_cast<i16>(ds_read16(COLONY_COUNT));
    i16 best = 9999, chosen = -1;
    for (i16 ci = 0; ci < count; ++ci) {
        const u16 c = static_cast<u16>(ci);
        if (colony_nation(c) != n) continue;
        if (land_region_of(colony_x(c), colony_y(c)) != region) continue;
        if (!convert && !(colony_ai_flags(c) & 0x10)) continue;
        // The town hall level is read from the selected colony, so the selection has to come
        // first.
        call_colony_select(ci);
        const i16 level = call_selected_colony_town_hall_level();
        const i16 people = colony_population(c);
        const i16 h = static_cast<i16>(
            distance(ai_plan_get(AI_PLAN_X), ai_plan_get(AI_PLAN_Y), colony_x(c), colony_y(c)) / 2);
        const i16 k = static_cast<i16>(level - people);
        // The lowest score wins. At distance 8, h is 4: a colony one short of its level scores 4,
        // one two short scores 8, and one already at its level also 8. Near colonies that are
        // almost full are thus preferred.
        const i16 score = static_cast<i16>(k > 0 ? k * h : 2 * h);
        const i16 there = call_unit_stack_total(call_unit_stack_at(colony_x(c), colony_y(c)), 2);
        // Colonists waiting on the tile count too: at level 3 a colony with four people and one
        // waiting is passed over.
        if (people + there >= level + 2) continue;
        if (score < best) {
            best = score;
            chosen = ci;
        }
    }
    if (chosen < 0) return AI_PLAN_GO_ON;
    const u16 c = static_cast<u16>(chosen);
    // Already in the colony: the moves are used up while the unit still stands on the map, and its
    // record is not used after the join. The result flag tells the planner that the unit has been
    // dealt with.
    if (colony_x(c) == unit_x(u) && colony_y(c) == unit_y(u)) {
        call_unit_use_up_moves(ai_plan_unit);
        call_colony_unit_join_unchecked(chosen, ai_plan_unit);
        ai_plan_set(AI_PLAN_RESULT, 1);
        return AI_PLAN_RETURN;
    }
    unit_set_plan_letter(u, '3');
    unit_set_orders(u, ORDERS_AI_GOTO);
    unit_set_target_x(u, colony_x(c));
    unit_set_target_y(u, colony_y(c));
    return AI_PLAN_TAIL;
}

// ---- the land specialists ----

u16 wagon_train() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const i16 own = ai_plan_get(AI_PLAN_OWN_COLONY);
    // An empty wagon looks for its home colony; a loaded one skips this block and goes to a
    // village.
    if (settler_byte(u, WAGON_LOADED) == 0) {
        if (own >= 0 && ai_plan_get(AI_PLAN_OWN_DISTANCE) == 0) {
            // Bit 0x80 marks a wagon without a home, which takes the colony it stands in and
            // therefore stays there.
            if (unit_home(u) & 0x80) unit_set_home(u, static_cast<u8>(own));
            if (unit_home(u) == own) {
                unit_set_plan_letter(u, 'U');
                return AI_PLAN_STAY;
            }
            return go_home(unit_home(u));
        }
        if (!(unit_home(u) & 0x80)) return go_home(unit_home(u));
        // A homeless wagon in the open adopts the nearest own colony if it lies in the same
        // region; with none there it is removed.
        if (own >= 0 && ai_plan_get(AI_PLAN_OWN_REGION) == ai_plan_get(AI_PLAN_REGION)) {
            unit_set_home(u, static_cast<u8>(own));
            return go_home(static_cast<u16>(own));
        }
        return delete_unit();
    }
    (void)n;
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    i16 best = 0x7FFF, chosen = -1;
    for (i16 vi = 0; vi < count; ++vi) {
        const u16 v = static_cast<u16>(vi);
        if (land_region_of(village_x(v), village_y(v)) != ai_plan_get(AI_PLAN_REGION)) continue;
        i16 d =
            distance(ai_plan_get(AI_PLAN_X), ai_plan_get(AI_PLAN_Y), village_x(v), village_y(v));
        // A capital counts as half as far, but at least 1: one 9 tiles away counts 4 and beats a
        // plain village at 5. On equal distances the first village in the table is kept.
        if (village_flags(v) & VILLAGE_CAPITAL) {
            d = static_cast<i16>(d / 2);
            if (d < 1) d = 1;
        }
        if (d < best) {
            best = d;
            chosen = vi;
        }
    }
    // With no village in the region the load has no buyer to reach, and the wagon is removed
    // together with it.
    if (chosen < 0) return delete_unit();
    const u16 v = static_cast<u16>(chosen);
    call_unit_set_ai_goto(ai_plan_unit, '4', village_x(v), village_y(v));
    return AI_PLAN_TAIL;
}

u16 treasure() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const i16 own = ai_plan_get(AI_PLAN_OWN_COLONY);
    if (own >= 0 && ai_plan_get(AI_PLAN_OWN_DISTANCE) == 0) {
        // The byte counts hundreds: 25 is worth 2500 gold, and 255, the most it can hold, 25500.
        const i32 amount = 100 * static_cast<i32>(settler_byte(u, TREASURE_VALUE));
        // Cashed in the power's own colony: a gain of gold, kept within the record's range.
        call_nation_add_gold(static_cast<i16>(n), amount);
        if (!ai_independence_declared()) {
            call_message_set_table_string(0, call_nation_adjective(static_cast<i16>(n)));
            call_message_set_table_string(1, ds_read16(static_cast<u16>(HOME_PORT_NAMES + 2 * n)));
            call_message_set_number(0, static_cast<u32>(amount));
            call_message_show_with_advisor(TEXT_LOOTFOREIGN, 2);
        }
        return delete_unit();
    }
    if (own >= 0 && ai_plan_get(AI_PLAN_OWN_REGION) == ai_plan_get(AI_PLAN_REGION)) {
        unit_set_home(u, static_cast<u8>(own));
        return go_home(static_cast<u16>(own));
    }
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    // Without an own colony in the region the treasure heads for the nearest other unit of its
    // power, provided that unit stands in the same region.
    const i16 other = call_unit_find_nearest_of_nation(static_cast<i16>(n), ai_plan_unit, x, y);
    if (other >= 0) {
        const u16 o = static_cast<u16>(other);
        // The coordinates are read as signed bytes, so a stored 255 becomes -1 and is no inner
        // tile.
        const i16 ox = static_cast<i8>(unit_x(o)), oy = static_cast<i8>(unit_y(o));
        if (call_map_is_inner_tile(ox, oy) &&
            land_region_of(ox, oy) == ai_plan_get(AI_PLAN_REGION)) {
            call_unit_set_ai_goto(ai_plan_unit, '!', ox, oy);
            return AI_PLAN_TAIL;
        }
    }
    if (call_ai_find_adjacent_enemy(x, y, n, 0) == static_cast<i16>(ds_read16(HUMAN_NATION)))
        return delete_unit();
    return AI_PLAN_GO_ON;
}

u16 missionary() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    // With no villages left there is nobody to convert, so the missionary becomes a plain colonist
    // and the planner goes on with it.
    if (count <= 0) {
        unit_set_type(u, UNIT_COLONISTS);
        return AI_PLAN_GO_ON;
    }
    const u16 human = ds_read16(HUMAN_NATION);
    i16 best = NO_SCORE, chosen = -1;
    for (i16 vi = 0; vi < count; ++vi) {
        const u16 v = static_cast<u16>(vi);
        if (land_region_of(village_x(v), village_y(v)) != ai_plan_get(AI_PLAN_REGION)) continue;
        const i16 tribe = static_cast<i16>(village_nation(v) - 4);
        if (village_mission(v) != VILLAGE_NO_MISSION && (village_mission(v) & 0x0F) == n) {
            // Only a rich power that outranks nobody it fears sends a second mission.
            const i16 selected_tribe = static_cast<i16>(ds_read16(SELECTED_TRIBE));
            // The rich case needs at least 2500 gold. The check that human is below 4 comes before
            // the rank table is indexed with it.
            if (!(nation_gold_field(n) > 2499 &&
                  call_tribe_alarm(tribe, static_cast<i16>(human)) <= 74 &&
                  (call_nation_relation(selected_tribe, static_cast<i16>(human)) & 0x20) &&
                  human < 4 &&
                  ds_read8(static_cast<u16>(AI_POWER_RANK + n)) <
                      ds_read8(static_cast<u16>(AI_POWER_RANK + human))))
                continue;
        }
        call_village_most_threatening_nation(vi, static_cast<u16>(ai_plan_frame_base - 136));
        // Alarmed tribes near by come first: alarm 60 at distance 5 gives 480 / 6 = 80, and 120 at
        // a capital. The added 1 keeps the division valid when the unit is on the village's tile.
        i16 score = static_cast<i16>(
            call_tribe_alarm(tribe, static_cast<i16>(n)) * 8 /
            (distance(ai_plan_get(AI_PLAN_X), ai_plan_get(AI_PLAN_Y), village_x(v), village_y(v)) +
             1));
        if (village_flags(v) & VILLAGE_CAPITAL) score = static_cast<i16>(score + (score >> 1));
        if (score > best) {
            best = score;
            chosen = vi;
        }
    }
    if (chosen < 0) {
        unit_set_type(u, UNIT_COLONISTS);
        return AI_PLAN_GO_ON;
    }
    const u16 v = static_cast<u16>(chosen);
    call_unit_set_ai_goto(ai_plan_unit, 'J', village_x(v), village_y(v));
    return AI_PLAN_TAIL;
}

// A settler's journey toward a far tile (letter "8"); an ai_plan_next.
u16 journey() {
    const u16 u = ai_plan_planned_unit();
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    u8 j = settler_byte(u, JOURNEY);
    // A set high bit means no direction has been drawn; the draw gives an index from 0 to 19,
    // which is kept until site_search resets it.
    if (j & 0x80) {
        j = static_cast<u8>(call_random_between(1, 20) - 1);
        settler_set_byte(u, JOURNEY, j);
    }
    // The table holds signed steps, stretched by four: a step of -3 becomes 12 tiles the other
    // way.
    const i16 dx = static_cast<i16>(4 * static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + j))));
    const i16 dy = static_cast<i16>(4 * static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + j))));
    i16 tx = static_cast<i16>(x + dx), ty = static_cast<i16>(y + dy);
    // While the delay runs the old target is kept; adding the offset to the present place would
    // push the target ahead with every step.
    if (unit_plan_letter(u) == '8' && settler_byte(u, DELAY) != 0) {
        tx = unit_target_x(u);
        ty = unit_target_y(u);
    }
    if (!call_map_is_inner_tile(tx, ty)) return AI_PLAN_GO_ON;
    // The presence grid has one cell for 4 by 4 tiles, 18 cells to a column: tile 21, 10 gives 5 *
    // 18 + 2 = 92. The range is checked before the read, and bit 0x02 or 0x04 rules the target
    // out.
    const i32 cell = (tx / 4) * 18 + ty / 4;
    if (cell < 0 || cell >= AI_PRESENCE_CELLS ||
        (ds_read8(static_cast<u16>(AI_PRESENCE_GRID + cell)) & 0x06))
        return AI_PLAN_GO_ON;
    if (land_region_of(tx, ty) != ai_plan_get(AI_PLAN_REGION)) return AI_PLAN_GO_ON;
    if (static_cast<i16>(call_ai_turn_map_owner_nation(tx, ty)) >= 0) return AI_PLAN_GO_ON;
    // The delay: the larger scaled offset, as a byte (252 for the offsets both negative).
    settler_set_byte(u, DELAY, static_cast<u8>(dy > dx ? dy : dx));
    // Setting out eases the pressure: a count of 20 falls to 12, so the next search may cover a
    // wider square. Counts of 8 or less stay, which avoids wrapping below zero.
    if (settler_byte(u, LOOKING) > 8)
        settler_set_byte(u, LOOKING, static_cast<u8>(settler_byte(u, LOOKING) - 8));
    call_unit_set_ai_goto(ai_plan_unit, '8', tx, ty);
    return AI_PLAN_TAIL;
}

} // namespace

// Tries a settler's choices in order: learn in a calm village next door, found a colony, join one,
// or become a pioneer in an own colony that has no room. AI_PLAN_GO_ON leaves the unit to the
// planner's later steps.
u16 ai_plan_settlers() {
    const u16 u = ai_plan_planned_unit();
    const u16 n = ai_plan_nation();
    const u8 type = unit_type(u);
    const i16 x = ai_plan_get(AI_PLAN_X), y = ai_plan_get(AI_PLAN_Y);
    const i16 village = ai_plan_get(AI_PLAN_VILLAGE);
    if (village >= 0 && ai_plan_get(AI_PLAN_VILLAGE_DISTANCE) == 1 &&
        call_unit_can_join_colony(ai_plan_unit) && ai_type_byte(type, AI_TYPE_ATTACK) < 2 &&
        type != UNIT_MISSIONARIES && type != UNIT_SCOUTS &&
        (unit_specialty(u) == UNIT_SPECIALTY_NONE || unit_specialty(u) == 25) &&
        !(village_flags(static_cast<u16>(village)) & 0x02) &&
        ai_plan_get(AI_PLAN_VILLAGE_TENSION) <= 63) {
        ai_plan_step_into_village(village_x(static_cast<u16>(village)),
                                  village_y(static_cast<u16>(village)));
        return AI_PLAN_TAIL;
    }
    // Read before the goals of this kind are cleared near the unit, since site_search still needs
    // the priority for its bonus.
    const i16 goal_priority = call_ai_goal_priority(n, x, y, 6);
    if (ai_plan_get(AI_PLAN_SETTLE_WISH)) call_ai_local_goals_clear_near(n, 6, x, y, 0);
    // Runs at most twice: the second pass has the settle wish set, so it ends either with a site
    // or with AI_PLAN_GO_ON.
    for (;;) {
        if (ai_plan_get(AI_PLAN_SETTLE_WISH) && site_search(goal_priority)) return AI_PLAN_TAIL;
        if (type != UNIT_COLONISTS || ai_plan_get(AI_PLAN_SETTLE_WISH)) return AI_PLAN_GO_ON;
        const u16 next = join_colony();
        if (next != AI_PLAN_GO_ON) return next;
        if (ai_plan_get(AI_PLAN_OWN_COLONY) >= 0 && ai_plan_get(AI_PLAN_OWN_DISTANCE) == 0) {
            unit_set_plan_letter(u, '=');
            unit_set_type(u, UNIT_PIONEERS);
            unit_set_tools(u, 20);
            call_unit_use_up_moves(ai_plan_unit);
            return AI_PLAN_TAIL;
        }
        if (ai_independence_declared()) return AI_PLAN_GO_ON;
        // A colonist that no colony takes in looks for a site of its own after all; once
        // independence is declared this is not tried.
        ai_plan_set(AI_PLAN_SETTLE_WISH, 1);
    }
}

// Hands wagons, treasures and missionaries to their own routines, calls idle scouts and pioneers
// back to a colony, and sends units with a settle wish on a journey. That wish may have been set
// earlier by ai_plan_settlers on the same frame.
u16 ai_plan_specialists() {
    const u16 u = ai_plan_planned_unit();
    switch (unit_type(u)) {
    case UNIT_WAGON_TRAIN: return wagon_train();
    case UNIT_TREASURE: return treasure();
    case UNIT_MISSIONARIES: {
        const u16 next = missionary();
        if (next != AI_PLAN_GO_ON) return next;
        break;
    }
    default: break;
    }
    // Read again because missionary() may just have turned the unit into colonists.
    const u8 type = unit_type(u);
    const i16 own = ai_plan_get(AI_PLAN_OWN_COLONY);
    if ((type == UNIT_SCOUTS || type == UNIT_PIONEERS) && ai_plan_get(AI_PLAN_REGION_STATE) == 0 &&
        own >= 0 && ai_plan_get(AI_PLAN_OWN_REGION) == ai_plan_get(AI_PLAN_REGION)) {
        call_unit_set_ai_goto(ai_plan_unit, 'N', colony_x(static_cast<u16>(own)),
                              colony_y(static_cast<u16>(own)));
        return AI_PLAN_TAIL;
    }
    if (!ai_plan_get(AI_PLAN_SETTLE_WISH)) return AI_PLAN_GO_ON;
    // A unit already under way keeps its target; journey() would otherwise restart its delay.
    if (unit_orders(u) == ORDERS_AI_GOTO) return AI_PLAN_TAIL;
    return journey();
}

// Orders a road on the present tile unless a village or a foreign colony is too near. A village
// bars it when it lies within its tribe's settlement class in tiles and the alarm quarter is 2 or
// lower; a higher alarm lifts that bar.
u16 ai_plan_pioneer_road() {
    const u16 u = ai_plan_planned_unit();
    const i16 village = ai_plan_get(AI_PLAN_VILLAGE);
    if (village >= 0) {
        const i16 tribe = static_cast<i16>(village_nation(static_cast<u16>(village)) - 4);
        if (call_tribe_settlement_class(tribe) >= ai_plan_get(AI_PLAN_VILLAGE_DISTANCE) &&
            ai_plan_get(AI_PLAN_ALARM_QUARTER) <= 2)
            return AI_PLAN_GO_ON;
    }
    const i16 any = ai_plan_get(AI_PLAN_ANY_COLONY);
    // Own colonies do not hinder the road; another power's does up to two tiles away.
    if (any >= 0 && colony_nation(static_cast<u16>(any)) != ai_plan_nation() &&
        ai_plan_get(AI_PLAN_ANY_DISTANCE) <= 2)
        return AI_PLAN_GO_ON;
    unit_set_orders(u, 9);
    unit_set_plan_letter(u, 'R');
    return AI_PLAN_TAIL;
}
