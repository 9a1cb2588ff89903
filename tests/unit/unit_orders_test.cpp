// The orders of the selected unit, founding a colony from the map with its advice, and the
// status panel. A small world; the text boxes are the recording double; the callees that draw,
// move units or are built elsewhere are recording stand-ins.
#include "call_recorder.h"
#include "colony_record.h"
#include "colony_site.h"
#include "game_header.h"
#include "glue_colony_site.h"
#include "glue_map.h"
#include "glue_status_panel.h"
#include "glue_unit_orders.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "map_view.h"
#include "message.h"
#include "names.h"
#include "nation_record.h"
#include "status_panel.h"
#include "text_box_double.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_orders.h"
#include "unit_selection.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

using args = std::vector<u16>;
constexpr u8 COLONIST = 0, SOLDIER = 1, PIONEER = 2, CARAVEL = 13, MERCHANTMAN = 14, PRIVATEER = 16;
constexpr u32 FAKE_MESSAGE = 0x6000'0010;

class Orders : public WorldTest {
  protected:
    recording_text_boxes boxes;
    call_recorder fakes;
    std::vector<i16> answers; // message_run's scripted answers

    void SetUp() override {
        WorldTest::SetUp();
        // Sea all round (region 1, the only inner sea the east coast at x 8); a lake (region 2)
        // at (6, 2); mountains at (5, 4); forests at (2, 2), (3, 2) and (7, 4).
        world.map({"~~~~~~~~~~", "~ppppggp~~", "~pTTpp~pp~", "~ppppppp~~", "~pppp^pT~~",
                   "~ppppppp~~", "~~~~~~~~~~"});
        world.regions({"1111111111", "1.......11", "1.....2..1", "1.......11", "1.......11",
                       "1.......11", "1111111111"});
        world.visibility({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
                          "1111111111", "1111111111"});
        for (const char *name : {"sound_command", "unit_work_plow", "unit_work_road",
                                 "map_view_redraw", "view_mode_enter", "unit_found_colony",
                                 "status_panel_draw", "unit_select_next", "memory_free"})
            fakes.take(name, 1);
        fakes.take("unit_select", 1, [](const args &a) {
            map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, static_cast<i16>(a[0]));
            return 0u;
        });
        fakes.take("map_view_centre_on", 3);
        fakes.take("colony_unit_join", 2);
        fakes.take("message_load", 3, [](const args &) { return FAKE_MESSAGE; });
        fakes.take("message_add_element", 5, [](const args &) { return FAKE_MESSAGE; });
        fakes.take("message_element_set_disabled", 4);
        fakes.take("message_run", 2, [this](const args &) {
            if (answers.empty()) {
                ADD_FAILURE() << "message_run without a scripted answer";
                return 0u;
            }
            const i16 a = answers.front();
            answers.erase(answers.begin());
            return static_cast<u32>(static_cast<u16>(a));
        });
        game_header_set_difficulty(2);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    }

    i16 select(i16 unit) {
        map_screen_set_word(MAP_SCREEN_SELECTED_UNIT, unit);
        return unit;
    }
    std::vector<std::string> sections() const {
        std::vector<std::string> s;
        for (const auto &c : boxes.calls) s.push_back(c.section);
        return s;
    }
    // The nearest village search answers a tribe at the distance, with a claim of class 5.
    void tribe_nearby(i16 distance) {
        fakes.take("village_find_nearest", 4, [distance](const args &) {
            ds_write16(ORDERS_SELECTED_TRIBE_NATION, 5);
            ds_write16(ORDERS_SELECTED_TRIBE_INDEX, 1);
            ds_write16(ORDERS_SELECTED_TRIBE_POINTER, tribe_record_offset(1));
            ds_write16(SELECTED_VILLAGE_INDEX, 0);
            ds_write16(ORDERS_NEAREST_DISTANCE, static_cast<u16>(distance));
            return 0u;
        });
        fakes.take("tribe_settlement_class", 1, [](const args &) { return 5u; });
        fakes.take("village_land_price", 4, [](const args &) { return 120u; });
        fakes.take("nation_relation", 2, [](const args &) { return 0x40u; });
    }
};

// ---------------------------------------------------------------------------------------------
// The simple orders

