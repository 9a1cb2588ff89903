// The opening show: a logo scene, then a scrolling panorama of the coast with credits, sea
// creatures, a ship that runs ashore, a sailor and the title, played natively in place of the
// DOS program of that name.
#pragma once

#include "anim_toolkit.h"

// Script limits.
constexpr int OPENING_PATH_MOST = 1024;
constexpr int OPENING_CREDITS_MOST = 45;
constexpr int OPENING_EVENTS_MOST = 15;
constexpr int OPENING_ANIMATIONS = 10;
constexpr int OPENING_TITLE = 8;
// The frame's bands.
constexpr int OPENING_BAND_TOP = 24;
constexpr int OPENING_BAND_HEIGHT = 132;
constexpr int OPENING_PANORAMA_WIDTH = 960;
constexpr int OPENING_CAPTION_TOP = 167;
constexpr int OPENING_CAPTION_HEIGHT = 33;
// Show flags of opening_present_frame.
constexpr int SHOW_PALETTE = 1, SHOW_CAPTION = 2, SHOW_LOWER = 4, SHOW_DISSOLVE = 8;
// The panorama band changed (rows 24-155 to show); without any flag nothing is copied, the
// screen already holds the frame.
constexpr int SHOW_BAND = 16;

struct opening_credit {
    long first, last, set, sprite;
};
struct opening_event {
    long animation, start, times, x;
    bool active;
    int sprite;
};

// The opening's state, kept for the tests.
struct opening_state {
    anim_show_options *options;
    std::vector<std::pair<int, int>> path;
    std::vector<opening_credit> credits;
    std::vector<opening_event> events;
    std::string message;
    int path_index, ship_sprite;
    bool ship_stopped;
    int credit_index, credit_counter, event_counter, logo_counter;
    bool logo_running, panorama_running, ended_by_key, panorama_cut_off;
    int flags, camera_x;
    int panorama_delay, logo_delay;
    i32 last_credit_step, last_event_step, last_ship_step, last_scroll_step, last_logo_step;
    anim_surface frame, panorama, band, caption;
    anim_sprite_set logo, name, ship, credit_sets[3], animations[OPENING_ANIMATIONS];
    anim_font font;
    u8 palette[ANIM_PALETTE_SIZE];       // the palette of the scene
    u8 shown_palette[ANIM_PALETTE_SIZE]; // the palette on the screen
};
extern opening_state opening;

// Plays the opening with the switches; returns its exit value (0 when it ran). A key may clear
// options->g.
// not a game function
int opening_run(anim_show_options *options);
// Reads PATH.DAT and the sections CREDITS, OPENING and MESSAGES of OPENING.TXT into the
// state: 0, or the exit value 700, 701 or 702.
// not a game function
int opening_read_scripts();
// not a game function
void opening_run_panorama();
// not a game function
void opening_step_frame();
// not a game function
void opening_draw_animation();
// not a game function
void opening_run_frame_events();
// not a game function
void opening_scroll_panorama();
// not a game function
bool opening_draw_panorama_sprites();
// not a game function
void opening_present_frame();
// not a game function
void opening_handle_key();
