// Relations between the powers, liberty bells, founding fathers and the congress hall on world
// fixtures: the ranking and the rule of war as tables, the automatic treaty changes with their
// boxes, the bells each power needs, the candidates' draws and the dialog, the fathers'
// one-time effects, and the hall's portraits.
#include "ai_strategy.h"
#include "call_recorder.h"
#include "colony_record.h"
#include "diplomacy_texts.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_colony_visit.h"
#include "glue_congress.h"
#include "glue_contacts.h"
#include "glue_fathers.h"
#include "glue_negotiation.h"
#include "glue_relations.h"
#include "map.h"
#include "names.h"
#include "nation.h"
#include "process_state.h"
#include "random_draws.h"
#include "scoped_environment.h"
#include "statistics.h"
#include "text_box_double.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// The father table as the names tables fill it: field and the three era weights.
constexpr u8 FATHER_ROWS[25][4] = {
    {0, 2, 8, 6},   {0, 0, 5, 8},  {0, 9, 1, 0},  {0, 2, 4, 8},  {0, 2, 6, 10},
    {1, 2, 10, 10}, {1, 3, 5, 7},  {1, 5, 10, 5}, {1, 10, 1, 0}, {1, 7, 5, 3},
    {2, 6, 5, 1},   {2, 0, 4, 10}, {2, 10, 2, 1}, {2, 4, 8, 6},  {2, 0, 6, 7},
    {3, 4, 5, 6},   {3, 7, 5, 3},  {3, 1, 2, 8},  {3, 0, 4, 6},  {3, 5, 5, 5},
    {4, 7, 4, 1},   {4, 8, 5, 2},  {4, 6, 6, 1},  {4, 3, 8, 3},  {4, 0, 5, 10},
};

// Sets the father's bit and nothing else: father 20 is bit 4 of byte 2. The count of fathers is
// kept separately and the one-time effects do not run, so a test that needs the count writes it
// too.
void give_father(u16 n, u16 f) {
    nation_set_father_bits(n, f / 8,
                           static_cast<u8>(nation_father_bits(n, f / 8) | (1 << (f % 8))));
}
bool holds_father(u16 n, u16 f) {
    return (nation_father_bits(n, f / 8) >> (f % 8)) & 1;
}

// Each test builds a small world, writes the figures a rule reads, queues the answers the player
// will give and then runs the game's function. The boxes shown, the calls that reached a replaced
// function and the ranges of the random draws are recorded for comparison. Answers and draws are
// used up in order, so they must be queued before the call and in the order in which the function
// asks.
class Diplomacy : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    scripted_draws random;
    // These are references into the scripted draws, so they have to be declared after them.
    // Assigning to draws replaces the script itself.
    std::deque<u16> &draws = random.draws;                  // the answers of random_between
    std::vector<std::pair<u16, u16>> &drawn = random.drawn; // the ranges asked for

    // The land of every meeting: a strip of coast and plain, the powers but the first computers.
    void set_up_land() {
        world.reset(0);
        world.map({
            "::::::::::",
            ":~~~pppph:",
            ":~~~pppph:",
            ":~~~pppph:",
            ":~~~pppph:",
            "::::::::::",
        });
        // Power 0 stays with the human player; several tests below rely on that when they expect a
        // box for power 0 and silence for the others.
        for (u16 n = 1; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
    }

    void SetUp() override {
        WorldTest::SetUp();
        set_up_land();
        ds_write8(static_cast<u16>(unit_type_record_at(1) + UNIT_TYPE_ATTACK), 2); // soldiers
        // A father's row is a name word followed by his field and three era weights. The name
        // numbers start at 1000, the field names at 2000, so an option text such as "#1005 (#2001
        // #3000)" shows exactly which entries were joined.
        for (u16 f = 0; f < 25; ++f) {
            const u16 at = founding_father_at(f);
            ds_write16(at, static_cast<u16>(1000 + f));
            for (u16 i = 0; i < 4; ++i) ds_write8(static_cast<u16>(at + 2 + i), FATHER_ROWS[f][i]);
        }
        for (u16 k = 0; k < 6; ++k)
            ds_write16(static_cast<u16>(NAMES_FATHER_FIELDS + 2 * k), static_cast<u16>(2000 + k));
        ds_write16(0x2E88, 3000); // "Adviser"
        random.install(fakes);
        for (const char *name : {"music_change_mood", "pedia_show_father", "map_view_redraw",
                                 "screen_show_bytes", "tribe_select"})
            fakes.take(name, 1);
        fakes.take("screen_redraw_all", 0);
        fakes.take("intervention_declare_war", 0);
        fakes.take("tribe_change_alarm", 4);
        fakes.take("colony_reveal_area", 2);
        fakes.take("selected_colony_set_building", 2);
        // A string-table entry appended as "#n", so that a test reads which entries were used.
        fakes.take("text_append_table_string", 2, [](const auto &a) -> u32 {
            // Finds the end of the text at offset a[0], appends the entry's number there and
            // closes it with a new NUL. Returning the offset lets a caller go on using the text.
            const std::string add = "#" + std::to_string(a[1]);
            u16 end = a[0];
            while (ds_read8(end)) ++end;
            for (char c : add) ds_write8(end++, static_cast<u8>(c));
            ds_write8(end, 0);
            return a[0];
        });
    }
    // The statistics the ranking and the rule of war read.
    static void stats(u16 n, u16 colonies, u8 people, u8 colonists, u16 strength) {
        // Colonies, people and colonists are bytes, one for each power, but the attack strength is
        // a word, so its index is doubled.
        ds_write8(static_cast<u16>(STATS_COLONIES + n), static_cast<u8>(colonies));
        ds_write8(static_cast<u16>(STATS_COLONY_PEOPLE + n), people);
        ds_write8(static_cast<u16>(STATS_COLONISTS + n), colonists);
        ds_write16(static_cast<u16>(STATS_ATTACK + 2 * n), strength);
    }
    static void region(u16 table, u16 n, u16 r, u8 v) {
        // A region table has a row of 16 bytes for each power, one byte for each region.
        ds_write8(static_cast<u16>(table + 16 * n + r), v);
    }
    static void relate(u16 a, u16 b, u8 bits) {
        // Relations are stored once for each direction. This writes both; a test that needs one
        // side to differ calls the field's setter itself.
        nation_set_relation_field(a, b, bits);
        nation_set_relation_field(b, a, bits);
    }
    static void turn(i16 t) { game_header_set_turn(t); }
};

// ---- the ranking -----------------------------------------------------------------------------

TEST_F(Diplomacy, RankingOrdersThePowersByScore) {
    struct row {
        const char *name;
        i32 gold[4];
        u16 colonies[4];
        u16 strength[4];
        u8 order[4]; // lowest first
    };
    // The expected orders follow from a score of gold / 100 + 2 x colonies + strength. Gold 900,
    // 50000, 199 and 0 gives 9, 500, 1 and 0, hence the order 3, 2, 0, 1. In the last row the
    // scores are 4, 2, 2, 2: the equal powers come out as 3, 2, 1, although four equal scores stay
    // as 0, 1, 2, 3. Any change to the sorting must keep both results.
    const row rows[] = {
        {"four equal scores keep their order",
         {0, 0, 0, 0},
         {1, 1, 1, 1},
         {0, 0, 0, 0},
         {0, 1, 2, 3}},
        {"gold in hundreds", {900, 50000, 199, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {3, 2, 0, 1}},
        {"colonies count twice", {0, 0, 0, 0}, {3, 0, 1, 2}, {0, 5, 0, 0}, {2, 3, 1, 0}},
        {"a later equal lands before an earlier one",
         {0, 0, 0, 0},
         {2, 1, 1, 0},
         {0, 0, 0, 2},
         {3, 2, 1, 0}},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        for (u16 n = 0; n < 4; ++n) {
            nation_set_gold_field(n, r.gold[n]);
            stats(n, r.colonies[n], 0, 0, r.strength[n]);
        }
        const u16 leader = call_european_nations_rank();
        for (u16 k = 0; k < 4; ++k) {
            EXPECT_EQ(ds_read8(static_cast<u16>(RANK_ORDER + k)), r.order[k]) << "rank " << k;
            // The two tables must be inverses of each other: the power at rank k has k as its
            // rank.
            EXPECT_EQ(ds_read8(static_cast<u16>(RANK_OF_POWER + r.order[k])), k);
        }
        // The answer's low byte is the strongest power, the one at the last rank.
        EXPECT_EQ(leader & 0xFF, r.order[3]);
    }
}

// ---- war wanted ------------------------------------------------------------------------------

TEST_F(Diplomacy, WarWantedFollowsTheNumbers) {
    struct row {
        const char *name;
        i16 turn;
        u8 leader;
        u8 people_a, people_b;
        u8 region_colonies_a, units_a, strength_a, units_b, strength_b;
        i8 aggression;
        u16 expected;
    };
    // Rows differ from a passing one in few values. With 7 people on both sides the answer is no,
    // and 8 on b's side alone is enough. The last two rows have the same forces, 16 / 4 = 4
    // against a bar of 5; aggression 1 lowers the bar to 4 and turns the no into a yes.
    const row rows[] = {
        {"before turn 40", 39, 3, 10, 10, 0, 0, 0, 0, 0, 0, 0},
        {"the human leads", 60, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0},
        {"too few colonists on both sides", 60, 3, 7, 7, 0, 0, 0, 0, 0, 0, 0},
        {"b's colonists suffice", 60, 3, 0, 8, 0, 0, 0, 0, 0, 0, 1},
        {"no region counted", 60, 3, 10, 10, 0, 0, 0, 0, 0, 0, 1},
        {"a's colony too weakly held", 60, 3, 10, 10, 1, 2, 4, 1, 4, 0, 0},
        // F = 8, G = 1 + (2 + 4) / 2 = 4: 32 / 4 = 8 >= 0 + 1 - 0 + 4.
        {"strong enough", 60, 3, 10, 10, 0, 0, 8, 2, 4, 0, 1},
        // F = 4, G = 4: 16 / 4 = 4 < 5.
        {"too weak", 60, 3, 10, 10, 0, 0, 4, 2, 4, 0, 0},
        {"aggression tips it", 60, 3, 10, 10, 0, 0, 4, 2, 4, 1, 1},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        turn(r.turn);
        ds_write8(RANK_LEADER, r.leader);
        stats(1, 2, r.people_a, 10, 10);
        stats(2, 2, r.people_b, 10, 10);
        // Both powers' figures go into the same region, since a region where they do not meet
        // would leave nothing to compare.
        region(STATS_REGION_COLONIES, 1, 5, r.region_colonies_a);
        region(STATS_REGION_UNITS, 1, 5, r.units_a);
        region(STATS_REGION_ATTACK, 1, 5, r.strength_a);
        region(STATS_REGION_UNITS, 2, 5, r.units_b);
        region(STATS_REGION_ATTACK, 2, 5, r.strength_b);
        // Aggression is signed but stored as a byte, hence the cast.
        ds_write8(static_cast<u16>(LEADER_TRAITS + 3), static_cast<u8>(r.aggression));
        EXPECT_EQ(call_nation_wants_war_with(1, 2), r.expected);
        EXPECT_EQ(nation_wants_war_with_mode(1, 2, 1), 0u) << "mode 1 always says no";
    }
}

TEST_F(Diplomacy, WarWantedLooksAtTheHumansWars) {
    turn(60);
    ds_write8(RANK_LEADER, 3);
    stats(1, 2, 10, 10, 10);
    stats(2, 2, 10, 10, 10);
    // Contact without a treaty is how a war is recorded; a relation of 0 means the two have never
    // met.
    relate(1, 0, RELATION_CONTACT); // a at war with the human
    stats(0, 2, 10, 5, 20);         // who is stronger
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 0u);
    // Nothing changes but the human's strength, from 20 to 5 against a's 10, and the answer turns
    // from no to yes.
    stats(0, 2, 10, 5, 5);
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 1u);
    // b at war with the human: the colonists are compared with a's, not b's.
    relate(1, 0, RELATION_CONTACT | RELATION_TREATY);
    relate(2, 0, RELATION_CONTACT);
    stats(2, 2, 10, 200, 10);
    // The human has 5 colonists, more than a's 4 but far fewer than b's 200. The expected no is
    // therefore possible only when a's number is used.
    stats(1, 2, 10, 4, 10);
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 0u);
}

