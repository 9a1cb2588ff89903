// Whole-program sessions of kestu-standalone under the script runner and the virtual clock: a
// new game reaches the map screen, then the reports open with their function keys, the terrain
// page with the terrain-information key, the first landfall shows its woodcut, and the
// encyclopaedia's menu opens each category's index and a page of it by key or by click. The
// shots are checked by regions: the pack's own art (its pictures' and sprites' colours, read
// from the pack's PNG files) must cover the places where each screen draws it, and texts must
// stand where titles and lines are written.
#include "asset_pack.h"
#include "dos_run.h"
#include "pack_figures.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using kestu_test::bmp_image;
using kestu_test::box;
using kestu_test::pack_folder;
using kestu_test::read_bmp;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

constexpr int TRANSPARENT = 253;

// ---- the pack's colours ----------------------------------------------------------------------

// The colours (00RRGGBBh) that a PNG of the pack draws with.
std::vector<std::uint32_t> png_colours(const std::string &relative) {
    asset_png_image image{};
    std::vector<std::uint32_t> out;
    if (asset_load_png((pack_folder() + "/" + relative).c_str(), &image) != 0) return out;
    bool used[256] = {};
    if (image.paletted)
        for (int i = 0; i < image.width * image.height; ++i) used[image.pixels[i]] = true;
    for (int c = 0; c < 256; ++c)
        if (used[c] && c != TRANSPARENT)
            out.push_back(static_cast<std::uint32_t>(
                image.palette[c][0] << 16 | image.palette[c][1] << 8 | image.palette[c][2]));
    asset_png_free(&image);
    return out;
}

// The colours of sprites first..last (counted from 1) of a sheet, or of a picture.
std::vector<std::uint32_t> sprite_colours(const std::string &sheet, int first, int last = 0) {
    std::vector<std::uint32_t> out;
    for (int n = first; n <= (last ? last : first); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "/%03d.png", n - 1);
        const auto c = png_colours("sprites/" + sheet + name);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}
std::vector<std::uint32_t> picture_colours(const std::string &name) {
    return png_colours("pictures/" + name + ".png");
}

// The shot's palette comes from the 6-bit DAC: a level or two of slack per channel (a level is
// four 8-bit steps, and the pack's 8-bit colours are cut down to their level, not rounded).
bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}
bool among(std::uint32_t c, const std::vector<std::uint32_t> &set) {
    for (std::uint32_t s : set)
        if (near(c, s)) return true;
    return false;
}

// Pixels of the region (edges included) in, or out of, the colour set.
int pixels_in(const bmp_image &shot, box r, const std::vector<std::uint32_t> &set) {
    int n = 0;
    for (int y = r.top; y <= r.bottom && y < shot.height; ++y)
        for (int x = r.left; x <= r.right && x < shot.width; ++x) n += among(shot.rgb(x, y), set);
    return n;
}
int area(box r) {
    return (r.right - r.left + 1) * (r.bottom - r.top + 1);
}

// ---- the session -----------------------------------------------------------------------------

struct session {
    temp_folder folder;
    int status = -1;
    std::string err;

    // Runs kestu-standalone with the script (after the slot audit's line, script.h); shots go
    // into the folder's "shots".
    void run(const std::string &lines) {
        folder.make_folder("shots");
        const std::string script = folder.write("run.txt", "audit slots\n" + lines);
        const auto r = run_command(
            "cd " + shell_quote(folder.root) +
            " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
            "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_SEED=1 KESTU_OPENING=0 "
            "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
            shell_quote(script) + " KESTU_SHOTS=" + shell_quote(folder.path("shots")) + " " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
            " </dev/null >/dev/null");
        status = r.status;
        err = r.err;
    }
    bool shot(const std::string &name, bmp_image &image) const {
        std::string why;
        const bool ok = read_bmp(folder.path("shots/" + name + ".bmp"), image, why);
        if (!ok) ADD_FAILURE() << why << "\n" << err;
        return ok;
    }
};

// From the opening menu through a new random world's settings and the first advisor hint to
// the map screen.
std::string to_the_map() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "wait 0.7\nkey Return\n";
    return s + "wait 5\n";
}

// A text is written in the region: enough pixels off the page's own colours.
void expect_text(const bmp_image &shot, box r, const std::vector<std::uint32_t> &page,
                 const std::string &what, int least = 25) {
    EXPECT_GE(area(r) - pixels_in(shot, r, page), least) << what;
}

// The art covers at least that many pixels of the region.
void expect_art(const bmp_image &shot, box r, const std::vector<std::uint32_t> &art,
                const std::string &what, int least) {
    EXPECT_GE(pixels_in(shot, r, art), least) << what;
}

