// Reading the asset pack: PNG pictures through LodePNG, the layout tables, and the mapping of
// true-colour and paletted pixels onto the game's palettes.
#include "asset_pack.h"

#include "host_files.h"
#include "png_inflate.h"
#include "said_once.h"
#include "settings.h"

#include <lodepng.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The layout tables. Rows are bounded so that a damaged or hostile layout cannot eat memory.
constexpr std::size_t LAYOUT_ROWS_MAX = 65536;

// The three tables lean on each other: a set row holds the index of its first row in sprites, so
// they are filled in file order and cleared together. loaded also turns true when no layout file
// exists, so the folders are not searched again until asset_forget_layout.
struct layout_tables {
    bool loaded = false;
    std::vector<asset_picture_row> pictures;
    std::vector<asset_set_row> sets;
    std::vector<asset_sprite_row> sprites;
};
// The layout lookups return pointers into these vectors, so a row pointer must not be kept across
// asset_forget_layout or a reload.
layout_tables layout;

// The casts to unsigned char are needed because std::tolower is undefined for negative values,
// which a plain char above 127 may have.
bool same_ignoring_case(const char *a, const char *b) {
    for (; *a && *b; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) !=
            std::tolower(static_cast<unsigned char>(*b)))
            return false;
    }
    // The loop ends at the shorter string's end; the strings match only if both ended there, so
    // "ab" and "abc" differ.
    return *a == *b;
}

void layout_complain(const char *path, int line, const char *text) {
    std::fprintf(stderr, "kestu: %s:%d: %s\n", settings_shown(path).c_str(), line,
                 settings_shown(text).c_str());
}

// A header word or coordinate: 0 to 65535, or a negative offset down to -32768 (kept as its
// 16-bit pattern).
bool fits_word(int v) {
    // A negative value and its unsigned twin end up as the same stored word: -2 passes here and
    // the cast to u16 makes it 65534.
    return v >= -32768 && v <= 65535;
}

// "1,2,3": up to 16 unsigned decimal numbers separated by single commas; missing ones are 0.
// False for a value above 65535 or more than 16 values.
bool parse_value_list(const char *list, u16 values[16]) {
    // Clearing first is what makes missing values 0: "5,7" gives 5, 7 and fourteen zeros. After a
    // false return the array may be partly filled, so the caller drops the row.
    std::memset(values, 0, 16 * sizeof(u16));
    int n = 0;
    const char *p = list;
    while (*p) {
        // Tested before a value is read, so sixteen values pass and a seventeenth is refused
        // before it could be written past the array.
        if (n == 16) return false;
        if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
        unsigned long v = 0;
        while (std::isdigit(static_cast<unsigned char>(*p))) {
            v = v * 10 + static_cast<unsigned long>(*p - '0');
            // Checking after each digit keeps v from overflowing on long digit runs: it is at most
            // 65535 before a digit, so never above 655359 after it.
            if (v > 65535) return false;
            ++p;
        }
        values[n++] = static_cast<u16>(v);
        if (*p == ',') {
            ++p;
            // A comma must be followed by a value, so "1," fails here, while "1,,2" fails at the
            // digit test of the next turn.
            if (!*p) return false;
        } else if (*p) {
            return false;
        }
    }
    return true;
}

// A row's name: at most 15 characters (longer names were turned away before).
void copy_name(char out[16], const char *name) {
    // i stops at 15 at the latest, so the terminator fits in the sixteenth byte.
    std::size_t i = 0;
    for (; i < 15 && name[i]; ++i) out[i] = name[i];
    out[i] = '\0';
}

