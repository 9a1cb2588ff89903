// Host events, keyboard and mouse: the event pump, the scan-code table, the mouse mapping onto
// the game's picture, and the two key queues between the host and the emulated keyboard.
#pragma once

#include "machine.h"

// Keys from the event pump: PC scan codes of set 1, 100h added for a press. One entry always
// stays free, so the ring holds 31 keys.
constexpr int HOST_KEY_RING_SIZE = 32;
struct host_key_ring_record {
    i32 entries[HOST_KEY_RING_SIZE];
    i32 read, write;
};
extern host_key_ring_record host_key_ring;

// Scan codes as the keyboard controller delivers them (80h added for a release), filled by the
// polls and the script; the machine poll hands one byte a poll to port 60h and interrupt 9.
constexpr int MACHINE_KEY_QUEUE_SIZE = 64;
struct machine_key_queue_record {
    u8 bytes[MACHINE_KEY_QUEUE_SIZE];
    i32 read, write;
};
extern machine_key_queue_record machine_key_queue;

// Appends to the ring or the queue; false (the key dropped) when full.
bool host_key_ring_push(i32 entry);
bool machine_key_queue_push(u8 scan);
// The oldest byte of the machine queue, or -1 when it is empty.
int machine_key_queue_pop();
// Moves every host key into the machine queue (a release gets 80h); keys that find the queue
// full are dropped.
void input_move_keys_to_machine();
// Empties both (tests, and nothing else).
void input_reset();

// Drains the SDL event queue.
void input_pump_events();
// Whether the host asked to quit (never cleared).
bool input_quit_requested();
// Makes SIGTERM (kill), SIGINT (Ctrl+C), SIGHUP (the terminal closed) and SIGQUIT (Ctrl+\) a
// quit request, set at once by the handler, so that a save or a record under way is finished
// first and says so; SDL is told to leave them to the host. SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGIO and SIGPWR, which ask nothing of the game, are ignored rather than
// ending it with the game in play lost; a write to a closed pipe fails instead of ending the
// program (SIGPIPE ignored). A signal whose action is not the default when this runs (ignored
// under nohup, or in a background job) is left as it is. main calls it first of all, before the
// first look at the game folder.
void input_catch_quit_signals();
// Gives the signals that input_catch_quit_signals took their default actions back (tests).
void input_release_quit_signals();
// The PC scan code (set 1) of an SDL scancode, or -1.
int input_scancode_from_sdl(int sdl_scancode);
// The emulated mouse for the machine: position in the int 33h driver's range, buttons.
void input_mouse_state(int *x, int *y, int *buttons);
// Pushes a mouse motion to (x, y) in the renderer's output pixels, then pumps the events.
void input_warp_mouse(int x, int y);
// Pumps events and sleeps 1 ms at a time until ms have passed or the host asks to quit;
// returns the tick count last read.
u32 input_wait(u32 ms);

// The host mouse in game pixels, its buttons (bit 0 left, bit 1 right) and the last window
// position.
struct host_mouse_record {
    i32 x, y;
    i32 buttons;
    i32 window_x, window_y;
};
extern host_mouse_record host_mouse;
// 1 while the host pointer is outside the window or the game picture: the presents then draw
// the game's pointer into the frame.
extern int mouse_away;
