// The HD side of the renderers: tags and HD pixels through every primitive, HD art from PNG
// files, the HD present's incremental upload, the tee renderer's render checks and the
// HD renderer's failures.
#include "draw8.h"
#include "hd_art.h"
#include "hd_present.h"
#include "hd_target.h"
#include "host_cursor.h"
#include "input.h"
#include "ports.h"
#include "present.h"
#include "process_state.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "renderer_tee.h"
#include "script.h"
#include "sdl_host.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Linear address of A000:0000, which is segment x 16. Pixel (x, y) of the 320 x 200 frame lies at
// VGA + y * 320 + x, and the expected offsets in the tests are worked out that way.
constexpr u32 VGA = 0xA0000;

// A surface in DOS memory, named by segment and offset and without a host pointer. Its rows follow
// each other without a gap, so pixel (x, y) is y * w + x bytes after the start.
surface_view dos_view(u16 seg, u16 off, u16 w, i16 h) {
    return {h, w, seg, off, nullptr, static_cast<i16>(w)};
}

// A surface whose bytes lie in a host buffer: the segment is the marker SURFACE_HOST_SEGMENT and
// the pixel pointer leads to the data. The caller keeps the buffer alive as long as the view is in
// use.
surface_view host_view(u8 *pixels, u16 w, i16 h) {
    return {h, w, SURFACE_HOST_SEGMENT, 16, pixels, w};
}

// A PNG of w x h RGBA pixels, as bytes.
std::string png(const std::vector<u8> &rgba, unsigned w, unsigned h) {
    unsigned char *out = nullptr;
    size_t size = 0;
    EXPECT_EQ(lodepng_encode32(&out, &size, rgba.data(), w, h), 0u);
    // lodepng hands over a buffer from malloc, so its bytes are copied into the string before it
    // is freed.
    std::string bytes(reinterpret_cast<char *>(out), size);
    std::free(out);
    return bytes;
}

// Gives each test zeroed DOS memory, a known palette and reset renderers, and puts the
// process-wide state back afterwards. It does not call hd_init itself: a test first sets its
// environment variables and art folder, then calls hd_init or start_tee.
class HdTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    void SetUp() override {
        as_found.set_switches({{"KESTU_VERIFY", nullptr}});
        for (const char *v : {"KESTU_HD_DEBUG", "KESTU_HD_SMOOTH", "KESTU_HD_ART", "KESTU_HD_CHECK",
                              "KESTU_HD_REPORT"})
            as_found.set_environment(v, nullptr);
        // Scale 4 is what most expected numbers rest on: 16 words for each HD pixel, 1280 x 800
        // for the enlarged frame. The tests of other scales change this before hd_init.
        as_found.set_environment("KESTU_HD", "4");
        // From here on the globals that tests overwrite are recorded, so that restore can put them
        // back in TearDown.
        as_found.keep(resizable_mode);
        as_found.keep(window_scale);
        as_found.keep(sides_mode);
        as_found.keep(screen_size);
        as_found.keep(renderer_current);
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        hd_renderer_reset();
        hd_present_reset();
        tee_reset();
        // Component k of colour c is c * (k + 1) modulo 64, so colour 5 is 5, 10, 15 in the DAC's
        // 6 bits. The pattern repeats after 64 colours: a test that must tell two colours apart
        // should not pick c and c + 64.
        for (int c = 0; c < 256; ++c)
            for (int k = 0; k < 3; ++k) vga_dac[3 * c + k] = static_cast<u8>((c * (k + 1)) % 64);
        vga_dac_up_to_date = 0;
        mouse_away = 0;
        placed_pointer = {0, 0, 0, 0, 1, nullptr};
    }
    void TearDown() override {
        hd_present_reset(); // its texture first, while its renderer exists
        // The window exists only after start_window, which sets this flag; the other tests have no
        // host to stop.
        if (host_started) kestu_test::sdl_host_stop();
        present_reset();
        hd_renderer_reset();
        // as_found was not told to keep these two or mouse_away, so they are put back by hand.
        render8_memory_base = dos_memory;
        render8_hd_pass = 0;
        mouse_away = 0;
        as_found.restore();
    }
    // Makes the tee renderer current, which draws in both the DOS memory and the HD shadow and
    // compares them. The tests that use it make no hd_init call of their own.
    void start_tee() {
        tee_init();
        renderer_current = &renderer_tee_ops;
    }
    // Opens a window of 960 x 600, three times the 320 x 200 frame, and sets the display settings
    // that the present tests count on. It selects no renderer; the test does that afterwards.
    void start_window() {
        kestu_test::sdl_host_start(960, 600, true);
        host_started = true;
        resizable_mode = 1;
        sides_mode = 3;
        screen_size[0] = screen_size[1] = 0;
        window_scale = 3;
        // 0040:0049 in the BIOS data area holds the current video mode; 13h is the 320 x 200 mode
        // with 256 colours.
        dos_memory[0x449] = 0x13;
    }
    // Gives count shadow bytes from linear an opaque HD pixel of one colour.
    void tag(u32 linear, u32 count, u32 argb = 0xFF102030u) {
        // An HD pixel is hd_scale x hd_scale ARGB words with a colour number for each, so hd_init
        // must have set the scale before this is called. Target 0 is the shadow of the DOS memory,
        // where a linear address is the position.
        std::vector<u32> words(hd_scale_squared, argb);
        std::vector<u8> colours(hd_scale_squared, 0);
        for (u32 i = 0; i < count; ++i) hd_pixel_write(0, linear + i, words.data(), colours.data());
    }
    // 1 where the shadow byte has an HD pixel, 0 where the 8-bit colour alone counts.
    u8 tag_at(u32 linear) const { return hd_targets[0].tags[linear]; }
    // One word of the HD pixel at position. The words run row by row: at scale 4, sub 0 lies in
    // the top row, 5 inside the block and 15 in the bottom row.
    u32 hd_word(int target, u64 position, int sub = 0) {
        std::vector<u32> words(hd_scale_squared);
        std::vector<u8> colours(hd_scale_squared);
        hd_pixel_read(target, position, words.data(), colours.data());
        return words[sub];
    }
    bool host_started = false;
};

// ---- targets, tags and colours ------------------------------------------------------------------

TEST_F(HdTest, MarkingAcrossAPageBoundaryBumpsBothPages) {
    // The four bytes 0x10FFE to 0x11001 straddle the 4096-byte boundary at 0x11000, two on each
    // side. Each page's counter must rise by one for the whole call, not by one for each byte.
    hd_init();
    ASSERT_EQ(hd_scale, 4);
    tag(0x10FFE, 4);
    // Read after tagging, so that the difference measured is the work of hd_mark_written alone.
    const i32 before0 = hd_targets[0].counters[0x10], before1 = hd_targets[0].counters[0x11];
    hd_mark_written(hd_shadow + 0x10FFE, 4);
    EXPECT_EQ(hd_targets[0].counters[0x10], before0 + 1);
    EXPECT_EQ(hd_targets[0].counters[0x11], before1 + 1);
    for (u32 i = 0; i < 4; ++i) EXPECT_EQ(tag_at(0x10FFE + i), 0) << i;
}

// Source 0x20000 to 0x20004 and destination 0x20001 to 0x20005 overlap. A plain copy from low to
// high would spread the first pixel over the whole range; five different colours make that
// visible.
TEST_F(HdTest, CopyingTagsForwardsWithinOneTargetKeepsEveryPixel) {
    hd_init();
    for (u32 i = 0; i < 5; ++i) tag(0x20000 + i, 1, 0xFF000000u + i);
    hd_copy_tags(hd_shadow + 0x20001, hd_shadow + 0x20000, 5);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(hd_word(0, 0x20001 + i), 0xFF000000u + i) << i;
    EXPECT_EQ(hd_word(0, 0x20000), 0xFF000000u);
}

// A copy carries the absence of a tag too. If the old tags stayed, the destination would go on
// showing HD pixels that belong to bytes no longer there.
TEST_F(HdTest, CopyingUntaggedBytesClearsTheDestination) {
    hd_init();
    tag(0x30000, 8);
    hd_copy_tags(hd_shadow + 0x30000, hd_shadow + 0x31000, 8);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(tag_at(0x30000 + i), 0) << i;
}

