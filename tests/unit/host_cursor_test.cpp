// The host pointer cursor: its size and hot spot on the window, the area-averaged pixels, the
// cache of built cursors (through a stand-in for SDL, whose dummy driver has no colour cursors),
// the fall-back to the system cursor, and the source image read from the game's data.
#include "bios.h"
#include "host_cursor.h"
#include "ports.h"
#include "process_state.h"
#include "renderer.h"
#include "screen_needs.h"
#include "script.h"
#include "sdl_host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

struct fake_host {
    int creates = 0, releases = 0, sets = 0, defaults = 0;
    bool shown = true, away = false;
    std::vector<int> set_ids;
    int next_id = 1;
};
fake_host host;

// Handles are the numbers 1, 2, 3 and so on, cast to pointers and never dereferenced. They start
// at 1 because a null handle means that the host could not build the cursor.
void *fake_create(const u32 *, int, int, int, int) {
    ++host.creates;
    return reinterpret_cast<void *>(static_cast<std::intptr_t>(host.next_id++));
}
// Leaves host.creates alone, so that count holds successful builds only.
void *fail_create(const u32 *, int, int, int, int) {
    return nullptr;
}
// A null handle is not counted, so releases tells how many real cursors were given back.
void fake_release(void *c) {
    if (c) ++host.releases;
}
// Keeps the handle's number as well as the count, so a test can check which cursor became current
// at each step.
void fake_set(void *c) {
    ++host.sets;
    host.set_ids.push_back(static_cast<int>(reinterpret_cast<std::intptr_t>(c)));
}
void fake_set_default() {
    ++host.defaults;
}
void fake_show(bool shown) {
    host.shown = shown;
}
bool fake_shown() {
    return host.shown;
}
bool fake_away() {
    return host.away;
}

class HostCursorTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    void SetUp() override {
        host = fake_host{};
        // The table is filled by position. fake_shown and fake_away have the same signature, so
        // swapping them would still compile and give wrong answers.
        as_found.set(host_cursor_host, {fake_create, fake_release, fake_set, fake_set_default,
                                        fake_show, fake_shown, fake_away});
        host_cursor_reset();
        host = fake_host{};
        // The pointer setting is remembered once read. It is forgotten again when the kept values
        // are restored, so that no later test sees an answer made from this test's environment.
        as_found.at_end(host_cursor_forget_setting);
        as_found.set_environment("KESTU_POINTER", nullptr);
        as_found.set_switches({{"KESTU_VERIFY", nullptr}, {"KESTU_ORIGINAL", nullptr}});
        as_found.set_environment("KESTU_DOS_PROGRAM", nullptr);
        as_found.keep(renderer_current);
        as_found.keep(bios_video_mode);
        host_cursor_forget_setting();
    }
    // The reset comes first, while the host functions that the test used are still in the table;
    // restore then puts the earlier table back.
    void TearDown() override {
        host_cursor_reset();
        as_found.restore();
    }
    // A 16 x 16 source of one colour.
    static std::vector<u32> plain(u32 argb) { return std::vector<u32>(256, argb); }
};

// A side is 16 source pixels times scale times factor, rounded: 16 x 3.6 = 57.6 gives 58, and 16 x
// 3.6 x 2 = 115.2 gives 115. The hot spot scales likewise: 7 x 3.6 = 25.2 gives 25. At 17 the
// width is 272, over the largest side of 256, yet the size is still reported and only fits turns
// false.
TEST_F(HostCursorTest, SizeAndHotSpotOnTheWindow) {
    const struct {
        double sx, sy, fx, fy;
        int hot_x, hot_y;
        int w, h, cx, cy;
        bool fits;
    } rows[] = {
        {3, 3.6, 1, 1, 5, 7, 48, 58, 15, 25, true},   // 320 x 200 at 3 x 3.6 on 960 x 720
        {3, 3.6, 2, 2, 5, 7, 96, 115, 30, 50, true},  // a window of twice as many points
        {16, 16, 1, 1, 0, 0, 256, 256, 0, 0, true},   // the largest that fits
        {17, 3, 1, 1, 0, 0, 272, 48, 0, 0, false},    // too wide: the system cursor
        {0.01, 0.01, 1, 1, 15, 15, 1, 1, 0, 0, true}, // at least one pixel, hot spot inside
    };
    for (const auto &r : rows) {
        const host_cursor_geometry g =
            host_cursor_geometry_for(r.sx, r.sy, r.fx, r.fy, r.hot_x, r.hot_y);
        SCOPED_TRACE(testing::Message() << "scale " << r.sx << " x " << r.sy << " factor " << r.fx);
        EXPECT_EQ(g.width, r.w);
        EXPECT_EQ(g.height, r.h);
        EXPECT_EQ(g.hot_x, r.cx);
        EXPECT_EQ(g.hot_y, r.cy);
        EXPECT_EQ(g.fits, r.fits);
    }
}

