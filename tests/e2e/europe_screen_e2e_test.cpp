// kestu-standalone on a saved game of the test's own with a power whose Caravel lies in the port
// of Europe and two colonists on the docks: the Europe screen opened from the map screen, goods
// bought by drag and sold back with Shift through the amount box, a colonist armed through the
// docks' menu, an expert trained, the Caravel sailed with him aboard (the last ship: the screen
// closes), then the game saved through its menu and read back with the game's loader. A second
// power's Caravel with Furs on the last leg home: the turn ended on the map screen, the ship
// reaches the docks, the first cargo for Europe shows its woodcut and the screen opens with the
// arrival line in its title strip.
#include "dos_run.h"
#include "europe_screen_state.h"
#include "frame_check.h"
#include "game_header.h"
#include "glue_unit_cargo.h"
#include "nation_record.h"
#include "pedia_woodcut.h"
#include "saved_game_fixture.h"
#include "status_line.h"
#include "unit.h"
#include "voyage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, SOLDIER = 1, CARAVEL = 13;
constexpr u16 SUGAR = 1;
constexpr u8 FURS = 4;
// The cheapest trade trained in Europe: Expert Ore Miners, 600.
constexpr u8 ORE_MINER = 6;
constexpr i32 ORE_MINER_PRICE = 600;
// Where a power's ships and their passengers stand on the first leg of a voyage to the New World.
constexpr i8 SAILING_WEST = -24;

class EuropeScreenE2E : public WorldTest {};

// The screen's places: the market row's cells 19 pixels from x 1 at y 181 (Sugar the second),
// the ship in port at (146, 145) with its holds below it, the docks' units from (233, 137), the
// TRAIN button at (281, 111), the sea box of the ships bound for the New World at (72, 118).
TEST_F(EuropeScreenE2E, GoodsAreTradedAColonistArmedAnExpertTrainedAndTheShipSails) {
    standard_world(world);
    world.unit(COLONIST, 0, 30, 30);
    const i16 ship = world.unit(CARAVEL, 0, -20, -20);
    world.unit(COLONIST, 0, -20, -20);
    world.unit(COLONIST, 0, -20, -20);
    nation_set_gold_field(0, 3000);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 0);
    const std::string script =
        load_game_script(0) +
        "shot map\nkey e\nwait 2\nshot europe\n"
        // Sugar dragged from the market onto the Caravel: 100 bought.
        "press 29 190\nwait 1\nmove 100 170\nwait 0.3\nmove 155 153\nwait 0.3\n"
        "release 155 153\nwait 1\nshot bought\n"
        // With Shift held, the hold dragged back onto the market: the amount box, 40 sold.
        "down Shift_L\npress 150 170\nwait 0.5\nmove 60 185\nwait 0.3\nmove 29 190\nwait 0.3\n"
        "release 29 190\nwait 0.3\nup Shift_L\nwait 1\nshot sellbox\ntype 40\nkey Return\n"
        "wait 1\nshot sold\n"
        // The first colonist on the docks: his menu, and its second line, muskets: armed.
        "click 240 145\nwait 1\nshot dockmenu\nkey Down\nkey Return\nwait 1\nshot armed\n"
        // TRAIN: the list's first line is "None", the second the cheapest trade.
        "click 299 116\nwait 1\nshot trainmenu\nkey Down\nkey Return\nwait 1\nshot trained\n"
        // The Caravel dragged onto the sea box: "SAILAWAY" answered with its first choice. It is
        // the only ship, so the screen closes; the game is saved in slot 1 through the GAME menu.
        "press 150 150\nwait 0.5\nmove 130 145\nwait 0.3\nmove 105 140\nwait 0.3\n"
        "release 105 140\nwait 1\nshot sailbox\nkey Return\nwait 2\nshot mapagain\n" +
        save_game_script(1);
    const auto r = run_game(t, script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    bmp_image map, europe, bought, sellbox, sold, dockmenu, armed, trainmenu, trained, sailbox,
        again;
    std::string why;
    for (const auto &[name, image] : {std::pair<const char *, bmp_image *>{"map", &map},
                                      {"europe", &europe},
                                      {"bought", &bought},
                                      {"sellbox", &sellbox},
                                      {"sold", &sold},
                                      {"dockmenu", &dockmenu},
                                      {"armed", &armed},
                                      {"trainmenu", &trainmenu},
                                      {"trained", &trained},
                                      {"sailbox", &sailbox},
                                      {"mapagain", &again}})
        ASSERT_TRUE(read_bmp(t.path(std::string("shots/") + name + ".bmp"), *image, why))
            << name << ": " << why;
    ASSERT_EQ(map.height, 240);
    ASSERT_EQ(europe.height, 200);
    EXPECT_EQ(again.height, 240);
    // The receipt over the sky after the purchase; the Sugar in the Caravel's hold.
    EXPECT_GT(shots_differing(europe, bought, {60, 8, 200, 30}), 100);
    EXPECT_GT(shots_differing(europe, bought, {143, 160, 30, 16}), 20);
    // The amount box, then the sale's receipt; the docks' menu over the harbour.
    EXPECT_GT(shots_differing(bought, sellbox, {70, 75, 180, 50}), 180 * 50 / 2);
    EXPECT_GT(shots_differing(bought, sold, {60, 8, 200, 50}), 100);
    EXPECT_GT(shots_differing(sold, dockmenu, {60, 80, 200, 90}), 200 * 90 / 2);
    // The training list over the port, then a third unit on the docks; the sailing box.
    EXPECT_GT(shots_differing(armed, trainmenu, {70, 20, 170, 160}), 170 * 160 / 2);
    EXPECT_GT(shots_differing(armed, trained, {250, 137, 35, 20}), 40);
    EXPECT_GT(shots_differing(trained, sailbox, {80, 95, 180, 60}), 180 * 60 / 2);

    read_saved_game(t.root, 1);
    ASSERT_EQ(unit_holds_used(static_cast<u16>(ship)), 1u);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(ship), 0), SUGAR);
    EXPECT_EQ(call_unit_cargo_amount(ship, 0), 60);
    // 3000, less the Sugar bought and the muskets, less the expert's training.
    EXPECT_LT(nation_gold_field(0), 3000 - ORE_MINER_PRICE) << "the Sugar and the expert paid for";
    int soldiers_in_europe = 0, colonists_in_europe = 0, experts_aboard = 0;
    for (u16 u = 0; u < static_cast<u16>(game_header_unit_count()); ++u) {
        const i8 x = static_cast<i8>(unit_x(u));
        if (x == -20) {
            soldiers_in_europe += unit_type(u) == SOLDIER;
            colonists_in_europe += unit_type(u) == COLONIST;
        }
        if (x == SAILING_WEST && unit_type(u) == COLONIST) {
            experts_aboard += unit_specialty(u) == ORE_MINER;
            EXPECT_EQ(static_cast<i8>(unit_y(u)), SAILING_WEST);
        }
    }
    EXPECT_EQ(soldiers_in_europe, 1) << "one colonist armed on the docks; soldiers stay ashore";
    EXPECT_EQ(colonists_in_europe, 1) << "the colonist without orders stays on the docks";
    EXPECT_EQ(experts_aboard, 1) << "the trained expert sailed with the Caravel";
    // The Caravel on the first leg of the voyage, its Sugar still aboard.
    EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(ship))), SAILING_WEST);
    EXPECT_EQ(static_cast<i8>(unit_y(static_cast<u16>(ship))), SAILING_WEST);
    EXPECT_GT(unit_turns(static_cast<u16>(ship)), 0) << "the crossing takes turns";
}

