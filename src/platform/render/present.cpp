// The video present: the emulated screen into the host window.
#include "present.h"

#include "asset_pack.h"
#include "bios.h"
#include "hd_present.h"
#include "host_files.h"
#include "input.h"
#include "mpeg_video.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"
#include "screen_needs.h"
#include "script.h"
#include "settings.h"
#include "video_picture.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns the emulated 320 x 200 screen, or the larger plane of the wide map mode, into a picture in
// the host window. video_present picks the path: a video, a renderer that presents itself, the
// resizable window or the fixed one. The resizable path runs through present_upload_frame, which
// converts changed pixels with present_palette, and then present_draw, which places the picture,
// fills its sides and swaps. The eight-bit state remembers the last upload so that the next can be
// compared with it, and the current record lends the shown texture and its pixels to the drawing
// helpers.
present_rectangle present_game_rectangle = {0, 0, 0, 0};
int present_sides_flag = 0;
// Non-zero makes the next present_upload_frame convert and draw everything instead of comparing
// rows. It is raised where the comparison of bytes would miss a change, such as a new palette, and
// cleared once a full conversion is done.
int present_full_refresh = 1;
int present_last_was_hd = 0;
present_rectangle present_upload_rectangles[PRESENT_MAX_RECTANGLES];
int present_upload_rectangle_count = 0;
// Goes up once per upload that reached the texture, however many rectangles it had; an unchanged
// frame leaves it alone.
u32 present_upload_count = 0;
u32 present_palette[256];

// Returns null with both sizes 0 when the file can't be read or decoded or the texture can't be
// made, so the sizes are only non-zero together with a texture. The caller owns the texture and
// destroys it.
SDL_Texture *present_sidebar_load(SDL_Renderer *renderer, const char *path, int *width,
                                  int *height) {
    *width = *height = 0;
    std::size_t size = 0;
    u8 *data = host_read_file(host_open_regular(path, "rb"), &size);
    if (!data) return nullptr;
    unsigned w = 0, h = 0;
    u8 *rgba = asset_decode_rgba(data, size, path, &w, &h);
    std::free(data);
    if (!rgba) return nullptr;
    // On a little-endian host ABGR8888 lies in memory as R, G, B, A, the byte order of the decoded
    // image, so no conversion is needed.
    SDL_Texture *t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC,
                                       static_cast<int>(w), static_cast<int>(h));
    if (t) {
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        SDL_UpdateTexture(t, nullptr, rgba, static_cast<int>(w) * 4);
        *width = static_cast<int>(w);
        *height = static_cast<int>(h);
    }
    std::free(rgba);
    return t;
}

namespace {

constexpr int FRAME_W = 320, FRAME_H = 200;
constexpr u32 VGA_FRAME = 0xA0000;
// The BIOS data area's video mode byte (int 10h function 00h keeps it).

u8 frame_copy[FRAME_W * FRAME_H];

// The 8-bit present's state.
struct eight_bit_state {
    SDL_Texture *texture = nullptr;
    int width = 0, height = 0; // texture and buffers
    // The previous bytes converted through the palette, one pixel each. The two buffers must
    // change together: a byte updated in previous without its colour here would never be seen as
    // different again.
    std::vector<u32> argb;
    std::vector<u8> previous;
    // The sizes of the last upload that went through, 0 before the first one. A difference in
    // either the game size or the output size rules out an incremental upload.
    int last_game_w = 0, last_game_h = 0;
    int last_output_w = 0, last_output_h = 0;
} eight;

// The texture present_draw shows.
struct game_texture_state {
    // Borrowed, either from the eight-bit state or from the caller of present_set_game_texture, so
    // it is dropped here but never destroyed through this record.
    SDL_Texture *texture = nullptr;
    int scale = 1;
    const u32 *argb = nullptr;
    int width = 0, height = 0; // game size
} current;

SDL_Texture *blur_texture = nullptr;
SDL_Texture *edge_texture = nullptr; // the 320 x 200 frame with the pointer overlay drawn in
std::vector<u32> edge_pixels;
std::vector<u32> classic_pixels; // the non-resizable path's conversion

struct sidebar_state {
    SDL_Texture *texture = nullptr;
    std::string name;
    // Set even when no picture was found, so that a screen without one doesn't cause a file lookup
    // at each draw.
    bool looked = false;
    int width = 0, height = 0;
} sidebar;

std::vector<u32> shot_pixels;
int shot_w = 0, shot_h = 0;

// The wide frame's host copy.
std::vector<u8> wide_buffer;
int wide_w = 0, wide_h = 0;
// The rows that hold the pointer drawn last, with last below first for none. present_wide copies
// them again from the plane to wipe the old pointer.
int wide_pointer_first = 0, wide_pointer_last = -1;

// Game data the present reads in the wide frame (the mouse module's pointer).
constexpr u16 POINTER_IMAGE = 0x06D4;
constexpr u16 POINTER_HOT_X = 0x262C;
constexpr u16 POINTER_HOT_Y = 0x262E;
constexpr u16 POINTER_HIDDEN = 0xA899; // bit 7

bool window_shots_enabled() {
    static int state = -1;
    if (state < 0) state = std::getenv("KESTU_WINDOW_SHOTS") ? 1 : 0;
    return state == 1;
}

} // namespace

