// The save and load dialogs: menus of the save slots whose lines tell what each slot holds
// (read from the files' headers without loading them), and a paged list of files by a name
// pattern for the opening menu's choice of a map.
//
// Data segment:
//   A60Ch + slot  u8  slot_file_table: 1 when the slot's file has a readable header
#pragma once

#include "machine.h"

constexpr u16 SAVE_SLOT_FILE_TABLE = 0xA60C;
constexpr u16 SAVE_SLOTS_SAVE = 8;
constexpr u16 SAVE_SLOTS_LOAD = 10;
constexpr u16 SAVE_SLOT_LINE_WIDTH_MAX = 304;
constexpr u16 SAVE_SLOT_LEADER_WIDTH_MAX = 100;
constexpr u16 FILE_CHOICE_PAGE = 10;
constexpr u16 FILE_CHOICE_MORE_BACK = 98;
constexpr u16 FILE_CHOICE_MORE_ON = 99;
constexpr u16 FILE_CHOICE_NAME_SIZE = 13;

// The GAME.TXT section (near name) with count slot lines as options 1 to count, and
// slot_file_table filled for them; 0 when the section does not load.
far_pointer save_slots_message_create(u16 section, u16 count);
// The save dialog: 8 slots.
void game_save_dialog();
// The load dialog, 10 slots: 0 a game was loaded, 1 nothing changed (also after a file that
// the loader refused: it refuses whole, so no failure leaves a partly read game behind).
u16 game_load_dialog();
// Lists the files matching the pattern, ten to a page, as the options of the section of file
// (near names); the chosen name goes into the near buffer (13 bytes). The name's index on its
// page (0-9), -1 when no file matches, -2 when the player left.
u16 file_choose_dialog(u16 file, u16 section, u16 pattern, u16 name_buffer);
