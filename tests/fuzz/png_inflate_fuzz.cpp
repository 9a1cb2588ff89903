// The asset pack's deflate decoder against LodePNG's: a raw deflate stream that png_inflate
// decodes, LodePNG decodes to the same bytes (whatever png_inflate refuses, asset_load_png
// decodes again with LodePNG alone).
#include "fuzz_support.h"
#include "pack_tools.h"

#include "png_inflate.h"

#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    LodePNGDecompressSettings settings;
    lodepng_decompress_settings_init(&settings);
    const png_inflate_limit limit = {1u << 20};
    settings.custom_context = &limit;
    unsigned char *ours = nullptr;
    std::size_t ours_size = 0;
    if (png_inflate(&ours, &ours_size, data, size, &settings) == 0) {
        unsigned char *theirs = nullptr;
        std::size_t theirs_size = 0;
        const unsigned error = lodepng_inflate(&theirs, &theirs_size, data, size,
                                               &lodepng_default_decompress_settings);
        if (error != 0 || theirs_size != ours_size ||
            (ours_size && std::memcmp(ours, theirs, ours_size) != 0)) {
            std::fprintf(stderr, "png inflate: a stream decoded otherwise than by LodePNG\n");
            std::abort();
        }
        std::free(theirs);
    }
    std::free(ours);
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    // The compressed data of two pack pictures (without the zlib header and check value) and
    // a stream of each block type.
    for (const char *name : {"/pictures/LEVN0001.png", "/sprites/CURSOR/000.png"}) {
        const fuzz_bytes stream =
            kestu_test::png_deflate_stream(fuzz_read(std::string(KESTU_ASSET_DIR) + name));
        if (!stream.empty()) out.push_back(stream);
    }
    fuzz_bytes sample(3000);
    for (std::size_t i = 0; i < sample.size(); ++i)
        sample[i] = static_cast<std::uint8_t>(i % 5 == 0 ? i * 31 : i % 13);
    for (unsigned type = 0; type < 3; ++type) {
        LodePNGCompressSettings settings;
        lodepng_compress_settings_init(&settings);
        settings.btype = type;
        unsigned char *stream = nullptr;
        std::size_t size = 0;
        if (lodepng_deflate(&stream, &size, sample.data(), sample.size(), &settings) == 0)
            out.emplace_back(stream, stream + size);
        std::free(stream);
    }
}
