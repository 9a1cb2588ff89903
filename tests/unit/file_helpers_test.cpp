// The game's file helpers over the run-time's streams and a test double of DOS: names and
// folders, counted strings, large reads, saved screen areas in temporary files, the console
// line, zero-padded numbers and the debugging log.
#include "crt_fixture.h"
#include "crt_stdio.h"
#include "crt_stream.h"
#include "file_helpers.h"
#include "renderer.h"
#include "surface.h"
#include "text_helpers.h"

#include <string>

namespace {

// Plants strings and records at fixed offsets in the emulated data segment, calls a helper with
// those offsets or far pointers, and reads the outcome back from memory, from the fake's files and
// console, or from the module's own mark bytes. The module's literals live in that same memory, so
// SetUp lays them down before a test body runs. Tests share the scratch ranges around 0x5000 and
// 0x6000, while open_stream keeps its name and mode at 0x7000 and 0x7100, clear of both.
class FileHelpers : public CrtTest {
  protected:
    void SetUp() override {
        CrtTest::SetUp();
        // The module's literals as the data image holds them.
        put_string(FILES_ZERO_TEXT, "0");
        put_string(FILES_MODE_WT, "wt");
        put_string(FILES_LOG_NAME, "OSTRELL.LOG");
        put_string(FILES_MODE_AT, "at");
        put_string(FILES_LOG_NAME_2, "OSTRELL.LOG");
        put_string(FILES_LOG_FORMAT, "(%d, %d, %d) %s\n");
        put_string(FILES_MODE_WB, "wb");
        put_string(FILES_TEMP_NAME, "AREA");
        put_string(FILES_MODE_RB, "rb");
        put_string(TEXT_BACKSLASH, "\\");
        as_found.set(renderer_current, &renderer_vga_ops);
    }
    static far_pointer at(u16 off) { return far_make(DATA_SEGMENT, off); }
    u16 open_stream(const char *name, const char *mode) {
        put_string(0x7000, name);
        put_string(0x7100, mode);
        return crt_fopen(0x7000, 0x7100);
    }
};

TEST_F(FileHelpers, CountedStringsRoundTripAndStopAtTheEnd) {
    const std::string s78(78, 'a'), s79(79, 'b');
    u16 out = open_stream("S", "wb");
    put_string(0x6000, s78);
    file_write_string(out, 0x6000);
    put_string(0x6000, s79);
    file_write_string(out, 0x6000);
    crt_fclose(out);
    u16 in = open_stream("S", "rb");
    EXPECT_EQ(get_string(file_read_string(in, 0x6100)), s78);
    // The second string fills the 79-character limit, so its bytes are compared raw instead of up
    // to a terminator. With 78 characters the closing 1Ah is the 79th byte and is consumed; with
    // 79 the limit is reached first and the 1Ah is left for the next read.
    file_read_string(in, 0x6100);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char *>(&dos_memory[DATA_SEGMENT * 16 + 0x6100]), 79),
        s79);
    EXPECT_EQ(crt_getc(in), 0x1A) << "the 1Ah stays in the stream";
    crt_fclose(in);

    // A string cut off by the end of the file: terminated where the file ends.
    fake.files["T"].data = {'x', 'y'};
    in = open_stream("T", "rb");
    // The 55h filling makes a missing terminator visible: the result would run on as "xyUUU".
    mem_fill(DATA_SEGMENT, 0x6100, 0x55, 100);
    EXPECT_EQ(get_string(file_read_string(in, 0x6100)), "xy");
    crt_fclose(in);
}

TEST_F(FileHelpers, GameFilePathsAndTheFolderSwitch) {
    // The leading asterisk is dropped from the result, both with and without a folder.
    put_string(0x6000, "*FOO.NVT");
    game_file_path(at(0x6100), at(0x6000));
    EXPECT_EQ(get_string(0x6100), "FOO.NVT");
    ds_write16(FILES_FOLDER_SET, 1);
    put_string(FILES_FOLDER, "c:\\norvast");
    game_file_path(at(0x6100), at(0x6000));
    EXPECT_EQ(get_string(0x6100), "C:\\NORVAST\\FOO.NVT");

    fake.files["C:\\NORVAST\\FOO.NVT"].data = {'1'};
    put_string(0x6200, "rb");
    cpu_push16(0);
    cpu_push16(0);
    EXPECT_NE(game_file_open(0x6200, at(0x6000)), 0);
    EXPECT_EQ(game_file_exists(0x6000), 0xFFFF);
    // A folder that makes the path longer than the name buffers: the open fails.
    put_string(FILES_FOLDER, "c:\\" + std::string(90, 'd'));
    // The file is put at the full 101-character path (3 + 90 + 8), so the failure comes from the
    // length and not from a missing file.
    fake.files["C:\\" + std::string(90, 'D') + "\\FOO.NVT"].data = {'1'};
    EXPECT_EQ(game_file_open(0x6200, at(0x6000)), 0);
    EXPECT_EQ(game_file_exists(0x6000), 0);
}

