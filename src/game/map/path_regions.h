// Region labels and the path finder's coarse grid, worked out once for a new map.
//
// Region numbers: the low nibble of each inner tile's occupation byte; water and land counted
// apart, each from 1 to 15 (more areas share 15); water region 1 holds the first water tile of
// the scan, the north-east inner corner, and the scan's rows join their west and east ends.
//
// path_coarse_grid: cells of 4 x 4 tiles, cell (cx, cy) (cx 0-14, cy 0-17) at index cx x 18 + cy
// covering tiles 4 cx .. 4 cx + 3 by 4 cy .. 4 cy + 3; bit d set when the neighbour cell in
// direction d is reachable. A cell's anchor tiles are the 2 x 2 from (4 cx + 1, 4 cy + 1).
//
// Data segment:
//   DS:85C8h  i16[16]  land_region_tiles: inner land tiles of each land region
//   DS:85E8h  u8[270]  the land grid
//   DS:86F6h  u8[270]  the sea grid
//   DS:945Eh  i16[16]  land_region_good_tiles: those of plains, prairie, grassland, savannah or
//                      a forest over them
//   DS:01F0h  text     "Bachunga\n", printed when the labels run out
// Work buffer of the labelling: the sprite arena (far pointer DS:23C6h), a table of 16384 i16
// label counts (count, or -s once the label became region s) and from +8000h a u16 label per
// tile at index (y x width) & 7FFFh + x.
#pragma once

#include "machine.h"

constexpr u16 LAND_REGION_TILES = 0x85C8;
constexpr u16 PATH_LAND_GRID = 0x85E8;
constexpr u16 PATH_SEA_GRID = 0x86F6;
constexpr u16 LAND_REGION_GOOD_TILES = 0x945E;
constexpr u16 MAP_TEXT_OUT_OF_LABELS = 0x01F0;

constexpr u16 PATH_GRID_COLUMNS = 15;
constexpr u16 PATH_GRID_ROWS = 18;
constexpr u16 PATH_GRID_CELLS = PATH_GRID_COLUMNS * PATH_GRID_ROWS;
constexpr u16 MAP_REGION_COUNT = 16;
constexpr u16 REGION_LABEL_LAST = 0x3FFF;
constexpr u16 REGION_LABEL_GRID = 0x8000; // offset of the label grid in the work buffer

// The mask bits of map_label_regions.
constexpr u16 REGIONS_TOO_MANY_LAND = 1;
constexpr u16 REGIONS_TOO_MANY_WATER = 2;

inline u16 path_grid(u16 sea) {
    return sea ? PATH_SEA_GRID : PATH_LAND_GRID;
}
// Whether tile (x, y) lies in a coarse cell; the grid's cells cover columns 0-59, rows 0-71.
inline bool path_tile_has_cell(i16 x, i16 y) {
    return x >= 0 && y >= 0 && x < 4 * PATH_GRID_COLUMNS && y < 4 * PATH_GRID_ROWS;
}
inline u16 path_cell_index(i16 cx, i16 cy) {
    return static_cast<u16>(cx * PATH_GRID_ROWS + cy);
}
inline bool path_cell_in_grid(i16 cx, i16 cy) {
    return cx >= 0 && cy >= 0 && cx < static_cast<i16>(PATH_GRID_COLUMNS) &&
           cy < static_cast<i16>(PATH_GRID_ROWS);
}
inline i16 land_region_tiles(u16 r) {
    return static_cast<i16>(ds_read16(static_cast<u16>(LAND_REGION_TILES + 2 * r)));
}
inline i16 land_region_good_tiles(u16 r) {
    return static_cast<i16>(ds_read16(static_cast<u16>(LAND_REGION_GOOD_TILES + 2 * r)));
}

u16 map_label_regions();
u16 path_grid_cell_tile(i16 x, i16 y, u16 tile_x_out, u16 kind, u16 tile_y_out);
void path_build_coarse_grid();
