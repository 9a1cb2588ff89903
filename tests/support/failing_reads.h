// Reads and opens that fail, injected under the emulated DOS through its links table, as over a
// bad sector or a folder on a network or a FUSE mount that dropped out. One file (matched by the
// end of its name) is watched; every other file opens through the opener that was there before.
//
// Three kinds of fault, any of them at once:
// - from: each opening of the file gives a stream whose reads fail from that byte on;
// - open_fails_at: the openings for reading are counted from 0 (every mode that reads: "rb",
//   "r+b"), and that one fails with error, or with open_fails_on that one and every one after;
// - read_fails_at: the host's reads of the file are counted from 0 over all its openings (a
//   stdio buffer's refill is one read), and that one fails with error, or with read_fails_on that
//   one and every one after.
// reset() clears all of them and the counts; a test sets name last.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>

namespace failing_reads {

inline std::string name;       // the file's name as the emulated DOS asks for it; empty: none
inline long from = -1;         // the first byte whose read fails at each opening; -1: none
inline int error = EIO;        // the host's reason
inline int opened = 0;         // the openings of that file for reading so far, failed ones too
inline long reads = 0;         // the host's reads of that file so far, failed ones too
inline int open_fails_at = -1; // the opening that fails; -1: none
inline bool open_fails_on = false;
inline long read_fails_at = -1; // the read that fails; -1: none
inline bool read_fails_on = false;
inline std::FILE *(*next)(const char *, const char *) = nullptr; // the opener before

inline void reset() {
    name.clear();
    from = -1;
    error = EIO;
    opened = 0;
    reads = 0;
    open_fails_at = -1;
    open_fails_on = false;
    read_fails_at = -1;
    read_fails_on = false;
}

struct cookie {
    std::FILE *file;
    long position;
};

inline bool counted_fault(long n, long at, bool on) {
    return at >= 0 && (n == at || (on && n > at));
}

inline ssize_t read_some(void *c, char *buffer, size_t size) {
    auto *k = static_cast<cookie *>(c);
    const long n = reads++;
    if (counted_fault(n, read_fails_at, read_fails_on) || (from >= 0 && k->position >= from)) {
        errno = error;
        return -1;
    }
    if (from >= 0 && static_cast<long>(size) > from - k->position)
        size = static_cast<size_t>(from - k->position);
    const size_t got = std::fread(buffer, 1, size, k->file);
    k->position += static_cast<long>(got);
    return static_cast<ssize_t>(got);
}

inline int seek(void *c, off64_t *offset, int whence) {
    auto *k = static_cast<cookie *>(c);
    if (std::fseek(k->file, static_cast<long>(*offset), whence) != 0) return -1;
    k->position = std::ftell(k->file);
    *offset = k->position;
    return 0;
}

inline int close(void *c) {
    auto *k = static_cast<cookie *>(c);
    const int r = std::fclose(k->file);
    delete k;
    return r;
}

// Whether the host name is the watched file's.
inline bool watched(const char *file) {
    const std::string n = file;
    return !name.empty() && n.size() >= name.size() &&
           n.compare(n.size() - name.size(), name.size(), name) == 0;
}

// The opener to put into dos_links.open (after setting next to the one there).
inline std::FILE *open(const char *file, const char *mode) {
    if (!watched(file) || mode[0] != 'r') return next(file, mode);
    std::FILE *f = next(file, mode);
    // A file that is not there is missing whatever the plan: only a file that stands there
    // fails to open with the fault's reason.
    if (!f) return f;
    if (counted_fault(opened++, open_fails_at, open_fails_on)) {
        std::fclose(f);
        errno = error;
        return nullptr;
    }
    // A stream that is also written (r+b) is the host's own: only the reads are watched.
    if (std::strchr(mode, '+')) return f;
    cookie_io_functions_t io{read_some, nullptr, seek, close};
    auto *c = new cookie{f, 0};
    std::FILE *wrapped = fopencookie(c, "rb", io);
    if (!wrapped) {
        std::fclose(f);
        delete c;
    }
    return wrapped;
}

} // namespace failing_reads
