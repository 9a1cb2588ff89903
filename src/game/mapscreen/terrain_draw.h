// Terrain drawing: the terrain of a tile rectangle of the map view, composed tile by tile in the
// background surface from a base terrain tile (the "terrain" tile block, DS:016Ch) and overlays
// of the phys0 sheet (DS:0174h): blended edges, forests, hills and mountains, rivers, special
// resources, rumours, roads, coasts and river mouths, each chosen by the tile's terrain and
// flags bytes and by masks of its neighbours. Unseen tiles show the unexplored sprite.
//
// phys0 sprites: 1-16 / 17-32 river (+ mask, major / minor), 33-48 mountains, 49-64 hills,
// 65-80 forest, 81 lone road, 82-89 road toward direction 0-7, 90 + r special resource r,
// 104 rumour, 105-108 edge north, east, south, west, 109 + 4 i + q coast quarter q of shape i,
// 141-144 / 145-148 river mouth, 149 unexplored, 150 the flags byte's bit 6, 151-154 coast
// corners. Masks of the four orthogonal neighbours: north 8, south 4, west 2, east 1.
//
// The current tile (data segment, set by the rectangle loop, read by the tile routines):
//   A594h far flags byte   A598h far terrain byte   A59Ch far visibility byte
//   A5A0h x   A5A2h y   A5A4h the tile's centre column   A5A6h its bottom row   A5A8h parity
//   A89Eh u8 seen mask (0: everything seen)   A89Fh u8 flags   A8A0h u8 visibility
//   A8A1h u8 terrain (coastal water: its land neighbour's base kind)   A8A2h u8 shown kind
//   A8A3h u8 land neighbours counted   A8A6h u8 land neighbours, bit d for direction d
//   2D24h-2D27h u8 coast quarter shapes   1EA4h i16 full-size sprite offset (columns low byte)
//   00A8h i8[4] dx and 00AEh i8[4] dy of the orthogonal directions north, east, south, west
#pragma once

#include "machine.h"

constexpr u16 TILE_FLAGS_POINTER = 0xA594;
constexpr u16 TILE_TERRAIN_POINTER = 0xA598;
constexpr u16 TILE_VISIBILITY_POINTER = 0xA59C;
constexpr u16 TILE_X = 0xA5A0;
constexpr u16 TILE_Y = 0xA5A2;
constexpr u16 TILE_CENTRE_COLUMN = 0xA5A4;
constexpr u16 TILE_BOTTOM_ROW = 0xA5A6;
constexpr u16 TILE_PARITY = 0xA5A8;
constexpr u16 TILE_SEEN_MASK = 0xA89E;
constexpr u16 TILE_FLAGS = 0xA89F;
constexpr u16 TILE_VISIBILITY = 0xA8A0;
constexpr u16 TILE_TERRAIN = 0xA8A1;
constexpr u16 TILE_SHOWN_KIND = 0xA8A2;
constexpr u16 TILE_LAND_COUNT = 0xA8A3;
constexpr u16 TILE_LAND_BITS = 0xA8A6;
constexpr u16 TILE_COAST_QUARTERS = 0x2D24;
constexpr u16 TILE_SPRITE_OFFSET = 0x1EA4;
constexpr u16 ORTHOGONAL_DX = 0x00A8;
constexpr u16 ORTHOGONAL_DY = 0x00AE;

void map_view_draw_terrain(i16 x, i16 y, i16 w, i16 nation, i16 h);
// Writes the clipped height into its h argument word.
void map_view_draw_terrain_rect(i16 x, i16 y, i16 w, i16 nation, i16 h);
void map_view_draw_terrain_tile(u16 hidden);
void map_tile_draw_phys0_sprite(u16 sprite);
void map_tile_draw_phys0_sprite_behind(u16 sprite);
void map_tile_draw_terrain_sprite(u16 kind);
void map_tile_draw_terrain_sprite_behind(u16 kind);
void map_tile_draw_special_resource(u16 skip_in_small);
void map_tile_draw_neighbour_edges(u16 hidden, u16 coast, u16 open_water);
u16 map_tile_count_land_neighbours();
u16 map_tile_forest_at_offset(i16 offset);
u16 map_tile_neighbour_flags_mask(u16 bits, i16 zoom_limit);
u16 map_tile_orthogonal_neighbours_with_flags(u16 bits, i16 zoom_limit);
u16 map_tile_neighbours_with_terrain_bits(u16 bits, i16 zoom_limit);
u16 map_tile_neighbours_with_raised_terrain(u16 kind, i16 zoom_limit);
u16 map_tile_forest_neighbours(i16 zoom_limit);
