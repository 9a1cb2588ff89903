/*
 * Decides which trade a village teaches, runs a unit's attempt to learn it, and plays out a visit
 * to the chief. The skill is drawn from the village's supply after seeding the random generator
 * from its map position, so the place and not the moment fixes the draws. Both commands take the
 * village and tribe from the shared selection, which must be set before the call. The chief's
 * greeting asks the learning command for the skill alone. Flags in the village record stop a
 * second reward and, outside a capital, a second lesson.
 */
#include "village_learning.h"

#include "colony_tiles.h"
#include "game_header.h"
#include "glue_explore.h"
#include "glue_keyboard.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_timer.h"
#include "glue_trade_values.h"
#include "glue_tribe_relations.h"
#include "glue_unit_table.h"
#include "glue_village_learning.h"
#include "glue_village_table.h"
#include "glue_village_trade.h"
#include "message.h"
#include "names.h"
#include "poll.h"
#include "status_panel.h"
#include "trade_values.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

namespace {

constexpr u16 LEARN_FRAME = 56;
constexpr u16 LEARN_SECTION = LEARN_FRAME - 52; // BP-52
constexpr u16 CHIEF_FRAME = 40;
constexpr u16 CHIEF_ORDER = CHIEF_FRAME - 18; // BP-18
constexpr u16 REACH_TILES = 20;
constexpr u16 FATHER_SCOUT_SAFE = 6;
constexpr u16 SOUND_CHIEF_KILL = 85;
constexpr u32 TALES_WAIT_TICKS = 60;

void village_music(i16 nation, u16 t) {
    // Nothing is drawn for a power that no person plays; for a person the music changes on one
    // draw in four.
    if (!visit_nation_is_human(nation) || call_random_between(0, 3) != 0) return;
    call_music_set_next_mood(5);
    if (t == 0) call_music_set_next_mood(7);
    if (t == 1) call_music_set_next_mood(6);
}

// Step 4: what the village's people do not teach at the tribe's level.
void adjust_supply(i16 level) {
    village_set_supply(TRADE_HORSES, 0);
    // Level 0 also passes through the next block, so its food is cut twice: 40 becomes 20 and then
    // 15, while at level 1 it becomes 30.
    if (level == 0) {
        village_set_supply(TRADE_COATS, 0);
        village_set_supply(TRADE_ORE, 0);
        village_set_supply(TRADE_FOOD, static_cast<i16>(village_supply(TRADE_FOOD) / 2));
    }
    if (level <= 1) {
        village_set_supply(TRADE_CIGARS, 0);
        village_set_supply(TRADE_CLOTH, 0);
        village_set_supply(TRADE_SILVER, 0);
        const i16 food = village_supply(TRADE_FOOD);
        village_set_supply(TRADE_FOOD, static_cast<i16>(food - food / 4));
        village_set_supply(TRADE_RUM, 0);
    }
    if (level == 2) village_set_supply(TRADE_RUM, 0);
    if (level == 3)
        village_set_supply(TRADE_SILVER, static_cast<i16>(village_supply(TRADE_SILVER) +
                                                          village_supply(TRADE_SILVER) / 2));
}

// Steps 2-7: the skill of the selected village.
i16 village_skill(u16 v, u16 t) {
    // The supply table must be filled before adjust_supply cuts it down and the total is taken.
    call_selected_village_compute_trade_values();
    call_random_reseed();
    const i16 vx = village_x(v), vy = village_y(v);
    // Each tile gets its own number, column plus 256 times row, on top of the game's seed. The
    // draws up to the next reseed depend on this, so adding, dropping or reordering one would
    // change what villages teach.
    const u32 seed = static_cast<u32>(vy * 256 + vx) + ds_read32(LEARN_PLACE_SEED);
    call_random_seed(static_cast<u16>(seed));
    adjust_supply(tribe_level(t));
    i16 total = 0;
    for (u16 g = 0; g < VILLAGE_GOODS; ++g) total = static_cast<i16>(total + village_supply(g));
    i16 k = TRADE_FOOD;
    // A village with nothing in supply teaches farming: the walk would pass the table's end.
    if (total > 0) {
        // Picks a good with a chance in proportion to its supply. With supplies 5, 0 and 10 and a
        // draw of 6, the rest goes 1, 1, -9 and good 2 is taken. A good with supply 0 cannot be
        // picked, since x is still above 0 when it is reached.
        i16 x = static_cast<i16>(call_random_between(1, static_cast<u16>(total)));
        for (u16 g = 0; g < VILLAGE_GOODS; ++g) {
            x = static_cast<i16>(x - village_supply(g));
            if (x <= 0) {
                k = static_cast<i16>(g);
                break;
            }
        }
    }
    // The good's number serves directly as the specialty's number, so the skills without a good of
    // their own are put in by hand. A furs village at (10, 5) teaches scouting, because 15 divides
    // by 3.
    if (k == TRADE_FURS && (vx + vy) % 3 == 0) k = LEARN_SPECIALTY_SCOUT;
    if (k == TRADE_FOOD) {
        i16 water = 0;
        for (u16 i = 0; i < REACH_TILES; ++i) {
            const i16 x =
                static_cast<i16>(vx + static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + i))));
            const i16 y =
                static_cast<i16>(vy + static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + i))));
            if (call_map_is_water(x, y)) ++water;
        }
        // The test is strict: 5 water tiles succeed on draws 1 to 4, and a single one never does.
        if (static_cast<i16>(call_random_between(1, 20)) < water) k = LEARN_SPECIALTY_FISHERMAN;
    }
    // Leaves the sequence tied to the place, so that later draws do not repeat with it.
    call_random_reseed();
    return k;
}