TEST_F(HostCursorTest, AreaAverageKeepsOpaqueColoursAndWeighsAlpha) {
    // 58 is no multiple of 16, so some output rows straddle two source rows. One flat colour must
    // still come out exactly, with no rounding loss in the weights.
    std::vector<u32> out(48 * 58);
    const std::vector<u32> red = plain(0xFFFF0000u);
    host_cursor_scale(red.data(), 16, out.data(), 48, 58);
    for (u32 p : out) ASSERT_EQ(p, 0xFFFF0000u);
    const std::vector<u32> clear = plain(0);
    host_cursor_scale(clear.data(), 16, out.data(), 48, 58);
    for (u32 p : out) ASSERT_EQ(p, 0u);
    // Columns alternating opaque white and transparent (green underneath) halved: half alpha,
    // colour from the opaque pixels only.
    std::vector<u32> stripes(256);
    for (int i = 0; i < 256; ++i)
        stripes[static_cast<std::size_t>(i)] = i % 2 ? 0x0000FF00u : 0xFFFFFFFFu;
    // Each output pixel covers 2 x 2 source pixels, two white and two clear. Alpha is 2 x 255 / 4
    // = 127.5, rounded to 80h. The clear pixels' green has no weight; a plain average would tint
    // the result green.
    std::vector<u32> half(64);
    host_cursor_scale(stripes.data(), 16, half.data(), 8, 8);
    for (u32 p : half) EXPECT_EQ(p, 0x80FFFFFFu);
}

TEST_F(HostCursorTest, SwitchingBetweenTwoImagesReusesTheirCursors) {
    const std::vector<u32> a = plain(0xFF112233u), b = plain(0xFF445566u);
    // Both hashes get the same third argument, so only the pixels can make them differ.
    const u32 ha = host_cursor_hash(a.data(), a.size(), 0x811C9DC5u ^ 1);
    const u32 hb = host_cursor_hash(b.data(), b.size(), 0x811C9DC5u ^ 1);
    ASSERT_NE(ha, hb);
    const host_cursor_geometry g = host_cursor_geometry_for(3, 3.6, 1, 1, 0, 0);
    // The first round builds handles 1 and 2; the other two rounds find both in the cache and only
    // make them current, which gives 2 creates and 6 sets.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(host_cursor_use(ha, a.data(), 16, g));
        ASSERT_TRUE(host_cursor_use(hb, b.data(), 16, g));
    }
    EXPECT_EQ(host.creates, 2) << "two cursors built, then reused";
    EXPECT_EQ(host.sets, 6) << "each switch makes the other one current";
    EXPECT_EQ(host.set_ids, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(host_cursor_in_use(), 1);
    // The same image at another size is another cursor.
    ASSERT_TRUE(host_cursor_use(hb, b.data(), 16, host_cursor_geometry_for(4, 4, 1, 1, 0, 0)));
    EXPECT_EQ(host.creates, 3);
}

TEST_F(HostCursorTest, TheLeastRecentlyUsedCursorMakesRoomButNeverTheCurrentOne) {
    const host_cursor_geometry g = host_cursor_geometry_for(3, 3, 1, 1, 0, 0);
    std::vector<std::vector<u32>> images;
    for (u32 i = 0; i < 10; ++i) images.push_back(plain(0xFF000000u | i));
    // The cache goes by the key it is given, here 1000 + i, and does not hash the pixels itself.
    auto use = [&](u32 i) { return host_cursor_use(1000 + i, images[i].data(), 16, g); };
    // Eight cursors fit without a release; the ninth image is the first that needs another's
    // place.
    for (u32 i = 0; i < 8; ++i) ASSERT_TRUE(use(i));
    ASSERT_TRUE(use(0)); // 0 is now the most recent; 1 the least
    EXPECT_EQ(host.creates, 8);
    ASSERT_TRUE(use(8)); // replaces 1
    EXPECT_EQ(host.releases, 1);
    // This use must come before the one of 1: bringing 1 back needs room again, and 0 has to be
    // found before anything else is replaced.
    ASSERT_TRUE(use(0));
    EXPECT_EQ(host.creates, 9) << "0 stayed cached";
    ASSERT_TRUE(use(1));
    EXPECT_EQ(host.creates, 10) << "1 was the one replaced";
}

