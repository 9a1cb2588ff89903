// AI strategies and knobs: the two tables, the per-power settings read from KESTU_AI_STRATEGY
// and KESTU_AI_KNOBS, the knob and decision operations, the two built-in hooks and the
// per-power xorshift states.
#include "ai_strategy.h"

#include "game_header.h"
#include "nation_record.h"
#include "settings.h"
#include "verify.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

// clang-format off
const std::array<ai_knob, AI_KNOB_COUNT> ai_knob_table = {{
    /*  0 */ {"aggression", -99, -1, 2, "leader trait: wars with Europeans, muskets wanted (-1 friendly, 1 aggressive)", false},
    /*  1 */ {"expansion", -99, -1, 2, "leader trait: colonies wanted, their size first (-1 perfectionist, 1 expansionist)", false},
    /*  2 */ {"militarism", -99, -1, 2, "leader trait: soldiers per colony (-1 civilizing, 1 militaristic)", false},
    /*  3 */ {"settle_rate", 100, 0, 400, "% of the wish for new colonies", true},
    /*  4 */ {"colony_spacing", 5, 2, 12, "tiles from its colonies a new one prefers", false},
    /*  5 */ {"settle_priority", 100, 0, 400, "% priority of places to found colonies", true},
    /*  6 */ {"attack_priority", 100, 0, 400, "% priority of attacking colonies and villages", true},
    /*  7 */ {"capture_priority", 100, 0, 400, "% priority of taking foreign colonies", true},
    /*  8 */ {"defend_priority", 100, 0, 400, "% priority of defending its colonies", true},
    /*  9 */ {"naval_priority", 100, 0, 400, "% priority of ships' goals", true},
    /* 10 */ {"native_alarm", 75, 0, 101, "tribe alarm from which it is an enemy", false},
    /* 11 */ {"native_aggression", 100, 0, 400, "% priority of attacking hostile villages", true},
    /* 12 */ {"missionaries", 1, 0, 8, "missionaries made in Europe, at most", false},
    /* 13 */ {"military_purchases", 100, 0, 400, "% chance of arming colonists and recruiting soldiers", true},
    /* 14 */ {"ship_purchases", 100, 0, 400, "% chance of buying ships", true},
    /* 15 */ {"trade_focus", 100, 0, 400, "% worth of colony goods to ship; >= 150: docks and custom houses early", true},
    /* 16 */ {"colony_defenders", 100, 0, 400, "% of the soldiers each colony wants", true},
    /* 17 */ {"build_defenses", 0, 0, 1, "1: stockade, fort, fortress first", false},
    /* 18 */ {"tax_tolerance", 100, 0, 100, "highest tax accepted (boycott above)", false},
}};

namespace {

// Knobs not named in a list keep their table default. The {AI_KNOB_COUNT, 0} pair ends the list:
// set_strategy stops at the first knob number that is not below AI_KNOB_COUNT, and without it
// would read past the array. These values are stored unchecked, so a new one must itself respect
// the knob's minimum and maximum.
constexpr ai_knob_override expansionist_overrides[] = {
    {AI_KNOB_EXPANSION, 1}, {AI_KNOB_SETTLE_RATE, 175}, {AI_KNOB_COLONY_SPACING, 4},
    {AI_KNOB_SETTLE_PRIORITY, 175}, {AI_KNOB_MILITARY_PURCHASES, 70},
    {AI_KNOB_SHIP_PURCHASES, 120}, {AI_KNOB_MISSIONARIES, 2}, {AI_KNOB_COUNT, 0},
};
// A trade focus of 175 passes the 150 mark that the knob's description ties to early docks and
// custom houses, and the tax tolerance of 45 is the figure quoted in the strategy's description,
// so change both together.
constexpr ai_knob_override trader_overrides[] = {
    {AI_KNOB_AGGRESSION, -1}, {AI_KNOB_TRADE_FOCUS, 175}, {AI_KNOB_NAVAL_PRIORITY, 130},
    {AI_KNOB_SHIP_PURCHASES, 175}, {AI_KNOB_MILITARY_PURCHASES, 60},
    {AI_KNOB_ATTACK_PRIORITY, 60}, {AI_KNOB_NATIVE_AGGRESSION, 50}, {AI_KNOB_MISSIONARIES, 2},
    {AI_KNOB_TAX_TOLERANCE, 45}, {AI_KNOB_COUNT, 0},
};
constexpr ai_knob_override militarist_overrides[] = {
    {AI_KNOB_AGGRESSION, 1}, {AI_KNOB_MILITARISM, 1}, {AI_KNOB_ATTACK_PRIORITY, 175},
    {AI_KNOB_CAPTURE_PRIORITY, 175}, {AI_KNOB_DEFEND_PRIORITY, 125},
    {AI_KNOB_MILITARY_PURCHASES, 200}, {AI_KNOB_COLONY_DEFENDERS, 150},
    {AI_KNOB_BUILD_DEFENSES, 1}, {AI_KNOB_NATIVE_ALARM, 50}, {AI_KNOB_NATIVE_AGGRESSION, 150},
    {AI_KNOB_MISSIONARIES, 0}, {AI_KNOB_COUNT, 0},
};

} // namespace

