// The renderer "tee" (see renderer_tee.h): vga on the DOS memory, then hd on the shadow.
#include "renderer_tee.h"

#include "hd_present.h"
#include "hd_target.h"
#include "present.h"
#include "renderer_hd.h"
#include "renderer_vga.h"
#include "settings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Runs most drawing calls through both renderers with the same arguments and measures how far the
// two drift apart. Where both halves return a value, the caller gets the 8-bit one and
// tee_check_result compares the pair. Presenting is left to hd_present; once that reports a shown
// frame, tee_check_frame holds it against the 8-bit pixels. Both checks add to render_checks,
// which keeps summing until tee_reset clears it, and tee_report prints the sums at exit once
// tee_init has registered it.
render_check_counters render_checks = {0, 0, 0, 0, 0, 0};

namespace {

// Hands the result of the one real read in tee_load_picture to saved_result, which has no other
// way to get it.
i32 saved_picture_result = 0;

// Takes the place of the caller's read callback in the hd half. It ignores both arguments and
// reads nothing, so the picture isn't read a second time and any state behind the real callback
// moves on only once.
i32 saved_result(far_pointer, i32) {
    return saved_picture_result;
}

void tee_fill_rectangle(const surface_view *v, int x, int y, int w, int h, u8 c) {
    vga_fill_rectangle(v, x, y, w, h, c);
    hd_fill_rectangle(v, x, y, w, h, c);
}
void tee_copy_rectangle(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                        int w, int h) {
    vga_copy_rectangle(d, x, y, s, sx, sy, w, h);
    hd_copy_rectangle(d, x, y, s, sx, sy, w, h);
}
void tee_set_pixel(const surface_view *v, int x, int y, u8 c) {
    vga_set_pixel(v, x, y, c);
    hd_set_pixel(v, x, y, c);
}
void tee_set_pixel_wrapped(const surface_view *v, int x, int y, u8 c) {
    vga_set_pixel_wrapped(v, x, y, c);
    hd_set_pixel_wrapped(v, x, y, c);
}
void tee_draw_horizontal_line(const surface_view *v, int x1, int x2, int y, u8 c) {
    vga_draw_horizontal_line(v, x1, x2, y, c);
    hd_draw_horizontal_line(v, x1, x2, y, c);
}
void tee_draw_vertical_line(const surface_view *v, int x, int y1, int y2, u8 c) {
    vga_draw_vertical_line(v, x, y1, y2, c);
    hd_draw_vertical_line(v, x, y1, y2, c);
}
void tee_draw_sprite(const surface_view *v, const sprite_request *r) {
    vga_draw_sprite(v, r);
    hd_draw_sprite_op(v, r);
}
void tee_draw_terrain_tile(const surface_view *v, far_pointer sheet, u8 tile, int x, int y,
                           int scaled, int shift, int behind) {
    vga_draw_terrain_tile(v, sheet, tile, x, y, scaled, shift, behind);
    hd_draw_terrain_tile(v, sheet, tile, x, y, scaled, shift, behind);
}
void tee_draw_glyph(const surface_view *v, far_pointer font, int glyph, int x, int y, int skip,
                    int rows, const u8 map[4]) {
    vga_draw_glyph(v, font, glyph, x, y, skip, rows, map);
    hd_draw_glyph(v, font, glyph, x, y, skip, rows, map);
}
void tee_copy_to_vga(const surface_view *v, int x, int y, int vx, int vy, int w, int h) {
    vga_copy_to_vga(v, x, y, vx, vy, w, h); // a host view: the wide planes' blit, once
    if (v->segment != SURFACE_HOST_SEGMENT) hd_copy_to_vga(v, x, y, vx, vy, w, h);
}
// Both halves must run even though only the 8-bit result is returned, because the hd call also
// changes its own copy.
u32 tee_replace_color(const surface_view *v, int x, int y, int w, int h, u8 o, u8 n) {
    const u32 a = vga_replace_color(v, x, y, w, h, o, n);
    const u32 b = hd_replace_color(v, x, y, w, h, o, n);
    tee_check_result("the last pixel replace_color read", static_cast<i32>(a), static_cast<i32>(b));
    return a;
}
void tee_copy_pixel(const surface_view *d, u32 di, const surface_view *s, u32 si) {
    vga_copy_pixel(d, di, s, si);
    hd_copy_pixel(d, di, s, si);
}
void tee_copy_block(const surface_view *d, const surface_view *s, int width, int rows) {
    vga_copy_block(d, s, width, rows);
    hd_copy_block(d, s, width, rows);
}
u8 tee_compose_pointer(const surface_view *d, const surface_view *b, const surface_view *i) {
    const u8 a = vga_compose_pointer(d, b, i);
    const u8 h = hd_compose_pointer(d, b, i);
    tee_check_result("the pointer's last pixel composed", a, h);
    return a;
}
// The callback's read is itself the 8-bit half here, so there is no vga call. It must come before
// hd_load_picture, since saved_result gives back whatever saved_picture_result holds at that
// moment.
i32 tee_load_picture(const surface_view *v, int x, int y, int width, int height, const char *name,
                     picture_read_callback read, i32 user) {
    // The cast keeps the offset within 16 bits, so it wraps inside the segment: with width 320 and
    // offset 0, x 10 and y 2 give 650, while x 0 and y 205 give 65600, which becomes 64.
    const u16 off = static_cast<u16>(x + v->offset + y * v->width);
    saved_picture_result = read(far_make(v->segment, off), user);
    hd_load_picture(v, x, y, width, height, name, saved_result, user);
    return saved_picture_result;
}
void tee_reduce_pixel(const surface_view *d, int x, int y, const surface_view *s, int sx, int sy,
                      int l, int t, int r, int b) {
    vga_reduce_pixel(d, x, y, s, sx, sy, l, t, r, b);
    hd_reduce_pixel(d, x, y, s, sx, sy, l, t, r, b);
}
void tee_reduce_sprite_pixel(const surface_view *d, int x, int y, const surface_view *a,
                             const surface_view *b, int sx, int sy, int l, int t, int r,
                             int bottom) {
    vga_reduce_sprite_pixel(d, x, y, a, b, sx, sy, l, t, r, bottom);
    hd_reduce_sprite_pixel(d, x, y, a, b, sx, sy, l, t, r, bottom);
}
u8 *tee_frame_address(u8 *address) {
    return address; // the DOS memory is current
}
void tee_write_frame(int x, int y, const u8 *bytes, u32 count) {
    vga_write_frame(x, y, bytes, count);
    hd_write_frame(x, y, bytes, count);
}
void tee_clear_frame() {
    vga_clear_frame();
    hd_clear_frame();
}
// While the whole program runs as x86 code nothing draws through the renderer: the program
// writes the DOS frame itself and the HD shadow never hears of it. The rows that differ are
// taken over before the HD present, so the window shows what the program drew.
void tee_take_frame_from_dos(const u8 *pixels, int width, int height, int pitch) {
    const u8 *shadow = hd_frame_address(const_cast<u8 *>(pixels));
    // Getting the same address back means there is no separate shadow to bring up to date, and
    // comparing the frame with itself would find nothing.
    if (shadow == pixels) return;
    for (int y = 0; y < height; ++y) {
        const u8 *row = pixels + static_cast<std::ptrdiff_t>(y) * pitch;
        // Only width bytes are compared, though rows lie pitch bytes apart in both buffers. A row
        // with one differing byte is written whole; rows that match are not written to the shadow
        // at all.
        if (std::memcmp(shadow + static_cast<std::ptrdiff_t>(y) * pitch, row,
                        static_cast<std::size_t>(width)) != 0)
            hd_write_frame(0, y, row, static_cast<u32>(width));
    }
}

int tee_present(const u8 *pixels, int width, int height, int pitch, const u8 *pointer_image,
                int pointer_x, int pointer_y, const u8 dac[768]) {
    // The take-over has to come before hd_present, or the window would show the shadow as it was
    // before the program's own writes. It applies only to frames 320 wide with no padding between
    // rows.
    if (cpu.whole_program_x86 && width == 320 && pitch == 320)
        tee_take_frame_from_dos(pixels, width, height, pitch);
    // The raise and the later decrement must stay paired around hd_present; a return placed
    // between them would leave the count raised for good.
    ++present_frame_readers; // the check reads the composed frame
    const int shown =
        hd_present(pixels, width, height, pitch, pointer_image, pointer_x, pointer_y, dac);
    --present_frame_readers;
    if (shown) tee_check_frame(pixels, width, height, pitch, pointer_image, pointer_x, pointer_y);
    return shown;
}

} // namespace

