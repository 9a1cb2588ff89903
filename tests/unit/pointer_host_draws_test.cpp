// Whether the host shows the pointer as its cursor: only while the settings allow it, and only
// while the pointer scaled to the window stays within the 256-point limit of a host cursor. The
// host is a stand-in that makes colour cursors (SDL's dummy driver makes none).
#include "host_cursor.h"
#include "present.h"
#include "process_state.h"
#include "renderer.h"
#include "screen_needs.h"
#include "sdl_host.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

void *made_cursor(const u32 *, int, int, int, int) {
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(1));
}
void no_release(void *) {}

class PointerHostDraws : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    void SetUp() override {
        as_found.keep(host_cursor_host);
        host_cursor_host.create = made_cursor;
        host_cursor_host.release = no_release;
        host_cursor_reset();
        kestu_test::sdl_host_start(960, 720, true);
        as_found.set(resizable_mode, 1);
        as_found.keep(screen_size);
        screen_size[0] = screen_size[1] = 0;
        as_found.set(window_scale, 3);
        as_found.set(renderer_current, &renderer_vga_ops);
        dos_memory[0x449] = 0x13;
        video_present(0, 0); // the game rectangle and game size of a 320 x 200 picture
    }
    void TearDown() override {
        kestu_test::sdl_host_stop();
        host_cursor_reset();
        as_found.restore();
    }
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