TEST_F(Diplomacy, AStrategyIsAskedAfterANo) {
    scoped_environment env({{"KESTU_AI_STRATEGY", "france=militarist"}});
    // Forgetting the strategy makes the environment just set be read; forgetting it again at the
    // end keeps this choice from reaching later tests.
    ai_strategy_forget();
    turn(60);
    ds_write8(RANK_LEADER, 3);
    // With no people on either side the rule of war itself says no at turn 60, so a yes can come
    // from the strategy alone.
    stats(1, 2, 0, 10, 100); // too few colonists: the numbers say no
    stats(2, 2, 0, 10, 10);
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 1u) << "the militarist overrules the no";
    ds_write8(RANK_LEADER, 0);
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 0u) << "not asked while the human leads";
    ds_write8(RANK_LEADER, 3);
    nation_set_flags(2, 0x04);
    EXPECT_EQ(call_nation_wants_war_with(1, 2), 0u) << "not asked once b has broken away";
    ai_strategy_forget();
}

// ---- the automatic update --------------------------------------------------------------------

TEST_F(Diplomacy, PeaceIsMadeWithItsBoxAndOrders) {
    turn(10); // no war before turn 40
    relate(1, 2, RELATION_CONTACT);
    // A standing other than 1 is written first, so that the 1 expected after the treaty must have
    // been set by the update.
    nation_set_treaty_standing(1, 2, 7);
    // A fortified soldier of 2 beside a colony of 1, and a sentried one.
    world.colony(1, 5, 2, "Harbour");
    // Both soldiers stand next to the colony at (5, 2). They differ in their orders alone: peace
    // clears the fortified one's 6 and leaves the sentry's 1.
    const i16 fortified = world.unit(1, 2, 6, 3);
    const i16 sentried = world.unit(1, 2, 6, 1);
    unit_set_orders(static_cast<u16>(fortified), 6);
    unit_set_orders(static_cast<u16>(sentried), 1);
    turn(12); // 1 + 2 + 12 = 15, a multiple of 3
    // The answer is queued before the update because the treaty's box asks for it during the call.
    boxes.answer(0);
    call_nations_update_relations(1, 2);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "SIGNTREATY");
    EXPECT_EQ(boxes.calls[0].argument, 2);
    EXPECT_EQ(nation_relation_field(1, 2), RELATION_CONTACT | RELATION_TREATY);
    EXPECT_EQ(nation_relation_field(2, 1), RELATION_CONTACT | RELATION_TREATY);
    EXPECT_EQ(nation_treaty_standing(1, 2), 1);
    EXPECT_EQ(nation_treaty_standing(2, 1), 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(fortified)), 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(sentried)), 1);
    // Both at peace and wanting none: nothing more.
    call_nations_update_relations(1, 2);
    // The second call is made in the same turn, whose sum still allows the pair to be looked at,
    // so it is the treaty that keeps it silent.
    EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(Diplomacy, PairsRestAndFreeze) {
    turn(13); // 1 + 2 + 13 = 16: not a third turn
    relate(1, 2, RELATION_CONTACT);
    call_nations_update_relations(1, 2);
    EXPECT_TRUE(boxes.calls.empty()) << "a pair that has met waits for its turn";
    // A pair that has met is looked at when the sum of both numbers and the turn is a multiple of
    // 3. 16 is not, so the message is 0 although peace could be made.
    EXPECT_EQ(call_nations_relation_message(1, 2, 0), 0u);
    relate(1, 2, 0); // never met: looked at every turn
    EXPECT_EQ(call_nations_relation_message(1, 2, 0), DIPLOMACY_TEXT_SIGNTREATY);
    // Power 2's side alone is frozen, while the question is asked from power 1's side; the bit has
    // to be looked for in both directions.
    nation_set_relation_field(2, 1, RELATION_FROZEN);
    EXPECT_EQ(call_nations_relation_message(1, 2, 0), 0u) << "02h in either byte freezes";
    call_nations_update_relations(1, 2);
    EXPECT_TRUE(boxes.calls.empty());
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    // The relation goes back to 0, which clears the frozen bit as well. The 0 that follows is then
    // owed to the independence flag.
    relate(1, 2, 0);
    EXPECT_EQ(call_nations_relation_message(1, 2, 0), 0u);
}

TEST_F(Diplomacy, WarEndsATreatyWithoutABoxAndIsDeclaredWithOne) {
    turn(60);
    // The rule of war needs a leader who is not the human and a turn from 40 on. Turn 60 also
    // satisfies the waiting rule, as 1 + 2 + 60 = 63 is a multiple of 3.
    ds_write8(RANK_LEADER, 3);
    stats(1, 2, 10, 10, 10);
    stats(2, 2, 10, 10, 10);
    relate(1, 2, RELATION_CONTACT | RELATION_TREATY);
    nation_set_treaty_standing(1, 2, 1);
    nation_set_treaty_standing(2, 1, 1);
    EXPECT_EQ(call_nations_relation_message(1, 2, 0), DIPLOMACY_TEXT_CANCELTREATY);
    boxes.answer(0);
    call_nations_update_relations(1, 2);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "CANCELTREATY"); // GAME.TXT holds none: nothing shows
    EXPECT_EQ(nation_relation_field(1, 2), RELATION_CONTACT);
    // The treaty ends on both sides: the standing of power 2 toward power 1 is cleared too,
    // although the update was called for power 1.
    EXPECT_EQ(nation_treaty_standing(2, 1), 0);
    // Never met: war declared, no treaty, so the first meeting finds them at war.
    relate(1, 3, 0);
    // For powers 1 and 3 the sum is 1 + 3 + 60 = 64, no multiple of 3. They are looked at all the
    // same because they have never met.
    stats(3, 2, 10, 10, 10);
    boxes.answer(0);
    call_nations_update_relations(1, 3);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[1].section, "DECLAREWAR");
    // The declaration leaves the relation at 0. It does not record a contact, and that is what
    // leaves the first meeting still to come.
    EXPECT_EQ(nation_relation_field(1, 3), 0);
    // Already at war: nothing.
    relate(1, 3, RELATION_CONTACT);
    turn(62); // 1 + 3 + 62 = 66
    // The sum 66 lets the pair be looked at, so the silence comes from the war that already exists
    // and not from the waiting rule.
    call_nations_update_relations(1, 3);
    EXPECT_EQ(boxes.calls.size(), 2u);
}

// ---- liberty bells ---------------------------------------------------------------------------

TEST_F(Diplomacy, BellsNeededByDifficultyYearAndFathers) {
    struct row {
        const char *name;
        u8 difficulty;
        i16 year;
        bool computer;
        u8 fathers;
        bool declared;
        i16 expected;
    };
    // With fathers already held the expected numbers have the form (fathers + 1) x base + 1: 2 x
    // 112 + 1 = 225 and 4 x 567 + 1 = 2269. Without any father half the base is enough, 112 / 2 =
    // 56. After the declaration another need applies, 5000 at difficulty 2.
    const row rows[] = {
        {"computer, easiest, none, before 1600", 0, 1550, true, 0, false, 56},
        {"computer, easiest, second father", 0, 1550, true, 1, false, 225},
        {"human, hardest, 1760, three fathers", 4, 1760, false, 3, false, 2269},
        {"human, 1650 raises by half", 1, 1650, false, 1, false, 2 * 144 + 1},
        {"after the declaration", 2, 1780, false, 5, true, 5000},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        game_header_set_difficulty(r.difficulty);
        game_header_set_year(r.year);
        // Who plays the power matters to the need, so a row picks power 1 for a computer and power
        // 0 for the human.
        const u16 p = r.computer ? 1 : 0;
        nation_set_father_count(p, r.fathers);
        game_header_set_state_flags(r.declared ? STATE_FLAG_INDEPENDENCE : 0);
        EXPECT_EQ(call_nation_liberty_bells_needed(static_cast<i16>(p)), r.expected);
    }
}

TEST_F(Diplomacy, CandidatesAreDrawnOncePerFieldAndTheComputerTakesTheFullestField) {
    game_header_set_year(1550); // era 0: fathers 1, 11, 14, 18 and 24 are never offered
    // A field has five fathers, and one whose weight is 0 in the current era does not count. Field
    // 0 loses father 1 and field 4 loses father 24, which leaves four in each.
    EXPECT_EQ(call_nation_count_available_fathers(1, 0), 4u);
    EXPECT_EQ(call_nation_count_available_fathers(1, 4), 4u);
    give_father(1, 20);
    nation_set_father_count(1, 1);
    EXPECT_EQ(call_nation_count_available_fathers(1, 4), 3u);
    // Counts 4, 5, 3, 4, 3: field 1 has most left.
    EXPECT_EQ(call_nation_category_with_most_fathers_left(1), 1u);
    // One draw for each field, in field order. A range runs from 1 to the sum of the era weights
    // still available: field 0 has 2 + 0 + 9 + 2 + 2 = 15, and field 4 without father 20 has 8 + 6
    // + 3 + 0 = 17.
    draws = {1, 20, 1, 1, 1};
    call_nation_choose_next_father(1);
    // Field 1's sum is 2 + 3 + 5 + 10 + 7 = 27; 20 passes fathers 5, 6, 7 (sum 10) and stops at
    // 8 (sum 20).
    const std::vector<std::pair<u16, u16>> ranges = {{1, 15}, {1, 27}, {1, 20}, {1, 17}, {1, 17}};
    EXPECT_EQ(drawn, ranges);
    // A computer power takes the candidate of the field with most fathers left, field 1, so the
    // draw of 20 decides. The other draws are made all the same.
    EXPECT_EQ(nation_father_being_chosen(1), 8);
    EXPECT_TRUE(boxes.calls.empty());
    // With all 25 fathers held there is no field to name, and 5, one past the last field, says so.
    nation_set_father_count(1, 25);
    EXPECT_EQ(call_nation_category_with_most_fathers_left(1), 5u);
}