// The first palette becomes the reference, and a later one that is a darker version of it is taken
// as a fade, from 256 for full brightness down to 0. The art can then be dimmed by one factor.
TEST_F(HdTest, PaletteFadesAgainstTheReference) {
    hd_init();
    u8 dac[768];
    // Even values from 0 to 62, so that halving them below is exact and the fade comes out as 128
    // without rounding.
    for (int i = 0; i < 768; ++i) dac[i] = static_cast<u8>(2 * (i % 32));
    hd_palette_update(dac);
    EXPECT_EQ(hd_fade, 256);
    u8 half[768];
    for (int i = 0; i < 768; ++i) half[i] = dac[i] / 2;
    hd_palette_update(half);
    EXPECT_EQ(hd_fade, 128);
    EXPECT_EQ(hd_reference_dac[2], 4); // the reference stays
    u8 zero[768] = {};
    hd_palette_update(zero);
    EXPECT_EQ(hd_fade, 0);
    u8 bright[768];
    // No darkening of the reference gives this palette: entry 0 was 0 and is now 63. It is
    // therefore taken as a new reference, at full brightness.
    for (int i = 0; i < 768; ++i) bright[i] = 63;
    hd_palette_update(bright);
    EXPECT_EQ(hd_fade, 256);
    EXPECT_EQ(hd_reference_dac[0], 63);
}

// The colour parts of an HD word are already multiplied by its alpha, so composing adds what lies
// beneath times (255 - alpha) / 255. The colour number stored with the word says what lies
// beneath.
TEST_F(HdTest, HalfTransparentArtMixesWithTheColourBeneath) {
    hd_init();
    u8 dac[768] = {};
    dac[15] = 63; // colour 5 pure red
    hd_palette_update(dac);
    // Alpha 128 with blue 128 is full blue at half strength, since the blue is premultiplied.
    std::vector<u32> words(hd_scale_squared, 0x80000080u); // alpha 128, blue 128
    std::vector<u8> colours(hd_scale_squared, 5);
    hd_pixel_write(0, 0x40000, words.data(), colours.data());
    u32 out[16];
    hd_compose_pixel(0, 0x40000, 5, out, 4, false);
    // red 0 + (255 x 127 + 127) / 255 = 127; blue 128 + 0
    EXPECT_EQ(out[0], 0xFF7F0080u);
    // Colour number 255 stands for no colour of its own. With the last argument true the pixel is
    // mixed over what the output already holds: green 255 x 127 / 255 = 127, blue 128.
    colours.assign(hd_scale_squared, 255);
    hd_pixel_write(0, 0x40000, words.data(), colours.data());
    for (u32 &o : out) o = 0xFF00FF00u;
    hd_compose_pixel(0, 0x40000, 5, out, 4, true);
    EXPECT_EQ(out[5], 0xFF007F80u); // over the green already there
}

TEST_F(HdTest, NoMemoryForTheShadowEndsTheRun) {
    // SDL runs threads of its own: the child starts afresh instead of forking mid-lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the replaced hd_allocate never reaches the other
    // tests.
    EXPECT_EXIT(
        {
            hd_allocate = [](std::size_t, std::size_t) -> void * { return nullptr; };
            hd_init();
        },
        ::testing::ExitedWithCode(1), "kestu: no memory for the HD renderer\n");
}

// Another value takes the default scale; the start-up check of the settings has said so.
TEST_F(HdTest, AnInvalidScaleTakesTheDefault) {
    for (const char *value : {"5", "9", "1", "big"}) {
        // hd_init must choose the scale anew for each value, so the state of the previous round
        // goes first.
        hd_renderer_reset();
        setenv("KESTU_HD", value, 1);
        testing::internal::CaptureStderr();
        hd_init();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << value;
        EXPECT_EQ(hd_scale, 4) << value;
        EXPECT_EQ(hd_presents_itself(), 1) << value;
    }
}

// Checking needs an HD side even when no scale was asked for. It then runs at scale 1, a scale
// that KESTU_HD itself does not accept, and the tee renderer does not present the frame itself.
TEST_F(HdTest, VerifyWithoutAScaleGivesScaleOne) {
    unsetenv("KESTU_HD");
    setenv("KESTU_VERIFY", "all", 1);
    hd_init();
    unsetenv("KESTU_VERIFY");
    EXPECT_EQ(hd_scale, 1);
    EXPECT_EQ(renderer_tee_ops.presents_itself(), 0);
}

// Alone, the hd renderer's simple primitives also write the DOS memory off the VGA frame, where
// the game reads its data back (the world generator's map layers); on the frame, and for every
// other operation, the DOS memory stays as it is.
TEST_F(HdTest, AloneTheSimplePrimitivesWriteDataSurfacesOffTheFrame) {
    // Both memories are compared byte by byte after each primitive, first on a data surface at
    // 7000:0000 and then on the frame, with the same arguments.
    hd_init();
    const surface_view layer = dos_view(0x7000, 0, 58, 72);
    const surface_view frame = dos_view(0xA000, 0, 320, 200);
    const renderer_ops &hd = renderer_hd_ops;
    // One primitive, drawn through the renderer table it is given, and the offsets it must write
    // with colour 7.
    struct row {
        const char *name;
        void (*draw)(const renderer_ops &, const surface_view *);
        std::vector<u32> written; // offsets from the view's start
    };
    // The layer is 58 bytes wide, so pixel (x, y) is at y * 58 + x. The 2 x 2 rectangle at (1, 1)
    // gives 59, 60 and 117, 118; set_pixel at (3, 2) gives 2 * 58 + 3 = 119. The horizontal line
    // takes x, x, y: 0 to 1 in row 3 gives 174 and 175.
    const row rows[] = {
        {"fill_rectangle",
         [](const renderer_ops &r, const surface_view *v) { r.fill_rectangle(v, 1, 1, 2, 2, 7); },
         {59, 60, 117, 118}},
        {"set_pixel",
         [](const renderer_ops &r, const surface_view *v) { r.set_pixel(v, 3, 2, 7); },
         {119}},
        {"set_pixel_wrapped",
         [](const renderer_ops &r, const surface_view *v) { r.set_pixel_wrapped(v, 4, 0, 7); },
         {4}},
        {"draw_horizontal_line",
         [](const renderer_ops &r, const surface_view *v) {
             r.draw_horizontal_line(v, 0, 1, 3, 7);
         },
         {174, 175}},
        {"draw_vertical_line",
         [](const renderer_ops &r, const surface_view *v) { r.draw_vertical_line(v, 5, 0, 1, 7); },
         {5, 63}},
    };
    for (const row &r : rows) {
        std::memset(dos_memory + 0x70000, 0, 400);
        std::memset(hd_shadow + 0x70000, 0, 400);
        r.draw(hd, &layer);
        for (u32 i = 0; i < 400; ++i) {
            // Bytes outside the list must still be 0, so a primitive that writes too much fails as
            // surely as one that writes too little.
            const u8 want =
                std::find(r.written.begin(), r.written.end(), i) != r.written.end() ? 7 : 0;
            ASSERT_EQ(dos_memory[0x70000 + i], want) << r.name << " at " << i;
            ASSERT_EQ(hd_shadow[0x70000 + i], want) << r.name << " at " << i;
        }
        std::memset(dos_memory + VGA, 0, 1000);
        r.draw(hd, &frame);
        // 1000 bytes reach into row 3 of the frame, where the lowest of these draws, the
        // horizontal line, would land at 960 and 961.
        for (u32 i = 0; i < 1000; ++i)
            ASSERT_EQ(dos_memory[VGA + i], 0) << r.name << " wrote the frame's DOS memory";
    }
    // A copy stays on the shadow.
    std::memset(dos_memory + 0x70000, 0, 400);
    // The 9 is planted in the shadow alone, so finding it at the destination shows that the copy
    // read the shadow as well as wrote it.
    hd_shadow[0x70400] = 9;
    const surface_view source = dos_view(0x7000, 0x400, 4, 1);
    hd.copy_rectangle(&layer, 0, 0, &source, 0, 0, 1, 1);
    EXPECT_EQ(hd_shadow[0x70000], 9);
    EXPECT_EQ(dos_memory[0x70000], 0);
}

