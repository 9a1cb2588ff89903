// The DOS program loader on programs made by tools/make_dos_program.py: header checks, bounds,
// relocations, overlays, stubs and the built-in data segment.
#include "exe_load.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

using kestu_test::make_dos_program;

// Little-endian read of a header field. Each char goes through u8 first, because a plain char of
// 80h or more may be negative and would set the high bits of the result. The caller keeps at + 1
// inside the file.
u16 file_word(const std::string &f, std::size_t at) {
    return static_cast<u16>(static_cast<u8>(f[at]) | (static_cast<u8>(f[at + 1]) << 8));
}
// Writes the low byte first, so file_word reads back the same value. It patches bytes in place and
// never lengthens the file.
void set_file_word(std::string &f, std::size_t at, u16 v) {
    f[at] = static_cast<char>(v & 0xFF);
    f[at + 1] = static_cast<char>(v >> 8);
}
// Takes a linear address, not segment:offset. The tests add 1100h to a module offset, since the
// load module starts at segment 0110h.
u16 memory_word(u32 linear) {
    return static_cast<u16>(dos_memory[linear] | (dos_memory[linear + 1] << 8));
}

struct ExeLoad : testing::Test {
    // SetUp changes the loader's globals and the environment through this object, and TearDown
    // calls its restore, so a test can alter those same settings without passing them on to the
    // next one.
    kestu_test::kept_values as_found;
    // Zeroed memory matters to the tests that expect 0 beyond what was loaded. Mode 0 makes the
    // overlay table compulsory, so tests of plain programs set the mode to 1 themselves. One test
    // also calls this by hand between loads.
    void SetUp() override {
        std::memset(dos_memory, 0, sizeof dos_memory);
        as_found.set(exe_dos_program_mode, 0);
        as_found.set(overlay_table.count, 0);
        as_found.set_environment("KESTU_BUILTIN_DATA", nullptr);
    }
    void TearDown() override { as_found.restore(); }
    // Loads the bytes; the result and what the loader wrote to the standard error stream.
    std::string load(const std::string &file, int *result) {
        // GoogleTest allows one stderr capture at a time, so each capture must be ended by
        // GetCapturedStderr before another load starts. Nothing may return between the two calls.
        testing::internal::CaptureStderr();
        *result = exe_load_image("T.EXE", reinterpret_cast<const u8 *>(file.data()), file.size());
        return testing::internal::GetCapturedStderr();
    }
    // The result starts at 0, so the -1 has to come from the loader. The message is compared
    // whole, which also rules out extra output; row only labels a failure.
    void expect_refused(const std::string &file, const std::string &message, const char *row) {
        int result = 0;
        EXPECT_EQ(load(file, &result), message) << row;
        EXPECT_EQ(result, -1) << row;
    }
};

// Each case spoils one property of a file that is otherwise good, so the message shows which check
// stopped it. The 63-byte and 64-byte files sit on either side of the smallest size accepted as a
// DOS program: the first is "not a DOS program", the second gets as far as "damaged".
TEST_F(ExeLoad, RefusedFiles) {
    const std::string good = make_dos_program("{}");
    std::string short_file = good.substr(0, 63);
    std::string not_mz = good;
    not_mz[0] = 'Z';
    // 64 bytes whose page counts claim more.
    std::string claims_more = good.substr(0, 64);
    std::string header_only = good;
    set_file_word(header_only, 2, 32); // one page of 32 bytes: the header alone
    set_file_word(header_only, 4, 1);
    // 4000h entries of 4 bytes make 10000h bytes. A table size worked out in 16 bits would wrap to
    // 0 and pass, so the loader has to use a wider type.
    std::string table_past_end = good;
    set_file_word(table_past_end, 6, 0x4000);
    std::string table_at_end = good;
    // One entry needs 4 bytes but starts 2 bytes before the end of the file: its offset word is
    // there and its segment word is not.
    set_file_word(table_at_end, 6, 1);
    set_file_word(table_at_end, 0x18, static_cast<u16>(good.size() - 2));
    // 585728 is 8F000h, so a module loaded at 1100h would end at 90100h. The file really holds all
    // these bytes, which leaves the memory limit as the reason to refuse it.
    const std::string too_large = make_dos_program(R"({"module_size": 585728, "directory": null,
                                                      "overlays": []})");

    const std::string not_dos = "kestu: T.EXE is not a DOS program\n";
    const std::string damaged = "kestu: T.EXE is damaged\n";
    expect_refused(short_file, not_dos, "63 bytes");
    expect_refused(not_mz, not_dos, "no MZ");
    expect_refused(claims_more, damaged, "64 bytes claiming more");
    expect_refused(header_only, damaged, "image not longer than its header");
    expect_refused(table_past_end, damaged, "relocation table past the end of the file");
    expect_refused(table_at_end, damaged, "relocation entry cut by the end of the file");
    expect_refused(too_large, damaged, "load module past the program's memory");
}

