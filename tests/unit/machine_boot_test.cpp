// Boot steps that need no other module, the reset for a chained program, program chaining's
// name rules and the ends of the run.
#include "machine_boot.h"
#include "process_state.h"
#include "program_chain.h"
#include "settings.h"
#include "temp_folder.h"

#include "dos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

TEST(MachineBoot, VectorsAndBiosData) {
    std::memset(dos_memory, 0xCC, sizeof dos_memory);
    machine_reset_vectors();
    machine_setup_bios_data();
    EXPECT_EQ(mem_read_far(0, 0), far_make(0xF000, 0));
    EXPECT_EQ(mem_read_far(0, 4 * 0x21), far_make(0xF000, 0x21));
    EXPECT_EQ(mem_read_far(0, 4 * 0xFF), far_make(0xF000, 0xFF));
    EXPECT_EQ(mem_read_far(0, 4 * 0x67), far_make(0x0070, 0x0067));
    EXPECT_EQ(mem_read16(0x40, 0x10), 0x0026);
    EXPECT_EQ(mem_read16(0x40, 0x13), 640);
    EXPECT_EQ(mem_read16(0x40, 0x1A), 0x001E);
    EXPECT_EQ(mem_read16(0x40, 0x1C), 0x001E);
    EXPECT_EQ(mem_read16(0x40, 0x80), 0x001E);
    EXPECT_EQ(mem_read16(0x40, 0x82), 0x003E);
    EXPECT_EQ(mem_read8(0x40, 0x49), 3);
    EXPECT_EQ(mem_read16(0x40, 0x63), 0x03D4);
    EXPECT_EQ(mem_read8(0x40, 0x84), 24);
}

TEST(MachineBoot, TickCountAtBoot) {
    EXPECT_EQ(machine_boot_tick_count(true, 12, 30, 0), 0u);
    EXPECT_EQ(machine_boot_tick_count(false, 0, 0, 0), 0u);
    EXPECT_EQ(machine_boot_tick_count(false, 0, 0, 1), 18u);         // 1193182 / 65536
    EXPECT_EQ(machine_boot_tick_count(false, 23, 59, 59), 1573024u); // 86399 s
}

TEST(MachineBoot, OpeningWanted) {
    const struct {
        const char *opening, *script, *ai_trial;
        bool wanted;
    } rows[] = {
        {nullptr, nullptr, nullptr, true},
        {nullptr, "s.txt", nullptr, false},
        {"1", "s.txt", nullptr, true},
        {"0", nullptr, nullptr, false},
        {"", "s.txt", nullptr, false},
        {"1", nullptr, "3", false},
        {nullptr, nullptr, "0", true},
        // Not a number: the default, as when unset.
        {"yes", nullptr, nullptr, true},
        {"yes", "s.txt", nullptr, false},
        {"1x", "s.txt", nullptr, false},
        {nullptr, nullptr, "1x", true},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(machine_opening_wanted(row.opening, row.script, row.ai_trial), row.wanted)
            << "opening=" << (row.opening ? row.opening : "-")
            << " script=" << (row.script ? row.script : "-")
            << " trial=" << (row.ai_trial ? row.ai_trial : "-");
    }
}

TEST(MachineBoot, ResetForAChainedProgram) {
    std::memset(dos_memory, 0xCC, sizeof dos_memory);
    cpu.AX = 0x1234;
    cpu.SS = 0x2000;
    call_trail.depth = 5;
    call_trail.unwind_target = 2;
    const std::string long_line(200, 'a');
    machine_reset_for_program(long_line.c_str());
    EXPECT_EQ(mem_read_far(0, 4 * 0x10), far_make(0xF000, 0x10));
    EXPECT_EQ(dos_memory[0x0FEF], 0xCC) << "the environment below stays";
    EXPECT_EQ(dos_memory[0x0FF0], 0);
    EXPECT_EQ(dos_memory[0x8FFFF], 0);
    EXPECT_EQ(dos_memory[0x90000], 0xCC) << "the EMS page frame stays";
    EXPECT_EQ(dos_memory[0xB0000], 0xCC) << "the overlays stay";
    EXPECT_EQ(std::strlen(dos_command_line), 127u);
    EXPECT_EQ(cpu.AX, 0);
    EXPECT_EQ(cpu.SS, 0);
    EXPECT_EQ(cpu.DS, 0x0100);
    EXPECT_EQ(cpu.ES, 0x0100);
    EXPECT_EQ(cpu_flags(), 0x0202);
    EXPECT_EQ(cpu.irq_countdown, 2000);
    EXPECT_EQ(call_trail.depth, 0);
    EXPECT_EQ(call_trail.unwind_target, -1);
}