// False only when the dummy driver runs with neither window shots nor its frame-saving hint.
// Drawing is then skipped, while sizes and the 8-bit copies are still kept up to date.
bool present_window_seen() {
    if (window_shots_enabled()) return true;
    const char *driver = SDL_GetCurrentVideoDriver();
    return !driver || std::strcmp(driver, "dummy") != 0 ||
           SDL_GetHintBoolean("SDL_VIDEO_DUMMY_SAVE_FRAMES", SDL_FALSE);
}

int present_frame_readers = 0;

bool present_frame_read() {
    return present_frame_readers > 0 || present_window_seen();
}

namespace {

void output_size(int *w, int *h) {
    *w = *h = 0;
    if (host_renderer) SDL_GetRendererOutputSize(host_renderer, w, h);
}

void rebuild_palette() {
    for (int i = 0; i < 256; ++i) {
        u32 c[3];
        for (int k = 0; k < 3; ++k) {
            const u32 v = vga_dac[3 * i + k];
            // Widens a 6-bit DAC level to 8 bits by repeating its top bits at the bottom, so that
            // full level stays full: 63 gives 252 + 3 = 255, 32 gives 128 + 2 = 130, and 0 stays
            // 0.
            c[k] = ((v << 2) | (v >> 4)) & 0xFF;
        }
        present_palette[i] = 0xFF000000u | (c[0] << 16) | (c[1] << 8) | c[2];
    }
}

// Paints the pointer overlay (every byte, rows of 16) into a 320 x 200 8-bit frame.
void paint_overlay8(u8 *frame) {
    const placed_pointer_record &p = placed_pointer;
    // The image is the 16 x 16 block under the pointer: nothing beyond it is read.
    const int rows = std::min(p.height, 16), columns = std::min(p.width, 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int x = p.x + c, y = p.y + r;
            // Clipped pixel by pixel, so a pointer that hangs over an edge, even at a negative
            // position, loses only the part outside.
            if (x < 0 || y < 0 || x >= FRAME_W || y >= FRAME_H) continue;
            frame[y * FRAME_W + x] = p.image[r * 16 + c];
        }
}

// The same overlay for a frame that is already converted. It takes its colours from
// present_palette, so the palette must have been rebuilt first.
void paint_overlay32(u32 *frame) {
    const placed_pointer_record &p = placed_pointer;
    // The image is the 16 x 16 block under the pointer: nothing beyond it is read.
    const int rows = std::min(p.height, 16), columns = std::min(p.width, 16);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int x = p.x + c, y = p.y + r;
            if (x < 0 || y < 0 || x >= FRAME_W || y >= FRAME_H) continue;
            frame[y * FRAME_W + x] = present_palette[p.image[r * 16 + c]];
        }
}

// The overlay is for the time mouse_away is set, while the wide paths draw the game's own pointer
// only when it is clear; the two don't meet in one frame. A host cursor in use also rules the
// overlay out.
bool overlay_wanted() {
    return mouse_away && !host_cursor_in_use() && placed_pointer.image &&
           placed_pointer.width > 0 && placed_pointer.height > 0;
}

void fill_rect(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return;
    const SDL_Rect r{x, y, w, h};
    SDL_RenderFillRect(host_renderer, &r);
}

// One pixel per game pixel of the current game texture: the centre of each scale block.
u32 picture_pixel(int x, int y) {
    // Needs current.argb, and current.width as set by present_draw. At scale 4 and width 320, game
    // pixel (2, 1) is read from row 1 * 4 + 2 = 6 and column 2 * 4 + 2 = 10 of rows 1280 pixels
    // long.
    const int s = current.scale;
    const int stride = current.width * s;
    return current.argb[(y * s + s / 2) * stride + x * s + s / 2];
}

// Takes the larger of the two ratios, so the picture covers the whole output and is cropped evenly
// where it is too long. A 24 x 18 grid on 1920 x 1080 gets factor 80, becomes 1920 x 1440 and
// starts at y = -180. Adding 0.999 rounds up, so that no uncovered line is left at an edge.
void cover_fit(int ow, int oh, int pw, int ph, SDL_Rect *r) {
    const double f = std::max(static_cast<double>(ow) / pw, static_cast<double>(oh) / ph);
    r->w = static_cast<int>(f * pw + 0.999);
    r->h = static_cast<int>(f * ph + 0.999);
    r->x = (ow - r->w) / 2;
    r->y = (oh - r->h) / 2;
}

