// The renderer "vga": 8-bit pixels into the emulated DOS memory (and host buffers), exactly as
// the game's own code draws them. It never shows the frame itself: the platform's 8-bit
// present converts A000:0000 through the DAC.
#include "renderer_vga.h"
#include "draw8.h"
#include "renderer.h"

#include <cstring>

// Carries out the renderer operations on 8-bit pixels that live either in the emulated DOS memory,
// addressed by segment and offset, or in a host buffer. Most drawing calls first point the shared
// render8 state at the DOS memory and then hand over to the matching render8 routine; single
// pixels, block copies and whole-frame writes work on the bytes directly. The pointer is not drawn
// here: its place and image are recorded in placed_pointer. The table at the end binds the
// functions to their slots by position, and the slots for host buffers, surfaces and saved areas
// do nothing.
placed_pointer_record placed_pointer = {0, 0, 0, 0, 1, nullptr};

namespace {

// The render8 routines find their memory and their pass through these two globals, so both are set
// afresh before each drawing call; a value left over from an HD pass would send the pixels
// elsewhere.
void use_dos_memory() {
    render8_memory_base = dos_memory;
    render8_hd_pass = 0;
}

// A host view is marked by one reserved segment value and reaches its pixels through a plain
// pointer; for other views the segment is a real DOS segment.
bool is_host(const surface_view *v) {
    return v->segment == SURFACE_HOST_SEGMENT;
}

// The offset is cut to 16 bits before it is added, so it wraps inside its segment as in real mode:
// A000h with 10005h gives A0005h, not B0005h.
u32 wrapped(u16 segment, u32 offset) {
    return static_cast<u32>(segment) * 16 + static_cast<u16>(offset);
}

} // namespace

void vga_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c) {
    use_dos_memory();
    render8_fill_rectangle(v, x, y, w, h, c);
}
void vga_copy_rectangle(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                        int w, int h) {
    use_dos_memory();
    render8_copy_rectangle(d, x, y, s, sx, sy, w, h);
}
void vga_set_pixel(const surface_view *v, int x, int y, u8 c) {
    use_dos_memory();
    if (is_host(v)) {
        // Host pixels are clipped, since a position outside would leave the buffer. The DOS branch
        // below relies on the 16-bit wrap instead.
        if (!v->pixels || x < 0 || y < 0 || x >= v->width || y >= v->height) return;
        v->pixels[static_cast<std::ptrdiff_t>(y) * v->pitch + x] = c;
        return;
    }
    // Rows are width bytes apart here, where host rows are pitch bytes apart. Nothing is clipped:
    // x = -1 on row 1 lands on the last pixel of row 0.
    dos_memory[wrapped(v->segment, static_cast<u32>(x + v->offset + y * v->width))] = c;
}
void vga_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c) {
    use_dos_memory();
    render8_set_pixel_wrapped(v, x, y, c);
}
u8 vga_get_pixel(const surface_view *v, int x, int y) {
    if (is_host(v)) {
        // A read outside a host buffer answers 0, which the caller cannot tell from a pixel of
        // colour 0.
        if (!v->pixels || x < 0 || y < 0 || x >= v->width || y >= v->height) return 0;
        return v->pixels[static_cast<std::ptrdiff_t>(y) * v->pitch + x];
    }
    return dos_memory[wrapped(v->segment, static_cast<u32>(x + v->offset + y * v->width))];
}
void vga_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c) {
    use_dos_memory();
    render8_draw_horizontal_line(v, x1, x2, y, c);
}
void vga_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c) {
    use_dos_memory();
    render8_draw_vertical_line(v, x, y1, y2, c);
}
void vga_draw_sprite(const surface_view *v, const sprite_request *r) {
    use_dos_memory();
    render8_draw_sprite(v, r);
}
void vga_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                           int scaled, int shift, int behind) {
    use_dos_memory();
    render8_draw_terrain_tile(v, sheet, tile, x, y, scaled, shift, behind);
}
void vga_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                    int rows, const u8 map[4]) {
    use_dos_memory();
    render8_draw_glyph(v, font, glyph, x, y, skip, rows, map);
}
void vga_note_sprite_sheet(far_pointer, const char *) {}
void vga_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int w, int h) {
    use_dos_memory();
    render8_copy_to_vga(v, x, y, vx, vy, w, h);
}
u32 vga_replace_color(const surface_view *v, int x, int y, int w, int h, u8 o, u8 n) {
    use_dos_memory();
    return render8_replace_color(v, x, y, w, h, o, n);
}
// di and si are added to the offsets of their views and the sums wrap at 16 bits. Both views are
// taken as DOS memory.
void vga_copy_pixel(const surface_view *d, u32 di, const surface_view *s, u32 si) {
    dos_memory[wrapped(d->segment, d->offset + di)] =
        dos_memory[wrapped(s->segment, s->offset + si)];
}
// Copies forward one byte at a time, so a row that passes the end of its segment goes on at the
// segment's start. When the destination lies one byte after the source, the first byte spreads
// along the whole row; a memmove would change that.
void vga_copy_block(const surface_view *d, const surface_view *s, int width, int rows) {
    if (rows == 0) return;
    // The width counts as an unsigned 16-bit number, so -1 means 65535 bytes.
    const u32 count = static_cast<u16>(width);
    u32 d_off = d->offset, s_off = s->offset;
    for (int r = 0; r < rows; ++r) {
        for (u32 i = 0; i < count; ++i)
            dos_memory[wrapped(d->segment, d_off + i)] = dos_memory[wrapped(s->segment, s_off + i)];
        // Each side steps by the width of its own view, not by the width copied.
        d_off = static_cast<u16>(d_off + d->width);
        s_off = static_cast<u16>(s_off + s->width);
    }
}
u8 vga_compose_pointer(const surface_view *d, const surface_view *b, const surface_view *i) {
    use_dos_memory();
    return render8_compose_pointer(d, b, i);
}
void vga_place_pointer(int x, int y, int width, int height, const surface_view *image) {
    placed_pointer.x = x;
    placed_pointer.y = y;
    placed_pointer.stride = 1;
    // Without an image the pointer gets size 0 and no pixels, but its position is still updated.
    if (!image) {
        placed_pointer.width = placed_pointer.height = 0;
        placed_pointer.image = nullptr;
        return;
    }
    placed_pointer.width = width;
    placed_pointer.height = height;
    // Just the address is kept, so the image's memory must stay valid while the pointer is placed.
    placed_pointer.image =
        is_host(image) ? image->pixels : dos_memory + wrapped(image->segment, image->offset);
    if (!placed_pointer.image) placed_pointer.width = placed_pointer.height = 0;
}
i32 vga_load_picture(const surface_view *v, int x, int y, int, int, const char *,
                     picture_read_callback read, i32 user) {
    // The callback receives the far address of the picture's first pixel and its answer is handed
    // back unchanged; size and name play no part.
    const u16 off = static_cast<u16>(x + v->offset + y * v->width);
    return read(far_make(v->segment, off), user);
}
void vga_reduce_pixel(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                      int l, int t, int r, int b) {
    use_dos_memory();
    render8_reduce_pixel(d, x, y, s, sx, sy, l, t, r, b);
}
void vga_reduce_sprite_pixel(const surface_view *d, int x, int y, const surface_view *a,
                             const surface_view *b, int sx, int sy, int l, int t, int r,
                             int bottom) {
    use_dos_memory();
    render8_reduce_sprite_pixel(d, x, y, a, b, sx, sy, l, t, r, bottom);
}
void vga_save_area_row(const surface_view *, int, int, int, int, int, int) {}
void vga_restore_area_row(const surface_view *, int, int, int, int, int) {}
void vga_add_host_buffer(u8 *, u32) {}
void vga_remove_host_buffer(u8 *) {}
void vga_surface_allocated(const surface_view *) {}
void vga_surface_freed(const surface_view *) {}
u8 *vga_frame_address(u8 *address) {
    return address;
}
void vga_write_frame(int x, int y, const u8 *bytes, u32 count) {
    // The bytes run on across row ends: x = 10, y = 2 starts at offset 650, and 320 bytes from
    // there end in row 3.
    const u32 start = static_cast<u32>(x + 320 * y);
    for (u32 i = 0; i < count; ++i) dos_memory[wrapped(0xA000, start + i)] = bytes[i];
}
void vga_clear_frame() {
    // 64512 is FC00h, 512 bytes more than the 64000 of a 320 x 200 frame.
    std::memset(dos_memory + 0xA0000, 0, 64512);
}
void vga_init() {}
int vga_presents_itself() {
    return 0;
}
int vga_present(const u8 *, int, int, int, const u8 *, int, int, const u8 *) {
    return 0;
}

