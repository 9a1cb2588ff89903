// The DOS call journal: interrupt 21h passes through here on its way to dos_int21. While the
// verifier runs a function's x86 version, every DOS call is carried out and its results are
// recorded; while it runs the C version, each DOS call is answered from the recorded ones in
// order instead of reaching DOS (and the host's files) a second time.
//
// Change list entries: linear address << 8 | the byte the call left there, in address order
// within each call.
#pragma once

#include "machine.h"

enum dos_journal_mode_value : int {
    DOS_JOURNAL_PASS = 0,   // every call goes straight to dos_int21
    DOS_JOURNAL_RECORD = 1, // carried out and recorded
    DOS_JOURNAL_REPLAY = 2, // answered from the records
};
extern int dos_journal_mode;

// One recorded DOS call.
struct dos_journal_entry {
    u16 key[6];         // dos_journal_key at the call
    u32 address;        // DS x 16 + DX at the call
    register_file regs; // the registers after the call
    u16 flags;          // the FLAGS word after the call
    u32 change_count;   // memory bytes the call changed (a read: its whole range)
    u32 first_change;   // index of the first of them in the change list
};

// Interrupt 21h as the BIOS stub raises it.
void dos_journal_int21();

// The verifier's side: record mode with no records (before the x86 run); replay mode from the
// first record with no failure (before the C run); pass-through again (after it).
void dos_journal_start_record();
void dos_journal_start_replay();
void dos_journal_stop();

// The calls recorded, the replay position (calls of the C run so far) and the failure mark:
// 0, or the 1-based number of the first replayed call that matched no record.
i32 dos_journal_record_count();
i32 dos_journal_position();
i32 dos_journal_failure();
const dos_journal_entry *dos_journal_records();
const u32 *dos_journal_changes();
