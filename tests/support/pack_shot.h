// Screens drawn for real from the asset pack of the build folder: a world fixture whose game
// folder is a temporary one holding the pack's pictures and sheets converted to the game's
// formats, with the vga renderer, the screen and background surfaces and the sprite arena
// ready, and a recorder for the callees a test stands in for (the one that waits for the
// player usually takes the shot).
//
//   class CongressShot : public PackShotTest { ... };
//   SetUp: PackShotTest::SetUp(); use_pack("CCBKGD"); convert_picture("CCBKGD");
//          convert_sheet("CC-00"); ... open_files();
//   fakes.take("wait_for_key_or_click", 0, [this](const auto &) { take_shot(); return 0u; });
#pragma once

#include "call_recorder.h"
#include "gfx_files.h"
#include "renderer.h"
#include "temp_folder.h"
#include "world_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace kestu_test {

class PackShotTest : public WorldTest {
  protected:
    static constexpr u16 SCREEN_PIXELS = 0x8000;
    static constexpr u16 BACKGROUND_PIXELS = 0x9000;
    static constexpr u32 VGA_FRAME = 0xA0000;
    static constexpr int W = 320, H = 200;
    using frame = std::vector<u8>;

    temp_folder t;
    call_recorder fakes;
    std::vector<frame> shots;

    void SetUp() override;
    void TearDown() override;

    // Reads the pack's layout; fails the test when it lacks the picture (a pack not built).
    void use_pack(const char *picture);
    void convert_picture(const std::string &name);
    void convert_sheet(const std::string &name);
    // Writes a file of the game folder under its upper-cased name.
    void write(const std::string &name, const std::vector<u8> &data);
    // Serves the converted files as the game folder and readies the drawing.
    void open_files();
    // The VGA frame as it is now, added to shots.
    void take_shot();

  private:
    std::unique_ptr<GfxFolder> files;
};

} // namespace kestu_test
