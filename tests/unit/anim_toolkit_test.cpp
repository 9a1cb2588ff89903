// The shows' toolkit: switches, sprite rows, the loaders against good and damaged files, the text
// reader and script numbers, the clock's rate and the dissolve.
#include "anim_toolkit.h"
#include "asset_convert.h"
#include "dos.h"
#include "poll.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

std::string bytes_of(const std::vector<u8> &v) {
    return std::string(v.begin(), v.end());
}

// Each word goes out low byte first: {2, 8} becomes 02 00 08 00. The casts keep 16 bits only when
// a word is at most FFFFh.
std::vector<u8> le16(std::initializer_list<unsigned> words) {
    std::vector<u8> out;
    for (unsigned w : words) {
        out.push_back(static_cast<u8>(w & 0xFF));
        out.push_back(static_cast<u8>(w >> 8));
    }
    return out;
}

// A game folder of its own for the loaders.
class AnimFiles : public ::testing::Test {
  protected:
    temp_folder folder;
    kestu_test::kept_values as_found;
    void SetUp() override { as_found.set_folders(folder.root); }
    // The text reader holds its file open between calls, which is what lets a test pass a null
    // file name. It is closed here so that no test carries on with the file of the one before.
    void TearDown() override { anim_text_close(); }
    void put(const std::string &name, const std::vector<u8> &bytes) {
        folder.write(name, bytes_of(bytes));
    }
};

TEST(AnimSwitches, LettersValuesAndLimits) {
    anim_switch_item items[ANIM_SWITCH_MAX];
    // One word can hold several switches: "-gok" yields three items in the order written, with the
    // letters turned to upper case.
    ASSERT_EQ(anim_parse_switches("-gok", items), 3);
    EXPECT_EQ(std::string() + items[0].letter + items[1].letter + items[2].letter, "GOK");

    // "word" starts with neither '-' nor '/', so it is passed over and the count is 3. A colon
    // straight after the letter starts a value.
    ASSERT_EQ(anim_parse_switches("word /l -p:C:\\GAMES -d:x", items), 3);
    EXPECT_EQ(items[0].letter, 'L');
    EXPECT_EQ(items[1].letter, 'P');
    EXPECT_STREQ(items[1].value, "C:\\GAMES"); // the value runs to the word's end, colons too
    EXPECT_TRUE(items[1].has_value);
    EXPECT_EQ(items[2].letter, 'D');
    EXPECT_STREQ(items[2].value, "x");

    // A value of 100 characters is cut to ANIM_SWITCH_VALUE_MAX, and the switch itself still
    // counts.
    const std::string long_value = "-p:" + std::string(100, 'a');
    ASSERT_EQ(anim_parse_switches(long_value.c_str(), items), 1);
    EXPECT_EQ(std::strlen(items[0].value), static_cast<std::size_t>(ANIM_SWITCH_VALUE_MAX));

    // Forty letters are more than the array takes; parsing stops at ANIM_SWITCH_MAX items, so
    // callers must pass an array of that size.
    const std::string many = "-" + std::string(40, 'g');
    EXPECT_EQ(anim_parse_switches(many.c_str(), items), ANIM_SWITCH_MAX);

    anim_show_options options{};
    // The letter case does not matter. The d here has no colon, so d is set while d_value stays
    // false; only p brings a text.
    anim_show_options_read("-OdL -p:C:\\G", &options);
    EXPECT_TRUE(options.o && options.d && options.l && options.p);
    EXPECT_FALSE(options.g || options.d_value);
    EXPECT_STREQ(options.p_value, "C:\\G");
}