TEST_F(Diplomacy, TheHumanChoosesAndF1AsksAgainWithTheSameCandidates) {
    game_header_set_year(1720);
    std::vector<std::string> options;
    // Three rounds of the dialog: Escape, then choice 2 with the help key, then choice 3 without
    // it. The second round shows the encyclopedia for father 5 and chooses nobody; the third takes
    // father 10.
    std::deque<u16> answers = {0xFFFF, 2, 3};
    std::deque<u16> help = {0, 1, 0};
    fakes.take("message_load", 0, [](const auto &) { return 0x70000010u; }, {"ax", "bx", "dx"});
    // The text arrives as an offset in a[2] and a segment in a[3], the option's number in a[4].
    // Keeping both makes the candidates and their order comparable between rounds.
    fakes.take("message_add_element", 5, [&options](const auto &a) -> u32 {
        char text[96];
        mem_read_string(a[3], a[2], text, sizeof text);
        options.push_back(std::to_string(a[4]) + " " + text);
        return 0;
    });
    fakes.take("message_run", 2, [&](const auto &) -> u32 {
        const u16 v = answers.front();
        answers.pop_front();
        // The dialog reports the help key through this word and not through its answer, so the
        // replacement must write it on every round, including the 0 that ends the help.
        ds_write16(0x1F68, help.front());
        help.pop_front();
        return v;
    });
    fakes.take("memory_free", 2);
    call_nation_choose_next_father(0);
    EXPECT_EQ(drawn.size(), 5u) << "one draw per field, made once";
    EXPECT_EQ(fakes.count("message_run"), 3u) << "Escape and F1 ask again";
    EXPECT_EQ(fakes.calls_of("pedia_show_father"),
              (std::vector<std::string>{"pedia_show_father 5"}));
    // Five candidates are listed in each of the three rounds. The comparison below shows that
    // rounds two and three repeat the first instead of drawing new fathers.
    ASSERT_EQ(options.size(), 15u);
    EXPECT_EQ(options[0], "1 #1000 (#2000 #3000)");
    EXPECT_EQ(options[1], "2 #1005 (#2001 #3000)");
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(options[i], options[i + 5]);
        EXPECT_EQ(options[i], options[i + 10]);
    }
    EXPECT_EQ(nation_father_being_chosen(0), 10);
    EXPECT_EQ(ds_read16(0x1F66), 1);
}

TEST_F(Diplomacy, BellsBringTheFatherAndAfterTheDeclarationTheIntervention) {
    fakes.take("continental_congress_show", 2);
    game_header_set_year(1550);
    nation_set_father_being_chosen(1, 12);
    // One father costs 56 bells here, the need in the first row of the bells table. 50 leaves the
    // choice open, and the next 6 reach it exactly, so reaching the need is enough.
    call_nation_add_liberty_bells(1, 50);
    EXPECT_EQ(nation_liberty_bells(1), 50);
    EXPECT_EQ(nation_liberty_bells_this_turn(1), 50);
    call_nation_add_liberty_bells(1, 6); // 56 reached
    EXPECT_TRUE(holds_father(1, 12));
    EXPECT_EQ(nation_father_count(1), 1);
    EXPECT_EQ(nation_liberty_bells(1), 0);
    // Joining empties the stock of bells but not the turn's count, which still shows 50 + 6.
    EXPECT_EQ(nation_liberty_bells_this_turn(1), 56);
    EXPECT_EQ(ds_read8(static_cast<u16>(HEADER_FIRST_HOLDERS + 12)), 1);
    EXPECT_TRUE(boxes.calls.empty()) << "a computer power's father joins silently";
    EXPECT_EQ(fakes.count("continental_congress_show"), 0u);

    // After the declaration: the first bells ever bring no announcement ...
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    // After the declaration the bells work toward the intervention. At difficulty 0 the need is
    // 2000, the number the second box shows.
    game_header_set_intervention_nation(2);
    game_header_set_difficulty(0);
    nation_set_liberty_bells(0, 0);
    call_nation_add_liberty_bells(0, 100);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(drawn.size(), 0u) << "no father is chosen after the declaration";
    // ... the next ones do, once.
    boxes.answer(0);
    // Two answers, since the announcement is a pair of boxes: the hint first, then the power that
    // considers helping. A later call must not show them again.
    boxes.answer(0);
    call_nation_add_liberty_bells(0, 100);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "AMBUSHHINT");
    EXPECT_EQ(boxes.calls[1].section, "CONSIDER");
    EXPECT_EQ(boxes.calls[1].argument, 1);
    EXPECT_EQ(boxes.calls[1].numbers[0], 2000);
    call_nation_add_liberty_bells(0, 100);
    EXPECT_EQ(boxes.calls.size(), 2u);
    // A computer power's bells reach the need: the intervention starts.
    nation_set_liberty_bells(3, 1990);
    // 1990 + 10 meets the need of 2000 exactly. The stock is then emptied, as it is when a father
    // joins.
    call_nation_add_liberty_bells(3, 10);
    EXPECT_EQ(fakes.count("intervention_declare_war"), 1u);
    EXPECT_EQ(nation_liberty_bells(3), 0);
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE | 0x02 | 0x04);
    nation_set_liberty_bells(3, 1990);
    // Same bells as before, but with the further state flags set the war is not declared a second
    // time and the stock stays at 2000.
    call_nation_add_liberty_bells(3, 10);
    EXPECT_EQ(fakes.count("intervention_declare_war"), 1u);
    EXPECT_EQ(nation_liberty_bells(3), 2000) << "keeps growing once the intervention began";
}

// ---- the fathers' one-time effects -----------------------------------------------------------

TEST_F(Diplomacy, AHumanPlayersFatherIsAnnounced) {
    fakes.take("continental_congress_show", 2);
    boxes.answer(0);
    call_nation_add_founding_father(0, 3);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "FREEDOM");
    EXPECT_EQ(fakes.calls_of("continental_congress_show"),
              (std::vector<std::string>{"continental_congress_show 0 3"}));
    EXPECT_EQ(fakes.calls_of("pedia_show_father"),
              (std::vector<std::string>{"pedia_show_father 3"}));
    // Joining clears the choice to -1, so that a new father has to be chosen before bells can
    // bring another.
    EXPECT_EQ(nation_father_being_chosen(0), -1);
    // The first holder stays the first.
    call_nation_add_founding_father(1, 3);
    // The table keeps the number of the power that had the father first, so power 1's later
    // success leaves the 0 of power 0.
    EXPECT_EQ(ds_read8(static_cast<u16>(HEADER_FIRST_HOLDERS + 3)), 0);
}

TEST_F(Diplomacy, OneTimeEffects) {
    // 9: a Stockade for colonies of three or more.
    const i16 big = world.colony(1, 5, 2, "Big");
    const i16 small = world.colony(1, 7, 3, "Small");
    // Three colonists against two puts the colonies on both sides of the limit. Setting the
    // building is replaced, so the single recorded call shows that one colony qualified.
    for (int i = 0; i < 3; ++i) world.colonist(big, 0, 28);
    for (int i = 0; i < 2; ++i) world.colonist(small, 0, 28);
    const u16 noted = ds_read16(SELECTED_COLONY_INDEX);
    call_nation_add_founding_father(1, 9);
    // The effect selects each colony it works on. The selection noted before the call has to be
    // restored, or the caller would go on with another colony.
    EXPECT_EQ(fakes.calls_of("selected_colony_set_building"),
              (std::vector<std::string>{"selected_colony_set_building 0 1"}));
    EXPECT_EQ(ds_read16(SELECTED_COLONY_INDEX), noted) << "the noted colony is selected again";

    // 14: a Frigate for the power's ships' tile, given the power's go-to; none when the table
    // is full.
    fakes.take("unit_create", 4, [](const auto &) { return 0xFFFFu; });
    // The replacement answers FFFFh, the sign that no unit could be made. The function must stop
    // there and not write orders to a unit with that index.
    call_nation_add_founding_father(2, 14);
    EXPECT_EQ(fakes.calls_of("unit_create"),
              (std::vector<std::string>{"unit_create 17 2 -22 -22"}));
    // From here the real function creates the ship, so the unit table can be looked at.
    fakes.forget("unit_create");
    nation_set_arrival_x(2, 4);
    nation_set_arrival_y(2, 3);
    const i16 before = game_header_unit_count();
    call_nation_add_founding_father(3, 14);
    if (game_header_unit_count() == before + 1) {
        const u16 ship = static_cast<u16>(before);
        EXPECT_EQ(unit_type(ship), 17);
        EXPECT_EQ(unit_target_x(ship), nation_arrival_x(3));
        EXPECT_EQ(unit_target_y(ship), nation_arrival_y(3));
    }

    // 16: alarm brought to 0 where above 0, every village's tension toward p 0.
    tribe_set_alarm_field(2, 1, 30);
    // Tribe 3 has no alarm toward power 1 and must not appear among the calls. For tribe 2 the
    // change is the negative of its alarm, -30, which brings it to 0.
    tribe_set_alarm_field(3, 1, 0);
    const i16 v = world.village(5, 8, 4, 3);
    village_set_tension(static_cast<u16>(v), 1, 77);
    call_nation_add_founding_father(1, 16);
    EXPECT_EQ(fakes.calls_of("tribe_change_alarm"),
              (std::vector<std::string>{"tribe_change_alarm 2 1 -30 0"}));
    EXPECT_EQ(village_tension(static_cast<u16>(v), 1), 0);

    // 18: the human's rebels +20, at most 100; a computer power gets nothing.
    game_header_set_rebel_share(90);
    // Power 1 is played by the computer, so the share stays at 90. For the human 90 + 20 would be
    // 110 and is held at 100.
    call_nation_add_founding_father(1, 18);
    EXPECT_EQ(game_header_rebel_share(), 90);
    fakes.take("continental_congress_show", 2);
    boxes.answer(0);
    call_nation_add_founding_father(0, 18);
    EXPECT_EQ(game_header_rebel_share(), 100);

    // 24: converts of p on the map and in its colonies become free colonists.
    const i16 convert = world.unit(0, 1, 6, 4);
    const i16 other = world.unit(0, 2, 7, 4);
    // 27 marks a convert and 28 a free colonist. Power 2's unit is given the same 27 to show that
    // the effect stays with the power that won the father.
    unit_set_specialty(static_cast<u16>(convert), 27);
    unit_set_specialty(static_cast<u16>(other), 27);
    world.colonist(big, 0, 27);
    call_nation_add_founding_father(1, 24);
    EXPECT_EQ(unit_specialty(static_cast<u16>(convert)), 28);
    EXPECT_EQ(unit_specialty(static_cast<u16>(other)), 27);
    // The colony already had three colonists from the first part of this test, so the convert
    // added here has index 3.
    EXPECT_EQ(colony_colonist_specialty(static_cast<u16>(big), 3), 28);
}

