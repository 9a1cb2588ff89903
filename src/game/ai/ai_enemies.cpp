/*
 * Decides whether a nation counts as an enemy of a computer power, and searches the eight tiles
 * around a place for one. The search passes the owner of each unit or settlement it meets through
 * that decision and stops at the first enemy. It also resets and fills one word of the data
 * segment, so a caller has to read that word before the next search.
 */
#include "ai_enemies.h"

#include "ai_data.h"
#include "ai_strategy.h"
#include "glue_map.h"
#include "glue_unit_table.h"
#include "glue_village_table.h"
#include "map.h"
#include "unit.h"
#include "village_record.h"

i16 ai_enemy_nation(u16 power, i16 id, u16 natives, i16 unit) {
    // Other powers count as enemies whatever the relations are; only tribes are weighed below.
    if (id < 4) return id;
    if (!natives) return -1;
    const i16 alarm = call_tribe_alarm(static_cast<i16>(id - 4), static_cast<i16>(power));
    const i32 limit = ai_knob_value(static_cast<int>(power), AI_KNOB_NATIVE_ALARM);
    int enemy = alarm >= limit ? 1 : 0;
    // An angry home village makes the tribe an enemy even while its alarm is below the limit.
    if (unit >= 0) {
        const u16 home = unit_home(static_cast<u16>(unit));
        const i16 tension = static_cast<i16>(
            ds_read16(village_field(home, static_cast<u16>(VILLAGE_TENSION + 2 * power))));
        if (tension > 127) enemy = 1;
    }
    enemy =
        ai_strategy_decide(static_cast<int>(power), AI_DECIDE_TRIBE_ENEMY, enemy, id - 4, alarm);
    return enemy ? id : -1;
}

i16 ai_find_adjacent_enemy(i16 x, i16 y, u16 power, u16 natives) {
    const u16 sea = call_map_is_water(x, y);
    ds_write16(AI_ADJACENT_ENEMY_COLONY_NATION, 0xFFFF);
    i16 result = -1;
    for (u16 i = 0; i < 8 && result < 0; ++i) {
        const i16 h = static_cast<i16>(x + map_direction_dx(i));
        const i16 v = static_cast<i16>(y + map_direction_dy(i));
        if ((call_map_is_water(h, v) != 0) != (sea != 0)) continue;
        const i16 m = static_cast<i16>(call_map_unit_nation(h, v));
        if (m >= 0 && m != static_cast<i16>(power)) {
            const i16 u = m < 4 ? -1 : call_unit_stack_at(h, v);
            result = ai_enemy_nation(power, m, natives, u);
            // At sea an enemy unit counts only if its stack holds a ship with a nonzero attack
            // value.
            if (result >= 0 && sea) {
                bool armed_ship = false;
                for (i16 s = call_unit_stack_at(h, v), walked = 0; s >= 0 && walked < UNIT_WALK_MAX;
                     s = call_unit_next_on_tile(s), ++walked)
                    if (unit_type_is_ship(unit_type(static_cast<u16>(s))) &&
                        ai_unit_type_byte(static_cast<u16>(s), AI_TYPE_ATTACK) != 0)
                        armed_ship = true;
                if (!armed_ship) result = -1;
            }
        }
        const i16 s = static_cast<i16>(call_map_settlement_nation(h, v));
        if (s >= 0 && s != static_cast<i16>(power)) {
            result = ai_enemy_nation(power, s, natives, -1);
            // A tribe id leaves the loop before it can be stored as the power of a colony.
            if (result > 3) break;
            if (static_cast<i16>(ds_read16(AI_ADJACENT_ENEMY_COLONY_NATION)) < 0)
                ds_write16(AI_ADJACENT_ENEMY_COLONY_NATION, static_cast<u16>(result));
        }
    }
    return result;
}
