// The ending show: a celebration scene driven by CLOSING.TXT, played natively in place of the
// DOS program of that name.
#pragma once

#include "anim_toolkit.h"

constexpr int CLOSING_EVENTS_MOST = 15;
constexpr int CLOSING_ANIMATIONS = 7;
constexpr int CLOSING_FIREWORKS = 4;
constexpr int CLOSING_HAT = 0;

struct closing_event {
    long animation, start, repeats, x, gap;
    bool active;
    int sprite;
};

// The ending's state, kept for the tests.
struct closing_state {
    std::vector<closing_event> events;
    int counter, delay, flags;
    bool running, ended_by_key;
    i32 last_step;
    anim_surface frame, background;
    anim_sprite_set animations[CLOSING_ANIMATIONS];
    anim_font font;
    u8 palette[ANIM_PALETTE_SIZE];
};
extern closing_state closing;

// Plays the ending with the switches (nothing without K); returns its exit value (0 when it
// ran). A key may clear options->g.
// not a game function
int closing_run(anim_show_options *options);
