// Placeholders until the module behind interp.h is built; delete this file with that change.
#include "interp.h"

#include "placeholder.h"

u16 interp_cs = 0;
u16 interp_ip = 0;

void interp_run(u16 segment, u16 offset) {
    (void)segment;
    (void)offset;
    placeholder_stop("interp_run"); // has no C function yet
}
