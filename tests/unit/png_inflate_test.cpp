// The asset pack's deflate decoder against LodePNG's own: every stream it decodes gives LodePNG's
// bytes, it decodes every picture of the build's pack, and a PNG it refuses is decoded by LodePNG
// alone, so that asset_load_png's results stay LodePNG's.
#include "asset_pack.h"
#include "pack_tools.h"
#include "png_inflate.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <lodepng.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<unsigned char>;

// The result of one decoder run. When ok is false, data is empty, so two refusals compare equal
// without a special case.
struct decoded {
    bool ok;
    bytes data;
};

// Runs png_inflate with LodePNG's default settings, whose custom_context is null, so no output
// limit is passed. The output is copied into a vector before the buffer is freed. Because out
// starts as null, the free also holds for a refusal that allocated nothing.
decoded ours(const bytes &stream) {
    unsigned char *out = nullptr;
    std::size_t size = 0;
    LodePNGDecompressSettings settings;
    lodepng_decompress_settings_init(&settings);
    const bool ok = png_inflate(&out, &size, stream.data(), stream.size(), &settings) == 0;
    decoded d{ok, ok ? bytes(out, out + size) : bytes()};
    std::free(out);
    return d;
}

// The reference run. It calls lodepng_inflate directly, with the same copying and freeing as ours,
// so the two results can be compared field by field.
decoded theirs(const bytes &stream) {
    unsigned char *out = nullptr;
    std::size_t size = 0;
    const bool ok = lodepng_inflate(&out, &size, stream.data(), stream.size(),
                                    &lodepng_default_decompress_settings) == 0;
    decoded d{ok, ok ? bytes(out, out + size) : bytes()};
    std::free(out);
    return d;
}

// A raw deflate stream of data in blocks of the given type (0 stored, 1 fixed, 2 dynamic codes).
bytes deflated(const bytes &data, unsigned type) {
    LodePNGCompressSettings settings;
    lodepng_compress_settings_init(&settings);
    settings.btype = type;
    unsigned char *out = nullptr;
    std::size_t size = 0;
    // EXPECT is used because GoogleTest's ASSERT macros return without a value, which a function
    // returning bytes cannot do.
    EXPECT_EQ(lodepng_deflate(&out, &size, data.data(), data.size(), &settings), 0u);
    bytes stream(out, out + size);
    std::free(out);
    return stream;
}

// Data of n bytes: runs, repeats near and far, and noise.
bytes sample(std::size_t n, unsigned seed) {
    bytes data(n);
    // The same n and seed give the same bytes on each run, so a failure can be repeated. The
    // unsigned arithmetic wraps modulo 2^32 by design.
    unsigned x = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // The kind is taken from bits 28 and 29, since the low bits of such a generator repeat
        // after short periods.
        const unsigned kind = (x >> 28) & 3;
        // Repeats reach back 300 or 3 bytes. Near the start, where there is nothing that far back,
        // kinds 0 and 1 fall through to the last branch and give noise.
        if (kind == 0 && i >= 300)
            data[i] = data[i - 300];
        else if (kind == 1 && i >= 3)
            data[i] = data[i - 3];
        else if (kind == 2)
            data[i] = static_cast<unsigned char>(i % 7);
        else
            data[i] = static_cast<unsigned char>(x >> 16);
    }
    return data;
}

TEST(PngInflate, StreamsOfEveryBlockTypeGiveLodePngsBytes) {
    // A stored block holds at most 65535 bytes, so 70000 bytes of type 0 need at least two blocks.
    // The two largest sizes also exceed deflate's 32768-byte window.
    for (unsigned type = 0; type < 3; ++type)
        for (std::size_t n : {1ul, 2ul, 272ul, 4000ul, 70000ul, 200000ul}) {
            const bytes data = sample(n, static_cast<unsigned>(n) + type);
            const bytes stream = deflated(data, type);
            const decoded d = ours(stream), l = theirs(stream);
            ASSERT_TRUE(l.ok) << "type " << type << ", " << n << " bytes";
            ASSERT_TRUE(d.ok) << "type " << type << ", " << n << " bytes";
            EXPECT_TRUE(d.data == data) << "type " << type << ", " << n << " bytes";
        }
}

