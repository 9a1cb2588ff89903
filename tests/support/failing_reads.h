// Reads that fail, injected under the emulated DOS through its links table: the opening of
// one file gives a stream whose reads fail with an error from a given byte on, as over a bad
// sector or a folder on a network that dropped out. Every other file opens through the opener
// that was there before.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>

namespace failing_reads {

inline std::string name; // the file's name as the emulated DOS asks for it; empty: none
inline long from = 0;    // the first byte whose read fails
inline int error = EIO;  // the host's reason
inline int opened = 0;   // the openings of that file so far
inline std::FILE *(*next)(const char *, const char *) = nullptr; // the opener before

struct cookie {
    std::FILE *file;
    long position;
};

inline ssize_t read_some(void *c, char *buffer, size_t size) {
    auto *k = static_cast<cookie *>(c);
    if (k->position >= from) {
        errno = error;
        return -1;
    }
    if (static_cast<long>(size) > from - k->position)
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

// The opener to put into dos_links.open (after setting next to the one there).
inline std::FILE *open(const char *file, const char *mode) {
    std::FILE *f = next(file, mode);
    const std::string n = file;
    const bool it = !name.empty() && n.size() >= name.size() &&
                    n.compare(n.size() - name.size(), name.size(), name) == 0;
    if (!f || !it || mode[0] != 'r' || std::strchr(mode, '+')) return f;
    ++opened;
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
