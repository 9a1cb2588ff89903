// The shared 8-bit drawing primitives (see draw8.h for the three DOS addressing rules).
#include "draw8.h"

#include "ports.h"
#include "screen_needs.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Draws 8-bit fills, copies, lines, sprites, tiles and glyphs into host pixel buffers or emulated
// DOS memory, and keeps the VGA palette positions. Most primitives branch on the kind of surface:
// a host surface is clipped to its size, while a DOS surface mostly follows the game's 16-bit
// arithmetic, unclipped and with wrapping addresses. DOS pixels are written through
// render8_memory_base, but sprite data is read from dos_memory itself. While render8_hd_pass is
// set, writes are also reported to the hd functions, as plain colours or as pixels copied from a
// source.
u8 *render8_memory_base = dos_memory;
u8 render8_hd_pass = 0;

namespace {

bool is_host(const surface_view *v) {
    return v->segment == SURFACE_HOST_SEGMENT;
}

// For pixels that get a plain colour; copied pixels go through copy_tags instead, which also names
// their source. Neither reports an empty run.
void mark_written(const u8 *p, u32 count) {
    if (render8_hd_pass && count) hd_mark_written(p, count);
}
void copy_tags(const u8 *dst, const u8 *src, u32 count) {
    if (render8_hd_pass && count) hd_copy_tags(dst, src, count);
}

// A run of count bytes from a linear DOS address, split where it passes the end of the memory
// base (addresses are modulo 120000h).
template <typename F> void for_linear_run(u32 linear, u32 count, F f) {
    // Reduced first, so that at least one byte remains before the end and each pass makes
    // progress. With a size of 120000h, 20h bytes from 11FFF0h become two pieces of 10h.
    linear %= DOS_MEMORY_SIZE;
    while (count > 0) {
        const u32 piece = std::min(count, DOS_MEMORY_SIZE - linear);
        f(render8_memory_base + linear, piece);
        count -= piece;
        linear = 0;
    }
}

// Callers wrap the offset to 16 bits before this. Sums above 1 MB are kept and not folded to 0:
// FFFF:FFFF gives 10FFEFh.
u32 wrapped_address(u16 segment, u16 offset) {
    return (static_cast<u32>(segment) * 16 + offset) % DOS_MEMORY_SIZE;
}

// Checks no bounds: callers clip or test the position first. The row product is formed in
// ptrdiff_t, so it is not limited to the range of int.
u8 *host_pixel(const surface_view *v, int x, int y) {
    return v->pixels + static_cast<std::ptrdiff_t>(y) * v->pitch + x;
}

bool host_inside(const surface_view *v, int x, int y) {
    return v->pixels && x >= 0 && y >= 0 && x < v->width && y < v->height;
}

// Clips [x, x + w) x [y, y + h) to a host surface; false when nothing is left.
bool clip_host(const surface_view *v, int &x, int &y, int &w, int &h) {
    if (!v->pixels) return false;
    // The right and bottom edges are taken before x and y are raised to 0, or the cut-off part
    // would stay in the size. For x = -3 and w = 10 the edge is 7, leaving x = 0 and w = 7.
    int x2 = std::min(x + w, static_cast<int>(v->width));
    int y2 = std::min(y + h, static_cast<int>(v->height));
    x = std::max(x, 0);
    y = std::max(y, 0);
    w = x2 - x;
    h = y2 - y;
    return w > 0 && h > 0;
}

} // namespace

void render8_fill_rectangle(const surface_view *v, int x, int y, int width, int height, u8 colour) {
    if (is_host(v)) {
        if (!clip_host(v, x, y, width, height)) return;
        for (int r = 0; r < height; ++r) {
            u8 *p = host_pixel(v, x, y + r);
            std::memset(p, colour, static_cast<size_t>(width));
            mark_written(p, static_cast<u32>(width));
        }
        return;
    }
    // DOS sizes count as 16-bit words and nothing is clipped, so a width of -1 fills 65535 bytes
    // per row.
    const u32 rows = static_cast<u16>(height);
    const u32 count = static_cast<u16>(width);
    linear_rows row(v, x, y);
    for (u32 r = 0; r < rows; ++r) {
        for_linear_run(row.address(), count, [&](u8 *p, u32 n) {
            std::memset(p, colour, n);
            mark_written(p, n);
        });
        row.next();
    }
}