// Shrinks the picture to 24 x 18 averages, smooths them and lets the linear texture filter stretch
// them over the whole output. The picture itself is copied on top afterwards by present_draw.
void fill_blur(int ow, int oh) {
    constexpr int GW = 24, GH = 18;
    double grid[GH][GW][3];
    for (int r = 0; r < GH; ++r)
        for (int c = 0; c < GW; ++c) {
            // 320 doesn't divide by 24, so the cells differ in width: they start at 0, 13, 26, 40.
            // Each ends where its neighbour begins, so every game pixel counts in exactly one
            // cell.
            const int x0 = c * FRAME_W / GW, x1 = (c + 1) * FRAME_W / GW;
            const int y0 = r * FRAME_H / GH, y1 = (r + 1) * FRAME_H / GH;
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const u32 p = picture_pixel(x, y);
                    sum[0] += (p >> 16) & 0xFF;
                    sum[1] += (p >> 8) & 0xFF;
                    sum[2] += p & 0xFF;
                    ++n;
                }
            for (int k = 0; k < 3; ++k) grid[r][c][k] = n ? sum[k] / n : 0;
        }
    for (int pass = 0; pass < 2; ++pass) {
        // The averages go to a second grid, since writing them in place would feed already
        // smoothed cells into their neighbours.
        double next[GH][GW][3];
        for (int r = 0; r < GH; ++r)
            for (int c = 0; c < GW; ++c) {
                double sum[3] = {0, 0, 0};
                int n = 0;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc) {
                        const int rr = r + dr, cc = c + dc;
                        if (rr < 0 || cc < 0 || rr >= GH || cc >= GW) continue;
                        for (int k = 0; k < 3; ++k) sum[k] += grid[rr][cc][k];
                        ++n;
                    }
                // Divides by the cells really found, 9 inside, 6 at a border and 4 in a corner, so
                // the borders don't turn darker.
                for (int k = 0; k < 3; ++k) next[r][c][k] = sum[k] / n;
            }
        std::memcpy(grid, next, sizeof grid);
    }
    u32 pixels[GW * GH];
    for (int r = 0; r < GH; ++r)
        for (int c = 0; c < GW; ++c)
            pixels[r * GW + c] = 0xFF000000u | (static_cast<u32>(grid[r][c][0]) << 16) |
                                 (static_cast<u32>(grid[r][c][1]) << 8) |
                                 static_cast<u32>(grid[r][c][2]);
    if (!blur_texture) {
        blur_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STREAMING, GW, GH);
        if (blur_texture) SDL_SetTextureScaleMode(blur_texture, SDL_ScaleModeLinear);
    }
    if (!blur_texture) return;
    SDL_UpdateTexture(blur_texture, nullptr, pixels, GW * 4);
    SDL_Rect r;
    cover_fit(ow, oh, GW, GH, &r);
    SDL_RenderCopy(host_renderer, blur_texture, nullptr, &r);
    SDL_SetRenderDrawBlendMode(host_renderer, SDL_BLENDMODE_BLEND);
    // Black at alpha 64 of 255 takes a quarter of the brightness away: a level of 200 ends near
    // 150.
    SDL_SetRenderDrawColor(host_renderer, 0, 0, 0, 64);
    SDL_RenderFillRect(host_renderer, nullptr);
    // Put back so that later fills replace what is there instead of mixing with it.
    SDL_SetRenderDrawBlendMode(host_renderer, SDL_BLENDMODE_NONE);
}

// Finds the commonest colour in two passes: the first counts coarse colour groups, the second
// averages the full colours of the winning group, so the fill isn't limited to the coarse steps.
void fill_dominant() {
    static u16 counts[32768];
    std::memset(counts, 0, sizeof counts);
    int leader = -1;
    for (int y = 0; y < FRAME_H; ++y)
        for (int x = 0; x < FRAME_W; ++x) {
            const u32 p = picture_pixel(x, y);
            // Keeps the top 5 bits of each channel as one 15-bit group number: FF8040h gives 7C00h
            // + 0200h + 0008h = 7E08h. The second pass must use the same formula to find the group
            // again.
            const int c =
                static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
            // Compared before the count goes up, so a group that draws level and gets one more
            // pixel takes the lead. Of groups that end equal, the one that reached the count first
            // wins. The 64000 pixels of a frame fit the 16-bit counts.
            if (leader < 0 || counts[c] >= counts[leader]) leader = c;
            if (counts[c] < 65535) ++counts[c];
        }
    unsigned long long sum[3] = {0, 0, 0}, n = 0;
    for (int y = 0; y < FRAME_H; ++y)
        for (int x = 0; x < FRAME_W; ++x) {
            const u32 p = picture_pixel(x, y);
            const int c =
                static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
            if (c != leader) continue;
            sum[0] += (p >> 16) & 0xFF;
            sum[1] += (p >> 8) & 0xFF;
            sum[2] += p & 0xFF;
            ++n;
        }
    if (n == 0) return;
    SDL_SetRenderDrawColor(host_renderer, static_cast<u8>(sum[0] / n), static_cast<u8>(sum[1] / n),
                           static_cast<u8>(sum[2] / n), 255);
    SDL_RenderClear(host_renderer);
}

