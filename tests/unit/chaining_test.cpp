// The game's side of program chaining: the command lines for the opening and the ending, the
// splitting into words and the shutdown before the exec (the exec itself is recorded).
#include "call_recorder.h"
#include "chaining.h"
#include "crt_data.h"
#include "crt_start.h"
#include "dispatch.h"
#include "game_flow.h"
#include "glue_chaining.h"
#include "process_state.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

struct exec_done {};

// The run-time library's exit, entered by its address: ends the test's child process with the
// code the caller pushed.
u32 exit_stand_in() {
    std::fflush(stderr);
    std::_Exit(cpu_stack16(4));
}

class Chaining : public WorldTest {
  protected:
    call_recorder fakes;
    std::vector<std::string> argv; // what the exec was given
    int driver_busy = 0;           // answers of command 8 that are nonzero
    bool driver_linked = false;

    void SetUp() override {
        WorldTest::SetUp();
        for (const char *name : {"screen_fade_out", "timer_uninstall", "sound_driver_shutdown"})
            fakes.take(name, 0);
        fakes.take("sound_driver_linked", 0,
                   [this](const auto &) { return driver_linked ? 1u : 0u; });
        fakes.take("sound_driver_command", 1, [this](const auto &a) -> u32 {
            if (a[0] == 8 && driver_busy > 0) {
                --driver_busy;
                return 1;
            }
            return 0;
        });
        fakes.take("mouse_initialize", 2);
        fakes.take("surface_fill", 4, nullptr, {"al"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("crt_execv", 2, [this](const std::vector<u16> &a) -> u32 {
            for (u16 p = a[1];; p = static_cast<u16>(p + 2)) {
                const u16 word = ds_read16(p);
                if (word == 0) break;
                std::string text;
                for (u16 q = word; ds_read8(q) != 0; ++q) text += static_cast<char>(ds_read8(q));
                argv.push_back(text);
            }
            throw exec_done{};
        });
    }

    // Runs the chain and returns the arguments the exec got (empty when it was not reached).
    template <typename F> std::vector<std::string> chain(F run) {
        argv.clear();
        try {
            run();
        } catch (const exec_done &) {
        }
        return argv;
    }

    void set_folder(const char *folder) {
        ds_write16(FLOW_GAME_FOLDER_SET, 1);
        for (u16 i = 0; i <= std::strlen(folder); ++i)
            ds_write8(static_cast<u16>(FLOW_GAME_FOLDER + i), static_cast<u8>(folder[i]));
    }
};

using words = std::vector<std::string>;

TEST_F(Chaining, LinesOfTheOpeningAndTheEnding) {
    struct row {
        const char *name;
        bool closing, local, demo;
        const char *folder;
        words expected;
    };
    const row rows[] = {
        {"opening plain", false, false, false, nullptr, {"opening", "-o"}},
        {"demo and local letter", false, true, true, nullptr, {"opening", "-old"}},
        {"opening with folder", false, false, true, "C:\\GAME", {"opening", "-od", "-p:C:\\GAME"}},
        {"ending plain", true, false, false, nullptr, {"closing", "-gok"}},
        {"ending never gets d", true, true, true, "C:\\GAME", {"closing", "-gokl", "-p:C:\\GAME"}},
    };
    for (const row &r : rows) {
        ds_write16(FLOW_LOCAL_SOUND_DRIVER, r.local ? 1 : 0);
        ds_write8(FLOW_DEMO_MODE, r.demo ? 1 : 0);
        ds_write16(FLOW_GAME_FOLDER_SET, 0);
        if (r.folder) set_folder(r.folder);
        const words got = chain([&] {
            if (r.closing)
                call_program_run_closing();
            else
                call_program_run_opening();
        });
        EXPECT_EQ(got, r.expected) << r.name;
    }
    EXPECT_EQ(ds_read16(CHAIN_COLOUR_CYCLING), 0);
}

TEST_F(Chaining, SplitsAtBlanksKeepsTenWordsAndCutsLongOnes) {
    const u16 line = 0x9000;
    auto put = [&](const std::string &s) {
        for (u16 i = 0; i <= s.size(); ++i)
            ds_write8(static_cast<u16>(line + i), i < s.size() ? static_cast<u8>(s[i]) : 0);
    };
    put("a  b c d e f g h i j k l");
    EXPECT_EQ(chain([&] { call_program_chain(line); }),
              (words{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"}));
    EXPECT_EQ(ds_read8(line + 1), ' '); // the blanks are put back

    const std::string long_word(100, 'x');
    const u16 canary_at = 0x8F00;
    ds_write8(canary_at, 0x5A);
    put("closing " + long_word + " -gok");
    const words got = chain([&] { call_program_chain(line); });
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[1], std::string(79, 'x'));
    EXPECT_EQ(got[2], "-gok");

    // An empty line: no word, no shutdown, the call returns. (A line of blanks holds one
    // empty word, as the game splits it.)
    put("");
    fakes.calls.clear();
    EXPECT_TRUE(chain([&] { call_program_chain(line); }).empty());
    EXPECT_EQ(fakes.count("screen_fade_out"), 0u);
    EXPECT_EQ(ds_read8(canary_at), 0x5A);
}

TEST_F(Chaining, DriverIsStoppedDrainedAndShutDownOnlyWhenLinked) {
    ds_write16(CHAIN_EVENT_TUNES, 1);
    chain([] { call_program_run_opening(); });
    EXPECT_EQ(fakes.count("sound_driver_command"), 0u);
    EXPECT_EQ(fakes.count("sound_driver_shutdown"), 0u);
    EXPECT_EQ(ds_read16(CHAIN_EVENT_TUNES), 1);

    driver_linked = true;
    driver_busy = 100000; // never falls silent: the wait gives up
    fakes.calls.clear();
    chain([] { call_program_run_opening(); });
    EXPECT_EQ(ds_read16(CHAIN_EVENT_TUNES), 0);
    const auto commands = fakes.calls_of("sound_driver_command");
    ASSERT_EQ(commands.size(), 1u + CHAIN_DRIVER_WAIT_POLLS);
    EXPECT_EQ(commands.front(), "sound_driver_command 1");
    EXPECT_EQ(fakes.count("sound_driver_shutdown"), 1u);
    EXPECT_EQ(fakes.calls_of("mouse_initialize"), (words{"mouse_initialize 0 19"}));
}

TEST_F(Chaining, FailedExecEndsWithExitCodeThree) {
    fakes.take("crt_execv", 2, [](const auto &) -> u32 { return 0xFFFF; });
    // The message and the run-time library's exit with the code the caller pushed.
    fakes.take("crt_printf", 1, [](const auto &a) -> u32 {
        std::string text;
        for (u16 q = a[0]; ds_read8(q) != 0; ++q) text += static_cast<char>(ds_read8(q));
        std::fputs(text.c_str(), stderr);
        return 0;
    });
    std::vector<dispatch_entry> rows(dispatch_entries, dispatch_entries + dispatch_entry_count);
    for (dispatch_entry &row : rows)
        if (row.overlay == 0 && row.segment == CRT_CODE_SEGMENT - RESIDENT_SEGMENT &&
            row.offset == CRT_EXIT_ENTRY)
            row.thunk = exit_stand_in;
    const kestu_test::scoped_dispatch_table table;
    dispatch_build_from(rows.data(), static_cast<i32>(rows.size()), nullptr, 0);
    EXPECT_EXIT(call_program_run_closing(), testing::ExitedWithCode(3), "^Chain failed.\n$");
}

} // namespace
