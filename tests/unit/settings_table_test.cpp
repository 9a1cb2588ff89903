// The table of known settings: the start-up line of a misspelt name or of a value that a
// setting does not take, and the table's agreement with the sources and the documents.
#include "settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string file_text(const fs::path &path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(SettingsTable, EntryLines) {
    const struct {
        const char *entry;
        const char *line;
    } rows[] = {
        // Values the settings take, and variables that are none of the program's.
        {"KESTU_VCLOCK=1", ""},
        {"KESTU_OPENING=0", ""},
        {"KESTU_AI_TURNS=40", ""},
        {"KESTU_SIDES=edges", ""},
        {"KESTU_MUSIC=0x20", ""},
        {"KESTU_VIDEO=0", ""},
        {"KESTU_FRAME_CALL=1a2:30", ""},
        {"KESTU_GAME=/any/folder", ""},
        {"KESTU_BUILD_DIR=build-x", ""},
        {"KESTU_SEED=abc", ""}, // its own reader says it, when it reads it
        {"HOME=/root", ""},
        // On whenever set: a value that looks like "off" is the trap.
        {"KESTU_VCLOCK=maybe", "kestu: KESTU_VCLOCK=maybe: on whenever it is set; taken as 1 "
                               "(unset it to turn it off)\n"},
        {"KESTU_SCRIPT_QUIT=abc", "kestu: KESTU_SCRIPT_QUIT=abc: on whenever it is set; taken as "
                                  "1 (unset it to turn it off)\n"},
        {"KESTU_NO_AUDIO=0",
         "kestu: KESTU_NO_AUDIO=0: on whenever it is set; taken as 1 (unset it to turn it off)\n"},
        // A bad value takes the setting's default, whatever part of it reads as a number.
        {"KESTU_OPENING=yes",
         "kestu: KESTU_OPENING=yes: not a number; taken as unset (on, off when a script runs)\n"},
        {"KESTU_AI_TRIAL=1x", "kestu: KESTU_AI_TRIAL=1x: not a number; taken as 0\n"},
        {"KESTU_HD_SMOOTH=on", "kestu: KESTU_HD_SMOOTH=on: not a number; taken as 0\n"},
        {"KESTU_AI_TURNS=abc",
         "kestu: KESTU_AI_TURNS=abc: not a whole number from 0 to 100000; taken as 0 (no cap)\n"},
        {"KESTU_AI_DIFFICULTY=9",
         "kestu: KESTU_AI_DIFFICULTY=9: not a whole number from 0 to 4; taken as 2\n"},
        {"KESTU_AI_END_YEAR=1650s",
         "kestu: KESTU_AI_END_YEAR=1650s: not a whole number from 1493 to 1850; taken as 1700\n"},
        {"KESTU_AI_WATCHDOG=1",
         "kestu: KESTU_AI_WATCHDOG=1: not a whole number from 5 to 100000; taken as 120\n"},
        {"KESTU_TRACE_SOUND=-2",
         "kestu: KESTU_TRACE_SOUND=-2: not a whole number from 0 to 2147483647; taken as 0\n"},
        // Words and the settings with checks of their own.
        {"KESTU_SIDES=blurry", "kestu: KESTU_SIDES=blurry: not one of blur/edges/black; taken as "
                               "unset (the frame's main colour)\n"},
        {"KESTU_CLASSIC=no", "kestu: KESTU_CLASSIC=no: not one of 0/1; taken as 1\n"},
        {"KESTU_VIDEO=2", "kestu: KESTU_VIDEO=2: 0 or 1; taken as unset (the videos play when the "
                          "game folder lacks the shows' pictures)\n"},
        {"KESTU_VIDEO=yes", "kestu: KESTU_VIDEO=yes: 0 or 1; taken as unset (the videos play when "
                            "the game folder lacks the shows' pictures)\n"},
        {"KESTU_BUILTIN_DATA=yes", "kestu: KESTU_BUILTIN_DATA=yes: 0 or 1; taken as 0\n"},
        {"KESTU_HD=3", ""},
        {"KESTU_HD=9", "kestu: KESTU_HD=9: not one of 0/2/3/4/6/8; taken as 4\n"},
        {"KESTU_HD=5", "kestu: KESTU_HD=5: not one of 0/2/3/4/6/8; taken as 4\n"},
        {"KESTU_HD=big", "kestu: KESTU_HD=big: not one of 0/2/3/4/6/8; taken as 4\n"},
        {"KESTU_MUSIC=loud", "kestu: KESTU_MUSIC=loud: adlib, sb16, gm, roland, midi, none, files "
                             "or a card's code; taken as adlib\n"},
        {"KESTU_FRAME_CLOCK=here",
         "kestu: KESTU_FRAME_CLOCK=here: SEGMENT:OFFSET in hexadecimal; taken as unset\n"},
        // An empty value is a value like any other, not unset: each setting that reads a
        // number, a switch or a word refuses it with its line, and one that is on whenever set
        // is on. A trial's texts take their defaults for it with a line; a folder names none.
        {"KESTU_VCLOCK=",
         "kestu: KESTU_VCLOCK=: on whenever it is set; taken as 1 (unset it to turn it off)\n"},
        {"KESTU_OPENING=",
         "kestu: KESTU_OPENING=: not a number; taken as unset (on, off when a script runs)\n"},
        {"KESTU_AI_TRIAL=", "kestu: KESTU_AI_TRIAL=: not a number; taken as 0\n"},
        {"KESTU_AI_TURNS=",
         "kestu: KESTU_AI_TURNS=: not a whole number from 0 to 100000; taken as 0 (no cap)\n"},
        {"KESTU_AI_DIFFICULTY=",
         "kestu: KESTU_AI_DIFFICULTY=: not a whole number from 0 to 4; taken as 2\n"},
        {"KESTU_TRACE_SOUND=",
         "kestu: KESTU_TRACE_SOUND=: not a whole number from 0 to 2147483647; taken as 0\n"},
        {"KESTU_CLASSIC=", "kestu: KESTU_CLASSIC=: not one of 0/1; taken as 1\n"},
        {"KESTU_SIDES=", "kestu: KESTU_SIDES=: not one of blur/edges/black; taken as unset (the "
                         "frame's main colour)\n"},
        {"KESTU_VIDEO=", "kestu: KESTU_VIDEO=: 0 or 1; taken as unset (the videos play when the "
                         "game folder lacks the shows' pictures)\n"},
        {"KESTU_BUILTIN_DATA=", "kestu: KESTU_BUILTIN_DATA=: 0 or 1; taken as 0\n"},
        {"KESTU_HD=", "kestu: KESTU_HD=: not one of 0/2/3/4/6/8; taken as 4\n"},
        {"KESTU_MUSIC=", "kestu: KESTU_MUSIC=: adlib, sb16, gm, roland, midi, none, files or a "
                         "card's code; taken as adlib\n"},
        {"KESTU_FRAME_CALL=", "kestu: KESTU_FRAME_CALL=: SEGMENT:OFFSET in hexadecimal; taken as "
                              "unset\n"},
        {"KESTU_AI_OUT=out", ""},
        // Names that no setting has.
        {"KESTU_SEEED=5",
         "kestu: KESTU_SEEED: no such setting; ignored (did you mean KESTU_SEED?)\n"},
        {"KESTU_SCRIPTQUIT=1",
         "kestu: KESTU_SCRIPTQUIT: no such setting; ignored (did you mean KESTU_SCRIPT_QUIT?)\n"},
        {"KESTU_ZEBRA_CROSSING=1", "kestu: KESTU_ZEBRA_CROSSING: no such setting; ignored\n"},
        // Control bytes of a name or a value are shown, never written: the line stays one line.
        {"KESTU_CLASSIC=no\nkestu: fine",
         "kestu: KESTU_CLASSIC=no\\x0Akestu: fine: not one of 0/1; "
         "taken as 1\n"},
        {"KESTU_HD=\x1b[2J\x7f",
         "kestu: KESTU_HD=\\x1B[2J\\x7F: not one of 0/2/3/4/6/8; taken as 4\n"},
        {"KESTU_ZEBRA\r=1", "kestu: KESTU_ZEBRA\\x0D: no such setting; ignored\n"},
    };
    for (const auto &row : rows) EXPECT_EQ(settings_check_entry(row.entry), row.line) << row.entry;
}

