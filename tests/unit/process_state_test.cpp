// The tests' own guards (process_state.h): whatever part of the shared state a test leaves
// changed is named and put back (a table with a row for every part taken, so that a part added
// without a row fails), and a fixture's kept values come back as they were found, also when its
// SetUp runs twice (a SetUp run again once saved the stand-in it had set as the value to put back,
// and every later TearDown put the stand-in back).
#include "process_state.h"

#include "ai_strategy.h"
#include "audio.h"
#include "bios.h"
#include "colony_needs.h"
#include "crt_data.h"
#include "crt_needs.h"
#include "dispatch.h"
#include "dos.h"
#include "dos_journal.h"
#include "ems.h"
#include "exe_load.h"
#include "failing_reads.h"
#include "fixes.h"
#include "gfx_needs.h"
#include "hd_target.h"
#include "host_cursor.h"
#include "host_files.h"
#include "input.h"
#include "interp.h"
#include "machine.h"
#include "map_needs.h"
#include "map_view.h"
#include "map_view_needs.h"
#include "map_view_zoom.h"
#include "message_needs.h"
#include "natives_needs.h"
#include "poll.h"
#include "ports.h"
#include "renderer.h"
#include "renderer_hd.h"
#include "said_once.h"
#include "script.h"
#include "settings.h"
#include "sound_chips.h"
#include "sound_driver.h"
#include "status_line.h"
#include "temp_folder.h"
#include "text_needs.h"
#include "trial.h"
#include "trial_needs.h"
#include "unit_needs.h"
#include "verify.h"
#include "wide_mode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using kestu_test::kept_values;
using kestu_test::process_state;
using kestu_test::process_state_take;

int stand_in_driver(u16, u16) {
    return 1;
}
u32 stand_in_thunk() {
    return 0;
}

// A change to one part of the state, and what restore does about it.
struct part_row {
    std::string part; // as process_state::part_names names it
    std::function<void()> change;
    std::vector<std::string> named; // what restore names; none for a part put back without a word
    // Whether the part is as it was again (null: restore names the part but cannot put it back,
    // as the host buffers that only the game's code makes).
    std::function<bool()> put_back;
    // The row's own way back, whatever restore did: a part that restore missed is left as found.
    std::function<void()> undo;
};

// A part compared byte for byte: its first byte flipped. (A hook so spoilt is never called: the
// row puts it back, and restore puts such parts back before it runs anything.)
template <typename T> part_row bytes_row(const char *name, T &object) {
    auto saved = std::make_shared<std::vector<unsigned char>>();
    auto bytes = [&object] { return reinterpret_cast<unsigned char *>(&object); };
    return {name,
            [=] {
                saved->assign(bytes(), bytes() + sizeof(T));
                bytes()[0] ^= 0xFF;
            },
            {name},
            [=] { return std::memcmp(saved->data(), bytes(), sizeof(T)) == 0; },
            [=] { std::memcpy(bytes(), saved->data(), sizeof(T)); }};
}
#define BYTES_ROW(object) bytes_row(#object, object)

// A folder of folder_set: another text.
template <std::size_t N> part_row text_row(const char *name, char (&text)[N]) {
    auto saved = std::make_shared<std::string>();
    return {name,
            [=, &text] {
                *saved = text;
                std::snprintf(text, N, "%s", *saved == "/nowhere/a" ? "/nowhere/b" : "/nowhere/a");
            },
            {name},
            [=, &text] { return *saved == text; },
            [=, &text] { std::snprintf(text, N, "%s", saved->c_str()); }};
}

