// A unit's actions on the map. The move check decides, before the human player's selected unit
// steps onto a tile, whether the step may be taken at once, is refused, or needs a question
// first; it looks at the target as it would be without the moving unit (lifted off with a
// ship's passengers, then put back first on its own tile) and leaves the reason in the data
// segment.
//
// Data segment:
//   DS:9E4Eh  i16  move_check_reason: 0 none, 2 landfall, 3 landfall on a river, 4 off the
//                  map's side, 5 east along a sea lane, 7 foreign ships on the ocean, 8 water
//                  other than the open ocean, 9 foreign land from aboard at sea
//   DS:9E50h  i16  move_check_landing_unit: the unit that would go ashore (reasons 2 and 3)
#pragma once

#include "machine.h"

constexpr u16 MOVE_CHECK_REASON = 0x9E4E;
constexpr u16 MOVE_CHECK_LANDING_UNIT = 0x9E50;

// 1 when the step onto x, y may be taken now, else 0 (with the reason above).
u16 unit_check_move(i16 unit, i16 x, i16 y);
