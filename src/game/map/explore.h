// What the European powers have seen of the map: tiles marked in the visibility layer, and what a
// power learns on them (the first occupant, the units standing there, the colony there).
//
// Data segment:
//   DS:01E8h  i16  western_ocean_sighted: 1 once first event 6 was started from here (not
//                  saved; it starts at 0 with the program)
#pragma once

#include "machine.h"

constexpr u16 WESTERN_OCEAN_SIGHTED = 0x01E8;
constexpr u16 FIRST_EVENT_WESTERN_OCEAN = 6;
constexpr i16 COLONY_REVEAL_RADIUS = 5;

void map_reveal_tile(i16 x, i16 y, i16 nation, u16 far);
void map_reveal_around(i16 x, i16 y, i16 nation, u16 water, i16 radius);
void unit_reveal_map_around(i16 unit, i16 radius);
void colony_reveal_area(i16 colony, i16 nation);
