// The machine poll and the C poll: clock cadence, timer catch-up, frame pacing, keys into the
// emulated keyboard, the mouse step.
#include "bios.h"
#include "dispatch.h"
#include "input.h"
#include "poll.h"
#include "ports.h"
#include "process_state.h"
#include "sdl_host.h"
#include "settings.h"
#include "sound_chips.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

u32 fake_ticks = 0;
u32 present_cost_ms = 0;
int presents = 0;
std::vector<u8> interrupts;
std::vector<u8> latch_at_int9;
u16 handler_seg = 0, handler_off = 0;
register_file regs_at_handler;

u32 ticks() {
    return fake_ticks;
}
void interrupt(u8 n) {
    interrupts.push_back(n);
    if (n == 9) latch_at_int9.push_back(keyboard_data_latch);
}
void far_call(u16 seg, u16 off) {
    handler_seg = seg;
    handler_off = off;
    regs_at_handler = cpu;
    cpu.AX = 0x5555; // the handler's own changes must not survive the poll
}
void audio(u32) {}
u32 dma(u32) {
    return 0;
}
void present(int, int) {
    ++presents;
    fake_ticks += present_cost_ms;
}

int count_of(u8 n) {
    int c = 0;
    for (u8 i : interrupts) c += i == n;
    return c;
}

class PollTest : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;

    void SetUp() override {
        kestu_test::sdl_host_start(960, 720, true);
        as_found.set(poll_hooks, {interrupt, far_call, audio, dma, present, ticks, nullptr});
        as_found.at_end([on = machine_clock_is_virtual()] { machine_clock_use_virtual(on); });
        fake_ticks = 1000;
        present_cost_ms = 0;
        presents = 0;
        interrupts.clear();
        latch_at_int9.clear();
        handler_seg = handler_off = 0;
        cpu_reset_registers();
        cpu.SS = 0x2000;
        cpu.SP = 0x1000;
        machine_clock_use_virtual(false);
        virtual_clock_ms = 0;
        last_poll_ms = 0;
        next_frame_ms = fake_ticks + 100000; // no frame unless a test wants one
        next_timer_tick_ms = fake_ticks;
        as_found.set(pit_channel0_count, 0);
        poll_active = 0;
        as_found.set(sb_dsp, {});
        input_reset();
        as_found.keep(int33_state);
        int33_state = {};
        int33_state.max_x = 639;
        int33_state.max_y = 199;
        mouse_event_counters = {};
        as_found.set(resizable_mode, 1);
    }
    void TearDown() override {
        machine_poll_count_frame_steps(false);
        kestu_test::sdl_host_stop();
        as_found.restore();
    }
    // A second run within a test: the window and the hooks as SetUp leaves them.
    void fresh_start() {
        TearDown();
        SetUp();
    }
};

TEST_F(PollTest, VirtualClockFirstTicksAtTheDocumentedPolls) {
    machine_clock_use_virtual(true);
    next_timer_tick_ms = 0; // the boot sets it to the clock, 0
    std::vector<int> tick_polls;
    for (int poll = 1; poll <= 600; ++poll) {
        const size_t before = interrupts.size();
        machine_poll();
        if (interrupts.size() != before) tick_polls.push_back(poll);
    }
    // Five polls make a millisecond; the first working poll at 1 ms finds the tick due at 0,
    // the next follows one default period (54.9 ms) later, after about 275 polls.
    ASSERT_GE(tick_polls.size(), 3u);
    EXPECT_EQ(tick_polls[0], 5);
    EXPECT_GE(tick_polls[1], 274);
    EXPECT_LE(tick_polls[1], 277);
    EXPECT_GE(tick_polls[2], 548);
    EXPECT_LE(tick_polls[2], 551);
    EXPECT_EQ(count_of(8), static_cast<int>(interrupts.size()));
}

