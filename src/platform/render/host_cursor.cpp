// The host pointer cursor (see host_cursor.h) and the pointer's share of the script's outputs.
#include "host_cursor.h"

#include "bios.h"
#include "host.h"
#include "input.h"
#include "ports.h"
#include "present.h"
#include "renderer.h"
#include "screen_needs.h"
#include "script.h"
#include "settings.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Game data the cursor reads (in the segment the mouse module noted).
constexpr u16 POINTER_IMAGE = 0x06D4;
constexpr u16 POINTER_HOT_X = 0x0590;
constexpr u16 POINTER_HOT_Y = 0x0592;
constexpr u16 POINTER_HIDE_COUNT = 0xA899;
constexpr u16 MOUSE_VIDEO_MODE = 0x9308;
constexpr int CACHE_SIZE = 8;
// The limit for each side in window units; a larger pointer is left to the game to draw.
constexpr int MAX_CURSOR = 256;
constexpr u32 FNV_BASIS = 0x811C9DC5u;
constexpr u32 FNV_PRIME = 16777619u;

// Zero means that no segment has been noted, and host_cursor_step_over then does nothing.
u16 noted_segment = 0;
int setting = -1; // unknown, then 0 or 1

// One built host cursor, found again by source hash, size and hot spot. Non-empty pixels mark a
// slot as filled; the slot owns its cursor, which goes back through the backend's release.
struct cache_record {
    void *cursor;
    u32 source_hash;
    u32 pixel_hash;
    std::vector<u32> pixels;
    int width, height, hot_x, hot_y;
    i32 stamp;
};
cache_record cache[CACHE_SIZE];
i32 stamp_counter = 0;
// The slot whose cursor was last set on the host, or -1 for none. It must not be reused while set.
int current = -1;
int in_use = 0;
int builds = 0;
// Set when a cursor could not be built (no colour cursors on this host, or no memory): the game
// then draws its pointer into the frame rather than leave it invisible.
bool build_failed = false;
// Whether the host has been asked if it makes colour cursors at all (probe_colour_cursors), and
// whether it said no: then no present tries to build one again (SDL's dummy driver, say).
bool probed = false;
bool probe_refused = false;
host_cursor_source source = {{}, 0, 0, 0, 0, false, false};

// ---- SDL ----
void *sdl_create(const u32 *argb, int w, int h, int hx, int hy) {
    // The surface borrows the caller's pixels instead of copying them, so it is freed here while
    // they are still alive.
    SDL_Surface *s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<u32 *>(argb), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_Cursor *c = SDL_CreateColorCursor(s, hx, hy);
    SDL_FreeSurface(s);
    return c;
}
void sdl_release(void *c) {
    if (c) SDL_FreeCursor(static_cast<SDL_Cursor *>(c));
}
void sdl_set(void *c) {
    SDL_SetCursor(static_cast<SDL_Cursor *>(c));
}
void sdl_set_default() {
    SDL_SetCursor(SDL_GetDefaultCursor());
}
void sdl_show(bool shown) {
    SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
    host_cursor_hidden = shown ? 0 : 1;
}
bool sdl_shown() {
    return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE;
}
bool sdl_mouse_away() {
    return mouse_away != 0;
}

// The window's points per output pixel, 1 where the output size is not positive.
void window_factor(double *fx, double *fy) {
    int ww = 0, wh = 0, ow = 0, oh = 0;
    // On a high-density display the two sizes differ: 800 window points over 1600 output pixels
    // give 0.5.
    SDL_GetWindowSize(host_window, &ww, &wh);
    SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
    *fx = ow > 0 ? static_cast<double>(ww) / ow : 1.0;
    *fy = oh > 0 ? static_cast<double>(wh) / oh : 1.0;
}

// Window pixels per game pixel.
void pointer_scale(double *sx, double *sy) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
    int gw = 0, gh = 0;
    present_game_size(&gw, &gh);
    if (resizable_mode && gw > 0 && gh > 0 && present_game_rectangle.w > 0) {
        *sx = static_cast<double>(present_game_rectangle.w) / gw;
        *sy = static_cast<double>(present_game_rectangle.h) / gh;
        return;
    }
    // Otherwise a 1600 x 1200 picture is fitted to the output, with game pixels 5 wide and 6 high.
    // An 800 x 600 output gives f = 0.5, hence 2.5 by 3.
    const double f = std::min(ow / 1600.0, oh / 1200.0);
    *sx = 5 * f;
    *sy = 6 * f;
}

u32 expand(u8 v) {
    return static_cast<u32>(((v << 2) | (v >> 4)) & 0xFF);
}

