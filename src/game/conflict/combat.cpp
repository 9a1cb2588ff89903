// The attack and its aftermath (combat.h).
#include "combat.h"

#include "colony_record.h"
#include "combat_losses.h"
#include "combat_texts.h"
#include "game_header.h"
#include "map.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "status_panel.h"
#include "trial_output.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include "glue_colonist.h"
#include "glue_colony_screen.h"
#include "glue_colony_table.h"
#include "glue_combat.h"
#include "glue_combat_analysis.h"
#include "glue_combat_losses.h"
#include "glue_combat_strength.h"
#include "glue_game_flow_needs.h"
#include "glue_map.h"
#include "glue_map_view.h"
#include "glue_map_view_draw.h"
#include "glue_message_show.h"
#include "glue_message_text.h"
#include "glue_nation.h"
#include "glue_native_raid.h"
#include "glue_pedia_woodcut.h"
#include "glue_random.h"
#include "glue_screen_show.h"
#include "glue_sound_music.h"
#include "glue_tribe_relations.h"
#include "glue_unit_animation.h"
#include "glue_unit_query.h"
#include "glue_unit_stack.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"

namespace {

// Type numbers as unit_type returns them, and their order carries meaning: defeat_word compares
// with CONT_CAV, and the native types are reached by arithmetic. From 19, adding 1 gives the type
// with muskets (20), adding 2 the type with horses (21), and both together give 22, which has no
// name here.
enum : u8 {
    COLONISTS = 0,
    SOLDIERS = 1,
    MISSIONARIES = 3,
    DRAGOONS = 4,
    SCOUTS = 5,
    CONT_CAV = 7,
    CAVALRY = 8,
    TREASURE = 10,
    ARTILLERY = 11,
    BRAVES = 19,
    ARMED_BRAVES = 20,
    MOUNTED_BRAVES = 21,
    GUNS = 23,
};
constexpr u8 JESUIT = 24, CONVERT = 27;
constexpr i16 PARKED = -2; // the attacker's stack waits off the map during the battle
constexpr u16 MISC_WILDERNESS = 17, MISC_DEFEAT = 73, MISC_DEFEATS = 74;
constexpr u16 FATHER_TREASURE = 10, FATHER_COLONY_MUSKETS = 12, FATHER_CONVERTS = 23,
              FATHER_NO_CONVERTS = 24;
constexpr u16 GAME_OPTION_COMBAT_ODDS = 0x02;
// Base of a table with one word per nation, at an offset of twice the nation number. colony_taken
// sets the words of both sides to zero.
constexpr u16 CROWN_WAR_TURNS = 0x53C8;
// A word read after the search for the nearest colony. Zero counts as the battle having been on
// the colony's own tile.
constexpr u16 COLONY_NEAREST_DISTANCE = 0x8DB8;

i16 tory() {
    return static_cast<i16>(ds_read16(0x53D2));
}
// Fills a numbered slot that the next message text can draw on. Slots keep their contents between
// calls: aftermath fills 0, 1 and 3 early and the functions it calls add or replace slots before
// they open a box.
void adjective(u16 slot, i16 nation) {
    call_message_set_table_string(slot, call_nation_adjective(nation));
}
void people(u16 slot, i16 nation) {
    call_message_set_table_string(slot, call_nation_people_name(nation));
}
void label(u16 slot, u16 k) {
    call_message_set_table_string(slot, names_misc_label(k));
}
void colony_name(u16 slot, i16 c) {
    call_message_set_string(slot, far_make(cpu.DS, colony_name_offset(static_cast<u16>(c))));
}
// "defeats" for the Continentals and the types after them, "defeat" below.
void defeat_word(u8 defender_type) {
    label(4, defender_type >= CONT_CAV ? MISC_DEFEATS : MISC_DEFEAT);
}
// The bit is ORed into the animation flags when the moving unit belongs to another nation than the
// viewing one.
u16 other_power_flag(i16 nation) {
    return nation != game_header_viewing_nation() ? 0x20 : 0;
}
// The stack that waits at the PARKED coordinates. The attacker is found again through it once
// units have been lost, so nothing else may stand there during a battle.
i16 parked_stack() {
    return call_unit_stack_at(PARKED, PARKED);
}

// What the battle leaves for its aftermath.
struct battle {
    i16 w, d;          // the attacker (found again after the losses) and the defender
    // Copies, because the attacker's record can change type after a win while the later texts and
    // rules still need the type that fought.
    u8 wt, dt;         // their types at the draw
    i16 wn, dn;        // their nations
    u8 w_home;         // the attacker's home colony or village
    i16 x, y, ax, ay;  // the target and the attacker's tile
    // Both are negative for open ground. s set with k negative means a village, and k set means a
    // colony.
    i16 s, k;          // the settlement nation and the colony of the target tile
    // d_strength starts as the defender's own strength and is then changed in place by
    // battle_modifiers and easy_levels. a is first stored at the end of battle_modifiers.
    i16 a, d_strength; // the final strengths
    i16 shown;
    // real is false when no unit on the tile could defend and temporary_defender had to supply
    // one. The outcome then falls on the colony or village instead of on a unit.
    bool won, real;
    i16 specialty;      // of the colonist who defended a colony
    i16 colonist_index; // that colonist's place in the colony
    u8 mission;         // of an undefended village
    i16 village;        // an undefended village, -1 none
    bool capital;       // that village was its tribe's capital
    u8 village_level;   // the level of its tribe
    // taken is set when a power beats an undefended colony. destroyed covers a colony burnt by
    // natives as well as a village wiped out by a power.
    bool destroyed, taken, ships, muskets, horses, braves;
    // The top left tile and the size in tiles of the rectangle that holds both the attacker's tile
    // and the target.
    i16 mx, my, mw, mh; // the battle's area
};

// The winner moves onto the target tile; whatever still stands there loses.
void winner_moves_in(battle &b, u16 frame) {
    call_unit_lift_from_map(b.w);
    call_unit_move_to_bottom_of_stack(b.w);
    const i16 there = call_unit_stack_at(b.x, b.y);
    if (there >= 0) call_unit_stack_lose_battle(there, b.w, b.shown, b.x, b.y);
    b.w = call_unit_last_on_tile(parked_stack());
    // frame is the stack pointer at the entry of unit_attack. The word 4 bytes above it receives
    // the attacker's present number, which may differ from the one passed in.
    mem_write16(cpu.SS, static_cast<u16>(frame + 4), static_cast<u16>(b.w));
    if (b.shown) {
        if (combat_independence_declared()) call_music_change_mood(3);
        // The animation runs from the old tile to the new one, so it has to come before the stack
        // is moved. The -1 stands where unit_attack passes the defender.
        call_unit_animate_move(b.w, static_cast<u16>(0xC0 | other_power_flag(b.wn)), -1, b.ax, b.ay,
                               b.x, b.y);
    }
    call_unit_stack_move_to(b.w, b.x, b.y);
    call_map_set_occupant_nation(b.x, b.y, b.wn);
}

// Hands colony b.k to the winner. The old owner and the population are read before the nation is
// changed, because the tallies, the loot and the relations need the old owner afterwards.
void colony_taken(battle &b, u16 frame) {
    const i16 c = b.k;
    const u16 cu = static_cast<u16>(c);
    winner_moves_in(b, frame);
    if (combat_human(b.wn))
        call_music_change_mood(4);
    else if (combat_human(b.dn))
        call_music_change_mood(1);
    if (combat_independence_declared()) {
        // Once independence is declared, any colony falling to the tory nation sets state flag
        // 0x40.
        if (b.wn == tory())
            game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | 0x40));
        // Bit 1 of the flags is tested and then set, so the human nation gets this text once.
        if (b.wn == game_header_human_nation() && !(game_header_sound_and_advice_flags() & 1)) {
            game_header_set_sound_and_advice_flags(
                static_cast<u8>(game_header_sound_and_advice_flags() | 1));
            combat_outcome_box(COMBAT_TEXT_HOWTOWIN, 1, -1, -1);
        }
    }
    const i16 old = colony_nation(cu);
    const u8 population = colony_population(cu);
    // Adds a signed amount to one nation's byte in a table. With a population of 5 the old owner's
    // bytes go down by 1 and 5 and the winner's go up by 1 and 5, so the sums over the nations
    // stay the same.
    const auto shift = [&](u16 base, i16 n, i16 delta) {
        ds_write8(static_cast<u16>(base + n),
                  static_cast<u8>(ds_read8(static_cast<u16>(base + n)) + delta));
    };
    shift(0x9298, old, -1);
    shift(0x940C, old, static_cast<i16>(-population));
    shift(0x9298, b.wn, 1);
    shift(0x940C, b.wn, population);
    colony_set_nation(cu, static_cast<u8>(b.wn));
    // One third of the bells is lost, rounded so that the colony keeps the lower whole number: 90
    // becomes 60 and 100 becomes 66.
    colony_set_liberty_bells(cu, colony_liberty_bells(cu) * 2 / 3);
    // The winner claims neighbouring tiles without an owner (a negative nation). Tiles that
    // already belong to a nation, the old owner included, are left alone.
    for (u16 dir = 0; dir < 8; ++dir) {
        const i16 nx = static_cast<i16>(b.x + map_direction_dx(dir));
        const i16 ny = static_cast<i16>(b.y + map_direction_dy(dir));
        if (static_cast<i16>(call_map_owner_nation(nx, ny)) < 0)
            call_map_set_occupant_nation(nx, ny, b.wn);
    }
    // Tory units standing next to the captured colony get it as their home. The first unit decides
    // the nation of a stack, and UNIT_WALK_MAX bounds the walk along it.
    if (combat_independence_declared() && b.wn == tory()) {
        for (u16 dir = 0; dir < 8; ++dir) {
            i16 u = call_unit_stack_at(static_cast<i16>(b.x + map_direction_dx(dir)),
                                       static_cast<i16>(b.y + map_direction_dy(dir)));
            if (u <= 0 || unit_nation(static_cast<u16>(u)) != b.wn) continue;
            for (i16 walked = 0; u > 0 && walked < UNIT_WALK_MAX;
                 u = call_unit_next_on_tile(u), ++walked)
                unit_set_home(static_cast<u16>(u), static_cast<u8>(c));
        }
    }
    // The steps below, gold and relations included, run for a shown battle; an unshown one ends
    // here with the colony already transferred.
    if (!b.shown) return;
    call_map_view_draw_area(b.mx, b.my, b.mw, b.mh, 1);
    people(0, b.wn);
    colony_name(2, c);
    if (!combat_independence_declared()) {
        // The colony already carries the winner's nation, so the loop misses it and the sum has to
        // start from its population. With 3 colonists here, 9 in the old owner's other colonies
        // and 1000 gold, the loot is 3 * 1000 / 12 = 250.
        i32 total = population;
        for (i16 o = 0; o < game_header_colony_count(); ++o)
            if (colony_nation(static_cast<u16>(o)) == old)
                total += colony_population(static_cast<u16>(o));
        // Keeps the divisor at 1 or more. A last colony with one colonist thus yields the whole
        // treasury.
        if (total < 2) total = 1;
        const i32 loot =
            static_cast<i32>(population * nation_gold_field(static_cast<u16>(old)) / total);
        // Both sides keep their treasuries in range (the game adds the loot without a limit).
        call_nation_add_gold(old, -loot);
        call_nation_add_gold(b.wn, loot);
        call_message_set_number(0, static_cast<u32>(loot));
    }
    ds_write16(static_cast<u16>(CROWN_WAR_TURNS + 2 * old), 0);
    ds_write16(static_cast<u16>(CROWN_WAR_TURNS + 2 * b.wn), 0);
    // Bit 0x02 is settled between the two sides. If A takes a colony from B, B gets the bit
    // towards A; if B then takes one from A, B's bit is cleared and A gets none.
    const u16 mine = call_nation_relation(b.wn, old);
    if (mine & 0x02)
        call_nation_set_relation(b.wn, old, static_cast<u16>(mine & ~0x02));
    else
        call_nation_set_relation(old, b.wn,
                                 static_cast<u16>(call_nation_relation(old, b.wn) | 0x02));
    if (!combat_human(b.wn) && !combat_human(old))
        combat_outcome_box(COMBAT_TEXT_CAPTURED2, 2, -1, -1);
    else
        combat_outcome_box(combat_independence_declared() ? COMBAT_TEXT_CAPTURED3
                                                          : COMBAT_TEXT_CAPTURED,
                           1, -1, -1);
    // The colony screen opens last, when owner, tallies, gold and relations are all up to date.
    if (combat_human(b.wn)) call_colony_screen_run(static_cast<u16>(c));
}

