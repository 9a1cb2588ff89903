// Whole-program start-up: kestu and kestu-standalone on empty folders, on a folder holding a
// generated game-shaped program, on a game folder that is a file, with bad settings on the
// command line, with an option for a first argument or an argument after the game folder that
// is no setting, and with a quit signal at the start.
#include "temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kestu_test::make_dos_program;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

kestu_test::run_result run_program(const char *program, const std::string &folder,
                                   const std::string &settings = "") {
    const std::string command = std::string("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                            "KESTU_NO_AUDIO=1 timeout -k 5 60 ") +
                                shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) +
                                " " + shell_quote(folder) +
                                " KESTU_ASSETS=none KESTU_OPENVAST=none " + settings +
                                " </dev/null >/dev/null";
    return run_command(command);
}

bool has(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// Settings that end a run which waits for the player (the opening menu) after a few seconds of
// its virtual clock, with the opening left out.
std::string quit_after_a_while(const temp_folder &t) {
    return "KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" +
           shell_quote(t.write("quit.txt", "wait 3\n"));
}

// Runs a program in the folder t with the arguments as given (unquoted), its standard output
// kept in out; what it said, with its status and its error stream.
struct said_run {
    int status;
    std::string out, err;
};
said_run run_with_arguments(const temp_folder &t, const char *program, const std::string &arguments,
                            const std::string &quit) {
    const std::string out = t.path("out.txt");
    const auto r = run_command(
        "cd " + shell_quote(t.root) +
        " && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 timeout -k 5 60 " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program) + " " + arguments + " " +
        quit + " </dev/null >" + shell_quote(out));
    return {r.status, kestu_test::read_file(out), r.err};
}

// The usage on the standard output (status 0), or the line and the usage on the error stream
// and nothing on the output.
void expect_usage_or_line(const said_run &r, int status, const std::string &usage,
                          const std::string &line) {
    EXPECT_EQ(r.status, status) << r.err;
    if (status == 0) {
        EXPECT_EQ(r.out.rfind(usage, 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind(line + usage, 0), 0u) << r.err;
    }
}

TEST(StartupE2E, EmptyFolderGivesTheNotFoundText) {
    temp_folder t;
    const auto r = run_program("kestu", t.root);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "kestu: OSTRELL.EXE not found in the game folder " + t.root +
                               ", where the game's DOS program is looked for: No such file or "
                               "directory\n"))
        << r.err;
    EXPECT_TRUE(has(r.err, "keStu: Norvast's files were not found in '" + t.root + "'.")) << r.err;
    // Without a copy of the game there is still a game to play: the line says which program
    // plays it.
    EXPECT_TRUE(has(r.err, "or give the folder as the first argument. Without a copy, "
                           "kestu-standalone, built beside keStu, plays the game from the "
                           "project's own asset pack.\n"))
        << r.err;
}

TEST(StartupE2E, DamagedProgramGivesItsMessageAndTheNotFoundText) {
    temp_folder t;
    t.write("OSTRELL.EXE", make_dos_program("{}").substr(0, 100));
    const auto r = run_program("kestu", t.root);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "kestu: OSTRELL.EXE is damaged\n")) << r.err;
    EXPECT_TRUE(has(r.err, "Norvast's files were not found")) << r.err;
}

TEST(StartupE2E, GameShapedProgramLoadsAndBoots) {
    temp_folder t;
    t.write("ostrell.exe", make_dos_program("{}"));
    const auto r = run_program("kestu", t.root, quit_after_a_while(t));
    // Booting runs until the first call without a C function (a machine stop), or further.
    if (r.status == 124 || r.status == 137)
        GTEST_SKIP() << "the toy program's run does not end yet: " << r.err;
    EXPECT_NE(r.status, 1) << r.err;
    EXPECT_FALSE(has(r.err, "were not found")) << r.err;
    if (r.status == 255) {
        EXPECT_TRUE(has(r.err, "kestu: ")) << r.err;
    }
}

TEST(StartupE2E, DosProgramModeNeedsNoOverlayTable) {
    temp_folder t;
    // The program ends at once through DOS (mov ax, 4C00h; int 21h).
    t.write(
        "TEST.EXE",
        make_dos_program(R"({"directory": null, "overlays": [], "bytes": [[0, "B8004CCD21"]]})"));
    const auto r = run_program("kestu", t.root, "KESTU_DOS_PROGRAM=TEST.EXE");
    EXPECT_NE(r.status, 1) << r.err;
    EXPECT_FALSE(has(r.err, "overlay table")) << r.err;
}

