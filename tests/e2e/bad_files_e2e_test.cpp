// Damaged files from outside, met as a new player would meet them: kestu-standalone on a game
// folder holding a cut or damaged saved game, map file, HALLFAME.DAT, NAMES.TXT or GAME.TXT.
// Each run must say what is wrong (a box of the game or one "kestu: " line), go on or end
// cleanly (no machine stop, no sanitizer report), and leave the player's other saved games as
// they were.
#include "dos_run.h"
#include "saved_game_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, CARAVEL = 13;

// The opening menu: Down presses from its first line.
constexpr int MENU_AMERICAS = 1, MENU_RESUME = 3;

std::string menu_pick(int downs) {
    std::string lines = "wait 2\n";
    for (int i = 0; i < downs; ++i) lines += "key Down\nwait 0.2\n";
    return lines + "key Return\nwait 2\n";
}

// The load dialog of the opening menu, up to the slot's choice.
std::string load_dialog_pick(int slot) {
    std::string lines = menu_pick(MENU_RESUME) + "shot dialog\n";
    for (int i = 0; i < slot; ++i) lines += "key Down\nwait 0.2\n";
    return lines + "key Return\nwait 2\n";
}

// What a clean run's standard error must not hold.
void expect_clean(const game_run_result &r) {
    EXPECT_EQ(r.err.find("kestu: stopped"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("has no C function yet"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("runtime error:"), std::string::npos) << r.err;
}

bmp_image shot(const temp_folder &t, const std::string &name) {
    return read_shot(t, name);
}

// Pixels that differ between two shots of the same size within the centre of the screen,
// where the game's boxes stand.
int centre_difference(const bmp_image &a, const bmp_image &b) {
    if (a.width != b.width || a.height != b.height || a.width < 320) return -1;
    int n = 0;
    for (int y = 40; y < 160; ++y)
        for (int x = 60; x < 260; ++x) n += a.rgb(x, y) != b.rgb(x, y);
    return n;
}

// Saved games: a good game in slot 2 beside a damaged one in slot 1.
class BadSavedGameE2E : public WorldTest {
  protected:
    std::string good_game(const temp_folder &t) {
        standard_world(world);
        world.unit(COLONIST, 0, 30, 30);
        world.unit(CARAVEL, 0, 44, 30);
        EXPECT_EQ(world_check(), "");
        write_saved_game(t.root, 2);
        return read_file(t.path("COLONY02.SAV"));
    }
};

struct bad_save_case {
    const char *name;
    // The damaged copy of the good game's bytes.
    std::string (*damage)(const std::string &good);
    // The box of LOADERROR, after which the opening menu is back; otherwise the slot reads
    // "(EMPTY)" as a missing file's would, and its choice goes back to the menu.
    bool error_box;
};

const bad_save_case bad_saves[] = {
    {"cut in its blocks", [](const std::string &g) { return g.substr(0, g.size() / 2); }, true},
    {"cut to 1,000 bytes", [](const std::string &g) { return g.substr(0, 1000); }, true},
    {"cut in its header", [](const std::string &g) { return g.substr(0, 20); }, false},
    {"a damaged signature",
     [](const std::string &g) {
         std::string d = g;
         for (std::size_t i = 0; i < 8 && i < d.size(); ++i) d[i] = static_cast<char>(~d[i]);
         return d;
     },
     false},
    {"an empty file", [](const std::string &) { return std::string(); }, false},
};

TEST_F(BadSavedGameE2E, ADamagedSaveIsRefusedAndTheGoodOneBesideItStaysAndLoads) {
    for (const bad_save_case &c : bad_saves) {
        SCOPED_TRACE(c.name);
        temp_folder t;
        const std::string good = good_game(t);
        ASSERT_FALSE(good.empty());
        t.write("COLONY01.SAV", c.damage(good));

        // The damaged slot is chosen; then, when the menu is back, the good one.
        const std::string pick_bad =
            "wait 2\nshot menu\n" + load_dialog_pick(1) +
            (c.error_box ? "shot box\nkey Return\nwait 2\nshot back\n" : "shot back\n");
        const std::string pick_good = load_game_script(2) + "shot map\nwait 1\n";
        const auto r = run_game(t, pick_bad + pick_good);
        expect_clean(r);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(read_file(t.path("COLONY02.SAV")), good) << "the good saved game was changed";
        if (c.error_box) {
            // The box stands over the dialog, and after it the opening menu is back as it was.
            EXPECT_GT(centre_difference(shot(t, "dialog"), shot(t, "box")), 500);
            EXPECT_EQ(centre_difference(shot(t, "menu"), shot(t, "back")), 0);
        } else {
            // The damaged slot looks like an empty one: the dialog equals that of a folder
            // without the file.
            temp_folder plain;
            plain.write("COLONY02.SAV", good);
            const auto p = run_game(plain, menu_pick(MENU_RESUME) + "shot dialog\n");
            EXPECT_EQ(p.status, 0) << p.err;
            EXPECT_EQ(centre_difference(shot(t, "dialog"), shot(plain, "dialog")), 0);
        }
        // The good game loaded in the same run and its map screen was shot.
        EXPECT_EQ(shot(t, "map").width, 320);
    }
}

// The same cut file chosen with "Load Game" from the map screen's game menu: the box, then the
// game that was running goes on as it was. A save made afterwards equals one made without the
// failed load.
TEST_F(BadSavedGameE2E, ACutSaveLoadedFromTheRunningGameLeavesItPlaying) {
    temp_folder t;
    const std::string good = good_game(t);
    ASSERT_FALSE(good.empty());
    t.write("COLONY01.SAV", good.substr(0, good.size() / 2));
    // The game menu from the keyboard; "Load Game" is its sixth line; slot 1 in the dialog.
    const std::string failed_load = "down Alt_L\nkey g\nup Alt_L\nwait 1\n" +
                                    std::string("key Down\nwait 0.2\n") + "key Down\nwait 0.2\n" +
                                    "key Down\nwait 0.2\nkey Down\nwait 0.2\nkey Down\nwait 0.2\n" +
                                    "key Return\nwait 2\nshot dialog\nkey Down\nwait 0.2\n" +
                                    "key Return\nwait 2\nshot box\nkey Return\nwait 2\n";
    const auto r = run_game(t, load_game_script(2) + "shot before\n" + failed_load +
                                   "shot after\n" + save_game_script(4) + "wait 1\n");
    expect_clean(r);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_GT(centre_difference(shot(t, "dialog"), shot(t, "box")), 500);
    // The map screen as it was, but for the active unit's blink (one 16 x 16 tile).
    EXPECT_LE(centre_difference(shot(t, "before"), shot(t, "after")), 256);
    const std::string after = read_file(t.path("COLONY04.SAV"));
    ASSERT_FALSE(after.empty()) << "the game did not go on to be saved";

    temp_folder control;
    control.write("COLONY02.SAV", good);
    const auto c = run_game(control, load_game_script(2) + save_game_script(4) + "wait 1\n");
    EXPECT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(after, read_file(control.path("COLONY04.SAV")));
}

// Files of the game folder read at start or from the menu.
struct bad_file_case {
    const char *name;
    const char *file;
    std::string bytes;
    std::string script;
    int status;
    // The one line that says what is wrong.
    const char *line;
    // A shot that must differ from the opening menu in the centre ("" none).
    const char *page;
};

std::string map_file(u16 width, u16 height, u16 version, std::size_t layer_bytes) {
    std::string f = {static_cast<char>(width & 0xFF),   static_cast<char>(width >> 8),
                     static_cast<char>(height & 0xFF),  static_cast<char>(height >> 8),
                     static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)};
    return f + std::string(layer_bytes, '\x01');
}

// "New game, the AMERICAS", "Editor map", the first map file, then the settings screens.
std::string map_script() {
    std::string lines = menu_pick(MENU_AMERICAS) + "key Down\nwait 0.2\nkey Return\nwait 2\n" +
                        "key Return\nwait 2\n";
    for (int i = 0; i < 8; ++i) lines += "key Return\nwait 2\n";
    return lines + "wait 10\n";
}

std::string hall_script() {
    return "wait 2\nshot menu\nkey Up\nwait 0.2\nkey Return\nwait 3\nshot hall\n"
           "key Return\nwait 2\nkey Escape\nwait 1\n";
}

std::string text_of(const char *name) {
    return read_file(std::string(KESTU_TEST_SOURCE_DIR) + "/src/platform/assets/game_text/" + name);
}

std::vector<bad_file_case> bad_files() {
    const std::string names = text_of("NAMES.TXT"), game = text_of("GAME.TXT");
    const std::string at_menu = "wait 2\nshot menu\nkey Escape\nwait 1\n";
    return {
        {"NAMES.TXT without its sections", "NAMES.TXT", names.substr(0, names.find("\n@")), at_menu,
         0, "kestu: NAMES.TXT has no section SEASONS where it is read", ""},
        {"NAMES.TXT cut in the middle", "NAMES.TXT", names.substr(0, names.size() / 2), at_menu, 0,
         "kestu: NAMES.TXT has no section ", ""},
        // Without its opening menu the game ends at once: the script only waits for that end.
        {"GAME.TXT cut before the menu", "GAME.TXT", game.substr(0, game.find("@BEGINMENU")),
         "wait 5\n", 0, "kestu: GAME.TXT has no section BEGINMENU", ""},
        {"a map file cut in its terrain", "BROKEN.MP", map_file(58, 72, 4, 100), map_script(), 1,
         "kestu: the map file BROKEN.MP cannot be played: it is cut short", ""},
        {"a map file of another version", "BROKEN.MP", map_file(58, 72, 9, 3 * 58 * 72),
         map_script(), 1, "kestu: the map file BROKEN.MP cannot be played: it is of another", ""},
        {"a map file cut in its header", "BROKEN.MP", std::string("\x3a\x00\x48", 3), map_script(),
         1, "kestu: the map file BROKEN.MP cannot be played: ", ""},
        {"HALLFAME.DAT cut short", "HALLFAME.DAT", std::string(50, '\x07'), hall_script(), 0,
         "kestu: HALLFAME.DAT is damaged (cut short)", "hall"},
        {"HALLFAME.DAT of nonsense", "HALLFAME.DAT", std::string(210, '\x7f'), hall_script(), 0,
         "kestu: HALLFAME.DAT is damaged; 5 of its places were cleared", "hall"},
    };
}

TEST(BadFilesE2E, ADamagedFileOfTheGameFolderIsSaidInOneLineAndTheRunEndsCleanly) {
    for (const bad_file_case &c : bad_files()) {
        SCOPED_TRACE(c.name);
        temp_folder t;
        t.write(c.file, c.bytes);
        // Another saved game of the player's, which nothing may touch.
        const std::string other(3000, '\x5a');
        t.write("COLONY03.SAV", other);
        const auto r = run_game(t, c.script);
        expect_clean(r);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        std::size_t lines = 0;
        for (std::size_t at = r.err.find("kestu: "); at != std::string::npos;
             at = r.err.find("kestu: ", at + 1))
            lines += r.err.compare(at, 17, "kestu: no sound d") != 0;
        EXPECT_EQ(lines, 1u) << "one line, not a flood: " << r.err;
        EXPECT_EQ(read_file(t.path("COLONY03.SAV")), other);
        if (c.page[0] != '\0') {
            EXPECT_GT(centre_difference(shot(t, "menu"), shot(t, c.page)), 500);
        }
    }
}

} // namespace
