// The game's mouse module (code segment 0B68h). Not built yet: what the run-time's error report
// needs of it, with a placeholder body in src/game/pending_mouse.cpp.
#pragma once

#include "machine.h"

// Stack: use flag, then video mode (caller pops); AX = the word DS:83ACh.
u16 mouse_initialize(u16 use, u16 mode);