// The position here is the strategy number kept in ai_nation_strategy, so rows must stay in the
// order of the AI_STRATEGY constants. A null override list leaves every knob at its default, and a
// null decision hook leaves the default answer standing.
const std::array<ai_strategy, AI_STRATEGY_COUNT> ai_strategy_table = {{
    /* 0 */ {"baseline", "The original game's AI, unchanged.", nullptr, nullptr, nullptr, nullptr},
    /* 1 */ {"expansionist", "Settles fast and wide: more colonies wanted, closer together, fewer soldiers bought.", expansionist_overrides, nullptr, nullptr, nullptr},
    /* 2 */ {"trader", "Trade first: ships, docks and custom houses, goods fetched sooner; peaceful; refuses taxes above 45%.", trader_overrides, nullptr, nullptr, ai_trader_hook},
    /* 3 */ {"militarist", "Soldiers, forts and conquest: more arms bought, attacks on weaker neighbours and hostile villages.", militarist_overrides, nullptr, nullptr, ai_militarist_hook},
}};
// clang-format on

int ai_nation_strategy[AI_NATIONS];
// Rewritten whole by set_strategy, then changed one knob at a time by read_knob_item. Read it
// through ai_knob_value, which falls back to the defaults for a power whose settings do not apply.
i32 ai_nation_knobs[AI_NATIONS][AI_KNOB_COUNT];
// Worked out once at the end of the setup from the strategy and the knobs; a later write to either
// does not update it.
u8 ai_nation_customised[AI_NATIONS];
u8 ai_strategies_active;
// One xorshift state per power. It must not be 0, because the shifts and exclusive-ors turn 0 into
// 0 again.
u32 ai_nation_random[AI_NATIONS];

