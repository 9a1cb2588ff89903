// Booting the emulated PC and entering the loaded program.
#pragma once

#include "machine.h"

// Sets up the machine's devices and memory and starts the program; does not return.
[[noreturn]] void machine_boot();
// Runs the opening (or KESTU_FIRST_PROGRAM) when wanted, then machine_start; does not return.
[[noreturn]] void machine_run_first_program();
// Enters the loaded program at its entry; does not return.
[[noreturn]] void machine_start();
// Resets the machine for a program started by DOS program chaining; the caller loads the
// program again and calls machine_start.
void machine_reset_for_program(const char *command_line);

// The steps of the boot that need no other module, for the tests.
// Vector n = F000:n for every n, vector 67h = 0070:0067.
void machine_reset_vectors();
// The BIOS data area's values and the model byte.
void machine_setup_bios_data();
// The BIOS tick count at boot: 0 with KESTU_SEED set, else the seconds since local midnight
// times 1193182 / 65536.
u32 machine_boot_tick_count(bool seeded, int hours, int minutes, int seconds);
// Whether the opening runs first: KESTU_OPENING, KESTU_SCRIPT and KESTU_AI_TRIAL (null when
// unset).
bool machine_opening_wanted(const char *opening, const char *script, const char *ai_trial);
