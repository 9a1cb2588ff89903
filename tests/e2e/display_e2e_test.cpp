// The legibility of the texts that the map screen's status panel and the encyclopaedia's index
// write, seen whole: the asset pack's fonts keep every glyph whole in their cells, the tiny and
// the large font are low enough for the layouts written in them (the panel's two lines of a
// listed unit, the index's 7-pixel rows, the hall of honour), and in a new game's shots the
// plain texts stand out from the wood, a passenger's name and its orders keep to their own rows
// beside its icon, and no seam of the wood runs through the index. The menu bar's titles, a
// message box's lines, the Europe screen's docks and its market's prices stand out from what
// they are drawn on.
#include "asset_pack.h"
#include "contrast.h"
#include "dos_run.h"
#include "pack_figures.h"
#include "saved_game_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using kestu_test::bmp_image;
using kestu_test::contrast;
using kestu_test::pack_folder;
using kestu_test::temp_folder;

// ---- the pack's fonts ------------------------------------------------------------------------

// A glyph grid of the pack (16 x 8 cells, the last row of a cell its width row) as ink bits.
struct glyph_grid {
    int cell_width = 0, rows = 0;
    std::vector<std::vector<bool>> ink; // [character][row * cell_width + x]
};

bool load_grid(const std::string &name, glyph_grid &grid) {
    asset_png_image image{};
    if (asset_load_png((pack_folder() + "/fonts/" + name + ".png").c_str(), &image) != 0)
        return false;
    grid.cell_width = image.width / 16;
    const int cell_height = image.height / 8;
    grid.rows = cell_height - 1;
    grid.ink.assign(128, std::vector<bool>(static_cast<std::size_t>(grid.cell_width * grid.rows)));
    for (int c = 0; c < 128; ++c)
        for (int y = 0; y < grid.rows; ++y)
            for (int x = 0; x < grid.cell_width; ++x) {
                const int px = (c & 15) * grid.cell_width + x, py = (c >> 4) * cell_height + y;
                const std::uint8_t *p =
                    image.pixels + 4 * (static_cast<std::size_t>(py) * image.width + px);
                // White glyph pixels; the width marker is green.
                grid.ink[c][static_cast<std::size_t>(y * grid.cell_width + x)] =
                    !image.paletted && p[3] >= 128 && p[0] > 128 && p[1] > 128 && p[2] > 128;
            }
    asset_png_free(&image);
    return true;
}

// The leftmost and the rightmost inked column of a row of the glyph, -1 for an empty row.
int leftmost(const glyph_grid &g, char c, int row) {
    for (int x = 0; x < g.cell_width; ++x)
        if (g.ink[static_cast<int>(c)][static_cast<std::size_t>(row * g.cell_width + x)]) return x;
    return -1;
}
int rightmost(const glyph_grid &g, char c, int row) {
    for (int x = g.cell_width - 1; x >= 0; --x)
        if (g.ink[static_cast<int>(c)][static_cast<std::size_t>(row * g.cell_width + x)]) return x;
    return -1;
}
// The first and the last inked row of the glyph.
std::pair<int, int> inked_rows(const glyph_grid &g, char c) {
    int first = -1, last = -1;
    for (int y = 0; y < g.rows; ++y)
        if (leftmost(g, c, y) >= 0) {
            if (first < 0) first = y;
            last = y;
        }
    return {first, last};
}

// Each font of the pack draws its brackets as brackets: the ends of "(" lie right of its middle
// and those of ")" left of it. A glyph taller than the cell used to lose its ends, and "(" then
// read as "l" ("At: l52, 28l" in the status panel).
TEST(DisplayE2E, ThePackFontsKeepTheEndsOfTheirBrackets) {
    for (const char *name : {"FONTTINY", "FONTINTR", "FONT-NP", "FONTKING"}) {
        glyph_grid g;
        ASSERT_TRUE(load_grid(name, g)) << name << ": the pack has no such font";
        for (const char c : {'(', ')', '[', ']'}) {
            const auto [top, bottom] = inked_rows(g, c);
            ASSERT_GE(top, 0) << name << " " << c;
            const int middle = (top + bottom) / 2;
            if (c == '(') {
                EXPECT_GT(leftmost(g, c, top), leftmost(g, c, middle)) << name << " (";
                EXPECT_GT(leftmost(g, c, bottom), leftmost(g, c, middle)) << name << " (";
            } else if (c == ')') {
                EXPECT_LT(rightmost(g, c, top), rightmost(g, c, middle)) << name << " )";
                EXPECT_LT(rightmost(g, c, bottom), rightmost(g, c, middle)) << name << " )";
            } else {
                // The bar of a square bracket at both ends is wider than its stem.
                EXPECT_GT(rightmost(g, c, top) - leftmost(g, c, top), 0) << name << " " << c;
                EXPECT_GT(rightmost(g, c, bottom) - leftmost(g, c, bottom), 0) << name << " " << c;
            }
        }
        // The descender of "y" and "p" reaches below the baseline that "n" stands on.
        for (const char c : {'y', 'p', 'g'})
            EXPECT_GT(inked_rows(g, c).second, inked_rows(g, 'n').second) << name << " " << c;
    }
}