// The source image from the pointer bytes: with HD art (N of 2 or more) as the hd renderer
// composes it, otherwise the DAC colours.
void read_source(u16 ds) {
    const int n = hd_pointer_factor();
    // An unusable factor leaves the previous source image and hot spot in place.
    if (n < 1 || n > 8) return;
    const std::size_t side = static_cast<std::size_t>(16 * n);
    std::vector<u32> argb(side * side);
    if (n >= 2) {
        hd_pointer_pixels(ds, POINTER_IMAGE, n, argb.data());
    } else {
        u8 *bytes = renderer_current->frame_address(dos_memory + mem_linear(ds, POINTER_IMAGE));
        for (int i = 0; i < 256; ++i) {
            const u8 b = bytes ? bytes[i] : 255;
            argb[static_cast<std::size_t>(i)] =
                b == 255 ? 0u
                         : 0xFF000000u | expand(vga_dac[3 * b]) << 16 |
                               expand(vga_dac[3 * b + 1]) << 8 | expand(vga_dac[3 * b + 2]);
        }
    }
    // The scale goes into the seed because host_cursor_use looks a cursor up by this hash without
    // comparing the source size.
    const u32 hash = host_cursor_hash(argb.data(), argb.size(), FNV_BASIS ^ static_cast<u32>(n));
    if (!source.has_image || hash != source.hash || n != source.n) {
        source.argb = std::move(argb);
        source.hash = hash;
        source.n = n;
    }
    source.has_image = true;
    // The mask keeps the hot spot inside the 16 x 16 image.
    source.hot_x = mem_read16(ds, POINTER_HOT_X) & 15;
    source.hot_y = mem_read16(ds, POINTER_HOT_Y) & 15;
}

// Asks the host once whether it makes colour cursors at all, with a clear cursor of the size the
// pointer has. The game learns from the answer whether it draws its pointer itself, so the answer
// is there when it first asks: waiting for the first build at a present would let the host's
// clock, which paces the presents, decide which pointer a scripted run's frames hold.
void probe_colour_cursors(const host_cursor_geometry &g) {
    probed = true;
    const std::vector<u32> clear(static_cast<std::size_t>(g.width) * g.height, 0);
    void *cursor = host_cursor_host.create(clear.data(), g.width, g.height, g.hot_x, g.hot_y);
    if (cursor) {
        host_cursor_host.release(cursor);
    } else {
        // Two flags, because a later successful build clears build_failed, while probe_refused
        // holds until host_cursor_reset and stops the step from building at all.
        build_failed = true;
        probe_refused = true;
    }
}

} // namespace

host_cursor_backend host_cursor_sdl_backend() {
    return {sdl_create, sdl_release, sdl_set, sdl_set_default, sdl_show, sdl_shown, sdl_mouse_away};
}
// Creating, setting, showing and releasing cursors goes through this table, so replacing it
// redirects them; window and output sizes are still read from SDL.
host_cursor_backend host_cursor_host = host_cursor_sdl_backend();

void mouse_note_data_segment(u16 segment) {
    noted_segment = segment;
}
u16 mouse_noted_data_segment() {
    return noted_segment;
}

// The environment is read once and the answer kept until host_cursor_forget_setting. The other
// three variables turn the host pointer off by merely being set, whatever their value.
bool host_cursor_setting() {
    if (setting < 0) {
        const char *p = std::getenv("KESTU_POINTER");
        setting = !(p && std::strcmp(p, "drawn") == 0) && !std::getenv("KESTU_VERIFY") &&
                  !std::getenv("KESTU_ORIGINAL") && !std::getenv("KESTU_DOS_PROGRAM");
    }
    return setting == 1;
}
void host_cursor_forget_setting() {
    setting = -1;
}

// Turns the 16 x 16 pointer into window units. Scales of 2.5 and 3 with factors of 1 give 40 x 48,
// and a hot spot of 8, 8 lands on 20, 24.
host_cursor_geometry host_cursor_geometry_for(double scale_x, double scale_y, double factor_x,
                                              double factor_y, int hot_x, int hot_y) {
    host_cursor_geometry g;
    g.width = static_cast<int>(scale_x * 16 * factor_x + 0.5);
    g.height = static_cast<int>(scale_y * 16 * factor_y + 0.5);
    g.fits = g.width <= MAX_CURSOR && g.height <= MAX_CURSOR;
    // An empty size is raised to 1 so that there is a pixel to build, and the hot spot is held
    // inside the image.
    g.width = std::max(g.width, 1);
    g.height = std::max(g.height, 1);
    g.hot_x = std::min(g.width * hot_x / 16, g.width - 1);
    g.hot_y = std::min(g.height * hot_y / 16, g.height - 1);
    return g;
}

// Folds in whole 32-bit words, not bytes, so its results differ from a bytewise FNV-1a over the
// same data.
u32 host_cursor_hash(const u32 *pixels, std::size_t count, u32 seed) {
    u32 h = seed;
    for (std::size_t i = 0; i < count; ++i) h = (h ^ pixels[i]) * FNV_PRIME;
    return h;
}

