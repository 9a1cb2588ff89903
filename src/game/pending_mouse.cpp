// Placeholder until the mouse module is built; delete this file with that change.
#include "mouse.h"

#include "placeholder.h"

u16 mouse_initialize(u16 use, u16 mode) {
    (void)use;
    (void)mode;
    placeholder_stop("mouse_initialize"); // has no C function yet
}
