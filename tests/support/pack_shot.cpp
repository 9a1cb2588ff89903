// Screens drawn for real from the asset pack (pack_shot.h).
#include "pack_shot.h"

#include "asset_convert.h"
#include "asset_pack.h"
#include "glue_sprite.h"
#include "pack_figures.h"
#include "pack_tools.h"
#include "settings.h"
#include "surface.h"

#include <cctype>
#include <cstdio>

namespace kestu_test {

void PackShotTest::SetUp() {
    WorldTest::SetUp();
}

void PackShotTest::TearDown() {
    // The served folder is let go while the world fixture still stands; t, a member, outlives
    // both.
    files.reset();
    WorldTest::TearDown();
}

void PackShotTest::use_pack(const char *picture) {
    // The layout read from the pack is forgotten once the folder is put back.
    as_found.at_end(asset_forget_layout);
    as_found.set_text(folder_set.asset, pack_folder());
    // Dropped only after folder_set.asset names the pack, so that the load below reads from there
    // and nothing of an earlier folder's layout stays.
    asset_forget_layout();
    asset_load_layout();
    ASSERT_NE(asset_layout_picture(picture), nullptr)
        << "the asset pack of the build folder has no " << picture << " (build kestu_assets)";
}

// The game opens its files by upper-cased names, as DOS knows them.
void PackShotTest::write(const std::string &name, const std::vector<u8> &data) {
    std::string dos_name = name;
    for (char &c : dos_name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    write_whole_file(t.path(dos_name), data);
}

void PackShotTest::convert_picture(const std::string &name) {
    std::vector<u8> out;
    // A failed ASSERT leaves only this helper, before the write: no .PIK file is made, and the
    // calling test goes on unless it checks for the failure itself.
    ASSERT_TRUE(asset_build_picture(name.c_str(),
                                    (pack_folder() + "/pictures/" + name + ".png").c_str(), &out))
        << name;
    write(name + ".PIK", out);
}

void PackShotTest::convert_sheet(const std::string &name) {
    std::vector<u8> out;
    ASSERT_TRUE(
        asset_build_sprites(name.c_str(), (pack_folder() + "/sprites/" + name).c_str(), &out))
        << name;
    write(name + ".SS", out);
}

void PackShotTest::open_files() {
    files = std::make_unique<GfxFolder>(t.root);
    as_found.set(renderer_current, &renderer_vga_ops);
    // Height comes before width in the record. Each surface takes 320 * 200 = 64000 bytes, which
    // fits in the 65536 between segments 8000h and 9000h, so the two never overlap.
    dos_surface_write(cpu.DS, SCREEN_SURFACE, {H, W, 0, SCREEN_PIXELS});
    dos_surface_write(cpu.DS, BACKGROUND_SURFACE, {H, W, 0, BACKGROUND_PIXELS});
    ASSERT_EQ(call_sprite_arena_create(), 0);
}

void PackShotTest::take_shot() {
    // Copies the 64000 bytes out of emulated memory, so drawing after the shot does not change it.
    shots.emplace_back(dos_memory + VGA_FRAME, dos_memory + VGA_FRAME + W * H);
}

} // namespace kestu_test