std::vector<part_row> every_part() {
    static const char *const VARIABLE = "KESTU_PROCESS_STATE_TEST";
    static const char *const LINE = "process state test: a line";
    static const sound_driver_record stand_in_record{};
    auto cwd = [] {
        char now[4096];
        return std::string(getcwd(now, sizeof now) ? now : "");
    };
    auto before = std::make_shared<std::string>();
    auto flag = std::make_shared<bool>();
    auto driver = std::make_shared<std::pair<const sound_driver_record *, u16>>();
    auto dsp = std::make_shared<sb_dsp_state>();
    auto machine = std::make_shared<std::pair<u16, u32>>();
    auto trial = std::make_shared<trial_settings_record>();
    auto flags = std::make_shared<glue_flag_set>();
    auto handler = std::make_shared<u16>();
    auto wide = std::make_shared<int>();
    return {
        // The seams between the modules.
        BYTES_ROW(interp_hooks),
        BYTES_ROW(glue_interp_hook),
        BYTES_ROW(glue_verify_hook),
        BYTES_ROW(glue_poll_hook),
        BYTES_ROW(glue_double_hook),
        BYTES_ROW(dispatch_bios_hook),
        BYTES_ROW(dispatch_sound_driver_hook),
        BYTES_ROW(machine_exit_hook),
        BYTES_ROW(ems_before_page_write),
        BYTES_ROW(hd_allocate),
        BYTES_ROW(host_files_clock),
        BYTES_ROW(crt_int21),
        BYTES_ROW(crt_divide_trap),
        BYTES_ROW(wide_mode_allocate),
        BYTES_ROW(wide_mode_output_size),
        BYTES_ROW(map_view_zoom_allocate),
        BYTES_ROW(status_wide_width),
        BYTES_ROW(map_view_wide_on),
        BYTES_ROW(map_view_window_size),
        BYTES_ROW(trial_clock_seconds),
        BYTES_ROW(ai_strategy_decide_double),
        BYTES_ROW(dos_links),
        BYTES_ROW(host_looks),
        BYTES_ROW(host_writes),
        BYTES_ROW(poll_hooks),
        BYTES_ROW(script_out),
        BYTES_ROW(renderer_current),
        BYTES_ROW(audio_queue),
        BYTES_ROW(host_cursor_host),
        BYTES_ROW(crt_needs),
        BYTES_ROW(text_needs),
        BYTES_ROW(gfx_io),
        BYTES_ROW(message_needs),
        BYTES_ROW(map_needs),
        BYTES_ROW(map_view_needs),
        BYTES_ROW(unit_needs),
        BYTES_ROW(colony_needs),
        BYTES_ROW(natives_needs),
        BYTES_ROW(trial_needs),
        // The settings.
        text_row("folder_set.game", folder_set.game),
        text_row("folder_set.custom", folder_set.custom),
        text_row("folder_set.asset", folder_set.asset),
        text_row("folder_set.openvast", folder_set.openvast),
        BYTES_ROW(resizable_mode),
        BYTES_ROW(screen_size),
        BYTES_ROW(window_scale),
        BYTES_ROW(sides_mode),
        BYTES_ROW(fixed_seed),
        BYTES_ROW(game_folder_named_by),
        BYTES_ROW(window_width),
        BYTES_ROW(window_height),
        BYTES_ROW(dos_save_hold_wait_ms),
        BYTES_ROW(dos_journal_mode),
        BYTES_ROW(exe_dos_program_mode),
        BYTES_ROW(hd_smoothing),
        BYTES_ROW(hd_scale),
        BYTES_ROW(hd_debug_level),
        BYTES_ROW(sound_trace_level),
        BYTES_ROW(host_refusals_quiet),
        // The emulated PC's devices.
        BYTES_ROW(pit_channel0_count),
        BYTES_ROW(poll_active),
        BYTES_ROW(verify_nesting),
        BYTES_ROW(bios_video_mode),
        BYTES_ROW(bios_shift_state),
        // A block left running ended at a later test's poll, through that test's vectors; the
        // rest of the DSP's record is put back without a word.
        {"sb_dsp",
         [=] {
             *dsp = sb_dsp;
             sb_dsp.block_end_ms = 1234;
             sb_dsp.block_running = 1;
             sb_dsp.interrupt_pending = 1;
             sb_dsp.test_byte ^= 0xFF;
         },
         {"a Sound Blaster block left running (sb_dsp)",
          "a Sound Blaster interrupt left pending (sb_dsp)"},
         [=] {
             return sb_dsp.block_end_ms == dsp->block_end_ms &&
                    sb_dsp.block_running == dsp->block_running &&
                    sb_dsp.interrupt_pending == dsp->interrupt_pending &&
                    sb_dsp.test_byte == dsp->test_byte;
         },
         [=] { sb_dsp = *dsp; }},
        {"the script",
         [=] {
             const kestu_test::temp_folder folder;
             ASSERT_TRUE(script_load(folder.write("run.txt", "wait 1\n").c_str()));
             ASSERT_TRUE(script_active());
         },
         {"a script left running (script_reset)"},
         [] { return !script_active(); },
         [] { script_reset(); }},
        // A later poll would call the handler, into code long gone.
        {"int33_state's handler",
         [=] {
             *handler = int33_state.handler_seg;
             int33_state.handler_seg ^= 0x1234;
         },
         {"the mouse driver's handler (int33_state)"},
         [=] { return int33_state.handler_seg == *handler; },
         [=] { int33_state.handler_seg = *handler; }},
        {"the keys waiting",
         [] {
             host_key_ring_push(0x11E);
             machine_key_queue_push(0x1E);
         },
         {"keys left in host_key_ring", "scan codes left in machine_key_queue"},
         [] {
             return host_key_ring.read == host_key_ring.write &&
                    machine_key_queue.read == machine_key_queue.write;
         },
         [] {
             host_key_ring.read = host_key_ring.write;
             machine_key_queue.read = machine_key_queue.write;
         }},
        // What every emulated instruction and poll moves.
        {"cpu and the poll's clocks",
         [=] {
             *machine = {cpu.AX, next_frame_ms};
             cpu.AX ^= 0xFFFF;
             next_frame_ms += 7;
         },
         {},
         [=] { return cpu.AX == machine->first && next_frame_ms == machine->second; },
         [=] { cpu.AX = machine->first, next_frame_ms = machine->second; }},
        {"trial_settings",
         [=] {
             *trial = trial_settings;
             trial_settings.turn_cap += 1;
             trial_settings.out += "/elsewhere";
         },
         {},
         [=] {
             return trial_settings.turn_cap == trial->turn_cap && trial_settings.out == trial->out;
         },
         [=] { trial_settings = *trial; }},
        // The set read from KESTU_FIXES while it named another: the next use reads it anew.
        {"the fixes' set",
         [] {
             const char *now = std::getenv("KESTU_FIXES");
             const std::string kept = now ? now : "";
             fixes_forget();
             setenv("KESTU_FIXES", (fix_parse(now) & FIX_TRIBE) ? "random" : "tribe", 1);
             (void)fix_enabled(FIX_TRIBE);
             if (now)
                 setenv("KESTU_FIXES", kept.c_str(), 1);
             else
                 unsetenv("KESTU_FIXES");
         },
         {},
         [] {
             return (fix_enabled(FIX_TRIBE) != 0) ==
                    ((fix_parse(std::getenv("KESTU_FIXES")) & FIX_TRIBE) != 0);
         },
         [] { fixes_forget(); }},
        // Saying a line is what code does: the next test meets it as a fresh run would.
        {"the lines said once",
         [] { EXPECT_TRUE(say_once(LINE)); },
         {},
         [] { return said_once_take().count(LINE) == 0; },
         [] { say_once_again(LINE); }},
        {"failing_reads",
         [] { failing_reads::name = "COLONY01.SAV"; },
         {"the faults planned in failing_reads"},
         [] { return failing_reads::unplanned(); },
         [] { failing_reads::reset(); }},
        {"the virtual clock",
         [=] {
             *flag = machine_clock_is_virtual();
             machine_clock_use_virtual(!*flag);
         },
         {"the virtual clock (machine_clock_use_virtual)"},
         [=] { return machine_clock_is_virtual() == *flag; },
         [=] { machine_clock_use_virtual(*flag); }},
        // What the glue remembers of the switches: asked again by the next call.
        {"glue_flag_sets",
         [=] {
             *flags = *glue_flag_sets[0];
             glue_flag_sets[0]->original = flags->original == 1 ? 0 : 1;
         },
         {},
         [=] { return glue_flag_sets[0]->original == flags->original; },
         [=] { *glue_flag_sets[0] = *flags; }},
        {"the sound driver's binding",
         [=] {
             *driver = {sound_driver_current(), sound_driver_segment()};
             sound_driver_bind(&stand_in_record, 0x1234);
         },
         {"the sound driver's binding"},
         [=] {
             return sound_driver_current() == driver->first &&
                    sound_driver_segment() == driver->second;
         },
         [=] {
             if (driver->first)
                 sound_driver_bind(driver->first, driver->second);
             else
                 sound_driver_forget();
         }},
        {"the dispatch table",
         [] {
             const dispatch_entry row[] = {{0, 0, 0x0100, 0x0010, stand_in_thunk}};
             dispatch_build_from(row, 1, nullptr, 0);
         },
         {"the dispatch table"},
         [] { return dispatch_lookup(0x0210, 0x0010).exact != stand_in_thunk; },
         [] {}},
        {"wide_mode_state",
         [=] {
             *wide = wide_mode_state.redirection_count;
             wide_mode_state.redirection_count += 1;
         },
         {"the wide map mode (wide_mode_state)"},
         nullptr,
         [=] { wide_mode_state.redirection_count = *wide; }},
        // The process.
        {"the environment",
         [] { setenv(VARIABLE, "1", 1); },
         {"environment " + std::string(VARIABLE)},
         [] { return std::getenv(VARIABLE) == nullptr; },
         [] { unsetenv(VARIABLE); }},
        {"the working folder",
         [=] {
             *before = cwd();
             ASSERT_EQ(chdir(*before == "/" ? "/tmp" : "/"), 0);
         },
         {"the working folder"},
         [=] { return cwd() == *before; },
         [=] { ASSERT_EQ(chdir(before->c_str()), 0); }},
    };
}