TEST(PngInflate, EveryPictureOfThePackIsDecodedByIt) {
    int pictures = 0;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(KESTU_ASSET_DIR)) {
        if (entry.path().extension() != ".png") continue;
        const bytes stream =
            kestu_test::png_deflate_stream(kestu_test::read_whole_file(entry.path().string()));
        // An empty stream means the helper found no compressed data in the picture. Stopping here
        // keeps that apart from a decoding failure.
        ASSERT_FALSE(stream.empty()) << entry.path();
        const decoded d = ours(stream), l = theirs(stream);
        ASSERT_TRUE(d.ok) << entry.path();
        ASSERT_TRUE(l.ok) << entry.path();
        EXPECT_TRUE(d.data == l.data) << entry.path();
        ++pictures;
    }
    // Without a lower bound the test would pass on a folder where the walk finds no pictures.
    EXPECT_GT(pictures, 1000);
}

TEST(PngInflate, DamagedStreamsItDecodesAreDecodedTheSameByLodePng) {
    // Every byte of small streams of each type changed three ways, and cut short at every
    // length: whatever it accepts, LodePNG accepts with the same bytes; some it refuses.
    int refused = 0, accepted = 0;
    for (unsigned type = 0; type < 3; ++type) {
        const bytes stream = deflated(sample(600, 7 + type), type);
        for (std::size_t i = 0; i < stream.size(); ++i) {
            for (unsigned char change : {0x01, 0x10, 0xFF}) {
                bytes damaged = stream;
                // The masks flip bit 0, flip bit 4 and invert the whole byte. In byte 0 the low
                // bit is the first block's last-block flag, so 0x01 changes where the stream ends.
                damaged[i] ^= change;
                const decoded d = ours(damaged);
                // The check goes one way: a refusal is just counted, since LodePNG then decodes
                // the picture. Accepting something LodePNG refuses, or giving other bytes, is what
                // must not happen.
                if (!d.ok) {
                    ++refused;
                    continue;
                }
                ++accepted;
                const decoded l = theirs(damaged);
                ASSERT_TRUE(l.ok) << "type " << type << ", byte " << i;
                ASSERT_TRUE(d.data == l.data) << "type " << type << ", byte " << i;
            }
            // The first i bytes of the stream, from none up to all but the last. Cuts are not
            // included in the two counts.
            const bytes cut(stream.begin(), stream.begin() + static_cast<long>(i));
            const decoded d = ours(cut);
            if (d.ok) {
                const decoded l = theirs(cut);
                ASSERT_TRUE(l.ok && l.data == d.data) << "type " << type << ", cut at " << i;
            }
        }
    }
    // Both counts need a lower bound: a decoder that refused everything would never reach the
    // comparison with LodePNG.
    EXPECT_GT(refused, 100);
    EXPECT_GT(accepted, 10);
}

TEST(PngInflate, HandMadeStreamsAreTakenAsLodePngTakesThem) {
    // In a stored block the first byte holds the last-block flag in bit 0 and the type in bits 1
    // and 2. A length and its complement follow, low byte first: 01 00 is 1 and FE FF is its
    // complement, then comes the byte 0x41. A first byte of 0x07 sets the flag and type 3, which
    // deflate reserves.
    const struct {
        const char *what;
        bytes stream;
    } cases[] = {
        {"an empty stored block", {0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00}},
        {"a stored block whose lengths end the data", {0x01, 0x00, 0x00, 0xFF, 0xFF}},
        {"a stored block with lengths that disagree", {0x01, 0x01, 0x00, 0xFF, 0xFF, 0x41, 0x00}},
        {"a stored byte", {0x01, 0x01, 0x00, 0xFE, 0xFF, 0x41, 0x00}},
        {"the reserved block type", {0x07, 0x00}},
        {"no data", {}},
    };
    for (const auto &c : cases) {
        const decoded d = ours(c.stream), l = theirs(c.stream);
        // Unlike the damage test, this one asks for agreement both ways: a refusal of a stream
        // LodePNG accepts fails too.
        EXPECT_EQ(d.ok, l.ok) << c.what;
        EXPECT_TRUE(d.data == l.data) << c.what;
    }
}

TEST(PngInflate, TheLimitRefusesLargerOutput) {
    const bytes data = sample(5000, 3);
    const bytes stream = deflated(data, 2);
    unsigned char *out = nullptr;
    std::size_t size = 0;
    LodePNGDecompressSettings settings;
    lodepng_decompress_settings_init(&settings);
    // The limit travels through custom_context as a plain pointer, so it has to outlive the call.
    // The stream unpacks to 5000 bytes, 1000 more than allowed.
    const png_inflate_limit limit = {4000};
    settings.custom_context = &limit;
    EXPECT_NE(png_inflate(&out, &size, stream.data(), stream.size(), &settings), 0u);
    std::free(out);
}

