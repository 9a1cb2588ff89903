/*
 * Plans one computer power's turn by turning the state of units, colonies, villages and regions
 * into goals with priorities, then sending idle units to them. The passes run in a fixed order and
 * share one working state plus tables in the data segment. The unit pass frees and marks units,
 * the colony and village passes add goals and note which regions already have a landing, and the
 * region pass grades regions with the help of the village totals. Assignment comes last because it
 * weighs all goals against each other. The goal table is not emptied here, so goals already in it
 * compete too.
 */
#include "ai_nation_plan.h"

#include "ai_data.h"
#include "ai_goals.h"
#include "ai_strategy.h"
#include "colony_record.h"
#include "glue_ai_enemies.h"
#include "glue_ai_goals.h"
#include "glue_colony_table.h"
#include "glue_crt_string.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_production.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "unit.h"
#include "village_record.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

constexpr u16 REGIONS = 16;
constexpr u16 TRIBES = 8;

// The working values of one plan.
struct plan_state {
    u16 n = 0;
    // The starting value of each spread entry. The larger it is, the less one more unit raises the
    // cost of a goal: from 3 to 4 is a third, from 10 to 11 a tenth.
    i16 quota = 3;
    // One counter per goal table entry, matched by index, so the table must not be reordered while
    // assign_goals runs.
    std::array<i16, 64> spread{};
    // People by tribe and region, summed by village_pass and read by region_pass.
    std::array<std::array<i16, REGIONS>, TRIBES> village_people{};
    bool ship_designated = false;
};

i16 map_width() {
    return static_cast<i16>(ds_read16(0x853A));
}
i16 map_height() {
    return static_cast<i16>(ds_read16(0x853C));
}
bool off_map(i16 x, i16 y) {
    return x < 0 || y < 0 || x >= map_width() || y >= map_height();
}

// Raises bits in the presence grid cell of (x, y); a cell beyond the grid's 270 bytes (maps
// wider than 60 or taller than 72 tiles) is skipped so the tables after it stay whole.
void mark_presence(i16 x, i16 y, u8 bits) {
    // The grid is 15 columns of 18 cells, stored column by column: (20, 37) gives 5 * 18 + 9 = 99.
    const i32 cell = (x / 4) * 18 + y / 4;
    if (cell < 0 || cell >= AI_PRESENCE_CELLS) return;
    const u16 at = static_cast<u16>(AI_PRESENCE_GRID + cell);
    ds_write8(at, static_cast<u8>(ds_read8(at) | bits));
}

i16 region_of(i16 x, i16 y) {
    return static_cast<i16>(call_map_land_region(x, y));
}
// Regions outside 0 to 15 read as 0, so callers can pass the result of region_of unchecked.
u8 stat(u16 table, u16 power, i16 region) {
    if (region < 0 || region >= static_cast<i16>(REGIONS)) return 0;
    return ai_region_byte(table, power, static_cast<u16>(region));
}
bool has_presence(u16 power, i16 region) {
    return stat(AI_STATS_REGION_UNITS, power, region) != 0 ||
           stat(AI_STATS_REGION_COLONIES, power, region) != 0;
}
bool at_war(u16 n, u16 o) {
    // Bit 20h has to be set and bit 40h clear.
    return (call_nation_relation(static_cast<i16>(n), static_cast<i16>(o)) & 0x60) == 0x20;
}

u16 selected_colony() {
    return ds_read16(SELECTED_COLONY_INDEX);
}

// 1 when the power may plan against the selected colony: a tribe, late enough in the game for
// the threshold, or a colony whose tile it has seen.
bool selected_colony_known(u16 power, i16 threshold) {
    if (power > 3) return true;
    // Difficulty shortens the wait. With threshold 180, difficulty 3 passes it on turn 61 (183),
    // while difficulty 0 never does and depends on having seen the tile.
    const i16 dt = static_cast<i16>(ds_read8(AI_DIFFICULTY) * ai_turn_number());
    if (threshold < dt) return true;
    const u16 c = selected_colony();
    return (call_map_visibility(colony_x(c), colony_y(c)) & (0x10 << power)) != 0;
}

