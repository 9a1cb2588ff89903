// The game's random numbers around the run-time's generator (crt_rand: seed x 214013 + 2531011,
// drawn value (seed >> 16) AND 7FFFh; the seed is the u32 at DS:28EEh): a number in a range,
// seeding with a given number, reseeding from the clock or from KESTU_SEED, and the "random" fix
// under which a reseed after random_seed returns to the interrupted sequence.
#pragma once

#include "machine.h"

// The "random" fix's host-side state, process-wide (not part of the DOS memory).
struct random_fix_state_record {
    int reseeded;      // set by the first random_reseed
    int saved;         // a seed is held in saved_seed
    u16 saved_seed[2]; // low and high word
};
extern random_fix_state_record random_fix_state; // not a game function

// A number from lo to hi; DX = the new seed's high word.
u16 random_between(u16 lo, u16 hi);
// Seeds with n AND 7FFFh (the fix first keeps the seed it replaces).
void random_seed(u16 n);
// Reseeds from the clock (fix off, or the first time) or restores the kept seed (fix on).
void random_reseed();
// random_reseed's body behind the call wrapper the game's C functions use.
void random_reseed_keep_seed();
// Seeds from fixed_seed when set, else from the BIOS tick count.
void random_seed_from_clock();
// AX = 0.
u16 random_initial_seed();