TEST_F(PollTest, TwoPollsInOneMillisecondWorkOnce) {
    cpu.irq_countdown = 3;
    machine_poll();
    const u32 after_first = last_poll_ms;
    const size_t n = interrupts.size();
    cpu.irq_countdown = 3;
    machine_poll();
    EXPECT_EQ(cpu.irq_countdown, 2000);
    EXPECT_EQ(last_poll_ms, after_first);
    EXPECT_EQ(interrupts.size(), n);
}

TEST_F(PollTest, HostPauseRaisesFourTicksAndDropsTheBacklog) {
    machine_poll(); // one tick at 1000, next due at 1054.9
    interrupts.clear();
    fake_ticks += 1000;
    machine_poll();
    EXPECT_EQ(count_of(8), 4);
    EXPECT_DOUBLE_EQ(next_timer_tick_ms, static_cast<double>(fake_ticks));
    interrupts.clear();
    fake_ticks += 1;
    machine_poll();
    EXPECT_EQ(count_of(8), 1) << "the next working poll raises one more tick";
    interrupts.clear();
    fake_ticks += 50;
    machine_poll();
    EXPECT_EQ(count_of(8), 0) << "then ticks follow at the timer's period";
    fake_ticks += 5;
    machine_poll();
    EXPECT_EQ(count_of(8), 1);
}

TEST_F(PollTest, TimerPeriodFollowsTheChannelZeroCount) {
    pit_channel0_count = 1193; // about 1 ms
    machine_poll();
    interrupts.clear();
    fake_ticks += 3;
    machine_poll();
    EXPECT_EQ(count_of(8), 3);
}

TEST_F(PollTest, FramePacingFollowsTheStepsDuration) {
    struct row {
        u32 cost;
        u32 next_after_start;
    } rows[] = {{40, 80}, {3, 18}, {15, 30}, {16, 32}};
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "frame step of " << r.cost << " ms");
        present_cost_ms = r.cost;
        fake_ticks += 10;
        next_frame_ms = fake_ticks;
        const u32 start = fake_ticks;
        presents = 0;
        machine_poll();
        EXPECT_EQ(presents, 1);
        EXPECT_EQ(next_frame_ms, start + r.next_after_start);
    }
}

TEST_F(PollTest, CPollPacesFramesAndSetsTheGlueCounter) {
    glue_poll_counter = -5;
    present_cost_ms = 40;
    next_frame_ms = fake_ticks;
    poll_from_c();
    EXPECT_EQ(glue_poll_counter, 32);
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(next_frame_ms, fake_ticks + 40);
    poll_from_c();
    EXPECT_EQ(presents, 1) << "no frame is due yet";
    EXPECT_TRUE(interrupts.empty()) << "the C poll raises no interrupt";
}

TEST_F(PollTest, InterruptsDisabledStillPresentFrames) {
    cpu.flags.IF = 0;
    machine_key_queue_push(0x1E);
    next_frame_ms = fake_ticks;
    fake_ticks += 100;
    machine_poll();
    EXPECT_EQ(presents, 1);
    EXPECT_TRUE(interrupts.empty());
    EXPECT_EQ(machine_key_queue_pop(), 0x1E) << "the key waits for interrupts";
}

TEST_F(PollTest, PushedKeysReachPort60hOneAPoll) {
    // A press and a release between two polls both arrive, in order.
    kestu_test::push_key(kestu_test::SCANCODE_A, true);
    kestu_test::push_key(kestu_test::SCANCODE_A, false);
    next_frame_ms = fake_ticks;
    machine_poll();
    EXPECT_EQ(latch_at_int9, (std::vector<u8>{0x1E}));
    fake_ticks += 1;
    machine_poll();
    EXPECT_EQ(latch_at_int9, (std::vector<u8>{0x1E, 0x9E}));
    fake_ticks += 1;
    machine_poll();
    EXPECT_EQ(latch_at_int9.size(), 2u);
}

TEST_F(PollTest, CPollMovesKeysButRaisesNoInterrupt) {
    kestu_test::push_key(kestu_test::SCANCODE_A, true);
    next_frame_ms = fake_ticks;
    poll_from_c();
    EXPECT_TRUE(interrupts.empty());
    EXPECT_EQ(machine_key_queue_pop(), 0x11E & 0xFF);
}