// A lesson's outcome: "LEARN" and the word, for a person's power.
u16 learn_show(const stack_frame &frame, bool human, u16 word, u16 t) {
    if (!human) return 0;
    mem_far_strcpy(frame.far(LEARN_SECTION), ds_far(VISIT_TEXT_LEARN));
    // The word starts on the terminator of the five letters just copied, which joins the two into
    // one section name.
    mem_far_strcpy(frame.far(static_cast<u16>(LEARN_SECTION + 5)), ds_far(word));
    return call_message_show_with_tribe_leader(frame.at(LEARN_SECTION), t);
}

} // namespace

// Returns the village's skill on every path, so the result does not tell whether the unit learned
// it. A query still has side effects: it may change the music, rewrites the supply table and
// reseeds the random generator.
i16 unit_learn_from_village(i16 unit, i16 nation, i16 tribe, i16 query) {
    const stack_frame frame(LEARN_FRAME);
    const u16 v = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const u16 t = ds_read16(TRIBE_SELECTED_INDEX);
    const bool human = visit_nation_is_human(nation);
    village_music(nation, t);
    const i16 k = village_skill(v, t);
    if (query != 0) return k;

    const u16 u = static_cast<u16>(unit);
    const u8 s = unit_specialty(u);
    const i16 alarm = call_tribe_alarm(static_cast<i16>(t), nation);
    // The people and the trade taught, for each box that names them (a box after the question
    // sets them again: every box's caller sets the slots it shows).
    const auto name_people_and_trade = [&] {
        call_message_set_table_string(0, call_nation_people_name(tribe));
        call_message_set_table_string(1, job_worker_name(static_cast<u16>(k)));
    };
    name_people_and_trade();
    // A tribe in the second quarter or higher refuses, and the asking itself raises its alarm by 3
    // before halving. A power that has met the tribe but has no peace with it gets no message.
    if (call_percent_quarter(static_cast<u16>(alarm)) >= 2) {
        call_tribe_change_alarm(static_cast<i16>(t), nation, 3, 0);
        const u16 relation = call_nation_relation(nation, tribe);
        if ((relation & RELATION_MET) && !(relation & RELATION_PEACE)) return k;
        learn_show(frame, human, VISIT_TEXT_LEARN_MAD, t);
        return k;
    }
    // Specialties below 25 are trades already mastered. Slot 1 is refilled because the message
    // names the unit's own trade and not the village's.
    if (s < LEARN_SPECIALTY_INDENTURED || s > UNIT_SPECIALTY_NONE) {
        call_message_set_table_string(1, job_worker_name(job_row_of_specialty(s)));
        learn_show(frame, human, VISIT_TEXT_LEARN_MASTER, t);
    } else if (s == LEARN_SPECIALTY_CRIMINAL) {
        learn_show(frame, human, VISIT_TEXT_LEARN_CRIMINAL, t);
    } else if (s == LEARN_SPECIALTY_CONVERT) {
        call_message_show_game_text(VISIT_TEXT_TEACHCONVERT);
    } else if ((village_flags(v) & VILLAGE_HAS_TAUGHT) && !(village_flags(v) & VILLAGE_CAPITAL)) {
        learn_show(frame, human, VISIT_TEXT_LEARN_ALREADY, t);
    } else {
        call_random_reseed();
        // Quarters 2 and up have already returned, so this concerns quarter 1 alone. At difficulty
        // 2 the limit is 500, and draws 1 to 499 find the pupil too slow; the village is not
        // marked as having taught, so another try is possible.
        if (call_percent_quarter(static_cast<u16>(alarm)) > 0 &&
            static_cast<i16>(call_random_between(1, 1000)) < 100 + 200 * game_header_difficulty()) {
            learn_show(frame, human, VISIT_TEXT_LEARN_SLOW, t);
        } else {
            // A power that no person plays is not asked and goes straight to the lesson; a person
            // must answer with choice 1.
            bool stays = true;
            if (human) stays = learn_show(frame, human, VISIT_TEXT_LEARN_STAY, t) == 1;
            if (human) name_people_and_trade();
            if (stays) {
                unit_set_specialty(u, static_cast<u8>(k));
                village_set_flags(v, static_cast<u8>(village_flags(v) | VILLAGE_HAS_TAUGHT));
                // The outcome stands over the panel of the unit with its new trade.
                status_panel_draw_for_unit(unit);
                learn_show(frame, human, VISIT_TEXT_LEARN_DONE, t);
            } else {
                learn_show(frame, human, VISIT_TEXT_LEARN_LATER, t);
            }
        }
    }
    return k;
}

