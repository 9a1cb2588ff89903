// Start-up decisions of main: the arguments, the folder searches and the window settings.
#include "as_nobody.h"
#include "process_state.h"
#include "settings.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kestu_test::temp_folder;

// The folder search records what named the game folder, for the lines about it: put back as
// found.
class folder_naming : public ::testing::Test {
  protected:
    kestu_test::kept_values as_found;
    folder_naming() { as_found.keep(game_folder_named_by); }
};
using StartupArguments = folder_naming;
using StartupGameFolder = folder_naming;

std::string game_folder(std::vector<std::string> args, const std::string &base) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    char out[1024];
    EXPECT_EQ(startup_find_game_folder(static_cast<int>(argv.size()), argv.data(), base.c_str(),
                                       "OSTRELL.EXE", "ostrell.exe", out, sizeof out),
              0);
    return out;
}

TEST_F(StartupArguments, SettingsAfterTheGameFolderGoIntoTheEnvironment) {
    unsetenv("KESTU_VERIFY");
    std::string args[] = {"kestu", "/games/norvast", "KESTU_VERIFY=all", "KESTU_NOEQUALS",
                          "OTHER=1"};
    char *argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), args[4].data()};
    startup_apply_arguments(5, argv);
    ASSERT_NE(std::getenv("KESTU_VERIFY"), nullptr);
    EXPECT_STREQ(std::getenv("KESTU_VERIFY"), "all");
    EXPECT_EQ(std::getenv("KESTU_NOEQUALS"), nullptr);
    EXPECT_EQ(std::getenv("OTHER"), nullptr);
    unsetenv("KESTU_VERIFY");
}

TEST_F(StartupArguments, TheFirstArgumentIsAlwaysTheGameFolder) {
    unsetenv("KESTU_VERIFY");
    std::string args[] = {"kestu", "KESTU_VERIFY=all"};
    char *argv[] = {args[0].data(), args[1].data()};
    startup_apply_arguments(2, argv);
    EXPECT_EQ(std::getenv("KESTU_VERIFY"), nullptr);
    EXPECT_EQ(game_folder({"kestu", "KESTU_VERIFY=all"}, "/nowhere/"), "KESTU_VERIFY=all");
}

// A first argument written as a setting is the game folder all the same, and one line on the
// standard error stream says so, naming the argument (its control bytes shown) and the program as
// invoked; the setting is not applied. Any other first argument, or none, gets no line.
TEST_F(StartupArguments, AFirstArgumentWrittenAsASettingIsSaidToBeTheGameFolder) {
    const auto line = [](const std::string &given, const std::string &program) {
        return "kestu: the first argument " + given +
               " is the game folder, not a setting; a setting goes after the folder (" + program +
               " FOLDER " + given + ") or into the environment (" + given + " " + program + ")\n";
    };
    const struct {
        std::vector<std::string> args;
        std::string line;
    } rows[] = {
        {{"build/kestu-standalone", "KESTU_SEED=7"},
         line("KESTU_SEED=7", "build/kestu-standalone")},
        {{"kestu", "KESTU_VERIFY=all", "KESTU_SEED=7"}, line("KESTU_VERIFY=all", "kestu")},
        {{"kestu", "KESTU_AI_OUT=out 2"}, line("KESTU_AI_OUT=out 2", "kestu")},
        {{"kestu", "KESTU_X9_=\x1b[2J"}, line("KESTU_X9_=\\x1B[2J", "kestu")},
        {{"", "KESTU_SEED="}, line("KESTU_SEED=", "kestu-standalone")},
        {{"./\x1b", "KESTU_SEED=7"}, line("KESTU_SEED=7", "./\\x1B")},
        {{"kestu", "KESTU_seed=7"}, ""},
        {{"kestu", "KESTU_=7"}, ""},
        {{"kestu", "KESTU_SEED"}, ""},
        {{"kestu", "KESTU_SEED-7=1"}, ""},
        {{"kestu", "kestu_seed=7"}, ""},
        {{"kestu", "game", "KESTU_SEED=7"}, ""},
        {{"kestu", ""}, ""},
        {{"kestu"}, ""},
    };
    for (const auto &r : rows) {
        std::vector<std::string> args = r.args;
        SCOPED_TRACE(args.size() > 1 ? args[1] : "no argument");
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        EXPECT_EQ(startup_first_argument_line(static_cast<int>(argv.size()), argv.data(),
                                              "kestu-standalone"),
                  r.line);
    }
    // The setting is not applied: the argument is the game folder, as it stands.
    unsetenv("KESTU_SEED");
    std::string args[] = {"kestu-standalone", "KESTU_SEED=7"};
    char *argv[] = {args[0].data(), args[1].data()};
    startup_apply_arguments(2, argv);
    EXPECT_EQ(std::getenv("KESTU_SEED"), nullptr);
    EXPECT_EQ(game_folder({"kestu-standalone", "KESTU_SEED=7"}, "/nowhere/"), "KESTU_SEED=7");
}