// The entries are matched by position. Neighbours such as 24 and 25 have the same signature, so
// the compiler would accept them swapped; keep the order of renderer_ops.
const renderer_ops renderer_vga_ops = {
    "vga",
    vga_fill_rectangle,           // 0
    vga_copy_rectangle,           // 1
    vga_set_pixel,                // 2
    vga_set_pixel_wrapped,        // 3
    vga_get_pixel,                // 4
    vga_draw_horizontal_line,     // 5
    vga_draw_vertical_line,       // 6
    vga_draw_sprite,              // 7
    vga_draw_terrain_tile,        // 8
    vga_draw_glyph,               // 9
    vga_note_sprite_sheet,        // 10
    vga_copy_to_vga,              // 11
    vga_replace_color,            // 12
    vga_copy_pixel,               // 13
    vga_copy_block,               // 14
    vga_compose_pointer,          // 15
    vga_place_pointer,            // 16
    vga_load_picture,             // 17
    vga_reduce_pixel,             // 18
    vga_reduce_sprite_pixel,      // 19
    vga_save_area_row,            // 20
    vga_restore_area_row,         // 21
    vga_add_host_buffer,          // 22
    vga_remove_host_buffer,       // 23
    vga_surface_allocated,        // 24
    vga_surface_freed,            // 25
    vga_frame_address,            // 26
    vga_write_frame,              // 27
    vga_clear_frame,              // 28
    renderer_dac_set_write_index, // 29
    renderer_dac_write,           // 30
    renderer_dac_set_read_index,  // 31
    renderer_dac_read,            // 32
    renderer_dac_set_palette,     // 33
    vga_init,                     // 34
    vga_presents_itself,          // 35
    vga_present,                  // 36
};
