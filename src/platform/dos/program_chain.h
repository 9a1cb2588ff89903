// DOS program chaining between the opening, the game program and the ending.
#pragma once

#include <cstddef>

struct anim_show_options;

// At most this many characters of a command line are used.
constexpr int PROGRAM_CHAIN_LINE_MOST = 159;
// The game folder passed on with " -p:" fits the game's 60-byte folder buffer.
constexpr int PROGRAM_CHAIN_FOLDER_MOST = 59;

// Runs a program by its DOS command line; returns only for a name it does not run.
void machine_chain_program(const char *command_line);

// The program a command line names: the base name of its first word (folders and extension
// cut off) in lower case, and the arguments after it (leading blanks skipped). 0 when the line
// names no program.
int program_chain_parse(const char *command_line, char *name, std::size_t name_size,
                        char *arguments, std::size_t arguments_size);

// 1 for the DOS name of a show that the machine runs itself (OPENING.EXE, CLOSING.EXE, in any
// case and folder): the game's exec looks for the program's file first, and these need none.
int program_chain_runs_show(const char *dos_name);

// The command line that follows a show when it goes on to the game program: "ostrell" and the
// letters o (the opening ran, exit value 0), d and l, or "ostrell -ow" and l after the ending,
// then " -p:" and the folder. A folder longer than 59 characters is left out with one "kestu: "
// line (the result is then -1, else 0).
int program_chain_next_line(bool after_opening, int exit_value, const anim_show_options &options,
                            char *next, std::size_t next_size);
