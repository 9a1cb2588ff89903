// Message sections and placeholders: message_load builds a message from a section of a
// sectioned text file (GAME.TXT, DEBUG.TXT), expanding each line's placeholders from the slots
// that game code fills just before.
//
// Section format (lines as text_file_read_line gives them: trimmed, "_" as a blank):
//   "@OPTIONS", "@PROMPT"  the lines after are choices (text fields in text-input mode)
//   "@TEXT"                the lines after are text      "@SMALLFONT" the tiny font
//   "@Y..", "@X.."         the box's place               "@WIDTH.."  its text width
//   "@LENGTH.."            the fields' length            "@CHECKBOX" check boxes
//   "@DEFAULT.."           the default choice, or in text-input mode the fields' default text
//   any other "@" line ends the section; an empty line moves from text to choices, and from
//   choices to the end.
// Placeholders: %STRINGn, %NUMBERn, %HEXn (n one digit), %COUNTRY, %YEAR, %%.
// Under a script's slot audit ("audit slots", script.h) message_load checks each box it built
// for the poison that the slots then hold after every box, names a box that shows it (a slot its
// caller did not set), and poisons the slots for the next box.
//
// message_text_slots (DS):
//   9CB0h + 4n  i32 number slot n, n = 0-5      9CC8h i16 last_number
//   9CD2h + 64n 64-byte string slot n, n = 0-4 (63 characters and a NUL)
// Loader globals: 2478h error_last_section (the section's name), 2008h text_input_mode,
//   A5B4h text_input_buffer (near text, 0 none), A5B6h text_input_length (0 not given).
// The version texts DS:080Ch and DS:0810h belong to the game's start.
#pragma once

#include "machine.h"

constexpr u16 MESSAGE_NUMBER_SLOTS = 0x9CB0;
constexpr u16 MESSAGE_NUMBER_SLOT_COUNT = 6;
constexpr u16 MESSAGE_LAST_NUMBER = 0x9CC8;
constexpr u16 MESSAGE_STRING_SLOTS = 0x9CD2;
constexpr u16 MESSAGE_STRING_SLOT_SIZE = 64;
constexpr u16 MESSAGE_STRING_SLOT_COUNT = 5;
constexpr u16 TEXT_INPUT_BUFFER = 0xA5B4;
constexpr u16 TEXT_INPUT_LENGTH = 0xA5B6;
constexpr u16 MESSAGE_VERSION_TEXT = 0x080C;
constexpr u16 MESSAGE_DATE_TEXT = 0x0810;
// The expansion's line buffer: 255 characters and a NUL.
constexpr u16 MESSAGE_LINE_MAX = 255;

inline u16 message_string_slot(u16 n) {
    return static_cast<u16>(MESSAGE_STRING_SLOTS + MESSAGE_STRING_SLOT_SIZE * n);
}
inline u16 message_number_slot(u16 n) {
    return static_cast<u16>(MESSAGE_NUMBER_SLOTS + 4 * n);
}

far_pointer message_load(u16 section, u16 file, u16 default_choice);
u16 message_expand_text(u16 source, u16 destination);
far_pointer message_set_string(u16 slot, far_pointer text);
void message_set_number(u16 slot, u32 value);
far_pointer message_set_table_string(u16 slot, u16 entry);
far_pointer message_set_country_name(u16 slot, u16 capital, u16 nation);
void message_set_version_strings();
