// Host events, keyboard and mouse.
#include "input.h"

#include "bios.h"
#include "host_files.h"
#include "present.h"
#include "screen_needs.h"
#include "script.h"
#include "settings.h"

#include <SDL.h>

#include <array>
#include <csignal>

host_key_ring_record host_key_ring;
machine_key_queue_record machine_key_queue;
host_mouse_record host_mouse = {0, 0, 0, 0, 0};
int mouse_away = 0;

namespace {

bool quit_requested = false;
int inside_picture = 1;

// Set by the quit signals' handler; the pump and the quit's readers turn it into the quit
// request, outside the handler (which may do nothing else safely).
volatile std::sig_atomic_t quit_signalled = 0;

void on_quit_signal(int) {
    quit_signalled = 1;
    // A write that waits on a slow output looks for a new one (host files).
    host_quit_signals = host_quit_signals + 1;
}

// The signals that quit the program in order; those that only notify a program (of a timer, of
// input ready, of the power) or that a user's tool may send for its own purposes, which it
// ignores; and SIGPIPE, ignored too.
constexpr std::array<int, 4> QUIT_SIGNALS = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::array<int, 8> IGNORED_SIGNALS = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM,
                                                SIGPROF, SIGIO,   SIGPWR,  SIGPIPE};
// Which of them input_catch_quit_signals set to be ignored (and so gives back).
std::array<bool, IGNORED_SIGNALS.size()> signal_ignored = {};

// PC scan codes (set 1) by SDL scancode (the USB usage table); -1 for keys the PC lacks.
constexpr std::array<i8, 231> scancode_table() {
    std::array<i8, 231> t{};
    for (auto &e : t) e = -1;
    constexpr i8 letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    for (int i = 0; i < 26; ++i) t[4 + i] = letters[i];
    for (int s = 30; s <= 39; ++s) t[s] = static_cast<i8>(s - 28); // 1 to 9, 0
    t[40] = 0x1C;                                                  // Return
    t[88] = 0x1C;                                                  // keypad Enter
    t[41] = 0x01;                                                  // Escape
    t[42] = 0x0E;                                                  // Backspace
    t[43] = 0x0F;                                                  // Tab
    t[44] = 0x39;                                                  // Space
    t[45] = 0x0C;
    t[46] = 0x0D;
    t[47] = 0x1A;
    t[48] = 0x1B;
    t[49] = 0x2B;
    t[51] = 0x27;
    t[52] = 0x28;
    t[53] = 0x29;
    t[54] = 0x33;
    t[55] = 0x34;
    t[56] = 0x35;
    t[57] = 0x3A;                                                 // Caps Lock
    for (int s = 58; s <= 67; ++s) t[s] = static_cast<i8>(s + 1); // F1 to F10
    t[68] = 0x57;                                                 // F11
    t[69] = 0x58;                                                 // F12
    t[73] = t[98] = 0x52;                                         // Insert, keypad 0
    t[74] = t[95] = 0x47;                                         // Home, keypad 7
    t[75] = t[97] = 0x49;                                         // Page Up, keypad 9
    t[76] = t[99] = 0x53;                                         // Delete, keypad period
    t[77] = t[89] = 0x4F;                                         // End, keypad 1
    t[78] = t[91] = 0x51;                                         // Page Down, keypad 3
    t[79] = t[94] = 0x4D;                                         // Right, keypad 6
    t[80] = t[92] = 0x4B;                                         // Left, keypad 4
    t[81] = t[90] = 0x50;                                         // Down, keypad 2
    t[82] = t[96] = 0x48;                                         // Up, keypad 8
    t[85] = 0x37;                                                 // keypad multiply
    t[86] = 0x4A;                                                 // keypad minus
    t[87] = 0x4E;                                                 // keypad plus
    t[93] = 0x4C;                                                 // keypad 5
    t[224] = t[228] = 0x1D;                                       // Ctrl
    t[225] = 0x2A;                                                // left Shift
    t[229] = 0x36;                                                // right Shift
    t[226] = t[230] = 0x38;                                       // Alt
    return t;
}
constexpr auto SCANCODES = scancode_table();

bool is_fullscreen_toggle(const SDL_KeyboardEvent &key) {
    if (key.keysym.scancode == SDL_SCANCODE_F11) return true;
    return key.keysym.scancode == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT) != 0;
}