// Hands units of the type from the stack to the selected colony as defenders ("A").
void release_stack_units_of_type(i16 unit, u8 type, i16 veteran) {
    const u16 c = selected_colony();
    for (i16 u = unit, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked) {
        // Each unit taken lowers the need by one, so the walk stops once it is met and later calls
        // for other types fill only what remains.
        if (static_cast<i8>(colony_defenders_wanted(c)) < 1) return;
        const u16 w = static_cast<u16>(u);
        if (unit_type(w) != type) continue;
        if (veteran >= 0 && (unit_specialty(w) == 21 ? 1 : 0) != veteran) continue;
        colony_set_defenders_wanted(c, static_cast<u8>(colony_defenders_wanted(c) - 1));
        if (colony_threat(c) != 0) colony_set_threat(c, static_cast<u8>(colony_threat(c) - 1));
        // The letter keeps the unit out of assign_goals for this plan. The next plan's unit_pass
        // turns it into G, so the choice of defenders is made anew each time.
        unit_set_plan_letter(w, 'A');
    }
}

bool ship_not_full(u16 u) {
    return unit_holds_used(u) != ai_unit_type_byte(u, AI_TYPE_HOLDS);
}

void unit_pass(plan_state &s) {
    const u16 n = s.n;
    const i16 count = static_cast<i16>(ds_read16(UNIT_COUNT));
    for (i16 ui = 0; ui < count; ++ui) {
        const u16 u = static_cast<u16>(ui);
        const i16 x = static_cast<i8>(unit_x(u)), y = static_cast<i8>(unit_y(u));
        const u8 type = unit_type(u);
        const bool ship = unit_type_is_ship(type);
        if (unit_nation(u) == n) {
            if (unit_plan_letter(u) == 'A') unit_set_plan_letter(u, 'G');
            const u8 orders = unit_orders(u);
            // Clears bits 02h, 04h, 08h and 20h, which this pass sets afresh below.
            u8 status = static_cast<u8>(unit_status(u) & 0xD1);
            if (orders == 5 || orders == 6) status |= 0x02;
            unit_set_status(u, status);
            const bool soldiers = call_unit_stack_total(ui, 6) != 0;
            const bool pioneers = call_unit_stack_total(ui, 3) != 0;
            if (soldiers || pioneers) {
                // Marks stacks that can make a landing: 0Ch with soldiers, 04h with pioneers only.
                // assign_goals asks for 08h before an invading goal and for 04h before a carrying
                // goal. A ship with free holds stays unmarked, and so does a full one while a
                // lower-numbered ship on its tile has room, so neither is sent to land yet.
                bool marked = true;
                if (ship && ship_not_full(u)) {
                    marked = false;
                } else if (ship) {
                    for (i16 o = call_unit_first_on_tile(ui), walked = 0;
                         o >= 0 && walked < UNIT_WALK_MAX; o = call_unit_next_on_tile(o), ++walked)
                        if (o < ui && unit_type_is_ship(unit_type(static_cast<u16>(o))) &&
                            ship_not_full(static_cast<u16>(o)))
                            marked = false;
                }
                if (marked)
                    unit_set_status(u, static_cast<u8>(unit_status(u) | (soldiers ? 0x0C : 0x04)));
            }
            if (!s.ship_designated && ship && !(unit_status(u) & 0x0C)) {
                const u16 by_type = static_cast<u16>(AI_STATS_UNITS_BY_TYPE + 19 * n);
                const u8 m = ds_read8(static_cast<u16>(by_type + UNIT_MERCHANTMAN));
                const u8 g = ds_read8(static_cast<u16>(by_type + UNIT_GALLEON));
                const u8 c = ds_read8(static_cast<u16>(by_type + UNIT_CARAVEL));
                // A caravel is taken, if there are at least two, when the power has no merchantman
                // or just one and no galleon. Otherwise it must be a merchantman: one of them plus
                // one galleon already makes 2.
                const bool qualifies = (m == 0 || m + g < 2) ? (type == UNIT_CARAVEL && c > 1)
                                                             : type == UNIT_MERCHANTMAN;
                if (qualifies) {
                    unit_set_status(u, static_cast<u8>(unit_status(u) | 0x20));
                    s.ship_designated = true;
                }
            }
            if (call_map_is_inner_tile(x, y)) {
                mark_presence(x, y, static_cast<u8>(call_unit_can_join_colony(ui) ? 0x05 : 0x01));
                // A unit on its way to an ordinary goal has letter 1 and keeps its order from turn
                // to turn. Landing parties with letters t and i lose theirs and are assigned
                // again.
                const u8 o = unit_orders(u);
                if ((o >= 1 && o <= 3) || (o >= 10 && unit_plan_letter(u) != '1'))
                    unit_set_orders(u, 0);
                // Order 10 keeps the unit out of assign_goals, which takes only orders 0, 5 and 6.
                // For a land unit on water the order 1 below replaces it, with the same effect
                // there.
                if (call_ai_find_adjacent_enemy(x, y, n, 1) >= 0) unit_set_orders(u, 10);
                if (!ship && call_map_is_water(x, y)) unit_set_orders(u, 1);
            } else {
                unit_set_orders(u, 1);
            }
        } else if (ship && (unit_nation_seen_by(u) & (0x10 << n)) &&
                   (type != UNIT_FRIGATE || ai_independence_declared())) {
            // A privateer is a target even without war; a frigate gets this far only after
            // independence is declared.
            if (at_war(n, unit_nation(u)) || type == UNIT_PRIVATEER)
                call_ai_goal_add(n, x, y, AI_GOAL_AT_SEA, 3);
        }
    }
}

