/*
 * Handles a unit moving onto a village tile, from the greeting to the action taken there.
 * unit_enter_village selects the village, gathers its facts into a visit and turns unwelcome ships
 * away. A human then gets a menu from greeting_menu, while computer_choice picks for a computer
 * power; both pass their choice to run_choice, which calls the trade, mission, learning or other
 * command. The outcome travels back up, and the unit's moves are spent only at the end, once it is
 * clear that the number of units has not changed.
 */
#include "village_visit.h"

#include "game_header.h"
#include "glue_map_view_draw.h"
#include "glue_memory.h"
#include "glue_message.h"
#include "glue_message_dialog.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_pedia_woodcut.h"
#include "glue_random.h"
#include "glue_sound_music.h"
#include "glue_text_file.h"
#include "glue_unit_query.h"
#include "glue_village_learning.h"
#include "glue_village_missions.h"
#include "glue_village_pressure.h"
#include "glue_village_table.h"
#include "glue_village_trade.h"
#include "message.h"
#include "message_show.h"
#include "names.h"
#include "sound_music.h"
#include "trade_values.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_learning.h"
#include "village_missions.h"
#include "village_record.h"
#include "village_table.h"
#include "visit_text.h"

#include <cstring>
#include <string>

namespace {

constexpr u16 SECTION = VISIT_MENU_FRAME - 82;   // BP-82: the greeting, then the copied text
constexpr u16 DENOUNCE = VISIT_MENU_FRAME - 184; // BP-184: the formatted entry
// 81 characters and the closing zero fill the 82 bytes from BP-82 up to BP.
constexpr u16 SECTION_MAX = 81;
constexpr u8 RELATION_ATTACKED = 0x04;
constexpr i16 ALARM_WAR = 74;
constexpr i16 ALARM_BAD = 49;
constexpr i16 ALARM_MEDIUM = 24;
constexpr i16 TENSION_SHIPS = 64;
constexpr i16 TENSION_MEDIUM = 127;
constexpr u16 EVENT_FIRST_VISIT = 7;
constexpr i32 INCITE_GOLD = 1500;
constexpr u8 MISSION_NONE_BIT = 0x80;

// Filled once on entry. alarm and tension are not refreshed when an action changes them.
struct visit {
    i16 unit;
    i16 v;
    i16 nation;
    i16 tribe; // the nation id, 4-11
    u16 t;     // the tribe index
    i16 alarm;
    i16 tension;
};

// result goes back to the caller of unit_enter_village: 0 for a chosen attack, 2 when the unit may
// be gone, 1 otherwise. use_moves is false with 0 and 2, so that the moves are left alone in those
// cases.
struct outcome {
    u16 result;
    bool use_moves;
};

u16 tribe_mood(u16 t) {
    return t == 0 ? 7 : t == 1 ? 6 : 5;
}

// Callers pass the action plus 1 as the choice, so a menu result of 0 matches no action and takes
// the default in run_choice.
void village_menu_add_action(far_pointer message, u16 action, u16 choice) {
    const u16 entry = ds_read16(static_cast<u16>(VISIT_ACTION_NAMES + 2 * action));
    call_message_add_element(message, call_string_table_entry_far(entry), choice);
}

// The "Denounce" entry with the people of the mission's power in place of its "%Fs". The text
// may come from a game folder's names file: it is copied and filled with bounds, and no "%" of
// it reaches a format parser.
void add_denounce(far_pointer message, const stack_frame &frame, i16 mission_nation) {
    const u16 entry = ds_read16(static_cast<u16>(VISIT_ACTION_NAMES + 2 * ACTION_DENOUNCE));
    char pattern[SECTION_MAX + 1];
    const far_pointer source = call_string_table_entry_far(entry);
    // The read is cut to 81 characters so that the copy fits its 82 bytes in the frame. Those
    // bytes held the greeting's section name, which is no longer needed once call_message_load has
    // run.
    mem_read_string(far_segment(source), far_offset(source), pattern, sizeof pattern);
    mem_write_block(cpu.SS, frame.at(SECTION), pattern, static_cast<u32>(std::strlen(pattern) + 1));
    char people[SECTION_MAX + 1];
    const far_pointer name = call_string_table_entry_far(call_nation_people_name(mission_nation));
    mem_read_string(far_segment(name), far_offset(name), people, sizeof people);
    std::string text = pattern;
    const std::size_t at = text.find("%Fs");
    if (at != std::string::npos) text.replace(at, 3, people);
    // The cut follows the replacement because the name put in can make the text longer than the
    // entry was.
    if (text.size() > VISIT_DENOUNCE_MAX) text.resize(VISIT_DENOUNCE_MAX);
    mem_write_block(cpu.SS, frame.at(DENOUNCE), text.c_str(), static_cast<u32>(text.size() + 1));
    call_message_add_element(message, frame.far(DENOUNCE), ACTION_DENOUNCE + 1);
}

u16 greeting_section(const visit &s) {
    // An alarm above 74 gives the war greeting and 50 to 74 the bad one, both with a change of
    // music. From 25 to 49 the medium greeting is used, and a tension above 127 brings it too,
    // even at alarm 10.
    if (s.alarm > ALARM_WAR || s.alarm > ALARM_BAD) {
        call_music_change_mood(tribe_mood(s.t));
        return s.alarm > ALARM_WAR ? VISIT_TEXT_VILLAGEWAR : VISIT_TEXT_VILLAGEBAD;
    }
    if (s.alarm > ALARM_MEDIUM || s.tension > TENSION_MEDIUM) return VISIT_TEXT_VILLAGEMEDIUM;
    if (s.t == 2) return VISIT_TEXT_VILLAGESAVAGE;
    return VISIT_TEXT_VILLAGEHAPPY;
}

// Step 10: the options that suit the unit.
void add_options(const visit &s, far_pointer m, const stack_frame &frame) {
    const u16 u = static_cast<u16>(s.unit);
    const u8 type = unit_type(u);
    const u8 attack = unit_type_record_attack(type);
    const bool ship = unit_type_is_ship(type);
    // Land units with an attack of 2 or more get the attack entry at once, in peace or not. The
    // later attack entries are for an attack of exactly 1, so the entry appears only once.
    const bool military = !ship && attack >= 2;
    // Wagons and ships share this branch. Above an alarm of 74 the plain trade is replaced by the
    // ride into a hostile village, where the carrier may be lost.
    if (type >= UNIT_WAGON_TRAIN && type <= UNIT_LAST_SHIP) {
        if (s.alarm <= ALARM_WAR)
            village_menu_add_action(m, ACTION_TRADE, ACTION_TRADE + 1);
        else
            village_menu_add_action(m, ACTION_RIDE_IN, ACTION_RIDE_IN + 1);
    } else if (type == UNIT_SCOUTS) {
        village_menu_add_action(m, ACTION_SEEK_CHIEF, ACTION_SEEK_CHIEF + 1);
    }
    if (military) village_menu_add_action(m, ACTION_ATTACK, ACTION_ATTACK + 1);
    if (call_nation_relation(s.nation, s.tribe) & RELATION_PEACE) {
        if (type == UNIT_MISSIONARIES) {
            const u8 mission = village_mission(static_cast<u16>(s.v));
            // Bit 0x80 marks a village without a mission; otherwise the low four bits name the
            // power that holds it. A value of 0x02 offers Denounce to other powers, while power 2
            // gets neither entry.
            if (mission & MISSION_NONE_BIT)
                village_menu_add_action(m, ACTION_FOUND_MISSION, ACTION_FOUND_MISSION + 1);
            else if ((mission & 0x0F) != s.nation)
                add_denounce(m, frame, static_cast<i16>(mission & 0x0F));
            village_menu_add_action(m, ACTION_INCITE, ACTION_INCITE + 1);
        } else {
            if (type != UNIT_SCOUTS && call_unit_job(s.unit) >= 0 && attack <= 1)
                village_menu_add_action(m, ACTION_LIVE_WITH_TRIBE, ACTION_LIVE_WITH_TRIBE + 1);
            if (!ship && attack != 0) {
                village_menu_add_action(m, ACTION_TRIBUTE, ACTION_TRIBUTE + 1);
                if (attack <= 1) village_menu_add_action(m, ACTION_ATTACK, ACTION_ATTACK + 1);
            }
        }
    } else if (!ship && !military && attack != 0) {
        village_menu_add_action(m, ACTION_ATTACK, ACTION_ATTACK + 1);
    }
    village_menu_add_action(m, ACTION_NEVER_MIND, ACTION_NEVER_MIND + 1);
}

// Step 12: the chosen action.
outcome run_choice(const visit &s, u16 choice) {
    switch (choice) {
    case ACTION_TRADE + 1:
        call_unit_trade_with_village(s.unit, s.v, s.nation, s.tribe);
        return {1, true};
    case ACTION_RIDE_IN + 1:
        // A nonzero answer means that the unit was destroyed, so its moves must not be touched.
        if (call_unit_trade_with_hostile_village(s.unit, s.v, s.nation, s.tribe) != 0)
            return {2, false};
        return {1, true};
    case ACTION_FOUND_MISSION + 1:
        call_unit_establish_mission(s.unit, s.nation, s.tribe);
        return {2, false};
    case ACTION_DENOUNCE + 1:
        call_unit_denounce_heresy(s.unit, s.nation, s.tribe);
        return {1, true};
    case ACTION_LIVE_WITH_TRIBE + 1:
        call_unit_learn_from_village(s.unit, s.nation, s.tribe, 0);
        return {1, true};
    case ACTION_SEEK_CHIEF + 1:
        if (call_unit_speak_with_chief(s.unit, s.nation, s.tribe) != 0) return {2, false};
        return {1, true};
    case ACTION_INCITE + 1: call_unit_incite_natives(s.unit, s.nation, s.tribe); return {1, true};
    case ACTION_TRIBUTE + 1: call_unit_demand_tribute(s.unit, s.nation, s.tribe); return {1, true};
    case ACTION_ATTACK + 1:
        // Only the relation flag is set here. Result 0 tells the caller of the choice, and no
        // moves are spent.
        call_nations_add_relation_flags(s.nation, s.tribe, RELATION_ATTACKED);
        return {0, false};
    default: return {1, true};
    }
}

// Steps 6-12: the greeting and the menu of a person's power.
outcome greeting_menu(const visit &s) {
    const stack_frame frame(VISIT_MENU_FRAME);
    call_first_event_show(EVENT_FIRST_VISIT);
    const u16 level = tribe_level(s.t);
    call_message_set_table_string(
        0,
        ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS + NAMES_VILLAGE_LEVEL_SIZE * level + 2)));
    call_message_set_table_string(1, call_nation_people_name(s.tribe));
    mem_far_strcpy(frame.far(SECTION), ds_far(greeting_section(s)));
    const far_pointer m = call_message_load(frame.at(SECTION), MESSAGE_FILE_GAME, 0);
    // If the text cannot be loaded there is no menu, yet the visit counts as made and the moves
    // are spent.
    if (far_is_null(m)) return {1, true};
    add_options(s, m, frame);
    const u16 choice = call_message_run(m);
    // The menu is freed before the action runs, as the action may open messages of its own.
    call_memory_free(m);
    return run_choice(s, choice);
}

