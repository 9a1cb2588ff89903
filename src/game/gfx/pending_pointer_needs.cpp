// Stand-ins for what the mouse, pointer, screen show and transition modules call in modules
// that are built elsewhere (declared in pointer.h, screen_show.h and screen_transition.h).
// Delete each with the change that builds it.
#include "placeholder.h"
#include "pointer.h"
#include "screen_show.h"
#include "screen_transition.h"

// ---- drawing primitives and sprites ----

// ---- map screen and wide map mode ----
int wide_plane_height() {
    placeholder_stop("wide_plane_height"); // has no C function yet
}

// ---- run-time library and text building ----

// ---- pictures and palettes ----
