// The host objects created by main.
#include "host.h"

#include <cstring>

// Holds the shared SDL handles, null at start, and tells a usable video driver from none, dummy or
// offscreen.
SDL_Window *host_window = nullptr;
SDL_Renderer *host_renderer = nullptr;
SDL_Texture *host_texture = nullptr;
int host_cursor_hidden = 0;

int host_has_display() {
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver) return 0;
    return std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}
