// The game program's main, its switches, the sound configuration file and the start-up with
// its shutdown. The callees of other modules are recording stand-ins.
#include "call_recorder.h"
#include "game_flow.h"
#include "game_header.h"
#include "glue_game_flow.h"
#include "glue_opening_menu.h"
#include "surface.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Above the stack's top: stack_clear_unused fills the free stack below it.
constexpr u16 ARGV = 0xF400;    // the argument vector
constexpr u16 STRINGS = 0xF500; // the arguments' texts
constexpr u16 ENV_VALUE = 0xF800;

// A far pointer as a DX:AX answer of the call recorder.
u32 dxax(u16 segment, u16 offset) {
    // For example 0x5000 and 0x0010 give 0x50000010. The cast comes first because a 16-bit value
    // shifted as an int could overflow into the sign.
    return (static_cast<u32>(segment) << 16) | offset;
}

std::string ds_text(u16 offset) {
    char buffer[256];
    mem_read_string(DATA_SEGMENT, offset, buffer, sizeof buffer);
    return buffer;
}

// The + 1 writes the terminating NUL too; without it a short text would run on into the bytes of
// an older, longer one.
void ds_put(u16 offset, const std::string &text) {
    mem_write_block(DATA_SEGMENT, offset, text.c_str(), static_cast<u32>(text.size() + 1));
}

// Runs the real program_main with program_run and config_load faked, so a test sees what the
// switches leave in the data segment. Tests set trellwin or take a fake again before run_main,
// then read the words and the recorded calls.
class GameFlow : public WorldTest {
  protected:
    call_recorder fakes;
    std::string trellwin; // empty: unset
    std::vector<std::string> printed;

    void SetUp() override {
        WorldTest::SetUp();
        fakes.take("program_run", 0);
        fakes.take("config_load", 0);
        fakes.take("ai_trial_settings", 0);
        // The value is written into the data segment at the moment it is asked for, because the
        // caller gets a near pointer to it; 0 is the C library's NULL for an unset variable. The
        // name asked for is not looked at.
        fakes.take("crt_getenv", 1, [this](const std::vector<u16> &) -> u32 {
            if (trellwin.empty()) return 0;
            ds_put(ENV_VALUE, trellwin);
            return ENV_VALUE;
        });
        fakes.take("crt_printf", 2, [this](const std::vector<u16> &a) -> u32 {
            printed.push_back(ds_text(a[0]) + "|" + std::to_string(a[1]));
            return 0;
        });
    }

    // Runs program_main with argv[0] = path and the arguments; returns its result.
    u16 run_main(const std::vector<std::string> &arguments,
                 const std::string &path = "C:\\NORVAST\\OSTRELL.EXE") {
        std::vector<std::string> all{path};
        all.insert(all.end(), arguments.begin(), arguments.end());
        // The texts are packed end to end. The default path has 22 characters, so with its NUL it
        // takes 23 bytes and argv[1] starts at 0xF500 + 0x17 = 0xF517.
        u16 at = STRINGS;
        for (std::size_t i = 0; i < all.size(); ++i) {
            ds_write16(static_cast<u16>(ARGV + 2 * i), at);
            ds_put(at, all[i]);
            at = static_cast<u16>(at + all[i].size() + 1);
        }
        return call_program_main(static_cast<u16>(all.size()), ARGV, 0);
    }
};

// ---------------------------------------------------------------------------------------------
// Switches

struct switch_case {
    std::vector<std::string> arguments;
    u16 hot_seat, demo, automatic, local_driver;
    u8 driver_letter;
};