namespace {

// One DOS row copied as the game's forward word copy does when the destination starts inside
// the source: pairs read before they are written, a last odd byte alone.
void copy_row_words(u32 dst, u32 src, u32 count) {
    u32 i = 0;
    for (; i + 1 < count; i += 2) {
        // Both bytes must be read before either is written. With the destination one byte after a
        // source of A B C D, the copy leaves A B B D, where memmove would leave A B C D and a byte
        // loop A A A A.
        const u8 a = *render8_at(src + i);
        const u8 b = *render8_at(src + i + 1);
        *render8_at(dst + i) = a;
        *render8_at(dst + i + 1) = b;
    }
    if (i < count) *render8_at(dst + i) = *render8_at(src + i);
}

void copy_row_memmove(u32 dst, u32 src, u32 count) {
    // The common case: neither run passes the end of memory, so one block move will do.
    if (dst + count <= DOS_MEMORY_SIZE && src + count <= DOS_MEMORY_SIZE) {
        copy_tags(render8_memory_base + dst, render8_memory_base + src, count);
        std::memmove(render8_memory_base + dst, render8_memory_base + src, count);
        return;
    }
    // Past the end of memory the run wraps: a temporary copy keeps memmove's meaning.
    std::vector<u8> tmp(count);
    // The whole source is read before the first write, since the wrapped runs may overlap in
    // either direction.
    for (u32 i = 0; i < count; ++i) tmp[i] = *render8_at(src + i);
    if (render8_hd_pass)
        for (u32 i = 0; i < count; ++i) copy_tags(render8_at(dst + i), render8_at(src + i), 1);
    for (u32 i = 0; i < count; ++i) *render8_at(dst + i) = tmp[i];
}

} // namespace

void render8_copy_rectangle(const surface_view *dst, int dx, int dy, const surface_view *src,
                            int sx, int sy, int width, int height) {
    // Between two DOS surfaces the copy follows the game, unclipped and row by row from the top.
    // Once a host surface takes part, the rectangle is clipped against both surfaces instead.
    if (!is_host(dst) && !is_host(src)) {
        if (height == 0) return;
        const u32 rows = static_cast<u16>(height);
        const u32 count = static_cast<u16>(width);
        linear_rows d(dst, dx, dy);
        linear_rows s(src, sx, sy);
        for (u32 r = 0; r < rows; ++r) {
            const u32 da = d.address();
            const u32 sa = s.address();
            // True when the destination starts inside the source row, as with 1002 against 1000
            // for 8 bytes. Only then does the word order show in the result; other rows can use
            // memmove.
            if (sa < da && da < sa + count) {
                // The row's HD pixels move as one block (backwards within one target).
                if (render8_hd_pass && da + count <= DOS_MEMORY_SIZE)
                    copy_tags(render8_at(da), render8_at(sa), count);
                else if (render8_hd_pass)
                    for (u32 i = count; i-- > 0;)
                        copy_tags(render8_at(da + i), render8_at(sa + i), 1);
                copy_row_words(da, sa, count);
            } else {
                copy_row_memmove(da, sa, count);
            }
            d.next();
            s.next();
        }
        return;
    }
    if ((is_host(dst) && !dst->pixels) || (is_host(src) && !src->pixels)) return;
    // Offsets i, j with both (sx + i, sy + j) and (dx + i, dy + j) inside their surfaces.
    const int i0 = std::max({0, -sx, -dx});
    const int j0 = std::max({0, -sy, -dy});
    const int i1 =
        std::min({width, static_cast<int>(src->width) - sx, static_cast<int>(dst->width) - dx});
    const int j1 =
        std::min({height, static_cast<int>(src->height) - sy, static_cast<int>(dst->height) - dy});
    if (i1 <= i0 || j1 <= j0) return;
    // Example: sx = -2, dx = 310 and width = 20 with both surfaces 320 wide give i0 = 2 and i1 =
    // 10, so 8 pixels are copied per row.
    const u32 n = static_cast<u32>(i1 - i0);
    // Within one host buffer a downward move must start at the last row, or it would overwrite
    // rows still to be read. Overlap inside a row is left to memmove. The buffers count as the
    // same only if their pixels pointers are equal.
    const bool bottom_up = is_host(dst) && is_host(src) && dst->pixels == src->pixels && sy < dy;
    auto copy_one = [&](int j) {
        if (is_host(dst) && is_host(src)) {
            u8 *d = host_pixel(dst, dx + i0, dy + j);
            const u8 *s = host_pixel(src, sx + i0, sy + j);
            copy_tags(d, s, n);
            std::memmove(d, s, n);
        } else if (is_host(dst)) {
            u8 *d = host_pixel(dst, dx + i0, dy + j);
            const u32 sa = modulo_address(src, sx + i0, sy + j);
            // Goes byte by byte because the DOS side may pass the end of memory in the middle of a
            // row.
            for (u32 i = 0; i < n; ++i) {
                copy_tags(d + i, render8_at(sa + i), 1);
                d[i] = *render8_at(sa + i);
            }
        } else {
            const u8 *s = host_pixel(src, sx + i0, sy + j);
            const u32 da = modulo_address(dst, dx + i0, dy + j);
            for (u32 i = 0; i < n; ++i) {
                copy_tags(render8_at(da + i), s + i, 1);
                *render8_at(da + i) = s[i];
            }
        }
    };
    if (bottom_up)
        for (int j = j1 - 1; j >= j0; --j) copy_one(j);
    else
        for (int j = j0; j < j1; ++j) copy_one(j);
}

