// Placeholders for what the graphics modules need of modules built elsewhere (gfx_needs.h).
// Delete each group when its provider exists.
#include "gfx_needs.h"
#include "placeholder.h"

// ---- run-time: game files, streams, strings ----

// ---- packed files ----

// ---- game timer ----

// ---- error reports, file names, mouse, text boxes ----
void screen_clear() {
    placeholder_stop("screen_clear"); // has no C function yet
}
void message_style_set_game() {
    placeholder_stop("message_style_set_game"); // has no C function yet
}
void message_style_set_opening() {
    placeholder_stop("message_style_set_opening"); // has no C function yet
}
