// The human player's turn on the map screen: the loop that runs while the human nation moves,
// the selected unit's standing orders, the input loop that takes one key or one mouse pass, and
// the handlers for keys, the mouse, the status panel and the cheat menu's visibility. Each
// handler returns 1 when it took the input, else 0, so that the next one may try.
//
// Data-segment words besides map_screen_mode (unit_selection.h):
//   53C2h i16 the game goes on (0 ends the game loop)   0826h i16 automatic_play
//   5382h bit 7 advisor hints, bit 4 play on            5383h bit 3 wait at the end of the
//   turn, bit 5 cheat menu shown                         97E8h u32 clock at the pass's start
//   97ECh u32 clock of the next blink                    929Ch u8 blink phase, 929Dh stays 0
//   981Eh i16 the last key (upper-cased)                 930Ah i16 what its handling returned
//   0B92h i16 cheat-sequence keys matched                0B94h u8 the go-to pointer is shown
//   0B96h u8 Alt held alone, 0B97h stays 0               9328h i16 area of the press
//   933Eh i16 area under the mouse now
// The BIOS keyboard flags byte 0040:0017h is read directly (bit 3 Alt).
#pragma once

#include "machine.h"

constexpr u16 MAP_GAME_GOES_ON = 0x53C2;
constexpr u16 MAP_AUTOMATIC_PLAY = 0x0826;
constexpr u16 MAP_INPUT_CLOCK_NOW = 0x97E8;
constexpr u16 MAP_INPUT_NEXT_BLINK = 0x97EC;
constexpr u16 MAP_BLINK_PHASE_SPARE = 0x929D;
constexpr u16 MAP_INPUT_LAST_KEY = 0x981E;
constexpr u16 MAP_INPUT_KEY_RESULT = 0x930A;
constexpr u16 MAP_CHEAT_KEYS_MATCHED = 0x0B92;
constexpr u16 MAP_GOTO_POINTER_SHOWN = 0x0B94;
constexpr u16 MAP_ALT_ALONE = 0x0B96;
constexpr u16 MAP_PRESS_AREA = 0x9328;
constexpr u16 MAP_MOUSE_AREA = 0x933E;
constexpr u16 MAP_BLINK_TICKS = 20;
constexpr u16 MAP_NEW_UNIT_PAUSE_TICKS = 30;
constexpr u8 MAP_OPTION_CHEAT_MENU = 0x20;
constexpr u8 MAP_OPTION_FAST_PACE = 0x10;
constexpr u8 MAP_STATE_PLAY_ON = 0x10;
// Text sections and file names the map screen shows (built-in data segment strings).
constexpr u16 MAP_TEXT_GAME = 0x087C;      // "GAME"
constexpr u16 MAP_TEXT_DEBUG = 0x25BB;     // "DEBUG"
constexpr u16 MAP_TEXT_DOSYES = 0x1D20;    // "DOSYES"
constexpr u16 MAP_TEXT_RETIRE = 0x1D28;    // "RETIRE"
constexpr u16 MAP_TEXT_DOS = 0x1D30;       // "DOS"
constexpr u16 MAP_TEXT_SOUND = 0x1D34;     // "SOUND"
constexpr u16 MAP_TEXT_SETREPORT = 0x1D3A; // "SETREPORT"

// The keys that show the cheat menu when typed in a row, and the fourth key handled with them
// (Alt+K, Alt+E, Alt+S; Alt+H). An unlock of the debug menu, not a security boundary.
constexpr u16 MAP_CHEAT_SEQUENCE[3] = {0x125, 0x112, 0x11F};
constexpr u16 MAP_CHEAT_FOURTH_KEY = 0x123;

void human_turn_run();
void selected_unit_follow_orders();
void map_process_input();
u16 map_handle_key();
u16 move_mode_key_enter();
u16 view_mode_key_enter_or_space();
u16 map_handle_mouse();
u16 status_panel_handle_click();
void map_menu_update_items();