// Equal results leave no trace. A difference is counted at any debug level, but the message needs
// a nonzero level.
void tee_check_result(const char *what, long vga_result, long hd_result) {
    if (vga_result == hd_result) return;
    // The post-increment yields the count before this difference, so values 0 to 19 print and the
    // twenty-first difference onwards is only counted.
    const unsigned long before = render_checks.results_differing++;
    if (before < 20 && hd_debug_level != 0)
        std::fprintf(stderr, "render check: %s: the 8-bit renderer's %ld, the HD renderer's %ld\n",
                     what, vga_result, hd_result);
}

// Makes two separate comparisons for each 8-bit pixel: its colour number against the present's
// 8-bit copy, and its palette colour against one sample of the enlarged frame. A pixel can fail
// either one or both.
void tee_check_frame(const u8 *pixels, int width, int height, int pitch, const u8 *pointer_image,
                     int pointer_x, int pointer_y) {
    int cw = 0, ch = 0;
    const u8 *copy8 = hd_present_copy8(&cw, &ch);
    // Without both composed buffers at exactly this size the indexes below would not line up, so
    // such a frame is skipped and not counted as checked.
    if (!copy8 || !hd_frame.argb || cw != width || ch != height || hd_frame.width != width ||
        hd_frame.height != height)
        return;
    ++render_checks.frames_checked;
    if (height <= 0) return;
    const int n = hd_frame.scale;
    const int stride = n * width;
    unsigned long numbers = 0, colours = 0;
    // The box starts inside out, so the first differing pixel sets all four edges through min and
    // max.
    int x0 = width, y0 = height, x1 = -1, y1 = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            u8 v = pixels[static_cast<std::ptrdiff_t>(y) * pitch + x];
            const int px = x - pointer_x, py = y - pointer_y;
            // The pointer is laid over the expected pixel because the frame being checked was
            // composed with it. Its image is 16 by 16 and 255 marks a see-through pixel. A pointer
            // partly off the left edge works too: at pointer_x -4, screen x 0 takes image column
            // 4.
            if (pointer_image && px >= 0 && py >= 0 && px < 16 && py < 16 &&
                pointer_image[py * 16 + px] != 255)
                v = pointer_image[py * 16 + px];
            const bool number = v != copy8[static_cast<std::size_t>(y) * width + x];
            // Samples the middle of the n by n block that stands for this pixel. With n 3 and
            // width 320 the stride is 960, so x 2, y 1 reads row 4, column 7, which is index 3847.
            // For an even n this is the pixel just right of and below the exact middle.
            const u32 centre =
                hd_frame.argb[static_cast<std::size_t>(y * n + n / 2) * stride + x * n + n / 2];
            const bool colour = hd_palette[v] != centre;
            numbers += number;
            colours += colour;
            if (number || colour) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        }
    // A frame adds one to number_frames however many pixels differ, while the pixel sum grows by
    // all of them; colours are counted the same way below.
    if (numbers) {
        ++render_checks.number_frames;
        render_checks.number_pixels += numbers;
    }
    if (colours) {
        ++render_checks.colour_frames;
        render_checks.colour_pixels += colours;
    }
    // Differing numbers are reported from level 1. A frame where only colours differ needs level
    // 2, so level 1 stays quiet about it.
    if ((numbers && hd_debug_level != 0) || (!numbers && colours && hd_debug_level >= 2))
        std::fprintf(stderr,
                     "render check: frame %lu: %lu colour numbers, %lu colours differ, in "
                     "(%d,%d)-(%d,%d)\n",
                     render_checks.frames_checked, numbers, colours, x0, y0, x1, y1);
}