void own_colony(plan_state &s, u16 c) {
    const u16 n = s.n;
    const i16 x = colony_x(c), y = colony_y(c);
    mark_presence(x, y, 0x02);
    const u8 flags = colony_ai_flags(c);
    if ((colony_request_flags(c) & COLONY_COASTAL) && (flags & 0x03))
        call_ai_goal_add(n, x, y, AI_GOAL_AT_SEA, (flags & 0x02) ? 8 : 5);
    // What waits there to be shipped.
    bool needs = false, soldiers = false;
    i32 loads = 0, score = 0;
    const i16 capacity = call_selected_colony_storage_capacity();
    const i16 region = region_of(x, y);
    const i16 first = call_unit_stack_at(x, y);
    for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked) {
        const u16 w = static_cast<u16>(u);
        if (unit_type(w) == UNIT_PIONEERS && !(colony_ai_flags(c) & 0x80)) {
            ++loads;
            needs = true;
            score += 800;
        }
        // region_pass has not run yet, so this is the region's state from before this plan. Letter
        // G also rules a unit out: unit_pass gave it to those that were defenders until now.
        if (region >= 0 && ai_region_byte(AI_REGION_STATE, n, static_cast<u16>(region)) == 0 &&
            !unit_type_is_ship(unit_type(w)) && ai_unit_type_byte(w, AI_TYPE_ATTACK) > 1 &&
            unit_plan_letter(w) != 'A' && unit_plan_letter(w) != 'G') {
            soldiers = true;
            needs = true;
            ++loads;
            score += 1500;
        }
    }
    for (u16 g = 0; g < 16; ++g) {
        // A store at capacity counts double, which pushes the colony up the candidate list. Good 8
        // counts only from 25 below capacity on: with capacity 100, a stock of 90 counts as 15.
        const i16 stock = colony_stock(c, g);
        i16 amount = stock;
        if (stock >= capacity)
            amount = static_cast<i16>(2 * stock);
        else if (g == 8)
            amount = std::max<i16>(0, static_cast<i16>(stock - capacity + 25));
        // Loads are hundreds, rounded up from 75 on: with capacity 200, a stock of 175 makes 2
        // loads and 74 makes none. Capping at the capacity keeps the doubling of a full store out
        // of the load count.
        const i16 part = static_cast<i16>((std::min(amount, capacity) + 25) / 100);
        if (g == 0 || g == 5 || g == 13) continue;
        // These two count only where the colony makes them, and their first 100 units are left out
        // of the amount.
        if (g == 14 || g == 15) {
            if (!(colony_goods_made(c) & (1u << g))) continue;
            amount = static_cast<i16>(amount - 100);
        }
        // A smaller amount still adds to the score but does not ask for a ship by itself.
        if (amount > 74) needs = true;
        if (amount < 0) continue;
        loads += part;
        score += static_cast<i32>(amount) * ds_read8(static_cast<u16>(AI_SELL_PRICES + 16 * n + g));
    }
    if (needs) {
        const u16 at = static_cast<u16>(AI_TRANSPORT_REQUESTS + 2 * n);
        ds_write16(at, static_cast<u16>(ds_read16(at) + 1));
        i32 value = score + 8 * colony_plan_count(c);
        if (ai_strategy_applies(static_cast<int>(n)))
            value = (8 * colony_plan_count(c) + score) *
                    ai_knob_value(static_cast<int>(n), AI_KNOB_TRADE_FOCUS) / 100;
        // The score is kept in a signed word; without the cap a very rich colony would turn
        // negative and sink to the end of the list.
        call_ai_candidate_add(static_cast<i16>(c), static_cast<i16>(std::min<i32>(value, 0x7FFF)),
                              static_cast<u16>(loads & 0xFF), soldiers ? 1 : 0);
    }
    const i8 wanted = static_cast<i8>(colony_defenders_wanted(c));
    if (wanted >= 1) {
        // The more defenders are missing, the more urgent the goal: 3 wanted and 1 present gives
        // priority 4.
        const i16 present = call_unit_stack_total(first, 10);
        if (present < wanted)
            call_ai_goal_add(n, x, y, AI_GOAL_DEFENDING, static_cast<i16>(wanted - present + 2));
        // The order decides who stays behind. Artillery goes first, then soldiers, then dragoons,
        // and within the last two those without specialty 21 go before those with it. Dragoons
        // therefore stay free for goals as long as the others meet the need.
        release_stack_units_of_type(first, UNIT_ARTILLERY, -1);
        release_stack_units_of_type(first, UNIT_SOLDIERS, 0);
        release_stack_units_of_type(first, UNIT_SOLDIERS, 1);
        release_stack_units_of_type(first, UNIT_DRAGOONS, 0);
        release_stack_units_of_type(first, UNIT_DRAGOONS, 1);
    }
}

