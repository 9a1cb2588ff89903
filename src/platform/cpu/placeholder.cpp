/*
 * Reports the missing callee by name, then ends the run through machine_stop.
 */
#include "placeholder.h"

#include "machine.h"

#include <cstdio>

void placeholder_stop(const char *name) {
    std::fprintf(stderr, "kestu: %s has no C function yet\n", name);
    machine_stop();
}
