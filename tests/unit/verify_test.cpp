// The verifier on C twins of small x86 routines: agreement, each kind of difference with its
// message, the x86 outcome winning, the DOS call journal, the EMS undo logs, the cadence and
// the summary.
#include "dispatch.h"
#include "dos_journal.h"
#include "ems_undo.h"
#include "glue_verify_toys.h"
#include "interp.h"
#include "pc_fixture.h"
#include "sound_chips.h"
#include "verify.h"
#include "verify_toys.h"

#include <string>

// The toy routines' dispatch entries and their count, which SetUp puts in place of the program's
// own table.
extern const dispatch_entry verify_test_dispatch_entries[];
extern const i32 verify_test_dispatch_entry_count;

namespace {

// A stack of the tests' own. SP starts at 0x1000, and the memory message below names 0ffc as SP at
// the call, four bytes lower.
constexpr u16 STACK_SEG = 0x5000;
constexpr u16 STACK_TOP = 0x1000;

// The flag sets of the toy routines, listed so that SetUp can put each back to the same start for
// every test and have as_found restore it later.
glue_flag_set *const toy_flags[] = {&glue_flags_vt_agree, &glue_flags_vt_ax,  &glue_flags_vt_memory,
                                    &glue_flags_vt_port,  &glue_flags_vt_dos, &glue_flags_vt_read,
                                    &glue_flags_vt_write, &glue_flags_vt_ems, &glue_flags_vt_byte,
                                    &glue_flags_vt_nested};

// A call_vt_ function goes through the glue hook to verify_run. That runs the x86 routine with
// interp_run, puts the machine back as it was at the call, runs the C version and compares the two
// outcomes. If they agree the C run's machine stays; if not, a line goes to the standard error
// stream and the x86 run's machine is put back. vt_log records what the C side saw, which is how
// the tests look inside the second run.
class Verify : public pc_test::pc {
  protected:
    // Holds the dispatch table found at the start. It is filled just before the toy table is built
    // and emptied in TearDown, so its lifetime marks the span in which the toy table may be used.
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        pc::SetUp();
        // Interrupt n has its vector at address n * 4: offset n first, then the BIOS segment.
        // Interrupt 21h, for example, has 0x0021 at 0x84 and the segment at 0x86.
        for (int n = 0; n < 256; ++n) {
            if (n == 0x67) continue; // the EMS driver's entry, set by ems_boot
            mem_write16(0, static_cast<u16>(n * 4), static_cast<u16>(n));
            mem_write16(0, static_cast<u16>(n * 4 + 2), BIOS_SEGMENT);
        }
        // Without the x86 code there is nothing to compare, so a missing or empty image ends the
        // set-up here as a failure.
        ASSERT_TRUE(load_image());
        dispatch_as_found.emplace();
        dispatch_build_from(verify_test_dispatch_entries, verify_test_dispatch_entry_count, nullptr,
                            0);
        // The hooks are saved before the reset, since afterwards there would be nothing left to
        // restore.
        as_found.keep(interp_hooks);
        interp_hooks_reset();
        as_found.set(glue_interp_hook, interp_run);
        as_found.set(glue_verify_hook, verify_run);
        glue_poll_counter = 1 << 30; // no C poll in these tests
        for (glue_flag_set *f : toy_flags) as_found.set(*f, {-1, -1, -1, 0});
        // Turns the comparison on for every function. The two variables after it are cleared so
        // that the settings of whoever runs the tests cannot change the messages expected here.
        as_found.set_switches({{"KESTU_VERIFY", "all"}});
        as_found.set_environment("KESTU_VERIFY_POLLS", nullptr);
        as_found.set_environment("KESTU_JOURNAL_DEBUG", nullptr);
        // Drops the call counts of earlier tests; the messages quote them, so each test must start
        // again from call 1.
        verify_forget();
        opl_reset();
        vt_log = {};
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        cpu.DS = DATA_SEGMENT;
    }
    // The journal is stopped first, in case a test ended with it still recording or replaying. The
    // dispatch table goes back before the base class takes the machine down.
    void TearDown() override {
        dos_journal_stop();
        glue_poll_counter = 0;
        dispatch_as_found.reset();
        pc::TearDown();
    }

