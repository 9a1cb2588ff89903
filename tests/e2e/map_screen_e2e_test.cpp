// The map screen of a new game played by kestu-standalone under the script runner and the
// virtual clock, in the classic layout and in the wide map mode: the Alt tap, the zoom keys, the
// stack box, a move with its slide, short and long presses, the right button and a resize of
// the window. The shots are checked by regions and the data segment in the memory dump at the
// end.
//
// The world is the same every run (a fixed seed and the virtual clock): the human power's
// caravel starts at (52, 28) with a soldier and a pioneer aboard. Colours are not named: the
// ship's colours are those of its tile at the start that the rest of the view does not use.
#include "dos_run.h"
#include "headless_script.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>

namespace {

using kestu_test::bmp_image;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::shot_region;
using kestu_test::temp_folder;

constexpr std::size_t DATA_SEGMENT_AT = 0x1C6A * 16;
constexpr int UNIT_TABLE = 0x3144, UNIT_SIZE = 28;
constexpr int SHIP_X = 52, SHIP_Y = 28;

// From the opening menu through the new game's settings, the voyage and the first advisor
// hint to the map screen, waiting for the first order.
std::string to_the_map() {
    std::string lines;
    for (int i = 0; i < 10; ++i) lines += "wait 2\nkey Return\n";
    return lines + "wait 5\n";
}

// count shots of name1 .. nameN, spaced so that the selected unit's blink shows both phases.
std::string shots(const std::string &name, int count) {
    std::string lines;
    for (int i = 1; i <= count; ++i)
        lines +=
            (i > 1 ? "wait 0.25\n" : "") + std::string("shot ") + name + std::to_string(i) + "\n";
    return lines;
}

class map_run {
  public:
    // Runs the whole program with the script after to_the_map() (and the slot audit, script.h);
    // the settings pick the layout.
    map_run(const std::string &settings, const std::string &script) {
        t.make_folder("shots");
        const std::string script_path = t.write("run.txt", "audit slots\n" + to_the_map() + script);
        const std::string out_path = t.path("stdout.txt");
        result = run_command(
            "cd " + shell_quote(t.root) +
            " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST -u KESTU_SCREEN "
            "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 "
            "KESTU_OPENING=0 KESTU_SEED=1 KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
            shell_quote(script_path) + " KESTU_SHOTS=" + shell_quote(t.path("shots")) +
            " KESTU_DUMP_MEMORY=" + shell_quote(t.path("memory.bin")) + " " + settings + " " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
            " </dev/null >" + shell_quote(out_path));
        out = kestu_test::read_file(out_path);
        memory = kestu_test::read_file(t.path("memory.bin"));
    }

    bmp_image shot(const std::string &name) const {
        bmp_image image;
        std::string why;
        EXPECT_TRUE(kestu_test::read_bmp(t.path("shots/" + name + ".bmp"), image, why))
            << name << ": " << why;
        EXPECT_EQ(image.bits, 8) << name;
        return image;
    }
    int ds16(int offset) const {
        const std::size_t at = DATA_SEGMENT_AT + static_cast<std::size_t>(offset);
        if (memory.size() < at + 2) return -99999;
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(memory[at]) |
                                         static_cast<std::uint8_t>(memory[at + 1]) << 8);
    }
    // The BIOS keyboard flags at 0040:0017h (bit 3 Alt), -1 without a dump.
    int bios_keyboard_flags() const {
        return memory.size() > 0x417 ? static_cast<std::uint8_t>(memory[0x417]) : -1;
    }
    int unit_byte(int unit, int field) const {
        const std::size_t at = DATA_SEGMENT_AT + UNIT_TABLE + UNIT_SIZE * unit + field;
        return memory.size() > at ? static_cast<std::uint8_t>(memory[at]) : -1;
    }

    temp_folder t;
    kestu_test::run_result result{};
    std::string out, memory;
};