// A tile for the landing search: water with a sea region; a tile outside the map counts as land
// of no region.
bool landing_water(i16 x, i16 y) {
    return !off_map(x, y) && call_map_is_water(x, y) && call_map_region(x, y) != 0;
}

void foreign_colony(plan_state &s, u16 c) {
    const u16 n = s.n;
    const u16 o = colony_nation(c);
    const i16 x = colony_x(c), y = colony_y(c);
    const i16 region = region_of(x, y);
    const i16 turn = ai_turn_number();
    // Falls by one every 50 turns, from 6 before turn 50 to 3 at turn 150 and 0 at turn 300, so
    // ever smaller colonies become worth a goal.
    const i16 threshold = static_cast<i16>(6 - turn / 50);
    const bool known = selected_colony_known(n, 180);
    // Only colonies of a power whose controller byte is 0 have to be known first.
    if (known || o > 3 || ai_controller(o) != 0) {
        const bool treaty =
            (call_nation_relation(static_cast<i16>(n), static_cast<i16>(o)) & 0x48) == 0x40;
        // Each colony is passed over on every fourth turn, staggered by its index: colony 5 is
        // skipped on turns 3, 7 and 11.
        if (has_presence(n, region) && ((c + (turn & 0xFF)) & 3) != 0) {
            const i16 size = static_cast<i16>(colony_population(c) +
                                              call_unit_stack_total(call_unit_stack_at(x, y), 2));
            if (size > threshold) call_ai_goal_add(n, x, y, AI_GOAL_ATTACKING, treaty ? 3 : 5);
        }
        // A treaty only lowers the priority of the attack above, but it rules out the sea goal and
        // the landing below.
        if (treaty) return;
        const i16 first = call_unit_stack_at(x, y);
        if ((colony_request_flags(c) & COLONY_COASTAL) &&
            (((first & 0xFF) + (turn & 0xFF)) & 3 || call_unit_stack_total(first, 13) != 0)) {
            // Searches the ring two tiles out for the sea tile that touches the most water right
            // beside the colony. The first of equal tiles wins, and best stays 0 if none touches
            // any.
            i16 best = 0, bx = 0, by = 0;
            for (i16 dy = -2; dy <= 2; ++dy)
                for (i16 dx = -2; dx <= 2; ++dx) {
                    if (std::abs(dx) != 2 && std::abs(dy) != 2) continue;
                    const i16 tx = static_cast<i16>(x + dx), ty = static_cast<i16>(y + dy);
                    if (!call_map_is_inner_tile(tx, ty) || !call_map_is_water(tx, ty) ||
                        call_map_region(tx, ty) == 0)
                        continue;
                    i16 value = 0;
                    for (u16 k = 0; k < 8; ++k) {
                        const i16 hx = static_cast<i16>(tx + map_direction_dx(k));
                        const i16 hy = static_cast<i16>(ty + map_direction_dy(k));
                        if (call_map_is_inner_tile(hx, hy) && call_map_is_water(hx, hy) &&
                            call_map_region(hx, hy) != 0 && std::abs(hx - x) <= 1 &&
                            std::abs(hy - y) <= 1)
                            ++value;
                    }
                    if (value > best) {
                        best = value;
                        bx = tx;
                        by = ty;
                    }
                }
            if (best > 0) {
                const i16 pop = colony_population(c);
                // Gives 2 for a population up to 3, 3 for 4 to 11 and 4 from 12 on.
                const i16 p = pop > 11 ? 4 : static_cast<i16>(2 + (pop + 4) / 8);
                call_ai_goal_add(n, bx, by, AI_GOAL_AT_SEA, p);
            }
        }
    }
    // A landing asks for more than an attack: the threshold is higher and the owner's controller
    // makes no exception.
    if (!selected_colony_known(n, 200) || region < 0) return;
    // Invading is for regions where the owner has more colonies than this power and over 7 people;
    // settling is for regions without a colony of this power where the owner has at most 7.
    const bool invade =
        stat(AI_STATS_REGION_COLONIES, n, region) < stat(AI_STATS_REGION_COLONIES, o, region) &&
        stat(AI_STATS_REGION_PEOPLE, o, region) > 7;
    const bool settle = stat(AI_STATS_REGION_COLONIES, n, region) == 0 &&
                        stat(AI_STATS_REGION_PEOPLE, o, region) <= 7;
    if (!invade && !settle) return;
    i16 best = 0, bx = 0, by = 0;
    for (i16 dx = -3; dx <= 3; ++dx)
        for (i16 dy = -3; dy <= 3; ++dy) {
            const i16 tx = static_cast<i16>(x + dx), ty = static_cast<i16>(y + dy);
            if (!landing_water(tx, ty)) continue;
            i16 land = 0;
            for (u16 k = 0; k < 8; ++k) {
                const i16 hx = static_cast<i16>(tx + map_direction_dx(k));
                const i16 hy = static_cast<i16>(ty + map_direction_dy(k));
                if (off_map(hx, hy) || call_map_is_water(hx, hy)) continue;
                if (region_of(hx, hy) == region) ++land;
            }
            if (land <= 0) continue;
            // Favours tiles farther from the colony that touch more land of its region: offset (3,
            // 2) with 3 such land tiles gives 16. Of equal tiles the last one wins.
            const i16 value = static_cast<i16>(2 * (std::abs(dx) + std::abs(dy) + land));
            if (value >= best) {
                best = value;
                bx = tx;
                by = ty;
            }
        }
    // When a unit already stands on the best tile the landing is given up; no second choice is
    // tried.
    if (best < 1 || static_cast<i16>(call_map_unit_nation(bx, by)) >= 0) return;
    const u16 bits = invade ? AI_INVASION_REGIONS : AI_LANDING_REGIONS;
    // The bit is set before the size test at the end, so village_pass treats the region as covered
    // even if no goal follows.
    ds_write16(bits, static_cast<u16>(ds_read16(bits) | (1u << region)));
    i16 p = invade ? 3 : 2;
    i16 colonies = 0;
    for (u16 k = 0; k < 4; ++k)
        colonies = static_cast<i16>(colonies + stat(AI_STATS_REGION_COLONIES, k, region));
    const u16 size = ai_region_size(static_cast<u16>(region));
    if (o <= 3 && ai_controller(o) == 0) {
        p = invade ? 4 : 3;
        if (colonies == stat(AI_STATS_REGION_COLONIES, o, region) && size > 15) {
            p = invade ? 5 : 4;
            if (size > 63) p = invade ? 6 : 5;
        }
    }
    // The adjustments build on each other, with the doubling last. An invasion against a sole
    // owner with controller 0 and 2 colonies in a region of 100 tiles starts at 6; 100 is not
    // below 32, war makes it 7, and before turn 150 it becomes 14.
    if (static_cast<i16>(size) < 16 * colonies) --p;
    if (at_war(n, o)) ++p;
    if (turn < 150) p = static_cast<i16>(p * 2);
    const i16 people =
        static_cast<i16>(colony_population(c) + call_unit_stack_total(call_unit_stack_at(x, y), 2));
    if (people <= threshold) return;
    call_ai_goal_add(n, bx, by, invade ? AI_GOAL_INVADING : AI_GOAL_CARRYING, p);
}

