// The pixel dissolve: its order, its delay, its calibration (which must not end the game when
// both measured counts are equal) and a whole dissolve under the virtual clock.
#include "bios.h"
#include "dispatch.h"
#include "dos.h"
#include "glue_screen_transition.h"
#include "poll.h"
#include "ports.h"
#include "process_state.h"
#include "renderer.h"
#include "screen_transition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<u8> raised;
u32 fixed_ticks() {
    return 5000;
}
void no_present(int, int) {}
void no_audio(u32) {}
void no_poll() {
    glue_poll_counter = 32;
}
// The BIOS timer service's share: int 8 counts the diskette motor byte down.
void timer_interrupt(u8 n) {
    raised.push_back(n);
    if (n == 8 && mem_read8(0x40, 0x40))
        mem_write8(0x40, 0x40, static_cast<u8>(mem_read8(0x40, 0x40) - 1));
}
void record_bios(u8 n) {
    raised.push_back(n);
}

// A fine-grained clock for the status port alone: 1/128 ms a read (exact in binary).
double port_clock_ms = 0;
u32 port_clock() {
    return static_cast<u32>(port_clock_ms);
}
bool port_clock_virtual() {
    return true;
}
void port_clock_advance(double ms) {
    port_clock_ms += ms / 32;
}
void port_poll() {}

class DissolveTest : public ::testing::Test {
  protected:
    poll_hooks_record saved_hooks = poll_hooks;
    dos_links_table saved_links = dos_links;
    void (*saved_glue_poll)() = glue_poll_hook;
    void (*saved_bios)(u8) = dispatch_bios_hook;
    kestu_test::kept_values as_found;

    void SetUp() override {
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        as_found.set(renderer_current, &renderer_vga_ops);
        cpu_reset_registers();
        cpu.SS = DATA_SEGMENT;
        cpu.SP = 0xF000;
        raised.clear();
        bios_mouse_reset(); // no mouse handler left behind by other tests
        poll_hooks.interrupt = timer_interrupt;
        poll_hooks.present = no_present;
        poll_hooks.audio_step = no_audio;
        poll_hooks.host_ticks = fixed_ticks;
        glue_poll_hook = no_poll;
        dispatch_bios_hook = record_bios;
        next_frame_ms = 1u << 30; // no frame step
        next_timer_tick_ms = 0;
        last_poll_ms = 0xFFFFFFFF;
        virtual_clock_ms = 0;
        poll_active = 0;
        machine_clock_use_virtual(true);
    }
    void TearDown() override {
        poll_hooks = saved_hooks;
        dos_links = saved_links;
        glue_poll_hook = saved_glue_poll;
        dispatch_bios_hook = saved_bios;
        machine_clock_use_virtual(false);
    }
};

TEST(DissolveOrder, VisitsEveryPixelOnceInItsFixedOrder) {
    std::vector<u8> seen(64001, 0);
    u16 g = 1;
    const u16 first[] = {0xB400, 0x5A00, 0x2D00, 0x1680, 0x0B40};
    bool above_before = false;
    for (int i = 0; i < 64000; ++i) {
        g = dissolve_next(g);
        if (i < 5) {
            EXPECT_EQ(g, first[i]) << "state " << i;
        }
        ASSERT_GE(g, 1);
        ASSERT_LE(g, 64000);
        ++seen[g];
        const bool above = g > 64000;
        EXPECT_FALSE(above && above_before);
        above_before = above;
    }
    int missing = 0;
    for (int v = 1; v <= 64000; ++v) missing += seen[static_cast<std::size_t>(v)] != 1;
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(dissolve_next(g), first[0]) << "the order repeats after 64000 pixels";
}

TEST(DissolveRatio, EqualCountsSaturateInsteadOfRaisingTheDivideError) {
    const struct {
        u16 count1, count2, ratio;
    } rows[] = {
        {300, 200, 512},    // the worked example
        {300, 300, 0xFFFF}, // equal counts: 300 x 256 / 1 does not fit 16 bits
        {200, 200, 51200},  // equal counts that fit
        {255, 255, 65280},  //
        {256, 256, 0xFFFF}, // the first equal count that does not fit
        {10, 3, 110},       // 768 / 7 = 109 remainder 5, above 7 / 2: rounded up
        {10, 7, 597},       // 1792 / 3 = 597 remainder 1: kept
        {5, 7, 0},          // a second count above the first: the 16-bit divisor is large
        {0xFFFF, 0xFFFE, 0xFFFF},
    };
    for (const auto &r : rows)
        EXPECT_EQ(dissolve_ratio(r.count1, r.count2), r.ratio) << r.count1 << ", " << r.count2;
}

