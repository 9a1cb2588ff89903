// The voyage animation (src/game/map/voyage_animation.h) with the clock, the keys, the mouse,
// the frames and the program's end replaced by recorders.
#include "crt_data.h"
#include "crt_start.h"
#include "dispatch.h"
#include "glue_voyage_animation.h"
#include "map_needs.h"
#include "process_state.h"
#include "voyage_animation.h"
#include "world_fixture.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// The script and log shared by the recorders and the tests: a test sets clock, keys and buttons,
// the recorders serve them to the step under test and append to calls in the order they are
// entered.
struct voyage_world {
    u32 clock = 0;
    std::deque<u16> keys;
    u16 buttons = 0;
    std::vector<std::string> calls; // "frame 3", "flush", "shutdown", "exit 3"
};
voyage_world voyage;

// The 32-bit count goes back in two halves, low word in AX and high word in DX. Each recorder ends
// by raising SP by 4, dropping the far return address as the replaced routine's own return would.
u32 clock_stand_in() {
    cpu.AX = static_cast<u16>(voyage.clock);
    cpu.DX = static_cast<u16>(voyage.clock >> 16);
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}
u32 key_available_stand_in() {
    // Only reports a waiting key and leaves it queued; key_read_stand_in is what removes it.
    cpu.AX = voyage.keys.empty() ? 0 : 1;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}
u32 key_read_stand_in() {
    // front() on an empty deque is undefined, so this must be reached only after
    // key_available_stand_in has answered 1.
    cpu.AX = voyage.keys.front();
    voyage.keys.pop_front();
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}
u32 mouse_stand_in() {
    cpu.AX = voyage.buttons;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return cpu.AX;
}
u32 frame_stand_in() {
    // The frame number lies just past the four bytes of return address, so it is read before SP
    // moves.
    voyage.calls.push_back("frame " + std::to_string(cpu_stack16(4)));
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
u32 shutdown_stand_in() {
    voyage.calls.push_back("shutdown");
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}
// Unlike a real exit this returns to its caller, so the step runs on and the test still receives
// its result.
u32 exit_stand_in() {
    voyage.calls.push_back("exit " + std::to_string(cpu_stack16(4)));
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 0;
}

entry_thunk voyage_hook(const char *name) {
    const struct {
        const char *name;
        entry_thunk thunk;
    } table[] = {
        {"clock_ticks", clock_stand_in},       {"key_available", key_available_stand_in},
        {"key_read", key_read_stand_in},       {"mouse_state", mouse_stand_in},
        {"voyage_show_frame", frame_stand_in}, {"program_shutdown", shutdown_stand_in},
    };
    for (const auto &row : table)
        if (std::strcmp(name, row.name) == 0) return row.thunk;
    // A name outside the table gets no recorder.
    return nullptr;
}

class VoyageAnimation : public WorldTest {
  protected:
    // Held in the fixture, not in SetUp, so the rows handed to dispatch_build_from last as long as
    // the test.
    std::vector<dispatch_entry> dispatch_rows;
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;
    void SetUp() override {
        WorldTest::SetUp();
        // The recorder state is global, so what an earlier test left must be cleared.
        voyage = {};
        as_found.set(glue_double_hook, voyage_hook);
        as_found.keep(map_needs);
        map_needs.keyboard_flush = [] { voyage.calls.push_back("flush"); };
        // The run-time's exit is entered by its address: a recorder stands there.
        dispatch_rows.assign(dispatch_entries, dispatch_entries + dispatch_entry_count);
        // Row segments are counted from RESIDENT_SEGMENT, hence the subtraction; only the thunk of
        // the matching row changes.
        for (dispatch_entry &row : dispatch_rows)
            if (row.overlay == 0 && row.segment == CRT_CODE_SEGMENT - RESIDENT_SEGMENT &&
                row.offset == CRT_EXIT_ENTRY)
                row.thunk = exit_stand_in;
        // Must precede the rebuild, so that the table in force before it is the one put back.
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_rows.data(), static_cast<i32>(dispatch_rows.size()), nullptr,
                            0);
    }
    void TearDown() override {
        dispatch_as_found.reset();
        WorldTest::TearDown();
    }
    static u16 done() { return ds_read16(VOYAGE_DONE); }
};

TEST_F(VoyageAnimation, AFrameEvery570TicksTenAtMost) {
    voyage.clock = 1000;
    EXPECT_EQ(call_voyage_step(), 0); // the first call shows frame 1 at once
    voyage.clock += 569;
    EXPECT_EQ(call_voyage_step(), 0); // too soon
    for (int frame = 2; frame <= 10; ++frame) {
        voyage.clock += 570;
        EXPECT_EQ(call_voyage_step(), 0) << frame;
    }
    ASSERT_EQ(voyage.calls.size(), 10u);
    EXPECT_EQ(voyage.calls.front(), "frame 1");
    EXPECT_EQ(voyage.calls.back(), "frame 10");
    // Frame 10 came at tick 6699. At 6799 the picture still stands; at 7269, a full 570 ticks
    // after it, the step reports the end and draws nothing.
    voyage.clock += 100;
    EXPECT_EQ(call_voyage_step(), 0);
    voyage.clock += 470; // the eleventh slow call
    EXPECT_EQ(call_voyage_step(), 1);
    EXPECT_EQ(voyage.calls.size(), 10u);
}

TEST_F(VoyageAnimation, KeysAndClicksEndThePictureOnly) {
    voyage.clock = 5;
    voyage.keys = {'a'};
    EXPECT_EQ(call_voyage_step(), 1);
    EXPECT_EQ(voyage.calls, (std::vector<std::string>{"frame 1", "flush"}));
    // Cleared so that the next 1 comes from the click, not from the key before it.
    ds_write16(VOYAGE_DONE, 0);
    voyage.buttons = 1;
    EXPECT_EQ(call_voyage_step(), 1);
    // The clock has not moved, so no frame is added, and a click causes no flush.
    EXPECT_EQ(voyage.calls.size(), 2u);
}

TEST_F(VoyageAnimation, QuitKeysAndDemoModeEndTheProgramWithCode3) {
    struct row {
        u16 key;
        u8 demo;
        u16 buttons;
        bool ends;
    };
    // Alt+X and Alt+Q end the program without demo mode; with it, a plain key or a click does too.
    const row rows[] = {
        {KEY_ALT_X, 0, 0, true}, {KEY_ALT_Q, 0, 0, true}, {'x', 0, 0, false},
        {'x', 1, 0, true},       {0, 1, 1, true},         {0, 0, 1, false},
    };
    for (const row &r : rows) {
        voyage = {};
        ds_write32(VOYAGE_LAST_TICK, 0); // no frame due
        ds_write8(VOYAGE_QUIT_REQUEST, r.demo);
        // Key 0 in a row means that no key is waiting.
        if (r.key) voyage.keys = {r.key};
        voyage.buttons = r.buttons;
        EXPECT_EQ(call_voyage_step(), 1);
        const bool ended =
            std::find(voyage.calls.begin(), voyage.calls.end(), "exit 3") != voyage.calls.end();
        EXPECT_EQ(ended, r.ends) << "key " << r.key << " demo " << int(r.demo);
        if (ended) {
            const auto shutdown = std::find(voyage.calls.begin(), voyage.calls.end(), "shutdown");
            // The shutdown must come directly before the exit; both end checks guard the
            // dereference.
            EXPECT_TRUE(shutdown != voyage.calls.end() && shutdown + 1 != voyage.calls.end() &&
                        *(shutdown + 1) == "exit 3");
        }
    }
}

} // namespace
