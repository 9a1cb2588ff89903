// The AI trial's settings and the strategies and knobs: every KESTU_AI_ variable (with
// KESTU_SEED and KESTU_FIXES) read as a trial reads it, each value checked against the ranges
// of docs/trials.md, the knobs and the strategies' decisions used for every power, and the
// settings written as results.json writes them, which must be JSON. The input is the values,
// separated by NUL bytes, in the order of the variables below; one more value's length is the
// length of a sub-folder of the output folder (none exists: the write is refused).
#include "fuzz_support.h"

#include "ai_strategy.h"
#include "game_header.h"
#include "trial.h"
#include "trial_output.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char *const variables[] = {
    "KESTU_AI_STRATEGY", "KESTU_AI_KNOBS",   "KESTU_AI_TRIAL",      "KESTU_AI_DIFFICULTY",
    "KESTU_AI_END_YEAR", "KESTU_AI_FULL",    "KESTU_AI_TURNS",      "KESTU_AI_TIMELINE_EVERY",
    "KESTU_AI_WATCHDOG", "KESTU_AI_GAME_ID", "KESTU_AI_SUCCESSION", "KESTU_SEED",
    "KESTU_FIXES"};
constexpr int VARIABLES = sizeof variables / sizeof variables[0];

// Each variable's NAME=value text in a buffer of its own that the environment points at:
// setenv keeps every value it was ever given, which a run of millions of inputs cannot afford.
void put_variable(int slot, const char *name, const std::string &value) {
    constexpr std::size_t ROOM = 70000; // past the longest input
    static char buffers[VARIABLES + 1][ROOM];
    char *buffer = buffers[slot];
    std::snprintf(buffer, ROOM, "%s=%s", name, value.c_str());
    putenv(buffer);
}

[[noreturn]] void fail(const char *what, const std::string &detail = "") {
    std::fprintf(stderr, "trial settings: %s %s\n", what, detail.c_str());
    std::abort();
}

