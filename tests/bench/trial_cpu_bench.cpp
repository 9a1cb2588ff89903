// The CPU seconds (user and system) of whole AI trials, seeds 4 and 1234 to the default end, with
// the DOS opens and the host opens they cost (the profile's counters, from a further run).
//
// With KESTU_BENCH_BASE set to another build folder (an older commit's, say), each trial runs
// with both programs in turn, KESTU_BENCH_ROUNDS times (3), which of the two goes first changing
// from round to round, and so do seeds 1 to 20 (the batch, one round unless
// KESTU_BENCH_BATCH_ROUNDS says otherwise; KESTU_BENCH_BATCH=0 leaves it out): a paired
// measurement on one machine in one run, which a busy machine needs. It prints the medians per
// trial and per turn and their ratios; the batch's figure is its CPU seconds over its turns.
// Where the two programs' result files differ (the wall-clock seconds aside), rule mends between
// them have made the seed another game: the seed is reported as "other games" and compared per
// turn. Exit 1 when a trial fails, or when a program's own rounds of a seed write different files.
// The trials play the README's games of the seeds: no game folder, the game's files from the
// asset pack (trial_game_folder).
#include "temp_folder.h"
#include "timed_runs.h"
#include "tool_options.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

const char *const RESULT_FILES[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};

struct cpu_run {
    int status = -1;
    double cpu_seconds = 0;
};

// Runs the shell command in a child and takes the CPU time of the child and its children.
cpu_run run_timed(const std::string &command) {
    cpu_run r;
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

std::string trial_command(const std::string &build, const temp_folder &scratch,
                          const std::string &out, int seed, const char *extra) {
    // exec: the shell's own time stays out of the child's figures.
    return "exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
           std::string(extra) + " " + shell_quote(build + "/kestu-standalone") + " " +
           shell_quote(trial_game_folder(scratch)) +
           " KESTU_AI_TRIAL=1 KESTU_SEED=" + std::to_string(seed) +
           " KESTU_AI_OUT=" + shell_quote(out) + " </dev/null >/dev/null 2>" +
           shell_quote(out + "/stderr.txt");
}

std::string without_wall_seconds(const std::string &text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find("\"wall_seconds\"") == std::string::npos) out += line + "\n";
        start = end + 1;
    }
    return out;
}

// The four result files, the wall-clock seconds left out.
std::string results_of(const std::string &out) {
    std::string all;
    for (const char *file : RESULT_FILES)
        all += std::string(file) + "\n" + without_wall_seconds(read_file(out + "/" + file));
    return all;
}

// The turns the trial played, from the last " at turn " of its report.
int turns_of(const std::string &out) {
    const std::string err = read_file(out + "/stderr.txt");
    const auto at = err.rfind(" at turn ");
    return at == std::string::npos ? 0 : std::atoi(err.c_str() + at + 9);
}

int setting(const char *name, int fallback) {
    const char *v = std::getenv(name);
    return v && *v ? std::atoi(v) : fallback;
}

// One seed's runs with one program.
struct program_runs {
    std::vector<double> seconds;
    std::vector<double> per_turn;
    std::string files; // the first round's
    int turns = 0;
};

// The seed's runs of both programs: the figures, and whether the two played other games.
struct seed_runs {
    int seed = 0;
    program_runs now, base;
    bool other_games = false;
};

// Plays the seed rounds times with the build and, when given, the base; false when a trial fails
// or a program's rounds differ.
bool play(const temp_folder &scratch, const std::string &build, const std::string &base, int seed,
          int rounds, seed_runs *runs) {
    runs->seed = seed;
    const int programs = base.empty() ? 1 : 2;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < programs; ++turn) {
            const int which = (turn + round) % programs; // 0 this build, 1 the base
            const std::string &program = which == 0 ? build : base;
            program_runs &mine = which == 0 ? runs->now : runs->base;
            const std::string out =
                scratch.make_folder("seed" + std::to_string(seed) + "_" + std::to_string(round) +
                                    "_" + std::to_string(which));
            const cpu_run r = run_timed(trial_command(program, scratch, out, seed, ""));
            const int turns = turns_of(out);
            if (r.status != 0 || turns <= 0) {
                std::fprintf(stderr, "trial_cpu_bench: seed %d failed with %s (exit %d)\n", seed,
                             program.c_str(), r.status);
                return false;
            }
            const std::string files = results_of(out);
            if (round == 0) {
                mine.files = files;
                mine.turns = turns;
            } else if (files != mine.files) {
                std::fprintf(stderr, "trial_cpu_bench: seed %d: %s wrote other files in round %d\n",
                             seed, program.c_str(), round + 1);
                return false;
            }
            mine.seconds.push_back(r.cpu_seconds);
            mine.per_turn.push_back(r.cpu_seconds / turns);
        }
    }
    runs->other_games = !base.empty() && runs->now.files != runs->base.files;
    return true;
}

