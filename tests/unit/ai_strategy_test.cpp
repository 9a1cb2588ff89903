// AI strategies and knobs: the parsing of KESTU_AI_STRATEGY and KESTU_AI_KNOBS and the trial's
// settings, each case a child process (tests/probe/trial_probe.cpp) with its own environment;
// the random states; the two decision hooks and the conditions under which settings apply.
#include "ai_strategy.h"
#include "game_header.h"
#include "glue_king.h"
#include "king.h"
#include "nation.h"
#include "nation_record.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// The nineteen knob values of a power as the probe prints them, parted by single spaces, after the
// power's name, its strategy and a 0 or 1. The position is the knob's index: aggression is 0,
// attack_priority 6, native_alarm 10 and tax_tolerance 18. The whole line is compared, so a knob
// added, removed or moved changes these four strings and the indices passed to knobs_with.
const std::string DEFAULTS = "-99 -99 -99 100 5 100 100 100 100 100 75 100 1 100 100 100 100 0 100";
// Among its changes from DEFAULTS, attack_priority falls from 100 to 60 and tax_tolerance from 100
// to 45; the hook tests below rely on that 45.
const std::string TRADER = "-1 -99 -99 100 5 100 60 100 100 130 75 50 2 60 175 175 100 0 45";
const std::string MILITARIST = "1 -99 1 100 5 100 175 175 125 100 50 150 0 200 100 100 150 1 100";
const std::string EXPANSIONIST =
    "-99 1 -99 175 4 175 100 100 100 100 75 100 2 70 120 100 100 0 100";

// Builds the expected values when one knob differs, by splitting DEFAULTS at its spaces, replacing
// one part and joining the parts again. For example, knobs_with(10, "1") turns the 75 into 1 and
// leaves the other eighteen alone. The index must be from 0 to 18, as the subscript is not
// checked.
std::string knobs_with(int knob, const std::string &value) {
    // DEFAULTS with one value replaced.
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    while (start <= DEFAULTS.size()) {
        const auto space = DEFAULTS.find(' ', start);
        // For the last value find gives npos; the count is then larger than what is left, and
        // substr stops at the end of the string. The break has to follow the push, or the last
        // value would be lost.
        parts.push_back(DEFAULTS.substr(start, space - start));
        if (space == std::string::npos) break;
        start = space + 1;
    }
    parts[static_cast<std::size_t>(knob)] = value;
    std::string out;
    for (const auto &p : parts) out += (out.empty() ? "" : " ") + p;
    return out;
}

// One run of the probe and what it must show. The cases are filled in by position, so the order of
// the fields matters.
struct probe_case {
    const char *name;
    std::vector<std::string> env;    // NAME=value
    // Matched as whole lines through has_line, in any order; other lines may stand between them.
    std::vector<std::string> lines;  // each must stand in the standard error stream as a line
    // Matched as plain text anywhere, so "trial" here rules out the settings line and the trial's
    // error message alike.
    std::vector<std::string> absent; // none of these may stand in it
    int status;
};

// Runs the probe in a process of its own, so settings read once by one case cannot carry over to
// the next. What it writes to standard output is dropped; the checks read standard error.
run_result run_probe(const std::vector<std::string> &env) {
    // With -i the child starts from an empty environment, so KESTU_ variables set in the shell
    // that runs the tests cannot change a case.
    std::string command = "env -i PATH=/usr/bin:/bin";
    // Quoting keeps a setting with blanks, such as "KESTU_AI_STRATEGY= spain=trader, ,", one
    // argument of env.
    for (const auto &e : env) command += " " + shell_quote(e);
    command += " " + shell_quote(KESTU_TEST_TRIAL_PROBE) + " </dev/null >/dev/null";
    return run_command(command);
}