// One line of the layout; false when the reading must end (no memory).
bool layout_line(const char *path, int number, const char *line) {
    char kind[16], name[32];
    // The name buffer is larger than a row's 16 bytes so that a name too long for a row shows its
    // length and can be dropped below, instead of being cut to a different valid name.
    if (std::sscanf(line, "%15s %31s", kind, name) != 2) return true;
    if (std::strlen(name) > 15) return true;
    if (std::strcmp(kind, "picture") == 0) {
        int a, b, flag;
        // The starred fields step over the kind and name and are not counted by sscanf, so 3 means
        // all three numbers were read. The first two must be present but are not stored.
        if (std::sscanf(line, "%*s %*s %d %d %d", &a, &b, &flag) != 3) return true;
        if (layout.pictures.size() >= LAYOUT_ROWS_MAX) {
            layout_complain(path, number, "too many picture rows");
            return true;
        }
        asset_picture_row row{};
        copy_name(row.name, name);
        row.palette_flag = flag;
        layout.pictures.push_back(row);
    } else if (std::strcmp(kind, "set") == 0) {
        int count, a, b;
        char list[256], own[16] = "";
        // The trailing word is optional: four items are enough, and own keeps its empty string
        // when the fifth is absent, which gives own_palette 0.
        if (std::sscanf(line, "%*s %*s %d %d %d %255s %15s", &count, &a, &b, list, own) < 4)
            return true;
        asset_set_row row{};
        row.own_palette = std::strcmp(own, "palette") == 0 ? 1 : 0;
        if (count < 1 || count > ASSET_SPRITE_COUNT_MAX) {
            char text[96];
            std::snprintf(text, sizeof text, "the sprite count %d is not 1 to %d", count,
                          ASSET_SPRITE_COUNT_MAX);
            layout_complain(path, number, text);
            return true;
        }
        if (!fits_word(a) || !fits_word(b) || !parse_value_list(list, row.values)) {
            layout_complain(path, number, "a header value does not fit 16 bits");
            return true;
        }
        if (layout.sets.size() >= LAYOUT_ROWS_MAX) {
            layout_complain(path, number, "too many set rows");
            return true;
        }
        copy_name(row.name, name);
        row.count = count;
        row.word_a = static_cast<u16>(a);
        row.word_b = static_cast<u16>(b);
        // The set's sprites begin at the current end of the sprite table, so its sprite lines must
        // follow its set line and come before the next one. With 10 sprite rows read so far, the
        // new set starts at index 10.
        row.first_sprite = static_cast<int>(layout.sprites.size());
        layout.sets.push_back(row);
    } else if (std::strcmp(kind, "sprite") == 0) {
        int n, x, y, hx, hy;
        // The sprite's own number n must be present but is not stored; a sprite's place comes from
        // the order of the lines alone.
        if (std::sscanf(line, "%*s %*s %d %d %d %d %d", &n, &x, &y, &hx, &hy) != 5) return true;
        if (!fits_word(x) || !fits_word(y) || !fits_word(hx) || !fits_word(hy)) {
            layout_complain(path, number, "a sprite value does not fit 16 bits");
            return true;
        }
        if (layout.sprites.size() >= LAYOUT_ROWS_MAX) {
            layout_complain(path, number, "too many sprite rows");
            return true;
        }
        layout.sprites.push_back(
            {static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(hx), static_cast<u16>(hy)});
    }
    return true;
}

// Weighted distance between an 8-bit colour and a palette entry expanded to 8 bits.
long colour_distance(int r, int g, int b, const u8 *entry) {
    // Palette entries are 6-bit, so each is scaled up first: 63 becomes 255 and 32 becomes 129.
    // The weights 30, 59 and 11 add up to 100 and make a difference in green count most. No root
    // is taken, as only the order of distances matters.
    const long dr = r - entry[0] * 255 / 63;
    const long dg = g - entry[1] * 255 / 63;
    const long db = b - entry[2] * 255 / 63;
    return 30 * dr * dr + 59 * dg * dg + 11 * db * db;
}

u8 nearest_index(int r, int g, int b, const u8 *palette) {
    int best = 0;
    long best_distance = LONG_MAX;
    for (int i = 0; i < 256; ++i) {
        // Skipping this index keeps an opaque colour from turning transparent, however well the
        // entry's colour matches.
        if (i == ASSET_TRANSPARENT) continue;
        const long d = colour_distance(r, g, b, palette + 3 * i);
        // The strict comparison lets the lowest index win when several entries are equally near.
        if (d < best_distance) {
            best_distance = d;
            best = i;
        }
    }
    return static_cast<u8>(best);
}

// The nearest index of each colour asked for, kept while the palette stays the same: the
// pictures and sprites of a pack share their colours, so most are searched for once. Slots are
// taken by a hash of the colour; a colour that finds its slot taken by another is searched for
// and takes the slot.
struct colour_cache_state {
    // Must stay a power of two, as the slot is masked with SLOTS - 1, and must agree with the
    // shift in nearest_index_cached.
    static constexpr int SLOTS = 4096;
    u8 palette[ASSET_PALETTE_SIZE] = {};
    bool known = false;
    u32 colour[SLOTS] = {}; // 0: empty, else 1000000h | RGB
    u8 index[SLOTS] = {};
};
colour_cache_state colour_cache;

