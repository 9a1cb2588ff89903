// What a newcomer meets on a first run of kestu-standalone with its asset pack: a script that
// cannot be read or that has refused lines, settings that are misspelt or badly valued, a game
// folder that does not exist yet or cannot be made, and a trial whose output folder cannot take
// the results. Each is said in one line and the run's status tells it.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

// A run that has not ended by then is stopped (status 124).
constexpr int RUN_SECONDS = 60;

kestu_test::run_result run_standalone(const std::string &game, const std::string &settings) {
    return run_command("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 timeout " +
                       std::to_string(RUN_SECONDS) + " " +
                       shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
                       shell_quote(game) + " KESTU_OPENING=0 KESTU_VCLOCK=1 " + settings +
                       " </dev/null >/dev/null");
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

int count(const std::string &text, const std::string &part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(FirstRunE2E, UnreadableScriptEndsTheRunAtOnce) {
    temp_folder t;
    const std::string missing = t.path("nope.txt");
    const auto r =
        run_standalone(t.root, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(missing));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "kestu: cannot read " + missing +
                               ", the script that KESTU_SCRIPT names: No such file or directory\n"))
        << r.err;
    // A folder named as the script: refused in one line naming it, not read as an empty script
    // that ends the run at once with status 0.
    const std::string folder = t.make_folder("scripts");
    const auto f =
        run_standalone(t.root, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(folder));
    EXPECT_EQ(f.status, 1) << f.err;
    EXPECT_TRUE(has(f.err, "kestu: cannot read " + folder +
                               ", the script that KESTU_SCRIPT names: Is a directory\n"))
        << f.err;
    EXPECT_EQ(count(f.err, "kestu: "), 1) << f.err;
}

TEST(FirstRunE2E, RefusedScriptLinesAreNamedAndFailTheRun) {
    temp_folder t;
    const std::string clean = t.write("clean.txt", "wait 1\nmove 100 100\n");
    auto r = run_standalone(t.root, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(clean));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "script: ")) << r.err;

    const std::string bad =
        t.write("bad.txt", "wait 1\n# the menu\nkye a\nclick 400 900\nkey Retrun\nwait 1\n");
    r = run_standalone(t.root, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(bad));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "script: " + bad + ":3: unknown command kye\n")) << r.err;
    EXPECT_TRUE(has(r.err, "script: " + bad + ":4: click: 400 900 lies off the 320 x 200 screen\n"))
        << r.err;
    EXPECT_TRUE(has(r.err, "script: " + bad + ":5: unknown key Retrun\n")) << r.err;

    // A missing shots folder is said once, by its name, however many shots there are.
    const std::string shots = t.write("shots.txt", "wait 1\nshot a\nshot b\nshot c\n");
    r = run_standalone(t.root, "KESTU_SCRIPT_QUIT=1 KESTU_SHOTS=" + shell_quote(t.path("none")) +
                                   " KESTU_SCRIPT=" + shell_quote(shots));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(count(r.err, "cannot write into " + t.path("none") +
                               ", the shots folder that KESTU_SHOTS names: No such file or "
                               "directory; no shot is written\n"),
              1)
        << r.err;
}

