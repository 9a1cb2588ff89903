// What the game program's life, the turn loop, the end of the game and the status line call in
// the AI trial's host side (trial.cpp defines them). They are game functions with rows in
// catalogue.txt at synthetic addresses, called through their call wrappers.
#pragma once

#include "machine.h"

u16 ai_trial_settings();
void trial_program_start();
void trial_turn_end();
// Writes the trial's outputs with the end reason (near text) and ends the process.
void trial_write_outputs(u16 reason);
