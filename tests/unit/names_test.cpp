// The names tables on the emulated machine: the built-in NAMES.TXT, LABELS.TXT and PEDIA.TXT
// loaded into a fresh data segment and every table checked against rows of expected values
// (each number the game documents names where it comes from; the others are docs/rules.md's
// choices), small hand-made files for the loader's edge cases and its bounds, and
// buildings_init.
#include "exe_load.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_names.h"
#include "glue_text_file.h"
#include "names.h"
#include "nation_record.h"
#include "reader_fixture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns an empty string for an unknown name. The length is passed on, so the result does not
// depend on a terminating NUL in the embedded data.
std::string builtin(const char *name) {
    const embedded_file *file = game_text_builtin(name);
    return file ? std::string(file->data, file->length) : std::string();
}

// Replaces the whole line `from` of a text (it must stand there once) by `to`.
std::string replace_line(std::string text, const std::string &from, const std::string &to) {
    // The newlines on both sides force a whole-line match, spacing included, so the text's very
    // first line, or a last one without a newline, is not found. `from` may itself hold a newline
    // and span two lines. If it is missing the test fails, but the text comes back unchanged and
    // the caller goes on.
    const size_t at = text.find("\n" + from + "\n");
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at + 1, from.size(), to);
    return text;
}

class Names : public reader_test::reader_pc {
  protected:
    void SetUp() override {
        reader_pc::SetUp();
        // Puts the loader's initial data, among it the section names, into the data segment. It
        // must follow the base SetUp and precede any load. The setter test works on this state
        // alone, without loading the texts.
        names_write_initial();
    }
    // The three files the loader reads, in the game folder.
    void write_texts(const std::string &names, const std::string &labels,
                     const std::string &pedia) const {
        // The loader takes its input from these three files, so a test changes a text by passing
        // an edited copy. Tests that loop over cases write all three again before each load.
        write_file("NAMES.TXT", names);
        write_file("LABELS.TXT", labels);
        write_file("PEDIA.TXT", pedia);
    }
    void load_builtin() const {
        write_texts(builtin("NAMES.TXT"), builtin("LABELS.TXT"), builtin("PEDIA.TXT"));
        // The load goes through the emulated machine's calling convention, which is why the stack
        // pointer can be checked afterwards.
        call_names_load();
    }
    // String-table entry n.
    static std::string entry(u16 n) { return far_text(call_string_table_entry_far(n)); }
    // The string-table entry whose index is the word at DS:at.
    static std::string word(u16 at) { return entry(ds_read16(at)); }
};

// ---- Loading the built-in texts -----------------------------------------------------------------

