// The generated glue of the toy catalogue (glue_test_catalogue.txt): push layouts, results,
// routing by KESTU_ORIGINAL and KESTU_VERIFY, the poll cadence, and the list syntax.
#include "dispatch.h"
#include "glue_glue_toys.h"
#include "interp.h"
#include "poll.h"
#include "process_state.h"
#include "verify.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern const dispatch_entry test_dispatch_entries[];
extern const i32 test_dispatch_entry_count;

namespace {

// Every expected SP below is reckoned from SS:SP = 2000:1000, which SetUp loads. Pushes go
// downward, so the nine words of a toy_mix call leave SP at 0FEEh.
constexpr u16 STACK_SEG = 0x2000;
constexpr u16 STACK_TOP = 0x1000;

// What the stand-ins saw.
struct seam_log_record {
    // Counts runs of the poll hook, not passages through the glue: most passages only use up the
    // counter.
    int polls;
    std::vector<std::pair<u16, u16>> x86_runs; // segment, offset
    std::vector<std::string> verified;         // names handed to the verifier
};
seam_log_record seams;

// The hook must set the counter again itself, as the glue leaves that to it; the cadence test
// relies on the 32 set here.
void counting_poll() {
    ++seams.polls;
    glue_poll_counter = 32; // as poll_from_c does
}

// The x86 side: returns as RETF would, with a recognisable AX and DX and the carry set.
void fake_interp(u16 segment, u16 offset) {
    // The results are fixed and unlike what the C bodies give for the arguments used, so 7777h in
    // AX or 6666h in DX shows that this side ran. The 4 added to SP removes the far return address
    // (IP and CS) and leaves any arguments to the wrapper.
    seams.x86_runs.push_back({segment, offset});
    cpu.AX = 0x7777;
    cpu.DX = 0x6666;
    cpu_set_carry(1);
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}

// Runs only the C side, so a verified call returns the body's own result, counts once in
// toy_log.calls and leaves x86_runs empty.
u32 fake_verify(const char *name, entry_thunk x86_side, entry_thunk c_side) {
    (void)x86_side;
    seams.verified.push_back(name);
    return c_side();
}

// The flag sets whose kept answers SetUp clears. A toy that follows the switches has to be listed
// here, or an answer kept in one test would decide the routing in the next. toy_count and toy_own
// are not in it.
glue_flag_set *const named_flags[] = {
    &glue_flags_toy_mix,       &glue_flags_toy_byte,
    &glue_flags_toy_long,      &glue_flags_toy_far_ptr,
    &glue_flags_toy_carry,     &glue_flags_toy_compare,
    &glue_flags_toy_handler,   &glue_flags_toy_unwinder,
    &glue_flags_toy_collide_a, &glue_flags_toy_collide_b,
    &glue_flags_toy_alias,     &glue_flags_toy_in_overlay,
    &glue_flags_toy_shadowed,  &glue_flags_toy_framed,
    &glue_flags_toy_synthetic, &glue_flags_toy_synthetic_twin,
};

class Glue : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    // Optional so that SetUp can make it once the other values are kept and TearDown can end it
    // before they are restored.
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        // Both switches start unset whatever the shell running the tests has set; a test that
        // wants one calls setenv after this point.
        as_found.set_switches({{"KESTU_ORIGINAL", nullptr}, {"KESTU_VERIFY", nullptr}});
        cpu_reset_registers();
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        // Cleared so that a word left on the emulated stack by an earlier test cannot pass for one
        // that the glue pushed, the zero return words aside.
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        // The toys' answers to the switches, forgotten now and put back at the end.
        for (glue_flag_set *f : named_flags) as_found.set(*f, {-1, -1, -1, 0});
        seams = {};
        toy_log_clear();
        glue_poll_counter = 32; // no poll unless a test asks for one
        as_found.set(glue_poll_hook, counting_poll);
        as_found.set(glue_interp_hook, fake_interp);
        as_found.set(glue_verify_hook, fake_verify);
        dispatch_as_found.emplace();
        // Load segments of the two overlays, by index. The second, B3D1h, is where the routing
        // test expects toy_in_overlay to run.
        const u16 overlays[] = {0xB000, 0xB3D1};
        dispatch_build_from(test_dispatch_entries, test_dispatch_entry_count, overlays, 2);
    }
    void TearDown() override {
        // Undone in the reverse order of SetUp: the dispatch table first, then the hooks, flags
        // and switches.
        dispatch_as_found.reset();
        as_found.restore();
    }
    // Reads the word at the given index above sp, counted in words: index 2 is sp+4, the first
    // argument above a far return address. The cast keeps the offset within the 64 KB segment.
    static u16 stack_word(u16 sp, int index) {
        return mem_read16(STACK_SEG, static_cast<u16>(sp + 2 * index));
    }
};