// Makes the cache the one of this palette (emptied when the palette changed).
void colour_cache_use(const u8 *palette) {
    colour_cache_state &c = colour_cache;
    // The palette's bytes are compared, not its address, so another buffer with the same colours
    // keeps the cache, and a buffer changed in place empties it.
    if (c.known && std::memcmp(c.palette, palette, ASSET_PALETTE_SIZE) == 0) return;
    std::memcpy(c.palette, palette, ASSET_PALETTE_SIZE);
    // Only the colours need clearing, because an index is read only when its slot's colour
    // matches.
    std::memset(c.colour, 0, sizeof c.colour);
    c.known = true;
}

// nearest_index through the cache, which colour_cache_use has made the palette's.
u8 nearest_index_cached(int r, int g, int b, const u8 *palette) {
    colour_cache_state &c = colour_cache;
    // The extra bit 24 keeps black apart from an empty slot: its key is 1000000h, not 0. Each
    // component must be 0 to 255, or it would spill into its neighbour.
    const u32 key =
        0x1000000u | static_cast<u32>(r) << 16 | static_cast<u32>(g) << 8 | static_cast<u32>(b);
    // The multiplication spreads similar colours over the slots. Shifting the 32-bit product right
    // by 20 leaves its top 12 bits, 0 to 4095, which is exactly the range of SLOTS.
    const u32 slot = ((key * 0x9E3779B1u) >> 20) & (colour_cache_state::SLOTS - 1);
    if (c.colour[slot] != key) {
        c.colour[slot] = key;
        c.index[slot] = nearest_index(r, g, b, palette);
    }
    return c.index[slot];
}

// Whether a relative path has a ".." component.
bool climbs_out(const char *path) {
    // Whole components between slashes are compared, so "a/../b" is caught while "a..b" and "..."
    // pass.
    for (const char *p = path; *p;) {
        const char *end = std::strchr(p, '/');
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (n == 2 && p[0] == '.' && p[1] == '.') return true;
        if (!end) break;
        p = end + 1;
    }
    return false;
}

std::size_t pixel_count(const asset_png_image *image) {
    // Sizes of zero or less are turned away before the cast, which would make a negative number a
    // huge count.
    if (image->width <= 0 || image->height <= 0) return 0;
    return static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
}

} // namespace

// The returned pixels, four bytes each, belong to the caller and are released with std::free. On
// failure the result is null and both sizes are 0.
u8 *asset_decode_rgba(const u8 *bytes, std::size_t size, const char *path, unsigned *width,
                      unsigned *height) {
    *width = *height = 0;
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned w = 0, h = 0;
    // Only the header is read here, so an oversized picture is refused before memory for its
    // pixels is allocated.
    unsigned error = lodepng_inspect(&w, &h, &state, bytes, size);
    lodepng_state_cleanup(&state);
    if (error == 0 && (w > ASSET_PNG_SIDE_MAX || h > ASSET_PNG_SIDE_MAX)) {
        std::fprintf(stderr, "kestu: %s: the picture is %ux%u, more than %ux%u\n",
                     settings_shown(path).c_str(), w, h, ASSET_PNG_SIDE_MAX, ASSET_PNG_SIDE_MAX);
        return nullptr;
    }
    unsigned char *rgba = nullptr;
    if (error == 0) error = lodepng_decode32(&rgba, &w, &h, bytes, size);
    if (error) {
        std::fprintf(stderr, "kestu: %s: %s\n", settings_shown(path).c_str(),
                     error > 123 ? "unknown error code" : lodepng_error_text(error));
        std::free(rgba);
        return nullptr;
    }
    *width = w;
    *height = h;
    return rgba;
}