void village_pass(plan_state &s) {
    const u16 n = s.n;
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 vi = 0; vi < count; ++vi) {
        const u16 v = static_cast<u16>(vi);
        call_village_select(vi);
        const i16 x = village_x(v), y = village_y(v);
        const i16 region = region_of(x, y);
        // The mask keeps the index inside the 8 rows of village_people.
        const u16 tribe = static_cast<u16>((village_nation(v) - 4) & 7);
        const i16 alarm = call_tribe_alarm(static_cast<i16>(tribe), static_cast<i16>(n));
        if (region >= 0 && region < static_cast<i16>(REGIONS))
            s.village_people[tribe][static_cast<u16>(region)] = static_cast<i16>(
                s.village_people[tribe][static_cast<u16>(region)] + village_population(v));
        const u16 relation = call_nation_relation(static_cast<i16>(n), static_cast<i16>(tribe + 4));
        if (has_presence(n, region) &&
            (alarm >= ai_knob_value(static_cast<int>(n), AI_KNOB_NATIVE_ALARM) ||
             (relation & 0x02))) {
            const bool mission = village_mission(v) != VILLAGE_NO_MISSION;
            i32 p = mission ? 4 : 2;
            bool make = true;
            if (ai_strategy_applies(static_cast<int>(n))) {
                const i32 k = ai_knob_value(static_cast<int>(n), AI_KNOB_NATIVE_AGGRESSION);
                if (k != 100) {
                    // The percentage is rounded down and can remove the goal: 40 turns 2 into 0,
                    // so a village without a mission is left alone, while one with a mission still
                    // gets 1.
                    p = k * (mission ? 4 : 2) / 100;
                    make = p >= 1;
                }
            }
            if (make) call_ai_goal_add(n, x, y, AI_GOAL_ATTACKING, static_cast<i16>(p));
        }
        // A region that does not fit the 16-bit words gets no bit, so it neither matches nor marks
        // one.
        const u16 bit = region >= 0 && region < 16 ? static_cast<u16>(1u << region) : 0;
        if ((ds_read16(AI_INVASION_REGIONS) & bit) || (ds_read16(AI_LANDING_REGIONS) & bit) ||
            stat(AI_STATS_REGION_COLONIES, n, region) != 0)
            continue;
        i16 best = 0, bx = 0, by = 0;
        for (u16 d = 0; d < 8; ++d) {
            const i16 tx = static_cast<i16>(x + map_direction_dx(d));
            const i16 ty = static_cast<i16>(y + map_direction_dy(d));
            if (!call_map_is_water(tx, ty) || call_map_region(tx, ty) == 0) continue;
            i16 land = 0;
            for (u16 k = 0; k < 8; ++k) {
                const i16 hx = static_cast<i16>(tx + map_direction_dx(k));
                const i16 hy = static_cast<i16>(ty + map_direction_dy(k));
                if (!call_map_is_water(hx, hy) && region_of(hx, hy) == region) ++land;
            }
            if (land > best) {
                best = land;
                bx = tx;
                by = ty;
            }
        }
        // bx is still 0 when no tile was found. Setting the bit makes later villages in the region
        // skip this search, so a region gets one such goal.
        if (bx >= 1) {
            call_ai_goal_add(n, bx, by, AI_GOAL_CARRYING, 2);
            ds_write16(AI_LANDING_REGIONS, static_cast<u16>(ds_read16(AI_LANDING_REGIONS) | bit));
        }
    }
}

