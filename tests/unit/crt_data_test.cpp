// The run-time's shared data and support routines: the tables' contents, the environment
// lookup, run-time messages and the stack probe.
#include "crt_fixture.h"
#include "exe_load.h"

#include <algorithm>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

class CrtData : public CrtTest {};

// Entry c sits one byte past c's own index, so that -1 (end of file) reads the first byte of the
// table: 'A' (0x41) is at offset 0x42. Classes are bits that add up: 0x80 marks the hexadecimal
// digits, so 'F' is 0x81 but 'G' only 0x01, and a space is 0x48 where a tab is 0x28.
TEST_F(CrtData, CharacterClassTable) {
    struct row {
        int c;
        u8 cls;
    } rows[] = {{-1, 0},     {0x00, 0x20}, {0x09, 0x28}, {0x0D, 0x28}, {0x1F, 0x20}, {' ', 0x48},
                {'!', 0x10}, {'0', 0x84},  {'9', 0x84},  {'@', 0x10},  {'A', 0x81},  {'F', 0x81},
                {'G', 0x01}, {'Z', 0x01},  {'[', 0x10},  {'a', 0x82},  {'f', 0x82},  {'g', 0x02},
                {'z', 0x02}, {'~', 0x10},  {0x7F, 0x20}, {0x80, 0},    {0xE9, 0},    {0xFF, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(ds_read8(static_cast<u16>(CRT_CTYPE_TABLE + 1 + r.c)), r.cls) << r.c;
}

// Two tables share the same bytes. The low half of a byte gives the class of a character, counted
// from the space; the high half gives the next state, in rows of eight states per class. So '%'
// reads byte 5 for class 1, and class 1 in state 0 reads byte 8 for state 1.
TEST_F(CrtData, FormatClassTableEncodesClassesAndStates) {
    auto cls = [](char c) {
        return ds_read8(static_cast<u16>(CRT_FORMAT_CLASS_TABLE + c - 0x20)) & 15;
    };
    auto next = [](int state, int c) {
        return ds_read8(static_cast<u16>(CRT_FORMAT_CLASS_TABLE + state + c * 8)) >> 4;
    };
    EXPECT_EQ(cls('%'), 1);
    EXPECT_EQ(cls('.'), 2);
    EXPECT_EQ(cls('*'), 3);
    EXPECT_EQ(cls('0'), 4);
    EXPECT_EQ(cls('7'), 5);
    EXPECT_EQ(cls('#'), 6);
    EXPECT_EQ(cls('l'), 7);
    EXPECT_EQ(cls('x'), 8);
    EXPECT_EQ(cls('w'), 0);
    EXPECT_EQ(cls('v'), 0);
    EXPECT_EQ(next(0, 1), 1);
    // State 7 follows a finished conversion: a '%' there starts the next one at once, while class
    // 8 falls back to state 0.
    EXPECT_EQ(next(7, 1), 1);
    EXPECT_EQ(next(3, 4), 3);
    EXPECT_EQ(next(4, 3), 5);
    EXPECT_EQ(next(6, 8), 7);
    EXPECT_EQ(next(7, 8), 0);
}

// The decoys "PATHS=x" and "PATH" stand before the real entry, so a lookup that compares only a
// prefix, or doesn't demand the '=', stops too early. The result points just behind the '=':
// 0x4020 + 5 = 0x4025.
TEST_F(CrtData, Getenv) {
    put_string(0x4000, "PATHS=x");
    put_string(0x4010, "PATH");
    put_string(0x4020, "PATH=C:\\");
    put_string(0x4030, "=odd");
    const u16 env[] = {0x4000, 0x4010, 0x4020, 0x4030, 0};
    for (u16 i = 0; i < 5; ++i) ds_write16(static_cast<u16>(0x4100 + 2 * i), env[i]);
    put_string(0x4200, "PATH");
    put_string(0x4210, "");
    put_string(0x4220, "path");
    EXPECT_EQ(crt_getenv(0x4200), 0) << "no environment yet";
    // Set only after the first lookup, which needs the list pointer still unset.
    ds_write16(CRT_ENVIRON, 0x4100);
    EXPECT_EQ(crt_getenv(0x4200), 0x4025);
    EXPECT_EQ(crt_getenv(0x4210), 0x4031) << "an empty name matches the first entry with '='";
    EXPECT_EQ(crt_getenv(0x4220), 0) << "letter case counts";
    EXPECT_EQ(crt_getenv(0), 0);
}

// Records are packed without padding: a number word, then the text with its closing zero. "R6000"
// takes 2 + 5 + 1 = 8 bytes, so the second record starts at +8 and the 0xFFFF end mark, which
// stops the search for 9, lies at +16.
TEST_F(CrtData, RuntimeMessages) {
    u16 at = CRT_RUNTIME_MESSAGES;
    auto add = [&](u16 n, const std::string &text) {
        ds_write16(at, n);
        put_string(static_cast<u16>(at + 2), text);
        at = static_cast<u16>(at + 2 + text.size() + 1);
    };
    add(0, "R6000");
    add(3, "R6003");
    ds_write16(at, 0xFFFF);
    EXPECT_EQ(get_string(crt_runtime_message_text(3)), "R6003");
    EXPECT_EQ(cpu.DX, 3);
    EXPECT_EQ(crt_runtime_message_text(9), 0);
}

// The two words stand for the far return address that a caller would have pushed. The probe takes
// them off before it lowers the stack, hence the + 4 in each expected value; SP is put back to
// entry before further calls because the probe moves it.
TEST_F(CrtData, StackProbe) {
    mem_write16(cpu.SS, cpu.SP, 0x1111);
    mem_write16(cpu.SS, cpu.SP + 2, 0x2222);
    const u16 entry = cpu.SP;
    cpu.AX = 0;
    crt_chkstk();
    EXPECT_EQ(cpu.SP, static_cast<u16>(entry + 4)) << "the return address is removed";
    EXPECT_EQ(mem_read16(cpu.SS, cpu.SP - 4), 0x1111);
    cpu.SP = entry;
    cpu.AX = 0x100;
    crt_chkstk();
    EXPECT_EQ(cpu.BX, entry + 4 - 0x100);
    EXPECT_EQ(cpu.CX, 0x1111);
    EXPECT_EQ(cpu.DX, 0x2222);
    EXPECT_EQ(mem_read16(cpu.SS, cpu.BX - 4), 0x1111);
    cpu.SP = entry;
    EXPECT_EQ(crt_stackavail(), entry + 4 - 0xA9B0);
    // Below the limit 0xA9B0 the answer is 0, not a difference wrapped round to a large number.
    cpu.SP = 0xA000;
    EXPECT_EQ(crt_stackavail(), 0);
    cpu.SP = entry;
    // With entry at 0xC000 this request would leave 0x8004, below the limit 0xA9B0. The death test
    // runs the call in a child process, so the exit doesn't end the test program.
    cpu.AX = 0x4000;
    EXPECT_EXIT(crt_chkstk(), ::testing::ExitedWithCode(255), "run-time error R6000");
}

// The range holds four far pointers of four bytes, expected to be null. DI ends at the start of
// the table because the walk runs down from the end, 0x4010, while SI keeps the start.
TEST_F(CrtData, NullFarPointerTableCallsNothing) {
    crt_call_far_pointer_table(0x4000, 0x4010);
    EXPECT_EQ(cpu.SI, 0x4000);
    EXPECT_EQ(cpu.DI, 0x4000);
    EXPECT_EQ(cpu.SP, 0xC000);
}

} // namespace

namespace {

// The ledger rows handed to the built-in data segment and crt_data_write_initial() must agree.
TEST_F(CrtData, LedgerMatchesTheInitialData) {
    crt_data_write_initial(); // without the fixture's start-up changes
    std::ifstream in(std::string(KESTU_TEST_SOURCE_DIR) + "/docs/crt_ledger.txt");
    ASSERT_TRUE(in) << "docs/crt_ledger.txt";
    std::string head, value;
    int rows = 0;
    while (std::getline(in, head)) {
        unsigned offset = 0;
        char kind[16] = {};
        // Lines that don't open with a hexadecimal offset, an 'h' and a kind are skipped as prose;
        // a matching line owns the line after it.
        if (std::sscanf(head.c_str(), "%4xh %15s", &offset, kind) != 2) continue;
        ASSERT_TRUE(std::getline(in, value));
        std::istringstream words(value);
        const std::string k = kind;
        u16 at = static_cast<u16>(offset);
        ++rows;
        if (k == "bytes" || k == "words") {
            std::string item;
            while (words >> item) {
                const unsigned v = std::stoul(item, nullptr, 16);
                if (k == "bytes") {
                    EXPECT_EQ(ds_read8(at), v) << head << " at " << std::hex << at;
                    at = static_cast<u16>(at + 1);
                } else {
                    EXPECT_EQ(ds_read16(at), v) << head << " at " << std::hex << at;
                    at = static_cast<u16>(at + 2);
                }
            }
        } else if (k == "zeros") {
            // The count is read as decimal, unlike the hexadecimal offsets and values.
            unsigned n = 0;
            words >> n;
            for (unsigned i = 0; i < n; ++i)
                EXPECT_EQ(ds_read8(static_cast<u16>(at + i)), 0) << head << " +" << i;
        } else if (k == "string") {
            // Only the quoted part is compared, so the string in memory may run on beyond it.
            const auto open = value.find('"'), close = value.find('"', open + 1);
            const std::string text = value.substr(open + 1, close - open - 1);
            EXPECT_EQ(get_string(at).substr(0, text.size()), text) << head;
        }
        // After bytes or words, at is one past the last value, so a row may end exactly on the
        // limit.
        EXPECT_LE(at, DATA_SEGMENT_INITIALISED) << head;
    }
    // Keeps the test from passing on a ledger whose rows no longer parse.
    EXPECT_GT(rows, 20);
}

} // namespace

namespace {

// The built-in data segment (made from src/platform/assets/data_segment.ledger and relocated by the
// loader) holds the same run-time values as crt_data_write_initial, over every span the ledger
// gives the run-time and the segment words of its far pointers.
TEST_F(CrtData, BuiltInDataSegmentMatchesTheInitialData) {
    std::ifstream in(std::string(KESTU_TEST_SOURCE_DIR) +
                     "/src/platform/assets/data_segment.ledger");
    ASSERT_TRUE(in) << "src/platform/assets/data_segment.ledger";
    struct span {
        u16 offset;
        u16 length;
        std::string row;
    };
    std::vector<span> spans;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string offset, kind, value, owner;
        if (!(fields >> offset >> kind >> value >> owner) || offset[0] == '#' || owner != "crt")
            continue;
        const auto at = static_cast<u16>(std::stoul(offset, nullptr, 16));
        // Values are joined by commas: "12,34,56" is three items, 3 bytes or 6 as words.
        const size_t items = static_cast<size_t>(std::count(value.begin(), value.end(), ',')) + 1;
        u16 length = 0;
        if (kind == "bytes") length = static_cast<u16>(items);
        if (kind == "words") length = static_cast<u16>(2 * items);
        if (kind == "zeros") length = static_cast<u16>(std::stoul(value, nullptr, 16));
        // A kind other than these three leaves the length 0 and stops the test.
        ASSERT_NE(length, 0) << line;
        spans.push_back({at, length, line});
    }
    ASSERT_GT(spans.size(), 20u);
    // Covers the high words of six far pointers, at +2, +6 and so on up to +22.
    for (u16 at = CRT_FLOAT_ROUTINES + 2; at < CRT_FLOAT_ROUTINES + 24; at += 4)
        spans.push_back({at, 2, "segment word of crt_float_routines"});

    ASSERT_EQ(exe_load_builtin_data(), 0);
    std::vector<u8> built_in(DATA_SEGMENT_INITIALISED);
    mem_read_block(DATA_SEGMENT, 0, built_in.data(), DATA_SEGMENT_INITIALISED);
    // Wiped after the copy is taken; otherwise the loader's values would still be in place and
    // hide whatever crt_data_write_initial fails to write.
    mem_fill(DATA_SEGMENT, 0, 0, DATA_SEGMENT_INITIALISED);
    crt_data_write_initial();
    for (const span &s : spans)
        for (u16 i = 0; i < s.length; ++i) {
            const u16 at = static_cast<u16>(s.offset + i);
            EXPECT_EQ(ds_read8(at), built_in[at]) << s.row << " at " << std::hex << at;
        }
}

} // namespace