TEST_F(HostCursorTest, TheFallBackGivesTheSystemCursorBack) {
    const std::vector<u32> a = plain(0xFF123456u);
    ASSERT_TRUE(host_cursor_use(7, a.data(), 16, host_cursor_geometry_for(3, 3, 1, 1, 0, 0)));
    // With away false the mouse is over the picture, the case in which the fall-back hides the
    // system cursor. shown starts as true, so a false afterwards comes from the cursor code.
    host.away = false;
    host_cursor_fall_back();
    EXPECT_EQ(host_cursor_in_use(), 0);
    EXPECT_EQ(host.defaults, 1);
    EXPECT_FALSE(host.shown) << "hidden over the picture: the game draws its pointer";
    host_cursor_fall_back();
    EXPECT_EQ(host.defaults, 1) << "only once";
}

TEST_F(HostCursorTest, TheStepReadsThePointerFromTheGamesData) {
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    renderer_current = &renderer_vga_ops;
    bios_video_mode = 0x13;
    mem_write16(DATA_SEGMENT, 0x9308, 0x13);
    // The image is 256 colour numbers, one byte each: rows 0 to 7 hold colour 9 and the rest 255.
    // Pixel 0 below is therefore opaque, and pixel 200, in row 12, clear.
    for (int i = 0; i < 256; ++i) ds_write8(static_cast<u16>(0x06D4 + i), i < 128 ? 9 : 255);
    // Colour 9 starts at 9 x 3 = 27 in the DAC table. Its 6-bit parts 63, 0 and 32 become FFh, 00h
    // and 82h; a bare shift by two would make only 80h of the 32.
    vga_dac[27] = 63;
    vga_dac[28] = 0;
    vga_dac[29] = 32;
    ds_write16(0x0590, 0x13); // low 4 bits used
    ds_write16(0x0592, 4);
    pointer_state_record s;

    // Segment 0 stands for none noted yet, so the step must leave the image and hot spot set up
    // above unread.
    mouse_note_data_segment(0);
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_EQ(s.n, 0) << "nothing before the mouse module noted its data segment";

    mouse_note_data_segment(DATA_SEGMENT);
    ds_write8(0xA899, 0);
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_EQ(s.active, 0) << "no window: no colour cursor";
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.n, 1);
    EXPECT_EQ(s.game_hot_x, 3);
    EXPECT_EQ(s.game_hot_y, 4);
    const host_cursor_source &src = host_cursor_current_source();
    ASSERT_EQ(src.argb.size(), 256u);
    EXPECT_EQ(src.argb[0], 0xFFFF0082u) << "the DAC colour widened to 8 bits, opaque";
    EXPECT_EQ(src.argb[200], 0u) << "colour 255 is transparent";
    const u32 first_hash = s.image;

    // This has to follow a step that left the pointer visible, as 80h keeps the earlier state; FFh
    // then hides it.
    ds_write8(0xA899, 0x80);
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_EQ(s.visible, 1) << "80h leaves the visibility as it was";
    ds_write8(0xA899, 0xFF);
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_EQ(s.visible, 0);
    // Back to the value that shows the pointer, so that only the video mode can be what hides it
    // next.
    ds_write8(0xA899, 0);
    bios_video_mode = 3;
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_EQ(s.visible, 0) << "not in mode 13h";

    // The mode is still 3, so this also shows that the image is read again while the pointer is
    // hidden. One changed byte, 9 to 10, is enough for a new hash.
    ds_write8(0x06D4, 10);
    host_cursor_step();
    present_pointer_state(s);
    EXPECT_NE(s.image, first_hash) << "a changed image gets a new hash";

    // mkstemp writes the chosen name into this array, so it cannot be a constant string. The file
    // it makes is closed at once and its name reused for the saved pointer.
    char path[] = "/tmp/kestu-pointer-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(present_save_pointer(path));
    std::FILE *f = std::fopen(path, "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, 0, SEEK_END);
    // The pixels alone take 16 x 16 x 4 = 1024 bytes; a lower bound leaves room for a header.
    EXPECT_GE(std::ftell(f), 16 * 16 * 4);
    std::fclose(f);
    std::remove(path);
    // SetUp does not keep the noted segment, so the test clears it itself for the tests that
    // follow.
    mouse_note_data_segment(0);
}

