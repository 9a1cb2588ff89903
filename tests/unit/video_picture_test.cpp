// The video branch of the present: the scale k of a picture, bilinear resampling and the
// colour conversion on values worked by hand, and what the branch hands to the HD present.
#include "hd_present.h"
#include "mpeg_decoder.h"
#include "mpeg_video.h"
#include "video_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Checks how a decoded video picture becomes the 320k x 200k frame in the global hd_frame. The
// scale k comes from the picture's size, bilinear resampling fits the pixels to it, and a separate
// conversion turns YCbCr planes into BGRA. The present tests run the whole step on a hand-made
// video record and compare the frame with a resample of the same pixels. Presenting also clears
// the record's fresh flag and counts the picture, and hd_frame keeps its contents from one call to
// the next.
TEST(VideoPicture, ScaleByPictureSize) {
    struct row {
        int w, h, k;
    };
    // The rows fit k = height / 200, held to 1 to 8: 1080 gives 5, 2160 would give 10 and is held
    // at 8, and 50 is raised to 1. 320 x 400 gives 2 although its width is that of scale 1.
    const row rows[] = {
        {640, 400, 2},   {320, 240, 1}, {352, 288, 1}, {1920, 1080, 5},
        {3840, 2160, 8}, {320, 200, 1}, {960, 600, 3}, {2560, 1600, 8},
        {640, 480, 2},   {100, 50, 1},  {320, 400, 2}, {4000, 1800, 8},
    };
    for (const row &r : rows) EXPECT_EQ(video_picture_scale(r.w, r.h), r.k) << r.w << " x " << r.h;
}

// Opaque ARGB with equal channels. v must lie in 0 to 255, as a larger value would spill into the
// next channel.
u32 grey(u32 v) {
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

TEST(VideoPicture, BilinearTwoByTwoToFourByFour) {
    const u32 source[4] = {grey(0), grey(200), grey(100), grey(40)};
    u32 out[16];
    // Output pixel i samples the source at (i + 0.5) x 2 / 4 - 0.5. Pixel (1, 1) lies at 0.25 both
    // ways: the rows give 50 and 85, and 0.75 x 50 + 0.25 x 85 = 58.75 rounds to 59.
    video_picture_resample(source, 2, 2, out, 4, 4);
    // Rows and columns sample the source at -0.25, 0.25, 0.75 and 1.25 (held to the edge).
    const u32 expected[16] = {0,   50, 150, 200, //
                              25,  59, 126, 160, //
                              75,  76, 79,  80,  //
                              100, 85, 55,  40};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], grey(expected[i])) << "pixel " << i;
}

TEST(VideoPicture, BilinearStripes) {
    // One-pixel columns of 0 and 255 halved: each output pixel lies between two stripes.
    const u32 columns[4] = {grey(0), grey(255), grey(0), grey(255)};
    u32 out[2];
    // The samples fall at columns 0.5 and 2.5, halfway between 0 and 255, and 127.5 rounds up to
    // 128.
    video_picture_resample(columns, 4, 1, out, 2, 1);
    EXPECT_EQ(out[0], grey(128));
    EXPECT_EQ(out[1], grey(128));
    // Two rows doubled: a ramp of a quarter and three quarters between them.
    const u32 rows[2] = {0xFF000000u, 0xFFFF00FFu};
    u32 tall[4];
    video_picture_resample(rows, 1, 2, tall, 1, 4);
    EXPECT_EQ(tall[0], 0xFF000000u);
    EXPECT_EQ(tall[1], 0xFF400040u); // 63.75 + 0.5
    EXPECT_EQ(tall[2], 0xFFBF00BFu); // 191.25 + 0.5
    EXPECT_EQ(tall[3], 0xFFFF00FFu);
}

// A flat picture of one YCbCr colour.
struct flat_picture {
    // cr takes its size from cb, so cb must be declared before it. The picture p points into these
    // vectors and is good only while they live.
    std::vector<u8> y, cb, cr;
    mpeg_picture p;
    flat_picture(int w, int h, int Y, int Cb, int Cr)
        : y(static_cast<std::size_t>(w) * h, static_cast<u8>(Y)),
          cb(static_cast<std::size_t>((w + 1) / 2) * ((h + 1) / 2), static_cast<u8>(Cb)),
          cr(cb.size(), static_cast<u8>(Cr)) {
        // Chroma has half the size, rounded up: a width of 3 needs 2 samples, or the last column
        // would have none.
        const int cw = (w + 1) / 2, ch = (h + 1) / 2;
        p = {w, h, 0, {y.data(), w, h, w}, {cb.data(), cw, ch, cw}, {cr.data(), cw, ch, cw}};
    }
};

