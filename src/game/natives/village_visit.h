// A European unit entering a native village: a ship the natives refuse, the greeting box with
// the actions that suit the unit (a person's power), or the computer's choice; then the chosen
// action (trading, learning, the chief, missions, tribute, incitement) or an attack handed back
// to the mover.
//
// The result for the mover: 0 the move goes on as an attack on the village; 1 the move ends
// and the unit stays; 2 the unit is gone or the unit table changed, so its index must not be
// used again.
#pragma once

#include "machine.h"

constexpr u16 VISIT_ACTION_NAMES = 0x932A; // u16[10], string-table entries of ACTIONS
constexpr u16 VISIT_NATION_RANKS = 0x917C; // u8 per power, 0 the lowest score
constexpr u16 VISIT_MENU_FRAME = 188;
constexpr u16 VISIT_DENOUNCE_MAX = 101; // characters of the formatted "Denounce" entry

// The ACTIONS lines, offered as choice b + 1.
enum : u16 {
    ACTION_TRADE = 0,
    ACTION_RIDE_IN = 1,
    ACTION_FOUND_MISSION = 2,
    ACTION_DENOUNCE = 3,
    ACTION_LIVE_WITH_TRIBE = 4,
    ACTION_SEEK_CHIEF = 5,
    ACTION_INCITE = 6,
    ACTION_TRIBUTE = 7,
    ACTION_ATTACK = 8,
    ACTION_NEVER_MIND = 9,
};

// ---- commands ----
u16 unit_enter_village(i16 unit, i16 x, i16 y);