// Averages the block of source pixels under each output pixel. Shrinking 32 to 20, output column 1
// covers source columns 1 and 2.
void host_cursor_scale(const u32 *src, int size, u32 *out, int width, int height) {
    for (int j = 0; j < height; ++j) {
        const int y0 = size * j / height;
        // When enlarging, the span can round to nothing; at least one row is taken. From 16 to 48,
        // row 4 has y0 = 1 and an end of 1, raised to 2.
        const int y1 = std::max(size * (j + 1) / height, y0 + 1);
        for (int i = 0; i < width; ++i) {
            const int x0 = size * i / width;
            const int x1 = std::max(size * (i + 1) / width, x0 + 1);
            u64 sum_a = 0, r = 0, g = 0, b = 0, count = 0;
            for (int y = y0; y < y1 && y < size; ++y) {
                for (int x = x0; x < x1 && x < size; ++x) {
                    const u32 p = src[static_cast<std::size_t>(y) * size + x];
                    const u32 a = p >> 24;
                    sum_a += a;
                    // Colours are weighted by alpha so that clear pixels do not darken the edges.
                    // One opaque white and one clear pixel give alpha 128 with the colour still
                    // 255.
                    r += a * ((p >> 16) & 0xFF);
                    g += a * ((p >> 8) & 0xFF);
                    b += a * (p & 0xFF);
                    ++count;
                }
            }
            u32 px = 0;
            // A block that is wholly clear stays 0, which also avoids dividing by a zero sum.
            if (sum_a && count) {
                const u32 alpha = static_cast<u32>((sum_a + count / 2) / count);
                px = alpha << 24 | static_cast<u32>((r + sum_a / 2) / sum_a) << 16 |
                     static_cast<u32>((g + sum_a / 2) / sum_a) << 8 |
                     static_cast<u32>((b + sum_a / 2) / sum_a);
            }
            out[static_cast<std::size_t>(j) * width + i] = px;
        }
    }
}

// Finds or builds the cursor and sets it on the host. On false, the cache and the cursor in use
// are unchanged, and the caller is expected to call host_cursor_fall_back.
bool host_cursor_use(u32 source_hash, const u32 *src, int size, const host_cursor_geometry &g) {
    int hit = -1;
    for (int i = 0; i < CACHE_SIZE; ++i) {
        const cache_record &c = cache[i];
        if (!c.pixels.empty() && c.source_hash == source_hash && c.width == g.width &&
            c.height == g.height && c.hot_x == g.hot_x && c.hot_y == g.hot_y) {
            hit = i;
            break;
        }
    }
    if (hit >= 0) {
        cache[hit].stamp = ++stamp_counter;
    } else {
        // Takes an empty slot first, then the one used longest ago. The current slot is passed
        // over because its cursor is still set on the host and would be released below.
        int victim = -1;
        for (int i = 0; i < CACHE_SIZE && victim < 0; ++i)
            if (i != current && cache[i].pixels.empty()) victim = i;
        if (victim < 0) {
            for (int i = 0; i < CACHE_SIZE; ++i) {
                if (i == current) continue;
                if (victim < 0 || cache[i].stamp < cache[victim].stamp) victim = i;
            }
        }
        std::vector<u32> pixels;
        try {
            pixels.resize(static_cast<std::size_t>(g.width) * g.height);
        } catch (const std::bad_alloc &) {
            build_failed = true;
            return false;
        }
        host_cursor_scale(src, size, pixels.data(), g.width, g.height);
        void *cursor = host_cursor_host.create(pixels.data(), g.width, g.height, g.hot_x, g.hot_y);
        if (!cursor) {
            build_failed = true;
            return false;
        }
        build_failed = false;
        ++builds;
        cache_record &c = cache[victim];
        // The old cursor goes only once its replacement exists, so a failed build loses nothing.
        // For an empty slot the pointer is null, which the release function has to accept.
        host_cursor_host.release(c.cursor);
        c.cursor = cursor;
        c.source_hash = source_hash;
        // Hashed before the move below empties pixels.
        c.pixel_hash = host_cursor_hash(pixels.data(), pixels.size(), FNV_BASIS);
        c.pixels = std::move(pixels);
        c.width = g.width;
        c.height = g.height;
        c.hot_x = g.hot_x;
        c.hot_y = g.hot_y;
        c.stamp = ++stamp_counter;
        hit = victim;
    }
    in_use = 1;
    // The host is called only on a change. Falling back sets current to -1, so returning to a
    // cached cursor sets it again.
    if (hit != current) {
        current = hit;
        host_cursor_host.set(cache[hit].cursor);
    }
    return true;
}

// Hands the pointer back to the game's own drawing: the default cursor is restored and shown only
// while the mouse is away. Cached cursors stay for a later return.
void host_cursor_fall_back() {
    if (!in_use) return;
    in_use = 0;
    current = -1;
    host_cursor_host.set_default();
    host_cursor_host.show(host_cursor_host.mouse_away());
}

