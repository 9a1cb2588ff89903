// AI trials: the steps, the end tests, the tally, the ownership grid and the four output files
// on the world fixture. The score, the rivals' break-away and the map accessors are doubles in
// trial_needs; the golden files are in tests/unit/trial_golden (KESTU_UPDATE_GOLDEN=1 rewrites
// them).
#include "ai_strategy.h"
#include "as_nobody.h"
#include "colony_record.h"
#include "file_size_limit.h"
#include "game_header.h"
#include "host_files.h"
#include "input.h"
#include "logged_writes.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "own_lines.h"
#include "poll.h"
#include "scoped_environment.h"
#include "temp_folder.h"
#include "trial.h"
#include "trial_needs.h"
#include "trial_output.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1, SPAIN = 2, NETHERLANDS = 3;
constexpr u8 COLONIST = 0, SOLDIER = 1, DRAGOON = 4, SCOUT = 5, ARTILLERY = 11, CARAVEL = 13,
             PRIVATEER = 16, BRAVE = 19;

int break_away_calls = 0;
int break_away_turn = -1; // France breaks away at this turn

u16 score_double(u16) {
    static const u16 scores[4] = {50, 50, 30, 10};
    const i16 n = game_header_human_nation();
    ds_write16(0x9E12, 0x7777); // the score leaves its traces; they must not stay
    return n >= 0 && n < 4 ? scores[n] : 0;
}

void break_away_double() {
    ++break_away_calls;
    if (game_header_turn() == break_away_turn)
        nation_set_flags(FRANCE, static_cast<u8>(nation_flags(FRANCE) | 0x04));
}

u16 terrain_type_double(i16 x, i16 y) {
    if (x <= 0 || y <= 0 || x >= map_width() - 1 || y >= map_height() - 1) return 25;
    const u8 t = map_tile_terrain(x, y);
    if (t & 0x20) return (t & 0x80) ? 27 : 28;
    return t & 0x1F;
}

u16 is_water_double(i16 x, i16 y) {
    const u8 t = map_tile_terrain(x, y) & 0x1F;
    return t == 25 || t == 26;
}

double clock_double() {
    return 100.0;
}

// A trial on a 12 x 9 map: England, France and Spain have a colony each, the Netherlands
// nothing; two villages. The settings come from the variables the test gives.
class TrialTest : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        trial_forget();
        as_found.set(trial_needs,
                     {score_double, break_away_double, terrain_type_double, is_water_double});
        as_found.set(trial_clock_seconds, clock_double);
        break_away_calls = 0;
        break_away_turn = -1;
        world.map({
            "::::::::::::",
            ":~~~~~~~~~~:",
            ":~pppgggpp~:",
            ":~pPhrrgpp~:",
            ":~ggrrppgg~:",
            ":~pppTpp^p~:",
            ":~~ppggpp~~:",
            ":~~~~~~~~~~:",
            "::::::::::::",
        });
    }
    void TearDown() override {
        trial_forget();
        WorldTest::TearDown();
    }

    // The colonies, villages and units of the outputs' cases.
    void populate() {
        const i16 jamestown = world.colony(ENGLAND, 3, 4, "Jamestown");
        world.colonist(jamestown, 0, 28); // free
        world.colonist(jamestown, 1, 5);  // an expert
        world.colonist(jamestown, 2, 25); // a servant
        const i16 port = world.colony(FRANCE, 5, 4,
                                      "Port \"Ro\xe9"
                                      "al\"");
        world.colonist(port, 0, 26); // a criminal
        world.colonist(port, 0, 27); // a convert
        const i16 santo = world.colony(SPAIN, 3, 5, "x");
        for (u16 i = 0; i < COLONY_NAME_SIZE; ++i)
            ds_write8(static_cast<u16>(colony_name_offset(static_cast<u16>(santo)) + i),
                      static_cast<u8>("Santo Domingo de Guzmanes"[i]));
        world.village(0, 7, 3, 5, true);
        const i16 mission = world.village(2, 8, 6, 3);
        village_set_mission(static_cast<u16>(mission), FRANCE);

        world.unit(SOLDIER, ENGLAND, 3, 4);
        world.unit(SCOUT, ENGLAND, ENGLAND - 20, ENGLAND - 20); // in Europe
        const i16 convert = world.unit(COLONIST, ENGLAND, 4, 4);
        unit_set_specialty(static_cast<u16>(convert), 27);
        world.unit(CARAVEL, ENGLAND, 2, 1);
        world.unit(PRIVATEER, ENGLAND, 3, 1);
        ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * PRIVATEER +
                                   UNIT_TYPE_ATTACK),
                  8); // a warship
        world.unit(ARTILLERY, FRANCE, 5, 4);
        world.unit(DRAGOON, FRANCE, 5, 4);
        world.unit(BRAVE, 4, 7, 3);

        nation_set_gold_field(ENGLAND, 1234);
        nation_set_gold_field(FRANCE, 500);
        nation_set_tax_rate(ENGLAND, 12);
        nation_set_rebel_share(FRANCE, 40);
        nation_set_father_count(ENGLAND, 3);
        ds_write8(nation_field(SPAIN, NATION_NATIVE_VICTORIES), 2);
        nation_set_liberty_bells_this_turn(ENGLAND, 17);
        nation_set_boycotts(ENGLAND, (1u << 1) | (1u << 11));
        nation_set_goods_money(ENGLAND, 1, 900);
        nation_set_goods_money(ENGLAND, 14, -300);
        nation_set_goods_traded(ENGLAND, 1, 100);
        nation_set_goods_traded(ENGLAND, 14, -50);
        ds_write32(nation_field(ENGLAND, NATION_SALES_PROCEEDS), 77);
    }

    // Reads the settings and runs the program's and the game's start as the game does.
    void start(const char *human = "2") {
        trial_program_start();
        start_game(human);
    }
    // Makes folder the working folder until the fixture's values are put back.
    void work_in(const std::string &folder) {
        as_found.at_end(
            [was = std::filesystem::current_path()] { std::filesystem::current_path(was); });
        std::filesystem::current_path(folder);
    }
    // The game's start alone: for an output folder that the program's start would refuse.
    void start_game(const char *human = "2") {
        (void)ai_trial_settings();
        for (u16 n = 0; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
        game_header_set_human_nation(static_cast<i16>(std::atoi(human)));
        testing::internal::CaptureStderr();
        trial_game_start();
        start_lines = testing::internal::GetCapturedStderr();
    }

    // Ends turn t of the year given (the turn loop advanced both already).
    void end_turn(i16 turn, i16 year) {
        game_header_set_turn(turn);
        game_header_set_year(year);
        trial_turn_end();
    }

    std::string start_lines;
};