// The word 48879 (BEEFh) is the last one of the module. If a last-page count of 0 were taken as an
// empty page, the final 512 bytes would be left out and this word would stay 0.
TEST_F(ExeLoad, LastPageCountZeroMeansWholePages) {
    // A 32-byte header and 2016 bytes of module: 2048 bytes, four whole pages.
    std::string file = make_dos_program(R"({"module_size": 2016, "words": [[2014, 48879]],
                                            "directory": null, "overlays": []})");
    // Checks the premise: with any other value here the test would pass without trying the zero
    // case.
    ASSERT_EQ(file_word(file, 2), 0);
    exe_dos_program_mode = 1;
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(memory_word(0x1100 + 2014), 0xBEEF);
}

// Each relocation in the text is offset, segment, value. The first is at 1100h + 1 * 16 + 2 and
// holds 1234h, and the loader adds the load segment 0110h to it. Entry 1 alone still points at
// module offset 0, so that word must be raised exactly once.
TEST_F(ExeLoad, RelocationsAndTheirBounds) {
    std::string file = make_dos_program(R"({"relocations": [[2, 1, 4660], [0, 0, 1], [0, 0, 1],
                                                            [0, 0, 1]],
                                            "directory": null, "overlays": []})");
    // Entries 2 and 3 are made to reach the top of the memory: the word at 10FFFEh is the last
    // one that segment:offset can form; the next is skipped.
    set_file_word(file, 0x1C + 8, 0xEF0E);
    // Segment FFFFh plus 0110h must not wrap to 16 bits: FFFF0h + 1100h + EF0Eh gives 10FFFEh,
    // while a wrapped segment would lead to FFFEh.
    set_file_word(file, 0x1C + 10, 0xFFFF);
    set_file_word(file, 0x1C + 12, 0xEF0F);
    set_file_word(file, 0x1C + 14, 0xFFFF);
    // Makes the word at 10FFFEh read 1200h before relocation. If the entry for 10FFFFh were
    // applied too, it would change this byte and carry a 1 into 110000h, which is checked to be 0.
    dos_memory[0x10FFFF] = 0x12;
    exe_dos_program_mode = 1;
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(memory_word(0x1100 + 16 + 2), 0x1234 + 0x0110);
    EXPECT_EQ(memory_word(0x1100), 0x0001 + 0x0110);
    EXPECT_EQ(memory_word(0x10FFFE), 0x1200 + 0x0110);
    EXPECT_EQ(dos_memory[0x110000], 0);
}

// The same bytes are refused in mode 0 and accepted in mode 1. The header's segments are relative
// to the module, so cs 2 becomes 0112h and ss 5 becomes 0115h, while ip and sp are kept as they
// are.
TEST_F(ExeLoad, DosProgramModeAndTheMissingOverlayTable) {
    const std::string file = make_dos_program(R"({"directory": null, "overlays": [],
                                                  "cs": 2, "ip": 16, "ss": 5, "sp": 512})");
    int result = 0;
    EXPECT_EQ(load(file, &result),
              "kestu: T.EXE has no overlay table (not Norvast's OSTRELL.EXE?)\n");
    EXPECT_EQ(result, -1);
    exe_dos_program_mode = 1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(exe_entry.cs, 0x0112);
    EXPECT_EQ(exe_entry.ip, 16);
    EXPECT_EQ(exe_entry.ss, 0x0115);
    EXPECT_EQ(exe_entry.sp, 512);
    EXPECT_EQ(overlay_table.count, 0);
}

