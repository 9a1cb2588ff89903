// Rebel sentiment, the war of succession and the declaration of independence on world fixtures,
// with the text boxes recorded and the map view, music and the war's own turns stood in for.
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_independence.h"
#include "glue_nation.h"
#include "independence.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "scoped_environment.h"
#include "statistics.h"
#include "text_box_double.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Ten by six tiles, with the land in columns 2 to 7 of rows 1 to 4. The tests put colonies and
// soldiers on it and ships on the sea at its sides.
const map_art MAP = {
    "~~~~~~~~~~", //
    "~~pppppp~~", //
    "~~pppppp~~", //
    "~~pppppp~~", //
    "~~pppppp~~", //
    "~~~~~~~~~~", //
};

// The code under test runs on a small world, while text boxes go to boxes and the calls taken over
// go to fakes, which keeps them as text: the name, then the arguments. A test queues an answer for
// a box it expects, makes the call, then compares both records and the words in the data segment.
class Independence : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;
    std::map<i16, i16> liberty; // colony -> liberty percent
    i16 selected = -1;

    void SetUp() override {
        WorldTest::SetUp();
        world.map(MAP);
        boxes.intercept_setters(false);
        for (const char *name : {"map_view_redraw", "music_change_mood", "nation_king_expand_ref",
                                 "war_of_independence_turn"})
            fakes.take(name, 1);
        fakes.take("declaration_of_independence_show", 0);
        fakes.take("ai_trial_settings", 0);
        // The names tables are not loaded: the names' setters are checked by their arguments.
        fakes.take("message_set_country_name", 3);
        fakes.take("message_set_table_string", 2);
        // The words come last, on the world that WorldTest::SetUp made. A fixture that resets the
        // world must call this again.
        new_game_words();
    }
    // The independence words as a new game leaves them.
    static void new_game_words() {
        // FFFFh reads as -1 through word(): no power has taken that part yet. The tests take -1 in
        // the tory word as the sign that no succession has happened.
        ds_write16(INDEPENDENCE_TORY_POWER, 0xFFFF);
        ds_write16(INDEPENDENCE_INTERVENTION_POWER, 0xFFFF);
        ds_write16(INDEPENDENCE_MERCENARY_POWER, 0xFFFF);
    }
    // The colonies' liberty comes from the table above instead of their bells.
    void fake_liberty() {
        fakes.take("colony_select", 1, [this](const std::vector<u16> &a) -> u32 {
            selected = static_cast<i16>(a[0]);
            return 0;
        });
        fakes.take("selected_colony_liberty_percent", 0, [this](const std::vector<u16> &) -> u32 {
            return static_cast<u16>(liberty[selected]);
        });
    }
    static void set_colonist_units(u16 n, u8 count) {
        ds_write8(static_cast<u16>(STATS_COLONISTS + n), count);
    }
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const text_box_call &c : boxes.calls) out.push_back(c.section);
        return out;
    }
    // Signed, so that the unset FFFFh compares as -1.
    static i16 word(u16 at) { return static_cast<i16>(ds_read16(at)); }
    // Scores by colonist units alone: the ships are none, the colonies those the world holds.
    static void set_scores(const std::vector<u16> &scores) {
        for (u16 n = 0; n < 4; ++n) {
            ds_write8(static_cast<u16>(STATS_SHIPS + n), 0);
            const u16 colonies = ds_read8(static_cast<u16>(STATS_COLONIES + n));
            set_colonist_units(n, static_cast<u8>(scores[n] - 2 * colonies));
        }
    }
};

// ---- rebel share and announcements ----

TEST_F(Independence, RebelShareWeighsLibertyByPopulation) {
    fake_liberty();
    const i16 a = world.colony(0, 3, 2, "Alpha");
    const i16 b = world.colony(0, 5, 2, "Beta");
    const i16 other = world.colony(1, 3, 4, "Gamma");
    const i16 empty = world.colony(2, 6, 4, "Delta");
    for (int k = 0; k < 3; ++k) world.colonist(a, 0, 28);
    world.colonist(b, 0, 28);
    world.colonist(other, 0, 28);
    // The plain mean of Alpha and Beta would be 40. Three colonists at 60 and one at 20 give 200 /
    // 4 = 50, so the weights show in the result.
    liberty = {{a, 60}, {b, 20}, {other, 100}, {empty, 90}};
    EXPECT_EQ(call_nation_rebel_percent(0), 50) << "(180 + 20) / 4";
    EXPECT_EQ(call_nation_rebel_percent(1), 100);
    // Delta has liberty 90 but no colonists, so the sum of weights is 0 and the answer must be 0
    // and not a division by it.
    EXPECT_EQ(call_nation_rebel_percent(2), 0) << "a colony of nobody";
    EXPECT_EQ(call_nation_rebel_percent(3), 0) << "no colony";
    EXPECT_EQ(selected, empty) << "the last colony stays selected";
}

