// Learning from a village and speaking with its chief. A village teaches one skill, the same
// every time in a game (drawn from its supply with a seed of its own place), once unless it is
// a capital (flag bit 1); its chief gives a gift, tales of the land or guides once (flag bit 3).
#pragma once

#include "machine.h"

constexpr u16 LEARN_PLACE_SEED = 0x8D80; // u32, the game's seed for draws fixed to a place
constexpr u8 VILLAGE_HAS_TAUGHT = 0x02;  // in a village's flags
constexpr u8 VILLAGE_CHIEF_MET = 0x08;
constexpr u8 LEARN_SPECIALTY_SCOUT = 22;
constexpr u8 LEARN_SPECIALTY_INDENTURED = 25;
constexpr u8 LEARN_SPECIALTY_CRIMINAL = 26;
constexpr u8 LEARN_SPECIALTY_CONVERT = 27;
constexpr u8 LEARN_SPECIALTY_FISHERMAN = 8;

// ---- commands ----
// The specialty the selected village teaches; with query 0 the unit also tries to learn it.
i16 unit_learn_from_village(i16 unit, i16 nation, i16 tribe, i16 query);
// A scout's visit to the chief: 1 when the scout was killed (and deleted), else 0.
i16 unit_speak_with_chief(i16 unit, i16 nation, i16 tribe);
