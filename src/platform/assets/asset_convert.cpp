// Building the game's files from the asset pack and the custom folder. Every size that comes
// from a PNG file, a layout row or a packed file is checked against the field it must fit
// before it is written; a source that does not fit is reported and the next source is tried.
#include "asset_convert.h"

#include "settings.h"
#include "zebkpack.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

// Turns PNG files, GIMP palettes and hex dumps into the packed pictures, sprite sheets, palettes
// and fonts that the game opens by name. asset_pack_open looks for a ready-made file first, then
// for a source to build from, while asset_custom_replacement lays a PNG or a folder of PNGs over
// the game's own picture or sheet. The pack's builders fill a byte vector, which built_or_cached
// keeps and serves again while the source's stamp is unchanged; a custom picture or sheet is built
// anew at each open and goes out through a temporary file. Failures end as false, an empty vector
// or a null stream, so that the caller can go on to another source.
constexpr std::size_t SHEET_HEADER_SIZE = 152;
// One sprite's record: offset of its rows at +0, their length at +4, the hot spot at +8 and +10,
// width at +12 and height at +14, low byte first.
constexpr std::size_t SHEET_ENTRY_SIZE = 16;
// The bytes before the glyph data: height, widest width, 128 widths from byte 2 and 128 offsets of
// 16 bits from byte 130, so 130 + 2 * 128 = 386.
constexpr std::size_t FONT_TABLE_SIZE = 386;

// Overwrites two bytes, low byte first, and drops the bits above 16 without notice, so a caller
// must check the range beforehand. The vector must already reach at + 1; nothing here makes it
// grow.
void put_u16(std::vector<u8> &v, std::size_t at, unsigned value) {
    v[at] = static_cast<u8>(value);
    v[at + 1] = static_cast<u8>(value >> 8);
}

void put_u32(std::vector<u8> &v, std::size_t at, u32 value) {
    for (int i = 0; i < 4; ++i)
        v[at + static_cast<std::size_t>(i)] = static_cast<u8>(value >> (8 * i));
}

unsigned get_u16(const u8 *p) {
    return p[0] | (static_cast<unsigned>(p[1]) << 8);
}

