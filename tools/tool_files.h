// The file writes of the programs of tools/*.cpp, with the host's reason when they fail, so
// that each program's line says why (strerror of the value returned).
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdio>

// Writes size bytes of data to path, made or replaced: 0, or the host's reason (an errno value)
// when the file cannot be opened, written or closed.
inline int tool_write_file(const char *path, const void *data, std::size_t size) {
    std::FILE *f = std::fopen(path, "wb");
    if (!f) return errno;
    const bool written = std::fwrite(data, 1, size, f) == size;
    const int write_error = written ? 0 : errno;
    if (std::fclose(f) != 0 && written) return errno;
    return write_error;
}

// Whether path opens for reading: 0, or the host's reason.
inline int tool_read_error(const char *path) {
    std::FILE *f = std::fopen(path, "rb");
    if (!f) return errno;
    std::fclose(f);
    return 0;
}
