/*
 * Gives tests a scratch folder with files in it, and runs child processes whose results they
 * check. A temp_folder owns its directory from constructor to destructor; run_command and
 * make_dos_program each use one of their own and read the results back before it goes. Writes into
 * a folder end with host_files_written, so that the host file layer takes note of them. For a
 * child the test forks itself, one helper prepares it before its exec and another collects its
 * status.
 */
#include "temp_folder.h"

#include "host_files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestu_test {

namespace fs = std::filesystem;

temp_folder::temp_folder() {
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
    std::string pattern = (fs::temp_directory_path() / "kestu-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root = pattern;
}

temp_folder::~temp_folder() {
    // With an error code, a failed removal is dropped instead of thrown out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

std::string temp_folder::path(const std::string &relative) const {
    return root + "/" + relative;
}

std::string trial_game_folder(const temp_folder &scratch) {
    return scratch.path("no-game");
}

std::string temp_folder::write(const std::string &relative, const std::string &bytes) const {
    const std::string full = path(relative);
    fs::create_directories(fs::path(full).parent_path());
    {
        // The inner block closes the stream, so the bytes have left its buffer before the file
        // layer is told.
        std::ofstream out(full, std::ios::binary);
        out << bytes;
    }
    host_files_written();
    return full;
}

std::string temp_folder::make_folder(const std::string &relative) const {
    const std::string full = path(relative);
    fs::create_directories(full);
    host_files_written();
    return full;
}

std::vector<std::string> names_in(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no set order; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string shell_quote(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        // A quote can't stand inside single quotes, so it closes them, adds an escaped one and
        // reopens: a'b becomes 'a'\''b'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

run_result run_command(const std::string &command) {
    temp_folder scratch;
    const std::string err_path = scratch.path("stderr.txt");
    const int raw = std::system((command + " 2>" + shell_quote(err_path)).c_str());
    run_result r;
    r.status = (raw != -1 && WIFEXITED(raw)) ? WEXITSTATUS(raw) : -1;
    r.err = read_file(err_path);
    return r;
}

void child_as_a_shell_starts_it() {
    setsid();
    // Ignored signals and the signal mask survive an exec, so both are reset here, in the child.
    for (const int n : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM})
        std::signal(n, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

int child_ended(int pid) {
    int status = 0;
    // 1200 polls of 50 ms make the minute. A child ended by SIGTERM (15) gives 143.
    for (int n = 0; n < 1200; ++n) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(50000);
    }
    kill(pid, SIGKILL);
    // Collects the killed child, so no zombie stays behind.
    waitpid(pid, &status, 0);
    return -1;
}

std::string make_dos_program(const std::string &json_layout) {
    temp_folder scratch;
    const std::string layout = scratch.write("layout.json", json_layout);
    const std::string out = scratch.path("PROGRAM.EXE");
    const std::string command =
        "python3 " +
        shell_quote(std::string(KESTU_TEST_SOURCE_DIR) + "/tools/make_dos_program.py") + " " +
        shell_quote(layout) + " " + shell_quote(out);
    const run_result r = run_command(command);
    if (r.status != 0) throw std::runtime_error("make_dos_program.py failed: " + r.err);
    return read_file(out);
}

} // namespace kestu_test