TEST_F(TrialTest, GameStartWritesItsLinesTheTraitsAndTheFirstSample) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_SEED", "42"},
                            {"KESTU_AI_STRATEGY", "spain=militarist,france=trader"},
                            {"KESTU_AI_KNOBS", "england.expansion=-1"},
                            {"KESTU_AI_TURNS", nullptr},
                            {"KESTU_AI_GAME_ID", nullptr},
                            {"KESTU_AI_END_YEAR", nullptr}});
    game_header_set_game_options(0xFF);
    start("3");
    EXPECT_EQ(start_lines, "trial: seed42: seed 42, difficulty 2, to year 1700, the player's "
                           "nation netherlands\n"
                           "trial: england plays baseline\n"
                           "trial: france plays trader\n"
                           "trial: spain plays militarist\n"
                           "trial: netherlands plays baseline\n");
    EXPECT_EQ(game_header_game_options(), 0xFB); // autosave off
    EXPECT_EQ(ds_read8(0x0828), 1);              // demo mode
    EXPECT_EQ(ds_read16(0x0826), 1);
    EXPECT_EQ(static_cast<i8>(ds_read8(0x9566 + 3 * 0 + 1)), -1); // England's expansion
    EXPECT_EQ(static_cast<i8>(ds_read8(0x9566 + 3 * 1 + 0)), -1); // France's aggression
    EXPECT_EQ(static_cast<i8>(ds_read8(0x9566 + 3 * 2 + 2)), 1);  // Spain's militarism
    ASSERT_EQ(trial_timeline.size(), 1u);
    EXPECT_EQ(trial_timeline[0].turn, 0);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(trial_tally[n].independence_turn, -1);
}

TEST_F(TrialTest, EndTestsInTheirOrder) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    ASSERT_EQ(ai_trial_settings(), 1);
    world.colony(ENGLAND, 3, 4, "A");
    world.colony(FRANCE, 6, 4, "B");
    world.colony(SPAIN, 8, 2, "C"); // the Netherlands own none
    struct row {
        int cap, end_year, turn, year, independent;
        bool all_colonies_gone;
        const char *reason;
    };
    const row rows[] = {
        {50, 1700, 50, 1800, 0, false, "turn_cap"},
        {50, 1700, 49, 1800, 0, false, nullptr}, // the end year does not count with a cap
        {0, 1700, 300, 1700, 0, false, "end_year"},
        {0, 1700, 300, 1699, 0, false, nullptr},
        {0, 1850, 500, 1850, 0, false, "year_1850"},
        {0, 1850, 200, 1650, 3, false, "all_independent"}, // three and one without colonies
        {0, 1850, 100, 1599, 3, false, nullptr},           // none counted before 1600
        {0, 1850, 200, 1650, 2, false, nullptr},
        {0, 1850, 200, 1650, 0, true, "no_colonies"},
        {0, 1850, 100, 1599, 0, true, nullptr},
        {0, 1850, 200, 1650, 1, true, "all_independent"},
    };
    for (const row &r : rows) {
        trial_settings.turn_cap = r.cap;
        trial_settings.end_year = r.end_year;
        game_header_set_colony_count(r.all_colonies_gone ? 0 : 3);
        const char *reason = trial_end_reason(r.turn, r.year, r.independent);
        EXPECT_STREQ(reason, r.reason) << "turn " << r.turn << " year " << r.year << " cap "
                                       << r.cap << " independent " << r.independent;
    }
}

TEST_F(TrialTest, WarsAreCountedWhenTheyStartForEachSide) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_END_YEAR", "1850"}});
    populate();
    start();
    // England toward France: war, war, peace, war again; France toward England: war once.
    const u8 england_to_france[] = {0x20, 0x20, 0x60, 0x20};
    const u8 france_to_england[] = {0x00, 0x20, 0x20, 0x20};
    testing::internal::CaptureStderr();
    for (int t = 0; t < 4; ++t) {
        nation_set_relation_field(ENGLAND, FRANCE, england_to_france[t]);
        nation_set_relation_field(FRANCE, ENGLAND, france_to_england[t]);
        end_turn(static_cast<i16>(t + 1), static_cast<i16>(1493 + t));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(trial_tally[ENGLAND].wars_started, 2);
    EXPECT_EQ(trial_tally[FRANCE].wars_started, 1);
    EXPECT_EQ(trial_tally[SPAIN].wars_started, 0);
    EXPECT_EQ(trial_at_war[ENGLAND][FRANCE], 1);
    EXPECT_EQ(break_away_calls, 4);
}

TEST_F(TrialTest, IndependenceIsRecordedOnceAndProgressEveryTwentyTurns) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_END_YEAR", "1850"},
                            {"KESTU_AI_TIMELINE_EVERY", "20"}});
    populate();
    start();
    break_away_turn = 19;
    testing::internal::CaptureStderr();
    for (i16 t = 18; t <= 21; ++t) end_turn(t, static_cast<i16>(1492 + t));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "trial: france granted independence in 1511\n"
                   "trial: turn 20, 1512, 0 s; england 1 col 3 pop 1234 gold; france 1 col 2 pop "
                   "500 gold; spain 1 col 0 pop 0 gold; netherlands 0 col 0 pop 0 gold\n");
    EXPECT_EQ(trial_tally[FRANCE].independence_turn, 19);
    EXPECT_EQ(trial_tally[FRANCE].independence_year, 1511);
    ASSERT_EQ(trial_timeline.size(), 2u);
    EXPECT_EQ(trial_timeline[1].turn, 20);
}

TEST_F(TrialTest, BattlesAreTalliedForBothSides) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    struct row {
        int attacker, defender, won;
        i32 england[8], france[8]; // the tally's first eight fields
    };
    // attacks won/lost, defences won/lost, vs powers won/lost, vs tribes won/lost
    const row rows[] = {
        {0, 1, 1, {1, 0, 0, 0, 1, 0, 0, 0}, {0, 0, 0, 1, 0, 1, 0, 0}},
        {0, 1, 0, {0, 1, 0, 0, 0, 1, 0, 0}, {0, 0, 1, 0, 1, 0, 0, 0}},
        {0, 5, 1, {1, 0, 0, 0, 0, 0, 1, 0}, {}},
        {0, 5, 0, {0, 1, 0, 0, 0, 0, 0, 1}, {}},
        {5, 0, 1, {0, 0, 0, 1, 0, 0, 0, 1}, {}},
        {5, 0, 0, {0, 0, 1, 0, 0, 0, 1, 0}, {}}, // a brave's lost attack: a defence won
        {5, 6, 1, {}, {}},                       // tribes among themselves: not counted
    };
    for (const row &r : rows) {
        std::memset(trial_tally, 0, sizeof trial_tally);
        trial_battle_tally(r.attacker, r.defender, r.won);
        EXPECT_EQ(std::memcmp(&trial_tally[0], r.england, sizeof r.england), 0)
            << r.attacker << " on " << r.defender << " won " << r.won;
        EXPECT_EQ(std::memcmp(&trial_tally[1], r.france, sizeof r.france), 0)
            << r.attacker << " on " << r.defender << " won " << r.won;
    }
}