void host_cursor_match_visibility(bool visible) {
    if (host_cursor_host.shown() != visible) host_cursor_host.show(visible);
}

bool host_cursor_build_failed() {
    return build_failed;
}

int host_cursor_builds() {
    return builds;
}

// Releases the cached cursors and allows a new probe. The noted segment and the setting survive,
// and the host is not told to change its cursor.
void host_cursor_reset() {
    for (cache_record &c : cache) {
        host_cursor_host.release(c.cursor);
        c = cache_record{};
    }
    stamp_counter = 0;
    current = -1;
    in_use = 0;
    builds = 0;
    build_failed = false;
    probed = false;
    probe_refused = false;
    source = host_cursor_source{{}, 0, 0, 0, 0, false, false};
}

const host_cursor_source &host_cursor_current_source() {
    return source;
}

// ---- what the present, the poll and the script call ----

bool mouse_pointer_host_draws() {
    if (!host_cursor_setting() || !host_window || !host_renderer || build_failed) return false;
    double ax = 1, ay = 1, sx = 1, sy = 1;
    window_factor(&ax, &ay);
    pointer_scale(&sx, &sy);
    // Only the size matters for this question, so the hot spot is given as 0, 0.
    const host_cursor_geometry g = host_cursor_geometry_for(sx, sy, ax, ay, 0, 0);
    if (!g.fits) return false;
    if (!probed) probe_colour_cursors(g);
    return !build_failed;
}

int host_cursor_in_use() {
    return in_use;
}

void host_cursor_step() {
    host_cursor_step_over(true);
}

void host_cursor_step_over(bool screen_shown) {
    const u16 ds = noted_segment;
    if (!host_cursor_setting() || ds == 0) return;
    if (screen_shown && bios_video_mode == 0x13 && mem_read16(ds, MOUSE_VIDEO_MODE) == 0x13) {
        const u8 count = mem_read8(ds, POINTER_HIDE_COUNT);
        // A count of exactly 0x80 keeps the last visibility. Otherwise the top bit hides: 0xFF
        // hides the pointer and 0 shows it.
        if (count != 0x80) source.visible = (count & 0x80) == 0;
    } else {
        source.visible = false;
    }
    // Read before the window checks, so that present_pointer_state and present_save_pointer have
    // an image even without a window.
    read_source(ds);
    if (!host_window || !host_renderer) return;
    if (probe_refused) {
        host_cursor_fall_back();
        return;
    }
    double ax = 1, ay = 1, sx = 1, sy = 1;
    window_factor(&ax, &ay);
    pointer_scale(&sx, &sy);
    const host_cursor_geometry g =
        host_cursor_geometry_for(sx, sy, ax, ay, source.hot_x, source.hot_y);
    // An earlier failed build does not stop this attempt; success clears build_failed, and
    // mouse_pointer_host_draws can then answer yes again.
    if (!g.fits || !host_cursor_use(source.hash, source.argb.data(), 16 * source.n, g)) {
        host_cursor_fall_back();
        return;
    }
    host_cursor_match_visibility(source.visible);
}

void present_pointer_state(pointer_state_record &out) {
    out = pointer_state_record{};
    out.active = in_use;
    // With the host cursor in use the host's own state is reported, otherwise the visibility last
    // worked out from the game's data.
    out.visible = in_use ? (host_cursor_host.shown() ? 1 : 0) : (source.visible ? 1 : 0);
    if (in_use && current >= 0) {
        const cache_record &c = cache[current];
        out.width = c.width;
        out.height = c.height;
        out.hot_x = c.hot_x;
        out.hot_y = c.hot_y;
        out.pixels = c.pixel_hash;
    }
    out.game_hot_x = source.hot_x;
    out.game_hot_y = source.hot_y;
    out.n = source.n;
    out.image = source.hash;
}

bool present_save_pointer(const char *path) {
    if (!source.has_image) return false;
    const int size = 16 * source.n;
    return script_write_bmp32(path, source.argb.data(), size, size);
}

bool present_shot_cursor(shot_cursor_view &out) {
    // Without a shown host cursor there is nothing to add to a shot, and out is left untouched.
    if (!in_use || current < 0 || !host_cursor_host.shown()) return false;
    const cache_record &c = cache[current];
    out.argb = c.pixels;
    out.width = c.width;
    out.height = c.height;
    out.hot_x = c.hot_x;
    out.hot_y = c.hot_y;
    out.mouse_x = host_mouse.window_x;
    out.mouse_y = host_mouse.window_y;
    out.window_width = out.window_height = 0;
    if (host_window) SDL_GetWindowSize(host_window, &out.window_width, &out.window_height);
    return true;
}
