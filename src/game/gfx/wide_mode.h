// The wide map mode: the map screen fills a window of any size. The game's screen and background
// surface records (DS:2DA8h, DS:839Eh) then name two host planes of W x H pixels (host buffers
// 16 and 32), a third plane takes the place of the VGA frame (the display plane, which the
// present shows), and short-lived redirections make a drawing made for the 320 x 200 screen land
// at an offset inside the planes (host buffers 128 + 16i and 136 + 16i). The side panel moves to
// the plane's right edge: P = ((W - 80) / 16) x 16, shift e = P - 240 while the mode is on.
//
// Every picture load first notes the picture's name (the present shows a sidebar picture by
// that name) and leaves the mode when the picture is to go into one of the mode's planes.
#pragma once

#include "machine.h"
#include "screen_needs.h"
#include "surface.h"

#include <cstddef>

constexpr int WIDE_REDIRECTIONS_MAX = 8;
constexpr int WIDE_MIN_WIDTH = 320, WIDE_MAX_WIDTH = 2048;
constexpr int WIDE_MIN_HEIGHT = 200, WIDE_MAX_HEIGHT = 1536;
constexpr u16 WIDE_DISPLAY_PLANE_NUMBER = 40; // the number the display plane's views carry

// One redirection: the two records as they were before the push, the redirected surface's
// origin in the planes, and how the host's mouse mapping treats it (positive: relative to the
// origin; 0: skipped; negative: the search stops, plane coordinates).
struct wide_redirection_record {
    dos_surface_value screen;
    dos_surface_value background;
    i32 x, y;
    i32 mouse_mode;
};

// The mode's host state, read by the present, the mouse mapping and the surface views.
struct wide_mode_state_record {
    int on;
    int width;  // W, 320 to 2048; kept while the mode is off
    int height; // H, 200 to 1536
    u8 *plane0;
    u8 *plane1;
    u8 *display;
    dos_surface_value saved_screen;
    dos_surface_value saved_background;
    u16 saved_pointer_word; // DS:92F8h when the mode was entered
    int redirection_count;
    int changed_first, changed_last; // rows of the display plane written; empty when last < first
    wide_redirection_record redirections[WIDE_REDIRECTIONS_MAX];
};
extern wide_mode_state_record wide_mode_state;

// Leaves the mode and gives the planes back, so that the next entry makes them anew (the tests
// end each case with it).
void wide_mode_release(); // not a game function

// The allocator of the planes (the C library's calloc); tests put a failing one in.
extern void *(*wide_mode_allocate)(std::size_t count, std::size_t size); // not a game function

// The host window's drawable size in pixels, 0 x 0 without a window (the platform provides it),
// and the seam through which the mode reads it (tests put their own in).
void host_output_size(int *width, int *height);                // not a game function
extern void (*wide_mode_output_size)(int *width, int *height); // not a game function

// The panel's left column P and shift e (0 while the mode is off).
int wide_panel_x();      // not a game function
int wide_panel_shift();  // not a game function
int wide_plane_height(); // not a game function
int wide_status_width(); // not a game function; W while the mode is on, else 0
// The plane size the window asks for: screen_size when set, else the window's pixels divided
// by window_scale; clamped to 320..2048 x 200..1536.
void wide_wanted_size(int *width, int *height); // not a game function

// The map screen's part of leaving the mode: a status area stretched over the plane's width
// (plane_width) goes back to its default, and the map view to its classic pixel size. The map
// screen defines it (map_view_zoom.cpp); the graphics library reaches it only through here.
extern void (*const wide_mode_leave_map_screen)(int plane_width); // not a game function
// Redirections (flag: the entry's mouse mode, a signed word).
void wide_redirect_push(u16 x, u16 y, u16 width, u16 height, u16 flag); // not a game function
void wide_redirect_pop();                                               // not a game function

// The host side of screen_redraw_all: what the redraw must do around map_screen_redraw_panels.
enum wide_redraw_kind {
    WIDE_REDRAW_PLAIN,      // the mode stays off: the panels alone
    WIDE_REDRAW_CLEARED,    // the planes were (re)made or kept and must be cleared first
    WIDE_REDRAW_REDIRECTED, // a redirection is in force: the panels under a whole-plane one
};
// Enters the mode, or checks the window's size, when the window is resizable and no
// redirection is in force (planes made anew on a size change; an allocation failure prints
// "kestu: no memory for a WxH screen" and exits 1).
wide_redraw_kind wide_mode_redraw_begin(); // not a game function
// Fills plane 0 and then plane 1 with colour 0.
void wide_planes_clear(); // not a game function

// The wide areas around the side panel: its body below row 199 and the strip right of it in
// background tiles, its left frame line continued down. Nothing while the mode is off.
void status_panel_fill_tiles(); // not a game function
// One rectangle of plane 0 in the background pattern (origin ox, 0) or colour 0.
void status_panel_fill_rest(int x, int y, int width, int height,
                            int origin_x); // not a game function
// The menu bar's rows 0 to 6 stretched to the plane's right edge (and shown when show is
// nonzero); nothing unless the mode is on with no redirection in force.
void wide_menu_bar_stretch(u16 show); // not a game function

// Notes the name of a picture being loaded (DS address): screen_picture_name becomes its base
// name, upper-cased, without folder or extension ("PICS\foo.pik" gives "FOO"). With
// KESTU_SCREEN_NAMES set, "kestu: screen <name>" goes to the standard error stream.
void screen_picture_name_note(u16 name); // not a game function
// At the picture loader's entry (SS:SP+6 its eight-byte surface argument): leaves the wide map
// mode and points the loader at the restored 320 x 200 surface when the picture would go into
// one of the mode's host planes; nothing while the mode is off.
void picture_load_hook(); // not a game function
