// A whole AI trial from 1492 to the game's end, one core: seconds per trial and per game turn
// (of a run without the profile, whose counters read the clock), with the three largest costs
// of a run's profile (KESTU_PROFILE). The two runs of the same seed must write the same result
// files. Exit 1 when a run fails or the files differ. The trials play the README's game of the
// seed: no game folder, the game's files from the asset pack (trial_game_folder).
#include "temp_folder.h"
#include "tool_options.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

struct trial_run {
    int status = -1;
    double seconds = 0;
    int turns = 0;
    std::string err;
};

trial_run run_trial(const temp_folder &scratch, const std::string &out, int seed, bool profile) {
    const std::string command =
        "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
        std::string(profile ? "KESTU_PROFILE=1 " : "") +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
        shell_quote(trial_game_folder(scratch)) +
        " KESTU_AI_TRIAL=1 KESTU_SEED=" + std::to_string(seed) +
        " KESTU_AI_OUT=" + shell_quote(out) + " </dev/null >/dev/null";
    const auto t0 = std::chrono::steady_clock::now();
    const run_result r = run_command(command);
    trial_run t;
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.status = r.status;
    t.err = r.err;
    // "trial: <reason> at turn N (...)"
    const auto at = r.err.rfind(" at turn ");
    if (at != std::string::npos) t.turns = std::atoi(r.err.c_str() + at + 9);
    return t;
}

// The profile's lines "profile: NAME  total count each", largest total first.
std::vector<std::pair<double, std::string>> profile_costs(const std::string &err) {
    std::vector<std::pair<double, std::string>> costs;
    std::istringstream lines(err);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("profile: ", 0) != 0 || line.find("total ms") != std::string::npos) continue;
        std::istringstream fields(line.substr(9));
        std::vector<std::string> words;
        for (std::string w; fields >> w;) words.push_back(w);
        if (words.size() < 4) continue;
        std::string name;
        for (std::size_t i = 0; i + 3 < words.size(); ++i) name += (i ? " " : "") + words[i];
        costs.emplace_back(std::atof(words[words.size() - 3].c_str()), name);
    }
    std::sort(costs.rbegin(), costs.rend());
    return costs;
}

std::string without_wall_seconds(const std::string &text) {
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("\"wall_seconds\"") == std::string::npos) out += line + "\n";
    return out;
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_trial_bench\n"
        "Runs a whole AI trial from 1492 to the game's end: the seconds a trial and a turn, and\n"
        "the three largest costs of its profile; status 1 when a run fails or two runs of the\n"
        "seed write different files.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_trial_bench", usage);
        status >= 0)
        return status;
    temp_folder scratch;
    const std::string first = scratch.make_folder("first"), second = scratch.make_folder("second");
    const trial_run a = run_trial(scratch, first, 1234, true);
    if (a.status != 0 || a.turns <= 0) {
        std::fprintf(stderr, "trial_bench: the trial failed (exit %d)\n%s", a.status,
                     a.err.c_str());
        return 1;
    }
    std::printf("trial_bench: profiled run %.2f s\n", a.seconds);
    const auto costs = profile_costs(a.err);
    for (std::size_t i = 0; i < costs.size() && i < 3; ++i)
        std::printf("trial_bench: cost %zu: %s, %.1f ms\n", i + 1, costs[i].second.c_str(),
                    costs[i].first);
    const trial_run b = run_trial(scratch, second, 1234, false);
    if (b.status != 0 || b.turns != a.turns) {
        std::fprintf(stderr, "trial_bench: the second trial failed (exit %d, %d turns)\n", b.status,
                     b.turns);
        return 1;
    }
    std::printf("trial_bench: seed 1234, %d turns in %.2f s: %.1f ms per turn\n", b.turns,
                b.seconds, b.seconds * 1000.0 / b.turns);
    for (const char *file : {"timeline.csv", "timeline.json", "map.json", "results.json"}) {
        if (without_wall_seconds(read_file(first + "/" + file)) !=
            without_wall_seconds(read_file(second + "/" + file))) {
            std::fprintf(stderr, "trial_bench: %s differs between two runs of one seed\n", file);
            return 1;
        }
    }
    return 0;
}
