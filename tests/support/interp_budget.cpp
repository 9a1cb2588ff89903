#include "interp_budget.h"

#include "interp.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace kestu_test {

namespace {

std::uint64_t budget = 0;
bool reported = false;

// Stays in force once spent: every later poll point of the test throws again, so that no run
// goes on, even one whose caller swallowed the first exception.
void budget_spent() {
    char message[200];
    std::snprintf(message, sizeof message,
                  "the emulated code ran past the test's budget of %llu instructions (last at "
                  "%04X:%04X): an endless loop?",
                  static_cast<unsigned long long>(budget), interp_cs, interp_ip);
    if (!reported) {
        reported = true;
        ADD_FAILURE() << message;
    }
    throw interp_budget_spent(message);
}

} // namespace

void interp_budget_arm(std::uint64_t instructions) {
    budget = instructions;
    reported = false;
    interp_instruction_limit = interp_instructions + instructions;
    interp_limit_reached = budget_spent;
}

void interp_budget_disarm() {
    interp_instruction_limit = UINT64_MAX;
    interp_limit_reached = [] {};
}

scoped_interp_budget::scoped_interp_budget(std::uint64_t instructions)
    : saved_limit(interp_instruction_limit), saved_budget(budget),
      saved_handler(interp_limit_reached), saved_reported(reported) {
    interp_budget_arm(instructions);
}

scoped_interp_budget::~scoped_interp_budget() {
    interp_instruction_limit = saved_limit;
    interp_limit_reached = saved_handler;
    budget = saved_budget;
    reported = saved_reported;
}

} // namespace kestu_test