// Each font of the pack stands its letters on one baseline, the row that "n" ends on: the tall
// letters without a descender end there too, so "i" keeps its dot above a stem that stops on
// the line, and only "j" reaches below it. The main font's tall letters were moved one row down
// where they passed the cell's top, and at 1x "rises", "price" and "Boswijck" read with a "j".
TEST(DisplayE2E, ThePackFontsStandTheirTallLettersOnTheBaseline) {
    for (const char *name : {"FONTTINY", "FONTINTR", "FONT-NP", "FONTKING"}) {
        glyph_grid g;
        ASSERT_TRUE(load_grid(name, g)) << name << ": the pack has no such font";
        const int baseline = inked_rows(g, 'n').second;
        ASSERT_GE(baseline, 0) << name;
        for (const char c : std::string("bdfhiklt")) {
            const auto [top, bottom] = inked_rows(g, c);
            EXPECT_EQ(bottom, baseline) << name << " " << c << ": ends on row " << bottom
                                        << ", the baseline is row " << baseline;
            EXPECT_LT(top, inked_rows(g, 'n').first) << name << " " << c << " is not tall";
        }
        // "i": a dot, an empty row, a stem down to the baseline, and no foot that reaches
        // further left than right (a serif's foot reaches both ways; a "j" curls to the left).
        const auto [i_top, i_bottom] = inked_rows(g, 'i');
        int gap = -1;
        for (int y = i_top; y <= i_bottom && gap < 0; ++y)
            if (leftmost(g, 'i', y) < 0) gap = y;
        EXPECT_GT(gap, i_top) << name << ": the dot of i stands apart from its stem";
        const int middle = (gap + 1 + i_bottom) / 2;
        const int stem_left = leftmost(g, 'i', middle), stem_right = rightmost(g, 'i', middle);
        EXPECT_LE(stem_left - leftmost(g, 'i', i_bottom), rightmost(g, 'i', i_bottom) - stem_right)
            << name << ": the foot of i reaches to the left";
        EXPECT_GT(inked_rows(g, 'j').second, i_bottom) << name << ": j reaches below i";
    }
}

// The fonts' heights fit the layouts drawn in them. The tiny font's h: a listed unit's first
// line at y + 4 and its orders at y + 16 - h in the status panel, the index's names at y + 1 in
// rows 7 apart. The large font's H: the hall of honour's five places from y 16, each 4 rows
// down and three lines of H + 2, H + 2 and H + 1 rows, end on the 200-line screen (at eleven
// rows the fifth place was drawn below it).
TEST(DisplayE2E, TheFontsFitThePanelTheIndexAndTheHallOfHonour) {
    // The converter makes a font as high as its grid's glyph rows.
    glyph_grid tiny, large;
    ASSERT_TRUE(load_grid("FONTTINY", tiny));
    ASSERT_TRUE(load_grid("FONTINTR", large));
    const int h = tiny.rows, H = large.rows;
    EXPECT_LE(4 + h, 16 - h) << "a passenger's name and its orders overlap";
    EXPECT_LE(1 + h, 7) << "the index's names run into the next row";
    EXPECT_LE(16 + 5 * (4 + (H + 2) + (H + 2) + (H + 1)), 200) << "the hall of honour runs off";
}

// ---- a new game's shots ----------------------------------------------------------------------

using session = kestu_test::new_game_session;

// Brightness 0-255 of a colour 00RRGGBBh.
int brightness(std::uint32_t c) {
    return static_cast<int>(
        (299 * ((c >> 16) & 0xFF) + 587 * ((c >> 8) & 0xFF) + 114 * (c & 0xFF)) / 1000);
}

