// The game's mouse module, pointer drawing and screen show: the pointer drawn over the VGA frame
// and erased without a trace, its rectangle at the screen's edges, hide and show counting, the
// driver's event routine reached from the machine poll, and the pointer merged into the screen
// surface for a copy.
#include "bios.h"
#include "dispatch.h"
#include "glue_mouse.h"
#include "glue_pointer.h"
#include "glue_screen_show.h"
#include "host_cursor.h"
#include "input.h"
#include "mouse.h"
#include "pointer.h"
#include "poll.h"
#include "process_state.h"
#include "renderer.h"
#include "screen_show.h"
#include "surface.h"
#include "video_mode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The linear address of A000:0000, since dos_memory is indexed by segment * 16 + offset.
constexpr u32 VGA = 0xA0000;
constexpr u16 SOURCE_SEGMENT = 0x3000; // the screen surface's pixels in the merge tests

// The driver as the game finds it: int 21h 3533h reports the int 33h stub, the rest is the BIOS.
void fake_bios(u8 n) {
    // Answers with the address SetUp puts in the interrupt table, where vector n points to F000:n,
    // so vector 33h has offset 0x33.
    if (n == 0x21 && cpu.AX == 0x3533) {
        cpu.ES = BIOS_SEGMENT;
        cpu.BX = 0x33;
        return;
    }
    bios_interrupt(n);
}

// Stands in for the glue's poll: it refills the counter and returns, so the machine poll runs just
// where a test calls it.
void no_poll() {
    glue_poll_counter = 32;
}

// The sum reaches 355 at row 15, column 15, and the cast wraps it to 99. The one sum that gives
// 255 is row 9, column 11, which is a transparent column anyway, so no opaque pixel is mistaken
// for a transparent one.
u8 image_byte(int row, int column) {
    // A pattern that is transparent in every third column, so both cases show.
    return column % 3 == 2 ? 255 : static_cast<u8>(100 + 16 * row + column);
}

// Neighbouring pixels differ, by 7 to the right and by 193 (2241 modulo 256) one row down, so a
// pointer saved or restored one place off shows up as wrong pixels.
u8 frame_byte(u32 i) {
    return static_cast<u8>((i * 7 + i / 320) & 0xFF);
}

// A copy of all 320 x 200 bytes, so later drawing does not alter a frame kept for comparison.
std::vector<u8> frame() {
    return std::vector<u8>(dos_memory + VGA, dos_memory + VGA + 64000);
}

