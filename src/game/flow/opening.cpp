// The opening show.
#include "opening.h"

#include "mpeg_video.h"
#include "trace.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

// The one state object that the scenes share. opening_reset rebuilds it at the start of every run,
// the steps of a pass leave their requests in its flags, and opening_present_frame turns these
// into copies to the screen.
opening_state opening;

namespace {

// Sound driver commands of the opening.
constexpr u16 DRIVER_STOP = 1;
constexpr u16 DRIVER_OPENING_MUSIC = 52;
constexpr u16 DRIVER_CREDITS_CUE = 0x8026;
constexpr u16 DRIVER_SAILOR_CUE = 37;
constexpr int DRIVER_DRAIN_MOST = 32000;
constexpr int CREDITS_CUE_FRAME = 25;
// Animations with a part to play.
constexpr int ANIMATION_SUN = 1;
constexpr int ANIMATION_SAILOR = 7;
constexpr int ANIMATION_BONK = 9;
// With 20 sprites in the sailor's set, the sprites 16 to 20 repeat once the set has run through.
constexpr int SAILOR_REPEATS = 5;
// The event counter from which the events run before the ship, and the ship is drawn first.
constexpr int EVENTS_FIRST_FROM = 506;
// One more than EVENTS_FIRST_FROM because it is compared after the events have stepped. A pass
// that begins at 507 runs the events first, which raises the counter to 508, and the scroll in
// that same pass then finds 508 above 507. Both orders so change on one step; change the two
// numbers together.
constexpr int SHIP_FIRST_FROM = 507;
// The logo scene's counters.
constexpr int LOGO_ALONE_UNTIL = 91;
constexpr int LOGO_FADE_IN_AT = 32;
constexpr int LOGO_FADE_OUT_AT = 196;
// Step 228 is still drawn; step 229 leaves the loop before any drawing.
constexpr int LOGO_ENDS_AFTER = 228;
constexpr int LOGO_FADE_STEPS = 17;
constexpr int LOGO_DROP = 22;
// Glyph colours: values 0 and 1 transparent.
constexpr u8 TEXT_COLOURS[4] = {255, 255, 253, 0};

const char *const ANIMATION_NAMES[OPENING_ANIMATIONS] = {
    "OPENWND1", "OPENSUN",  "OPENMON1", "OPENWND2", "OPENMON2",
    "OPENMON3", "OPENFISH", "OPENGUY",  "OPENLOGO", "OPENBONK",
};

// Whether a part that steps every `delay` clock steps is due; notes the step.
bool part_due(i32 *last, int delay) {
    const i32 now = static_cast<i32>(anim_clock.frame_clock);
    if (now - *last < delay) return false;
    *last = now;
    return true;
}

// Divides by 2 to the power of shift, rounded by the highest bit shifted out, and gives at least 1
// so that a fade keeps moving. With shift 4, 40 gives 2 and a set bit 3, so 3; 0 gives 1.
u8 round_step(u8 v, int shift) {
    return static_cast<u8>(std::max(1, (v >> shift) + ((v >> (shift - 1)) & 1)));
}

// The caption band cleared from its copy.
void caption_restore() {
    opening_state &o = opening;
    if (o.caption.pixels.empty()) return;
    std::memcpy(o.frame.pixels.data() + OPENING_CAPTION_TOP * ANIM_FRAME_WIDTH,
                o.caption.pixels.data(), o.caption.pixels.size());
}

// The panorama band redrawn from the panorama at the camera's x.
void band_from_panorama() {
    opening_state &o = opening;
    for (int y = 0; y < OPENING_BAND_HEIGHT; ++y)
        std::memcpy(o.band.pixels.data() + y * ANIM_FRAME_WIDTH,
                    o.panorama.pixels.data() + y * OPENING_PANORAMA_WIDTH + o.camera_x,
                    ANIM_FRAME_WIDTH);
}

void band_to_frame() {
    opening_state &o = opening;
    std::memcpy(o.frame.pixels.data() + OPENING_BAND_TOP * ANIM_FRAME_WIDTH, o.band.pixels.data(),
                o.band.pixels.size());
}

// Draws the ship at its path point, which is in panorama coordinates, hence the subtraction of the
// camera. The offsets use the first sprite's size for every sprite of the set, so the ship does
// not jump when sprites differ in size. Before the first step path_index is -1 and nothing is
// drawn; after the bonk event the ship is left out.
void draw_ship() {
    opening_state &o = opening;
    if (o.ship_stopped || o.ship.count() == 0 || o.path_index < 0) return;
    const auto &[px, py] = o.path[static_cast<std::size_t>(o.path_index)];
    const anim_sprite &first = o.ship.sprites[0];
    anim_draw_sprite(&o.band, o.ship, o.ship_sprite, px - o.camera_x - first.width / 4,
                     py - first.height / 2);
}

// Hands the lines of the open section to take until the text ends or take returns false. The
// numbers are zeroed before each line so that no value of the line before carries over; the
// callers treat a zero in a key field as the end of their list.
void read_number_lines(long *numbers, int fields, const std::function<bool(const long *)> &take) {
    while (anim_text_read_line()) {
        for (int i = 0; i < fields; ++i) numbers[i] = 0;
        anim_script_numbers(anim_text_line(), numbers, fields);
        if (!take(numbers)) break;
    }
}

// The logo scene.
void logo_run() {
    opening_state &o = opening;
    u8 steps[ANIM_PALETTE_SIZE];
    for (int i = 0; i < ANIM_PALETTE_SIZE; ++i) steps[i] = round_step(o.palette[i], 4);
    // With a sound driver the screen stays dark until step 32; without one the fade begins at the
    // first step.
    const int fade_in_at = anim_sound_driver_loaded() ? LOGO_FADE_IN_AT : 1;
    int fade_steps = 0;
    bool fading_out = false;
    u32 last_tick = anim_clock.tick_counter;
    int logo_sprite = 0, name_sprite = 0;
    o.logo_running = true;
    o.logo_counter = 0;
    o.last_logo_step = static_cast<i32>(anim_clock.frame_clock);
    while (o.logo_running) {
        anim_clock_tick();
        trace_frame(static_cast<i32>(anim_clock.frame_clock));
        if (part_due(&o.last_logo_step, o.logo_delay)) {
            ++o.logo_counter;
            if (o.logo_counter > LOGO_ENDS_AFTER) break;
            // Clear what the sprites covered, draw them again, show the rows they cover.
            int top = ANIM_FRAME_HEIGHT, bottom = -1;
            // Clears or draws sprite n, counted from 1, centred on its x and standing on its y
            // lowered by LOGO_DROP. It also widens top and bottom, so the rows shown cover both
            // the old and the new places. Number 0 means no sprite yet and is skipped.
            const auto place = [&](const anim_sprite_set &set, int n, bool draw) {
                if (n < 1 || n > set.count()) return;
                const anim_sprite &s = set.sprites[static_cast<std::size_t>(n - 1)];
                const int x = s.x - s.width / 2, y = s.y + LOGO_DROP - s.height;
                if (draw)
                    anim_draw_sprite(&o.frame, set, n, x, y);
                else
                    anim_clear_rectangle(&o.frame, x, y, s.width, s.height);
                top = std::min(top, y);
                bottom = std::max(bottom, y + s.height - 1);
            };
            // Both old sprites are cleared before either new one is drawn; clearing one after
            // drawing the other could cut a hole where they overlap.
            place(o.logo, logo_sprite, false);
            place(o.name, name_sprite, false);
            // The logo cycles through its set: with 10 sprites, step 10 shows sprite 10 and step
            // 11 shows sprite 1. The name runs once from step 92, where it shows sprite 1, and
            // then holds its last sprite.
            logo_sprite = o.logo.count() > 0 ? (o.logo_counter - 1) % o.logo.count() + 1 : 0;
            if (o.logo_counter > LOGO_ALONE_UNTIL)
                name_sprite = std::min(o.logo_counter - LOGO_ALONE_UNTIL, o.name.count());
            place(o.logo, logo_sprite, true);
            place(o.name, name_sprite, true);
            anim_show_rows(o.frame, top, bottom);
            // The counter rises by one per step, so this equality is met once. The fade-out starts
            // from the full scene palette, whatever values the fade-in had reached, and the reset
            // count lets the block below run another 17 steps.
            if (o.logo_counter == LOGO_FADE_OUT_AT) {
                std::memcpy(o.shown_palette, o.palette, ANIM_PALETTE_SIZE);
                anim_set_palette(o.shown_palette);
                fade_steps = 0;
                fading_out = true;
            }
        }
        if (o.logo_counter >= fade_in_at && fade_steps < LOGO_FADE_STEPS &&
            anim_clock.tick_counter != last_tick) {
            last_tick = anim_clock.tick_counter;
            ++fade_steps;
            for (int i = 0; i < ANIM_PALETTE_SIZE; ++i) {
                // Fading in stops at the scene's value and fading out at 0. A component of 40 with
                // step 3 goes 0, 3, 6 up to 39 and then 40.
                const int v = fading_out
                                  ? o.shown_palette[i] - steps[i]
                                  : std::min<int>(o.shown_palette[i] + steps[i], o.palette[i]);
                o.shown_palette[i] = static_cast<u8>(std::max(0, v));
            }
            anim_set_palette(o.shown_palette);
        }
        opening_handle_key();
    }
    o.logo_running = false;
}

// Loads what the panorama needs: 0 or the exit value.
int panorama_load() {
    opening_state &o = opening;
    if (!anim_surface_make(&o.panorama, OPENING_PANORAMA_WIDTH, OPENING_BAND_HEIGHT) ||
        !anim_surface_make(&o.band, ANIM_FRAME_WIDTH, OPENING_BAND_HEIGHT))
        return 1;
    if (anim_load_picture("OPENING.PIK", &o.panorama, o.palette) != 0) return 2;
    if (anim_load_picture("OPENBORD.PIK", &o.frame, nullptr) != 0) return 4;
    if (!anim_surface_make(&o.caption, ANIM_FRAME_WIDTH, OPENING_CAPTION_HEIGHT)) return 5;
    std::memcpy(o.caption.pixels.data(),
                o.frame.pixels.data() + OPENING_CAPTION_TOP * ANIM_FRAME_WIDTH,
                o.caption.pixels.size());
    if (anim_load_sprite_set("OPENSHIP", &o.ship, nullptr) != 0) return 6;
    for (int s = 0; s < 3; ++s) {
        char name[16];
        std::snprintf(name, sizeof name, "OPENCRD%d", s + 1);
        if (anim_load_sprite_set(name, &o.credit_sets[s], nullptr) != 0) return 7 + s;
    }
    // The results are ignored on purpose of the flow: a set without sprites is skipped when
    // drawing, so a missing animation does not stop the show.
    for (int a = 0; a < OPENING_ANIMATIONS; ++a)
        anim_load_sprite_set(ANIMATION_NAMES[a], &o.animations[a], nullptr);
    return 0;
}

void jump_to_title();

// Destroys the state and builds it anew in the same place, which empties the lists and zeroes the
// rest, shown_palette included, so the logo fades in from black. The path index of -1 makes the
// first ship step land on point 0, and the camera starts at the right end of the panorama.
void opening_reset(anim_show_options *options) {
    opening_state &o = opening;
    o.~opening_state();
    new (&o) opening_state{};
    o.options = options;
    o.path_index = -1;
    o.ship_sprite = 1;
    o.panorama_delay = 8;
    o.logo_delay = 6;
    o.camera_x = OPENING_PANORAMA_WIDTH - ANIM_FRAME_WIDTH;
}

} // namespace