TEST_F(FileHelpers, FarBlocksAreReadInPiecesAcrossSegments) {
    std::vector<u8> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7);
    fake.files["BIG"].data = data;
    const u16 in = open_stream("BIG", "rb");
    cpu_push16(0);
    cpu_push16(0);
    EXPECT_EQ(file_read_far_block(1, in, 70000, far_make(0x3000, 0x1000)), 70000u);
    // The target is linear 0x31000, and segment 0x3000 has 0x10000 - 0x1000 = 61440 bytes left.
    // Index 61439 is thus the last byte inside it and 61440 the first beyond, where an offset that
    // wrapped would go astray.
    for (u32 i : {0u, 61439u, 61440u, 69999u}) EXPECT_EQ(dos_memory[0x31000 + i], data[i]) << i;
    crt_fclose(in);
}

TEST_F(FileHelpers, ZeroPaddedNumbers) {
    const struct {
        u16 number, digits;
        const char *text;
    } rows[] = {{7, 3, "x007"}, {0, 1, "x0"}, {12345, 5, "x12345"}, {123, 2, "x<3"}};
    // The leading digit is not reduced to 0..9: 123 in two digits gives 12 tens, and '0' + 12 is
    // '<', hence "x<3".
    for (const auto &r : rows) {
        put_string(0x6000, "x");
        text_append_zero_padded_number(r.number, r.digits, at(0x6000));
        EXPECT_EQ(get_string(0x6000), r.text) << r.number;
    }
}

TEST_F(FileHelpers, SavedAreasGoToNumberedTemporaryFiles) {
    constexpr u16 RECORD = 0x5000;
    dos_surface_write(DATA_SEGMENT, RECORD, {200, 320, 0, 0xA000});
    for (u16 i = 0; i < 16; ++i) mem_write8(0xA000, static_cast<u16>(320 * 10 + 20 + i), 0x40 + i);
    // The write takes column 20 before row 10, while the read below takes row 10 before column 20.
    // Two rows of 16 pixels make the 32 bytes of the file.
    const u16 n = surface_area_write_temp_file(20, 10, RECORD, 2, 16);
    EXPECT_EQ(n, 1) << "the first file of a run is number 1";
    EXPECT_EQ(fake.files["AREA1"].data.size(), 32u);
    EXPECT_EQ(ds_read8(FILES_TEMP_MARKS + 1), 0xFF);
    mem_fill(0xA000, 320 * 10 + 20, 0, 16);
    EXPECT_EQ(surface_area_read_temp_file(n, 0, RECORD, 2, 16, 10, 20), 0);
    EXPECT_EQ(mem_read8(0xA000, 320 * 10 + 20 + 5), 0x45);
    // A mark is FFh while its file holds an area; reading the area back clears the mark and
    // deletes the file.
    EXPECT_EQ(ds_read8(FILES_TEMP_MARKS + 1), 0);
    EXPECT_EQ(fake.files.count("AREA1"), 0u);

    // Ten slots: the eleventh write in a row without reads fails.
    for (int i = 0; i < 10; ++i)
        EXPECT_NE(surface_area_write_temp_file(0, 0, RECORD, 1, 4), 0xFFFF);
    EXPECT_EQ(surface_area_write_temp_file(0, 0, RECORD, 1, 4), 0xFFFF);
}

TEST_F(FileHelpers, FailedAreaWriteGivesTheSlotBackAndRemovesTheFile) {
    constexpr u16 RECORD = 0x5000;
    dos_surface_write(DATA_SEGMENT, RECORD, {200, 320, 0, 0xA000});
    fake.writes_until_full = 20;
    EXPECT_EQ(surface_area_write_temp_file(0, 0, RECORD, 4, 16), 0xFFFF);
    EXPECT_EQ(ds_read8(FILES_TEMP_MARKS + 1), 0);
    EXPECT_EQ(fake.files.count("AREA1"), 0u);
    fake.writes_until_full = -1;
    // The number is 2 although slot 1 is free again: numbering goes on from the last one tried
    // instead of taking the lowest free slot.
    EXPECT_EQ(surface_area_write_temp_file(0, 0, RECORD, 4, 16), 2);
}

TEST_F(FileHelpers, ConsoleLineAndDebugLog) {
    put_string(0x6000, "hello");
    // A flag of 1 ends the line with line feed then carriage return, in that order; 0 adds
    // nothing.
    console_write_line(1, at(0x6000));
    console_write_line(0, at(0x6000));
    EXPECT_EQ(fake.console, "hello\n\rhello");
    put_string(0x6000, "one");
    debug_log(1, 2, 3, 0x6000);
    put_string(0x6000, "two");
    // The second call must add to the log, not start it anew. The format's "\n" reaches the file
    // as CR LF because the log is opened in text mode.
    debug_log(4, 5, 6, 0x6000);
    const auto &log = fake.files["OSTRELL.LOG"].data;
    EXPECT_EQ(std::string(log.begin(), log.end()), "(1, 2, 3) one\r\n(4, 5, 6) two\r\n");
    EXPECT_EQ(ds_read8(FILES_LOG_OPENED), 1);
}

} // namespace