TEST_F(Orders, SentryNoOrdersAndWait) {
    const i16 u = select(world.unit(SOLDIER, 0, 3, 3));
    call_selected_unit_sentry();
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_SENTRY);
    unit_set_orders(static_cast<u16>(u), 0);
    call_selected_unit_no_orders();
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), 0);
    EXPECT_EQ(unit_moves_used(static_cast<u16>(u)), unit_type_record_moves(SOLDIER));
    call_selected_unit_wait();
    EXPECT_EQ(fakes.calls_of("unit_select_next"), (std::vector<std::string>{"unit_select_next 1"}));
}

TEST_F(Orders, FortifyAsksOnlyNextToATreatyPartnersColony) {
    world.colony(1, 4, 2, "Foreign");
    struct fortify_case {
        const char *name;
        u8 type;
        bool treaty;
        i16 answer; // 0: no question expected
        bool fortified;
    };
    const fortify_case cases[] = {
        {"at war: no question", SOLDIER, false, 0, true},
        {"treaty, hold back", SOLDIER, true, 1, false},
        {"treaty, break it", SOLDIER, true, 2, true},
        {"a ship never asks", CARAVEL, true, 0, true},
    };
    for (const fortify_case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.calls.clear();
        fakes.calls.clear();
        const u16 to = nation_field(0, NATION_RELATION + 1),
                  from = nation_field(1, NATION_RELATION);
        ds_write8(to, c.treaty ? 0x40 : 0);
        ds_write8(from, c.treaty ? 0x40 : 0);
        const u16 u = static_cast<u16>(select(world.unit(c.type, 0, 3, 2)));
        unit_set_turns(u, 7);
        if (c.answer != 0) boxes.answer(c.answer);
        call_selected_unit_fortify();
        EXPECT_EQ(sections(), c.answer != 0 ? std::vector<std::string>{"HAVETREATY"}
                                            : std::vector<std::string>{});
        EXPECT_EQ(unit_orders(u), c.fortified ? UNIT_ORDERS_FORTIFY : 0);
        EXPECT_EQ(unit_turns(u), c.fortified ? 0 : 7);
        EXPECT_EQ(fakes.count("sound_command"), c.fortified ? 1u : 0u);
        if (c.answer == 2) {
            EXPECT_EQ(ds_read8(nation_field(1, NATION_RELATION + 0)) & 0x42, 0x02);
            EXPECT_EQ(ds_read8(to) & 0x40, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Plow, road and the land question

TEST_F(Orders, PlowAndRoadRefuseDoneWorkAndAskOnlyWhereTheClaimCounts) {
    tribe_nearby(1);
    const u16 u = static_cast<u16>(select(world.unit(PIONEER, 0, 5, 3)));
    call_map_set_flags(5, 3, 0x40, 1);
    boxes.answer(0);
    call_selected_unit_plow();
    EXPECT_EQ(sections(), (std::vector<std::string>{"NOPLOW"}));
    call_map_set_flags(5, 3, 0x40, 0);
    // Open land: plowing asks nothing (the claim covers only forest for plowing).
    call_selected_unit_plow();
    EXPECT_EQ(unit_orders(u), UNIT_ORDERS_CLEAR_PLOW);
    EXPECT_EQ(fakes.count("unit_work_plow"), 1u);
    EXPECT_EQ(fakes.count("message_load"), 0u);
    // A road there asks; giving way stops the work and uses up the moves.
    unit_set_orders(u, 0);
    answers = {1};
    call_selected_unit_build_road();
    EXPECT_EQ(fakes.count("message_load"), 1u);
    EXPECT_EQ(unit_orders(u), 0);
    EXPECT_EQ(fakes.count("unit_work_road"), 0u);
    EXPECT_EQ(unit_moves_used(u), unit_type_record_moves(PIONEER));
    EXPECT_EQ(fakes.count("memory_free"), 1u);
}

TEST_F(Orders, LandQuestionOutcomesAndPrices) {
    tribe_nearby(1);
    fakes.take("message_show_with_tribe_leader", 2);
    struct claim_case {
        const char *name;
        i32 gold;
        i16 answer;
        u16 result;
        bool paid;
        bool disabled;
    };
    const claim_case cases[] = {
        {"give way", 500, 1, 0, false, false},
        {"pay the exact price", 120, 2, 1, true, false},
        {"take it unpaid", 500, 3, 1, false, false},
        {"too poor: choice 2 disabled", 119, 3, 1, false, true},
    };
    for (const claim_case &c : cases) {
        SCOPED_TRACE(c.name);
        fakes.calls.clear();
        call_map_set_flags(2, 2, 0x10, 0);
        ds_write32(nation_field(0, NATION_GOLD), static_cast<u32>(c.gold));
        tribe_set_land_sales(1, 0);
        const u16 u = static_cast<u16>(select(world.unit(PIONEER, 0, 2, 2)));
        answers = {c.answer};
        EXPECT_EQ(call_native_land_claim_ask(static_cast<i16>(u), 2, 2, 1, 8, 1), c.result);
        EXPECT_EQ(fakes.count("message_element_set_disabled"), c.disabled ? 1u : 0u);
        EXPECT_EQ(nation_gold_field(0), c.paid ? 0 : c.gold);
        EXPECT_EQ((call_map_flags(2, 2) & 0x10) != 0, c.paid);
        EXPECT_EQ(tribe_land_sales(1), c.paid ? 1 : 0);
        EXPECT_EQ(fakes.count("message_show_with_tribe_leader"), c.paid ? 1u : 0u);
        EXPECT_EQ(fakes.count("memory_free"), 1u);
    }
    // A bought tile is never asked about again; open land is not asked about for plowing.
    fakes.calls.clear();
    call_map_set_flags(2, 2, 0x10, 1);
    EXPECT_EQ(call_native_land_claim_ask(0, 2, 2, 1, 8, 1), 1);
    EXPECT_EQ(call_native_land_claim_ask(0, 3, 3, 1, 3, 1), 1);
    EXPECT_EQ(fakes.count("message_load"), 0u);
    // The check asks for no text and restores the selected village and the distance.
    select(world.unit(PIONEER, 0, 3, 3));
    ds_write16(ORDERS_NEAREST_DISTANCE, 0x1234);
    EXPECT_EQ(call_selected_unit_land_claim_check(0x0A, 0), 1);
    EXPECT_EQ(call_selected_unit_land_claim_check(0x40, 1), 0);
    EXPECT_EQ(ds_read16(ORDERS_NEAREST_DISTANCE), 0x1234);
    EXPECT_EQ(fakes.count("message_load"), 0u);
}

// ---------------------------------------------------------------------------------------------
// Cargo

TEST_F(Orders, DumpCargoRemovesTheChosenSlotAndAlwaysFreesTheBox) {
    const i16 ship = select(world.unit(MERCHANTMAN, 0, 8, 1));
    world.cargo(ship, 2, 50);
    world.cargo(ship, 5, 100);
    world.cargo(ship, 7, 30);
    answers = {99};
    call_selected_unit_dump_cargo();
    EXPECT_EQ(unit_holds_used(static_cast<u16>(ship)), 3);
    // "Nothing" first with id 99, then the slots with ids 1-3.
    const auto added = fakes.calls_of("message_add_element");
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[0].substr(added[0].rfind(' ') + 1), "99");
    EXPECT_EQ(added[3].substr(added[3].rfind(' ') + 1), "3");
    answers = {1};
    call_selected_unit_dump_cargo();
    ASSERT_EQ(unit_holds_used(static_cast<u16>(ship)), 2);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(ship), 0), 5);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(ship), 1), 7);
    // Every box is freed: a thousand uses free a thousand boxes.
    for (int i = 0; i < 1000; ++i) answers.push_back(i % 2 == 0 ? 99 : -1);
    for (int i = 0; i < 1000; ++i) call_selected_unit_dump_cargo();
    EXPECT_EQ(fakes.count("memory_free"), 1002u);
    for (const std::string &call : fakes.calls_of("memory_free")) EXPECT_EQ(call, "memory_free 16");
    EXPECT_EQ(static_cast<i16>(ds_read16(MESSAGE_ADVISOR_PORTRAIT)), -1);
}