// The colours of the tile that no other pixel of the view has.
std::set<std::uint8_t> colours_only_in(const bmp_image &image, const shot_region &tile,
                                       const shot_region &view) {
    std::set<std::uint8_t> found = kestu_test::region_colours(image, tile);
    for (int y = view.y; y < view.y + view.height && y < image.height; ++y)
        for (int x = view.x; x < view.x + view.width && x < image.width; ++x) {
            const bool in_tile =
                x >= tile.x && x < tile.x + tile.width && y >= tile.y && y < tile.y + tile.height;
            if (!in_tile) found.erase(image.index[static_cast<std::size_t>(y) * image.width + x]);
        }
    return found;
}

// How many pixels of the region have one of the colours.
int count_of(const bmp_image &image, const shot_region &r, const std::set<std::uint8_t> &colours) {
    int n = 0;
    for (std::uint8_t c : colours) n += kestu_test::region_count(image, r, c);
    return n;
}

// The share of the region's pixels that equal those of the other image's region shifted by dx.
double same_share(const bmp_image &a, const bmp_image &b, const shot_region &r, int dx = 0) {
    int same = 0, all = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const int bx = x + dx;
            if (x >= a.width || y >= a.height || bx < 0 || bx >= b.width || y >= b.height) continue;
            ++all;
            same += a.index[static_cast<std::size_t>(y) * a.width + x] ==
                    b.index[static_cast<std::size_t>(y) * b.width + bx];
        }
    return all ? static_cast<double>(same) / all : 0.0;
}

// The share of the region's pixels equal to the pixel p columns to the right: 1 when the tiles
// there repeat every p pixels (a view of unexplored tiles shows its tile size so).
double repeats_every(const bmp_image &image, const shot_region &r, int p) {
    return same_share(image, image, r, p);
}

// The tile size of a region of unexplored tiles: the period among 12, 14 and 16 pixels with
// which the region repeats best, 0 when none repeats nine pixels in ten.
int tile_size(const bmp_image &image, const shot_region &r) {
    int best = 0;
    double best_share = 0.9;
    for (int p : {12, 14, 16}) {
        const double share = repeats_every(image, r, p);
        if (share > best_share) {
            best = p;
            best_share = share;
        }
    }
    return best;
}

// The ship's left column in a shot (its colours' leftmost pixel in the map view), -1 without.
int ship_left(const bmp_image &image, const shot_region &view, const std::set<std::uint8_t> &ship) {
    for (int x = view.x; x < view.x + view.width && x < image.width; ++x)
        for (int y = view.y; y < view.y + view.height && y < image.height; ++y)
            if (ship.count(image.index[static_cast<std::size_t>(y) * image.width + x])) return x;
    return -1;
}

// The region's pixels with the ship's colours, the most over the shots name1 .. nameN (the
// selected unit blinks).
int ship_pixels(const map_run &run, const std::string &name, int count, const shot_region &tile,
                const std::set<std::uint8_t> &ship) {
    int most = 0;
    for (int i = 1; i <= count; ++i)
        most = std::max(most, count_of(run.shot(name + std::to_string(i)), tile, ship));
    return most;
}

// The ship's own colours: found in its tile and nowhere else in the view, from the first of
// the four start shots that shows it (the selected unit blinks).
std::set<std::uint8_t> ship_colours(const map_run &run, const shot_region &tile,
                                    const shot_region &view) {
    std::set<std::uint8_t> ship;
    for (int i = 1; i <= 4 && ship.empty(); ++i)
        ship = colours_only_in(run.shot("start" + std::to_string(i)), tile, view);
    return ship;
}

shot_region tile_at(int x, int y, int first_x, int first_y, int size = 16) {
    return {(x - first_x) * size, 8 + (y - first_y) * size, size, size};
}

