// Placeholders for what the graphics modules need of modules built elsewhere (gfx_needs.h).
// Delete each group when its provider exists.
#include "gfx_needs.h"
#include "placeholder.h"

// ---- run-time: game files, streams, strings ----

// ---- packed files ----

// ---- game timer ----

// ---- error reports, file names, mouse ----
u16 specialty_icon(u16) {
    placeholder_stop("specialty_icon"); // has no C function yet
}
