// The colony screen's input: the mouse areas and the drop matrix, the keys, the cargo
// transfers, the unit menus and the custom house, the job-change approval with its refusals
// and land claims, and the production menu's purchase. States come from the world builder; the
// text boxes answer through the recording double, and the status line, the redraws and the
// menus' boxes are stood in by a call recorder that notes what they were given.
#include "call_recorder.h"
#include "colony_cargo.h"
#include "colony_clicks.h"
#include "colony_jobs.h"
#include "colony_menus.h"
#include "colony_record.h"
#include "colony_screen_input.h"
#include "colony_screen_state.h"
#include "colony_turn.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_cargo.h"
#include "glue_colony_clicks.h"
#include "glue_colony_jobs.h"
#include "glue_colony_menus.h"
#include "glue_colony_screen_input.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_names.h"
#include "glue_production_menu.h"
#include "glue_unit_cargo.h"
#include "names.h"
#include "nation_record.h"
#include "text_box_double.h"
#include "text_file.h"
#include "unit.h"
#include "world_fixture.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Unit type numbers as world.unit and the type records take them. A type shows up in the recorded
// status texts through its name entry, so the caravel, type 13, reads there as "T13".
constexpr u8 CARAVEL = 13, WAGON_TRAIN = 12, TREASURE = 10, SOLDIER = 2, COLONIST = 0;
// Goods numbers, which are also the places in GOODS below: 1 is Sugar, 4 Furs, 6 Ore, 11 Cloth.
// The colony's stock words, the export bits and the price bytes are reached with the same numbers.
constexpr i16 SUGAR = 1, ORE = 6, FOOD = 0, CLOTH = 11, FURS = 4;
// Name entries are made-up numbers in separate ranges, so that name() can tell from an entry alone
// whether a goods or a unit type was named: goods take 100 to 115 and types start at 200.
constexpr u16 GOODS_NAME_BASE = 100, TYPE_NAME_BASE = 200;
// The order has to follow the goods numbers, since name() and JobMenu::write_names index this
// table directly with them.
const char *const GOODS[16] = {"Food",  "Sugar",       "Tobacco", "Cotton", "Furs",   "Lumber",
                               "Ore",   "Silver",      "Horses",  "Rum",    "Cigars", "Cloth",
                               "Coats", "Trade Goods", "Tools",   "Muskets"};

// Copies a string out of the emulated memory, byte by byte, up to its closing zero. The limit of
// 200 bytes ends the loop when no zero is found, so a wrong pointer gives a long odd text in the
// failure message and not an endless loop.
std::string far_text(far_pointer p) {
    std::string s;
    for (u16 i = 0; i < 200; ++i) {
        const u8 c = far_read8(far_add(p, i));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}

// The base fixture of the colony screen's tests. It keeps one colony, "Alpha", of power 0,
// selected and with its screen marked open, and turns the status line's calls into plain text that
// a table row can compare in one go.
class ColonyInput : public WorldTest {
  protected:
    // The base class goes first because fresh() already works on the world it provides.
    void SetUp() override {
        WorldTest::SetUp();
        fresh();
    }
    // A new world with the colony selected and its screen open.
    void fresh() {
        // The recorded texts are emptied together with the world, because table tests call fresh()
        // once a row and then look at shown.back() or shown.empty(); a text left from the row
        // before would be taken for this row's.
        line.clear();
        shown.clear();
        // The reset has to come before all the writes below, since it clears the machine's memory.
        // For the same reason whatever a test or a derived fixture has written itself must be
        // written again after a call of fresh().
        world.reset();
        call_buildings_init();
        world.map({
            "::::::::::",
            ":~~pppppp:",
            ":~~pppppp:",
            ":~~pppppp:",
            ":~~pppppp:",
            ":~~pppppp:",
            "::::::::::",
        });
        // The colony stands at column 4, row 3, with a 'p' cell on each of its eight sides. Units
        // meant to be in the colony are therefore made at 4, 3 throughout the tests. It starts
        // without colonists, so each test adds the ones it counts on.
        colony = world.colony(0, 4, 3, "Alpha");
        // The selection must be made before cs_colony_at() or cs_colony_word() is used: the
        // helpers below and the tests reach this colony's record through them without naming the
        // colony.
        call_colony_select(colony);
        // Each goods' name word gets its own entry number, 100 plus the goods: Sugar becomes 101.
        // The status recorder is handed that number and name() turns it back into the word.
        for (u16 g = 0; g < 16; ++g)
            ds_write16(static_cast<u16>(NAMES_GOODS + 2 * g),
                       static_cast<u16>(GOODS_NAME_BASE + g));
        // The first word of each of the 23 unit type records is its name entry, 200 plus the type,
        // so a message about a caravel carries 213.
        for (u16 t = 0; t < 23; ++t)
            ds_write16(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * t),
                       static_cast<u16>(TYPE_NAME_BASE + t));
        // Some code paths ask the player only while the screen is open; the unloading test clears
        // this word again and gets the goods landed without a question.
        cs_set_word(CS_OPEN, 1);
    }
    // The status line and the redraws, noted as text: "L4 Sugar ! 3/120" and so on.
    void record_status(call_recorder &fakes) {
        // The pieces of a message are joined in `line` as they come in, each followed by one
        // blank. Hiding the status starts a new message, so a text is complete only if the code
        // under test hides first, appends next and shows last.
        fakes.take("status_hide", 1, [this](const auto &) -> u32 {
            line.clear();
            return 0;
        });
        // A label is noted by its number and not by its words, so the expected texts hold "L2" or
        // "L4" and don't depend on a label file.
        fakes.take("status_append_message_label", 1, [this](const auto &a) -> u32 {
            line += "L" + std::to_string(a[0]) + " ";
            return 0;
        });
        fakes.take("status_append_table_string", 1, [this](const auto &a) -> u32 {
            line += name(a[0]) + " ";
            return 0;
        });
        fakes.take("status_append_number", 1, [this](const auto &a) -> u32 {
            line += std::to_string(a[0]) + " ";
            return 0;
        });
        // The string comes as two words, offset first and segment second, which is why they are
        // swapped for far_make().
        fakes.take("status_append", 2, [this](const auto &a) -> u32 {
            line += far_text(far_make(a[1], a[0])) + " ";
            return 0;
        });
        // The screen's code takes back the blank after a word to set punctuation against it: "L4
        // Sugar " loses its blank, "! " follows, and the shown text is "L4 Sugar! 3/120".
        fakes.take("status_remove_last_character", 0, [this](const auto &) -> u32 {
            if (!line.empty()) line.pop_back();
            return 0;
        });
        // Showing closes the message: the joined text goes into `shown` with the two arguments of
        // the call behind it, as in "3/120". The line itself is left as it is, because clearing it
        // belongs to status_hide.
        fakes.take("status_show_and_draw", 2, [this](const auto &a) -> u32 {
            shown.push_back(line + std::to_string(a[0]) + "/" + std::to_string(a[1]));
            return 0;
        });
        // The redraws are stood in without any action, so they are counted but draw nothing.
        fakes.take("colony_screen_redraw", 0);
        fakes.take("colony_screen_redraw_and_check_shortage", 0);
    }
    // Turns a name entry back into readable text by its range: 101 is in the goods range and gives
    // "Sugar", 213 is not and gives "T13".
    static std::string name(u16 entry) {
        if (entry >= GOODS_NAME_BASE && entry < GOODS_NAME_BASE + 16)
            return GOODS[entry - GOODS_NAME_BASE];
        return "T" + std::to_string(entry - TYPE_NAME_BASE);
    }
    // The stock is a row of signed 16-bit words in the colony's record, so goods g lies 2 * g
    // bytes in. Being signed, it tops out at 32767, which the cheat key test relies on.
    i16 stock(i16 g) { return cs_colony_word(static_cast<u16>(COLONY_STOCK + 2 * g)); }
    // Writes straight into the record and applies no storage limit, which lets a test start from a
    // stock larger than the store holds.
    void set_stock(i16 g, i16 v) {
        ds_write16(cs_colony_at(static_cast<u16>(COLONY_STOCK + 2 * g)), static_cast<u16>(v));
    }
    // Puts a unit of power 0 on the colony's tile and sets the port's carrier count to 1, however
    // many were made before. A test that needs the port to list several has to write the count
    // itself afterwards.
    i16 carrier(u8 type = CARAVEL) {
        const i16 u = world.unit(type, 0, 4, 3);
        cs_set_word(CS_CARRIER_COUNT, 1);
        return u;
    }
    // Lists the used holds in slot order as pairs of goods and amount. Comparing the whole list
    // also catches a slot that moved or an empty slot left behind, which a look at single amounts
    // would miss.
    std::vector<std::pair<int, int>> holds(i16 u) {
        std::vector<std::pair<int, int>> v;
        for (u16 s = 0; s < unit_holds_used(static_cast<u16>(u)); ++s)
            v.emplace_back(call_unit_cargo_type(u, static_cast<i16>(s)),
                           call_unit_cargo_amount(u, static_cast<i16>(s)));
        return v;
    }
    i16 colony = 0;
    std::string line;
    // One entry for each message that was really shown, oldest first.
    std::vector<std::string> shown;
};

// ---- mouse ------------------------------------------------------------------------------------

TEST_F(ColonyInput, PointerPositionsGiveAreas) {
    // The points sit on the edges of the areas, one pixel inside and one outside. The answers are
    // 0 population, 1 land, 2 buildings, 3 info tabs, 4 info panel, 5 goods, 8 port, 9 exit and 10
    // the title strip; 20 stands for the gaps, as at x 199 between the buildings and the land.
    struct row {
        i16 x, y, area;
    } rows[] = {
        {200, 8, 1},    {319, 127, 1},  {199, 8, 20},   {198, 127, 2},  {305, 179, 9},
        {304, 179, 5},  {0, 199, 5},    {0, 130, 0},    {119, 177, 0},  {303, 132, 3},
        {302, 132, 20}, {211, 177, 4},  {121, 130, 8},  {205, 130, 20}, {10, 0, 10},
        {319, 6, 10},   {120, 129, 20}, {120, 128, 20}, {210, 178, 20}, {301, 132, 4},
    };
    for (const row &r : rows) {
        // The words at 0x07E8 and 0x07EA are the pointer's x and y as the screen's code reads
        // them; the mouse tests below place the pointer by writing here.
        ds_write16(0x07E8, static_cast<u16>(r.x));
        ds_write16(0x07EA, static_cast<u16>(r.y));
        EXPECT_EQ(call_colony_screen_area_at_mouse(), r.area) << r.x << "," << r.y;
    }
}

TEST_F(ColonyInput, DropsReachOnlyTheirTargets) {
    // Every click handler is stood in, so that a row can compare the complete list of calls: a
    // drop that reached a second handler fails as surely as one that reached the wrong one.
    const char *handlers[] = {"colony_screen_click_population", "colony_screen_click_land",
                              "colony_screen_click_buildings",  "colony_screen_click_info_tabs",
                              "colony_screen_click_info_panel", "colony_screen_click_goods",
                              "colony_screen_click_port",       "colony_screen_click_exit",
                              "colony_screen_rename_colony"};
    // Kind 7 is a load of goods and kind 6 a colonist. Goods may land on the port or the goods
    // row, a colonist on the population, the land or the buildings; each kind is also dropped on
    // the other's targets, where nothing may run.
    struct row {
        i16 kind, x, y;
        const char *handler; // nullptr: nothing runs
    } rows[] = {
        {7, 150, 150, "colony_screen_click_port"},
        {7, 50, 190, "colony_screen_click_goods"},
        {7, 50, 50, nullptr},
        {7, 250, 50, nullptr},
        {7, 50, 150, nullptr},
        {7, 310, 150, nullptr},
        {6, 50, 150, "colony_screen_click_population"},
        {6, 250, 50, "colony_screen_click_land"},
        {6, 50, 50, "colony_screen_click_buildings"},
        {6, 150, 150, nullptr},
        {6, 50, 190, nullptr},
        {6, 312, 190, nullptr},
    };
    for (const row &r : rows) {
        call_recorder fakes;
        for (const char *h : handlers) fakes.take(h, 0);
        cs_set_word(CS_PRESSED_AREA, r.kind);
        // There is activity but no new press, so the pass goes by the kind already in
        // CS_PRESSED_AREA and not by the area under the pointer alone.
        ds_write16(CS_MOUSE_PRESSED, 0);
        ds_write16(CS_MOUSE_ACTIVE, 1);
        ds_write16(0x07E8, static_cast<u16>(r.x));
        ds_write16(0x07EA, static_cast<u16>(r.y));
        call_colony_screen_handle_mouse();
        const std::vector<std::string> expected =
            r.handler ? std::vector<std::string>{r.handler} : std::vector<std::string>{};
        EXPECT_EQ(fakes.calls, expected) << r.kind << " at " << r.x << "," << r.y;
        EXPECT_EQ(cs_word(CS_PRESSED_AREA), r.kind); // the drag kind stays through the pass
    }
}

TEST_F(ColonyInput, RestsDescribeOnlyBuildingsLandAndGoods) {
    // A rest is the pointer standing still with no button activity. The options byte can silence
    // it: the value 2 stops the description of a building, the value 1 those of the land and the
    // goods. The last three rows rest on the population, the port and the exit, which describe
    // nothing even with no option set.
    struct row {
        i16 x, y;
        u8 options;
        bool runs;
    } rows[] = {{50, 50, 0, true},   {50, 50, 2, false},   {250, 50, 0, true},
                {250, 50, 1, false}, {50, 190, 0, true},   {50, 190, 1, false},
                {50, 150, 0, false}, {150, 150, 0, false}, {312, 190, 0, false}};
    for (const row &r : rows) {
        call_recorder fakes;
        // The handlers of the silent areas are stood in as well, so that a call to one of them
        // would be counted against the row.
        for (const char *h : {"colony_screen_click_buildings", "colony_screen_click_land",
                              "colony_screen_click_goods", "colony_screen_click_population",
                              "colony_screen_click_port", "colony_screen_click_exit"})
            fakes.take(h, 0);
        ds_write8(GAME_HEADER + 4, r.options);
        ds_write16(CS_MOUSE_PRESSED, 0);
        // With the activity word at 0 the pass counts as a rest; the drop test above differs from
        // this one in setting it to 1.
        ds_write16(CS_MOUSE_ACTIVE, 0);
        ds_write16(0x07E8, static_cast<u16>(r.x));
        ds_write16(0x07EA, static_cast<u16>(r.y));
        call_colony_screen_handle_mouse();
        EXPECT_EQ(fakes.calls.size(), r.runs ? 1u : 0u) << r.x << "," << r.y;
    }
}

