// The computer players' purchases in Europe, their settlers and land specialists, and their
// ships and transport, on world fixtures. The market's prices and trades, the voyage out of
// Europe and the new immigrant's draw are recording stand-ins; the rest is the real game code.
#include "ai_data.h"
#include "ai_goals.h"
#include "ai_harness.h"
#include "ai_plan_frame.h"
#include "ai_purchases.h"
#include "ai_strategy.h"
#include "ai_test_world.h"
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_ai_goals.h"
#include "glue_ai_purchases.h"
#include "glue_ai_unit_plan.h"
#include "glue_nation.h"
#include "glue_unit_query.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "random_draws.h"
#include "scoped_environment.h"
#include "text_box_double.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u16 CURRENT_NATION = 0x5394;
constexpr u16 STATS_SHIPS = 0x9418;

// What the names tables would fill: the rule bytes of the unit types, every building type the
// last of its line, and the purchase rows of Europe (Artillery 500, Caravel 1000,
// Merchantman 2000, Galleon 3000, Privateer 2000, Frigate 5000).
void write_rule_tables() {
    ai_write_unit_types();
    for (u16 b = 0; b < BUILDING_TYPES; ++b)
        ds_write8(static_cast<u16>(building_type_record_at(b) + BUILDING_NEXT), 0xFF);
    const u8 types[] = {UNIT_ARTILLERY, UNIT_CARAVEL,   UNIT_MERCHANTMAN,
                        UNIT_GALLEON,   UNIT_PRIVATEER, UNIT_FRIGATE};
    const u16 prices[] = {500, 1000, 2000, 3000, 2000, 5000};
    for (u16 k = 0; k < 6; ++k) {
        ds_write8(static_cast<u16>(europe_purchase_at(k) + 1), types[k]);
        ds_write16(static_cast<u16>(europe_purchase_at(k) + 4), prices[k]);
    }
}

class AiUnits : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    scripted_draws random;
    std::deque<u16> &draws = random.draws;                  // answers of random_between
    std::vector<std::pair<u16, u16>> &drawn = random.drawn; // the ranges asked for
    std::map<u16, u16> buy_prices; // the market's buy price per good (default 2)

    void SetUp() override {
        WorldTest::SetUp();
        build_world();
        random.install(fakes);
        fakes.take("random_reseed", 0);
        fakes.take("european_market_buy_price", 1, [this](const auto &a) -> u32 {
            const auto it = buy_prices.find(a[0]);
            return it == buy_prices.end() ? 2 : it->second;
        });
        fakes.take("european_market_sell_price", 1, [](const auto &) -> u32 { return 1; });
        fakes.take("european_market_record_purchase", 2);
        fakes.take("european_market_record_sale", 2);
        fakes.take("european_market_sell", 3, [](const auto &) -> u32 { return 300; });
        fakes.take("unit_sail_from_europe", 1);
        fakes.take("unit_head_for_sea_lane", 1);
        fakes.take("europe_random_immigrant", 1, [](const auto &) -> u32 { return 28; });
    }

    // Power 0 human, 1-3 computer; ocean (region 1) west and south of a land region 2.
    void build_world() {
        ai_coast_world(world);
        write_rule_tables();
        ds_write16(CURRENT_NATION, 1);
    }

    static void stats(u16 n, u8 colonies, u8 colonists, u8 holds, u8 ships) {
        ds_write8(static_cast<u16>(AI_STATS_COLONIES + n), colonies);
        ds_write8(static_cast<u16>(AI_STATS_COLONISTS + n), colonists);
        ds_write8(static_cast<u16>(AI_STATS_SHIP_HOLDS + n), holds);
        ds_write8(static_cast<u16>(STATS_SHIPS + n), ships);
    }
    i16 europe_unit(u8 type, u8 n = 1) {
        const i16 place = static_cast<i16>(n - 20);
        return world.unit(type, n, place, place);
    }
    static std::vector<u16> units_of_type(u8 type) {
        std::vector<u16> out;
        for (u16 u = 0; u < ds_read16(UNIT_COUNT); ++u)
            if (unit_type(u) == type) out.push_back(u);
        return out;
    }
};

// ---- purchases in Europe ----

TEST_F(AiUnits, TurnBonusByDifficultyThroughTheClamp) {
    // A power with a ship and too many holds for step 8: only the bonus changes its gold.
    struct row {
        u8 difficulty;
        i16 year, turn;
        u8 colonies;
        i32 gold, expected;
    } rows[] = {
        {0, 1710, 40, 6, 100, 100},         // no bonus at difficulty 0
        {4, 1710, 40, 6, 100, 740},         // (4 + 6) x 2 x 4 x 2 x 4 = 640
        {4, 1710, 19, 6, 100, 100},         // nothing before turn 20
        {3, 1600, 40, 2, 0, 72},            // (2 + 2) x 3 = 12, + 6 = 18, x 4 = 72
        {4, 1710, 40, 6, 999'900, 999'999}, // a gain stays within the record's range
    };
    for (const row &r : rows) {
        ds_write8(AI_DIFFICULTY, r.difficulty);
        game_header_set_year(r.year);
        game_header_set_turn(r.turn);
        stats(1, r.colonies, 0, 60, 1);
        nation_set_gold_field(1, r.gold);
        call_ai_nation_buy_in_europe(1);
        EXPECT_EQ(nation_gold_field(1), r.expected) << int(r.difficulty) << " " << r.turn;
    }
}