// ---- tags through the primitives ----------------------------------------------------------------

// Every drawing primitive on a tagged area of the VGA frame clears the tags of exactly the bytes
// it writes, and leaves the DOS memory alone under hd.
TEST_F(HdTest, EachPrimitiveClearsTheTagsOfWhatItWrites) {
    // The table holds the hd functions themselves, on a frame 320 bytes wide: the 3 x 2 rectangle
    // at (2, 1) covers 322 to 324 and 642 to 644.
    hd_init();
    const surface_view v = dos_view(0xA000, 0, 320, 200);
    // A 2-bit glyph font at 3000:0000: glyph 0 is 4 pixels wide, one row 11 00 11 00.
    mem_write8(0x3000, 2, 4);
    mem_write16(0x3000, 130, 0x200);
    mem_write8(0x3000, 0x200, 0xCC);
    struct row {
        const char *name;
        void (*draw)(const surface_view *);
        std::vector<u32> written; // offsets from A000:0000
    };
    const row rows[] = {
        {"fill_rectangle",
         [](const surface_view *s) { hd_fill_rectangle(s, 2, 1, 3, 2, 7); },
         {322, 323, 324, 642, 643, 644}},
        {"draw_horizontal_line",
         [](const surface_view *s) { hd_draw_horizontal_line(s, 5, 7, 2, 7); },
         {645, 646, 647}},
        {"draw_vertical_line",
         [](const surface_view *s) { hd_draw_vertical_line(s, 4, 0, 1, 7); },
         {4, 324}},
        {"set_pixel", [](const surface_view *s) { hd_set_pixel(s, 9, 0, 7); }, {9}},
        {"set_pixel_wrapped",
         [](const surface_view *s) { hd_set_pixel_wrapped(s, 8, 1, 7); },
         {328}},
        {"draw_glyph",
         [](const surface_view *s) {
             // Maps the four 2-bit pixel values to colours. Value 3 draws colour 9, and 255 for
             // value 0 leaves the pixel alone, so the row 3, 0, 3, 0 drawn at (1, 1) writes 321
             // and 323 but not 322 and 324.
             const u8 m[4] = {255, 255, 255, 9};
             hd_draw_glyph(s, far_make(0x3000, 0), 0, 1, 1, 0, 1, m);
         },
         {321, 323}},
        {"write_frame",
         [](const surface_view *) {
             const u8 b[2] = {1, 2};
             hd_write_frame(3, 1, b, 2);
         },
         {323, 324}},
    };
    for (const row &r : rows) {
        // Tagged afresh for each primitive, because the one before has cleared the tags of its own
        // bytes.
        tag(VGA, 1000);
        std::memset(dos_memory + VGA, 0, 1000);
        r.draw(&v);
        for (u32 i = 0; i < 1000; ++i) {
            const bool written =
                std::find(r.written.begin(), r.written.end(), i) != r.written.end();
            ASSERT_EQ(tag_at(VGA + i), written ? 0 : 1) << r.name << " at " << i;
            ASSERT_EQ(dos_memory[VGA + i], 0) << r.name << " wrote the DOS memory at " << i;
        }
    }
    tag(VGA, 64000);
    hd_clear_frame();
    // No tag may be left, neither in the 64000 visible bytes nor in the 512 after them.
    EXPECT_EQ(std::memchr(hd_targets[0].tags + VGA, 1, 64512), nullptr);
}

// Moves carry HD pixels: the destination takes the source's tags and words.
TEST_F(HdTest, CopiesCarryHdPixels) {
    hd_init();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    const surface_view area = dos_view(0x5000, 0, 16, 16);
    // One copying primitive and a single byte to follow through it, given by where it starts and
    // where it must arrive.
    struct row {
        const char *name;
        void (*copy)(const surface_view *, const surface_view *);
        u32 source, destination; // linear addresses of one copied byte
    };
    // The followed byte is often not the first one, so that row steps are tested too. For
    // copy_to_vga it is source pixel (1, 1), 0x50011 in a surface 16 wide; placed at (20, 3) it
    // lands on (21, 4), which is 4 * 320 + 21 = 1301.
    const row rows[] = {
        {"copy_rectangle",
         [](const surface_view *d, const surface_view *s) {
             hd_copy_rectangle(d, 10, 2, s, 0, 0, 4, 4);
         },
         0x50000, VGA + 650},
        {"copy_to_vga",
         [](const surface_view *, const surface_view *s) { hd_copy_to_vga(s, 0, 0, 20, 3, 4, 4); },
         0x50011, VGA + 1301},
        {"copy_pixel",
         [](const surface_view *d, const surface_view *s) { hd_copy_pixel(d, 700, s, 2); }, 0x50002,
         VGA + 700},
        {"copy_block",
         [](const surface_view *d, const surface_view *s) { hd_copy_block(d, s, 4, 2); }, 0x50010,
         VGA + 320},
        {"draw_terrain_tile",
         [](const surface_view *d, const surface_view *) {
             hd_draw_terrain_tile(d, far_make(0x5000, 0), 0, 30, 5, 0, 0, 0);
         },
         0x50011, VGA + 320 * 6 + 31},
    };
    for (const row &r : rows) {
        // Clears the frame's tags, so that a tag found below was brought by this copy and not by
        // an earlier one.
        hd_mark_written(hd_shadow + VGA, 64000);
        tag(0x50000, 256, 0xFFABCDEFu);
        hd_shadow[r.source] = 42;
        r.copy(&screen, &area);
        EXPECT_EQ(hd_shadow[r.destination], 42) << r.name;
        EXPECT_EQ(tag_at(r.destination), 1) << r.name;
        EXPECT_EQ(hd_word(0, r.destination), 0xFFABCDEFu) << r.name;
    }
}

// An unwatched trial's renderer (nobody sees its frames) copies the 8-bit bytes as ever but no
// tags or HD pixels, and notes no sprite art.
TEST_F(HdTest, UnseenCopiesCarryTheirBytesAlone) {
    hd_init();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    const surface_view area = dos_view(0x5000, 0, 16, 16);
    hd_mark_written(hd_shadow + VGA, 64000);
    tag(0x50000, 256, 0xFFABCDEFu);
    // Set after the source has been tagged, so there is something that the copy could carry and
    // must not.
    hd_unseen = true;
    hd_shadow[0x50000] = 42;
    hd_copy_rectangle(&screen, 10, 2, &area, 0, 0, 4, 4);
    EXPECT_EQ(hd_shadow[VGA + 650], 42);
    EXPECT_EQ(tag_at(VGA + 650), 0);
    hd_fill_rectangle(&area, 0, 0, 2, 1, 7);
    EXPECT_EQ(hd_shadow[0x50000], 7);
    EXPECT_EQ(tag_at(0x50000), 1) << "tags are neither cleared nor copied";
}

// A registered host buffer becomes a further target with a copy of its own. Views of the buffer
// are led to that copy, so the hd renderer can draw without disturbing the bytes that the 8-bit
// side uses.
TEST_F(HdTest, HostBuffersAreDrawnIntoTheirCopies) {
    hd_init();
    std::vector<u8> buffer(64 * 8, 3);
    hd_add_host_buffer(buffer.data(), static_cast<u32>(buffer.size()));
    const surface_view v = host_view(buffer.data(), 64, 8);
    hd_fill_rectangle(&v, 0, 0, 4, 1, 9);
    EXPECT_EQ(buffer[0], 3); // the game's own buffer is untouched
    EXPECT_EQ(hd_get_pixel(&v, 0, 0), 9);
    EXPECT_EQ(hd_frame_address(buffer.data())[0], 9);
    hd_remove_host_buffer(buffer.data());
    // Just target 0, the shadow of the DOS memory, is left.
    EXPECT_EQ(hd_target_count, 1);
}

