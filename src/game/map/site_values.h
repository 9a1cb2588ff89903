// The value of every tile as a colony site, 0 to 15, from the worth of the tiles in a colony's
// reach; written once per new game into the low nibble of the visibility byte (the whole byte:
// no nation has seen anything yet).
//
// Read: the terrain records' worth byte (names.h, DS:2F74h + 16 t + 5), the resources' worth
// bytes (DS:97B2h + r), the ring offsets (map_generate.h) and the region numbers.
#pragma once

#include "machine.h"

void map_compute_site_values();
