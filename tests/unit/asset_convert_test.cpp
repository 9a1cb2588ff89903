// The asset pack: PNG files and layout rows read, colours mapped to the game's palette, and the
// game's files built from a tiny pack written here, compared byte for byte with the formats of
// pictures, sprite sheets, fonts, palettes and packed files; damaged and oversized sources; the
// custom folder's replacements; and the project's own generated pack against its manifest.
#include "asset_convert.h"
#include "asset_pack.h"
#include "pack_tools.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"
#include "zebkpack.h"

#include <gtest/gtest.h>
#include <lodepng.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kestu_test::bytes;
using kestu_test::temp_folder;

// ---- Fixtures: PNG files and expected bytes -------------------------------------------------

struct rgba {
    // The order of the members and the lack of padding matter: write_rgba_png hands an array of
    // these to lodepng as plain RGBA bytes.
    u8 r, g, b, a;
};

// A paletted 8-bit PNG with the given palette (RGBA entries).
void write_paletted_png(const std::string &path, unsigned w, unsigned h, const bytes &pixels,
                        const std::vector<rgba> &palette) {
    // The raw and the PNG colour modes get the same palette and automatic conversion is off.
    // Otherwise lodepng could pick another colour type or depth, and the tests rely on the exact
    // indices and palette entries reaching the file.
    LodePNGState state;
    lodepng_state_init(&state);
    state.info_raw.colortype = LCT_PALETTE;
    state.info_raw.bitdepth = 8;
    state.info_png.color.colortype = LCT_PALETTE;
    state.info_png.color.bitdepth = 8;
    for (const rgba &c : palette) {
        lodepng_palette_add(&state.info_raw, c.r, c.g, c.b, c.a);
        lodepng_palette_add(&state.info_png.color, c.r, c.g, c.b, c.a);
    }
    state.encoder.auto_convert = 0;
    unsigned char *out = nullptr;
    size_t size = 0;
    // A failed ASSERT leaves only this helper, not the test that called it, and it needs the
    // helper to return void.
    ASSERT_EQ(lodepng_encode(&out, &size, pixels.data(), w, h, &state), 0u);
    lodepng_state_cleanup(&state);
    // The stream is a temporary, so the file is closed, and complete, by the end of this
    // statement.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char *>(out), static_cast<long>(size));
    std::free(out);
}

void write_rgba_png(const std::string &path, unsigned w, unsigned h, const std::vector<rgba> &px) {
    ASSERT_EQ(lodepng_encode32_file(path.c_str(),
                                    reinterpret_cast<const unsigned char *>(px.data()), w, h),
              0u);
}

// The game palette of the tests: colour i = (i / 4, i / 4, i / 4) except a few distinct ones.
bytes test_palette() {
    // Four neighbouring indices share a grey: 0 to 3 are black and 100 to 103 are level 25. Index
    // 4 is the only one left at level 1, because 5, 6 and 7 are overwritten with red and green.
    bytes p(768);
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) p[static_cast<size_t>(3 * i + k)] = static_cast<u8>(i / 4);
    const u8 red[3] = {63, 0, 0}, green[3] = {0, 63, 0};
    std::memcpy(&p[3 * 5], red, 3);
    std::memcpy(&p[3 * 6], green, 3);
    std::memcpy(&p[3 * 7], red, 3); // the same colour twice: the lower index wins
    return p;
}

// The 8-bit colour that reduces to the 6-bit level v (v x 63 / 255).
u8 up(u8 v) {
    // Rounding up is needed for the way back. Level 1 becomes 317 / 63 = 5, and 5 x 63 / 255 is 1
    // again; rounded down it would be 4, which reduces to 0.
    return static_cast<u8>((v * 255 + 62) / 63);
}

// Index 253, the transparent one, gets alpha 0, and the others are opaque.
std::vector<rgba> palette_as_rgba(const bytes &p) {
    std::vector<rgba> out;
    for (int i = 0; i < 256; ++i)
        out.push_back({up(p[static_cast<size_t>(3 * i)]), up(p[static_cast<size_t>(3 * i + 1)]),
                       up(p[static_cast<size_t>(3 * i + 2)]), static_cast<u8>(i == 253 ? 0 : 255)});
    return out;
}

void le16(bytes *b, size_t at, unsigned v) {
    (*b)[at] = static_cast<u8>(v);
    (*b)[at + 1] = static_cast<u8>(v >> 8);
}
void le32(bytes *b, size_t at, u32 v) {
    for (int i = 0; i < 4; ++i) (*b)[at + static_cast<size_t>(i)] = static_cast<u8>(v >> (8 * i));
}

// A packed file written by hand: magic, count, entries {0, 0, size, size}, items.
bytes packed_by_hand(const std::vector<bytes> &items) {
    // The items begin at 176 = 16 + 16 x 10, which leaves room for sixteen entries of ten bytes,
    // so no more than 16 items may be passed. Entry 1, for example, has its two sizes at 28 and
    // 32. They are equal because the items are stored unpacked.
    bytes f(176, 0);
    // The magic is 14 bytes: twelve characters, 1Ah and a zero written out, so that the count
    // lands at offset 14.
    std::memcpy(f.data(), "ZEBKPACK 2.0\x1a\x00", 14);
    le16(&f, 14, static_cast<unsigned>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) {
        le32(&f, 16 + 10 * i + 2, static_cast<u32>(items[i].size()));
        le32(&f, 16 + 10 * i + 6, static_cast<u32>(items[i].size()));
    }
    for (const auto &it : items) f.insert(f.end(), it.begin(), it.end());
    return f;
}

bytes read_stream(std::FILE *f) {
    // A null stream reads as no bytes, so tests can check a refused file with empty(). This cannot
    // tell a refusal from an empty file.
    if (!f) return {};
    size_t size = 0;
    u8 *data = host_read_file(f, &size);
    bytes b(data, data + size);
    std::free(data);
    return b;
}