// HD pixels are kept in one block for each 4096-byte page, and tagging address 0x60000 makes the
// block of page 0x60 exist. The 4 x 4 surface covers exactly the 16 tagged bytes; with the last
// tag gone the block goes as well.
TEST_F(HdTest, FreedSurfacesLoseTheirTagsAndEmptyPageBlocks) {
    hd_init();
    tag(0x60000, 16);
    ASSERT_NE(hd_targets[0].pages[0x60], nullptr);
    const surface_view s = dos_view(0x6000, 0, 4, 4);
    hd_surface_changed(&s);
    EXPECT_EQ(tag_at(0x60000), 0);
    EXPECT_EQ(hd_targets[0].pages[0x60], nullptr);
}

TEST_F(HdTest, SavedAreaRowsKeepTheirHdPixels) {
    hd_init();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    tag(VGA + 5, 3, 0xFF445566u);
    hd_save_area_row(&screen, 5, 0, 3, 0, 2, 3);
    // Wipes the frame's tags between saving and restoring, so the HD pixel can come back from
    // nowhere but the saved row.
    hd_mark_written(hd_shadow + VGA, 64000);
    hd_restore_area_row(&screen, 5, 0, 3, 0, 3);
    EXPECT_EQ(hd_word(0, VGA + 6), 0xFF445566u);
    const int targets = hd_target_count;
    hd_save_area_row(&screen, 5, 0, 10, 0, 2, 3); // no slot 10
    // A slot out of range must be turned away before a target is made for it.
    EXPECT_EQ(hd_target_count, targets);
}

// ---- HD art ------------------------------------------------------------------------------------

struct art_fixture {
    kestu_test::temp_folder folder;
    // The tests build this before hd_init or start_tee, so the art folder is already named when
    // the renderer starts.
    art_fixture() { setenv("KESTU_HD_ART", folder.root.c_str(), 1); }
    // A 4 x 4 sprite's art at N = 4: opaque red, with blocks (1, 1) and (2, 2) transparent.
    void sprite_art(const char *relative) {
        std::vector<u8> rgba(16 * 16 * 4);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                u8 *p = &rgba[(y * 16 + x) * 4];
                // At scale 4, block (1, 1) is the pixels 4 to 7 in both directions and stands for
                // one sprite pixel. Block (1, 1) falls on the sprite's own hole; block (2, 2)
                // falls on a pixel that the sprite does draw.
                const bool clear = (x / 4 == 1 && y / 4 == 1) || (x / 4 == 2 && y / 4 == 2);
                p[0] = 255;
                p[3] = clear ? 0 : 255;
            }
        folder.write(relative, png(rgba, 16, 16));
    }
};

// Sheet UNITS at 2000:0000 with sprite 1: 4 x 4, colour 5 and 6, transparent at (1, 1).
void make_sheet() {
    // The offset and segment of the sprite's data, 2000:0100, which is where the loop below writes
    // its rows. The words at 74 and 76 are its size.
    mem_write16(0x2000, 66, 0x100);
    mem_write16(0x2000, 68, 0x2000);
    mem_write16(0x2000, 74, 4);
    mem_write16(0x2000, 76, 4);
    const u8 rows[] = {254, 5, 5, 5, 5, 255, 254, 5, 253, 5, 5, 255,
                       254, 6, 6, 6, 6, 255, 254, 6, 6,   6, 6, 255};
    for (unsigned i = 0; i < sizeof rows; ++i)
        mem_write8(0x2000, static_cast<u16>(0x100 + i), rows[i]);
}

// Art may show only where the 8-bit sprite wrote a pixel and the art itself is not clear. Of the
// 16 pixels, one is a hole in the sprite and one is clear in the art, which leaves 14 tagged.
TEST_F(HdTest, SpriteArtReplacesExactlyThePixelsTheGameDrew) {
    art_fixture art;
    // Requests count sprites from 1 and files from 0, so sprite 1 takes 000.png.
    art.sprite_art("sprites/UNITS/000.png");
    make_sheet();
    start_tee();
    hd_palette_update(vga_dac);
    // Ties the sheet's address to the folder UNITS. Without it the draw below would have no name
    // to find the art by.
    renderer_tee_ops.note_sprite_sheet(far_make(0x2000, 0), "units.ss");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Sprite 1 at (10, 20). The last two fields are the silhouette colour, -1 for none, and behind
    // mode, 0 for off.
    sprite_request r{far_make(0x2000, 0), 1, 10, 20, 0, 100, -1, 0};
    renderer_tee_ops.draw_sprite(&screen, &r);
    // The range goes one pixel beyond the sprite on each side, so that a tag or byte written
    // outside it is caught.
    for (int y = 19; y < 25; ++y)
        for (int x = 9; x < 15; ++x) {
            const u32 at = VGA + y * 320 + x;
            const int sx = x - 10, sy = y - 20;
            const bool inside = sx >= 0 && sy >= 0 && sx < 4 && sy < 4;
            const bool hole = sx == 1 && sy == 1; // the sprite leaves it
            const bool bare = sx == 2 && sy == 2; // the art leaves it
            const bool art_shows = inside && !hole && !bare;
            EXPECT_EQ(tag_at(at), art_shows ? 1 : 0) << x << "," << y;
            // The bytes must agree everywhere, also under the art: the HD side draws the same
            // 8-bit sprite and the art only adds to it.
            EXPECT_EQ(hd_shadow[at], dos_memory[at]) << x << "," << y;
            if (art_shows) {
                EXPECT_EQ(hd_word(0, at, 5), 0xFFFF0000u) << x << "," << y;
            }
        }
    // A known colour, because the comparison above would also hold if neither side had drawn
    // anything.
    EXPECT_EQ(dos_memory[VGA + 20 * 320 + 10], 5);
    EXPECT_EQ(hd_art_decodes, 1u);
    renderer_tee_ops.draw_sprite(&screen, &r);
    EXPECT_EQ(hd_art_decodes, 1u); // decoded once a sprite
}

TEST_F(HdTest, UnseenSpritesUseNoArt) {
    art_fixture art;
    art.sprite_art("sprites/UNITS/000.png");
    make_sheet();
    start_tee();
    // With frames that nobody sees, looking for art would be wasted work: the bytes must still
    // match the game's, while no tag is set and no file decoded.
    hd_unseen = true;
    hd_palette_update(vga_dac);
    renderer_tee_ops.note_sprite_sheet(far_make(0x2000, 0), "units.ss");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    sprite_request r{far_make(0x2000, 0), 1, 10, 20, 0, 100, -1, 0};
    renderer_tee_ops.draw_sprite(&screen, &r);
    for (int y = 19; y < 25; ++y)
        for (int x = 9; x < 15; ++x) {
            const u32 at = VGA + y * 320 + x;
            EXPECT_EQ(tag_at(at), 0) << x << "," << y;
            EXPECT_EQ(hd_shadow[at], dos_memory[at]) << x << "," << y;
        }
    EXPECT_EQ(dos_memory[VGA + 20 * 320 + 10], 5);
    EXPECT_EQ(hd_art_decodes, 0u);
}

TEST_F(HdTest, MirroredSpriteUsesMirroredArt) {
    art_fixture art;
    art.sprite_art("sprites/UNITS/000.png");
    make_sheet();
    hd_init();
    hd_palette_update(vga_dac);
    hd_note_sprite_sheet(far_make(0x2000, 0), "*UNITS.SS");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Bit 15 of the sprite number asks for the mirrored sprite. Column c of the four lands at x =
    // 10 + 3 - c, so column 1 is at 12 and column 2 at 11.
    sprite_request r{far_make(0x2000, 0), 0x8001, 10, 20, 0, 100, -1, 0};
    hd_draw_sprite_op(&screen, &r);
    // Art column 1 lands at x = 12; its transparent block is row 1 there.
    EXPECT_EQ(tag_at(VGA + 21 * 320 + 12), 0);
    // Column 2 of row 1, where both the sprite and the art are opaque. If the art were left
    // unmirrored, its clear block would fall here.
    EXPECT_EQ(tag_at(VGA + 21 * 320 + 11), 1);
    EXPECT_EQ(tag_at(VGA + 22 * 320 + 11), 0); // art column 2, row 2
}

