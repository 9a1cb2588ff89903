// What the game program's life, the turn loop, the end of the game and the status line call in
// modules that are built elsewhere. Each group names its provider; pending_game_flow_needs.cpp
// holds the placeholders until the provider exists, and the provider's change deletes its
// group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the wide map mode ----
// Draws a form's bar: the form, the item (null: none), show.

// ---- provided by the computer players and AI trials ----
u16 ai_trial_settings();
void trial_program_start();
void trial_turn_end();
// Writes the trial's outputs with the end reason (near text) and ends the process.
void trial_write_outputs(u16 reason);

// ---- provided by the map screen's other parts ----

// ---- provided by the European powers, the natives and the contacts ----