// The RECRUIT button after Sugar was bought: the recruit's box names only what its caller sets
// (the price), not the goods' name that the purchase left in a text slot. The scripted game
// audits every box's slots (run_game): a box that shows a slot its caller did not set ends the
// run with status 1 and names the box.
TEST_F(EuropeScreenE2E, TheRecruitBoxAfterAPurchaseShowsOnlyWhatItsCallerSet) {
    standard_world(world);
    world.unit(COLONIST, 0, 30, 30);
    world.unit(CARAVEL, 0, -20, -20);
    nation_set_gold_field(0, 3000);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 0);
    const auto r =
        run_game(t, load_game_script(0) +
                        "key e\nwait 2\nshot europe\n"
                        "press 29 190\nwait 1\nmove 100 170\nwait 0.3\nmove 155 153\nwait 0.3\n"
                        "release 155 153\nwait 1\nshot bought\n"
                        "click 299 94\nwait 1\nshot recruit\nkey Escape\nwait 1\n");
    EXPECT_EQ(r.err.find("audit:"), std::string::npos) << r.err;
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    bmp_image europe, bought, recruit;
    std::string why;
    ASSERT_TRUE(read_bmp(t.path("shots/europe.bmp"), europe, why)) << why;
    ASSERT_TRUE(read_bmp(t.path("shots/bought.bmp"), bought, why)) << why;
    ASSERT_TRUE(read_bmp(t.path("shots/recruit.bmp"), recruit, why)) << why;
    EXPECT_GT(shots_differing(europe, bought, {143, 160, 30, 16}), 20) << "the Sugar bought";
    EXPECT_GT(shots_differing(bought, recruit, {70, 40, 180, 100}), 180 * 100 / 3)
        << "the recruit's box";
}