TEST(PngInflate, CrcsAreLodePngs) {
    // The lengths sit on both sides of 8 and just above 16, where code working on groups of bytes
    // passes to its leftover bytes. Length 0 checks the value for no data.
    for (std::size_t n : {0ul, 1ul, 7ul, 8ul, 9ul, 17ul, 1100ul, 4099ul}) {
        const bytes data = sample(n, static_cast<unsigned>(n));
        EXPECT_EQ(png_crc32(data.data(), n), lodepng_crc32(data.data(), n)) << n << " bytes";
    }
}

TEST(PngInflate, OnlyFilesWhoseChunksAllCheckAreSound) {
    const bytes png =
        kestu_test::read_whole_file(std::string(KESTU_ASSET_DIR) + "/sprites/CURSOR/000.png");
    // The untouched file has to pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(png_chunks_sound(png.data(), png.size()));
    bytes after_end = png;
    after_end.insert(after_end.end(), {0, 0, 0, 0, 'x', 'x', 'x', 'x'}); // ignored after IEND
    EXPECT_TRUE(png_chunks_sound(after_end.data(), after_end.size()));
    // One flipped bit in each byte in turn reaches the signature and the chunks' lengths, types,
    // data and check values.
    for (std::size_t i = 0; i < png.size(); ++i) {
        bytes damaged = png;
        damaged[i] ^= 0x04;
        EXPECT_FALSE(png_chunks_sound(damaged.data(), damaged.size())) << "byte " << i;
    }
    // Each proper prefix is refused, including the empty one and those that end exactly between
    // two chunks.
    for (std::size_t n = 0; n < png.size(); ++n)
        EXPECT_FALSE(png_chunks_sound(png.data(), n)) << "cut at " << n;
}

TEST(PngInflate, DamagedPicturesLoadAsLodePngAloneLoadsThem) {
    // A pack sprite with each byte changed, once as it comes and once with the chunk's check
    // value made right again (so that changed compressed data is decoded): asset_load_png gives
    // what LodePNG alone gives.
    kestu_test::temp_folder t;
    const bytes png =
        kestu_test::read_whole_file(std::string(KESTU_ASSET_DIR) + "/sprites/ICONS/000.png");
    ASSERT_FALSE(png.empty());
    std::size_t idat = 0, length = 0;
    // The walk starts after the 8-byte signature. A chunk is a 4-byte big-endian length, a 4-byte
    // type, n data bytes and a 4-byte check value, hence the step of 12 + n. It stops at the first
    // IDAT.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t n = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                              (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0) {
            idat = at;
            length = n;
            break;
        }
        at += 12 + n;
    }
    // Zero means no IDAT was found, as the search starts at 8.
    ASSERT_NE(idat, 0u);
    int differing = 0;
    // One counter drives two passes. Below png.size() it is a position in the file; from there on
    // it counts through the IDAT data, so i = png.size() changes the byte at idat + 8.
    for (std::size_t i = 0; i < png.size() + length; ++i) {
        bytes damaged = png;
        if (i < png.size()) {
            damaged[i] ^= 0x21;
        } else {
            damaged[idat + 8 + i - png.size()] ^= 0x21;
            // The check value is computed over the length stated in the chunk's header, which this
            // pass leaves intact.
            lodepng_chunk_generate_crc(&damaged[idat]);
        }
        const std::string path =
            t.write("damaged.png", std::string(damaged.begin(), damaged.end()));
        asset_png_image image{};
        const int result = asset_load_png(path.c_str(), &image);
        unsigned char *out = nullptr;
        unsigned w = 0, h = 0;
        LodePNGState state;
        lodepng_state_init(&state);
        // Without conversion the pixels stay in the file's own format, so they can be compared
        // below as one byte per pixel.
        state.decoder.color_convert = 0;
        const unsigned error = lodepng_decode(&out, &w, &h, &state, damaged.data(), damaged.size());
        lodepng_state_cleanup(&state);
        ASSERT_EQ(result == 0, error == 0) << "byte " << i;
        if (result == 0) {
            ASSERT_EQ(image.width, static_cast<int>(w));
            ASSERT_EQ(image.height, static_cast<int>(h));
            EXPECT_EQ(std::memcmp(image.pixels, out, std::size_t{w} * h), 0) << "byte " << i;
        } else {
            // Counts the pictures both sides refused.
            ++differing;
        }
        // Both releases also run after a failed load, which is why out starts as null and image
        // zeroed.
        std::free(out);
        asset_png_free(&image);
    }
    EXPECT_GT(differing, 0);
}

} // namespace
