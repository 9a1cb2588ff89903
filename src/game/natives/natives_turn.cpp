/*
 * Plays one turn of the eight tribes through natives_process_turn. It clears the tribes' turn
 * states toward the powers, runs the tribes that are not extinct one after another, then hands
 * worked tiles over to the colonies' nations. tribe_process_turn selects its tribe first, because
 * village_process_turn takes the tribe from that selection; villages come before stocks, and unit
 * moves come last. A tribe's villages share its alarm accumulators, where positive points work
 * towards less alarm and negative ones towards more.
 */
#include "natives_turn.h"

#include "building.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_native_movement.h"
#include "glue_natives_turn.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_statistics.h"
#include "glue_top_line.h"
#include "glue_tribe_relations.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "names.h"
#include "natives_text.h"
#include "tribe_record.h"
#include "tribe_relations.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"

#include <algorithm>

namespace {

constexpr u8 TYPE_BRAVES = 19;
constexpr u8 TYPE_ARMED = 1;   // added for muskets
constexpr u8 TYPE_MOUNTED = 2; // added for horses
constexpr i16 FATHER_MISSIONS_TWICE = 24;
constexpr i16 FATHER_MISSIONS_HALF = 23;
constexpr u16 ALARM_POINT = 8; // accumulator points to one point of alarm
constexpr u8 WORKER_NOBODY = 0x80;
constexpr i8 MUSKETS_MAX = 127;

bool independence_declared() {
    return game_header_state_flags() & STATE_FLAG_INDEPENDENCE;
}

// The sum is cut to a signed byte, so whole points have to be taken out again after adding; the
// loops at the end of village_process_turn do so and leave the remainder for the next village.
void accumulator_add(u16 t, u16 n, i16 amount) {
    tribe_set_alarm_accumulator(t, n, static_cast<i8>(tribe_alarm_accumulator(t, n) + amount));
}

// The war of independence: a tribe with a grudge against the rebels takes the tories' side.
void tribe_weigh_war(i16 tribe) {
    const u16 t = static_cast<u16>(tribe);
    const i16 rebels = game_header_human_nation();
    const i16 a = static_cast<i16>(call_tribe_alarm(tribe, rebels));
    const bool angry = a >= 25 && static_cast<i16>(call_random_between(1, 400)) <= a;
    if (!(tribe_flags(t) & TRIBE_VILLAGE_DESTROYED) && !angry) return;
    // The upper bound is 10 at difficulty 0 and falls by 2 a step, so a 0 comes up more often at
    // higher difficulty. Returning here leaves TRIBE_WAR_CHOICE_MADE clear, and the tribe weighs
    // the war again next turn.
    if (call_random_between(0, static_cast<u16>(10 - 2 * game_header_difficulty())) != 0) return;
    const i16 id = tribe_nation(tribe);
    call_message_set_table_string(0, call_nation_adjective(id));
    call_message_set_table_string(1, call_nation_people_name(id));
    call_message_show_game_text(NATIVES_TEXT_GRUDGE);
    call_tribe_change_alarm(tribe, rebels, 100, 0);
    call_tribe_change_alarm(tribe, game_header_tory_nation(), -100, 0);
    call_tribe_burn_missions(tribe, rebels);
    const i8 villages = static_cast<i8>(ds_read8(static_cast<u16>(TRIBE_VILLAGE_COUNTS + t)));
    // Four muskets a village, saturated: the game's byte wraps from 32 on and the next step
    // resets the negative stock to 0, disarming the tribe it means to arm.
    const i16 muskets = static_cast<i16>(4 * std::min(tribe_muskets(t), villages));
    // A stock of 3 with 5 villages becomes 12, 40 with 5 villages becomes 20, and 0 stays 0.
    tribe_set_muskets(t, static_cast<i8>(std::min<i16>(muskets, MUSKETS_MAX)));
    tribe_set_horse_herds(t, std::min(tribe_horse_herds(t), villages));
    tribe_set_horses(t, static_cast<i16>(25 * tribe_horse_herds(t)));
    tribe_set_flags(t, static_cast<u8>(tribe_flags(t) | TRIBE_WAR_CHOICE_MADE));
}

// A village that lost a unit, or is full, raises a brave when its counter passes 19.
void village_make_brave(i16 village, u16 t) {
    const u16 v = static_cast<u16>(village);
    u8 type = TYPE_BRAVES;
    if (tribe_muskets(t) > 0) {
        type = static_cast<u8>(type + TYPE_ARMED);
        // At difficulty 0 the draw can only be 0 and each armed brave costs a musket; higher
        // difficulty widens the range, so the stock lasts longer.
        if (call_random_between(0, game_header_difficulty()) == 0)
            tribe_set_muskets(t, static_cast<i8>(tribe_muskets(t) - 1));
    }
    if (tribe_horses(t) >= BRAVE_HORSES) {
        tribe_set_horses(t, static_cast<i16>(tribe_horses(t) - BRAVE_HORSES));
        type = static_cast<u8>(type + TYPE_MOUNTED);
    }
    const i16 u =
        static_cast<i16>(call_unit_create(type, village_nation(v), village_x(v), village_y(v)));
    // No unit was made: VILLAGE_UNIT_LOST stays set, so the village counts up to another try.
    if (u < 0) return;
    unit_set_home(static_cast<u16>(u), static_cast<u8>(village));
    village_set_flags(v, static_cast<u8>(village_flags(v) & ~VILLAGE_UNIT_LOST));
}

void colonies_claim_worked_land() {
    const i16 colonies = static_cast<i16>(ds_read16(COLONY_COUNT));
    for (i16 i = 0; i < colonies; ++i) {
        const u16 c = static_cast<u16>(i);
        call_colony_select(i);
        const i16 h = colony_nation(c);
        const i16 x = colony_x(c), y = colony_y(c);
        const i16 level = call_selected_colony_town_hall_level();
        // The town hall level decides how many leading entries of the reach tables count. It is
        // the selected colony's level, hence call_colony_select first.
        const u8 tiles = ds_read8(static_cast<u16>(REACH_COUNTS + level));
        for (u16 k = 0; k < tiles; ++k) {
            if (colony_tile_worker(c, k) & WORKER_NOBODY) continue;
            const i16 tx = static_cast<i16>(x + static_cast<i8>(ds_read8(REACH_DX + k)));
            const i16 ty = static_cast<i16>(y + static_cast<i8>(ds_read8(REACH_DY + k)));
            const i8 o = static_cast<i8>(call_map_occupant_nation(tx, ty));
            // Only a tribe's tiles change hands: an occupant of -1 or a power's 0-3 lies below
            // TRIBE_FIRST_NATION, and an owner of 0 or more blocks the claim.
            if (o >= TRIBE_FIRST_NATION && o != h &&
                static_cast<i16>(call_map_owner_nation(tx, ty)) < 0)
                call_map_set_occupant_nation(tx, ty, h);
        }
    }
}

} // namespace

