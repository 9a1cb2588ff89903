// The asset pack: PNG pictures, GIMP palettes, hex dumps and texts in folders (text, data, map,
// sound, pictures, sprites, fonts, palette, hd) with a "layout.txt" for what PNG files cannot
// carry. This module reads the PNG files and "layout.txt" and maps pictures onto the game's
// 256-colour palettes; asset_convert builds the game's files from them.
//
// layout.txt, one row a line (other kinds and short lines are ignored):
//   picture NAME a b FLAG                 FLAG 1: the picture file carries its own palette
//   set NAME COUNT WORD_A WORD_B V0,V1,.. the sprite sheet's header values (16 at most); a
//                                         last word "palette": the sheet carries the palette
//                                         of its first sprite's file instead of the game's
//   sprite NAME n X Y HOT_X HOT_Y          the next sprite of the last set, in order
#pragma once

#include "host_files.h"
#include "machine.h"

#include <cstddef>

// The palette index that marks a transparent pixel in sprites.
constexpr u8 ASSET_TRANSPARENT = 253;
// Palettes in files and memory: 256 colours of red, green, blue, each 0 to 63.
constexpr std::size_t ASSET_PALETTE_SIZE = 768;
// The largest PNG the pack may hold; a larger one is refused before it is decoded.
constexpr unsigned ASSET_PNG_SIDE_MAX = 8192;
// Sprite sets number their pictures 000.png to 999.png.
constexpr int ASSET_SPRITE_COUNT_MAX = 1000;

struct asset_png_image {
    i32 width;
    i32 height;
    u8 *pixels; // owned: palette indices (paletted) or red, green, blue, alpha
    i32 paletted;
    u8 palette[256][4]; // red, green, blue, alpha; entries past the file's palette are 0
};

// Loads a PNG: an 8-bit paletted file as indices with its palette, any other as RGBA. 0, or -1:
// silently for a file that cannot be read, with "kestu: PATH: TEXT" for a damaged or too large
// one.
int asset_load_png(const char *path, asset_png_image *image);
void asset_png_free(asset_png_image *image);
// Decodes a PNG file's bytes to red, green, blue and alpha for the host's own pictures (HD art,
// sidebars): a std::malloc block, or null with "kestu: PATH: TEXT" for a damaged file or one
// with a side above ASSET_PNG_SIDE_MAX (refused before it is decoded).
u8 *asset_decode_rgba(const u8 *bytes, std::size_t size, const char *path, unsigned *width,
                      unsigned *height);

// The layout tables.
struct asset_picture_row {
    char name[16];
    int palette_flag;
};
struct asset_set_row {
    char name[16];
    int count; // 1 to ASSET_SPRITE_COUNT_MAX
    u16 word_a;
    u16 word_b;
    u16 values[16];
    int first_sprite; // index of the set's first sprite row
    int own_palette;  // 1: the sheet's palette is its first sprite file's, indices kept
};
struct asset_sprite_row {
    u16 x, y, hot_x, hot_y;
};

// Reads "layout.txt" (the Openvast folder's, else the asset folder's) once per run. A line
// whose numbers do not fit their fields is reported ("kestu: PATH:LINE: TEXT") and ignored.
void asset_load_layout();
// Reads the layout from this file now, replacing the tables (tests; a null path empties them).
void asset_load_layout_from(const char *path);
// Forgets the tables so that the next asset_load_layout reads again (tests, folder changes).
void asset_forget_layout();
// The rows of a name (compared ignoring case), or null.
const asset_picture_row *asset_layout_picture(const char *name);
const asset_set_row *asset_layout_set(const char *name);
// Sprite row index, or null past the last.
const asset_sprite_row *asset_layout_sprite(int index);
// The set's n-th sprite row (from 0): one of the rows that follow the set's line, or null when
// the set has fewer (the rows of the next set are never taken).
const asset_sprite_row *asset_layout_set_sprite(const asset_set_row *set, int n);
int asset_layout_sprite_count();

// Width x height palette indices in a new buffer (std::free; 1 byte for an empty image), or
// null without memory. Paletted pixels keep their index; RGBA pixels take the nearest colour of
// the palette (768 bytes of 6-bit values; 253 excluded, the lowest index on a tie). With
// transparent, pixels whose alpha is below 128 become 253.
u8 *asset_to_indices(const asset_png_image *image, const u8 *palette, int transparent);
// As asset_to_indices, but a paletted image's colours that differ from the palette's colour at
// the same index are moved to the nearest colour of the palette.
u8 *asset_remap_palette(const asset_png_image *image, const u8 *palette, int transparent);

// Whether the text after the name's last "." equals extension ignoring case.
int asset_has_extension(const char *name, const char *extension);

// The path of high-resolution art: "hd/NAME" in the custom folder, "$KESTU_HD_ART/NAME", then
// "hd/NAME" in the Openvast folder and the asset folder. 1 when it exists. Names that climb out
// of the folder ("..") are never served.
int asset_find_hd_art(const char *name, char *out, std::size_t size);
