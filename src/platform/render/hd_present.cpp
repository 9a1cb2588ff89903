// The HD present (see hd_present.h) and the composed frame for the script's shots.
#include "hd_present.h"

#include "hd_target.h"
#include "host.h"
#include "input.h"
#include "poll.h"
#include "present.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "screen_needs.h"
#include "script.h"
#include "settings.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <new>

// Turns the game's 8-bit frame into an N-times ARGB picture and shows it through one streaming SDL
// texture. A present maps the frame into the copy held by its HD target, recomposes the rows that
// may have changed, paints the pointer, then uploads the span of changed rows with the pointer
// overlay on top. The state in st carries over between presents and decides what can be skipped,
// so a path that shows or drops a frame in another way must mark it for a whole recompose.
// hd_frame lends out pointers into those buffers and has to be cleared or refreshed whenever they
// are replaced.
hd_frame_record hd_frame = {nullptr, 0, 0, 0, false, nullptr};
// Rows of the 8-bit frame sent by the latest present, 0 when it found nothing to change. Overlay
// rows are not counted, and the number is kept even while an unseen window has no texture.
int hd_present_uploaded_rows = 0;
unsigned long hd_present_upload_count = 0;

namespace {

// In 8-bit pixels, before scaling; a zero width or height stands for no overlay.
struct rect {
    int x, y, w, h;
    bool operator==(const rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// Describes what pointer_image was composed for. It consists of five ints, so build_overlay can
// compare two of them with memcmp; a member that brings padding would break that.
struct pointer_record {
    int n, x, y, w, h;
};

struct present_state {
    int w = 0, h = 0; // 0: no buffers
    std::vector<u32> composed;
    // copy8 is the frame with the passed pointer painted in, while previous keeps the rows without
    // it, so that the comparison with the next frame is not disturbed by the pointer.
    std::vector<u8> copy8, previous;
    // The page counter sum of each row when it was last composed.
    std::vector<long long> row_sums;
    u32 previous_palette[256] = {};
    // Needed because previous_palette starts as zeros: an all-black first palette would otherwise
    // look unchanged.
    bool palette_known = false;
    // First 0 and last -1 make an empty range, which no row falls in.
    int pointer_first = 0, pointer_last = -1; // the previous pointer rows
    std::vector<u8> smooth_a, smooth_b;
    std::vector<u32> pointer_image; // 16N x 16N at most
    pointer_record pointer = {0, 0, 0, 0, 0};
    std::vector<u32> overlay, previous_overlay;
    rect overlay_rect = {0, 0, 0, 0};
    std::vector<u8> shot8; // the 8-bit copy with the overlay painted in
    SDL_Texture *texture = nullptr;
    SDL_Renderer *renderer = nullptr; // the one the texture belongs to
    // May be set while texture is null: with the window unseen only the size is tracked. Test
    // these, not the pointer, to learn whether a texture is accounted for.
    int texture_w = 0, texture_h = 0;
    // -1 matches no real output size, so the first present cannot count as incremental.
    int output_w = -1, output_h = -1;
    bool recompose = false; // a finished frame was shown: compose everything next time
} st;

// The target holding an address by game memory, as (target, position in its copy).
const u8 *to_copy(const u8 *address) {
    if (!address) return nullptr;
    const int t = hd_target_by_game(address);
    // An address outside the targets comes back unchanged, and one inside keeps its offset: game +
    // 100 becomes copy + 100.
    return t < 0 ? address : hd_targets[t].copy + (address - hd_targets[t].game);
}

// A byte's target and position by copy address; -1 when in none.
int locate(const u8 *p, u64 *position) {
    const int t = hd_target_by_copy(p);
    *position = t < 0 ? 0 : static_cast<u64>(p - hd_targets[t].copy);
    return t;
}

// Adds the counters of each page the row touches, from the page of its first byte to that of its
// last. It lets hd_present notice a row whose counters moved although its 8-bit bytes are the
// same. Rows on a shared page include the same counter, so one counter change can recompose
// neighbours too. A row outside the targets gives 0 and is judged by its bytes alone.
long long row_counter_sum(const u8 *row, int width) {
    u64 pos;
    const int t = locate(row, &pos);
    if (t < 0 || width <= 0) return 0;
    const hd_target &tg = hd_targets[t];
    // Clamped to the target's last byte, so a row that runs past the end reads no counter beyond
    // it.
    const u64 last = std::min<u64>(pos + width - 1, tg.size - 1);
    long long sum = 0;
    for (u64 p = pos / HD_PAGE_BYTES; p <= last / HD_PAGE_BYTES; ++p) sum += tg.counters[p];
    return sum;
}

// Replaces the buffers for a new frame size. Their contents are zeros and not a frame, so the
// caller must compose everything afterwards. On failure the size becomes 0 x 0, which makes the
// next present try again.
bool resize(int w, int h) {
    hd_frame = {nullptr, 0, 0, 0, false, nullptr}; // its pixels go with the old buffers
    try {
        const std::size_t n = static_cast<std::size_t>(hd_scale) * hd_scale * w * h;
        st.composed.assign(n, 0);
        st.copy8.assign(static_cast<std::size_t>(w) * h, 0);
        st.previous.assign(static_cast<std::size_t>(w) * h, 0);
        st.row_sums.assign(static_cast<std::size_t>(h), 0);
    } catch (const std::bad_alloc &) {
        st.w = st.h = 0;
        return false;
    }
    st.w = w;
    st.h = h;
    return true;
}

// One Scale2x or Scale3x step of a w x h byte image (edge pixels repeat themselves).
void scale_step(const u8 *in, int w, int h, int k, u8 *out) {
    const int ow = w * k;
    auto at = [&](int x, int y) {
        return in[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The 3 x 3 neighbourhood with E in the middle, named row by row from A to I.
            const u8 A = at(x - 1, y - 1), B = at(x, y - 1), C = at(x + 1, y - 1);
            const u8 D = at(x - 1, y), E = at(x, y), F = at(x + 1, y);
            const u8 G = at(x - 1, y + 1), H = at(x, y + 1), I = at(x + 1, y + 1);
            u8 *o = out + static_cast<std::size_t>(y) * k * ow + x * k;
            if (k == 2) {
                // E gives way at a corner only where the two neighbours there agree and no
                // opposite pair does. With B = D = 5 and E = F = H = 0 the 2 x 2 block becomes 5 0
                // / 0 0. Values are picked, never blended, so the output holds only palette
                // indices that were in the input.
                const bool core = B != H && D != F;
                o[0] = core && D == B ? D : E;
                o[1] = core && B == F ? F : E;
                o[ow] = core && D == H ? D : E;
                o[ow + 1] = core && H == F ? F : E;
            } else {
                const bool core = B != H && D != F;
                o[0] = core && D == B ? D : E;
                o[1] = core && ((D == B && E != C) || (B == F && E != A)) ? B : E;
                o[2] = core && B == F ? F : E;
                o[ow] = core && ((D == B && E != G) || (D == H && E != A)) ? D : E;
                o[ow + 1] = E;
                o[ow + 2] = core && ((B == F && E != I) || (H == F && E != C)) ? F : E;
                o[2 * ow] = core && D == H ? D : E;
                o[2 * ow + 1] = core && ((D == H && E != I) || (H == F && E != G)) ? H : E;
                o[2 * ow + 2] = core && H == F ? F : E;
            }
        }
}

// The 8-bit copy enlarged N times; null when the buffers cannot be had.
const u8 *smooth_enlarge() {
    const int n = hd_scale;
    try {
        const std::size_t need = static_cast<std::size_t>(st.w) * st.h * n * n;
        // Both buffers get the final size, since either may receive the last step; they grow but
        // do not shrink.
        if (st.smooth_a.size() < need) st.smooth_a.resize(need);
        if (st.smooth_b.size() < need) st.smooth_b.resize(need);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    const u8 *in = st.copy8.data();
    int w = st.w, h = st.h, rest = n;
    u8 *bufs[2] = {st.smooth_a.data(), st.smooth_b.data()};
    int which = 0;
    while (rest > 1) {
        // Factors of 3 are taken first. For N = 6 the steps are 3 then 2, taking 320 x 200 to 960
        // x 600 and then 1920 x 1200.
        const int k = rest % 3 == 0 ? 3 : 2;
        scale_step(in, w, h, k, bufs[which]);
        in = bufs[which];
        // Switches buffers so that a step never writes into the image it reads.
        which ^= 1;
        w *= k;
        h *= k;
        rest /= k;
    }
    return in;
}

// Prepares the HD pixels of the placed pointer for build_overlay. The record is cleared first, so
// a missing or oversized pointer leaves nothing that could match, and build_overlay falls back to
// plain scaling.
void compose_hd_pointer() {
    const placed_pointer_record &p = hd_placed_pointer;
    st.pointer = {0, 0, 0, 0, 0};
    if (!p.image || p.width < 1 || p.width > 16 || p.height < 1 || p.height > 16) return;
    const int n = hd_scale;
    st.pointer_image.assign(static_cast<std::size_t>(16 * n) * 16 * n, 0);
    // The result is packed at N x width words a row, while the source rows stay 16 bytes apart
    // whatever the pointer's width.
    const int stride = n * p.width;
    const u8 *image = to_copy(p.image);
    for (int r = 0; r < p.height; ++r)
        for (int c = 0; c < p.width; ++c) {
            const u8 *b = image + r * 16 + c;
            u64 pos;
            const int t = locate(b, &pos);
            hd_compose_pixel(t, pos, *b,
                             st.pointer_image.data() + static_cast<std::size_t>(r) * n * stride +
                                 c * n,
                             stride, false);
        }
    st.pointer = {n, p.x, p.y, p.width, p.height};
}

// The overlay of the 8-bit present's pointer record: the HD pointer image when it matches,
// else the saved pixels scaled up in the present palette's colours.
void build_overlay() {
    const placed_pointer_record &p = placed_pointer;
    const int n = hd_scale;
    st.overlay.assign(static_cast<std::size_t>(n) * p.width * n * p.height, 0);
    const pointer_record want = {n, p.x, p.y, p.width, p.height};
    // Place, size and scale must all agree; otherwise the prepared image belongs to another
    // pointer position and the saved 8-bit pixels are used.
    if (std::memcmp(&want, &st.pointer, sizeof want) == 0 && !st.pointer_image.empty()) {
        std::copy(st.pointer_image.begin(), st.pointer_image.begin() + st.overlay.size(),
                  st.overlay.begin());
        return;
    }
    const int stride = n * p.width;
    for (int y = 0; y < n * p.height; ++y)
        for (int x = 0; x < stride; ++x)
            st.overlay[static_cast<std::size_t>(y) * stride + x] =
                present_palette[p.image[(y / n) * 16 + x / n]];
}

// Copies the overlay over the rows already in the texture; st.composed is not touched.
void upload_overlay(const rect &r) {
    const int n = hd_scale;
    // Clipped to the texture; the overlay's rows stay n x width words apart.
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, st.w), y1 = std::min(r.y + r.h, st.h);
    if (x1 <= x0 || y1 <= y0) return;
    if (!st.texture) return; // the window is not seen
    const SDL_Rect sr{n * x0, n * y0, n * (x1 - x0), n * (y1 - y0)};
    const int stride = n * r.w;
    // Skips the part cut off at the top and left. With N = 2, r.x = -3 and r.w = 16, x0 is 0 and
    // x1 is 13: each row starts 6 words in, 26 are copied, and the next row begins 32 words on.
    const u32 *first =
        st.overlay.data() + static_cast<std::size_t>(n) * (y0 - r.y) * stride + n * (x0 - r.x);
    SDL_UpdateTexture(st.texture, &sr, first, stride * 4);
}

} // namespace

// Lends the 8-bit frame as last composed, without the overlay, which goes into shot8 only. The
// pointer is null while there are no buffers and stops being valid when the frame size changes.
const u8 *hd_present_copy8(int *width, int *height) {
    *width = st.w;
    *height = st.h;
    return st.w ? st.copy8.data() : nullptr;
}

namespace {
// A texture of a renderer that no longer exists went with it.
void forget_stale_texture() {
    // SDL destroys a renderer's textures with it, so the pointer is dropped and not destroyed.
    // This must run before st.texture is used or freed.
    if (st.texture_w && st.renderer != host_renderer) {
        st.texture = nullptr;
        st.texture_w = st.texture_h = 0;
    }
}

// The streaming texture at tw x th pixels, made anew (made = true) when its size differs;
// false when it cannot be made. While the window is not seen (present_window_seen) there is
// no texture, only its size: the presents decide what to upload as they would with one.
bool ensure_texture(int tw, int th, bool *made) {
    *made = false;
    // A size tracked while the window was unseen does not suffice once it is seen: the null
    // texture then leads on to creating a real one, and made tells the caller to fill it.
    if (st.texture_w == tw && st.texture_h == th && (st.texture || !present_window_seen()))
        return true;
    if (st.texture) SDL_DestroyTexture(st.texture);
    st.texture = nullptr;
    st.renderer = host_renderer;
    if (!present_window_seen()) {
        st.texture_w = tw;
        st.texture_h = th;
        *made = true;
        return true;
    }
    // SDL reads this hint when a texture is created, so it is set just around the call and put
    // back to "nearest" for textures made later.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    st.texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, tw, th);
    st.renderer = host_renderer;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A size of 0 after a failure makes the next present try again and keeps it from being
    // incremental.
    st.texture_w = st.texture ? tw : 0;
    st.texture_h = st.texture ? th : 0;
    *made = st.texture != nullptr;
    return st.texture != nullptr;
}

// The texture, holding argb (n w x n h), drawn into the window and presented.
void draw_texture(const u32 *argb, int n, int w, int h, int ow, int oh) {
    present_set_game_texture(st.texture, n, argb);
    if (resizable_mode) {
        present_draw(w, h, ow, oh);
    } else if (present_window_seen()) {
        SDL_SetRenderDrawColor(host_renderer, 0, 0, 0, 255);
        SDL_RenderClear(host_renderer);
        SDL_RenderCopy(host_renderer, st.texture, nullptr, nullptr);
        present_window_shot(ow, oh);
        SDL_RenderPresent(host_renderer);
    }
}
} // namespace

namespace {
// A frame that nobody reads (the window unseen, no shot, no render check) is not composed:
// what was composed before no longer describes the frame, and the next frame read is composed
// whole. Only the game rectangle is worked out, as for a composed frame.
void skip_unread(int w, int h) {
    // Clearing hd_frame below also rules out an incremental upload next time, as its shown flag is
    // then false.
    st.recompose = true;
    hd_frame = {nullptr, 0, 0, 0, false, nullptr};
    hd_present_uploaded_rows = 0;
    int ow = 0, oh = 0;
    if (host_renderer) SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
    if (resizable_mode) {
        present_set_game_texture(nullptr, hd_scale, nullptr);
        present_draw(w, h, ow, oh);
    }
}
} // namespace

// The stale texture is forgotten first, or the destroy call could hit one that went with its
// renderer. hd_frame is cleared because its pixels lie in the buffers that the new state frees.
void hd_present_reset() {
    forget_stale_texture();
    if (st.texture) SDL_DestroyTexture(st.texture);
    st = present_state{};
    hd_frame = {nullptr, 0, 0, 0, false, nullptr};
    hd_present_uploaded_rows = 0;
    hd_present_upload_count = 0;
}

// Returns 0 when no HD frame can be made (scale below 2, no pixels, a bad size, no memory for the
// buffers) and 1 otherwise, even if nothing had to be uploaded. The order matters: rows are
// composed first, then smoothed, and the pointer goes in last so that smoothing does not touch it.
int hd_present(const u8 *pixels, int w, int h, int pitch, const u8 *pointer_image, int pointer_x,
               int pointer_y, const u8 dac[768]) {
    const u8 *frame = to_copy(pixels);
    const u8 *pointer = to_copy(pointer_image);
    if (hd_scale < 2 || !frame || w <= 0 || h < 0) return 0;
    const int n = hd_scale;
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    hd_palette_update(dac); // also where nothing is composed: it follows the fades
    if (!present_frame_read() && !hd_report_wanted()) {
        skip_unread(w, h);
        return 1;
    }
    bool full = false;
    // Composed pixels are finished colours and not indices, so a palette change makes all of them
    // out of date.
    if (!st.palette_known || std::memcmp(st.previous_palette, hd_palette, sizeof hd_palette)) {
        std::memcpy(st.previous_palette, hd_palette, sizeof hd_palette);
        st.palette_known = true;
        full = true;
    }
    // Smoothing looks at neighbouring pixels, so a change in one row can alter the next; rows are
    // not tracked singly here.
    if (hd_smoothing) full = true;
    if (st.recompose) {
        st.recompose = false;
        full = true;
    }
    if (w != st.w || h != st.h) {
        if (!resize(w, h)) return 0;
        full = true;
    }
    const int stride = n * w;
    int current_first = 0, current_last = -1;
    if (pointer) {
        current_first = pointer_y;
        current_last = pointer_y + 15;
    }
    auto in_rows = [](int y, int a, int b) { return y >= a && y <= b; };
    // Starts as an empty span, first after last. It later covers all rows between the outermost
    // changes: rows 10 and 150 give 141 rows to upload.
    int changed_first = h, changed_last = -1;
    for (int y = 0; y < h; ++y) {
        const u8 *row = frame + static_cast<std::ptrdiff_t>(y) * pitch;
        const long long sum = row_counter_sum(row, w);
        u8 *prev = &st.previous[static_cast<std::size_t>(y) * w];
        // Skipping a row needs equal counters and equal bytes. Rows of the previous pointer are
        // recomposed to erase it; rows of the current one are recomposed so that it is painted on
        // clean pixels and they fall inside the upload span.
        if (!full && sum == st.row_sums[y] && std::memcmp(row, prev, w) == 0 &&
            !in_rows(y, st.pointer_first, st.pointer_last) &&
            !in_rows(y, current_first, current_last))
            continue;
        std::memcpy(&st.copy8[static_cast<std::size_t>(y) * w], row, w);
        std::memcpy(prev, row, w);
        u64 pos;
        const int t = locate(row, &pos);
        u32 *out = &st.composed[static_cast<std::size_t>(y) * n * stride];
        for (int x = 0; x < w; ++x) {
            // The target is looked up once for the row, so each byte is checked against its end;
            // those beyond are composed as belonging to no target.
            const bool inside = t >= 0 && pos + x < hd_targets[t].size;
            hd_compose_pixel(inside ? t : -1, pos + x, row[x], out + x * n, stride, false);
        }
        st.row_sums[y] = sum;
        changed_first = std::min(changed_first, y);
        changed_last = y;
    }
    st.pointer_first = current_first;
    st.pointer_last = current_last;

    if (hd_smoothing) {
        // Without memory for the enlargement the frame simply stays as composed above.
        if (const u8 *big = smooth_enlarge()) {
            for (int y = 0; y < h; ++y) {
                const u8 *row = frame + static_cast<std::ptrdiff_t>(y) * pitch;
                u64 pos;
                const int t = locate(row, &pos);
                for (int x = 0; x < w; ++x) {
                    // Tagged pixels keep what hd_compose_pixel gave them; only untagged ones take
                    // the smoothed colour.
                    if (t >= 0 && pos + x < hd_targets[t].size && hd_targets[t].tags[pos + x])
                        continue;
                    for (int r = 0; r < n; ++r)
                        for (int c = 0; c < n; ++c) {
                            const std::size_t i =
                                static_cast<std::size_t>(y * n + r) * stride + x * n + c;
                            st.composed[i] = hd_palette[big[i]];
                        }
                }
            }
        }
    }

    if (pointer) {
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c) {
                const u8 *b = pointer + r * 16 + c;
                const int x = pointer_x + c, y = pointer_y + r;
                // 255 is the transparent value in the pointer image, and parts outside the frame
                // are dropped pixel by pixel.
                if (*b == 255 || x < 0 || y < 0 || x >= w || y >= h) continue;
                st.copy8[static_cast<std::size_t>(y) * w + x] = *b;
                u64 pos;
                const int t = locate(b, &pos);
                hd_compose_pixel(t, pos, *b,
                                 &st.composed[static_cast<std::size_t>(y) * n * stride + x * n],
                                 stride, true);
            }
    }
    ++hd_frames_composed;
    const bool classic = w == 320 && h == 200;
    // A pointer passed in is already part of the frame; the separate image is prepared only when
    // none was.
    if (classic && !pointer)
        compose_hd_pointer();
    else
        st.pointer = {0, 0, 0, 0, 0};
    profile_record("hd: compose", start);

    const placed_pointer_record &pp = placed_pointer;
    const bool overlay = classic && n <= 8 && pp.image && pp.width >= 1 && pp.width <= 16 &&
                         pp.height >= 1 && pp.height <= 16 && mouse_away && !host_cursor_in_use();
    rect overlay_rect = {0, 0, 0, 0};
    try {
        if (overlay) {
            build_overlay();
            overlay_rect = {pp.x, pp.y, pp.width, pp.height};
        } else {
            st.overlay.clear();
        }
        st.shot8 = st.copy8;
        // The assignment above may move shot8's storage, and the early return below keeps the old
        // hd_frame, so its pointer is renewed here.
        hd_frame.bytes = hd_frame.argb ? st.shot8.data() : nullptr;
    } catch (const std::bad_alloc &) {
        return 1;
    }
    if (overlay)
        for (int r = 0; r < pp.height; ++r)
            for (int c = 0; c < pp.width; ++c) {
                const int x = pp.x + c, y = pp.y + r;
                if (x < 0 || y < 0 || x >= w || y >= h) continue;
                st.shot8[static_cast<std::size_t>(y) * w + x] = pp.image[r * 16 + c];
            }

    forget_stale_texture();
    int ow = 0, oh = 0;
    if (host_renderer) SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
    // Only true if the texture still holds the previous HD frame at this size and the window has
    // not changed; otherwise every row is sent.
    const bool incremental = hd_frame.shown && present_last_was_hd && st.texture_w == stride &&
                             st.texture_h == n * h && !present_full_refresh && ow == st.output_w &&
                             oh == st.output_h;
    const bool overlay_same = overlay_rect == st.overlay_rect && st.overlay == st.previous_overlay;
    // The window already shows this picture, so it is neither uploaded nor presented again.
    if (incremental && changed_last < changed_first && overlay_same) {
        hd_present_uploaded_rows = 0;
        return 1;
    }
    int first = 0, last = h - 1;
    if (incremental) {
        first = changed_first;
        last = changed_last;
        const rect &old = st.overlay_rect;
        // The overlay exists only in the texture, so its old rows must be sent again to erase it.
        // With no changed rows (first 200, last -1) and an old overlay at y 50, 16 high, the span
        // becomes 50 to 65.
        if (!(old == overlay_rect) && old.w > 0 && old.h > 0) {
            first = std::min(first, std::max(old.y, 0));
            last = std::max(last, std::min(old.y + old.h - 1, h - 1));
        }
    }
    // Set before the renderer check, so the composed frame can be read even when there is no
    // window to draw into.
    hd_frame = {st.composed.data(), n, w, h, true, st.shot8.data()};
    present_full_refresh = 0;
    st.output_w = ow;
    st.output_h = oh;
    if (!host_renderer) return 1;
    bool made = false;
    if (!ensure_texture(stride, n * h, &made)) return 1;
    // A new texture has no contents yet, so the incremental span is not enough.
    if (made) {
        first = 0;
        last = h - 1;
    }
    const unsigned long long upload = profile_enabled() ? profile_now() : 0;
    hd_present_uploaded_rows = 0;
    if (last >= first && h > 0) {
        const SDL_Rect r{0, n * first, stride, n * (last - first + 1)};
        if (st.texture)
            SDL_UpdateTexture(st.texture, &r,
                              &st.composed[static_cast<std::size_t>(first) * n * stride],
                              stride * 4);
        hd_present_uploaded_rows = last - first + 1;
    }
    if (overlay) {
        // Sent after the rows, which would otherwise cover it, and sent whole even if only some
        // rows beneath it changed.
        upload_overlay(overlay_rect);
        st.previous_overlay = st.overlay;
    } else {
        st.previous_overlay.clear();
    }
    st.overlay_rect = overlay_rect;
    ++hd_present_upload_count;
    profile_record("present: HD upload", upload);
    draw_texture(st.composed.data(), n, w, h, ow, oh);
    return 1;
}

// Shows a picture that is already in ARGB, bypassing the composed buffer. hd_frame keeps the
// caller's pointer without copying, so argb must stay alive until another present or a reset
// replaces the record.
void hd_present_show_finished(const u32 *argb, int n, int w, int h) {
    // The game's pointer is neither composed nor overlaid, and the next ordinary present
    // composes and uploads its whole frame again.
    st.pointer = {0, 0, 0, 0, 0};
    st.overlay.clear();
    st.previous_overlay.clear();
    st.overlay_rect = {0, 0, 0, 0};
    st.recompose = true;
    hd_frame = {argb, n, w, h, true, nullptr};
    present_last_was_hd = 1;
    present_full_refresh = 1;
    forget_stale_texture();
    // The state above is set first, so the next ordinary present starts afresh even when nothing
    // can be drawn here.
    if (!host_renderer || !argb || n < 1 || w <= 0 || h <= 0) return;
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
    bool made = false;
    if (!ensure_texture(n * w, n * h, &made)) return;
    if (st.texture) SDL_UpdateTexture(st.texture, nullptr, argb, n * w * 4);
    hd_present_uploaded_rows = h;
    ++hd_present_upload_count;
    draw_texture(argb, n, w, h, ow, oh);
}

// Copies the last shown HD frame at its full size, for example 640 x 400 for 320 x 200 at scale 2.
// An overlaid pointer is not in it, as that goes to the texture and shot8 only. On false the
// outputs are left untouched.
bool hd_shot_frame(std::vector<u32> &argb, int &width, int &height) {
    if (!hd_frame.shown || !present_last_was_hd || !hd_frame.argb) return false;
    width = hd_frame.scale * hd_frame.width;
    height = hd_frame.scale * hd_frame.height;
    argb.assign(hd_frame.argb, hd_frame.argb + static_cast<std::size_t>(width) * height);
    return true;
}
