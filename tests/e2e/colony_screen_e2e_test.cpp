// kestu-standalone on a saved game of the test's own with a colony of the human power: the
// colony screen opened from the map screen and played through with the mouse and keys, then
// the game saved through its menu and the saved file read back with the game's loader.
#include "colony_record.h"
#include "dos_run.h"
#include "frame_check.h"
#include "game_header.h"
#include "glue_unit_cargo.h"
#include "headless_script.h"
#include "saved_game_fixture.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 COLONIST = 0, CARAVEL = 13;
constexpr u8 FARMER = 0, WEAVER = 11, CARPENTER = 13, BLACKSMITH = 14, STATESMAN = 17;
constexpr u8 NO_SPECIALTY = 28, NO_WORKER = 0xFF;
constexpr u16 FOOD = 0, SUGAR = 1, LUMBER = 5, CLOTH = 11, TOOLS = 14;
constexpr u16 CUSTOM_HOUSE = 18;

class ColonyScreenE2E : public WorldTest {
  protected:
    // Havenfield on the east coast (40, 30) of the standard map: four colonists at work in
    // its buildings, stock, the custom house, and a Caravel in port.
    void build() {
        standard_world(world);
        ship = world.unit(CARAVEL, 0, 40, 30);
        colony = world.colony(0, 40, 30, "Havenfield");
        const u16 c = static_cast<u16>(colony);
        world.colonist(colony, CARPENTER, NO_SPECIALTY);
        world.colonist(colony, STATESMAN, NO_SPECIALTY);
        world.colonist(colony, BLACKSMITH, NO_SPECIALTY);
        world.colonist(colony, CARPENTER, NO_SPECIALTY);
        // Town hall, custom house, the four craft houses, carpenter, church, blacksmith.
        for (const u16 b : {9, 18, 21, 24, 27, 32, 35, 37, 39})
            colony_set_buildings(c, b / 8,
                                 static_cast<u8>(colony_buildings(c, b / 8) | (1u << (b % 8))));
        colony_set_stock(c, FOOD, 60);
        colony_set_stock(c, SUGAR, 150);
        colony_set_stock(c, LUMBER, 120);
        colony_set_stock(c, TOOLS, 40);
        ASSERT_EQ(world_check(), "");
    }
    bmp_image shot(const temp_folder &t, const std::string &name) { return read_shot(t, name); }
    i16 ship = -1, colony = -1;
};