// Every setting that names a file or a folder, with its line for an empty value: "" names
// nothing, never the current or the root folder. Where the run depends on what the setting
// names (a script, the asset pack, a DOS program of the user's own) the run is refused; elsewhere
// the default is taken, and the line says which. The game folder's own reader says its line
// (startup_find_game_folder), since a first argument may name the folder instead.
const struct {
    const char *name;
    bool refused;
    const char *line;
} empty_paths[] = {
    {"KESTU_GAME", false, ""},
    {"KESTU_CUSTOM", false,
     "kestu: KESTU_CUSTOM=: empty, which names no folder; taken as unset (custom in the game "
     "folder)\n"},
    {"KESTU_ASSETS", true,
     "kestu: the asset pack's folder name is empty (KESTU_ASSETS is set to \"\"); give a folder "
     "(none for no pack), or unset KESTU_ASSETS for the usual one\n"},
    {"KESTU_OPENVAST", false,
     "kestu: KESTU_OPENVAST=: empty, which names no folder; taken as unset (openvast near the "
     "program, if there is one)\n"},
    {"KESTU_DOS_PROGRAM", true,
     "kestu: the DOS program's name is empty (KESTU_DOS_PROGRAM is set to \"\"); give a program "
     "of the game folder (NAME.EXE), or unset KESTU_DOS_PROGRAM for the game's own\n"},
    {"KESTU_FIRST_PROGRAM", false,
     "kestu: KESTU_FIRST_PROGRAM=: empty, which names no file; taken as unset (the opening, or "
     "the game at once)\n"},
    {"KESTU_HD_ART", false,
     "kestu: KESTU_HD_ART=: empty, which names no folder; taken as unset (the packs' art only)\n"},
    {"KESTU_WAV", false,
     "kestu: KESTU_WAV=: empty, which names no file; taken as unset (no capture)\n"},
    {"KESTU_VIDEO_LIBS", false,
     "kestu: KESTU_VIDEO_LIBS=: empty, which names no folder; taken as unset (the system's "
     "libraries)\n"},
    {"KESTU_SCRIPT", true,
     "kestu: the script's name is empty (KESTU_SCRIPT is set to \"\"); give a file, or unset "
     "KESTU_SCRIPT to play without one\n"},
    {"KESTU_SHOTS", false,
     "kestu: KESTU_SHOTS=: empty, which names no folder; taken as unset (the current folder)\n"},
    {"KESTU_VERIFY_SUMMARY", false,
     "kestu: KESTU_VERIFY_SUMMARY=: empty, which names no file; taken as unset (no summary)\n"},
    {"KESTU_LEARN", false,
     "kestu: KESTU_LEARN=: empty, which names no file; taken as unset (no list)\n"},
    {"KESTU_DUMP_MEMORY", false,
     "kestu: KESTU_DUMP_MEMORY=: empty, which names no file; taken as unset (no dump)\n"},
    {"KESTU_PORT_LOG", false,
     "kestu: KESTU_PORT_LOG=: empty, which names no file; taken as unset (no port log)\n"},
    {"KESTU_FRAMES", false,
     "kestu: KESTU_FRAMES=: empty, which names no file; taken as unset (no frame log)\n"},
    {"KESTU_FRAMES_RAW", false,
     "kestu: KESTU_FRAMES_RAW=: empty, which names no file; taken as unset (no raw frames)\n"},
    {"KESTU_SOUND_LOG", false,
     "kestu: KESTU_SOUND_LOG=: empty, which names no file; taken as unset (no sound-call "
     "log)\n"},
    {"KESTU_AI_OUT", false,
     "kestu: KESTU_AI_OUT=: empty, which names no folder; taken as unset (the current folder)\n"},
};

