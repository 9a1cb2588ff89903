// The game's elementary drawing functions (see draw.h).
#include "draw.h"

#include "glue_draw.h"

namespace {

// The address 0:0 marks a surface without pixels. One nonzero half is enough, since offset 0 in a
// real segment is a usable address.
bool has_pixels(const dos_surface_value &s) {
    return s.offset != 0 || s.segment != 0;
}

// Coordinates arrive as unsigned words but are compared as signed ones, so that 0xFFFF counts as
// -1 and clips to the left or top edge.
i16 smin(i16 a, i16 b) {
    return a < b ? a : b;
}
i16 smax(i16 a, i16 b) {
    return a > b ? a : b;
}

// AX of the line functions: the colour, and for a DOS surface the high byte of the last
// offset the game's code computed.
u16 line_result(const dos_surface_value &s, u8 colour, i16 x, i16 y) {
    u16 high = 0;
    // The offset wraps at 16 bits and leaves out the surface's own offset. On a surface 320 wide,
    // x 10 and y 5 give 1610 (0x064A), so colour 0x0C returns 0x060C. A host surface returns the
    // colour alone.
    if (s.segment != SURFACE_HOST_SEGMENT) high = static_cast<u16>(x + y * s.width) & 0xFF00;
    return static_cast<u16>(high | colour);
}

// The pattern argument is the DS address of a surface record. The origin passed on is (0, 0),
// which ties the pattern to the surface instead of the rectangle, so neighbouring fills join
// without a seam.
void pattern_fill_rectangle(u16 pattern, dos_surface_value surface, u16 x, u16 y, u16 width,
                            u16 height, u16 colour) {
    if (pattern != 0) {
        call_surface_blit_tiled(surface, dos_surface_read(DATA_SEGMENT, pattern), x, y, width,
                                height, 0, 0);
    } else {
        call_fill_rectangle(x, y, width, static_cast<u8>(colour), height, surface);
    }
}

} // namespace

u16 fill_rectangle(u16 x, u16 y, u16 width, u8 colour, u16 height, dos_surface_value surface) {
    const i16 sx = static_cast<i16>(x), sy = static_cast<i16>(y);
    const i16 cx = smax(sx, 0), cy = smax(sy, 0);
    // Clips by the last column inside the rectangle: x -5 and width 20 on a surface 320 wide end
    // at column 14, which leaves 15 columns from column 0.
    const i16 cw = static_cast<i16>(smin(static_cast<i16>(sx + static_cast<i16>(width) - 1),
                                         static_cast<i16>(surface.width - 1)) -
                                    cx + 1);
    const i16 ch = static_cast<i16>(smin(static_cast<i16>(sy + static_cast<i16>(height) - 1),
                                         static_cast<i16>(surface.height - 1)) -
                                    cy + 1);
    // Written before the tests below, so the argument word changes even when nothing is drawn.
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), static_cast<u16>(ch));
    // One unsigned comparison catches zero and negative sizes: 0 becomes 65535 and -3 becomes
    // 65532, while 1 to 32767 pass.
    if (static_cast<u16>(cw - 1) > 32766 || static_cast<u16>(ch - 1) > 32766) {
        // The game's result variable, never set on this path: whatever its stack slot holds.
        return mem_read16(cpu.SS, static_cast<u16>(cpu.SP - 10));
    }
    if (!has_pixels(surface)) return 0;
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->fill_rectangle(&v, cx, cy, cw, ch, colour);
    return 1;
}

u16 surface_fill(u8 colour, dos_surface_value surface) {
    // The size is taken as signed, so 0x8000 and above count as empty. This test comes first: an
    // empty surface without pixels returns the stack word, not 0.
    if (static_cast<i16>(surface.width) <= 0 || static_cast<i16>(surface.height) <= 0) {
        return mem_read16(cpu.SS, static_cast<u16>(cpu.SP - 28));
    }
    if (!has_pixels(surface)) return 0;
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->fill_rectangle(&v, 0, 0, static_cast<i16>(surface.width),
                                     static_cast<i16>(surface.height), colour);
    return 1;
}

void fill_with_background_pattern(dos_surface_value surface, u16 x, u16 y, u16 width, u16 height,
                                  u16 colour) {
    pattern_fill_rectangle(ds_read16(BACKGROUND_PATTERN_SURFACE), surface, x, y, width, height,
                           colour);
}

void fill_with_colony_pattern(dos_surface_value surface, u16 x, u16 y, u16 width, u16 height,
                              u16 colour) {
    pattern_fill_rectangle(ds_read16(COLONY_PATTERN_SURFACE), surface, x, y, width, height, colour);
}

