// Whether the host shows the pointer as its cursor: only while the settings allow it, and only
// while the pointer scaled to the window stays within the 256-point limit of a host cursor.
#include "present.h"
#include "renderer.h"
#include "screen_needs.h"
#include "sdl_host.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class PointerHostDraws : public ::testing::Test {
  protected:
    void SetUp() override {
        kestu_test::sdl_host_start(960, 720, true);
        resizable_mode = 1;
        screen_size[0] = screen_size[1] = 0;
        window_scale = 3;
        renderer_current = &renderer_vga_ops;
        dos_memory[0x449] = 0x13;
        video_present(0, 0); // the game rectangle and game size of a 320 x 200 picture
    }
    void TearDown() override { kestu_test::sdl_host_stop(); }
};

TEST_F(PointerHostDraws, AWindowSizedPointerIsTheHosts) {
    ASSERT_EQ(present_game_rectangle.w, 960);
    EXPECT_TRUE(mouse_pointer_host_draws()) << "16 x 3 = 48 points wide";
    present_game_rectangle = {0, 0, 5440, 3400}; // 17 times the game size: 272 points
    EXPECT_FALSE(mouse_pointer_host_draws());
    present_game_rectangle = {0, 0, 5120, 3200}; // 16 times: 256 points, the largest cursor
    EXPECT_TRUE(mouse_pointer_host_draws());
}

} // namespace
