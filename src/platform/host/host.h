// The host objects that main creates and keeps to the end of the run: the window, its renderer
// and the 320 x 200 ARGB8888 streaming texture. The present draws with them and
// platform_shutdown destroys them.
#pragma once

#include <SDL.h>

extern SDL_Window *host_window;
extern SDL_Renderer *host_renderer;
extern SDL_Texture *host_texture;
// 1 while the host's mouse cursor is hidden over the game's frame.
extern int host_cursor_hidden;

// 1 when SDL's video driver can show a message box (not the dummy or offscreen driver).
int host_has_display();