// Fills the four script parts again from nothing. The path, the credits and the events have
// failure values of their own; the message is optional and stays empty when its section cannot be
// read. Entries left out for a bad set or animation do not count towards the limits.
int opening_read_scripts() {
    opening_state &o = opening;
    o.path.clear();
    o.credits.clear();
    o.events.clear();
    o.message.clear();
    long n[4];
    if (anim_text_open_section("PATH.DAT", nullptr) == 0) {
        read_number_lines(n, 2, [&](const long *v) {
            // A zero x ends the path, so a path point cannot lie at x 0.
            if (v[0] == 0 || static_cast<int>(o.path.size()) >= OPENING_PATH_MOST) return false;
            o.path.emplace_back(static_cast<int>(v[0]), static_cast<int>(v[1]));
            return true;
        });
    }
    if (o.path.empty()) return 700;
    if (anim_text_open_section("OPENING.TXT", "CREDITS") != 0) return 701;
    read_number_lines(n, 4, [&](const long *v) {
        if (v[0] == 0 || static_cast<int>(o.credits.size()) >= OPENING_CREDITS_MOST) return false;
        // An entry naming a set other than 0 to 2 is left out.
        if (v[2] >= 0 && v[2] <= 2) o.credits.push_back({v[0], v[1], v[2], v[3]});
        return true;
    });
    if (anim_text_open_section(nullptr, "OPENING") != 0) return 702;
    read_number_lines(n, 4, [&](const long *v) {
        if (v[1] == 0 || static_cast<int>(o.events.size()) >= OPENING_EVENTS_MOST) return false;
        // An entry naming no animation (or the end, -1) is left out.
        if (v[0] >= -1 && v[0] < OPENING_ANIMATIONS)
            o.events.push_back({v[0], v[1], v[2], v[3], false, 0});
        return true;
    });
    if (anim_text_open_section(nullptr, "MESSAGES") == 0 && anim_text_read_line()) {
        o.message = anim_text_line();
        std::replace(o.message.begin(), o.message.end(), '_', ' ');
    }
    return 0;
}

