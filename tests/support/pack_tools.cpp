/*
 * Makes test data with the project's Python generators and moves bytes to and from files. Each
 * encoder takes a fresh folder from test_temp_dir, writes its input there, runs the tool through
 * the shell and reads the output file back. A command that fails is recorded as a test failure and
 * yields an empty result.
 */
#include "pack_tools.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#ifndef KESTU_PYTHON_EXECUTABLE
#define KESTU_PYTHON_EXECUTABLE "python3"
#endif

namespace kestu_test {

namespace {

// EXPECT does not leave the function, so the status is returned for the caller to stop on.
int run_tool(const std::string &command) {
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status;
}

std::string shell_quoted(const std::string &s) {
    return "'" + s + "'";
}

std::string tool(const char *name) {
    return shell_quoted(KESTU_PYTHON_EXECUTABLE) + " " +
           shell_quoted(std::string(KESTU_TEST_SOURCE_DIR) + "/tools/" + name);
}

} // namespace

std::string test_temp_dir(const std::string &name) {
    // ctest runs test cases in parallel processes: the process id keeps their folders apart.
    static int serial = 0;
    auto dir = std::filesystem::path(KESTU_TEST_BINARY_DIR) / "test_tmp" /
               (name + "_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    // Process ids come round again and nothing here removes the folder after use, so one left by
    // an earlier run is cleared first.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

bytes read_whole_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_whole_file(const std::string &path, const bytes &data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()),
              static_cast<std::streamsize>(data.size()));
}

bytes bytes_of(const std::string &text) {
    return bytes(text.begin(), text.end());
}

bytes png_deflate_stream(const bytes &png) {
    bytes z;
    // The chunks start after the 8-byte signature; each has a 4-byte length, a 4-byte type, its
    // data and a 4-byte check value. A chunk at 8 with 10 data bytes has them at 16 to 25, and the
    // next starts at 30.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (std::size_t{png[at + 1]} << 16) |
                                   (std::size_t{png[at + 2]} << 8) | png[at + 3];
        if (at + 12 + length > png.size()) break;
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            z.insert(z.end(), png.begin() + static_cast<long>(at + 8),
                     png.begin() + static_cast<long>(at + 8 + length));
        at += 12 + length;
    }
    // The zlib header takes 2 bytes and the check value 4, so anything shorter cannot be trimmed.
    if (z.size() < 6) return {};
    return bytes(z.begin() + 2, z.end() - 4);
}

bytes fab_tool_encode(const bytes &data, int window_bits) {
    std::string dir = test_temp_dir("fab_tool");
    write_whole_file(dir + "/in.bin", data);
    if (run_tool(tool("fab.py") + " encode -w " + std::to_string(window_bits) + " " +
                 shell_quoted(dir + "/in.bin") + " " + shell_quoted(dir + "/out.fab")) != 0)
        return {};
    return read_whole_file(dir + "/out.fab");
}

bytes zebkpack_tool_pack(const std::vector<bytes> &items, bool fab) {
    std::string dir = test_temp_dir("zebkpack_tool");
    std::string command =
        tool("zebkpack.py") + " pack " + (fab ? "-f " : "") + shell_quoted(dir + "/out.pak");
    // The paths follow the output name in the order of items.
    for (size_t i = 0; i < items.size(); ++i) {
        std::string path = dir + "/item" + std::to_string(i);
        write_whole_file(path, items[i]);
        command += " " + shell_quoted(path);
    }
    if (run_tool(command) != 0) return {};
    return read_whole_file(dir + "/out.pak");
}

} // namespace kestu_test