TEST_F(AiUnits, APowerWithoutShipsGetsTheCaravelsPriceAndBuysOne) {
    stats(1, 0, 0, 0, 0);
    nation_set_gold_field(1, 0);
    game_header_set_turn(10);
    call_ai_nation_buy_in_europe(1);
    // Draws all 0: no Frigate, no Galleon, the Merchantman is too dear; the Caravel is bought.
    ASSERT_EQ(units_of_type(UNIT_CARAVEL).size(), 1u);
    EXPECT_EQ(nation_gold_field(1), 0);
    EXPECT_EQ(unit_x(units_of_type(UNIT_CARAVEL)[0]), static_cast<u8>(1 - 20));
    EXPECT_EQ(fakes.count("unit_sail_from_europe"), 1u);
}

TEST_F(AiUnits, ShipPurchasesKnobZeroStopsTheRolledPurchasesOnly) {
    scoped_environment env({{"KESTU_AI_KNOBS", "france.ship_purchases=0"}});
    ai_strategy_forget();
    for (u8 holds : {6, 0}) {
        stats(1, 10, 0, holds, 1);
        nation_set_gold_field(1, 9000);
        game_header_set_turn(10);
        draws = {1, 1, 0}; // Frigate, Galleon and Merchantman rolls all wanted
        call_ai_nation_buy_in_europe(1);
    }
    ai_strategy_forget();
    // Nothing rolled was bought; with 0 holds the Caravel still was.
    EXPECT_TRUE(units_of_type(UNIT_FRIGATE).empty());
    EXPECT_TRUE(units_of_type(UNIT_GALLEON).empty());
    EXPECT_TRUE(units_of_type(UNIT_MERCHANTMAN).empty());
    EXPECT_EQ(units_of_type(UNIT_CARAVEL).size(), 1u);
}

TEST_F(AiUnits, AnArmedExpertGivesItsSpecialtyToTheFirstRecruitThatIsNone) {
    struct row {
        u8 unit, a, b, c;
        u8 unit_after, a_after, b_after, c_after;
    } rows[] = {
        {5, 6, 28, 19, 28, 6, 5, 19}, // the second recruit is no expert
        {5, 6, 7, 8, 28, 6, 7, 8},    // all experts: the unit becomes none
        {28, 6, 19, 8, 28, 6, 19, 8}, // a unit that is no expert is left alone
        {25, 6, 28, 8, 25, 6, 28, 8}, // an indentured servant is no expert
    };
    call_european_nation_select(1);
    const i16 u = europe_unit(UNIT_SOLDIERS);
    for (const row &r : rows) {
        unit_set_specialty(static_cast<u16>(u), r.unit);
        nation_set_waiting_colonist(1, 0, r.a);
        nation_set_waiting_colonist(1, 1, r.b);
        nation_set_waiting_colonist(1, 2, r.c);
        call_ai_swap_with_dock_recruit(u);
        EXPECT_EQ(unit_specialty(static_cast<u16>(u)), r.unit_after) << int(r.unit);
        EXPECT_EQ(nation_waiting_colonist(1, 0), r.a_after);
        EXPECT_EQ(nation_waiting_colonist(1, 1), r.b_after);
        EXPECT_EQ(nation_waiting_colonist(1, 2), r.c_after);
    }
}

TEST_F(AiUnits, MissionariesFromTurn51OnMultiplesOf7) {
    struct row {
        i16 turn;
        u8 expected;
    } rows[] = {{49, UNIT_COLONISTS}, {56, UNIT_MISSIONARIES}, {57, UNIT_COLONISTS}};
    for (const row &r : rows) {
        build_world();
        stats(1, 0, 0, 60, 1);
        const i16 u = europe_unit(UNIT_COLONISTS);
        game_header_set_turn(r.turn);
        nation_set_gold_field(1, 0);
        draws = {1, 1}; // not armed, no pioneer
        call_ai_nation_buy_in_europe(1);
        EXPECT_EQ(unit_type(static_cast<u16>(u)), r.expected) << r.turn;
    }
}

TEST_F(AiUnits, HorsesAndMusketsBroughtHomeGoIntoTheStocks) {
    struct row {
        u8 muskets;
        u8 loads;
    } rows[] = {{100, 2}, {51, 2}, {1, 1}, {50, 1}};
    for (const row &r : rows) {
        build_world();
        stats(1, 0, 0, 60, 1);
        const i16 ship = europe_unit(UNIT_GALLEON);
        world.cargo(ship, 8, 100);
        world.cargo(ship, 15, r.muskets);
        nation_set_ai_spare_horses(1, 10);
        nation_set_ai_spare_muskets(1, 0);
        call_ai_nation_buy_in_europe(1);
        EXPECT_EQ(nation_ai_spare_horses(1), 110) << int(r.muskets);
        EXPECT_EQ(nation_ai_spare_muskets(1), r.loads) << int(r.muskets);
        EXPECT_EQ(unit_holds_used(static_cast<u16>(ship)), 0);
        EXPECT_EQ(fakes.count("european_market_sell"), 0u);
    }
}

