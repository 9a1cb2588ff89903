// The game's pointer shown as the host's colour cursor: the pointer image scaled to the size the
// pointer has on the window, with its hot spot, hidden while the game hides its pointer. The
// mouse module then leaves the pointer out of the frame (mouse_pointer_host_draws).
//
// The cursors are cached: 8 records, each an SDL colour cursor with the hash of the source image
// it was built from, its size and hot spot, its pixels and their hash, and a use stamp. The SDL
// calls go through host_cursor_backend so that the cache can be tested without a display (the
// dummy video driver has no colour cursors).
#pragma once

#include "machine.h"

#include <vector>

// Recorded by the mouse module when it initialises the mouse: the game's data segment, which
// holds the pointer image, its hot spot, the hide count and the video mode. 0: none yet.
void mouse_note_data_segment(u16 segment);
u16 mouse_noted_data_segment();

// On unless KESTU_POINTER is "drawn" or KESTU_VERIFY, KESTU_ORIGINAL or KESTU_DOS_PROGRAM is
// set; read once (host_cursor_forget_setting reads it again, for tests).
bool host_cursor_setting();
void host_cursor_forget_setting();

// The cursor's size and hot spot for a pointer scale (window pixels per game pixel) and the
// factor between window coordinates and output pixels; fits is false above 256 pixels.
struct host_cursor_geometry {
    int width, height, hot_x, hot_y;
    bool fits;
};
host_cursor_geometry host_cursor_geometry_for(double scale_x, double scale_y, double factor_x,
                                              double factor_y, int hot_x, int hot_y);
// 32-bit FNV-1a over whole pixels from a seed (811C9DC5h, XOR N for a source image).
u32 host_cursor_hash(const u32 *pixels, std::size_t count, u32 seed);
// Area average of a size x size ARGB source into width x height (alpha-weighted colours).
void host_cursor_scale(const u32 *source, int size, u32 *out, int width, int height);

// What the cache does with the host; the SDL version by default.
struct host_cursor_backend {
    void *(*create)(const u32 *argb, int width, int height, int hot_x, int hot_y); // null: fail
    void (*release)(void *cursor);
    void (*set)(void *cursor);
    void (*set_default)();
    void (*show)(bool shown);
    bool (*shown)();
    // Whether the host mouse is outside the game picture (the fall-back shows the system cursor
    // only then).
    bool (*mouse_away)();
};
extern host_cursor_backend host_cursor_host;
host_cursor_backend host_cursor_sdl_backend();

// Uses the cached cursor for (source hash, geometry) or builds one from the source image
// (size x size ARGB) in place of the least recently used record; false when it could not be
// built (the fall-back to the system cursor is then taken).
bool host_cursor_use(u32 source_hash, const u32 *source, int size, const host_cursor_geometry &g);
// The fall-back: the colour cursor is given up for the system's default cursor.
void host_cursor_fall_back();
// Shows or hides the host cursor to match the game pointer's visibility.
void host_cursor_match_visibility(bool visible);
// True after a cursor could not be built (the host has no colour cursors, or memory ran out):
// mouse_pointer_host_draws then answers false, so that the game draws its pointer itself. Its
// first answer asks the host for a clear cursor of the pointer's size, so that a host without
// colour cursors is known before the game first draws its pointer, not only at the next present.
bool host_cursor_build_failed();
// How many cursors were built since the last reset, and the cache emptied (tests).
int host_cursor_builds();
void host_cursor_reset();

// The cursor step of a present; with screen_shown false (a video is shown instead of the
// emulated screen) the game's pointer counts as hidden.
void host_cursor_step_over(bool screen_shown);

// The source image as the cursor step last read it.
struct host_cursor_source {
    std::vector<u32> argb; // (16 N) x (16 N)
    u32 hash;
    int n;
    int hot_x, hot_y;
    bool has_image;
    bool visible;
};
const host_cursor_source &host_cursor_current_source();

// ---- provided by the hd renderer ----
// The HD factor N of the pointer's source image: 2 or more while the hd renderer draws with HD
// art, else 1.
int hd_pointer_factor();
// The (16 N) x (16 N) ARGB pixels of the 256 pointer bytes at segment:offset: HD art where the
// bytes are tagged with it (faded, composed over the byte's colour), else each byte's palette
// colour as an N x N block (0 for 255).
void hd_pointer_pixels(u16 segment, u16 offset, int n, u32 *argb);
