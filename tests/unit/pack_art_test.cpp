// The asset pack's own art for the reports and the encyclopaedia, read from the PNG files the
// build wrote: the icons the report pages draw, the terrain tiles and PHYS0 overlays of the
// terrain page, and the building pictures. Each is drawn art, not the numbered stand-in symbol
// (whose bright hues are colours 232-252), and the pictures of one kind tell apart.
#include "asset_pack.h"
#include "game_text.h"
#include "pack_figures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr int TRANSPARENT = 253;
constexpr int SYMBOL_FIRST = 232, SYMBOL_LAST = 252; // the stand-in symbols' hues

struct sprite_png {
    int width = 0, height = 0;
    std::vector<u8> pixels;                // palette indices
    std::vector<std::array<u8, 3>> colour; // the file's palette, red, green, blue
};

// Sprite n (counted from 1, as the game does) of a sheet of the build's pack.
bool load_sprite(const std::string &sheet, int n, sprite_png &out) {
    char name[32];
    std::snprintf(name, sizeof name, "/%03d.png", n - 1);
    asset_png_image image{};
    if (asset_load_png((pack_folder() + "/sprites/" + sheet + name).c_str(), &image) != 0)
        return false;
    const bool ok = image.paletted != 0;
    if (ok) {
        out.width = image.width;
        out.height = image.height;
        out.pixels.assign(image.pixels, image.pixels + image.width * image.height);
        out.colour.clear();
        for (const auto &c : image.palette) out.colour.push_back({c[0], c[1], c[2]});
    }
    asset_png_free(&image);
    return ok;
}

// Whether a sprite is drawn art: something drawn, and no stand-in hue.
::testing::AssertionResult drawn_art(const std::string &sheet, int n, int below = 256) {
    sprite_png s;
    if (!load_sprite(sheet, n, s)) return ::testing::AssertionFailure() << sheet << " " << n;
    int drawn = 0;
    for (u8 c : s.pixels) {
        if (c == TRANSPARENT) continue;
        ++drawn;
        if ((c >= SYMBOL_FIRST && c <= SYMBOL_LAST) || c >= below)
            return ::testing::AssertionFailure() << sheet << " " << n << " uses colour " << +c;
    }
    if (drawn < 8) return ::testing::AssertionFailure() << sheet << " " << n << " is empty";
    return ::testing::AssertionSuccess();
}

// The mean red, green and blue of a sprite's drawn pixels.
std::array<double, 3> mean_colour(const sprite_png &s) {
    std::array<double, 3> sum{};
    int count = 0;
    for (u8 c : s.pixels) {
        if (c == TRANSPARENT) continue;
        for (int k = 0; k < 3; ++k) sum[k] += s.colour[c][k];
        ++count;
    }
    for (double &v : sum) v /= count > 0 ? count : 1;
    return sum;
}

void expect_distinct(const std::string &sheet, const std::vector<int> &numbers) {
    std::set<std::vector<u8>> seen;
    for (int n : numbers) {
        sprite_png s;
        ASSERT_TRUE(load_sprite(sheet, n, s)) << sheet << " " << n;
        EXPECT_TRUE(seen.insert(s.pixels).second) << sheet << " " << n << " repeats another";
    }
}

std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int n = first; n <= last; ++n) out.push_back(n);
    return out;
}

// The report pages' icons keep to colours below 152, which the report backgrounds replace:
// 55 hammers, 57 a cross, 58 a fish, 63 the liberty bell, 114-117 the natives' faces by alarm,
// 124 a rebel and 125 a tory.
TEST(PackArt, TheReportIconsAreDrawnInTheColoursTheReportsKeep) {
    const std::vector<int> icons = {55, 57, 58, 63, 114, 115, 116, 117, 124, 125};
    for (int n : icons) EXPECT_TRUE(drawn_art("ICONS", n, 152));
    expect_distinct("ICONS", icons);
    // The rebel's coat is blue and the tory's red.
    sprite_png rebel, tory;
    ASSERT_TRUE(load_sprite("ICONS", 124, rebel));
    ASSERT_TRUE(load_sprite("ICONS", 125, tory));
    const auto r = mean_colour(rebel), t = mean_colour(tory);
    EXPECT_GT(r[2], r[0]);
    EXPECT_GT(t[0], t[2]);
}