TEST(ProgramChain, NamesOfCommandLines) {
    const struct {
        const char *line, *name, *arguments;
    } rows[] = {
        {"opening -g", "opening", "-g"},
        {"C:\\NORVAST\\OSTRELL.EXE  /P:C:\\X", "ostrell", "/P:C:\\X"},
        {"games/norvast/Closing.exe", "closing", ""},
        {"  ostrell.exe", "ostrell", ""},
        {"my.prog.exe a b", "my.prog", "a b"},
        {"", "", ""},
    };
    for (const auto &row : rows) {
        char name[64], arguments[64];
        const int named =
            program_chain_parse(row.line, name, sizeof name, arguments, sizeof arguments);
        EXPECT_STREQ(name, row.name) << row.line;
        EXPECT_STREQ(arguments, row.arguments) << row.line;
        EXPECT_EQ(named, row.name[0] != '\0') << row.line;
    }
}

TEST(ProgramChain, OtherProgramsAreNotRun) {
    testing::internal::CaptureStderr();
    setenv("KESTU_TRACE_PROGRAMS", "1", 1);
    machine_chain_program("INSTALL.EXE /q");
    machine_chain_program("");
    unsetenv("KESTU_TRACE_PROGRAMS");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(ProgramChainDeathTest, GameProgramMissing) {
    kestu_test::temp_folder t;
    kestu_test::kept_values as_found;
    as_found.set_folders(t.root);
    as_found.set_environment("KESTU_TRACE_PROGRAMS", "1");
    EXPECT_EXIT(machine_chain_program("OSTRELL.EXE -x"), testing::ExitedWithCode(1),
                "kestu: running OSTRELL.EXE -x\nkestu: OSTRELL.EXE not found in the game folder " +
                    t.root +
                    ", where the game's DOS program is looked for: No such file or directory\n");
}

TEST(ProgramChainDeathTest, StopAtGame) {
    setenv("KESTU_STOP_AT_GAME", "1", 1);
    // The frame log's last frame follows the message; its exit status belongs to the trace.
    EXPECT_EXIT(
        machine_chain_program("ostrell /P"), [](int) { return true; },
        "kestu: chains to ostrell /P\n");
    EXPECT_EXIT(
        machine_chain_program("ostrell"), [](int) { return true; }, "kestu: chains to ostrell\n");
    unsetenv("KESTU_STOP_AT_GAME");
}

TEST(MachineExitDeathTest, StopPrintsTheInnermost40Calls) {
    EXPECT_EXIT(
        {
            cpu.AX = 0x1111;
            cpu.SS = 0x2222;
            call_trail.depth = 100;
            for (int i = 0; i < 100; ++i) call_trail.entries[i] = 0x0E2D0000u + static_cast<u32>(i);
            machine_stop();
        },
        testing::ExitedWithCode(255),
        "kestu: stopped \\(ax=1111 .*ss=2222\\)\ncalls in progress \\(return addresses, innermost "
        "first\\):\n  0e2d:0063\n(  0e2d:00[0-9a-f][0-9a-f]\n){38}  0e2d:003c\n$");
    EXPECT_EXIT(
        {
            call_trail.depth = 0;
            machine_stop();
        },
        testing::ExitedWithCode(255), "\\)\ncalls in progress .*:\n$");
}

TEST(MachineExitDeathTest, TraceExitAndMemoryDump) {
    kestu_test::temp_folder t;
    const std::string dump = t.path("memory.bin");
    EXPECT_EXIT(
        {
            setenv("KESTU_TRACE_EXIT", "1", 1);
            setenv("KESTU_DUMP_MEMORY", dump.c_str(), 1);
            dos_memory[0xFFFFF] = 0x5A;
            call_trail.depth = 1;
            call_trail.entries[0] = 0x12340056;
            machine_exit(3);
        },
        testing::ExitedWithCode(3), "calls in progress .*:\n  1234:0056\n");
    const std::string bytes = kestu_test::read_file(dump);
    ASSERT_EQ(bytes.size(), 0x100000u);
    EXPECT_EQ(static_cast<u8>(bytes[0xFFFFF]), 0x5A);
    // Status 0 prints no calls.
    EXPECT_EXIT(
        {
            setenv("KESTU_TRACE_EXIT", "1", 1);
            call_trail.depth = 1;
            machine_exit(0);
        },
        testing::ExitedWithCode(0), "^$");
}

} // namespace
