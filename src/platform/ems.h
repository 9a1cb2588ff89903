// EMS 4.0 (interrupt 67h) with the page frame at 9000h.
#pragma once

#include "machine.h"

// Boot: trace switch, pages unmapped, handle 0 in use, driver name and vector 67h.
void ems_boot();
// Runs the EMS service AH with the current registers.
void ems_interrupt();