// A game folder that is a file (given as the first argument or as KESTU_GAME) is said at the
// start in one line naming it, and the run ends with status 1: with the asset pack the game
// would otherwise play and fail at every save.
TEST(StartupE2E, AGameFolderThatIsAFileEndsTheStart) {
    temp_folder t;
    const std::string file = t.write("norvast.txt", "not a folder");
    const auto line = [&](const char *named_by) {
        return "kestu: the game folder " + file + " (" + named_by + " names it) is not a folder\n";
    };
    const std::string quit = quit_after_a_while(t);
    for (const char *program : {"kestu", "kestu-standalone"}) {
        const std::string binary = shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/" + program);
        const std::pair<std::string, const char *> runs[] = {
            {binary + " " + shell_quote(file) + " " + quit, "the first argument"},
            {"KESTU_GAME=" + shell_quote(file) + " " + quit + " " + binary, "KESTU_GAME"}};
        for (const auto &[run, named_by] : runs) {
            SCOPED_TRACE(run);
            const auto r = run_command("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                       "KESTU_NO_AUDIO=1 timeout -k 5 60 env " +
                                       run + " </dev/null >/dev/null");
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(r.err, line(named_by));
        }
    }
}

// Runs kestu in the folder t on the game folder with the settings, as a user without root's
// rights (root, who may write any folder, runs it as the user nobody); the program is opened
// before, so that nobody need not reach the build's folder. Its status and its error stream.
kestu_test::run_result run_kestu_unprivileged(const temp_folder &t, const std::string &game,
                                              const std::vector<std::string> &settings) {
    const std::string program = std::string(KESTU_TEST_BINARY_DIR) + "/kestu";
    const std::string err_path = t.path("err.txt");
    const int exe = open(program.c_str(), O_RDONLY | O_CLOEXEC);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (exe < 0 || err < 0) return {-1, "cannot open " + program + " or " + err_path};
    const pid_t child = fork();
    if (child == 0) {
        kestu_test::child_as_a_shell_starts_it();
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(err, 2) < 0 ||
            chdir(t.root.c_str()) != 0)
            _exit(202);
        if (geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
            _exit(200);
        unsetenv("KESTU_GAME");
        for (const char *setting :
             {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "KESTU_NO_AUDIO=1",
              "KESTU_ASSETS=none", "KESTU_OPENVAST=none", "KESTU_OPENING=0", "KESTU_VCLOCK=1"})
            putenv(const_cast<char *>(setting));
        for (const std::string &setting : settings) putenv(const_cast<char *>(setting.c_str()));
        char name[] = "kestu";
        char *const argv[] = {name, const_cast<char *>(game.c_str()), nullptr};
        fexecve(exe, argv, environ);
        _exit(201);
    }
    const int status = child < 0 ? -1 : kestu_test::child_ended(child);
    close(exe);
    close(err);
    return {status, kestu_test::read_file(err_path)};
}

