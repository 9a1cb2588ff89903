/*
 * Moves the alarm a tribe holds against a power and carries the change through to relation flags,
 * village tensions and missions. A fall in alarm clears hostility and pulls tensions down, while a
 * change that ends at the maximum during peace may burn the power's missions, which is also the
 * last step of a declaration of war. Separately, one function scores the colonies and troops near
 * a village and names the power it has most to fear from. No state is kept here: the functions
 * work on the shared tribe, village, colony and nation tables.
 */
#include "tribe_relations.h"

#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_tribe_relations.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "names.h"
#include "natives_text.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"

#include <algorithm>

namespace {

constexpr i16 FATHER_CALM_NATIVES = 16; // halves every rise of alarm, and the threat
constexpr u16 ADVISOR_RELIGION = 1;
constexpr i16 TENSION_CAP_CALM = 32;
constexpr i16 TENSION_CAP_TENSE = 96;
constexpr i16 THREAT_RANGE = 7;     // colonies nearer than this threaten
constexpr u16 REACH_NEIGHBOURS = 8; // the first reach offsets; the rest lie at distance 2
constexpr u16 REACH_TILES = 20;
constexpr u16 COLONY_BUILDING_BYTES = 6;
constexpr u8 MISSION_STRONG = 0x10;
constexpr u8 SHIP_FIRST = 13, SHIP_LAST = 18;

bool human_power(i16 n) {
    // The range test must come first, because a nation of -1 would become 65535 in the cast to
    // u16.
    return n >= 0 && n <= 3 && player_controller(static_cast<u16>(n)) == PLAYER_HUMAN;
}

i16 clamp_alarm(i16 a) {
    return std::clamp<i16>(a, 0, ALARM_MAX);
}

// The attack of the land units of a stack that count as a threat (attack 2 or more, no ships).
i16 stack_attack(i16 first) {
    i16 sum = 0;
    // A negative index ends the chain, and the cap on steps ends the walk even if the links form a
    // loop.
    for (i16 u = first, walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = unit_next(static_cast<u16>(u)), ++walked) {
        const u8 type = unit_type(static_cast<u16>(u));
        const u8 attack = unit_type_record_attack(type);
        if ((type < SHIP_FIRST || type > SHIP_LAST) && attack >= 2) sum += attack;
    }
    return sum;
}

u16 colony_building_count(u16 c) {
    u16 bits = 0;
    for (u16 i = 0; i < COLONY_BUILDING_BYTES; ++i)
        bits += static_cast<u16>(__builtin_popcount(colony_buildings(c, i)));
    return bits;
}

} // namespace

void tribe_change_alarm(i16 tribe, i16 nation, i16 amount, u16) {
    const u16 t = static_cast<u16>(tribe);
    const i16 old = clamp_alarm(call_tribe_alarm(tribe, nation));
    const u16 old_quarter = call_percent_quarter(static_cast<u16>(old));
    // Rises are halved here and again below, dropping the fraction each time, so a rise of 3 for
    // nation 1 with the father becomes 1 and then 0. Falls keep their full size.
    if (nation == 1 && amount > 0) amount = static_cast<i16>(amount / 2);
    if (amount > 0 && call_nation_has_founding_father(nation, FATHER_CALM_NATIVES))
        amount = static_cast<i16>(amount / 2);
    const i16 now = clamp_alarm(static_cast<i16>(old + amount));
    tribe_set_alarm_field(t, static_cast<u16>(nation), now);
    const u16 new_quarter = call_percent_quarter(static_cast<u16>(now));
    const i16 id = tribe_nation(tribe);
    // A fall takes back the first hostility flag whatever alarm remains, but the second stays
    // until the alarm is 74 or less.
    if (amount < 0) {
        call_nations_remove_relation_flags(id, nation, RELATION_HOSTILE);
        if (now <= ALARM_ANGRY - 1)
            call_nations_remove_relation_flags(id, nation, RELATION_HOSTILE2);
    } else if (now == ALARM_MAX && (call_nation_relation(id, nation) & RELATION_PEACE)) {
        // A person at difficulty 3 loses the missions on a draw of 0 to 4, another power on 0 to
        // 2. A change of 0 also gets here when the alarm already stands at 100.
        const u16 chance = human_power(nation) ? game_header_difficulty() + 1u : 2u;
        if (call_random_between(0, 10) <= chance) call_tribe_burn_missions(tribe, nation);
        return;
    }
    // Work goes on only when the alarm crosses a multiple of five: 52 to 50 stays in step 10 and
    // stops, 50 to 49 drops to step 9 and continues. The min counts 100 in the same step as 95 to
    // 99.
    if (old / 5 == std::min<i16>(now, 99) / 5) return;
    call_message_set_table_string(0, call_nation_adjective(nation));
    call_message_set_table_string(1, call_nation_adjective(id));
    if (amount >= 0) return;
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 i = 0; i < count; ++i) {
        const u16 v = static_cast<u16>(i);
        if (village_nation(v) != id) continue;
        const i16 tension = village_tension(v, static_cast<u16>(nation));
        i16 capped;
        // The halves differ by 2 only if the old quarter was at least 4: from 4 to 1 gives 2 - 0
        // and clears the tension, from 4 to 2 gives 2 - 1 and merely caps it. The cap is a
        // minimum, so a tension already below it is not raised.
        if (static_cast<i16>(old_quarter / 2) - static_cast<i16>(new_quarter / 2) >= 2)
            capped = 0;
        else
            capped = std::min(tension, new_quarter >= 2 ? TENSION_CAP_TENSE : TENSION_CAP_CALM);
        village_set_tension(v, static_cast<u16>(nation), capped);
    }
}

