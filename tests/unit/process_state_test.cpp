// The tests' own guards (process_state.h): what a test leaves changed is named and put back,
// and a fixture's kept values come back as they were found, also when its SetUp runs twice (a
// SetUp run again once saved the stand-in it had set as the value to put back, and every later
// TearDown put the stand-in back).
#include "dispatch.h"
#include "process_state.h"
#include "renderer.h"
#include "settings.h"
#include "sound_chips.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kestu_test::kept_values;
using kestu_test::process_state;
using kestu_test::process_state_take;

void stand_in_poll() {}
int stand_in_driver(u16, u16) {
    return 1;
}
u32 stand_in_thunk() {
    return 0;
}

TEST(ProcessState, WhatATestLeavesChangedIsNamedAndPutBack) {
    struct change_case {
        const char *name; // as restore names it
        void (*change)();
        bool (*unchanged)(); // after restore
    };
    static const char *const VARIABLE = "KESTU_PROCESS_STATE_TEST";
    static const char folder_before[] = "/nowhere/before";
    const change_case cases[] = {
        {"glue_poll_hook", [] { glue_poll_hook = stand_in_poll; },
         [] { return glue_poll_hook != stand_in_poll; }},
        {"renderer_current", [] { renderer_current = &renderer_vga_ops; },
         [] { return renderer_current != &renderer_vga_ops; }},
        {"folder_set.game",
         [] { std::snprintf(folder_set.game, sizeof folder_set.game, "%s", "/nowhere/after"); },
         [] { return std::string(folder_set.game) == folder_before; }},
        {"environment KESTU_PROCESS_STATE_TEST", [] { setenv(VARIABLE, "1", 1); },
         [] { return std::getenv(VARIABLE) == nullptr; }},
        {"the working folder", [] { ASSERT_EQ(chdir("/"), 0); },
         [] {
             char now[4096];
             return getcwd(now, sizeof now) && std::string(now) != "/";
         }},
        {"the dispatch table",
         [] {
             const dispatch_entry row[] = {{0, 0, 0x0100, 0x0010, stand_in_thunk}};
             dispatch_build_from(row, 1, nullptr, 0);
         },
         [] { return dispatch_lookup(0x0210, 0x0010).exact != stand_in_thunk; }},
        // A block left running ended at a later test's poll, through that test's vectors.
        {"a Sound Blaster block left running (sb_dsp)",
         [] {
             sb_dsp.block_end_ms = 1234;
             sb_dsp.block_running = 1;
         },
         [] { return sb_dsp.block_end_ms != 1234 && sb_dsp.block_running == 0; }},
    };
    kept_values as_found;
    as_found.set_text(folder_set.game, folder_before);
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.name);
        const process_state taken = process_state_take();
        c.change();
        const std::vector<std::string> named = taken.restore();
        EXPECT_EQ(named, std::vector<std::string>{c.name});
        EXPECT_TRUE(c.unchanged());
        EXPECT_TRUE(taken.restore().empty()) << "put back, nothing differs";
    }
}

TEST(ProcessState, KeptValuesComeBackAsFoundAfterASecondSet) {
    const kestu_test::scoped_value hook_before(dispatch_sound_driver_hook);
    const auto original = dispatch_sound_driver_hook;
    {
        kept_values as_found;
        // SetUp, then SetUp again within the test: the second keeps the stand-in.
        as_found.set(dispatch_sound_driver_hook, stand_in_driver);
        as_found.set(dispatch_sound_driver_hook, stand_in_driver);
        as_found.restore();
        EXPECT_EQ(dispatch_sound_driver_hook, original) << "restore puts back the first value";
        as_found.set(dispatch_sound_driver_hook, stand_in_driver);
    }
    EXPECT_EQ(dispatch_sound_driver_hook, original) << "and so does the end of the scope";
}

TEST(ProcessState, SwitchesForgetTheGluesAnswers) {
    ASSERT_GT(glue_flag_set_count, 0);
    glue_flag_set &flags = *glue_flag_sets[0];
    {
        kept_values as_found;
        as_found.set_switches({{"KESTU_ORIGINAL", "all"}});
        EXPECT_EQ(flags.original, -1) << "asked again under the new switch";
        flags.original = 1;
    }
    EXPECT_EQ(flags.original, -1) << "asked again once the switch is put back";
}

} // namespace
