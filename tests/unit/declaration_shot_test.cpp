// The declaration of independence drawn for real from the asset pack of the build folder: the
// parchment and the pen's letter sheets converted from the pack, loaded and drawn by the game's
// own functions stage by stage, and the VGA frame taken while the screen waits for a key.
#include "asset_convert.h"
#include "asset_pack.h"
#include "call_recorder.h"
#include "game_header.h"
#include "gfx_files.h"
#include "glue_independence.h"
#include "glue_sprite.h"
#include "independence.h"
#include "pack_figures.h"
#include "pack_tools.h"
#include "renderer.h"
#include "settings.h"
#include "sprite_sizes.h"
#include "surface.h"
#include "temp_folder.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 SCREEN_PIXELS = 0x8000;
constexpr u16 BACKGROUND_PIXELS = 0x9000;
constexpr u32 VGA_FRAME = 0xA0000;
constexpr int W = 320, H = 200;

using frame = std::vector<u8>;

std::vector<std::string> pen_sheets() {
    std::vector<std::string> out;
    for (char c = 'A'; c <= 'Z'; ++c) out.push_back(std::string("DEC-UPP") + c);
    for (char c = 'a'; c <= 'z'; ++c) out.push_back(std::string("DEC-LOW") + c);
    out.push_back("DEC-SQIG");
    return out;
}

class DeclarationShot : public WorldTest {
  protected:
    temp_folder t;
    call_recorder fakes;
    std::unique_ptr<GfxFolder> files;
    const renderer_ops *saved_renderer = nullptr;
    char saved_asset[sizeof folder_set.asset] = {};
    std::vector<frame> shots;
    u32 ticks = 0;

    void SetUp() override {
        WorldTest::SetUp();
        std::memcpy(saved_asset, folder_set.asset, sizeof saved_asset);
        std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", pack_folder().c_str());
        asset_forget_layout();
        asset_load_layout();
        ASSERT_NE(asset_layout_picture("DECOIND"), nullptr)
            << "the asset pack of the build folder has no declaration (build kestu_assets)";
        std::vector<u8> out;
        ASSERT_TRUE(asset_build_picture("DECOIND",
                                        (pack_folder() + "/pictures/DECOIND.png").c_str(), &out));
        write_whole_file(t.path("DECOIND.PIK"), out);
        for (const std::string &name : pen_sheets()) {
            out.clear();
            ASSERT_TRUE(asset_build_sprites(name.c_str(),
                                            (pack_folder() + "/sprites/" + name).c_str(), &out))
                << name;
            write_whole_file(t.path(name + ".SS"), out);
        }
        files = std::make_unique<GfxFolder>(t.root);
        saved_renderer = renderer_current;
        renderer_current = &renderer_vga_ops;
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {H, W, 0, SCREEN_PIXELS});
        dos_surface_write(cpu.DS, BACKGROUND_SURFACE, {H, W, 0, BACKGROUND_PIXELS});
        ASSERT_EQ(call_sprite_arena_create(), 0);
        // The clock moves a tick a reading; no key, no click.
        fakes.take("timer_ticks", 0, [this](const std::vector<u16> &) -> u32 { return ticks++; });
        for (const char *name :
             {"mouse_reset_events", "mouse_poll", "key_available", "key_read", "screen_redraw_all"})
            fakes.take(name, 0);
        fakes.take("wait_for_key_or_click", 0, [this](const std::vector<u16> &) -> u32 {
            shots.emplace_back(dos_memory + VGA_FRAME, dos_memory + VGA_FRAME + W * H);
            return 0;
        });
    }
    void TearDown() override {
        renderer_current = saved_renderer;
        files.reset();
        std::memcpy(folder_set.asset, saved_asset, sizeof saved_asset);
        asset_forget_layout();
        WorldTest::TearDown();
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
    // Every stage adds ink: the last stage is the whole letter of sprite 1.
    EXPECT_EQ(pack_sprite_size("DEC-UPPM", 11).width, pack_sprite_size("DEC-UPPM", 1).width);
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
