// The machine poll, the C poll, the machine clock and the profile counters.
#include "poll.h"

#include "audio.h"
#include "bios.h"
#include "dispatch.h"
#include "host_files.h"
#include "input.h"
#include "ports.h"
#include "present.h"
#include "screen_needs.h"
#include "script.h"
#include "settings.h"
#include "sound_chips.h"
#include "verify.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

double next_timer_tick_ms = 0;
int poll_active = 0;
u32 next_frame_ms = 0;
u32 last_poll_ms = 0;
double virtual_clock_ms = 0;
i32 verify_wait_count = 0;
mouse_event_counters_record mouse_event_counters;
profile_slot_record profile_slot[PROFILE_SLOTS];
const char profile_name_video_present[] = "video_present";

namespace {

bool virtual_clock_on = false;

u32 sdl_ticks() {
    return SDL_GetTicks();
}

// The default BIOS timer period when channel 0 counts from 0 (65536 / 1193182 Hz).
constexpr double DEFAULT_TIMER_PERIOD_MS = 54.92540115422459;
constexpr i32 VERIFY_WAIT_LIMIT = 2000000;

} // namespace

poll_hooks_record poll_hooks = {cpu_interrupt, cpu_far_call,  audio_step,
                                sb_dma_block,  video_present, sdl_ticks};

// ---- clock
// ---------------------------------------------------------------------------------------

u32 machine_clock() {
    if (virtual_clock_on) return static_cast<u32>(virtual_clock_ms);
    return poll_hooks.host_ticks();
}

void machine_clock_use_virtual(bool on) {
    virtual_clock_on = on;
}

bool machine_clock_is_virtual() {
    return virtual_clock_on;
}

bool machine_clock_virtual_wanted() {
    if (std::getenv("KESTU_VCLOCK")) return true;
    const char *trial = std::getenv("KESTU_AI_TRIAL");
    return trial && std::atoi(trial) != 0;
}

void machine_clock_advance(double ms) {
    if (virtual_clock_on) virtual_clock_ms += ms;
}

// ---- profile
// ---------------------------------------------------------------------------------------

namespace {
int profile_state = -1; // unknown until first asked, then 0 off or 1 on
}

bool profile_enabled() {
    if (profile_state < 0) profile_state = std::getenv("KESTU_PROFILE") ? 1 : 0;
    return profile_state == 1;
}

void profile_set_enabled(bool on) {
    profile_state = on ? 1 : 0;
}

unsigned long long profile_now() {
    return SDL_GetPerformanceCounter();
}

void profile_record(const char *name, unsigned long long start) {
    if (!profile_enabled()) return;
    const unsigned long long elapsed = profile_now() - start;
    for (auto &slot : profile_slot) {
        if (slot.name && slot.name != name) continue;
        slot.name = name;
        slot.total += elapsed;
        slot.count += 1;
        return;
    }
}

void profile_report() {
    if (!profile_enabled()) return;
    std::fprintf(stderr, "profile: %-28s %10s %8s %10s\n", "", "total ms", "count", "each ms");
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    for (const auto &slot : profile_slot) {
        if (!slot.name) break;
        const double total_ms = static_cast<double>(slot.total) * 1000.0 / frequency;
        std::fprintf(stderr, "profile: %-28s %10.1f %8llu %10.3f\n", slot.name, total_ms,
                     slot.count, slot.count ? total_ms / static_cast<double>(slot.count) : 0.0);
    }
    std::fprintf(stderr,
                 "files: %llu asked for, %llu names looked up, %llu host opens (%llu of folders)\n",
                 host_file_count.requests, host_file_count.lookups, host_file_count.opens,
                 host_file_count.folder_reads);
}

// ---- the frame step
// --------------------------------------------------------------------------------

