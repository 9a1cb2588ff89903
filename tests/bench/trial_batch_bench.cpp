// Twenty whole AI trials, seeds 1 to 20: each ends with exit 0 (a machine stop exits 255), its
// four result files, and no placeholder reached. Prints each trial's turns and seconds. Exit 1
// on the first failed trial. The trials play the README's games of the seeds: no game folder,
// the game's files from the asset pack (trial_game_folder).
#include "temp_folder.h"
#include "tool_options.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace kestu_test;

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_trial_batch_bench\n"
        "Runs twenty whole AI trials, seeds 1 to 20, and prints each trial's turns and seconds;\n"
        "status 1 at the first trial that fails.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_trial_batch_bench", usage);
        status >= 0)
        return status;
    temp_folder scratch;
    double total = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        const std::string out = scratch.make_folder("seed" + std::to_string(seed));
        const auto t0 = std::chrono::steady_clock::now();
        const run_result r =
            run_command("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
                        " " + shell_quote(trial_game_folder(scratch)) +
                        " KESTU_AI_TRIAL=1 KESTU_SEED=" + std::to_string(seed) +
                        " KESTU_AI_OUT=" + shell_quote(out) + " </dev/null >/dev/null");
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        total += seconds;
        bool files = true;
        for (const char *file : {"timeline.csv", "timeline.json", "map.json", "results.json"})
            files = files && !read_file(out + "/" + file).empty();
        const auto at = r.err.rfind(" at turn ");
        const int turns = at == std::string::npos ? 0 : std::atoi(r.err.c_str() + at + 9);
        std::printf("trial_batch_bench: seed %2d: %d turns in %.2f s\n", seed, turns, seconds);
        if (r.status != 0 || !files || r.err.find("has no C function yet") != std::string::npos) {
            std::fprintf(stderr, "trial_batch_bench: seed %d failed (exit %d)\n%s", seed, r.status,
                         r.err.c_str());
            return 1;
        }
    }
    std::printf("trial_batch_bench: 20 trials in %.1f s\n", total);
    return 0;
}
