// The run-time library's shared data and conventions: its globals at fixed offsets of the game's
// data segment, the error numbers, the character classes, the DOS call helper and the small
// support routines every other run-time module leans on.
//
// Run-time globals (DS offsets):
//   2774h u16      crt_exit_routine       run-time code offset of the fatal path's exit routine
//   2776h 14 bytes crt_near_heap          near-heap descriptor (see crt_heap.h)
//   27ACh u16      crt_errno
//   27AEh u16      crt_umask              permission bits removed from new files
//   27B2h u16      program's own segment (its PSP)
//   27B4h u8,u8    crt_dos_version        major, minor
//   27B7h u8       crt_dos_error          last DOS error code or 0
//   27B9h u16      crt_handle_count       20
//   27BBh u8[20]   crt_handle_flags       one flags byte per DOS handle (see crt_file.h)
//   27D3h u16      crt_environ            near array of near pointers to "NAME=value"
//   27E2h far      crt_stack_overflow_hook offset FFFFh: none
//   27E6h u16      crt_stack_limit        lowest stack offset allowed (A9B0h)
//   27ECh u8[257]  crt_ctype_table        class of -1, then of 0..255
//   28EEh u32      seed of crt_rand
//   28FAh u8[20]   crt_errno_table        errno by DOS error index
//   290Eh 20x8     crt_stream             stdio streams (see crt_stream.h)
//   29AEh 20x8     crt_stream_extra       second record of each stream
//   2A4Eh u16      address of the last stream record (29A6h)
//   2A50h u16x3    crt_stbuf_buffers      lent buffers of stdout, stderr, stdprn
//   2A56h 89 bytes crt_format_class_table printf classes and states
//   2AAFh 6+u16    "(null)" and its length
//   2AB8h u16      crt_growth_step        near-heap growth step (8192)
//   2AC2h u16      crt_stream_open_count
//   2AC4h 6 far    crt_float_routines     printf's floating-point conversions
//   2B00h u16      crt_default_mode       8000h: opens without t or b are binary
//   2B16h 4 x u16  crt_termination_hooks  signature D6D6h enables the hooks
//   2B42h records  crt_runtime_messages   {u16 number, NUL-ended text}..., number FFFFh ends
//   2D30h 8 bytes  crt_sprintf_stream     the string stream of crt_sprintf
#pragma once

#include "machine.h"

#include <initializer_list>

constexpr u16 CRT_EXIT_ROUTINE = 0x2774;
constexpr u16 CRT_ERRNO = 0x27AC;
constexpr u16 CRT_UMASK = 0x27AE;
constexpr u16 CRT_PSP_SEGMENT = 0x27B2;
constexpr u16 CRT_DOS_VERSION = 0x27B4; // major; minor at 27B5h
constexpr u16 CRT_DOS_ERROR = 0x27B7;
constexpr u16 CRT_HANDLE_COUNT = 0x27B9;
constexpr u16 CRT_HANDLE_FLAGS = 0x27BB;
constexpr u16 CRT_ENVIRON = 0x27D3;
constexpr u16 CRT_STACK_OVERFLOW_HOOK = 0x27E2;
constexpr u16 CRT_STACK_LIMIT = 0x27E6;
constexpr u16 CRT_CTYPE_TABLE = 0x27EC; // entry of -1; character c at 27EDh + c
constexpr u16 CRT_RAND_SEED = 0x28EE;
constexpr u16 CRT_ERRNO_TABLE = 0x28FA;
constexpr u16 CRT_STREAMS = 0x290E;
constexpr u16 CRT_LAST_STREAM_PTR = 0x2A4E;
constexpr u16 CRT_STBUF_BUFFERS = 0x2A50;
constexpr u16 CRT_FORMAT_CLASS_TABLE = 0x2A56;
constexpr u16 CRT_NULL_TEXT = 0x2AAF;        // "(null)"
constexpr u16 CRT_NULL_TEXT_LENGTH = 0x2AB5; // u16 6
constexpr u16 CRT_GROWTH_STEP = 0x2AB8;
constexpr u16 CRT_STREAM_OPEN_COUNT = 0x2AC2;
constexpr u16 CRT_FLOAT_ROUTINES = 0x2AC4;
constexpr u16 CRT_DEFAULT_MODE = 0x2B00;
constexpr u16 CRT_TERMINATION_HOOKS = 0x2B16; // signature; write hook offset at 2B18h
constexpr u16 CRT_RUNTIME_MESSAGES = 0x2B42;
constexpr u16 CRT_SPRINTF_STREAM = 0x2D30;

// The run-time's code segment (absolute) and the routine behind its unused float slots.
constexpr u16 CRT_CODE_SEGMENT = 0x0E2D;
constexpr u16 CRT_TERMINATION_SIGNATURE = 0xD6D6;