void natives_process_turn() {
    for (u16 t = 0; t < TRIBE_COUNT; ++t)
        for (u16 n = 0; n < 4; ++n) tribe_set_turn_state(t, n, 0);
    for (u16 t = 0; t < TRIBE_COUNT; ++t)
        if (!(tribe_flags(t) & TRIBE_EXTINCT)) call_tribe_process_turn(static_cast<i16>(t));
    colonies_claim_worked_land();
}

void tribe_process_turn(i16 tribe) {
    const u16 t = static_cast<u16>(tribe);
    call_random_reseed();
    const i16 id = tribe_nation(tribe);
    game_header_set_current_nation(id);
    call_tribe_select(tribe);
    call_turn_indicator_fill(ds_read8(static_cast<u16>(NAMES_TRIBE_COLOURS + t)));
    if (independence_declared() && !(tribe_flags(t) & TRIBE_WAR_CHOICE_MADE))
        tribe_weigh_war(tribe);
    if (tribe_muskets(t) < 0) tribe_set_muskets(t, 0);

    for (i16 v = 0; v < static_cast<i16>(ds_read16(VILLAGE_COUNT)); ++v) {
        if (village_nation(static_cast<u16>(v)) != id) continue;
        call_village_process_turn(v);
        call_music_update();
    }
    const i16 decay = static_cast<i16>(tribe_level(t) + 1);
    for (u16 g = 0; g < 16; ++g) {
        const i16 w = tribe_trade_history(t, g);
        // History fades by 1 (level 0) to 4 (level 3) a turn and stops at 0: with decay 4, both 3
        // and -3 become 0.
        tribe_set_trade_history(t, g,
                                w > 0 ? std::max<i16>(static_cast<i16>(w - decay), 0)
                                      : std::min<i16>(static_cast<i16>(w + decay), 0));
    }
    call_tribe_gather_statistics(t);
    call_music_update();
    if (tribe_horse_herds(t) != 0) {
        const i16 people = ds_read8(static_cast<u16>(TRIBE_POPULATIONS + t));
        // With 30 people the cap is 110, so 105 horses and 8 herds end at 110. A tribe without
        // herds keeps its stock as it is, even above the cap.
        tribe_set_horses(t, std::min<i16>(static_cast<i16>(tribe_horses(t) + tribe_horse_herds(t)),
                                          static_cast<i16>(2 * people + 50)));
    }
    const u16 mover = static_cast<u16>(game_header_current_nation());
    for (u16 u = 0; u < ds_read16(UNIT_COUNT); ++u)
        if (unit_nation(u) == (mover & UNIT_NATION_MASK)) unit_set_turns(u, 0);
    call_music_update();

    // One step at a time; after a unit has moved the scan starts again from the first unit,
    // so that units made or deleted by a move are handled. Twenty steps end a unit's turn.
    i16 i = 0;
    bool moved = false;
    while (i < static_cast<i16>(ds_read16(UNIT_COUNT))) {
        if (call_unit_has_moves_left(i)) {
            const u16 u = static_cast<u16>(i);
            unit_set_turns(u, static_cast<u8>(unit_turns(u) + 1));
            // The count is raised before the test, so 20 steps are carried out and the 21st pass
            // ends the unit's moves. Without it, a unit whose steps use up no moves would hold the
            // loop for ever.
            if (unit_turns(u) >= NATIVES_UNIT_MOVES_PER_TURN + 1) {
                call_unit_use_up_moves(i);
                unit_set_turns(u, 0);
            } else {
                call_native_unit_move(i);
                moved = true;
            }
            continue;
        }
        ++i;
        // Reached when the unit at i has no moves left. Only a complete pass in which nothing
        // moved lets i run to the end and finish the loop.
        if (moved) {
            call_music_update();
            i = 0;
            moved = false;
        }
    }
    call_tribe_select(tribe);
}