// On 0 the image owns its pixels until asset_png_free: one index byte a pixel when paletted is
// set, else four RGBA bytes. On -1 the image is all zeros and the reason, if the file could be
// read, has been printed.
int asset_load_png(const char *path, asset_png_image *image) {
    std::memset(image, 0, sizeof *image);
    std::size_t size = 0;
    u8 *bytes = host_read_file(host_open_regular(path, "rb"), &size);
    if (!bytes) return -1;
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned w = 0, h = 0;
    unsigned error = lodepng_inspect(&w, &h, &state, bytes, size);
    if (error == 0 && (w > ASSET_PNG_SIDE_MAX || h > ASSET_PNG_SIDE_MAX)) {
        std::fprintf(stderr, "kestu: %s: the picture is %ux%u, more than %ux%u\n",
                     settings_shown(path).c_str(), w, h, ASSET_PNG_SIDE_MAX, ASSET_PNG_SIDE_MAX);
        lodepng_state_cleanup(&state);
        std::free(bytes);
        return -1;
    }
    unsigned char *out = nullptr;
    if (error == 0) {
        const LodePNGColorMode &mode = state.info_png.color;
        // Only 8-bit palette pictures keep their indices. Those with 1, 2 or 4 bits a pixel are
        // expanded to RGBA and later matched by colour like true-colour ones.
        const bool paletted = mode.colortype == LCT_PALETTE && mode.bitdepth == 8;
        // The pack's own decoder first, the chunks' CRCs checked beforehand (png_inflate.h);
        // whatever it refuses is decoded again by LodePNG alone, whose result and error stand.
        const bool sound = png_chunks_sound(bytes, size);
        // Bytes in one row, rounded up to whole bytes: 3 pixels of 4 bits are 12 bits, so 2 bytes.
        const std::size_t row = (static_cast<std::size_t>(w) * lodepng_get_bpp(&mode) + 7) / 8;
        // PNG puts a filter byte before each row, hence row + 1; the doubling and the 4096 leave
        // slack. A 320x200 picture of 8 bits gets 2 * 321 * 200 + 4096 = 132496. The decoder keeps
        // a pointer to this, so it must outlive the loop.
        const png_inflate_limit limit = {2 * (row + 1) * h + 4096};
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                // The second pass starts from a fresh state, so neither the custom inflater nor
                // the skipped CRC check carries over, and whatever the first pass left in out is
                // freed.
                std::free(out);
                out = nullptr;
                lodepng_state_cleanup(&state);
                lodepng_state_init(&state);
                error = lodepng_inspect(&w, &h, &state, bytes, size);
                if (error != 0) break;
            } else {
                state.decoder.zlibsettings.custom_inflate = png_inflate;
                state.decoder.zlibsettings.custom_context = &limit;
                // LodePNG's CRC check is dropped only when png_chunks_sound has already passed the
                // file; otherwise LodePNG still does it.
                state.decoder.ignore_crc = sound ? 1 : 0;
            }
            if (paletted) {
                // Without this LodePNG would convert the pixels to its default RGBA output and the
                // indices would be lost.
                state.decoder.color_convert = 0;
            } else {
                state.info_raw.colortype = LCT_RGBA;
                state.info_raw.bitdepth = 8;
            }
            error = lodepng_decode(&out, &w, &h, &state, bytes, size);
            if (error == 0) break;
        }
        if (error == 0) {
            image->paletted = paletted ? 1 : 0;
            if (paletted) {
                const std::size_t n =
                    state.info_png.color.palettesize < 256 ? state.info_png.color.palettesize : 256;
                // Four bytes an entry, RGBA. A 16-colour palette fills 64 bytes and the other 240
                // entries stay zero from the memset above, so their alpha of 0 counts as
                // transparent in asset_to_indices. The copy must come before the state, which owns
                // the palette, is cleaned up.
                std::memcpy(image->palette, state.info_png.color.palette, n * 4);
            }
        }
    }
    lodepng_state_cleanup(&state);
    std::free(bytes);
    if (error != 0) {
        std::fprintf(stderr, "kestu: %s: %s\n", settings_shown(path).c_str(),
                     error > 123 ? "unknown error code" : lodepng_error_text(error));
        std::free(out);
        std::memset(image, 0, sizeof *image);
        return -1;
    }
    image->width = static_cast<i32>(w);
    image->height = static_cast<i32>(h);
    image->pixels = out;
    return 0;
}

// The zeroed image has a null pixel pointer, so freeing it a second time does nothing.
void asset_png_free(asset_png_image *image) {
    std::free(image->pixels);
    std::memset(image, 0, sizeof *image);
}

