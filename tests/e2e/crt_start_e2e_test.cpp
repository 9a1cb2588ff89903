// The game program from its entry through the run-time's start-up into program_main: every
// game function has its body, so the run goes on to the opening menu or until the start-up
// misses a file that these runs do not give; a stop at a function without a body fails.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

using kestu_test::make_dos_program;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

struct start_run {
    int status;
    std::string err;
    std::string out; // the standard output, kept in the folder
};

start_run run(const char *program, const std::string &folder, const std::string &settings) {
    const std::string out_file = folder + "/stdout.txt";
    const auto r = run_command(
        "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 timeout -k 5 60 " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) + " " +
        shell_quote(folder) + " KESTU_ASSETS=none KESTU_OPENVAST=none " + settings +
        " </dev/null >" + shell_quote(out_file));
    start_run result{r.status, r.err, {}};
    std::ifstream in(out_file, std::ios::binary);
    result.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return result;
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

bool stopped_at_placeholder(const std::string &err) {
    return has(err, " has no C function yet\n");
}

// The run passed into program_main: the start-up ended on a file these runs lack and
// program_main printed its exit value.
bool past_program_main(const start_run &r) {
    return !stopped_at_placeholder(r.err) && has(r.out, "Exit value: ");
}

TEST(CrtStartE2E, EntryRunsProgramMainThroughTheStartUp) {
    temp_folder t;
    t.write("ostrell.exe", make_dos_program("{}"));
    // A run that reaches the opening menu waits there until the script's end quits it.
    const auto r = run("kestu", t.root,
                       "KESTU_RENDERER=vga KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 "
                       "KESTU_SCRIPT=" +
                           shell_quote(t.write("quit.txt", "wait 3\n")));
    EXPECT_FALSE(stopped_at_placeholder(r.err)) << r.err;
    // The toy program holds none of the game's data: program_main's start-up runs on the
    // built-in texts to the opening menu, where the script's end quits.
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CrtStartE2E, StandaloneEntryRunsProgramMain) {
    temp_folder t;
    t.write("ostrell.pal", std::string(768, '\0'));
    const auto r = run("kestu-standalone", t.root, "KESTU_OPENING=0");
    EXPECT_TRUE(past_program_main(r)) << r.err << r.out;
    EXPECT_EQ(r.status, 1) << r.err;
}

} // namespace
