// The options that the programs of tools/*.cpp and the benchmarks answer alike, before they
// read, write or start anything (tools/tool_options.py is the same for the Python commands):
// -h or --help, wherever it stands, prints the program's usage on the standard output, status 0;
// any other argument that begins with "--", or with "-" and a letter, is not an option of the
// program and is refused in one line on the standard error stream that names it, status 2. "-"
// alone and negative numbers ("-3") are arguments like any other.
#pragma once

#include <cctype>
#include <cstdio>
#include <cstring>

// The exit status when the arguments ask for the usage or hold an option, the answer given;
// -1 when the program goes on. name is the program's name, usage its text (ending in a newline).
inline int tool_answer_options(int argc, char **argv, const char *name, const char *usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        if (a[0] == '-' && (a[1] == '-' || std::isalpha(static_cast<unsigned char>(a[1])))) {
            // The argument as it was typed, its control bytes written as \xNN so that the
            // line stays one line.
            std::fprintf(stderr, "%s: '", name);
            for (const char *c = a; *c; ++c) {
                const auto byte = static_cast<unsigned char>(*c);
                if (byte < 0x20 || byte == 0x7F)
                    std::fprintf(stderr, "\\x%02X", byte);
                else
                    std::fputc(byte, stderr);
            }
            std::fprintf(stderr, "' is not an option (%s --help gives the usage)\n", name);
            return 2;
        }
    }
    return -1;
}

// The answer to a wrong number of arguments: one line on the standard error stream that names
// the program and gives the first line of its usage, as --help prints it; status 2, as for an
// option that the program does not take.
inline int tool_refuse_arguments(const char *name, const char *usage) {
    const char *end = std::strchr(usage, '\n');
    const int length = static_cast<int>(end ? end - usage : std::strlen(usage));
    std::fprintf(stderr, "%s: wrong number of arguments (%.*s)\n", name, length, usage);
    return 2;
}
