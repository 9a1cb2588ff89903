// The cost of putting shots on the disk: kestu-standalone with the build's asset pack, the opening
// left out, the virtual clock and SDL's dummy drivers, runs a script that takes as many shots at
// the opening menu as the gallery has (136) into a fresh folder, and quits. Prints the median and
// fastest wall time and the median CPU time of the runs in milliseconds. With the path of another
// kestu-standalone as its argument (an older build, say) the two run in turns, A B A B ..., each
// pair one after the other, and the bench prints both and the median of the pairs' ratios. Pin it
// to one core (taskset -c 1) for figures that another job on the machine does not sway. Exit 1
// when a run does not end with exit 0.
#include "temp_folder.h"
#include "timed_runs.h"
#include "tool_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr int PAIRS = 9;
constexpr int SHOTS = 136;

void print(const char *name, const run_times &t) {
    std::printf("shots_bench: %s: wall median %.1f ms, fastest %.1f ms; CPU median %.1f ms "
                "(%zu runs of %d shots)\n",
                name, median(t.wall_ms), *std::min_element(t.wall_ms.begin(), t.wall_ms.end()),
                median(t.cpu_ms), t.wall_ms.size(), SHOTS);
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_shots_bench [OTHER_KESTU_STANDALONE]\n"
        "Times runs of the build's kestu-standalone that take 136 shots (the gallery's number)\n"
        "at the opening menu into a fresh folder: the median and fastest wall time and the\n"
        "median CPU time in milliseconds. Given another kestu-standalone (an older build's, say),\n"
        "the two run in turns and the median of the pairs' ratios is printed.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_shots_bench", usage);
        status >= 0)
        return status;
    temp_folder t;
    const std::string shots = t.path("shots");
    std::string lines = "wait 3\n";
    for (int i = 0; i < SHOTS; ++i) lines += "shot s" + std::to_string(i) + "\n";
    const std::vector<std::string> settings =
        bench_standalone_words(t.root, t.write("shots.txt", lines), {"KESTU_SHOTS=" + shots});
    const std::string program = bench_standalone_program();
    const std::string base = argc > 1 ? argv[1] : "";
    // A fresh folder for each run, as the gallery's runs have.
    const auto run = [&](const std::string &which, run_times &times) {
        std::filesystem::remove_all(shots);
        std::filesystem::create_directory(shots);
        if (timed_run(which, settings, times)) return true;
        std::fprintf(stderr, "shots_bench: %s did not exit with 0\n", which.c_str());
        return false;
    };
    run_times now, before;
    std::vector<double> ratios;
    for (int i = 0; i < PAIRS; ++i) {
        if (!run(program, now)) return 1;
        if (base.empty()) continue;
        if (!run(base, before)) return 1;
        ratios.push_back(now.wall_ms.back() / before.wall_ms.back());
    }
    print("this build", now);
    if (base.empty()) return 0;
    print(base.c_str(), before);
    std::printf("shots_bench: this build / base: wall %.3f (the median of %d pairs' ratios)\n",
                median(ratios), PAIRS);
    return 0;
}
