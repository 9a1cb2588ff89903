// DOS services (interrupt 21h), the DOS memory arena and the program segment prefix.
#pragma once

#include "machine.h"

// Runs the DOS service AH with the current registers.
void dos_int21();
// Builds the memory control block, the environment and the program segment prefix of the
// program to be started, with the command tail from dos_command_line.
void dos_memory_setup();
// The command line of the program being started (at most 127 characters).
extern char dos_command_line[128];
