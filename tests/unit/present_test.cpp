// The video present: palette conversion, the dirty-span upload and its merge, and the window
// read-back of a mode-13h picture in its scaled and classic 4:3 paths with the side fills.
#include "input.h"
#include "ports.h"
#include "present.h"
#include "process_state.h"
#include "renderer.h"
#include "sdl_host.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The read-back is switched on once per process; it must be set before the first present.
const bool shots_on = [] {
    // The final 1 lets this value replace one already set in the environment.
    setenv("KESTU_WINDOW_SHOTS", "1", 1);
    return true;
}();

// 0xA0000 is the linear address of segment A000, where mode 13h keeps its picture: one byte a
// pixel, 320 a row, so 64000 bytes.
u8 *vga() {
    return dos_memory + 0xA0000;
}

// Colour c has the DAC levels (c / 4, 63 - c / 4, (c * 7) / 4 mod 64).
u32 argb_of(u8 c) {
    // Widens six bits to eight by repeating the top two bits at the bottom, so that 63 becomes 255
    // and not 252; 32 becomes 130.
    auto expand = [](u32 v) { return ((v << 2) | (v >> 4)) & 0xFF; };
    // For c = 7 the levels are 1, 62 and 12, which gives 0xFF04FB30.
    return 0xFF000000u | (expand(c / 4u) << 16) | (expand(63 - c / 4u) << 8) |
           expand((c * 7u / 4u) % 64u);
}

// Each test calls start itself, because the window size differs from test to test. start records
// the settings it changes, so a test may then assign sides_mode or screen_size directly and
// TearDown still puts them back.
class PresentTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    // A failed ASSERT in here returns from start alone; the calling test goes on.
    void start(int w, int h) {
        ASSERT_TRUE(shots_on);
        kestu_test::sdl_host_start(w, h, true);
        as_found.set(resizable_mode, 1);
        as_found.set(sides_mode, 3);
        // Kept before the next line overwrites both elements.
        as_found.keep(screen_size);
        screen_size[0] = screen_size[1] = 0;
        as_found.set(window_scale, 3);
        as_found.set(renderer_current, &renderer_vga_ops);
        dos_memory[0x449] = 0x13;
        // These are the six-bit levels that argb_of widens, so the two formulas must change
        // together.
        for (int c = 0; c < 256; ++c) {
            vga_dac[3 * c] = static_cast<u8>(c / 4);
            vga_dac[3 * c + 1] = static_cast<u8>(63 - c / 4);
            vga_dac[3 * c + 2] = static_cast<u8>((c * 7 / 4) % 64);
        }
        // Zero makes the next present convert the DAC levels written above into present_palette.
        vga_dac_up_to_date = 0;
        // Zero width and height and no pixels: no pointer is drawn over the picture until a test
        // places one.
        placed_pointer = {0, 0, 0, 0, 1, nullptr};
        // A gradient: colour = x + y, mod 256.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) vga()[y * 320 + x] = static_cast<u8>(x + y);
    }
    void TearDown() override {
        kestu_test::sdl_host_stop();
        as_found.restore();
    }
    // A missing read-back or a point outside the window gives 0xDEADBEEF. Its top byte is not
    // 0xFF, so it never equals an opaque colour that a test expects.
    u32 window_pixel(int x, int y) {
        int w = 0, h = 0;
        const u32 *p = present_window_pixels(&w, &h);
        if (!p || x < 0 || y < 0 || x >= w || y >= h) return 0xDEADBEEF;
        return p[y * w + x];
    }
};

TEST_F(PresentTest, PaletteExpandsSixBitLevels) {
    start(960, 720);
    vga_dac[0] = 63;
    vga_dac[1] = 32;
    vga_dac[2] = 1;
    video_present(0, 0);
    EXPECT_EQ(present_palette[0], 0xFFFF8204u);
    EXPECT_EQ(vga_dac_up_to_date, 1);
}