// The rows show that K acts in either case, that D and L may come in either order, that D sets
// both the demo and the automatic word, and that an unknown letter does not stop the next argument
// from being read.
TEST_F(GameFlow, SwitchTable) {
    const switch_case cases[] = {
        {{"-K"}, 1, 0, 0, 0, 'Q'},       {{"/k"}, 1, 0, 0, 0, 'Q'},
        {{"-k"}, 1, 0, 0, 0, 'Q'},       {{"k"}, 0, 0, 0, 0, 'Q'}, // no dash: ignored
        {{"-dl"}, 0, 1, 1, 1, 'Q'},      {{"-ld"}, 0, 1, 1, 1, 'Q'},
        {{"-cd"}, 0, 0, 0, 0, 'Q'}, // C without a colon skips the rest, D included
        {{"-c:x"}, 0, 0, 0, 0, 'N'},     {{"-c:"}, 0, 0, 0, 0, 'N'},
        {{"-x", "-L"}, 0, 0, 0, 1, 'Q'},
    };
    for (const switch_case &c : cases) {
        world.reset();
        // 'Q' serves as a marker: the faked config_load writes no letter, so a 'Q' read back means
        // the switches left it alone.
        ds_write8(FLOW_SOUND_DRIVER_LETTER, 'Q'); // what config_load would have left
        run_main(c.arguments);
        const std::string row = c.arguments[0];
        EXPECT_EQ(ds_read16(FLOW_HOT_SEAT), c.hot_seat) << row;
        EXPECT_EQ(ds_read8(FLOW_DEMO_MODE), c.demo) << row;
        EXPECT_EQ(ds_read16(FLOW_AUTOMATIC_PLAY), c.automatic) << row;
        EXPECT_EQ(ds_read16(FLOW_LOCAL_SOUND_DRIVER), c.local_driver) << row;
        EXPECT_EQ(ds_read8(FLOW_SOUND_DRIVER_LETTER), c.driver_letter) << row;
    }
}

TEST_F(GameFlow, OtherSwitchesAndStartWords) {
    ds_write16(FLOW_CLEARED_AT_START, 7);
    run_main({"-owz"});
    EXPECT_EQ(ds_read8(FLOW_FROM_OPENING), 1);
    EXPECT_EQ(ds_read16(FLOW_GAME_ENDED), 1);
    EXPECT_EQ(ds_read8(FLOW_DEMO_RESTART), 1);
    EXPECT_EQ(ds_read16(FLOW_XMS_DISABLED), 1);
    EXPECT_EQ(ds_read16(FLOW_CLEARED_AT_START), 0);
    EXPECT_EQ(fakes.calls_of("config_load").size(), 1u);
    EXPECT_EQ(fakes.calls_of("program_run").size(), 1u);
}

// The comparison ignores case but takes the whole value: a letter more or less, as in MULTIX and
// MULT, leaves the hot seat off.
TEST_F(GameFlow, HotSeatFromTheEnvironment) {
    const std::pair<std::string, u16> cases[] = {{"MULTI", 1},  {"multi", 1}, {"MuLtI", 1},
                                                 {"MULTIX", 0}, {"MULT", 0},  {"", 0}};
    for (const auto &[value, expected] : cases) {
        world.reset();
        trellwin = value;
        run_main({});
        EXPECT_EQ(ds_read16(FLOW_HOT_SEAT), expected) << "TRELLWIN=" << value;
    }
}

// The name ends up as "ostrell" even though program_run is faked, so the replacement happens on
// the way through program_main; FLOW_MAP_SWITCH still tells that the switch was there. What the
// switch itself stores is checked in the next test.
TEST_F(GameFlow, MapSwitchLeavesOstrellOnceStartUpBegins) {
    run_main({"-m:FOO.MP"});
    EXPECT_EQ(ds_text(FLOW_MAP_NAME), "ostrell");
    EXPECT_EQ(ds_read16(FLOW_MAP_SWITCH), 1);
}