TEST_F(AiUnits, GoodsWantedAtZeroAreBoughtOnEvenTurnsOnly) {
    std::vector<u16> bought;
    fakes.take("european_market_buy", 3, [&bought](const auto &a) -> u32 {
        bought.push_back(a[1]);
        return 0;
    });
    struct row {
        i16 turn;
        i8 wanted;
        std::size_t buys;
    } rows[] = {{4, 0, 16}, {5, 0, 0}, {4, -1, 0}, {5, 1, 16}};
    for (const row &r : rows) {
        build_world();
        world.colony(1, 5, 3, "Home");
        stats(1, 1, 20, 60, 1);
        europe_unit(UNIT_GALLEON);
        for (u16 g = 0; g < 16; ++g)
            ds_write8(static_cast<u16>(AI_GOODS_WANTED + g), static_cast<u8>(r.wanted));
        ds_write16(0x8DC4, 0); // the last hold unloaded: nothing
        game_header_set_turn(r.turn);
        bought.clear();
        call_ai_nation_buy_in_europe(1);
        EXPECT_EQ(bought.size(), r.buys) << r.turn << " " << int(r.wanted);
    }
}

TEST_F(AiUnits, ARecruitedDragoonIsTypedADragoonWithoutHorsesPaid) {
    stats(1, 0, 0, 60, 1);
    europe_unit(UNIT_SOLDIERS);
    europe_unit(UNIT_MERCHANTMAN);
    for (u16 slot = 0; slot < 3; ++slot) nation_set_waiting_colonist(1, slot, 28);
    nation_set_ai_spare_muskets(1, 1);
    nation_set_ai_spare_horses(1, 0);
    nation_set_gold_field(1, 150); // the recruit costs 140, its horses 2 x 50
    game_header_set_turn(10);
    call_ai_nation_buy_in_europe(1);
    const std::vector<u16> dragoons = units_of_type(UNIT_DRAGOONS);
    ASSERT_EQ(dragoons.size(), 1u);
    EXPECT_EQ(nation_gold_field(1), 10);
    EXPECT_EQ(nation_ai_spare_muskets(1), 0);
    EXPECT_EQ(fakes.calls_of("european_market_record_purchase"),
              (std::vector<std::string>{"european_market_record_purchase 8 50"}));
}

TEST_F(AiUnits, AFreeArtilleryPieceIsSpentOnlyWhenItIsMade) {
    // A soldier and a Galleon (6 holds) on the docks: the military step makes an Artillery for
    // nothing while a piece is owed. When no unit can be made, the piece stays owed.
    struct row {
        bool table_full;
        std::size_t made;
        u8 owed;
    } rows[] = {{false, 1, 0}, {true, 0, 1}};
    for (const row &r : rows) {
        build_world();
        ds_write8(static_cast<u16>(unit_type_record_at(UNIT_GALLEON) + UNIT_TYPE_HOLDS), 6);
        stats(1, 0, 0, 60, 1);
        europe_unit(UNIT_SOLDIERS);
        europe_unit(UNIT_GALLEON);
        nation_set_ai_artillery(1, 1);
        nation_set_gold_field(1, 0);
        game_header_set_turn(50);
        if (r.table_full)
            fakes.take("unit_create", 4, [](const auto &) -> u32 { return 0xFFFF; });
        else
            fakes.forget("unit_create");
        call_ai_nation_buy_in_europe(1);
        EXPECT_EQ(units_of_type(UNIT_ARTILLERY).size(), r.made) << r.table_full;
        EXPECT_EQ(nation_ai_artillery(1), r.owed) << r.table_full;
        EXPECT_EQ(nation_gold_field(1), 0) << r.table_full;
    }
    fakes.forget("unit_create");
}

TEST_F(AiUnits, AfterIndependenceEveryManOWarInEuropeGoesHomeAndNoOtherUnit) {
    // Power 1's Europe stack, walked lowest index first; each deletion moves every later record
    // down by one. A foreign Man-O-War made after them sits in power 2's Europe stack; without
    // it, power 1's last Man-O-War is the table's last record.
    struct row {
        std::vector<u8> stack;
        bool foreign_after;
    } rows[] = {
        {{UNIT_MAN_O_WAR, UNIT_MAN_O_WAR}, false},
        {{UNIT_MAN_O_WAR, UNIT_MAN_O_WAR, UNIT_MAN_O_WAR}, false},
        {{UNIT_MAN_O_WAR, UNIT_MAN_O_WAR}, true},
        {{UNIT_MAN_O_WAR, UNIT_COLONISTS, UNIT_MAN_O_WAR, UNIT_MAN_O_WAR}, true},
        {{UNIT_COLONISTS, UNIT_MAN_O_WAR}, false},
    };
    for (const row &r : rows) {
        build_world();
        stats(1, 0, 0, 0, 0); // no ships counted: the business ends after the ship purchases
        ds_write8(AI_INDEPENDENCE_FLAGS, 1);
        ds_write16(0x53DE, 4); // the king's warships still in Europe
        std::vector<i16> made;
        for (u8 type : r.stack) made.push_back(europe_unit(type));
        if (r.foreign_after) europe_unit(UNIT_MAN_O_WAR, 2);
        // Lowest index first in the stack: each is put on top, the highest first.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            call_unit_move_to(*it, 1 - 20, 1 - 20);
        const i16 count = static_cast<i16>(ds_read16(UNIT_COUNT));
        i16 deleted = 0;
        for (u8 type : r.stack)
            if (type == UNIT_MAN_O_WAR) ++deleted;
        call_ai_nation_buy_in_europe(1);

        const std::string label = "row " + std::to_string(&r - rows);
        EXPECT_EQ(ds_read16(0x53DE), 4 + deleted) << label;
        EXPECT_EQ(static_cast<i16>(ds_read16(UNIT_COUNT)), count - deleted) << label;
        const std::vector<u16> left = units_of_type(UNIT_MAN_O_WAR);
        EXPECT_EQ(left.size(), r.foreign_after ? 1u : 0u) << label;
        if (r.foreign_after && left.size() == 1) {
            EXPECT_EQ(unit_nation(left[0]), 2) << label;
            EXPECT_EQ(unit_x(left[0]), static_cast<u8>(2 - 20)) << label;
        }
        std::size_t colonists = 0;
        for (u8 type : r.stack)
            if (type == UNIT_COLONISTS) ++colonists;
        EXPECT_EQ(units_of_type(UNIT_COLONISTS).size(), colonists) << label;
    }
}