// A JSON value checker (RFC 8259): objects, arrays, strings, numbers and the three words.
struct json_checker {
    const std::string &t;
    std::size_t at = 0;
    void blank() {
        while (at < t.size() && (t[at] == ' ' || t[at] == '\n' || t[at] == '\t' || t[at] == '\r'))
            ++at;
    }
    bool word(const char *w) {
        const std::string s = w;
        if (t.compare(at, s.size(), s) != 0) return false;
        at += s.size();
        return true;
    }
    bool string() {
        if (at >= t.size() || t[at] != '"') return false;
        for (++at; at < t.size(); ++at) {
            const unsigned char c = static_cast<unsigned char>(t[at]);
            if (c == '"') {
                ++at;
                return true;
            }
            if (c < 0x20 || c >= 0x7F) return false; // the writer escapes these
            if (c == '\\') {
                if (++at >= t.size()) return false;
                const char e = t[at];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i)
                        if (++at >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[at])))
                            return false;
                } else if (std::string("\"\\/bfnrt").find(e) == std::string::npos) {
                    return false;
                }
            }
        }
        return false;
    }
    bool number() {
        const std::size_t start = at;
        if (at < t.size() && t[at] == '-') ++at;
        std::size_t digits = 0;
        while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at]))) ++at, ++digits;
        if (digits == 0) return false;
        if (digits > 1 && t[start + (t[start] == '-')] == '0') return false;
        if (at < t.size() && t[at] == '.') {
            ++at;
            std::size_t fraction = 0;
            while (at < t.size() && std::isdigit(static_cast<unsigned char>(t[at])))
                ++at, ++fraction;
            if (fraction == 0) return false;
        }
        return true;
    }
    bool value(int depth) {
        if (depth > 32) return false;
        blank();
        if (at >= t.size()) return false;
        const char c = t[at];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at;
            blank();
            if (at < t.size() && t[at] == close) {
                ++at;
                return true;
            }
            for (;;) {
                if (c == '{') {
                    blank();
                    if (!string()) return false;
                    blank();
                    if (at >= t.size() || t[at++] != ':') return false;
                }
                if (!value(depth + 1)) return false;
                blank();
                if (at >= t.size()) return false;
                if (t[at] == close) {
                    ++at;
                    return true;
                }
                if (t[at++] != ',') return false;
            }
        }
        if (c == '"') return string();
        if (word("true") || word("false") || word("null")) return true;
        return number();
    }
    bool whole() {
        if (!value(0)) return false;
        blank();
        return at == t.size();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz_init();
    std::vector<std::string> values = fuzz_nul_separated(data, size, VARIABLES + 1);
    for (int i = 0; i < VARIABLES; ++i) {
        const std::string &v = values[static_cast<std::size_t>(i)];
        // An empty value stands for an unset variable.
        if (v.empty())
            unsetenv(variables[i]);
        else
            put_variable(i, variables[i], v);
    }
    // The output folder: the fuzz folder, or a sub-folder of it that does not exist, up to
    // 700 characters long (a folder past 511 characters is refused before any write).
    const std::size_t extra = values[VARIABLES].size() * 11 % 700;
    const std::string out = fuzz_folder() + (extra ? "/" + std::string(extra, 'o') : "");
    put_variable(VARIABLES, "KESTU_AI_OUT", out);
    fuzz_machine_reset();
    for (u16 n = 0; n < AI_NATIONS; ++n) player_set_controller(n, PLAYER_COMPUTER);
    ai_strategy_forget();
    trial_forget();
    trial_output_forget();

    const int setup = ai_strategy_setup();
    if (ai_trial_settings()) {
        const trial_settings_record &s = trial_settings;
        if (s.difficulty < 0 || s.difficulty > 4) fail("difficulty", std::to_string(s.difficulty));
        if (s.end_year < 1493 || s.end_year > 1850) fail("end year", std::to_string(s.end_year));
        if (s.turn_cap < 0 || s.turn_cap > 100000) fail("turn cap", std::to_string(s.turn_cap));
        if (s.timeline_every < 1 || s.timeline_every > 1000)
            fail("timeline interval", std::to_string(s.timeline_every));
        if (s.watchdog_seconds < 5 || s.watchdog_seconds > 100000)
            fail("watchdog", std::to_string(s.watchdog_seconds));
        if (s.game_id.size() > 127) fail("game id longer than 127 characters");
        if (s.out != out) fail("output folder", s.out);
    }
    // Every power's knobs within their ranges (or the game's own value), used as the AI code
    // uses them, and every decision asked.
    for (int n = 0; n < AI_NATIONS; ++n) {
        if (ai_nation_strategy[n] < 0 || ai_nation_strategy[n] >= AI_STRATEGY_COUNT)
            fail("strategy", std::to_string(ai_nation_strategy[n]));
        for (int k = 0; k < AI_KNOB_COUNT; ++k) {
            const ai_knob &knob = ai_knob_table[static_cast<std::size_t>(k)];
            const i32 v = ai_knob_value(n, k);
            if (v != knob.default_value && (v < knob.minimum || v > knob.maximum))
                fail(knob.name, std::to_string(v));
        }
        for (int d = AI_DECIDE_EXPANSION_SCORE; d <= AI_DECIDE_TRIBE_ENEMY; ++d)
            for (int answer : {0, 1, -1}) (void)ai_strategy_decide(n, d, answer, (n + d) % 5, d);
        (void)ai_nation_random_next(n);
    }
    if (setup != 0) return 0;
    // The settings as results.json writes them: JSON, and written into the output folder.
    ai_trial_settings_json();
    const std::string results = "{\n" + trial_settings_fragment + "\n}\n";
    if (!json_checker{results}.whole()) fail("the settings are not JSON:", results);
    // Only a trial reads its output folder (the fuzz folder or one inside it); otherwise the
    // folder would be the current one.
    if (trial_settings.requested == 1)
        (void)trial_write_file("results.json", results.data(), results.size());
    return 0;
}

void fuzz_seeds(std::vector<fuzz_bytes> &out) {
    const std::string nul(1, '\0');
    const std::vector<std::vector<std::string>> seeds = {
        {"england=trader,france=militarist", "england.aggression=3,all.trade_focus=1.5", "1", "2",
         "1650", "", "120", "10", "120", "seed13", "1", "13", "all", ""},
        {"expansionist", "spain.colony_spacing=4", "1", "4", "1850", "1", "0", "1", "5",
         "g\"1\\\x01\x7F\xC3\xA9", "0", "-1", "-path", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
        {"dutch=baseline,all=trader", "tax_tolerance=9.9", "7", "-3", "99999", "0",
         "99999999999999999999", "0", "0", std::string(200, 'i'), "x", "99999999999", "path", ""},
        {"", "", "0", "", "", "", "", "", "", "", "", "", "", ""},
    };
    for (const auto &seed : seeds) {
        std::string s;
        for (std::size_t i = 0; i < seed.size(); ++i) s += (i ? nul : "") + seed[i];
        out.push_back(fuzz_text(s));
    }
}

void fuzz_dictionary(std::vector<std::string> &out) {
    out = {"england",
           "france",
           "spain",
           "netherlands",
           "dutch",
           "all",
           "trader",
           "militarist",
           "baseline",
           "expansionist",
           "=",
           ",",
           ".",
           "aggression",
           "trade_focus",
           "tax_tolerance",
           "colony_spacing",
           "1850",
           "1493",
           "100000",
           "-",
           "path"};
    for (const ai_knob &k : ai_knob_table) out.emplace_back(k.name);
}
