// Placeholder until the opening program is built; delete this file with that change.
#include "opening.h"

#include "placeholder.h"

int opening_run(const char *arguments, char *next, std::size_t next_size) {
    (void)arguments;
    (void)next;
    (void)next_size;
    placeholder_stop("opening_run"); // has no C function yet
}