u32 get_u32(const u8 *p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// The name's base (before its last "."): false for a name the pack never serves (empty, with a
// separator, "." or "..", or a base longer than 63 characters).
bool split_name(const char *name, char base[64]) {
    if (!name || !name[0] || std::strchr(name, '/') || std::strchr(name, '\\')) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    const char *dot = std::strrchr(name, '.');
    // The last dot decides, so "a.b.PIK" gives the base "a.b"; a name without a dot is its own
    // base. The limit of 63 leaves room for the closing zero in base[64].
    const std::size_t n = dot ? static_cast<std::size_t>(dot - name) : std::strlen(name);
    if (n > 63) return false;
    std::memcpy(base, name, n);
    base[n] = '\0';
    return true;
}

// An empty vector is how the builders say that they failed, so it becomes a null stream here and
// not an empty file. A file that may rightly be empty has to go to host_temp_file directly, as
// asset_convert_other does for a hex dump.
std::FILE *temp_of(const char *name, const std::vector<u8> &bytes) {
    if (bytes.empty()) return nullptr;
    return host_temp_file(name, bytes.data(), bytes.size());
}

bool path_exists(const char *path) {
    std::FILE *f = host_open_path(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Sprite 7 of a folder is "folder/007.png". A path cut short by the buffer counts as no path,
// since it could name a different file.
bool sprite_png_path(const char *folder, int n, char *out, std::size_t size) {
    const int k = std::snprintf(out, size, "%s/%03d.png", folder, n);
    return k >= 0 && static_cast<std::size_t>(k) < size;
}

// A PNG that a sprite can be made of: sides that the sheet's signed 16-bit fields hold.
bool sprite_fits(const char *path, const asset_png_image &image) {
    if (image.width <= 32767 && image.height <= 32767) return true;
    std::fprintf(stderr, "kestu: %s: %dx%d is too large for a sprite\n",
                 settings_shown(path).c_str(), image.width, image.height);
    return false;
}

// Encodes one sprite and checks its length against the loader's 16 bits; false (with the
// output as it was) when the rows do not fit.
bool encode_checked(const char *path, const u8 *pixels, int w, int h, std::vector<u8> *rows) {
    const std::size_t before = rows->size();
    const std::size_t n = asset_encode_sprite(pixels, w, h, rows);
    if (n <= ASSET_SPRITE_ROWS_MAX) return true;
    // Takes the partial sprite back off, so that rows.size() is again the offset at which the
    // caller's substitute sprite will start.
    rows->resize(before);
    std::fprintf(stderr, "kestu: %s: the sprite's rows take %zu bytes, more than %zu\n",
                 settings_shown(path).c_str(), n, ASSET_SPRITE_ROWS_MAX);
    return false;
}

// encode_checked with running out of memory reported (-1) rather than thrown: 1 encoded, 0 the
// rows do not fit.
int encode_or_fail(const char *path, const u8 *pixels, int w, int h, std::vector<u8> *rows) {
    // The callers hold pixels from malloc, which an exception passing through would leak; a return
    // code lets them reach their free. After -1 the rows may hold part of a sprite and must not be
    // used.
    try {
        return encode_checked(path, pixels, w, h, rows) ? 1 : 0;
    } catch (const std::bad_alloc &) {
        return -1;
    }
}

// The GIMP palette of a file: 768 6-bit colours and 256 bytes of the fourth column.
bool read_gpl(const char *path, std::vector<u8> *out) {
    std::FILE *f = host_open_path(path, "r");
    if (!f) return false;
    // Colour j takes bytes 3 * j to 3 * j + 2 and its fourth column byte 768 + j. Colours that the
    // file does not list stay zero.
    out->assign(1024, 0);
    int colours = 0;
    char line[256];
    while (colours < 256 && std::fgets(line, sizeof line, f)) {
        if (line[0] == '#') continue;
        int v[4] = {0, 0, 0, 0};
        // Three numbers make a colour line. The headings of a GIMP palette do not start with
        // numbers and are passed over here, and a missing fourth column stays 0.
        if (std::sscanf(line, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) < 3) continue;
        // Wraps a value into 0 to 255, negative ones too: 256 becomes 0 and -1 becomes 255. The
        // second remainder is needed because % keeps the sign in C++.
        for (int k = 0; k < 4; ++k) v[k] = ((v[k] % 256) + 256) % 256;
        const std::size_t j = static_cast<std::size_t>(colours);
        for (int k = 0; k < 3; ++k)
            (*out)[3 * j + static_cast<std::size_t>(k)] = static_cast<u8>(v[k] * 63 / 255);
        (*out)[768 + j] = static_cast<u8>(v[3]);
        ++colours;
    }
    std::fclose(f);
    // A file without a single colour line is a failure, and the 1024 zero bytes must not be left
    // behind as if they were a black palette.
    if (colours == 0) out->clear();
    return colours > 0;
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The font grid's class of a pixel: 0 to 4 (4 marks the end of a glyph's width).
int font_class(const asset_png_image &image, std::size_t i) {
    if (image.paletted) {
        const u8 index = image.pixels[i];
        if (image.palette[index][3] < 128) return 0;
        // In a paletted PNG the index itself is the class and its colour is not looked at, apart
        // from alpha. Indices above 4 count as the end mark too.
        return index > 4 ? 4 : index;
    }
    const u8 *p = image.pixels + 4 * i;
    if (p[3] < 128) return 0;
    // Later colours of the list win a tie.
    static const int refs[5][4] = {
        {0, 255, 0, 4}, {0, 0, 255, 3}, {255, 0, 0, 2}, {255, 255, 255, 1}, {0, 0, 0, 0}};
    long best = -1;
    int cls = 0;
    for (const auto &r : refs) {
        const long dr = p[0] - r[0], dg = p[1] - r[1], db = p[2] - r[2];
        const long d = dr * dr + dg * dg + db * db;
        // The smallest squared distance wins, and <= lets a later entry replace an equal one. Cyan
        // (0, 255, 255) is 65025 from green, blue and white alike, so it ends as white, class 1.
        if (best < 0 || d <= best) {
            best = d;
            cls = r[3];
        }
    }
    return cls;
}

// The sheet parts of the game's own file that a custom sprite folder starts from.
struct own_sheet {
    asset_zebkpack_sections sections{};
    int count = 0;
};

bool read_own_file(const char *name, asset_zebkpack_sections *sections) {
    // Cleared before anything can fail, because custom_picture_from frees the sections even when
    // this returns false.
    std::memset(sections, 0, sizeof *sections);
    std::size_t size = 0;
    u8 *bytes = host_read_file(host_open_game_or_builtin(name), &size);
    if (!bytes) return false;
    const bool ok = asset_zebkpack_read(bytes, size, sections) == 0;
    // The raw file is released here, before the callers use the sections.
    std::free(bytes);
    return ok;
}

std::vector<u8> item_bytes(const asset_zebkpack_item &item) {
    return std::vector<u8>(item.data, item.data + item.size);
}

// The custom folder's picture: the game's own picture with its pixels (and palette) replaced by
// the PNG's. Throws std::bad_alloc.
std::FILE *custom_picture_from(const char *name, const asset_png_image &image) {
    asset_zebkpack_sections own;
    std::vector<std::vector<u8>> items;
    u8 second[ZEBKPACK_MAX_ITEMS] = {};
    // The own file must have a header item of 8 bytes or more and a pixel item to serve as the
    // base. Otherwise two empty items are started, and the result has no palette item.
    if (read_own_file(name, &own) && own.count >= 2 && own.items[0].size >= 8) {
        try {
            for (int i = 0; i < own.count; ++i) {
                items.push_back(item_bytes(own.items[i]));
                // The second compression byte of an item is carried over to the new file. The
                // first is not, as asset_zebkpack_write stores the items unpacked and writes 0
                // there.
                second[i] = own.items[i].compression[1];
            }
        } catch (const std::bad_alloc &) {
            asset_zebkpack_free(&own);
            throw;
        }
    } else {
        items.assign(2, std::vector<u8>());
    }
    asset_zebkpack_free(&own);
    if (items[0].size() < 8) items[0].resize(8, 0);

    u8 palette[ASSET_PALETTE_SIZE];
    const bool own_palette = items.size() >= 3 && items[2].size() >= ASSET_PALETTE_SIZE;
    if (own_palette) {
        // The old palette is copied out before a paletted PNG's colours overwrite the item; the
        // copy is what asset_to_indices is given.
        std::memcpy(palette, items[2].data(), ASSET_PALETTE_SIZE);
        if (image.paletted) {
            for (int i = 0; i < 256; ++i)
                for (int k = 0; k < 3; ++k)
                    items[2][static_cast<std::size_t>(3 * i + k)] = image.palette[i][k] / 4;
        }
    } else {
        // Without the reference file this leaves a black palette, and the picture is still built.
        asset_reference_palette(palette);
    }
    u8 *pixels = asset_to_indices(&image, palette, 0);
    if (!pixels) return nullptr;
    const std::size_t n =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // Height comes first and width second. Other bytes of the header item stay as the own file had
    // them.
    put_u16(items[0], 0, static_cast<unsigned>(image.height));
    put_u16(items[0], 2, static_cast<unsigned>(image.width));
    try {
        items[1].assign(pixels, pixels + n);
    } catch (const std::bad_alloc &) {
        std::free(pixels);
        throw;
    }
    std::free(pixels);
    return temp_of(name, asset_zebkpack_write(items, second));
}

std::FILE *custom_picture(const char *name, const char *png_path) {
    asset_png_image image;
    if (asset_load_png(png_path, &image) != 0) return nullptr;
    std::FILE *f = nullptr;
    // Tested before the conversion, so an oversized PNG is refused without a pixel buffer being
    // made for it.
    if (static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) >
        ASSET_PICTURE_PIXELS_MAX) {
        std::fprintf(stderr, "kestu: %s: %dx%d is too large for a picture\n",
                     settings_shown(png_path).c_str(), image.width, image.height);
    } else {
        // The exception is stopped here so that asset_png_free below is reached on this path too.
        try {
            f = custom_picture_from(name, image);
        } catch (const std::bad_alloc &) {
            f = nullptr;
        }
    }
    asset_png_free(&image);
    return f;
}

// The custom folder's sprite sheet: the game's own sheet with the sprites that have a PNG
// replaced.
std::FILE *custom_sprites(const char *name, const char *folder) {
    asset_zebkpack_sections own;
    // There is nothing to replace sprites in without the game's own sheet, so the custom folder
    // then gives no sheet.
    if (!read_own_file(name, &own)) return nullptr;
    std::vector<u8> built;
    bool any = false;
    try {
        // A block run once: break leaves it from any depth of checks with `built` still empty, and
        // control then passes the one asset_zebkpack_free below.
        do {
            if (own.count < 4 || own.items[0].size < SHEET_HEADER_SIZE ||
                own.items[1].size < SHEET_ENTRY_SIZE)
                break;
            // The count is written back as a 16-bit field.
            std::size_t count = own.items[1].size / SHEET_ENTRY_SIZE;
            if (count > 0xFFFF) count = 0xFFFF;
            u8 palette[ASSET_PALETTE_SIZE];
            // PNG colours are matched to the reference palette; when that cannot be read, the
            // sheet's own palette item takes its place, padded with black if it is short.
            if (!asset_reference_palette(palette)) {
                std::memset(palette, 0, sizeof palette);
                std::memcpy(palette, own.items[2].data,
                            own.items[2].size < ASSET_PALETTE_SIZE ? own.items[2].size
                                                                   : ASSET_PALETTE_SIZE);
            }
            std::vector<u8> header = item_bytes(own.items[0]);
            std::vector<u8> entries(own.items[1].data,
                                    own.items[1].data + count * SHEET_ENTRY_SIZE);
            // The row data is laid out afresh from the first sprite, since one replaced sprite of
            // another length moves those after it. That is why kept sprites get new offsets and
            // lengths as well.
            std::vector<u8> rows;
            const asset_zebkpack_item &data = own.items[3];
            bool failed = false;
            for (std::size_t n = 0; n < count && !failed; ++n) {
                u8 *entry = entries.data() + n * SHEET_ENTRY_SIZE;
                const u32 offset_before = static_cast<u32>(rows.size());
                char path[HOST_PATH_SIZE];
                asset_png_image image;
                bool replaced = false;
                if (sprite_png_path(folder, static_cast<int>(n), path, sizeof path) &&
                    asset_load_png(path, &image) == 0) {
                    if (sprite_fits(path, image)) {
                        u8 *pixels = asset_to_indices(&image, palette, 1);
                        if (!pixels) {
                            failed = true;
                        } else if (const int r = encode_or_fail(path, pixels, image.width,
                                                                image.height, &rows);
                                   r < 0) {
                            failed = true;
                        } else if (r == 1) {
                            // Only the size fields change. The hot spot at +8 and +10 remains the
                            // one of the sprite that was replaced.
                            put_u16(entries, n * SHEET_ENTRY_SIZE + 12,
                                    static_cast<unsigned>(image.width));
                            put_u16(entries, n * SHEET_ENTRY_SIZE + 14,
                                    static_cast<unsigned>(image.height));
                            replaced = any = true;
                        }
                        std::free(pixels);
                    }
                    asset_png_free(&image);
                }
                if (failed) break;
                // Also reached when a PNG exists but is too large or its rows do not fit: the
                // game's own sprite then stays in that place. Running out of memory gives up the
                // whole sheet instead.
                if (!replaced) {
                    // The sheet's own sprite, decoded and encoded again.
                    const unsigned w = get_u16(entry + 12), h = get_u16(entry + 14);
                    if (w > ASSET_PNG_SIDE_MAX || h > ASSET_PNG_SIDE_MAX) {
                        std::fprintf(stderr, "kestu: %s: sprite %zu is %ux%u, too large\n",
                                     settings_shown(name).c_str(), n, w, h);
                        failed = true;
                        break;
                    }
                    const u32 at = get_u32(entry), length = get_u32(entry + 4);
                    // Keeps the read inside the data item whatever the entry says. With 100 bytes
                    // of data, an offset of 90 and a length of 20 give 10 bytes; an offset of 120
                    // gives start 100 and 0 bytes.
                    const u32 start = at < data.size ? at : data.size;
                    const u32 avail = data.size - start < length ? data.size - start : length;
                    const std::size_t area = static_cast<std::size_t>(w) * h;
                    // malloc(0) may return null, which would look like running out of memory, so
                    // an empty sprite asks for one byte.
                    u8 *pixels = static_cast<u8 *>(std::malloc(area > 0 ? area : 1));
                    if (!pixels) {
                        failed = true;
                        break;
                    }
                    asset_decode_sprite(data.data + start, avail, static_cast<int>(w),
                                        static_cast<int>(h), pixels);
                    // There is no further substitute for an own sprite, so rows that do not fit
                    // (0) fail the sheet just as a lack of memory (-1) does.
                    if (encode_or_fail(name, pixels, static_cast<int>(w), static_cast<int>(h),
                                       &rows) != 1)
                        failed = true;
                    std::free(pixels);
                    if (failed) break;
                }
                put_u32(entries, n * SHEET_ENTRY_SIZE, offset_before);
                put_u32(entries, n * SHEET_ENTRY_SIZE + 4,
                        static_cast<u32>(rows.size()) - offset_before);
                if (rows.size() > ASSET_SHEET_DATA_MAX) {
                    std::fprintf(stderr, "kestu: %s: the sheet's rows take more than %zu bytes\n",
                                 settings_shown(name).c_str(), ASSET_SHEET_DATA_MAX);
                    failed = true;
                }
            }
            // With no PNG used the result stays empty and the caller gets a null stream, not a
            // rebuilt copy of the game's sheet.
            if (failed || !any) break;
            // The sprite count at 38 and the length of the row data at 148 must agree with the
            // rebuilt items; other header bytes are kept.
            put_u16(header, 38, static_cast<unsigned>(count));
            put_u32(header, 148, static_cast<u32>(rows.size()));
            std::vector<std::vector<u8>> items;
            u8 second[ZEBKPACK_MAX_ITEMS] = {};
            for (int i = 0; i < own.count; ++i) {
                // The order of the items is fixed: header, entries, palette, rows. The palette and
                // anything after the rows are copied unchanged.
                second[i] = own.items[i].compression[1];
                if (i == 0)
                    items.push_back(header);
                else if (i == 1)
                    items.push_back(entries);
                else if (i == 3)
                    items.push_back(rows);
                else
                    items.push_back(item_bytes(own.items[i]));
            }
            built = asset_zebkpack_write(items, second);
        } while (false);
    } catch (const std::bad_alloc &) {
        built.clear();
    }
    asset_zebkpack_free(&own);
    return temp_of(name, built);
}

} // namespace

// Tries the exact relative path first, then looks through the two pack folders, finding the
// sub-folder before the name in it. The first hit wins, so a file in folder_set.openvast hides one
// of the same name in folder_set.asset. Returns 1 with the path in `out`, or 0.
int asset_find_pack_file(const char *prefix, const char *name, char *out, std::size_t size) {
    std::string relative = std::string(prefix) + name;
    if (asset_find_file(relative.c_str(), out, size)) return 1;
    // The sub-folder and the name each in any case.
    std::string folder_name(prefix);
    // "pictures/" is looked up as the folder name "pictures". An empty prefix stays empty and
    // means the top of the pack folder itself.
    if (!folder_name.empty() && folder_name.back() == '/') folder_name.pop_back();
    for (const char *pack : {folder_set.openvast, folder_set.asset}) {
        if (!pack[0]) continue;
        char sub[HOST_PATH_SIZE];
        if (folder_name.empty()) {
            if (host_find_file(pack, name, out, size)) return 1;
            continue;
        }
        if (host_find_file(pack, folder_name.c_str(), sub, sizeof sub) &&
            host_find_file(sub, name, out, size))
            return 1;
    }
    return 0;
}

// Gives the 6-bit colours that PNG pixels are matched to. On a missing or short file the palette
// is all black and the result 0; custom_sprites acts on that, while the other callers go on with
// black. Bytes after the first ASSET_PALETTE_SIZE are ignored.
int asset_reference_palette(u8 palette[ASSET_PALETTE_SIZE]) {
    std::memset(palette, 0, ASSET_PALETTE_SIZE);
    std::size_t size = 0;
    u8 *bytes = host_read_game_file("OSTRELL.PAL", &size);
    if (!bytes) return 0;
    const bool ok = size >= ASSET_PALETTE_SIZE;
    if (ok) std::memcpy(palette, bytes, ASSET_PALETTE_SIZE);
    std::free(bytes);
    return ok ? 1 : 0;
}

// Writes the header with its table of entries, then the items one after another without gaps. No
// offsets are stored, so a reader finds an item by adding up the sizes before it. Too many items
// for the table give an empty vector, which callers take as failure.
std::vector<u8> asset_zebkpack_write(const std::vector<std::vector<u8>> &items,
                                     const u8 *second_bytes) {
    std::vector<u8> out;
    if (items.size() > static_cast<std::size_t>(ZEBKPACK_MAX_ITEMS)) return out;
    std::size_t total = ZEBKPACK_HEADER_SIZE;
    for (const auto &item : items) total += item.size();
    out.reserve(total);
    out.assign(ZEBKPACK_HEADER_SIZE, 0);
    std::memcpy(out.data(), "ZEBKPACK 2.0\x1a\x00", 14);
    put_u16(out, 14, static_cast<unsigned>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t at = 16 + ZEBKPACK_ENTRY_SIZE * i;
        out[at] = 0;
        out[at + 1] = second_bytes ? second_bytes[i] : 0;
        // The same size is written to both fields because the item's bytes go in as they are, with
        // no packing.
        put_u32(out, at + 2, static_cast<u32>(items[i].size()));
        put_u32(out, at + 6, static_cast<u32>(items[i].size()));
    }
    for (const auto &item : items) out.insert(out.end(), item.begin(), item.end());
    return out;
}

// Appends one sprite and returns the bytes added. A blank row is 255 alone; another row is 254,
// its pixels and 255; 252 ends the sprite. In a row, 254 starts a run of length and colour: pixels
// 5 5 5 5 9 become 254, 254 4 5, 9, 255. With height 0 the pixels are not touched, so they may be
// null, and the single byte 252 is written.
std::size_t asset_encode_sprite(const u8 *pixels, int width, int height, std::vector<u8> *out) {
    const std::size_t before = out->size();
    for (int y = 0; y < height; ++y) {
        const u8 *row = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        // Transparent pixels at the right end are left out of the row; those between or before
        // other pixels are written like any colour.
        int end = width;
        while (end > 0 && row[end - 1] == ASSET_TRANSPARENT) --end;
        if (end == 0) {
            out->push_back(255);
            continue;
        }
        out->push_back(254);
        int x = 0;
        while (x < end) {
            const u8 c = row[x];
            int run = 1;
            while (x + run < end && row[x + run] == c && run < 255) ++run;
            // A run costs three bytes, so one or two equal pixels are cheaper written out. Colours
            // 254 and 255 must go in as runs even when single, as they would otherwise read as the
            // run and row-end codes. The length is one byte, so 300 equal pixels make runs of 255
            // and 45.
            if (run >= 3 || c >= 254) {
                out->push_back(254);
                out->push_back(static_cast<u8>(run));
                out->push_back(c);
            } else {
                for (int k = 0; k < run; ++k) out->push_back(c);
            }
            x += run;
        }
        out->push_back(255);
    }
    out->push_back(252);
    return out->size() - before;
}

// Makes a pack picture from nothing but the PNG and its layout row: an 8-byte size item, the
// pixels and, if wanted, a palette. False means that `out` is empty.
bool asset_build_picture(const char *base, const char *png_path, std::vector<u8> *out) {
    out->clear();
    asset_png_image image;
    if (asset_load_png(png_path, &image) != 0) return false;
    const std::size_t n =
        static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    if (n > ASSET_PICTURE_PIXELS_MAX) {
        std::fprintf(stderr, "kestu: %s: %dx%d is too large for a picture\n",
                     settings_shown(png_path).c_str(), image.width, image.height);
        asset_png_free(&image);
        return false;
    }
    u8 reference[ASSET_PALETTE_SIZE];
    asset_reference_palette(reference);
    asset_load_layout();
    const asset_picture_row *row = asset_layout_picture(base);
    // A picture without a layout row carries its own palette.
    const bool with_palette = row ? row->palette_flag != 0 : true;
    // A paletted PNG keeps its indices only when its colours go into the file with them. Without
    // that palette the indices would point at other colours, so the pixels are matched to the
    // reference palette instead.
    u8 *pixels = (with_palette && image.paletted) ? asset_to_indices(&image, reference, 0)
                                                  : asset_remap_palette(&image, reference, 0);
    if (!pixels) {
        asset_png_free(&image);
        return false;
    }
    try {
        std::vector<std::vector<u8>> items(2);
        items[0].assign(8, 0);
        put_u16(items[0], 0, static_cast<unsigned>(image.height));
        put_u16(items[0], 2, static_cast<unsigned>(image.width));
        items[1].assign(pixels, pixels + n);
        if (with_palette) {
            std::vector<u8> palette(ASSET_PALETTE_SIZE, 0);
            if (image.paletted) {
                for (int i = 0; i < 256; ++i)
                    for (int k = 0; k < 3; ++k)
                        palette[static_cast<std::size_t>(3 * i + k)] =
                            static_cast<u8>(image.palette[i][k] * 63 / 255);
            } else {
                std::memcpy(palette.data(), reference, ASSET_PALETTE_SIZE);
            }
            items.push_back(palette);
        }
        *out = asset_zebkpack_write(items);
    } catch (const std::bad_alloc &) {
        out->clear();
    }
    std::free(pixels);
    asset_png_free(&image);
    return !out->empty();
}

// Builds a whole sheet from a folder of numbered PNGs, with the item order that custom_sprites
// also relies on. A missing or unusable PNG leaves an empty sprite, so the numbers of the others
// do not shift.
bool asset_build_sprites(const char *base, const char *folder, std::vector<u8> *out) {
    out->clear();
    asset_load_layout();
    const asset_set_row *set = asset_layout_set(base);
    char path[HOST_PATH_SIZE];
    int count = 0;
    if (set) {
        // The layout fixes the number of sprites, whatever files the folder has.
        count = set->count;
    } else {
        // Without a layout the highest number found decides, and a gap does not end the search:
        // files 000 and 005 alone make 6 sprites, with 1 to 4 empty.
        for (int n = 0; n < ASSET_SPRITE_COUNT_MAX; ++n)
            if (sprite_png_path(folder, n, path, sizeof path) && path_exists(path)) count = n + 1;
    }
    if (count < 1) return false;
    u8 palette[ASSET_PALETTE_SIZE];
    asset_reference_palette(palette);
    try {
        std::vector<u8> header(SHEET_HEADER_SIZE, 0);
        std::vector<u8> entries(static_cast<std::size_t>(count) * SHEET_ENTRY_SIZE, 0);
        std::vector<u8> rows;
        for (int n = 0; n < count; ++n) {
            const std::size_t e = static_cast<std::size_t>(n) * SHEET_ENTRY_SIZE;
            asset_png_image image;
            u8 *pixels = nullptr;
            if (sprite_png_path(folder, n, path, sizeof path) &&
                asset_load_png(path, &image) == 0) {
                // A sheet with its own palette takes the first file's colours and keeps the
                // indices of every file.
                const bool own = set && set->own_palette && image.paletted;
                if (own && n == 0)
                    for (int i = 0; i < 256; ++i)
                        for (int k = 0; k < 3; ++k)
                            palette[3 * i + k] = static_cast<u8>(image.palette[i][k] * 63 / 255);
                if (sprite_fits(path, image)) {
                    pixels = own ? asset_to_indices(&image, palette, 1)
                                 : asset_remap_palette(&image, palette, 1);
                    if (!pixels) {
                        asset_png_free(&image);
                        return false;
                    }
                }
            } else {
                // No image was loaded, but asset_png_free below runs for every sprite, so it must
                // be given a zeroed one.
                std::memset(&image, 0, sizeof image);
            }
            const u32 at = static_cast<u32>(rows.size());
            int w = 0, h = 0;
            try {
                if (pixels && encode_checked(path, pixels, image.width, image.height, &rows)) {
                    w = image.width;
                    h = image.height;
                } else {
                    // An empty sprite still needs its end code: size 0 by 0 and one byte of rows.
                    asset_encode_sprite(nullptr, 0, 0, &rows);
                }
            } catch (const std::bad_alloc &) {
                std::free(pixels);
                asset_png_free(&image);
                // Passed on to the outer handler, which clears the output; the pixels and the
                // image are not owned by any object and have to be freed here first.
                throw;
            }
            std::free(pixels);
            asset_png_free(&image);
            put_u32(entries, e, at);
            put_u32(entries, e + 4, static_cast<u32>(rows.size()) - at);
            put_u16(entries, e + 12, static_cast<unsigned>(w));
            put_u16(entries, e + 14, static_cast<unsigned>(h));
            if (set) {
                if (const asset_sprite_row *s = asset_layout_set_sprite(set, n)) {
                    put_u16(entries, e + 8, s->hot_x);
                    put_u16(entries, e + 10, s->hot_y);
                }
            }
            if (rows.size() > ASSET_SHEET_DATA_MAX) {
                std::fprintf(stderr, "kestu: %s: the sheet's rows take more than %zu bytes\n",
                             settings_shown(folder).c_str(), ASSET_SHEET_DATA_MAX);
                return false;
            }
        }
        header[1] = 1;
        if (set) {
            put_u16(header, 2, set->word_a);
            put_u16(header, 4, set->word_b);
            for (int i = 0; i < 16; ++i)
                put_u16(header, 6 + 2 * static_cast<std::size_t>(i), set->values[i]);
        } else {
            put_u16(header, 4, 3);
        }
        // Offset 12 is values[3] of the layout. A zero there, from the layout or because there is
        // none, is written as 1.
        if (get_u16(header.data() + 12) == 0) put_u16(header, 12, 1);
        put_u16(header, 38, static_cast<unsigned>(count));
        put_u16(header, 140, 200);
        put_u32(header, 148, static_cast<u32>(rows.size()));
        std::vector<u8> pal(palette, palette + ASSET_PALETTE_SIZE);
        *out = asset_zebkpack_write({header, entries, pal, rows});
    } catch (const std::bad_alloc &) {
        out->clear();
    }
    return !out->empty();
}

// Reads hex digits in pairs; a digit without a partner is a byte by itself, and other characters
// only separate. "1F 2 a0" gives 1F 02 A0, and "123" gives 12 03. A "0x" prefix adds a byte, as
// its 0 stands alone: "0x1F" gives 00 1F. A text without digits succeeds with no bytes.
bool asset_build_hex(const char *path, std::vector<u8> *out) {
    out->clear();
    std::size_t size = 0;
    u8 *text = host_read_file(host_open_path(path, "rb"), &size);
    if (!text) return false;
    try {
        // Room for the worst case, single digits with one separator between them: "1 2 3" is 5
        // characters and 3 bytes.
        out->reserve(size / 2 + 1);
        std::size_t i = 0;
        while (i < size) {
            const int c = text[i];
            if (c == '#') {
                while (i < size && text[i] != '\n') ++i;
                continue;
            }
            const int hi = hex_digit(c);
            if (hi < 0) {
                ++i;
                continue;
            }
            const int lo = i + 1 < size ? hex_digit(text[i + 1]) : -1;
            if (lo >= 0) {
                out->push_back(static_cast<u8>(hi * 16 + lo));
                i += 2;
            } else {
                out->push_back(static_cast<u8>(hi));
                i += 1;
            }
        }
    } catch (const std::bad_alloc &) {
        std::free(text);
        out->clear();
        return false;
    }
    std::free(text);
    return true;
}

bool asset_build_palette(const char *path, std::vector<u8> *out) {
    out->clear();
    try {
        return read_gpl(path, out);
    } catch (const std::bad_alloc &) {
        out->clear();
        return false;
    }
}

// Reads a grid of 16 by 8 glyph cells in two passes: the first measures the widths and the total
// size, the second packs the pixels at 2 bits each. The bottom pixel row of a cell is not drawn;
// it marks where the glyph ends.
bool asset_build_font(const char *path, std::vector<u8> *out) {
    out->clear();
    asset_png_image image;
    if (asset_load_png(path, &image) != 0) return false;
    const int w = image.width, h = image.height;
    // Cells are then at least 1 pixel wide and 2 high, so a pixel row remains beside the mark row,
    // and at most 527 / 8 = 65 high, a glyph height of 64.
    if (w < 16 || h < 16 || h > 527) {
        asset_png_free(&image);
        return false;
    }
    const int cw = w / 16, ch = h / 8;
    if (cw > ASSET_FONT_CELL_WIDTH_MAX) {
        std::fprintf(stderr, "kestu: %s: glyph cells %d pixels wide do not fit a font\n",
                     settings_shown(path).c_str(), cw);
        asset_png_free(&image);
        return false;
    }
    const int height = ch - 1;
    const int rows = ch < 3 ? 1 : height;
    int widths[129] = {};
    std::size_t total = FONT_TABLE_SIZE;
    for (int c = 1; c <= 128; ++c) {
        // The low four bits of the character choose the column and the next three the row: 65 is
        // column 1, row 4. Character 128 wraps round to the first cell, which no other character
        // uses.
        const int x0 = (c & 15) * cw, y0 = ((c >> 4) & 7) * ch;
        int width = cw;
        for (int x = 0; x < cw; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y0 + ch - 1) * static_cast<std::size_t>(w) +
                static_cast<std::size_t>(x0 + x);
            // The first end mark gives the width. A cell without one is used in full, and a mark
            // in the first column makes a glyph of width 0 that takes no bytes.
            if (font_class(image, i) == 4) {
                width = x;
                break;
            }
        }
        widths[c] = width;
        // Four pixels to a byte, rounded up for each row: width 5 takes 2 bytes. The second pass
        // must step by the same amount, or the glyphs would run past the end of `font`.
        total += static_cast<std::size_t>((width + 3) / 4) * static_cast<std::size_t>(rows);
    }
    // Checked before the offsets are written, since put_u16 would cut a large one down to 16 bits
    // without a sign.
    if (total > ASSET_FONT_SIZE_MAX) {
        std::fprintf(stderr, "kestu: %s: the glyphs take %zu bytes, more than a font holds\n",
                     settings_shown(path).c_str(), total);
        asset_png_free(&image);
        return false;
    }
    try {
        std::vector<u8> font(total, 0);
        font[0] = static_cast<u8>(height);
        std::size_t at = FONT_TABLE_SIZE;
        int widest = 0;
        for (int c = 1; c <= 128; ++c) {
            const int width = widths[c];
            if (width > widest) widest = width;
            font[static_cast<std::size_t>(1 + c)] = static_cast<u8>(width);
            // Offsets count from the start of the font, so the first glyph's is 386.
            put_u16(font, 130 + 2 * static_cast<std::size_t>(c - 1), static_cast<unsigned>(at));
            const int x0 = (c & 15) * cw, y0 = ((c >> 4) & 7) * ch;
            const std::size_t stride = static_cast<std::size_t>((width + 3) / 4);
            for (int y = 0; y < rows; ++y) {
                for (int x = 0; x < width; ++x) {
                    const std::size_t i =
                        static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(w) +
                        static_cast<std::size_t>(x0 + x);
                    int v = font_class(image, i);
                    // Two bits hold 0 to 3 only; an end mark inside the glyph itself is drawn as
                    // background.
                    if (v >= 4) v = 0;
                    // The leftmost pixel takes the highest bits: x = 5 goes into byte 1 of the
                    // row, shifted by 4.
                    font[at + static_cast<std::size_t>(x / 4)] |=
                        static_cast<u8>(v << (6 - 2 * (x % 4)));
                }
                at += stride;
            }
        }
        font[1] = static_cast<u8>(widest);
        *out = asset_zebkpack_write({font});
    } catch (const std::bad_alloc &) {
        out->clear();
    }
    asset_png_free(&image);
    return !out->empty();
}