// Each test starts with a cleared machine, a patterned frame, the pointer image in place and the
// mouse module set up in mode 13h. The pointer is then hidden at 160, 100, so a test that wants it
// on the screen has to unhide it.
class PointerTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    // Optional, so that the scope can begin late in SetUp and end at a chosen point in TearDown
    // instead of with the fixture's constructor and destructor.
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        as_found.at_end(host_cursor_forget_setting);
        // The game draws its pointer into the frame.
        as_found.set_environment("KESTU_POINTER", "drawn");
        // Forgotten after the variable is set, so that a choice made in an earlier test does not
        // outlast the change. The same call is registered for the end, so "drawn" does not carry
        // over either.
        host_cursor_forget_setting();
        as_found.keep(poll_hooks);
        // This clears the interrupt table, the data segment and the frame together, so everything
        // written into memory below has to come after it.
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        as_found.set(renderer_current, &renderer_vga_ops);
        cpu_reset_registers();
        cpu.SS = DATA_SEGMENT;
        cpu.SP = 0xF000;
        cpu.DS = DATA_SEGMENT;
        // Interrupt n's vector lies at 0000:4n and is pointed at F000:n. For int 33h that is
        // address 0xCC.
        for (u16 n = 0; n < 256; ++n)
            mem_write_far(0, static_cast<u16>(4 * n), far_make(0xF000, n));
        as_found.set(dispatch_bios_hook, fake_bios);
        as_found.set(glue_poll_hook, no_poll);
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        // The driver's state lives outside dos_memory, so the memset does not clear it.
        bios_mouse_reset();
        for (u32 i = 0; i < 64000; ++i) dos_memory[VGA + i] = frame_byte(i);
        for (int r = 0; r < 16; ++r)
            for (int c = 0; c < 16; ++c)
                ds_write8(static_cast<u16>(POINTER_IMAGE + 16 * r + c), image_byte(r, c));
        ds_write16(POINTER_ROWS, 16);
        // The initialisation comes last because it uses the vectors, the dispatch table and the
        // driver prepared above. A fatal failure here makes GoogleTest skip the test's body but
        // still run TearDown.
        ASSERT_EQ(call_mouse_initialize(1, 0x13), 0xFFFF);
    }
    void TearDown() override {
        // The dispatch table was put in place after the kept values were set, so it is taken down
        // before they are restored.
        dispatch_as_found.reset();
        as_found.restore();
        bios_mouse_reset(); // the handler points into this test's memory
        mouse_note_data_segment(0);
    }

    // Writes the position straight into the game's variables, bypassing the driver. The tests call
    // it while the pointer is hidden, and the unhide that follows draws at the new place.
    static void place(u16 x, u16 y, u16 hot_x, u16 hot_y) {
        ds_write16(MOUSE_X, x);
        ds_write16(MOUSE_Y, y);
        call_mouse_pointer_set_hot_spot(hot_x, hot_y);
    }
    // The frame byte at (x, y) as the pointer shows it when its top left is at (left, top).
    static u8 expected_with_pointer(int x, int y, int left, int top) {
        // Left and top may be negative when the hot spot pushes the image off the screen. With
        // both at -5, screen pixel (1, 0) is image row 5, column 6, which is 100 + 80 + 6 = 186.
        const int r = y - top, c = x - left;
        const u8 under = frame_byte(static_cast<u32>(320 * y + x));
        if (r < 0 || r > 15 || c < 0 || c > 15) return under;
        const u8 b = image_byte(r, c);
        return b == 255 ? under : b;
    }
};

TEST_F(PointerTest, InitialisationInModeThirteen) {
    EXPECT_EQ(ds_read16(MOUSE_DRIVER_PRESENT), 0xFFFF);
    EXPECT_EQ(ds_read16(GAME_DRAWS_POINTER), 0xFFFF);
    EXPECT_EQ(mouse_hide_count(), 0xFF) << "set up hidden";
    EXPECT_EQ(ds_read16(MOUSE_X), 160);
    EXPECT_EQ(ds_read16(MOUSE_Y), 100);
    EXPECT_EQ(ds_read8(POINTER_X_SHIFT), 1) << "mode 13h halves the driver's x";
    EXPECT_EQ(ds_read16(POINTER_VECTOR_DRAW), MODE13_DRAW);
    EXPECT_EQ(int33_state.handler_seg, MOUSE_CODE_SEGMENT);
    EXPECT_EQ(int33_state.handler_off, MOUSE_DRIVER_CALLBACK_OFFSET);
    // In the int 33h interface, bit 0 of the mask asks for calls on movement alone, so button
    // changes do not reach the routine.
    EXPECT_EQ(int33_state.handler_mask, 1);
    EXPECT_EQ(ds_read16(VIDEO_MODE_WORD), 0x13);
    EXPECT_EQ(mouse_noted_data_segment(), DATA_SEGMENT);
    int changed = 0;
    for (u32 i = 0; i < 64000; ++i) changed += dos_memory[VGA + i] != frame_byte(i);
    EXPECT_EQ(changed, 0) << "nothing drawn while hidden";
}

