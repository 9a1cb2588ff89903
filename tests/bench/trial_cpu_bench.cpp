// The CPU seconds (user and system) of whole AI trials, seeds 4 and 1234 to the default end, with
// the DOS opens and the host opens they cost (the profile's counters, from a third run). With
// KESTU_BENCH_BASE set to another build folder (an older commit's, say), each trial runs with
// both programs in turn, three times, and the medians and their ratio are printed: a paired
// measurement on one machine in one run, which a busy machine needs. The result files of the
// two programs must be the same (the wall-clock seconds aside). Exit 1 when a trial fails or
// the files differ.
#include "temp_folder.h"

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

std::string trial_command(const std::string &build, const temp_folder &game, const std::string &out,
                          int seed, const char *extra) {
    // exec: the shell's own time stays out of the child's figures.
    return "exec env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
           std::string(extra) + " " + shell_quote(build + "/kestu-standalone") + " " +
           shell_quote(game.root) + " KESTU_AI_TRIAL=1 KESTU_SEED=" + std::to_string(seed) +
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main() {
    temp_folder game;
    game.write("ostrell.pal", std::string(768, '\0'));
    const std::string build = KESTU_TEST_BINARY_DIR;
    const char *base_env = std::getenv("KESTU_BENCH_BASE");
    const std::string base = base_env ? base_env : "";
    const int rounds = base.empty() ? 1 : 3;
    int failures = 0;
    double total_new = 0, total_base = 0;
    for (int seed : {4, 1234}) {
        std::vector<double> now_s, base_s;
        for (int round = 0; round < rounds; ++round) {
            for (int which = 0; which < (base.empty() ? 1 : 2); ++which) {
                const std::string &program = which == 0 ? build : base;
                const std::string out =
                    game.make_folder("seed" + std::to_string(seed) + "_" + std::to_string(round) +
                                     "_" + std::to_string(which));
                const cpu_run r = run_timed(trial_command(program, game, out, seed, ""));
                if (r.status != 0) {
                    std::fprintf(stderr, "trial_cpu_bench: seed %d failed with %s (exit %d)\n",
                                 seed, program.c_str(), r.status);
                    return 1;
                }
                (which == 0 ? now_s : base_s).push_back(r.cpu_seconds);
                if (which == 1) {
                    const std::string mine = game.root + "/seed" + std::to_string(seed) + "_" +
                                             std::to_string(round) + "_0";
                    for (const char *file :
                         {"timeline.csv", "timeline.json", "map.json", "results.json"}) {
                        if (without_wall_seconds(read_file(mine + "/" + file)) !=
                            without_wall_seconds(read_file(out + "/" + file))) {
                            std::fprintf(stderr, "trial_cpu_bench: seed %d: %s differs\n", seed,
                                         file);
                            ++failures;
                        }
                    }
                }
            }
        }
        const double mine = median(now_s);
        total_new += mine;
        std::printf("trial_cpu_bench: seed %d: %.2f CPU s", seed, mine);
        if (!base.empty()) {
            const double theirs = median(base_s);
            total_base += theirs;
            std::printf(", base %.2f CPU s, %.0f %% of the base", theirs, 100.0 * mine / theirs);
        }
        std::printf("\n");

        const std::string out = game.make_folder("profile" + std::to_string(seed));
        if (run_timed(trial_command(build, game, out, seed, "KESTU_PROFILE=1")).status != 0) {
            std::fprintf(stderr, "trial_cpu_bench: the profiled trial of seed %d failed\n", seed);
            return 1;
        }
        const std::string err = read_file(out + "/stderr.txt");
        const auto dos_at = err.find("profile: dos file open");
        const auto files_at = err.find("files: ");
        unsigned long long dos_opens = 0, asked = 0, looked = 0, host_opens = 0, folders = 0;
        double ms = 0;
        if (dos_at != std::string::npos)
            std::sscanf(err.c_str() + dos_at, "profile: dos file open %lf %llu", &ms, &dos_opens);
        if (files_at != std::string::npos)
            std::sscanf(err.c_str() + files_at,
                        "files: %llu asked for, %llu names looked up, %llu host opens (%llu",
                        &asked, &looked, &host_opens, &folders);
        std::printf("trial_cpu_bench: seed %d: %llu DOS opens, %llu host opens (%llu of "
                    "folders), %llu names looked up\n",
                    seed, dos_opens, host_opens, folders, looked);
    }
    if (!base.empty())
        std::printf("trial_cpu_bench: both seeds %.2f CPU s, base %.2f CPU s: %.0f %%\n", total_new,
                    total_base, 100.0 * total_new / total_base);
    return failures ? 1 : 0;
}