void present_that_polls(int, int) {
    ++presents;
    fake_ticks += 20;
    machine_poll(); // a wait inside the present reaches the poll again
    poll_from_c();
}

TEST_F(PollTest, PollsInsideThePresentReturnAtOnce) {
    poll_hooks.present = present_that_polls;
    next_frame_ms = fake_ticks;
    machine_poll();
    EXPECT_EQ(presents, 1);
    EXPECT_EQ(cpu.irq_countdown, 2000);
    EXPECT_EQ(glue_poll_counter, 32);
    EXPECT_EQ(poll_active, 0);
}

TEST_F(PollTest, CPollEndsTheProgramOnQuit) {
    // SDL runs threads of its own: the child starts afresh instead of forking mid-lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestu_test::push_quit();
            next_frame_ms = fake_ticks;
            poll_from_c();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PollTest, QuitRequestEndsTheProgram) {
    // SDL runs threads of its own: the child starts afresh instead of forking mid-lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            kestu_test::push_quit();
            next_frame_ms = fake_ticks;
            machine_poll();
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(PollTest, MouseStepCountsAndCallsTheHandler) {
    host_mouse = {100, 50, 1, 0, 0};
    int33_state.x = 190;
    int33_state.y = 40;
    int33_state.handler_mask = 0x03; // moved, left pressed
    int33_state.handler_seg = 0x1234;
    int33_state.handler_off = 0x0010;
    const u16 sp = cpu.SP;
    cpu.AX = 0x1111;
    machine_poll();
    EXPECT_EQ(int33_state.x, 200);
    EXPECT_EQ(int33_state.y, 50);
    EXPECT_EQ(mouse_event_counters.motion_x, 40);
    EXPECT_EQ(mouse_event_counters.motion_y, 80);
    EXPECT_EQ(mouse_event_counters.press_count[0], 1);
    EXPECT_EQ(handler_seg, 0x1234);
    EXPECT_EQ(handler_off, 0x0010);
    EXPECT_EQ(regs_at_handler.AX, 0x0003);
    EXPECT_EQ(regs_at_handler.BX, 1);
    EXPECT_EQ(regs_at_handler.CX, 200);
    EXPECT_EQ(regs_at_handler.DX, 50);
    EXPECT_EQ(regs_at_handler.SP, static_cast<u16>(sp - 4));
    EXPECT_EQ(mem_read32(cpu.SS, static_cast<u16>(sp - 4)), 0xFFFFFFFFu);
    EXPECT_EQ(cpu.AX, 0x1111) << "registers come back as they were";
    EXPECT_EQ(cpu.SP, sp);
}

TEST_F(PollTest, HandlerWithoutTheMovedBitIsNotCalledForMovement) {
    host_mouse = {10, 10, 0, 0, 0};
    int33_state.handler_mask = 0x02;
    int33_state.handler_seg = 0x1234;
    machine_poll();
    EXPECT_EQ(handler_seg, 0);
    EXPECT_EQ(int33_state.x, 20);
}

TEST_F(PollTest, SoundBlasterBlockEndRaisesIrq7) {
    sb_dsp.block_end_ms = fake_ticks - 1;
    sb_dsp.block_running = 1;
    machine_poll();
    EXPECT_EQ(count_of(0x0F), 1);
    EXPECT_EQ(sb_dsp.interrupt_pending, 1);
    EXPECT_EQ(sb_dsp.block_running, 0);
    EXPECT_EQ(sb_dsp.block_end_ms, 0u);
}

TEST_F(PollTest, VerifyGuardHoldsTimeStill) {
    // The guard is reached only while the verifier compares; no clock reading happens then.
    verify_nesting = 1;
    verify_wait_count = 0;
    fake_ticks += 100;
    machine_poll();
    EXPECT_TRUE(interrupts.empty());
    EXPECT_EQ(verify_wait_count, 1);
    verify_nesting = 0;
}

TEST_F(PollTest, VerifyGuardStopsAtTwoMillionWaits) {
    // SDL runs threads of its own: the child starts afresh instead of forking mid-lock.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            verify_nesting = 1;
            verify_wait_count = 2000000;
            machine_poll();
        },
        testing::ExitedWithCode(1), "verify \\?: waits for the clock while checked");
}

} // namespace

