// C twins of the verifier tests' x86 routines (tests/dos/verify_toys.asm), with rows in
// verify_toys_catalogue.txt. Each says in its comment what its x86 version does and how the twin
// departs from it.
#pragma once

#include "machine.h"

// Where the x86 routines are loaded (the catalogue's segment 0100h of the resident code) and
// where their strings lie in that segment.
constexpr u16 VT_CODE_SEGMENT = 0x0210;
constexpr u16 VT_NAME_A = 0x0200; // "A.TXT"
constexpr u16 VT_NAME_B = 0x0210; // "B.TXT"
constexpr u16 VT_HELLO = 0x0220;  // "hello"
constexpr u16 VT_DATA_SEGMENT = 0x3000;
constexpr u16 VT_SUM = 0x0000;        // vt_agree's running sum (word)
constexpr u16 VT_BYTE = 0x0010;       // vt_memory's byte
constexpr u16 VT_X86_BUFFER = 0x0100; // vt_read's buffer in the x86 version
constexpr u16 VT_C_BUFFER = 0x0200;   // and in the C twin

// What the twins saw, for the tests to check (host side).
struct vt_log_record {
    int calls;  // C twin calls
    u16 dos_ax; // vt_dos: AX and CF after its open
    int dos_carry;
    u8 ems_page0_at_start; // vt_ems: byte 0 of logical page 0 when the twin began
    const char *compared;  // verify_compared_name() inside the twin
    int skew;              // added by vt_ems's twin to what it writes and returns
    u8 opl_index_at_start; // vt_port: the OPL index register when the twin began
};
extern vt_log_record vt_log;

// AX = 2a + 1; adds a to the word at 3000:0000; scratch words in its frame and BX differ.
u16 vt_agree(u16 a);
// x86: a + 1; the twin: a + 2.
u16 vt_ax(u16 a);
// Writes 3000:0010: x86 11h, the twin 22h.
void vt_memory();
// Writes 01h to port 388h; the twin to port 389h.
void vt_port();
// Opens "A.TXT"; the twin opens "B.TXT".
void vt_dos();
// Reads 8 bytes from handle h to 3000:0100; the twin reads to 3000:0200 and moves them there.
u16 vt_read(u16 handle);
// Writes "hello" to handle h, as the twin does.
u16 vt_write(u16 handle);
// Maps logical page 0 of the handle at physical page 0, writes value to its first byte, maps
// page 1 there (page 0 goes back to EMS) and returns value; the twin adds vt_log.skew.
u16 vt_ems(u16 handle, u16 value);
// AL = a + 1; the twin also sets AH to FFh.
u8 vt_byte(u16 a);
// Calls vt_ax through its glue (far call in x86) and returns what it returned.
u16 vt_nested(u16 a);
// x86: a LOOP taken twice counts the poll twice; the twin counts it once.
void vt_polls();
