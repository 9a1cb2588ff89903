// A whole game played by kestu-standalone under the script runner and the virtual clock, with
// the build's own asset pack: from the opening menu through a new game on a generated world
// (seed 2), the voyage, the landfall and the first contact with a native village, a colony
// founded and a colonist's job changed on its screen, the caravel sailed to Europe where goods
// are bought and sold, a trade route made, turns ended into the 1500s, the game saved through
// the GAME menu and the program left through "Quit Game". A second run loads the save from
// the opening menu: the data segment and the map layers it loaded equal the saved ones byte for
// byte. Every screen on the way is shot and pinned by regions.
//
// The world of seed 2 (the same every run under the virtual clock): the caravel starts at
// (46, 28) with a veteran soldier and a pioneer aboard; land lies four tiles west, with an
// Iroquois village at (42, 27) beside the landing tile (41, 28). The script answers every box
// that comes up by name; the plain advisor tips that come and go with the turns are closed by
// F12 presses, which close a plain box and do nothing on the map screen, so that a tip more or
// less does not throw the script off. tools/make_screenshots.py replays the script as far as
// the Europe screen for the README's pictures: a change here belongs there too.
#include "colony_record.h"
#include "dos_run.h"
#include "game_header.h"
#include "map_layers.h"
#include "nation_record.h"
#include "save_file.h"
#include "saved_game_fixture.h"
#include "trade_route_record.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0;
constexpr u8 SOLDIER = 1, CARAVEL = 13;
constexpr u8 IROQUOIS_NATION = 4 + 3;
constexpr u8 MET = 0x20;
constexpr u16 SUGAR = 1;
constexpr u8 LUMBERJACK = 5;
constexpr i16 COLONY_X = 41, COLONY_Y = 28;
constexpr i32 START_GOLD = 1000, SUGAR_BOUGHT = 600, SUGAR_SOLD = 160;
constexpr u8 IN_EUROPE = 236 + ENGLAND;
constexpr std::size_t DATA_AT = static_cast<std::size_t>(DATA_SEGMENT) * 16;

// --- The script ---

const std::string RETURN = "key Return\n";
std::string wait(double seconds) {
    char line[32];
    std::snprintf(line, sizeof line, "wait %g\n", seconds);
    return line;
}
std::string repeat(const std::string &lines, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += lines;
    return s;
}
// Closes the plain tips that may stand over the map screen.
const std::string TIPS = repeat("key F12\n" + wait(1), 3);
// Ends the turn from the map screen's "End of Turn" (or skips the selected unit).
const std::string END_TURN = "key space\n" + wait(2);

class script_builder {
  public:
    // The lines, then a shot of the screen they leave.
    void step(const std::string &lines, const std::string &shot) {
        text += lines;
        if (!shot.empty()) {
            text += "shot " + shot + "\n";
            shots.push_back(shot);
        }
    }
    std::string text;
    std::vector<std::string> shots;
};

