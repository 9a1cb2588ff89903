// Test helpers: a temporary folder removed at the end of the test, files written into it,
// the generators of tools/ and the programs of the build run as child processes.
#pragma once

#include <string>
#include <vector>

namespace kestu_test {

struct temp_folder {
    temp_folder();
    ~temp_folder();
    temp_folder(const temp_folder &) = delete;
    temp_folder &operator=(const temp_folder &) = delete;

    // folder/relative
    std::string path(const std::string &relative) const;
    // Writes the bytes to folder/relative (creating sub-folders) and returns the path. The host
    // file layer sees what write and make_folder made at once, as the program's own writes.
    std::string write(const std::string &relative, const std::string &bytes) const;
    std::string make_folder(const std::string &relative) const;

    std::string root;
};

// The game folder for an AI trial that plays the README's game: a folder "no-game" in scratch,
// which is not there, so that the trial takes every game file from the asset pack, its palette
// too. A palette of other bytes plays another game (docs/trials.md, "What a trial's game
// depends on").
std::string trial_game_folder(const temp_folder &scratch);

std::string read_file(const std::string &path);
// The names in a folder, hidden ones too, sorted.
std::vector<std::string> names_in(const std::string &folder);

// The result of a child process: its exit status and what it wrote to the standard error
// stream.
struct run_result {
    int status; // exit status, or -1 when it did not exit normally
    std::string err;
};
// Runs the command line through the shell with its standard error stream captured.
run_result run_command(const std::string &command);

// In a forked child before its exec: a session of its own, with the signals' default actions
// and none blocked, as a terminal's shell starts a program.
void child_as_a_shell_starts_it();
// The status of the child pid once it has ended (128 + the signal that ended it), waiting for it
// for at most a minute; -1 when it did not end (it is then killed).
int child_ended(int pid);

// Runs tools/make_dos_program.py on the JSON layout and returns the program's bytes.
std::string make_dos_program(const std::string &json_layout);

// Quotes a text for the shell.
std::string shell_quote(const std::string &text);

} // namespace kestu_test
