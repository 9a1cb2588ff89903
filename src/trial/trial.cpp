// AI trial settings and the trial's three steps.
#include "trial.h"

#include "ai_strategy.h"
#include "colony_record.h"
#include "game_header.h"
#include "nation_record.h"
#include "settings.h"
#include "trial_needs.h"
#include "trial_output.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

// Drives an AI trial from its environment variables to its exit. The first call of
// ai_trial_settings fills trial_settings and later calls answer from it, so the three steps can
// open with it and return at once in a normal game. trial_program_start prepares demo mode, the
// strategies and the output folder; trial_game_start puts knobs into the new game and takes the
// first sample. trial_turn_end then updates trial_tally and trial_at_war before it asks
// trial_end_reason, and a reason leads to trial_finish, which writes the files and exits.
trial_settings_record trial_settings;
double trial_start_seconds = 0;

namespace {

double host_seconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the host's time of day is changed. Its zero point is
    // arbitrary, so only the difference of two readings means anything.
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<double>(ms) / 1000.0;
}

constexpr u16 DEMO_BYTE = 0x0828;
constexpr u16 DEMO_WORD = 0x0826;
constexpr u16 LEADER_TRAITS = 0x9566; // three signed bytes per power
constexpr u8 OPTION_AUTOSAVE = 0x04;  // game options byte DS:5383h
constexpr u8 NATION_INDEPENDENT = 0x04;

bool set_and_not_empty(const char *value) {
    return value && value[0] != '\0';
}

// An integer variable: a whole number within low..high, else (unset, empty, not a whole number
// or out of the range) fallback, the setting's default; the start-up check says so.
int integer_setting(const char *name, long low, long high, int fallback) {
    return static_cast<int>(settings_number(std::getenv(name), low, high, fallback));
}

// The powers that own no colony: 4 when there is none at all; 0 before 1600.
int powers_without_colonies(int year) {
    // Without this, powers that have yet to found their first colony would end the trial as
    // no_colonies in its opening turns.
    if (year < 1600) return 0;
    const i16 count = game_header_colony_count();
    if (count <= 0) return 4;
    bool owns[4] = {};
    for (i16 c = 0; c < count; ++c) {
        const u8 p = colony_nation(static_cast<u16>(c));
        if (p < 4) owns[p] = true;
    }
    return static_cast<int>(std::count(owns, owns + 4, false));
}

} // namespace

double (*trial_clock_seconds)() = host_seconds;

u16 ai_trial_settings() {
    trial_settings_record &s = trial_settings;
    // The -1 in requested marks settings not read yet; after the first call a changed variable has
    // no effect until trial_forget.
    if (s.requested >= 0) return static_cast<u16>(s.requested);
    s.requested = settings_switch(std::getenv("KESTU_AI_TRIAL"), 0);
    if (!s.requested) return 0;

    s.difficulty = integer_setting("KESTU_AI_DIFFICULTY", 0, 4, 2);
    s.end_year = integer_setting("KESTU_AI_END_YEAR", 1493, 1850, 1700);
    // This must follow the reading of KESTU_AI_END_YEAR, which it overrides.
    if (settings_switch(std::getenv("KESTU_AI_FULL"), 0)) s.end_year = 1850;
    s.turn_cap = integer_setting("KESTU_AI_TURNS", 0, 100000, 0);
    s.timeline_every = integer_setting("KESTU_AI_TIMELINE_EVERY", 1, 1000, 10);
    s.watchdog_seconds = integer_setting("KESTU_AI_WATCHDOG", 5, 100000, 120);
    // The seed keeps the low 32 bits, read as signed: 4294967295 becomes -1 and 4294967296 becomes
    // 0.
    if (const char *seed = std::getenv("KESTU_SEED"); settings_seed_given(seed))
        s.seed = static_cast<i32>(
            static_cast<u32>(static_cast<unsigned long long>(ai_strategy_parse_integer(seed))));
    const char *out = std::getenv("KESTU_AI_OUT");
    if (set_and_not_empty(out)) {
        s.out = out;
        s.out_named = true;
    } else {
        s.out_empty = out != nullptr;
    }
    const char *id = std::getenv("KESTU_AI_GAME_ID");
    if (set_and_not_empty(id)) {
        s.game_id.assign(id, std::min<std::size_t>(std::char_traits<char>::length(id), 127));
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "seed%ld", s.seed);
        s.game_id = text;
    }
    return 1;
}

void trial_program_start() {
    if (!ai_trial_settings()) return;
    trial_start_seconds = trial_clock_seconds();
    // Earlier results go before the steps that can exit, so a start that fails leaves no old files
    // to be taken for this run's.
    trial_outputs_remove();
    ds_write8(DEMO_BYTE, 1);
    ds_write16(DEMO_WORD, 1);
    if (ai_strategy_setup() == -1) {
        std::fputs("trial: bad strategy settings\n", stderr);
        machine_exit(2);
    }
    // A folder that cannot take the results fails now, not after the whole game.
    if (trial_output_folder_check() != 0) machine_exit(TRIAL_EXIT_OUTPUT_FAILED);
    ai_trial_settings_json();
}