// Steps 13-16: a computer power's choice.
outcome computer_choice(const visit &s) {
    const u16 u = static_cast<u16>(s.unit);
    const u8 type = unit_type(u);
    if (type == UNIT_SOLDIERS || type == UNIT_DRAGOONS || type == UNIT_ARTILLERY)
        return run_choice(s, ACTION_ATTACK + 1);
    if (type == UNIT_SCOUTS) return run_choice(s, ACTION_SEEK_CHIEF + 1);
    // The alarm is not looked at here, so a computer's wagon trades normally even above 74, where
    // a human would have to ride in.
    if (type == UNIT_WAGON_TRAIN) return run_choice(s, ACTION_TRADE + 1);
    if (type == UNIT_MISSIONARIES) {
        const u8 mission = village_mission(static_cast<u16>(s.v));
        const bool has_mission = (mission & MISSION_NONE_BIT) == 0;
        // Inciting is considered only if the tribe has met the human power, its alarm toward that
        // power is at most 74, the computer's rank byte is the lower one and it has 1500 gold.
        const i16 human = game_header_human_nation();
        if (call_tribe_alarm(static_cast<i16>(s.t), human) <= ALARM_WAR &&
            (call_nation_relation(human, s.tribe) & RELATION_MET) &&
            ds_read8(static_cast<u16>(VISIT_NATION_RANKS + s.nation)) <
                ds_read8(static_cast<u16>(VISIT_NATION_RANKS + human)) &&
            natives_nation_gold(s.nation) >= INCITE_GOLD) {
            // A village that already has a mission is always incited at this point, one without in
            // four of five cases. The draw comes first, so it is made either way; swapping the two
            // tests would change the sequence of random numbers.
            if (call_random_between(0, 4) != 0 || has_mission)
                return run_choice(s, ACTION_INCITE + 1);
        }
        if (!has_mission) return run_choice(s, ACTION_FOUND_MISSION + 1);
        // The village already holds this power's own mission, so nothing is done, but the moves
        // are spent.
        if ((mission & 0x0F) == s.nation) return {1, true};
        return run_choice(s, ACTION_DENOUNCE + 1);
    }
    const u8 specialty = unit_specialty(u);
    if (call_unit_job(s.unit) >= 0 &&
        (specialty == UNIT_SPECIALTY_NONE || specialty == LEARN_SPECIALTY_INDENTURED) &&
        s.alarm <= ALARM_WAR)
        call_unit_learn_from_village(s.unit, s.nation, s.tribe, 0);
    return {1, true};
}

} // namespace

