// Host files: case-insensitive finding, the layers of host_fopen, whole-file reads, remote.txt,
// temporary files, and files that are not regular files.
#include "as_nobody.h"
#include "file_size_limit.h"
#include "host_files.h"
#include "input.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using kestu_test::temp_folder;

// The trust interval's clock, when a test holds it.
long long held_ns = 0;
long long held_clock() {
    return held_ns;
}

struct HostFiles : testing::Test {
    temp_folder t;
    // The folders and the clock as the test found them.
    kestu_test::kept_values as_found;
    // Holds the trust interval's clock at a time of its own, far from any earlier look-up's.
    static void hold_clock() {
        held_ns += 1000 * FOLDER_TRUST_NS;
        host_files_clock = held_clock;
    }
    // Another program's change: seen once the trust interval has passed.
    static void interval_passes() { held_ns += FOLDER_TRUST_NS; }
    void SetUp() override {
        as_found.keep(host_files_clock);
        as_found.set_text(folder_set.game, t.make_folder("game"));
        as_found.set_text(folder_set.custom, t.make_folder("game/custom"));
        as_found.set_text(folder_set.asset, "");
        as_found.set_text(folder_set.openvast, "");
    }
    static std::string read_all(std::FILE *f) {
        std::size_t size = 0;
        u8 *data = host_read_file(f, &size);
        std::string s = data ? std::string(reinterpret_cast<char *>(data), size) : "(null)";
        std::free(data);
        return s;
    }
    int entries_in(const std::string &folder) {
        int n = 0;
        DIR *d = opendir(folder.c_str());
        while (const dirent *e = readdir(d)) n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
};

// A pipe, a folder or a device where the game, the packs or the host read a file is refused at
// once (a pipe's open would wait for its writer): a read says so in one line naming the path,
// once however often it is asked for; a write fails with the reason its caller says. The
// pipe is left as it was. A pipe that blocked would end the test at its alarm.
TEST_F(HostFiles, FilesThatAreNotRegularAreRefusedWithOneLine) {
    const std::string pipe = t.path("game/HALLFAME.DAT");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    t.make_folder("game/OSTRELL.PAL");
    t.write("game/TERRAIN.DAT", "terrain");
    alarm(60);
    struct row {
        const char *name;
        std::string line; // said at the first read
        int error;
    };
    const row rows[] = {
        {"HALLFAME.DAT", "kestu: " + pipe + " is not a regular file; it is not read\n", ENODEV},
        {"OSTRELL.PAL",
         "kestu: " + t.path("game/OSTRELL.PAL") + " is not a regular file; it is not read\n",
         EISDIR},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = t.path(std::string("game/") + r.name);
        testing::internal::CaptureStderr();
        errno = 0;
        EXPECT_EQ(host_open_regular(path.c_str(), "rb"), nullptr);
        EXPECT_EQ(errno, r.error);
        EXPECT_EQ(host_fopen(r.name, "rb"), nullptr) << "not served from the game folder";
        EXPECT_EQ(host_open_regular(path.c_str(), "r+b"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line) << "said once";
        testing::internal::CaptureStderr();
        errno = 0;
        EXPECT_EQ(host_open_regular(path.c_str(), "wb"), nullptr);
        EXPECT_EQ(errno, r.error);
        EXPECT_EQ(host_fopen(r.name, "wb"), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a write's caller says it";
    }
    alarm(0);
    struct stat st {};
    ASSERT_EQ(stat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A regular file reads and writes as before; a missing one is made for writing.
    EXPECT_EQ(read_all(host_open_regular(t.path("game/TERRAIN.DAT").c_str(), "rb")), "terrain");
    std::FILE *made = host_open_regular(t.path("game/NEW.DAT").c_str(), "wb");
    ASSERT_NE(made, nullptr);
    std::fclose(made);
    EXPECT_EQ(host_open_regular(t.path("game/MISSING.DAT").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(HostFiles, FindIgnoresCaseOfPlainNames) {
    t.write("game/ostrell.exe", "x");
    char path[HOST_PATH_SIZE];
    ASSERT_EQ(host_find_file(folder_set.game, "OSTRELL.EXE", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("game/ostrell.exe"));
    EXPECT_EQ(host_find_file(folder_set.game, "MISSING.EXE", path, sizeof path), 0);
    EXPECT_EQ(host_find_file(t.path("nowhere").c_str(), "X", path, sizeof path), 0);
}

TEST_F(HostFiles, NamesWithAFolderPartNeedTheirExactCase) {
    t.write("game/Saves/GAME1.SAV", "x");
    char path[HOST_PATH_SIZE];
    EXPECT_EQ(host_find_file(folder_set.game, "Saves/GAME1.SAV", path, sizeof path), 1);
    EXPECT_EQ(host_find_file(folder_set.game, "saves/GAME1.SAV", path, sizeof path), 0);
}

TEST_F(HostFiles, PackFoldersOpenvastFirst) {
    hold_clock();
    char path[HOST_PATH_SIZE];
    EXPECT_EQ(asset_find_file("text/GAME.TXT", path, sizeof path), 0) << "no pack folders";
    std::snprintf(folder_set.asset, sizeof folder_set.asset, "%s", t.make_folder("assets").c_str());
    std::snprintf(folder_set.openvast, sizeof folder_set.openvast, "%s",
                  t.make_folder("openvast").c_str());
    t.write("assets/text/GAME.TXT", "pack");
    ASSERT_EQ(asset_find_file("text/GAME.TXT", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("assets/text/GAME.TXT"));
    t.write("openvast/text/GAME.TXT", "openvast");
    interval_passes(); // another program's change
    ASSERT_EQ(asset_find_file("text/GAME.TXT", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("openvast/text/GAME.TXT"));
    t.write("game/custom/Sprite.png", "");
    EXPECT_EQ(asset_find_custom("SPRITE.PNG", path, sizeof path), 1);
}

TEST_F(HostFiles, ReadingPrefersTheCustomFolder) {
    t.write("game/TERRAIN.DAT", "game");
    EXPECT_EQ(read_all(host_fopen("TERRAIN.DAT", "rb")), "game");
    t.write("game/custom/terrain.dat", "custom");
    EXPECT_EQ(read_all(host_fopen("TERRAIN.DAT", "rb")), "custom");
    // A name found nowhere (no built-in text of that name, no asset pack).
    EXPECT_EQ(host_fopen("NOTHERE.DAT", "rb"), nullptr);
}

TEST_F(HostFiles, WritingGoesToTheGameFolder) {
    t.write("game/custom/COLONY01.SAV", "custom copy");
    std::FILE *f = host_fopen("COLONY01.SAV", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("saved", f);
    std::fclose(f);
    EXPECT_EQ(kestu_test::read_file(t.path("game/COLONY01.SAV")), "saved");
    EXPECT_EQ(kestu_test::read_file(t.path("game/custom/COLONY01.SAV")), "custom copy");
    // An existing file in other case is the one written.
    t.write("game/hallfame.dat", "old");
    f = host_fopen("HALLFAME.DAT", "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("+new", f);
    std::fclose(f);
    EXPECT_EQ(kestu_test::read_file(t.path("game/hallfame.dat")), "old+new");
    // Other modes open only what the game folder has.
    EXPECT_EQ(host_fopen("NEWFILE.DAT", "r+b"), nullptr);
}

// A run without a game folder falls back on a relative one that need not exist: the first write
// makes it, parents included; reads and other modes still find nothing there.
TEST_F(HostFiles, AWriteMakesAMissingGameFolder) {
    const std::string folder = t.path("new/nested/game");
    std::snprintf(folder_set.game, sizeof folder_set.game, "%s", folder.c_str());
    EXPECT_EQ(host_fopen("COLONY09.SAV", "rb"), nullptr);
    EXPECT_EQ(host_fopen("COLONY09.SAV", "r+b"), nullptr);
    EXPECT_EQ(opendir(folder.c_str()), nullptr) << "reads make no folder";
    for (const char *mode : {"wb", "ab", "w+b"}) {
        SCOPED_TRACE(mode);
        std::FILE *f = host_fopen("COLONY09.TMP", mode);
        ASSERT_NE(f, nullptr);
        std::fputs("x", f);
        std::fclose(f);
    }
    EXPECT_EQ(kestu_test::read_file(folder + "/COLONY09.TMP"), "x");
    // A game folder that cannot be made gives no file, with the reason of the folder that could
    // not be made: a link that leads nowhere fails the open with ENOENT and its make with mkdir's
    // EEXIST, which is the one given; the others fail at the open with their own reason.
    t.write("blocked", "a file");
    ASSERT_EQ(symlink(t.path("nowhere").c_str(), t.path("dangling").c_str()), 0);
    ASSERT_EQ(symlink(t.path("loop").c_str(), t.path("loop").c_str()), 0);
    const struct {
        const char *what;
        std::string folder;
        int error;
    } rows[] = {
        {"below a file", t.path("blocked/game"), ENOTDIR},
        {"a link that leads nowhere", t.path("dangling"), EEXIST},
        {"below a link that leads nowhere", t.path("dangling/game"), EEXIST},
        {"a link in a loop", t.path("loop"), ELOOP},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        std::snprintf(folder_set.game, sizeof folder_set.game, "%s", r.folder.c_str());
        errno = 0;
        EXPECT_EQ(host_fopen("COLONY09.TMP", "wb"), nullptr);
        EXPECT_EQ(errno, r.error) << std::strerror(errno);
    }
    struct stat st {};
    EXPECT_NE(lstat(t.path("nowhere").c_str(), &st), 0) << "nothing is made through the link";
}

// Without a game folder (a trial's that could not be kept) a write gives no file: "" + "/" +
// the name would be a file of the root folder, which a run as root could write.
TEST_F(HostFiles, NoGameFolderWritesNothing) {
    const std::string name = "KESTUNOF.TMP";
    const std::string in_root = "/" + name;
    struct stat st {};
    ASSERT_NE(lstat(in_root.c_str(), &st), 0) << in_root << " is there before the test";
    folder_set.game[0] = '\0';
    folder_set.custom[0] = '\0';
    for (const char *mode : {"wb", "ab", "w+b"}) {
        SCOPED_TRACE(mode);
        errno = 0;
        std::FILE *f = host_fopen(name.c_str(), mode);
        EXPECT_EQ(f, nullptr);
        EXPECT_EQ(errno, ENOENT);
        if (f) std::fclose(f);
        if (lstat(in_root.c_str(), &st) == 0) {
            ADD_FAILURE() << "written into the root folder";
            std::remove(in_root.c_str());
        }
    }
    EXPECT_EQ(host_fopen(name.c_str(), "rb"), nullptr);
}

// Whether the program may add a file to a folder, or read the files in it, is the host's answer
// for the program's own user (root, who may do both all the same, is asked as the user nobody,
// in a child process). Adding needs the right to write and to search the folder: a folder of
// mode 555 or 666 refuses it with EACCES, one of mode 333 or 777 takes it. Reading needs the
// right to list and to search it: modes 555 and 777 give it, 333, 666 and 000 do not. A missing
// folder gives ENOENT for both.
TEST_F(HostFiles, AFolderThatCannotBeWrittenOrReadGivesTheHostsReason) {
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const struct {
        const char *name;
        mode_t mode;
        int write_error, read_error;
    } rows[] = {{"read only", 0555, EACCES, 0},         {"open", 0777, 0, 0},
                {"not searched", 0666, EACCES, EACCES}, {"not listed", 0333, 0, EACCES},
                {"shut", 0000, EACCES, EACCES},         {"missing", 0, ENOENT, ENOENT}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string folder = t.path(r.name);
        if (r.write_error != ENOENT) {
            t.make_folder(r.name);
            ASSERT_EQ(chmod(folder.c_str(), r.mode), 0);
        }
        // Root's rights would let it write anywhere: the child asks as nobody.
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            std::fprintf(stderr, "%d %d", host_folder_write_error(folder.c_str()),
                         host_folder_read_error(folder.c_str()));
            return 0;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        int errors[2] = {-1, -1};
        ASSERT_EQ(std::sscanf(result.err.c_str(), "%d %d", &errors[0], &errors[1]), 2)
            << result.err;
        EXPECT_EQ(errors[0], r.write_error) << std::strerror(errors[0]);
        EXPECT_EQ(errors[1], r.read_error) << std::strerror(errors[1]);
        // Put back for the folder's removal.
        if (r.write_error != ENOENT) {
            ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
        }
    }
}

// A folder is made with its missing parents; one that cannot be made names the first folder on
// its path that could not be made and that folder's own reason: mkdir's, or "not a directory"
// where something that is no folder stands, or the look's where a name cannot be looked
// through. A link that leads nowhere tells mkdir's reason (EEXIST) from a look through the link
// (ENOENT); a link in a loop the look's (ELOOP) from mkdir's (EEXIST). Each case fails for root
// too.
TEST_F(HostFiles, AFolderIsMadeWithItsParentsOrTheFirstThatCannotBeIsNamed) {
    t.write("file", "a file");
    ASSERT_EQ(symlink(t.path("nowhere").c_str(), t.path("dangling").c_str()), 0);
    ASSERT_EQ(symlink(t.path("game").c_str(), t.path("to_game").c_str()), 0);
    ASSERT_EQ(symlink(t.path("loop").c_str(), t.path("loop").c_str()), 0);
    ASSERT_EQ(symlink(t.path("pong").c_str(), t.path("ping").c_str()), 0);
    ASSERT_EQ(symlink(t.path("ping").c_str(), t.path("pong").c_str()), 0);
    const std::string long_name(300, 'n');
    struct row {
        const char *what;
        std::string folder;
        int error;          // 0: made
        std::string failed; // the folder named, when one cannot be made
    };
    const row rows[] = {
        {"new parents", t.path("a/b/c"), 0, ""},
        {"doubled and trailing separators", t.path("d//e/"), 0, ""},
        {"one that is there", t.path("game"), 0, ""},
        {"through a link to a folder", t.path("to_game/new"), 0, ""},
        {"a file in its place", t.path("file"), ENOTDIR, t.path("file")},
        {"below a file", t.path("file/x/game"), ENOTDIR, t.path("file")},
        {"a link that leads nowhere in its place", t.path("dangling"), EEXIST, t.path("dangling")},
        {"below a link that leads nowhere", t.path("dangling/game"), EEXIST, t.path("dangling")},
        {"a name too long on its path", t.path(long_name + "/game"), ENAMETOOLONG,
         t.path(long_name)},
        // A link in a loop of links: the look's ELOOP, where mkdir says EEXIST of the name.
        {"a link in a loop in its place", t.path("loop"), ELOOP, t.path("loop")},
        {"below a link in a loop", t.path("loop/game"), ELOOP, t.path("loop")},
        {"below links that loop through each other", t.path("ping/x/game"), ELOOP, t.path("ping")},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::string failed = "not set";
        EXPECT_EQ(host_make_folder(r.folder.c_str(), &failed), r.error) << std::strerror(r.error);
        EXPECT_EQ(failed, r.failed);
        struct stat st {};
        EXPECT_EQ(stat(r.folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode), r.error == 0);
        EXPECT_EQ(host_make_folder(r.folder.c_str(), nullptr), r.error) << "no name asked for";
    }
    struct stat st {};
    EXPECT_NE(lstat(t.path("nowhere").c_str(), &st), 0) << "a link's target is not made";
}

TEST_F(HostFiles, ReadGameFileAndRemove) {
    t.write("game/EMPTY.DAT", "");
    t.write("game/DATA.DAT", std::string("a\0b", 3));
    std::size_t size = 99;
    u8 *data = host_read_game_file("EMPTY.DAT", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    std::free(data);
    data = host_read_game_file("DATA.DAT", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), std::string("a\0b", 3));
    std::free(data);
    EXPECT_EQ(host_read_game_file("NONE.DAT", &size), nullptr);
    EXPECT_EQ(host_read_file(nullptr, &size), nullptr);

    EXPECT_EQ(host_remove_game_file("DATA.DAT"), 0);
    EXPECT_EQ(host_read_game_file("DATA.DAT", &size), nullptr);
    EXPECT_EQ(host_remove_game_file("DATA.DAT"), 0);
}

TEST_F(HostFiles, TempFileHoldsTheDataAndLeavesNoName) {
    const int before = entries_in(folder_set.custom);
    std::FILE *f = host_temp_file("PICTURE.PIK", "built bytes", 11);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "built bytes");
    EXPECT_EQ(entries_in(folder_set.custom), before);
    f = host_temp_file("EMPTY", "", 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(read_all(f), "");
}

TEST_F(HostFiles, TempFileFallbackLeavesPlantedFilesAlone) {
    // Without a temporary directory the file is made in the custom folder. A file or link
    // already standing under the old predictable name must be neither followed nor changed.
    t.write("game/custom/PICTURE.PIK.built", "planted");
    const int before = entries_in(folder_set.custom);
    std::FILE *f = host_temp_file_in_folder(folder_set.custom, "PICTURE.PIK");
    ASSERT_NE(f, nullptr);
    std::fputs("built", f);
    EXPECT_EQ(entries_in(folder_set.custom), before);
    EXPECT_EQ(read_all(f), "built");
    EXPECT_EQ(kestu_test::read_file(t.path("game/custom/PICTURE.PIK.built")), "planted");
    EXPECT_EQ(host_temp_file_in_folder(t.path("missing").c_str(), "X"), nullptr);
}

using kestu_test::file_size_limit;
using kestu_test::names_in;

// An output is found whole under its name or not at all: a write cut part-way, a rename that
// fails and a folder that is not there leave no file under the name but the old one (or none,
// when the caller wants an earlier run's gone), and never the temporary file.
TEST_F(HostFiles, AFileIsWrittenWholeOrNotAtAll) {
    const std::string data(13240, 'm'), earlier = "an earlier run's";
    struct row {
        const char *what;
        const char *name; // in the folder "out"
        bool earlier;     // an earlier run's file stands under the name
        bool taken;       // a folder with a file in it stands under the name
        rlim_t limit;     // the file-size limit (0: none)
        bool remove_old;
        int error;
        host_whole_step step;
        const char *left; // what the name holds after: "new", "earlier", "none", "folder"
    };
    const row rows[] = {
        {"written", "map.json", false, false, 0, false, 0, host_whole_step::none, "new"},
        {"replaces the earlier", "map.json", true, false, 0, true, 0, host_whole_step::none, "new"},
        {"cut at a block", "map.json", false, false, 8192, false, EFBIG, host_whole_step::write,
         "none"},
        {"cut, the earlier kept", "map.json", true, false, 4096, false, EFBIG,
         host_whole_step::write, "earlier"},
        {"cut, the earlier removed", "map.json", true, false, 4096, true, EFBIG,
         host_whole_step::write, "none"},
        {"cut at once", "map.json", true, false, 1, true, EFBIG, host_whole_step::write, "none"},
        {"a folder takes the name", "map.json", false, true, 0, true, EISDIR,
         host_whole_step::rename, "folder"},
        {"no such folder", "missing/map.json", false, false, 0, true, ENOENT, host_whole_step::open,
         "none"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(t.path("out"));
        const std::string out = t.make_folder("out");
        const std::string path = out + "/" + r.name;
        if (r.earlier) t.write(std::string("out/") + r.name, earlier);
        if (r.taken) t.write(std::string("out/") + r.name + "/kept", "x");
        const std::vector<std::string> before = names_in(out);
        host_whole_outcome outcome;
        outcome.step = host_whole_step::open; // what the write must set
        outcome.in_place = true;
        outcome.left = host_whole_left::cut;
        int error = 0;
        {
            file_size_limit limit(r.limit != 0 ? r.limit : RLIM_INFINITY);
            error = host_write_whole_file(
                path.c_str(), data.data(), data.size(),
                HOST_WHOLE_SYNC | (r.remove_old ? HOST_WHOLE_REMOVE_OLD : 0u), &outcome);
        }
        EXPECT_EQ(error, r.error) << std::strerror(error);
        EXPECT_EQ(outcome.step, r.step);
        EXPECT_FALSE(outcome.in_place);
        const std::string left = r.left;
        EXPECT_EQ(outcome.left, left == "new"       ? host_whole_left::whole
                                : left == "earlier" ? host_whole_left::earlier
                                : left == "folder"  ? host_whole_left::special
                                                    : host_whole_left::nothing);
        if (left == "new") {
            EXPECT_EQ(kestu_test::read_file(path), data);
        } else if (left == "earlier") {
            EXPECT_EQ(kestu_test::read_file(path), earlier);
        } else if (left == "folder") {
            EXPECT_EQ(kestu_test::read_file(path + "/kept"), "x");
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // Nothing else: no temporary file stays.
        std::vector<std::string> expected = before;
        if (left == "new" && !r.earlier) expected.push_back(r.name);
        if (left == "none" && r.earlier) expected.clear();
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(names_in(out), expected);
    }
}

// The temporary name lies beside the file, hidden, with the process's id, within the host's
// limit of a name; a device is written in place (no rename may take /dev/null), and a link to a
// file stays a link to the new file.
TEST_F(HostFiles, AWholeFileIsWrittenBesideItsNameOrInPlace) {
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    EXPECT_EQ(host_whole_file_temporary("out/map.json"), "out/.map.json." + pid + ".tmp");
    EXPECT_EQ(host_whole_file_temporary("map.json"), ".map.json." + pid + ".tmp");
    const std::string longest = host_whole_file_temporary("out/" + std::string(255, 'a'));
    EXPECT_EQ(longest.size(), 4u + 255u);
    EXPECT_EQ(longest.substr(longest.size() - pid.size() - 5), "." + pid + ".tmp");

    EXPECT_EQ(host_write_whole_file("/dev/null", "x", 1, HOST_WHOLE_REMOVE_OLD), 0);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const std::string out = t.make_folder("linked");
    t.write("linked/target.bmp", "old");
    std::filesystem::create_symlink(out + "/target.bmp", out + "/shot.bmp");
    EXPECT_EQ(host_write_whole_file((out + "/shot.bmp").c_str(), "new", 3, HOST_WHOLE_REMOVE_OLD),
              0);
    EXPECT_TRUE(std::filesystem::is_symlink(out + "/shot.bmp"));
    EXPECT_EQ(kestu_test::read_file(out + "/target.bmp"), "new");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"shot.bmp", "target.bmp"}));

    // The check before a long run: a folder that takes the file, none made; a folder under
    // the name, or no folder at all, refused with the end's reason.
    EXPECT_EQ(host_whole_file_check((out + "/results.json").c_str()), 0);
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"shot.bmp", "target.bmp"}));
    EXPECT_EQ(host_whole_file_check(out.c_str()), EISDIR);
    EXPECT_EQ(host_whole_file_check(t.path("missing/results.json").c_str()), ENOENT);
}

// A write's outcome as one line: what a child as nobody reports, and a table's column.
std::string outcome_said(int error, const host_whole_outcome &o) {
    static const char *const steps[] = {"none", "open",  "reserve", "write",
                                        "sync", "close", "rename"};
    static const char *const lefts[] = {"whole", "nothing", "earlier",
                                        "cut",   "special", "unconfirmed"};
    return std::string(error != 0 ? std::strerror(error) : "written") + ", step " +
           steps[static_cast<int>(o.step)] + (o.in_place ? ", in place" : ", renamed") + ", left " +
           lefts[static_cast<int>(o.left)];
}

// The outcome of writing text as the file at path, as a shot or the dump writes it.
std::string written_said(const std::string &path, const std::string &text) {
    host_whole_outcome outcome;
    const int error = host_write_whole_file(path.c_str(), text.data(), text.size(),
                                            HOST_WHOLE_REMOVE_OLD, &outcome);
    return outcome_said(error, outcome);
}

int busy_rename(const char *, const char *) {
    errno = EBUSY;
    return -1;
}

// A single file mounted in place (a container's mount of one file) refuses every rename onto
// its name ("Device or resource busy"): it is written in place, the same file with the new
// data, and no temporary file stays. A full disk that cuts the temporary file leaves the mounted
// file as it was.
TEST_F(HostFiles, AFileThatNoRenameCanReplaceIsWrittenInPlace) {
    const std::string out = t.make_folder("mounted");
    const std::string path = t.write("mounted/memory.bin", "the earlier dump");
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    host_writes_table busy = host_writes_default;
    busy.rename = busy_rename;
    as_found.set(host_writes, busy);
    const std::string data(13240, 'd'), again(13240, 'a');
    host_whole_outcome outcome;
    int error = host_write_whole_file(path.c_str(), data.data(), data.size(),
                                      HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
    EXPECT_EQ(outcome_said(error, outcome), "written, step none, in place, left whole");
    struct stat after {};
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(kestu_test::read_file(path) == data);
    EXPECT_EQ(names_in(out), std::vector<std::string>{"memory.bin"});
    {
        file_size_limit limit(4096);
        error = host_write_whole_file(path.c_str(), again.data(), again.size(), HOST_WHOLE_SYNC,
                                      &outcome);
    }
    EXPECT_EQ(outcome_said(error, outcome), "File too large, step write, renamed, left earlier");
    EXPECT_EQ(host_whole_last.left, host_whole_left::earlier);
    EXPECT_TRUE(kestu_test::read_file(path) == data);
    EXPECT_EQ(names_in(out), std::vector<std::string>{"memory.bin"});
}

// A replaced file keeps its permission bits, whatever the umask (a dump its user made private
// stays private), and a file with more than one name is written in place, so that every name
// shows the new data and the names stay one file.
TEST_F(HostFiles, AReplacedFileKeepsItsModeAndItsLinks) {
    const std::string out = t.make_folder("kept");
    for (const mode_t mode : {0600, 0664, 0444, 0755}) {
        SCOPED_TRACE(mode);
        const std::string path = t.write("kept/memory.bin", "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        EXPECT_EQ(written_said(path, "new"), "written, step none, renamed, left whole");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(kestu_test::read_file(path), "new");
    }

    const std::string path = t.write("kept/memory.bin", "old");
    const std::string other = out + "/copy.bin";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    EXPECT_EQ(written_said(path, "new"), "written, step none, in place, left whole");
    struct stat after {};
    ASSERT_EQ(stat(other.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(kestu_test::read_file(other), "new");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"copy.bin", "memory.bin"}));
}

// Where the folder takes no new name but the file is the user's to write, the file is written
// in place: the user's own file in another's folder (mode 755), another user's file that lets
// them write it (mode 666) in a sticky folder (mode 1777), whose rename the sticky bit refuses.
// Where the file does not open for writing either, nothing is written and the earlier file
// stays; a write in place that the file-size limit refuses leaves the earlier file whole, its
// new length being reserved before the first byte goes in; each outcome says which. The check
// before a long run agrees with the write. Run as the user nobody, since root's rights would
// let it write anywhere.
TEST_F(HostFiles, AFileIsWrittenInPlaceWhereItsFolderTakesNoNewName) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user than the owner";
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const std::string data(13240, 'n'), earlier = "an earlier run's";
    struct row {
        const char *what;
        mode_t folder_mode; // the folder is root's
        bool earlier;       // a file stands under the name
        bool users;         // it is nobody's (else root's)
        mode_t file_mode;
        rlim_t limit; // the file-size limit (0: none)
        const char *check;
        const char *said;
        const char *holds; // "new", "earlier", "none"
    };
    const row rows[] = {
        {"own file, another's folder", 0755, true, true, 0644, 0, "ok",
         "written, step none, in place, left whole", "new"},
        {"own file, another's folder, over the file-size limit", 0755, true, true, 0644, 4096, "ok",
         "File too large, step reserve, in place, left earlier", "earlier"},
        {"another's writable file, sticky folder", 01777, true, false, 0666, 0, "ok",
         "written, step none, in place, left whole", "new"},
        {"another's file, sticky folder", 01777, true, false, 0644, 0, "Permission denied",
         "Permission denied, step open, in place, left earlier", "earlier"},
        {"own file, sticky folder", 01777, true, true, 0640, 0, "ok",
         "written, step none, renamed, left whole", "new"},
        {"no file, another's folder", 0755, false, false, 0, 0, "Permission denied",
         "Permission denied, step open, renamed, left nothing", "none"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(t.path("f"));
        const std::string folder = t.make_folder("f");
        const std::string path = folder + "/memory.bin";
        ASSERT_EQ(chmod(folder.c_str(), r.folder_mode), 0);
        if (r.earlier) {
            t.write("f/memory.bin", earlier);
            ASSERT_TRUE(kestu_test::file_owned(path, r.users, r.file_mode));
        }
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            const int check = host_whole_file_check(path.c_str());
            host_whole_outcome outcome;
            int error = 0;
            {
                file_size_limit limit(r.limit != 0 ? r.limit : RLIM_INFINITY);
                error = host_write_whole_file(path.c_str(), data.data(), data.size(),
                                              HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
            }
            std::fprintf(stderr, "%s\n%s", check != 0 ? std::strerror(check) : "ok",
                         outcome_said(error, outcome).c_str());
            return 0;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        EXPECT_EQ(result.err, std::string(r.check) + "\n" + r.said);
        const std::string holds = r.holds;
        if (holds == "none") {
            EXPECT_EQ(names_in(folder), std::vector<std::string>{});
            continue;
        }
        const std::string now = kestu_test::read_file(path);
        EXPECT_EQ(now, holds == "new" ? data : earlier);
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, r.file_mode);
        EXPECT_EQ(names_in(folder), std::vector<std::string>{"memory.bin"}) << "no temporary file";
    }
    ASSERT_EQ(chmod(t.path("f").c_str(), 0755), 0);
}

// A write that fails after this many bytes (an I/O error part-way), while write_budget is not
// negative.
long write_budget = -1;
ssize_t budgeted_write(int fd, const void *data, std::size_t length) {
    if (write_budget >= 0) {
        if (write_budget == 0) {
            errno = EIO;
            return -1;
        }
        length = std::min(length, static_cast<std::size_t>(write_budget));
        write_budget -= static_cast<long>(length);
    }
    return host_writes_default.write(fd, data, length);
}

// A file with a second name is written in place, and the earlier data stays whole under both
// names until the new data can take its place: its new length is reserved first, so that a
// file-size limit (or a full disk) fails before a byte goes in. A shorter file leaves nothing
// of the longer earlier one. Where the data is cut after all (an I/O error part-way), the line
// says so of every name, and the name is kept, as its other name holds the cut file too; where
// nothing was written, the name keeps the earlier file, HOST_WHOLE_REMOVE_OLD or not.
TEST_F(HostFiles, AWriteInPlaceLeavesTheEarlierDataWholeUntilTheNewCanTakeItsPlace) {
    struct row {
        const char *what;
        std::size_t earlier, now; // the sizes of the earlier and the new data
        rlim_t limit;             // the file-size limit (0: none)
        long budget;              // the bytes written before an I/O error (-1: none)
        bool remove_old;
        const char *said;
        const char *holds; // under the name: "new", "earlier", "cut", "none"
        const char *other; // under the other name
    };
    const row rows[] = {
        {"longer, over the file-size limit", 4096, 13240, 8192, -1, false,
         "File too large; the file left by an earlier run stays", "earlier", "earlier"},
        {"longer, over the limit, the name kept", 4096, 13240, 8192, -1, true,
         "File too large; the file left by an earlier run stays", "earlier", "earlier"},
        {"longer", 4096, 13240, 0, -1, true, "written", "new", "new"},
        {"shorter over longer", 2 << 20, 1 << 20, 0, -1, true, "written", "new", "new"},
        {"an I/O error part-way", 13240, 13240, 0, 4096, true,
         "Input/output error; the file under its name is cut, written in place part-way (and "
         "so under its 1 other name)",
         "cut", "cut"},
    };
    host_writes_table budgeted = host_writes_default;
    budgeted.write = budgeted_write;
    as_found.set(host_writes, budgeted);
    as_found.set(write_budget, -1L);
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(t.path("linked"));
        const std::string out = t.make_folder("linked");
        const std::string earlier(r.earlier, 'e'), data(r.now, 'n');
        const std::string path = t.write("linked/memory.bin", earlier);
        const std::string other = out + "/keep.bin";
        ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        host_whole_outcome outcome;
        int error = 0;
        write_budget = r.budget;
        {
            file_size_limit limit(r.limit != 0 ? r.limit : RLIM_INFINITY);
            error = host_write_whole_file(path.c_str(), data.data(), data.size(),
                                          r.remove_old ? HOST_WHOLE_REMOVE_OLD : 0u, &outcome);
        }
        write_budget = -1;
        EXPECT_EQ(error != 0 ? host_whole_said(error, outcome, "run") : "written", r.said);
        EXPECT_TRUE(outcome.in_place);
        const std::string cut = data.substr(0, 4096) + earlier.substr(4096);
        const auto expected = [&](const std::string &holds) {
            return holds == "new" ? data : holds == "cut" ? cut : earlier;
        };
        if (std::string(r.holds) == "none") {
            EXPECT_FALSE(std::filesystem::exists(path));
        } else {
            EXPECT_TRUE(kestu_test::read_file(path) == expected(r.holds));
        }
        EXPECT_TRUE(kestu_test::read_file(other) == expected(r.other));
        std::vector<std::string> names = {"keep.bin"};
        if (std::string(r.holds) != "none") names.push_back("memory.bin");
        EXPECT_EQ(names_in(out), names) << "no temporary file";
    }
}

// The reservation's reason while reserve_error is not 0, else the host's own.
int reserve_error = 0;
int failing_reserve(int fd, off_t offset, off_t length) {
    if (reserve_error == 0) return host_writes_default.reserve(fd, offset, length);
    errno = reserve_error;
    return -1;
}

// The C library's stand-in for a reservation, on a file system without one of its own: it reads a
// byte of each block that the file has, so as to write no zero over data, and writes a zero byte
// where the new length ends. Counted in stand_in_reservations when it reserves.
int stand_in_reservations = 0;
int stand_in_reserve(int fd, off_t offset, off_t length) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return -1;
    const off_t block = st.st_blksize > 0 ? st.st_blksize : 4096, end = offset + length;
    char byte = 0;
    for (off_t at = offset + (length - 1) % block; at < end; at += block) {
        if (at < st.st_size && pread(fd, &byte, 1, at) < 0) return -1;
    }
    if (end > st.st_size && pwrite(fd, "", 1, end - 1) != 1) return -1;
    ++stand_in_reservations;
    return 0;
}

// The two kinds of file written in place, where a write that never began must leave the file as
// it was: one with a second name, keep.bin (whose name HOST_WHOLE_REMOVE_OLD could remove), and
// one mounted in place (no rename takes its name). The earlier file is written under the name.
struct in_place_file {
    bool linked;
    std::string path, other;
    in_place_file(kestu_test::temp_folder &t, bool linked_, const std::string &earlier)
        : linked(linked_) {
        std::filesystem::remove_all(t.path("place"));
        const std::string out = t.make_folder("place");
        path = t.write("place/memory.bin", earlier);
        other = out + "/keep.bin";
        if (linked) {
            EXPECT_EQ(link(path.c_str(), other.c_str()), 0);
        }
    }
    std::vector<std::string> names() const {
        return linked ? std::vector<std::string>{"keep.bin", "memory.bin"}
                      : std::vector<std::string>{"memory.bin"};
    }
};

// A host that cannot reserve the new length says so in more than one way: a file system without
// a reservation of its own, where the C library's stand-in reads a byte of each block and fails
// on the file opened only for writing (EBADF), or one that answers that it has none (EOPNOTSUPP,
// ENOSYS, EINVAL). The file is then written in place unreserved, as every write was before the
// reservation: whole, under every name, and without a line.
TEST_F(HostFiles, AFileIsWrittenInPlaceUnreservedWhereTheHostCannotReserve) {
    host_writes_table writes = host_writes_default;
    writes.reserve = failing_reserve;
    as_found.set(host_writes, writes);
    as_found.set(reserve_error, 0);
    const std::string earlier(4096, 'e'), data(13240, 'n');
    for (const bool linked : {true, false}) {
        for (const int error : {EBADF, EOPNOTSUPP, ENOSYS, EINVAL}) {
            SCOPED_TRACE(std::string(linked ? "a second name, " : "mounted, ") +
                         std::strerror(error));
            const in_place_file file(t, linked, earlier);
            host_writes.rename = linked ? host_writes_default.rename : busy_rename;
            reserve_error = error;
            host_whole_outcome outcome;
            const int written =
                host_write_whole_file(file.path.c_str(), data.data(), data.size(),
                                      HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
            reserve_error = 0;
            EXPECT_EQ(outcome_said(written, outcome), "written, step none, in place, left whole");
            EXPECT_TRUE(kestu_test::read_file(file.path) == data);
            if (linked) {
                EXPECT_TRUE(kestu_test::read_file(file.other) == data);
            }
            EXPECT_EQ(names_in(t.path("place")), file.names()) << "no temporary file";
        }
    }

    // The stand-in reads the file: one the user may read is opened for reading too, and the
    // stand-in reserves its new length; one they may only write (mode 200, as nobody) fails it,
    // and is written unreserved. Run as nobody, since root may read any file.
    host_writes.rename = host_writes_default.rename;
    host_writes.reserve = stand_in_reserve;
    as_found.set(stand_in_reservations, 0);
    for (const bool readable : {true, false}) {
        SCOPED_TRACE(readable ? "readable" : "write-only");
        ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
        const in_place_file file(t, true, earlier);
        ASSERT_TRUE(kestu_test::file_owned(file.path, true, readable ? 0644 : 0200));
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            stand_in_reservations = 0;
            host_whole_outcome outcome;
            const int error =
                host_write_whole_file(file.path.c_str(), data.data(), data.size(),
                                      HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
            std::fprintf(stderr, "%s, reserved %d", outcome_said(error, outcome).c_str(),
                         stand_in_reservations);
            return 0;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        EXPECT_EQ(result.err, std::string("written, step none, in place, left whole, reserved ") +
                                  (readable ? "1" : "0"));
        EXPECT_TRUE(kestu_test::read_file(file.path) == data);
        EXPECT_TRUE(kestu_test::read_file(file.other) == data);
        EXPECT_EQ(names_in(t.path("place")), file.names()) << "no temporary file";
    }
}

// A write in place that failed before its first byte changed the file leaves the earlier file as
// it was, under every name, this one too (HOST_WHOLE_REMOVE_OLD removes an earlier run's file
// only where a failed write could leave it to be taken for this one's), and the line says that
// it stays: a reservation refused for want of room, by the file-size limit or by an I/O error,
// and a quit that ends the wait for another program's lock.
TEST_F(HostFiles, AWriteInPlaceThatNeverBeganLeavesTheEarlierFileUnderEveryName) {
    host_writes_table writes = host_writes_default;
    writes.reserve = failing_reserve;
    as_found.set(host_writes, writes);
    as_found.set(reserve_error, 0);
    as_found.keep(host_quit_signals);
    struct row {
        const char *what;
        int reserve_error; // 0: the host's own reservation
        bool locked;       // another program holds the file's lock, and a quit came
        const char *said;
        host_whole_step step;
    };
    const row rows[] = {
        {"a full disk", ENOSPC, false,
         "No space left on device; the file left by an earlier run stays",
         host_whole_step::reserve},
        {"the file-size limit", EFBIG, false,
         "File too large; the file left by an earlier run stays", host_whole_step::reserve},
        {"an I/O error", EIO, false, "Input/output error; the file left by an earlier run stays",
         host_whole_step::reserve},
        {"a quit while another program holds the lock", 0, true,
         "a quit signal stopped the write; the file left by an earlier run stays",
         host_whole_step::open},
    };
    const std::string earlier(4096, 'e'), data(13240, 'n');
    for (const bool linked : {true, false}) {
        for (const row &r : rows) {
            SCOPED_TRACE(std::string(linked ? "a second name, " : "mounted, ") + r.what);
            const in_place_file file(t, linked, earlier);
            host_writes.rename = linked ? host_writes_default.rename : busy_rename;
            const int held = r.locked ? open(file.path.c_str(), O_RDONLY) : -1;
            if (r.locked) {
                ASSERT_EQ(flock(held, LOCK_EX), 0);
            }
            // A quit that came before the write began: it gives up its wait after a moment.
            host_quit_signals = r.locked ? 1 : 0;
            reserve_error = r.reserve_error;
            host_whole_outcome outcome;
            const int error =
                host_write_whole_file(file.path.c_str(), data.data(), data.size(),
                                      HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
            reserve_error = 0;
            host_quit_signals = 0;
            if (held >= 0) close(held);
            EXPECT_EQ(host_whole_said(error, outcome, "run"), r.said);
            EXPECT_EQ(outcome.step, r.step);
            EXPECT_TRUE(outcome.in_place);
            EXPECT_EQ(outcome.left, host_whole_left::earlier);
            EXPECT_TRUE(kestu_test::read_file(file.path) == earlier) << "the name lost its file";
            if (linked) {
                EXPECT_TRUE(kestu_test::read_file(file.other) == earlier);
            }
            EXPECT_EQ(names_in(t.path("place")), file.names()) << "no temporary file";
        }
    }
}

// A file with other names that the user may not write, in a folder they may write, is replaced
// under its name by the rename, as a file with one name is; its other name keeps the earlier
// data. Run as nobody (root only).
TEST_F(HostFiles, AFileWithOtherNamesThatTheUserMayNotWriteIsReplacedByTheRename) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user than the owner";
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const std::string out = t.make_folder("open");
    ASSERT_EQ(chmod(out.c_str(), 0777), 0);
    const std::string path = t.write("open/memory.bin", "an earlier run's");
    const std::string other = out + "/keep.bin";
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    ASSERT_TRUE(kestu_test::file_owned(path, false, 0644));
    const std::string data(13240, 'n');
    const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
        host_whole_outcome outcome;
        const int error = host_write_whole_file(path.c_str(), data.data(), data.size(),
                                                HOST_WHOLE_REMOVE_OLD, &outcome);
        std::fputs(outcome_said(error, outcome).c_str(), stderr);
        return 0;
    });
    ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
    EXPECT_EQ(result.err, "written, step none, renamed, left whole");
    EXPECT_TRUE(kestu_test::read_file(path) == data);
    EXPECT_EQ(kestu_test::read_file(other), "an earlier run's");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"keep.bin", "memory.bin"}));
}

// Runs a write of data over path in a thread of its own; done tells when it has returned.
struct writer_thread {
    std::atomic<bool> done{false};
    int error = 0;
    host_whole_outcome outcome;
    std::thread thread;
    writer_thread(const std::string &path, const std::string &data)
        : thread([this, path, &data] {
              error = host_write_whole_file(path.c_str(), data.data(), data.size(), 0, &outcome);
              done = true;
          }) {}
    ~writer_thread() {
        if (!thread.joinable()) return;
        // A test that failed before its join: a quit ends a write that waits.
        if (!done) host_quit_signals = host_quit_signals + 1;
        thread.join();
    }
    void join() { thread.join(); }
};

// Waits (a minute at the most) until the FIFO's reader end fd has data to read. Between two
// writers the FIFO has none, and says so (POLLHUP) at once until the next one opens it.
bool fifo_has_data(int fd) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) == 1 && (p.revents & POLLIN)) return true;
        if (p.revents & POLLHUP) std::this_thread::yield();
    }
    return false;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A write in place holds the file's lock: while another program holds it (here another open of
// the file), the write waits, and then writes its data whole after the other's; a quit signal
// ends the wait with the earlier data whole. Two writers at once leave one writer's file whole.
TEST_F(HostFiles, TwoWritersInPlaceTakeTurnsUnderTheFilesLock) {
    const std::string out = t.make_folder("shared");
    const std::string path = t.write("shared/map.json", "an earlier run's");
    ASSERT_EQ(link(path.c_str(), (out + "/keep.json").c_str()), 0);
    const std::string data(1 << 20, 'a'), others(2 << 20, 'b');
    as_found.keep(host_quit_signals);
    host_quit_signals = 0;

    int held = open(path.c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        writer_thread writer(path, data);
        // No event tells that the writer waits: a writer that took no lock would have written
        // its megabyte well within this time, and the file would show it.
        sleep_ms(300);
        EXPECT_FALSE(writer.done) << "the write did not wait for the lock";
        EXPECT_EQ(kestu_test::read_file(path), "an earlier run's");
        // The other program's write ends, then its lock goes.
        ASSERT_EQ(pwrite(held, others.data(), others.size(), 0),
                  static_cast<ssize_t>(others.size()));
        close(held);
        writer.join();
        EXPECT_EQ(outcome_said(writer.error, writer.outcome),
                  "written, step none, in place, left whole");
        EXPECT_TRUE(kestu_test::read_file(path) == data);
    }

    held = open(path.c_str(), O_RDWR);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        // Come before the write looks at the count or after: either way it gives up.
        writer_thread writer(path, others);
        host_quit_signals = host_quit_signals + 1;
        writer.join();
        EXPECT_EQ(host_whole_said(writer.error, writer.outcome, "run"),
                  "a quit signal stopped the write; the file left by an earlier run stays");
        EXPECT_TRUE(kestu_test::read_file(path) == data);
    }
    close(held);

