#include "sdl_host.h"

#include "input.h"
#include "present.h"

#include <SDL.h>

#include <array>
#include <csignal>

namespace kestu_test {

namespace {

// The quit signals' actions and the signal mask as whoever started the test program left them
// (a script's background job ignores SIGINT and SIGQUIT, nohup SIGHUP; a launcher may block
// some), kept from the host's first start to its stop.
constexpr std::array<int, 4> QUIT_SIGNALS = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
std::array<struct sigaction, QUIT_SIGNALS.size()> started_actions{};
sigset_t started_mask;
bool started_kept = false;

} // namespace

void sdl_host_start(int width, int height, bool resizable) {
    // The host starts as a terminal's shell starts the program in the foreground: the quit
    // signals with their default actions and none blocked, whatever the test program inherited,
    // so that they are the program's quit requests in every test run.
    if (!started_kept) {
        sigset_t quits;
        sigemptyset(&quits);
        for (std::size_t i = 0; i < QUIT_SIGNALS.size(); ++i) {
            struct sigaction given {};
            given.sa_handler = SIG_DFL;
            sigemptyset(&given.sa_mask);
            sigaction(QUIT_SIGNALS[i], &given, &started_actions[i]);
            sigaddset(&quits, QUIT_SIGNALS[i]);
        }
        sigprocmask(SIG_UNBLOCK, &quits, &started_mask);
        started_kept = true;
    }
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
    if (started_kept) {
        for (std::size_t i = 0; i < QUIT_SIGNALS.size(); ++i)
            sigaction(QUIT_SIGNALS[i], &started_actions[i], nullptr);
        sigprocmask(SIG_SETMASK, &started_mask, nullptr);
        started_kept = false;
    }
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

bool sdl_sound_started() {
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
}

} // namespace kestu_test
