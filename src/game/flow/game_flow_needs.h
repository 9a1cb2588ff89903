// What the game program's life, the turn loop, the end of the game and the status line call in
// modules that are built elsewhere. Each group names its provider; pending_game_flow_needs.cpp
// holds the placeholders until the provider exists, and the provider's change deletes its
// group here, its rows in catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the wide map mode ----
// Draws a form's bar: the form, the item (null: none), show.
void form_draw_bar(far_pointer form, far_pointer item, u16 show);

// ---- provided by the computer players and AI trials ----
u16 ai_trial_settings();
void trial_program_start();
void trial_turn_end();
// Writes the trial's outputs with the end reason (near text) and ends the process.
void trial_write_outputs(u16 reason);
void ai_nation_turn(u16 nation);

// ---- provided by the map screen's other parts ----
void screen_redraw_all();
void status_panel_draw(u16 show);
void human_turn_run();

// ---- provided by new games, saved games and the opening menu ----
// 0 when a game was started or loaded, nonzero when the player left.
u16 opening_menu();
void game_save_slot(u16 slot);

// ---- provided by the European powers, the natives and the contacts ----
void european_nations_rank();
void europe_screen_run(u16 nation, u16 mode);
void natives_process_turn();
void mercenaries_offer();

// ---- provided by the colonies and the colony screen ----
void colony_screen_run(u16 colony);
void status_append_message_label(u16 label);

// ---- provided by the reports and scores ----
// Nonzero when the event was seen already and nothing was shown.
u16 first_event_show(u16 event);
