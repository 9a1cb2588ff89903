// What the packed-file reader, the text-file reader and text building need from game modules
// that are not in this tree yet: the game file helpers, memory blocks and arenas, the error
// report, the string and file-name helpers, the world map and the colonies. Each is declared
// here in the game's own form (register arguments first, then stack arguments) and reached
// through the table text_needs, so the tests can put doubles in its place; the table's default
// entries are the declarations below, whose bodies are placeholders until their owners build
// them (src/game/pending_text_needs.cpp).
#pragma once

#include "machine.h"

// provided by the game file helpers: BX mode (near); stack: far name; AX = FILE or 0
u16 game_file_open(u16 mode, far_pointer name); // not a game function
// provided by the game file helpers: DX:AX item size, BX stream; stack: u32 count, far
// destination; DX:AX = whole items read
u32 file_read_far_block(u32 size, u16 stream, u32 count,
                        far_pointer destination); // not a game function
// provided by memory blocks (also declared in src/platform/screen_needs.h, whose pending file
// holds the placeholders of these two): DX:AX size; stack: far name; DX:AX = block
// (segment:0000) or 0
far_pointer memory_allocate_named(u32 size, far_pointer name); // not a game function
// provided by memory blocks: stack: block; AX = 0 or FFFFh
u16 memory_free(far_pointer block); // not a game function
// provided by arenas: AL id; stack: far name, u32 size, far arena; AX = 0 done, 1 failed
u16 arena_create(u8 id, far_pointer name, u32 size, far_pointer arena); // not a game function
// provided by arenas: DX:AX size; stack: far arena; DX:AX = the piece or 0
far_pointer arena_allocate(u32 size, far_pointer arena); // not a game function
// provided by error reports: AX code, DX level, BX module; stack: u32 value1, u32 value2
void error_report(u16 code, u16 level, u16 module, u32 value1, u32 value2); // not a game function
// provided by the string helpers: stack: far string
void string_cut_at_newline(far_pointer s); // not a game function
// provided by the string helpers: stack: far string
void string_trim(far_pointer s); // not a game function
// provided by the string helpers: BX near string; AX = value
u16 string_parse_number(u16 s); // not a game function
// provided by the string helpers: stack: far extension, far name; DX:AX = the name
far_pointer file_name_add_default_extension(far_pointer extension,
                                            far_pointer name); // not a game function
// provided by the world map: terrain type of tile (x, y), 25 off the inner map
u16 map_terrain_type(u16 x, u16 y); // not a game function
// provided by the colonies: index of the colony on tile (x, y), or -1 (FFFFh)
u16 colony_at(u16 x, u16 y); // not a game function

// The seam: every call of the functions above goes through this table.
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
    u16 (*map_terrain_type)(u16 x, u16 y);
    u16 (*colony_at)(u16 x, u16 y);
};
extern text_needs_table text_needs;
// The table of the declarations above.
extern const text_needs_table text_needs_default;