// Overlays are packed one after another from B000h by their paragraph counts: 2, 3, 2, 2, 2 and 2
// give B000h, B002h, B005h, B007h, B009h and B00Bh, ending at B00Dh. Their relocations are located
// from the overlay's own segment, but the amount added is the main program's 0110h.
TEST_F(ExeLoad, OverlaysFromB000WithTheirRelocations) {
    const std::string file = make_dos_program(R"({"ss": 3, "sp": 256, "overlays": [
        {"paragraphs": 2, "fill": 1, "relocations": [[4, 0, 256], [0, 1, 16]]},
        {"paragraphs": 3, "fill": 2}, {"paragraphs": 2, "fill": 3, "units": 3,
         "relocations": [[2, 0, 1]]},
        {"paragraphs": 2, "fill": 4}, {"paragraphs": 2, "fill": 5}, {"paragraphs": 2, "fill": 6}]})");
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(exe_entry.cs, 0x0E2D);
    EXPECT_EQ(exe_entry.ip, 0x0150);
    EXPECT_EQ(exe_entry.ss, 0x0113);
    EXPECT_EQ(exe_entry.sp, 256);
    ASSERT_EQ(overlay_table.count, 6);
    const u16 segments[] = {0xB000, 0xB002, 0xB005, 0xB007, 0xB009, 0xB00B};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(overlay_segment(k), segments[k - 1]) << "overlay " << k;
        // Byte 8 is clear of every relocated word (offsets 4 and 16 in overlay 1, offset 2 in
        // overlay 3), so it still holds the fill value, which equals the overlay's number.
        EXPECT_EQ(dos_memory[segments[k - 1] * 16 + 8], k) << "overlay " << k;
    }
    // Overlay numbers start at 1. Zero and anything above the count give segment 0 rather than an
    // error.
    EXPECT_EQ(overlay_segment(0), 0);
    EXPECT_EQ(overlay_segment(7), 0);
    EXPECT_EQ(memory_word(0xB0004), 0x0100 + 0x0110);
    EXPECT_EQ(memory_word(0xB0010), 0x0010 + 0x0110);
    EXPECT_EQ(memory_word(0xB0052), 0x0001 + 0x0110);
    // Nothing past the overlays' own paragraphs.
    EXPECT_EQ(dos_memory[0xB00D0], 0);
}

// A bad entry ends the list, and good entries after it are not taken. The load still succeeds with
// the overlays found so far. The second load follows without a new SetUp, so the count of 3 also
// shows that a load replaces the previous count of 6.
TEST_F(ExeLoad, OverlayListEndsEarlyWithoutAnError) {
    const std::string eight = R"({"overlays": [{"paragraphs": 1, "fill": 1}, {"paragraphs": 1},
        {"paragraphs": 1}, {"paragraphs": 1}, {"paragraphs": 1}, {"paragraphs": 1},
        {"paragraphs": 1, "number": 0}, {"paragraphs": 1}]})";
    int result = -1;
    EXPECT_EQ(load(make_dos_program(eight), &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(overlay_table.count, 6) << "a wrong number ends the list";

    const std::string far_header = R"({"overlays": [{"paragraphs": 1}, {"paragraphs": 1},
        {"paragraphs": 1}, {"paragraphs": 1, "header_offset": 1000000}, {"paragraphs": 1},
        {"paragraphs": 1}]})";
    EXPECT_EQ(load(make_dos_program(far_header), &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(overlay_table.count, 3) << "a header past the end of the file ends the list";
}

TEST_F(ExeLoad, OverlayRelocationsPastTheFileAreSkipped) {
    std::string file = make_dos_program(R"({"overlays": [{"paragraphs": 1}, {"paragraphs": 1},
        {"paragraphs": 1}, {"paragraphs": 1}, {"paragraphs": 1},
        {"paragraphs": 1, "relocations": [[0, 0, 7], [2, 0, 7]]}]})");
    // Cut the file inside the last overlay's second relocation entry.
    const std::size_t directory = 32 + 0x100;
    // Directory entries are 32 bytes, and the last of six has index 5. Its 32-bit file position is
    // at bytes 8 to 11, low word first.
    const u32 g = file_word(file, directory + 5 * 32 + 8) |
                  (static_cast<u32>(file_word(file, directory + 5 * 32 + 10)) << 16);
    // Keeps the 16 bytes before the relocations, the whole first entry of 4 bytes and the first 2
    // bytes of the second.
    file.resize(g + 16 + 4 + 2);
    // The six one-paragraph overlays put the last at B005h. Marking both target words with 40h
    // shows that the loader leaves memory alone where the file has no code: the first becomes
    // 0150h by relocation only, and the second stays 40h.
    dos_memory[0xB0050] = 0x40;
    dos_memory[0xB0052] = 0x40;
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    EXPECT_EQ(overlay_table.count, 6);
    // The overlay's code is not in the file: only the whole first entry is applied.
    EXPECT_EQ(memory_word(0xB0050), 0x0040 + 0x0110);
    EXPECT_EQ(memory_word(0xB0052), 0x0040);
}