TEST_F(Independence, SharesRiseAndFallInTens) {
    i16 share = 0;
    fakes.take("nation_rebel_percent", 1,
               [&share](const std::vector<u16> &) -> u32 { return static_cast<u16>(share); });
    fakes.take("war_of_succession", 0);
    // Four units are enough for the announcements; the next test shows that three are not.
    set_colonist_units(0, 4);
    ds_write16(INDEPENDENCE_TENTHS_ANNOUNCED, 4);
    struct step {
        i16 share;
        const char *section; // "" nothing
        i16 announced;
    };
    // The steps run on from one another, starting at 4 tenths announced. A rise is told at the
    // full ten (50, 40), a fall only five points under the announced ten: with 5 announced, 46 is
    // silent and 45 goes down to 4. A share that wavers about a ten therefore does not bring a box
    // each time.
    const step steps[] = {{49, "", 4},          {50, "REBELUP50", 5}, {46, "", 5},
                          {45, "REBELDOWN", 4}, {36, "", 4},          {35, "REBELDOWN", 3},
                          {40, "REBELUP", 4}};
    for (const step &s : steps) {
        share = s.share;
        boxes.calls.clear();
        fakes.calls.clear();
        // An answer is queued only where a box is expected, so none is left over for a later step.
        if (*s.section) boxes.answer(1);
        call_nation_update_rebel_sentiment(0);
        SCOPED_TRACE(s.share);
        if (*s.section) {
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, s.section);
            EXPECT_EQ(boxes.calls[0].numbers[0], s.share);
            EXPECT_EQ(fakes.calls_of("message_set_country_name"),
                      (std::vector<std::string>{"message_set_country_name 0 0 0"}));
            EXPECT_EQ(boxes.calls[0].argument, 1) << "the advisor";
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(word(INDEPENDENCE_TENTHS_ANNOUNCED), s.announced);
        // The share is stored at each step, with or without a box, in the word and in the nation's
        // own byte; the king's force is also looked at each time.
        EXPECT_EQ(word(INDEPENDENCE_REBEL_PERCENT), s.share);
        EXPECT_EQ(ds_read8(nation_field(0, NATION_REBEL_SHARE)), s.share);
        EXPECT_EQ(fakes.count("nation_king_expand_ref"), 1u);
        // The human's music: alarm for a rise, calm for a fall.
        const std::string mood = !*s.section           ? ""
                                 : s.section[5] == 'D' ? "music_change_mood 1"
                                                       : "music_change_mood 3";
        EXPECT_EQ(fakes.calls_of("music_change_mood"),
                  mood.empty() ? std::vector<std::string>{} : std::vector<std::string>{mood});
    }
}

TEST_F(Independence, FewColonistsHearNothingButTheSuccessionFollows) {
    fakes.take("nation_rebel_percent", 1, [](const std::vector<u16> &) -> u32 { return 70; });
    fakes.take("war_of_succession", 0);
    // One unit fewer than the announcements need. The share 70 is still stored, and as it is past
    // 50 the succession is still called.
    set_colonist_units(0, 3);
    call_nation_update_rebel_sentiment(0);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(word(INDEPENDENCE_REBEL_PERCENT), 70);
    EXPECT_EQ(fakes.count("war_of_succession"), 1u);
    // A computer power's share is stored, nothing else.
    call_nation_update_rebel_sentiment(2);
    EXPECT_EQ(ds_read8(nation_field(2, NATION_REBEL_SHARE)), 70);
    // Both counts are still those of the human's call above; the call for power 2 added nothing to
    // them.
    EXPECT_EQ(fakes.count("nation_king_expand_ref"), 1u);
    EXPECT_EQ(fakes.count("war_of_succession"), 1u);
}

TEST_F(Independence, TrialsWaitForTheSuccessionSwitchAtEachTest) {
    // A share of 55 is high enough for the succession, so the switch alone decides whether it is
    // called.
    fakes.take("nation_rebel_percent", 1, [](const std::vector<u16> &) -> u32 { return 55; });
    fakes.take("war_of_succession", 0);
    fakes.take("ai_trial_settings", 0, [](const std::vector<u16> &) -> u32 { return 1; });
    // Unsets the variable for the test and puts back what the environment held when the test ends,
    // since the loop changes it for the whole process.
    const scoped_environment keep({{"KESTU_AI_SUCCESSION", nullptr}});
    struct row {
        const char *value; // nullptr: unset
        std::size_t wars;
    };
    // The wars add up over the rows, because the calls are not cleared: "1" makes the first, "x"
    // counts as 0 and leaves it at 1, "7" makes the second. The changes are seen at once, so the
    // value is read at each call and not kept from the first.
    const row rows[] = {{nullptr, 0}, {"0", 0}, {"1", 1}, {"x", 1}, {"7", 2}};
    for (const row &r : rows) {
        if (r.value)
            setenv("KESTU_AI_SUCCESSION", r.value, 1);
        else
            unsetenv("KESTU_AI_SUCCESSION");
        call_nation_update_rebel_sentiment(0);
        EXPECT_EQ(fakes.count("war_of_succession"), r.wars) << (r.value ? r.value : "unset");
    }
}

TEST_F(Independence, AfterTheDeclarationOnlyTheTwoSidesHaveWarTurns) {
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    // Human 0 and tory power 2 are the two sides. Powers 1 and 3 get no war turn, and the king's
    // force no longer grows through this call.
    ds_write16(INDEPENDENCE_TORY_POWER, 2);
    for (i16 n = 0; n < 4; ++n) call_nation_update_rebel_sentiment(n);
    EXPECT_EQ(
        fakes.calls_of("war_of_independence_turn"),
        (std::vector<std::string>{"war_of_independence_turn 0", "war_of_independence_turn 2"}));
    EXPECT_EQ(fakes.count("nation_king_expand_ref"), 0u);
}

// ---- the war of succession ----

class Succession : public Independence {
  protected:
    i16 ship = -1, soldier = -1, in_europe = -1, aboard_nobody = -1, colony = -1;
    i16 mission_village = -1, plain_village = -1;