TEST(SettingsTable, AnEmptyFileOrFolderGetsItsLine) {
    for (const auto &row : empty_paths) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(settings_check_entry((std::string(row.name) + "=").c_str()), row.line);
        // A value names its file or folder, and gets no line.
        EXPECT_EQ(settings_check_entry((std::string(row.name) + "=x").c_str()), "");
        // The run is refused, as for an empty game folder, or goes on with the default.
        const std::string entry = std::string(row.name) + "=";
        std::string entries[] = {entry, "KESTU_AI_TRIAL=1"};
        char *environment[] = {entries[0].data(), entries[1].data(), nullptr};
        testing::internal::CaptureStderr();
        EXPECT_EQ(settings_check_environment(environment), row.refused ? 2 : 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.line);
        EXPECT_EQ(settings_entry_refuses_run(entry.c_str(), true), row.refused);
        EXPECT_FALSE(settings_entry_refuses_run((entry + "x").c_str(), true));
    }
}

// Every file or folder setting of the table is above, with its outcome: none can miss the rule.
// Every setting whose value the README (or docs/trials.md) gives as a file or a folder is one.
TEST(SettingsTable, EveryFileOrFolderSettingTakesTheRuleForAnEmptyValue) {
    std::set<std::string> listed;
    for (const auto &row : empty_paths) listed.insert(row.name);
    std::set<std::string> paths;
    for (std::size_t i = 0; i < settings_known_count; ++i) {
        const setting_row &row = settings_known[i];
        if (row.kind != setting_kind::file && row.kind != setting_kind::folder) continue;
        paths.insert(row.name);
        // A default for an empty value, or the words of the line that refuses the run.
        if (!row.check) {
            EXPECT_TRUE(row.fallback || (row.refused_name && row.refused_advice)) << row.name;
        }
    }
    EXPECT_EQ(paths, listed);

    const fs::path root = KESTU_TEST_SOURCE_DIR;
    const std::string docs = file_text(root / "README.md") + file_text(root / "docs/trials.md");
    const std::regex table_row("\n\\| ((?:`KESTU_[A-Z0-9_]+`(?:, )?)+) \\| ([^|\n]*) \\|");
    const std::regex name("`(KESTU_[A-Z0-9_]+)`");
    int seen = 0;
    for (std::sregex_iterator it(docs.begin(), docs.end(), table_row), end; it != end; ++it) {
        const std::string names = (*it)[1], value = (*it)[2];
        if (!std::regex_search(value, std::regex("^(file|files|folder)( or .*)?$"))) continue;
        for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n) {
            ++seen;
            EXPECT_TRUE(listed.count((*n)[1])) << (*n)[1] << " is a " << value;
        }
    }
    EXPECT_GT(seen, 10);
}