    // Reads at most 0x1000 bytes to offset 0 of the code segment, not to 100h where DOS would load
    // a COM file. Returns false if the file cannot be opened or is empty.
    static bool load_image() {
        const std::string path = std::string(KESTU_TEST_DOS_DIR) + "/VERIFY_TOYS.COM";
        std::FILE *f = std::fopen(path.c_str(), "rb");
        if (!f) return false;
        const std::size_t n = std::fread(dos_memory + mem_linear(VT_CODE_SEGMENT, 0), 1, 0x1000, f);
        std::fclose(f);
        return n > 0;
    }

    // Finds a function's counts by name, or gives null if the verifier has no record of it. The
    // pointer leads into the verifier's own table, so it is looked up again after further calls.
    static const verify_record *record(const char *name) {
        for (i32 i = 0; i < verify_record_count(); ++i) {
            if (std::strcmp(verify_records()[i].name, name) == 0) return &verify_records()[i];
        }
        return nullptr;
    }

    // Runs fn with the standard error stream captured; returns what was written.
    template <typename F> static std::string stderr_of(F fn) {
        // GoogleTest allows one capture of the stream at a time, so fn must not call stderr_of
        // itself.
        testing::internal::CaptureStderr();
        fn();
        return testing::internal::GetCapturedStderr();
    }

    // EMS function 43h: a handle with `pages` pages.
    static u16 ems_allocate(u16 pages) {
        // The page count goes in BX and the handle comes back in DX; AH is 0 on success. AX, BX
        // and DX are overwritten, so call it before setting registers for the routine under test.
        cpu.AX = 0x4300;
        cpu.BX = pages;
        ems_interrupt();
        EXPECT_EQ(cpu_ah(), 0);
        return cpu.DX;
    }
};

TEST_F(Verify, AgreeingPairIsSilentAndTheCRunStands) {
    u16 result = 0;
    const std::string err = stderr_of([&] { result = call_vt_agree(5); });
    EXPECT_EQ(err, "") << "scratch words below SP and BX differ, which is not reported";
    EXPECT_EQ(result, 11);
    // The routine adds its argument to VT_SUM. Had the C run started from the memory the x86 run
    // left, the sum would be 10.
    EXPECT_EQ(mem_read16(VT_DATA_SEGMENT, VT_SUM), 5) << "the C run started from the snapshot";
    EXPECT_EQ(cpu.BX, 0x2222) << "the C run's registers stand";
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(vt_log.calls, 1);
    // The name is set while the C side runs and is null again once the comparison is over.
    EXPECT_STREQ(vt_log.compared, "vt_agree");
    EXPECT_EQ(verify_compared_name(), nullptr);
    EXPECT_EQ(verify_nesting, 0);
    const verify_record *r = record("vt_agree");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->calls, 1);
    EXPECT_EQ(r->verified, 1);
    EXPECT_EQ(r->differing, 0);
    EXPECT_EQ(verify_total_compared, 1);
    EXPECT_EQ(verify_total_differing, 0);
}

