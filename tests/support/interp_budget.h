// The bound on the emulated code a test runs: the interpreter's instructions are counted from
// the start of each test (the unit binary arms the bound for every test), and a run that goes
// past the budget fails the test with a message and ends by an exception, so that emulated code
// that loops for ever ends its test instead of holding the whole suite.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace kestu_test {

// Far more than any test runs (the most, an interpreter test's table, about 47 000), and spent
// in well under a second.
constexpr std::uint64_t TEST_INSTRUCTION_BUDGET = 20'000'000;

// Thrown through the interpreter when the budget is spent.
struct interp_budget_spent : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Arms the bound: from now on, the runs may execute this many instructions.
void interp_budget_arm(std::uint64_t instructions);
// Lifts it: the runs are unbounded again (as in the programs).
void interp_budget_disarm();

// Another budget for a scope, counted from its start; the bound in force before comes back at
// its end.
class scoped_interp_budget {
  public:
    explicit scoped_interp_budget(std::uint64_t instructions);
    ~scoped_interp_budget();
    scoped_interp_budget(const scoped_interp_budget &) = delete;
    scoped_interp_budget &operator=(const scoped_interp_budget &) = delete;

  private:
    std::uint64_t saved_limit, saved_budget;
    void (*saved_handler)();
    bool saved_reported;
};

} // namespace kestu_test
