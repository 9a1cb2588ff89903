// Placeholders until the module behind bios.h is built; delete this file with that change.
#include "bios.h"

#include "placeholder.h"

int33_state_record int33_state;

void bios_interrupt(u8 n) {
    (void)n;
    placeholder_stop("bios_interrupt"); // has no C function yet
}

void bios_mouse_reset() {
    placeholder_stop("bios_mouse_reset"); // has no C function yet
}