void trial_game_start() {
    if (!ai_trial_settings()) return;
    // ai_knob_value gives a power's own values only while its controller byte is not 0, so the
    // fragment is built again now that the powers are computer players.
    ai_trial_settings_json();
    game_header_set_game_options(game_header_game_options() & ~OPTION_AUTOSAVE);
    for (int n = 0; n < 4; ++n) {
        // A negative turn means not independent yet; trial_turn_end records the first turn and
        // year over it.
        trial_tally[n].independence_turn = -1;
        trial_tally[n].independence_year = -1;
        if (!ai_strategy_applies(n)) continue;
        // Knobs 0 to 2 are also the offsets of a power's three trait bytes: militarism (2) of
        // power 2 goes to 9566h + 6 + 2 = 956Eh. A knob at -99 leaves the game's trait alone.
        for (int k = AI_KNOB_AGGRESSION; k <= AI_KNOB_MILITARISM; ++k) {
            const i32 value = ai_nation_knobs[n][k];
            if (value != AI_KNOB_GAME_VALUE)
                ds_write8(static_cast<u16>(LEADER_TRAITS + 3 * n + k), static_cast<u8>(value));
        }
        if (const ai_nation_hook hook = ai_strategy_table[ai_nation_strategy[n]].turn_start)
            hook(n);
    }
    const trial_settings_record &s = trial_settings;
    const bool capped = s.turn_cap > 0;
    std::fprintf(stderr, "trial: %s: seed %ld, difficulty %d, to %s %d, the player's nation %s\n",
                 settings_shown(s.game_id).c_str(), s.seed, s.difficulty, capped ? "turn" : "year",
                 capped ? s.turn_cap : s.end_year,
                 ai_nation_name(static_cast<u16>(game_header_human_nation())));
    for (int n = 0; n < 4; ++n)
        std::fprintf(stderr, "trial: %s plays %s\n", ai_nation_name(n),
                     ai_strategy_table[ai_nation_strategy[n]].name);
    trial_timeline_sample();
}

const char *trial_end_reason(int turn, int year, int independent) {
    const trial_settings_record &s = trial_settings;
    const int without = powers_without_colonies(year);
    // The first match wins, and a turn cap replaces the year test: with a cap of 50, end_year is
    // not looked at.
    if (s.turn_cap > 0 && turn >= s.turn_cap) return "turn_cap";
    if (s.turn_cap <= 0 && year >= s.end_year) return s.end_year >= 1850 ? "year_1850" : "end_year";
    if (independent > 0 && independent + without >= 4) return "all_independent";
    if (without >= 4) return "no_colonies";
    return nullptr;
}

void trial_turn_end() {
    if (!ai_trial_settings()) return;
    const int turn = game_header_turn();
    const int year = game_header_year();

    // Wars are counted when they start, for each side that is at war.
    for (u16 i = 0; i < 4; ++i) {
        for (u16 j = 0; j < 4; ++j) {
            if (i == j) continue;
            // War is bit 20h set with bit 40h clear. Comparing with the last turn's value counts a
            // war once, however long it lasts.
            const u8 at_war = (nation_relation_field(i, j) & 0x60) == 0x20;
            if (at_war && !trial_at_war[i][j]) ++trial_tally[i].wars_started;
            trial_at_war[i][j] = at_war;
        }
    }

    // This runs before the flags are read, so a power that breaks away now is recorded under this
    // same turn.
    trial_needs.nation_rivals_break_away();

    int independent = 0;
    for (u16 n = 0; n < 4; ++n) {
        if (!(nation_flags(n) & NATION_INDEPENDENT)) continue;
        ++independent;
        if (trial_tally[n].independence_turn < 0) {
            trial_tally[n].independence_turn = turn;
            trial_tally[n].independence_year = year;
            std::fprintf(stderr, "trial: %s granted independence in %d\n", ai_nation_name(n), year);
        }
    }

    if (turn % trial_settings.timeline_every == 0) trial_timeline_sample();

    if (turn % 20 == 0) {
        std::fprintf(stderr, "trial: turn %d, %d, %.0f s", turn, year,
                     trial_clock_seconds() - trial_start_seconds);
        // Figures are added only if this turn was sampled: with a sample every 7 turns, turn 20
        // prints just turn, year and time.
        if (!trial_timeline.empty() && trial_timeline.back().turn == turn) {
            const trial_sample &sample = trial_timeline.back();
            for (int n = 0; n < 4; ++n)
                std::fprintf(stderr, "; %s %d col %d pop %ld gold", ai_nation_name(n),
                             static_cast<int>(sample.nations[n][0]),
                             static_cast<int>(sample.nations[n][1]),
                             static_cast<long>(sample.nations[n][5]));
        }
        std::fputc('\n', stderr);
    }

    if (const char *reason = trial_end_reason(turn, year, independent)) trial_finish(reason);
}

void trial_forget() {
    trial_settings = trial_settings_record{};
    trial_start_seconds = 0;
    trial_output_forget();
    ai_strategy_forget();
}
