// Production and the colony turn: tile and building production, demand, placing a colonist on
// the best tile, a colony's turn, completion and mines, fort fire. Worlds come from the world
// fixture builder; the map, units and colony model are the real modules; powers, natives and
// combat that are not built yet, the music and the status line are recorded stand-ins, and the
// colony messages are recorded with the string and number slots they were shown with.
#include "world_fixture.h"

#include "best_tile.h"
#include "building.h"
#include "call_recorder.h"
#include "colonist.h"
#include "colony_messages.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_tiles.h"
#include "colony_turn.h"
#include "fort_fire.h"
#include "game_header.h"
#include "glue_best_tile.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_messages.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_colony_turn.h"
#include "glue_fort_fire.h"
#include "glue_names.h"
#include "glue_nation_turn.h"
#include "glue_production.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "production.h"
#include "text_box_double.h"
#include "unit.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

// Nation numbers as the nation records use them: they index the relation, father, unit count and
// price tables in the tests below.
constexpr u8 ENGLAND = 0, FRANCE = 1;
// Data-segment offsets through which names are looked up: a far pointer to the string bytes and a
// word with the number of strings. write_names fills both.
constexpr u16 STRING_TABLE_POINTER = 0x2D42, STRING_TABLE_COUNT = 0x2D52;
constexpr u16 STRING_TABLE_SEGMENT = 0x6000;

struct turn_state {
    // Map tile (x, y) to special resource number. It lives outside the emulated memory, so
    // world.reset() does not clear it and a test that loops over several worlds must clear it
    // itself.
    std::map<std::pair<i16, i16>, i16> resources;
    // While true, d_unit_create answers -1, as if no unit could be made.
    bool unit_table_full = false;
    world_builder *world = nullptr;
};
turn_state state;

// The resource of a tile, or -1 for none. Tile flag 0x04 marks a depleted tile: the entry stays in
// the map, but a 12 then reads as 0 and anything else as -1. Depletion is therefore seen through
// the flag the real code sets, not through a change of this table.
i16 d_resource(i16 x, i16 y) {
    const auto it = state.resources.find({x, y});
    if (it == state.resources.end()) return -1;
    if ((map_tile_flags(x, y) & 0x04) != 0) return it->second == 12 ? 0 : -1;
    return it->second;
}
// Fathers are a bit set, eight to a byte: father 8 is bit 0 of byte 1. The answer is the masked
// bit, so a test may only ask whether it is nonzero. Nation numbers above 3 have no fathers.
u16 d_has_father(i16 n, i16 f) {
    if (n > 3) return 0;
    return nation_father_bits(static_cast<u16>(n), static_cast<u16>(f / 8)) & (1 << (f % 8));
}
// Reads the relation byte straight from the nation's record, so a test sets peace or war by
// writing that byte.
u8 d_relation(i16 n, i16 m) {
    return ds_read8(nation_field(static_cast<u16>(n), static_cast<u16>(NATION_RELATION + m)));
}
// Makes a real unit in the test world, so the unit count and stacks change as in play, unless the
// test has declared the table full.
i16 d_unit_create(i16 type, i16 nation, i16 x, i16 y) {
    if (state.unit_table_full) return -1;
    return state.world->unit(static_cast<u8>(type), static_cast<u8>(nation), x, y);
}

// A message shown through selected_colony_show_message, with its slots at that moment.
struct shown_message {
    std::string section;
    i16 offer, tab, x, y, advisor, sound;
    std::string string0, string1, string2;
    i32 number0, number1;
};

// Copies a zero-terminated string out of the data segment. The limit of 80 characters stops the
// loop when a slot holds no terminator.
std::string near_string(u16 at) {
    std::string s;
    for (u16 p = at; ds_read8(p) != 0 && s.size() < 80; ++p)
        s.push_back(static_cast<char>(ds_read8(p)));
    return s;
}

// Terrain yields of the rules (docs/rules.md), for the types the tests use.
void write_yields() {
    // Each row gives a terrain type, its cash value and nine yields, the yields in the order of
    // the jobs 0 to 8. Plains (2) thus give 5 food and 2 cotton, and the last column is the
    // fisherman's, 4 on type 25.
    const struct {
        u16 t;
        u8 cash;
        u8 yields[9];
    } rows[] = {
        {2, 10, {5, 0, 0, 2, 0, 0, 0, 0, 0}},  {4, 15, {3, 0, 3, 0, 0, 0, 0, 0, 0}},
        {10, 18, {3, 0, 0, 0, 3, 6, 0, 0, 0}}, {24, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {25, 12, {0, 0, 0, 0, 0, 0, 0, 0, 4}}, {27, 24, {0, 0, 0, 0, 0, 0, 4, 1, 0}},
        {28, 24, {2, 0, 0, 0, 0, 0, 4, 0, 0}},
    };
    for (const auto &r : rows) {
        const u16 at = terrain_type_record_at(r.t);
        ds_write8(static_cast<u16>(at + TERRAIN_CASH_VALUE), r.cash);
        for (u16 j = 0; j < 9; ++j)
            ds_write8(static_cast<u16>(at + TERRAIN_YIELDS + j), r.yields[j]);
    }
}

// A string table with the names the messages show: goods, jobs' workers, a few buildings and
// unit types, and the MISC labels the messages and the status line use.
void write_names() {
    // The first entry takes number 0, so the first name added gets number 1.
    std::vector<std::string> names = {""};
    // Appends a name and returns its number in the table, which is what the name records store
    // instead of the text.
    const auto add = [&](const std::string &s) {
        names.push_back(s);
        return static_cast<u16>(names.size() - 1);
    };
    static const char *goods[] = {"food",  "sugar",       "tobacco", "cotton", "furs",   "lumber",
                                  "ore",   "silver",      "horses",  "rum",    "cigars", "cloth",
                                  "coats", "trade goods", "tools",   "muskets"};
    // The goods' name table is an array of words, hence the step of two bytes.
    for (u16 k = 0; k < 16; ++k) ds_write16(static_cast<u16>(NAMES_GOODS + 2 * k), add(goods[k]));
    static const char *jobs[] = {
        "Farmer",      "Sugar Planter", "Tobacco Planter", "Cotton Planter", "Fur Trapper",
        "Lumberjack",  "Ore Miner",     "Silver Miner",    "Fisherman",      "Distiller",
        "Tobacconist", "Weaver",        "Fur Trader",      "Carpenter",      "Blacksmith",
        "Gunsmith",    "Preacher",      "Statesman",       "Teacher",        "Free Colonist",
        "Pioneer",     "Soldier",       "Scout",           "Dragoon",        "Missionary",
        "Servant",     "Criminal",      "Convert"};
    for (u16 j = 0; j < 28; ++j) {
        const u16 at = static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * j);
        // The first word of a job record is the number of its name; the learning cost is a second
        // word further on.
        ds_write16(at, add(jobs[j]));
        // how hard to learn: 1 for the field jobs, 2 the crafts, 4 none for the rest
        ds_write16(static_cast<u16>(at + JOB_LEARNING), j <= 8 ? 1 : j <= 17 ? 2 : 4);
    }
    ds_write16(static_cast<u16>(building_type_record_at(1) + BUILDING_NAME), add("Fort"));
    ds_write16(static_cast<u16>(building_type_record_at(2) + BUILDING_NAME), add("Fortress"));
    ds_write16(static_cast<u16>(building_type_record_at(6) + BUILDING_NAME), add("Docks"));
    ds_write16(unit_type_record_at(16), add("Privateer"));
    ds_write16(unit_type_record_at(15), add("Galleon"));
    ds_write16(unit_type_record_at(17), add("Frigate"));
    ds_write16(static_cast<u16>(NAMES_LABELS_MISC + 2 * 47), add("sells"));
    ds_write16(static_cast<u16>(NAMES_LABELS_MISC + 2 * 48), add("for"));
    // The strings are laid end to end, each with its terminating zero, so their order in the block
    // is their number. Adding a name in the middle shifts the later ones, which is harmless here
    // because the records take their numbers from add.
    u16 off = 0;
    for (const std::string &s : names) {
        mem_write_block(STRING_TABLE_SEGMENT, off, s.c_str(), static_cast<u32>(s.size() + 1));
        off = static_cast<u16>(off + s.size() + 1);
    }
    // Pointer and count are written together with the block: the numbers stored above mean nothing
    // until both are in place.
    ds_write_far(STRING_TABLE_POINTER, far_make(STRING_TABLE_SEGMENT, 0));
    ds_write16(STRING_TABLE_COUNT, static_cast<u16>(names.size()));
}

