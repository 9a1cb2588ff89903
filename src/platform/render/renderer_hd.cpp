// The renderer "hd" (see renderer_hd.h). DOS surfaces are drawn into the HD shadow, host
// buffers into their targets' copies; every primitive runs with the HD pass on.
#include "renderer_hd.h"

#include "draw8.h"
#include "hd_art.h"
#include "hd_target.h"
#include "host_cursor.h"
#include "ports.h"
#include "present.h"
#include "said_once.h"
#include "screen_needs.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

// Redirects the game's drawing from DOS memory and host buffers into HD copies, where a pixel byte
// can carry a finer HD pixel beside it. A typical operation points the shared render8 primitives
// at the shadow, swaps a host view for its copy and lets the primitive draw. The render8 base and
// pass flag are globals, so an operation sets them itself before drawing. The init operation has
// to run first, since it creates the shadow. Wrappers near the end also write DOS memory for
// surfaces that the game reads back, and the last part enlarges the mouse pointer's image from the
// same copies.
int hd_smoothing = 0;
placed_pointer_record hd_placed_pointer = {0, 0, 0, 0, 1, nullptr};

namespace {

// Slot numbers outside 0 to 9 are ignored by both the save and the restore.
constexpr int AREA_SLOTS = 10;
constexpr u32 VGA_FRAME = 0xA0000;

// A saved screen area's HD copy: a target without game memory.
struct area_slot {
    // Belongs to the target list: it comes from hd_target_add and is given up through
    // hd_target_remove, not freed here.
    u8 *buffer;
    u32 capacity;
    // Width given with row 0 of the last save; rows of another width are neither saved nor
    // restored.
    int row_size;
};
area_slot areas[AREA_SLOTS];
constexpr const char *NOT_A_TARGET = "HD renderer: a host surface that is no target";

// Nothing restores these globals after a draw, and the DOS memory pass further down changes them
// too, so an operation that skipped this call could draw into the wrong memory.
void use_shadow() {
    render8_memory_base = hd_shadow;
    render8_hd_pass = hd_pass();
}

bool is_host(const surface_view *v) {
    return v->segment == SURFACE_HOST_SEGMENT;
}

// The offset is cut to 16 bits, so a pixel past the end of a segment comes back at its start:
// segment A000h with offset 10005h gives A0005h. A negative sum wraps the same way, -1 becoming
// FFFFh.
u32 wrapped(u16 segment, u32 offset) {
    return static_cast<u32>(segment) * 16 + static_cast<u16>(offset);
}

// The target (1 up) whose game memory, or copy, is exactly the pointer.
int target_with_game(const u8 *p) {
    // Target 0 is the DOS memory's shadow, which must not be found, or removed, as if it were a
    // host buffer.
    for (int i = 1; i < hd_target_count; ++i)
        if (hd_targets[i].game == p) return i;
    return -1;
}
int target_with_copy(const u8 *p) {
    for (int i = 1; i < hd_target_count; ++i)
        if (hd_targets[i].copy == p) return i;
    return -1;
}

// count bytes between the shadow (at a linear address, modulo its size) and a host buffer, HD
// pixels first.
void shadow_to_buffer(u32 linear, u8 *buffer, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        const u8 *s = render8_at(linear + i);
        // The HD pixel goes along with its byte, so a saved area comes back with its art and not
        // just its 8-bit colours.
        hd_copy_tags(buffer + i, s, 1);
        buffer[i] = *s;
    }
}
void buffer_to_shadow(const u8 *buffer, u32 linear, u32 count) {
    for (u32 i = 0; i < count; ++i) {
        u8 *d = render8_at(linear + i);
        hd_copy_tags(d, buffer + i, 1);
        *d = buffer[i];
    }
}

} // namespace

// DOS views come back unchanged, because the render8 memory base already leads them to the shadow.
// A host view may start inside its target: one that begins 320 bytes into the game's buffer gets
// the copy's address plus 320. The caller's view is not altered.
surface_view hd_map_view(const surface_view *v) {
    surface_view m = *v;
    if (!is_host(v) || !v->pixels) return m;
    const int t = hd_target_by_game(v->pixels);
    if (t >= 0) {
        // Only the pixel pointer changes; pitch, width and height hold for the copy as well, since
        // it is laid out like the game's buffer.
        m.pixels = hd_targets[t].copy + (v->pixels - hd_targets[t].game);
    } else if (say_once(NOT_A_TARGET)) {
        std::fprintf(stderr, "kestu: HD renderer: a host surface that is no target (drawn as it "
                             "is)\n");
    }
    return m;
}