    void SetUp() override {
        Independence::SetUp();
        // The base fixture has already made a world with another human. The reset replaces it, so
        // the independence words and the map have to be set again after it.
        world.reset(3);
        new_game_words();
        world.map(MAP);
        // A hex digit with one bit for each power, stored in the high nibble: 4 is power 2 alone,
        // c is powers 2 and 3.
        world.visibility({
            "          ", //
            "  4       ", //
            "   c      ", //
            "          ", //
            "          ", //
            "          ", //
        });
        world.occupants({
            "          ", //
            "  2       ", //
            "          ", //
            "          ", //
            "          ", //
            "          ", //
        });
        colony = world.colony(2, 4, 3, "Loser Town");
        // A number other than 0, so that the test can see the bells being cleared when the colony
        // changes hands.
        colony_set_liberty_bells(static_cast<u16>(colony), 1234);
        soldier = world.unit(UNIT_SOLDIERS, 2, 6, 2);
        ship = world.unit(UNIT_GALLEON, 2, 1, 1);
        world.cargo(ship, 3, 40);
        world.cargo(ship, 5, 100);
        // A power's Europe is off the map at its number less 20 on both axes: -18 for power 2,
        // kept in the unit's byte as 238.
        in_europe = world.unit(UNIT_COLONISTS, 2, 2 - 20, 2 - 20);
        mission_village = world.village(1, 6, 4, 3);
        // The low digit of a mission is its power and the high digit must outlast a change of
        // owner: 12h becomes 11h when power 1 inherits.
        village_set_mission(static_cast<u16>(mission_village), 0x12);
        plain_village = world.village(1, 3, 1, 3);
        // Powers 1 and 2 tie at 25, and the tests expect 2 to leave and 1 to inherit. This comes
        // after the colony was made, as power 2's units are counted as 25 - 2 = 23.
        set_scores({40, 25, 25, 60});
        // Without the real count the bytes set above stay as they are, so the scores are those
        // that the test chose.
        fakes.take("nation_gather_statistics", 1);
    }
};

TEST_F(Succession, WeakestComputerPowerLeavesAndTheNextInherits) {
    // Noted before the call, because removing units can give the ship another index; afterwards it
    // is found by its type and compared with these.
    const u8 holds_before = unit_holds_used(static_cast<u16>(ship));
    const u8 amount_before = unit_hold_amount(static_cast<u16>(ship), 1);
    boxes.answer(1);
    call_war_of_succession();

    ASSERT_EQ(sections(), (std::vector<std::string>{"SUCCESSION"}));
    EXPECT_EQ(boxes.calls[0].argument, 2) << "the advisor";
    EXPECT_EQ(fakes.calls_of("message_set_country_name"),
              (std::vector<std::string>{"message_set_country_name 0 1 2"}));
    EXPECT_EQ(boxes.calls[0].strings[1], "Country 2");
    // Both names are checked by the offsets that call_nation_people_name gives, the heir in slot 2
    // and the power that leaves in slot 3.
    EXPECT_EQ(fakes.calls_of("message_set_table_string"),
              (std::vector<std::string>{
                  "message_set_table_string 2 " + std::to_string(call_nation_people_name(1)),
                  "message_set_table_string 3 " + std::to_string(call_nation_people_name(2))}));
    EXPECT_EQ(word(INDEPENDENCE_TORY_POWER), 2);
    EXPECT_EQ(player_controller(2), PLAYER_NOT_PLAYING);
    EXPECT_EQ(player_controller(1), PLAYER_COMPUTER);
    // The power that leaves is counted first, then its heir.
    EXPECT_EQ(
        fakes.calls_of("nation_gather_statistics"),
        (std::vector<std::string>{"nation_gather_statistics 2", "nation_gather_statistics 1"}));
    EXPECT_EQ(fakes.calls_of("music_change_mood"),
              (std::vector<std::string>{"music_change_mood 3"}));
    EXPECT_EQ(fakes.calls_of("map_view_redraw"), (std::vector<std::string>{"map_view_redraw 1"}));

    // Seen bits copied, the loser's kept; occupation nibbles moved, the region kept.
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 2, 1) & 0xF0, 0x60);
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 3, 2) & 0xF0, 0xE0) << "c = 2, 3 and 4 + 1";
    EXPECT_EQ(map_tile_byte(MAP_LAYER_OCCUPATION, 2, 1) >> 4, 1);

    // Ships on the map and land units pass over whole; units in Europe are gone.
    const i16 units = game_header_unit_count();
    int galleons = 0;
    for (i16 u = 0; u < units; ++u) {
        const u16 uu = static_cast<u16>(u);
        EXPECT_NE(unit_nation(uu), 2) << "unit " << u;
        if (unit_type(uu) == UNIT_GALLEON) {
            ++galleons;
            // The whole byte is compared: the owner is in the low nibble, so a plain 1 also proves
            // that the bits above it are 0.
            EXPECT_EQ(unit_nation_seen_by(uu), 1) << "the seen-by bits cleared";
            EXPECT_EQ(unit_holds_used(uu), holds_before);
            EXPECT_EQ(unit_hold_amount(uu, 1), amount_before);
        }
        EXPECT_NE(unit_x(uu), static_cast<u8>(2 - 20)) << "nobody left in Europe";
    }
    EXPECT_EQ(galleons, 1);
    // Three units were made. The soldier and the galleon changed sides, and the colonist in Europe
    // was removed.
    EXPECT_EQ(units, 2) << "soldier and galleon";
    EXPECT_EQ(colony_nation(static_cast<u16>(colony)), 1);
    EXPECT_EQ(colony_liberty_bells(static_cast<u16>(colony)), 0);
    EXPECT_EQ(village_mission(static_cast<u16>(mission_village)), 0x11);
    EXPECT_EQ(village_mission(static_cast<u16>(plain_village)), VILLAGE_NO_MISSION);
    // The statistics were stood in for; the colony count bytes follow the colonies.
    ds_write8(STATS_COLONIES + 2, 0);
    ds_write8(STATS_COLONIES + 1, 1);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Succession, HappensAtMostOnceAndNeverInAHotSeatGame) {
    fakes.take("nation_rebel_percent", 1, [](const std::vector<u16> &) -> u32 { return 50; });
    // With three units no share is announced, so a box in this test can only be the succession's.
    set_colonist_units(3, 3); // no share messages
    // A share of 50 would bring the succession about; the hot seat flag alone holds it back, and
    // the tory word stays -1.
    game_header_set_game_flags(GAME_FLAG_HOT_SEAT);
    call_nation_update_rebel_sentiment(3);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(word(INDEPENDENCE_TORY_POWER), -1);
    game_header_set_game_flags(0);
    // The human's 3 is now the lowest score and yet power 2 leaves: the human is not among those
    // compared. With no colonies the 3 also stays three units, which keeps the share messages
    // quiet.
    set_scores({40, 25, 25, 3});
    // One answer for two calls: the second finds power 2 in the tory word and must show nothing.
    boxes.answer(1);
    call_nation_update_rebel_sentiment(3);
    call_nation_update_rebel_sentiment(3);
    EXPECT_EQ(sections(), (std::vector<std::string>{"SUCCESSION"}));
    EXPECT_EQ(word(INDEPENDENCE_TORY_POWER), 2);
}