TEST_F(TrialTest, NothingIsTalliedOutsideATrial) {
    scoped_environment env({{"KESTU_AI_TRIAL", nullptr}});
    trial_battle_tally(0, 1, 1);
    testing::internal::CaptureStderr();
    trial_tax_refused(1, 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(trial_tally[0].attacks_won, 0);
    EXPECT_EQ(trial_tally[1].taxes_refused, 0);
}

TEST_F(TrialTest, ARefusedTaxRiseIsCountedAndReported) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    testing::internal::CaptureStderr();
    trial_tax_refused(FRANCE, 3);
    trial_tax_refused(NETHERLANDS, 13);
    trial_tax_refused(FRANCE, 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "trial: france refused a tax rise: cotton boycotted\n"
              "trial: netherlands refused a tax rise: trade_goods boycotted\n"
              "trial: france refused a tax rise: ? boycotted\n");
    EXPECT_EQ(trial_tally[FRANCE].taxes_refused, 2);
    EXPECT_EQ(trial_tally[NETHERLANDS].taxes_refused, 1);
}

TEST_F(TrialTest, ColoniesClaimLandOverVillagesByRank) {
    populate();
    trial_ownership_grid();
    const trial_grid &g = trial_ownership;
    ASSERT_EQ(g.width, 12);
    const auto owner = [&](int x, int y) {
        return int(g.cells[static_cast<std::size_t>(y * 12 + x)]);
    };
    EXPECT_EQ(owner(5, 4), FRANCE);  // its own tile
    EXPECT_EQ(owner(6, 4), FRANCE);  // beside it, in the village's square: colony over village
    EXPECT_EQ(owner(4, 4), ENGLAND); // a side of both: the first colony keeps it
    EXPECT_EQ(owner(4, 3), ENGLAND); // a corner of both
    EXPECT_EQ(owner(3, 5), SPAIN);   // Spain's own tile, beside England's colony
    EXPECT_EQ(owner(2, 5), SPAIN);   // a side of Spain, a corner of England
    EXPECT_EQ(owner(9, 3), 110);     // native land
    EXPECT_EQ(owner(10, 3), 255);    // water is nobody's
    EXPECT_EQ(owner(1, 1), 255);
}

TEST_F(TrialTest, AMapAbove256GivesAnEmptyGrid) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    populate();
    for (const i16 size : {257, 0}) {
        map_set_width(size);
        trial_nation_stats records[4];
        trial_gather_statistics(records);
        EXPECT_EQ(trial_ownership.width, 0);
        EXPECT_EQ(trial_ownership.height, 0);
        EXPECT_TRUE(trial_ownership.cells.empty());
        for (int n = 0; n < 4; ++n) EXPECT_EQ(records[n].tiles_held, 0);
    }
}

TEST_F(TrialTest, StatisticsLeaveTheGameUntouched) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    populate();
    game_header_set_human_nation(1);
    ds_write16(0x9E12, 2);
    trial_nation_stats records[4];
    trial_gather_statistics(records);
    EXPECT_EQ(game_header_human_nation(), 1);
    EXPECT_EQ(ds_read16(0x9E12), 2);
    EXPECT_EQ(records[ENGLAND].score, 50);
    EXPECT_EQ(records[SPAIN].score, 30);
    EXPECT_EQ(records[ENGLAND].colonists, 3);
    EXPECT_EQ(records[ENGLAND].experts, 1);
    EXPECT_EQ(records[ENGLAND].converts, 1); // a unit
    EXPECT_EQ(records[FRANCE].converts, 1);  // in the colony
    EXPECT_EQ(records[ENGLAND].warships, 1);
    EXPECT_EQ(records[ENGLAND].ships, 2);
    EXPECT_EQ(records[ENGLAND].units_in_europe, 1);
    EXPECT_EQ(records[FRANCE].military_units, 2);
    EXPECT_EQ(records[FRANCE].missions, 1);
    EXPECT_EQ(trial_tally[ENGLAND].peak_colonists, 3);
}

TEST_F(TrialTest, JsonStringsEscapeQuotesBackslashesAndControlBytes) {
    text_buffer b;
    trial_json_string(b, "a\"b\\c\nd\x01\x7f\xe9z");
    EXPECT_EQ(std::string(b.data, b.length), "\"a\\\"b\\\\c\\u000ad\\u0001\\u007f\\u00e9z\"");
    text_buffer_free(b);
    // A text longer than the first allocation grows the buffer.
    const std::string big(20000, 'x');
    text_buffer_printf(b, "%s", big.c_str());
    text_buffer_printf(b, "%s", big.c_str());
    EXPECT_EQ(b.length, 40000u);
    EXPECT_EQ(std::string(b.data, b.length), big + big);
    text_buffer_free(b);
}

TEST_F(TrialTest, TheSettingsFragmentIsNeverCut) {
    const std::string fixes(5000, 'f');
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_FIXES", (fixes + "\"").c_str()}});
    ai_trial_settings_json();
    EXPECT_NE(trial_settings_fragment.find("\"fixes\": \"" + fixes + "\\\"\", "),
              std::string::npos);
    EXPECT_EQ(trial_settings_fragment.substr(trial_settings_fragment.size() - 3), "}}}");
}

TEST_F(TrialTest, TheTimelineStopsGrowingAt400Samples) {
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}});
    for (int i = 0; i < 401; ++i) trial_timeline_sample();
    EXPECT_EQ(trial_timeline.size(), 400u);
}

void compare_with_golden(const temp_folder &out) {
    const std::string golden = std::string(KESTU_TEST_SOURCE_DIR) + "/tests/unit/trial_golden/";
    const bool update = std::getenv("KESTU_UPDATE_GOLDEN") != nullptr;
    for (const char *name : {"timeline.csv", "timeline.json", "map.json", "results.json"}) {
        const std::string written = read_file(out.path(name));
        if (update) {
            std::ofstream(golden + name, std::ios::binary) << written;
            continue;
        }
        EXPECT_EQ(written, read_file(golden + name)) << name;
    }
}