TEST_F(HdTest, PictureArtIsCachedByNameAndSize) {
    art_fixture art;
    // White and opaque, 8 x 4 pixels: the exact size of a 2 x 1 picture at scale 4, so no scaling
    // takes part.
    std::vector<u8> rgba(8 * 4 * 4, 255);
    art.folder.write("pictures/TITLE.png", png(rgba, 8, 4));
    hd_init();
    hd_palette_update(vga_dac);
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Plays the part of the game's picture reader: it writes two bytes of the colour given as user
    // at the address it gets. Its result, 1, must come back from hd_load_picture.
    auto reader = [](far_pointer p, i32 user) -> i32 {
        for (int i = 0; i < 2; ++i)
            mem_write8(far_segment(p), static_cast<u16>(far_offset(p) + i), static_cast<u8>(user));
        return 1;
    };
    EXPECT_EQ(hd_load_picture(&screen, 0, 0, 2, 1, "title.pik", reader, 7), 1);
    EXPECT_EQ(hd_shadow[VGA + 1], 7);
    EXPECT_EQ(tag_at(VGA), 1);
    EXPECT_EQ(hd_word(0, VGA), 0xFFFFFFFFu);
    // The other spelling gives the same key, TITLE, so the cached picture serves and the count
    // stays at 1.
    hd_load_picture(&screen, 0, 0, 2, 1, "TITLE.PIK", reader, 7);
    EXPECT_EQ(hd_art_decodes, 1u);
    // None of these names has a file, so they add no decodes, but each still takes a place in the
    // cache.
    for (const char *other : {"A", "B", "C", "D"})
        hd_load_picture(&screen, 0, 0, 2, 1, other, reader, 7);
    hd_load_picture(&screen, 0, 0, 2, 1, "TITLE", reader, 7);
    EXPECT_EQ(hd_art_decodes, 2u); // the fifth name evicted the first
}

// Names come from the game's data and become part of a file path. hd_art_key drops a leading star
// and the extension, turns letters to upper case, and refuses an empty name, a leading dot and
// both kinds of slash.
TEST_F(HdTest, NamesFromGameDataStayInsideTheArtFolder) {
    struct name_case {
        const char *name;
        bool ok;
        const char *key;
    };
    const name_case cases[] = {
        {"units.ss", true, "UNITS"},
        {"*icons.ss", true, "ICONS"},
        {"a_b$c-d", true, "A_B$C-D"},
        {"../etc", false, ""},
        {"a/b.ss", false, ""},
        {"a\\b", false, ""},
        {"", false, ""},
        {".hidden", false, ""},
        {"sixteen_chars_xy.ss", true, "SIXTEEN_CHARS_X"},
    };
    for (const name_case &c : cases) {
        // Room for 15 characters and the terminating zero, so the 16 characters of
        // sixteen_chars_xy are cut to 15.
        char key[16];
        EXPECT_EQ(hd_art_key(c.name, true, key), c.ok) << c.name;
        // The key is compared just for accepted names; a refused name gives nothing to rely on.
        if (c.ok) {
            EXPECT_STREQ(key, c.key) << c.name;
        }
    }
    // A sheet with such a name gets no record, so no file is looked for.
    art_fixture art;
    // This is the file that the name below would lead to if it were used as it stands:
    // sprites/../sprites/000.png is sprites/000.png. A decode count of 0 thus comes from the
    // refused name and not from a missing file.
    art.sprite_art("sprites/000.png");
    make_sheet();
    hd_init();
    hd_note_sprite_sheet(far_make(0x2000, 0), "../sprites");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    sprite_request r{far_make(0x2000, 0), 1, 0, 0, 0, 100, -1, 0};
    hd_draw_sprite_op(&screen, &r);
    EXPECT_EQ(hd_art_decodes, 0u);
    EXPECT_EQ(tag_at(VGA), 0);
}

// A broken file costs a message on stderr and nothing more: the 8-bit sprite is still drawn, and
// its pixels stay untagged.
TEST_F(HdTest, UndecodablePngIsReportedAndIgnored) {
    art_fixture art;
    art.folder.write("sprites/UNITS/000.png", "not a png");
    make_sheet();
    hd_init();
    hd_note_sprite_sheet(far_make(0x2000, 0), "UNITS.SS");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    sprite_request r{far_make(0x2000, 0), 1, 0, 0, 0, 100, -1, 0};
    testing::internal::CaptureStderr();
    hd_draw_sprite_op(&screen, &r);
    const std::string err = testing::internal::GetCapturedStderr();
    // Searching backwards from position 0 can match only at the start, so this tests a prefix. The
    // reason after the path is the decoder's wording and is not compared.
    EXPECT_EQ(err.rfind("kestu: " + art.folder.path("sprites/UNITS/000.png") + ": ", 0), 0u) << err;
    EXPECT_EQ(hd_shadow[VGA], 5);
    EXPECT_EQ(tag_at(VGA), 0);
}

// hd_image_scale returns memory that the caller frees.
TEST_F(HdTest, ScalingEnlargesBilinearlyAndReducesByArea) {
    const u32 two[2] = {0xFF000000u, 0xFF0000FFu};
    u32 *up = hd_image_scale(two, 2, 1, 4, 1);
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up[0], 0xFF000000u);
    // Pixel centres are what is mapped: output pixel 1 of 4 has its centre at 1.5 / 2 - 0.5 = 0.25
    // of the way between the two source pixels, and 255 / 4 rounds to 64. The outer pixels fall
    // beyond the source centres and take the edge colours.
    EXPECT_EQ(up[1] & 0xFF, 64u); // a quarter of the way
    EXPECT_EQ(up[3], 0xFF0000FFu);
    std::free(up);
    const u32 four[4] = {0xFF000000u, 0xFF0000FFu, 0xFF000000u, 0xFF0000FFu};
    u32 *down = hd_image_scale(four, 2, 2, 1, 1);
    ASSERT_NE(down, nullptr);
    // The mean of 0, 255, 0 and 255 is 127.5, rounded up to 0x80.
    EXPECT_EQ(down[0], 0xFF000080u);
    std::free(down);
}

// Replacing a colour number under art must recolour the art as well. Each channel is scaled by the
// new colour's reference value over the old one's, which keeps the shading of the art.
TEST_F(HdTest, ReplacedColoursTintTheArt) {
    hd_init();
    u8 dac[768] = {};
    dac[21] = 63; // colour 7 red 63
    dac[27] = 31; // colour 9 red 31
    hd_palette_update(dac);
    // The replacement looks at the 8-bit byte, so it must hold 7 for the HD pixel to be touched.
    hd_shadow[VGA] = 7;
    std::vector<u32> words(hd_scale_squared, 0xFFC80000u);
    std::vector<u8> colours(hd_scale_squared, 7);
    hd_pixel_write(0, VGA, words.data(), colours.data());
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // In 8 bits the red of colour 7 is 255 and that of colour 9 is 125, so the art keeps 125 / 255
    // of its red.
    hd_replace_color(&screen, 0, 0, 1, 1, 7, 9);
    // red 200 x 125 / 255 = 98; green and blue have no reference: alpha x 0 / 255
    EXPECT_EQ(hd_word(0, VGA), 0xFF620000u);
}

// The art has to follow the 8-bit sprite's decision at each pixel: in behind mode only pixels over
// background 0 are drawn, and a silhouette replaces the art's colours but keeps its transparency.
TEST_F(HdTest, BehindModeAndSilhouettesFollowTheArt) {
    art_fixture art;
    art.sprite_art("sprites/UNITS/000.png");
    make_sheet();
    hd_init();
    u8 dac[768] = {};
    dac[3 * 7 + 2] = 63; // colour 7 pure blue
    hd_palette_update(dac);
    hd_note_sprite_sheet(far_make(0x2000, 0), "UNITS.SS");
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Behind: a pixel whose background is not 0 keeps its earlier HD pixel.
    hd_shadow[VGA] = 1;
    tag(VGA, 1, 0xFF445566u);
    sprite_request r{far_make(0x2000, 0), 1, 0, 0, 0, 100, -1, 1};
    hd_draw_sprite_op(&screen, &r);
    EXPECT_EQ(hd_shadow[VGA], 1);
    EXPECT_EQ(hd_word(0, VGA), 0xFF445566u);
    EXPECT_EQ(hd_word(0, VGA + 1), 0xFFFF0000u); // over 0: the art
    // A silhouette takes the art's shape in its colour.
    sprite_request shadow{far_make(0x2000, 0), 1, 0, 10, 0, 100, 7, 0};
    // Drawn at y = 10, which starts at 10 * 320 = 3200, clear of the first sprite's four rows.
    hd_draw_sprite_op(&screen, &shadow);
    EXPECT_EQ(hd_shadow[VGA + 3200], 7);
    EXPECT_EQ(hd_word(0, VGA + 3200), 0xFF0000FFu);
    EXPECT_EQ(tag_at(VGA + 3200 + 2 * 320 + 2), 0); // where the art is clear
}