// The colony's buildings stand where the screen's random placement (seeded by the colony) puts
// them: the carpenter's shop at (128, 53) with its workers' icons from (148, 61), the weaver's
// house at (173, 18) and the custom house at (67, 54). The population row's icons from (2, 142),
// the land's cells 24 pixels from (200, 8), the goods row's cells 19 pixels from x 1 at y 181,
// the ship in port at (130, 145) and its holds at (127, 165).
TEST_F(ColonyScreenE2E, AColonyIsRunFromTheMapScreenAndItsChangesAreSaved) {
    build();
    temp_folder t;
    write_saved_game(t.root, 0);
    const std::string script =
        load_game_script(0) +
        // The colony's tile on the map view, then the colony screen.
        "shot map\nclick 120 128\nwait 2\nshot colony\n"
        // The selected colonist (the first carpenter) clicked: the job menu; Escape keeps all.
        "click 158 68\nwait 1\nshot jobmenu\nkey Escape\nwait 0.5\n"
        // A colonist of the population row held and dragged onto the land cell north-west of
        // the colony.
        "click 310 120\nwait 0.5\npress 34 150\nwait 1\nmove 150 50\nwait 0.3\nmove 236 44\nwait "
        "0.3\nrelease 236 44\n"
        "wait 1\nshot toland\n"
        // Another colonist of the population row (the third icon: the first two icons' places
        // both press the second colonist, the one now on the land) dragged to the weaver's house.
        "press 52 150\nwait 1\nmove 150 60\nwait 0.3\nmove 184 30\nwait 0.3\nrelease 184 30\n"
        "wait 1\nshot tobuilding\n"
        // Sugar dragged from the goods row onto the Caravel: a full hold of 100.
        "press 29 188\nwait 0.5\nmove 100 170\nwait 0.3\nmove 138 155\nwait 0.3\n"
        "release 138 155\nwait 1\nshot loaded\n"
        // With Shift held, the hold dragged back: the amount box, 30 typed.
        "down Shift_L\npress 131 172\nwait 0.5\nmove 60 185\nwait 0.3\nmove 29 188\nwait 0.3\n"
        "release 29 188\nwait 0.3\nup Shift_L\nwait 1\nshot amount\ntype 30\nkey Return\n"
        "wait 1\nshot unloaded\n"
        // The custom house: Sugar and Furs ticked.
        "click 78 67\nwait 1\nshot custom\nkey Down\nkey space\nkey Down\nkey Down\nkey Down\n"
        "key space\nwait 0.3\nkey Return\nwait 1\n"
        // Escape leaves the colony; the game is saved in slot 1 through the GAME menu.
        "key Escape\nwait 2\nshot mapagain\n" +
        save_game_script(1, "slots");
    const auto r = run_game(t, script);
    ASSERT_EQ(r.status, 0) << r.err;

    // The shots: the colony screen (320 x 200) over the map view (320 x 240) and back.
    const bmp_image map = shot(t, "map"), colony_shot = shot(t, "colony"),
                    jobmenu = shot(t, "jobmenu"), loaded = shot(t, "loaded"),
                    amount = shot(t, "amount"), unloaded = shot(t, "unloaded"),
                    custom = shot(t, "custom"), again = shot(t, "mapagain"),
                    slots = shot(t, "slots");
    ASSERT_EQ(map.height, 240);
    ASSERT_EQ(colony_shot.height, 200);
    EXPECT_EQ(again.height, 240);
    for (const bmp_image *s : {&jobmenu, &loaded, &amount, &unloaded, &custom})
        ASSERT_EQ(s->height, 200);
    // The job menu covers the buildings; the goods row stays.
    EXPECT_GT(shots_differing(colony_shot, jobmenu, {70, 20, 180, 120}), 180 * 120 / 2);
    EXPECT_LT(shots_differing(colony_shot, jobmenu, {0, 181, 320, 19}), 50);
    // The Sugar in the Caravel's first hold, then back on the goods row's side.
    EXPECT_GT(shots_differing(colony_shot, loaded, {127, 165, 20, 20}), 20);
    // The amount box and the custom house's box stand in the middle of the screen.
    EXPECT_GT(shots_differing(loaded, amount, {110, 80, 100, 40}), 100 * 40 / 2);
    EXPECT_GT(shots_differing(unloaded, custom, {130, 40, 60, 120}), 60 * 120 / 2);
    // The save dialog over the map.
    EXPECT_GT(shots_differing(again, slots, {90, 90, 140, 60}), 140 * 60 / 2);

    // The saved game holds what the screen did.
    read_saved_game(t.root, 1);
    ASSERT_EQ(game_header_colony_count(), 1);
    const u16 c = 0;
    ASSERT_EQ(colony_population(c), 4);
    EXPECT_EQ(colony_colonist_job(c, 0), CARPENTER) << "Escape left the job menu's colonist";
    // The colonist dropped on the north-west cell farms it, alone on the colony's land; another
    // went to the weaver's house (the record keeps its colonists in an order of its own).
    int workers = 0;
    for (u16 k = 0; k < COLONY_TILE_WORKERS; ++k) {
        const u8 w = colony_tile_worker(c, k);
        if (w == NO_WORKER) continue;
        ++workers;
        EXPECT_EQ(colony_colonist_job(c, w), FARMER) << "cell " << k;
    }
    EXPECT_EQ(workers, 1) << "one colonist on the land";
    std::multiset<u8> jobs;
    for (u16 i = 0; i < 4; ++i) jobs.insert(colony_colonist_job(c, i));
    EXPECT_EQ(jobs, (std::multiset<u8>{FARMER, WEAVER, CARPENTER, STATESMAN}));
    EXPECT_EQ(colony_stock(c, SUGAR), 150 - 100 + 30);
    ASSERT_EQ(unit_holds_used(static_cast<u16>(ship)), 1u);
    EXPECT_EQ(call_unit_cargo_amount(ship, 0), 70);
    EXPECT_EQ(colony_exports(c, 0), (1u << SUGAR) | (1u << 4)) << "Sugar and Furs";
    EXPECT_EQ(colony_exports(c, 1), 0u);
    EXPECT_NE(colony_buildings(c, CUSTOM_HOUSE / 8) & (1u << (CUSTOM_HOUSE % 8)), 0u);
}

