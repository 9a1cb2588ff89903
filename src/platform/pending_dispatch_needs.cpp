// Placeholders for what the dispatch table needs of the loader; delete each with the loader's
// own definition.
#include "dispatch.h"

#include "placeholder.h"

i32 exe_overlay_count() {
    placeholder_stop("exe_overlay_count"); // has no C function yet
}

u16 exe_overlay_segment(i32 k) {
    (void)k;
    placeholder_stop("exe_overlay_segment"); // has no C function yet
}
