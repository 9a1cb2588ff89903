// Spawn and exec on the emulated DOS: a child DOS program (DOSEXIT.EXE, which exits with 42) run
// by crt_execv returns its exit code; the failures that leave the program running.
#include "../unit/pc_fixture.h"

#include "crt_data.h"
#include "crt_exec.h"
#include "crt_start.h"
#include "dispatch.h"
#include "exe_load.h"
#include "game_flow.h"
#include "machine_boot.h"

#include <string>
#include <vector>

namespace {

constexpr u16 OUTER_SEGMENT = 0x1234, OUTER_OFFSET = 0x5678;

// program_main stand-in: returns to the test through the call trail with the run-time set up.
u32 main_returns_to_test() {
    cpu_pop16();
    cpu_pop16();
    cpu_far_call(OUTER_SEGMENT, OUTER_OFFSET);
    return 0;
}

std::vector<dispatch_entry> rows;
bool fake_largest_block = false;
// With a nonzero first segment, the load tells on standard error whether the child's
// environment block (PSP:002Ch) lies in first..last.
u16 watched_first = 0, watched_last = 0;
// With a nonzero value, growing the block at watched_first fails with this DOS error.
u16 growth_error = 0;

void int21_for_exec() {
    // With the flag: DOS answers the largest-block request without error 7, as the walk's
    // bound has to cope with a DOS that never reports a broken chain.
    if (growth_error != 0 && cpu_ah() == 0x4A && cpu.ES == watched_first && cpu.BX == 0xFFFF) {
        cpu.AX = growth_error;
        cpu_set_carry(1);
        return;
    }
    if (fake_largest_block && cpu_ah() == 0x48 && cpu.BX == 0xFFFF) {
        cpu.AX = 8;
        cpu.BX = 0;
        cpu_set_carry(1);
        return;
    }
    // The load of 4B03h as the platform's DOS does it, without the sound-driver check that
    // dos_exec makes first (the sound module is not built: its check is a placeholder).
    if (cpu.AX == 0x4B03) {
        if (watched_first != 0) {
            const u16 environment = mem_read16(DOS_PSP_SEGMENT, 0x2C);
            std::fprintf(stderr, "environment %s the watched block\n",
                         environment >= watched_first && environment <= watched_last ? "in"
                                                                                     : "outside");
        }
        char name[128];
        mem_read_string(cpu.DS, cpu.DX, name, sizeof name);
        const int result = dos_load_overlay(name, mem_read16(cpu.ES, cpu.BX),
                                            mem_read16(cpu.ES, static_cast<u16>(cpu.BX + 2)));
        cpu.AX = static_cast<u16>(result);
        cpu_set_carry(result != 0);
        return;
    }
    dos_int21();
}

class CrtExec : public pc_test::pc {
  protected:
    void (*saved_int21)() = nullptr;
    int (*saved_driver)(u16, u16) = nullptr;

