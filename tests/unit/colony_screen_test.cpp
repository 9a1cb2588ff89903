// The colony screen: the building layout, the colonist sort, the title and the description
// labels by the texts they build, the lower panels and the info panel by what they draw through
// a recording renderer, and the run loop with its input stood in by a call recorder (a fake
// clock, keys and releases), over a small world of the world builder.
#include "bios.h"
#include "building.h"
#include "call_recorder.h"
#include "colony_cargo.h"
#include "colony_labels.h"
#include "colony_land.h"
#include "colony_panels.h"
#include "colony_record.h"
#include "colony_screen.h"
#include "colony_screen_info.h"
#include "colony_screen_layout.h"
#include "colony_screen_state.h"
#include "font.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_labels.h"
#include "glue_colony_land.h"
#include "glue_colony_panels.h"
#include "glue_colony_screen.h"
#include "glue_colony_screen_info.h"
#include "glue_colony_screen_layout.h"
#include "glue_colony_table.h"
#include "glue_names.h"
#include "glue_production.h"
#include "glue_unit_cargo.h"
#include "headless_script.h"
#include "mouse.h"
#include "names.h"
#include "nation_record.h"
#include "production.h"
#include "recording_renderer.h"
#include "sprite.h"
#include "sprite_sizes.h"
#include "surface.h"
#include "text_file.h"
#include "unit.h"
#include "world_fixture.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Real-mode segments: a step of 0x1000 is 64 KB. The 320 by 200 pixels of a surface take 64000
// bytes, so the screen at 0x4000 ends before the background at 0x5000, and that before the strings
// at 0x6000.
constexpr u16 SCREEN_PIXELS = 0x4000;
constexpr u16 BACKGROUND_PIXELS = 0x5000;
constexpr u16 STRINGS_SEGMENT = 0x6000;
constexpr u16 SHEET_SEGMENT = 0x9000;          // icons; the buildings and phys0 follow
constexpr u16 BUILDING_SHEET_SEGMENT = 0x9100; // 4 KB each: tables without rows
constexpr u16 PHYS0_SHEET_SEGMENT = 0x9200;
constexpr u16 FONT_SEGMENT = 0x9800;

// The size class of each family slot, as NAMES.TXT gives the buildings.
constexpr u8 SLOT_CLASS[15] = {3, 1, 4, 2, 1, 1, 0, 0, 0, 0, 0, 0, 1, 2, 0};

// Copies the zero-terminated text at a far pointer into a string. It gives up after 400
// characters, so a wrong pointer or a missing zero ends in a failed comparison rather than an
// endless read.
std::string far_text(far_pointer p) {
    std::string s;
    for (u16 i = 0; i < 400; ++i) {
        const u8 c = far_read8(far_add(p, i));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

// The fixture the other classes here build on: a small world with one colony, Alpha, selected, and
// the tables the screen reads (building classes, sprite sheets, font, labels) filled by hand.
// Tests then set single record fields and call one drawing or layout routine. The derived SetUps
// run this one first and then replace parts of it.
class ColonyScreen : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.reset();
        call_buildings_init();
        // The class is looked up by the slot byte already in each of the 42 rows, so the rows have
        // to be filled before this loop. The remainder keeps the index inside the 15 entries of
        // the table.
        for (u16 b = 0; b < 42; ++b) {
            const u16 row = static_cast<u16>(CS_BUILDING_ROW + CS_BUILDING_ROW_SIZE * b);
            ds_write8(static_cast<u16>(row + CS_BUILDING_CLASS),
                      SLOT_CLASS[ds_read8(static_cast<u16>(row + CS_BUILDING_SLOT)) % 15]);
        }
        // Column 0 and row 0 are the border, so the colony at (5, 3) stands on plains with land on
        // all sides. The single water tile at (7, 3) is two tiles east of it, which the tile label
        // test uses as its lake.
        world.map({
            "::::::::::::",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppp~ppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            "::::::::::::",
        });
        // Drawn to match the map above: the two western water columns are region 1, the land
        // region 2 and the lone water tile at (7, 3) region 3. That separate number is what lets
        // the tile label tell a lake from the ocean.
        world.regions({
            "000000000000",
            "011222222220",
            "011222222220",
            "011222232220",
            "011222222220",
            "011222222220",
            "011222222220",
            "000000000000",
        });
        as_found.set(renderer_current, &renderer_vga_ops);
        // The numbers are height, width, offset and segment. Tests with a recording renderer look
        // at its calls and not at these pixels; the headless fixture points the screen surface
        // elsewhere.
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, SCREEN_PIXELS});
        dos_surface_write(cpu.DS, BACKGROUND_SURFACE, {200, 320, 0, BACKGROUND_PIXELS});
        // The three sheets with the sizes of the asset pack's sprites.
        ds_write_far(ICONS_SHEET, pack_sized_sprite_sheet(SHEET_SEGMENT, "ICONS"));
        ds_write_far(BUILDING_SHEET, pack_sized_sprite_sheet(BUILDING_SHEET_SEGMENT, "BUILDING"));
        ds_write_far(PHYS0_SHEET, pack_sized_sprite_sheet(PHYS0_SHEET_SEGMENT, "PHYS0"));
        ds_write_far(TINY_FONT, fake_tiny_font(FONT_SEGMENT));
        // The numbering starts again at 0 with each SetUp, which matters for fresh_start: without
        // it the table would grow by a full set of labels for each row of a test.
        strings.clear();
        // The first label gets number 0, so a label word that was never set and still holds zero
        // reads as this text.
        label(CS_LABEL_GOLD, "Gold:");
        label(CS_LABEL_BUY, "BUY");
        label(CS_LABEL_CHANGE, "CHANGE");
        label(CS_LABEL_POSITION, "Position");
        label(CS_LABEL_ROAD, "Road");
        label(CS_LABEL_LAKE, "Lake");
        label(CS_LABEL_TONS, "Tons");
        label(CS_LABEL_PLOWED, "Plowed");
        label(CS_LABEL_TREES, "Trees");
        label(CS_LABEL_OUT_OF_TOWN, "(Out of Town)");
        label(CS_LABEL_EXIT, "Exit");
        label(CS_LABEL_LOADING, "Loading");
        label(CS_LABEL_HARBOUR_EMPTY, "Harbour Empty");
        label(CS_LABEL_UNITS_HERE, "Units Here");
        label(CS_LABEL_NEEDS, "Needs");
        label(NAMES_SEASONS, "Spring");
        label(NAMES_SEASONS + 2, "Autumn");
        label(CS_OTHER_MAJOR_RIVER, "Major River");
        label(CS_OTHER_MINOR_RIVER, "Minor River");
        const char *goods[16] = {"Food",  "Sugar",       "Tobacco", "Cotton", "Furs",   "Lumber",
                                 "Ore",   "Silver",      "Horses",  "Rum",    "Cigars", "Cloth",
                                 "Coats", "Trade Goods", "Tools",   "Muskets"};
        // The goods names are 16-bit words side by side, good k at offset 2 * k. Offset 32 below
        // is therefore entry 16, straight after Muskets.
        for (u16 k = 0; k < 16; ++k) label(static_cast<u16>(NAMES_GOODS + 2 * k), goods[k]);
        label(NAMES_GOODS + 32, "Hammers");
        label(static_cast<u16>(NAMES_TERRAIN_RECORDS + NAMES_TERRAIN_RECORD_SIZE * 25), "Ocean");
        label(static_cast<u16>(NAMES_TERRAIN_RECORDS + NAMES_TERRAIN_RECORD_SIZE * 2), "Plains");
        label(static_cast<u16>(CS_BUILDING_ROW + CS_BUILDING_ROW_SIZE * 0), "Stockade");
        // Nation 0 owns the colony. It is selected at once because the routines under test work on
        // the selected colony; a test that adds colonists or units selects it again afterwards.
        colony = world.colony(0, 5, 3, "Alpha");
        call_colony_select(colony);
    }
    // A row of its own within a test: the colony screen as SetUp leaves it. The row's objects
    // (recorders, renderers) go at the end of its iteration, before the next row's TearDown.
    void fresh_start() {
        // The framework has already run SetUp for the test and will run TearDown after it, so
        // tearing down first keeps the two paired: each SetUp gets one TearDown.
        TearDown();
        SetUp();
    }
    // A string-table entry; its number goes into the word at DS:at.
    void label(u16 at, const std::string &text) {
        // Entries are appended, so the new number is the old size of the list and earlier numbers
        // stay valid. Setting the same word twice leaves the old text in the table, no longer
        // pointed to. The block is rewritten whole on each call: "Gold:" fills bytes 0 to 5 with
        // its zero, and "BUY" starts at 6. The offset has 16 bits, so the texts together must stay
        // below 64 KB.
        strings.push_back(text);
        ds_write16(at, static_cast<u16>(strings.size() - 1));
        u16 p = 0;
        for (const std::string &s : strings) {
            mem_write_block(STRINGS_SEGMENT, p, s.c_str(), static_cast<u32>(s.size() + 1));
            p = static_cast<u16>(p + s.size() + 1);
        }
        ds_write_far(STRING_TABLE_MEMORY, far_make(STRINGS_SEGMENT, 0));
        ds_write16(STRING_TABLE_COUNT, static_cast<u16>(strings.size()));
    }
    // Stocks are 16-bit words, good k at offset 2 * k in the colony's record. This overwrites the
    // old amount, it does not add to it.
    void stock(i16 k, i16 amount) {
        ds_write16(colony_field(static_cast<u16>(colony), static_cast<u16>(COLONY_STOCK + 2 * k)),
                   static_cast<u16>(amount));
    }
    // One bit for each building, eight to a byte: building 15 is bit 7 of byte 1, building 21 is
    // bit 5 of byte 2. The bit is set by OR and there is no call to clear it, so a test that needs
    // a building gone has to start fresh.
    void building(i16 b) {
        const u16 at =
            colony_field(static_cast<u16>(colony), static_cast<u16>(COLONY_BUILDINGS + b / 8));
        ds_write8(at, static_cast<u8>(ds_read8(at) | (1 << (b % 8))));
    }
    // Reads one of the layout's tables, a byte for each place. The bytes are taken as signed, so
    // that an empty place comes out negative and can be told from building 0.
    std::vector<i8> bytes(u16 at) const {
        std::vector<i8> v;
        for (u16 p = 0; p < CS_PLACES; ++p)
            v.push_back(static_cast<i8>(ds_read8(static_cast<u16>(at + p))));
        return v;
    }
    // The texts behind the string table; the index is the number a label word holds. The loop
    // fixture also reads it directly to turn a number back into its text.
    std::vector<std::string> strings;
    i16 colony = 0;
};

