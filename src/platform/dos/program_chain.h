// DOS program chaining between the opening, the game program and the ending.
#pragma once

#include <cstddef>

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

// The shows that the chain runs as C, the opening and the ending. They are the game's: the
// platform reaches them only through this hook, whose entries the game defines
// (show_chain.cpp).
struct program_chain_shows_table {
    // Runs the opening (is_opening true) or the ending on the machine prepared for it, with the
    // argument tail of its command line. 1 when the show goes on to the game program, with the
    // command line that follows in next; 0 when the run ends after it.
    int (*run)(bool is_opening, const char *arguments, char *next, std::size_t next_size);
};
extern const program_chain_shows_table program_chain_shows;