void region_pass(plan_state &s) {
    const u16 n = s.n;
    const i16 colony_count = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (u16 r = 0; r < REGIONS; ++r) {
        i16 threatened = 0, contested = 0, colonies = 0;
        const u8 own_defence = ai_region_byte(AI_STATS_DEFENCE, n, r);
        const bool own_colony = ai_region_byte(AI_STATS_REGION_COLONIES, n, r) != 0;
        for (u16 k = 0; k < 4; ++k) {
            colonies = static_cast<i16>(colonies + ai_region_byte(AI_STATS_REGION_COLONIES, k, r));
            if (k == n || !has_presence(k, static_cast<i16>(r))) continue;
            const u16 rel = call_nation_relation(static_cast<i16>(n), static_cast<i16>(k));
            // Powers under a treaty are no danger and count neither way.
            if ((rel & 0x60) != 0x20 && (rel & 0x48) == 0x40) continue;
            // A rival is a threat only where this power has a colony to lose and no stronger
            // defence; otherwise the region is merely contested.
            if (ai_region_byte(AI_STATS_DEFENCE, k, r) >= own_defence && own_colony)
                ++threatened;
            else
                ++contested;
        }
        for (u16 t = 0; t < TRIBES; ++t) {
            call_tribe_select(static_cast<i16>(t));
            const u8 defence = ai_region_byte(AI_STATS_DEFENCE, static_cast<u16>(4 + t), r);
            // A tribe with neither defence nor people in the region is absent from it. The people
            // come from village_pass, which has to run first.
            if (defence == 0 && s.village_people[t][r] == 0) continue;
            const i16 alarm = call_tribe_alarm(static_cast<i16>(t), static_cast<i16>(n));
            if (alarm > 74 ||
                (call_nation_relation(static_cast<i16>(n), static_cast<i16>(t + 4)) & 0x02)) {
                if (defence >= own_defence && own_colony)
                    ++threatened;
                else
                    ++contested;
            }
        }
        // The power's own colonies count twice, as they are already in the total: 3 colonies, 2 of
        // them its own, need 100 tiles for state 6.
        u8 state = static_cast<i16>(ai_region_size(r)) <
                           20 * (colonies + ai_region_byte(AI_STATS_REGION_COLONIES, n, r))
                       ? 0
                       : 6;
        // The later test wins: a threat outranks a contest, and a region without units or colonies
        // of the power is 4 whatever else was found.
        if (contested) state = 4;
        if (threatened) state = 3;
        if (!has_presence(n, static_cast<i16>(r))) state = 4;
        ds_write8(static_cast<u16>(AI_REGION_STATE + 16 * n + r), state);
        i16 presence = 0, units = 0;
        for (i16 ci = 0; ci < colony_count; ++ci) {
            const u16 c = static_cast<u16>(ci);
            if (colony_nation(c) == n || region_of(colony_x(c), colony_y(c)) != static_cast<i16>(r))
                continue;
            presence = std::max<i16>(presence, colony_population(c));
        }
        for (u16 k = 0; k < 4; ++k)
            if (k != n)
                units = static_cast<i16>(units + ai_region_byte(AI_STATS_REGION_UNITS, k, r));
        // The largest foreign colony sets the value, and other powers' units can raise it to 4 at
        // most. The table has no row per power, so each power's plan overwrites it.
        presence = std::max<i16>(presence, std::min<i16>(units, 4));
        ds_write8(static_cast<u16>(AI_REGION_FOREIGN_PRESENCE + r), static_cast<u8>(presence));
    }
}