namespace {

// The standalone build's video in place of the opening's scenes: with G, after the video the
// pictures are loaded and the last frame shown; a key that stopped it is then taken as in the
// scenes, Alt+X or Alt+Q cancel what would follow.
#if KESTU_STANDALONE
void opening_after_video(mpeg_video *video, int *exit_value) {
    // Without g nothing follows the video, so the pictures are not loaded. With it the left end of
    // the panorama is shown, the place where the scroll also ends. A key pressed in the d mode
    // clears g, but a mouse click there goes on to the title like any other key.
    opening_state &o = opening;
    anim_show_options *options = o.options;
    int mouse = 0;
    const int key = mpeg_video_play(video, &mouse);
    if (key == MPEG_VIDEO_KEY_ALT_X || key == MPEG_VIDEO_KEY_ALT_Q) {
        options->g = false;
        o.ended_by_key = true;
        return;
    }
    if (!options->g) return;
    *exit_value = panorama_load();
    if (*exit_value != 0) return;
    o.camera_x = 0;
    band_from_panorama();
    band_to_frame();
    std::memcpy(o.shown_palette, o.palette, ANIM_PALETTE_SIZE);
    o.flags = SHOW_PALETTE | SHOW_CAPTION | SHOW_LOWER;
    opening_present_frame();
    if (key != 0) {
        // The key that stopped the video is taken as in the scenes.
        o.panorama_running = true;
        o.ended_by_key = true;
        if (options->d && !mouse)
            options->g = false;
        else
            jump_to_title();
        o.panorama_running = false;
    }
}
#endif

} // namespace

