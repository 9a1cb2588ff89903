// kestu-standalone from program_main through the game program's start-up with the built asset
// pack. Every game function has its body: a run that stops at a function without one fails.
#include "dos_run.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;

namespace fs = std::filesystem;

struct standalone_run {
    int status;
    std::string err, out;
};

// The settings of every run here: headless, on the virtual clock, without the opening, and with
// a seed of its own (a test's settings may give another). Without the seed the world was drawn
// from the host's clock at each run, and a world whose first turn opens with a discovery's
// picture took a Return that the script gave to the next box.
const std::string RUN_SETTINGS = "env -u KESTU_GAME -u KESTU_ASSETS -u KESTU_OPENVAST "
                                 "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 "
                                 "KESTU_VCLOCK=1 KESTU_OPENING=0 KESTU_SEED=1 ";

standalone_run run_standalone(const temp_folder &t, const std::string &settings) {
    const std::string out_file = t.root + "/stdout.txt";
    const auto r =
        run_command("cd " + shell_quote(t.root) + " && " + RUN_SETTINGS + settings + " " +
                    shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") +
                    " </dev/null >" + shell_quote(out_file));
    std::string out;
    if (FILE *f = std::fopen(out_file.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
        std::fclose(f);
    }
    return {r.status, r.err, out};
}

// The placeholder that stopped the run, or "" when none did.
std::string stopped_at(const std::string &err) {
    const std::string mark = " has no C function yet";
    const auto end = err.find(mark);
    if (end == std::string::npos) return "";
    const auto start = err.rfind("kestu: ", end);
    return start == std::string::npos ? "" : err.substr(start + 7, end - start - 7);
}

// Writes a script of the runner into the run's folder, first auditing the boxes' slots (a box that
// shows a slot its caller did not set ends the run with status 1); the settings that load it
// and, unless quit is false (the program then goes on after the script), end the run there.
std::string script(const temp_folder &t, const std::string &lines, bool quit = true) {
    const std::string path = t.root + "/run.txt";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        std::fputs(("audit slots\n" + lines).c_str(), f);
        std::fclose(f);
    }
    return "KESTU_SCRIPT=" + shell_quote(path) + (quit ? " KESTU_SCRIPT_QUIT=1" : "");
}