class ColonyTurn : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.reset();
        // The stack shares the data segment, so the address of an out-word on the stack can be
        // passed as a near pointer and read back with ds_read16, as the tile production tests do.
        cpu.DS = DATA_SEGMENT;
        cpu.SS = DATA_SEGMENT;
        cpu.SP = STACK_TOP;
        cpu.BP = STACK_TOP;
        state = turn_state{};
        state.world = &world;
        // Start from the defaults and replace four entries, so entries not named here keep their
        // default functions.
        colony_needs = colony_needs_default;
        colony_needs.map_special_resource = d_resource;
        colony_needs.nation_has_founding_father = d_has_father;
        colony_needs.nation_relation = d_relation;
        colony_needs.unit_create = d_unit_create;
        call_buildings_init();
        write_yields();
        write_names();
        // The expected numbers of most tests rest on difficulty 2, such as 3 food on a plains
        // colony tile; tests that change it say so.
        game_header_set_difficulty(2);
        // Rows are y and characters are x, both from 0. The two forest tiles are therefore (6, 2)
        // and (7, 2) and the hills tile is (7, 3), positions the tests rely on.
        map({
            "::::::::::::",
            ":~~pppppppp:",
            ":~~pppPPppp:",
            ":~~pppphppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            "::::::::::::",
        });
        // Region numbers cell by cell for the map above: 1 under the two water columns, 2 under
        // the land, 0 under the border. It must keep the same size and coastline as the map.
        world.regions({
            "000000000000",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "000000000000",
        });
        // The second argument of take is the number of argument words the replaced call receives;
        // a function without an answer of its own is only recorded.
        for (const char *name : {"european_nation_select", "colony_screen_run",
                                 "music_set_next_mood", "music_change_mood", "music_event_mood"})
            fakes.take(name, 1);
        fakes.take("colony_screen_place_buildings", 0);
        fakes.take("map_view_redraw_area", 5);
        fakes.take("nation_add_liberty_bells", 2);
        fakes.take("status_show_and_draw", 2);
        fakes.take("status_hide", 1);
        fakes.take("selected_colony_compute_native_claims", 0);
        // The seven words are the section name's address and then offer, tab, x, y, advisor and
        // sound. The slots are copied at the moment of the call, because the next message reuses
        // the same memory.
        fakes.take("selected_colony_show_message", 7, [this](const std::vector<u16> &a) -> u32 {
            shown.push_back({near_string(a[0]), static_cast<i16>(a[1]), static_cast<i16>(a[2]),
                             static_cast<i16>(a[3]), static_cast<i16>(a[4]), static_cast<i16>(a[5]),
                             static_cast<i16>(a[6]),
                             near_string(recording_text_boxes::STRING_SLOTS),
                             near_string(recording_text_boxes::STRING_SLOTS + 64),
                             near_string(recording_text_boxes::STRING_SLOTS + 128),
                             static_cast<i32>(ds_read32(recording_text_boxes::NUMBER_SLOTS)),
                             static_cast<i32>(ds_read32(recording_text_boxes::NUMBER_SLOTS + 4))});
            // Answers queued by a test are used up in order, one for each message shown; once they
            // run out, every further message gets 0.
            const i16 answer = answers.empty() ? 0 : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return static_cast<u16>(answer);
        });
        // One fixed price of 3 for all goods keeps the sums checkable by hand: 50 furs bring 150.
        fakes.take("european_market_sell_price", 1,
                   [](const std::vector<u16> &) -> u32 { return 3; });
        fakes.take("european_market_record_sale", 2);
        // The amount comes as two words, low word first, and may be negative. The result is held
        // between 0 and 999999, stored in the nation's record and returned, so tests can read real
        // gold there.
        fakes.take("nation_add_gold", 3, [](const std::vector<u16> &a) -> u32 {
            const u16 n = a[0];
            i32 gold = nation_gold_field(n) + static_cast<i32>(a[1] | (a[2] << 16));
            if (gold < 0) gold = 0;
            if (gold > 999999) gold = 999999;
            nation_set_gold_field(n, gold);
            return static_cast<u32>(gold);
        });
        // Of all goods, only number 4, furs, counts as one that a computer colony exports.
        fakes.take("selected_colony_ai_exports", 1,
                   [](const std::vector<u16> &a) -> u32 { return a[0] == 4 ? 1 : 0; });
    }
    void TearDown() override {
        colony_needs = colony_needs_default;
        WorldTest::TearDown();
    }

    // A map that every power has seen.
    void map(const map_art &art) {
        world.map(art);
        // Copying the map's art gives the visibility art the same size; each cell is then
        // overwritten with 'f'.
        map_art seen = art;
        for (auto &row : seen)
            for (auto &ch : row) ch = 'f';
        world.visibility(seen);
    }
    // A colony with its claims table cleared (no village claims anything).
    i16 colony(u8 nation, i16 x, i16 y, const char *name) {
        const i16 c = world.colony(nation, x, y, name);
        // One byte for each cell of the colony's 5 by 5 square. A test that wants claims must
        // write them after calling this helper.
        mem_fill(DATA_SEGMENT, COLONY_CLAIMS, 0xFF, 25);
        return c;
    }
    // Puts colonist i of the selected colony on the cell (x, y).
    static void work(i16 i, i16 x, i16 y) { call_selected_colony_set_tile_worker(x, y, i); }
    // Sets one building and not the lower levels before it: a test that needs the third level of a
    // workshop has to give all three.
    static void give_building(i16 b) { call_selected_colony_set_building(b, 1); }
    // Adds a father's bit and keeps the others of the same byte. The shift binds tighter than the
    // or, so father 8 becomes mask 1 in byte 1, the place d_has_father looks at.
    static void give_father(u16 n, u16 f) {
        nation_set_father_bits(n, f / 8,
                               static_cast<u8>(nation_father_bits(n, f / 8) | 1 << f % 8));
    }
    std::vector<std::string> sections() const {
        std::vector<std::string> s;
        for (const auto &m : shown) s.push_back(m.section);
        return s;
    }
    // Clears the messages first, so shown holds those of the latest turn only. Tests over several
    // turns must collect them after each call; queued answers and the recorder's counts carry
    // over.
    void run_turn(i16 c) {
        shown.clear();
        call_colony_process_turn_with_frame(c);
    }

    recording_text_boxes boxes;
    call_recorder fakes;
    std::vector<shown_message> shown;
    // Replies for coming messages, the first one first.
    std::vector<i16> answers;
};

// ---- production and demand -------------------------------------------------------------------

