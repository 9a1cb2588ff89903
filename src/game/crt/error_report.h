// The game-wide report of errors it cannot go on from: the texts of the error code and the
// module from the line-numbered files "*ERRORS.DB" and "*MODULES.DB", the devices shut down, the
// error and memory figures on the text console, a closing text file, exit code 3.
//
// Fields (DS offsets):
//   246Eh far  second exit hook            2472h far first exit hook (both 0)
//   2476h u16  error_report_level: lowest level reported (1)
//   2478h text error_last_section: the message section last loaded
//   246Ah, 24C8h "rt"; 24CBh "***"; 24CFh..2527h the pieces of the report's lines;
//   2529h, 2544h, 255Fh the figures' labels; 257Ch, 2587h, 2592h, 259Dh the four file names
#pragma once

#include "machine.h"

constexpr u16 ERROR_SECOND_HOOK = 0x246E;
constexpr u16 ERROR_FIRST_HOOK = 0x2472;
constexpr u16 ERROR_REPORT_LEVEL = 0x2476;
constexpr u16 ERROR_LAST_SECTION = 0x2478;
constexpr u16 ERROR_MODE_RT = 0x24C8;
constexpr u16 ERROR_STOP_MARK = 0x24CB;
constexpr u16 ERROR_TEXT_ERROR = 0x24CF;
constexpr u16 ERROR_TEXT_IN_MODULE = 0x24D7;
constexpr u16 ERROR_TEXT_DATA = 0x24E5;
constexpr u16 ERROR_TEXT_BLANK = 0x24EE;
constexpr u16 ERROR_TEXT_TRIED = 0x24F0;
constexpr u16 ERROR_TEXT_WHEN_ONLY = 0x2503;
constexpr u16 ERROR_TEXT_WERE_FREE = 0x2515;
constexpr u16 ERROR_TEXT_BLANK_LINE = 0x2527;
constexpr u16 ERROR_TEXT_MEMORY = 0x2529;
constexpr u16 ERROR_TEXT_DOS_ERROR = 0x2544;
constexpr u16 ERROR_TEXT_STACK = 0x255F;
constexpr u16 ERROR_FILE_ERRORS = 0x257C;
constexpr u16 ERROR_FILE_MODULES = 0x2587;
constexpr u16 ERROR_FILE_WARN0 = 0x2592;
constexpr u16 ERROR_FILE_WARN6 = 0x259D;
// The error code whose report is only the text of warn6.dat.
constexpr u16 ERROR_CODE_WARN6 = static_cast<u16>(-20);
// The longest error line: the report's 80-byte buffer with its NUL.
constexpr u16 ERROR_LINE_MAX = 79;

void error_report(u16 code, u16 level, u16 module, u32 value1, u32 value2);
u16 error_database_line(u16 file, u16 line, u16 out);
void error_print_file(u16 name);
void program_shutdown();
void error_print_message(u16 module, u16 value2, u16 error, u16 code, u32 largest_free, u16 value1);