TEST_F(Succession, NothingMovesWithoutTwoComputerPowers) {
    // With power 3 human already, power 2 is the only computer power left. There would be no one
    // to inherit, so the call has to leave the world and the tory word as they were.
    player_set_controller(0, PLAYER_HUMAN);
    player_set_controller(1, PLAYER_HUMAN);
    call_war_of_succession();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(word(INDEPENDENCE_TORY_POWER), -1);
    EXPECT_EQ(player_controller(2), PLAYER_COMPUTER);
    EXPECT_EQ(colony_nation(static_cast<u16>(colony)), 2);
}

TEST_F(Succession, WithdrawnPowerIsAtPeaceWithBothSidesAndHasNoUnits) {
    // Power 1 stands for a tory power already chosen, so the relations with it and with the human
    // are both tested, in both directions.
    ds_write16(INDEPENDENCE_TORY_POWER, 1);
    nation_set_relation_field(2, 3, 0x2B);
    nation_set_relation_field(3, 2, 0x2B);
    nation_set_relation_field(2, 1, 0x09);
    nation_set_relation_field(1, 2, 0x09);
    call_nation_withdraw(2);
    // The war bits in 2Bh and the bits in 09h both give way to the same 60h, on both sides of each
    // pair.
    EXPECT_EQ(nation_relation_field(2, 3), 0x60);
    EXPECT_EQ(nation_relation_field(3, 2), 0x60);
    EXPECT_EQ(nation_relation_field(2, 1), 0x60);
    EXPECT_EQ(nation_relation_field(1, 2), 0x60);
    EXPECT_EQ(player_controller(2), PLAYER_NOT_PLAYING);
    for (i16 u = 0; u < game_header_unit_count(); ++u)
        EXPECT_NE(unit_nation(static_cast<u16>(u)), 2);
    // Handing over colonies and missions is the work of the succession and not of the withdrawal,
    // which drops only the units here.
    EXPECT_EQ(colony_nation(static_cast<u16>(colony)), 2) << "its colonies stay";
    EXPECT_EQ(village_mission(static_cast<u16>(mission_village)), 0x12) << "so do its missions";
}

// ---- the declaration ----

TEST_F(Independence, MenuRefusesConfirmsAndHandsOver) {
    fakes.take("nation_declare_independence", 0);
    struct row {
        // The share is compared with 50: 49 is refused with its number shown, 50 is asked to
        // confirm.
        i16 share;
        bool hot_seat;
        std::vector<i16> answers;
        std::vector<std::string> shown;
        std::size_t declarations;
    };
    // Only answer 2 to DECLARE declares; 1 and -1 go back. In a hot seat game MULTIREV comes first
    // and its answer 1 goes on to DECLARE, while 2 stops there. The declarations add up over the
    // rows, so the 1 in the fifth row is still the fourth row's.
    const row rows[] = {
        {49, false, {1}, {"TOOTORY"}, 0},  {50, false, {1}, {"DECLARE"}, 0},
        {50, false, {-1}, {"DECLARE"}, 0}, {50, false, {2}, {"DECLARE"}, 1},
        {60, true, {2}, {"MULTIREV"}, 1},  {60, true, {1, 2}, {"MULTIREV", "DECLARE"}, 2},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.share);
        boxes.calls.clear();
        game_header_set_game_flags(r.hot_seat ? GAME_FLAG_HOT_SEAT : 0);
        game_header_set_human_nation(0);
        // The nation on turn differs from the human's, so the hot seat row can show who takes
        // over: power 2 becomes the human. In a single game 0 stays, whoever is on turn.
        game_header_set_current_nation(2);
        ds_write16(INDEPENDENCE_REBEL_PERCENT, static_cast<u16>(r.share));
        for (i16 a : r.answers) boxes.answer(a);
        call_menu_declare_independence();
        EXPECT_EQ(sections(), r.shown);
        EXPECT_EQ(fakes.count("nation_declare_independence"), r.declarations);
        if (r.shown.back() == "TOOTORY") {
            EXPECT_EQ(boxes.calls[0].numbers[0], 49);
        }
        if (r.shown.back() == "DECLARE") {
            const i16 human = r.hot_seat ? 2 : 0;
            EXPECT_EQ(game_header_human_nation(), human);
            EXPECT_EQ(fakes.calls_of("message_set_country_name").back(),
                      "message_set_country_name 0 0 " + std::to_string(human));
            // From the confirmation on, the game is no longer a hot seat game, even if the player
            // then declines.
            EXPECT_EQ(game_header_game_flags() & GAME_FLAG_HOT_SEAT, 0);
        }
    }
    boxes.calls.clear();
    // Once the flag is set the menu only says so, whatever the share; the last row left it at 60,
    // enough to declare.
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    boxes.answer(1);
    call_menu_declare_independence();
    EXPECT_EQ(sections(), (std::vector<std::string>{"ALREADYREVOLUTION"}));
}