// Follows up an attack by natives on a power: a raid if they lost at a colony, otherwise the texts
// and a drop in the tribe's alarm. change stays zero or negative for the usual difficulties,
// because a victory calms the tribe.
void natives_attacked_power(battle &b, i16 nearest) {
    const i16 t = static_cast<i16>(b.wn - TRIBE_FIRST_NATION);
    call_tribe_select(t);
    // Natives beaten on a colony's own tile still raid it. The raid replaces everything below, so
    // neither tension nor alarm is touched here in that case.
    if (nearest >= 0 && ds_read16(COLONY_NEAREST_DISTANCE) == 0 && !b.won) {
        call_tribe_raid_colony(b.wn, nearest, b.w_home, b.braves ? 1 : 0, b.wt);
        return;
    }
    village_set_tension(b.w_home, static_cast<u16>(b.dn), 0);
    const i16 difficulty = game_header_difficulty();
    i16 change = 0;
    if (b.real) {
        call_message_set_table_string(2, unit_type_record_name(b.dt));
        if (!b.won) {
            defeat_word(b.dt);
            if (combat_human(b.dn)) {
                call_music_change_mood(4);
                combat_outcome_box(COMBAT_TEXT_INDIANLOSE, 1, -1, -1);
            }
            // A defeat in the open ends here, so the alarm stays as it was.
            return;
        }
        // The section name is copied to the stack so that its digit can be changed without
        // touching the stored text. Byte 9 becomes '1' for captured muskets or '2' for captured
        // horses, and stays as stored when nothing was captured.
        message_stack_buffer section(16);
        mem_copy(cpu.SS, section.at, cpu.DS, COMBAT_TEXT_INDIANWIN0, 11);
        if (b.muskets || b.horses) {
            mem_write8(cpu.SS, static_cast<u16>(section.at + 9), b.muskets ? '1' : '2');
            adjective(4, b.wn);
        }
        if (combat_human(b.dn)) {
            call_music_play_track(50);
            combat_outcome_box(section.at, 1, -1, -1);
            // A human defender calms the tribe less on higher levels: -5 at difficulty 0 but -5 +
            // 2 = -3 at difficulty 4. Other powers get the full -5.
            change = static_cast<i16>(-5 + difficulty / 2);
        } else {
            change = -5;
        }
    } else {
        call_message_set_table_string(2, call_job_name(b.specialty));
        if (b.destroyed) {
            if (combat_human(b.dn)) {
                call_sound_command(83);
                call_music_play_track(50);
                call_first_event_show(11);
                combat_outcome_box(COMBAT_TEXT_INDIANBURNCOLONY, 1, -1, -1);
            } else {
                combat_outcome_box(COMBAT_TEXT_INDIANBURNCOLONY2, 3, -1, -1);
            }
            // Burning a colony calms the tribe by 50 whoever owned it, and difficulty plays no
            // part.
            change = -50;
        } else if (combat_human(b.dn)) {
            call_music_play_track(50);
            combat_outcome_box(COMBAT_TEXT_INDIANWINCOLONY, 1, -1, -1);
            change = static_cast<i16>(-10 + difficulty);
        } else {
            combat_outcome_box(COMBAT_TEXT_INDIANWINCOLONY2, 3, -1, -1);
            change = -10;
        }
    }
    // With bit 0x02 set in the tribe's relation to the defender the alarm is left unchanged.
    if (!(call_nation_relation(static_cast<i16>(t + TRIBE_FIRST_NATION), b.dn) & 0x02))
        call_tribe_change_alarm(t, b.dn, change, 0);
}

