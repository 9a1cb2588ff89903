// DOS program chaining: the opening and ending run as C loops, the game program is loaded
// anew, any other program is not run.
#include "program_chain.h"

#include "dispatch.h"
#include "dos.h"
#include "exe_load.h"
#include "machine_boot.h"
#include "settings.h"
#include "trace.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Splits a DOS command line into a program name and its arguments, and runs programs one after
// another in a loop. Each pass parses the current line and, for a name it knows, resets the
// machine before running it. A show hands back the command line that feeds the following pass,
// while the game is loaded from its file and started. An unknown or empty name returns to the
// caller; a failed load, or a show with nothing to follow, exits.
int program_chain_parse(const char *command_line, char *name, std::size_t name_size,
                        char *arguments, std::size_t arguments_size) {
    // Both buffers need room for at least one character, as these terminators go in before either
    // size is looked at.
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
    // The last dot of the base name wins: "C:\X\OPENING.EXE -a" gives "opening", "A.B.EXE" gives
    // "a.b", and ".EXE" gives an empty name and so 0.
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
    // A separator or blank after the last dot means that the dot belongs to a folder, or that
    // arguments follow, as in "OPENING.EXE -a"; both are refused.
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
    // When the allocation fails (carry set), the show shares the program's own segment.
    const u16 segment = (cpu_flags() & FLAG_CF) == 0 ? cpu.AX : DOS_PSP_SEGMENT;
    cpu.DS = cpu.ES = cpu.SS = segment;
    // 512 paragraphs of 16 bytes are 2000h bytes, so the stack starts at the block's last word.
    cpu.SP = 0x1FFE;
}

} // namespace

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
        if (trace) std::fprintf(stderr, "kestu: running %s\n", settings_shown(line).c_str());

        if (game) {
            if (std::getenv("KESTU_STOP_AT_GAME")) {
                std::fprintf(stderr, "kestu: chains to ostrell%s%s\n", arguments[0] ? " " : "",
                             settings_shown(arguments).c_str());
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
        char next[PROGRAM_CHAIN_LINE_MOST + 1];
        if (!program_chain_shows.run(is_opening, arguments, next, sizeof next)) machine_exit(0);
        // Copied out because next lasts only for this pass, and the parse at the loop's top reads
        // line.
        std::snprintf(line, sizeof line, "%s", next);
    }
}
