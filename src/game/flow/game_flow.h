// The game program's main and its run: the switches of its command line, the sound
// configuration file, the start-up of the machine-level services and the standard surfaces,
// fonts, tables and sheets, the opening menu, the turn loop and the fixed shutdown.
#pragma once

#include "crt_start.h" // PROGRAM_MAIN_SEGMENT and PROGRAM_MAIN_OFFSET: program_main's address
#include "machine.h"

// The start-up words that the switches, the configuration file and the start-up write.
constexpr u16 FLOW_GAME_ENDED = 0x0104;          // u16: the game has ended (switch W, end test)
constexpr u16 FLOW_CLEARED_AT_START = 0x081C;    // u16: cleared by program_main
constexpr u16 FLOW_MAP_SWITCH = 0x081E;          // u16: switch M seen (nothing reads it)
constexpr u16 FLOW_EXIT_VALUE = 0x0822;          // u16: why the program ended, printed at its end
constexpr u16 FLOW_AUTOMATIC_PLAY = 0x0826;      // u16: every power played by the computer
constexpr u16 FLOW_DEMO_MODE = 0x0828;           // u8: the unattended demonstration
constexpr u16 FLOW_GAME_LOADED = 0x0829;         // u8: a loaded game's first nation turn
constexpr u16 FLOW_FROM_OPENING = 0x082A;        // u8: started by the opening (switch O)
constexpr u16 FLOW_DEMO_RESTART = 0x082B;        // u8: the demonstration restarts (switch Z)
constexpr u16 FLOW_HOT_SEAT = 0x201E;            // u16: several humans at one machine
constexpr u16 FLOW_LOCAL_SOUND_DRIVER = 0x2606;  // u16: the driver file by its bare name
constexpr u16 FLOW_SOUND_DRIVER_LETTER = 0x2608; // u8: the driver file's letter, 'N' none
constexpr u16 FLOW_SOUND_CONFIGURATION = 0x260A; // 7 x u16: the words of CONFIG.NVT
constexpr u16 FLOW_SOUND_CONFIGURATION_WORDS = 7;
constexpr u16 FLOW_MAP_NAME = 0x8554; // char[80]
constexpr u16 FLOW_MAP_NAME_SIZE = 80;
constexpr u16 FLOW_GAME_FOLDER = 0x84FE; // char[60], the map width follows
constexpr u16 FLOW_GAME_FOLDER_SIZE = 60;
constexpr u16 FLOW_GAME_FOLDER_SET = 0x036C; // u16: game files from the folder above
constexpr u16 FLOW_XMS_DISABLED = 0x26E6;    // u16: no XMS driver is looked for

// What program_run fills.
constexpr u16 FLOW_SEED_WORD_1 = 0x83A6; // the seed words, in the order they are set
constexpr u16 FLOW_SEED_WORD_2 = 0x917A;
constexpr u16 FLOW_SEED_WORD_3 = 0x83A8;
constexpr u16 FLOW_START_TICKS = 0x8D80; // u32
constexpr u16 FLOW_VIDEO_MODE = 0x83AA;  // u16: the current video mode
constexpr u16 FLOW_START_PALETTE_SEGMENT = 0xA000;
constexpr u16 FLOW_START_PALETTE_OFFSET = 0xFC00; // just after the 64,000-byte frame
constexpr u16 FLOW_SMALL_SURFACE = 0x8330;        // dos_surface, 32 x 32
constexpr u16 FLOW_MAIN_FONT = 0x268A;            // far pointer
constexpr u16 FLOW_TINY_FONT = 0x089E;            // far pointer
constexpr u16 FLOW_CURSOR_SHEET = 0x083A;         // far pointer
constexpr u16 FLOW_WOODTILE_SURFACE = 0x93F0;     // dos_surface, 32 x 24
constexpr u16 FLOW_PARCH_SURFACE = 0x93F8;        // dos_surface, 32 x 24
constexpr u16 FLOW_OPENTILE_SURFACE = 0x9400;     // dos_surface, pixels of the small surface
constexpr u16 FLOW_BACKGROUND_PATTERN = 0x082C;
constexpr u16 FLOW_COLONY_PATTERN = 0x082E;
constexpr u16 FLOW_MESSAGE_BACKGROUND = 0x1F6C;
constexpr u16 FLOW_FORM_BACKGROUND = 0x14BA;

// The game's main: argc and argv (near, in the data segment); AX = 0 in order, 1 when a
// start-up step failed (exit_value set).
u16 program_main(u16 argc, u16 argv);
// One switch letter at the character the near pointer at DS:position points to; path is
// argv[0]. It may move the pointer on to the argument's last character.
void command_line_option(u16 position, u16 path);
// Reads CONFIG.NVT into the sound configuration and derives the driver letter.
void config_load();
// Start-up, the opening menu, the turn loop and the shutdown.
void program_run();
// Loads the sheet name (near), draws its sprite 1 at 0, 0 on the surface record and frees it;
// 1 when the sheet did not load.
u16 sprite_sheet_load_and_draw(u16 name, u16 surface);
