// Whole runs through the HD renderers: kestu's default tee renderer reports its render checks
// and then the HD report at exit; kestu-standalone has the hd renderer alone, and composes only
// the frames that something reads.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using kestu_test::make_dos_program;
using kestu_test::read_file;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

kestu_test::run_result run_program(const char *program, const std::string &folder,
                                   const std::string &settings) {
    const std::string command = std::string("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                            "KESTU_NO_AUDIO=1 ") +
                                shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) +
                                " " + shell_quote(folder) +
                                " KESTU_ASSETS=none KESTU_OPENVAST=none " + settings +
                                " </dev/null >/dev/null";
    return run_command(command);
}

TEST(HdE2E, TeeReportsItsChecksBeforeTheHdReport) {
    temp_folder t;
    // The program ends at once through DOS (mov ax, 4C00h; int 21h).
    t.write(
        "TEST.EXE",
        make_dos_program(R"({"directory": null, "overlays": [], "bytes": [[0, "B8004CCD21"]]})"));
    const auto r =
        run_program("kestu", t.root, "KESTU_DOS_PROGRAM=TEST.EXE KESTU_HD_CHECK=1 KESTU_HD=3");
    EXPECT_EQ(r.status, 0) << r.err;
    const auto check = r.err.find("render check: 0 frames checked, 0 with colour numbers "
                                  "differing from the 8-bit renderer's (0 pixels), 0 whose HD "
                                  "frame downscaled differs (0 pixels), 0 results differing\n");
    const auto report = r.err.find("hd report: 3x, 0 frames\n");
    ASSERT_NE(check, std::string::npos) << r.err;
    ASSERT_NE(report, std::string::npos) << r.err;
    EXPECT_LT(check, report) << r.err;
}

TEST(HdE2E, StandaloneRunsTheHdRendererAlone) {
    temp_folder t;
    t.write("ostrell.pal", std::string(768, '\0'));
    const auto r = run_program("kestu-standalone", t.root, "KESTU_RENDERER=tee KESTU_HD_REPORT=1");
    EXPECT_NE(r.err.find("hd report: 4x, "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("render check: "), std::string::npos) << r.err;
}

// The count of the profile's line "profile: NAME  total count each", or 0 without the line.
unsigned long long profile_count(const std::string &err, const std::string &name) {
    const std::string line = "profile: " + name + " ";
    const auto at = err.find(line);
    if (at == std::string::npos) return 0;
    double total = 0;
    unsigned long long count = 0;
    return std::sscanf(err.c_str() + at + line.size(), "%lf %llu", &total, &count) == 2 ? count : 0;
}

TEST(HdE2E, FramesNobodyReadsAreNotComposedAndShotsStayTheSame) {
    // To the opening menu under SDL's dummy video driver with the build's asset pack, then
    // three shots with the pointer moved between them, HD shots too. Alone, only the shots'
    // presents compose their frame; the HD report (which counts every frame) has every present
    // composed. The shots are the same. (The first shot after the start is left out of the
    // comparison: whether the pointer has moved by then depends on the run's timing.)
    struct run {
        std::string err;
        std::string shots[4];
    } runs[2];
    const char *names[] = {"again.bmp", "again.hd.bmp", "last.bmp", "last.hd.bmp"};
    for (int every = 0; every < 2; ++every) {
        temp_folder t;
        const std::string game = t.make_folder("game");
        const std::string shots = t.make_folder("shots");
        const std::string script =
            t.write("script.txt", "wait 3\nmove 319 199\nwait 0.5\nshot first\nmove 200 120\n"
                                  "wait 0.5\nshot again\nmove 60 40\nwait 0.5\nshot last\n");
        const auto r = run_command(
            "cd " + shell_quote(t.root) +
            " && env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
            "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_OPENING=0 "
            "KESTU_SCRIPT_QUIT=1 KESTU_HD_SHOTS=1 KESTU_PROFILE=1 " +
            std::string(every ? "KESTU_HD_REPORT=1 " : "") + "KESTU_SHOTS=" + shell_quote(shots) +
            " KESTU_SCRIPT=" + shell_quote(script) + " " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
            shell_quote(game) + " </dev/null >/dev/null");
        ASSERT_EQ(r.status, 0) << r.err;
        runs[every].err = r.err;
        for (int i = 0; i < 4; ++i) {
            runs[every].shots[i] = read_file(shots + "/" + names[i]);
            ASSERT_FALSE(runs[every].shots[i].empty()) << names[i] << "\n" << r.err;
        }
    }
    EXPECT_EQ(profile_count(runs[0].err, "hd: compose"), 3u) << runs[0].err;
    unsigned long long every_frame = 0;
    const auto report = runs[1].err.find("hd report: 4x, ");
    ASSERT_NE(report, std::string::npos) << runs[1].err;
    ASSERT_EQ(std::sscanf(runs[1].err.c_str() + report, "hd report: 4x, %llu", &every_frame), 1);
    EXPECT_GT(every_frame, 3u) << runs[1].err;
    EXPECT_EQ(profile_count(runs[1].err, "hd: compose"), every_frame) << runs[1].err;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(runs[0].shots[i] == runs[1].shots[i]) << names[i] << " differs";
}

} // namespace
