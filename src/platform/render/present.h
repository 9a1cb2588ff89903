// Presenting the frame in the host window, the window read-back for shots, and the platform's
// shutdown.
#pragma once

#include "host.h"
#include "machine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

// Presents one frame with the emulated mouse at (x, y) in the int 33h driver's range.
void video_present(int x, int y);
// Whether this run is an AI trial under SDL's dummy video driver: nobody watches, nothing is
// presented and nobody types.
bool video_unwatched_trial();
// video_present at the int 33h driver's position, timed under "video_present".
void video_present_timed();
// The 8-bit present of a frame of any size: converts and uploads the changed rows from first
// to last, then draws.
void present_upload_frame(const u8 *pixels, int width, int height, int first_row, int last_row);
// Draws the current game texture into the window and presents it (also the HD present's
// draw).
void present_draw(int game_width, int game_height, int output_width, int output_height);
// Whether the window's pixels can be seen: false under SDL's dummy video driver unless it
// saves its frames or KESTU_WINDOW_SHOTS reads the window back. Presents nobody sees draw
// nothing into the window, and the HD present keeps no texture; the 8-bit present still
// converts its frame and counts the rows it would upload.
bool present_window_seen();
// Readers of every presented frame besides the window (the render checks while they compare a
// frame, tests): while there is one, presents compose their picture even where the window is
// not seen.
extern int present_frame_readers;
// Whether the frame being presented is read: the window is seen, or a reader of every frame
// is registered, or video_present_read is presenting it. The HD present composes only such
// frames (see hd_present.h).
bool present_frame_read();
// video_present_timed for a frame that is read at once (the script's shots and pointer
// reports): composed even where nobody sees the window.
void video_present_read();
// The script's screen command.
void present_set_window_size(int width, int height);
// Reads the window back when KESTU_WINDOW_SHOTS is set (called before every present).
void present_window_shot(int width, int height);
// The last read-back (ARGB8888, width x height), or null.
const u32 *present_window_pixels(int *width, int *height);
// A sidebar picture (the custom folder's sidebar/NAME.png) as a texture of the renderer, with
// its size; null, with a "kestu: " line for a damaged file, when there is none.
SDL_Texture *present_sidebar_load(SDL_Renderer *renderer, const char *path, int *width,
                                  int *height);
// The profile report, then the textures, renderer and window destroyed and SDL shut down.
void platform_shutdown();

// The window rectangle where the game picture was last drawn.
struct present_rectangle {
    i32 x, y, w, h;
};
extern present_rectangle present_game_rectangle;
// 1 when the whole window counts as the picture (the edges fill).
extern int present_sides_flag;
// Set when the next upload must convert and upload the whole frame.
extern int present_full_refresh;
// Set by the HD present; the next 8-bit upload is then a full one.
extern int present_last_was_hd;
// The window's drawable size in pixels (0 x 0 without a renderer); the wide map mode sizes its
// planes by it.
void host_output_size(int *width, int *height);
// The size of the 8-bit present's last upload (320 x 200 before the first).
void present_game_size(int *width, int *height);

// The rectangles of the last upload (at most 32) and how many uploads there were.
constexpr int PRESENT_MAX_RECTANGLES = 32;
extern present_rectangle present_upload_rectangles[PRESENT_MAX_RECTANGLES];
extern int present_upload_rectangle_count;
extern u32 present_upload_count;
// The present palette: the DAC's colours as ARGB8888.
extern u32 present_palette[256];
// Forgets the 8-bit present's texture and buffers (tests that make a new renderer).
void present_reset();