TEST(SettingsTable, TheEnvironmentGetsOneLineForEachEntryThatNeedsOne) {
    std::string entries[] = {"KESTU_SEEED=1", "PATH=/bin", "KESTU_VCLOCK=1", "KESTU_VIDEO=2"};
    char *environment[] = {entries[0].data(), entries[1].data(), entries[2].data(),
                           entries[3].data(), nullptr};
    testing::internal::CaptureStderr();
    EXPECT_EQ(settings_check_environment(environment), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, settings_check_entry("KESTU_SEEED=1") + settings_check_entry("KESTU_VIDEO=2"));
}

// The settings that only a trial reads, each with a value that a trial refuses and the trial's
// line for it.
const struct {
    const char *entry;
    const char *trial_line;
} trial_settings[] = {
    {"KESTU_AI_DIFFICULTY=9",
     "kestu: KESTU_AI_DIFFICULTY=9: not a whole number from 0 to 4; taken as 2\n"},
    {"KESTU_AI_END_YEAR=",
     "kestu: KESTU_AI_END_YEAR=: not a whole number from 1493 to 1850; taken as 1700\n"},
    {"KESTU_AI_FULL=yes", "kestu: KESTU_AI_FULL=yes: not a number; taken as 0\n"},
    {"KESTU_AI_TURNS=many",
     "kestu: KESTU_AI_TURNS=many: not a whole number from 0 to 100000; taken as 0 (no cap)\n"},
    {"KESTU_AI_TIMELINE_EVERY=0",
     "kestu: KESTU_AI_TIMELINE_EVERY=0: not a whole number from 1 to 1000; taken as 10\n"},
    {"KESTU_AI_WATCHDOG=",
     "kestu: KESTU_AI_WATCHDOG=: not a whole number from 5 to 100000; taken as 120\n"},
    {"KESTU_AI_OUT=", "kestu: KESTU_AI_OUT=: empty, which names no folder; taken as unset (the "
                      "current folder)\n"},
    {"KESTU_AI_GAME_ID=", "kestu: KESTU_AI_GAME_ID=: empty; taken as seed<seed>\n"},
    {"KESTU_AI_SUCCESSION=yes", "kestu: KESTU_AI_SUCCESSION=yes: not a number; taken as 0\n"},
};

std::string entry_name(const char *entry) {
    return std::string(entry, std::strchr(entry, '='));
}

