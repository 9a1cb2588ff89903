// The opening and the ending as the program chain runs them (show_chain.h).
#include "show_chain.h"

#include "anim_toolkit.h"
#include "closing.h"
#include "dispatch.h"
#include "machine.h"
#include "opening.h"
#include "program_chain.h"
#include "settings.h"

#include <cstdio>
#include <cstring>

namespace {

// Deletes COLONY05.SAV through the emulated DOS (function 41h by the current vector).
void show_chain_delete_demo_save() {
    static const char name[] = "COLONY05.SAV";
    // DOS takes the name at DS:DX in the emulated memory, so the host string is copied there
    // first; sizeof counts the closing NUL, which function 41h needs to find the name's end.
    mem_write_block(cpu.DS, 0x0140, name, sizeof name);
    cpu.DX = 0x0140;
    cpu.AX = 0x4100;
    cpu_interrupt(0x21);
}

} // namespace

int show_chain_next_line(bool after_opening, int exit_value, const anim_show_options &options,
                         char *next, std::size_t next_size) {
    // A working copy: the length test below clears it while options.p stays set, and the return
    // value compares the two.
    bool folder = options.p;
    if (folder && std::strlen(options.p_value) > PROGRAM_CHAIN_FOLDER_MOST) {
        std::fprintf(stderr,
                     "kestu: the game folder %s is longer than %d characters; it is not passed "
                     "on\n",
                     settings_shown(options.p_value).c_str(), PROGRAM_CHAIN_FOLDER_MOST);
        folder = false;
    }
    char letters[8] = {};
    std::size_t n = 0;
    if (after_opening) {
        // An opening that ended with another exit value passes no o. With exit value 0 and both d
        // and l set the line becomes "ostrell -odl"; with no letters and no folder it is just
        // "ostrell".
        if (exit_value == 0) letters[n++] = 'o';
        if (options.d) letters[n++] = 'd';
    } else {
        letters[n++] = 'o';
        letters[n++] = 'w';
    }
    if (options.l) letters[n++] = 'l';
    std::snprintf(next, next_size, "ostrell%s%s%s%s", n > 0 ? " -" : "", letters,
                  folder ? " -p:" : "", folder ? options.p_value : "");
    return folder == options.p ? 0 : -1;
}

int show_chain_run(bool is_opening, const char *arguments, char *next, std::size_t next_size) {
    anim_show_options options{};
    anim_read_sound_config(options.sound_words);
    options.driver_letter = anim_sound_driver_letter(options.sound_words[1]);
    anim_show_options_read(arguments, &options);
    // Comes after the switches are read, so that c overrides the letter derived from the sound
    // configuration.
    if (options.c) options.driver_letter = 'N';
    if (is_opening && options.d) options.g = true; // the demonstration goes back to the game
    int exit_value = 0;
    if (is_opening) {
        if (options.d_value) show_chain_delete_demo_save();
        exit_value = opening_run(&options);
        if (exit_value != 0)
            std::fprintf(stderr, "kestu: the opening: exit value %d\n", exit_value);
    } else {
        exit_value = closing_run(&options);
        if (exit_value != 0) std::fprintf(stderr, "kestu: the ending: exit value %d\n", exit_value);
    }
    // Without g the caller's buffer stays unwritten. With g the chain goes on even after a nonzero
    // exit value, or when the folder was left out of the line.
    if (!options.g) return 0;
    show_chain_next_line(is_opening, exit_value, options, next, next_size);
    return 1;
}

const program_chain_shows_table program_chain_shows = {show_chain_run};
