// The land a colony works: a 5 x 5 grid of cells around its tile, twenty of them reach offsets
// (tile numbers 0-19) whose workers the record holds, the reach test and its per-selection
// cache (DS:8DF0h), putting colonists on tiles (with native land claims), and the check before
// production.
//
// Data segment tables (the initial image):
//   DS:00B4h, 00BEh  i8[8]   dx, dy of the eight directions, north first, clockwise
//   DS:00C8h, 00DEh  i8[20]  dx, dy of the reach offsets
//   DS:0329h + level u8      reach offsets a town hall level reaches: 0, 4, 8, 12, 20
#pragma once

#include "machine.h"

constexpr u16 DIRECTION_DX = 0x00B4;
constexpr u16 DIRECTION_DY = 0x00BE;
constexpr u16 REACH_DX = 0x00C8;
constexpr u16 REACH_DY = 0x00DE;
constexpr u16 REACH_COUNTS = 0x0329;

constexpr u8 REACH_OUT = 0x10;
constexpr u8 REACH_GUARD = 0x80;
constexpr u8 REACH_RUMOUR = 0x02;
constexpr u8 REACH_VILLAGE = 0x04;
constexpr u8 REACH_COLONY = 0x20;
constexpr u8 REACH_WORKED_BY_OTHER = 0x40;
constexpr u8 REACH_CENTRE = 0x08;

// ---- queries ----
i16 colony_tile_number(i16 x, i16 y);
i16 selected_colony_tile_worker(i16 x, i16 y);
// selected_colony_tile_worker's answers for the whole grid at once, cell (x, y) at 5y + x: the
// reach tables are compared with the tile numbers' copy once for all 25 cells.
// not a game function
void selected_colony_grid_workers(u8 workers[25]);
i16 selected_colony_tile_worker_job(i16 x, i16 y, u16 specialty_out);
i16 selected_colony_colonist_tile(i16 c, u16 x_out, u16 y_out);
i16 selected_colony_tile_worked(i16 x, i16 y);
i16 selected_colony_covers_tile(i16 x, i16 y);
// 1 when one of the eight neighbours of (x, y) is an inner water tile; the one of the lowest
// region goes to DS:8DBAh, DS:8DBCh.
i16 tile_next_to_water(i16 x, i16 y);
i16 selected_colony_tile_in_reach(i16 x, i16 y);

// ---- commands ----
void selected_colony_free_colonist_tile(i16 c);
void selected_colony_set_tile_worker(i16 x, i16 y, i16 c);
void selected_colony_set_tile_worked(i16 x, i16 y, i16 on);
void selected_colony_cache_tiles_in_reach();
void selected_colony_release_blocked_tiles();
void selected_colony_place_field_workers();
void selected_colony_check_tiles();