    for (int round = 0; round < 10; ++round) {
        writer_thread first(path, data), second(path, others);
        first.join();
        second.join();
        ASSERT_EQ(first.error, 0);
        ASSERT_EQ(second.error, 0);
        const std::string now = kestu_test::read_file(path);
        ASSERT_TRUE(now == data || now == others) << "a mixed file of " << now.size() << " bytes";
    }
}

// A FIFO under the name is never waited on: with no program reading it the write fails at once,
// said in one line; one with a reader is written; one whose reader never reads is waited on
// only until a quit signal comes, or, after a quit that came before, for a moment. The FIFO
// stays.
TEST_F(HostFiles, AFifoUnderTheNameIsNeverWaitedOnForEver) {
    const std::string fifo = t.path("memory.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string data(1 << 20, 'd');
    as_found.keep(host_quit_signals);
    host_quit_signals = 0;
    host_whole_outcome outcome;
    int error = host_write_whole_file(fifo.c_str(), data.data(), data.size(),
                                      HOST_WHOLE_REMOVE_OLD | HOST_WHOLE_SYNC, &outcome);
    EXPECT_EQ(host_whole_said(error, outcome, "run"), "no program reads the FIFO");
    EXPECT_EQ(outcome.left, host_whole_left::special);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));

    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        writer_thread writer(fifo, data);
        std::string read_back;
        char buffer[65536];
        while (read_back.size() < data.size() && fifo_has_data(reader)) {
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n == 0) break; // the writer is gone
            if (n > 0) read_back.append(buffer, static_cast<std::size_t>(n));
        }
        writer.join();
        EXPECT_EQ(outcome_said(writer.error, writer.outcome),
                  "written, step none, in place, left whole");
        EXPECT_TRUE(read_back == data) << read_back.size() << " bytes read";
    }
    {
        writer_thread writer(fifo, data);
        ASSERT_TRUE(fifo_has_data(reader)) << "the write did not begin";
        EXPECT_FALSE(writer.done) << "a FIFO that holds 64 KB took the whole megabyte";
        host_quit_signals = host_quit_signals + 1;
        writer.join();
        EXPECT_EQ(host_whole_said(writer.error, writer.outcome, "run"),
                  "a quit signal stopped the write");
    }
    {
        // A quit came before the write began (the dump that the program writes as it ends for
        // it): the write gives up once the FIFO has taken nothing for a while.
        char buffer[65536];
        while (read(reader, buffer, sizeof buffer) > 0) {
        }
        writer_thread writer(fifo, data);
        writer.join();
        EXPECT_EQ(host_whole_said(writer.error, writer.outcome, "run"),
                  "a quit signal stopped the write");
    }
    close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

