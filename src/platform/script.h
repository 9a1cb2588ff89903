// The script runner: input commands and screen shots from KESTU_SCRIPT.
#pragma once

#include "machine.h"

// Loads KESTU_SCRIPT (and KESTU_SHOTS) at boot; the runner is then active.
void script_boot();
// True when a script is loaded.
bool script_active();
// Runs the commands due at now.
void script_step(u32 now_ms);