TEST(AnimSprites, RowModesAndClipping) {
    // Row 0 empty; row 1 FDh runs (count 0 = 256, cut at the width); row 2 pixels and an FEh run.
    const std::vector<u8> rows = {0xFF, 0xFD, 2, 7, 0, 9, 0xFF, 0xFE, 5, 0xFE, 2, 6, 0xFF};
    std::vector<u8> px(4 * 3, ANIM_TRANSPARENT);
    // The first byte of a row picks its mode. Row 1 reads (2, 7) and then (0, 9), whose 256 pixels
    // are cut to the two columns left. Row 2 takes 5 as a plain pixel and FEh 2 6 as two sixes,
    // then FFh ends it with the fourth pixel still 253.
    anim_decode_sprite(rows.data(), rows.size(), 4, 3, px.data());
    EXPECT_EQ(px, (std::vector<u8>{253, 253, 253, 253, 7, 7, 9, 9, 5, 6, 6, 253}));

    // Data cut in the middle of a run leaves the rest transparent.
    std::vector<u8> cut(4 * 3, ANIM_TRANSPARENT);
    // The four bytes given are FFh, FDh, 2 and 7. They are enough for an empty row 0 and the two
    // sevens at index 4; row 2 has no bytes, so index 8 keeps the fill.
    anim_decode_sprite(rows.data(), 4, 4, 3, cut.data());
    EXPECT_EQ(cut[4], 7);
    EXPECT_EQ(cut[8], ANIM_TRANSPARENT);

    anim_sprite_set set;
    set.sprites.resize(1);
    set.sprites[0].width = 4;
    set.sprites[0].height = 3;
    set.sprites[0].pixels = px;
    anim_surface s;
    ASSERT_TRUE(anim_surface_make(&s, 6, 4));
    // At (3, 2) on a 6 x 4 surface only three columns and two rows of the sprite fit. Its row 1, 7
    // 7 9 9, therefore lands on surface row 3 as 7 7 9, and its row 2 falls below the bottom edge.
    anim_draw_sprite(&s, set, 1, 3, 2); // clipped at the right and the bottom
    // Sprite numbers start at 1, so in a set of one sprite both 2 and 0 are out of range.
    anim_draw_sprite(&s, set, 2, 0, 0); // no sprite 2
    anim_draw_sprite(&s, set, 0, 0, 0);
    EXPECT_EQ(s.pixels[3 * 6 + 3], 7);
    EXPECT_EQ(s.pixels[3 * 6 + 5], 9);
    EXPECT_EQ(s.pixels[2 * 6 + 3], 0); // the empty row is transparent
    // The rectangle begins at column 4 and reaches far past the surface. The 9 at column 5 is
    // cleared, and the 7 at column 3, just outside, stays.
    anim_clear_rectangle(&s, 4, 3, 10, 10);
    EXPECT_EQ(s.pixels[3 * 6 + 5], 0);
    EXPECT_EQ(s.pixels[3 * 6 + 3], 7);
}

TEST_F(AnimFiles, PicturesGoodAndDamaged) {
    std::vector<u8> pixels(8 * 2, 5), palette(768, 9);
    // A picture file holds an item with the height and then the width, an item of pixels and,
    // optionally, a palette of 768 bytes.
    put("GOOD.PIK", asset_zebkpack_write({le16({2, 8}), pixels, palette}));
    put("NOPAL.PIK", asset_zebkpack_write({le16({2, 8}), pixels}));
    put("SHORT.PIK", asset_zebkpack_write({le16({2, 8}), std::vector<u8>(15, 5)}));
    // A width of 9 fails twice over: the surface is 8 wide, and 2 x 9 needs 18 pixels where the
    // file has 16.
    put("WIDE.PIK", asset_zebkpack_write({le16({2, 9}), pixels}));
    put("JUNK.PIK", {1, 2, 3});

    anim_surface s;
    ASSERT_TRUE(anim_surface_make(&s, 8, 3));
    u8 pal[768] = {};
    EXPECT_EQ(anim_load_picture("GOOD", &s, pal), 0);
    EXPECT_EQ(s.pixels[15], 5);
    EXPECT_EQ(pal[767], 9);
    // The palette is demanded only when the caller passes a buffer for it, so the same file loads
    // with null and fails with pal.
    EXPECT_EQ(anim_load_picture("NOPAL", &s, nullptr), 0);
    EXPECT_EQ(anim_load_picture("NOPAL", &s, pal), 1);
    EXPECT_EQ(anim_load_picture("SHORT", &s, nullptr), 1); // fewer pixels than 8 x 2
    EXPECT_EQ(anim_load_picture("WIDE", &s, nullptr), 1);
    EXPECT_EQ(anim_load_picture("JUNK", &s, nullptr), 1);
    EXPECT_EQ(anim_load_picture("MISSING", &s, nullptr), 1);
    anim_surface low;
    ASSERT_TRUE(anim_surface_make(&low, 8, 1));
    EXPECT_EQ(anim_load_picture("GOOD", &low, nullptr), 1); // taller than the surface
}

