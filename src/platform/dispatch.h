// The bridge between DOS addresses and C functions: the dispatch table, far calls from C,
// software interrupts raised from C, and the routines the generated glue shares.
#pragma once

#include "machine.h"

// The C version of a game function as the glue exposes it: reads its arguments from the
// emulated stack and returns the value of its result register.
using entry_thunk = u32 (*)();

struct dispatch_slot {
    i32 key;            // (segment x 10000h + offset) + 1, 0 when empty
    entry_thunk exact;  // the function that begins at exactly this segment:offset
    entry_thunk linear; // one that begins at the same linear address under another segment
};

// The cache slot for a far-call target; the caller copies the thunks out before calling.
dispatch_slot dispatch_lookup(u16 segment, u16 offset);
// Builds the run-time table from the compiled rows with absolute segments and sorts it.
void dispatch_build();

// The one way C code transfers control to a DOS address. The caller has pushed the arguments
// and the return address; returns when the function has returned.
void cpu_far_call(u16 segment, u16 offset);
// Raises software interrupt n the way the CPU would.
void cpu_interrupt(u8 n);

// Counts down on every passage through an entry thunk or call wrapper; at 0 or below the C
// poll runs and sets it back to 32.
extern i32 glue_poll_counter;
// KESTU_ORIGINAL / KESTU_VERIFY name the function.
int original_wanted(const char *name);
int verify_wanted(const char *name);
