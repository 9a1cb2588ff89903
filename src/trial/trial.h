// AI trials: a whole game played by four computer players with nobody at the keyboard, ended
// by a condition chosen in advance, after which the statistics are written (trial_output.h)
// and the program exits. A trial is requested with KESTU_AI_TRIAL; the settings below come
// from the other KESTU_AI_* variables and KESTU_SEED (docs/trials.md).
//
// The game's main, the opening menu and the turn loop call the three steps; every game function
// that behaves differently in a trial asks ai_trial_settings. Host code: no DOS entry.
#pragma once

#include "machine.h"

#include <string>

struct trial_settings_record {
    int requested = -1; // -1 not read yet, then 0 or 1
    int difficulty = 2;
    int end_year = 1700;
    int turn_cap = 0; // 0: no cap
    int timeline_every = 10;
    int watchdog_seconds = 120; // recorded in the results only
    long seed = -1;
    std::string out = ".";  // never cut: an over-long folder is refused when written to
    bool out_named = false; // KESTU_AI_OUT gave the folder
    bool out_empty = false; // KESTU_AI_OUT was set to "", which names none
    std::string game_id;
};
extern trial_settings_record trial_settings;

// Host seconds when the game's main started the trial.
extern double trial_start_seconds;
// The host's clock in seconds (milliseconds / 1000); a seam for the tests.
extern double (*trial_clock_seconds)();

// Reads the settings on the first call; 1 while an AI trial runs, else 0.
u16 ai_trial_settings();

// The game's main, after its command line: start time, demo mode on, the strategies set up
// ("trial: bad strategy settings" and exit 2 when an item was bad), the settings fragment.
void trial_program_start();
// The opening menu, after a trial's new game was made and every power made a computer player:
// autosave off, knobs into the leader traits, the opening lines, the first timeline sample.
void trial_game_start();
// The turn loop, at the end of every turn once turn and year have advanced: wars, the rivals'
// break-away, independence, timeline and progress, the end tests (which write the outputs and
// end the program).
void trial_turn_end();

// The end test of trial_turn_end for turn T and year Y with the given number of independent
// powers: the reason, or null when the trial goes on.
const char *trial_end_reason(int turn, int year, int independent);

// Forgets the settings and the trial's state (tests).
void trial_forget();