TEST_F(AnimFiles, SpriteSetsGoodAndDamaged) {
    std::vector<u8> header(40, 0);
    // Byte 38 of the header holds the number of sprites, and the loader checks the entry section
    // against it.
    header[38] = 2;
    std::vector<u8> rows;
    const u8 sprite1[] = {2, 2, 2, 2};
    asset_encode_sprite(sprite1, 2, 2, &rows);
    // The encoder appends to rows, so the size after the first sprite is the offset at which the
    // second begins.
    const u32 second = static_cast<u32>(rows.size());
    const u8 sprite2[] = {3, 253, 253, 3};
    asset_encode_sprite(sprite2, 2, 2, &rows);
    // An entry is 16 bytes: offset and length as 32-bit values, then x, y, width and height as
    // signed 16-bit ones. The copies take the machine's own byte order, so the test expects a
    // little-endian host.
    auto entry = [](u32 offset, u32 length, int x, int y, int w, int h) {
        std::vector<u8> e(16, 0);
        std::memcpy(e.data(), &offset, 4);
        std::memcpy(e.data() + 4, &length, 4);
        const i16 v[4] = {static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w),
                          static_cast<i16>(h)};
        std::memcpy(e.data() + 8, v, 8);
        return e;
    };
    std::vector<u8> entries = entry(0, second, 10, 20, 2, 2);
    const std::vector<u8> e2 = entry(second, 1000, -1, 5, 2, 2); // length past the section
    entries.insert(entries.end(), e2.begin(), e2.end());
    std::vector<u8> bad_entries = entries;
    const std::vector<u8> e3 = entry(5000, 4, 0, 0, 2, 2); // offset past the section
    std::memcpy(bad_entries.data() + 16, e3.data(), 16);

    put("GOOD.SS", asset_zebkpack_write({header, entries, std::vector<u8>(768, 4), rows}));
    put("NOPAL.SS", asset_zebkpack_write({header, entries, {}, rows}));
    put("FAR.SS", asset_zebkpack_write({header, bad_entries, {}, rows}));
    // Twenty bytes are one whole entry and a quarter of the next, while the header counts two
    // sprites.
    put("FEW.SS", asset_zebkpack_write(
                      {header, std::vector<u8>(entries.begin(), entries.begin() + 20), {}, rows}));
    put("THREE.SS", asset_zebkpack_write({header, entries, {}}));

    anim_sprite_set set;
    u8 pal[768] = {};
    ASSERT_EQ(anim_load_sprite_set("GOOD", &set, pal), 0);
    ASSERT_EQ(set.count(), 2);
    EXPECT_EQ(set.sprites[0].x, 10);
    EXPECT_EQ(set.sprites[1].x, -1);
    EXPECT_EQ(set.sprites[1].pixels, (std::vector<u8>{3, 253, 253, 3}));
    EXPECT_EQ(pal[0], 4);
    // Without a palette section: fine when none is asked for.
    EXPECT_EQ(anim_load_sprite_set("NOPAL", &set, nullptr), 0);
    EXPECT_EQ(set.count(), 2);
    // An offset outside the rows spoils only its own sprite, which becomes 2 x 2 transparent
    // pixels; the load still succeeds.
    ASSERT_EQ(anim_load_sprite_set("FAR", &set, nullptr), 0);
    EXPECT_EQ(set.sprites[1].pixels, std::vector<u8>(4, ANIM_TRANSPARENT));
    EXPECT_EQ(anim_load_sprite_set("FEW", &set, nullptr), -1);
    // The set held two sprites from the load before. A failed load empties it, so no old sprites
    // remain to be drawn.
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(anim_load_sprite_set("THREE", &set, nullptr), -1);
    EXPECT_EQ(anim_load_sprite_set("MISSING", &set, nullptr), -1);
}

