// The process entry of both programs.
#include "machine.h"

#include <SDL.h>

#include <cstdio>

int main(int argc, char **argv) {
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "kestu: start-up is not built yet\n");
    return 1;
}