TEST_F(ColonyTurn, ColonyTileFood) {
    // The colony has no colonists, so its own tile is the only source of food. Plains give their
    // full 5 at difficulty 0 and 3 at difficulty 2, while hills still give 2.
    const struct {
        const char *name;
        char terrain;
        u8 difficulty;
        i16 food;
    } rows[] = {
        {"plains at difficulty 2", 'p', 2, 3},
        {"plains at difficulty 0", 'p', 0, 5},
        {"arctic", 'a', 2, 0},
        {"hills", 'h', 2, 2},
    };
    for (const auto &r : rows) {
        // The terrain under test lands at x = 4 in row 1, exactly where the colony is founded.
        std::string line = ":~~p" + std::string(1, r.terrain) + "pppppp:";
        map({"::::::::::::", line, ":~~pppppppp:", "::::::::::::"});
        world.colony(ENGLAND, 4, 1, "A");
        game_header_set_difficulty(r.difficulty);
        call_colony_select(0);
        call_selected_colony_compute_production();
        EXPECT_EQ(colony_production_of(KIND_FOOD), r.food) << r.name;
        // The tile's own food is kept in a byte besides the total; with nobody at work the two
        // must agree.
        EXPECT_EQ(ds_read8(COLONY_TILE_FOOD), r.food) << r.name;
        // Dropping the colony lets the next row's colony take index 0 again, the index selected
        // above.
        game_header_set_colony_count(0);
    }
}

TEST_F(ColonyTurn, ResourceBonusTable) {
    // A resource helps only certain jobs and not equally: 6 gives 3 to job 6 but 1 to job 7, while
    // 5 gives job 2 nothing. No resource (-1) gives 0.
    const struct {
        i16 resource, job, bonus;
    } rows[] = {{5, 1, -1}, {4, 2, -1}, {3, 3, -1}, {8, 4, 3},  {6, 6, 3}, {7, 8, 3},  {1, 0, 2},
                {9, 4, 2},  {10, 5, 2}, {13, 6, 2}, {12, 7, 2}, {6, 7, 1}, {-1, 7, 0}, {5, 2, 0}};
    for (const auto &r : rows)
        EXPECT_EQ(call_resource_production_bonus(r.resource, r.job), r.bonus)
            << r.resource << "," << r.job;
}

TEST_F(ColonyTurn, TileProduction) {
    // Cells are counted 0 to 4 with the colony in the middle at (2, 2), so a map position is
    // colony + cell - 2. From (5, 4), cell (3, 0) is (6, 2), the forest.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    give_building(6); // Docks
    // Room on the stack for one word, in which the production call returns the kind of goods.
    stack_frame out(2);
    const struct {
        const char *name;
        i16 job, specialty, x, y, tory;
        bool docks;
        i16 yield;
    } rows[] = {
        // plains farmer: 5 + 1 (farmer's w)
        {"free farmer on plains", 0, 28, 1, 2, 0, true, 6},
        // expert farmer: (5 + 0 + 0 + 2) + 1 = 8
        {"expert farmer on plains", 0, 0, 1, 2, 0, true, 8},
        // a tory penalty of 2 takes 2 from a positive result, never below 0
        {"farmer with a tory penalty", 0, 28, 1, 2, 2, true, 4},
        // lumberjack on mixed forest (6, 2): 6 x 2
        {"lumberjack on forest", 5, 28, 3, 0, 0, true, 12},
        {"fisherman without docks", 8, 28, 0, 2, 0, false, 0},
    };
    for (const auto &r : rows) {
        // Take colonist 0 off his cell while he still counts, then empty the colony, so that each
        // row's colonist is again number 0 and no cell keeps an earlier worker.
        call_selected_colony_free_colonist_tile(0);
        selected_colony_set_population(0);
        world.colonist(c, static_cast<u8>(r.job), static_cast<u8>(r.specialty));
        if (!r.docks) call_selected_colony_set_building(6, 0);
        work(0, r.x, r.y);
        // the tory penalty: a liberty share of 0 with 20 colonists at difficulty 0 is 2
        ds_write32(selected_colony_field(COLONY_LIBERTY_BELLS), 0);
        // Only the population count is raised to 20, for the penalty to be worked out; no more
        // colonists are made, and the count goes back to 1 after the checks.
        if (r.tory) {
            selected_colony_set_population(20);
            game_header_set_difficulty(0);
        }
        // The penalty shows as a negative bonus. In the third row it is -2, which lowers the free
        // farmer's 6 food to the expected 4.
        EXPECT_EQ(call_selected_colony_production_bonus(), -r.tory) << r.name;
        EXPECT_EQ(call_selected_colony_tile_production(r.x, r.y, out.at(), 1), r.yield) << r.name;
        game_header_set_difficulty(2);
        selected_colony_set_population(1);
        if (!r.docks) give_building(6);
    }
}

TEST_F(ColonyTurn, FishermanByWaterAroundTheTile) {
    map({
        ":::::::::",
        ":~~~~~~~:",
        ":~~~~~~~:",
        ":~~~~~~~:",
        ":pppp~~~:",
        ":pppppp~:",
        ":::::::::",
    });
    const i16 c = colony(ENGLAND, 3, 4, "Bay");
    call_colony_select(c);
    give_building(6);
    world.colonist(c, 8, 28);
    stack_frame out(2);
    // (3, 2) lies at cell (2, 0): all eight neighbours water: 4 - 2
    work(0, 2, 0);
    EXPECT_EQ(call_selected_colony_tile_production(2, 0, out.at(), 1), 2);
    EXPECT_EQ(ds_read16(out.at()), 0) << "fish count as food";
    call_selected_colony_set_building(6, 0);
    // This call differs from the one above in two ways: the Docks are gone and the last argument
    // is 0. The kind now comes back as 8, the fisherman's own number, instead of 0 for food.
    EXPECT_EQ(call_selected_colony_tile_production(2, 0, out.at(), 0), 0) << "no Docks";
    EXPECT_EQ(ds_read16(out.at()), 8);
}

TEST_F(ColonyTurn, SilverMinerWithoutDepositMakesOneAtMost) {
    // The miner works cell (3, 1), which from a colony at (5, 4) is map tile (6, 3), the tile
    // turned into mountains below.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    stack_frame out(2);
    // mountains' silver yield 1 at (5, 3)? the hills tile (7, 3) has none: use a mountain tile
    map_tile_set_terrain(6, 3, 0xA2); // mountains over plains
    world.colonist(c, 7, 28);
    work(0, 3, 1);
    EXPECT_EQ(call_selected_colony_tile_production(3, 1, out.at(), 0), 0) << "free colonist";
    // Writes the first specialty byte, that of colonist 0, and so turns the same miner into an
    // expert without placing him anew.
    selected_colony_set_byte(COLONY_COLONIST_SPECIALTY, 7);
    EXPECT_EQ(call_selected_colony_tile_production(3, 1, out.at(), 0), 1) << "expert";
    // The resource is looked up at each call, so the lode counts at once. Its bonus of 2 for job 7
    // is doubled for the expert along with the yield of 1.
    state.resources[{6, 3}] = 12; // a silver lode
    EXPECT_EQ(call_selected_colony_tile_production(3, 1, out.at(), 0), 6) << "lode: 1 x 2 + 2 x 2";
}

TEST_F(ColonyTurn, HorseBreeding) {
    // The potential rests on the herd alone, 2 for each started fifty: 51 horses give 2 x 2 = 4.
    // What is bred is the smaller of that and half the food surplus, rounded up; a single horse
    // has no potential.
    const struct {
        const char *name;
        i16 horses, teachers, farmers, bred, potential;
    } rows[] = {
        // the colony tile's 3 food less 2 for the teacher: (1 + 1) / 2 = 1
        {"51 horses, surplus 1", 51, 1, 0, 1, 4},
        // two farmers on plains: 3 + 12 - 4 = 11, (11 + 1) / 2 = 6, at most 2 x ceil(51 / 50)
        {"51 horses, surplus 11", 51, 0, 2, 4, 4},
        {"one horse breeds none", 1, 0, 2, 0, 0},
    };
    for (const auto &r : rows) {
        // A fresh world for each row, so the yields and building data that SetUp wrote have to be
        // written again.
        world.reset();
        game_header_set_difficulty(2);
        write_yields();
        call_buildings_init();
        map({"::::::::", ":pppppp:", ":pppppp:", ":pppppp:", ":pppppp:", "::::::::"});
        const i16 c = colony(ENGLAND, 3, 2, "H");
        call_colony_select(c);
        // The farmers stand side by side on the row north of the colony, each giving 6 food and
        // eating 2.
        for (i16 i = 0; i < r.farmers; ++i) {
            world.colonist(c, 0, 28);
            work(i, static_cast<i16>(1 + i), 1);
        }
        for (i16 i = 0; i < r.teachers; ++i) world.colonist(c, 18, 28);
        selected_colony_set_stock(8, r.horses);
        // Works out production and demand from the people, cells and stock set above; the two
        // checks below read its results.
        call_selected_colony_update();
        EXPECT_EQ(colony_production_of(KIND_HORSES), r.potential) << r.name;
        EXPECT_EQ(call_colony_net_production(KIND_HORSES, 0), r.bred) << r.name;
    }
}

