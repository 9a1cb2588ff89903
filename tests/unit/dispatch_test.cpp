// The dispatch table, far calls and interrupts from C, and the call trail, on the rows of the
// toy catalogue (glue_test_catalogue.txt).
#include "bios.h"
#include "dispatch.h"
#include "glue_glue_toys.h"
#include "glue_packed_file.h"
#include "glue_timer.h"
#include "interp.h"
#include "poll.h"
#include "process_state.h"
#include "sound_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

// Checks how a segmented address is turned into a C function, BIOS service, sound driver or x86
// run, and how a far call can unwind to a frame recorded earlier. The fixture clears the emulated
// memory, points the interrupt vectors at BIOS stubs, swaps the outside hooks for fakes and builds
// the table from toy rows. Tests then push a far return address, make the call, and read the
// result from the registers, the toy log and the shared record that the fakes fill. SP is the main
// witness that a callee removed what was pushed. The last test builds the table from the game's
// own rows and does not use the fixture.
extern const dispatch_entry test_dispatch_entries[];
extern const i32 test_dispatch_entry_count;

namespace {

constexpr u16 STACK_SEG = 0x2000;
constexpr u16 STACK_TOP = 0x1000;

struct seam_log_record {
    std::vector<u8> bios;
    std::vector<std::pair<u16, u16>> x86_runs;
    std::vector<std::pair<u16, u16>> driver_calls;
    u16 driver_segment; // the segment the stand-in driver serves, 0 for none
};
seam_log_record seams;

void fake_bios(u8 n) {
    seams.bios.push_back(n);
}
// Adding 4 to SP stands for the RETF of the code that would have run: it drops the return IP and
// CS. Without it a far call handled here would leave SP four bytes low.
void fake_interp(u16 segment, u16 offset) {
    seams.x86_runs.push_back({segment, offset});
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}
// Returning 0 declines the call, and the dispatcher goes on to its next choice. A served call
// returns 1 and must drop the four-byte return address itself, as the x86 driver's RETF would.
int fake_driver(u16 segment, u16 offset) {
    if (segment != seams.driver_segment) return 0;
    seams.driver_calls.push_back({segment, offset});
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 1;
}
// Puts the counter back to the value SetUp starts with and does nothing else, so a poll during a
// test has no effect on what the test observes.
void no_poll() {
    glue_poll_counter = 32;
}

// The cache slot index of an address, as the look-up computes it.
u32 slot_of(u16 segment, u16 offset) {
    // The sum wraps in 32 bits, so FFFF:FFFF becomes key 0 and any other address a non-zero key.
    // That is why FFFF:FFFF has its own row in the look-up cases.
    const u32 key = ((static_cast<u32>(segment) << 16) | offset) + 1;
    // The top 12 bits of the product give an index from 0 to 4095. For example, 0210:0040 has key
    // 02100041h and 0210:1095 has key 02101096h, and both come out as slot 658.
    return (key * 0x9E3779B1u) >> 20;
}

// A vector is four bytes at 0000:n*4, offset word first and segment word after it. Vector 21h
// therefore has its offset at 0084h and its segment at 0086h.
void set_vector(u8 n, u16 segment, u16 offset) {
    mem_write16(0, static_cast<u16>(n * 4), offset);
    mem_write16(0, static_cast<u16>(n * 4 + 2), segment);
}

class Dispatch : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    // Optional, so that the guard starts in SetUp, just before the toy table is built, and ends in
    // TearDown rather than with the fixture object.
    std::optional<kestu_test::scoped_dispatch_table> dispatch_as_found;

