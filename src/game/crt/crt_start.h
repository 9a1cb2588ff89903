// The run-time's start-up and exit: from the program's entry (0E2D:0150) to program_main and
// back out through the exit tables, the null-pointer check, the restored vectors and the DOS
// terminate; the fatal run-time errors ("R6000" and the others) with exit code 255.
//
// Start-up and exit fields (DS offsets):
//   0000h 66 bytes crt_null_guard          8 zeros, 56-character banner, check byte, 0;
//                                          the XOR of all 66 bytes is 55h
//   2772h u16      stack top after start-up (T - 4)
//   279Eh far      crt_saved_int0          int 0 vector found at start-up
//   27CFh u16      crt_argc
//   27D1h u16      crt_argv                near array of near pointers
//   27D5h far      crt_program_path        the program's own path (empty string at 27D9h)
//   27DCh u8,u8,far crt_extra_vector       flag, interrupt number, vector to restore at exit
//   28F2h far      crt_banner_hook         called inside the error banner when its segment != 0
//   28F6h u16,u16  crt_setargv's own return address while it builds the arguments
//   2B14h u16      crt_start_hook          near routine called at start when nonzero
//   2B16h 4 x u16  crt_termination_hooks   signature, write hook, fatal-error hook, exit hook
//   2B26h far + 2 far crt_float_hook       floating-point set-up routine and its arguments
//   2B32h-2B35h    crt_exit_tables         the pre-exit table: crt_flushall
//   2B3Ah 8 bytes  "<<NMSG>>", then the message records at 2B42h (crt_data.h)
//   2CC6h-A8AFh    uninitialised data, cleared by crt_start
#pragma once

#include "machine.h"

// The game program's main (program_main, its catalogue row in src/game/flow): crt_start
// far-calls it there with argc, argv and envp on the stack (argc at SS:SP+4) and passes its AX
// to crt_exit.
constexpr u16 PROGRAM_MAIN_SEGMENT = 0x0110 + 0x1050;
constexpr u16 PROGRAM_MAIN_OFFSET = 0x0000;

constexpr u16 CRT_NULL_GUARD = 0x0000;
constexpr u16 CRT_NULL_GUARD_SIZE = 66;
constexpr u16 CRT_NULL_GUARD_CHECK = 0x0041; // the byte that is 0 while the guard is intact
constexpr u16 CRT_STACK_TOP = 0x2772;
constexpr u16 CRT_SAVED_INT0 = 0x279E;
constexpr u16 CRT_ARGC = 0x27CF;
constexpr u16 CRT_ARGV = 0x27D1;
constexpr u16 CRT_PROGRAM_PATH = 0x27D5;
constexpr u16 CRT_EMPTY_PATH = 0x27D9;
constexpr u16 CRT_EXTRA_VECTOR = 0x27DC;
constexpr u16 CRT_BANNER_HOOK = 0x28F2;
constexpr u16 CRT_SETARGV_RETURN = 0x28F6;
constexpr u16 CRT_START_HOOK = 0x2B14;
constexpr u16 CRT_FLOAT_HOOK = 0x2B26;
constexpr u16 CRT_EXIT_TABLES = 0x2B32;
constexpr u16 CRT_EXIT_TABLES_END = 0x2B36;
constexpr u16 CRT_MESSAGES_MARKER = 0x2B3A;
constexpr u16 CRT_BSS_START = 0x2CC6;
constexpr u16 CRT_BSS_SIZE = 31722;
constexpr u16 CRT_STACK_BASE = 0xA8AE;
constexpr u16 CRT_NULL_GUARD_XOR = 0x55;

// Entry offsets in the run-time's code segment 0E2Dh.
constexpr u16 CRT_START_ENTRY = 0x0150;
constexpr u16 CRT_EXIT_ENTRY = 0x030D;
constexpr u16 CRT_EXIT_QUICK_ENTRY = 0x0314;

// Message numbers of crt_runtime_messages.
constexpr u16 CRT_MSG_STACK_OVERFLOW = 0;
constexpr u16 CRT_MSG_NULL_POINTER = 1;
constexpr u16 CRT_MSG_FLOAT = 2;
constexpr u16 CRT_MSG_DIVIDE = 3;
constexpr u16 CRT_MSG_EXEC_MEMORY = 5;
constexpr u16 CRT_MSG_EXEC_FORMAT = 6;
constexpr u16 CRT_MSG_EXEC_ENVIRONMENT = 7;
constexpr u16 CRT_MSG_ENVIRONMENT = 9;
constexpr u16 CRT_MSG_NEW_LINE = 252;
constexpr u16 CRT_MSG_BANNER = 255;

// handle flags passed down by a parent in "_C_FILE_INFO=": at most one per handle.
constexpr u16 CRT_HANDLE_FLAGS_MAX = 20;

inline u16 crt_argc() {
    return ds_read16(CRT_ARGC);
}
inline u16 crt_argv() {
    return ds_read16(CRT_ARGV);
}

// The start-up's rows of the data image (null guard, message table, exit table, program path,
// inactive hooks); the same values as the ledger rows of owner crt_start.
void crt_start_data_write_initial(); // not a game function
// The banner of the null guard and its check byte, as the data image holds them.
extern const char crt_null_guard_banner[57]; // not a game function
u8 crt_null_guard_check_byte();              // not a game function

// Entered by the platform's far call to 0E2D:0150 with the loader's registers; ends in crt_exit.
void crt_start();
// Builds crt_environ; AX = the array.
u16 crt_setenvp();
// Builds crt_argc, crt_argv and the argument strings on the stack; returns with SP lowered.
void crt_setargv();
// Divide-error vector, floating-point hook, handle modes, initialiser tables.
void crt_cinit();
// Far exits with the code as their one stack argument (own glue: entered by a far call with the
// code above the return address); they terminate. The c forms return.
void crt_exit();
void crt_exit_quick();
void crt_cexit();
void crt_cexit_quick();
// The common end: low byte 1 = quick, high byte 1 = return instead of terminating. The exit code
// is the word at SS:BP+6.
void crt_do_exit(u16 flags);
// AX = 0 when the null guard is intact, else writes R6001 and returns 1.
u16 crt_null_check();
// Puts back the vectors changed at start-up.
void crt_restore_vectors();
// AX = run-time error number: writes the error and ends with exit code 255.
void crt_fatal_error();
// "\r\n", the banner hook, "run-time error ".
void crt_runtime_error_banner();
// Writes message n to handle 2; AX = what DOS returned, 0 when there is no message n.
u16 crt_runtime_message_write(u16 n);