// The units' pictures that the map, the fleet, congress and labour reports and the unit pages
// draw: every icon of the unit types (experts, veteran dragoons, regulars, both cavalries, the
// continental army, treasure, artillery, the wagon train, six ships, four kinds of natives),
// the plain pioneer, soldier, scout, dragoon and missionary and the damaged artillery that the
// unit icon chooses, each its own; the sheet holds 135 pictures.
TEST(PackArt, UnitPicturesAreDrawnAndTellApart) {
    const std::vector<int> units = {59,  60,  61,  62,  64,  66,  71,  72,  73,  74,
                                    75,  76,  77,  78,  79,  80,  81,  110, 111, 112,
                                    113, 118, 126, 127, 132, 133, 134, 135};
    for (int n : units) EXPECT_TRUE(drawn_art("ICONS", n, 152));
    expect_distinct("ICONS", units);
    sprite_png last;
    EXPECT_TRUE(load_sprite("ICONS", 135, last));
    EXPECT_FALSE(load_sprite("ICONS", 136, last));
    // The king's cavalry is red, the continental cavalry blue.
    sprite_png king, continental;
    ASSERT_TRUE(load_sprite("ICONS", 118, king));
    ASSERT_TRUE(load_sprite("ICONS", 110, continental));
    EXPECT_GT(mean_colour(king)[0], mean_colour(continental)[0]);
}

// The marks the map and the colony screen draw by number: the colony land's zero mark 65, the
// nations' flags 119-122 and the rebels' flag 131 (which lies past the old sheet's end), small
// enough to sit in a tile's corner.
TEST(PackArt, MarksAndFlagsAreDrawn) {
    const std::vector<int> marks = {65, 119, 120, 121, 122, 131};
    for (int n : marks) EXPECT_TRUE(drawn_art("ICONS", n, 152));
    expect_distinct("ICONS", marks);
    for (int n : {119, 120, 121, 122, 131}) {
        sprite_png flag;
        ASSERT_TRUE(load_sprite("ICONS", n, flag));
        EXPECT_LE(flag.width, 10) << n;
        EXPECT_LE(flag.height, 5) << n;
    }
}