// ---------------------------------------------------------------------------------------------
// Go to, trade routes and Europe

TEST_F(Orders, GoToTradeRouteAndEuropeSetTheirTargets) {
    const i16 home = world.colony(0, 4, 3, "Home");
    i16 destination = home;
    fakes.take("unit_choose_destination", 4, [&](const args &) { return u32(u16(destination)); });
    fakes.take("unit_head_for_sea_lane", 1);
    fakes.take("unit_sail_to_europe", 0);
    fakes.take("status_show_unit_sailing", 1);
    const u16 u = static_cast<u16>(select(world.unit(SOLDIER, 0, 2, 4)));
    // A colony: go-to orders toward its tile.
    call_selected_unit_go_to();
    EXPECT_EQ(unit_orders(u), UNIT_ORDERS_GO_TO);
    EXPECT_EQ(unit_target_x(u), 4);
    EXPECT_EQ(unit_target_y(u), 3);
    // Cancelled: nothing changes.
    unit_set_orders(u, 0);
    destination = -1;
    call_selected_unit_go_to();
    EXPECT_EQ(unit_orders(u), 0);
    // Europe: toward the sea lane, and after independence a refusal.
    destination = 999;
    call_selected_unit_go_to();
    EXPECT_EQ(fakes.calls_of("unit_head_for_sea_lane"),
              (std::vector<std::string>{"unit_head_for_sea_lane " + std::to_string(u)}));
    call_selected_unit_sail_to_europe();
    EXPECT_EQ(fakes.count("unit_sail_to_europe"), 1u);
    EXPECT_EQ(fakes.count("status_show_unit_sailing"), 1u);
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    boxes.answer(0);
    boxes.answer(0);
    call_selected_unit_go_to();
    call_selected_unit_sail_to_europe();
    EXPECT_EQ(sections(), (std::vector<std::string>{"EUROPENOTLEAVE", "EUROPENOTLEAVE"}));
    EXPECT_EQ(fakes.count("unit_head_for_sea_lane"), 1u);
    EXPECT_EQ(fakes.count("unit_sail_to_europe"), 1u);
    // Trade routes: none set up; then route 1 chosen for a unit of route 0, stop 2.
    boxes.calls.clear();
    ds_write16(ORDERS_TRADE_ROUTE_COUNT, 0);
    boxes.answer(0);
    call_selected_unit_trade_route();
    EXPECT_EQ(sections(), (std::vector<std::string>{"TRADENONE"}));
    ds_write16(ORDERS_TRADE_ROUTE_COUNT, 2);
    i16 route = 0, stop = 3;
    fakes.take("unit_trade_route", 1, [&](const args &) { return u32(u16(route)); });
    fakes.take("unit_trade_route_stop", 1, [&](const args &) { return u32(u16(stop)); });
    fakes.take("unit_set_trade_route", 2, [&](const args &a) {
        route = static_cast<i16>(a[1]);
        return 0u;
    });
    fakes.take("unit_set_trade_route_stop", 2, [&](const args &a) {
        stop = static_cast<i16>(a[1]);
        return 0u;
    });
    fakes.take("trade_route_choose", 3, [](const args &a) { return a[0] == 1 ? 1u : 0xFFFFu; });
    fakes.take("trade_route_select", 1);
    fakes.take("trade_route_choose_stop", 1, [](const args &a) { return a[0] == 0 ? 2u : 0u; });
    fakes.take("unit_follow_trade_route", 2);
    call_selected_unit_trade_route();
    EXPECT_EQ(route, 1);
    EXPECT_EQ(stop, 2); // reset to 0 for the new route, then the chosen stop
    EXPECT_EQ(unit_orders(u), UNIT_ORDERS_TRADE_ROUTE);
    EXPECT_EQ(fakes.calls_of("unit_follow_trade_route"),
              (std::vector<std::string>{"unit_follow_trade_route " + std::to_string(u) + " 1"}));
}

