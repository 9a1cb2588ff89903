/*
 * Starts a program as a child process, waits for it and appends its elapsed and processor time in
 * milliseconds; the other functions build the path and arguments for such a run and reduce the
 * figures to a median. bench_standalone_words belongs before timed_run, because the variables it
 * sets reach the child through environ.
 */
#include "timed_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

extern char **environ;

namespace kestu_test {

bool timed_run(const std::string &program, const std::vector<std::string> &words,
               run_times &times) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), words.begin(), words.end());
    std::vector<char *> argv;
    // These pointers lead into the strings of all, which therefore must not change or go away
    // before the spawn.
    for (std::string &w : all) argv.push_back(w.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child, so earlier runs do not add to it.
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    const double wall =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    // The times are added before the exit status is judged: a run that ends with an error still
    // leaves a sample, while a failed spawn leaves none.
    times.wall_ms.push_back(wall);
    times.cpu_ms.push_back(ms(usage.ru_utime) + ms(usage.ru_stime));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string bench_standalone_program() {
    return std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone";
}

std::vector<std::string> bench_standalone_words(const std::string &folder,
                                                const std::string &script_path,
                                                const std::vector<std::string> &extra) {
    // These stay set in the calling process too, replacing earlier values.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("KESTU_NO_AUDIO", "1", 1);
    const std::string game = folder + "/game";
    std::filesystem::create_directories(game);
    std::vector<std::string> words = {game,
                                      "KESTU_ASSETS=" + std::string(KESTU_TEST_BINARY_DIR) +
                                          "/assets",
                                      "KESTU_OPENING=0",
                                      "KESTU_VCLOCK=1",
                                      "KESTU_SCRIPT_QUIT=1",
                                      "KESTU_SCRIPT=" + script_path};
    words.insert(words.end(), extra.begin(), extra.end());
    return words;
}

// Sorts its own copy; 4, 1, 3, 2 gives 2.5, and no values give 0.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace kestu_test
