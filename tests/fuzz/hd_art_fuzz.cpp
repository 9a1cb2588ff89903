// The host's own pictures: HD art (hd_art_load: found in the custom folder's hd/, decoded and
// resampled to the drawn size at the HD scale) and the custom folder's sidebar pictures
// (sidebar/NAME.png, decoded into a texture of a software renderer). Art that loads has the
// drawn size and every one of its pixels is read; a sidebar texture has the file's sides.
// The input: byte 0 bit 0 the sidebar, else HD art; byte 1 and 2 the drawn width and height
// (1 to 64); byte 3 the scale (2 to 4); the rest the PNG file.
#include "fuzz_support.h"

#include "asset_pack.h"
#include "hd_art.h"
#include "hd_target.h"
#include "present.h"
#include "settings.h"

#include <SDL.h>
#include <lodepng.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "hd art: %s\n", what);
    std::abort();
}

const std::string &custom_folder() {
    static const std::string folder = [] {
        const std::string f = fuzz_folder() + "/custom";
        std::filesystem::create_directories(f + "/hd");
        std::filesystem::create_directories(f + "/sidebar");
        return f;
    }();
    return folder;
}

SDL_Renderer *software_renderer() {
    static SDL_Renderer *renderer = [] {
        SDL_Surface *target =
            SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
        return target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    }();
    return renderer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    if (size < 4) return 0;
    const std::string &custom = custom_folder();
    std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s", custom.c_str());
    const bool sidebar = data[0] & 1;
    const int width = data[1] % 64 + 1, height = data[2] % 64 + 1, scale = data[3] % 3 + 2;
    const std::string path = custom + (sidebar ? "/sidebar/MAP.png" : "/hd/FUZZ.png");
    if (std::FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size > 4) std::fwrite(data + 4, 1, size - 4, f);
        std::fclose(f);
    }
    if (sidebar) {
        SDL_Renderer *renderer = software_renderer();
        if (!renderer) fail("no software renderer");
        int w = -1, h = -1;
        SDL_Texture *t = present_sidebar_load(renderer, path.c_str(), &w, &h);
        if (t) {
            int tw = 0, th = 0;
            SDL_QueryTexture(t, nullptr, nullptr, &tw, &th);
            if (tw != w || th != h || w < 1 || h < 1)
                fail("a sidebar of other sides than its file");
            SDL_RenderCopy(renderer, t, nullptr, nullptr);
            SDL_DestroyTexture(t);
        } else if (w != 0 || h != 0) {
            fail("a refused sidebar has sides");
        }
        return 0;
    }
    hd_scale = scale;
    hd_scale_squared = scale * scale;
    hd_art_image *art = hd_art_load("FUZZ.png", width, height);
    if (art) {
        if (art->width != width || art->height != height) fail("art of another size");
        // Every pixel of the art is read (the sanitizers watch the block's bounds).
        u32 all = 0;
        const std::size_t count = static_cast<std::size_t>(width) * height * scale * scale;
        for (std::size_t i = 0; i < count; ++i) all |= art->pixels[i];
        volatile u32 seen = all;
        (void)seen;
        hd_art_free(art);
    }
    hd_scale = hd_scale_squared = 0;
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    // The asset pack's own pictures and sprites, and RGBA art the project's PNG writer makes: a
    // gradient with soft alpha at the drawn size and at another size.
    std::vector<fuzz_bytes> files;
    for (const char *name : {"/pictures/LEVN0001.png", "/sprites/CURSOR/000.png"}) {
        fuzz_bytes png = fuzz_read(std::string(KESTU_ASSET_DIR) + name);
        if (!png.empty()) files.push_back(png);
    }
    for (const auto &[w, h] : {std::pair<unsigned, unsigned>{32, 32}, {45, 20}}) {
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w) * h * 4);
        for (unsigned i = 0; i < w * h; ++i) {
            rgba[4 * i] = static_cast<unsigned char>(i * 7);
            rgba[4 * i + 1] = static_cast<unsigned char>(i / w * 11);
            rgba[4 * i + 2] = static_cast<unsigned char>(200);
            rgba[4 * i + 3] = static_cast<unsigned char>((i % w) * 255 / w);
        }
        unsigned char *png = nullptr;
        std::size_t png_size = 0;
        if (lodepng_encode32(&png, &png_size, rgba.data(), w, h) == 0)
            files.emplace_back(png, png + png_size);
        std::free(png);
    }
    for (const fuzz_bytes &file : files) {
        for (u8 mode : {0, 1}) {
            fuzz_bytes f = {mode, 15, 15, 0};
            f.insert(f.end(), file.begin(), file.end());
            out.push_back(f);
        }
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {std::string("\x89PNG\r\n\x1A\n", 8), "IHDR", "PLTE", "tRNS", "IDAT", "IEND"};
}
