// High-resolution art and the HD side of the drawing primitives (see hd_art.h).
#include "hd_art.h"

#include "asset_pack.h"

#include "draw8.h"
#include "hd_target.h"
#include "host_files.h"
#include "screen_needs.h"
#include "settings.h"

#include <lodepng.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

unsigned long hd_art_decodes = 0;

namespace {

constexpr int MAX_SHEETS = 128;
constexpr int MAX_ADDRESSES = 256;
constexpr int MAX_VARIANTS = 8;
constexpr int PICTURE_CACHE = 4;

struct variant {
    i32 width, height; // drawn size in 8-bit pixels
    u32 *pixels;
};

struct sprite_entry {
    hd_art_image *base;
    variant variants[MAX_VARIANTS];
};

struct sheet_record {
    char name[16];
    int capacity;
    sprite_entry *entries;
    u8 *failed;
    int folder; // 0 unknown, 1 present, -1 absent
};

struct address_entry {
    u32 linear;
    int record; // -1 none
};

struct picture_entry {
    char name[16];
    int width, height;
    hd_art_image *art;
    bool used;
};

sheet_record sheets[MAX_SHEETS];
int sheet_count = 0;
address_entry addresses[MAX_ADDRESSES];
int address_count = 0;
picture_entry pictures[PICTURE_CACHE];
int picture_next = 0;
std::vector<u8> scratch; // the background under a sprite
u8 replace_old = 0, replace_new = 0;

void free_variants(sprite_entry &e) {
    for (variant &v : e.variants) {
        std::free(v.pixels);
        v = {};
    }
}

// The sprite's entry in its sheet: width and height (the sheet layout of the sprite draws).
void sprite_size(far_pointer sheet, u16 number, int *width, int *height) {
    const u16 seg = far_segment(sheet);
    const u16 entry = static_cast<u16>(far_offset(sheet) + 54 + 12 * number);
    *width = mem_read16(seg, static_cast<u16>(entry + 8));
    *height = mem_read16(seg, static_cast<u16>(entry + 10));
}

u32 scale_channel(u32 c, int shift, u32 alpha) {
    return ((((c >> shift) & 0xFF) * alpha) / 255) << shift;
}

// The silhouette colour in the art's shape: the reference colour times the word's alpha.
u32 silhouette_word(u32 word, int silhouette) {
    const u32 a = word >> 24;
    const u32 ref = hd_reference_palette[silhouette & 0xFF];
    return (a << 24) | scale_channel(ref, 16, a) | scale_channel(ref, 8, a) |
           scale_channel(ref, 0, a);
}

// An opaque word stays; otherwise, where the word beneath is not 0, a word with alpha 0 becomes
// the word beneath and any other goes over it.
u32 over_existing(u32 word, u32 beneath) {
    if (hd_alpha(word) == 255 || beneath == 0) return word;
    if (hd_alpha(word) == 0) return beneath;
    return hd_over(word, beneath);
}

// The destination byte of (x, y) as set_pixel_wrapped addresses it; null outside the surface.
u8 *wrapped_pixel(const surface_view *v, int x, int y) {
    if (x < 0 || y < 0 || x >= v->width || y >= v->height) return nullptr;
    if (v->segment == SURFACE_HOST_SEGMENT)
        return v->pixels ? v->pixels + static_cast<std::ptrdiff_t>(y) * v->pitch + x : nullptr;
    return render8_at(modulo_address(v, x, y));
}

bool host_inside(const surface_view *v, int x, int y) {
    return v->pixels && x >= 0 && y >= 0 && x < v->width && y < v->height;
}

u8 *host_at(const surface_view *v, int x, int y) {
    return v->pixels + static_cast<std::ptrdiff_t>(y) * v->pitch + x;
}

// The average of a reduced block, per channel (sum + count / 2) / count.
struct channel_sum {
    u64 sum[4] = {0, 0, 0, 0};
    u64 count = 0;
    void add(u32 c) {
        for (int k = 0; k < 4; ++k) sum[k] += (c >> (8 * k)) & 0xFF;
        ++count;
    }
    u32 average() const {
        u32 out = 0;
        for (int k = 0; k < 4; ++k)
            out |= static_cast<u32>((sum[k] + count / 2) / count) << (8 * k);
        return out;
    }
};

// Walks the N x N output sub-pixels of a block [left, right) x [top, bottom) of src, calling
// take(byte column, byte row, sub-pixel row, sub-pixel column) for each source sub-pixel and
// done(r, c)
// after each output sub-pixel.
template <typename Take, typename Done>
void walk_block(const surface_view *src, int left, int top, int right, int bottom, Take take,
                Done done) {
    const int n = hd_scale;
    const int bw = (right - left) * n, bh = (bottom - top) * n;
    for (int r = 0; r < n; ++r) {
        const int r0 = r * bh / n, r1 = std::max((r + 1) * bh / n, r0 + 1);
        for (int c = 0; c < n; ++c) {
            const int c0 = c * bw / n, c1 = std::max((c + 1) * bw / n, c0 + 1);
            for (int sr = r0; sr < r1; ++sr)
                for (int sc = c0; sc < c1; ++sc) take(left + sc / n, top + sr / n, sr % n, sc % n);
            done(r, c);
        }
    }
}

// Clips a block to a host surface; false when nothing is left.
bool clip_block(const surface_view *src, int &left, int &top, int &right, int &bottom) {
    if (!src->pixels) return false;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, static_cast<int>(src->width));
    bottom = std::min(bottom, static_cast<int>(src->height));
    return left < right && top < bottom;
}

