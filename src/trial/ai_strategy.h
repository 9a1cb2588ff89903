// AI strategies and knobs: a layer of the system's own around the game's computer players. Each
// European power can have one of four named strategies and its own values of 19 numeric knobs,
// chosen with KESTU_AI_STRATEGY and KESTU_AI_KNOBS. The game's AI code reads the knobs through
// ai_knob_value and asks ai_strategy_decide at fixed decision points; with neither variable set
// and no AI trial, both give the game's own values.
//
// Host code: no DOS entry, never run as x86 code. A game function that reads a knob or asks a
// decision for a power whose settings apply is waived by the verifier (its x86 code knows no
// knobs, so the two sides could not agree).
#pragma once

#include "machine.h"

#include <array>
#include <cstddef>

constexpr int AI_NATIONS = 4;
constexpr int AI_KNOB_COUNT = 19;
// A knob default of -99: the game's own value, the knob is not applied.
constexpr i32 AI_KNOB_GAME_VALUE = -99;

enum ai_knob_number : int {
    AI_KNOB_AGGRESSION = 0,
    AI_KNOB_EXPANSION = 1,
    AI_KNOB_MILITARISM = 2,
    AI_KNOB_SETTLE_RATE = 3,
    AI_KNOB_COLONY_SPACING = 4,
    AI_KNOB_SETTLE_PRIORITY = 5,
    AI_KNOB_ATTACK_PRIORITY = 6,
    AI_KNOB_CAPTURE_PRIORITY = 7,
    AI_KNOB_DEFEND_PRIORITY = 8,
    AI_KNOB_NAVAL_PRIORITY = 9,
    AI_KNOB_NATIVE_ALARM = 10,
    AI_KNOB_NATIVE_AGGRESSION = 11,
    AI_KNOB_MISSIONARIES = 12,
    AI_KNOB_MILITARY_PURCHASES = 13,
    AI_KNOB_SHIP_PURCHASES = 14,
    AI_KNOB_TRADE_FOCUS = 15,
    AI_KNOB_COLONY_DEFENDERS = 16,
    AI_KNOB_BUILD_DEFENSES = 17,
    AI_KNOB_TAX_TOLERANCE = 18,
};

// The decision points of the AI code (the a and b of each in ai_strategy.cpp's table).
enum ai_decision : int {
    AI_DECIDE_EXPANSION_SCORE = 0,
    AI_DECIDE_SITE_MODIFIER = 1,
    AI_DECIDE_GOAL_PRIORITY = 2,
    AI_DECIDE_ARM_IN_EUROPE = 3,
    AI_DECIDE_SHIP_PURCHASE = 4,
    AI_DECIDE_RECRUIT = 5,
    AI_DECIDE_BUILD_CHOICE = 6,
    AI_DECIDE_DEFENDERS = 7,
    AI_DECIDE_WANTS_WAR = 8,
    AI_DECIDE_TAX_RISE = 9,
    AI_DECIDE_TRIBE_ENEMY = 10,
};

struct ai_knob {
    const char *name;
    i32 default_value;
    i32 minimum;
    i32 maximum;
    const char *description;
    bool percentage; // a value above 0 and below 10 written with "." is a factor of 100
};
extern const std::array<ai_knob, AI_KNOB_COUNT> ai_knob_table;

struct ai_knob_override {
    u32 knob; // 19 or more ends a list
    i32 value;
};
using ai_nation_hook = void (*)(int power);
using ai_decision_hook = int (*)(int power, int decision, int default_answer, int a, int b);

struct ai_strategy {
    const char *name;
    const char *description;
    const ai_knob_override *overrides; // null: none
    ai_nation_hook turn_start;         // null: none
    ai_nation_hook turn_end;
    ai_decision_hook decide;
};
constexpr int AI_STRATEGY_COUNT = 4;
constexpr int AI_STRATEGY_BASELINE = 0;
extern const std::array<ai_strategy, AI_STRATEGY_COUNT> ai_strategy_table;

// The per-power settings, set once by ai_strategy_setup and never changed afterwards.
extern int ai_nation_strategy[AI_NATIONS];             // index into ai_strategy_table
extern i32 ai_nation_knobs[AI_NATIONS][AI_KNOB_COUNT]; // each power's 19 values
extern u8 ai_nation_customised[AI_NATIONS];            // strategy or a value not the default
extern u8 ai_strategies_active;                        // a trial or either variable set
extern u32 ai_nation_random[AI_NATIONS];               // xorshift states

// Runs the set-up once (later calls do nothing); -1 when an item of KESTU_AI_STRATEGY or
// KESTU_AI_KNOBS was rejected, else 0.
int ai_strategy_setup();
// The value of knob 0-18 for a power, or the table default when its settings do not apply
// (-99 for a knob number outside 0-18).
i32 ai_knob_value(int power, int knob);
// The strategy's decision hook's answer, else default_answer.
int ai_strategy_decide(int power, int decision, int default_answer, int a, int b);
// Tests: when set, asked in place of the strategy's own hook (under the same conditions), so
// that a test sees what each decision point hands on. Null outside tests.
extern ai_decision_hook ai_strategy_decide_double;
// 0-3 for a power's name ("dutch" too), 4 for "all", -1 otherwise; exactly length characters.
int ai_nation_by_name(const char *text, std::size_t length);
// Whether a power's own settings apply: strategies active, the power 0-3 and customised, and
// its controller byte not 0 (the conditions of ai_knob_value and ai_strategy_decide).
bool ai_strategy_applies(int power);
// Draws from a power's xorshift state (x ^= x << 13, x ^= x >> 17, x ^= x << 5): the new state
// (0 for a number outside 0-3).
u32 ai_nation_random_next(int power);

// The two built-in decision hooks.
int ai_trader_hook(int power, int decision, int default_answer, int other, int b);
int ai_militarist_hook(int power, int decision, int default_answer, int other, int b);

// The lower-case name of power 0-3, "?" for any other number.
const char *ai_nation_name(int power);

// An integer as atoi and atol read it (blanks, a sign, digits up to the first other
// character; 0 for null or no digits), but saturating at the range of long long instead of
// overflowing.
long long ai_strategy_parse_integer(const char *text);

// Forgets the set-up so that the next use reads the variables again (tests).
void ai_strategy_forget();