namespace {

// Profiling is switched on for these tests only, so that other tests' exits print no report.
struct profiling_scope {
    profiling_scope() { profile_set_enabled(true); }
    ~profiling_scope() { profile_set_enabled(false); }
};

// ---- the waits' poll ----

// What a wait's interrupts and mouse handler calls meet: the clock, the last audio step, the
// registers and the stack.
struct delivery_record {
    double clock;
    u32 poll_ms;
    int what; // the interrupt's number, 0x33 for the mouse handler
    u32 audio_ms;
    u16 ax, sp;
    bool operator==(const delivery_record &) const = default;
};
std::vector<delivery_record> deliveries;
u32 wait_ticks = 0; // the value the waits wait on: moved by interrupt 08h only
u32 audio_stepped_ms = 0;
int audio_steps = 0;
int frame_steps = 0;

void record_delivery(int what, bool looks_at_the_sound) {
    deliveries.push_back({virtual_clock_ms, last_poll_ms, what,
                          looks_at_the_sound ? audio_stepped_ms : ~0u, cpu.AX, cpu.SP});
}
// The timer's handler looks at the sound at every third tick through a port, at some others
// through the settle itself; the other interrupts always look.
void wait_interrupt(u8 n) {
    bool looks = true;
    if (n == 8) {
        if (wait_ticks % 3 == 0)
            (void)port_in(0x201);
        else if (wait_ticks % 5 == 1)
            machine_audio_settle();
        else
            looks = false;
        // One tick starts a Sound Blaster block that ends at once: its interrupt follows in the
        // same poll.
        if (wait_ticks == 25) {
            sb_dsp.block_end_ms = last_poll_ms;
            sb_dsp.block_running = 1;
        }
        // Another narrows the driver's range, as the game's int 33h call would: the same host
        // position then scales to another driver position, a movement for the handler.
        if (wait_ticks == 40) int33_state.max_x = 319;
        ++wait_ticks;
    }
    record_delivery(n, looks);
    cpu.AX = 0x7777; // a handler's own changes
}
void wait_far_call(u16, u16) {
    record_delivery(0x33, true);
}
void wait_audio(u32 now) {
    EXPECT_GE(now, audio_stepped_ms) << "audio steps go forwards";
    audio_stepped_ms = now;
    ++audio_steps;
}
u32 wait_host_ticks() {
    return static_cast<u32>(virtual_clock_ms) + 7;
}
// Every second frame step the host's mouse moves, as the host's events would move it.
void wait_present(int, int) {
    if (++frame_steps % 2 == 0) host_mouse.x += 3;
}
bool unseen() {
    return true;
}

struct wait_outcome {
    std::vector<delivery_record> deliveries;
    double clock;
    u32 poll_ms, audio_ms, ticks;
    i32 countdown, mouse_x, motion_x;
    double next_tick;
    int audio_steps;
};

// Six waits of ten timer ticks (1.64 ms each, or the BIOS's 54.9 ms for a count of 0), with a
// Sound Blaster block ending, two keys and a moved mouse for the handler on the way; each wait
// reads the count as the timer's reader does (into AX). With the frame steps by count, as in an
// unwatched trial, every 256th poll asks the host clock for one.
wait_outcome run_waits(bool fast, u16 timer_count = 1960, bool frame_steps_by_count = false) {
    poll_hooks = {wait_interrupt, wait_far_call,   wait_audio, dma,
                  wait_present,   wait_host_ticks, unseen};
    deliveries.clear();
    machine_clock_use_virtual(true);
    virtual_clock_ms = 100.4;
    last_poll_ms = 100;
    next_frame_ms = 0;
    next_timer_tick_ms = 101.3;
    pit_channel0_count = timer_count;
    machine_poll_count_frame_steps(frame_steps_by_count);
    sb_dsp = {};
    sb_dsp.block_end_ms = 117;
    sb_dsp.block_running = 1;
    machine_key_queue_push(0x1E);
    machine_key_queue_push(0x9E);
    host_mouse = {100, 50, 0, 0, 0};
    int33_state.handler_mask = 0x01;
    int33_state.handler_seg = 0x1234;
    cpu.flags.IF = 1;
    cpu.irq_countdown = 700;
    wait_ticks = 0;
    audio_stepped_ms = 0;
    audio_steps = 0;
    frame_steps = 0;
    for (int wait = 0; wait < 6; ++wait) {
        const u32 t0 = wait_ticks;
        auto waiting = [&] {
            cpu.AX = static_cast<u16>(wait_ticks);
            return wait_ticks - t0 < 10;
        };
        if (fast)
            machine_poll_while(waiting);
        else
            while (waiting()) machine_poll_now();
    }
    return {deliveries,         virtual_clock_ms,  last_poll_ms,  audio_stepped_ms,
            wait_ticks,         cpu.irq_countdown, int33_state.x, mouse_event_counters.motion_x,
            next_timer_tick_ms, audio_steps};
}

TEST_F(PollTest, WaitsPollAsThePlainLoopDoes) {
    const wait_outcome plain = run_waits(false);
    fresh_start();
    const wait_outcome fast = run_waits(true);
    ASSERT_EQ(fast.deliveries.size(), plain.deliveries.size());
    for (size_t i = 0; i < plain.deliveries.size(); ++i) {
        const delivery_record &a = plain.deliveries[i], &b = fast.deliveries[i];
        EXPECT_EQ(a.clock, b.clock) << "delivery " << i; // the same sums, bit for bit
        EXPECT_EQ(a.poll_ms, b.poll_ms) << "delivery " << i;
        EXPECT_EQ(a.what, b.what) << "delivery " << i;
        EXPECT_EQ(a.audio_ms, b.audio_ms) << "delivery " << i;
        EXPECT_EQ(a.ax, b.ax) << "delivery " << i;
        EXPECT_EQ(a.sp, b.sp) << "delivery " << i;
    }
    EXPECT_EQ(fast.clock, plain.clock);
    EXPECT_EQ(fast.poll_ms, plain.poll_ms);
    EXPECT_EQ(fast.audio_ms, plain.audio_ms) << "the audio is stepped up to the end";
    EXPECT_EQ(fast.ticks, plain.ticks);
    EXPECT_EQ(fast.countdown, plain.countdown);
    EXPECT_EQ(fast.mouse_x, plain.mouse_x);
    EXPECT_EQ(fast.motion_x, plain.motion_x);
    EXPECT_EQ(fast.next_tick, plain.next_tick);
    // The set-up meets every kind of delivery, and the host's mouse moved more than once.
    int kinds[4] = {};
    for (const delivery_record &d : plain.deliveries)
        kinds[d.what == 8 ? 0 : d.what == 0x0F ? 1 : d.what == 9 ? 2 : 3] += 1;
    EXPECT_EQ(kinds[0], 60);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 2);
    EXPECT_GE(kinds[3], 3);
    EXPECT_LT(fast.audio_steps, plain.audio_steps / 2) << "steps made as one";
    EXPECT_FALSE(machine_audio_owed);
}