TEST_F(HostCursorTest, TheHostDrawsThePointerOnlyWhenItFits) {
    EXPECT_FALSE(mouse_pointer_host_draws()) << "no window yet";
    kestu_test::sdl_host_start(960, 720, true);
    EXPECT_TRUE(mouse_pointer_host_draws()) << "48 x 58 on a 960 x 720 window";
    setenv("KESTU_POINTER", "drawn", 1);
    // Without this the answer would still come from the setting read before the variable changed.
    host_cursor_forget_setting();
    EXPECT_FALSE(mouse_pointer_host_draws());
    unsetenv("KESTU_POINTER");
    setenv("KESTU_ORIGINAL", "mouse_state", 1);
    host_cursor_forget_setting();
    EXPECT_FALSE(mouse_pointer_host_draws()) << "the game's own code draws its pointer";
    unsetenv("KESTU_ORIGINAL");
    host_cursor_forget_setting();
    // A host without colour cursors: the game goes on drawing its pointer.
    host_cursor_host.create = fail_create;
    const std::vector<u32> a = plain(0xFF123456u);
    EXPECT_FALSE(host_cursor_use(1, a.data(), 16, host_cursor_geometry_for(3, 3, 1, 1, 0, 0)));
    EXPECT_TRUE(host_cursor_build_failed());
    EXPECT_FALSE(mouse_pointer_host_draws()) << "an invisible pointer helps nobody";
    kestu_test::sdl_host_stop();
}

// The game asks who draws its pointer whenever it draws it, and the answer must not wait for the
// first present to build a cursor: the presents come when the host's clock says, so a scripted
// run's frames would hold the pointer or not as the host's speed fell.
TEST_F(HostCursorTest, AHostWithoutColourCursorsIsKnownBeforeAnyPresent) {
    kestu_test::sdl_host_start(960, 720, true);
    host_cursor_host.create = fail_create;
    // No step or present has run: the question itself tries to build a cursor, and so learns of
    // the failure.
    EXPECT_FALSE(mouse_pointer_host_draws()) << "the game draws its pointer from the start";
    EXPECT_TRUE(host_cursor_build_failed());
    // The reset also forgets the failed build; otherwise the working create installed next would
    // not be tried.
    host_cursor_reset();
    host_cursor_host.create = fake_create;
    EXPECT_TRUE(mouse_pointer_host_draws());
    EXPECT_TRUE(mouse_pointer_host_draws());
    EXPECT_EQ(host.creates, 1) << "the host is asked once";
    EXPECT_EQ(host.releases, 1) << "the cursor it was asked with is not kept";
    EXPECT_EQ(host_cursor_builds(), 0);
    kestu_test::sdl_host_stop();
}

TEST_F(HostCursorTest, TheStepWithSdlsOwnCursors) {
    host_cursor_host = host_cursor_sdl_backend();
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    renderer_current = &renderer_vga_ops;
    bios_video_mode = 0x13;
    mem_write16(DATA_SEGMENT, 0x9308, 0x13);
    // Every fifth pixel is clear, so the image has both opaque and transparent parts.
    for (int i = 0; i < 256; ++i) ds_write8(static_cast<u16>(0x06D4 + i), i % 5 ? 15 : 255);
    kestu_test::sdl_host_start(960, 720, true);
    mouse_note_data_segment(DATA_SEGMENT);
    host_cursor_step();
    pointer_state_record s;
    present_pointer_state(s);
    // Whether SDL can build a colour cursor depends on the video driver in use, so both outcomes
    // are accepted, each with its own checks.
    if (host_cursor_build_failed()) {
        EXPECT_EQ(s.active, 0) << "no colour cursors here: the game draws its pointer";
    } else {
        EXPECT_EQ(s.active, 1);
        EXPECT_EQ(s.width, 48);
        EXPECT_EQ(s.height, 58);
        EXPECT_EQ(s.visible, 1);
        shot_cursor_view view;
        EXPECT_TRUE(present_shot_cursor(view));
        // The view for a shot holds the scaled image, not the 16 x 16 source.
        EXPECT_EQ(view.argb.size(), 48u * 58u);
        ds_write8(0xA899, 0xFF);
        host_cursor_step();
        present_pointer_state(s);
        EXPECT_EQ(s.visible, 0) << "hidden with the game's pointer";
    }
    mouse_note_data_segment(0);
    // The cursors belong to SDL, so they are given back while it still runs; TearDown's reset
    // would come after the stop.
    host_cursor_reset();
    kestu_test::sdl_host_stop();
}

} // namespace
