// Helpers of the score screens: names from the string table, texts put into the frames' 80-byte
// buffers with a bound, and the fonts' heights. All inline: none is a game function.
#pragma once

#include "glue_game_flow_needs.h"
#include "glue_nation.h"
#include "glue_text_file.h"
#include "machine.h"
#include "score.h"

#include <string>

// The string-table entry n, at most 255 characters.
inline std::string score_table_string(u16 n) {
    char text[256];
    const far_pointer at = call_string_table_entry_far(n);
    mem_read_string(far_segment(at), far_offset(at), text, sizeof text);
    return text;
}
// Label k of the MISC section (an underscore already reads as a blank).
inline std::string score_label(u16 k) {
    return score_table_string(names_misc_label(k));
}
// The adjective of power n, without the independence swap.
inline std::string score_adjective(u16 n) {
    return score_table_string(call_nation_original_adjective(n));
}
// A specialty that indexes the tables of 29 specialties; a damaged saved game's other values
// count nothing.
inline bool score_specialty_valid(i16 s) {
    return s >= 0 && s < 29;
}
// A NUL-terminated string of the data segment (a player's name), at most size - 1 bytes.
inline std::string score_near_string(u16 at, u16 size) {
    char text[256];
    mem_read_string(DATA_SEGMENT, at, text, size < sizeof text ? size : sizeof text);
    return text;
}
// Puts text into the buffer of `size` bytes at SS:at, cut to fit with its NUL.
inline far_pointer score_put_text(u16 at, const std::string &text, u16 size = SCORE_TEXT_SIZE) {
    const std::size_t n = text.size() < size ? text.size() : static_cast<std::size_t>(size - 1);
    mem_write_block(cpu.SS, at, text.data(), static_cast<u32>(n));
    mem_write8(cpu.SS, static_cast<u16>(at + n), 0);
    return far_make(cpu.SS, at);
}
// The height of the font behind the far pointer at DS:font (its first byte).
inline u16 score_font_height(u16 font) {
    return far_read8(ds_read_far(font));
}
