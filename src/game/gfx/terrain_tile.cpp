// Terrain tiles (see terrain_tile.h).
#include "terrain_tile.h"

#include "gfx_needs.h"
#include "glue_sprite.h"
#include "glue_terrain_tile.h"
#include "sprite.h"
#include "surface.h"

namespace {

constexpr u16 TERRAIN_NAME = 0x20DA; // "terrain"

i16 tile_of(u16 kind) {
    const i16 k = static_cast<i16>(kind);
    if (k == 9 || k == 17) return 8;
    if (k < 8) return k;
    return static_cast<i16>(k - 15);
}

// The kind's word on the stack (SS:SP+8 for the draws) takes the tile number.
u8 rewrite_kind(u16 kind, u16 offset) {
    const i16 tile = tile_of(kind);
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + offset), static_cast<u16>(tile));
    return static_cast<u8>(tile);
}

void draw(far_pointer block, u16 kind, u16 surface, int x, int y, int scaled, int shift,
          int behind) {
    const u8 tile = rewrite_kind(kind, 8);
    surface_view v;
    surface_view_read(&v, DATA_SEGMENT, surface);
    renderer_current->draw_terrain_tile(&v, block, tile, x, y, scaled, shift, behind);
}

void draw_scaled_at(far_pointer block, u16 kind, u16 surface, u16 x, u16 y, u16 shift, int behind) {
    const i16 sx = static_cast<i16>(static_cast<i16>(x) - (8 >> shift));
    const i16 sy = static_cast<i16>(static_cast<i16>(y) - (16 >> shift) + 1);
    draw(block, kind, surface, sx, sy, 1, shift, behind);
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 12), static_cast<u16>(sx));
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 14), static_cast<u16>(sy));
}

} // namespace

u16 terrain_tile_sheet_index(u16 kind) {
    rewrite_kind(kind, 4);
    return static_cast<u16>(tile_of(kind));
}

void terrain_tile_draw(far_pointer block, u16 kind, u16 surface, u16 x, u16 y) {
    draw(block, kind, surface, static_cast<i16>(x), static_cast<i16>(y), 0, 0, 0);
}

void terrain_tile_draw_behind(far_pointer block, u16 kind, u16 surface, u16 x, u16 y) {
    draw(block, kind, surface, static_cast<i16>(x), static_cast<i16>(y), 0, 0, 1);
}

void terrain_tile_draw_scaled(far_pointer block, u16 kind, u16 surface, u16 x, u16 y, u16 shift) {
    draw_scaled_at(block, kind, surface, x, y, shift, 0);
}

void terrain_tile_draw_scaled_behind(far_pointer block, u16 kind, u16 surface, u16 x, u16 y,
                                     u16 shift) {
    draw_scaled_at(block, kind, surface, x, y, shift, 1);
}

far_pointer tile_sheet_load(u16 name) {
    // Twelve 256-byte pages (memory_allocate_pages (12) asks for the same 3072 bytes).
    const far_pointer block = gfx_io.allocate(TILE_BLOCK_TILES * 256u, 0);
    if (!block) {
        ds_write16(EXIT_VALUE, 0x0321);
        return 0;
    }
    const far_pointer sheet = call_sprite_sheet_load(0x4000, name);
    if (!sheet) {
        // The game keeps the page block here; it is freed so that a failed load leaks nothing.
        gfx_io.release(block);
        ds_write16(EXIT_VALUE, 0x0322);
        return 0;
    }
    // A record in the frame on the emulated stack for each 16 x 16 tile.
    const u16 saved_sp = cpu.SP;
    cpu.SP = static_cast<u16>(cpu.SP - DOS_SURFACE_SIZE);
    const u16 record = cpu.SP; // SS is the data segment while game code runs
    // The game draws sprites 1 to 12 whatever the sheet holds; only existing sprites are drawn.
    const u16 count = far_read16(far_add(sheet, SPRITE_SHEET_COUNT));
    for (u16 i = 1; i <= TILE_BLOCK_TILES && i <= count; ++i) {
        mem_write16(cpu.SS, record, 16);
        mem_write16(cpu.SS, static_cast<u16>(record + 2), 16);
        mem_write16(cpu.SS, static_cast<u16>(record + 4),
                    static_cast<u16>(far_offset(block) + ((i - 1) << 8)));
        mem_write16(cpu.SS, static_cast<u16>(record + 6), far_segment(block));
        call_sprite_draw(i, 0, record, 0, sheet);
    }
    cpu.SP = saved_sp;
    gfx_io.release(sheet);
    return block;
}

u16 terrain_sprites_load() {
    const far_pointer block = call_tile_sheet_load(TERRAIN_NAME);
    ds_write_far(TERRAIN_TILES, block);
    return block ? 0 : 1;
}
