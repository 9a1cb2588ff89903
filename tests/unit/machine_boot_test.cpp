// Boot steps that need no other module, the reset for a chained program, program chaining's
// name rules and the ends of the run.
#include "as_nobody.h"
#include "file_size_limit.h"
#include "host_files.h"
#include "logged_writes.h"
#include "machine_boot.h"
#include "process_state.h"
#include "program_chain.h"
#include "settings.h"
#include "temp_folder.h"

#include "dos.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// The memory dump is whole or absent, or the line says what stays under its name: a dump cut
// by a full disk leaves nothing, not even the earlier run's; another user's earlier dump in a
// sticky folder, which cannot be written or removed, stays and the line says so; the user's own
// dump in a folder they cannot write is written in place, as private as it was, and one that the
// file-size limit refuses stays whole. A dump with a second name is written in place, so that
// both show it; refused, both names keep the earlier dump whole. The cases that need
// another user run as nobody (root only).
TEST(MachineExitDeathTest, TheMemoryDumpIsWholeOrTheLineSaysWhatStays) {
    kestu_test::temp_folder t;
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    struct row {
        const char *what;
        bool root_only;
        mode_t folder_mode; // the folder is the test's user's
        bool users;         // the earlier dump is the child's own (else root's)
        mode_t file_mode;
        rlim_t limit;        // the file-size limit (0: none)
        const char *said;    // the line's reason and end
        const char *holds;   // "dump", "earlier", "none"
        bool linked = false; // the dump has a second name, keep.bin
    };
    const row rows[] = {
        {"cut by a file-size limit", false, 0777, true, 0644, 4096, "File too large", "none"},
        {"another's dump in a sticky folder", true, 01777, false, 0644, 0,
         "Permission denied; the file left by an earlier run stays", "earlier"},
        {"own dump in another's folder, over the file-size limit", true, 0755, true, 0600, 4096,
         "File too large; the file left by an earlier run stays", "earlier"},
        {"own private dump in another's folder", true, 0755, true, 0600, 0, nullptr, "dump"},
        // Written in place for its second name: when the limit refuses the new length, nothing
        // was written, and the earlier dump stays whole under both names.
        {"a dump with a second name, over the file-size limit", false, 0777, true, 0644, 4096,
         "File too large; the file left by an earlier run stays", "earlier", true},
        {"a dump with a second name", false, 0777, true, 0644, 0, nullptr, "dump", true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        if (r.root_only && geteuid() != 0) continue;
        std::filesystem::remove_all(t.path("f"));
        const std::string folder = t.make_folder("f");
        const std::string dump = t.write("f/memory.bin", "an earlier run's");
        const std::string other = folder + "/keep.bin";
        if (r.linked) {
            ASSERT_EQ(link(dump.c_str(), other.c_str()), 0);
        }
        ASSERT_TRUE(kestu_test::file_owned(dump, r.users, r.file_mode));
        ASSERT_EQ(chmod(folder.c_str(), r.folder_mode), 0);
        dos_memory[0xFFFFF] = 0x5A;
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            setenv("KESTU_DUMP_MEMORY", dump.c_str(), 1);
            kestu_test::file_size_limit limit(r.limit != 0 ? r.limit : RLIM_INFINITY);
            machine_exit(0);
            return 1;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.err,
                  r.said ? "kestu: cannot write " + dump +
                               ", the memory dump that KESTU_DUMP_MEMORY names: " + r.said + "\n"
                         : "");
        const std::string holds = r.holds;
        if (holds == "none") {
            EXPECT_FALSE(std::filesystem::exists(dump));
        } else {
            const std::string bytes = kestu_test::read_file(dump);
            if (holds == "earlier") {
                EXPECT_EQ(bytes, "an earlier run's");
            }
            if (holds == "dump") {
                ASSERT_EQ(bytes.size(), 0x100000u);
                EXPECT_EQ(static_cast<u8>(bytes[0xFFFFF]), 0x5A);
            }
            struct stat st {};
            ASSERT_EQ(stat(dump.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, r.file_mode);
        }
        if (r.linked) {
            const std::string kept = kestu_test::read_file(other);
            EXPECT_EQ(kept == "an earlier run's", holds != "dump");
            EXPECT_EQ(kept.size(), holds == "dump" ? 0x100000u : 16u);
        }
        ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    }
}

} // namespace

namespace {

// The dump is on the disk before the program ends: its data before its rename, its name after,
// with its folder; a flush that fails is said. A FIFO under its name that no program reads is
// said at once, and the program ends as ever.
TEST(MachineExitDeathTest, TheMemoryDumpIsOnTheDiskOrSaidBeforeTheProgramEnds) {
    kestu_test::temp_folder t;
    const std::string dump = t.path("memory.bin");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        EXPECT_EXIT(
            {
                setenv("KESTU_DUMP_MEMORY", dump.c_str(), 1);
                host_writes = kestu_test::logged_writes();
                kestu_test::folder_flush_fails = fails;
                machine_exit(0);
            },
            testing::ExitedWithCode(0),
            "^\\[file flushed\\]\n\\[renamed memory.bin\\]\n\\[folder flushed\\]\n" +
                (fails ? std::string("kestu: cannot flush the name of .*/memory.bin, the memory "
                                     "dump that KESTU_DUMP_MEMORY names, to the disk: "
                                     "Input/output error\n")
                       : std::string()) +
                "$");
    }
    EXPECT_EQ(kestu_test::read_file(dump).size(), 0x100000u);

    const std::string fifo = t.path("fifo.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            setenv("KESTU_DUMP_MEMORY", fifo.c_str(), 1);
            machine_exit(0);
        },
        testing::ExitedWithCode(0),
        "^kestu: cannot write .*/fifo.bin, the memory dump that KESTU_DUMP_MEMORY names: no "
        "program reads the FIFO\n$");
}

} // namespace