// Runs the scripts, the show and the shutdown in that order. Scripts that read well but hold no
// credits or no events end the call with 0 before the show starts. From anim_show_start on,
// failures also pass through the shutdown at the end.
int opening_run(anim_show_options *options) {
    opening_reset(options);
    opening_state &o = opening;
#if KESTU_STANDALONE
    mpeg_video *video = mpeg_video_open("OPENING");
#endif
    int exit_value = opening_read_scripts();
    anim_text_close();
    if (exit_value != 0 || o.credits.empty() || o.events.empty()) {
#if KESTU_STANDALONE
        mpeg_video_free(video);
#endif
        return exit_value;
    }

    if (!anim_show_start(*options, &o.frame, &o.font)) {
        exit_value = 3;
    } else {
#if KESTU_STANDALONE
        if (video) {
            // The opening music is started only for a video without sound of its own; otherwise
            // both would play at once.
            if (!video->audible) anim_sound_driver_command(DRIVER_OPENING_MUSIC);
            opening_after_video(video, &exit_value);
        } else
#endif
        {
            anim_sound_driver_command(DRIVER_OPENING_MUSIC);
            if (anim_load_sprite_set("DLWLOGO", &o.logo, o.palette) != 0 ||
                anim_load_sprite_set("DLWNAME", &o.name, nullptr) != 0) {
                exit_value = 333;
            } else {
                logo_run();
                // A key that merely skips the logo still leads to the panorama; panorama_cut_off
                // is set when a keyboard key in the d mode ends the whole show.
                if (!o.panorama_cut_off) {
                    exit_value = panorama_load();
                    if (exit_value == 0) opening_run_panorama();
                }
            }
        }
    }
#if KESTU_STANDALONE
    mpeg_video_free(video);
#endif
    anim_sound_driver_command(DRIVER_STOP);
    // g is read again here because a key may have cleared it during the show. While it is set, the
    // fade and the return to text mode are left out, so the last picture stays for what follows. A
    // show ended by a key skips the fade as well.
    if (!options->g && !o.ended_by_key) anim_palette_fade_out(o.shown_palette);
    if (options->g) anim_sound_driver_drain(DRIVER_DRAIN_MOST);
    anim_sound_driver_shutdown();
    if (!options->g) anim_set_video_mode(0x03);
    anim_clock_stop();
    return exit_value;
}

