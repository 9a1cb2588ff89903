// The data-segment ledger and its generator: rows become runs that cover 0000h-2CC4h, and
// rows that overlap or pass 2CC4h are refused.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

// Writes the ledger into the caller's temporary folder, runs the generator on it and leaves
// table.cpp in the same folder. The caller must keep the folder alive for as long as it reads the
// table; the result carries the exit status and the error text.
kestu_test::run_result generate(const temp_folder &t, const std::string &ledger) {
    const std::string path = t.write("test.ledger", ledger);
    return run_command(
        "python3 " +
        shell_quote(std::string(KESTU_TEST_SOURCE_DIR) + "/tools/gen_data_segment.py") + " " +
        shell_quote(path) + " " + shell_quote(t.path("table.cpp")));
}

TEST(DataSegmentLedger, RowsBecomeRunsWithZeroGaps) {
    temp_folder t;
    // The rows are given out of order, yet the runs come out by offset, with a zero run filling
    // each gap: 0004h + 000Ch = 0010h and 0015h + 2CAEh = 2CC3h. Lengths count bytes, so the
    // single word BEEF has length 2 and ends exactly at 2CC4h.
    const auto r = generate(t, "# comment\n"
                               "0010  string \"a\\\"b\\x41\"  text    \n"
                               "0002  bytes  01,ff      crt   chosen\n"
                               "2CC3  words  BEEF       loader\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string table = kestu_test::read_file(t.path("table.cpp"));
    const char *expected[] = {
        "{0x0000, 0x0002, 3, {0, 0, 0}, nullptr}", // zeros before the first row
        "{0x0002, 0x0002, 1, {0, 0, 0}, run1}",
        "{0x0004, 0x000C, 3, {0, 0, 0}, nullptr}",
        "{0x0010, 0x0005, 0, {0, 0, 0}, run3}", // a, ", b, A and the NUL
        "{0x0015, 0x2CAE, 3, {0, 0, 0}, nullptr}",
        "{0x2CC3, 0x0002, 2, {0, 0, 0}, run5}",
        "const u8 run3[] = {0x61, 0x22, 0x62, 0x41, 0x00};",
        "const u16 run5[] = {0xBEEF};",
        "builtin_data_run_count = 6;",
    };
    for (const char *line : expected) EXPECT_NE(table.find(line), std::string::npos) << line;
}

TEST(DataSegmentLedger, BadRowsAreRefused) {
    const struct {
        const char *name;
        const char *ledger;
        const char *message;
    } rows[] = {
        {"overlap", "0000 bytes 01,02 a\n0001 bytes 03 b\n", "overlaps the row at"},
        {"past 2CC4h", "2CC4 words 0001 a\n", "passes 2CC4h"},
        {"unknown kind", "0000 dwords 1 a\n", "unknown kind"},
        {"bad number", "00G0 bytes 1 a\n", "not a hex number"},
        {"missing owner", "0000 bytes 1\n", "expected: offset kind value owner"},
        {"empty zeros", "0000 zeros 0 a\n", "needs a length"},
    };
    for (const auto &row : rows) {
        // A new folder for each row keeps one ledger's files from being seen by the next.
        temp_folder t;
        const auto r = generate(t, row.ledger);
        EXPECT_EQ(r.status, 1) << row.name;
        // Python also exits with status 1 on an uncaught exception, so the prefix is needed to
        // tell a refusal by the generator from a crash.
        EXPECT_NE(r.err.find("gen_data_segment: "), std::string::npos) << row.name;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << row.name << ": " << r.err;
    }
}

} // namespace