// Played by keys only: Right moves the market's frame to Sugar, Tab gives the focus to the ship
// in port, Tab again to the docks. In each shot (taken at once after the key, in the bright
// phase of the blink) the focused part's frame is bright (14 on the market, 15 on the ship and
// the docks) and the others keep the chosen goods, ship and unit framed in colour 10: the goods
// that "L" buys and the ship it loads whatever part has the focus. Every frame must stand out
// from the picture around it on three of its four sides at least.
TEST_F(EuropeScreenE2E, TheKeysFocusAndEveryChosenThingIsFramedVisibly) {
    standard_world(world);
    world.unit(COLONIST, 0, 30, 30);
    world.unit(CARAVEL, 0, -20, -20);
    world.unit(COLONIST, 0, -20, -20);
    world.unit(COLONIST, 0, -20, -20);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 0);
    const auto r = run_game(t, load_game_script(0) + "key e\nwait 2\nkey Right\nshot market\n"
                                                     "key Tab\nshot ships\nkey Tab\nshot docks\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    constexpr std::uint8_t CHOSEN = 10, FOCUS_MARKET = 14, FOCUS = 15;
    constexpr double SHARE = 0.7;
    const struct {
        const char *shot;
        std::uint8_t market, ship, docks;
    } rows[] = {{"market", FOCUS_MARKET, CHOSEN, CHOSEN},
                {"ships", CHOSEN, FOCUS, CHOSEN},
                {"docks", CHOSEN, CHOSEN, FOCUS}};
    for (const auto &row : rows) {
        bmp_image shot;
        std::string why;
        ASSERT_TRUE(read_bmp(t.path(std::string("shots/") + row.shot + ".bmp"), shot, why))
            << row.shot << ": " << why;
        ASSERT_EQ(shot.bits, 8);
        ASSERT_EQ(shot.height, 200);
        // Sugar's cell (the second, 19 pixels from x 1), the first large ship in port at
        // (146, 146), the first place on the docks at (233, 138); 16 x 16 each inside its frame.
        EXPECT_EQ(frame_check(shot, 19, 179, 38, 199, row.market, SHARE), "")
            << row.shot << ": the market's Sugar";
        EXPECT_EQ(frame_check(shot, 145, 145, 162, 162, row.ship, SHARE), "")
            << row.shot << ": the ship in port";
        EXPECT_EQ(frame_check(shot, 232, 137, 249, 154, row.docks, SHARE), "")
            << row.shot << ": the docks' first place";
    }
}

} // namespace

