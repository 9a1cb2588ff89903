// Placeholders for what the graphics modules need of modules built elsewhere (gfx_needs.h).
// Delete each group when its provider exists.
#include "gfx_needs.h"
#include "placeholder.h"

// ---- run-time: game files, streams, strings ----

// ---- packed files ----

// ---- game timer ----