bool has_line(const std::string &text, const std::string &line) {
    // The newline put in front lets the first line match too. With newlines on both sides "seed4"
    // does not match a line ending in "seed42"; a last line without its newline is not found.
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// A bad setting gives "setup -1" but status 0; with a trial asked for, the same mistake ends the
// probe with status 2. Items are applied from left to right up to the first bad one, so an earlier
// good knob keeps its effect.
TEST(AiStrategySettings, ParsedAsEachCaseGivesThem) {
    const std::string kestu_strategy = "kestu: KESTU_AI_STRATEGY: ";
    const std::string kestu_knobs = "kestu: KESTU_AI_KNOBS: ";
    // A number with a full stop is a factor for attack_priority: 1.5 x 100 gives 150, while 1 is
    // stored as 1 and 150.4 as 150. native_alarm and aggression take no factor: 0.5 is rounded to
    // 1 and -0.5 to -1. A trial line holds difficulty, end year, turns, timeline interval,
    // watchdog, seed and game id. The seed 4294967338 is 2^32 + 42, so cutting it to 32 bits would
    // wrongly give the states of seed 42.
    const std::vector<probe_case> cases = {
        {"nothing set",
         {},
         {"setup 0", "england baseline 0 " + DEFAULTS, "netherlands baseline 0 " + DEFAULTS},
         {},
         0},
        {"trader for all",
         {"KESTU_AI_STRATEGY=trader"},
         {"setup 0", "england trader 1 " + TRADER, "france trader 1 " + TRADER,
          "spain trader 1 " + TRADER, "netherlands trader 1 " + TRADER},
         {},
         0},
        {"all=militarist",
         {"KESTU_AI_STRATEGY=all=militarist"},
         {"england militarist 1 " + MILITARIST, "netherlands militarist 1 " + MILITARIST},
         {},
         0},
        {"two powers",
         {"KESTU_AI_STRATEGY=france=militarist,england=expansionist"},
         {"england expansionist 1 " + EXPANSIONIST, "france militarist 1 " + MILITARIST,
          "spain baseline 0 " + DEFAULTS, "netherlands baseline 0 " + DEFAULTS},
         {},
         0},
        {"blanks and an empty item",
         {"KESTU_AI_STRATEGY= spain=trader, ,"},
         {"setup 0", "spain trader 1 " + TRADER, "england baseline 0 " + DEFAULTS},
         {},
         0},
        {"blanks around the equals sign",
         {"KESTU_AI_STRATEGY=england = trader"},
         {kestu_strategy +
              "'england = trader': no such nation (england, france, spain, netherlands, all)",
          "setup -1", "england baseline 0 " + DEFAULTS},
         {},
         0},
        {"no such strategy",
         {"KESTU_AI_STRATEGY=Trader"},
         {kestu_strategy + "'Trader': no such strategy", "setup -1"},
         {},
         0},
        {"dutch is the netherlands",
         {"KESTU_AI_STRATEGY=dutch=baseline"},
         {"setup 0", "netherlands baseline 0 " + DEFAULTS},
         {},
         0},
        {"a later item replaces an earlier one",
         {"KESTU_AI_STRATEGY=france=trader,france=baseline"},
         {"france baseline 0 " + DEFAULTS},
         {},
         0},
        {"a factor for one power",
         {"KESTU_AI_KNOBS=france.attack_priority=1.5"},
         {"france baseline 1 " + knobs_with(6, "150"), "england baseline 0 " + DEFAULTS},
         {},
         0},
        {"a factor for all",
         {"KESTU_AI_KNOBS=attack_priority=1.5"},
         {"england baseline 1 " + knobs_with(6, "150"), "spain baseline 1 " + knobs_with(6, "150")},
         {},
         0},
        {"no factor without a full stop",
         {"KESTU_AI_KNOBS=attack_priority=1"},
         {"england baseline 1 " + knobs_with(6, "1")},
         {},
         0},
        {"rounded",
         {"KESTU_AI_KNOBS=attack_priority=150.4"},
         {"england baseline 1 " + knobs_with(6, "150")},
         {},
         0},
        {"no factor for the alarm",
         {"KESTU_AI_KNOBS=native_alarm=0.5"},
         {"england baseline 1 " + knobs_with(10, "1")},
         {},
         0},
        {"negative halves away from zero",
         {"KESTU_AI_KNOBS=aggression=-0.5"},
         {"england baseline 1 " + knobs_with(0, "-1")},
         {},
         0},
        {"out of range",
         {"KESTU_AI_KNOBS=tax_tolerance=101"},
         {kestu_knobs + "'tax_tolerance=101': tax_tolerance is from 0 to 100", "setup -1",
          "england baseline 0 " + DEFAULTS},
         {},
         0},
        {"no such knob",
         {"KESTU_AI_KNOBS=spain.foo=3"},
         {kestu_knobs + "'spain.foo=3': no such knob", "setup -1"},
         {},
         0},
        {"no such nation",
         {"KESTU_AI_KNOBS=prussia.foo=x"},
         {kestu_knobs + "'prussia.foo=x': no such nation"},
         {},
         0},
        {"not a number",
         {"KESTU_AI_KNOBS=settle_rate=abc"},
         {kestu_knobs + "'settle_rate=abc': not a number"},
         {},
         0},
        {"an empty number",
         {"KESTU_AI_KNOBS=settle_rate="},
         {kestu_knobs + "'settle_rate=': not a number"},
         {},
         0},
        {"no equals sign",
         {"KESTU_AI_KNOBS=settle_rate"},
         {kestu_knobs + "'settle_rate': nation.knob=value expected"},
         {},
         0},
        {"infinity",
         {"KESTU_AI_KNOBS=settle_rate=inf"},
         {kestu_knobs + "'settle_rate=inf': not a number"},
         {},
         0},
        {"nan",
         {"KESTU_AI_KNOBS=settle_rate=nan"},
         {kestu_knobs + "'settle_rate=nan': not a number"},
         {},
         0},
        {"a huge number",
         {"KESTU_AI_KNOBS=settle_rate=1e308"},
         {kestu_knobs + "'settle_rate=1e308': settle_rate is from 0 to 400"},
         {},
         0},
        {"the first bad knob stops the rest",
         {"KESTU_AI_KNOBS=attack_priority=50,foo=1,settle_rate=10"},
         {kestu_knobs + "'foo=1': no such knob", "england baseline 1 " + knobs_with(6, "50")},
         {},
         0},
        {"a bad strategy leaves the knobs unread",
         {"KESTU_AI_STRATEGY=foo", "KESTU_AI_KNOBS=attack_priority=1"},
         {kestu_strategy + "'foo': no such strategy", "england baseline 0 " + DEFAULTS},
         {},
         0},
        {"knobs act after the strategies",
         {"KESTU_AI_KNOBS=attack_priority=50", "KESTU_AI_STRATEGY=trader"},
         {"england trader 1 -1 -99 -99 100 5 100 50 100 100 130 75 50 2 60 175 175 100 0 45"},
         {},
         0},
        {"the seed states without KESTU_SEED",
         {},
         {"random 3C6EF36A 3C6F91A1 3C702FD8 3C70CE0F"},
         {},
         0},
        {"the seed states of 42",
         {"KESTU_SEED=42"},
         {"random 935170C3 93520EFA 9352AD31 93534B68"},
         {},
         0},
        // The trial's settings.
        {"no trial at 0", {"KESTU_AI_TRIAL=0"}, {"setup 0"}, {"trial"}, 0},
        {"no trial for a word", {"KESTU_AI_TRIAL=yes"}, {"setup 0"}, {"trial"}, 0},
        {"no trial for a number with more after it",
         {"KESTU_AI_TRIAL=1x"},
         {"setup 0"},
         {"trial"},
         0},
        {"a trial with nothing else",
         {"KESTU_AI_TRIAL=1"},
         {"trial 2 1700 0 10 120 -1 seed-1"},
         {},
         0},
        // A value out of its range, or not a whole number, takes the setting's default.
        {"below the ranges: the defaults",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_END_YEAR=1400", "KESTU_AI_TIMELINE_EVERY=0",
          "KESTU_AI_WATCHDOG=1", "KESTU_AI_DIFFICULTY=-3"},
         {"trial 2 1700 0 10 120 -1 seed-1"},
         {},
         0},
        {"above the ranges: the defaults",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_END_YEAR=2000", "KESTU_AI_TIMELINE_EVERY=5000",
          "KESTU_AI_DIFFICULTY=9", "KESTU_AI_TURNS=99999999999999999999999"},
         {"trial 2 1700 0 10 120 -1 seed-1"},
         {},
         0},
        {"the range's ends are taken",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_END_YEAR=1493", "KESTU_AI_TIMELINE_EVERY=1000",
          "KESTU_AI_WATCHDOG=5", "KESTU_AI_DIFFICULTY=4", "KESTU_AI_TURNS=100000"},
         {"trial 4 1493 100000 1000 5 -1 seed-1"},
         {},
         0},
        {"a full game",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_FULL=1", "KESTU_AI_END_YEAR=1600"},
         {"trial 2 1850 0 10 120 -1 seed-1"},
         {},
         0},
        {"words: the defaults",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_DIFFICULTY=hard", "KESTU_AI_TURNS=x",
          "KESTU_AI_TIMELINE_EVERY=x", "KESTU_AI_FULL=yes", "KESTU_AI_END_YEAR=1650s"},
         {"trial 2 1700 0 10 120 -1 seed-1"},
         {},
         0},
        {"a seed out of its range: as unset",
         {"KESTU_AI_TRIAL=1", "KESTU_SEED=4294967338"},
         {"trial 2 1700 0 10 120 -1 seed-1", "random 3C6EF36A 3C6F91A1 3C702FD8 3C70CE0F"},
         {},
         0},
        {"the game id from the seed",
         {"KESTU_AI_TRIAL=1", "KESTU_SEED=42"},
         {"trial 2 1700 0 10 120 42 seed42"},
         {},
         0},
        {"a given game id",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_GAME_ID=run 7"},
         {"trial 2 1700 0 10 120 -1 run 7"},
         {},
         0},
        {"a trial with bad strategy settings",
         {"KESTU_AI_TRIAL=1", "KESTU_AI_STRATEGY=foo"},
         {kestu_strategy + "'foo': no such strategy", "trial: bad strategy settings"},
         {},
         2},
    };
    for (const probe_case &c : cases) {
        // Names the case in each failure message, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const run_result r = run_probe(c.env);
        // The checks do not end the test, so one failing case leaves the later ones to run.
        EXPECT_EQ(r.status, c.status) << r.err;
        for (const auto &line : c.lines)
            EXPECT_TRUE(has_line(r.err, line)) << line << "\n" << r.err;
        for (const auto &part : c.absent)
            EXPECT_EQ(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    }
}