void village_process_turn(i16 village) {
    const u16 v = static_cast<u16>(village);
    call_village_select(village);
    const u16 t = static_cast<u16>(ds_read16(TRIBE_SELECTED_INDEX)) > TRIBE_COUNT - 1
                      ? 0
                      : ds_read16(TRIBE_SELECTED_INDEX);
    const i16 tribe = static_cast<i16>(t);
    const i16 max = call_village_max_population(village);
    const i16 p = village_population(v);
    const u8 flags = village_flags(v);

    // The counter gains p a turn, so 5 people need four turns to reach 20 and larger villages are
    // quicker. A full village that lost no unit does not count at all; a brave therefore comes
    // only while VILLAGE_UNIT_LOST is set.
    if ((flags & VILLAGE_UNIT_LOST) || p < max) {
        village_set_growth(v, static_cast<i8>(village_growth(v) + p));
        if (village_growth(v) >= VILLAGE_GROWTH_STEP) {
            village_set_growth(v, 0);
            if (!(flags & VILLAGE_UNIT_LOST) && p < max)
                village_set_population(v, static_cast<u8>(p + 1));
            else
                village_make_brave(village, t);
        }
    }

    if (!independence_declared()) {
        for (u16 n = 0; n < 4; ++n) {
            if (!(call_nation_relation(tribe_nation(tribe), static_cast<i16>(n)) & RELATION_MET))
                continue;
            const u16 q = call_percent_quarter(
                static_cast<u16>(call_tribe_alarm(tribe, static_cast<i16>(n))));
            // Higher alarm cools faster: q = 0 gives one draw from 0 to 12, q = 2 gives five draws
            // from 0 to 8, and each 0 drawn is a point.
            i16 zeros = 0;
            for (u16 draw = 0; draw < q * q + 1; ++draw)
                if (call_random_between(0, static_cast<u16>(12 - q * q)) == 0) ++zeros;
            accumulator_add(t, n, zeros);
        }
    }

    stack_frame frame(2);
    // The call returns the nation and leaves the size of the threat in the two-byte stack cell, so
    // the cell is read only afterwards.
    const i16 threat_nation = call_village_most_threatening_nation(village, frame.at());
    const i16 threat = static_cast<i16>(mem_read16(cpu.SS, frame.at()));
    const u8 mission = village_mission(v);
    const i16 missionary = (mission & 0x80) ? -1 : static_cast<i16>(mission & 0x0F);
    const u16 capital = (village_flags(v) & VILLAGE_CAPITAL) ? 1 : 0;
    if (missionary >= 0 || threat_nation >= 0) {
        if (missionary >= 0) {
            const u16 g = static_cast<u16>(missionary);
            // A mission with bit 4 set weighs 4 << 1 = 8 in a capital, and FATHER_MISSIONS_TWICE
            // makes it 16. A plain one in an ordinary village drops from 1 to 0 under
            // FATHER_MISSIONS_HALF.
            i16 j = static_cast<i16>(((mission & 0x10) ? 4 : 1) << capital);
            if (call_nation_has_founding_father(missionary, FATHER_MISSIONS_TWICE)) j *= 2;
            if (call_nation_has_founding_father(missionary, FATHER_MISSIONS_HALF)) j /= 2;
            accumulator_add(t, g, j);
            village_set_tension(v, g,
                                std::max<i16>(static_cast<i16>(village_tension(v, g) - 3 * j), 0));
        }
        if (threat_nation >= 0) {
            const u16 n = static_cast<u16>(threat_nation);
            const i16 k = static_cast<i16>(threat << capital);
            accumulator_add(t, n, static_cast<i16>(-k));
            // With threat 6 outside a capital and alarm 50 the tension rises by 6 + 10 = 16, or by
            // 3 + 10 = 13 if the same power keeps the mission. The accumulator above takes the
            // full k either way.
            const i16 rise =
                static_cast<i16>((threat_nation == missionary ? k / 2 : k) +
                                 static_cast<i16>(call_tribe_alarm(tribe, threat_nation)) / 5);
            village_set_tension(v, n, static_cast<i16>(village_tension(v, n) + rise));
        }
        // Both loops wait until all points are added, so a power with both mission and threat
        // settles the difference first. They pass their own fourth argument, so they must drain
        // before the general loop below.
        if (missionary >= 0)
            while (tribe_alarm_accumulator(t, static_cast<u16>(missionary)) >= 8) {
                accumulator_add(t, static_cast<u16>(missionary), -8);
                call_tribe_change_alarm(tribe, missionary, -1, 3);
            }
        if (threat_nation >= 0)
            while (tribe_alarm_accumulator(t, static_cast<u16>(threat_nation)) <= -8) {
                accumulator_add(t, static_cast<u16>(threat_nation), 8);
                call_tribe_change_alarm(tribe, threat_nation, 1, 5);
            }
    }
    // Takes out whole points left by the cooling draws: 19 points lower the alarm by 2 and leave
    // 3.
    for (u16 n = 0; n < 4; ++n)
        while (tribe_alarm_accumulator(t, n) >= static_cast<i8>(ALARM_POINT)) {
            accumulator_add(t, n, -static_cast<i16>(ALARM_POINT));
            call_tribe_change_alarm(tribe, static_cast<i16>(n), -1, 0);
        }
}