// ---------------------------------------------------------------------------------------------
// Wrappers and thunks

TEST_F(Glue, WrapperPushesAsTheX86CallerDoes) {
    // The sum is 1111h + FFh = 1210h. The third argument, BEEFh, has no parameter in the C body,
    // yet it must take its word on the stack so that the arguments above it keep their offsets.
    const u16 r = call_toy_mix(0x1111, 0xFF, 0xBEEF, 0x33332222, far_make(0x5555, 0x4444));
    EXPECT_EQ(r, 0x1210);
    EXPECT_EQ(cpu.AX, 0x1210);
    EXPECT_EQ(cpu.SP, STACK_TOP) << "the wrapper restores SP";
    ASSERT_EQ(toy_log.calls, 1);
    EXPECT_EQ(toy_log.words[0], 0x1111);
    EXPECT_EQ(toy_log.words[1], 0xFF);
    EXPECT_EQ(toy_log.dword, 0x33332222u);
    EXPECT_EQ(toy_log.p, far_make(0x5555, 0x4444));
    // The layout the body ran on, from SS:SP upward.
    const u16 sp = toy_log.sp;
    EXPECT_EQ(sp, STACK_TOP - 18);
    // Two zero words stand for the far return address, then the arguments from first to last: the
    // byte widened to a word, the long with its low word first, the far pointer with its offset
    // below its segment. Nine words are the 18 bytes checked above.
    const u16 expected[] = {0, 0, 0x1111, 0x00FF, 0xBEEF, 0x2222, 0x3333, 0x4444, 0x5555};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(stack_word(sp, i), expected[i]) << "word " << i;
}

