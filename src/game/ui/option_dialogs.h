// The option and debug dialogs that the menu bar's commands open: the game options, the colony
// report options, the sound options, the tune picker, the search for a colony by name, the
// debug flags and four debugging displays; and the naming of the new land at the first
// landfall. Each fills the check-box flags or the slots, shows a section of GAME.TXT or
// DEBUG.TXT and writes the settings back; none returns a value a caller reads.
//
// Settings (DS):
//   5382h  bit 7 Tutorial tips; the test routine clears bits 0, 1 and 3
//   5383h  bit 7 Indian moves, 6 Foreign moves, 4 Quick slide, 3 End-of-turn, 2 Autosaving,
//          1 Combat odds (set = on); bit 0 set = sea colour cycling off; bit 5 untouched
//   5384h  colony reports, set = off: bit 1 buildings, 0 cargo and terrain, 7 trained,
//          6 low food, 5 low raw materials, 4 tools, 3 inefficient rule, 2 new cargoes
//   5385h  set = off: bit 0 Sons of Liberty numbers, bit 1 rebel control
//   5386h  bit 1 background airs, bit 2 event tunes, bit 3 sound cues
//   0894h  debug_details (DEBUG_DETAILS, path_local.h): one bit per debug check box
#pragma once

#include "machine.h"

#include <array>

// The tune picker: the playing track (32-59) to the choice it marks (0 none), and choices 1-12
// to their tracks.
extern const std::array<u8, 28> music_track_choice;
extern const std::array<u8, 12> music_choice_track;

void game_options_dialog();
void colony_report_options_dialog();
void sound_options_dialog();
void music_pick_dialog();
void colony_find_by_name();
void debug_flags_dialog();
void debug_test_routine();
void debug_show_memory();
void debug_show_colony_sites();
void debug_show_strategy();
void map_view_show_hidden_terrain();
void landfall_ask_country_name();
