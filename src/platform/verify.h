// The verifier: runs a game function both as x86 code and as C from one snapshot and compares.
#pragma once

#include "dispatch.h"

// Runs both sides and compares; returns the x86 side's result register value.
u32 verify_run(const char *name, entry_thunk x86_side, entry_thunk c_side);
// How deeply comparisons are nested (0 when none runs).
extern i32 verify_nesting;