u16 unit_enter_village(i16 unit, i16 x, i16 y) {
    // The count is taken before any action so that the end of the function can tell whether a unit
    // was lost or added.
    const i16 count = game_header_unit_count();
    const i16 v = call_village_at(x, y);
    // No village on the tile: the move ends and nothing is touched.
    if (v < 0) return 1;
    // The trade code reads the selected village and tribe from globals, so the selection must come
    // before any action.
    call_village_select(v);
    const u16 u = static_cast<u16>(unit);
    visit s{};
    s.unit = unit;
    s.v = v;
    s.nation = static_cast<i16>(unit_nation(u));
    s.tribe = village_nation(static_cast<u16>(v));
    s.t = static_cast<u16>(s.tribe - TRIBE_FIRST_NATION);
    s.alarm = call_tribe_alarm(static_cast<i16>(s.t), s.nation);
    s.tension = village_tension(static_cast<u16>(v), static_cast<u16>(s.nation));
    const bool human = visit_nation_is_human(s.nation);
    if (human && ds_read16(MUSIC_BACKGROUND_AIRS) == 0) call_music_change_mood(tribe_mood(s.t));

    // This default also stands for a ship that is turned away: it returns 1 and its moves are
    // spent.
    outcome o{1, true};
    if (unit_type_is_ship(unit_type(u))) {
        // The refusals speak to the player of his own ship ("we must first meet the natives",
        // "keep your ships from our shores"): a computer's ship is turned away without a box.
        if (!(call_nation_relation(s.nation, s.tribe) & RELATION_MET)) {
            if (human) call_message_show_game_text(VISIT_TEXT_DONTKNOWSHIPS);
        } else if (s.alarm > ALARM_WAR || s.tension >= TENSION_SHIPS) {
            if (human) {
                call_message_set_table_string(0, call_nation_adjective(s.tribe));
                call_message_show_with_tribe_leader(VISIT_TEXT_MADATSHIPS, s.t);
            }
        } else {
            o = human ? greeting_menu(s) : computer_choice(s);
        }
    } else {
        o = human ? greeting_menu(s) : computer_choice(s);
    }

    call_map_view_redraw(1);
    // This test must come before the moves are set, because after a change in the number of units
    // the index u may no longer mean the same unit. It overrides whatever result the action gave.
    if (game_header_unit_count() != count) return 2;
    if (o.use_moves) unit_set_moves_used(u, call_unit_use_up_moves(unit));
    return o.result;
}