TEST_F(ColonyInput, ExitClosesOnReleaseOfAPressBegunOnIt) {
    // Pressed on the exit, released over the land: closes.
    cs_set_word(CS_RUNNING, 1);
    // Area 9 is the exit. Since the press began there, the release closes the screen even though
    // the pointer has moved to 250, 50 over the land, and the land's handler must not see it.
    cs_set_word(CS_PRESSED_AREA, 9);
    ds_write16(CS_MOUSE_PRESSED, 0);
    ds_write16(CS_MOUSE_ACTIVE, 1);
    ds_write16(CS_MOUSE_RELEASED, 1);
    ds_write16(0x07E8, 250);
    ds_write16(0x07EA, 50);
    {
        call_recorder fakes;
        fakes.take("colony_screen_click_land", 0);
        call_colony_screen_handle_mouse();
        EXPECT_EQ(fakes.count("colony_screen_click_land"), 0u);
    }
    EXPECT_EQ(cs_word(CS_RUNNING), 0);
    // Pressed over the land, released over the exit: the land's handler has the release.
    cs_set_word(CS_RUNNING, 1);
    // The mirror case. The release word is still the 1 written above, and the test counts on that:
    // the land owns the press, so its handler gets the release and the screen keeps running with
    // the pointer on the exit.
    cs_set_word(CS_PRESSED_AREA, 1);
    ds_write16(0x07E8, 310);
    ds_write16(0x07EA, 190);
    call_recorder fakes;
    fakes.take("colony_screen_click_land", 0);
    call_colony_screen_handle_mouse();
    EXPECT_EQ(fakes.count("colony_screen_click_land"), 1u);
    EXPECT_EQ(cs_word(CS_RUNNING), 1);
}

TEST_F(ColonyInput, EmptyPopulationRowHitsNobody) {
    // The fixture's colony has no colonists yet, so whatever the pointer's x, the answer has to be
    // -1 and not the index 0 of someone who isn't there.
    ds_write16(0x07E8, 40);
    EXPECT_EQ(call_colony_screen_colonist_at_mouse(), -1);
}

TEST_F(ColonyInput, GoodsDragPointerTellsFullLoads) {
    call_recorder fakes;
    fakes.take("colony_screen_set_drag_pointer", 4);
    // 100 is a full hold and gets the pointer picture 24; 99 is one short of it and gets 40. The
    // pair pins the border between the two.
    call_colony_screen_drag_goods(SUGAR, 100);
    call_colony_screen_drag_goods(SUGAR, 99);
    const auto calls = fakes.calls_of("colony_screen_set_drag_pointer");
    ASSERT_EQ(calls.size(), 2u);
    // The first 34 characters are the function's name, 30 long, and its first argument between two
    // blanks. The other three arguments are left out of the comparison, and the closing blank
    // keeps 24 from matching a longer number.
    EXPECT_EQ(calls[0].substr(0, 34), "colony_screen_set_drag_pointer 24 ");
    EXPECT_EQ(calls[1].substr(0, 34), "colony_screen_set_drag_pointer 40 ");
    // Starting the drag also has to store the drag kind, since that word is what later decides
    // where the goods may be dropped.
    EXPECT_EQ(cs_word(CS_PRESSED_AREA), CS_DRAG_GOODS);
    EXPECT_EQ(cs_word(CS_DRAGGING), 1);
}

// ---- press and hold -----------------------------------------------------------------------------

TEST_F(ColonyInput, HoldingALandWorkerEightTicksStartsADrag) {
    world.colonist(colony, 0, 28);
    ds_write16(0x07E8, 250); // column 2
    ds_write16(0x07EA, 40);  // row 1
    // The focus and the cursor already stand on the cell under the pointer. Otherwise the pass
    // would count as a move onto another cell, which forgets the press, as the end of this test
    // shows.
    cs_set_word(CS_FOCUS, 0);
    cs_set_word(CS_TILE_X, 2);
    cs_set_word(CS_TILE_Y, 1);
    ds_write16(CS_MOUSE_ACTIVE, 1);
    ds_write16(CS_MOUSE_BUTTONS, 1);
    cs_set_word(CS_PRESS_SEEN, 1);
    u32 clock = 100;
    // The click time holds the tick from which the hold counts as a drag, here eight past a press
    // at 100. At 107 nothing may happen yet, at 108 the drag starts.
    ds_write32(CS_CLICK_TIME, 108);
    call_recorder fakes;
    fakes.take("clock_ticks", 0, [&clock](const auto &) -> u32 { return clock; });
    fakes.take("colony_screen_drag_colonist", 1);
    fakes.take("colony_screen_redraw_and_check_shortage", 0);
    // Only the cell at column 2, row 1 has a worker, colonist 0; the others answer 0xFFFF for
    // nobody.
    fakes.take("selected_colony_tile_worker", 2,
               [](const auto &a) -> u32 { return a[0] == 2 && a[1] == 1 ? 0 : 0xFFFF; });
    clock = 107;
    call_colony_screen_click_land();
    EXPECT_EQ(fakes.count("colony_screen_drag_colonist"), 0u);
    clock = 108;
    call_colony_screen_click_land();
    EXPECT_EQ(fakes.calls_of("colony_screen_drag_colonist"),
              (std::vector<std::string>{"colony_screen_drag_colonist 0"}));
    // Sliding onto another cell without a new press: no drag from it.
    ds_write16(0x07E8, 275);
    // The button is still down but the cell under the pointer is a new one. The seen press is
    // dropped with the move, so the count of drags stays at the one from before, although the time
    // has long run out.
    call_colony_screen_click_land();
    EXPECT_EQ(cs_word(CS_PRESS_SEEN), 0);
    EXPECT_EQ(fakes.count("colony_screen_drag_colonist"), 1u);
}

// The colony model answers a free cell's worker as 255: a colonist dropped there works it, and
// holding the button on the free cell drags nobody.
TEST_F(ColonyInput, ADroppedColonistWorksAFreeCellAndAFreeCellDragsNobody) {
    world.colonist(colony, 14, 28); // a blacksmith
    call_recorder fakes;
    fakes.take("colony_screen_redraw_and_check_shortage", 0);
    fakes.take("colony_screen_drag_colonist", 1);
    fakes.take("selected_colony_approve_job_change", 2, [](const auto &a) -> u32 {
        call_selected_colony_set_colonist_job(static_cast<i16>(a[0]), static_cast<i16>(a[1]));
        return 0;
    });
    ASSERT_EQ(call_selected_colony_tile_worker(3, 1), 255);
    ds_write16(0x07E8, 280); // column 3
    ds_write16(0x07EA, 40);  // row 1
    cs_set_word(CS_FOCUS, 0);
    cs_set_word(CS_TILE_X, 3);
    cs_set_word(CS_TILE_Y, 1);
    ds_write16(CS_MOUSE_ACTIVE, 1);
    ds_write16(CS_MOUSE_BUTTONS, 1);
    cs_set_word(CS_PRESS_SEEN, 1);
    // With the time at 0 the wait is already over, so it is the free cell and not the clock that
    // keeps a drag from starting.
    ds_write32(CS_CLICK_TIME, 0);
    call_colony_screen_click_land();
    EXPECT_EQ(fakes.count("colony_screen_drag_colonist"), 0u);
    // The second half is the drop: the same cell, the button now up, the release edge set and
    // colonist 0 as the load. The handler has to treat 255 as free, ask for job 0 and then enter
    // the colonist as the cell's worker.
    cs_set_word(CS_PRESSED_AREA, CS_DRAG_COLONIST);
    cs_set_word(CS_COLONIST, 0);
    ds_write16(CS_MOUSE_BUTTONS, 0);
    ds_write16(CS_MOUSE_RELEASED, 1);
    call_colony_screen_click_land();
    EXPECT_EQ(fakes.calls_of("selected_colony_approve_job_change"),
              (std::vector<std::string>{"selected_colony_approve_job_change 0 0"}));
    EXPECT_EQ(call_selected_colony_tile_worker(3, 1), 0);
    EXPECT_EQ(call_selected_colony_colonist_job(0), 0);
}

// A right click released on an inner land cell shows its terrain's page, and the screen is then
// built again from its picture, as after every other page of the screen; a cell whose reach
// value is 16 shows no page and rebuilds nothing.
TEST_F(ColonyInput, ARightClickOnLandShowsItsPageThenBuildsTheScreenAgain) {
    // The reach bytes of the land cells, five to a column, so the cell at column x and row y is at
    // 5 * x + y.
    constexpr u16 REACH = 0x8DF0;
    const struct {
        u8 reach;
        std::vector<std::string> calls;
    } rows[] = {
        {0, {"pedia_show_terrain", "colony_screen_reload"}},    // a cell that can be worked
        {0x40, {"pedia_show_terrain", "colony_screen_reload"}}, // worked by another colony
        {16, {}},
    };
    for (const auto &row : rows) {
        call_recorder fakes;
        // The area is answered directly as 1, the land, so the row doesn't depend on the pointer
        // falling inside the land's rectangle.
        fakes.take("colony_screen_area_at_mouse", 0, [](const auto &) -> u32 { return 1; });
        fakes.take("colony_screen_redraw_and_check_shortage", 0);
        fakes.take("colony_screen_put_colonist_on_tile", 0);
        fakes.take("pedia_show_terrain", 1);
        fakes.take("colony_screen_reload", 0);
        // Column 1, row 3, the same cell that the pointer and the cursor are set to below.
        ds_write8(REACH + 5 * 1 + 3, row.reach);
        ds_write16(0x07E8, 230); // column 1
        ds_write16(0x07EA, 85);  // row 3
        cs_set_word(CS_FOCUS, 0);
        cs_set_word(CS_TILE_X, 1);
        cs_set_word(CS_TILE_Y, 3);
        ds_write16(0x07E4, 1); // the right button
        ds_write16(CS_MOUSE_ACTIVE, 1);
        ds_write16(CS_MOUSE_BUTTONS, 0);
        ds_write16(CS_MOUSE_RELEASED, 1);
        call_colony_screen_click_land();
        std::vector<std::string> calls;
        // Only the page and the rebuild are compared, in the order they came: the page draws over
        // the screen, so the rebuild must follow it. The arguments are cut off because the
        // terrain's number isn't what the row is about, and plain redraws are passed over.
        for (const std::string &c : fakes.calls)
            if (c.rfind("pedia_show_terrain", 0) == 0 || c.rfind("colony_screen_reload", 0) == 0)
                calls.push_back(c.substr(0, c.find(' ')));
        EXPECT_EQ(calls, row.calls) << "reach " << int{row.reach};
        // The release of the right button must not be taken for the drop of a colonist.
        EXPECT_EQ(fakes.count("colony_screen_put_colonist_on_tile"), 0u);
    }
}

TEST_F(ColonyInput, SecondClickOnTheChosenColonistOpensTheJobMenu) {
    world.colonist(colony, 0, 28);
    call_recorder fakes;
    fakes.take("colony_screen_colonist_at_mouse", 0, [](const auto &) -> u32 { return 0; });
    fakes.take("colony_screen_area_at_mouse", 0, [](const auto &) -> u32 { return 0; });
    fakes.take("colony_screen_colonist_job_menu", 0);
    fakes.take("colony_screen_redraw_and_check_shortage", 0);
    // Colonist 5 is marked as chosen while the mouse is answered as on colonist 0, so the first
    // click is a change of choice and can't open the menu.
    cs_set_word(CS_COLONIST, 5);
    cs_set_word(CS_SELECTED_COLONIST, 5);
    ds_write16(CS_MOUSE_ACTIVE, 1);
    ds_write16(CS_MOUSE_RELEASED, 1);
    call_colony_screen_click_population(); // first click chooses
    EXPECT_EQ(cs_word(CS_COLONIST), 0);
    EXPECT_EQ(fakes.count("colony_screen_colonist_job_menu"), 0u);
    // Nothing is set up between the two clicks. The second depends on what the first left in the
    // selection words, which is the path being tested.
    call_colony_screen_click_population(); // the second opens the menu
    EXPECT_EQ(fakes.count("colony_screen_colonist_job_menu"), 1u);
}

// ---- keys -------------------------------------------------------------------------------------

TEST_F(ColonyInput, KeysMoveTheFocusAndTheSelections) {
    // Focus 0 is the land, 1 the population, 2 the port, 3 the units and 4 the goods. Key 9 is
    // Tab; those above 255 are 256 plus the PC scan code: 328 up, 336 down, 331 left, 333 right.
    // The units lie in rows starting at 0, 5 and 22, so up from 3 gives 5 + 3 = 8, and up from 10
    // gives 22 + 5 = 27; with six listed there is no 8 and the selection falls to 0.
    struct row {
        const char *name;
        i16 focus, key, carriers, listed, tab, before; // before: the selection word
        i16 focus_after, after;
    } rows[] = {
        {"tab skips the empty port", 1, 9, 0, 0, 1, 0, 4, 0},
        {"tab to the port", 1, 9, 1, 0, 0, 0, 2, 0},
        {"tab skips a hidden list", 2, 9, 1, 3, 0, 0, 4, 0},
        {"tab to the units", 2, 9, 1, 3, 1, 0, 3, 0},
        {"tab wraps", 4, 9, 1, 0, 0, 0, 0, 0},
        {"port up from 2", 2, 328, 8, 0, 0, 2, 2, 6},
        {"port up from 6", 2, 328, 8, 0, 0, 6, 2, 2},
        {"port up from 8", 2, 328, 9, 0, 0, 8, 2, 0},
        {"port down from 8", 2, 336, 9, 0, 0, 8, 2, 3},
        {"port left wraps", 2, 331, 3, 0, 0, 0, 2, 2},
        {"port right wraps", 2, 333, 3, 0, 0, 2, 2, 0},
        {"units up", 3, 328, 1, 30, 1, 3, 3, 8},
        {"units up middle", 3, 328, 1, 30, 1, 10, 3, 27},
        {"units down from the top", 3, 336, 1, 30, 1, 3, 3, 22},
        {"units down from 25", 3, 336, 1, 30, 1, 25, 3, 8},
        {"units up past the list", 3, 328, 1, 6, 1, 3, 3, 0},
        {"units hidden tab ignores", 3, 333, 1, 6, 0, 3, 3, 3},
        {"goods wrap left", 4, 331, 0, 0, 0, 0, 4, 15},
        {"goods down", 4, 336, 0, 0, 0, 15, 4, 0},
    };
    for (const row &r : rows) {
        call_recorder fakes;
        for (const char *f : {"colony_screen_redraw", "colony_screen_redraw_and_check_shortage",
                              "colony_screen_blink"})
            fakes.take(f, 0);
        cs_set_word(CS_FOCUS, r.focus);
        cs_set_word(CS_CARRIER_COUNT, r.carriers);
        // The number of units listed on the tile. Together with the tab it decides whether Tab can
        // stop at the units: three are listed in two of the rows, but the focus goes to them only
        // when tab 1 shows the list.
        ds_write16(0x8D76, static_cast<u16>(r.listed));
        ds_write8(CS_TAB, static_cast<u8>(r.tab));
        // The starting value goes into all three selection words, since the row doesn't say which
        // one its focus uses; the check below reads the one that belongs to the focus after the
        // key.
        cs_set_word(CS_CARRIER_POINTED, r.before);
        cs_set_word(CS_UNIT_INDEX, r.before);
        ds_write8(CS_GOODS, static_cast<u8>(r.before));
        call_colony_screen_handle_key(r.key);
        EXPECT_EQ(cs_word(CS_FOCUS), r.focus_after) << r.name;
        const i16 after = r.focus_after == 2   ? cs_word(CS_CARRIER_POINTED)
                          : r.focus_after == 3 ? cs_word(CS_UNIT_INDEX)
                          : r.focus_after == 4 ? static_cast<i16>(ds_read8(CS_GOODS))
                                               : 0;
        EXPECT_EQ(after, r.after) << r.name;
        // In the port the carrier the other functions work with has to follow the one pointed at,
        // or a menu opened next would be for the old ship.
        if (r.focus_after == 2) {
            EXPECT_EQ(cs_word(CS_CARRIER), r.after) << r.name;
        }
    }
}