void tribe_burn_missions(i16 tribe, i16 nation) {
    bool burnt = false;
    const i16 count = static_cast<i16>(ds_read16(VILLAGE_COUNT));
    for (i16 i = 0; i < count; ++i) {
        const u16 v = static_cast<u16>(i);
        if (village_nation(v) - tribe != TRIBE_FIRST_NATION) continue;
        // The low four bits name the power, so a strong mission, with its extra bit 0x10, burns
        // like a plain one.
        if ((village_mission(v) & 0x0F) != (nation & 0x0F)) continue;
        village_set_mission(v, VILLAGE_NO_MISSION);
        burnt = true;
    }
    if (!burnt) return;
    call_message_set_table_string(0, call_nation_people_name(tribe_nation(tribe)));
    call_message_set_table_string(1, call_nation_adjective(nation));
    if (human_power(nation)) call_message_show_with_advisor(NATIVES_TEXT_BURN, ADVISOR_RELIGION);
}

void tribe_declare_war(u16 section, i16 tribe, i16 nation) {
    // Section 0 declares the war without a message; the rest still happens.
    if (section != 0 && human_power(nation)) {
        call_message_set_table_string(0, call_nation_people_name(tribe_nation(tribe)));
        call_message_show(section, MESSAGE_FILE_GAME, 0);
    }
    // With peace gone, the branch of tribe_change_alarm that burns missions at full alarm stays
    // shut for this pair, so the burning is done here outright.
    call_nations_remove_relation_flags(tribe_nation(tribe), nation, RELATION_PEACE);
    call_tribe_burn_missions(tribe, nation);
}