// Covers the rectangle in horizontal bands that end at the pattern's lower edge, each band made of
// a first piece, whole pattern widths and a cut last piece.
u16 surface_blit_tiled(dos_surface_value destination, dos_surface_value pattern, u16 x, u16 y,
                       u16 width, u16 height, u16 origin_x, u16 origin_y) {
    const i16 pw = static_cast<i16>(pattern.width), ph = static_cast<i16>(pattern.height);
    // A zero size must leave here, because both sizes are divisors below. The two cases return
    // different words.
    if (pw == 0) return 0;
    if (ph == 0) return static_cast<u16>(pw);
    const i16 sx = static_cast<i16>(x), sy = static_cast<i16>(y);
    const i16 bottom = static_cast<i16>(sy + static_cast<i16>(height));
    if (bottom <= sy) return y;
    i16 dx = static_cast<i16>(sx - static_cast<i16>(origin_x));
    i16 dy = static_cast<i16>(sy - static_cast<i16>(origin_y));
    if (dx < 0) dx = static_cast<i16>(-dx);
    if (dy < 0) dy = static_cast<i16>(-dy);
    // Column and row of the pattern at the rectangle's corner: with a pattern 16 wide and origin
    // 0, x 20 starts at pattern column 4.
    const i16 px = static_cast<i16>(static_cast<u16>(dx) % static_cast<u16>(pw));
    const i16 py = static_cast<i16>(static_cast<u16>(dy) % static_cast<u16>(ph));
    const i16 right = static_cast<i16>(sx + static_cast<i16>(width));
    // The first piece ends at the pattern's right edge or the rectangle's, whichever comes first.
    // With a pattern 16 wide, x 20 and width 40 give 12 columns from 20, 16 from 32 and 12 from
    // 48.
    const i16 fw = static_cast<i16>(sx + pw - px) < right ? static_cast<i16>(pw - px)
                                                          : static_cast<i16>(width);
    surface_view dv, pv;
    surface_view_from(&dv, destination);
    surface_view_from(&pv, pattern);
    // Without pixels on either side the loop still runs, but copies nothing and returns the same
    // bottom.
    const bool copies = has_pixels(destination) && has_pixels(pattern);
    i16 top = sy, source_row = py;
    // The first band may begin inside the pattern: y 5 with a pattern 8 high and origin 0 starts
    // at pattern row 5 and is 3 rows high. The later bands start at pattern row 0.
    i16 band_end = smin(static_cast<i16>(sy + ph - py), bottom);
    while (top < bottom) {
        const i16 rows = static_cast<i16>(band_end - top);
        if (right > sx && copies) {
            renderer_current->copy_rectangle(&dv, sx, top, &pv, px, source_row, fw, rows);
            for (i16 c = static_cast<i16>(sx + pw - px); c < right; c = static_cast<i16>(c + pw)) {
                renderer_current->copy_rectangle(&dv, c, top, &pv, 0, source_row,
                                                 smin(pw, static_cast<i16>(right - c)), rows);
            }
        }
        top = band_end;
        source_row = 0;
        band_end = smin(static_cast<i16>(top + ph), bottom);
    }
    return static_cast<u16>(bottom);
}

// Mind the argument order: height stands before width, and dy comes after both.
u16 surface_blit(u16 sx, u16 sy, u16 dx, u16 height, u16 width, u16 dy, dos_surface_value dst,
                 dos_surface_value src) {
    if (!has_pixels(dst) || !has_pixels(src)) return 0;
    surface_view dv, sv;
    surface_view_from(&dv, dst);
    surface_view_from(&sv, src);
    renderer_current->copy_rectangle(&dv, static_cast<i16>(dx), static_cast<i16>(dy), &sv,
                                     static_cast<i16>(sx), static_cast<i16>(sy),
                                     static_cast<i16>(width), static_cast<i16>(height));
    return 1;
}

u16 surface_copy_rectangle(u16 x, u16 y, u16 width, u16 height, dos_surface_value dst,
                           dos_surface_value src) {
    // The same x and y serve as source and destination position.
    return surface_blit(x, y, x, height, width, y, dst, src);
}

// Takes the far address of a surface record instead of its value, so the record may lie outside
// the data segment.
void surface_copy_to_vga(far_pointer record, u16 sx, u16 sy, u16 vx, u16 vy, u16 width,
                         u16 height) {
    surface_view v;
    surface_view_read(&v, far_segment(record), far_offset(record));
    renderer_current->copy_to_vga(&v, static_cast<i16>(sx), static_cast<i16>(sy),
                                  static_cast<i16>(vx), static_cast<i16>(vy),
                                  static_cast<i16>(width), static_cast<i16>(height));
}

u16 surface_draw_horizontal_line(u16 x1, u16 x2, u16 y, u8 colour, dos_surface_value surface) {
    const i16 sy = static_cast<i16>(y);
    // A row off the surface draws nothing, and the result tells which side: x1 above it, the
    // surface's height below it. The two ends are clipped but not put in order here.
    if (sy < 0) return x1;
    if (sy >= static_cast<i16>(surface.height)) return surface.height;
    const i16 left = smax(static_cast<i16>(x1), 0);
    const i16 right = smin(static_cast<i16>(x2), static_cast<i16>(surface.width - 1));
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->draw_horizontal_line(&v, left, right, sy, colour);
    return line_result(surface, colour, left, sy);
}