// ---- building layout ----------------------------------------------------------------------------

TEST_F(ColonyScreen, PlacesBuildingsByClassTheSameOnEveryVisit) {
    building(15); // warehouse
    building(21); // a building of another family
    // No colonists, units or drawing are needed: the layout works from the colony's own record and
    // the building rows.
    call_colony_screen_place_buildings();
    // The two tables chain: the first gives the place of a rank, the second the building at a
    // place. So placed[ranks[13]] is the building that stands for the family of rank 13, wherever
    // the shuffle has put it.
    const std::vector<i8> ranks = bytes(CS_RANK_PLACE), placed = bytes(CS_PLACE_BUILDING);
    // Per class a permutation of its places.
    const int first[5] = {0, 7, 11, 13, 14}, count[5] = {7, 4, 2, 1, 1};
    // Class 1, for example, owns places 7 to 10: ranks 7 to 10 must each land in that range, and
    // the set must end with four members, which rules out a place used twice. The counts add up to
    // the 15 places.
    for (int k = 0; k < 5; ++k) {
        std::set<int> seen;
        for (int r = first[k]; r < first[k] + count[k]; ++r) {
            EXPECT_GE(ranks[r], first[k]) << "rank " << r;
            EXPECT_LT(ranks[r], first[k] + count[k]) << "rank " << r;
            seen.insert(ranks[r]);
            EXPECT_EQ(ds_read8(static_cast<u16>(CS_PLACE_CLASS + r)), k);
        }
        EXPECT_EQ(static_cast<int>(seen.size()), count[k]) << "class " << k;
    }
    // The stockade family's rank 13 holds building 0, though the colony lacks it; the
    // warehouse family's rank is 9 (armory 7, school 8, warehouse 9, carpenter 10).
    EXPECT_EQ(placed[ranks[13]], 0);
    EXPECT_EQ(placed[ranks[9]], 15);
    // The three are building 0, shown though it is not owned, and the two the test gave the
    // colony, 15 and 21. The other places stay negative.
    EXPECT_EQ(std::count_if(placed.begin(), placed.end(), [](i8 b) { return b >= 0; }), 3);
    // The same on the next visit.
    call_colony_screen_place_buildings();
    EXPECT_EQ(bytes(CS_RANK_PLACE), ranks);
    EXPECT_EQ(bytes(CS_PLACE_BUILDING), placed);
    // Another colony (another seed) lays its places out differently.
    bool differs = false;
    // Up to four colonies, at x 3, 5, 7 and 9, are tried, since one other seed could by chance
    // give the same order. The loop ends at the first that differs.
    for (i16 x = 3; x <= 9 && !differs; x += 2) {
        const i16 other = world.colony(0, x, 5, "Other");
        call_colony_select(other);
        call_colony_screen_place_buildings();
        differs = bytes(CS_RANK_PLACE) != ranks;
    }
    EXPECT_TRUE(differs);
}

// Each row gives the colony a set of buildings and a storage level, draws one building at (100,
// 50) and checks the first sprite and whether the level digit appears. With both the warehouse and
// the stable, the picture is neither of the two single ones.
TEST_F(ColonyScreen, DrawsTheBuildingSpritesAndLevels) {
    struct row {
        const char *name;
        std::vector<i16> buildings;
        u8 storage;
        i16 place_building; // what stands at the warehouse family's place
        u16 sprite;
        bool level;
    } rows[] = {
        {"no stockade", {}, 0, 0, 17, false},
        {"warehouse alone", {15}, 1, 15, 16, false},
        {"stable alone", {17}, 0, 17, 47, false},
        {"both, level 2", {15, 17}, 2, 17, 48, true},
    };
    for (const row &r : rows) {
        // Needed because buildings can be added but not taken away: without it the stable row
        // would still own the warehouse of the row before.
        fresh_start();
        for (i16 b : r.buildings) building(b);
        ds_write8(colony_field(static_cast<u16>(colony), COLONY_STORAGE_LEVEL), r.storage);
        recording_renderer rec;
        call_colony_screen_draw_building(r.place_building, 100, 50, 1);
        // The recorder writes a sprite as "S16 100,50" and a glyph as "G2 x,y c15", with the
        // character right after the G. The searches in the tests below depend on this form.
        const std::vector<std::string> sprites = rec.only("S");
        ASSERT_FALSE(sprites.empty()) << r.name;
        EXPECT_EQ(sprites[0], "S" + std::to_string(r.sprite) + " 100,50") << r.name;
        const std::vector<std::string> glyphs = rec.only("G");
        // The digit looked for is 2 because that is the level in the one row that expects a digit.
        // At level 1 the warehouse row must show no 2.
        const bool two = std::any_of(glyphs.begin(), glyphs.end(),
                                     [](const std::string &g) { return g.rfind("G2 ", 0) == 0; });
        EXPECT_EQ(two, r.level) << r.name;
    }
}