void tee_report() {
    // The two variables count by being set, not by their value, so KESTU_HD_CHECK=0 also brings
    // the report.
    if (hd_debug_level == 0 && !std::getenv("KESTU_HD_CHECK") && !std::getenv("KESTU_HD_REPORT"))
        return;
    std::fprintf(stderr,
                 "render check: %lu frames checked, %lu with colour numbers differing from the "
                 "8-bit renderer's (%lu pixels), %lu whose HD frame downscaled differs (%lu "
                 "pixels), %lu results differing\n",
                 render_checks.frames_checked, render_checks.number_frames,
                 render_checks.number_pixels, render_checks.colour_frames,
                 render_checks.colour_pixels, render_checks.results_differing);
}

void tee_reset() {
    render_checks = {0, 0, 0, 0, 0, 0};
}

void tee_init() {
    // Has to be read before hd_init, as it records whether hd_scale was still 0 on entry.
    const bool first = hd_scale == 0;
    hd_init();
    hd_debug_level =
        static_cast<int>(settings_number(std::getenv("KESTU_HD_DEBUG"), 0, 2147483647L, 0));
    // Outlives a reset of the renderer: if hd_scale is 0 again at a later init, the report is
    // still registered once and prints once.
    static bool registered = false;
    if (first && !registered) {
        registered = true;
        std::atexit(tee_report);
    }
}