TEST(GameFlowE2E, EscapeAtTheOpeningMenuEndsTheProgram) {
    temp_folder t;
    const auto r = run_standalone(t, script(t, "wait 2\nkey Escape\nwait 2\n"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
}

// From the menu through "New game, random world", the difficulty, the power, the leader's name,
// the power's two pages and the audience at court to the first turn: the game reaches the map
// screen and waits there until the script's end quits it.
TEST(GameFlowE2E, ANewGameGoesFromTheMenuThroughTheSettings) {
    temp_folder t;
    std::string lines = "wait 2\nkey Return\n";
    for (int i = 0; i < 8; ++i) lines += "wait 2\nkey Return\n";
    lines += "wait 30\n";
    const auto r = run_standalone(t, script(t, lines));
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
}

// The demonstration (switch D) skips the menu: a new random world is made and the computer
// plays every power. Its rounds are saved in slot 9 (the game folder, which does not exist yet,
// is made by the first save), its screens come up every fourth round (the Europe screen among
// them), and after its time it saves slot 5 and goes through the opening back into a new
// demonstration, until the script's end quits it.
TEST(GameFlowE2E, TheDemonstrationMakesAWorldWithoutTheMenu) {
    temp_folder t;
    const std::string game = t.path("saves/game");
    const auto r = run_standalone(t, "KESTU_COMMAND_LINE=/D KESTU_TRACE_PROGRAMS=1 KESTU_GAME=" +
                                         shell_quote(game) + " " + script(t, "wait 400\n"));
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Error \""), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Chain failed"), std::string::npos) << r.out;
    for (const char *slot : {"COLONY09.SAV", "COLONY05.SAV"}) {
        const fs::path file = fs::path(game) / slot;
        EXPECT_TRUE(fs::exists(file)) << slot << "\n" << r.err;
        if (fs::exists(file)) {
            EXPECT_GT(fs::file_size(file), 1000u) << slot;
        }
    }
    EXPECT_NE(r.err.find("kestu: running ostrell -od\n"), std::string::npos) << r.err;
}

std::string repeat(const std::string &line, int n) {
    std::string lines;
    for (int i = 0; i < n; ++i) lines += line;
    return lines;
}

// Pixels of a region that differ between two 8-bit shots of one size (colour indexes).
int differing(const kestu_test::bmp_image &a, const kestu_test::bmp_image &b, int x0, int y0,
              int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += a.index[static_cast<std::size_t>(y) * a.width + x] !=
                 b.index[static_cast<std::size_t>(y) * b.width + x];
    return n;
}

// What the runs of a test left, said when the test has failed (at the end of its scope, after an
// ASSERT too): each run's status and standard error, every file of the run's folder with its
// size (the game folder's saves, the shots, the outputs), and where a copy of the folder is kept
// for its shots to be looked at.
struct failure_report {
    const temp_folder &t;
    std::string runs;

    void add(const std::string &name, const standalone_run &r) {
        runs += "the " + name + " run ended with status " + std::to_string(r.status) +
                "; its standard error:\n" + r.err;
    }

    std::string folder() const {
        std::vector<std::string> lines;
        std::error_code e;
        for (auto at = fs::recursive_directory_iterator(t.root, e);
             !e && at != fs::recursive_directory_iterator(); at.increment(e)) {
            const std::string name = fs::relative(at->path(), t.root).string();
            const bool folder = at->is_directory(e);
            lines.push_back("  " + name +
                            (folder ? "/" : " (" + std::to_string(at->file_size(e)) + " bytes)"));
        }
        std::sort(lines.begin(), lines.end());
        std::string text = "the run's folder " + t.root + " held:\n";
        for (const std::string &line : lines) text += line + "\n";
        std::string kept = (fs::temp_directory_path() / "kestu-failed-XXXXXX").string();
        if (!mkdtemp(kept.data())) return text + "(no folder to keep a copy in)\n";
        fs::copy(t.root, kept, fs::copy_options::recursive, e);
        return text + (e ? "(the copy failed: " + e.message() + ")\n"
                         : "a copy of it is kept in " + kept + "\n");
    }

    ~failure_report() {
        if (::testing::Test::HasFailure()) ADD_FAILURE() << runs << folder();
    }
};

// A new game from the opening menu to the map screen is saved in slot 3 through the game menu's
// "Save Game" and its slot dialog, and the program is left through "Quit Game". A second run
// resumes slot 3 from the opening menu: the map screen comes back as it was saved.
TEST(GameFlowE2E, ANewGameSavedInSlotThreeLoadsInTheNextRun) {
    temp_folder t;
    const std::string game = t.path("game"), shots = t.make_folder("shots");
    const std::string where =
        "KESTU_GAME=" + shell_quote(game) + " KESTU_SHOTS=" + shell_quote(shots) + " ";
    const std::string down = "key Down\nwait 0.2\n", game_menu = "down Alt_L\nkey g\nup Alt_L\n";
    // The settings and the first advisor hint to the map screen (the world of the runs' seed
    // opens its first turn with no other box); "Save Game" is the game menu's fifth line, slot 3
    // the dialog's fourth; the saved message; "Quit Game" the ninth line, answered "Yes" (Up from
    // the "No" that the question starts on).
    const std::string first =
        "wait 2\nkey Return\n" + repeat("wait 2\nkey Return\n", 8) + "wait 20\nshot before\n" +
        game_menu + "wait 1\n" + repeat(down, 4) + "key Return\nwait 2\n" + repeat(down, 3) +
        "key Return\nwait 2\nkey Return\nwait 2\n" + game_menu + "wait 1\n" + repeat(down, 8) +
        "key Return\nwait 2\nkey Up\nkey Return\n" + "wait 5\n";
    failure_report report{t, ""};
    const auto saved = run_standalone(t, where + script(t, first));
    report.add("first", saved);
    EXPECT_EQ(saved.status, 0) << saved.err;
    const std::string bytes = kestu_test::read_file(game + "/COLONY03.SAV");
    ASSERT_GT(bytes.size(), 1000u) << saved.err;
    // The signature, version 73, and the header block after block 0: the year 1492.
    EXPECT_EQ(bytes.substr(0, 10), std::string("TRELLWIN\0\x1A", 10));
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[10]) | static_cast<std::uint8_t>(bytes[11]) << 8, 73);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[26]) | static_cast<std::uint8_t>(bytes[27]) << 8,
              1492);
    // The first power's leader and land, as the settings left them.
    EXPECT_NE(bytes.find(std::string("Aldous Wrenfield\0", 17)), std::string::npos);
    EXPECT_NE(bytes.find(std::string("New Harrowmark\0", 15)), std::string::npos);

    // "Resume a saved game" is the opening menu's fourth line; slot 3; the loaded message.
    const std::string second = "wait 2\n" + repeat(down, 3) + "key Return\nwait 2\n" +
                               repeat(down, 3) + "key Return\nwait 2\nkey Return\nwait 3\n" +
                               "shot loaded\nwait 1\n";
    const auto loaded = run_standalone(t, where + script(t, second));
    report.add("second", loaded);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    kestu_test::bmp_image before, after;
    std::string why;
    ASSERT_TRUE(kestu_test::read_bmp(shots + "/before.bmp", before, why)) << why << saved.err;
    ASSERT_TRUE(kestu_test::read_bmp(shots + "/loaded.bmp", after, why)) << why << loaded.err;
    ASSERT_EQ(before.bits, 8);
    ASSERT_EQ(after.bits, 8);
    ASSERT_EQ(after.width, before.width);
    ASSERT_EQ(after.height, before.height);
    const int w = before.width, h = before.height;
    // The menu bar, the status panel with the minimap, and the map view around its middle, where
    // the ship blinks in either shot.
    EXPECT_EQ(differing(before, after, 0, 0, w, 8), 0) << "menu bar";
    // The minimap's marks may blink: a few of the panel's pixels may differ.
    EXPECT_LE(differing(before, after, 241, 8, w, 200), 4) << "status panel";
    EXPECT_EQ(differing(before, after, 0, 8, 240, 56), 0) << "map view, top";
    EXPECT_EQ(differing(before, after, 0, 180, 240, h), 0) << "map view, bottom";
    EXPECT_EQ(differing(before, after, 0, 8, 36, h), 0) << "map view, left";
}

