// kestu-standalone with KESTU_VIDEO=1 and a test video in its custom folder plays the video in
// place of the opening's animation (skipped while the opening stops the run before it).
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::read_file;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

TEST(VideoE2E, TheOpeningPlaysTheCustomFoldersVideo) {
    temp_folder t;
    const std::string video =
        read_file(std::string(KESTU_TEST_BINARY_DIR) + "/tests/video/NOSOUND.MPG");
    ASSERT_FALSE(video.empty());
    const std::string path = t.write("custom/video/OPENING.MPG", video);
    t.make_folder("game");
    const auto r =
        run_command("cd " + shell_quote(t.root) +
                    " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST -u KESTU_OPENING "
                    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                    shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
                    shell_quote(t.path("game")) + " KESTU_CUSTOM=" + shell_quote(t.path("custom")) +
                    " KESTU_VIDEO=1 KESTU_TRACE_VIDEO=1 KESTU_VCLOCK=1 KESTU_STOP_AT_GAME=1"
                    " </dev/null >/dev/null");
    EXPECT_EQ(r.err.find("has no C function yet"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kestu: video " + path +
                         ": 320x240 at 25.00 a second, silent: 25 "
                         "frames decoded"),
              std::string::npos)
        << r.err;
}

// A key one second into a four-second video stops it there; the opening then chains on.
TEST(VideoE2E, AKeyStopsTheOpeningsVideo) {
    temp_folder t;
    const std::string video =
        read_file(std::string(KESTU_TEST_BINARY_DIR) + "/tests/video/LONG.MPG");
    ASSERT_FALSE(video.empty());
    const std::string path = t.write("custom/video/OPENING.MPG", video);
    const std::string script = t.write("run.txt", "wait 1\nkey Escape\n");
    t.make_folder("game");
    const auto r =
        run_command("cd " + shell_quote(t.root) +
                    " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST -u KESTU_OPENING "
                    "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                    shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
                    shell_quote(t.path("game")) + " KESTU_CUSTOM=" + shell_quote(t.path("custom")) +
                    " KESTU_VIDEO=1 KESTU_TRACE_VIDEO=1 KESTU_VCLOCK=1 KESTU_STOP_AT_GAME=1"
                    " 'KESTU_FIRST_PROGRAM=opening -g' KESTU_SCRIPT=" +
                    shell_quote(script) + " </dev/null >/dev/null");
    EXPECT_NE(r.err.find("kestu: video " + path +
                         ": 160x100 at 25.00 a second, silent: 26 "
                         "frames decoded, 0 shown, stopped by a key "
                         "after 1001 ms"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kestu: chains to ostrell -o\n"), std::string::npos) << r.err;
}

} // namespace