u16 surface_draw_vertical_line(u16 x, u16 y1, u16 y2, u8 colour, dos_surface_value surface) {
    const i16 sx = static_cast<i16>(x);
    if (sx < 0) return x;
    if (sx >= static_cast<i16>(surface.width)) return surface.width;
    // The result is computed from the clipped start, so a line from y1 -4 reports row 0.
    const i16 top = smax(static_cast<i16>(y1), 0);
    const i16 bottom = smin(static_cast<i16>(y2), static_cast<i16>(surface.height - 1));
    surface_view v;
    surface_view_from(&v, surface);
    renderer_current->draw_vertical_line(&v, sx, top, bottom, colour);
    return line_result(surface, colour, sx, top);
}

u16 draw_rectangle_outline(u16 x1, u16 y1, u16 x2, u8 colour, u16 y2, dos_surface_value surface) {
    // The corners may come in either order; both pairs are sorted before clipping.
    const i16 a = static_cast<i16>(x1), b = static_cast<i16>(x2);
    const i16 left = smin(a, b), right = smax(a, b);
    const i16 sy1 = static_cast<i16>(y1), sy2 = static_cast<i16>(y2);
    // The game's code orders the two rows through its argument word.
    if (sy2 < sy1) mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 6), y1);
    const i16 top = smin(sy1, sy2), bottom = smax(sy1, sy2);
    const i16 w = static_cast<i16>(surface.width), h = static_cast<i16>(surface.height);
    surface_view v;
    surface_view_from(&v, surface);
    // Each side is tested on its own, so a rectangle partly off the surface keeps the sides that
    // lie on it. With left -5 and right 20, the top and bottom run from column 0 to 20, the right
    // side is drawn and the left is not.
    const i16 hl = smax(left, 0), hr = smin(right, static_cast<i16>(w - 1));
    if (top >= 0 && top < h) renderer_current->draw_horizontal_line(&v, hl, hr, top, colour);
    if (bottom >= 0 && bottom < h)
        renderer_current->draw_horizontal_line(&v, hl, hr, bottom, colour);
    const i16 vt = smax(top, 0), vb = smin(bottom, static_cast<i16>(h - 1));
    if (left >= 0 && left < w) renderer_current->draw_vertical_line(&v, left, vt, vb, colour);
    if (right >= 0 && right < w) renderer_current->draw_vertical_line(&v, right, vt, vb, colour);
    // The result follows the right side, which is handled last: its negative column, the surface's
    // width when it lies beyond, or else the line result at its first visible row.
    if (right < 0) return static_cast<u16>(right);
    if (right >= w) return static_cast<u16>(w);
    return line_result(surface, colour, right, vt);
}

u16 surface_replace_color(u16 x, u16 y, u16 width, u8 new_colour, u8 old_colour, u16 height,
                          dos_surface_value surface) {
    if (!has_pixels(surface)) return 0;
    surface_view v;
    surface_view_from(&v, surface);
    // The renderer takes the old colour before the new one, the reverse of this function's
    // arguments.
    renderer_current->replace_color(&v, static_cast<i16>(x), static_cast<i16>(y),
                                    static_cast<i16>(width), static_cast<i16>(height), old_colour,
                                    new_colour);
    return 1;
}

u8 pixel_dither(u8 colour, u16 column, u16 row, u8 phase) {
    if (colour < 16 || colour > 135) return colour;
    // Position in a 4 by 4 tile, from 0 to 15: row 1, column 2, phase 0 gives 6. Positions 0 and 8
    // keep the colour.
    const u8 n = static_cast<u8>((4 * row + (column & 3) + phase) & 15);
    if (n == 0 || n == 8) return colour;
    const int shift = colour < 49 ? 0 : 2;
    // Positions 1 to 7 step down and 9 to 15 step up. Below colour 49 the step is 2 to 8; from 49
    // on it is divided by 4 and is at most 2.
    const i8 d = n >= 9 ? static_cast<i8>((n - 7) >> shift) : static_cast<i8>(-((n + 1) >> shift));
    const u8 mask = colour < 49 ? 31 : (colour <= 64 ? 15 : 7);
    const u8 pos = static_cast<u8>((colour ^ 16) & mask);
    // The byte comparison catches both ends of the ramp, since a step below 0 wraps to a large
    // value. The step is then taken the other way: colour 18 at n 3 has position 2 and step -4,
    // which wraps to 254, so the result is 22.
    if (static_cast<u8>(pos + d) > mask) return static_cast<u8>(colour - d);
    return static_cast<u8>(colour + d);
}
