// kestu-standalone playing the orders of the selected unit on a fixture world loaded from its
// opening menu: each order goes in by the map screen's own hot keys and its boxes are shot and
// answered; the game is then saved through the Game menu and the saved file, read back with the
// game's own loader, shows what the orders did.
#include "colony_record.h"
#include "dos_run.h"
#include "game_header.h"
#include "map_layers.h"
#include "nation_record.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1;
constexpr u8 COLONIST = 0, SOLDIER = 1, PIONEER = 2, MERCHANTMAN = 14;
constexpr u8 PEACE = 0x40, TREATY_BROKEN = 0x02;

class OrdersE2E : public WorldTest {};

// The map view and the status panel of the classic screen.
constexpr int VIEW_X1 = 240, PANEL_X0 = 240, PANEL_Y0 = 56, TOP = 8;

// The unit of that type at (x, y), or -1.
i16 unit_at(u8 type, i16 x, i16 y) {
    for (i16 u = 0; u < game_header_unit_count(); ++u)
        if (unit_type(static_cast<u16>(u)) == type && unit_x(static_cast<u16>(u)) == x &&
            unit_y(static_cast<u16>(u)) == y)
            return u;
    return -1;
}

// One turn of orders, each through its hot key on the map screen in the order the game selects
// the units (the table's order): a colonist founds a colony with "B" and names it in the box;
// a soldier fortifies next to a French colony and breaks the treaty; two pioneers plow and
// make a road; a colonist goes on sentry; a merchantman throws its second cargo overboard and
// skips; a soldier is sent to the new colony with "G"; a colonist is dismissed with Shift-D.
// The game is saved through the Game menu and read back.
TEST_F(OrdersE2E, FoundFortifyWorkSentryDumpGoToAndDisbandFromTheMapScreen) {
    standard_world(world, ENGLAND);
    world.colony(FRANCE, 31, 28, "Rivage");
    nation_set_relation_field(ENGLAND, FRANCE, PEACE);
    nation_set_relation_field(FRANCE, ENGLAND, PEACE);
    world.unit(COLONIST, ENGLAND, 16, 12);
    world.unit(SOLDIER, ENGLAND, 30, 27);
    world.unit(PIONEER, ENGLAND, 24, 36);
    world.unit(PIONEER, ENGLAND, 26, 36);
    world.unit(COLONIST, ENGLAND, 20, 40);
    const i16 ship = world.unit(MERCHANTMAN, ENGLAND, 41, 30);
    world.cargo(ship, 2, 50);
    world.cargo(ship, 5, 100);
    world.cargo(ship, 7, 30);
    world.unit(SOLDIER, ENGLAND, 30, 50);
    world.unit(COLONIST, ENGLAND, 34, 52);
    world.unit(COLONIST, ENGLAND, 36, 55);
    const i16 units = game_header_unit_count();
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    ASSERT_NO_FATAL_FAILURE(write_saved_game(t.root, 0));
    std::string s = load_game_script(0) + "shot colonist\n";
    // "B", the name box answered, the first colony's picture and the colony screen closed.
    s += "key B\nwait 1\nshot name\ntype Haven\nkey Return\nwait 2\nkey Return\nwait 2\n"
         "key Escape\nwait 2\nshot soldier\n";
    // "F" next to the French: "Break it.".
    s += "key F\nwait 1\nshot treaty\nkey Down\nkey Return\nwait 2\nshot pioneer\n";
    s += "key P\nwait 2\nkey R\nwait 2\nkey S\nwait 2\nshot ship\n";
    // "O": Nothing, 50, 100, 30; the second slot goes. Space skips the ship.
    s += "key O\nwait 1\nshot overboard\nkey Down\nkey Down\nkey Return\nwait 1\nshot dumped\n"
         "key space\nwait 2\n";
    // "G": the one colony of the list.
    s += "key G\nwait 1\nshot goto\nkey Return\nwait 2\n";
    // Shift+D: the question starts on "No, keep them."; Up to "Yes, disband.".
    s += "key Shift_L+D\nwait 1\nshot disband\nkey Up\nkey Return\nwait 2\nshot last\n";
    s += save_game_script(1);
    const auto r = run_game(t, s, "KESTU_SEED=35");
    ASSERT_EQ(r.status, 0) << r.err;

    // The boxes and the panel as the screen showed them.
    auto shot = read_shots(t, {"colonist", "name", "soldier", "treaty", "pioneer", "ship",
                               "overboard", "dumped", "goto", "disband", "last"});
    // Each box stands over the map view of the shot before it.
    for (const auto &[box, before] :
         std::vector<std::pair<const char *, const char *>>{{"name", "colonist"},
                                                            {"treaty", "soldier"},
                                                            {"overboard", "ship"},
                                                            {"disband", "goto"}})
        EXPECT_GT(shot_changed(shot[box], shot[before], 0, TOP, VIEW_X1, 200), 2000) << box;
    // The status panel follows the selected unit: another unit for each order, the cargo line
    // after the dump.
    for (const auto &[a, b] :
         std::vector<std::pair<const char *, const char *>>{{"colonist", "soldier"},
                                                            {"soldier", "pioneer"},
                                                            {"pioneer", "ship"},
                                                            {"ship", "dumped"},
                                                            {"dumped", "disband"}})
        EXPECT_GT(shot_changed(shot[a], shot[b], PANEL_X0, PANEL_Y0, 320, 200), 50)
            << a << " " << b;

    // The saved game.
    ASSERT_NO_FATAL_FAILURE(read_saved_game(t.root, 1));
    EXPECT_EQ(world_check(), "");
    // The colony: named in the box, the colonist working in it (it leaves the unit table).
    ASSERT_EQ(game_header_colony_count(), 2);
    const u16 haven = 1;
    EXPECT_EQ(colony_x(haven), 16);
    EXPECT_EQ(colony_y(haven), 12);
    EXPECT_EQ(colony_nation(haven), ENGLAND);
    EXPECT_EQ(colony_population(haven), 1);
    char name[32];
    mem_read_string(DATA_SEGMENT, colony_name_offset(haven), name, sizeof name);
    EXPECT_STREQ(name, "Haven");
    EXPECT_EQ(unit_at(COLONIST, 16, 12), -1);
    // Fortified, and the treaty with France broken on both sides.
    const i16 soldier = unit_at(SOLDIER, 30, 27);
    ASSERT_GE(soldier, 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(soldier)), UNIT_ORDERS_FORTIFY);
    EXPECT_EQ(nation_relation_field(ENGLAND, FRANCE) & PEACE, 0);
    EXPECT_EQ(nation_relation_field(FRANCE, ENGLAND) & (PEACE | TREATY_BROKEN), TREATY_BROKEN);
    // The pioneers at work, the sentry.
    const i16 plow = unit_at(PIONEER, 24, 36), road = unit_at(PIONEER, 26, 36),
              sentry = unit_at(COLONIST, 20, 40);
    ASSERT_GE(plow, 0);
    ASSERT_GE(road, 0);
    ASSERT_GE(sentry, 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(plow)), UNIT_ORDERS_CLEAR_PLOW);
    EXPECT_EQ(unit_orders(static_cast<u16>(road)), UNIT_ORDERS_BUILD_ROAD);
    EXPECT_EQ(unit_orders(static_cast<u16>(sentry)), UNIT_ORDERS_SENTRY);
    // The second hold went over the side.
    const i16 merchantman = unit_at(MERCHANTMAN, 41, 30);
    ASSERT_GE(merchantman, 0);
    ASSERT_EQ(unit_holds_used(static_cast<u16>(merchantman)), 2);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(merchantman), 0), 2);
    EXPECT_EQ(unit_hold_amount(static_cast<u16>(merchantman), 0), 50);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(merchantman), 1), 7);
    EXPECT_EQ(unit_hold_amount(static_cast<u16>(merchantman), 1), 30);
    // The soldier on its way to the colony.
    i16 walker = -1;
    for (i16 u = 0; u < game_header_unit_count(); ++u)
        if (unit_type(static_cast<u16>(u)) == SOLDIER && u != soldier) walker = u;
    ASSERT_GE(walker, 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(walker)), UNIT_ORDERS_GO_TO);
    EXPECT_EQ(unit_target_x(static_cast<u16>(walker)), 16);
    EXPECT_EQ(unit_target_y(static_cast<u16>(walker)), 12);
    // Dismissed: the colonist at (34, 52) is gone, the one after it moved down the table.
    EXPECT_EQ(unit_at(COLONIST, 34, 52), -1);
    const i16 last = unit_at(COLONIST, 36, 55);
    EXPECT_EQ(last, game_header_unit_count() - 1);
    EXPECT_EQ(game_header_unit_count(), units - 2);
}

