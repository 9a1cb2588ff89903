// Settings chosen at start-up and read by the rest of the platform, and the start-up decisions
// that fill them. The decisions take their inputs as arguments so that tests can call them
// without a window.
#pragma once

#include "machine.h"

#include <cstddef>
#include <string>
#include <string_view>

// The four host folders; an empty asset or Openvast folder means that source is absent.
struct folder_set_record {
    char game[1024];
    char custom[1100];
    char asset[1100];
    char openvast[1100];
};
extern folder_set_record folder_set;

// 1: the frame follows the window's size; 0: the logical size is fixed at 1600 x 1200.
extern int resizable_mode;
// A fixed game screen size (KESTU_SCREEN), 0 x 0 when not given.
extern i32 screen_size[2];
// Window pixels per game pixel.
extern int window_scale;
// KESTU_SIDES: 1 blur, 2 edges, 3 black, 0 otherwise.
extern u8 sides_mode;
// -1, or KESTU_SEED AND 7FFFh, handed to the game in place of the tick count.
extern i32 fixed_seed;

// What named the game folder, for the lines about it: "the first argument", "KESTU_GAME", "" for
// a folder found near the program, null for the default "game" (startup_find_game_folder).
extern const char *game_folder_named_by;

// The host window's size in pixels as main creates it (before the user resizes it).
extern int window_width;
extern int window_height;

// ---- Start-up decisions ----------------------------------------------------------------------

// Puts every argument from argv[2] on that begins with "KESTU_" and contains "=" into the
// environment. The first argument is the game folder and never a setting.
void startup_apply_arguments(int argc, char **argv);

// The usage of the program named program (standalone: kestu-standalone's game folder, else
// kestu's): its arguments and where the settings are listed; several lines.
std::string startup_usage(const char *program, bool standalone);
// 1 when the argument is a setting: it begins with "KESTU_" and contains "=".
bool startup_is_setting(const char *argument);
// The line for a first argument written as a setting is ("KESTU_", a name of upper-case
// letters, digits and "_", "=", a value): it is the game folder all the same, and the line says
// so and where a setting goes, with the program as invoked (argv[0], else program). "" for any
// other first argument, or none.
std::string startup_first_argument_line(int argc, char **argv, const char *program);
// The options, and the arguments that are neither a game folder nor a setting. -h or --help
// anywhere writes the usage to the standard output and gives 0. A first argument that begins
// with "-" is an option, never a game folder (a folder of such a name is given as "./-name"),
// and any other such option writes a line that names it, then the usage, to the standard error
// stream and gives 2; so does a later argument that is not a setting. An empty first argument
// names no game folder: one line, and 2. -1 when every argument is a game folder or a setting:
// the start goes on.
int startup_answer_options(int argc, char **argv, const char *program, bool standalone);

// The game folder: argv[1] when given, else KESTU_GAME when set, else the first of the
// candidate folders around base (the program's folder with its trailing separator) that holds
// marker_upper or marker_lower, else "game". 0; -2 after a one-line error when the name given
// is empty (a bad argument or setting, whatever the run); -1 after a one-line error when the
// path does not fit the folder record or names something that is not a folder. A run that keeps
// nothing in the game folder and needs none (needed false: an AI trial of kestu-standalone) goes
// on without it then: 0, and out empty (no game folder).
int startup_find_game_folder(int argc, char **argv, const char *base, const char *marker_upper,
                             const char *marker_lower, char *out, std::size_t size,
                             bool needed = true);

// The asset or Openvast folder: the value of its variable (env_value; "none" gives no folder; an
// empty one is taken as unset, as the start-up check says), else the first of base + name, base +
// "../" + name, base + "../Resources/" + name, and the relative name, that holds the marker file;
// else empty. 0, or -1 after a one-line error. A variable that names no folder is said in one line
// with the host's reason (the folder is kept: nothing is found in it).
int startup_find_pack_folder(const char *variable, const char *env_value, const char *base,
                             const char *name, const char *marker, char *out, std::size_t size);

// Makes the game folder, with its missing parents, when it does not exist, and says so in one
// line with its full path (a misspelt KESTU_GAME would otherwise show every saved game as
// lost). 1 when it was made, 0 when it was there (or is empty); one that is there but cannot be
// written gets its line (startup_unwritable_game_folder_line). -1 after one line when it cannot
// be made (naming the first folder on its path that could not be, with its reason; a link there
// that leads nowhere or loops is named as such, and a chain of links that leads nowhere with each
// link's target to the one that is not there) or is no folder: no save could ever be kept there,
// and the start ends.
int startup_make_game_folder(const char *folder);

// The line of a game folder that is there but takes no new file, "" when it takes them:
// write_error is host_folder_write_error's reason for it, read_error host_folder_read_error's.
// It names the folder, the reasons and that no game can be saved there, and whether the games
// saved there can still be loaded (only from a folder that can be read); the start goes on.
std::string startup_unwritable_game_folder_line(const char *folder, int write_error,
                                                int read_error);
// That line, of the host's reasons for the folder, on the standard error stream.
void startup_say_unwritable_game_folder(const char *folder);

// KESTU_CUSTOM (an empty one taken as unset) or "<game>/custom" (none without a game folder). 0, or
// -1 after a one-line error. A KESTU_CUSTOM that names no folder is said in one line with the
// host's reason, and the start goes on.
int startup_custom_folder(const char *env_value, const char *game, char *out, std::size_t size);

