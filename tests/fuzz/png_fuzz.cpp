// The asset pack's PNG files: decoding, and the conversion to palette indices both ways. The
// decoding gives what LodePNG alone gives (the pack's quick path, png_inflate.h, changes no
// result).
#include "fuzz_support.h"

#include "asset_pack.h"

#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// LodePNG alone as asset_load_png uses it: 0 with the pixels, or an error.
unsigned lodepng_alone(const std::uint8_t *data, std::size_t size, unsigned char **out, unsigned *w,
                       unsigned *h) {
    LodePNGState state;
    lodepng_state_init(&state);
    unsigned error = lodepng_inspect(w, h, &state, data, size);
    // The header alone gives the size, so an oversized picture is refused before its pixels are
    // decoded. The 1000 only has to be nonzero: the caller compares success or failure, not codes.
    if (error == 0 && (*w > ASSET_PNG_SIDE_MAX || *h > ASSET_PNG_SIDE_MAX)) error = 1000;
    if (error == 0) {
        const LodePNGColorMode &mode = state.info_png.color;
        // An 8-bit palette picture keeps one index byte per pixel; any other becomes four-byte
        // RGBA, which is where the comparison's factor of 1 or 4 comes from.
        if (mode.colortype == LCT_PALETTE && mode.bitdepth == 8) {
            state.decoder.color_convert = 0;
        } else {
            state.info_raw.colortype = LCT_RGBA;
            state.info_raw.bitdepth = 8;
        }
        error = lodepng_decode(out, w, h, &state, data, size);
    }
    lodepng_state_cleanup(&state);
    return error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    const std::string path = fuzz_write("fuzz.png", data, size);
    asset_png_image image{};
    const int result = asset_load_png(path.c_str(), &image);
    unsigned char *alone = nullptr;
    unsigned w = 0, h = 0;
    const unsigned error = lodepng_alone(data, size, &alone, &w, &h);
    // Both must accept or both refuse. The pixels are compared only after the sizes agree, so
    // 320x200 compares 64000 bytes when paletted and 256000 otherwise.
    if ((result == 0) != (error == 0) ||
        (result == 0 &&
         (image.width != static_cast<i32>(w) || image.height != static_cast<i32>(h) ||
          std::memcmp(image.pixels, alone, std::size_t{w} * h * (image.paletted ? 1 : 4)) != 0))) {
        std::fprintf(stderr, "png: decoded otherwise than by LodePNG alone\n");
        std::abort();
    }
    // Freed before the early return so that refused inputs do not leak; a null pointer is harmless
    // here.
    std::free(alone);
    if (result != 0) return 0;
    u8 palette[768];
    // Components stay within 0 to 63. The colours repeat every 64 entries, so the conversions also
    // meet duplicates: entry 0 is 0, 7, 14, and so is entry 64.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<u8>((i * 7) & 63);
    std::free(asset_to_indices(&image, palette, 253));
    std::free(asset_remap_palette(&image, palette, 253));
    asset_png_free(&image);
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    for (const char *name : {"/pictures/LEVN0001.png", "/sprites/CURSOR/000.png"}) {
        fuzz_bytes png = fuzz_read(std::string(KESTU_ASSET_DIR) + name);
        if (!png.empty()) out.push_back(png);
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {std::string("\x89PNG\r\n\x1A\n", 8), "IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
}