// Pinehold in the forest of the standard map (28, 22): its first colonist farms the forest
// south-east of it (the seventh of the reach offsets: cell 3, 3), the second is a carpenter, and
// a Caravel lies in port. Played by keys only: the screen as it opens (the keys' focus on the
// land, the colony's own cell chosen), then Tab to the colonists, Tab to the port, Tab to the
// goods row (the units' tab is not shown) and Right to Sugar. In each shot (taken at once after the
// key, in the bright phase of the blink) the focused part's frame is bright (15 on the ship, 14 on
// the goods row) and the others keep what is chosen framed in colour 10: the farmer's cell, the
// ship in port and Food's cell, which + and - load and unload. Every frame must stand out from the
// picture around it on 70 percent of its pixels, as the Europe screen's frames do.
TEST_F(ColonyScreenE2E, TheKeysFocusAndEveryChosenThingIsFramedVisibly) {
    standard_world(world);
    world.unit(CARAVEL, 0, 28, 22);
    const i16 pinehold = world.colony(0, 28, 22, "Pinehold");
    world.colonist(pinehold, FARMER, NO_SPECIALTY);
    world.colonist(pinehold, CARPENTER, NO_SPECIALTY);
    colony_set_tile_worker(static_cast<u16>(pinehold), 6, 0);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 0);
    const auto r = run_game(t, load_game_script(0) + "click 120 128\nwait 2\nshot rest\n"
                                                     "key Tab\nshot colonists\nkey Tab\nshot port\n"
                                                     "key Tab\nkey Right\nshot goods\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    constexpr std::uint8_t CHOSEN = 10, FOCUS_GOODS = 14, FOCUS = 15;
    constexpr double SHARE = 0.7;
    const struct {
        const char *shot;
        std::uint8_t ship, goods;
        int goods_x; // the framed goods cell's left: Food's, or Sugar's after Right
    } rows[] = {{"rest", CHOSEN, CHOSEN, 0},
                {"colonists", CHOSEN, CHOSEN, 0},
                {"port", FOCUS, CHOSEN, 0},
                {"goods", CHOSEN, FOCUS_GOODS, 19}};
    for (const auto &row : rows) {
        const bmp_image s = shot(t, row.shot);
        ASSERT_EQ(s.bits, 8);
        ASSERT_EQ(s.height, 200);
        // The farmer's cell (3, 3) of the land, 24 pixels from (200, 8); the Caravel in the
        // port's first place at (130, 146); Food's cell, the first of the goods row.
        EXPECT_EQ(frame_check(s, 272, 80, 295, 103, CHOSEN, SHARE), "")
            << row.shot << ": the farmer's cell in the forest";
        EXPECT_EQ(frame_check(s, 129, 145, 146, 162, row.ship, SHARE), "")
            << row.shot << ": the ship in port";
        EXPECT_EQ(frame_check(s, row.goods_x, 179, row.goods_x + 19, 199, row.goods, SHARE), "")
            << row.shot << ": the goods row's framed cell";
    }
}

