// The host's packed-file reader (files written by tools/zebkpack.py or by hand) and the sprite
// rows it decodes.
#include "fab.h"
#include "pack_tools.h"
#include "zebkpack.h"

#include <gtest/gtest.h>

#include <cstring>

using kestu_test::bytes;

namespace {

bytes item_bytes(size_t n, u8 seed) {
    bytes b(n);
    // Each value fills seven bytes in a row, so packing finds repeats. With seed 1 the first seven
    // bytes are 13 and the next seven 26; the cast wraps past 255.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>((i / 7 + seed) * 13);
    return b;
}

void put_u32(bytes *b, size_t at, u32 v) {
    // Low byte first, so 701 (0x2BD) is written as BD 02 00 00. The four bytes from at must
    // already exist in b.
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<u8>(v >> (8 * i));
}

// A header by hand: count entries of the given sizes, nothing after it.
bytes header(u16 count) {
    // All entries stay zero here; a test that needs items fills them with put_u32 and appends the
    // data.
    bytes b(ZEBKPACK_HEADER_SIZE, 0);
    // The text is 13 characters, so the 14 bytes copied take in its closing zero, and the count
    // follows at byte 14.
    std::memcpy(b.data(), "ZEBKPACK 2.0\x1a", 14);
    b[14] = static_cast<u8>(count);
    b[15] = static_cast<u8>(count >> 8);
    return b;
}

// Compares the whole struct bytewise, so a leftover pointer or size in any item fails it, even
// with count 0.
bool all_clear(const asset_zebkpack_sections &s) {
    asset_zebkpack_sections zero;
    std::memset(&zero, 0, sizeof zero);
    return std::memcmp(&s, &zero, sizeof s) == 0;
}

// Frees the items also when an ASSERT returns early from a test. s starts uninitialised, so
// asset_zebkpack_read must run on it before the guard ends.
struct sections_guard {
    asset_zebkpack_sections s;
    ~sections_guard() { asset_zebkpack_free(&s); }
};

TEST(Zebkpack, OneStoredItem) {
    bytes item = kestu_test::bytes_of("a picture's eight bytes");
    bytes file = kestu_test::zebkpack_tool_pack({item}, false);
    sections_guard g;
    ASSERT_EQ(asset_zebkpack_read(file.data(), file.size(), &g.s), 0);
    ASSERT_EQ(g.s.count, 1);
    EXPECT_EQ(g.s.items[0].compression[0], 0);
    ASSERT_EQ(g.s.items[0].size, item.size());
    EXPECT_EQ(bytes(g.s.items[0].data, g.s.items[0].data + item.size()), item);
}

TEST(Zebkpack, SixteenFabItems) {
    std::vector<bytes> items;
    // Sizes run from 40 to 4540 bytes in steps of 300, each item with its own seed, so swapped
    // items would be noticed.
    for (int i = 0; i < 16; ++i)
        items.push_back(item_bytes(static_cast<size_t>(i) * 300 + 40, static_cast<u8>(i)));
    bytes file = kestu_test::zebkpack_tool_pack(items, true);
    ASSERT_EQ(file[14], 16);
    sections_guard g;
    ASSERT_EQ(asset_zebkpack_read(file.data(), file.size(), &g.s), 0);
    ASSERT_EQ(g.s.count, 16);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.s.items[i].compression[0], 1);
        ASSERT_EQ(g.s.items[i].size, items[i].size());
        EXPECT_EQ(bytes(g.s.items[i].data, g.s.items[i].data + items[i].size()), items[i]);
    }
    // The guard frees the same struct again at the end of the test, so a free must leave it fit
    // for another.
    asset_zebkpack_free(&g.s);
    EXPECT_TRUE(all_clear(g.s));
}

TEST(Zebkpack, CountZeroIsEmptyAndSeventeenIsRefused) {
    sections_guard g;
    bytes empty = header(0);
    EXPECT_EQ(asset_zebkpack_read(empty.data(), empty.size(), &g.s), 0);
    EXPECT_TRUE(all_clear(g.s));

    bytes seventeen = header(17);
    seventeen.resize(ZEBKPACK_HEADER_SIZE + 17 * 10, 0); // room enough for any entry's data
    EXPECT_EQ(asset_zebkpack_read(seventeen.data(), seventeen.size(), &g.s), -1);
    EXPECT_TRUE(all_clear(g.s));
}

struct refused_case {
    const char *name;
    bytes file;
};

