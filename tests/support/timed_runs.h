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

// The build's kestu-standalone.
std::string bench_standalone_program();
// Sets SDL's dummy drivers and no sound in the environment, and gives the words of a headless
// run of kestu-standalone for a benchmark: a game folder of its own in folder, the build's asset
// pack, no opening, the virtual clock, and the script at script_path, which ends the run at its
// last line; then extra.
std::vector<std::string> bench_standalone_words(const std::string &folder,
                                                const std::string &script_path,
                                                const std::vector<std::string> &extra = {});

} // namespace kestu_test
