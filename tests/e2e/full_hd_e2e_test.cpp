// The README's setting for a 1920 x 1080 display (KESTU_SCREEN=640x360 KESTU_HD=3) seen in the
// window itself: the colony and the Europe screen, 320 x 200 screens, fill the window's height
// in the 4:3 shape of the DOS screen, and the bands beside them hold what KESTU_SIDES names:
// unset, the frame's main colour; blur, the darkened blur of the picture. They were drawn
// 960 x 600 in the middle of a black window whatever KESTU_SIDES said.
#include "dos_run.h"
#include "saved_game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 CARAVEL = 13, FARMER = 0, NO_SPECIALTY = 28;

// The window of the setting, and the 320 x 200 picture in it: 4.5 window pixels a game pixel,
// 1440 x 1080 in the middle.
constexpr int WINDOW_W = 1920, WINDOW_H = 1080;
constexpr int PICTURE_X = 240, PICTURE_W = 1440, PICTURE_H = 1080;
constexpr int HD = 3; // the high-resolution frame: 960 x 600

int channel(std::uint32_t c, int shift) {
    return static_cast<int>((c >> shift) & 0xFF);
}

// The largest difference of one channel between two colours.
int colour_distance(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {16, 8, 0}) d = std::max(d, std::abs(channel(a, shift) - channel(b, shift)));
    return d;
}

std::string hex(std::uint32_t c) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return text;
}

// The game pixel (x, y) as the window's fills read it: the centre of its block of the HD frame.
std::uint32_t game_pixel(const bmp_image &hd, int x, int y) {
    return hd.rgb(x * HD + HD / 2, y * HD + HD / 2);
}

// The top five bits of each channel.
int colour15(std::uint32_t p) {
    return static_cast<int>(((p >> 9) & 0x7C00) | ((p >> 6) & 0x03E0) | ((p >> 3) & 0x001F));
}

// The frame's main colour: the average of the pixels of the 15-bit colour that most pixels
// have.
std::uint32_t main_colour(const bmp_image &hd) {
    std::vector<int> counts(32768, 0);
    int leader = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const int c = colour15(game_pixel(hd, x, y));
            if (leader < 0 || counts[c] >= counts[leader]) leader = c;
            ++counts[c];
        }
    long sum[3] = {0, 0, 0}, n = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::uint32_t p = game_pixel(hd, x, y);
            if (colour15(p) != leader) continue;
            sum[0] += channel(p, 16);
            sum[1] += channel(p, 8);
            sum[2] += channel(p, 0);
            ++n;
        }
    return static_cast<std::uint32_t>((sum[0] / n) << 16 | (sum[1] / n) << 8 | (sum[2] / n));
}

// The blur of the picture: a 24 x 18 grid of the average colours of its parts, each cell
// smoothed twice with its neighbours, darkened by a quarter black.
std::uint32_t blur_cell(const bmp_image &hd, int column, int row) {
    double grid[18][24][3];
    for (int r = 0; r < 18; ++r)
        for (int c = 0; c < 24; ++c) {
            double sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = r * 200 / 18; y < (r + 1) * 200 / 18; ++y)
                for (int x = c * 320 / 24; x < (c + 1) * 320 / 24; ++x) {
                    const std::uint32_t p = game_pixel(hd, x, y);
                    for (int k = 0; k < 3; ++k) sum[k] += channel(p, 16 - 8 * k);
                    ++n;
                }
            for (int k = 0; k < 3; ++k) grid[r][c][k] = sum[k] / n;
        }
    for (int pass = 0; pass < 2; ++pass) {
        double next[18][24][3];
        for (int r = 0; r < 18; ++r)
            for (int c = 0; c < 24; ++c) {
                double sum[3] = {0, 0, 0};
                int n = 0;
                for (int rr = std::max(r - 1, 0); rr <= std::min(r + 1, 17); ++rr)
                    for (int cc = std::max(c - 1, 0); cc <= std::min(c + 1, 23); ++cc) {
                        for (int k = 0; k < 3; ++k) sum[k] += grid[rr][cc][k];
                        ++n;
                    }
                for (int k = 0; k < 3; ++k) next[r][c][k] = sum[k] / n;
            }
        std::copy(&next[0][0][0], &next[0][0][0] + 18 * 24 * 3, &grid[0][0][0]);
    }
    std::uint32_t c = 0;
    for (int k = 0; k < 3; ++k)
        c |= static_cast<std::uint32_t>(static_cast<int>(grid[row][column][k]) * 191 / 255)
             << (16 - 8 * k);
    return c;
}