TEST_F(ColonyTurn, WorkshopDemand) {
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    // level 3 weaver's house: 9 cloth demand 6 cotton
    ds_write16(static_cast<u16>(COLONY_PRODUCTION + 2 * 11), 9);
    // The three levels are given one by one, because the level checked next is counted from the
    // buildings present.
    for (i16 b : {21, 22, 23}) give_building(b);
    ASSERT_EQ(call_selected_colony_building_level(call_job_building(11)), 3);
    // At level 3, two cotton make three cloth, so 9 cloth need 9 x 2 / 3 = 6 cotton.
    call_selected_colony_set_manufacturing_demand(3, 11);
    EXPECT_EQ(colony_demand_of(3), 6);
    EXPECT_EQ(colony_stock_shortfall_of(3), 9) << "restated in cloth: 6 short -> all 9";
    // Two cotton in stock leave 4 missing, which is 4 x 3 / 2 = 6 cloth that cannot be woven; net
    // cloth is then 9 - 6 = 3.
    selected_colony_set_stock(3, 2);
    call_selected_colony_set_manufacturing_demand(3, 11);
    EXPECT_EQ(colony_stock_shortfall_of(3), 6) << "4 short -> 6 cloth";
    EXPECT_EQ(call_colony_net_production(11, 0), 3);
    // tools without ore: not counted when the gunsmiths' demand is recorded
    ds_write16(static_cast<u16>(COLONY_PRODUCTION + 2 * KIND_TOOLS), 3);
    ds_write16(static_cast<u16>(COLONY_PRODUCTION + 2 * KIND_MUSKETS), 3);
    call_selected_colony_set_manufacturing_demand(KIND_ORE, KIND_TOOLS);
    EXPECT_EQ(colony_stock_shortfall_of(KIND_ORE), 3);
    // The 3 tools made would cover the 3 wanted, but all of them are missing for lack of ore, so
    // the whole demand is short. The ore call has to come first, as it records that shortfall.
    call_selected_colony_set_demand(KIND_TOOLS, 3);
    EXPECT_EQ(colony_stock_shortfall_of(KIND_TOOLS), 3);
}

// ---- the best tile ---------------------------------------------------------------------------

TEST_F(ColonyTurn, BestTile) {
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    world.colonist(c, 13, 28); // a carpenter
    call_selected_colony_update();
    // J = 5 with no lumber around (the forest is out of the 8 neighbours at level 2? (6,2) is)
    // Plains around; the forest tiles (6, 2), (7, 2) are two rows up: outside the 8 neighbours.
    EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(0, 5), 1);
    EXPECT_EQ(call_selected_colony_colonist_job(0), 13) << "keeps the old job";
    EXPECT_EQ(ds_read16(BEST_TILE_YIELD), 0);
    // J = -2 evaluates without moving him
    EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(0, -2), 0);
    EXPECT_EQ(call_selected_colony_colonist_job(0), 13);
    EXPECT_GT(static_cast<i16>(ds_read16(BEST_TILE_SCORE)), 0);
    for (i16 y = 0; y < 5; ++y)
        for (i16 x = 0; x < 5; ++x) EXPECT_EQ(call_selected_colony_tile_worker(x, y), 255);
    // J = 0: the first of the equal plains cells in reach order (offset 0, north)
    EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(0, 0), 0);
    EXPECT_EQ(call_selected_colony_colonist_job(0), 0);
    EXPECT_EQ(call_selected_colony_tile_worker(2, 1), 0);
}

TEST_F(ColonyTurn, BestTileCarpenterRuleAndClaims) {
    // Colonist 0 already farms and there is food in stock, while a warehouse (code 15) is being
    // built. Asked for any job, the search makes colonist 2 a carpenter rather than giving him a
    // cell.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    world.colonist(c, 0, 28);
    work(0, 2, 1);
    for (int i = 0; i < 2; ++i) world.colonist(c, 18, 28);
    selected_colony_set_stock(0, 50);
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, 15);
    call_selected_colony_update();
    EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(2, -1), 0);
    EXPECT_EQ(call_selected_colony_colonist_job(2), 13) << "the carpenter rule";
    // a human colony never takes a claimed cell: claim all but one cell
    mem_fill(DATA_SEGMENT, COLONY_CLAIMS, 5, 25);
    // The one cell left free is (3, 3), at 5 x 3 + 3 in the table, so the search has a single
    // permitted answer.
    ds_write8(static_cast<u16>(COLONY_CLAIMS + 5 * 3 + 3), 0xFF);
    // With the warehouse no longer the project, colonist 1 is put on a tile instead of into the
    // carpenter's shop.
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, 0x80);
    EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(1, -1), 0);
    EXPECT_EQ(call_selected_colony_tile_worker(3, 3), 1);
}