// The state just before a declaration, with a unit for each fate: the human's soldier in America,
// the human's ship and colonist in Europe, and one unit for each of the powers 1 and 3, which are
// about to withdraw.
class Declaration : public Independence {
  protected:
    i16 caravel_in_europe = -1, docks = -1, soldier = -1, withdrawn_unit = -1, colony = -1;

    void SetUp() override {
        Independence::SetUp();
        // Human 0, the tory power 2 already removed; 1 and 3 still play.
        ds_write16(INDEPENDENCE_TORY_POWER, 2);
        player_set_controller(2, PLAYER_NOT_PLAYING);
        game_header_set_year(1776);
        colony = world.colony(0, 3, 2, "Rebel Town");
        soldier = world.unit(UNIT_SOLDIERS, 0, 3, 2);
        caravel_in_europe = world.unit(UNIT_CARAVEL, 0, -20, -20);
        docks = world.unit(UNIT_COLONISTS, 0, -20, -20);
        withdrawn_unit = world.unit(UNIT_SOLDIERS, 1, 6, 3);
        world.unit(UNIT_GALLEON, 3, 8, 1);
        // Power 1 is the weaker: it intervenes, 3 offers mercenaries.
        set_scores({30, 25, 5, 40});
        // The intervention force is worked out from the counts of power 1, hence its frigate,
        // attack and field force. They are written after set_scores, which touches only ships and
        // colonist units.
        ds_write8(STATS_UNITS_BY_TYPE + STATS_UNITS_BY_TYPE_STRIDE * 1 + UNIT_FRIGATE, 1);
        ds_write16(STATS_ATTACK + 2 * 1, 100); // A = 101 >> 5 = 3
        ds_write8(STATS_FIELD_FORCE + 1, 40);  // F = 41 >> 4 = 2
        ds_write8(STATS_COLONISTS + 1, 25);
        game_header_set_difficulty(0);
        ds_write16(nation_field(0, NATION_LIBERTY_BELLS), 321);
        // Two numbers that differ and are not 0, so that clearing both nations' words can be seen.
        ds_write16(nation_field(0, 22), 7);
        ds_write16(nation_field(2, 22), 8);
        // All the bits are set, so the one that the declaration clears stands out.
        ds_write8(nation_field(2, 8), 0xFF);
    }
};

