// What the screen, poll and input modules call in other modules, the game's among them (the
// platform declares them here and includes nothing of the game). Each group names its provider.
#pragma once

#include "ports.h"
#include "renderer.h"

// ---- provided by the hd renderer (reached only while render8_hd_pass is 1) ----
// The HD tags of count bytes just written are cleared.
void hd_mark_written(const u8 *bytes, u32 count);
// count bytes copied from src to dst take the source bytes' HD pixels.
void hd_copy_tags(const u8 *dst, const u8 *src, u32 count);
// A pixel that replace_color changed is tinted when it shows HD art.
void hd_tint_replaced(const u8 *pixel);
// The HD side of the reductions: averages the source block into (x, y) of dst.
void hd_reduce_block(const surface_view *dst, int x, int y, const surface_view *src, int left,
                     int top, int right, int bottom);

// ---- provided by the tee and hd renderers ----
extern const renderer_ops renderer_tee_ops;
extern const renderer_ops renderer_hd_ops;

// ---- provided by the wide map mode ----
// 1 while the wide map mode is on.
int wide_mode_is_on();
// The plane width W (kept while the mode is off; the pitch of host surfaces).
int wide_plane_width();
// The plane height H (kept while the mode is off).
int wide_plane_height();
// Plane 0 or 1 while the mode is on, else null.
u8 *wide_plane(int index);
// Redirections in force, and entry i's origin and mouse mode.
int wide_redirection_count();
void wide_redirection(int index, int *x, int *y, int *mouse_mode);
// Copies a rectangle of a host surface into the display plane.
void wide_surface_blit(const surface_view *v, int sx, int sy, int dx, int dy, int width,
                       int height);
// The display plane (W x H) and its changed rows, which are reset to empty.
u8 *wide_display_take(int *width, int *height, int *first_row, int *last_row);
// Leaves the mode, if on, so that the screen is 320 x 200 again.
void wide_mode_leave();
// The upper-cased base name of the screen picture last loaded ("" when none).
extern char screen_picture_name[64];

// ---- provided by the map screen ----
// The map view's full-size terrain buffer and its pitch, null while it does not exist.
u8 *map_view_terrain_buffer(i32 *pitch);
// The current 160 x 96 zoom buffer, null while the map screen keeps none.
u8 *map_view_zoom_buffer();

// ---- provided by the pointer drawing and the host pointer cursor ----
// True when the host shows the pointer as its own cursor and the frame must not contain it.
bool mouse_pointer_host_draws();
// 1 while a colour cursor stands for the game's pointer.
int host_cursor_in_use();
// The cursor step at the end of every video present.
void host_cursor_step();

// ---- provided by the verifier ----
// The name of the function being compared, null when none.
const char *verify_compared_name();

// ---- provided by the AI trial ----
// A quit request about to end the program: a running trial writes its files so far, marked
// partial, and says where it stopped. The exit status: the stopped trial's own, else 0.
int trial_stopped();
// Whether a quit request waits because a trial is writing its files (they are finished first).
bool trial_quit_must_wait();

// ---- provided by the game's memory manager and surfaces (game functions) ----
far_pointer memory_allocate(u32 size);
far_pointer memory_allocate_named(u32 size, far_pointer name);
u16 memory_free(far_pointer block);
u16 surface_area_write_temp_file(u16 x, u16 y, u16 record, u16 height, u16 width);
u16 surface_area_read_temp_file(u16 file, u16 keep, u16 record, u16 height, u16 width, u16 y,
                                u16 x);