TEST(FirstRunE2E, BadSettingsAndTyposGetOneLineEachAtStartUp) {
    temp_folder t;
    const std::string script = t.write("quit.txt", "wait 1\n");
    const auto r = run_standalone(t.root, "KESTU_WINDOW=10x KESTU_VCLOCK=maybe KESTU_OPENING=yes "
                                          "KESTU_SCRIPT_QUIT=abc KESTU_VIDEO=2 KESTU_SEEED=5 "
                                          "KESTU_FIXES=bogus KESTU_HD=9 KESTU_SEED=99999999999 "
                                          "KESTU_RENDERER=vga KESTU_RESIZABLE=yes "
                                          "KESTU_AI_DIFFICULTY=9 KESTU_SCRIPT=" +
                                              shell_quote(script));
    EXPECT_EQ(r.status, 0) << r.err;
    // Each bad value is named with what is used instead: the setting's default.
    const char *const lines[] = {
        "kestu: KESTU_WINDOW=10x: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken as "
        "960x720\n",
        "kestu: KESTU_VCLOCK=maybe: on whenever it is set; taken as 1 (unset it to turn it off)\n",
        "kestu: KESTU_OPENING=yes: not a number; taken as unset (on, off when a script runs)\n",
        "kestu: KESTU_SCRIPT_QUIT=abc: on whenever it is set; taken as 1 (unset it to turn it "
        "off)\n",
        "kestu: KESTU_VIDEO=2: 0 or 1; taken as unset",
        "kestu: KESTU_SEEED: no such setting; ignored (did you mean KESTU_SEED?)\n",
        "kestu: KESTU_FIXES=bogus: no fix named bogus; taken as all\n",
        "kestu: KESTU_HD=9: not one of 0/2/3/4/6/8; taken as 4\n",
        "kestu: KESTU_SEED=99999999999: not a whole number from -2147483648 to 2147483647; taken "
        "as unset (a seed from the clock)\n",
        "kestu: KESTU_RENDERER=vga: kestu-standalone has only the hd renderer; taken as hd\n",
        "kestu: KESTU_RESIZABLE=yes: not a number; taken as 1\n",
    };
    for (const char *line : lines) EXPECT_EQ(count(r.err, line), 1) << line << "\n" << r.err;
    // A game that is not a trial does not read the trial's settings, so says nothing of them.
    EXPECT_EQ(count(r.err, "KESTU_AI_DIFFICULTY"), 0) << r.err;
}

TEST(FirstRunE2E, AMissingGameFolderIsMadeAndSaidWithItsFullPath) {
    temp_folder t;
    const std::string script = t.write("quit.txt", "wait 1\n");
    const std::string game = t.path("saves/norvast");
    auto r = run_standalone(game, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(script));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(fs::is_directory(game));
    EXPECT_TRUE(has(r.err, "kestu: made the game folder " + fs::canonical(game).string() +
                               " (it did not exist; the first argument names it); saved games "
                               "and the hall of honour go there\n"))
        << r.err;
    // An existing folder is not said.
    r = run_standalone(game, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(script));
    EXPECT_FALSE(has(r.err, "game folder")) << r.err;
}

// A game folder that cannot be made could keep no save: the start ends with status 1 after one
// line that names the first folder on its path that could not be made, and why (a link that
// leads nowhere stands there, as root too: named as such, not by mkdir's "File exists"); the
// game does not start. An AI trial writes nothing there and goes on.
TEST(FirstRunE2E, AGameFolderThatCannotBeMadeEndsTheStartButNotATrial) {
    temp_folder t;
    const std::string link = t.path("saves");
    fs::create_symlink(t.path("nowhere"), link);
    const std::string game = link + "/norvast";
    const std::string script = t.write("quit.txt", "wait 1\n");
    auto r = run_standalone(game, "KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + shell_quote(script));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "kestu: the game folder " + game +
                         " (the first argument names it) does not exist and cannot be made: " +
                         link + ": a link to " + t.path("nowhere") + ", which is not there\n");
    const std::string out = t.make_folder("out");
    r = run_standalone(game, "KESTU_AI_TRIAL=1 KESTU_SEED=7 KESTU_AI_TURNS=1 KESTU_AI_OUT=" +
                                 shell_quote(out));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "game folder")) << r.err;
    EXPECT_TRUE(fs::exists(out + "/results.json")) << r.err;
    EXPECT_FALSE(fs::exists(t.path("nowhere"))) << "nothing is made through the link";
}

