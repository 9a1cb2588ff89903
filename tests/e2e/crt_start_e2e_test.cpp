// The game program from its entry through the run-time's start-up into program_main: the run
// goes on until the first callee that is still a placeholder, with program_main's return
// address on the trail.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::make_dos_program;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

kestu_test::run_result run(const char *program, const std::string &folder,
                           const std::string &settings) {
    return run_command("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                       shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) + " " +
                       shell_quote(folder) + " KESTU_ASSETS=none KESTU_OPENVAST=none " + settings +
                       " </dev/null >/dev/null");
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The run passed program_main and stopped at a placeholder further on.
bool past_program_main(const std::string &err) {
    return has(err, " has no C function yet\n") &&
           !has(err, "kestu: program_main has no C function yet");
}

TEST(CrtStartE2E, EntryRunsProgramMainThroughTheStartUp) {
    temp_folder t;
    t.write("ostrell.exe", make_dos_program("{}"));
    const auto r = run("kestu", t.root, "KESTU_RENDERER=vga KESTU_OPENING=0");
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_TRUE(past_program_main(r.err)) << r.err;
    EXPECT_TRUE(has(r.err, "  0e2d:020d\n")) << r.err; // crt_start's call of program_main
}

TEST(CrtStartE2E, StandaloneEntryRunsProgramMain) {
    temp_folder t;
    t.write("ostrell.pal", std::string(768, '\0'));
    const auto r = run("kestu-standalone", t.root, "KESTU_OPENING=0");
    if (has(r.err, "renderer_tee_init has no C function yet"))
        GTEST_SKIP() << "the boot stops before the program's entry: " << r.err;
    EXPECT_EQ(r.status, 255) << r.err;
    EXPECT_TRUE(past_program_main(r.err)) << r.err;
}

} // namespace