TEST_F(ExeLoad, OverlaysPastTheAddressableMemoryAreRefused) {
    std::string file = make_dos_program("{}");
    // The last of the six overlays starts at B00Ah: 5FF6h paragraphs reach exactly 110000h.
    const std::size_t last_entry = 32 + 0x100 + 5 * 32;
    // Word 4 of a directory entry is the overlay's size in paragraphs. B00Ah + 5FF6h = 11000h,
    // which is the limit itself and allowed; one paragraph more is refused.
    set_file_word(file, last_entry + 4, 0x5FF6);
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    EXPECT_EQ(result, 0);
    set_file_word(file, last_entry + 4, 0x5FF7);
    EXPECT_EQ(load(file, &result), "kestu: T.EXE is damaged\n");
    EXPECT_EQ(result, -1);
}

// A stub becomes a far jump: EAh, then the offset word, then the segment word. For kind 171 the
// segment is that of the overlay plus the delta, and the segment in "target" is ignored, as 4660
// in the first stub shows. Whether a stub has a delta is judged from the distance to its
// neighbour: 14 bytes apart means it has, 12 means it has not.
TEST_F(ExeLoad, StubsBecomeDirectJumps) {
    const std::string file = make_dos_program(R"({
        "module_size": 4096,
        "relocations": [[1544, 0, 546]],
        "stubs": [
            {"offset": 768, "kind": 171, "size": 12, "overlay": 2, "target": [4660, 16]},
            {"offset": 1024, "kind": 171, "size": 14, "overlay": 3, "delta": 5, "target": [0, 32]},
            {"offset": 1038, "kind": 171, "size": 14, "overlay": 1, "flags": 3, "delta": 7,
             "target": [0, 48]},
            {"offset": 1268, "kind": 171, "size": 12, "overlay": 4, "target": [0, 64]},
            {"offset": 1280, "kind": 171, "size": 14, "overlay": 5, "delta": 9, "target": [0, 80]},
            {"offset": 1536, "kind": 145, "size": 12, "target": [546, 51]},
            {"offset": 1792, "kind": 171, "size": 14, "overlay": 0, "delta": 4, "target": [0, 1]},
            {"offset": 1806, "kind": 171, "size": 14, "overlay": 40, "delta": 3, "target": [0, 2]},
            {"offset": 2304, "kind": 171, "size": 12, "overlay": 1, "target": [0, 5]},
            {"offset": 2317, "kind": 171, "size": 14, "overlay": 1, "delta": 2, "target": [0, 6]},
            {"offset": 4082, "kind": 171, "size": 12, "overlay": 1, "target": [0, 7]}
        ]})");
    int result = -1;
    EXPECT_EQ(load(file, &result), "");
    ASSERT_EQ(result, 0);
    // Offset comes before segment here, as in the jump instruction; "target" in the program text
    // has them the other way round.
    const struct {
        const char *name;
        u32 offset;
        u16 jump_offset, jump_segment;
    } rows[] = {
        {"12-byte stub", 768, 16, 0xB002},
        {"first of two 14 apart", 1024, 32, 0xB004 + 5},
        {"second of two 14 apart (flags ignored)", 1038, 48, 0xB000 + 7},
        {"12-byte neighbour", 1268, 64, 0xB006},
        {"lone stub after a 12-byte neighbour: no delta", 1280, 80, 0xB008},
        {"91h stub keeps its relocated segment", 1536, 51, 0x0222 + 0x0110},
        {"overlay 0: the delta alone", 1792, 1, 4},
        {"overlay beyond the count: the delta alone", 1806, 2, 3},
        // 13 bytes apart is no stub size: both keep the size last found (14), so the first
        // takes the next stub's first byte (9Ah) as the high byte of its delta.
        {"13 apart, first", 2304, 5, static_cast<u16>(0xB000 + 0x9A00)},
        {"13 apart, second", 2317, 6, 0xB000 + 2},
    };
    for (const auto &row : rows) {
        const u32 at = 0x1100 + row.offset;
        EXPECT_EQ(dos_memory[at], 0xEA) << row.name;
        EXPECT_EQ(memory_word(at + 1), row.jump_offset) << row.name;
        EXPECT_EQ(memory_word(at + 3), row.jump_segment) << row.name;
    }
    // A stub that begins within 15 bytes of the module's end is not looked at.
    EXPECT_EQ(dos_memory[0x1100 + 4082], 0x9A);
}

