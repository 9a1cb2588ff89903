/*
 * Decides the next single step of a land unit or ship that has no better task. ai_plan_moves first
 * tries a call home and road work, then either keeps a go-to that is still running or hands over
 * to ai_plan_choose_step. That scores the eight neighbours with base_score, attack_term and
 * common_terms, and then either keeps the unit in place under a plan letter or orders the step.
 * All of them work on ai_plan_unit and share the plan frame, read through L and written through
 * ai_plan_set, so the frame must be filled for this unit first.
 */
#include "ai_unit_moves.h"

#include "ai_data.h"
#include "ai_plan_frame.h"
#include "ai_turn.h"
#include "ai_unit_plan.h"
#include "colony_record.h"
#include "fixes.h"
#include "glue_ai_enemies.h"
#include "glue_ai_goals.h"
#include "glue_ai_settlers.h"
#include "glue_ai_turn.h"
#include "glue_ai_unit_plan.h"
#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_combat.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "unit.h"

#include <cstdlib>

namespace {

// Both the score to beat and the penalty for a poor attack. Such an attack can still be chosen if
// its other terms lift it above -999 and no neighbour scores higher.
constexpr i16 NO_SCORE = -999;

u16 planned() {
    return static_cast<u16>(ai_plan_unit);
}
i16 L(ai_plan_local k) {
    return ai_plan_get(k);
}
i16 neighbour_x(i16 x, u16 d) {
    return static_cast<i16>(x + map_direction_dx(d));
}
i16 neighbour_y(i16 y, u16 d) {
    return static_cast<i16>(y + map_direction_dy(d));
}
// War needs bit 0x20 set and bit 0x40 clear, so a relation with both bits does not count.
bool at_war(i16 n, i16 m) {
    return (call_nation_relation(n, m) & 0x60) == 0x20;
}
i16 random_between(i16 lo, i16 hi) {
    return static_cast<i16>(call_random_between(static_cast<u16>(lo), static_cast<u16>(hi)));
}

// The home call of an armed land unit whose colony has too many soldiers.
bool home_call() {
    const u16 u = planned();
    const u8 type = unit_type(u);
    const u8 home = unit_home(u);
    // The index test matters as much as the 0x80 mark: a home beyond the colony count would read a
    // record that is not a colony.
    if (unit_type_is_ship(type) || ai_type_byte(type, AI_TYPE_ATTACK) < 2 || (home & 0x80) ||
        home >= static_cast<u16>(ds_read16(COLONY_COUNT)))
        return false;
    const i16 hx = colony_x(home), hy = colony_y(home);
    // The colony must lie in the unit's own land region, since the unit has to walk there.
    if (static_cast<i16>(call_map_land_region(hx, hy)) != L(AI_PLAN_REGION)) return false;
    if (!(colony_ai_flags(home) & 0x04)) return false;
    // Dragoons answer only if the colony is under threat; other armed land units answer whenever
    // the flag is set.
    if (type == UNIT_DRAGOONS && colony_threat(home) == 0) return false;
    // Clearing the flag lets one unit answer each call, so the next one planned does not set out
    // as well. The threat drops by one, but never below 0, where the byte would wrap to 255.
    colony_set_ai_flags(home, static_cast<u8>(colony_ai_flags(home) & ~0x04));
    if (colony_threat(home) != 0) colony_set_threat(home, static_cast<u8>(colony_threat(home) - 1));
    call_unit_set_ai_goto(ai_plan_unit, 'W', hx, hy);
    return true;
}

// A ship's patrol toward a random ocean tile; true when it starts one.
bool ship_patrol() {
    const u16 u = planned();
    // Bit 0x10 marks a ship that has already been sent on patrol. It gets no new one until a draw
    // of 0 out of 0 to 48 clears the mark, and even then only on a later step.
    if (unit_status(u) & 0x10) {
        if (random_between(0, 48) == 0) unit_set_status(u, static_cast<u8>(unit_status(u) & ~0x10));
        return false;
    }
    // An unmarked ship tries only when the draw from 0 to 16 gives 0. It tests a single random
    // tile and gives up if that one does not suit.
    if (random_between(0, 16) != 0) return false;
    const i16 tx = random_between(2, static_cast<i16>(static_cast<i16>(ds_read16(0x853A)) - 3));
    const i16 ty = random_between(2, static_cast<i16>(static_cast<i16>(ds_read16(0x853C)) - 3));
    // The target must be water in region 1, the only region ship steps may enter, and more than 7
    // away so that the trip is worth making.
    if (!call_map_is_water(tx, ty) || call_map_region(tx, ty) != 1 ||
        static_cast<i16>(call_map_distance_between(L(AI_PLAN_X), L(AI_PLAN_Y), tx, ty)) <= 7)
        return false;
    unit_set_status(u, static_cast<u8>(unit_status(u) | 0x10));
    call_unit_set_ai_goto(ai_plan_unit, 'D', tx, ty);
    return true;
}

bool both_roads(u8 own_road, i16 nx, i16 ny) {
    return own_road && (call_map_flags(nx, ny) & 0x0A);
}

// The base score of a step to the neighbour (one random draw).
i16 base_score(u16 d, i16 nx, i16 ny, i16 stack) {
    const u16 u = planned();
    const u8 type = unit_type(u);
    const u16 neighbour_terrain = call_map_terrain_type(nx, ny);
    const i16 moves = ai_terrain_byte(neighbour_terrain, 2);
    const i16 defence = ai_terrain_byte(neighbour_terrain, 3);
    // A river helps only in the even directions, and only when the plan's river value is set and
    // the neighbour has the river bit too.
    const bool river = L(AI_PLAN_RIVER) && (call_map_terrain(nx, ny) & 0x40) && d % 2 == 0;
    const u8 road = static_cast<u8>(L(AI_PLAN_ROAD));
    if (type == UNIT_SCOUTS) {
        i16 r = random_between(1, 8);
        if (river) return static_cast<i16>(r + 2);
        // Moving along a road costs a scout nothing. With a draw of 5 and a move cost of 2, a road
        // step scores 6 and open ground 5 - 6 = -1.
        if (road) return static_cast<i16>((call_map_flags(nx, ny) & 0x0A) ? r + 1 : r - 3 * moves);
        return static_cast<i16>(r - 3 * moves);
    }
    // With a wish to settle, the low four bits of the visibility byte guide the unit, and terrain
    // cost plays no part.
    if (L(AI_PLAN_SETTLE_WISH))
        return static_cast<i16>((random_between(1, 4) + (call_map_visibility(nx, ny) & 0x0F)) / 2);
    if (L(AI_PLAN_ON_SEA) || unit_nation_seen_by(u) > 15) {
        i16 r = random_between(1, 5);
        // Defensive terrain counts fourfold here, unless the unit would join units of its own
        // nation.
        const bool own_units =
            stack >= 0 && unit_nation(static_cast<u16>(stack)) == L(AI_PLAN_NATION);
        if (!own_units) r = static_cast<i16>(r + 4 * defence);
        return r;
    }
    i16 r = random_between(1, 3);
    const u8 uses = ai_type_byte(type, AI_TYPE_USES);
    // Types with use bits 0x30 look for cheap movement; the remaining types look at the defence
    // value of the terrain instead.
    if (uses & 0x30) {
        if (river || both_roads(road, nx, ny)) return static_cast<i16>(r + 1);
        return static_cast<i16>(r - 3 * moves);
    }
    // After independence is declared the sign turns: good defensive ground then costs three times
    // its value instead of adding it once.
    return static_cast<i16>(ai_independence_declared() ? r - 3 * defence : r + defence);
}

// Whether the planned unit may attack the occupant of the neighbour; doubles for a tribe whose
// relation has the grudge mark.
bool may_attack(i16 occupant, i16 nx, i16 ny, i16 stack, bool &doubled) {
    const u16 u = planned();
    const i16 n = L(AI_PLAN_NATION);
    doubled = false;
    if (occupant < 4) {
        if (ai_independence_declared() && ai_controller(static_cast<u16>(occupant)) != 0)
            return false;
        // Relation bit 0x40 forbids the attack unless a privateer is involved, either as the
        // planned unit or as the target.
        if ((call_nation_relation(n, occupant) & 0x40) && unit_type(u) != UNIT_PRIVATEER) {
            // With the fix on, the target must be a real stack led by a privateer and must not
            // stand in a colony.
            if (fix_enabled(FIX_PRIVATEER))
                return stack >= 0 && unit_type(static_cast<u16>(stack)) == UNIT_PRIVATEER &&
                       static_cast<i16>(call_map_colony_nation(nx, ny)) < 0;
            // The game's own rule reads the first unit of the stack, which for a tile without
            // units is the record before the table.
            const u8 first_type =
                ds_read8(static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * stack + UNIT_TYPE));
            return first_type == UNIT_PRIVATEER;
        }
        return true;
    }
    const i16 region = L(AI_PLAN_REGION);
    // A power without a colony in this region leaves the tribes there alone.
    if (region < 0 || ai_region_byte(AI_STATS_REGION_COLONIES, static_cast<u16>(n),
                                     static_cast<u16>(region)) == 0)
        return false;
    const bool grudge = (call_nation_relation(n, occupant) & 0x02) != 0;
    // Tribes are nations 4 and up, hence the minus 4. An alarm above 74 or the grudge bit is
    // enough, but only the grudge doubles the attack value.
    if (call_tribe_alarm(static_cast<i16>(occupant - 4), n) > 74 || grudge) {
        doubled = grudge;
        return true;
    }
    return false;
}

