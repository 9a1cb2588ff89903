#include "saved_game_fixture.h"

#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "glue_save_file.h"
#include "map_layers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kestu_test {

map_art standard_map() {
    map_art art;
    for (i16 y = 0; y < STANDARD_MAP_HEIGHT; ++y) {
        std::string row(STANDARD_MAP_WIDTH, '~');
        if (y > 0 && y < STANDARD_MAP_HEIGHT - 1) {
            row[1] = row[2] = ':';
            row[55] = row[56] = ':';
        }
        if (y >= 8 && y <= 63) {
            for (i16 x = 16; x <= 40; ++x) {
                char c = ((y / 4) % 2 == 0) ? 'g' : 'p';
                if (x >= 26 && x <= 29 && y >= 20 && y <= 23) c = 'G';
                if (x >= 32 && x <= 33 && y >= 30 && y <= 31) c = 'h';
                if (x == 36 && y >= 40 && y <= 42) c = '^';
                if (x >= 20 && x <= 23 && y >= 48 && y <= 50) c = 'P';
                row[static_cast<std::size_t>(x)] = c;
            }
        }
        art.push_back(row);
    }
    return art;
}

void write_saved_game(const std::string &folder, u16 slot) {
    ASSERT_EQ(map_width(), STANDARD_MAP_WIDTH);
    ASSERT_EQ(map_height(), STANDARD_MAP_HEIGHT);
    fake.reset();
    const auto saved_int21 = crt_int21;
    crt_int21 = [] { fake.service(); };
    dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
    ds_write16(CRT_PSP_SEGMENT, 0x0100);
    const u16 written = call_game_save_slot(slot);
    crt_int21 = saved_int21;
    ASSERT_EQ(written, 0u) << "the saved-game writer failed";
    char name[16];
    std::snprintf(name, sizeof name, "COLONY%02u.SAV", static_cast<unsigned>(slot));
    const auto file = fake.files.find(name);
    ASSERT_NE(file, fake.files.end()) << name << " was not written";
    const std::string path = folder + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    const std::size_t n = std::fwrite(file->second.data.data(), 1, file->second.data.size(), f);
    ASSERT_EQ(std::fclose(f), 0);
    ASSERT_EQ(n, file->second.data.size());
}

std::string load_game_script(u16 slot) {
    // The opening menu: "Resume a saved game" is its fourth line.
    std::string lines = "wait 2\n";
    for (int i = 0; i < 3; ++i) lines += "key Down\nwait 0.2\n";
    lines += "key Return\nwait 2\n";
    for (u16 i = 0; i < slot; ++i) lines += "key Down\nwait 0.2\n";
    // The slot, then the "loaded" message.
    lines += "key Return\nwait 2\nkey Return\nwait 3\n";
    return lines;
}

game_run_result run_game(const temp_folder &folder, const std::string &script_lines,
                         const std::string &settings) {
    const std::string script = folder.write("run.txt", script_lines);
    folder.make_folder("shots");
    const std::string out_file = folder.root + "/stdout.txt";
    const auto r = run_command(
        "cd " + shell_quote(folder.root) +
        " && env -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
        "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_OPENING=0 KESTU_GAME=" +
        shell_quote(folder.root) + " KESTU_SCRIPT=" + shell_quote(script) +
        " KESTU_SCRIPT_QUIT=1 KESTU_SHOTS=" + shell_quote(folder.root + "/shots") + " " + settings +
        " " + shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
        " </dev/null >" + shell_quote(out_file));
    // KESTU_KEEP_SHOTS naming a folder keeps the run's shots there to be looked at.
    if (const char *keep = std::getenv("KESTU_KEEP_SHOTS")) {
        std::error_code ec;
        std::filesystem::create_directories(keep, ec);
        for (const auto &e : std::filesystem::directory_iterator(folder.root + "/shots", ec))
            std::filesystem::copy_file(e.path(), std::filesystem::path(keep) / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing, ec);
    }
    return {r.status, r.err, read_file(out_file)};
}

} // namespace kestu_test
