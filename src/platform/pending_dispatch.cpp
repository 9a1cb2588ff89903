// Placeholders until the module behind dispatch.h is built; delete this file with that change.
#include "dispatch.h"

#include "placeholder.h"

i32 glue_poll_counter = 0;

dispatch_slot dispatch_lookup(u16 segment, u16 offset) {
    (void)segment;
    (void)offset;
    placeholder_stop("dispatch_lookup"); // has no C function yet
}

void dispatch_build() {
    placeholder_stop("dispatch_build"); // has no C function yet
}

void cpu_far_call(u16 segment, u16 offset) {
    (void)segment;
    (void)offset;
    placeholder_stop("cpu_far_call"); // has no C function yet
}

void cpu_interrupt(u8 n) {
    (void)n;
    placeholder_stop("cpu_interrupt"); // has no C function yet
}

int original_wanted(const char *name) {
    (void)name;
    placeholder_stop("original_wanted"); // has no C function yet
}

int verify_wanted(const char *name) {
    (void)name;
    placeholder_stop("verify_wanted"); // has no C function yet
}
