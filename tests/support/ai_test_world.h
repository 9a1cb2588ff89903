// Worlds and rule bytes shared by the computer players' tests: the unit types' rule bytes that
// the names tables would fill, two small maps, and scripted answers of the game's generator.
//
//   ai_write_unit_types();            // what the names tables would fill
//   ai_coast_world(world);            // 12 x 8: ocean west and south of a land region 2
#pragma once

#include "machine.h"
#include "world_fixture.h"

namespace kestu_test {

// Writes defence, attack, moves and the computer players' uses byte (bit k: goal kind k) of
// the unit types the tests use: colonists, soldiers, pioneers, missionaries, dragoons, scouts,
// treasure, artillery, wagon train, the ships from the Caravel to the Frigate, and braves.
void ai_write_unit_types();

// Power 0 human, 1-3 computer; the rule bytes above; a 12 x 8 map with ocean (region 1) west
// and south of a land region 2 of 6 x 5 tiles (x 4-9, y 1-5).
void ai_coast_world(world_builder &world);

// A 16 x 10 island: a land region 2 (x 2-13, y 2-7, grassland and a forest in the middle)
// ringed by ocean, region 1. Only the map: types and powers are the caller's.
void ai_island_world(world_builder &world);

} // namespace kestu_test