TEST_F(AiUnits, AddingToTheCurrentPowersGoldClampsGainsOnly) {
    call_european_nation_select(1);
    nation_set_gold_field(1, 999'000);
    call_ai_add_current_nation_gold(2000);
    EXPECT_EQ(nation_gold_field(1), 999'999);
    call_ai_add_current_nation_gold(-999);
    EXPECT_EQ(nation_gold_field(1), 999'000);
    EXPECT_EQ(call_ai_purchase_allowed(3), 1);
}

} // namespace

namespace {

// ---- settlers and land specialists ----

class AiSettlers : public AiUnits {
  protected:
    void SetUp() override {
        AiUnits::SetUp();
        fakes.take("tribe_alarm", 2, [this](const auto &a) -> u32 { return alarm[a[0] & 7]; });
        fakes.take("village_most_threatening_nation", 2,
                   [](const auto &) -> u32 { return 0xFFFF; });
        expansion(true);
    }
    i16 alarm[8] = {};

    // The power's statistics: an expansion score of 8 (every unit may found) or below 0.
    static void expansion(bool founding) {
        ds_write8(static_cast<u16>(AI_STATS_COLONIES + 1), founding ? 0 : 2);
        ds_write8(static_cast<u16>(AI_STATS_COLONISTS + 1), 10);
        ds_write16(static_cast<u16>(AI_STATS_POPULATION + 2), founding ? 0 : 3);
        ds_write8(static_cast<u16>(AI_FLAGGED_COLONIES + 1), founding ? 0 : 1);
        ds_write8(static_cast<u16>(AI_LEADER_TRAITS + 3 + 1), 0);
        // Without founding: a colony of the power counted in the region lowers its score.
        ds_write8(static_cast<u16>(AI_STATS_REGION_COLONIES + 16 + 2), founding ? 0 : 1);
    }
    // The colony-site value of every inner land tile (the low nibble of its visibility byte).
    static void site_values(u8 all, std::initializer_list<std::tuple<i16, i16, u8>> tiles) {
        for (i16 y = 1; y <= 5; ++y)
            for (i16 x = 4; x <= 9; ++x)
                map_tile_set_visibility(x, y,
                                        static_cast<u8>((map_tile_visibility(x, y) & 0xF0) | all));
        for (const auto &[x, y, v] : tiles)
            map_tile_set_visibility(x, y, static_cast<u8>((map_tile_visibility(x, y) & 0xF0) | v));
    }
    static std::string plan(i16 u) {
        const u16 w = static_cast<u16>(u);
        return std::string(1, static_cast<char>(unit_plan_letter(w))) + " o" +
               std::to_string(unit_orders(w)) + " ->" + std::to_string(unit_target_x(w)) + "," +
               std::to_string(unit_target_y(w));
    }
};

TEST_F(AiSettlers, AColonistOnALoneCoastalSiteFoundsThereAtOnce) {
    site_values(1, {{4, 3, 15}});
    const i16 u = world.unit(UNIT_COLONISTS, 1, 4, 3);
    EXPECT_EQ(call_ai_unit_plan(u), 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_FOUND_COLONY);
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(u), 16)), 1); // one search made
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(u), 18)), 255);
}

TEST_F(AiSettlers, ATileBesideAnotherFounderIsLeftToIt) {
    site_values(1, {{4, 3, 15}, {4, 5, 12}});
    const i16 other = world.unit(UNIT_COLONISTS, 1, 4, 2);
    unit_set_orders(static_cast<u16>(other), UNIT_ORDERS_FOUND_COLONY);
    const i16 u = world.unit(UNIT_COLONISTS, 1, 4, 3);
    call_ai_unit_plan(u);
    EXPECT_EQ(plan(u), "2 o11 ->4,5");
}

TEST_F(AiSettlers, SitesNearColonies) {
    // Site A (4,3), value 15, two tiles from a colony at (4,1); site B (4,5), four tiles away.
    // An own colony two tiles away rules A out (else A, 60 - 7 x 7 = 11, would beat B with
    // value 8, 32 - 5 x 5 = 7); a foreign one costs it 20 (B at distance 4 costs
    // (5 - 4) squared = 1): B wins with value 11 (43 > 40) and loses with 10 (39).
    struct row {
        u8 owner, b_value;
        const char *expected;
    } rows[] = {{1, 8, "2 o11 ->4,5"}, {2, 11, "2 o11 ->4,5"}, {2, 10, "2 o11 ->4,3"}};
    for (const row &r : rows) {
        build_world();
        expansion(true);
        world.colony(r.owner, 4, 1, "Near");
        site_values(1, {{4, 3, 15}, {4, 5, r.b_value}});
        const i16 u = world.unit(UNIT_COLONISTS, 1, 5, 3);
        call_ai_unit_plan(u);
        EXPECT_EQ(plan(u), r.expected) << int(r.owner) << " " << int(r.b_value);
    }
}