namespace {

// Pictures and sprite sheets built from the pack, kept for the rest of the run: the game loads
// some of them again and again (the terrain sheet at each redraw of the map), and each build
// maps every pixel to the palette. An entry is used while its sources keep their times and
// sizes. A kept file is served as a read-only stream over its bytes, which therefore are never
// freed: an entry built again replaces the bytes it serves, not the old ones.
struct built_file {
    std::string sources;
    // Points into kept_bytes and does not own the data. Adding at the end of a deque does not move
    // its elements, so the pointer stays good after later builds.
    const std::vector<u8> *bytes;
};
// The key is the source path and the name served, with a line break between them.
std::map<std::string, built_file> built_files;
std::deque<std::vector<u8>> kept_bytes; // every build's bytes, at stable places

// The stream reads straight from `bytes`, so they must outlive it; callers pass an element of
// kept_bytes. "rb" allows no writing, which is what makes the const_cast acceptable. If no memory
// stream can be opened, a temporary file is used.
std::FILE *kept_stream(const char *name, const std::vector<u8> &bytes) {
    if (bytes.empty()) return nullptr;
    if (std::FILE *f = fmemopen(const_cast<u8 *>(bytes.data()), bytes.size(), "rb")) {
        host_memory_stream_note(f, bytes.data(), bytes.size());
        return f;
    }
    return temp_of(name, bytes);
}

// The times and sizes of a file, or of every file of a folder, as one text. A folder's names
// come from the host file layer's index of it, read again only when the folder changes.
std::string source_stamp(const char *path) {
    std::string stamp;
    auto add = [&](const std::string &full, const char *name) {
        struct stat st;
        long long time = 0, size = 0;
        if (stat(full.c_str(), &st) == 0) {
            // Whole nanoseconds, so two saves within the same second can still differ: 5 s and 7
            // ns give 5000000007.
            time = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
            if (S_ISREG(st.st_mode)) size = static_cast<long long>(st.st_size);
        }
        stamp += std::string(name) + ' ' + std::to_string(time) + ' ' + std::to_string(size) + '\n';
    };
    const char *slash = std::strrchr(path, '/');
    add(path, slash ? slash + 1 : path);
    std::vector<std::string> names;
    if (host_folder_names(path, &names)) {
        // Sorted so that the order in which the names are delivered cannot make an unchanged
        // folder look changed.
        std::sort(names.begin(), names.end());
        for (const std::string &name : names) add(std::string(path) + '/' + name, name.c_str());
    }
    return stamp;
}

using builder = bool (*)(const char *, const char *, std::vector<u8> *);

std::FILE *built_or_cached(const char *name, const char *base, const char *source, builder build) {
    const std::string key = std::string(source) + '\n' + name;
    // Taken before the build: if a source changes while it is being read, the next stamp differs
    // and the file is built again.
    const std::string stamp = source_stamp(source);
    const auto found = built_files.find(key);
    if (found != built_files.end() && found->second.sources == stamp)
        return kept_stream(name, *found->second.bytes);
    std::vector<u8> bytes;
    // A failed build is not remembered, so the next request tries again.
    if (!build(base, source, &bytes)) return nullptr;
    try {
        kept_bytes.push_back(bytes);
        built_files[key] = {stamp, &kept_bytes.back()};
    } catch (const std::bad_alloc &) {
        // No entry may stay that lacks kept bytes. The build itself succeeded, so it is still
        // served, this time from a temporary file.
        built_files.erase(key);
        return temp_of(name, bytes);
    }
    return kept_stream(name, kept_bytes.back());
}

} // namespace

