/*
 * Stands in for the vga renderer during a test by installing a table of drawing functions that
 * write short texts instead of drawing. The replacements are plain functions with no object passed
 * to them, so they reach the live recorder through a file-wide pointer. That pointer and the table
 * are shared, so one recorder may live at a time. The two builders at the end write minimal sheet
 * and font headers into emulated memory.
 */
#include "recording_renderer.h"

#include "sprite.h"

#include <string>

namespace kestu_test {

namespace {

recording_renderer *current = nullptr;
renderer_ops ops_table;

void note(const std::string &s) {
    if (current != nullptr) current->ops.push_back(s);
}

// The mask drops the top bit of the sprite number, so 0x8095 is noted as S149. A negative
// silhouette means none, and 0 already counts as one.
void record_sprite(const surface_view *, const sprite_request *r) {
    std::string s = "S" + std::to_string(r->sprite & 0x7FFF) + " " + std::to_string(r->x) + "," +
                    std::to_string(r->y);
    if (r->scaled) s += " %" + std::to_string(r->percent);
    if (r->behind) s += " behind";
    if (r->silhouette >= 0) s += " shadow";
    note(s);
}

void record_tile(const surface_view *, far_pointer, u8 tile, int x, int y, int scaled, int shift,
                 int behind) {
    std::string s = "T" + std::to_string(tile) + " " + std::to_string(x) + "," + std::to_string(y);
    if (scaled) s += " >>" + std::to_string(shift);
    if (behind) s += " behind";
    note(s);
}

// Glyph numbers start one below the character code: glyph 44 is noted as "-", code 45. Of the
// colour map only entry 1 is noted.
void record_glyph(const surface_view *, far_pointer, int glyph, int x, int y, int, int,
                  const u8 map[4]) {
    note("G" + std::string(1, static_cast<char>(glyph + 1)) + " " + std::to_string(x) + "," +
         std::to_string(y) + " c" + std::to_string(map[1]));
}

void record_fill(const surface_view *v, int x, int y, int width, int height, u8 colour) {
    note("F " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(width) + "x" +
         std::to_string(height) + " c" + std::to_string(colour));
    renderer_vga_ops.fill_rectangle(v, x, y, width, height, colour);
}

} // namespace

recording_renderer::recording_renderer() : saved(renderer_current) {
    // The whole table is copied first, so operations not replaced below still run the vga code.
    ops_table = renderer_vga_ops;
    ops_table.name = "recording";
    ops_table.draw_sprite = record_sprite;
    ops_table.draw_terrain_tile = record_tile;
    ops_table.draw_glyph = record_glyph;
    ops_table.fill_rectangle = record_fill;
    renderer_current = &ops_table;
    current = this;
}

recording_renderer::~recording_renderer() {
    renderer_current = saved;
    current = nullptr;
}

std::vector<std::string> recording_renderer::only(const std::string &prefix) const {
    std::vector<std::string> out;
    for (const std::string &s : ops)
        if (s.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
}

far_pointer fake_sprite_sheet(u16 segment, u16 count) {
    const far_pointer sheet = far_make(segment, 0);
    far_write16(far_add(sheet, SPRITE_SHEET_COUNT), count);
    for (u16 n = 1; n <= count; ++n) {
        const far_pointer e = sprite_entry(sheet, n);
        far_write16(far_add(e, SPRITE_ENTRY_WIDTH), 16);
        far_write16(far_add(e, SPRITE_ENTRY_HEIGHT), 16);
    }
    return sheet;
}

far_pointer fake_tiny_font(u16 segment) {
    const far_pointer font = far_make(segment, 0);
    far_write8(font, 5);
    far_write8(far_add(font, 1), 3);
    // Widths fill bytes 2 to 129 and row offsets the words from 130 to 385, so offset 400 lies
    // past both tables.
    for (u16 c = 1; c <= 128; ++c) {
        far_write8(far_add(font, static_cast<u16>(1 + c)), 3);
        far_write16(far_add(font, static_cast<u16>(130 + 2 * (c - 1))), 400); // blank rows
    }
    return font;
}

} // namespace kestu_test
