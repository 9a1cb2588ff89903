// What the packed-file reader, the text-file reader and text building call in other game
// modules: the game file helpers, memory blocks and arenas, the error report, the string and
// file-name helpers, the world map and the colonies. Every such call goes through the table
// text_needs, so the tests can put doubles in its place; its default entries are the call
// wrappers (text_needs.cpp).
#pragma once

#include "machine.h"

// The seam: every call into those modules goes through this table.
struct text_needs_table {
    u16 (*game_file_open)(u16 mode, far_pointer name);
    u32 (*file_read_far_block)(u32 size, u16 stream, u32 count, far_pointer destination);
    far_pointer (*memory_allocate_named)(u32 size, far_pointer name);
    u16 (*memory_free)(far_pointer block);
    u16 (*arena_create)(u8 id, far_pointer name, u32 size, far_pointer arena);
    far_pointer (*arena_allocate)(u32 size, far_pointer arena);
    void (*error_report)(u16 code, u16 level, u16 module, u32 value1, u32 value2);
    void (*string_cut_at_newline)(far_pointer s);
    void (*string_trim)(far_pointer s);
    u16 (*string_parse_number)(u16 s);
    far_pointer (*file_name_add_default_extension)(far_pointer extension, far_pointer name);
    u16 (*map_terrain_type)(i16 x, i16 y);
    u16 (*colony_at)(u16 x, u16 y);
};
extern text_needs_table text_needs;
// The table of the declarations above.
extern const text_needs_table text_needs_default;
