// Runs the project's generators tools/fab.py and tools/zebkpack.py on bytes, for tests that
// need FAB streams and packed files written by the same code the asset generator uses.
#pragma once

#include "machine.h"

#include <string>
#include <vector>

namespace kestu_test {

using bytes = std::vector<u8>;

// tools/fab.py encode -w window_bits; fails the current test (and returns {}) on error.
bytes fab_tool_encode(const bytes &data, int window_bits);
// tools/zebkpack.py pack [-f]: a packed file holding the items, stored or FAB-compressed.
bytes zebkpack_tool_pack(const std::vector<bytes> &items, bool fab);

// A fresh empty directory under the build tree, unique to this process and call.
std::string test_temp_dir(const std::string &name);
bytes read_whole_file(const std::string &path);
void write_whole_file(const std::string &path, const bytes &data);
bytes bytes_of(const std::string &text);
// The raw deflate data of a PNG file: its IDAT chunks joined, without the zlib header and check
// value; empty when there is none.
bytes png_deflate_stream(const bytes &png);

} // namespace kestu_test