// The delay's long divisions poll the machine: on the fixture's quiet machine.
using DissolveDelay = DissolveTest;

TEST_F(DissolveDelay, PassesPerPixelForASpeed) {
    const struct {
        u16 speed, count1, ratio, delay;
    } rows[] = {
        {80, 300, 512, 56},      // l = 110, m = 97280, q = 884
        {0, 300, 512, 0},        // speed 0
        {8, 300, 512, 0},        // l = 1100 is not below count1
        {80, 30000, 400, 6794},  // m = 11956000 needs one halving: q = 54345
        {9000, 65535, 65535, 1}, // l = 1 and many halvings
    };
    for (const auto &r : rows)
        EXPECT_EQ(dissolve_delay(r.speed, r.count1, r.ratio), r.delay) << "speed " << r.speed;
}

TEST_F(DissolveTest, CalibrationWithEqualCountsNeverRaisesTheDivideError) {
    // Both measurements see the same number of status reads in a frame: the counts are equal.
    dos_links.clock = port_clock;
    dos_links.clock_is_virtual = port_clock_virtual;
    dos_links.clock_advance = port_clock_advance;
    dos_links.poll = port_poll;
    port_clock_ms = 0.5;
    cpu.DS = 0x3000;
    cpu.ES = 0xA000;
    const u16 ratio = call_screen_dissolve_calibrate();
    const u16 count1 = mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1);
    EXPECT_GT(count1, 256) << "enough pixels a frame for the ratio to overflow";
    EXPECT_EQ(ratio, 0xFFFF);
    EXPECT_EQ(mem_read16(DISSOLVE_SEGMENT, DISSOLVE_RATIO), 0xFFFF);
    for (u8 n : raised) EXPECT_NE(n, 0) << "the divide-error interrupt was raised";
    EXPECT_EQ(cpu.flags.IF, 1) << "interrupts back on";
    EXPECT_EQ(dos_memory[0xA0000 + 0xFFFF], dos_memory[0x30000 + 0xB400 - 1])
        << "the measuring copies go to the off-screen byte";
}

TEST_F(DissolveTest, ADissolveUnderTheVirtualClockEndsOnTheTargetFrame) {
    for (u32 i = 0; i < 64000; ++i) {
        dos_memory[0x30000 + i] = static_cast<u8>(i * 31 >> 4);
        dos_memory[0xA0000 + i] = 7;
    }
    cpu.SI = 0x1234;
    cpu.DI = 0x5678;
    cpu.DS = DATA_SEGMENT;
    const double start_ms = virtual_clock_ms;
    call_screen_dissolve_pixels(40, 0x3000, 0xA000);
    EXPECT_EQ(std::memcmp(dos_memory + 0xA0000, dos_memory + 0x30000, 64000), 0);
    EXPECT_NE(mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1), 0) << "calibrated on first use";
    EXPECT_EQ(cpu.CX, 0);
    EXPECT_EQ(cpu.ES, 0xA000);
    EXPECT_EQ(cpu.SI, 0x1234);
    EXPECT_EQ(cpu.DI, 0x5678);
    EXPECT_EQ(cpu.DS, DATA_SEGMENT);
    EXPECT_EQ(cpu.BX, dissolve_delay(40, mem_read16(DISSOLVE_SEGMENT, DISSOLVE_COUNT1),
                                     mem_read16(DISSOLVE_SEGMENT, DISSOLVE_RATIO)));
    EXPECT_GT(virtual_clock_ms, start_ms) << "the dissolve takes emulated time";
    EXPECT_NE(raised.size(), 0u) << "the timer ran during the dissolve";
    for (u8 n : raised) EXPECT_NE(n, 0);
}

} // namespace
