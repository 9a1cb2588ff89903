/*
 * Prints a line for each flush and rename before handing it to host_writes_default, so a test
 * reads the order of a write's steps from the error stream.
 */
#include "logged_writes.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestu_test {

bool folder_flush_fails = false;

int logged_sync(int fd) {
    struct stat st {};
    const bool folder = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    std::fputs(folder ? "[folder flushed]\n" : "[file flushed]\n", stderr);
    // Its line is already out, so a folder flush refused here still shows in the order; file
    // flushes go on to the host.
    if (folder && folder_flush_fails) {
        errno = EIO;
        return -1;
    }
    return host_writes_default.sync(fd);
}

int logged_rename(const char *from, const char *to) {
    const char *slash = std::strrchr(to, '/');
    std::fprintf(stderr, "[renamed %s]\n", slash ? slash + 1 : to);
    return host_writes_default.rename(from, to);
}

host_writes_table logged_writes() {
    host_writes_table logged = host_writes_default;
    logged.sync = logged_sync;
    logged.rename = logged_rename;
    return logged;
}

} // namespace kestu_test