// Error numbers stored in crt_errno.
constexpr u16 CRT_ENOENT = 2;
constexpr u16 CRT_E2BIG = 7;
constexpr u16 CRT_ENOEXEC = 8;
constexpr u16 CRT_EBADF = 9;
constexpr u16 CRT_ENOMEM = 12;
constexpr u16 CRT_EACCES = 13;
constexpr u16 CRT_EEXIST = 17;
constexpr u16 CRT_EXDEV = 18;
constexpr u16 CRT_EINVAL = 22;
constexpr u16 CRT_EMFILE = 24;
constexpr u16 CRT_ENOSPC = 28;

// Character classes of crt_ctype_table.
constexpr u8 CRT_CTYPE_UPPER = 0x01;
constexpr u8 CRT_CTYPE_LOWER = 0x02;
constexpr u8 CRT_CTYPE_DIGIT = 0x04;
constexpr u8 CRT_CTYPE_SPACE = 0x08;
constexpr u8 CRT_CTYPE_PUNCT = 0x10;
constexpr u8 CRT_CTYPE_CONTROL = 0x20;
constexpr u8 CRT_CTYPE_BLANK = 0x40;
constexpr u8 CRT_CTYPE_HEX = 0x80;

// Field accessors.
inline u16 crt_errno() {
    return ds_read16(CRT_ERRNO);
}
inline void crt_set_errno(u16 v) {
    ds_write16(CRT_ERRNO, v);
}
inline u8 crt_dos_error() {
    return ds_read8(CRT_DOS_ERROR);
}
inline void crt_set_dos_error(u8 v) {
    ds_write8(CRT_DOS_ERROR, v);
}
inline u8 crt_dos_major() {
    return ds_read8(CRT_DOS_VERSION);
}
inline u16 crt_handle_count() {
    return ds_read16(CRT_HANDLE_COUNT);
}
inline u8 crt_handle_flags(u16 handle) {
    return ds_read8(static_cast<u16>(CRT_HANDLE_FLAGS + handle));
}
inline void crt_set_handle_flags(u16 handle, u8 v) {
    ds_write8(static_cast<u16>(CRT_HANDLE_FLAGS + handle), v);
}
inline u16 crt_stack_limit() {
    return ds_read16(CRT_STACK_LIMIT);
}
inline u8 crt_ctype(u16 c) {
    return ds_read8(static_cast<u16>(CRT_CTYPE_TABLE + 1 + c));
}

// The initial values of the run-time's globals as the data image holds them (the same rows as
// docs/crt_ledger.txt). Used where no built-in data segment has been loaded.
void crt_data_write_initial(); // not a game function

// ---------------------------------------------------------------------------------------------
// DOS requests. Every run-time request for a DOS service raises interrupt 21h through this
// pointer; it is cpu_interrupt(21h) unless a test puts a double of DOS in its place.
extern void (*crt_int21)();
// Raises interrupt 0 (integer divide error) the way a DIV by zero does.
extern void (*crt_divide_trap)();

// The registers as the caller set them, through interrupt 21h; returns the carry DOS left.
int crt_dos_call();

// A DOS error code (AX) into crt_dos_error and crt_errno; returns the new crt_errno.
u16 crt_dos_map_error(u16 code);
// The failure of a run-time routine: crt_errno and crt_dos_error as given, AX = DX = FFFFh.
u16 crt_fail(u16 errno_value, u8 dos_error); // not a game function
// A failure through crt_dos_map_error, AX = DX = FFFFh.
u16 crt_fail_dos(u16 code); // not a game function

// ---------------------------------------------------------------------------------------------
// Support routines.

// Stack probe (register routine, own glue): AX = frame size; allocates it and returns with SP =
// the new stack pointer (BX), CX and DX the return offset and segment; or takes the overflow path.
void crt_chkstk();
// AX = the stack room above crt_stack_limit, 0 when none.
u16 crt_stackavail();
// Interrupt 0: run-time error R6003, ending through crt_exit.
void crt_divide_error_handler();
// Calls every non-null far pointer of DS:start..end, last first.
void crt_call_far_pointer_table(u16 start, u16 end);
// DS offset of the text of run-time message n, 0 when there is none.
u16 crt_runtime_message_text(u16 n);
// Near pointer to the value of environment variable name, 0 when absent.
u16 crt_getenv(u16 name);

// A call from one run-time routine to another as the game's x86 code makes it: reserves gap
// bytes below SP, pushes the word arguments (the last first) and a zero far return address;
// the destructor restores SP. The callee's C body then finds its argument slots and scratch
// bytes where the x86 routine would.
struct crt_call_frame {
    u16 saved_sp;
    crt_call_frame(std::initializer_list<u16> words, u16 gap = 0);
    ~crt_call_frame() { cpu.SP = saved_sp; }
    crt_call_frame(const crt_call_frame &) = delete;
    crt_call_frame &operator=(const crt_call_frame &) = delete;
};