// In each message the x86 value stands left of != and the C value right. The check after each call
// looks at the machine itself, because a correct message alone would not show whose outcome was
// kept.
TEST_F(Verify, EachDifferenceHasItsMessageAndTheX86OutcomeWins) {
    write_file("A.TXT", "a");
    write_file("B.TXT", "b");
    struct row {
        const char *name;
        std::function<void()> call;
        const char *message;
        std::function<void()> check; // the machine after the call
    } rows[] = {
        {"ax", [] { call_vt_ax(5); }, "verify vt_ax (call 1, 1 differing): a.w 0006 != 0007\n",
         [] { EXPECT_EQ(cpu.AX, 6); }},
        {"memory", [] { call_vt_memory(); },
         "verify vt_memory (call 1, 1 differing): memory 30010 (SS:0010, SP at the call 0ffc): "
         "11 != 22\n",
         [] { EXPECT_EQ(mem_read8(VT_DATA_SEGMENT, VT_BYTE), 0x11); }},
        {"port", [] { call_vt_port(); },
         "verify vt_port (call 1, 1 differing): port writes (1, 1) differ at 0: 388<-01 != "
         "389<-01\n",
         [] {
             // Both runs must start with the same sound chip. The x86 run selected register 1, so
             // an index of 0 here shows that the chip was put back before the C run.
             EXPECT_EQ(vt_log.opl_index_at_start, 0) << "the C run saw the chip as at the call";
             EXPECT_EQ(opl_index, 1) << "the x86 run's chip stands";
             EXPECT_EQ(opl_registers[0], 0) << "the C run's register write is undone";
         }},
        {"dos", [] { call_vt_dos(); }, "verify vt_dos (call 1, 1 differing): DOS call 1 differs\n",
         [] {
             // The C run's first DOS call does not match the recorded one, so it is not carried
             // out: it fails with carry set and AX 1. The x86 run's open succeeded with 5, the
             // first handle after the five standard ones.
             EXPECT_EQ(vt_log.dos_ax, 1) << "the C run's open failed as an invalid function";
             EXPECT_EQ(vt_log.dos_carry, 1);
             EXPECT_EQ(cpu.AX, 5) << "the x86 run's handle";
         }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        // The counts are cleared for each row, so every message can say call 1, 1 differing.
        verify_forget();
        opl_reset();
        cpu.SP = STACK_TOP;
        EXPECT_EQ(stderr_of(r.call), r.message);
        r.check();
        EXPECT_EQ(cpu.SP, STACK_TOP);
        EXPECT_EQ(verify_nesting, 0);
    }
}

// A difference does not take the function out of the comparison, and the counts run on. The x86
// side adds 1 and the C side 2, so 9 gives 000a and 000b.
TEST_F(Verify, ADifferingFunctionIsComparedAgainOnItsNextCall) {
    EXPECT_NE(stderr_of([] { call_vt_ax(5); }), "");
    EXPECT_EQ(stderr_of([] { call_vt_ax(9); }),
              "verify vt_ax (call 2, 2 differing): a.w 000a != 000b\n");
    const verify_record *r = record("vt_ax");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->verified, 2);
    EXPECT_EQ(r->differing, 2);
}

TEST_F(Verify, ByteResultComparesAlOnly) {
    EXPECT_EQ(stderr_of([] { EXPECT_EQ(call_vt_byte(0x41), 0x42); }), "");
    EXPECT_EQ(cpu.AX, 0xFF42) << "AH differs and the C run stands";
}

// Both sides start at 2000; the C version polls once and the x86 routine twice. That is ignored by
// default, and with the variable set it is a difference like any other: 07ce is 1998 and 07cf is
// 1999.
TEST_F(Verify, PollCountIsComparedOnlyWhenAsked) {
    EXPECT_EQ(stderr_of([] { call_vt_polls(); }), "");
    EXPECT_EQ(cpu.irq_countdown, 1999) << "the C run's count stands";
    setenv("KESTU_VERIFY_POLLS", "1", 1);
    cpu.irq_countdown = 2000;
    EXPECT_EQ(stderr_of([] { call_vt_polls(); }),
              "verify vt_polls (call 2, 1 differing): irq_countdown 07ce != 07cf\n");
    EXPECT_EQ(cpu.irq_countdown, 1998) << "the x86 run's count";
}