TEST_F(Declaration, EffectsInTheirOrder) {
    // Site values in the low nibble; seen by the human (10h), by the tory power (40h), both.
    map_tile_set_byte(MAP_LAYER_VISIBILITY, 2, 1, 0x17);
    map_tile_set_byte(MAP_LAYER_VISIBILITY, 3, 1, 0x4A);
    map_tile_set_byte(MAP_LAYER_VISIBILITY, 4, 1, 0x53);
    map_tile_set_byte(MAP_LAYER_VISIBILITY, 5, 1, 0x2F);
    map_tile_set_byte(MAP_LAYER_VISIBILITY, 6, 1, 0x48); // no site bit 1: as the game gives it
    fakes.take("unit_use_up_moves", 1);
    // One answer for each box, the seizure's and then the declaration's. No succession box comes,
    // as the tory power is already chosen.
    boxes.answer(1);
    boxes.answer(1);
    call_nation_declare_independence();

    EXPECT_EQ(sections(), (std::vector<std::string>{"SEIZURE", "INDEPENDENCE"}));
    // The box names the type of ship that was seized, the caravel that lay in Europe.
    EXPECT_EQ(fakes.calls_of("message_set_table_string"),
              (std::vector<std::string>{"message_set_table_string 0 " +
                                        std::to_string(unit_type_record_name(UNIT_CARAVEL))}));
    EXPECT_EQ(boxes.calls[0].argument, 0);
    EXPECT_EQ(boxes.calls[1].strings[0], "Leader 0");
    EXPECT_EQ(fakes.count("declaration_of_independence_show"), 1u);

    // The year 1776 is kept as two bytes, 1776 / 100 = 17 and the rest 76.
    EXPECT_EQ(ds_read8(INDEPENDENCE_YEAR_HIGH), 17);
    EXPECT_EQ(ds_read8(INDEPENDENCE_YEAR_LOW), 76);
    EXPECT_TRUE(game_header_state_flags() & STATE_FLAG_INDEPENDENCE);
    EXPECT_EQ(ds_read16(nation_field(0, NATION_LIBERTY_BELLS)), 0);
    EXPECT_EQ(word(INDEPENDENCE_INTERVENTION_POWER), 1);
    EXPECT_EQ(word(INDEPENDENCE_MERCENARY_POWER), 3);
    // Difficulty 0, one frigate: warships (1 + 2 + 4) / 2 = 3, T = 6.
    EXPECT_EQ(word(INDEPENDENCE_FORCE + 2 * WAR_KIND_WARSHIPS), 3);
    EXPECT_EQ(word(INDEPENDENCE_FORCE + 2 * WAR_KIND_ARTILLERY), 4) << "(3 + 2 + 4) / 2";
    EXPECT_EQ(word(INDEPENDENCE_FORCE + 2 * WAR_KIND_CAVALRY), 3) << "(2 + 2 + 2) / 2";
    EXPECT_EQ(word(INDEPENDENCE_FORCE + 2 * WAR_KIND_INFANTRY), 5) << "(2 - 0 + 9) / 2";

    EXPECT_EQ(player_controller(1), PLAYER_NOT_PLAYING);
    EXPECT_EQ(player_controller(3), PLAYER_NOT_PLAYING);
    // The fixture had the tory power out of play; the declaration brings it back as the king's
    // side while the other two leave.
    EXPECT_EQ(player_controller(2), PLAYER_COMPUTER);
    EXPECT_EQ(ds_read8(0x0848 + 2), 15) << "the tory power's colour";
    // The mask picks three bits: 02h and 20h must be set and 40h, which peace sets, must be clear.
    // The other bits are not checked here.
    EXPECT_EQ(nation_relation_field(0, 2) & 0x62, 0x22) << "at war, frozen";
    EXPECT_EQ(nation_relation_field(2, 0) & 0x62, 0x22);
    EXPECT_EQ(nation_relation_field(1, 0) & 0x6B, 0x60) << "the withdrawn are at peace";
    EXPECT_EQ(nation_relation_field(3, 2) & 0x6B, 0x60);
    EXPECT_EQ(ds_read16(nation_field(0, 22)), 0);
    EXPECT_EQ(ds_read16(nation_field(2, 22)), 0);
    // Father 10 is bit 2 of the second byte of the fathers, so FFh loses 04h and becomes FBh.
    EXPECT_EQ(ds_read8(nation_field(2, 8)), 0xFB) << "founding father 10 taken from the king";

    // The king's forces see what the rebels saw and keep what they saw; the site values stay.
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 2, 1), 0x57);
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 3, 1), 0x4A);
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 4, 1), 0x53);
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 5, 1), 0x2F);
    EXPECT_EQ(map_tile_byte(MAP_LAYER_VISIBILITY, 6, 1), 0x48);

    // Units: the withdrawn powers' and the human's outside America are gone; the rest
    // have no moves left.
    ASSERT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(unit_type(0), UNIT_SOLDIERS);
    EXPECT_EQ(unit_nation(0), 0);
    EXPECT_EQ(fakes.calls_of("unit_use_up_moves"),
              (std::vector<std::string>{"unit_use_up_moves 0"}));
    EXPECT_EQ(fakes.calls_of("map_view_redraw"), (std::vector<std::string>{"map_view_redraw 1"}));
    EXPECT_EQ(world_check(), "");
}

TEST_F(Declaration, SuccessionComesFirstWhenItHasNotHappened) {
    // Back to the state before any succession: the tory word is -1 and power 2 plays again.
    new_game_words();
    player_set_controller(2, PLAYER_COMPUTER);
    // Power 2 is the weakest with 5 and leaves to power 1. Of the two that remain, 1 with 10 is
    // weaker than 3 with 20, so it intervenes and 3 offers the mercenaries.
    set_scores({30, 10, 5, 20});
    fakes.take("nation_gather_statistics", 1);
    for (int k = 0; k < 3; ++k) boxes.answer(1);
    call_nation_declare_independence();
    EXPECT_EQ(sections(), (std::vector<std::string>{"SUCCESSION", "SEIZURE", "INDEPENDENCE"}));
    EXPECT_EQ(word(INDEPENDENCE_TORY_POWER), 2);
    EXPECT_EQ(word(INDEPENDENCE_INTERVENTION_POWER), 1);
    EXPECT_EQ(word(INDEPENDENCE_MERCENARY_POWER), 3);
    // The screen comes after the succession's box and the music, before the seizure.
    std::vector<std::string> order;
    // The other calls are left out so that only the order of music and screen is compared. The
    // first music belongs to the succession, the second to the declaration.
    for (const std::string &c : fakes.calls)
        if (c.rfind("music_change_mood", 0) == 0 || c == "declaration_of_independence_show")
            order.push_back(c);
    EXPECT_EQ(order, (std::vector<std::string>{"music_change_mood 3", "music_change_mood 3",
                                               "declaration_of_independence_show"}));
}