// Sets up the first view and then repeats one pass: credits, ship and events, scroll, copy to the
// screen, key. The key comes last, so a changed delay holds for all parts of the next pass alike.
void opening_run_panorama() {
    opening_state &o = opening;
    o.camera_x = OPENING_PANORAMA_WIDTH - ANIM_FRAME_WIDTH;
    band_from_panorama();
    band_to_frame();
    std::memcpy(o.shown_palette, o.palette, ANIM_PALETTE_SIZE);
    o.flags = SHOW_PALETTE | SHOW_CAPTION | SHOW_LOWER;
    o.panorama_running = true;
    const i32 now = static_cast<i32>(anim_clock.frame_clock);
    // The four parts share one delay; starting them from one clock reading lets them come due
    // together, which the counter comparisons between them rely on.
    o.last_credit_step = o.last_event_step = o.last_ship_step = o.last_scroll_step = now;
    while (o.panorama_running) {
        anim_clock_tick();
        trace_frame(static_cast<i32>(anim_clock.frame_clock));
        opening_step_frame();
        if (o.event_counter > EVENTS_FIRST_FROM) {
            opening_run_frame_events();
            opening_draw_animation();
        } else {
            opening_draw_animation();
            opening_run_frame_events();
        }
        opening_scroll_panorama();
        opening_present_frame();
        opening_handle_key();
    }
}

// Advances the credits by one step. At most one entry ends per step, so the list must be in order
// of time. An entry whose last is 50 is erased at step 51, and a following entry whose first is 51
// appears in that same step.
void opening_step_frame() {
    opening_state &o = opening;
    if (!part_due(&o.last_credit_step, o.panorama_delay)) return;
    ++o.credit_counter;
    const int count = static_cast<int>(o.credits.size());
    if (o.credit_index < count) {
        const opening_credit &c = o.credits[static_cast<std::size_t>(o.credit_index)];
        // A last of 0 holds the list at this entry, and since the counter is already above 0
        // nothing is drawn for it.
        if (c.last != 0 && c.last < o.credit_counter) {
            ++o.credit_index;
            caption_restore();
            o.flags |= SHOW_CAPTION;
        }
    }
    if (o.credit_counter == CREDITS_CUE_FRAME) anim_sound_driver_command(DRIVER_CREDITS_CUE);
    if (o.credit_index < count) {
        const opening_credit &c = o.credits[static_cast<std::size_t>(o.credit_index)];
        const anim_sprite_set &set = o.credit_sets[c.set];
        if (o.credit_counter >= c.first && o.credit_counter <= c.last && c.sprite > 0 &&
            c.sprite <= set.count()) {
            const anim_sprite &s = set.sprites[static_cast<std::size_t>(c.sprite - 1)];
            // The point 160, 183 is the middle of the caption rows: 167 plus half of 33.
            anim_draw_sprite(&o.frame, set, static_cast<int>(c.sprite), 160 - s.width / 2,
                             183 - s.height / 2);
            o.flags |= SHOW_CAPTION;
        }
    }
    if (o.options && o.options->f) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", o.credit_counter);
        // The old number is cleared first, as a new one would otherwise be drawn over it. The
        // first byte of the font's data serves as the height.
        anim_clear_rectangle(&o.frame, 10, 169, 40, o.font.data.empty() ? 0 : o.font.data[0]);
        anim_draw_text(&o.frame, o.font, text, 10, 169, 1, TEXT_COLOURS);
        o.flags |= SHOW_CAPTION;
    }
}