TEST_F(TrialTest, OutputFilesMatchTheirGoldenCopies) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_SEED", "42"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_GAME_ID", "say \"hi\"\n\xe9"},
                            {"KESTU_AI_STRATEGY", "england=trader,spain=militarist"},
                            {"KESTU_AI_KNOBS", "france.attack_priority=1.5"},
                            {"KESTU_FIXES", "random,\"x\\"},
                            {"KESTU_AI_SUCCESSION", nullptr},
                            {"KESTU_AI_END_YEAR", "1850"},
                            {"KESTU_AI_TURNS", nullptr},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();
    start();
    nation_set_relation_field(ENGLAND, FRANCE, 0x20);
    trial_battle_tally(ENGLAND, FRANCE, 1);
    trial_battle_tally(4, ENGLAND, 0);
    trial_battle_tally(FRANCE, 5, 0);
    nation_set_flags(FRANCE, 0x04);
    testing::internal::CaptureStderr();
    end_turn(10, 1502);
    game_header_set_season(1);
    game_header_set_difficulty(3);
    end_turn(13, 1505);
    EXPECT_EQ(trial_outputs_write("end_year"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(err.find("trial: end_year at turn 13 (1505 autumn), 0.0 s; its files are in " +
                         out.root + ", the folder that KESTU_AI_OUT names\n") != std::string::npos)
        << err;
    compare_with_golden(out);

    // Every line of the CSV has the header's 43 columns.
    for (const auto &line : lines_of(read_file(out.path("timeline.csv"))))
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 42) << line;
}

TEST_F(TrialTest, SamplesOfACapOfOneTurn) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_TURNS", "1"},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();
    start();
    EXPECT_EXIT(end_turn(1, 1493), testing::ExitedWithCode(0), "trial: turn_cap at turn 1 ");
    const auto lines = lines_of(read_file(out.path("timeline.csv")));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].substr(0, 9), "0,1492,0,");
    EXPECT_EQ(lines[2].substr(0, 9), "1,1493,0,");
}

TEST_F(TrialTest, SamplesEveryTenTurnsAndAtTheEnd) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_TURNS", "45"},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();
    start();
    EXPECT_EXIT(
        {
            for (i16 t = 1; t <= 45; ++t) end_turn(t, static_cast<i16>(1492 + t));
        },
        testing::ExitedWithCode(0), "turn_cap at turn 45");
    std::vector<std::string> turns;
    for (const auto &line : lines_of(read_file(out.path("timeline.csv"))))
        turns.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(turns, (std::vector<std::string>{"turn", "0", "10", "20", "30", "40", "45"}));
}

TEST_F(TrialTest, FilesThatCannotBeWrittenAreNamedAndExitWithFour) {
    temp_folder out;
    const std::string missing = out.path("no/such/folder");
    const std::string too_long = out.root + "/" + std::string(520, 'a');
    // Each line names the file, what it is for, the setting of its folder and the reason.
    const std::pair<std::string, const char *> folders[] = {{missing, "No such file or directory"},
                                                            {too_long, "File name too long"}};
    const std::pair<const char *, const char *> files[] = {
        {"timeline.csv", "the trial's timeline (CSV)"},
        {"timeline.json", "the trial's timeline (JSON)"},
        {"map.json", "the trial's map"},
        {"results.json", "the trial's results"}};
    for (const auto &[folder, why] : folders) {
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", folder.c_str()}});
        trial_forget();
        start_game();
        testing::internal::CaptureStderr();
        EXPECT_EQ(trial_outputs_write("end_year"), TRIAL_EXIT_OUTPUT_FAILED);
        const std::string err = testing::internal::GetCapturedStderr();
        for (const auto &[name, role] : files)
            EXPECT_NE(err.find("trial: cannot write " + folder + "/" + name + ", " + role +
                               " in the folder that KESTU_AI_OUT names: " + why + "\n"),
                      std::string::npos)
                << err;
        EXPECT_NE(err.find(" s; it could write no file\n"), std::string::npos) << err;
    }
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", missing.c_str()}});
    trial_forget();            // the settings are read when the outputs are written
    const u16 reason = 0xF800; // a text in the data segment, as the turn loop passes it
    for (int i = 0; i < 10; ++i) ds_write8(static_cast<u16>(reason + i), "game_over"[i]);
    EXPECT_EXIT(trial_write_outputs(reason), testing::ExitedWithCode(4),
                "trial: game_over at turn 0 ");
}

