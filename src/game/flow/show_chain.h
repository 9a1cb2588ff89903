// The opening and the ending as the program chain runs them: the game's entries of the
// platform's hook program_chain_shows (program_chain.h), and the command line that follows a
// show.
#pragma once

#include <cstddef>

struct anim_show_options;

// The command line that follows a show when it goes on to the game program: "ostrell" and the
// letters o (the opening ran, exit value 0), d and l, or "ostrell -ow" and l after the ending,
// then " -p:" and the folder. A folder longer than 59 characters is left out with one "kestu: "
// line (the result is then -1, else 0).
// not a game function
int show_chain_next_line(bool after_opening, int exit_value, const anim_show_options &options,
                         char *next, std::size_t next_size);

// Runs the opening (is_opening true) or the ending on the machine the chain prepared, with the
// switches of the argument tail and the sound configuration. 1 when the show goes on to the
// game program, with the command line that follows in next; 0 when the run ends after it.
// not a game function
int show_chain_run(bool is_opening, const char *arguments, char *next, std::size_t next_size);