TEST_F(GameFlow, MapAndFolderValues) {
    struct row {
        std::string argument;
        std::string map_name, folder;
        u16 folder_set;
    };
    // The lengths sit on both sides of each limit: 79 and a NUL fill 80 bytes, 59 and a NUL fill
    // 60, while 80 and 60 characters are refused whole rather than cut.
    const std::string long79(79, 'A'), long80(80, 'B'), long59(59, 'C'), long60(60, 'D');
    const row rows[] = {
        {"-m:FOO.MP", "FOO.MP", "", 0},
        {"-m", "", "", 0},
        {"-m:" + long79, long79, "", 0},
        {"-m:" + long80, "", "", 0}, // refused: the buffer holds 79 and the NUL
        {"-p:C:\\games", "", "C:\\games", 1},
        {"-p:" + long59, "", long59, 1},
        {"-p:" + long60, "", "", 0}, // refused: the map width follows the folder
        {"-p", "", "C:\\NORVAST", 1},
    };
    for (const row &r : rows) {
        world.reset();
        // A bare -p takes the folder from this program path: the file name is dropped and the rest
        // comes back in capitals, which gives C:\NORVAST.
        ds_put(STRINGS, "c:\\norvast\\ostrell.exe");
        ds_put(0xE200, r.argument);
        ds_write16(0xE300, 0xE200);
        // The switches are offered letter by letter after the dash, as program_main does.
        ds_write16(0xE300, 0xE201);
        // The option gets the address of the position word, not the position, so that it can move
        // past its value. "-m:FOO.MP" has 9 characters from 0xE200 on, which leaves the word at
        // 0xE208.
        call_command_line_option(0xE300, STRINGS);
        EXPECT_EQ(ds_text(FLOW_MAP_NAME), r.map_name) << r.argument;
        EXPECT_EQ(ds_text(FLOW_GAME_FOLDER), r.folder) << r.argument;
        EXPECT_EQ(ds_read16(FLOW_GAME_FOLDER_SET), r.folder_set) << r.argument;
        EXPECT_EQ(ds_read16(0x853A), 0) << r.argument; // the map width after the folder
        // The position rests on the argument's last character: the next step ends it.
        EXPECT_EQ(ds_read16(0xE300), 0xE200 + r.argument.size() - 1) << r.argument;
    }
}

TEST_F(GameFlow, ExitValuePrintedAndResult) {
    EXPECT_EQ(run_main({}), 0);
    EXPECT_TRUE(printed.empty());
    // Taking a name again replaces its handler. This one leaves an exit value as a failed start
    // does; the 22 turns into the result 1 and one printed line, while the run with 0 above prints
    // nothing.
    fakes.take("program_run", 0, [](const std::vector<u16> &) -> u32 {
        ds_write16(FLOW_EXIT_VALUE, 22);
        return 0;
    });
    EXPECT_EQ(run_main({}), 1);
    EXPECT_EQ(printed, (std::vector<std::string>{"Exit value: %d\n|22"}));
}

TEST_F(GameFlow, TrialStartsBeforeTheRun) {
    fakes.take("ai_trial_settings", 0, [](const std::vector<u16> &) -> u32 { return 1; });
    fakes.take("trial_program_start", 0);
    run_main({});
    // The last call recorded is program_run, so a trial start found elsewhere in the list came
    // before it.
    const std::vector<std::string> order{fakes.calls_of("trial_program_start")[0],
                                         fakes.calls.back()};
    EXPECT_EQ(order, (std::vector<std::string>{"trial_program_start", "program_run"}));
}

// ---------------------------------------------------------------------------------------------
// CONFIG.NVT

class ConfigLoad : public GameFlow {
  protected:
    std::vector<u8> file; // the file's bytes; no file when opened is false
    bool opened = true;
    std::size_t read_at = 0;

    void SetUp() override {
        GameFlow::SetUp();
        // The base fixture faked config_load for program_main's sake; dropping that fake lets
        // these tests reach the real one.
        fakes.forget("config_load");
        fakes.take("crt_fopen", 2, [this](const std::vector<u16> &a) -> u32 {
            EXPECT_EQ(ds_text(a[0]), "CONFIG.NVT");
            EXPECT_EQ(ds_text(a[1]), "rb");
            return opened ? 0x1234 : 0;
        });
        // The arguments are those of fread: buffer, item size, count, stream. One item is
        // delivered per call. An item that would run past the end gives 0 and leaves both the
        // buffer and read_at as they were, so half a word never reaches the configuration.
        fakes.take("crt_fread", 4, [this](const std::vector<u16> &a) -> u32 {
            if (read_at + a[1] > file.size()) return 0;
            for (u16 i = 0; i < a[1]; ++i) ds_write8(static_cast<u16>(a[0] + i), file[read_at++]);
            return 1;
        });
        fakes.take("crt_fclose", 1);
        // The answer encodes the argument: 0 gives 'A' and 3 gives 'D', so the letter shows that
        // the second configuration word was passed.
        fakes.take("sound_card_driver_letter", 1,
                   [](const std::vector<u16> &a) -> u32 { return 'A' + a[0]; });
    }
    std::vector<u16> words() {
        std::vector<u16> out;
        for (u16 i = 0; i < FLOW_SOUND_CONFIGURATION_WORDS; ++i)
            out.push_back(ds_read16(static_cast<u16>(FLOW_SOUND_CONFIGURATION + 2 * i)));
        return out;
    }
};

