// A short AI trial of kestu-standalone, headless: 50 turns with a fixed seed end with exit 0 and
// the four output files, and a second run with the same seed writes the same files (apart from
// the wall-clock seconds). Until the whole game path exists the run stops at a placeholder, and
// the test reports itself skipped.
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using kestu_test::read_file;
using kestu_test::run_command;
using kestu_test::shell_quote;
using kestu_test::temp_folder;
namespace fs = std::filesystem;

// A trial that has not ended by then is stopped (status 124).
constexpr int TRIAL_SECONDS = 60;

kestu_test::run_result run_trial(const temp_folder &game, const std::string &out,
                                 const std::string &settings = "") {
    return run_command("env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 " +
                       settings + " timeout " + std::to_string(TRIAL_SECONDS) + " " +
                       shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
                       shell_quote(game.root) +
                       " KESTU_AI_TRIAL=1 KESTU_SEED=1234 KESTU_AI_TURNS=50 KESTU_AI_OUT=" +
                       shell_quote(out) + " </dev/null >/dev/null");
}

// The file without its "wall_seconds" line.
std::string without_wall_seconds(const std::string &text) {
    const auto at = text.find("  \"wall_seconds\": ");
    if (at == std::string::npos) return text;
    return text.substr(0, at) + text.substr(text.find('\n', at) + 1);
}

TEST(TrialE2E, AShortTrialWritesTheSameFilesForTheSameSeed) {
    temp_folder game;
    game.write("ostrell.pal", std::string(768, '\0'));
    const std::string first = game.make_folder("first"), second = game.make_folder("second");
    const auto r = run_trial(game, first);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("trial: turn_cap at turn 50 "), std::string::npos) << r.err;
    const auto again = run_trial(game, second);
    ASSERT_EQ(again.status, 0) << again.err;
    for (const char *name : {"timeline.csv", "timeline.json", "map.json", "results.json"}) {
        const std::string a = read_file(first + "/" + name), b = read_file(second + "/" + name);
        EXPECT_FALSE(a.empty()) << name;
        EXPECT_EQ(without_wall_seconds(a), without_wall_seconds(b)) << name;
    }
}

// A trial whose writes fail part-way (here a file-size limit of 8,192 bytes, as a disk that
// fills would) leaves no cut file: each output in the folder is whole, the same as a run without
// the limit writes, or absent with its own line; no temporary file stays, and the status is 4.
TEST(TrialE2E, AWriteCutPartWayLeavesEachFileWholeOrAbsent) {
    temp_folder game;
    game.write("ostrell.pal", std::string(768, '\0'));
    const std::string whole = game.make_folder("whole"), cut = game.make_folder("cut");
    const auto r = run_trial(game, whole);
    ASSERT_EQ(r.status, 0) << r.err;
    constexpr std::size_t LIMIT = 8192;
    const auto limited = run_trial(game, cut, "prlimit --fsize=" + std::to_string(LIMIT));
    EXPECT_EQ(limited.status, 4) << limited.err;
    const std::pair<const char *, const char *> files[] = {
        {"timeline.csv", "the trial's timeline (CSV)"},
        {"timeline.json", "the trial's timeline (JSON)"},
        {"map.json", "the trial's map"},
        {"results.json", "the trial's results"}};
    std::vector<std::string> kept;
    for (const auto &[name, role] : files) {
        SCOPED_TRACE(name);
        const std::string text = read_file(whole + "/" + name);
        const std::string line = "trial: cannot write " + cut + "/" + name + ", " + role +
                                 " in the folder that KESTU_AI_OUT names: File too large\n";
        if (text.size() <= LIMIT) {
            EXPECT_EQ(without_wall_seconds(read_file(cut + "/" + name)),
                      without_wall_seconds(text));
            EXPECT_EQ(limited.err.find(line), std::string::npos) << limited.err;
            kept.push_back(name);
        } else {
            EXPECT_FALSE(fs::exists(cut + "/" + name));
            EXPECT_NE(limited.err.find(line), std::string::npos) << limited.err;
        }
    }
    // The limit cuts the map (13 KB) and keeps the timelines: some files, not all.
    EXPECT_GT(read_file(whole + "/map.json").size(), LIMIT);
    EXPECT_FALSE(kept.empty());
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(cut)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
    EXPECT_NE(limited.err.find(" s; the files it could write are in " + cut +
                               ", the folder that KESTU_AI_OUT names\n"),
              std::string::npos)
        << limited.err;
}

