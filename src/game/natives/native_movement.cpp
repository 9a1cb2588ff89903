/*
 * Chooses and carries out a native unit's next step by scoring each direction up to NATIVE_STAY
 * and taking the best. One planner holds the facts about the unit, its home village and the
 * nearest colony; it must be filled before scoring starts, since the attack, target and colony
 * terms all read it. The flags of the winning candidate then decide whether the unit attacks,
 * visits, heads for a colony or stays. The planner's hostile and attack_seen change while scoring
 * runs, so an earlier direction can alter a later score and the order of directions matters.
 * Staying is scored last and also equips a brave in a village of its own tribe.
 */
#include "native_movement.h"

#include "colony_record.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_native_movement.h"
#include "glue_path_coarse.h"
#include "glue_random.h"
#include "glue_unit_actions.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "map_layers.h"
#include "names.h"
#include "natives_needs.h"
#include "natives_text.h"
#include "tribe_record.h"
#include "tribe_relations.h"
#include "unit.h"
#include "unit_query.h"
#include "village_record.h"
#include "village_table.h"

#include <algorithm>

namespace {

// The numeric order carries meaning: ships are tested as the range 13 to 18, and take_up_arms adds
// 1 for muskets and 2 for horses, so type 19 becomes 20, 21 or, with both, 22.
enum : u8 {
    TYPE_COLONIST = 0,
    TYPE_SOLDIER = 1,
    TYPE_PIONEER = 2,
    TYPE_MISSIONARY = 3,
    TYPE_DRAGOON = 4,
    TYPE_SCOUT = 5,
    TYPE_TREASURE = 10,
    TYPE_ARTILLERY = 11,
    TYPE_WAGON = 12,
    TYPE_SHIP_FIRST = 13,
    TYPE_SHIP_LAST = 18,
    TYPE_BRAVES = 19,
    TYPE_MOUNTED_BRAVES = 21,
};
constexpr u16 STACK_ALL_UNITS = 2; // unit_stack_total's kind: every unit of the stack
// At 128 the home village's tension alone makes the unit hostile; 32 is enough on an occupied tile
// without a settlement, once score_attack has passed its calm test.
constexpr i16 TENSION_HOSTILE = 128;
constexpr i16 TENSION_RESTLESS = 32;
constexpr i16 HORSES_TO_MOUNT = 25;
constexpr u16 ADVISOR_FOREIGN = 1;
constexpr u16 DEBUG_SCORE_COLOUR = 15;
constexpr u8 FLAGS_ROAD_OR_SETTLEMENT = MAP_FLAG_ROAD | MAP_FLAG_SETTLEMENT;
constexpr u16 TURN_STATE_ATTACKED = 1;
// Tested before an attack and not written here: a tribe in this state with a power holds its
// attack and the unit stays.
constexpr u16 TURN_STATE_MET = 2;
constexpr u16 ONE_MOVE = 3; // movement points count thirds

// The range test comes first, so a tribe's number or -1 cast to u16 does not reach the controller
// lookup.
bool human_power(i16 n) {
    return n >= 0 && n <= 3 && player_controller(static_cast<u16>(n)) == PLAYER_HUMAN;
}

// Integer division rounding down, as the game's arithmetic shifts do.
i16 floor_div(i16 a, i16 b) {
    i16 q = static_cast<i16>(a / b);
    // C++ division drops toward zero, so a negative inexact quotient needs one less: -25 / 2 gives
    // -12 with a remainder, and the result is -13.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// What the planner knows of the unit and its surroundings for one call.
struct planner {
    i16 unit, x, y, nation, tribe;
    u8 flags0, terrain0;
    bool adjacent;
    // The nation found by the neighbour search at the unit's own tile; above 3 it is not a
    // European power and has no alarm term.
    i16 adjacent_nation;
    i16 region;
    bool debug;
    i16 colony; // the nearest colony in the region, -1 none
    // Meaningful only while colony is not -1; without a colony the position stays 0 and
    // colony_nation is -1.
    i16 qx, qy, colony_nation;
    // near repeats home when the village lies in the unit's region and is -1 otherwise, which
    // switches off the pull toward home.
    i16 home, hx, hy, near;
    i16 elapsed;
    // Distance from the home village to the nearest colony, or -1 when there is none or it is too
    // far for its size to matter.
    i16 colony_near;
    i16 pressure_power, pressure;
    bool any_angry;
    i16 soldier_bonus;
    // Set once a direction is accepted as an attack and kept for the rest of the call; the stay
    // candidate reads it.
    bool attack_seen;
    u16 hostile; // one variable for the whole call, as the game keeps it
};

i16 alarm(const planner &p, i16 n) {
    return static_cast<i16>(call_tribe_alarm(p.tribe, n));
}

// Indexes one byte per power, so n must be a real power. Callers test colony_near >= 0 first,
// which guarantees that colony_nation has been set.
i16 colonists(i16 n) {
    return ds_read8(static_cast<u16>(NATIONS_COLONISTS + n));
}

// Armed European units (not ships, attack 2 or more) beside the home village.
void home_pressure(planner &p) {
    p.pressure = 0;
    // The pressure is summed over all powers, but the power named is the last one that added to it
    // in direction order.
    p.pressure_power = -1;
    for (u16 d = 0; d < 8; ++d) {
        const i16 tx = static_cast<i16>(p.hx + map_direction_dx(d));
        const i16 ty = static_cast<i16>(p.hy + map_direction_dy(d));
        if (call_map_is_water(tx, ty)) continue;
        // Kept unsigned, so a negative "nobody" reads as 128 or more and drops out with the tribes
        // in the one test below.
        const u8 o = call_map_occupant_nation(tx, ty);
        if (o > 3) continue;
        i16 count = 0;
        // The walked count ends the loop even if the unit chain were linked into a circle.
        for (i16 s = static_cast<i16>(call_unit_stack_at(tx, ty)), walked = 0;
             s >= 0 && walked < UNIT_WALK_MAX; s = unit_next(static_cast<u16>(s)), ++walked) {
            const u8 type = unit_type(static_cast<u16>(s));
            if ((type < TYPE_SHIP_FIRST || type > TYPE_SHIP_LAST) &&
                unit_type_record_attack(type) >= 2)
                ++count;
        }
        const i16 c = static_cast<i16>(call_colony_at(tx, ty));
        // A colony's garrison is discounted by a quarter of its population: 3 armed units in a
        // colony of 10 count as 3 - 2 = 1.
        if (c >= 0) count = static_cast<i16>(count - colony_population(static_cast<u16>(c)) / 4);
        // A tile whose discount exceeds its units adds nothing, so it cannot cancel the pressure
        // from another tile.
        if (count < 1) continue;
        p.pressure = static_cast<i16>(p.pressure + count);
        p.pressure_power = o;
    }
}

// The colony term of a calm tribe: the nearer the colony, the more it draws.
i16 colony_draw(const planner &p, i16 md) {
    // Twelve tiles or more give no draw, which also keeps the factor 12 - md positive.
    if (md >= 12) return 0;
    const i16 q =
        static_cast<i16>(call_percent_quarter(static_cast<u16>(alarm(p, p.colony_nation))));
    // The + 1 keeps some draw at q = 0. With q = 2 and md = 4 the result is 3 * 8 / 4 = 6.
    return static_cast<i16>(((q + 1) * (12 - md)) / 4);
}

// What is known of one tile, built anew for each direction. o is the nation holding the tile, un
// that of its units and sn that of its settlement, negative when there is none; dh is the distance
// to the home village.
struct candidate {
    i16 tx, ty;
    i8 o;
    i16 un, sn;
    u8 fl, tr;
    i16 sr;
    u16 flags;
    bool angry_land;
    i16 tension;
    i16 dh;
};

// The attack rules for a tile with another nation's units or settlement. False: skip it.
bool score_attack(planner &p, candidate &c, i16 &w) {
    if (c.o > 3) return false;
    // The cap limits the final alarm term, a - 50, to at most +50.
    const i16 a = std::min<i16>(alarm(p, c.o), 100);
    const bool alone = call_unit_stack_total(p.unit, STACK_ALL_UNITS) == 1;
    // killable lets a unit attack without being hostile, treasure is what a calm unit needs in
    // addition, and guarded shuts off the chance of raiding a lone wagon.
    bool killable = false, guarded = false, treasure = false;
    if (c.un >= 0) {
        const u16 terrain = call_map_terrain_type(c.tx, c.ty);
        w = static_cast<i16>(w + 4 * ds_read8(static_cast<u16>(NAMES_TERRAIN_RECORDS +
                                                               NAMES_TERRAIN_RECORD_SIZE * terrain +
                                                               TERRAIN_DEFENCE)));
        for (i16 s = static_cast<i16>(call_unit_stack_at(c.tx, c.ty)), walked = 0;
             s >= 0 && walked < UNIT_WALK_MAX; s = unit_next(static_cast<u16>(s)), ++walked) {
            const u16 su = static_cast<u16>(s);
            switch (unit_type(su)) {
            case TYPE_COLONIST:
                w = static_cast<i16>(w + 5);
                killable = alone;
                break;
            case TYPE_SOLDIER:
            case TYPE_DRAGOON:
                // Soldiers and dragoons raise the score only on the home village's tile or next to
                // it; the bonus grows with the pressure around the village.
                if (c.dh < 2) w = static_cast<i16>(w + p.soldier_bonus);
                break;
            case TYPE_PIONEER:
                w = static_cast<i16>(w + 10);
                killable = alone;
                break;
            case TYPE_SCOUT: w = static_cast<i16>(w + 10); break;
            case TYPE_TREASURE:
                treasure = true;
                if (alone) {
                    w = static_cast<i16>(w + 50);
                    killable = true;
                }
                break;
            case TYPE_ARTILLERY:
                w = static_cast<i16>(w + 35);
                guarded = true;
                killable = alone;
                break;
            case TYPE_WAGON:
                if (unit_holds_used(su) != 0) {
                    w = static_cast<i16>(w + 10);
                    c.flags |= CANDIDATE_LOADED_WAGON;
                    guarded = true;
                } else {
                    w = static_cast<i16>(w + 2);
                }
                // Also true when artillery or a loaded wagon came earlier in the stack, not just
                // for this wagon.
                if (guarded) break;
                // An alarm of 50 or less fails on any draw; at 75 the draws 50 to 74 go on.
                if (static_cast<i16>(call_random_between(50, 100)) >= a) break;
                // No neighbour in the chain either way means that the wagon stands alone on its
                // tile.
                if (unit_previous(su) == -1 && unit_next(su) == -1) {
                    w = static_cast<i16>(w + 10);
                    guarded = true;
                    killable = true;
                }
                break;
            default: break;
            }
        }
    }
    const bool settlement = c.sn >= 0;
    if (settlement) {
        // The two steps add up: an alarm of 75 or more gives 30, one from 50 to 74 gives 10.
        if (a >= 75) w = static_cast<i16>(w + 20);
        if (a >= 50) w = static_cast<i16>(w + 10);
    }
    if (a <= 25 && !p.hostile) {
        // Only a lone treasure tempts a calm unit, on one draw in eight.
        p.hostile = 0;
        // The draw is made only after the other two conditions hold. Passing it implies killable,
        // so the test for a reason to attack further down passes too.
        if (!(treasure && killable && call_random_between(0, 7) == 0)) return false;
    } else if (!settlement) {
        // Away from settlements the lower tension limit is enough. For a settlement, the value set
        // by score_candidate stands.
        p.hostile = (p.hostile || c.tension >= TENSION_RESTLESS) ? 1 : 0;
    }
    if (!killable && !p.hostile) return false;
    w = static_cast<i16>(w + a - 50);
    c.flags |= CANDIDATE_ATTACK;
    p.attack_seen = true;
    return true;
}

// The strongest target near the tile: a power's settlement, else a power's Wagon Train.
i16 target_near(const planner &p, const candidate &c, i16 &value) {
    i16 target = -1;
    value = -1;
    for (u16 k = 0; k < 8; ++k) {
        const i16 nx = static_cast<i16>(c.tx + map_direction_dx(k));
        const i16 ny = static_cast<i16>(c.ty + map_direction_dy(k));
        if (nx == p.x && ny == p.y) continue;
        const i16 s = static_cast<i16>(call_map_settlement_nation(nx, ny));
        i16 v = -1, n = -1;
        if (s >= 0) {
            // A tribe's settlement gives no target, and the units standing in it are not looked
            // at.
            if (s <= 3) {
                n = s;
                // With alarms from 0 to 100 a settlement is worth 100 to 150 and a wagon 50 to
                // 100, so a wagon can at best tie.
                v = static_cast<i16>(100 + alarm(p, s) / 2);
            }
        } else {
            // Only the first unit of the stack is examined; a wagon further down is no target.
            const i16 first = static_cast<i16>(call_unit_stack_at(nx, ny));
            if (first >= 0 && unit_type(static_cast<u16>(first)) == TYPE_WAGON &&
                unit_nation(static_cast<u16>(first)) <= 3) {
                n = unit_nation(static_cast<u16>(first));
                v = static_cast<i16>(50 + alarm(p, n) / 2);
            }
        }
        // On equal worth the later direction replaces the earlier one.
        if (n >= 0 && v >= value) {
            value = v;
            target = n;
        }
    }
    return target;
}

// The terms of a hostile tribe toward a colony or the units on a tile.
i16 hostile_terms(const planner &p, const candidate &c) {
    i16 w = c.sr != -1 ? 15 : 5;
    const i16 colony = static_cast<i16>(call_colony_at(c.tx, c.ty));
    if (colony >= 0) {
        call_colony_select(colony);
        // Large enough to outweigh the ordinary terms, so a hostile unit beside a colony nearly
        // always prefers it.
        w = static_cast<i16>(w + 500);
    }
    // Without units there is nobody to fight, so the strengths are not asked for and no combat
    // term is added.
    if (c.un < 0) return w;
    const i16 first = static_cast<i16>(call_unit_stack_at(c.tx, c.ty));
    const i16 defender = natives_needs.unit_stack_choose_defender(first, p.nation);
    const i16 attack = natives_needs.unit_combat_strength(p.unit, 1);
    i16 defence = natives_needs.unit_defence_strength(defender, p.unit);
    // Artillery defends at an eighth of its strength here: 16 counts as 2. The index test guards
    // the type lookup when no defender was chosen.
    if (defender >= 0 && unit_type(static_cast<u16>(defender)) == TYPE_ARTILLERY)
        defence = static_cast<i16>(defence / 8);
    for (i16 s = first, walked = 0; s >= 0 && walked < UNIT_WALK_MAX;
         s = unit_next(static_cast<u16>(s)), ++walked) {
        switch (unit_type(static_cast<u16>(s))) {
        case TYPE_COLONIST: w = static_cast<i16>(w + 4); break;
        case TYPE_SOLDIER: w = static_cast<i16>(w - 2); break;
        case TYPE_PIONEER:
        case TYPE_MISSIONARY:
        case TYPE_SCOUT: w = static_cast<i16>(w + 8); break;
        case TYPE_DRAGOON: w = static_cast<i16>(w - 1); break;
        case TYPE_TREASURE:
        case TYPE_ARTILLERY:
        case TYPE_WAGON: w = static_cast<i16>(w + 16); break;
        default: break;
        }
    }
    const i16 a = static_cast<i16>(3 * attack / 2);
    // Attack counts one and a half times, and a shortfall counts double. Attack 4 gives a = 6:
    // against defence 8 the term is -4, against defence 5 it is 1 + 30 = 31.
    return static_cast<i16>(a < defence ? w + 2 * (a - defence) : w + (a - defence) + 30);
}

// The score of direction d, or -1 when the candidate takes no part.
i32 score_candidate(planner &p, u16 d, u16 &flags_out) {
    // Zeroing matters: flags, tension and angry_land are not set on free or own land and must read
    // as none there.
    candidate c{};
    c.tx = static_cast<i16>(p.x + map_direction_dx(d));
    c.ty = static_cast<i16>(p.y + map_direction_dy(d));
    const u16 kind = call_map_terrain_type(c.tx, c.ty);
    if (kind == TERRAIN_OCEAN || kind == TERRAIN_SEA_LANE || kind == TERRAIN_ARCTIC) return -1;
    if (call_map_has_rumour(c.tx, c.ty)) return -1;
    c.o = static_cast<i8>(call_map_occupant_nation(c.tx, c.ty));
    c.un = static_cast<i16>(call_map_unit_nation(c.tx, c.ty));
    c.sn = static_cast<i16>(call_map_settlement_nation(c.tx, c.ty));
    c.fl = call_map_flags(c.tx, c.ty);
    c.tr = call_map_terrain(c.tx, c.ty);
    c.sr = static_cast<i16>(call_map_special_resource(c.tx, c.ty));

    if (c.o < 0 || c.o == p.nation) {
        // Free or own land clears the hostility left by the previous direction; otherwise it would
        // leak into this score.
        p.hostile = 0;
    } else if (c.o <= 3) {
        c.tension = village_tension(static_cast<u16>(p.home), static_cast<u16>(c.o));
        c.angry_land = alarm(p, c.o) >= ALARM_ANGRY;
        // Any one reason is enough: this power presses the home village with 2 or more, the tribe
        // is angry with it, or the village's tension has reached 128.
        p.hostile = ((c.o == p.pressure_power && p.pressure >= 2) || c.angry_land ||
                     c.tension >= TENSION_HOSTILE)
                        ? 1
                        : 0;
        c.flags =
            static_cast<u16>(CANDIDATE_FOREIGN_LAND + (c.angry_land ? CANDIDATE_ANGRY_LAND : 0));
    } else {
        c.flags = CANDIDATE_FOREIGN_LAND; // another tribe's land: hostile stays as it was
    }
    // Recorded before target_near and score_attack can change p.hostile, so the flag tells of the
    // land and not of a later target.
    if (p.hostile) c.flags |= CANDIDATE_HOSTILE;
    const i16 occupant = c.un >= 0 ? c.un : c.sn;
    const bool free = occupant < 0, own = occupant == p.nation;
    if (!free && !own) c.flags |= CANDIDATE_OCCUPIED;

    i16 value = -1;
    // Targets are looked for only from a tile that the unit could enter without a fight.
    const i16 tn = (free || own) ? target_near(p, c, value) : -1;
    c.dh = static_cast<i16>(call_map_distance_between(c.tx, c.ty, p.hx, p.hy));

    i16 w;
    if (tn >= 0) {
        // Replaces the value derived from the land: from here on, hostility is toward the owner of
        // the target.
        p.hostile =
            village_tension(static_cast<u16>(p.home), static_cast<u16>(tn)) >= TENSION_HOSTILE;
        const bool angry_target = alarm(p, tn) >= ALARM_ANGRY;
        // A calm tribe waits between visits: 4 tiles from home, the tile is refused until 2 * 4 +
        // 5 = 13 turns have passed.
        if (!p.hostile && !angry_target && p.elapsed < 2 * c.dh + 5) return -1;
        w = static_cast<i16>(value + 200 + 2 * p.elapsed);
        if (!angry_target) c.flags |= CANDIDATE_VISIT;
    } else {
        w = 200;
        // The wait grows with the power's colonists and the distance: 24 colonists and a distance
        // of 3 need 3 + 6 + 5 = 14 turns. Then a tile 2 away from the colony starts at 300 instead
        // of 200.
        if (p.colony_near >= 0 && (free || own) &&
            p.elapsed >= colonists(p.colony_nation) / 8 + 2 * p.colony_near + 5) {
            const i16 md = static_cast<i16>(
                call_map_distance(static_cast<i16>(c.tx - p.qx), static_cast<i16>(c.ty - p.qy)));
            if (md < 12) w = static_cast<i16>(200 + 10 * (12 - md));
        }
    }
    if ((c.flags & CANDIDATE_OCCUPIED) && !score_attack(p, c, w)) return -1;

    // Common terms.
    const u16 u = static_cast<u16>(p.unit);
    const u16 t = static_cast<u16>(p.tribe);
    bool equip = false;
    if (c.sn == p.nation) {
        const u8 type = unit_type(u);
        // These two tests match those in take_up_arms, so the bonus draws a unit to a village
        // where it can really be equipped.
        if (tribe_muskets(t) > 0 && (type == TYPE_BRAVES || type == TYPE_MOUNTED_BRAVES)) {
            w = static_cast<i16>(w + 20);
            equip = true;
        }
        if (tribe_horses(t) >= HORSES_TO_MOUNT && call_unit_movement_points(p.unit) <= ONE_MOVE) {
            w = static_cast<i16>(w + 20);
            equip = true;
        }
    }
    if (d == NATIVE_STAY) {
        // A lone unit loses nothing by staying, a stack of three loses 80, which breaks up stacks.
        w = static_cast<i16>(w - 40 * call_unit_stack_total(p.unit, STACK_ALL_UNITS) + 40);
        // At tribe level 0 the draw hits once in five, at level 1 once in nine; after an attack
        // was seen no draw is made.
        if (p.attack_seen || call_random_between(0, static_cast<u16>(4 * tribe_level(t) + 4)) == 0)
            w = static_cast<i16>(w - 25);
        const i16 a2 = p.adjacent_nation <= 3 ? alarm(p, p.adjacent_nation) : 0;
        if (p.any_angry) {
            if (p.adjacent && p.adjacent_nation <= 3) {
                if (a2 >= 95)
                    w = static_cast<i16>(w + 16);
                else if (a2 >= 25)
                    w = static_cast<i16>(w + floor_div(static_cast<i16>(a2 - 50), 2) + 5);
            }
        } else {
            // A calm unit with no foreigner near and nothing to pick up does not compete for
            // staying, which keeps it wandering.
            if (!p.adjacent && !equip) return -1;
            if (p.adjacent_nation <= 3 && a2 >= 25)
                w = static_cast<i16>(w + floor_div(static_cast<i16>(a2 - 50), 2) + 8);
        }
    } else {
        // Joining another unit of the tribe costs 40, and a tile that already has two or more is
        // refused unless it holds a settlement.
        if (c.un == p.nation) {
            w = static_cast<i16>(w - 40);
            const i16 first = static_cast<i16>(call_unit_stack_at(c.tx, c.ty));
            if (first >= 0 && call_unit_stack_total(first, STACK_ALL_UNITS) >= 2 && c.sn < 0)
                return -1;
        }
        const u16 last = unit_direction(u);
        // Favours going on as before: the same direction gains 4, a neighbouring one 3, while the
        // one that differs by 4, such as 5 after 1, loses 6.
        if (d == last)
            w = static_cast<i16>(w + 4);
        else if (call_directions_adjacent(d, last))
            w = static_cast<i16>(w + 3);
        if (d == (last ^ 4)) w = static_cast<i16>(w - 6);
        // A road or river helps only when both the present tile and the next one have it.
        if ((c.fl & FLAGS_ROAD_OR_SETTLEMENT) && (p.flags0 & FLAGS_ROAD_OR_SETTLEMENT))
            w = static_cast<i16>(w + 4);
        if (!(d & 1) && (c.tr & TERRAIN_RIVER) && (p.terrain0 & TERRAIN_RIVER))
            w = static_cast<i16>(w + 4);
    }
    if (p.near >= 0) {
        const i16 dh2 = static_cast<i16>(
            call_map_distance(static_cast<i16>(c.tx - p.hx), static_cast<i16>(c.ty - p.hy)));
        // Two tiles from home are free. At 8 tiles the pull is 24, halved to 12 when the tribe is
        // angry, to 6 when armed, and quartered to 1 when mounted.
        if (dh2 >= 3) {
            i16 pull = static_cast<i16>(3 * dh2);
            if (p.any_angry) pull = static_cast<i16>(pull / 2);
            if (call_unit_is_armed(p.unit)) pull = static_cast<i16>(pull / 2);
            if (call_unit_is_mounted(p.unit)) pull = static_cast<i16>(pull / 4);
            w = static_cast<i16>(w - pull);
        }
    }
    if (call_map_find_adjacent_foreign_nation(c.tx, c.ty, p.nation)) {
        // The search in the condition leaves the nation found in this word, so it is read before
        // another search can overwrite it.
        const i16 f = static_cast<i16>(ds_read16(UNIT_FOREIGN_NATION_FOUND));
        if (f > 3) {
            w = static_cast<i16>(w - 25);
        } else {
            if (!(call_nation_relation(p.nation, f) & RELATION_MET)) w = static_cast<i16>(w + 50);
            const i16 af = alarm(p, f);
            // Negative below an alarm of 50: 25 gives -7, while 100 gives +12.
            if (af >= 25) w = static_cast<i16>(w + floor_div(static_cast<i16>(af - 50), 4));
        }
    }
    const bool in_region =
        p.colony >= 0 && static_cast<i16>(call_map_region(c.tx, c.ty)) == p.region;
    const i16 md = in_region ? static_cast<i16>(call_map_distance(static_cast<i16>(c.tx - p.qx),
                                                                  static_cast<i16>(c.ty - p.qy)))
                             : 0;
    if (!p.any_angry) {
        if (c.o < 0) w = static_cast<i16>(w + 5);
        if (in_region) w = static_cast<i16>(w + colony_draw(p, md));
    } else {
        // With an angry tribe, a settlement tile is dropped when there is no hostility toward it,
        // the tribe's own villages included.
        if (p.hostile || c.angry_land)
            w = static_cast<i16>(w + hostile_terms(p, c));
        else if (c.sn >= 0)
            return -1;
        if (in_region) {
            if (alarm(p, p.colony_nation) >= ALARM_ANGRY) {
                // Every tile of distance costs 2, so the nearer tiles win and the unit closes in
                // on the colony of a power it has met.
                if (call_nation_relation(p.nation, p.colony_nation) & RELATION_MET)
                    w = static_cast<i16>(w - 2 * md);
            } else {
                w = static_cast<i16>(w + colony_draw(p, md));
            }
        }
    }
    // Varies the choice between tiles of nearly equal worth.
    w = static_cast<i16>(w + static_cast<i16>(call_random_between(1, 5)));
    // A poor tile must stay a candidate; a negative score would read as taking no part.
    if (w < 0) w = 0;
    if (p.debug) call_map_tile_draw_number(c.tx, c.ty, w, DEBUG_SCORE_COLOUR);
    flags_out = c.flags;
    return w;
}

// Staying in its own village, a brave takes up muskets and horses.
void take_up_arms(const planner &p) {
    const u16 u = static_cast<u16>(p.unit);
    const u16 t = static_cast<u16>(p.tribe);
    if (static_cast<i16>(call_map_settlement_nation(p.x, p.y)) != p.nation) return;
    const u8 type = unit_type(u);
    if (tribe_muskets(t) > 0 && (type == TYPE_BRAVES || type == TYPE_MOUNTED_BRAVES)) {
        unit_set_type(u, static_cast<u8>(type + 1));
        // Muskets are not paid for on every arming: the stock drops only on a draw of 0, which is
        // certain at difficulty 0 and one in five at 4.
        if (call_random_between(0, game_header_difficulty()) == 0)
            tribe_set_muskets(t, static_cast<i8>(tribe_muskets(t) - 1));
    }
    if (tribe_horses(t) >= HORSES_TO_MOUNT && call_unit_movement_points(p.unit) <= ONE_MOVE) {
        // Reads the type again because muskets may just have changed it: 19 became 20, and horses
        // make it 22.
        unit_set_type(u, static_cast<u8>(unit_type(u) + 2));
        tribe_set_horses(t, static_cast<i16>(tribe_horses(t) - HORSES_TO_MOUNT));
    }
}

u16 stay(i16 unit) {
    // Spending the moves keeps the unit from being asked again this turn.
    call_unit_use_up_moves(unit);
    return NATIVE_STAY;
}

} // namespace

// Returns a direction, NATIVE_STAY, or NATIVE_UNIT_GONE when the unit was deleted. Besides
// choosing, it updates the unit's direction, orders, visit status and target and the tribe's turn
// state, so calling it twice is not harmless.
u16 native_unit_choose_direction(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    planner p{};
    // The game's frame word at BP - 20: the first value of the hostile flag.
    p.hostile = mem_read16(cpu.SS, static_cast<u16>(cpu.SP - 22)) != 0;
    p.unit = unit;
    p.x = unit_x(u);
    p.y = unit_y(u);
    p.nation = unit_nation(u);
    p.tribe = static_cast<i16>(p.nation - TRIBE_FIRST_NATION);
    call_tribe_select(p.tribe);
    p.flags0 = call_map_flags(p.x, p.y);
    p.terrain0 = call_map_terrain(p.x, p.y);
    p.adjacent = call_map_open_tile_near_foreigners(p.x, p.y, p.nation) != 0;
    // Must follow the neighbour search directly, which leaves its result in this word.
    p.adjacent_nation = static_cast<i16>(ds_read16(UNIT_FOREIGN_NATION_FOUND));
    p.region = call_map_region(p.x, p.y);
    const i16 human = game_header_human_nation();
    p.debug = (ds_read16(NATIVE_DEBUG_OPTIONS) & NATIVE_DEBUG_MOVES) &&
              (game_header_reveal_all() != 0 || human > 3 ||
               (call_map_visibility(p.x, p.y) & (VISIBILITY_SEEN_BY_FIRST << human)));
    if (p.debug) {
        call_unit_set_seen_by(unit, static_cast<u16>(human));
        call_map_view_redraw_tile(p.x, p.y);
    }
    p.colony = static_cast<i16>(call_colony_find_nearest(p.x, p.y, -1, p.region));
    p.home = static_cast<i8>(unit_home(u));
    // Checked before the village is read: a unit without a valid home is deleted, and the index
    // must not be used for it afterwards.
    if (p.home < 0 || p.home >= static_cast<i16>(ds_read16(VILLAGE_COUNT))) {
        call_unit_delete(unit);
        return NATIVE_UNIT_GONE;
    }
    const i16 turn = game_header_turn();
    // The turn/25 part stretches the waits as the game goes on. At turn 100 a visit made at turn
    // 80 counts as 16 turns ago, and one made just now as -4.
    p.elapsed = static_cast<i16>(turn - turn / 25 - unit_turn_made(u));
    call_village_select(p.home);
    p.hx = village_x(static_cast<u16>(p.home));
    p.hy = village_y(static_cast<u16>(p.home));
    p.near = call_map_region(p.hx, p.hy) == static_cast<u16>(p.region) ? p.home : -1;
    p.colony_near = -1;
    p.colony_nation = -1;
    if (p.colony >= 0) {
        const u16 q = static_cast<u16>(p.colony);
        p.qx = colony_x(q);
        p.qy = colony_y(q);
        const i16 dq = static_cast<i16>(call_map_distance_between(p.qx, p.qy, p.hx, p.hy));
        // A larger colony is felt farther away: population 10 reaches 5 tiles, and the reach is at
        // least 2.
        if (dq <= std::max<i16>(2, static_cast<i16>(colony_population(q) / 2))) p.colony_near = dq;
        p.colony_nation = colony_nation(q);
    }
    // Needs the village position, and must run before the bonus and the scoring that read the
    // pressure.
    home_pressure(p);
    for (i16 n = 0; n < 4; ++n)
        if (alarm(p, n) >= ALARM_ANGRY ||
            village_tension(static_cast<u16>(p.home), static_cast<u16>(n)) >= TENSION_HOSTILE)
            p.any_angry = true;
    // Pressure 3 gives 32; below 2 it is the plain 20.
    p.soldier_bonus = p.pressure >= 2 ? static_cast<i16>(4 * p.pressure + 20) : 20;

    i32 best = -1;
    // Staying is also the outcome when no direction takes part.
    u16 best_dir = NATIVE_STAY, best_flags = 0;
    for (u16 d = 0; d <= NATIVE_STAY; ++d) {
        u16 flags = 0;
        const i32 w = score_candidate(p, d, flags);
        if (w < 0) continue;
        // Strictly greater, so on a tie the earlier direction stands and staying, scored last,
        // must beat them all.
        if (w > best) {
            best = w;
            best_dir = d;
            best_flags = flags;
        }
    }

    if (p.debug) {
        cpu.AX = 0x0000;
        // The BIOS keyboard call with AH = 0 waits for a key, so the drawn scores can be read.
        cpu_interrupt(0x16);
    }
    // Read back as the last direction when the unit is next scored.
    unit_set_direction(u, static_cast<u8>(best_dir));
    if (best_dir == NATIVE_STAY) {
        const u8 orders = unit_orders(u);
        // The first stay sets the fortify order and a further one makes the unit fortified; any
        // move clears it.
        unit_set_orders(u, (orders == UNIT_ORDERS_FORTIFY || orders == UNIT_ORDERS_FORTIFIED)
                               ? UNIT_ORDERS_FORTIFIED
                               : UNIT_ORDERS_FORTIFY);
        take_up_arms(p);
    } else {
        unit_set_orders(u, UNIT_ORDERS_NONE);
    }
    const i16 tx = static_cast<i16>(p.x + map_direction_dx(best_dir));
    const i16 ty = static_cast<i16>(p.y + map_direction_dy(best_dir));
    if (best_flags & (CANDIDATE_OCCUPIED | CANDIDATE_ATTACK)) {
        const i8 o2 = static_cast<i8>(call_map_occupant_nation(tx, ty));
        // Only a power has a per-turn word; other values would reach the tribe's other fields.
        if (o2 >= 0 && o2 <= 3) {
            const u16 t = static_cast<u16>(p.tribe);
            if (tribe_turn_state(t, static_cast<u16>(o2)) == TURN_STATE_MET) return stay(unit);
            tribe_set_turn_state(t, static_cast<u16>(o2), TURN_STATE_ATTACKED);
        }
        // An attack needs a whole move left: with 3 points and 1 already used, 3 < 4 makes the
        // unit stay.
        if (call_unit_movement_points(unit) < unit_moves_used(u) + ONE_MOVE) return stay(unit);
        if ((best_flags & CANDIDATE_ATTACK) && o2 >= 0 && o2 <= 3 && human_power(o2)) {
            // The nearest colony of the attacked power lends its name to the notice; without one,
            // no notice is shown.
            const i16 c = static_cast<i16>(call_colony_find_nearest(tx, ty, o2, -1));
            if (c >= 0) {
                call_map_view_redraw_area(tx, ty, tx, ty, 0);
                call_message_set_table_string(0, call_nation_people_name(p.nation));
                call_message_set_string(
                    1, far_make(DATA_SEGMENT, colony_name_offset(static_cast<u16>(c))));
                call_message_set_table_string(2, call_nation_adjective(p.nation));
                call_message_show_with_advisor(NATIVES_TEXT_SURPRISE, ADVISOR_FOREIGN);
            }
        }
    }
    // Fighting or entering angry land calls off a visit, both the one pending from an earlier call
    // and the one just planned.
    if (best_flags & (CANDIDATE_OCCUPIED | CANDIDATE_ANGRY_LAND | CANDIDATE_ATTACK)) {
        unit_set_status(u, static_cast<u8>(unit_status(u) & ~UNIT_STATUS_VISIT));
        best_flags &= static_cast<u16>(~CANDIDATE_VISIT);
    }
    // A visit takes two calls: the earlier one marked the unit and sent it toward the target, and
    // this one makes the contact from where it now stands and ends its turn.
    if (unit_status(u) & UNIT_STATUS_VISIT) {
        unit_set_status(u, static_cast<u8>(unit_status(u) & ~UNIT_STATUS_VISIT));
        natives_needs.unit_check_contacts(unit, p.x, p.y);
        return stay(unit);
    }
    if (best_flags & CANDIDATE_VISIT) {
        // Restarts the waiting time that elapsed measures.
        unit_set_turn_made(u, turn);
        unit_set_status(u, static_cast<u8>(unit_status(u) | UNIT_STATUS_VISIT));
    }
    // A longer wait than for the scoring term: 24 colonists and a distance of 3 give 3 + 12 + 10 =
    // 25 turns. Then the unit heads straight for the colony instead of taking the best score.
    if (!(best_flags & (CANDIDATE_OCCUPIED | CANDIDATE_ATTACK | CANDIDATE_VISIT)) &&
        p.colony_near >= 0 &&
        p.elapsed >= colonists(p.colony_nation) / 8 + 4 * p.colony_near + 10) {
        unit_set_target_x(u, static_cast<u8>(p.qx));
        unit_set_target_y(u, static_cast<u8>(p.qy));
        const i16 d2 = static_cast<i16>(call_unit_goto_direction(unit));
        // A result outside the valid directions, or a step onto a settlement or foreign units,
        // falls through to the scored direction.
        if (d2 >= 0 && d2 <= static_cast<i16>(NATIVE_STAY)) {
            const i16 gx = static_cast<i16>(p.x + map_direction_dx(static_cast<u16>(d2)));
            const i16 gy = static_cast<i16>(p.y + map_direction_dy(static_cast<u16>(d2)));
            const i16 un = static_cast<i16>(call_map_unit_nation(gx, gy));
            if (static_cast<i16>(call_map_settlement_nation(gx, gy)) < 0 &&
                (un < 0 || un == p.nation)) {
                if (d2 == static_cast<i16>(NATIVE_STAY)) return stay(unit);
                return static_cast<u16>(d2);
            }
        }
    }
    // Foreign land is entered only with unspent moves, unless the tile is occupied, an attack or a
    // loaded wagon.
    if ((best_flags & CANDIDATE_FOREIGN_LAND) &&
        !(best_flags & (CANDIDATE_OCCUPIED | CANDIDATE_ATTACK | CANDIDATE_LOADED_WAGON)) &&
        unit_moves_used(u) > 0)
        return stay(unit);
    if (best_dir == NATIVE_STAY) return stay(unit);
    return best_dir;
}

void native_unit_move(i16 unit) {
    const u16 d = call_native_unit_choose_direction(unit);
    // The planner deletes a unit without a valid home village; the unit now at its index is
    // another one and keeps its moves.
    if (d == NATIVE_UNIT_GONE) return;
    if (d == NATIVE_STAY) {
        call_unit_use_up_moves(unit);
        return;
    }
    const u16 u = static_cast<u16>(unit);
    call_unit_try_move_in_direction(unit, static_cast<i16>(unit_x(u) + map_direction_dx(d)),
                                    static_cast<i16>(unit_y(u) + map_direction_dy(d)));
}
