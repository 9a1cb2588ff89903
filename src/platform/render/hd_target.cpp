// HD targets, tags and colours (see hd_target.h).
#include "hd_target.h"

#include "settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Keeps, for each registered stretch of memory, a drawable copy, a tag per copied byte and lazily
// made blocks of sub-pixels, and turns a copied byte into output colours. Writes reach the tags
// through hd_mark_written, hd_copy_tags and hd_pixel_write, which also bump the page counters.
// hd_compose_pixel then blends the stored sub-pixels with hd_palette and hd_fade, both set by
// hd_palette_update. hd_scale_squared must be set before the first page block is made and stay
// fixed while blocks exist, because it decides their layout. Target numbers are table positions
// and can change when a target is removed.
hd_target hd_targets[HD_MAX_TARGETS];
int hd_target_count = 0;
int hd_scale = 0;
int hd_scale_squared = 0;
int hd_debug_level = 0;
u8 *hd_shadow = nullptr;
u32 hd_palette[256];
u8 hd_reference_dac[768];
u32 hd_reference_palette[256];
int hd_fade = 256;
bool hd_reference_valid = false;
unsigned long hd_frames_composed = 0;
bool hd_unseen = false;
void *(*hd_allocate)(std::size_t, std::size_t) = std::calloc;

namespace {

// One-entry caches of the last target found by game address and by copy address.
int game_cache = -1;
int copy_cache = -1;

// An address below start wraps to a huge unsigned difference, so one comparison checks both ends;
// a null start or a zero size matches nothing.
bool inside(const u8 *address, const u8 *start, u64 size) {
    return start && static_cast<u64>(reinterpret_cast<std::uintptr_t>(address) -
                                     reinterpret_cast<std::uintptr_t>(start)) < size;
}

// A zero count asks for one element, so a null result can only mean failure. Tags, page pointers
// and counters rely on the allocator returning zeroed memory.
template <typename T> T *allocate(std::size_t count) {
    void *p = hd_allocate(count ? count : 1, sizeof(T));
    if (!p) hd_out_of_memory();
    return static_cast<T *>(p);
}

// A page has 4096 positions, each with N x N sub-pixels of 4 + 1 bytes: 20480 bytes times N x N,
// so 81920 at N = 2.
std::size_t block_bytes() {
    return static_cast<std::size_t>(hd_scale_squared) * 20480;
}

u32 *block_words(u8 *block, u64 page_offset) {
    return reinterpret_cast<u32 *>(block) + page_offset * hd_scale_squared;
}

// The colour numbers follow all the words, 4096 x 4 = 16384 bytes times N x N in. At N = 2, offset
// 3 has its words at byte 48 and its colours at byte 65536 + 12.
u8 *block_colours(u8 *block, u64 page_offset) {
    return block + static_cast<std::size_t>(hd_scale_squared) * 16384 +
           page_offset * hd_scale_squared;
}

// Repeats the top two bits at the bottom so that the full range is reached: 63 gives 252 | 3 =
// 255, and 0 stays 0.
u32 widen(u8 v) {
    v &= 0x3F;
    return static_cast<u32>((v << 2) | (v >> 4)) & 0xFF;
}

u32 argb_of(const u8 *rgb) {
    return 0xFF000000u | (widen(rgb[0]) << 16) | (widen(rgb[1]) << 8) | widen(rgb[2]);
}

} // namespace

void hd_out_of_memory() {
    std::fprintf(stderr, "kestu: no memory for the HD renderer\n");
    std::fflush(stderr);
    std::_Exit(1); // nothing is saved
}

u8 *hd_target_add(u8 *game, u64 size) {
    if (hd_target_count >= HD_MAX_TARGETS) {
        std::fprintf(stderr, "kestu: HD renderer: too many targets\n");
        return nullptr;
    }
    hd_target t{};
    t.game = game;
    t.size = size;
    t.copy = allocate<u8>(size);
    if (game) std::memcpy(t.copy, game, size);
    t.tags = allocate<u8>(size);
    // Rounds up, so 4097 bytes take two pages and the last page may be partly used.
    t.page_count = (size + HD_PAGE_BYTES - 1) / HD_PAGE_BYTES;
    t.pages = allocate<u8 *>(t.page_count);
    t.counters = allocate<i32>(t.page_count);
    hd_targets[hd_target_count++] = t;
    return t.copy;
}

// The last target moves into the freed slot, so an index kept by a caller may name another target
// or none afterwards; pointers to the remaining copies stay good.
void hd_target_remove(int index) {
    if (index < 0 || index >= hd_target_count) return;
    hd_target &t = hd_targets[index];
    for (u64 p = 0; p < t.page_count; ++p) std::free(t.pages[p]);
    std::free(t.pages);
    std::free(t.counters);
    std::free(t.tags);
    // The shadow is freed by hd_targets_reset, which needs the pointer until its removal loop has
    // ended.
    if (t.copy != hd_shadow) std::free(t.copy);
    hd_targets[index] = hd_targets[hd_target_count - 1];
    hd_targets[--hd_target_count] = hd_target{};
    game_cache = copy_cache = -1;
}