TEST_F(Diplomacy, IndependenceNameNumbersFromTwentyFive) {
    // The name is written into a buffer on the emulated stack, so room for it is reserved before
    // the call and the text is read back from there.
    stack_frame frame(32);
    call_founding_father_independence_name(27, frame.at());
    char text[32];
    mem_read_string(cpu.DS, frame.at(), text, sizeof text);
    EXPECT_STREQ(text, "#2005 3");
}

// ---- the congress hall -----------------------------------------------------------------------

class Congress : public Diplomacy {
  protected:
    std::vector<std::string> sheets;
    void SetUp() override {
        Diplomacy::SetUp();
        // An answer of 0 means that the picture was loaded. The test without a picture replaces
        // this with 1.
        fakes.take("picture_load", 8, [](const auto &) { return 0u; });
        fakes.take("palette_set", 2);
        fakes.take("surface_copy_rectangle", 9, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_clear", 0);
        fakes.take("wait_for_key_or_click", 0);
        fakes.take("sprite_arena_reset", 0);
        fakes.take("sprite_arena_reload", 0);
        fakes.take("sprite_draw_scaled", 4, nullptr, {"ax", "dx", "bx"});
        fakes.take("sprite_arena_load_sheet", 0,
                   [this](const auto &a) -> u32 {
                       char name[16];
                       // The sheet's name is passed as an offset in BX, the second of the two
                       // registers recorded, and is read from the data segment during the call,
                       // while it is still there.
                       mem_read_string(cpu.DS, a[1], name, sizeof name);
                       sheets.emplace_back(name);
                       return 0;
                   },
                   {"ax", "bx"});
    }
};

TEST_F(Congress, EmptyHallSheetNamesAndTheNewFather) {
    // -1 stands for no new father. The hall is then drawn once from the fathers already held, and
    // without any no sheet is loaded.
    call_continental_congress_show(0, -1);
    EXPECT_TRUE(sheets.empty()) << "the empty hall";
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
    EXPECT_EQ(fakes.count("screen_show_bytes"), 0u);

    // The fathers are given in the order 10, 9, 0, so that the expected 10, 0, 9 can come from the
    // portrait order alone, neither from the number nor from the order of joining.
    give_father(0, 10);
    give_father(0, 9);
    give_father(0, 0);
    call_continental_congress_show(0, -1);
    // In the portrait order: 10 in slot 12, 0 in slot 14, 9 in slot 21.
    EXPECT_EQ(sheets, (std::vector<std::string>{"CC-10", "CC-00", "CC-09"}));
    EXPECT_EQ(ds_read16(0x0372), 1);

    sheets.clear();
    call_continental_congress_show(0, 9);
    // With a new father the hall is drawn twice: first without him, two sheets, then with him,
    // three. He must still be held when the show is over, which the last check makes sure of.
    EXPECT_EQ(sheets, (std::vector<std::string>{"CC-10", "CC-00", "CC-10", "CC-00", "CC-09"}));
    EXPECT_EQ(fakes.calls_of("screen_show_bytes"),
              (std::vector<std::string>{"screen_show_bytes 8"}));
    EXPECT_TRUE(holds_father(0, 9));
}

TEST_F(Congress, NoPictureNoWait) {
    // Taking the name again replaces the answer given in SetUp. Without a picture the wait is
    // skipped, but the sprite arena still has to be loaded again for the screens that follow.
    fakes.take("picture_load", 8, [](const auto &) { return 1u; });
    call_continental_congress_show(0, -1);
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 0u);
    EXPECT_EQ(fakes.count("sprite_arena_reload"), 1u);
}

// ---- contacts after a move -------------------------------------------------------------------

class Contacts : public Diplomacy {
  protected:
    std::vector<i16> evasion; // by unit index
    void SetUp() override {
        Diplomacy::SetUp();
        // Indexed by unit number, with 2 for every unit a test does not mention. The list has 64
        // places, so a test must not create more units than that.
        evasion.assign(64, 2);
        fakes.take("unit_ship_evasion", 1,
                   [this](const auto &a) { return static_cast<u32>(evasion[a[0]]); });
        fakes.take("unit_movement_points", 1, [](const auto &) { return 18u; });
        fakes.take("map_view_redraw_tile", 2);
        fakes.take("music_set_next_mood", 1);
        fakes.take("first_event_show", 1);
        // Negotiations are recorded and not held. A contact made in these tests therefore stays as
        // the move left it, without a treaty.
        fakes.take("nations_negotiate", 5, [](const auto &) { return 1u; });
    }
};

TEST_F(Contacts, WarshipsHoldAShipBack) {
    struct row {
        const char *name;
        u16 draw;
        u8 used;
        const char *section;
    };
    // E = 3 for our ship, the draw is 1 .. 3 + 5 + 2.
    const row rows[] = {
        {"caught just: half the penalty", 3, 4, "SHIPSLOW"},
        {"caught", 7, 8, "SHIPSLOW"},
        {"slips past", 2, 0, "SHIPRUN"},
    };
    // The draw has 3 + 5 + 2 = 10 values. A draw of 2 is below our evasion of 3 and lets the ship
    // pass; 3 equals it and costs half, 4; 7 is above it and costs the whole 8.
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        world.reset(0);
        world.map({"::::::", ":~~~p:", ":~~~p:", "::::::"});
        const i16 ship = world.unit(13, 0, 1, 1);
        const i16 warship = world.unit(18, 1, 2, 1);
        evasion[static_cast<std::size_t>(ship)] = 3;
        evasion[static_cast<std::size_t>(warship)] = 5;
        boxes.calls.clear();
        // The recorded ranges would pile up over the rows, so they are cleared before each to
        // leave the single range 1 to 10.
        drawn.clear();
        draws = {r.draw};
        boxes.answer(0);
        call_unit_check_contacts(ship, 1, 1);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{1, 10}}));
        EXPECT_EQ(unit_moves_used(static_cast<u16>(ship)), r.used);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, r.section);
        EXPECT_EQ(boxes.calls[0].argument, 0);
    }
}

TEST_F(Contacts, FortsSlowShipsPassingBy) {
    struct row {
        const char *name;
        bool fortress, fort, treaty;
        u8 used;
    };
    const row rows[] = {
        {"a Fortress ends the move", true, true, false, 50},
        {"a Fort costs two thirds", false, true, false, 2},
        {"no guns", false, false, false, 0},
        {"a treaty lets it pass", true, true, true, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        world.reset(0);
        world.map({"::::::", ":~~pp:", ":~~pp:", "::::::"});
        const i16 ship = world.unit(13, 0, 2, 1);
        world.colony(1, 3, 1, "Guns");
        // The colony's owner must have a treaty with the ship's power for its guns to stay silent.
        // The other rows leave the powers unmet, which does not protect the ship.
        relate(0, 1, r.treaty ? RELATION_CONTACT | RELATION_TREATY : 0);
        // The replacement holds a reference to the current row, so it is installed anew in every
        // round. Building level 2 is the Fortress and 1 the Fort; with both standing the Fortress
        // decides.
        fakes.take("colony_has_building", 2, [&r](const auto &a) -> u32 {
            return a[1] == 2 ? r.fortress : (a[1] == 1 ? r.fort : 0);
        });
        boxes.calls.clear();
        // An answer is queued only when a box is expected, so that a queue left over from one row
        // cannot answer a box of the next.
        if (r.used) boxes.answer(0);
        call_unit_check_contacts(ship, 2, 1);
        EXPECT_EQ(unit_moves_used(static_cast<u16>(ship)), r.used);
        EXPECT_EQ(boxes.calls.size(), r.used ? 1u : 0u);
        if (r.used) {
            EXPECT_EQ(boxes.calls[0].section, "SHIPSLOW");
        }
        EXPECT_EQ(fakes.count("nations_negotiate"), 0u) << "a ship meets nobody";
    }
}

TEST_F(Contacts, ALandUnitBesideAShipMeetsNobody) {
    world.map({"::::::", ":~~pp:", ":~~pp:", "::::::"});
    const i16 scout = world.unit(5, 0, 3, 1);
    const i16 ship = world.unit(13, 1, 2, 1);
    // The ship gets sentry orders to make waking visible: had the meeting taken place, they would
    // have been cleared, as the soldier's are further down.
    unit_set_orders(static_cast<u16>(ship), 1);
    call_unit_check_contacts(scout, 3, 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(ship)), 1) << "nobody woken";
    EXPECT_EQ(fakes.count("nations_negotiate"), 0u);
    EXPECT_EQ(nation_relation_field(0, 1), 0);
    // On land the two powers meet, and the human power speaks first.
    const i16 soldier = world.unit(1, 1, 4, 2);
    // Now a land unit of power 1 stands beside the scout, at (4, 2) against (3, 1). The same call
    // wakes it, notes the contact on both sides and starts the negotiation.
    unit_set_orders(static_cast<u16>(soldier), 1);
    call_unit_check_contacts(scout, 3, 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(soldier)), 0) << "the sentry wakes";
    EXPECT_EQ(
        fakes.calls_of("nations_negotiate"),
        (std::vector<std::string>{"nations_negotiate 0 1 " + std::to_string(scout) + " 3 0"}));
    EXPECT_EQ(nation_relation_field(0, 1), RELATION_CONTACT);
    EXPECT_EQ(nation_relation_field(1, 0), RELATION_CONTACT);
}