// The attack term for the neighbour; false when the neighbour is passed over.
bool attack_term(i16 nx, i16 ny, i16 stack, bool doubled, i16 &score) {
    const u16 u = planned();
    const u8 type = unit_type(u);
    const i16 n = L(AI_PLAN_NATION);
    u16 v = static_cast<u16>(call_unit_attack(ai_plan_unit, nx, ny, 0, 0));
    // An empty tile would give 0 units and a division by zero below; own is raised to 1 for the
    // same reason.
    i16 units = call_unit_stack_total(stack, 2);
    if (units < 1) units = 1;
    u16 strengths = 0;
    for (i16 s = stack, walked = 0; s >= 0 && walked < UNIT_WALK_MAX;
         s = call_unit_next_on_tile(s), ++walked)
        strengths =
            static_cast<u16>(strengths + ai_unit_type_byte(static_cast<u16>(s), AI_TYPE_STRENGTH));
    const u16 own = ai_type_byte(type, AI_TYPE_STRENGTH) ? ai_type_byte(type, AI_TYPE_STRENGTH) : 1;
    // Scales the attack value by the average strength of the stack against the unit's own.
    // Strengths 2 and 3 in two units give (5 + 1) / 2 = 3; with v = 8 and own = 2 that makes 24 /
    // 2 = 12, and a colony raises it to 36.
    v = static_cast<u16>(static_cast<u16>(static_cast<u16>((strengths + 1) / units) * v) / own);
    const bool colony = static_cast<i16>(call_map_colony_nation(nx, ny)) >= 0;
    const bool village = static_cast<i16>(call_map_village_nation(nx, ny)) >= 0;
    if (colony) v = static_cast<u16>(v * 3);
    if (village) v = static_cast<u16>(v * 2);
    // Artillery is kept for settlements: in the open its value is 0, which brings the penalty
    // below.
    if (type == UNIT_ARTILLERY && !colony && !village) v = 0;
    // Halves the value for the Tory power while the unit stands in its own colony, so it leaves
    // less readily.
    if (n == static_cast<i16>(ds_read16(AI_TORY_POWER)) && !colony && !village &&
        L(AI_PLAN_OWN_COLONY) >= 0 && L(AI_PLAN_OWN_DISTANCE) == 0)
        v = static_cast<u16>(v / 2);
    if ((ai_type_byte(type, AI_TYPE_USES) & 0x10) && L(AI_PLAN_REGION_STATE) == 4)
        v = static_cast<u16>(v * 3);
    if (doubled) v = static_cast<u16>(v * 2);
    // Foot soldiers and dragoons go for a colony only if the friendly total on the eight tiles
    // around it beats the defenders. The unit's own tile is one of these, so it counts itself.
    // Otherwise the neighbour is dropped altogether.
    if ((type == UNIT_SOLDIERS || type == UNIT_DRAGOONS) && colony) {
        const i16 defenders = call_unit_stack_total(stack, 11);
        if (defenders != 0) {
            i16 ours = 0;
            for (u16 k = 0; k < 8; ++k) {
                const i16 hx = neighbour_x(nx, k), hy = neighbour_y(ny, k);
                if (static_cast<i16>(call_map_unit_nation(hx, hy)) != n) continue;
                ours =
                    static_cast<i16>(ours + call_unit_stack_total(call_unit_stack_at(hx, hy), 11));
            }
            if (defenders >= ours) return false;
        }
    }
    // The cap keeps the term at 4000 or less, well within 16 bits.
    if (v >= 1000) v = 1000;
    // A land unit needs a value of at least 12. Ships skip this test and get at least 4 points.
    if (!unit_type_is_ship(type) && v <= 11)
        score = static_cast<i16>(score + NO_SCORE);
    else
        score = static_cast<i16>(score + 4 * (v > 1 ? v : 1));
    // Set even when the attack got the penalty, but not when the neighbour was dropped above.
    // ai_plan_choose_step uses it to decide on staying put with letter 'F'.
    ai_plan_set(AI_PLAN_ATTACK_SEEN, 1);
    return true;
}

