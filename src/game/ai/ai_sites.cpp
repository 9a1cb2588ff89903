/*
 * Rates how much a computer power wants another colony, and picks the settler of a stack and the
 * tile it should step to. A unit's founding score is the sum of a penalty of 0 or less, the worth
 * of its region and the expansion score of the power. The expansion score also decides whether
 * waiting softens the penalty. It reads the AI_STATS counts and AI_FLAGGED_COLONIES, so these must
 * be up to date before a call. Where a strategy applies, it has the last word on the expansion
 * score and on the penalty.
 */
#include "ai_sites.h"

#include "ai_data.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "glue_ai_sites.h"
#include "glue_ai_unit_plan.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "map.h"
#include "unit.h"

#include <algorithm>

i16 ai_nation_expansion_score(u16 power) {
    if (static_cast<i16>(ds_read16(COLONY_COUNT)) > 47) return 0;
    const i16 k = ds_read8(static_cast<u16>(AI_STATS_COLONIES + power));
    // A power with no colonies, or with none counted in AI_FLAGGED_COLONIES, gets a flat 8. Like
    // the 0 above, it bypasses the strategy at the end.
    if (k == 0 || ds_read8(static_cast<u16>(AI_FLAGGED_COLONIES + power)) == 0) return 8;
    const i16 t = static_cast<i8>(ds_read8(static_cast<u16>(AI_LEADER_TRAITS + 3 * power + 1)));
    const i16 colonists = ds_read8(static_cast<u16>(AI_STATS_COLONISTS + power));
    // A saved expansion trait of 4 would divide by zero: divide by 1 then.
    i16 divisor = static_cast<i16>(4 - t);
    if (divisor == 0) divisor = 1;
    const i16 m = static_cast<i16>((colonists - k) / divisor);
    const i16 h = static_cast<i16>(ds_read8(static_cast<u16>(AI_STATS_SHIP_HOLDS + power)) / 2);
    const i16 d = static_cast<i16>(m - h);
    // Moves the wish halfway from the colonist surplus m to the ship room h, rounding toward h.
    // With m = 6 and h = 3, s is 6 - 2 = 4; with m = 2 and h = 5, s is 2 + 2 = 4.
    i16 s = m;
    if (d > 0)
        s = static_cast<i16>(m - (d + 1) / 2);
    else if (d < 0)
        s = static_cast<i16>(m + (1 - d) / 2);
    const i16 p = static_cast<i16>(ds_read16(static_cast<u16>(AI_STATS_POPULATION + 2 * power)));
    // A small population costs at least 2 points per colony: p = 5, t = 0 and k = 3 add 3 * (5 -
    // 8) = -9.
    if (p < 7 - 3 * t) s = static_cast<i16>(s + k * (p + 3 * t - 8));
    if (ai_strategy_applies(static_cast<int>(power))) {
        // Cut to 0 before scaling, so the strategy is never handed a negative score.
        i32 v = std::max<i32>(s, 0);
        const i32 rate = ai_knob_value(static_cast<int>(power), AI_KNOB_SETTLE_RATE);
        if (rate != 100) v = v * rate / 100;
        v = ai_strategy_decide(static_cast<int>(power), AI_DECIDE_EXPANSION_SCORE,
                               static_cast<int>(v), 0, 0);
        return static_cast<i16>(v < 0 ? 0 : v);
    }
    return s < 0 ? 0 : s;
}

i16 ai_unit_colony_founding_modifier(u16 power, i16 unit, i16 region) {
    const u16 u = static_cast<u16>(unit);
    i16 b = 0;
    if (ds_read8(static_cast<u16>(AI_STATS_COLONIES + power)) != 0) {
        const i16 c =
            call_colony_find_nearest(unit_x(u), unit_y(u), static_cast<i16>(power), region);
        if (c < 0) {
            b = 2;
        } else {
            i32 spacing = ai_knob_value(static_cast<int>(power), AI_KNOB_COLONY_SPACING);
            if (spacing == 0) spacing = 1;
            // With a spacing of 4, distance 3 gives 0 - 1 = -1 and distance 8 gives 2 - 1 = 1.
            b = static_cast<i16>(static_cast<i16>(ds_read16(NEAREST_DISTANCE)) / spacing - 1);
        }
    }
    switch (unit_type(u)) {
    case UNIT_PIONEERS: b = static_cast<i16>(b + 2); break;
    case UNIT_SOLDIERS: b = static_cast<i16>(b - 2); break;
    case UNIT_DRAGOONS: b = static_cast<i16>(b - 3); break;
    case UNIT_COLONISTS:
        b = static_cast<i16>(b - 4);
        if (call_specialty_is_expert(unit_specialty(u)) == 0) b = static_cast<i16>(b + 2);
        if (unit_specialty(u) == 27) b = static_cast<i16>(b - 20);
        break;
    default: break;
    }
    if (call_ai_nation_expansion_score(power) != 0) {
        // While the power still wants colonies, the penalty shrinks by one point for every 16
        // turns since the turn number kept at +70 of its record.
        const i16 since = static_cast<i16>(
            ai_turn_number() -
            static_cast<i16>(ds_read16(static_cast<u16>(0x8808 + 316 * power + 70))));
        b = static_cast<i16>(b + (since >> 4));
    }
    // Distance and waiting can offset the deductions for the unit's type, but never turn into a
    // bonus.
    i16 result = std::min<i16>(b, 0);
    if (ai_strategy_applies(static_cast<int>(power))) {
        const int v = ai_strategy_decide(static_cast<int>(power), AI_DECIDE_SITE_MODIFIER, result,
                                         unit, region);
        result = static_cast<i16>(v < 0 ? v : 0);
    }
    return result;
}