namespace {

constexpr i16 EAST_LANE_X = 55, EAST_LANE_Y = 30;

// The human power's Caravel on the second leg to Europe (its first leg over) with a colonist
// and a hold of Furs aboard, bound to come back to the east sea lane; a sentried colonist on
// land, so that the space bar ends the turn.
class EuropeArrivalE2E : public WorldTest {
  protected:
    void build() {
        standard_world(world);
        const i16 settler = world.unit(COLONIST, 0, 30, 30);
        unit_set_orders(static_cast<u16>(settler), UNIT_ORDERS_SENTRY);
        const i16 leg = VOYAGE_TO_EUROPE_SECOND;
        ship = world.unit(CARAVEL, 0, leg, leg);
        passenger = world.unit(COLONIST, 0, leg, leg);
        for (const i16 u : {ship, passenger}) {
            unit_set_orders(static_cast<u16>(u), UNIT_ORDERS_SENTRY);
            unit_set_target_x(static_cast<u16>(u), EAST_LANE_X);
            unit_set_target_y(static_cast<u16>(u), EAST_LANE_Y);
            unit_set_turns(static_cast<u16>(u), 0);
        }
        unit_set_orders(static_cast<u16>(ship), UNIT_ORDERS_NONE);
        world.cargo(ship, FURS, 100);
        // No box before the screen: the next founding father is chosen, and Rum, Cigars, Cloth
        // and Coats stand at the price that the market pulls them to when nobody trades.
        nation_set_father_being_chosen(0, 0);
        for (u16 g = 9; g <= 12; ++g) nation_set_price(0, g, 3);
        ASSERT_EQ(world_check(), "");
    }
    // The saved game, the map shot, the turn ended, the woodcut of the first cargo for Europe
    // closed with Return and the screen's first shot while the line shows: the screen opens at
    // once, and the line's 120 ticks of the game clock (about 61 a second) last under two
    // seconds.
    std::string to_arrival() {
        return load_game_script(0) + "shot map\nkey space\nwait 1\nshot woodcut\nkey Return\n"
                                     "wait 0.4\nshot arrival\n";
    }
    i16 ship = -1, passenger = -1;
};

// The run ends while the line shows: the memory at the end holds it as the status text, shown,
// and the two units on the docks with the screen open for the Caravel.
TEST_F(EuropeArrivalE2E, TheTurnEndsTheShipReachesTheDocksAndTheArrivalLineShows) {
    build();
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    const std::string dump = t.path("memory.bin");
    const auto r = run_game(t, to_arrival() + "wait 0.4\nshot arrival2\n",
                            "KESTU_DUMP_MEMORY=" + shell_quote(dump));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto shots = read_shots(t, {"map", "woodcut", "arrival", "arrival2"});
    ASSERT_EQ(shots["map"].height, 240);
    ASSERT_EQ(shots["woodcut"].height, 200);
    ASSERT_EQ(shots["arrival"].height, 200) << "the Europe screen is up";
    // The woodcut in its frame on black, then the port where its picture was.
    EXPECT_EQ(region_colours(shots["woodcut"], {0, 20, 45, 180}), std::set<u8>{0});
    EXPECT_GT(shots_differing(shots["woodcut"], shots["arrival"], {60, 40, 200, 110}),
              200 * 110 / 2);
    // The line stays up: the title strip is the same half a second later.
    EXPECT_EQ(shots_differing(shots["arrival"], shots["arrival2"], {0, 0, 320, 7}), 0);
    EXPECT_GE(region_colours(shots["arrival"], {0, 0, 320, 7}).size(), 2u) << "text on the strip";

    const std::string memory = read_file(dump);
    ASSERT_GE(memory.size(), std::size_t{0x100000}) << r.err;
    std::memcpy(dos_memory, memory.data(), 0x100000);
    char text[STATUS_TEXT_SIZE + 1] = {};
    mem_read_string(DATA_SEGMENT, STATUS_TEXT, text, STATUS_TEXT_SIZE);
    EXPECT_STREQ(text, "English Caravel Arriving in London ");
    EXPECT_NE(ds_read8(STATUS_SHOWN), 0) << "the line is shown";
    EXPECT_EQ(ds_read16(ES_OPEN), 1) << "the Europe screen is open";
    EXPECT_EQ(static_cast<i16>(ds_read16(EUROPE_SCREEN_SHIP)), ship);
    for (const i16 u : {ship, passenger}) {
        EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(u))), VOYAGE_IN_EUROPE) << u;
        EXPECT_EQ(static_cast<i8>(unit_y(static_cast<u16>(u))), VOYAGE_IN_EUROPE) << u;
    }
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(ship), 0), FURS) << "the Furs still aboard";
    EXPECT_NE(first_event_seen(FIRST_EVENT_CARGO_FOR_EUROPE), 0) << "the woodcut comes once";
}

// A click anywhere puts the title back at once; the screen is left with Esc and the game saved:
// the Caravel and its colonist are in port, and the Caravel keeps its way back to the east lane.
TEST_F(EuropeArrivalE2E, AClickPutsTheTitleBackAndTheShipStaysInPort) {
    build();
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    const auto r =
        run_game(t, to_arrival() +
                        "click 160 60\nmove 0 0\nwait 0.3\nshot title\nwait 3\nshot later\n"
                        "key Escape\nwait 2\nshot mapagain\n" +
                        save_game_script(1));
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    auto shots = read_shots(t, {"arrival", "title", "later", "mapagain"});
    ASSERT_EQ(shots["arrival"].height, 200);
    // The title strip changes and nothing above the market row does (the pointer is back where
    // it was; the market's cursor blinks).
    EXPECT_GT(shots_differing(shots["arrival"], shots["title"], {0, 0, 320, 7}), 300);
    EXPECT_EQ(shots_differing(shots["arrival"], shots["title"], {0, 7, 320, 172}), 0);
    // The title stays once back: the line's time running out changes nothing.
    EXPECT_EQ(shots_differing(shots["title"], shots["later"], {0, 0, 320, 7}), 0);
    EXPECT_EQ(shots["mapagain"].height, 240);

    ASSERT_NO_FATAL_FAILURE(read_saved_game(t.root, 1));
    for (const i16 u : {ship, passenger}) {
        EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(u))), VOYAGE_IN_EUROPE) << u;
        EXPECT_EQ(unit_target_x(static_cast<u16>(u)), EAST_LANE_X) << u;
        EXPECT_EQ(unit_target_y(static_cast<u16>(u)), EAST_LANE_Y) << u;
    }
}

} // namespace