// The first run: the game played from the opening menu to "Quit Game".
script_builder played_script() {
    script_builder s;
    // The opening menu's first line, "New game, random world", then the difficulty, the power,
    // the leader's name, the power's two pages, the audience at court, the voyage and the first
    // advisor hint over the map screen.
    s.step(wait(2), "menu");
    for (const char *screen :
         {"difficulty", "power", "leader", "page1", "page2", "audience", "voyage", "hint"})
        s.step(RETURN + wait(2), screen);
    s.step(RETURN + wait(5), "map");
    // Three steps west: land is sighted, named, and the advisor says the colonists may land.
    s.step(repeat("key Left\n" + wait(1.5), 3), "landsighted");
    s.step(RETURN + wait(1.5), "landfall");
    s.step(RETURN + wait(1.5), "ashoretip");
    s.step(TIPS, "coast");
    // The last step to the coast, then onto the land: "Go ashore" lands the pioneer beside the
    // Iroquois village; the first contact, their greeting answered with peace.
    s.step("key Left\n" + wait(1.5), "coast2");
    s.step("key Left\n" + wait(1.5), "goashore");
    s.step("key Down\n" + RETURN + wait(2), "contact");
    s.step(RETURN + wait(1.5), "pipe");
    s.step(RETURN + wait(1.5) + TIPS, "landed");
    // The soldier follows; the caravel waits; the next turn the pioneer founds Havenport.
    s.step("key Left\n" + wait(1.5) + TIPS, "soldierashore");
    s.step(END_TURN + TIPS, "shipwaits");
    s.step(END_TURN + TIPS, "nextturn");
    s.step("key b\n" + wait(1.5), "colonyname");
    s.step("type Havenport\n" + RETURN + wait(2), "firstcolony");
    s.step(RETURN + wait(2), "colonytip");
    s.step(RETURN + wait(2), "colony");
    // The colonist on the colony's land: his job menu, and its second line taken.
    s.step("click 240 92\n" + wait(1.5), "jobmenu");
    s.step("key Down\n" + RETURN + wait(1.5), "newjob");
    s.step("key Escape\n" + wait(2), "mapcolony");
    // The soldier fortifies; the turn ends and the Continental Congress asks for its first
    // member (the first of the list).
    s.step(TIPS + "key f\n" + wait(1.5), "congress");
    s.step(RETURN + wait(1.5) + TIPS, "shipturn");
    // The caravel sails east to the high seas and on to Europe.
    s.step(repeat(TIPS + "key Right\n" + wait(1.5), 4), "shipeast");
    s.step(TIPS + END_TURN + TIPS, "shipturn2");
    s.step("key Right\n" + wait(1.5), "highseas");
    s.step(RETURN + wait(1.5), "sailing");
    s.step(TIPS + END_TURN, "arrival");
    s.step(TIPS, "europe");
    // In port: 100 Sugar dragged from the market onto the caravel, 40 of it sold back with
    // Shift held through the amount box; the screen left with Escape.
    s.step("press 29 190\n" + wait(1) + "move 100 170\n" + wait(0.3) + "move 155 153\n" +
               wait(0.3) + "release 155 153\n" + wait(1),
           "bought");
    s.step("down Shift_L\npress 150 170\n" + wait(0.5) + "move 60 185\n" + wait(0.3) +
               "move 29 190\n" + wait(0.3) + "release 29 190\n" + wait(0.3) + "up Shift_L\n" +
               wait(1),
           "sellbox");
    s.step("type 40\n" + RETURN + wait(1), "sold");
    s.step("key Escape\n" + wait(2), "mapeurope");
    // The TRADE menu's "New Route": Havenport, by sea, the proposed name, Havenport again; the
    // route's plan closed.
    s.step(TIPS + "press 175 3\n" + wait(0.5) + "move 190 12\n" + wait(0.3) + "move 190 23\n" +
               wait(0.5),
           "trademenu");
    s.step("release 190 23\n" + wait(1), "stop1");
    s.step(RETURN + wait(1), "routekind");
    s.step(RETURN + wait(1), "routename");
    s.step(RETURN + wait(1), "stop2");
    s.step("key Down\n" + RETURN + wait(1), "routeplan");
    s.step(RETURN + wait(1), "maproute");
    // Two more turns: the year 1500 has come.
    s.step(TIPS + END_TURN + TIPS, "turn1");
    s.step(END_TURN + TIPS, "turn2");
    // The GAME menu's "Save Game" (its fifth line, chosen on the release), slot 1, the saved
    // message; then "Quit Game" (the ninth line) answered with its first choice, "Yes" (Up
    // from the "No" that the question starts on).
    s.step("press 12 3\n" + wait(0.5) + "move 40 40\n" + wait(0.3) + "move 40 62\n" + wait(0.5) +
               "release 40 62\n" + wait(1),
           "savedialog");
    s.step("key Down\n" + RETURN + wait(1), "saved");
    s.step(RETURN + wait(1), "mapsaved");
    s.step("down Alt_L\nkey g\nup Alt_L\n" + wait(1) + repeat("key Down\n" + wait(0.2), 8),
           "gamemenu");
    s.step(RETURN + wait(2), "quitbox");
    s.step("key Up\n" + RETURN + wait(5), "");
    return s;
}