// The pictures and marks the map and the screens draw by number, each at the size of the place
// it is drawn in: the colonies 1-4 (stockade, fort, fortress, none) and the settlements 11-14
// (by tribe level) filling a tile, the capital's standard 18, the red cross 56, the convert 67,
// the colony screen's tabs 68-70, the natives' claim 109 on a colony tile and the closed hold
// 123; and the map cursor's frames 19-22.
TEST(PackArt, MapAndScreenMarksFitWhereTheyAreDrawn) {
    const std::vector<int> marks = {1, 2, 3, 4, 11, 12, 13, 14, 18, 56, 67, 68, 69, 70, 109, 123};
    for (int n : marks) EXPECT_TRUE(drawn_art("ICONS", n, 152));
    expect_distinct("ICONS", marks);
    const auto size_of = [](int n) {
        sprite_png s;
        EXPECT_TRUE(load_sprite("ICONS", n, s)) << n;
        return s;
    };
    for (int n : {1, 2, 3, 4, 11, 12, 13, 14, 18}) {
        const sprite_png s = size_of(n);
        EXPECT_EQ(s.width, 16) << n;
        EXPECT_EQ(s.height, 16) << n;
    }
    // A colony's population is written in white at (7, 7) straight onto its picture: the
    // picture is dark there.
    for (int n : {1, 2, 3, 4}) {
        const sprite_png s = size_of(n);
        double light = 0;
        int count = 0;
        for (int y = 7; y < 13; ++y)
            for (int x = 7; x < 12; ++x) {
                const u8 c = s.pixels[static_cast<size_t>(y * s.width + x)];
                ASSERT_NE(c, TRANSPARENT) << n;
                light += s.colour[c][0] + s.colour[c][1] + s.colour[c][2];
                ++count;
            }
        EXPECT_LT(light / count, 3 * 110.0) << n;
    }
    // Sprite 19 + zoom frames a tile of 16 >> zoom at its corner: its border is drawn and,
    // but for the 2-pixel tile, the tile shows inside.
    for (int zoom = 0; zoom < 4; ++zoom) {
        const sprite_png s = size_of(19 + zoom);
        const int n = 16 >> zoom;
        ASSERT_EQ(s.width, n) << zoom;
        ASSERT_EQ(s.height, n) << zoom;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(s.pixels[static_cast<size_t>(k)], 15) << zoom;
            EXPECT_EQ(s.pixels[static_cast<size_t>((n - 1) * n + k)], 15) << zoom;
        }
        if (n > 2) {
            EXPECT_EQ(s.pixels[static_cast<size_t>(n / 2 * n + n / 2)], TRANSPARENT);
        }
    }
    // The cross goes at (cell + 5, 184) over a market cell 19 wide whose prices start at y 194,
    // over a damaged unit's 16 x 16 icon at (4, 4), and over each crossed icon of a row, which
    // still shows through it.
    const sprite_png cross = size_of(56);
    EXPECT_LE(5 + cross.width, 19);
    EXPECT_LE(184 + cross.height, 194);
    int clear = 0;
    for (u8 c : cross.pixels) clear += c == TRANSPARENT;
    EXPECT_GE(2 * clear, cross.width * cross.height);
    // Three tabs with gaps of 2 fit the tab strip, 17 x 45 at (303, 132), the chosen one drawn
    // one pixel right at x 304.
    for (int n : {68, 69, 70}) {
        const sprite_png s = size_of(n);
        EXPECT_LE(304 + s.width, 320) << n;
        EXPECT_LE(133 + 3 * (s.height + 2) - 2, 132 + 45) << n;
    }
    // The claim at (8, 4) of a 24-pixel colony tile cell stays in the cell; a closed hold
    // covers a ship's 10 x 12 hold of the Europe screen.
    const sprite_png claim = size_of(109), hold = size_of(123);
    EXPECT_LE(8 + claim.width, 24);
    EXPECT_LE(4 + claim.height, 24);
    EXPECT_EQ(hold.width, 10);
    EXPECT_EQ(hold.height, 12);
}

// The twelve base tiles differ; 8 is the scrub ground (sandy), 9 arctic (bright), 10 ocean
// and 11 the sea lane (blue), the tiles the map and the terrain page draw for those kinds.
TEST(PackArt, TerrainTilesShowTheirKinds) {
    expect_distinct("TERRAIN", range(1, 12));
    std::array<std::array<double, 3>, 12> mean{};
    for (int t = 0; t < 12; ++t) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("TERRAIN", t + 1, s));
        EXPECT_TRUE(drawn_art("TERRAIN", t + 1));
        mean[t] = mean_colour(s);
    }
    for (int t : {10, 11}) {
        EXPECT_GT(mean[t][2], mean[t][0] + 40) << "tile " << t;
        EXPECT_GT(mean[t][2], mean[t][1]) << "tile " << t;
    }
    EXPECT_GT(mean[9][0] + mean[9][1] + mean[9][2], 3 * 200.0) << "arctic";
    EXPECT_GT(mean[8][0], mean[8][2] + 40) << "scrub";
}

// The PHYS0 overlays that the terrain page draws: rivers, mountains, hills, forests, roads,
// the special resources and the ploughed furrows; each leaves the tile under it showing. The
// map's edges and coast pieces are masks: colour 0 where the terrain drawn behind them goes.
TEST(PackArt, TerrainOverlaysAreDrawnArt) {
    for (int n = 1; n <= 154; ++n) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("PHYS0", n, s)) << n;
        for (u8 c : s.pixels)
            if (c >= SYMBOL_FIRST && c <= SYMBOL_LAST) {
                ADD_FAILURE() << "phys0 " << n << " is a stand-in symbol";
                break;
            }
    }
    sprite_png quarter, open_water;
    ASSERT_TRUE(load_sprite("PHYS0", 109 + 4 * 4 + 0, quarter)); // land to the north only
    ASSERT_TRUE(load_sprite("PHYS0", 109, open_water));          // no land by it
    EXPECT_EQ(quarter.width, 8);
    EXPECT_EQ(quarter.pixels[0], TRANSPARENT) << "land along the north side";
    EXPECT_EQ(quarter.pixels.back(), 0) << "water toward the tile's middle";
    for (u8 c : open_water.pixels) EXPECT_EQ(c, 0);

    std::vector<int> used = range(1, 104);
    used.push_back(149);
    used.push_back(150);
    for (int n : used) {
        EXPECT_TRUE(drawn_art("PHYS0", n));
        if (n == 149 || n == 150) continue;
        sprite_png s;
        ASSERT_TRUE(load_sprite("PHYS0", n, s));
        int clear = 0;
        for (u8 c : s.pixels) clear += c == TRANSPARENT;
        EXPECT_GT(clear, 16 * 16 / 8) << "phys0 " << n << " hides its tile";
    }
    for (int first : {1, 17, 33, 49, 65}) expect_distinct("PHYS0", range(first, first + 15));
    expect_distinct("PHYS0", range(81, 99)); // roads and resources 0-9
}