// Long waits, as the units' moves wait for the BIOS's ticks, with the frame steps by count: the
// waits go straight from one due poll to the next (a timer tick, a block end, a frame step, an
// audio step made after half a second) and their deliveries meet what the plain polls' meet.
TEST_F(PollTest, LongWaitsStepStraightToWhatIsDueAsThePlainLoopDoes) {
    const wait_outcome plain = run_waits(false, 0, true);
    fresh_start();
    const wait_outcome fast = run_waits(true, 0, true);
    machine_poll_count_frame_steps(false);
    ASSERT_EQ(fast.deliveries.size(), plain.deliveries.size());
    for (size_t i = 0; i < plain.deliveries.size(); ++i) {
        SCOPED_TRACE("delivery " + std::to_string(i));
        const delivery_record &a = plain.deliveries[i], &b = fast.deliveries[i];
        EXPECT_EQ(a.clock, b.clock); // the same sums, bit for bit
        EXPECT_EQ(a.poll_ms, b.poll_ms);
        EXPECT_EQ(a.what, b.what);
        EXPECT_EQ(a.audio_ms, b.audio_ms);
        EXPECT_EQ(a.ax, b.ax);
        EXPECT_EQ(a.sp, b.sp);
    }
    EXPECT_EQ(fast.clock, plain.clock);
    EXPECT_EQ(fast.poll_ms, plain.poll_ms);
    EXPECT_EQ(fast.audio_ms, plain.audio_ms);
    EXPECT_EQ(fast.countdown, plain.countdown);
    EXPECT_EQ(fast.mouse_x, plain.mouse_x);
    EXPECT_EQ(fast.motion_x, plain.motion_x);
    EXPECT_EQ(fast.next_tick, plain.next_tick);
    EXPECT_GT(plain.poll_ms, 100u + 60 * 54) << "sixty ticks of 54.9 ms";
    int kinds[4] = {};
    for (const delivery_record &d : plain.deliveries)
        kinds[d.what == 8 ? 0 : d.what == 0x0F ? 1 : d.what == 9 ? 2 : 3] += 1;
    EXPECT_EQ(kinds[0], 60);
    EXPECT_EQ(kinds[1], 2);
    EXPECT_EQ(kinds[2], 2);
    EXPECT_GE(kinds[3], 3) << "the frame steps moved the host's mouse";
    EXPECT_GE(frame_steps, 10);
}

