// The encyclopaedia's terrain page: a framed three-by-three sample of the terrain as the map
// draws it (cover, river, road, plowed field, the special resource), a row for each work the
// land allows with its yield and bonuses, the cost to enter and the defence bonus, and the
// section TERRAINt of PEDIA.TXT.
//
// Data: terrain records DS:2F74h + 16t, the special resource of each type DS:0192h + 2t
// (-1 none), resource names DS:930Ch + 2r, the forest word DS:2DB0h, labels 4 "Expert",
// 31 "Road", 183 "Plow", 184 "River", 185 "Coast", 186 "Move Cost", 187 "Defence/Ambush Bonus",
// 200 "Prime"; "/" DS:1ED8h and DS:1EDAh, "TERRAIN" DS:1EDCh, the sample's joining indices
// DS:1EE4h (rows top to bottom 5, 7, 6 / 13, 15, 14 / 9, 11, 10); colours DS:0830h, 0831h,
// 0837h, 0839h; the terrain tiles DS:016Ch, the phys0 sheet DS:0174h, the icons DS:083Eh.
#pragma once

#include "machine.h"

constexpr u16 PEDIA_TERRAIN_SLASH = 0x1ED8;
constexpr u16 PEDIA_TERRAIN_SLASH2 = 0x1EDA;
constexpr u16 PEDIA_TERRAIN_PREFIX = 0x1EDC;
constexpr u16 PEDIA_TERRAIN_SAMPLE = 0x1EE4;
constexpr u16 TERRAIN_SPECIAL_RESOURCES = 0x0192;

void pedia_show_terrain(u16 terrain);
