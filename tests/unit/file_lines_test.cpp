// Every line about a file or folder that the user names (by a setting or an argument) says which
// file, what it is for (its role, and the setting or argument that named it) and the host's
// reason for the failure: a missing folder, a path through a regular file, a folder where a file
// is expected. The cases work as root too (no permission is relied on).
#include "asset_pack.h"
#include "audio.h"
#include "exe_load.h"
#include "host_files.h"
#include "ports.h"
#include "renderer.h"
#include "script.h"
#include "settings.h"
#include "trace.h"
#include "trial.h"
#include "trial_output.h"
#include "verify.h"

#include "process_state.h"
#include "scoped_environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using kestu_test::scoped_environment;

// The settings that the cases set, unset around each case.
const char *const case_settings[] = {"KESTU_SCRIPT",     "KESTU_SHOTS",      "KESTU_AI_TRIAL",
                                     "KESTU_AI_OUT",     "KESTU_GAME",       "KESTU_WAV",
                                     "KESTU_NO_AUDIO",   "KESTU_PORT_LOG",   "KESTU_FRAMES",
                                     "KESTU_FRAMES_RAW", "KESTU_SOUND_LOG",  "KESTU_VERIFY_SUMMARY",
                                     "KESTU_HD_ART",     "KESTU_DOS_PROGRAM"};

// Drives the program's own loading, saving and start-up code into a failure and compares what it
// prints on stderr, character by character, with a full expected line. Each table entry carries a
// function that sets up its failure below a scratch folder, triggers the message and returns the
// expected text. One test walks the table, emptying the folder and clearing settings and folder
// records before each entry, and then also looks for the path, the naming setting and the reason
// in the line. The entries work on process-wide state (environment, current folder, folder_set,
// the output hooks), so whatever the loop does not reset an entry has to put back itself.
struct file_line_case {
    const char *what;
    const char *named_by; // the setting or argument that the line names
    const char *reason;   // the host's reason (or the program's own, where no call failed)
    // Runs the code that says the line, with the failure set up under dir; returns the line
    // that is expected.
    std::function<std::string(const std::string &dir)> run;
};