bool block_has_tag(const surface_view *src, int left, int top, int right, int bottom, int *target) {
    *target = hd_target_by_copy(host_at(src, left, top));
    if (*target < 0) return false;
    const hd_target &t = hd_targets[*target];
    for (int y = top; y < bottom; ++y) {
        const u8 *p = host_at(src, left, y);
        const u64 pos = static_cast<u64>(p - t.copy);
        if (pos >= t.size) continue;
        const u64 n = std::min<u64>(static_cast<u64>(right - left), t.size - pos);
        if (std::memchr(t.tags + pos, 1, n)) return true;
    }
    return false;
}

// The byte's target and position; false when it lies in no target.
bool locate(const u8 *p, int *target, u64 *position) {
    *target = hd_target_by_copy(p);
    if (*target < 0) return false;
    *position = static_cast<u64>(p - hd_targets[*target].copy);
    return true;
}

} // namespace

bool hd_art_name_ok(const char *name) {
    if (!name || !*name) return false;
    for (const char *p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '$' && c != '-') return false;
    }
    return true;
}

bool hd_art_key(const char *file_name, bool strip_star, char out[16]) {
    out[0] = 0;
    if (!file_name) return false;
    if (strip_star && *file_name == '*') ++file_name;
    int n = 0;
    while (n < 15 && file_name[n] && file_name[n] != '.') {
        out[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(file_name[n])));
        ++n;
    }
    out[n] = 0;
    return hd_art_name_ok(out);
}

