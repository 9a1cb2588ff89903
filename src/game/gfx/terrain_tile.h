// Terrain tiles: blocks of twelve raw 16 x 16 tiles made from a sprite sheet, and the tile draws.
// tile_block: tile t (0 to 11) at the block's start + 256 t, 16 rows of 16 bytes.
#pragma once

#include "machine.h"

constexpr u16 TERRAIN_TILES = 0x016C; // far pointer to the "terrain" tile block
constexpr u16 EXIT_VALUE = 0x0822;
constexpr u16 TILE_BLOCK_TILES = 12;

// The tile number of a terrain kind; the kind's argument word (SS:SP+4) is rewritten with it.
u16 terrain_tile_sheet_index(u16 kind);
void terrain_tile_draw(far_pointer block, u16 kind, u16 surface, u16 x, u16 y);
void terrain_tile_draw_behind(far_pointer block, u16 kind, u16 surface, u16 x, u16 y);
// Centred on x, bottom row on y; the kind, x and y words are rewritten.
void terrain_tile_draw_scaled(far_pointer block, u16 kind, u16 surface, u16 x, u16 y, u16 shift);
void terrain_tile_draw_scaled_behind(far_pointer block, u16 kind, u16 surface, u16 x, u16 y,
                                     u16 shift);
far_pointer tile_sheet_load(u16 name);
u16 terrain_sprites_load();