// The stored word stays as it was written, and the fade is applied while composing. Going from 40
// to 20 is a factor of 128 / 256, so 200, 100, 50 become 100, 50, 25 and the alpha is kept.
TEST_F(HdTest, ArtFadesWithThePalette) {
    hd_init();
    u8 dac[768];
    for (int i = 0; i < 768; ++i) dac[i] = 40;
    hd_palette_update(dac);
    tag(0x40000, 1, 0xFFC86432u);
    for (int i = 0; i < 768; ++i) dac[i] = 20;
    hd_palette_update(dac);
    ASSERT_EQ(hd_fade, 128);
    u32 out[16];
    hd_compose_pixel(0, 0x40000, 0, out, 4, false);
    EXPECT_EQ(out[0], 0xFF643219u);
}

// ---- the HD sides of reductions and pointer composition -----------------------------------------

TEST_F(HdTest, ReducedPixelsAverageTheirBlock) {
    hd_init();
    u8 dac[768] = {};
    dac[3 * 4 + 1] = 63; // colour 4 pure green
    hd_palette_update(dac);
    std::vector<u8> source(8 * 8, 4);
    hd_add_host_buffer(source.data(), static_cast<u32>(source.size()));
    const surface_view src = host_view(source.data(), 8, 8);
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // The top row of the block [0, 2) x [0, 2) shows opaque blue art.
    const surface_view mapped = hd_map_view(&src);
    const int t = hd_target_by_copy(mapped.pixels);
    ASSERT_GT(t, 0);
    std::vector<u32> blue(hd_scale_squared, 0xFF0000FFu);
    std::vector<u8> numbers(hd_scale_squared, 4);
    hd_pixel_write(t, 0, blue.data(), numbers.data());
    hd_pixel_write(t, 1, blue.data(), numbers.data());
    // The block of 2 x 2 bytes is 8 x 8 HD pixels, averaged down to the 4 x 4 of one destination
    // byte. Its upper two rows therefore come from the art and its lower two from the plain
    // colour.
    hd_reduce_pixel(&screen, 7, 3, &src, 0, 0, 0, 0, 2, 2);
    const u32 at = VGA + 3 * 320 + 7;
    EXPECT_EQ(hd_shadow[at], 4);
    ASSERT_EQ(tag_at(at), 1);
    EXPECT_EQ(hd_word(0, at, 0), 0xFF0000FFu);  // from the art row
    EXPECT_EQ(hd_word(0, at, 15), 0xFF00FF00u); // from the untagged row: its reference colour
    // A block without any HD pixel leaves the destination untagged.
    hd_reduce_pixel(&screen, 7, 3, &src, 0, 4, 0, 4, 2, 6);
    EXPECT_EQ(tag_at(at), 0);
}

// The two surfaces hold the same sprite over different backgrounds, 1 and 2. Where their bytes are
// equal the sprite covered the pixel; where they differ the background shows through and the
// destination must be left alone.
TEST_F(HdTest, ReducedSpritePixelsKeepWhatTheSpriteDidNotCover) {
    hd_init();
    hd_palette_update(vga_dac);
    std::vector<u8> a(4 * 4, 1), b(4 * 4, 2);
    a[0] = b[0] = 9; // the sprite's one opaque byte
    hd_add_host_buffer(a.data(), 16);
    hd_add_host_buffer(b.data(), 16);
    const surface_view va = host_view(a.data(), 4, 4), vb = host_view(b.data(), 4, 4);
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    const u32 at = VGA + 5;
    tag(at, 1);
    hd_reduce_sprite_pixel(&screen, 5, 0, &va, &vb, 1, 1, 0, 0, 2, 2); // the backgrounds differ
    EXPECT_EQ(tag_at(at), 1);
    // Both surfaces hold 9 here, so the byte is written. Its block has no HD pixel, and the
    // destination's old tag must go with the byte it belonged to.
    hd_reduce_sprite_pixel(&screen, 5, 0, &va, &vb, 0, 0, 0, 0, 2, 2); // the sprite's byte
    EXPECT_EQ(hd_shadow[at], 9);
    EXPECT_EQ(tag_at(at), 0);
}

// Three cases in one row of the pointer: byte 0 is transparent and shows the background, byte 1 is
// a plain colour that covers it, and byte 2 is half-transparent art to be mixed with it.
TEST_F(HdTest, ComposedPointerTakesTheBackgroundBehindItsArt) {
    hd_init();
    const surface_view d = dos_view(0x7000, 0, 16, 16), b = dos_view(0x7000, 0x100, 16, 16),
                       i = dos_view(0x7000, 0x200, 16, 16);
    std::memset(hd_shadow + 0x70200, 255, 256); // the image is transparent ...
    hd_shadow[0x70200 + 1] = 3;                 // ... but for one byte
    tag(0x70100, 256, 0xFF111111u);             // the background shows art
    std::vector<u32> half(hd_scale_squared, 0x80400000u);
    // The byte under this art is 255, transparent, so its words carry 255 and take what lies
    // behind the pointer.
    std::vector<u8> behind(hd_scale_squared, 255);
    hd_pixel_write(0, 0x70202, half.data(), behind.data()); // a half-transparent pointer pixel
    // The result is the last pixel composed. The image ends in a transparent 255, so it is the
    // background's last byte, 0.
    EXPECT_EQ(hd_compose_pointer(&d, &b, &i), 0);
    EXPECT_EQ(hd_word(0, 0x70000), 0xFF111111u); // the background's HD pixel
    EXPECT_EQ(tag_at(0x70001), 0);               // the image's 8-bit byte
    EXPECT_EQ(hd_shadow[0x70001], 3);
    EXPECT_EQ(hd_word(0, 0x70002), hd_over(0x80400000u, 0xFF111111u));
}

// ---- smoothing and the pointer overlay ----------------------------------------------------------

TEST_F(HdTest, SmoothingEnlargesTheFrameWithScale2x) {
    // At scale 2 each pixel becomes a block of 2 x 2, the size that Scale2x produces.
    setenv("KESTU_HD", "2", 1);
    setenv("KESTU_HD_SMOOTH", "1", 1);
    start_window();
    hd_init();
    unsetenv("KESTU_HD_SMOOTH");
    renderer_current = &renderer_hd_ops;
    ASSERT_EQ(hd_smoothing, 1);
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Three pixels in an L around (1, 1), whose upper and left neighbours are then equal while the
    // lower and right ones are 0. That is the pattern for which Scale2x fills the upper left
    // corner.
    hd_set_pixel(&screen, 0, 0, 1);
    hd_set_pixel(&screen, 1, 0, 1);
    hd_set_pixel(&screen, 0, 1, 1);
    video_present(0, 0);
    std::vector<u32> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(hd_shot_frame(shot, w, h));
    ASSERT_EQ(w, 640);
    // Pixel (1, 1) is 0, but the corner between its two neighbours of colour 1 is filled.
    EXPECT_EQ(shot[2 * 640 + 2], hd_palette[1]);
    EXPECT_EQ(shot[3 * 640 + 3], hd_palette[0]);
    EXPECT_EQ(shot[3 * 640 + 2], hd_palette[0]);
}

