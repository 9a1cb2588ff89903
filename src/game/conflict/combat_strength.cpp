// Combat strength and its modifiers (combat_strength.h).
#include "combat_strength.h"

#include "colony_record.h"
#include "combat_texts.h"
#include "game_header.h"
#include "names.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include "glue_building.h"
#include "glue_colony_table.h"
#include "glue_combat_strength.h"
#include "glue_map.h"
#include "glue_nation.h"
#include "glue_village_table.h"

namespace {

constexpr u8 SOLDIERS = 1, DRAGOONS = 4, ARTILLERY = 11, PRIVATEER = 16;
constexpr u8 VETERAN = 21;
constexpr u16 FATHER_PRIVATEERS = 13;

bool is_ship(u8 type) {
    return type >= 13 && type <= 18;
}

} // namespace

// Works on whichever colony was selected last, so the caller must run call_colony_select first, as
// unit_defence_strength does.
i16 selected_colony_fortification_level() {
    i16 level = 0;
    for (i16 b = 0; b < 3; ++b)
        if (call_current_colony_has_building(b)) ++level;
    return level;
}

// The offset side (0 attacking, 2 defending) picks the base word and the flag bytes, so one block
// holds both sides of a battle. Flags are only ORed in, so bits already in the block stay set.
i16 unit_combat_strength(i16 unit, i16 attacking) {
    const u16 u = static_cast<u16>(unit);
    const u8 type = unit_type(u);
    const u16 side = attacking ? 0 : 2;
    if (attacking) combat_flag_set(COMBAT_FLAGS, 0x01);
    i16 b = attacking ? unit_type_record_attack(type) : unit_type_record_combat(type);
    if (type == ARTILLERY) {
        // The 2 comes off before the base word is stored, so the recorded base is the reduced one:
        // a base of 5 is recorded as 3 and returns 24.
        if (unit_status(u) & UNIT_STATUS_DAMAGED) b = static_cast<i16>(b - 2);
        ds_write16(static_cast<u16>(COMBAT_BASE + side), static_cast<u16>(b));
        return static_cast<i16>(b * 8);
    }
    ds_write16(static_cast<u16>(COMBAT_BASE + side), static_cast<u16>(b));
    if (type == SOLDIERS || type == DRAGOONS) {
        if (unit_specialty(u) == VETERAN) {
            combat_flag_set(static_cast<u16>(COMBAT_FLAGS + side), 0x02);
            // 12 instead of 8 is half as much again: a base of 2 gives 24, not 16. The stored base
            // word stays 2.
            return static_cast<i16>(b * 12);
        }
        return static_cast<i16>(b * 8);
    }
    i16 s = static_cast<i16>(b * 8);
    if (type == PRIVATEER) {
        if (call_nation_has_founding_father(unit_nation(u), FATHER_PRIVATEERS)) {
            s = static_cast<i16>(b * 12);
            combat_flag_set(static_cast<u16>(COMBAT_FLAGS + side + 1), 0x40);
        }
    } else if (!is_ship(type)) {
        return s;
    }
    const u8 slots = unit_holds_used(u);
    // The Privateer arrives here too, with its factor already applied. Each used slot costs one
    // eighth of a point: a base of 8 with 3 slots gives 64 - 3 = 61.
    s = static_cast<i16>(s - slots);
    if (slots != 0) combat_flag_set(static_cast<u16>(COMBAT_FLAGS + side), 0x04);
    return s;
}

i16 unit_defence_strength(i16 defender, i16 attacker) {
    const u16 d = static_cast<u16>(defender);
    const i16 s = call_unit_combat_strength(defender, 0);
    // Cleared for each battle, because only the ambush case below writes it again.
    ds_write16(COMBAT_AMBUSH_BONUS, 0);
    const i16 x = unit_x(d), y = unit_y(d);
    i16 b = 0;
    if (static_cast<i16>(call_map_village_nation(x, y)) >= 0) {
        const i16 v = call_village_at(x, y);
        ds_write16(COMBAT_LAST_VILLAGE, static_cast<u16>(v));
        b = 2;
        const u16 tribe =
            static_cast<u16>(village_nation(static_cast<u16>(v)) - TRIBE_FIRST_NATION);
        if (tribe_level(tribe) >= 2) {
            b = 4;
            combat_flag_set(COMBAT_DEFENDER_FLAGS, 0x10);
        }
        if (village_flags(static_cast<u16>(v)) & 0x04) {
            // Doubling comes after the tribe level is known, so the bonus is 2 or 4 for a plain
            // village and 4 or 8 with this flag.
            b = static_cast<i16>(2 * b);
            combat_flag_set(COMBAT_DEFENDER_FLAGS, 0x20);
        }
        combat_flag_set(COMBAT_DEFENDER_FLAGS, 0x08);
    } else if (static_cast<i16>(call_map_colony_nation(x, y)) >= 0) {
        const i16 c = call_colony_at(x, y);
        ds_write16(COMBAT_LAST_COLONY, static_cast<u16>(c));
        call_colony_select(c);
        // Gives 2 with no fortification and 8 with all three buildings.
        b = static_cast<i16>(2 * call_selected_colony_fortification_level() + 2);
        combat_flag_set(COMBAT_DEFENDER_FLAGS, 0x40);
    } else {
        const i16 t = terrain_type_defence(call_map_terrain_type(x, y));
        const u16 a = static_cast<u16>(attacker);
        const u8 an = unit_nation(a);
        const bool human = an < 4 && player_controller(an) == PLAYER_HUMAN;
        const bool defender_tribe = (unit_nation(d) & 0x0C) != 0;
        const auto ambush = [&] {
            b = 0;
            // The defender gets nothing from the ground here; the terrain bonus is left in the
            // block for the attacker's side and is not part of the returned strength.
            ds_write16(COMBAT_AMBUSH_BONUS, static_cast<u16>(t));
            combat_flag_set(COMBAT_ATTACKER_FLAGS, 0x80);
        };
        const auto terrain = [&] {
            b = t;
            combat_flag_set(COMBAT_DEFENDER_FLAGS, 0x80);
        };
        if (an >= 4 && !defender_tribe) {
            if (unit_orders(d) == UNIT_ORDERS_FORTIFIED)
                b = 0;
            else
                ambush();
        } else if (an < 4 && !defender_tribe &&
                   (game_header_state_flags() & STATE_FLAG_INDEPENDENCE) && human) {
            if (static_cast<i16>(call_map_colony_nation(x, y)) < 0 &&
                static_cast<i16>(call_map_colony_nation(unit_x(a), unit_y(a))) < 0)
                ambush();
            else
                terrain();
        } else {
            terrain();
        }
    }
    // The limit of 4 withholds this bonus from strongly held ground: a colony with one
    // fortification goes from 4 to 6, while one with two already has 6 and stays there.
    if (unit_orders(d) == UNIT_ORDERS_FORTIFIED && !is_ship(unit_type(d)) && b <= 4) {
        b = static_cast<i16>(b + 2);
        combat_flag_set(COMBAT_DEFENDER_HIGH, 0x20);
    }
    // The 4 stands for the unraised strength in quarters: s = 16 with b = 2 gives 16 * 6 / 4 = 24,
    // which is +50%.
    return static_cast<i16>(static_cast<i16>(s * (b + 4)) >> 2);
}
