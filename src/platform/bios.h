// BIOS services: the C services behind the stubs at F000:n.
#pragma once

#include "machine.h"

// Runs the service of interrupt n with the current registers.
void bios_interrupt(u8 n);
// Clears the emulated mouse driver's state and sets its range to 0-639 x 0-199.
void bios_mouse_reset();

// The emulated mouse driver's state (interrupt 33h), fed by the machine poll.
struct int33_state_record {
    i32 x, y;    // position in the driver's coordinates
    i32 buttons; // buttons held
    i32 min_x, max_x, min_y, max_y;
    i32 visible;      // show/hide counter
    u16 handler_mask; // event mask of the installed handler
    u16 handler_seg, handler_off;
    u16 pending_events; // events not yet handed to the handler
};
extern int33_state_record int33_state;
