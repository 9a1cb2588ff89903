// Text widths and text drawing in the generated font of tools/gfx_formats.py: character c is
// 1 + c mod 6 pixels wide (0 below 32), 7 rows, pixel value (x + y + c) mod 4.
#include "exe_load.h"
#include "font.h"
#include "gfx_files.h"
#include "gfx_fixture.h"

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;

// Offsets in the data segment, spaced so that the font's name, a surface record and one text at a
// time do not overlap.
constexpr u16 NAME = 0x7000;
constexpr u16 RECORD = 0x7100;
constexpr u16 TEXT = 0x7300;

int glyph_value(int c, int x, int y) {
    return (x + y + c) % 4;
}

class FontTest : public GfxTest {
  protected:
    // The fixture files are written once for the suite; each test then gets its own GfxFolder
    // built from that shared folder.
    static void SetUpTestSuite() { folder = GfxFolder::write_fixtures(); }
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        files = std::make_unique<GfxFolder>(folder);
        mem_write_block(DATA_SEGMENT, NAME, "TEST", 5);
        font = font_load(NAME);
        ASSERT_NE(font, 0u);
    }
    void TearDown() override {
        files.reset();
        GfxTest::TearDown();
    }
    far_pointer text(const std::string &t) {
        mem_write_block(DATA_SEGMENT, TEXT, t.c_str(), t.size() + 1);
        return far_make(DATA_SEGMENT, TEXT);
    }
    // The font calls take the offset of a surface record in the data segment, so the surface is
    // stored there; the returned value is what pixel and row read back.
    dos_surface_value target(u16 w, u16 h, u16 record = RECORD) {
        const auto s = surface(w, h);
        dos_surface_write(DATA_SEGMENT, record, s);
        return s;
    }
    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
    far_pointer font = 0;
};

// The font starts with its height, followed by the width table: 'A' is 65, 65 mod 6 is 5, so its
// width at 1 + 65 is 6. No file may stay open after the load, and a font that cannot be found
// gives 0.
TEST_F(FontTest, LoadsTheWholeFont) {
    EXPECT_EQ(far_read8(font), 7);
    EXPECT_EQ(far_read8(far_add(font, 1 + 'A')), 6);
    EXPECT_EQ(GfxFolder::open_count(), 0);
    mem_write_block(DATA_SEGMENT, NAME, "NOFONT", 7);
    EXPECT_EQ(font_load(NAME), 0u);
}

TEST_F(FontTest, TextWidths) {
    EXPECT_EQ(font_text_width(0, text(""), font), 0);
    EXPECT_EQ(font_text_width(1, text("AB"), font), 6 + 1 + 1) << "no spacing after the last";
    // The literal is split because "\x01B" would be read as one hexadecimal escape and lose the B.
    EXPECT_EQ(font_text_width(2,
                              text("A\x01"
                                   "B"),
                              font),
              6 + 2 + 0 + 1)
        << "a character of width 0 adds no spacing";
    // A byte from 128 up indexes before the width table: byte 0FFh reads the font's height.
    EXPECT_EQ(font_text_width(0, text("\xff"), font), 7);
}

TEST_F(FontTest, DrawsThroughTheFourColours) {
    const auto s = target(16, 8);
    // Values 1 to 3 get the colours of the same number, so a drawn pixel can be compared with the
    // glyph value itself.
    font_set_colors_wrapper(1, 2, 3);
    // The result is the next pen position, with the spacing after B included: 1 + 6 + 1 + 1 + 1 =
    // 10. font_text_width leaves that last spacing out.
    EXPECT_EQ(font_draw_text(1, 0, RECORD, 1, text("AB"), font), 1 + 6 + 1 + 1 + 1);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int v = glyph_value('A', x, y);
            EXPECT_EQ(pixel(s, 1 + x, y), v == 0 ? 0 : v) << x << "," << y;
        }
    }
    EXPECT_EQ(pixel(s, 8, 1), glyph_value('B', 0, 1)) << "B after A's width and the spacing";
}

TEST_F(FontTest, TopRowsCutAboveTheSurface) {
    const auto s = target(16, 8);
    font_set_colors_wrapper(1, 2, 3);
    // At y -3 glyph rows 0 to 2 are cut, so surface rows 0 to 3 show glyph rows 3 to 6 and row 4
    // stays empty.
    font_draw_text(0, static_cast<u16>(-3), RECORD, 0, text("A"), font);
    for (int x = 0; x < 6; ++x)
        EXPECT_EQ(pixel(s, x, 0), glyph_value('A', x, 3) ? glyph_value('A', x, 3) : 0);
    EXPECT_EQ(row(s, 4), "................");
    EXPECT_EQ(font_draw_text(0, 9, RECORD, 0, text("A"), font), 0) << "no visible row";
}

TEST_F(FontTest, StopsAtTheRightEdge) {
    const auto s = target(10, 8);
    // The second A would need columns 6 to 11 of a surface 10 wide, so it is left out whole and
    // the pen stays at 6.
    EXPECT_EQ(font_draw_text(0, 0, RECORD, 0, text("AAA"), font), 6);
    EXPECT_EQ(pixel(s, 9, 2) == 0 && pixel(s, 6, 3) == 0, true);
}

TEST_F(FontTest, LongTextTurnsItsCharactersIntoColours) {
    // 82 characters of 6 pixels take 492 columns; a surface of 600 keeps the right edge from
    // ending the text early.
    const auto s = target(600, 8);
    font_set_colors_wrapper(1, 2, 3);
    const std::string t(82, 'A');
    EXPECT_EQ(font_draw_text(0, 0, RECORD, 0, text(t), font), 82 * 6);
    // Characters 80 and 81 are colours 0 and 1, the terminating 0 colour 2.
    for (int x = 0; x < 4; ++x) {
        // Across x 0 to 3 the top row of A has the values 1, 2, 3 and 0, so each of the four
        // colours is checked once.
        const int v = glyph_value('A', x, 0);
        const u8 want = v == 0 ? 'A' : v == 1 ? 'A' : v == 2 ? 0 : 3;
        EXPECT_EQ(pixel(s, x, 0), want) << x;
    }
}

TEST_F(FontTest, TinyTextCentred) {
    ds_write_far(TINY_FONT, font);
    const auto s = target(320, 8, SCREEN_SURFACE);
    // The advances are 6 + 6 + 6 + 3 = 21, and the measured width is one less. Centring uses the
    // 20: 10 + (100 - 20) / 2 = 50, while the pen moves on by 21.
    EXPECT_EQ(tiny_text_width(text("AGGD")), 20);
    EXPECT_EQ(tiny_text_draw_centered(text("AGGD"), 10, 100, 0, 9), 50 + 21);
    EXPECT_EQ(pixel(s, 49, 1), 0);
    EXPECT_EQ(pixel(s, 50, 1), glyph_value('A', 0, 1) ? 9 : 0);
    EXPECT_EQ(tiny_text_draw_right_aligned(text("AGGD"), 100, 0, 9), 79);
}

} // namespace