// The lines written to the standard error stream while a file-size limit holds, through a pipe,
// which the limit does not cut (gtest's capture is a file, which it would).
struct stderr_pipe {
    int ends[2] = {-1, -1};
    int kept = -1;
    stderr_pipe() {
        std::fflush(stderr);
        if (pipe(ends) != 0) return;
        kept = dup(2);
        dup2(ends[1], 2);
    }
    std::string lines() {
        std::fflush(stderr);
        dup2(kept, 2);
        close(kept);
        close(ends[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(ends[0]);
        return text;
    }
};

// A write that fails part-way (a full disk, a file-size limit) leaves no cut file under the
// output's name: each file in the folder is whole and this trial's, or absent, and no temporary
// file stays. Each failure's line names the output as the user knows it and the host's reason,
// and the closing line speaks of the files written.
TEST_F(TrialTest, AWriteCutPartWayLeavesNoFileUnderItsName) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", out.root.c_str()}});
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    const auto line_of = [&](const std::string &name, const std::string &role) {
        return "trial: cannot write " + out.root + "/" + name + ", " + role +
               " in the folder that KESTU_AI_OUT names: File too large\n";
    };
    trial_forget();
    (void)ai_trial_settings();

    // One file, cut at a block.
    const std::string map(13240, ' ');
    stderr_pipe said;
    {
        file_size_limit limit(8192);
        EXPECT_EQ(trial_write_file("map.json", map.data(), map.size()), -1);
    }
    EXPECT_EQ(said.lines(), line_of("map.json", "the trial's map"));
    EXPECT_EQ(names_in(out.root), std::vector<std::string>{});

    // The four files, whole, and then under a limit that only the smaller ones fit in.
    populate();
    start();
    testing::internal::CaptureStderr();
    ASSERT_EQ(trial_outputs_write("turn_cap"), 0);
    (void)testing::internal::GetCapturedStderr();
    std::vector<std::pair<std::string, std::string>> whole;
    for (const char *name : names) whole.emplace_back(name, read_file(out.path(name)));
    std::vector<std::size_t> sizes;
    for (const auto &[name, text] : whole) sizes.push_back(text.size());
    std::sort(sizes.begin(), sizes.end());
    ASSERT_LT(sizes.front(), sizes.back());
    const std::size_t fits = sizes.front(); // a file of this size fits, a larger one is cut
    trial_outputs_remove();
    stderr_pipe cut;
    int status = 0;
    {
        file_size_limit limit(fits);
        status = trial_outputs_write("turn_cap");
    }
    const std::string err = cut.lines();
    EXPECT_EQ(status, TRIAL_EXIT_OUTPUT_FAILED);
    std::vector<std::string> written;
    for (const auto &[name, text] : whole) {
        SCOPED_TRACE(name);
        if (text.size() <= fits) {
            EXPECT_EQ(read_file(out.path(name)), text);
            written.push_back(name);
        } else {
            EXPECT_FALSE(std::filesystem::exists(out.path(name)));
            EXPECT_NE(
                err.find(line_of(name, name == "map.json"        ? "the trial's map"
                                       : name == "results.json"  ? "the trial's results"
                                       : name == "timeline.json" ? "the trial's timeline (JSON)"
                                                                 : "the trial's timeline (CSV)")),
                std::string::npos)
                << err;
        }
    }
    std::sort(written.begin(), written.end());
    EXPECT_EQ(names_in(out.root), written);
    EXPECT_NE(err.find(" s; the files it could write are in " + out.root +
                       ", the folder that KESTU_AI_OUT names\n"),
              std::string::npos)
        << err;

    // None fits: no file, and the closing line says so.
    trial_outputs_remove();
    stderr_pipe nothing;
    {
        file_size_limit limit(1);
        status = trial_outputs_write("turn_cap");
    }
    const std::string none = nothing.lines();
    EXPECT_EQ(status, TRIAL_EXIT_OUTPUT_FAILED);
    EXPECT_EQ(names_in(out.root), std::vector<std::string>{});
    EXPECT_EQ(std::count(none.begin(), none.end(), '\n'), 5) << none; // four files, the close
    EXPECT_NE(none.find(" s; it could write no file\n"), std::string::npos) << none;
}

// A quit request in a trial: before the game started, no files and the stop's line; later, the
// four files of the game so far with results.json marked partial. Outside a trial it does
// nothing and the program ends as ever (status 0).
TEST_F(TrialTest, AStopWritesTheGameSoFarMarkedPartial) {
    temp_folder out;
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    const auto earlier_run = [&] {
        for (const char *name : names) out.write(name, "an earlier run's");
    };
    out.write("notes.txt", "kept");
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_TURNS", "100"},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();

    // The trial's start removes an earlier run's files, and nothing else.
    earlier_run();
    trial_program_start();
    for (const char *name : names) EXPECT_FALSE(std::filesystem::exists(out.path(name))) << name;
    EXPECT_EQ(read_file(out.path("notes.txt")), "kept");

    // Stopped before the game started: no files; an earlier run's written since go too.
    earlier_run();
    testing::internal::CaptureStderr();
    EXPECT_EQ(trial_stopped(), TRIAL_EXIT_STOPPED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "trial: stopped before the game started\n");
    for (const char *name : names) EXPECT_FALSE(std::filesystem::exists(out.path(name))) << name;
    EXPECT_EQ(trial_stopped(), TRIAL_EXIT_STOPPED) << "a second request";

    // Stopped at turn 12: the files so far, marked.
    trial_forget();
    start();
    testing::internal::CaptureStderr();
    end_turn(10, 1502);
    game_header_set_turn(12);
    game_header_set_year(1504);
    EXPECT_EQ(trial_stopped(), TRIAL_EXIT_STOPPED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("trial: stopped at turn 12 (1504 spring), 0.0 s; its files are in " +
                       out.root + ", the folder that KESTU_AI_OUT names\n"),
              std::string::npos)
        << err;
    const std::string results = read_file(out.path("results.json"));
    EXPECT_NE(results.find("  \"ended\": \"stopped\",\n  \"partial\": true,\n  \"start_year\""),
              std::string::npos)
        << results;
    EXPECT_NE(results.find("\"end_turn\": 12,"), std::string::npos) << results;
    std::vector<std::string> turns;
    for (const auto &line : lines_of(read_file(out.path("timeline.csv"))))
        turns.push_back(line.substr(0, line.find(',')));
    EXPECT_EQ(turns, (std::vector<std::string>{"turn", "0", "10", "12"}));
    EXPECT_TRUE(std::filesystem::exists(out.path("map.json")));
    EXPECT_TRUE(std::filesystem::exists(out.path("timeline.json")));
    EXPECT_EQ(read_file(out.path("notes.txt")), "kept");

    // A trial that ended says nothing of a part.
    trial_forget();
    start();
    EXPECT_EQ(trial_outputs_write("turn_cap"), 0);
    EXPECT_EQ(read_file(out.path("results.json")).find("partial"), std::string::npos);
}

namespace {

// The rename at which a quit signal comes in the child of finish_in_a_child, and the renames so
// far: the signal, then a poll, as the game's polls come while the statistics are gathered.
int quit_at_rename = 0;
int renames = 0;
int fail_rename = 0; // the rename that fails with an I/O error (0: none)
int rename_then_quit(const char *from, const char *to) {
    if (++renames == quit_at_rename) {
        std::raise(SIGTERM);
        next_frame_ms = 0;
        poll_from_c();
    }
    if (renames == fail_rename) {
        errno = EIO;
        return -1;
    }
    return host_writes_default.rename(from, to);
}

// What the child of finish_in_a_child ended with: its exit status and the lines it wrote.
struct child_end {
    int status = -1;
    std::string said;
};

// Ends the trial played so far in a child, with a SIGTERM at rename quit_at and rename failing
// failing (0: none), the trial stopped first when asked (a first quit before the files).
child_end finish_in_a_child(const std::string &said_path, int quit_at, int failing,
                            bool stop_first) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (!std::freopen(said_path.c_str(), "w", stderr)) std::_Exit(96);
        machine_exit_hook = [](int status) {
            std::fflush(stderr);
            std::_Exit(status);
        };
        input_catch_quit_signals();
        poll_hooks.present = [](int, int) {};
        quit_at_rename = quit_at;
        fail_rename = failing;
        renames = 0;
        host_writes.rename = rename_then_quit;
        if (stop_first) machine_exit(trial_stopped());
        trial_finish("turn_cap");
        std::_Exit(99);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    child_end end;
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end.said = read_file(said_path);
    std::remove(said_path.c_str());
    return end;
}

} // namespace