TEST(VideoPicture, ColourConversionOfBlackWhiteAndTheBars) {
    struct row {
        const char *name;
        int r, g, b;
    };
    const row bars[] = {{"white", 255, 255, 255}, {"yellow", 255, 255, 0},  {"cyan", 0, 255, 255},
                        {"green", 0, 255, 0},     {"magenta", 255, 0, 255}, {"red", 255, 0, 0},
                        {"blue", 0, 0, 255},      {"black", 0, 0, 0}};
    for (const row &c : bars) {
        // ITU-R BT.601 studio range, rounded as an encoder would store it.
        const double Y = 16 + (65.481 * c.r + 128.553 * c.g + 24.966 * c.b) / 255;
        const double Cb = 128 + (-37.797 * c.r - 74.203 * c.g + 112.0 * c.b) / 255;
        const double Cr = 128 + (112.0 * c.r - 93.786 * c.g - 18.214 * c.b) / 255;
        flat_picture f(3, 3, static_cast<int>(std::lround(Y)), static_cast<int>(std::lround(Cb)),
                       static_cast<int>(std::lround(Cr)));
        std::vector<u8> out(3 * 3 * 4, 0x5A);
        ASSERT_EQ(mpeg_picture_to_bgra(&f.p, out.data(), 12), 1);
        for (int i = 0; i < 9; ++i) {
            // Storing whole YCbCr codes loses a little: red becomes Y 81, Cb 90, Cr 240, which
            // decodes to about 254.4, hence the tolerance of 1.
            EXPECT_NEAR(out[4 * i + 2], c.r, 1) << c.name;
            EXPECT_NEAR(out[4 * i + 1], c.g, 1) << c.name;
            EXPECT_NEAR(out[4 * i + 0], c.b, 1) << c.name;
            EXPECT_EQ(out[4 * i + 3], 0x5A) << "the fourth byte is left alone";
        }
    }
}

TEST(VideoPicture, ConversionRefusesPlanesSmallerThanThePicture) {
    flat_picture f(4, 4, 100, 128, 128);
    std::vector<u8> out(4 * 4 * 4, 0x11);
    mpeg_picture short_luma = f.p;
    // A 4 x 4 picture needs 4 luma rows and 2 x 2 chroma samples; each of the three copies falls
    // one short in a single plane.
    short_luma.y.height = 3;
    mpeg_picture short_chroma = f.p;
    short_chroma.cr.width = 1;
    mpeg_picture narrow_stride = f.p;
    narrow_stride.cb.stride = 1;
    for (const mpeg_picture *p : {&short_luma, &short_chroma, &narrow_stride}) {
        EXPECT_EQ(mpeg_picture_to_bgra(p, out.data(), 16), 0);
        // The buffer was filled with 11h, so this shows that a refused picture writes nothing.
        for (u8 b : out) ASSERT_EQ(b, 0x11);
    }
    // Four BGRA pixels need 16 bytes a row, and 8 are given.
    EXPECT_EQ(mpeg_picture_to_bgra(&f.p, out.data(), 8), 0) << "output rows too short";
}

// A video record with a picture of w x h whose pixel is its position's colour.
struct test_video {
    mpeg_video v{};
    std::vector<u32> pixels;
    test_video(int w, int h) : pixels(static_cast<std::size_t>(w) * h) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[static_cast<std::size_t>(y) * w + x] =
                    0xFF000000u | static_cast<u32>((x & 0xFF) << 16) |
                    static_cast<u32>((y & 0xFF) << 8) | 0x40;
        v.width = w;
        v.height = h;
        // The record only borrows the pixels, so the test_video must outlive the present.
        v.picture = pixels.data();
    }
};

TEST(VideoPicture, PresentHandsAFrameOfScaleK) {
    struct row {
        int w, h, k;
        bool copied;
    };
    const row rows[] = {{640, 400, 2, true},
                        {320, 240, 1, false},
                        {352, 288, 1, false},
                        {1920, 1080, 5, false},
                        {320, 200, 1, true}};
    for (const row &r : rows) {
        test_video t(r.w, r.h);
        video_picture_present(&t.v);
        ASSERT_NE(hd_frame.argb, nullptr);
        EXPECT_EQ(hd_frame.scale, r.k) << r.w << " x " << r.h;
        EXPECT_EQ(hd_frame.width, 320);
        EXPECT_EQ(hd_frame.height, 200);
        EXPECT_EQ(hd_frame.bytes, nullptr) << "no 8-bit frame behind a video";
        const std::size_t n = static_cast<std::size_t>(320 * r.k) * 200 * r.k;
        if (r.copied) {
            // The copied rows are exactly 320k x 200k, such as 640 x 400 at k = 2, so the frame
            // must equal the source pixel for pixel.
            EXPECT_EQ(std::memcmp(hd_frame.argb, t.pixels.data(), n * 4), 0);
        }
        std::vector<u32> expected(n);
        video_picture_resample(t.pixels.data(), r.w, r.h, expected.data(), 320 * r.k, 200 * r.k);
        EXPECT_EQ(std::memcmp(hd_frame.argb, expected.data(), n * 4), 0) << r.w << " x " << r.h;
    }
}

TEST(VideoPicture, AFrameShownTwiceCountsOnce) {
    test_video t(320, 200);
    t.v.fresh = 1;
    video_picture_present(&t.v);
    // The first present cleared fresh, so this one shows the same picture without counting it.
    video_picture_present(&t.v);
    EXPECT_EQ(t.v.frames_shown, 1u);
    EXPECT_EQ(t.v.fresh, 0);
    t.v.fresh = 1;
    video_picture_present(&t.v);
    EXPECT_EQ(t.v.frames_shown, 2u);
}

TEST(VideoPicture, NoPictureSizeShowsNothing) {
    test_video t(320, 200);
    video_picture_present(&t.v); // the buffer exists now
    // Emptied by hand, so that a pointer found afterwards could only come from the next present.
    hd_frame = {nullptr, 0, 0, 0, false, nullptr};
    t.v.width = 0;
    t.v.fresh = 1;
    video_picture_present(&t.v);
    EXPECT_EQ(hd_frame.argb, nullptr);
    EXPECT_EQ(t.v.frames_shown, 1u) << "the fresh picture is still counted";
}

} // namespace
