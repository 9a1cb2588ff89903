// The run-time's start-up and exit on the emulated DOS: the command tail into argv, the
// environment into crt_environ, the handle modes from "_C_FILE_INFO=", the exit sequence and
// the fatal run-time errors.
#include "crt_data.h"
#include "crt_heap.h"
#include "crt_start.h"
#include "dispatch.h"
#include "exe_load.h"
#include "game_flow.h"
#include "pc_fixture.h"
#include "process_state.h"

#include <optional>
#include <string>
#include <vector>

namespace {

// What the stand-in program_main saw.
struct main_view {
    int calls = 0;
    u16 argc = 0;
    std::vector<std::string> argv;
    std::vector<std::string> envp;
    u16 exit_code = 0;
    bool unwind = true;   // leave crt_start through the call trail instead of returning
    bool corrupt = false; // write through a null pointer first
};
main_view seen;

constexpr u16 OUTER_SEGMENT = 0x1234, OUTER_OFFSET = 0x5678;

std::string ds_string(u16 at) {
    char buf[512];
    mem_read_string(DATA_SEGMENT, at, buf, sizeof buf);
    return buf;
}

std::vector<std::string> string_array(u16 at) {
    std::vector<std::string> out;
    for (u16 p = at; out.size() < 64; p = static_cast<u16>(p + 2)) {
        const u16 s = mem_read16(cpu.SS, p);
        if (s == 0) break;
        out.push_back(ds_string(s));
    }
    return out;
}

// program_main as a test thunk: its own glue removes the return address.
u32 test_program_main() {
    ++seen.calls;
    cpu_pop16();
    cpu_pop16();
    seen.argc = cpu_stack16(0);
    for (u16 i = 0; i < seen.argc; ++i)
        seen.argv.push_back(
            ds_string(mem_read16(cpu.SS, static_cast<u16>(cpu_stack16(2) + 2 * i))));
    seen.envp = string_array(cpu_stack16(4));
    if (seen.corrupt) ds_write8(0x0010, 0x99);
    cpu.AX = seen.exit_code;
    // Far call to the test's own recorded address: every frame in between returns at once.
    if (seen.unwind) cpu_far_call(OUTER_SEGMENT, OUTER_OFFSET);
    return cpu.AX;
}

std::vector<dispatch_entry> rows;

class CrtStart : public pc_test::pc {
  protected:
    void SetUp() override {
        pc::SetUp();
        seen = main_view{};
        as_found.set(crt_int21, dos_int21);
        as_found.set(dispatch_sound_driver_hook, [](u16, u16) { return 0; });
        rows.assign(dispatch_entries, dispatch_entries + dispatch_entry_count);
        for (auto &r : rows)
            if (r.overlay == 0 && r.segment + RESIDENT_SEGMENT == PROGRAM_MAIN_SEGMENT &&
                r.offset == PROGRAM_MAIN_OFFSET)
                r.thunk = test_program_main;
        dispatch_as_found.emplace();
        dispatch_build_from(rows.data(), static_cast<i32>(rows.size()), nullptr, 0);
        call_trail.depth = 0;
        call_trail.unwind_target = -1;
        as_found.set(glue_poll_hook, [] { glue_poll_counter = 32; });
        crt_data_write_initial();
        crt_start_data_write_initial();
    }
    void TearDown() override {
        dispatch_as_found.reset();
        pc::TearDown();
    }
    // A case of its own within a test: the machine and the hooks as SetUp leaves them.
    void fresh_start() {
        TearDown();
        SetUp();
    }
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    // The program's environment block: strings, the empty one, the word 1 and the path.
    static void set_environment(const std::vector<std::string> &strings) {
        std::string block;
        for (const auto &s : strings) block += s + '\0';
        block += '\0';
        block += std::string("\x01\0", 2);
        block += "C:\\GAME\\OSTRELL.EXE";
        block += '\0';
        mem_write_block(DOS_ENV_SEGMENT, 0, block.data(), static_cast<u32>(block.size()));
    }
    static void set_tail(const std::string &tail) {
        std::snprintf(dos_command_line, sizeof dos_command_line, "%s", tail.c_str());
        dos_memory_setup();
    }
    // The loader's registers and the far call to the entry, recorded as the outermost frame.
    static void run_start() {
        cpu.DS = cpu.ES = DOS_PSP_SEGMENT;
        cpu.SS = 0x26F5;
        cpu.SP = 0x4096;
        call_trail_record(OUTER_SEGMENT, OUTER_OFFSET);
        crt_start();
        call_trail_returned();
    }
};

TEST_F(CrtStart, CommandTailsBecomeArguments) {
    const struct {
        const char *tail;
        std::vector<std::string> args;
    } cases[] = {
        {R"(a "b c" d)", {"a", "b c", "d"}},
        {R"(x\\"y z")", {"x\\y z"}},
        {R"(x\"y)", {"x\"y"}},
        {R"(x\\\"y)", {"x\\\"y"}},
        {R"(x\y)", {"x\\y"}},
        {R"("open quote  stays)", {"open quote  stays"}},
        {" \t  ", {}},
        {"", {}},
        {"one\ttwo", {"one", "two"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tail);
        fresh_start();
        set_tail(c.tail);
        set_environment({"PATH=C:\\"});
        run_start();
        ASSERT_EQ(seen.calls, 1);
        std::vector<std::string> expected = {"C:\\GAME\\OSTRELL.EXE"};
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(seen.argv, expected);
        EXPECT_EQ(seen.argc, expected.size());
        EXPECT_EQ(crt_argc(), expected.size());
    }
}

TEST_F(CrtStart, TailOfTheDosLimitIsReadWholeAndCrEndsItInsideQuotes) {
    std::string tail(125, 'x');
    tail[60] = ' ';
    set_tail(tail);
    set_environment({});
    run_start();
    ASSERT_EQ(seen.argv.size(), 3u);
    EXPECT_EQ(seen.argv[1], std::string(60, 'x'));
    EXPECT_EQ(seen.argv[2], std::string(64, 'x'));

    // A CR ends the tail even inside quotes.
    fresh_start();
    set_tail("\"a b");
    mem_write8(DOS_PSP_SEGMENT, 0x83, '\r');
    set_environment({});
    run_start();
    EXPECT_EQ(seen.argv, (std::vector<std::string>{"C:\\GAME\\OSTRELL.EXE", ""}));
}

TEST_F(CrtStart, EnvironmentWithoutFileInfoAndTheDataGroupLaidOut) {
    set_tail("");
    set_environment({"PATH=C:\\", "_C_FILE_INFO=AAAB", "KESTU=1"});
    ds_write16(0x5000, 0xBEEF); // uninitialised data: cleared
    run_start();
    EXPECT_EQ(seen.envp, (std::vector<std::string>{"PATH=C:\\", "KESTU=1"}));
    // The handle modes came from the parent: handle 0 = 00h, handle 1 = 01h, then devices.
    EXPECT_EQ(crt_handle_flags(1) & 0x0F, 0x01);
    EXPECT_EQ(ds_read16(0x5000), 0);
    // SP 4092h after the outer return address: the stack top T = (4092h + A8AEh) AND FFFEh =
    // E940h; the heap starts at T - 4.
    EXPECT_EQ(ds_read16(CRT_STACK_TOP), 0xE93C);
    EXPECT_EQ(ds_read16(CRT_HEAP_FIRST), 0xE93C);
    EXPECT_EQ(mem_read16(DOS_PSP_SEGMENT, 2), DATA_SEGMENT + 0x1000);
    EXPECT_EQ(ds_read16(CRT_PSP_SEGMENT), DOS_PSP_SEGMENT);
    // Interrupt 0 goes to the divide-error handler.
    EXPECT_EQ(mem_read16(0, 0), 0x0213);
    EXPECT_EQ(mem_read16(0, 2), CRT_CODE_SEGMENT);
    // Handles 0-4 are the console and the other devices.
    for (u16 h = 0; h < 5; ++h) EXPECT_TRUE(crt_handle_flags(h) & 0x40) << h;
}

TEST_F(CrtStart, FileInfoDecodesAtMostTwentyHandles) {
    // 24 pairs: the four after the twentieth would overwrite crt_argc.
    std::string info = "_C_FILE_INFO=";
    for (int i = 0; i < 24; ++i) info += "AI";
    set_environment({info});
    ds_write16(CRT_ARGC, 0x1234);
    cpu.DS = cpu.SS = DATA_SEGMENT;
    cpu.SP = 0xC000;
    ds_write16(CRT_PSP_SEGMENT, DOS_PSP_SEGMENT);
    crt_cinit();
    EXPECT_EQ(crt_handle_flags(19), 0x08);
    EXPECT_EQ(ds_read16(CRT_ARGC), 0x1234);
}

TEST_F(CrtStart, ProgramMainsCodeIsTheExitCode) {
    set_tail("");
    set_environment({});
    seen.unwind = false;
    seen.exit_code = 5;
    EXPECT_EXIT(run_start(), ::testing::ExitedWithCode(5), "");
}

TEST_F(CrtStart, NullPointerWriteTurnsExitZeroInto255) {
    const struct {
        u16 code;
        int status;
    } cases[] = {{0, 255}, {5, 5}};
    for (const auto &c : cases) {
        set_tail("");
        set_environment({});
        seen.unwind = false;
        seen.corrupt = true;
        seen.exit_code = c.code;
        EXPECT_EXIT(run_start(), ::testing::ExitedWithCode(c.status),
                    "\r\nrun-time error R6001\r\n- null pointer assignment\r\n")
            << c.code;
    }
}

TEST_F(CrtStart, ExitFlushesStreamsBeforeTheNullCheck) {
    // A buffered stdout (text waiting in its buffer) is written by the pre-exit table. The
    // R6001 message goes to handle 2 after it: both show on the host's stderr when stdout is
    // redirected there.
    cpu.DS = cpu.SS = DATA_SEGMENT;
    cpu.SP = 0xC000;
    ds_write16(CRT_PSP_SEGMENT, DOS_PSP_SEGMENT);
    crt_cinit(); // saves interrupt 0
    EXPECT_EXIT(
        {
            dup2(2, 1);
            cpu_push16(0);
            cpu_push16(0); // return address
            ds_write8(0x0010, 0x55);
            const std::string text = "flushed\n";
            // stdout with a buffer holding text.
            const u16 buffer = 0x9000;
            mem_write_block(DATA_SEGMENT, buffer, text.data(), static_cast<u32>(text.size()));
            ds_write16(0x2916, static_cast<u16>(buffer + text.size())); // next
            ds_write16(0x2918, static_cast<u16>(512 - text.size()));    // count
            ds_write16(0x291A, buffer);                                 // base
            ds_write8(0x291C, 0x02 | 0x08);                             // writing, own buffer
            ds_write16(0x29B8, 512);                                    // buffer size
            cpu_push16(0);                                              // exit code
            cpu_push16(0);
            cpu_push16(0);
            crt_exit();
        },
        ::testing::ExitedWithCode(255), "flushed[^R]*R6001");
}

TEST_F(CrtStart, FatalErrorWritesItsMessageAndEnds255) {
    cpu.DS = cpu.SS = DATA_SEGMENT;
    cpu.SP = 0xC000;
    ds_write16(CRT_PSP_SEGMENT, DOS_PSP_SEGMENT);
    crt_cinit();
    cpu.AX = CRT_MSG_ENVIRONMENT;
    EXPECT_EXIT(crt_fatal_error(), ::testing::ExitedWithCode(255),
                "\r\nrun-time error R6009\r\n- not enough space for environment\r\n");
    // A number without a message: the banner alone.
    cpu.AX = 4;
    EXPECT_EXIT(crt_fatal_error(), ::testing::ExitedWithCode(255), "run-time error $");
    cpu.AX = 4;
    EXPECT_EQ(crt_runtime_message_write(4), 0);
}

TEST_F(CrtStart, CexitReturnsWithTheVectorRestored) {
    cpu.DS = cpu.SS = DATA_SEGMENT;
    cpu.SP = 0xC000;
    ds_write16(CRT_PSP_SEGMENT, DOS_PSP_SEGMENT);
    mem_write_far(0, 0, far_make(0xF000, 0x0000));
    crt_cinit();
    EXPECT_EQ(mem_read16(0, 0), 0x0213);
    const u16 sp = cpu.SP, bp = cpu.BP = 0x1111;
    cpu.SI = 0x2222;
    crt_cexit();
    EXPECT_EQ(cpu.SP, sp);
    EXPECT_EQ(cpu.BP, bp);
    EXPECT_EQ(cpu.SI, 0x2222);
    EXPECT_EQ(mem_read_far(0, 0), far_make(0xF000, 0x0000));
}

TEST_F(CrtStart, TooHighStackIsR6000) {
    set_environment({});
    cpu.DS = cpu.ES = DOS_PSP_SEGMENT;
    cpu.SS = 0x26F5;
    cpu.SP = 0x5752;
    EXPECT_EXIT(crt_start(), ::testing::ExitedWithCode(255),
                "\r\nrun-time error R6000\r\n- stack overflow\r\n");
}

TEST_F(CrtStart, NullGuardOfTheDataImageIsIntact) {
    u8 x = 0;
    for (u16 i = 0; i < CRT_NULL_GUARD_SIZE; ++i) x = static_cast<u8>(x ^ ds_read8(i));
    EXPECT_EQ(x, 0x55);
    EXPECT_EQ(ds_read8(CRT_NULL_GUARD_CHECK), 0);
    cpu.DS = DATA_SEGMENT;
    EXPECT_EQ(crt_null_check(), 0);
}

} // namespace

namespace {

TEST(CrtStartData, InitialValuesAgreeWithTheLedger) {
    std::memset(dos_memory, 0, sizeof dos_memory);
    ASSERT_EQ(exe_load_builtin_data(), 0);
    std::vector<u8> ledger(0x10000);
    mem_read_block(DATA_SEGMENT, 0, ledger.data(), 0xFFFF);
    std::memset(dos_memory, 0, sizeof dos_memory);
    crt_start_data_write_initial();
    const struct {
        u16 from, to; // inclusive
    } ranges[] = {
        {0x0000, 0x0041}, {0x27D5, 0x27D6}, {0x2B14, 0x2B1D}, {0x2B32, 0x2B33}, {0x2B3A, 0x2CC3}};
    for (const auto &r : ranges)
        for (u32 at = r.from; at <= r.to; ++at)
            ASSERT_EQ(ds_read8(static_cast<u16>(at)), ledger[at]) << std::hex << at;
}

} // namespace
