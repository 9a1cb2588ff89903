#include "sdl_host.h"

#include "input.h"
#include "present.h"

#include <SDL.h>

namespace kestu_test {

void sdl_host_start(int width, int height, bool resizable) {
    input_catch_quit_signals();
    SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    host_window = SDL_CreateWindow("keStu", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                   height, SDL_WINDOW_RESIZABLE);
    host_renderer = SDL_CreateRenderer(host_window, -1, SDL_RENDERER_SOFTWARE);
    if (!resizable) SDL_RenderSetLogicalSize(host_renderer, 1600, 1200);
    host_texture = SDL_CreateTexture(host_renderer, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, 320, 200);
    flush_events();
}

void sdl_host_stop() {
    present_reset();
    if (host_texture) SDL_DestroyTexture(host_texture);
    if (host_renderer) SDL_DestroyRenderer(host_renderer);
    if (host_window) SDL_DestroyWindow(host_window);
    host_texture = nullptr;
    host_renderer = nullptr;
    host_window = nullptr;
    flush_events();
    // What the start began ends here: a timer or event thread left running would be missing in
    // a later death test's forked child, whose exit shuts SDL down and would wait for it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_TIMER | SDL_INIT_EVENTS);
    input_release_quit_signals();
}

void push_key(int scancode, bool down, bool alt, bool repeat) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.mod = alt ? KMOD_LALT : KMOD_NONE;
    SDL_PushEvent(&e);
}

void push_mouse_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}

void push_mouse_button(int button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(button);
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void push_quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

void flush_events() {
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

bool window_fullscreen() {
    return host_window && (SDL_GetWindowFlags(host_window) &
                           (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

unsigned host_ticks() {
    return SDL_GetTicks();
}

} // namespace kestu_test