std::FILE *asset_convert_picture(const char *name, const char *base, const char *png_path) {
    return built_or_cached(name, base, png_path, asset_build_picture);
}

std::FILE *asset_convert_sprites(const char *name, const char *base, const char *folder) {
    return built_or_cached(name, base, folder, asset_build_sprites);
}

namespace {

// Drops the base name, which a palette does not need, so that the function fits the builder type;
// build_font does the same.
bool build_palette(const char *, const char *path, std::vector<u8> *out) {
    return asset_build_palette(path, out);
}

bool build_font(const char *, const char *path, std::vector<u8> *out) {
    return asset_build_font(path, out);
}

} // namespace

// Tries a hex dump first, for any kind of file, then a palette or font source by the extension.
// The dump is named after the full file name and the others after the base: for OSTRELL.PAL these
// are OSTRELL.PAL.hex and OSTRELL.gpl. The finder and prefixes let the pack and the flat custom
// folder share this code.
std::FILE *asset_convert_other(const char *name, const char *base, asset_finder finder,
                               const char *font_prefix, const char *palette_prefix,
                               const char *hex_prefix) {
    char relative[512], path[HOST_PATH_SIZE];
    std::vector<u8> bytes;
    std::snprintf(relative, sizeof relative, "%s%s.hex", hex_prefix, name);
    if (finder(relative, path, sizeof path) && asset_build_hex(path, &bytes)) {
        // An empty hex dump is an empty file.
        return host_temp_file(name, bytes.data(), bytes.size());
    }
    if (asset_has_extension(name, "PAL")) {
        std::snprintf(relative, sizeof relative, "%s%s.gpl", palette_prefix, base);
        // Built once while the file stays as it is: the palette is read at every sheet's build.
        if (finder(relative, path, sizeof path))
            return built_or_cached(name, base, path, build_palette);
    }
    if (asset_has_extension(name, "FF")) {
        std::snprintf(relative, sizeof relative, "%s%s.png", font_prefix, base);
        if (finder(relative, path, sizeof path)) {
            if (std::FILE *f = built_or_cached(name, base, path, build_font)) return f;
        }
    }
    return nullptr;
}

