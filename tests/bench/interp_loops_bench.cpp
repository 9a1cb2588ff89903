// The interpreter as the program runs it: kestu runs INTERP_LOOPS.EXE (tests/dos/interp_loops.asm,
// short loops whose backward jumps are poll points) as its DOS program, SDL's dummy drivers and
// no sound, 11 times, and prints the median CPU time (user and system) in milliseconds. With the
// path of another kestu as its argument (an older build's, say), the two run in turns, which of
// the two goes first changing from pair to pair, and the bench prints both medians and the median
// of the pairs' ratios (this build over the other), which a busy machine needs. Exit 1 when a run
// does not end with exit 0.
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

constexpr int PAIRS = 11;
constexpr const char *PROGRAM = "INTERP_LOOPS.EXE";

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_interp_loops_bench [OTHER_KESTU]\n"
        "Times 11 runs of the build's kestu running INTERP_LOOPS.EXE, short loops of backward\n"
        "jumps, and prints the median CPU time in milliseconds. Given another kestu (an older\n"
        "build's, say), the two run in turns and the median of the pairs' ratios is printed.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_interp_loops_bench", usage);
        status >= 0)
        return status;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("KESTU_NO_AUDIO", "1", 1);
    const std::string image = read_file(std::string(KESTU_TEST_DOS_DIR) + "/" + PROGRAM);
    if (image.empty()) {
        std::fprintf(stderr, "interp_loops_bench: cannot read %s; build kestu_dos_programs\n",
                     PROGRAM);
        return 1;
    }
    temp_folder t;
    t.write(PROGRAM, image);
    const std::vector<std::string> settings = {t.root, std::string("KESTU_DOS_PROGRAM=") + PROGRAM};
    const std::string program = std::string(KESTU_TEST_BINARY_DIR) + "/kestu";
    const std::string base = argc > 1 ? argv[1] : "";
    run_times now, before;
    std::vector<double> ratios;
    for (int i = 0; i < PAIRS; ++i) {
        for (int turn = 0; turn < (base.empty() ? 1 : 2); ++turn) {
            const bool this_build = (turn + i) % 2 == 0 || base.empty();
            const std::string &which = this_build ? program : base;
            if (!timed_run(which, settings, this_build ? now : before)) {
                std::fprintf(stderr, "interp_loops_bench: %s did not exit with 0\n", which.c_str());
                return 1;
            }
        }
        if (!base.empty()) ratios.push_back(now.cpu_ms.back() / before.cpu_ms.back());
    }
    std::printf("interp_loops_bench: this build: CPU median %.1f ms (%zu runs)\n",
                median(now.cpu_ms), now.cpu_ms.size());
    if (base.empty()) return 0;
    std::printf("interp_loops_bench: %s: CPU median %.1f ms (%zu runs)\n", base.c_str(),
                median(before.cpu_ms), before.cpu_ms.size());
    std::printf("interp_loops_bench: this build / base: median of the pairs' ratios %.4f (from "
                "%.4f to %.4f)\n",
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