// Captures the standard error stream while it lives.
struct stderr_capture {
    std::FILE *file = std::tmpfile();
    int saved = -1;
    stderr_capture() {
        // Text still buffered must go to the old stream before the descriptor is switched, or it
        // would turn up in the capture.
        std::fflush(stderr);
        saved = dup(fileno(stderr));
        dup2(fileno(file), fileno(stderr));
    }
    // Reading the text also ends the capture: stderr points to its old target again and later
    // messages are not collected. Call it once, after the code under test has run; the destructor
    // calls it only if the test did not.
    std::string text() {
        std::fflush(stderr);
        dup2(saved, fileno(stderr));
        close(saved);
        saved = -1;
        // The duplicated descriptor shares its position with the file, which stands at the end
        // after the writes, so reading has to go back to the start.
        std::fseek(file, 0, SEEK_SET);
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file)) > 0) s.append(buf, n);
        return s;
    }
    ~stderr_capture() {
        if (saved >= 0) text();
        std::fclose(file);
    }
};

// A game folder, a custom folder and a pack, with the test palette as the pack's OSTRELL.PAL.
struct AssetPack : testing::Test {
    temp_folder t;
    std::string pack;
    // The folders as the test found them.
    kestu_test::kept_values as_found;
    void SetUp() override {
        as_found.set_text(folder_set.game, t.make_folder("game"));
        as_found.set_text(folder_set.custom, t.make_folder("game/custom"));
        pack = t.make_folder("pack");
        as_found.set_text(folder_set.asset, pack);
        as_found.set_text(folder_set.openvast, "");
        // The palette is stored as a hex dump, which the pack turns back into bytes on opening.
        // Each value takes two digits and a space, so the buffer of 4 has room for the terminator.
        const bytes p = test_palette();
        std::string hex;
        for (u8 v : p) {
            char two[4];
            std::snprintf(two, sizeof two, "%02x ", v);
            hex += two;
        }
        t.write("pack/data/OSTRELL.PAL.hex", hex);
        // The layout rows are remembered once read. Without this call a test could see the rows of
        // the pack used before it.
        asset_forget_layout();
    }
    void TearDown() override {
        // The folders are put back before the rows are forgotten, so a later load reads the layout
        // of the restored pack and not of this temporary one.
        as_found.restore();
        asset_forget_layout();
    }
    // Replaces the whole layout file and drops the remembered rows, so the next lookup reads the
    // new text.
    void layout(const std::string &text) {
        t.write("pack/layout.txt", text);
        asset_forget_layout();
    }
};

// ---- Layout ---------------------------------------------------------------------------------

TEST_F(AssetPack, LayoutRowsAndTheLinesItIgnores) {
    // The first picture row lacks its third number and is dropped. A set row gives the count, two
    // header words and a list of values; a sprite row ends with the hot spot.
    layout("picture SHORT 0 0\n"
           "picture FULL 0 0 1\n"
           "set FIVE 3 7 9 1,2,3,4,5\n"
           "sprite FIVE 0 0 0 4 5\n"
           "sprite FIVE 1 0 0 6 7\n"
           "nonsense here 1 2 3\n"
           "set NAMETOOLONGFORROW 1 0 0 1\n");
    asset_load_layout();
    EXPECT_EQ(asset_layout_picture("SHORT"), nullptr);
    // Names are found whatever their case: the row says FULL and the lookup "full".
    ASSERT_NE(asset_layout_picture("full"), nullptr);
    EXPECT_EQ(asset_layout_picture("full")->palette_flag, 1);
    const asset_set_row *set = asset_layout_set("five");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->count, 3);
    EXPECT_EQ(set->word_a, 7);
    EXPECT_EQ(set->word_b, 9);
    // Five values are given, and the remaining eleven of the 16 must be zero, which the comparison
    // of the whole array checks.
    const u16 values[16] = {1, 2, 3, 4, 5};
    EXPECT_EQ(std::memcmp(set->values, values, sizeof values), 0);
    // first_sprite is a position in the list of sprite rows, where this set's rows begin.
    EXPECT_EQ(set->first_sprite, 0);
    ASSERT_EQ(asset_layout_sprite_count(), 2);
    EXPECT_EQ(asset_layout_sprite(1)->hot_x, 6);
    EXPECT_EQ(asset_layout_sprite(1)->hot_y, 7);
    EXPECT_EQ(asset_layout_set("NAMETOOLONGFORROW"), nullptr);
}

