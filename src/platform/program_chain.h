// DOS program chaining between the opening, the game program and the ending.
#pragma once

// Runs a program by its DOS command line; returns only for a name it does not run.
void machine_chain_program(const char *command_line);