TEST_F(PollTest, TheClocksSumsAtOnceAreTheSumsOneByOne) {
    // Clocks as the polls' sums leave them, from 0 and from other starts, near the ends of
    // binades, below 1 ms and far on.
    std::vector<double> starts = {0.0,    0.2,       0.6,     1.0,       1.2,      100.4,
                                  1023.8, 2047.9999, 65535.9, 4194303.9, 1e9 + 0.3};
    double sum = 0;
    for (int i = 0; i < 200000; ++i) {
        sum += 0.2;
        if (i % 9973 == 0 || (i > 5100 && i < 5130)) starts.push_back(sum);
    }
    for (const double start : starts) {
        for (const u32 ahead : {0u, 1u, 2u, 7u, 255u, 499u, 1024u, 3000u, 70000u}) {
            SCOPED_TRACE(std::to_string(start) + " + " + std::to_string(ahead) + " ms");
            const u32 ms = static_cast<u32>(start) + ahead;
            double one_by_one = start;
            while (static_cast<u32>(one_by_one) < ms) one_by_one += 0.2;
            EXPECT_EQ(machine_clock_sum_to(start, ms), one_by_one); // bit for bit
        }
    }
}

// A wait's timer interrupt that reaches only the VGA's ports (the palette's DAC, the status)
// leaves the audio steps owed; any other port makes them first.
struct port_row {
    u16 port;
    bool write;
    bool stays_owed;
};
const port_row port_rows[] = {{0x3C8, true, true},  {0x3C9, true, true}, {0x3C9, false, true},
                              {0x3DA, false, true}, {0x3C7, true, true}, {0x388, false, false},
                              {0x389, true, false}, {0x61, true, false}, {0x40, false, false},
                              {0x22E, false, false}};