    void SetUp() override {
        as_found.set_switches({{"KESTU_ORIGINAL", nullptr}, {"KESTU_VERIFY", nullptr}});
        cpu_reset_registers();
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        // Must come before the vectors are written, because the vector table lies at the bottom of
        // this same memory.
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        // The offset within the BIOS segment is the interrupt number, so a call to F000:0010 means
        // interrupt 10h. Tests that install a handler overwrite one of these vectors.
        for (int n = 0; n < 256; ++n) set_vector(static_cast<u8>(n), BIOS_SEGMENT, n);
        set_vector(0x67, 0x0070, 0x0067);
        call_trail.depth = 0;
        // Levels count from 0, so 0 would already name the outermost recorded frame; -1 is the
        // value for no unwinding in progress.
        call_trail.unwind_target = -1;
        seams = {};
        toy_log_clear();
        as_found.set(glue_poll_hook, no_poll);
        glue_poll_counter = 32;
        as_found.set(glue_interp_hook, fake_interp);
        as_found.set(dispatch_bios_hook, fake_bios);
        as_found.set(dispatch_sound_driver_hook, fake_driver);
        dispatch_as_found.emplace();
        // Overlay n is loaded at element n - 1, so overlay 2 sits at B3D1. Overlay 0 in a row
        // means resident code and has no element here.
        const u16 overlays[] = {0xB000, 0xB3D1};
        dispatch_build_from(test_dispatch_entries, test_dispatch_entry_count, overlays, 2);
    }
    // Undoes SetUp in reverse order, the table before the hooks. The whole-program flag and the
    // trail are globals that single tests change directly, so they are cleared by hand for the
    // tests that follow.
    void TearDown() override {
        dispatch_as_found.reset();
        as_found.restore();
        cpu.whole_program_x86 = 0;
        call_trail.depth = 0;
        call_trail.unwind_target = -1;
    }
    // A far call from C as the game's code makes it: arguments, then the return address.
    static void push_return() {
        // Segment first, then offset, so the offset ends at the lower address as after a CALL FAR.
        // SP goes from 1000h to 0FFCh, and the callee has to bring it back.
        cpu_push16(0x0E2D);
        cpu_push16(0x0123);
    }
};

// ---------------------------------------------------------------------------------------------
// Table and look-up

TEST_F(Dispatch, TableIsSortedBySegmentThenOffset) {
    ASSERT_EQ(dispatch_row_count(), test_dispatch_entry_count);
    const dispatch_row *rows = dispatch_rows();
    for (i32 i = 1; i < dispatch_row_count(); ++i) {
        // Strictly less, so two neighbouring rows with the same address fail as well as rows in
        // the wrong order.
        EXPECT_LT(dispatch_compare(rows[i - 1], rows[i]), 0) << "row " << i;
    }
    // The segment decides before the offset: a sorts first although its linear address, 120FFh, is
    // far above b's 2110h.
    const dispatch_row a = {0x0210, 0xFFFF, nullptr}, b = {0x0211, 0x0000, nullptr};
    EXPECT_EQ(dispatch_compare(a, b), -1);
    EXPECT_EQ(dispatch_compare(b, a), 1);
    EXPECT_EQ(dispatch_compare(a, a), 0);
    // Taken as signed 16-bit numbers, 8000h would be negative and sort below 7FFFh.
    const dispatch_row high = {0x8000, 0, nullptr}, low = {0x7FFF, 0, nullptr};
    EXPECT_EQ(dispatch_compare(high, low), 1) << "unsigned";
}

// A null thunk means that the look-up must find nothing of that kind. In these cases at most one
// of exact and linear is set for a given kind of caller.
struct lookup_case {
    const char *name;
    u16 segment, offset;
    entry_thunk exact, linear;         // for C callers (dispatch_lookup)
    entry_thunk x86_exact, x86_linear; // for x86 code (dispatch_lookup_x86)
};

// Aliases follow from segment * 16 + offset. 1E41:0014 and 1E42:0004 are both 1E424h, and
// 0210:00D0 and 0211:00C0 are both 21D0h. 0200:1195, 0210:1095 and 0300:0195 all give 3195h, where
// a synthetic and a documented row meet: C gets the synthetic one, whose segment 0200h sorts
// before 0210h, while x86 code gets the documented one.
const lookup_case lookup_cases[] = {
    {"resident row", 0x0210, 0x0010, glue_entry_toy_mix, nullptr, glue_entry_toy_mix, nullptr},
    {"overlay 2 at its load segment", 0xB3D1, 0x0010, glue_entry_toy_in_overlay, nullptr,
     glue_entry_toy_in_overlay, nullptr},
    {"the row's own address", 0x1E41, 0x0014, glue_entry_toy_alias, nullptr, glue_entry_toy_alias,
     nullptr},
    {"same linear address, other segment", 0x1E42, 0x0004, nullptr, glue_entry_toy_alias, nullptr,
     glue_entry_toy_alias},
    {"no function", 0x0210, 0x0011, nullptr, nullptr, nullptr, nullptr},
    {"FFFF:FFFF (the empty slot's address)", 0xFFFF, 0xFFFF, nullptr, nullptr, nullptr, nullptr},
    // Synthetic rows: C finds them, x86 code never does.
    {"synthetic row's own address", 0x0210, 0x00D0, glue_entry_toy_synthetic, nullptr, nullptr,
     nullptr},
    {"synthetic row by linear alias", 0x0211, 0x00C0, nullptr, glue_entry_toy_synthetic, nullptr,
     nullptr},
    {"synthetic row over a documented one's linear address", 0x0200, 0x1195,
     glue_entry_toy_synthetic_twin, nullptr, nullptr, glue_entry_toy_collide_b},
    {"third alias of both: the synthetic row sorts first", 0x0300, 0x0195, nullptr,
     glue_entry_toy_synthetic_twin, nullptr, glue_entry_toy_collide_b},
};