TEST_F(AiSettlers, JoiningAColonyOrTurningPioneerInOne) {
    expansion(false); // no founding wish
    const i16 home = world.colony(1, 5, 3, "Home");
    const i16 stays = world.unit(UNIT_COLONISTS, 1, 5, 3);
    EXPECT_EQ(call_ai_unit_plan(stays), 0);
    EXPECT_EQ(unit_type(static_cast<u16>(stays)), UNIT_PIONEERS);
    EXPECT_EQ(unit_tools(static_cast<u16>(stays)), 20);
    // Letter "=" is written, then the tail fortifies the unit that has no orders: "0".
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(stays)), '0');
    EXPECT_EQ(unit_orders(static_cast<u16>(stays)), UNIT_ORDERS_FORTIFY);
    // A colony that wants colonists draws the next one.
    const i16 wants = world.colony(1, 8, 3, "Wants");
    colony_set_ai_flags(static_cast<u16>(wants), 0x10);
    const i16 walker = world.unit(UNIT_COLONISTS, 1, 6, 3);
    call_ai_unit_plan(walker);
    EXPECT_EQ(plan(walker), "3 o11 ->8,3");
    (void)home;
}

TEST_F(AiSettlers, ATreasureCashedInItsOwnColony) {
    struct row {
        bool independence;
        i32 gold, expected;
        std::size_t boxes;
    } rows[] = {{false, 100, 5100, 1}, {true, 100, 5100, 0}, {false, 998'000, 999'999, 1}};
    for (const row &r : rows) {
        build_world();
        expansion(true);
        boxes.calls.clear();
        ds_write8(AI_INDEPENDENCE_FLAGS, r.independence ? 1 : 0);
        world.colony(1, 5, 3, "Home");
        const i16 t = world.unit(UNIT_TREASURE, 1, 5, 3);
        ds_write8(unit_field(static_cast<u16>(t), 23), 50);
        nation_set_gold_field(1, r.gold);
        const u16 before = ds_read16(UNIT_COUNT);
        if (r.boxes) boxes.answer(0);
        EXPECT_NE(call_ai_unit_plan(t), 0);
        EXPECT_EQ(ds_read16(UNIT_COUNT), before - 1);
        EXPECT_EQ(nation_gold_field(1), r.expected);
        ASSERT_EQ(boxes.calls.size(), r.boxes);
        if (r.boxes) {
            EXPECT_EQ(boxes.calls[0].section, "LOOTFOREIGN");
            EXPECT_EQ(boxes.calls[0].numbers[0], 5000);
        }
    }
}

TEST_F(AiSettlers, AMissionaryPrefersTheAngrierTribe) {
    // Alarm x 8 / (distance + 1): 10 x 8 / 2 = 40 beside it, 50 x 8 / 4 = 100 three tiles off.
    world.village(0, 6, 3, 5);
    world.village(1, 8, 3, 5);
    alarm[0] = 10;
    alarm[1] = 50;
    const i16 m = world.unit(UNIT_MISSIONARIES, 1, 5, 3);
    call_ai_unit_plan(m);
    EXPECT_EQ(plan(m), "J o11 ->8,3");
    EXPECT_EQ(fakes.count("village_most_threatening_nation"), 2u);
    alarm[1] = 15; // 120 / 4 = 30
    call_ai_unit_plan(m);
    EXPECT_EQ(plan(m), "J o11 ->6,3");
}

TEST_F(AiSettlers, AJourneyIsDrawnOnceAndItsDelayIsAByte) {
    site_values(0, {});
    const i16 u = world.unit(UNIT_COLONISTS, 1, 8, 5);
    draws = {5}; // direction 4: (-4, -4)
    call_ai_unit_plan(u);
    EXPECT_EQ(plan(u), "8 o11 ->4,1");
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(u), 18)), 4);
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(u), 17)), 252);
    call_ai_unit_plan(u);
    EXPECT_EQ(plan(u), "8 o11 ->4,1");
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(u), 17)), 251); // waits instead of searching
    EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{1, 20}}));
}

TEST_F(AiSettlers, APioneerBuildsARoadUnlessAForeignColonyIsClose) {
    expansion(false);
    ds_write8(static_cast<u16>(AI_REGION_STATE + 16 * 1 + 2), 6); // an open region
    const i16 p = world.unit(UNIT_PIONEERS, 1, 6, 3);
    call_ai_unit_plan(p);
    EXPECT_EQ(unit_plan_letter(static_cast<u16>(p)), 'R');
    EXPECT_EQ(unit_orders(static_cast<u16>(p)), UNIT_ORDERS_BUILD_ROAD);
    world.colony(2, 8, 3, "Theirs");
    unit_set_orders(static_cast<u16>(p), 0);
    call_ai_unit_plan(p);
    EXPECT_NE(unit_orders(static_cast<u16>(p)), UNIT_ORDERS_BUILD_ROAD);
}

