// BIOS services: the C services behind the stubs at F000:n.
//
// BIOS data area (segment 0040h) as these services use it:
//   0017h u8  keyboard shift state (bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt)
//   001Ah u16 keyboard buffer head, 001Ch tail (offsets into segment 0040h)
//   001Eh-003Dh the keyboard buffer, 16 words {character, scan byte}
//   0040h u8  diskette motor count
//   0049h u8  video mode
//   006Ch u32 timer tick count
#pragma once

#include "machine.h"

// Runs the service of interrupt n with the current registers.
void bios_interrupt(u8 n);
// Clears the emulated mouse driver's state and sets its range to 0-639 x 0-199.
void bios_mouse_reset();

constexpr u16 BIOS_DATA_SEGMENT = 0x0040;
constexpr u16 BIOS_SHIFT_STATE = 0x17;
constexpr u16 BIOS_KEY_HEAD = 0x1A;
constexpr u16 BIOS_KEY_TAIL = 0x1C;
constexpr u16 BIOS_KEY_BUFFER = 0x1E;
constexpr u16 BIOS_KEY_BUFFER_END = 0x3E;
constexpr u16 BIOS_MOTOR_COUNT = 0x40;
constexpr u16 BIOS_VIDEO_MODE = 0x49;
constexpr u16 BIOS_TICK_COUNT = 0x6C;

// How many more keys the keyboard buffer (the 16 words from 001Eh, one always free) can hold.
int bios_key_buffer_room();

// The emulated mouse driver's state (interrupt 33h), fed by the machine poll.
struct int33_state_record {
    i32 x, y;    // position in the driver's coordinates
    i32 buttons; // buttons held: bit 0 left, bit 1 right
    i32 min_x, max_x, min_y, max_y;
    u16 handler_mask; // event mask of the installed handler
    u16 handler_seg, handler_off;
    i32 press_count[2], press_x[2], press_y[2]; // per button: 0 left, 1 right
    i32 release_count[2], release_x[2], release_y[2];
    i16 motion_x, motion_y; // mickeys since the last read
};
extern int33_state_record int33_state;

// The video mode set by int 10h function 00h (3 at start).
extern int bios_video_mode;
// The host copy of the keyboard shift state.
extern u8 bios_shift_state;

// One step of a loop that polls a clock or a status: under the virtual clock it advances the
// clock by 0.25 ms; otherwise, after 20 reads in one host millisecond, it waits a millisecond
// while pumping the host's events.
void idle_throttle();
// The throttle's state, shared with the VGA status port's guard: the host tick of the last
// throttled read and the reads counted within it.
struct idle_throttle_record {
    u32 tick;
    u32 reads;
};
extern idle_throttle_record idle_throttle_state;