// First starts the events whose start equals the counter, then moves the active ones on by a
// sprite. Because the comparison is for equality, a jump of the counter passes over the events in
// between; jump_to_title therefore stops one short of the title.
void opening_run_frame_events() {
    opening_state &o = opening;
    if (!part_due(&o.last_event_step, o.panorama_delay)) return;
    ++o.event_counter;
    for (opening_event &e : o.events) {
        if (e.active || e.start != o.event_counter) continue;
        if (e.animation == -1) {
            // The end event stops the loop after this pass, so the frame under way is still
            // finished and shown.
            o.panorama_running = false;
            continue;
        }
        e.active = true;
        e.sprite = 0;
        if (e.animation == ANIMATION_SAILOR) anim_sound_driver_command(DRIVER_SAILOR_CUE);
        if (e.animation == ANIMATION_BONK) o.ship_stopped = true;
        if (e.animation == OPENING_TITLE) o.flags |= SHOW_DISSOLVE;
    }
    for (opening_event &e : o.events) {
        if (!e.active || e.animation < 0) continue;
        const int count = o.animations[e.animation].count();
        if (++e.sprite <= count) continue;
        // With 4 sprites and times 2, the set runs 1 to 4, starts again with times 1, runs 1 to 4
        // and goes inactive. With times 0 the event stays: the sailor repeats his last sprites and
        // the others hold their last one.
        if (e.times != 0) {
            const bool last = e.times == 1;
            --e.times;
            e.sprite = 1;
            if (last) e.active = false;
        } else if (e.animation == ANIMATION_SAILOR) {
            // His last five sprites repeat; never below the first.
            e.sprite = std::max(1, count - SAILOR_REPEATS + 1);
        } else {
            e.sprite = std::max(1, count);
        }
    }
}

// Moves the ship one path point on and to its next sprite. At the last point both stop, so the
// ship stays there until ship_stopped hides it.
void opening_draw_animation() {
    opening_state &o = opening;
    if (!part_due(&o.last_ship_step, o.panorama_delay)) return;
    if (o.path_index >= static_cast<int>(o.path.size()) - 1) return;
    ++o.path_index;
    if (o.ship.count() > 0) o.ship_sprite = o.ship_sprite % o.ship.count() + 1;
    draw_ship();
}

// Moves the view one pixel to the left until the left end is reached, and builds the band afresh
// on every step, since that is how the old sprites are erased. What is drawn later lies on top:
// late in the show the creatures cover the ship, before that the ship covers them.
void opening_scroll_panorama() {
    opening_state &o = opening;
    if (!part_due(&o.last_scroll_step, o.panorama_delay)) return;
    if (o.camera_x > 0) --o.camera_x;
    band_from_panorama();
    const bool ship_first = o.event_counter > SHIP_FIRST_FROM;
    if (ship_first) draw_ship();
    opening_draw_panorama_sprites();
    if (!ship_first) draw_ship();
    band_to_frame();
    o.flags |= SHOW_BAND;
}

// Draws the active events into the band and tells whether there were any. Their x is a place in
// the panorama, so they scroll with it: event x 500, sprite x 10, camera 300 and width 40 give
// 190. A sprite's y is its lower edge.
bool opening_draw_panorama_sprites() {
    opening_state &o = opening;
    bool any = false;
    for (const opening_event &e : o.events) {
        if (!e.active || e.animation < 0) continue;
        any = true;
        const anim_sprite_set &set = o.animations[e.animation];
        int n = e.sprite;
        // The sun does not follow its event's sprite number; the event counter picks it. Count 134
        // gives sprite 1 and 135 gives sprite 2; from 220 on it is sprite 6, except for 236 to
        // 251, which give 7.
        if (e.animation == ANIMATION_SUN) {
            const int c = o.event_counter;
            n = c < 135                  ? 1
                : c < 153                ? 2
                : c < 173                ? 3
                : c < 195                ? 4
                : c < 220                ? 5
                : (c >= 236 && c <= 251) ? 7
                                         : 6;
        }
        if (n < 1 || n > set.count()) continue;
        const anim_sprite &s = set.sprites[static_cast<std::size_t>(n - 1)];
        anim_draw_sprite(&o.band, set, n, static_cast<int>(e.x) + s.x - o.camera_x - s.width / 2,
                         s.y - s.height);
    }
    return any;
}