    void SetUp() override {
        pc::SetUp();
        fake_largest_block = false;
        watched_first = watched_last = 0;
        growth_error = 0;
        saved_int21 = crt_int21;
        crt_int21 = int21_for_exec;
        saved_driver = dispatch_sound_driver_hook;
        dispatch_sound_driver_hook = [](u16, u16) { return 0; };
        machine_reset_vectors();
        rows.assign(dispatch_entries, dispatch_entries + dispatch_entry_count);
        for (auto &r : rows)
            if (r.overlay == 0 && r.segment + RESIDENT_SEGMENT == PROGRAM_MAIN_SEGMENT &&
                r.offset == PROGRAM_MAIN_OFFSET)
                r.thunk = main_returns_to_test;
        dispatch_build_from(rows.data(), static_cast<i32>(rows.size()), nullptr, 0);
        glue_poll_hook = [] { glue_poll_counter = 32; };
        call_trail.depth = 0;
        call_trail.unwind_target = -1;
        ASSERT_EQ(exe_load_builtin_data(), 0);
        ds_write16(0x27D7, DATA_SEGMENT);
        ds_write16(0x2B34, CRT_CODE_SEGMENT);
        const std::string copy = "cp '" KESTU_TEST_DOS_DIR "/DOSEXIT.EXE' '" + folder + "/'";
        ASSERT_EQ(std::system(copy.c_str()), 0);
        // The game program's start-up, up to its main.
        cpu.DS = cpu.ES = DOS_PSP_SEGMENT;
        cpu.SS = 0x26F5;
        cpu.SP = 0x4096;
        call_trail_record(OUTER_SEGMENT, OUTER_OFFSET);
        crt_start();
        call_trail_returned();
        cpu.DS = cpu.SS = DATA_SEGMENT;
    }
    void TearDown() override {
        crt_int21 = saved_int21;
        dispatch_sound_driver_hook = saved_driver;
        pc::TearDown();
    }
    static void mcb(u16 segment, u8 type, u16 owner, u16 size) {
        mem_write8(segment, 0, type);
        mem_write16(segment, 1, owner);
        mem_write16(segment, 3, size);
    }
    // Splits the free memory after the program into: a free block of first_size (the walk's last
    // free one: a block of another program follows), a free block of 400h paragraphs, another
    // program's block, a free block of 2 paragraphs (claimed last, too small for any environment)
    // and another program's block up to the end. Gives the first block's segment.
    static u16 split_free_memory(u16 first_size) {
        const u16 a = static_cast<u16>(DOS_PSP_SEGMENT + mcb_size(DOS_PSP_SEGMENT - 1));
        const u16 end = static_cast<u16>(a + 1 + mcb_size(a)); // past the last block
        EXPECT_EQ(mcb_type(a), 'Z');
        EXPECT_EQ(mcb_owner(a), 0);
        const u16 x = static_cast<u16>(a + 1 + first_size);
        const u16 b = static_cast<u16>(x + 1 + 0x10);
        const u16 y = static_cast<u16>(b + 1 + 0x400);
        const u16 c = static_cast<u16>(y + 1 + 0x10);
        const u16 z = static_cast<u16>(c + 1 + 2);
        mcb(a, 'M', 0, first_size);
        mcb(x, 'M', OTHER_PROGRAM, 0x10);
        mcb(b, 'M', 0, 0x400);
        mcb(y, 'M', OTHER_PROGRAM, 0x10);
        mcb(c, 'M', 0, 2);
        mcb(z, 'Z', OTHER_PROGRAM, static_cast<u16>(end - z - 1));
        return static_cast<u16>(a + 1);
    }
    static constexpr u16 OTHER_PROGRAM = 0x0008;