// When the pointer is away, the stored image is laid over its place in the presented frame only.
// The game's own memory keeps the pointer, so neither the render check nor the next frame is
// disturbed.
TEST_F(HdTest, PointerOverlayShowsWhatLiesUnderThePointer) {
    start_window();
    start_tee();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    renderer_tee_ops.fill_rectangle(&screen, 0, 0, 320, 200, 2);
    // Static, so the pixels of the placed pointer still exist when TearDown runs.
    static u8 under[256];
    std::memset(under, 6, sizeof under);
    const surface_view image = host_view(under, 16, 16);
    renderer_tee_ops.place_pointer(100, 50, 16, 16, &image);
    mouse_away = 1;
    video_present(0, 0);
    ASSERT_NE(hd_frame.bytes, nullptr);
    EXPECT_EQ(hd_frame.bytes[50 * 320 + 100], 6);
    EXPECT_EQ(hd_frame.bytes[50 * 320 + 99], 2);
    EXPECT_EQ(render_checks.number_frames, 0u); // the check compares the game's frame
    const unsigned long uploads = hd_present_upload_count;
    video_present(0, 0);
    // The overlay is still there but unchanged, so it must not cause an upload of its own.
    EXPECT_EQ(hd_present_upload_count, uploads);
    mouse_away = 0; // the overlay disappears: its rows are uploaded again
    video_present(0, 0);
    EXPECT_EQ(hd_present_upload_count, uploads + 1);
    // The pointer's own 16 rows, 50 to 65.
    EXPECT_EQ(hd_present_uploaded_rows, 16);
    EXPECT_EQ(hd_frame.bytes[50 * 320 + 100], 2);
}

// ---- the host cursor's source image ------------------------------------------------------------

TEST_F(HdTest, PointerFactorFollowsTheRendererThatDraws) {
    // The host cursor is built from HD pixels only if the current renderer has them, so the factor
    // is 1 under the vga renderer even though hd_init has run.
    hd_init();
    renderer_current = &renderer_vga_ops;
    EXPECT_EQ(hd_pointer_factor(), 1);
    renderer_current = &renderer_hd_ops;
    EXPECT_EQ(hd_pointer_factor(), 4);
    renderer_current = &renderer_tee_ops;
    EXPECT_EQ(hd_pointer_factor(), 4);
}

// hd_pointer_pixels turns the 16 x 16 pointer bytes into a 64 x 64 image at factor 4. Byte 255 is
// transparent, art is composed over the byte's colour, and the result has straight alpha rather
// than premultiplied.
TEST_F(HdTest, PointerSourceTakesTaggedArtAndPaletteBlocks) {
    // Two pointer bytes with art, 4 x 4 pixels each: an opaque red row, a half-transparent
    // blue row, a clear row and another opaque row.
    art_fixture art;
    std::vector<u8> rgba(8 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            u8 *p = &rgba[(y * 8 + x) * 4];
            if (y == 1) {
                p[2] = 255;
                p[3] = 128;
            } else if (y != 2) {
                p[0] = 255;
                p[3] = 255;
            }
        }
    art.folder.write("pictures/ARROW.png", png(rgba, 8, 4));
    hd_init();
    renderer_current = &renderer_hd_ops;
    hd_palette_update(vga_dac);
    const surface_view pointer = dos_view(0x3000, 0x6D4, 16, 16);
    // Writes a coloured byte and a transparent one, so the same art is tried over a colour and
    // over nothing.
    auto reader = [](far_pointer p, i32 user) -> i32 {
        mem_write8(far_segment(p), far_offset(p), static_cast<u8>(user));
        mem_write8(far_segment(p), static_cast<u16>(far_offset(p) + 1), 255);
        return 1;
    };
    ASSERT_EQ(hd_load_picture(&pointer, 0, 0, 2, 1, "ARROW", reader, 5), 1);
    const u32 linear = 0x30000 + 0x6D4;
    ASSERT_EQ(tag_at(linear), 1);
    ASSERT_EQ(tag_at(linear + 1), 1);
    hd_shadow[linear + 2] = 7; // untagged bytes
    hd_shadow[linear + 3] = 255;
    // Filled with a value that no case expects, so that a pixel left unwritten fails, the clear
    // ones included.
    std::vector<u32> argb(64 * 64, 0xDEADBEEFu);
    hd_pointer_pixels(0x3000, 0x6D4, 4, argb.data());
    const u32 colour5 = hd_palette[5]; // 0xFF14283C
    // The DAC entry 5, 10, 15 in 8 bits is 20, 40, 60.
    ASSERT_EQ(colour5, 0xFF14283Cu);
    struct pixel_case {
        const char *what;
        int x, y;
        u32 want;
    };
    // Pixel x belongs to pointer byte x / 4: 0 to 3 to the colour 5, 4 to 7 to the first 255, 9 to
    // the 7 and 13 to the second 255. Half-transparent blue over 20, 40, 60 gives 10, 20, 30 + 128
    // = 158, or 0A149E; over 255 its blue is divided by the alpha again, from 128 back to 255.
    const pixel_case cases[] = {
        {"opaque art over a colour", 1, 0, 0xFFFF0000u},
        {"translucent art composed over the colour", 2, 1, 0xFF0A149Eu},
        {"clear art shows the colour", 3, 2, colour5},
        {"opaque art over 255", 5, 3, 0xFFFF0000u},
        {"translucent art over 255 is straight", 6, 1, 0x800000FFu},
        {"clear art over 255 stays clear", 4, 2, 0u},
        {"untagged byte", 9, 3, hd_palette[7]},
        {"untagged 255", 13, 0, 0u},
        {"second pointer row", 0, 4, hd_palette[0]},
    };
    for (const pixel_case &c : cases)
        EXPECT_EQ(argb[static_cast<size_t>(c.y) * 64 + c.x], c.want) << c.what;
}

// ---- the present and the render checks ----------------------------------------------------------

