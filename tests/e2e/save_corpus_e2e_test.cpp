// Every game that kestu-standalone saved loads again. tools/save_corpus.py plays headless games
// under the virtual clock and keeps every saved game and autosave as the program writes it; each
// one is then loaded by the game's own loader, saved again by its own writer (the same bytes
// come out) and the copy loaded once more.
//
// The suite's corpus is made at test time: the first round of the demonstration of seed 12
// (1492-1528, its autosaves and slot 5) and a short game of an idle player at the last
// difficulty. The long sweep (save_corpus_sweep in tests/CMakeLists.txt, label corpus, run by
// tools/test.sh) names a corpus of long demonstrations and idle players' games at each
// difficulty, into the 1600s, with KESTU_SAVE_CORPUS=FOLDER.
#include "dos_run.h"
#include "own_lines.h"
#include "saved_game_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace kestu_test;
namespace fs = std::filesystem;

namespace {

class SaveCorpus : public WorldTest {
  protected:
    // The saved games of the corpus folder (RUN/NNNN_COLONYnn.SAV), in order.
    static std::vector<fs::path> saves(const std::string &root) {
        std::vector<fs::path> files;
        std::error_code ec;
        for (const auto &e : fs::recursive_directory_iterator(root, ec)) {
            const std::string name = e.path().filename().string();
            if (e.is_regular_file() && name.size() > 4 && name.substr(name.size() - 4) == ".SAV" &&
                e.path().parent_path().filename() != "game")
                files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Loads the bytes as slot 1 of a folder of their own, saves the game again, and loads the
    // copy; "" when all went well, else what went wrong.
    std::string round_trip(const std::string &bytes) {
        standard_world(world);
        temp_folder first, second;
        first.write("COLONY01.SAV", bytes);
        testing::internal::CaptureStderr();
        read_saved_game(first.root, 1);
        std::string said = own_lines(testing::internal::GetCapturedStderr());
        if (HasFatalFailure()) return "not loaded: " + said;
        write_saved_game(second.root, 1);
        if (HasFatalFailure()) return "not saved again";
        if (read_file(second.path("COLONY01.SAV")) != bytes) return "saved again to other bytes";
        testing::internal::CaptureStderr();
        read_saved_game(second.root, 1);
        said = own_lines(testing::internal::GetCapturedStderr());
        if (HasFatalFailure()) return "the copy not loaded: " + said;
        return "";
    }
};

TEST_F(SaveCorpus, EveryGameTheProgramSavedLoadsSavesBackToItsOwnBytesAndLoadsAgain) {
    temp_folder made;
    std::string root;
    if (const char *given = std::getenv("KESTU_SAVE_CORPUS"); given && *given) {
        root = given;
    } else {
        root = made.path("corpus");
        const auto r = run_command(
            "python3 " + shell_quote(std::string(KESTU_TEST_SOURCE_DIR) + "/tools/save_corpus.py") +
            " --exe " + shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
            " --out " + shell_quote(root) + " --demo 12:400 --idle 4:12");
        ASSERT_EQ(r.status, 0) << r.err;
    }
    std::vector<fs::path> files = saves(root);
    ASSERT_GE(files.size(), 40u) << root;
    // Kept: an autosave of the demonstration of seed 12 made before the temporary pioneer of a
    // computer colony was mended, whose unit 58 is Colonists with the leftover specialty 34.
    files.push_back(fs::path(KESTU_TEST_SOURCE_DIR) / "tests/e2e/save_corpus" /
                    "demo12_1527_COLONY09.SAV");
    // The first save that fails ends the sweep (the loader's failure is fatal to the test).
    std::size_t passed = 0;
    for (const fs::path &f : files) {
        const std::string why = round_trip(read_file(f.string()));
        if (!why.empty()) {
            ADD_FAILURE() << f.string() << ": " << why;
            break;
        }
        ++passed;
    }
    EXPECT_EQ(passed, files.size()) << "saved games that passed";
}

} // namespace