TEST_F(PointerTest, TextModeUsesTheDriversPointer) {
    // A second initialisation, over the mode 13h one from SetUp, so the shifts and the drawing
    // flag must be replaced and not just set once.
    EXPECT_EQ(call_mouse_initialize(1, 3), 0xFFFF);
    EXPECT_EQ(ds_read16(GAME_DRAWS_POINTER), 0);
    EXPECT_EQ(ds_read8(POINTER_X_SHIFT), 3);
    EXPECT_EQ(ds_read8(POINTER_Y_SHIFT), 3);
    cpu.SS = DATA_SEGMENT;
    ds_write16(MOUSE_EXTRA_BUTTONS, 0);
    // The driver's position is set directly. With a shift of 3 on both axes, 80 becomes column 10
    // and 96 becomes row 12.
    int33_state.x = 80;
    int33_state.y = 96;
    EXPECT_EQ(call_mouse_state(0x5000, 0x5002), 0);
    EXPECT_EQ(ds_read16(0x5000), 10) << "driver coordinates divided into character cells";
    EXPECT_EQ(ds_read16(0x5002), 12);
}

TEST_F(PointerTest, DrawAndEraseLeaveTheFrameUnchanged) {
    const std::vector<u8> before = frame();
    const struct {
        u16 x, y, hot_x, hot_y;
    } rows[] = {{160, 100, 0, 0}, {0, 0, 5, 5},     {319, 199, 0, 0},
                {310, 190, 3, 2}, {2, 198, 15, 15}, {100, 184, 0, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "at " << r.x << "," << r.y << " hot " << r.hot_x << "," << r.hot_y);
        place(r.x, r.y, r.hot_x, r.hot_y);
        // The count goes from 0xFF to 0, which draws the pointer. The hide at the end of each
        // round brings it back to 0xFF for the next.
        call_mouse_pointer_unhide();
        EXPECT_EQ(mouse_hide_count(), 0);
        const int left = r.x - r.hot_x, top = r.y - r.hot_y;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                wrong += dos_memory[VGA + 320 * y + x] != expected_with_pointer(x, y, left, top);
        EXPECT_EQ(wrong, 0) << "pixels that differ from the pointer composed over the frame";
        // The noted place is that of the visible part. At (2, 198) with hot spot (15, 15) the
        // image's corner is (-13, 183), so the place is (0, 183).
        EXPECT_EQ(placed_pointer.x, std::max(left, 0));
        EXPECT_EQ(placed_pointer.y, std::max(top, 0));
        call_mouse_pointer_hide();
        EXPECT_EQ(placed_pointer.image, nullptr);
        EXPECT_TRUE(frame() == before) << "the erase restores every pixel";
    }
}

TEST_F(PointerTest, HotSpotAndTheVisibleRectangle) {
    const struct {
        u16 x, y, hot_x, hot_y;
        // first is the index in the 16 x 16 image of the first visible byte. At (0, 0) with hot
        // spot (5, 5), five rows and five columns are cut off: 16 * 5 + 5 = 85, and 11 of each
        // remain. Cuts at the right or bottom leave first at 0 and shorten columns or rows.
        u16 left, top, columns, rows, first;
    } rows[] = {
        {0, 0, 5, 5, 0, 0, 11, 11, 85},      // cut at the top left
        {319, 199, 0, 0, 319, 199, 1, 1, 0}, // the screen's last pixel
        {50, 184, 0, 0, 50, 184, 16, 16, 0}, // top 184 keeps 16 rows
        {50, 185, 0, 0, 50, 185, 16, 15, 0}, // top 185 gives 15
        {304, 50, 0, 0, 304, 50, 16, 16, 0}, // left 304 keeps 16 columns
        {305, 50, 0, 0, 305, 50, 15, 16, 0}, //
        {3, 20, 7, 4, 0, 16, 12, 16, 4},     // columns cut only
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message()
                     << "at " << r.x << "," << r.y << " hot " << r.hot_x << "," << r.hot_y);
        place(r.x, r.y, r.hot_x, r.hot_y);
        call_mouse_pointer_unhide();
        EXPECT_EQ(ds_read16(POINTER_LEFT), r.left);
        EXPECT_EQ(ds_read16(POINTER_TOP), r.top);
        EXPECT_EQ(ds_read16(POINTER_COLUMNS), r.columns);
        EXPECT_EQ(ds_read16(POINTER_ROWS), r.rows);
        EXPECT_EQ(ds_read16(POINTER_FIRST), r.first);
        // The screen's last pixel gives 319 + 320 * 199 = 63999, the last byte of the frame.
        EXPECT_EQ(ds_read16(POINTER_SCREEN_OFFSET), r.left + 320 * r.top);
        // The hot spot's image pixel lands on the mouse position (unless it is transparent).
        const u8 hot = image_byte(r.hot_y, r.hot_x);
        // The first row's hot spot is in column 5, which is transparent, so the frame shows
        // through there and the check is skipped.
        if (hot != 255) {
            EXPECT_EQ(dos_memory[VGA + 320 * r.y + r.x], hot);
        }
        call_mouse_pointer_hide();
    }
    // 0x23 keeps its low four bits, 3, and 0x41 keeps 1.
    EXPECT_EQ(call_mouse_pointer_set_hot_spot(0x23, 0x41), 3);
    EXPECT_EQ(cpu.BX, 1) << "both masked to 0-15";
}