u32 *hd_image_scale(const u32 *pixels, int w, int h, int nw, int nh) {
    if (!pixels || w <= 0 || h <= 0 || nw <= 0 || nh <= 0) return nullptr;
    u32 *out = static_cast<u32 *>(std::malloc(sizeof(u32) * static_cast<std::size_t>(nw) * nh));
    if (!out) return nullptr;
    const double sx = static_cast<double>(w) / nw, sy = static_cast<double>(h) / nh;
    auto channel = [](u32 c, int k) { return static_cast<double>((c >> (8 * k)) & 0xFF); };
    auto pack = [](const double v[4], double weight) {
        u32 c = 0;
        for (int k = 0; k < 4; ++k) {
            double x = weight > 0 ? v[k] / weight + 0.5 : 0;
            int iv = static_cast<int>(x);
            iv = std::clamp(iv, 0, 255);
            c |= static_cast<u32>(iv) << (8 * k);
        }
        return c;
    };
    if (sx < 1 || sy < 1) {
        for (int i = 0; i < nh; ++i) {
            const double y = sy * (i + 0.5) - 0.5;
            const double fy0 = std::floor(y);
            const double fy = y - fy0;
            const int y0 = std::clamp(static_cast<int>(fy0), 0, h - 1);
            const int y1 = std::clamp(static_cast<int>(fy0) + 1, 0, h - 1);
            for (int j = 0; j < nw; ++j) {
                const double x = sx * (j + 0.5) - 0.5;
                const double fx0 = std::floor(x);
                const double fx = x - fx0;
                const int x0 = std::clamp(static_cast<int>(fx0), 0, w - 1);
                const int x1 = std::clamp(static_cast<int>(fx0) + 1, 0, w - 1);
                const u32 p00 = pixels[y0 * w + x0], p01 = pixels[y0 * w + x1];
                const u32 p10 = pixels[y1 * w + x0], p11 = pixels[y1 * w + x1];
                double v[4];
                for (int k = 0; k < 4; ++k)
                    v[k] = channel(p00, k) * (1 - fx) * (1 - fy) + channel(p01, k) * fx * (1 - fy) +
                           channel(p10, k) * (1 - fx) * fy + channel(p11, k) * fx * fy;
                out[i * nw + j] = pack(v, 1.0);
            }
        }
        return out;
    }
    for (int i = 0; i < nh; ++i) {
        const double ya = i * sy, yb = (i + 1) * sy;
        for (int j = 0; j < nw; ++j) {
            const double xa = j * sx, xb = (j + 1) * sx;
            double v[4] = {0, 0, 0, 0}, weight = 0;
            for (int yy = static_cast<int>(ya); yy < h && yy < yb; ++yy) {
                const double wy = std::min<double>(yy + 1, yb) - std::max<double>(yy, ya);
                if (wy <= 0) continue;
                for (int xx = static_cast<int>(xa); xx < w && xx < xb; ++xx) {
                    const double wx = std::min<double>(xx + 1, xb) - std::max<double>(xx, xa);
                    if (wx <= 0) continue;
                    const u32 p = pixels[yy * w + xx];
                    for (int k = 0; k < 4; ++k) v[k] += channel(p, k) * wx * wy;
                    weight += wx * wy;
                }
            }
            out[i * nw + j] = pack(v, weight);
        }
    }
    return out;
}

void hd_art_free(hd_art_image *art) {
    if (!art) return;
    std::free(art->pixels);
    std::free(art);
}

hd_art_image *hd_art_load(const char *relative, int width, int height) {
    if (hd_scale < 2 || width <= 0 || height <= 0) return nullptr;
    char path[HOST_PATH_SIZE];
    if (!asset_find_hd_art(relative, path, sizeof path)) return nullptr;
    std::size_t size = 0;
    u8 *data = host_read_file(host_open_regular(path, "rb"), &size);
    if (!data) return nullptr;
    unsigned w = 0, h = 0;
    u8 *rgba = asset_decode_rgba(data, size, path, &w, &h);
    std::free(data);
    ++hd_art_decodes;
    if (!rgba) return nullptr;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    u32 *argb = static_cast<u32 *>(std::malloc(sizeof(u32) * (count ? count : 1)));
    if (!argb) {
        std::free(rgba);
        return nullptr;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const u32 r = rgba[4 * i], g = rgba[4 * i + 1], b = rgba[4 * i + 2], a = rgba[4 * i + 3];
        argb[i] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
    }
    std::free(rgba);
    const int want_w = hd_scale * width, want_h = hd_scale * height;
    if (static_cast<int>(w) != want_w || static_cast<int>(h) != want_h) {
        u32 *scaled =
            hd_image_scale(argb, static_cast<int>(w), static_cast<int>(h), want_w, want_h);
        std::free(argb);
        if (!scaled) return nullptr;
        argb = scaled;
    }
    auto *art = static_cast<hd_art_image *>(std::malloc(sizeof(hd_art_image)));
    if (!art) {
        std::free(argb);
        return nullptr;
    }
    *art = {width, height, argb};
    if (settings_number(std::getenv("KESTU_HD_DEBUG"), 0, 2147483647L, 0) != 0)
        std::fprintf(stderr, "hd: art %s (%ux%u) for %dx%d\n", settings_shown(relative).c_str(), w,
                     h, width, height);
    return art;
}