TEST_F(Independence, EventTileCentresOnInnerTilesOnly) {
    fakes.take("map_cursor_set", 2);
    game_header_set_map_screen_mode(1);
    call_map_view_show_event_tile(4, 2);
    EXPECT_EQ(word(0x017C), 4);
    EXPECT_EQ(word(0x017E), 2);
    EXPECT_EQ(fakes.calls_of("map_cursor_set"), (std::vector<std::string>{"map_cursor_set 4 2"}));
    // On a map of 10 x 6 the column 0 and the row 5 are edges: neither call moves the centre, sets
    // the cursor or draws the map.
    call_map_view_show_event_tile(0, 2);
    call_map_view_show_event_tile(4, 5);
    game_header_set_map_screen_mode(0);
    // Outside map screen mode the centre words still move and the map is drawn again, but the
    // cursor is left alone, so the counts are one cursor and two redraws.
    call_map_view_show_event_tile(5, 3);
    EXPECT_EQ(word(0x017C), 5);
    EXPECT_EQ(fakes.count("map_cursor_set"), 1u);
    EXPECT_EQ(fakes.count("map_view_redraw"), 2u);
}

// ---- the signature ----

// The declaration screen with the pack's sheets stood in for: each letter's sheet at a place
// of its own with its advance width, the clock one tick a reading, and a key when asked.
class Signature : public Independence {
  protected:
    std::vector<std::string> loaded;
    u32 ticks = 0;
    // With -1 no reading ever matches and no key is pressed.
    int key_at_reading = -1; // the key_available reading that finds a key
    int readings = 0;
    bool letter_sheets_fail = false, flourish_fails = false;

    // The sheet loaded as number k gets segment SHEETS + k, so a drawing call gives the sheet's
    // number back by subtraction.
    static constexpr u16 SHEETS = 0x6000;

