// Game files built from free sources when the game folder lacks them (the asset pack) or the
// custom folder replaces them: pictures (.PIK) from PNG files, sprite sheets (.SS) from folders
// of numbered PNG files, fonts (.FF) from a PNG glyph grid, palettes (.PAL) from GIMP palettes
// and any other file from a hex dump. Each built file is handed over as a temporary file
// positioned at its start.
//
// Files written (all ZEBKPACK containers with stored items, except palettes and hex dumps):
//   picture      item 0: u16 height, u16 width, 4 bytes 0; item 1: the pixels; item 2
//                (when the picture carries its palette): 768 bytes
//   sprite sheet item 0: 152-byte header (+1 = 1, +2 word A, +4 word B, +6 16 words,
//                +38 count, +140 = 200, +148 u32 data size); item 1: 16 bytes a sprite
//                (+0 u32 rows offset, +4 u32 rows length, +8 x, +10 y, +12 width,
//                +14 height); item 2: the palette; item 3: the run-length rows
//   font         item 0: height, widest, 128 widths, 128 u16 glyph offsets, 2-bit glyph rows
//   palette      768 bytes of 6-bit colours, then 256 bytes of the GIMP file's fourth column
#pragma once

#include "asset_pack.h"
#include "game_text.h"
#include "host_files.h"

#include <cstddef>
#include <cstdio>
#include <vector>

// The ceilings of the game's formats that a source must fit.
constexpr std::size_t ASSET_PICTURE_PIXELS_MAX = 0x100000; // one packed item
constexpr std::size_t ASSET_SPRITE_ROWS_MAX = 0xFFFF;      // the loader keeps 16 bits of it
constexpr std::size_t ASSET_SHEET_DATA_MAX = 0x100000;     // one packed item
constexpr std::size_t ASSET_FONT_SIZE_MAX = 0xFFFF;        // glyph offsets are 16-bit
constexpr int ASSET_FONT_CELL_WIDTH_MAX = 255;             // widths are bytes

// Finds a file of a pack or folder by a relative name: 1 with the path, else 0.
using asset_finder = int (*)(const char *name, char *out, std::size_t size);

// Finds "prefix" + name in the Openvast folder, then the asset folder; the sub-folder and the
// name are each matched ignoring case.
int asset_find_pack_file(const char *prefix, const char *name, char *out, std::size_t size);

// The game's palette OSTRELL.PAL as host_fopen serves it: 1 and its first 768 bytes, or 0 and
// 768 zeros.
int asset_reference_palette(u8 palette[ASSET_PALETTE_SIZE]);

// A packed file of stored items; second_bytes (may be null) gives each entry's second
// compression byte. Empty on more than 16 items.
std::vector<u8> asset_zebkpack_write(const std::vector<std::vector<u8>> &items,
                                     const u8 *second_bytes = nullptr);

// Appends the sprite's run-length rows (width x height indices, 253 transparent) and the end
// byte 252; returns the number of bytes appended.
std::size_t asset_encode_sprite(const u8 *pixels, int width, int height, std::vector<u8> *out);

// The conversions; each returns the open temporary file or null.
std::FILE *asset_convert_picture(const char *name, const char *base, const char *png_path);
std::FILE *asset_convert_sprites(const char *name, const char *base, const char *folder);
std::FILE *asset_convert_other(const char *name, const char *base, asset_finder finder,
                               const char *font_prefix, const char *palette_prefix,
                               const char *hex_prefix);

// The bytes the conversions would write (tests and tools); false when nothing is built.
bool asset_build_picture(const char *base, const char *png_path, std::vector<u8> *out);
bool asset_build_sprites(const char *base, const char *folder, std::vector<u8> *out);
bool asset_build_hex(const char *path, std::vector<u8> *out);
bool asset_build_palette(const char *path, std::vector<u8> *out);
bool asset_build_font(const char *path, std::vector<u8> *out);

// Serving a name from the pack (declared with the built-in texts, which call it):
// std::FILE *asset_pack_open(const char *name);
// The custom folder's replacement (declared with the host files, which call it):
// std::FILE *asset_custom_replacement(const char *name);