void hd_pixel_from_art(u8 *address, u8 before, const hd_art_image *art, int x, int y, bool behind,
                       int silhouette) {
    int t;
    u64 pos;
    if (!locate(address, &t, &pos)) return;
    if (!art || x < 0 || y < 0 || x >= art->width || y >= art->height) return;
    const int n = hd_scale, nn = hd_scale_squared;
    const int stride = art->width * n;
    const u32 *block = art->pixels + static_cast<std::size_t>(y) * n * stride + x * n;
    bool any = false;
    for (int r = 0; r < n && !any; ++r)
        for (int c = 0; c < n; ++c)
            if (hd_alpha(block[r * stride + c])) {
                any = true;
                break;
            }
    const u8 now = *address;
    if (any && !(behind && before != 0)) {
        u32 words[64];
        u8 colours[64];
        if (hd_targets[t].tags[pos]) {
            hd_pixel_read(t, pos, words, colours);
        } else {
            for (int i = 0; i < nn; ++i) {
                words[i] = 0;
                colours[i] = before;
            }
        }
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) {
                u32 word = block[r * stride + c];
                if (silhouette >= 0) word = silhouette_word(word, silhouette);
                u32 &cur = words[r * n + c];
                if (hd_alpha(word) == 255)
                    cur = word;
                else if (hd_alpha(word) != 0)
                    cur = cur == 0 ? word : hd_over(word, cur);
            }
        hd_pixel_write(t, pos, words, colours);
        return;
    }
    if (now != before) hd_clear_range(t, pos, 1);
}

// ---- sprite sheets --------------------------------------------------------------------------

void hd_note_sprite_sheet(far_pointer sheet, const char *file_name) {
    if (hd_scale < 2 || hd_unseen) return;
    char key[16];
    int record = -1;
    if (hd_art_key(file_name, true, key)) {
        for (int i = 0; i < sheet_count; ++i)
            if (std::strcmp(sheets[i].name, key) == 0) record = i;
        if (record < 0 && sheet_count < MAX_SHEETS) {
            record = sheet_count++;
            sheets[record] = {};
            std::memcpy(sheets[record].name, key, sizeof key);
        }
    }
    const u32 linear = static_cast<u32>(far_segment(sheet)) * 16 + far_offset(sheet);
    for (int i = 0; i < address_count; ++i)
        if (addresses[i].linear == linear) {
            addresses[i].record = record;
            return;
        }
    if (address_count == MAX_ADDRESSES) {
        std::memmove(addresses, addresses + 1, sizeof(address_entry) * (MAX_ADDRESSES - 1));
        --address_count;
    }
    addresses[address_count++] = {linear, record};
}

namespace {

// The sprite's art at its drawn size, or null (see the sprite art rules in hd_art.h).
const hd_art_image *sprite_art(const sprite_request *request, int width, int height,
                               int drawn_width, int drawn_height, hd_art_image &view) {
    const u32 linear =
        static_cast<u32>(far_segment(request->sheet)) * 16 + far_offset(request->sheet);
    int record = -1;
    for (int i = 0; i < address_count; ++i)
        if (addresses[i].linear == linear) record = addresses[i].record;
    const int number = request->sprite & 0x7FFF;
    if (record < 0 || number < 1 || width < 1 || height < 1) return nullptr;
    sheet_record &s = sheets[record];
    if (s.folder < 0) return nullptr;
    if (s.folder == 0) {
        char rel[64], path[HOST_PATH_SIZE];
        std::snprintf(rel, sizeof rel, "sprites/%s", s.name);
        s.folder = asset_find_hd_art(rel, path, sizeof path) ? 1 : -1;
        if (s.folder < 0) return nullptr;
    }
    const int index = number - 1;
    if (index >= s.capacity) {
        const int capacity = index + 64;
        auto *entries = static_cast<sprite_entry *>(
            std::realloc(s.entries, sizeof(sprite_entry) * static_cast<std::size_t>(capacity)));
        if (!entries) return nullptr;
        s.entries = entries;
        auto *failed =
            static_cast<u8 *>(std::realloc(s.failed, static_cast<std::size_t>(capacity)));
        if (!failed) return nullptr;
        s.failed = failed;
        for (int i = s.capacity; i < capacity; ++i) {
            s.entries[i] = {};
            s.failed[i] = 0;
        }
        s.capacity = capacity;
    }
    if (s.failed[index]) return nullptr;
    sprite_entry &e = s.entries[index];
    if (e.base && (e.base->width != width || e.base->height != height)) {
        hd_art_free(e.base);
        e.base = nullptr;
        free_variants(e);
    }
    if (!e.base) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "sprites/%s/%03u.png", s.name, static_cast<unsigned>(index));
        e.base = hd_art_load(rel, width, height);
        if (!e.base) {
            s.failed[index] = 1;
            return nullptr;
        }
    }
    if (drawn_width == width && drawn_height == height) return e.base;
    for (variant &v : e.variants)
        if (v.pixels && v.width == drawn_width && v.height == drawn_height) {
            view = {v.width, v.height, v.pixels};
            return &view;
        }
    const int n = hd_scale;
    u32 *pixels =
        hd_image_scale(e.base->pixels, n * width, n * height, n * drawn_width, n * drawn_height);
    if (!pixels) return nullptr;
    int slot = -1;
    for (int i = 0; i < MAX_VARIANTS; ++i)
        if (!e.variants[i].pixels) {
            slot = i;
            break;
        }
    if (slot < 0) {
        std::free(e.variants[0].pixels);
        std::memmove(e.variants, e.variants + 1, sizeof(variant) * (MAX_VARIANTS - 1));
        slot = MAX_VARIANTS - 1;
    }
    e.variants[slot] = {drawn_width, drawn_height, pixels};
    view = {drawn_width, drawn_height, pixels};
    return &view;
}

} // namespace