TEST_F(AnimFiles, FontGlyphsAreCheckedAgainstTheSection) {
    // Height 2; character 'A' (65) 3 wide, its two rows 0b11100100 = values 3, 2, 1.
    std::vector<u8> font(386 + 2, 0);
    // A font starts with its height, then a width at 1 + c, a 16-bit offset at 130 + 2 x (c - 1),
    // and glyph rows from 386 on. For 'A' (65) the offset therefore sits at index 64 of its table.
    font[0] = 2;
    font[1 + 65] = 3;
    font[130 + 2 * 64] = 386 & 0xFF;
    font[130 + 2 * 64 + 1] = 386 >> 8;
    font[386] = 0xE4;
    font[387] = 0xE4;
    std::vector<u8> bad = font;
    font[1 + 66] = 3; // 'B' points past the end
    bad[130 + 2 * 65] = 0xFF;
    bad[130 + 2 * 65 + 1] = 0x7F;
    put("GOOD.FF", asset_zebkpack_write({font}));
    put("BAD.FF", asset_zebkpack_write({bad}));
    // One byte short of the fixed 386-byte part, so the font is refused and its data stays empty.
    put("TINY.FF", asset_zebkpack_write({std::vector<u8>(385, 0)}));

    anim_font f;
    anim_load_font("TINY", &f);
    EXPECT_TRUE(f.data.empty());
    anim_load_font("GOOD", &f);
    ASSERT_FALSE(f.data.empty());
    anim_surface s;
    ASSERT_TRUE(anim_surface_make(&s, 8, 2));
    const u8 map[4] = {255, 11, 12, 13};
    // A position of -4 is drawn from the edge, since 'A' starts at pixel 0. Its values 3, 2, 1
    // pass through the map as 13, 12, 11, and column 3 is the gap of 1.
    EXPECT_EQ(anim_draw_text(&s, f, "AB", 0, -4, 1, map), 0);
    EXPECT_EQ((std::vector<u8>(s.pixels.begin(), s.pixels.begin() + 4)),
              (std::vector<u8>{13, 12, 11, 0}));
    // The gap is counted after the last character too: 2 x (3 + 1) = 8.
    EXPECT_EQ(anim_text_width(f, "AA", 1), 8);

    // A character that would pass the right edge stops the text.
    anim_surface narrow;
    ASSERT_TRUE(anim_surface_make(&narrow, 5, 2));
    // The second 'A' would start at column 4 and need columns 4 to 6 of 5. It is returned as the
    // character that did not fit, and no part of it is drawn.
    EXPECT_EQ(anim_draw_text(&narrow, f, "AA", 0, 0, 1, map), 'A');
    EXPECT_EQ(narrow.pixels[4], 0);

    anim_load_font("BAD", &f);
    anim_surface t;
    ASSERT_TRUE(anim_surface_make(&t, 8, 2));
    EXPECT_EQ(anim_draw_text(&t, f, "B", 0, 0, 0, map), 0); // skipped, not read past the end
    EXPECT_EQ(t.pixels, std::vector<u8>(16, 0));
}

