// The sectioned text-file reader and the string table.
//
// A text file is read one line at a time (at most 79 bytes a read, so longer lines come in
// pieces); a section starts at a line that, cut at its LF and trimmed of blanks and tabs, is
// "@" and the section's name in upper case. Lines handed to the caller are trimmed and have
// every '_' turned into a blank; fields are comma-separated and trimmed.
//
// text_file_state (data segment):
//   2014h u16  the open file (near FILE), 0 when none
//   2016h      "TXT", the default extension        201Ah "rt", the open mode
//   833Ch 80   the current line                    A5B8h 80 the current field
//   A608h u16  field position: offset of the next field's first character in the line
//
// string_table: an arena (record at DS:2D40h; its memory's far pointer at DS:2D42h) of
// NUL-terminated strings one after the other; the u16 at DS:2D52h counts them. A number at or
// past the count gives the empty string at DS:0049h.
#pragma once

#include "machine.h"

constexpr u16 TEXT_FILE_OPEN = 0x2014;
constexpr u16 TEXT_FILE_EXTENSION = 0x2016;
constexpr u16 TEXT_FILE_MODE = 0x201A;
constexpr u16 TEXT_FILE_LINE = 0x833C;
constexpr u16 TEXT_FILE_FIELD = 0xA5B8;
constexpr u16 TEXT_FILE_FIELD_POSITION = 0xA608;
constexpr u16 TEXT_FILE_BUFFER_SIZE = 80;
constexpr u16 STRING_TABLE_NAME = 0x0042; // "$STRING"
// The empty string that a number past the table's count gives: the NUL that ends "$STRING".
constexpr u16 STRING_TABLE_NO_STRING = STRING_TABLE_NAME + 7;
constexpr u16 STRING_TABLE_ARENA = 0x2D40;
constexpr u16 STRING_TABLE_MEMORY = 0x2D42; // far pointer (the arena's block)
constexpr u16 STRING_TABLE_COUNT = 0x2D52;
constexpr u8 STRING_TABLE_ARENA_ID = 9;

// Writes "TXT", "rt" and "$STRING" into the data segment, as the built-in data segment holds
// them.
void text_file_write_initial(); // not a game function

// A search from the top of a file it opens goes through the sections' cache (see
// text_file.cpp), which leaves the machine as the reads from the top would.
u16 text_file_open_section(u16 file, u16 section);
void text_file_close();
far_pointer text_file_read_line();
far_pointer text_file_read_field();
u16 text_file_read_number();
u16 text_file_read_binary_number();
u16 text_file_read_line_to_string_table();
u16 text_file_read_field_to_string_table();
u16 text_file_read_section_line(u16 file, u16 section, u16 n);
u16 string_table_create(u32 size);
u16 string_table_add(far_pointer string);
far_pointer string_table_entry_far(u16 n);

// The sections' cache (not game functions). Clear forgets every search; use sets its mode (at
// start from KESTU_TEXT_CACHE: 0 off, "check" checked, else on). A checked cache runs every
// replayed search that finds its section from the top too, from the same machine, and says on
// the error stream when the two machines differ. The counts tell the searches recorded, replayed
// from a kept state, read from the top again (a section in the first 512 bytes), checked and
// found different.
constexpr int TEXT_FILE_CACHE_OFF = 0;
constexpr int TEXT_FILE_CACHE_ON = 1;
constexpr int TEXT_FILE_CACHE_CHECKED = 2;
struct text_file_cache_counts {
    u32 recorded;
    u32 replayed;
    u32 from_top;
    u32 checked;
    u32 check_failed;
};
void text_file_cache_clear();                   // not a game function
void text_file_cache_use(int mode);             // not a game function
text_file_cache_counts text_file_cache_count(); // not a game function
