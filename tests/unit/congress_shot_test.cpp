// The continental congress hall drawn for real from the asset pack of the build folder: the
// hall and the portrait sheets converted from the pack, loaded and drawn by the game's own
// functions, and the VGA frame taken while the screen waits for a key.
#include "asset_convert.h"
#include "asset_pack.h"
#include "call_recorder.h"
#include "gfx_files.h"
#include "glue_congress.h"
#include "glue_nation.h"
#include "glue_sprite.h"
#include "nation.h"
#include "pack_figures.h"
#include "pack_tools.h"
#include "renderer.h"
#include "settings.h"
#include "surface.h"
#include "temp_folder.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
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

std::string sheet_name(int father) {
    char name[8];
    std::snprintf(name, sizeof name, "CC-%02d", father);
    return name;
}

// Where the pack places a portrait.
box portrait_box(int father) {
    return pack_figure_box(sheet_name(father));
}

class CongressShot : public WorldTest {
  protected:
    temp_folder t;
    call_recorder fakes;
    std::unique_ptr<GfxFolder> files;
    const renderer_ops *saved_renderer = nullptr;
    char saved_asset[sizeof folder_set.asset] = {};
    std::vector<frame> shots;

    void SetUp() override {
        WorldTest::SetUp();
        std::memcpy(saved_asset, folder_set.asset, sizeof saved_asset);
        std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", pack_folder().c_str());
        asset_forget_layout();
        asset_load_layout();
        ASSERT_NE(asset_layout_picture("CCBKGD"), nullptr)
            << "the asset pack of the build folder has no congress hall (build kestu_assets)";
        std::vector<u8> out;
        ASSERT_TRUE(
            asset_build_picture("CCBKGD", (pack_folder() + "/pictures/CCBKGD.png").c_str(), &out));
        write_whole_file(t.path("CCBKGD.PIK"), out);
        for (int f = 0; f < 25; ++f) {
            const std::string name = sheet_name(f);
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