void hd_draw_sprite(const surface_view *v, const sprite_request *request) {
    const bool host = v->segment == SURFACE_HOST_SEGMENT;
    int width = 0, height = 0;
    sprite_size(request->sheet, request->sprite & 0x7FFF, &width, &height);
    // The drawn size of a scaled request (the selection mask of the sprite draw).
    int drawn_width = width, drawn_height = height;
    if (request->scaled) {
        const int n = std::min(std::max(width, height), 1024);
        i16 acc = 50;
        drawn_width = drawn_height = 0;
        for (int j = 0; j < n; ++j) {
            acc = static_cast<i16>(acc + request->percent);
            if (acc > 99) {
                acc = static_cast<i16>(acc - 100);
                if (j < width) ++drawn_width;
                if (j < height) ++drawn_height;
            }
        }
    }
    hd_art_image variant_view{};
    const hd_art_image *art =
        (hd_scale >= 2 && !(host && !v->pixels))
            ? sprite_art(request, width, height, drawn_width, drawn_height, variant_view)
            : nullptr;
    if (!art) {
        render8_draw_sprite(v, request); // marks every byte it writes
        return;
    }
    // The visible columns and rows, as the 8-bit draw clips them.
    const bool mirrored = (request->sprite & 0x8000) != 0;
    const int x = request->x, y = request->y;
    int first, limit, start_column;
    if (!mirrored) {
        first = std::max(0, -x);
        limit = std::min(drawn_width, v->width - x);
        start_column = x + first;
    } else {
        first = std::max(0, x + drawn_width - v->width);
        limit = std::min(drawn_width, x + drawn_width);
        start_column = x + drawn_width - 1 - first;
    }
    if (first >= limit || drawn_height <= 0 || y >= v->height || y + drawn_height <= 0) return;
    const int step = mirrored ? -1 : 1;
    const int columns = limit - first;
    const int row0 = std::max(y, 0);
    const int row1 = std::min(y + drawn_height, static_cast<int>(v->height));
    // Each visible row's first destination byte (null for a row the 8-bit draw skips).
    std::vector<u8 *> rows;
    linear_rows walker(v, start_column, row0);
    for (int row = row0; row < row1; ++row) {
        if (host) {
            rows.push_back(host_at(v, start_column, row));
            continue;
        }
        const u32 a = walker.address();
        walker.next();
        const bool skipped = a < static_cast<u32>(v->width) || a + v->width >= DOS_MEMORY_SIZE;
        rows.push_back(skipped ? nullptr : render8_memory_base + a);
    }
    scratch.resize(rows.size() * static_cast<std::size_t>(columns));
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int i = 0; i < columns; ++i)
            scratch[r * columns + i] = rows[r] ? rows[r][i * step] : 0;
    render8_hd_pass = 0; // the 8-bit pixels without marking; the art decides their tags
    render8_draw_sprite(v, request);
    render8_hd_pass = hd_pass();
    const int silhouette = request->silhouette >= 0 ? (request->silhouette & 0xFF) : -1;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r]) continue;
        const int art_row = row0 + static_cast<int>(r) - y;
        for (int i = 0; i < columns; ++i)
            hd_pixel_from_art(rows[r] + i * step, scratch[r * columns + i], art, first + i, art_row,
                              request->behind != 0, silhouette);
    }
}

