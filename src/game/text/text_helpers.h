// The game's string, number and file-name helpers over NUL-terminated strings in DOS memory.
//
// Literals (DS offsets): "." at 2626h (added extension) and 2628h (replaced extension), "\" at
// 262Ah (folder separator). The game copies through stack buffers of 256 bytes (string_trim) and
// 82 bytes (the path helpers); input that would not fit is refused or cut here (see each).
#pragma once

#include "machine.h"

constexpr u16 TEXT_DOT_ADD = 0x2626;
constexpr u16 TEXT_DOT_SET = 0x2628;
constexpr u16 TEXT_BACKSLASH = 0x262A;
// The longest text string_trim keeps, and the longest folder or path the path helpers take.
constexpr u16 TEXT_TRIM_MAX = 255;
constexpr u16 TEXT_PATH_MAX = 80;

void string_cut_at_newline(far_pointer s);
void string_append_newline(far_pointer s);
void string_trim_right(far_pointer s);
void string_trim(far_pointer s);
u16 string_parse_number(u16 s);
u16 string_parse_hex(u16 s);
u16 string_parse_binary(u16 s);
far_pointer file_name_add_default_extension(far_pointer extension, far_pointer name);
far_pointer file_name_set_extension(far_pointer extension, far_pointer source,
                                    far_pointer destination);
far_pointer file_path_directory(far_pointer path, far_pointer destination);
far_pointer file_path_join(far_pointer name, far_pointer folder, far_pointer destination);
u16 argument_skip_past(u16 position, u8 c);