TEST_F(Dispatch, LookupFindsExactAndLinearThunks) {
    // One cache slot answers both kinds of caller: pass 0 fills it for C first, pass 1 (after a
    // rebuild) for x86 code first, pass 2 hits the cache.
    for (int pass = 0; pass < 3; ++pass) {
        // Same rows and same overlay segments as in SetUp, so the expected thunks stay the same
        // and the rebuild changes just which kind of caller asks first.
        if (pass == 1) {
            const u16 overlays[] = {0xB000, 0xB3D1};
            dispatch_build_from(test_dispatch_entries, test_dispatch_entry_count, overlays, 2);
        }
        for (const lookup_case &c : lookup_cases) {
            dispatch_slot s{}, x{};
            if (pass == 1) {
                x = dispatch_lookup_x86(c.segment, c.offset);
                s = dispatch_lookup(c.segment, c.offset);
            } else {
                s = dispatch_lookup(c.segment, c.offset);
                x = dispatch_lookup_x86(c.segment, c.offset);
            }
            EXPECT_EQ(s.exact, c.exact) << c.name << ", pass " << pass;
            EXPECT_EQ(s.linear, c.linear) << c.name << ", pass " << pass;
            EXPECT_EQ(x.exact, c.x86_exact) << c.name << " (x86), pass " << pass;
            EXPECT_EQ(x.linear, c.x86_linear) << c.name << " (x86), pass " << pass;
        }
    }
}

TEST_F(Dispatch, CollidingAddressesEachFindTheirThunk) {
    // The test proves nothing unless the two addresses share a slot. A change to the cache's hash
    // or size has to be made in slot_of too, and may call for another pair of toy offsets.
    ASSERT_EQ(slot_of(0x0210, 0x0040), slot_of(0x0210, 0x1095)) << "the fixture's pair collides";
    // Alternating the two makes each look-up meet a slot last used for the other address, so an
    // answer given without comparing the full address would return the wrong thunk.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(dispatch_lookup(0x0210, 0x0040).exact, glue_entry_toy_collide_a);
        EXPECT_EQ(dispatch_lookup(0x0210, 0x1095).exact, glue_entry_toy_collide_b);
    }
}

// With one segment given, overlay 2 has no load segment and its base counts as 0, so its row is
// found at 0000:0010. The sums below are base plus row segment: 0 + 5 for overlay 2, B000h + 5 for
// overlay 1 and 0110h + 5 for resident code.
TEST_F(Dispatch, UnloadedOverlayRowsSitAtSegmentZero) {
    const u16 one_overlay[] = {0xB000};
    dispatch_build_from(test_dispatch_entries, test_dispatch_entry_count, one_overlay, 1);
    EXPECT_EQ(dispatch_lookup(0xB3D1, 0x0010).exact, nullptr);
    EXPECT_EQ(dispatch_lookup(0x0000, 0x0010).exact, glue_entry_toy_in_overlay);
    EXPECT_EQ(dispatch_segment(2, 0x0005), 0x0005);
    EXPECT_EQ(dispatch_segment(1, 0x0005), 0xB005);
    EXPECT_EQ(dispatch_segment(0, 0x0005), 0x0115);
}

