// The opening program: the animated introduction and the start menu, run natively in place of
// the DOS program of that name.
#pragma once

#include <cstddef>

// Runs the opening with its command-line arguments ("-g" when started before the game). 1 when
// it ends by chaining to another program, whose command line it writes to next (a program name
// and its arguments); 0 when it ends without one.
int opening_run(const char *arguments, char *next, std::size_t next_size); // not a game function
