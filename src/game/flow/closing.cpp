// The ending show.
#include "closing.h"

#include "mpeg_video.h"
#include "trace.h"

#include <algorithm>
#include <cstdio>
#include <new>

closing_state closing;

namespace {

constexpr u16 DRIVER_STOP = 1;
constexpr u16 DRIVER_ENDING_MUSIC = 61;
constexpr u16 DRIVER_FIREWORK = 89;
constexpr u16 DRIVER_HAT = 90;
constexpr int DRIVER_DRAIN_MOST = 32000;
constexpr int STEP_DELAY = 6;
constexpr int SHOW_PALETTE = 1, SHOW_DISSOLVE = 8;
// The frame changed; a pass without a flag leaves the screen as it is (it holds the frame).
constexpr int SHOW_FRAME = 16;
constexpr u8 COUNTER_COLOURS[4] = {255, 15, 15, 15};

const char *const ANIMATION_NAMES[CLOSING_ANIMATIONS] = {
    "CLOS-HAT", "CLOS-LDY", "CLOS-MAN", "CLOS-MIL", "CLOS-FWK", "CLOS-ROC", "CLOS-BEL",
};

// These are sprite numbers counted from 1. closing_step tests the number before moving on, so the
// bang sounds on the step that leaves that sprite.
bool firework_bang(int sprite) {
    return sprite == 1 || sprite == 31 || sprite == 37 || sprite == 42;
}

// Reads the section CLOSING: 0 or the exit value 702.
int closing_read_script() {
    closing_state &s = closing;
    if (anim_text_open_section("CLOSING.TXT", "CLOSING") != 0) return 702;
    while (anim_text_read_line() && static_cast<int>(s.events.size()) < CLOSING_EVENTS_MOST) {
        long v[5] = {0, 0, 0, 0, 0};
        anim_script_numbers(anim_text_line(), v, 5);
        // A start of 0 ends the list. No entry could use it, because closing_step raises the
        // counter to 1 before its first comparison.
        if (v[1] == 0) break;
        // An entry naming no animation (or the end, -1) is left out.
        if (v[0] >= -1 && v[0] < CLOSING_ANIMATIONS)
            s.events.push_back({v[0], v[1], v[2], v[3], v[4], false, 0});
    }
    return 0;
}

// One step: the counter, the entries that start, every entry one sprite on.
void closing_step() {
    closing_state &s = closing;
    ++s.counter;
    for (closing_event &e : s.events) {
        // An entry starts only on the step whose number equals its start, so a start already
        // passed does not fire.
        if (e.active || e.start != s.counter) continue;
        if (e.animation == -1) {
            // This only ends the loop in closing_run; the current step is still finished, drawn
            // and shown.
            s.running = false;
            continue;
        }
        e.active = true;
        // The second loop runs in the same step and raises this to 1, so the first sprite appears
        // on the starting step itself.
        e.sprite = 0;
    }
    for (closing_event &e : s.events) {
        if (!e.active || e.animation < 0) continue;
        if (e.animation == CLOSING_FIREWORKS && firework_bang(e.sprite))
            anim_sound_driver_command(DRIVER_FIREWORK);
        const int count = s.animations[e.animation].count();
        if (++e.sprite <= count) continue;
        // With no repeats left to count, the entry stays on its last sprite until the show ends;
        // the lower bound of 1 covers a set without sprites.
        if (e.repeats == 0) {
            e.sprite = std::max(1, count);
            continue;
        }
        e.sprite = 1;
        // A positive number counts passes down and stops the entry at 0, so 3 gives three passes
        // when there is no gap. A negative number is never counted down and loops on.
        if (e.repeats > 0 && --e.repeats == 0) e.active = false;
        // A gap hides the entry and books a new start. With 5 sprites, start 10 and gap 10, steps
        // 10 to 14 show sprites 1 to 5, step 15 ends the pass, and the entry starts again on step
        // 25.
        if (e.gap != 0) {
            e.active = false;
            e.start = s.counter + e.gap;
        }
    }
}

void closing_draw() {
    closing_state &s = closing;
    // Each redraw begins with the background, so the sprites of the step before need no erasing.
    // Entries are then drawn in script order, later ones over earlier ones.
    s.frame.pixels = s.background.pixels;
    for (const closing_event &e : s.events) {
        if (!e.active || e.animation < 0) continue;
        const anim_sprite_set &set = s.animations[e.animation];
        if (e.sprite < 1 || e.sprite > set.count()) continue;
        const anim_sprite &p = set.sprites[static_cast<std::size_t>(e.sprite - 1)];
        // The script's x plus the sprite's own x is the horizontal centre, and the sprite's y is
        // its bottom edge. With x 160, p.x 0, width 40, p.y 150 and height 60, the corner passed
        // is 140, 90.
        anim_draw_sprite(&s.frame, set, e.sprite, static_cast<int>(e.x) + p.x - p.width / 2,
                         p.y - p.height);
        if (e.animation == CLOSING_HAT && e.sprite == 1) anim_sound_driver_command(DRIVER_HAT);
    }
}

void closing_handle_key(anim_show_options *options) {
    closing_state &s = closing;
    bool keyboard = false;
    const anim_key key = anim_show_read_key(&keyboard);
    // The delay has no lower limit here; at 0 or below, the time test in closing_run holds on
    // every pass and the show steps once per pass.
    if (key == anim_key::faster) --s.delay;
    if (key == anim_key::slower) ++s.delay;
    if (key != anim_key::end && key != anim_key::quit) return;
    s.running = false;
    s.ended_by_key = true;
    // Both keys stop the show, but only quit clears g, which makes closing_run go back to text
    // mode.
    if (key == anim_key::quit) options->g = false;
}

} // namespace