TEST_F(Glue, NearWrapperPushesOneWordAndLoadsRegisterArguments) {
    // A stale high byte: the wrapper loads the whole of AX with the argument 0041h, so AB00h must
    // not show in the 0042h expected afterwards.
    cpu.AX = 0xAB00;
    EXPECT_EQ(call_toy_byte(0x0041), 0x42);
    EXPECT_EQ(toy_log.sp, STACK_TOP - 2);
    EXPECT_EQ(toy_log.words[0], 0x0041);
    EXPECT_EQ(cpu.AX, 0x0042) << "AX held the argument, AL takes the result";
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

// One direct call of a thunk. setup plays the x86 caller, arguments first and the return address
// last, and the remaining fields are what that caller would find afterwards.
struct thunk_case {
    const char *name;
    entry_thunk thunk;
    void (*setup)(); // registers and the stack as the x86 caller leaves them
    // Bytes the thunk removes: 2 for a near return address, 4 for a far one, and the arguments as
    // well where the callee pops them. toy_far_ptr gives 4 + 2 * 2 = 8.
    u16 sp_after;    // relative to SP at entry
    u32 returned;
    u16 ax, dx;
    int cf; // -1: not checked
    result_kind_flags kind;
};

// Inputs are picked to show a wrong width or a leftover value. Of 1203h only 03h counts, so
// toy_mix gives 0100h + 3 = 0103h; toy_byte turns FFh into 00h and must keep AH, so AX is 1200h;
// the clear-carry case starts with the carry set, so a thunk that leaves the flag alone fails.
const thunk_case thunk_cases[] = {
    {"ax result, caller pops, unread word",
     glue_entry_toy_mix,
     [] {
         cpu_push16(0x5555); // p segment
         cpu_push16(0x4444); // p offset
         cpu_push16(0x0000); // d high
         cpu_push16(0x0002); // d low
         cpu_push16(0xDEAD); // x: never read
         cpu_push16(0x1203); // b: only the low byte counts
         cpu_push16(0x0100); // w
         cpu_push16(0);
         cpu_push16(0);
     },
     4,
     0x0103,
     0x0103,
     0,
     -1,
     {0, 0, 0, 0}},
    {"al result, near, register argument",
     glue_entry_toy_byte,
     [] {
         cpu.AX = 0x12FF;
         cpu_push16(0);
     },
     2,
     0x00,
     0x1200,
     0,
     -1,
     {1, 0, 0, 0}},
    {"dx:ax long from two registers",
     glue_entry_toy_long,
     [] {
         cpu.AX = 0x5678;
         cpu.DX = 0x1234;
         cpu_push16(0);
         cpu_push16(0);
     },
     4,
     0x12345678,
     0x5678,
     0x1234,
     -1,
     {0, 0, 1, 0}},
    {"dx:ax far pointer, callee pops",
     glue_entry_toy_far_ptr,
     [] {
         cpu_push16(0xFFFF); // x
         cpu_push16(0x3000);
         cpu_push16(0);
         cpu_push16(0);
     },
     8,
     0x30001234,
     0x1234,
     0x3000,
     -1,
     {0, 0, 1, 0}},
    {"carry set",
     glue_entry_toy_carry,
     [] {
         cpu_push16(101);
         cpu_push16(0);
         cpu_push16(0);
     },
     4,
     1,
     0,
     0,
     1,
     {0, 1, 0, 1}},
    {"carry clear",
     glue_entry_toy_carry,
     [] {
         cpu_set_carry(1);
         cpu_push16(100);
         cpu_push16(0);
         cpu_push16(0);
     },
     4,
     0,
     0,
     0,
     0,
     {0, 1, 0, 1}},
    {"no result",
     glue_entry_toy_count,
     [] {
         // With no result of its own the thunk returns AX as it found it, so a recognisable value
         // is put there first.
         cpu.AX = 0x0F0F;
         cpu_push16(0);
         cpu_push16(0);
     },
     4,
     0x0F0F,
     0x0F0F,
     0,
     -1,
     {0, 0, 0, 1}},
};

TEST_F(Glue, EntryThunksReadTheStackAndSetTheResultRegisters) {
    for (const thunk_case &c : thunk_cases) {
        // Puts SP, the registers and the log back for each case; some thunks leave their arguments
        // on the stack, which would otherwise pile up from case to case.
        SetUp();
        // 9 is no value that a case expects, so a field the thunk fails to set shows up.
        result_kind = {9, 9, 9, 9};
        c.setup();
        const u16 sp = cpu.SP;
        const u32 r = c.thunk();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(r, c.returned);
        EXPECT_EQ(cpu.SP, static_cast<u16>(sp + c.sp_after));
        EXPECT_EQ(cpu.AX, c.ax);
        // A dx of 0 in the table means that DX is not checked, not that it must be zero.
        if (c.dx) {
            EXPECT_EQ(cpu.DX, c.dx);
        }
        if (c.cf >= 0) {
            EXPECT_EQ(cpu_flags() & FLAG_CF, c.cf);
        }
        EXPECT_EQ(result_kind.byte_result, c.kind.byte_result);
        EXPECT_EQ(result_kind.carry_result, c.kind.carry_result);
        EXPECT_EQ(result_kind.dx_result, c.kind.dx_result);
        EXPECT_EQ(result_kind.no_result, c.kind.no_result);
    }
}

TEST_F(Glue, WrapperResultsInRegisters) {
    EXPECT_EQ(call_toy_long(0x5678, 0x1234), 0x12345678u);
    EXPECT_EQ(cpu.AX, 0x5678);
    EXPECT_EQ(cpu.DX, 0x1234);
    EXPECT_EQ(call_toy_far_ptr(0x4000, 0), far_make(0x4000, 0x1234));
    EXPECT_EQ(cpu.AX, 0x1234);
    EXPECT_EQ(cpu.DX, 0x4000);
    // toy_far_ptr's thunk removes its own two argument words while others leave theirs, so the
    // wrapper has to end at the same SP under both conventions.
    EXPECT_EQ(cpu.SP, STACK_TOP) << "a callee-pops function leaves SP where it was too";
    EXPECT_EQ(call_toy_carry(500), 1);
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
    EXPECT_EQ(call_toy_carry(5), 0);
    EXPECT_EQ(cpu_flags() & FLAG_CF, 0);
    // toy_compare returns through the flags alone: equal values set ZF, and 6 against 7 sets CF
    // for the borrow and clears ZF. AX and BX still hold the two arguments, which travel in
    // registers.
    call_toy_compare(7, 7);
    EXPECT_EQ(cpu_flags() & FLAG_ZF, FLAG_ZF);
    EXPECT_EQ(cpu.AX, 7);
    EXPECT_EQ(cpu.BX, 7);
    call_toy_compare(6, 7);
    EXPECT_EQ(cpu_flags() & (FLAG_ZF | FLAG_CF), FLAG_CF);
}

TEST_F(Glue, InterruptHandlerThunkPopsItsFrameAndReloadsFlags) {
    // Laid out as an interrupt does it: FLAGS first, then CS, then IP on top. IF is cleared below
    // while the pushed FLAGS have it set, so IF = 1 afterwards can only come from the popped word.
    // The thunk removes all three words, 6 bytes.
    cpu_push16(FLAG_IF | FLAG_CF); // the interrupted code's FLAGS
    cpu_push16(0xFFFF);
    cpu_push16(0x0021);
    cpu.flags.IF = 0;
    glue_entry_toy_handler();
    EXPECT_EQ(toy_log.words[0], 0x0021);
    EXPECT_EQ(toy_log.words[1], 0xFFFF);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.flags.IF, 1);
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
    EXPECT_EQ(cpu.BX, 0x4321);
}