// Each present is compared with the one before it, so the steps build on each other and their
// order matters.
TEST_F(PresentTest, ChangedSpansMergeIntoRectangles) {
    start(960, 720);
    video_present(0, 0);
    ASSERT_EQ(present_upload_rectangle_count, 1);
    EXPECT_EQ(present_upload_rectangles[0].w, 320);
    EXPECT_EQ(present_upload_rectangles[0].h, 200);

    const u32 uploads = present_upload_count;
    video_present(0, 0);
    EXPECT_EQ(present_upload_count, uploads) << "an unchanged frame uploads nothing";

    // Flipping every bit is certain to change each byte, whatever the gradient holds there.
    for (int x = 10; x < 20; ++x) vga()[100 * 320 + x] ^= 0xFF;
    video_present(0, 0);
    ASSERT_EQ(present_upload_rectangle_count, 1);
    const present_rectangle one = present_upload_rectangles[0];
    EXPECT_EQ(one.x, 10);
    EXPECT_EQ(one.y, 100);
    EXPECT_EQ(one.w, 10);
    EXPECT_EQ(one.h, 1);

    // The merged rectangle spans columns 5 to 50 and rows 10 to 20, both ends included: 46 wide
    // and 11 high.
    vga()[10 * 320 + 5] ^= 0xFF;
    vga()[20 * 320 + 50] ^= 0xFF;
    video_present(0, 0);
    ASSERT_EQ(present_upload_rectangle_count, 1) << "rows 10 and 20 merge";
    EXPECT_EQ(present_upload_rectangles[0].x, 5);
    EXPECT_EQ(present_upload_rectangles[0].y, 10);
    EXPECT_EQ(present_upload_rectangles[0].w, 46);
    EXPECT_EQ(present_upload_rectangles[0].h, 11);

    // Flipping the same pixel back is again a change against the last frame shown.
    vga()[10 * 320 + 5] ^= 0xFF;
    vga()[40 * 320 + 5] ^= 0xFF;
    video_present(0, 0);
    EXPECT_EQ(present_upload_rectangle_count, 2) << "rows 10 and 40 do not";

    // No picture byte changes here, so the full upload can come from the palette alone.
    vga_dac[0] ^= 1;
    vga_dac_up_to_date = 0;
    video_present(0, 0);
    ASSERT_EQ(present_upload_rectangle_count, 1) << "a palette change uploads everything";
    EXPECT_EQ(present_upload_rectangles[0].w, 320);
    EXPECT_EQ(present_upload_rectangles[0].h, 200);
}

TEST_F(PresentTest, ClassicPictureWithBlackSides) {
    start(1280, 720); // s = min(4, 3): 960 x 720 at x = 160
    video_present(0, 0);
    EXPECT_EQ(present_game_rectangle.x, 160);
    EXPECT_EQ(present_game_rectangle.w, 960);
    EXPECT_EQ(present_game_rectangle.h, 720);
    const struct { int gx, gy; } samples[] = {{0, 0}, {319, 199}, {100, 50}, {17, 123}};
    for (const auto &s : samples) {
        // Each game column is three window pixels wide; the + 1 picks the middle one.
        const int wx = 160 + s.gx * 3 + 1;
        // 720 / 200 = 3.6 window rows to a game row, sampled at its centre: row 199 gives 718.
        const int wy = static_cast<int>((s.gy + 0.5) * 3.6);
        EXPECT_EQ(window_pixel(wx, wy), argb_of(static_cast<u8>(s.gx + s.gy)))
            << "game pixel " << s.gx << "," << s.gy;
    }
    EXPECT_EQ(window_pixel(10, 300), 0xFF000000u);
    EXPECT_EQ(window_pixel(1270, 300), 0xFF000000u);
}

TEST_F(PresentTest, EdgesFillMirrorsTheOuterColumns) {
    start(1280, 720);
    sides_mode = 2;
    video_present(0, 0);
    EXPECT_EQ(present_sides_flag, 1);
    // Game row 60 lands on window row 217. A strip is 48 window pixels wide, 16 columns at three
    // pixels each.
    const int wy = static_cast<int>((60 + 0.5) * 3.6);
    // Strip k = 1 (x 112 to 159) holds columns 0 to 15 mirrored, k = 2 (64 to 111) unmirrored.
    EXPECT_EQ(window_pixel(158, wy), argb_of(0 + 60));
    // Mirrored, the column counts from the picture's edge: (159 - 113) / 3 = 15. In the next strip
    // it counts from the strip's left: (110 - 64) / 3 = 15.
    EXPECT_EQ(window_pixel(113, wy), argb_of(15 + 60));
    EXPECT_EQ(window_pixel(65, wy), argb_of(0 + 60));
    EXPECT_EQ(window_pixel(110, wy), argb_of(15 + 60));
    // Right: the rightmost 16 columns, mirrored in the first strip.
    EXPECT_EQ(window_pixel(1121, wy), argb_of(static_cast<u8>(319 + 60)));
}