// The search reads a cell's map tile once for all the jobs it tries: its answers across the
// corners (a colony of one, a coast, no free cell, equal cells, a computer colony, a mine).
TEST_F(ColonyTurn, BestTileAcrossCorners) {
    // In the expected columns a cell of (-1, -1) means the colonist works no cell, and result 1
    // means no place was found. In the input columns resource -1 means none.
    const struct {
        const char *name;
        u8 nation;
        i16 x, y;
        u8 job, specialty;
        bool second, docks, claimed;
        i16 resource_x, resource_y, resource;
        i16 colonist, job_argument;
        i16 result, new_job, score, yield, cell_x, cell_y, mining;
        // Rows that leave this out get false, so only the last row has to name it.
        bool fur_father = false;
    } rows[] = {
        // clang-format off
        // name                           nation  x  y job sp  second docks  claimed res. x, y, r
        //   colonist, job;  result, job, score, yield, cell x, y, mining
        {"a colony of one, any job",      ENGLAND, 5, 4, 18, 28, false, false, false, 0, 0, -1,
             0, -1,  0, 0, 162, 6, 2, 1, 0},
        {"a fisherman by the coast",      ENGLAND, 3, 3, 18, 8, false, true, false, 0, 0, -1,
             0, 8,   0, 8, 62, 7, 1, 2, 0},
        {"the fish counted for any job",  ENGLAND, 3, 3, 18, 8, true, true, false, 0, 0, -1,
             1, -1,  0, 0, 1718, 6, 2, 1, 0},
        {"no free cell",                  ENGLAND, 5, 4, 18, 28, false, false, true, 0, 0, -1,
             0, -1,  1, 18, 0, 0, -1, -1, 0},
        {"equal cells, only weighed",     ENGLAND, 5, 4, 13, 28, false, false, false, 0, 0, -1,
             0, -2,  0, 13, 162, 0, -1, -1, 0},
        {"a computer colony",             FRANCE, 5, 4, 18, 28, true, false, false, 0, 0, -1,
             1, -1,  0, 0, 1718, 6, 2, 1, 0},
        {"an ore miner on minerals",      ENGLAND, 6, 4, 18, 6, false, false, false, 7, 3, 6,
             0, 6,   0, 6, 117, 14, 3, 1, 1},
        {"a fur trapper in the forest",   ENGLAND, 6, 3, 18, 4, false, false, false, 0, 0, -1,
             0, 4,   0, 4, 54, 6, 2, 1, 0},
        {"and with the fur trappers' father", ENGLAND, 6, 3, 18, 4, false, false, false, 0, 0, -1,
             0, 4,   0, 4, 102, 12, 2, 1, 0, true},
        // clang-format on
    };
    // The score is not the yield alone: 6 food on the same cell weigh 162 in the first row and
    // 1718 in the third. The ore row follows the sum of the silver test, 4 x 2 + 3 x 2 = 14, and
    // the father doubles the trapper's 6 furs to 12.
    for (const auto &r : rows) {
        world.reset();
        game_header_set_difficulty(2);
        write_yields();
        call_buildings_init();
        map({
            "::::::::::::",
            ":~~pppppppp:",
            ":~~pppPPppp:",
            ":~~pppphppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            "::::::::::::",
        });
        // Unlike the emulated memory, this map survives world.reset(), so the minerals of one row
        // would otherwise still lie there in the next.
        state.resources.clear();
        if (r.resource >= 0) state.resources[{r.resource_x, r.resource_y}] = r.resource;
        const i16 c = colony(r.nation, r.x, r.y, "C");
        call_colony_select(c);
        if (r.docks) give_building(6);
        world.colonist(c, r.job, r.specialty);
        // When a second colonist is made, the first keeps his indoor job and the row searches a
        // cell for number 1.
        if (r.second) world.colonist(c, 18, 28);
        if (r.fur_father) give_father(r.nation, 8);
        // Must follow colony(), which clears the claims, and comes before the update and the
        // search.
        if (r.claimed) mem_fill(DATA_SEGMENT, COLONY_CLAIMS, 5, 25);
        call_selected_colony_update();
        // Cleared after the update, so the check at the end sees only what this one search
        // recorded about mining.
        ds_write8(COLONY_MINING_UNITS, 0);
        EXPECT_EQ(call_selected_colony_place_colonist_on_best_tile(r.colonist, r.job_argument),
                  r.result)
            << r.name;
        EXPECT_EQ(call_selected_colony_colonist_job(r.colonist), r.new_job) << r.name;
        EXPECT_EQ(static_cast<i16>(ds_read16(BEST_TILE_SCORE)), r.score) << r.name;
        EXPECT_EQ(static_cast<i16>(ds_read16(BEST_TILE_YIELD)), r.yield) << r.name;
        // Looks through the whole square for the colonist's number and keeps -1, -1 when no cell
        // holds it.
        i16 cell_x = -1, cell_y = -1;
        for (i16 y = 0; y < 5; ++y)
            for (i16 x = 0; x < 5; ++x)
                if (call_selected_colony_tile_worker(x, y) == r.colonist) cell_x = x, cell_y = y;
        EXPECT_EQ(cell_x, r.cell_x) << r.name;
        EXPECT_EQ(cell_y, r.cell_y) << r.name;
        EXPECT_EQ(ds_read8(COLONY_MINING_UNITS), r.mining) << r.name;
    }
}

// ---- completion, mines and fort fire --------------------------------------------------------

TEST_F(ColonyTurn, CompletionOfStorageAndCapitol) {
    // The rows build on each other in one colony: the warehouse makes the storage level 1, the
    // annex 2, and the next annex is refused because of that 2. Their order matters.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    const struct {
        const char *name;
        u8 code;
        u8 storage, capitol;
        bool bit16, bit30, changed;
        const char *section;
    } rows[] = {
        {"warehouse", 15, 1, 0, false, false, true, "BUILT"},
        {"annex", 16, 2, 0, false, false, true, "BUILT"},
        {"a third level is refused", 16, 2, 0, false, false, false, "NOMOREWAREHOUSE"},
        {"capitol", 30, 2, 1, false, true, true, "BUILT"},
        {"capitol annex sets no bit", 31, 2, 2, false, true, false, "BUILT"},
    };
    for (const auto &r : rows) {
        shown.clear();
        // Flag 0x80 is cleared before each row, so what is read afterwards comes from this
        // completion alone.
        selected_colony_set_byte(COLONY_REQUEST_FLAGS, 0);
        selected_colony_set_byte(COLONY_PRODUCTION_CODE, r.code);
        ds_write16(selected_colony_field(COLONY_HAMMERS), 80);
        // With the annex's building bit off, the refusal has to come from the storage level, not
        // from the building being there already.
        if (r.code == 16 && std::string(r.name) == "a third level is refused")
            call_selected_colony_set_building(16, 0);
        call_selected_colony_complete_production();
        EXPECT_EQ(selected_colony_byte(COLONY_STORAGE_LEVEL), r.storage) << r.name;
        EXPECT_EQ(selected_colony_byte(COLONY_CAPITOL_LEVEL), r.capitol) << r.name;
        EXPECT_EQ(call_current_colony_has_building(16) != 0, r.bit16) << r.name;
        EXPECT_EQ(call_current_colony_has_building(30) != 0, r.bit30) << r.name;
        EXPECT_EQ((selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x80) != 0, r.changed) << r.name;
        ASSERT_EQ(shown.size(), 1u) << r.name;
        EXPECT_EQ(shown[0].section, r.section) << r.name;
        // A finished building uses up the hammers; a refused one leaves all 80 in place.
        EXPECT_EQ(static_cast<i16>(ds_read16(selected_colony_field(COLONY_HAMMERS))),
                  std::string(r.section) == "BUILT" ? 0 : 80)
            << r.name;
    }
}

TEST_F(ColonyTurn, WagonTrainsAndAFullUnitTable) {
    // Two colonies set the limit in this test: with two wagon trains a third is refused, with one
    // there is room for another.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    colony(ENGLAND, 8, 6, "B");
    call_colony_select(c);
    // Unit projects lie 31 above the unit type, so this is type 12, the type checked on the unit
    // made at the end.
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, 12 + 31);
    ds_write16(selected_colony_field(COLONY_HAMMERS), 40);
    // The counts are one byte for each unit type, 19 types to a nation.
    const u16 wagons = NATION_UNIT_TYPE_COUNTS + 19 * ENGLAND + 12;
    ds_write8(wagons, 2);
    call_selected_colony_complete_production();
    EXPECT_EQ(sections(), std::vector<std::string>{"NOMOREWAGONS"});
    EXPECT_EQ(shown[0].number0, 2);
    EXPECT_EQ(game_header_unit_count(), 0);
    ds_write8(wagons, 1);
    // a full unit table: nothing made, counted, cleared or shown
    state.unit_table_full = true;
    shown.clear();
    call_selected_colony_complete_production();
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ds_read8(wagons), 1);
    EXPECT_EQ(static_cast<i16>(ds_read16(selected_colony_field(COLONY_HAMMERS))), 40);
    state.unit_table_full = false;
    // The project and its hammers survived the failed try, so the same call simply succeeds once a
    // unit can be made.
    call_selected_colony_complete_production();
    EXPECT_EQ(sections(), std::vector<std::string>{"BUILT"});
    EXPECT_EQ(ds_read8(wagons), 2);
    EXPECT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(unit_type(0), 12);
}

