// The game's own small file layer: where a game file lies and whether it exists (with DOS's
// prompt for a drive that is not ready suppressed), opening it, large reads into far memory,
// counted strings in files, screen areas parked in numbered temporary files, a console line,
// zero-padded numbers and the debugging log OSTRELL.LOG.
//
// Data (DS offsets):
//   036Ch u16  1 when the game's files live in the folder at 84FEh (switch P)
//   84FEh text that folder
//   263Ch u8   temporary area file number used last; 263Eh + n (n = 0..9) in-use marks (FFh)
//   2634h the fixed part of the temporary file names; 2630h "wb", 2648h "rb"
//   0368h "0"
//   25F0h u8   1 once the log was opened this run; 25C4h, 25D3h "OSTRELL.LOG"; 25C1h "wt",
//              25D0h "at"; 25DFh "(%d, %d, %d) %s\n"
// The previous interrupt 24h vector is kept in code segment 0C32h at 0006h/0008h while
// game_file_test_open runs; critical_error_handler lies at 0C32h:000Ch.
#pragma once

#include "machine.h"

constexpr u16 FILES_FOLDER_SET = 0x036C;
constexpr u16 FILES_FOLDER = 0x84FE;
constexpr u16 FILES_ZERO_TEXT = 0x0368;
constexpr u16 FILES_TEMP_LAST = 0x263C;
constexpr u16 FILES_TEMP_MARKS = 0x263E;
constexpr u16 FILES_TEMP_NAME = 0x2634;
constexpr u16 FILES_MODE_WB = 0x2630;
constexpr u16 FILES_MODE_RB = 0x2648;
constexpr u16 FILES_LOG_OPENED = 0x25F0;
constexpr u16 FILES_LOG_NAME = 0x25C4;
constexpr u16 FILES_LOG_NAME_2 = 0x25D3;
constexpr u16 FILES_MODE_WT = 0x25C1;
constexpr u16 FILES_MODE_AT = 0x25D0;
constexpr u16 FILES_LOG_FORMAT = 0x25DF;
constexpr u16 FILES_HANDLER_SEGMENT = 0x0C32;
constexpr u16 FILES_HANDLER_OFFSET = 0x000C;
constexpr u16 FILES_TEMP_SLOTS = 10;

far_pointer game_file_path(far_pointer dest, far_pointer name);
u16 game_file_open(u16 mode, far_pointer name);
u16 game_file_exists(u16 name);
u16 game_file_test_open(u16 name);
void critical_error_handler();
u32 file_read_far_block(u32 size, u16 stream, u32 count, far_pointer destination);
u16 file_read_string(u16 stream, u16 buffer);
void file_write_string(u16 stream, u16 text);
void console_write_line(u16 new_line, far_pointer text);
far_pointer text_append_zero_padded_number(u16 number, u16 digits, far_pointer text);
void debug_log(u16 a, u16 b, u16 c, u16 text);
