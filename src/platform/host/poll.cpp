// The machine poll, the C poll, the machine clock and the profile counters.
#include "poll.h"

#include "audio.h"
#include "bios.h"
#include "dispatch.h"
#include "dos.h"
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

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double next_timer_tick_ms = 0;
int poll_active = 0;
bool machine_audio_owed = false;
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

bool unwatched_and_unheard() {
    return video_unwatched_trial() && audio_steps_can_wait();
}

// Interrupts and mouse handler calls delivered by the polls: a wait for an interrupt's change
// ends after the poll that moved it.
u32 poll_deliveries = 0;
// How far owed audio steps may run past the last step made: made as one, they stay well short of
// audio_step's backlog of a second.
constexpr u32 AUDIO_OWED_MS_LIMIT = 500;

// The default BIOS timer period when channel 0 counts from 0 (65536 / 1193182 Hz).
constexpr double DEFAULT_TIMER_PERIOD_MS = 54.92540115422459;
constexpr i32 VERIFY_WAIT_LIMIT = 2000000;

} // namespace

poll_hooks_record poll_hooks = {cpu_interrupt, cpu_far_call, audio_step,           sb_dma_block,
                                video_present, sdl_ticks,    unwatched_and_unheard};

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
    return settings_switch(std::getenv("KESTU_AI_TRIAL"), 0) != 0;
}

void machine_clock_advance(double ms) {
    if (virtual_clock_on) virtual_clock_ms += ms;
}

double machine_clock_sum_to(double clock, u32 ms) {
    // Within one binade [2^b, 2^(b+1)), b >= 0, every double is a multiple of u = 2^(b-52), and
    // the double 0.2 (significand 1999999999999Ah, ending in binary 1010) lies between two
    // multiples of u, nearer to one of them, R u: no tie, as a tie would need its bits below u's
    // to be a one and zeros. So each rounded sum that stays below 2^(b+1) adds exactly R u, and n
    // of them add n R u, worked out in whole units of u. Anywhere else the sums are made one by
    // one.
    if (clock >= 1.0 && clock < 4294967296.0 && static_cast<u32>(clock) < ms) {
        int exponent = 0;
        std::frexp(clock, &exponent);
        const int b = exponent - 1;
        const std::uint64_t binade_end = std::uint64_t{1} << 53; // 2^(b+1) in units of u
        if (static_cast<std::uint64_t>(ms) < (std::uint64_t{1} << (b + 1))) {
            const double unit = std::ldexp(1.0, b - 52);
            const auto units = static_cast<std::uint64_t>(clock / unit); // exact
            const auto step = static_cast<std::uint64_t>(std::llround(0.2 / unit));
            const std::uint64_t target = static_cast<std::uint64_t>(ms) << (52 - b);
            const std::uint64_t sums = (target - units + step - 1) / step;
            const std::uint64_t end = units + sums * step;
            if (end < binade_end) return static_cast<double>(end) * unit;
        }
    }
    while (static_cast<u32>(clock) < ms) clock += 0.2;
    return clock;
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
                 "files: %llu asked for, %llu names looked up, %llu host opens (%llu of folders), "
                 "%llu folder checks, %llu failing opens\n",
                 host_file_count.requests, host_file_count.lookups, host_file_count.opens,
                 host_file_count.folder_reads, host_file_count.folder_checks,
                 host_file_count.failed_opens);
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
// the host clock only at every 256th call (a machine poll's, at each millisecond of the virtual
// clock): there the step presents nothing and finds no keys, and reading the clock at every
// poll cost a trial a twentieth of its time.
// The count is kept inline, the clock's reading out of line.
[[gnu::noinline]] bool frame_step_due_by_clock(u32 *t0) {
    *t0 = poll_hooks.host_ticks();
    return static_cast<i32>(*t0 - next_frame_ms) >= 0;
}
int frame_steps_by_count = -1; // unknown until first asked, then 0 or 1 (an unwatched trial)
u32 frame_step_calls = 0;
inline bool frame_steps_counted() {
    if (frame_steps_by_count < 0) frame_steps_by_count = video_unwatched_trial() ? 1 : 0;
    return frame_steps_by_count != 0;
}
inline bool frame_step_due(u32 *t0) {
    if (frame_steps_counted() && (++frame_step_calls & 255) != 0) return false;
    return frame_step_due_by_clock(t0);
}

