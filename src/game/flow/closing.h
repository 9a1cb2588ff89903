// The closing program: the ending show, run natively in place of the DOS program of that name.
#pragma once

#include <cstddef>

// Runs the ending with its command-line arguments. 1 when it ends by chaining to another
// program, whose command line it writes to next; 0 when it finishes without one.
int closing_run(const char *arguments, char *next, std::size_t next_size); // not a game function
