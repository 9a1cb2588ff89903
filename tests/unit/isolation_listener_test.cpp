// The isolation listener's own promises (isolation_listener.h): every unit test runs under a
// fresh budget of instructions and starts with the emulated memory filled, and a test that left
// a part of the shared state changed fails, naming the part, and finds it put back; a test that
// left nothing changed, or only said its lines once, passes.
#include "dispatch.h"
#include "interp.h"
#include "interp_budget.h"
#include "isolation_listener.h"
#include "machine.h"
#include "process_state.h"
#include "said_once.h"
#include "sound_driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using kestu_test::TEST_INSTRUCTION_BUDGET;

constexpr const char *VARIABLE = "KESTU_ISOLATION_LISTENER_TEST";
constexpr const char *LINE = "isolation listener test: a line";

void stand_in_poll() {}
int stand_in_driver(u16, u16) {
    return 1;
}

// The budget in force: armed, not spent, and no more than one test's.
void expect_under_the_budget() {
    ASSERT_NE(interp_instruction_limit, UINT64_MAX) << "the budget is armed";
    EXPECT_GT(interp_instruction_limit, interp_instructions) << "and not spent";
    EXPECT_LE(interp_instruction_limit - interp_instructions, TEST_INSTRUCTION_BUDGET);
}

// This test, as every other, runs under the budget that the listener armed at its start.
TEST(IsolationListener, EachTestRunsUnderTheBudget) {
    expect_under_the_budget();
}

// Each test starts with the whole emulated memory filled, whatever the test before it wrote, and
// filled with A5h, not with the zeros that a fresh process holds (which would pass a test that
// forgot to write them): a byte that nothing wrote reads A5h.
TEST(IsolationListener, EachTestStartsWithTheEmulatedMemoryFilled) {
    EXPECT_EQ(kestu_test::EMULATED_MEMORY_FILL, 0xA5);
    EXPECT_EQ(dos_memory[0x12345], 0xA5);
    const auto expect_filled = [] {
        std::size_t other = 0;
        for (const u8 b : dos_memory) other += b != kestu_test::EMULATED_MEMORY_FILL;
        EXPECT_EQ(other, 0u);
    };
    expect_filled();
    const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
    const kestu_test::scoped_interp_budget own_budget(TEST_INSTRUCTION_BUDGET);
    kestu_test::isolation_listener listener;
    dos_memory[0] = 0;
    dos_memory[0x40002] = 0x11;
    dos_memory[DOS_MEMORY_SIZE - 1] = 0x22;
    listener.OnTestStart(info);
    expect_filled();
    listener.OnTestEnd(info);
}

// The listener driven on an instance of its own around a stand-in test: its start arms the
// budget, its end lifts it, puts back what the stand-in left changed and fails it for each part
// it names (caught here, as the unit binary's own listener would report it).
TEST(IsolationListener, ATestThatLeftStateChangedFailsAndFindsItPutBack) {
    struct listener_case {
        const char *what;
        void (*test_body)();
        std::vector<std::string> failures; // what the listener reports
        bool (*put_back)();
    };
    const listener_case cases[] = {
        {"a test that leaves nothing changed", [] {}, {}, [] { return true; }},
        {"a test that leaves a hook changed",
         [] { glue_poll_hook = stand_in_poll; },
         {"the test left changed what it did not put back: glue_poll_hook"},
         [] { return glue_poll_hook != stand_in_poll; }},
        {"a test that leaves two parts changed",
         [] {
             dispatch_sound_driver_hook = stand_in_driver;
             setenv(VARIABLE, "1", 1);
         },
         {"the test left changed what it did not put back: dispatch_sound_driver_hook, "
          "environment KESTU_ISOLATION_LISTENER_TEST"},
         [] { return dispatch_sound_driver_hook != stand_in_driver && !std::getenv(VARIABLE); }},
        // Saying a line is what code does, not a leak: the next test meets the line afresh.
        {"a test that says a line once",
         [] { EXPECT_TRUE(say_once(LINE)); },
         {},
         [] {
             const bool afresh = say_once(LINE);
             say_once_again(LINE);
             return afresh;
         }},
    };
    // Left as found also by a listener that misses them.
    kestu_test::kept_values as_found;
    as_found.keep(glue_poll_hook);
    as_found.keep(dispatch_sound_driver_hook);
    as_found.keep_environment(VARIABLE);
    const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
    // This test's own budget, lifted by the stand-ins' ends, comes back when it ends.
    const kestu_test::scoped_interp_budget own_budget(TEST_INSTRUCTION_BUDGET);
    for (const listener_case &c : cases) {
        SCOPED_TRACE(c.what);
        kestu_test::isolation_listener listener;
        listener.OnTestStart(info);
        expect_under_the_budget();
        c.test_body();
        testing::TestPartResultArray reported;
        {
            const testing::ScopedFakeTestPartResultReporter catching(
                testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD,
                &reported);
            listener.OnTestEnd(info);
        }
        std::vector<std::string> failures;
        for (int i = 0; i < reported.size(); ++i) {
            EXPECT_TRUE(reported.GetTestPartResult(i).nonfatally_failed());
            // "Failed", the listener's line, then the trace of this test's scope.
            const std::string message = reported.GetTestPartResult(i).message();
            const std::size_t from = message.find('\n') + 1;
            failures.push_back(message.substr(from, message.find('\n', from) - from));
        }
        EXPECT_EQ(failures, c.failures);
        EXPECT_TRUE(c.put_back());
        EXPECT_EQ(interp_instruction_limit, UINT64_MAX) << "the budget is lifted at the end";
    }
}

} // namespace