namespace {

// A relative name "folder/name" found in the pack, the folder and the name in any case.
int pack_any(const char *relative, char *out, std::size_t size) {
    const char *slash = std::strchr(relative, '/');
    if (!slash) return asset_find_pack_file("", relative, out, size);
    const std::string prefix(relative, static_cast<std::size_t>(slash - relative + 1));
    return asset_find_pack_file(prefix.c_str(), slash + 1, out, size);
}

} // namespace

// Opens a game file from the pack, or returns null if the pack cannot supply it. A finished file
// in one of the four plain folders comes before anything that would be built, in the order listed.
std::FILE *asset_pack_open(const char *name) {
    char base[64];
    if (!split_name(name, base)) return nullptr;
    char path[HOST_PATH_SIZE];
    for (const char *prefix : {"text/", "data/", "map/", "sound/"}) {
        if (asset_find_pack_file(prefix, name, path, sizeof path)) {
            if (std::FILE *f = host_open_path(path, "rb")) return f;
        }
    }
    if (asset_has_extension(name, "PIK")) {
        // A picture that is missing or cannot be built falls through to the hex dump below; a
        // sprite sheet has no such second chance and returns at once.
        const std::string png = std::string(base) + ".png";
        if (asset_find_pack_file("pictures/", png.c_str(), path, sizeof path)) {
            if (std::FILE *f = asset_convert_picture(name, base, path)) return f;
        }
    }
    if (asset_has_extension(name, "SS")) {
        // The sprites' source is a folder named after the sheet without its extension.
        if (!asset_find_pack_file("sprites/", base, path, sizeof path)) return nullptr;
        return asset_convert_sprites(name, base, path);
    }
    if (std::FILE *f = asset_convert_other(name, base, pack_any, "fonts/", "palette/", "data/"))
        return f;
    // Map and DAT files get a second search for a hex dump, in map/ or palette/, after the one in
    // data/ has found nothing.
    if (asset_has_extension(name, "MP"))
        return asset_convert_other(name, base, pack_any, "fonts/", "palette/", "map/");
    if (asset_has_extension(name, "DAT"))
        return asset_convert_other(name, base, pack_any, "fonts/", "palette/", "palette/");
    return nullptr;
}

// Looks in the player's custom folder, if one is set; null means that it has no usable
// replacement. Unlike in the pack, pictures and sheets start from the game's own file, so a folder
// with a single PNG is enough to change one sprite.
std::FILE *asset_custom_replacement(const char *name) {
    char base[64];
    if (!split_name(name, base) || folder_set.custom[0] == '\0') return nullptr;
    char path[HOST_PATH_SIZE];
    if (asset_has_extension(name, "PIK")) {
        const std::string png = std::string(base) + ".png";
        if (!asset_find_custom(png.c_str(), path, sizeof path)) return nullptr;
        return custom_picture(name, path);
    }
    if (asset_has_extension(name, "SS")) {
        if (!asset_find_custom(base, path, sizeof path)) return nullptr;
        return custom_sprites(name, path);
    }
    // The custom folder has no sub-folders for fonts, palettes or dumps, hence the empty prefixes.
    return asset_convert_other(name, base, asset_find_custom, "", "", "");
}
