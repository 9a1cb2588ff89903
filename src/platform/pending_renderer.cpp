// Placeholders until the module behind renderer.h is built; delete this file with that change.

#include "renderer.h"

#include "placeholder.h"

const renderer_ops *renderer_current = nullptr;

void renderer_select() {
    placeholder_stop("renderer_select"); // has no C function yet
}