// Fills the space beside the picture with its own outermost 16 game pixels, repeated outwards
// until the output's edge is reached. The strips are as long as the picture's side, so the corners
// outside it are left as they were.
void fill_edges(const SDL_Rect &rect, int ow, int oh) {
    SDL_Texture *source = current.texture;
    int s = current.scale;
    const placed_pointer_record &p = placed_pointer;
    // The painted copy is needed only when the overlay reaches into one of the 16-pixel border
    // strips read below. It also needs the 8-bit texture, whose buffer has one pixel per game
    // pixel.
    if (current.texture == eight.texture && overlay_wanted() &&
        (p.x < 16 || p.y < 16 || p.x + p.width > 304 || p.y + p.height > 184)) {
        // Painted into a copy, because a pointer drawn straight into the shared buffer would put
        // it out of step with the previous bytes.
        edge_pixels.assign(current.argb, current.argb + FRAME_W * FRAME_H);
        paint_overlay32(edge_pixels.data());
        if (!edge_texture)
            edge_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STREAMING, FRAME_W, FRAME_H);
        if (edge_texture) {
            SDL_UpdateTexture(edge_texture, nullptr, edge_pixels.data(), FRAME_W * 4);
            source = edge_texture;
            s = 1;
        }
    }
    // The strip's thickness on the output, 16 game pixels at the picture's own scale: a 1440 x
    // 1080 picture gives 72 across and 86.4 down.
    const double I = rect.w * 16.0 / 320.0;
    const double J = rect.h * 16.0 / 200.0;
    const int left = rect.x, right = ow - (rect.x + rect.w);
    const int top = rect.y, bottom = oh - (rect.y + rect.h);
    auto round = [](double v) { return static_cast<int>(v + 0.5); };
    // Goes on while either side still has room past the strips laid so far. With 240 pixels on
    // each side and strips of 72, they start at 0, 72, 144 and 216, so four are drawn and the last
    // runs off the output.
    for (int k = 1; left - (k - 1) * I > 0 || right - (k - 1) * I > 0; ++k) {
        // Odd strips are mirrored, so the first one meets the picture with the same pixels on both
        // sides of the seam; the even ones turn back, which keeps the later seams matched as well.
        const auto flip = (k % 2) ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        const SDL_Rect src_l{0, 0, 16 * s, FRAME_H * s};
        const SDL_Rect src_r{(FRAME_W - 16) * s, 0, 16 * s, FRAME_H * s};
        if (left - (k - 1) * I > 0) {
            // Both ends are rounded from multiples of the exact thickness, not from a rounded
            // width, so neighbouring strips share a border and leave no gap or overlap.
            const int x0 = left - round(k * I), x1 = left - round((k - 1) * I);
            const SDL_Rect d{x0, rect.y, x1 - x0, rect.h};
            SDL_RenderCopyEx(host_renderer, source, &src_l, &d, 0, nullptr, flip);
        }
        if (right - (k - 1) * I > 0) {
            const int base = rect.x + rect.w;
            const int x0 = base + round((k - 1) * I), x1 = base + round(k * I);
            const SDL_Rect d{x0, rect.y, x1 - x0, rect.h};
            SDL_RenderCopyEx(host_renderer, source, &src_r, &d, 0, nullptr, flip);
        }
    }
    for (int k = 1; top - (k - 1) * J > 0 || bottom - (k - 1) * J > 0; ++k) {
        const auto flip = (k % 2) ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
        const SDL_Rect src_t{0, 0, FRAME_W * s, 16 * s};
        const SDL_Rect src_b{0, (FRAME_H - 16) * s, FRAME_W * s, 16 * s};
        if (top - (k - 1) * J > 0) {
            const int y0 = top - round(k * J), y1 = top - round((k - 1) * J);
            const SDL_Rect d{rect.x, y0, rect.w, y1 - y0};
            SDL_RenderCopyEx(host_renderer, source, &src_t, &d, 0, nullptr, flip);
        }
        if (bottom - (k - 1) * J > 0) {
            const int base = rect.y + rect.h;
            const int y0 = base + round((k - 1) * J), y1 = base + round(k * J);
            const SDL_Rect d{rect.x, y0, rect.w, y1 - y0};
            SDL_RenderCopyEx(host_renderer, source, &src_b, &d, 0, nullptr, flip);
        }
    }
}

// The sidebar picture of the current screen, loaded when the screen name changes.
SDL_Texture *sidebar_texture() {
    const std::string name = screen_picture_name;
    // The cached answer holds for the name alone, and may be null. A texture returned earlier is
    // destroyed as soon as the name changes, so callers must not keep it.
    if (sidebar.looked && name == sidebar.name) return sidebar.texture;
    if (sidebar.texture) SDL_DestroyTexture(sidebar.texture);
    sidebar = {};
    sidebar.looked = true;
    sidebar.name = name;
    if (name.empty() || !folder_set.custom[0] || !host_renderer) return nullptr;
    const std::string path = std::string(folder_set.custom) + "/sidebar/" + name + ".png";
    sidebar.texture =
        present_sidebar_load(host_renderer, path.c_str(), &sidebar.width, &sidebar.height);
    return sidebar.texture;
}

void finish_frame(const char *draw_name, unsigned long long start, int ow, int oh) {
    profile_record(draw_name, start);
    // The read-back has to come before the swap, because SDL no longer guarantees the back
    // buffer's contents after SDL_RenderPresent.
    present_window_shot(ow, oh);
    const unsigned long long swap = profile_enabled() ? profile_now() : 0;
    SDL_RenderPresent(host_renderer);
    profile_record("present: swap", swap);
}

// The origin of the topmost active redirection of the wide map mode, searched from the last
// entry down: a negative entry stops the search with no offset, a zero entry is skipped.
void pointer_origin(int *ox, int *oy) {
    *ox = *oy = 0;
    for (int i = wide_redirection_count() - 1; i >= 0; --i) {
        int rx = 0, ry = 0, mode = 0;
        wide_redirection(i, &rx, &ry, &mode);
        if (mode < 0) return;
        if (mode == 0) continue;
        *ox = rx;
        *oy = ry;
        return;
    }
}

