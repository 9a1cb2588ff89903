// Placeholders for what the packed-file and text-file code needs from game modules not built
// yet (declared in text_needs.h); delete each with the change that builds it, and point its
// text_needs entry at the call wrapper.
#include "placeholder.h"
#include "text_needs.h"

u16 game_file_open(u16, far_pointer) {
    placeholder_stop("game_file_open"); // has no C function yet
}
u32 file_read_far_block(u32, u16, u32, far_pointer) {
    placeholder_stop("file_read_far_block"); // has no C function yet
}
// memory_allocate_named and memory_free: placeholders in src/platform/pending_screen_needs.cpp.
u16 arena_create(u8, far_pointer, u32, far_pointer) {
    placeholder_stop("arena_create"); // has no C function yet
}
far_pointer arena_allocate(u32, far_pointer) {
    placeholder_stop("arena_allocate"); // has no C function yet
}
void error_report(u16, u16, u16, u32, u32) {
    placeholder_stop("error_report"); // has no C function yet
}
void string_cut_at_newline(far_pointer) {
    placeholder_stop("string_cut_at_newline"); // has no C function yet
}
void string_trim(far_pointer) {
    placeholder_stop("string_trim"); // has no C function yet
}
u16 string_parse_number(u16) {
    placeholder_stop("string_parse_number"); // has no C function yet
}
far_pointer file_name_add_default_extension(far_pointer, far_pointer) {
    placeholder_stop("file_name_add_default_extension"); // has no C function yet
}
u16 map_terrain_type(u16, u16) {
    placeholder_stop("map_terrain_type"); // has no C function yet
}
u16 colony_at(u16, u16) {
    placeholder_stop("colony_at"); // has no C function yet
}

const text_needs_table text_needs_default = {
    game_file_open,
    file_read_far_block,
    memory_allocate_named,
    memory_free,
    arena_create,
    arena_allocate,
    error_report,
    string_cut_at_newline,
    string_trim,
    string_parse_number,
    file_name_add_default_extension,
    map_terrain_type,
    colony_at,
};
text_needs_table text_needs = text_needs_default;