TEST(Zebkpack, DamagedFilesAreRefusedAndLeaveNothing) {
    std::vector<bytes> items = {item_bytes(500, 1), item_bytes(700, 2)};
    bytes good = kestu_test::zebkpack_tool_pack(items, true);
    ASSERT_FALSE(good.empty());
    // The low 16 bits of entry 0's packed size are enough for an item this small. Item 1's data
    // starts right after item 0's.
    u32 packed0 = good[16 + 6] | (good[16 + 7] << 8);
    size_t item1 = ZEBKPACK_HEADER_SIZE + packed0;

    bytes truncated(good.begin(), good.end() - 1);
    bytes short_header = good;
    short_header.resize(175);
    bytes bad_magic = good;
    bad_magic[9] = '3';
    bytes size_too_big = good; // item 1 decodes to fewer bytes than its entry says
    // Entries are 10 bytes from byte 16: two compression bytes, the size, then the packed size.
    // Entry 1 is therefore at 26, with its size at 28 and its packed size at 32. The true size is
    // 700.
    put_u32(&size_too_big, 26 + 2, 701);
    bytes size_too_small = good; // ... or more
    put_u32(&size_too_small, 26 + 2, 699);
    bytes huge_size = good; // a size no allocation should be attempted for
    put_u32(&huge_size, 26 + 2, 0xFFFFFFF0u);
    bytes damaged_fab = good;
    damaged_fab[item1 + 2] = 'X';
    bytes huge_packed = good;
    // Added to the item's offset in 32 bits, this size would wrap to one less than the offset and
    // seem to fit in the file.
    put_u32(&huge_packed, 26 + 6, 0xFFFFFFFFu);
    const refused_case cases[] = {
        {"truncated data", truncated},
        {"175 bytes", short_header},
        {"not 2.0", bad_magic},
        {"FAB item shorter than its size", size_too_big},
        {"FAB item longer than its size", size_too_small},
        {"unbounded size", huge_size},
        {"damaged FAB header", damaged_fab},
        {"packed size past the end", huge_packed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        sections_guard g;
        EXPECT_EQ(asset_zebkpack_read(c.file.data(), c.file.size(), &g.s), -1);
        EXPECT_TRUE(all_clear(g.s));
    }
    // The unedited file still reads, so each refusal above comes from its one edit.
    sections_guard g;
    EXPECT_EQ(asset_zebkpack_read(good.data(), good.size(), &g.s), 0);
}

// An item whose packed size equals its size is taken as stored whatever its entry says.
TEST(Zebkpack, EqualSizesMeanStoredEvenWhenMarkedFab) {
    bytes file = header(2);
    bytes a = kestu_test::bytes_of("FAB\x0c not a stream"), b = kestu_test::bytes_of("xyz");
    file[16] = 0, put_u32(&file, 18, static_cast<u32>(a.size())),
    put_u32(&file, 22, static_cast<u32>(a.size()));
    // Entry 1 is marked FAB, but its data is the plain "xyz", which only passes if the equal sizes
    // decide. The 7 shows that the second compression byte is kept too.
    file[26] = 1, file[27] = 7;
    put_u32(&file, 28, static_cast<u32>(b.size())), put_u32(&file, 32, static_cast<u32>(b.size()));
    file.insert(file.end(), a.begin(), a.end());
    file.insert(file.end(), b.begin(), b.end());
    sections_guard g;
    ASSERT_EQ(asset_zebkpack_read(file.data(), file.size(), &g.s), 0);
    ASSERT_EQ(g.s.count, 2);
    EXPECT_EQ(g.s.items[1].compression[0], 1);
    EXPECT_EQ(g.s.items[1].compression[1], 7);
    EXPECT_EQ(bytes(g.s.items[1].data, g.s.items[1].data + 3), b);
}

struct sprite_case {
    const char *name;
    bytes rows;
    int width, height;
    bytes expected;
};

constexpr u8 T = SPRITE_TRANSPARENT;

TEST(Zebkpack, SpriteRows) {
    // A row opens with its kind. In 254 rows a byte is a pixel, except 254, which starts a run of
    // count and value; 253 rows hold only count and value pairs; 255 ends either. A 255 in place
    // of a kind is an empty row, and 252 ends the sprite. So 254, 254 3 7, 9, 255 gives 7 7 7 9,
    // and the rest of the row is transparent.
    const sprite_case cases[] = {
        {"run and pixel", {254, 254, 3, 7, 9, 255}, 6, 1, {7, 7, 7, 9, T, T}},
        {"pairs", {253, 2, 5, 1, 6, 255}, 4, 1, {5, 5, 6, T}},
        {"empty row then a row", {255, 254, 1, 2, 255}, 3, 2, {T, T, T, 1, 2, T}},
        {"end of sprite", {254, 4, 255, 252, 254, 4, 255}, 2, 3, {4, T, T, T, T, T}},
        {"count 0 writes nothing", {254, 254, 0, 9, 3, 255}, 3, 1, {3, T, T}},
        {"pixels past the width dropped",
         {254, 254, 5, 1, 2, 255, 254, 3, 255},
         3,
         2,
         {1, 1, 1, 3, T, T}},
        {"pairs past the width dropped", {253, 200, 8, 2, 9, 255, 254, 4, 255}, 2, 2, {8, 8, 4, T}},
        {"unknown kind stops", {254, 1, 255, 17, 254, 2, 255}, 1, 2, {1, T}},
        {"data ends inside a run", {254, 1, 254, 3}, 3, 1, {1, T, T}},
        {"more rows than the height", {254, 1, 255, 254, 2, 255}, 1, 1, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Eight extra bytes of 0xEE follow the pixels: a 6 x 1 sprite gets 14 bytes, and 6 to 13
        // must keep their fill.
        bytes pixels(static_cast<size_t>(c.width * c.height) + 8, 0xEE);
        asset_decode_sprite(c.rows.data(), c.rows.size(), c.width, c.height, pixels.data());
        EXPECT_EQ(bytes(pixels.begin(), pixels.begin() + c.width * c.height), c.expected);
        for (size_t i = static_cast<size_t>(c.width * c.height); i < pixels.size(); ++i)
            EXPECT_EQ(pixels[i], 0xEE) << "written past the pixels at " << i;
    }
}

} // namespace
