// The error report from databases written by tools/make_error_db.py, the database line reader's
// limits, the memory module's arenas and its report on failure, and XMS blocks.
#include "crt_data.h"
#include "crt_start.h"
#include "dispatch.h"
#include "error_report.h"
#include "exe_load.h"
#include "glue_sound_music.h"
#include "machine_boot.h"
#include "memory.h"
#include "pc_fixture.h"
#include "temp_folder.h"
#include "xms.h"

#include <cstdlib>
#include <string>

namespace {

// Runs the error report and the memory code on an emulated DOS machine. The report ends the
// process with code 3, so its tests run it in a child process and match the text that arrives on
// stderr. The databases it reads are made by a Python script in the test's folder, or written by
// hand where the line reader's limits matter. The memory tests share the same fixture, because
// arenas and blocks come from its DOS and a full arena ends in the same report; upper memory comes
// from a small XMS driver written here and entered in the dispatch table.
constexpr u16 SOUND_LINKED_SEGMENT = 0x0110 + 0x1030, MOUSE_SEGMENT = 0x0B68;

class ErrorReport : public pc_test::pc {
  protected:
    // Emplaced before dispatch_build_from changes the table and reset ahead of the base class's
    // teardown, so its lifetime encloses the table built here. It is optional because it can start
    // only once the base SetUp has run.
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        pc::SetUp();
        as_found.set(crt_int21, dos_int21);
        as_found.set(dispatch_sound_driver_hook, [](u16, u16) { return 0; });
        machine_reset_vectors();
        ASSERT_EQ(exe_load_builtin_data(), 0);
        ds_write16(0x27D7, DATA_SEGMENT);
        ds_write16(0x2B34, CRT_CODE_SEGMENT);
        ds_write16(CRT_PSP_SEGMENT, DOS_PSP_SEGMENT);
        ds_write8(CRT_DOS_VERSION, 5);
        dispatch_as_found.emplace();
        dispatch_build_from(dispatch_entries, dispatch_entry_count, nullptr, 0);
        as_found.set(glue_poll_hook, [] { glue_poll_counter = 32; });
        cpu.DS = cpu.SS = cpu.ES = DATA_SEGMENT;
        cpu.SP = 0xC000;
        // The program's block ends with its data group (as crt_start leaves it): the rest is free.
        cpu.ES = DOS_PSP_SEGMENT;
        // DOS function 4Ah resizes the block at ES to BX paragraphs. The new size runs from the
        // PSP to 1000h paragraphs (64 KB) past the start of the data segment; without this step
        // the program's block would keep the memory that the allocation tests ask DOS for.
        cpu.BX = DATA_SEGMENT + 0x1000 - DOS_PSP_SEGMENT;
        cpu.AX = 0x4A00;
        dos_int21();
        ASSERT_FALSE(carry());
        // The sound and mouse modules are not built: x86 stand-ins (xor ax,ax; retf) run in
        // their place, selected by KESTU_ORIGINAL, or, for sound_driver_linked, whose address is
        // synthetic and which no switch selects, by its glue flags.
        const u8 stub[] = {0x31, 0xC0, 0xCB};
        mem_write_block(SOUND_LINKED_SEGMENT, 0, stub, 3);
        mem_write_block(MOUSE_SEGMENT, 0x008C, stub, 3);
        as_found.set_switches({{"KESTU_ORIGINAL", "mouse_initialize"}});
        glue_flags_sound_driver_linked = {1, 0, 1, 0};
    }
    void TearDown() override {
        // The reverse of SetUp: the dispatch table goes first, while the machine of the base class
        // still exists.
        dispatch_as_found.reset();
        pc::TearDown();
    }
    void write_databases(const std::string &options = "") {
        const std::string command = "python3 " + std::string(KESTU_TEST_SOURCE_DIR) +
                                    "/tools/make_error_db.py " + folder + " " + options;
        // The assertion ends just this helper when the script fails; the calling test goes on and
        // then fails on the report's text.
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static std::string ds_text(u16 at) {
        char buf[256];
        mem_read_string(DATA_SEGMENT, at, buf, sizeof buf);
        return buf;
    }
};

// The report's whole output; stdout joins stderr so that the death test sees it.
void report_and_exit(u16 code, u16 module, u32 value1, u32 value2) {
    dup2(2, 1);
    // Level 2 is high enough to print and exit. LevelBelowTheReportLevelReturnsQuietly passes 0
    // and gets neither.
    error_report(code, 2, module, value1, value2);
}

TEST_F(ErrorReport, ReportPrintsItsLinesAndExitsThree) {
    write_databases();
    EXPECT_EXIT(report_and_exit(static_cast<u16>(-61), 3, 100, 40000), ::testing::ExitedWithCode(3),
                "Error \"Data area full\" in module \"Sprites\" data: 40000 100\n\r"
                " \n\r"
                "Most recent memory check: [0-9]+\n\r"
                "Most recent DOS error:    0\n\r"
                "Stack use indicator:      [0-9]+\n\r"
                " \n\r\n\r"
                "The game could not go on. Note the lines above when you report the problem.");
}

TEST_F(ErrorReport, MissingDatabasesShowTheNumbersAndCodeTwentyOnlyWarnSix) {
    // No databases have been written yet, so the code and the module number stand where their
    // texts would be.
    EXPECT_EXIT(report_and_exit(static_cast<u16>(-60), 9, 1, 2), ::testing::ExitedWithCode(3),
                "Error \"-60\" in module \"9\" data: 2 1");
    write_databases();
    // The pattern is anchored at both ends: for code -20 neither the error line with its values
    // nor the memory and DOS figures may appear.
    EXPECT_EXIT(report_and_exit(static_cast<u16>(-20), 1, 1, 2), ::testing::ExitedWithCode(3),
                "^The game's files are incomplete: please install the game again.\n\r$");
}

TEST_F(ErrorReport, ErrorLineIsCutAtSeventyNineCharacters) {
    // Database lines at their 35-character limit and two 11-character figures.
    std::string errors;
    for (int i = 0; i < 61; ++i) errors += std::string(35, 'E') + "\n";
    write_file("errors.txt", errors);
    write_file("modules.txt", std::string(35, 'M') + "\n");
    write_databases("--errors " + path("errors.txt") + " --modules " + path("modules.txt"));
    // The opening takes 7 characters, the error text 35 and the middle part 13, so 79 - 55 = 24
    // characters of the module name remain. Its closing quote and both figures fall off the end.
    const std::string line = "Error \"" + std::string(35, 'E') + "\" in module \"" +
                             std::string(35, 'M').substr(0, 79 - 7 - 35 - 13);
    ASSERT_EQ(line.size(), 79u);
    EXPECT_EXIT(report_and_exit(static_cast<u16>(-61), 1, 0xFFFFFFFF, 0x80000000),
                ::testing::ExitedWithCode(3), "\n?" + line + "\n\r");
}

TEST_F(ErrorReport, DatabaseLinesAreReadThirtyFiveCharactersAtATime) {
    write_file("ERRORS.DB", std::string(40, 'a') + "\r\nsecond\tline\r\n");
    const struct {
        i16 line;
        u16 result;
        const char *text;
    } rows[] = {{1, 0, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}, // the first 35
                {2, 0, "aaaaa"},                               // the rest
                {3, 0, "second"},                              // cut at the tab
                {4, 1, "(old)"},
                {0, 1, "(old)"}, // below 1: missing, the buffer is left alone
                {-3, 1, "(old)"}};
    for (const auto &r : rows) {
        ds_write8(0x9000, 0);
        mem_write_block(DATA_SEGMENT, 0x9000, "(old)", 6);
        // The line number goes in as a 16-bit word, so -3 arrives as FFFDh and has to be taken as
        // signed to count as below 1.
        EXPECT_EQ(error_database_line(ERROR_FILE_ERRORS, static_cast<u16>(r.line), 0x9000),
                  r.result)
            << r.line;
        EXPECT_EQ(ds_text(0x9000), r.text) << r.line;
    }
}

TEST_F(ErrorReport, LevelBelowTheReportLevelReturnsQuietly) {
    testing::internal::CaptureStdout();
    error_report(static_cast<u16>(-61), 0, 3, 1, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

using Memory = ErrorReport;

TEST_F(Memory, ArenasHandOutPiecesAndFreeTheirBlock) {
    const far_pointer arena = far_make(DATA_SEGMENT, 0x9100);
    ASSERT_EQ(arena_create(7, far_make(DATA_SEGMENT, MEMORY_SYS_NAME), 1000, arena), 0);
    // A far pointer has its offset first, so the segment of the arena's block is two bytes in.
    const u16 block = far_read16(far_add(arena, ARENA_BLOCK + 2));
    EXPECT_NE(block, 0);
    EXPECT_EQ(ds_read8(MEMORY_FAILED), 0);
    EXPECT_EQ(ds_read32(MEMORY_LAST_REQUEST), 1000u);
    EXPECT_EQ(arena_allocate(10, arena), far_make(block, 0));
    // Pieces follow one another without gaps: the second starts at offset 10, and 10 + 990 uses up
    // all 1000 bytes.
    EXPECT_EQ(arena_allocate(990, arena), far_make(block, 10));
    EXPECT_EQ(far_read32(far_add(arena, ARENA_FREE)), 0u);
    EXPECT_EQ(arena_shrink(arena), 1000u); // nothing free: unchanged

    // Freed once: DOS gets the block back; a second free asks DOS nothing.
    static int dos_frees;
    dos_frees = 0;
    // The hook is a plain function pointer and its lambda cannot capture, hence the static
    // counter. It counts function 49h (free a block) and passes every call on to DOS.
    crt_int21 = [] {
        if (cpu_ah() == 0x49) ++dos_frees;
        dos_int21();
    };
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(arena_free(arena), 0);
        // The memory control block is the paragraph before the block it describes; owner 0 marks
        // the block as free.
        EXPECT_EQ(mcb_owner(static_cast<u16>(block - 1)), 0);
        EXPECT_EQ(far_read32(far_add(arena, ARENA_BLOCK)), 0u);
    }
    EXPECT_EQ(dos_frees, 1);
    crt_int21 = dos_int21;

    // arena_init over given memory: nothing is freed, the sizes are cleared.
    arena_init(2, 64, far_make(0x5000, 0x10), arena);
    EXPECT_EQ(arena_allocate(4, arena), far_make(0x5000, 0x10));
    EXPECT_EQ(arena_shrink(arena), 4u) << "trimmed to what was handed out";
    arena_free(arena);
    EXPECT_EQ(far_read32(far_add(arena, ARENA_TOTAL)), 0u);
}

TEST_F(Memory, AllocationSizesAndTheFailedFlag) {
    const far_pointer a = memory_allocate(16);
    // Sixteen bytes take two paragraphs, just as seventeen do: the size is 16 / 16 + 1, not
    // rounded up. Upper blocks are counted differently, see XmsBlocksAreListedAndReleased.
    EXPECT_EQ(mcb_size(static_cast<u16>(far_segment(a) - 1)), 2);
    const far_pointer b = memory_allocate(17);
    EXPECT_EQ(mcb_size(static_cast<u16>(far_segment(b) - 1)), 2);
    EXPECT_EQ(memory_allocate(0), 0u);
    EXPECT_EQ(ds_read8(MEMORY_FAILED), 1);
    EXPECT_EQ(memory_free(a), 0);
    EXPECT_EQ(memory_free(b), 0);
}

TEST_F(Memory, FullArenaAndNoMemoryReportAndExitThree) {
    write_databases();
    const far_pointer arena = far_make(DATA_SEGMENT, 0x9100);
    // An arena of 10 bytes asked for 11: the report prints the request first and the space left
    // second, "11 10".
    arena_init(4, 10, far_make(0x5000, 0), arena);
    EXPECT_EXIT(
        {
            dup2(2, 1);
            arena_allocate(11, arena);
        },
        ::testing::ExitedWithCode(3),
        "Error \"Data area full\" in module \"Pictures\" data: 11 10");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            arena_create(1, far_make(DATA_SEGMENT, MEMORY_SYS_NAME), 0x90000, arena);
        },
        ::testing::ExitedWithCode(3),
        "Error \"No memory for a data area\" in module \"Start-up\" data: 589824 [0-9]+\n\r"
        "Tried to allocate 589824 bytes when only [0-9]+ bytes were free.");
}

