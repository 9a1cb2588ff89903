// The world map's four byte layers: terrain, flags, occupation and visibility, each width x
// height bytes in a DOS memory block of its own, reached through far pointers in the data
// segment. Tile (x, y) is the byte at x + y x width from a layer's pointer (16-bit offset,
// wrapping within the layer's segment); the inner map is 0 < x < width - 1, 0 < y < height - 1,
// and the outer ring exists in every layer.
//
// Data segment:
//   DS:015Ch  far pointer  terrain layer (offset word, then segment word)
//   DS:0160h  far pointer  flags layer
//   DS:0164h  far pointer  occupation layer
//   DS:0168h  far pointer  visibility layer
//   DS:0180h  u32          bytes allocated for each layer
//   DS:0190h  u16          the map's seed word (0: no rumours, no special resources)
//   DS:853Ah  i16          width in tiles
//   DS:853Ch  i16          height in tiles
//   DS:85A4h  u32          tile count, width x height
//
// terrain byte:     bits 0-4 base type (0-7 open land, 8-23 forest, 24 arctic, 25 ocean,
//                   26 sea lane), bit 5 raised (hills; mountains with bit 7), bit 6 river,
//                   bit 7 with bit 6 a major river, with bit 5 mountains
// flags byte:       01h units stand here, 02h a settlement, 04h special resource gone,
//                   08h road, 10h held by a European colony, 20h western ocean, 40h plowed,
//                   80h no meaning (kept by saves)
// occupation byte:  bits 0-3 region number (land and water counted apart, 0 on the outer
//                   ring), bits 4-7 occupant nation (0-3 powers, 4-11 tribes, 15 nobody yet)
// visibility byte:  bits 0-3 value as a colony site, bit 4 + n: European nation n has seen it
//
// These are the raw layer accessors (no bounds test, as the game's own raw accessors); the
// map module's functions (map_terrain_type, map_unit_nation, ...) interpret them.
#pragma once

#include "machine.h"

constexpr u16 MAP_LAYER_POINTERS = 0x015C; // four far pointers, 4 bytes apart
constexpr u16 MAP_LAYER_SIZE = 0x0180;     // u32
constexpr u16 MAP_SEED = 0x0190;           // u16
constexpr u16 MAP_WIDTH = 0x853A;          // i16
constexpr u16 MAP_HEIGHT = 0x853C;         // i16
constexpr u16 MAP_TILE_COUNT = 0x85A4;     // u32

constexpr u16 MAP_LAYER_TERRAIN = 0;
constexpr u16 MAP_LAYER_FLAGS = 1;
constexpr u16 MAP_LAYER_OCCUPATION = 2;
constexpr u16 MAP_LAYER_VISIBILITY = 3;
constexpr u16 MAP_LAYER_COUNT = 4;
static_assert(MAP_LAYER_POINTERS + 4 * MAP_LAYER_COUNT == 0x016C);

// terrain byte
constexpr u8 TERRAIN_BASE_MASK = 0x1F;
constexpr u8 TERRAIN_RAISED = 0x20;
constexpr u8 TERRAIN_RIVER = 0x40;
constexpr u8 TERRAIN_MAJOR = 0x80; // a major river with TERRAIN_RIVER, mountains with RAISED
constexpr u8 TERRAIN_FIRST_FOREST = 8;
constexpr u8 TERRAIN_ARCTIC = 24;
constexpr u8 TERRAIN_OCEAN = 25;
constexpr u8 TERRAIN_SEA_LANE = 26;

// flags byte
constexpr u8 MAP_FLAG_UNITS = 0x01;
constexpr u8 MAP_FLAG_SETTLEMENT = 0x02;
constexpr u8 MAP_FLAG_RESOURCE_GONE = 0x04;
constexpr u8 MAP_FLAG_ROAD = 0x08;
constexpr u8 MAP_FLAG_COLONY_LAND = 0x10;
constexpr u8 MAP_FLAG_WESTERN_OCEAN = 0x20;
constexpr u8 MAP_FLAG_PLOWED = 0x40;