// The strategy variables of one test; the set-up reads them afresh.
class strategy_environment {
  public:
    explicit strategy_environment(
        std::initializer_list<std::pair<const char *, const char *>> values)
        : env(values) {
        // The member env is built before this body runs, so the settings are forgotten once the
        // new values are in place, and the next question reads those.
        ai_strategy_forget();
    }
    // This body runs before env is destroyed, so no knob or decision may be asked for in between,
    // or this test's settings would be read again.
    ~strategy_environment() { ai_strategy_forget(); }

  private:
    scoped_environment env;
};

// The hooks depend on game data such as controllers, relations, the turn and strengths, so these
// tests need a world to write them into.
class AiStrategyHooks : public WorldTest {};

TEST_F(AiStrategyHooks, NothingSetGivesTheGameItsOwnValues) {
    strategy_environment env(
        {{"KESTU_AI_STRATEGY", nullptr}, {"KESTU_AI_KNOBS", nullptr}, {"KESTU_AI_TRIAL", nullptr}});
    for (int n = 0; n < 4; ++n) {
        for (int k = 0; k < AI_KNOB_COUNT; ++k)
            EXPECT_EQ(ai_knob_value(n, k), ai_knob_table[k].default_value) << n << " " << k;
        // A default of 7 is no yes or no answer, so getting it back shows that it is passed
        // through untouched.
        EXPECT_EQ(ai_strategy_decide(n, AI_DECIDE_WANTS_WAR, 7, 1, 0), 7);
    }
}

