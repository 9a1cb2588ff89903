// The natives' turn, once a game turn before the European powers: every living tribe takes its
// turn (its villages grow, raise braves and weigh the powers around them, its stocks and trade
// history change, its units move), then the land that the powers' colonies work is claimed for
// them on the map.
#pragma once

#include "machine.h"

constexpr u16 NATIVES_UNIT_MOVES_PER_TURN = 20; // a unit's steps in one tribe's turn
constexpr i16 VILLAGE_GROWTH_STEP = 20;
constexpr i16 BRAVE_HORSES = 50; // a new brave takes this many horses to ride

void natives_process_turn();
void tribe_process_turn(i16 tribe);
void village_process_turn(i16 village);