#undef BYTES_ROW

// Every part, changed alone, is named as restore names it (a part put back without a word is
// not) and put back; nothing else differs once it is.
TEST(ProcessState, WhatATestLeavesChangedIsNamedAndPutBack) {
    // The dispatch table is built again as it was taken, also when a row breaks it.
    const kestu_test::scoped_dispatch_table table_as_found;
    for (const part_row &row : every_part()) {
        SCOPED_TRACE(row.part);
        const process_state taken = process_state_take();
        row.change();
        EXPECT_EQ(taken.restore(), row.named);
        if (row.put_back) {
            EXPECT_TRUE(row.put_back()) << "put back";
        }
        row.undo();
        EXPECT_EQ(taken.restore(), std::vector<std::string>{}) << "nothing else differs";
    }
}

// The table above has a row for every part that is taken, so a part added without one fails here.
TEST(ProcessState, EveryPartTakenHasARow) {
    const std::vector<std::string> taken = process_state_take().part_names();
    const std::set<std::string> parts(taken.begin(), taken.end());
    EXPECT_EQ(parts.size(), taken.size()) << "each part has a name of its own";
    std::set<std::string> rows;
    for (const part_row &row : every_part()) rows.insert(row.part);
    std::vector<std::string> without_row, without_part;
    std::set_difference(parts.begin(), parts.end(), rows.begin(), rows.end(),
                        std::back_inserter(without_row));
    std::set_difference(rows.begin(), rows.end(), parts.begin(), parts.end(),
                        std::back_inserter(without_part));
    EXPECT_EQ(without_row, std::vector<std::string>{}) << "parts taken that no row changes";
    EXPECT_EQ(without_part, std::vector<std::string>{}) << "rows of parts not taken";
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