// Only the outer call is compared. The inner vt_ax runs as C on both sides and gives 5 + 2 = 7;
// had the x86 routine reached its x86 twin, it would have got 6 and the pair would differ.
TEST_F(Verify, NestedCallsRunTheirCVersionAlone) {
    u16 result = 0;
    EXPECT_EQ(stderr_of([&] { result = call_vt_nested(5); }), "");
    EXPECT_EQ(result, 7) << "in both runs the inner vt_ax ran as C";
    EXPECT_EQ(record("vt_nested")->verified, 1);
    const verify_record *inner = record("vt_ax");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->calls, 0) << "nested calls are not counted";
}

// The journal answers the C run's read from the record of the x86 run's read. It must hand over
// all the bytes read: if it kept only the bytes that changed in memory, ABCD would be missing from
// the C run's buffer.
TEST_F(Verify, ReadLandsWholeInTheCRunsBuffer) {
    write_file("DATA.BIN", "ABCDEFGH");
    const int h = dos_open("DATA.BIN");
    ASSERT_GT(h, 0);
    // The x86 buffer already holds the first half of the file: the read does not change those
    // bytes, yet the C run's buffer needs them.
    mem_write_block(VT_DATA_SEGMENT, VT_X86_BUFFER, "ABCD", 4);
    // Set again, so that the call starts from the known stack whatever the DOS helpers left in SP.
    cpu.SP = STACK_TOP;
    u16 result = 0;
    EXPECT_EQ(stderr_of([&] { result = call_vt_read(static_cast<u16>(h)); }), "");
    // The x86 run has already read the file to its end, so a second real read would give 0. The 8
    // comes from the record.
    EXPECT_EQ(result, 8);
    char got[9] = {};
    mem_read_block(VT_DATA_SEGMENT, VT_X86_BUFFER, got, 8);
    EXPECT_STREQ(got, "ABCDEFGH");
    EXPECT_EQ(dos_read(h, 4), "") << "the file was read once, by the x86 run";
}

// Both runs ask for the write and both are told 5 bytes, but only the x86 run's request reaches
// the file. Otherwise it would hold hellohello.
TEST_F(Verify, WriteIsCarriedOutOnce) {
    const int h = dos_create("OUT.TXT");
    ASSERT_GT(h, 0);
    cpu.SP = STACK_TOP;
    EXPECT_EQ(stderr_of([&] { EXPECT_EQ(call_vt_write(static_cast<u16>(h)), 5); }), "");
    EXPECT_EQ(dos_close(h), 0);
    EXPECT_EQ(read_file("OUT.TXT"), "hello");
}

// EMS pages lie outside the memory the snapshot covers in the other tests' terms, so page writes
// are logged and undone between the runs. The toy writes its value to page 0 and leaves logical
// page 1 mapped, which shows that both contents and mapping survive the comparison.
TEST_F(Verify, EmsPagesStartEqualAndTheWinnersPagesStay) {
    const u16 h = ems_allocate(2);
    cpu.SP = STACK_TOP;
    EXPECT_EQ(stderr_of([&] { call_vt_ems(h, 0x11); }), "");
    EXPECT_EQ(vt_log.ems_page0_at_start, 0) << "the x86 run's page write was undone";
    EXPECT_EQ(ems_logical_page(h, 0)[0], 0x11);
    EXPECT_EQ(ems_physical_handle(0), h);
    EXPECT_EQ(ems_physical_logical(0), 1);
    EXPECT_EQ(ems_undo_count(0), 0) << "the logs are emptied";

    // The skew makes the C side's result one higher, 0034 against 0033, to force a difference.
    // This time the x86 run's page must be kept, on top of the 0x11 left by the first call.
    vt_log.skew = 1;
    EXPECT_EQ(stderr_of([&] { call_vt_ems(h, 0x33); }),
              "verify vt_ems (call 2, 1 differing): a.w 0033 != 0034\n");
    EXPECT_EQ(vt_log.ems_page0_at_start, 0x11);
    EXPECT_EQ(ems_logical_page(h, 0)[0], 0x33) << "the x86 run's page";
    EXPECT_EQ(ems_physical_logical(0), 1);
    // The page-write hook is taken out after the comparison, so later writes are not logged.
    EXPECT_EQ(ems_before_page_write, nullptr);
}