// The usage of both programs names KESTU_GAME and says that the first argument is always the
// game folder.
TEST_F(StartupArguments, TheUsageNamesKestuGameAndTheFirstArgument) {
    for (const bool standalone : {false, true}) {
        const std::string usage = startup_usage("kestu", standalone);
        EXPECT_NE(usage.find("KESTU_GAME"), std::string::npos) << usage;
        EXPECT_NE(usage.find("The first argument is always the game folder,\n"
                             "                    also when it reads KESTU_NAME=value"),
                  std::string::npos)
            << usage;
    }
}

// What startup_answer_options answers to the arguments (the program's name first): its
// status and what it printed on the standard output and error streams.
struct options_answer {
    int status;
    std::string out, err;
};
options_answer answer_options(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = startup_answer_options(static_cast<int>(argv.size()), argv.data(),
                                              "kestu-standalone", true);
    const std::string err = testing::internal::GetCapturedStderr();
    return {status, testing::internal::GetCapturedStdout(), err};
}

// A first argument that begins with "-" is an option, never a game folder: -h and --help give
// the usage on the standard output and status 0; any other option a line naming it, then the
// usage, on the standard error stream and status 2. A folder of such a name is given as
// "./-name"; no argument, or any other, lets the start go on (-1).
TEST_F(StartupArguments, AnArgumentThatBeginsWithADashIsNoGameFolder) {
    const std::string usage = startup_usage("kestu-standalone", true);
    EXPECT_EQ(usage.rfind("usage: kestu-standalone [GAME_FOLDER] [KESTU_NAME=value ...]\n", 0), 0u)
        << usage;
    EXPECT_NE(usage.find("README.md"), std::string::npos) << usage;
    EXPECT_NE(usage.find("./-name"), std::string::npos) << usage;
    EXPECT_NE(startup_usage("kestu", false).find("OSTRELL.EXE"), std::string::npos);
    struct row {
        std::vector<std::string> args;
        int status;
        const char *out, *err; // what the standard output and error streams get
    };
    const std::string refused =
        "kestu: -x is not an option and not a game folder (a folder of that name "
        "is given as ./-x)\n";
    const row rows[] = {
        {{"kestu-standalone", "--help"}, 0, usage.c_str(), ""},
        {{"kestu-standalone", "-h", "KESTU_SEED=7"}, 0, usage.c_str(), ""},
        {{"kestu-standalone", "-x"}, 2, "", refused.c_str()},
        {{"kestu-standalone", "-"}, 2, "", nullptr},
        {{"kestu-standalone", "--help=me"}, 2, "", nullptr},
        {{"kestu-standalone", "-\x1b[2J"}, 2, "", nullptr},
        {{"kestu-standalone", "./-x"}, -1, "", ""},
        {{"kestu-standalone", "game", "--help"}, 0, usage.c_str(), ""},
        {{"kestu-standalone"}, -1, "", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.args.size() > 1 ? r.args[1] : "no argument");
        const auto [status, out, err] = answer_options(r.args);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(out, r.out);
        if (r.err) {
            EXPECT_EQ(err, r.status == 2 ? std::string(r.err) + usage : r.err);
        } else {
            // One line that names the argument, its control bytes shown, then the usage.
            EXPECT_EQ(err.substr(err.find('\n') + 1), usage);
            EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        }
    }
}