TEST_F(Dispatch, RebuildWithAnotherPlacementRefreshesTheCache) {
    // This first look-up is needed: it puts the old placement into the cache, so that a rebuild
    // that kept old entries would fail below.
    EXPECT_EQ(dispatch_lookup(0xB3D1, 0x0010).exact, glue_entry_toy_in_overlay);
    const u16 moved[] = {0xB000, 0xC000};
    dispatch_build_from(test_dispatch_entries, test_dispatch_entry_count, moved, 2);
    EXPECT_EQ(dispatch_lookup(0xB3D1, 0x0010).exact, nullptr);
    EXPECT_EQ(dispatch_lookup(0xC000, 0x0010).exact, glue_entry_toy_in_overlay);
}

// ---------------------------------------------------------------------------------------------
// cpu_far_call

TEST_F(Dispatch, FarCallRunsTheExactThunk) {
    push_return();
    cpu_far_call(0x0210, 0x0040);
    EXPECT_EQ(cpu.AX, 0xA);
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_TRUE(seams.x86_runs.empty());
}

// 1E42:0004 has no row of its own; it is the linear address 1E424h of the row at 1E41:0014. The
// row's C function runs and its return still balances the stack.
TEST_F(Dispatch, FarCallReachesALinearAliasThroughItsThunk) {
    push_return();
    cpu_far_call(0x1E42, 0x0004);
    EXPECT_EQ(cpu.AX, 0xA11A);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Dispatch, FarCallFromCReachesSyntheticRows) {
    // C code that holds a synthetic address got it from C: exactly and by linear alias.
    const std::pair<u16, u16> targets[] = {{0x0210, 0x00D0}, {0x0211, 0x00C0}};
    for (const auto &[segment, offset] : targets) {
        push_return();
        cpu_far_call(segment, offset);
        EXPECT_EQ(cpu.AX, 0x5E);
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
    EXPECT_EQ(toy_log.calls, 2);
    EXPECT_TRUE(seams.x86_runs.empty());
}

// The target bytes and the C bodies leave different values in AX, so AX together with the call
// count tells which of the two ran.
struct x86_transfer_case {
    const char *name;
    u8 opcode; // 9Ah CALL FAR, EAh JMP FAR
    u16 segment, offset;
    u16 ax;     // 1234h: the x86 bytes at the target ran
    int c_body; // calls of a C body
};

const x86_transfer_case x86_transfer_cases[] = {
    {"call to a synthetic row", 0x9A, 0x0210, 0x00D0, 0x1234, 0},
    {"call to a synthetic row's linear alias", 0x9A, 0x0211, 0x00C0, 0x1234, 0},
    {"jump to a synthetic row", 0xEA, 0x0210, 0x00D0, 0x1234, 0},
    {"call to a documented row", 0x9A, 0x0210, 0x0040, 0x000A, 1},
    {"call to a documented row's linear alias", 0x9A, 0x1E42, 0x0004, 0xA11A, 1},
    {"jump to a documented row", 0xEA, 0x0210, 0x0040, 0x000A, 1},
    {"call to a synthetic row at a documented one's linear address", 0x9A, 0x0200, 0x1195, 0x000B,
     1},
};

TEST_F(Dispatch, X86CodeReachesOnlyDocumentedRows) {
    // The interpreter with its real hooks: a far call or jump of x86 code to a synthetic address
    // runs the x86 bytes there (MOV AX,1234h; RETF), never the C function of the row.
    interp_hooks_reset();
    for (const x86_transfer_case &c : x86_transfer_cases) {
        SCOPED_TRACE(c.name);
        toy_log_clear();
        const u8 target[] = {0xB8, 0x34, 0x12, 0xCB};
        // The bytes are written at documented addresses too. There they must stay unused, and AX =
        // 1234h would show that the C function was passed over.
        mem_write_block(c.segment, c.offset, target, sizeof target);
        // The operand is offset then segment, low byte first: 0210:00D0 after a CALL FAR gives 9A
        // D0 00 10 02. The closing RETF serves the call cases; after a JMP FAR nothing returns
        // here, and the target's own RETF takes the address pushed by push_return.
        const u8 caller[] = {c.opcode,
                             static_cast<u8>(c.offset),
                             static_cast<u8>(c.offset >> 8),
                             static_cast<u8>(c.segment),
                             static_cast<u8>(c.segment >> 8),
                             0xCB};
        mem_write_block(0x3000, 0x0000, caller, sizeof caller);
        // Cleared so that the value left by the case before cannot pass for this one's result.
        cpu.AX = 0;
        push_return();
        interp_run(0x3000, 0x0000);
        EXPECT_EQ(cpu.AX, c.ax);
        EXPECT_EQ(toy_log.calls, c.c_body);
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
}

// With the flag set, both the linear alias and the address with an exact row go to the x86 side,
// although the table still holds their thunks.
TEST_F(Dispatch, WholeProgramX86TakesNoThunk) {
    cpu.whole_program_x86 = 1;
    push_return();
    cpu_far_call(0x1E42, 0x0004);
    push_return();
    cpu_far_call(0x0210, 0x0040);
    EXPECT_EQ(toy_log.calls, 0);
    ASSERT_EQ(seams.x86_runs.size(), 2u);
    EXPECT_EQ(seams.x86_runs[0], std::make_pair(u16{0x1E42}, u16{0x0004}));
}

// The first call has just a linear thunk, so the driver that claims segment 1E42h gets it. The
// second has an exact row, and the thunk wins although the driver would claim that segment too;
// the driver's count therefore stays at 1.
TEST_F(Dispatch, SoundDriverComesAfterTheExactThunkAndBeforeTheLinearOne) {
    seams.driver_segment = 0x1E42;
    push_return();
    cpu_far_call(0x1E42, 0x0004);
    EXPECT_EQ(toy_log.calls, 0);
    ASSERT_EQ(seams.driver_calls.size(), 1u);
    seams.driver_segment = 0x0210;
    push_return();
    cpu_far_call(0x0210, 0x0040);
    EXPECT_EQ(toy_log.calls, 1);
    EXPECT_EQ(seams.driver_calls.size(), 1u);
}

TEST_F(Dispatch, UnknownAddressRunsAsX86Code) {
    push_return();
    cpu_far_call(0x3000, 0x0100);
    ASSERT_EQ(seams.x86_runs.size(), 1u);
    EXPECT_EQ(seams.x86_runs[0], std::make_pair(u16{0x3000}, u16{0x0100}));
}

TEST_F(Dispatch, DefaultX86SideIsTheInterpreter) {
    // MOV AX,1234h; RETF: with no C version the far call runs the x86 code.
    const u8 code[] = {0xB8, 0x34, 0x12, 0xCB};
    mem_write_block(0x3000, 0x0100, code, sizeof code);
    // Assigned directly because SetUp has already registered this hook with as_found, which
    // TearDown restores.
    glue_interp_hook = interp_run;
    push_return();
    cpu_far_call(0x3000, 0x0100);
    EXPECT_EQ(cpu.AX, 0x1234);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Dispatch, BiosStubAfterPushfRemovesIpCsAndFlags) {
    // A handler chaining to the vector it replaced: PUSHF, CALL FAR F000:0010.
    const u16 pushed = FLAG_IF | FLAG_DF | FLAG_CF;
    cpu_push16(pushed);
    push_return();
    // Cleared after the push, so that IF = 1 at the end can come from the pushed word alone. The
    // stub removes six bytes: IP, CS and FLAGS.
    cpu.flags.IF = 0;
    cpu_far_call(BIOS_SEGMENT, 0x0010);
    EXPECT_EQ(seams.bios, std::vector<u8>{0x10});
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.flags.kind, FLAGS_EXPLICIT);
    EXPECT_EQ(cpu.flags.IF, 1);
    EXPECT_EQ(cpu.flags.DF, 1);
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
}

TEST_F(Dispatch, BiosStubWithoutPushfTakesTheWordAboveAsFlags) {
    // As on the CPU: the stub ends in IRET, so a plain far call loses the word above its
    // return address, which becomes FLAGS.
    cpu_push16(0x0001); // an argument word: CF set, IF and DF clear
    push_return();
    // IF starts set and the argument word has it clear, so IF = 0 below shows that the word was
    // loaded as FLAGS. SP ends at the top because the stub took the argument along with the return
    // address.
    flags_set_word(FLAG_IF);
    cpu_far_call(BIOS_SEGMENT, 0x0013);
    EXPECT_EQ(seams.bios, std::vector<u8>{0x13});
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.flags.IF, 0);
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
}