// ---- colonist sort ------------------------------------------------------------------------------

TEST_F(ColonyScreen, SortsColonistsStablyByJob) {
    // The specialties all differ, so they serve as name tags: after the sort they show which
    // colonist ended up where, even for the two who share job 5.
    const u8 jobs[4] = {5, 2, 5, 1}, specialties[4] = {10, 11, 12, 13};
    for (int i = 0; i < 4; ++i) world.colonist(colony, jobs[i], specialties[i]);
    call_colony_select(colony);
    const u16 c = static_cast<u16>(colony);
    // Colonist 2 works tile 0, colonist 0 tile 3; colonist 2 is chosen.
    ds_write8(colony_field(c, COLONY_TILE_WORKER + 0), 2);
    ds_write8(colony_field(c, COLONY_TILE_WORKER + 3), 0);
    // The experience, the chosen colonist and the tile workers all refer to colonists by number.
    // Colonist 2 has all three here, so a sort that moved him without renumbering one of them
    // would show.
    call_selected_colony_set_colonist_experience(2, 9);
    ds_write16(CS_COLONIST, 2);
    call_selected_colony_sort_colonists();
    // Jobs 1, 2, 5, 5: old 3 -> 0, old 1 -> 1, old 0 -> 2, old 2 -> 3.
    const u8 want_jobs[4] = {1, 2, 5, 5}, want_specialties[4] = {13, 11, 10, 12};
    for (u16 i = 0; i < 4; ++i) {
        EXPECT_EQ(ds_read8(colony_field(c, static_cast<u16>(COLONY_COLONIST_JOB + i))),
                  want_jobs[i]);
        EXPECT_EQ(ds_read8(colony_field(c, static_cast<u16>(COLONY_COLONIST_SPECIALTY + i))),
                  want_specialties[i]);
    }
    // Old colonist 2 is now number 3, since old colonist 0 with the same job stays ahead of him.
    // His experience, the selection and tile 0 must all follow to 3, while tile 3 follows old
    // colonist 0 to 2.
    EXPECT_EQ(call_selected_colony_colonist_experience(3), 9);
    EXPECT_EQ(ds_read16(CS_COLONIST), 3);
    EXPECT_EQ(ds_read8(colony_field(c, COLONY_TILE_WORKER + 0)), 3);
    EXPECT_EQ(ds_read8(colony_field(c, COLONY_TILE_WORKER + 3)), 2);
    // A tile nobody works holds 0xFF. It is not a colonist number and must pass through the
    // renumbering unchanged.
    EXPECT_EQ(ds_read8(colony_field(c, COLONY_TILE_WORKER + 1)), 0xFF);
}

// ---- title and labels ---------------------------------------------------------------------------

class ColonyScreenTexts : public ColonyScreen {
  protected:
    void SetUp() override {
        ColonyScreen::SetUp();
        // The text arrives as a far pointer split over two arguments: the offset in a[1], the
        // segment in a[2].
        fakes.take("status_draw", 3, [this](const std::vector<u16> &a) -> u32 {
            drawn.push_back(far_text(far_make(a[2], a[1])));
            return 0;
        });
        // Here a[0] is only an offset into the stack segment, as the label is built in a buffer on
        // the caller's stack. It has to be copied inside the call, because the buffer is gone once
        // the caller returns.
        fakes.take("colony_screen_draw_description_box", 4,
                   [this](const std::vector<u16> &a) -> u32 {
                       drawn.push_back(far_text(far_make(cpu.SS, a[0])));
                       boxes.push_back({static_cast<i16>(a[1]), static_cast<i16>(a[2]),
                                        static_cast<i16>(a[3])});
                       return 0;
                   });
    }
    struct box {
        i16 x, y, width;
    };
    call_recorder fakes;
    std::vector<std::string> drawn;
    std::vector<box> boxes;
};

// The same routine builds two kinds of line. While nation 0 is the human's, it gives name, season,
// year and gold; once the nation is marked as a computer's, it gives the colony's internal fields
// instead, here once without and once with a wanted good.
TEST_F(ColonyScreenTexts, TitleOfAHumanColonyAndTheInspectionLine) {
    ds_write16(GAME_HEADER + GAME_HEADER_YEAR, 1600);
    ds_write16(GAME_HEADER + GAME_HEADER_SEASON, 0);
    nation_set_gold_field(0, 1000);
    call_colony_screen_show_title(0);
    // A computer player's colony with no goods wanted: nothing for the goods name.
    ds_write8(PLAYER_RECORDS + PLAYER_CONTROLLER, PLAYER_COMPUTER);
    const u16 c = static_cast<u16>(colony);
    // How the fields come out in the text: the flags as eight binary digits, 0x05 as 00000101; the
    // timer as a signed byte, 0xFE as -2; the wanted good by name, 6 as Ore. With 0xFF the name is
    // empty, which leaves two spaces in a row after the -2.
    ds_write8(colony_field(c, COLONY_AI_FLAGS), 0x05);
    ds_write8(colony_field(c, COLONY_WORK_TIMER), 0xFE);
    ds_write8(colony_field(c, COLONY_WANTED_CARGO), 0xFF);
    ds_write8(colony_field(c, COLONY_DEFENDERS_WANTED), 3);
    ds_write8(colony_field(c, COLONY_PLAN_COUNT), 4);
    call_colony_screen_show_title(0);
    ds_write8(colony_field(c, COLONY_WANTED_CARGO), 6);
    call_colony_screen_show_title(0);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], "Alpha.   Spring, 1600.  Gold: 1000$");
    EXPECT_EQ(drawn[1], "00000101 -2  3 4 Position 2: 0Gold: 1000$");
    EXPECT_EQ(drawn[2], "00000101 -2 Ore 3 4 Position 2: 0Gold: 1000$");
}

// A label of 200 characters is pushed through the title and then through a goods label. Each
// result must be one character shorter than its buffer, as the last byte belongs to the closing
// zero.
TEST_F(ColonyScreenTexts, LongNamesAreCutToTheBuffers) {
    const std::string long_name(200, 'x');
    label(CS_LABEL_GOLD, long_name);
    call_colony_screen_show_title(0);
    label(CS_LABEL_TONS, long_name);
    call_colony_screen_describe_goods(1);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].size(), CS_TITLE_BUFFER - 1u);
    EXPECT_EQ(drawn[1].size(), CS_LABEL_BUFFER - 1u);
}

