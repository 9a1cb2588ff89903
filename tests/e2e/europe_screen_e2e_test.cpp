// kestu-standalone on a saved game of the test's own with a power whose Caravel lies in the port
// of Europe and two colonists on the docks: the Europe screen opened from the map screen, goods
// bought by drag and sold back with Shift through the amount box, a colonist armed through the
// docks' menu, an expert trained, the Caravel sailed with him aboard (the last ship: the screen
// closes), then the game saved through its menu and read back with the game's loader.
#include "dos_run.h"
#include "game_header.h"
#include "glue_unit_cargo.h"
#include "nation_record.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, SOLDIER = 1, CARAVEL = 13;
constexpr u16 SUGAR = 1;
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

} // namespace