// Nothing was opened, so fclose must not be called. The driver letter is still worked out, from
// the default 0 in the second word.
TEST_F(ConfigLoad, MissingFileKeepsTheDefaults) {
    opened = false;
    call_config_load();
    EXPECT_EQ(words(), (std::vector<u16>{0x0330, 0, 2, 0x0220, 0, 7, 1}));
    EXPECT_EQ(ds_read8(FLOW_SOUND_DRIVER_LETTER), 'A');
    EXPECT_EQ(fakes.count("crt_fclose"), 0u);
}

TEST_F(ConfigLoad, ShortFileKeepsTheWordsAfterTheLastWholeOne) {
    // The low byte comes first: 40 02 is 0x0240 and 03 00 is 3. The lone 09 is half a word, so the
    // third word stays 2.
    file = {0x40, 0x02, 0x03, 0x00, 0x09}; // two whole words and one byte
    call_config_load();
    EXPECT_EQ(words(), (std::vector<u16>{0x0240, 3, 2, 0x0220, 0, 7, 1}));
    EXPECT_EQ(ds_read8(FLOW_SOUND_DRIVER_LETTER), 'D');
    EXPECT_EQ(fakes.count("crt_fclose"), 1u);
}

TEST_F(ConfigLoad, CSwitchWithAColonSilencesOverTheFile) {
    // The fake plays a file that chose the letter 'S'; the 'N' found at the end means that the
    // switch is applied after config_load.
    fakes.take("config_load", 0, [](const std::vector<u16> &) -> u32 {
        ds_write8(FLOW_SOUND_DRIVER_LETTER, 'S');
        return 0;
    });
    run_main({"-c:x"});
    EXPECT_EQ(ds_read8(FLOW_SOUND_DRIVER_LETTER), 'N');
}

// ---------------------------------------------------------------------------------------------
// Start-up and shutdown

// ---------------------------------------------------------------------------------------------
// The opening menu

