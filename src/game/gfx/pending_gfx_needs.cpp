// Placeholders for what the graphics modules need of modules built elsewhere (gfx_needs.h).
// Delete each group when its provider exists.
#include "gfx_needs.h"
#include "placeholder.h"

// ---- run-time: game files, streams, strings ----

// ---- packed files ----

// ---- game timer ----

// ---- error reports, file names, mouse, units ----
u16 unit_first_on_tile(u16) {
    placeholder_stop("unit_first_on_tile"); // has no C function yet
}
u16 unit_next_on_tile(u16) {
    placeholder_stop("unit_next_on_tile"); // has no C function yet
}
u16 specialty_icon(u16) {
    placeholder_stop("specialty_icon"); // has no C function yet
}