TEST_F(Contacts, FirstContactWithATribe) {
    fakes.take("tribe_alarm", 2, [](const auto &) { return 0u; });
    for (const i16 answer : {2, 1}) {
        SCOPED_TRACE(answer == 2 ? "refused" : "accepted");
        world.reset(0);
        world.map({"::::::", ":pppp:", ":pppp:", "::::::"});
        const i16 scout = world.unit(5, 0, 2, 1);
        world.village(1, 3, 1, 4); // tribe 1, nation id 5
        // The alarm starts above 20, so the drop to 20 can be told from an alarm that was left
        // alone.
        tribe_set_alarm_field(1, 0, 50);
        ds_write16(static_cast<u16>(0x59E4 + 2 * 5), 40); // no "come to us" word
        // The tribe's level row: its name, the settlement word, the plural.
        const char table[] = "Agrarian\0Village\0Villages";
        // Three strings, each closed by its NUL, follow each other in the block; sizeof includes
        // the last NUL. The level's row then refers to them as entries 0, 1 and 2, and the plural,
        // entry 2, is what the box must show.
        mem_write_block(0x6000, 0, table, sizeof table);
        ds_write_far(STRING_TABLE_MEMORY, far_make(0x6000, 0));
        ds_write16(STRING_TABLE_COUNT, 3);
        tribe_set_level(1, 1);
        for (u16 w = 0; w < 3; ++w)
            ds_write16(static_cast<u16>(NAMES_VILLAGE_LEVELS + NAMES_VILLAGE_LEVEL_SIZE + 2 * w),
                       w);
        boxes.calls.clear();
        // Calls and boxes are cleared together, since the checks compare complete lists and the
        // first round's entries would still be in them.
        fakes.calls.clear();
        boxes.answer(answer);
        boxes.answer(0);
        call_unit_check_contacts(scout, 2, 1);
        EXPECT_EQ(tribe_alarm_field(1, 0), 20) << "the alarm drops to 20 at once";
        EXPECT_EQ(nation_relation_field(0, 5) & RELATION_CONTACT, RELATION_CONTACT);
        EXPECT_EQ(tribe_turn_state(1, 0), 2);
        ASSERT_EQ(boxes.calls.size(), 2u);
        EXPECT_EQ(boxes.calls[0].section, "INDIANWELCOME");
        EXPECT_EQ(boxes.calls[0].argument, 1);
        EXPECT_EQ(boxes.calls[0].strings[1], "Villages") << "the settlements, counted";
        // Refusing keeps the contact, raises the alarm by 100 and gives no treaty. Accepting sets
        // the treaty bit as well and shows another box.
        if (answer == 2) {
            EXPECT_EQ(boxes.calls[1].section, "INDIANSHUN");
            EXPECT_EQ(fakes.calls_of("tribe_change_alarm"),
                      (std::vector<std::string>{"tribe_change_alarm 1 0 100 0"}));
            EXPECT_EQ(nation_relation_field(0, 5), RELATION_CONTACT) << "contact without treaty";
        } else {
            EXPECT_EQ(boxes.calls[1].section, "INDIANPEACE");
            EXPECT_EQ(nation_relation_field(0, 5), RELATION_CONTACT | RELATION_TREATY);
        }
        EXPECT_EQ(fakes.calls_of("first_event_show"),
                  (std::vector<std::string>{"first_event_show 4"}));
    }
}

// A native unit beside a colony with 80 food, its village trading a food surplus of 10.
class Begging : public Contacts {
  protected:
    i16 brave = -1, colony = -1, home = -1;
    void SetUp() override {
        Contacts::SetUp();
        world.map({"::::::", ":pppp:", ":pppp:", "::::::"});
        colony = world.colony(0, 3, 1, "Harbour");
        // The stocks start at offset 154 of the colony's record, a word for each good, and food is
        // good 0.
        ds_write16(static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154), 80);
        home = world.village(2, 1, 2, 4); // tribe 2, nation id 6
        brave = world.unit(19, 6, 2, 1);
        // The native unit has to know its village: tension, trade values and the tribe's reaction
        // are all taken from there.
        unit_set_home(static_cast<u16>(brave), static_cast<u8>(home));
        relate(0, 6, RELATION_CONTACT | RELATION_TREATY);
        village_set_tension(static_cast<u16>(home), 0, 20);
        // The trade values are computed into fixed words of the data segment, so the replacement
        // writes the food surplus there instead of returning it.
        fakes.take("tribe_alarm", 2, [](const auto &) { return 30u; });
        fakes.take("selected_village_compute_trade_values", 0, [](const auto &) {
            ds_write16(0x9E58, 10);
            ds_write16(0x9E78, 0);
            return 0u;
        });
        fakes.take("unit_animate_move", 7);
        fakes.take("map_view_centre_on", 3);
        fakes.take("map_view_draw_area", 5);
        fakes.take("unit_use_up_moves", 1);
        game_header_set_difficulty(2);
        // Gift mood: 20 < 128; x = 300 >= q = 20 + 4 x 5; the begging draw 5 <= 10.
        draws = {300, 1, 5};
    }
};

TEST_F(Begging, RefusedRaisesTensionAndAlarm) {
    boxes.answer(1);
    call_unit_check_contacts(brave, 2, 1);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "INDIANBEGFOOD");
    // Half of the colony's 80 food is asked for, and the box shows the stock beside it.
    EXPECT_EQ(boxes.calls[0].numbers[0], 40);
    EXPECT_EQ(boxes.calls[0].numbers[1], 80);
    // The tension starts at 20 in SetUp, so half more is 30.
    EXPECT_EQ(village_tension(static_cast<u16>(home), 0), 30) << "raised by half";
    // c = ((difficulty + 1) >> 1) + 1 = 2 at difficulty 2, halved: the gift draw passed.
    const std::string toward = fix_enabled(FIX_TRIBE) ? "0" : "6";
    // Which power the alarm is counted toward depends on the fix: 0 is the refusing player, 6 the
    // tribe's own nation id, tribe 2 + 4. The expected text follows the switch, so this test holds
    // with either setting.
    EXPECT_EQ(fakes.calls_of("tribe_change_alarm"),
              (std::vector<std::string>{"tribe_change_alarm 2 " + toward + " 1 0"}));
    EXPECT_EQ(fakes.count("unit_use_up_moves"), 1u) << "a native unit's moves end";
    EXPECT_EQ(ds_read16(static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154)),
              80);
}

TEST_F(Begging, WithoutTheTribeFixTheAlarmGoesTowardTheTribesOwnId) {
    // The set is read once: forgotten when the switch is set and again when it is put back.
    as_found.at_end(fixes_forget);
    // A list of fixes without the tribe's one switches it off, and the assertion below makes sure
    // of it before the behaviour is looked at.
    as_found.set_environment("KESTU_FIXES", "random");
    fixes_forget();
    ASSERT_EQ(fix_enabled(FIX_TRIBE), 0);
    boxes.answer(1);
    call_unit_check_contacts(brave, 2, 1);
    EXPECT_EQ(fakes.calls_of("tribe_change_alarm"),
              (std::vector<std::string>{"tribe_change_alarm 2 6 1 0"}));
}

TEST_F(Begging, GivenFoodBringsAGift) {
    boxes.answer(2);
    boxes.answer(0); // the gift's box
    fakes.take("selected_colony_storage_capacity", 0, [](const auto &) { return 100u; });
    // One more draw than in SetUp: giving food is followed by a gift, and that asks for a number
    // too.
    draws = {300, 1, 5, 1};
    call_unit_check_contacts(brave, 2, 1);
    ASSERT_GE(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "INDIANBEGFOOD");
    EXPECT_EQ(ds_read16(static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154)),
              40);
    // Giving clears the village's tension, where refusing raised it to 30. 80 - 40 = 40 food stays
    // in the colony.
    EXPECT_EQ(village_tension(static_cast<u16>(home), 0), 0);
    EXPECT_EQ(tribe_turn_state(2, 0), 2);
    EXPECT_EQ(boxes.calls[1].section, "INDIANGIVESTUFF");
}

// ---- visits to foreign colonies --------------------------------------------------------------

class ColonyVisits : public Contacts {
  protected:
    i16 colony = -1;
    void SetUp() override {
        Contacts::SetUp();
        world.map({"::::::", ":pppp:", ":pppp:", "::::::"});
        colony = world.colony(1, 3, 1, "Fort Royal");
        fakes.take("random_reseed", 0);
        fakes.take("colony_screen_run", 1);
        fakes.take("unit_use_up_moves", 1);
    }
    void stock(u16 good, u16 amount) {
        // Adds two bytes for each good to the start of the stocks, the same layout in which SetUp
        // of the begging tests writes the food.
        ds_write16(
            static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good),
            amount);
    }
    u16 stock_of(u16 good) const {
        return ds_read16(
            static_cast<u16>(colony_record_offset(static_cast<u16>(colony)) + 154 + 2 * good));
    }
    static void price(u16 n, u16 good, u8 p) {
        // One row of 16 prices for each power, a byte for each good.
        ds_write8(static_cast<u16>(0x84BC + 16 * n + good), p);
    }
};

TEST_F(ColonyVisits, ASeasonedScoutSpiesOrIsCaught) {
    fakes.take("selected_colony_building_level", 1, [](const auto &) { return 3u; }); // Fortress
    game_header_set_difficulty(2);
    // The draws lie on both sides of w = 9 in a range of 1 to 4 x 9 = 36. 9 or less means that the
    // scout is caught, so a seasoned one is lost in one case out of four.
    for (const u16 draw : {9, 10}) {
        SCOPED_TRACE(draw);
        const i16 scout = world.unit(5, 0, 2, 1);
        unit_set_specialty(static_cast<u16>(scout), 22);
        boxes.calls.clear();
        fakes.calls.clear();
        drawn.clear();
        boxes.answer(2);
        // The box about the lost scouts needs an answer of its own; a successful visit opens the
        // colony screen instead.
        if (draw == 9) boxes.answer(0);
        draws = {draw};
        const i16 units = game_header_unit_count();
        // The answer is 1 in both cases, since the visit has dealt with the move whether or not
        // the scout survives.
        EXPECT_EQ(call_unit_enter_foreign_colony(scout, colony), 1u);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{1, 36}})) << "w = (6 + 12) / 2 = 9";
        EXPECT_EQ(boxes.calls[0].section, "SCOUTCOLONY");
        EXPECT_EQ(boxes.calls[0].argument, 3);
        if (draw == 9) {
            ASSERT_EQ(boxes.calls.size(), 2u);
            EXPECT_EQ(boxes.calls[1].section, "LOSTOURSCOUTS");
            EXPECT_EQ(game_header_unit_count(), units - 1);
            EXPECT_EQ(stock_of(8), 100u);
            EXPECT_EQ(fakes.count("unit_use_up_moves"), 0u) << "a lost scout is not touched";
        } else {
            EXPECT_EQ(fakes.calls_of("colony_screen_run"),
                      (std::vector<std::string>{"colony_screen_run " + std::to_string(colony)}));
            EXPECT_EQ(ds_read16(0x0B98), 0);
            EXPECT_EQ(ds_read8(0x0337), 1);
            EXPECT_EQ(fakes.count("unit_use_up_moves"), 1u);
        }
    }
}

