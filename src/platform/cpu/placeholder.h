// Callees whose module is not built yet. A placeholder body calls placeholder_stop with the
// function's name and carries the marker comment "has no C function yet", so that every
// placeholder left in the tree can be found with one grep.
#pragma once

// Writes "kestu: <name> has no C function yet" and stops the machine: the registers and the
// calls in progress, exit 255.
[[noreturn]] void placeholder_stop(const char *name);