void render8_set_pixel_wrapped(const surface_view *v, int x, int y, u8 colour) {
    // Applies to DOS surfaces too, unlike in the fills and lines. The reductions pass their target
    // position unchecked and rely on it.
    if (x < 0 || y < 0 || x >= v->width || y >= v->height) return;
    u8 *p;
    if (is_host(v)) {
        if (!v->pixels) return;
        p = host_pixel(v, x, y);
    } else {
        p = render8_at(modulo_address(v, x, y));
    }
    *p = colour;
    mark_written(p, 1);
}

void render8_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 colour) {
    // Both ends belong to the line, so x1 equal to x2 draws one pixel.
    if (x1 > x2) return;
    if (is_host(v)) {
        int w = x2 - x1 + 1, h = 1, x = x1, yy = y;
        if (!clip_host(v, x, yy, w, h)) return;
        u8 *p = host_pixel(v, x, yy);
        std::memset(p, colour, static_cast<size_t>(w));
        mark_written(p, static_cast<u32>(w));
        return;
    }
    // Without clipping, a negative x1 starts in the row above: width 320, y = 1, x1 = -5 and
    // offset 0 give 315. The variable is wider than 16 bits, but the loop leaves at FFFFh before
    // it could go beyond.
    u32 off = static_cast<u16>(y * v->width + x1 + v->offset);
    const i32 count = x2 - x1 + 1;
    for (i32 i = 0; i < count; ++i, ++off) {
        u8 *p = render8_at(wrapped_address(v->segment, static_cast<u16>(off)));
        *p = colour;
        mark_written(p, 1);
        if (off == 0xFFFF) break; // the game's loop ends at the segment's last byte
    }
}

void render8_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 colour) {
    if (y1 > y2) return;
    if (is_host(v)) {
        int w = 1, h = y2 - y1 + 1, xx = x, y = y1;
        if (!clip_host(v, xx, y, w, h)) return;
        for (int r = 0; r < h; ++r) {
            u8 *p = host_pixel(v, xx, y + r);
            *p = colour;
            mark_written(p, 1);
        }
        return;
    }
    // The game's routine adds no surface offset here, unlike every other primitive.
    for (int y = y1; y <= y2; ++y) {
        u8 *p = render8_at(wrapped_address(v->segment, static_cast<u16>(y * v->width + x)));
        *p = colour;
        mark_written(p, 1);
        // Stops only when the next offset wraps to exactly 0. At x = 0 a surface 256 wide ends
        // after y = 255, but one 320 wide goes on from offset 65280 at y = 204 to offset 64 at y =
        // 205.
        if (static_cast<u16>((y + 1) * v->width + x) == 0) break;
    }
}

