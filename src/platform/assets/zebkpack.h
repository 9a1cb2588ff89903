// The host's reader of the game's packed files (ZEBKPACK) and of the sprites' run-length rows,
// for the converters and loaders that need their contents outside the emulated machine.
//
// Packed file (little-endian):
//   +0    14  "ZEBKPACK 2.0", 1Ah, 00h (only the first 12 characters are checked)
//   +14    2  item count, at most 16
//   +16  160  16 entries of 10 bytes: +0 method (0 stored, 1 FAB), +1 second compression
//             byte, +2 u32 size (unpacked), +6 u32 packed size
//   +176      the items' packed bytes in order, no gaps
#pragma once

#include "machine.h"

#include <cstddef>

constexpr size_t ZEBKPACK_HEADER_SIZE = 176;
constexpr int ZEBKPACK_MAX_ITEMS = 16;
constexpr size_t ZEBKPACK_ENTRY_SIZE = 10;
// No item the game can hold is larger than its 1 MB address space: a FAB item whose size field
// claims more (or more than its packed bytes can expand to) is refused before anything is
// allocated. A stored item is bounded by the file's own length.
constexpr u32 ZEBKPACK_ITEM_SIZE_MAX = 0x100000;

struct asset_zebkpack_item {
    u8 compression[2]; // the entry's method byte and second compression byte
    u32 size;
    u8 *data; // owned; at least 1 byte allocated
};

// The items of one packed file; all zeros when empty.
struct asset_zebkpack_sections {
    i32 count;
    asset_zebkpack_item items[ZEBKPACK_MAX_ITEMS];
};

// Reads a whole packed file held in memory; 0, or -1 (with the sections cleared) for a file that
// is not a packed file, has more than 16 items, ends inside an item, holds a damaged FAB item
// or one that decodes to another size, or when memory runs out. Nothing is printed.
int asset_zebkpack_read(const u8 *bytes, size_t length, asset_zebkpack_sections *sections);
// Frees the items' data and clears the record.
void asset_zebkpack_free(asset_zebkpack_sections *sections);

// The sprite's transparent colour.
constexpr u8 SPRITE_TRANSPARENT = 253;

// Decodes a sprite's rows into width x height pixels (row after row). Row kinds: 255 empty,
// 252 end of the sprite, 253 (count, colour) pairs up to a count of 255, 254 tokens up to 255
// where 254 count colour is a run and any other byte one pixel. Pixels past the width are
// dropped; a count of 0 writes nothing; decoding stops at an unknown kind or the data's end.
void asset_decode_sprite(const u8 *rows, size_t length, int width, int height, u8 *pixels);