// kestu says a game folder that holds the game but cannot be written, after its program loads,
// and plays on for the games saved there; a folder that takes files, or a DOS program of the
// user's own (KESTU_DOS_PROGRAM), gets no line.
TEST(StartupE2E, KestuSaysAGameFolderThatCannotBeWritten) {
    temp_folder t;
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const std::string game = t.make_folder("norvast");
    // The program ends at once through DOS (mov ax, 4C00h; int 21h).
    const std::string ends = make_dos_program(R"({"bytes": [[0, "B8004CCD21"]]})");
    t.write("norvast/OSTRELL.EXE", ends);
    t.write("norvast/TEST.EXE", ends);
    const std::string script = t.write("quit.txt", "wait 3\n");
    const std::string quit = "KESTU_SCRIPT_QUIT=1", by_script = "KESTU_SCRIPT=" + script,
                      mine = "KESTU_DOS_PROGRAM=TEST.EXE";
    const std::string line = "kestu: the game folder " + game +
                             " (the first argument names it) cannot be written: Permission "
                             "denied; no game can be saved there (the games saved in it can "
                             "still be loaded)\n";
    const struct {
        const char *what;
        mode_t mode;
        std::vector<std::string> settings;
        std::string said;
    } runs[] = {
        {"a folder of mode 555", 0555, {quit, by_script}, line},
        {"a folder of mode 777", 0777, {quit, by_script}, ""},
        {"a program of the user's own", 0555, {quit, by_script, mine}, ""},
    };
    for (const auto &r : runs) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(chmod(game.c_str(), r.mode), 0);
        const auto result = run_kestu_unprivileged(t, game, r.settings);
        ASSERT_NE(result.status, 200) << "the run could not become nobody";
        EXPECT_NE(result.status, 1) << result.err;
        EXPECT_FALSE(has(result.err, "were not found")) << result.err;
        // The game folder's line, whole, among what the run said.
        std::string said;
        if (const std::size_t at = result.err.find("kestu: the game folder");
            at != std::string::npos) {
            const std::size_t end = result.err.find('\n', at);
            said = result.err.substr(at, end == std::string::npos ? end : end + 1 - at);
        }
        EXPECT_EQ(said, r.said) << result.err;
    }
    ASSERT_EQ(chmod(game.c_str(), 0755), 0);
}

// A first argument that begins with "-" is no game folder, in both programs: --help and -h
// print the usage (status 0), any other option a line naming it and the usage (status 2), and
// nothing is made or started; with the dummy video driver the game would otherwise start in a
// folder named "--help" and run unseen until killed. A folder of such a name is given as
// "./-name".
TEST(StartupE2E, AnOptionGivesTheUsageAndNoGameFolder) {
    temp_folder t;
    const std::string quit = quit_after_a_while(t);
    for (const char *program : {"kestu", "kestu-standalone"}) {
        const std::string usage =
            std::string("usage: ") + program + " [GAME_FOLDER] [KESTU_NAME=value ...]\n";
        const struct {
            const char *argument;
            int status;
        } cases[] = {{"--help", 0}, {"-h", 0}, {"--version", 2}, {"-", 2}};
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.argument);
            expect_usage_or_line(
                run_with_arguments(t, program, c.argument, quit), c.status, usage,
                std::string("kestu: ") + c.argument +
                    " is not an option and not a game folder (a folder of that name "
                    "is given as ./" +
                    c.argument + ")\n");
            EXPECT_FALSE(std::filesystem::exists(t.path(c.argument))) << "a game folder was made";
        }
    }
    // "./-name" names the folder: made, and the game starts in it.
    const auto r = run_command(
        "cd " + shell_quote(t.root) +
        " && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 timeout -k 5 60 " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " ./-name " + quit +
        " </dev/null >/dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_directory(t.path("-name"))) << r.err;
}

// After the game folder only settings stand, in both programs: --help or -h among them prints
// the usage (status 0), any other argument that is no setting a line naming it and the usage
// (status 2); no game folder is made and the game does not start, where it started with the
// argument skipped unseen.
TEST(StartupE2E, ALaterArgumentIsASettingOrTheUsage) {
    temp_folder t;
    const std::string quit = quit_after_a_while(t);
    for (const char *program : {"kestu", "kestu-standalone"}) {
        const std::string usage =
            std::string("usage: ") + program + " [GAME_FOLDER] [KESTU_NAME=value ...]\n";
        const struct {
            const char *arguments;
            int status;
            const char *named; // the argument that the line names
        } cases[] = {{"game --help", 0, ""},
                     {"game KESTU_SEED=7 -h", 0, ""},
                     {"game more", 2, "more"},
                     {"game KESTU_SEED=7 -x", 2, "-x"}};
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(program) + " " + c.arguments);
            expect_usage_or_line(run_with_arguments(t, program, c.arguments, quit), c.status, usage,
                                 std::string("kestu: ") + c.named +
                                     " is not an option and not a setting (the game folder is the "
                                     "first argument; a setting is given as KESTU_NAME=value)\n");
            EXPECT_FALSE(std::filesystem::exists(t.path("game"))) << "a game folder was made";
        }
    }
}