void hd_targets_reset() {
    while (hd_target_count > 0) hd_target_remove(hd_target_count - 1);
    std::free(hd_shadow);
    hd_shadow = nullptr;
    hd_scale = hd_scale_squared = 0;
    hd_reference_valid = false;
    hd_fade = 256;
    hd_frames_composed = 0;
    hd_unseen = false;
}

int hd_target_by_game(const u8 *address) {
    if (game_cache >= 0 && game_cache < hd_target_count &&
        inside(address, hd_targets[game_cache].game, hd_targets[game_cache].size))
        return game_cache;
    for (int i = 0; i < hd_target_count; ++i)
        if (hd_targets[i].game && inside(address, hd_targets[i].game, hd_targets[i].size))
            return game_cache = i;
    return -1;
}

int hd_target_by_copy(const u8 *address) {
    if (copy_cache >= 0 && copy_cache < hd_target_count &&
        inside(address, hd_targets[copy_cache].copy, hd_targets[copy_cache].size))
        return copy_cache;
    for (int i = 0; i < hd_target_count; ++i)
        if (inside(address, hd_targets[i].copy, hd_targets[i].size)) return copy_cache = i;
    return -1;
}

void hd_bump_page(int target, u64 position) {
    if (hd_unseen) return;
    ++hd_targets[target].counters[position / HD_PAGE_BYTES];
}

void hd_clear_range(int target, u64 position, u64 count) {
    hd_target &t = hd_targets[target];
    // A zero count must stop here, or position + count - 1 below would wrap at position 0.
    if (hd_unseen || position >= t.size || count == 0) return;
    if (count > t.size - position) count = t.size - position;
    std::memset(t.tags + position, 0, count);
    // Each page touched counts once: position 4090 with count 10 bumps pages 0 and 1.
    for (u64 p = position / HD_PAGE_BYTES; p <= (position + count - 1) / HD_PAGE_BYTES; ++p)
        ++t.counters[p];
}

void hd_mark_written(const u8 *bytes, u32 count) {
    if (hd_unseen) return;
    const int t = hd_target_by_copy(bytes);
    if (t < 0) return;
    hd_clear_range(t, static_cast<u64>(bytes - hd_targets[t].copy), count);
}

u8 *hd_page_block(int target, u64 position) {
    hd_target &t = hd_targets[target];
    u8 *&block = t.pages[position / HD_PAGE_BYTES];
    if (!block) block = allocate<u8>(block_bytes());
    return block;
}

// Moves tags and sub-pixels but not the 8-bit bytes themselves. The length is cut to what both
// targets hold.
void hd_copy_tags(const u8 *dst, const u8 *src, u32 count) {
    if (hd_unseen) return;
    const int d = hd_target_by_copy(dst);
    if (d < 0 || count == 0) return;
    hd_target &dt = hd_targets[d];
    const u64 dpos = static_cast<u64>(dst - dt.copy);
    u64 n = count;
    if (n > dt.size - dpos) n = dt.size - dpos;
    const int s = inside(src, dt.copy, dt.size) ? d : hd_target_by_copy(src);
    if (s < 0) {
        hd_clear_range(d, dpos, n);
        return;
    }
    hd_target &st = hd_targets[s];
    const u64 spos = static_cast<u64>(src - st.copy);
    if (n > st.size - spos) n = st.size - spos;
    // Tags are 0 or 1, so finding no 1 means the source has no HD pixel and a plain clear gives
    // the same result without touching any block.
    if (!std::memchr(st.tags + spos, 1, n)) {
        hd_clear_range(d, dpos, n);
        return;
    }
    const int nn = hd_scale_squared;
    auto one = [&](u64 i) {
        const u64 from = spos + i, to = dpos + i;
        if (st.tags[from]) {
            u8 *sb = hd_page_block(s, from);
            u8 *db = hd_page_block(d, to);
            std::memmove(block_words(db, to % HD_PAGE_BYTES), block_words(sb, from % HD_PAGE_BYTES),
                         sizeof(u32) * nn);
            std::memmove(block_colours(db, to % HD_PAGE_BYTES),
                         block_colours(sb, from % HD_PAGE_BYTES), nn);
            dt.tags[to] = 1;
        } else {
            dt.tags[to] = 0;
        }
        ++dt.counters[to / HD_PAGE_BYTES];
    };
    // Within one target a copy to a higher position runs backwards. Going forwards from 0 to 1
    // over 3 bytes would spread the first pixel over all three.
    if (s == d && spos < dpos)
        for (u64 i = n; i-- > 0;) one(i);
    else
        for (u64 i = 0; i < n; ++i) one(i);
}

void hd_pixel_read(int target, u64 position, u32 *argb, u8 *colours) {
    hd_target &t = hd_targets[target];
    const int nn = hd_scale_squared;
    if (!t.tags[position]) {
        for (int i = 0; i < nn; ++i) {
            argb[i] = 0;
            colours[i] = t.copy[position];
        }
        return;
    }
    u8 *block = hd_page_block(target, position);
    std::memcpy(argb, block_words(block, position % HD_PAGE_BYTES), sizeof(u32) * nn);
    std::memcpy(colours, block_colours(block, position % HD_PAGE_BYTES), nn);
}