// The trial's own settings are read only in a trial: any other run says nothing of them, a
// value refused or not. A setting of every run still gets its line.
TEST(SettingsTable, OnlyATrialChecksTheTrialsSettings) {
    std::string trial_lines;
    for (const auto &setting : trial_settings) trial_lines += setting.trial_line;
    const std::string video_line = settings_check_entry("KESTU_VIDEO=2");
    const struct {
        const char *trial; // KESTU_AI_TRIAL's entry, null for none
        std::string lines;
    } rows[] = {
        {nullptr, video_line},
        {"KESTU_AI_TRIAL=0", video_line},
        {"KESTU_AI_TRIAL=", video_line + settings_check_entry("KESTU_AI_TRIAL=")},
        {"KESTU_AI_TRIAL=1", trial_lines + video_line},
        {"KESTU_AI_TRIAL=7", trial_lines + video_line},
    };
    for (const auto &row : rows) {
        std::vector<std::string> entries;
        for (const auto &setting : trial_settings) entries.emplace_back(setting.entry);
        entries.emplace_back("KESTU_VIDEO=2");
        entries.emplace_back(row.trial ? row.trial : "PATH=/bin");
        std::vector<char *> environment;
        for (std::string &entry : entries) environment.push_back(entry.data());
        environment.push_back(nullptr);
        testing::internal::CaptureStderr();
        settings_check_environment(environment.data());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.lines)
            << (row.trial ? row.trial : "no KESTU_AI_TRIAL");
    }
}

// The rows marked as read only in a trial are the settings above, and those that docs/trials.md
// lists as the trial's (its table of variables, KESTU_AI_TRIAL aside, which every run reads).
TEST(SettingsTable, TheTrialOnlySettingsAreTheTrialsPagesAndNoOthers) {
    std::set<std::string> listed;
    for (const auto &setting : trial_settings) listed.insert(entry_name(setting.entry));
    std::set<std::string> marked;
    for (std::size_t i = 0; i < settings_known_count; ++i)
        if (settings_known[i].trial_only) marked.insert(settings_known[i].name);
    EXPECT_EQ(marked, listed);

    const std::string page = file_text(fs::path(KESTU_TEST_SOURCE_DIR) / "docs/trials.md");
    const std::size_t table = page.find("| variable | default | range |");
    ASSERT_NE(table, std::string::npos);
    const std::string rows = page.substr(table, page.find("\n\n", table) - table);
    const std::regex name("\n\\| `(KESTU_[A-Z_]+)` \\|");
    std::set<std::string> documented;
    for (std::sregex_iterator it(rows.begin(), rows.end(), name), end; it != end; ++it)
        if ((*it)[1] != "KESTU_AI_TRIAL") documented.insert((*it)[1]);
    EXPECT_EQ(documented, listed);
}

TEST(SettingsTable, RowsAreUniqueAndNamedKestu) {
    std::set<std::string> names;
    for (std::size_t i = 0; i < settings_known_count; ++i) {
        const setting_row &row = settings_known[i];
        EXPECT_EQ(std::strncmp(row.name, "KESTU_", 6), 0) << row.name;
        EXPECT_TRUE(names.insert(row.name).second) << row.name << " twice";
        if (row.kind == setting_kind::word) {
            EXPECT_TRUE(row.words && row.fallback) << row.name;
        }
        if (row.kind == setting_kind::number || row.kind == setting_kind::switch_number) {
            EXPECT_TRUE(row.fallback) << row.name << ": the default a bad value is taken as";
        }
        EXPECT_EQ(settings_find(row.name), &row) << row.name;
    }
}

// Every KESTU_ name in the programs' sources is a row, so that no setting is called a typo.
TEST(SettingsTable, EveryNameTheSourcesReadIsKnown) {
    const fs::path root = KESTU_TEST_SOURCE_DIR;
    const std::regex name("\"(KESTU_[A-Z0-9_]+)\"");
    int seen = 0;
    for (const auto &entry : fs::recursive_directory_iterator(root / "src")) {
        if (entry.path().extension() != ".cpp") continue;
        const std::string text = file_text(entry.path());
        for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
            ++seen;
            EXPECT_NE(settings_find((*it)[1].str().c_str()), nullptr)
                << (*it)[1] << " in " << entry.path();
        }
    }
    EXPECT_GT(seen, 50);
}

// Every setting of the programs is in the README or, for the trials, in docs/trials.md.
TEST(SettingsTable, TheDocumentsNameEverySetting) {
    const fs::path root = KESTU_TEST_SOURCE_DIR;
    const std::string docs = file_text(root / "README.md") + file_text(root / "docs/trials.md");
    for (std::size_t i = 0; i < settings_known_count; ++i) {
        const setting_row &row = settings_known[i];
        if (row.kind == setting_kind::tool) continue;
        const std::regex whole(std::string("`") + row.name + "[`=]");
        EXPECT_TRUE(std::regex_search(docs, whole)) << row.name << " is not in the documents";
    }
}

} // namespace
