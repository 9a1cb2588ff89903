// kestu-standalone started with no game folder and no settings: it finds the asset pack written
// next to it by the build, reads the game's palette from it and boots.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

// settings: environment assignments for the program (it takes no argument, so no game folder).
kestu_test::run_result run_standalone(const std::string &folder, const std::string &settings) {
    // Started from an empty folder, so that nothing near the working directory counts.
    return run_command("cd " + shell_quote(folder) +
                       " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST "
                       "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                       settings + " " +
                       shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
                       " </dev/null >/dev/null");
}

TEST(AssetPackE2E, StandaloneRunsFromTheBuiltPackAlone) {
    temp_folder t;
    // The run waits for the player at the opening menu: the script's end quits it.
    const auto r = run_standalone(t.root, "KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
                                              shell_quote(t.write("quit.txt", "wait 3\n")));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("were not found"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("has no C function yet"), std::string::npos) << r.err;

    // Without the pack the same start finds nothing.
    const auto none = run_standalone(t.root, "KESTU_ASSETS=none");
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_NE(none.err.find("The game's files were not found"), std::string::npos) << none.err;
}

} // namespace
