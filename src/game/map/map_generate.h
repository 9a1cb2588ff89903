// The making of a new world: landmasses grown by random walks over an elevation count, the
// terrain by latitude, moisture and variety, forests and rivers, the sea lanes and the polar
// rows; and the finishing steps that the loaded map of America shares (sea-lane columns, Arctic
// rows, region labels, the western-water and spent-resource flags, the arrival tiles).
//
// A world is a pure function of the random generator's state at entry and of the five world
// options: every draw is made in a fixed order.
//
// Layers while a world is made:
//   flags       the elevation count: landmasses covering the tile (0 water, 1 land, 2 hills,
//               3 or more mountains), later forest marks (1 forest certain, 2 none unless by
//               water); cleared before the final flags (20h western ocean, 04h resource gone)
//   visibility  the current landmass's scratch (1 plotted), then the rivers' backup of the
//               terrain layer; cleared at the end
//   occupation  region labels (map_label_regions, twice)
//
// Data segment:
//   DS:00A8h  i8[4]    map_orthogonal_offsets dx: N, E, S, W
//   DS:00AEh  i8[4]    map_orthogonal_offsets dy
//   DS:00C8h  i8[21]   map_ring_offsets dx: the 8 neighbours, the 12 tiles two steps away,
//                      then (0, 0) the tile itself
//   DS:00DEh  i8[20]   map_ring_offsets dy (the 21st entry would be DS:00F2h, which holds the
//                      colonists' picture table; the tile itself is taken as (0, 0) in code)
//   DS:0BD0h  u8[6]    latitude bands: {5, 4, 1, 3, 2, 2}, each for four band values
//   DS:1E7Eh  i16[5]   world options: land size, landforms, temperature, climate, variety
//   DS:2166h  string   the editor map's file name
//   DS:2174h  i16      editor_map_flag: 1 when an editor map replaces the true Americas
//   DS:2D1Eh  i8[4]    landmass_box: +0 max x, +1 max y, +2 min x, +3 min y (walks stay
//                      strictly inside)
//   DS:2D22h  i16      land_count: tiles stamped so far, once per tile and landmass
#pragma once

#include "machine.h"

constexpr u16 MAP_ORTHOGONAL_DX = 0x00A8;
constexpr u16 MAP_ORTHOGONAL_DY = 0x00AE;
constexpr u16 MAP_RING_DX = 0x00C8;
constexpr u16 MAP_RING_DY = 0x00DE;
constexpr u16 MAP_RING_COUNT = 20; // around the tile; entry 20 is the tile itself
constexpr u16 MAP_LATITUDE_BANDS = 0x0BD0;
constexpr u16 WORLD_OPTIONS = 0x1E7E;
constexpr u16 WORLD_LAND_SIZE = 0x1E7E;
constexpr u16 WORLD_LANDFORMS = 0x1E80;
constexpr u16 WORLD_TEMPERATURE = 0x1E82;
constexpr u16 WORLD_CLIMATE = 0x1E84;
constexpr u16 WORLD_VARIETY = 0x1E86;
constexpr u16 EDITOR_MAP_NAME = 0x2166;
constexpr u16 EDITOR_MAP_FLAG = 0x2174;
constexpr u16 LANDMASS_BOX = 0x2D1E;
constexpr u16 LANDMASS_BOX_MAX_X = 0x2D1E;
constexpr u16 LANDMASS_BOX_MAX_Y = 0x2D1F;
constexpr u16 LANDMASS_BOX_MIN_X = 0x2D20;
constexpr u16 LANDMASS_BOX_MIN_Y = 0x2D21;
constexpr u16 LAND_COUNT = 0x2D22;

// The two tiles of the true Americas that get mountains when its map is finished.
constexpr i16 AMERICA_MOUNTAIN_X0 = 21, AMERICA_MOUNTAIN_Y0 = 1;
constexpr i16 AMERICA_MOUNTAIN_X1 = 43, AMERICA_MOUNTAIN_Y1 = 68;
// A new world's size.
constexpr i16 WORLD_WIDTH = 58, WORLD_HEIGHT = 72;

inline i16 world_option(u16 i) {
    return static_cast<i16>(ds_read16(static_cast<u16>(WORLD_OPTIONS + 2 * i)));
}
inline i16 map_ring_dx(u16 k) {
    return k < MAP_RING_COUNT ? static_cast<i8>(ds_read8(static_cast<u16>(MAP_RING_DX + k))) : 0;
}
inline i16 map_ring_dy(u16 k) {
    return k < MAP_RING_COUNT ? static_cast<i8>(ds_read8(static_cast<u16>(MAP_RING_DY + k))) : 0;
}
inline i16 map_orthogonal_dx(u16 k) {
    return static_cast<i8>(ds_read8(static_cast<u16>(MAP_ORTHOGONAL_DX + k)));
}
inline i16 map_orthogonal_dy(u16 k) {
    return static_cast<i8>(ds_read8(static_cast<u16>(MAP_ORTHOGONAL_DY + k)));
}
inline i16 land_count() {
    return static_cast<i16>(ds_read16(LAND_COUNT));
}

// ---- the world ----
// mode 0 makes a new world; any other value finishes the loaded map of America.
void map_generate(u16 mode);
// Turns an inner tile into a lake (25) unless a diagonal neighbour is already the byte 25;
// 1 when it did.
u16 map_generate_try_lake(i16 x, i16 y);

// ---- landmasses ----
// Marks (x, y), (x + 1, y) and (x, y + 1) in the scratch, within the map.
void map_generate_plot_land(i16 x, i16 y);
// The three walks; each leaves its last position in its argument words.
void map_generate_walk_diagonal(i16 x, i16 y);
void map_generate_walk_wide(i16 x, i16 y);
void map_generate_walk_narrow(i16 x, i16 y);
// island 0 a main landmass, 1 an island started on open water.
void map_generate_add_landmass(u16 island);

// ---- rivers ----
void map_generate_river();
