// The shared 8-bit drawing primitives behind the renderer operations. They draw into the DOS
// memory (vga) or the HD shadow (hd), byte for byte as the game's own 16-bit code does,
// including how its offsets wrap.
//
// Three ways a DOS address is formed:
//   segment-wrapped  segment x 16 + (16-bit offset)
//   linear rows      the first row at segment x 16 + ((y x width + x + offset) mod 10000h); each
//                    further row adds the pitch to a normalised (segment, offset < 8000h) pair,
//                    so rows run on past 64 KB
//   modulo           (segment x 16 + offset + y x width + x) mod 120000h
#pragma once

#include "renderer.h"

// The array DOS addresses are taken in (dos_memory or the HD shadow, both 120000h bytes), and
// whether the HD renderer's half runs. Every operation sets both before it calls a primitive.
extern u8 *render8_memory_base;
extern u8 render8_hd_pass;

void render8_fill_rectangle(const surface_view *v, int x, int y, int width, int height, u8 colour);
void render8_copy_rectangle(const surface_view *dst, int dx, int dy, const surface_view *src,
                            int sx, int sy, int width, int height);
void render8_set_pixel_wrapped(const surface_view *v, int x, int y, u8 colour);
void render8_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 colour);
void render8_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 colour);
void render8_draw_sprite(const surface_view *v, const sprite_request *request);
void render8_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                               int scaled, int shift, int behind);
void render8_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                        int rows, const u8 map[4]);
void render8_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int width,
                         int height);
u32 render8_replace_color(const surface_view *v, int x, int y, int width, int height, u8 old_colour,
                          u8 new_colour);
u8 render8_compose_pointer(const surface_view *dst, const surface_view *background,
                           const surface_view *image);
void render8_reduce_pixel(const surface_view *dst, int x, int y, const surface_view *src, int sx,
                          int sy, int left, int top, int right, int bottom);
void render8_reduce_sprite_pixel(const surface_view *dst, int x, int y, const surface_view *src_a,
                                 const surface_view *src_b, int sx, int sy, int left, int top,
                                 int right, int bottom);

// One run-length row of a sprite decoded into a destination row. src: the row's first byte (a
// DOS linear address, read from dos_memory); dst: the destination byte of the first drawn
// column; step: +1 or -1; column_mask: the selected source columns of a scaled sprite (null
// for all); first and limit: the visible range of drawn columns. Returns the linear address
// after the row's end.
struct render8_row_style {
    i32 silhouette; // -1 or the colour of every written pixel
    i32 behind;     // write only over 0
};
u32 render8_sprite_row(u32 src, u8 *dst, int step, const u8 *column_mask, int first, int limit,
                       const render8_row_style &style);

// The byte a DOS address names in the memory base (modulo 120000h).
inline u8 *render8_at(u32 linear) {
    return render8_memory_base + (linear % DOS_MEMORY_SIZE);
}

// Linear rows of a DOS surface, as the sprite draws walk them: a (segment, offset) pair kept
// normalised to an offset below 8000h.
struct linear_rows {
    u32 segment;
    u32 offset;
    u32 pitch;

    linear_rows(const surface_view *v, int x, int y) {
        segment = v->segment;
        offset = static_cast<u16>(y * v->width + x + v->offset);
        pitch = v->width;
        normalise();
    }
    void normalise() {
        while (offset >= 0x8000) {
            segment += 0x800;
            offset -= 0x8000;
        }
    }
    u32 address() const { return (segment * 16 + offset) % DOS_MEMORY_SIZE; }
    void next() {
        offset = static_cast<u16>(offset + pitch);
        normalise();
    }
};

// The linear address of (x, y) taken modulo the memory size.
inline u32 modulo_address(const surface_view *v, int x, int y) {
    const std::int64_t a = static_cast<std::int64_t>(v->segment) * 16 + v->offset +
                           static_cast<std::int64_t>(y) * v->width + x;
    const std::int64_t m = a % DOS_MEMORY_SIZE;
    return static_cast<u32>(m < 0 ? m + DOS_MEMORY_SIZE : m);
}