// The classic 320 x 200 screen. First tile (42, 22): the ship's tile at (160, 104).
TEST(MapScreenE2E, ClassicLayoutMenusZoomStackMoveAndPresses) {
    const std::string script =
        shots("start", 4) +
        // The Alt key tapped alone pulls the first menu down; Escape closes it.
        "down Alt_L\nwait 0.3\nup Alt_L\nwait 1\nshot menu\nkey Escape\nwait 1\nshot closed\n"
        // Zoom out (X) and in again (Z).
        "key x\nwait 1\n" +
        shots("zoomed", 3) + "key z\nwait 1\n" + shots("unzoomed", 3) +
        // A click on the ship's stack: the box lists its three units; Return takes the first.
        "click 165 110\nwait 1\nshot stack\nkey Return\nwait 1\n"
        // The ship sails one tile west, sliding a pixel a step.
        "key Left\nshot slide1\nwait 0.1\nshot slide2\nwait 1\n" +
        shots("moved", 4) +
        // A short click on an empty tile centres the view there: tile (46, 28), first x 39.
        "click 70 110\nwait 1\n" + shots("centred", 4) +
        // A long press on tile (47, 30) shows the go-to pointer; its release gives go-to orders.
        "pointer before\npress 133 141\nwait 2\npointer held\nrelease 133 141\nwait 0.3\n";
    const map_run run("KESTU_RESIZABLE=0", script);
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    const shot_region view{0, 8, 240, 192};
    const shot_region ship_tile = tile_at(SHIP_X, SHIP_Y, 42, 22);
    const bmp_image start = run.shot("start1");
    ASSERT_EQ(start.width, 320);
    ASSERT_EQ(start.height, 200);
    const std::set<std::uint8_t> ship = ship_colours(run, ship_tile, view);
    ASSERT_FALSE(ship.empty());
    // The first unit of the game blinks: some shots show it, some do not.
    int shown = 0;
    for (int i = 1; i <= 4; ++i)
        shown += count_of(run.shot("start" + std::to_string(i)), ship_tile, ship) > 0;
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 4) << "the selected unit does not blink";

    // The menu: the screen below the left of the bar changed, and came back when it closed.
    const shot_region under_menu{12, 12, 100, 80};
    EXPECT_LT(same_share(run.shot("menu"), start, under_menu), 0.2);
    EXPECT_GT(same_share(run.shot("closed"), start, under_menu), 0.95);

    // Zoom: tiles of 8 pixels show the ship at a quarter of its size; zooming in restores it.
    const int full = ship_pixels(run, "start", 4, ship_tile, ship);
    const int zoomed = ship_pixels(run, "zoomed", 3, view, ship);
    EXPECT_GT(zoomed, 0);
    EXPECT_LT(zoomed * 2, full);
    EXPECT_EQ(ship_pixels(run, "unzoomed", 3, ship_tile, ship), full);

    // The stack box: the ship's icon is drawn in the box, away from the ship's tile.
    const bmp_image stack = run.shot("stack");
    EXPECT_GT(count_of(stack, {0, 8, 150, 96}, ship), 0);
    EXPECT_LT(same_share(stack, start, {80, 70, 140, 60}), 0.5);

    // The slide: the ship is caught between the two tiles (it starts at 160 and ends at 144).
    const shot_region row_of_ship{0, ship_tile.y, 240, 16};
    int left0 = -1;
    for (int i = 1; i <= 4 && left0 < 0; ++i)
        left0 = ship_left(run.shot("start" + std::to_string(i)), row_of_ship, ship);
    ASSERT_GE(left0, 0);
    bool between = false;
    for (const char *name : {"slide1", "slide2"}) {
        const int left = ship_left(run.shot(name), row_of_ship, ship);
        between = between || (left > left0 - 16 && left < left0);
    }
    EXPECT_TRUE(between) << "the ship started at x " << left0;
    // Moved: on the new tile in some shot (it blinks), never again on the old one.
    const shot_region new_tile = tile_at(SHIP_X - 1, SHIP_Y, 42, 22);
    EXPECT_EQ(ship_pixels(run, "moved", 4, new_tile, ship), full);
    EXPECT_EQ(ship_pixels(run, "moved", 4, ship_tile, ship), 0);

    // The short click centred the view three tiles further west: the map moved 48 pixels right.
    EXPECT_GT(same_share(run.shot("centred1"), run.shot("moved1"), {48, 8, 192, 192}, -48), 0.95);
    EXPECT_EQ(ship_pixels(run, "centred", 4, tile_at(SHIP_X - 1, SHIP_Y, 39, 22), ship), full);

    // The long press: the go-to pointer while held, then go-to orders to the tile.
    const auto image_hash = [&](const std::string &name) {
        const auto at = run.out.find("pointer " + name + ":");
        const auto hash = at == std::string::npos ? at : run.out.find(" image ", at);
        return hash == std::string::npos ? std::string() : run.out.substr(hash + 7, 8);
    };
    EXPECT_FALSE(image_hash("before").empty()) << run.out;
    EXPECT_NE(image_hash("held"), image_hash("before")) << run.out;

    // The data segment at the end: move mode, the ship selected with go-to orders to (47, 30).
    EXPECT_EQ(run.ds16(0x5390), 0);
    EXPECT_EQ(run.ds16(0x5392), 0);
    EXPECT_EQ(run.ds16(0x8328), 39);
    EXPECT_EQ(run.unit_byte(0, 2), 13) << "the caravel";
    EXPECT_EQ(run.unit_byte(0, 8), 3);
    EXPECT_EQ(run.unit_byte(0, 9), 47);
    EXPECT_EQ(run.unit_byte(0, 10), 30);
}

