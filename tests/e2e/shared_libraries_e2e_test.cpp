// The shared libraries the programs map: every library the dynamic loader maps in a run (those
// the program needs at start and those opened while it runs), as its LD_DEBUG=files report
// lists them. kestu-standalone runs to the opening menu and quits there; kestu, which needs the
// game's files, runs on an empty folder and ends at once (its libraries are all mapped before
// main). FFmpeg's libraries are opened only when a video plays, so neither maps them.
//
// The rest is SDL's: Debian's SDL2 links its X11, Wayland, PulseAudio and ALSA back ends and
// their libraries directly, 47 of the 54 the standalone program maps today (the others: the C
// and C++ run-time libraries, LodePNG, stb and libudev, which SDL opens itself).
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <sstream>
#include <string>

namespace {

using kestu_test::read_file;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

constexpr std::size_t MOST_LIBRARIES = 56;

// The libraries named in the loader's reports in folder: "file=NAME [0];  generating link map".
std::set<std::string> mapped_libraries(const std::string &folder) {
    std::set<std::string> names;
    DIR *dir = opendir(folder.c_str());
    if (!dir) return names;
    while (const dirent *e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind("loader.", 0) != 0) continue;
        std::istringstream lines(read_file(folder + "/" + name));
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("file=");
            if (at == std::string::npos || line.find("generating link map") == std::string::npos)
                continue;
            const auto end = line.find(' ', at);
            names.insert(line.substr(at + 5, end == std::string::npos ? end : end - at - 5));
        }
    }
    closedir(dir);
    return names;
}

TEST(SharedLibrariesE2E, TheProgramsMapNoFfmpegAndFewLibraries) {
    const struct {
        const char *program;
        bool to_the_menu;
    } cases[] = {{"kestu-standalone", true}, {"kestu", false}};
    for (const auto &c : cases) {
        temp_folder t;
        t.make_folder("game");
        t.make_folder("reports");
        std::string settings;
        if (c.to_the_menu)
            settings = " KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
                       shell_quote(t.write("quit.txt", "wait 3\n"));
        const auto r = run_command(
            "env -u KESTU_GAME -u KESTU_ASSETS SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
            "KESTU_NO_AUDIO=1 LD_DEBUG=files LD_DEBUG_OUTPUT=" +
            shell_quote(t.path("reports/loader")) + " " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + c.program) + " " +
            shell_quote(t.path("game")) + settings + " </dev/null >/dev/null");
        if (c.to_the_menu) {
            EXPECT_EQ(r.status, 0) << c.program << ": " << r.err;
        }
        const std::set<std::string> names = mapped_libraries(t.path("reports"));
        ASSERT_TRUE(names.count("libc.so.6")) << c.program << ": no loader report";
        std::string all;
        for (const std::string &n : names) {
            all += n + " ";
            for (const char *ffmpeg :
                 {"libavformat", "libavcodec", "libavutil", "libswscale", "libswresample"})
                EXPECT_NE(n.rfind(ffmpeg, 0), 0u) << c.program << " maps " << n;
        }
        EXPECT_LE(names.size(), MOST_LIBRARIES) << c.program << ": " << all;
        std::printf("%s maps %zu shared libraries\n", c.program, names.size());
    }
}

} // namespace