// An 8-bit write reported through hd_mark_written clears the tag, so the HD pixel has to be
// written after it to show.
void hd_pixel_write(int target, u64 position, const u32 *argb, const u8 *colours) {
    if (hd_unseen) return;
    hd_target &t = hd_targets[target];
    const int nn = hd_scale_squared;
    u8 *block = hd_page_block(target, position);
    std::memmove(block_words(block, position % HD_PAGE_BYTES), argb, sizeof(u32) * nn);
    std::memmove(block_colours(block, position % HD_PAGE_BYTES), colours, nn);
    t.tags[position] = 1;
    ++t.counters[position / HD_PAGE_BYTES];
}

void hd_palette_update(const u8 dac[768]) {
    long s_new = 0, s_ref = 0;
    for (int i = 0; i < 768; ++i) {
        s_new += dac[i] & 0x3F;
        s_ref += hd_reference_dac[i] & 0x3F;
    }
    bool fade = false;
    // A black reference has no ratio to measure and would divide by zero below. A brighter palette
    // cannot be a fade, so it becomes the new reference.
    if (hd_reference_valid && s_ref != 0 && s_new <= s_ref) {
        fade = true;
        for (int i = 0; i < 768 && fade; ++i) {
            const long r = hd_reference_dac[i] & 0x3F, v = dac[i] & 0x3F;
            const long diff = r * s_new - v * s_ref;
            // The ratio test is multiplied out by s_ref: each value may miss its scaled reference
            // by 3 levels plus a sixth. For r = 60 at half brightness, 30 is expected and 22 to 38
            // passes.
            fade = (diff < 0 ? -diff : diff) <= 3 * s_ref + (r * s_new) / 6;
        }
    }
    if (fade) {
        // The reference stays as it was, so each step of a fade is measured from the same full
        // palette; half the sum gives 128.
        hd_fade = static_cast<int>((s_new * 256) / s_ref);
    } else {
        for (int i = 0; i < 768; ++i) hd_reference_dac[i] = dac[i];
        for (int c = 0; c < 256; ++c) hd_reference_palette[c] = argb_of(dac + 3 * c);
        hd_fade = 256;
        hd_reference_valid = true;
    }
    // Palette colours follow the DAC even in a fade, so only the art needs hd_fade.
    for (int c = 0; c < 256; ++c) hd_palette[c] = argb_of(dac + 3 * c);
}

u32 hd_over(u32 c, u32 beneath) {
    const u32 a = c >> 24;
    u32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const u32 top = (c >> shift) & 0xFF, low = (beneath >> shift) & 0xFF;
        // The top channel is already multiplied by alpha: 100 at alpha 128 over 200 gives 100 +
        // 100 = 200. The limit below keeps an excess from spilling into the next channel.
        u32 v = top + (low * (255 - a) + 127) / 255;
        if (v > 255) v = 255;
        out |= v << shift;
    }
    return out;
}

void hd_compose_pixel(int target, u64 position, u8 colour, u32 *out, int stride, bool behind) {
    const int n = hd_scale;
    if (target < 0 || !hd_targets[target].tags[position]) {
        const u32 c = hd_palette[colour];
        for (int r = 0; r < n; ++r)
            for (int k = 0; k < n; ++k) out[r * stride + k] = c;
        return;
    }
    u8 *block = hd_page_block(target, position);
    const u32 *words = block_words(block, position % HD_PAGE_BYTES);
    const u8 *colours = block_colours(block, position % HD_PAGE_BYTES);
    const int f = hd_fade;
    for (int r = 0; r < n; ++r)
        for (int k = 0; k < n; ++k) {
            const u32 c = words[r * n + k];
            const u8 number = colours[r * n + k];
            u32 art = c;
            // Only the colour channels darken; alpha is kept so the art covers as much as before.
            // At 128, a channel of 200 becomes 100.
            if (f <= 255) {
                art = c & 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    art |= ((((c >> shift) & 0xFF) * static_cast<u32>(f)) / 256) << shift;
            }
            u32 &o = out[r * stride + k];
            const u32 a = c >> 24;
            if (a == 255) {
                o = art | 0xFF000000u;
            } else {
                // Colour 255 with behind set lets the word already in out show through, so the
                // caller must have filled out beforehand.
                const u32 beneath = (number == 255 && behind) ? o : hd_palette[number];
                o = a == 0 ? beneath : (hd_over(art, beneath | 0xFF000000u) | 0xFF000000u);
            }
        }
}

bool hd_report_wanted() {
    return settings_number(std::getenv("KESTU_HD_DEBUG"), 0, 2147483647L, 0) != 0 ||
           std::getenv("KESTU_HD_CHECK") || std::getenv("KESTU_HD_REPORT");
}

void hd_report() {
    if (!hd_scale) return;
    if (hd_report_wanted())
        std::fprintf(stderr, "hd report: %dx, %lu frames\n", hd_scale, hd_frames_composed);
}