// The strategy is given for all four powers, so the controller alone makes powers 0 and 1 differ.
TEST_F(AiStrategyHooks, SettingsApplyToComputerPowersOnly) {
    strategy_environment env({{"KESTU_AI_STRATEGY", "trader"}, {"KESTU_AI_KNOBS", nullptr}});
    player_set_controller(0, PLAYER_HUMAN);
    player_set_controller(1, PLAYER_COMPUTER);
    EXPECT_EQ(ai_knob_value(0, AI_KNOB_TAX_TOLERANCE), 100); // the human's knobs are ignored
    EXPECT_EQ(ai_knob_value(1, AI_KNOB_TAX_TOLERANCE), 45);
    EXPECT_EQ(ai_knob_value(4, AI_KNOB_TAX_TOLERANCE), 100); // a tribe
    // Indices outside 0 to 3 must give the default and not reach into the powers' settings.
    EXPECT_EQ(ai_knob_value(-1, AI_KNOB_TAX_TOLERANCE), 100);
}

TEST_F(AiStrategyHooks, TraderGoesOnWithWarsButStartsNone) {
    strategy_environment env({{"KESTU_AI_STRATEGY", "france=trader"}, {"KESTU_AI_KNOBS", nullptr}});
    struct row {
        u8 relation;
        int decision, default_answer, expected;
    };
    // The treaty value 0x60 contains the war bit 0x20 as well, so a test of that bit alone would
    // take a treaty for a war and fail the third row.
    const row rows[] = {
        {0x20, AI_DECIDE_WANTS_WAR, 1, 1}, // at war: goes on
        {0x00, AI_DECIDE_WANTS_WAR, 1, 0}, // not at war: no new war
        {0x60, AI_DECIDE_WANTS_WAR, 1, 0}, // a treaty
        {0x20, AI_DECIDE_WANTS_WAR, 0, 0}, // the default no stays
        {0x00, AI_DECIDE_TAX_RISE, 1, 1},  // other questions keep the default
        {0x00, AI_DECIDE_TAX_RISE, 0, 0},
    };
    for (const row &r : rows) {
        nation_set_relation_field(1, 2, r.relation);
        EXPECT_EQ(ai_strategy_decide(1, r.decision, r.default_answer, 2, 0), r.expected)
            << "relation " << int(r.relation) << " decision " << r.decision;
    }
}