// ---- sprites ---------------------------------------------------------------------------------

namespace {

// Reads dos_memory and not render8_memory_base, so pointing the base elsewhere moves the drawing
// target but not the sprite data.
u8 dos_byte(u32 linear) {
    return dos_memory[linear % DOS_MEMORY_SIZE];
}

// Skips one encoded row from its first byte; returns the address after its end.
u32 skip_row(u32 src) {
    // The first byte sets the row's form: 255 is an empty row, 253 a list of count and colour
    // pairs, and anything else a stream of single colours in which 254 announces one such pair.
    // That first byte is never a pixel itself.
    const u8 first = dos_byte(src++);
    if (first == 255) return src;
    if (first == 253) {
        // Steps over whole pairs, so that a colour of 255 is not taken for the end mark. The guard
        // ends the search in data that has no end mark.
        for (u32 guard = 0; guard < 0x20000; ++guard) {
            if (dos_byte(src) == 255) return src + 1;
            src += 2;
        }
        return src;
    }
    for (u32 guard = 0; guard < 0x20000; ++guard) {
        const u8 b = dos_byte(src++);
        if (b == 255) return src;
        if (b == 254) src += 2;
    }
    return src;
}

} // namespace

u32 render8_sprite_row(u32 src, u8 *dst, int step, const u8 *column_mask, int first, int limit,
                       const render8_row_style &style) {
    // Kept because a row cut off at the limit must still return the address of the next row.
    // skip_row finds it by walking this row again from its start.
    const u32 row_start = src;
    const u8 lead = dos_byte(src++);
    if (lead == 255) return src;
    int drawn = 0;  // drawn columns met so far
    u32 column = 0; // source column
    // Returns false once the visible limit is reached.
    auto put = [&](u8 colour) {
        // The mask picks source columns, while first and limit count only the picked ones. With a
        // mask, columns from 1024 on are dropped.
        const bool selected = !column_mask || (column < 1024 && column_mask[column]);
        ++column;
        if (!selected) return true;
        if (drawn >= first && drawn < limit) {
            // Colour 253 is transparent, and with style.behind only target pixels of 0 are drawn
            // over. The pointer moves on in either case, or the rest of the row would slide
            // sideways.
            if (colour != 253 && !(style.behind && *dst != 0)) {
                *dst = style.silhouette >= 0 ? static_cast<u8>(style.silhouette) : colour;
                mark_written(dst, 1);
            }
            dst += step;
        }
        ++drawn;
        return drawn < limit;
    };
    if (lead == 253) {
        for (;;) {
            const u8 count_byte = dos_byte(src);
            if (count_byte == 255) return src + 1;
            const u8 colour = dos_byte(src + 1);
            src += 2;
            // A count of 0 stands for 256. The bytes 253, 3, 7, 255 draw three pixels of colour 7.
            const int count = count_byte ? count_byte : 256;
            for (int k = 0; k < count; ++k)
                if (!put(colour)) return skip_row(row_start);
        }
    }
    for (;;) {
        const u8 b = dos_byte(src++);
        if (b == 255) return src;
        if (b == 254) {
            // Here a count byte of 255 is a real count, since the end mark is looked for only
            // where a new item starts. The bytes 0, 9, 254, 4, 7, 255 draw one 9 and four 7s.
            const u8 count_byte = dos_byte(src);
            const u8 colour = dos_byte(src + 1);
            src += 2;
            const int count = count_byte ? count_byte : 256;
            for (int k = 0; k < count; ++k)
                if (!put(colour)) return skip_row(row_start);
        } else if (!put(b)) {
            return skip_row(row_start);
        }
    }
}