// The treasure of a destroyed village, in hundreds of gold.
i16 village_treasure(const battle &b, bool father) {
    const i16 k = b.capital ? 1 : 0;
    const bool nation2 = b.wn == 2;
    i16 t = 0;
    switch (b.village_level) {
    case 0:
    case 1: {
        // At level 0 the roll runs from 0 to 6, or to 3 for nation 2, and a zero brings treasure.
        // A capital or the founding father makes it certain, yet the roll is still drawn.
        const u16 r0 = b.village_level == 0 ? call_random_between(0, nation2 ? 3 : 6)
                                            : call_random_between(0, 2);
        if (r0 == 0 || k || father) {
            // The shift doubles the amount for a capital, and the father then adds half. At level
            // 0 a roll of 3 becomes 6 and then 9, which is 900 gold.
            t = static_cast<i16>(
                (b.village_level == 0 ? call_random_between(2, 4) : call_random_between(3, 8))
                << k);
            if (father) t = static_cast<i16>(t + (t >> 1));
        }
        break;
    }
    // The bonuses are added before the multiplication by 10. An ordinary village with a roll of 4
    // gives nation 2 (4 + 3) * 10 = 70, or 7000 gold.
    case 2:
        t = static_cast<i16>(k ? call_random_between(4, 10) : call_random_between(2, 6));
        if (nation2) t = static_cast<i16>(t + 3);
        if (father) t = static_cast<i16>(t + 6);
        t = static_cast<i16>(t * 10);
        break;
    default:
        // Here the bonuses raise the multiplier instead: a capital with a roll of 2 gives (2 + 2)
        // * (16 + 9) = 100, or 10000 gold.
        t = static_cast<i16>((call_random_between(0, 4) + 2) *
                             (16 + (k ? 9 : 0) + (nation2 ? 5 : 0) + (father ? 10 : 0)));
        break;
    }
    return t;
}

