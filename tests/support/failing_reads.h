// Reads and opens that fail, injected under the emulated DOS through its links table, as over a
// bad sector or a folder on a network or a FUSE mount that dropped out. One file (matched by the
// end of its name) is watched; every other file opens through the opener that was there before.
//
// These kinds of fault, any of them at once:
// - from: each opening of the file gives a stream whose reads fail from that byte on;
// - open_fails_at: the openings for reading are counted from 0 (every mode that reads: "rb",
//   "r+b", also a rename's opening of the file again for its flush, through open_path), and that
//   one fails with error, or with open_fails_on that one and every one after;
// - read_fails_at: the host's reads of the file are counted from 0 over all its openings (a
//   stdio buffer's refill is one read), and that one fails with error, or with read_fails_on that
//   one and every one after.
// - look_fails_at: the host's looks at the file (host_looks: stat at its path, lstat at its entry,
//   fstat of a stream opened on it, found through /proc/self/fd) are counted from 0, of the kinds
//   in look_kinds ('p' path, 'e' entry, 'f' open file), and that one fails with error, or with
//   look_fails_on that one and every one after. install_looks() puts the failing looks into
//   host_looks (after keeping the ones there in next_looks); uninstall_looks() puts them back.
// - write_fails_at, close_fails_at: the writes through the emulated DOS's handles on the file
//   (its openings that write: "w+b", "r+b") and the closes of those streams are counted from 0,
//   and that one fails with error (with _on, every one after too). While either is planned such a
//   stream is the plan's own, over the host's, and has no descriptor to flush.
// - flush_fails_at: the flushes of the file's data to the disk (dos_links.sync_file: as a
//   written handle closes, before a rename) are counted from 0, and that one fails with error
//   (with flush_fails_on, every one after too).
// install() puts every failing call into the links table and host_looks (keeping the ones there);
// uninstall() puts them back. reset() clears all of them and the counts; a test sets name last.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

#include "dos.h"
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
inline host_looks_table next_looks = host_looks_default;              // the looks before
inline std::FILE *(*next_path)(const char *, const char *) = nullptr; // the path opener before
inline int (*next_sync)(int) = nullptr;                               // the data flush before
inline long writes = 0;          // the writes to that file so far, failed ones too
inline long write_fails_at = -1; // the write that fails; -1: none
inline bool write_fails_on = false;
inline int closes = 0;          // the closes of its written streams so far
inline int close_fails_at = -1; // the close that fails; -1: none
inline bool close_fails_on = false;
inline int flushes = 0;         // the flushes of its data so far, failed ones too
inline int flush_fails_at = -1; // the flush that fails; -1: none
inline bool flush_fails_on = false;

// Whether no fault is planned: the state reset() leaves (the counts aside). A test that plans
// one resets the plan before it and after it; the unit binary fails a test that leaves one.
inline bool unplanned() {
    return name.empty() && from < 0 && error == EIO && open_fails_at < 0 && !open_fails_on &&
           read_fails_at < 0 && !read_fails_on && look_fails_at < 0 && !look_fails_on &&
           look_kinds == "pef" && write_fails_at < 0 && !write_fails_on && close_fails_at < 0 &&
           !close_fails_on && flush_fails_at < 0 && !flush_fails_on;
}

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
    writes = 0;
    write_fails_at = -1;
    write_fails_on = false;
    closes = 0;
    close_fails_at = -1;
    close_fails_on = false;
    flushes = 0;
    flush_fails_at = -1;
    flush_fails_on = false;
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

// A written stream of the plan's own: its reads and seeks go to the host's stream, its writes
// and its close are counted.
inline ssize_t written_read(void *c, char *buffer, size_t size) {
    auto *k = static_cast<cookie *>(c);
    const size_t got = std::fread(buffer, 1, size, k->file);
    if (got == 0 && std::ferror(k->file)) return -1;
    k->position += static_cast<long>(got);
    return static_cast<ssize_t>(got);
}

// A write that fails gives 0 bytes with errno set: the C library takes a short count for the
// stream's error, where -1 would be counted as bytes written.
inline ssize_t written_write(void *c, const char *buffer, size_t size) {
    auto *k = static_cast<cookie *>(c);
    if (counted_fault(writes++, write_fails_at, write_fails_on)) {
        errno = error;
        return 0;
    }
    const size_t put = std::fwrite(buffer, 1, size, k->file);
    k->position += static_cast<long>(put);
    if (put == size && std::fflush(k->file) != 0) return 0;
    return static_cast<ssize_t>(put);
}

inline int written_close(void *c) {
    auto *k = static_cast<cookie *>(c);
    const bool fails = counted_fault(closes++, close_fails_at, close_fails_on);
    const int r = std::fclose(k->file);
    delete k;
    if (fails) {
        errno = error;
        return -1;
    }
    return r;
}

// Whether the host name is the watched file's.
inline bool watched(const char *file) {
    const std::string n = file;
    return !name.empty() && n.size() >= name.size() &&
           n.compare(n.size() - name.size(), name.size(), name) == 0;
}

// The stream that the plan writes through, over the host's f; null (f closed) when it cannot be
// made.
inline std::FILE *written_stream(std::FILE *f, const char *mode) {
    cookie_io_functions_t io{written_read, written_write, seek, written_close};
    auto *c = new cookie{f, 0};
    std::FILE *wrapped = fopencookie(c, mode, io);
    if (!wrapped) {
        std::fclose(f);
        delete c;
    }
    return wrapped;
}

