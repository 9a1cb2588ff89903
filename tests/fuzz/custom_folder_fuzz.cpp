// The custom folder: a player's own sources that replace the game's files, built into the game's
// formats when the game opens them. The first byte of the input picks the source (a picture's
// PNG, a sprite of a sheet, a GIMP palette, a hex dump, a font's glyph grid), the rest is that
// file; the game's own file it stands beside comes from the project's asset pack. The built file
// is read to its end.
#include "fuzz_support.h"

#include "asset_convert.h"
#include "asset_pack.h"
#include "settings.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// One source of the custom folder and the game file it replaces.
struct custom_source {
    const char *game_name; // as the game opens it
    const char *file;      // in the custom folder
    const char *seed;      // the pack's own source, for the seeds
};
constexpr custom_source SOURCES[] = {
    {"LEVN0001.PIK", "LEVN0001.png", "pictures/LEVN0001.png"},
    {"CURSOR.SS", "CURSOR/000.png", "sprites/CURSOR/000.png"},
    {"OSTRELL.PAL", "OSTRELL.gpl", "palette/OSTRELL.gpl"},
    {"CYCLE.DAT", "CYCLE.DAT.hex", "palette/CYCLE.DAT.hex"},
    {"FONTTINY.FF", "FONTTINY.png", "fonts/FONTTINY.png"},
};
constexpr std::size_t SOURCE_COUNT = sizeof SOURCES / sizeof SOURCES[0];

void set_folders() {
    const std::string game = fuzz_folder() + "/game";
    std::filesystem::create_directories(game + "/custom/CURSOR");
    std::snprintf(folder_set.game, sizeof folder_set.game, "%s", game.c_str());
    std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s/custom", game.c_str());
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", KESTU_ASSET_DIR);
    folder_set.openvast[0] = '\0';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    static const bool ready = (set_folders(), true);
    (void)ready;
    if (size == 0) return 0;
    const custom_source &source = SOURCES[data[0] % SOURCE_COUNT];
    const std::string relative = std::string("game/custom/") + source.file;
    const std::string path = fuzz_write(relative.c_str(), data + 1, size - 1);
    if (std::FILE *f = asset_custom_replacement(source.game_name)) {
        char buffer[4096];
        while (std::fread(buffer, 1, sizeof buffer, f) == sizeof buffer) {
        }
        std::fclose(f);
    }
    std::remove(path.c_str());
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    for (std::size_t i = 0; i < SOURCE_COUNT; ++i) {
        fuzz_bytes file = fuzz_read(std::string(KESTU_ASSET_DIR) + "/" + SOURCES[i].seed);
        if (file.empty()) continue;
        file.insert(file.begin(), static_cast<u8>(i));
        out.push_back(file);
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {std::string("\x89PNG\r\n\x1A\n", 8),
           "IHDR",
           "PLTE",
           "tRNS",
           "IDAT",
           "IEND",
           "GIMP Palette\n",
           "Name: ",
           "Columns: ",
           "\n#"};
}
