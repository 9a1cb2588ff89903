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
// - look_fails_at: the host's looks at the file (host_looks: stat at its path, lstat at its entry,
//   fstat of a stream opened on it, found through /proc/self/fd) are counted from 0, of the kinds
//   in look_kinds ('p' path, 'e' entry, 'f' open file), and that one fails with error, or with
//   look_fails_on that one and every one after. install_looks() puts the failing looks into
//   host_looks (after keeping the ones there in next_looks); uninstall_looks() puts them back.
// reset() clears all of them and the counts; a test sets name last.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <unistd.h>

#include "host_files.h"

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
inline int looked = 0;         // the looks at that file so far (of look_kinds), failed ones too
inline int look_fails_at = -1; // the look that fails; -1: none
inline bool look_fails_on = false;
inline std::string look_kinds = "pef";
inline host_looks_table next_looks = host_looks_default; // the looks before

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
    looked = 0;
    look_fails_at = -1;
    look_fails_on = false;
    look_kinds = "pef";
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

// The kinds of fault a test plans one at a time.
enum fault_kind { opening_fault = 0, read_fault = 1, look_fault = 2 };

// Plans one fault: the k-th opening, read or look of the file fails with error, that one alone
// or with onward every one after; the counts start again.
inline void plan(int kind, int k, bool onward, int with, const std::string &file) {
    reset();
    error = with;
    if (kind == opening_fault) {
        open_fails_at = k;
        open_fails_on = onward;
    } else if (kind == read_fault) {
        read_fails_at = k;
        read_fails_on = onward;
    } else {
        look_fails_at = k;
        look_fails_on = onward;
    }
    name = file;
}

// Whether the planned k-th fault of the kind was reached.
inline bool reached(int kind, int k) {
    return kind == opening_fault ? opened > k : kind == read_fault ? reads > k : looked > k;
}

// Whether this look (of the kind) at the host name fails, counted.
inline bool look_fails(const char *file, char kind) {
    if (!watched(file) || look_kinds.find(kind) == std::string::npos) return false;
    if (!counted_fault(looked++, look_fails_at, look_fails_on)) return false;
    errno = error;
    return true;
}

inline int look_path(const char *path, struct stat *st) {
    return look_fails(path, 'p') ? -1 : next_looks.path(path, st);
}

inline int look_entry(const char *path, struct stat *st) {
    return look_fails(path, 'e') ? -1 : next_looks.entry(path, st);
}

inline int look_open_file(int fd, struct stat *st) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        if (look_fails(path, 'f')) return -1;
    }
    return next_looks.open_file(fd, st);
}

inline void install_looks() {
    next_looks = host_looks;
    host_looks = {look_path, look_entry, look_open_file};
}

inline void uninstall_looks() {
    host_looks = next_looks;
}

// Whether every mention of the host's reason in the line follows the call that failed ("could
// not be opened: Input/output error"), and the line gives no reason that the fault did not
// (a look that failed told as no regular file, an open's fault as a bad handle's).
inline bool names_its_call(const std::string &line, const std::string &reason) {
    static const char *const calls[] = {
        "could not be looked at: ",
        "could not be opened: ",
        "could not be read: ",
        "could not be read just now: ",
        "could not be made and opened: ",
        "could not be written: ",
        "could not be closed: ",
        "could not be removed: ",
        "could not be renamed to it: ",
        "could not be renamed to HALLFAME.DAT: ",
        "could not be set aside as HALLFAME.BAK: ",
        "could not be put back in its place: ",
        "could not be flushed: ",
    };
    for (const char *wrong : {"Bad file descriptor", "is not a regular file", "No such device"})
        if (reason != wrong && line.find(wrong) != std::string::npos) return false;
    for (std::size_t at = line.find(reason); at != std::string::npos;
         at = line.find(reason, at + 1)) {
        bool named = false;
        for (const char *call : calls) {
            const std::size_t n = std::strlen(call);
            if (at >= n && line.compare(at - n, n, call) == 0) named = true;
        }
        if (!named) return false;
    }
    return true;
}

} // namespace failing_reads
