// The video branch of the present (see video_picture.h).
#include "video_picture.h"

#include "hd_present.h"
#include "host_cursor.h"
#include "mpeg_video.h"

#include <cstdlib>
#include <cstring>

// Shows a playing video's picture in place of the emulated screen. The present picks a whole scale
// k, brings the picture to 320k x 200k in one buffer that is kept between frames, and hands that
// buffer to the HD present. A picture that already has this size is copied; others are resampled.
mpeg_video *mpeg_video_current = nullptr;

namespace {

constexpr int FRAME_W = 320, FRAME_H = 200;

u32 *scaled = nullptr;
std::size_t scaled_capacity = 0; // pixels

// Room for count pixels; false (and no buffer) when it cannot be had.
bool grow(std::size_t count) {
    if (count <= scaled_capacity) return true;
    void *bigger = std::realloc(scaled, count * sizeof(u32));
    if (!bigger) {
        // A failed realloc leaves the old block allocated, so it is freed here. The shared frame
        // may still refer to it and must be emptied first, or it would point at freed memory.
        if (hd_frame.argb == scaled) hd_frame = {nullptr, 0, 0, 0, false, nullptr};
        std::free(scaled);
        scaled = nullptr;
        scaled_capacity = 0;
        return false;
    }
    scaled = static_cast<u32 *>(bigger);
    scaled_capacity = count;
    return true;
}

// Source position of output pixel i of n over a source of size: the lower and upper source
// pixel and the weight of the upper one.
struct tap {
    int a, b;
    float f;
};
// Stretching 2 pixels to 4, output 1 lies at 1.5 * 2 / 4 - 0.5 = 0.25: pixels 0 and 1 with weight
// 0.25. Output 0 would lie at -0.25 and is held to pixel 0; at output 3 both taps are pixel 1, so
// the weight has no effect.
tap tap_for(int i, int source, int n) {
    const float t =
        (static_cast<float>(i) + 0.5f) * static_cast<float>(source) / static_cast<float>(n) - 0.5f;
    tap p;
    p.a = t <= 0 ? 0 : static_cast<int>(t);
    if (p.a > source - 1) p.a = source - 1;
    p.b = p.a + 1 < source ? p.a + 1 : p.a;
    p.f = t < 0 ? 0.0f : t - static_cast<float>(p.a);
    return p;
}

} // namespace

int video_picture_scale(int width, int height) {
    int k;
    // 640 x 480 fails the exact test because 2 * 200 is not 480; its height then gives (480 + 100)
    // / 200 = 2.
    if (width % FRAME_W == 0 && height == (width / FRAME_W) * FRAME_H)
        k = width / FRAME_W;
    else
        k = (height + 100) / FRAME_H;
    return k < 2 ? 1 : k > 8 ? 8 : k;
}

void video_picture_resample(const u32 *source, int sw, int sh, u32 *out, int dw, int dh) {
    // The column taps are the same for each row, so they are worked out once. If the table cannot
    // be allocated, out keeps its old contents.
    tap *columns = static_cast<tap *>(std::malloc(static_cast<std::size_t>(dw) * sizeof(tap)));
    if (!columns) return;
    for (int x = 0; x < dw; ++x) columns[x] = tap_for(x, sw, dw);
    for (int y = 0; y < dh; ++y) {
        const tap row = tap_for(y, sh, dh);
        const u32 *upper = source + static_cast<std::size_t>(row.a) * sw;
        const u32 *lower = source + static_cast<std::size_t>(row.b) * sw;
        u32 *o = out + static_cast<std::size_t>(y) * dw;
        for (int x = 0; x < dw; ++x) {
            const tap &c = columns[x];
            const u32 A = upper[c.a], B = upper[c.b], C = lower[c.a], D = lower[c.b];
            u32 pixel = 0xFF000000u;
            for (int shift = 0; shift <= 16; shift += 8) {
                const float a = static_cast<float>((A >> shift) & 0xFF);
                const float b = static_cast<float>((B >> shift) & 0xFF);
                const float cc = static_cast<float>((C >> shift) & 0xFF);
                const float d = static_cast<float>((D >> shift) & 0xFF);
                // The added 0.5 makes the cast below round to nearest.
                const float v = (a * (1 - c.f) + b * c.f) * (1 - row.f) +
                                (cc * (1 - c.f) + d * c.f) * row.f + 0.5f;
                pixel |= static_cast<u32>(v) << shift;
            }
            o[x] = pixel;
        }
    }
    std::free(columns);
}

void video_picture_present(mpeg_video *video) {
    // Counts a picture once, however often it is presented again.
    if (video->fresh) ++video->frames_shown;
    video->fresh = 0;
    const int w = video->width, h = video->height;
    if (w > 0 && h > 0 && video->picture) {
        const int k = video_picture_scale(w, h);
        const int dw = FRAME_W * k, dh = FRAME_H * k;
        if (grow(static_cast<std::size_t>(dw) * dh)) {
            if (w == dw && h == dh)
                std::memcpy(scaled, video->picture, static_cast<std::size_t>(dw) * dh * 4);
            else
                video_picture_resample(video->picture, w, h, scaled, dw, dh);
            hd_present_show_finished(scaled, k, FRAME_W, FRAME_H);
        }
    }
    host_cursor_step_over(false);
}

const u32 *video_picture_buffer(std::size_t *capacity) {
    *capacity = scaled_capacity;
    return scaled;
}
