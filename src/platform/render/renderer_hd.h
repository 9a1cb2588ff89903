// The renderer "hd": the game's drawing carried out on copies (the HD shadow of the DOS memory
// and copies of the game's host buffers) with the HD pass on, so HD tags and pixels follow
// the 8-bit pixels; it presents the frame itself N times larger. Its operations are also the
// second half of the tee renderer.
#pragma once

#include "renderer.h"

extern const renderer_ops renderer_hd_ops;

// Smoothing of pixels without art (KESTU_HD_SMOOTH), read by the hd init.
extern int hd_smoothing;
// The HD present's copy of the placed pointer (place_pointer writes it and placed_pointer).
extern placed_pointer_record hd_placed_pointer;

// The view with a host buffer's pixels replaced by the same place in its target's copy.
surface_view hd_map_view(const surface_view *v);
// Forgets the hd init, its targets, area slots and art tables (tests).
void hd_renderer_reset();

void hd_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c);
void hd_copy_rectangle(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                       int w, int h);
void hd_set_pixel(const surface_view *v, int x, int y, u8 c);
void hd_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c);
u8 hd_get_pixel(const surface_view *v, int x, int y);
void hd_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c);
void hd_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c);
void hd_draw_sprite_op(const surface_view *v, const sprite_request *r);
void hd_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                          int scaled, int shift, int behind);
void hd_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                   int rows, const u8 map[4]);
void hd_note_sprite_sheet_op(far_pointer sheet, const char *file_name);
void hd_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int w, int h);
u32 hd_replace_color(const surface_view *v, int x, int y, int w, int h, u8 o, u8 n);
void hd_copy_pixel(const surface_view *d, u32 di, const surface_view *s, u32 si);
void hd_copy_block(const surface_view *d, const surface_view *s, int width, int rows);
u8 hd_compose_pointer(const surface_view *d, const surface_view *b, const surface_view *i);
void hd_place_pointer(int x, int y, int width, int height, const surface_view *image);
i32 hd_load_picture(const surface_view *v, int x, int y, int width, int height, const char *name,
                    picture_read_callback read, i32 user);
void hd_reduce_pixel(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                     int l, int t, int r, int b);
void hd_reduce_sprite_pixel(const surface_view *d, int x, int y, const surface_view *a,
                            const surface_view *b, int sx, int sy, int l, int t, int r, int bottom);
void hd_save_area_row(const surface_view *v, int x, int y, int slot, int row, int rows, int width);
void hd_restore_area_row(const surface_view *v, int x, int y, int slot, int row, int width);
void hd_add_host_buffer(u8 *pixels, u32 size);
void hd_remove_host_buffer(u8 *pixels);
void hd_surface_changed(const surface_view *v);
u8 *hd_frame_address(u8 *address);
void hd_write_frame(int x, int y, const u8 *bytes, u32 count);
void hd_clear_frame();
void hd_init();
int hd_presents_itself();
// The HD present (hd_present.cpp).
int hd_present(const u8 *pixels, int width, int height, int pitch, const u8 *pointer_image,
               int pointer_x, int pointer_y, const u8 dac[768]);
