// A European power's turn before its player moves: its units are looked after (lone converts,
// damaged ships), its turn in Europe runs, its ships advance, the Europe screen opens when
// something happened there, its colonies run their turns, its statistics are gathered, and the
// crown may offer a frigate. Also the break-away of computer-played powers' colonies.
#pragma once

#include "machine.h"

constexpr u16 TURN_TEXT_REFIT = 0x1C24;        // "REFIT"
constexpr u16 TURN_TEXT_KINGFRIGATE = 0x1C2A;  // "KINGFRIGATE"
constexpr u16 TURN_TEXT_DEADCONVERTS = 0x1C36; // "DEADCONVERTS"
constexpr u16 TURN_TEXT_OTHERMIGHT = 0x1C43;   // "OTHERMIGHT"
constexpr u16 TURN_TEXT_OTHERLESS = 0x1C4E;    // "OTHERLESS"
constexpr u16 TURN_TEXT_OTHERGRANTED = 0x1C58; // "OTHERGRANTED"
constexpr u16 TURN_TEXT_INDEPENDENT = 0x1C65;  // "INDEPENDENT" (NAMES.TXT)
constexpr u16 TURN_EUROPE_REQUEST = 0x014C;    // i16: open the Europe screen
constexpr u16 TURN_ARRIVING_UNIT = 0x014E;     // i16: the unit handed to it, -1 none
constexpr u16 TURN_STATISTIC_A = 0xA89A;       // u8 counts of the per-turn statistics
constexpr u16 TURN_STATISTIC_B = 0xA89B;

// ---- commands ----
// The turn of the power whose turn it is (game header current_nation).
void nation_process_turn();
// 0 when the convert was lost and deleted, else 1.
u16 unit_convert_check_abandoned(i16 unit);
// Lets computer-played powers' colonies go free when enough colonists favour it.
void nation_rivals_break_away();