// The wide map mode's frame: the display plane with the game's pointer drawn in.
void present_wide(int x, int y) {
    int w = 0, h = 0, first = 0, last = -1;
    const u8 *plane = wide_display_take(&w, &h, &first, &last);
    if (!plane || w <= 0 || h <= 0) return;
    // A new plane size makes the old copy useless: the buffer is set up afresh, all rows are
    // copied whatever range was reported, and the old pointer's rows are forgotten.
    if (w != wide_w || h != wide_h) {
        wide_buffer.assign(static_cast<size_t>(w) * h, 0);
        wide_w = w;
        wide_h = h;
        first = 0;
        last = h - 1;
        wide_pointer_first = 0;
        wide_pointer_last = -1;
    }
    int copy_first = first, copy_last = last;
    // Widens the copied range by the old pointer's rows, which wipes it. If the plane changed in
    // rows 50 to 60 and the pointer was in 100 to 115, rows 50 to 115 are copied; with no change
    // reported, just the pointer's rows are.
    if (wide_pointer_last >= wide_pointer_first) {
        copy_first = last < first ? wide_pointer_first : std::min(first, wide_pointer_first);
        copy_last = last < first ? wide_pointer_last : std::max(last, wide_pointer_last);
    }
    copy_first = std::max(copy_first, 0);
    copy_last = std::min(copy_last, h - 1);
    for (int r = copy_first; r <= copy_last; ++r)
        std::memcpy(&wide_buffer[static_cast<size_t>(r) * w], plane + static_cast<size_t>(r) * w,
                    static_cast<size_t>(w));
    int up_first = copy_first, up_last = copy_last;
    const bool hidden = (ds_read8(POINTER_HIDDEN) & 0x80) != 0;
    if (!mouse_pointer_host_draws() && !mouse_away && !hidden) {
        int ox = 0, oy = 0;
        pointer_origin(&ox, &oy);
        // The int 33h driver counts x in steps of half a pixel in the 320-wide mode, hence the
        // halving. With x = 200, y = 50, a hot spot of (1, 1) and no origin offset, the image
        // starts at (99, 49). The casts let a hot spot be negative.
        const int px = x / 2 + ox - static_cast<i16>(ds_read16(POINTER_HOT_X));
        const int py = y + oy - static_cast<i16>(ds_read16(POINTER_HOT_Y));
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const u8 b = ds_read8(static_cast<u16>(POINTER_IMAGE + r * 16 + c));
                const int xx = px + c, yy = py + r;
                // Byte 255 is the transparent one here, unlike in the overlay painters, which
                // write every byte.
                if (b == 255 || xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                wide_buffer[static_cast<size_t>(yy) * w + xx] = b;
            }
        // Clamped to the plane. A pointer wholly below it ends up with last before first, which
        // means that there is nothing to wipe next time.
        wide_pointer_first = std::max(py, 0);
        wide_pointer_last = std::min(py + 15, h - 1);
        if (wide_pointer_last >= wide_pointer_first) {
            // The upload must take in both the rows copied from the plane and those just drawn on,
            // or the new pointer wouldn't reach the texture.
            up_first =
                up_last < up_first ? wide_pointer_first : std::min(up_first, wide_pointer_first);
            up_last = std::max(up_last, wide_pointer_last);
        }
    }
    present_upload_frame(wide_buffer.data(), w, h, up_first, up_last);
}

} // namespace

// The HD present's texture becomes the one present_draw shows.
void present_set_game_texture(SDL_Texture *texture, int scale, const u32 *argb) {
    // The game size isn't set here; present_draw fills it in before the helpers work out positions
    // in the pixels.
    current.texture = texture;
    current.scale = scale;
    current.argb = argb;
}

void host_output_size(int *width, int *height) {
    output_size(width, height);
}

// Reports the last 8-bit upload's size, and 320 x 200 while there has been none.
void present_game_size(int *width, int *height) {
    *width = eight.last_game_w ? eight.last_game_w : FRAME_W;
    *height = eight.last_game_h ? eight.last_game_h : FRAME_H;
}

// Must run while the renderer still exists, since the textures belong to it. Clearing the records
// as well makes the next upload create its texture anew and convert the whole frame; current is
// only cleared, as its texture is borrowed.
void present_reset() {
    if (eight.texture) SDL_DestroyTexture(eight.texture);
    eight = {};
    current = {};
    if (blur_texture) SDL_DestroyTexture(blur_texture);
    if (edge_texture) SDL_DestroyTexture(edge_texture);
    if (sidebar.texture) SDL_DestroyTexture(sidebar.texture);
    blur_texture = edge_texture = nullptr;
    sidebar = {};
    present_full_refresh = 1;
    present_last_was_hd = 0;
    present_game_rectangle = {0, 0, 0, 0};
    present_sides_flag = 0;
}

// An AI trial under SDL's dummy video driver has no window to show its frames in.
bool video_unwatched_trial() {
    // Worked out at the first call and kept. SDL's video must be started by then, since without a
    // current driver the answer would be false for the whole run.
    static const bool unwatched = [] {
        const char *trial = std::getenv("KESTU_AI_TRIAL");
        const char *driver = SDL_GetCurrentVideoDriver();
        return settings_switch(trial, 0) != 0 && driver && std::strcmp(driver, "dummy") == 0;
    }();
    return unwatched;
}