// The second run: "Resume a saved game" (the opening menu's fourth line), slot 1; the run ends
// while the "loaded" message stands, before the game has gone on.
script_builder loading_script() {
    script_builder s;
    s.step(wait(2) + repeat("key Down\n" + wait(0.2), 3), "menu2");
    s.step(RETURN + wait(2), "loadlist");
    s.step("key Down\n" + wait(0.2) + RETURN + wait(2), "loaded");
    return s;
}

// --- Memory dumps and the saved file ---

u16 le16(const std::string &bytes, std::size_t at) {
    return static_cast<u16>(static_cast<u8>(bytes[at]) | static_cast<u8>(bytes[at + 1]) << 8);
}
u32 le32(const std::string &bytes, std::size_t at) {
    return le16(bytes, at) | static_cast<u32>(le16(bytes, at + 2)) << 16;
}

// One stretch of the saved game: where it lies in the file and in a dump of the first
// megabyte.
struct saved_range {
    std::string name;
    std::size_t file_at, memory_at, size;
};

// The saved file's stretches in the order the writer puts them, with their places in the
// machine whose first megabyte is `dump`: after the signature and the version word, the blocks
// of the save table (a counted block as many records as its count word says), the four map
// layers through their far pointers, the sea and land grids, the path and generator data, four
// skipped zeros, the tick word, the map seed, and the trade routes' segment.
std::vector<saved_range> saved_ranges(const std::string &dump) {
    std::vector<saved_range> ranges;
    std::size_t at = SAVE_SIGNATURE_LENGTH + 2;
    auto ds = [&](u16 offset) { return DATA_AT + offset; };
    for (u16 b = 0; b < SAVE_BLOCK_COUNT; ++b) {
        const std::size_t entry =
            ds(static_cast<u16>(SAVE_BLOCK_TABLE + SAVE_BLOCK_ENTRY_SIZE * b));
        const u16 offset = le16(dump, entry), size = le16(dump, entry + 2);
        const std::size_t n =
            save_block_fixed(b)
                ? size
                : size * static_cast<std::size_t>(le16(dump, ds(le16(dump, entry + 4))));
        ranges.push_back({"block " + std::to_string(b), at, ds(offset), n});
        at += n;
    }
    const u32 layer_size = le32(dump, ds(MAP_LAYER_SIZE));
    for (u16 l = 0; l < MAP_LAYER_COUNT; ++l) {
        const std::size_t pointer = ds(static_cast<u16>(MAP_LAYER_POINTERS + 4 * l));
        const std::size_t linear =
            static_cast<std::size_t>(le16(dump, pointer + 2)) * 16 + le16(dump, pointer);
        ranges.push_back({"map layer " + std::to_string(l), at, linear, layer_size});
        at += layer_size;
    }
    for (const auto &[name, offset, size] : std::vector<std::tuple<const char *, u16, u16>>{
             {"sea grid", SAVE_SEA_GRID, SAVE_GRID_SIZE},
             {"land grid", SAVE_LAND_GRID, SAVE_GRID_SIZE},
             {"path data", SAVE_PATH_DATA, 32},
             {"generator data", SAVE_GENERATOR_DATA, 32}}) {
        ranges.push_back({name, at, ds(offset), size});
        at += size;
    }
    at += 4;
    ranges.push_back({"ticks", at, ds(SAVE_TICKS), 4});
    at += 4;
    ranges.push_back({"map seed", at, ds(MAP_SEED), 2});
    at += 2;
    ranges.push_back({"trade routes", at, static_cast<std::size_t>(TRADE_ROUTE_SEGMENT) * 16,
                      SAVE_TRADE_ROUTES_SIZE});
    return ranges;
}

// The bytes of the range that differ between the file and the dump (their offsets within it).
std::vector<std::size_t> differing_bytes(const std::string &file, const std::string &dump,
                                         const saved_range &r) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < r.size; ++i)
        if (file[r.file_at + i] != dump[r.memory_at + i]) out.push_back(i);
    return out;
}