// The count is a byte that runs down from 0, so 0xFF stands for hidden once and 0xFE for hidden
// twice. The calls here take it through 0, 0, 0xFF, 0xFE, 0xFF and 0, and the frame changes just
// on the steps into and out of 0.
TEST_F(PointerTest, HideAndShowNest) {
    const std::vector<u8> before = frame();
    call_mouse_pointer_unhide();
    EXPECT_EQ(mouse_hide_count(), 0);
    const std::vector<u8> shown = frame();
    EXPECT_FALSE(shown == before);
    call_mouse_pointer_unhide();
    EXPECT_EQ(mouse_hide_count(), 0) << "a shown pointer stays at 0";
    EXPECT_TRUE(frame() == shown) << "and is not drawn twice";
    call_mouse_pointer_hide();
    call_mouse_pointer_hide();
    EXPECT_EQ(mouse_hide_count(), 0xFE);
    EXPECT_TRUE(frame() == before);
    call_mouse_pointer_unhide();
    EXPECT_EQ(mouse_hide_count(), 0xFF) << "hidden twice, shown once: still hidden";
    EXPECT_TRUE(frame() == before);
    call_mouse_pointer_unhide();
    EXPECT_EQ(mouse_hide_count(), 0);
    EXPECT_TRUE(frame() == shown);
}

TEST_F(PointerTest, TheDriversEventRoutineKeepsEveryRegister) {
    call_mouse_pointer_unhide();
    // A different value in each register makes a lost or swapped one visible. DS and SS also point
    // away from the game's data, since a driver may call from anywhere: the routine has to find
    // its own data segment and give the caller's back.
    cpu.AX = 0x1111;
    cpu.BX = 0x2222;
    cpu.SI = 0x3333;
    cpu.DI = 0x4444;
    cpu.BP = 0x5555;
    cpu.ES = 0x6666;
    cpu.DS = 0x7777;
    cpu.SS = 0x5000;
    cpu.SP = 0x0800;
    cpu.CX = 40; // driver x: pixel 20
    cpu.DX = 30;
    const register_file before = cpu;
    // The two words take the place of the far return address. They are pushed after the copy of
    // the registers, so SP matches before.SP again just when the routine has removed both.
    cpu_push16(0xFFFF);
    cpu_push16(0xFFFF);
    cpu_far_call(MOUSE_CODE_SEGMENT, MOUSE_DRIVER_CALLBACK_OFFSET);
    EXPECT_EQ(ds_read16(MOUSE_X), 20);
    EXPECT_EQ(ds_read16(MOUSE_Y), 30);
    EXPECT_EQ(cpu.AX, before.AX);
    EXPECT_EQ(cpu.BX, before.BX);
    EXPECT_EQ(cpu.CX, before.CX);
    EXPECT_EQ(cpu.DX, before.DX);
    EXPECT_EQ(cpu.SI, before.SI);
    EXPECT_EQ(cpu.DI, before.DI);
    EXPECT_EQ(cpu.BP, before.BP);
    EXPECT_EQ(cpu.DS, before.DS);
    EXPECT_EQ(cpu.ES, before.ES);
    EXPECT_EQ(cpu.SS, before.SS);
    EXPECT_EQ(cpu.SP, before.SP);
    EXPECT_EQ(ds_read8(MOUSE_HANDLER_BUSY), 0);
    // While it runs (busy byte set) a second call is lost and touches nothing.
    ds_write8(MOUSE_HANDLER_BUSY, 1);
    // Driver x 200 would be pixel 100. The position staying at 20 shows that the call was dropped
    // and not stored for later.
    mouse_driver_callback(200, 100);
    EXPECT_EQ(ds_read16(MOUSE_X), 20);
    EXPECT_EQ(cpu.SP, before.SP);
}