namespace {

// Set at the start of the setup, so the environment is read once until ai_strategy_forget clears
// it.
bool setup_done = false;
bool setup_failed = false;

constexpr u16 MILITARY_STRENGTH = 0x941C; // i16 per power: its units' attack in eighths

// In the order of the numbers ai_nation_by_name returns; "dutch" is accepted there too, but power
// 3 is written as "netherlands".
const char *const nation_names[AI_NATIONS] = {"england", "france", "spain", "netherlands"};

std::string_view trim_spaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

int strategy_by_name(std::string_view name) {
    for (int s = 0; s < AI_STRATEGY_COUNT; ++s)
        if (name == ai_strategy_table[s].name) return s;
    return -1;
}

int knob_by_name(std::string_view name) {
    for (int k = 0; k < AI_KNOB_COUNT; ++k)
        if (name == ai_knob_table[k].name) return k;
    return -1;
}

// Puts all knobs back to their defaults before the overrides, so a second strategy for the same
// power leaves nothing of the first. It would wipe single knob settings as well, which is why the
// setup reads those afterwards. Neither argument is checked.
void set_strategy(int power, int strategy) {
    for (int k = 0; k < AI_KNOB_COUNT; ++k)
        ai_nation_knobs[power][k] = ai_knob_table[k].default_value;
    for (const ai_knob_override *o = ai_strategy_table[strategy].overrides;
         o && o->knob < AI_KNOB_COUNT; ++o)
        ai_nation_knobs[power][o->knob] = o->value;
    ai_nation_strategy[power] = strategy;
}

void reject(const char *variable, std::string_view item, const char *reason) {
    std::fprintf(stderr, "kestu: %s: '%s': %s\n", variable, settings_shown(item).c_str(), reason);
    setup_failed = true;
}

// Calls item(text) for each comma-separated item with its blanks trimmed, empty ones skipped;
// stops at the first item that returns false.
template <typename F> bool for_each_item(const char *value, F item) {
    std::string_view rest(value);
    while (true) {
        // With no comma left, find gives npos and substr takes the whole rest, so the last item
        // needs no comma after it.
        const std::size_t comma = rest.find(',');
        const std::string_view piece = trim_spaces(rest.substr(0, comma));
        if (!piece.empty() && !item(piece)) return false;
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

// The nation named before the first separator (4, all powers, when there is no separator; -1
// for no name) and, in rest, the text after it.
int split_nation(std::string_view text, char separator, std::string_view &rest) {
    // "france=trader" split at '=' gives 1 and "trader"; "trader" alone gives 4 and "trader";
    // "=trader" has an empty name and gives -1.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        rest = text;
        return 4;
    }
    rest = text.substr(at + 1);
    return ai_nation_by_name(text.data(), at);
}

bool read_strategy_item(std::string_view item) {
    std::string_view name;
    const int power = split_nation(item, '=', name);
    if (power < 0) {
        reject("KESTU_AI_STRATEGY", item,
               "no such nation (england, france, spain, netherlands, all)");
        return false;
    }
    const int strategy = strategy_by_name(name);
    if (strategy < 0) {
        reject("KESTU_AI_STRATEGY", item, "no such strategy");
        return false;
    }
    // Items act in the order written, a later one replacing an earlier: "trader,france=militarist"
    // makes France a militarist and the other three powers traders.
    for (int n = 0; n < AI_NATIONS; ++n)
        if (power == 4 || power == n) set_strategy(n, strategy);
    return true;
}

bool read_knob_item(std::string_view item) {
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        reject("KESTU_AI_KNOBS", item, "nation.knob=value expected");
        return false;
    }
    std::string_view knob_name;
    // The nation is optional here as well: "settle_rate=150" sets the knob for all four powers. A
    // bad nation, knob or number is reported further down, in that order.
    const int power = split_nation(item.substr(0, equals), '.', knob_name);
    const int knob = knob_by_name(knob_name);

    // The number: at most 31 characters, read whole as a decimal floating-point number.
    const std::string_view text = item.substr(equals + 1, 31);
    char number[32];
    // strtod needs a terminated string, which a view into the variable's text is not; the 32 bytes
    // hold the 31 characters and the zero.
    std::memcpy(number, text.data(), text.size());
    number[text.size()] = '\0';
    char *end = nullptr;
    double value = std::strtod(number, &end);
    // Infinities and NaNs have no integer value: they are no numbers here.
    const bool is_number = text.size() > 0 && *end == '\0' && std::isfinite(value);

    if (power < 0) {
        reject("KESTU_AI_KNOBS", item, "no such nation");
        return false;
    }
    if (knob < 0) {
        reject("KESTU_AI_KNOBS", item, "no such knob");
        return false;
    }
    if (!is_number) {
        reject("KESTU_AI_KNOBS", item, "not a number");
        return false;
    }
    // A percentage may be written as a factor when it has a decimal point: "1.5" becomes 150,
    // while "2" stays 2 percent and "10.5" is taken as a percentage and rounds to 11.
    const ai_knob &k = ai_knob_table[knob];
    if (k.percentage && value > 0 && value < 10 && text.find('.') != std::string_view::npos)
        value *= 100;
    // Halves away from zero; the range is tested on the double, so no conversion overflows.
    const double rounded = std::trunc(value < 0 ? value - 0.5 : value + 0.5);
    // The leader traits' default of -99 lies below their minimum of -1, so no item can ask for it
    // by number.
    if (rounded < k.minimum || rounded > k.maximum) {
        std::fprintf(stderr, "kestu: KESTU_AI_KNOBS: '%s': %s is from %d to %d\n",
                     settings_shown(item).c_str(), k.name, static_cast<int>(k.minimum),
                     static_cast<int>(k.maximum));
        // The message with the range is printed here rather than by reject, so the failure has to
        // be recorded here too.
        setup_failed = true;
        return false;
    }
    for (int n = 0; n < AI_NATIONS; ++n)
        if (power == 4 || power == n) ai_nation_knobs[n][knob] = static_cast<i32>(rounded);
    return true;
}

bool not_empty(const char *value) {
    return value && value[0] != '\0';
}

} // namespace

