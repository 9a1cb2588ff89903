// The eight tribes of a new game: their records, their villages and one brave per village. On
// the map of America the villages stand where the tribe file lists them (each moved a little at
// random); on a new world, or without the tribe file, each tribe gets a capital at a random spot
// under spacing rules, and more villages spread over free cells of a grid of 5 x 5 tiles.
//
// Data segment:
//   DS:0BD6h  string   "TRIBE.TXT", the tribe file of the true Americas
//   DS:0BE0h  string   "P", put after an editor map's file name for its tribe file
//   DS:0BE2h  string   "NAMES"      DS:0BE8h "TRIBES"
//   DS:962Ah  u8[8]    capitals placed per tribe by the random placement
//   DS:9FAAh  u8[270]  village_cells: a coarse cell of 5 x 5 tiles used (index
//                      (x / 5) x 18 + y / 5)
// The candidates of a spread village go to the path searches' x and y queues (DS:A372h,
// DS:A472h).
#pragma once

#include "machine.h"

constexpr u16 VILLAGE_TEXT_TRIBE_FILE = 0x0BD6;
constexpr u16 VILLAGE_TEXT_EDITOR_SUFFIX = 0x0BE0;
constexpr u16 VILLAGE_TEXT_NAMES = 0x0BE2;
constexpr u16 VILLAGE_TEXT_TRIBES = 0x0BE8;
constexpr u16 VILLAGE_CELLS = 0x9FAA;
constexpr u16 VILLAGE_CELL_COLUMNS = 15;
constexpr u16 VILLAGE_CELL_ROWS = 18;
constexpr u16 VILLAGE_CELL_COUNT = VILLAGE_CELL_COLUMNS * VILLAGE_CELL_ROWS;
// The room for the editor map's tribe file name, its NUL included: a DOS file name (8.3).
constexpr u16 VILLAGE_FILE_NAME_ROOM = 13;
constexpr u16 BRAVE_UNIT_TYPE = 19;

void map_generate_villages();