u32 host_ticks_value = 1000;
u32 test_ticks() {
    return host_ticks_value;
}
void no_present(int, int) {}
void no_audio(u32) {}

TEST_F(PointerTest, ThePollRunsTheEventRoutineAndThePointerFollows) {
    // With the picture, the sound and the host's clock replaced, the poll needs neither a window
    // nor real time.
    poll_hooks.present = no_present;
    poll_hooks.audio_step = no_audio;
    poll_hooks.host_ticks = test_ticks;
    machine_clock_use_virtual(true);
    virtual_clock_ms = 10;
    last_poll_ms = 0;
    // The next frame and the next timer tick are put far ahead, so the polls below are left with
    // the mouse to handle.
    next_frame_ms = host_ticks_value + 100000; // no frame step
    next_timer_tick_ms = 1e12;
    poll_active = 0;
    input_reset();
    call_mouse_pointer_unhide();

    const struct { int x, y; } moves[] = {{100, 50}, {0, 0}, {319, 199}, {40, 120}};
    int left = 160, top = 100;
    for (const auto &m : moves) {
        SCOPED_TRACE(testing::Message() << "move to " << m.x << "," << m.y);
        host_mouse.x = m.x;
        host_mouse.y = m.y;
        host_mouse.buttons = 0;
        // Each move is polled in a millisecond of its own, 11 to 14, so no poll falls at the time
        // of the last one.
        virtual_clock_ms += 1;
        machine_poll();
        // The poll doubles the host's x for the driver, so 319 becomes 638, and the event routine
        // halves it again before storing MOUSE_X.
        EXPECT_EQ(int33_state.x, 2 * m.x) << "the driver's range is 640 wide";
        EXPECT_EQ(ds_read16(MOUSE_X), m.x);
        EXPECT_EQ(ds_read16(MOUSE_Y), m.y);
        left = m.x;
        top = m.y;
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x)
                wrong += dos_memory[VGA + 320 * y + x] != expected_with_pointer(x, y, left, top);
        EXPECT_EQ(wrong, 0);
    }
    // The clock's mode is not among the values SetUp keeps, so the test puts it back itself.
    machine_clock_use_virtual(false);
}

