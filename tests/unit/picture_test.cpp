// Pictures written by tools/gfx_formats.py loaded into surfaces, with and without palettes.
#include "exe_load.h"
#include "gfx_files.h"
#include "gfx_fixture.h"
#include "palette.h"
#include "picture.h"
#include "poll.h"
#include "ports.h"
#include "screen_needs.h"
#include "wide_mode.h"

#include <cstdlib>

namespace {

using kestu_test::GfxFolder;
using kestu_test::GfxTest;

// Offset in DATA_SEGMENT where each test writes the name, since the loaders take a name as an
// address there.
constexpr u16 NAME = 0x7000;
const far_pointer PALETTE = far_make(0x2000, 0);

// Expected colour at column x, row y: (5, 7) gives 5 * 3 + 7 = 22. The cast wraps sums above 255.
u8 picture_pixel(int x, int y) {
    return static_cast<u8>(x * 3 + y);
}

// The picture files are written once for the suite, and each test opens its own GfxFolder on that
// path. TearDown undoes SetUp in reverse, so the folder goes before the base fixture.
class PictureTest : public GfxTest {
  protected:
    static void SetUpTestSuite() { folder = GfxFolder::write_fixtures(); }
    void SetUp() override {
        GfxTest::SetUp();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        files = std::make_unique<GfxFolder>(folder);
    }
    void TearDown() override {
        screen_picture_name[0] = '\0'; // the present would look for its sidebar picture
        files.reset();
        GfxTest::TearDown();
    }
    // Copies the name with its terminating NUL, pushes the arguments as a call frame, then runs
    // the loader that `palette` selects. Both loaders get the same eight-word frame; the one
    // without a palette is simply not handed PALETTE.
    u16 load(const char *name, const dos_surface_value &s, u16 bottom, bool palette) {
        // Tests call this in loops, so every load starts from the same stack position.
        cpu.SP = STACK_TOP;
        mem_write_block(DATA_SEGMENT, NAME, name, std::strlen(name) + 1);
        push_call({NAME, s.height, s.width, s.offset, s.segment, bottom, far_offset(PALETTE),
                   far_segment(PALETTE)});
        // Taken after the push: the loader must restore SP to here, with the pushed arguments
        // still in place.
        const u16 sp = cpu.SP;
        const u16 r = palette ? picture_load(NAME, s, bottom, PALETTE)
                              : picture_load_into_surface(NAME, s, bottom);
        EXPECT_EQ(cpu.SP, sp) << "the frame is given back";
        return r;
    }
    static inline std::string folder;
    std::unique_ptr<GfxFolder> files;
};

TEST_F(PictureTest, LoadsPixelsAndPalette) {
    for (const char *name : {"test", "PACKED.PIK"}) {
        SCOPED_TRACE(name);
        const auto s = surface(16, 20);
        EXPECT_EQ(load(name, s, 0, true), 0);
        EXPECT_EQ(pixel(s, 5, 7), picture_pixel(5, 7));
        // Three bytes a colour, blue last: colour 70 has its blue at 3 * 70 + 2 = 212.
        EXPECT_EQ(mem_read8(0x2000, 3 * 70 + 2), 63 - 6) << "colour 70's blue";
        EXPECT_EQ(GfxFolder::open_count(), 0);
    }
}

// A 20-row picture on a 30-row surface starts at row 30 - 20 = 10, so row 9 stays untouched and
// picture row 19 lands on row 29.
TEST_F(PictureTest, BottomFlagStandsThePictureOnTheBottomEdge) {
    const auto s = surface(16, 30);
    EXPECT_EQ(load("TEST", s, 1, false), 0);
    EXPECT_EQ(row(s, 9), "................");
    EXPECT_EQ(pixel(s, 2, 10), picture_pixel(2, 0));
    EXPECT_EQ(pixel(s, 15, 29), picture_pixel(15, 19));
}

TEST_F(PictureTest, TwoItemFiles) {
    const auto s = surface(16, 20);
    EXPECT_EQ(load("NOPAL", s, 0, false), 0) << "the surface loader never reads the palette";
    // Wipes the 16 x 20 = 320 pixels of the first load, so the check at (3, 3), which expects 12,
    // can only be met by the second.
    mem_fill(0x3000, 0, 0, 320);
    EXPECT_EQ(load("NOPAL", s, 0, true), 1) << "no palette item";
    EXPECT_EQ(pixel(s, 3, 3), picture_pixel(3, 3)) << "the pixels were placed first";
    EXPECT_EQ(GfxFolder::open_count(), 0);
}

TEST_F(PictureTest, FailedReadsCloseTheStream) {
    const auto s = surface(16, 40);
    for (const char *name : {"MISSING", "SHORTPIX", "BADINFO"}) {
        EXPECT_EQ(load(name, s, 0, false), 1) << name;
        EXPECT_EQ(GfxFolder::open_count(), 0) << name;
    }
}

TEST_F(PictureTest, TheLoadersOwnHooksNoteTheNameAndLoad) {
    // The hooks the game runs before every picture load, with the wide map mode off.
    gfx_io.picture_hooks = gfx_io_default.picture_hooks;
    std::strcpy(screen_picture_name, "OLD");
    for (const bool palette : {true, false}) {
        const auto s = surface(16, 20);
        EXPECT_EQ(load("test", s, 0, palette), 0);
        EXPECT_EQ(pixel(s, 5, 7), picture_pixel(5, 7));
        EXPECT_STREQ(screen_picture_name, "TEST");
        // Put back so that the second pass can't succeed on the name noted by the first.
        std::strcpy(screen_picture_name, "OLD");
    }
    // A picture bound for a host surface: with the mode off the hook leaves it alone.
    cpu.SP = STACK_TOP;
    // The frame's words are two bytes apart with the name at 4, which puts the offset at 10 and
    // the segment at 12.
    push_call({NAME, 200, 320, 16, 0xFFFF, 0});
    picture_load_hook();
    EXPECT_EQ(stack_word(12), 0xFFFF);
    EXPECT_EQ(stack_word(10), 16);
}

TEST_F(PictureTest, NotedNamesAreBaseNamesWithoutExtension) {
    // The folder is cut first and the extension at the last dot after it, so the dot in "A.B\C"
    // does no harm and "X.Y.PIK" keeps "X.Y". Letters come out in upper case.
    const struct {
        const char *name, *noted;
    } rows[] = {
        {"PICS\\FOO.PIK", "FOO"},
        {"pics/foo.pik", "FOO"},
        {"A.B\\C", "C"},
        {"..\\X.Y.PIK", "X.Y"},
        {"c:map", "MAP"},
        {"NOEXT", "NOEXT"},
        {"DIR\\", ""},
        // At most 63 characters are taken: the folder's 5 and 58 of the name.
        {"PICS\\AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA",
         "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
    };
    for (const auto &r : rows) {
        mem_write_block(DATA_SEGMENT, NAME, r.name, std::strlen(r.name) + 1);
        screen_picture_name_note(NAME);
        EXPECT_STREQ(screen_picture_name, r.noted) << r.name;
    }
    setenv("KESTU_SCREEN_NAMES", "1", 1);
    // 12 characters and the NUL.
    mem_write_block(DATA_SEGMENT, NAME, "pics\\map.pik", 13);
    testing::internal::CaptureStderr();
    screen_picture_name_note(NAME);
    unsetenv("KESTU_SCREEN_NAMES");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestu: screen MAP\n");
}

TEST_F(PictureTest, FadeOutTakesTheDacToBlack) {
    machine_clock_use_virtual(true);
    // 256 colours of three components, kept within the DAC's 0 to 63; all but the 12 multiples of
    // 64 start lit.
    for (int i = 0; i < 768; ++i) vga_dac[i] = static_cast<u8>(i % 64);
    screen_fade_out();
    int lit = 0;
    for (int i = 0; i < 768; ++i) lit += vga_dac[i] != 0;
    EXPECT_EQ(lit, 0);
    machine_clock_use_virtual(false);
}

} // namespace