// The terms of every scored neighbour (free, own or attacked).
void common_terms(u16 d, i16 nx, i16 ny, i16 &score) {
    const u16 u = planned();
    const u8 type = unit_type(u);
    const i16 n = L(AI_PLAN_NATION), x = L(AI_PLAN_X), y = L(AI_PLAN_Y);
    const bool ship = unit_type_is_ship(type);
    const u8 last = unit_direction(u);
    if (last < 8) {
        // Turning costs twice the square of the turn, measured the short way round the eight
        // directions. From 7 to 0 the difference is 7, so kk is 1 and the cost 2; reversing gives
        // kk = 4 and costs 32.
        const i16 k = static_cast<i16>(std::abs(static_cast<i16>(last) - static_cast<i16>(d)));
        const i16 kk = k < 5 ? k : static_cast<i16>(8 - k);
        score = static_cast<i16>(score - 2 * kk * kk);
    }
    for (u16 k = 0; k < 8; ++k) {
        const i16 hx = neighbour_x(nx, k), hy = neighbour_y(ny, k);
        const i16 m = static_cast<i16>(call_map_unit_nation(hx, hy));
        // An unarmed unit loses 10 points for each armed enemy beside the tile it would enter.
        if (m >= 0 && m != n && at_war(n, m) && ai_type_byte(type, AI_TYPE_ATTACK) == 0)
            for (i16 s = call_unit_stack_at(hx, hy), walked = 0; s >= 0 && walked < UNIT_WALK_MAX;
                 s = call_unit_next_on_tile(s), ++walked)
                if (ai_unit_type_byte(static_cast<u16>(s), AI_TYPE_ATTACK) != 0)
                    score = static_cast<i16>(score - 10);
        if (ship) {
            const i16 c = call_colony_at(hx, hy);
            // An enemy colony beside the tile endangers cargo, so the cost grows with the holds in
            // use and an empty ship ignores it. Building 1 and one artillery give 20 + 30 = 50,
            // which is 150 for three used holds.
            if (c >= 0 && at_war(n, colony_nation(static_cast<u16>(c)))) {
                i16 w = 0;
                if (call_colony_has_building(c, 2))
                    w = 40;
                else if (call_colony_has_building(c, 1))
                    w = 20;
                for (i16 s = call_unit_stack_at(hx, hy), walked = 0;
                     s >= 0 && walked < UNIT_WALK_MAX; s = call_unit_next_on_tile(s), ++walked)
                    if (unit_type(static_cast<u16>(s)) == UNIT_ARTILLERY)
                        w = static_cast<i16>(w + 30);
                score = static_cast<i16>(score - w * unit_holds_used(u));
            }
        }
    }
    i16 cx = nx, cy = ny;
    // An exploring unit is judged by the area four tiles ahead instead of the next tile, so the
    // loop at the end also counts unseen tiles there.
    if (L(AI_PLAN_EXPLORE)) {
        cx = static_cast<i16>(x + 4 * map_direction_dx(d));
        cy = static_cast<i16>(y + 4 * map_direction_dy(d));
        if (call_map_is_inner_tile(cx, cy) && !call_map_is_water(cx, cy)) {
            // The presence grid has one byte per block of 4 by 4 tiles, 18 to a column: x = 10, y
            // = 23 is cell 2 * 18 + 5 = 41. A cell of 0 earns the 8 points.
            const i32 cell = (cx / 4) * 18 + cy / 4;
            if (cell >= 0 && cell < AI_PRESENCE_CELLS &&
                ds_read8(static_cast<u16>(AI_PRESENCE_GRID + cell)) == 0)
                score = static_cast<i16>(score + 8);
        }
    }
    // In the half of the map with the higher x, ships lean toward directions 5 to 7.
    if (ship && x > static_cast<i16>(ds_read16(0x853A)) / 2 && d >= 5)
        score = static_cast<i16>(score + 4);
    for (u16 k = 0; k < 8; ++k) {
        const i16 hx = neighbour_x(cx, k), hy = neighbour_y(cy, k);
        if (!call_map_is_inner_tile(hx, hy)) continue;
        // The seen marks take one bit per power from 0x10 up, so nation 2 tests 0x40; nations from
        // 4 on have no such bit. Unseen water attracts ships only.
        if (n < 4 && !(call_map_visibility(hx, hy) & (0x10 << n)) &&
            (!call_map_is_water(hx, hy) || ship))
            score = static_cast<i16>(score + 2);
        if (static_cast<i16>(call_map_unit_nation(hx, hy)) >= 0)
            score = static_cast<i16>(score - 2);
        if (L(AI_PLAN_SETTLE_WISH))
            score = static_cast<i16>(score + ai_terrain_byte(call_map_terrain_type(hx, hy), 5));
    }
}