TEST_F(ColonyTurn, DepleteMines) {
    // From a colony at (5, 4) the worked cells (1, 1), (3, 1) and (3, 3) are map tiles (4, 3), (6,
    // 3) and (6, 5), the three that get a resource below.
    const i16 c = colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    world.colonist(c, 7, 28);
    world.colonist(c, 6, 28);
    world.colonist(c, 6, 28);
    work(0, 1, 1);
    work(1, 3, 1);
    work(2, 3, 3);
    state.resources[{4, 3}] = 12; // silver lode
    state.resources[{6, 3}] = 6;  // minerals
    state.resources[{6, 5}] = 13; // ore lode
    call_selected_colony_deplete_mines();
    // The entry for this tile is still 12; it reads 0 because depletion set the tile's flag.
    // Minerals on the next tile vanish altogether.
    EXPECT_EQ(d_resource(4, 3), 0) << "spent mine";
    EXPECT_EQ(d_resource(6, 3), -1);
    EXPECT_EQ(d_resource(6, 5), 13) << "an ore lode is never depleted";
    // Two mines ran out and each is told once, the silver mine first; the ore lode brings no
    // message.
    EXPECT_EQ(sections(), (std::vector<std::string>{"DEPLETION", "DEPLETION"}));
    EXPECT_EQ(shown[0].x, 4);
    EXPECT_EQ(shown[0].advisor, 3);
}

TEST_F(ColonyTurn, FortFire) {
    const i16 c = colony(ENGLAND, 3, 4, "Port");
    call_colony_select(c);
    fakes.take("unit_attack", 5);
    fakes.take("nation_adjective", 1, [](const std::vector<u16> &) -> u32 { return 1; });
    std::vector<i16> strengths;
    // Notes the strength the gun is made with and returns a real unit of type 23 on the colony's
    // tile, so the code under test gets a valid unit number.
    fakes.take("colony_gun_unit_create", 5, [&](const std::vector<u16> &a) -> u32 {
        strengths.push_back(static_cast<i16>(a[4]));
        return static_cast<u32>(world.unit(23, static_cast<u8>(a[3]), 3, 4));
    });
    fakes.take("colony_gun_unit_delete", 0);
    // The answer is 1 when there is nothing to fire on, and without a fort that holds whatever
    // ships are near.
    EXPECT_EQ(call_selected_colony_no_ships_to_fire_on(), 1) << "no fort";
    give_building(1);
    world.unit(11, ENGLAND, 3, 4);
    world.unit(11, ENGLAND, 3, 4);
    const i16 galleon = world.unit(15, FRANCE, 2, 4);
    // Relation byte 0x40 is peace here. Directions count clockwise from north as 0, so 5, 6 and 7
    // are the three tiles to the west: southwest, west and northwest.
    ds_write8(nation_field(ENGLAND, NATION_RELATION + FRANCE), 0x40);
    EXPECT_EQ(call_selected_colony_enemy_ship_in_direction(6), -1) << "a galleon at peace";
    const i16 privateer = world.unit(16, FRANCE, 2, 3);
    // Adds a bit to the privateer's seen-by byte. She is then found as a target although the
    // relation is still peace, where the galleon was not.
    unit_set_nation_seen_by(
        static_cast<u16>(privateer),
        static_cast<u8>(unit_nation_seen_by(static_cast<u16>(privateer)) | 0x10));
    EXPECT_EQ(call_selected_colony_enemy_ship_in_direction(7), privateer);
    // own ship first in the stack: the frigate below is not looked at
    world.unit(17, FRANCE, 2, 5);
    // Made after the frigate on the same tile, this ship stands ahead of her in the stack.
    world.unit(13, ENGLAND, 2, 5);
    EXPECT_EQ(call_selected_colony_enemy_ship_in_direction(5), -1);
    (void)galleon;
    boxes.answer(0);
    boxes.answer(0);
    call_selected_colony_fire_on_ships();
    // One shot for three ships in reach: the galleon is at peace and the frigate lies under an
    // English ship, so only the privateer is fired on.
    EXPECT_EQ(fakes.count("unit_attack"), 1u);
    EXPECT_EQ(strengths, std::vector<i16>{12});
    // The Fort stays in place, and the higher building decides both strength, 24 instead of 12,
    // and the name in the message.
    give_building(2);
    strengths.clear();
    call_selected_colony_fire_on_ships();
    EXPECT_EQ(strengths, std::vector<i16>{24});
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().section, "FORTFIRE");
    EXPECT_EQ(boxes.calls.back().strings[0], "Fortress");
    EXPECT_EQ(boxes.calls.back().strings[1], "Port");
    EXPECT_EQ(boxes.calls.back().strings[3], "Privateer");
}

TEST_F(ColonyTurn, EightDirectionsEightShots) {
    // An island of one tile, so each of the eight neighbours can hold a ship.
    map({":::::::", ":~~~~~:", ":~~p~~:", ":~~~~~:", ":::::::"});
    const i16 c = colony(ENGLAND, 3, 2, "Isle");
    call_colony_select(c);
    give_building(1);
    // Relation 0x20 lets the fort fire on the other power's frigates, where 0x40 in the test above
    // held it back from the galleon.
    ds_write8(nation_field(ENGLAND, NATION_RELATION + FRANCE), 0x20);
    // The direction tables hold signed bytes; without the cast to i8 a step of -1 would be read as
    // 255 and put the ship off the map.
    for (i16 d = 0; d < 8; ++d)
        world.unit(
            17, FRANCE,
            static_cast<i16>(3 + static_cast<i8>(ds_read8(static_cast<u16>(DIRECTION_DX + d)))),
            static_cast<i16>(2 + static_cast<i8>(ds_read8(static_cast<u16>(DIRECTION_DY + d)))));
    fakes.take("unit_attack", 5);
    fakes.take("nation_adjective", 1, [](const std::vector<u16> &) -> u32 { return 1; });
    fakes.take("colony_gun_unit_create", 5, [](const std::vector<u16> &) -> u32 { return 0; });
    fakes.take("colony_gun_unit_delete", 0);
    call_selected_colony_fire_on_ships();
    EXPECT_EQ(fakes.count("unit_attack"), 8u);
    // Each shot has a gun unit of its own, deleted again afterwards, so none is left behind.
    EXPECT_EQ(fakes.count("colony_gun_unit_delete"), 8u);
    // The first shot goes to (3, 1), the tile north of the colony at (3, 2), as direction 0 comes
    // first.
    EXPECT_EQ(fakes.calls_of("unit_attack")[0], "unit_attack 0 3 1 0 1");
}

// ---- the colony's turn -----------------------------------------------------------------------

TEST_F(ColonyTurn, CustomHouseSales) {
    // Selling starts at a stock of 100 and leaves 50: 100 furs give 50 x 3 = 150 gold, while 99
    // stay untouched.
    const struct {
        const char *name;
        i16 furs;
        bool independent;
        i16 left;
        i32 gold;
    } rows[] = {
        {"100 furs sell 50", 100, false, 50, 150},
        {"99 furs sell none", 99, false, 99, 0},
        {"untaxed after independence", 100, true, 50, 150},
    };
    for (const auto &r : rows) {
        // A new world for each row drops the earlier gold and flags. The names are written again
        // because the sale is told in words.
        world.reset();
        write_yields();
        write_names();
        call_buildings_init();
        map({"::::::::", ":pppppp:", ":pppppp:", ":pppppp:", ":pppppp:", "::::::::"});
        const i16 c = colony(ENGLAND, 3, 2, "Mart");
        call_colony_select(c);
        world.colonist(c, 18, 28);
        give_building(18);
        // The custom house sells goods marked for export, so furs are marked here.
        call_selected_colony_set_export(4, 1);
        selected_colony_set_stock(4, r.furs);
        selected_colony_set_stock(0, 10);
        nation_set_tax_rate(ENGLAND, 0);
        if (r.independent)
            game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | 1));
        run_turn(c);
        EXPECT_EQ(selected_colony_stock(4), r.left) << r.name;
        EXPECT_EQ(nation_gold_field(ENGLAND), r.gold) << r.name;
    }
}