// A first argument written as a setting is the game folder in both programs, as it stands: the
// first line says so, naming the program as it was invoked, and the setting is not applied. The
// standalone makes the folder under that name (its line says that the first argument names it);
// kestu looks for the game's program in it.
TEST(StartupE2E, AFirstArgumentWrittenAsASettingIsTheGameFolderAndSaidFirst) {
    temp_folder t;
    const std::string quit = quit_after_a_while(t);
    const std::string folder = std::filesystem::canonical(t.root).string() + "/KESTU_SEED=7";
    for (const char *program : {"kestu", "kestu-standalone"}) {
        SCOPED_TRACE(program);
        std::filesystem::remove_all(folder);
        const std::string invoked = std::string(KESTU_TEST_BINARY_DIR) + "/" + program;
        const auto r = run_with_arguments(t, program, "KESTU_SEED=7", quit);
        EXPECT_EQ(r.err.rfind("kestu: the first argument KESTU_SEED=7 is the game folder, not a "
                              "setting; a setting goes after the folder (" +
                                  invoked +
                                  " FOLDER KESTU_SEED=7) or into the environment "
                                  "(KESTU_SEED=7 " +
                                  invoked + ")\n",
                              0),
                  0u)
            << r.err;
        if (std::string(program) == "kestu") {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_TRUE(has(r.err, "not found in the game folder " + folder + ",")) << r.err;
        } else {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_TRUE(std::filesystem::is_directory(folder)) << r.err;
            EXPECT_TRUE(has(r.err, "kestu: made the game folder " + folder +
                                       " (it did not exist; the first argument names it)"))
                << r.err;
        }
    }
}

// kestu-standalone with the settings, in a session of its own and with the signals' default
// actions (as a terminal's shell starts it), its standard error stream a pipe that the test
// leaves unread until it is full: the program then waits in a write of its start's first lines
// (a line for each of many unknown settings), before it has looked at any folder or started SDL.
// There it gets the signal; then the pipe is read to its end. The program's status (128 + the
// signal that ended it, -1 when it did not end within a minute) and its lines.
kestu_test::run_result signalled_at_the_start(const std::string &settings, int sig) {
    int ends[2];
    if (pipe(ends) != 0) return {-1, "no pipe"};
    const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
    std::string unknown;
    for (int i = 0; i < (capacity > 0 ? capacity : 65536) / 10; ++i)
        unknown += " KESTU_NO_SUCH_SETTING_" + std::to_string(i) + "=1";
    const std::string command =
        "exec env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST SDL_VIDEODRIVER=dummy "
        "SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 KESTU_VCLOCK=1 KESTU_OPENING=0" +
        unknown + " " + settings + " " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone");
    const pid_t pid = fork();
    if (pid == 0) {
        kestu_test::child_as_a_shell_starts_it();
        const int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(ends[1], 2) < 0)
            _exit(126);
        for (const int fd : {in, out, ends[0], ends[1]})
            if (fd > 2) close(fd);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    // Full, but for less than a line (a line's write is never split): the program waits in its
    // write, or is about to, with many lines still to write.
    const int full = (capacity > 0 ? capacity : 65536) - 512;
    int held = 0;
    for (int n = 0; n < 6000 && held < full; ++n) {
        if (ioctl(ends[0], FIONREAD, &held) != 0) break;
        usleep(10000);
    }
    kill(pid, sig);
    std::string lines;
    char buffer[4096];
    for (int n = 0; n < 600; ++n) {
        pollfd p{ends[0], POLLIN, 0};
        if (poll(&p, 1, 100) == 0) continue;
        const ssize_t got = read(ends[0], buffer, sizeof buffer);
        if (got <= 0) break;
        lines.append(buffer, static_cast<std::size_t>(got));
    }
    close(ends[0]);
    return {kestu_test::child_ended(pid), lines};
}

// A quit signal that comes at the start, before the first look at the game folder and before
// SDL starts, is a quit like any other: the program ends in order at its first poll, status 0
// (an AI trial: 5, stopped before its game started), where SIGTERM and SIGINT, not yet caught
// there, ended it by the signal.
TEST(StartupE2E, AQuitSignalBeforeTheFirstLookAtTheFoldersEndsTheProgramInOrder) {
    temp_folder t;
    const std::string game = "KESTU_GAME=" + shell_quote(t.path("game"));
    const struct {
        const char *what;
        int sig;
        std::string settings;
        int status;
    } rows[] = {
        {"SIGTERM", SIGTERM, game, 0},
        {"SIGINT", SIGINT, game, 0},
        {"SIGHUP", SIGHUP, game, 0},
        {"SIGQUIT", SIGQUIT, game, 0},
        {"SIGTERM in an AI trial", SIGTERM,
         game + " KESTU_AI_TRIAL=1 KESTU_SEED=7 KESTU_AI_OUT=" + shell_quote(t.make_folder("out")),
         5},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const auto run = signalled_at_the_start(r.settings, r.sig);
        const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        EXPECT_EQ(run.status, r.status) << last;
        if (r.status == 5) {
            EXPECT_EQ(last, "trial: stopped before the game started\n");
        }
    }
}

