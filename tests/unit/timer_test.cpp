// The game timer on the emulated PC: the handler's counting and chaining, the clock source, the
// tick rate under the virtual clock and the waits.
#include "crt_data.h"
#include "dispatch.h"
#include "exe_load.h"
#include "keyboard.h"
#include "machine_boot.h"
#include "pc_fixture.h"
#include "process_state.h"
#include "timer.h"

namespace {

int bios_ticks_chained = 0;

class Timer : public pc_test::pc {
  protected:
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        pc::SetUp();
        as_found.set(crt_int21, dos_int21);
        as_found.keep(poll_hooks);
        as_found.at_end([on = machine_clock_is_virtual()] { machine_clock_use_virtual(on); });
        machine_reset_vectors();
        bios_ticks_chained = 0;
        as_found.set(dispatch_bios_hook, [](u8 n) {
            if (n == 0x08) {
                ++bios_ticks_chained;
                mem_write32(0x0040, 0x006C, mem_read32(0x0040, 0x006C) + 1);
                return;
            }
            bios_interrupt(n);
        });
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        as_found.set(glue_poll_hook, [] { glue_poll_counter = 32; });
        cpu.DS = cpu.SS = DATA_SEGMENT;
        cpu.SP = 0xC000;
        // The built data segment, as the standalone build starts with it: its clock source.
        ASSERT_EQ(exe_load_builtin_data(), 0);
    }
    void TearDown() override {
        dispatch_as_found.reset();
        pc::TearDown();
    }
    static u32 game_clock() { return ds_read32(TIMER_GAME_CLOCK); }
};

TEST_F(Timer, FirstHandledInterruptTicksAndChainsEveryThirdTick) {
    mem_write32(0x0040, 0x006C, 500);
    mem_write32(0, 0, 0x12345678); // the divide-error vector, which a null source would read
    EXPECT_EQ(ds_read_far(TIMER_CLOCK_SOURCE), far_make(0x0040, 0x006C));
    EXPECT_EQ(clock_ticks(), 500u); // the BIOS count before the install
    timer_install();
    EXPECT_EQ(pit_channel0_count, TIMER_DIVISOR);
    EXPECT_EQ(mem_read_far(0, 8 * 4), far_make(TIMER_CODE_SEGMENT, TIMER_HANDLER_OFFSET));
    const u16 sp = cpu.SP, ss = cpu.SS;
    cpu_interrupt(8); // counts only
    EXPECT_EQ(game_clock(), 0u);
    cpu_interrupt(8); // handled: game clock, both countdowns reloaded, chained
    EXPECT_EQ(game_clock(), 1u);
    EXPECT_EQ(ds_read8(TIMER_TICK_COUNTDOWN), 5);
    EXPECT_EQ(ds_read8(TIMER_CHAIN_COUNTDOWN), 3);
    EXPECT_EQ(bios_ticks_chained, 1);
    EXPECT_EQ(cpu.SP, sp);
    EXPECT_EQ(cpu.SS, ss);
    // 30 more handled interrupts: 6 game-clock ticks, a BIOS tick every third.
    for (int i = 0; i < 60; ++i) cpu_interrupt(8);
    EXPECT_EQ(game_clock(), 7u);
    EXPECT_EQ(bios_ticks_chained, 3);
    EXPECT_EQ(timer_ticks(), 62u);
    EXPECT_EQ(clock_ticks(), 7u); // the game clock while installed
    timer_uninstall();
    EXPECT_EQ(clock_ticks(), 503u);
    EXPECT_EQ(pit_channel0_count, 0);
    EXPECT_EQ(mem_read_far(0, 8 * 4), far_make(0xF000, 0x0008));
    const u16 ax = cpu.AX = 0x1234;
    timer_uninstall(); // not installed: nothing
    EXPECT_EQ(cpu.AX, ax);
}