namespace {

// Sets the next frame 15 ms after the step, or as long after it as the step took when that was
// 16 ms or more.
void pace_next_frame(u32 t0) {
    const u32 t1 = poll_hooks.host_ticks();
    const u32 elapsed = t1 - t0;
    next_frame_ms = elapsed < 16 ? t1 + 15 : t1 + elapsed;
}

// Whether the frame step is due, with the host clock's reading in t0. An unwatched trial asks
// the host clock only at every 16th call: there the step presents nothing and finds no keys,
// and reading the clock at every C poll cost a trial a twentieth of its time.
// The count is kept inline, the clock's reading out of line.
[[gnu::noinline]] bool frame_step_due_by_clock(u32 *t0) {
    *t0 = poll_hooks.host_ticks();
    return static_cast<i32>(*t0 - next_frame_ms) >= 0;
}
inline bool frame_step_due(u32 *t0) {
    static u32 unwatched_calls = 0;
    static const bool unwatched = video_unwatched_trial();
    if (unwatched && (++unwatched_calls & 15) != 0) return false;
    return frame_step_due_by_clock(t0);
}

void end_if_quit() {
    input_pump_events();
    if (input_quit_requested()) machine_exit(0);
}

// The machine's mouse step: driver position, counters and events, and the game's handler.
void mouse_step() {
    int x = 0, y = 0, buttons = 0;
    input_mouse_state(&x, &y, &buttons);
    u16 events = 0;
    if (x != int33_state.x || y != int33_state.y) {
        mouse_event_counters.motion_x =
            static_cast<i16>(mouse_event_counters.motion_x + 4 * (x - int33_state.x));
        mouse_event_counters.motion_y =
            static_cast<i16>(mouse_event_counters.motion_y + 8 * (y - int33_state.y));
        events |= 1;
    }
    int33_state.x = x;
    int33_state.y = y;
    const int old = int33_state.buttons;
    for (int b = 0; b < 2; ++b) {
        const int bit = 1 << b;
        if ((buttons & bit) && !(old & bit)) {
            mouse_event_counters.press_count[b] += 1;
            mouse_event_counters.press_x[b] = x;
            mouse_event_counters.press_y[b] = y;
            events |= static_cast<u16>(b == 0 ? 2 : 8);
        } else if (!(buttons & bit) && (old & bit)) {
            mouse_event_counters.release_count[b] += 1;
            mouse_event_counters.release_x[b] = x;
            mouse_event_counters.release_y[b] = y;
            events |= static_cast<u16>(b == 0 ? 4 : 16);
        }
    }
    int33_state.buttons = buttons & 3;
    if ((events & int33_state.handler_mask) == 0) return;
    if (int33_state.handler_seg == 0 && int33_state.handler_off == 0) return;
    const register_file saved = cpu;
    cpu.AX = events;
    cpu.BX = static_cast<u16>(buttons);
    cpu.CX = static_cast<u16>(resizable_mode && x > 639 ? 639 : x);
    cpu.DX = static_cast<u16>(resizable_mode && y > 199 ? 199 : y);
    cpu.SI = static_cast<u16>(mouse_event_counters.motion_x);
    cpu.DI = static_cast<u16>(mouse_event_counters.motion_y);
    cpu_push16(0xFFFF);
    cpu_push16(0xFFFF);
    poll_hooks.far_call(int33_state.handler_seg, int33_state.handler_off);
    cpu = saved;
}

void timer_step(u32 now) {
    const double t = now;
    if (t < next_timer_tick_ms) return;
    for (int tick = 0; tick < 4; ++tick) {
        const double period =
            pit_channel0_count ? pit_channel0_count * 1000.0 / 1193182.0 : DEFAULT_TIMER_PERIOD_MS;
        next_timer_tick_ms += period;
        poll_hooks.interrupt(0x08);
        if (t < next_timer_tick_ms) break;
    }
    // A backlog beyond four ticks is dropped, not made up later.
    if (t > next_timer_tick_ms) next_timer_tick_ms = t;
}

void sound_blaster_step(u32 now) {
    if (sb_dsp.block_end_ms == 0 || static_cast<i32>(now - sb_dsp.block_end_ms) < 0) return;
    sb_dsp.block_end_ms = 0;
    sb_dsp.interrupt_pending = 1;
    if (sb_dsp.auto_init && sb_dsp.block_running)
        poll_hooks.dma_block(sb_dsp.block_size);
    else
        sb_dsp.block_running = 0;
    poll_hooks.interrupt(0x0F);
}

} // namespace

namespace {

// A poll while the verifier compares a function: both runs must see the same machine, so no time
// passes; a run that waits too long is not checkable.
[[gnu::noinline]] void poll_while_compared() {
    const i32 old = verify_wait_count++;
    if (old < VERIFY_WAIT_LIMIT) return;
    const char *name = verify_compared_name();
    std::fprintf(stderr,
                 "verify %s: waits for the clock while checked (at %04x:%04x): not "
                 "checkable\n",
                 name ? name : "?", 0, 0);
    machine_exit(1);
}

// The poll's work once the clock has moved on. Out of line, so that the many polls of a waiting
// loop within one millisecond of the clock stay a few instructions each.
[[gnu::noinline]] void poll_work(u32 now) {
    last_poll_ms = now;
    poll_active = 1;

    const bool profiling = profile_enabled();
    u32 t0 = 0;
    if (frame_step_due(&t0)) {
        end_if_quit();
        input_move_keys_to_machine();
        const unsigned long long start = profiling ? profile_now() : 0;
        poll_hooks.present(int33_state.x, int33_state.y);
        if (profiling) profile_record(profile_name_video_present, start);
        pace_next_frame(t0);
    }
    if (script_active()) script_step(now);
    if (cpu.flags.IF) {
        timer_step(now);
        sound_blaster_step(now);
        const unsigned long long audio_start = profiling ? profile_now() : 0;
        poll_hooks.audio_step(now);
        if (profiling) profile_record("audio_step (sound mixing)", audio_start);
        const int key = machine_key_queue_pop();
        if (key >= 0) {
            keyboard_data_latch = static_cast<u8>(key);
            poll_hooks.interrupt(0x09);
        }
        mouse_step();
    }
    poll_active = 0;
}

} // namespace

void machine_poll() {
    cpu.irq_countdown = 2000;
    if (verify_nesting > 0 && !poll_active) {
        poll_while_compared();
        return;
    }
    if (poll_active) return;
    if (virtual_clock_on) virtual_clock_ms += 0.2;
    const u32 now = machine_clock();
    if (now == last_poll_ms) return;
    poll_work(now);
}

void poll_from_c() {
    glue_poll_counter = 32;
    if (poll_active) return;
    u32 t0 = 0;
    if (!frame_step_due(&t0)) return;
    poll_active = 1;
    end_if_quit();
    input_move_keys_to_machine();
    const unsigned long long start = profile_enabled() ? profile_now() : 0;
    int x = 0, y = 0, buttons = 0;
    input_mouse_state(&x, &y, &buttons);
    poll_hooks.present(x, y);
    profile_record("video_present (from C)", start);
    pace_next_frame(t0);
    poll_active = 0;
}
