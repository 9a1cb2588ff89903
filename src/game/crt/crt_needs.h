// What the run-time's error report, timer and file helpers call above the run-time: the sound
// front end, the mouse reset and the file-name join of the string helpers. The library includes
// nothing of the game's subsystems, so these calls go through the table crt_needs; the game fills
// its default entries, the providers' call wrappers (flow/library_needs.cpp).
#pragma once

#include "machine.h"

struct crt_needs_table {
    // ---- the sound front end ----
    // Nonzero while a sound driver is linked in.
    u16 (*sound_driver_linked)();
    // A command to the driver (0: stop all).
    u16 (*sound_driver_command)(u16 command);
    u16 (*sound_driver_shutdown)();
    // The driver's tick (every fifth timer tick) and its service routine (every tick).
    u16 (*sound_driver_tick)();
    u16 (*sound_driver_service)();
    // The music's next step, while the program waits.
    void (*music_update)();
    // ---- the mouse ----
    u16 (*mouse_initialize)(u16 use, u16 mode);
    // ---- the string helpers ----
    // The folder and the name joined into destination.
    far_pointer (*file_path_join)(far_pointer name, far_pointer folder, far_pointer destination);
};
extern crt_needs_table crt_needs;
// The entries as the program runs them.
extern const crt_needs_table crt_needs_default;