// Runs after a power's victory over natives. Converts can appear even if the village survives,
// while treasure and the capital's surrender need it destroyed.
void power_beat_natives(battle &b) {
    bool converts = false;
    // The low four bits of the mission byte are the nation that owns it and 0xFF means no mission,
    // so that value has to be ruled out before the bits are compared.
    if (!b.real && b.mission != 0xFF && (b.mission & 0x0F) == b.wn) {
        i16 chance = 4;
        if (b.mission & 0x10) chance = static_cast<i16>(chance + 4);
        if (b.wn == 2) chance = static_cast<i16>(chance + 4);
        if (call_nation_has_founding_father(b.wn, FATHER_CONVERTS))
            chance = static_cast<i16>(chance + 4);
        if (call_nation_has_founding_father(b.wn, FATHER_NO_CONVERTS))
            chance = static_cast<i16>(chance - 4);
        // The roll has 13 values, 0 to 12. The base chance of 4 wins on 0 to 3; with mission bit
        // 0x10 and nation 2 it is 12 and misses on a 12 alone. A chance of 0 cannot win.
        if (static_cast<i16>(call_random_between(0, 12)) < chance) {
            if (combat_human(b.wn)) {
                people(0, b.dn);
                adjective(1, b.wn);
                combat_outcome_box(COMBAT_TEXT_INDIANSLAVES, 1, -1, -1);
            }
            // The convert appears on the attacker's tile, not in the village. If the unit cannot
            // be created, the text has already been shown.
            const i16 u = call_unit_create(COLONISTS, static_cast<u16>(b.wn), b.ax, b.ay);
            if (u >= 0) unit_set_specialty(static_cast<u16>(u), CONVERT);
            converts = true;
        }
    }
    if (!b.destroyed) {
        if (b.shown && converts) {
            call_map_view_draw_area(b.mx, b.my, b.mw, b.mh, 0);
            call_screen_show_bytes(8);
        }
        return;
    }
    if (combat_human(b.wn)) call_music_change_mood(4);
    nation_set_native_victories(
        static_cast<u16>(b.wn),
        static_cast<u8>(nation_native_victories(static_cast<u16>(b.wn)) + 1));
    const i16 t = static_cast<i16>(b.dn - TRIBE_FIRST_NATION);
    call_tribe_select(t);
    const bool father = call_nation_has_founding_father(b.wn, FATHER_TREASURE) != 0;
    const i16 treasure = village_treasure(b, father);
    adjective(0, b.wn);
    adjective(1, b.dn);
    // The village level records have a separate entry, number 4, for a capital, whatever the level
    // of its tribe.
    call_message_set_table_string(
        2, ds_read16(static_cast<u16>(NAMES_VILLAGE_LEVELS +
                                      NAMES_VILLAGE_LEVEL_SIZE * (b.capital ? 4 : b.village_level) +
                                      2)));
    bool made = false;
    if (treasure != 0) {
        // A full unit table loses the treasure without a word.
        const i16 u = call_unit_create(TREASURE, static_cast<u16>(b.wn), b.x, b.y);
        if (u >= 0) {
            made = true;
            // A treasure unit carries its worth in hundreds of gold in the specialty byte, so 24
            // here is shown as 2400 gold.
            unit_set_specialty(static_cast<u16>(u), static_cast<u8>(treasure));
            call_message_set_number(0, static_cast<u32>(treasure) * 100);
            call_music_change_mood(2);
            combat_outcome_box(COMBAT_TEXT_LOOT, 1, -1, -1);
        }
    } else {
        combat_outcome_box(COMBAT_TEXT_LOOT2, 1, -1, -1);
    }
    if (b.shown) {
        call_map_view_draw_area(b.mx, b.my, b.mw, b.mh, 0);
        if (made || converts) call_screen_show_bytes(8);
    }
    if (b.capital) {
        // The alarm is brought down to 15 at most by passing the difference: 40 gives a change of
        // -25. A lower alarm is not raised.
        const i16 alarm = static_cast<i16>(call_tribe_alarm(t, b.wn));
        if (alarm > 15) call_tribe_change_alarm(t, b.wn, static_cast<i16>(15 - alarm), 0);
        // The game compares the villages' nation id with the tribe's index.
        for (i16 v = 0; v < game_header_village_count(); ++v)
            if (village_nation(static_cast<u16>(v)) == t)
                village_set_tension(static_cast<u16>(v), static_cast<u16>(b.wn), 0);
        if (combat_human(b.wn)) {
            adjective(0, b.dn);
            adjective(1, b.wn);
            status_panel_draw_for_battle();
            call_message_show_with_tribe_leader(COMBAT_TEXT_INDIANBOW, static_cast<u16>(t));
        }
    }
}

// Picks the follow-up by who fought whom. Nations below 4 are powers and the rest are natives; a
// captured colony goes its own way.
void aftermath(battle &b, u16 frame) {
    people(0, b.wn);
    adjective(1, b.dn);
    // This search also leaves the distance that natives_attacked_power reads, so no other search
    // may come between the two.
    const i16 nearest = call_colony_find_nearest(b.x, b.y, -1, -1);
    if (nearest < 0)
        label(3, MISC_WILDERNESS);
    else if (!b.destroyed)
        colony_name(3, nearest);
    if (b.wn < 4 && b.dn < 4 && !b.taken) {
        if (combat_human(b.dn)) {
            if (!b.real && b.k >= 0)
                call_message_set_table_string(2, call_job_name(b.specialty));
            else
                call_message_set_table_string(2, unit_type_record_name(b.dt));
            if (b.won) {
                label(4, MISC_DEFEAT);
                combat_outcome_box(COMBAT_TEXT_EUROPEWIN, 1, -1, -1);
            } else {
                defeat_word(b.dt);
                call_music_change_mood(4);
                combat_outcome_box(COMBAT_TEXT_EUROPELOSE, 1, -1, -1);
            }
        }
        // A ship that beats a ship takes over the target tile. Other winners of a battle between
        // powers stay on the tile they attacked from, unless they take a colony.
        if (b.ships && b.won) winner_moves_in(b, frame);
        return;
    }
    if (b.taken) {
        colony_taken(b, frame);
        return;
    }
    if (b.wn >= 4 && b.dn < 4) {
        natives_attacked_power(b, nearest);
        return;
    }
    if (b.wn < 4 && b.dn >= 4 && b.won) power_beat_natives(b);
}