TEST_F(Dispatch, BiosSegmentWithAFunctionRunsTheFunction) {
    // Resident rows hold their segment relative to RESIDENT_SEGMENT, and the build adds it back,
    // so the subtraction makes the row land at F000:0010. There it competes with the stub for
    // interrupt 10h, and the row must win.
    const dispatch_entry rows[] = {{0, 0, static_cast<u16>(BIOS_SEGMENT - RESIDENT_SEGMENT), 0x0010,
                                    glue_entry_toy_collide_a}};
    dispatch_build_from(rows, 1, nullptr, 0);
    push_return();
    cpu_far_call(BIOS_SEGMENT, 0x0010);
    EXPECT_TRUE(seams.bios.empty());
    EXPECT_EQ(cpu.AX, 0xA);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Dispatch, DefaultBiosIsBiosInterrupt) {
    // Interrupt 11h answers the BIOS data area's equipment word.
    dispatch_bios_hook = bios_interrupt;
    mem_write16(0x0040, 0x0010, 0x0026);
    cpu.AX = 0;
    cpu_interrupt(0x11);
    EXPECT_EQ(cpu.AX, 0x0026);
}

// ---------------------------------------------------------------------------------------------
// cpu_interrupt

TEST_F(Dispatch, InterruptAtItsStubPushesNothing) {
    cpu_interrupt(0x21);
    cpu_interrupt(0x67); // the EMS driver's entry 0070:0067
    // Both vectors still point where SetUp put them, so the service is called directly. The fake
    // pops nothing, and a pushed interrupt frame would show in SP.
    EXPECT_EQ(seams.bios, (std::vector<u8>{0x21, 0x67}));
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Dispatch, InterruptEntersAnInstalledHandlerWithAnIretFrame) {
    // Once the vector leads away from the stub, the interrupt pushes FLAGS, CS and IP before
    // entering. The return address is the marker FFFF:n, here FFFF:0021, and the handler's IRET
    // has to remove all three words.
    set_vector(0x21, 0x0210, 0x00A0); // toy_handler
    flags_set_word(FLAG_IF | FLAG_CF);
    cpu_interrupt(0x21);
    EXPECT_TRUE(seams.bios.empty());
    EXPECT_EQ(toy_log.words[0], 0x0021) << "return IP";
    EXPECT_EQ(toy_log.words[1], 0xFFFF) << "return CS";
    EXPECT_EQ(toy_log.words[2], 0) << "IF clear inside the handler";
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.flags.IF, 1) << "the IRET restored IF";
}

