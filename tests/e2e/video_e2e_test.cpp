// kestu-standalone with KESTU_VIDEO=1 and a test video in its custom folder plays the video in
// place of the opening's animation; without FFmpeg's libraries the animation plays.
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
    // How many pictures were shown depends on the host's clock (the frame step looks at it),
    // so only the pictures decoded and the stop are checked.
    const auto at = r.err.find("kestu: video " + path +
                               ": 160x100 at 25.00 a second, silent: 26 frames decoded, ");
    ASSERT_NE(at, std::string::npos) << r.err;
    const auto line_end = r.err.find('\n', at);
    EXPECT_NE(r.err.substr(at, line_end - at).find(" shown, stopped by a key after 1001 ms"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("kestu: chains to ostrell -o\n"), std::string::npos) << r.err;
}

// FFmpeg's libraries are opened only when a video is to play. When they cannot be loaded (here
// from an empty KESTU_VIDEO_LIBS folder) one line says so and the opening plays its animation:
// its frame half a second in is the one of a run that never plays videos.
TEST(VideoE2E, WithoutFfmpegTheOpeningPlaysItsAnimation) {
    temp_folder t;
    const std::string video =
        read_file(std::string(KESTU_TEST_BINARY_DIR) + "/tests/video/NOSOUND.MPG");
    ASSERT_FALSE(video.empty());
    t.write("custom/video/OPENING.MPG", video);
    const std::string script = t.write("run.txt", "wait 0.5\nshot opening\n");
    t.make_folder("game");
    t.make_folder("no_libraries");
    const auto run = [&](const std::string &name, const std::string &settings) {
        t.make_folder(name);
        return run_command(
            "cd " + shell_quote(t.root) +
            " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST -u KESTU_OPENING "
            "-u KESTU_VIDEO_LIBS SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
            shell_quote(t.path("game")) + " KESTU_CUSTOM=" + shell_quote(t.path("custom")) +
            " KESTU_VCLOCK=1 KESTU_STOP_AT_GAME=1 'KESTU_FIRST_PROGRAM=opening -g' KESTU_SCRIPT=" +
            shell_quote(script) + " KESTU_SCRIPT_QUIT=1 KESTU_SHOTS=" + shell_quote(t.path(name)) +
            " " + settings + " </dev/null >/dev/null");
    };
    const auto missing = run("missing", "KESTU_VIDEO=1 KESTU_TRACE_VIDEO=1 KESTU_VIDEO_LIBS=" +
                                            shell_quote(t.path("no_libraries")));
    const std::string line = "kestu: videos: cannot load FFmpeg's libavutil.so.";
    const auto at = missing.err.find(line);
    ASSERT_NE(at, std::string::npos) << missing.err;
    EXPECT_EQ(missing.err.find(line, at + 1), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("; the animations play instead\n"), std::string::npos)
        << missing.err;
    // It names the setting that gave the folder, the library's file and the host's reason.
    EXPECT_NE(missing.err.find(" from the folder that KESTU_VIDEO_LIBS names (" +
                               t.path("no_libraries") + "/libavutil.so."),
              std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("No such file or directory); the animations play instead\n"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("kestu: video " + t.path("custom")), std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("has no C function yet"), std::string::npos) << missing.err;

    run("animation", "KESTU_VIDEO=0");
    run("video", "KESTU_VIDEO=1");
    const std::string shot = read_file(t.path("missing/opening.bmp"));
    ASSERT_FALSE(shot.empty());
    EXPECT_EQ(shot, read_file(t.path("animation/opening.bmp")));
    EXPECT_NE(shot, read_file(t.path("video/opening.bmp")));
}

} // namespace