// After the game folder only settings (KESTU_NAME=value) stand, and -h or --help anywhere gives
// the usage: any other later argument gets a line that names it, then the usage, on the
// standard error stream and status 2, where it was skipped unseen and the game started.
TEST_F(StartupArguments, ALaterArgumentIsASettingOrTheUsage) {
    const std::string usage = startup_usage("kestu-standalone", true);
    const auto refused = [](const std::string &given) {
        return "kestu: " + given +
               " is not an option and not a setting (the game folder is the first argument; a "
               "setting "
               "is given as KESTU_NAME=value)\n";
    };
    struct row {
        const char *what;
        std::vector<std::string> args; // after the program's name
        int status;
        std::string out, err; // what the standard output and error streams get
    };
    const row rows[] = {
        {"the folder, then --help", {"game", "--help"}, 0, usage, ""},
        {"-h in third place", {"game", "KESTU_SEED=7", "-h"}, 0, usage, ""},
        {"--help after a word that is refused", {"game", "more", "--help"}, 0, usage, ""},
        {"-h after an option that is refused", {"-x", "-h"}, 0, usage, ""},
        {"-h after a setting taken as the folder", {"KESTU_SEED=7", "-h"}, 0, usage, ""},
        {"a word after the folder", {"game", "more"}, 2, "", refused("more") + usage},
        {"a word after a setting",
         {"game", "KESTU_SEED=7", "more"},
         2,
         "",
         refused("more") + usage},
        {"an option after the folder", {"game", "-x"}, 2, "", refused("-x") + usage},
        {"--help with a value", {"game", "--help=me"}, 2, "", refused("--help=me") + usage},
        {"a lone =x", {"game", "=x"}, 2, "", refused("=x") + usage},
        {"a name without a value", {"game", "KESTU_SEED"}, 2, "", refused("KESTU_SEED") + usage},
        {"a name in lower case", {"game", "kestu_seed=7"}, 2, "", refused("kestu_seed=7") + usage},
        {"an empty argument", {"game", ""}, 2, "", refused("\"\"") + usage},
        {"control bytes", {"game", "a\x1b[2Jb"}, 2, "", refused("a\\x1B[2Jb") + usage},
        {"a setting after the folder", {"game", "KESTU_X=1"}, -1, "", ""},
        {"settings after the folder",
         {"game", "KESTU_SEED=7", "KESTU_COMMAND_LINE=-h x"},
         -1,
         "",
         ""},
        {"a setting taken as the folder, then one", {"KESTU_SEED=7", "KESTU_X=1"}, -1, "", ""},
        {"the folder alone", {"game"}, -1, "", ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), "kestu-standalone");
        const auto [status, out, err] = answer_options(args);
        EXPECT_EQ(status, r.status);
        EXPECT_EQ(out, r.out);
        EXPECT_EQ(err, r.err);
    }
}

TEST_F(StartupGameFolder, ArgumentThenVariableThenSearch) {
    temp_folder t;
    const std::string base = t.root + "/bin/";
    t.make_folder("bin");
    setenv("KESTU_GAME", "/from/variable", 1);
    EXPECT_EQ(game_folder({"kestu", "/from/argument"}, base), "/from/argument");
    EXPECT_EQ(game_folder({"kestu"}, base), "/from/variable");
    unsetenv("KESTU_GAME");
    EXPECT_EQ(game_folder({"kestu"}, base), "game");
    // A folder "game" next to the program holding the program in lower case only.
    t.write("bin/game/ostrell.exe", "MZ");
    EXPECT_EQ(game_folder({"kestu"}, base), base + "game");
}