void asset_forget_layout() {
    layout.loaded = false;
    layout.pictures.clear();
    layout.sets.clear();
    layout.sprites.clear();
}

void asset_load_layout_from(const char *path) {
    asset_forget_layout();
    // Set before the file is opened, so a missing or unreadable layout counts as an empty one and
    // is not looked for on each call.
    layout.loaded = true;
    if (!path) return;
    std::FILE *f = host_open_regular(path, "r");
    if (!f) return;
    char line[512];
    int number = 0;
    try {
        while (std::fgets(line, sizeof line, f)) {
            const std::size_t n = std::strlen(line);
            // A longer line is read on as the next line, as the reader always has.
            if (n > 0 && line[n - 1] == '\n') ++number;
            if (!layout_line(path, number == 0 ? 1 : number, line)) break;
        }
    } catch (const std::bad_alloc &) {
        // A row that cannot be stored ends the reading; the rows so far stay.
    }
    std::fclose(f);
}

// The Openvast folder goes before the asset folder, and the first layout.txt found is used alone;
// the two are never merged.
void asset_load_layout() {
    if (layout.loaded) return;
    char path[HOST_PATH_SIZE];
    if (folder_set.openvast[0] != '\0' &&
        host_find_file(folder_set.openvast, "layout.txt", path, sizeof path)) {
        asset_load_layout_from(path);
        return;
    }
    if (folder_set.asset[0] != '\0' &&
        host_find_file(folder_set.asset, "layout.txt", path, sizeof path)) {
        asset_load_layout_from(path);
        return;
    }
    // Records an empty layout as loaded, which ends the searching until the layout is forgotten.
    asset_load_layout_from(nullptr);
}

// When a name occurs twice the earlier row wins. The lookup does not load the layout itself:
// before asset_load_layout it finds nothing.
const asset_picture_row *asset_layout_picture(const char *name) {
    for (const auto &row : layout.pictures)
        if (same_ignoring_case(row.name, name)) return &row;
    return nullptr;
}

const asset_set_row *asset_layout_set(const char *name) {
    for (const auto &row : layout.sets)
        if (same_ignoring_case(row.name, name)) return &row;
    return nullptr;
}

// The index counts through the whole table, across all sets; asset_layout_set_sprite counts within
// one set.
const asset_sprite_row *asset_layout_sprite(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= layout.sprites.size()) return nullptr;
    return &layout.sprites[static_cast<std::size_t>(index)];
}

// The set must be the pointer that asset_layout_set returned, not a copy, because its address is
// compared with the stored rows. With sets starting at 0 and 10, sprite 9 of the first is found
// and sprite 10 gives null. The set's count is not consulted.
const asset_sprite_row *asset_layout_set_sprite(const asset_set_row *set, int n) {
    if (!set || n < 0) return nullptr;
    // Sets are stored in file order: the next set's first row ends this set's rows.
    std::size_t end = layout.sprites.size();
    for (const auto &row : layout.sets) {
        if (&row > set) {
            end = static_cast<std::size_t>(row.first_sprite);
            break;
        }
    }
    const std::size_t index =
        static_cast<std::size_t>(set->first_sprite) + static_cast<std::size_t>(n);
    return index < end ? &layout.sprites[index] : nullptr;
}

int asset_layout_sprite_count() {
    return static_cast<int>(layout.sprites.size());
}

// Returns one byte a pixel, which the caller frees. A paletted image keeps its own indices and the
// palette argument is not used for it; asset_remap_palette is the variant that translates them.
u8 *asset_to_indices(const asset_png_image *image, const u8 *palette, int transparent) {
    const std::size_t n = pixel_count(image);
    // At least one byte is asked for, so null means lack of memory and not an empty picture.
    u8 *out = static_cast<u8 *>(std::malloc(n > 0 ? n : 1));
    if (!out) return nullptr;
    if (n == 0) {
        out[0] = 0;
        return out;
    }
    if (image->paletted) {
        for (std::size_t i = 0; i < n; ++i) {
            const u8 index = image->pixels[i];
            // Half-transparent pixels are decided at 128: alpha 127 becomes transparent, 128 keeps
            // its index.
            out[i] = (transparent && image->palette[index][3] < 128) ? ASSET_TRANSPARENT : index;
        }
        return out;
    }
    // Pictures repeat their colours: remember the last match.
    colour_cache_use(palette);
    // No byte equals -1, so the first opaque pixel is always looked up.
    int last_r = -1, last_g = -1, last_b = -1;
    u8 last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const u8 *p = image->pixels + 4 * i;
        if (transparent && p[3] < 128) {
            out[i] = ASSET_TRANSPARENT;
            continue;
        }
        if (p[0] != last_r || p[1] != last_g || p[2] != last_b) {
            last_r = p[0];
            last_g = p[1];
            last_b = p[2];
            last = nearest_index_cached(p[0], p[1], p[2], palette);
        }
        out[i] = last;
    }
    return out;
}