std::vector<std::uint32_t> report_pages() {
    std::vector<std::uint32_t> out;
    for (int n = 1; n <= 8; ++n) {
        const auto c = picture_colours("REPORT" + std::to_string(n));
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

constexpr box TITLE{100, 2, 220, 12};
constexpr box PAGE{0, 20, 319, 180};

// The reports of the REPORTS menu by their function keys (F2 church affairs to F10 score) on
// the first turn of a new game, with the congress's hall after its report and the economy's
// second page and the colonies' sons of liberty, the terrain page of the ship's tile (F1), then
// moves south-west that sight land: the first event's woodcut in its frame over its plate.
TEST(ReportsPediaE2E, TheReportsTheTerrainPageAndTheLandfallWoodcut) {
    session s;
    std::string lines = to_the_map();
    for (int k = 2; k <= 10; ++k) {
        const std::string n = std::to_string(k);
        lines += "key F" + n + "\nwait 1\nshot report" + n + "\nkey Return\nwait 1.5\n";
        // The congress report is followed by the congress's hall, the economy's first page
        // by its second (the goods in the colonies), the colonies' garrisons by their sons of
        // liberty.
        if (k == 3 || k == 5 || k == 6) lines += "shot report" + n + "b\nkey Return\nwait 1.5\n";
    }
    lines += "key F1\nwait 1\nshot terrain\nkey Return\nwait 1.5\n";
    // South-west until land is in sight (seed 1's world has its coast a few tiles off).
    for (int k = 0; k < 5; ++k) lines += "key KP_1\nwait 1.5\nshot move" + std::to_string(k) + "\n";
    lines += "quit\n";
    s.run(lines);
    ASSERT_EQ(s.status, 0) << s.err;

    const auto page = report_pages();
    bmp_image shot;
    const char *titles[] = {"church",   "congress", "labour", "economy",
                            "colonies", "fleet",    "rivals", "natives"};
    for (int k = 2; k <= 9; ++k) {
        if (!s.shot("report" + std::to_string(k), shot)) continue;
        const std::string what = titles[k - 2];
        EXPECT_GE(pixels_in(shot, {0, 150, 280, 180}, page), area({0, 150, 280, 180}) / 2)
            << what << ": the page's parchment";
        expect_text(shot, TITLE, page, what + ": its title");
    }
    if (s.shot("report2", shot))
        expect_art(shot, {5, 20, 80, 45}, sprite_colours("ICONS", 57), "church: crosses", 60);
    if (s.shot("report3", shot))
        expect_art(shot, {0, 70, 60, 100}, sprite_colours("ICONS", 125), "congress: tories", 40);
    if (s.shot("report4", shot))
        expect_art(shot, {0, 20, 20, 40}, sprite_colours("ICONS", 82), "labour: a farmer", 30);
    if (s.shot("report5", shot)) expect_text(shot, PAGE, page, "economy: the table", 1500);
    if (s.shot("report5b", shot)) {
        expect_text(shot, TITLE, page, "economy: the second page's title");
        expect_art(shot, {85, 22, 319, 45}, sprite_colours("ICONS", 23, 38), "the goods", 300);
    }
    if (s.shot("report6b", shot)) expect_text(shot, TITLE, page, "colonies: the second page");
    if (s.shot("report3b", shot)) {
        const auto hall = picture_colours("CCBKGD");
        EXPECT_GE(pixels_in(shot, PAGE, hall), area(PAGE) / 2) << "the congress's hall";
    }
    if (s.shot("report7", shot))
        expect_art(shot, {0, 35, 20, 60}, sprite_colours("ICONS", 79), "fleet: the caravel", 40);
    if (s.shot("report8", shot)) expect_text(shot, PAGE, page, "rivals: four powers", 800);
    if (s.shot("report9", shot)) {
        EXPECT_LT(area(PAGE) - pixels_in(shot, PAGE, page), 600) << "natives: no tribe met yet";
    }
    if (s.shot("report10", shot)) {
        const auto wood = picture_colours("WOODPANL");
        EXPECT_GE(pixels_in(shot, PAGE, wood), area(PAGE) / 2) << "score: the wood panel";
        expect_text(shot, TITLE, wood, "score: its title");
    }
    // The ship waits on a sea lane or the ocean: the sample shows that water.
    if (s.shot("terrain", shot)) {
        auto water = sprite_colours("TERRAIN", 11, 12);
        const box sample{12, 26, 54, 66};
        expect_art(shot, sample, water, "terrain page: the water sample", area(sample) * 3 / 4);
        expect_text(shot, {60, 20, 300, 50}, picture_colours("WOODPANL"), "terrain page: rows",
                    150);
    }
    const box print{70, 45, 250, 145};
    const auto woodcut = sprite_colours("WDCUT01", 1);
    bool sighted = false;
    for (int k = 0; k < 5 && !sighted; ++k) {
        if (!s.shot("move" + std::to_string(k), shot)) break;
        if (pixels_in(shot, print, woodcut) < area(print) * 4 / 5) continue;
        sighted = true;
        expect_art(shot, {55, 32, 265, 44}, sprite_colours("WOODFRAM", 1), "woodcut: its frame",
                   800);
        expect_art(shot, {80, 160, 240, 178}, sprite_colours("NAMEPLAT", 1, 3),
                   "woodcut: its plate", 400);
    }
    EXPECT_TRUE(sighted) << "no shot of the moves south-west shows the landfall's woodcut";
}

// One category of the encyclopaedia's menu (the Down presses from "Goods"): its index, then
// the page that the keys or the click open, with the pointer moved out of the way.
std::string category(int downs, const std::string &open, const std::string &name) {
    std::string s = "key Alt_L+n\nwait 0.5\n";
    for (int i = 0; i < downs; ++i) s += "key Down\n";
    s += "key Return\nwait 1.5\nshot " + name + "_index\n" + open + "wait 1.5\nmove 319 199\n" +
         "wait 0.3\nshot " + name + "_page\nkey Return\nwait 1\nkey Escape\nwait 1\n";
    return s;
}

// Goods by Return on its first entry (Cigars), units by a click on the first (Armed Braves),
// terrain by a click on the fourth (Conifer Forest: the sample of forests over grassland with a
// river, and the tall timber).
TEST(ReportsPediaE2E, TheEncyclopaediaOpensGoodsUnitsAndTerrainPages) {
    session s;
    s.run(to_the_map() + category(0, "key Return\n", "goods") +
          category(1, "click 30 27\n", "units") + category(2, "click 30 49\n", "terrain") +
          "quit\n");
    ASSERT_EQ(s.status, 0) << s.err;
    const auto wood = picture_colours("WOODPANL");
    bmp_image shot;
    for (const char *name : {"goods", "units", "terrain"}) {
        if (!s.shot(std::string(name) + "_index", shot)) continue;
        EXPECT_GE(pixels_in(shot, {0, 20, 319, 199}, wood), area({0, 20, 319, 199}) * 2 / 3)
            << name << ": the index on the wood panel";
        expect_text(shot, {0, 22, 100, 60}, wood, std::string(name) + ": the first names", 60);
        if (s.shot(std::string(name) + "_page", shot))
            expect_text(shot, TITLE, wood, std::string(name) + ": the page's title");
    }
    if (s.shot("goods_page", shot))
        expect_art(shot, {0, 20, 319, 90}, sprite_colours("ICONS", 33), "cigars", 30);
    if (s.shot("units_page", shot))
        expect_art(shot, {0, 30, 40, 60}, sprite_colours("ICONS", 133), "an armed brave", 25);
    if (s.shot("terrain_page", shot)) {
        const box sample{9, 24, 57, 72};
        expect_art(shot, sample, sprite_colours("PHYS0", 65, 80), "forests", 300);
        expect_art(shot, sample, sprite_colours("TERRAIN", 5), "grassland between", 100);
        expect_art(shot, sample, sprite_colours("PHYS0", 17, 32), "the river", 20);
        expect_art(shot, {190, 50, 250, 80}, sprite_colours("PHYS0", 100), "tall timber", 20);
    }
}

// Skills by Down and Return (the carpenter: the workshop and the hammers), buildings by a
// click on the first (the armory and its muskets), founding fathers by Return.
TEST(ReportsPediaE2E, TheEncyclopaediaOpensSkillBuildingAndFatherPages) {
    session s;
    s.run(to_the_map() + category(3, "key Down\nkey Return\n", "skills") +
          category(4, "click 30 27\n", "buildings") + category(5, "key Return\n", "fathers") +
          "quit\n");
    ASSERT_EQ(s.status, 0) << s.err;
    const auto wood = picture_colours("WOODPANL");
    bmp_image shot;
    if (s.shot("skills_page", shot)) {
        expect_art(shot, {120, 25, 180, 60}, sprite_colours("BUILDING", 36), "carpenter's shop",
                   300);
        // The icon left of its label (the label's own region counted the dark wood behind it,
        // which shared the hammer's colours).
        expect_art(shot, {240, 26, 262, 46}, sprite_colours("ICONS", 55), "hammers", 30);
    }
    if (s.shot("buildings_page", shot)) {
        expect_art(shot, {0, 30, 60, 65}, sprite_colours("BUILDING", 4), "the armory", 300);
        expect_art(shot, {215, 35, 250, 60}, sprite_colours("ICONS", 38), "muskets", 20);
    }
    if (s.shot("fathers_page", shot)) {
        expect_text(shot, TITLE, wood, "a father's title");
        expect_text(shot, {0, 35, 319, 60}, wood, "what the father does", 200);
    }
}

} // namespace
