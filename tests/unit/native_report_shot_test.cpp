// The native affairs report drawn over the asset pack's own picture REPORT1: the picture
// converted from the pack and loaded by the report frame, the page drawn by the game's
// function, and the VGA frame taken while the page waits for a key. The texts and the faces
// are stood in (they are not what these tests look at); the frame's pixels show where the
// dark plates under the tribes' first lines stand.
#include "glue_report_natives.h"
#include "nation_record.h"
#include "pack_figures.h"
#include "pack_shot.h"
#include "tribe_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 PLATE_COLOUR = 112; // the darkest step of the pack's wood
constexpr int FIRST_BLOCK = 25, BLOCK_STEP = 21, BLOCKS = 8;
// The plates' columns and rows within a block: the name's and the level's.
constexpr box NAME_PLATE = {27, 2, 135, 9}, LEVEL_PLATE = {255, 2, 313, 9};

class NativeReportShot : public PackShotTest {
  protected:
    void SetUp() override {
        PackShotTest::SetUp();
        use_pack("REPORT1");
        convert_picture("REPORT1");
        open_files();
        fakes.take("wait_for_key_or_click", 0, [this](const std::vector<u16> &) -> u32 {
            take_shot();
            return 1;
        });
        fakes.take("tiny_text_draw_colored", 5, [](const auto &a) { return a[2] + 20u; });
        fakes.take("tiny_text_draw_centered", 6);
        fakes.take("tiny_text_width", 2, [](const auto &) { return 20u; });
        fakes.take("string_table_entry_far", 1, [](const auto &) { return 0u; });
        fakes.take("sprite_draw", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("tribe_select", 1);
        fakes.take("village_select", 1);
        fakes.take("tribe_alarm", 2);
    }
    // How many pixels of the plate's place in block k hold the plate's colour.
    int plate_pixels(const frame &shot, const box &plate, int k) const {
        const int top = FIRST_BLOCK + BLOCK_STEP * k;
        int n = 0;
        for (int y = top + plate.top; y <= top + plate.bottom; ++y)
            for (int x = plate.left; x <= plate.right; ++x)
                if (shot[static_cast<std::size_t>(y) * W + x] == PLATE_COLOUR) ++n;
        return n;
    }
    static int area(const box &b) { return (b.right - b.left + 1) * (b.bottom - b.top + 1); }
};

// A tribe's block takes the next place down the page: each listed tribe has its two plates
// whole (an extinct one only the name's, having no level), and the places below the last
// listed tribe are bare parchment. From none met to all eight.
TEST_F(NativeReportShot, PlatesStandOnlyUnderTheListedTribes) {
    struct case_row {
        const char *what;
        std::vector<u16> met, extinct;
    };
    const case_row cases[] = {
        {"no tribe met", {}, {}},
        {"one tribe met", {3}, {}},
        {"two met and one extinct between them", {0, 5}, {2}},
        {"all eight met", {0, 1, 2, 3, 4, 5, 6, 7}, {}},
    };
    for (const case_row &c : cases) {
        SCOPED_TRACE(c.what);
        for (u16 tribe = 0; tribe < BLOCKS; ++tribe) {
            nation_set_relation_field(0, static_cast<u16>(tribe + 4), 0);
            tribe_set_flags(tribe, 0);
        }
        for (u16 m : c.met) nation_set_relation_field(0, static_cast<u16>(m + 4), RELATION_MET);
        for (u16 e : c.extinct) tribe_set_flags(e, TRIBE_EXTINCT);
        // The blocks in the tribe table's order: is each listed tribe extinct?
        std::vector<bool> blocks;
        for (u16 tribe = 0; tribe < BLOCKS; ++tribe) {
            bool met = false, gone = false;
            for (u16 m : c.met) met = met || m == tribe;
            for (u16 e : c.extinct) gone = gone || e == tribe;
            if (met || gone) blocks.push_back(gone);
        }
        shots.clear();
        call_report_indian_advisor(0);
        ASSERT_EQ(shots.size(), 1u);
        for (int k = 0; k < BLOCKS; ++k) {
            const bool listed = k < static_cast<int>(blocks.size());
            const bool level = listed && !blocks[static_cast<std::size_t>(k)];
            EXPECT_EQ(plate_pixels(shots[0], NAME_PLATE, k), listed ? area(NAME_PLATE) : 0)
                << "the name's plate of place " << k;
            EXPECT_EQ(plate_pixels(shots[0], LEVEL_PLATE, k), level ? area(LEVEL_PLATE) : 0)
                << "the level's plate of place " << k;
        }
    }
}

} // namespace