TEST_F(PresentTest, DominantColourFillsTheSides) {
    start(1280, 720);
    sides_mode = 0;
    std::memset(vga(), 7, 64000);
    // The top-left corner now holds 0 to 99, yet colour 7 still covers 63901 of the 64000 pixels.
    // A fill taken from the corner pixel would show colour 0 instead.
    for (int x = 0; x < 100; ++x) vga()[x] = static_cast<u8>(x);
    video_present(0, 0);
    EXPECT_EQ(window_pixel(10, 300), argb_of(7));
}

TEST_F(PresentTest, BlurFillIsTheDarkenedPicture) {
    start(1280, 720);
    sides_mode = 1;
    // In a picture of one colour blurring changes nothing, so the sides show the darkening by
    // itself.
    std::memset(vga(), 200, 64000);
    video_present(0, 0);
    const u32 c = argb_of(200), got = window_pixel(10, 300);
    for (int shift : {16, 8, 0}) {
        // 191 / 255 is about three quarters: red 203 becomes 152. The tolerance of 3 leaves room
        // for rounding.
        const int want = static_cast<int>(((c >> shift) & 0xFF) * 191 / 255);
        EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF), want, 3) << "channel at " << shift;
    }
}

TEST_F(PresentTest, ScaledPathForOtherFrameSizes) {
    start(960, 720);
    static u8 frame[400 * 240];
    // 400 is not a multiple of 251, so neighbouring rows differ and a wrong row or stride shows up
    // in the sampled pixel.
    for (int i = 0; i < 400 * 240; ++i) frame[i] = static_cast<u8>(i % 251);
    video_present(0, 0); // palette
    // The window would allow 2.4 times the width and 3 times the height; the picture is drawn at
    // the whole factor 2, 800 x 480, and centred.
    present_upload_frame(frame, 400, 240, 0, 239);
    EXPECT_EQ(present_game_rectangle.x, 80);
    EXPECT_EQ(present_game_rectangle.y, 120);
    EXPECT_EQ(present_game_rectangle.w, 800);
    EXPECT_EQ(present_game_rectangle.h, 480);
    EXPECT_EQ(window_pixel(40, 360), 0xFF000000u);
    EXPECT_EQ(window_pixel(80 + 2 * 7 + 1, 120 + 2 * 3 + 1), argb_of(frame[3 * 400 + 7]));
}

TEST_F(PresentTest, TextModeShowsPaletteEntryZero) {
    start(960, 720);
    dos_memory[0x449] = 3;
    // The gradient is still in video memory and would give colour 4 at this point (game pixel
    // 160,100), so entry zero shows that those bytes are not drawn.
    video_present(0, 0);
    EXPECT_EQ(window_pixel(480, 360), argb_of(0));
}

TEST_F(PresentTest, PointerOverlayWhileTheMouseIsAway) {
    start(960, 720);
    // Static, because placed_pointer keeps the address of these pixels.
    static u8 under[16 * 16];
    std::memset(under, 9, sizeof under);
    placed_pointer = {100, 50, 16, 16, 1, under};
    mouse_away = 1;
    video_present(0, 0);
    // Game pixel 105,55 lies inside the 16 x 16 pointer placed at 100,50.
    EXPECT_EQ(window_pixel(3 * 105 + 1, static_cast<int>((55 + 0.5) * 3.6)), argb_of(9));
    mouse_away = 0;
    // Neither the frame nor the pointer changed, yet the gradient's colour 160 must be back under
    // it.
    video_present(0, 0);
    EXPECT_EQ(window_pixel(3 * 105 + 1, static_cast<int>((55 + 0.5) * 3.6)), argb_of(105 + 55));
}

} // namespace