// --- Shots ---

// The most common colour index of a region and the share of its pixels that have it.
std::pair<u8, double> main_colour(const bmp_image &image, const shot_region &r) {
    std::map<u8, int> count;
    for (const u8 c : region_colours(image, r)) count[c] = region_count(image, r, c);
    std::pair<u8, int> best{0, 0};
    for (const auto &[c, n] : count)
        if (n > best.second) best = {c, n};
    return {best.first, static_cast<double>(best.second) / (r.width * r.height)};
}

class WholeGameE2E : public WorldTest {};

TEST_F(WholeGameE2E, ANewGameIsPlayedIntoThe1500sSavedAndLoadedBackByteForByte) {
    temp_folder t;
    const script_builder played = played_script(), loading = loading_script();
    const std::string played_dump = t.path("played.bin"), loaded_dump = t.path("loaded.bin");
    const auto first =
        run_game(t, played.text, "KESTU_SEED=2 KESTU_DUMP_MEMORY=" + shell_quote(played_dump));
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    const std::string file = read_file(t.path("COLONY01.SAV"));
    ASSERT_GT(file.size(), 1000u) << "the game was not saved in slot 1\n" << first.err;
    const auto second =
        run_game(t, loading.text, "KESTU_SEED=2 KESTU_DUMP_MEMORY=" + shell_quote(loaded_dump));
    ASSERT_EQ(second.status, 0) << second.err << second.out;
    const std::string before = read_file(played_dump), after = read_file(loaded_dump);
    ASSERT_EQ(before.size(), 0x100000u);
    ASSERT_EQ(after.size(), 0x100000u);

    // The loaded game: every stretch of the file stands in the loaded machine as it was saved,
    // byte for byte, and the file is read to its end.
    const std::vector<saved_range> ranges = saved_ranges(after);
    ASSERT_EQ(ranges.back().file_at + ranges.back().size, file.size());
    for (const saved_range &r : ranges)
        EXPECT_TRUE(differing_bytes(file, after, r).empty())
            << r.name << ": " << differing_bytes(file, after, r).size() << " bytes differ";
    // The played game: what it held when the program ended is what was saved and loaded, but
    // for two words of the game header that "Quit Game" itself clears after the save:
    // game_running (+66) and end_of_turn_word (+70). Nothing else is left out: the clocks, the
    // mouse and the screen's state lie outside the saved stretches.
    const std::vector<saved_range> played_ranges = saved_ranges(before);
    ASSERT_EQ(played_ranges.size(), ranges.size());
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        ASSERT_EQ(played_ranges[k].size, ranges[k].size) << ranges[k].name;
        std::vector<std::size_t> changed;
        for (std::size_t i = 0; i < ranges[k].size; ++i)
            if (before[played_ranges[k].memory_at + i] != after[ranges[k].memory_at + i])
                changed.push_back(i);
        if (ranges[k].memory_at == DATA_AT + GAME_HEADER)
            EXPECT_EQ(changed, (std::vector<std::size_t>{GAME_HEADER_GAME_RUNNING,
                                                         GAME_HEADER_END_OF_TURN_WORD}))
                << "the game header";
        else
            EXPECT_TRUE(changed.empty())
                << ranges[k].name << ": " << changed.size() << " bytes differ from the played game";
    }

    // What the game holds, read back from the file with the game's own loader.
    standard_world(world);
    ASSERT_NO_FATAL_FAILURE(read_saved_game(t.root, 1));
    EXPECT_GE(game_header_year(), 1500);
    EXPECT_EQ(game_header_human_nation(), ENGLAND);
    // Havenport on the landing tile, its one colonist at the job taken on its screen.
    i16 havenport = -1;
    for (i16 c = 0; c < game_header_colony_count(); ++c) {
        char name[32];
        mem_read_string(DATA_SEGMENT, colony_name_offset(static_cast<u16>(c)), name, sizeof name);
        if (std::string(name) == "Havenport") havenport = c;
    }
    ASSERT_GE(havenport, 0);
    const u16 colony = static_cast<u16>(havenport);
    EXPECT_EQ(colony_nation(colony), ENGLAND);
    EXPECT_EQ(colony_x(colony), COLONY_X);
    EXPECT_EQ(colony_y(colony), COLONY_Y);
    EXPECT_EQ(colony_population(colony), 1);
    // The colony's first colonist trapped furs on his land cell; the job menu's next line made
    // him a lumberjack there.
    EXPECT_EQ(colony_colonist_job(colony, 0), LUMBERJACK);
    // The soldier fortified in the colony; the caravel in port with the Sugar kept.
    int soldiers = 0, caravels = 0;
    for (u16 u = 0; u < static_cast<u16>(game_header_unit_count()); ++u) {
        if (unit_nation(u) != ENGLAND) continue;
        if (unit_type(u) == SOLDIER && unit_x(u) == COLONY_X && unit_y(u) == COLONY_Y) {
            ++soldiers;
            EXPECT_EQ(unit_orders(u), UNIT_ORDERS_FORTIFIED);
        }
        if (unit_type(u) == CARAVEL) {
            ++caravels;
            EXPECT_EQ(unit_x(u), IN_EUROPE);
            ASSERT_EQ(unit_holds_used(u), 1);
            EXPECT_EQ(unit_hold_cargo(u, 0), SUGAR);
            EXPECT_EQ(unit_hold_amount(u, 0), 60);
        }
    }
    EXPECT_EQ(soldiers, 1);
    EXPECT_EQ(caravels, 1);
    EXPECT_EQ(nation_gold_field(ENGLAND), START_GOLD - SUGAR_BOUGHT + SUGAR_SOLD);
    // The route: by sea, two stops, both Havenport.
    ASSERT_EQ(game_header_trade_route_count(), 1);
    EXPECT_EQ(trade_route_kind(0), 1) << "by sea";
    ASSERT_EQ(trade_route_stop_count(0), 2);
    EXPECT_EQ(trade_route_stop_colony(0, 0), colony);
    EXPECT_EQ(trade_route_stop_colony(0, 1), colony);
    // The Iroquois met.
    EXPECT_NE(nation_relation_field(ENGLAND, IROQUOIS_NATION) & MET, 0);

    // --- The shots ---
    std::vector<std::string> names = played.shots;
    names.insert(names.end(), loading.shots.begin(), loading.shots.end());
    auto shot = read_shots(t, names);
    // The full screens of 320 x 200 (the opening, the pictures, the colony and Europe screens,
    // the load dialog); the map screen is 320 x 240.
    const std::set<std::string> full_screens = {
        "menu",     "difficulty", "power",       "leader",   "page1",       "page2",
        "audience", "voyage",     "landsighted", "contact",  "firstcolony", "colonytip",
        "colony",   "jobmenu",    "newjob",      "arrival",  "europe",      "bought",
        "sellbox",  "sold",       "menu2",       "loadlist", "loaded"};
    for (const std::string &name : names) {
        ASSERT_EQ(shot[name].bits, 8) << name;
        ASSERT_EQ(shot[name].width, 320) << name;
        ASSERT_EQ(shot[name].height, full_screens.count(name) ? 200 : 240) << name;
    }
    const shot_region whole{0, 0, 320, 200}, view{0, 8, 240, 232}, bar{0, 0, 320, 8};
    // The opening's screens follow one another.
    const std::vector<std::string> opening = {"menu",  "difficulty", "power",    "leader",
                                              "page1", "page2",      "audience", "voyage"};
    for (std::size_t i = 1; i < opening.size(); ++i)
        EXPECT_GT(shots_differing(shot[opening[i - 1]], shot[opening[i]], whole), 1000)
            << opening[i];
    // Each box stands over the map view of the screen under it.
    for (const auto &[box, under] :
         std::vector<std::pair<const char *, const char *>>{{"hint", "map"},
                                                            {"landfall", "coast"},
                                                            {"ashoretip", "coast"},
                                                            {"goashore", "coast2"},
                                                            {"pipe", "landed"},
                                                            {"colonyname", "nextturn"},
                                                            {"congress", "shipturn"},
                                                            {"highseas", "shipturn2"},
                                                            {"stop1", "maproute"},
                                                            {"routekind", "maproute"},
                                                            {"routename", "maproute"},
                                                            {"stop2", "maproute"},
                                                            {"savedialog", "mapsaved"},
                                                            {"saved", "mapsaved"},
                                                            {"gamemenu", "mapsaved"},
                                                            {"quitbox", "mapsaved"}})
        EXPECT_GT(shots_differing(shot[box], shot[under], view), 4000) << box;
    // The TRADE menu under its title; the menu bar the same from the first turn to the save.
    EXPECT_GT(shots_differing(shot["trademenu"], shot["mapeurope"], {168, 9, 60, 25}), 60 * 25 / 2);
    EXPECT_EQ(shots_differing(shot["map"], shot["mapsaved"], bar), 0);
    // Land comes into sight on the way west; the colony changes the view; with the save's boxes
    // closed the map is as it was (the selected unit's blink aside).
    EXPECT_GT(shots_differing(shot["coast"], shot["map"], view), 1000);
    EXPECT_GT(shots_differing(shot["mapcolony"], shot["nextturn"], view), 5000);
    EXPECT_LT(shots_differing(shot["mapsaved"], shot["turn2"], view), 500);
    // The pictures stand on black, each its own.
    for (const char *picture : {"landsighted", "contact", "firstcolony"})
        EXPECT_GT(main_colour(shot[picture], {0, 0, 30, 200}).second, 0.95) << picture;
    EXPECT_GT(shots_differing(shot["landsighted"], shot["contact"], whole), 2000);
    EXPECT_GT(shots_differing(shot["contact"], shot["firstcolony"], whole), 2000);
    // The colony screen: the advisor's tip, the job menu over the buildings, and the new job
    // changing the colonist's land cell while the goods row stays.
    EXPECT_GT(shots_differing(shot["colonytip"], shot["colony"], whole), 10000);
    EXPECT_GT(shots_differing(shot["jobmenu"], shot["colony"], {70, 20, 180, 120}),
              180 * 120 * 3 / 4);
    EXPECT_GT(shots_differing(shot["newjob"], shot["colony"], {200, 8, 120, 110}), 200);
    EXPECT_LT(shots_differing(shot["newjob"], shot["colony"], {0, 181, 320, 19}), 200);
    // Europe: the welcome over the port; a sky of one colour; the receipt over the sky and the
    // Sugar in the caravel's hold; the amount box; the sale's receipt.
    EXPECT_GT(shots_differing(shot["arrival"], shot["europe"], whole), 10000);
    EXPECT_GT(main_colour(shot["europe"], {0, 30, 200, 40}).second, 0.95);
    EXPECT_GT(shots_differing(shot["bought"], shot["europe"], {60, 8, 200, 30}), 100);
    EXPECT_GT(shots_differing(shot["bought"], shot["europe"], {143, 160, 30, 16}), 20);
    EXPECT_GT(shots_differing(shot["sellbox"], shot["bought"], {70, 75, 180, 50}), 180 * 50 / 2);
    EXPECT_GT(shots_differing(shot["sold"], shot["bought"], {60, 8, 200, 50}), 300);
    // The route's plan fills the screen with its one colour.
    const auto plan = main_colour(shot["routeplan"], {0, 20, 320, 150});
    EXPECT_GT(plan.second, 0.9);
    EXPECT_NE(plan.first, main_colour(shot["maproute"], {0, 20, 240, 150}).first);
    // The second run: the opening menu with its fourth line chosen, the load list, the
    // "loaded" message over it.
    const int moved = shots_differing(shot["menu2"], shot["menu"], whole);
    EXPECT_GT(moved, 0);
    EXPECT_LT(moved, 5000);
    EXPECT_GT(shots_differing(shot["loaded"], shot["loadlist"], whole), 3000);
}

} // namespace