int closing_run(anim_show_options *options) {
    closing_state &s = closing;
    // The old state is destroyed and a zeroed one built in the same storage, so a second run
    // inherits no entries, flags or pictures.
    s.~closing_state();
    new (&s) closing_state{};
    if (!options->k) return 0;
#if KESTU_STANDALONE
    mpeg_video *video = mpeg_video_open("CLOSING");
#endif
    // The script is read before the screen is touched, so a missing section (702) or an empty list
    // (0) returns without a change of video mode.
    int exit_value = closing_read_script();
    anim_text_close();
    if (exit_value != 0 || s.events.empty()) {
#if KESTU_STANDALONE
        mpeg_video_free(video);
#endif
        return exit_value;
    }

    // From here on a failure only sets the exit value and falls through, so that the sound, video
    // mode and clock are still dealt with at the end.
    if (!anim_show_start(*options, &s.frame, &s.font)) {
        exit_value = 3;
    } else {
        anim_sound_driver_command(DRIVER_ENDING_MUSIC);
        if (!anim_surface_make(&s.background, ANIM_FRAME_WIDTH, ANIM_FRAME_HEIGHT))
            exit_value = 1;
        else if (anim_load_picture("CLOS-BKG.PIK", &s.background, s.palette) != 0)
            exit_value = 2;
    }
#if KESTU_STANDALONE
    // When the movie could be opened it replaces the drawn scene; otherwise the animations below
    // are played.
    if (exit_value == 0 && video) {
        int mouse = 0;
        const int key = mpeg_video_play(video, &mouse);
        s.ended_by_key = key != 0;
        if (key == MPEG_VIDEO_KEY_ALT_X || key == MPEG_VIDEO_KEY_ALT_Q) options->g = false;
    } else
#endif
        if (exit_value == 0) {
        for (int a = 0; a < CLOSING_ANIMATIONS; ++a)
            anim_load_sprite_set(ANIMATION_NAMES[a], &s.animations[a], nullptr);
        s.delay = STEP_DELAY;
        s.flags = SHOW_PALETTE | 2 | 4;
        s.running = true;
        // The first step is due a full delay after this moment; until then the screen shows the
        // frame drawn here, before any entry has started.
        s.last_step = static_cast<i32>(anim_clock.frame_clock);
        closing_draw();
        while (s.running) {
            anim_clock_tick();
            trace_frame(static_cast<i32>(anim_clock.frame_clock));
            const i32 now = static_cast<i32>(anim_clock.frame_clock);
            if (now - s.last_step >= s.delay) {
                // Taking the current time, not the time the step was due, means a slow pass is
                // followed by one step and not by a burst of steps to catch up.
                s.last_step = now;
                closing_step();
                closing_draw();
                s.flags |= SHOW_FRAME;
                if (options->f) {
                    char text[16];
                    std::snprintf(text, sizeof text, "%d", s.counter);
                    anim_draw_text(&s.frame, s.font, text, 5, 5, 1, COUNTER_COLOURS);
                }
            }
            if (s.flags & SHOW_DISSOLVE) {
                anim_dissolve(s.frame);
            } else if (s.flags != 0) {
                if (s.flags & SHOW_PALETTE) anim_set_palette(s.palette);
                anim_show_rows(s.frame, 0, ANIM_FRAME_HEIGHT - 1);
            }
            // Clearing the flags sends the palette only on the first pass and lets passes between
            // steps leave the screen alone.
            s.flags = 0;
            closing_handle_key(options);
        }
    }
#if KESTU_STANDALONE
    mpeg_video_free(video);
#endif
    if (anim_sound_driver_loaded()) {
        anim_sound_driver_command(DRIVER_STOP);
        if (!options->g && !s.ended_by_key) anim_palette_fade_out(s.palette);
        if (options->g) anim_sound_driver_drain(DRIVER_DRAIN_MOST);
        anim_sound_driver_shutdown();
    }
    // With g set the graphics mode is left standing for whatever follows.
    if (!options->g) anim_set_video_mode(0x03);
    anim_clock_stop();
    return exit_value;
}