TEST_F(ColonyVisits, SeeingTheMayorIsAFirstMeetingAndStormingGoesOn) {
    const i16 scout = world.unit(5, 0, 2, 2);
    boxes.answer(1);
    EXPECT_EQ(call_unit_enter_foreign_colony(scout, colony), 1u);
    EXPECT_EQ(
        fakes.calls_of("nations_negotiate"),
        (std::vector<std::string>{"nations_negotiate 0 1 " + std::to_string(scout) + " 1 1"}));
    boxes.answer(3);
    // An answer of 0 hands the move back to the caller, who goes on with the attack. A soldier
    // gets it at once, without a box, which is why no answer is queued for him.
    EXPECT_EQ(call_unit_enter_foreign_colony(scout, colony), 0u);
    const i16 soldier = world.unit(1, 0, 2, 2);
    EXPECT_EQ(call_unit_enter_foreign_colony(soldier, colony), 0u);
    // During the war of independence the soldier is held back with a word.
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    // In the war of independence the same soldier is stopped: a box is shown and the answer
    // becomes 1.
    boxes.answer(0);
    EXPECT_EQ(call_unit_enter_foreign_colony(soldier, colony), 1u);
    EXPECT_EQ(boxes.calls.back().section, "NOWARSDURINGREV");
}

TEST_F(ColonyVisits, TradeOffersNoStapleGoodsBeforeIndependence) {
    // The visit reaches the trade offer because the powers have a treaty and the visitor holds
    // father 4; both are needed here before a wagon is sent.
    relate(0, 1, RELATION_CONTACT | RELATION_TREATY);
    give_father(0, 4);
    game_header_set_difficulty(2);
    for (u16 g = 0; g < 16; ++g) price(1, g, 0);
    price(1, 4, 3); // furs: 100 are worth 300
    // Goods 0, 5, 14 and 15 are in stock at a better price than cloth, so they would be offered
    // first if nothing kept them out. The box must name the cloth nevertheless.
    for (const u16 g : {0, 5, 14, 15}) {
        stock(g, 100);
        price(1, g, 3);
    }
    stock(11, 100);
    price(1, 11, 2);
    struct row {
        const char *name;
        i16 answer;
        u8 cargo, amount;
        i32 gold;
        u16 furs;
    };
    // Gold and furs carry over from row to row while each row brings a new wagon, so the order of
    // the rows matters. The exchange leaves 100 furs in the colony, the sale makes it 200 and
    // brings 300 - 30 = 270 gold, and the last two rows change neither.
    const row rows[] = {
        {"exchange", 1, 11, 100, 0, 100},
        {"sell: 300 less 10 percent", 2, 0, 0, 270, 200},
        {"keep", 3, 4, 100, 270, 200},
        {"Escape keeps the cargo", -1, 4, 100, 270, 200},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        const i16 wagon = world.unit(12, 0, 2, 1);
        world.cargo(wagon, 4, 100);
        // The draw is the discount in percent, taken from 10 to 36.
        draws = {10};
        drawn.clear();
        boxes.calls.clear();
        boxes.answer(r.answer);
        EXPECT_EQ(call_unit_enter_foreign_colony(wagon, colony), 1u);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{10, 36}}));
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, "TRADEWITH");
        EXPECT_EQ(boxes.calls[0].argument, 1);
        EXPECT_EQ(boxes.calls[0].numbers[0], 100); // the cloth offered
        EXPECT_EQ(boxes.calls[0].numbers[2], 270);
        const u16 w = static_cast<u16>(wagon);
        // A sold cargo empties the hold. Its fields are read only while a hold is in use, and an
        // empty wagon counts as cargo 0, amount 0.
        EXPECT_EQ(unit_holds_used(w) ? unit_hold_cargo(w, 0) : 0, r.cargo);
        EXPECT_EQ(unit_holds_used(w) ? unit_hold_amount(w, 0) : 0, r.amount);
        EXPECT_EQ(nation_gold_field(0), r.gold);
        EXPECT_EQ(stock_of(4), r.furs);
        EXPECT_EQ(stock_of(11), 100u) << "the colony keeps its own stock";
    }
}

TEST_F(ColonyVisits, EscapeFromTheHoldChoiceEndsTheVisit) {
    relate(0, 1, RELATION_CONTACT | RELATION_TREATY);
    give_father(0, 4);
    const i16 ship = world.unit(15, 0, 2, 1);
    world.cargo(ship, 4, 100);
    // A second cargo makes the game ask which hold to trade from. With a single one, as in the
    // test above, the offer comes at once.
    world.cargo(ship, 2, 50);
    fakes.take("message_load", 0, [](const auto &) { return 0x70000010u; }, {"ax", "bx", "dx"});
    fakes.take("message_add_element", 5);
    // FFFFh is the menu's answer to Escape. The visit still counts as done, answer 1, but no offer
    // is made and both cargoes stay.
    fakes.take("message_run", 2, [](const auto &) { return 0xFFFFu; });
    fakes.take("memory_free", 2);
    EXPECT_EQ(call_unit_enter_foreign_colony(ship, colony), 1u);
    EXPECT_EQ(fakes.count("message_add_element"), 3u) << "two holds and the cancel label";
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(unit_holds_used(static_cast<u16>(ship)), 2);
}

// ---- negotiations ----------------------------------------------------------------------------

class Negotiation : public Diplomacy {
  protected:
    void SetUp() override {
        Diplomacy::SetUp();
        fakes.take("sound_command", 1);
        fakes.take("first_event_show", 1);
        // The GREAT and MEEKNESS lines: no text file in a lean machine.
        fakes.take("text_file_read_section_line", 3, [](const auto &) { return 1u; });
        fakes.take("map_view_redraw_tile", 2);
        numbers();
    }
    // Difficulty 2, each power with 3 colonies, 10 colonists and strength 10, 5000 gold, no
    // meeting held yet; power 0's scout on the coast.
    void numbers() {
        // All powers start equal, so a test has to change one side to make it stronger, poorer or
        // exposed. The last meetings are set to 0, which is far enough back for every turn used
        // below.
        game_header_set_difficulty(2);
        for (u16 n = 0; n < 4; ++n) {
            stats(n, 3, 10, 10, 10);
            nation_set_gold_field(n, 5000);
        }
        for (u16 n = 0; n < 4; ++n) ds_write16(static_cast<u16>(HEADER_LAST_MEETING + 2 * n), 0);
        scout = world.unit(5, 0, 2, 2);
    }
    // A new land for the next row: power 0 (human) meets power 1, with which it has a treaty,
    // at turn 30 (too early for an aggressive partner).
    void fresh_meeting() {
        // The order matters: the land is emptied first, then the attack value, the figures and the
        // scout are written, and the turn and treaty last. What an earlier row recorded or left in
        // the draws is cleared, so that complete lists can be compared.
        set_up_land();
        ds_write8(static_cast<u16>(unit_type_record_at(1) + UNIT_TYPE_ATTACK), 2); // soldiers
        numbers();
        turn(30);
        relate(0, 1, RELATION_CONTACT | RELATION_TREATY);
        boxes.calls.clear();
        fakes.calls.clear();
        draws.clear();
    }
    // Power 1 exposed: it holds 2 colonies in region 3 with no units there, where power 0's
    // field force is 10 (P = 10 << 1).
    static void exposed() {
        // Two colonies without units against a field force of 10 give P = 20, the number from
        // which the gift of 20 x 100 is worked out further down.
        region(STATS_REGION_COLONIES, 1, 3, 2);
        region(STATS_REGION_FIELD_FORCE, 0, 3, 10);
    }
    // A colony of power 0 at (6, 2) that power 1's forces of strength f stand beside (no
    // warships), with a soldier of power 1 at (7, 2); returns the soldier.
    i16 besieged(i16 f) {
        world.colony(0, 6, 2, "Ours");
        // The real function returns its findings through offsets on the stack, so the replacement
        // writes them at a[0] to a[2] in the stack segment. The strength is captured by value
        // because the replacement is called after this function has returned.
        fakes.take("selected_colony_adjacent_forces", 4, [f](const auto &a) -> u32 {
            mem_write16(cpu.SS, a[0], 1); // power 1's units are there
            mem_write16(cpu.SS, a[1], 0); // no warship on the colony's tile
            mem_write16(cpu.SS, a[2], 0);
            return static_cast<u16>(f);
        });
        return world.unit(1, 1, 7, 2);
    }
    static bool in_europe(i16 u, u16 power) {
        // A unit in Europe has an x outside the map, 236 plus its power's number, kept as a byte.
        return unit_x(static_cast<u16>(u)) == static_cast<u8>(236 + power);
    }
    i16 scout = -1;
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        // The titles in the order shown: comparing the whole list checks at the same time that no
        // other box appeared.
        for (const auto &c : boxes.calls) out.push_back(c.section);
        return out;
    }
};

TEST_F(Negotiation, MeetingsAreSpacedAndComputerPowersOnlyUpdate) {
    turn(30);
    relate(0, 1, RELATION_CONTACT | RELATION_TREATY);
    // The word belongs to power 1. At turn 30 the meeting of turn 20 is 10 turns old, which is
    // less than 16.
    ds_write16(HEADER_LAST_MEETING + 2, 20);
    EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 0), 0u) << "within 16 turns";
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(nation_treaty_standing(1, 0), 8) << "the standing is written at every call";
    fakes.take("nations_update_relations", 2);
    // Neither 2 nor 1 is the human, so the call goes to the automatic update and shows no box,
    // even though a meeting with power 1 was held lately.
    EXPECT_EQ(call_nations_negotiate(2, 1, scout, 3, 0), 1u);
    EXPECT_EQ(fakes.calls_of("nations_update_relations"),
              (std::vector<std::string>{"nations_update_relations 2 1"}));
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Negotiation, AFirstMeetingMakesPeace) {
    turn(30);
    boxes.answer(0); // greeting
    boxes.answer(1); // worthy of peace
    boxes.answer(1); // the terms accepted
    EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 0), 1u);
    EXPECT_EQ(sections(), (std::vector<std::string>{"HELLOFIRST", "WORTHY", "PEACEMEEK"}));
    EXPECT_EQ(fakes.calls_of("first_event_show"),
              (std::vector<std::string>{"first_event_show 10"}));
    EXPECT_EQ(fakes.calls_of("sound_command"), (std::vector<std::string>{"sound_command -32735"}));
    EXPECT_EQ(nation_relation_field(0, 1) & RELATION_TREATY, RELATION_TREATY);
    // The meeting is noted as 30 + 16, ahead of the present turn. With the 16 turns that must pass
    // after the noted one the next is possible at 62, which is 32 turns away.
    EXPECT_EQ(ds_read16(HEADER_LAST_MEETING + 2), 46u) << "the next meeting 32 turns away";
    EXPECT_EQ(nation_treaty_standing(1, 0), 8);
    // With father 19 the standing is halved.
    give_father(0, 19);
    // Without this the second meeting, held in the same turn, would be refused by the spacing and
    // show nothing.
    ds_write16(HEADER_LAST_MEETING + 2, 0);
    boxes.answer(0);
    boxes.answer(1);
    call_nations_negotiate(0, 1, scout, 3, 0);
    EXPECT_EQ(nation_treaty_standing(1, 0), 4);
}

