// Sprites and sprite sheets: the sheet loader, the sprite arena and the sprite draws.
//
// sprite_sheet in DOS memory (built by sprite_sheet_load):
//   +0  u16 flag (1: header word A nonzero and word B below 4)   +2 u16 header word B
//   +4  u16 count   +8..+39 16 parameter words   +40 u16 word C   +42 u16 word D
//   +44 u8 table-only flag   +46..+65 cleared at load
//   +54 + 12n  entry of sprite n (1 to count): u16 rows offset, u16 rows segment (0, 0 without
//              rows), i16 x offset, i16 y offset, u16 width, u16 height
//   +66 + 12 x count  the run-length rows (from a normalised far address)
#pragma once

#include "surface.h"

constexpr u16 SPRITE_SHEET_COUNT = 4;
constexpr u16 SPRITE_SHEET_ENTRIES = 54; // + 12n
constexpr u16 SPRITE_ENTRY_SIZE = 12;
constexpr u16 SPRITE_ENTRY_WIDTH = 8;
constexpr u16 SPRITE_ENTRY_HEIGHT = 10;

// Data-segment variables of the loader and the arena.
constexpr u16 SPRITE_ARENA_BASE = 0x23C6;
constexpr u16 SPRITE_ARENA_FREE = 0x23CA;
constexpr u16 SPRITE_ARENA_SHEETS = 0x23CE;
constexpr u16 SPRITE_ARENA_NEXT = 0xA616;
constexpr u16 SPRITE_ARENA_LOAD_ADDRESS = 0x23F6;
constexpr u16 SPRITE_ARENA_LAST_SIZE = 0xA61A;
constexpr u16 SPRITE_ARENA_ROOM = 0xA61E;
constexpr u16 SPRITE_SHEET_PALETTE_TARGET = 0x23F2;
constexpr u16 SPRITE_SHEET_LOAD_ERROR = 0x23F0;
constexpr u16 PHYS0_SHEET = 0x0174;
constexpr u16 PHYS0_SHEET_COPY = 0x0178;
constexpr u16 ICONS_SHEET = 0x083E;
constexpr u16 BUILDING_SHEET = 0x0842;
constexpr u16 LOADING_MODULE = 0x2650; // the module number error reports name
constexpr u32 SPRITE_ARENA_SIZE = 80000;

inline far_pointer sprite_entry(far_pointer sheet, u16 sprite) {
    return far_add(sheet, static_cast<u16>(SPRITE_SHEET_ENTRIES + SPRITE_ENTRY_SIZE * sprite));
}
inline u16 sprite_width(far_pointer sheet, u16 sprite) {
    return far_read16(far_add(sprite_entry(sheet, sprite), SPRITE_ENTRY_WIDTH));
}
inline u16 sprite_height(far_pointer sheet, u16 sprite) {
    return far_read16(far_add(sprite_entry(sheet, sprite), SPRITE_ENTRY_HEIGHT));
}

// flags bit 1: the table only. DX:AX the sheet, or 0 (sprite_sheet_load_error says why).
far_pointer sprite_sheet_load(u16 flags, u16 name);
u16 sprite_arena_create();
far_pointer sprite_arena_reset();
far_pointer sprite_arena_load_sheet(u16 flags, u16 name);
u16 sprite_arena_reload();
void sprite_draw(u16 sprite, u16 x, u16 surface, u16 y, far_pointer sheet);
void sprite_draw_behind(u16 sprite, u16 x, u16 surface, u16 y, far_pointer sheet);
void sprite_draw_silhouette(u16 sprite, u16 x, u16 surface, u8 colour, u16 y, far_pointer sheet);
// Centred on x, bottom row on y; the y word (SS:SP+6) becomes the top row.
void sprite_draw_scaled(u16 sprite, u16 x, u16 surface, u16 percent, u16 y, far_pointer sheet);
void sprite_draw_scaled_behind(u16 sprite, u16 x, u16 surface, u16 percent, u16 y,
                               far_pointer sheet);
// Writes x, top, width and height of the scaled sprite at out; AX the top row.
u16 sprite_scaled_rectangle(u16 sprite, u16 x, u16 y, far_pointer out, u16 percent,
                            far_pointer sheet);
// The map screen's cursor blink: sprite_draw's request from host arguments.
void map_cursor_sprite_draw(u16 sprite, i16 x, u16 surface, i16 y,
                            far_pointer sheet); // not a game function