TEST_F(AssetPack, LayoutValuesThatDoNotFitAreReportedAndIgnored) {
    stderr_capture err;
    // Each bad row breaks one limit: a count above 1000, a header word above 65535, a list value
    // above 65535, 17 values where 16 fit, and a hot spot beyond 16 bits.
    layout("set HUGE 5000 0 0 1\n"
           "set WIDE 2 70000 0 1\n"
           "set LIST 2 0 0 1,99999\n"
           "set MANY 2 0 0 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"
           "sprite HUGE 0 0 0 1 99999\n"
           "set GOOD 2 0 0 1\n");
    asset_load_layout();
    const std::string text = err.text();
    EXPECT_EQ(asset_layout_set("HUGE"), nullptr);
    EXPECT_EQ(asset_layout_set("WIDE"), nullptr);
    EXPECT_EQ(asset_layout_set("LIST"), nullptr);
    EXPECT_EQ(asset_layout_set("MANY"), nullptr);
    EXPECT_EQ(asset_layout_sprite_count(), 0);
    // A rejected row costs only itself; the good one after five bad ones is still read.
    EXPECT_NE(asset_layout_set("GOOD"), nullptr);
    EXPECT_NE(text.find("layout.txt:1: the sprite count 5000 is not 1 to 1000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("layout.txt:2: a header value does not fit 16 bits\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("layout.txt:5: a sprite value does not fit 16 bits\n"), std::string::npos)
        << text;
}

// ---- Colours ----------------------------------------------------------------------------------

TEST_F(AssetPack, TrueColourMatchesTheLowestIndexAndAlphaGivesTransparency) {
    const bytes p = test_palette();
    t.write("c.png", "");
    // Red is at both 5 and 7 and black at 0 to 3, so the results 5 and 0 show that the lowest
    // index is taken. The third pixel, with alpha 127, becomes 253 only when transparency is asked
    // for; otherwise its alpha is ignored and it is red.
    write_rgba_png(t.path("c.png"), 4, 1,
                   {{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 127}, {0, 0, 0, 255}});
    asset_png_image image;
    ASSERT_EQ(asset_load_png(t.path("c.png").c_str(), &image), 0);
    EXPECT_FALSE(image.paletted);
    u8 *with = asset_to_indices(&image, p.data(), 1);
    u8 *without = asset_to_indices(&image, p.data(), 0);
    EXPECT_EQ(bytes(with, with + 4), (bytes{5, 6, 253, 0}));
    EXPECT_EQ(bytes(without, without + 4), (bytes{5, 6, 5, 0}));
    std::free(with);
    std::free(without);
    asset_png_free(&image);
}

// The colours already matched are remembered while the palette stays: a picture of many
// colours (more than the remembered ones, so that they displace each other) gets, against two
// palettes in turn, the index of the nearest colour (lowest index on a tie, never 253) at every
// pixel.
TEST_F(AssetPack, RememberedColoursGiveTheNearestIndexForEachPalette) {
    constexpr int W = 128, H = 128;
    std::vector<rgba> pixels;
    u32 seed = 12345;
    const auto next = [&seed] {
        // The fixed seed gives the same picture on every run, and the unsigned product wraps
        // without undefined behaviour. The result comes from bits 16 to 23 because the low bits of
        // such a generator repeat after a few steps.
        seed = seed * 1103515245u + 12345u;
        return static_cast<u8>(seed >> 16);
    };
    for (int i = 0; i < W * H; ++i) {
        // Each colour twice in a row and every eighth one a repeat from before.
        if (i % 2 == 1 || (i % 8 == 0 && i >= 64)) {
            // Odd pixels copy the one before. Even ones divisible by 8 copy the one 64 back, so
            // pixel 72 repeats pixel 8 after other colours have come between.
            pixels.push_back(pixels[static_cast<size_t>(i - (i % 2 == 1 ? 1 : 64))]);
            continue;
        }
        const u8 r = next(), g = next(), b = next();
        pixels.push_back({r, g, b, 255});
    }
    write_rgba_png(t.path("many.png"), W, H, pixels);
    asset_png_image image;
    ASSERT_EQ(asset_load_png(t.path("many.png").c_str(), &image), 0);
    bytes coarse(768);
    for (size_t i = 0; i < coarse.size(); ++i) coarse[i] = static_cast<u8>((i * 37 + i / 3) % 64);
    // The first palette comes back as the third. Matches remembered from the coarse palette, or
    // left over from the first pass, would show as wrong indices if a change of palette did not
    // count.
    const bytes palettes[] = {test_palette(), coarse, test_palette()};
    for (const bytes &p : palettes) {
        u8 *out = asset_to_indices(&image, p.data(), 0);
        ASSERT_NE(out, nullptr);
        int wrong = 0;
        for (int i = 0; i < W * H && wrong < 5; ++i) {
            const rgba &c = pixels[static_cast<size_t>(i)];
            // A plain search over the palette serves as the reference. Levels are widened to 8
            // bits first (31 gives 125), and the squared differences are weighted 30, 59 and 11.
            // The strict comparison keeps the lower index on a tie, and -1 marks that no colour
            // has been tried yet.
            int best = 0;
            long best_distance = -1;
            for (int k = 0; k < 256; ++k) {
                if (k == 253) continue;
                const long dr = c.r - p[3 * k] * 255 / 63, dg = c.g - p[3 * k + 1] * 255 / 63,
                           db = c.b - p[3 * k + 2] * 255 / 63;
                const long d = 30 * dr * dr + 59 * dg * dg + 11 * db * db;
                if (best_distance < 0 || d < best_distance) {
                    best_distance = d;
                    best = k;
                }
            }
            // The loop gives up after five wrong pixels so that a broken match does not print
            // thousands of lines.
            if (out[i] != best) {
                ++wrong;
                ADD_FAILURE() << "pixel " << i << ": " << int(out[i]) << ", nearest " << best;
            }
        }
        std::free(out);
    }
    asset_png_free(&image);
}

TEST_F(AssetPack, PalettedPngKeepsItsIndicesUnlessAColourDiffers) {
    const bytes p = test_palette();
    std::vector<rgba> pal = palette_as_rgba(p);
    // Index 9 has the same grey as index 8. It comes out as 9, not 8, which shows that an index
    // whose colour agrees with the game's palette is kept and not matched anew.
    const bytes pixels = {9, 40, 100, 200};
    write_paletted_png(t.path("same.png"), 4, 1, pixels, pal);
    pal[40] = {up(p[3 * 100]), up(p[3 * 100 + 1]), up(p[3 * 100 + 2]), 255}; // 40 looks like 100
    write_paletted_png(t.path("one.png"), 4, 1, pixels, pal);
    for (const char *name : {"same.png", "one.png"}) {
        asset_png_image image;
        ASSERT_EQ(asset_load_png(t.path(name).c_str(), &image), 0);
        EXPECT_TRUE(image.paletted);
        // In one.png entry 40 carries the colour of 100, so its pixel is matched and becomes 100,
        // the lowest of the four equal greys. The other three pixels keep their indices.
        u8 *out = asset_remap_palette(&image, p.data(), 0);
        const bytes expected =
            std::strcmp(name, "same.png") == 0 ? pixels : bytes{9, 100, 100, 200};
        EXPECT_EQ(bytes(out, out + 4), expected) << name;
        std::free(out);
        asset_png_free(&image);
    }
}

// ---- Sprite rows ------------------------------------------------------------------------------

TEST(AssetEncode, RowsAsTheLoaderReadsThem) {
    // A row opens with 254. Inside it 254, count, colour is a run and other values are pixels; 255
    // ends the row and 252 the sprite. Two equal pixels stay single because a run would take three
    // bytes. Transparent pixels at the end of a row are dropped, and an empty row is just 255.
    // Colours 254 and 255 need runs, since as plain bytes they would read as marks.
    struct row_case {
        const char *what;
        bytes pixels;
        bytes rows;
    } cases[] = {
        {"run then transparent",
         {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 253, 253, 253, 253, 253, 253},
         {254, 254, 10, 5, 255, 252}},
        {"two equal and one", {1, 1, 2}, {254, 1, 1, 2, 255, 252}},
        {"all transparent", {253, 253, 253}, {255, 252}},
        {"colours 254 and 255 always as runs",
         {254, 7, 255},
         {254, 254, 1, 254, 7, 254, 1, 255, 255, 252}},
        {"transparent inside the row", {3, 253, 3}, {254, 3, 253, 3, 255, 252}},
    };
    for (const auto &c : cases) {
        bytes out;
        const size_t n =
            asset_encode_sprite(c.pixels.data(), static_cast<int>(c.pixels.size()), 1, &out);
        EXPECT_EQ(out, c.rows) << c.what;
        EXPECT_EQ(n, c.rows.size()) << c.what;
    }
    // A run longer than 255 is split.
    bytes long_row(300, 9), out;
    // The 300 pixels become runs of 255 and 45, because the count is one byte.
    asset_encode_sprite(long_row.data(), 300, 1, &out);
    EXPECT_EQ(out, (bytes{254, 254, 255, 9, 254, 45, 9, 255, 252}));
}

// ---- Pictures -----------------------------------------------------------------------------------

TEST_F(AssetPack, PictureWithoutItsPaletteIsTwoItemsMatchedToTheGamePalette) {
    layout("picture PLAIN 0 0 0\n");
    t.make_folder("pack/pictures");
    // The grey {4, 4, 4} is exactly level 1 widened to 8 bits, so it matches index 4. Black takes
    // 0, the lowest of the four black entries.
    write_rgba_png(t.path("pack/pictures/PLAIN.png"), 3, 2,
                   {{255, 0, 0, 255},
                    {0, 255, 0, 255},
                    {0, 0, 0, 255},
                    {4, 4, 4, 255},
                    {255, 0, 0, 255},
                    {0, 0, 0, 255}});
    const bytes got = read_stream(asset_pack_open("PLAIN.PIK"));
    // The information item is 8 bytes: height, then width, then four bytes that stay zero for a
    // picture made from the pack.
    bytes info(8, 0);
    le16(&info, 0, 2);
    le16(&info, 2, 3);
    EXPECT_EQ(got, packed_by_hand({info, {5, 6, 0, 4, 5, 0}}));
}

// A built picture is kept for the next opening, and built again once its file has changed.
TEST_F(AssetPack, AKeptPictureIsBuiltAgainWhenItsFileChanges) {
    layout("picture KEPT 0 0 0\n");
    t.make_folder("pack/pictures");
    write_rgba_png(t.path("pack/pictures/KEPT.png"), 1, 1, {{255, 0, 0, 255}});
    bytes info(8, 0);
    le16(&info, 0, 1);
    le16(&info, 2, 1);
    const bytes red = packed_by_hand({info, {5}});
    EXPECT_EQ(read_stream(asset_pack_open("KEPT.PIK")), red);
    // A kept picture is read from the kept bytes: a stream opened before the picture is built
    // again still reads what it was opened on.
    std::FILE *open_before = asset_pack_open("KEPT.PIK");
    ASSERT_NE(open_before, nullptr);
    write_rgba_png(t.path("pack/pictures/KEPT.png"), 2, 1, {{0, 255, 0, 255}, {0, 0, 0, 255}});
    le16(&info, 2, 2);
    EXPECT_EQ(read_stream(asset_pack_open("KEPT.PIK")), packed_by_hand({info, {6, 0}}));
    EXPECT_EQ(read_stream(open_before), red);
}

TEST_F(AssetPack, PictureWithItsPaletteCarriesIt) {
    // With the flag at 1 the picture gets a third item. The PNG is true colour and has no palette,
    // so the item is the game's own and the pixel is matched against it.
    layout("picture TRUE 0 0 1\n");
    t.make_folder("pack/pictures");
    write_rgba_png(t.path("pack/pictures/TRUE.png"), 1, 1, {{0, 255, 0, 255}});
    bytes info(8, 0);
    le16(&info, 0, 1);
    le16(&info, 2, 1);
    EXPECT_EQ(read_stream(asset_pack_open("TRUE.PIK")),
              packed_by_hand({info, {6}, test_palette()}));

    // Without a layout row a paletted picture brings its own palette, reduced to 6 bits.
    std::vector<rgba> pal(256, {0, 0, 0, 255});
    pal[1] = {255, 128, 4, 255};
    write_paletted_png(t.path("pack/pictures/OWN.png"), 2, 1, {1, 0}, pal);
    // Colour 1 sits at bytes 3 to 5. Its 255, 128 and 4 reduce by v x 63 / 255, rounded down, to
    // 63, 31 and 0.
    bytes own_palette(768, 0);
    own_palette[3] = 63;
    own_palette[4] = 31;
    own_palette[5] = 0;
    le16(&info, 2, 2);
    EXPECT_EQ(read_stream(asset_pack_open("own.pik")), packed_by_hand({info, {1, 0}, own_palette}));
}

// ---- Sprite sheets
// -------------------------------------------------------------------------------

TEST_F(AssetPack, SpriteFolderWithAGapAndNoLayoutRow) {
    // Files 000 and 002 exist but 001 does not. The sheet still has three sprites, so that the
    // file numbers remain the sprite numbers.
    t.make_folder("pack/sprites/GAP");
    const std::vector<rgba> pal = palette_as_rgba(test_palette());
    write_paletted_png(t.path("pack/sprites/GAP/000.png"), 2, 2, {7, 253, 253, 253}, pal);
    write_paletted_png(t.path("pack/sprites/GAP/002.png"), 3, 1, {9, 9, 9}, pal);
    const bytes got = read_stream(asset_pack_open("GAP.SS"));

    // The PNG's palette is the game's: its indices stay.
    const bytes rows = {254, 7, 255, 255, 252, /* sprite 1 */ 252, /* sprite 2 */ 254,
                        254, 3, 9,   255, 252};
    // The header is 152 bytes, with the sprite count at 38 and the length of the row data at 148.
    // The words at 4 and 12 are what a sheet without a layout row receives.
    bytes header(152, 0), entries(48, 0);
    header[1] = 1;
    le16(&header, 4, 3);
    le16(&header, 12, 1);
    le16(&header, 38, 3);
    le16(&header, 140, 200);
    le32(&header, 148, static_cast<u32>(rows.size()));
    // The sprites take 5, 1 and 6 bytes of rows, so they start at 0, 5 and 6. The missing one
    // consists of the end mark alone, and its width and height stay zero.
    le32(&entries, 0, 0);
    le32(&entries, 4, 5);
    le16(&entries, 12, 2);
    le16(&entries, 14, 2);
    le32(&entries, 16, 5);
    le32(&entries, 20, 1);
    le32(&entries, 32, 6);
    le32(&entries, 36, 6);
    le16(&entries, 44, 3);
    le16(&entries, 46, 1);
    EXPECT_EQ(got, packed_by_hand({header, entries, test_palette(), rows}));

    // The rows decode back to the pixels.
    asset_zebkpack_sections s;
    ASSERT_EQ(asset_zebkpack_read(got.data(), got.size(), &s), 0);
    u8 px[3];
    // Sprite 2 starts at byte 6 of the rows and takes 6 bytes, the same numbers as in its entry.
    asset_decode_sprite(s.items[3].data + 6, 6, 3, 1, px);
    EXPECT_EQ(bytes(px, px + 3), (bytes{9, 9, 9}));
    asset_zebkpack_free(&s);
}

TEST_F(AssetPack, SpriteSetRowGivesCountHeaderAndHotSpots) {
    layout("set HOT 3 5 2 0,0,0,0,8\nsprite HOT 0 0 0 -3 4\nsprite HOT 1 0 0 7 8\n"
           "set NEXT 1 0 0 1\nsprite NEXT 0 0 0 50 60\n");
    // Only 001.png is there, yet the sheet has three sprites: the count comes from the layout row
    // and not from the files.
    t.make_folder("pack/sprites/HOT");
    write_paletted_png(t.path("pack/sprites/HOT/001.png"), 1, 1, {2},
                       palette_as_rgba(test_palette()));
    const bytes got = read_stream(asset_pack_open("HOT.SS"));
    asset_zebkpack_sections s;
    ASSERT_EQ(asset_zebkpack_read(got.data(), got.size(), &s), 0);
    ASSERT_EQ(s.count, 4);
    const u8 *h = s.items[0].data, *e = s.items[1].data;
    // The two header words of the row go to +2 and +4, and the list of values starts at +6. Its
    // fourth value, 0, therefore belongs at +12 and its fifth, 8, at +14.
    EXPECT_EQ(h[2] | h[3] << 8, 5);
    EXPECT_EQ(h[4] | h[5] << 8, 2);
    EXPECT_EQ(h[12] | h[13] << 8, 1) << "a zero word at +12 becomes 1";
    EXPECT_EQ(h[14] | h[15] << 8, 8);
    EXPECT_EQ(h[38], 3);
    // The two bytes join to FFFDh, 65533 as an int, and the cast gives back the sign: -3.
    EXPECT_EQ(static_cast<i16>(e[8] | e[9] << 8), -3);
    EXPECT_EQ(e[10], 4);
    // Entry 1 starts at byte 16. Its width of 1 comes from the PNG and its hot spot from the
    // layout.
    EXPECT_EQ(e[16 + 8], 7);
    EXPECT_EQ(e[16 + 12], 1);
    EXPECT_EQ(e[32 + 8], 0) << "the third sprite has no row of its own; the next set's is not used";
    asset_zebkpack_free(&s);
}

TEST_F(AssetPack, ASetMarkedPaletteCarriesItsFirstFilesPaletteAndKeepsIndices) {
    // The two sets have the same kind of row and the same first file. They differ only in the word
    // "palette", so any difference in the sheets comes from it.
    layout("set OWN 2 0 3 1 palette\nset GAME 1 0 3 1\n");
    std::vector<rgba> pal(256, {0, 0, 0, 255});
    pal[5] = {255, 128, 4, 255}; // no colour of the game's palette
    pal[6] = {4, 8, 252, 255};
    for (const char *set : {"OWN", "GAME"}) {
        t.make_folder(std::string("pack/sprites/") + set);
        write_paletted_png(t.path(std::string("pack/sprites/") + set + "/000.png"), 2, 1, {5, 6},
                           pal);
    }
    write_paletted_png(t.path("pack/sprites/OWN/001.png"), 1, 1, {6}, pal);
    // Returns the palette item and the first sprite's pixels. If the sheet does not have four
    // items the pair stays empty, so the checks that follow fail instead of reading items that are
    // not there.
    auto sheet = [](const char *name) {
        const bytes got = read_stream(asset_pack_open(name));
        asset_zebkpack_sections s;
        EXPECT_EQ(asset_zebkpack_read(got.data(), got.size(), &s), 0);
        std::pair<bytes, bytes> out;
        if (s.count == 4) {
            out.first.assign(s.items[2].data, s.items[2].data + s.items[2].size);
            u8 px[2] = {};
            asset_decode_sprite(s.items[3].data, s.items[3].size, 2, 1, px);
            out.second.assign(px, px + 2);
        }
        asset_zebkpack_free(&s);
        return out;
    };
    const auto own = sheet("OWN.SS");
    ASSERT_EQ(own.first.size(), 768u);
    // Bytes 15 to 20 are colours 5 and 6. The second, {4, 8, 252}, reduces to 0, 1 and 62, since
    // each level is rounded down.
    EXPECT_EQ(bytes(own.first.begin() + 15, own.first.begin() + 21), (bytes{63, 31, 0, 0, 1, 62}));
    EXPECT_EQ(own.second, (bytes{5, 6}));
    // Without the word, the game's palette and the nearest colours of it.
    const auto game = sheet("GAME.SS");
    EXPECT_EQ(game.first, test_palette());
    EXPECT_NE(game.second, (bytes{5, 6}));
}

// ---- Fonts, palettes and hex dumps
// ------------------------------------------------------------------

TEST_F(AssetPack, FontGridBecomesFontData) {
    // Cells of 2 x 3 pixels: two glyph rows and the width row. Character 1 (cell 1, 0): a white
    // pixel and a red one on its first row, width 1 (green at x 1); character 17 (cell 1, 1):
    // blue at (1, 1), no green so the whole cell width 2.
    const unsigned w = 32, h = 24;
    std::vector<rgba> px(w * h, rgba{0, 0, 0, 0});
    auto at = [&](unsigned x, unsigned y) -> rgba & { return px[y * w + x]; };
    // A green pixel in the last row of a cell marks the width by its column. At column 0 it makes
    // the glyph empty, so only characters 1 and 17 keep any data.
    for (unsigned c = 0; c < 128; ++c) {
        if (c == 1 || c == 17) continue;
        at((c & 15) * 2, ((c >> 4) & 7) * 3 + 2) = {0, 255, 0, 255}; // width 0
    }
    // Cell 1 covers columns 2 and 3, so these pixels are its columns 0 and 1. Character 17 lies
    // one cell row lower, from y 3, which makes (3, 4) its second column and second row.
    at(2, 0) = {255, 255, 255, 255};
    at(3, 0) = {250, 10, 10, 255};
    at(3, 2) = {0, 255, 0, 255};
    at(3, 4) = {0, 0, 255, 255};
    t.make_folder("pack/fonts");
    write_rgba_png(t.path("pack/fonts/TINY.png"), w, h, px);

    bytes font(386, 0);
    font[0] = 2;
    // This byte is 2 although cell 0 is marked as empty, so it is not the width of character 0.
    // The widths proper start with character 1 at byte 2.
    font[1] = 2;
    font[2] = 1;  // character 1
    font[18] = 2; // character 17
    // Empty characters get an offset too, that of the next glyph data. Character 1 is at 386,
    // characters 2 to 17 at 388 and the rest at 390.
    unsigned offset = 386;
    bytes glyphs;
    for (int c = 1; c <= 128; ++c) {
        le16(&font, 130 + 2 * static_cast<size_t>(c - 1), offset);
        if (c == 1) {
            glyphs.insert(glyphs.end(), {0x40, 0x00}); // white only: red is past the width
            offset += 2;
        } else if (c == 17) {
            // A glyph row packs two bits per pixel from the top of the byte. White is value 1, so
            // 40h at column 0; blue is value 3, so 30h at column 1.
            glyphs.insert(glyphs.end(), {0x00, 0x30});
            offset += 2;
        }
    }
    font.insert(font.end(), glyphs.begin(), glyphs.end());
    EXPECT_EQ(read_stream(asset_pack_open("tiny.FF")), packed_by_hand({font}));
}

TEST_F(AssetPack, GimpPaletteAndHexDumps) {
    // The comment line holds three numbers and must still not count as a colour.
    t.write("pack/palette/GAME.gpl", "GIMP Palette\nName: x\n# a comment 1 2 3\n"
                                     "255 255 255 White\n 0 128 300 7\n");
    bytes pal = read_stream(asset_pack_open("GAME.PAL"));
    // The size is 768 bytes of colours followed by one more byte for each of the 256 colours.
    ASSERT_EQ(pal.size(), 1024u);
    // In the second colour 128 reduces to 31. The 300 keeps only its low eight bits, 44, which
    // reduce to 10.
    EXPECT_EQ(bytes(pal.begin(), pal.begin() + 6), (bytes{63, 63, 63, 0, 31, 10}));
    // The extra byte comes from a fourth number in the row. Colour 0 has a name there and gets 0,
    // while colour 1 has 7. Colours without a row are black.
    EXPECT_EQ(pal[768], 0);
    EXPECT_EQ(pal[769], 7);
    EXPECT_EQ(pal[6], 0);

    // Digits may be of either case, and a single digit at the end makes a byte of its own.
    t.write("pack/data/X.BIN.hex", "0A 1b 2");
    EXPECT_EQ(read_stream(asset_pack_open("X.BIN")), (bytes{0x0A, 0x1B, 0x02}));
    t.write("pack/map/W.MP.hex", "# map\nff\n");
    EXPECT_EQ(read_stream(asset_pack_open("W.MP")), (bytes{0xFF}));
    t.write("pack/palette/C.DAT.hex", "01 00");
    EXPECT_EQ(read_stream(asset_pack_open("C.DAT")), (bytes{1, 0}));
    // A file without the .hex ending is served byte for byte, line ends included.
    t.write("pack/data/PLAIN.DB", "as it is\r\n");
    EXPECT_EQ(read_stream(asset_pack_open("plain.db")), kestu_test::bytes_of("as it is\r\n"));
}

// ---- Damaged and oversized sources -------------------------------------------------------------

TEST_F(AssetPack, DamagedPngGivesItsMessageAndTheNextSource) {
    // The text starts with the real PNG signature, so the damage lies in what follows it. The hex
    // dump of the same name is the next source to be tried.
    t.write("pack/pictures/BAD.png", "\x89PNG\r\n\x1a\nnot really");
    t.write("pack/data/BAD.PIK.hex", "01 02");
    stderr_capture err;
    const bytes got = read_stream(asset_pack_open("BAD.PIK"));
    // The first capture has to end before the second begins; otherwise the second would save the
    // first one's file as the stream to go back to.
    const std::string text = err.text();
    EXPECT_EQ(got, (bytes{1, 2}));
    EXPECT_NE(text.find("kestu: " + t.path("pack/pictures/BAD.png") + ": "), std::string::npos)
        << text;

    // A damaged sprite is an empty sprite; the others are built.
    stderr_capture sprite_err;
    t.write("pack/sprites/S/000.png", "garbage");
    write_paletted_png(t.path("pack/sprites/S/001.png"), 1, 1, {4},
                       palette_as_rgba(test_palette()));
    const bytes sheet = read_stream(asset_pack_open("S.SS"));
    asset_zebkpack_sections s;
    ASSERT_EQ(asset_zebkpack_read(sheet.data(), sheet.size(), &s), 0);
    // Bytes 12 and 13 of an entry are the width. It is 0 for the damaged sprite, and the good
    // sprite after it has its width of 1.
    EXPECT_EQ(s.items[1].data[12], 0);
    EXPECT_EQ(s.items[1].data[16 + 12], 1);
    asset_zebkpack_free(&s);
    EXPECT_NE(sprite_err.text().find("S/000.png: "), std::string::npos);
}

TEST_F(AssetPack, SourcesTooLargeForTheFormatAreRefused) {
    stderr_capture err;
    // A picture of more pixels than one packed item holds.
    t.make_folder("pack/pictures");
    // The pixels are all index 0 and would pack to very little, so the refusal goes by the
    // picture's size and not by its packed length.
    write_paletted_png(t.path("pack/pictures/BIG.png"), 1100, 1000, bytes(1100 * 1000, 0),
                       palette_as_rgba(test_palette()));
    EXPECT_TRUE(read_stream(asset_pack_open("BIG.PIK")).empty());
    // A sprite whose rows pass the loader's 16 bits: an empty sprite.
    bytes checker(300 * 300);
    // Neighbours in a row always differ, so there are no runs and each pixel takes a byte. The
    // sprite needs 300 x 302 + 1 = 90601 bytes, more than 65535.
    for (size_t i = 0; i < checker.size(); ++i) checker[i] = static_cast<u8>(1 + (i + i / 300) % 2);
    t.make_folder("pack/sprites/HUGE");
    write_paletted_png(t.path("pack/sprites/HUGE/000.png"), 300, 300, checker,
                       palette_as_rgba(test_palette()));
    const bytes sheet = read_stream(asset_pack_open("HUGE.SS"));
    asset_zebkpack_sections s;
    ASSERT_EQ(asset_zebkpack_read(sheet.data(), sheet.size(), &s), 0);
    EXPECT_EQ(s.items[1].data[12], 0);
    // Only the end mark of the empty sprite is left in the row section.
    EXPECT_EQ(s.items[3].size, 1u);
    asset_zebkpack_free(&s);
    // Glyph cells wider than a width byte.
    t.make_folder("pack/fonts");
    // Sixteen cells across make each 256 pixels wide, one more than a width byte can hold.
    write_rgba_png(t.path("pack/fonts/WIDE.png"), 16 * 256, 16,
                   std::vector<rgba>(16 * 256 * 16, rgba{0, 0, 0, 0}));
    EXPECT_TRUE(read_stream(asset_pack_open("WIDE.FF")).empty());
    const std::string text = err.text();
    EXPECT_NE(text.find("BIG.png: 1100x1000 is too large for a picture\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("000.png: the sprite's rows take"), std::string::npos) << text;
    EXPECT_NE(text.find("WIDE.png: glyph cells 256 pixels wide do not fit a font\n"),
              std::string::npos)
        << text;
}

TEST_F(AssetPack, NamesWithSeparatorsAreNeverServed) {
    // The file really exists in the subfolder, so a null result below is due to the separator in
    // the name and not to a missing file.
    t.write("pack/data/sub/X.DAT", "x");
    t.write("pack/data/X.DAT", "y");
    EXPECT_EQ(asset_pack_open("sub/X.DAT"), nullptr);
    EXPECT_EQ(asset_pack_open("sub\\X.DAT"), nullptr);
    EXPECT_EQ(asset_pack_open(".."), nullptr);
    EXPECT_EQ(asset_pack_open(""), nullptr);
    EXPECT_EQ(asset_custom_replacement("../X.DAT"), nullptr);
    EXPECT_EQ(read_stream(asset_pack_open("X.DAT")), kestu_test::bytes_of("y"));
    char path[256];
    EXPECT_EQ(asset_find_hd_art("../pack/data/X.DAT", path, sizeof path), 0);
    // Two dots within a file name are allowed. Only a path part that is exactly ".." is refused,
    // even where, as with z.png, the path would lead back to an existing file.
    t.write("game/custom/hd/sprites/a..b.png", "x");
    t.write("game/custom/hd/sprites/z.png", "x");
    EXPECT_EQ(asset_find_hd_art("sprites/a..b.png", path, sizeof path), 1);
    EXPECT_EQ(asset_find_hd_art("sprites/../sprites/z.png", path, sizeof path), 0);
}

// ---- Custom replacements
// ---------------------------------------------------------------------------

TEST_F(AssetPack, CustomPictureReplacesThePixelsOfTheGamesOwn) {
    // The picture is 1 high and 2 wide. The last four bytes have distinct values so that the test
    // can see them carried over.
    bytes info = {1, 0, 2, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    bytes own_palette(768, 1);
    kestu_test::write_whole_file(t.path("game/PIC.PIK"),
                                 packed_by_hand({info, {3, 3}, own_palette}));
    std::vector<rgba> pal(256, {4, 8, 12, 255});
    write_paletted_png(t.path("game/custom/PIC.png"), 3, 1, {0, 1, 2}, pal);
    const bytes got = read_stream(host_fopen("PIC.PIK", "rb"));
    // Only the width changes, from 2 to 3, to suit the custom PNG; the other bytes of the item are
    // the original's.
    bytes new_info = {1, 0, 3, 0, 0xAA, 0xBB, 0xCC, 0xDD};
    bytes new_palette(768);
    // A custom picture's palette is reduced by v / 4, so 4, 8 and 12 become 1, 2 and 3. The v x 63
    // / 255 of the pack would give 0, 1 and 2.
    for (size_t i = 0; i < 768; ++i) new_palette[i] = static_cast<u8>(pal[0].r / 4 + (i % 3));
    EXPECT_EQ(got, packed_by_hand({new_info, {0, 1, 2}, new_palette}));

    // A damaged custom PNG falls through to the game folder's file.
    t.write("game/custom/OTHER.png", "broken");
    t.write("game/OTHER.PIK", "the game's own");
    stderr_capture err;
    EXPECT_EQ(read_stream(host_fopen("OTHER.PIK", "rb")), kestu_test::bytes_of("the game's own"));
    EXPECT_NE(err.text().find("OTHER.png: "), std::string::npos);
}

TEST_F(AssetPack, CustomSpriteFolderReplacesOnlyTheSpritesItHas) {
    // The game's sheet: two 2 x 1 sprites.
    const bytes rows = {254, 1, 1, 255, 252, 254, 2, 2, 255, 252};
    bytes header(152, 0), entries(32, 0);
    header[1] = 1;
    le16(&header, 12, 1);
    le16(&header, 38, 2);
    le32(&header, 148, static_cast<u32>(rows.size()));
    // Each sprite has 5 bytes of rows, x 3 and a size of 2 x 1.
    for (int n = 0; n < 2; ++n) {
        le32(&entries, 16 * static_cast<size_t>(n), 5 * static_cast<u32>(n));
        le32(&entries, 16 * static_cast<size_t>(n) + 4, 5);
        le16(&entries, 16 * static_cast<size_t>(n) + 8, 3);
        le16(&entries, 16 * static_cast<size_t>(n) + 12, 2);
        le16(&entries, 16 * static_cast<size_t>(n) + 14, 1);
    }
    kestu_test::write_whole_file(t.path("game/UNITS.SS"),
                                 packed_by_hand({header, entries, test_palette(), rows}));
    t.make_folder("game/custom/UNITS");
    write_paletted_png(t.path("game/custom/UNITS/001.png"), 3, 1, {9, 9, 9},
                       palette_as_rgba(test_palette()));
    const bytes got = read_stream(host_fopen("UNITS.SS", "rb"));
    // Sprite 0 keeps its five bytes as they were. Sprite 1 is encoded from the PNG as a run of
    // three nines and takes 6 bytes instead of 5.
    const bytes new_rows = {254, 1, 1, 255, 252, 254, 254, 3, 9, 255, 252};
    bytes new_entries = entries;
    // Entry 1 changes only in length and width. Its offset is still 5 because sprite 0 did not
    // grow, and its x stays 3 because the PNG brings no hot spot. The total in the header follows,
    // to 11.
    le32(&new_entries, 16, 5);
    le32(&new_entries, 20, 6);
    le16(&new_entries, 28, 3);
    bytes new_header = header;
    le32(&new_header, 148, static_cast<u32>(new_rows.size()));
    EXPECT_EQ(got, packed_by_hand({new_header, new_entries, test_palette(), new_rows}));
}

TEST_F(AssetPack, HdArtOfTheCustomFolderComesFirst) {
    t.write("game/custom/hd/a.png", "c");
    t.write("art/a.png", "e");
    // The environment variable names a second art folder with a file of the same name, so the
    // result shows which is searched first. It belongs to the whole process and is removed again
    // below for the tests that follow.
    setenv("KESTU_HD_ART", t.path("art").c_str(), 1);
    char path[2048];
    EXPECT_EQ(asset_find_hd_art("a.png", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("game/custom/hd/a.png"));
    unsetenv("KESTU_HD_ART");
    EXPECT_EQ(asset_find_hd_art("b.png", path, sizeof path), 0);
}

// ---- The project's own pack ---------------------------------------------------------------------

u32 u32_at(const u8 *p) {
    // The top byte is made unsigned before the shift; as an int, a value of 128 or more would run
    // into the sign bit.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24;
}

TEST(GeneratedPack, ServesEveryNameOfItsManifest) {
    std::ifstream manifest(std::string(KESTU_ASSET_DIR) + "/manifest.txt");
    ASSERT_TRUE(manifest) << "the pack was not generated";
    temp_folder t;
    kestu_test::kept_values as_found;
    // Once this test is over the rows of the project's pack must not stay remembered for the tests
    // after it.
    as_found.at_end(asset_forget_layout);
    as_found.set_text(folder_set.asset, KESTU_ASSET_DIR);
    as_found.set_text(folder_set.custom, "");
    as_found.set_text(folder_set.openvast, "");
    // The game folder is an empty temporary one and the custom folder is unset, so a name can be
    // served only from the pack.
    as_found.set_text(folder_set.game, t.root);
    asset_forget_layout();
    std::string name;
    int served = 0;
    bool fonts = false;
    u32 arena = 0; // the standard sheets share the game's 80,000-byte sprite arena
    while (std::getline(manifest, name)) {
        if (name.empty() || name[0] == '#') continue;
        // Adds the file name to the message of a check that fails inside the loop.
        SCOPED_TRACE(name);
        const bytes b = read_stream(host_fopen(name.c_str(), "rb"));
        ASSERT_FALSE(b.empty());
        ++served;
        asset_zebkpack_sections s;
        if (asset_has_extension(name.c_str(), "PAL")) {
            EXPECT_GE(b.size(), 768u);
        } else if (asset_has_extension(name.c_str(), "PIK")) {
            ASSERT_EQ(asset_zebkpack_read(b.data(), b.size(), &s), 0);
            EXPECT_GE(s.count, 2);
            // The height and width words of the information item must multiply to exactly the size
            // of the pixel item.
            const u8 *info = s.items[0].data;
            EXPECT_EQ(s.items[1].size,
                      static_cast<u32>((info[0] | info[1] << 8) * (info[2] | info[3] << 8)));
            asset_zebkpack_free(&s);
        } else if (asset_has_extension(name.c_str(), "SS")) {
            ASSERT_EQ(asset_zebkpack_read(b.data(), b.size(), &s), 0);
            ASSERT_EQ(s.count, 4);
            const u8 *h = s.items[0].data;
            const unsigned count = h[38] | h[39] << 8;
            EXPECT_GE(count, 1u);
            EXPECT_EQ(s.items[1].size, count * 16);
            EXPECT_EQ(s.items[3].size, u32_at(h + 148));
            if (name == "PHYS0.SS" || name == "ICONS.SS" || name == "BUILDING.SS")
                arena += count * 12 + 66 + s.items[3].size;
            for (unsigned n = 0; n < count; ++n) {
                const u8 *e = s.items[1].data + 16 * n;
                EXPECT_GT(e[12] | e[13] << 8, 0) << "sprite " << n;
                // The rows of a sprite must lie within the section, and the byte at their end must
                // be the end mark 252. The division into offset and length is thus checked from
                // both sides.
                EXPECT_LE(u32_at(e) + u32_at(e + 4), s.items[3].size);
                EXPECT_EQ(s.items[3].data[u32_at(e) + u32_at(e + 4) - 1], 252);
            }
            asset_zebkpack_free(&s);
        } else if (asset_has_extension(name.c_str(), "FF")) {
            fonts = true;
            ASSERT_EQ(asset_zebkpack_read(b.data(), b.size(), &s), 0);
            ASSERT_EQ(s.count, 1);
            const u8 *f = s.items[0].data;
            EXPECT_GE(f[0], 6);
            EXPECT_GT(f[1 + 'A'], 2) << "the letter A has a width";
            EXPECT_GT(f[1 + ' '], 0) << "the space has a width";
            EXPECT_LT(f[1 + 'i'], f[1 + 'W']) << "the glyphs have their own widths";
            // The letter A has pixels.
            const unsigned at = f[130 + 2 * ('A' - 1)] | f[131 + 2 * ('A' - 1)] << 8;
            // Four pixels share a byte and a row is rounded up to whole bytes, so a width of 5
            // takes 2. The loop below counts bytes that are not zero, not single pixels.
            const unsigned stride = (f[1 + 'A'] + 3) / 4;
            int set = 0;
            for (unsigned i = 0; i < stride * f[0]; ++i) set += f[at + i] != 0;
            EXPECT_GT(set, 2);
            asset_zebkpack_free(&s);
        }
    }
    EXPECT_TRUE(fonts);
    EXPECT_GT(served, 20);
    // Without this check the limit below would also hold if none of the three sheets were in the
    // manifest.
    EXPECT_GT(arena, 0u);
    EXPECT_LE(arena, 80000u);
    // The palette serves pictures: the reference palette is not all black.
    u8 palette[768];
    EXPECT_EQ(asset_reference_palette(palette), 1);
    EXPECT_EQ(palette[3 * 15], 63);
}

} // namespace
