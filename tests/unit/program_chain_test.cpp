// The platform's chaining: the command line that follows a show and the switches it reads.
#include "anim_toolkit.h"
#include "program_chain.h"
#include "show_chain.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks how the command line for the next program is built from a show's own switches and exit
// value. Each test reads a tail into anim_show_options and hands it to show_chain_next_line with a
// buffer, then compares the return value and the text. The later tests split a whole command line
// with program_chain_parse, whose argument part feeds the same option reader, and ask
// program_chain_runs_show which names need no file.
TEST(ProgramChainNext, LinesAfterTheShows) {
    const struct {
        const char *tail;
        bool after_opening;
        int exit_value;
        const char *expected;
    } rows[] = {
        {"-g", true, 0, "ostrell -o"},
        {"-g", true, 6, "ostrell"},
        {"-gdl -p:C:\\GAME", true, 0, "ostrell -odl -p:C:\\GAME"},
        {"/G /L", true, 700, "ostrell -l"},
        {"-gok", false, 0, "ostrell -ow"},
        {"-gokl -p:C:\\GAMES", false, 2, "ostrell -owl -p:C:\\GAMES"},
        {"-gok -p", false, 0, "ostrell -ow -p:"},
    };
    // After the opening a nonzero exit value drops the o: -g with exit 0 gives -o, with exit 6
    // nothing. In the rows without the opening, exit value 2 still gives -owl. A bare -p is passed
    // on as -p: with an empty folder.
    for (const auto &r : rows) {
        anim_show_options options{};
        anim_show_options_read(r.tail, &options);
        char next[160];
        EXPECT_EQ(show_chain_next_line(r.after_opening, r.exit_value, options, next, sizeof next),
                  0);
        EXPECT_STREQ(next, r.expected) << r.tail;
    }
}

TEST(ProgramChainNext, LongFolderIsNotPassedOn) {
    anim_show_options options{};
    // Sixty characters is one more than the limit; substr(1) below makes the longest folder that
    // still fits, 59.
    const std::string folder(60, 'F');
    anim_show_options_read(("-gok -p:" + folder).c_str(), &options);
    char next[160];
    testing::internal::CaptureStderr();
    EXPECT_EQ(show_chain_next_line(false, 0, options, next, sizeof next), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kestu: the game folder " + folder +
                  " is longer than 59 characters; it is not passed on\n");
    // The call fails with -1 yet still leaves a usable line, with every switch but the folder.
    EXPECT_STREQ(next, "ostrell -ow");

    anim_show_options fits{};
    anim_show_options_read(("-g -p:" + folder.substr(1)).c_str(), &fits);
    EXPECT_EQ(show_chain_next_line(true, 0, fits, next, sizeof next), 0);
    EXPECT_EQ(std::string(next), "ostrell -o -p:" + folder.substr(1));
}

TEST(ProgramChainNext, NameOfAPathWithExtension) {
    char name[64], arguments[64];
    ASSERT_TRUE(program_chain_parse("C:\\GAMES\\OPENING.EXE -G", name, sizeof name, arguments,
                                    sizeof arguments));
    EXPECT_STREQ(name, "opening");
    anim_show_options options{};
    anim_show_options_read(arguments, &options);
    EXPECT_TRUE(options.g);
}

// The game's exec looks for the program's file before it runs it: the shows the machine runs
// itself answer without one; nothing else does.
TEST(ProgramChainNext, TheShowsNeedNoFile) {
    for (const char *name : {"opening.exe", "OPENING.EXE", "C:\\GAMES\\Closing.Exe", "closing.exe"})
        EXPECT_EQ(program_chain_runs_show(name), 1) << name;
    // The extension must be exactly .exe on the last path component, so a directory called sub.exe
    // does not count.
    for (const char *name : {"opening", "opening.com", "opening.bat", "opening.exe2", "ostrell.exe",
                             "openingx.exe", "", "sub.exe\\opening"})
        EXPECT_EQ(program_chain_runs_show(name), 0) << name;
}

} // namespace