TEST_F(AiSettlers, WagonTrainsGoHomeOrAreDeleted) {
    // Away from its colony (5,3): a wagon train with a home goes there; one without takes the
    // colony of its region as home; with no colony, or loaded with no village, it is deleted.
    struct row {
        const char *what;
        bool colony, home, loaded;
        const char *expected; // nullptr: deleted
    } rows[] = {
        {"home", true, true, false, "5 o11 ->5,3"},
        {"no home", true, false, false, "5 o11 ->5,3"},
        {"no colony", false, false, false, nullptr},
        {"loaded, no village", true, true, true, nullptr},
    };
    for (const row &r : rows) {
        build_world();
        expansion(true);
        const i16 c = r.colony ? world.colony(1, 5, 3, "Home") : -1;
        const i16 w = world.unit(UNIT_WAGON_TRAIN, 1, 8, 3);
        if (r.home) unit_set_home(static_cast<u16>(w), static_cast<u8>(c));
        if (r.loaded) {
            world.cargo(w, 4, 100);
            ds_write8(unit_field(static_cast<u16>(w), 20), 1);
        }
        const u16 before = ds_read16(UNIT_COUNT);
        call_ai_unit_plan(w);
        if (r.expected) {
            EXPECT_EQ(plan(w), r.expected) << r.what;
            EXPECT_EQ(unit_home(static_cast<u16>(w)), c) << r.what;
        } else {
            EXPECT_EQ(ds_read16(UNIT_COUNT), before - 1) << r.what;
        }
        EXPECT_EQ(world_check(), "") << r.what;
    }
}

TEST_F(AiSettlers, ATreasureGoesHomeToAUnitOrIsLostBesideTheHuman) {
    struct row {
        const char *what;
        bool colony, own_unit, human_beside;
        const char *expected; // nullptr: deleted
    } rows[] = {
        {"colony in the region", true, false, false, "5 o11 ->5,3"},
        {"an own unit", false, true, false, "! o11 ->8,5"},
        {"the human beside", false, false, true, nullptr},
    };
    for (const row &r : rows) {
        build_world();
        expansion(true);
        if (r.colony) world.colony(1, 5, 3, "Home");
        if (r.own_unit) world.unit(UNIT_SOLDIERS, 1, 8, 5);
        if (r.human_beside) world.unit(UNIT_SOLDIERS, 0, 9, 3);
        const i16 t = world.unit(UNIT_TREASURE, 1, 8, 3);
        ds_write8(unit_field(static_cast<u16>(t), 23), 10);
        const u16 before = ds_read16(UNIT_COUNT);
        call_ai_unit_plan(t);
        if (r.expected) {
            EXPECT_EQ(plan(t), r.expected) << r.what;
            if (r.colony) {
                EXPECT_EQ(unit_home(static_cast<u16>(t)), 0) << r.what;
            }
        } else {
            EXPECT_EQ(ds_read16(UNIT_COUNT), before - 1) << r.what;
            EXPECT_EQ(nation_gold_field(1), 0) << r.what;
        }
    }
}

// ---- ships and transport ----

class AiShips : public AiSettlers {
  protected:
    void SetUp() override {
        AiSettlers::SetUp();
        call_ai_candidates_clear();
        for (u16 g = 0; g < 16; ++g) ds_write8(static_cast<u16>(AI_SELL_PRICES + 16 + g), 2);
    }
};

TEST_F(AiShips, AWagonTrainLoadsOneGoodAVisit) {
    const i16 c = world.colony(1, 5, 3, "Home");
    colony_set_stock(static_cast<u16>(c), 1, 80);  // sugar: (4 - 1) x 80 = 240
    colony_set_stock(static_cast<u16>(c), 4, 100); // furs at the capacity count 200: 600
    world.village(0, 8, 3, 5);
    const i16 w = world.unit(UNIT_WAGON_TRAIN, 1, 5, 3);
    unit_set_home(static_cast<u16>(w), static_cast<u8>(c));
    call_ai_unit_plan(w);
    ASSERT_EQ(unit_holds_used(static_cast<u16>(w)), 1);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(w), 0), 4);
    EXPECT_EQ(unit_hold_amount(static_cast<u16>(w), 0), 100);
    EXPECT_EQ(ds_read8(unit_field(static_cast<u16>(w), 20)), 1);
    EXPECT_EQ(colony_stock(static_cast<u16>(c), 4), 0);
    EXPECT_EQ(plan(w), "4 o11 ->8,3");
}

TEST_F(AiShips, AShipNeverLoadsFoodTradeGoodsOrLumber) {
    const i16 c = world.colony(1, 4, 3, "Port");
    for (u16 g : {0, 5, 13}) colony_set_stock(static_cast<u16>(c), g, 200);
    const i16 s = world.unit(UNIT_CARAVEL, 1, 4, 3);
    call_ai_unit_plan(s);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(s)), 0);
    colony_set_stock(static_cast<u16>(c), 1, 150);
    unit_set_orders(static_cast<u16>(s), 0);
    call_ai_unit_plan(s);
    ASSERT_GE(unit_holds_used(static_cast<u16>(s)), 1);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(s), 0), 1);
    EXPECT_EQ(unit_home(static_cast<u16>(s)), c);
}

