// The bridge between DOS addresses and C functions: the dispatch table, far calls from C,
// software interrupts raised from C, the call trail and the routines the generated glue shares.
//
// The glue itself (entry thunks, call wrappers, verify callbacks, runner stubs, dispatch rows)
// is generated from the catalogues src/game/*/catalogue.txt by tools/gen_glue.py; see
// docs/catalogue.md.
#pragma once

#include "machine.h"

// The C version of a game function as the glue exposes it: reads its arguments from the
// emulated stack and returns the value of its result register (AL or AX zero-extended, DX:AX
// as DX x 10000h + AX, a carry as 0 or 1, AX for functions without a result).
using entry_thunk = u32 (*)();

// ---------------------------------------------------------------------------------------------
// Dispatch table

// One compiled row (generated from the catalogue): segment relative to the resident image
// (overlay 0) or to overlay 1 to 31. synthetic: the address is one of our own, not where the
// game's x86 version begins; such a row is reachable only from C (see dispatch_lookup_x86) and
// no switch selects its function. Rows written by hand default to a documented address.
struct dispatch_entry {
    u16 overlay;
    u16 zero;
    u16 segment;
    u16 offset;
    entry_thunk thunk;
    u8 synthetic = 0;
    const char *name = nullptr;
};
extern const dispatch_entry dispatch_entries[];
extern const i32 dispatch_entry_count;

// One row of the run-time table: absolute segment.
struct dispatch_row {
    u16 segment;
    u16 offset;
    entry_thunk thunk;
    u8 synthetic = 0;
};

struct dispatch_slot {
    i32 key;            // (segment x 10000h + offset) + 1, 0 when empty
    entry_thunk exact;  // the function that begins at exactly this segment:offset
    entry_thunk linear; // one that begins at the same linear address under another segment
};

constexpr i32 DISPATCH_CACHE_SLOTS = 4096;
constexpr u16 RESIDENT_SEGMENT = 0x0110;
constexpr u16 BIOS_SEGMENT = 0xF000;

// The cache slot for a far-call target from C; the caller copies the thunks out before
// calling. Every row counts, synthetic ones included: C code that holds a synthetic address got
// it from C.
dispatch_slot dispatch_lookup(u16 segment, u16 offset);
// The same for a call or jump of x86 code (the interpreter's): only rows at documented
// addresses count, exactly or by linear address. A synthetic address lies inside the game's own
// code, so x86 code that reaches it means the game's function there, never our C function.
dispatch_slot dispatch_lookup_x86(u16 segment, u16 offset);
// -1, 0 or 1 by absolute segment, then offset, both unsigned.
int dispatch_compare(const dispatch_row &a, const dispatch_row &b);
// Builds the run-time table from the compiled rows and sorts it. The full build takes the
// overlay placement from the loader's overlay table; the standalone build places the overlays
// at their fixed segments from B000h, reports duplicate rows and fills the stub targets.
void dispatch_build();
// The full build's table from the given rows: resident rows at 0110h + segment, rows of
// overlay k at overlay_segments[k - 1] + segment, or 0 + segment when k > overlay_count.
void dispatch_build_from(const dispatch_entry *rows, i32 row_count, const u16 *overlay_segments,
                         i32 overlay_count);
// The absolute segment of a segment relative to the resident image (overlay 0) or to an
// overlay, under the placement of the last build (what the runner stubs run at).
u16 dispatch_segment(u16 overlay, u16 segment);
// The run-time table, sorted (0 rows before the first build).
i32 dispatch_row_count();
const dispatch_row *dispatch_rows();

// ---------------------------------------------------------------------------------------------
// Far calls and interrupts

// The one way C code transfers control to a DOS address. The caller has pushed the arguments
// and the return address; returns when the function has returned. A C call: it looks the
// address up with dispatch_lookup, so synthetic rows count (also for an interrupt's vector).
void cpu_far_call(u16 segment, u16 offset);
// Raises software interrupt n the way the CPU would.
void cpu_interrupt(u8 n);

// Call trail protocol for a C body that calls with real DOS return addresses (the game's C
// start-up). Before the call: call_trail_record pushes the return address (segment, then
// offset) and records it. After the call: call_trail_returned gives 1 when the body continues,
// 0 when it must return at once to its own caller (the return address is then dropped). At its
// end the body calls call_trail_end.
void call_trail_record(u16 return_segment, u16 return_offset);
int call_trail_returned();
void call_trail_end();

// ---------------------------------------------------------------------------------------------
// Routines the generated glue shares