// Checks the text of each kind of label together with the position of its box. No title is drawn
// here, so drawn[i] and boxes[i] describe the same label.
TEST_F(ColonyScreenTexts, LabelsAndTheirClamps) {
    stock(0, 7);
    stock(15, 250);
    call_colony_screen_describe_goods(0);
    call_colony_screen_describe_goods(15);
    // The colony stands at (5, 3); cell (x, y) is tile (3 + x, 1 + y). Cell (2, 2) is the
    // colony's own; cell (4, 2) the lake at (7, 3), outside the ocean's region 1.
    for (u16 i = 0; i < 25; ++i) ds_write8(static_cast<u16>(COLONY_REACH_TABLE + i), 0);
    // The cell number is 8 * y + x: 8 * 2 + 4 is cell (4, 2), which is tile (7, 3). The reach
    // table below has rows of five and is indexed the other way round, 5 * x + y; for cell (1, 1)
    // the two orders happen to agree.
    call_colony_screen_describe_tile(8 * 2 + 2);
    label(CS_LABEL_LAKE, "Lake of the Woods");
    call_colony_screen_describe_tile(8 * 2 + 4);
    // Any non-zero entry would not do as a general rule here; the test uses 0x10 to make cell (1,
    // 1) one the colony cannot work, after the loop above had cleared the table.
    ds_write8(static_cast<u16>(COLONY_REACH_TABLE + 5 * 1 + 1), 0x10);
    const size_t before = drawn.size();
    call_colony_screen_describe_tile(8 * 1 + 1);
    call_colony_screen_describe_tile(-1);
    EXPECT_EQ(drawn.size(), before) << "an unworkable cell and a negative one draw nothing";
    call_colony_screen_describe_building(0, 190, 20, 3);
    call_colony_screen_describe_building(-1, 2, 20, 0);
    ASSERT_EQ(drawn.size(), 6u);
    EXPECT_EQ(drawn[0], "Food (7 Tons)");
    EXPECT_EQ(boxes[0].x, 0) << "pushed right to 0";
    EXPECT_EQ(drawn[1], "Muskets (250 Tons)");
    // x + width - 1 is the last pixel column of the box. The good in the last cell would have its
    // centred label run past the row, so the box is shifted left; the width depends on the text,
    // which is why the right edge is checked and not x.
    EXPECT_EQ(boxes[1].x + boxes[1].width - 1, 304) << "ends at 304";
    EXPECT_EQ(boxes[1].y, 193);
    EXPECT_EQ(drawn[2], "Plains/Road");
    // The cells are 24 pixels high and start at y 8, so row 2 begins at 8 + 2 * 24 = 56.
    EXPECT_EQ(boxes[2].y, 8 + 48);
    EXPECT_EQ(drawn[3], "Lake of the Woods");
    // Column 319 is the last one of the 320-pixel screen.
    EXPECT_EQ(boxes[3].x + boxes[3].width - 1, 319) << "kept inside the land area";
    EXPECT_EQ(drawn[4], " (Out of Town)") << "building 0 placed but not owned";
    EXPECT_EQ(boxes[4].x + boxes[4].width - 1, 198);
    EXPECT_EQ(drawn[5], "Trees");
}

// ---- land ---------------------------------------------------------------------------------------

TEST_F(ColonyScreen, LandShowsTheOwnTilesYieldsClaimsAndOtherColoniesWork) {
    call_recorder fakes;
    std::vector<std::string> outlines;
    // The three registers listed at the end fill a[0] to a[2] and the stack arguments follow, so
    // a[3] is the first of those, the colour. Only its low byte counts.
    fakes.take("draw_rectangle_outline", 6,
               [&](const std::vector<u16> &a) -> u32 {
                   outlines.push_back(std::to_string(a[0]) + "," + std::to_string(a[1]) + " c" +
                                      std::to_string(a[3] & 0xFF));
                   return 0;
               },
               {"ax", "dx", "bx"});
    // Starts with every cell unworkable and unclaimed, so that what is drawn inside the area comes
    // from the few cells set below. The tables run by columns: 5 * x + y.
    for (u16 i = 0; i < 25; ++i) {
        ds_write8(static_cast<u16>(COLONY_REACH_TABLE + i), 0x10);
        ds_write8(static_cast<u16>(COLONY_CLAIMS + i), 0xFF);
    }
    ds_write8(COLONY_REACH_TABLE + 5 * 2 + 2, 0x08); // the colony's own cell
    ds_write8(COLONY_REACH_TABLE + 5 * 1 + 1, 0x40); // worked by another colony
    ds_write8(COLONY_REACH_TABLE + 5 * 3 + 1, 0x00); // free, claimed by natives
    ds_write8(COLONY_CLAIMS + 5 * 3 + 1, 0);
    ds_write8(COLONY_TILE_FOOD, 5);
    ds_write8(COLONY_TILE_SECOND_KIND, 0xFF);
    recording_renderer rec;
    call_colony_screen_draw_land(0);
    const std::vector<std::string> sprites = rec.only("S");
    // The colony's cell is (2, 2). Its top edge is at 8 + 2 * 24 = 56 and the food icons sit one
    // pixel lower, hence the match on ",57".
    const auto food = std::count_if(sprites.begin(), sprites.end(), [](const std::string &s) {
        return s.rfind("S23 ", 0) == 0 && s.find(",57") != std::string::npos;
    });
    EXPECT_EQ(food, 5) << "five food icons on the colony's cell";
    // The claimed entry 5 * 3 + 1 is cell (3, 1). Its corner is at x 200 + 3 * 24 = 272 and y 8 +
    // 24 = 32, and the icon stands 8 pixels right of and 4 below it.
    EXPECT_NE(std::find(sprites.begin(), sprites.end(), "S109 280,36"), sprites.end());
    // Cell (1, 1), worked by another colony, has its corner at (200 + 24, 8 + 24) and is framed in
    // colour 12. The frame around the whole area starts one pixel outside its corner (200, 8), at
    // (199, 7).
    EXPECT_NE(std::find(outlines.begin(), outlines.end(), "224,32 c12"), outlines.end());
    EXPECT_NE(std::find(outlines.begin(), outlines.end(), "199,7 c0"), outlines.end());
}

// ---- panels -------------------------------------------------------------------------------------

TEST_F(ColonyScreen, PopulationGapShrinksAndEveryStepIsAPixel) {
    // The icons are spread with a gap of 2 pixels while there is room; from six colonists on the
    // gap turns negative and they overlap. It is kept as a signed byte, so 12 colonists store -9
    // and each icon covers nine pixels of its neighbour's width.
    struct row {
        int colonists;
        i8 gap;
    } rows[] = {{5, 2}, {6, -1}, {7, -3}, {12, -9}};
    for (const row &r : rows) {
        fresh_start();
        for (int i = 0; i < r.colonists; ++i) world.colonist(colony, 0, 0);
        call_colony_select(colony);
        recording_renderer rec;
        call_colony_screen_draw_population(0);
        EXPECT_EQ(static_cast<i8>(ds_read8(CS_POPULATION_GAP)), r.gap) << r.colonists;
        std::vector<int> xs, widths;
        for (const std::string &s : rec.only("S")) {
            // Sprites at other heights belong to the rest of the panel; y 142 is the colonists'
            // line.
            if (s.find(",142") == std::string::npos) continue;
            // From "S23 2,142" the part after the space is "2,142", and stoi stops at the comma.
            // In the next line the same trick reads the sprite number, which ends at the space.
            xs.push_back(std::stoi(s.substr(s.find(' ') + 1)));
            widths.push_back(pack_sprite_size("ICONS", std::stoi(s.substr(1))).width);
        }
        ASSERT_EQ(static_cast<int>(xs.size()), r.colonists);
        for (size_t i = 1; i < xs.size(); ++i) {
            EXPECT_GE(xs[i] - xs[i - 1], 1) << r.colonists;
            // Each colonist one icon (its width from the pack) and the gap after the last.
            EXPECT_EQ(xs[i] - xs[i - 1], widths[i - 1] + r.gap) << r.colonists;
        }
        EXPECT_EQ(xs[0], 2);
    }
}

