// Placeholders for what the packed-file and text-file code needs from game modules not built
// yet (declared in text_needs.h); delete each with the change that builds it, and point its
// text_needs entry at the call wrapper.
#include "placeholder.h"
#include "text_needs.h"

u16 colony_at(u16, u16) {
    placeholder_stop("colony_at"); // has no C function yet
}
