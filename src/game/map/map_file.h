// The map's layers in DOS memory and the map file: allocation, a surface descriptor per layer,
// reading and writing the file, an empty all-ocean map, and the occupants cleared.
//
// The map file (extension "mp"), little-endian, back to back:
//   +0  u16  width   +2 u16 height   +4 u16 version (4)
//   +6  width x height bytes terrain, then as many flags, then as many occupation bytes
// The visibility layer is not in the file.
//
// Data segment:
//   DS:0152h  u16     map_file_version (bit 15 set: any version is accepted)
//   DS:0154h  text    "mp", the map file's extension
//   DS:0158h  i16     map_error (below)
//   DS:015Ah  i16     map_too_large: 1 when the tile count exceeds 12000
//   DS:0180h  u32     map_layer_size, bytes allocated for each layer (map_layers.h)
//   DS:018Ch  i16     set by the new-game set-up for a generated world: no file is read for
//                     the size
//   DS:01EAh  text    "rb"; DS:01EDh "wb": the file's open modes
//   DS:8550h  u16     the map view's pixel width (240), DS:8552h its height (192)
//   DS:8554h  text    map_file_name
//   DS:85A8h  4 x 8   map_layer_surface: a surface record per layer (terrain, flags,
//                     occupation, visibility): height, width, offset, segment
#pragma once

#include "machine.h"

constexpr u16 MAP_FILE_VERSION = 0x0152;
constexpr u16 MAP_FILE_EXTENSION = 0x0154;
constexpr u16 MAP_ERROR = 0x0158;
constexpr u16 MAP_TOO_LARGE = 0x015A;
constexpr u16 MAP_SIZE_SET = 0x018C;
constexpr u16 MAP_MODE_READ = 0x01EA;
constexpr u16 MAP_MODE_WRITE = 0x01ED;
constexpr u16 MAP_VIEW_PIXEL_WIDTH = 0x8550;
constexpr u16 MAP_VIEW_PIXEL_HEIGHT = 0x8552;
constexpr u16 MAP_FILE_NAME = 0x8554;
constexpr u16 MAP_LAYER_SURFACE = 0x85A8;

constexpr u16 MAP_FILE_VERSION_ACCEPTED = 4;
constexpr u16 MAP_FILE_VERSION_ANY = 0x8000;
constexpr u32 MAP_LARGEST_TILE_COUNT = 12000;
constexpr u16 MAP_LARGE_LAYER_SIZE = 11956;
constexpr i16 MAP_SMALLEST_SIDE = 3;
constexpr i16 MAP_DEFAULT_WIDTH = 120;
constexpr i16 MAP_DEFAULT_HEIGHT = 75;

// A map size the game can make and draw: sides of at least MAP_SMALLEST_SIDE tiles and at most
// MAP_LARGEST_TILE_COUNT tiles in all. The map file's reader and the saved games' loader refuse
// any other.
inline bool map_size_playable(i16 width, i16 height) {
    if (width < MAP_SMALLEST_SIDE || height < MAP_SMALLEST_SIDE) return false;
    return static_cast<u32>(width) * static_cast<u32>(height) <= MAP_LARGEST_TILE_COUNT;
}

// map_error values
constexpr u16 MAP_ERROR_NONE = 0;
constexpr u16 MAP_ERROR_OPEN = 1;
constexpr u16 MAP_ERROR_HEADER = 2;
constexpr u16 MAP_ERROR_VERSION = 3;
constexpr u16 MAP_ERROR_TERRAIN = 4;
constexpr u16 MAP_ERROR_FLAGS = 5;
constexpr u16 MAP_ERROR_OCCUPATION = 6;
constexpr u16 MAP_ERROR_ALLOCATION = 19;
constexpr u16 MAP_ERROR_TOO_LARGE = 9999;

inline u16 map_layer_surface_record(u16 layer) {
    return static_cast<u16>(MAP_LAYER_SURFACE + 8 * layer);
}

u16 map_file_open(u16 mode);
u16 map_allocate_layers(u16 maximum);
u16 map_load_size_and_allocate(u16 maximum);
u16 map_load();
u16 map_save();
u16 map_create_empty(i16 width, i16 height);
u16 map_update_large_flag();
void map_layers_init_surfaces();
void map_clear_occupant_nations();
