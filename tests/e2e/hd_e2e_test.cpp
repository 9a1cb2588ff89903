// Whole runs through the HD renderers: kestu's default tee renderer reports its render checks
// and then the HD report at exit; kestu-standalone has the hd renderer alone.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kestu_test::make_dos_program;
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

} // namespace
