// Placeholders until the module behind present.h is built; delete this file with that change.
#include "present.h"

#include "placeholder.h"

#include <SDL.h>

void video_present(int x, int y) {
    (void)x;
    (void)y;
    placeholder_stop("video_present"); // has no C function yet
}

// The exit path runs this, so it cannot stop the machine: until the present is built it only
// shuts SDL down.
void platform_shutdown() {
    SDL_Quit();
}