// The built-in texts load into a fresh data segment: every table against its expected rows.
// Rows marked with a source hold numbers or words that the game gives; the others are the
// choices docs/rules.md records.
TEST_F(Names, BuiltInTextsFillEveryTable) {
    load_builtin();
    EXPECT_TRUE(text_doubles.errors.empty());
    EXPECT_EQ(ds_read16(TEXT_FILE_OPEN), 0) << "the concept file is closed";
    // The call must leave the emulated stack as it found it. A leftover word here would shift the
    // frames of the code that calls the loader.
    EXPECT_EQ(cpu.SP, reader_test::STACK_TOP);
    // Printed for whoever edits the texts, not checked: it shows how much room is left before the
    // loader refuses to start.
    std::printf("string table: %u strings, %u of %u bytes free\n", ds_read16(STRING_TABLE_COUNT),
                ds_read32(STRING_TABLE_ARENA + 14), NAMES_STRING_TABLE_SIZE);

    // Simple word tables: {table, expected entries}.
    struct words_row {
        const char *name;
        u16 table;
        std::vector<const char *> entries;
    } word_tables[] = {
        {"SEASONS", NAMES_SEASONS, {"Spring", "Autumn"}},
        {"OTHER_NAMES",
         NAMES_OTHER,
         {"Forest", "River", "Major River", "Minor River", "Unexplored"}},
        {"COUNTRY", NAMES_COUNTRY, {"England", "France", "Spain", "Netherlands"}},
        {"NATIONALITY", NAMES_NATIONALITY, {"English", "French", "Spanish", "Dutch"}},
        {"NATIONABBREV", NAMES_NATION_ABBREVIATIONS, {"Eng.", "Fra.", "Spa.", "Ned."}},
        {"HOMEPORT", NAMES_HOME_PORT, {"London", "La Rochelle", "Seville", "Amsterdam"}},
        {"MISSION", NAMES_MISSION, {"Chapel of", "Sainte-Croix de", "San Miguel de", "Kerk van"}},
        {"DIFFICULTY",
         NAMES_DIFFICULTY,
         {"Discoverer", "Explorer", "Conquistador", "Governor", "Viceroy"}},
        {"ACTIONS",
         NAMES_VILLAGE_ACTIONS,
         {"Offer to Trade", "Ride In Uninvited", "Found a Mission", "Denounce the %Fs Mission",
          "Live With the Tribe", "Seek the Chief", "Incite Tribe", "Demand Tribute",
          "Attack Village", "Never Mind"}},
        {"VALUES", NAMES_VALUES, {"poor", "fair", "good", "superb"}},
        {"ATTITUDE", NAMES_ATTITUDES, {"Calm", "Wary", "Tense", "Irate", "War"}},
        {"ATTITUDINAL",
         NAMES_ATTITUDE_ADVERBS,
         {"calmly", "warily", "tensely", "angrily", "furiously"}},
        {"FOUNDING",
         NAMES_FATHER_FIELDS,
         {"Trade", "Exploration", "Military", "Political", "Religious", "Independence"}},
        {"ORDERS names",
         NAMES_ORDER_NAMES,
         {"No Orders", "Sentry", "Trade Route", "Go To", "In Village", "Fortify", "Fortified",
          "Found Colony", "Clear/Plow", "Build Road", "No Orders", "No Orders", "No Orders"}},
        {"CARGO names", NAMES_GOODS, {"Food",    "Sugar",   "Tobacco", "Cotton",        "Furs",
                                      "Lumber",  "Ore",     "Silver",  "Horses",        "Rum",
                                      "Cigars",  "Cloth",   "Coats",   "Trade Goods",   "Tools",
                                      "Muskets", "Hammers", "Crosses", "Liberty Bells", "Flags"}},
        {"INFO", NAMES_LABELS_INFO, {"Moves:", "At:", "With:", "Has:"}},
        {"ROUTE",
         NAMES_LABELS_ROUTE,
         {"TRADE ROUTE PLAN", "Name:", "Type:", "Sea", "Land", "Stop", "Unload", "Load",
          "(Remove Stop)"}},
        {"CMISC", NAMES_LABELS_CMISC, {"Population", "Units Here", "In Port"}},
        {"CTITLE",
         NAMES_LABELS_CTITLE,
         {"COLONY", "Gold:", "BUY", "CHANGE", "Choose What to Build", "(Nothing Made)", "(More)",
          "Choose a Destination", "Choose a Trade for", "Tax:"}},
        {"CMESSAGE",
         NAMES_LABELS_CMESSAGE,
         {"bought for", "sold for", "moved to", ". Price:", "No room for", "Nothing to carry",
          "Not enough", "to fill the hold!", "too costly!", "No", "in the hold!",
          "Nothing to move!", "at", "Buying", "Selling", "Loading", "Unloading",
          "% Tax:", ". Net:"}},
        {"EUROLABEL", NAMES_LABELS_EUROLABEL, {"RECRUIT", "BUY", "TRAIN"}},
        {"MISCELLANEOUS",
         NAMES_CONCEPTS,
         {"Dismiss", "Fortify", "Plowing", "Roads", "Sentry", "Trade Route", "Veterans", "Prices",
          "Taxes", "Liberty Bells", "Crosses", "Hammers"}},
    };
    // Entry i is the word at table + 2 * i, so the third season-like word of a table sits at +4.
    // The order of the rows in the text file is therefore part of the data: moving a line gives
    // another index that name.
    for (const words_row &t : word_tables) {
        SCOPED_TRACE(t.name);
        for (size_t i = 0; i < t.entries.size(); ++i)
            EXPECT_EQ(word(static_cast<u16>(t.table + 2 * i)), t.entries[i]) << "entry " << i;
    }
    EXPECT_EQ(ds_read16(NAMES_CONCEPT_COUNT), 12) << "the encyclopaedia's twelve concepts";

    // Bytes beside the names: resource worth (map generation), nation and tribe colours.
    // The hills' ore deposit (13) has a name but no worth byte: DS:97BFh stays 0.
    const u8 resource_worth[14] = {6, 3, 4, 6, 6, 7, 4, 5, 6, 6, 6, 6, 12, 0}; // map generation
    const char *const resources[14] = {
        "Spent Mine", "Oasis",  "Wheat", "Rich Cotton", "Rich Tobacco", "Rich Sugar",  "Minerals",
        "Fishery",    "Beaver", "Game",  "Tall Timber", "Tall Timber",  "Silver Lode", "Ore Lode"};
    // Name indices are words and worths are bytes, so the two tables advance by 2 and by 1 for the
    // same resource. Both rows named Tall Timber are kept, because the resource number selects the
    // row.
    for (u16 r = 0; r < 14; ++r) {
        EXPECT_EQ(word(static_cast<u16>(NAMES_RESOURCES + 2 * r)), resources[r]) << r;
        EXPECT_EQ(ds_read8(static_cast<u16>(NAMES_RESOURCE_WORTH + r)), resource_worth[r]) << r;
    }
    const u8 nation_colours[4] = {12, 9, 14, 13}; // the saved game's colour reset
    const u8 tribe_colours[8] = {47, 11, 15, 47, 11, 15, 8, 175};
    for (u16 n = 0; n < 4; ++n)
        EXPECT_EQ(ds_read8(static_cast<u16>(NAMES_NATION_COLOURS + n)), nation_colours[n]);
    for (u16 t = 0; t < 8; ++t)
        EXPECT_EQ(ds_read8(static_cast<u16>(NAMES_TRIBE_COLOURS + t)), tribe_colours[t]);

    // Rows of several words: tribes {tribe, people, treasure}, levels {level, one, several}.
    const char *const tribes[8][3] = {
        {"Incas", "Inca", "Gold Idols"},          {"Aztecs", "Aztec", "Jade Masks"},
        {"Arawaks", "Arawak", "Shell Beads"},     {"Iroquois", "Iroquois", "Wampum Belts"},
        {"Cherokee", "Cherokee", "River Pearls"}, {"Apache", "Apache", "Turquoise"},
        {"Sioux", "Sioux", "Bison Robes"},        {"Tupi", "Tupi", "Featherwork"}};
    // A tribe's row begins with three index words at +0, +2 and +4. The stride is
    // NAMES_TRIBE_SIZE, so the row may be longer than these three words.
    for (u16 t = 0; t < 8; ++t)
        for (u16 f = 0; f < 3; ++f)
            EXPECT_EQ(word(static_cast<u16>(NAMES_TRIBES + NAMES_TRIBE_SIZE * t + 2 * f)),
                      tribes[t][f]);
    const char *const levels[5][3] = {{"Nomadic", "Camp", "camps"},
                                      {"Agrarian", "Village", "villages"},
                                      {"Advanced", "City", "cities"},
                                      {"Civilized", "City", "cities"},
                                      {"Capital", "Capital", "capitals"}};
    // Advanced and Civilized share the words City and cities. The level number tells them apart,
    // so code must not recognise a level by its settlement word.
    for (u16 l = 0; l < 5; ++l)
        for (u16 f = 0; f < 3; ++f)
            EXPECT_EQ(
                word(static_cast<u16>(NAMES_VILLAGE_LEVELS + NAMES_VILLAGE_LEVEL_SIZE * l + 2 * f)),
                levels[l][f]);

    // Emigrant classes {name, passage price}.
    const struct {
        const char *name;
        u16 price;
    } classes[8] = {{"Vagrants", 300},   {"Farmhands", 500}, {"Labourers", 600},
                    {"Tradesfolk", 800}, {"Artisans", 1000}, {"Clergy", 1100},
                    {"Merchants", 1300}, {"Gentry", 1600}};
    for (u16 c = 0; c < 8; ++c) {
        // The row mixes kinds: the first word is a string index, the second the passage price
        // itself, not an index.
        const u16 row = static_cast<u16>(NAMES_EMIGRANT_CLASSES + NAMES_EMIGRANT_CLASS_SIZE * c);
        EXPECT_EQ(word(row), classes[c].name);
        EXPECT_EQ(ds_read16(static_cast<u16>(row + 2)), classes[c].price);
    }

    // The player records' texts and the leaders' leanings; the arrival points (SCENARIO's
    // first line only).
    const struct {
        const char *leader, *land;
        // Signed on purpose. The table holds bytes, and -1 is stored as FFh, so the comparison
        // below casts to i8 before it compares.
        i8 leanings[3];
        u8 x, y;
    } powers[4] = {{"Aldous Wrenfield", "New Harrowmark", {-1, 1, 1}, 55, 20},
                   {"Lucien Marchetaut", "Terre d'Aurore", {-1, -1, 1}, 55, 14},
                   {"Ines de Valderroca", "Tierra de Alba", {1, 1, -1}, 55, 44},
                   {"Pieter van Holsmeer", "Nieuw Veenland", {1, -1, 1}, 55, 28}};
    for (u16 n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        // The leader's name is at the start of the record and the land's name at +24, both as
        // text. The leanings are kept elsewhere, three bytes a nation, so the Dutch row starts at
        // NAMES_LEADER_LEANINGS + 9.
        const u16 record = static_cast<u16>(PLAYER_RECORDS + PLAYER_RECORD_SIZE * n);
        EXPECT_EQ(text(record), powers[n].leader);
        EXPECT_EQ(text(static_cast<u16>(record + 24)), powers[n].land);
        for (u16 k = 0; k < 3; ++k)
            EXPECT_EQ(
                static_cast<i8>(ds_read8(static_cast<u16>(NAMES_LEADER_LEANINGS + 3 * n + k))),
                powers[n].leanings[k]);
        EXPECT_EQ(nation_arrival_x(n), powers[n].x);
        EXPECT_EQ(nation_arrival_y(n), powers[n].y);
    }

    // Terrain types: {name, moves, defence, work, worth, nine yields, best cash value}. Worth:
    // the map generation's column; hills defence 4: combat. Types 16-23 are 8-15 byte for byte.
    const struct {
        const char *name;
        // The fifth number in a row is the best cash value, at +6 in the record, and the nine
        // yields follow it: food, sugar, tobacco, cotton, furs, lumber, ore, silver, fish. The
        // text file leaves the cash value out because the loader works it out. Food does not count
        // towards it: Plains has food 5 and a highest food price of 3, yet its value is 10, from
        // cotton 2 x 5.
        u8 bytes[14];
    } terrain[29] = {
        {"Tundra", {1, 0, 3, 2, 12, 3, 0, 0, 0, 0, 0, 2, 0, 0}},
        {"Desert", {1, 0, 3, 2, 12, 2, 0, 0, 1, 0, 0, 2, 0, 0}},
        {"Plains", {1, 0, 3, 4, 10, 5, 0, 0, 2, 0, 0, 0, 0, 0}},
        {"Prairie", {1, 0, 3, 4, 15, 3, 0, 0, 3, 0, 0, 0, 0, 0}},
        {"Grassland", {1, 0, 3, 4, 15, 3, 0, 3, 0, 0, 0, 0, 0, 0}},
        {"Savannah", {1, 0, 3, 4, 21, 4, 3, 0, 0, 0, 0, 0, 0, 0}},
        {"Marsh", {2, 1, 5, 2, 12, 3, 0, 2, 0, 0, 0, 2, 0, 0}},
        {"Swamp", {2, 1, 6, 2, 14, 3, 2, 0, 0, 0, 0, 2, 0, 0}},
        {"Boreal", {2, 2, 4, 3, 18, 2, 0, 0, 0, 3, 4, 1, 0, 0}},
        {"Scrub", {2, 1, 4, 1, 12, 2, 0, 0, 1, 2, 2, 1, 0, 0}},
        {"Mixed", {2, 2, 4, 3, 18, 3, 0, 0, 0, 3, 6, 0, 0, 0}},
        {"Broadleaf", {2, 2, 4, 3, 12, 2, 0, 0, 0, 2, 4, 0, 0, 0}},
        {"Conifer", {2, 2, 5, 3, 12, 2, 0, 0, 0, 2, 6, 0, 0, 0}},
        {"Tropical", {2, 2, 5, 3, 12, 3, 1, 0, 0, 2, 4, 0, 0, 0}},
        {"Wetland", {3, 2, 6, 1, 12, 1, 0, 0, 0, 2, 4, 1, 0, 0}},
        {"Rain", {3, 3, 6, 1, 12, 2, 1, 0, 0, 2, 4, 1, 0, 0}},
        {"Boreal", {2, 2, 4, 3, 18, 2, 0, 0, 0, 3, 4, 1, 0, 0}},
        {"Scrub", {2, 1, 4, 1, 12, 2, 0, 0, 1, 2, 2, 1, 0, 0}},
        {"Mixed", {2, 2, 4, 3, 18, 3, 0, 0, 0, 3, 6, 0, 0, 0}},
        {"Broadleaf", {2, 2, 4, 3, 12, 2, 0, 0, 0, 2, 4, 0, 0, 0}},
        {"Conifer", {2, 2, 5, 3, 12, 2, 0, 0, 0, 2, 6, 0, 0, 0}},
        {"Tropical", {2, 2, 5, 3, 12, 3, 1, 0, 0, 2, 4, 0, 0, 0}},
        {"Wetland", {3, 2, 6, 1, 12, 1, 0, 0, 0, 2, 4, 1, 0, 0}},
        {"Rain", {3, 3, 6, 1, 12, 2, 1, 0, 0, 2, 4, 1, 0, 0}},
        {"Arctic", {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"Ocean", {1, 0, 0, 3, 12, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
        {"Sea Lane", {1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        {"Mountains", {3, 6, 6, 2, 24, 0, 0, 0, 0, 0, 0, 4, 1, 0}},
        {"Hills", {2, 4, 4, 2, 24, 2, 0, 0, 0, 0, 0, 4, 0, 0}},
    };
    // The record opens with the two-byte name index, so number i of a row lies at +2 + i and the
    // last one at +15. The type number is traced as well, because the forested types carry the
    // same names twice.
    for (u16 t = 0; t < TERRAIN_TYPES; ++t) {
        SCOPED_TRACE(terrain[t].name);
        SCOPED_TRACE(t);
        EXPECT_EQ(entry(terrain_type_name(t)), terrain[t].name);
        for (u16 i = 0; i < 14; ++i)
            EXPECT_EQ(ds_read8(static_cast<u16>(terrain_type_record_at(t) + 2 + i)),
                      terrain[t].bytes[i])
                << "byte +" << 2 + i;
    }

    // The market table, as the game gives it.
    const i8 market[16][9] = {{1, 3, 1, 6, 7, 3, 2, -1, 0},     {4, 7, 3, 7, 1, 4, 6, -8, 1},
                              {3, 5, 2, 5, 1, 4, 8, -10, 1},    {2, 5, 2, 5, 1, 4, 6, -11, 1},
                              {4, 6, 2, 6, 1, 4, 20, -13, 1},   {2, 2, 2, 2, 4, 3, 2, 0, 0},
                              {3, 6, 2, 6, 2, 2, 4, -7, 0},     {20, 20, 2, 20, 0, 8, 1, -8, 2},
                              {2, 3, 2, 11, 0, 3, 2, -3, 0},    {11, 13, 1, 20, 0, 4, 4, -12, 1},
                              {11, 13, 1, 20, 0, 4, 4, -11, 1}, {11, 13, 1, 20, 0, 4, 4, -13, 1},
                              {11, 13, 1, 20, 0, 4, 4, -11, 1}, {2, 3, 2, 12, 0, 2, 3, 4, 0},
                              {2, 2, 2, 9, 0, 2, 2, 5, 0},      {3, 3, 2, 20, 0, 2, 2, 6, 0}};
    // Column 0 is the lowest and column 1 the highest starting price. Column 1 also feeds the
    // terrain's best cash value, so changing a price here can change rows of the terrain table.
    // The values are compared signed, since one column is negative for many goods.
    for (u16 g = 0; g < GOODS_TRADED; ++g)
        for (u16 i = 0; i < GOODS_MARKET_ROW_SIZE; ++i)
            EXPECT_EQ(goods_market_value(g, i), market[g][i]) << "good " << g << " column " << i;

    // Jobs {worker, experts, learning, price}: the trained trades and their prices (Europe's
    // training), learning 4 for teachers, free colonists and rows 25-27.
    const struct {
        const char *worker, *experts;
        u8 learning;
        // -1 marks a trade that is not for sale. The type must be signed and wider than a byte, as
        // the real prices go up to 2000.
        i16 price;
    } jobs[JOBS] = {
        {"Farmer", "Expert Farmers", 1, 1100},
        {"Sugar Planter", "Master Sugar Planters", 1, -1},
        {"Tobacco Planter", "Master Tobacco Planters", 1, -1},
        {"Cotton Planter", "Master Cotton Planters", 1, -1},
        {"Fur Trapper", "Expert Fur Trappers", 1, -1},
        {"Lumberjack", "Expert Lumberjacks", 1, 700},
        {"Ore Miner", "Expert Ore Miners", 1, 600},
        {"Silver Miner", "Expert Silver Miners", 2, 900},
        {"Fisherman", "Expert Fishermen", 1, 1000},
        {"Distiller", "Master Distillers", 2, 1100},
        {"Tobacconist", "Master Tobacconists", 2, 1200},
        {"Weaver", "Master Weavers", 2, 1300},
        {"Fur Trader", "Master Fur Traders", 2, 950},
        {"Carpenter", "Master Carpenters", 2, 1000},
        {"Blacksmith", "Master Blacksmiths", 2, 1050},
        {"Gunsmith", "Master Gunsmiths", 2, 850},
        {"Preacher", "Firebrand Preachers", 3, 1500},
        {"Statesman", "Elder Statesmen", 3, 1900},
        {"Teacher", "Teachers", 4, -1},
        {"Free Colonist", "Free Colonists", 4, -1},
        {"Pioneer", "Hardy Pioneers", 1, 1200},
        {"Soldier", "Veteran Soldiers", 2, 2000},
        {"Scout", "Seasoned Scouts", 2, -1},
        {"Dragoon", "Veteran Dragoons", 2, -1},
        {"Missionary", "Jesuit Missionaries", 3, 1400},
        {"Indentured Servant", "Indentured Servants", 4, -1},
        {"Convict", "Convicts", 4, -1},
        {"Native Convert", "Native Converts", 4, -1},
    };
    // The two names are separate string indices, because the plural is not formed from the
    // worker's name: Preacher goes with Firebrand Preachers. job_zero is a field that stays 0 for
    // all the jobs.
    for (u16 j = 0; j < JOBS; ++j) {
        SCOPED_TRACE(jobs[j].worker);
        EXPECT_EQ(entry(job_worker_name(j)), jobs[j].worker);
        EXPECT_EQ(entry(job_experts_name(j)), jobs[j].experts);
        EXPECT_EQ(job_learning(j), jobs[j].learning);
        EXPECT_EQ(job_zero(j), 0);
        EXPECT_EQ(job_price(j), jobs[j].price);
    }

    // Unit types {name, icon, moves in thirds, combat, attack, holds, room, class, tools, guns,
    // hull, uses}. Given: ship defences 2, 6, 10 (combat); Soldiers attack 2 and Artillery 7;
    // Artillery class 6 and tools 4, Wagon Train class 1 (production costs); bit 0 of the uses
    // for the three warships; bit 6 for the settlers, preferring Scouts over Pioneers over
    // Colonists.
    const struct {
        const char *name;
        // Eleven numbers a row, in the order of unit_fields. Moves are stored times 3, so the
        // file's 1 becomes 3 and the Galleon's 18 stands for 6. The file gives attack before
        // combat: the Colonists' line reads 0, 1 there, while the row here has combat 1 and then
        // attack 0. The uses come from binary digits, 01000000 being 40h.
        u8 bytes[12];
    } units[UNIT_TYPES_NAMED] = {
        {"Colonists", {101, 3, 1, 0, 0, 1, 1, 0, 0, 0, 0x40}},
        {"Soldiers", {60, 3, 2, 2, 0, 1, 2, 0, 1, 0, 0x9C}},
        {"Pioneers", {59, 3, 1, 0, 0, 1, 2, 0, 0, 0, 0x40}},
        {"Missionaries", {62, 3, 1, 0, 0, 1, 1, 0, 0, 0, 0x00}},
        {"Dragoons", {73, 12, 3, 3, 0, 1, 3, 0, 1, 0, 0x9C}},
        {"Scouts", {61, 12, 1, 1, 0, 1, 2, 0, 0, 0, 0x60}},
        {"Regulars", {64, 3, 4, 4, 0, 1, 3, 0, 1, 0, 0x9C}},
        {"Cont. Cav.", {110, 12, 5, 5, 0, 1, 4, 0, 1, 0, 0x9C}},
        {"Cavalry", {118, 12, 5, 5, 0, 1, 4, 0, 1, 0, 0x9C}},
        {"Cont. Army", {126, 3, 4, 4, 0, 1, 3, 0, 1, 0, 0x9C}},
        {"Treasure", {127, 3, 0, 0, 0, 6, 0, 0, 0, 0, 0x00}},
        {"Artillery", {71, 3, 5, 7, 0, 1, 6, 4, 0, 0, 0x98}},
        {"Wagon Train", {72, 6, 1, 0, 2, 99, 1, 0, 0, 0, 0x02}},
        {"Caravel", {79, 12, 2, 0, 2, 99, 4, 4, 0, 1, 0x02}},
        {"Merchantman", {80, 15, 6, 0, 4, 99, 6, 5, 0, 2, 0x02}},
        {"Galleon", {81, 18, 10, 0, 6, 99, 10, 10, 0, 3, 0x02}},
        {"Privateer", {111, 24, 8, 8, 2, 99, 8, 10, 1, 2, 0x01}},
        {"Frigate", {112, 18, 12, 12, 4, 99, 12, 10, 2, 3, 0x03}},
        {"Man-O-War", {113, 18, 24, 24, 6, 99, 20, 10, 4, 4, 0x01}},
        {"Braves", {132, 3, 1, 1, 0, 1, 1, 0, 0, 0, 0x00}},
        {"Armed Braves", {133, 3, 2, 2, 0, 1, 2, 0, 1, 0, 0x18}},
        {"Mtd. Braves", {134, 12, 2, 2, 0, 1, 2, 0, 0, 0, 0x18}},
        {"Mtd. Warriors", {135, 12, 3, 3, 0, 1, 3, 0, 1, 0, 0x18}},
    };
    const u16 unit_fields[12] = {UNIT_TYPE_ICON,        UNIT_TYPE_MOVES, UNIT_TYPE_COMBAT,
                                 UNIT_TYPE_ATTACK,      UNIT_TYPE_HOLDS, UNIT_TYPE_ROOM,
                                 UNIT_TYPE_PRICE_CLASS, UNIT_TYPE_TOOLS, UNIT_TYPE_GUNS,
                                 UNIT_TYPE_HULL,        UNIT_TYPE_USES,  UNIT_TYPE_USES};
    // The fields are compared through unit_fields, not by position in the record, so this table
    // can keep its own order whatever the record's layout is. A new field needs an entry in both
    // arrays and a higher loop bound.
    for (u16 u = 0; u < UNIT_TYPES_NAMED; ++u) {
        SCOPED_TRACE(units[u].name);
        EXPECT_EQ(entry(unit_type_record_name(u)), units[u].name);
        for (u16 i = 0; i < 11; ++i)
            EXPECT_EQ(unit_type_record_field(u, unit_fields[i]), units[u].bytes[i])
                << "byte +" << unit_fields[i];
    }

    // Buildings {name, hammers, tools in tens, size class, colonists, upkeep}. The size
    // classes are the colony screen's (stockade 3, armory 1, docks 4, town hall 2, school 1,
    // warehouse and stable 1, the crafts 0, carpenter 1, church 2).
    const struct {
        const char *name;
        // Wider than the other numbers because the Fortress needs 320 hammers, which a byte cannot
        // hold.
        u16 hammers;
        u8 tools, size, colonists, upkeep;
    } buildings[BUILDING_TYPES] = {
        {"Stockade", 64, 0, 3, 3, 0},
        {"Fort", 120, 10, 3, 4, 1},
        {"Fortress", 320, 10, 3, 8, 2},
        {"Armory", 52, 0, 1, 1, 0},
        {"Magazine", 120, 5, 1, 1, 1},
        {"Arsenal", 240, 10, 1, 8, 2},
        {"Docks", 52, 0, 4, 1, 0},
        {"Drydock", 80, 5, 4, 4, 1},
        {"Shipyard", 240, 10, 4, 8, 2},
        {"Town Hall", 0, 0, 2, 1, 0},
        {"Town Hall", 0, 0, 2, 1, 0},
        {"Town Hall", 0, 0, 2, 1, 0},
        {"Schoolhouse", 64, 3, 1, 4, 1},
        {"College", 160, 5, 1, 8, 2},
        {"University", 240, 10, 1, 10, 3},
        {"Warehouse", 80, 0, 1, 1, 0},
        {"Warehouse Annex", 80, 2, 1, 1, 1},
        {"Stable", 64, 0, 1, 1, 0},
        {"Custom House", 150, 5, 0, 3, 2},
        {"Printing Press", 52, 2, 0, 1, 1},
        {"Newspaper", 120, 5, 0, 4, 2},
        {"Weaver's House", 0, 0, 0, 1, 0},
        {"Weaver's Shop", 64, 2, 0, 3, 1},
        {"Textile Mill", 160, 10, 0, 8, 2},
        {"Tobacconist's House", 0, 0, 0, 1, 0},
        {"Tobacconist's Shop", 64, 2, 0, 3, 1},
        {"Cigar Factory", 160, 10, 0, 8, 2},
        {"Distiller's House", 0, 0, 0, 1, 0},
        {"Rum Distillery", 64, 2, 0, 3, 1},
        {"Rum Factory", 160, 10, 0, 8, 2},
        {"Capitol", 0, 0, 2, 1, 0},
        {"Capitol Annex", 0, 0, 2, 1, 0},
        {"Fur Trader's House", 0, 0, 0, 1, 0},
        {"Fur Trading Post", 56, 2, 0, 3, 1},
        {"Fur Factory", 160, 10, 0, 8, 2},
        {"Carpenter's Shop", 0, 0, 1, 1, 0},
        {"Lumber Mill", 52, 0, 1, 3, 1},
        {"Church", 64, 0, 2, 3, 1},
        {"Cathedral", 176, 10, 2, 8, 2},
        {"Blacksmith's House", 0, 0, 0, 1, 0},
        {"Blacksmith's Shop", 64, 2, 0, 3, 1},
        {"Iron Works", 240, 10, 0, 8, 2},
    };
    // Several types share a name, such as the three Town Halls, so the trace alone does not
    // identify a failing row. The size class checked here matters beyond this table:
    // buildings_init copies it into the slot sizes.
    for (u16 b = 0; b < BUILDING_TYPES; ++b) {
        SCOPED_TRACE(buildings[b].name);
        EXPECT_EQ(entry(building_type_name(b)), buildings[b].name);
        EXPECT_EQ(building_type_hammers(b), buildings[b].hammers);
        EXPECT_EQ(building_type_tools(b), buildings[b].tools);
        EXPECT_EQ(building_type_size(b), buildings[b].size);
        EXPECT_EQ(building_type_colonists(b), buildings[b].colonists);
        EXPECT_EQ(building_type_upkeep(b), buildings[b].upkeep);
    }

    // Founding fathers {name, field, weights by era}: fields and weights as the fathers'
    // table gives them; the names are ours.
    const struct {
        const char *name;
        // The field is an index into the names checked above as FOUNDING, 0 for Trade up to 4 for
        // Religious. Five fathers stand in each of these, and none in 5, Independence. The three
        // weights belong to successive eras.
        u8 field, weights[3];
    } fathers[FOUNDING_FATHERS] = {
        {"Ambrose Tallowby", 0, {2, 8, 6}},    {"Hester Quillane", 0, {0, 5, 8}},
        {"Osric Penhallow", 0, {9, 1, 0}},     {"Matthias Orrery", 0, {2, 4, 8}},
        {"Prudence Ashgrove", 0, {2, 6, 10}},  {"Barnaby Kettlewell", 1, {2, 10, 10}},
        {"Ysolde Marraine", 1, {3, 5, 7}},     {"Caspar Dunmoor", 1, {5, 10, 5}},
        {"Tobias Wyndrake", 1, {10, 1, 0}},    {"Leontine Fairhold", 1, {7, 5, 3}},
        {"Gideon Harrowgate", 2, {6, 5, 1}},   {"Rosalind Stavely", 2, {0, 4, 10}},
        {"Anselm Brackwater", 2, {10, 2, 1}},  {"Corwin Saltmarsh", 2, {4, 8, 6}},
        {"Verity Thornwick", 2, {0, 6, 7}},    {"Ezekiel Marchbank", 3, {4, 5, 6}},
        {"Honora Wexcombe", 3, {7, 5, 3}},     {"Jasper Quennell", 3, {1, 2, 8}},
        {"Temperance Rookwood", 3, {0, 4, 6}}, {"Lysander Greyhallow", 3, {5, 5, 5}},
        {"Maudeline Sorrell", 4, {7, 4, 1}},   {"Crispin Vale", 4, {8, 5, 2}},
        {"Abigail Stonecroft", 4, {6, 6, 1}},  {"Elias Wintermere", 4, {3, 8, 3}},
        {"Perpetua Lark", 4, {0, 5, 10}},
    };
    for (u16 f = 0; f < FOUNDING_FATHERS; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(entry(founding_father_name(f)), fathers[f].name);
        EXPECT_EQ(founding_father_field(f), fathers[f].field);
        for (u16 era = 0; era < 3; ++era)
            EXPECT_EQ(founding_father_weight(f, era), fathers[f].weights[era]);
    }

    // Order letters, as the map's unit boxes show them.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(dos_memory + DATA_SEGMENT * 16 +
                                                         NAMES_ORDER_LETTERS),
                          13),
              "-STGLFFBPR---");

    // The text colours: plain 68 and highlighted 149 (the combat odds box's), DS:0836h kept.
    const u8 colours[10] = {68, 149, 163, 0, 16, 121, 1, 127, 118, 113};
    // Ten bytes are checked, but the COLORS line has nine numbers. The seventh byte, 1, is
    // DS:0836h: it comes from the initial data, and the loader steps over it, so the file's 127
    // lands in the eighth.
    for (u16 i = 0; i < 10; ++i)
        EXPECT_EQ(ds_read8(static_cast<u16>(NAMES_TEXT_COLOURS + i)), colours[i]) << i;

    // Every MISC line that a caller quotes stands at its index (the DS offset decides).
    const struct {
        // The index is the line's position in the MISC section, and callers use it as a fixed
        // number. Inserting or removing a line shifts the later labels, so a changed label has to
        // replace its line in place.
        u16 index;
        // Equal texts are separate entries, for instance Going to at 10 and 64 and Normal at 152
        // and 158. Merging them would renumber the rest.
        const char *text;
    } quoted[] = {
        {3, "None"},
        {4, "Expert"},
        {5, "Sailing to"},
        {6, "Coming from"},
        {7, "Arriving in"},
        {8, "Lands at"},
        {9, "Due Shortly"},
        {10, "Going to"},
        {11, "Harbour Empty"},
        {13, "(Cost:"},
        {14, ")"},
        {15, "Rumoured Ruins"},
        {17, "Wilderness"},
        {18, "Land"},
        {19, "of the"},
        {20, "Nothing here to ship!"},
        {21, "Every hold is full!"},
        {23, "Loading"},
        {25, "onto"},
        {26, "in"},
        {27, "Mission"},
        {31, "Road"},
        {32, "Nothing"},
        {34, "Keep playing."},
        {35, "Go to colony."},
        {39, "Fearful of"},
        {40, "Lake"},
        {41, "wagons"},
        {42, "holds"},
        {43, "Needs"},
        {44, "(DROP SPECIALTY)"},
        {46, "OK"},
        {47, "sells"},
        {48, "for"},
        {51, "COLONIES REPORT"},
        {52, "FLEET REPORT"},
        {57, "K"},
        {58, "Tons"},
        {60, "High Seas"},
        {61, "Ship"},
        {62, "Cargo"},
        {63, "Position"},
        {64, "Going to"},
        {65, "Veteran"},
        {69, "Rebel"},
        {70, "Tory"},
        {71, "Support"},
        {73, "defeat"},
        {74, "defeats"},
        {75, "BATTLE ODDS"},
        {76, "Tired"},
        {77, "Attack Bonus"},
        {78, "Ambush"},
        {79, "Terrain"},
        {80, "Colony"},
        {81, "Fortified"},
        {82, "Spain Bonus"},
        {83, "Plowed"},
        {84, "Guns in the Open"},
        {95, "Colonies"},
        {103, "Adviser"},
        {104, "Bombard"},
        {106, "and"},
        {108, "BOOK OF THE NEW WORLD"},
        {109, "(Next)"},
        {110, "(Done)"},
        {122, "Trees"},
        {123, "(Out of Town)"},
        {124, "Asking"},
        {125, "Bidding"},
        {127, "FINISHED"},
        {128, "reaches"},
        {129, "Guns Against Raid"},
        {131, "Boycott"},
        {132, "Tory Strife"},
        {133, "Rebel Strife"},
        {135, "Sold"},
        {136, "Bought"},
        {137, "at"},
        {138, "$/ton"},
        {139, "Price"},
        {140, "% Tax"},
        {141, "Net"},
        {144, "Land Size"},
        {145, "Landforms"},
        {146, "Temperature"},
        {147, "Climate"},
        {148, "Small"},
        {149, "Moderate"},
        {150, "Large"},
        {151, "Archipelago"},
        {152, "Normal"},
        {153, "Continents"},
        {154, "Cool"},
        {155, "Temperate"},
        {156, "Warm"},
        {157, "Arid"},
        {158, "Normal"},
        {159, "Wet"},
        {160, "SHAPE THE NEW WORLD"},
        {161, "Click Here When Done"},
        {162, "Choose"},
        {163, "Difficulty Level"},
        {165, "Easiest"},
        {166, "Easy"},
        {167, "Moderate"},
        {168, "Tough"},
        {169, "Toughest"},
        {170, "Select"},
        {171, "European Power"},
        {173, "Immigration"},
        {174, "Cooperation"},
        {175, "Conquest"},
        {176, "Trade"},
        {177, "Fish"},
        {178, "With"},
        {179, "Combat"},
        {180, "Attack"},
        {181, "Cargo Holds"},
        {182, "Moves"},
        {183, "Plow"},
        {184, "River"},
        {185, "Coast"},
        {186, "Move Cost"},
        {187, "Defence/Ambush Bonus"},
        {188, "Requires"},
        {189, "(F1: Help)"},
        {191, "Free"},
        {192, "HALL OF HONOUR"},
        {193, "to"},
        {194, "A.D."},
        {195, "President"},
        {196, "Commander in Chief"},
        {197, "Leader"},
        {198, "Score"},
        {199, "Colonial Rating"},
        {200, "Prime"},
        {201, "Damaged"},
        {202, "Press"},
        {208, "Garrisons"},
        {209, "Sons of Liberty"},
        {210, "Exit"},
    };
    // The list has gaps: the indices missing from it are not compared here, though the log printed
    // below shows them as well.
    for (const auto &q : quoted)
        EXPECT_EQ(entry(names_misc_label(q.index)), q.text) << "MISC " << q.index;
    // This address is read directly and not through names_misc_label. It must give the same text
    // as index 189, so the two ways of reaching the hint agree.
    EXPECT_EQ(word(0x2F34), "(F1: Help)") << "the text boxes' help hint";

    // The labels by index, for the reader of the test log.
    for (u16 k = 0; k < NAMES_MISC_COUNT; ++k)
        std::printf("MISC %3u DS:%04Xh %s\n", k, NAMES_LABELS_MISC + 2 * k,
                    entry(names_misc_label(k)).c_str());
}

// The loader's own cases on the built-in texts: forested copies, the best cash value worked by
// hand from the yields and the highest starting prices (sugar 7, tobacco 5, cotton 5, furs 6,
// lumber 2, ore 6, silver 20, and horses' 3 for the fisherman's yield), SCENARIO's second line.
TEST_F(Names, ForestCopiesAndBestCashValues) {
    load_builtin();
    // The whole record is compared, name index included, so the copy must refer to the same string
    // and not merely to an equal one. Types 8 to 15 pair with 16 to 23 by adding 8.
    for (u16 t = 8; t < 16; ++t) {
        SCOPED_TRACE(t);
        for (u16 i = 0; i < NAMES_TERRAIN_RECORD_SIZE; ++i)
            EXPECT_EQ(ds_read8(static_cast<u16>(terrain_type_record_at(t) + i)),
                      ds_read8(static_cast<u16>(terrain_type_record_at(t + 8) + i)))
                << "byte +" << i;
    }
    const struct {
        const char *why;
        u16 terrain;
        // The highest product of a yield and that good's highest starting price. The last row
        // shows the copy of a forest: Rain has furs 2 x 6 = 12, which beats lumber 4 x 2 = 8 and
        // sugar 1 x 7 = 7.
        u8 value;
    } cases[] = {
        {"Savannah: sugar 3 x 7", 5, 21},
        {"Prairie: cotton 3 x 5", 3, 15},
        {"Boreal: furs 3 x 6 beats lumber 4 x 2", 8, 18},
        {"Mountains: ore 4 x 6 beats silver 1 x 20", 27, 24},
        {"Ocean: fish 4 x horses' 3", 25, 12},
        {"Arctic: every product 0", 24, 0},
        {"Rain (type 23): as type 15", 23, 12},
    };
    for (const auto &c : cases) EXPECT_EQ(terrain_type_cash_value(c.terrain), c.value) << c.why;
    // The built-in SCENARIO holds a second line (56, 24, ...) that is never read.
    EXPECT_EQ(nation_arrival_x(0), 55);
    // A reader that went on to the second SCENARIO line would leave its 24 here in place of 20.
    EXPECT_EQ(nation_arrival_y(0), 20);
}

// Every number the game gives, one row each with where it comes from.
TEST_F(Names, GivenNumbersStandAsGiven) {
    load_builtin();
    // Both helpers turn a type and a field into a plain data-segment offset, so that unit,
    // terrain, job, market and colour bytes can stand in one list.
    auto unit = [](u16 type, u16 field) {
        return static_cast<u16>(unit_type_record_at(type) + field);
    };
    auto terrain = [](u16 t, u16 field) {
        return static_cast<u16>(terrain_type_record_at(t) + field);
    };
    const struct {
        // Says where the number is given and is printed on failure. The values also stand in the
        // table test above, so a deliberate change has to be made in both places.
        const char *source;
        // An int, because the offsets are sums such as GOODS_MARKET_TABLE + 9 * 7 + 1: nine bytes
        // a good, silver is good 7 and column 1 its highest price. The cast back to u16 happens at
        // the read.
        int at; // a data-segment offset
        u8 value;
    } rows[] = {
        {"combat: Caravel defence", unit(13, UNIT_TYPE_COMBAT), 2},
        {"combat: Merchantman defence", unit(14, UNIT_TYPE_COMBAT), 6},
        {"combat: Galleon defence", unit(15, UNIT_TYPE_COMBAT), 10},
        {"combat: Soldiers attack", unit(1, UNIT_TYPE_ATTACK), 2},
        {"combat: Artillery attack", unit(11, UNIT_TYPE_ATTACK), 7},
        {"combat: hills defence bonus", terrain(28, TERRAIN_DEFENCE), 4},
        {"production cost: Artillery price class", unit(11, UNIT_TYPE_PRICE_CLASS), 6},
        {"production cost: Artillery tools", unit(11, UNIT_TYPE_TOOLS), 4},
        {"production cost: Wagon Train price class", unit(12, UNIT_TYPE_PRICE_CLASS), 1},
        {"carriers: Wagon Train room", unit(12, UNIT_TYPE_ROOM), 99},
        {"AI: Privateer fights at sea", unit(16, UNIT_TYPE_USES), 0x01},
        {"AI: Man-O-War fights at sea", unit(18, UNIT_TYPE_USES), 0x01},
        {"saved game colour reset: England", NAMES_NATION_COLOURS, 12},
        {"saved game colour reset: France", NAMES_NATION_COLOURS + 1, 9},
        {"saved game colour reset: Spain", NAMES_NATION_COLOURS + 2, 14},
        {"saved game colour reset: Netherlands", NAMES_NATION_COLOURS + 3, 13},
        {"combat odds box: label colour", NAMES_TEXT_COLOURS, 68},
        {"combat odds box: value colour", NAMES_TEXT_COLOURS + 1, 149},
        {"map generation: Tundra worth", terrain(0, TERRAIN_WORTH), 2},
        {"map generation: Plains worth", terrain(2, TERRAIN_WORTH), 4},
        {"map generation: Scrub worth", terrain(9, TERRAIN_WORTH), 1},
        {"map generation: Wetland worth", terrain(14, TERRAIN_WORTH), 1},
        {"map generation: Arctic worth", terrain(24, TERRAIN_WORTH), 0},
        {"map generation: Ocean worth", terrain(25, TERRAIN_WORTH), 3},
        {"map generation: Mountains worth", terrain(27, TERRAIN_WORTH), 2},
        {"map generation: Rich Sugar worth", NAMES_RESOURCE_WORTH + 5, 7},
        {"map generation: Silver Lode worth", NAMES_RESOURCE_WORTH + 12, 12},
        {"training: teachers cannot be taught", job_record_at(18) + JOB_LEARNING, 4},
        {"training: free colonists", job_record_at(19) + JOB_LEARNING, 4},
        {"training: indentured servants", job_record_at(25) + JOB_LEARNING, 4},
        {"training: convicts", job_record_at(26) + JOB_LEARNING, 4},
        {"training: converts", job_record_at(27) + JOB_LEARNING, 4},
        {"fathers: father 11's weight from 1700", founding_father_at(11) + FATHER_WEIGHTS + 2, 10},
        {"market: silver's highest starting price", GOODS_MARKET_TABLE + 9 * 7 + 1, 20},
    };
    for (const auto &r : rows) EXPECT_EQ(ds_read8(static_cast<u16>(r.at)), r.value) << r.source;
    // The settlers' bit: Scouts over Pioneers over Colonists, no other type.
    for (u16 u = 0; u < UNIT_TYPES_NAMED; ++u)
        EXPECT_EQ((unit_type_record_uses(u) & 0x40) != 0, u == 0 || u == 2 || u == 5) << u;
    // The trained trades' prices (Europe's training list); the others are not for sale.
    const i16 prices[JOBS] = {1100, -1,   -1,  -1,   -1,   700, 600,  900,  1000, 1100,
                              1200, 1300, 950, 1000, 1050, 850, 1500, 1900, -1,   -1,
                              1200, 2000, -1,  -1,   1400, -1,  -1,   -1};
    // Walks all the jobs, including those marked -1, so a trade that gains a price by accident
    // fails as well as one with a wrong price.
    for (u16 j = 0; j < JOBS; ++j) EXPECT_EQ(job_price(j), prices[j]) << "job " << j;
}

// The unit types' icons keep clear of every icon the game draws by a fixed number (the colony
// and village pictures, the map cursor, goods, the report and colony screen marks, the plain
// experts 74-78 that the unit icon chooses, the flags), are their own and lie on the sheet of
// 135 pictures. Only the free colonists take a specialty's icon, their own (19 + 82).
TEST_F(Names, UnitIconsKeepClearOfTheFixedIcons) {
    load_builtin();
    const struct {
        // Both ends belong to the range, so a single picture is written with the same number
        // twice.
        int first, last;
        const char *use;
    } fixed[] = {
        {1, 4, "colony pictures"},
        {11, 14, "village pictures"},
        {18, 18, "the capital"},
        {19, 22, "the map cursor by zoom"},
        {23, 38, "goods"},
        {39, 54, "goods, smaller"},
        {55, 55, "hammers"},
        {56, 56, "the cross-out and the damaged mark"},
        {57, 57, "crosses"},
        {58, 58, "fish, the needed mark"},
        {63, 63, "the liberty bell"},
        {65, 65, "the colony land's zero mark"},
        {66, 66, "damaged artillery"},
        {67, 67, "the unskilled worker's page"},
        {68, 70, "the colony screen's tabs"},
        {74, 78, "plain pioneer, soldier, scout, dragoon, missionary"},
        {82, 109, "the specialties and the land claim"},
        {114, 117, "native faces"},
        {119, 122, "the nations' flags"},
        {123, 125, "closed hold, rebel, tory"},
        {131, 131, "the rebels' flag"},
    };
    std::vector<int> seen;
    for (u16 u = 0; u < UNIT_TYPES_NAMED; ++u) {
        const int icon = unit_type_record_field(u, UNIT_TYPE_ICON);
        SCOPED_TRACE(entry(unit_type_record_name(u)));
        // Picture numbers start at 1, and 135 is the last one on the sheet. The Mounted Warriors
        // already use it, so another unit type needs either a free number below or a longer sheet.
        EXPECT_GE(icon, 1);
        EXPECT_LE(icon, 135);
        for (const auto &f : fixed) {
            // Icon 101 is 19 + 82: the specialties start at 82 and the free colonist is job 19. It
            // would otherwise fail the range 82 to 109, whose last number is 82 + 27 for the last
            // job. The exception is tied to type 0, so another type with icon 101 still fails.
            if (u == 0 && icon == 19 + 82) continue;
            EXPECT_FALSE(icon >= f.first && icon <= f.last) << icon << " is " << f.use;
        }
        // Comparing with the icons seen so far covers each pair of types once and fails when two
        // types share a picture.
        for (int other : seen) EXPECT_NE(icon, other);
        seen.push_back(icon);
    }
}

// Hand-made lines for the reading rules: moves times 3, the uses digits, an order letter after
// blanks, the COLORS line skipping DS:0836h, and a best cash value whose products are all
// negative.
TEST_F(Names, ReadingRules) {
    std::string names = builtin("NAMES.TXT");
    // Two rules in one line: the moves become 4, to be stored as 12, and the uses become 10000001,
    // which read as binary digits give 81h. Different outer digits would show a reversed reading
    // of other values, while the middle zeros show that the digits are not taken as a decimal
    // number.
    names = replace_line(names, "Colonists,        101, 1,  0,  1, 0,  1,  1,  0, 0, 0, 01000000",
                         "Colonists, 101, 4, 0, 1, 0, 1, 1, 0, 0, 0, 10000001");
    // An underscore, a space and a tab stand between the comma and the letter. The reader has to
    // pass over the whole mixture and take X, and the name before the comma must stay Sentry.
    names = replace_line(names, "Sentry,       S", "Sentry,_ _\t X");
    names =
        replace_line(names, "68, 149, 163, 0, 16, 121, 127, 118, 113", "1, 2, 3, 4, 5, 6, 7, 8, 9");
    // Makes sugar's highest starting price -3. Savannah has no other good that counts, so its only
    // product is 3 x -3 = -9.
    names = replace_line(names, "Sugar,        4,  7, 3,  7, 1, 4,  6,  -8, 1",
                         "Sugar, 4, -3, 3, 7, 1, 4, 6, -8, 1");
    // Takes away the Swamp's ore yield of 2. With it the value would be ore 2 x 6 = 12; without it
    // sugar 2 x -3 = -6 is the only product left, and the result must be 0, not a negative number
    // squeezed into a byte.
    names = replace_line(names, "Swamp,     2, 1, 6, 2,  3, 2, 0, 0, 0, 0, 2, 0,  0",
                         "Swamp, 2, 1, 6, 2, 3, 2, 0, 0, 0, 0, 0, 0, 0");
    write_texts(names, builtin("LABELS.TXT"), builtin("PEDIA.TXT"));
    // Written before the load, so that it is still there afterwards only if the loader steps over
    // DS:0836h.
    ds_write8(NAMES_PANEL_HIGHLIGHT, 0x5A);
    call_names_load();
    EXPECT_EQ(unit_type_record_moves(0), 12) << "moves 4";
    EXPECT_EQ(unit_type_record_uses(0), 0x81) << "uses 10000001";
    EXPECT_EQ(ds_read8(NAMES_ORDER_LETTERS + 1), 'X') << "the letter after the blanks";
    EXPECT_EQ(word(NAMES_ORDER_NAMES + 2), "Sentry");
    // The first six colours go to DS:0830h to 0835h. The seventh belongs at 0837h, so from there
    // on the file's position and the address differ by one more than before.
    for (u16 i = 0; i < 6; ++i) EXPECT_EQ(ds_read8(static_cast<u16>(0x0830 + i)), i + 1);
    EXPECT_EQ(ds_read8(0x0836), 0x5A) << "DS:0836h is not a COLORS entry";
    EXPECT_EQ(ds_read8(0x0837), 7);
    EXPECT_EQ(ds_read8(0x0838), 8) << "the eighth colour";
    EXPECT_EQ(ds_read8(0x0839), 9);
    EXPECT_EQ(terrain_type_cash_value(7), 0) << "sugar 2 x -3: no positive product";
    EXPECT_EQ(terrain_type_cash_value(5), 0) << "sugar 3 x -3";
}

// Bounds: over-long leader and land names stop at 23 characters and a NUL, the bytes after the
// 24-byte fields (the next field, and power 3's flags, controller and next colony name) stay.
TEST_F(Names, LongNamesStayInTheirFields) {
    // Forty characters are well past the 23 that fit. Different letters for leader and land show
    // which of the two names a wrong byte came from.
    const std::string forty(40, 'L'), land(40, 'C');
    std::string names = builtin("NAMES.TXT");
    names = replace_line(names, "New Harrowmark", land);
    names = replace_line(names, "Nieuw Veenland", land);
    names = replace_line(names, "Aldous Wrenfield,      -1,  1,  1", forty + ", -1, 1, 1");
    names = replace_line(names, "Pieter van Holsmeer,    1, -1,  1", forty + ", 1, -1, 1");
    write_texts(names, builtin("LABELS.TXT"), builtin("PEDIA.TXT"));
    // The two 24-byte name fields take up the first 48 bytes, so this is the first byte after
    // power 3's land name. The four bytes from here are marked with C5h before the load and must
    // survive it.
    const u16 tail3 = PLAYER_RECORDS + PLAYER_RECORD_SIZE * 3 + 48;
    for (u16 i = 0; i < 4; ++i) ds_write8(static_cast<u16>(tail3 + i), 0xC5);
    call_names_load();
    // The first and the last power: the first has another record behind it, the last has the
    // marked bytes. Power 1 is checked below with its ordinary name.
    for (u16 n : {0, 3}) {
        SCOPED_TRACE(n);
        const u16 record = static_cast<u16>(PLAYER_RECORDS + PLAYER_RECORD_SIZE * n);
        // An unbounded copy of 40 characters would run 16 of them into the land's name at +24.
        EXPECT_EQ(text(record), std::string(23, 'L'));
        EXPECT_EQ(text(static_cast<u16>(record + 24)), std::string(23, 'C'));
    }
    EXPECT_EQ(text(PLAYER_RECORDS + PLAYER_RECORD_SIZE + 24), "Terre d'Aurore");
    for (u16 i = 0; i < 4; ++i) EXPECT_EQ(ds_read8(static_cast<u16>(tail3 + i)), 0xC5) << i;
    // Offset 9 is 3 x 3 + 0, the first leaning of power 3. The reader must therefore skip the
    // cut-off rest of the name and go on at the comma, or this number would be wrong.
    EXPECT_EQ(static_cast<i8>(ds_read8(NAMES_LEADER_LEANINGS + 9)), 1);
}

// The concept count is held to 0..30, so the labels after the concept table stay whole.
TEST_F(Names, ConceptCountIsBounded) {
    const struct {
        const char *name;
        // The number announced in the file and the number of lines that follow it. They are
        // separate so that the negative count can stand without any lines.
        int count, lines;
        u16 kept;
    } cases[] = {{"forty concepts", 40, 40, 30},
                 {"exactly thirty", 30, 30, 30},
                 {"a negative count", -5, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::string pedia = "@MISCELLANEOUS\n" + std::to_string(c.count) + "\n";
        for (int i = 0; i < c.lines; ++i) pedia += "C" + std::to_string(i) + "\n";
        write_texts(builtin("NAMES.TXT"), builtin("LABELS.TXT"), pedia);
        call_names_load();
        EXPECT_EQ(ds_read16(NAMES_CONCEPT_COUNT), c.kept);
        // With nothing kept, c.kept - 1 would turn into 65535 as a u16 and the check would read
        // far outside the table.
        if (c.kept > 0) {
            const u16 last = static_cast<u16>(c.kept - 1);
            // For forty concepts the last one kept is entry 29, C29. The lines C30 to C39 are not
            // stored.
            EXPECT_EQ(word(static_cast<u16>(NAMES_CONCEPTS + 2 * last)),
                      "C" + std::to_string(last));
        }
        // CMISC begins right behind the thirty concept words. Storing all forty would write ten
        // words, 20 bytes, over it and the labels that follow, so its first and third entries are
        // looked at.
        EXPECT_EQ(word(NAMES_LABELS_CMISC), "Population") << "CMISC follows the concepts";
        EXPECT_EQ(word(NAMES_LABELS_CMISC + 4), "In Port");
    }
}

// A string table that would overflow stops the program: one "kestu: " line, exit 1.
TEST_F(Names, OverFullStringTableIsAFatalStartUp) {
    std::string pedia = "@MISCELLANEOUS\n30\n";
    // Thirty lines of 60 characters add 1800 characters to the names and labels. The count stays
    // at the permitted 30, so it is the string table's size that stops the load and not the bound
    // on the concepts.
    for (int i = 0; i < 30; ++i) pedia += std::string(60, 'p') + "\n";
    write_texts(builtin("NAMES.TXT"), builtin("LABELS.TXT"), pedia);
    // The load runs in a child process, because it ends the program. The pattern is anchored at
    // both ends, so any other output on stderr fails the test too. The 6700 is the table's size
    // and must follow a change of it.
    EXPECT_EXIT(call_names_load(), ::testing::ExitedWithCode(1),
                "^kestu: the names and labels do not fit the string table \\(6700 bytes\\)\n$");
}

// A section shorter than its count reads on: the next section's heading and lines fill it.
TEST_F(Names, ShortSectionReadsOn) {
    std::string names = builtin("NAMES.TXT");
    // Removes the second season, so the section has one line where the loader wants two. The match
    // spans the line break, which ties it to the right place in the file.
    names = replace_line(names, "Autumn\n@UNFORESTED", "@UNFORESTED");
    write_texts(names, builtin("LABELS.TXT"), builtin("PEDIA.TXT"));
    call_names_load();
    // The heading is taken as an ordinary line. The loader counts lines and does not stop at an @,
    // so a missing line shows up as a wrong name and not as an error.
    EXPECT_EQ(word(NAMES_SEASONS + 2), "@UNFORESTED");
}

// The hills' ore deposit (resource 13) is named by the RESOURCE section's fourteenth line, added
// last to the string table so that every other string keeps its number; a file of 13 lines names
// it by its goods, ore, and never by string 0 (the first season). Its worth byte is not written.
TEST_F(Names, TheOreDepositHasItsOwnName) {
    const std::string names = builtin("NAMES.TXT");
    const struct {
        const char *name;
        std::string text;
        // The expected name of resource 13. In the second case the underscore becomes a blank and
        // the comma ends the name, and the 9 behind it is ignored, as the worth check shows.
        const char *deposit;
    } cases[] = {
        {"the built-in line", names, "Ore Lode"},
        {"a name of the game folder's own", replace_line(names, "Ore Lode", "Iron_Ridge, 9"),
         "Iron Ridge"},
        {"a file of 13 lines", replace_line(names, "Ore Lode\n@COUNTRY", "@COUNTRY"), "Ore"},
        {"a blank fourteenth line", replace_line(names, "Ore Lode", ""), "Ore"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_texts(c.text, builtin("LABELS.TXT"), builtin("PEDIA.TXT"));
        // A mark for the byte that the load must leave alone. On a fresh segment it would be 0,
        // and a loader that wrote a 0 would go unnoticed.
        ds_write8(NAMES_RESOURCE_WORTH + 13, 0xA5);
        call_names_load();
        const u16 deposit = ds_read16(NAMES_RESOURCES + 2 * 13);
        EXPECT_EQ(entry(deposit), c.deposit);
        // String 0 is the first season. An index left at 0 would name the deposit Spring, so this
        // is checked apart from the expected name.
        EXPECT_NE(entry(deposit), word(NAMES_SEASONS));
        EXPECT_EQ(ds_read8(NAMES_RESOURCE_WORTH + 13), 0xA5) << "the worth byte is not written";
        EXPECT_EQ(word(NAMES_RESOURCES + 2 * 12), "Silver Lode");
        // Unlike the seasons above, a missing fourteenth line does not make the reader run on:
        // @COUNTRY is still found as a heading and its own lines fill its table.
        EXPECT_EQ(word(NAMES_COUNTRY), "England") << "the next section reads as before";
        const u16 count = ds_read16(STRING_TABLE_COUNT);
        const u16 last_concept = ds_read16(NAMES_CONCEPTS + 2 * 11);
        // The std::string makes this a comparison of the text and not of two pointers.
        if (std::string(c.deposit) == "Ore") {
            // The deposit shares the index of good 6, so no string is added and the last concept
            // keeps the last place in the table.
            EXPECT_EQ(deposit, ds_read16(NAMES_GOODS + 2 * 6)) << "the goods' own name";
            EXPECT_EQ(last_concept, count - 1);
        } else {
            // The deposit's own name goes in after the last concept. With a count of n it gets n -
            // 1 and the concept has n - 2, so the strings before it have the same numbers as
            // without that line.
            EXPECT_EQ(deposit, count - 1) << "the last string";
            EXPECT_EQ(last_concept, count - 2) << "the strings before keep their numbers";
        }
    }
}

// ---- buildings_init ---------------------------------------------------------------------------

TEST_F(Names, BuildingsInitLinksFamiliesAndFillsThePurchaseRows) {
    load_builtin();
    // Sizes that tell the rows of slots 3 and 5 apart: the last row of a slot leaves its size.
    ds_write8(building_type_record_at(11) + BUILDING_SIZE, 7);
    // Buildings 11 and 31 both belong to slot 3, with sizes now 7 and 6, and building 17 is the
    // last of slot 5. In the built-in texts the sizes within these slots are equal, so without
    // these values the outcome would not show which building was entered last.
    ds_write8(building_type_record_at(31) + BUILDING_SIZE, 6);
    ds_write8(building_type_record_at(17) + BUILDING_SIZE, 5);
    call_buildings_init();
    // {building, previous, next, slot} from the families table.
    const i8 families[BUILDING_TYPES][3] = {
        {-1, 1, 0},   {0, 2, 0},    {1, -1, 0},   {-1, 4, 1},   {3, 5, 1},    {4, -1, 1},
        {-1, 7, 2},   {6, 8, 2},    {7, -1, 2},   {-1, -1, 3},  {9, 11, 3},   {10, -1, 3},
        {-1, 13, 4},  {12, 14, 4},  {13, -1, 4},  {-1, 16, 5},  {15, -1, 5},  {-1, -1, 5},
        {-1, -1, 6},  {-1, 20, 7},  {19, -1, 7},  {-1, 22, 8},  {21, 23, 8},  {22, -1, 8},
        {-1, 25, 9},  {24, 26, 9},  {25, -1, 9},  {-1, 28, 10}, {27, 29, 10}, {28, -1, 10},
        {11, 31, 3},  {30, -1, 3},  {-1, 33, 11}, {32, 34, 11}, {33, -1, 11}, {-1, 36, 12},
        {35, -1, 12}, {-1, 38, 13}, {37, -1, 13}, {-1, 40, 14}, {39, 41, 14}, {40, -1, 14}};
    // -1 ends a chain. The Capitol, 30, names Town Hall 11 as its predecessor, but 11 has no
    // successor, so following next from 9 ends at 11 and does not reach the Capitol. The Stable,
    // 17, shares slot 5 with the warehouses without being linked to them.
    for (u16 b = 0; b < BUILDING_TYPES; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(building_type_fill(b), 0xFF);
        EXPECT_EQ(building_type_previous(b), families[b][0]);
        EXPECT_EQ(building_type_next(b), families[b][1]);
        EXPECT_EQ(building_type_slot(b), families[b][2]);
    }
    // A slot takes the size of the last building entered for it: slot 3 gets 6 from building 31
    // and not 7 from building 11, and slot 5 gets 5 from building 17. The other slots show the
    // sizes from the text file, for example 4 for the docks. This is why the texts must be loaded
    // before buildings_init runs.
    const u8 slot_sizes[BUILDING_SLOTS] = {3, 1, 4, 6, 1, 5, 0, 0, 0, 0, 0, 0, 1, 2, 0};
    for (u16 s = 0; s < BUILDING_SLOTS; ++s)
        EXPECT_EQ(ds_read8(static_cast<u16>(NAMES_SLOT_SIZES + s)), slot_sizes[s]) << "slot " << s;
    // Artillery, caravel, merchantman, galleon, privateer, frigate.
    const struct {
        u8 type, count;
        // The price in Europe. It takes a whole word in the purchase row, the other columns a byte
        // each.
        u16 price;
    } rows[6] = {{11, 2, 500},  {13, 2, 1000}, {14, 4, 2000},
                 {15, 6, 3000}, {16, 3, 2000}, {17, 8, 5000}};
    for (u16 i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ds_read8(europe_purchase_at(i)), 0);
        EXPECT_EQ(europe_purchase_unit_type(i), rows[i].type);
        EXPECT_EQ(europe_purchase_count(i), rows[i].count);
        EXPECT_EQ(ds_read8(static_cast<u16>(europe_purchase_at(i) + PURCHASE_FILL)), 0xFF);
        EXPECT_EQ(europe_purchase_price(i), rows[i].price);
    }
}

// The setters as the game's code calls them: arguments in registers and on the stack.
TEST_F(Names, SettersTakeTheirArgumentsAsTheGameCallsThem) {
    // The size has to be there before the call, because the setter copies the building's size into
    // its slot. Nothing is loaded in this test, so it is written by hand.
    ds_write8(building_type_record_at(20) + BUILDING_SIZE, 9);
    // Building 20 gets predecessor 19, no successor and slot 7. The FFh passed for the successor
    // reads back as -1 because the links are signed bytes.
    call_building_set_levels(20, 19, 0xFF, 7, 0xFFFF);
    EXPECT_EQ(building_type_previous(20), 19);
    EXPECT_EQ(building_type_next(20), -1);
    EXPECT_EQ(building_type_slot(20), 7);
    EXPECT_EQ(ds_read8(NAMES_SLOT_SIZES + 7), 9);
    call_cargo_set_attributes(0x11, 0x2233, 0x4455, 5, 0x66, 0x77);
    // Every argument has its own digits, so a swapped pair shows. From 2233h only the low byte 33h
    // is kept, while 4455h is stored as a full word, low byte first, in the row's last two bytes.
    // The 5 picks the row and is not stored.
    const u8 row[6] = {0x11, 0x33, 0x77, 0x66, 0x55, 0x44};
    for (u16 i = 0; i < 6; ++i)
        EXPECT_EQ(ds_read8(static_cast<u16>(europe_purchase_at(5) + i)), row[i]);
    // The setters take some arguments from the stack, so a wrong count of bytes removed would show
    // here.
    EXPECT_EQ(cpu.SP, reader_test::STACK_TOP);
}

// The loader's initial data as the built-in data segment holds it.
TEST(NamesData, InitialDataAgreesWithTheBuiltInDataSegment) {
    // This test has no fixture, so it prepares the memory itself. The filling is neither 0 nor
    // FFh, so a byte that the built-in image leaves unwritten does not look like ordinary data.
    std::memset(dos_memory, 0x77, sizeof dos_memory);
    ASSERT_EQ(exe_load_builtin_data(), 0);
    std::vector<u8> built(0x2CC5);
    mem_read_block(DATA_SEGMENT, 0, built.data(), static_cast<u32>(built.size()));
    // Written over the image just read, without clearing it first. The comparison therefore
    // answers one question: whether any byte that names_write_initial stores differs from the
    // image.
    names_write_initial();
    std::vector<u8> ours(0x2CC5);
    mem_read_block(DATA_SEGMENT, 0, ours.data(), static_cast<u32>(ours.size()));
    for (size_t i = 0; i < built.size(); ++i)
        EXPECT_EQ(built[i], ours[i]) << "DS:" << std::hex << i;
    EXPECT_EQ(names_string_offset("NAMES"), NAMES_SECTION_STRINGS);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(dos_memory + DATA_SEGMENT * 16 +
                                                         names_string_offset("MISCELLANEOUS"))),
              "MISCELLANEOUS");
    // A name that is not among the loader's section names gives offset 0, so 0 means not found and
    // must be checked before the offset is used.
    EXPECT_EQ(names_string_offset("GAME"), 0);
    // dos_memory is shared by the whole test program, so it is cleared for whatever test runs
    // next.
    std::memset(dos_memory, 0, sizeof dos_memory);
}

} // namespace