TEST_F(AiStrategyHooks, MilitaristAttacksWeakerNeighboursFromTurnSixty) {
    strategy_environment env(
        {{"KESTU_AI_STRATEGY", "spain=militarist"}, {"KESTU_AI_KNOBS", nullptr}});
    struct row {
        i16 turn, own, other;
        int default_answer, other_power, expected;
    };
    // With strengths 25 and 10, 2 x 10 + 4 = 24 is below 25 and the answer is yes; with 24 it is
    // not below. In the last row 2 x -1 + 4 = 2 is below 3, but -1 read as unsigned would be 65535
    // and turn the answer to no.
    const row rows[] = {
        {60, 25, 10, 0, 0, 1}, {60, 24, 10, 0, 0, 0}, // 2 x 10 + 4 < own
        {59, 25, 10, 0, 0, 0}, {60, 25, 10, 1, 0, 1}, // before turn 60; a yes stays yes
        {60, 25, 10, 0, 4, 0},                        // a tribe
        {60, 3, -1, 0, 0, 1},                         // signed strengths
    };
    for (const row &r : rows) {
        game_header_set_turn(r.turn);
        // The strengths are words, one for each power, two bytes apart: power 2's stands at 0x9420
        // and power 0's at 0x941C.
        ds_write16(0x941C + 2 * 2, static_cast<u16>(r.own));
        ds_write16(0x941C + 2 * 0, static_cast<u16>(r.other));
        EXPECT_EQ(ai_strategy_decide(2, AI_DECIDE_WANTS_WAR, r.default_answer, r.other_power, 0),
                  r.expected)
            << "turn " << r.turn << " own " << r.own << " other " << r.other;
    }
    // The last row left turn 60 and strengths that give a yes to war; another question still keeps
    // its default of 0.
    EXPECT_EQ(ai_strategy_decide(2, AI_DECIDE_RECRUIT, 0, 0, 0), 0);
}