void hd_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_fill_rectangle(&m, x, y, w, h, c);
}
void hd_copy_rectangle(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                       int w, int h) {
    use_shadow();
    const surface_view md = hd_map_view(d), ms = hd_map_view(s);
    render8_copy_rectangle(&md, x, y, &ms, sx, sy, w, h);
}
void hd_set_pixel(const surface_view *v, int x, int y, u8 c) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    u8 *p;
    // Only host pixels are checked against the surface's edges. A DOS pixel is plain address
    // arithmetic: on a surface 320 wide at offset 0, (5, 2) is byte 645, and (-1, 1) is byte 319,
    // the last pixel of the row above.
    if (is_host(&m)) {
        if (!m.pixels || x < 0 || y < 0 || x >= m.width || y >= m.height) return;
        p = m.pixels + static_cast<std::ptrdiff_t>(y) * m.pitch + x;
    } else {
        p = hd_shadow + wrapped(m.segment, static_cast<u32>(x + m.offset + y * m.width));
    }
    *p = c;
    // This write does not go through a render8 primitive, so the HD side has to be told of the new
    // byte here.
    hd_mark_written(p, 1);
}
void hd_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_set_pixel_wrapped(&m, x, y, c);
}
u8 hd_get_pixel(const surface_view *v, int x, int y) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    // A host pixel outside the surface, or a view without pixels, reads as 0. DOS pixels are read
    // from the shadow, because DOS memory does not hold what was drawn by the shadow-only
    // operations.
    if (is_host(&m)) {
        if (!m.pixels || x < 0 || y < 0 || x >= m.width || y >= m.height) return 0;
        return m.pixels[static_cast<std::ptrdiff_t>(y) * m.pitch + x];
    }
    return hd_shadow[wrapped(m.segment, static_cast<u32>(x + m.offset + y * m.width))];
}
void hd_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_draw_horizontal_line(&m, x1, x2, y, c);
}
void hd_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_draw_vertical_line(&m, x, y1, y2, c);
}
void hd_draw_sprite_op(const surface_view *v, const sprite_request *r) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    hd_draw_sprite(&m, r);
}
void hd_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                          int scaled, int shift, int behind) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_draw_terrain_tile(&m, sheet, tile, x, y, scaled, shift, behind);
}
void hd_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                   int rows, const u8 map[4]) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    render8_draw_glyph(&m, font, glyph, x, y, skip, rows, map);
}
void hd_note_sprite_sheet_op(far_pointer sheet, const char *file_name) {
    hd_note_sprite_sheet(sheet, file_name);
}
void hd_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int w, int h) {
    use_shadow();
    render8_copy_to_vga(v, x, y, vx, vy, w, h); // a host view goes to the wide planes unmapped
}
u32 hd_replace_color(const surface_view *v, int x, int y, int w, int h, u8 o, u8 n) {
    use_shadow();
    const surface_view m = hd_map_view(v);
    hd_replace_colours(o, n);
    return render8_replace_color(&m, x, y, w, h, o, n);
}
// Both views are taken as DOS surfaces: only segment and offset are used, and each index wraps
// within its own segment.
void hd_copy_pixel(const surface_view *d, u32 di, const surface_view *s, u32 si) {
    use_shadow();
    u8 *dst = hd_shadow + wrapped(d->segment, d->offset + di);
    const u8 *src = hd_shadow + wrapped(s->segment, s->offset + si);
    hd_copy_tags(dst, src, 1);
    *dst = *src;
}
void hd_copy_block(const surface_view *d, const surface_view *s, int width, int rows) {
    use_shadow();
    if (rows == 0) return;
    // The width counts as an unsigned 16-bit number, so -1 would copy 65535 bytes a row.
    const u32 count = static_cast<u16>(width);
    u32 d_off = d->offset, s_off = s->offset;
    for (int r = 0; r < rows; ++r) {
        // Bytes go one at a time in rising order, which matters when the areas overlap: with the
        // destination one byte after the source, the first byte spreads along the whole row. A
        // memmove would give another result.
        for (u32 i = 0; i < count; ++i) {
            u8 *dst = hd_shadow + wrapped(d->segment, d_off + i);
            const u8 *src = hd_shadow + wrapped(s->segment, s_off + i);
            hd_copy_tags(dst, src, 1);
            *dst = *src;
        }
        // Each surface steps by its own width, not by the width copied, and the offset wraps at 64
        // KB.
        d_off = static_cast<u16>(d_off + d->width);
        s_off = static_cast<u16>(s_off + s->width);
    }
}
u8 hd_compose_pointer(const surface_view *d, const surface_view *b, const surface_view *i) {
    render8_memory_base = hd_shadow;
    render8_hd_pass = 0; // the 8-bit bytes first, then their HD pixels byte by byte
    const u8 last = render8_compose_pointer(d, b, i);
    render8_hd_pass = hd_pass();
    // Runs after the 8-bit composition and with the pass flag put back. The returned value comes
    // from the 8-bit step alone, so it is the same whether or not the HD side is drawn.
    if (!hd_unseen) hd_compose_pointer_side(d, b, i);
    return last;
}
// Only the image's address is recorded, so its pixels must stay in place for as long as the
// records are used. A null image, or a host view without pixels, sets both sizes to 0.
void hd_place_pointer(int x, int y, int width, int height, const surface_view *image) {
    const u8 *pixels = nullptr;
    if (image)
        pixels =
            is_host(image) ? image->pixels : hd_shadow + wrapped(image->segment, image->offset);
    // The shared record can also be written by the script's pointer_cover command; the HD one is
    // filled with the same values here.
    for (placed_pointer_record *p : {&placed_pointer, &hd_placed_pointer}) {
        p->x = x;
        p->y = y;
        p->stride = 1;
        p->image = pixels;
        p->width = pixels ? width : 0;
        p->height = pixels ? height : 0;
    }
}
i32 hd_load_picture(const surface_view *v, int x, int y, int width, int height, const char *name,
                    picture_read_callback read, i32 user) {
    const u16 off = static_cast<u16>(x + v->offset + y * v->width);
    // The callback is handed an address in DOS memory, so the picture lands there first and is
    // copied to the shadow afterwards.
    const i32 result = read(far_make(v->segment, off), user);
    const i16 w = static_cast<i16>(width), h = static_cast<i16>(height);
    // After a failed read (result 0) or for an empty size the shadow keeps its old contents, and
    // the caller still gets the callback's result.
    if (w <= 0 || h <= 0 || result == 0 || !hd_shadow) return result;
    const u32 start = static_cast<u32>(v->segment) * 16 + off;
    // The picture is taken as packed rows of its own width, whatever the surface's width: 320 x
    // 200 is one run of 64000 bytes. This run is not wrapped at the segment's end, hence the check
    // against the end of DOS memory.
    const u32 count = static_cast<u32>(w) * static_cast<u32>(h);
    if (start + count > DOS_MEMORY_SIZE) return result;
    std::memcpy(hd_shadow + start, dos_memory + start, count);
    hd_mark_written(hd_shadow + start, count);
    // Comes last because the art belongs on top of the picture's bytes; marking them as freshly
    // written afterwards would undo that order.
    hd_picture_art(hd_shadow + start, w, h, name);
    return result;
}
void hd_reduce_pixel(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                     int l, int t, int r, int b) {
    use_shadow();
    const surface_view md = hd_map_view(d), ms = hd_map_view(s);
    render8_reduce_pixel(&md, x, y, &ms, sx, sy, l, t, r, b);
}
void hd_reduce_sprite_pixel(const surface_view *d, int x, int y, const surface_view *a,
                            const surface_view *b, int sx, int sy, int l, int t, int r,
                            int bottom) {
    use_shadow();
    const surface_view md = hd_map_view(d), ma = hd_map_view(a), mb = hd_map_view(b);
    // Fails for a view without host pixels, which includes DOS surfaces, and for a point outside
    // the view.
    auto sample = [&](const surface_view &v, u8 &out) {
        if (!v.pixels || sx < 0 || sy < 0 || sx >= v.width || sy >= v.height) return false;
        out = v.pixels[static_cast<std::ptrdiff_t>(sy) * v.pitch + sx];
        return true;
    };
    u8 pa = 0, pb = 0;
    // True only when both sources have a pixel at (sx, sy) and the two bytes are equal. It is
    // worked out before the 8-bit draw and handed to the HD side.
    const bool set = sample(ma, pa) && sample(mb, pb) && pa == pb;
    render8_hd_pass = 0; // the 8-bit pixel alone; its HD side below sees both sources
    render8_reduce_sprite_pixel(&md, x, y, &ma, &mb, sx, sy, l, t, r, bottom);
    render8_hd_pass = hd_pass();
    if (!hd_unseen) hd_reduce_sprite_side(&md, x, y, &ma, &mb, set, l, t, r, bottom);
}
// Rows must start with row 0, which sizes the slot for the whole area and fixes the row width. For
// 20 rows of 30 pixels it asks for 600 bytes, and row 19 then fills bytes 570 to 599.
void hd_save_area_row(const surface_view *v, int x, int y, int slot, int row, int rows, int width) {
    if (row < 0 || row >= rows || width < 1 || slot < 0 || slot >= AREA_SLOTS || !hd_scale) return;
    area_slot &a = areas[slot];
    const u64 need = static_cast<u64>(width) * static_cast<u64>(rows);
    // A slot only grows: a smaller area reuses the larger buffer. The old target is removed before
    // the new one is added, so a slot does not hold two.
    if (row == 0 && a.capacity < need) {
        const int old = a.buffer ? target_with_copy(a.buffer) : -1;
        if (old >= 0) hd_target_remove(old);
        a.buffer = need <= 0xFFFFFFFFu ? hd_target_add(nullptr, need) : nullptr;
        // After a failed allocation the capacity is 0, so the later rows are dropped and the next
        // row 0 tries again.
        a.capacity = a.buffer ? static_cast<u32>(need) : 0;
    }
    if (row == 0) a.row_size = width;
    if (!a.buffer || width != a.row_size ||
        static_cast<u64>(a.capacity) < static_cast<u64>(row + 1) * width)
        return;
    use_shadow();
    const u32 linear = wrapped(v->segment, static_cast<u32>(x + v->offset + y * v->width));
    shadow_to_buffer(linear, a.buffer + static_cast<u64>(row) * width, static_cast<u32>(width));
}
void hd_restore_area_row(const surface_view *v, int x, int y, int slot, int row, int width) {
    if (slot < 0 || slot >= AREA_SLOTS || !hd_scale) return;
    area_slot &a = areas[slot];
    // Applies the same limits as the save, so a row that could not have fitted is not read. The
    // slot keeps its contents and can be restored again.
    if (!a.buffer || row < 0 || width != a.row_size ||
        static_cast<u64>(a.capacity) < static_cast<u64>(row + 1) * width)
        return;
    use_shadow();
    const u32 linear = wrapped(v->segment, static_cast<u32>(x + v->offset + y * v->width));
    buffer_to_shadow(a.buffer + static_cast<u64>(row) * width, linear, static_cast<u32>(width));
}
void hd_add_host_buffer(u8 *pixels, u32 size) {
    if (!pixels || !hd_scale) return;
    const int old = target_with_game(pixels);
    // A buffer registered twice would leave two targets with the same game address; the old one
    // goes first, together with its HD pixels.
    if (old >= 0) hd_target_remove(old);
    hd_target_add(pixels, size);
}
void hd_remove_host_buffer(u8 *pixels) {
    const int t = pixels ? target_with_game(pixels) : -1;
    if (t >= 0) hd_target_remove(t);
}
// Serves both allocation and freeing. Old HD pixels in the surface's memory are dropped, so that
// art from an earlier use does not show up in whatever is placed there next.
void hd_surface_changed(const surface_view *v) {
    if (is_host(v) || v->width < 1 || v->height < 1 || !hd_shadow || hd_unseen) return;
    hd_target &t = hd_targets[0];
    const u64 start = static_cast<u64>(v->segment) * 16 + v->offset;
    if (start >= t.size) return;
    u64 count = static_cast<u64>(v->width) * static_cast<u64>(v->height);
    // A surface that runs past the end of memory is cut to the part inside, which keeps the tag
    // searches and the page loop within the target.
    if (count > t.size - start) count = t.size - start;
    // Without a tag of 1 in the range there is no HD pixel to drop, and the page scan is saved.
    if (!std::memchr(t.tags + start, 1, count)) return;
    hd_clear_range(0, start, count);
    // Takes in the pages that are only partly covered at both ends. These may hold a neighbour's
    // HD pixels, so a page is freed only when no tag in the whole page is set, not just in the
    // surface's part.
    for (u64 p = start / HD_PAGE_BYTES; p <= (start + count - 1) / HD_PAGE_BYTES; ++p) {
        const u64 begin = p * HD_PAGE_BYTES;
        const u64 n = std::min<u64>(HD_PAGE_BYTES, t.size - begin);
        if (t.pages[p] && !std::memchr(t.tags + begin, 1, n)) {
            // Pages must therefore come from malloc or a relative of it, and the pointer is
            // cleared so that the page counts as absent.
            std::free(t.pages[p]);
            t.pages[p] = nullptr;
        }
    }
}
u8 *hd_frame_address(u8 *address) {
    // The address may lie anywhere inside a target; one that belongs to no target comes back as it
    // is.
    const int t = hd_target_by_game(address);
    return t < 0 ? address : hd_targets[t].copy + (address - hd_targets[t].game);
}
void hd_write_frame(int x, int y, const u8 *bytes, u32 count) {
    if (!hd_shadow) return;
    // Rows are 320 bytes, so (10, 2) starts at byte 650; positions past FFFFh wrap within the
    // A000h segment.
    const u32 start = static_cast<u32>(x + 320 * y);
    for (u32 i = 0; i < count; ++i) {
        u8 *d = hd_shadow + wrapped(0xA000, start + i);
        *d = bytes[i];
        hd_mark_written(d, 1);
    }
}
void hd_clear_frame() {
    if (!hd_shadow) return;
    // Clears 512 bytes more than the 64000 of a 320 x 200 picture; the mark below has to cover the
    // same count.
    std::memset(hd_shadow + VGA_FRAME, 0, 64512);
    hd_mark_written(hd_shadow + VGA_FRAME, 64512);
}