TEST_F(ColonyTurn, LibertyShareMessages) {
    // The share is set directly through the record: P0 from before the update, P1 after.
    const i16 c = colony(ENGLAND, 5, 4, "Bell");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    // Runs one turn from a chosen share and returns the liberty messages with their percentage.
    // The flags say which thresholds count as passed before the turn; in them 0x04 stands for the
    // majority and 0x02 for unanimity.
    const auto share_turn = [&](i32 bells, i32 divisor, u8 f) {
        selected_colony_set_byte(COLONY_REQUEST_FLAGS, f);
        ds_write32(selected_colony_field(COLONY_LIBERTY_BELLS), static_cast<u32>(bells));
        selected_colony_set_liberty_divisor(divisor);
        // Refilled before each turn, so hunger does not disturb the colony, even with sixteen
        // people who eat 32 food a turn.
        selected_colony_set_stock(0, 150);
        run_turn(c);
        std::vector<std::string> s;
        // Keeps only sections that begin with one of the three prefixes; food or building messages
        // of the same turn would upset the exact comparison.
        for (const auto &m : shown)
            if (m.section.rfind("REBEL", 0) == 0 || m.section.rfind("TORY", 0) == 0 ||
                m.section.rfind("SONS", 0) == 0)
                s.push_back(m.section + " " + std::to_string(m.number0));
        return s;
    };
    // 6400 / 12800 is 50 % after the wear: a majority from below
    EXPECT_EQ(share_turn(6500, 13000, 0), std::vector<std::string>{"REBELMAJORITY 50"});
    // Reaching the majority also sets its flag in the record, which the turn uses to tell a new
    // crossing from an old one.
    EXPECT_EQ(selected_colony_byte(COLONY_REQUEST_FLAGS) & 0x04, 0x04);
    // the unanimous flag falls at 94 % or less
    EXPECT_EQ(share_turn(12300, 13000, 0x06), std::vector<std::string>{"TORYMINORITY 94"});
    // 12460 of 13000 is 95.8, cut to 95, one above the limit, so both flags stand and nothing is
    // told.
    EXPECT_EQ(share_turn(12460, 13000, 0x06), std::vector<std::string>{}) << "95: nothing";
    // 41 % to 34 %: sixteen colonists raise the divisor by 32 and lower the bells
    for (int i = 0; i < 15; ++i) world.colonist(c, 18, 28);
    EXPECT_EQ(share_turn(82, 200, 0), std::vector<std::string>{"SONSDOWN 34"});
}

TEST_F(ColonyTurn, GrowthWithAFullUnitTable) {
    const i16 c = colony(ENGLAND, 5, 4, "Grow");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    selected_colony_set_stock(0, 250);
    state.unit_table_full = true;
    run_turn(c);
    // At least 250, not exactly: the turn's own surplus may have been added.
    EXPECT_GE(selected_colony_stock(0), 250) << "the food is kept";
    for (const auto &s : sections()) EXPECT_NE(s, "NEWCOLONIST");
    state.unit_table_full = false;
    // The food kept from the failed turn is enough for the same growth to go through now.
    run_turn(c);
    EXPECT_LT(selected_colony_stock(0), 250);
    bool grew = false;
    for (const auto &s : sections()) grew = grew || s == "NEWCOLONIST";
    EXPECT_TRUE(grew);
    // The new colonist is made as a unit on the map, so the unit count shows him.
    EXPECT_EQ(game_header_unit_count(), 1);
}

// A teacher's lessons: an expert farmer teaches a free colonist his trade after 4 turns; a
// teacher without a specialty (28), or with a byte past the job table (29-255: a treasure's
// leftover worth in an older saved game, any byte in a damaged one), teaches as the free
// colonist's row says, nothing: the pupil keeps his 28 and no lesson is told.
TEST_F(ColonyTurn, ATeacherWithASpecialtyPastTheJobTableTeachesNothing) {
    const struct {
        u8 specialty;
        bool teaches;
        i16 x, y;
    } rows[] = {{0, true, 3, 2},   {28, false, 6, 2},  {29, false, 9, 2},
                {80, false, 3, 5}, {200, false, 6, 5}, {255, false, 9, 5}};
    // Each row founds a school of its own at another spot, and only that colony is given turns, so
    // earlier rows do not interfere.
    for (const auto &r : rows) {
        const std::string name = "specialty " + std::to_string(r.specialty);
        const i16 c = colony(ENGLAND, r.x, r.y, "School");
        call_colony_select(c);
        world.colonist(c, 18, r.specialty); // the teacher
        world.colonist(c, 13, 28);          // a free colonist at the carpenter's
        // Enough for the whole test: two people eat 4 a turn, 32 in eight turns.
        selected_colony_set_stock(0, 100);
        std::vector<shown_message> told;
        // Eight turns cover two lessons of four. run_turn drops the messages of the turn before,
        // so the training ones are gathered here after each turn.
        for (int turn = 0; turn < 8; ++turn) {
            run_turn(c);
            for (const auto &m : shown)
                if (m.section.rfind("TRAIN", 0) == 0) told.push_back(m);
        }
        call_colony_select(c);
        EXPECT_EQ(call_selected_colony_colonist_specialty(1), r.teaches ? r.specialty : 28) << name;
        std::vector<std::string> sections;
        // The failed lesson fills no second string, which is why the expected text ends in a
        // space.
        for (const auto &m : told) sections.push_back(m.section + " " + m.string1);
        // The second lesson, at turn 8, finds no free colonist left.
        const std::vector<std::string> expected =
            r.teaches ? std::vector<std::string>{"TRAINPROFESSION Farmer", "TRAINFAIL "}
                      : std::vector<std::string>{};
        EXPECT_EQ(sections, expected) << name;
    }
}

TEST_F(ColonyTurn, StarvationDeletesTheColony) {
    // All the land is arctic, which yields no food, so with an empty stock the only colonist
    // starves in the first turn.
    map({"::::::", ":aaaa:", ":aaaa:", ":aaaa:", "::::::"});
    const i16 c = colony(ENGLAND, 2, 2, "Frost");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    selected_colony_set_stock(0, 0);
    run_turn(c);
    EXPECT_EQ(game_header_colony_count(), 0);
    EXPECT_EQ(sections(), std::vector<std::string>{"VANISH"});
    // The message offers no visit, since the colony is already gone, and the colony screen must
    // not open either.
    EXPECT_EQ(shown[0].offer, 0);
    EXPECT_EQ(fakes.count("colony_screen_run"), 0u);
}

TEST_F(ColonyTurn, NoStarvationBefore1520AtEasyLevels) {
    map({"::::::", ":aaaa:", ":aaaa:", ":aaaa:", "::::::"});
    const i16 c = colony(ENGLAND, 2, 2, "Frost");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    // The land, colonist and lack of food are those of the test above; the lower difficulty turns
    // the loss of the colony into a warning.
    game_header_set_difficulty(1);
    run_turn(c);
    EXPECT_EQ(game_header_colony_count(), 1);
    EXPECT_EQ(sections(), std::vector<std::string>{"FOOD1"});
}

TEST_F(ColonyTurn, GoToColonySuppressesLaterOffers) {
    map({"::::::", ":aaaa:", ":aaaa:", ":aaaa:", "::::::"});
    const i16 c = colony(ENGLAND, 2, 2, "Frost");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    world.colonist(c, 18, 28);
    game_header_set_difficulty(1);
    selected_colony_set_stock(5, 0);
    ds_write16(static_cast<u16>(COLONY_PRODUCTION + 2 * KIND_HAMMERS), 0);
    // Reply 2 to the first message asks to go to the colony. Later messages must then come with
    // offer 0, and the screen opens once, not once for each message.
    answers = {2};
    run_turn(c);
    ASSERT_GE(shown.size(), 1u);
    EXPECT_EQ(shown[0].offer, 1);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].offer, 0) << shown[i].section;
    EXPECT_EQ(fakes.count("colony_screen_run"), 1u);
}

