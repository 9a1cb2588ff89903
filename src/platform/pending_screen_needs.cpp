// Stand-ins for what the screen, poll and input modules need of modules built elsewhere (see
// screen_needs.h and present.h). Delete each group when its provider exists.
#include "placeholder.h"
#include "present.h"
#include "renderer_vga.h"
#include "screen_needs.h"

#include <SDL.h>

// ---- created by main --------------------------------------------------------------------------

// ---- hd renderer --------------------------------------------------------------------------------
void hd_mark_written(const u8 *, u32) {
    placeholder_stop("hd_mark_written"); // has no C function yet
}
void hd_copy_tags(const u8 *, const u8 *, u32) {
    placeholder_stop("hd_copy_tags"); // has no C function yet
}
void hd_tint_replaced(const u8 *) {
    placeholder_stop("hd_tint_replaced"); // has no C function yet
}
void hd_reduce_block(const surface_view *, int, int, const surface_view *, int, int, int, int) {
    placeholder_stop("hd_reduce_block"); // has no C function yet
}

// ---- tee and hd tables: their init stops the machine, so no other slot is ever reached ------
namespace {
void tee_init() {
    placeholder_stop("renderer_tee_init"); // has no C function yet
}
void hd_init() {
    placeholder_stop("renderer_hd_init"); // has no C function yet
}
} // namespace

#define KESTU_PENDING_TABLE(NAME, INIT)                                                            \
    {                                                                                              \
        NAME, vga_fill_rectangle, vga_copy_rectangle, vga_set_pixel, vga_set_pixel_wrapped,        \
            vga_get_pixel, vga_draw_horizontal_line, vga_draw_vertical_line, vga_draw_sprite,      \
            vga_draw_terrain_tile, vga_draw_glyph, vga_note_sprite_sheet, vga_copy_to_vga,         \
            vga_replace_color, vga_copy_pixel, vga_copy_block, vga_compose_pointer,                \
            vga_place_pointer, vga_load_picture, vga_reduce_pixel, vga_reduce_sprite_pixel,        \
            vga_save_area_row, vga_restore_area_row, vga_add_host_buffer, vga_remove_host_buffer,  \
            vga_surface_allocated, vga_surface_freed, vga_frame_address, vga_write_frame,          \
            vga_clear_frame, renderer_dac_set_write_index, renderer_dac_write,                     \
            renderer_dac_set_read_index, renderer_dac_read, renderer_dac_set_palette, INIT,        \
            vga_presents_itself, vga_present                                                       \
    }

const renderer_ops renderer_tee_ops = KESTU_PENDING_TABLE("tee", tee_init);
const renderer_ops renderer_hd_ops = KESTU_PENDING_TABLE("hd", hd_init);

// ---- ports: the DAC's positions -----------------------------------------------------------------

// ---- wide map mode: off until it is built -------------------------------------------------------
int wide_mode_is_on() {
    return 0;
}
int wide_plane_width() {
    return 320;
}
u8 *wide_plane(int) {
    return nullptr;
}
int wide_redirection_count() {
    return 0;
}
void wide_redirection(int, int *, int *, int *) {
    placeholder_stop("wide_redirection"); // has no C function yet
}
void wide_surface_blit(const surface_view *, int, int, int, int, int, int) {
    placeholder_stop("wide_surface_blit"); // has no C function yet
}
u8 *wide_display_take(int *, int *, int *, int *) {
    placeholder_stop("wide_display_take"); // has no C function yet
}
char screen_picture_name[64] = "";

// ---- map screen: no buffers while it is not built -----------------------------------------------
u8 *map_view_terrain_buffer(i32 *) {
    return nullptr;
}
u8 *map_view_zoom_buffer() {
    return nullptr;
}

// ---- script runner ------------------------------------------------------------------------------
// ---- verifier: no comparison runs
// -----------------------------------------------------------------
const char *verify_compared_name() {
    return nullptr;
}

// ---- game memory manager, file helpers and drawing primitives -----------------------------------
far_pointer memory_allocate(u32) {
    placeholder_stop("memory_allocate"); // has no C function yet
}
far_pointer memory_allocate_named(u32, far_pointer) {
    placeholder_stop("memory_allocate_named"); // has no C function yet
}
u16 memory_free(far_pointer) {
    placeholder_stop("memory_free"); // has no C function yet
}
u16 surface_area_write_temp_file(u16, u16, u16, u16, u16) {
    placeholder_stop("surface_area_write_temp_file"); // has no C function yet
}
u16 surface_area_read_temp_file(u16, u16, u16, u16, u16, u16, u16) {
    placeholder_stop("surface_area_read_temp_file"); // has no C function yet
}
u16 surface_blit(u16, u16, u16, u16, u16, u16, dos_surface_value, dos_surface_value) {
    placeholder_stop("surface_blit"); // has no C function yet
}