// ---------------------------------------------------------------------------------------------
// Disband and the selection

// The table's deletion lowers the selected index by itself; the selection is taken from before
// it, so that it is lowered once.
TEST_F(Orders, DisbandKeepsTheSelectionAndEntersViewModeWithoutUnits) {
    fakes.take("unit_stack_move_to", 3);
    const auto cursor = [](i16 x, i16 y) {
        map_view_set_word(MAP_CURSOR_X, x);
        map_view_set_word(MAP_CURSOR_Y, y);
    };
    // View mode: the head of the cursor's stack goes; the unit selected two places above it
    // stays selected under its index one lower.
    world.unit(SOLDIER, 0, 3, 3);
    world.unit(PIONEER, 0, 5, 5);
    const i16 b = world.unit(COLONIST, 0, 4, 4);
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    select(b);
    cursor(3, 3);
    boxes.answer(1);
    call_selected_unit_disband();
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), 1);
    EXPECT_EQ(unit_type(1), COLONIST);
    EXPECT_EQ(fakes.count("map_view_centre_on"), 0u);
    // Move mode, the selected unit itself: the deletion hands the selection to the unit before
    // it, as the game does, and nothing more follows.
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    select(1);
    cursor(4, 4);
    boxes.answer(1);
    call_selected_unit_disband();
    EXPECT_EQ(fakes.count("unit_select"), 0u);
    EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), 0);
    EXPECT_EQ(fakes.count("map_view_centre_on"), 0u);
    EXPECT_EQ(unit_type(0), PIONEER);
    // The only unit: view mode, and no unit is selected that does not exist.
    fakes.calls.clear();
    cursor(5, 5);
    boxes.answer(1);
    call_selected_unit_disband();
    EXPECT_EQ(game_header_unit_count(), 0);
    EXPECT_EQ(fakes.count("unit_select"), 0u);
    EXPECT_EQ(fakes.count("view_mode_enter"), 1u);
    // "No" keeps the unit.
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_MOVE);
    select(world.unit(SOLDIER, 0, 3, 3));
    cursor(3, 3);
    boxes.answer(2);
    call_selected_unit_disband();
    EXPECT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(sections().back(), "SUREDISBAND");
    EXPECT_EQ(world_check(), "");
}