TEST_F(AiShips, PassengersWaitWhileTheRequestsAre25OrMore) {
    world.colony(1, 4, 3, "Port");
    for (u16 requests : {25, 24}) {
        const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 4, 3);
        const i16 s = world.unit(UNIT_CARAVEL, 1, 4, 3);
        ds_write16(static_cast<u16>(AI_TRANSPORT_REQUESTS + 2), requests);
        call_ai_unit_plan(s);
        EXPECT_EQ(unit_orders(static_cast<u16>(soldier)) == 1, requests == 24) << requests;
        EXPECT_EQ(ds_read16(static_cast<u16>(AI_TRANSPORT_REQUESTS + 2)), 0);
    }
}

TEST_F(AiShips, AnEmptyShipSailsForEuropeWhenItsIndexPlusTheTurnIsAMultipleOf32) {
    const i16 s = world.unit(UNIT_CARAVEL, 1, 2, 3);
    for (i16 turn :
         {static_cast<i16>(32 - s), static_cast<i16>(33 - s), static_cast<i16>(288 - s)}) {
        fakes.calls.clear();
        unit_set_orders(static_cast<u16>(s), 0);
        game_header_set_turn(turn);
        call_ai_unit_plan(s);
        EXPECT_EQ(fakes.count("unit_head_for_sea_lane"), turn != 33 - s ? 1u : 0u) << turn;
    }
}

TEST_F(AiShips, CargoAtSea) {
    // Muskets with no colony to take them are sold where the ship stands, at amount x sell
    // price, into the clamp; two slots of other goods head for Europe, one goes on. The sale is
    // counted once, by the market's own record: the amount, and its proceeds at the market's
    // price (1 here) less the tax.
    fakes.forget("european_market_record_sale");
    call_european_nation_select(1);
    nation_set_tax_rate(1, 20);
    const i16 s = world.unit(UNIT_GALLEON, 1, 2, 3);
    world.cargo(s, 15, 100);
    ds_write8(static_cast<u16>(AI_SELL_PRICES + 16 + 15), 5);
    nation_set_gold_field(1, 999'800);
    game_header_set_turn(static_cast<i16>(33 - s));
    call_ai_unit_plan(s);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(s)), 0);
    EXPECT_EQ(nation_gold_field(1), 999'999);
    EXPECT_EQ(nation_goods_money(1, 15), 100 * 1 * 80 / 100);
    EXPECT_EQ(nation_goods_traded(1, 15), 100);
    EXPECT_EQ(nation_goods_traded_total(1, 15), 100);
    fakes.take("european_market_record_sale", 2);
    for (u8 slots : {2, 1}) {
        fakes.calls.clear();
        unit_set_holds_used(static_cast<u16>(s), 0);
        for (u8 k = 0; k < slots; ++k) world.cargo(s, 4, 100);
        unit_set_orders(static_cast<u16>(s), 0);
        call_ai_unit_plan(s);
        EXPECT_EQ(fakes.count("unit_head_for_sea_lane"), slots == 2 ? 1u : 0u) << int(slots);
        EXPECT_EQ(unit_holds_used(static_cast<u16>(s)), slots);
    }
}

TEST_F(AiShips, PassengersLandWhereTheRegionCalls) {
    // A Caravel beside the coast with a soldier aboard: in a region of state 4 the soldier
    // lands (landing flag 10h, a soldier's use) and the ship's moves are spent; in an open
    // region (state 6) he stays aboard.
    for (u8 state : {4, 6}) {
        build_world();
        expansion(true);
        call_ai_candidates_clear();
        ds_write8(static_cast<u16>(AI_REGION_STATE + 16 * 1 + 2), state);
        const i16 s = world.unit(UNIT_CARAVEL, 1, 3, 3);
        const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 3, 3);
        unit_set_orders(static_cast<u16>(soldier), 1);
        game_header_set_turn(static_cast<i16>(33 - s));
        call_ai_unit_plan(s);
        const bool landed = unit_x(static_cast<u16>(soldier)) >= 4;
        EXPECT_EQ(landed, state == 4) << int(state);
        EXPECT_EQ(call_unit_has_moves_left(s) == 0, state == 4) << int(state);
        EXPECT_EQ(world_check(), "") << int(state);
    }
}

TEST_F(AiShips, SoldiersAboardSailOnlyToAColonyScoringAboveZero) {
    // A soldier aboard at sea, no land beside: colony (4,2) of an open region scores its plan
    // count 0 + 60 for missing defenders - (3 / 2 + 1) = 58 and is the destination; without
    // that flag 0 - 15 - 2 = -17, and the ship does not sail there.
    for (u8 flags : {0x40, 0x00}) {
        build_world();
        expansion(true);
        call_ai_candidates_clear();
        ds_write8(static_cast<u16>(AI_REGION_STATE + 16 * 1 + 2), 6);
        const i16 c = world.colony(1, 4, 2, "Fort");
        colony_set_ai_flags(static_cast<u16>(c), flags);
        const i16 s = world.unit(UNIT_CARAVEL, 1, 2, 4);
        const i16 soldier = world.unit(UNIT_SOLDIERS, 1, 2, 4);
        unit_set_orders(static_cast<u16>(soldier), 1);
        game_header_set_turn(static_cast<i16>(33 - s));
        call_ai_unit_plan(s);
        EXPECT_EQ(plan(s) == "4 o11 ->4,2", flags == 0x40) << plan(s);
    }
}