TEST_F(Dispatch, InterruptToUnknownCodeRunsItAsX86) {
    set_vector(0x08, 0x3000, 0x0000);
    cpu_interrupt(0x08);
    ASSERT_EQ(seams.x86_runs.size(), 1u);
    EXPECT_EQ(seams.x86_runs[0], std::make_pair(u16{0x3000}, u16{0x0000}));
    // The frame is FLAGS at top - 2, CS at top - 4 and IP at top - 6. The fake has moved SP by
    // then, but the words remain in memory and can still be read.
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 6), 0x0008);
    EXPECT_EQ(mem_read16(STACK_SEG, STACK_TOP - 4), 0xFFFF);
}

// ---------------------------------------------------------------------------------------------
// Call trail

TEST_F(Dispatch, FarCallToARecordedReturnAddressUnwinds) {
    // Outer frame records 0E2D:01EE and calls toy_unwinder, which far-calls that address.
    cpu_push16(0x01EE); // toy_unwinder's arguments: offset, segment
    cpu_push16(0x0E2D);
    call_trail_record(0x0E2D, 0x01EE);
    EXPECT_EQ(call_trail.depth, 1);
    // No push_return here: call_trail_record has already pushed the return address that it
    // recorded.
    cpu_far_call(0x0210, 0x00B0);
    EXPECT_EQ(toy_log.calls, 1);
    EXPECT_EQ(call_trail.unwind_target, 0);
    EXPECT_TRUE(seams.x86_runs.empty()) << "the return address is not run as x86 code";
    EXPECT_EQ(call_trail_returned(), 1) << "the recording frame continues";
    EXPECT_EQ(call_trail.unwind_target, -1);
    EXPECT_EQ(call_trail.depth, 0);
}