    // argv = {path, args..., 0} built at 9000h; the path at 9100h.
    static u16 arguments(const std::string &path, const std::vector<std::string> &args) {
        u16 text = 0x9100;
        std::vector<std::string> all = {path};
        all.insert(all.end(), args.begin(), args.end());
        for (std::size_t i = 0; i < all.size(); ++i) {
            ds_write16(static_cast<u16>(0x9000 + 2 * i), text);
            mem_write_block(DATA_SEGMENT, text, all[i].c_str(),
                            static_cast<u32>(all[i].size() + 1));
            text = static_cast<u16>(text + all[i].size() + 1);
        }
        ds_write16(static_cast<u16>(0x9000 + 2 * all.size()), 0);
        return 0x9000;
    }
};

TEST_F(CrtExec, ChildProgramRunsAndItsExitCodeEndsTheRun) {
    const u16 argv = arguments("DOSEXIT.EXE", {"one", "two"});
    EXPECT_EXIT(crt_execv(ds_read16(argv), argv), ::testing::ExitedWithCode(42), "");
}

TEST_F(CrtExec, NameWithoutExtensionFindsTheExe) {
    const u16 argv = arguments("DOSEXIT", {});
    EXPECT_EXIT(crt_execv(ds_read16(argv), argv), ::testing::ExitedWithCode(42), "");
}

TEST_F(CrtExec, EnvironmentGoesToTheWalksLastFreeBlockWhenTheLastClaimedIsTooSmall) {
    // The last block claimed is too small; the block of the walk's last free control block
    // (noted at DS:2B08h) takes the environment, not the other large block claimed before.
    const u16 noted = split_free_memory(0x400);
    watched_first = noted;
    watched_last = static_cast<u16>(noted + 0x400 - 1);
    const u16 argv = arguments("DOSEXIT.EXE", {});
    EXPECT_EXIT(
        {
            crt_execv(ds_read16(argv), argv);
            std::fprintf(stderr, "returned with errno %d\n", crt_errno());
            std::exit(1);
        },
        ::testing::ExitedWithCode(42), "environment in the watched block");
}

TEST_F(CrtExec, WalksLastFreeBlockThatCannotTakeTheEnvironmentFailsTheSpawn) {
    // Too small for the environment (DOS error 8), then a growth that DOS refuses with error 9.
    const u16 noted = split_free_memory(2);
    const u16 argv = arguments("DOSEXIT.EXE", {});
    for (const u16 error : {8, 9}) {
        SCOPED_TRACE(error);
        if (error != 8) {
            watched_first = noted;
            growth_error = error;
        }
        EXPECT_EQ(crt_execv(ds_read16(argv), argv), 0xFFFF);
        EXPECT_EQ(crt_dos_error(), error);
        EXPECT_EQ(ds_read16(EXEC_LAST_FREE_MCB), noted - 1);
        // The program goes on: its blocks are its own and the claimed ones are free again.
        EXPECT_EQ(mcb_owner(DOS_PSP_SEGMENT - 1), DOS_PSP_SEGMENT);
        EXPECT_EQ(mcb_owner(noted - 1), 0);
        EXPECT_EQ(mcb_size(noted - 1), 2);
    }
}

TEST_F(CrtExec, LoadThatFailsAfterTheProgramIsFreedEndsWithItsMessage) {
    // A COM program: the platform loads only MZ files this way (error 11, invalid format).
    write_file("PLAIN.COM", std::string("\xB8\x00\x4C\xCD\x21", 5));
    const u16 argv = arguments("PLAIN.COM", {});
    EXPECT_EXIT(
        {
            dup2(2, 1);
            crt_execv(ds_read16(argv), argv);
        },
        ::testing::ExitedWithCode(255), "run-time error R6006\r\n- invalid format on exec");
}

TEST_F(CrtExec, MissingProgramReturnsWithNotFound) {
    const u16 argv = arguments("NOSUCH.EXE", {});
    EXPECT_EQ(crt_execv(ds_read16(argv), argv), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
}

TEST_F(CrtExec, TailOfTheDosLimitFailsTheSpawn) {
    const u16 argv = arguments("DOSEXIT.EXE", {std::string(124, 'a')});
    const u16 block = 0x9400, copy = 0x9402, tail = 0x9500;
    EXPECT_NE(crt_spawn_build_blocks(argv, 0, block, copy, tail, ds_read16(argv), 0), 0xFFFF);
    EXPECT_EQ(ds_read8(tail), 125);
    EXPECT_EQ(ds_read8(tail + 1), ' ');
    EXPECT_EQ(ds_read8(tail + 126), '\r');
    const u16 longer = arguments("DOSEXIT.EXE", {std::string(125, 'a')});
    EXPECT_EQ(crt_spawn_build_blocks(longer, 0, block, copy, tail, ds_read16(longer), 0), 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_E2BIG);
}

TEST_F(CrtExec, OverLongPathIsRefusedBeforeAnythingIsFreed) {
    const std::string path = "C:\\" + std::string(140, 'p') + ".EXE";
    mem_write_block(DATA_SEGMENT, 0x9100, path.c_str(), static_cast<u32>(path.size() + 1));
    const u16 program_top = mem_read16(DOS_PSP_SEGMENT, 2);
    const u16 result = crt_dos_exec(0, 0x9100, static_cast<u16>(path.size() + 1), 0x9500, 0x9600,
                                    16, 16, 0, 0x100, 0, 0, 2);
    EXPECT_EQ(result, 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOENT);
    EXPECT_EQ(mem_read16(DOS_PSP_SEGMENT, 2), program_top);
    EXPECT_EQ(mcb_owner(DOS_PSP_SEGMENT - 1), DOS_PSP_SEGMENT);
}

TEST_F(CrtExec, BrokenMemoryChainFailsWithErrorSeven) {
    fake_largest_block = true;
    // The block after the program's own: a signature that is neither M nor Z.
    const u16 after = static_cast<u16>(DOS_PSP_SEGMENT + mcb_size(DOS_PSP_SEGMENT - 1));
    mem_write8(after, 0, 'X');
    const u16 result = crt_dos_exec(0, 0x9100, 2, 0x9500, 0x9600, 16, 16, 0, 0x100, 0, 0, 2);
    EXPECT_EQ(result, 0xFFFF);
    EXPECT_EQ(crt_errno(), CRT_ENOMEM);
    EXPECT_EQ(crt_dos_error(), 7);
}

} // namespace
