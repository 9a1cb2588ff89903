// Placeholders until the module behind dos.h is built; delete this file with that change.
#include "dos.h"

#include "placeholder.h"

char dos_command_line[128];

void dos_int21() {
    placeholder_stop("dos_int21"); // has no C function yet
}

void dos_memory_setup() {
    placeholder_stop("dos_memory_setup"); // has no C function yet
}