// Reads leading digits and stops at the first other character: "12abc" gives 12, and null or no
// digits give 0. Too large a number stays at the limit of long long.
long long ai_strategy_parse_integer(const char *text) {
    if (!text) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (negative) {
            // Negative numbers are built downwards, so that LLONG_MIN can be reached without
            // overflow. The test comes before the multiplication: at -922337203685477580 a digit 8
            // still fits exactly, a 9 goes to the limit.
            value = value < (LLONG_MIN + digit) / 10 ? LLONG_MIN : value * 10 - digit;
        } else {
            value = value > (LLONG_MAX - digit) / 10 ? LLONG_MAX : value * 10 + digit;
        }
    }
    return value;
}

// Takes a length because split_nation passes the front of a longer text, with no zero after the
// name.
int ai_nation_by_name(const char *text, std::size_t length) {
    const std::string_view name(text, length);
    if (name == "england") return 0;
    if (name == "france") return 1;
    if (name == "spain") return 2;
    if (name == "dutch" || name == "netherlands") return 3;
    if (name == "all") return 4;
    return -1;
}

const char *ai_nation_name(int power) {
    return power >= 0 && power < AI_NATIONS ? nation_names[power] : "?";
}

// The first call does the work and later ones return its result. After a bad item the settings of
// the items before it remain, and the rest of the setup still runs.
int ai_strategy_setup() {
    if (setup_done) return setup_failed ? -1 : 0;
    setup_done = true;
    for (int n = 0; n < AI_NATIONS; ++n) set_strategy(n, AI_STRATEGY_BASELINE);

    const char *strategies = std::getenv("KESTU_AI_STRATEGY");
    const char *knobs = std::getenv("KESTU_AI_KNOBS");
    const bool trial = settings_switch(std::getenv("KESTU_AI_TRIAL"), 0) != 0;

    // Every strategy item first, then the knob items; the first bad item stops both.
    bool going = true;
    if (strategies) going = for_each_item(strategies, read_strategy_item);
    if (going && knobs) for_each_item(knobs, read_knob_item);

    ai_strategies_active = trial || not_empty(strategies) || not_empty(knobs);
    for (int n = 0; n < AI_NATIONS; ++n) {
        // A power given "baseline" with every knob at its default does not count as customised, so
        // ai_strategy_applies stays false for it.
        bool customised = ai_nation_strategy[n] != AI_STRATEGY_BASELINE;
        for (int k = 0; k < AI_KNOB_COUNT; ++k)
            if (ai_nation_knobs[n][k] != ai_knob_table[k].default_value) customised = true;
        ai_nation_customised[n] = customised;
    }

    // The seed's state, as seed 1 gives it when KESTU_SEED is unset (or not a seed).
    u32 s = 0x3C6EF36Au;
    if (const char *seed = std::getenv("KESTU_SEED"); settings_seed_given(seed)) {
        const u32 value =
            static_cast<u32>(static_cast<unsigned long long>(ai_strategy_parse_integer(seed)));
        // Arithmetic wraps at 32 bits: seed 1 gives 0x9E3779B1 + 0x9E3779B9 = 0x3C6EF36A, the
        // value set above for no seed.
        s = value * 0x9E3779B1u + 0x9E3779B9u;
    }
    for (int n = 0; n < AI_NATIONS; ++n) {
        // The offset gives each power its own sequence from one seed: with seed 1, power 0 starts
        // at 0x3C6EF36A and power 1 at 0x3C6F91A1.
        const u32 state = s + static_cast<u32>(n) * 0x9E37u;
        ai_nation_random[n] = state ? state : 1;
    }
    return setup_failed ? -1 : 0;
}