// The cheat key Space plays the colony's turn in a frame of its own below the stack pointer:
// the stand-in fills the whole frame below BP, as far as the turn's locals may reach.
TEST_F(ColonyInput, SpacePlaysTheColonyTurnInAFrameBelowTheStack) {
    // A byte pattern that differs from one address to the next: 13 is odd, so 256 neighbouring
    // addresses give 256 different values. A block that was shifted or overwritten therefore shows
    // up, which a constant filling could hide.
    const auto pattern = [](u32 at) { return static_cast<u8>(at * 13 + 0x21); };
    // Both values of BP are bad places for a frame: below 0 the addresses wrap round to the top of
    // the segment, and STACK_TOP + 0x40 lies inside the part in use. A turn that borrowed the
    // caller's BP would write over the pattern in either case.
    for (const u16 bp : {u16{0}, static_cast<u16>(STACK_TOP + 0x40)}) {
        call_recorder fakes;
        fakes.take("colony_screen_draw", 1);
        u16 turn_bp = 0, turn_sp = 0;
        // Notes the registers at the moment of the call and then writes 0xCC over every byte the
        // turn's locals could use, from BP - 1 down through the whole frame. If the frame was
        // placed wrongly, those writes damage the pattern.
        fakes.take("colony_process_turn", 1, [&](const auto &a) -> u32 {
            EXPECT_EQ(a[0], static_cast<u16>(colony));
            turn_bp = cpu.BP;
            turn_sp = cpu.SP;
            for (u16 k = 1; k <= COLONY_TURN_FRAME; ++k)
                ds_write8(static_cast<u16>(cpu.BP - k), 0xCC);
            return 0;
        });
        // The counter is 32 bits wide because the loop includes 0xFFFF; a 16-bit one would wrap to
        // 0 and never end.
        for (u32 at = STACK_TOP; at <= 0xFFFF; ++at) ds_write8(static_cast<u16>(at), pattern(at));
        // 0x20 in this header byte is the cheat bit, without which the key does nothing.
        ds_write8(GAME_HEADER + 3, 0x20);
        cpu.SP = STACK_TOP;
        cpu.BP = bp;
        call_colony_screen_handle_key(' ');
        ASSERT_EQ(fakes.count("colony_process_turn"), 1u) << "BP " << bp;
        EXPECT_LT(turn_bp, STACK_TOP) << "BP " << bp;
        // The stack pointer has to be at least a whole frame below BP, or what the turn pushes
        // would land in its own locals.
        EXPECT_LE(turn_sp, turn_bp - COLONY_TURN_FRAME) << "BP " << bp;
        // Both registers must come back unchanged, since the caller goes on using its own frame
        // after the key.
        EXPECT_EQ(cpu.SP, STACK_TOP) << "BP " << bp;
        EXPECT_EQ(cpu.BP, bp) << "BP " << bp;
        u32 changed = 0;
        for (u32 at = STACK_TOP; at <= 0xFFFF; ++at)
            changed += ds_read8(static_cast<u16>(at)) != pattern(at);
        EXPECT_EQ(changed, 0u) << "BP " << bp << ": the stack above SP changed";
    }
}

TEST_F(ColonyInput, SpaceBuildsTheScreenAgainFromItsPictureWhenAFatherJoined) {
    // The father's hall, his page and the map view are drawn over the background surface
    // during the turn; a turn without a father keeps the plain redraw.
    const u16 fathers = static_cast<u16>(NATION_RECORDS + NATION_FATHER_COUNT);
    // The father's count is raised inside the turn in the second round only. The screen's code has
    // to compare the count before and after the turn, so what it stands at to begin with plays no
    // part.
    for (const bool joins : {false, true}) {
        call_recorder fakes;
        fakes.take("colony_screen_draw", 1);
        fakes.take("colony_screen_reload", 0);
        fakes.take("colony_process_turn", 1, [&](const auto &) -> u32 {
            if (joins) ds_write8(fathers, static_cast<u8>(ds_read8(fathers) + 1));
            return 0;
        });
        ds_write8(GAME_HEADER + 3, 0x20);
        call_colony_screen_handle_key(' ');
        EXPECT_EQ(fakes.count("colony_screen_reload"), joins ? 1u : 0u) << joins;
        // The two ways of drawing exclude each other: with a father there is the rebuild and no
        // plain draw, without one the single plain draw with the argument 1.
        EXPECT_EQ(fakes.calls_of("colony_screen_draw"),
                  joins ? std::vector<std::string>{}
                        : std::vector<std::string>{"colony_screen_draw 1"})
            << joins;
    }
}

TEST_F(ColonyInput, LandCursorWrapsWithinTheInnerCells) {
    call_recorder fakes;
    fakes.take("colony_screen_blink", 0);
    // The cursor keeps to columns and rows 1 to 3, the nine cells around and including the
    // colony's. Left from column 1 comes back at 3; PgDn moves down and right at once, so from 3,
    // 3 both wrap and it ends at 1, 1.
    cs_set_word(CS_FOCUS, 0);
    cs_set_word(CS_TILE_X, 1);
    cs_set_word(CS_TILE_Y, 3);
    call_colony_screen_handle_key(331); // Left from the first column
    EXPECT_EQ(cs_word(CS_TILE_X), 3);
    call_colony_screen_handle_key(337); // PgDn from the last row
    EXPECT_EQ(cs_word(CS_TILE_X), 1);
    EXPECT_EQ(cs_word(CS_TILE_Y), 1);
    EXPECT_EQ(fakes.count("colony_screen_blink"), 2u);
}

TEST_F(ColonyInput, CheatKeysNeedTheCheatBitAndStayBounded) {
    call_recorder fakes;
    for (const char *f : {"colony_screen_redraw", "colony_screen_draw", "colony_screen_blink",
                          "colony_screen_redraw_and_check_shortage"})
        fakes.take(f, f == std::string("colony_screen_draw") ? 1 : 0);
    cs_set_word(CS_FOCUS, 4);
    ds_write8(CS_GOODS, static_cast<u8>(ORE));
    // 32700 is 67 short of the largest signed word. An unchecked addition could pass 32767 and
    // turn the stock negative, so the key has to stop at the top.
    set_stock(ORE, 32700);
    call_colony_screen_handle_key('%');
    EXPECT_EQ(stock(ORE), 32700); // no cheat bit: nothing
    ds_write8(GAME_HEADER + 3, 0x20);
    call_colony_screen_handle_key('%');
    EXPECT_EQ(stock(ORE), 32767); // stops at the top of the stock word
    // The other end of the range: a stock of 80 has to end at 0 and must not go below it.
    set_stock(ORE, 80);
    call_colony_screen_handle_key('^');
    EXPECT_EQ(stock(ORE), 0);
    const u16 gold = static_cast<u16>(NATION_RECORDS + NATION_GOLD);
    // The treasury starts 500 below the largest amount the key may leave, 999999, and has to stop
    // exactly there.
    ds_write32(gold, 999500);
    call_colony_screen_handle_key('$');
    EXPECT_EQ(static_cast<i32>(ds_read32(gold)), 999999);
    // Fills the colony to its 32 places with the helper, so that the key's colonist would be the
    // 33rd. The world check afterwards looks for damage that writing past the last place would
    // leave.
    for (int i = 0; i < 32; ++i) world.colonist(colony, 0, 28);
    call_colony_screen_handle_key('T');
    EXPECT_EQ(colony_population(static_cast<u16>(colony)), 32); // a 33rd is refused
    EXPECT_EQ(world_check(), "");
}

TEST_F(ColonyInput, NothingToCarryWithoutACarrier) {
    call_recorder fakes;
    record_status(fakes);
    call_colony_screen_handle_key('+');
    // The message has been compared before the second key is pressed, so a text from L can't
    // disturb it.
    EXPECT_EQ(shown, (std::vector<std::string>{"L5 3/120"}));
    // The loader is stood in so that its count tells whether L went on without a carrier; the key
    // has to stop before it.
    fakes.take("unit_load_colony_goods", 1);
    call_colony_screen_handle_key('L');
    EXPECT_EQ(fakes.count("unit_load_colony_goods"), 0u);
}

// L and U with a ship in port move one hold a press, as the map's Load and Unload orders do:
// U lands the hold worth least (Tools and Muskets before any priced goods, then by the price
// times the amount), L loads a hold of the goods worth most in store (the price times the stock
// up to 100); each press after the last hold says so and changes nothing.
TEST_F(ColonyInput, TheLoadAndUnloadKeysMoveOneHoldAPress) {
    // Tools are goods 14. They get the lowest price in the table below, but it is their special
    // rule and not the price that has them unloaded first.
    constexpr i16 TOOLS = 14;
    // The price bytes lie in rows of 16, one row for each nation. Power 0 owns the colony, so its
    // row starts at the base itself and a goods number is enough to find its byte.
    constexpr u16 MARKET_SELL_PRICES = 0x84BC; // u8, + 16 nation + good
    const struct {
        i16 good;
        u8 price;
    } prices[] = {{SUGAR, 3}, {FURS, 5}, {ORE, 4}, {CLOTH, 9}, {TOOLS, 1}};
    for (const auto &p : prices) ds_write8(static_cast<u16>(MARKET_SELL_PRICES + p.good), p.price);
    using holds_list = std::vector<std::pair<int, int>>;
    call_recorder fakes;
    record_status(fakes);
    std::vector<u16> labels;
    // This call shows a label at once and doesn't pass through the append and show calls, so its
    // numbers are kept in a list of their own.
    fakes.take("status_show_label", 2, [&labels](const auto &a) -> u32 {
        labels.push_back(static_cast<u16>(a[0]));
        return 0;
    });
    const i16 u = carrier();
    // The rows below depend on the ship having exactly two holds: two presses empty it and two
    // fill it, and the third finds nothing to do. If the type data changed, this line says so
    // first.
    ASSERT_EQ(ds_read8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * CARAVEL + 7)),
              2);                                     // the caravel's holds
    ds_write8(cs_colony_at(COLONY_STORAGE_LEVEL), 1); // room for 200: no question
    world.cargo(u, static_cast<u8>(CLOTH), 100);      // 9 x 16 x 100 = 14400
    world.cargo(u, static_cast<u8>(TOOLS), 50);       // Tools weigh nothing: first out
    set_stock(CLOTH, 10);
    // Trace: the first U lands the 50 Tools and leaves the Cloth, the second lands the Cloth and
    // makes the stock 10 + 100 = 110, the third finds the ship empty and only shows label 22.
    // Capital and small letters are mixed because both must work.
    const struct {
        i16 key;
        holds_list holds;
        i16 cloth, tools, sugar, furs; // the colony's stock after the press
        i16 label;                     // the status label said, -1 none
    } presses[] = {
        {'U', {{CLOTH, 100}}, 10, 50, 0, 0, -1},
        {'u', {}, 110, 50, 0, 0, -1},
        {'U', {}, 110, 50, 0, 0, 22}, // "Holds are empty!"
    };
    for (const auto &p : presses) {
        labels.clear();
        call_colony_screen_handle_key(p.key);
        EXPECT_EQ(holds(u), p.holds) << static_cast<char>(p.key);
        EXPECT_EQ(stock(CLOTH), p.cloth) << static_cast<char>(p.key);
        EXPECT_EQ(stock(TOOLS), p.tools) << static_cast<char>(p.key);
        EXPECT_EQ(labels, p.label < 0 ? std::vector<u16>{} : std::vector<u16>{u16(p.label)});
    }
    // Cloth 9 x 16 x 100 = 14400 and 9 x 16 x 10 after a hold went; Sugar 3 x 16 x 100 = 4800;
    // Furs 5 x 16 x 40 = 3200; Tools 1 x 50.
    set_stock(CLOTH, 110);
    // Only 100 of the 250 Sugar count, the most one hold takes, so it is worth 4800. After the
    // first press 10 Cloth are left, worth 9 x 16 x 10 = 1440, and the second press therefore
    // takes Sugar and not Cloth again.
    set_stock(SUGAR, 250);
    set_stock(FURS, 40);
    const struct {
        i16 key;
        holds_list holds;
        i16 cloth, sugar;
        i16 label;
    } loads[] = {
        {'L', {{CLOTH, 100}}, 10, 250, -1},
        {'l', {{CLOTH, 100}, {SUGAR, 100}}, 10, 150, -1},
        {'L', {{CLOTH, 100}, {SUGAR, 100}}, 10, 150, 21}, // "Every hold is full!"
    };
    // The holds are compared after each press and not just at the end, so a press that moved two
    // holds at once is caught.
    for (const auto &p : loads) {
        labels.clear();
        call_colony_screen_handle_key(p.key);
        EXPECT_EQ(holds(u), p.holds) << static_cast<char>(p.key);
        EXPECT_EQ(stock(CLOTH), p.cloth) << static_cast<char>(p.key);
        EXPECT_EQ(stock(SUGAR), p.sugar) << static_cast<char>(p.key);
        EXPECT_EQ(labels, p.label < 0 ? std::vector<u16>{} : std::vector<u16>{u16(p.label)});
    }
    // The Furs, at 3200, came behind the Sugar and were still in store when the holds were full;
    // the refused third press must not have touched them.
    EXPECT_EQ(stock(FURS), 40);
    EXPECT_EQ(world_check(), "");
}

// ---- cargo ------------------------------------------------------------------------------------

TEST_F(ColonyInput, LoadingTheExamples) {
    // Result 0 means that something was loaded, 1 that it was refused. In the row with 70 Sugar
    // aboard both holds are taken, but the Sugar slot has room for 100 - 70 = 30, so 30 go aboard
    // and 300 - 30 = 270 stay. A typed 500 is cut to the 100 a hold takes.
    struct row {
        const char *name;
        i16 stock;
        std::vector<std::pair<u8, u8>> cargo; // the caravel's holds before
        i16 ask, typed;                       // typed: -2 no prompt answer, -1 Escape
        u16 result;
        i16 stock_after;
        const char *status;
    } rows[] = {
        {"no prompt loads a hold", 300, {}, 0, 0, 0, 200, "100 Sugar L2 T13 1/120"},
        {"prompt 500 gives 100", 300, {}, 1, 500, 0, 200, "100 Sugar L2 T13 1/120"},
        {"prompt 0 refuses", 300, {}, 1, 0, 1, 300, ""},
        {"escape refuses", 300, {}, 1, -1, 1, 300, ""},
        {"full holds", 300, {{ORE, 100}, {CLOTH, 100}}, 0, 0, 1, 300, "L4 Sugar! 3/120"},
        {"a slot of 70 takes 30",
         300,
         {{SUGAR, 70}, {ORE, 100}},
         0,
         0,
         0,
         270,
         "30 Sugar L2 T13 1/120"},
        {"empty stock", 0, {}, 0, 0, 1, 0, "L6 Sugar L7 3/120"},
    };
    for (const row &r : rows) {
        fresh();
        recording_text_boxes boxes;
        call_recorder fakes;
        record_status(fakes);
        const i16 u = carrier();
        for (const auto &[g, n] : r.cargo) world.cargo(u, g, n);
        set_stock(SUGAR, r.stock);
        if (r.ask != 0) {
            if (r.typed == -1)
                boxes.answer(-1);
            else
                boxes.answer_number(r.typed);
        }
        // Area 5 is the goods row, where such a drag begins. The call may leave it alone or put
        // 20, no area, in its place to break the drag off.
        cs_set_word(CS_PRESSED_AREA, 5);
        EXPECT_EQ(call_colony_load_cargo(u, SUGAR, 1, r.ask), r.result) << r.name;
        EXPECT_EQ(stock(SUGAR), r.stock_after) << r.name;
        // A refusal by the player, with 0 or Escape, shows no status text, while a refusal by the
        // ship or the store does.
        EXPECT_EQ(shown.empty() ? "" : shown.back(), std::string(r.status)) << r.name;
        if (r.ask != 0) {
            ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
            EXPECT_EQ(boxes.calls[0].section, "HOWMUCH1");
            // The box is told 100, one hold's worth, although 300 are in store.
            EXPECT_EQ(boxes.calls[0].argument, 100);
        }
        // Only an empty stock cancels the press; the other refusals leave the area as it was.
        EXPECT_EQ(cs_word(CS_PRESSED_AREA), r.stock == 0 ? 20 : 5) << r.name;
    }
}