void render8_draw_sprite(const surface_view *v, const sprite_request *request) {
    if (is_host(v) && !v->pixels) return;
    // The low 15 bits are the sprite number and the top bit asks for mirroring.
    const u16 number = request->sprite & 0x7FFF;
    const bool mirrored = (request->sprite & 0x8000) != 0;
    const u16 sheet_seg = far_segment(request->sheet);
    // Sheet entries are 12 bytes each from offset 54, so sprite 2 is at 78. An entry holds the far
    // address of the rows at 0 and 2, the width at 8 and the height at 10.
    const u16 entry = static_cast<u16>(far_offset(request->sheet) + 54 + 12 * number);
    const u16 rows_off = mem_read16(sheet_seg, entry);
    const u16 rows_seg = mem_read16(sheet_seg, static_cast<u16>(entry + 2));
    const int width = mem_read16(sheet_seg, static_cast<u16>(entry + 8));
    const int height = mem_read16(sheet_seg, static_cast<u16>(entry + 10));

    // Static, so shared by all calls: each scaled draw fills it anew, and two draws must not
    // overlap in time.
    static u8 mask[1024];
    const u8 *column_mask = nullptr;
    int drawn_width = width, drawn_height = height;
    if (request->scaled) {
        const int n = std::min(std::max(width, height), 1024);
        // Starting at 50 rounds to the nearest size. At 50 percent the sum reaches 100 at j = 0,
        // 2, 4 and so on, so a width of 16 keeps 8 columns. Each step keeps at most one column, so
        // a sprite never grows.
        i16 acc = 50;
        drawn_width = drawn_height = 0;
        for (int j = 0; j < n; ++j) {
            acc = static_cast<i16>(acc + request->percent);
            mask[j] = 0;
            if (acc > 99) {
                mask[j] = 1;
                acc = static_cast<i16>(acc - 100);
                // One mask serves columns and rows alike; the two sizes are counted apart because
                // width and height may differ.
                if (j < width) ++drawn_width;
                if (j < height) ++drawn_height;
            }
        }
        for (int j = n; j < 1024; ++j) mask[j] = 0;
        column_mask = mask;
    }
    const int x = request->x, y = request->y;
    const int surface_w = v->width, surface_h = v->height;
    int first, limit, start_column;
    if (!mirrored) {
        // first and limit bound the visible part in drawn columns. For x = -5 and a drawn width of
        // 16 on a 320-wide surface they are 5 and 16, and drawing starts at column 0.
        first = std::max(0, -x);
        limit = std::min(drawn_width, surface_w - x);
        start_column = x + first;
    } else {
        // Mirrored rows run from right to left, so the right edge cuts the first columns. For x =
        // 310 and a drawn width of 16 on a surface 320 wide, first is 6 and drawing starts at
        // column 319.
        first = std::max(0, x + drawn_width - surface_w);
        limit = std::min(drawn_width, x + drawn_width);
        start_column = x + drawn_width - 1 - first;
    }
    if (first >= limit || drawn_height <= 0) return;
    if (y >= surface_h || y + drawn_height <= 0) return;
    const render8_row_style style{request->silhouette, request->behind};
    const int step = mirrored ? -1 : 1;

    u32 src = (static_cast<u32>(rows_seg) * 16 + rows_off) % DOS_MEMORY_SIZE;
    const int first_row = std::max(y, 0);
    // Starts at the first visible row, so next() may be called only for rows at or below the top
    // of the surface.
    linear_rows dos_row(v, start_column, first_row);
    int k = 0; // drawn rows
    for (int j = 0; j < height; ++j) {
        // Rows carry no length, so a dropped row still has to be walked through to find the next
        // one. It does not advance k, which closes the gap on the target.
        if (column_mask && (j >= 1024 || !column_mask[j])) {
            src = skip_row(src);
            continue;
        }
        const int row = y + k;
        ++k;
        if (row >= surface_h) break;
        if (row < 0) {
            src = skip_row(src);
            continue;
        }
        u8 *dst;
        if (is_host(v)) {
            dst = host_pixel(v, start_column, row);
        } else {
            // The row is advanced before the test below, so a row that is not drawn keeps the
            // later ones in place. The test wants a full surface width free on both sides, because
            // mirrored rows are written downwards in memory.
            const u32 a = dos_row.address();
            dos_row.next();
            // A row that would run past the end of the memory base is decoded but not drawn.
            if (a < static_cast<u32>(surface_w) || a + surface_w >= DOS_MEMORY_SIZE) {
                src = skip_row(src);
                continue;
            }
            dst = render8_memory_base + a;
        }
        src = render8_sprite_row(src, dst, step, column_mask, first, limit, style);
    }
}

