// A host window for tests under SDL's dummy video driver, and synthetic host events. Tests
// outside src/platform include no SDL header: they go through these helpers.
#pragma once

namespace kestu_test {

// Starts SDL's video subsystem and makes a window and a software renderer of w x h as main
// does (host_window, host_renderer, host_texture); logical size 1600 x 1200 when not resizable.
// SIGTERM, SIGINT, SIGHUP and SIGQUIT are the host's quit requests, as in main started by a
// terminal's shell: whatever actions and mask the test program inherited for them (ignored by a
// script's background job or nohup, blocked by a launcher), they start from their defaults,
// unblocked.
void sdl_host_start(int width, int height, bool resizable);
// Destroys them (and the present's textures), quits the SDL subsystems the start began and
// gives the quit signals the actions and the mask they had before the start.
void sdl_host_stop();

// SDL scancodes used by the tests (the USB usage table).
constexpr int SCANCODE_A = 4;
constexpr int SCANCODE_RETURN = 40;
constexpr int SCANCODE_F11 = 68;
constexpr int SCANCODE_LALT = 226;
constexpr int SCANCODE_PRINTSCREEN = 70;

// Pushes a key event; alt: the Alt modifier is held.
void push_key(int scancode, bool down, bool alt = false, bool repeat = false);
// Pushes a mouse motion to window coordinates (x, y) (logical units without resizing).
void push_mouse_motion(int x, int y);
// Pushes a button event: button 1 left, 3 right.
void push_mouse_button(int button, bool down, int x, int y);
// Pushes the host's quit request.
void push_quit();
// Drops every pending event.
void flush_events();
// Whether the window is in a fullscreen mode.
bool window_fullscreen();
// The host's millisecond tick count.
unsigned host_ticks();
// Whether SDL's sound subsystem is started (a sound device was asked for).
bool sdl_sound_started();

} // namespace kestu_test