void write_text(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Runs a script of the given text with shots into the folder that KESTU_SHOTS names (or the
// current folder when shots is null); the outputs are the program's own but for the present. A
// wait after the text keeps the script's end, and its line, out of the run.
void run_script(const std::string &dir, const std::string &text, const char *shots) {
    // Null leaves the setting as the loop left it, unset, while an empty string sets it to
    // nothing. The two must stay distinct, since the program words its line differently for each.
    if (shots) setenv("KESTU_SHOTS", shots, 1);
    // The caller's command is the first line of run.txt, which is why the expected texts say
    // "run.txt:1:".
    write_text(dir + "/run.txt", text + "wait 10\n");
    script_out = script_default_outputs();
    script_out.present = [] {};
    // With the default hook replaced, a script that asks to exit cannot end the test process.
    script_out.exit = [](int) {};
    // These readers answer false, so neither a window nor a finished frame is needed to take a
    // shot.
    script_out.read_window = [](std::vector<u32> &, int &, int &) { return false; };
    script_out.game_frame = [](std::vector<u8> &, int &, int &) { return false; };
    script_out.hd_frame = [](std::vector<u32> &, int &, int &) { return false; };
    script_out.pointer_state = [](pointer_state_record &out) { out = {}; };
    script_out.save_pointer = [](const char *path) {
        // The picture is blank but goes through the program's real bitmap writer, so the failure
        // and its reason come from an actual attempt to create the file.
        const u32 pixels[16 * 16] = {};
        return script_write_bmp32(path, pixels, 16, 16);
    };
    renderer_current = &renderer_vga_ops;
    if (script_load((dir + "/run.txt").c_str())) script_step(1000);
    script_out = script_default_outputs();
}

// The trial's settings read with the output folder out.
void trial_with_output(const std::string &out) {
    setenv("KESTU_AI_TRIAL", "1", 1);
    setenv("KESTU_AI_OUT", out.c_str(), 1);
    // Settings read by an earlier case are dropped first, so that the read below sees the
    // environment just set.
    trial_forget();
    (void)ai_trial_settings();
}

// Finds the game folder as start-up would for this command line; args[0] is the program's name, so
// args[1] is the first argument. The arguments are taken by value because argv needs writable
// characters, and the pointers stay good because args is not resized afterwards. The search may
// itself print a line, as it does when the folder turns out to be a file.
std::string game_folder_of(std::vector<std::string> args) {
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    char out[1024] = "";
    (void)startup_find_game_folder(static_cast<int>(argv.size()), argv.data(), "", "OSTRELL.EXE",
                                   "ostrell.exe", out, sizeof out);
    return out;
}

// Each entry gives its title, the text that must name the culprit, the reason and the function to
// run. The comparison is exact, so an entry must cause one line and nothing else on stderr; a
// set-up step that also complains would make it fail.
const file_line_case file_line_cases[] = {
    {"a script that is not there", "KESTU_SCRIPT", "No such file or directory",
     [](const std::string &dir) {
         (void)script_load((dir + "/nosuch.txt").c_str());
         return "kestu: cannot read " + dir +
                "/nosuch.txt, the script that KESTU_SCRIPT names: No such file or directory\n";
     }},
    {"a script that is a folder", "KESTU_SCRIPT", "Is a directory",
     [](const std::string &dir) {
         // On Linux fopen can open a folder for reading and only the first read fails, so this
         // reason has to be picked up from the read, not from the open.
         fs::create_directories(dir + "/scripts");
         (void)script_load((dir + "/scripts").c_str());
         return "kestu: cannot read " + dir +
                "/scripts, the script that KESTU_SCRIPT names: Is a directory\n";
     }},
    {"a script below a regular file", "KESTU_SCRIPT", "Not a directory",
     [](const std::string &dir) {
         // A regular file used as a folder on the path gives "Not a directory", which tells the
         // user more than a plain "not found" would.
         write_text(dir + "/file", "x");
         (void)script_load((dir + "/file/run.txt").c_str());
         return "kestu: cannot read " + dir +
                "/file/run.txt, the script that KESTU_SCRIPT names: Not a directory\n";
     }},
    {"a shots folder that is not there", "KESTU_SHOTS", "No such file or directory",
     [](const std::string &dir) {
         // Here the folder itself is at fault, so the line says "cannot write into" it and that no
         // shot is written. The next case has a good folder and a blocked file, and names the file
         // instead.
         run_script(dir, "shot menu\n", (dir + "/shots").c_str());
         return "script: " + dir + "/run.txt:1: cannot write into " + dir +
                "/shots, the shots folder that KESTU_SHOTS names: No such file or directory; no "
                "shot is written\n";
     }},
    {"a shot where a folder stands", "KESTU_SHOTS", "Is a directory",
     [](const std::string &dir) {
         // The command's word plus ".bmp" is the file name, so a folder called menu.bmp stands
         // exactly where "shot menu" wants to write.
         fs::create_directories(dir + "/menu.bmp");
         run_script(dir, "shot menu\n", dir.c_str());
         return "script: " + dir + "/run.txt:1: cannot write " + dir +
                "/menu.bmp, the shot menu in the folder that KESTU_SHOTS names: Is a directory\n";
     }},
    // Unset, the current folder takes the shots, and the line blames no setting.
    {"a shot where a folder stands, KESTU_SHOTS unset", "(KESTU_SHOTS is unset)", "Is a directory",
     [](const std::string &dir) {
         fs::create_directories(dir + "/menu.bmp");
         const fs::path working = fs::current_path();
         // The relative path ./menu.bmp must meet the folder made above, so the process moves into
         // dir for the run and back straight after. The script is still found because dir is an
         // absolute path.
         fs::current_path(dir);
         run_script(dir, "shot menu\n", nullptr);
         fs::current_path(working);
         return "script: " + dir +
                "/run.txt:1: cannot write ./menu.bmp, the shot menu in the current folder "
                "(KESTU_SHOTS is unset): Is a directory\n";
     }},
    // Empty, it names no folder: the current one takes the shots, and the line says so.
    {"a shot where a folder stands, KESTU_SHOTS empty", "(KESTU_SHOTS is empty)", "Is a directory",
     [](const std::string &dir) {
         fs::create_directories(dir + "/menu.bmp");
         const fs::path working = fs::current_path();
         fs::current_path(dir);
         // The empty string is passed on and set, unlike the null of the case before; only the
         // words in brackets differ in the result.
         run_script(dir, "shot menu\n", "");
         fs::current_path(working);
         return "script: " + dir +
                "/run.txt:1: cannot write ./menu.bmp, the shot menu in the current folder "
                "(KESTU_SHOTS is empty): Is a directory\n";
     }},
    {"a pointer picture where a folder stands", "KESTU_SHOTS", "Is a directory",
     [](const std::string &dir) {
         fs::create_directories(dir + "/arrow.pointer.bmp");
         // The pointer command may also print to stdout, which is swallowed here to keep the
         // test's output clear. The loop's capture of stderr goes on meanwhile, as the two streams
         // are captured separately.
         testing::internal::CaptureStdout();
         run_script(dir, "pointer arrow\n", dir.c_str());
         (void)testing::internal::GetCapturedStdout();
         return "script: " + dir + "/run.txt:1: cannot write " + dir +
                "/arrow.pointer.bmp, the pointer picture arrow in the folder that KESTU_SHOTS "
                "names: Is a directory\n";
     }},
    {"a trial's output folder that is not there", "KESTU_AI_OUT", "No such file or directory",
     [](const std::string &dir) {
         // Nothing is written by the case itself: the check alone must find the fault, and it
         // names results.json as the file that could not be made.
         trial_with_output(dir + "/nosuch");
         (void)trial_output_folder_check();
         return "trial: cannot write " + dir +
                "/nosuch/results.json, the trial's results in the folder that KESTU_AI_OUT "
                "names: No such file or directory\n";
     }},
    {"a trial's output folder that is a file", "KESTU_AI_OUT", "Not a directory",
     [](const std::string &dir) {
         write_text(dir + "/out", "x");
         // The file name chooses the role in the line: map.json is called the trial's map here,
         // and timeline.csv the trial's timeline (CSV) in the next case. The last argument of the
         // write is the text's length, 2 for "{}".
         trial_with_output(dir + "/out");
         (void)trial_write_file("map.json", "{}", 2);
         return "trial: cannot write " + dir +
                "/out/map.json, the trial's map in the folder that KESTU_AI_OUT names: Not a "
                "directory\n";
     }},
    {"a trial's output file where a folder stands", "KESTU_AI_OUT", "Is a directory",
     [](const std::string &dir) {
         fs::create_directories(dir + "/timeline.csv");
         trial_with_output(dir);
         (void)trial_write_file("timeline.csv", "turn\n", 5);
         return "trial: cannot write " + dir +
                "/timeline.csv, the trial's timeline (CSV) in the folder that KESTU_AI_OUT "
                "names: Is a directory\n";
     }},
    // The game folder that cannot be made names the first folder on its path that could not be
    // made, and that one's reason; a link there that leads nowhere or loops is named as a link
    // (mkdir would say "File exists" of both, a look "Too many levels of symbolic links" of a
    // loop without saying which name loops).
    {"a game folder below a file", "the first argument", "Not a directory",
     [](const std::string &dir) {
         // Three names are missing or wrong below dir, but the line has to blame dir/file, the
         // first one that cannot serve as a folder, and not x or game, which were never reached.
         write_text(dir + "/file", "x");
         const std::string folder = game_folder_of({"kestu-standalone", dir + "/file/x/game"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir +
                "/file/x/game (the first argument names it) does not exist and cannot be made: " +
                dir + "/file: Not a directory\n";
     }},
    {"a game folder that is a link leading nowhere", "KESTU_GAME", "which is not there",
     [](const std::string &dir) {
         fs::create_symlink(dir + "/nowhere", dir + "/game");
         setenv("KESTU_GAME", (dir + "/game").c_str(), 1);
         const std::string folder = game_folder_of({"kestu-standalone"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         // Failing must leave no trace: the link's target may not be created on the way.
         EXPECT_FALSE(fs::exists(dir + "/nowhere"));
         return "kestu: the game folder " + dir +
                "/game (KESTU_GAME names it) does not exist and cannot be made: a link to " + dir +
                "/nowhere, which is not there\n";
     }},
    {"a game folder below a link leading nowhere", "the first argument", "which is not there",
     [](const std::string &dir) {
         // A relative target is quoted as the link stores it, "nowhere", and not as a full path.
         fs::create_symlink("nowhere", dir + "/saves");
         const std::string folder = game_folder_of({"kestu-standalone", dir + "/saves/game"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir +
                "/saves/game (the first argument names it) does not exist and cannot be made: " +
                dir + "/saves: a link to nowhere, which is not there\n";
     }},
    // A chain of links that leads nowhere names each link's target up to the one that is not
    // there (a relative target is taken from its link's own folder).
    {"a game folder that is a link to a link leading nowhere", "KESTU_GAME", "which is not there",
     [](const std::string &dir) {
         fs::create_symlink(dir + "/b", dir + "/game");
         // The first link holds a full path and the second a bare name, so the line mixes both
         // forms: each target is shown as stored.
         fs::create_symlink("c", dir + "/b");
         setenv("KESTU_GAME", (dir + "/game").c_str(), 1);
         const std::string folder = game_folder_of({"kestu-standalone"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         EXPECT_FALSE(fs::exists(dir + "/c"));
         return "kestu: the game folder " + dir +
                "/game (KESTU_GAME names it) does not exist and cannot be made: a link to " + dir +
                "/b, which is a link to c, which is not there\n";
     }},
    {"a game folder below a chain of links leading nowhere", "the first argument",
     "which is not there",
     [](const std::string &dir) {
         fs::create_directories(dir + "/sub");
         // The chain is dir/saves to sub/b, dir/sub/b to c, and dir/sub/c to ../nowhere. The bare
         // c means dir/sub/c; looked up from dir instead it would be missing, and the line would
         // wrongly stop after "a link to c". The last target, taken from dir/sub, is dir/nowhere,
         // which does not exist.
         fs::create_symlink("sub/b", dir + "/saves");
         fs::create_symlink("c", dir + "/sub/b");
         fs::create_symlink("../nowhere", dir + "/sub/c");
         const std::string folder = game_folder_of({"kestu-standalone", dir + "/saves/game"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir +
                "/saves/game (the first argument names it) does not exist and cannot be made: " +
                dir +
                "/saves: a link to sub/b, which is a link to c, which is a link to ../nowhere, "
                "which is not there\n";
     }},
    {"a game folder that is a link in a loop", "KESTU_GAME",
     "a link in a loop of links (Too many levels of symbolic links)",
     [](const std::string &dir) {
         // The smallest loop: a link that leads to itself.
         fs::create_symlink(dir + "/game", dir + "/game");
         setenv("KESTU_GAME", (dir + "/game").c_str(), 1);
         const std::string folder = game_folder_of({"kestu-standalone"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir +
                "/game (KESTU_GAME names it) does not exist and cannot be made: a link in a loop "
                "of links (Too many levels of symbolic links)\n";
     }},
    {"a game folder below a link in a loop", "the first argument",
     "a link in a loop of links (Too many levels of symbolic links)",
     [](const std::string &dir) {
         // Two links lead to each other. The line names dir/a, the one that stands on the user's
         // path, and says nothing of dir/b or of the folders below.
         fs::create_symlink(dir + "/b", dir + "/a");
         fs::create_symlink(dir + "/a", dir + "/b");
         const std::string folder = game_folder_of({"kestu-standalone", dir + "/a/saves/game"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir +
                "/a/saves/game (the first argument names it) does not exist and cannot be made: " +
                dir + "/a: a link in a loop of links (Too many levels of symbolic links)\n";
     }},
    {"a game folder with a name too long on its path", "the first argument", "File name too long",
     [](const std::string &dir) {
         // 300 characters are over the 255 bytes that Linux file systems commonly allow for one
         // name. The whole path still fits the 1024-byte buffer of game_folder_of, so it is the
         // host that refuses it, and the line ends at the long name without the "/g" below it.
         const std::string name(300, 'n');
         const std::string folder = game_folder_of({"kestu-standalone", dir + "/" + name + "/g"});
         EXPECT_EQ(startup_make_game_folder(folder.c_str()), -1);
         return "kestu: the game folder " + dir + "/" + name +
                "/g (the first argument names it) does not exist and cannot be made: " + dir + "/" +
                name + ": File name too long\n";
     }},
    {"the default game folder that is a file", "the default", "is not a folder",
     [](const std::string &dir) {
         write_text(dir + "/game", "x");
         // Null stands for the default. It is set by hand because the search is skipped here, and
         // the loop does not clear what an earlier case left in it.
         game_folder_named_by = nullptr;
         EXPECT_EQ(startup_make_game_folder((dir + "/game").c_str()), -1);
         return "kestu: the game folder " + dir +
                "/game (the default: neither a first argument nor KESTU_GAME names one) is not a "
                "folder\n";
     }},
    {"a game folder that is a file", "KESTU_GAME", "is not a folder",
     [](const std::string &dir) {
         write_text(dir + "/game", "x");
         setenv("KESTU_GAME", (dir + "/game").c_str(), 1);
         (void)game_folder_of({"kestu-standalone"});
         return "kestu: the game folder " + dir + "/game (KESTU_GAME names it) is not a folder\n";
     }},
    {"a custom folder that is not there", "KESTU_CUSTOM", "No such file or directory",
     [](const std::string &dir) {
         // The folder is handed over as an argument and not through the environment, which is why
         // KESTU_CUSTOM is absent from case_settings.
         char out[1100];
         (void)startup_custom_folder((dir + "/custom").c_str(), dir.c_str(), out, sizeof out);
         return "kestu: cannot look into " + dir +
                "/custom, the custom folder that KESTU_CUSTOM names: No such file or directory; "
                "nothing is taken from it\n";
     }},
    {"an asset folder that is a file", "KESTU_ASSETS", "Not a directory",
     [](const std::string &dir) {
         // The setting's name is passed next to its value, so the same function can serve this
         // case and the next and still name the right setting and role in each line.
         write_text(dir + "/assets", "x");
         char out[1100];
         (void)startup_find_pack_folder("KESTU_ASSETS", (dir + "/assets").c_str(), "", "assets",
                                        "layout.txt", out, sizeof out);
         return "kestu: cannot look into " + dir +
                "/assets, the asset pack's folder that KESTU_ASSETS names: Not a directory; "
                "nothing is taken from it\n";
     }},
    {"an Openvast folder that is not there", "KESTU_OPENVAST", "No such file or directory",
     [](const std::string &dir) {
         char out[1100];
         (void)startup_find_pack_folder("KESTU_OPENVAST", (dir + "/openvast").c_str(), "",
                                        "openvast", "CREDITS.txt", out, sizeof out);
         return "kestu: cannot look into " + dir +
                "/openvast, the Openvast folder that KESTU_OPENVAST names: No such file or "
                "directory; nothing is taken from it\n";
     }},
    {"the game's DOS program not there", "the game's DOS program", "No such file or directory",
     [](const std::string &dir) {
         // exe_load gets only a bare file name and looks for it in folder_set, so a case points
         // the record at its own folder. Nothing is put there, hence "not found" with the folder
         // named, where an existing but unreadable file gives "cannot read" and its path.
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         (void)exe_load("OSTRELL.EXE");
         return "kestu: OSTRELL.EXE not found in the game folder " + dir +
                ", where the game's DOS program is looked for: No such file or directory\n";
     }},
    {"the game's DOS program a folder", "the game's DOS program", "Is a directory",
     [](const std::string &dir) {
         fs::create_directories(dir + "/OSTRELL.EXE");
         // The loop's own call came before this folder was made, so the host file code is told
         // again that the disk has changed before the loader looks.
         host_files_written();
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         (void)exe_load("OSTRELL.EXE");
         return "kestu: cannot read " + dir +
                "/OSTRELL.EXE, the game's DOS program: Is a directory\n";
     }},
    // A file that opens and whose every read fails, as on a bad disk: the process's own memory,
    // read from its first page, which is never mapped.
    {"a DOS program of the user's whose read fails", "KESTU_DOS_PROGRAM", "Input/output error",
     [](const std::string &dir) {
         fs::create_symlink("/proc/self/mem", dir + "/MINE.EXE");
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         // In this mode the line speaks of the program that KESTU_DOS_PROGRAM names; in mode 0 it
         // says "the game's DOS program". Neither the loop nor the fixture resets the mode, so it
         // goes back to 0 right after the load, or later cases would get the wrong wording.
         exe_dos_program_mode = 1;
         (void)exe_load("MINE.EXE");
         exe_dos_program_mode = 0;
         return "kestu: cannot read " + dir +
                "/MINE.EXE, the DOS program that KESTU_DOS_PROGRAM names: Input/output error\n";
     }},
    // The custom folder's copy is the one read, before the game folder's.
    {"a DOS program of the user's in the custom folder whose read fails", "KESTU_DOS_PROGRAM",
     "Input/output error",
     [](const std::string &dir) {
         fs::create_directories(dir + "/custom");
         // The game folder has no MINE.EXE at all, so a loader that looked only there would say
         // "not found" instead of this read error.
         fs::create_symlink("/proc/self/mem", dir + "/custom/MINE.EXE");
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         std::snprintf(folder_set.custom, sizeof folder_set.custom, "%s/custom", dir.c_str());
         exe_dos_program_mode = 1;
         (void)exe_load("MINE.EXE");
         exe_dos_program_mode = 0;
         return "kestu: cannot read " + dir +
                "/custom/MINE.EXE, the DOS program that KESTU_DOS_PROGRAM names: Input/output "
                "error\n";
     }},
    {"the game's DOS program whose read fails", "the game's DOS program", "Input/output error",
     [](const std::string &dir) {
         // The same unreadable file as above, but with the mode left at 0, so the role in the line
         // changes while the reason stays.
         fs::create_symlink("/proc/self/mem", dir + "/OSTRELL.EXE");
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         (void)exe_load("OSTRELL.EXE");
         return "kestu: cannot read " + dir +
                "/OSTRELL.EXE, the game's DOS program: Input/output error\n";
     }},
    {"a DOS program of the user's not there", "KESTU_DOS_PROGRAM", "No such file or directory",
     [](const std::string &dir) {
         // The folder is empty, so the search itself fails; the line names the folder searched and
         // still credits the setting for the file name.
         std::snprintf(folder_set.game, sizeof folder_set.game, "%s", dir.c_str());
         exe_dos_program_mode = 1;
         (void)exe_load("MINE.EXE");
         exe_dos_program_mode = 0;
         return "kestu: MINE.EXE not found in the game folder " + dir +
                ", where the DOS program that KESTU_DOS_PROGRAM names is looked for: No such "
                "file or directory\n";
     }},
    {"the sound capture", "KESTU_WAV", "No such file or directory",
     [](const std::string &dir) {
         // The capture must be tried, and its failure told, even with sound output switched off;
         // this also spares the test a sound device.
         setenv("KESTU_NO_AUDIO", "1", 1);
         setenv("KESTU_WAV", (dir + "/nosuch/capture.wav").c_str(), 1);
         audio_boot_at(1000);
         audio_shutdown();
         return "kestu: cannot write " + dir +
                "/nosuch/capture.wav, the sound capture that KESTU_WAV names: No such file or "
                "directory\n";
     }},
    {"the port log", "KESTU_PORT_LOG", "Is a directory",
     [](const std::string &dir) {
         // The folder itself is given as the log file. Opening a folder for writing fails at once,
         // unlike the reading cases above.
         setenv("KESTU_PORT_LOG", dir.c_str(), 1);
         ports_boot();
         return "kestu: cannot write " + dir +
                ", the port log that KESTU_PORT_LOG names: Is a directory\n";
     }},
    {"the frame log", "KESTU_FRAMES", "No such file or directory",
     [](const std::string &dir) {
         setenv("KESTU_FRAMES", (dir + "/nosuch/frames.txt").c_str(), 1);
         // Reset before, so that the init looks at the setting just made and not at an earlier
         // case's state, and again after, so that nothing of this log is carried into the next
         // case.
         trace_reset();
         trace_frames_init();
         trace_reset();
         return "kestu: cannot write " + dir +
                "/nosuch/frames.txt, the frame log that KESTU_FRAMES names: No such file or "
                "directory\n";
     }},
    {"the raw frame log", "KESTU_FRAMES_RAW", "Not a directory",
     [](const std::string &dir) {
         write_text(dir + "/file", "x");
         // The plain frame log gets a path that works, so the raw log's failure is the only line
         // printed.
         setenv("KESTU_FRAMES", (dir + "/frames.txt").c_str(), 1);
         setenv("KESTU_FRAMES_RAW", (dir + "/file/frames.raw").c_str(), 1);
         trace_reset();
         trace_frames_init();
         trace_reset();
         return "kestu: cannot write " + dir +
                "/file/frames.raw, the raw frame log that KESTU_FRAMES_RAW names: Not a "
                "directory\n";
     }},
    {"the sound-call log", "KESTU_SOUND_LOG", "Is a directory",
     [](const std::string &dir) {
         setenv("KESTU_SOUND_LOG", dir.c_str(), 1);
         trace_reset();
         trace_sound_init();
         trace_reset();
         return "kestu: cannot write " + dir +
                ", the sound-call log that KESTU_SOUND_LOG names: Is a directory\n";
     }},
    {"the verifier's summary", "KESTU_VERIFY_SUMMARY", "No such file or directory",
     [](const std::string &dir) {
         setenv("KESTU_VERIFY_SUMMARY", (dir + "/nosuch/summary.txt").c_str(), 1);
         // What the verifier remembers from earlier is dropped, so that the summary call acts on
         // the path set above. The summary is added to an existing file, hence "cannot append to"
         // where the logs say "cannot write".
         verify_forget();
         verify_summary();
         return "kestu: cannot append to " + dir +
                "/nosuch/summary.txt, the verifier's summary that KESTU_VERIFY_SUMMARY names: No "
                "such file or directory\n";
     }},
    {"the HD art folder", "KESTU_HD_ART", "No such file or directory",
     [](const std::string &dir) {
         setenv("KESTU_HD_ART", (dir + "/art").c_str(), 1);
         // With the other folders empty, the setting is the only place left to look in. Two
         // different pictures are then asked for, and the expected text has the complaint just
         // once.
         folder_set.custom[0] = folder_set.asset[0] = folder_set.openvast[0] = '\0';
         char out[1200];
         (void)asset_find_hd_art("terrain.png", out, sizeof out);
         (void)asset_find_hd_art("units.png", out, sizeof out); // said once
         return "kestu: cannot look into " + dir +
                "/art, the HD art folder that KESTU_HD_ART names: No such file or directory; no "
                "art is taken from it\n";
     }},
};

class FileLines : public ::testing::Test {
  protected:
    // The settings, the folders and the renderer as the test found them (the test's own
    // environment sets KESTU_NO_AUDIO, which a case sets and unsets too).
    kestu_test::kept_values as_found;

    // Taken before the test changes anything, so that the values kept are those of the surrounding
    // run and not of a case. exe_dos_program_mode is not among them; the cases that change it
    // restore it.
    void SetUp() override {
        for (const char *name : case_settings) as_found.keep_environment(name);
        as_found.keep(folder_set);
        as_found.keep(renderer_current);
        as_found.keep(game_folder_named_by);
        // A case works in its own folder for a while.
        as_found.at_end([working = fs::current_path()] { fs::current_path(working); });
    }
    void TearDown() override {
        // The script and trial code may still hold what they took from the last case's
        // environment, so both are cleared as well as the environment being put back.
        script_reset();
        trial_forget();
        as_found.restore();
    }
};

// All cases share one test and use EXPECT checks, so a wrong line does not keep the later ones
// from running; the trace below tells which case failed.
TEST_F(FileLines, EveryLineAboutAUsersFileSaysWhichWhatForAndWhy) {
    // A folder of this run's own: another run of the suite may be at this test just now.
    char tmpl[] = "/tmp/kestu-file-lines-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path root = tmpl;
    for (const file_line_case &c : file_line_cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty folder. Links are removed without being followed, so
        // those to /proc/self/mem or into a loop are harmless here.
        fs::remove_all(root);
        fs::create_directories(root);
        // Links in the path of the temporary folder are resolved, so that the expected texts match
        // even where the program prints a resolved path. This needs the folder to exist, so it
        // comes after its creation.
        const std::string dir = fs::canonical(root).string();
        for (const char *name : case_settings) unsetenv(name);
        script_reset();
        folder_set = folder_set_record{};
        host_files_written();
        // The capture starts only after the resets, so anything they might print does not count as
        // part of the case's line.
        testing::internal::CaptureStderr();
        const std::string expected = c.run(dir);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, expected);
        // The line names the file, what named it and the reason (the expected line too).
        for (const std::string &line : {err, expected}) {
            // The expected text is put through the same three searches, so a new case whose title
            // fields do not fit its own line fails even when the program's output matches it.
            EXPECT_NE(line.find(dir), std::string::npos) << line;
            EXPECT_NE(line.find(c.named_by), std::string::npos) << line;
            EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        }
    }
    fs::remove_all(root);
}

} // namespace
