// The continental congress hall drawn for real from the asset pack of the build folder: the
// hall and the portrait sheets converted from the pack, loaded and drawn by the game's own
// functions, and the VGA frame taken while the screen waits for a key.
#include "glue_congress.h"
#include "glue_nation.h"
#include "nation.h"
#include "pack_figures.h"
#include "pack_shot.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

std::string sheet_name(int father) {
    char name[8];
    std::snprintf(name, sizeof name, "CC-%02d", father);
    return name;
}

// Where the pack places a portrait.
box portrait_box(int father) {
    return pack_figure_box(sheet_name(father));
}

class CongressShot : public PackShotTest {
  protected:
    void SetUp() override {
        PackShotTest::SetUp();
        use_pack("CCBKGD");
        convert_picture("CCBKGD");
        for (int f = 0; f < 25; ++f) convert_sheet(sheet_name(f));
        open_files();
        fakes.take("wait_for_key_or_click", 0, [this](const std::vector<u16> &) -> u32 {
            take_shot();
            return 0;
        });
    }
};

// The empty hall, then the hall with three fathers: the portraits stand exactly where their
// sheets' position words put them, and nothing else changes.
TEST_F(CongressShot, PortraitsStandInTheirNiches) {
    call_continental_congress_show(0, -1);
    ASSERT_EQ(shots.size(), 1u);
    const frame hall = shots[0];
    std::vector<bool> seen(256);
    int colours = 0;
    for (u8 c : hall)
        if (!seen[c]) {
            seen[c] = true;
            ++colours;
        }
    EXPECT_GE(colours, 8) << "the hall fills the frame";

    const int fathers[] = {0, 9, 10};
    for (int f : fathers) call_nation_set_founding_father(0, static_cast<i16>(f), 1);
    call_continental_congress_show(0, -1);
    ASSERT_EQ(shots.size(), 2u);
    std::vector<box> boxes;
    for (int f : fathers) {
        boxes.push_back(portrait_box(f));
        ASSERT_LE(boxes.back().left, boxes.back().right) << sheet_name(f);
    }
    std::vector<int> inside(boxes.size());
    int outside = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (shots[1][y * W + x] == hall[y * W + x]) continue;
            bool in = false;
            for (std::size_t b = 0; b < boxes.size(); ++b)
                if (boxes[b].holds(x, y)) {
                    ++inside[b];
                    in = true;
                }
            if (!in) ++outside;
        }
    EXPECT_EQ(outside, 0);
    for (std::size_t b = 0; b < boxes.size(); ++b) {
        const int area =
            (boxes[b].right - boxes[b].left + 1) * (boxes[b].bottom - boxes[b].top + 1);
        EXPECT_GT(inside[b], area / 4) << "portrait of father " << fathers[b];
    }
    EXPECT_EQ(GfxFolder::open_count(), 0);
}

} // namespace
