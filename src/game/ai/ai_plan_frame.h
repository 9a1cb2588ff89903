// The unit planner's locals. The planner keeps them in one block of 120 words that mirrors its
// frame in the emulated stack (word k is the frame's local at base - 2k): on entry the block is
// filled from the emulated stack, so a local read before the planner writes it holds what the
// game's own frame held there. The rules of the planner in other modules read and write the
// same block through these names.
#pragma once

#include "machine.h"

enum ai_plan_local : u16 {
    AI_PLAN_X = 1,
    AI_PLAN_Y = 2,
    AI_PLAN_NATION = 3,
    AI_PLAN_RESULT = 4,
    AI_PLAN_TRACE = 5,
    AI_PLAN_ON_PLAN = 6, // letter "i" or "t"
    AI_PLAN_SETTLE_WISH = 7,
    AI_PLAN_FOUNDING_SCORE = 8,
    AI_PLAN_FOREIGNERS_NEAR = 9,
    AI_PLAN_ANY_COLONY = 10,
    AI_PLAN_ANY_DISTANCE = 11,
    AI_PLAN_ANY_REGION = 12,
    AI_PLAN_OWN_COLONY = 13,
    AI_PLAN_OWN_DISTANCE = 14,
    AI_PLAN_OWN_REGION = 15, // -2 when there is none
    AI_PLAN_VILLAGE = 16,
    AI_PLAN_VILLAGE_DISTANCE = 17,
    AI_PLAN_VILLAGE_REGION = 18,
    AI_PLAN_ALARM_QUARTER = 19,
    AI_PLAN_VILLAGE_TENSION = 20,
    AI_PLAN_OWN_IN_REGION = 21,
    AI_PLAN_OWN_IN_REGION_DISTANCE = 22,
    AI_PLAN_SHIP = 23,
    AI_PLAN_TERRAIN = 24,
    AI_PLAN_ON_SEA = 25,
    AI_PLAN_RIVER = 26,
    AI_PLAN_ROAD = 27, // flags AND 0Ah of the unit's tile
    AI_PLAN_REGION = 28,
    AI_PLAN_REGION_STATE = 29,
    AI_PLAN_SPECIAL_RESOURCE = 30,
    AI_PLAN_DIRECTION = 31,
    AI_PLAN_MAY_CARRY_GOODS = 32,
    AI_PLAN_MAY_CARRY_UNITS = 33,
    AI_PLAN_GARRISON = 34,
    AI_PLAN_ATTACK_SEEN = 35,   // read before written: kept from the frame
    AI_PLAN_ATTACK_CHOSEN = 36, // read before written: kept from the frame
    AI_PLAN_MOVED_OTHERS = 37,  // read before written: kept from the frame
    AI_PLAN_SENT_OFF = 38,      // the Europe rule of the transport sent the unit off
    AI_PLAN_EXPLORE = 39,
    AI_PLAN_BEST = 40,
    AI_PLAN_ATTACK_VALUE = 41,
    AI_PLAN_SETTLERS = 42,      // a ship's passengers: settlers
    AI_PLAN_SOLDIERS = 43,      // and soldiers (the transport rules count them)
    AI_PLAN_LANDING_FLAGS = 44, // the landing flags of the transport rules
    // 45-67: further locals of the settler, transport and ship rules.
    AI_PLAN_THREAT_WEIGHT = 68, // the word at base - 136 whose address a callee receives
    AI_PLAN_LOCALS = 120,
};

// What a rule of the planner tells the planner to do next.
enum ai_plan_next : u16 {
    AI_PLAN_GO_ON = 0,      // the next rule
    AI_PLAN_TAIL = 1,       // the tail
    AI_PLAN_STAY = 2,       // the tail step stay, then the tail
    AI_PLAN_RETURN = 3,     // return the result local at once
    AI_PLAN_GO_ON_HOME = 4, // the move rules, with the home call even for a settler
};

extern i16 ai_plan_frame[AI_PLAN_LOCALS];
extern i16 ai_plan_unit;            // the unit being planned (the argument)
extern u16 ai_plan_argument_at;     // the argument's offset in the emulated stack segment
extern u16 ai_plan_frame_base;      // the game frame's base pointer
extern u8 ai_plan_goods_aboard[16]; // the amount of each good aboard a planned ship

inline i16 ai_plan_get(ai_plan_local k) {
    return ai_plan_frame[k];
}
// A local the planner writes goes to the game's frame in the emulated stack as well, where the
// next planning at the same depth finds it (the locals it reads before writing them).
inline void ai_plan_set(ai_plan_local k, i16 v) {
    ai_plan_frame[k] = v;
    mem_write16(cpu.SS, static_cast<u16>(ai_plan_frame_base - 2 * k), static_cast<u16>(v));
}
// The planned unit and its nation, as the rules of the planner's other modules read them.
inline u16 ai_plan_planned_unit() {
    return static_cast<u16>(ai_plan_unit);
}
inline u16 ai_plan_nation() {
    return static_cast<u16>(ai_plan_frame[AI_PLAN_NATION]);
}
