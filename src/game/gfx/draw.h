// The game's elementary drawing functions on surfaces: fills, pattern fills, copies, lines,
// outlines, colour replacement and the ordered dither. Each reads its surface record into a
// surface_view and hands the pixels to one renderer operation; the clipping, the argument words
// some of them rewrite and their register results are those of the game's own code.
#pragma once

#include "surface.h"

// DS addresses of the pattern surfaces that the pattern fills repeat (0: no pattern).
constexpr u16 BACKGROUND_PATTERN_SURFACE = 0x082C;
constexpr u16 COLONY_PATTERN_SURFACE = 0x082E;

// Fills the clipped rectangle. Rewrites its height word (SS:SP+6) with the clipped height.
// AX: 1 drawn, 0 no pixels; an empty rectangle leaves the word at SS:SP-10 (never set there).
u16 fill_rectangle(u16 x, u16 y, u16 width, u8 colour, u16 height, dos_surface_value surface);
// The whole surface in one colour; AX as fill_rectangle (SS:SP-28 for an empty surface).
u16 surface_fill(u8 colour, dos_surface_value surface);
// The rectangle filled with the background or colony pattern, or in the colour without one.
void fill_with_background_pattern(dos_surface_value surface, u16 x, u16 y, u16 width, u16 height,
                                  u16 colour);
void fill_with_colony_pattern(dos_surface_value surface, u16 x, u16 y, u16 width, u16 height,
                              u16 colour);
// The pattern repeated over the rectangle from the pattern origin; AX the rectangle's bottom.
u16 surface_blit_tiled(dos_surface_value destination, dos_surface_value pattern, u16 x, u16 y,
                       u16 width, u16 height, u16 origin_x, u16 origin_y);
// A rectangle copied between surfaces (the renderer clips); AX 1, or 0 without pixels.
u16 surface_blit(u16 sx, u16 sy, u16 dx, u16 height, u16 width, u16 dy, dos_surface_value dst,
                 dos_surface_value src);
u16 surface_copy_rectangle(u16 x, u16 y, u16 width, u16 height, dos_surface_value dst,
                           dos_surface_value src);
void surface_copy_to_vga(far_pointer record, u16 sx, u16 sy, u16 vx, u16 vy, u16 width, u16 height);
u16 surface_draw_horizontal_line(u16 x1, u16 x2, u16 y, u8 colour, dos_surface_value surface);
u16 surface_draw_vertical_line(u16 x, u16 y1, u16 y2, u8 colour, dos_surface_value surface);
// Rewrites its y2 word (SS:SP+6) with y1 when y2 < y1.
u16 draw_rectangle_outline(u16 x1, u16 y1, u16 x2, u8 colour, u16 y2, dos_surface_value surface);
u16 surface_replace_color(u16 x, u16 y, u16 width, u8 new_colour, u8 old_colour, u16 height,
                          dos_surface_value surface);
// A colour of the ramps 16 to 135 moved within its ramp by the phase of (column, row).
u8 pixel_dither(u8 colour, u16 column, u16 row, u8 phase);
