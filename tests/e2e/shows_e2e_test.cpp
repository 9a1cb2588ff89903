// The opening and the ending played headless from the asset pack, and the command lines they
// chain to; their frame and sound logs under the virtual clock; the exit values of missing or
// damaged files.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::read_file;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

// What one headless run leaves behind: its status and error stream, and the whole text of its two
// logs, so that two runs can be compared byte for byte.
struct show_run {
    kestu_test::run_result result;
    std::string frames, sounds;
};

// Runs kestu-standalone with the first program and the game folder's files.
show_run run_show(const temp_folder &t, const std::string &first, const std::string &tag) {
    // A test may have written files under game/ already, so the folder can exist here and its
    // files must stay.
    t.make_folder("game");
    // The tag keeps apart the logs of two runs that share one temp_folder; with the same tag the
    // second run would write to the first one's paths.
    const std::string frames = t.path("frames-" + tag + ".txt");
    const std::string sounds = t.path("sounds-" + tag + ".txt");
    show_run r;
    // The variables removed with env -u could otherwise come in from the tester's shell and change
    // what is played. Standard output is dropped, so the tests judge the error stream and the
    // logs.
    r.result = run_command(
        "cd " + shell_quote(t.root) +
        " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST -u KESTU_OPENING -u KESTU_VIDEO "
        "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 "
        "KESTU_STOP_AT_GAME=1 KESTU_FIRST_PROGRAM=" +
        shell_quote(first) + " KESTU_FRAMES=" + shell_quote(frames) +
        " KESTU_SOUND_LOG=" + shell_quote(sounds) + " " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
        shell_quote(t.path("game")) + " </dev/null >/dev/null");
    r.frames = read_file(frames);
    r.sounds = read_file(sounds);
    return r;
}

TEST(ShowsE2E, OpeningPlaysAndChainsToTheGameTwiceAlike) {
    temp_folder t;
    const show_run first = run_show(t, "opening -g", "1");
    EXPECT_NE(first.result.err.find("kestu: chains to ostrell -o\n"), std::string::npos)
        << first.result.err;
    // The chain line alone does not prove that the opening played: a run that fails on a file
    // chains on too, after an "exit value" line.
    EXPECT_EQ(first.result.err.find("exit value"), std::string::npos) << first.result.err;
    // Two empty logs would also be equal, so the comparison below needs a log of some length
    // first.
    EXPECT_GT(first.frames.size(), 1000u);
    const show_run second = run_show(t, "opening -g", "2");
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.sounds, second.sounds);
}

TEST(ShowsE2E, EndingPlaysAndChainsBackWithTheWinSwitch) {
    temp_folder t;
    // From -gokl the next command line keeps o and l, loses g and k and gains w; the -p: switch
    // passes through with its single backslash.
    const show_run first = run_show(t, "closing -gokl -p:C:\\GAME", "1");
    EXPECT_NE(first.result.err.find("kestu: chains to ostrell -owl -p:C:\\GAME\n"),
              std::string::npos)
        << first.result.err;
    const show_run second = run_show(t, "closing -gokl -p:C:\\GAME", "2");
    EXPECT_FALSE(first.frames.empty());
    EXPECT_EQ(first.frames, second.frames);
    EXPECT_EQ(first.sounds, second.sounds);
}

TEST(ShowsE2E, ExitValuesOfMissingOrDamagedFiles) {
    // Each expected text holds two adjoining lines, so the chain must directly follow the exit
    // value. An opening cut short goes back without the -o that a full one adds, while the ending
    // still gives -ow.
    const struct {
        const char *first, *file, *contents, *expected;
    } rows[] = {
        {"opening -g", "PATH.DAT", "0, 0\r\n",
         "kestu: the opening: exit value 700\nkestu: chains to ostrell\n"},
        {"opening -gl", "OPENING.TXT", "@OPENING\r\n1, 2, 3, 4\r\n",
         "kestu: the opening: exit value 701\nkestu: chains to ostrell -l\n"},
        {"opening -gd", "OPENING.TXT", "@CREDITS\r\n1, 2, 0, 1\r\n",
         "kestu: the opening: exit value 702\nkestu: chains to ostrell -d\n"},
        {"opening -g", "DLWLOGO.SS", "damaged",
         "kestu: the opening: exit value 333\nkestu: chains to ostrell\n"},
        {"closing -gok", "CLOSING.TXT", "@OTHER\r\n",
         "kestu: the ending: exit value 702\nkestu: chains to ostrell -ow\n"},
        {"closing -gok", "CLOS-BKG.PIK", "damaged",
         "kestu: the ending: exit value 2\nkestu: chains to ostrell -ow\n"},
    };
    // A new folder for each row keeps one row's damaged file out of the next run.
    for (const auto &row : rows) {
        temp_folder t;
        t.write(std::string("game/") + row.file, row.contents);
        const show_run r = run_show(t, row.first, "x");
        EXPECT_NE(r.result.err.find(row.expected), std::string::npos)
            << row.file << ": " << r.result.err;
    }
}

TEST(ShowsE2E, WithoutGoOnTheProcessEndsAndTheDemoDeletesItsSave) {
    {
        // The opening without G (here ended early by its path) ends the process.
        temp_folder t;
        t.write("game/PATH.DAT", "0, 0\r\n");
        const show_run r = run_show(t, "opening -o", "x");
        // The 700 is only reported on the error stream; the process itself still ends with status
        // 0.
        EXPECT_EQ(r.result.status, 0);
        EXPECT_NE(r.result.err.find("exit value 700"), std::string::npos) << r.result.err;
        EXPECT_EQ(r.result.err.find("chains to"), std::string::npos) << r.result.err;
    }
    {
        // The ending without K shows nothing and goes on with G.
        temp_folder t;
        const show_run r = run_show(t, "closing -g", "x");
        EXPECT_NE(r.result.err.find("kestu: chains to ostrell -ow\n"), std::string::npos)
            << r.result.err;
    }
    {
        // D with a value deletes the demonstration's save and goes back with d, G or not.
        temp_folder t;
        t.write("game/PATH.DAT", "0, 0\r\n");
        t.write("game/COLONY05.SAV", "demo");
        // A neighbouring save that must survive, to show that the deletion takes COLONY05.SAV
        // alone.
        t.write("game/COLONY04.SAV", "kept");
        const show_run r = run_show(t, "opening -d:x", "x");
        EXPECT_NE(r.result.err.find("kestu: chains to ostrell -d\n"), std::string::npos)
            << r.result.err;
        // The file held "demo" before the run, so empty text here means that its contents are
        // gone.
        EXPECT_TRUE(read_file(t.path("game/COLONY05.SAV")).empty());
        EXPECT_EQ(read_file(t.path("game/COLONY04.SAV")), "kept");
    }
}

} // namespace
