#include "saved_game_fixture.h"

#include "crt_data.h"
#include "crt_fixture.h"
#include "dispatch.h"
#include "game_header.h"
#include "glue_save_file.h"
#include "map_layers.h"
#include "unit_actions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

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
    u16 written;
    {
        const scoped_value int21(crt_int21, [] { fake.service(); });
        const scoped_dispatch_table table;
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        ds_write16(CRT_PSP_SEGMENT, 0x0100);
        written = call_game_save_slot(slot);
    }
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
    // Every scripted game audits the text boxes' slots: a box that shows a slot its caller did
    // not set ends the run with status 1 (script.h).
    const std::string script = folder.write("run.txt", "audit slots\n" + script_lines);
    folder.make_folder("shots");
    const std::string out_file = folder.root + "/stdout.txt";
    // The seed comes before the test's settings, which may give another. Without it the game
    // would seed its random numbers from the host's time of day at boot, and a game played on
    // after the load (an end of turn, the other nations' moves) would go its own way each run.
    const auto r = run_command(
        "cd " + shell_quote(folder.root) +
        " && env -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
        "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_OPENING=0 KESTU_SEED=1 "
        "KESTU_GAME=" +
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

// --- Reading saved games back, shots ---

void read_saved_game(const std::string &folder, u16 slot) {
    char name[16];
    std::snprintf(name, sizeof name, "COLONY%02u.SAV", static_cast<unsigned>(slot));
    const std::string path = folder + "/" + name;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path << " was not written";
    std::vector<u8> data;
    u8 buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        data.insert(data.end(), buffer, buffer + n);
    std::fclose(f);
    fake.reset();
    fake.files[name].data = data;
    u16 loaded;
    {
        const scoped_value int21(crt_int21, [] { fake.service(); });
        const scoped_dispatch_table table;
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        ds_write16(CRT_PSP_SEGMENT, 0x0100);
        stack_frame text(16);
        for (u16 i = 0; i < 16; ++i) ds_write8(text.at(i), static_cast<u8>(name[i]));
        loaded = call_game_load_file(text.at());
    }
    ASSERT_EQ(loaded, 0u) << "the saved-game loader refused " << path;
}

void standard_world(world_builder &world, u8 human) {
    world.reset(human);
    world.map(standard_map());
    map_art regions;
    for (const std::string &row : standard_map()) {
        std::string r;
        for (const char ch : row) r += (ch == '~' || ch == ':') ? '1' : '2';
        regions.push_back(r);
    }
    world.regions(regions);
    // The visibility layer's bit n is nation n's.
    world.visibility(
        map_art(STANDARD_MAP_HEIGHT, std::string(STANDARD_MAP_WIDTH, "1248"[human & 3])));
    game_header_set_difficulty(2);
    player_set_flags(human, static_cast<u8>(player_flags(human) | PLAYER_FLAG_LANDFALL));
    ds_write8(GAME_HEADER + 2, 0); // the state flags: no tutorial tips
}

std::string save_game_script(u16 slot, const std::string &dialog_shot) {
    // The GAME menu pulled down from its title and "Save Game", its fifth line, chosen on the
    // release; the slot's line in the save dialog.
    std::string lines = "press 12 3\nwait 0.5\nmove 40 40\nwait 0.3\nmove 40 62\nwait 0.5\n"
                        "release 40 62\nwait 1\n";
    if (!dialog_shot.empty()) lines += "shot " + dialog_shot + "\n";
    for (u16 i = 0; i < slot; ++i) lines += "key Down\n";
    return lines + "key Return\nwait 1\nkey Return\nwait 1\n";
}

int shots_differing(const bmp_image &a, const bmp_image &b, const shot_region &r) {
    int n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += a.index[static_cast<std::size_t>(y * a.width + x)] !=
                 b.index[static_cast<std::size_t>(y * b.width + x)];
    return n;
}

bmp_image read_shot(const temp_folder &folder, const std::string &name) {
    bmp_image image;
    std::string why;
    EXPECT_TRUE(read_bmp(folder.path("shots/" + name + ".bmp"), image, why)) << name << ": " << why;
    return image;
}

bool new_game_session::shot(const std::string &name, bmp_image &image) const {
    image = read_shot(folder, name);
    const bool ok = image.width > 0 && !image.index.empty();
    if (!ok) ADD_FAILURE() << "the program said: " << err;
    return ok;
}

std::map<std::string, bmp_image> read_shots(const temp_folder &folder,
                                            const std::vector<std::string> &names) {
    std::map<std::string, bmp_image> shots;
    for (const std::string &name : names) {
        std::string why;
        EXPECT_TRUE(read_bmp(folder.path("shots/" + name + ".bmp"), shots[name], why))
            << name << ": " << why;
    }
    return shots;
}

int shot_changed(const bmp_image &a, const bmp_image &b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1 && y < a.height && y < b.height; ++y)
        for (int x = x0; x < x1 && x < a.width && x < b.width; ++x)
            if (a.rgb(x, y) != b.rgb(x, y)) ++n;
    return n;
}

} // namespace kestu_test