// The line of a run that waits for a player where no window can show, "" otherwise: SDL's video
// driver not asked for (requested, SDL_VIDEODRIVER, null or empty) and the one SDL took
// (current, null when none started) one that shows nothing ("offscreen", "dummy"). An AI trial
// (ai_trial a non-zero number) and a script that ends the run (script and script_quit set) wait
// for no one and get no line.
std::string startup_no_display_line(const char *requested, const char *current,
                                    const char *ai_trial, const char *script,
                                    const char *script_quit);

// KESTU_SIDES: "blur" 1, "edges" 2, "black" 3, anything else 0 (exact, case-sensitive).
u8 settings_parse_sides(const char *value);

// resizable_mode and screen_size from KESTU_RESIZABLE, KESTU_VERIFY and KESTU_SCREEN (each null
// when unset); a value that does not read as documented gets a one-line note and is ignored. A
// screen under KESTU_RESIZABLE=0 is ignored, and a side below 320 x 200 raised, each with its
// line.
void settings_read_screen(const char *resizable, const char *verify, const char *screen);

// window_scale and the window's size: 3 x screen_size when one is set (a KESTU_WINDOW given too
// gets its line), else 960 x 720 with each number that KESTU_WINDOW (null when unset) gives; a
// side below 320 x 200 is raised to it, with its line.
void settings_read_window(const char *window);

// fixed_seed from KESTU_SEED (null when unset): -1, or its number AND 7FFFh. A value that is
// not a whole number of 32 bits is said in one line and taken as unset (-1).
void settings_read_seed(const char *seed);
// 1 when KESTU_SEED's value (null when unset) gives a seed: a whole number of 32 bits.
int settings_seed_given(const char *seed);

// Reads a whole decimal number (optional sign, surrounding blanks allowed) within min..max
// without overflow. 1 when it did.
int settings_parse_number(const char *text, long min, long max, long *out);

// A setting's number as settings_parse_number reads it within low..high; fallback (the setting's
// default) when the value is unset or empty or is not such a number. The start-up check of the
// environment says which values it refuses (settings_check_entry).
long settings_number(const char *value, long low, long high, long fallback);
// A switch (KESTU_OPENING, KESTU_AI_TRIAL, ...): 1 for a whole number other than 0, 0 for 0,
// fallback when unset, empty or not a whole number.
int settings_switch(const char *value, int fallback);

// KESTU_HD's scale: 0, 2, 3, 4, 6 or 8; else (unset, or any other value) the default, 0 under
// KESTU_VERIFY (verify set), 4 otherwise.
int settings_hd_scale(const char *value, bool verify);

// ---- The known settings ----------------------------------------------------------------------

// How a setting's value is read, for the start-up check of the environment.
enum class setting_kind : u8 {
    text,          // any text: a name, a list, a command line read by its own module
    file,          // the name of a file; an empty value names none (setting_row::fallback)
    folder,        // the name of a folder; an empty value names none (setting_row::fallback)
    on_when_set,   // on whenever the variable is set, whatever its value ("1" expected)
    switch_number, // on when its whole number is not 0; else fallback (settings_switch)
    number,        // a whole number within low..high; else fallback (settings_number)
    word,          // one of the words in words (comma-separated); else fallback
    own,           // read and reported by its own reader (KESTU_SEED, KESTU_SCREEN, ...)
    tool,          // read by the project's scripts and tests, not by the programs
};

struct setting_row {
    const char *name;
    setting_kind kind;
    long low, high;    // number: the range
    const char *words; // word: the words taken
    // word, number, switch: what any other value is taken as. file, folder: what an empty
    // value is taken as; null where the run depends on what the setting names, and an empty
    // value refuses the run (refused_name, refused_advice).
    const char *fallback;
    // Instead of the kind's check: the reason a value is refused (null when it is taken) and
    // what is used instead, written into instead.
    const char *(*check)(const char *value, char *instead, std::size_t size);
    // Read only in an AI trial (KESTU_AI_TRIAL a whole number other than 0): any other run
    // neither reads it nor says anything of its value.
    bool trial_only = false;
    // A file or folder without a fallback: what the line of an empty value says is empty ("the
    // script's name"), and what to give instead ("give a file, or unset KESTU_SCRIPT ...").
    const char *refused_name = nullptr;
    const char *refused_advice = nullptr;
};

// Every KESTU_ variable that the programs, their tools and their tests read.
extern const setting_row settings_known[];
extern const std::size_t settings_known_count;

// The row of a variable's name (without "=value"), null when the name is not known.
const setting_row *settings_find(const char *name);

// The line that a KESTU_ variable of the environment gets at start-up, "" when it needs none:
// a name that no setting has ("kestu: KESTU_SEEED is not a setting ..."), or a value that its
// setting does not take, with what is used instead. entry is "NAME=value". The trial's own
// settings are checked as a trial reads them. An empty file or folder names none: it is taken
// as its fallback, or, where the run depends on it, the line refuses the run
// (settings_entry_refuses_run).
std::string settings_check_entry(const char *entry);
// True when entry ("NAME=value") refuses the run: an empty file or folder that the run depends on
// (a setting of a trial only in a trial).
bool settings_entry_refuses_run(const char *entry, bool trial);

// What the user gave (a setting's name or value, a path, a file name, a script's words) as a
// line shows it: control bytes (a newline, an escape) and 127 become \xNN, so such a text never
// breaks its line or reaches the terminal as a command. Every line that names such a text shows
// it through here.
std::string settings_shown(std::string_view text);

// Writes the line of every KESTU_ entry of the environment (null-terminated) that needs one.
// The trial's own settings get none unless the environment's KESTU_AI_TRIAL asks for a trial.
// 2 when an entry refuses the run (an empty script or asset pack ...: the run ends with that
// status once the game folder's name has been looked at too), else 0.
int settings_check_environment(char **environment);