// The script's lines from the opening menu to a new game retired at once through the game menu
// ("Retire", the game menu's eighth line, answered "Retire now", Up from the "Play on" that the
// question starts on): the settings, the first advisor hint's Return, the game menu. The score
// page comes up next.
std::string retire_at_once() {
    return "wait 2\nkey Return\n" + repeat("wait 2\nkey Return\n", 9) +
           "wait 20\ndown Alt_L\nkey g\nup Alt_L\nwait 1\n" + repeat("key Down\nwait 0.2\n", 7) +
           "key Return\nwait 2\nkey Up\nkey Return\n";
}

// The place that retiring at once with the settings' first choices gives: the leader's name in
// 24 bytes of HALLFAME.DAT's first place.
const std::string RETIRED_LEADER = std::string("Aldous Wrenfield") + std::string(8, '\0');

// A new game retired at once: the score, the exploits and the hall of honour come up, and
// HALLFAME.DAT is written into the game folder (made by the first write) with the leader in the
// first place.
TEST(GameFlowE2E, RetiringWritesTheHallOfHonour) {
    temp_folder t;
    const std::string game = t.path("game");
    const std::string lines = retire_at_once() + repeat("wait 3\nkey Return\n", 2) + "wait 5\n";
    const auto r = run_standalone(t, "KESTU_GAME=" + shell_quote(game) + " " + script(t, lines));
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string hall = kestu_test::read_file(game + "/HALLFAME.DAT");
    ASSERT_EQ(hall.size(), 210u) << r.err;
    auto word = [&](std::size_t at) {
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(hall[at]) |
                                         static_cast<std::uint8_t>(hall[at + 1]) << 8);
    };
    // Place 1: the leader's name in 24 bytes, the nation (+24) 0, the year (+30) 1492 and the
    // difficulty (+34) of the settings' first choices; the other four places are empty.
    EXPECT_EQ(hall.substr(0, 24), RETIRED_LEADER);
    EXPECT_EQ(word(24), 0);
    EXPECT_EQ(word(30), 1492);
    EXPECT_EQ(word(34), 0);
    for (std::size_t place = 1; place < 5; ++place) EXPECT_EQ(word(42 * place + 24), -1) << place;
}