void hd_init() {
    // A scale other than 0 means the set-up is done; a second pass would add another target for
    // the DOS memory.
    if (hd_scale) return;
    // Any other value is the default (the start-up check of the settings has said so).
    const int value = settings_hd_scale(std::getenv("KESTU_HD"), std::getenv("KESTU_VERIFY"));
    // A setting of 0 still needs a scale of 1, because 0 stands for "not set up" in the guard
    // above and in the area and buffer operations.
    hd_scale = value ? value : 1;
    hd_scale_squared = hd_scale * hd_scale;
    hd_debug_level =
        static_cast<int>(settings_number(std::getenv("KESTU_HD_DEBUG"), 0, 2147483647L, 0));
    hd_smoothing = value >= 2 && settings_switch(std::getenv("KESTU_HD_SMOOTH"), 0) != 0;
    // Must be the first target added: the surface clean-up uses index 0 as the DOS memory, and the
    // host buffer searches start at 1.
    hd_shadow = hd_target_add(dos_memory, DOS_MEMORY_SIZE);
    // In an unwatched trial the HD side of pointer composing, sprite reduction and surface
    // clean-up is skipped; the 8-bit bytes are still drawn into the shadow.
    hd_unseen = video_unwatched_trial();
    // The flag outlives a reset, so the report is hooked to the exit once per process.
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(hd_report);
    }
}

