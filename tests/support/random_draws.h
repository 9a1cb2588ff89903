// The game's random generator seen from a test: the draws random_between makes from a seed, so a
// test can pick a seed whose draws lead where it wants; or random_between answered from a list.
#pragma once

#include "call_recorder.h"
#include "machine.h"

#include <deque>
#include <utility>
#include <vector>

struct random_draws {
    u32 seed;
    u16 next(u16 lo, u16 hi) {
        seed = seed * 214013u + 2531011u;
        const u16 v = static_cast<u16>((seed >> 16) & 0x7FFF);
        return static_cast<u16>(((static_cast<u32>(hi - lo + 1) * v) >> 15) + lo);
    }
};

// random_between answered from a list: each draw takes the next answer, or the range's low end
// when the list is empty; the ranges asked for are noted.
//   scripted_draws random;  random.install(fakes);  random.draws = {5, 0};  ... random.drawn
struct scripted_draws {
    std::deque<u16> draws;
    std::vector<std::pair<u16, u16>> drawn;
    void install(kestu_test::call_recorder &fakes) {
        fakes.take("random_between", 2, [this](const std::vector<u16> &a) -> u32 {
            drawn.emplace_back(a[0], a[1]);
            if (draws.empty()) return a[0];
            const u16 v = draws.front();
            draws.pop_front();
            return v;
        });
    }
};
