// The host's packed-file reader and sprite-row decoder. Every size comes from the file, so each
// is checked against the bytes present before anything is allocated or copied.
#include "zebkpack.h"

#include "fab.h"

#include <cstdlib>
#include <cstring>

namespace {

u32 zebkpack_u32(const u8 *p) {
    return p[0] | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

int zebkpack_fail(asset_zebkpack_sections *sections) {
    asset_zebkpack_free(sections);
    return -1;
}

} // namespace

int asset_zebkpack_read(const u8 *bytes, size_t length, asset_zebkpack_sections *sections) {
    std::memset(sections, 0, sizeof *sections);
    if (!bytes || length < ZEBKPACK_HEADER_SIZE) return -1;
    if (std::memcmp(bytes, "ZEBKPACK", 8) != 0 || std::memcmp(bytes + 8, " 2.0", 4) != 0) return -1;
    int count = bytes[14] | (bytes[15] << 8);
    if (count > ZEBKPACK_MAX_ITEMS) return -1;

    size_t position = ZEBKPACK_HEADER_SIZE;
    for (int i = 0; i < count; ++i) {
        const u8 *entry = bytes + 16 + ZEBKPACK_ENTRY_SIZE * static_cast<size_t>(i);
        u32 size = zebkpack_u32(entry + 2);
        u32 packed = zebkpack_u32(entry + 6);
        if (packed > length - position) return zebkpack_fail(sections);
        const u8 *source = bytes + position;
        position += packed;

        // A stored item is bounded by the file itself; a FAB item can expand at most
        // FAB_MAX_EXPANSION times, and never beyond what the game could hold.
        int stored = packed == size;
        if (!stored && (size > ZEBKPACK_ITEM_SIZE_MAX ||
                        static_cast<unsigned long long>(size) >
                            static_cast<unsigned long long>(packed) * FAB_MAX_EXPANSION))
            return zebkpack_fail(sections);

        asset_zebkpack_item *item = &sections->items[i];
        item->data = static_cast<u8 *>(std::malloc(size ? size : 1));
        if (!item->data) return zebkpack_fail(sections);
        sections->count = i + 1; // so that a later failure frees this item
        item->compression[0] = entry[0];
        item->compression[1] = entry[1];
        item->size = size;

        if (stored) {
            if (size) std::memcpy(item->data, source, size);
            continue;
        }
        if (packed < FAB_HEADER_SIZE) return zebkpack_fail(sections);
        size_t decoded = 0;
        if (fab_decode_buffer(source, packed, item->data, size, &decoded) != FAB_OK ||
            decoded != size)
            return zebkpack_fail(sections);
    }
    return 0;
}

void asset_zebkpack_free(asset_zebkpack_sections *sections) {
    for (int i = 0; i < sections->count && i < ZEBKPACK_MAX_ITEMS; ++i)
        std::free(sections->items[i].data);
    std::memset(sections, 0, sizeof *sections);
}

void asset_decode_sprite(const u8 *rows, size_t length, int width, int height, u8 *pixels) {
    if (width <= 0 || height <= 0 || !pixels) return;
    std::memset(pixels, SPRITE_TRANSPARENT, static_cast<size_t>(width) * height);
    if (!rows) return;
    size_t at = 0;
    for (int y = 0; y < height && at < length; ++y) {
        u8 *row = pixels + static_cast<size_t>(y) * width;
        int x = 0;
        auto put = [&](u8 colour, int count) {
            for (; count > 0 && x < width; --count) row[x++] = colour;
            if (count > 0) x = width; // the rest lies past the row's end
        };
        u8 kind = rows[at++];
        if (kind == 255) continue;
        if (kind == 253) {
            while (at < length) {
                u8 count = rows[at++];
                if (count == 255) break;
                if (at >= length) return;
                put(rows[at++], count);
            }
        } else if (kind == 254) {
            while (at < length) {
                u8 token = rows[at++];
                if (token == 255) break;
                if (token == 254) {
                    if (length - at < 2) return;
                    put(rows[at + 1], rows[at]);
                    at += 2;
                } else {
                    put(token, 1);
                }
            }
        } else {
            return; // 252 ends the sprite; any other kind is not a row
        }
    }
}
