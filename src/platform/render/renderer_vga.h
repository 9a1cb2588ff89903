// The operations of the renderer "vga", for the tables that reuse them (the tee renderer runs
// them as its first half).
#pragma once

#include "renderer.h"

// Declares the 8-bit operations as free functions, so that another operation table can call them
// singly or mix them with its own. A surface_view tells each one where its pixels are, in a DOS
// segment or in a host buffer.
void vga_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c);
void vga_copy_rectangle(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                        int w, int h);
void vga_set_pixel(const surface_view *v, int x, int y, u8 c);
void vga_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c);
// Answers 0 for a position outside a host buffer; DOS views are not clipped.
u8 vga_get_pixel(const surface_view *v, int x, int y);
void vga_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c);
void vga_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c);
void vga_draw_sprite(const surface_view *v, const sprite_request *r);
void vga_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                           int scaled, int shift, int behind);
void vga_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                    int rows, const u8 map[4]);
void vga_note_sprite_sheet(far_pointer sheet, const char *file_name);
void vga_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int w, int h);
u32 vga_replace_color(const surface_view *v, int x, int y, int w, int h, u8 o, u8 n);
void vga_copy_pixel(const surface_view *d, u32 di, const surface_view *s, u32 si);
// Both views must lie in DOS memory; the width counts as 16 bits and each side advances by its own
// view's width.
void vga_copy_block(const surface_view *d, const surface_view *s, int width, int rows);
u8 vga_compose_pointer(const surface_view *d, const surface_view *b, const surface_view *i);
// A null image takes the pointer away. Otherwise the image's pixels are referred to, not copied,
// and must outlive the placing.
void vga_place_pointer(int x, int y, int width, int height, const surface_view *image);
// Returns what read returns; the far address given to read is the destination of the first pixel.
i32 vga_load_picture(const surface_view *v, int x, int y, int width, int height, const char *name,
                     picture_read_callback read, i32 user);
void vga_reduce_pixel(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                      int l, int t, int r, int b);
void vga_reduce_sprite_pixel(const surface_view *d, int x, int y, const surface_view *a,
                             const surface_view *b, int sx, int sy, int l, int t, int r,
                             int bottom);
void vga_save_area_row(const surface_view *v, int x, int y, int slot, int row, int rows, int width);
void vga_restore_area_row(const surface_view *v, int x, int y, int slot, int row, int width);
void vga_add_host_buffer(u8 *pixels, u32 size);
void vga_remove_host_buffer(u8 *pixels);
void vga_surface_allocated(const surface_view *v);
void vga_surface_freed(const surface_view *v);
u8 *vga_frame_address(u8 *address);
// The bytes may run over several rows, each 320 long.
void vga_write_frame(int x, int y, const u8 *bytes, u32 count);
void vga_clear_frame();
void vga_init();
int vga_presents_itself();
// Shows nothing and answers 0.
int vga_present(const u8 *pixels, int width, int height, int pitch, const u8 *pointer_image,
                int pointer_x, int pointer_y, const u8 dac[768]);