void assign_goals(plan_state &s) {
    const u16 n = s.n;
    const i16 count = static_cast<i16>(ds_read16(UNIT_COUNT));
    for (i16 ui = 0; ui < count; ++ui) {
        const u16 u = static_cast<u16>(ui);
        if (unit_nation(u) != n || unit_plan_letter(u) == 'A') continue;
        // Forgets the old purpose of units that hold no goal order; those with order 10 or higher
        // keep their letter and are passed over below.
        if (unit_orders(u) <= 9) unit_set_plan_letter(u, '?');
        const u8 orders = unit_orders(u);
        if (orders != 0 && orders != 5 && orders != 6) continue;
        const i16 x = static_cast<i8>(unit_x(u)), y = static_cast<i8>(unit_y(u));
        const i16 region = region_of(x, y);
        const u8 type = unit_type(u);
        const bool ship = unit_type_is_ship(type);
        if (type == UNIT_SOLDIERS || type == UNIT_DRAGOONS) {
            // Holds back the last troops of a region: they leave only if more than 2 units are
            // there, or exactly 2 and the power has a colony.
            const u8 units = stat(AI_STATS_REGION_UNITS, n, region);
            if (!(units > 2 || (units == 2 && stat(AI_STATS_REGION_COLONIES, n, region) != 0)))
                continue;
        }
        const u8 uses = ai_type_byte(type, AI_TYPE_USES);
        const bool fortified = (orders == 5 || orders == 6) && !ship;
        const bool in_colony = static_cast<i16>(call_map_colony_nation(x, y)) >= 0;
        i16 best = 9999;
        i16 chosen = -1;
        for (u16 i = 0; i < AI_GOALS_PER_POWER; ++i) {
            const u16 at = ai_goal_offset(n, i);
            const u8 kind = ds_read8(static_cast<u16>(at + 2));
            // The unit type's uses byte has one bit per goal kind, so kind 3 needs bit 08h.
            if (kind == AI_GOAL_EMPTY || kind > 7 || !(uses & (1u << kind))) continue;
            const i16 gx = static_cast<i8>(ds_read8(at));
            const i16 gy = static_cast<i8>(ds_read8(static_cast<u16>(at + 1)));
            const i16 priority = static_cast<i8>(ds_read8(static_cast<u16>(at + 3)));
            // Land units stay within their own region; ships may take goals anywhere.
            if (region_of(gx, gy) != region && !ship) continue;
            if (kind == AI_GOAL_INVADING && !(unit_status(u) & 0x08)) continue;
            if (kind == AI_GOAL_CARRYING && !(unit_status(u) & 0x04)) continue;
            // Distance weighs less for urgent goals and more for goals that already have units.
            // Distance 6, spread 3 and priority 2 give 18 / 3 = 6.
            const i16 cost = static_cast<i16>(
                static_cast<i16>(call_map_distance_between(x, y, gx, gy) * s.spread[i]) /
                (priority + 1));
            // A fortified land unit is harder to move: never out of a colony, only for priority 3
            // or more, and for a costly goal only while no unit has been counted towards it.
            if (fortified) {
                if (in_colony || priority < 3) continue;
                if (s.quota * priority < cost && s.spread[i] != s.quota) continue;
            }
            // Dividing by the quota cancels the starting spread, so the limit is one of reach. At
            // priority 2 it is 3: distance 6 gives 6 / 3 = 2 and passes, distance 12 gives 12 / 3
            // = 4 and fails.
            if (cost < best && cost / s.quota <= (priority * 3) >> 1) {
                best = cost;
                chosen = static_cast<i16>(i);
            }
        }
        if (chosen < 0) continue;
        const u16 at = ai_goal_offset(n, static_cast<u16>(chosen));
        const u8 kind = ds_read8(static_cast<u16>(at + 2));
        // The letter decides what the next unit_pass does: it leaves the order of a unit with
        // letter 1 alone and cancels the other two.
        unit_set_plan_letter(u, kind == AI_GOAL_CARRYING   ? 't'
                                : kind == AI_GOAL_INVADING ? 'i'
                                                           : '1');
        unit_set_orders(u, 11);
        unit_set_target_x(u, ds_read8(at));
        unit_set_target_y(u, ds_read8(static_cast<u16>(at + 1)));
        // Each unit sent makes the goal dearer for the next, which spreads the units out. Attack
        // goals stay equally cheap, so units can gather there.
        if (kind != AI_GOAL_ATTACKING) ++s.spread[static_cast<u16>(chosen)];
    }
}

} // namespace