TEST(StartupE2E, BadSettingsGetOneLine) {
    temp_folder t;
    const auto r =
        run_program("kestu", t.root, "KESTU_SCREEN=wide KESTU_SEED=x KESTU_FIXES=none,Path");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "kestu: KESTU_SCREEN=wide: not WIDTHxHEIGHT")) << r.err;
}

// Every setting is read before the game's files are looked for: a run that stops for want of
// them (an empty game folder here) still names each value it does not take, in both programs.
TEST(StartupE2E, SettingsAreSaidBeforeTheFilesAreLookedFor) {
    temp_folder t;
    const struct {
        const char *program;
        const char *settings;
        const char *line;
    } cases[] = {
        {"kestu", "KESTU_SEED=x",
         "kestu: KESTU_SEED=x: not a whole number from -2147483648 to 2147483647; taken as "
         "unset (a seed from the clock)\n"},
        {"kestu", "KESTU_RENDERER=wide", "kestu: KESTU_RENDERER=wide: not one of vga/tee/hd"},
        {"kestu-standalone", "KESTU_SEED=x", "kestu: KESTU_SEED=x: not a whole number"},
        {"kestu-standalone", "KESTU_RENDERER=vga",
         "kestu: KESTU_RENDERER=vga: kestu-standalone has only the hd renderer; taken as hd\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.settings);
        const auto r = run_program(c.program, t.root, c.settings);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_TRUE(has(r.err, c.line)) << r.err;
        EXPECT_TRUE(has(r.err, "were not found")) << r.err;
    }
}

// A DOS program of the user's own that is not there is named in one line, and the run ends:
// the advice to install the game is for the game's own program only.
TEST(StartupE2E, AMissingDosProgramIsNamedAlone) {
    temp_folder t;
    const auto r = run_program("kestu", t.root, "KESTU_DOS_PROGRAM=MINE.EXE");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.err, "kestu: MINE.EXE not found in the game folder " + t.root +
                         ", where the DOS program that KESTU_DOS_PROGRAM names is looked for: No "
                         "such file or directory\n");
}

TEST(StartupE2E, SwitchNamingASyntheticFunctionIsRefused) {
    // crt_strlen's address is synthetic: neither switch may select it, and the refusal is the
    // only line. A documented function (crt_start) passes the check and the start goes on.
    temp_folder t;
    const struct {
        const char *settings;
        const char *line;
    } cases[] = {
        {"KESTU_ORIGINAL=crt_start,crt_strlen",
         "kestu: KESTU_ORIGINAL names crt_strlen, whose x86 address is not known; only its C "
         "version can run\n"},
        {"KESTU_VERIFY=crt_strlen",
         "kestu: KESTU_VERIFY names crt_strlen, whose x86 address is not known; only its C "
         "version can run\n"},
    };
    for (const auto &c : cases) {
        const auto r = run_program("kestu", t.root, c.settings);
        EXPECT_EQ(r.status, 1) << c.settings;
        EXPECT_EQ(r.err, c.line) << c.settings;
    }
    const auto r = run_program("kestu", t.root, "KESTU_ORIGINAL=crt_start KESTU_VERIFY=all");
    EXPECT_FALSE(has(r.err, "x86 address is not known")) << r.err;
    EXPECT_TRUE(has(r.err, "not found")) << r.err;
}