TEST_F(ColonyTurn, ComputerSurplus) {
    // The market's own record of the sale, so that its counters are seen as the trials see them.
    fakes.forget("european_market_record_sale");
    fakes.forget("european_nation_select");
    const i16 c = colony(FRANCE, 5, 4, "Nouvelle");
    call_colony_select(c);
    world.colonist(c, 18, 28);
    // Of the 120 muskets above 100, two lots of fifty go to the nation's spare muskets, which are
    // counted in fifties, and 20 are left to sell.
    selected_colony_set_stock(15, 100 + 120);
    // 130 horses are three started fifties, so they can breed 2 x 3 = 6; with the 30 above 100
    // that makes the 36 expected below, counted singly.
    selected_colony_set_stock(8, 100 + 30);
    selected_colony_set_stock(0, 10);
    // Price byte for good 15, with 16 goods to a nation. It differs from the market's 3 on purpose
    // of telling the sums apart: 20 x 2 = 40 gold, against 20 x 3 less 10 % = 54 in the market's
    // record.
    ds_write8(static_cast<u16>(SELL_PRICES + 16 * FRANCE + 15), 2);
    nation_set_tax_rate(FRANCE, 10);
    run_turn(c);
    EXPECT_EQ(ds_read8(nation_field(FRANCE, NATION_AI_SPARE_MUSKETS)), 2);
    // a computer colony adds production less demand: the 6 horses it could breed, room or not
    EXPECT_EQ(ds_read16(nation_field(FRANCE, NATION_AI_SPARE_HORSES)), 36);
    // The 20 muskets left over the fifties are sold once: the market counts the amount and its
    // proceeds at the market's price (3) less the tax; the gold is the sell-price byte's, untaxed.
    const struct {
        const char *counter;
        i32 value, expected;
    } counters[] = {
        {"quantity of muskets", nation_goods_traded(FRANCE, 15), 20},
        {"total quantity of muskets", nation_goods_traded_total(FRANCE, 15), 20},
        {"money of muskets", nation_goods_money(FRANCE, 15), 20 * 3 * 90 / 100},
        {"quantity of horses (none sold)", nation_goods_traded(FRANCE, 8), 0},
        {"money of horses", nation_goods_money(FRANCE, 8), 0},
    };
    for (const auto &r : counters) EXPECT_EQ(r.value, r.expected) << r.counter;
    EXPECT_EQ(nation_gold_field(FRANCE), 40);
}

// A golden run: a colony of five for 20 turns, its stocks, bells, hammers and the messages.
// A power's turn gives each colony's turn its frame below the stack pointer: the turn's text
// buffer (BP-94) and the out-words of the production (BP-12, BP-110) never land in the stack
// above it, whatever BP the caller left (0 as the start-up leaves it, or a frame of its own).
TEST_F(ColonyTurn, APowersTurnRunsEachColonyTurnInAFrameBelowTheStack) {
    // The other steps of a power's turn are replaced, so that the colony's turn is what remains to
    // use the stack.
    for (const char *name :
         {"turn_indicator_fill", "nation_count_specialties", "nation_europe_turn",
          "nation_advance_voyages", "nation_gather_statistics", "nation_update_rebel_sentiment",
          "unit_reveal_surroundings"})
        fakes.take(name, 1);
    fakes.take("europe_screen_run", 2);
    const i16 c = colony(ENGLAND, 6, 3, "Framed");
    call_colony_select(c);
    world.colonist(c, 0, 28);
    work(0, 1, 2);
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, 6); // Docks: the production's out-words
    game_header_set_current_nation(ENGLAND);
    game_header_set_turn(1);
    const struct {
        const char *name;
        u16 bp;
    } rows[] = {
        {"BP 0, as the start-up leaves it", 0},
        {"BP of a caller's frame above the stack", STACK_TOP + 0x80},
        {"BP at the stack top", STACK_TOP},
    };
    // The value depends on the address, so bytes that are cleared, filled or copied from a
    // neighbour would show as changed.
    const auto pattern = [](u32 at) { return static_cast<u8>(at * 7 + 0x5A); };
    for (const auto &r : rows) {
        // The counter is 32 bits wide because the range ends at 0xFFFF; a 16-bit one would wrap to
        // 0 and the loop would not end.
        for (u32 at = STACK_TOP; at <= 0xFFFF; ++at) ds_write8(static_cast<u16>(at), pattern(at));
        cpu.SP = STACK_TOP;
        cpu.BP = r.bp;
        call_colony_select(c);
        // Food before the turn. It must have grown afterwards, or the check of the stack could
        // pass merely because no colony turn was run.
        const i16 food = selected_colony_stock(0);
        shown.clear();
        call_nation_process_turn();
        EXPECT_EQ(cpu.SP, STACK_TOP) << r.name;
        EXPECT_EQ(cpu.BP, r.bp) << r.name;
        call_colony_select(c);
        EXPECT_GT(selected_colony_stock(0), food) << r.name << ": the colony had its turn";
        u32 changed = 0, first = 0;
        // Runs downwards, so first ends up as the lowest changed address.
        for (u32 at = 0xFFFF; at >= STACK_TOP; --at)
            if (ds_read8(static_cast<u16>(at)) != pattern(at)) {
                ++changed;
                first = at;
            }
        EXPECT_EQ(changed, 0u) << r.name << ": the stack above SP changed from DS:" << std::hex
                               << first;
    }
}

TEST_F(ColonyTurn, GoldenTwentyTurns) {
    const i16 c = colony(ENGLAND, 6, 3, "Golden");
    call_colony_select(c);
    // The order of these calls gives the colonists their numbers, 0 to 4, which the placing below
    // uses: both farmers and the lumberjack go out, the carpenter and the statesman stay inside.
    world.colonist(c, 0, 0);   // expert farmer
    world.colonist(c, 5, 28);  // lumberjack
    world.colonist(c, 13, 28); // carpenter
    world.colonist(c, 17, 28); // statesman
    world.colonist(c, 0, 28);  // farmer
    work(0, 1, 2);
    // From the colony at (6, 3), cell (2, 1) is the forest at (6, 2), which supplies the
    // carpenter's lumber.
    work(1, 2, 1);
    work(4, 1, 1);
    // Sets the Docks' price in hammers, as their completion is part of the recorded run.
    ds_write16(static_cast<u16>(building_type_record_at(6) + BUILDING_HAMMERS), 52);
    selected_colony_set_byte(COLONY_PRODUCTION_CODE, 6);
    std::ostringstream out;
    for (int turn = 1; turn <= 20; ++turn) {
        run_turn(c);
        // Selected again after the turn, so the figures written below are read from this colony.
        call_colony_select(c);
        out << "turn " << turn << ": food " << selected_colony_stock(0) << " lumber "
            << selected_colony_stock(5) << " hammers "
            << static_cast<i16>(ds_read16(selected_colony_field(COLONY_HAMMERS))) << " bells "
            << static_cast<i32>(ds_read32(selected_colony_field(COLONY_LIBERTY_BELLS))) << "/"
            << selected_colony_liberty_divisor() << " pop " << selected_colony_population();
        // The turn's messages follow on the same line, so a difference from the golden file shows
        // figures and messages of one turn together.
        for (const auto &m : shown)
            out << " [" << m.section << " " << m.string0 << "|" << m.string1 << "|" << m.number0
                << "]";
        out << "\n";
    }
    // The path starts from the source directory fixed at build time, so the test finds the file
    // from any working directory.
    const std::string golden =
        std::string(KESTU_TEST_SOURCE_DIR) + "/tests/unit/colony_turn_golden.txt";
    // With this variable set, the run writes its own result as the new golden file and then
    // compares against it, so such a run proves nothing. The temporary stream is closed at the end
    // of the statement, before the file is read back.
    if (std::getenv("KESTU_UPDATE_GOLDEN")) std::ofstream(golden) << out.str();
    // A missing file reads as empty text, so the comparison fails instead of passing unnoticed.
    std::ifstream in(golden);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(out.str(), expected.str());
}

} // namespace