// occupation byte
constexpr u8 OCCUPATION_REGION_MASK = 0x0F;
constexpr u8 OCCUPANT_NOBODY = 15;

// visibility byte
constexpr u8 VISIBILITY_SITE_VALUE_MASK = 0x0F;
constexpr u8 VISIBILITY_SEEN_BY_FIRST = 0x10; // << nation

inline far_pointer map_layer_pointer(u16 layer) {
    return ds_read_far(static_cast<u16>(MAP_LAYER_POINTERS + 4 * layer));
}
inline void map_set_layer_pointer(u16 layer, far_pointer p) {
    ds_write_far(static_cast<u16>(MAP_LAYER_POINTERS + 4 * layer), p);
}
inline i16 map_width() {
    return static_cast<i16>(ds_read16(MAP_WIDTH));
}
inline void map_set_width(i16 v) {
    ds_write16(MAP_WIDTH, static_cast<u16>(v));
}
inline i16 map_height() {
    return static_cast<i16>(ds_read16(MAP_HEIGHT));
}
inline void map_set_height(i16 v) {
    ds_write16(MAP_HEIGHT, static_cast<u16>(v));
}
inline u32 map_tile_count() {
    return ds_read32(MAP_TILE_COUNT);
}
inline void map_set_tile_count(u32 v) {
    ds_write32(MAP_TILE_COUNT, v);
}
inline u32 map_layer_bytes() {
    return ds_read32(MAP_LAYER_SIZE);
}
inline void map_set_layer_bytes(u32 v) {
    ds_write32(MAP_LAYER_SIZE, v);
}
inline u16 map_seed_word() {
    return ds_read16(MAP_SEED);
}
inline void map_set_seed_word(u16 v) {
    ds_write16(MAP_SEED, v);
}

// Offset of tile (x, y) within a layer, in 16 bits as the game computes it.
inline u16 map_tile_offset(i16 x, i16 y) {
    return static_cast<u16>(static_cast<u16>(x) +
                            static_cast<u16>(y) * static_cast<u16>(map_width()));
}
inline far_pointer map_tile_pointer(u16 layer, i16 x, i16 y) {
    return far_add(map_layer_pointer(layer), map_tile_offset(x, y));
}
inline u8 map_tile_byte(u16 layer, i16 x, i16 y) {
    return far_read8(map_tile_pointer(layer, x, y));
}
inline void map_tile_set_byte(u16 layer, i16 x, i16 y, u8 v) {
    far_write8(map_tile_pointer(layer, x, y), v);
}

inline u8 map_tile_terrain(i16 x, i16 y) {
    return map_tile_byte(MAP_LAYER_TERRAIN, x, y);
}
inline void map_tile_set_terrain(i16 x, i16 y, u8 v) {
    map_tile_set_byte(MAP_LAYER_TERRAIN, x, y, v);
}
inline u8 map_tile_flags(i16 x, i16 y) {
    return map_tile_byte(MAP_LAYER_FLAGS, x, y);
}
inline void map_tile_set_flags(i16 x, i16 y, u8 v) {
    map_tile_set_byte(MAP_LAYER_FLAGS, x, y, v);
}
inline u8 map_tile_occupation(i16 x, i16 y) {
    return map_tile_byte(MAP_LAYER_OCCUPATION, x, y);
}
inline void map_tile_set_occupation(i16 x, i16 y, u8 v) {
    map_tile_set_byte(MAP_LAYER_OCCUPATION, x, y, v);
}
inline u8 map_tile_visibility(i16 x, i16 y) {
    return map_tile_byte(MAP_LAYER_VISIBILITY, x, y);
}
inline void map_tile_set_visibility(i16 x, i16 y, u8 v) {
    map_tile_set_byte(MAP_LAYER_VISIBILITY, x, y, v);
}