// SIGTERM, SIGINT, SIGHUP (the terminal closed) and SIGQUIT stop a trial at the next poll:
// status 5, the closing line with the turn, and the four files of the game so far, results.json
// marked partial; the files an earlier run left in the folder are gone from the start.
TEST(TrialE2E, ASignalStopsATrialWithItsOwnStatusAndPartialFiles) {
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    for (const char *signal : {"TERM", "INT", "HUP", "QUIT"}) {
        SCOPED_TRACE(signal);
        temp_folder game;
        game.write("ostrell.pal", std::string(768, '\0'));
        const std::string out = game.make_folder("out"), err = game.path("err.txt");
        for (const char *name : names) game.write(std::string("out/") + name, "an earlier run's");
        // The trial in the background (with the signals' default actions, which a shell's
        // background job would not have for SIGINT) until its progress line of turn 20.
        const std::string trial =
            "env --default-signal=INT,TERM,HUP,QUIT SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
            "KESTU_NO_AUDIO=1 timeout " +
            std::to_string(TRIAL_SECONDS) + " " +
            shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone") + " " +
            shell_quote(game.root) + " KESTU_AI_TRIAL=1 KESTU_SEED=1234 KESTU_AI_TURNS=1000 " +
            "KESTU_AI_OUT=" + shell_quote(out) + " </dev/null >/dev/null 2>" + shell_quote(err);
        const std::string wait_for_turn_20 = "n=0; until grep -q '^trial: turn 20,' " +
                                             shell_quote(err) +
                                             " || [ $n -ge 1200 ]; do sleep 0.05; n=$((n+1)); done";
        const auto r = run_command(trial + " & pid=$!; " + wait_for_turn_20 + "; kill -" + signal +
                                   " $pid; wait $pid");
        const std::string lines = read_file(err);
        EXPECT_EQ(r.status, 5) << lines;
        const auto at = lines.find("trial: stopped at turn ");
        ASSERT_NE(at, std::string::npos) << lines;
        EXPECT_GE(std::atoi(lines.c_str() + at + 23), 20) << lines;
        for (const char *name : names)
            EXPECT_NE(read_file(out + "/" + name), "an earlier run's") << name;
        const std::string results = read_file(out + "/results.json");
        EXPECT_NE(results.find("\"ended\": \"stopped\",\n  \"partial\": true,"), std::string::npos)
            << results;
    }
}

// A trial writes nothing into the game folder (no autosave, no saved game, no hall of honour),
// so it makes none: neither the missing folder it is given nor, given none, the fallback "game"
// in the current folder (the README's command). Two trials from one folder at once, as the
// batches run them, both end with their files.
TEST(TrialE2E, ATrialMakesNoGameFolder) {
    temp_folder t;
    const std::string first = t.make_folder("first"), second = t.make_folder("second");
    const std::string program =
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone");
    // The settings in the environment: a first argument is always the game folder.
    const auto trial = [&](const std::string &out, const std::string &game) {
        return "env -u KESTU_GAME SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KESTU_NO_AUDIO=1 "
               "KESTU_AI_TRIAL=1 KESTU_SEED=1234 KESTU_AI_TURNS=5 KESTU_AI_OUT=" +
               out + " timeout " + std::to_string(TRIAL_SECONDS) + " " + program + game +
               " </dev/null >/dev/null 2>" + out + ".txt";
    };
    const auto r = run_command("cd " + shell_quote(t.root) + " && { " +
                               trial("first", " " + shell_quote(t.path("saves/norvast"))) + " & " +
                               trial("second", "") + "; a=$?; wait $!; b=$?; exit $((a | b)); }");
    const std::string lines = read_file(t.path("first.txt")) + read_file(t.path("second.txt"));
    EXPECT_EQ(r.status, 0) << lines;
    EXPECT_FALSE(fs::exists(t.path("saves"))) << lines;
    EXPECT_FALSE(fs::exists(t.path("game"))) << lines;
    EXPECT_EQ(lines.find("game folder"), std::string::npos) << lines;
    for (const std::string &out : {first, second})
        EXPECT_TRUE(fs::exists(out + "/results.json")) << out << "\n" << lines;
}