// The selection after unit 1 is disbanded from the view mode: a unit below keeps its index, the
// disbanded unit hands it to the unit before it, and a unit above keeps its selection under an
// index one lower (the game lowered it twice from two places above).
TEST_F(Orders, DisbandSelectionFollowsTheDeletion) {
    fakes.take("unit_stack_move_to", 3);
    // Units 0-3 stand in columns 1-4; unit 1 (column 2) is disbanded. The selected unit after
    // it, and the column it stands in.
    const struct {
        i16 selected, after, column;
    } rows[] = {{0, 0, 1}, {1, 0, 1}, {2, 1, 3}, {3, 2, 4}};
    for (const auto &r : rows) {
        world.reset();
        world.map({"::::::::", ":pppppp:", ":pppppp:", ":pppppp:", ":pppppp:", "::::::::"});
        for (i16 x = 1; x <= 4; ++x) world.unit(SOLDIER, 0, x, x);
        map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
        map_view_set_word(MAP_CURSOR_X, 2);
        map_view_set_word(MAP_CURSOR_Y, 2);
        select(r.selected);
        boxes.answer(1);
        call_selected_unit_disband();
        EXPECT_EQ(map_screen_word(MAP_SCREEN_SELECTED_UNIT), r.after) << r.selected;
        EXPECT_EQ(unit_x(static_cast<u16>(r.after)), r.column) << r.selected;
    }
}

TEST_F(Orders, AbilitiesAndTheTreatyNeighbour) {
    stack_frame words(4);
    ds_write16(words.at(0), 0);
    ds_write16(words.at(2), 0);
    call_unit_order_abilities(world.unit(PIONEER, 0, 3, 3), words.at(0), words.at(2));
    EXPECT_EQ(ds_read16(words.at(0)), 1); // a Pioneer has a job: it can work as a colonist
    EXPECT_EQ(ds_read16(words.at(2)), 1);
    ds_write16(words.at(0), 0);
    ds_write16(words.at(2), 0);
    call_unit_order_abilities(world.unit(COLONIST, 0, 3, 3), words.at(0), words.at(2));
    EXPECT_EQ(ds_read16(words.at(0)), 1);
    EXPECT_EQ(ds_read16(words.at(2)), 0);
    ds_write16(words.at(0), 0);
    call_unit_order_abilities(world.unit(CARAVEL, 0, 1, 0), words.at(0), words.at(2));
    EXPECT_EQ(ds_read16(words.at(0)), 0); // a ship has no job
    EXPECT_EQ(ds_read16(words.at(2)), 0);
    world.colony(2, 5, 5, "Other");
    EXPECT_EQ(call_unit_next_to_foreign_colony(0, 4, 4), -1);
    ds_write8(nation_field(0, NATION_RELATION + 2), 0x40);
    EXPECT_EQ(call_unit_next_to_foreign_colony(0, 4, 4), 2);
    EXPECT_EQ(call_unit_next_to_foreign_colony(2, 4, 4), -1); // its own colony
    EXPECT_EQ(call_unit_next_to_foreign_colony(0, 3, 3), -1); // two tiles away
}

// ---------------------------------------------------------------------------------------------
// Founding a colony

