// Running a part of a test as the user nobody.
#include "as_nobody.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace kestu_test {

run_result run_as_nobody(const std::function<int()> &body) {
    int ends[2];
    if (pipe(ends) != 0) return {-1, "no pipe"};
    // Bytes still buffered here would be copied by fork and flushed a second time, into the pipe.
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) return {-1, "no fork"};
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 2);
        close(ends[1]);
        // The user id goes last: after setuid the child would no longer have the right to change
        // its groups.
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(NOBODY_ID) != 0 || setuid(NOBODY_ID) != 0))
            _exit(NOT_NOBODY);
        const int status = body();
        std::fflush(stderr);
        // _exit skips the exit handlers and static destructors copied from the test process, hence
        // the flush by hand.
        _exit(status);
    }
    // With this end open in the parent, the read loop would never see the end of the stream.
    close(ends[1]);
    run_result result{-1, ""};
    char buffer[512];
    // Drained before waitpid, as a child blocked on a full pipe would never exit.
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        result.err.append(buffer, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    if (waitpid(child, &status, 0) == child && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

bool file_owned(const std::string &path, bool nobodys, mode_t mode) {
    if (nobodys && geteuid() == 0 && chown(path.c_str(), NOBODY_ID, 0) != 0) return false;
    return chmod(path.c_str(), mode) == 0;
}

} // namespace kestu_test