// After call 2000 only calls whose number is a multiple of 32 are compared, and the first such
// number is 63 * 32 = 2016. Calls in between still run and are still counted, which the sum of
// 2016 ones shows.
TEST_F(Verify, FirstTwoThousandCallsAreComparedThenOneIn32) {
    for (int i = 1; i <= 2016; ++i) {
        call_vt_agree(1);
        const i32 verified = record("vt_agree")->verified;
        if (i == 2000 || i == 2001 || i == 2015) {
            ASSERT_EQ(verified, 2000) << "call " << i;
        } else if (i == 2016) {
            ASSERT_EQ(verified, 2001) << "the 2016th, a multiple of 32, is compared";
        }
    }
    EXPECT_EQ(record("vt_agree")->calls, 2016);
    EXPECT_EQ(mem_read16(VT_DATA_SEGMENT, VT_SUM), 2016);
}

TEST_F(Verify, SummaryGoesToStderrAndIsAppendedToItsFile) {
    call_vt_agree(1);
    // Run under capture only to keep the two messages out of the test's output.
    stderr_of([] { call_vt_ax(1); });
    stderr_of([] { call_vt_ax(2); });
    const std::string file = path("summary.txt");
    // The file already has a line, so a summary that overwrote it instead of adding to it would be
    // noticed.
    write_file("summary.txt", "earlier\n");
    setenv("KESTU_VERIFY_SUMMARY", file.c_str(), 1);
    const std::string err = stderr_of(verify_summary);
    unsetenv("KESTU_VERIFY_SUMMARY");
    const std::string lines = "verified vt_agree: 1 of 1 calls, 0 differing\n"
                              "verified vt_ax: 2 of 2 calls, 2 differing\n";
    EXPECT_EQ(err, lines);
    EXPECT_EQ(read_file("summary.txt"), "earlier\n" + lines);
}