TEST_F(Orders, BuildColonyRefusalsInOrder) {
    struct found_case {
        const char *name;
        i16 x, y;
        u8 difficulty;
        std::vector<i16> answers;
        std::vector<std::string> shown;
        bool founded;
    };
    const std::vector<found_case> cases = {
        {"at sea", 8, 1, 2, {0}, {"SEACOLONY"}, false},
        {"mountains", 5, 4, 2, {0}, {"TOOMOUNTAIN"}, false},
        {"a lake only: no port, stop", 6, 1, 2, {1}, {"NOPORT"}, false},
        {"a lake only: no port, go on", 6, 1, 2, {2}, {"NOPORT"}, true},
        {"the sea at difficulty 2", 7, 3, 2, {}, {}, true},
        {"no forest at difficulty 0: stop", 7, 1, 0, {1}, {"TUTNOLUMBER"}, false},
        {"no forest at difficulty 0: go on", 7, 1, 0, {2}, {"TUTNOLUMBER"}, true},
        {"forest near at difficulty 1", 7, 3, 1, {}, {}, true},
    };
    for (const found_case &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.calls.clear();
        fakes.calls.clear();
        game_header_set_difficulty(c.difficulty);
        const u16 u = static_cast<u16>(select(world.unit(COLONIST, 0, c.x, c.y)));
        for (const i16 a : c.answers) boxes.answer(a);
        call_selected_unit_build_colony();
        EXPECT_EQ(sections(), c.shown);
        EXPECT_EQ(fakes.count("unit_found_colony"), c.founded ? 1u : 0u);
        EXPECT_EQ(unit_orders(u), c.founded ? UNIT_ORDERS_FOUND_COLONY : 0);
        call_unit_delete(static_cast<i16>(u));
    }
    // Few good tiles around (8, 2) with a village at (7, 1): "TUTNOSPACES" at difficulty 0,
    // then "TUTNOLUMBER"; each goes on only with its second answer.
    world.village(0, 7, 1, 3);
    game_header_set_difficulty(0);
    fakes.calls.clear();
    for (const std::vector<i16> &answers_given : {std::vector<i16>{1}, std::vector<i16>{2, 1}}) {
        boxes.calls.clear();
        const u16 u = static_cast<u16>(select(world.unit(COLONIST, 0, 8, 2)));
        for (const i16 a : answers_given) boxes.answer(a);
        call_selected_unit_build_colony();
        const std::vector<std::string> expected =
            answers_given.size() == 1 ? std::vector<std::string>{"TUTNOSPACES"}
                                      : std::vector<std::string>{"TUTNOSPACES", "TUTNOLUMBER"};
        EXPECT_EQ(sections(), expected);
        EXPECT_EQ(unit_orders(u), 0);
        call_unit_delete(static_cast<i16>(u));
    }
    EXPECT_EQ(fakes.count("unit_found_colony"), 0u);
    select(-1);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Orders, BuildColonyNearOthersAndAtTheLimits) {
    const i16 own = world.colony(0, 4, 3, "Home");
    // Next to a colony: too near; a founding unit one tile away blocks the order.
    const u16 near = static_cast<u16>(select(world.unit(COLONIST, 0, 5, 3)));
    boxes.answer(0);
    call_selected_unit_build_colony();
    EXPECT_EQ(sections(), (std::vector<std::string>{"TOONEAR"}));
    EXPECT_EQ(boxes.calls[0].strings[0], "Home");
    call_unit_delete(static_cast<i16>(near));
    boxes.calls.clear();
    const u16 founder = static_cast<u16>(world.unit(COLONIST, 0, 2, 4));
    unit_set_orders(founder, UNIT_ORDERS_FOUND_COLONY);
    select(world.unit(COLONIST, 0, 2, 5));
    boxes.answer(0);
    call_selected_unit_build_colony();
    EXPECT_EQ(sections(), (std::vector<std::string>{"TOONEARBUILD"}));
    // With 48 colonies in the game a unit in its own colony still joins it.
    boxes.calls.clear();
    ds_write16(COLONY_COUNT, 48);
    const i16 joiner = select(world.unit(COLONIST, 0, 4, 3));
    call_selected_unit_build_colony();
    EXPECT_EQ(fakes.calls_of("colony_unit_join"),
              (std::vector<std::string>{"colony_unit_join " + std::to_string(own) + " " +
                                        std::to_string(joiner)}));
    EXPECT_EQ(fakes.count("map_view_redraw"), 1u);
    select(world.unit(COLONIST, 0, 2, 1));
    boxes.answer(0);
    call_selected_unit_build_colony();
    EXPECT_EQ(sections(), (std::vector<std::string>{"TOOMANYCOLONIES"}));
    // After independence not even joining.
    boxes.calls.clear();
    game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
    select(joiner);
    boxes.answer(0);
    call_selected_unit_build_colony();
    EXPECT_EQ(sections(), (std::vector<std::string>{"NOCOLONIESEITHER"}));
    EXPECT_EQ(fakes.count("colony_unit_join"), 1u);
}