// A test XMS driver: version 3.00, upper memory blocks from segment C000h up.
u16 next_upper = 0xC000;
u16 driver_calls = 0;
u32 xms_driver() {
    ++driver_calls;
    // The driver is entered by a far call, so it takes the two words of the return address off the
    // stack itself, as a far return would.
    cpu_pop16();
    cpu_pop16();
    switch (cpu_ah()) {
    case 0x00: cpu.AX = 0x0300; break;
    case 0x10:
        // A request for FFFFh paragraphs cannot be met and serves as a query: the call fails with
        // B0h, a smaller block is available, and DX holds the largest size. 0800h paragraphs are
        // the 8000h bytes that xms_largest_upper_block must report.
        if (cpu.DX == 0xFFFF) {
            cpu.AX = 0;
            cpu_set_bl(0xB0);
            cpu.DX = 0x0800;
        } else {
            cpu.AX = 1;
            cpu.BX = next_upper;
            // Segments are handed out upwards and releasing does not give them back, so every
            // block in the test has an address of its own.
            next_upper = static_cast<u16>(next_upper + cpu.DX);
        }
        break;
    case 0x11: cpu.AX = 1; break;
    default: cpu.AX = 0;
    }
    return cpu.AX;
}

TEST_F(Memory, XmsBlocksAreListedAndReleased) {
    std::vector<dispatch_entry> rows(dispatch_entries, dispatch_entries + dispatch_entry_count);
    rows.push_back({0, 0, static_cast<u16>(0xD000 - RESIDENT_SEGMENT), 0x0000, xms_driver});
    dispatch_build_from(rows.data(), static_cast<i32>(rows.size()), nullptr, 0);
    ds_write16(XMS_PRESENT, 0xFFFF);
    ds_write_far(XMS_ENTRY, far_make(0xD000, 0));
    next_upper = 0xC000;
    EXPECT_EQ(xms_largest_upper_block(), 0x8000u);
    const struct {
        u32 bytes;
        u16 paragraphs;
    } sizes[] = {{1, 1}, {16, 1}, {17, 2}, {65536, 4096}};
    // Here sizes round up to whole paragraphs: 1, 1, 2 and 4096. The blocks therefore start at
    // C000h, C001h, C002h and C004h, which is why the list begins with C001h once the first is
    // released.
    u16 expected = 0xC000;
    for (const auto &s : sizes) {
        EXPECT_EQ(xms_allocate_upper_block(s.bytes), far_make(expected, 0)) << s.bytes;
        expected = static_cast<u16>(expected + s.paragraphs);
    }
    EXPECT_EQ(ds_read16(XMS_BLOCK_COUNT), 4);
    // Releasing the first moves the others down, in order.
    EXPECT_EQ(xms_free_upper_block(far_make(0xC000, 0)), 1);
    EXPECT_EQ(ds_read16(XMS_BLOCK_COUNT), 3);
    EXPECT_EQ(ds_read16(XMS_BLOCKS), 0xC001);
    EXPECT_EQ(ds_read16(XMS_BLOCKS + 2), 0xC002);
    // A segment that is not listed still goes to the driver; the list stays.
    const u16 calls = driver_calls;
    xms_free_upper_block(far_make(0xE000, 0));
    EXPECT_EQ(driver_calls, calls + 1);
    EXPECT_EQ(ds_read16(XMS_BLOCK_COUNT), 3);
    // The memory module takes upper memory first and frees it there.
    const far_pointer big = memory_allocate(0x1000);
    EXPECT_GE(far_segment(big), MEMORY_UPPER_SEGMENT);
    // The result 1 comes from the upper memory path; freeing a DOS block gives 0.
    EXPECT_EQ(memory_free(big), 1);
    EXPECT_EQ(ds_read16(XMS_BLOCK_COUNT), 3);
    // Sixteen blocks: no more requests.
    for (int i = 0; i < 13; ++i) xms_allocate_upper_block(16);
    const u16 before = driver_calls;
    EXPECT_EQ(xms_allocate_upper_block(16), 0u);
    EXPECT_EQ(driver_calls, before);
}

} // namespace