TEST_F(AnimFiles, TextSectionsLinesAndNumbers) {
    // The Ctrl-Z is a literal of its own because in "\x1Aafter" the letters "af" would be read as
    // further hex digits.
    const std::string text = std::string("; a comment\r\n@ONE\r\n  12, 0x1F ,0b101, -3\t\r\n") +
                             "a\rb\n@TWO\n" + std::string(100, 'z') + "\n\x1A" + "after\n";
    folder.write("SHOW.TXT", text);
    ASSERT_EQ(anim_text_open_section("SHOW", "one"), 0);
    ASSERT_EQ(anim_text_read_line(), 1);
    long n[4] = {};
    EXPECT_EQ(anim_script_numbers(anim_text_line(), n, 4), 4);
    EXPECT_EQ(n[0], 12);
    EXPECT_EQ(n[1], 31);
    EXPECT_EQ(n[2], 5);
    EXPECT_EQ(n[3], -3);
    ASSERT_EQ(anim_text_read_line(), 1);
    EXPECT_STREQ(anim_text_line(), "a\rb"); // a lone CR stays in the line
    ASSERT_EQ(anim_text_open_section(nullptr, "TWO"), 0);
    ASSERT_EQ(anim_text_read_line(), 1);
    // A line comes back at most 79 characters long. The rest is not lost: the next read gives the
    // remaining 21 of the 100.
    EXPECT_EQ(std::string(anim_text_line()), std::string(79, 'z'));
    ASSERT_EQ(anim_text_read_line(), 1);
    EXPECT_EQ(std::string(anim_text_line()), std::string(21, 'z'));
    EXPECT_EQ(anim_text_read_line(), 0); // Ctrl-Z ends the file
    EXPECT_EQ(anim_text_open_section(nullptr, "THREE"), 1);
    EXPECT_EQ(anim_text_open_section("NOFILE", "ONE"), 1);
}

TEST(AnimSound, DriverLetters) {
    const struct {
        u16 type;
        char letter;
    } rows[] = {{0, 'N'},  {1, 'I'},  {16, 'A'}, {18, 'A'}, {24, 'A'}, {25, 'A'}, {32, 'P'},
                {34, 'P'}, {48, 'R'}, {49, 'R'}, {56, 'G'}, {2, 'N'},  {57, 'N'}};
    // Types outside the known ones, 2 and 57 here, give 'N' just as 0 does.
    for (const auto &r : rows) EXPECT_EQ(anim_sound_driver_letter(r.type), r.letter) << r.type;
    EXPECT_EQ(anim_sound_driver_command(8), 0); // no driver: 0
}

// The clock and the dissolve on the virtual clock.
class AnimClock : public ::testing::Test {
  protected:
    dos_links_table saved = dos_links;
    void SetUp() override {
        machine_clock_use_virtual(true);
        // The rate test runs until 1000 ms, so a time left from an earlier test would shorten the
        // second it measures.
        virtual_clock_ms = 0;
        dos_links.poll = [] { mem_write8(0x0040, 0x0040, 0); }; // the timer interrupt
    }
    void TearDown() override {
        dos_links = saved;
        machine_clock_use_virtual(false);
    }
};

TEST_F(AnimClock, RateOfTicksAndFrameSteps) {
    // The loop below ends only because ticking, through the poll, moves the virtual clock forward.
    anim_clock_start();
    while (virtual_clock_ms < 1000.0) anim_clock_tick();
    // 1193182 / 1960 = 608.8 ticks and 60.9 frame steps a second.
    EXPECT_NEAR(static_cast<double>(anim_clock.tick_counter), 608.8, 1.0);
    EXPECT_NEAR(static_cast<double>(anim_clock.frame_clock), 60.9, 1.0);
    anim_clock_stop();
}

TEST_F(AnimClock, DissolveCopiesEveryPixelOnce) {
    anim_surface frame;
    ASSERT_TRUE(anim_surface_make(&frame, ANIM_FRAME_WIDTH, ANIM_FRAME_HEIGHT));
    for (std::size_t i = 0; i < frame.pixels.size(); ++i)
        frame.pixels[i] = static_cast<u8>(i % 251 + 1);
    // The screen memory starts as 0 and the frame's values run from 1 to 251, so a pixel the
    // dissolve missed shows up in the comparison.
    std::memset(dos_memory + 0xA0000, 0, 64000);
    anim_clock_start();
    const int waits = anim_dissolve(frame);
    EXPECT_EQ(waits, 64000 / ANIM_DISSOLVE_BATCH);
    EXPECT_EQ(std::memcmp(dos_memory + 0xA0000, frame.pixels.data(), 64000), 0);
    anim_clock_stop();
}

} // namespace