void print_seed(const seed_runs &s, bool with_base) {
    std::printf("trial_cpu_bench: seed %d: %.2f CPU s, %d turns, %.2f ms a turn", s.seed,
                median(s.now.seconds), s.now.turns, 1000 * median(s.now.per_turn));
    if (with_base) {
        std::printf("; base %.2f CPU s, %d turns, %.2f ms a turn: %.0f %% of the base per turn%s",
                    median(s.base.seconds), s.base.turns, 1000 * median(s.base.per_turn),
                    100.0 * median(s.now.per_turn) / median(s.base.per_turn),
                    s.other_games ? " (other games)" : "");
    }
    std::printf("\n");
}

// The profile's counters of one more run of the seed.
bool print_counters(const temp_folder &scratch, const std::string &build, int seed) {
    const std::string out = scratch.make_folder("profile" + std::to_string(seed));
    if (run_timed(trial_command(build, scratch, out, seed, "KESTU_PROFILE=1")).status != 0) {
        std::fprintf(stderr, "trial_cpu_bench: the profiled trial of seed %d failed\n", seed);
        return false;
    }
    const std::string err = read_file(out + "/stderr.txt");
    const auto dos_at = err.find("profile: dos file open");
    const auto files_at = err.find("files: ");
    unsigned long long dos_opens = 0, asked = 0, looked = 0, host_opens = 0, folders = 0,
                       checks = 0;
    double ms = 0;
    if (dos_at != std::string::npos)
        std::sscanf(err.c_str() + dos_at, "profile: dos file open %lf %llu", &ms, &dos_opens);
    if (files_at != std::string::npos)
        std::sscanf(err.c_str() + files_at,
                    "files: %llu asked for, %llu names looked up, %llu host opens (%llu of "
                    "folders), %llu folder checks",
                    &asked, &looked, &host_opens, &folders, &checks);
    std::printf("trial_cpu_bench: seed %d: %llu DOS opens, %llu host opens (%llu of "
                "folders), %llu names looked up, %llu folder checks\n",
                seed, dos_opens, host_opens, folders, looked, checks);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    static const char usage[] =
        "usage: kestu_bench_trial_cpu_bench\n"
        "The CPU seconds of whole AI trials (seeds 4 and 1234) and the DOS and host opens they\n"
        "cost. KESTU_BENCH_BASE=FOLDER runs another build folder's program in turns with this one\n"
        "(KESTU_BENCH_ROUNDS rounds, 3 when unset), seeds 1 to 20 too (KESTU_BENCH_BATCH=0 leaves\n"
        "them out, KESTU_BENCH_BATCH_ROUNDS their rounds), and prints the medians' ratios.\n"
        "ctest --test-dir build -L bench runs every benchmark.\n";
    if (const int status = tool_answer_options(argc, argv, "kestu_bench_trial_cpu_bench", usage);
        status >= 0)
        return status;
    temp_folder scratch;
    const std::string build = KESTU_TEST_BINARY_DIR;
    const char *base_env = std::getenv("KESTU_BENCH_BASE");
    const std::string base = base_env ? base_env : "";
    const bool with_base = !base.empty();
    const int rounds = with_base ? std::max(1, setting("KESTU_BENCH_ROUNDS", 3)) : 1;

    double now_s = 0, base_s = 0;
    for (int seed : {4, 1234}) {
        seed_runs runs;
        if (!play(scratch, build, base, seed, rounds, &runs)) return 1;
        print_seed(runs, with_base);
        now_s += median(runs.now.per_turn);
        if (with_base) base_s += median(runs.base.per_turn);
        if (!print_counters(scratch, build, seed)) return 1;
    }
    if (!with_base) return 0;
    std::printf("trial_cpu_bench: seeds 4 and 1234, the sum of their medians per turn: %.2f ms, "
                "base %.2f ms: %.0f %%\n",
                1000 * now_s, 1000 * base_s, 100.0 * now_s / base_s);

    if (setting("KESTU_BENCH_BATCH", 1) == 0) return 0;
    const int batch_rounds = std::max(1, setting("KESTU_BENCH_BATCH_ROUNDS", 1));
    double seconds[2] = {}, turns[2] = {};
    int other = 0;
    for (int seed = 1; seed <= 20; ++seed) {
        seed_runs runs;
        if (!play(scratch, build, base, seed, batch_rounds, &runs)) return 1;
        print_seed(runs, true);
        seconds[0] += median(runs.now.seconds);
        seconds[1] += median(runs.base.seconds);
        turns[0] += runs.now.turns;
        turns[1] += runs.base.turns;
        other += runs.other_games;
    }
    const double mine = seconds[0] / turns[0], theirs = seconds[1] / turns[1];
    std::printf("trial_cpu_bench: the batch, seeds 1-20: %.1f CPU s for %.0f turns, %.2f ms a "
                "turn; base %.1f CPU s for %.0f turns, %.2f ms a turn: %.0f %% of the base per "
                "turn (%d of 20 other games)\n",
                seconds[0], turns[0], 1000 * mine, seconds[1], turns[1], 1000 * theirs,
                100.0 * mine / theirs, other);
    return 0;
}