// An empty game folder, as the first argument or as KESTU_GAME set to "", is refused with one
// line and status 2 before anything is made or written, by both programs and for a trial too
// (its saves went beside the root folder's names). An unset KESTU_GAME takes the usual folder.
TEST(FirstRunE2E, AnEmptyGameFolderIsRefusedBeforeAnythingIsWritten) {
    temp_folder t;
    const std::string work = t.make_folder("work");
    const std::string out = t.make_folder("out");
    const std::string by_argument =
        "kestu: the game folder's name is empty (the first argument is \"\"); give a folder (. "
        "for the current one), or no first argument for the usual one\n";
    const std::string by_variable =
        "kestu: the game folder's name is empty (KESTU_GAME is set to \"\"); give a folder (. for "
        "the current one), or unset KESTU_GAME for the usual one\n";
    const struct {
        const char *what;
        std::string environment, arguments, err;
    } rows[] = {
        {"an empty first argument", "", "''", by_argument},
        {"an empty first argument with settings", "", "'' KESTU_OPENING=0 KESTU_VCLOCK=1",
         by_argument},
        {"an empty KESTU_GAME", "KESTU_GAME=", "", by_variable},
        {"an empty first argument in a trial", "KESTU_AI_TRIAL=1 KESTU_AI_TURNS=1", "''",
         by_argument},
        {"an empty KESTU_GAME in a trial", "KESTU_GAME= KESTU_AI_TRIAL=1 KESTU_AI_TURNS=1", "",
         by_variable},
    };
    for (const char *program : {"kestu-standalone", "kestu"}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(program) + ": " + r.what);
            const auto result = run_command(
                "cd " + shell_quote(work) +
                " && env -u KESTU_GAME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                "KESTU_NO_AUDIO=1 KESTU_AI_OUT=" +
                shell_quote(out) + " " + r.environment + " timeout " + std::to_string(RUN_SECONDS) +
                " " + shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) + " " +
                r.arguments + " </dev/null >/dev/null");
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_EQ(result.err, r.err);
            EXPECT_TRUE(fs::is_empty(work)) << "nothing is made where the program ran";
            EXPECT_TRUE(fs::is_empty(out)) << "the trial wrote no file";
        }
    }
}

// An empty file or folder setting that the run depends on (the script, the asset pack, a DOS
// program of the user's own) is refused as an empty game folder is: one line, status 2, before
// anything starts. A script left empty by a caller's unset variable (KESTU_SCRIPT=$script) with
// KESTU_SCRIPT_QUIT ran the game with no script, headless, until something killed it: the run
// here is stopped after a few seconds, which fails the case rather than hanging the test.
TEST(FirstRunE2E, AnEmptyPathThatTheRunNeedsIsRefusedBeforeAnythingStarts) {
    temp_folder t;
    const std::string work = t.make_folder("work");
    const struct {
        const char *settings;
        const char *err;
    } rows[] = {
        {"KESTU_SCRIPT= KESTU_SCRIPT_QUIT=1",
         "kestu: the script's name is empty (KESTU_SCRIPT is set to \"\"); give a file, or unset "
         "KESTU_SCRIPT to play without one\n"},
        {"KESTU_SCRIPT=",
         "kestu: the script's name is empty (KESTU_SCRIPT is set to \"\"); give a file, or unset "
         "KESTU_SCRIPT to play without one\n"},
        {"KESTU_ASSETS= KESTU_SCRIPT_QUIT=1",
         "kestu: the asset pack's folder name is empty (KESTU_ASSETS is set to \"\"); give a "
         "folder (none for no pack), or unset KESTU_ASSETS for the usual one\n"},
        {"KESTU_DOS_PROGRAM= KESTU_SCRIPT_QUIT=1",
         "kestu: the DOS program's name is empty (KESTU_DOS_PROGRAM is set to \"\"); give a "
         "program of the game folder (NAME.EXE), or unset KESTU_DOS_PROGRAM for the game's "
         "own\n"},
    };
    for (const char *program : {"kestu-standalone", "kestu"}) {
        for (const auto &r : rows) {
            SCOPED_TRACE(std::string(program) + " " + r.settings);
            const auto result =
                run_command("cd " + shell_quote(work) +
                            " && env -u KESTU_GAME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                            "KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_OPENING=0 " +
                            r.settings + " timeout -k 2 15 " +
                            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) +
                            " game </dev/null >/dev/null");
            EXPECT_EQ(result.status, 2) << result.err;
            EXPECT_EQ(result.err, r.err);
            EXPECT_TRUE(fs::is_empty(work)) << "nothing is made where the program ran";
        }
    }
}