TEST_F(Orders, SiteHelpers) {
    world.colony(0, 4, 3, "Home");
    EXPECT_EQ(call_map_tile_next_to_own_colony(5, 4, 0), 1);
    EXPECT_EQ(call_map_tile_next_to_own_colony(5, 4, 1), 0);
    EXPECT_EQ(call_map_tile_next_to_own_colony(6, 5, 0), 0);
    call_map_tile_next_to_own_colony(3, 2, 0);
    EXPECT_EQ(call_map_tile_site_terrain_ok(5, 4), 0); // mountains
    EXPECT_EQ(call_map_tile_site_terrain_ok(3, 3), 1); // plains
    // A forest only late, and only around a colony without open land.
    game_header_set_turn(20);
    EXPECT_EQ(call_map_tile_site_terrain_ok(3, 2), 0);
    // The good-site hint: a coast, a resource and food around. Plains feed, forests do not.
    for (u16 t = 2; t <= 5; ++t)
        ds_write8(static_cast<u16>(terrain_type_record_at(t) + TERRAIN_YIELDS), 3);
    fakes.take("map_special_resource", 2,
               [](const args &a) { return a[0] == 8 && a[1] == 2 ? 5u : 0xFFFFu; });
    EXPECT_EQ(call_map_tile_good_colony_site(6, 1), 0); // a lake is not a port
    EXPECT_EQ(call_map_tile_good_colony_site(2, 3), 0); // no water next to it
    // (7, 3): the sea of region 1, the resource at (8, 2) and five plains around.
    boxes.answer(0);
    EXPECT_EQ(call_map_tile_good_colony_site(7, 3), 1);
    EXPECT_EQ(sections(), (std::vector<std::string>{"TUTORIAL3"}));
}

TEST_F(Orders, TutorialHintsComeOnceInOrder) {
    game_header_set_difficulty(0);
    game_header_set_turn(0);
    const i16 u = select(world.unit(SOLDIER, 0, 3, 3));
    boxes.answer(0);
    boxes.answer(0);
    call_tutorial_advise_selected_unit();
    call_tutorial_advise_selected_unit();
    call_tutorial_advise_selected_unit();
    EXPECT_EQ(sections(), (std::vector<std::string>{"TUTORIAL1", "TUTORIAL14"}));
    // Not for another nation's unit, nor for a unit with orders.
    boxes.calls.clear();
    game_header_set_advice_flags(0);
    unit_set_orders(static_cast<u16>(u), UNIT_ORDERS_SENTRY);
    call_tutorial_advise_selected_unit();
    select(world.unit(SOLDIER, 1, 4, 4));
    call_tutorial_advise_selected_unit();
    EXPECT_TRUE(boxes.calls.empty());
}

// ---------------------------------------------------------------------------------------------
// The status panel

class Panel : public Orders {
  protected:
    std::vector<std::string> texts;
    void SetUp() override {
        Orders::SetUp();
        auto record = [this](const args &a) {
            std::string s;
            for (u16 i = 0; i < 80; ++i) {
                const u8 ch = mem_read8(a[1], static_cast<u16>(a[0] + i));
                if (ch == 0) break;
                s += static_cast<char>(ch);
            }
            texts.push_back(s);
            return 0u;
        };
        fakes.take("status_panel_text_draw", 4, record);
        fakes.take("status_panel_text_draw_colored", 5, record);
        fakes.take("status_panel_draw_background", 0);
        fakes.take("status_panel_draw_cargo", 3);
        fakes.take("status_panel_show", 0);
        fakes.take("status_panel_draw_end_of_turn", 1);
        fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("colony_draw", 4, nullptr, {"ax", "dx", "bx"});
        fakes.take("village_draw", 5, nullptr, {"ax", "dx", "bx"});
        fakes.take("sprite_draw", 5);
        fakes.take("text_append_table_string", 2, [](const args &a) { return a[0]; });
        fakes.take("text_append_unit_specialty", 3, [](const args &a) { return a[0]; });
        fakes.take("text_append_terrain_name", 2, [](const args &a) {
            const std::string t = "T" + std::to_string(static_cast<i16>(a[1]));
            u16 n = 0;
            while (ds_read8(static_cast<u16>(a[0] + n)) != 0) ++n;
            for (char ch : t) ds_write8(static_cast<u16>(a[0] + n++), static_cast<u8>(ch));
            ds_write8(static_cast<u16>(a[0] + n), 0);
            return a[0];
        });
        ds_write_far(TINY_FONT_POINTER, far_make(DATA_SEGMENT, FONT_HEIGHT_BYTE));
        ds_write8(FONT_HEIGHT_BYTE, 5);
    }
    static constexpr u16 TINY_FONT_POINTER = 0x089E;
    static constexpr u16 FONT_HEIGHT_BYTE = 0xEF00;
    bool shown(const std::string &text) const {
        for (const auto &t : texts)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Panel, MovesInThirds) {
    ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * SOLDIER + 4), 3);
    const struct {
        u8 used;
        const char *text;
    } cases[] = {{2, " 1/3"}, {1, " 2/3"}, {0, " 1"}, {5, " 0"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        texts.clear();
        const u16 u = static_cast<u16>(select(world.unit(SOLDIER, 0, 3, 3)));
        unit_set_moves_used(u, c.used);
        map_view_set_word(MAP_CURSOR_X, 3);
        map_view_set_word(MAP_CURSOR_Y, 3);
        call_status_panel_draw_contents(0, 0);
        ASSERT_GE(texts.size(), 3u);
        EXPECT_EQ(texts[2], c.text);
        EXPECT_TRUE(shown(" (3, 3)"));
    }
    texts.clear();
    const u16 four = static_cast<u16>(select(world.unit(SOLDIER, 0, 3, 3)));
    unit_set_moves_used(four, 2);
    ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * SOLDIER + 4), 6);
    call_status_panel_draw_contents(0, 0);
    EXPECT_EQ(texts[2], " 1 1/3");
}

