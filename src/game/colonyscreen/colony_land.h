// The colony screen's land area (x 200-319, y 8-127), its small land map and the title line.
// The land map is rendered once per whole-screen draw into the background surface, enlarged by
// one half; the land drawing shows the colony's 3 x 3 neighbourhood from it with the marks, the
// soldiers, the yields of the colony's tile, each cell's worker and output and the highlight
// outlines. Land cell (x, y), 0-4 each with the colony at (2, 2), lies at (200 + 24x, 8 + 24y),
// 24 x 24 pixels, over map tile (colony x + x - 2, colony y + y - 2).
#pragma once

#include "machine.h"

void colony_screen_draw_land_map();
void colony_screen_draw_land(u16 show);
void colony_screen_draw_tile_colonists(u16 x, u16 y, u16 count);
void colony_screen_show_title(u16 show);

constexpr u16 CS_TITLE_BUFFER = 84;
constexpr u16 CS_LABEL_GOLD = 0x93A0;
constexpr u16 CS_LABEL_POSITION = 0x2E38;
constexpr u16 CS_AI_REGION_BYTES = 0x9870; // 16 per nation