TEST_F(Negotiation, TheKingsWarRaisesTheTributeAndARefusalMeansWar) {
    turn(85); // from turn 80 at difficulty 2 a power may be aggressive
    nation_set_relation_field(0, 1, RELATION_CROWN_WAR);
    ds_write16(HEADER_LAST_MEETING + 2, 80); // the king's war, 5 turns ago
    ds_write8(static_cast<u16>(STATS_FIELD_FORCE), 0);
    // Everything the previous round may have changed is written again before each: both
    // treasuries, both relations, the last meeting and the boxes.
    for (const i16 answer : {1, 2}) {
        SCOPED_TRACE(answer == 1 ? "refused" : "paid");
        nation_set_gold_field(0, 5000);
        nation_set_gold_field(1, 5000);
        nation_set_relation_field(0, 1, RELATION_CROWN_WAR);
        nation_set_relation_field(1, 0, 0);
        ds_write16(HEADER_LAST_MEETING + 2, 80);
        boxes.calls.clear();
        boxes.answer(0);
        boxes.answer(answer);
        // Refusing leads straight to the declaration of war, which takes one more answer. Paying
        // goes on to the peace, which takes two.
        if (answer == 1) boxes.answer(0); // war
        if (answer == 2) {
            boxes.answer(1); // worthy
            boxes.answer(1); // terms
        }
        EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 1), 1u);
        ASSERT_GE(boxes.calls.size(), 2u);
        EXPECT_EQ(boxes.calls[1].section, "TRIBUTE");
        EXPECT_EQ(boxes.calls[1].numbers[0], 1500) << "500 x difficulty + 500";
        if (answer == 1) {
            EXPECT_EQ(sections(), (std::vector<std::string>{"HELLOFIRST", "TRIBUTE", "WARMANLY"}));
            EXPECT_EQ(nation_gold_field(0), 5000);
        } else {
            EXPECT_EQ(sections(),
                      (std::vector<std::string>{"HELLOFIRST", "TRIBUTE", "WORTHY", "PEACEMANLY"}));
            // The tribute moves from one treasury to the other: 5000 - 1500 and 5000 + 1500.
            EXPECT_EQ(nation_gold_field(0), 3500);
            EXPECT_EQ(nation_gold_field(1), 6500);
        }
    }
}

// A power that cannot pay the tribute is asked for goods of the colony beside the meeting unit
// instead (WANTSTUFF); given, the good the box named moves from that colony to the asker's.
TEST_F(Negotiation, GoodsGivenInPlaceOfATributeAreTheGoodTheBoxNamed) {
    // The land is set up directly and not by fresh_meeting, because that one makes a treaty and
    // gives every power gold, while this meeting needs the king's war and an empty treasury.
    for (const u16 good : {u16{4}, u16{11}}) { // furs (as the game moves them), cloth
        SCOPED_TRACE(good == 4 ? "furs" : "cloth");
        set_up_land();
        game_header_set_difficulty(2);
        for (u16 n = 0; n < 4; ++n) {
            stats(n, 3, 10, 10, 10);
            ds_write16(static_cast<u16>(HEADER_LAST_MEETING + 2 * n), 0);
        }
        turn(85);
        nation_set_gold_field(0, 0); // the tribute cannot be paid
        nation_set_gold_field(1, 5000);
        nation_set_relation_field(0, 1, RELATION_CROWN_WAR);
        nation_set_relation_field(1, 0, 0);
        ds_write16(HEADER_LAST_MEETING + 2, 80);
        ds_write8(static_cast<u16>(STATS_FIELD_FORCE), 0);
        const i16 visitor = world.unit(5, 1, 5, 2);
        const i16 theirs = world.colony(1, 4, 1, "Theirs");
        // The call below passes direction 3, so our colony is put on the tile in that direction
        // from the visitor; it is the one whose goods are asked for.
        const i16 ours = world.colony(0, static_cast<i16>(5 + map_direction_dx(3)),
                                      static_cast<i16>(2 + map_direction_dy(3)), "Ours");
        const auto at = [](i16 c, u16 g) {
            return static_cast<u16>(colony_record_offset(static_cast<u16>(c)) + 154 + 2 * g);
        };
        ds_write16(at(ours, good), 90);
        // In the cloth round the colony also holds furs, but at price 0 to the asker. Taking them
        // would show up below, where the 50 must still be there.
        ds_write8(static_cast<u16>(0x84BC + 16 * 1 + good), 20); // 90 x 20 passes the bar
        if (good != 4) ds_write16(at(ours, 4), 50);              // furs worth nothing to them
        boxes.calls.clear();
        boxes.answer(0); // greeting
        boxes.answer(2); // the goods are given
        boxes.answer(1); // worthy
        boxes.answer(1); // the terms
        call_nations_negotiate(0, 1, visitor, 3, 1);
        EXPECT_EQ(sections(),
                  (std::vector<std::string>{"HELLOFIRST", "WANTSTUFF", "WORTHY", "PEACEMANLY"}));
        // The whole stock of 90 changes hands: our colony keeps nothing and theirs receives all of
        // it.
        EXPECT_EQ(ds_read16(at(ours, good)), 0u);
        EXPECT_EQ(ds_read16(at(theirs, good)), 90u);
        if (good != 4) {
            EXPECT_EQ(ds_read16(at(ours, 4)), 50u) << "no furs taken";
        }
    }
}

TEST_F(Negotiation, AStrongerPartnerBacksDown) {
    turn(90);
    relate(0, 1, RELATION_CONTACT | RELATION_TREATY);
    // Power 1 stands strong where power 0 has a colony: it would want war ...
    region(STATS_REGION_COLONIES, 0, 3, 1);
    // In region 3 power 1's field force is 50 against 10, and power 0 has a colony there to lose,
    // which makes war attractive to it.
    region(STATS_REGION_FIELD_FORCE, 0, 3, 10);
    region(STATS_REGION_FIELD_FORCE, 1, 3, 50);
    ds_write8(static_cast<u16>(STATS_FIELD_FORCE), 10);
    ds_write8(static_cast<u16>(STATS_FIELD_FORCE + 1), 50);
    // ... but power 0's army is the greater.
    stats(0, 3, 10, 10, 100);
    // The total strength is 100 against power 1's 10, so the plan is dropped: the meeting takes
    // the meek texts, and the bit on power 1's side records it.
    boxes.answer(0);
    boxes.answer(1);
    EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 0), 1u);
    EXPECT_EQ(sections(), (std::vector<std::string>{"HELLOMEEK", "OLDPEACEMEEK"}));
    EXPECT_EQ(nation_relation_field(1, 0) & RELATION_BACKED_DOWN, RELATION_BACKED_DOWN);
    EXPECT_EQ(nation_relation_field(0, 1) & RELATION_TREATY, RELATION_TREATY);
}

// The terms' answer 2, soldiers at our walls: nothing to withdraw without a siege; an exposed
// partner withdraws at once; otherwise a price (W x 25 x (difficulty + 2), at least 100) is
// paid, refused, or met with a threat that ends in war or in the withdrawal.
TEST_F(Negotiation, TheTermsWithdrawalItsPriceAndItsThreat) {
    // Power 1 stands beside our colony with the given strength. At difficulty 2 the price is W x
    // 25 x 4, so 600 means W = 6 for a siege of 3. A strength of 0 would cost nothing and is
    // raised to 100. With 599 gold the price cannot be paid, and the refusal is shown instead of
    // the offer.
    struct row {
        const char *name;
        i16 siege; // power 1's strength beside the colony, -1 no siege
        bool exposed;
        i32 gold;
        std::vector<i16> answers; // after the greeting and the terms' 2
        std::deque<u16> draws;
        std::vector<std::string> then; // the boxes after the terms
        i32 price;                     // shown with MAYBEWITHDRAW, 0 none
        bool withdrawn, war;
        i32 gold_after;
    } rows[] = {
        {"no siege", -1, false, 5000, {}, {}, {"NOTHINGWITHDRAW"}, 0, false, false, 5000},
        {"exposed: withdraws", 3, true, 5000, {0}, {}, {"WITHDRAW"}, 0, true, false, 5000},
        {"price paid", 3, false, 5000, {1}, {}, {"MAYBEWITHDRAW"}, 600, true, false, 4400},
        {"at least 100", 0, false, 5000, {1}, {}, {"MAYBEWITHDRAW"}, 100, true, false, 4900},
        {"threat: war",
         3,
         false,
         5000,
         {2, 0},
         {6},
         {"MAYBEWITHDRAW", "WARMEEK"},
         600,
         false,
         true,
         5000},
        {"threat: withdraws",
         3,
         false,
         5000,
         {2, 0},
         {5},
         {"MAYBEWITHDRAW", "WITHDRAW"},
         600,
         true,
         false,
         5000},
        {"third answer", 3, false, 5000, {3}, {}, {"MAYBEWITHDRAW"}, 600, false, false, 5000},
        {"too poor", 3, false, 599, {0}, {}, {"NOTWITHDRAW"}, 0, false, false, 599},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_meeting();
        if (r.exposed) exposed();
        const i16 soldier = r.siege >= 0 ? besieged(r.siege) : -1;
        ds_write8(static_cast<u16>(STATS_FIELD_FORCE), 5);
        ds_write8(static_cast<u16>(STATS_FIELD_FORCE + 1), 5);
        nation_set_gold_field(0, r.gold);
        // For the threat this number decides: with the same siege 6 ends in war and 5 in the
        // withdrawal.
        draws = r.draws;
        boxes.answer(0); // greeting
        boxes.answer(2); // the terms: soldiers at our walls
        for (const i16 a : r.answers) boxes.answer(a);
        // Rows without answers of their own still show a closing box, which takes this 0.
        if (r.then.size() > r.answers.size()) boxes.answer(0);
        EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 1), 1u);
        std::vector<std::string> expected{"HELLOMEEK", "OLDPEACEMEEK"};
        expected.insert(expected.end(), r.then.begin(), r.then.end());
        EXPECT_EQ(sections(), expected);
        if (r.price) {
            ASSERT_GE(boxes.calls.size(), 3u);
            // The price is in the third box, after the greeting and the terms.
            EXPECT_EQ(boxes.calls[2].numbers[0], r.price);
        }
        if (soldier >= 0) {
            EXPECT_EQ(in_europe(soldier, 1), r.withdrawn);
        }
        if (r.withdrawn) {
            EXPECT_EQ(ds_read16(0x1740), 1u) << "the landing lock";
        }
        EXPECT_EQ((nation_relation_field(0, 1) & RELATION_TREATY) == 0, r.war);
        EXPECT_EQ(nation_gold_field(0), r.gold_after);
        // What power 0 pays arrives at power 1; when nothing is paid the difference is 0 and the
        // treasury stays at 5000.
        EXPECT_EQ(nation_gold_field(1), 5000 + (r.gold - r.gold_after));
    }
}