// Where the lines of a program that the test stops go.
enum class lines_to {
    file,        // a file the test reads
    closed_pipe, // a pipe whose reader is gone when the stop comes (a `| tee` closed with it)
    terminal,    // a terminal of the program's own, which the stop closes (a hang-up)
};

struct stopped_run {
    int status; // the exit status, 128 + the signal that ended it, or -1 when it did not end
    std::string lines;
};

// Reads what is there to read from fd (made non-blocking), so that the program's writes to it
// never wait for the test.
void drain(int fd) {
    if (fd < 0) return;
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

// kestu-standalone in the run's folder with the settings, in a session of its own and with the
// signals' default actions (as a terminal's shell starts it), until the file `shown` exists;
// then it gets the signals of first (a 0-terminated list; none when null), each in turn, and is
// stopped: by the signal sig, after the pipe of its lines lost its reader for
// lines_to::closed_pipe, or by the close of its terminal for lines_to::terminal.
stopped_run run_and_stop(const temp_folder &t, const std::string &settings,
                         const std::string &shown, int sig, lines_to where,
                         const int *first = nullptr) {
    const std::string command =
        "exec " + RUN_SETTINGS + settings + " " +
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone");
    const std::string err_file = t.path("err.txt");
    int master = -1, pipe_ends[2] = {-1, -1};
    std::string terminal;
    if (where == lines_to::terminal) {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return {-1, "no pty"};
        terminal = ptsname(master);
    }
    if (where == lines_to::closed_pipe && pipe(pipe_ends) != 0) return {-1, "no pipe"};
    const pid_t pid = fork();
    if (pid == 0) {
        kestu_test::child_as_a_shell_starts_it();
        int in = open("/dev/null", O_RDONLY), err = -1;
        if (where == lines_to::terminal) {
            err = open(terminal.c_str(), O_RDWR); // the session's terminal from now on
            in = err;
        } else if (where == lines_to::closed_pipe) {
            err = pipe_ends[1];
        } else {
            err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        }
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || err < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(t.root.c_str()) != 0)
            _exit(126);
        // Only the test holds the terminal's other side and the pipe's reader: their close
        // is the hang-up.
        for (const int fd : {master, pipe_ends[0], pipe_ends[1], in, err, out})
            if (fd > 2) close(fd);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    const int drained = master >= 0 ? master : pipe_ends[0];
    if (pipe_ends[1] >= 0) close(pipe_ends[1]);
    if (drained >= 0) fcntl(drained, F_SETFL, fcntl(drained, F_GETFL) | O_NONBLOCK);
    int status = 0;
    bool up = false, gone = false;
    for (int n = 0; n < 1200 && !up && !gone; ++n) {
        drain(drained);
        up = fs::exists(shown);
        if (!up) {
            gone = waitpid(pid, &status, WNOHANG) == pid;
            usleep(50000);
        }
    }
    if (gone) {
        if (drained >= 0) close(drained);
        return {-1, "ended before " + shown + " was shown: " + kestu_test::read_file(err_file)};
    }
    if (drained >= 0) close(drained);
    for (const int *n = first; n && *n; ++n) kill(pid, *n);
    if (where != lines_to::terminal) kill(pid, sig);
    const int code = kestu_test::child_ended(pid);
    return {code, kestu_test::read_file(err_file)};
}

// Closing the terminal that runs the game (SIGHUP), SIGQUIT, SIGTERM or SIGINT while the end of
// a game's score page or hall page is up: the new place is recorded in HALLFAME.DAT with its
// line, as on the page's dismissal, and the program ends in order (status 0). The terminal's
// close also takes the lines' way out: their writes fail, and end nothing, where they go to the
// closed terminal or into a pipe whose reader is gone. SIGUSR1, SIGUSR2 and SIGALRM, which ended
// the program at once with the place lost, are ignored: a quit after them still records it.
TEST(GameFlowE2E, AQuitOrAHangUpOnTheLastPagesStillRecordsThePlace) {
    static const int ignored[] = {SIGUSR1, SIGUSR2, SIGALRM, 0};
    struct stop_row {
        const char *what;
        int sig;
        lines_to where;
        const int *first = nullptr; // signals sent before sig, 0-terminated
    };
    const stop_row stops[] = {
        {"SIGUSR1, SIGUSR2 and SIGALRM, then SIGTERM", SIGTERM, lines_to::file, ignored},
        {"SIGTERM", SIGTERM, lines_to::file},
        {"SIGINT", SIGINT, lines_to::file},
        {"SIGHUP", SIGHUP, lines_to::file},
        {"SIGQUIT", SIGQUIT, lines_to::file},
        {"SIGTERM, the lines' pipe closed", SIGTERM, lines_to::closed_pipe},
        {"SIGHUP, the lines' pipe closed", SIGHUP, lines_to::closed_pipe},
        {"the terminal closed", 0, lines_to::terminal},
    };
    const std::string recorded = "kestu: the place of Aldous Wrenfield (colonial rating 0%) is "
                                 "recorded as place 1 of the hall of honour\n";
    for (const char *page : {"score", "hall"}) {
        // The score page's shot, then for the hall its Return and its shot; the script ends
        // there, and the page waits for a key.
        const std::string lines =
            retire_at_once() + "wait 3\nshot score\n" +
            (std::string(page) == "hall" ? "key Return\nwait 3\nshot hall\n" : "");
        for (const stop_row &stop : stops) {
            SCOPED_TRACE(std::string(stop.what) + " on the " + page + " page");
            temp_folder t;
            const std::string game = t.path("game"), shots = t.make_folder("shots");
            const stopped_run r = run_and_stop(
                t,
                "KESTU_GAME=" + shell_quote(game) + " KESTU_SHOTS=" + shell_quote(shots) + " " +
                    script(t, lines, false),
                shots + "/" + page + ".bmp", stop.sig, stop.where, stop.first);
            EXPECT_EQ(r.status, 0) << r.lines;
            EXPECT_EQ(kestu_test::read_file(game + "/HALLFAME.DAT").substr(0, 24), RETIRED_LEADER)
                << r.lines;
            if (stop.where == lines_to::file) {
                EXPECT_NE(r.lines.find(recorded), std::string::npos) << r.lines;
            }
        }
    }
}

// A shot whose name is a FIFO never holds the run: with no program reading it, the run says so
// in one line and goes on to its end; with a reader that never reads, each quit signal still
// ends the run in order, the write given up and said, with status 1 for the shot that was not
// written. The memory dump into such a FIFO as the quit ends the run is given up too.
TEST(GameFlowE2E, AShotOrDumpWhoseNameIsAFifoNeverHoldsTheRun) {
    temp_folder t;
    const std::string shots = t.make_folder("shots"), game = t.path("game");
    const std::string fifo = shots + "/menu.bmp", dump = t.path("memory.bin");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dump.c_str(), 0600), 0);
    const std::string settings = "KESTU_GAME=" + shell_quote(game) +
                                 " KESTU_SHOTS=" + shell_quote(shots) +
                                 " KESTU_DUMP_MEMORY=" + shell_quote(dump) + " ";
    const std::string unread = "cannot write " + fifo +
                               ", the shot menu in the folder that KESTU_SHOTS names: no program "
                               "reads the FIFO\n";
    const auto r = run_standalone(t, settings + script(t, "wait 3\nshot menu\nwait 1\n"));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(unread), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("kestu: cannot write " + dump +
                         ", the memory dump that KESTU_DUMP_MEMORY names: no program reads the "
                         "FIFO\n"),
              std::string::npos)
        << r.err;

    // The first shot fits in the FIFO's buffer; the second waits.
    const std::string stopped = "cannot write " + fifo +
                                ", the shot menu in the folder that KESTU_SHOTS names: a quit "
                                "signal stopped the write\n";
    for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(sig));
        fs::remove(shots + "/before.bmp");
        // Readers that hold the FIFOs open and never read.
        const int shot_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int dump_reader = open(dump.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(shot_reader, 0);
        ASSERT_GE(dump_reader, 0);
        const stopped_run run = run_and_stop(
            t, settings + script(t, "wait 3\nshot before\nshot menu\nshot menu\nwait 60\n"),
            shots + "/before.bmp", sig, lines_to::file);
        close(shot_reader);
        close(dump_reader);
        EXPECT_EQ(run.status, 1) << run.lines;
        EXPECT_NE(run.lines.find(stopped), std::string::npos) << run.lines;
        EXPECT_NE(run.lines.find(": 1 line refused or not carried out; status 1\n"),
                  std::string::npos)
            << run.lines;
        EXPECT_NE(run.lines.find("kestu: cannot write " + dump +
                                 ", the memory dump that KESTU_DUMP_MEMORY names: a quit signal "
                                 "stopped the write\n"),
                  std::string::npos)
            << run.lines;
    }
}

