// The x86 interpreter.
#pragma once

#include "machine.h"

// The interpreter's code segment and instruction pointer (not part of the register file).
extern u16 interp_cs;
extern u16 interp_ip;

// Runs the x86 code at segment:offset until the call it was entered for returns. The caller
// has pushed the arguments and the return address as the code expects.
void interp_run(u16 segment, u16 offset);
