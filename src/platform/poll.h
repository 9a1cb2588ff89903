// Time: the machine clock, the machine poll and the C poll.
#pragma once

#include "machine.h"

// The emulated machine's millisecond clock: the host's tick count, or the integer part of the
// virtual clock.
u32 machine_clock();
// Turns the virtual clock on (KESTU_VCLOCK, AI trials).
void machine_clock_use_virtual(bool on);
// The machine poll (timer, keys, mouse, sound, script, frame step).
void machine_poll();
// Counts irq_countdown down once and polls when it was 1 or less before; for the waiting loops
// of C bodies.
inline void machine_poll_count() {
    if (cpu.irq_countdown-- <= 1) machine_poll();
}
// The C poll, run by the glue every 33 passages.
void poll_from_c();
// When the next timer interrupt is due (ms of the machine clock).
extern double next_timer_tick_ms;
// One re-entry flag for both polls.
extern int poll_active;