// The menu's picture: its palette is set once its colours are swapped and the screen restored
// (before them too when the opening did not put the picture on the screen); after a sub-screen
// the picture comes back with its palette set before the swap.
TEST_F(GameFlow, TheOpeningMenuSetsItsPaletteAfterTheColourSwap) {
    for (const u8 from_opening : {u8{0}, u8{1}}) {
        SCOPED_TRACE(from_opening ? "from the opening" : "started alone");
        call_recorder &menu = fakes;
        menu.calls.clear();
        for (const char *name :
             {"opening_menu_replace_colors", "screen_restore_saved_copy", "screen_prepare_for_game",
              "screen_prepare_for_opening", "message_set_version_strings",
              "message_style_set_opening", "mouse_pointer_unhide"})
            menu.take(name, 0);
        menu.take("picture_load", 8);
        menu.take("palette_set", 2);
        menu.take("surface_copy_rectangle", 9, nullptr, {"ax", "dx", "bx"});
        menu.take("surface_fill", 4, nullptr, {"al"});
        menu.take("sound_driver_command", 1);
        menu.take("hall_of_fame_show", 1);
        // The menu's look for slots to put back: DOS finds every slot file there.
        menu.take("crt_dos_call", 0);
        // Answers are taken from the front, one for each time the menu is shown, and front() on an
        // empty vector is undefined, so the menu may ask no more than twice: 5 runs the hall, 0
        // leaves.
        std::vector<u16> answers{5, 0}; // the hall of honour, then the menu is left
        menu.take("message_show_game_text", 0,
                  [&answers](const std::vector<u16> &) -> u32 {
                      const u16 a = answers.front();
                      answers.erase(answers.begin());
                      return a;
                  },
                  {"bx"});
        ds_write16(FLOW_GAME_ENDED, 0);
        ds_write8(FLOW_DEMO_MODE, 0);
        ds_write8(FLOW_FROM_OPENING, from_opening);
        EXPECT_EQ(call_opening_menu(), 1u);
        // Recorded calls carry their arguments behind the name, hence the comparison of the start
        // only. Calls of other names are dropped and the order is kept, so the list holds just the
        // steps that matter for the picture.
        std::vector<std::string> picture;
        for (const std::string &c : menu.calls)
            for (const char *name :
                 {"surface_copy_rectangle", "palette_set", "opening_menu_replace_colors",
                  "screen_restore_saved_copy", "screen_prepare_for_opening", "hall_of_fame_show"})
                if (c.compare(0, std::strlen(name), name) == 0) picture.push_back(name);
        std::vector<std::string> expected;
        expected.push_back(from_opening ? "surface_copy_rectangle" : "palette_set");
        for (const char *name :
             {"opening_menu_replace_colors", "screen_restore_saved_copy", "palette_set",
              "hall_of_fame_show", "screen_prepare_for_opening", "palette_set",
              "opening_menu_replace_colors", "screen_restore_saved_copy"})
            expected.push_back(name);
        EXPECT_EQ(picture, expected);
    }
}

// Runs the real program_run over faked steps. Setting failing to a step's name makes that one fake
// report failure while the others succeed, so an exit value points at a single cause. The palette,
// terrain, arena and reload fakes report failure as 1, whereas the surface, font and sprite sheet
// fakes report it as 0, in place of a success flag or far pointer.
class StartUp : public WorldTest {
  protected:
    call_recorder fakes;
    std::string failing; // the step that fails
    u16 pixels_segment = 0x6000;

    bool fails(const std::string &step) const { return failing == step; }