void toggle_fullscreen() {
    if (!host_window) return;
    const u32 flags = SDL_GetWindowFlags(host_window);
    const bool full = (flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
    SDL_SetWindowFullscreen(host_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void on_key(const SDL_KeyboardEvent &key, bool down) {
    if (is_fullscreen_toggle(key)) {
        if (down && !key.repeat) toggle_fullscreen();
        return;
    }
    const int code = input_scancode_from_sdl(key.keysym.scancode);
    if (code < 0) return;
    host_key_ring_push(down ? code + 0x100 : code);
}

void on_mouse(int window_x, int window_y, bool motion, int button, bool pressed) {
    host_mouse.window_x = window_x;
    host_mouse.window_y = window_y;
    const int old_away = mouse_away;
    if (motion) mouse_away = 0;
    int gx, gy, game_w = 320, game_h = 200;
    if (resizable_mode) {
        int x = window_x, y = window_y;
        if (host_window && host_renderer) {
            int ww = 0, wh = 0, ow = 0, oh = 0;
            SDL_GetWindowSize(host_window, &ww, &wh);
            SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
            if (ww > 0 && wh > 0 && ow > 0 && oh > 0) {
                x = static_cast<int>(static_cast<long long>(window_x) * ow / ww);
                y = static_cast<int>(static_cast<long long>(window_y) * oh / wh);
            }
        }
        present_game_size(&game_w, &game_h);
        const present_rectangle r = present_game_rectangle;
        if (r.w > 0 && r.h > 0) {
            const int inside = present_sides_flag ? 1
                                                  : (x >= r.x && x <= r.x + r.w - 1 && y >= r.y &&
                                                     y <= r.y + r.h - 1);
            if (inside != inside_picture) {
                if (!host_cursor_in_use()) SDL_ShowCursor(inside ? SDL_DISABLE : SDL_ENABLE);
                inside_picture = inside;
            }
            if (motion) {
                mouse_away = !inside;
                if (mouse_away != old_away) present_full_refresh = 1;
            }
            gx = game_w * (x - r.x) / r.w;
            gy = game_h * (y - r.y) / r.h;
        } else {
            gx = x;
            gy = y;
        }
    } else {
        // The renderer's logical size is 1600 x 1200 and SDL reports positions in it.
        gx = window_x / 5;
        gy = window_y / 6;
    }
    host_mouse.x = gx < 0 ? 0 : (gx > game_w - 1 ? game_w - 1 : gx);
    host_mouse.y = gy < 0 ? 0 : (gy > game_h - 1 ? game_h - 1 : gy);
    if (button == SDL_BUTTON_LEFT || button == SDL_BUTTON_RIGHT) {
        const int bit = button == SDL_BUTTON_LEFT ? 1 : 2;
        if (pressed && !mouse_away)
            host_mouse.buttons |= bit;
        else
            host_mouse.buttons &= ~bit;
    }
}

} // namespace

bool host_key_ring_push(i32 entry) {
    const i32 next = (host_key_ring.write + 1) % HOST_KEY_RING_SIZE;
    if (next == host_key_ring.read) return false;
    host_key_ring.entries[host_key_ring.write] = entry;
    host_key_ring.write = next;
    return true;
}

bool machine_key_queue_push(u8 scan) {
    const i32 next = (machine_key_queue.write + 1) % MACHINE_KEY_QUEUE_SIZE;
    if (next == machine_key_queue.read) return false;
    machine_key_queue.bytes[machine_key_queue.write] = scan;
    machine_key_queue.write = next;
    return true;
}

int machine_key_queue_pop() {
    if (machine_key_queue.read == machine_key_queue.write) return -1;
    const u8 b = machine_key_queue.bytes[machine_key_queue.read];
    machine_key_queue.read = (machine_key_queue.read + 1) % MACHINE_KEY_QUEUE_SIZE;
    return b;
}

void input_move_keys_to_machine() {
    while (host_key_ring.read != host_key_ring.write) {
        const i32 k = host_key_ring.entries[host_key_ring.read];
        host_key_ring.read = (host_key_ring.read + 1) % HOST_KEY_RING_SIZE;
        machine_key_queue_push(static_cast<u8>((k & 0xFF) + ((k & 0x100) ? 0 : 0x80)));
    }
}

void input_reset() {
    host_key_ring = {};
    machine_key_queue = {};
    host_mouse = {};
    mouse_away = 0;
    inside_picture = 1;
}

int input_scancode_from_sdl(int sdl_scancode) {
    if (sdl_scancode < 0 || sdl_scancode >= static_cast<int>(SCANCODES.size())) return -1;
    return SCANCODES[static_cast<size_t>(sdl_scancode)];
}

bool input_quit_requested() {
    if (quit_signalled) quit_requested = true;
    return quit_requested;
}

void input_catch_quit_signals() {
    // SDL would take SIGTERM and SIGINT itself and make of them an event that only the next pump
    // of its queue sees: a save that ended before that pump could not tell that a quit had come.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction quit {};
    quit.sa_handler = on_quit_signal;
    sigemptyset(&quit.sa_mask);
    // A write or a read that the signal finds under way goes on (a save's write must not fail
    // for it).
    quit.sa_flags = SA_RESTART;
    for (const int n : QUIT_SIGNALS) {
        struct sigaction old {};
        // A signal that whoever started the program chose to ignore (nohup, a background job)
        // stays ignored.
        if (sigaction(n, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
            sigaction(n, &quit, nullptr);
    }
    // Signals that ask nothing of the game would end it at once by their default action, the game
    // in play and a place of the hall of honour lost: they are ignored. So is SIGPIPE: a terminal
    // closed under the program (or the reader of a pipe that takes its lines gone) makes the lines
    // of the quit's save or record fail with an error, which is harmless; its default action would
    // end the program before they are made.
    for (std::size_t i = 0; i < IGNORED_SIGNALS.size(); ++i) {
        struct sigaction old {};
        if (sigaction(IGNORED_SIGNALS[i], nullptr, &old) == 0 && old.sa_handler == SIG_DFL) {
            std::signal(IGNORED_SIGNALS[i], SIG_IGN);
            signal_ignored[i] = true;
        }
    }
}

void input_release_quit_signals() {
    for (const int n : QUIT_SIGNALS) {
        struct sigaction old {};
        if (sigaction(n, nullptr, &old) == 0 && old.sa_handler == on_quit_signal)
            std::signal(n, SIG_DFL);
    }
    for (std::size_t i = 0; i < IGNORED_SIGNALS.size(); ++i) {
        if (signal_ignored[i]) std::signal(IGNORED_SIGNALS[i], SIG_DFL);
        signal_ignored[i] = false;
    }
}

void input_pump_events() {
    if (quit_signalled) quit_requested = true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: quit_requested = true; break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_ENTER) mouse_away = 0;
            if (e.window.event == SDL_WINDOWEVENT_LEAVE) mouse_away = 1;
            present_full_refresh = 1;
            break;
        case SDL_KEYDOWN: on_key(e.key, true); break;
        case SDL_KEYUP: on_key(e.key, false); break;
        case SDL_MOUSEMOTION: on_mouse(e.motion.x, e.motion.y, true, 0, false); break;
        case SDL_MOUSEBUTTONDOWN:
            on_mouse(e.button.x, e.button.y, false, e.button.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            on_mouse(e.button.x, e.button.y, false, e.button.button, false);
            break;
        default: break;
        }
    }
}

void input_mouse_state(int *x, int *y, int *buttons) {
    int mx = host_mouse.x, my = host_mouse.y, mb = host_mouse.buttons;
    if (script_active()) {
        const script_mouse_state m = script_mouse();
        mx = m.x;
        my = m.y;
        mb = m.buttons;
    }
    if (wide_mode_is_on()) {
        for (int i = wide_redirection_count() - 1; i >= 0; --i) {
            int ox = 0, oy = 0, mode = 0;
            wide_redirection(i, &ox, &oy, &mode);
            if (mode < 0) break;
            if (mode == 0) continue;
            mx -= ox;
            my -= oy;
            if (mx > 319) mx = 319;
            if (my > 199) my = 199;
            if (mx < 0) mx = 0;
            if (my < 0) my = 0;
            break;
        }
    }
    const int xmin = int33_state.min_x, xmax = int33_state.max_x;
    const int ymin = int33_state.min_y, ymax = int33_state.max_y;
    // The machine poll asks at every millisecond, mostly with nothing changed: the last answer
    // is kept with what it was worked out from (two divisions saved).
    struct scaled_position {
        int mx, my, xmin, xmax, ymin, ymax, x, y;
    };
    static scaled_position last = {-1, -1, 0, -1, 0, -1, 0, 0};
    if (mx != last.mx || my != last.my || xmin != last.xmin || xmax != last.xmax ||
        ymin != last.ymin || ymax != last.ymax)
        last = {mx,
                my,
                xmin,
                xmax,
                ymin,
                ymax,
                xmin + (xmax - xmin + 1) * mx / 320,
                ymin + (ymax - ymin + 1) * my / 200};
    *x = last.x;
    *y = last.y;
    *buttons = mb;
}

void input_warp_mouse(int x, int y) {
    if (host_window && host_renderer) {
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(host_window, &ww, &wh);
        SDL_GetRendererOutputSize(host_renderer, &ow, &oh);
        if (ow > 0 && oh > 0) {
            x = static_cast<int>(static_cast<long long>(x) * ww / ow);
            y = static_cast<int>(static_cast<long long>(y) * wh / oh);
        }
    }
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = host_window ? SDL_GetWindowID(host_window) : 0;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
    input_pump_events();
}

u32 input_wait(u32 ms) {
    const u32 t0 = SDL_GetTicks();
    u32 now = t0;
    for (;;) {
        input_pump_events();
        SDL_Delay(1);
        now = SDL_GetTicks();
        if (static_cast<i32>(t0 + ms - now) <= 0 || quit_requested) return now;
    }
}