void ai_nation_plan(u16 power) {
    plan_state s;
    s.n = power;
    call_european_nation_select(static_cast<i16>(power));
    for (u16 i = 0; i < AI_PRESENCE_CELLS; ++i)
        ds_write8(static_cast<u16>(AI_PRESENCE_GRID + i), 0);
    for (u16 r = 0; r < REGIONS; ++r) {
        ds_write8(static_cast<u16>(AI_REGION_FOUNDINGS + r), 0);
        ds_write8(static_cast<u16>(AI_REGION_FOREIGN_PRESENCE + r), 0);
    }
    // An eighth of the power's unit count, but at least 3: 24 units give 3 and 80 give 10.
    s.quota = static_cast<i16>(call_clamp(
        static_cast<u16>(ds_read8(static_cast<u16>(UNIT_NATION_COUNTS + power)) >> 3), 3, 99));
    s.spread.fill(s.quota);
    // Has to come before the colonies, because it turns the old defenders' letter A into G and
    // would otherwise undo the choice own_colony makes.
    unit_pass(s);
    call_ai_candidates_clear();
    // One write clears both the invasion and the landing word, which lie next to each other. The
    // colony loop sets their bits and village_pass then relies on them.
    ds_write32(AI_INVASION_REGIONS, 0);
    const i16 colonies = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (i16 ci = 0; ci < colonies; ++ci) {
        // The helpers that work on the selected colony need this before own_colony or
        // foreign_colony runs.
        call_colony_select(ci);
        const u16 c = static_cast<u16>(ci);
        if (colony_nation(c) == power)
            own_colony(s, c);
        else
            foreign_colony(s, c);
    }
    village_pass(s);
    region_pass(s);
    assign_goals(s);
}