// On a result of 1 the unit has been deleted, and the caller must not use its index again.
i16 unit_speak_with_chief(i16 unit, i16 nation, i16 tribe) {
    const stack_frame frame(CHIEF_FRAME);
    const u16 u = static_cast<u16>(unit);
    const u16 v = static_cast<u16>(ds_read16(SELECTED_VILLAGE_INDEX));
    const u16 t = ds_read16(TRIBE_SELECTED_INDEX);
    const bool human = visit_nation_is_human(nation);
    const i16 alarm = call_tribe_alarm(static_cast<i16>(t), nation);
    const u8 s = unit_specialty(u);
    const i16 difficulty = game_header_difficulty();

    // Step 1: whether the scout is to die.
    i16 m = 0;
    // An alarm above 74 kills without a draw and leaves m at 0.
    bool dies = alarm > 74;
    if (!dies) {
        // One draw settles both death and boredom. With alarm 40, outside tribe 2, 0 to 10 kills,
        // 11 to 40 bores the chief and anything higher wins a reward. A scout draws up to 140,
        // which makes the good outcome likelier.
        m = static_cast<i16>(call_random_between(0, s == LEARN_SPECIALTY_SCOUT ? 140 : 100));
        if (alarm >= 25 && alarm / 4 >= m) {
            dies = true;
        } else if (t == 2) {
            // Tribe 2 gets a second chance to kill: at difficulty 3 one draw in 6, or one in 11
            // for a scout.
            const i16 range = static_cast<i16>(s == LEARN_SPECIALTY_SCOUT ? (8 - difficulty) * 2
                                                                          : 8 - difficulty);
            dies = call_random_between(0, static_cast<u16>(range)) == 0;
        }
    }
    bool bored = false;
    if (dies) {
        // The father turns a death into a bored chief, skipping the greeting and the reward.
        if (!call_nation_has_founding_father(nation, FATHER_SCOUT_SAFE)) {
            call_message_set_table_string(0, call_nation_adjective(tribe));
            if (human) {
                call_sound_command(SOUND_CHIEF_KILL);
                call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFKILL, t);
            }
            call_unit_delete(unit);
            return 1;
        }
        bored = true;
    }
    if (!bored) {
        // Step 3: the chief's greeting.
        if (human) {
            const i16 k = call_unit_learn_from_village(unit, nation, tribe, 1);
            call_unit_trade_with_village(unit, static_cast<i16>(ds_read16(SELECTED_VILLAGE_INDEX)),
                                         -1, tribe);
            for (u16 g = 0; g < VILLAGE_GOODS; ++g)
                ds_write8(frame.at(static_cast<u16>(CHIEF_ORDER + g)), static_cast<u8>(g));
            // The goods last sold and last bought drop to demand 0 so that they sink in the order;
            // a negative byte means there is none.
            for (const u8 g : {village_last_sold(v), village_last_bought(v)})
                if (static_cast<i8>(g) >= 0) village_set_demand(g, 0);
            // The order bytes move with their keys and the largest demand ends up last, so the
            // three goods named are read from positions 15, 14 and 13.
            call_sort_keys_with_bytes(VILLAGE_GOODS, ds_far(VILLAGE_DEMAND),
                                      frame.far(CHIEF_ORDER));
            call_message_set_table_string(0, job_experts_name(static_cast<u16>(k)));
            for (u16 i = 0; i < 3; ++i)
                call_message_set_table_string(
                    static_cast<u16>(i + 1),
                    visit_good_name(ds_read8(frame.at(static_cast<u16>(CHIEF_ORDER + 15 - i)))));
            call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFHOWDY, t);
        }
        call_message_set_table_string(0, call_nation_adjective(tribe));
        bored = alarm >= m || (village_flags(v) & VILLAGE_CHIEF_MET) != 0;
    }
    if (bored) {
        call_message_set_table_string(1, call_nation_adjective(nation));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFBORED, t);
        return 0;
    }
    // Marked before the reward is drawn, so each of the three rewards uses up the chief's one
    // favour.
    village_set_flags(v, static_cast<u8>(village_flags(v) | VILLAGE_CHIEF_MET));
    // 3 gives gold, 2 gives tales and 1 gives guides, except that a scout, with nothing to gain
    // from guides, hears tales on 1 as well.
    const i16 r = static_cast<i16>(call_random_between(1, 3));
    if (r == 3) {
        call_message_set_table_string(1, call_nation_adjective(nation));
        const u16 f = static_cast<u16>(10 - difficulty);
        const i16 dice = static_cast<i16>(call_random_between(1, 6));
        const i16 sum = static_cast<i16>(call_random_between(1, f) + call_random_between(1, f) +
                                         call_random_between(1, f));
        // At difficulty 2 the three rolls run from 1 to 8: rolls of 3, 5 and 4, a die of 2 and
        // level 1 give 4 * 2 * 12 * 2 = 192.
        const i16 gift = static_cast<i16>(4 * dice * sum * (tribe_level(t) + 1));
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(gift)));
        if (human) call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFGIFT, t);
        // The gift goes through the treasury's clamp.
        call_nation_add_gold(nation, gift);
        return 0;
    }
    if (r == 2 || s == LEARN_SPECIALTY_SCOUT) {
        if (human) {
            call_map_view_centre_on(unit_x(u), unit_y(u), 1);
            call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFAREA, t);
        }
        call_unit_reveal_map_around(unit, 6);
        if (human) {
            call_map_view_redraw(0);
            call_map_view_dissolve();
            // The difference is unsigned, so a clock that falls below start gives a huge value and
            // ends the wait.
            const u32 start = call_clock_ticks();
            while (call_clock_ticks() - start < TALES_WAIT_TICKS) machine_poll_now();
        }
        return 0;
    }
    call_message_set_table_string(
        1, ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS +
                                      NAMES_VILLAGE_LEVEL_SIZE * tribe_level(t) + 2)));
    // Replaces whatever specialty the unit had, and must come before the panel is drawn so that
    // the panel shows the new one.
    unit_set_specialty(u, LEARN_SPECIALTY_SCOUT);
    if (human) {
        status_panel_draw_for_unit(unit);
        call_message_show_with_tribe_leader(VISIT_TEXT_CHIEFGUIDES, t);
        call_map_view_redraw(1);
        call_message_show_with_advisor(VISIT_TEXT_WELLSEASONED, 3);
    }
    return 0;
}
