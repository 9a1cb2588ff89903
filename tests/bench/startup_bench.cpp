// Start-up to the opening menu: kestu-standalone with the build's asset pack, the opening left
// out, the virtual clock, SDL's dummy drivers and a script that quits at the menu. Prints the
// median and fastest wall time and the median CPU time (user and system) of 30 runs in
// milliseconds. With the path of another kestu-standalone as its argument (an older build, say)
// the two run in turns, each pair one after the other, and the bench prints both and the ratio
// of their medians. Exit 1 when a run does not end with exit 0.
#include "temp_folder.h"
#include "timed_runs.h"
#include "tool_options.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr int RUNS = 30;

void print(const char *name, const run_times &t) {
    std::printf("startup_bench: %s: wall median %.1f ms, fastest %.1f ms; CPU median %.1f ms "
                "(%zu runs)\n",
                name, median(t.wall_ms), *std::min_element(t.wall_ms.begin(), t.wall_ms.end()),
                median(t.cpu_ms), t.wall_ms.size());
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_startup_bench [OTHER_KESTU_STANDALONE]\n"
        "Times 30 starts of the build's kestu-standalone up to the opening menu: the median and\n"
        "fastest wall time and the median CPU time in milliseconds. Given another\n"
        "kestu-standalone (an older build's, say), the two run in turns and the ratio of their\n"
        "medians is printed.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_startup_bench", usage);
        status >= 0)
        return status;
    temp_folder t;
    const std::vector<std::string> settings =
        bench_standalone_words(t.root, t.write("quit.txt", "wait 3\n"));
    const std::string program = bench_standalone_program();
    const std::string base = argc > 1 ? argv[1] : "";
    run_times now, before;
    for (int i = 0; i < RUNS; ++i) {
        if (!timed_run(program, settings, now)) {
            std::fprintf(stderr, "startup_bench: %s did not exit with 0\n", program.c_str());
            return 1;
        }
        if (!base.empty() && !timed_run(base, settings, before)) {
            std::fprintf(stderr, "startup_bench: %s did not exit with 0\n", base.c_str());
            return 1;
        }
    }
    print("this build", now);
    if (base.empty()) return 0;
    print(base.c_str(), before);
    std::printf("startup_bench: this build / base: wall %.2f, CPU %.2f (medians)\n",
                median(now.wall_ms) / median(before.wall_ms),
                median(now.cpu_ms) / median(before.cpu_ms));
    return 0;
}
