// The game's surfaces: the 8-byte surface record in DOS memory, the host view of it that every
// renderer operation takes, and the game's surface functions.
//
// dos_surface (8 bytes, words little-endian):
//   +0 height   rows
//   +2 width    pixels a row; also the row pitch in DOS memory
//   +4 offset   of pixel (0, 0)
//   +6 segment  of pixel (0, 0); FFFFh: host pixels, the offset is a host buffer number
// Pixel (x, y) of a DOS surface is segment:(offset + y x width + x), the offset in 16 bits.
#pragma once

#include "renderer.h"
#include "screen_needs.h"

constexpr u16 DOS_SURFACE_HEIGHT = 0;
constexpr u16 DOS_SURFACE_WIDTH = 2;
constexpr u16 DOS_SURFACE_OFFSET = 4;
constexpr u16 DOS_SURFACE_SEGMENT = 6;
constexpr u16 DOS_SURFACE_SIZE = 8;

// A surface record passed by value on the game stack (its four words in memory order).
struct dos_surface_value {
    u16 height, width, offset, segment;
};

// Records in the data segment that many modules draw through.
constexpr u16 SCREEN_SURFACE = 0x2DA8;
constexpr u16 BACKGROUND_SURFACE = 0x839E;
constexpr u16 SAVED_AREA_SURFACE = 0x2D28;
// Nonzero: restoring from the saved-area surface keeps it (nothing sets it).
constexpr u16 SAVED_AREA_KEEP = 0x2622;
// Memory block names in the data segment.
constexpr u16 SURFACE_DEFAULT_BLOCK_NAME = 0x2674; // "$sys$"
constexpr u16 SAVED_AREA_BLOCK_NAME = 0x2618;      // "$preserv"

// Host buffer numbers (the offset of a record whose segment is FFFFh).
constexpr u16 HOST_BUFFER_WIDE_PLANE0 = 16;
constexpr u16 HOST_BUFFER_WIDE_PLANE1 = 32;
constexpr u16 HOST_BUFFER_TERRAIN = 48;
constexpr u16 HOST_BUFFER_ZOOM = 64;
constexpr u16 HOST_BUFFER_REDIRECTED = 128; // + 16i, bit 3 picks plane 1

// saved_area_handle values besides -10 - n (temporary file n).
constexpr i16 SAVED_AREA_IN_MEMORY = -1;
constexpr i16 SAVED_AREA_NOTHING = -3;

inline u16 dos_surface_height(u16 seg, u16 rec) {
    return mem_read16(seg, static_cast<u16>(rec + DOS_SURFACE_HEIGHT));
}
inline u16 dos_surface_width(u16 seg, u16 rec) {
    return mem_read16(seg, static_cast<u16>(rec + DOS_SURFACE_WIDTH));
}
inline u16 dos_surface_offset(u16 seg, u16 rec) {
    return mem_read16(seg, static_cast<u16>(rec + DOS_SURFACE_OFFSET));
}
inline u16 dos_surface_segment(u16 seg, u16 rec) {
    return mem_read16(seg, static_cast<u16>(rec + DOS_SURFACE_SEGMENT));
}
inline dos_surface_value dos_surface_read(u16 seg, u16 rec) {
    return {dos_surface_height(seg, rec), dos_surface_width(seg, rec), dos_surface_offset(seg, rec),
            dos_surface_segment(seg, rec)};
}
inline void dos_surface_write(u16 seg, u16 rec, const dos_surface_value &s) {
    mem_write16(seg, static_cast<u16>(rec + DOS_SURFACE_HEIGHT), s.height);
    mem_write16(seg, static_cast<u16>(rec + DOS_SURFACE_WIDTH), s.width);
    mem_write16(seg, static_cast<u16>(rec + DOS_SURFACE_OFFSET), s.offset);
    mem_write16(seg, static_cast<u16>(rec + DOS_SURFACE_SEGMENT), s.segment);
}

// Host functions: the view of the record at segment:offset, or of a record's four words.
surface_view *surface_view_read(surface_view *v, u16 segment, u16 offset);    // not a game function
surface_view *surface_view_from(surface_view *v, const dos_surface_value &s); // not a game function

// Game functions (C bodies; the glue moves their arguments and results). Stack arguments
// follow the register arguments in stack order; a record passed by value is its four words.
u16 surface_allocate(u16 width, u16 height, u16 record);
u16 surface_allocate_named(u16 width, u16 height, u16 record, u16 name);
u16 surface_free(u16 record);
u16 surface_clip_rectangle(u16 x_address, u16 y_address, u16 record, u16 height_address,
                           u16 width_address);
far_pointer surface_pixel_address(u16 x, u16 y, u16 record);
u8 surface_get_pixel(u16 x, u16 y, dos_surface_value surface);
u16 surface_set_pixel(u16 x, u16 y, u16 colour, dos_surface_value surface);
// Both rewrite their four stack words (height at SS:SP+4, width +6, y +8, x +10) with the
// clipped rectangle, as the game's code clips its own arguments in place.
u16 surface_save_area(u16 mode, u16 surface, u16 height, u16 width, u16 y, u16 x);
u16 surface_restore_area(u16 handle, u16 surface, u16 height, u16 width, u16 y, u16 x);
// An area's rows kept in a temporary file (TEMPn, the file helpers' slots; file_helpers.h).
// AX = x, DX = y, BX = surface record; stack: height, width. AX = file number or FFFFh.
u16 surface_area_write_temp_file(u16 x, u16 y, u16 record, u16 height, u16 width);
// AX = file number, DX = keep, BX = surface record; stack: height, width, y, x.
u16 surface_area_read_temp_file(u16 file, u16 keep, u16 record, u16 height, u16 width, u16 y,
                                u16 x);