// The strengths of step 6: a and d with every battle-level modifier.
void battle_modifiers(battle &b, i16 m) {
    const i16 s = call_unit_combat_strength(b.w, 1);
    const i16 ambush = static_cast<i16>(ds_read16(COMBAT_AMBUSH_BONUS));
    // The ambush bonus counts in quarters and the attacker then gets half as much again. Strength
    // 4 with a bonus of 2 gives 6 * 4 / 4 = 6, then 18, then 9.
    i16 a = static_cast<i16>(static_cast<i16>(static_cast<i16>((ambush + 4) * s) >> 2) * 3);
    a = static_cast<i16>(a >> 1);
    i16 d = b.d_strength;
    const i16 difficulty = game_header_difficulty();
    // Human sides gain 4 minus the difficulty: 3 points at difficulty 1 and none at 4.
    if (combat_human(b.wn)) a = static_cast<i16>(a + 4 - difficulty);
    if (combat_human(b.dn)) d = static_cast<i16>(d + 4 - difficulty);
    // A tired attacker fights with m thirds of its strength: 9 becomes 6 with two points left and
    // 3 with one.
    if (m != 0) a = static_cast<i16>(static_cast<i16>(a * m) / 3);
    // On land, a defender whose combat value is below 2 is halved against an attacker whose attack
    // value is at least 2.
    if (!combat_type_is_ship(b.wt) && !combat_type_is_ship(b.dt) &&
        unit_type_record_attack(b.wt) >= 2 && unit_type_record_combat(b.dt) < 2)
        d = static_cast<i16>(d >> 1);
    const u16 du = static_cast<u16>(b.d);
    // This describes the defender, and natives do not count as dug in whatever their orders.
    const bool dug_in =
        (unit_orders(du) == UNIT_ORDERS_FORTIFY || unit_orders(du) == UNIT_ORDERS_FORTIFIED) &&
        b.dn < 4;
    // In the open, artillery on either side falls to a quarter, 16 to 4, unless the defender is
    // dug in. At a settlement one of two other rules may apply: artillery defending against
    // natives is doubled, or nation 2 attacking natives gains half.
    if (b.s < 0) {
        if (b.wt == ARTILLERY && !dug_in) {
            a = static_cast<i16>(a >> 2);
            combat_flag_set(COMBAT_ATTACKER_HIGH, 0x08);
        }
        if (b.dt == ARTILLERY && !dug_in) {
            d = static_cast<i16>(d >> 2);
            combat_flag_set(COMBAT_DEFENDER_HIGH, 0x08);
        }
    } else if (b.dt == ARTILLERY && b.wn >= 4) {
        d = static_cast<i16>(d * 2);
        combat_flag_set(COMBAT_DEFENDER_EXTRA, 0x01);
    } else if (b.wn == 2 && b.dn >= 4) {
        a = static_cast<i16>(a + (a >> 1));
        combat_flag_set(COMBAT_ATTACKER_HIGH, 0x10);
    }
    // In the war of independence an attack on a colony also depends on its people. With liberty at
    // 40 percent a tory attack of 20 becomes 30 and then gains the other 60 percent, giving 48.
    // Another power gains the 40 percent itself.
    if (combat_independence_declared() && b.wn < 4) {
        if (b.k >= 0) {
            if ((game_header_state_flags() & 0x02) || b.wn == tory()) {
                a = static_cast<i16>(a + (a >> 1));
                combat_flag_set(COMBAT_ATTACKER_HIGH, 0x80);
            }
            call_colony_select(b.k);
            // The percentage belongs to the selected colony, so the selection just before it is
            // required.
            const i16 liberty = call_selected_colony_liberty_percent();
            const bool tory_attacks = b.wn == tory();
            const i16 share = tory_attacks ? static_cast<i16>(100 - liberty) : liberty;
            if (share != 0) {
                combat_flag_set(COMBAT_ATTACKER_EXTRA, tory_attacks ? 0x02 : 0x04);
                a = static_cast<i16>(a + static_cast<i16>(a * share) / 100);
            }
        } else if (b.wn == tory() && !call_map_is_water(b.x, b.y)) {
            a = static_cast<i16>(a + static_cast<i16>(a * difficulty) / 20);
        }
    }
    b.a = a;
    b.d_strength = d;
}

// Step 8: the easy levels and the natives' rules against a power's colonies.
void easy_levels(battle &b) {
    const i16 difficulty = game_header_difficulty();
    i16 a = b.a;
    if (difficulty <= 1) {
        if (combat_human(b.dn) &&
            !(combat_independence_declared() && b.k >= 0 && !combat_type_is_ship(b.wt))) {
            const i16 turn = game_header_turn();
            // Through turn 79 a human's colony gets extra protection. At difficulty 0 an attack of
            // 16 becomes 12 against a real defender and then 6, while an undefended colony faces
            // 0.
            if (b.k >= 0 && turn <= 79) {
                if (difficulty == 0)
                    a = b.real ? static_cast<i16>(a - (a >> 2)) : 0;
                else
                    a = static_cast<i16>(a >> 1);
                a = static_cast<i16>(a >> 1);
            } else if (!(b.wn >= 4 && turn > 79)) {
                a = static_cast<i16>(a >> 1);
            }
        }
        if (difficulty == 0 && combat_human(b.wn)) a = static_cast<i16>(a * 2);
    }
    if (b.k >= 0) {
        // Natives cannot win against a power's last colony, at any difficulty.
        if (b.wn >= 4 && combat_colony_count(static_cast<u16>(b.dn)) == 1) a = 0;
        // A human colony with at least half of its nation's colonists gets 16 - 4 * difficulty
        // more defence: 12 at difficulty 1 and none at 4.
        if (combat_human(b.dn) && colony_population(static_cast<u16>(b.k)) >=
                                      combat_colony_population(static_cast<u16>(b.dn)) / 2)
            b.d_strength = static_cast<i16>(b.d_strength + 16 - 4 * difficulty);
    }
    b.a = a;
}