i16 ai_unit_colony_founding_score(u16 power, i16 unit) {
    const u16 u = static_cast<u16>(unit);
    const i16 r = static_cast<i16>(call_map_land_region(unit_x(u), unit_y(u)));
    i16 f = call_ai_unit_colony_founding_modifier(power, unit, r);
    if (r >= 0) f = static_cast<i16>(f + call_ai_region_colony_score(power, r));
    const i16 sum = static_cast<i16>(f + call_ai_nation_expansion_score(power));
    return sum < 1 ? 0 : sum;
}

i16 unit_stack_find_settler(i16 unit) {
    i16 taken = -1;
    // The step limit ends the walk even if the chain of units loops. The highest type number wins,
    // and the first unit found wins a tie.
    for (i16 u = unit, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked) {
        const u8 type = unit_type(static_cast<u16>(u));
        if (!(ai_type_byte(type, AI_TYPE_USES) & 0x40)) continue;
        if (taken < 0 || type > unit_type(static_cast<u16>(taken))) taken = u;
    }
    return taken;
}

u16 ai_settler_best_direction(u16 power, i16 x, i16 y, u16 wide, u16 artillery) {
    i16 best = -1;
    u16 result = 8;
    for (u16 j = 0; j <= 8; ++j) {
        const i16 tx = static_cast<i16>(x + map_direction_dx(j));
        const i16 ty = static_cast<i16>(y + map_direction_dy(j));
        const i16 o = static_cast<i16>(call_map_owner_nation(tx, ty));
        bool allowed = o < 0;
        // A tile of the power's own, outside settlements, is open only if it holds a single unit
        // and exactly one of that unit and the newcomer is artillery.
        if (!allowed && o == static_cast<i16>(power) &&
            static_cast<i16>(call_map_settlement_nation(tx, ty)) < 0) {
            const i16 first = call_unit_stack_at(tx, ty);
            if (first >= 0 && call_unit_stack_total(first, 2) == 1) {
                const u16 lone_artillery = unit_type(static_cast<u16>(first)) == UNIT_ARTILLERY;
                allowed = lone_artillery != (artillery != 0 ? 1u : 0u);
            }
        }
        if (!call_map_is_inner_tile(tx, ty) || call_map_is_water(tx, ty) || !(allowed || j == 8))
            continue;
        // Without wide this terrain value is the whole score, because the loop below then adds
        // nothing.
        i16 score = ai_terrain_byte(call_map_terrain_type(tx, ty), 3);
        for (u16 k = 0; k < 8; ++k) {
            const i16 nx = static_cast<i16>(tx + map_direction_dx(k));
            const i16 ny = static_cast<i16>(ty + map_direction_dy(k));
            if (!call_map_is_inner_tile(nx, ny) || call_map_is_water(nx, ny) ||
                static_cast<i16>(call_map_unit_nation(nx, ny)) >= 0)
                continue;
            const u8 occupant = call_map_occupant_nation(nx, ny);
            if (occupant < 4 && ai_controller(occupant) == 0) {
                if (!wide) continue;
                if (call_nation_relation(static_cast<i16>(power), occupant) & 0x40) continue;
            }
            if (!wide) continue;
            // The region is that of the candidate tile, so each neighbour that counts adds the
            // same 16 * a; with a = 2, five of them add 160.
            const i16 region = static_cast<i16>(call_map_land_region(tx, ty));
            const i16 a = region < 0 ? 0 : call_ai_region_colony_score(power, region);
            score = static_cast<i16>(score + 16 * a + (call_map_visibility(nx, ny) & 0x0F));
        }
        // A tie keeps the lower direction. Staying is tried last, so it needs a strictly better
        // score, or no other tile that qualifies.
        if (score > best) {
            best = score;
            result = j;
        }
    }
    return result;
}