TEST_F(HdTest, UnchangedFramesUploadNothing) {
    start_window();
    hd_init();
    renderer_current = &renderer_hd_ops;
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    hd_fill_rectangle(&screen, 0, 0, 320, 200, 3);
    video_present(0, 0);
    // The first present has nothing to compare with and uploads all 200 rows.
    EXPECT_EQ(hd_present_uploaded_rows, 200);
    const unsigned long uploads = hd_present_upload_count;
    video_present(0, 0);
    EXPECT_EQ(hd_present_upload_count, uploads); // nothing uploaded or drawn
    // A change is found by its 4096-byte page: the rows sharing that page are recomposed and
    // uploaded, here rows 38 to 51 (page 3 of the frame).
    hd_draw_horizontal_line(&screen, 3, 9, 50, 4);
    video_present(0, 0);
    // Page 3 is the bytes 12288 to 16383; divided by 320 they run from row 38.4 to row 51.2, so 14
    // rows are touched.
    EXPECT_EQ(hd_present_uploaded_rows, 14);
    // Byte 60 * 320 + 4 = 19204 lies in page 4, which starts at 16384 within row 51. No colour
    // number changes here: the page counter alone must bring the upload about.
    tag(VGA + 320 * 60 + 4, 1); // an HD pixel alone changes the rows of its page, 51 to 63
    video_present(0, 0);
    EXPECT_EQ(hd_present_uploaded_rows, 13);
    std::vector<u32> shot;
    int w = 0, h = 0;
    ASSERT_TRUE(hd_shot_frame(shot, w, h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 800);
    // Frame pixel (4, 60) starts at column 16 and row 240 of the enlarged picture, which is 1280
    // words wide.
    EXPECT_EQ(shot[static_cast<size_t>(60 * 4) * 1280 + 4 * 4], 0xFF102030u);
    EXPECT_EQ(shot[0], hd_palette[3]);
}

// A script asks for the frame in the game's colour numbers and size. After an HD present it must
// get the 320 x 200 bytes, not the enlarged colours.
TEST_F(HdTest, TheScriptsGameFrameIsTheHdPresentsCopy) {
    start_window();
    hd_init();
    renderer_current = &renderer_hd_ops;
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    hd_fill_rectangle(&screen, 0, 0, 320, 200, 3);
    hd_set_pixel(&screen, 7, 5, 9);
    video_present(0, 0);
    ASSERT_EQ(present_last_was_hd, 1);
    std::vector<u8> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(present_game_frame(frame, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    ASSERT_EQ(frame.size(), 64000u);
    EXPECT_EQ(frame[5 * 320 + 7], 9);
    EXPECT_EQ(frame[0], 3);
    resizable_mode = 0; // the fixed window has no game frame of its own
    EXPECT_FALSE(present_game_frame(frame, w, h));
}

// Calls hd_present directly with a plane of another width than the VGA frame. The pointer is mixed
// in while presenting, so moving it has to restore the rows it left as well as draw those it
// enters.
TEST_F(HdTest, AMovingWidePointerRedrawsTheRowsItLeftAndEntered) {
    start_window();
    hd_init();
    std::vector<u8> plane(400 * 240, 1); // a wide plane that is no target: palette colours
    u8 pointer[256];
    std::memset(pointer, 255, sizeof pointer);
    // One visible byte in the pointer's corner; the others are transparent.
    pointer[0] = 9;
    // Set by hand, because video_present is not used here, and cleared again at the end.
    present_last_was_hd = 1;
    ASSERT_EQ(hd_present(plane.data(), 400, 240, 400, pointer, 20, 10, vga_dac), 1);
    EXPECT_EQ(hd_present_uploaded_rows, 240);
    hd_present(plane.data(), 400, 240, 400, pointer, 20, 10, vga_dac);
    EXPECT_EQ(hd_present_uploaded_rows, 16); // the pointer's rows are always redone
    hd_present(plane.data(), 400, 240, 400, pointer, 20, 50, vga_dac);
    // The old rows 10 to 25 and the new rows 50 to 65 are uploaded as one span: 65 - 10 + 1 = 56.
    EXPECT_EQ(hd_present_uploaded_rows, 56); // rows 10 to 65
    int w = 0, h = 0;
    const u8 *copy = hd_present_copy8(&w, &h);
    ASSERT_EQ(w, 400);
    EXPECT_EQ(copy[50 * 400 + 20], 9);
    // The byte that the pointer covered is back to the plane's own colour.
    EXPECT_EQ(copy[10 * 400 + 20], 1);
    EXPECT_EQ(hd_frame.argb[(50 * 4) * 1600 + 20 * 4], hd_palette[9]);
    EXPECT_EQ(hd_frame.argb[(10 * 4) * 1600 + 20 * 4], hd_palette[1]);
    present_last_was_hd = 0;
}

// Sends a mixed sequence through the tee renderer, off the frame and on it. The colour numbers of
// both sides must stay equal, while the colours may differ where art shows.
TEST_F(HdTest, RenderChecksFindNoDifferenceOverADrawingSequence) {
    art_fixture art;
    art.sprite_art("sprites/UNITS/000.png");
    make_sheet();
    start_window();
    start_tee();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    // Drawing starts on a surface off the frame, so the sprite's HD pixels reach the screen by way
    // of the copies.
    const surface_view back = dos_view(0x6000, 0, 320, 100);
    renderer_tee_ops.note_sprite_sheet(far_make(0x2000, 0), "UNITS.SS");
    renderer_tee_ops.fill_rectangle(&back, 0, 0, 320, 100, 12);
    renderer_tee_ops.draw_horizontal_line(&back, 4, 300, 10, 2);
    renderer_tee_ops.draw_vertical_line(&back, 30, 0, 90, 3);
    sprite_request r{far_make(0x2000, 0), 1, 40, 40, 0, 100, -1, 0};
    renderer_tee_ops.draw_sprite(&back, &r);
    renderer_tee_ops.copy_rectangle(&screen, 0, 0, &back, 0, 0, 320, 100);
    // Places the left half of the surface again 100 rows lower, which gives the frame a second
    // copy of the sprite, at (40, 140).
    renderer_tee_ops.copy_to_vga(&back, 0, 0, 0, 100, 160, 100);
    renderer_tee_ops.set_pixel(&screen, 100, 150, 9);
    renderer_tee_ops.replace_color(&screen, 0, 0, 320, 200, 12, 13);
    const u8 bytes[3] = {1, 2, 3};
    renderer_tee_ops.write_frame(5, 199, bytes, 3);
    video_present(0, 0);
    r.x = 200;
    r.y = 20;
    // A third sprite, drawn on the frame directly, so the second check finds 3 x 14 pixels after
    // the first found 2 x 14.
    renderer_tee_ops.draw_sprite(&screen, &r);
    video_present(0, 0);
    EXPECT_EQ(render_checks.frames_checked, 2u);
    EXPECT_EQ(render_checks.number_frames, 0u);
    EXPECT_EQ(render_checks.results_differing, 0u);
    // Colours differ only where the art shows: 14 pixels of each sprite (two copies of the first
    // in both frames, the second in the second frame).
    EXPECT_EQ(render_checks.colour_frames, 2u);
    EXPECT_EQ(render_checks.colour_pixels, 14u * 2 + 14u * 3);
    EXPECT_EQ(std::memcmp(dos_memory + VGA, hd_shadow + VGA, 64000), 0);
}

TEST_F(HdTest, RenderChecksCatchAWriteThatBypassesTheRenderer) {
    setenv("KESTU_HD_DEBUG", "1", 1);
    start_window();
    start_tee();
    // A first present without differences; the message below therefore speaks of frame 2.
    video_present(0, 0);
    // Written past the renderer, so the shadow still holds 0 at both places. The message gives the
    // smallest rectangle around the two, (11, 7) to (13, 9).
    dos_memory[VGA + 320 * 7 + 11] = 99; // the game's memory alone
    dos_memory[VGA + 320 * 9 + 13] = 98;
    testing::internal::CaptureStderr();
    video_present(0, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(render_checks.number_frames, 1u);
    EXPECT_EQ(render_checks.number_pixels, 2u);
    EXPECT_EQ(err, "render check: frame 2: 2 colour numbers, 2 colours differ, in (11,7)-(13,9)\n");
    // And a broken result: the pointer image differs in the two memories.
    const surface_view d = dos_view(0x7000, 0, 16, 16), b = dos_view(0x7000, 0x100, 16, 16),
                       i = dos_view(0x7000, 0x200, 16, 16);
    // The last byte of the 16 x 16 image, 0x200 + 255. Since the result is the last pixel
    // composed, the two sides now return 4 and 0, and the tee renderer hands on the 8-bit one.
    dos_memory[0x70000 + 0x2FF] = 4;
    testing::internal::CaptureStderr();
    EXPECT_EQ(renderer_tee_ops.compose_pointer(&d, &b, &i), 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "render check: the pointer's last pixel composed: the 8-bit renderer's 4, the HD "
              "renderer's 0\n");
    EXPECT_EQ(render_checks.results_differing, 1u);
    testing::internal::CaptureStderr();
    // One difference has already been printed and the limit is 20, so of these 25 the first 19
    // still print while the counter goes on to 26.
    for (int k = 0; k < 25; ++k) renderer_tee_ops.compose_pointer(&d, &b, &i);
    const std::string more = testing::internal::GetCapturedStderr();
    EXPECT_EQ(render_checks.results_differing, 26u);
    EXPECT_EQ(std::count(more.begin(), more.end(), '\n'), 19); // the 21st and later print nothing
}

// The game must see the same results as without the HD side, so a read through the tee renderer is
// answered from the DOS memory even where the shadow differs.
TEST_F(HdTest, TeeReadsPixelsFromTheGamesMemory) {
    start_tee();
    const surface_view screen = dos_view(0xA000, 0, 320, 200);
    hd_shadow[VGA + 3] = 8;
    dos_memory[VGA + 3] = 6;
    EXPECT_EQ(renderer_tee_ops.get_pixel(&screen, 3, 0), 6);
    EXPECT_EQ(hd_get_pixel(&screen, 3, 0), 8);
    // Returns how often it has run. The counter is static and carries over from call to call, so
    // the second load is compared with the first result plus one; a reader run once for each side
    // would give more.
    auto reader = [](far_pointer p, i32) -> i32 {
        static int calls = 0;
        mem_write8(far_segment(p), far_offset(p), 77);
        return ++calls;
    };
    const i32 first = renderer_tee_ops.load_picture(&screen, 0, 0, 1, 1, "X", reader, 0);
    EXPECT_EQ(hd_shadow[VGA], 77); // copied, the reader ran once
    EXPECT_EQ(renderer_tee_ops.load_picture(&screen, 0, 0, 1, 1, "X", reader, 0), first + 1);
}

} // namespace