// Both marked words lie in the data segment: 112032 is 1B5A0h, its first word, and 122231 is 27D7h
// further on. The file's values AAAAh and 1 survive unless the built-in table is written over
// them, when they become 0 and 1C6Ah. The loader must look at the variable on each load for the
// rows to differ.
TEST_F(ExeLoad, BuiltInDataSegmentOnRequest) {
    // The data segment 1C6Ah lies 1B5A0h bytes into the load module.
    const std::string file = make_dos_program(R"({"module_size": 123648,
        "words": [[112032, 43690], [122231, 1]]})");
    const struct {
        const char *value; // null: unset
        bool built_in;
    } rows[] = {{nullptr, false}, {"", false}, {"0", false},
                {"0yes", false},  {"1", true}, {"yes", false}, // another value: the default, off
                {"1x", false}};
    for (const auto &row : rows) {
        // Clears the memory and unsets the variable again, so the data of one row can't satisfy
        // the next and the null row really runs with no variable.
        SetUp();
        if (row.value) setenv("KESTU_BUILTIN_DATA", row.value, 1);
        int result = -1;
        EXPECT_EQ(load(file, &result), "");
        ASSERT_EQ(result, 0);
        const char *label = row.value ? row.value : "(unset)";
        if (row.built_in) {
            EXPECT_EQ(ds_read16(0), 0) << label;
            EXPECT_EQ(ds_read16(0x27D7), 0x1B5A + 0x0110) << label; // the data segment
        } else {
            EXPECT_EQ(ds_read16(0), 0xAAAA) << label;
            EXPECT_EQ(ds_read16(0x27D7), 0x0001) << label;
        }
    }
    unsetenv("KESTU_BUILTIN_DATA");
}