// Buildings 1-42 and the warehouse family's places 47 and 48: drawn, and no two alike.
TEST(PackArt, BuildingPicturesAreDrawnAndTellApart) {
    std::vector<int> numbers = range(1, 48);
    for (int n : numbers) EXPECT_TRUE(drawn_art("BUILDING", n));
    std::vector<int> distinct = range(1, 42);
    distinct.push_back(47);
    distinct.push_back(48);
    expect_distinct("BUILDING", distinct);
}

// A glyph of a font's grid (tools/font_strip.cpp): 16 x 8 cells, the cell's last row the width
// row (a green pixel at the glyph's width), the glyph's pixels white.
struct glyph {
    int width = 0, rows = 0;
    std::vector<std::string> ink; // '#' drawn, '.' clear, one string a row
};

bool load_glyph(const std::string &font, char c, glyph &out) {
    asset_png_image image{};
    if (asset_load_png((pack_folder() + "/fonts/" + font + ".png").c_str(), &image) != 0)
        return false;
    const bool ok = image.paletted == 0 && image.width % 16 == 0 && image.height % 8 == 0;
    if (ok) {
        const int cell_w = image.width / 16, cell_h = image.height / 8;
        const int x0 = (c & 15) * cell_w, y0 = (c >> 4) * cell_h;
        auto at = [&](int x, int y) { return image.pixels + 4 * (y * image.width + x); };
        out.rows = cell_h - 1;
        out.width = cell_w;
        for (int x = 0; x < cell_w; ++x) {
            const u8 *p = at(x0 + x, y0 + cell_h - 1);
            if (p[3] && p[1] == 255 && p[0] == 0) out.width = x;
        }
        out.ink.assign(static_cast<std::size_t>(out.rows), std::string());
        for (int y = 0; y < out.rows; ++y)
            for (int x = 0; x < cell_w; ++x)
                out.ink[static_cast<std::size_t>(y)] += at(x0 + x, y0 + y)[3] ? '#' : '.';
    }
    asset_png_free(&image);
    return ok;
}

// The fonts' signs: "#" a blank as wide as a digit (the menus line up their numbers with it),
// "[" an empty check box and "]" a ticked one (a check-box dialog shows them before each
// option): a square frame, open inside when empty, with ink inside when ticked.
TEST(PackArt, FontsDrawTheBlankDigitAndTheCheckBoxes) {
    for (const char *font : {"FONTINTR", "FONTTINY", "FONTKING", "FONT-NP"}) {
        glyph blank, digit, empty, ticked;
        ASSERT_TRUE(load_glyph(font, '#', blank)) << font;
        ASSERT_TRUE(load_glyph(font, '0', digit)) << font;
        ASSERT_TRUE(load_glyph(font, '[', empty)) << font;
        ASSERT_TRUE(load_glyph(font, ']', ticked)) << font;
        EXPECT_EQ(blank.width, digit.width) << font;
        for (const std::string &row : blank.ink)
            EXPECT_EQ(row.find('#'), std::string::npos) << font << ": '#' has ink";
        for (const glyph *g : {&empty, &ticked}) {
            // The frame: the first and the last rows with ink are full from the first column
            // with ink to the last, and so is every row's first and last inked column.
            int top = -1, bottom = -1;
            for (int y = 0; y < g->rows; ++y)
                if (g->ink[static_cast<std::size_t>(y)].find('#') != std::string::npos) {
                    if (top < 0) top = y;
                    bottom = y;
                }
            ASSERT_GE(top, 0) << font << ": an empty check box glyph";
            const std::string &first = g->ink[static_cast<std::size_t>(top)];
            const std::size_t left = first.find('#'), right = first.rfind('#');
            EXPECT_GE(right - left + 1, 5u) << font;
            EXPECT_EQ(bottom - top, static_cast<int>(right - left)) << font << ": not square";
            int inside = 0;
            for (int y = top; y <= bottom; ++y) {
                const std::string &row = g->ink[static_cast<std::size_t>(y)];
                EXPECT_EQ(row[left], '#') << font;
                EXPECT_EQ(row[right], '#') << font;
                for (std::size_t x = left + 1; x < right; ++x)
                    inside += (y > top && y < bottom && row[x] == '#');
                if (y == top || y == bottom) {
                    EXPECT_EQ(row.substr(left, right - left + 1),
                              std::string(right - left + 1, '#'))
                        << font;
                }
            }
            if (g == &empty)
                EXPECT_EQ(inside, 0) << font << ": '[' is not an empty box";
            else
                EXPECT_GE(inside, 3) << font << ": ']' has no tick";
        }
    }
}