// The land view is the map view drawn small around the colony, enlarged by three halves with
// the ordered dither: each of its cells shows its square as the map view draws that tile.
// Seacliff on the east coast of the standard map (40, 30): the ocean east of it, grassland,
// forest, hills and desert around it on land, and the square west of it never seen by its
// power. Each cell of the 3 x 3 land (24 pixels from (200, 8), the colony's own in the middle
// left out, a border of two pixels left out for the outlines) is compared with the same tile
// of the map view at zoom 0 (16 pixels a tile, a border of one pixel left out): the colour
// ramps their pixels use must agree on 70 percent of the pixels (the asset pack lays its ramps
// out 16 colours each from colour 16, and the dither moves the map's colours only within their
// ramps), and their mean brightness must lie within 30 of 255 (the dither keeps an unexplored
// square as dark as the map shows it). Both in the 8-bit frame and in the HD frame, each HD
// pixel taken as the palette colour it shows. One texture for every square fails both.
TEST_F(ColonyScreenE2E, TheLandShowsEachSquareAsTheMapDrawsIt) {
    standard_world(world);
    map_art terrain = standard_map();
    constexpr i16 CX = 40, CY = 30;
    const struct {
        i16 dx, dy;
        char kind; // map art; '?' the square the power has never seen (desert under it)
    } squares[] = {{-1, -1, 'g'}, {0, -1, 'P'}, {1, -1, '~'}, {-1, 0, '?'},
                   {1, 0, '~'},   {-1, 1, 'h'}, {0, 1, 'd'},  {1, 1, '~'}};
    map_art regions, seen;
    for (const auto &q : squares)
        terrain[static_cast<std::size_t>(CY + q.dy)][static_cast<std::size_t>(CX + q.dx)] =
            q.kind == '?' ? 'd' : q.kind;
    for (const std::string &row : terrain) {
        regions.emplace_back();
        for (const char ch : row) regions.back() += (ch == '~' || ch == ':') ? '1' : '2';
        seen.push_back(std::string(row.size(), '1'));
    }
    seen[CY][CX - 1] = '0';
    world.map(terrain);
    world.regions(regions);
    world.visibility(seen);
    // The Caravel, the unit the game selects, lies off the coast: the view centres on it, and
    // what it sees around it leaves the square west of the colony unseen.
    constexpr i16 SHIP_X = CX + 3;
    world.unit(CARAVEL, 0, SHIP_X, CY);
    const i16 seacliff = world.colony(0, CX, CY, "Seacliff");
    world.colonist(seacliff, CARPENTER, NO_SPECIALTY);
    ASSERT_EQ(world_check(), "");
    temp_folder t;
    write_saved_game(t.root, 0);
    // The map view (320 x 240, 15 tiles across) centred on the ship puts the tile (x, y) at
    // (16 (x - SHIP_X + 7), 8 + 16 (y - CY + 7)).
    const auto column = [](int x) { return 16 * (x - SHIP_X + 7); };
    const auto row = [](int y) { return 8 + 16 * (y - CY + 7); };
    const auto r =
        run_game(t,
                 load_game_script(0) + "shot map\nclick " + std::to_string(column(CX) + 8) + " " +
                     std::to_string(row(CY) + 8) + "\nwait 2\nshot land\n",
                 "KESTU_HD_SHOTS=1");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const bmp_image map = shot(t, "map"), land = shot(t, "land");
    bmp_image hd;
    std::string why;
    ASSERT_TRUE(read_bmp(t.path("shots/land.hd.bmp"), hd, why)) << why;
    ASSERT_EQ(map.height, 240);
    ASSERT_EQ(land.height, 200);
    ASSERT_EQ(land.bits, 8);
    ASSERT_EQ(hd.width % 320, 0);
    const int scale = hd.width / 320;
    ASSERT_GE(scale, 1);
    ASSERT_EQ(hd.height, 200 * scale);

    // What a square looks like: the share of its pixels in each colour ramp of the pack (16
    // colours a ramp from colour 16) and their mean brightness, the sixteen standard colours left
    // out (the colony's name that the map writes under it, the outlines).
    struct look {
        std::map<int, double> ramps;
        double brightness = 0;
        int pixels = 0;
        void add(int colour, std::uint32_t rgb) {
            if (colour < 16) return;
            ramps[(colour - 16) / 16] += 1;
            brightness +=
                0.299 * ((rgb >> 16) & 255) + 0.587 * ((rgb >> 8) & 255) + 0.114 * (rgb & 255);
            ++pixels;
        }
        // The share of the pixels on which two looks agree.
        double agreement(const look &o) const {
            double same = 0;
            for (const auto &[k, n] : ramps)
                if (const auto f = o.ramps.find(k); f != o.ramps.end())
                    same += std::min(n / pixels, f->second / o.pixels);
            return same;
        }
        double mean() const { return brightness / pixels; }
        std::string shown() const {
            std::string out;
            for (const auto &[k, n] : ramps)
                out += " ramp " + std::to_string(k) + ": " +
                       std::to_string(static_cast<int>(100 * n / pixels)) + "%,";
            return out + " brightness " + std::to_string(static_cast<int>(mean()));
        }
    };
    // The 8-bit colour an HD pixel shows: the palette colour of its RGB value, a colour of the
    // ramps before a standard colour of the same value.
    std::map<std::uint32_t, int> colour_of;
    for (int c = 0; c < 256; ++c) {
        const bool in_ramps = c >= 16 && c < 224;
        const auto [at, added] = colour_of.emplace(land.palette[static_cast<std::size_t>(c)], c);
        if (!added && in_ramps && !(at->second >= 16 && at->second < 224)) at->second = c;
    }
    // An HD pixel of no palette colour counts in a ramp that the map's art never uses.
    constexpr int NO_COLOUR = 255;
    const auto index = [](const bmp_image &image, int x, int y) {
        return image.index[static_cast<std::size_t>(y * image.width + x)];
    };
    for (const auto &q : squares) {
        const int mx = column(CX + q.dx), my = row(CY + q.dy);
        const int lx = 200 + 24 * (2 + q.dx), ly = 8 + 24 * (2 + q.dy);
        look tile, cell, hd_cell;
        for (int y = 1; y < 15; ++y)
            for (int x = 1; x < 15; ++x)
                tile.add(index(map, mx + x, my + y), map.rgb(mx + x, my + y));
        for (int y = 2; y < 22; ++y)
            for (int x = 2; x < 22; ++x)
                cell.add(index(land, lx + x, ly + y), land.rgb(lx + x, ly + y));
        for (int y = 2 * scale; y < 22 * scale; ++y)
            for (int x = 2 * scale; x < 22 * scale; ++x) {
                const std::uint32_t rgb = hd.rgb(lx * scale + x, ly * scale + y);
                const auto f = colour_of.find(rgb);
                hd_cell.add(f == colour_of.end() ? NO_COLOUR : f->second, rgb);
            }
        const std::string where = std::string("the square '") + q.kind + "' at (" +
                                  std::to_string(q.dx) + ", " + std::to_string(q.dy) +
                                  "):\n  map " + tile.shown() + "\n  land" + cell.shown() +
                                  "\n  HD  " + hd_cell.shown();
        ASSERT_GT(tile.pixels, 0) << where;
        ASSERT_GT(cell.pixels, 0) << where;
        ASSERT_GT(hd_cell.pixels, 0) << where;
        EXPECT_GE(tile.agreement(cell), 0.7) << where;
        EXPECT_GE(tile.agreement(hd_cell), 0.7) << where;
        EXPECT_LE(std::abs(tile.mean() - cell.mean()), 30) << where;
        EXPECT_LE(std::abs(tile.mean() - hd_cell.mean()), 30) << where;
    }
}

