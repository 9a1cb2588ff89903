// DOS program chaining: the opening and ending run as C loops, the game program is loaded
// anew, any other program is not run.
#include "program_chain.h"

#include "closing.h"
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

void machine_chain_program(const char *command_line) {
    char line[256];
    std::snprintf(line, sizeof line, "%s", command_line);
    const bool trace = std::getenv("KESTU_TRACE_PROGRAMS") != nullptr;
    for (;;) {
        char name[128];
        char arguments[256];
        if (!program_chain_parse(line, name, sizeof name, arguments, sizeof arguments)) return;
        const bool opening = std::strcmp(name, "opening") == 0;
        const bool closing = std::strcmp(name, "closing") == 0;
        const bool game = std::strcmp(name, "ostrell") == 0;
        if (!opening && !closing && !game) return;
        if (trace) std::fprintf(stderr, "kestu: running %s\n", name);

        if (game) {
            if (std::getenv("KESTU_STOP_AT_GAME")) {
                std::fprintf(stderr, "kestu: chains to ostrell%s%s\n", arguments[0] ? " " : "",
                             arguments);
                trace_frame(-1);
                machine_exit(0);
            }
            machine_reset_for_program(arguments);
            if (exe_load("OSTRELL.EXE") != 0) machine_exit(1);
            machine_start();
        }

        char next[256];
        const int chained = opening ? opening_run(arguments, next, sizeof next)
                                    : closing_run(arguments, next, sizeof next);
        if (!chained) {
            if (closing) machine_exit(0);
            return;
        }
        std::snprintf(line, sizeof line, "%s", next);
    }
}