// The rows of a letter of the declaration's script (its last stage, the whole letter): the first
// and last inked column of each row, -1 for a row without ink.
struct script_letter {
    int advance = 0; // sprite 1's width: how far the pen moves on
    std::vector<std::pair<int, int>> rows;
};

bool load_script_letter(char c, script_letter &out) {
    const std::string sheet = std::string("DEC-LOW") + c;
    sprite_png whole, first;
    if (!load_sprite(sheet, 1, first) || !load_sprite(sheet, 8, whole)) return false;
    out.advance = first.width;
    out.rows.assign(static_cast<std::size_t>(whole.height), {-1, -1});
    for (int y = 0; y < whole.height; ++y)
        for (int x = 0; x < whole.width; ++x) {
            if (whole.pixels[static_cast<std::size_t>(y * whole.width + x)] == TRANSPARENT)
                continue;
            auto &row = out.rows[static_cast<std::size_t>(y)];
            if (row.first < 0) row.first = x;
            row.second = x;
        }
    return true;
}

// The declaration's small script reads at a glance: "t" crosses its stem with a bar that stands
// out on both sides and "i" has its dot apart from its stem, so neither reads as "l"
// ("forgels", "lhe"); and any two letters written one after the other stand 1 to 4 columns
// apart on the rows where both have ink, so that no word falls apart ("Cr own", "decl are").
TEST(PackArt, TheDeclarationsScriptReadsAtAGlance) {
    std::vector<script_letter> letters(26);
    for (int k = 0; k < 26; ++k)
        ASSERT_TRUE(load_script_letter(static_cast<char>('a' + k), letters[static_cast<size_t>(k)]))
            << static_cast<char>('a' + k);
    const script_letter &t = letters['t' - 'a'], &l = letters['l' - 'a'], &i = letters['i' - 'a'];
    // The widest row above the foot strokes (the baseline is row 11 of the sprite).
    auto widest_row = [](const script_letter &s) {
        int widest = 0;
        for (std::size_t y = 0; y < 9 && y < s.rows.size(); ++y)
            if (s.rows[y].first >= 0)
                widest = std::max(widest, s.rows[y].second - s.rows[y].first + 1);
        return widest;
    };
    EXPECT_GE(widest_row(t), widest_row(l) + 2) << "the t's bar";
    int runs = 0;
    bool inked = false;
    for (const auto &row : i.rows) {
        if (row.first >= 0 && !inked) ++runs;
        inked = row.first >= 0;
    }
    EXPECT_EQ(runs, 2) << "the i's dot apart from its stem";
    for (int a = 0; a < 26; ++a)
        for (int b = 0; b < 26; ++b) {
            const script_letter &left = letters[static_cast<size_t>(a)];
            const script_letter &right = letters[static_cast<size_t>(b)];
            int gap = 1000;
            for (std::size_t y = 0; y < left.rows.size() && y < right.rows.size(); ++y)
                if (left.rows[y].first >= 0 && right.rows[y].first >= 0)
                    gap =
                        std::min(gap, left.advance + right.rows[y].first - left.rows[y].second - 1);
            if (gap == 1000) continue;
            EXPECT_GE(gap, 1) << static_cast<char>('a' + a) << static_cast<char>('a' + b);
            EXPECT_LE(gap, 4) << static_cast<char>('a' + a) << static_cast<char>('a' + b);
        }
}