// ---- pictures ---------------------------------------------------------------------------------

void hd_picture_art(u8 *start, int width, int height, const char *picture_name) {
    if (hd_scale < 2 || hd_unseen) return;
    char key[16];
    if (!hd_art_key(picture_name, false, key)) return;
    hd_art_image *art = nullptr;
    bool found = false;
    for (picture_entry &p : pictures)
        if (p.used && p.width == width && p.height == height && std::strcmp(p.name, key) == 0) {
            art = p.art;
            found = true;
            break;
        }
    if (!found) {
        char rel[64];
        std::snprintf(rel, sizeof rel, "pictures/%s.png", key);
        art = hd_art_load(rel, width, height);
        picture_entry &p = pictures[picture_next];
        picture_next = (picture_next + 1) % PICTURE_CACHE;
        hd_art_free(p.art);
        p = {};
        std::memcpy(p.name, key, sizeof key);
        p.width = width;
        p.height = height;
        p.art = art;
        p.used = true;
    }
    if (!art) return;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            u8 *b = start + static_cast<std::size_t>(r) * width + c;
            hd_pixel_from_art(b, *b, art, c, r, false, -1);
        }
}

// ---- the HD sides of replace_color, compose_pointer and the reductions ------------------------

void hd_replace_colours(u8 old_colour, u8 new_colour) {
    replace_old = old_colour;
    replace_new = new_colour;
}

void hd_tint_replaced(const u8 *pixel) {
    int t;
    u64 pos;
    if (!locate(pixel, &t, &pos) || !hd_targets[t].tags[pos]) return;
    u32 words[64];
    u8 colours[64];
    hd_pixel_read(t, pos, words, colours);
    const u32 m = hd_reference_palette[replace_old], o = hd_reference_palette[replace_new];
    for (int i = 0; i < hd_scale_squared; ++i) {
        const u32 a = hd_alpha(words[i]);
        u32 out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) {
            const u32 mc = (m >> shift) & 0xFF, oc = (o >> shift) & 0xFF;
            const u32 ch = mc ? (words[i] >> shift) & 0xFF : a;
            const u32 v = std::min(ch * oc / (mc ? mc : 255), a);
            out |= v << shift;
        }
        words[i] = out;
        if (colours[i] == replace_old) colours[i] = replace_new;
    }
    hd_pixel_write(t, pos, words, colours);
}

void hd_compose_pointer_side(const surface_view *dst, const surface_view *background,
                             const surface_view *image) {
    auto at = [](const surface_view *v, int i) {
        return render8_at(static_cast<u32>(v->segment) * 16 + static_cast<u16>(v->offset + i));
    };
    u32 dw[64], iw[64];
    u8 dc[64], ic[64];
    for (int i = 0; i < 256; ++i) {
        u8 *d = at(dst, i);
        const u8 *im = at(image, i);
        hd_copy_tags(d, at(background, i), 1);
        int it, dt;
        u64 ipos, dpos;
        if (!locate(im, &it, &ipos) || !locate(d, &dt, &dpos)) continue;
        if (hd_targets[it].tags[ipos]) {
            hd_pixel_read(it, ipos, iw, ic);
            hd_pixel_read(dt, dpos, dw, dc);
            for (int k = 0; k < hd_scale_squared; ++k)
                if (ic[k] == 255) {
                    iw[k] = over_existing(iw[k], dw[k]);
                    ic[k] = dc[k];
                }
            hd_pixel_write(dt, dpos, iw, ic);
        } else if (*im != 255) {
            hd_clear_range(dt, dpos, 1);
        }
    }
}

