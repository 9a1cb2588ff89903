// The game's keyboard and mouse helpers: mouse_poll turns the driver's state into press,
// release and move events in mouse_record once per pass of every input loop; mouse_reset_events
// forgets them; two helpers empty the keyboard buffer, one clears the screen, and
// wait_for_key_or_click waits for any key or click with the music kept going.
//
// mouse_record (DS:07E4h, 28 bytes):
//   07E4h u16 right     at each press: 1 unless the left button went down
//   07E6h u16 read_buttons  the buttons of the last read    07E8h i16 x   07EAh i16 y
//   07ECh u16 pressed   07EEh u16 buttons (last poll)       07F0h u16 event (press, release, move)
//   07F2h u16 held      07F4h u16 released                  07F6h u16 active
//   07F8h i16,i16 previous x, y (-1 after a reset)          07FCh u32 clock_ticks at the poll
#pragma once

#include "machine.h"

constexpr u16 MOUSE_RECORD_RIGHT = 0x07E4;
constexpr u16 MOUSE_RECORD_READ_BUTTONS = 0x07E6;
constexpr u16 MOUSE_RECORD_X = 0x07E8;
constexpr u16 MOUSE_RECORD_Y = 0x07EA;
constexpr u16 MOUSE_RECORD_PRESSED = 0x07EC;
constexpr u16 MOUSE_RECORD_BUTTONS = 0x07EE;
constexpr u16 MOUSE_RECORD_EVENT = 0x07F0;
constexpr u16 MOUSE_RECORD_HELD = 0x07F2;
constexpr u16 MOUSE_RECORD_RELEASED = 0x07F4;
constexpr u16 MOUSE_RECORD_ACTIVE = 0x07F6;
constexpr u16 MOUSE_RECORD_PREVIOUS_X = 0x07F8;
constexpr u16 MOUSE_RECORD_PREVIOUS_Y = 0x07FA;
constexpr u16 MOUSE_RECORD_POLL_TICKS = 0x07FC;
constexpr u16 MOUSE_RECORD_SIZE = 28;

inline i16 mouse_record_x() {
    return static_cast<i16>(ds_read16(MOUSE_RECORD_X));
}
inline i16 mouse_record_y() {
    return static_cast<i16>(ds_read16(MOUSE_RECORD_Y));
}
inline u16 mouse_record_buttons() {
    return ds_read16(MOUSE_RECORD_BUTTONS);
}
inline bool mouse_record_released() {
    return ds_read16(MOUSE_RECORD_RELEASED) != 0;
}
inline bool mouse_record_pressed() {
    return ds_read16(MOUSE_RECORD_PRESSED) != 0;
}
inline bool mouse_record_event() {
    return ds_read16(MOUSE_RECORD_EVENT) != 0;
}
inline bool mouse_record_active() {
    return ds_read16(MOUSE_RECORD_ACTIVE) != 0;
}
inline bool mouse_record_right() {
    return ds_read16(MOUSE_RECORD_RIGHT) != 0;
}

// The map view's pointer snap: when the map view moves the recorded pointer onto a tile's
// centre it notes the snapped and the true position here, and the next mouse_poll puts the true
// position back unless something else moved the recorded pointer in between.
struct pointer_snap_record {
    int pending;
    i16 snapped_x, snapped_y, true_x, true_y;
};
extern pointer_snap_record pointer_snap;

void mouse_poll();
void mouse_reset_events();
u16 wait_for_key_or_click();
void keyboard_flush();
void keys_discard();
void screen_clear();