// The turn indicator, the 5 x 3 block that the turn's code colours while the turns are worked
// out, stands in the screen's bottom right corner at every map screen size: at x 315, y 197 on
// the game's 320 x 200, and at the corner of a taller or wider map screen, not in the middle of
// its side panel. The turn is ended with a colony whose sugar overflows its store: the advisor's
// box at the colony's turn holds the screen while the power's colour fills the block.
TEST_F(OrdersE2E, TheTurnIndicatorStandsInTheScreensCorner) {
    standard_world(world);
    world.unit(COLONIST, ENGLAND, 30, 30);
    const i16 colony = world.colony(ENGLAND, 40, 30, "Havenfield");
    world.colonist(colony, 13, 28); // a carpenter, no specialty
    colony_set_stock(static_cast<u16>(colony), 1, 150);
    ASSERT_EQ(world_check(), "");
    const struct { int width, height; } sizes[] = {{320, 200}, {320, 240}, {480, 270}};
    for (const auto &size : sizes) {
        const std::string name = std::to_string(size.width) + "x" + std::to_string(size.height);
        temp_folder t;
        write_saved_game(t.root, 0);
        const auto r = run_game(t,
                                load_game_script(0) + "key space\nwait 1\nkey space\nwait 2\n"
                                                      "shot turn\n",
                                "KESTU_SCREEN=" + name);
        ASSERT_EQ(r.status, 0) << name << r.err << r.out;
        const bmp_image shot = read_shot(t, "turn");
        ASSERT_EQ(shot.width, size.width) << name;
        ASSERT_EQ(shot.height, size.height) << name;
        // The block's colour: one colour over its 15 pixels, which none of the five columns
        // left of it has (the panel's ground).
        const auto block = [&](int x0, int y0) {
            std::set<std::uint8_t> colours;
            for (int y = y0; y < y0 + 3; ++y)
                for (int x = x0; x < x0 + 5; ++x)
                    colours.insert(shot.index[static_cast<std::size_t>(y * shot.width + x)]);
            return colours;
        };
        const int x = size.width - 5, y = size.height - 3;
        const auto corner = block(x, y), beside = block(x - 5, y);
        ASSERT_EQ(corner.size(), 1u) << name << ": the corner holds no single-coloured block";
        EXPECT_EQ(beside.count(*corner.begin()), 0u) << name << ": the corner shows the panel";
        if (size.height > 200) {
            EXPECT_NE(block(315, 197), corner) << name << ": the block inside the panel";
        }
    }
}

} // namespace