// A quit that comes while the four files are written, before any of their renames or between
// them, waits for them: the trial that ended keeps its end (its reason, its status 0, no part)
// and its closing line says that the quit ends the program now; a stopped trial whose second quit
// comes while its files are written keeps all four too, marked partial, with status 5.
TEST_F(TrialTest, AQuitWhileTheFilesAreWrittenWaitsForThem) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_TURNS", "100"},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    // A game of ten turns.
    const auto play = [&] {
        trial_forget();
        game_header_set_turn(0);
        game_header_set_year(1492);
        start();
        end_turn(10, 1502);
    };
    // The files of each end, written without a quit.
    const auto files_of = [&](const char *reason) {
        play();
        testing::internal::CaptureStderr();
        EXPECT_EQ(trial_outputs_write(reason), 0);
        const std::string err = testing::internal::GetCapturedStderr();
        std::vector<std::string> files;
        for (const char *name : names) files.push_back(read_file(out.path(name)));
        trial_outputs_remove();
        return std::make_pair(files, err);
    };
    const auto [ended, ended_line] = files_of("turn_cap");
    const auto [stopped, stopped_line] = files_of(TRIAL_STOPPED);
    ASSERT_NE(ended[3].find("\"ended\": \"turn_cap\""), std::string::npos) << ended[3];
    ASSERT_NE(stopped[3].find("\"partial\": true"), std::string::npos) << stopped[3];

    const std::string said_path = out.root + "-said";
    for (const bool stop_first : {false, true}) {
        for (int k = 1; k <= 4; ++k) {
            const std::string at = std::string(stop_first ? "stopped" : "ended") +
                                   ", the quit at rename " + std::to_string(k);
            play();
            const child_end end = finish_in_a_child(said_path, k, 0, stop_first);
            EXPECT_EQ(end.status, stop_first ? TRIAL_EXIT_STOPPED : 0) << at;
            const auto &expected = stop_first ? stopped : ended;
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(read_file(out.path(names[i])), expected[static_cast<std::size_t>(i)])
                    << at << ": " << names[i];
            // The trial's lines (SDL's own may come before them).
            std::string said;
            for (const std::string &line : lines_of(end.said))
                if (line.rfind("trial: ", 0) == 0) said += line + "\n";
            if (stop_first) {
                EXPECT_EQ(said, stopped_line) << at;
            } else {
                ASSERT_FALSE(ended_line.empty());
                EXPECT_EQ(said, ended_line.substr(0, ended_line.size() - 1) +
                                    "; the quit that came while they were written ends the "
                                    "program now\n")
                    << at;
            }
            trial_outputs_remove();
        }
    }
}

// A quit that waits for the files keeps the end's status where a file could not be written: 4,
// never 0, with the file's own line before the closing one.
TEST_F(TrialTest, AQuitWhileTheFilesAreWrittenKeepsTheStatusOfAFileThatFailed) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"},
                            {"KESTU_AI_OUT", out.root.c_str()},
                            {"KESTU_AI_TURNS", "100"},
                            {"KESTU_AI_TIMELINE_EVERY", "10"}});
    populate();
    const std::string said_path = out.root + "-said";
    for (const int quit_at : {1, 3}) {
        for (const int failing : {1, 2, 4}) {
            const std::string at = "the quit at rename " + std::to_string(quit_at) + ", rename " +
                                   std::to_string(failing) + " fails";
            trial_forget();
            game_header_set_turn(0);
            game_header_set_year(1492);
            start();
            end_turn(10, 1502);
            const child_end end = finish_in_a_child(said_path, quit_at, failing, false);
            EXPECT_EQ(end.status, TRIAL_EXIT_OUTPUT_FAILED) << at;
            const std::string &said = end.said;
            EXPECT_NE(said.find("trial: cannot write "), std::string::npos) << at << "\n" << said;
            EXPECT_NE(said.find("the files it could write are in "), std::string::npos)
                << at << "\n"
                << said;
            EXPECT_NE(said.find("; the quit that came while they were written ends the program "
                                "now\n"),
                      std::string::npos)
                << at << "\n"
                << said;
            trial_outputs_remove();
        }
    }
}

TEST_F(TrialTest, AQuitOutsideATrialDoesNothing) {
    temp_folder out;
    out.write("results.json", "a trial's");
    scoped_environment env({{"KESTU_AI_TRIAL", nullptr}, {"KESTU_AI_OUT", out.root.c_str()}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(trial_stopped(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_file(out.path("results.json")), "a trial's");
}

// The closing line says which folder holds the files: the one that KESTU_AI_OUT names, as it
// names it, else the current folder by its whole path. A file that could not be written has had
// its own line, and the closing line speaks of the others only.
TEST_F(TrialTest, TheClosingLineNamesTheFolderThatHoldsTheFiles) {
    temp_folder work;
    const std::string here = std::filesystem::canonical(work.root).string();
    work_in(here);
    const std::string current = "the current folder, " + here + " (KESTU_AI_OUT is unset)";
    const std::string current_empty = "the current folder, " + here + " (KESTU_AI_OUT is empty)";
    struct row {
        const char *what;
        const char *out;   // KESTU_AI_OUT (null: unset)
        const char *taken; // an output's name that a folder takes, so that it fails
        std::string where; // the closing line's end
        int written;
        std::string before; // the lines before it
    };
    const auto named_a_file = [](const char *name, const char *role) {
        return "trial: cannot write a-file/" + std::string(name) + ", " + role +
               " in the folder that KESTU_AI_OUT names: Not a directory\n";
    };
    const row rows[] = {
        {"a folder named", "out", nullptr,
         "its files are in out, the folder that KESTU_AI_OUT names", 4, ""},
        {"unset", nullptr, nullptr, "its files are in " + current, 4, ""},
        {"unset, a file failed", nullptr, "map.json", "the files it could write are in " + current,
         3,
         "trial: cannot write ./map.json, the trial's map in the current folder (KESTU_AI_OUT is "
         "unset): Is a directory\n"},
        // An empty KESTU_AI_OUT names no folder: the current one, never the root folder.
        {"empty", "", nullptr, "its files are in " + current_empty, 4, ""},
        {"empty, a file failed", "", "map.json", "the files it could write are in " + current_empty,
         3,
         "trial: cannot write ./map.json, the trial's map in the current folder (KESTU_AI_OUT is "
         "empty): Is a directory\n"},
        {"a file named", "a-file", nullptr, "it could write no file", 0,
         named_a_file("timeline.csv", "the trial's timeline (CSV)") +
             named_a_file("timeline.json", "the trial's timeline (JSON)") +
             named_a_file("map.json", "the trial's map") +
             named_a_file("results.json", "the trial's results")},
    };
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        for (const char *name : names) std::filesystem::remove_all(work.path(name));
        std::filesystem::remove_all(work.path("out"));
        work.make_folder("out");
        work.write("a-file", "x");
        if (r.taken) work.make_folder(std::string(r.taken) + "/kept");
        const std::string folder = r.out && *r.out ? work.path(r.out) : here;
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", r.out}});
        std::vector<bool> in_root;
        for (const char *name : names)
            in_root.push_back(std::filesystem::exists("/" + std::string(name)));
        trial_forget();
        start_game();
        testing::internal::CaptureStderr();
        EXPECT_EQ(trial_outputs_write("turn_cap"), r.written == 4 ? 0 : TRIAL_EXIT_OUTPUT_FAILED);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::size_t at = err.find("trial: turn_cap at turn 0 (");
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.substr(0, at), r.before);
        const std::string last = err.substr(at);
        EXPECT_EQ(last.substr(last.size() - r.where.size() - 5), " s; " + r.where + "\n") << err;
        int found = 0;
        for (const char *name : names)
            found += std::filesystem::is_regular_file(folder + "/" + name);
        EXPECT_EQ(found, r.written);
        for (std::size_t i = 0; i < std::size(names); ++i)
            EXPECT_EQ(std::filesystem::exists("/" + std::string(names[i])), in_root[i])
                << "nothing written into the root folder: " << names[i];
    }
}

// At its start a trial removes an earlier run's four files and says a failed removal only of a
// name that is there and stays (a folder that is not empty has taken it). A name that is not
// there is no fault, whatever the reason the removal gives: a KESTU_AI_OUT that names a file
// gets no removal line, and the folder's check names it once.
TEST_F(TrialTest, AFailedRemovalIsSaidOnlyOfANameThatIsThere) {
    temp_folder work;
    const std::string here = std::filesystem::canonical(work.root).string();
    work_in(here);
    struct row {
        const char *what;
        const char *out;   // KESTU_AI_OUT (null: unset)
        const char *taken; // the output's name that a folder with a file in it takes
        std::string said;
    };
    const row rows[] = {
        {"a folder named", "out", "map.json",
         "trial: cannot remove out/map.json, the trial's map in the folder that KESTU_AI_OUT "
         "names, left by an earlier trial: Is a directory\n"},
        {"unset", nullptr, "results.json",
         "trial: cannot remove ./results.json, the trial's results in the current folder "
         "(KESTU_AI_OUT is unset), left by an earlier trial: Is a directory\n"},
        {"a file named", "a-file", nullptr, ""},
        {"a file's folder named", "a-file/out", nullptr, ""},
    };
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string folder = r.out ? work.path(r.out) : here;
        std::filesystem::remove_all(work.path("out"));
        std::filesystem::remove_all(work.path("a-file"));
        work.make_folder("out");
        work.write("a-file", "x");
        for (const char *name : names) {
            std::filesystem::remove_all(work.path(name));
            if (!std::filesystem::is_directory(folder)) continue;
            if (r.taken && std::strcmp(name, r.taken) == 0)
                work.write(std::string(r.out ? r.out : ".") + "/" + name + "/kept", "x");
            else
                work.write(std::string(r.out ? r.out : ".") + "/" + name, "an earlier run's");
        }
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", r.out}});
        trial_forget();
        (void)ai_trial_settings();
        testing::internal::CaptureStderr();
        trial_outputs_remove();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.said);
        for (const char *name : names) {
            const bool taken = r.taken && std::strcmp(name, r.taken) == 0;
            EXPECT_EQ(std::filesystem::exists(folder + "/" + name), taken) << name;
        }
        if (r.taken) {
            EXPECT_TRUE(std::filesystem::exists(folder + "/" + r.taken + "/kept"));
        }
    }
}

