// A file-size limit (ulimit -f) for the life of a scope, in place of a disk that fills part-way
// through a write: the write that reaches it is cut, the next fails with "File too large"
// (SIGXFSZ is ignored meanwhile, so the write returns instead of ending the process). The limit
// and the signal's handler are put back when it goes.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace kestu_test {

struct file_size_limit {
    rlimit before{};
    void (*handler)(int) = SIG_DFL;
    explicit file_size_limit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &before);
        handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = before;
        small.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &small);
    }
    ~file_size_limit() {
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, handler);
    }
    file_size_limit(const file_size_limit &) = delete;
    file_size_limit &operator=(const file_size_limit &) = delete;
};

} // namespace kestu_test