bool ai_strategy_applies(int power) {
    if (!setup_done) ai_strategy_setup();
    // As unsigned, a negative power becomes a large number, so one comparison refuses both ends
    // before the arrays are indexed.
    if (static_cast<unsigned>(power) >= AI_NATIONS) return false;
    return ai_strategies_active && ai_nation_customised[power] &&
           player_controller(static_cast<u16>(power)) != 0;
}

i32 ai_knob_value(int power, int knob) {
    // Callers pass 0-18; any other number reads no host memory and gets the game's own value.
    if (knob < 0 || knob >= AI_KNOB_COUNT) return AI_KNOB_GAME_VALUE;
    if (!ai_strategy_applies(power)) return ai_knob_table[knob].default_value;
    // Reached just when a power's own settings are used; the default path above returns without
    // it.
    verify_waive();
    return ai_nation_knobs[power][knob];
}

// When set, it answers in place of the strategy's own hook for each power whose settings apply,
// including a baseline power with changed knobs.
ai_decision_hook ai_strategy_decide_double = nullptr;

int ai_strategy_decide(int power, int decision, int default_answer, int a, int b) {
    if (!ai_strategy_applies(power)) return default_answer;
    const ai_decision_hook hook = ai_strategy_decide_double
                                      ? ai_strategy_decide_double
                                      : ai_strategy_table[ai_nation_strategy[power]].decide;
    if (!hook) return default_answer;
    verify_waive();
    return hook(power, decision, default_answer, a, b);
}

// Advances this power's state and returns it, so draws for one power do not disturb another's. A
// nonzero state never becomes 0; a result of 0 means the power was out of range.
u32 ai_nation_random_next(int power) {
    if (!setup_done) ai_strategy_setup();
    if (static_cast<unsigned>(power) >= AI_NATIONS) return 0;
    u32 x = ai_nation_random[power];
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    ai_nation_random[power] = x;
    return x;
}

int ai_trader_hook(int power, int decision, int default_answer, int other, int b) {
    // A trader never starts a war with a power, it only goes on with one.
    if (decision == AI_DECIDE_WANTS_WAR && default_answer != 0) {
        const u8 relation = nation_relation_field(static_cast<u16>(power), static_cast<u16>(other));
        // Bit 0x20 must be set and bit 0x40 clear: a relation of 0x24 keeps the wish for war, 0x60
        // or 0x04 turns it into 0.
        return (relation & 0x60) == 0x20;
    }
    return default_answer;
}

// Can turn a no to war into a yes, but leaves a yes and all other decisions as they came.
int ai_militarist_hook(int power, int decision, int default_answer, int other, int b) {
    if (decision != AI_DECIDE_WANTS_WAR || default_answer != 0) return default_answer;
    if (static_cast<unsigned>(other) >= AI_NATIONS) return default_answer;
    const auto strength = [](int p) {
        return static_cast<int>(
            static_cast<i16>(ds_read16(static_cast<u16>(MILITARY_STRENGTH + 2 * p))));
    };
    // From turn 60 on, the power must have more than twice the other's strength plus 4: against 10
    // it needs at least 25, against 0 at least 5. The sums are made in int, so doubling a 16-bit
    // strength cannot overflow.
    if (game_header_turn() > 59 && 2 * strength(other) + 4 < strength(power)) return 1;
    return default_answer;
}

// The next call that needs the settings reads the environment again and restarts the random states
// from the seed; until then the old values stay in the arrays.
void ai_strategy_forget() {
    setup_done = false;
    setup_failed = false;
}
