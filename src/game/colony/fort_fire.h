// Fort fire on enemy ships: at the start of its turn a colony with a Fort or a Fortress fires at
// the enemy ships next to it, once for each of the eight directions that holds a target, with a
// gun unit of the pseudo type 23 made on the colony's tile for the shot and deleted after it.
#pragma once

#include "machine.h"

i16 selected_colony_enemy_ship_in_direction(i16 d);
i16 selected_colony_no_ships_to_fire_on();

void selected_colony_fire_on_ships();
