// Time: the machine clock, the machine poll, the C poll and the profile counters.
#pragma once

#include "machine.h"

// The emulated machine's millisecond clock: the host's tick count, or the integer part of the
// virtual clock.
u32 machine_clock();
// Turns the virtual clock on (KESTU_VCLOCK, AI trials).
void machine_clock_use_virtual(bool on);
// Whether the boot wants the virtual clock: KESTU_VCLOCK set, or KESTU_AI_TRIAL a number other
// than 0.
bool machine_clock_virtual_wanted();
bool machine_clock_is_virtual();
// Moves the virtual clock on by ms (the waits of other modules); nothing on the host clock.
void machine_clock_advance(double ms);
// The clock after the machine poll's sums of 0.2 ms, made one by one, until its whole
// milliseconds reach ms (the clock itself where they do already): the same double, worked out
// at once where it can be.
double machine_clock_sum_to(double clock, u32 ms);
// The machine poll (timer, keys, mouse, sound, script, frame step).
void machine_poll();
// Counts irq_countdown down once and polls when it was 1 or less before; for the waiting loops
// of C bodies.
inline void machine_poll_count() {
    if (cpu.irq_countdown-- <= 1) machine_poll();
}
// The step of a loop that only waits for the clock (or another value that only a poll changes):
// the poll runs at once instead of after the countdown, since no pass before it could end the
// wait. The machine goes through the same polls as with machine_poll_count, in far fewer passes.
// (A countdown beyond the poll's own 2000 is a test's way of keeping polls out: it is left.)
inline void machine_poll_now() {
    if (cpu.irq_countdown <= 2000) cpu.irq_countdown = 1;
    machine_poll_count();
}
// A loop that polls while waiting(context) gives true and reads nothing else: the same as
// `while (waiting(context)) machine_poll_now();` for the machine. waiting must read only what the
// interrupts change (the timer interrupt's count, a clock that the timer interrupt moves) and
// leave the same registers and memory at every call while that stays, and read nothing of the
// sound. Where nobody watches or hears (poll_hooks.unseen), it is asked only after the polls that
// delivered an interrupt or called the mouse handler: the other polls cannot change its answer.
// Their milliseconds cost a few instructions each; a mouse step that would find the mouse where
// it was is left out; the audio steps are owed and made as one where something may look at the
// sound (machine_audio_settle), before the rarer deliveries and at the end.
void machine_poll_while_waiting(bool (*waiting)(void *context), void *context);
// The same with a callable: `machine_poll_while([&] { return clock() < end; });`.
template <typename F> void machine_poll_while(F waiting) {
    machine_poll_while_waiting([](void *f) -> bool { return (*static_cast<F *>(f))(); }, &waiting);
}
// Whether a wait owes audio steps: only inside machine_poll_while_waiting, while its interrupts
// run.
extern bool machine_audio_owed;
void machine_audio_settle_owed();
// Makes the audio steps owed, if any: the first thing of every way in which an interrupt's code
// reaches the sound (the ports but the VGA's, the sound driver's entries), so that it finds the
// sound as the steps at every millisecond would have left it.
inline void machine_audio_settle() {
    if (machine_audio_owed) machine_audio_settle_owed();
}
// Whether the machine poll asks the host clock for the frame step only at every 256th poll, as
// in an unwatched trial (where it is set from), or at every poll; tests set it.
void machine_poll_count_frame_steps(bool on);
// The C poll, run by the glue every 33 passages (513 in an unwatched trial): events, keys and the
// frame, nothing else.
void poll_from_c();
// When the next timer interrupt is due (ms of the machine clock).
extern double next_timer_tick_ms;
// One re-entry flag for both polls.
extern int poll_active;
// The host tick count at which the next frame step is due (shared by both polls).
extern u32 next_frame_ms;
// The clock value at which the machine poll last did its work.
extern u32 last_poll_ms;
// The virtual clock in ms, from 0.
extern double virtual_clock_ms;
// Polls counted while the verifier compares a function; the verifier resets it to 0.
extern i32 verify_wait_count;

// The emulated mouse driver's event counters, moved by the machine poll's mouse step and read
// (and cleared) by int 33h functions 05h, 06h and 0Bh. Index 0 left button, 1 right.
struct mouse_event_counters_record {
    i32 press_count[2], press_x[2], press_y[2];
    i32 release_count[2], release_x[2], release_y[2];
    i16 motion_x, motion_y; // mickeys, wrapping
};
extern mouse_event_counters_record mouse_event_counters;

// What the polls call out to; tests replace single entries. The defaults are cpu_interrupt,
// cpu_far_call, audio_step, sb_dma_block, video_present, SDL_GetTicks and, for unseen, an
// unwatched AI trial whose audio steps can wait (audio_steps_can_wait). A null unseen: never.
struct poll_hooks_record {
    void (*interrupt)(u8 n);
    void (*far_call)(u16 segment, u16 offset);
    void (*audio_step)(u32 now_ms);
    u32 (*dma_block)(u32 size);
    void (*present)(int x, int y);
    u32 (*host_ticks)();
    bool (*unseen)();
};
extern poll_hooks_record poll_hooks;

// ---- profile counters (KESTU_PROFILE) ----
constexpr int PROFILE_SLOTS = 48;
struct profile_slot_record {
    const char *name; // compared by pointer
    unsigned long long total;
    unsigned long long count;
};
extern profile_slot_record profile_slot[PROFILE_SLOTS];
// The name the machine poll and the timed present record the present under.
extern const char profile_name_video_present[];
// Whether KESTU_PROFILE is set (read once).
bool profile_enabled();
// Overrides KESTU_PROFILE (tests).
void profile_set_enabled(bool on);
// The performance counter now.
unsigned long long profile_now();
// Adds now minus start and one call to the slot of name (a constant string).
void profile_record(const char *name, unsigned long long start);
// The report at exit, on the standard error stream.
void profile_report();