void opening_present_frame() {
    opening_state &o = opening;
    if (o.flags & SHOW_DISSOLVE) {
        anim_dissolve(o.frame);
    } else if (o.flags & SHOW_PALETTE) {
        anim_wait_retrace(false);
        // The palette is set before the rows are copied, so the new picture does not appear in the
        // old colours.
        anim_set_palette(o.shown_palette);
        anim_show_rows(o.frame, 0, ANIM_FRAME_HEIGHT - 1);
    } else if (o.flags & SHOW_CAPTION) {
        anim_show_rows(o.frame, (o.flags & SHOW_LOWER) ? OPENING_BAND_TOP : OPENING_CAPTION_TOP,
                       ANIM_FRAME_HEIGHT - 1);
    } else if (o.flags & SHOW_BAND) {
        anim_show_rows(o.frame, OPENING_BAND_TOP, OPENING_BAND_TOP + OPENING_BAND_HEIGHT - 1);
    }
    // Cleared after every pass, so a pass in which no part was due copies nothing.
    o.flags = 0;
}

// The jump to the title after a key: every part one step at the title's frame.
namespace {
void jump_to_title() {
    opening_state &o = opening;
    long title = -1;
    for (const opening_event &e : o.events)
        if (e.animation == OPENING_TITLE) title = e.start;
    // Once the title has started there is nothing to jump to, and only the message is added to the
    // present frame.
    if (title >= 0 && o.event_counter < title) {
        o.camera_x = 0;
        // One below the title's start, so that the step functions below raise the counters to it
        // and the title event starts in the normal way.
        o.credit_counter = o.event_counter = static_cast<int>(title - 1);
        o.path_index = static_cast<int>(o.path.size()) - 1;
        // Sets the last steps one full delay back, which makes all four parts due at once. For a
        // delay below 0 the present clock is enough.
        o.last_credit_step = o.last_event_step = o.last_ship_step = o.last_scroll_step =
            static_cast<i32>(anim_clock.frame_clock) - std::max(o.panorama_delay, 0);
        opening_step_frame();
        opening_run_frame_events();
        opening_draw_animation();
        opening_scroll_panorama();
        o.flags |= SHOW_DISSOLVE;
        opening_present_frame();
    }
    if (!o.message.empty()) {
        const int width = anim_text_width(o.font, o.message.c_str(), 1);
        anim_draw_text(&o.frame, o.font, o.message.c_str(), 160 - width / 2, 188, 1, TEXT_COLOURS);
    }
    // The message was drawn after the dissolve, so the frame has to be copied once more to bring
    // it to the screen.
    anim_show_rows(o.frame, 0, ANIM_FRAME_HEIGHT - 1);
}
} // namespace

// Takes one key per pass for whichever scene is running. The speed keys change both delays and end
// nothing. In the logo scene other keys skip to the panorama, except that a keyboard key in the d
// mode ends the show; in the panorama they end it, with the jump to the title while g stays set.
void opening_handle_key() {
    opening_state &o = opening;
    bool keyboard = false;
    const anim_key key = anim_show_read_key(&keyboard);
    if (key == anim_key::none) return;
    if (key == anim_key::faster || key == anim_key::slower) {
        const int change = key == anim_key::faster ? -1 : 1;
        o.panorama_delay += change;
        o.logo_delay += change;
        return;
    }
    anim_show_options *options = o.options;
    const bool demo = options && options->d;
    if (o.logo_running) {
        o.logo_running = false;
        if (demo && keyboard) {
            o.panorama_cut_off = true;
            o.ended_by_key = true;
            options->g = false;
        }
        return;
    }
    if (!o.panorama_running) return;
    o.panorama_running = false;
    // Tells opening_run to leave out the closing fade. A plain skip of the logo does not set it,
    // since the panorama is still to come.
    o.ended_by_key = true;
    if ((demo && keyboard) || key == anim_key::quit) {
        if (options) options->g = false;
        return;
    }
    if (options && options->g) jump_to_title();
}
