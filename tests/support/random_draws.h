// The game's random generator seen from a test: the draws random_between makes from a seed, so a
// test can pick a seed whose draws lead where it wants.
#pragma once

#include "machine.h"

struct random_draws {
    u32 seed;
    u16 next(u16 lo, u16 hi) {
        seed = seed * 214013u + 2531011u;
        const u16 v = static_cast<u16>((seed >> 16) & 0x7FFF);
        return static_cast<u16>(((static_cast<u32>(hi - lo + 1) * v) >> 15) + lo);
    }
};
