// Lines that name what the user gave (a path, a file name, a script's words) show its control
// bytes as \xNN, as the settings' own lines do: an escape never reaches the terminal and a
// newline never splits the line.
#include "audio.h"
#include "ports.h"
#include "process_state.h"
#include "script.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;

// A name with an escape sequence (it would colour the terminal red) and a newline in it.
const std::string TRICK = "a\x1b[31mb\nc";
const std::string TRICK_SHOWN = "a\\x1B[31mb\\x0Ac";

class ShownLines : public ::testing::Test {
  protected:
    // A folder of this process's own: the one-process run and the cases' own runs share the
    // temporary folder.
    kestu_test::temp_folder folder;
    fs::path dir;
    kestu_test::kept_values as_found;

    void SetUp() override {
        dir = fs::canonical(fs::path(folder.make_folder("shown_lines")));
        // The cases set these as they need them.
        for (const char *name :
             {"KESTU_WAV", "KESTU_PORT_LOG", "KESTU_VIDEO", "KESTU_NO_AUDIO", "KESTU_SHOTS"})
            as_found.keep_environment(name);
        as_found.keep(game_folder_named_by); // what the lines about the game folder say named it
        script_reset();
    }
    void TearDown() override {
        script_reset();
        as_found.restore();
    }
};

struct shown_case {
    const char *what;
    // Runs the code that says the line, with the tricky text in the path or words it is given;
    // returns the line that is expected (with the text shown).
    std::function<std::string(const fs::path &dir)> run;
};

void write_text(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

const shown_case shown_cases[] = {
    {"a game folder made",
     [](const fs::path &dir) {
         game_folder_named_by = "KESTU_GAME";
         (void)startup_make_game_folder((dir / TRICK).c_str());
         return "kestu: made the game folder " + dir.string() + "/" + TRICK_SHOWN +
                " (it did not exist; KESTU_GAME names it); saved games and the hall of honour "
                "go there\n";
     }},
    {"a game folder that cannot be made",
     [](const fs::path &dir) {
         fs::create_directories(dir / TRICK);
         write_text(dir / TRICK / "file", "x");
         game_folder_named_by = nullptr;
         (void)startup_make_game_folder((dir / TRICK / "file" / "game").c_str());
         return "kestu: the game folder " + dir.string() + "/" + TRICK_SHOWN +
                "/file/game (the default: neither a first argument nor KESTU_GAME names one) "
                "does not exist and cannot be made: " +
                dir.string() + "/" + TRICK_SHOWN + "/file: Not a directory\n";
     }},
    {"a game folder that is a file",
     [](const fs::path &dir) {
         const fs::path file = dir / TRICK;
         write_text(file, "x");
         std::string arg = file.string();
         char program[] = "kestu";
         char *argv[] = {program, arg.data(), nullptr};
         char out[1024];
         (void)startup_find_game_folder(2, argv, "", "OSTRELL.EXE", "ostrell.exe", out, sizeof out);
         return "kestu: the game folder " + dir.string() + "/" + TRICK_SHOWN +
                " (the first argument names it) is not a folder\n";
     }},
    {"the sound capture",
     [](const fs::path &dir) {
         const fs::path wav = dir / TRICK / "capture.wav";
         setenv("KESTU_NO_AUDIO", "1", 1);
         setenv("KESTU_WAV", wav.c_str(), 1);
         audio_boot_at(1000);
         audio_shutdown();
         return "kestu: cannot write " + dir.string() + "/" + TRICK_SHOWN +
                "/capture.wav, the sound capture that KESTU_WAV names: No such file or "
                "directory\n";
     }},
    {"the port log",
     [](const fs::path &dir) {
         const fs::path log = dir / TRICK / "ports.log";
         setenv("KESTU_PORT_LOG", log.c_str(), 1);
         ports_boot();
         return "kestu: cannot write " + dir.string() + "/" + TRICK_SHOWN +
                "/ports.log, the port log that KESTU_PORT_LOG names: No such file or "
                "directory\n";
     }},
    {"a script that is no file",
     [](const fs::path &dir) {
         fs::create_directories(dir / TRICK);
         (void)script_load((dir / TRICK).c_str());
         return "kestu: cannot read " + dir.string() + "/" + TRICK_SHOWN +
                ", the script that KESTU_SCRIPT names: Is a directory\n";
     }},
    {"a script that is not there",
     [](const fs::path &dir) {
         (void)script_load((dir / TRICK).c_str());
         return "kestu: cannot read " + dir.string() + "/" + TRICK_SHOWN +
                ", the script that KESTU_SCRIPT names: No such file or directory\n";
     }},
    {"a refused line of a script",
     [](const fs::path &dir) {
         write_text(dir / TRICK, "jump\nwait 10\n");
         if (script_load((dir / TRICK).c_str())) script_step(1000);
         return "script: " + dir.string() + "/" + TRICK_SHOWN + ":1: unknown command jump\n";
     }},
};

TEST_F(ShownLines, EveryLineNamingAUsersTextShowsItsControlBytes) {
    for (const shown_case &c : shown_cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directories(dir);
        script_reset();
        testing::internal::CaptureStderr();
        const std::string expected = c.run(dir);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, expected);
        EXPECT_EQ(err.find('\x1b'), std::string::npos);
    }
}

} // namespace