// Needs a child process, since the summary comes out while the program exits. The test calls
// std::exit and does not ask for the summary itself.
TEST_F(Verify, SummaryIsPrintedAtExit) {
    EXPECT_EXIT(
        {
            call_vt_agree(1);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "verified vt_agree: 1 of 1 calls, 0 differing");
}

// ---- The journal on its own ----------------------------------------------------------------

using pc_test::SCRATCH;
using pc_test::the;

// These tests call the journal directly, without the verifier: calls are carried out and noted
// while recording, then answered from the notes on replay. The base class supplies the DOS behind
// it.
class Journal : public pc_test::pc {
  protected:
    // Opens name through the journal; the handle, or -(error).
    static int journal_open(const char *name) {
        // DOS function 3Dh takes the name at DS:DX, here the start of the scratch segment, with AL
        // 0 for reading. On failure carry is set and AX holds the error, so error 1 comes back as
        // -1 and cannot be taken for a handle.
        put_string(0x0000, name);
        cpu.DS = SCRATCH;
        cpu.DX = 0;
        cpu.AX = 0x3D00;
        dos_journal_int21();
        return carry() ? -static_cast<int>(cpu.AX) : cpu.AX;
    }
};

TEST_F(Journal, ExtraCallFailsWithAllLaterOnes) {
    write_file("A.TXT", "abc");
    dos_journal_start_record();
    EXPECT_EQ(journal_open("A.TXT"), 5);
    dos_journal_start_replay();
    EXPECT_EQ(journal_open("A.TXT"), 5) << "answered from the record";
    EXPECT_EQ(the.opens, 1) << "no second host file";
    EXPECT_EQ(journal_open("A.TXT"), -1) << "one call more than recorded";
    EXPECT_EQ(journal_open("A.TXT"), -1) << "and every later one";
    // The failure is the number of the first call that did not fit, counted from 1, and later
    // failures do not move it. The position counts every replayed call: one answered and two
    // refused make 3.
    EXPECT_EQ(dos_journal_failure(), 2);
    EXPECT_EQ(dos_journal_position(), 3);
    dos_journal_stop();
}

// The replay asks for function 30h where an open was recorded. The message must show the present
// call's key and then the recorded ones, so that the two can be compared by eye.
TEST_F(Journal, MismatchIsDescribedUnderJournalDebug) {
    write_file("A.TXT", "abc");
    dos_journal_start_record();
    journal_open("A.TXT");
    dos_journal_start_replay();
    cpu.AX = 0x3000;
    setenv("KESTU_JOURNAL_DEBUG", "1", 1);
    const std::string err = [] {
        testing::internal::CaptureStderr();
        dos_journal_int21();
        return testing::internal::GetCapturedStderr();
    }();
    unsetenv("KESTU_JOURNAL_DEBUG");
    dos_journal_stop();
    // The last word of the expected key is worked out by the journal's own function from the same
    // registers as the recorded open, with the name still in the scratch segment, and is not
    // written here as a constant.
    u16 key[6];
    cpu.AX = 0x3D00;
    cpu.DS = SCRATCH;
    cpu.DX = 0;
    dos_journal_key(key);
    char rec[64];
    std::snprintf(rec, sizeof rec, "  rec 0: 3d00 0000 0000 0000 0000 %04x\n", key[5]);
    EXPECT_EQ(err, "journal 0 of 1: now 3000 0000 0000 0000 0000 0000\n" + std::string(rec));
}

// Once stopped, the journal keeps nothing and answers nothing. Two opens of one file reach DOS and
// get two handles, 5 and 6, since neither is closed.
TEST_F(Journal, PassesStraightThroughOutsideAComparison) {
    write_file("A.TXT", "abc");
    dos_journal_start_record();
    dos_journal_stop();
    EXPECT_EQ(journal_open("A.TXT"), 5);
    EXPECT_EQ(journal_open("A.TXT"), 6);
    EXPECT_EQ(dos_journal_record_count(), 0);
}

// A C side that consults host settings its x86 code knows nothing of (an AI strategy) waives
// the comparison: no difference is reported and the C outcome stands.
TEST_F(Verify, AWaivedComparisonLetsTheCOutcomeStand) {
    constexpr u16 CELL = 0x0100;
    // The two sides are given to verify_run directly, so no toy routine or dispatch entry is
    // needed. They differ both in memory and in the result, and the number 1 or 2 tells which
    // side's outcome was kept.
    const entry_thunk x86_side = [] {
        ds_write16(CELL, 1);
        return u32{1};
    };
    const entry_thunk c_side = [] {
        ds_write16(CELL, 2);
        verify_waive();
        return u32{2};
    };
    const entry_thunk c_side_plain = [] {
        ds_write16(CELL, 2);
        return u32{2};
    };
    u32 result = 0;
    // The waiver is given from within the C side, after its write. It must still keep the 2 in
    // memory as well as the 2 returned, and leave the count of differences at 0.
    std::string err = stderr_of([&] { result = verify_run("waived", x86_side, c_side); });
    EXPECT_EQ(err, "");
    EXPECT_EQ(result, 2u);
    EXPECT_EQ(ds_read16(CELL), 2);
    EXPECT_EQ(verify_total_differing, 0);
    EXPECT_EQ(verify_nesting, 0);
    EXPECT_EQ(verify_compared_name(), nullptr);

    // The same pair without the waiver differs, and the x86 outcome wins.
    err = stderr_of([&] { result = verify_run("not_waived", x86_side, c_side_plain); });
    EXPECT_NE(err, "");
    EXPECT_EQ(result, 1u);
    EXPECT_EQ(ds_read16(CELL), 1);
    EXPECT_EQ(verify_total_differing, 1);

    verify_waive(); // outside a comparison: nothing
    EXPECT_EQ(verify_nesting, 0);
}

} // namespace