int hd_presents_itself() {
    // At scale 1 the answer is 0, although the drawing still goes through the shadow.
    return hd_scale >= 2;
}

void hd_renderer_reset() {
    hd_art_reset();
    hd_targets_reset();
    // The slots are only zeroed, since their buffers belong to the target list reset just before.
    // Stale pointers left here would let a later restore read them.
    for (area_slot &a : areas) a = {};
    say_once_again(NOT_A_TARGET);
    hd_placed_pointer = {0, 0, 0, 0, 1, nullptr};
    hd_smoothing = 0;
    hd_debug_level = 0;
}

// ---- the hd renderer alone: data the game reads back -------------------------------------------

namespace {

// The game also draws data with the simple primitives: the world generator fills and plots the
// map's layers (terrain, flags, the scratch layer) as surfaces and then reads them back from its
// memory as tiles. Alone, the hd renderer would leave those bytes unwritten and the generator
// would wait for land that never comes; so off the VGA frame these primitives also write the DOS
// memory, as the 8-bit renderer does. Sprites, glyphs, copies and pictures stay on the shadow
// only, and the VGA frame's DOS memory is never written. (Under tee the vga half writes it.)
bool game_reads_back(const surface_view *v) {
    if (is_host(v)) return false;
    // Tests where the surface starts, not the single pixel, and does so on the linear address:
    // 9000:0000 is read back, while A000:0000 and 9FFF:0010 both give A0000h and are not.
    const u32 at = wrapped(v->segment, v->offset);
    return at < VGA_FRAME || at >= VGA_FRAME + 0x10000;
}
// Turns the HD pass off too, since DOS memory gets plain bytes only. Call it before the matching
// hd_ operation, whose use_shadow then puts both globals back on the shadow.
void use_dos_memory() {
    render8_memory_base = dos_memory;
    render8_hd_pass = 0;
}

void alone_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c) {
    // The view can be passed unmapped, because game_reads_back has already ruled out host
    // surfaces.
    if (game_reads_back(v)) {
        use_dos_memory();
        render8_fill_rectangle(v, x, y, w, h, c);
    }
    hd_fill_rectangle(v, x, y, w, h, c);
}
void alone_set_pixel(const surface_view *v, int x, int y, u8 c) {
    // Writes the byte directly with the same address sum as hd_set_pixel, so DOS memory and shadow
    // change at the same place and the render8 globals need no switching.
    if (game_reads_back(v))
        dos_memory[wrapped(v->segment, static_cast<u32>(x + v->offset + y * v->width))] = c;
    hd_set_pixel(v, x, y, c);
}
void alone_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c) {
    if (game_reads_back(v)) {
        use_dos_memory();
        render8_set_pixel_wrapped(v, x, y, c);
    }
    hd_set_pixel_wrapped(v, x, y, c);
}
void alone_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c) {
    if (game_reads_back(v)) {
        use_dos_memory();
        render8_draw_horizontal_line(v, x1, x2, y, c);
    }
    hd_draw_horizontal_line(v, x1, x2, y, c);
}
void alone_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c) {
    if (game_reads_back(v)) {
        use_dos_memory();
        render8_draw_vertical_line(v, x, y1, y2, c);
    }
    hd_draw_vertical_line(v, x, y1, y2, c);
}

} // namespace

