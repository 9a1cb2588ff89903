// The asset pack's PNG files: decoding, and the conversion to palette indices both ways.
#include "fuzz_support.h"

#include "asset_pack.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    const std::string path = fuzz_write("fuzz.png", data, size);
    asset_png_image image{};
    if (asset_load_png(path.c_str(), &image) != 0) return 0;
    u8 palette[768];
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