TEST_F(PointerTest, AMoveDuringAHoldIsReplayedByTheRelease) {
    call_mouse_pointer_unhide();
    call_mouse_pointer_hold();
    const std::vector<u8> held = frame();
    // Driver coordinates: x 100 is pixel 50. During the hold the move is just noted as pending, so
    // MOUSE_X keeps its old 160 until the release.
    mouse_driver_callback(100, 60);
    EXPECT_TRUE(frame() == held) << "nothing drawn while held";
    EXPECT_EQ(ds_read8(POINTER_MOVE_PENDING), 0xFF);
    EXPECT_EQ(ds_read16(MOUSE_X), 160);
    call_mouse_pointer_release();
    EXPECT_EQ(ds_read16(MOUSE_X), 50);
    EXPECT_EQ(ds_read16(MOUSE_Y), 60);
    // The replay works with the driver's own x, before it is halved.
    EXPECT_EQ(cpu.CX, 100);
    EXPECT_EQ(mouse_hide_count(), 0);
    // With the hot spot at (0, 0), the image's opaque first pixel, 100, lands on the mouse
    // position itself.
    EXPECT_EQ(dos_memory[VGA + 320 * 60 + 50], image_byte(0, 0));
    // A second release replays the same pending position: erased and drawn at the same place.
    const std::vector<u8> after = frame();
    call_mouse_pointer_release();
    EXPECT_TRUE(frame() == after);
}

TEST_F(PointerTest, MouseInRectangleAndWithinBounds) {
    ds_write16(INPUT_MOUSE_X, 10);
    ds_write16(INPUT_MOUSE_Y, 20);
    // The right and bottom edges are outside: from x 5, a width of 6 covers 5 to 10 and contains
    // the mouse at 10, while a width of 5 ends at 9. The sizes are signed although they are passed
    // as u16: -3 arrives as 0xFFFD and must give an empty rectangle, not a huge one.
    const struct {
        i16 x, y, w, h;
        u16 inside;
    } rows[] = {{10, 20, 1, 1, 1}, {5, 15, 6, 6, 1},   {5, 15, 5, 6, 0},
                {10, 20, 0, 5, 0}, {10, 20, -3, 5, 0}, {11, 20, 5, 5, 0}};
    for (const auto &r : rows) {
        EXPECT_EQ(call_mouse_in_rectangle(static_cast<u16>(r.x), static_cast<u16>(r.y),
                                          static_cast<u16>(r.w), static_cast<u16>(r.h)),
                  r.inside)
            << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    // Here the arguments are two corners, and both belong to the area: a box of the single point
    // (10, 20) contains the mouse. The position is also left in CX and BX.
    EXPECT_EQ(call_mouse_within_bounds(10, 20, 10, 20), 1);
    EXPECT_EQ(cpu.CX, 10);
    EXPECT_EQ(cpu.BX, 20);
    EXPECT_EQ(call_mouse_within_bounds(11, 0, 30, 40), 0);
    EXPECT_EQ(call_mouse_within_bounds(0, 21, 30, 40), 0);
}

// ---- the screen show's merge ----

class ScreenShowTest : public PointerTest {
  protected:
    void SetUp() override {
        PointerTest::SetUp();
        // The surface has to be described before call_screen_show_init, which takes its segment,
        // width and clip edges from it. 200 rows and 320 columns give the edges 199 and 319.
        dos_surface_write(DATA_SEGMENT, SCREEN_SURFACE, {200, 320, 0, SOURCE_SEGMENT});
        // A different pattern from frame_byte, so that the tests can tell pixels saved from the
        // source from pixels saved from the frame.
        for (u32 i = 0; i < 64000; ++i)
            dos_memory[SOURCE_SEGMENT * 16 + i] = static_cast<u8>(i * 13 >> 3);
        EXPECT_EQ(call_screen_show_init(), 0);
    }
    static std::vector<u8> source() {
        const u8 *p = dos_memory + SOURCE_SEGMENT * 16;
        return std::vector<u8>(p, p + 64000);
    }
};

TEST_F(ScreenShowTest, InitCoversTheScreenSurface) {
    EXPECT_EQ(ds_read16(SHOW_SOURCE_SEGMENT), SOURCE_SEGMENT);
    EXPECT_EQ(ds_read16(SHOW_SOURCE_WIDTH), 320);
    EXPECT_EQ(ds_read16(SHOW_CLIP_X2), 319);
    EXPECT_EQ(ds_read16(SHOW_CLIP_Y2), 199);
    // The origin comes back as an offset into the surface, 320 * 2 + 5 = 645, with x in BX.
    EXPECT_EQ(call_screen_show_set_origin(5, 2), 645);
    EXPECT_EQ(cpu.BX, 5);
}

TEST_F(ScreenShowTest, AHiddenPointerIsNotMerged) {
    const std::vector<u8> before = source();
    // Zero reports that nothing was merged; the next test gets 0xFFFF for a pointer that was.
    EXPECT_EQ(call_mouse_pointer_hide_if_in_area(), 0);
    EXPECT_TRUE(source() == before);
}

TEST_F(ScreenShowTest, TheMergeComposesThePointerIntoTheSourceAndTheShowTakesItOut) {
    // One place with the whole image visible, one cut at the top left, where 11 x 11 pixels
    // remain, and one at the bottom right with 2 x 2.
    const struct { u16 x, y, hot; } rows[] = {{160, 100, 0}, {0, 0, 5}, {318, 198, 0}};
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << "pointer at " << r.x << "," << r.y);
        place(r.x, r.y, r.hot, r.hot);
        call_mouse_pointer_unhide();
        // Both copies are taken anew in each round, after the unhide, because the hide that ends a
        // round leaves source pixels in the frame.
        const std::vector<u8> before = source();
        const std::vector<u8> vga = frame();
        EXPECT_EQ(call_mouse_pointer_hide_if_in_area(), 0xFFFF);
        const int left = r.x - r.hot, top = r.y - r.hot;
        const std::vector<u8> merged = source();
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const int rr = y - top, c = x - left;
                u8 want = before[static_cast<std::size_t>(320 * y + x)];
                // The image counts just where it overlaps the screen and is opaque; elsewhere the
                // source must keep its own pixel.
                if (rr >= 0 && rr < 16 && c >= 0 && c < 16 && image_byte(rr, c) != 255)
                    want = image_byte(rr, c);
                wrong += merged[static_cast<std::size_t>(320 * y + x)] != want;
            }
        }
        EXPECT_EQ(wrong, 0) << "the source shows the pointer over its own pixels";
        call_mouse_pointer_show();
        EXPECT_TRUE(source() == before) << "the source's pixels are back";
        EXPECT_TRUE(frame() == vga) << "the frame is left to the copy";
        // The background buffer now holds the source's pixels: the erase shows them.
        call_mouse_pointer_hide();
        // The background buffer lies in video memory beyond the visible frame and is indexed like
        // the image. For the pointer cut at the top left its first used byte is therefore number
        // 85, which holds the screen's pixel (0, 0).
        const u8 *saved = dos_memory + VGA + POINTER_BACKGROUND + ds_read16(POINTER_FIRST);
        EXPECT_EQ(saved[0],
                  before[static_cast<std::size_t>(320 * std::max(top, 0) + std::max(left, 0))]);
    }
}

} // namespace

