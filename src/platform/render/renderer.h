// The renderer operation table and the current renderer. Every pixel the game draws goes
// through one of the tables below, chosen once at boot.
#pragma once

#include "machine.h"

// The host view of a game surface record (see surface.h), built for one operation call and
// never kept.
struct surface_view {
    i16 height;
    u16 width;   // pixels a row; also the row pitch in DOS memory
    u16 segment; // FFFFh: host pixels, offset is a host buffer number
    u16 offset;
    u8 *pixels; // host pixel (0, 0); null for DOS pixels and unknown host buffers
    i32 pitch;  // host bytes from one row to the next
};
constexpr u16 SURFACE_HOST_SEGMENT = 0xFFFF;

// What the sprite draws hand to the draw_sprite operation.
struct sprite_request {
    far_pointer sheet;
    u16 sprite; // number from 1; bit 15 mirrors left to right
    i16 x, y;
    i32 scaled;     // 1: draw scaled by percent
    i16 percent;    // only when scaled
    i32 silhouette; // -1 normal colours, else the colour of every written pixel
    i32 behind;     // 1: write only destination pixels that are 0
};

// Called by load_picture with the far pointer of the area's first pixel and the user value.
using picture_read_callback = i32 (*)(far_pointer pixels, i32 user);

// The 37 operations in their fixed slot order (callers and back-ends share it).
struct renderer_ops {
    const char *name;
    /* 0 */ void (*fill_rectangle)(const surface_view *v, int x, int y, int width, int height,
                                   u8 colour);
    /* 1 */ void (*copy_rectangle)(const surface_view *dst, int x, int y, const surface_view *src,
                                   int sx, int sy, int width, int height);
    /* 2 */ void (*set_pixel)(const surface_view *v, int x, int y, u8 colour);
    /* 3 */ void (*set_pixel_wrapped)(const surface_view *v, int x, int y, u8 colour);
    /* 4 */ u8 (*get_pixel)(const surface_view *v, int x, int y);
    /* 5 */ void (*draw_horizontal_line)(const surface_view *v, int x1, int x2, int y, u8 colour);
    /* 6 */ void (*draw_vertical_line)(const surface_view *v, int x, int y1, int y2, u8 colour);
    /* 7 */ void (*draw_sprite)(const surface_view *v, const sprite_request *request);
    /* 8 */ void (*draw_terrain_tile)(const surface_view *v, far_pointer sheet, u8 tile, int x,
                                      int y, int scaled, int shift, int behind);
    /* 9 */ void (*draw_glyph)(const surface_view *v, far_pointer font, int glyph, int x, int y,
                               int skip, int rows, const u8 map[4]);
    /* 10 */ void (*note_sprite_sheet)(far_pointer sheet, const char *file_name);
    /* 11 */ void (*copy_to_vga)(const surface_view *v, int x, int y, int vx, int vy, int width,
                                 int height);
    /* 12 */ u32 (*replace_color)(const surface_view *v, int x, int y, int width, int height,
                                  u8 old_colour, u8 new_colour);
    /* 13 */ void (*copy_pixel)(const surface_view *dst, u32 dst_index, const surface_view *src,
                                u32 src_index);
    /* 14 */ void (*copy_block)(const surface_view *dst, const surface_view *src, int width,
                                int rows);
    /* 15 */ u8 (*compose_pointer)(const surface_view *dst, const surface_view *background,
                                   const surface_view *image);
    /* 16 */ void (*place_pointer)(int x, int y, int width, int height, const surface_view *image);
    /* 17 */ i32 (*load_picture)(const surface_view *v, int x, int y, int width, int height,
                                 const char *picture_name, picture_read_callback read, i32 user);
    /* 18 */ void (*reduce_pixel)(const surface_view *dst, int x, int y, const surface_view *src,
                                  int sx, int sy, int left, int top, int right, int bottom);
    /* 19 */ void (*reduce_sprite_pixel)(const surface_view *dst, int x, int y,
                                         const surface_view *src_a, const surface_view *src_b,
                                         int sx, int sy, int left, int top, int right, int bottom);
    /* 20 */ void (*save_area_row)(const surface_view *v, int x, int y, int slot, int row, int rows,
                                   int width);
    /* 21 */ void (*restore_area_row)(const surface_view *v, int x, int y, int slot, int row,
                                      int width);
    /* 22 */ void (*add_host_buffer)(u8 *pixels, u32 size);
    /* 23 */ void (*remove_host_buffer)(u8 *pixels);
    /* 24 */ void (*surface_allocated)(const surface_view *v);
    /* 25 */ void (*surface_freed)(const surface_view *v);
    /* 26 */ u8 *(*frame_address)(u8 *address);
    /* 27 */ void (*write_frame)(int x, int y, const u8 *bytes, u32 count);
    /* 28 */ void (*clear_frame)();
    /* 29 */ void (*dac_set_write_index)(u8 colour);
    /* 30 */ void (*dac_write)(u8 value);
    /* 31 */ void (*dac_set_read_index)(u8 colour);
    /* 32 */ u8 (*dac_read)();
    /* 33 */ void (*dac_set_palette)(const u8 palette[768]);
    /* 34 */ void (*init)();
    /* 35 */ int (*presents_itself)();
    /* 36 */ int (*present)(const u8 *pixels, int width, int height, int pitch,
                            const u8 *pointer_image, int pointer_x, int pointer_y,
                            const u8 dac[768]);
};
static_assert(sizeof(renderer_ops) == sizeof(void *) * 38, "a name and 37 slots");

extern const renderer_ops *renderer_current;
extern const renderer_ops renderer_vga_ops;

// Chooses the renderer at boot (KESTU_RENDERER, KESTU_HD, KESTU_VERIFY, KESTU_ORIGINAL,
// KESTU_DOS_PROGRAM), stores it as renderer_current and runs its init operation. The choice
// made by renderer_choose_at_start, when there was one, is taken as it stands.
void renderer_select();
// The choice made when the settings are read at start-up, before the game's files are looked
// for, so that a value the choice refuses is said even when the run stops for want of them.
void renderer_choose_at_start();
// The choice alone, from the environment: "vga", "tee" or "hd" (warnings printed).
const char *renderer_choose();
// The table of a name ("vga", "tee", "hd"); null for any other.
const renderer_ops *renderer_by_name(const char *name);

// The game pointer's rectangle on the VGA frame and the pixels under it, as place_pointer
// records it; the 8-bit present paints the image over the pointer while the host mouse is away
// from the picture. The script's pointer_cover command writes it too.
struct placed_pointer_record {
    i32 x, y;
    i32 width, height; // 0 when there is no image
    u8 stride;         // rows of 16 x stride bytes (always 1)
    const u8 *image;   // host pointer, or null
};
extern placed_pointer_record placed_pointer;

// The shared DAC operations (slots 29 to 33), used by all three tables.
void renderer_dac_set_write_index(u8 colour);
void renderer_dac_write(u8 value);
void renderer_dac_set_read_index(u8 colour);
u8 renderer_dac_read();
void renderer_dac_set_palette(const u8 palette[768]);

// The current renderer's clear_frame operation (the BIOS mode set clears the frame with it).
void renderer_clear_frame();
// The 64000 bytes (320 a row) that the current renderer shows as the VGA frame: its
// frame_address of A000:0000. The hd renderer draws into its shadow, so the DOS memory's frame
// is stale under it. Before a renderer is chosen, the DOS memory's frame.
const u8 *renderer_shown_frame();
