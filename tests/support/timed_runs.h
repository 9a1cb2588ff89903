// Whole-program runs timed for the benchmarks: each run's wall time and the CPU time (user and
// system) of the process, and the medians over many runs.
#pragma once

#include <string>
#include <vector>

namespace kestu_test {

struct run_times {
    std::vector<double> wall_ms, cpu_ms;
};

// Runs program with the words as its arguments, its standard streams on /dev/null, and adds
// its times to times; false when it cannot start or does not exit with 0.
bool timed_run(const std::string &program, const std::vector<std::string> &words, run_times &times);

double median(std::vector<double> values);

} // namespace kestu_test
