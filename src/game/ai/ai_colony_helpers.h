// The small functions of the computer players' colony module: what a colony builds, whether a
// factory should grow, the one good a colony wants delivered, a road toward a neighbouring
// colony, the module's own copies of three colony and map services, and which goods a
// computer colony may sell through its custom house. Tables of the data segment that the colony
// plan reads are named here too.
#pragma once

#include "machine.h"

// factory_table: six rows {first building of the family, expert's job, input good, output good}.
constexpr u16 AI_FACTORY_TABLE = 0x0864;
constexpr u16 AI_FACTORY_ROWS = 6;
constexpr u16 AI_REACH_COUNTS = 0x0329; // tiles in reach by town hall level
constexpr u16 AI_REACH_DX = 0x00C8;     // i8[20], in reach order
constexpr u16 AI_REACH_DY = 0x00DE;
constexpr u16 AI_SELECTED_TRIBE_NATION = 0x8D50;
constexpr u16 AI_SELECTED_TRIBE = 0x8D52;
constexpr u16 AI_TRIBE_STRENGTHS = 0x9180;     // byte per nation id, the units' attack sum
constexpr u16 AI_ATTACK_TOTALS = 0x941C;       // word per power
constexpr u16 AI_REGION_FIELD_ATTACK = 0x95B2; // byte per power and region
constexpr u16 AI_ARMED_SHIPS = 0x9424;         // byte per power
constexpr u16 AI_COLONY_PLANNING = 0x035E;     // word: a colony plan runs
constexpr u16 AI_COLONY_GROWTH_SPECIALTY = 0x8DC2;
constexpr u16 AI_RESOURCE_WORTH = 0x97B2;
constexpr u16 AI_JOB_RECORDS = 0x8EA2;   // 8 bytes per job: +4 how hard to learn, +6 price
constexpr u16 AI_EXPERT_INPUT = 0x02A2;  // i8 per job: the input good of an expert's trade
constexpr u16 AI_FACTORY_INPUT = 0x02B6; // i8 per job: the input good of a factory job
constexpr u16 AI_TERRAIN_WORK_TURNS = 4;
constexpr u16 AI_TERRAIN_WORTH = 5;
constexpr u16 AI_TERRAIN_FARMER_FOOD = 7;
constexpr u16 AI_PIONEER_ICON = 0x524E; // byte +2 of unit type 2's record
// The selected colony's tables (production, demand and shortfalls, a word per kind).
constexpr u16 AI_PRODUCTION = 0x8DC8;
constexpr u16 AI_DEMAND = 0x8E0A;
constexpr u16 AI_SHORT_AFTER_PRODUCTION = 0x8E32;
constexpr u16 AI_SHORT_AFTER_STOCK = 0x8E5A;
constexpr u16 AI_PLACED_AMOUNT = 0x8DBE; // what the last best-tile placement yields
constexpr u16 AI_PLACED_SCORE = 0x8DC0;  // and its score
// Path search work area.
constexpr u16 AI_PATH_TARGET_Y = 0xA14C;
constexpr u16 AI_PATH_TARGET_X = 0xA14E;
constexpr u16 AI_PATH_UNIT_TYPE = 0x1DD2;
constexpr u16 AI_PATH_COST_ONE = 0x1DD4;
constexpr u16 AI_PATH_WORD = 0x1DD6;

enum ai_good : u16 {
    AI_GOOD_FOOD = 0,
    AI_GOOD_LUMBER = 5,
    AI_GOOD_ORE = 6,
    AI_GOOD_HORSES = 8,
    AI_GOOD_TRADE_GOODS = 13,
    AI_GOOD_TOOLS = 14,
    AI_GOOD_MUSKETS = 15,
    AI_KIND_HAMMERS = 16,
    AI_KIND_CROSSES = 17,
    AI_KIND_BELLS = 18,
};

inline i16 ai_reach_dx(i16 i) {
    return static_cast<i8>(ds_read8(static_cast<u16>(AI_REACH_DX + i)));
}
inline i16 ai_reach_dy(i16 i) {
    return static_cast<i8>(ds_read8(static_cast<u16>(AI_REACH_DY + i)));
}
inline u8 ai_factory_byte(u16 row, u16 field) {
    return ds_read8(static_cast<u16>(AI_FACTORY_TABLE + 4 * row + field));
}
inline i16 ai_production(u16 kind) {
    return static_cast<i16>(ds_read16(static_cast<u16>(AI_PRODUCTION + 2 * kind)));
}
// The selected power's record (its near pointer at DS:84FCh): gold, tax, the musket surplus.
inline u16 ai_selected_power_field(u16 offset) {
    return static_cast<u16>(ds_read16(0x84FC) + offset);
}
inline i32 ai_selected_power_gold() {
    return static_cast<i32>(ds_read32(ai_selected_power_field(42)));
}
inline void ai_selected_power_set_gold(i32 v) {
    ds_write32(ai_selected_power_field(42), static_cast<u32>(v));
}
inline u8 ai_sell_price(i16 nation, u16 good) {
    return ds_read8(static_cast<u16>(0x84BC + 16 * nation + good));
}

// 0 when a production was set (n or a lower level of its family), 1 otherwise.
u16 selected_colony_try_to_build(i16 n);
// 1 when the colony should build the next level of factory_table row r.
u16 ai_colony_needs_better_factory(u16 r);
// Records (or withdraws) good g as the one the colony wants delivered; AL = g.
u16 selected_colony_set_wanted_cargo(u16 g, u16 want);
// Lays one road tile toward a neighbouring colony of the power; 1 when it did.
u16 ai_colony_build_road_to_neighbour();
// 1 when a computer power's selected colony may sell good g through its custom house.
i16 selected_colony_ai_exports(i16 g);
// The module's own copies of colony and map services.
u16 ai_current_colony_has_building(i16 n);
u16 ai_colony_map_owner_nation(i16 x, i16 y);
i16 ai_colony_stock(i16 n);
void ai_colony_mark_flag();
