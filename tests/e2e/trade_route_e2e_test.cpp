// kestu-standalone running a trade route on a saved game of the test's own: two coastal
// colonies of the human power on the east coast and a Wagon Train in the first. From the map
// screen, through the TRADE menu, a route is created between the two colonies, Furs are put on
// the first stop's load list and the second stop's unload list in the editor, the Wagon Train is
// set on the route by its hot key and four turns are ended. The game is saved through the GAME
// menu and the saved file, read back with the game's loader, holds the route table, the
// carrier where the run left them and the Furs in the second colony.
#include "colony_record.h"
#include "dos_run.h"
#include "game_header.h"
#include "headless_script.h"
#include "nation_record.h"
#include "saved_game_fixture.h"
#include "trade_route_record.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <string>

using namespace kestu_test;

namespace {

constexpr u8 HUMAN = 0;
constexpr u8 FARMER = 0, NO_SPECIALTY = 28;
constexpr u16 FOOD = 0, FURS = 4;
constexpr i16 FURS_CARRIED = 100;
constexpr i8 FURS_FLOOR_PRICE = 2;
constexpr i16 FIRST_X = 40, FIRST_Y = 30, SECOND_X = 40, SECOND_Y = 34;

class TradeRouteE2E : public WorldTest {
  protected:
    // The standard world; the two colonies with a farmer and food each, Furs in the first; the
    // Wagon Train in the first colony.
    void build() {
        standard_world(world, HUMAN);
        wagon = world.unit(UNIT_WAGON_TRAIN, HUMAN, FIRST_X, FIRST_Y);
        first = world.colony(HUMAN, FIRST_X, FIRST_Y, "Havenfield");
        second = world.colony(HUMAN, SECOND_X, SECOND_Y, "Eastmoor");
        for (const i16 c : {first, second}) {
            world.colonist(c, FARMER, NO_SPECIALTY);
            colony_set_stock(static_cast<u16>(c), FOOD, 50);
        }
        // A full hold of Furs: the storehouse's room, so that nothing spoils at either end.
        colony_set_stock(static_cast<u16>(first), FURS, FURS_CARRIED);
        // No box at the turn's end: the next founding father is chosen, and Rum, Cigars, Cloth
        // and Coats stand at the price that the market pulls them to when nobody trades (3).
        nation_set_father_being_chosen(HUMAN, 0);
        for (u16 g = 9; g <= 12; ++g) nation_set_price(HUMAN, g, 3);
        // A carrier loads a stop's goods by their value in Europe, and goods that sell for
        // nothing are left behind: Furs at their floor, 2, which sells for 1 and cannot fall.
        nation_set_price(HUMAN, FURS, FURS_FLOOR_PRICE);
        ASSERT_EQ(world_check(), "");
    }
    bmp_image shot(const temp_folder &t, const std::string &name) { return read_shot(t, name); }
    i16 wagon = -1, first = -1, second = -1;
};

TEST_F(TradeRouteE2E, ARouteIsMadeEditedAndRunFromTheMapScreenAndSaved) {
    build();
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    std::string s = load_game_script(0) + "shot map\n";
    // The TRADE menu pulled down from its title and "New Route", its second line, chosen on the
    // release; Havenfield as stop 1, "Over land", the proposed name, Eastmoor as stop 2.
    s += "press 175 3\nwait 0.5\nmove 190 12\nwait 0.3\nmove 190 23\nwait 0.5\nshot trademenu\n"
         "release 190 23\nwait 1\n"
         "shot stop1\nkey Return\nwait 1\nshot kind\nkey Down\nkey Return\nwait 1\n"
         "shot name\nkey Return\nwait 1\nshot stop2\nkey Down\nkey Return\nwait 1\n"
         "shot editor\n";
    // In the editor: the first stop's load column, Furs (the fifth good); the second stop's
    // unload column, Furs; Return closes the page.
    s += "click 240 70\nwait 1\nshot cargo\nkey Down\nkey Down\nkey Down\nkey Down\n"
         "key Return\nwait 1\nshot loadfurs\nclick 150 90\nwait 1\nkey Down\nkey Down\n"
         "key Down\nkey Down\nkey Return\nwait 1\nshot edited\nkey Return\nwait 1\n"
         "shot back\n";
    // The Wagon Train on the route: "T", the route, its first stop; then four turns ended with
    // the space bar, and the game saved in slot 1 through the GAME menu's "Save Game".
    s += "key t\nwait 1\nshot routes\nkey Return\nwait 1\nshot stops\nkey Return\nwait 2\n"
         "shot going\n";
    for (int turn = 1; turn <= 4; ++turn)
        s += "key space\nwait 2\nshot turn" + std::to_string(turn) + "\n";
    s += save_game_script(1);
    const auto r = run_game(t, s, "KESTU_SEED=7");
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    // The shots: the TRADE menu under its title, the name box as wide as the screen, the
    // editor's page over the map, a Furs picture in the load cell of stop 1 and then in the
    // unload cell of stop 2, and the map again.
    const bmp_image map = shot(t, "map"), menu = shot(t, "trademenu"), stop1 = shot(t, "stop1"),
                    name_box = shot(t, "name"), editor = shot(t, "editor"),
                    loaded = shot(t, "loadfurs"), edited = shot(t, "edited"),
                    back = shot(t, "back");
    ASSERT_EQ(map.width, 320);
    EXPECT_GT(shots_differing(map, menu, {168, 9, 60, 25}), 60 * 25 / 2);
    for (const int x : {0, 312})
        EXPECT_GT(shots_differing(stop1, name_box, {x, 100, 8, 30}), 8 * 30 / 4)
            << "box edge at " << x;
    EXPECT_GT(shots_differing(back, editor, {0, 20, 240, 150}), 240 * 150 / 2);
    EXPECT_GT(shots_differing(editor, loaded, {199, 62, 120, 18}), 20);
    EXPECT_EQ(shots_differing(editor, loaded, {116, 82, 82, 18}), 0);
    EXPECT_GT(shots_differing(loaded, edited, {116, 82, 82, 18}), 20);
    EXPECT_LT(shots_differing(map, back, {0, 8, 240, 200}), 240 * 200 / 4);

    // The saved game: one land route of two stops, Furs loaded at the first and unloaded at
    // the second, the rest of the table empty; the Wagon Train on it between the two.
    ASSERT_NO_FATAL_FAILURE(read_saved_game(t.root, 1));
    EXPECT_EQ(world_check(), "");
    ASSERT_EQ(game_header_trade_route_count(), 1);
    char name[TRADE_ROUTE_NAME_SIZE];
    mem_read_string(TRADE_ROUTE_SEGMENT, trade_route_name_offset(0), name, sizeof name);
    EXPECT_EQ(std::string(name).rfind("Havenfield ", 0), 0u) << name;
    EXPECT_EQ(trade_route_kind(0), 0) << "over land";
    ASSERT_EQ(trade_route_stop_count(0), 2);
    EXPECT_EQ(trade_route_stop_colony(0, 0), static_cast<u16>(first));
    EXPECT_EQ(trade_route_stop_colony(0, 1), static_cast<u16>(second));
    EXPECT_EQ(trade_route_stop_list_counts(0, 0), 0x10) << "one good to load";
    EXPECT_EQ(trade_route_stop_slot(0, 0, 6), FURS);
    EXPECT_EQ(trade_route_stop_list_counts(0, 1), 0x01) << "one good to unload";
    EXPECT_EQ(trade_route_stop_slot(0, 1, 0), FURS);
    for (u16 r2 = 1; r2 < TRADE_ROUTE_MAX; ++r2)
        EXPECT_EQ(trade_route_stop_count(r2), 0) << "route " << r2;
    // The Wagon Train is the only one: the editor's display unit is gone (the others are the
    // computer powers' ships and a colonist arrived in Europe). It is on route 0.
    i16 carrier = -1;
    for (i16 u = 0; u < game_header_unit_count(); ++u) {
        if (unit_type(static_cast<u16>(u)) != UNIT_WAGON_TRAIN) continue;
        EXPECT_EQ(carrier, -1) << "a second Wagon Train " << u;
        carrier = u;
    }
    ASSERT_EQ(carrier, wagon);
    const u16 w = static_cast<u16>(carrier);
    EXPECT_EQ(unit_orders(w), UNIT_ORDERS_TRADE_ROUTE);
    EXPECT_EQ(unit_specialty(w) & 0x0F, 0) << "route 0";
    EXPECT_LT(unit_specialty(w) >> 4, 2) << "a stop of the route";
    EXPECT_EQ(unit_x(w), FIRST_X);
    EXPECT_TRUE(unit_y(w) >= FIRST_Y && unit_y(w) <= SECOND_Y) << unit_y(w);
    // The Furs went across: loaded at Havenfield, landed at Eastmoor, none left aboard or lost.
    EXPECT_EQ(colony_stock(static_cast<u16>(first), FURS), 0);
    EXPECT_EQ(colony_stock(static_cast<u16>(second), FURS), FURS_CARRIED);
    EXPECT_EQ(unit_holds_used(w), 0);
}

} // namespace