// True-colour pixels come out of asset_to_indices already matched to the palette, so only paletted
// images need the second step, which sends each old index through a 256-entry map.
u8 *asset_remap_palette(const asset_png_image *image, const u8 *palette, int transparent) {
    u8 *out = asset_to_indices(image, palette, transparent);
    if (!out || !image->paletted) return out;
    colour_cache_use(palette);
    u8 map[256];
    for (int i = 0; i < 256; ++i) {
        const u8 *c = image->palette[i];
        // The 8-bit colour is cut down to 6 bits for the comparison: 130 * 63 / 255 gives 32. An
        // index whose colour already agrees is kept, so when the palette holds a colour twice the
        // pixel does not move to the lower index.
        const bool same = c[0] * 63 / 255 == palette[3 * i] &&
                          c[1] * 63 / 255 == palette[3 * i + 1] &&
                          c[2] * 63 / 255 == palette[3 * i + 2];
        map[i] = (i == ASSET_TRANSPARENT || same) ? static_cast<u8>(i)
                                                  : nearest_index_cached(c[0], c[1], c[2], palette);
    }
    const std::size_t n = pixel_count(image);
    for (std::size_t i = 0; i < n; ++i) {
        if (transparent && out[i] == ASSET_TRANSPARENT) continue;
        out[i] = map[out[i]];
    }
    return out;
}

// Only the part after the last dot counts, and the extension is given without its dot: "a.b.PNG"
// matches "png". A name with no dot gives 0.
int asset_has_extension(const char *name, const char *extension) {
    const char *dot = std::strrchr(name, '.');
    return dot && same_ignoring_case(dot + 1, extension) ? 1 : 0;
}

namespace {

// A KESTU_HD_ART that names no folder is said once for each value, with the host's reason: its
// art would otherwise be missed unseen.
void say_hd_art_folder(const char *folder) {
    if (!say_once("asset pack: the HD art folder", folder)) return;
    if (const int error = host_folder_error(folder))
        std::fprintf(stderr,
                     "kestu: cannot look into %s, the HD art folder that KESTU_HD_ART names: %s; "
                     "no art is taken from it\n",
                     settings_shown(folder).c_str(), std::strerror(error));
}

} // namespace

// The first match wins, in the order custom folder, KESTU_HD_ART, Openvast folder, asset folder.
// Art is looked for in an "hd" sub-folder, except under KESTU_HD_ART, which names the art folder
// itself.
int asset_find_hd_art(const char *name, char *out, std::size_t size) {
    // A name is a path below the art folder: no absolute path and no ".." component.
    if (!name[0] || name[0] == '/' || climbs_out(name)) return 0;
    struct stat st;
    // Each try writes its path into out, so a match must be returned at once or the next try
    // overwrites it. A null folder is accepted because std::getenv gives null for an unset
    // variable.
    auto exists = [&](const char *folder, const char *prefix) {
        if (!folder || !folder[0]) return false;
        const int n = std::snprintf(out, size, "%s/%s%s", folder, prefix, name);
        // A path that did not fit is no match; otherwise stat would test a shortened name that
        // could belong to another file.
        return n >= 0 && static_cast<std::size_t>(n) < size && stat(out, &st) == 0;
    };
    if (exists(folder_set.custom, "hd/")) return 1;
    const char *art = std::getenv("KESTU_HD_ART");
    if (art && art[0]) say_hd_art_folder(art);
    if (exists(art, "")) return 1;
    if (exists(folder_set.openvast, "hd/")) return 1;
    if (exists(folder_set.asset, "hd/")) return 1;
    // Clears the path of the last failed try, so the caller is not left with a file that was not
    // found.
    if (size > 0) out[0] = '\0';
    return 0;
}
