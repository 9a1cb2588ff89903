// The declaration of independence drawn for real from the asset pack of the build folder: the
// parchment and the pen's letter sheets converted from the pack, loaded and drawn by the game's
// own functions stage by stage, and the VGA frame taken while the screen waits for a key.
#include "game_header.h"
#include "glue_independence.h"
#include "independence.h"
#include "pack_shot.h"
#include "sprite_sizes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

std::vector<std::string> pen_sheets() {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'Z'; ++c) out.push_back(std::string("DEC-UPP") + c);
    for (char c = 'a'; c <= 'z'; ++c) out.push_back(std::string("DEC-LOW") + c);
    out.push_back("DEC-SQIG");
    return out;
}

class DeclarationShot : public PackShotTest {
  protected:
    u32 ticks = 0;

    void SetUp() override {
        PackShotTest::SetUp();
        use_pack("DECOIND");
        convert_picture("DECOIND");
        for (const std::string &name : pen_sheets()) convert_sheet(name);
        open_files();
        // The clock moves a tick a reading; no key, no click.
        fakes.take("timer_ticks", 0, [this](const std::vector<u16> &) -> u32 { return ticks++; });
        for (const char *name :
             {"mouse_reset_events", "mouse_poll", "key_available", "key_read", "screen_redraw_all"})
            fakes.take(name, 0);
        fakes.take("wait_for_key_or_click", 0, [this](const std::vector<u16> &) -> u32 {
            take_shot();
            return 0;
        });
    }
    void sign(const char *leader) {
        player_set_leader_name(0, leader);
        call_declaration_of_independence_show();
    }
};

TEST_F(DeclarationShot, PackSheetsHaveTheirStages) {
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_EQ(pack_sprite_count(std::string("DEC-UPP") + c), 11) << c;
    for (char c = 'a'; c <= 'z'; ++c)
        EXPECT_EQ(pack_sprite_count(std::string("DEC-LOW") + c), 8) << c;
    EXPECT_EQ(pack_sprite_count("DEC-SQIG"), 11);
    // Sprite 1 is as wide as the pen moves on; the stages take the leaning ink's width, more
    // than that for a letter whose top leans past its upright width.
    EXPECT_EQ(pack_sprite_size("DEC-UPPM", 11).width, pack_sprite_size("DEC-UPPM", 2).width);
    EXPECT_LT(pack_sprite_size("DEC-UPPM", 1).width, pack_sprite_size("DEC-UPPM", 11).width);
}

// The bare parchment (a name without letters), then a signed one: the pen's ink lies only where
// the signature goes, rising to the right, and covers a fair part of it.
TEST_F(DeclarationShot, TheLeaderSignsOnTheParchment) {
    sign("");
    ASSERT_EQ(shots.size(), 1u);
    sign("Peter Minuit");
    ASSERT_EQ(shots.size(), 2u);
    std::vector<bool> seen(256);
    int colours = 0;
    for (u8 c : shots[0])
        if (!seen[c]) {
            seen[c] = true;
            ++colours;
        }
    EXPECT_GE(colours, 6) << "the parchment fills the frame";
    int inked = 0, outside = 0, left_low = 0, right_low = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            if (shots[1][y * W + x] == shots[0][y * W + x]) continue;
            ++inked;
            if (x < SIGNATURE_X || x >= SIGNATURE_RIGHT_END + 24 || y < 100 || y > 170) ++outside;
            if (x < SIGNATURE_X + 20) left_low = std::max(left_low, y);
            if (x > SIGNATURE_X + 60) right_low = std::max(right_low, y);
        }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(inked, 150);
    EXPECT_LT(right_low, left_low) << "the name rises to the right";
    EXPECT_EQ(GfxFolder::open_count(), 0);
}

} // namespace