// The terms' answer 3, pay us: an exposed partner gives P x 100 gold, at most its gold / 100
// hundreds; with nothing to give a partner that would be aggressive is provoked, another one
// threatens.
TEST_F(Negotiation, TheTermsGiftsProvocationAndThreats) {
    // The exposed partner gives 20 hundreds out of its 50. With 1099 gold it has 1099 / 100 = 10
    // whole hundreds, so the gift is 1000 and 99 stay with it.
    struct row {
        const char *name;
        bool exposed, strong; // strong: the partner that backs down of AStrongerPartnerBacksDown
        i32 partner_gold;
        const char *box;
        i32 gift;
        bool treaty_after;
    } rows[] = {
        {"exposed: 20 x 100", true, false, 5000, "GIFTS", 2000, true},
        {"bounded by its gold", true, false, 1099, "GIFTS", 1000, true},
        {"nothing: threats", false, false, 5000, "THREATS", 0, true},
        {"nothing from an aggressive partner", false, true, 5000, "PROVOKE", 0, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_meeting();
        if (r.exposed) exposed();
        // These values repeat the partner that backs down and replace the turn 30 of
        // fresh_meeting, at which it could not be aggressive. Asking such a partner for money ends
        // the treaty.
        if (r.strong) {
            turn(90);
            region(STATS_REGION_COLONIES, 0, 3, 1);
            region(STATS_REGION_FIELD_FORCE, 0, 3, 10);
            region(STATS_REGION_FIELD_FORCE, 1, 3, 50);
            ds_write8(static_cast<u16>(STATS_FIELD_FORCE), 10);
            ds_write8(static_cast<u16>(STATS_FIELD_FORCE + 1), 50);
            stats(0, 3, 10, 10, 100);
        }
        nation_set_gold_field(1, r.partner_gold);
        boxes.answer(0); // greeting
        boxes.answer(3); // the terms: pay us
        boxes.answer(0);
        EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 1), 1u);
        EXPECT_EQ(sections(), (std::vector<std::string>{"HELLOMEEK", "OLDPEACEMEEK", r.box}));
        if (r.gift) {
            EXPECT_EQ(boxes.calls[2].numbers[0], r.gift);
        }
        EXPECT_EQ(nation_gold_field(0), 5000 + r.gift);
        EXPECT_EQ(nation_gold_field(1), r.partner_gold - r.gift);
        EXPECT_EQ((nation_relation_field(0, 1) & RELATION_TREATY) != 0, r.treaty_after);
        // The change of music goes with the war: one call when the treaty is lost, none otherwise.
        EXPECT_EQ(fakes.count("music_change_mood"), r.treaty_after ? 0u : 1u);
    }
}

// The terms' answer 4, allies against a third power: the candidates are the powers power 0 has
// met; the price is clamp(cost / 50, 10, 200) x 50 with cost = (strength + field force) x
// gold / 50, halved with father 19. A quotient above 32767 asks the highest price: the game
// passed its low word, so a rich player could pay the lowest (a mend).
TEST_F(Negotiation, TheTermsAllianceAndItsPrice) {
    // The division of the gold comes first. 5000 / 50 = 100, times strength 10 is 1000, / 50 = 20,
    // and 20 x 50 = 1000. Strength 1 with 1000 gold gives 20 / 50 = 0, raised to 10, so 500.
    // 999999 / 50 = 19999, times 100 and / 50 is 39998, lowered to 200, so 10000.
    struct row {
        const char *name;
        u8 partner_with_2; // power 1's relation toward power 2
        u16 strength;      // power 2's
        i32 gold;
        bool father;
        i16 chosen;                    // the menu's answer
        std::vector<std::string> then; // the boxes after the terms
        i16 answer;                    // to the price's box
        i32 price;
        bool allied;
    } rows[] = {
        {"not met by the partner", 0, 10, 5000, false, 3, {"NOCONTACT"}, 0, 0, false},
        {"already at war", RELATION_CONTACT, 10, 5000, false, 3, {"ALREADYSMITE"}, 0, 0, false},
        {"escape", RELATION_CONTACT | RELATION_TREATY, 10, 5000, false, -1, {}, 0, 0, false},
        {"price 1000, paid",
         RELATION_CONTACT | RELATION_TREATY,
         10,
         5000,
         false,
         3,
         {"SMITEEUROPE", "MERCENARY"},
         1,
         1000,
         true},
        {"price 1000, declined",
         RELATION_CONTACT | RELATION_TREATY,
         10,
         5000,
         false,
         3,
         {"SMITEEUROPE"},
         2,
         1000,
         false},
        {"halved by father 19",
         RELATION_CONTACT | RELATION_TREATY,
         10,
         5000,
         true,
         3,
         {"SMITEEUROPE", "MERCENARY"},
         1,
         500,
         true},
        {"at least 10 fifties",
         RELATION_CONTACT | RELATION_TREATY,
         1,
         1000,
         false,
         3,
         {"SMITEEUROPE", "MERCENARY"},
         1,
         500,
         true},
        {"too poor",
         RELATION_CONTACT | RELATION_TREATY,
         100,
         5000,
         false,
         3,
         {"SMITEEUROPE", "UNFORTUNATE"},
         1,
         10000,
         false},
        {"a quotient of 39998",
         RELATION_CONTACT | RELATION_TREATY,
         100,
         999999,
         false,
         3,
         {"SMITEEUROPE", "MERCENARY"},
         1,
         10000,
         true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_meeting();
        if (r.father) give_father(0, 19);
        // Power 3 is left unmet, so the menu has one candidate. Its option number is the power's
        // number plus one, and the answer 3 therefore means power 2.
        relate(0, 2, RELATION_CONTACT);
        nation_set_relation_field(1, 2, r.partner_with_2);
        nation_set_relation_field(2, 1, r.partner_with_2);
        stats(2, 3, 10, 10, r.strength); // and no field force
        nation_set_gold_field(0, r.gold);
        std::vector<u16> candidates;
        fakes.take("message_load", 0, [](const auto &) { return 0x70000010u; }, {"ax", "bx", "dx"});
        fakes.take("message_add_element", 5, [&candidates](const auto &a) -> u32 {
            candidates.push_back(a[4]);
            return 0;
        });
        fakes.take("message_run", 2,
                   [&r](const auto &) -> u32 { return static_cast<u16>(r.chosen); });
        fakes.take("memory_free", 2);
        fakes.take("string_table_entry_far", 1);
        boxes.answer(0); // greeting
        boxes.answer(4); // the terms: allies
        if (!r.then.empty()) boxes.answer(r.answer ? r.answer : 0);
        // A second box follows the price when the alliance is made or the money is short; it takes
        // an answer too.
        if (r.then.size() > 1) boxes.answer(0);
        EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 1), 1u);
        EXPECT_EQ(candidates, (std::vector<u16>{3})) << "power 2, the only one met";
        std::vector<std::string> expected{"HELLOMEEK", "OLDPEACEMEEK"};
        expected.insert(expected.end(), r.then.begin(), r.then.end());
        EXPECT_EQ(sections(), expected);
        if (r.price) {
            EXPECT_EQ(boxes.calls[2].numbers[0], r.price);
        }
        EXPECT_EQ(nation_gold_field(0), r.gold - (r.allied ? r.price : 0));
        EXPECT_EQ(nation_gold_field(1), 5000 + (r.allied ? r.price : 0));
        // The treaty between 1 and 2 is gone after an alliance, and it was missing from the start
        // in the rows whose relation had no treaty bit.
        EXPECT_EQ((nation_relation_field(1, 2) & RELATION_TREATY) == 0,
                  r.allied || !(r.partner_with_2 & RELATION_TREATY));
        // The alliance also freezes power 2's side, which keeps the automatic update from making
        // peace between the two again.
        EXPECT_EQ((nation_relation_field(2, 1) & RELATION_FROZEN) != 0, r.allied);
    }
}

// The requests before the peace: help against a power at war with the partner (APOSTATES), an
// end to piracy (PIRACY) and soldiers away from its colonies (SIEGES); the second answer agrees.
TEST_F(Negotiation, RequestsForHelpAgainstPiracyAndSieges) {
    enum kind { HELP, PIRACY, SIEGES };
    struct row {
        const char *name;
        kind request;
        i16 answer;
        const char *box;
        bool done;
    } rows[] = {
        {"help given", HELP, 2, "APOSTATES", true},
        {"help refused", HELP, 1, "APOSTATES", false},
        {"privateers called home", PIRACY, 2, "PIRACY", true},
        {"privateers kept", PIRACY, 1, "PIRACY", false},
        {"soldiers withdrawn", SIEGES, 2, "SIEGES", true},
        {"soldiers kept", SIEGES, 1, "SIEGES", false},
    };
    // Each round sets up the ground for one request and leaves the others without cause, so the
    // middle box must be the one named in the row. The answers are greeting, request, terms, in
    // this order.
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_meeting();
        i16 unit = -1;
        switch (r.request) {
        case HELP:
            relate(1, 2, RELATION_CONTACT); // at war
            relate(0, 2, RELATION_CONTACT | RELATION_TREATY);
            break;
        case PIRACY:
            // The grievance is on the partner's side alone; our side keeps the plain treaty
            // written by fresh_meeting.
            nation_set_relation_field(
                1, 0, RELATION_CONTACT | RELATION_TREATY | RELATION_PIRACY_GRIEVANCE);
            // The count by type and the unit itself are separate, and both are written: a
            // privateer has type 16.
            ds_write8(static_cast<u16>(STATS_UNITS_BY_TYPE + 16), 1);
            unit = world.unit(16, 0, 2, 1); // a privateer at sea
            draws = {0};                    // the partner's war intent stays
            break;
        case SIEGES:
            stats(1, 3, 3, 10, 10); // fewer than 4 colonists in its colonies
            world.colony(1, 6, 2, "Theirs");
            unit = world.unit(1, 0, 7, 2); // power 0's soldier beside it
            break;
        }
        boxes.answer(0); // greeting
        boxes.answer(r.answer);
        boxes.answer(1); // the terms accepted
        EXPECT_EQ(call_nations_negotiate(0, 1, scout, 3, 1), 1u);
        EXPECT_EQ(sections(), (std::vector<std::string>{"HELLOMEEK", r.box, "OLDPEACEMEEK"}));
        switch (r.request) {
        case HELP:
            // Helping costs our own treaty with power 2 and freezes its side toward us. Refusing
            // leaves both as they were.
            EXPECT_EQ((nation_relation_field(0, 2) & RELATION_TREATY) == 0, r.done);
            EXPECT_EQ((nation_relation_field(2, 0) & RELATION_FROZEN) != 0, r.done);
            break;
        case PIRACY:
            // Agreeing sends the privateer to Europe and clears the grievance, so the two results
            // must change together.
            EXPECT_EQ(in_europe(unit, 0), r.done);
            EXPECT_EQ((nation_relation_field(1, 0) & RELATION_PIRACY_GRIEVANCE) == 0, r.done);
            break;
        case SIEGES: EXPECT_EQ(in_europe(unit, 0), r.done); break;
        }
    }
}

} // namespace