TEST_F(AiShips, SpecialCargoIsDeliveredToAnOwnCoastalColony) {
    const i16 c = world.colony(1, 4, 2, "Port");
    const i16 s = world.unit(UNIT_GALLEON, 1, 2, 3);
    world.cargo(s, 15, 100);
    nation_set_gold_field(1, 100);
    game_header_set_turn(static_cast<i16>(33 - s));
    call_ai_unit_plan(s);
    EXPECT_EQ(plan(s), "P o11 ->4,2");
    EXPECT_EQ(unit_holds_used(static_cast<u16>(s)), 1);
    EXPECT_EQ(nation_gold_field(1), 100);
    EXPECT_EQ(fakes.count("european_market_record_sale"), 0u);
    (void)c;
}

TEST_F(AiShips, AManOWarGoesToEuropeAfterIndependenceWhileTheKingHasNoWarships) {
    const u16 at = unit_type_record_at(UNIT_MAN_O_WAR);
    ds_write8(static_cast<u16>(at + UNIT_TYPE_COMBAT), 24);
    ds_write8(static_cast<u16>(at + UNIT_TYPE_ATTACK), 24);
    ds_write8(static_cast<u16>(at + UNIT_TYPE_MOVES), 18);
    ds_write8(static_cast<u16>(at + UNIT_TYPE_USES), 0x01);
    struct row {
        bool independence;
        i16 infantry, warships;
        std::size_t sails;
    } rows[] = {{true, 5, 0, 1}, {true, 5, 2, 0}, {true, 0, 0, 0}, {false, 5, 0, 0}};
    for (const row &r : rows) {
        build_world();
        expansion(true);
        call_ai_candidates_clear();
        fakes.calls.clear();
        ds_write8(AI_INDEPENDENCE_FLAGS, r.independence ? 1 : 0);
        ds_write16(0x53DA, static_cast<u16>(r.infantry)); // the king's force still in Europe
        ds_write16(0x53DE, static_cast<u16>(r.warships));
        const i16 s = world.unit(UNIT_MAN_O_WAR, 1, 2, 3);
        game_header_set_turn(static_cast<i16>(33 - s));
        call_ai_unit_plan(s);
        EXPECT_EQ(fakes.count("unit_head_for_sea_lane"), r.sails)
            << r.independence << " " << r.infantry << " " << r.warships;
    }
}

} // namespace

namespace {

// ---- whole computer turns ----

// Four computer powers, each with a Caravel off its coast, a colonist and a soldier ashore and
// a colonist waiting on Europe's docks, play whole computer turns: they buy in Europe, their
// ships carry and sail, their settlers look for sites and found colonies.
class AiUnitsHarness : public WorldTest {
  protected:
    void build() {
        ai_island_world(world);
        for (i16 y = 2; y <= 7; ++y)
            for (i16 x = 2; x <= 13; ++x)
                map_tile_set_visibility(x, y, static_cast<u8>(4 + (x + y) % 5));
        write_rule_tables();
        for (u16 n = 0; n < 4; ++n)
            for (u16 m = 0; m < 4; ++m)
                if (n != m) nation_set_relation_field(n, m, 0x60);
        ds_write8(AI_DIFFICULTY, 2);
        game_header_set_turn(30);
        const i16 corners[4][2] = {{3, 3}, {12, 3}, {3, 6}, {12, 6}};
        const i16 seas[4][2] = {{3, 1}, {12, 1}, {3, 8}, {12, 8}};
        for (u16 n = 0; n < 4; ++n) {
            const u8 p = static_cast<u8>(n);
            const i16 x = corners[n][0], y = corners[n][1];
            world.unit(UNIT_COLONISTS, p, x, y);
            world.unit(UNIT_SOLDIERS, p, static_cast<i16>(x + (x < 8 ? 1 : -1)), y);
            world.unit(UNIT_CARAVEL, p, seas[n][0], seas[n][1]);
            const i16 place = static_cast<i16>(n - 20);
            world.unit(UNIT_COLONISTS, p, place, place);
            nation_set_arrival_x(n, static_cast<u8>(seas[n][0]));
            nation_set_arrival_y(n, static_cast<u8>(seas[n][1]));
            nation_set_gold_field(n, 3000);
            for (u16 slot = 0; slot < 3; ++slot) nation_set_waiting_colonist(n, slot, 28);
        }
    }
};

TEST_F(AiUnitsHarness, PowersBuyInEuropeAndMoveSettlersAndShipsTheSameWayForTheSameSeed) {
    std::vector<std::string> traces[2], draws[2];
    std::vector<i32> gold[2];
    for (int run = 0; run < 2; ++run) {
        build();
        ai_harness h(2024);
        h.play(4);
        traces[run] = h.trace;
        draws[run] = h.draws;
        for (u16 n = 0; n < 4; ++n) gold[run].push_back(nation_gold_field(n));
        ASSERT_EQ(world_check(), "");
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(gold[0], gold[1]);
    int sails = 0, settler_steps = 0;
    for (const std::string &t : traces[0]) {
        if (t.find(" sails ") != std::string::npos) ++sails;
        if (t.find(": 2 ") != std::string::npos || t.find(": 8 ") != std::string::npos ||
            t.find(" o7 ") != std::string::npos)
            ++settler_steps;
    }
    EXPECT_GT(sails, 0);
    EXPECT_GT(settler_steps, 0);
    // Settlers founded colonies, and gold went on purchases in Europe.
    EXPECT_GT(ds_read16(COLONY_COUNT), 0);
    int spent = 0;
    for (i32 g : gold[0])
        if (g < 3000) ++spent;
    EXPECT_GT(spent, 0);
}

} // namespace
