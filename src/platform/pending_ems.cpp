// Placeholders until the module behind ems.h is built; delete this file with that change.
#include "ems.h"

#include "placeholder.h"

void ems_boot() {
    placeholder_stop("ems_boot"); // has no C function yet
}

void ems_interrupt() {
    placeholder_stop("ems_interrupt"); // has no C function yet
}