TEST_F(ColonyScreen, RebelsAndToriesWithTheColourLimit) {
    // The colour follows the number of tories against the limit. At difficulty 2 the limit is 8:
    // 10 tories are over it but below 16, colour 4; half of 10 is 5, colour 15. At difficulty 4
    // the limit is 6 and 13 tories pass twice that, colour 12. The same 13 in a computer's colony
    // stay below 50, colour 15.
    struct row {
        const char *name;
        u8 nation, difficulty;
        int population;
        i16 rebels_percent;
        u8 colour; // 15 below the limit, 4 below twice the limit, else 12
    };
    // The limit is 10 - difficulty for the human's colony, 50 for a computer's.
    const row rows[] = {
        {"no rebels: tories only", 0, 2, 10, 0, 4}, {"all rebels: rebels only", 0, 2, 10, 100, 15},
        {"half and half", 0, 2, 10, 50, 15},        {"13 tories at difficulty 4", 0, 4, 13, 0, 12},
        {"a computer's colony", 1, 4, 13, 0, 15},
    };
    const sprite_size rebel_icon = pack_sprite_size("ICONS", 124);
    const sprite_size tory_icon = pack_sprite_size("ICONS", 125);
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh_start();
        // A row of another nation builds a second colony beside Alpha and selects that one; the
        // draw call takes no colony and goes by the selection.
        const i16 c = r.nation == 0 ? colony : world.colony(r.nation, 8, 5, "Theirs");
        for (int i = 0; i < r.population; ++i) world.colonist(c, 0, 0);
        call_colony_select(c);
        game_header_set_difficulty(r.difficulty);
        call_recorder fakes;
        // Fixes the share of rebels, so a row need not work out a record that would produce it.
        // The lambda refers to the row, and the recorder ends with the iteration.
        fakes.take("selected_colony_liberty_percent", 0, [&r](const std::vector<u16> &) -> u32 {
            return static_cast<u16>(r.rebels_percent);
        });
        recording_renderer rec;
        call_colony_screen_draw_population(0);
        const std::vector<std::string> sprites = rec.only("S");
        const bool rebels_shown =
            std::find(sprites.begin(), sprites.end(), "S124 2,132") != sprites.end();
        // The tory icon is set against the right edge: it ends at column 116, so its x depends on
        // the width in the pack.
        const std::string tory_at = "S125 " + std::to_string(117 - tory_icon.width) + ",132";
        const bool tories_shown =
            std::find(sprites.begin(), sprites.end(), tory_at) != sprites.end();
        EXPECT_EQ(rebels_shown, r.rebels_percent != 0);
        EXPECT_EQ(tories_shown, r.rebels_percent != 100);
        // 1000 lies right of any screen column, so the first glyph found always replaces it.
        int glyphs = 0, first_x = 1000;
        for (const std::string &g : rec.only("G")) {
            if (g.find(",133 ") == std::string::npos) continue;
            ++glyphs;
            first_x = std::min(first_x, std::stoi(g.substr(3)));
            EXPECT_EQ(std::stoi(g.substr(g.find(" c") + 2)), r.colour) << g;
        }
        // Without this the colour check in the loop would pass when no text was drawn.
        EXPECT_GT(glyphs, 0);
        // The rebels' text starts after their icon; the tories' ends before theirs.
        if (r.rebels_percent != 0) {
            EXPECT_EQ(first_x, 2 + rebel_icon.width);
        }
    }
}

// Each cell's number is reduced to its digits and their colours. Above 100 the hundreds digit has
// a colour of its own: 250 sugar gives 2 in colour 12 and 50 in colour 4. Food at 305 uses other
// colours, as it has no overflow, and an exported good is shown whole in colour 10.
TEST_F(ColonyScreen, GoodsRowColoursTheStock) {
    stock(0, 305); // food: never the overflow colours
    stock(1, 250); // sugar over the room of 100
    stock(2, 305);
    stock(3, 40); // exported, with the custom house
    building(18);
    // One bit for each good: 0x08 is bit 3, the good stocked with 40 above.
    ds_write8(colony_field(static_cast<u16>(colony), COLONY_EXPORTS), 0x08);
    recording_renderer rec;
    call_colony_screen_draw_goods(0);
    // Picks the glyphs from y 190 down whose x falls in the cell's 19 pixels and joins them in
    // drawing order. "G3 2,191 c148" becomes "3 c148;".
    auto glyphs_at = [&](int cell) {
        std::string s;
        for (const std::string &g : rec.only("G")) {
            const int x = std::stoi(g.substr(3));
            const int y = std::stoi(g.substr(g.find(',') + 1));
            if (y >= 190 && x >= 19 * cell && x < 19 * cell + 19)
                s += g.substr(1, 1) + g.substr(g.find(" c")) + ";";
        }
        return s;
    };
    EXPECT_EQ(glyphs_at(0), "3 c148;0 c61;5 c61;");
    EXPECT_EQ(glyphs_at(1), "2 c12;5 c4;0 c4;");
    EXPECT_EQ(glyphs_at(2), "3 c12;0 c4;5 c4;");
    EXPECT_EQ(glyphs_at(3), "4 c10;0 c10;");
}

// From 100 on the hundreds and the rest are two texts: the rest starts where the hundreds'
// glyphs end, their blank column included, so that "1" and "00" keep a column apart as the
// digits of one text do.
TEST_F(ColonyScreen, GoodsRowHundredsKeepTheirSpacing) {
    const far_pointer font = ds_read_far(TINY_FONT);
    for (const i16 s : {100, 138, 305}) {
        SCOPED_TRACE(s);
        // Overwriting the stock is enough between the values; the new recorder in each pass starts
        // with an empty list.
        stock(14, s);
        recording_renderer rec;
        call_colony_screen_draw_goods(0);
        std::vector<std::pair<char, int>> digits;
        for (const std::string &g : rec.only("G")) {
            const int x = std::stoi(g.substr(3));
            const int y = std::stoi(g.substr(g.find(',') + 1));
            // Cell 14 covers x 266 to 284.
            if (y >= 190 && x >= 19 * 14 && x < 19 * 14 + 19) digits.emplace_back(g[1], x);
        }
        ASSERT_EQ(digits.size(), 3u);
        for (std::size_t i = 1; i < digits.size(); ++i) {
            // The font holds the advance of a character at 1 plus its code. For 138 the 3 must
            // start at the x of the 1 plus the advance of "1", and the 8 likewise after the 3.
            const u8 advance = far_read8(far_add(font, static_cast<u16>(1 + digits[i - 1].first)));
            EXPECT_EQ(digits[i].second - digits[i - 1].second, advance) << "digit " << i;
        }
    }
}

TEST_F(ColonyScreen, PortHidesThe21stCarrierAndClosesHolds) {
    std::vector<i16> wagons;
    for (int i = 0; i < 21; ++i) wagons.push_back(world.unit(UNIT_WAGON_TRAIN, 0, 5, 3));
    call_colony_select(colony);
    // The port is drawn here without the run loop, so the number of carriers and the chosen one,
    // the first, are put in place by hand.
    ds_write16(CS_CARRIER_COUNT, 21);
    ds_write16(CS_CARRIER, 0);
    recording_renderer rec;
    call_colony_screen_draw_port(0);
    const std::vector<std::string> small = rec.only("S");
    // A "%25" in the record marks a sprite drawn at a quarter of its size.
    const auto scaled = std::count_if(small.begin(), small.end(), [](const std::string &s) {
        return s.find("%25") != std::string::npos;
    });
    EXPECT_EQ(scaled, 16) << "carriers 5 to 20 as small icons, the 21st not at all";
    // A wagon train has two holds: slots 2-5 closed.
    const auto closed = std::count_if(
        small.begin(), small.end(), [](const std::string &s) { return s.rfind("S123 ", 0) == 0; });
    // Six hold slots are drawn for the chosen carrier, so two open ones leave four closed.
    EXPECT_EQ(closed, 4);
}

