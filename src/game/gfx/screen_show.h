// The screen show: copying screen_surface onto the VGA frame rectangle by rectangle, or whole
// with a dissolve, in step with the game-drawn pointer. Before a rectangle is copied the pointer
// is composed into the source itself, so that the copy carries it along; afterwards the source
// gets its own pixels back.
//
// screen_show_record (data segment):
//   05ACh u16 source segment        05AEh u16 source offset        05B0h u16 source width
//   05B2h i16 clip x1   05B4h i16 clip x2   05B6h i16 clip y1   05B8h i16 clip y2 (inclusive)
//   05BAh u16 origin x  05BCh u16 origin y  05BEh u16 origin y x width + origin x
//   05C0h u16 source offset + 05BEh: the source byte the clip rectangle's top left shows
//   05C2h u16 VGA offset of (x1, y1)    05C4h u16 x1 again
//   05C6h u16 last merged area: AH rows, AL columns
//   05C8h u16 its offset in the pointer background buffer   05CAh u16 its offset in the source
#pragma once

#include "machine.h"
#include "screen_needs.h"

constexpr u16 SHOW_SOURCE_SEGMENT = 0x05AC;
constexpr u16 SHOW_SOURCE_OFFSET = 0x05AE;
constexpr u16 SHOW_SOURCE_WIDTH = 0x05B0;
constexpr u16 SHOW_CLIP_X1 = 0x05B2;
constexpr u16 SHOW_CLIP_X2 = 0x05B4;
constexpr u16 SHOW_CLIP_Y1 = 0x05B6;
constexpr u16 SHOW_CLIP_Y2 = 0x05B8;
constexpr u16 SHOW_ORIGIN_X = 0x05BA;
constexpr u16 SHOW_ORIGIN_Y = 0x05BC;
constexpr u16 SHOW_ORIGIN_INDEX = 0x05BE;
constexpr u16 SHOW_ORIGIN_ADDRESS = 0x05C0;
constexpr u16 SHOW_CLIP_VGA_OFFSET = 0x05C2;
constexpr u16 SHOW_CLIP_X1_COPY = 0x05C4;
constexpr u16 SHOW_MERGED_SIZE = 0x05C6;
constexpr u16 SHOW_MERGED_BUFFER = 0x05C8;
constexpr u16 SHOW_MERGED_SOURCE = 0x05CA;

// Routines of the mouse module's segment (0B68h).
u16 screen_show_set_source(u16 offset, u16 segment, u16 width);
u16 screen_show_set_clip(u16 x1, u16 y1, u16 x2, u16 y2);
u16 screen_show_set_origin(u16 x, u16 y);
// AX = FFFFh when the pointer was merged into the source, else 0.
u16 mouse_pointer_hide_if_in_area();
// The merged area restored in the source.
void mouse_pointer_show();

// Elsewhere in the game.
u16 screen_show_init();
void screen_show_rectangle(u16 source_x, u16 source_y, u16 destination_x, u16 height, u16 width,
                           u16 destination_y);
void screen_show_bytes(u16 speed);

// ---- provided by the drawing primitives (game function) ----
// Copies a rectangle of the surface record at far address record to the VGA frame.
// ---- provided by the map screen (game function) ----
// Dissolves the source's pixels onto the destination (only the segments are used).
void screen_dissolve(far_pointer source, far_pointer destination,
                     u16 speed); // not a game function
// ---- provided by the wide map mode ----
// The height of the wide planes (kept while the mode is off).
int wide_plane_height(); // not a game function