// Counts down on every passage through an entry thunk or call wrapper; at 0 or below the C
// poll runs and sets it back (to 32, or 512 in an unwatched trial).
extern i32 glue_poll_counter;
// Per function: -1 not yet known, then 0 or 1. original: KESTU_ORIGINAL names it; verify:
// KESTU_VERIFY does; route (the call wrapper's): either does, so the call goes through the entry
// thunk. verified_calls counts the verified calls of a clock reader (at most 4000).
struct glue_flag_set {
    i32 original;
    i32 verify;
    i32 route;
    i32 verified_calls;
};
#if !KESTU_STANDALONE
// Every named function's flag set (generated with the rows). The switches are read once, so a
// test that changes KESTU_ORIGINAL or KESTU_VERIFY forgets the answers: glue_flags_forget puts
// every set back to "not yet known".
extern glue_flag_set *const glue_flag_sets[];
extern const i32 glue_flag_set_count;
void glue_flags_forget();
#endif
// Which registers carry the result of the function whose entry thunk or verify callback ran
// last, for the verifier's comparison:
//   result   byte_result carry_result dx_result no_result
//   none          0           0           0         1
//   al            1           0           0         0
//   ax            0           0           0         0
//   dxax          0           0           1         0
//   carry         0           1           0         1     (CF, no result register)
//   flags         0           0           0         1     (the body's lazy flags)
struct result_kind_flags {
    u8 byte_result;
    u8 carry_result;
    u8 dx_result;
    i32 no_result;
};
extern result_kind_flags result_kind;

// KESTU_ORIGINAL / KESTU_VERIFY name the function. KESTU_ORIGINAL is a comma-separated list of
// names; KESTU_VERIFY is "all", a list of names, or "all," followed by "-name" items to leave
// out. The glue of a function at a synthetic address never asks: it has no x86 version, so
// neither switch (nor "all") selects it.
int original_wanted(const char *name);
int verify_wanted(const char *name);
// The start-up check of both switches (each null when unset) against the rows: naming a function
// whose address is synthetic would run or compare x86 bytes that are not that function, so it is
// refused. 0, or -1 after the one line "kestu: <switch> names <name>, whose x86 address is not
// known; only its C version can run". Items are whole names as the two tests above read them,
// so "all" and the "-name" items of "all," (which only leave a function out) are accepted.
int glue_check_switches(const char *original, const char *verify, const dispatch_entry *rows,
                        i32 row_count);

// Seams between the glue and the x86 side, the verifier, the C poll and the BIOS. They point at
// interp_run, verify_run, poll_from_c, bios_interrupt and sound_driver_dispatch; tests put
// stand-ins in to watch which path a call takes.
extern void (*glue_interp_hook)(u16 segment, u16 offset);
extern u32 (*glue_verify_hook)(const char *name, entry_thunk x86_side, entry_thunk c_side);
extern void (*glue_poll_hook)();
extern void (*dispatch_bios_hook)(u8 n);
extern int (*dispatch_sound_driver_hook)(u16 segment, u16 offset);
// Test doubles of game functions (full build only; null outside tests). While it is set, every
// call wrapper of a named function goes through the function's entry thunk, and the entry thunk
// first asks the hook for a stand-in by the function's name: a non-null answer runs instead of
// the original, the verifier and the body (placeholder or not), and must do what an entry thunk
// does (read the arguments where the row puts them, set the result registers, remove the return
// address and, for a callee-pops row, the arguments). x86 far calls reach it the same way.
extern entry_thunk (*glue_double_hook)(const char *name);

// One passage through the glue: the C poll runs when the counter was 0 or below.
inline void glue_poll() {
    if (glue_poll_counter-- <= 0) glue_poll_hook();
}

// Pushes count (at most 16) word arguments, the last first, and a zero far return address,
// calls the thunk (which removes the return address), restores SP to its value before the
// pushes and returns AX.
u16 glue_call_far(entry_thunk thunk, i32 count, ...);
// The same pushes and call; returns the thunk's own result and leaves the arguments on the
// emulated stack for the caller to remove.
u32 glue_call_far_long(entry_thunk thunk, i32 count, ...);
// Pushes a zero near return address (the caller has pushed the arguments) and calls the C
// function with the caller's C arguments unchanged.
template <typename R, typename... P, typename... A> R glue_call_near(R (*fn)(P...), A... args) {
    cpu_push16(0);
    return fn(static_cast<P>(args)...);
}

// ---------------------------------------------------------------------------------------------
// The standalone build's function table

// A call stub in the resident code leading to a function of an overlay (or of the resident
// code). stub_address is linear, relative to the resident image (absolute: + 1100h).
struct overlay_stub {
    i32 stub_address;
    u8 overlay;
    u16 segment;
    u16 offset;
};
extern const overlay_stub overlay_stub_table[];
extern const i32 overlay_stub_count;

constexpr i32 OVERLAY_COUNT = 31;
constexpr u16 OVERLAY_BASE_SEGMENT = 0xB000;
// The standalone build's overlay placement: overlay n (1 to 31) begins at B000h plus the sizes
// of overlays 1 to n-1 (paragraphs).
extern const u16 standalone_overlay_sizes[OVERLAY_COUNT];
u16 standalone_overlay_segment(i32 n);

#if KESTU_STANDALONE
// The standalone table from the given rows and stubs (dispatch_build with the compiled ones).
void dispatch_build_standalone_from(const dispatch_entry *rows, i32 row_count,
                                    const overlay_stub *stubs, i32 stub_count);
// The far call that finds no C function: "kestu: a call to SSSS:OOOO (place), which has no C
// function in the standalone build", then the machine stops.
[[noreturn]] void dispatch_report_missing(u16 segment, u16 offset);
#endif