TEST_F(ColonyInput, AnEmptyStockCancelsEvenTheCheck) {
    call_recorder fakes;
    record_status(fakes);
    const i16 u = carrier();
    cs_set_word(CS_PRESSED_AREA, 5);
    ds_write16(CS_MOUSE_BUTTONS, 1);
    // The third argument is 0 here, where the loading rows pass 1: the call is to check without
    // moving anything. With no Sugar in store it still has to answer 1 and cancel the press.
    EXPECT_EQ(call_colony_load_cargo(u, SUGAR, 0, 0), 1);
    EXPECT_EQ(cs_word(CS_PRESSED_AREA), 20);
    EXPECT_EQ(shown, (std::vector<std::string>{"L6 Sugar L7 3/0"})); // held: no expiry
}

// The question comes only when the goods would pass the room for 200: 150 + 80 = 230 asks, 100 +
// 80 = 180 does not. Answer 1 keeps them aboard and answer 2 lands them all, past the limit. Food
// is exempt at the same 230, and with the screen closed there is nobody to ask, so 300 Furs are
// taken.
TEST_F(ColonyInput, UnloadingAsksBeforeTheStoreOverflows) {
    struct row {
        const char *name;
        i16 goods, stock, amount, answer;
        bool open;
        u16 result;
        i16 stock_after;
        bool asked;
    } rows[] = {
        {"keep aboard", ORE, 150, 80, 1, true, 1, 150, true},
        {"land all", ORE, 150, 80, 2, true, 0, 230, true},
        {"food never asks", FOOD, 150, 80, 0, true, 0, 230, false},
        {"room enough", ORE, 100, 80, 0, true, 0, 180, false},
        {"screen closed lands all", FURS, 200, 100, 0, false, 0, 300, false},
    };
    for (const row &r : rows) {
        fresh();
        recording_text_boxes boxes;
        call_recorder fakes;
        record_status(fakes);
        const i16 u = carrier();
        world.cargo(u, static_cast<u8>(r.goods), static_cast<u8>(r.amount));
        set_stock(r.goods, r.stock);
        // The store's level is set before the call because the limit comes from it; level 1 gives
        // the 200 that the box is expected to name.
        ds_write8(cs_colony_at(COLONY_STORAGE_LEVEL), 1); // room for 200
        cs_set_word(CS_OPEN, r.open ? 1 : 0);
        if (r.asked) boxes.answer(r.answer);
        EXPECT_EQ(call_colony_unload_cargo(u, r.goods, 0), r.result) << r.name;
        EXPECT_EQ(stock(r.goods), r.stock_after) << r.name;
        EXPECT_EQ(boxes.calls.size(), r.asked ? 1u : 0u) << r.name;
        if (r.asked) {
            EXPECT_EQ(boxes.calls[0].section, "WAREHOUSEFULL");
            EXPECT_EQ(boxes.calls[0].strings[0], "Alpha");
            // The box's numbers come in a fixed order: what is in store, the room there is, and
            // what the ship brings.
            EXPECT_EQ(boxes.calls[0].numbers[0], r.stock);
            EXPECT_EQ(boxes.calls[0].numbers[1], 200);
            EXPECT_EQ(boxes.calls[0].numbers[2], r.amount);
        }
        // The slot must be gone after landing and still there after a refusal, or goods would be
        // doubled or lost.
        EXPECT_EQ(holds(u).size(), r.result == 0 ? 0u : 1u) << r.name;
    }
}

TEST_F(ColonyInput, UnloadingPartOfASlotKeepsTheRestAboard) {
    recording_text_boxes boxes;
    call_recorder fakes;
    record_status(fakes);
    const i16 u = carrier();
    world.cargo(u, static_cast<u8>(ORE), 80);
    world.cargo(u, static_cast<u8>(CLOTH), 100);
    boxes.answer_number(30);
    // The third argument asks for an amount. 30 of the 80 Ore are landed and 50 stay aboard, but
    // they come back behind the Cloth: the order of the slots changes, so a slot number kept from
    // before the call can't be relied on after it.
    EXPECT_EQ(call_colony_unload_cargo(u, ORE, 1), 0);
    EXPECT_EQ(stock(ORE), 30);
    EXPECT_EQ(holds(u), (std::vector<std::pair<int, int>>{{CLOTH, 100}, {ORE, 50}}));
    EXPECT_EQ(boxes.calls[0].section, "HOWMUCH2");
    // The text names the colony as the place the goods went to, where the message of a loading
    // names the ship's type.
    EXPECT_EQ(shown.back(), "30 Ore L2 Alpha 1/120");
    // Nothing of the goods aboard.
    EXPECT_EQ(call_colony_unload_cargo(u, SUGAR, 0), 1);
    // Asking for goods that aren't aboard is refused with a text of its own and result 1, without
    // a prompt.
    EXPECT_EQ(shown.back(), "L9 Sugar L10 3/120");
}

TEST_F(ColonyInput, CarrierToCarrierMovesWhatFits) {
    recording_text_boxes boxes;
    call_recorder fakes;
    record_status(fakes);
    const i16 a = carrier(), b = carrier();
    world.cargo(a, static_cast<u8>(CLOTH), 100);
    world.cargo(b, static_cast<u8>(CLOTH), 60);
    world.cargo(b, static_cast<u8>(ORE), 100);
    // The second ship's Cloth slot has room for 100 - 60 = 40 and its other hold is full of Ore.
    // The prompt offers 40, and the typed 100 is cut to 40 as well, which leaves 60 in the first
    // ship.
    boxes.answer_number(100);
    EXPECT_EQ(call_colony_screen_transfer_goods_amount(a, b, 0, 1), 0);
    EXPECT_EQ(boxes.calls[0].numbers[0], 40); // the prompt's default
    EXPECT_EQ(holds(a), (std::vector<std::pair<int, int>>{{CLOTH, 60}}));
    EXPECT_EQ(holds(b), (std::vector<std::pair<int, int>>{{CLOTH, 100}, {ORE, 100}}));
    EXPECT_EQ(shown.back(), "40 Cloth L2 T13 1/120");
    // Both holds of the second ship are now full to 100, so the same transfer without a prompt is
    // refused.
    EXPECT_EQ(call_colony_screen_transfer_goods_amount(a, b, 0, 0), 1);
    EXPECT_EQ(shown.back(), "L4 3/120");
}

// ---- menus ------------------------------------------------------------------------------------

TEST_F(ColonyInput, MenuOptionsByUnitState) {
    const i16 ship = carrier(), wagon = world.unit(WAGON_TRAIN, 0, 4, 3);
    const i16 soldier = world.unit(SOLDIER, 0, 4, 3);
    // The word at 0x8D78 holds the first unit of the tile's list, here the soldier, which the unit
    // menu's test needs to know who stands at the front.
    ds_write16(0x8D78, static_cast<u16>(soldier));
    // Writes the options of a menu as one string: the option's digit where it is offered, a dot
    // where it is not. "..34.6" thus means that options 3, 4 and 6 are there and 1, 2 and 5 are
    // not.
    auto offered = [](u16 (*test)(i16, i16), i16 u, int count) {
        std::string s;
        for (i16 i = 1; i <= count; ++i) s += test(u, i) ? char('0' + i) : '.';
        return s;
    };
    cs_set_word(CS_CARRIER, 0);
    EXPECT_EQ(offered(call_colony_screen_ship_option_available, ship, 6), "..34.6");
    cs_set_word(CS_CARRIER, 1);
    unit_set_orders(static_cast<u16>(wagon), UNIT_ORDERS_SENTRY);
    // Option 5 shows up for the wagon, the one carrier of the three checks that has something
    // aboard.
    world.cargo(wagon, 1, 10);
    EXPECT_EQ(offered(call_colony_screen_ship_option_available, wagon, 6), "12..56");
    unit_set_orders(static_cast<u16>(ship), UNIT_ORDERS_FORTIFIED);
    EXPECT_EQ(offered(call_colony_screen_ship_option_available, ship, 6), "123..6");
    EXPECT_EQ(offered(call_colony_screen_unit_option_available, soldier, 5), "..34"
                                                                             "5");
    unit_set_orders(static_cast<u16>(soldier), UNIT_ORDERS_FORTIFY);
    // The second unit is made only after the soldier's first check, where he was alone and got
    // neither option 1 nor 2. Now he has somebody behind him and gets 2, while the newcomer, with
    // somebody before him, gets 1.
    const i16 other = world.unit(COLONIST, 0, 4, 3);
    EXPECT_EQ(offered(call_colony_screen_unit_option_available, soldier, 5), ".23.5");
    EXPECT_EQ(offered(call_colony_screen_unit_option_available, other, 5), "1.345");
}

TEST_F(ColonyInput, TreasureMenuTitleAndEmptyingLandsTheFirstSlot) {
    call_recorder fakes;
    std::string title;
    fakes.take("message_set_table_string", 2);
    fakes.take("colony_screen_options_menu", 8, [&title](const auto &a) -> u32 {
        // The title is built on the caller's stack, hence the stack segment, so it has to be
        // copied during the call; afterwards the memory may be in use for something else.
        title = far_text(far_make(cpu.SS, a[1]));
        return 5;
    });
    fakes.take("colony_unload_cargo", 3);
    fakes.take("unit_can_move", 1);
    // Our treasure trains have no holds; given one, the port lists it as a carrier.
    ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * TREASURE + 7), 1);
    const i16 t = carrier(TREASURE);
    // The unit's tools field carries a treasure's worth in hundreds: 50 is shown as 5000$.
    unit_set_tools(static_cast<u16>(t), 50);
    cs_set_word(CS_CARRIER, 0);
    call_colony_screen_ship_options();
    EXPECT_EQ(title, " (5000$)");
    // The menu's answer 5 empties the carrier, and with a single hold used there is exactly one
    // unloading.
    EXPECT_EQ(fakes.calls_of("colony_unload_cargo").size(), 1u);
}

TEST_F(ColonyInput, CustomHouseWritesEveryExportBit) {
    call_recorder fakes;
    fakes.take("message_load", 0, [](const auto &) -> u32 { return 0x9000'0000; },
               {"ax", "bx", "dx"});
    fakes.take("message_add_element", 5);
    fakes.take("memory_free", 2);
    fakes.take("colony_screen_redraw", 0);
    fakes.take("string_table_entry_far", 1, [](const auto &) -> u32 { return 0; });
    fakes.take("message_run", 2, [](const auto &) -> u32 {
        u16 flags = ds_read16(0x1F54);
        flags = static_cast<u16>((flags | 1u << FURS) & ~(1u << SUGAR)); // tick Furs, untick Sugar
        ds_write16(0x1F54, flags);
        return 0;
    });
    const u16 exports = cs_colony_at(COLONY_EXPORTS);
    ds_write8(exports, 0x82);     // Sugar and Cigars... bit 1 and bit 7
    ds_write8(exports + 1, 0x05); // Horses and Rum
    call_colony_screen_custom_house_dialog();
    EXPECT_EQ(ds_read8(exports), 0x90);
    // The upper eight goods were not touched in the box and must be written back as they were;
    // code that stored only one byte, or cleared the second, would fail here.
    EXPECT_EQ(ds_read8(exports + 1), 0x05);
}

// ---- job changes ------------------------------------------------------------------------------

TEST_F(ColonyInput, JobChangeProblemsShowTheirSections) {
    // Jobs from 19 on lead out of the colony: 19 + 2 is the soldier, whose leaving would take the
    // colony from three colonists to two, and its stockade stands in the way. Problem 0 means that
    // there is none, and then no box is expected.
    struct row {
        const char *name;
        int colonists; // free colonists working as farmers
        std::vector<i16> buildings;
        i16 job, problem;
        const char *section;
    } rows[] = {
        {"keep the stockade", 3, {0}, 19 + 2, 21, "KEEPSTOCKADE"},
        {"a fourth weaver", 4, {}, 11, 22, "MORETHANTHREE"},
        {"fisherman without docks", 2, {}, 8, 13, "NODOCKS"},
        {"free colonist teacher", 2, {12}, 18, 16, "NOTEACHER"},
        {"a fourth farmer", 4, {}, 0, 0, ""},
    };
    for (const row &r : rows) {
        fresh();
        recording_text_boxes boxes;
        // In the weaver's row the first three colonists already have job 11, so the last one is
        // the fourth to ask for it; everywhere else all of them start in job 1.
        for (int i = 0; i < r.colonists; ++i)
            world.colonist(
                colony, static_cast<u8>(r.name == std::string("a fourth weaver") && i < 3 ? 11 : 1),
                28);
        for (i16 b : r.buildings) call_selected_colony_set_building(b, 1);
        // A colonist without a specialty has the byte 28, and his learning level is read from row
        // 25 of the job table. The level has to be written here for the teacher's row to be
        // refused.
        ds_write16(static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * 25 + JOB_LEARNING),
                   4); // no specialty: cannot teach
        // The colonist added last is the one who asks, with the others already in their places.
        const i16 who = static_cast<i16>(r.colonists - 1);
        EXPECT_EQ(call_selected_colony_job_change_problem(who, r.job), r.problem) << r.name;
        if (r.problem != 0) {
            boxes.answer(1);
            // The approval finds the same problem by itself, shows its section and answers 1 for a
            // refused change.
            EXPECT_EQ(call_selected_colony_approve_job_change(who, r.job), 1) << r.name;
            ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
            EXPECT_EQ(boxes.calls[0].section, r.section) << r.name;
        }
    }
}