    void SetUp() override {
        WorldTest::SetUp();
        for (const char *name :
             {"palette_measure_speed", "timer_install", "random_seed_from_clock",
              "screen_show_init", "names_load", "buildings_init", "minimap_init_colors",
              "palette_cycles_load", "palette_cycle_install", "game_loop", "sound_shutdown",
              "mouse_pointer_hide", "timer_uninstall"})
            fakes.take(name, 0);
        fakes.take("bios_timer_ticks", 0, [](const std::vector<u16> &) -> u32 { return 0x12345; });
        fakes.take("bios_set_display_adapter", 0, nullptr, {"ax"});
        fakes.take("video_set_mode", 2);
        fakes.take("mouse_initialize", 2);
        fakes.take("palette_set", 2);
        fakes.take("palette_cycle_reset", 1);
        fakes.take("message_set_font", 3);
        fakes.take("surface_fill", 4, nullptr, {"al"});
        fakes.take("memory_free", 2);
        fakes.take("sprite_draw", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("sound_initialize", 6, nullptr, {"al", "dx", "bx"});
        fakes.take("palette_load", 2,
                   [this](const std::vector<u16> &) -> u32 { return fails("palette") ? 1 : 0; },
                   {"bx"});
        // The fake fills the surface record as well: both sizes from AX and DX, and a segment that
        // is 0 on failure. The records are read later, as when the opentile surface shares the
        // small one's pixels. Each request moves the segment on by 0x100 paragraphs, or 4 KB, so
        // two allocated surfaces do not share one by accident.
        fakes.take("surface_allocate", 0,
                   [this](const std::vector<u16> &a) -> u32 {
                       const u16 record = a[2];
                       const bool fail =
                           (fails("small") && record == FLOW_SMALL_SURFACE) ||
                           (fails("screen") && record == SCREEN_SURFACE) ||
                           (fails("background") && record == BACKGROUND_SURFACE) ||
                           (fails("woodtile surface") && record == FLOW_WOODTILE_SURFACE) ||
                           (fails("parch surface") && record == FLOW_PARCH_SURFACE);
                       dos_surface_write(DATA_SEGMENT, record,
                                         {a[1], a[0], 0, fail ? u16{0} : pixels_segment});
                       pixels_segment = static_cast<u16>(pixels_segment + 0x100);
                       return fail ? 0 : 1;
                   },
                   {"ax", "dx", "bx"});
        fakes.take("font_load", 0,
                   [this](const std::vector<u16> &a) -> u32 {
                       const std::string name = ds_text(a[0]);
                       return fails(name) ? 0 : dxax(0x5000, name == "fontintr" ? 0x10 : 0x20);
                   },
                   {"bx"});
        // Here the fake itself leaves the exit value, unlike the other steps. The test expects 33
        // to survive, so program_run must not write a number of its own over it.
        fakes.take("terrain_sprites_load", 0, [this](const std::vector<u16> &) -> u32 {
            if (!fails("terrain")) return 0;
            ds_write16(FLOW_EXIT_VALUE, 33); // the tile loader's own code
            return 1;
        });
        // The offset is the length of the sheet's name, so opentile, with 8 letters, comes back as
        // 5800:0008 and shows up as 8 and 22528 in the recorded sprite_draw call. Names of equal
        // length, such as woodtile, share an offset.
        fakes.take("sprite_sheet_load", 0,
                   [this](const std::vector<u16> &a) -> u32 {
                       const std::string name = ds_text(a[1]);
                       return fails(name) ? 0 : dxax(0x5800, static_cast<u16>(name.size()));
                   },
                   {"ax", "bx"});
        fakes.take("sprite_arena_create", 0,
                   [this](const std::vector<u16> &) -> u32 { return fails("arena") ? 1 : 0; });
        fakes.take("sprite_arena_reload", 0,
                   [this](const std::vector<u16> &) -> u32 { return fails("reload") ? 1 : 0; });
        fakes.take("opening_menu", 0,
                   [this](const std::vector<u16> &) -> u32 { return fails("menu") ? 1 : 0; });
    }

    std::vector<std::string> shutdown_calls() const {
        std::vector<std::string> out;
        bool after = false;
        for (const std::string &c : fakes.calls) {
            if (c == "sound_shutdown") after = true;
            if (after) out.push_back(c);
        }
        return out;
    }
};

TEST_F(StartUp, EachFailingStepGivesItsExitValueAndShutsDown) {
    // The three surfaces share 20. A menu that answers 1 is a normal way out: the value stays 0
    // and only the game loop is left out. The last row, with no failing step, is the complete run.
    const std::pair<std::string, u16> rows[] = {
        {"palette", 19},  {"small", 20},    {"screen", 20},           {"background", 20},
        {"fontintr", 21}, {"fonttiny", 22}, {"terrain", 33},          {"cursor", 23},
        {"arena", 24},    {"reload", 25},   {"woodtile surface", 26}, {"parch surface", 27},
        {"woodtile", 28}, {"parch", 29},    {"opentile", 30},         {"menu", 0},
        {"", 0},
    };
    for (const auto &[step, code] : rows) {
        world.reset();
        fakes.calls.clear();
        failing = step;
        call_program_run();
        EXPECT_EQ(ds_read16(FLOW_EXIT_VALUE), code) << step;
        const bool started = step.empty();
        EXPECT_EQ(fakes.count("game_loop"), started ? 1u : 0u) << step;
        EXPECT_EQ(fakes.count("opening_menu"), (code == 0) ? 1u : 0u) << step;
        // The same five calls in the same order end each row, however early the start stopped.
        // Mode 3 is the PC's 80-column colour text mode.
        EXPECT_EQ(shutdown_calls(),
                  (std::vector<std::string>{"sound_shutdown", "mouse_pointer_hide",
                                            "mouse_initialize 0 3", "video_set_mode 3 1",
                                            "timer_uninstall"}))
            << step;
    }
}

TEST_F(StartUp, SwitchOKeepsTheModeTheOpeningSet) {
    // With this flag set the start makes no mode call of its own, yet FLOW_VIDEO_MODE still holds
    // 0x13; the one call left is the shutdown's return to mode 3.
    ds_write8(FLOW_FROM_OPENING, 1);
    call_program_run();
    EXPECT_EQ(fakes.calls_of("video_set_mode"), (std::vector<std::string>{"video_set_mode 3 1"}));
    EXPECT_EQ(ds_read16(FLOW_VIDEO_MODE), 0x13);

    world.reset();
    fakes.calls.clear();
    call_program_run();
    EXPECT_EQ(fakes.calls_of("video_set_mode"),
              (std::vector<std::string>{"video_set_mode 19 1", "video_set_mode 3 1"}));
}

TEST_F(StartUp, WhatASuccessfulStartLeaves) {
    for (const u16 w : {FLOW_SEED_WORD_1, FLOW_SEED_WORD_2, FLOW_SEED_WORD_3})
        ds_write16(w, 0xBEEF);
    game_header_set_game_options(0x01); // sea colour cycling off
    call_program_run();
    for (const u16 w : {FLOW_SEED_WORD_1, FLOW_SEED_WORD_2, FLOW_SEED_WORD_3})
        EXPECT_EQ(ds_read16(w), 0) << w;
    EXPECT_EQ(fakes.count("random_seed_from_clock"), 3u);
    EXPECT_EQ(ds_read32(FLOW_START_TICKS), 0x12345u);
    // The opentile surface is 32 x 24 over the small surface's pixels, and gets sprite 1.
    const dos_surface_value small = dos_surface_read(DATA_SEGMENT, FLOW_SMALL_SURFACE);
    const dos_surface_value open = dos_surface_read(DATA_SEGMENT, FLOW_OPENTILE_SURFACE);
    EXPECT_EQ(open.height, 24);
    EXPECT_EQ(open.width, 32);
    EXPECT_EQ(open.segment, small.segment);
    EXPECT_EQ(open.offset, small.offset);
    // The record lists the registers first, then the stack words: sprite 1, 0, the surface, then 0
    // and the sheet as offset 8 and segment 22528, which is 0x5800. Words are recorded as signed
    // numbers, hence the i16 cast of the surface's address.
    EXPECT_EQ(fakes.calls_of("sprite_draw").back(),
              "sprite_draw 1 0 " + std::to_string(static_cast<i16>(FLOW_OPENTILE_SURFACE)) +
                  " 0 8 22528");
    EXPECT_EQ(ds_read16(FLOW_BACKGROUND_PATTERN), FLOW_WOODTILE_SURFACE);
    EXPECT_EQ(ds_read16(FLOW_FORM_BACKGROUND), FLOW_WOODTILE_SURFACE);
    EXPECT_EQ(ds_read16(FLOW_MESSAGE_BACKGROUND), FLOW_WOODTILE_SURFACE);
    EXPECT_EQ(ds_read16(FLOW_COLONY_PATTERN), FLOW_PARCH_SURFACE);
    EXPECT_EQ(game_header_game_running(), 1);
    EXPECT_EQ(fakes.calls_of("palette_cycle_reset"),
              (std::vector<std::string>{"palette_cycle_reset 0"}));
    // The form colours come from the COLORS bytes.
    EXPECT_EQ(ds_read16(0x14A4), ds_read8(0x0835));
    EXPECT_EQ(ds_read16(0x14B8), ds_read8(0x0831));
    // The sound starts with the letter, word 1, the pattern and words 7 down to 2.
    EXPECT_EQ(fakes.calls_of("sound_initialize"),
              (std::vector<std::string>{"sound_initialize 78 816 9146 1 7 0 544 2 0"}));
    // 0x23BA is the 9146 in the call above. There 78 is the letter 'N' and 816 is 0x0330; the six
    // words after the pattern are the defaults 1, 7, 0, 0x0220 (544), 2 and 0, read from the back
    // of the table.
    EXPECT_EQ(ds_text(0x23BA), "#SOUND.NVT");
}

} // namespace