// An empty game folder, given as the first argument or as KESTU_GAME set to "", is refused in
// one line with status 2, before anything starts, for a trial too: taken as a folder it put
// every save beside the root folder's names ("" + "/COLONY09.TMP"). The usage does not follow:
// the line says what to give. An unset KESTU_GAME takes the usual folder; a first argument
// stands before an empty KESTU_GAME.
TEST_F(StartupArguments, AnEmptyGameFolderIsRefused) {
    const std::string usage = startup_usage("kestu-standalone", true);
    const std::string by_argument =
        "kestu: the game folder's name is empty (the first argument is \"\"); give a folder (. "
        "for the current one), or no first argument for the usual one\n";
    const std::string by_variable =
        "kestu: the game folder's name is empty (KESTU_GAME is set to \"\"); give a folder (. for "
        "the current one), or unset KESTU_GAME for the usual one\n";
    struct row {
        const char *what;
        std::vector<std::string> args; // after the program's name
        const char *kestu_game;        // null: unset
        int options;                   // startup_answer_options's answer
        int found;                     // startup_find_game_folder's answer (when the start goes on)
        std::string err, folder;
    };
    const row rows[] = {
        {"an empty first argument", {""}, nullptr, 2, -2, by_argument, ""},
        {"an empty first argument with KESTU_GAME set", {""}, "/g", 2, -2, by_argument, ""},
        {"an empty first argument, then a setting",
         {"", "KESTU_SEED=7"},
         nullptr,
         2,
         -2,
         by_argument,
         ""},
        {"an empty first argument in a trial",
         {"", "KESTU_AI_TRIAL=1"},
         nullptr,
         2,
         -2,
         by_argument,
         ""},
        {"an empty KESTU_GAME", {}, "", -1, -2, by_variable, ""},
        {"an empty KESTU_GAME under a first argument", {"game"}, "", -1, 0, "", "game"},
        {"KESTU_GAME unset", {}, nullptr, -1, 0, "", "game"},
        {"a folder in KESTU_GAME", {}, "/g", -1, 0, "", "/g"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        kestu_test::kept_values kept;
        kept.set_environment("KESTU_GAME", r.kestu_game);
        std::vector<std::string> args = r.args;
        args.insert(args.begin(), "kestu-standalone");
        const auto [status, out, err] = answer_options(args);
        EXPECT_EQ(status, r.options);
        EXPECT_EQ(out, "");
        std::vector<char *> argv;
        for (std::string &a : args) argv.push_back(a.data());
        char folder[1024] = "unchanged";
        testing::internal::CaptureStderr();
        for (const bool needed : {true, false}) {
            EXPECT_EQ(startup_find_game_folder(static_cast<int>(argv.size()), argv.data(),
                                               "/nowhere/", "A", "a", folder, sizeof folder,
                                               needed),
                      r.found);
            EXPECT_EQ(std::string(folder), r.folder);
        }
        const std::string found_err = testing::internal::GetCapturedStderr();
        if (r.options == 2) {
            EXPECT_EQ(err, r.err);
            EXPECT_EQ(found_err, r.err + r.err);
        } else {
            EXPECT_EQ(err, "");
            EXPECT_EQ(found_err, r.err + r.err);
        }
    }
}

TEST_F(StartupGameFolder, CandidatesInOrder) {
    temp_folder t;
    t.make_folder("a/b/c/bin");
    const std::string base = t.root + "/a/b/c/bin/";
    t.write("a/b/c/OSTRELL.EXE", "MZ"); // base + "../../.." is not reached before "."
    t.write("a/b/game/OSTRELL.EXE", "MZ");
    EXPECT_EQ(game_folder({"kestu"}, base), base + "../../game");
    t.write("a/game/OSTRELL.EXE", "MZ");
    EXPECT_EQ(game_folder({"kestu"}, base), base + "../../../game");
}

TEST_F(StartupGameFolder, TooLongAPathIsAnError) {
    std::string long_path(2000, 'x');
    std::string args[] = {"kestu", long_path};
    char *argv[] = {args[0].data(), args[1].data()};
    char out[1024];
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_find_game_folder(2, argv, "", "A", "a", out, sizeof out), -1);
    EXPECT_NE(
        testing::internal::GetCapturedStderr().find("kestu: the game folder's path is too long"),
        std::string::npos);
    // A run that needs no game folder (a standalone trial) goes on without one, unsaid.
    testing::internal::CaptureStderr();
    EXPECT_EQ(startup_find_game_folder(2, argv, "", "A", "a", out, sizeof out, false), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(out, "");
}

// A file (or a pipe) named as the game folder is refused with one line naming it; a folder, a
// path not there yet (made later) and the empty argument pass.
TEST_F(StartupGameFolder, AFileIsNoGameFolder) {
    temp_folder t;
    const std::string file = t.write("norvast.txt", "not a folder");
    const std::string fifo = t.root + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    unsetenv("KESTU_GAME");
    for (const std::string &given : {file, fifo}) {
        char out[1024];
        std::string args[] = {"kestu", given};
        char *argv[] = {args[0].data(), args[1].data()};
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup_find_game_folder(2, argv, "", "A", "a", out, sizeof out), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kestu: the game folder " + given +
                      " (the first argument names it) is not a "
                      "folder\n");
        setenv("KESTU_GAME", given.c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(startup_find_game_folder(1, argv, "", "A", "a", out, sizeof out), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "kestu: the game folder " + given + " (KESTU_GAME names it) is not a folder\n");
        // A run that needs no game folder (a standalone trial) goes on without one, unsaid.
        for (const int argc : {1, 2}) {
            std::snprintf(out, sizeof out, "unchanged");
            testing::internal::CaptureStderr();
            EXPECT_EQ(startup_find_game_folder(argc, argv, "", "A", "a", out, sizeof out, false),
                      0);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
            EXPECT_STREQ(out, "");
        }
        unsetenv("KESTU_GAME");
    }
    EXPECT_EQ(game_folder({"kestu", t.root}, ""), t.root);
    EXPECT_EQ(game_folder({"kestu", t.root + "/new"}, ""), t.root + "/new");
}

// A game folder that is there but cannot be written is said at the start in one line, with the
// folder, what named it, the host's reason and that no game can be saved there; the start goes
// on (0) for the games saved there. Only a folder that can be read (and searched) still gives
// its games; one that cannot says that no game can be loaded from it either, with its reason
// for that too where it differs. A folder that takes files gets no line.
TEST_F(StartupGameFolder, AFolderThatCannotBeWrittenIsSaidAndTheStartGoesOn) {
    const auto line = [](const std::string &folder, const std::string &named,
                         const std::string &reason) {
        return "kestu: the game folder " + folder + " (" + named +
               ") cannot be written: " + reason +
               "; no game can be saved there (the games saved in it can still be "
               "loaded)\n";
    };
    const auto shut_line = [](const std::string &folder, const std::string &named,
                              const std::string &reasons) {
        return "kestu: the game folder " + folder + " (" + named + ") cannot be written" + reasons +
               "; no game can be saved there or loaded from it\n";
    };
    const struct {
        const char *named_by; // game_folder_named_by
        const char *folder;
        int error;      // host_folder_write_error's
        int read_error; // host_folder_read_error's
        std::string expected;
    } rows[] = {
        {"the first argument", "/media/cd/norvast", EROFS, 0,
         line("/media/cd/norvast", "the first argument names it", "Read-only file system")},
        {"KESTU_GAME", "saves", EACCES, 0,
         line("saves", "KESTU_GAME names it", "Permission denied")},
        {"", "/opt/game", EPERM, 0,
         line("/opt/game", "found near the program", "Operation not permitted")},
        {nullptr, "game", EACCES, 0,
         line("game", "the default: neither a first argument nor KESTU_GAME names one",
              "Permission denied")},
        {"the first argument", "a\x1b[2Jb", EACCES, 0,
         line("a\\x1B[2Jb", "the first argument names it", "Permission denied")},
        {"KESTU_GAME", "shut", EACCES, EACCES,
         shut_line("shut", "KESTU_GAME names it", " or read: Permission denied")},
        {"the first argument", "/media/cd/shut", EROFS, EACCES,
         shut_line("/media/cd/shut", "the first argument names it",
                   " (Read-only file system) or read (Permission denied)")},
        {"the first argument", "/home/me/game", 0, 0, ""},
        {"the first argument", "/home/me/unlisted", 0, EACCES, ""},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.folder);
        game_folder_named_by = r.named_by;
        EXPECT_EQ(startup_unwritable_game_folder_line(r.folder, r.error, r.read_error), r.expected);
    }

    // The start as a user without root's rights meets it (root, who may write and read it all
    // the same, runs it as the user nobody, in a child process): a folder of mode 555 gives its
    // games, one of mode 000 or 666 (not searched) none; 333 (not listed) takes new files.
    temp_folder t;
    const std::string folder = t.make_folder("game");
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const std::string shut =
        shut_line(folder, "the first argument names it", " or read: Permission denied");
    const struct {
        mode_t mode;
        std::string err;
    } runs[] = {{0555, line(folder, "the first argument names it", "Permission denied")},
                {0777, ""},
                {0000, shut},
                {0666, shut},
                {0333, ""}};
    for (const auto &[mode, expected] : runs) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(folder.c_str(), mode), 0);
        const kestu_test::run_result result = kestu_test::run_as_nobody([&] {
            game_folder_named_by = "the first argument";
            return startup_make_game_folder(folder.c_str()) == 0 ? 0 : 100;
        });
        ASSERT_NE(result.status, kestu_test::NOT_NOBODY) << "the child could not become nobody";
        EXPECT_EQ(result.status, 0) << "the start goes on";
        EXPECT_EQ(result.err, expected);
    }
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
}

