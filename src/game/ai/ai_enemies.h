// Which nations a computer power counts as enemies, and enemies standing next to a tile.
#pragma once

#include "machine.h"

// The nation id (0-3 powers, 4-11 tribes) when it counts as an enemy of the power, else -1.
i16 ai_enemy_nation(u16 power, i16 id, u16 natives, i16 unit);
// The nation id of the first enemy beside (x, y) (same kind of tile), else -1; leaves the
// power of an enemy colony met on the way at DS:9EA8h.
i16 ai_find_adjacent_enemy(i16 x, i16 y, u16 power, u16 natives);