TEST_F(ColonyScreen, HammerRowsAndTheToolsColour) {
    // Building 4's row costs the hammers and tools of each case; 16-pixel hammers give five
    // icons a row.
    const u16 row = static_cast<u16>(CS_BUILDING_ROW + CS_BUILDING_ROW_SIZE * 4);
    // Each case gives the cost of building 4 and the tools in stock, then the rows of hammer icons
    // and the colour of the tools text expected. The tools cost is stored in tens: 2 means 20, so
    // a stock of 19 is short and 20 is just enough.
    struct row_case {
        const char *name;
        i8 code;
        u16 hammers;
        u8 tools_tens;
        i16 tools_stock;
        int rows, per_row;
        int tools_colour; // -1: no tools text
    } rows[] = {
        {"nothing built", -1, 0, 0, 0, 1, 5, -1},
        {"64 hammers: 4 rows of 16", 4, 64, 0, 0, 4, 16, -1},
        {"20 hammers: 4 rows of 5", 4, 20, 0, 0, 4, 5, -1},
        {"tools short", 4, 10, 2, 19, 2, 5, 15},
        {"tools enough", 4, 10, 2, 20, 2, 5, 7},
    };
    // No fresh start is needed, because each pass writes all the fields a case varies.
    for (const row_case &r : rows) {
        ds_write16(static_cast<u16>(row + BUILDING_HAMMERS), r.hammers);
        ds_write8(static_cast<u16>(row + BUILDING_TOOLS), r.tools_tens);
        stock(14, r.tools_stock);
        ds_write8(colony_field(static_cast<u16>(colony), COLONY_PRODUCTION_CODE),
                  static_cast<u8>(r.code));
        // More hammers than any case costs, so the rows are filled to the end and the icons can be
        // counted: 64 give 4 * 16, 20 give 4 * 5 and 10 give 2 * 5.
        ds_write16(colony_field(static_cast<u16>(colony), COLONY_HAMMERS), 1000);
        recording_renderer rec;
        call_colony_screen_draw_production();
        // Counts the hammer icons by their y: the number of keys is the number of rows, each value
        // the icons in that row.
        std::map<int, int> per_y;
        for (const std::string &s : rec.only("S55 ")) ++per_y[std::stoi(s.substr(s.find(',') + 1))];
        EXPECT_EQ(static_cast<int>(per_y.size()), r.rows) << r.name;
        for (const auto &[y, n] : per_y) EXPECT_EQ(n, r.per_row) << r.name << " y " << y;
        // Stays -1 if no glyph falls in the band from y 170 to 177, which is how a case without a
        // tools text is recognised.
        int colour = -1;
        for (const std::string &g : rec.only("G")) {
            if (std::stoi(g.substr(g.find(',') + 1)) >= 170 &&
                std::stoi(g.substr(g.find(',') + 1)) < 178)
                colour = std::stoi(g.substr(g.find(" c") + 2));
        }
        EXPECT_EQ(colour, r.tools_colour) << r.name;
        // "BUY" only while something is built.
        EXPECT_EQ(!rec.only("GB ").empty(), r.code >= 0) << r.name;
    }
}

// ---- the run loop -------------------------------------------------------------------------------

class ColonyScreenLoop : public ColonyScreen {
  protected:
    // Cuts the run loop off from the machine. Time, mouse and keyboard come from the members now,
    // key_at and release_at; the drawing and bookkeeping calls that do not matter here do nothing
    // but are still counted; messages go to the list shown.
    void SetUp() override {
        ColonyScreen::SetUp();
        world.colonist(colony, 13, 28); // a carpenter
        auto none = [](const std::vector<u16> &) -> u32 { return 0; };
        for (const char *name :
             {"music_update", "keyboard_flush", "screen_redraw_all", "mouse_reset_events",
              "selected_colony_update", "selected_colony_compute_native_claims",
              "colony_screen_draw_land_map", "map_view_save_for_nation",
              "map_view_restore_for_nation", "status_expire", "colony_screen_handle_mouse",
              "colony_screen_end_drag", "colony_screen_blink"})
            fakes.take(name, 0, none);
        fakes.take("clock_ticks", 0, [this](const std::vector<u16> &) -> u32 { return now; });
        // The one place where time moves on: each wait adds a tick. A loop that stopped waiting
        // would never reach key_at or release_at and would hang the test.
        fakes.take("wait_for_next_tick", 0,
                   [this](const std::vector<u16> &) -> u32 {
                       ++now;
                       return 0;
                   },
                   {"ax", "dx"});
        // The release is seen on exactly one tick, the one equal to release_at, and no press is
        // ever reported.
        fakes.take("mouse_poll", 0, [this](const std::vector<u16> &) -> u32 {
            ds_write16(CS_MOUSE_RELEASED, now == release_at ? 1 : 0);
            ds_write16(CS_MOUSE_PRESSED, 0);
            return 0;
        });
        fakes.take("key_available", 0,
                   [this](const std::vector<u16> &) -> u32 { return now >= key_at ? 1 : 0; });
        // Reading uses the key up: key_at goes back to its idle value, so a test that runs the
        // screen twice has to set it again. The key returned, 27, is Escape.
        fakes.take("key_read", 0, [this](const std::vector<u16> &) -> u32 {
            key_at = 0xFFFFFFFF;
            return 27;
        });
        // Ends the loop through the same flag the screen itself tests, whatever the key.
        fakes.take("colony_screen_handle_key", 1, [](const std::vector<u16> &) -> u32 {
            ds_write16(CS_RUNNING, 0);
            return 0;
        });
        fakes.take("wait_for_key_or_click", 0);
        fakes.take("game_save_slot", 1);
        fakes.take("sound_command", 1);
        fakes.take("screen_show_bytes", 1);
        fakes.take("picture_load_into_surface", 6);
        fakes.take("status_hide", 1);
        fakes.take("status_set_area", 4);
        fakes.take("status_draw", 3);
        auto show_text = [this](const std::vector<u16> &a) -> u32 {
            shown.push_back(near(a[0]));
            return 0;
        };
        // The text's address comes in bx and not on the stack, so the argument count is 0 and a[0]
        // is the register.
        fakes.take("message_show_game_text", 0, show_text, {"bx"});
        // Kept as the message name and its two inserted texts, "NAME first/second", so that one
        // comparison covers both.
        fakes.take("message_show_with_advisor", 2, [this](const std::vector<u16> &a) -> u32 {
            shown.push_back(near(a[0]) + " " + slots[0] + "/" + slots[1]);
            return 0;
        });
        fakes.take("message_set_table_string", 2, [this](const std::vector<u16> &a) -> u32 {
            slots[a[0] & 1] = strings[a[1]];
            return 0;
        });
        fakes.take("message_set_string", 3, [this](const std::vector<u16> &a) -> u32 {
            slots[a[0] & 1] = far_text(far_make(a[2], a[1]));
            return 0;
        });
    }
    static std::string near(u16 at) { return far_text(far_make(DATA_SEGMENT, at)); }
    call_recorder fakes;
    // The largest value stands for "never": the clock starts at 1000 and cannot reach it in a
    // test.
    u32 now = 1000, key_at = 0xFFFFFFFF, release_at = 0xFFFFFFFF;
    std::vector<std::string> shown;
    // A slot keeps its text until it is set again, so a message may be recorded with a text that
    // an earlier one put there.
    std::string slots[2];
};