TEST(StartupPackFolder, NoneTheVariableAndTheMarkerSearch) {
    temp_folder t;
    t.make_folder("bin");
    const std::string base = t.root + "/bin/";
    t.write("bin/assets/layout.txt", "");
    char out[1100];
    ASSERT_EQ(startup_find_pack_folder("KESTU_ASSETS", "none", base.c_str(), "assets", "layout.txt",
                                       out, sizeof out),
              0);
    EXPECT_STREQ(out, "");
    startup_find_pack_folder("KESTU_ASSETS", "/my/pack", base.c_str(), "assets", "layout.txt", out,
                             sizeof out);
    EXPECT_STREQ(out, "/my/pack");
    startup_find_pack_folder("KESTU_ASSETS", nullptr, base.c_str(), "assets", "layout.txt", out,
                             sizeof out);
    EXPECT_EQ(std::string(out), base + "assets");
    // Without the marker file the folder does not count.
    startup_find_pack_folder("KESTU_OPENVAST", nullptr, base.c_str(), "assets", "CREDITS.txt", out,
                             sizeof out);
    EXPECT_STREQ(out, "");
    t.write("Resources/openvast/CREDITS.txt", "");
    startup_find_pack_folder("KESTU_OPENVAST", nullptr, base.c_str(), "openvast", "CREDITS.txt",
                             out, sizeof out);
    EXPECT_EQ(std::string(out), base + "../Resources/openvast");
    // An empty value names no folder: the search goes on as when the variable is unset (the
    // start-up check has said so), never taking "" for the current folder.
    startup_find_pack_folder("KESTU_OPENVAST", "", base.c_str(), "openvast", "CREDITS.txt", out,
                             sizeof out);
    EXPECT_EQ(std::string(out), base + "../Resources/openvast");
    startup_find_pack_folder("KESTU_ASSETS", "", base.c_str(), "assets", "layout.txt", out,
                             sizeof out);
    EXPECT_EQ(std::string(out), base + "assets");
}