// What the tax rise hands its decision: the new rate, the default from the knob and b = 0.
struct decision_seen {
    // The fields start at -1, which no row expects, so a hook that was not called fails the
    // checks.
    int power = -1, decision = -1, default_answer = -1, a = -1, b = -1;
};
// Kept outside the test so that the plain function below can fill it and the test can read it.
decision_seen last_decision;
// Answers 1 whatever the default is, so the caller's use of the answer can be told from its use of
// the default.
int record_decision(int power, int decision, int default_answer, int a, int b) {
    last_decision = {power, decision, default_answer, a, b};
    return 1;
}

TEST_F(AiStrategyHooks, TheTaxRiseAsksWithTheNewRateAndNoSecondValue) {
    strategy_environment env({{"KESTU_AI_STRATEGY", "france=trader"}, {"KESTU_AI_KNOBS", nullptr}});
    player_set_controller(1, PLAYER_COMPUTER);
    ds_write16(SELECTED_NATION_INDEX, 1);
    // Takes the place of the strategy's own answer until it is set back to null at the end of the
    // test.
    ai_strategy_decide_double = record_decision;
    const struct {
        u8 tax;
        i16 change;
        int rate, accept;
    } rows[] = {
        {10, 5, 15, 1}, // within the trader's tolerance of 45
        {44, 3, 47, 0}, // above it
        {74, 5, 75, 0}, // capped at 75
        {20, 1, 21, 1},
    };
    // The expected rate is the old one plus the change, at most 75: 74 + 5 = 79 becomes 75. The
    // default answer is 1 for the rates 15 and 21, within the tolerance of 45, and 0 for 47 and
    // 75.
    for (const auto &r : rows) {
        nation_set_tax_rate(1, r.tax);
        // Without this a row whose call asked nothing would be checked against the record of the
        // row before.
        last_decision = {};
        call_nation_change_tax_rate(KING_TEXT_TAX, r.change);
        EXPECT_EQ(last_decision.power, 1) << int(r.tax) << " + " << r.change;
        EXPECT_EQ(last_decision.decision, AI_DECIDE_TAX_RISE) << int(r.tax) << " + " << r.change;
        EXPECT_EQ(last_decision.default_answer, r.accept) << int(r.tax) << " + " << r.change;
        EXPECT_EQ(last_decision.a, r.rate) << int(r.tax) << " + " << r.change;
        EXPECT_EQ(last_decision.b, 0) << int(r.tax) << " + " << r.change;
        // In the second and third rows the default is 0, yet the rate changes: the hook's answer
        // decides.
        EXPECT_EQ(nation_tax_rate(1), r.rate) << "the answer 1 lets the rise stand";
    }
    // Later tests in this process would otherwise get the recorder's answers. The loop uses
    // EXPECT, as a failed ASSERT would return before this line.
    ai_strategy_decide_double = nullptr;
}

TEST_F(AiStrategyHooks, XorshiftDrawsFromEachPowersState) {
    strategy_environment env({{"KESTU_SEED", nullptr}});
    // Fills the four states from the seed; the draw below depends on it.
    ai_strategy_setup();
    // Power 1's first state without KESTU_SEED, the second number of the probe's "random" line.
    // The three steps give CE5BB1A1, CE5BD68C and 0521070C; x must be 32 bits wide, so that the
    // left shifts drop the high bits.
    u32 x = 0x3C6F91A1u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    EXPECT_EQ(ai_nation_random_next(1), x);
    // The value drawn is also the new state, so this holds only after exactly one draw.
    EXPECT_EQ(ai_nation_random[1], x);
    // Power 0's state has not moved, so one power's draws do not shift another's sequence.
    EXPECT_EQ(ai_nation_random[0], 0x3C6EF36Au);
}

} // namespace