// Each quit signal ends a write that waits on a FIFO whose reader never reads: the signal's
// handler, as the programs install it, is what the wait looks for.
TEST_F(HostFiles, EveryQuitSignalEndsAWriteThatWaits) {
    const std::string fifo = t.path("shot.bmp");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            kestu_test::child_as_a_shell_starts_it();
            host_quit_signals = 0;
            input_catch_quit_signals();
            const std::string data(1 << 20, 's');
            host_whole_outcome outcome;
            const int error =
                host_write_whole_file(fifo.c_str(), data.data(), data.size(), 0, &outcome);
            _exit(error == EINTR ? 0 : 1);
        }
        // The child waits once the FIFO is full.
        ASSERT_TRUE(fifo_has_data(reader)) << "the write did not begin";
        kill(pid, sig);
        EXPECT_EQ(kestu_test::child_ended(pid), 0);
        close(reader);
    }
}

int failing_sync(int) {
    errno = EIO;
    return -1;
}
int failing_unlink(const char *) {
    errno = EBUSY;
    return -1;
}

// After a flush that fails, the temporary file that cannot be removed either is named in the
// line, as it stays beside the name (the check before a long run too, which then fails); a rename
// that fails with an I/O error is said, and does not fall back to a write in place (that is for a
// name the folder refuses), while a busy mount point's does.
TEST_F(HostFiles, AFailureSaysWhatItLeavesAndFallsBackOnlyWhereTheFolderRefusesTheName) {
    const std::string out = t.make_folder("faults");
    const std::string path = t.write("faults/memory.bin", "an earlier run's");
    const std::string data(13240, 'n');
    const std::string temporary = host_whole_file_temporary(path);

    host_writes_table faulty = host_writes_default;
    faulty.sync = failing_sync;
    faulty.unlink = failing_unlink;
    as_found.set(host_writes, faulty);
    host_whole_outcome outcome;
    int error =
        host_write_whole_file(path.c_str(), data.data(), data.size(), HOST_WHOLE_SYNC, &outcome);
    EXPECT_EQ(host_whole_said(error, outcome, "run"),
              "Input/output error; the file left by an earlier run stays; its temporary file " +
                  temporary + " could not be removed (Device or resource busy) and stays");
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"." + std::string("memory.bin.") +
                                                           std::to_string(getpid()) + ".tmp",
                                                       "memory.bin"}));
    std::filesystem::remove(temporary);
    // The check before a long run, whose temporary file cannot be removed either: it fails, and
    // names the file that stays.
    const std::string free_name = out + "/results.json";
    host_whole_outcome checked;
    EXPECT_EQ(host_whole_file_check(free_name.c_str(), &checked), EBUSY);
    EXPECT_EQ(host_whole_said(EBUSY, checked, "run"),
              "Device or resource busy; its temporary file " +
                  host_whole_file_temporary(free_name) +
                  " could not be removed (Device or resource busy) and stays");
    EXPECT_TRUE(std::filesystem::exists(host_whole_file_temporary(free_name)));
    std::filesystem::remove(host_whole_file_temporary(free_name));

    struct row {
        int rename_error;
        const char *said;
    };
    const row rows[] = {
        {EIO, "Input/output error, step rename, renamed, left earlier"},
        {EBUSY, "written, step none, in place, left whole"},
        {EXDEV, "written, step none, in place, left whole"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::strerror(r.rename_error));
        t.write("faults/memory.bin", "an earlier run's");
        static int rename_error = 0;
        rename_error = r.rename_error;
        faulty = host_writes_default;
        faulty.rename = [](const char *, const char *) {
            errno = rename_error;
            return -1;
        };
        host_writes = faulty;
        error = host_write_whole_file(path.c_str(), data.data(), data.size(), 0, &outcome);
        EXPECT_EQ(outcome_said(error, outcome), r.said);
        EXPECT_EQ(kestu_test::read_file(path) == data, error == 0);
        EXPECT_EQ(names_in(out), std::vector<std::string>{"memory.bin"});
    }
}