TEST_F(Timer, SixtyTicksASecondUnderTheVirtualClock) {
    poll_hooks.interrupt = cpu_interrupt;
    poll_hooks.present = [](int, int) {};
    poll_hooks.host_ticks = [] { return 0u; };
    machine_clock_use_virtual(true);
    virtual_clock_ms = 0;
    last_poll_ms = 0;
    next_timer_tick_ms = 0;
    next_frame_ms = 0xFFFFFFFF;
    poll_active = 0;
    timer_install();
    cpu.flags.IF = 1;
    // Five polls a virtual millisecond: 10 seconds.
    for (int i = 0; i < 50000; ++i) machine_poll();
    EXPECT_NEAR(static_cast<double>(game_clock()), 608.8, 2.0);
    EXPECT_NEAR(static_cast<double>(timer_ticks()), 6087.7, 5.0);

    // wait_for_next_tick returns when the clock passes the last mouse poll's value.
    ds_write32(TIMER_LAST_MOUSE_POLL, clock_ticks());
    const u32 before = game_clock();
    cpu.irq_countdown = 1;
    wait_for_next_tick(0, 1);
    EXPECT_EQ(game_clock(), before + 1);
    // With DX = 0 it returns without reading the clock.
    cpu.ES = 0x7777;
    wait_for_next_tick(0, 0);
    EXPECT_EQ(cpu.ES, 0x7777);
}

TEST_F(Timer, CallbackRunsOnGameClockTicksAndTheChainWaitsForIt) {
    timer_install();
    // A callback of x86 code: RETF.
    mem_write8(0x3000, 0x0000, 0xCB);
    timer_set_callback(far_make(0x3000, 0x0000));
    EXPECT_EQ(ds_read16(TIMER_CALLBACK_PRESENT), 0x3000);
    for (int i = 0; i < 2 * 5 * 3; ++i) cpu_interrupt(8);
    EXPECT_EQ(game_clock(), 3u);
    EXPECT_EQ(ds_read16(TIMER_CALLBACK_RUNNING), 0);
    EXPECT_EQ(ds_read16(TIMER_MISSED), 0);
    // The first tick's BIOS tick was chained at the next handled interrupt; the chain countdown
    // now stands at 1, so the fourth tick makes one pending, taken at the handled interrupt after.
    EXPECT_EQ(bios_ticks_chained, 1);
    EXPECT_EQ(ds_read16(TIMER_CHAIN_PENDING), 0);
    cpu_interrupt(8);
    cpu_interrupt(8);
    EXPECT_EQ(game_clock(), 4u);
    EXPECT_EQ(ds_read16(TIMER_CHAIN_PENDING), 0xFFFF);
    EXPECT_EQ(bios_ticks_chained, 1);
    cpu_interrupt(8);
    cpu_interrupt(8);
    EXPECT_EQ(bios_ticks_chained, 2);
    EXPECT_EQ(ds_read16(TIMER_CHAIN_PENDING), 0);
}

TEST_F(Timer, KeysThroughTheBios) {
    EXPECT_EQ(key_available(), 0);
    // A character key and one without a character (F1: scan code 3Bh).
    mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_BUFFER, 0x1E61);
    mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_BUFFER + 2, 0x3B00);
    mem_write16(BIOS_DATA_SEGMENT, BIOS_KEY_TAIL, BIOS_KEY_BUFFER + 4);
    EXPECT_EQ(key_available(), 1);
    EXPECT_EQ(key_read(), 'a');
    EXPECT_EQ(key_read(), 0x13B);
    EXPECT_EQ(key_available(), 0);
    mem_write8(0x0040, 0x0017, 0x07);
    EXPECT_EQ(keyboard_shift_state(), 3);
}

TEST_F(Timer, DisplayAdapterAndStackHelpers) {
    mem_write8(0x0040, 0x0010, 0x0F);
    bios_set_display_adapter(7);
    EXPECT_EQ(mem_read8(0x0040, 0x0010), 0x3F);
    bios_set_display_adapter(3);
    EXPECT_EQ(mem_read8(0x0040, 0x0010), 0x2F);
    ds_write16(CRT_STACK_LIMIT, 0xB000);
    mem_fill(DATA_SEGMENT, 0xB000, 0x77, 0x1000);
    const u16 cleared = stack_clear_unused();
    EXPECT_EQ(cleared, 0xC000 - 2 - 0xB000);
    EXPECT_EQ(stack_measure_unused(), cleared);
    ds_write8(0xB800, 1);
    EXPECT_EQ(stack_measure_unused(), 0x800);
}

} // namespace
