// The glue's representative, ai_buy_unit: its compiled dispatch row and its wrapper's routes.
#include "dispatch.h"
#include "glue_ai_turn.h"
#include "interp.h"
#include "poll.h"
#include "process_state.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<std::pair<u16, u16>> x86_runs;
std::vector<u16> x86_arguments;

void fake_interp(u16 segment, u16 offset) {
    x86_runs.push_back({segment, offset});
    x86_arguments = {cpu_stack16(0), cpu_stack16(2), cpu_stack16(4), cpu_stack16(6)};
    cpu.AX = 1;
    cpu.SP = static_cast<u16>(cpu.SP + 4);
}
void no_poll() {
    glue_poll_counter = 32;
}

TEST(AiBuyUnitGlue, HasItsDocumentedRow) {
    int found = 0;
    for (i32 i = 0; i < dispatch_entry_count; ++i) {
        const dispatch_entry &e = dispatch_entries[i];
        if (e.thunk != glue_entry_ai_buy_unit) continue;
        ++found;
        EXPECT_EQ(e.overlay, 13);
        EXPECT_EQ(e.segment, 0x0000);
        EXPECT_EQ(e.offset, 0x5C3C);
    }
    EXPECT_EQ(found, 1);
}

TEST(AiBuyUnitGlue, OriginalRunsOverlay13AndPushesBothWords) {
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    cpu_reset_registers();
    cpu.SS = 0x2000;
    cpu.SP = 0x1000;
    x86_runs.clear();
    std::vector<u16> overlays;
    for (i32 n = 1; n <= OVERLAY_COUNT; ++n) overlays.push_back(standalone_overlay_segment(n));
    const kestu_test::scoped_dispatch_table table;
    dispatch_build_from(dispatch_entries, dispatch_entry_count, overlays.data(), OVERLAY_COUNT);
    const kestu_test::scoped_value interp(glue_interp_hook, fake_interp);
    const kestu_test::scoped_value poll(glue_poll_hook, no_poll);
    {
        // The glue reads the switch once per function: forget the answers before and after.
        const kestu_test::scoped_switches original({{"KESTU_ORIGINAL", "ai_buy_unit"}});
        EXPECT_EQ(call_ai_buy_unit(3, 0x7F7F), 1);
    }
    ASSERT_EQ(x86_runs.size(), 1u);
    EXPECT_EQ(x86_runs[0], std::make_pair(standalone_overlay_segment(13), u16{0x5C3C}));
    EXPECT_EQ(x86_arguments, (std::vector<u16>{0, 0, 3, 0x7F7F}));
    EXPECT_EQ(cpu.SP, 0x1000);
    EXPECT_EQ(dispatch_lookup(standalone_overlay_segment(13), 0x5C3C).exact,
              glue_entry_ai_buy_unit);
}

// The body runs: its purchase test allows every row, and a power without the Galleon's price
// buys nothing.
TEST(AiBuyUnitGlue, DirectCallReachesTheBody) {
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    cpu.SS = 0x2000;
    cpu.SP = 0x1000;
    const kestu_test::scoped_value poll(glue_poll_hook, no_poll);
    glue_poll_counter = 32;
    // Neither switch names it: the C body.
    const kestu_test::scoped_switches none(
        {{"KESTU_ORIGINAL", nullptr}, {"KESTU_VERIFY", nullptr}});
    ds_write16(static_cast<u16>(0x978C + 6 * 3 + 4), 3000); // the Galleon's price
    ds_write16(0x84FC, 0x8808);                             // the selected power's record
    EXPECT_EQ(call_ai_buy_unit(3, 0), 0);
    EXPECT_EQ(ds_read16(0x539C), 0); // no unit made
}

} // namespace