TEST_F(Glue, OwnGlueFamilyCallsTheBodyAsItIs) {
    // toy_own reads 21 at SP+4, doubles it and removes its own return address; glue_call_far then
    // removes the argument word.
    EXPECT_EQ(glue_call_far(glue_entry_toy_own, 1, 21), 42);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

// ---------------------------------------------------------------------------------------------
// glue_call_far, glue_call_far_long, glue_call_near

TEST_F(Glue, CallFarPushesTheLastArgumentFirstAndRemovesThem) {
    // The 7 counts words, not C arguments: the long and the far pointer take two each, low word or
    // offset first. With the far return address that is 7 * 2 + 4 = 18 bytes.
    EXPECT_EQ(glue_call_far(glue_entry_toy_mix, 7, 0x0010, 0x0020, 0xDEAD, 1, 0, 0x4444, 0x5555),
              0x0030);
    EXPECT_EQ(toy_log.sp, STACK_TOP - 18);
    EXPECT_EQ(toy_log.dword, 1u);
    EXPECT_EQ(toy_log.p, far_make(0x5555, 0x4444));
    EXPECT_EQ(cpu.SP, STACK_TOP);
    // A callee-pops thunk: SP still comes back to where it was.
    glue_call_far(glue_entry_toy_far_ptr, 2, 0x2000, 0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Glue, CallFarLongReturnsTheThunkResultAndLeavesTheArguments) {
    // toy_long takes its arguments from AX and DX, so the stack words 1 and 2 are not read. They
    // only show that this form leaves them to its caller: SP ends 2 * 2 = 4 bytes lower.
    cpu.AX = 0x5678;
    cpu.DX = 0x9ABC;
    EXPECT_EQ(glue_call_far_long(glue_entry_toy_long, 2, 1, 2), 0x9ABC5678u);
    EXPECT_EQ(cpu.SP, STACK_TOP - 4);
}

TEST_F(Glue, CallNearPushesAZeroReturnWord) {
    cpu.AX = 9;
    EXPECT_EQ(glue_call_near(glue_entry_toy_byte), 10u);
    EXPECT_EQ(toy_log.sp, STACK_TOP - 2);
    EXPECT_EQ(stack_word(toy_log.sp, 0), 0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Glue, TooManyWordArgumentsStop) {
    // The call ends the process with a message, so it runs in a death test's child. Only the count
    // is given, with no words after it.
    EXPECT_EXIT(glue_call_far(glue_entry_toy_count, 17), ::testing::ExitedWithCode(255),
                "kestu: a glue call with 17 word arguments");
}

// ---------------------------------------------------------------------------------------------
// Routing

TEST_F(Glue, OriginalRunsTheX86VersionAtItsAbsoluteAddress) {
    // Set before the first call, when the wrapper settles its route. The name stands second in the
    // list, so an unknown name before it must not stop the search.
    setenv("KESTU_ORIGINAL", "foo,toy_mix", 1);
    EXPECT_EQ(call_toy_mix(1, 2, 3, 4, 5), 0x7777);
    EXPECT_EQ(toy_log.calls, 0);
    ASSERT_EQ(seams.x86_runs.size(), 1u);
    EXPECT_EQ(seams.x86_runs[0], std::make_pair(u16{0x0210}, u16{0x0010}));
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(seams.polls, 0) << "the x86 version is not a passage of the C glue";
    // An overlay function runs at its overlay's load segment.
    setenv("KESTU_ORIGINAL", "toy_in_overlay", 1);
    call_toy_in_overlay();
    EXPECT_EQ(seams.x86_runs.back(), std::make_pair(u16{0xB3D1}, u16{0x0010}));
}

TEST_F(Glue, OriginalResultsComeBackInTheFunctionsRegisters) {
    setenv("KESTU_ORIGINAL", "toy_long,toy_carry,toy_far_ptr", 1);
    EXPECT_EQ(call_toy_long(1, 2), 0x66667777u);
    EXPECT_EQ(call_toy_carry(0), 1);
    EXPECT_EQ(call_toy_far_ptr(0x1000, 0), far_make(0x6666, 0x7777));
    EXPECT_EQ(toy_log.calls, 0);
}

// A framed body finds its arguments in its own stack slots, in either build.
TEST_F(Glue, FramedWrapperPushesTheArguments) {
    // The body writes its second argument, 9, over the first one's slot at SP+4 and returns what
    // it reads there. It would find neither value in place if the wrapper called it without
    // pushing.
    EXPECT_EQ(call_toy_framed(7, 9), 9) << "the body wrote its slot and read it back";
    EXPECT_EQ(toy_log.words[2], 7) << "the first argument at SS:SP+4";
    EXPECT_EQ(toy_log.sp, STACK_TOP - 8) << "two words and a far return address";
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.AX, 9);
}

TEST_F(Glue, VerifyHandsBothSidesToTheVerifier) {
    setenv("KESTU_VERIFY", "toy_carry", 1);
    EXPECT_EQ(call_toy_carry(200), 1);
    EXPECT_EQ(toy_log.calls, 1);
    ASSERT_EQ(seams.verified.size(), 1u);
    EXPECT_EQ(seams.verified[0], "toy_carry");
    EXPECT_EQ(cpu.SP, STACK_TOP);
    // toy_mix runs its body directly (1 + 1 = 2), so the count of verified calls stays at one.
    EXPECT_EQ(call_toy_mix(1, 1, 0, 0, 0), 2);
    EXPECT_EQ(seams.verified.size(), 1u) << "toy_mix is not named";
}

TEST_F(Glue, VerifyAllWithExceptions) {
    // The exception wins over "all", so of the two calls only toy_alias reaches the verifier.
    setenv("KESTU_VERIFY", "all,-toy_mix", 1);
    call_toy_mix(1, 1, 0, 0, 0);
    call_toy_alias();
    ASSERT_EQ(seams.verified.size(), 1u);
    EXPECT_EQ(seams.verified[0], "toy_alias");
}

TEST_F(Glue, NoVerifyFamilyIsNeverVerified) {
    setenv("KESTU_VERIFY", "all", 1);
    // toy_byte belongs to a family left out of verification, so even "all" sends it straight to
    // its body.
    EXPECT_EQ(call_toy_byte(1), 2);
    EXPECT_TRUE(seams.verified.empty());
    EXPECT_EQ(toy_log.calls, 1);
}

TEST_F(Glue, ClockReadersAreVerifiedAtMost4000Times) {
    setenv("KESTU_VERIFY", "toy_long", 1);
    // Five calls beyond the limit: those skip the verifier but still run the body, so the log
    // counts 4005 against 4000 verified.
    for (int i = 0; i < 4005; ++i) call_toy_long(1, 2);
    EXPECT_EQ(seams.verified.size(), 4000u);
    EXPECT_EQ(toy_log.calls, 4005);
}

TEST_F(Glue, UnnamedFamilyIgnoresBothSwitches) {
    setenv("KESTU_ORIGINAL", "toy_count", 1);
    setenv("KESTU_VERIFY", "all", 1);
    call_toy_count();
    // The thunk is called directly here, so the test pushes the two words of a far return address
    // that the thunk will pop.
    cpu_push16(0);
    cpu_push16(0);
    glue_entry_toy_count();
    EXPECT_EQ(toy_log.calls, 2);
    EXPECT_TRUE(seams.x86_runs.empty());
    EXPECT_TRUE(seams.verified.empty());
}

TEST_F(Glue, SyntheticAddressIgnoresBothSwitches) {
    // No x86 version lies at a synthetic address: neither switch, nor "all", reaches it. A C
    // caller still reaches the body through the wrapper, and the entry thunk runs it too.
    setenv("KESTU_ORIGINAL", "toy_synthetic", 1);
    setenv("KESTU_VERIFY", "all", 1);
    EXPECT_EQ(call_toy_synthetic(), 0x5E);
    EXPECT_EQ(glue_call_far(glue_entry_toy_synthetic, 0), 0x5E);
    EXPECT_EQ(toy_log.calls, 2);
    EXPECT_TRUE(seams.x86_runs.empty());
    EXPECT_TRUE(seams.verified.empty());
    // The flags hold settled zeros rather than the -1 they started with: the first call answered
    // no to both switches without regard to the environment.
    EXPECT_EQ(glue_flags_toy_synthetic.original, 0);
    EXPECT_EQ(glue_flags_toy_synthetic.verify, 0);
    EXPECT_EQ(glue_flags_toy_synthetic.route, 0);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    // A documented function beside it is still verified under "all".
    call_toy_mix(1, 1, 0, 0, 0);
    EXPECT_EQ(seams.verified, std::vector<std::string>{"toy_mix"});
}

TEST_F(Glue, TestsMayRouteASyntheticFunctionToAStandIn) {
    // The flags are the one way in: a test that needs a stand-in for a placeholder sets them,
    // and the stand-in runs at the row's address.
    glue_flags_toy_synthetic = {1, 0, 1, 0};
    EXPECT_EQ(call_toy_synthetic(), 0x7777);
    EXPECT_EQ(toy_log.calls, 0);
    ASSERT_EQ(seams.x86_runs.size(), 1u);
    EXPECT_EQ(seams.x86_runs[0], std::make_pair(u16{0x0210}, u16{0x00D0}));
}

TEST_F(Glue, WithoutSwitchesTheEnvironmentIsReadOnce) {
    call_toy_mix(1, 1, 0, 0, 0);
    EXPECT_EQ(glue_flags_toy_mix.route, 0);
    // Changed after the first call: has no effect on the wrapper any more.
    setenv("KESTU_ORIGINAL", "toy_mix", 1);
    call_toy_mix(1, 1, 0, 0, 0);
    EXPECT_EQ(toy_log.calls, 2);
    EXPECT_TRUE(seams.x86_runs.empty());
    EXPECT_EQ(glue_flags_toy_mix.original, -1) << "the direct path never reached the thunk";
}

TEST_F(Glue, ThunkReachedFromTheDispatchTableByX86Code) {
    // An x86 caller pushed two words and did CALL FAR: the thunk pops only the return address.
    cpu_push16(0x0200);
    cpu_push16(0x1234); // return CS
    cpu_push16(0x5678); // return IP
    // cpu_far_call pushes no return address itself, hence the two pushes above. Afterwards SP is 2
    // below the top, just the argument word, and the carry is set because 0200h is above
    // toy_carry's limit of 100.
    cpu_far_call(0x0210, 0x0060);
    EXPECT_EQ(cpu.SP, STACK_TOP - 2) << "the argument stays for the x86 caller";
    EXPECT_EQ(toy_log.words[0], 0x0200);
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
}

TEST_F(Glue, DefaultX86SideIsTheInterpreter) {
    // toy_alias's x86 version at its absolute address 1E41:0014: MOV AX,4321h; RETF.
    const u8 code[] = {0xB8, 0x21, 0x43, 0xCB};
    mem_write_block(0x1E41, 0x0014, code, sizeof code);
    // The hook must be changed before the call, or fake_interp would answer 7777h. The RETF in the
    // bytes above pops the return address that the wrapper pushed.
    glue_interp_hook = interp_run;
    setenv("KESTU_ORIGINAL", "toy_alias", 1);
    EXPECT_EQ(call_toy_alias(), 0x4321);
}

TEST_F(Glue, DefaultVerifierIsVerifyRun) {
    // The x86 version (fake_interp: AX = 7777h) and the C body (A11Ah) differ: the verifier
    // reports it and the x86 outcome stands.
    glue_verify_hook = verify_run;
    setenv("KESTU_VERIFY", "toy_alias", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(call_toy_alias(), 0x7777);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("verify toy_alias (call "),
              std::string::npos);
}

TEST_F(Glue, DefaultPollIsPollFromC) {
    // The C poll sets the counter back to 32 before it looks whether a frame is due (none is:
    // the next frame lies far ahead).
    glue_poll_hook = poll_from_c;
    next_frame_ms = 0x40000000;
    // At zero the very next passage polls; reading 32 afterwards shows that the real poll ran and
    // reset the counter.
    glue_poll_counter = 0;
    call_toy_alias();
    EXPECT_EQ(glue_poll_counter, 32);
}

// ---------------------------------------------------------------------------------------------
// Poll cadence

TEST_F(Glue, FirstPassagePollsAndTheNext32DoNot) {
    glue_poll_counter = 0; // as at start
    std::vector<int> polled_at;
    for (int passage = 1; passage <= 67; ++passage) {
        const int before = seams.polls;
        // Wrappers and thunks take turns to show that they share one counter. Passage 1 polls and
        // sets it to 32, passages 2 to 33 use it up, and 34 polls again, then 67: a period of 33.
        // The poll at 34 falls on a thunk, the others on a wrapper.
        if (passage % 2) {
            call_toy_alias(); // a wrapper
        } else {
            glue_call_far(glue_entry_toy_alias, 0); // an entry thunk
        }
        if (seams.polls != before) polled_at.push_back(passage);
    }
    EXPECT_EQ(polled_at, (std::vector<int>{1, 34, 67}));
}

// ---------------------------------------------------------------------------------------------
// List syntax

struct wanted_case {
    const char *value; // nullptr: unset
    const char *name;
    int original, verify;
};

// A name matches only as a whole item between commas: neither a longer name, nor a shorter one,
// nor one with a letter in front counts. "all" acts on KESTU_VERIFY alone, and a leading minus
// takes a name out of "all" but selects nothing by itself. "all" beside a plain name still selects
// that name for KESTU_ORIGINAL.
const wanted_case wanted_cases[] = {
    {nullptr, "ai_buy_unit", 0, 0},
    {"ai_buy_unit", "ai_buy_unit", 1, 1},
    {"ai_buy_unit_x", "ai_buy_unit", 0, 0},
    {"foo,ai_buy_unit", "ai_buy_unit", 1, 1},
    {"ai_buy_unit,foo", "ai_buy_unit", 1, 1},
    {"xai_buy_unit,foo", "ai_buy_unit", 0, 0},
    {"foo,ai_buy", "ai_buy_unit", 0, 0},
    {"", "ai_buy_unit", 0, 0},
    {"all", "ai_buy_unit", 0, 1},
    {"all,-ai_buy_unit", "ai_buy_unit", 0, 0},
    {"all,-ai_buy_unit", "crt_start", 0, 1},
    {"all,-ai_buy_unit_x", "ai_buy_unit", 0, 1},
    {"all,foo,-ai_buy_unit,bar", "ai_buy_unit", 0, 0},
    {"-ai_buy_unit", "ai_buy_unit", 0, 0},
    {"all,ai_buy_unit", "ai_buy_unit", 1, 1},
};

struct switches_case {
    const char *original, *verify; // nullptr: unset
    const char *message;           // "": accepted
};

// Only naming a synthetic function outright is refused: "all" by itself passes, and so does a name
// with a minus. In the last row both switches offend, yet one line is expected, the one for
// KESTU_ORIGINAL.
const switches_case switches_cases[] = {
    {nullptr, nullptr, ""},
    {"toy_mix,toy_alias", "all", ""},
    {"toy_synthetic_x", "-toy_synthetic", ""}, // names no function
    {nullptr, "all,-toy_synthetic", ""},       // only leaves it out
    {"foo,toy_synthetic", nullptr,
     "kestu: KESTU_ORIGINAL names toy_synthetic, whose x86 address is not known; only its C "
     "version can run\n"},
    {nullptr, "toy_mix,toy_synthetic_twin",
     "kestu: KESTU_VERIFY names toy_synthetic_twin, whose x86 address is not known; only its C "
     "version can run\n"},
    {nullptr, "all,toy_synthetic",
     "kestu: KESTU_VERIFY names toy_synthetic, whose x86 address is not known; only its C "
     "version can run\n"},
    {"toy_synthetic", "toy_synthetic_twin",
     "kestu: KESTU_ORIGINAL names toy_synthetic, whose x86 address is not known; only its C "
     "version can run\n"},
};

TEST(GlueSwitches, NamingASyntheticFunctionIsRefusedWithOneLine) {
    for (const switches_case &c : switches_cases) {
        SCOPED_TRACE(std::string(c.original ? c.original : "(unset)") + " / " +
                     (c.verify ? c.verify : "(unset)"));
        ::testing::internal::CaptureStderr();
        // The values are passed in rather than read from the environment, so this test leaves the
        // process's switches alone.
        const int status = glue_check_switches(c.original, c.verify, test_dispatch_entries,
                                               test_dispatch_entry_count);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.message);
        // An expected message means refusal, status -1; an empty one means accepted, status 0.
        EXPECT_EQ(status, c.message[0] ? -1 : 0);
    }
}

TEST(GlueLists, OriginalAndVerifyWanted) {
    for (const wanted_case &c : wanted_cases) {
        SCOPED_TRACE(std::string(c.value ? c.value : "(unset)") + " / " + c.name);
        if (c.value) {
            setenv("KESTU_ORIGINAL", c.value, 1);
            setenv("KESTU_VERIFY", c.value, 1);
        } else {
            unsetenv("KESTU_ORIGINAL");
            unsetenv("KESTU_VERIFY");
        }
        // Both functions look at the environment on each call, with no kept answer as in the
        // wrappers, so one loop can try value after value.
        EXPECT_EQ(original_wanted(c.name), c.original);
        EXPECT_EQ(verify_wanted(c.name), c.verify);
    }
    // No fixture restores the switches here, so they are unset by hand; the last row's list would
    // otherwise stay in the environment.
    unsetenv("KESTU_ORIGINAL");
    unsetenv("KESTU_VERIFY");
}

} // namespace