TEST(StartupCustomFolder, VariableOrInsideTheGameFolder) {
    char out[1100];
    startup_custom_folder(nullptr, "/g", out, sizeof out);
    EXPECT_STREQ(out, "/g/custom");
    startup_custom_folder("/c", "/g", out, sizeof out);
    EXPECT_STREQ(out, "/c");
    // An empty KESTU_CUSTOM names no folder: the default, as the start-up check says.
    startup_custom_folder("", "/g", out, sizeof out);
    EXPECT_STREQ(out, "/g/custom");
    // No game folder (a trial's that could not be kept), no custom folder: not the root's.
    std::snprintf(out, sizeof out, "unchanged");
    EXPECT_EQ(startup_custom_folder(nullptr, "", out, sizeof out), 0);
    EXPECT_STREQ(out, "");
}

TEST(StartupSettings, Sides) {
    const struct {
        const char *value;
        u8 expected;
    } rows[] = {{nullptr, 0}, {"blur", 1}, {"edges", 2}, {"black", 3}, {"Blur", 0}, {"", 0}};
    for (const auto &row : rows)
        EXPECT_EQ(settings_parse_sides(row.value), row.expected)
            << "KESTU_SIDES=" << (row.value ? row.value : "(unset)");
}

struct screen_row {
    const char *name;
    const char *resizable, *verify, *screen, *window;
    int expected_resizable;
    i32 width, height;
    int window_width, window_height;
    const char *line; // the one line said, "" for none
};