// Havenfield as above, and besides: a farmer on the land cell west of the colony (the fourth of
// the reach offsets: cell 1, 2), a free colonist standing on the colony's tile (the units
// present, and the last icon of the population row) and 60 Cloth in the Caravel's first hold.
// Every help page of the screen (a right click, or F1 on the focus) is closed by Escape or a
// click, and the screen must then be what it was before the page, pixel for pixel, in the 8-bit
// frame and in the HD frame: the page's picture takes the background surface that the panels are
// restored from, so a screen that is not built again from its own picture keeps the page under
// whatever is drawn next.
//
// What "before" is: a right click selects what it is on (the focus, the chosen colonist, the
// carrier or the goods) before its page shows, and that selection stays. So each row first makes
// the same selection the way that changes nothing else (the keys, or a left click where a left
// click only chooses), then rests the pointer where the page is asked for, so that the names the
// pointer shows on the buildings, the land and the goods row are in both frames. The focused
// element blinks every 20 ticks from the last redraw, and the page stops the clock of the blink;
// the frame before the page is therefore taken six times 0.15 s apart, through more than a
// whole blink (20 ticks of the game's clock, a third of a second, each phase), and the frame
// after the page must equal one of them whole.
TEST_F(ColonyScreenE2E, TheScreenIsWholeAgainAfterEachHelpPage) {
    constexpr int BEFORE_SHOTS = 6;
    const struct {
        const char *name;
        const char *select; // script lines: the selection, made without the page
        int x, y;           // where the pointer rests and the right click is made
        bool f1;            // the page is asked for by F1 instead of the right click
        bool closed_by_click;
    } rows[] = {
        // The colony's own cell: the keys' focus is on it when the screen opens.
        {"land_own", "", 260, 68, false, false},
        // The farmer's cell, chosen by Left from the colony's own; closed by Escape or a click.
        {"land_worked", "key Left\n", 236, 68, false, false},
        {"land_click", "key Left\n", 236, 68, false, true},
        // The blacksmith in his house, chosen by a left click on his icon (not a carpenter: the
        // first is the chosen colonist as the screen opens, and a click on him opens his menu).
        {"building_worker", "click 45 66\n", 45, 66, false, false},
        // The weaver's house, where nobody works: a right click on it selects nothing.
        {"building", "", 184, 30, false, false},
        // The third icon of the population row, chosen by a left click.
        {"population", "click 52 150\n", 52, 150, false, false},
        // The free colonist outside the colony, first of the units present: the units' tab
        // ("2"), then the focus on its list.
        {"unit", "key 2\nkey Tab\nkey Tab\nkey Tab\n", 220, 170, false, false},
        // The Caravel in port and its hold of Cloth: the focus on the port.
        {"ship", "key Tab\nkey Tab\n", 138, 155, false, false},
        {"cargo", "key Tab\nkey Tab\n", 131, 172, false, false},
        // Sugar in the goods row: the focus on the goods row, then Right.
        {"goods", "key Tab\nkey Tab\nkey Tab\nkey Right\n", 29, 188, false, false},
        // F1 on each focus, the pointer resting on the info panel, which names nothing, and on a
        // building and the goods row, whose names come back with the screen. (Over the land the
        // name stops the focused cell's blink in whatever phase it finds it, so the frame after
        // the page need not be one of those before it.)
        {"f1_land", "key Left\n", 250, 150, true, false},
        {"f1_building_named", "click 45 66\n", 45, 66, true, false},
        {"f1_goods_named", "key Tab\nkey Tab\nkey Tab\nkey Right\n", 29, 188, true, false},
        {"f1_colonist", "click 45 66\n", 250, 150, true, false},
        {"f1_port", "key Tab\nkey Tab\n", 250, 150, true, false},
        {"f1_unit", "key 2\nkey Tab\nkey Tab\nkey Tab\n", 250, 150, true, false},
        {"f1_goods", "key Tab\nkey Tab\nkey Tab\nkey Right\n", 250, 150, true, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        build();
        world.colonist(colony, FARMER, NO_SPECIALTY);
        colony_set_tile_worker(static_cast<u16>(colony), 3, 4);
        world.unit(COLONIST, 0, 40, 30);
        world.cargo(ship, static_cast<u8>(CLOTH), 60);
        ASSERT_EQ(world_check(), "");
        temp_folder t;
        write_saved_game(t.root, 0);
        const std::string n = row.name, at = std::to_string(row.x) + " " + std::to_string(row.y);
        std::string script = load_game_script(0) + "click 120 128\nwait 2\n" + row.select +
                             "move " + at + "\nwait 0.2\n";
        std::vector<std::string> names;
        for (int k = 0; k < BEFORE_SHOTS; ++k) {
            names.push_back(n + "_before" + std::to_string(k));
            script += "shot " + names.back() + "\nwait 0.15\n";
        }
        script += (row.f1 ? "key F1\n" : "click " + at + " right\n") + "wait 0.2\nshot " + n +
                  "_page\n" + (row.closed_by_click ? "click " + at + "\n" : "key Escape\n") +
                  "wait 0.2\nshot " + n + "_after\n";
        const auto r = run_game(t, script, "KESTU_HD_SHOTS=1");
        ASSERT_EQ(r.status, 0) << r.err << r.out;
        names.push_back(n + "_page");
        names.push_back(n + "_after");
        const std::map<std::string, bmp_image> shots = read_shots(t, names);
        for (const auto &[name, s] : shots) {
            ASSERT_EQ(s.bits, 8) << name;
            ASSERT_EQ(s.height, 200) << name;
        }
        const bmp_image &page = shots.at(n + "_page"), &after = shots.at(n + "_after");
        const shot_region whole{0, 0, 320, 200};
        // The page was shown: it covers most of the screen.
        EXPECT_GT(shots_differing(shots.at(names[0]), page, whole), 320 * 200 / 2);
        // The frame before the page that the frame after it equals, if any.
        std::string same;
        int fewest = 320 * 200;
        for (int k = 0; k < BEFORE_SHOTS && same.empty(); ++k) {
            const int d = shots_differing(shots.at(names[k]), after, whole);
            fewest = std::min(fewest, d);
            if (d == 0) same = names[k];
        }
        EXPECT_NE(same, "") << "the screen after the page differs from the screen before it in "
                            << fewest << " pixels at least";
        if (same.empty()) continue;
        // The HD frame, against the HD frame taken with the same 8-bit frame.
        bmp_image hd_before, hd_after;
        std::string why;
        ASSERT_TRUE(read_bmp(t.path("shots/" + same + ".hd.bmp"), hd_before, why)) << why;
        ASSERT_TRUE(read_bmp(t.path("shots/" + n + "_after.hd.bmp"), hd_after, why)) << why;
        ASSERT_EQ(hd_before.width, hd_after.width);
        ASSERT_EQ(hd_before.height, hd_after.height);
        ASSERT_GE(hd_after.width, 320);
        int hd_differing = 0;
        for (int y = 0; y < hd_after.height; ++y)
            for (int x = 0; x < hd_after.width; ++x)
                hd_differing += hd_before.rgb(x, y) != hd_after.rgb(x, y) ? 1 : 0;
        EXPECT_EQ(hd_differing, 0) << "HD pixels that differ from the screen before the page";
    }
}

} // namespace