// The palette's bytes reach the game's course (docs/trials.md, "What a trial's game depends
// on"): seed 20 plays another game from turn 78 with a palette of zeros in the game folder than
// with the asset pack's palette. The game folder that the benchmarks use (trial_game_folder)
// plays the README's game, a trial run from a folder without a game folder; the palette of
// zeros, which they used before, is seen to play another. With KESTU_CLASSIC=0 the folder of
// zeros plays the README's game too: the game's files, its palette among them, then come from
// the asset pack (the way docs/trials.md gives to play the README's games beside a game folder
// of one's own).
TEST(TrialE2E, TheBenchmarksPlayTheREADMEsGame) {
    temp_folder t;
    t.write("zeros/ostrell.pal", std::string(768, '\0'));
    const std::string program =
        shell_quote(std::string(KESTU_TEST_BINARY_DIR) + "/kestu-standalone");
    const auto trial = [&](const std::string &out, const std::string &game,
                           const std::string &settings = "") {
        const auto r = run_command(
            "cd " + shell_quote(t.root) + " && env -u KESTU_GAME SDL_VIDEODRIVER=dummy " +
            settings + "KESTU_AI_TRIAL=1 KESTU_SEED=20 KESTU_AI_TURNS=80 KESTU_AI_OUT=" +
            shell_quote(t.make_folder(out)) + " timeout " + std::to_string(TRIAL_SECONDS) + " " +
            program + game + " </dev/null >/dev/null");
        EXPECT_EQ(r.status, 0) << out << "\n" << r.err;
        std::string files;
        for (const char *name : {"timeline.csv", "timeline.json", "map.json", "results.json"})
            files += without_wall_seconds(read_file(t.path(out + "/" + name)));
        return files;
    };
    const std::string readme = trial("readme", "");
    EXPECT_FALSE(fs::exists(t.path("game")));
    EXPECT_EQ(trial("bench", " " + shell_quote(kestu_test::trial_game_folder(t))), readme);
    EXPECT_NE(trial("zeros", " " + shell_quote(t.path("zeros"))), readme);
    EXPECT_EQ(trial("not_classic", " " + shell_quote(t.path("zeros")), "KESTU_CLASSIC=0 "), readme);
}

// The host file layer answers each name from an index of its folder's names, so that a DOS
// open costs one host open (a built-in text, a kept picture: none), not one or more per folder
// tried. The profile's counters: the DOS opens, and the host opens of files and folders. The
// sound files driver asks the same indexes for its pieces: the silent trial tries no open of a
// file that is not there (its game folder has no sound folder, nor a custom folder). A folder
// changed within the last moments is listed again at every look (its time may not yet tell a
// later change), so the game folder made here is dated back first: the count is the index's
// own, whatever the machine's speed.
TEST(TrialE2E, DosOpensCostAtMostTwoHostOpensEach) {
    temp_folder game;
    game.write("ostrell.pal", std::string(768, '\0'));
    const std::string out = game.make_folder("out");
    fs::last_write_time(game.root, fs::file_time_type::clock::now() - std::chrono::minutes(1));
    const auto r = run_trial(game, out, "KESTU_PROFILE=1");
    ASSERT_EQ(r.status, 0) << r.err;
    unsigned long long dos_opens = 0, host_opens = 0;
    const auto dos_at = r.err.find("profile: dos file open");
    ASSERT_NE(dos_at, std::string::npos) << r.err;
    double total_ms = 0;
    ASSERT_EQ(std::sscanf(r.err.c_str() + dos_at, "profile: dos file open %lf %llu", &total_ms,
                          &dos_opens),
              2);
    const auto files_at = r.err.find("files: ");
    ASSERT_NE(files_at, std::string::npos) << r.err;
    const auto opens_at = r.err.find(" names looked up, ", files_at);
    ASSERT_NE(opens_at, std::string::npos) << r.err;
    ASSERT_EQ(
        std::sscanf(r.err.c_str() + opens_at, " names looked up, %llu host opens", &host_opens), 1);
    EXPECT_GT(dos_opens, 50u);
    EXPECT_LE(host_opens, 2 * dos_opens)
        << dos_opens << " DOS opens, " << host_opens << " host opens";
    const auto failing_at = r.err.find(" failing opens\n", files_at);
    ASSERT_NE(failing_at, std::string::npos) << r.err;
    const auto count_at = r.err.rfind(", ", failing_at);
    ASSERT_NE(count_at, std::string::npos) << r.err;
    EXPECT_EQ(std::strtoull(r.err.c_str() + count_at + 2, nullptr, 10), 0u)
        << "opens of files that are not there: " << r.err.substr(files_at);
}

} // namespace
