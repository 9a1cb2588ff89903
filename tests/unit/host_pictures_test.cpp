// The host's own pictures (HD art and sidebars) decoded by asset_decode_rgba: a picture's pixels
// as they stand, and a file whose header states a side past the pack's largest refused before
// anything is decoded, with one line.
#include "asset_pack.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<u8> encoded(unsigned w, unsigned h, const std::vector<u8> &rgba) {
    unsigned char *png = nullptr;
    std::size_t size = 0;
    EXPECT_EQ(lodepng_encode32(&png, &size, rgba.data(), w, h), 0u);
    std::vector<u8> out(png, png + size);
    std::free(png);
    return out;
}

// The file with its header's width and height changed (the header's check sum made again).
std::vector<u8> with_sides(std::vector<u8> png, u32 w, u32 h) {
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = static_cast<u8>(w >> (24 - 8 * i));
        png[20 + i] = static_cast<u8>(h >> (24 - 8 * i));
    }
    const unsigned crc = lodepng_crc32(png.data() + 12, 17);
    for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<u8>(crc >> (24 - 8 * i));
    return png;
}

TEST(HostPictures, PixelsAsTheyStandAndOversizedSidesRefusedBeforeDecoding) {
    const std::vector<u8> rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                                  1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
    const std::vector<u8> png = encoded(3, 2, rgba);
    unsigned w = 0, h = 0;
    u8 *pixels = asset_decode_rgba(png.data(), png.size(), "art.png", &w, &h);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 3u);
    EXPECT_EQ(h, 2u);
    EXPECT_EQ(std::vector<u8>(pixels, pixels + rgba.size()), rgba);
    std::free(pixels);

    for (const auto &[sw, sh] : std::vector<std::pair<u32, u32>>{{9000, 2}, {3, 70000}}) {
        const std::vector<u8> big = with_sides(png, sw, sh);
        testing::internal::CaptureStderr();
        w = h = 7;
        EXPECT_EQ(asset_decode_rgba(big.data(), big.size(), "big.png", &w, &h), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kestu: big.png: the picture is " + std::to_string(sw) + "x" +
                      std::to_string(sh) + ", more than 8192x8192\n");
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(h, 0u);
    }
    const std::vector<u8> damaged(png.begin(), png.begin() + 40);
    testing::internal::CaptureStderr();
    EXPECT_EQ(asset_decode_rgba(damaged.data(), damaged.size(), "cut.png", &w, &h), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("kestu: cut.png: ", 0), 0u);
}

} // namespace
