// Program chaining, the game's side: the command lines for the opening and the ending programs,
// and the shutdown of sound, screen, timer and mouse before the DOS exec that replaces the game
// program.
#pragma once

#include "machine.h"

// The data segment's words and strings of the chaining (data_segment.ledger).
constexpr u16 CHAIN_TEXT_OPENING = 0x2310;        // "opening "
constexpr u16 CHAIN_TEXT_OPENING_SWITCH = 0x2319; // "-o"
constexpr u16 CHAIN_TEXT_LOCAL_LETTER = 0x231C;   // "l"
constexpr u16 CHAIN_TEXT_DEMO_LETTER = 0x231E;    // "d"
constexpr u16 CHAIN_TEXT_FOLDER_SWITCH = 0x2320;  // " -p:"
constexpr u16 CHAIN_TEXT_CLOSING = 0x2325;        // "closing "
constexpr u16 CHAIN_TEXT_CLOSING_SWITCH = 0x232E; // "-gok"
constexpr u16 CHAIN_TEXT_FAILED = 0x2333;         // "Chain failed.\n"
constexpr u16 CHAIN_EVENT_TUNES = 0x00A2;         // the sound code's event-tunes switch
constexpr u16 CHAIN_COLOUR_CYCLING = 0x0372;      // the options' colour-cycling switch

// The buffers: the command line of program_run_chain_command, and program_chain's ten words
// of 80 bytes each (a word keeps at most 79 characters).
constexpr u16 CHAIN_LINE_SIZE = 276;
constexpr u16 CHAIN_WORDS = 10;
constexpr u16 CHAIN_WORD_SIZE = 80;
// How often the driver is asked whether it still plays before it is shut down.
constexpr u16 CHAIN_DRIVER_WAIT_POLLS = 30001;
// The process's exit code after a failed exec.
constexpr u16 CHAIN_FAILED_EXIT = 3;

// Chains to the opening program: "opening -o", "l" and "d" as set, " -p:" and the folder.
void program_run_opening();
// Chains to the ending program: "closing -gok", "l" as set, " -p:" and the folder.
void program_run_closing();
// Builds the command line from its parts (near strings; demo_letter may be 0) and chains.
// Returns only when the line holds no word.
void program_run_chain_command(u16 program, u16 switches, u16 local_letter, u16 demo_letter,
                               u16 folder_switch);
// Splits the line (a near string) into at most ten words, shuts the machine's services down and
// executes the first word with the words as its arguments. Returns only for a line without
// words; a failed exec prints "Chain failed." and ends the process with exit code 3.
void program_chain(u16 line);