// The colour indexes of the region, by how many pixels have them.
std::vector<std::pair<int, std::uint8_t>> counted(const bmp_image &shot, int x0, int y0, int x1,
                                                  int y1) {
    int n[256] = {};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            ++n[shot.index[static_cast<std::size_t>(y) * shot.width + x]];
    std::vector<std::pair<int, std::uint8_t>> out;
    for (int c = 0; c < 256; ++c)
        if (n[c]) out.emplace_back(n[c], static_cast<std::uint8_t>(c));
    std::sort(out.rbegin(), out.rend());
    return out;
}

int count_in(const bmp_image &shot, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += shot.index[static_cast<std::size_t>(y) * shot.width + x] == colour;
    return n;
}

// The game's plain text colour (the first of NAMES.TXT's COLORS line) and the status panel's
// highlight colour (DS:0836h, kept from the initial data).
constexpr std::uint8_t PLAIN = 68, PANEL_HIGHLIGHT = 1;

// From the opening menu through a new random world's settings and the first advisor hint to
// the map screen: the caravel is selected, with a soldier and a pioneer aboard on sentry.
std::string to_the_map() {
    std::string s;
    for (int i = 0; i < 10; ++i) s += "wait 0.7\nkey Return\n";
    return s + "wait 5\n";
}

// The status panel of the first turn, then the encyclopaedia's index of units. The panel's
// lines with the tiny font six rows high: the date at y 51, the treasury at 58, the caravel's
// icon at 68 with its moves and position beside it, its name at 86, its orders at 93, the
// terrain at 100; the passengers from y 110, 18 rows each, their names at y + 4 and their
// orders at y + 16 - 6, right of their icons at x 260.
TEST(DisplayE2E, ThePanelAndTheIndexAreLegible) {
    session s;
    s.run(to_the_map() + "shot map\nkey Alt_L+n\nwait 0.5\nkey Down\nkey Return\nwait 1.5\n" +
          "move 319 199\nwait 0.3\nshot units_index\nkey Escape\nwait 1\nquit\n");
    ASSERT_EQ(s.status, 0) << s.err;
    bmp_image shot;
    if (s.shot("map", shot)) {
        // The wood of the panel: the colours of most of its pixels below the passengers.
        const auto wood = counted(shot, 242, 150, 318, 198);
        int wood_brightness = 0, wood_pixels = 0;
        for (const auto &[n, c] : wood) {
            wood_brightness += n * brightness(shot.palette[c]);
            wood_pixels += n;
        }
        wood_brightness /= std::max(wood_pixels, 1);
        // The plain lines are written, and far darker than the wood.
        for (const int y : {51, 58, 86, 100}) {
            EXPECT_GE(count_in(shot, 242, y, 318, y + 5, PLAIN), 20) << "the line at y " << y;
        }
        EXPECT_GE(wood_brightness - brightness(shot.palette[PLAIN]), 60)
            << "the plain text is dim on the wood";
        // Each passenger: its name in rows y + 4 to y + 9, its orders in rows y + 10 to
        // y + 15, nothing of them above, below or between two passengers; right of x 259 only
        // the wood and the highlight.
        for (const int y : {110, 128}) {
            EXPECT_GE(count_in(shot, 260, y + 4, 318, y + 9, PANEL_HIGHLIGHT), 15) << y;
            EXPECT_GE(count_in(shot, 260, y + 10, 318, y + 15, PANEL_HIGHLIGHT), 15) << y;
            EXPECT_EQ(count_in(shot, 260, y, 318, y + 3, PANEL_HIGHLIGHT), 0) << y;
            EXPECT_EQ(count_in(shot, 260, y + 16, 318, y + 17, PANEL_HIGHLIGHT), 0) << y;
        }
        for (const auto &[n, c] : counted(shot, 260, 110, 318, 145)) {
            const bool known = c == PANEL_HIGHLIGHT ||
                               std::any_of(wood.begin(), wood.end(),
                                           [c = c](const auto &w) { return w.second == c; });
            EXPECT_TRUE(known) << n << " pixels of colour " << int{c}
                               << " beside the passengers' icons: an icon reaches into its text";
        }
    }
    if (s.shot("units_index", shot)) {
        // The names stand in rows y + 1 to y + 6 of rows 7 apart from y 25; the cell's top row
        // (y) is free of text. The index of units has 23 names; the first is highlighted.
        for (int r = 1; r < 23; ++r) {
            const int y = 7 * r + 25;
            EXPECT_EQ(count_in(shot, 5, y, 104, y, PLAIN), 0) << "row " << r;
            EXPECT_GE(count_in(shot, 5, y + 1, 104, y + 6, PLAIN), 10) << "row " << r;
        }
        // No dark line (a seam of the wood) runs across the rows of the names, which end at row
        // 192 (the panel's frame lies below them).
        for (int y = 16; y < 193; ++y) {
            int dark = 0;
            for (int x = 110; x < 320; ++x) dark += brightness(shot.rgb(x, y)) < 70;
            EXPECT_LT(dark, 100) << "a dark line across row " << y;
        }
    }
}