// The line key Alt_L is a person's tap of Alt alone: the first menu comes down, and the key
// after it (Left) acts in the menu, not on the map, so the ship stays where it is.
TEST(MapScreenE2E, KeyAltAloneOpensTheFirstMenuAndTheNextKeyStaysInIt) {
    const std::string script = shots("start", 4) +
                               "key Alt_L\nwait 1\nshot menu\nkey Left\nwait 1\nkey Escape\n"
                               "wait 1\nshot closed\n";
    const map_run run("KESTU_RESIZABLE=0", script);
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    const bmp_image start = run.shot("start1");
    const shot_region under_menu{12, 12, 100, 80};
    EXPECT_LT(same_share(run.shot("menu"), start, under_menu), 0.2) << "no menu came down";
    EXPECT_GT(same_share(run.shot("closed"), start, under_menu), 0.95);
    // The caravel (unit 0) has not moved, and no Alt is left held in the BIOS flags.
    EXPECT_EQ(run.unit_byte(0, 0), SHIP_X);
    EXPECT_EQ(run.unit_byte(0, 1), SHIP_Y);
    EXPECT_EQ(run.bios_keyboard_flags() & 0x08, 0);
}

// The wide map mode in a 1440 x 960 window: planes of 480 x 320, the side panel at x 400. The
// view's first tile is (32, 18): the ship's tile at (320, 168).
TEST(MapScreenE2E, WideModeZoomStepsStackMoveResizeAndViewMode) {
    const std::string script =
        shots("start", 4) +
        "down Alt_L\nwait 0.3\nup Alt_L\nwait 1\nshot menu\nkey Escape\nwait 1\n"
        // Zoom out twice (tiles of 14 and 12 pixels) and in twice (back to 16).
        "key x\nwait 1\nshot zoom14\nkey x\nwait 1\nshot zoom12\nkey z\nwait 1\nkey z\nwait 1\n"
        "shot zoom16\n"
        // The stack box, cancelled with Escape.
        "click 327 175\nwait 1\nshot stack\nkey Escape\nwait 1\n"
        "key Left\nwait 1\n" +
        shots("moved", 4) +
        // The window shrinks to 1200 x 720: planes of 400 x 240, the panel at x 320.
        "screen 400x240\nwait 2\n" + shots("resized", 3) +
        // The right button switches to view mode.
        "click 100 100 right\nwait 1\n";
    const map_run run("KESTU_WINDOW=1440x960", script);
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    const shot_region view{0, 8, 400, 312};
    const bmp_image start = run.shot("start1");
    ASSERT_EQ(start.width, 480);
    ASSERT_EQ(start.height, 320);
    const shot_region ship_tile = tile_at(SHIP_X, SHIP_Y, 32, 18);
    const std::set<std::uint8_t> ship = ship_colours(run, ship_tile, view);
    ASSERT_FALSE(ship.empty());
    const int full = ship_pixels(run, "start", 4, ship_tile, ship);
    EXPECT_GT(full, 0);

    // The panel sits at the right edge: the selected ship's icon is there, and the map view
    // goes on where the classic panel would be and below row 200.
    EXPECT_GT(count_of(start, {400, 50, 80, 60}, ship), 0);
    EXPECT_EQ(count_of(start, {240, 50, 80, 60}, ship), 0);
    EXPECT_EQ(tile_size(start, {0, 210, 200, 100}), 16);
    // The menu bar reaches the plane's right edge: its rows 0 to 6 go on past x 319.
    EXPECT_GT(same_share(start, start, {320, 0, 1, 7}, 150), 0.99);
    EXPECT_LT(same_share(run.shot("menu"), start, {12, 12, 100, 80}), 0.2);

    // The fine zoom: the tiles repeat every 14, then 12, then 16 pixels again.
    const shot_region unexplored{0, 20, 200, 80};
    EXPECT_EQ(tile_size(run.shot("zoom14"), unexplored), 14);
    EXPECT_EQ(tile_size(run.shot("zoom12"), unexplored), 12);
    EXPECT_EQ(tile_size(run.shot("zoom16"), unexplored), 16);

    // The stack box is centred in the plane and shows the ship's icon.
    const bmp_image stack = run.shot("stack");
    EXPECT_GT(count_of(stack, {0, 8, 300, 150}, ship), 0);

    // The ship on its new tile, west of the old one.
    EXPECT_EQ(ship_pixels(run, "moved", 4, tile_at(SHIP_X - 1, SHIP_Y, 32, 18), ship), full);
    EXPECT_EQ(ship_pixels(run, "moved", 4, ship_tile, ship), 0);

    // The resized window: the shot is the new plane, the panel at its new right edge.
    const bmp_image resized = run.shot("resized1");
    EXPECT_EQ(resized.width, 400);
    EXPECT_EQ(resized.height, 240);
    EXPECT_GT(ship_pixels(run, "resized", 3, {320, 50, 80, 60}, ship), 0);
    EXPECT_EQ(tile_size(resized, {0, 20, 150, 60}), 16);

    // The data segment: view mode, the ship still selected, on (51, 28).
    EXPECT_EQ(run.ds16(0x5390), 1);
    EXPECT_EQ(run.ds16(0x5392), 0);
    EXPECT_EQ(run.unit_byte(0, 0), SHIP_X - 1);
    EXPECT_EQ(run.unit_byte(0, 1), SHIP_Y);
}

// The GAME menu's dialogs open over the map and close with Escape: the settings, the colony
// report's and the sound's set-up, the music's list of fifteen tunes, the save and the load
// slots. Each stands over the view, and the program goes on to the script's end (a box taller
// than the screen is a fatal error of the game).
TEST(MapScreenE2E, TheGameMenusDialogsOpenOverTheMapAndClose) {
    std::string script;
    for (int downs = 0; downs <= 5; ++downs) {
        script += "key Alt_L+g\nwait 0.5\n";
        for (int k = 0; k < downs; ++k) script += "key Down\n";
        script +=
            "key Return\nwait 1\nshot dialog" + std::to_string(downs) + "\nkey Escape\nwait 1\n";
    }
    script += "move 319 199\nwait 0.3\nshot after\n";
    const map_run run("KESTU_RESIZABLE=0", script);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const bmp_image after = run.shot("after");
    for (int downs = 0; downs <= 5; ++downs)
        EXPECT_LT(same_share(run.shot("dialog" + std::to_string(downs)), after, {0, 8, 240, 192}),
                  0.9)
            << "the dialog of the GAME menu's line " << downs + 1;
}

} // namespace
