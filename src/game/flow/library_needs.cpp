// The default entries of the library's needs tables (crt_needs, text_needs): the call wrappers
// of the game modules that the run-time and the text readers call. The library (crt, text, gfx)
// includes nothing of the game's subsystems; the game above it fills these tables.
#include "crt_needs.h"
#include "text_needs.h"

#include "glue_colony_table.h"
#include "glue_error_report.h"
#include "glue_file_helpers.h"
#include "glue_map.h"
#include "glue_memory.h"
#include "glue_mouse.h"
#include "glue_sound_music.h"
#include "glue_text_helpers.h"

namespace {

// colony_at as the text building reads it: FFFFh for no colony.
u16 text_colony_at(u16 x, u16 y) {
    return static_cast<u16>(call_colony_at(static_cast<i16>(x), static_cast<i16>(y)));
}

} // namespace

const text_needs_table text_needs_default = {
    call_game_file_open,
    call_file_read_far_block,
    call_memory_allocate_named,
    call_memory_free,
    call_arena_create,
    call_arena_allocate,
    call_error_report,
    call_string_cut_at_newline,
    call_string_trim,
    call_string_parse_number,
    call_file_name_add_default_extension,
    call_map_terrain_type,
    text_colony_at,
};
text_needs_table text_needs = text_needs_default;

const crt_needs_table crt_needs_default = {
    call_sound_driver_linked, call_sound_driver_command, call_sound_driver_shutdown,
    call_sound_driver_tick,   call_sound_driver_service, call_music_update,
    call_mouse_initialize,    call_file_path_join,
};
crt_needs_table crt_needs = crt_needs_default;