// The program's start checks the output folder, so that a trial whose results cannot be
// written fails before its first turn with the line and status of the end.
TEST_F(TrialTest, OutputFolderThatCannotTakeTheResultsFailsAtTheProgramStart) {
    temp_folder out;
    out.write("a-file", "x");
    for (const std::string &folder : {out.path("no/such/folder"), out.path("a-file")}) {
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", folder.c_str()}});
        trial_forget();
        // The one line: no removal is said of the names that are not there.
        EXPECT_EXIT(trial_program_start(), testing::ExitedWithCode(TRIAL_EXIT_OUTPUT_FAILED),
                    "^trial: cannot write " + folder +
                        "/results.json, the trial's results in the folder that KESTU_AI_OUT "
                        "names: (No such file or directory|Not a directory)\n$")
            << folder;
    }
    // A folder that takes them is left as it was: no file made, an earlier result kept.
    for (const bool earlier : {false, true}) {
        temp_folder ok;
        if (earlier) ok.write("results.json", "{earlier}");
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", ok.root.c_str()}});
        trial_forget();
        (void)ai_trial_settings();
        EXPECT_EQ(trial_output_folder_check(), 0);
        EXPECT_EQ(std::filesystem::exists(ok.path("results.json")), earlier);
        if (earlier) {
            EXPECT_EQ(kestu_test::read_file(ok.path("results.json")), "{earlier}");
        }
    }
}

// What each output is for, as the trial's lines say it.
std::string output_role_of(const std::string &name) {
    return name == "results.json"    ? "the trial's results"
           : name == "timeline.csv"  ? "the trial's timeline (CSV)"
           : name == "timeline.json" ? "the trial's timeline (JSON)"
                                     : "the trial's map";
}

// A trial into a folder that takes no new name: its start cannot remove the earlier files, but
// where they are the user's to write (their own in another's folder, another's of mode 666 in a
// sticky folder) the check passes and the end writes them in place, with status 0. Where the end
// could not write them (another's files of mode 644 in a sticky folder, no files in another's
// folder) the trial is refused before its first turn, each file that would fail named. Run as
// the user nobody, since root's rights would let it write anywhere.
TEST_F(TrialTest, ATrialWritesItsFilesWhereItsFolderTakesNoNewNameOrIsRefusedAtTheStart) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to be another user than the owner";
    temp_folder t;
    ASSERT_EQ(chmod(t.root.c_str(), 0755), 0);
    const char *const names[] = {"timeline.csv", "timeline.json", "map.json", "results.json"};
    const char *const checked[] = {"results.json", "timeline.csv", "timeline.json", "map.json"};
    struct row {
        const char *what;
        mode_t folder_mode; // the folder is root's
        int earlier;        // the earlier run's files that stand there: the first of checked
        bool users;         // they are nobody's (else root's)
        mode_t file_mode;
        const char *removal; // the reason each removal gives
        int written;         // 4: the trial ran and wrote them; 0: refused at the start
        std::vector<std::string> refused; // its "cannot write" lines, in the check's order
    };
    const row rows[] = {
        {"another's writable files, sticky folder",
         01777,
         4,
         false,
         0666,
         "Operation not permitted",
         4,
         {}},
        {"own files, another's folder", 0755, 4, true, 0644, "Permission denied", 4, {}},
        {"another's files, sticky folder",
         01777,
         4,
         false,
         0644,
         "Operation not permitted",
         0,
         {"results.json", "timeline.csv", "timeline.json", "map.json"}},
        {"no files, another's folder", 0755, 0, false, 0, nullptr, 0, {"results.json"}},
        // The free names after one that stays still need the folder to take a new name.
        {"own results only, another's folder",
         0755,
         1,
         true,
         0644,
         "Permission denied",
         0,
         {"timeline.csv"}},
    };
    populate();
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(t.path("out"));
        const std::string out = t.make_folder("out");
        const auto stands = [&](const char *name) {
            return std::find(checked, checked + r.earlier, std::string(name)) !=
                   checked + r.earlier;
        };
        for (const char *name : names) {
            if (!stands(name)) continue;
            const std::string path = t.write(std::string("out/") + name, "an earlier run's");
            ASSERT_TRUE(file_owned(path, r.users, r.file_mode));
        }
        ASSERT_EQ(chmod(out.c_str(), r.folder_mode), 0);
        scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", out.c_str()}});
        trial_forget();
        const run_result result = run_as_nobody([&] {
            trial_program_start(); // ends the program when it refuses the trial
            std::fputs("started\n", stderr);
            start_game();
            return trial_outputs_write("turn_cap");
        });
        ASSERT_NE(result.status, NOT_NOBODY) << "the child could not become nobody";
        const auto line = [&](const char *said, const std::string &name, const char *reason) {
            return std::string("trial: ") + said + " " + out + "/" + name + ", " +
                   output_role_of(name) + " in the folder that KESTU_AI_OUT names" +
                   (std::strcmp(said, "cannot remove") == 0 ? ", left by an earlier trial" : "") +
                   ": " + reason + "\n";
        };
        std::string expected;
        for (const char *name : names)
            if (r.removal && stands(name)) expected += line("cannot remove", name, r.removal);
        for (const std::string &name : r.refused)
            expected += line("cannot write", name, "Permission denied");
        if (r.written == 0) {
            EXPECT_EQ(result.err, expected);
            EXPECT_EQ(result.status, TRIAL_EXIT_OUTPUT_FAILED);
        } else {
            expected += "started\n";
            EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
            EXPECT_NE(result.err.find(" s; its files are in " + out), std::string::npos)
                << result.err;
            EXPECT_EQ(result.status, 0);
        }
        for (const char *name : names) {
            SCOPED_TRACE(name);
            if (!stands(name)) {
                EXPECT_FALSE(std::filesystem::exists(out + "/" + name));
                continue;
            }
            const std::string text = read_file(out + "/" + name);
            EXPECT_EQ(text == "an earlier run's", r.written == 0) << text;
            EXPECT_FALSE(text.empty());
        }
        EXPECT_EQ(names_in(out).size(), static_cast<std::size_t>(r.earlier))
            << "no temporary file stays";
        ASSERT_EQ(chmod(out.c_str(), 0755), 0);
    }
}