// A quit waits while the emulated DOS is in the middle of a save (dos_quit_must_wait) and while
// a trial writes its files (trial_quit_must_wait): a later poll, or the trial's end, acts on it.
void end_if_quit() {
    input_pump_events();
    if (input_quit_requested() && !dos_quit_must_wait() && !trial_quit_must_wait())
        machine_exit(trial_stopped());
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
    ++poll_deliveries;
    poll_hooks.far_call(int33_state.handler_seg, int33_state.handler_off);
    cpu = saved;
}

// The timer's period in ms for channel 0's count, worked out again only when the count changes.
double timer_period_ms() {
    static u16 count = 0;
    static double period = DEFAULT_TIMER_PERIOD_MS;
    if (pit_channel0_count != count) {
        count = pit_channel0_count;
        period = count ? count * 1000.0 / 1193182.0 : DEFAULT_TIMER_PERIOD_MS;
    }
    return period;
}

void timer_step(u32 now) {
    const double t = now;
    if (t < next_timer_tick_ms) return;
    for (int tick = 0; tick < 4; ++tick) {
        next_timer_tick_ms += timer_period_ms();
        ++poll_deliveries;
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
    ++poll_deliveries;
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

// The frame step, due with the host clock's reading in t0: host events, keys into the machine,
// the present.
void frame_step(u32 t0, bool profiling) {
    end_if_quit();
    input_move_keys_to_machine();
    const unsigned long long start = profiling ? profile_now() : 0;
    poll_hooks.present(int33_state.x, int33_state.y);
    if (profiling) profile_record(profile_name_video_present, start);
    pace_next_frame(t0);
}

// The poll's work once the clock has moved on. Out of line, so that the many polls of a waiting
// loop within one millisecond of the clock stay a few instructions each.
[[gnu::noinline]] void poll_work(u32 now) {
    last_poll_ms = now;
    poll_active = 1;

    const bool profiling = profile_enabled();
    u32 t0 = 0;
    if (frame_step_due(&t0)) frame_step(t0, profiling);
    if (script_active()) script_step(now);
    if (cpu.flags.IF) {
        machine_audio_settle(); // what a wait still owes comes first
        timer_step(now);
        sound_blaster_step(now);
        const unsigned long long audio_start = profiling ? profile_now() : 0;
        poll_hooks.audio_step(now);
        if (profiling) profile_record("audio_step (sound mixing)", audio_start);
        const int key = machine_key_queue_pop();
        if (key >= 0) {
            keyboard_data_latch = static_cast<u8>(key);
            ++poll_deliveries;
            poll_hooks.interrupt(0x09);
        }
        mouse_step();
    }
    poll_active = 0;
}

// What the mouse step read and left when it last called no handler: while all of it stands, the
// next step finds the mouse where it was and does nothing. (Its reading of the mouse is the host's
// position scaled to the driver's range; only a script and wide mode's redirections take it
// elsewhere.) It is the host's x, y and buttons and the driver's x, y, buttons and range, kept as
// they lie at the start of their records, so that the poll after each delivery compares them as
// two blocks.
constexpr std::size_t HOST_MOUSE_READ = offsetof(host_mouse_record, buttons) + sizeof(i32);
constexpr std::size_t DRIVER_MOUSE_READ = offsetof(int33_state_record, max_y) + sizeof(i32);
static_assert(offsetof(host_mouse_record, x) == 0 && offsetof(host_mouse_record, y) == 4 &&
              HOST_MOUSE_READ == 12);
static_assert(offsetof(int33_state_record, x) == 0 && offsetof(int33_state_record, y) == 4 &&
              offsetof(int33_state_record, buttons) == 8 &&
              offsetof(int33_state_record, min_x) == 12 &&
              offsetof(int33_state_record, max_x) == 16 &&
              offsetof(int33_state_record, min_y) == 20 && DRIVER_MOUSE_READ == 28);
struct mouse_step_record {
    bool valid;
    unsigned char host[HOST_MOUSE_READ];
    unsigned char driver[DRIVER_MOUSE_READ];
};
mouse_step_record mouse_left;

bool mouse_not_redirected() {
    return !wide_mode_is_on() || wide_redirection_count() == 0;
}

void mouse_step_remembered() {
    const u32 deliveries = poll_deliveries;
    mouse_step();
    mouse_left.valid = poll_deliveries == deliveries && mouse_not_redirected();
    std::memcpy(mouse_left.host, &host_mouse, HOST_MOUSE_READ);
    std::memcpy(mouse_left.driver, &int33_state, DRIVER_MOUSE_READ);
}

bool mouse_step_does_nothing() {
    return mouse_left.valid && std::memcmp(mouse_left.host, &host_mouse, HOST_MOUSE_READ) == 0 &&
           std::memcmp(mouse_left.driver, &int33_state, DRIVER_MOUSE_READ) == 0 &&
           mouse_not_redirected();
}

// The audio steps of a wait in which nobody hears anything: each is owed until something may look
// at the sound (machine_audio_settle) or the wait ends, and the owed ones are made as one step to
// the last of them. (Whether any is owed is machine_audio_owed.)
struct owed_audio_record {
    u32 owed_ms;    // the last millisecond owed
    u32 stepped_ms; // the last millisecond stepped
    bool stepped;   // whether the wait has made a step yet
};
owed_audio_record owed_audio;

void audio_pay(owed_audio_record *a) {
    if (!machine_audio_owed) return;
    machine_audio_owed = false;
    poll_hooks.audio_step(a->owed_ms);
    a->stepped_ms = a->owed_ms;
}

// The wait's first step is made at once, as a lone step may drop a backlog; later ones may wait
// while they stay within half a second of the last one made.
void audio_owe(owed_audio_record *a, u32 now) {
    if (a->stepped && now - a->stepped_ms < AUDIO_OWED_MS_LIMIT) {
        machine_audio_owed = true;
        a->owed_ms = now;
        return;
    }
    audio_pay(a);
    poll_hooks.audio_step(now);
    a->stepped = true;
    a->stepped_ms = now;
}

// How many of a wait's milliseconds after last would do nothing but count the frame step and owe
// the audio step: the polls up to the next frame step by the count, timer tick, Sound Blaster
// block end or audio step made (keys waiting and a mouse step not known to do nothing are due at
// once). What else a poll reads is moved only by its deliveries and the frame step. Asked only
// where the next timer tick is two milliseconds away or more.
constexpr u32 QUIET_MS_LIMIT = 1u << 20;
[[gnu::noinline]] u32 quiet_ms(u32 last, bool mouse_settled) {
    if (!frame_steps_counted()) return 0;
    u32 due = 256 - (frame_step_calls & 255); // the polls from last + 1 to the next frame step
    if (cpu.flags.IF) {
        if (!owed_audio.stepped || machine_key_queue.read != machine_key_queue.write ||
            !mouse_settled)
            return 0;
        const double tick = std::ceil(next_timer_tick_ms) - static_cast<double>(last);
        if (tick < static_cast<double>(due)) due = static_cast<u32>(tick);
        if (sb_dsp.block_end_ms != 0) {
            const i32 block = static_cast<i32>(sb_dsp.block_end_ms - last);
            if (block <= 1) return 0;
            if (static_cast<u32>(block) < due) due = static_cast<u32>(block);
        }
        const u32 since_step = last - owed_audio.stepped_ms;
        if (since_step + 1 >= AUDIO_OWED_MS_LIMIT) return 0;
        if (AUDIO_OWED_MS_LIMIT - since_step < due) due = AUDIO_OWED_MS_LIMIT - since_step;
    }
    return due - 1 < QUIET_MS_LIMIT ? due - 1 : QUIET_MS_LIMIT;
}

// The clock's sums over quiet milliseconds after last: one by one over a few, at once over more.
constexpr u32 SUMS_AT_ONCE_MS = 32;
double clock_after_quiet(double clock, u32 last, u32 quiet) {
    if (quiet >= SUMS_AT_ONCE_MS) return machine_clock_sum_to(clock, last + quiet);
    const u32 to = last + quiet;
    while (static_cast<u32>(clock) < to) clock += 0.2;
    return clock;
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

void machine_poll_while_waiting(bool (*waiting)(void *context), void *context) {
    machine_audio_settle(); // what a wait still owes comes first
    if (!virtual_clock_on || poll_active || verify_nesting > 0 || cpu.irq_countdown > 2000 ||
        !poll_hooks.unseen || !poll_hooks.unseen() || script_active()) {
        while (waiting(context)) machine_poll_now();
        return;
    }
    if (!waiting(context)) return;
    owed_audio = {0, 0, false};
    // Whether the mouse step has been found to do nothing, or has run without calling the
    // handler, since the last frame step: until the next frame step or delivery nothing changes
    // what it reads. (A delivering poll looks at the mouse after its deliveries.)
    bool mouse_settled = false;
    double clock = virtual_clock_ms;
    u32 last = last_poll_ms;
    for (;;) {
        // The milliseconds in which nothing is due pass at once, with the clock's sums and what
        // their polls leave: the frame step's count, the audio steps owed.
        const u32 quiet = (!cpu.flags.IF || next_timer_tick_ms > static_cast<double>(last) + 2.0) &&
                                  static_cast<u32>(clock) == last
                              ? quiet_ms(last, mouse_settled)
                              : 0;
        if (quiet > 0) {
            clock = clock_after_quiet(clock, last, quiet);
            last += quiet;
            frame_step_calls += quiet;
            if (cpu.flags.IF) {
                machine_audio_owed = true;
                owed_audio.owed_ms = last;
            }
        }
        // The machine poll's clock steps up to the next millisecond, the same sums one by one.
        u32 now = 0;
        do {
            clock += 0.2;
            now = static_cast<u32>(clock);
        } while (now == last);
        virtual_clock_ms = clock;
        cpu.irq_countdown = 2000;
        // Its work, in its order, with the audio step owed.
        last_poll_ms = now;
        poll_active = 1;
        const u32 deliveries = poll_deliveries;
        u32 t0 = 0;
        if (frame_step_due(&t0)) {
            frame_step(t0, profile_enabled());
            mouse_settled = false;
        }
        if (cpu.flags.IF) {
            // The game's timer interrupt may look at the sound (through a port or the sound
            // driver) or not: those settle what is owed. The rarer deliveries find it settled.
            timer_step(now);
            if (sb_dsp.block_end_ms != 0 && static_cast<i32>(now - sb_dsp.block_end_ms) >= 0) {
                audio_pay(&owed_audio);
                sound_blaster_step(now);
            }
            audio_owe(&owed_audio, now);
            if (machine_key_queue.read != machine_key_queue.write) {
                audio_pay(&owed_audio);
                keyboard_data_latch = static_cast<u8>(machine_key_queue_pop());
                ++poll_deliveries;
                poll_hooks.interrupt(0x09);
            }
            if (!mouse_settled || poll_deliveries != deliveries) {
                if (!mouse_step_does_nothing()) {
                    audio_pay(&owed_audio);
                    mouse_step_remembered();
                }
                mouse_settled = mouse_left.valid;
            }
        }
        poll_active = 0;
        if (poll_deliveries != deliveries && !waiting(context)) break;
        // A delivery may have moved either.
        clock = virtual_clock_ms;
        last = last_poll_ms;
    }
    audio_pay(&owed_audio);
}

void machine_poll_count_frame_steps(bool on) {
    frame_steps_by_count = on ? 1 : 0;
    frame_step_calls = 0;
}

void machine_audio_settle_owed() {
    audio_pay(&owed_audio);
}

void poll_from_c() {
    // An unwatched trial's C poll only paces the frame step, which presents nothing there and
    // finds no keys: it comes at every 512th passage and asks the host clock each time.
    static const bool unwatched = video_unwatched_trial();
    glue_poll_counter = unwatched ? 512 : 32;
    if (poll_active) return;
    u32 t0 = 0;
    if (!(unwatched ? frame_step_due_by_clock(&t0) : frame_step_due(&t0))) return;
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
