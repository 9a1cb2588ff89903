// Placeholder until the closing program is built; delete this file with that change.
#include "closing.h"

#include "placeholder.h"

int closing_run(const char *arguments, char *next, std::size_t next_size) {
    (void)arguments;
    (void)next;
    (void)next_size;
    placeholder_stop("closing_run"); // has no C function yet
}
