// The AI trial's settings probe, run by the unit tests as a child process per case: the
// strategy set-up and, in a trial, the trial's program start, as one process of the game does
// them. It prints on the standard error stream, after the set-up's own lines:
//   setup <result>
//   <nation> <strategy> <customised> <19 knob values>
//   random <four states in hex>
//   trial <difficulty> <end year> <turn cap> <interval> <watchdog> <seed> <game id>
// and exits 0, or as the program start ends a trial with bad settings.
#include "ai_strategy.h"
#include "trial.h"

#include <cstdio>

int main() {
    std::fprintf(stderr, "setup %d\n", ai_strategy_setup());
    for (int n = 0; n < AI_NATIONS; ++n) {
        std::fprintf(stderr, "%s %s %d", ai_nation_name(n),
                     ai_strategy_table[ai_nation_strategy[n]].name, ai_nation_customised[n]);
        for (int k = 0; k < AI_KNOB_COUNT; ++k)
            std::fprintf(stderr, " %d", static_cast<int>(ai_nation_knobs[n][k]));
        std::fputc('\n', stderr);
    }
    std::fprintf(stderr, "random %08X %08X %08X %08X\n", ai_nation_random[0], ai_nation_random[1],
                 ai_nation_random[2], ai_nation_random[3]);
    if (ai_trial_settings()) {
        const trial_settings_record &s = trial_settings;
        std::fprintf(stderr, "trial %d %d %d %d %d %ld %s\n", s.difficulty, s.end_year, s.turn_cap,
                     s.timeline_every, s.watchdog_seconds, s.seed, s.game_id.c_str());
        trial_program_start();
    }
    return 0;
}