// The full-hold goods icons fit the places the screens give them: drawn at y 181 in the colony
// and Europe screens' goods cells, they end a row above the stock and price line at y 194 (a
// "1" of 100 under the hammer's handle read "00"); on the economy report's second page they stand
// 14 columns apart with a rule 11 columns after each icon's left edge.
TEST(PackArt, GoodsIconsStayInTheirCells) {
    for (int g = 0; g < 16; ++g) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("ICONS", 23 + g, s)) << g;
        int bottom = -1, right = -1;
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x)
                if (s.pixels[static_cast<std::size_t>(y * s.width + x)] != TRANSPARENT) {
                    bottom = std::max(bottom, y);
                    right = std::max(right, x);
                }
        EXPECT_LT(181 + bottom, 193) << "goods " << g;
        EXPECT_LT(right, 11) << "goods " << g;
        EXPECT_LE(s.width, 11) << "goods " << g << ": centred on a wider sprite";
    }
}

// The rows and columns of a sprite's ink: the last column with ink in rows first..last, the
// first and last rows with ink, the first column with ink (-1 and a large row when empty).
struct ink_extent {
    int right = -1, left = 1000, top = 1000, bottom = -1;
};
ink_extent ink_of(const sprite_png &s, int first_row = 0, int last_row = 1000) {
    ink_extent e;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x) {
            if (s.pixels[static_cast<std::size_t>(y * s.width + x)] == TRANSPARENT) continue;
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            if (y < first_row || y > last_row) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
        }
    return e;
}

// The labour report draws a trade's figure at (x + 2, y - 1), its shadow at (x, y - 1), and
// writes the trade's name at (x + 12, y + 1): the name's first letter covers the figure's rows
// 2-6. In those rows and one more above and below, every figure's ink keeps to its first nine
// columns, so that it ends at x + 10 and a column stays clear before the name. The seasoned
// scout's horse reaches further right only below the name.
TEST(PackArt, TradeFiguresLeaveRoomForTheirNames) {
    std::vector<int> figures = range(82, 108);
    for (int n : {59, 60, 61, 62, 67}) figures.push_back(n);
    for (int n : figures) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("ICONS", n, s)) << n;
        EXPECT_LE(2 + ink_of(s, 1, 7).right, 12 - 2) << "icon " << n;
    }
}

// The colony screen draws the rebel at (2, 132) and the tory at (117 - its width, 132), above
// the colonists' figures at y 142: both end a row before the highest colonist's ink. The
// rebels' share is written right after the rebel's picture and the tories' right before the
// tory's, so each keeps a blank column on its text's side.
TEST(PackArt, RebelAndToryStandClearOfTheColonistsAndTheirShares) {
    int colonists_top = 1000;
    for (int n : range(82, 108)) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("ICONS", n, s)) << n;
        colonists_top = std::min(colonists_top, 142 + ink_of(s).top);
    }
    sprite_png rebel, tory;
    ASSERT_TRUE(load_sprite("ICONS", 124, rebel));
    ASSERT_TRUE(load_sprite("ICONS", 125, tory));
    EXPECT_LT(132 + ink_of(rebel).bottom, colonists_top - 1) << "the rebel";
    EXPECT_LT(132 + ink_of(tory).bottom, colonists_top - 1) << "the tory";
    EXPECT_LT(ink_of(rebel).right, rebel.width - 1) << "the rebel touches its share";
    EXPECT_GT(ink_of(tory).left, 0) << "the tory touches its share";
}