// The game's own end before the script's last line: on the new game's map screen Escape and
// "Yes, quit" end the game, and the lines after them never run. The run says which lines it left
// and ends with status 1, so that a check whose shots were never taken does not pass.
TEST(GameFlowE2E, TheGamesOwnEndBeforeTheScriptsLastLineFailsTheRun) {
    temp_folder t;
    const std::string shots = t.make_folder("shots");
    const std::string lines = "wait 2\nkey Return\n" + repeat("wait 2\nkey Return\n", 8) +
                              "wait 20\nkey Escape\nkey Down\nkey Return\nwait 2\nshot after1\n"
                              "shot after2\n";
    const auto r = run_standalone(t, "KESTU_GAME=" + shell_quote(t.path("game")) + " KESTU_SHOTS=" +
                                         shell_quote(shots) + " " + script(t, lines));
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    // The end comes while the Return's 150 ms run, or during the wait after them: the wait is
    // then the line that was running, and the two shots are the lines left.
    const std::string file = "script: " + t.root + "/run.txt: ";
    const bool before_the_wait =
        r.err.find(file + "the program ended with 3 lines not carried out, from line 24 on\n" +
                   file + "3 lines refused or not carried out; status 1\n") != std::string::npos;
    const bool during_the_wait =
        r.err.find(file + "the program ended with 2 lines not carried out, from line 25 on\n" +
                   file + "2 lines refused or not carried out; status 1\n") != std::string::npos;
    EXPECT_TRUE(before_the_wait || during_the_wait) << r.err;
    EXPECT_FALSE(fs::exists(shots + "/after1.bmp"));
    EXPECT_FALSE(fs::exists(shots + "/after2.bmp"));
}