// Entries are matched by position alone. Two neighbours with the same signature, such as the
// horizontal and vertical line, could be swapped without a compile error, so keep the order of
// renderer_ops.
const renderer_ops renderer_hd_ops = {
    "hd",
    alone_fill_rectangle,         // 0
    hd_copy_rectangle,            // 1
    alone_set_pixel,              // 2
    alone_set_pixel_wrapped,      // 3
    hd_get_pixel,                 // 4
    alone_draw_horizontal_line,   // 5
    alone_draw_vertical_line,     // 6
    hd_draw_sprite_op,            // 7
    hd_draw_terrain_tile,         // 8
    hd_draw_glyph,                // 9
    hd_note_sprite_sheet_op,      // 10
    hd_copy_to_vga,               // 11
    hd_replace_color,             // 12
    hd_copy_pixel,                // 13
    hd_copy_block,                // 14
    hd_compose_pointer,           // 15
    hd_place_pointer,             // 16
    hd_load_picture,              // 17
    hd_reduce_pixel,              // 18
    hd_reduce_sprite_pixel,       // 19
    hd_save_area_row,             // 20
    hd_restore_area_row,          // 21
    hd_add_host_buffer,           // 22
    hd_remove_host_buffer,        // 23
    hd_surface_changed,           // 24
    hd_surface_changed,           // 25
    hd_frame_address,             // 26
    hd_write_frame,               // 27
    hd_clear_frame,               // 28
    renderer_dac_set_write_index, // 29
    renderer_dac_write,           // 30
    renderer_dac_set_read_index,  // 31
    renderer_dac_read,            // 32
    renderer_dac_set_palette,     // 33
    hd_init,                      // 34
    hd_presents_itself,           // 35
    hd_present,                   // 36
};