// ---- terrain tiles and glyphs ----------------------------------------------------------------

void render8_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                               int scaled, int shift, int behind) {
    if (is_host(v) && !v->pixels) return;
    int n = 16, step = 1, start = 0;
    if (scaled) {
        // A scaled tile takes one sample from the middle of each block. A shift of 2 gives 4 x 4
        // pixels from source rows and columns 2, 6, 10 and 14. A shift outside 0 to 4 gives n = 0
        // and draws nothing.
        n = shift >= 0 && shift < 5 ? 16 >> shift : 0;
        step = 1 << std::clamp(shift, 0, 4);
        start = shift > 0 ? step / 2 : 0;
    }
    if (n <= 0) return;
    const u16 seg = far_segment(sheet);
    // A tile is 256 bytes, 16 rows of 16, so tile 3 starts 768 bytes into the sheet. The sum wraps
    // within the segment.
    const u16 base = static_cast<u16>(far_offset(sheet) + 256 * tile);
    auto src_at = [&](int index) {
        return render8_at(wrapped_address(seg, static_cast<u16>(base + index)));
    };
    u16 dos_off = static_cast<u16>(y * v->width + x + v->offset);
    int col = x, row = y;
    for (int r = 0; r < n; ++r) {
        int s = (start + r * step) * 16 + start;
        for (int c = 0; c < n; ++c) {
            u8 *dst = nullptr;
            if (is_host(v)) {
                if (host_inside(v, col, row)) dst = host_pixel(v, col, row);
            } else {
                dst = render8_at(wrapped_address(v->segment, dos_off));
            }
            // Only target pixels of 0 are drawn over. A position outside a host surface has no
            // target and takes the same path as a covered one.
            if (behind && (!dst || *dst != 0)) {
                if (!scaled) {
                    s += 1;
                    ++col;
                    ++dos_off;
                } else {
                    // The game's scaled loop, at every shift, moves only the source past a
                    // skipped pixel and leaves the destination here.
                    s += step + 1;
                }
                continue;
            }
            if (dst) {
                const u8 *sp = src_at(s);
                copy_tags(dst, sp, 1);
                *dst = *sp;
            }
            s += step;
            ++col;
            ++dos_off;
        }
        // Both positions step back as if the row had moved n columns. In the scaled loop a skipped
        // pixel does not move them, so each one shifts the following rows a column to the left.
        dos_off = static_cast<u16>(dos_off + v->width - n);
        col -= n;
        ++row;
    }
}