// Step 5: the temporary defender of an undefended settlement, or -1 for a tile that should be
// defended and is not (case 1: no settlement; case 2: neither colony nor village).
i16 temporary_defender(battle &b, i16 &bad_case) {
    bad_case = 0;
    if (b.s < 0) {
        bad_case = 1;
        return -1;
    }
    if (b.k >= 0) {
        call_colony_select(b.k);
        const u16 c = static_cast<u16>(b.k);
        // A random colonist defends. The index is kept because natives who win remove this same
        // colonist.
        const i16 i =
            static_cast<i16>(call_random_between(0, static_cast<u16>(colony_population(c) - 1)));
        b.colonist_index = i;
        b.specialty = call_selected_colony_colonist_specialty(i);
        combat_flag_set(COMBAT_DEFENDER_HIGH, 0x02);
        u16 strength = unit_type_record_combat(COLONISTS);
        u16 picture = call_specialty_icon(static_cast<u16>(b.specialty));
        // With this founding father and 50 units of stock 15 the colonist gets one more point of
        // strength and another picture. The stock itself is not reduced here.
        if (call_nation_has_founding_father(colony_nation(c), FATHER_COLONY_MUSKETS) &&
            colony_stock(c, 15) >= 50) {
            ++strength;
            combat_flag_set(COMBAT_DEFENDER_HIGH, 0x04);
            picture = 75;
        }
        const i16 d =
            call_colony_gun_unit_create(picture, b.x, b.y, static_cast<u16>(b.s), strength);
        unit_set_specialty(static_cast<u16>(d), static_cast<u8>(b.specialty));
        return d;
    }
    const i16 v = call_village_at(b.x, b.y);
    if (v < 0) {
        bad_case = 2;
        return -1;
    }
    call_village_select(v);
    const u16 vu = static_cast<u16>(v);
    b.village = v;
    b.mission = village_mission(vu);
    b.capital = (village_flags(vu) & 0x04) != 0;
    const u16 t = static_cast<u16>(village_nation(vu) - TRIBE_FIRST_NATION);
    b.village_level = tribe_level(t);
    // The tribe's supplies choose the type: 19 with neither, 20 with muskets, 21 with at least 25
    // horses, 22 with both.
    const u8 brave =
        static_cast<u8>(20 + 2 * (tribe_horses(t) >= 25 ? 1 : 0) - (tribe_muskets(t) == 0 ? 1 : 0));
    const i16 d =
        call_colony_gun_unit_create(unit_type_record_icon(brave), b.x, b.y, static_cast<u16>(b.s),
                                    unit_type_record_combat(brave));
    // The GUNS type record takes over the name of the chosen brave, so that texts name the brave.
    ds_write16(unit_type_record_at(GUNS), unit_type_record_name(brave));
    return d;
}

} // namespace

// Returns the unit that defends the tile, or -1 if none may. unit_attack treats -1 as an
// undefended tile and turns to temporary_defender.
i16 unit_stack_choose_defender(i16 first, i16 nation) {
    bool all = first < 0;
    bool no_colony = true;
    bool water = false;
    if (first >= 0) {
        const i16 x = unit_x(static_cast<u16>(first)), y = unit_y(static_cast<u16>(first));
        no_colony = static_cast<i16>(call_map_colony_nation(x, y)) < 0;
        if (!call_map_is_inner_tile(x, y))
            all = true;
        else
            water = call_map_is_water(x, y) != 0;
    } else {
        return -1;
    }
    // The attacker's nation stands in for its unit: unit number `nation` is read as the attacker.
    const bool attacker_native = (unit_nation(static_cast<u16>(nation)) & 0x0C) != 0;
    i16 best = -1;
    u16 best_key = 0;
    for (i16 u = call_unit_first_on_tile(first), walked = 0; u >= 0 && walked < UNIT_WALK_MAX;
         u = call_unit_next_on_tile(u), ++walked) {
        const u16 uu = static_cast<u16>(u);
        const i16 r = call_unit_combat_strength(u, 0);
        const i16 d = call_unit_defence_strength(u, nation);
        // Defence decides, and among equals the unit with the lower attack strength is risked
        // first. Defence 3 gives 1021 with attack 2 but 1018 with attack 5. The key has 16 bits,
        // so defence must stay below 256, or below 128 where the key is doubled.
        u16 key = static_cast<u16>(d * 256 - r + 255);
        const u8 type = unit_type(uu);
        // Matches battle_modifiers: artillery in the open that is not fortified is a poor choice,
        // while in a colony attacked by natives it is a preferred one.
        if (type == ARTILLERY) {
            if (no_colony) {
                if (unit_orders(uu) != UNIT_ORDERS_FORTIFY &&
                    unit_orders(uu) != UNIT_ORDERS_FORTIFIED)
                    key = static_cast<u16>(key / 8);
            } else if (attacker_native) {
                key = static_cast<u16>(key * 2);
            }
        }
        // In a colony, units without an attack value do not defend. A colony holding nothing else
        // therefore counts as undefended.
        if (!no_colony && unit_type_record_attack(type) == 0) continue;
        // On inner tiles ships defend on water and land units on land, so units carried at sea and
        // ships in port are passed over.
        if (!all && combat_type_is_ship(type) != water) continue;
        // On equal keys the later unit in the stack wins.
        if (best < 0 || key >= best_key) best = u, best_key = key;
    }
    return best;
}

// Each hold in use costs 4 points: 6 movement points give 9, and two used holds bring that down to
// 1. The result is at least 1, so either ship keeps some chance in the escape draw.
i16 unit_ship_evasion(i16 unit) {
    const u16 u = static_cast<u16>(unit);
    i16 e = static_cast<i16>(call_unit_movement_points(unit) + 3);
    if (unit_type(u) == 16) e = static_cast<i16>(e * 2);
    if (unit_type(u) == 15) e = static_cast<i16>(e + 3);
    e = static_cast<i16>(e - 4 * unit_holds_used(u));
    return e < 2 ? 1 : e;
}