// An empty shots folder is no folder: the shots go where they go when KESTU_SHOTS is unset (the
// current folder), and a line says so; never into the root folder ("" + "/" + the name).
TEST(FirstRunE2E, AnEmptyShotsFolderTakesTheCurrentFolderWithItsLine) {
    temp_folder t;
    const std::string work = t.make_folder("work");
    const std::string script = t.write("shoot.txt", "wait 1\nshot empty-shots-folder-e2e\n");
    const auto r = run_command(
        "cd " + shell_quote(work) +
        " && env -u KESTU_GAME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 "
        "KESTU_VCLOCK=1 KESTU_OPENING=0 KESTU_SHOTS= KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
        shell_quote(script) + " timeout " + std::to_string(RUN_SECONDS) + " " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
        " game </dev/null >/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count(r.err, "kestu: KESTU_SHOTS=: empty, which names no folder; taken as unset "
                           "(the current folder)\n"),
              1)
        << r.err;
    EXPECT_TRUE(fs::exists(work + "/empty-shots-folder-e2e.bmp")) << r.err;
    EXPECT_FALSE(fs::exists("/empty-shots-folder-e2e.bmp")) << "a shot in the root folder";
}

// A trial keeps nothing in the game folder, and does not stop for one that it cannot use: a
// file named as the folder, a path too long for one, a folder that cannot be made. It plays
// and writes its files, and no line speaks of the game folder.
TEST(FirstRunE2E, ATrialDoesNotStopForTheGameFolder) {
    temp_folder t;
    const std::string file = t.write("a-file", "not a folder");
    t.write("blocked", "a file");
    std::string too_long = t.root; // about 5,000 characters, past what the folder record holds
    for (int i = 0; i < 50; ++i) too_long += "/" + std::string(99, 'p');
    for (const std::string &game : {file, too_long, t.path("blocked/game")}) {
        SCOPED_TRACE(game.substr(0, 80));
        const std::string out = t.make_folder("out");
        for (const bool by_variable : {false, true}) {
            // The trial's settings in the environment: a first argument is the game folder.
            const auto r = run_command(
                "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 "
                "KESTU_AI_TRIAL=1 KESTU_SEED=7 KESTU_AI_TURNS=1 KESTU_AI_OUT=" +
                shell_quote(out) + " " +
                (by_variable ? "KESTU_GAME=" + shell_quote(game) + " " : std::string()) +
                "timeout " + std::to_string(RUN_SECONDS) + " " +
                shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
                (by_variable ? std::string() : " " + shell_quote(game)) + " </dev/null >/dev/null");
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_FALSE(has(r.err, "game folder")) << r.err;
            EXPECT_TRUE(fs::exists(out + "/results.json")) << r.err;
            fs::remove(out + "/results.json");
        }
        EXPECT_EQ(kestu_test::read_file(file), "not a folder");
        fs::remove_all(out);
    }
}

TEST(FirstRunE2E, TrialWhoseOutputFolderCannotTakeTheResultsFailsBeforeTheFirstTurn) {
    temp_folder t;
    t.write("a-file", "not a folder");
    for (const std::string &out : {t.path("missing"), t.path("a-file")}) {
        const auto r = run_standalone(t.root, "KESTU_AI_TRIAL=1 KESTU_SEED=7 KESTU_AI_OUT=" +
                                                  shell_quote(out));
        EXPECT_EQ(r.status, 4) << out << "\n" << r.err;
        EXPECT_TRUE(has(r.err, "trial: cannot write " + out +
                                   "/results.json, the trial's results in the folder that "
                                   "KESTU_AI_OUT names: "))
            << r.err;
        EXPECT_FALSE(has(r.err, " plays ")) << "no game was started\n" << r.err;
    }
    // A folder that takes them is left as it was.
    const std::string ok = t.make_folder("ok");
    const auto r = run_standalone(t.root, "KESTU_AI_TRIAL=1 KESTU_SEED=7 KESTU_AI_TURNS=1 "
                                          "KESTU_AI_OUT=" +
                                              shell_quote(ok));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(ok + "/results.json")) << r.err;
}

} // namespace
