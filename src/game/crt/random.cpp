// The game's random numbers.
#include "random.h"

#include "crt_data.h"
#include "fixes.h"
#include "glue_crt_number.h"
#include "glue_random.h"
#include "glue_timer.h"
#include "settings.h"

// Numbers are drawn from the run-time generator's single seed, and this record remembers what the
// fix needs between calls. random_seed starts a given sequence. Both reseed entries share one body
// that leaves it again, with a clock seed or with the seed kept here.
random_fix_state_record random_fix_state = {0, 0, {0, 0}};

u16 random_between(u16 lo, u16 hi) {
    const u16 v = call_crt_rand();
    // As v is at most 7FFFh, range x v >> 15 stays below range: for 1 to 36, v = 32767 gives
    // 1179612 >> 15 = 35, and so 36.
    const i32 range = static_cast<i16>(static_cast<u16>(hi - lo + 1));
    const u32 product = static_cast<u32>(range * static_cast<i32>(v));
    cpu.AX = static_cast<u16>((product >> 15) + lo);
    cpu.DX = static_cast<u16>(ds_read32(CRT_RAND_SEED) >> 16);
    return cpu.AX;
}

void random_seed(u16 n) {
    // A seed already held is not replaced, so several random_seed calls in a row still lead back
    // to the first interrupted sequence.
    if (fix_enabled(FIX_RANDOM) && random_fix_state.reseeded && !random_fix_state.saved) {
        random_fix_state.saved_seed[0] = ds_read16(CRT_RAND_SEED);
        random_fix_state.saved_seed[1] = ds_read16(CRT_RAND_SEED + 2);
        random_fix_state.saved = 1;
    }
    call_crt_srand(static_cast<u16>(n & 0x7FFF));
}

namespace {
void reseed() {
    // With the fix on and no seed kept, a later reseed writes nothing and the sequence runs on.
    if (!fix_enabled(FIX_RANDOM) || !random_fix_state.reseeded) {
        random_fix_state.reseeded = 1;
        call_random_seed_from_clock();
    } else if (random_fix_state.saved) {
        ds_write16(CRT_RAND_SEED, random_fix_state.saved_seed[0]);
        ds_write16(CRT_RAND_SEED + 2, random_fix_state.saved_seed[1]);
        random_fix_state.saved = 0;
    }
}
} // namespace

void random_reseed() {
    reseed();
}

void random_reseed_keep_seed() {
    reseed();
}

void random_seed_from_clock() {
    u16 s;
    if (fixed_seed >= 0) {
        s = static_cast<u16>(fixed_seed);
    } else {
        s = static_cast<u16>(call_bios_timer_ticks());
    }
    call_crt_srand(static_cast<u16>(s & 0x7FFF));
}

u16 random_initial_seed() {
    cpu.AX = 0;
    return 0;
}