struct port_seen {
    bool owed_before, owed_after;
};
std::vector<port_seen> ports_seen;
u32 port_ticks = 0;
void port_interrupt(u8 n) {
    if (n != 8) return;
    if (port_ticks++ == 0) return; // the wait's first step is made at once: nothing owed yet
    const port_row &row = port_rows[ports_seen.size() % std::size(port_rows)];
    const bool before = machine_audio_owed;
    if (row.write)
        port_out(row.port, 0);
    else
        (void)port_in(row.port);
    ports_seen.push_back({before, machine_audio_owed});
}

TEST_F(PollTest, TheVgaPortsLeaveTheWaitsAudioStepsOwed) {
    poll_hooks = {port_interrupt, wait_far_call,   wait_audio, dma,
                  wait_present,   wait_host_ticks, unseen};
    machine_clock_use_virtual(true);
    virtual_clock_ms = 100.4;
    last_poll_ms = 100;
    next_timer_tick_ms = 101.3;
    pit_channel0_count = 1960;
    cpu.flags.IF = 1;
    ports_seen.clear();
    port_ticks = 0;
    audio_stepped_ms = 0;
    const u32 rows = std::size(port_rows);
    machine_poll_while([&] { return ports_seen.size() < 2 * rows; });
    ASSERT_EQ(ports_seen.size(), 2 * rows);
    for (size_t i = 0; i < ports_seen.size(); ++i) {
        const port_row &row = port_rows[i % rows];
        SCOPED_TRACE("port " + std::to_string(row.port) + (row.write ? " out" : " in"));
        EXPECT_TRUE(ports_seen[i].owed_before);
        EXPECT_EQ(ports_seen[i].owed_after, row.stays_owed);
    }
    EXPECT_FALSE(machine_audio_owed) << "made at the wait's end";
}

TEST_F(PollTest, APollOfTheWaitsTestFindsTheAudioStepsMade) {
    run_waits(true); // the set-up
    // A test that polls breaks the wait's rule, but the audio still goes forwards: the owed steps
    // are made before the poll's own.
    int calls = 0;
    const u32 t0 = wait_ticks;
    machine_poll_while([&] {
        if (++calls % 2 == 0)
            for (int i = 0; i < 5; ++i) machine_poll_now(); // a millisecond
        return wait_ticks - t0 < 10;
    });
    EXPECT_GT(calls, 2);
    EXPECT_FALSE(machine_audio_owed);
    EXPECT_EQ(audio_stepped_ms, last_poll_ms);
}

TEST_F(PollTest, AWaitThatIsOverPollsNot) {
    poll_hooks.unseen = unseen;
    machine_clock_use_virtual(true);
    virtual_clock_ms = 10.0;
    machine_poll_while([] { return false; });
    EXPECT_EQ(virtual_clock_ms, 10.0);
    EXPECT_TRUE(interrupts.empty());
}

TEST(Profile, SlotsByNamePointerAndAtMost48) {
    profiling_scope profiling;
    ASSERT_TRUE(profile_enabled());
    for (auto &slot : profile_slot) slot = {};
    static char names[50][8];
    for (int i = 0; i < 50; ++i) {
        std::snprintf(names[i], sizeof names[i], "n%d", i);
        profile_record(names[i], profile_now());
    }
    profile_record(names[3], profile_now());
    EXPECT_EQ(profile_slot[3].count, 2u);
    EXPECT_EQ(profile_slot[47].name, names[47]);
    for (const auto &slot : profile_slot) EXPECT_NE(slot.name, names[48]) << "a 49th name";
    static char same_text[] = "n3"; // equal text, another pointer: a new name
    for (auto &slot : profile_slot) slot = {};
    profile_record(names[3], profile_now());
    profile_record(same_text, profile_now());
    EXPECT_EQ(profile_slot[1].name, same_text);
    testing::internal::CaptureStderr();
    profile_report();
    const std::string report = testing::internal::GetCapturedStderr();
    EXPECT_EQ(
        report.rfind("profile:                                total ms    count    each ms\n", 0),
        0u)
        << report;
    EXPECT_NE(report.find("profile: n3 "), std::string::npos);
}

} // namespace