TEST_F(Dispatch, UnwindingPassesInnerFrames) {
    call_trail_record(0x0E2D, 0x01EE); // level 0
    // Taken between the two records, so it includes the address pushed for level 0 but not the one
    // for level 1. The inner frame must bring SP back to exactly this value.
    const u16 outer_sp = cpu.SP;
    call_trail_record(0x0E2D, 0x01F3); // level 1
    push_return();
    cpu_far_call(0x0E2D, 0x01EE);
    EXPECT_EQ(call_trail.unwind_target, 0);
    cpu.SP = static_cast<u16>(cpu.SP + 4); // the callee's own return, as a RETF would
    EXPECT_EQ(call_trail_returned(), 0) << "the inner frame returns at once";
    EXPECT_EQ(cpu.SP, outer_sp) << "and drops its pushed return address";
    EXPECT_EQ(call_trail_returned(), 1);
    EXPECT_EQ(call_trail.unwind_target, -1);
}

// The same address can be on the trail twice, as when a call site is reached again by recursion.
// The search must give the newer frame, level 1, not level 0.
TEST_F(Dispatch, InnermostRecordedAddressWins) {
    call_trail_record(0x0E2D, 0x01EE);
    call_trail_record(0x0E2D, 0x01EE);
    cpu_far_call(0x0E2D, 0x01EE);
    EXPECT_EQ(call_trail.unwind_target, 1);
}

TEST_F(Dispatch, TrailEndClearsTheTargetAtItsLevel) {
    // With a depth of 2 the frame that ends is level 1, the same as the target. The unwinding is
    // over there, and a target left behind would name a level no longer on the trail.
    call_trail.depth = 2;
    call_trail.unwind_target = 1;
    call_trail_end();
    EXPECT_EQ(call_trail.depth, 1);
    EXPECT_EQ(call_trail.unwind_target, -1);
}

TEST_F(Dispatch, TooDeepATrailStops) {
    // The death test runs its block in a child process, so neither the full trail nor the exit
    // reaches the tests that follow.
    EXPECT_EXIT(
        {
            call_trail.depth = CALL_TRAIL_MAX;
            call_trail_record(0x0E2D, 0x01EE);
        },
        ::testing::ExitedWithCode(255), "kestu: calls nested too deeply");
}

// ---------------------------------------------------------------------------------------------
// The game's own rows

struct game_row_case {
    const char *name;
    u16 segment, offset; // as loaded
    entry_thunk thunk;
};

TEST(GameDispatchRows, DocumentedAddressesServeX86CodeAndSyntheticOnesOnlyC) {
    // There is no fixture here, so this guard in the test's own scope covers the time during which
    // the game's table is in place.
    const kestu_test::scoped_dispatch_table table;
    std::vector<u16> overlays;
    // Overlay numbers start at 1 and vector elements at 0, so the loop order puts overlay n at
    // element n - 1, as the build expects.
    for (i32 n = 1; n <= OVERLAY_COUNT; ++n) overlays.push_back(standalone_overlay_segment(n));
    dispatch_build_from(dispatch_entries, dispatch_entry_count, overlays.data(), OVERLAY_COUNT);
    const game_row_case documented[] = {
        {"bios_timer_ticks", 0x0D1C, 0x0012, glue_entry_bios_timer_ticks},
        {"zebkpack_read_memory", 0x1B2F, 0x0F10, glue_entry_zebkpack_read_memory},
        {"zebkpack_read_file", 0x1B2F, 0x0F06, glue_entry_zebkpack_read_file},
        {"zebkpack_write_memory", 0x1B2F, 0x0EFC, glue_entry_zebkpack_write_memory},
        {"zebkpack_write_file", 0x1B2F, 0x0EF2, glue_entry_zebkpack_write_file},
    };
    for (const game_row_case &c : documented) {
        EXPECT_EQ(dispatch_lookup_x86(c.segment, c.offset).exact, c.thunk) << c.name;
    }
    int synthetic = 0;
    for (i32 i = 0; i < dispatch_entry_count; ++i) {
        const dispatch_entry &e = dispatch_entries[i];
        if (!e.synthetic) continue;
        ++synthetic;
        const u16 segment = dispatch_segment(e.overlay, e.segment);
        EXPECT_EQ(dispatch_lookup(segment, e.offset).exact, e.thunk) << e.name;
        const dispatch_slot x = dispatch_lookup_x86(segment, e.offset);
        // Compared with the row's own thunk rather than with null, because a documented row may
        // share the address's linear value and is then a proper answer for x86 code.
        EXPECT_NE(x.exact, e.thunk) << e.name;
        EXPECT_NE(x.linear, e.thunk) << e.name;
    }
    // Without a synthetic row the loop above would check nothing and still pass.
    EXPECT_GT(synthetic, 0);
}

} // namespace
