// The keyboard and mouse helpers (see input_helpers.h).
#include "input_helpers.h"

#include "dos.h"
#include "glue_draw.h"
#include "glue_input_helpers.h"
#include "glue_keyboard.h"
#include "glue_mouse.h"
#include "glue_screen_show.h"
#include "glue_timer.h"
#include "message.h"
#include "message_dialog.h"
#include "message_needs.h"
#include "poll.h"
#include "surface.h"

// Turns the mouse's position and buttons into a record of presses, releases and moves, and offers
// waiting, key-clearing and screen-clearing helpers. mouse_poll compares a fresh reading with the
// one before, so its event words last for one poll; mouse_reset_events sets a new starting point.
pointer_snap_record pointer_snap = {0, 0, 0, 0, 0};

namespace {

// Overwrites the recorded position but not MOUSE_RECORD_BUTTONS, which mouse_poll still needs for
// comparison.
u16 read_mouse() {
    const u16 buttons = call_mouse_state(MOUSE_RECORD_X, MOUSE_RECORD_Y);
    ds_write16(MOUSE_RECORD_READ_BUTTONS, buttons);
    return buttons;
}

} // namespace

void mouse_reset_events() {
    ds_write16(MOUSE_RECORD_PREVIOUS_X, 0xFFFF);
    ds_write16(MOUSE_RECORD_PREVIOUS_Y, 0xFFFF);
    // Storing the buttons as they are now keeps one already down from counting as a new press.
    ds_write16(MOUSE_RECORD_BUTTONS, read_mouse());
    ds_write16(MOUSE_RECORD_PRESSED, 0);
    ds_write16(MOUSE_RECORD_HELD, 0);
}

void mouse_poll() {
    // Works once per snap. If the record still holds the snapped position, the true one goes back
    // first, so the snap itself is not taken for a move.
    if (pointer_snap.pending) {
        pointer_snap.pending = 0;
        if (mouse_record_x() == pointer_snap.snapped_x &&
            mouse_record_y() == pointer_snap.snapped_y) {
            ds_write16(MOUSE_RECORD_X, static_cast<u16>(pointer_snap.true_x));
            ds_write16(MOUSE_RECORD_Y, static_cast<u16>(pointer_snap.true_y));
        }
    }
    // After mouse_reset_events the previous position is (-1, -1): the next poll sees a move.
    const bool after_reset = ds_read16(MOUSE_RECORD_PREVIOUS_X) == 0xFFFF &&
                             ds_read16(MOUSE_RECORD_PREVIOUS_Y) == 0xFFFF;
    const u16 previous_x = ds_read16(MOUSE_RECORD_X), previous_y = ds_read16(MOUSE_RECORD_Y);
    ds_write16(MOUSE_RECORD_PREVIOUS_X, previous_x);
    ds_write16(MOUSE_RECORD_PREVIOUS_Y, previous_y);
    const u16 b = read_mouse();
    ds_write32(MOUSE_RECORD_POLL_TICKS, call_clock_ticks());
    const bool was_held = ds_read16(MOUSE_RECORD_HELD) != 0;
    // A press needs all buttons up at the last poll: going from 1 to 3 is no press, and 3 to 2 no
    // release.
    const bool press = b != 0 && ds_read16(MOUSE_RECORD_BUTTONS) == 0;
    const bool release = was_held && b == 0;
    ds_write16(MOUSE_RECORD_RELEASED, release ? 1 : 0);
    ds_write16(MOUSE_RECORD_BUTTONS, b);
    if (b == 0) ds_write16(MOUSE_RECORD_HELD, 0);
    const bool moved = after_reset || ds_read16(MOUSE_RECORD_X) != previous_x ||
                       ds_read16(MOUSE_RECORD_Y) != previous_y;
    ds_write16(MOUSE_RECORD_EVENT, release || press || moved ? 1 : 0);
    ds_write16(MOUSE_RECORD_PRESSED, press ? 1 : 0);
    if (press) {
        ds_write16(MOUSE_RECORD_HELD, 1);
        // Set at the press and kept through the release; both buttons together (3) give 0.
        ds_write16(MOUSE_RECORD_RIGHT, (b & 1) ? 0 : 1);
    }
    // Uses the held state from before this poll, so the releasing poll still counts as active.
    ds_write16(MOUSE_RECORD_ACTIVE, was_held || b != 0 ? 1 : 0);
}

// Returns the key, or 0 for the other endings. A key already waiting ends it at once, but a button
// already down does not: a full click is needed.
u16 wait_for_key_or_click() {
    const u32 start = call_clock_ticks();
    call_mouse_reset_events();
    for (;;) {
        machine_poll_count();
        // A quit that the poll did not act on is held (dos_quit_must_wait: the hall of honour's
        // page records its place first): it ends the wait as a key would.
        if (dos_links.quit_requested()) return 0;
        message_needs.music_update();
        call_mouse_poll();
        if (call_key_available()) return call_key_read();
        if (mouse_record_released()) return 0;
        if (message_needs.ai_trial_settings()) return 0;
        call_wait_for_next_tick(0, 1);
        // The signed difference stays right when the tick count wraps past zero.
        if (ds_read16(MESSAGE_AUTOMATIC_PLAY) &&
            static_cast<i32>(call_clock_ticks() - (start + MESSAGE_AUTOMATIC_TICKS)) >= 0)
            return 0;
    }
}

void keyboard_flush() {
    while (call_key_available()) call_key_read();
}

// BIOS function 01h just looks and sets ZF when no key waits; function 00h removes the key.
void keys_discard() {
    for (;;) {
        cpu.AX = 0x0100;
        cpu_interrupt(0x16);
        if (cpu_flags() & FLAG_ZF) return;
        cpu.AX = 0x0000;
        cpu_interrupt(0x16);
    }
}

void screen_clear() {
    call_surface_fill(0, dos_surface_read(DATA_SEGMENT, SCREEN_SURFACE));
    call_screen_show_rectangle(0, 0, 0, 200, 320, 0);
}
