// The standalone build's function table, far calls and missing-function report. Built only
// into kestu_unit_standalone_tests (against the standalone libraries); empty elsewhere.
#if KESTU_STANDALONE

#include "bios.h"
#include "dispatch.h"
#include "glue_enlarge.h"
#include "glue_glue_toys.h"
#include "glue_icon.h"
#include "glue_surface.h"
#include "glue_terrain_tile.h"
#include "poll.h"
#include "renderer.h"
#include "sound_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern const dispatch_entry test_dispatch_entries[];
extern const i32 test_dispatch_entry_count;
extern const overlay_stub test_overlay_stub_table[];
extern const i32 test_overlay_stub_count;

namespace {

constexpr u16 STACK_SEG = 0x2000;
constexpr u16 STACK_TOP = 0x1000;

int polls = 0;
std::vector<u8> bios_calls;
u16 driver_segment = 0;
int driver_calls = 0;

void counting_poll() {
    ++polls;
    glue_poll_counter = 32;
}
void fake_bios(u8 n) {
    bios_calls.push_back(n);
}
int fake_driver(u16 segment, u16 offset) {
    (void)offset;
    if (segment != driver_segment) return 0;
    ++driver_calls;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
    return 1;
}

void build() {
    dispatch_build_standalone_from(test_dispatch_entries, test_dispatch_entry_count,
                                   test_overlay_stub_table, test_overlay_stub_count);
}

class Standalone : public ::testing::Test {
  protected:
    void SetUp() override {
        unsetenv("KESTU_ORIGINAL");
        unsetenv("KESTU_VERIFY");
        cpu_reset_registers();
        cpu.SS = STACK_SEG;
        cpu.SP = STACK_TOP;
        std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
        polls = 0;
        bios_calls.clear();
        driver_segment = 0;
        driver_calls = 0;
        toy_log_clear();
        glue_poll_hook = counting_poll;
        glue_poll_counter = 32;
        dispatch_bios_hook = fake_bios;
        dispatch_sound_driver_hook = fake_driver;
    }
    void TearDown() override {
        glue_poll_hook = poll_from_c;
        dispatch_bios_hook = bios_interrupt;
        dispatch_sound_driver_hook = sound_driver_dispatch;
        unsetenv("KESTU_ORIGINAL");
    }
    static void push_return() {
        cpu_push16(0x0E2D);
        cpu_push16(0x0123);
    }
};

// A fresh process has no table yet; after a test that built one, the table is emptied first, so
// that the case holds in any order.
TEST_F(Standalone, LookupBeforeTheBuildFindsNothing) {
    if (dispatch_row_count() != 0)
        dispatch_build_standalone_from(test_dispatch_entries, 0, test_overlay_stub_table, 0);
    EXPECT_EQ(dispatch_row_count(), 0);
    EXPECT_EQ(dispatch_lookup(0x0210, 0x0010).exact, nullptr);
    EXPECT_EQ(dispatch_lookup(0x1E42, 0x0004).linear, nullptr);
    build();
    EXPECT_EQ(dispatch_lookup(0x0210, 0x0010).exact, glue_entry_toy_mix);
}

TEST(StandaloneOverlays, FixedPlacementFromB000) {
    EXPECT_EQ(standalone_overlay_segment(1), 0xB000);
    EXPECT_EQ(standalone_overlay_segment(2), 0xB3D1);
    EXPECT_EQ(standalone_overlay_segment(3), 0xBAF1);
    EXPECT_EQ(standalone_overlay_segment(31), 0xFF5F);
    EXPECT_EQ(standalone_overlay_segment(31) + standalone_overlay_sizes[30], 0xFFCF);
}

struct lookup_case {
    const char *name;
    u16 segment, offset;
    entry_thunk exact, linear;
};

TEST_F(Standalone, LookupWithStubTargets) {
    build();
    const lookup_case cases[] = {
        {"overlay row at its fixed segment", 0xB3D1, 0x0010, glue_entry_toy_in_overlay, nullptr},
        {"a stub leads to its target", 0x192F, 0x0000, nullptr, glue_entry_toy_in_overlay},
        {"a stub's target wins over a function at its address", 0x1900, 0x0100, nullptr,
         glue_entry_toy_byte},
        {"the function's own address stays exact", 0x1910, 0x0000, glue_entry_toy_shadowed,
         nullptr},
        {"a stub whose target has no row is left out", 0x1916, 0x0000, nullptr, nullptr},
        {"linear alias of a row", 0x1E42, 0x0004, nullptr, glue_entry_toy_alias},
    };
    for (const lookup_case &c : cases) {
        const dispatch_slot s = dispatch_lookup(c.segment, c.offset);
        EXPECT_EQ(s.exact, c.exact) << c.name;
        EXPECT_EQ(s.linear, c.linear) << c.name;
    }
}

TEST_F(Standalone, DuplicateRowsAreReportedAndKept) {
    const dispatch_entry rows[] = {
        {0, 0, 0x0100, 0x0010, glue_entry_toy_mix},
        {0, 0, 0x0100, 0x0010, glue_entry_toy_byte},
        {0, 0, 0x0100, 0x0020, glue_entry_toy_byte},
        {0, 0, 0x0100, 0x0020, glue_entry_toy_byte}, // same thunk: not a conflict
    };
    ::testing::internal::CaptureStderr();
    dispatch_build_standalone_from(rows, 4, nullptr, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "kestu: two functions at 0210:0010\n");
    EXPECT_EQ(dispatch_row_count(), 4);
    build();
}

TEST_F(Standalone, FarCallChain) {
    build();
    push_return();
    cpu_far_call(0x0210, 0x0040); // exact
    EXPECT_EQ(cpu.AX, 0xA);
    push_return();
    cpu_far_call(0x1E42, 0x0004); // linear
    EXPECT_EQ(cpu.AX, 0xA11A);
    cpu_push16(FLAG_IF);
    push_return();
    cpu_far_call(BIOS_SEGMENT, 0x0016); // BIOS stub, IRET
    EXPECT_EQ(bios_calls, std::vector<u8>{0x16});
    driver_segment = 0x5000;
    push_return();
    cpu_far_call(0x5000, 0x0003); // the loaded sound driver
    EXPECT_EQ(driver_calls, 1);
    EXPECT_EQ(cpu.SP, STACK_TOP);
}

TEST_F(Standalone, WrappersRunTheBodyOnlyWhateverTheSwitches) {
    build();
    setenv("KESTU_ORIGINAL", "toy_mix", 1);
    setenv("KESTU_VERIFY", "all", 1);
    glue_poll_counter = 0;
    EXPECT_EQ(call_toy_mix(1, 2, 3, 4, 5), 3);
    EXPECT_EQ(toy_log.calls, 1);
    EXPECT_EQ(toy_log.sp, STACK_TOP) << "nothing pushed";
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(cpu.AX, 3);
    EXPECT_EQ(call_toy_long(0x5678, 0x1234), 0x12345678u);
    EXPECT_EQ(cpu.DX, 0x1234);
    // The entry thunk reads the stack and removes the return address.
    cpu_push16(0x2000);
    push_return();
    cpu_far_call(0x0210, 0x0060); // toy_carry
    EXPECT_EQ(cpu_flags() & FLAG_CF, FLAG_CF);
    EXPECT_EQ(cpu.SP, STACK_TOP - 2);
}

// A framed body finds its arguments in its own stack slots, in either build.
TEST_F(Standalone, FramedWrapperPushesTheArguments) {
    build();
    EXPECT_EQ(call_toy_framed(7, 9), 9) << "the body wrote its slot and read it back";
    EXPECT_EQ(toy_log.words[2], 7) << "the first argument at SS:SP+4";
    EXPECT_EQ(toy_log.sp, STACK_TOP - 8) << "two words and a far return address";
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(cpu.AX, 9);
}

// A game body that counts its rows argument down in place gets the frame from a C caller too: the
// count comes from the call, not from whatever word lies above the caller's stack pointer (a
// large one ran the copy over the end of the surface and into DOS's memory blocks).
TEST_F(Standalone, TheEnlargedCopyCountsTheRowsItWasGiven) {
    const renderer_ops *saved = renderer_current;
    renderer_current = &renderer_vga_ops;
    const dos_surface_value source{2, 2, 0, 0x3100}, destination{4, 4, 0, 0x3200};
    for (u16 i = 0; i < 4; ++i) mem_write8(0x3100, i, static_cast<u8>(5 + i));
    for (u16 i = 0; i < 64; ++i) mem_write8(0x3200, i, 0xEE);
    mem_write16(cpu.SS, static_cast<u16>(cpu.SP + 30), 0x4000); // the caller's own stack word
    call_surface_copy_enlarged_dithered(source, destination, 0, 0, 0, 0, 2, 2);
    renderer_current = saved;
    EXPECT_EQ(cpu.SP, STACK_TOP);
    EXPECT_EQ(mem_read16(cpu.SS, static_cast<u16>(cpu.SP + 30)), 0x4000);
    for (u16 i = 0; i < 64; ++i) {
        const bool drawn = i < 12 && i % 4 < 3; // three rows of three pixels
        EXPECT_EQ(mem_read8(0x3200, i) != 0xEE, drawn) << "byte " << i;
    }
}

// The bodies that clip or rewrite their stack arguments in place keep those writes in their own
// frame: the words above a C caller's stack pointer (its locals, or the frame of a call it is
// making) come back as they were, and the result is the one the arguments ask for.
struct own_words_case {
    const char *name;
    u16 (*call)();
    u16 result;
};

const own_words_case own_words_cases[] = {
    // The kind's word takes the tile number (kind 9 draws tile 8).
    {"terrain_tile_sheet_index", [] { return call_terrain_tile_sheet_index(9); }, 8},
    // The rectangle's four words take the clip against the 20 x 10 surface; mode -2 saves
    // nothing.
    {"surface_save_area",
     [] {
         return call_surface_save_area(static_cast<u16>(-2), 0x0200, 30, 40, static_cast<u16>(-5),
                                       static_cast<u16>(-5));
     },
     static_cast<u16>(SAVED_AREA_NOTHING)},
    // A handle below -19 answers itself plus 19, after the same clip.
    {"surface_restore_area",
     [] { return call_surface_restore_area(static_cast<u16>(-25), 0x0200, 30, 40, 2, 3); },
     static_cast<u16>(-6)},
    // A row of no icons is not drawn, but the x word is stored first.
    {"icon_row_draw, no icons",
     [] {
         call_icon_row_draw(1, 0, 0, 0, 0, 0, 100, 10, 20);
         return u16{0};
     },
     0},
    // One icon, marked: the x word follows the icons and the marked count is shifted in place
    // (the icons themselves fall outside the empty screen surface).
    {"icon_row_draw, one marked icon",
     [] {
         call_icon_row_draw(1, 1, 1, 0, 1, 0, 100, 10, 20);
         return u16{0};
     },
     0},
};

TEST_F(Standalone, BodiesWriteTheirArgumentWordsInTheirOwnFrame) {
    const renderer_ops *saved = renderer_current;
    renderer_current = &renderer_vga_ops;
    mem_write16(DATA_SEGMENT, 0x0200 + DOS_SURFACE_HEIGHT, 10);
    mem_write16(DATA_SEGMENT, 0x0200 + DOS_SURFACE_WIDTH, 20);
    for (const own_words_case &c : own_words_cases) {
        for (u16 k = 0; k < 32; k += 2)
            mem_write16(cpu.SS, static_cast<u16>(STACK_TOP + k), static_cast<u16>(0xC000 + k));
        EXPECT_EQ(c.call(), c.result) << c.name;
        EXPECT_EQ(cpu.SP, STACK_TOP) << c.name;
        for (u16 k = 0; k < 32; k += 2)
            EXPECT_EQ(mem_read16(cpu.SS, static_cast<u16>(STACK_TOP + k)), 0xC000 + k)
                << c.name << ": the caller's word at SP+" << k;
    }
    renderer_current = saved;
}

struct missing_case {
    u16 segment, offset;
    const char *message;
};

const missing_case missing_cases[] = {
    {0x0110, 0x0000, "a call to 0110:0000 \\(image 0000:0000\\)"},
    {0xB3D1, 0x0005, "a call to b3d1:0005 \\(overlay 2, offset 0005\\)"},
    {0xB000, 0x3D10, "a call to b000:3d10 \\(overlay 2, offset 0000\\)"},
    {0xFF5F, 0x06FF, "a call to ff5f:06ff \\(overlay 31, offset 06ff\\)"},
    {0x0100, 0x0000, "a call to 0100:0000 \\(outside the program\\)"},
    {0xFFCF, 0x0000, "a call to ffcf:0000 \\(outside the program\\)"},
    {0x0200, 0xFFFF, "a call to 0200:ffff \\(image 00f0:ffff\\)"},
    {0xA000, 0x0000, "a call to a000:0000 \\(image 9ef0:0000\\)"},
};

TEST_F(Standalone, ReportMissingNamesThePlace) {
    for (const missing_case &c : missing_cases) {
        const std::string pattern = std::string("kestu: ") + c.message +
                                    ", which has no C function in the standalone build\n";
        EXPECT_EXIT(dispatch_report_missing(c.segment, c.offset), ::testing::ExitedWithCode(255),
                    pattern)
            << c.message;
    }
}

TEST_F(Standalone, FarCallWithoutAFunctionIsReported) {
    EXPECT_EXIT(
        {
            build();
            push_return();
            cpu_far_call(0xB3D1, 0x0005);
        },
        ::testing::ExitedWithCode(255), "kestu: a call to b3d1:0005 \\(overlay 2, offset 0005\\)");
}

TEST_F(Standalone, InterruptToAVectorWithoutAFunctionIsReported) {
    EXPECT_EXIT(
        {
            build();
            mem_write16(0, 0x21 * 4, 0x0000);
            mem_write16(0, 0x21 * 4 + 2, 0x0110);
            cpu_interrupt(0x21);
        },
        ::testing::ExitedWithCode(255), "kestu: a call to 0110:0000 \\(image 0000:0000\\)");
}

} // namespace

#endif