// The abandon flag is set together with view-only, and the colony must still be there afterwards:
// the colony count stays 1. The mouse handler is not called at all, since this mode waits for a
// key or click instead of running the loop.
TEST_F(ColonyScreenLoop, ViewOnlyClosesOnTheFirstKeyAndKeepsAnEmptyColony) {
    ds_write16(CS_VIEW_ONLY, 1);
    ds_write16(CS_ABANDON, 1);
    ds_write8(GAME_HEADER + 2, 0x80); // tutorial hints on: none shown to a scout
    call_colony_screen_run(static_cast<u16>(colony));
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
    EXPECT_EQ(fakes.count("colony_screen_handle_mouse"), 0u);
    EXPECT_EQ(ds_read16(COLONY_COUNT), 1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(ds_read16(CS_OPEN), 0);
    EXPECT_EQ(static_cast<i16>(ds_read16(CS_EXIT_MARK)), -1);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
}

// Two runs in one test. The first gets no input and runs out of time without saving; the second
// gets a mouse release after 30 ticks, which saves slot 5 and clears the word at 0x53C2.
TEST_F(ColonyScreenLoop, DemoClosesAfter600TicksOrSavesSlot5OnARelease) {
    ds_write8(0x0828, 1);
    call_colony_screen_run(static_cast<u16>(colony));
    EXPECT_EQ(now, 1000u + 600u) << "the 600th tick ends it";
    EXPECT_EQ(fakes.count("game_save_slot"), 0u);
    // Counted from the clock as the first run left it, since now is not reset between the runs.
    release_at = now + 30;
    ds_write16(0x53C2, 1);
    call_colony_screen_run(static_cast<u16>(colony));
    EXPECT_EQ(fakes.calls_of("game_save_slot"), (std::vector<std::string>{"game_save_slot 5"}));
    EXPECT_EQ(ds_read16(0x53C2), 0) << "the demo game ends";
    EXPECT_EQ(now, release_at + 1);
}

TEST_F(ColonyScreenLoop, BlinksEvery20TicksUntilAKeyEndsTheLoop) {
    // 70 lies between the third blink at 60 and the next one due at 80, so the expected count does
    // not hang on a single tick.
    key_at = now + 70;
    call_colony_screen_run(static_cast<u16>(colony));
    // Blinks at +20, +40, +60, and one before the key is handled (the phase shows).
    EXPECT_EQ(fakes.count("colony_screen_blink"), 4u);
    EXPECT_EQ(fakes.count("colony_screen_handle_key"), 1u);
    EXPECT_EQ(fakes.count("colony_screen_end_drag"), 1u);
}

TEST_F(ColonyScreenLoop, TutorialsShowOnceAndTheCarpenterNamesHammersAndFood) {
    ds_write8(GAME_HEADER + 2, 0x80);
    world.unit(UNIT_CARAVEL, 0, 5, 3);
    // Set before both runs, because reading the key in the first has cleared it. The second run
    // shows no further message: the list still has two entries after it.
    key_at = now + 1;
    call_colony_screen_run(static_cast<u16>(colony));
    key_at = now + 1;
    call_colony_screen_run(static_cast<u16>(colony));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "TUTORIAL4 Hammers/Food");
    EXPECT_EQ(shown[1], "TUTORIAL12 Alpha/Food");
    // The food shortage hint, once a game.
    ds_write16(COLONY_PRODUCTION_SHORTFALL, 2);
    // The redraw is stood in so that the two calls below come down to the shortage check. The
    // second call finds the hint already given and adds nothing.
    fakes.take("colony_screen_redraw_parts", 1);
    call_colony_screen_redraw_and_check_shortage();
    call_colony_screen_redraw_and_check_shortage();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[2], "TUTORIAL16");
}

TEST_F(ColonyScreenLoop, ANewBuildingDissolvesInWithItsSound) {
    // A building waiting to be shown is passed in this word by its number. The screen plays the
    // sound, dissolves the picture in, and the colony owns the building by the end of the run.
    ds_write16(CS_NEW_BUILDING, 15);
    key_at = now + 1;
    call_colony_screen_run(static_cast<u16>(colony));
    EXPECT_EQ(fakes.calls_of("sound_command"), (std::vector<std::string>{"sound_command 84"}));
    EXPECT_EQ(fakes.calls_of("screen_show_bytes"),
              (std::vector<std::string>{"screen_show_bytes 8"}));
    EXPECT_NE(call_current_colony_has_building(15), 0);
    // 0xFFFF means no new building. The count of sounds covers both runs, so it staying at 1 shows
    // that the second was silent.
    ds_write16(CS_NEW_BUILDING, 0xFFFF);
    key_at = now + 1;
    call_colony_screen_run(static_cast<u16>(colony));
    EXPECT_EQ(fakes.count("sound_command"), 1u);
}

// ---- the loop headless, through the script runner -------------------------------------------

// The colony screen opened through colony_screen_run's catalogue wrapper on a world of the
// fixture builder, with the real clock, keyboard, mouse and drawing: the script's keys end it and
// its shots are checked by region. The sprites are solid blocks of one colour a sheet, sized as
// the asset pack's; the fonts draw solid blocks. Stood in: the callees still placeholders (the
// screen's input, the full-screen redraw, saving), the picture file (the background is painted
// instead), the small map, the sound and the music.
class ColonyScreenHeadless : public ColonyScreen {
  protected:
    // One colour for each source, all different, so that counting a colour in a region tells which
    // sheet was drawn there.
    static constexpr u8 BACKGROUND = 0x66, ICON = 0x3C, BUILDING = 0x4D, PHYS0 = 0x5E;
    // These sheets hold pixels and need more room than the size-only ones of the base fixture: 16
    // KB for the icons, 20 KB for the buildings and 28 KB for the last, which ends where the base
    // fixture's sheets begin at 0x9000.
    static constexpr u16 ICONS_SOLID = 0x8000, BUILDINGS_SOLID = 0x8400, PHYS0_SOLID = 0x8900;
    static constexpr u16 LARGE_FONT_SEGMENT = 0x9900;