// The game's highlighted text colour (the second of the COLORS line): the menu bar's hot keys and
// the highlighted words of the boxes.
constexpr std::uint8_t HIGHLIGHTED = 149;
// The Europe screen writes the market's prices in this light green.
constexpr std::uint8_t MARKET_PRICES = 47;

// Over the region: how many pixels have the plain ink and the highlight, and the least
// contrast between any other pixel (the wood behind them) and each of the two.
struct text_contrast {
    int ink = 0, highlighted = 0;
    double ink_ratio = 21, highlight_ratio = 21;
};
text_contrast contrast_in(const bmp_image &shot, int x0, int y0, int x1, int y1) {
    text_contrast t;
    const std::uint32_t ink = shot.palette[PLAIN], highlight = shot.palette[HIGHLIGHTED];
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const std::uint8_t c = shot.index[static_cast<std::size_t>(y) * shot.width + x];
            if (c == PLAIN) {
                ++t.ink;
            } else if (c == HIGHLIGHTED) {
                ++t.highlighted;
            } else {
                t.ink_ratio = std::min(t.ink_ratio, contrast(shot.palette[c], ink));
                t.highlight_ratio =
                    std::min(t.highlight_ratio, contrast(shot.palette[c], highlight));
            }
        }
    return t;
}

// The menu bar over the map, the first advisor hint's box, and the Europe screen after its
// welcome. The bar and the box are filled with the wood pattern: every colour of it stands at
// least 4.5 : 1 from the plain texts' ink and from the highlight (the mid-brown wood with a pale
// highlight gave 2.6 : 1 and 2.0 : 1). The docks'
// part of the home port's picture is drawn, not one flat colour (it was 98 % one grey); the
// market's prices stand out from their cells (the pale parchment was 13 levels off the green).
TEST(DisplayE2E, TheMenuBarTheBoxesAndTheEuropeScreenAreLegible) {
    session s;
    std::string lines;
    for (int i = 0; i < 9; ++i) lines += "wait 0.7\nkey Return\n";
    s.run(lines + "wait 0.7\nshot hint\nkey Return\nwait 5\nshot map\nkey e\nwait 2\n" +
          "key Return\nwait 1\nshot europe\nkey Escape\nwait 1\nquit\n");
    ASSERT_EQ(s.status, 0) << s.err;
    bmp_image shot;
    if (s.shot("map", shot)) {
        // The titles in rows 1-6, right of the pointer's corner.
        const text_contrast bar = contrast_in(shot, 16, 0, 319, 6);
        EXPECT_GE(bar.ink, 200) << "the titles";
        EXPECT_GE(bar.highlighted, 30) << "their hot keys";
        EXPECT_GE(bar.ink_ratio, 4.5) << "the titles are dim on the bar";
        EXPECT_GE(bar.highlight_ratio, 4.5) << "the hot keys are dim on the bar";
    }
    if (s.shot("hint", shot)) {
        // The box's text area (x 84-277, y 94-153 with its frame), right of the portrait.
        const text_contrast box = contrast_in(shot, 90, 101, 274, 150);
        EXPECT_GE(box.ink, 1000) << "the box's lines";
        EXPECT_GE(box.highlighted, 50) << "its highlighted words";
        EXPECT_GE(box.ink_ratio, 4.5) << "the lines are dim on the box's wood";
        EXPECT_GE(box.highlight_ratio, 4.5) << "the highlighted words are dim on it";
    }
    if (s.shot("europe", shot)) {
        // The docks over x 200-280, y 70-117, left of the buttons: many colours, none of them
        // the most of the picture.
        const auto docks = counted(shot, 200, 70, 280, 117);
        EXPECT_GE(docks.size(), 10u) << "the docks are a flat block";
        EXPECT_LT(docks.front().first, 81 * 48 * 2 / 5) << "the docks are mostly one colour";
        // Each of the sixteen cells: the prices in rows 194-199, and the colour of most of the
        // rest of those rows (the cell's ground) far from theirs.
        for (int k = 0; k < 16; ++k) {
            const auto foot = counted(shot, 19 * k + 1, 194, 19 * k + 17, 199);
            int prices = 0;
            std::uint8_t ground = MARKET_PRICES;
            for (const auto &[n, c] : foot) {
                if (c == MARKET_PRICES)
                    prices = n;
                else if (ground == MARKET_PRICES)
                    ground = c;
            }
            EXPECT_GE(prices, 15) << "the prices of cell " << k;
            EXPECT_GE(std::abs(brightness(shot.palette[ground]) -
                               brightness(shot.palette[MARKET_PRICES])),
                      60)
                << "the prices are dim on cell " << k;
        }
    }
}