TEST(StartupSettings, ScreenResizingAndWindow) {
    const screen_row rows[] = {
        {"defaults", nullptr, nullptr, nullptr, nullptr, 1, 0, 0, 960, 720, ""},
        {"verify turns resizing off", nullptr, "all", nullptr, nullptr, 0, 0, 0, 960, 720, ""},
        {"least screen", nullptr, nullptr, "320x200", nullptr, 1, 320, 200, 960, 600, ""},
        {"screen turns resizing on", nullptr, "all", "640x400", nullptr, 1, 640, 400, 1920, 1200,
         ""},
        // A side below the least screen is raised to it, and said.
        {"small screen is raised", nullptr, nullptr, "200x100", nullptr, 1, 320, 200, 960, 600,
         "kestu: KESTU_SCREEN=200x100: not at least 320x200; taken as 320x200\n"},
        {"empty screen", nullptr, nullptr, "0x0", nullptr, 1, 320, 200, 960, 600,
         "kestu: KESTU_SCREEN=0x0: not at least 320x200; taken as 320x200\n"},
        {"one-pixel screen", nullptr, nullptr, "1x1", nullptr, 1, 320, 200, 960, 600,
         "kestu: KESTU_SCREEN=1x1: not at least 320x200; taken as 320x200\n"},
        {"square screen", nullptr, nullptr, "100x100", nullptr, 1, 320, 200, 960, 600,
         "kestu: KESTU_SCREEN=100x100: not at least 320x200; taken as 320x200\n"},
        {"narrow tall screen", nullptr, nullptr, "200x300", nullptr, 1, 320, 300, 960, 900,
         "kestu: KESTU_SCREEN=200x300: not at least 320x200; taken as 320x300\n"},
        {"screen with resizing off is ignored", "0", nullptr, "640x400", nullptr, 0, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=640x400: not with KESTU_RESIZABLE=0, which keeps every screen at "
         "320x200; taken as unset\n"},
        {"window under a screen", nullptr, nullptr, "640x400", "800x600", 1, 640, 400, 1920, 1200,
         "kestu: KESTU_WINDOW=800x600: not with KESTU_SCREEN, whose window is three times the "
         "screen; taken as 1920x1200\n"},
        {"window size", nullptr, nullptr, nullptr, "800x600", 1, 0, 0, 800, 600, ""},
        {"window width only", nullptr, nullptr, nullptr, "800", 1, 0, 0, 800, 720, ""},
        {"least window", nullptr, nullptr, nullptr, "320x200", 1, 0, 0, 320, 200, ""},
        // A side below the least window, which shows the 320 x 200 screen whole, is raised to
        // it, and said, as for the screen.
        {"one-pixel window", nullptr, nullptr, nullptr, "1x1", 1, 0, 0, 320, 200,
         "kestu: KESTU_WINDOW=1x1: not at least 320x200; taken as 320x200\n"},
        {"square window", nullptr, nullptr, nullptr, "100x100", 1, 0, 0, 320, 200,
         "kestu: KESTU_WINDOW=100x100: not at least 320x200; taken as 320x200\n"},
        {"low window", nullptr, nullptr, nullptr, "800x150", 1, 0, 0, 800, 200,
         "kestu: KESTU_WINDOW=800x150: not at least 320x200; taken as 800x200\n"},
        {"narrow window width only", nullptr, nullptr, nullptr, "100", 1, 0, 0, 320, 720,
         "kestu: KESTU_WINDOW=100: not at least 320x200; taken as 320x720\n"},
        // An empty value is a value, not unset: refused with its line, as any other.
        {"empty screen value", nullptr, nullptr, "", nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=: not WIDTHxHEIGHT (each up to 8192); taken as unset (the map "
         "screen follows the window)\n"},
        {"empty window value", nullptr, nullptr, nullptr, "", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken as "
         "960x720\n"},
        {"empty resizable value", "", nullptr, nullptr, nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_RESIZABLE=: not a number; taken as 1\n"},
        // A bad value takes the setting's default, and its line says which.
        {"bad screen", nullptr, nullptr, "big", nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=big: not WIDTHxHEIGHT (each up to 8192); taken as unset (the map "
         "screen follows the window)\n"},
        {"overflowing screen", nullptr, nullptr, "99999999999x5", nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=99999999999x5: not WIDTHxHEIGHT (each up to 8192); taken as unset "
         "(the map screen follows the window)\n"},
        {"screen too large", nullptr, nullptr, "9000x9000", nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=9000x9000: not WIDTHxHEIGHT (each up to 8192); taken as unset (the "
         "map screen follows the window)\n"},
        {"bad window", nullptr, nullptr, nullptr, "0x0", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=0x0: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken as "
         "960x720\n"},
        {"window without its height", nullptr, nullptr, nullptr, "10x", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=10x: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken as "
         "960x720\n"},
        {"window without its width", nullptr, nullptr, nullptr, "x600", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=x600: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken as "
         "960x720\n"},
        {"window with more after it", nullptr, nullptr, nullptr, "800x600x2", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=800x600x2: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); taken "
         "as 960x720\n"},
        {"bad resizable", "yes", nullptr, nullptr, nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_RESIZABLE=yes: not a number; taken as 1\n"},
        {"bad resizable under verify", "yes", "all", nullptr, nullptr, 0, 0, 0, 960, 720,
         "kestu: KESTU_RESIZABLE=yes: not a number; taken as 0\n"},
        // A control byte in a value is shown, so each line stays one line.
        {"window with a newline", nullptr, nullptr, nullptr, "800\nx600", 1, 0, 0, 960, 720,
         "kestu: KESTU_WINDOW=800\\x0Ax600: not WIDTHxHEIGHT or WIDTH (each from 1 to 8192); "
         "taken as 960x720\n"},
        {"screen with an escape", nullptr, nullptr, "\x1b[2J", nullptr, 1, 0, 0, 960, 720,
         "kestu: KESTU_SCREEN=\\x1B[2J: not WIDTHxHEIGHT (each up to 8192); taken as unset (the "
         "map "
         "screen follows the window)\n"},
    };
    for (const screen_row &row : rows) {
        testing::internal::CaptureStderr();
        settings_read_screen(row.resizable, row.verify, row.screen);
        settings_read_window(row.window);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(resizable_mode, row.expected_resizable) << row.name;
        EXPECT_EQ(screen_size[0], row.width) << row.name;
        EXPECT_EQ(screen_size[1], row.height) << row.name;
        EXPECT_EQ(window_width, row.window_width) << row.name;
        EXPECT_EQ(window_height, row.window_height) << row.name;
        EXPECT_EQ(window_scale, 3) << row.name;
        EXPECT_EQ(err, row.line) << row.name;
    }
}

TEST(StartupSettings, Seed) {
    const struct {
        const char *value;
        i32 expected;
        bool bad; // said in one line and taken as unset
    } rows[] = {
        {nullptr, -1, false},      {"40000", 7232, false},   {"5", 5, false},
        {"-1", 0x7FFF, false},     {"0", 0, false},          {"2147483647", 0x7FFF, false},
        {"-2147483648", 0, false}, {"2147483648", -1, true}, {"99999999999999999999", -1, true},
        {"abc", -1, true},         {"7x", -1, true}};
    for (const auto &row : rows) {
        const std::string label = std::string("KESTU_SEED=") + (row.value ? row.value : "(unset)");
        testing::internal::CaptureStderr();
        settings_read_seed(row.value);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(fixed_seed, row.expected) << label;
        EXPECT_EQ(settings_seed_given(row.value), row.value && !row.bad ? 1 : 0) << label;
        EXPECT_EQ(err, row.bad ? "kestu: " + label +
                                     ": not a whole number from -2147483648 to 2147483647; taken "
                                     "as unset (a seed from the clock)\n"
                               : "")
            << label;
    }
}

// The readers of the switches, numbers and HD scale take a bad value as the setting's default,
// as the start-up check's line says (SettingsTable.EntryLines).
TEST(StartupSettings, BadValuesTakeTheDefault) {
    const struct {
        const char *value;
        int fallback, expected;
    } switches[] = {{nullptr, 1, 1}, {"", 1, 1},   {"0", 1, 0},  {"7", 0, 1}, {" 1 ", 0, 1},
                    {"yes", 1, 1},   {"1x", 0, 0}, {"on", 0, 0}, {"-3", 0, 1}};
    for (const auto &row : switches)
        EXPECT_EQ(settings_switch(row.value, row.fallback), row.expected)
            << (row.value ? row.value : "(unset)") << " default " << row.fallback;
    const struct {
        const char *value;
        long expected; // within 0..4, default 2
    } numbers[] = {{nullptr, 2}, {"", 2},    {"0", 0},
                   {"4", 4},     {"9", 2},   {"-1", 2},
                   {"3x", 2},    {"abc", 2}, {"99999999999999999999", 2}};
    for (const auto &row : numbers)
        EXPECT_EQ(settings_number(row.value, 0, 4, 2), row.expected)
            << (row.value ? row.value : "(unset)");
    const struct {
        const char *value;
        bool verify;
        int expected;
    } scales[] = {{nullptr, false, 4}, {nullptr, true, 0}, {"0", false, 0}, {"2", false, 2},
                  {"8", true, 8},      {"9", false, 4},    {"5", false, 4}, {"1", true, 0},
                  {"big", false, 4},   {"", false, 4}};
    for (const auto &row : scales)
        EXPECT_EQ(settings_hd_scale(row.value, row.verify), row.expected)
            << "KESTU_HD=" << (row.value ? row.value : "(unset)") << (row.verify ? " verify" : "");
}

// A run that waits for a player where no window can show is told so; a driver asked for, a
// window that shows, an AI trial and a script that ends the run are left alone.
TEST(StartupSettings, NoDisplayLine) {
    const std::string line =
        "kestu: no display: SDL's video driver here is offscreen, which shows no window; to play "
        "without one, by script, see README.md, \"Playing by script, headless\"\n";
    const struct {
        const char *requested, *current, *ai_trial, *script, *script_quit;
        std::string expected;
    } rows[] = {
        {nullptr, "offscreen", nullptr, nullptr, nullptr, line},
        {"", "offscreen", nullptr, nullptr, nullptr, line},
        {nullptr, "dummy", nullptr, nullptr, nullptr,
         "kestu: no display: SDL's video driver here is dummy, which shows no window; to play "
         "without one, by script, see README.md, \"Playing by script, headless\"\n"},
        {nullptr, nullptr, nullptr, nullptr, nullptr,
         "kestu: no display: no video driver of SDL started; to play without one, by script, see "
         "README.md, \"Playing by script, headless\"\n"},
        {nullptr, "offscreen", "0", "s.txt", nullptr, line}, // the script leaves the game on
        {"dummy", "dummy", nullptr, nullptr, nullptr, ""},
        {"offscreen", "offscreen", nullptr, nullptr, nullptr, ""},
        {nullptr, "x11", nullptr, nullptr, nullptr, ""},
        {nullptr, "wayland", nullptr, nullptr, nullptr, ""},
        {nullptr, "offscreen", "1", nullptr, nullptr, ""},
        {nullptr, "offscreen", nullptr, "s.txt", "1", ""},
    };
    for (const auto &row : rows)
        EXPECT_EQ(startup_no_display_line(row.requested, row.current, row.ai_trial, row.script,
                                          row.script_quit),
                  row.expected)
            << (row.requested ? row.requested : "-") << " " << (row.current ? row.current : "-");
}

} // namespace