void render8_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                        int rows, const u8 map[4]) {
    if (is_host(v) && !v->pixels) return;
    const u16 seg = far_segment(font);
    const u16 off = far_offset(font);
    // Widths are bytes from offset 2 and data offsets are words from offset 130: glyph 65 has them
    // at 67 and 260. The data offset counts from the segment's start, not from the font's.
    const int width = mem_read8(seg, static_cast<u16>(off + glyph + 2));
    u16 data = mem_read16(seg, static_cast<u16>(off + 130 + 2 * glyph));
    // Pixels take two bits, four to a byte, and each row starts on a new byte: a width of 9 needs
    // 3 bytes.
    const int bytes_per_row = (width + 3) / 4;
    data = static_cast<u16>(data + skip * bytes_per_row);
    const int count = rows & 0xFF;
    u16 row_off = static_cast<u16>(y * v->width + x + v->offset);
    for (int r = 0; r < count; ++r) {
        for (int c = 0; c < width; ++c) {
            const u8 b = mem_read8(seg, static_cast<u16>(data + c / 4));
            // The leftmost pixel is in the top two bits, so the byte 1Bh gives map[0], map[1],
            // map[2] and map[3] in turn. A map entry of 255 leaves the target as it is.
            const u8 colour = map[(b >> (6 - 2 * (c % 4))) & 3];
            if (colour == 255) continue;
            u8 *dst;
            if (is_host(v)) {
                if (!host_inside(v, x + c, y + r)) continue;
                dst = host_pixel(v, x + c, y + r);
            } else {
                dst = render8_at(wrapped_address(v->segment, static_cast<u16>(row_off + c)));
            }
            *dst = colour;
            mark_written(dst, 1);
        }
        data = static_cast<u16>(data + bytes_per_row);
        row_off = static_cast<u16>(row_off + v->width);
    }
}

// ---- VGA copies, colour replacement, pointer composition, reductions -------------------------

void render8_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int width,
                         int height) {
    if (is_host(v)) {
        wide_surface_blit(v, x, y, vx, vy, width, height);
        return;
    }
    const u32 w = static_cast<u16>(width);
    const u32 h = static_cast<u16>(height);
    if (w == 0 || h == 0) return;
    // The row start goes mostly into the segment, so a source may reach beyond 64 KB. For y = 100
    // and a width of 320, the 32000 bytes become 2000 paragraphs and no remainder.
    const u32 row_bytes = static_cast<u32>(static_cast<u16>(y)) * v->width;
    u32 src_seg = v->segment + row_bytes / 16;
    u32 src_off = static_cast<u16>(row_bytes % 16 + static_cast<u16>(x + v->offset));
    u32 dst_off = static_cast<u16>(vx + 320 * vy);
    for (u32 r = 0; r < h; ++r) {
        const u32 sa = (src_seg * 16 + src_off) % DOS_MEMORY_SIZE;
        const u32 da = 0xA0000 + dst_off;
        // One block move is right only if neither offset passes the end of its 64 KB segment;
        // otherwise each byte's offset is wrapped by itself.
        if (src_off + w <= 0x10000 && dst_off + w <= 0x10000) {
            copy_row_memmove(da, sa, w);
        } else {
            for (u32 i = 0; i < w; ++i) {
                const u32 s = (src_seg * 16 + static_cast<u16>(src_off + i)) % DOS_MEMORY_SIZE;
                u8 *d = render8_at(0xA0000 + static_cast<u16>(dst_off + i));
                copy_tags(d, render8_at(s), 1);
                *d = *render8_at(s);
            }
        }
        dst_off = static_cast<u16>(dst_off + 320);
        // After an even copy width the row step is carried into the segment: a 320-wide surface at
        // offset 8 moves on 20 paragraphs and stays at 8. After an odd one the segment stays, so
        // the source wraps at 64 KB.
        if (w % 2 == 0) {
            const u32 o = src_off + v->width;
            src_seg += o >> 4;
            src_off = o & 15;
        } else {
            src_off = static_cast<u16>(src_off + v->width);
        }
    }
}

u32 render8_replace_color(const surface_view *v, int x, int y, int width, int height, u8 old_colour,
                          u8 new_colour) {
    const u32 rows = static_cast<u16>(height);
    if (rows == 0) return 0xFFFFFFFFu;
    // A width of 0 means 65536 pixels here, whereas the DOS fill draws nothing for it.
    const u32 count = static_cast<u16>(width) ? static_cast<u16>(width) : 0x10000;
    linear_rows row(v, x, y);
    u32 last = 0;
    for (u32 r = 0; r < rows; ++r) {
        const u32 a = row.address();
        for (u32 i = 0; i < count; ++i) {
            u8 *p = render8_at(a + i);
            // Taken before the replacement, so the result is the old value of the last pixel
            // visited, or FFFFFFFFh when there are no rows.
            last = *p;
            if (*p == old_colour) {
                *p = new_colour;
                if (render8_hd_pass) hd_tint_replaced(p);
            }
        }
        row.next();
    }
    return last;
}