// A replaced file keeps its owner and group where the program may give them: root's run over a
// user's private file leaves it the user's, to read as before. Root only.
TEST_F(HostFiles, AReplacedFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
    t.make_folder("owned");
    const std::string path = t.write("owned/memory.bin", "the user's earlier dump");
    ASSERT_EQ(chown(path.c_str(), kestu_test::NOBODY_ID, kestu_test::NOBODY_ID), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    EXPECT_EQ(written_said(path, "new"), "written, step none, renamed, left whole");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kestu_test::NOBODY_ID);
    EXPECT_EQ(st.st_gid, kestu_test::NOBODY_ID);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(kestu_test::read_file(path), "new");
}

// A temporary file that a run whose process is gone left (killed between the file's making and
// its rename) is removed; a live process's is not, nor another name's, nor a name that only
// looks alike.
TEST_F(HostFiles, AGoneProcesssTemporaryFileIsRemoved) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    const std::string out = t.make_folder("out");
    const auto temporary = [](const char *name, const std::string &pid) {
        return std::string(".") + name + "." + pid + ".tmp";
    };
    const std::string dead = std::to_string(gone);
    const std::vector<std::string> kept = {
        temporary("results.json", std::to_string(getppid())),
        temporary("results.json", std::to_string(getpid())),
        temporary("map.json", dead),
        temporary("results.json", "x" + dead),
        "results.json",
    };
    for (const std::string &name : kept) t.write("out/" + name, "x");
    t.write("out/" + temporary("results.json", dead), "a killed run's");
    EXPECT_EQ(host_whole_file_remove_stale(out + "/results.json"), 1);
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(out), expected);

    // A write of the name (a shot, the dump) removes them too.
    t.write("out/" + temporary("map.json", dead), "a killed run's");
    EXPECT_EQ(written_said(out + "/map.json", "new"), "written, step none, renamed, left whole");
    std::erase(expected, temporary("map.json", dead));
    expected.push_back("map.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(out), expected);

    // Another user's live process answers the look with EPERM: its file stays. Run as nobody,
    // over this test's own (root's) process.
    if (geteuid() != 0) return;
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const std::string shared = t.make_folder("shared");
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string live = temporary("results.json", std::to_string(getpid()));
    t.write("shared/" + live, "a live run's of another user");
    const kestu_test::run_result result = kestu_test::run_as_nobody(
        [&] { return host_whole_file_remove_stale(shared + "/results.json"); });
    ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(names_in(shared), std::vector<std::string>{live});
}