void video_present(int x, int y) {
    if (video_unwatched_trial()) return;
    if (mpeg_video_current) {
        video_picture_present(mpeg_video_current);
        return;
    }
    // Other video modes aren't drawn: their frame is filled with colour index 0.
    const bool mode13 = mem_read8(BIOS_DATA_SEGMENT, BIOS_VIDEO_MODE) == 0x13;
    if (mode13)
        std::memcpy(frame_copy, renderer_current->frame_address(dos_memory + VGA_FRAME),
                    sizeof frame_copy);
    else
        std::memset(frame_copy, 0, sizeof frame_copy);
    // A palette change alters colours without altering the frame's bytes, so the row comparison
    // would find nothing to do; the full refresh makes all pixels go through the new palette.
    if (!vga_dac_up_to_date) {
        rebuild_palette();
        vga_dac_up_to_date = 1;
        present_full_refresh = 1;
    }
    if (renderer_current->presents_itself()) {
        if (!mode13) {
            renderer_current->present(frame_copy, FRAME_W, FRAME_H, FRAME_W, nullptr, 0, 0,
                                      vga_dac);
        } else if (resizable_mode && wide_mode_is_on()) {
            int w = 0, h = 0, first = 0, last = -1;
            // The plane goes to the renderer as it is. The pointer isn't drawn into it but passed
            // along as an image with its position, or as null when it must not show.
            const u8 *plane = wide_display_take(&w, &h, &first, &last);
            const bool hidden = (ds_read8(POINTER_HIDDEN) & 0x80) != 0;
            const bool pointer = !mouse_pointer_host_draws() && !mouse_away && !hidden;
            int ox = 0, oy = 0;
            pointer_origin(&ox, &oy);
            renderer_current->present(plane, w, h, w,
                                      pointer ? dos_memory + mem_linear(DATA_SEGMENT, POINTER_IMAGE)
                                              : nullptr,
                                      x / 2 + ox - static_cast<i16>(ds_read16(POINTER_HOT_X)),
                                      y + oy - static_cast<i16>(ds_read16(POINTER_HOT_Y)), vga_dac);
        } else {
            renderer_current->present(dos_memory + VGA_FRAME, FRAME_W, FRAME_H, FRAME_W, nullptr, 0,
                                      0, vga_dac);
        }
        // Tells the next 8-bit upload that the window holds another path's picture, and
        // present_game_frame which copy to read.
        present_last_was_hd = 1;
    } else if (resizable_mode) {
        if (!wide_mode_is_on())
            present_upload_frame(frame_copy, FRAME_W, FRAME_H, 0, FRAME_H - 1);
        else
            present_wide(x, y);
    } else if (host_renderer && host_texture) {
        classic_pixels.resize(FRAME_W * FRAME_H);
        for (int i = 0; i < FRAME_W * FRAME_H; ++i)
            classic_pixels[static_cast<size_t>(i)] = present_palette[frame_copy[i]];
        if (overlay_wanted()) paint_overlay32(classic_pixels.data());
        SDL_UpdateTexture(host_texture, nullptr, classic_pixels.data(), FRAME_W * 4);
        // An unseen window still gets its texture updated; only the drawing and the swap are left
        // out.
        if (present_window_seen()) {
            SDL_SetRenderDrawColor(host_renderer, 0, 0, 0, 255);
            SDL_RenderClear(host_renderer);
            SDL_RenderCopy(host_renderer, host_texture, nullptr, nullptr);
            SDL_RenderPresent(host_renderer);
        }
    }
    host_cursor_step();
}

void video_present_timed() {
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    video_present(int33_state.x, int33_state.y);
    profile_record(profile_name_video_present, start);
}

void video_present_read() {
    // Makes present_frame_read answer true for the length of this present, even with an unseen
    // window. A count rather than a flag keeps nested calls right.
    ++present_frame_readers;
    video_present_timed();
    --present_frame_readers;
}

void present_upload_frame(const u8 *pixels, int width, int height, int first_row, int last_row) {
    if (!host_renderer || width <= 0 || height <= 0) return;
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    // Without the full refresh, a frame equal to the last 8-bit one would count as unchanged and
    // the HD picture would stay in the window.
    if (present_last_was_hd) {
        present_full_refresh = 1;
        present_last_was_hd = 0;
    }
    static u8 with_pointer[FRAME_W * FRAME_H];
    // Painted into a private copy, so the caller's pixels stay as they are. All rows are then
    // compared, because the caller's range knows nothing of the overlay.
    if (width == FRAME_W && height == FRAME_H && overlay_wanted()) {
        std::memcpy(with_pointer, pixels, sizeof with_pointer);
        paint_overlay8(with_pointer);
        pixels = with_pointer;
        first_row = 0;
        last_row = FRAME_H - 1;
    }
    if (!eight.texture || eight.width != width || eight.height != height) {
        if (eight.texture) SDL_DestroyTexture(eight.texture);
        eight.texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_STREAMING, width, height);
        // With the texture still null, the next call tries to create it again.
        if (!eight.texture) {
            eight.width = eight.height = 0;
            return;
        }
        eight.width = width;
        eight.height = height;
        eight.argb.assign(static_cast<size_t>(width) * height, 0);
        eight.previous.assign(static_cast<size_t>(width) * height, 0);
        present_full_refresh = 1;
    }
    int ow = 0, oh = 0;
    output_size(&ow, &oh);
    const size_t w = static_cast<size_t>(width);
    int count = 0;
    // The output size matters too: an unchanged frame returns below without drawing, which would
    // leave a resized window with its old layout.
    const bool incremental = !present_full_refresh && eight.last_game_w == width &&
                             eight.last_game_h == height && eight.last_output_w == ow &&
                             eight.last_output_h == oh;
    if (incremental) {
        const int r0 = std::max(first_row, 0), r1 = std::min(last_row, height - 1);
        for (int row = r0; row <= r1; ++row) {
            const u8 *now = pixels + row * w;
            u8 *before = &eight.previous[row * w];
            if (std::memcmp(now, before, w) == 0) continue;
            // The rows are known to differ, so both scans stop inside the row. If only columns 100
            // and 140 changed, a = 100 and b = 140 give a span 41 pixels wide.
            size_t a = 0, b = w - 1;
            while (now[a] == before[a]) ++a;
            while (now[b] == before[b]) --b;
            std::memcpy(before + a, now + a, b - a + 1);
            u32 *out = &eight.argb[row * w];
            for (size_t i = a; i <= b; ++i) out[i] = present_palette[now[i]];
            present_rectangle span{static_cast<i32>(a), row, static_cast<i32>(b - a + 1), 1};
            if (count > 0) {
                present_rectangle &lastr = present_upload_rectangles[count - 1];
                // The left side is the distance from the last rectangle's bottom row. After a
                // rectangle ending in row 10, row 26 (distance 16) joins it and row 27 (17) starts
                // a new one. A full list makes the last rectangle grow instead, so the array can't
                // overflow. Unchanged pixels taken in by a merge do no harm, as the converted
                // buffer is complete.
                if (row - lastr.y - lastr.h + 1 < 17 || count == PRESENT_MAX_RECTANGLES) {
                    const i32 x0 = std::min(lastr.x, span.x);
                    const i32 x1 = std::max(lastr.x + lastr.w, span.x + span.w);
                    lastr.x = x0;
                    lastr.w = x1 - x0;
                    lastr.h = row - lastr.y + 1;
                    continue;
                }
            }
            present_upload_rectangles[count++] = span;
        }
        // Neither drawn nor swapped: the window already shows this frame at this size.
        if (count == 0) {
            present_upload_rectangle_count = 0;
            profile_record("present: unchanged", start);
            return;
        }
    } else {
        std::memcpy(eight.previous.data(), pixels, w * height);
        for (size_t i = 0; i < w * height; ++i) eight.argb[i] = present_palette[pixels[i]];
        present_upload_rectangles[0] = {0, 0, width, height};
        count = 1;
    }
    present_upload_rectangle_count = count;
    present_full_refresh = 0;
    eight.last_game_w = width;
    eight.last_game_h = height;
    eight.last_output_w = ow;
    eight.last_output_h = oh;
    profile_record("present: convert", start);
    const unsigned long long upload = profile_enabled() ? profile_now() : 0;
    for (int i = 0; i < count; ++i) {
        const present_rectangle &r = present_upload_rectangles[i];
        const SDL_Rect sr{r.x, r.y, r.w, r.h};
        // The source pointer is the rectangle's first pixel, but the pitch stays that of a whole
        // row, since the rectangle is cut out of the full buffer.
        SDL_UpdateTexture(eight.texture, &sr, &eight.argb[r.y * w + r.x], static_cast<int>(w * 4));
    }
    ++present_upload_count;
    profile_record("present: upload", upload);
    current.texture = eight.texture;
    current.scale = 1;
    current.argb = eight.argb.data();
    current.width = width;
    current.height = height;
    present_draw(width, height, ow, oh);
}

