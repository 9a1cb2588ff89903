// Test fixture for the run-time library's C bodies: a cleared machine with DS = SS = the game's
// data segment, the run-time's initial data, and a TEST DOUBLE of DOS interrupt 21h over an
// in-memory file table, reached through the run-time's crt_int21 hook. The double knows only
// the services the run-time's tests need; it is not the emulated DOS.
#pragma once

#include "crt_data.h"
#include "process_state.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

struct fake_dos_file {
    std::vector<u8> data;
    u8 attributes = 0;
};

struct fake_dos_handle {
    bool open = false;
    bool device = false;
    bool raw = false;
    std::string name;
    u32 position = 0;
    u8 access = 0; // 0 read, 1 write, 2 read-write
};

struct fake_dos {
    std::map<std::string, fake_dos_file> files;
    fake_dos_handle handles[40];
    std::string console;           // bytes written to handles 1 and 2
    std::vector<u8> console_input; // bytes read from handle 0
    u16 dta_segment = 0, dta_offset = 0x0080;
    u16 max_paragraphs = 0xFFFF; // largest size a 4Ah resize accepts
    u16 resized_paragraphs = 0;  // last accepted size
    int calls = 0;
    int writes_until_full = -1; // when >= 0: writes accept at most this many more bytes
    std::vector<std::string> find_results;
    size_t find_next = 0;

    void reset();
    void service();
};

extern fake_dos fake;

class CrtTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The hooks and the dispatch table as the test found them.
    kestu_test::kept_values as_found;
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    // Host helpers over the data segment.
    void put_string(u16 at, const std::string &s);
    std::string get_string(u16 at);
    // Sets up an empty near heap whose first block lies at first and whose DOS block ends at
    // block_end (flags 05h, the program's segment 0100h).
    void heap_setup(u16 first, u16 block_end);
};