// The hall of honour from the opening menu with five places filled: the fifth place's three
// lines (the last, its rating, at rows 186-194 with the large font nine rows high) are on the
// screen. At eleven rows it began at row 188 and its last two lines fell below the screen.
TEST(DisplayE2E, TheHallOfHonourShowsItsFifthPlace) {
    temp_folder t;
    std::vector<u8> file;
    for (int i = 0; i < 5; ++i) {
        std::string name = "Leader " + std::to_string(i);
        name.resize(24, '\0');
        file.insert(file.end(), name.begin(), name.end());
        // nation, independence, war won, year, season, difficulty, score, percentage, rank
        for (const int w : {i % 4, 0, 0, 1700 + i, 0, 2, 100 - 10 * i, 50 - 5 * i, 3}) {
            file.push_back(static_cast<u8>(w & 0xFF));
            file.push_back(static_cast<u8>((w >> 8) & 0xFF));
        }
    }
    t.write("HALLFAME.DAT", std::string(file.begin(), file.end()));
    // "Hall of Honour" is the opening menu's fifth line.
    std::string lines = "wait 2\n";
    for (int i = 0; i < 4; ++i) lines += "key Down\nwait 0.2\n";
    const auto r = kestu_test::run_game(
        t, lines + "key Return\nwait 2\nshot hall\nkey Return\n" + "wait 1\nquit\n",
        "KESTU_RESIZABLE=0");
    ASSERT_EQ(r.status, 0) << r.err;
    const bmp_image shot = kestu_test::read_shot(t, "hall");
    ASSERT_EQ(shot.height, 200);
    // The wood panel's colours, read from the pack's picture.
    std::set<std::uint32_t> wood;
    asset_png_image panel{};
    ASSERT_EQ(asset_load_png((pack_folder() + "/pictures/WOODPANL.png").c_str(), &panel), 0);
    for (int i = 0; i < panel.width * panel.height; ++i) {
        const u8 *c = panel.palette[panel.paletted ? panel.pixels[i] : 0];
        wood.insert(static_cast<std::uint32_t>(c[0] >> 2 << 16 | c[1] >> 2 << 8 | c[2] >> 2));
    }
    asset_png_free(&panel);
    // Pixels of the region (edges included) that are not the panel's (compared at the DAC's 6
    // bits a channel).
    const auto text_in = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const std::uint32_t c = shot.rgb(x, y);
                n += !wood.count((c >> 18 & 0x3F) << 16 | (c >> 10 & 0x3F) << 8 | (c >> 2 & 0x3F));
            }
        return n;
    };
    EXPECT_GE(text_in(0, 319, 164, 172), 100) << "the fifth place's first line";
    EXPECT_GE(text_in(0, 319, 175, 183), 100) << "its second line";
    // The rating is centred: nothing at the left of its rows, where the first line would begin.
    EXPECT_GE(text_in(100, 220, 186, 194), 60) << "its rating";
    EXPECT_EQ(text_in(0, 60, 186, 194), 0) << "a line that begins at the left in the rating's rows";
    EXPECT_EQ(text_in(0, 319, 195, 199), 0) << "text below the rating, running off the screen";
}

} // namespace