TEST_F(ColonyInput, FourthDistillerOnlyWithTheCorrection) {
    // Three colonists hold job 9 and the one added next, index 3, asks for it.
    for (int i = 0; i < 3; ++i) world.colonist(colony, 9, 28);
    world.colonist(colony, 1, 28);
    // Without the correction (the child reads KESTU_FIXES before its first fix test).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The check without the correction runs in a child process, which reports through its exit
    // code: 0 when no problem was found. The variable is set in the child alone, so the rest of
    // this process keeps its own setting.
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "none", 1);
            std::exit(call_selected_colony_job_change_problem(3, 9) == CS_PROBLEM_NONE ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
    // When the whole run was started with the variable set, the correction may be switched off,
    // and what follows holds only for the default.
    if (std::getenv("KESTU_FIXES") != nullptr) return;
    ASSERT_EQ(fix_enabled(FIX_DISTILLERY), 1);
    EXPECT_EQ(call_selected_colony_job_change_problem(3, 9), CS_PROBLEM_MORE_THAN_THREE);
}

// A colonist who would leave as a unit that unit_create refuses is refused before anything
// moves: he keeps his job and his tile, and the last colonist is not asked to give the colony
// up; a human power is told why, as unit_create tells it. Where unit_create would make the unit
// he leaves as the game has it.
TEST_F(ColonyInput, AColonistCannotLeaveAsAUnitThatCannotBeMade) {
    // The rows stand on both sides of each limit. A human power is still served at 292 units in
    // the table and refused at 300, a computer power is refused from 292 on. For either, 200 units
    // of its own are accepted and 201 are not. Only a human power is shown the box.
    struct row {
        const char *name;
        bool computer;
        i16 units; // the unit table's count
        u8 own;    // the power's unit count byte
        bool refused;
        const char *told; // the box a human power is shown, or none
    } rows[] = {
        {"room", false, 0, 0, false, nullptr},
        {"full table", false, 300, 0, true, "TOOMANYUNITS"},
        {"a human power at 292", false, 292, 0, false, nullptr},
        {"200 units of its own", false, 0, 200, false, nullptr},
        {"201 units of its own", false, 0, 201, true, "TOOMANYUNITS"},
        {"a computer power at 291", true, 291, 0, false, nullptr},
        {"a computer power at 292", true, 292, 0, true, nullptr},
        {"a computer power with 201 of its own", true, 0, 201, true, nullptr},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        player_set_controller(0, r.computer ? PLAYER_COMPUTER : PLAYER_HUMAN);
        world.colonist(colony, 0, 28); // a farmer on tile 1
        world.colonist(colony, 1, 28);
        const u16 c = static_cast<u16>(colony);
        colony_set_tile_worker(c, 1, 0);
        // The count is only ever raised. The rows with 0 leave it as the new world made it, since
        // lowering it would cut off units that exist.
        if (r.units > game_header_unit_count()) game_header_set_unit_count(r.units);
        ds_write8(UNIT_NATION_COUNTS, r.own);
        // 7 is a marker the game's code wouldn't leave by itself: a refusal must not touch the
        // byte, while a colonist who leaves sets it to 0xFF.
        ds_write8(CS_EXIT_MARK, 7);
        recording_text_boxes boxes;
        if (r.told) boxes.answer(0);
        // Job 19 takes colonist 0 out of the colony as a plain colonist.
        EXPECT_EQ(call_selected_colony_approve_job_change(0, 19), r.refused ? 1 : 0);
        if (r.told) {
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, r.told);
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(colony_population(c), r.refused ? 2 : 1);
        // When he has left, the second colonist moves up to index 0, so the job read there is the
        // second one's 1. After a refusal it is still the farmer's own 0.
        EXPECT_EQ(colony_colonist_job(c, 0), r.refused ? 0 : 1);
        // The tile of the one who left must be free, 0xFF. If it kept the 0, it would now point at
        // the colonist who moved up, who never worked there.
        EXPECT_EQ(colony_tile_worker(c, 1), r.refused ? 0 : 0xFF);
        EXPECT_EQ(ds_read8(CS_EXIT_MARK), r.refused ? 7 : 0xFF);
    }
}

TEST_F(ColonyInput, TheLastColonistAsksAbandonOrAbandon2) {
    world.colonist(colony, 1, 28);
    recording_text_boxes boxes;
    // Answer 2 keeps the colony: the approval is refused with 1, and the second question below
    // finds the same colonist still there.
    boxes.answer(2);
    EXPECT_EQ(call_selected_colony_approve_job_change(0, 19), 1);
    // With this word at 1576 the same request brings the section ABANDON2 in place of ABANDON.
    ds_write16(0x538A, 1576);
    boxes.answer(1);
    cs_set_word(CS_RUNNING, 1);
    EXPECT_EQ(call_selected_colony_approve_job_change(0, 19), 0);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "ABANDON");
    EXPECT_EQ(boxes.calls[1].section, "ABANDON2");
    EXPECT_EQ(boxes.calls[1].strings[0], "Alpha");
    EXPECT_EQ(colony_population(static_cast<u16>(colony)), 0);
    // With the last colonist gone there is no colony left to show, so the screen's loop is told to
    // end.
    EXPECT_EQ(cs_word(CS_RUNNING), 0);
}

