// AI trial statistics and output files: the per-power statistics gathered from the game's data
// on demand, the tally kept during the game (battles, wars, refused taxes, independence,
// peaks), the timeline, the ownership grid, the settings fragment, and the four files
// timeline.csv, timeline.json, map.json and results.json written into KESTU_AI_OUT at the end.
// Every file is valid JSON or CSV: texts from the environment are escaped as JSON strings.
#pragma once

#include "machine.h"

#include <cstddef>
#include <string>
#include <vector>

constexpr int TRIAL_UNIT_TYPES = 23;
constexpr int TRIAL_GOODS = 16;
constexpr int TRIAL_TIMELINE_MAX = 400;
// Exit status when any output file could not be written.
constexpr int TRIAL_EXIT_OUTPUT_FAILED = 4;
// Exit status of a trial stopped by a quit request (SIGTERM, SIGINT, the window's close).
constexpr int TRIAL_EXIT_STOPPED = 5;
// The end reason of a stopped trial; its results.json says "partial": true.
constexpr const char TRIAL_STOPPED[] = "stopped";

// One power's statistics (176 bytes of i32).
struct trial_nation_stats {
    i32 colonies;
    i32 colonists;
    i32 experts;
    i32 free_colonists;
    i32 servants;
    i32 criminals;
    i32 converts; // in colonies and among the units
    i32 units_by_type[TRIAL_UNIT_TYPES];
    i32 land_units;
    i32 ships;
    i32 military_units;
    i32 warships;
    i32 artillery;
    i32 units_in_europe;
    i32 gold;
    i32 score;
    i32 tax_rate;
    i32 rebel_percent;
    i32 founding_fathers;
    i32 tiles_held;
    i32 missions;
    i32 villages_burned;
};
static_assert(sizeof(trial_nation_stats) == 176);

// One power's running tally (56 bytes of i32).
struct trial_tally_record {
    i32 attacks_won;
    i32 attacks_lost;
    i32 defences_won;
    i32 defences_lost;
    i32 won_vs_powers;
    i32 lost_vs_powers;
    i32 won_vs_tribes;
    i32 lost_vs_tribes;
    i32 wars_started;
    i32 taxes_refused;
    i32 independence_turn; // -1 until seen
    i32 independence_year;
    i32 peak_colonies;
    i32 peak_colonists;
};
static_assert(sizeof(trial_tally_record) == 56);
extern trial_tally_record trial_tally[4];
// Power i at war with power j at the last trial_turn_end.
extern u8 trial_at_war[4][4];

// One timeline sample: turn, year, season, then per power colonies, colonists, land units,
// ships, military units, gold, score, rebel percent, founding fathers, tiles held.
struct trial_sample {
    i32 turn;
    i32 year;
    i32 season;
    i32 nations[4][10];
};
static_assert(sizeof(trial_sample) == 172);
extern std::vector<trial_sample> trial_timeline; // at most TRIAL_TIMELINE_MAX, in order taken

// Who holds each tile: 0-3 a power, 110 native land, 255 nobody. Empty (0 x 0) when the map is
// wider or higher than 256 or has no size.
struct trial_grid {
    int width = 0;
    int height = 0;
    std::vector<u8> cells;
};
extern trial_grid trial_ownership;

// The settings fragment of results.json (ai_trial_settings_json).
extern std::string trial_settings_fragment;

// A growable text.
struct text_buffer {
    char *data = nullptr;
    std::size_t length = 0;
    std::size_t capacity = 0;
};
// Appends formatted text (C locale for everything it prints); "trial: out of memory" and exit
// 1 when it cannot grow. Returns the length added.
int text_buffer_printf(text_buffer &buffer, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void text_buffer_free(text_buffer &buffer);
// A colony's name at a data-segment offset as a JSON string: at most 24 characters, "\" and
// '"' escaped, other bytes outside 32-126 as "?".
void trial_json_colony_name(text_buffer &buffer, u16 name_offset);
// Any text as a JSON string: '"' and '\' escaped, control bytes, 127 and bytes from 128 as
// \u00XX.
void trial_json_string(text_buffer &buffer, const char *text);

// One battle, after the draw: nations 0-3 powers, 4 and more tribes. Nothing outside a trial.
void trial_battle_tally(int attacker, int defender, int attacker_won);
// The king's tax rise refused by a computer power (decision 9): counted, and "trial: %s refused
// a tax rise: %s boycotted" written. Nothing outside a trial.
void trial_tax_refused(int power, int good);

void trial_gather_statistics(trial_nation_stats records[4]);
void trial_timeline_sample();
void trial_ownership_grid();
void ai_trial_settings_json();

// Writes data into the output folder as name, whole or not at all (host_write_whole_file: a
// temporary file beside it, renamed into place once on the disk; removed when a step fails; in
// place where the name takes no new file). 0, or -1 after "trial: cannot write %s" with the
// file's role, the setting of its folder, the host's reason (a folder or path too long, or a
// failed open, write, flush, close or rename) and what stays under the name, if anything.
int trial_write_file(const char *name, const char *data, std::size_t length);
// Checks before the first turn, after the earlier files' removal, that the four files can be
// written as the end will write them: the folder makes a temporary file (removed again) for
// the names that are free, an earlier file that stays opens for writing, and no folder stands
// under a name. 0, or -1 after the line that trial_write_file would give at the end for each
// name that fails (the folder's once).
int trial_output_folder_check();
// Writes the four files, flushes the folder's names to the disk and writes the closing line,
// which names the folder that holds them (the current folder by its whole path when
// KESTU_AI_OUT is unset or empty); 0, or TRIAL_EXIT_OUTPUT_FAILED when any file or the flush failed
// (the others are still written).
int trial_outputs_write(const char *reason);
// The end of a trial: the outputs once, then the program ends with trial_outputs_write's
// status. A second call does nothing.
void trial_finish(const char *reason);
// Whether a quit request must wait: true while trial_outputs_write runs, so that a quit that
// comes while the four files are written (a poll of the statistics' gathering) ends the program
// only once they are all written and the closing line is out.
bool trial_quit_must_wait();
// trial_finish for the game's turn loop, with the reason a NUL-terminated text at a
// data-segment offset ("game_over").
void trial_write_outputs(u16 reason);

// Removes the four files of an earlier run from the output folder (files only; a name that is
// not there is no fault, whatever the removal's reason), so that a trial that writes none leaves
// none of another run's: "trial: cannot remove PATH, ROLE, left by an earlier trial: REASON" for
// one that is there and stays. The temporary files of those names that a run whose process is
// gone left go too.
void trial_outputs_remove();
// A quit request about to end the program: in a trial whose game has started, the files of the
// game so far (results.json "ended": "stopped" and "partial": true) and the closing line
// "trial: stopped at turn ..."; before that, no files and "trial: stopped before the game
// started". Returns the exit status: TRIAL_EXIT_STOPPED in a trial, else 0 (nothing done).
int trial_stopped();

// Forgets the tally, the timeline, the grid and the fragment (tests).
void trial_output_forget();
