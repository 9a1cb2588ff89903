// The unit binary's listener (tests/unit/test_isolation.cpp appends it): each test of the unit
// binary starts, in what it shares with the others, from what a fresh process would have,
// whatever ran before it. The verifier's records (whose summary an exiting death-test child
// prints) are forgotten, and the process-wide state that a test may change (process_state.h) is
// put back after every test; a test that left a part of it changed fails, naming the part, so that
// its fixture is mended to put back what it found. The emulated code of each test runs under a
// budget of instructions (interp_budget.h), so that an endless loop ends its test instead of the
// suite. Every test starts with the whole emulated memory filled with one byte that is not zero,
// whatever the tests before it wrote: a test reads only what it wrote itself, and one that reads
// a byte it did not write fails on its own, in any order, rather than only after another test.
#pragma once

#include "interp_budget.h"
#include "machine.h"
#include "process_state.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace kestu_test {

// What every byte of the emulated memory holds when a unit test starts (not zero: a fresh
// process's zeros would pass a test that forgot to write them).
constexpr u8 EMULATED_MEMORY_FILL = 0xA5;

class isolation_listener : public testing::EmptyTestEventListener {
  public:
    void OnTestStart(const testing::TestInfo &) override {
        std::memset(dos_memory, EMULATED_MEMORY_FILL, sizeof dos_memory);
        taken = process_state_take();
        interp_budget_arm(TEST_INSTRUCTION_BUDGET);
    }
    void OnTestEnd(const testing::TestInfo &) override {
        interp_budget_disarm();
        verify_forget();
        if (!taken) return;
        const std::vector<std::string> differed = taken->restore();
        taken.reset();
        if (differed.empty()) return;
        std::string names;
        for (const std::string &n : differed) names += (names.empty() ? "" : ", ") + n;
        ADD_FAILURE() << "the test left changed what it did not put back: " << names;
    }

  private:
    std::optional<process_state> taken;
};

} // namespace kestu_test