namespace {

// ---- pointer sprites: the hot spot from the marker pixels ----

constexpr u16 SHEET = 0x4000;
constexpr u16 ROWS = 0x5000;

// Writes sprite n of the sheet: its rows (253 transparent) as ordinary rows.
void put_sprite(u16 n, const std::vector<std::vector<u8>> &rows, u16 width, u16 *at) {
    // Entries of 12 bytes follow a 54-byte header, so sprite 1's is at 66. The entry holds the far
    // address of the rows, the width at 8 and the row count at 10.
    const u16 entry = static_cast<u16>(54 + 12 * n);
    mem_write16(SHEET, entry, *at);
    mem_write16(SHEET, static_cast<u16>(entry + 2), ROWS);
    mem_write16(SHEET, static_cast<u16>(entry + 8), width);
    mem_write16(SHEET, static_cast<u16>(entry + 10), static_cast<u16>(rows.size()));
    for (const std::vector<u8> &row : rows) {
        // An empty row is the single byte 255. Any other starts with 254 and runs to a closing
        // 255, so a pixel must not have the value 255. The position moves on through at, which
        // puts the next sprite straight after this one.
        mem_write8(ROWS, (*at)++, row.empty() ? 255 : 254);
        if (row.empty()) continue;
        for (u8 b : row) mem_write8(ROWS, (*at)++, b);
        mem_write8(ROWS, (*at)++, 255);
    }
}

// A row of width pixels, transparent but for the given columns in colour 5.
std::vector<u8> marks(u16 width, std::initializer_list<int> columns) {
    // Each column given must be below width, as the vector's index is not checked.
    std::vector<u8> row(width, 253);
    for (int c : columns) row[static_cast<std::size_t>(c)] = 5;
    return row;
}

TEST(PointerSprites, TheHotSpotComesFromTheLastMarkers) {
    // This test does not use the fixture, so it clears the memory itself.
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    u16 at = 0;
    // Sprite 1: markers in column 16 at rows 0 (not looked at), 3 and 7; in row 16 at 4 and 9.
    std::vector<std::vector<u8>> rows(17);
    rows[0] = marks(17, {16});
    rows[3] = marks(17, {16});
    rows[7] = marks(17, {16});
    rows[16] = marks(17, {0, 4, 9});
    put_sprite(1, rows, 17, &at);
    // Sprite 2: no markers.
    put_sprite(2, std::vector<std::vector<u8>>(17), 17, &at);
    // Sprite 3, 20 wide, drawn mirrored: source column c shows at 19 - c, columns 0-2 not at
    // all. Row markers at source column 3 (shown in column 16), row 6, and at source column 2
    // (not shown), row 9; a column marker at source column 14 (shown in column 5).
    std::vector<std::vector<u8>> wide(17);
    wide[6] = marks(20, {3});
    wide[9] = marks(20, {2});
    wide[16] = marks(20, {14});
    put_sprite(3, wide, 20, &at);

    const far_pointer sheet = far_make(SHEET, 0);
    // Bit 15 of the sprite number asks for the mirrored form. Sprite 3 then has its column marker
    // at 19 - 14 = 5 and its row marker at 6. Drawn plainly, the marker stays at 14, and as source
    // column 16 holds no row marker, y is 0.
    const struct {
        u16 sprite, hot_x, hot_y;
    } cases[] = {{1, 9, 7}, {2, 0, 0}, {0x8003, 5, 6}, {3, 14, 0}};
    for (const auto &c : cases) {
        // Starting from 99 shows that a sprite without markers has 0 written for both values and
        // does not leave them alone.
        u16 x = 99, y = 99;
        pointer_sprite_hot_spot(sheet, c.sprite, &x, &y);
        EXPECT_EQ(x, c.hot_x) << "sprite " << std::hex << c.sprite;
        EXPECT_EQ(y, c.hot_y) << "sprite " << std::hex << c.sprite;
    }
}

TEST_F(PointerTest, ARedrawShowsANewImageInPlaceAndEndsTheHold) {
    const std::vector<u8> before = frame();
    place(100, 100, 0, 0);
    call_mouse_pointer_unhide();
    call_mouse_pointer_hold_if_drawn();
    EXPECT_EQ(ds_read8(POINTER_HOLD), 0xFF);
    // 42 is opaque in all 256 pixels, so the redraw has to cover the old image completely,
    // including the columns that were transparent before.
    for (int i = 0; i < 256; ++i) ds_write8(static_cast<u16>(POINTER_IMAGE + i), 42);
    call_mouse_pointer_redraw();
    EXPECT_EQ(ds_read8(POINTER_HOLD), 0) << "the hold is released";
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) ASSERT_EQ(dos_memory[VGA + 320 * (100 + r) + 100 + c], 42);
    call_mouse_pointer_hide();
    // Had the redraw saved the screen again with the old pointer still on it, this hide would
    // bring back parts of the old image.
    EXPECT_TRUE(frame() == before) << "the saved background was kept";
}

} // namespace