// ---- the host cursor's source image -------------------------------------------------------------

int hd_pointer_factor() {
    // Under the vga renderer the factor is 1 whatever the HD scale says.
    const bool hd_draws =
        renderer_current == &renderer_hd_ops || renderer_current == &renderer_tee_ops;
    return hd_draws && hd_scale >= 2 ? hd_scale : 1;
}

namespace {

// Premultiplied to straight colour, keeping the alpha; 0 when fully transparent.
u32 straight(u32 c) {
    // Each channel is divided by the alpha with rounding: 80404040h has alpha 128 and channels of
    // 64, and (64 * 255 + 64) / 128 gives 128, so the result is 80808080h. The cap at 255 keeps a
    // channel larger than its alpha from spilling into the next one.
    const u32 a = c >> 24;
    if (a == 0) return 0;
    u32 out = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const u32 v = (((c >> shift) & 0xFF) * 255 + a / 2) / a;
        out |= std::min<u32>(v, 255) << shift;
    }
    return out;
}

} // namespace

// Reads a 16 x 16 image of 256 packed bytes and writes 16n x 16n ARGB words, which the caller's
// buffer must have room for. A factor that differs from the current HD scale gives a fully
// transparent image.
void hd_pointer_pixels(u16 segment, u16 offset, int n, u32 *argb) {
    if (n < 1 || n != hd_scale) {
        std::fill(argb, argb + static_cast<std::size_t>(16 * n) * 16 * n, 0u);
        return;
    }
    // Brings the colours in line with the DAC before the loop looks them up.
    hd_palette_update(vga_dac);
    const int side = 16 * n;
    const int f = hd_fade;
    std::vector<u32> words(static_cast<std::size_t>(hd_scale_squared));
    std::vector<u8> colours(static_cast<std::size_t>(hd_scale_squared));
    for (int i = 0; i < 256; ++i) {
        // The byte as the renderer shows it; its HD pixel where the HD pass drew it.
        u8 *address = dos_memory + mem_linear(segment, static_cast<u16>(offset + i));
        // The byte comes from the current renderer's own frame, but the HD pixel is always looked
        // up in the HD copy.
        const u8 byte = *renderer_current->frame_address(address);
        const u8 *copy = hd_frame_address(address);
        const int t = hd_target_by_copy(copy);
        const u64 position = t < 0 ? 0 : static_cast<u64>(copy - hd_targets[t].copy);
        const bool art = t >= 0 && hd_targets[t].tags[position];
        if (art) hd_pixel_read(t, position, words.data(), colours.data());
        // Each source pixel becomes an n x n block. With n = 4 a row is 64 words, and byte 17, at
        // column 1 of row 1, starts at 1 * 4 * 64 + 1 * 4 = 260.
        u32 *block = argb + static_cast<std::size_t>(i / 16) * n * side + (i % 16) * n;
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k) {
                u32 &o = block[r * side + k];
                // Without an HD pixel the whole block has one colour, and byte 255 is the
                // transparent one.
                if (!art) {
                    o = byte == 255 ? 0u : hd_palette[byte];
                    continue;
                }
                const u32 c = words[static_cast<std::size_t>(r * n + k)];
                u32 lit = c;
                // Above 255 there is no fade. Otherwise the colour channels are scaled and the
                // alpha is kept: at 128 a channel of 200 becomes 100.
                if (f <= 255) {
                    lit = c & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8)
                        lit |= ((((c >> shift) & 0xFF) * static_cast<u32>(f)) / 256) << shift;
                }
                // An opaque HD pixel is used as it is. A translucent one over byte 255 has nothing
                // beneath it, so it stays translucent and is converted to straight alpha; over
                // another byte it is blended with that colour and made opaque.
                const u32 a = c >> 24;
                if (a == 255)
                    o = lit;
                else if (byte == 255)
                    o = straight(lit);
                else
                    o = hd_over(lit, hd_palette[byte]) | 0xFF000000u;
            }
    }
}
