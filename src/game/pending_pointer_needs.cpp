// Stand-ins for what the mouse, pointer, screen show and transition modules call in modules
// that are built elsewhere (declared in pointer.h, screen_show.h and screen_transition.h).
// Delete each with the change that builds it.
#include "placeholder.h"
#include "pointer.h"
#include "screen_show.h"
#include "screen_transition.h"

// ---- drawing primitives and sprites ----
u16 surface_fill(u8, dos_surface_value) {
    placeholder_stop("surface_fill"); // has no C function yet
}
void sprite_draw(u16, u16, u16, u16, far_pointer) {
    placeholder_stop("sprite_draw"); // has no C function yet
}
void sprite_draw_silhouette(u16, u16, u16, u16, u16, far_pointer) {
    placeholder_stop("sprite_draw_silhouette"); // has no C function yet
}
void surface_copy_to_vga(far_pointer, u16, u16, u16, u16, u16, u16) {
    placeholder_stop("surface_copy_to_vga"); // has no C function yet
}
u16 surface_copy_rectangle(u16, u16, u16, u16, dos_surface_value, dos_surface_value) {
    placeholder_stop("surface_copy_rectangle"); // has no C function yet
}

// ---- map screen and wide map mode ----
void screen_dissolve(far_pointer, far_pointer, u16) {
    placeholder_stop("screen_dissolve"); // has no C function yet
}
int wide_plane_height() {
    placeholder_stop("wide_plane_height"); // has no C function yet
}

// ---- run-time library and text building ----
u16 crt_strcpy(u16, u16) {
    placeholder_stop("crt_strcpy"); // has no C function yet
}
u16 crt_strcat(u16, u16) {
    placeholder_stop("crt_strcat"); // has no C function yet
}
void text_append_number(far_pointer, i16) {
    placeholder_stop("text_append_number"); // has no C function yet
}
void text_append_country_name(u16, u16, u16) {
    placeholder_stop("text_append_country_name"); // has no C function yet
}
u16 text_file_read_section_line(u16, u16, u16) {
    placeholder_stop("text_file_read_section_line"); // has no C function yet
}

// ---- text boxes ----
void screen_clear() {
    placeholder_stop("screen_clear"); // has no C function yet
}
void message_set_table_string(u16) {
    placeholder_stop("message_set_table_string"); // has no C function yet
}
void message_set_string(u16, far_pointer) {
    placeholder_stop("message_set_string"); // has no C function yet
}
void message_next_without_box() {
    placeholder_stop("message_next_without_box"); // has no C function yet
}
void message_show_game_text(u16) {
    placeholder_stop("message_show_game_text"); // has no C function yet
}

// ---- pictures and palettes ----
u16 picture_load(u16, dos_surface_value, u16, far_pointer) {
    placeholder_stop("picture_load"); // has no C function yet
}
void palette_set(far_pointer) {
    placeholder_stop("palette_set"); // has no C function yet
}
