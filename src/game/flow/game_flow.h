// The game flow: the game program's main and its run. Not built yet; what the run-time's start-up
// needs of it is declared here with placeholder bodies (src/game/pending_game_flow.cpp).
#pragma once

#include "machine.h"

// program_main's address (its catalogue row): crt_start far-calls it with argc, argv and envp on
// the stack (argc at SS:SP+4) and passes its AX to crt_exit.
constexpr u16 PROGRAM_MAIN_SEGMENT = 0x0110 + 0x1050;
constexpr u16 PROGRAM_MAIN_OFFSET = 0x0000;

// The game's main (own glue: removes its return address, leaves its arguments); AX = exit code.
u16 program_main();
