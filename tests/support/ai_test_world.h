// Worlds and rule bytes shared by the computer players' tests: the unit types' rule bytes that
// the names tables would fill, two small maps, and scripted answers of the game's generator.
//
//   ai_coast_world(world);            // 12 x 8: ocean west and south of a land region 2
//   ai_scripted_draws random;
//   random.install(fakes);            // random_between answers random.draws, then the low end
//   random.draws = {5};  ...  random.drawn  // the ranges asked for
#pragma once

#include "call_recorder.h"
#include "machine.h"
#include "world_fixture.h"

#include <deque>
#include <utility>
#include <vector>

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

// The game's generator answered from a list: each random_between takes the next answer, or
// the range's low end when the list is empty; the ranges asked for are noted.
struct ai_scripted_draws {
    std::deque<u16> draws;
    std::vector<std::pair<u16, u16>> drawn;
    void install(call_recorder &fakes);
};

} // namespace kestu_test
