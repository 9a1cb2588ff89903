// Tables of the game's data segment that the computer players read and write, and small readers
// over them shared by the modules of this folder (record fields, the powers' statistics).
#pragma once

#include "machine.h"

// The turn of a computer power.
constexpr u16 AI_LEADER_TRAITS = 0x9566;            // 3 signed bytes per power
constexpr u16 AI_GOODS_WANTED_BY_COLONIES = 0xA0BC; // 16 signed bytes
constexpr u16 AI_GOODS_WANTED = 0xA0CC;             // 16 signed bytes
constexpr u16 AI_FLAGGED_COLONIES = 0xA0B8;         // byte per power
constexpr u16 AI_GUARDED_REGIONS = 0xA89C;          // byte
constexpr u16 AI_LAST_UNIT = 0x2D12;                // i16
constexpr u16 AI_LAST_UNIT_REPEATS = 0x2D14;        // i16
constexpr u16 AI_LANDING_LOCK = 0x1740;             // i16
constexpr u16 AI_SHIPS_TO_EUROPE = 0x9456;          // byte per power

// The nation plan.
constexpr u16 AI_PRESENCE_GRID = 0x9FAA; // 270 bytes, cells of 4 x 4 tiles
constexpr u16 AI_PRESENCE_CELLS = 270;
constexpr u16 AI_REGION_STATE = 0x9870;                 // byte per power and region
constexpr u16 AI_REGION_FOREIGN_PRESENCE = 0x9E98;      // byte per region
constexpr u16 AI_REGION_FOUNDINGS = 0xA13C;             // byte per region
constexpr u16 AI_INVASION_REGIONS = 0x173C;             // word, bit per region
constexpr u16 AI_LANDING_REGIONS = 0x173E;              // word, bit per region
constexpr u16 AI_TRANSPORT_REQUESTS = 0x1734;           // word per power
constexpr u16 AI_ADJACENT_ENEMY_COLONY_NATION = 0x9EA8; // i16

// The powers' statistics, filled before the computer players' turns.
constexpr u16 AI_STATS_DEFENCE = 0x918C;         // byte per nation id (0-11) and region
constexpr u16 AI_STATS_UNITS_BY_TYPE = 0x924C;   // byte per power and type, stride 19
constexpr u16 AI_STATS_COLONIES = 0x9298;        // byte per power
constexpr u16 AI_STATS_COLONISTS = 0x9410;       // byte per power
constexpr u16 AI_STATS_SHIP_HOLDS = 0x9414;      // byte per power
constexpr u16 AI_STATS_POPULATION = 0x944E;      // word per power
constexpr u16 AI_STATS_REGION_VILLAGES = 0x947E; // byte per region
constexpr u16 AI_STATS_REGION_UNITS = 0x94A6;    // byte per power and region
constexpr u16 AI_STATS_REGION_COLONIES = 0x94E6;
constexpr u16 AI_STATS_REGION_PEOPLE = 0x9526;
constexpr u16 AI_STATS_REGION_ATTACK = 0x9572;
constexpr u16 AI_STATS_REGION_FLAGS = 0x95F2; // byte per region
constexpr u16 AI_MAP_REGION_SIZES = 0x85C8;   // word per region
constexpr u16 AI_SELL_PRICES = 0x84BC;        // byte per power and good

constexpr u16 AI_TERRAIN_RECORDS = 0x2F74; // 16 bytes per terrain type
constexpr u16 AI_POWER_RANK = 0x917C;
constexpr u16 AI_TORY_POWER = 0x53D2;
constexpr u16 AI_INDEPENDENCE_FLAGS = 0x5382; // bit 0: independence declared
constexpr u16 AI_DIFFICULTY = 0x53A6;
constexpr u16 AI_GAME_YEAR = 0x538A;
constexpr u16 AI_GAME_TURN = 0x538E;
constexpr u16 AI_PLAYER_CONTROLLER = 0x543F; // + 52 x power

// Unit type record bytes.
constexpr u16 AI_TYPE_DEFENCE = 5;
constexpr u16 AI_TYPE_ATTACK = 6;
constexpr u16 AI_TYPE_HOLDS = 7;
constexpr u16 AI_TYPE_ROOM = 8;
constexpr u16 AI_TYPE_STRENGTH = 9;
constexpr u16 AI_TYPE_USES = 13;

inline u8 ai_type_byte(u16 type, u16 field) {
    return ds_read8(static_cast<u16>(0x5230 + 14 * type + field));
}
inline u8 ai_unit_type_byte(u16 unit, u16 field) {
    return ai_type_byte(ds_read8(static_cast<u16>(0x3144 + 28 * unit + 2)), field);
}
inline u8 ai_terrain_byte(u16 terrain, u16 field) {
    return ds_read8(static_cast<u16>(AI_TERRAIN_RECORDS + 16 * terrain + field));
}
inline u8 ai_region_byte(u16 table, u16 power, u16 region) {
    return ds_read8(static_cast<u16>(table + 16 * power + region));
}
inline u16 ai_region_size(u16 region) {
    return ds_read16(static_cast<u16>(AI_MAP_REGION_SIZES + 2 * region));
}
inline bool ai_independence_declared() {
    return (ds_read8(AI_INDEPENDENCE_FLAGS) & 1) != 0;
}
inline u8 ai_controller(u16 power) {
    return ds_read8(static_cast<u16>(AI_PLAYER_CONTROLLER + 52 * power));
}
inline i16 ai_turn_number() {
    return static_cast<i16>(ds_read16(AI_GAME_TURN));
}