    void SetUp() override {
        Independence::SetUp();
        // The base fixture took the screen over for the declaration tests; here the real one has
        // to run.
        fakes.forget("declaration_of_independence_show");
        fakes.take("picture_load", 8);
        for (const char *name :
             {"screen_clear", "mouse_reset_events", "mouse_poll", "sprite_arena_reload",
              "wait_for_key_or_click", "screen_redraw_all", "key_read"})
            fakes.take(name, 0);
        fakes.take("sprite_arena_reset", 0);
        fakes.take("palette_set", 2);
        // The names are the registers that carry the first arguments. They are recorded before the
        // stack's, which is the order that strokes() reads.
        fakes.take("surface_copy_rectangle", 9, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("sprite_draw", 3, nullptr, {"ax", "dx", "bx"});
        // Time moves on only when it is read, so the waiting loops end and the number of readings
        // tells how long a stage was held.
        fakes.take("timer_ticks", 0, [this](const std::vector<u16> &) -> u32 { return ticks++; });
        fakes.take("key_available", 0, [this](const std::vector<u16> &) -> u32 {
            return readings++ == key_at_reading ? 1 : 0;
        });
        fakes.take("sprite_arena_load_sheet", 0,
                   [this](const std::vector<u16> &a) -> u32 {
                       std::string name;
                       // The name is read from the data segment at the offset in bx, up to its NUL
                       // and never past 12 letters.
                       for (u16 at = a[1]; ds_read8(at) != 0 && name.size() < 12; ++at)
                           name.push_back(static_cast<char>(ds_read8(at)));
                       // Noted before the failures below, so a sheet that could not be loaded
                       // still shows that it was asked for.
                       loaded.push_back(name);
                       const bool flourish = name == "DEC-SQIG";
                       if ((flourish && flourish_fails) || (!flourish && letter_sheets_fail))
                           return 0;
                       // Capitals 9 wide, small letters 6, at a paragraph of their own.
                       const u16 segment = static_cast<u16>(SHEETS + loaded.size());
                       // compare gives 0 on a match, so names that begin with DEC-UPP take the 9
                       // and all others, the flourish too, the 6.
                       mem_write16(segment, SIGNATURE_SHEET_WIDTH,
                                   name.compare(0, 7, "DEC-UPP") ? 6 : 9);
                       return static_cast<u32>(segment) << 16;
                   },
                   {"ax", "bx"});
    }
    // Writes power 0's leader name and runs the screen. The field is cleared first, so nothing of
    // a longer name stays behind. A name of 24 letters or more is cut to 24 and then has no NUL in
    // the field.
    void sign(const char *leader) {
        const u16 at = player_leader_name_offset(0);
        for (u16 i = 0; i < PLAYER_NAME_SIZE; ++i) ds_write8(static_cast<u16>(at + i), 0);
        for (u16 i = 0; leader[i] && i < PLAYER_NAME_SIZE; ++i)
            ds_write8(static_cast<u16>(at + i), static_cast<u8>(leader[i]));
        call_declaration_of_independence_show();
    }
    struct stroke {
        int sprite, x, y, sheet, waits;
    };
    // The drawn stages: sprite, pen, sheet (its order of loading) and the clock readings that
    // followed before the next stage.
    std::vector<stroke> strokes() const {
        std::vector<stroke> out;
        for (const std::string &c : fakes.calls) {
            int sprite, x, surface, y, offset, segment;
            if (std::sscanf(c.c_str(), "sprite_draw %d %d %d %d %d %d", &sprite, &x, &surface, &y,
                            &offset, &segment) == 6)
                out.push_back({sprite, x, y, segment - SHEETS, 0});
            else if (c == "timer_ticks" && !out.empty())
                ++out.back().waits;
        }
        return out;
    }
};

TEST_F(Signature, LettersInStagesRisingToTheRight) {
    sign("ab cdef");
    // The sheets are asked for before anything is drawn: capitals, then small letters, each once
    // and in the alphabet's order, and the flourish last. The name typed in small letters is
    // written with a capital at the start of each word.
    EXPECT_EQ(loaded, (std::vector<std::string>{"DEC-UPPA", "DEC-UPPC", "DEC-LOWb", "DEC-LOWd",
                                                "DEC-LOWe", "DEC-LOWf", "DEC-SQIG"}));
    const std::vector<stroke> s = strokes();
    ASSERT_EQ(s.size(), 10u + 7 + 10 + 3 * 7) << "Ab Cdef: no flourish for a short name";
    struct letter {
        int first, stages, x, y, sheet;
    };
    // A at 126, 148; b 9 on and 3 up; the gap 3 on and 1 up; C; d, e, f.
    const letter letters[] = {{0, 10, 126, 148, 1}, {10, 7, 135, 145, 3}, {17, 10, 144, 142, 2},
                              {27, 7, 153, 139, 4}, {34, 7, 159, 137, 5}, {41, 7, 165, 135, 6}};
    for (const letter &l : letters)
        for (int k = 0; k < l.stages; ++k) {
            const stroke &d = s[static_cast<std::size_t>(l.first + k)];
            SCOPED_TRACE(l.first + k);
            // The stages of a letter are the sheet's sprites from 2 on, ten for a capital and
            // seven for a small letter.
            EXPECT_EQ(d.sprite, k + 2);
            EXPECT_EQ(d.x, l.x);
            EXPECT_EQ(d.y, l.y);
            EXPECT_EQ(d.sheet, l.sheet);
            EXPECT_EQ(d.waits, 6) << "the start and five more ticks";
        }
    EXPECT_EQ(148 - 133, 3 + 2 + 1 + 3 + 2 * 3);
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
}

TEST_F(Signature, AKeyHurriesOnlyTheLetterBeingWritten) {
    // Five key readings a stage: A takes readings 0-49, and reading 52 is in b's first stage.
    key_at_reading = 52;
    sign("ab");
    const std::vector<stroke> s = strokes();
    ASSERT_EQ(s.size(), 17u);
    for (std::size_t k = 0; k < s.size(); ++k) {
        // Reading 52 is the third key reading of stage 10, which ends after the start and two
        // ticks: 3 clock readings. The other six stages of b read the clock only at their start.
        const int expected = k < 10 ? 6 : k == 10 ? 3 : 1;
        EXPECT_EQ(s[k].waits, expected) << "stage " << k;
    }
    EXPECT_EQ(fakes.count("key_read"), 1u);
    // The next letter is written at its pace again.
    fakes.calls.clear();
    loaded.clear();
    // The count starts again so that 52 falls in the b once more; the clock runs on, as only
    // differences matter.
    readings = 0;
    key_at_reading = 52;
    sign("abc");
    const std::vector<stroke> t = strokes();
    ASSERT_EQ(t.size(), 24u);
    // Stages 17 to 23 are the c, after 10 for A and 7 for the hurried b.
    for (std::size_t k = 17; k < t.size(); ++k) EXPECT_EQ(t[k].waits, 6) << "stage " << k;
}

TEST_F(Signature, LongNamesEndInTheFlourishAndMissingSheetsCutShort) {
    // These are 25 letters with the space, so sign() drops the final x and the field is full,
    // without a NUL.
    sign("Bartholomew Throckmortonx");
    const std::vector<stroke> s = strokes();
    ASSERT_FALSE(s.empty());
    // The flourish's sheet is loaded last, so its number is the count of sheets loaded.
    EXPECT_EQ(s.back().sheet, static_cast<int>(loaded.size())) << "the flourish last";
    int flourish = 0;
    for (const stroke &d : s) flourish += d.sheet == static_cast<int>(loaded.size());
    EXPECT_EQ(flourish, 10);
    // The letters stop when the pen reaches the right end, and the flourish is drawn there, in ten
    // stages.
    EXPECT_GE(s.back().x, SIGNATURE_RIGHT_END);
    // A digit also ends the name with the flourish.
    fakes.calls.clear();
    loaded.clear();
    sign("Leader 0");
    // L in 10 stages, five small letters in 7 each, then the flourish in 10: 55 in all.
    EXPECT_EQ(strokes().size(), 10u + 5 * 7 + 10);
    // No flourish sheet: the screen ends at once, without its closing steps.
    fakes.calls.clear();
    loaded.clear();
    flourish_fails = true;
    sign("Ab");
    // Not even A is drawn, because the sheets are all loaded before the first stage.
    EXPECT_TRUE(strokes().empty());
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 0u);
    // No letter sheet: nothing drawn, but the screen closes as usual.
    fakes.calls.clear();
    loaded.clear();
    letter_sheets_fail = true;
    sign("Ab");
    // The first letter sheet that fails ends the loading. The flourish is not asked for, so
    // flourish_fails, still set from above, plays no part here.
    EXPECT_EQ(loaded, (std::vector<std::string>{"DEC-UPPA"}));
    EXPECT_TRUE(strokes().empty());
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
}

TEST_F(Signature, TheNameIsCopiedBoundedAndAlwaysEnds) {
    // A leader name that fills all 24 bytes without its NUL, followed by other text.
    const u16 at = player_leader_name_offset(0);
    for (u16 i = 0; i < PLAYER_NAME_SIZE; ++i) ds_write8(static_cast<u16>(at + i), 'a');
    call_declaration_of_independence_show();
    // Only the first a becomes a capital, so three names are possible. A copy that ran on into the
    // text after the field could ask for the sheets of other letters.
    for (const std::string &name : loaded)
        EXPECT_TRUE(name == "DEC-UPPA" || name == "DEC-LOWa" || name == "DEC-SQIG") << name;
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
}

} // namespace
