// DOS program chaining: the opening and ending run as C loops, the game program is loaded
// anew, any other program is not run.
#include "program_chain.h"

#include "anim_toolkit.h"
#include "closing.h"
#include "dispatch.h"
#include "dos.h"
#include "exe_load.h"
#include "machine_boot.h"
#include "opening.h"
#include "trace.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int program_chain_parse(const char *command_line, char *name, std::size_t name_size,
                        char *arguments, std::size_t arguments_size) {
    name[0] = '\0';
    arguments[0] = '\0';
    const char *p = command_line;
    while (*p == ' ' || *p == '\t') ++p;
    const char *word_end = p;
    while (*word_end && *word_end != ' ' && *word_end != '\t') ++word_end;
    const char *base = p;
    for (const char *q = p; q < word_end; ++q)
        if (*q == '/' || *q == '\\' || *q == ':') base = q + 1;
    const char *base_end = word_end;
    for (const char *q = base; q < word_end; ++q)
        if (*q == '.') base_end = q;
    std::size_t n = 0;
    for (const char *q = base; q < base_end && n + 1 < name_size; ++q)
        name[n++] = static_cast<char>(std::tolower(static_cast<unsigned char>(*q)));
    name[n] = '\0';
    const char *rest = word_end;
    while (*rest == ' ' || *rest == '\t') ++rest;
    std::snprintf(arguments, arguments_size, "%s", rest);
    return n > 0;
}

int program_chain_runs_show(const char *dos_name) {
    char name[16], arguments[4];
    if (!program_chain_parse(dos_name, name, sizeof name, arguments, sizeof arguments)) return 0;
    if (std::strcmp(name, "opening") != 0 && std::strcmp(name, "closing") != 0) return 0;
    const char *dot = std::strrchr(dos_name, '.');
    if (!dot || std::strpbrk(dot, "/\\: ")) return 0;
    return (std::tolower(static_cast<unsigned char>(dot[1])) == 'e' &&
            std::tolower(static_cast<unsigned char>(dot[2])) == 'x' &&
            std::tolower(static_cast<unsigned char>(dot[3])) == 'e' && dot[4] == '\0')
               ? 1
               : 0;
}

namespace {

// The shows' data and stack segment: the program's block shrunk to 16 paragraphs, then a block
// of 512 paragraphs (DS = ES = SS, SP = 1FFEh).
void chain_prepare_show(const char *tail) {
    machine_reset_for_program(tail);
    dos_memory_setup();
    cpu.ES = DOS_PSP_SEGMENT;
    cpu.BX = 16;
    cpu.AX = 0x4A00;
    cpu_interrupt(0x21);
    cpu.BX = 512;
    cpu.AX = 0x4800;
    cpu_interrupt(0x21);
    const u16 segment = (cpu_flags() & FLAG_CF) == 0 ? cpu.AX : DOS_PSP_SEGMENT;
    cpu.DS = cpu.ES = cpu.SS = segment;
    cpu.SP = 0x1FFE;
}

// Deletes COLONY05.SAV through the emulated DOS (function 41h by the current vector).
void chain_delete_demo_save() {
    static const char name[] = "COLONY05.SAV";
    mem_write_block(cpu.DS, 0x0140, name, sizeof name);
    cpu.DX = 0x0140;
    cpu.AX = 0x4100;
    cpu_interrupt(0x21);
}

} // namespace

int program_chain_next_line(bool after_opening, int exit_value, const anim_show_options &options,
                            char *next, std::size_t next_size) {
    bool folder = options.p;
    if (folder && std::strlen(options.p_value) > PROGRAM_CHAIN_FOLDER_MOST) {
        std::fprintf(stderr,
                     "kestu: the game folder %s is longer than %d characters; it is not passed "
                     "on\n",
                     options.p_value, PROGRAM_CHAIN_FOLDER_MOST);
        folder = false;
    }
    char letters[8] = {};
    std::size_t n = 0;
    if (after_opening) {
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

void machine_chain_program(const char *command_line) {
    char line[PROGRAM_CHAIN_LINE_MOST + 1];
    std::snprintf(line, sizeof line, "%s", command_line);
    const bool trace = std::getenv("KESTU_TRACE_PROGRAMS") != nullptr;
    for (;;) {
        char name[128];
        char arguments[256];
        if (!program_chain_parse(line, name, sizeof name, arguments, sizeof arguments)) return;
        const bool is_opening = std::strcmp(name, "opening") == 0;
        const bool is_closing = std::strcmp(name, "closing") == 0;
        const bool game = std::strcmp(name, "ostrell") == 0;
        if (!is_opening && !is_closing && !game) return;
        if (trace) std::fprintf(stderr, "kestu: running %s\n", line);

        if (game) {
            if (std::getenv("KESTU_STOP_AT_GAME")) {
                std::fprintf(stderr, "kestu: chains to ostrell%s%s\n", arguments[0] ? " " : "",
                             arguments);
                trace_frame(-1);
                machine_exit(0);
            }
            // A fresh DOS memory chain: the show's blocks go with it, as they go when a program
            // ends and the next one is loaded.
            machine_reset_for_program(arguments);
            dos_memory_setup();
            if (exe_load("OSTRELL.EXE") != 0) machine_exit(1);
            machine_start();
        }

        chain_prepare_show(arguments);
        anim_show_options options{};
        anim_read_sound_config(options.sound_words);
        options.driver_letter = anim_sound_driver_letter(options.sound_words[1]);
        anim_show_options_read(arguments, &options);
        if (options.c) options.driver_letter = 'N';
        if (is_opening && options.d) options.g = true; // the demonstration goes back to the game
        bool go_on = false;
        int exit_value = 0;
        if (is_opening) {
            if (options.d_value) chain_delete_demo_save();
            exit_value = opening_run(&options);
            if (exit_value != 0)
                std::fprintf(stderr, "kestu: the opening: exit value %d\n", exit_value);
            go_on = options.g;
        } else {
            exit_value = closing_run(&options);
            if (exit_value != 0)
                std::fprintf(stderr, "kestu: the ending: exit value %d\n", exit_value);
            go_on = options.g;
        }
        if (!go_on) machine_exit(0);
        char next[PROGRAM_CHAIN_LINE_MOST + 1];
        program_chain_next_line(is_opening, exit_value, options, next, sizeof next);
        std::snprintf(line, sizeof line, "%s", next);
    }
}