void present_draw(int w, int h, int ow, int oh) {
    // An unseen window's HD present has no texture (and no picture when nobody reads the
    // frame): only the rectangle is worked out.
    if (!host_renderer || w <= 0 || h <= 0) return;
    if (!current.texture && present_window_seen()) return;
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    current.width = w;
    current.height = h;
    // A screen size (KESTU_SCREEN) is the map screen's: a 320 x 200 screen is drawn as large
    // as the window allows, with its sides, whether the window's size came from it or not.
    // Only a screen no larger than the DOS one keeps the picture at a whole scale.
    const bool fixed = screen_size[0] != 0;
    // The window's size in game pixels, which decides between the two layouts. At window scale 3,
    // 960 x 600 gives 320 x 200 and keeps a whole scale, while 1920 x 1080 gives 640 x 360 and
    // takes the 4:3 layout with sides.
    int sw = fixed ? screen_size[0] : std::clamp(ow / window_scale, 320, 2048);
    int sh = fixed ? screen_size[1] : std::clamp(oh / window_scale, 200, 1536);
    if (w != FRAME_W || h != FRAME_H || !resizable_mode || (sw <= 320 && sh < 201)) {
        // Steps down from the window scale to the largest whole factor that fits, but not below 1:
        // a 640 x 360 plane in 1920 x 1080 keeps 3.
        int n = window_scale;
        while (n >= 2 && (n * w > ow || n * h > oh)) --n;
        n = std::max(n, 1);
        SDL_Rect r{(ow - n * w) / 2, (oh - n * h) / 2, n * w, n * h};
        // Even a factor of 1 can be too large. The picture is then shrunk by a fraction that keeps
        // its shape: 800 x 600 in a 400 x 300 output gets 0.5.
        if (r.w > ow || r.h > oh) {
            const double f = std::min(static_cast<double>(ow) / w, static_cast<double>(oh) / h);
            r.w = static_cast<int>(f * w);
            r.h = static_cast<int>(f * h);
            r.x = (ow - r.w) / 2;
            r.y = (oh - r.h) / 2;
        }
        // Stored before the check for an unseen window, so the rectangle is right even when
        // nothing is drawn.
        present_game_rectangle = {r.x, r.y, r.w, r.h};
        present_sides_flag = 0;
        if (!present_window_seen()) return;
        SDL_SetRenderDrawColor(host_renderer, 0, 0, 0, 255);
        fill_rect(0, 0, ow, r.y);
        fill_rect(0, r.y + r.h, ow, oh - (r.y + r.h));
        fill_rect(0, r.y, r.x, r.h);
        fill_rect(r.x + r.w, r.y, ow - (r.x + r.w), r.h);
        SDL_RenderCopy(host_renderer, current.texture, nullptr, &r);
        finish_frame("present: draw", start, ow, oh);
        return;
    }
    // The classic picture keeps the 4:3 shape of the DOS screen.
    const double s = std::min(ow / 320.0, oh / 240.0);
    SDL_Rect r;
    r.w = static_cast<int>(s * 320);
    r.h = static_cast<int>(s * 240);
    r.x = (ow - r.w) / 2;
    r.y = (oh - r.h) / 2;
    present_game_rectangle = {r.x, r.y, r.w, r.h};
    SDL_Texture *side = sidebar_texture();
    // Set only when the mirrored edges are really used; a sidebar picture takes precedence over
    // every sides mode.
    present_sides_flag = (sides_mode == 2 && !side) ? 1 : 0;
    if (!present_window_seen()) return;
    SDL_SetRenderDrawColor(host_renderer, 0, 0, 0, 255);
    // The side fills may leave parts untouched, or do nothing at all if a texture is lacking, and
    // those parts must be black rather than left from an earlier frame.
    SDL_RenderClear(host_renderer);
    if (side) {
        SDL_Rect cover;
        cover_fit(ow, oh, sidebar.width, sidebar.height, &cover);
        SDL_RenderCopy(host_renderer, side, nullptr, &cover);
    } else if (sides_mode == 2) {
        fill_edges(r, ow, oh);
    } else if (sides_mode == 1) {
        fill_blur(ow, oh);
    } else if (sides_mode == 0) {
        fill_dominant();
    }
    SDL_RenderCopy(host_renderer, current.texture, nullptr, &r);
    finish_frame("present: draw (320x200)", start, ow, oh);
}