u8 render8_compose_pointer(const surface_view *dst, const surface_view *background,
                           const surface_view *image) {
    u8 last = 0;
    for (u16 i = 0; i < 256; ++i) {
        // The 256 pixels are one unbroken run of offsets in all three surfaces; the surfaces'
        // widths play no part.
        u8 *d = render8_at(wrapped_address(dst->segment, static_cast<u16>(dst->offset + i)));
        const u8 *bg = render8_at(
            wrapped_address(background->segment, static_cast<u16>(background->offset + i)));
        const u8 *im =
            render8_at(wrapped_address(image->segment, static_cast<u16>(image->offset + i)));
        // The background's tags come first, so that an opaque image pixel can replace them. An
        // image pixel of 255 lets the background show.
        copy_tags(d, bg, 1);
        if (*im != 255) copy_tags(d, im, 1);
        last = *im == 255 ? *bg : *im;
        *d = last;
    }
    return last;
}

namespace {

// The source of a reduction is always a host view; a sample outside it reads nothing.
bool host_sample(const surface_view *src, int sx, int sy, u8 &out) {
    if (!host_inside(src, sx, sy)) return false;
    out = *host_pixel(src, sx, sy);
    return true;
}

} // namespace

void render8_reduce_pixel(const surface_view *dst, int x, int y, const surface_view *src, int sx,
                          int sy, int left, int top, int right, int bottom) {
    u8 value;
    if (!host_sample(src, sx, sy, value)) return;
    // The 8-bit target gets the single sample at (sx, sy). The hd pass then gets the bounds of the
    // whole source block, after the plain write has been marked.
    render8_set_pixel_wrapped(dst, x, y, value);
    if (render8_hd_pass) hd_reduce_block(dst, x, y, src, left, top, right, bottom);
}

void render8_reduce_sprite_pixel(const surface_view *dst, int x, int y, const surface_view *src_a,
                                 const surface_view *src_b, int sx, int sy, int left, int top,
                                 int right, int bottom) {
    u8 a, b;
    if (!host_sample(src_a, sx, sy, a) || !host_sample(src_b, sx, sy, b)) return;
    // A pixel is drawn only where both sources agree: 12 and 12 write 12, while 12 and 40 leave
    // the target alone.
    if (a != b) return;
    render8_set_pixel_wrapped(dst, x, y, a);
    if (render8_hd_pass) hd_reduce_block(dst, x, y, src_a, left, top, right, bottom);
}

// ---- the DAC ---------------------------------------------------------------------------------

void renderer_dac_set_write_index(u8 colour) {
    // Three bytes per colour, so colour 5 starts at byte 15 and colour 255 at 765.
    vga_dac_write_position = static_cast<u16>(3 * colour);
}

void renderer_dac_write(u8 value) {
    // Values are masked, not scaled, so 64 becomes 0. The position moves on with each write: three
    // writes fill one colour, the next go to the following colour, and byte 767 is followed by 0.
    vga_dac[vga_dac_write_position % 768] = value & 0x3F;
    vga_dac_write_position = static_cast<u16>((vga_dac_write_position + 1) % 768);
    vga_dac_up_to_date = 0;
}

void renderer_dac_set_read_index(u8 colour) {
    vga_dac_read_position = static_cast<u16>(3 * colour);
}

u8 renderer_dac_read() {
    // Reading has its own position, so it does not disturb a series of writes.
    const u8 v = vga_dac[vga_dac_read_position % 768];
    vga_dac_read_position = static_cast<u16>((vga_dac_read_position + 1) % 768);
    return v;
}

void renderer_dac_set_palette(const u8 palette[768]) {
    // Replaces all 256 colours at once and leaves both DAC positions where they were.
    for (int i = 0; i < 768; ++i) vga_dac[i] = palette[i] & 0x3F;
    vga_dac_up_to_date = 0;
}
