// The world map's tile accessors: what every other module reads and writes of the four layers
// (map_layers.h), the eight directions, the two map distances, and the two values that are not
// stored but derived from the seed word: a tile's rumour and its special resource.
//
// Coordinates are signed 16-bit values. Accessors that test bounds take the inner map
// (0 < x < width - 1, 0 < y < height - 1) and give a fixed answer outside it (25 for the terrain
// type, FFFFh for nations and regions, 0 for tests); the raw and pointer accessors test nothing.
//
// Data segment:
//   DS:00B4h  i8[10]  map_direction_dx: 0, 1, 1, 1, 0, -1, -1, -1, 0, 0 (N, NE, ... NW, none)
//   DS:00BEh  i8[10]  map_direction_dy: -1, -1, 0, 1, 1, 1, 0, -1, 0, 0
//   DS:018Eh  i16     terrain_display_mode, 0-3 (terrain_type_shown)
//   DS:0190h  u16     map_seed (map_layers.h)
//   DS:0192h  i16[29] terrain_resource_table: the special resource of each terrain type
//   DS:01CCh  text    "Illegal entry into village"
//
// Nations: 0-3 the European powers, 4-11 the tribes, 15 (255, FFFFh) nobody.
#pragma once

#include "machine.h"
#include "map_layers.h"

constexpr u16 MAP_DIRECTION_DX = 0x00B4;
constexpr u16 MAP_DIRECTION_DY = 0x00BE;
constexpr u16 MAP_DIRECTION_COUNT = 8; // 8 is "none", (0, 0)
constexpr u16 TERRAIN_DISPLAY_MODE = 0x018E;
constexpr u16 TERRAIN_RESOURCE_TABLE = 0x0192;
constexpr u16 TERRAIN_TYPE_COUNT = 29;
constexpr u16 MAP_TEXT_ILLEGAL_VILLAGE_ENTRY = 0x01CC;

constexpr u8 TERRAIN_MOUNTAINS = 27;
constexpr u8 TERRAIN_HILLS = 28;
constexpr u16 RESOURCE_SPENT_MINE = 0;
constexpr u16 RESOURCE_MINERALS = 6;
constexpr u16 RESOURCE_FISHERY = 7;
constexpr u16 RESOURCE_SILVER_LODE = 12;
constexpr u16 MAP_NO_NATION = 0xFFFF;

// The saved-game slot of the recovery save before the illegal-entry report: one that no save or
// load menu lists, so the player's own slots are never overwritten.
constexpr u16 MAP_RECOVERY_SAVE_SLOT = 11;

inline i16 map_direction_dx(u16 d) {
    return static_cast<i8>(ds_read8(static_cast<u16>(MAP_DIRECTION_DX + d)));
}
inline i16 map_direction_dy(u16 d) {
    return static_cast<i8>(ds_read8(static_cast<u16>(MAP_DIRECTION_DY + d)));
}
inline i16 terrain_resource_word(u16 type) {
    return static_cast<i16>(ds_read16(static_cast<u16>(TERRAIN_RESOURCE_TABLE + 2 * type)));
}

// ---- terrain ----
u8 map_terrain(i16 x, i16 y);
far_pointer map_terrain_pointer(i16 x, i16 y);
u16 map_terrain_type(i16 x, i16 y);
u16 terrain_type_of(u8 terrain);
u8 terrain_type_shown(u8 terrain);
u16 map_terrain_between(i16 x, i16 y, u8 low, u8 high);
u16 map_count_neighbours_with_terrain_between(i16 x, i16 y, u8 low, u8 high);
u16 map_is_water(i16 x, i16 y);
u16 map_is_forested(i16 x, i16 y);

// ---- flags ----
u8 map_flags(i16 x, i16 y);
far_pointer map_flags_pointer(i16 x, i16 y);
u16 map_has_flags(i16 x, i16 y, u8 bits);
u16 map_count_neighbours_with_flags(i16 x, i16 y, u8 bits);
void map_set_flags(i16 x, i16 y, u8 bits, u16 set);

// ---- occupation: region and occupant ----
u8 map_occupation(i16 x, i16 y);
far_pointer map_occupation_pointer(i16 x, i16 y);
u8 map_region(i16 x, i16 y);
u16 map_land_region(i16 x, i16 y);
// What map_land_region answers (the region of an inner land tile, else FFFFh), for a search that
// asks it of every record of a table; the call wrapper's AX aside, the same. The map's size and
// layer pointers are read once (`map_land_regions_now`) for a loop that writes nothing.
struct map_land_regions {
    i16 width, height;
    far_pointer terrain, occupation;
};
inline map_land_regions map_land_regions_now() {
    return {map_width(), map_height(), map_layer_pointer(MAP_LAYER_TERRAIN),
            map_layer_pointer(MAP_LAYER_OCCUPATION)};
}
inline u16 map_land_region_in(const map_land_regions &m, i16 x, i16 y) {
    if (!(x > 0 && y > 0 && x < m.width - 1 && y < m.height - 1)) return MAP_NO_NATION;
    const u16 at =
        static_cast<u16>(static_cast<u16>(x) + static_cast<u16>(y) * static_cast<u16>(m.width));
    const u8 base = far_read8(far_add(m.terrain, at)) & TERRAIN_BASE_MASK;
    if (base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE) return MAP_NO_NATION;
    return far_read8(far_add(m.occupation, at)) & OCCUPATION_REGION_MASK;
}
inline u16 map_land_region_of(i16 x, i16 y) {
    return map_land_region_in(map_land_regions_now(), x, y);
}
void map_set_region(i16 x, i16 y, u16 region);
u8 map_occupant_nation(i16 x, i16 y);
void map_set_occupant_nation(i16 x, i16 y, i16 nation);
u16 map_unit_nation(i16 x, i16 y);
u16 map_settlement_nation(i16 x, i16 y);
u16 map_colony_nation(i16 x, i16 y);
u16 map_village_nation(i16 x, i16 y);
u16 map_owner_nation(i16 x, i16 y);
u16 map_nation_at_peace_on_tile(i16 x, i16 y, i16 nation);
u16 map_nation_adjacent(i16 x, i16 y, i16 nation);
u16 map_seen_by_mask(i16 x, i16 y, i16 nation);

// ---- visibility ----
u8 map_visibility(i16 x, i16 y);
far_pointer map_visibility_pointer(i16 x, i16 y);

// ---- positions and distances ----
u16 map_is_inner_tile(i16 x, i16 y);
u16 map_offset_within_radius(i16 dx, i16 dy, i16 radius_class);
u16 map_distance(i16 dx, i16 dy);
// What map_distance answers (the longer leg and half the shorter), for a search that asks it of
// every record of a table; the call wrapper's AX aside, the same.
inline u16 map_distance_of(i16 dx, i16 dy) {
    const u16 a = static_cast<u16>(dx < 0 ? -dx : dx), b = static_cast<u16>(dy < 0 ? -dy : dy);
    return static_cast<u16>(b < a ? a + b / 2 : a / 2 + b);
}
u16 map_distance_max(i16 dx, i16 dy);
u16 map_distance_between(i16 x1, i16 y1, i16 x2, i16 y2);
u16 map_distance_max_between(i16 x1, i16 y1, i16 x2, i16 y2);

// ---- derived from the seed ----
u16 map_has_rumour(i16 x, i16 y);
u16 map_special_resource(i16 x, i16 y);
