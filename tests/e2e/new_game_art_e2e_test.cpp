// The asset pack's pictures for what the game draws little over: the new game's choice screens
// (the game draws only the chosen box's frame and words, so the picture carries every box with
// its picture and words), an advisor's portrait in a message box, and the church affairs report
// (the game draws only its title and a row of crosses).
#include "dos_run.h"
#include "saved_game_fixture.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using kestu_test::bmp_image;
using kestu_test::temp_folder;

using session = kestu_test::new_game_session;

struct box {
    int x, y, w, h;
};

std::uint8_t at(const bmp_image &shot, int x, int y) {
    return shot.index[static_cast<std::size_t>(y) * shot.width + x];
}

int count_of(const bmp_image &shot, int x0, int y0, int x1, int y1, std::uint8_t colour) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += at(shot, x, y) == colour;
    return n;
}

int colours_in(const bmp_image &shot, int x0, int y0, int x1, int y1) {
    std::set<std::uint8_t> seen;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) seen.insert(at(shot, x, y));
    return static_cast<int>(seen.size());
}

// The second most frequent colour of the region: the ink of words written on a plain plaque.
std::uint8_t ink_of(const bmp_image &shot, int x0, int y0, int x1, int y1) {
    int n[256] = {};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) ++n[at(shot, x, y)];
    std::vector<std::pair<int, int>> order;
    for (int c = 0; c < 256; ++c)
        if (n[c]) order.emplace_back(n[c], c);
    std::sort(order.rbegin(), order.rend());
    return order.size() > 1 ? static_cast<std::uint8_t>(order[1].second) : 0;
}

// One screen's boxes: the rows of their two lines (offsets from the box's top), the chosen
// box and its colour, and the rows above the words that hold the box's picture.
struct screen_check {
    std::vector<box> boxes;
    int first_line, second_line; // the lines' top rows, six rows each
    std::size_t chosen;
    std::uint8_t chosen_colour;
    int picture_top, picture_bottom;
    int least_colours; // in those rows: a picture, not a plain ground
};

void check_boxes(const bmp_image &shot, const screen_check &s, const std::string &screen) {
    // The picture's words: the ink of an unchosen box's first line.
    const box &other = s.boxes[s.chosen == 0 ? 1 : 0];
    const std::uint8_t ink = ink_of(shot, other.x + 2, other.y + s.first_line,
                                    other.x + other.w - 3, other.y + s.first_line + 5);
    for (std::size_t k = 0; k < s.boxes.size(); ++k) {
        const box &b = s.boxes[k];
        const std::string what = screen + " box " + std::to_string(k);
        int words = 0, chosen_words = 0;
        for (const int line : {s.first_line, s.second_line}) {
            words += count_of(shot, b.x + 1, b.y + line, b.x + b.w - 2, b.y + line + 5, ink);
            chosen_words +=
                count_of(shot, b.x + 1, b.y + line, b.x + b.w - 2, b.y + line + 5, s.chosen_colour);
        }
        if (k == s.chosen) {
            // The game's coloured letters cover the picture's own exactly.
            EXPECT_GE(chosen_words, 30) << what << ": the chosen box's words";
            EXPECT_EQ(words, 0) << what << ": the picture's words show beside the game's";
        } else {
            EXPECT_GE(words, 30) << what << ": the box's words are not in the picture";
        }
        EXPECT_GE(
            colours_in(shot, b.x + 2, b.y + s.picture_top, b.x + b.w - 3, b.y + s.picture_bottom),
            8)
            << what << ": no picture in the box";
    }
}

// The difficulty screen (the first level chosen) and the powers' screen (the first power), from
// the opening menu's first choice; the world options' screen from its third, with the middle
// value of every option chosen and the first option's column current.
TEST(NewGameArtE2E, TheChoiceScreensShowEveryBoxWithItsPictureAndWords) {
    session s;
    s.run("wait 3\nkey Return\nwait 2\nshot levels\nkey Return\nwait 2\nshot powers\n");
    ASSERT_EQ(s.status, 0) << s.err;
    bmp_image shot;
    if (s.shot("levels", shot)) {
        screen_check c{{}, 38, 46, 0, 10, 3, 34, 8};
        for (int level = 0; level < 5; ++level) {
            const int e = level + 1;
            c.boxes.push_back({e % 3 * 105 + 23, e / 3 * 96 + 6 + (e < 6 ? 1 : 0), 68, 90});
        }
        check_boxes(shot, c, "levels");
    }
    if (s.shot("powers", shot)) {
        screen_check c{{}, 2, 74, 0, 12, 12, 70, 8};
        for (int n = 0; n < 4; ++n) c.boxes.push_back({n % 2 * 99 + 112, n / 2 * 91 + 13, 88, 82});
        check_boxes(shot, c, "powers");
    }
    session w;
    w.run("wait 3\nkey Down\nkey Down\nkey Return\nwait 2\nshot world\n");
    ASSERT_EQ(w.status, 0) << w.err;
    if (w.shot("world", shot)) {
        // Column 0 is current (its chosen box framed in 14); the other columns' in 10.
        for (int option = 0; option < 4; ++option) {
            // The whole box: its land above and below the plaque, the plaque and the words.
            screen_check c{{}, 17, 25, 1, static_cast<std::uint8_t>(option == 0 ? 14 : 10),
                           2,  45, 6};
            for (int value = 0; value < 3; ++value)
                c.boxes.push_back(
                    {76 * option + 10, 60 * value + 16 - (value > 1 ? 1 : 0), 72, 48});
            check_boxes(shot, c, "world option " + std::to_string(option));
        }
    }
}

// The first advisor hint's portrait (48 x 56 at 42, 46 beside the box) is a drawn figure, not
// a few flat rectangles; the church affairs report says and shows what its row of crosses
// counts toward below the row (before, the page held the title and the crosses only).
TEST(NewGameArtE2E, ThePortraitAndTheChurchReportAreDrawn) {
    session s;
    std::string lines;
    for (int i = 0; i < 9; ++i) lines += "wait 0.7\nkey Return\n";
    s.run(lines + "wait 0.7\nshot hint\nkey Return\nwait 5\nkey F2\nwait 1.2\nshot church\n" +
          "key Return\nwait 1\nquit\n");
    ASSERT_EQ(s.status, 0) << s.err;
    bmp_image shot;
    if (s.shot("hint", shot)) {
        EXPECT_GE(colours_in(shot, 44, 48, 87, 99), 14) << "the advisor's portrait";
    }
    if (s.shot("church", shot)) {
        constexpr std::uint8_t REPORT_TEXT = 146;
        EXPECT_GE(count_of(shot, 0, 46, 319, 64, REPORT_TEXT), 300) << "the caption";
        EXPECT_GE(colours_in(shot, 24, 70, 295, 177), 20) << "the church's picture";
    }
}

} // namespace