// The opener to put into dos_links.open (after setting next to the one there).
inline std::FILE *open(const char *file, const char *mode) {
    const bool writes_planned = write_fails_at >= 0 || close_fails_at >= 0;
    if (!watched(file)) return next(file, mode);
    if (mode[0] != 'r') {
        std::FILE *f = next(file, mode);
        return f && writes_planned ? written_stream(f, mode) : f;
    }
    std::FILE *f = next(file, mode);
    // A file that is not there is missing whatever the plan: only a file that stands there
    // fails to open with the fault's reason.
    if (!f) return f;
    if (counted_fault(opened++, open_fails_at, open_fails_on)) {
        std::fclose(f);
        errno = error;
        return nullptr;
    }
    // A stream that is also written (r+b) is the host's own, or the plan's where writes or
    // closes may fail: only the reads are watched.
    if (std::strchr(mode, '+')) return writes_planned ? written_stream(f, mode) : f;
    cookie_io_functions_t io{read_some, nullptr, seek, close};
    auto *c = new cookie{f, 0};
    std::FILE *wrapped = fopencookie(c, "rb", io);
    if (!wrapped) {
        std::fclose(f);
        delete c;
    }
    return wrapped;
}

// The opener to put into dos_links.open_path (after setting next_path to the one there): a
// rename's opening of the file again for its flush, counted with the openings for reading.
inline std::FILE *open_path(const char *path, const char *mode) {
    std::FILE *f = next_path(path, mode);
    if (!f || !watched(path) || mode[0] != 'r') return f;
    if (counted_fault(opened++, open_fails_at, open_fails_on)) {
        std::fclose(f);
        errno = error;
        return nullptr;
    }
    return f;
}

// The data flush to put into dos_links.sync_file (after setting next_sync to the one there).
inline int sync_file(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n > 0) {
        path[n] = '\0';
        if (watched(path) && counted_fault(flushes++, flush_fails_at, flush_fails_on)) return error;
    }
    return next_sync(fd);
}

// The kinds of fault a test plans one at a time.
enum fault_kind {
    opening_fault = 0,
    read_fault = 1,
    look_fault = 2,
    write_fault = 3,
    flush_fault = 4,
    close_fault = 5,
};
constexpr int FAULT_KINDS = 6;
// Their names for a test's trace.
inline const char *fault_name(int kind) {
    static const char *const names[] = {"opening", "read", "look", "write", "flush", "close"};
    return names[kind];
}

// Plans one fault: the k-th opening, read, look, write, flush or close of the file fails with
// error, that one alone or with onward every one after; the counts start again.
inline void plan(int kind, int k, bool onward, int with, const std::string &file) {
    reset();
    error = with;
    switch (kind) {
    case opening_fault:
        open_fails_at = k;
        open_fails_on = onward;
        break;
    case read_fault:
        read_fails_at = k;
        read_fails_on = onward;
        break;
    case look_fault:
        look_fails_at = k;
        look_fails_on = onward;
        break;
    case write_fault:
        write_fails_at = k;
        write_fails_on = onward;
        break;
    case flush_fault:
        flush_fails_at = k;
        flush_fails_on = onward;
        break;
    default:
        close_fails_at = k;
        close_fails_on = onward;
        break;
    }
    name = file;
}

// Whether the planned k-th fault of the kind was reached.
inline bool reached(int kind, int k) {
    switch (kind) {
    case opening_fault: return opened > k;
    case read_fault: return reads > k;
    case look_fault: return looked > k;
    case write_fault: return writes > k;
    case flush_fault: return flushes > k;
    default: return closes > k;
    }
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

// Every failing call into the emulated DOS's links and the host's looks.
inline void install() {
    next = dos_links.open;
    dos_links.open = open;
    next_path = dos_links.open_path;
    dos_links.open_path = open_path;
    next_sync = dos_links.sync_file;
    dos_links.sync_file = sync_file;
    install_looks();
}

inline void uninstall() {
    uninstall_looks();
    dos_links.open = next;
    dos_links.open_path = next_path;
    dos_links.sync_file = next_sync;
}

// The words before the host's reason that name each kind of call made to fail ("could not be
// opened: Input/output error"): an opening for reading (also the write's opening of the file it
// made, and a rename's opening of the file again for its flush), a read, a look, a write, a
// flush of the file's data, a close.
inline std::vector<const char *> calls_of(int kind) {
    switch (kind) {
    case opening_fault:
        return {"could not be opened: ", "could not be made and opened: ",
                "could not be opened again to be flushed: "};
    case read_fault: return {"could not be read: ", "could not be read just now: "};
    case look_fault: return {"could not be looked at: "};
    case write_fault: return {"could not be written: "};
    case flush_fault: return {"could not be flushed: "};
    default: return {"could not be closed: "};
    }
}

// Whether every mention of the host's reason in the line follows the words of the kind of call
// that was made to fail, and the line gives no reason that the fault did not (a look that failed
// told as no regular file, an open's fault as a bad handle's). The reason of a look that failed
// told as an open's, of a write told as a close's, fails it.
inline bool names_its_call(const std::string &line, const std::string &reason, int kind) {
    for (const char *wrong : {"Bad file descriptor", "is not a regular file", "No such device"})
        if (reason != wrong && line.find(wrong) != std::string::npos) return false;
    const std::vector<const char *> calls = calls_of(kind);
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
