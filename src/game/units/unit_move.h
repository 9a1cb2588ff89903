// One step of a unit onto a neighbouring tile, for every kind of mover: a visit to a native
// village or to another power's colony, the checks before an attack (moves left, units that
// cannot attack, treaties, the question before striking natives, the war an attack starts),
// the move cost in thirds with the random partial move, and then the attack or the move with
// boarding and landing, ports, the seen-by bits, sight, rumours, contacts, treasure and the
// tutorial's colony screen. A step that comes to nothing clears the unit's orders; a computer
// power's or a tribe's unit counts such steps in +22 and stops for the turn at the 20th.
//
// Labels read (string-table entries kept by the names tables): DS:2DCAh "Lands at" (MISC line
// 8), DS:2EBAh "reaches" (MISC line 128).
#pragma once

#include "machine.h"

constexpr u16 UNIT_TEXT_CANNOTATTACK = 0x0416;
constexpr u16 UNIT_TEXT_WHACKINDIANS = 0x0423;
constexpr u16 UNIT_TEXT_HAVETREATY = 0x0430;
constexpr u16 UNIT_TEXT_SNEAK = 0x043B;
constexpr u16 UNIT_TEXT_CANCELPEACE = 0x0441;
constexpr u16 UNIT_TEXT_DECLAREWAR = 0x044D;
constexpr u16 UNIT_LABEL_LANDS_AT = 0x2DCA;
constexpr u16 UNIT_LABEL_REACHES = 0x2EBA;
// Data the step reads of other modules' tables.
constexpr u16 SELECTED_TRIBE_NATION = 0x8D50; // i16
constexpr u16 SELECTED_TRIBE_INDEX = 0x8D52;  // i16
constexpr u16 NATION_UNITS_BY_TYPE = 0x924C;  // u8, 19 a power, by type
constexpr u16 NATION_UNITS_BY_TYPE_STRIDE = 19;
constexpr u16 NATION_STRENGTH = 0x941C; // u16 a power

void unit_try_move_to(i16 unit, i16 x, i16 y);