// First gathers the attack of each power's troops on the 20 tiles around, then scores each colony
// within range and adds its owner's troops to that score. The highest single colony decides, so
// several colonies of one power do not add up, and troops count only for a power with a colony in
// range. Returns -1 with value 0 when no score is above 0; out is a data offset for the value, or
// 0 if it is not wanted.
i16 village_most_threatening_nation(i16 village, u16 out) {
    const u16 v = static_cast<u16>(village);
    const i16 vx = village_x(v), vy = village_y(v);
    const i16 region = static_cast<i16>(call_map_land_region(vx, vy));
    const i16 level = tribe_level(static_cast<u16>(village_nation(v) - TRIBE_FIRST_NATION));
    const u8 mission = village_mission(v);
    i16 threat[4] = {0, 0, 0, 0};
    for (u16 k = 0; k < REACH_TILES; ++k) {
        // The offsets are signed bytes: without the cast to i8, a step of -1 would be read as 255.
        const i16 x = static_cast<i16>(vx + static_cast<i8>(ds_read8(REACH_DX + k)));
        const i16 y = static_cast<i16>(vy + static_cast<i8>(ds_read8(REACH_DY + k)));
        if (!call_map_is_inner_tile(x, y) || call_map_is_water(x, y)) continue;
        const i16 u = static_cast<i16>(call_unit_stack_at(x, y));
        if (u < 0) continue;
        // The first unit's nation stands for the whole stack, and nations above 3 have no slot in
        // threat.
        const u16 owner = unit_nation(static_cast<u16>(u));
        if (owner > 3) continue;
        i16 sum = stack_attack(u);
        // The two halvings add up: an attack of 12 inside a settlement at distance 2 counts 6 and
        // then 3.
        if (static_cast<i16>(call_map_settlement_nation(x, y)) >= 0) sum >>= 1;
        if (k >= REACH_NEIGHBOURS) sum >>= 1;
        threat[owner] = static_cast<i16>(threat[owner] + sum);
    }
    // Building weights for a person's colonies by difficulty: 1/2, 3/4, 1, 3/2 and 2. Difficulty
    // is held to 4 below so that it cannot index past the end.
    static constexpr i16 weight_num[5] = {1, 3, 1, 3, 2};
    static constexpr i16 weight_den[5] = {2, 4, 1, 2, 1};
    i16 best = 0, found = -1;
    const i16 colonies = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (i16 i = 0; i < colonies; ++i) {
        const u16 c = static_cast<u16>(i);
        const i16 d = static_cast<i16>(call_map_distance_between(vx, vy, colony_x(c), colony_y(c)));
        if (d >= THREAT_RANGE) continue;
        const i16 n = colony_nation(c);
        const i16 colony_region = static_cast<i16>(call_map_land_region(colony_x(c), colony_y(c)));
        i16 num = 1, den = 1, term = 0;
        if (human_power(n)) {
            const u8 difficulty = std::min<u8>(game_header_difficulty(), 4);
            num = weight_num[difficulty];
            den = weight_den[difficulty];
            term = difficulty;
        }
        const i16 buildings =
            static_cast<i16>(num * static_cast<i16>(colony_building_count(c)) / den);
        const i16 p = colony_population(c);
        // For a person at difficulty 2 with 12 buildings, population 8, tribe level 1 and distance
        // 2, a is 1 + 2 + 6 + 1 = 10, and the score is (20 - 2 - 1 + 8) / 6 = 4. The shift rounds
        // down, so few buildings lower the score: 5 give -1.
        const i16 a = static_cast<i16>(((buildings - 8) >> 2) + term + std::min<i16>(p, 6) +
                                       std::min<i16>(static_cast<i16>(p / 2), level));
        i16 score = static_cast<i16>(
            (2 * a - d - 1 + 4 * std::max<i16>(static_cast<i16>(p - 6), 0)) / (d + 4));
        if (colony_region != region) score = static_cast<i16>(score >> 1);
        if (n >= 0 && n <= 3) score = static_cast<i16>(score + threat[n]);
        if (n == 1) score = static_cast<i16>(score >> 1);
        if (call_nation_has_founding_father(n, FATHER_CALM_NATIVES))
            score = static_cast<i16>(score >> 1);
        // On a tie the colony earlier in the table stays.
        if (score > best) {
            best = score;
            found = i;
        }
    }
    i16 nation = -1, value = 0;
    if (best > 0) {
        nation = colony_nation(static_cast<u16>(found));
        value = best;
        // A byte of 0x80 or more means no mission. The mission changes the value but not the
        // nation already chosen: from a best of 10, the nation's own mission gives 8, or 5 if
        // strong, and another power's gives 15, or 20 if strong.
        if (mission < 0x80) {
            const bool strong = mission & MISSION_STRONG;
            if ((mission & 0x0F) == nation)
                value = strong ? static_cast<i16>(best / 2) : static_cast<i16>(best - best / 4);
            else
                value = strong ? static_cast<i16>(2 * best) : static_cast<i16>(best + best / 2);
        }
    }
    if (out != 0) ds_write16(out, static_cast<u16>(value));
    return nation;
}