// The line names the folder it looked in, whole (a relative one from the current folder, also
// when it does not exist) and with its control bytes shown as \xNN.
TEST_F(ExeLoad, NotFoundInTheGameFolder) {
    kestu_test::temp_folder t;
    // The loader reports the resolved path, so the expected text has to be resolved as well in
    // case the temporary folder is reached through a symbolic link. With a null buffer, realpath
    // allocates the result, which is freed once copied.
    char *real = realpath(t.root.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    const std::string root = real;
    std::free(real);
    char current[4096];
    ASSERT_NE(getcwd(current, sizeof current), nullptr);
    // The hex escape ends at "m", which is not a hex digit. A letter from a to f in that place
    // would become part of the escape.
    t.make_folder("ga\x1Bme");
    const struct {
        std::string folder, shown;
    } rows[] = {
        {t.root, root},
        {t.root + "/ga\x1Bme", root + "/ga\\x1Bme"},
        {"no\nsuch folder", std::string(current) + "/no\\x0Asuch folder"},
        {"", "''"},
    };
    as_found.set_folders("");
    for (const auto &row : rows) {
        std::snprintf(folder_set.game, sizeof folder_set.game, "%s", row.folder.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(exe_load("OSTRELL.EXE"), -1) << row.shown;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kestu: OSTRELL.EXE not found in the game folder " + row.shown +
                      ", where the game's DOS program is looked for: No such file or directory\n");
    }
    std::snprintf(folder_set.game, sizeof folder_set.game, "%s", t.root.c_str());
    // Written in lower case and asked for in upper case, so the lookup must ignore case even where
    // the file system does not.
    t.write("ostrell.exe", make_dos_program("{}"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(exe_load("OSTRELL.EXE"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(overlay_table.count, 6);
}

// ---- The run table ----------------------------------------------------------------------

TEST(BuiltinData, TheGeneratedTableInstalls) {
    // No fixture is used here, so the test sets the memory itself. Filling with 55h rather than 0
    // tells a zero written by the table from a byte it never touched.
    std::memset(dos_memory, 0x55, sizeof dos_memory);
    ASSERT_EQ(exe_load_builtin_data(), 0);
    EXPECT_EQ(ds_read8(0), 0);
    EXPECT_EQ(ds_read16(0x2B38), 0x0D1D + 0x0110);
    EXPECT_EQ(ds_read8(0x2CC4), 0);
    EXPECT_EQ(ds_read8(0x2CC5), 0x55) << "nothing past the initialised range";
}

// Runs are offset, length in bytes, kind and content. They have to cover 0 to 2CC4h exactly, each
// starting where the one before it ended: 0 + 3 = 3, 3 + 4 = 7, and the zeros fill the rest. The
// two words start at an odd offset, so no alignment may be assumed.
TEST(BuiltinData, DamagedTablesAreRefused) {
    static const u8 text[] = {'h', 'i', 0};
    static const u16 words[] = {0x1234, 0xABCD};
    const builtin_data_run whole[] = {{0, 3, BUILTIN_STRING, {}, text},
                                      {3, 4, BUILTIN_WORDS, {}, words},
                                      {7, 0x2CC5 - 7, BUILTIN_ZEROS, {}, nullptr}};
    std::memset(dos_memory, 0x55, sizeof dos_memory);
    ASSERT_EQ(exe_load_builtin_data_from(whole, 3), 0);
    EXPECT_EQ(ds_read8(1), 'i');
    EXPECT_EQ(ds_read16(3), 0x1234);
    EXPECT_EQ(ds_read16(5), 0xABCD);
    EXPECT_EQ(ds_read8(8), 0);

    // Byte 3 belongs to no run here, and in the next table byte 2 belongs to two. Both tables
    // still end at 2CC5h, so checking the end alone would not find them.
    const builtin_data_run gap[] = {{0, 3, BUILTIN_STRING, {}, text},
                                    {4, 0x2CC5 - 4, BUILTIN_ZEROS, {}, nullptr}};
    const builtin_data_run overlap[] = {{0, 3, BUILTIN_STRING, {}, text},
                                        {2, 0x2CC5 - 2, BUILTIN_ZEROS, {}, nullptr}};
    const builtin_data_run past_end[] = {{0, 0x2CC6, BUILTIN_ZEROS, {}, nullptr}};
    const builtin_data_run short_of_end[] = {{0, 0x2CC4, BUILTIN_ZEROS, {}, nullptr}};
    // The lengths are right, 2 + 2CC3h = 2CC5h, so the null content is what gets it refused. Null
    // is accepted only for runs of zeros, which have nothing to copy.
    const builtin_data_run no_content[] = {{0, 2, BUILTIN_BYTES, {}, nullptr},
                                           {2, 0x2CC3, BUILTIN_ZEROS, {}, nullptr}};
    EXPECT_EQ(exe_load_builtin_data_from(gap, 2), -1) << "gap";
    EXPECT_EQ(exe_load_builtin_data_from(overlap, 2), -1) << "overlap";
    EXPECT_EQ(exe_load_builtin_data_from(past_end, 1), -1) << "past 2CC4h";
    EXPECT_EQ(exe_load_builtin_data_from(short_of_end, 1), -1) << "ends before 2CC5h";
    EXPECT_EQ(exe_load_builtin_data_from(no_content, 2), -1) << "bytes without content";
}

} // namespace