// With commit 0 this works out the odds and returns them in eighths; a committed attack fights the
// battle and returns 0. The order is: moves, defender, strengths, draw, losses, return of the
// attacker, redraw, aftermath. The attacker may get a new number on the way, so after the losses
// b.w must be used instead of unit.
i16 unit_attack(i16 unit, i16 x, i16 y, i16 shown, i16 commit) {
    const u16 frame = cpu.SP;
    battle b{};
    b.w = unit;
    b.x = x, b.y = y, b.shown = shown;
    b.village = -1;
    b.mission = 0xFF;
    const u16 wu = static_cast<u16>(unit);
    b.wt = unit_type(wu);
    b.wn = unit_nation(wu);
    b.w_home = unit_home(wu);
    // 1-3: moves and tiredness.
    const i16 points = static_cast<i16>(call_unit_movement_points(unit));
    const u8 used = unit_moves_used(wu);
    i16 m = static_cast<i16>(points - used);
    if (commit) unit_set_moves_used(wu, static_cast<u8>(used + 3));
    b.d = call_unit_stack_choose_defender(call_unit_stack_at(x, y), b.wn);
    // The flags are cleared after the defender is chosen and before the steps that set them, so
    // they describe this battle alone.
    ds_write32(COMBAT_FLAGS, 0);
    ds_write32(COMBAT_EXTRA_FLAGS, 0);
    // An attack costs 3 points. A unit with 3 or more left fights at full strength, marked by m =
    // 0; with 3 points and 1 used, m is 2.
    if (m > 2) {
        m = 0;
    } else if (commit) {
        // A tired unit of a computer nation gives up the attack, while a human is asked and must
        // pick answer 1.
        if (!combat_human(b.wn)) return 0;
        call_message_set_number(0, static_cast<u32>(static_cast<i32>(m)));
        if (call_message_show_with_advisor(COMBAT_TEXT_HALF, 1) != 1) return 0;
    }
    if (m == 2) combat_flag_set(COMBAT_ATTACKER_HIGH, 0x01);
    if (m == 1) combat_flag_set(COMBAT_ATTACKER_EXTRA, 0x08);
    if (commit) call_unit_use_up_moves(unit);
    // 4-5: the ground and the defender.
    b.s = static_cast<i16>(call_map_settlement_nation(x, y));
    b.k = call_colony_at(x, y);
    b.real = b.d >= 0;
    if (!b.real) {
        i16 bad_case = 0;
        b.d = temporary_defender(b, bad_case);
        // With neither a defender nor a settlement there is nothing to fight. On an inner tile the
        // leftover stack and map flags are removed, and the attack ends.
        if (bad_case != 0) {
            call_debug_warning(COMBAT_TEXT_BAD_DEFENSE, static_cast<u16>(x), static_cast<u16>(y),
                               static_cast<u16>(bad_case));
            if (call_map_is_inner_tile(x, y)) {
                const i16 stack = call_unit_stack_at(x, y);
                if (stack >= 0) call_unit_stack_delete(stack);
                if (b.k >= 0) call_colony_delete(b.k);
                call_map_set_flags(x, y, 0x03, 0);
                if (shown) {
                    call_map_view_redraw(1);
                    call_screen_show_bytes(8);
                }
            }
            return 0;
        }
    }
    const u16 du = static_cast<u16>(b.d);
    b.dt = unit_type(du);
    b.dn = unit_nation(du);
    // 6: the strengths.
    b.d_strength = call_unit_defence_strength(b.d, unit);
    battle_modifiers(b, m);
    // 7: the query's odds.
    if (!commit) {
        if (!b.real) call_colony_gun_unit_delete();
        // A loaded ship of defence 0 defends with -1: the odds then divide by 1, not by 0.
        const i16 divisor = b.d_strength + 1 == 0 ? 1 : static_cast<i16>(b.d_strength + 1);
        // 8 means even odds: attack 12 against defence 5 gives 96 / 6 = 16, or two to one. The
        // changes made by easy_levels are not included, because the query returns before them.
        return static_cast<i16>(static_cast<i16>(b.a * 8) / divisor);
    }
    easy_levels(b);
    // 9: the draw.
    b.ax = unit_x(wu), b.ay = unit_y(wu);
    call_unit_lift_from_map(unit);
    call_unit_bring_to_front(unit);
    // The draw runs from 1 to the sum of both strengths and the attacker wins up to its own share:
    // 6 against 4 wins on 1 to 6, six times in ten.
    const i16 r = static_cast<i16>(call_random_between(1, static_cast<u16>(b.a + b.d_strength)));
    b.won = r <= b.a;
    // Plain braves lose to a human's artillery whatever was drawn. At a colony the flag is passed
    // on to the raid.
    b.braves = b.wn >= 4 && b.wt == BRAVES && b.dt == ARTILLERY && combat_human(b.dn);
    if (b.braves) b.won = false;
    trial_battle_tally(b.wn, b.dn, b.won ? 1 : 0);
    // 10: what the player sees.
    if (shown) {
        u16 seen = 0;
        if (b.wn >= 4 && combat_human(b.dn)) {
            call_sound_command(static_cast<u16>(b.wt + 59));
            seen = call_first_event_seen(13);
            call_first_event_show(13);
        }
        bool box = false;
        if ((game_header_game_options() & GAME_OPTION_COMBAT_ODDS) &&
            (combat_human(b.wn) || combat_human(b.dn) || game_header_reveal_all() != 0)) {
            call_map_view_redraw_tile(x, y);
            call_combat_show_analysis(unit, b.d, b.ax, b.ay, x, y, b.wn, b.dn,
                                      static_cast<i16>(ds_read16(COMBAT_LAST_COLONY)),
                                      static_cast<i16>(ds_read16(COMBAT_LAST_VILLAGE)), b.a,
                                      b.d_strength, r);
            box = true;
        }
        if (!(seen && !box)) {
            u16 sound = 64;
            if (combat_type_is_ship(b.wt) || b.wt == ARTILLERY || b.dt == ARTILLERY)
                sound = 66;
            else if (b.wt == DRAGOONS || b.wt == SCOUTS || b.wt == CONT_CAV || b.wt == CAVALRY)
                sound = 76;
            else if (unit_type_record_attack(b.wt) >= 2 || unit_type_record_attack(b.dt) >= 2)
                sound = 65;
            call_sound_command(sound);
        }
        call_unit_animate_move(
            unit, static_cast<u16>(((b.won || b.s < 0) ? 0xD0 : 0xC0) | other_power_flag(b.wn)),
            b.d, b.ax, b.ay, x, y);
    }
    // 11: a ship may escape a stronger one.
    b.ships = combat_type_is_ship(b.wt) && combat_type_is_ship(b.dt);
    // The weaker ship escapes with e2 chances in e1 + e2: evasion 4 against 6 lets it go on 1 to 6
    // out of 10. The attacker returns to its tile and there are no losses.
    if (b.ships && unit_type_record_attack(b.dt) < unit_type_record_attack(b.wt)) {
        const i16 e1 = call_unit_ship_evasion(unit), e2 = call_unit_ship_evasion(b.d);
        if (static_cast<i16>(call_random_between(1, static_cast<u16>(e1 + e2))) <= e2) {
            call_unit_stack_move_to(unit, b.ax, b.ay);
            if (shown) {
                call_map_view_draw_area(b.ax, b.ay, 1, 1, 1);
                adjective(0, b.dn);
                call_message_set_table_string(1, unit_type_record_name(b.dt));
                adjective(2, b.wn);
                call_message_set_table_string(3, unit_type_record_name(b.wt));
                combat_outcome_box(COMBAT_TEXT_EVASIVE, 0, -1, -1);
            }
            return 0;
        }
    }
    // 12: the temporary defender goes; its record stays readable for the losses below.
    if (!b.real) call_colony_gun_unit_delete();
    bool back_home = false;
    if (!b.won) {
        call_unit_try_promote(b.d, b.d_strength, b.a);
        call_unit_stack_lose_battle(b.w, b.d, shown, b.ax, b.ay);
    } else {
        // At the bottom of the parked stack the attacker can be found again with
        // call_unit_last_on_tile, whatever the losses do to the unit numbers.
        call_unit_move_to_bottom_of_stack(b.w);
        if (b.real) {
            if (shown)
                call_sound_command(combat_type_is_ship(b.wt) || b.wt == ARTILLERY ? 67
                                   : b.s >= 0                                     ? 73
                                                                                  : 64);
            // In a land battle won by a unit with an attack value, one defender loses. With ships
            // involved, or an attacker without such a value, the whole stack does.
            if (unit_type_record_attack(b.wt) != 0 && !combat_type_is_ship(b.wt) &&
                !combat_type_is_ship(b.dt))
                call_unit_lose_battle(b.d, b.w, shown, x, y);
            else
                call_unit_stack_lose_battle(b.d, b.w, shown, x, y);
        } else if (b.k >= 0) {
            // Natives burn a colony down to its last colonist. Its stock and name must be read
            // before the record is deleted.
            if (b.wn >= 4 && colony_population(static_cast<u16>(b.k)) <= 1) {
                b.destroyed = true;
                const i16 stack = call_unit_stack_at(x, y);
                if (stack >= 0) call_unit_stack_lose_battle(stack, b.w, shown, x, y);
                if (shown) call_sound_command(74);
                const i16 t = static_cast<i16>(b.wn - TRIBE_FIRST_NATION);
                call_tribe_select(t);
                const u16 c = static_cast<u16>(b.k);
                if (colony_stock(c, 8) != 0) tribe_raise_horse_herds(static_cast<u16>(t), 1);
                if (colony_stock(c, 15) != 0) tribe_raise_muskets(static_cast<u16>(t), 1);
                colony_name(3, b.k);
                call_colony_delete(b.k);
            } else {
                // Natives kill the chosen colonist, while a power marks the colony as taken and
                // leaves the transfer to colony_taken.
                if (b.wn >= 4) call_selected_colony_remove_colonist(b.colonist_index);
                if (shown) call_sound_command(b.wn < 4 ? 75 : 74);
                b.taken = b.wn < 4;
            }
        } else {
            const u16 v = static_cast<u16>(b.village);
            if (village_population(v) < 2) {
                b.destroyed = true;
                const u16 t = static_cast<u16>(village_nation(v) - TRIBE_FIRST_NATION);
                if (combat_human(b.wn)) tribe_set_flags(t, static_cast<u8>(tribe_flags(t) | 0x40));
                call_village_delete(b.village);
                if (shown) call_sound_command(74);
                // If the destroyed village held the attacker's own mission, the missionary returns
                // as a unit on that tile, a Jesuit if bit 0x10 was set.
                if (b.mission != 0xFF && (b.mission & 0x0F) == b.wn) {
                    const i16 u = call_unit_create(MISSIONARIES, static_cast<u16>(b.wn), x, y);
                    if (u >= 0 && (b.mission & 0x10))
                        unit_set_specialty(static_cast<u16>(u), JESUIT);
                }
            } else {
                village_set_population(v, static_cast<u8>(village_population(v) - 1));
                if (shown) call_sound_command(72);
            }
        }
        b.w = call_unit_last_on_tile(parked_stack());
        call_unit_try_promote(b.w, b.a, b.d_strength);
        const u16 w2 = static_cast<u16>(b.w);
        // Natives who beat a real unit outside a colony take its equipment. Braves (19) become 21
        // after beating dragoons or scouts and 20 after beating soldiers; types 20 and 21 reach 22
        // by gaining what they lacked.
        if (b.real && b.wn >= 4 && b.dn < 4 && b.k < 0) {
            const u16 t = static_cast<u16>(b.wn - TRIBE_FIRST_NATION);
            if ((b.dt == DRAGOONS || b.dt == SCOUTS) && (b.wt == BRAVES || b.wt == ARMED_BRAVES)) {
                unit_set_type(w2, static_cast<u8>(unit_type(w2) + 2));
                call_unit_use_up_moves(b.w);
                tribe_raise_horse_herds(t, 1);
                b.horses = true;
            } else if (b.dt == SOLDIERS && (b.wt == BRAVES || b.wt == MOUNTED_BRAVES)) {
                unit_set_type(w2, static_cast<u8>(unit_type(w2) + 1));
                b.muskets = true;
            }
        }
        call_unit_move_to_bottom_of_stack(b.w);
        // Natives who won at a colony that still stands are used up. Other winners go back to
        // their own tile first, and the aftermath moves some of them on.
        if (b.wn >= 4 && b.k >= 0 && !b.destroyed) {
            call_unit_stack_delete(b.w);
        } else {
            call_unit_stack_move_to(b.w, b.ax, b.ay);
            back_home = true;
        }
    }
    // 15: whatever still waits goes home.
    const i16 waiting = parked_stack();
    if (waiting >= 0) call_unit_stack_move_to(waiting, b.ax, b.ay);
    if (shown && b.won) call_sound_command(combat_type_is_ship(b.wt) ? 68 : 69);
    // 16: the redraw.
    b.mx = x < b.ax ? x : b.ax;
    b.my = y < b.ay ? y : b.ay;
    b.mw = static_cast<i16>(x - b.mx + 2);
    b.mh = static_cast<i16>(y - b.my + 2);
    if (shown) {
        if (b.won && back_home) call_map_view_draw_area(b.ax, b.ay, 1, 1, 1);
        if (!b.won) call_map_view_draw_area(x, y, 1, 1, 1);
        if (b.destroyed) call_map_view_redraw(1);
        call_map_view_draw_area(b.mx, b.my, b.mw, b.mh, 0);
        call_screen_show_bytes(8);
    }
    mem_write16(cpu.SS, static_cast<u16>(frame + 4), static_cast<u16>(b.w));
    // 17: the aftermath.
    aftermath(b, frame);
    // Stored again because a winner that moved in during the aftermath was looked up anew.
    mem_write16(cpu.SS, static_cast<u16>(frame + 4), static_cast<u16>(b.w));
    return 0;
}