bool foreign_colony_beside(i16 x, i16 y, i16 n) {
    for (u16 k = 0; k < 8; ++k) {
        const i16 c =
            static_cast<i16>(call_map_colony_nation(neighbour_x(x, k), neighbour_y(y, k)));
        if (c >= 0 && c != n) return true;
    }
    return false;
}

} // namespace

u16 ai_plan_choose_step() {
    const u16 u = planned();
    const u8 type = unit_type(u);
    const bool ship = unit_type_is_ship(type);
    const i16 n = L(AI_PLAN_NATION), x = L(AI_PLAN_X), y = L(AI_PLAN_Y);
    const i16 e = call_ai_find_adjacent_enemy(x, y, static_cast<u16>(n), 1);
    // Exploring is on while no enemy is adjacent. The branches below turn it off for ships after
    // independence, and on for unarmed land units that an enemy has come close to.
    ai_plan_set(AI_PLAN_EXPLORE, e < 0 ? 1 : 0);
    if (ship) {
        if (ai_independence_declared()) {
            // Only a ship with settlers or soldiers in its plan, and no landing flags, may start a
            // patrol. The patrol sets its own go-to, so no neighbour is scored then.
            ai_plan_set(AI_PLAN_EXPLORE, 0);
        } else if (L(AI_PLAN_EXPLORE) && L(AI_PLAN_SETTLERS) + L(AI_PLAN_SOLDIERS) > 0 &&
                   L(AI_PLAN_LANDING_FLAGS) == 0) {
            if (ship_patrol()) return AI_PLAN_TAIL;
        }
    } else if (e >= 0 && ai_type_byte(type, AI_TYPE_ATTACK) == 0) {
        ai_plan_set(AI_PLAN_EXPLORE, 1);
    }
    const bool armed_land = !ship && ai_type_byte(type, AI_TYPE_ATTACK) >= 2;
    i16 best = NO_SCORE;
    u16 direction = 8;
    for (u16 d = 0; d < 8; ++d) {
        const i16 nx = neighbour_x(x, d), ny = neighbour_y(y, d);
        if (!call_map_is_inner_tile(nx, ny)) continue;
        const u16 terrain = call_map_terrain_type(nx, ny);
        // Terrain types 25 and 26 are water. Ships need water in region 1 and land units need
        // land, so the two kinds never share a candidate tile.
        const bool land = terrain != 25 && terrain != 26;
        if (ship ? (land || call_map_region(nx, ny) != 1) : !land) continue;
        // The byte goes through a signed type so that 255 becomes -1 and reads as no occupant.
        const i16 occupant = static_cast<i16>(static_cast<i8>(call_map_occupant_nation(nx, ny)));
        const i16 stack = call_unit_stack_at(nx, ny);
        // From the sea, a land unit does not step onto a tile that holds another nation's units,
        // not even to attack.
        if (!ship && L(AI_PLAN_ON_SEA) && stack >= 0 && unit_nation(static_cast<u16>(stack)) != n)
            continue;
        i16 score = base_score(d, nx, ny, stack);
        if (terrain == 26) score = static_cast<i16>(score - 16);
        const i16 colony_owner = static_cast<i16>(call_map_colony_nation(nx, ny));
        if (armed_land && colony_owner >= 0) {
            if (colony_owner == n) {
                // The flags come from the colony stored in the plan, and only the first match of
                // 0x40, 0x04 and 0x10 counts.
                const u8 flags = L(AI_PLAN_OWN_COLONY) >= 0
                                     ? colony_ai_flags(static_cast<u16>(L(AI_PLAN_OWN_COLONY)))
                                     : 0;
                score = static_cast<i16>(score + ((flags & 0x40)   ? 10
                                                  : (flags & 0x04) ? 6
                                                  : (flags & 0x10) ? 3
                                                                   : 0));
            } else {
                score = static_cast<i16>(score + 16);
            }
        }
        bool attack = false;
        const i16 owner = static_cast<i16>(call_ai_turn_map_owner_nation(nx, ny));
        // Occupants from 0 to 11 other than the unit's own nation turn the step into an attack. If
        // the unit is unarmed or may not attack, the neighbour is skipped; any other tile is
        // scored as a plain move.
        if ((stack >= 0 || owner >= 0) && occupant != n && occupant >= 0 && occupant < 12) {
            bool doubled = false;
            if (ai_type_byte(type, AI_TYPE_ATTACK) == 0 ||
                !may_attack(occupant, nx, ny, stack, doubled))
                continue;
            if (!attack_term(nx, ny, stack, doubled, score)) continue;
            attack = true;
        }
        common_terms(d, nx, ny, score);
        // A tie keeps the lower direction. The flag is rewritten with each new best, so it
        // describes the chosen neighbour and not just any attack that was considered.
        if (score > best) {
            best = score;
            direction = d;
            ai_plan_set(AI_PLAN_ATTACK_CHOSEN, attack ? 1 : 0);
        }
    }
    ai_plan_set(AI_PLAN_BEST, best);
    // With 2 movement points or fewer left, the attack waits: direction 8 keeps the unit where it
    // is.
    if (L(AI_PLAN_ATTACK_CHOSEN) &&
        static_cast<i16>(call_unit_movement_points(ai_plan_unit)) - unit_moves_used(u) <= 2)
        direction = 8;
    // Without an attack the unit may have a reason to stay, tried in this order: garrison, goal of
    // kind 0, goal of kind 2, watch on a foreign colony. The first that fits returns before any
    // step is ordered.
    if (!L(AI_PLAN_ATTACK_CHOSEN)) {
        const u8 uses = ai_type_byte(type, AI_TYPE_USES);
        const bool in_own = L(AI_PLAN_OWN_COLONY) >= 0 && L(AI_PLAN_OWN_DISTANCE) == 0;
        if (L(AI_PLAN_GARRISON)) {
            const u16 c = static_cast<u16>(L(AI_PLAN_OWN_COLONY));
            // One fewer defender is wanted once this unit stays, so units planned later are not
            // all held back. The garrison value must only be set together with an own colony,
            // whose index is used unchecked here.
            colony_set_defenders_wanted(c, static_cast<u8>(colony_defenders_wanted(c) - 1));
            unit_set_plan_letter(u, 'G');
            return AI_PLAN_STAY;
        }
        if ((uses & 0x01) && !in_own) {
            const i16 p = call_ai_goal_priority(static_cast<u16>(n), x, y, 0);
            // Holds the goal tile only while the stack is no larger than one unit, so further
            // units move on.
            if (p >= 1 && p <= 4 && call_unit_stack_total(ai_plan_unit, 2) <= 1) {
                unit_set_plan_letter(u, 'B');
                return AI_PLAN_STAY;
            }
        }
        if ((uses & 0x04) && call_ai_goal_priority(static_cast<u16>(n), x, y, 2) != 0 &&
            call_unit_stack_total(ai_plan_unit, 2) <= 1) {
            unit_set_plan_letter(u, 'e');
            return AI_PLAN_STAY;
        }
        // First and last on the tile at once means the unit stands there alone.
        if (armed_land && call_unit_first_on_tile(ai_plan_unit) == ai_plan_unit &&
            call_unit_last_on_tile(ai_plan_unit) == ai_plan_unit && L(AI_PLAN_ATTACK_SEEN) &&
            foreign_colony_beside(x, y, n)) {
            unit_set_plan_letter(u, 'F');
            return AI_PLAN_STAY;
        }
    }
    unit_set_plan_letter(u, '9');
    // A stored 8 also lifts the turning cost on the next step, since common_terms ignores last
    // directions of 8.
    unit_set_direction(u, static_cast<u8>(direction));
    ai_plan_set(AI_PLAN_DIRECTION, static_cast<i16>(direction));
    if (direction == 8) return AI_PLAN_STAY;
    const i16 nx = neighbour_x(x, direction), ny = neighbour_y(y, direction);
    if (!call_map_is_inner_tile(nx, ny)) return AI_PLAN_TAIL;
    // Orders 12 make ai_unit_turn carry out this one step. Unlike orders 11, they do not exempt
    // the unit from planning, so the next step is weighed afresh.
    unit_set_orders(u, 12);
    unit_set_target_x(u, static_cast<u8>(nx));
    unit_set_target_y(u, static_cast<u8>(ny));
    return AI_PLAN_TAIL;
}

u16 ai_plan_moves(bool home) {
    const u16 u = planned();
    // The call home comes first because it replaces the orders, which would otherwise be tested
    // below.
    if (home && home_call()) return AI_PLAN_TAIL;
    if (unit_type(u) == UNIT_PIONEERS && !L(AI_PLAN_SETTLE_WISH) &&
        call_ai_plan_pioneer_road() == AI_PLAN_TAIL)
        return AI_PLAN_TAIL;
    const u8 orders = unit_orders(u);
    const bool on_target = unit_x(u) == unit_target_x(u) && unit_y(u) == unit_target_y(u);
    // A unit that has orders 0, 5, 6 or 10, or has reached its go-to target, is free for a new
    // step.
    if (orders == 0 || orders == 5 || orders == 6 || orders == 10 || (orders == 11 && on_target))
        return ai_plan_choose_step();
    // A unit with other orders is stopped only by an adjacent foreign nation; otherwise its orders
    // stay as they are and are carried out.
    if (call_map_find_adjacent_foreign_nation(L(AI_PLAN_X), L(AI_PLAN_Y), L(AI_PLAN_NATION)))
        return ai_plan_choose_step();
    return AI_PLAN_TAIL;
}