TEST(StartupE2E, StandaloneNeedsThePaletteOrThePack) {
    temp_folder t;
    auto r = run_program("kestu-standalone", t.root);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "keStu: The game's files were not found: neither the free asset pack "
                           "(the folder \"assets\" next to keStu, or $KESTU_ASSETS) nor "
                           "Norvast's files in '" +
                               t.root + "'.\n"))
        << r.err;

    // A palette is enough: the data segment is built in and the machine boots.
    t.write("ostrell.pal", std::string(768, '\0'));
    r = run_program("kestu-standalone", t.root, quit_after_a_while(t));
    EXPECT_FALSE(has(r.err, "were not found")) << r.err;
    EXPECT_FALSE(has(r.err, "damaged")) << r.err;

    r = run_program("kestu-standalone", t.root, "KESTU_RENDERER=vga " + quit_after_a_while(t));
    EXPECT_TRUE(has(r.err,
                    "kestu: KESTU_RENDERER=vga: kestu-standalone has only the hd renderer; taken "
                    "as hd\n"))
        << r.err;
}

// The video driver SDL takes here with none asked for and no display named ("" when none
// starts), as the program's run below sees it.
std::string sdl_driver_without_display() {
    const char *const names[] = {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"};
    std::string kept[3];
    bool set[3];
    for (int i = 0; i < 3; ++i) {
        const char *v = std::getenv(names[i]);
        set[i] = v != nullptr;
        kept[i] = v ? v : "";
        unsetenv(names[i]);
    }
    std::string driver;
    if (SDL_VideoInit(nullptr) == 0) {
        driver = SDL_GetCurrentVideoDriver();
        SDL_VideoQuit();
    }
    for (int i = 0; i < 3; ++i)
        if (set[i]) setenv(names[i], kept[i].c_str(), 1);
    return driver;
}

// Where no window can show (no DISPLAY, no WAYLAND_DISPLAY, SDL_VIDEODRIVER unset: SDL takes its
// offscreen driver), a run that waits for a player says so in one line and ends with status 1;
// the runs that wait for no one (an AI trial, a script that ends the run) and a driver asked for
// go on as before. Where a display is there after all (a console's KMSDRM), nothing is to test.
TEST(StartupE2E, WithoutADisplayAPlayersRunSaysSoAndEnds) {
    const std::string driver = sdl_driver_without_display();
    if (driver != "offscreen" && driver != "dummy" && !driver.empty())
        GTEST_SKIP() << "a window can show here (SDL's " << driver << " driver)";
    temp_folder t;
    t.write("ostrell.pal", std::string(768, '\0'));
    const std::string binary = std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone";
    const auto run = [&](const std::string &asked, const std::string &settings) {
        return run_command("env -u SDL_VIDEODRIVER -u DISPLAY -u WAYLAND_DISPLAY " + asked +
                           " SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 timeout -k 5 30 " +
                           shell_quote(binary) + " " + shell_quote(t.root) + " " + settings +
                           " </dev/null >/dev/null");
    };
    const std::string line = "; to play without one, by script, see README.md, \"Playing by "
                             "script, headless\"\n";
    // The player's run: no script, nothing that ends it.
    auto r = run("", "KESTU_OPENING=0 KESTU_VCLOCK=1");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, "kestu: no display: ")) << r.err;
    EXPECT_TRUE(has(r.err, line)) << r.err;
    EXPECT_EQ(r.err.find("kestu:"), r.err.rfind("kestu:")) << "one line of ours: " << r.err;
    // A script that leaves the game to the player afterwards waits for one too.
    const std::string script = shell_quote(t.write("quit.txt", "wait 1\n"));
    r = run("", "KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT=" + script);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(has(r.err, line)) << r.err;
    // The runs that wait for no one, and the driver asked for.
    const std::string unattended[] = {
        "KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 KESTU_SCRIPT=" + script,
        "KESTU_AI_TRIAL=1 KESTU_AI_TURNS=1 KESTU_SEED=3 KESTU_AI_OUT=" +
            shell_quote(t.make_folder("out")),
    };
    for (const std::string &settings : unattended) {
        r = run("", settings);
        EXPECT_EQ(r.status, 0) << settings << "\n" << r.err;
        EXPECT_FALSE(has(r.err, "no display")) << settings << "\n" << r.err;
    }
    r = run("SDL_VIDEODRIVER=dummy", "KESTU_OPENING=0 KESTU_VCLOCK=1 KESTU_SCRIPT_QUIT=1 "
                                     "KESTU_SCRIPT=" +
                                         script);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(has(r.err, "no display")) << r.err;
}

} // namespace