// The map's status panel writes a colony's label (INFO line 3 of LABELS.TXT) at x 242 and its
// five first goods after it, each icon one column after the last, full holds (sprites 23-38)
// and parts (39-54) alike: the five widest end inside the 320-pixel screen, and each ends a
// row above the panel's next line (the full hold's height plus 1 below the row's top).
TEST(PackArt, StatusPanelFitsFiveGoodsBesideTheirLabel) {
    const embedded_file *labels = game_text_builtin("LABELS.TXT");
    ASSERT_NE(labels, nullptr);
    const std::string text(labels->data, labels->length);
    const std::size_t info = text.find("\n@INFO\n");
    ASSERT_NE(info, std::string::npos);
    std::size_t at = info + 7;
    for (int line = 0; line < 3; ++line) at = text.find('\n', at) + 1;
    const std::string label = text.substr(at, text.find('\n', at) - at);
    int label_width = 0;
    for (const char c : label) {
        glyph g;
        ASSERT_TRUE(load_glyph("FONTTINY", c, g));
        label_width += g.width;
    }
    sprite_png full;
    ASSERT_TRUE(load_sprite("ICONS", 23, full));
    int widest = 0;
    for (int n : range(23, 54)) {
        sprite_png s;
        ASSERT_TRUE(load_sprite("ICONS", n, s)) << n;
        widest = std::max(widest, s.width);
        EXPECT_LT(ink_of(s).bottom, full.height) << "icon " << n << " meets the next line";
    }
    const int start = 242 + label_width + 1;
    EXPECT_LE(start + 5 * (widest + 1) - 1, 320) << "\"" << label << "\" and icons " << widest;
}

// From 100 on the colony screen writes a stock's hundreds in colour 148 and the rest in 61:
// the pack makes both the same green, so that "138" reads as one number.
TEST(PackArt, GoodsHundredsAreTheStocksColour) {
    sprite_png s;
    ASSERT_TRUE(load_sprite("ICONS", 23, s));
    ASSERT_GT(s.colour.size(), 148u);
    EXPECT_EQ(s.colour[148], s.colour[61]);
}

// The texts' marks "~" (hot key), "{" and "}" (highlight) and "|" (end of the drawn text) take
// no room and have no ink: a menu draws a disabled line whole, marks included ("Make ~Road"
// must read "Make Road"), and the boxes measure their lines without them.
TEST(PackArt, FontsDrawTheTextMarksAsNothing) {
    for (const char *font : {"FONTINTR", "FONTTINY", "FONTKING", "FONT-NP"}) {
        for (const char mark : std::string("~{}|")) {
            glyph g;
            ASSERT_TRUE(load_glyph(font, mark, g)) << font;
            EXPECT_EQ(g.width, 0) << font << ": '" << mark << "' takes room";
            for (const std::string &row : g.ink)
                EXPECT_EQ(row.find('#'), std::string::npos) << font << ": '" << mark << "' has ink";
        }
    }
}

} // namespace

// The tiny font fits the places the game's layouts give its texts: six rows high (the buttons
// are the glyph height plus 3, 9 rows); "CHANGE" at most 24 columns wide (its button takes the
// text's width plus 6 from x 270 and must end before the information panel's edge at 301);
// the economy report's stocks right-aligned in steps of 4 columns per digit; the Europe
// screen's prices ("19/20") in the 17 free columns of a goods cell; the capitals, digits and
// brackets above the descenders' row, so that the help hint above a box's frame stays clear.
TEST(PackArt, TheTinyFontFitsItsLayouts) {
    auto width = [](const std::string &text) {
        int sum = 0;
        for (const char c : text) {
            glyph g;
            EXPECT_TRUE(load_glyph("FONTTINY", c, g)) << c;
            sum += g.width;
        }
        return sum;
    };
    glyph zero;
    ASSERT_TRUE(load_glyph("FONTTINY", '0', zero));
    EXPECT_EQ(zero.rows, 6);
    EXPECT_LE(width("CHANGE") - 1, 24);
    EXPECT_LE(width("BUY") - 1, 24);
    for (const char digit : std::string("0123456789")) EXPECT_LE(width(std::string(1, digit)), 4);
    for (const char *price : {"10/11", "19/20", "12/13", "9/10"})
        EXPECT_LE(width(price), 18) << price;
    for (const char c : std::string("ACGHNEMW0123456789()[]")) {
        glyph g;
        ASSERT_TRUE(load_glyph("FONTTINY", c, g));
        EXPECT_EQ(g.ink[5].find('#'), std::string::npos) << c << " reaches the descenders' row";
    }
}