namespace {
// At a scale of 0 or 1 the answer is no, so the tee claims the present only when the picture is
// really enlarged.
int tee_presents_itself() {
    return hd_scale >= 2;
}
} // namespace

// The entries are matched to renderer_ops by position, so their order must follow that struct; the
// numbers on the right help to check it. Pixel reads come from the vga side alone, which keeps the
// program working from 8-bit values. Sprite sheet notes, pointer placing, saved areas, host
// buffers and surface changes go straight to the hd functions, with no vga call beside them.
const renderer_ops renderer_tee_ops = {
    "tee",
    tee_fill_rectangle,           // 0
    tee_copy_rectangle,           // 1
    tee_set_pixel,                // 2
    tee_set_pixel_wrapped,        // 3
    vga_get_pixel,                // 4
    tee_draw_horizontal_line,     // 5
    tee_draw_vertical_line,       // 6
    tee_draw_sprite,              // 7
    tee_draw_terrain_tile,        // 8
    tee_draw_glyph,               // 9
    hd_note_sprite_sheet_op,      // 10
    tee_copy_to_vga,              // 11
    tee_replace_color,            // 12
    tee_copy_pixel,               // 13
    tee_copy_block,               // 14
    tee_compose_pointer,          // 15
    hd_place_pointer,             // 16
    tee_load_picture,             // 17
    tee_reduce_pixel,             // 18
    tee_reduce_sprite_pixel,      // 19
    hd_save_area_row,             // 20
    hd_restore_area_row,          // 21
    hd_add_host_buffer,           // 22
    hd_remove_host_buffer,        // 23
    hd_surface_changed,           // 24
    hd_surface_changed,           // 25
    tee_frame_address,            // 26
    tee_write_frame,              // 27
    tee_clear_frame,              // 28
    renderer_dac_set_write_index, // 29
    renderer_dac_write,           // 30
    renderer_dac_set_read_index,  // 31
    renderer_dac_read,            // 32
    renderer_dac_set_palette,     // 33
    tee_init,                     // 34
    tee_presents_itself,          // 35
    tee_present,                  // 36
};