TEST_F(HostFiles, RemoteListMarksFilesStillToArrive) {
    t.write("game/music/remote.txt", "# TRACK02.OGG is commented\nTRACK01.OGG 12345\n"
                                     "  TRACK03.OGG\n#TRACK02.OGG\n");
    t.write("game/music/HERE.OGG", "x");
    const std::string music = t.path("game/music/");
    EXPECT_EQ(host_file_available((music + "HERE.OGG").c_str()), 1);
    EXPECT_EQ(host_file_available((music + "TRACK01.OGG").c_str()), 0);
    EXPECT_EQ(host_file_available((music + "TRACK03.OGG").c_str()), 0);
    EXPECT_EQ(host_file_available((music + "TRACK02.OGG").c_str()), -1);
    EXPECT_EQ(host_file_available((music + "track01.ogg").c_str()), -1);
    EXPECT_EQ(host_file_available(t.path("game/NOLIST.OGG").c_str()), -1);
    EXPECT_EQ(host_file_available("no-folder-part.ogg"), -1);
}

TEST_F(HostFiles, NotClassicServesOnlySavedGamesFromTheGameFolder) {
    t.write("game/GAME.SAV", "save");
    t.write("game/COLONY01.TMP", "a save being written");
    t.write("game/HALLFAME.BAK", "the hall set aside by its write");
    t.write("game/TERRAIN.DAT", "terrain");
    // The setting is read once per process: a fresh process, not a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("KESTU_CLASSIC", "0", 1);
            char path[HOST_PATH_SIZE];
            // A save renames its temporary file into the slot: the rename must find it.
            const bool save =
                host_game_path("GAME.SAV", path) == 1 && host_game_path("COLONY01.TMP", path) == 1;
            // The hall's write sets the old file aside: its removal must find it.
            const bool hall = host_game_path("hallfame.dat", path) == 0 && // allowed, not there
                              host_game_path("HALLFAME.BAK", path) == 1;
            const bool other = host_game_path("TERRAIN.DAT", path) == 0;
            std::exit(save && hall && other ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A folder last changed long ago is read once; its index then answers every look-up until an
// entry is added, removed or renamed. A folder changed just now is read at each look-up.
TEST_F(HostFiles, FolderIndexIsReadAgainOnlyWhenTheFolderChanges) {
    t.write("game/Terrain.dat", "t");
    const auto age_folder = [&] {
        const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, folder_set.game, long_ago, 0), 0);
        ASSERT_EQ(utimensat(AT_FDCWD, folder_set.custom, long_ago, 0), 0);
    };
    age_folder();
    hold_clock();
    char path[HOST_PATH_SIZE];
    ASSERT_EQ(host_find_file(folder_set.game, "TERRAIN.DAT", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("game/Terrain.dat"));
    EXPECT_EQ(read_all(host_fopen("TERRAIN.DAT", "rb")), "t"); // reads the custom folder too
    const host_file_counters before = host_file_count;
    for (const char *name : {"TERRAIN.DAT", "Terrain.dat", "MISSING.DAT"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host_find_file(folder_set.game, name, path, sizeof path),
                  std::strcmp(name, "MISSING.DAT") != 0);
    }
    EXPECT_EQ(host_file_count.opens, before.opens) << "answered from the index";
    EXPECT_EQ(host_file_count.lookups, before.lookups + 3);

    // Served from the index, a file of the game folder costs one host open.
    EXPECT_EQ(read_all(host_fopen("TERRAIN.DAT", "rb")), "t");
    EXPECT_EQ(host_file_count.opens, before.opens + 1);

    t.write("game/missing.dat", "m"); // the folder's time changes
    interval_passes();
    EXPECT_EQ(host_find_file(folder_set.game, "MISSING.DAT", path, sizeof path), 1);
    EXPECT_EQ(std::string(path), t.path("game/missing.dat"));
    ASSERT_EQ(std::rename(t.path("game/Terrain.dat").c_str(), t.path("game/OTHER.DAT").c_str()), 0);
    age_folder();
    interval_passes();
    EXPECT_EQ(host_find_file(folder_set.game, "TERRAIN.DAT", path, sizeof path), 0);
    EXPECT_EQ(host_find_file(folder_set.game, "other.dat", path, sizeof path), 1);
    ASSERT_EQ(std::remove(t.path("game/OTHER.DAT").c_str()), 0);
    age_folder();
    interval_passes();
    EXPECT_EQ(host_find_file(folder_set.game, "OTHER.DAT", path, sizeof path), 0);

    // Changed just now (here: stamped ahead of the clock): not trusted, read at each look-up.
    t.write("game/fresh.dat", "f");
    timespec ahead[2] = {};
    clock_gettime(CLOCK_REALTIME, &ahead[1]);
    ahead[1].tv_sec += 10;
    ahead[0] = ahead[1];
    ASSERT_EQ(utimensat(AT_FDCWD, folder_set.game, ahead, 0), 0);
    interval_passes();
    const unsigned long long reads = host_file_count.folder_reads;
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(host_find_file(folder_set.game, "FRESH.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_file_count.folder_reads, reads + 2);
}

// A file written by another program, which the host file layer is not told about.
void write_outside(const std::string &path, const char *bytes) {
    const std::string folder = path.substr(0, path.rfind('/'));
    mkdir(folder.c_str(), 0777);
    std::FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs(bytes, f);
    std::fclose(f);
}

// A folder's index, and a folder found missing, stand for the trust interval without asking the
// host: another program's change is seen after it, the program's own writes at once.
TEST_F(HostFiles, AFoldersIndexStandsForTheTrustInterval) {
    t.write("game/Terrain.dat", "t");
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder_set.game, long_ago, 0), 0);
    hold_clock();
    const std::string later = t.path("later");
    char path[HOST_PATH_SIZE];
    ASSERT_EQ(host_find_file(folder_set.game, "TERRAIN.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_find_file(later.c_str(), "A.DAT", path, sizeof path), 0);
    const host_file_counters before = host_file_count;
    write_outside(t.path("game/outside.dat"), "o");
    write_outside(t.path("later/a.dat"), "a");
    held_ns += FOLDER_TRUST_NS - 1;
    EXPECT_EQ(host_find_file(folder_set.game, "TERRAIN.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_find_file(folder_set.game, "OUTSIDE.DAT", path, sizeof path), 0);
    EXPECT_EQ(host_find_file(later.c_str(), "A.DAT", path, sizeof path), 0);
    EXPECT_EQ(host_file_count.folder_checks, before.folder_checks) << "nothing asked of the host";
    interval_passes();
    EXPECT_EQ(host_find_file(folder_set.game, "OUTSIDE.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_find_file(later.c_str(), "A.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_file_count.folder_checks, before.folder_checks + 2);

    // The program's own writes are seen at once: a file made and one removed.
    std::FILE *f = host_fopen("MADE.DAT", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(host_find_file(folder_set.game, "MADE.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_remove_game_file("OUTSIDE.DAT"), 0);
    EXPECT_EQ(host_find_file(folder_set.game, "OUTSIDE.DAT", path, sizeof path), 0);
    // A removal by a part of the program that notes it (the DOS layer's delete and rename).
    ASSERT_EQ(std::remove(t.path("game/MADE.DAT").c_str()), 0);
    host_files_written();
    EXPECT_EQ(host_find_file(folder_set.game, "MADE.DAT", path, sizeof path), 0);
}

// On the host's own clock: a file another program adds to a folder already indexed, and a
// folder it makes after it was found missing, are found once the interval has passed.
TEST_F(HostFiles, AnotherProgramsChangeIsSeenWithinTheInterval) {
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, folder_set.game, long_ago, 0), 0);
    const std::string later = t.path("later2");
    char path[HOST_PATH_SIZE];
    EXPECT_EQ(host_find_file(folder_set.game, "NEW.DAT", path, sizeof path), 0);
    EXPECT_EQ(host_find_file(later.c_str(), "B.DAT", path, sizeof path), 0);
    ASSERT_EQ(std::system(("touch " + t.path("game/new.dat") + " && mkdir " + later + " && touch " +
                           later + "/b.dat")
                              .c_str()),
              0);
    timespec pause{0, FOLDER_TRUST_NS};
    while (nanosleep(&pause, &pause) != 0) {
    }
    EXPECT_EQ(host_find_file(folder_set.game, "NEW.DAT", path, sizeof path), 1);
    EXPECT_EQ(host_find_file(later.c_str(), "B.DAT", path, sizeof path), 1);
}

// A folder's names as its index lists them, "." and ".." left out.
TEST_F(HostFiles, FolderNamesListTheEntries) {
    t.write("game/b.png", "");
    t.write("game/a.png", "");
    std::vector<std::string> names;
    ASSERT_EQ(host_folder_names(folder_set.game, &names), 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "b.png", "custom"}));
    EXPECT_EQ(host_folder_names(t.path("game/a.png").c_str(), &names), 0) << "not a folder";
    EXPECT_TRUE(names.empty());
}

} // namespace
