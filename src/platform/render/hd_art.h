// High-resolution art and the HD side of the drawing primitives. Sprites and pictures for which
// a PNG exists get HD pixels made from the art composited over what lay beneath; the 8-bit
// pixels stay as the game drew them. Art is looked for only at a scale of 2 or more.
#pragma once

#include "renderer.h"

#include <cstddef>

// Art at a drawn size: width x height 8-bit pixels, N x width by N x height premultiplied ARGB
// words, row-major.
struct hd_art_image {
    i32 width, height;
    u32 *pixels;
};

// Loads "relative" through the HD art search and fits it to N x width by N x height; null when
// there is no art (a decoding error is reported as "kestu: PATH: TEXT").
hd_art_image *hd_art_load(const char *relative, int width, int height);
void hd_art_free(hd_art_image *art);
// Resamples ARGB pixels (bilinear when enlarging in either direction, else area average); a
// new std::malloc block, or null.
u32 *hd_image_scale(const u32 *pixels, int width, int height, int new_width, int new_height);
// Gives the 8-bit pixel at address (in a copy) the HD pixel of the art's block at (x, y).
// before: the byte before the 8-bit drawing; silhouette: a colour, or -1.
void hd_pixel_from_art(u8 *address, u8 before, const hd_art_image *art, int x, int y, bool behind,
                       int silhouette);

// A name that may go into a host path: letters, digits, "_", "$" and "-" only, not empty.
bool hd_art_name_ok(const char *name);
// The name as the art tables key it: without a leading "*", up to the first "." and at most 15
// characters, upper-cased. Returns false when the result is no safe name.
bool hd_art_key(const char *file_name, bool strip_star, char out[16]);

// note_sprite_sheet's table side.
void hd_note_sprite_sheet(far_pointer sheet, const char *file_name);
// draw_sprite in the HD pass (the base and pass already set, the view already mapped).
void hd_draw_sprite(const surface_view *v, const sprite_request *request);
// load_picture's art: every byte of the width x height area from start (in the shadow).
void hd_picture_art(u8 *start, int width, int height, const char *picture_name);
// The old and new colour of the replace_color running in the HD pass (for hd_tint_replaced).
void hd_replace_colours(u8 old_colour, u8 new_colour);
// The HD side of compose_pointer after its 8-bit pass (addresses in the shadow).
void hd_compose_pointer_side(const surface_view *dst, const surface_view *background,
                             const surface_view *image);
// The HD side of reduce_sprite_pixel; set: the 8-bit pixel was written.
void hd_reduce_sprite_side(const surface_view *dst, int x, int y, const surface_view *src_a,
                           const surface_view *src_b, bool set, int left, int top, int right,
                           int bottom);

// Drops every sheet record, address and cached picture (tests).
void hd_art_reset();
// How many times a PNG file was decoded (tests watch the caches with it).
extern unsigned long hd_art_decodes;