void hd_reduce_block(const surface_view *dst, int x, int y, const surface_view *src, int left,
                     int top, int right, int bottom) {
    u8 *d = wrapped_pixel(dst, x, y);
    int dt;
    u64 dpos;
    if (!d || !locate(d, &dt, &dpos)) return;
    int st;
    if (!clip_block(src, left, top, right, bottom) ||
        !block_has_tag(src, left, top, right, bottom, &st)) {
        hd_clear_range(dt, dpos, 1);
        return;
    }
    const int n = hd_scale;
    u32 out[64];
    u8 colours[64];
    u32 words[64];
    u8 numbers[64];
    channel_sum sum;
    int first_colour = -1;
    walk_block(
        src, left, top, right, bottom,
        [&](int bx, int by, int sr, int sc) {
            const u8 *b = host_at(src, bx, by);
            int t;
            u64 pos;
            u32 c;
            u8 number;
            if (locate(b, &t, &pos) && hd_targets[t].tags[pos]) {
                hd_pixel_read(t, pos, words, numbers);
                number = numbers[sr * n + sc];
                const u32 w = words[sr * n + sc];
                c = hd_alpha(w) == 0 ? hd_reference_palette[number]
                                     : hd_over(w, hd_reference_palette[number]);
            } else {
                number = *b;
                c = hd_reference_palette[number];
            }
            if (first_colour < 0) first_colour = number;
            sum.add(c);
        },
        [&](int r, int c) {
            out[r * n + c] = sum.average();
            colours[r * n + c] = static_cast<u8>(first_colour);
            sum = channel_sum{};
            first_colour = -1;
        });
    hd_pixel_write(dt, dpos, out, colours);
}

void hd_reduce_sprite_side(const surface_view *dst, int x, int y, const surface_view *src_a,
                           const surface_view *src_b, bool set, int left, int top, int right,
                           int bottom) {
    u8 *d = wrapped_pixel(dst, x, y);
    int dt;
    u64 dpos;
    if (!d || !locate(d, &dt, &dpos)) return;
    if (set) hd_clear_range(dt, dpos, 1); // the 8-bit write
    int st;
    if (!clip_block(src_a, left, top, right, bottom) ||
        !block_has_tag(src_a, left, top, right, bottom, &st))
        return; // already cleared when the pixel was set
    const int n = hd_scale;
    u32 out[64];
    u32 words[64];
    u8 numbers[64];
    bool visible = false;
    channel_sum sum;
    walk_block(
        src_a, left, top, right, bottom,
        [&](int bx, int by, int sr, int sc) {
            const u8 *b = host_at(src_a, bx, by);
            int t;
            u64 pos;
            if (locate(b, &t, &pos) && hd_targets[t].tags[pos]) {
                hd_pixel_read(t, pos, words, numbers);
                const u8 number = numbers[sr * n + sc];
                const u32 w = words[sr * n + sc];
                if (hd_alpha(w)) visible = true;
                sum.add(hd_alpha(w) != 255 && number != 0 ? hd_over(w, hd_reference_palette[number])
                                                          : w);
                return;
            }
            // Equal bytes over two backgrounds are the sprite's own opaque pixels.
            const bool agree = host_inside(src_b, bx, by) && *host_at(src_b, bx, by) == *b;
            sum.add(agree ? hd_reference_palette[*b] : 0);
        },
        [&](int r, int c) {
            out[r * n + c] = sum.average();
            sum = channel_sum{};
        });
    if (!set && !visible) return;
    u32 current[64];
    u8 colours[64];
    hd_pixel_read(dt, dpos, current, colours);
    for (int i = 0; i < hd_scale_squared; ++i) current[i] = over_existing(out[i], current[i]);
    hd_pixel_write(dt, dpos, current, colours);
}

void hd_art_reset() {
    for (int i = 0; i < sheet_count; ++i) {
        for (int k = 0; k < sheets[i].capacity; ++k) {
            hd_art_free(sheets[i].entries[k].base);
            free_variants(sheets[i].entries[k]);
        }
        std::free(sheets[i].entries);
        std::free(sheets[i].failed);
        sheets[i] = {};
    }
    sheet_count = 0;
    address_count = 0;
    for (picture_entry &p : pictures) {
        hd_art_free(p.art);
        p = {};
    }
    picture_next = 0;
    hd_art_decodes = 0;
}