// The pointer moved by a script into the opening menu's last pixel is in the shot: SDL's dummy
// driver has no colour cursors, so the game draws its pointer itself, as it does when told to
// (KESTU_POINTER=drawn). Whether it drew the pointer once depended on whether a present, paced by
// the host's clock, had come between the mouse's start and the move: a fast host left it out.
TEST(GameFlowE2E, AScriptsMovedPointerIsInTheShotHoweverFastTheHost) {
    temp_folder t;
    const std::string shots = t.make_folder("shots");
    const std::string lines = "wait 3\nmove 319 199\nwait 0.3\nshot menu\nwait 1\n";
    std::string taken[2];
    for (int drawn = 0; drawn < 2; ++drawn) {
        const auto r =
            run_standalone(t, std::string(drawn ? "KESTU_POINTER=drawn " : "") +
                                  "KESTU_GAME=" + shell_quote(t.path("game")) +
                                  " KESTU_SHOTS=" + shell_quote(shots) + " " + script(t, lines));
        ASSERT_EQ(r.status, 0) << r.err;
        taken[drawn] = kestu_test::read_file(shots + "/menu.bmp");
        ASSERT_FALSE(taken[drawn].empty()) << r.err;
    }
    kestu_test::bmp_image shot;
    std::string why;
    ASSERT_TRUE(kestu_test::read_bmp(shots + "/menu.bmp", shot, why)) << why;
    EXPECT_EQ(shot.index[199 * 320 + 319], 0) << "the pointer's outline at its hot spot";
    EXPECT_TRUE(taken[0] == taken[1]) << "the pointer left out of the frame";
}

TEST(GameFlowE2E, AMissingPackFileEndsWithItsExitValueInTextMode) {
    temp_folder t;
    const fs::path pack = fs::path(t.root) / "pack";
    fs::copy(fs::path(KESTU_TEST_BINARY_DIR) / "assets", pack, fs::copy_options::recursive);
    fs::remove(pack / "fonts" / "FONTTINY.png");
    const auto r = run_standalone(t, "KESTU_ASSETS=" + shell_quote(pack.string()));
    EXPECT_EQ(stopped_at(r.err), "") << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    // The run-time writes the text-mode line end of DOS.
    EXPECT_NE(r.out.find("Exit value: 22\r\n"), std::string::npos) << r.out << r.err;
}

} // namespace