// The window's picture is the HD frame enlarged to 1440 x 1080 at x 240: where the frame is one
// colour around a pixel, the window shows that colour at the pixel's place. Returns the number
// of such places checked.
int check_picture(const std::string &what, const bmp_image &window, const bmp_image &hd) {
    int checked = 0, wrong = 0;
    for (int y = 2; y < hd.height - 2; y += 7)
        for (int x = 2; x < hd.width - 2; x += 7) {
            const std::uint32_t c = hd.rgb(x, y);
            bool flat = true;
            for (int dy = -2; dy <= 2 && flat; ++dy)
                for (int dx = -2; dx <= 2 && flat; ++dx) flat = hd.rgb(x + dx, y + dy) == c;
            if (!flat) continue;
            const int wx = PICTURE_X + static_cast<int>((x + 0.5) * PICTURE_W / hd.width);
            const int wy = static_cast<int>((y + 0.5) * PICTURE_H / hd.height);
            ++checked;
            if (colour_distance(window.rgb(wx, wy), c) > 2 && ++wrong <= 5)
                ADD_FAILURE() << what << ": the frame's (" << x << ", " << y << ") is " << hex(c)
                              << ", the window's (" << wx << ", " << wy << ") "
                              << hex(window.rgb(wx, wy));
        }
    EXPECT_EQ(wrong, 0) << what << ": of " << checked << " places";
    // The picture's first and last rows lie on the window's first and last rows.
    for (const int y : {0, hd.height - 1}) {
        const int wy = y == 0 ? 0 : WINDOW_H - 1;
        int same = 0;
        for (int x = 0; x < hd.width; ++x) {
            const int wx = PICTURE_X + static_cast<int>((x + 0.5) * PICTURE_W / hd.width);
            same += colour_distance(window.rgb(wx, wy), hd.rgb(x, y)) <= 16;
        }
        EXPECT_GT(same, hd.width * 3 / 4)
            << what << ": the frame's row " << y << " is not the window's row " << wy;
    }
    return checked;
}

class FullHdE2E : public WorldTest {};

// A colony on the east coast (40, 30) of the standard map with a farmer at work and a Caravel
// in port, its square clicked on the 640 x 360 map screen: the colony screen; left with Escape,
// and E: the Europe screen. Shots of the window ("colony", "europe") with their HD frames.
TEST_F(FullHdE2E, TheColonyAndEuropeFillTheHeightWithTheSidesTheSettingNames) {
    standard_world(world);
    world.unit(CARAVEL, 0, 40, 30);
    const i16 colony = world.colony(0, 40, 30, "Havenfield");
    world.colonist(colony, FARMER, NO_SPECIALTY);
    ASSERT_EQ(world_check(), "");
    const std::string script = load_game_script(0) +
                               "click 294 190\nwait 2\nmove 319 199\nwait 0.5\nshot colony\n"
                               "key Escape\nwait 2\nkey e\nwait 2\nmove 319 199\nwait 0.5\n"
                               "shot europe\n";
    const struct {
        const char *sides; // KESTU_SIDES, or none
        bool blur;
    } rows[] = {{nullptr, false}, {"blur", true}};
    for (const auto &row : rows) {
        const std::string setting = row.sides ? std::string("KESTU_SIDES=") + row.sides : "";
        SCOPED_TRACE(row.sides ? setting : "KESTU_SIDES unset");
        temp_folder t;
        write_saved_game(t.root, 0);
        const auto r = run_game(t, script,
                                "KESTU_SCREEN=640x360 KESTU_HD=3 KESTU_WINDOW_SHOTS=1 "
                                "KESTU_HD_SHOTS=1 " +
                                    setting);
        ASSERT_EQ(r.status, 0) << r.err;
        for (const std::string name : {"colony", "europe"}) {
            const bmp_image window = read_shot(t, name), hd = read_shot(t, name + ".hd");
            ASSERT_EQ(window.width, WINDOW_W) << name;
            ASSERT_EQ(window.height, WINDOW_H) << name;
            ASSERT_EQ(hd.width, 320 * HD) << name;
            ASSERT_EQ(hd.height, 200 * HD) << name;
            EXPECT_GT(check_picture(name, window, hd), 50) << name;
            if (!row.blur) {
                // Unset: every pixel beside the picture is the frame's main colour.
                const std::uint32_t side = main_colour(hd);
                EXPECT_NE(side, 0u) << name << ": the main colour is black";
                int odd = 0;
                for (int y = 0; y < WINDOW_H; y += 9)
                    for (int x : {0, 100, PICTURE_X - 1, PICTURE_X + PICTURE_W, 1800, WINDOW_W - 1})
                        odd += colour_distance(window.rgb(x, y), side) > 1;
                EXPECT_EQ(odd, 0) << name << ": side pixels that are not the main colour "
                                  << hex(side);
                continue;
            }
            // Blur: the blur's grid covers the window (80 window pixels a cell, 180 rows above
            // the window's top); its cells of the two outer columns each side, at their centres.
            int wrong = 0;
            for (int cell_row = 3; cell_row <= 14; ++cell_row)
                for (int column : {0, 1, 22, 23}) {
                    const int wx = column * 80 + 40, wy = cell_row * 80 + 40 - 180;
                    const std::uint32_t want = blur_cell(hd, column, cell_row);
                    if (colour_distance(window.rgb(wx, wy), want) > 6 && ++wrong <= 5)
                        ADD_FAILURE() << name << ": the blur's cell (" << column << ", " << cell_row
                                      << ") is " << hex(want) << ", the window shows "
                                      << hex(window.rgb(wx, wy));
                }
            EXPECT_EQ(wrong, 0) << name;
        }
    }
}

} // namespace