namespace {

// 1080 / 240 = 4.5, so the picture is 320 * 4.5 = 1440 wide, with 240 left on either side.
TEST_F(PresentTest, FullHdOutputDrawsTheClassicPictureAtFourAndAHalf) {
    start(1920, 1080);
    video_present(0, 0);
    EXPECT_EQ(present_game_rectangle.x, 240);
    EXPECT_EQ(present_game_rectangle.y, 0);
    EXPECT_EQ(present_game_rectangle.w, 1440);
    EXPECT_EQ(present_game_rectangle.h, 1080);
}

// A screen size set for the map screen (KESTU_SCREEN) still shows a 320 x 200 frame as large as
// the window's height allows, its sides filled as KESTU_SIDES says: at 640 x 360 (a window of
// 1920 x 1080) it was drawn 960 x 600 in the middle of black. At 320 x 200 the window is the
// picture's own size three times over.
TEST_F(PresentTest, AFixedScreenSizeDrawsTheClassicPictureWithItsSides) {
    const u8 fill = 200;
    // The colour the blur fill should give: for 200 the channels 203, 52 and 121 become 152, 38
    // and 90.
    const u32 darkened = [&] {
        const u32 c = argb_of(fill);
        u32 d = 0xFF000000u;
        for (int shift : {16, 8, 0}) d |= (((c >> shift) & 0xFF) * 191 / 255) << shift;
        return d;
    }();
    // A side of 0 marks a row whose picture starts at x = 0, with no side to sample.
    const struct {
        int screen_w, screen_h, sides;
        present_rectangle want;
        u32 side; // the window's pixel left of the picture
    } rows[] = {
        {640, 360, 3, {240, 0, 1440, 1080}, 0xFF000000u},
        {640, 360, 0, {240, 0, 1440, 1080}, argb_of(fill)},
        {640, 360, 1, {240, 0, 1440, 1080}, darkened},
        {320, 240, 0, {0, 0, 960, 720}, 0},
        {320, 200, 0, {0, 0, 960, 600}, 0},
    };
    for (const auto &row : rows) {
        // The host from the row before is stopped before start opens a window of another size;
        // TearDown stops the last one.
        if (&row != rows) kestu_test::sdl_host_stop();
        start(3 * row.screen_w, 3 * row.screen_h);
        // Set after start, which clears screen_size.
        screen_size[0] = row.screen_w;
        screen_size[1] = row.screen_h;
        sides_mode = row.sides;
        std::memset(vga(), fill, 64000);
        vga()[0] = 1; // the picture's top-left pixel
        video_present(0, 0);
        const present_rectangle r = present_game_rectangle;
        const std::string at = std::to_string(row.screen_w) + "x" + std::to_string(row.screen_h) +
                               " sides " + std::to_string(row.sides);
        EXPECT_EQ(r.x, row.want.x) << at;
        EXPECT_EQ(r.y, row.want.y) << at;
        EXPECT_EQ(r.w, row.want.w) << at;
        EXPECT_EQ(r.h, row.want.h) << at;
        // The marked pixel shows that the picture's own corner sits at the rectangle's corner,
        // which the fill colour alone could not tell.
        EXPECT_EQ(window_pixel(r.x + 1, r.y + 1), argb_of(1)) << at;
        EXPECT_EQ(window_pixel(r.x + r.w / 2, r.y + r.h / 2), argb_of(fill)) << at;
        if (row.side != 0) {
            const u32 got = window_pixel(10, 3 * row.screen_h / 2);
            for (int shift : {16, 8, 0})
                EXPECT_NEAR(static_cast<int>((got >> shift) & 0xFF),
                            static_cast<int>((row.side >> shift) & 0xFF), 3)
                    << at << ": the side's channel at " << shift;
        }
    }
    screen_size[0] = screen_size[1] = 0;
}

TEST_F(PresentTest, WarpedMouseLandsOnTheGamePicture) {
    start(1280, 720);
    video_present(0, 0);
    // Less the left side of 160, x is 480 / 3 = 160; y is 360 / 3.6 = 100.
    input_warp_mouse(160 + 480, 360); // the picture's centre
    EXPECT_EQ(host_mouse.x, 160);
    EXPECT_EQ(host_mouse.y, 100);
    EXPECT_EQ(mouse_away, 0);
}

} // namespace