TEST_F(ColonyInput, NativeLandClaims) {
    // The land costs 150. With 100 gold the paying line is greyed, with 500 it isn't. Answer 1
    // leaves the land and refuses the job, 2 pays, and 3 takes it without paying, as Escape does;
    // gold, claim and the tribe's record change only in the paying row.
    struct row {
        const char *name;
        i32 gold;
        i16 answer;
        u16 result;
        bool disabled, paid;
    } rows[] = {
        {"too poor, takes it", 100, 3, 0, true, false},
        {"leaves", 100, 1, 1, true, false},
        {"escape takes it", 500, -1, 0, false, false},
        {"pays", 500, 2, 0, false, true},
    };
    for (const row &r : rows) {
        fresh();
        world.colonist(colony, 1, 28);
        const u16 tribe_record = 0xE000; // a stand-in record for the selected tribe
        ds_write8(tribe_record + 5, 0);
        call_recorder fakes;
        fakes.take("nation_relation", 2, [](const auto &) -> u32 { return 0x60; });
        fakes.take("nation_adjective", 1, [](const auto &) -> u32 { return 7; });
        fakes.take("message_set_table_string", 2);
        fakes.take("message_set_number", 3);
        fakes.take("village_find_nearest", 4);
        fakes.take("tribe_select", 1, [](const auto &) -> u32 {
            ds_write16(0x8D4E, tribe_record);
            ds_write16(0x8D52, 2);
            return 0;
        });
        fakes.take("village_land_price", 4, [](const auto &) -> u32 { return 150; });
        fakes.take("message_load", 0, [](const auto &) -> u32 { return 0x9000'0000; },
                   {"ax", "bx", "dx"});
        fakes.take("message_element_set_disabled", 4);
        fakes.take("message_run", 2,
                   [&r](const auto &) -> u32 { return static_cast<u16>(r.answer); });
        fakes.take("memory_free", 2);
        fakes.take("message_show_with_tribe_leader", 2);
        fakes.take("selected_colony_set_tile_worked", 3);
        ds_write32(static_cast<u16>(NATION_RECORDS + NATION_GOLD), static_cast<u32>(r.gold));
        // The claims are laid out like the reach bytes, five to a column: column 3, row 2 is at 5
        // * 3 + 2. The 6 marks the cell as claimed and 0xFF as free.
        ds_write8(static_cast<u16>(CS_NATIVE_CLAIMS + 5 * 3 + 2), 6);
        // The tile has to be chosen before the approval, which takes it from the stored choice and
        // not from an argument.
        call_colony_screen_set_job_tile(3, 2);
        EXPECT_EQ(call_selected_colony_approve_job_change(0, 1), r.result) << r.name;
        EXPECT_EQ(fakes.count("message_element_set_disabled"), r.disabled ? 1u : 0u) << r.name;
        EXPECT_EQ(static_cast<i32>(ds_read32(static_cast<u16>(NATION_RECORDS + NATION_GOLD))),
                  r.paid ? r.gold - 150 : r.gold)
            << r.name;
        EXPECT_EQ(ds_read8(tribe_record + 5), r.paid ? 1 : 0) << r.name;
        // Paying clears the claim. Taking the land unpaid leaves it standing, even though the
        // colonist gets to work there.
        EXPECT_EQ(ds_read8(static_cast<u16>(CS_NATIVE_CLAIMS + 5 * 3 + 2)), r.paid ? 0xFF : 6)
            << r.name;
        // The choice is used up by the approval whatever its result. Left standing, it would make
        // the next job change ask about this tile again.
        EXPECT_EQ(ds_read16(CS_JOB_TILE_CHOSEN), 0) << r.name;
    }
}

// ---- production -------------------------------------------------------------------------------

TEST_F(ColonyInput, BuyingPricesTheMissingHammersAndTools) {
    // Trace of the prices: 64 - 10 = 54 hammers missing at 13 each make 702; with nothing
    // gathered, 64 x 13 = 832 is doubled to 1664. In the tools row the hammers are complete and 40
    // - 15 = 25 tools are missing, for 150. Gold equal to the price is enough; one less, 701, gets
    // the box that only tells.
    struct row {
        const char *name;
        i16 cost, tools_needed, hammers, tools_stock;
        i8 tools_price;
        i32 gold;
        i16 answer;
        u16 price;
        i32 gold_after;
    } rows[] = {
        {"64 hammers, 10 gathered", 64, 0, 10, 0, 0, 5000, 2, 702, 5000 - 702},
        {"nothing gathered doubles", 64, 0, 0, 0, 0, 5000, 2, 1664, 5000 - 1664},
        {"the tools part", 20, 40, 20, 15, 2, 5000, 2, 150, 5000 - 150},
        {"exact gold leaves 0", 64, 0, 10, 0, 0, 702, 2, 702, 0},
        {"not now", 64, 0, 10, 0, 0, 5000, 1, 702, 5000},
        {"too poor only sees", 64, 0, 10, 0, 0, 701, 0, 702, 701},
    };
    for (const row &r : rows) {
        fresh();
        recording_text_boxes boxes;
        call_recorder fakes;
        fakes.take("production_decode", 2, [](const auto &) -> u32 { return 1; });
        // The cost comes back in two ways: the hammers as the result, the tools through the
        // address in the second argument.
        fakes.take("production_cost", 2, [&r](const auto &a) -> u32 {
            ds_write16(a[1], static_cast<u16>(r.tools_needed));
            return static_cast<u16>(r.cost);
        });
        fakes.take("production_name", 1, [](const auto &) -> u32 { return 0x9000'0000; });
        fakes.take("colony_screen_redraw", 0);
        mem_write8(0x9000, 0, 0);
        ds_write8(cs_colony_at(COLONY_PRODUCTION_CODE), 5);
        ds_write16(cs_colony_at(COLONY_HAMMERS), static_cast<u16>(r.hammers));
        set_stock(14, r.tools_stock);
        // The price byte of goods 14, the tools, in the record of power 0.
        ds_write8(static_cast<u16>(NATION_RECORDS + 76 + 14), static_cast<u8>(r.tools_price));
        ds_write32(static_cast<u16>(NATION_RECORDS + NATION_GOLD), static_cast<u32>(r.gold));
        boxes.answer(r.answer);
        call_selected_colony_buy_production();
        ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
        // BUYME1 offers the purchase and BUYME0 only names the price. The row with answer 0 is the
        // one that is too poor.
        EXPECT_EQ(boxes.calls[0].section, r.answer == 0 ? "BUYME0" : "BUYME1") << r.name;
        EXPECT_EQ(boxes.calls[0].numbers[0], r.price) << r.name;
        EXPECT_EQ(static_cast<i32>(ds_read32(static_cast<u16>(NATION_RECORDS + NATION_GOLD))),
                  r.gold_after)
            << r.name;
        // Buying doesn't finish the work on the spot: it fills up the hammers to the cost and the
        // tools to the need, and the production is left to use them.
        if (r.answer == 2) {
            EXPECT_EQ(cs_colony_word(COLONY_HAMMERS), r.cost) << r.name;
            EXPECT_GE(stock(14), r.tools_needed) << r.name;
        }
    }
}

// A production line names the hammers missing and, when the production needs them, the tools;
// the two figures stand apart as two bracketed words ("(52 Hammers) (20 Tools)").
TEST_F(ColonyInput, ProductionLinesKeepHammersAndToolsApart) {
    // The missing hammers are the cost less what is gathered: 64 - 12 = 52. With 80 gathered the
    // difference would be -16, and the line has to say 0. The production's name is expected in
    // capitals.
    struct row {
        const char *name;
        i16 cost, tools, hammers;
        const char *line;
    } rows[] = {
        {"hammers only", 64, 0, 12, "PRESS |   (52 Hammers)"},
        {"hammers and tools", 64, 20, 12, "PRESS |   (52 Hammers) (20 Tools)"},
        {"the hammers gathered", 64, 20, 80, "PRESS |   (0 Hammers) (20 Tools)"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        fresh();
        call_recorder fakes;
        fakes.take("production_decode", 2, [](const auto &) -> u32 { return 2; });
        fakes.take("production_cost", 2, [&r](const auto &a) -> u32 {
            ds_write16(a[1], static_cast<u16>(r.tools));
            return static_cast<u16>(r.cost);
        });
        // The lengths count the closing zero: six bytes for "Press" and eight for "Hammers".
        mem_write_block(0x9000, 0, "Press", 6);
        mem_write_block(0x9100, 0, "Hammers", 8);
        mem_write_block(0x9200, 0, "Tools", 6);
        fakes.take("production_name", 1, [](const auto &) -> u32 { return 0x9000'0000; });
        ds_write16(static_cast<u16>(NAMES_GOODS + 2 * 16), 1);
        ds_write16(static_cast<u16>(NAMES_GOODS + 2 * 14), 2);
        fakes.take("string_table_entry_far", 1,
                   [](const auto &a) -> u32 { return a[0] == 1 ? 0x9100'0000 : 0x9200'0000; });
        std::string added;
        fakes.take("message_add_element", 5, [&added](const auto &a) -> u32 {
            // The text is read while the call runs, from the segment and offset in arguments 3 and
            // 2.
            added = far_text(far_make(a[3], a[2]));
            return 0;
        });
        ds_write16(cs_colony_at(COLONY_HAMMERS), static_cast<u16>(r.hammers));
        call_production_menu_add_line(0x9800'0000, 43);
        EXPECT_EQ(added, r.line);
    }
}

TEST_F(ColonyInput, NothingMadeStores255AndPagesAt23) {
    for (i16 count : {12, 23}) {
        fresh();
        call_recorder fakes;
        std::vector<std::vector<u16>> pages;
        std::vector<u16> ids;
        // With 23 entries the answers go to the next page (99), back (98) and then take "nothing"
        // (1), so that three pages are shown; with 12 there is a single page and the first answer
        // ends the menu.
        std::vector<i16> answers = count == 12 ? std::vector<i16>{1} : std::vector<i16>{99, 98, 1};
        fakes.take("selected_colony_count_buildable", 0,
                   [count](const auto &) -> u32 { return static_cast<u16>(count); });
        fakes.take("selected_colony_nth_buildable", 1, [count](const auto &a) -> u32 {
            // Entry 0 gives -1, nothing, and the following ones count up from 0; -2 marks the end
            // of the list.
            return static_cast<u16>(static_cast<i16>(a[0]) < count ? static_cast<i16>(a[0]) - 1
                                                                   : -2);
        });
        fakes.take("message_create", 3, [](const auto &) -> u32 { return 0x9000'0000; });
        fakes.take("message_add_line", 4);
        fakes.take("string_table_entry_far", 1, [](const auto &) -> u32 { return 0; });
        fakes.take("message_add_element", 5, [&ids](const auto &a) -> u32 {
            ids.push_back(a[4]);
            return 0;
        });
        fakes.take("production_menu_add_line", 3, [&ids](const auto &a) -> u32 {
            // A line's id is its production plus 2, which leaves id 1 for "nothing", as -1 + 2
            // gives.
            ids.push_back(static_cast<u16>(a[2] + 2));
            return 0;
        });
        fakes.take("message_element_set_highlighted", 4);
        // A page is complete when the box is run, so the ids gathered until then are put away and
        // the list starts anew for the next one.
        fakes.take("message_run", 2, [&](const auto &) -> u32 {
            pages.push_back(ids);
            ids.clear();
            const i16 a = answers.front();
            answers.erase(answers.begin());
            return static_cast<u16>(a);
        });
        fakes.take("memory_free", 2);
        fakes.take("colony_screen_redraw", 0);
        ds_write8(cs_colony_at(COLONY_PRODUCTION_CODE), 5);
        ds_write8(cs_colony_at(COLONY_REQUEST_FLAGS), 0x80);
        call_selected_colony_choose_production();
        // Choosing nothing stores 0xFF in place of the old code 5 and takes back the request flag
        // 0x80.
        EXPECT_EQ(ds_read8(cs_colony_at(COLONY_PRODUCTION_CODE)), 0xFF);
        EXPECT_EQ(ds_read8(cs_colony_at(COLONY_REQUEST_FLAGS)), 0x00);
        if (count == 12) {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages[0].size(), 12u);
        } else {
            ASSERT_EQ(pages.size(), 3u);
            // 16 entries and the line to the next page make 17. The second page has the line back
            // and the remaining 23 - 16 = 7 entries, 8 in all.
            EXPECT_EQ(pages[0].size(), 17u);
            EXPECT_EQ(pages[0].back(), 99);
            EXPECT_EQ(pages[1].front(), 98);
            EXPECT_EQ(pages[1].size(), 8u);
        }
    }
}

// ---- the job menu -----------------------------------------------------------------------------

// The job menu's showings as text: the title line, then each element as "id text" with
// " [grey]", " [hi]" and " [sel]" for its state. Names come from a small string table of our
// own, its entry words laid out as NAMES.TXT and LABELS.TXT would fill them.
class JobMenu : public ColonyInput {
  protected:
    static constexpr u16 TEXT_SEGMENT = 0x9000;
    // These ranges continue the fixture's own: goods from 100, unit types from 200. They must not
    // overlap, because all of them index the same table of entries.
    static constexpr u16 WORKER_BASE = 300, EXPERTS_BASE = 400, LABEL_BASE = 500;
    void SetUp() override {
        ColonyInput::SetUp();
        write_names();
    }
    // Called again after fresh(), which clears the machine.
    void write_names() {
        const char *workers[28] = {"Farmer",          "Sugar Planter",
                                   "Tobacco Planter", "Cotton Planter",
                                   "Fur Trapper",     "Lumberjack",
                                   "Ore Miner",       "Silver Miner",
                                   "Fisherman",       "Distiller",
                                   "Tobacconist",     "Weaver",
                                   "Fur Trader",      "Carpenter",
                                   "Blacksmith",      "Gunsmith",
                                   "Preacher",        "Statesman",
                                   "Teacher",         "Free Colonist",
                                   "Pioneer",         "Soldier",
                                   "Scout",           "Dragoon",
                                   "Missionary",      "Indentured Servant",
                                   "Convict",         "Native Convert"};
        // Each job row gets two name words, one for the worker and one for the group of experts.
        // The plain plural is made by the loop, and the irregular ones are put right just below
        // it.
        for (u16 j = 0; j < 28; ++j) {
            const u16 row = static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * j);
            ds_write16(static_cast<u16>(row + JOB_WORKER_NAME), static_cast<u16>(WORKER_BASE + j));
            ds_write16(static_cast<u16>(row + JOB_EXPERTS_NAME),
                       static_cast<u16>(EXPERTS_BASE + j));
            entries[WORKER_BASE + j] = workers[j];
            entries[EXPERTS_BASE + j] = "Expert " + std::string(workers[j]) + "s";
        }
        entries[EXPERTS_BASE + 0] = "Expert Farmers";
        entries[EXPERTS_BASE + 17] = "Elder Statesmen";
        entries[EXPERTS_BASE + 19] = "Free Colonists";
        entries[EXPERTS_BASE + 21] = "Veteran Soldiers";
        for (u16 g = 0; g < 16; ++g) entries[GOODS_NAME_BASE + g] = GOODS[g];
        const char *kinds[3] = {"Hammers", "Crosses", "Liberty Bells"};
        // Hammers, crosses and bells follow the 16 goods as entries 16 to 18 of the goods' names,
        // since the menu names what a job yields from the same table.
        for (u16 k = 0; k < 3; ++k) {
            ds_write16(static_cast<u16>(NAMES_GOODS + 2 * (16 + k)),
                       static_cast<u16>(GOODS_NAME_BASE + 16 + k));
            entries[GOODS_NAME_BASE + 16 + k] = kinds[k];
        }
        label(NAMES_LABELS_CTITLE + 2 * 8, 0, "Choose a Trade for");
        label(NAMES_LABELS_MISC + 2 * 44, 1, "(DROP SPECIALTY)");
        label(NAMES_LABELS_CTITLE + 2 * 6, 2, "(More)");
        // The texts are laid end to end, each closed by a zero, and an unused entry is a zero
        // alone. The number of zeros before a text is thus its entry number, so no entry may be
        // left out. All labels have to be in place before this loop.
        u16 at = 0;
        for (const std::string &e : entries) {
            for (char c : e) mem_write8(TEXT_SEGMENT, at++, static_cast<u8>(c));
            mem_write8(TEXT_SEGMENT, at++, 0);
        }
        ds_write_far(STRING_TABLE_MEMORY, far_make(TEXT_SEGMENT, 0));
        ds_write16(STRING_TABLE_COUNT, static_cast<u16>(entries.size()));
        // The fixture leaves the unit types' attack at 0: soldiers and dragoons are armed.
        for (u8 t : {SOLDIER_TYPE, DRAGOON_TYPE})
            ds_write8(static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * t + 6), 2);
    }
    // Ties a label word to a text: the word gets an entry number and the table the text. There is
    // room for k from 0 to 2; another label needs a larger table below.
    void label(u16 at, u16 k, const char *text) {
        ds_write16(at, static_cast<u16>(LABEL_BASE + k));
        entries[LABEL_BASE + k] = text;
    }
    std::vector<std::string> entries = std::vector<std::string>(LABEL_BASE + 3);
    // Stands in for the boxes and the screen around the menu; the menu answers from `answers`
    // (Escape once they run out).
    void fake_menu(call_recorder &fakes) {
        // A new box starts an empty showing. The marks go with it, because the same ids are used
        // again on the next page and would otherwise carry over.
        fakes.take("message_create", 3, [this](const auto &) -> u32 {
            showing.clear();
            marks.clear();
            return 0x9800'0000;
        });
        fakes.take("message_set_width", 3);
        fakes.take("message_add_line", 4, [this](const auto &a) -> u32 {
            showing.push_back(far_text(far_make(a[3], a[2])));
            return 0;
        });
        fakes.take("message_add_element", 5, [this](const auto &a) -> u32 {
            showing.push_back(std::to_string(a[4]) + " " + far_text(far_make(a[3], a[2])));
            ids.push_back(a[4]);
            return 0;
        });
        auto mark = [this](const char *what) {
            return [this, what](const std::vector<u16> &a) -> u32 {
                marks[a[2]] += what;
                return 0;
            };
        };
        fakes.take("message_element_set_disabled", 4, mark(" [grey]"));
        fakes.take("message_element_set_highlighted", 4, mark(" [hi]"));
        fakes.take("message_select_element", 3, mark(" [sel]"));
        // The marks can be set after a line was added, so they are joined to the lines only here,
        // when the box is complete. The title has no id and is passed over.
        fakes.take("message_run", 2, [this](const auto &) -> u32 {
            std::vector<std::string> shown_lines = showing;
            for (std::string &l : shown_lines) {
                const std::size_t space = l.find(' ');
                if (space == std::string::npos || l.rfind("Choose", 0) == 0) continue;
                const u16 id = static_cast<u16>(std::atoi(l.substr(0, space).c_str()));
                if (marks.count(id)) l += marks[id];
            }
            showings.push_back(shown_lines);
            // 0xFFFF is -1 as a signed word, the answer of Escape, so a menu for which a test
            // gives no answer closes without a choice.
            if (answers.empty()) return 0xFFFF;
            const i16 a = answers.front();
            answers.erase(answers.begin());
            return static_cast<u16>(a);
        });
        fakes.take("memory_free", 2);
        fakes.take("colony_screen_blink", 0);
        fakes.take("colony_screen_redraw_and_check_shortage", 0);
    }
    // Every job offered (the fixture's colony has few buildings).
    static void offer_every_job(call_recorder &fakes) {
        fakes.take("selected_colony_job_availability", 1,
                   [](const auto &) -> u32 { return 0xFFFE; });
    }
    // The line of the showing that starts with the element id, "" when none.
    static std::string line_of(const std::vector<std::string> &lines, int id) {
        // The blank belongs to the search text: without it, looking for id 1 would also find 17.
        const std::string head = std::to_string(id) + " ";
        for (const std::string &l : lines)
            if (l.rfind(head, 0) == 0) return l;
        return "";
    }
    // The title at index 0 is left out; from the other lines atoi() reads the leading number and
    // stops at the blank.
    static std::vector<int> ids_of(const std::vector<std::string> &lines) {
        std::vector<int> v;
        for (std::size_t i = 1; i < lines.size(); ++i) v.push_back(std::atoi(lines[i].c_str()));
        return v;
    }
    // A copy of 202 bytes from the start of the colony's record, for tests that compare it before
    // and after a call.
    std::vector<u8> colony_bytes() {
        std::vector<u8> v;
        for (u16 i = 0; i < 202; ++i) v.push_back(ds_read8(cs_colony_at(i)));
        return v;
    }
    static constexpr u8 SOLDIER_TYPE = 1, DRAGOON_TYPE = 4;
    static constexpr i16 GOODS_HORSES = 8, GOODS_TOOLS = 14, GOODS_MUSKETS = 15;
    std::vector<std::vector<std::string>> showings;
    std::vector<std::string> showing;
    std::vector<u16> ids;
    std::map<u16, std::string> marks;
    std::vector<i16> answers;
};

TEST_F(JobMenu, AnExpertFarmerOnItsFieldSeesDropSpecialtyAndBothYields) {
    // Job 0 and specialty 0: a farmer who is an expert at it. That is why the title names no job
    // in brackets and why there is a specialty to drop.
    world.colonist(colony, 0, 0);
    call_selected_colony_set_tile_worker(3, 2, 0);
    call_recorder fakes;
    fake_menu(fakes);
    // Our fixture's terrain yields nothing: 5 on its own field, 7 on the best free one.
    fakes.take("selected_colony_tile_production", 4, [](const auto &) -> u32 { return 5; });
    fakes.take("selected_colony_place_colonist_on_best_tile", 2, [](const auto &) -> u32 {
        ds_write16(0x8DBE, 7);
        return 0;
    });
    call_colony_screen_colonist_job_menu();
    ASSERT_EQ(showings.size(), 1u);
    const auto &m = showings[0];
    ASSERT_GE(m.size(), 4u);
    EXPECT_EQ(m[0], "Choose a Trade for Expert Farmers: ");
    EXPECT_EQ(m[1], "97 (DROP SPECIALTY)");
    // A line's id is the job plus 1. The two figures are the yield on his own field and the one on
    // the best free field, 5/7.
    EXPECT_EQ(m[2], "1 Farmer|    = 5/7 Food [hi] [sel]");
    EXPECT_EQ(m[3], "2 Sugar Planter|    = 5/7 Sugar");
    EXPECT_EQ(line_of(m, 9), "9 Fisherman|    = 5/7 Food"); // fish are food
    // Roles list what they would take; the colony has none of it.
    EXPECT_EQ(line_of(m, 21), "21 Pioneer|    (20 Tools) [grey]");
    EXPECT_EQ(line_of(m, 24), "24 Dragoon|    (50 Muskets) (50 Horses) [grey]");
    // The mark that the menu is open has to be taken back when it closes, also after Escape.
    EXPECT_EQ(ds_read16(COLONY_JOB_MENU_OPEN), 0);
}

TEST_F(JobMenu, AFreeColonistFishermanSeesItsJobInTheTitle) {
    world.colonist(colony, 8, 28);
    call_recorder fakes;
    fake_menu(fakes);
    call_colony_screen_colonist_job_menu();
    ASSERT_EQ(showings.size(), 1u);
    // The byte 28 means no specialty, so he is named as a free colonist, with his present job in
    // brackets because the name doesn't tell it.
    EXPECT_EQ(showings[0][0], "Choose a Trade for Free Colonists (Fisherman): ");
    EXPECT_EQ(line_of(showings[0], 97), ""); // no specialty to drop
}

// The specialty bytes of the colony screen's tests: rows of the job table, 28 (none) and bytes
// past the table (29-255: a treasure's leftover worth in an older saved game, any byte in a
// damaged one), which the screen names, pages and teaches as the free colonist's row 19.
constexpr u8 PAST_THE_TABLE_CASES[] = {0, 13, 17, 19, 27, 28, 29, 34, 68, 104, 200, 240, 255};
// The row of the job table whose name and page stand for a specialty byte: its own for 0 to 27,
// and 19, the free colonist's, for 28 and everything above.
u16 row_of(u8 s) {
    return s < 28 ? s : 19;
}

// A colonist or a Colonists unit with a specialty byte past the job table is named as the free
// colonist on the colony screen: the job menu's title and its "drop specialty" box, the unit's
// menu; the help key and a right click show the free colonist's page.
TEST_F(JobMenu, ASpecialtyPastTheJobTableIsNamedAndPagedAsTheFreeColonist) {
    for (const u8 s : PAST_THE_TABLE_CASES) {
        const std::string name = "specialty " + std::to_string(s);
        fresh();
        write_names();
        const std::string experts = entries[EXPERTS_BASE + row_of(s)];
        world.colonist(colony, 0, s); // a farmer
        // The job menu, and its "drop specialty" for a byte the game calls an expert's (one past
        // the table too: dropping it leaves a clean 28).
        const bool expert = !(s == 19 || s == 25 || s == 26 || s == 27 || s == 28);
        {
            recording_text_boxes boxes; // first: the recorder chains to it
            boxes.intercept_setters(true);
            call_recorder fakes;
            fake_menu(fakes);
            showings.clear();
            // An expert's menu is answered with 97, the line that drops the specialty, and the box
            // that follows with 0, which keeps it. The others get Escape.
            answers = {expert ? i16{97} : i16{-1}};
            if (expert) boxes.answer(0); // keeps it
            call_colony_screen_colonist_job_menu();
            ASSERT_EQ(showings.size(), 1u) << name;
            EXPECT_EQ(showings[0][0],
                      "Choose a Trade for " + experts + (row_of(s) == 0 ? "" : " (Farmer)") + ": ")
                << name;
            EXPECT_EQ(line_of(showings[0], 97), expert ? "97 (DROP SPECIALTY)" : "") << name;
            if (expert) {
                ASSERT_EQ(boxes.calls.size(), 1u) << name;
                EXPECT_EQ(boxes.calls[0].strings[0], experts) << name;
            }
            // Showing the names must not tidy up the stored byte: an odd value stays as it is
            // until the player agrees to drop it.
            EXPECT_EQ(call_selected_colony_colonist_specialty(0), s) << name;
        }
        // The help key on the chosen colonist, and a right click on him among the population.
        for (const bool key : {true, false}) {
            call_recorder fakes;
            fakes.take("pedia_show_job", 1);
            fakes.take("colony_screen_reload", 0);
            fakes.take("colony_screen_redraw_and_check_shortage", 0);
            fakes.take("colony_screen_colonist_at_mouse", 0, [](const auto &) -> u32 { return 0; });
            fakes.take("colony_screen_area_at_mouse", 0, [](const auto &) -> u32 { return 0; });
            // The help key goes by the focus, so the population must have it for the key to reach
            // the chosen colonist.
            cs_set_word(CS_FOCUS, 1);
            cs_set_word(CS_COLONIST, 0);
            cs_set_word(CS_SELECTED_COLONIST, 0);
            if (key) {
                // 315 is 256 plus the scan code 59, F1.
                call_colony_screen_handle_key(315);
            } else {
                ds_write16(0x07E4, 1); // the right button
                ds_write16(CS_MOUSE_ACTIVE, 1);
                ds_write16(CS_MOUSE_BUTTONS, 0);
                ds_write16(CS_MOUSE_RELEASED, 1);
                call_colony_screen_click_population();
            }
            EXPECT_EQ(fakes.calls_of("pedia_show_job"),
                      std::vector<std::string>{"pedia_show_job " + std::to_string(row_of(s))})
                << name << (key ? ", the help key" : ", a right click");
        }
        // The menu of a Colonists unit on the colony's tile.
        {
            const i16 unit = world.unit(COLONIST, 0, 4, 3);
            unit_set_specialty(static_cast<u16>(unit), s);
            call_recorder fakes;
            fakes.take("unit_nth_non_carrier_on_tile", 2,
                       [unit](const auto &) -> u32 { return static_cast<u16>(unit); });
            fakes.take("unit_can_move", 1);
            fakes.take("message_set_table_string", 2);
            std::string title = "<none>";
            fakes.take("colony_screen_options_menu", 8, [&title](const auto &a) -> u32 {
                title = far_text(far_make(cpu.SS, a[1]));
                return 0;
            });
            call_colony_screen_unit_options();
            // Without a specialty the title is empty. The byte 19 names the same free colonist but
            // is a real row of the table, so it does get its brackets.
            EXPECT_EQ(title, s == 28 ? "" : " (" + experts + ")") << name;
        }
    }
}

TEST_F(JobMenu, ASoldierOnTheTileCountsItsOwnMusketsForTheDragoonLine) {
    world.colonist(colony, 0, 28);
    const i16 soldier = world.unit(SOLDIER_TYPE, 0, 4, 3);
    ds_write16(0x8D78, static_cast<u16>(soldier));
    // The menu's index runs on past the colonists: with one in the colony, 0 is he and 1 is the
    // first unit outside.
    cs_set_word(CS_COLONIST, 1); // the first unit on the tile
    struct row {
        i16 muskets, horses;
        const char *dragoon;
    } rows[] = {
        {0, 60, "24 Dragoon|    (50 Muskets) (50 Horses)"},
        {100, 10, "24 Dragoon|    (50 Muskets) (50 Horses) [grey]"},
    };
    for (const row &r : rows) {
        // The rows share one world, so the showings of the row before have to be cleared for the
        // count of one to hold.
        showings.clear();
        set_stock(GOODS_MUSKETS, r.muskets);
        set_stock(GOODS_HORSES, r.horses);
        call_recorder fakes;
        fake_menu(fakes);
        call_colony_screen_colonist_job_menu();
        ASSERT_EQ(showings.size(), 1u);
        // Only the roles outside the colony; its own Soldier line lists no equipment.
        EXPECT_EQ(showings[0][0], "Choose a Trade for Free Colonists (Soldier): ");
        EXPECT_EQ(ids_of(showings[0]), (std::vector<int>{20, 21, 22, 23, 24}));
        EXPECT_EQ(line_of(showings[0], 22), "22 Soldier|    [sel]");
        EXPECT_EQ(line_of(showings[0], 24), r.dragoon);
        // The soldier's equipment is counted in for the menu only; the store must show its old
        // figures once the menu is closed.
        EXPECT_EQ(stock(GOODS_MUSKETS), r.muskets);
        EXPECT_EQ(stock(GOODS_HORSES), r.horses);
    }
}

TEST_F(JobMenu, MoreThanSixteenJobsPageBackAndForth) {
    world.colonist(colony, 0, 28);
    world.colonist(colony, 0, 28);
    call_recorder fakes;
    fake_menu(fakes);
    offer_every_job(fakes);
    // The id 98 turns the page in both directions here: the first answer goes on, the second comes
    // back, and then the answers run out and Escape ends the menu.
    answers = {98, 98};
    call_colony_screen_colonist_job_menu();
    ASSERT_EQ(showings.size(), 3u);
    // 16 jobs fill the first page, with the turning line at its end. On the second that line comes
    // first, followed by the other nine.
    std::vector<int> first = {}, second = {98};
    for (int j = 1; j <= 16; ++j) first.push_back(j);
    first.push_back(98);
    for (int j = 17; j <= 25; ++j) second.push_back(j);
    EXPECT_EQ(ids_of(showings[0]), first);
    EXPECT_EQ(ids_of(showings[1]), second);
    EXPECT_EQ(showings[2], showings[0]);
}

TEST_F(JobMenu, TheStatesmanLineAddsFathersTaxAndNewspaper) {
    world.colonist(colony, 17, 28);
    call_selected_colony_set_building(20, 1); // the Newspaper
    ds_write8(static_cast<u16>(NATION_RECORDS + NATION_TAX_RATE), 10);
    call_recorder fakes;
    fake_menu(fakes);
    fakes.take("selected_colony_colonist_production", 2, [](const auto &a) -> u32 {
        ds_write16(a[1], 18); // liberty bells
        return 6;
    });
    fakes.take("nation_has_founding_father", 2,
               [](const auto &a) -> u32 { return a[1] == 15 || a[1] == 17 ? 1 : 0; });
    offer_every_job(fakes);
    // The Statesman has id 18, behind the 16 of the first page.
    answers = {98}; // the second page
    call_colony_screen_colonist_job_menu();
    ASSERT_EQ(showings.size(), 2u);
    EXPECT_EQ(line_of(showings[1], 18), "18 Statesman|    = 18 Liberty Bells [sel]");
    EXPECT_EQ(line_of(showings[1], 17), "17 Preacher|    = 6 Liberty Bells");
}

TEST_F(JobMenu, EscapeLeavesTheColonyAndTheUnitByteForByte) {
    world.colonist(colony, 0, 0);
    world.colonist(colony, 11, 28);
    call_selected_colony_set_tile_worker(3, 2, 0);
    const i16 soldier = world.unit(SOLDIER_TYPE, 0, 4, 3);
    ds_write16(0x8D78, static_cast<u16>(soldier));
    set_stock(GOODS_MUSKETS, 30);
    set_stock(GOODS_TOOLS, 45);
    // Copies the soldier's whole record, since the menu tries out what he would look like in other
    // roles and has to put back every byte.
    auto unit_bytes = [soldier]() {
        std::vector<u8> v;
        for (u16 i = 0; i < UNIT_RECORD_SIZE; ++i)
            v.push_back(ds_read8(static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * soldier + i)));
        return v;
    };
    // 0 works a field, 1 works indoors and 2 is the soldier on the tile: three different ways
    // through the menu, each ended by Escape.
    for (i16 who : {0, 1, 2}) {
        const std::vector<u8> before = colony_bytes(), unit_before = unit_bytes();
        cs_set_word(CS_COLONIST, who);
        call_recorder fakes;
        fake_menu(fakes);
        call_colony_screen_colonist_job_menu();
        EXPECT_EQ(colony_bytes(), before) << "colonist " << who;
        EXPECT_EQ(unit_bytes(), unit_before) << "colonist " << who;
        EXPECT_EQ(ds_read16(COLONY_JOB_MENU_OPEN), 0);
    }
}

TEST_F(JobMenu, WithoutMemoryForTheMenuNothingChangesAndNothingIsRedrawn) {
    world.colonist(colony, 0, 0);
    call_selected_colony_set_tile_worker(3, 2, 0);
    const i16 soldier = world.unit(SOLDIER_TYPE, 0, 4, 3);
    ds_write16(0x8D78, static_cast<u16>(soldier));
    set_stock(GOODS_MUSKETS, 30);
    set_stock(GOODS_TOOLS, 45);
    for (i16 who : {0, 1}) {
        const std::vector<u8> before = colony_bytes();
        cs_set_word(CS_COLONIST, who);
        // A marker value: it has to be found unchanged, since a menu that couldn't be made must
        // not count as a change of any kind.
        cs_set_word(CS_EXIT_MARK, 7);
        call_recorder fakes;
        fake_menu(fakes);
        // Taken after fake_menu(), so that it replaces the box that one provides. A null pointer
        // is how the real call reports that there was no memory.
        fakes.take("message_create", 3, [](const auto &) -> u32 { return 0; });
        call_colony_screen_colonist_job_menu();
        EXPECT_EQ(colony_bytes(), before) << "colonist " << who;
        // Giving up early must also take back the mark of the open menu, or the screen would go on
        // as if it were still shown.
        EXPECT_EQ(ds_read16(COLONY_JOB_MENU_OPEN), 0) << "colonist " << who;
        EXPECT_EQ(fakes.count("message_run"), 0u) << "colonist " << who;
        EXPECT_EQ(fakes.count("colony_screen_redraw_and_check_shortage"), 0u) << "colonist " << who;
        EXPECT_EQ(cs_word(CS_EXIT_MARK), 7) << "colonist " << who;
    }
}

// ---- refusals, renaming and the lower panels --------------------------------------------------

class ColonyRefusals : public JobMenu {};

// The relation 0x20 is war, 0x60 is not. One soldier of the colony faces two dragoons on the next
// tile: in war a pioneer (20) is kept in with problem 20, while the soldier (21) and the dragoon
// (23) may go out to fight.
TEST_F(ColonyRefusals, ASiegeLetsOnlySoldiersAndDragoonsLeave) {
    struct row {
        u8 relation; // between the colony's power and the foreign one
        i16 job, problem;
    } rows[] = {
        {0x20, 20, 20},
        {0x20, 21, 0},
        {0x20, 23, 0},
        {0x60, 20, 0},
    };
    for (const row &r : rows) {
        fresh();
        write_names();
        world.colonist(colony, 0, 28);
        world.colonist(colony, 0, 28);
        world.unit(SOLDIER_TYPE, 0, 4, 3);
        world.unit(DRAGOON_TYPE, 1, 5, 3);
        world.unit(DRAGOON_TYPE, 1, 5, 3);
        // The relation is written on both sides, so the outcome doesn't depend on whose record the
        // threat is read from.
        nation_set_relation_field(0, 1, r.relation);
        nation_set_relation_field(1, 0, r.relation);
        EXPECT_EQ(call_selected_colony_job_change_problem(1, r.job), r.problem)
            << std::hex << int(r.relation) << std::dec << " job " << r.job;
        if (r.problem != 0) {
            recording_text_boxes boxes;
            boxes.answer(1);
            EXPECT_EQ(call_selected_colony_approve_job_change(1, r.job), 1);
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, "SIEGE");
            EXPECT_EQ(boxes.calls[0].argument, 1); // the advisor
        }
        // Three words on the emulated stack take the results handed back by address: the
        // threatening power or -1, the colony's own armed units, and the enemy's. Without war the
        // two dragoons aren't counted, while the colony's soldier is.
        stack_frame out(6);
        const i16 threat = call_selected_colony_foreign_threat(out.at(0), out.at(2), out.at(4));
        const bool war = r.relation == 0x20;
        EXPECT_EQ(threat, war ? 1 : 0);
        EXPECT_EQ(static_cast<i16>(ds_read16(out.at(0))), war ? 1 : -1);
        EXPECT_EQ(static_cast<i16>(ds_read16(out.at(2))), 1);
        EXPECT_EQ(static_cast<i16>(ds_read16(out.at(4))), war ? 2 : 0);
    }
}

// The schools are buildings 12, 13 and 14, and each adds a place: one teacher at the schoolhouse,
// two at the college, three at the university. Apart from the places the trade counts: a carpenter
// needs the college and a statesman the university.
TEST_F(ColonyRefusals, TeachersAreLimitedByTheSchoolAndTheTrade) {
    struct row {
        const char *name;
        std::vector<i16> buildings;
        int teachers; // colonists already teaching
        u8 specialty; // of the new teacher
        i16 problem;
        const char *section, *trade;
    } rows[] = {
        {"a fourth at the university", {12, 13, 14}, 3, 0, 7, "UNIV3", ""},
        {"a third at the college", {12, 13}, 2, 0, 8, "COLLEGE2", ""},
        {"a second at the schoolhouse", {12}, 1, 0, 9, "SCHOOL1", ""},
        {"a statesman with a college", {12, 13}, 0, 17, 18, "NEEDUNIVERSITY", "Statesman"},
        {"a carpenter at the schoolhouse", {12}, 0, 13, 17, "NEEDCOLLEGE", "Carpenter"},
        {"a carpenter at the college", {12, 13}, 0, 13, 0, "", ""},
        {"a free colonist", {12, 13, 14}, 0, 28, 16, "NOTEACHER", ""},
    };
    for (const row &r : rows) {
        fresh();
        write_names();
        // The learning levels the rows depend on: 1 is taught from the schoolhouse on, 2 from the
        // college and 3 from the university, while 4 can't be taught.
        for (u16 j = 0; j < 28; ++j)
            ds_write16(
                static_cast<u16>(NAMES_JOB_RECORDS + NAMES_JOB_RECORD_SIZE * j + JOB_LEARNING),
                j == 17 ? 3 : (j == 13 ? 2 : (j >= 18 ? 4 : 1)));
        for (i16 b : r.buildings) call_selected_colony_set_building(b, 1);
        for (int i = 0; i < r.teachers; ++i) world.colonist(colony, 18, 0);
        world.colonist(colony, 0, r.specialty);
        world.colonist(colony, 0, 28);
        // Those already teaching were added first and have the indexes from 0 on, so the new one's
        // index equals their number.
        const i16 who = static_cast<i16>(r.teachers);
        EXPECT_EQ(call_selected_colony_job_change_problem(who, 18), r.problem) << r.name;
        if (r.problem == 0) continue;
        recording_text_boxes boxes;
        boxes.intercept_setters(true);
        boxes.answer(1);
        EXPECT_EQ(call_selected_colony_approve_job_change(who, 18), 1) << r.name;
        ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
        EXPECT_EQ(boxes.calls[0].section, r.section) << r.name;
        EXPECT_EQ(boxes.calls[0].strings[0], r.trade) << r.name;
        // After a refusal the colonist has to be in his old job still.
        EXPECT_EQ(call_selected_colony_colonist_job(who), 0) << r.name;
    }
}

// A colonist with a byte past the job table cannot teach, with every school built: the Teacher
// line is greyed and a move to it is refused as for a free colonist.
TEST_F(ColonyRefusals, ASpecialtyPastTheJobTableCannotTeach) {
    for (const u8 s : PAST_THE_TABLE_CASES) {
        fresh();
        write_names();
        for (u16 j = 0; j < 28; ++j)
            ds_write16(static_cast<u16>(job_record_at(j) + JOB_LEARNING),
                       j == 17 ? 3 : (j == 13 ? 2 : (j >= 18 ? 4 : 1)));
        for (i16 b : {12, 13, 14}) call_selected_colony_set_building(b, 1);
        world.colonist(colony, 0, s);
        const bool teaches = s != 28 && row_of(s) < 18; // row 25 (28's) and 18-27 cannot
        // The availability is asked with a job alone and takes the colonist from this word, where
        // the check below it is given him as an argument.
        ds_write16(COLONY_SCREEN_COLONIST, 0);
        // The greyed line (0) and the refusal (16) come from two functions; both are checked so
        // that the menu can't offer what the approval then turns down.
        EXPECT_EQ(call_selected_colony_job_availability(18), teaches ? -2 : 0)
            << "specialty " << int{s};
        EXPECT_EQ(call_selected_colony_job_change_problem(0, 18), teaches ? 0 : 16)
            << "specialty " << int{s};
    }
}

// The name field takes 23 characters and a zero. The long name is cut after "Than " with its
// blank, exactly 23. An empty answer keeps the old name and draws nothing, and without a release
// the box isn't opened at all.
TEST_F(ColonyRefusals, RenamingTakesAtMostTwentyThreeCharacters) {
    struct row {
        const char *typed;
        bool released;
        const char *name;
    } rows[] = {
        {"New Haven", true, "New Haven"},
        {"A Name Far Longer Than The Field Can Hold", true, "A Name Far Longer Than "},
        {"", true, "Alpha"},
        {"Never Asked", false, "Alpha"},
    };
    for (const row &r : rows) {
        fresh();
        recording_text_boxes boxes;
        call_recorder fakes;
        fakes.take("colony_screen_redraw", 0);
        if (r.released) boxes.answer_text(r.typed);
        cs_set_word(CS_PRESSED_AREA, 10);
        ds_write16(CS_MOUSE_RELEASED, r.released ? 1 : 0);
        call_colony_screen_rename_colony();
        EXPECT_EQ(far_text(far_make(DATA_SEGMENT, cs_colony_at(COLONY_NAME))), r.name) << r.typed;
        // The byte at 23 has to stay zero, or the name would run on into the next field of the
        // record.
        EXPECT_EQ(ds_read8(static_cast<u16>(cs_colony_at(COLONY_NAME) + 23)), 0) << r.typed;
        EXPECT_EQ(ds_read16(0x2008), 0) << r.typed; // the text-input mode is over
        ASSERT_EQ(boxes.calls.size(), r.released ? 1u : 0u) << r.typed;
        if (!r.released) continue;
        EXPECT_EQ(boxes.calls[0].section, "RENAMECOLONY");
        EXPECT_EQ(boxes.calls[0].argument, 23);
        EXPECT_EQ(boxes.calls[0].text, "Alpha");
        EXPECT_EQ(fakes.count("colony_screen_redraw"), r.typed[0] ? 1u : 0u) << r.typed;
    }
}

// One mouse pass of a handler: the pointer at x, y, with the press and release edges.
void mouse_pass(i16 x, i16 y, bool press, bool release, bool right = false) {
    ds_write16(0x07E8, static_cast<u16>(x));
    ds_write16(0x07EA, static_cast<u16>(y));
    ds_write16(CS_MOUSE_PRESSED, press ? 1 : 0);
    ds_write16(CS_MOUSE_BUTTONS, press ? 1 : 0);
    ds_write16(CS_MOUSE_RELEASED, release ? 1 : 0);
    ds_write16(CS_MOUSE_ACTIVE, 1);
    ds_write16(0x07E4, right ? 1 : 0);
}

TEST_F(ColonyRefusals, InfoTabsRememberThePreviousTab) {
    // Tabs 17 x 13: tab 0 at y 132, tab 1 at 147, tab 2 at 162.
    struct row {
        // The release decides: y 165 is tab 2, 135 tab 0 and 150 tab 1. Clicking the shown tab
        // goes back to the previous one, and sliding out of the strip changes nothing. The units
        // are listed on tab 1, so leaving it moves the focus from them (3) to the population (1).
        const char *name;
        u8 tab, previous;
        i16 focus;
        i16 press_x, press_y, release_x, release_y;
        u8 tab_after, previous_after;
        i16 focus_after;
    } rows[] = {
        {"another tab", 0, 1, 1, 310, 165, 310, 165, 2, 0, 1},
        {"the shown tab again", 2, 0, 1, 310, 165, 310, 165, 0, 0, 1},
        {"slid out of the strip", 0, 1, 1, 310, 165, 250, 165, 0, 1, 1},
        {"slid to another tab", 0, 1, 1, 310, 135, 310, 150, 1, 0, 1},
        {"units focus leaves tab 1", 1, 0, 3, 310, 135, 310, 135, 0, 1, 1},
        {"units focus stays on tab 1", 0, 2, 3, 310, 150, 310, 150, 1, 0, 3},
    };
    for (const row &r : rows) {
        call_recorder fakes;
        // The size of a tab is handed back through the third and fourth arguments; 17 by 13 gives
        // the positions named above.
        fakes.take("colony_screen_tab_metrics", 5, [](const auto &a) -> u32 {
            ds_write16(a[2], 17);
            ds_write16(a[3], 13);
            return 0;
        });
        fakes.take("colony_screen_draw_info_tabs", 2);
        fakes.take("colony_screen_redraw", 0);
        cs_set_word(CS_RUNNING, 1);
        ds_write8(CS_TAB, r.tab);
        ds_write8(CS_PREVIOUS_TAB, r.previous);
        // 0xFF means that no tab is being pressed, so nothing is left over from the row before.
        ds_write8(CS_TAB_PRESS, 0xFF);
        cs_set_word(CS_FOCUS, r.focus);
        mouse_pass(r.press_x, r.press_y, true, false);
        call_colony_screen_click_info_tabs();
        mouse_pass(r.release_x, r.release_y, false, true);
        call_colony_screen_click_info_tabs();
        EXPECT_EQ(ds_read8(CS_TAB), r.tab_after) << r.name;
        EXPECT_EQ(ds_read8(CS_PREVIOUS_TAB), r.previous_after) << r.name;
        EXPECT_EQ(cs_word(CS_FOCUS), r.focus_after) << r.name;
        EXPECT_EQ(fakes.count("colony_screen_redraw"), 1u) << r.name;
    }
}

TEST_F(ColonyRefusals, UnitsPresentPickTheEntryUnderThePointer) {
    // The lowest row, at y 170, holds entries 0 to 4, the one at 155 starts with 5 and the one at
    // 140 with 22. The offset in x is the same in the upper two: x 230 is the fourth place, so 5 +
    // 3 = 8 and 22 + 3 = 25. With two listed, a point beyond them picks the last, 1.
    struct row {
        i16 x, y, listed, joinable;
        bool right;
        i16 index;
        const char *shows; // what the release opens
    } rows[] = {
        {213, 170, 30, 1, false, 0, "colony_screen_unit_options"},
        {300, 170, 30, 1, false, 4, "colony_screen_unit_options"},
        {240, 170, 2, 1, false, 1, "colony_screen_unit_options"}, // beyond the last: the last
        {213, 155, 30, 1, false, 5, "colony_screen_unit_options"},
        {230, 155, 30, 1, false, 8, "colony_screen_unit_options"},
        {296, 155, 30, 1, false, 21, "colony_screen_unit_options"},
        {230, 140, 30, 1, true, 25, "pedia_show_unit 4"},
        {230, 140, 30, 0, true, 25, ""}, // nobody can join: no page
    };
    for (const row &r : rows) {
        call_recorder fakes;
        fakes.take("colony_screen_unit_options", 0);
        fakes.take("colony_screen_reload", 0);
        fakes.take("colony_screen_redraw_and_check_shortage", 0);
        fakes.take("pedia_show_unit", 1);
        // Makes a dragoon whenever the screen asks for the unit under the pointer; its type, 4, is
        // the number expected for the page.
        fakes.take("unit_nth_non_carrier_on_tile", 2, [this](const auto &) -> u32 {
            return static_cast<u16>(world.unit(DRAGOON_TYPE, 0, 4, 3));
        });
        ds_write16(0x8D76, static_cast<u16>(r.listed));
        ds_write16(0x8D72, static_cast<u16>(r.joinable));
        cs_set_word(CS_FOCUS, 1);
        mouse_pass(r.x, r.y, false, true, r.right);
        call_colony_screen_click_units_present();
        EXPECT_EQ(cs_word(CS_UNIT_INDEX), r.index) << r.x << "," << r.y;
        EXPECT_EQ(cs_word(CS_FOCUS), 3);
        std::vector<std::string> opened;
        // The redraws and the rebuild are passed over, as the row is about what the release opens.
        for (const std::string &c : fakes.calls)
            if (c.rfind("colony_screen_unit_options", 0) == 0 || c.rfind("pedia_show_unit", 0) == 0)
                opened.push_back(c);
        EXPECT_EQ(opened,
                  r.shows[0] ? std::vector<std::string>{r.shows} : std::vector<std::string>{})
            << r.x << "," << r.y;
    }
    // A rest (no button activity) changes nothing.
    cs_set_word(CS_UNIT_INDEX, 7);
    // The pointer still lies over the list, but without activity the handler must leave the
    // selection at 7.
    ds_write16(CS_MOUSE_ACTIVE, 0);
    call_colony_screen_click_units_present();
    EXPECT_EQ(cs_word(CS_UNIT_INDEX), 7);
}

TEST_F(ColonyRefusals, PortClicksSelectOpenAndTakeDrops) {
    const i16 ships[3] = {carrier(), carrier(), carrier()};
    // Each carrier() call has set the count back to 1, so the three ships are made known to the
    // port here.
    cs_set_word(CS_CARRIER_COUNT, 3);
    world.cargo(ships[0], static_cast<u8>(CLOTH), 60);
    call_recorder fakes;
    fakes.take("selected_colony_nth_carrier", 1,
               [&ships](const auto &a) -> u32 { return static_cast<u16>(ships[a[0]]); });
    for (const char *f :
         {"colony_screen_redraw", "colony_screen_ship_options", "colony_screen_reload"})
        fakes.take(f, 0);
    fakes.take("pedia_show_unit", 1);
    fakes.take("pedia_show_cargo", 1);
    fakes.take("colony_load_cargo", 4);
    fakes.take("colony_screen_transfer_goods_amount", 4);
    fakes.take("colony_screen_status_transfer", 3);
    fakes.take("colony_screen_drag_goods", 2);
    // Shift is held down for the whole test. It appears as the last argument, 1, of the transfer
    // and the loading, which is the wish to be asked for an amount.
    fakes.take("keyboard_shift_state", 0, [](const auto &) -> u32 { return 1; });
    // A click in the port is two passes, the press and the release. The area is set first, as the
    // screen's mouse pass would have done before calling the handler.
    auto click = [](i16 x, i16 y, bool right = false) {
        cs_set_word(CS_PRESSED_AREA, CS_AREA_PORT);
        mouse_pass(x, y, true, false, right);
        call_colony_screen_click_port();
        mouse_pass(x, y, false, true, right);
        call_colony_screen_click_port();
    };
    cs_set_word(CS_CARRIER, 0);
    cs_set_word(CS_FOCUS, 4);
    // Ship 0 is chosen at the start, so this click changes the choice and must not open a menu
    // yet; it also brings the focus from the goods to the port.
    click(150, 155); // the second carrier: chosen only
    EXPECT_EQ(cs_word(CS_CARRIER), 1);
    EXPECT_EQ(cs_word(CS_FOCUS), 2);
    EXPECT_EQ(fakes.count("colony_screen_ship_options"), 0u);
    click(150, 155); // again: its menu
    EXPECT_EQ(fakes.count("colony_screen_ship_options"), 1u);
    click(195, 155); // past the last carrier: the last one
    EXPECT_EQ(cs_word(CS_CARRIER), 2);
    // The right button shows the ship's page and leaves the menu alone, so the count of menus
    // stays at 1.
    click(131, 155, true); // right: the first carrier's page
    EXPECT_EQ(fakes.calls_of("pedia_show_unit"),
              (std::vector<std::string>{"pedia_show_unit " + std::to_string(CARAVEL)}));
    EXPECT_EQ(fakes.count("colony_screen_ship_options"), 1u);
    // A press on the first carrier's cloth starts a drag from its slot.
    cs_set_word(CS_CARRIER, 0);
    cs_set_word(CS_PRESSED_AREA, CS_AREA_PORT);
    // The slots lie below the ships' pictures: y 170 meets the first slot, y 155 a ship. The drag
    // takes the slot's goods and amount, 11 and 60, and notes that it came from a ship (0) and
    // from slot 0.
    mouse_pass(130, 170, true, false);
    call_colony_screen_click_port();
    EXPECT_EQ(fakes.calls_of("colony_screen_drag_goods"),
              (std::vector<std::string>{"colony_screen_drag_goods 11 60"}));
    EXPECT_EQ(ds_read8(CS_DRAG_SOURCE), 0);
    EXPECT_EQ(ds_read8(CS_DRAG_SLOT), 0);
    // Dropped on the third carrier's picture: a transfer, asking (shift held).
    cs_set_word(CS_PRESSED_AREA, 7);
    mouse_pass(170, 155, false, true);
    call_colony_screen_click_port();
    EXPECT_EQ(fakes.calls_of("colony_screen_transfer_goods_amount"),
              (std::vector<std::string>{"colony_screen_transfer_goods_amount " +
                                        std::to_string(ships[0]) + " " + std::to_string(ships[2]) +
                                        " 0 1"}));
    // Goods from the row dropped on the slots load the selected carrier; slot to slot nothing.
    ds_write8(CS_DRAG_SOURCE, 1);
    ds_write8(CS_DRAGGED_GOODS, static_cast<u8>(ORE));
    mouse_pass(150, 170, false, true);
    call_colony_screen_click_port();
    // The same drop once more, now with a ship as the source. The list below must still hold a
    // single loading, since a slot dropped on the slots moves nothing.
    ds_write8(CS_DRAG_SOURCE, 0);
    call_colony_screen_click_port();
    EXPECT_EQ(
        fakes.calls_of("colony_load_cargo"),
        (std::vector<std::string>{"colony_load_cargo " + std::to_string(ships[0]) + " 6 1 1"}));
}

} // namespace
