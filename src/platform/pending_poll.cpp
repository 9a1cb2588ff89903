// Placeholders until the module behind poll.h is built; delete this file with that change.
#include "poll.h"

#include "placeholder.h"

double next_timer_tick_ms = 0;
int poll_active = 0;

u32 machine_clock() {
    placeholder_stop("machine_clock"); // has no C function yet
}

void machine_clock_use_virtual(bool on) {
    (void)on;
    placeholder_stop("machine_clock_use_virtual"); // has no C function yet
}

void machine_poll() {
    placeholder_stop("machine_poll"); // has no C function yet
}

void poll_from_c() {
    placeholder_stop("poll_from_c"); // has no C function yet
}