TEST_F(Panel, TilesSeenAndUnseenLakesAndOtherTurns) {
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    // An unseen tile: date, treasury, position and "Unexplored" only.
    world.visibility({"0000000000", "0000000000", "0000000000", "0000000000", "0000000000",
                      "0000000000", "0000000000"});
    map_view_set_word(MAP_CURSOR_X, 3);
    map_view_set_word(MAP_CURSOR_Y, 3);
    call_status_panel_draw_contents(1, 0);
    EXPECT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[2], " (3, 3)");
    EXPECT_EQ(texts[3], "()"); // the feature line "Unexplored" (no string table here)
    EXPECT_EQ(fakes.count("status_panel_show"), 1u);
    // Seen: the lake (region 2) is terrain -1, the sea of region 1 is ocean.
    world.visibility({"1111111111", "1111111111", "1111111111", "1111111111", "1111111111",
                      "1111111111", "1111111111"});
    texts.clear();
    map_view_set_word(MAP_CURSOR_X, 6);
    map_view_set_word(MAP_CURSOR_Y, 2);
    call_status_panel_draw_contents(0, 0);
    EXPECT_TRUE(shown("(T-1)"));
    texts.clear();
    map_view_set_word(MAP_CURSOR_X, 9);
    map_view_set_word(MAP_CURSOR_Y, 3);
    call_status_panel_draw_contents(0, 0);
    EXPECT_TRUE(shown("(T25)"));
    // The other power's turn: two lines.
    texts.clear();
    call_status_panel_draw_contents(0, 1);
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(Panel, UnitListsEndAtTheBottomAndForeignUnitsShowOneLine) {
    map_screen_set_word(MAP_SCREEN_MODE, MAP_MODE_VIEW);
    map_view_set_word(MAP_CURSOR_X, 3);
    map_view_set_word(MAP_CURSOR_Y, 3);
    for (int i = 0; i < 12; ++i) world.unit(SOLDIER, 0, 3, 3);
    call_status_panel_draw_contents(0, 0);
    // y from 51 + 6 + 6 + 3 + position, land, terrain lines and the half step: the list stops
    // at 184 with "(More)".
    EXPECT_LT(fakes.count("unit_draw"), 12u);
    EXPECT_GT(fakes.count("unit_draw"), 3u);
    // A seen foreign Privateer: its icon and type, no nation.
    texts.clear();
    fakes.calls.clear();
    map_view_set_word(MAP_CURSOR_X, 5);
    map_view_set_word(MAP_CURSOR_Y, 5);
    const u16 p = static_cast<u16>(world.unit(PRIVATEER, 1, 5, 5));
    unit_set_nation_seen_by(p, static_cast<u8>(unit_nation_seen_by(p) | 0x10));
    call_status_panel_draw_contents(0, 0);
    EXPECT_EQ(fakes.count("unit_draw"), 1u);
    EXPECT_EQ(fakes.calls_of("unit_draw")[0].find("unit_draw " + std::to_string(p) + " 160 "), 0u);
}

} // namespace
