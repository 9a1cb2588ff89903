// The verifier: runs a game function both as x86 code and as C from one snapshot of the machine
// and compares the two outcomes; a difference is reported in one line and the x86 outcome wins.
#pragma once

#include "dispatch.h"

// Runs both sides and compares; returns the result register value of the side whose outcome
// stands (the C side's when they agree, the x86 side's when they differ). Nested calls, and
// calls past the first 2000 of a function that are not a multiple of 32, run the C side alone.
u32 verify_run(const char *name, entry_thunk x86_side, entry_thunk c_side);
// How deeply comparisons are nested (0 when none runs).
extern i32 verify_nesting;
// The function being compared (for the machine poll's message), or null.
const char *verify_compared_name();
// Drops the comparison running now: the C side consulted host settings that its x86 code knows
// nothing of (an AI strategy or knob), so the C outcome stands uncompared. Nothing outside a
// comparison.
void verify_waive();

// Per function, by name pointer: calls that reached the verifier (nested ones excepted), calls
// compared and compared calls that differed. All functions past the 2048th share the last one.
constexpr i32 VERIFY_RECORDS = 2048;
struct verify_record {
    const char *name;
    i32 calls;
    i32 verified;
    i32 differing;
};
i32 verify_record_count();
const verify_record *verify_records();
// Compared calls and differing calls, over all functions.
extern i32 verify_total_compared;
extern i32 verify_total_differing;
// The first 2000 calls of a function are compared, later ones one in 32.
constexpr i32 VERIFY_ALL_CALLS = 2000;
constexpr i32 VERIFY_LATER_EVERY = 32;

// "verified NAME: V of C calls, D differing" for each record, on the standard error stream and
// appended to the file KESTU_VERIFY_SUMMARY names; registered to run at exit.
void verify_summary();
// Forgets the records and totals (tests).
void verify_forget();