void present_set_window_size(int width, int height) {
    if (!resizable_mode) return;
    // A first entry of 0 means that no fixed screen size is in force, and it must stay 0;
    // otherwise the fixed size follows the window, but not below 320 x 200.
    if (screen_size[0] != 0) {
        screen_size[0] = std::max(width, 320);
        screen_size[1] = std::max(height, 200);
    }
    if (host_window) SDL_SetWindowSize(host_window, width * 3, height * 3);
}

void present_window_shot(int width, int height) {
    if (!window_shots_enabled() || !host_renderer || width <= 0 || height <= 0) return;
    // Read into a new buffer and swapped in only on success, so a failed read can't damage the
    // last shot.
    std::vector<u32> pixels(static_cast<size_t>(width) * height);
    if (SDL_RenderReadPixels(host_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(),
                             width * 4) != 0)
        return; // the last read-back stays
    shot_pixels.swap(pixels);
    shot_w = width;
    shot_h = height;
}

// Lends the stored shot, which the next successful one replaces; present_read_window makes a copy
// for callers that need to keep it. Null before the first shot.
const u32 *present_window_pixels(int *width, int *height) {
    *width = shot_w;
    *height = shot_h;
    return shot_pixels.empty() ? nullptr : shot_pixels.data();
}

// ---- what the script runner reads of the present ------------------------------------------------

void present_set_pointer_overlay(int x, int y, int width, int height, const u8 *image) {
    placed_pointer.x = x;
    placed_pointer.y = y;
    placed_pointer.stride = 1;
    // The image has rows of 16 bytes: the overlay never reaches past a 16 x 16 block.
    placed_pointer.width = image ? std::clamp(width, 0, 16) : 0;
    placed_pointer.height = image ? std::clamp(height, 0, 16) : 0;
    // Only the pointer is kept, so the image must stay valid while the overlay is set. A null
    // image gives size 0 and so turns the overlay off.
    placed_pointer.image = image;
    present_full_refresh = 1;
}

bool present_read_window(std::vector<u32> &argb, int &width, int &height) {
    int w = 0, h = 0;
    const u32 *pixels = present_window_pixels(&w, &h);
    if (!pixels || w <= 0 || h <= 0) return false;
    argb.assign(pixels, pixels + static_cast<size_t>(w) * h);
    width = w;
    height = h;
    return true;
}

// Gives palette indices, not colours, and leaves the outputs untouched when it returns false. The
// fixed window has no such copy, as it doesn't go through present_upload_frame.
bool present_game_frame(std::vector<u8> &pixels, int &width, int &height) {
    if (!resizable_mode) return false;
    // The HD present keeps its own 8-bit copy of the game frame, pointer overlay painted in.
    if (present_last_was_hd) {
        if (!hd_frame.bytes || hd_frame.width <= 0 || hd_frame.height <= 0) return false;
        const size_t size = static_cast<size_t>(hd_frame.width) * hd_frame.height;
        pixels.assign(hd_frame.bytes, hd_frame.bytes + size);
        width = hd_frame.width;
        height = hd_frame.height;
        return true;
    }
    if (!eight.texture || eight.last_game_w <= 0 || eight.last_game_h <= 0) return false;
    const size_t size = static_cast<size_t>(eight.last_game_w) * eight.last_game_h;
    if (eight.previous.size() < size) return false;
    // The previous bytes are the frame as last uploaded, so a painted overlay or wide-mode pointer
    // is part of it.
    pixels.assign(eight.previous.begin(), eight.previous.begin() + static_cast<long>(size));
    width = eight.last_game_w;
    height = eight.last_game_h;
    return true;
}

// Goes from the dependent to the owner: textures first, then the renderer that holds them, then
// its window, and SDL itself last.
void platform_shutdown() {
    profile_report();
    present_reset();
    if (host_texture) SDL_DestroyTexture(host_texture);
    if (host_renderer) SDL_DestroyRenderer(host_renderer);
    if (host_window) SDL_DestroyWindow(host_window);
    host_texture = nullptr;
    host_renderer = nullptr;
    host_window = nullptr;
    SDL_Quit();
}
