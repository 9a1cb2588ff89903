// Placeholders until the module behind trace.h is built; delete this file with that change.
#include "trace.h"

#include "placeholder.h"

void trace_frames_init() {
    placeholder_stop("trace_frames_init"); // has no C function yet
}

void trace_sound_init() {
    placeholder_stop("trace_sound_init"); // has no C function yet
}

void trace_frame(i32 clock) {
    (void)clock;
    placeholder_stop("trace_frame"); // has no C function yet
}

// Nothing is logged until the logs are built; calls must go on meanwhile.
void trace_call_hook(u16 segment, u16 offset) {
    (void)segment;
    (void)offset;
}
