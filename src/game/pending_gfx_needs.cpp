// Placeholders for what the graphics modules need of modules built elsewhere (gfx_needs.h).
// Delete each group when its provider exists.
#include "gfx_needs.h"
#include "placeholder.h"

// ---- run-time: game files, streams, strings ----
u16 game_file_open(u16, u16) {
    placeholder_stop("game_file_open"); // has no C function yet
}

// ---- packed files ----

// ---- game timer ----
u32 timer_ticks() {
    placeholder_stop("timer_ticks"); // has no C function yet
}
u32 clock_ticks() {
    placeholder_stop("clock_ticks"); // has no C function yet
}
void timer_set_callback(far_pointer) {
    placeholder_stop("timer_set_callback"); // has no C function yet
}

// ---- error reports, file names, mouse, text boxes, wide map mode, units ----
void error_report(u16, u16, u32, u32) {
    placeholder_stop("error_report"); // has no C function yet
}
void file_name_add_default_extension(u16, u16) {
    placeholder_stop("file_name_add_default_extension"); // has no C function yet
}
u16 mouse_within_bounds(u16, u16, u16, u16) {
    placeholder_stop("mouse_within_bounds"); // has no C function yet
}
void screen_clear() {
    placeholder_stop("screen_clear"); // has no C function yet
}
void message_style_set_game() {
    placeholder_stop("message_style_set_game"); // has no C function yet
}
void message_style_set_opening() {
    placeholder_stop("message_style_set_opening"); // has no C function yet
}
void screen_picture_name_note(u16) {
    placeholder_stop("screen_picture_name_note"); // has no C function yet
}
void picture_load_hook() {
    placeholder_stop("picture_load_hook"); // has no C function yet
}
u16 unit_first_on_tile(u16) {
    placeholder_stop("unit_first_on_tile"); // has no C function yet
}
u16 unit_next_on_tile(u16) {
    placeholder_stop("unit_next_on_tile"); // has no C function yet
}
u16 specialty_icon(u16) {
    placeholder_stop("specialty_icon"); // has no C function yet
}
