// The colony plan's locals. The plan keeps them where the game keeps them, in its 448-byte frame
// on the emulated stack (base pointer = the entry SP - 2, the local k bytes below it at
// base - k), so a local that a phase reads where an earlier phase left it, or before the plan
// writes it, holds what the game's frame would hold. The phases in the other modules of the
// plan read and write the same frame through these names.
#pragma once

#include "machine.h"

enum ai_colony_local : u16 {
    ACP_EXPERT_FOOD_WORKERS = 8,
    ACP_CLEARABLE_FOREST = 10,
    ACP_GOOD_FARM_TILES = 12,
    ACP_EXPANSION_SCORE = 14,
    ACP_LUMBER_EXPERT_RULE = 18,
    ACP_TOOLS_READY = 20,
    ACP_WATER_TILES = 24,
    ACP_THREAT_FLOOR = 26,
    ACP_HORSE_ROOM = 28,
    ACP_STUDENTS = 30,
    ACP_ADJACENT_ENEMIES = 32,
    ACP_REGION_STATE = 40,
    ACP_LEVEL3_FACTORY = 42,
    ACP_CLEARING = 44,
    ACP_STUDENT = 46,
    ACP_CHOSEN = 50, // also the produced-good word handed to the production query
    ACP_STORAGE_CAPACITY = 52,
    ACP_SPECIALTY_COUNTS = 102, // 25 words, specialty s at base - 102 + 2s; the students' list
    ACP_LUMBER_TOTAL = 104,
    ACP_LAND_REGION = 106,
    ACP_WORKED_WITHOUT_ROAD = 108,
    ACP_TOWN_HALL_LEVEL = 110,
    ACP_SOLDIER_TARGET = 114,
    ACP_DEFENDERS_MISSING = 116,
    ACP_INPUT_AVAILABLE = 118, // may be read before it is written
    ACP_JOB_INDEX = 120,
    ACP_TORIES = 122,
    ACP_PLACE_MORE = 124,
    ACP_FEW_COLONISTS = 126,
    ACP_SOLDIERS_OWNED = 128,
    ACP_FOOD_COVERED = 130,
    ACP_SPECIALTY_TO_TEACH = 136,
    ACP_LUMBERJACK_PLACED = 138,
    ACP_JOB_TO_GIVE = 140,
    ACP_RANDOM_SOLDIER = 142,
    ACP_ARTILLERY_ON_TILE = 144,
    ACP_SCHOOL_LEVEL = 146,
    ACP_THREAT = 152,
    ACP_FOOD_NEEDED = 158,
    ACP_TILES_IN_REACH = 160,
    ACP_X = 164,
    ACP_TOOLS_COST = 166,
    ACP_Y = 172,
    ACP_LIBERTY = 174,
    ACP_VILLAGE_DISTANCE = 176,
    ACP_ASSIGNED = 226, // 25 words, job j at base - 226 + 2j
    ACP_SWEEP = 228,
    ACP_VILLAGE = 230,
    ACP_TERRAIN = 232,
    ACP_EXPERTS = 234,
    ACP_BEST_JOB = 236,
    ACP_SPECIALTIES = 300, // a word per colonist, colonist i at base - 300 + 2i
    ACP_FOREST_TILES = 306,
    ACP_ARM = 308,
    ACP_BEST_TEACHING_LEVEL = 310,
    ACP_INPUT_GOOD = 312,
    ACP_PIONEER_WORK_DONE = 314,
    ACP_PIONEER_UNIT = 316,
    ACP_WORKED_UNPLOWED = 318,
    ACP_UNUSABLE_TILES = 320,
    ACP_POOR_TILES = 322,
    ACP_JOB_OPEN = 360, // 19 words, job j at base - 360 + 2j
    ACP_WAREHOUSES_WANTED = 362,
    ACP_BEST_SCORE = 364,
    ACP_PLACED = 428, // a word per colonist, colonist i at base - 428 + 2i
    ACP_PLAN_NATION = 430,
    ACP_SCHOOL_PERIOD = 432,
    ACP_WANTED_SPECIALTY = 434,
    ACP_ALARM = 436,
    ACP_FOOD_WORKERS = 438,
    ACP_WEIGHT = 442,
    // Loop counters and passing values of our own choice, in words no other local uses.
    ACP_INDEX = 2,
    ACP_DX = 4,
    ACP_DY = 6,
    ACP_UNIT = 16,
    ACP_STRENGTH = 22,
    ACP_SPECIALTY = 34,
    ACP_JOB = 36,
    ACP_SCORE = 38,
    ACP_AMOUNT = 48,
    ACP_GOOD = 112,
    ACP_LEVEL = 132,
    ACP_FLAGS = 134,
    ACP_COUNT = 148,
    ACP_SWEEP_LEFT = 150,
    ACP_TILE_X = 154,
    ACP_TILE_Y = 156,
    ACP_WORTH = 162,
    ACP_OWNER = 168,
    ACP_STEP = 170,
    ACP_FRAME_BYTES = 448,
};

extern u16 ai_colony_frame_base; // the plan's base pointer in the emulated stack segment

i16 ai_colony_get(u16 local);             // not a game function
void ai_colony_set(u16 local, i16 value); // not a game function
// The element k of a word array of the frame (specialty counts, assigned, specialties, ...).
i16 ai_colony_get_at(u16 array, i16 k);             // not a game function
void ai_colony_set_at(u16 array, i16 k, i16 value); // not a game function
// The data-segment offset of a local (the game's stack lies in its data segment).
u16 ai_colony_address(u16 local); // not a game function

// The plan's phases.
// Not game functions: the steps of the one call of the plan.
void ai_colony_plan_supplies(u16 colony); // not a game function: phases 7-10
void ai_colony_plan_jobs(u16 colony);     // not a game function: phases 11-16
void ai_colony_plan_building(u16 colony); // not a game function: phases 17-20
