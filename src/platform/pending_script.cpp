// Placeholders until the module behind script.h is built; delete this file with that change.
#include "script.h"

#include "placeholder.h"

bool script_active() {
    return false;
} // nothing loads a script yet

void script_boot() {
    placeholder_stop("script_boot"); // has no C function yet
}

void script_step(u32 now_ms) {
    (void)now_ms;
    placeholder_stop("script_step"); // has no C function yet
}
