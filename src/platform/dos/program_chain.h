// DOS program chaining between the opening, the game program and the ending.
#pragma once

#include <cstddef>

// Runs a program by its DOS command line; returns only for a name it does not run.
void machine_chain_program(const char *command_line);

// The program a command line names: the base name of its first word (folders and extension
// cut off) in lower case, and the arguments after it (leading blanks skipped). 0 when the line
// names no program.
int program_chain_parse(const char *command_line, char *name, std::size_t name_size,
                        char *arguments, std::size_t arguments_size);
