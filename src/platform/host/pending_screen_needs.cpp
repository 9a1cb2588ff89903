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
void wide_mode_leave() {} // the mode is never on while it is not built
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