    void SetUp() override {
        ColonyScreen::SetUp();
        world.colonist(colony, 13, 28); // a carpenter
        world.colonist(colony, 0, 0);   // a farmer on the land
        building(15);
        stock(0, 40);
        stock(5, 120);
        // Replaces the surface of the base fixture with the video memory, so that what the screen
        // draws can be seen in a shot.
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, HEADLESS_VGA_SEGMENT});
        mem_fill(BACKGROUND_PIXELS, 0, BACKGROUND, 320 * 200);
        ds_write_far(ICONS_SHEET, pack_solid_sprite_sheet(ICONS_SOLID, "ICONS", ICON));
        ds_write_far(BUILDING_SHEET,
                     pack_solid_sprite_sheet(BUILDINGS_SOLID, "BUILDING", BUILDING));
        ds_write_far(PHYS0_SHEET, pack_solid_sprite_sheet(PHYS0_SOLID, "PHYS0", PHYS0));
        // Both fonts start as the fake one and then get their five glyph rows filled with 0xFF, so
        // any character leaves a solid block that a region check can find.
        for (const u16 segment : {FONT_SEGMENT, LARGE_FONT_SEGMENT}) {
            const far_pointer font = fake_tiny_font(segment);
            for (u16 r = 0; r < 5; ++r) far_write8(far_add(font, static_cast<u16>(400 + r)), 0xFF);
        }
        ds_write_far(LARGE_FONT, far_make(LARGE_FONT_SEGMENT, 0));
        ds_write8(GAME_HEADER + 2, 0); // no tutorial hints
        // The clock, the key and the mouse polling are missing from this list on purpose of the
        // run: the loop needs the real ones to receive the script's input.
        for (const char *name : {"music_update", "screen_redraw_all", "colony_screen_handle_mouse",
                                 "colony_screen_end_drag", "colony_screen_draw_land_map",
                                 "selected_colony_compute_native_claims",
                                 "map_view_save_for_nation", "map_view_restore_for_nation"})
            fakes.take(name, 0);
        fakes.take("colony_screen_handle_key", 1);
        fakes.take("game_save_slot", 1);
        fakes.take("sound_command", 1);
        // The picture: the background surface painted in one colour.
        fakes.take("picture_load_into_surface", 6);
    }
    // Runs the screen under the script; the virtual time it took in milliseconds.
    double run(const std::string &script, const std::string &shot_name, bmp_image &shot) {
        // The runner has to exist before the screen opens, as the screen does not return until the
        // script's key ends it, and has to outlive the call so that the shot can be fetched by
        // name.
        headless_script runner(script);
        call_colony_screen_run(static_cast<u16>(colony));
        const double took = virtual_clock_ms;
        runner.shot(shot_name, shot);
        return took;
    }
    // The checks both modes share: the panels drawn where the layout puts them.
    static void expect_panels(const bmp_image &shot) {
        // A failed ASSERT leaves this function but not the test that called it. The size is
        // checked first because the regions below assume a 320 by 200 picture.
        ASSERT_EQ(shot.width, 320);
        ASSERT_EQ(shot.height, 200);
        // The buildings in the upper left, the colonists and goods as icons lower down, the
        // title line in the font's blocks on the top line.
        EXPECT_GT(region_count(shot, {0, 8, 200, 120}, BUILDING), 0);
        // The land area starts at x 200; no building sprite may reach into it.
        EXPECT_EQ(region_count(shot, {200, 8, 120, 120}, BUILDING), 0);
        // The background is one flat colour, so a second colour on the top line means that the
        // title was drawn.
        EXPECT_GT(region_colours(shot, {0, 0, 320, 7}).size(), 1u);
        // The population's icons from (2, 142); the goods row: one icon in each of the 16
        // cells of 19 pixels from x 1, at y 181.
        EXPECT_GT(region_count(shot, {2, 142, 16, 16}, ICON), 0);
        // The last cell starts at 19 * 15 + 1 = 286 and ends at 304.
        for (int k = 0; k < 16; ++k)
            EXPECT_GT(region_count(shot, {19 * k + 1, 181, 19, 16}, ICON), 0) << "good " << k;
    }
    call_recorder fakes;
};

TEST_F(ColonyScreenHeadless, ViewOnlyShowsTheColonyUntilTheFirstKey) {
    ds_write16(CS_VIEW_ONLY, 1);
    bmp_image shot;
    // The two waits before the key add up to 0.5 + 0.2 = 0.7 seconds, the 700 milliseconds
    // required below.
    const double took =
        run("wait 0.5\nshot colony-view\nwait 0.2\nkey Escape\n", "colony-view", shot);
    EXPECT_GE(took, 700.0) << "the screen stayed until the key";
    expect_panels(shot);
    EXPECT_EQ(ds_read16(CS_OPEN), 0);
    EXPECT_EQ(ds_read16(COLONY_COUNT), 1);
    EXPECT_EQ(fakes.count("screen_redraw_all"), 1u);
    EXPECT_EQ(fakes.count("game_save_slot"), 0u);
}

TEST_F(ColonyScreenHeadless, DemoShowsTheColonyAndAKeySavesSlot5) {
    // The same two switches as in the loop test of the demo, here ended by a key from the script
    // instead of a mouse release.
    ds_write8(0x0828, 1);
    ds_write16(0x53C2, 1);
    bmp_image shot;
    run("wait 0.5\nshot colony-demo\nwait 0.5\nkey Escape\n", "colony-demo", shot);
    expect_panels(shot);
    EXPECT_EQ(fakes.calls_of("game_save_slot"), (std::vector<std::string>{"game_save_slot 5"}));
    EXPECT_EQ(ds_read16(0x53C2), 0) << "the demo game ends";
}

// A session on the screen through the script runner with the screen's own mouse and keys: the
// script drags Lumber from the goods row onto a wagon train in port, drags part of it back with
// Shift held (the amount box stood in) and leaves with Escape.
class ColonySession : public ColonyScreenHeadless {
  protected:
    void SetUp() override {
        ColonyScreenHeadless::SetUp();
        for (const char *name :
             {"colony_screen_handle_mouse", "colony_screen_handle_key", "colony_screen_end_drag"})
            fakes.forget(name);
        // The wagon stands on the colony's own tile, (5, 3), which puts it in the port panel.
        wagon = world.unit(12, 0, 5, 3);
        ds_write16(MOUSE_DRIVER_PRESENT, 0xFFFF); // the machine's mouse services answer
        bios_mouse_reset();
        // The driver's column is shifted right by one to get the screen's, so column 210 of the
        // driver is x 105 of the script.
        ds_write8(POINTER_X_SHIFT, 1); // the driver counts 640 columns
    }
    i16 wagon = -1;
};

TEST_F(ColonySession, GoodsGoToAWagonTrainAndPartOfThemBack) {
    std::vector<u16> asked;
    // Answers 30 for the amount box and notes which text section it was asked with. One entry at
    // the end shows that the first drag, without Shift, did not ask.
    fakes.take("colony_screen_ask_amount", 2, [&asked](const auto &a) -> u32 {
        asked.push_back(a[0]);
        return 30;
    });
    std::vector<std::string> lines;
    // The line is copied during the call, up to its zero or 80 characters, since the same buffer
    // serves the next message.
    fakes.take("status_show_and_draw", 2, [&lines](const auto &) -> u32 {
        std::string t;
        for (u16 i = 0; i < 80 && ds_read8(static_cast<u16>(CS_STATUS_TEXT + i)); ++i)
            t += static_cast<char>(ds_read8(static_cast<u16>(CS_STATUS_TEXT + i)));
        lines.push_back(t);
        return 0;
    });
    bmp_image loaded;
    // x 105 lies in the goods cell from 95 to 113, good 5, Lumber, which starts with 120. The drag
    // goes to the wagon in steps with a wait after each, so the loop sees the pointer move. The
    // shot is taken between the two drags; the second starts on the wagon's hold and ends on the
    // goods row.
    run("wait 0.3\n"
        "press 105 188\nwait 0.2\nmove 120 170\nwait 0.2\nmove 138 155\nwait 0.2\n"
        "release 138 155\nwait 0.3\nshot session-loaded\n"
        "down Shift_L\npress 131 172\nwait 0.2\nmove 105 188\nwait 0.2\nrelease 105 188\n"
        "wait 0.3\nup Shift_L\nwait 0.2\nkey Escape\n",
        "session-loaded", loaded);
    // The status line told each move (the fixture gives no message labels: they read "Gold:").
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].rfind("100 Lumber ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[3].rfind("30 Lumber ", 0), 0u) << lines[3];
    EXPECT_NE(lines[3].find("Alpha"), std::string::npos) << lines[3];
    // 120 in stock, less the 100 loaded, plus the 30 brought back, gives 50. The wagon keeps 100 -
    // 30 = 70 in a single hold.
    EXPECT_EQ(colony_stock(static_cast<u16>(colony), 5), 50);
    ASSERT_EQ(unit_holds_used(static_cast<u16>(wagon)), 1u);
    EXPECT_EQ(call_unit_cargo_amount(wagon, 0), 70);
    EXPECT_EQ(asked, (std::vector<u16>{CS_SECTION_HOWMUCH2}));
    expect_panels(loaded);
    EXPECT_EQ(ds_read16(CS_OPEN), 0);
}

} // namespace
