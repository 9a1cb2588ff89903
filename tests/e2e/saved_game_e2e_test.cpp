// kestu-standalone loading a saved game that the test built with the world builder: the
// opening menu's "Resume a saved game", the load dialog and the map screen of the loaded world;
// saves over a temporary file that a killed save left behind, and into a slot or a temporary
// file that cannot be written.
#include "dos_run.h"
#include "game_header.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, CARAVEL = 13;

class SavedGameE2E : public WorldTest {
  protected:
    // The standard world with one colonist, saved into slot 0 of the folder t: the game that the
    // save tests load and save again.
    void save_a_colonist_in_slot_0(const temp_folder &t) {
        standard_world(world);
        world.unit(COLONIST, 0, 30, 30);
        ASSERT_EQ(world_check(), "");
        write_saved_game(t.root, 0);
    }
};

TEST_F(SavedGameE2E, AFixtureWorldLoadsFromTheOpeningMenuOntoTheMapScreen) {
    standard_world(world);
    world.unit(COLONIST, 0, 30, 30);
    world.unit(CARAVEL, 0, 44, 30);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 2);
    const auto r = run_game(t, load_game_script(2) + "shot map\nwait 1\n");
    EXPECT_EQ(r.status, 0) << r.err;
    bmp_image shot;
    std::string why;
    ASSERT_TRUE(read_bmp(t.path("shots/map.bmp"), shot, why)) << why << r.err;
    EXPECT_EQ(shot.width, 320);
}

// A save killed while it wrote leaves COLONYnn.TMP behind, longer than the next save's file.
// None of it may reach the slot: the next save into that slot writes a file of the game's own
// length (the loaded game's, as the loaded file's), which loads, and leaves no temporary file.
TEST_F(SavedGameE2E, AStaleTemporaryFileLongerThanTheSaveNeverReachesTheSlot) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    t.write("COLONY01.TMP", std::string(60000, '\xEE'));
    const auto r = run_game(t, load_game_script(0) + save_game_script(1));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(t.path("COLONY01.SAV")).size(), read_file(t.path("COLONY00.SAV")).size());
    EXPECT_NE(access(t.path("COLONY01.TMP").c_str(), F_OK), 0);
    read_saved_game(t.root, 1);
}

// A save cut short after its header lists as a game, as the game has it, and the list's line
// says that it does not load and why; chosen, its load fails with the game's box and one line
// that says why.
TEST_F(SavedGameE2E, ASaveCutShortAfterItsHeaderIsSaidAtTheListAndAtTheLoad) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    const std::string whole = read_file(t.path("COLONY00.SAV"));
    ASSERT_GT(whole.size(), 1000u);
    t.write("COLONY00.SAV", whole.substr(0, whole.size() - 417));
    const auto r = run_game(t, load_game_script(0));
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string listed = "kestu: COLONY00.SAV lists as a game but does not load: it is cut "
                               "short (417 bytes missing)\n";
    const std::size_t at = r.err.find(listed);
    EXPECT_NE(at, std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(listed, at + 1), std::string::npos) << "once a listing: " << r.err;
    EXPECT_NE(r.err.find("kestu: COLONY00.SAV could not be loaded: it is cut short (417 bytes "
                         "missing)\n"),
              std::string::npos)
        << r.err;
}

// A slot that cannot be written (a folder in its place): the game's box says so, the host's
// reason goes to the standard error on one line, and no temporary file stays behind.
TEST_F(SavedGameE2E, AFailedSaveTellsTheHostsReasonAndLeavesNoTemporaryFile) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    t.make_folder("COLONY01.SAV");
    const auto r = run_game(t, load_game_script(0) + save_game_script(1));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kestu: COLONY01.SAV could not be saved: COLONY01.SAV could not be "
                         "removed: Is a directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("could not be saved"), r.err.rfind("could not be saved")) << r.err;
    EXPECT_NE(access(t.path("COLONY01.TMP").c_str(), F_OK), 0);
    struct stat st;
    ASSERT_EQ(stat(t.path("COLONY01.SAV").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

// With only saved games served from the game folder (KESTU_CLASSIC=0) a save over a slot
// renames its temporary file into the slot as well: it used to find no COLONY01.TMP to rename
// after the slot's old file went, so the slot was lost and the game left in the .TMP.
TEST_F(SavedGameE2E, ASaveOverASlotWorksWhenOnlySavedGamesComeFromTheGameFolder) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    t.write("COLONY01.SAV", "old");
    const auto r = run_game(t, load_game_script(0) + save_game_script(1), "KESTU_CLASSIC=0");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(t.path("COLONY01.SAV")).size(), read_file(t.path("COLONY00.SAV")).size())
        << r.err;
    EXPECT_NE(access(t.path("COLONY01.TMP").c_str(), F_OK), 0);
    read_saved_game(t.root, 1);
}

// A save that fails in its temporary file (a folder in COLONY01.TMP's place) names that file
// after the slot's: the slot's old file stays as it was.
TEST_F(SavedGameE2E, ASaveThatFailsInItsTemporaryFileNamesThatFile) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    t.write("COLONY01.SAV", "old");
    t.make_folder("COLONY01.TMP");
    const auto r = run_game(t, load_game_script(0) + save_game_script(1));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kestu: COLONY01.SAV could not be saved: COLONY01.TMP could not be "
                         "made and opened: Is a directory\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(t.path("COLONY01.SAV")), "old");
}

// Under a file-size limit (ulimit -f) below a save's size the program goes on: the save fails as
// on a full disk, with one line, and the slot keeps its old file (the limit used to end the
// program at once by SIGXFSZ, with no line, and the game in memory was lost).
TEST_F(SavedGameE2E, ASaveBeyondTheFileSizeLimitFailsAsOnAFullDisk) {
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(save_a_colonist_in_slot_0(t));
    const std::string older = read_file(t.path("COLONY00.SAV"));
    t.write("COLONY01.SAV", older);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limit = before;
    limit.rlim_cur = 8192; // the run inherits it; the hard limit stays, to be put back
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto r = run_game(t, load_game_script(0) + save_game_script(1));
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kestu: COLONY01.SAV could not be saved: COLONY01.TMP could not be "
                         "written: File too large\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(read_file(t.path("COLONY01.SAV")), older);
    EXPECT_NE(access(t.path("COLONY01.TMP").c_str(), F_OK), 0);
}

} // namespace
