// Stand-ins for what the screen, poll and input modules need of modules built elsewhere (see
// screen_needs.h and present.h). Delete each group when its provider exists.
#include "placeholder.h"
#include "present.h"
#include "renderer_vga.h"
#include "screen_needs.h"

#include <SDL.h>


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

// ---- host cursor: not built, never in use ----------------------------------------------------
int host_cursor_in_use() {
    return 0;
}
void host_cursor_step() {}

// ---- game memory manager and file helpers ------------------------------------------------------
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