// The names that the renames gave are flushed to the disk with their folder, after the last
// rename and before the closing line says where the files are; a flush that fails is said and
// fails the trial.
TEST_F(TrialTest, TheOutputFolderIsFlushedAfterTheRenamesBeforeTheClosingLine) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", out.root.c_str()}});
    as_found.set(host_writes, kestu_test::logged_writes());
    as_found.set(kestu_test::folder_flush_fails, false);
    populate();
    start_game();
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails);
        kestu_test::folder_flush_fails = fails;
        testing::internal::CaptureStderr();
        EXPECT_EQ(trial_outputs_write("turn_cap"), fails ? TRIAL_EXIT_OUTPUT_FAILED : 0);
        const std::string err = testing::internal::GetCapturedStderr();
        const std::size_t at = err.find("trial: turn_cap at turn 0 (");
        ASSERT_NE(at, std::string::npos) << err;
        EXPECT_EQ(err.substr(0, at),
                  std::string("[file flushed]\n[renamed timeline.csv]\n[file flushed]\n[renamed "
                              "timeline.json]\n[file flushed]\n[renamed map.json]\n[file "
                              "flushed]\n[renamed results.json]\n[folder flushed]\n") +
                      (fails ? "trial: cannot flush the names of its files to the disk in " +
                                   out.root +
                                   ", the folder that KESTU_AI_OUT names: Input/output error\n"
                             : ""));
    }
    // A file that cannot be written leaves the others' names to flush all the same.
    kestu_test::folder_flush_fails = false;
    std::filesystem::remove(out.path("map.json"));
    out.make_folder("map.json");
    testing::internal::CaptureStderr();
    EXPECT_EQ(trial_outputs_write("turn_cap"), TRIAL_EXIT_OUTPUT_FAILED);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.substr(0, err.find("trial: turn_cap at turn 0 (")),
              "[file flushed]\n[renamed timeline.csv]\n[file flushed]\n[renamed "
              "timeline.json]\n[file flushed]\n[renamed map.json]\ntrial: cannot write " +
                  out.root +
                  "/map.json, the trial's map in the folder that KESTU_AI_OUT names: Is a "
                  "directory\n[file flushed]\n[renamed results.json]\n[folder flushed]\n");
}

int failing_file_sync(int fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return host_writes_default.sync(fd);
}
int failing_rename(const char *, const char *) {
    errno = EIO;
    return -1;
}

// A file that cannot be written says what stays under its name: an earlier trial's file that
// a failed rename left, or a file with a second name whose write in place the disk did not
// confirm, which its other name holds too.
TEST_F(TrialTest, AFileThatCannotBeWrittenSaysWhatStaysUnderItsName) {
    temp_folder out;
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", out.root.c_str()}});
    trial_forget();
    (void)ai_trial_settings();
    const std::string map(13240, 'm');
    const std::string line = "trial: cannot write " + out.root +
                             "/map.json, the trial's map in the folder that KESTU_AI_OUT names: "
                             "Input/output error; ";
    struct row {
        const char *what;
        bool linked;
        host_writes_table writes;
        const char *said;
    };
    host_writes_table renames_fail = host_writes_default, flushes_fail = host_writes_default;
    renames_fail.rename = failing_rename;
    flushes_fail.sync = failing_file_sync;
    const row rows[] = {
        {"a failed rename", false, renames_fail, "the file left by an earlier trial stays"},
        {"a failed flush in place", true, flushes_fail,
         "the file under its name holds the new data, written in place, which the disk did not "
         "confirm (and so under its 1 other name)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string path = out.write("map.json", "an earlier trial's");
        if (r.linked) {
            ASSERT_EQ(link(path.c_str(), out.path("keep.json").c_str()), 0);
        }
        as_found.set(host_writes, r.writes);
        testing::internal::CaptureStderr();
        EXPECT_EQ(trial_write_file("map.json", map.data(), map.size()), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line + r.said + "\n");
        host_writes = host_writes_default;
    }
}

// A trial's start removes the temporary files of its outputs that a run killed before its
// renames left, once that run's process is gone; a live process's stay.
TEST_F(TrialTest, ATrialRemovesTheTemporaryFilesOfAGoneRun) {
    const pid_t gone = fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) _exit(0);
    ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
    temp_folder out;
    const std::string dead = std::to_string(gone), live = std::to_string(getppid());
    for (const char *name : {".results.json.", ".timeline.csv.", ".map.json."})
        out.write(name + dead + ".tmp", "a killed run's");
    out.write(".results.json." + live + ".tmp", "a live run's");
    scoped_environment env({{"KESTU_AI_TRIAL", "1"}, {"KESTU_AI_OUT", out.root.c_str()}});
    trial_forget();
    (void)ai_trial_settings();
    testing::internal::CaptureStderr();
    trial_outputs_remove();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(names_in(out.root), std::vector<std::string>{".results.json." + live + ".tmp"});
}

} // namespace
