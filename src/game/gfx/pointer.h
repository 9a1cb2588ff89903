// Drawing the game's mouse pointer in mode 13h, and the pointer images.
//
// The pointer buffers lie in the VGA segment behind the visible frame, 16 rows of 16 bytes each:
//   A000:FA00h  the saved background (the screen pixels under the pointer)
//   A000:FB00h  the composite (the pointer image over the saved background)
// Only the visible part of the 16 x 16 square moves between the screen and the buffers; it
// starts at the buffer offset in DS:05A8h. Every copy goes through the renderer.
#pragma once

#include "machine.h"
#include "screen_needs.h"

constexpr u16 POINTER_BACKGROUND = 0xFA00;
constexpr u16 POINTER_COMPOSITE = 0xFB00;
constexpr u16 SCREEN_PITCH = 320;

// The hot spot of the last image installed by the image routines (46, 46 in the initial data,
// so that the first installation takes the full path).
constexpr u16 POINTER_LAST_HOT_X = 0x262C;
constexpr u16 POINTER_LAST_HOT_Y = 0x262E;
// The pointer sprite sheet (far pointer, set by the program's start).
constexpr u16 POINTER_SPRITE_SHEET = 0x083A;

// ---- pointer drawing (near routines of segment 0B68h, registers in and out) ----
// Continues at the erase vector with AX = ES = DS:0586h, DI = DS:0588h.
void mouse_pointer_erase();
// ES:DI = the pointer's screen address: the background restored.
void mouse_pointer_erase_vga();
// Computes the visible rectangle and continues at the draw vector.
void mouse_pointer_draw();
// ES:DI = the pointer's screen address: background saved, pointer drawn.
void mouse_pointer_draw_vga();
// AH rows (0 = 256), AL bytes a row, DS:SI source with stride BX, ES:DI destination with
// stride DX; SI and DI advanced, AX = CX = AL.
void vga_copy_rows();
// The composite rebuilt over the saved background.
void mouse_pointer_compose();
// Far: the pointer recomposed and shown in place, and the hold released.
void mouse_pointer_redraw();

// Host-side copy of rows between two DOS places through the renderer's copy_block.
void pointer_copy_rows(u16 dst_segment, u16 dst_offset, u16 dst_stride, u16 src_segment,
                       u16 src_offset, u16 src_stride, u8 columns,
                       u8 rows); // not a game function

// ---- pointer images (far routines) ----
// AX = sprite number (bit 15 mirrors); stack: the sheet (removed): image and hot spot from the
// sprite and its marker pixels.
void mouse_pointer_set_image(u16 sprite, far_pointer sheet);
// AX = sprite number, DX = silhouette flag; stack: the sheet (removed): hot spot at the centre.
void mouse_pointer_set_image_centred(u16 sprite, u16 silhouette, far_pointer sheet);
// Stack: sprite number: the sprite from the pointer sprite sheet.
void mouse_pointer_set_sprite(u16 sprite);
// The arrow (sprite 1).
void mouse_pointer_set_default();

// The hot spot of a pointer sprite from its markers: the sprite's rows decoded as draw_sprite
// decodes them into a 17 x 17 buffer of 255 (253 transparent); hot y = the last row 1-15 with a
// marker in column 16, hot x = the last column 1-15 with a marker in row 16.
void pointer_sprite_hot_spot(far_pointer sheet, u16 sprite, u16 *hot_x,
                             u16 *hot_y); // not a game function

// ---- provided by the sprites and drawing primitives (game functions of their own) ----
// provided by surface_fill: AL colour, the surface by value; AX 1 drawn.
// provided by sprite_draw (AX sprite, DX x, BX DS address of the surface; stack y, sheet).
// provided by sprite_draw_silhouette.
