// The x86 interpreter: real-mode 8086 code with the 80186 additions the game's compiler used,
// run from dos_memory on the shared register file.
#pragma once

#include "dispatch.h"
#include "machine.h"

#include <cstdint>

// The interpreter's code segment and instruction pointer (not part of the register file).
extern u16 interp_cs;
extern u16 interp_ip;

// Runs the x86 code at segment:offset until the call it was entered for returns. The caller
// has pushed the arguments and the return address as the code expects. Saves and restores
// interp_cs/interp_ip, so runs nest.
void interp_run(u16 segment, u16 offset);

// Offered every call the interpreted code makes, after the return address is pushed: 1 when
// the call was carried out in C (the C function consumed the return address), 0 when the x86
// code is to run.
int interp_call_hook(u16 segment, u16 offset);

// Executes the one instruction at interp_cs:interp_ip (prefixes included) as level 0 of a
// fresh run. Returns 1 when the instruction returned from level 0 (a run would end there).
// For tests: set registers and memory, step, compare.
int interp_step();

// ADD, OR, ADC, SBB, AND, SUB, XOR, CMP (operation 0 to 7) on bytes (word 0) or words;
// returns the truncated result and records the flags.
u32 interp_alu(int operation, u32 a, u32 b, int word);
// ROL, ROR, RCL, RCR, SHL, SHR, SAL (= SHL), SAR (operation 0 to 7); the count is taken modulo
// 32. Returns the truncated result and records the flags (none for a count that does nothing).
u32 interp_shift(int operation, u32 value, u32 count, int word);

// Where the interpreter reaches other modules. Each pointer defaults to the real function
// (cpu_interrupt, port_in, port_out, machine_poll, dispatch_lookup_x86, bios_interrupt,
// sound_driver_dispatch, sound_driver_files_segment, trace_call_hook); tests replace them to
// observe the routing without those modules and put them back with interp_hooks_reset. The
// look-up is the x86 one: the interpreted code's calls and far jumps find C functions only at
// documented addresses.
struct interp_hook_table {
    void (*interrupt)(u8 n);
    u8 (*in)(u16 port);
    void (*out)(u16 port, u8 value);
    void (*poll)();
    dispatch_slot (*lookup)(u16 segment, u16 offset);
    void (*bios)(u8 n);
    int (*sound_dispatch)(u16 segment, u16 offset);
    u16 (*sound_files_segment)();
    void (*trace_call)(u16 segment, u16 offset);
};
extern interp_hook_table interp_hooks;
void interp_hooks_reset();

// Instructions executed since start (for the bench; counted per instruction, prefixes not
// counted separately).
extern std::uint64_t interp_instructions;

// A bound on the instructions of all runs, for tests: once interp_instructions reaches
// interp_instruction_limit, every poll point and every poll backstop of a run calls
// interp_limit_reached, which may throw to end the run or raise the limit. A run looks at the
// limit only when it was set (below its maximum) as the run started: the programs keep it at
// its maximum, and their runs, built without the check, pay nothing for it.
extern std::uint64_t interp_instruction_limit;
extern void (*interp_limit_reached)();
