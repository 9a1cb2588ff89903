// The trade routes: the route table and its stops (cargo slots, renumbering on deletion,
// reachability, the checks of saved-game nibbles), the list boxes (pages, Europe, "(More)",
// "(Remove Stop)", the skip flag, filtered route lists), the editor's clicks and commands, and
// carriers following their routes (stops, Europe, loading by value, the full warehouse).
#include "world_fixture.h"

#include "call_recorder.h"
#include "colony_record.h"
#include "font.h"
#include "game_header.h"
#include "glue_colony_table.h"
#include "glue_trade_route.h"
#include "glue_trade_route_dialogs.h"
#include "glue_trade_route_editor.h"
#include "glue_trade_route_follow.h"
#include "glue_unit_table.h"
#include "input_helpers.h"
#include "message.h"
#include "message_dialog.h"
#include "names.h"
#include "recording_renderer.h"
#include "renderer.h"
#include "sprite.h"
#include "surface.h"
#include "text_box_double.h"
#include "text_file.h"
#include "trade_route.h"
#include "trade_route_editor.h"
#include "trade_route_record.h"
#include "trade_route_texts.h"
#include "unit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Two land masses in one sea (region 2, which reaches the top of the east edge): west (region 1,
// with a lake, region 4) and east (region 3).
const map_art MAP = {
    "~~~~~~~~~~~~", //
    "~~~~~~~~~~~~", //
    "~~pppppp~pp~", //
    "~~p~pppp~pp~", //
    "~~pppppp~pp~", //
    "~~pppppp~~~~", //
    "~~~~~~~~~~~~", //
    "~~~~~~~~~~~~", //
};
// One digit for each tile of MAP, in the same shape: the lake is the "~" at column 3 of row 3
// there and the 4 here. A change to one drawing needs the same change in the other.
const map_art REGIONS = {
    "222222222222", //
    "222222222222", //
    "221111112332", //
    "221411112332", //
    "221111112332", //
    "221111112222", //
    "222222222222", //
    "222222222222", //
};

// These numbers index the colony's stock words and the price bytes, and are stored in route stops
// as nibbles, so 15 is the largest that fits.
constexpr u16 FOOD = 0, SUGAR = 1, FURS = 4, HORSES = 8, TOOLS = 14, MUSKETS = 15;
constexpr u16 SHEET_SEGMENT = 0x6C00;
constexpr u16 FAKE_BOX_SEGMENT = 0x6E00;
// The names lie from offset 0 and the one-byte tiny font at F000h. SHEET_SEGMENT begins 2000h
// bytes further on, so the names together must stay shorter than that.
constexpr u16 STRING_SEGMENT = 0x6A00;

// Reads a zero-terminated string of the data segment. The limit of 200 characters ends the loop
// when the terminator is missing, so such a string shows as a failed comparison and not as an
// endless run.
std::string ds_text(u16 at) {
    std::string s;
    for (u16 p = at; ds_read8(p) != 0 && s.size() < 200; ++p) s += static_cast<char>(ds_read8(p));
    return s;
}
std::string far_text(far_pointer p) {
    std::string s;
    for (u16 i = 0; far_read8(far_add(p, i)) != 0 && s.size() < 200; ++i)
        s += static_cast<char>(far_read8(far_add(p, i)));
    return s;
}
// A far pointer arrives as two argument words, offset first and segment second, while far_make
// takes the segment first.
far_pointer far_of(const std::vector<u16> &a, size_t i) {
    return far_make(a[i + 1], a[i]);
}

// A list-box double over message_load ... memory_free: records each box's elements and answers
// from a script.
struct list_boxes {
    // The id is what message_run answers when the row is chosen, and in these lists it is one more
    // than the value the chooser returns.
    struct element {
        std::string text;
        u16 id;
        bool disabled = false;
    };
    struct box {
        std::string section;
        std::vector<element> elements;
        i16 selected = -1;
    };
    // In order of loading. The fakes below add to and change the last box only, so a box must be
    // complete before the next one loads.
    std::vector<box> boxes;
    std::deque<i16> answers;
    int fail_load_at = -1; // the box number (from 0) whose section does not load
    std::vector<std::string> fonts;

    // The fakes keep a pointer to this object, so it must stay in place, neither moved nor
    // destroyed, for as long as the code under test can still call them.
    explicit list_boxes(call_recorder &fakes) {
        fakes.take("message_load", 0,
                   [this](const std::vector<u16> &a) -> u32 {
                       // The number of boxes recorded so far is the number of the box being
                       // loaded. A failed load records none, so the field is set to -2, which
                       // equals no size; otherwise each later load would fail too.
                       if (static_cast<int>(boxes.size()) == fail_load_at) {
                           fail_load_at = -2;
                           return 0;
                       }
                       // The first word, AX, is the data-segment offset of the section's name.
                       boxes.push_back({ds_text(a[0]), {}, -1});
                       // Every box uses the same fake segment, so the element count, flags and
                       // margin of the box before are cleared first.
                       for (u16 i = 0; i < 64; ++i) mem_write8(FAKE_BOX_SEGMENT, i, 0);
                       // The segment goes into the high word with offset 0. Zero is the answer for
                       // a box that did not load, so the fake segment must not be 0.
                       return static_cast<u32>(FAKE_BOX_SEGMENT) << 16;
                   },
                   {"ax", "bx", "dx"});
        // The five words are the box pointer, the text pointer (words 2 and 3) and the id (word
        // 4). The text is copied at once, so the caller may reuse its buffer for the next row.
        fakes.take("message_add_element", 5, [this](const std::vector<u16> &a) -> u32 {
            boxes.back().elements.push_back({far_text(far_of(a, 2)), a[4]});
            // The count in the fake box grows as well, so that code reading it from memory sees
            // the same number as the recorded list.
            mem_write16(FAKE_BOX_SEGMENT, MESSAGE_ELEMENT_COUNT,
                        static_cast<u16>(mem_read16(FAKE_BOX_SEGMENT, MESSAGE_ELEMENT_COUNT) + 1));
            return static_cast<u32>(FAKE_BOX_SEGMENT) << 16;
        });
        fakes.take("message_select_element", 3, [this](const std::vector<u16> &a) -> u32 {
            boxes.back().selected = static_cast<i16>(a[2]);
            return 0;
        });
        // Looks the row up by its id, not its position. With the skip flag or a second page the
        // two differ.
        fakes.take("message_element_set_disabled", 4, [this](const std::vector<u16> &a) -> u32 {
            for (element &e : boxes.back().elements)
                if (e.id == a[2]) e.disabled = a[3] != 0;
            return 0;
        });
        fakes.take("message_run", 2, [this](const std::vector<u16> &) -> u32 {
            // An empty script fails the test and answers FFFFh, which the chooser takes as Escape,
            // so a loop over pages comes to an end and front() is never called on an empty deque.
            EXPECT_FALSE(answers.empty()) << "a list box ran without a scripted answer";
            if (answers.empty()) return 0xFFFF;
            const i16 a = answers.front();
            answers.pop_front();
            return static_cast<u16>(a);
        });
        // Nothing is freed: the boxes live in a fixed segment that the fakes reuse, and the tests
        // read it after the dialog has closed.
        fakes.take("memory_free", 2);
        // Offset and segment are both compared with the tiny font's pointer; any other pointer
        // counts as "large".
        fakes.take("message_set_font", 3, [this](const std::vector<u16> &a) -> u32 {
            fonts.push_back(a[1] == ds_read16(TINY_FONT + 2) && a[0] == ds_read16(TINY_FONT)
                                ? "tiny"
                                : "large");
            return 0;
        });
    }
    // "text/id" of a box's elements, "*" after the selected one and "-" after a disabled one.
    std::vector<std::string> shown(size_t n) const {
        // A greyed row reads "C1/2-" and the preselected one "Coast/1*". The use of at() makes a
        // test that asks for a box never loaded fail with an exception instead of reading past the
        // vector.
        std::vector<std::string> out;
        for (const element &e : boxes.at(n).elements)
            out.push_back(e.text + "/" + std::to_string(e.id) +
                          (e.id == static_cast<u16>(boxes.at(n).selected) ? "*" : "") +
                          (e.disabled ? "-" : ""));
        return out;
    }
};

// Gives each test a fresh world with the map, regions and names in place, and helpers that write
// routes, stops and carriers straight into the game's records. The helpers check no limits, which
// lets a test build records the game itself would not.
class TradeRoutes : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.reset(0);
        world.map(MAP);
        world.regions(REGIONS);
        names();
        // A tiny font 8 rows high.
        ds_write_far(TINY_FONT, far_make(STRING_SEGMENT, 0xF000));
        mem_write8(STRING_SEGMENT, 0xF000, 8);
    }
    // The names tables' entries the routes read, in a string table of the test's own: labels,
    // home ports, countries and goods.
    void names() {
        // A label's place in this list becomes its string number: the loop below writes that
        // number into the label's data-segment word and lays the texts end to end. "(More)" is
        // string 0 at offset 0, and "(Remove Stop)" string 1 at offset 7.
        std::vector<std::pair<u16, std::string>> entries = {
            {ROUTE_LABEL_MORE, "(More)"},
            {ROUTE_LABEL_REMOVE_STOP, "(Remove Stop)"},
            {ROUTE_LABEL_SEA, "Sea"},
            {ROUTE_LABEL_LAND, "Land"},
            {ROUTE_LABEL_TITLE, "TRADE ROUTE PLAN"},
            {ROUTE_LABEL_NAME, "Name:"},
            {ROUTE_LABEL_TYPE, "Type:"},
            {ROUTE_LABEL_STOP, "Stop"},
            {ROUTE_LABEL_UNLOAD, "Unload"},
            {ROUTE_LABEL_LOAD, "Load"},
            {ROUTE_LABEL_OK, "OK"}};
        // The home ports and countries are tables of words, one for each of four nations, so
        // nation n is at 2 * n.
        for (u16 n = 0; n < 4; ++n) {
            entries.push_back(
                {static_cast<u16>(ROUTE_HOME_PORTS + 2 * n), "Port" + std::to_string(n)});
            entries.push_back(
                {static_cast<u16>(ROUTE_COUNTRIES + 2 * n), "Country" + std::to_string(n)});
        }
        for (u16 g = 0; g < 16; ++g)
            entries.push_back(
                {static_cast<u16>(ROUTE_GOOD_NAMES + 2 * g), "Good" + std::to_string(g)});
        ds_write_far(STRING_TABLE_MEMORY, far_make(STRING_SEGMENT, 0));
        ds_write16(STRING_TABLE_COUNT, static_cast<u16>(entries.size()));
        u16 at = 0;
        for (u16 i = 0; i < entries.size(); ++i) {
            // The word gets the string's number, not its offset, so the strings must be stored in
            // the very order of the entries.
            ds_write16(entries[i].first, i);
            for (const char c : entries[i].second)
                mem_write8(STRING_SEGMENT, at++, static_cast<u8>(c));
            // The terminator is what separates one string from the next; without it all later
            // numbers would find other texts.
            mem_write8(STRING_SEGMENT, at++, 0);
        }
    }
    // A route with the stops' colony words.
    i16 route(const char *name, u8 kind, std::vector<u16> stops) {
        // The new route takes the first free index, which is the present count. The count is
        // raised only after the record is filled, and nothing here stops at the game's limit of
        // 12.
        const i16 r = game_header_trade_route_count();
        trade_route_set_name(static_cast<u16>(r), name);
        trade_route_set_kind(static_cast<u16>(r), kind);
        trade_route_set_stop_count(static_cast<u16>(r), static_cast<u8>(stops.size()));
        for (u16 s = 0; s < stops.size(); ++s) {
            trade_route_set_stop_colony(static_cast<u16>(r), s, stops[s]);
            // Zero empties both lists of the stop. The cargo slots keep what they held, which does
            // not matter while the counts are zero.
            trade_route_set_stop_list_counts(static_cast<u16>(r), s, 0);
        }
        game_header_set_trade_route_count(static_cast<i16>(r + 1));
        return r;
    }
    i16 carrier(u8 type, u8 nation, i16 x, i16 y, i16 r, i16 next, u8 orders = 2) {
        const i16 u = world.unit(type, nation, x, y);
        // The specialty byte holds the route in its low nibble and the next stop in its high one:
        // route 2 with next stop 1 gives 12h. The masks let a test store -1, which becomes 15 and
        // names no stop. Orders 2 marks a unit that follows its route.
        unit_set_specialty(static_cast<u16>(u), static_cast<u8>((r & 15) | ((next & 15) << 4)));
        unit_set_orders(static_cast<u16>(u), orders);
        return u;
    }
    // The goods pictures of the icon sheet, each `width` pixels wide.
    void icon_sheet(u16 width) {
        // The goods pictures are entries 23 to 38 of the sheet. Only their widths are written,
        // which is all that finding the clicked picture needs; drawing them takes a full sheet.
        ds_write_far(ICONS_SHEET, far_make(SHEET_SEGMENT, 0));
        for (u16 g = 0; g < 16; ++g)
            mem_write16(SHEET_SEGMENT,
                        static_cast<u16>(SPRITE_SHEET_ENTRIES + SPRITE_ENTRY_SIZE * (23 + g) +
                                         SPRITE_ENTRY_WIDTH),
                        width);
    }
    // Only the recorded position changes. A test that drives the editor's loop also has to set the
    // released flag.
    void mouse(i16 x, i16 y) {
        ds_write16(MOUSE_RECORD_X, static_cast<u16>(x));
        ds_write16(MOUSE_RECORD_Y, static_cast<u16>(y));
    }
    void stop_list(i16 r, i16 s, u16 list, std::vector<u16> goods) {
        // The cargo calls work on the selected stop, so route and stop are chosen first. They stay
        // selected afterwards, and a test that needs another stop must select it again.
        call_trade_route_select(r);
        call_trade_route_select_stop(s);
        // List 0 is unloaded and uses slots 0 to 5, list 1 is loaded and uses slots 6 to 11. A
        // seventh good in list 0 would land in the first slot of list 1.
        const u16 base = list == 0 ? 0 : 6;
        for (u16 i = 0; i < goods.size(); ++i)
            call_trade_route_stop_set_cargo(static_cast<i16>(base + i), static_cast<i16>(goods[i]));
        call_trade_route_stop_set_cargo_count(static_cast<i16>(list),
                                              static_cast<i16>(goods.size()));
    }
    std::vector<u16> stop_goods(i16 r, i16 s, u16 list) {
        // Reading a list also changes the selected route and stop, so an assertion with this
        // helper between two clicks moves the selection.
        call_trade_route_select(r);
        call_trade_route_select_stop(s);
        std::vector<u16> out;
        const u16 base = list == 0 ? 0 : 6;
        for (u16 i = 0; i < call_trade_route_stop_cargo_count(static_cast<i16>(list)); ++i)
            out.push_back(call_trade_route_stop_cargo(static_cast<i16>(base + i)));
        return out;
    }
};

// ---- records -------------------------------------------------------------------------------

TEST_F(TradeRoutes, CargoSlotsLiveInTheirNibbles) {
    route("R", 0, {0, 1});
    EXPECT_EQ(call_trade_route_select(0), 0u);
    const far_pointer stop = call_trade_route_select_stop(1);
    // A route's stops begin at byte 34 and take ten bytes each, so stop 1 is at 44.
    EXPECT_EQ(stop, far_make(TRADE_ROUTE_SEGMENT, 34 + 10));
    // Slots share bytes in pairs. The unload slots 0 to 5 are in bytes 6 to 8 and the load slots 6
    // to 11 in bytes 3 to 5: slot 5 gives 6 + 5 / 2 = 8, slot 11 gives 3 + 5 / 2 = 5.
    EXPECT_EQ(call_trade_route_stop_cargo_pointer(5), far_add(stop, 8));
    EXPECT_EQ(call_trade_route_stop_cargo_pointer(6), far_add(stop, 3));
    EXPECT_EQ(call_trade_route_stop_cargo_pointer(11), far_add(stop, 5));
    call_trade_route_stop_set_cargo(4, MUSKETS);
    call_trade_route_stop_set_cargo(5, SUGAR);
    // An even slot is the low nibble and an odd one the high nibble: Sugar in slot 5 over Muskets
    // in slot 4 is 1Fh.
    EXPECT_EQ(far_read8(far_add(stop, 8)), SUGAR << 4 | MUSKETS);
    call_trade_route_stop_set_cargo_count(0, 5);
    call_trade_route_stop_set_cargo_count(1, 3);
    // Both counts share one byte, the unload count of 5 low and the load count of 3 high.
    EXPECT_EQ(far_read8(far_add(stop, 2)), 0x35);
    EXPECT_EQ(call_trade_route_stop_cargo_count(0), 5u);
    // 7 is no list number, yet it answers the load list's count, just as 1 does.
    EXPECT_EQ(call_trade_route_stop_cargo_count(7), 3u);
    // A new colony empties both lists and leaves the slots as they were.
    call_trade_route_stop_set_colony(999);
    EXPECT_EQ(trade_route_stop_colony(0, 1), 999u);
    EXPECT_EQ(far_read8(far_add(stop, 2)), 0);
    EXPECT_EQ(call_trade_route_stop_cargo(4), MUSKETS);
    EXPECT_EQ(call_trade_route_stop_cargo(5), SUGAR);
}

TEST_F(TradeRoutes, DeletingARouteRenumbersTheCarriersOfTheNationToMove) {
    for (const char *n : {"R0", "R1", "R2", "R3"}) route(n, 0, {0, 0});
    const i16 on0 = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 0, 1);
    const i16 on1 = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 1, 1);
    // Its orders are 1, so it is on the route only by its specialty byte. The deletion clears that
    // byte but leaves the orders alone; only orders of 2 are taken away.
    const i16 on1_sentry = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 1, 1, 1);
    const i16 on2 = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 2, 1);
    const i16 on3 = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 3, 1);
    const i16 other = carrier(UNIT_WAGON_TRAIN, 1, 4, 2, 1, 1);
    call_trade_route_delete(1);
    EXPECT_EQ(game_header_trade_route_count(), 3);
    // A record is 74 bytes, 34 before the stops and four stops of ten, so route 1 is at 74 and
    // route 2 at 148. Both now hold what was one place further on.
    EXPECT_EQ(far_text(far_make(TRADE_ROUTE_SEGMENT, 74)), "R2");
    EXPECT_EQ(far_text(far_make(TRADE_ROUTE_SEGMENT, 148)), "R3");
    // Route numbers above the deleted one go down by one and the next stop stays: 12h becomes 11h
    // and 13h becomes 12h. The carriers of route 1 get 0. The carrier of nation 1 keeps 11h,
    // because the call handles the nation to move only.
    struct row {
        i16 unit;
        u8 specialty, orders;
    } rows[] = {{on0, 0x10, 2}, {on1, 0x00, 0}, {on1_sentry, 0x00, 1},
                {on2, 0x11, 2}, {on3, 0x12, 2}, {other, 0x11, 2}};
    for (const row &r : rows) {
        EXPECT_EQ(unit_specialty(static_cast<u16>(r.unit)), r.specialty) << r.unit;
        EXPECT_EQ(unit_orders(static_cast<u16>(r.unit)), r.orders) << r.unit;
    }
}

TEST_F(TradeRoutes, DeletingAStopMovesTheLaterStopsAndTheCarriersNextStops) {
    route("R", 0, {10, 11, 12, 13});
    std::vector<i16> units;
    for (i16 next = 0; next < 4; ++next)
        units.push_back(carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 0, next));
    // The deletion names only a stop, so its route has to be selected beforehand.
    call_trade_route_select(0);
    call_trade_route_delete_stop(1);
    EXPECT_EQ(trade_route_stop_count(0), 3);
    EXPECT_EQ(trade_route_stop_colony(0, 0), 10u);
    EXPECT_EQ(trade_route_stop_colony(0, 1), 12u);
    EXPECT_EQ(trade_route_stop_colony(0, 2), 13u);
    EXPECT_EQ(trade_route_stop_colony(0, 3), 13u); // left behind the count
    // Next stops from the deleted one on go down by one: 1, 2 and 3 become 0, 1 and 2, while 0
    // stays. A carrier that was heading for the deleted stop 1 thus goes to stop 0.
    const i16 expected[] = {0, 0, 1, 2};
    for (size_t i = 0; i < units.size(); ++i)
        EXPECT_EQ(unit_specialty(static_cast<u16>(units[i])) >> 4, expected[i]) << i;
}

TEST_F(TradeRoutes, ReachableStopsForShipsAndWagonTrains) {
    const i16 coast = world.colony(0, 2, 2, "Coast");   // on the sea
    // Its only water neighbour is the lake tile at 3,3, which is region 4. Ships of the sea,
    // region 2, must not count it as a port although it lies on water.
    const i16 lake = world.colony(0, 3, 4, "Lakeside"); // on the lake only
    const i16 inland = world.colony(0, 5, 3, "Inland"); // no water next to it
    const i16 east = world.colony(0, 9, 3, "East");     // the east land, on the sea
    const i16 foreign = world.colony(1, 6, 4, "Foreign");
    call_recorder fakes;
    // A position of -20,-20 is off the map and stands for a ship in Europe. It is judged by the
    // sea it would arrive on, so it reaches the same ports as a ship already in region 2.
    const i16 europe_ship = world.unit(UNIT_CARAVEL, 0, -20, -20);
    const i16 wagon = world.unit(UNIT_WAGON_TRAIN, 0, 5, 4);
    const i16 coast_ship = world.unit(UNIT_CARAVEL, 0, 3, 1);
    // Ships need a port on their own sea and wagon trains a colony in their own land region; a
    // colony of another nation is refused to both. With unit -1 there is no carrier to limit the
    // choice, so Inland and Europe pass and only a word that names no colony fails.
    struct row {
        i16 stop, unit;
        u16 reachable;
    } rows[] = {
        {999, europe_ship, 1},
        {coast, europe_ship, 1},
        {inland, europe_ship, 0},
        {east, europe_ship, 1},
        {foreign, europe_ship, 0},
        {lake, europe_ship, 0},
        {lake, coast_ship, 0},
        {east, coast_ship, 1},
        {999, coast_ship, 1},
        {coast, wagon, 1},
        {inland, wagon, 1},
        {east, wagon, 0},
        {foreign, wagon, 0},
        {inland, -1, 1},
        {999, -1, 1},
        {60, -1, 0}, // a colony word from a saved game beside the colony table
    };
    for (const row &r : rows)
        EXPECT_EQ(call_trade_route_stop_reachable(r.stop, r.unit), r.reachable)
            << r.stop << " " << r.unit;
}

TEST_F(TradeRoutes, StopNamesAndTheSavedGameChecks) {
    world.colony(0, 2, 2, "Coast");
    // The three stops are a real colony, Europe (999) and 47, for which no colony exists.
    route("R", 0, {0, 999, 47});
    call_recorder fakes;
    call_trade_route_select(0);
    EXPECT_EQ(far_text(call_trade_route_stop_name(0)), "Coast");
    EXPECT_EQ(far_text(call_trade_route_stop_name(1)), "Port0");
    EXPECT_EQ(far_text(call_trade_route_stop_name(2)), ""); // names no colony
    // A carrier whose route or stop nibble names nothing, or whose stop names no colony, leaves
    // its route.
    struct row {
        i16 route, stop;
    } rows[] = {{12, 0}, {1, 0}, {0, 3}, {0, -1}, {0, 2}};
    // In turn: route 12, far past the count; route 1, just past it; stop 3 of a route with stops 0
    // to 2; next stop -1, stored as 15; and stop 2, which exists but names colony 47.
    for (const row &r : rows) {
        const i16 u = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, r.route, r.stop);
        call_unit_follow_trade_route(u, 0);
        EXPECT_EQ(unit_orders(static_cast<u16>(u)), 0) << r.route << " " << r.stop;
    }
    // The carrier is taken off its route before any recorded call is made: nothing is moved,
    // loaded or announced.
    EXPECT_TRUE(fakes.calls.empty());
}

// ---- list boxes ----------------------------------------------------------------------------

class TradeRouteDialogs : public TradeRoutes {
  protected:
    // n colonies of the nation to move on the west coast's sea (all reachable by a ship at sea).
    void coastal_colonies(int n) {
        // Colonies are founded in this order, so place i becomes colony i with the name "C" and i.
        // There are 20 places, the most a test may ask for; the first 15 are on the west land and
        // the last five on the east.
        const i16 places[][2] = {{2, 2}, {3, 2}, {4, 2},  {5, 2}, {6, 2},  {7, 2}, {2, 4},
                                 {2, 5}, {3, 5}, {4, 5},  {5, 5}, {6, 5},  {7, 5}, {7, 4},
                                 {7, 3}, {9, 2}, {10, 2}, {9, 4}, {10, 4}, {9, 3}};
        for (int i = 0; i < n; ++i)
            world.colony(0, places[i][0], places[i][1], ("C" + std::to_string(i)).c_str());
    }
    std::vector<std::string> colony_rows(int first, int last) {
        std::vector<std::string> out;
        // A colony's row has the id of its number plus one, so C0 is row 1 and an answer of 11
        // means C10.
        for (int c = first; c <= last; ++c)
            out.push_back("C" + std::to_string(c) + "/" + std::to_string(c + 1));
        return out;
    }
    static std::vector<std::string> join(std::vector<std::string> a,
                                         const std::vector<std::string> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

TEST_F(TradeRouteDialogs, TwelveColoniesAndAShipGiveTwoPagesWithEurope) {
    coastal_colonies(12);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 9, 1);
    call_recorder fakes;
    list_boxes boxes(fakes);
    boxes.answers = {998, 11}; // "(More)", then C10
    // The arguments are the carrier, the present choice, the skip flag and whether removal is
    // offered. The present choice 999 is Europe, whose row 1000 is therefore the selected one.
    EXPECT_EQ(call_unit_choose_destination(ship, 999, 0, 1), 10);
    ASSERT_EQ(boxes.boxes.size(), 2u);
    // A page has ten choices besides its "(More)" rows: Europe and C0 to C8 first, then C9 to C11.
    // Row 998 leads to the next page and 997 to the one before; the removal row comes at the end
    // of the last page.
    EXPECT_EQ(boxes.boxes[0].section, "SAILPORT");
    EXPECT_EQ(boxes.shown(0),
              join(join({"Port0 (Country0)/1000*"}, colony_rows(0, 8)), {"(More)/998"}));
    EXPECT_EQ(boxes.shown(1),
              join(join({"(More)/997"}, colony_rows(9, 11)), {"(Remove Stop)/1001"}));
    // The box's flags bit and its margin of 10.
    EXPECT_EQ(mem_read16(FAKE_BOX_SEGMENT, MESSAGE_FLAGS) & 1, 1);
    EXPECT_EQ(mem_read16(FAKE_BOX_SEGMENT, MESSAGE_CHOICE_MARGIN), 10);
}

TEST_F(TradeRouteDialogs, TenColoniesFitOnePageAndTheStartOfARouteListsNoEurope) {
    coastal_colonies(10);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 9, 1);
    call_recorder fakes;
    list_boxes boxes(fakes);
    // One answer for each of the three calls: row 1000 returns 999 for Europe, row 4 returns
    // colony 3, and -1 passes through as Escape.
    boxes.answers = {1000, 4, -1};
    EXPECT_EQ(call_unit_choose_destination(ship, 3, 0, 0), 999);
    // Europe and ten colonies make 11 rows with no "(More)" among them. So the tenth colony is not
    // pushed onto a page of its own.
    EXPECT_EQ(boxes.shown(0).size(), 11u);
    EXPECT_EQ(boxes.boxes[0].selected, 4);
    // With neither a carrier nor a present choice the box asks for the start of a route, which has
    // to be a colony: the Europe row is left out.
    EXPECT_EQ(call_unit_choose_destination(-1, -1, 0, 0), 3);
    EXPECT_EQ(boxes.boxes[1].section, "TRADESTART");
    EXPECT_EQ(boxes.shown(1), colony_rows(0, 9));
    EXPECT_EQ(call_unit_choose_destination(-1, -1, 0, 0), -1); // Escape
}

TEST_F(TradeRouteDialogs, TheSkipFlagLeavesOutTheWagonTrainsColonyAndGreysTheShips) {
    coastal_colonies(3);
    // Both carriers stand at 3,2, the tile of C1. For the wagon train that row is missing, while
    // for the ship it is there but disabled.
    const i16 wagon = world.unit(UNIT_WAGON_TRAIN, 0, 3, 2);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 3, 2);
    call_recorder fakes;
    list_boxes boxes(fakes);
    boxes.answers = {1, 1};
    call_unit_choose_destination(wagon, 1, 1, 0);
    EXPECT_EQ(boxes.boxes[0].section, "TRAVELPLACE");
    EXPECT_EQ(boxes.shown(0), (std::vector<std::string>{"C0/1", "C2/3"}));
    call_unit_choose_destination(ship, 1, 1, 0);
    EXPECT_EQ(boxes.shown(1),
              (std::vector<std::string>{"Port0 (Country0)/1000", "C0/1", "C1/2-", "C2/3"}));
}

TEST_F(TradeRouteDialogs, TwentyColoniesAndEuropePageOverEveryRow) {
    coastal_colonies(20);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 9, 1);
    call_recorder fakes;
    list_boxes boxes(fakes);
    // Two steps forward and then row 20, colony 19. The 21 choices split into ten, ten and one, so
    // no colony is dropped or shown twice where the pages meet.
    boxes.answers = {998, 998, 20};
    EXPECT_EQ(call_unit_choose_destination(ship, -1, 0, 0), 19);
    ASSERT_EQ(boxes.boxes.size(), 3u);
    EXPECT_EQ(boxes.shown(1), join(join({"(More)/997"}, colony_rows(9, 18)), {"(More)/998"}));
    EXPECT_EQ(boxes.shown(2), (std::vector<std::string>{"(More)/997", "C19/20"}));
}

TEST_F(TradeRouteDialogs, ABoxThatDoesNotLoadChoosesNothing) {
    coastal_colonies(12);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 9, 1);
    call_recorder fakes;
    list_boxes boxes(fakes);
    boxes.answers = {998};
    // The second page is the one that fails, after "(More)" was chosen on the first. The whole
    // choice ends with -1 and does not fall back to the first page.
    boxes.fail_load_at = 1;
    EXPECT_EQ(call_unit_choose_destination(ship, -1, 0, 0), -1);
    // Nothing to list at all: no box.
    const i16 lonely = world.unit(UNIT_WAGON_TRAIN, 0, 10, 3);
    EXPECT_EQ(call_unit_choose_destination(lonely, -1, 0, 0), -1);
    // Still one box: the failed page was not recorded, and the wagon train alone on the east land
    // had no colony to list, so no box was loaded for it.
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(TradeRouteDialogs, RouteListsFilterByKindAndAnswerTheRoutesOwnIndex) {
    route("Land A", 0, {0, 0});
    route("Sea A", 1, {0, 0});
    route("Land B", 0, {0, 0});
    route("Sea B", 1, {0, 0});
    recording_text_boxes shows;
    call_recorder fakes;
    list_boxes boxes(fakes);
    boxes.answers = {4};
    // Rows are numbered by the route's place in the whole table, counted from 1. The sea routes
    // thus appear as 2 and 4, and answer 4 returns index 3, not the position in the filtered list.
    EXPECT_EQ(call_trade_route_choose(2, 3, ROUTE_TEXT_TRADESELECT), 3);
    EXPECT_EQ(boxes.boxes[0].section, "TRADESELECT");
    EXPECT_EQ(boxes.shown(0), (std::vector<std::string>{"2.  Sea A/2", "4.  Sea B/4*"}));
    // Lowering the count is enough to hide the later routes, as their records are no longer looked
    // at.
    game_header_set_trade_route_count(1);
    shows.answer(1);
    EXPECT_EQ(call_trade_route_choose(2, 0, ROUTE_TEXT_TRADESELECT), -1);
    ASSERT_EQ(shows.calls.size(), 1u);
    EXPECT_EQ(shows.calls[0].section, "TRADENONE2");
    EXPECT_EQ(shows.calls[0].strings[0], "Land");
    // With no routes at all the message is TRADENONE; TRADENONE2 is for a table that has routes
    // but none of the kind asked for.
    game_header_set_trade_route_count(0);
    shows.answer(1);
    EXPECT_EQ(call_trade_route_choose(0, 0, ROUTE_TEXT_TRADEDELETE), -1);
    EXPECT_EQ(shows.calls[1].section, "TRADENONE");
}

TEST_F(TradeRouteDialogs, StopAndCargoLists) {
    world.colony(0, 2, 2, "Coast");
    route("R", 1, {0, 999});
    call_recorder fakes;
    list_boxes boxes(fakes);
    // Row 2 is stop 1, row 16 is good 15 and -1 is Escape. As in the other lists, the result is
    // the row less one.
    boxes.answers = {2, 16, -1};
    call_trade_route_select(0);
    EXPECT_EQ(call_trade_route_choose_stop(0), 1);
    EXPECT_EQ(boxes.boxes[0].section, "SAILPORT");
    EXPECT_EQ(boxes.shown(0), (std::vector<std::string>{"Coast/1*", "Port0/2"}));
    EXPECT_EQ(call_trade_route_choose_cargo(ROUTE_TEXT_CARGOLOAD), 15);
    EXPECT_EQ(boxes.boxes[1].section, "CARGOLOAD");
    EXPECT_EQ(boxes.shown(1).size(), 16u);
    EXPECT_EQ(boxes.shown(1)[15], "Good15/16");
    EXPECT_LT(call_trade_route_choose_cargo(ROUTE_TEXT_CARGOUNLOAD), 0);
    // Each goods list switches to the tiny font and back to the large one, after Escape too;
    // otherwise the next box would be drawn in the small type. The stop list changes no font.
    EXPECT_EQ(boxes.fonts, (std::vector<std::string>{"tiny", "large", "tiny", "large"}));
}

// ---- the editor and the commands -----------------------------------------------------------

class TradeRouteEditor : public TradeRoutes {
  protected:
    void SetUp() override {
        TradeRoutes::SetUp();
        // The width decides which picture a click hits and where a list's free space begins, so
        // the x values in the tests below depend on it.
        icon_sheet(16);
        world.colony(0, 2, 2, "Alpha");
        world.colony(0, 5, 3, "Beta");
        route("Alpha Way", 0, {0, 1});
        call_trade_route_select(0);
    }
    // Clicks at x, y with the list boxes and the page's drawing stood in for.
    void click(call_recorder &fakes, i16 x, i16 y) {
        mouse(x, y);
        (void)fakes;
        call_trade_route_editor_handle_click();
    }
};

TEST_F(TradeRouteEditor, ClicksOnEachArea) {
    call_recorder fakes;
    // Each fake takes its next answer from here without checking for an empty queue, so a test
    // must supply exactly as many answers as the dialogs it opens.
    std::deque<i16> destinations, goods;
    fakes.take("trade_route_editor_draw", 0);
    fakes.take("unit_choose_destination", 4, [&](const std::vector<u16> &) -> u32 {
        const i16 a = destinations.front();
        destinations.pop_front();
        return static_cast<u16>(a);
    });
    fakes.take("trade_route_choose_cargo", 1, [&](const std::vector<u16> &) -> u32 {
        const i16 g = goods.front();
        goods.pop_front();
        return static_cast<u16>(g);
    });
    fakes.take("message_set_string", 3);
    // The editor hands this unit to the chooser as the carrier, which is why the expected calls
    // below begin with 7.
    ds_write16(TRADE_ROUTE_EDITOR_UNIT, 7);
    // Goods into both lists of stop 0, a good twice.
    goods = {SUGAR, FURS, SUGAR};
    click(fakes, 120, 65);
    // Sugar goes into the unload list and then Furs and Sugar into the load list. The same good
    // may stand in both lists, and goods are appended in the order chosen.
    click(fakes, 200, 70);
    click(fakes, 240, 70);
    EXPECT_EQ(stop_goods(0, 0, 0), (std::vector<u16>{SUGAR}));
    EXPECT_EQ(stop_goods(0, 0, 1), (std::vector<u16>{FURS, SUGAR}));
    EXPECT_EQ(fakes.calls_of("trade_route_choose_cargo"),
              (std::vector<std::string>{
                  "trade_route_choose_cargo " + std::to_string(ROUTE_TEXT_CARGOUNLOAD),
                  "trade_route_choose_cargo " + std::to_string(ROUTE_TEXT_CARGOLOAD),
                  "trade_route_choose_cargo " + std::to_string(ROUTE_TEXT_CARGOLOAD)}));
    // A click on a picture removes its good (the column's left margin hits the first).
    call_trade_route_select_stop(0);
    // Furs was first, so Sugar moves down into its slot and the count falls to one.
    click(fakes, 199, 70);
    EXPECT_EQ(stop_goods(0, 0, 1), (std::vector<u16>{SUGAR}));
    // A row below the last stop: the unload column only redraws; the stop column appends.
    const size_t draws = fakes.count("trade_route_editor_draw");
    // Rows start at y 61 and are 20 high, so this is y 104, in row 2, while the route has stops 0
    // and 1 only.
    click(fakes, 120, 61 + 2 * 20 + 3);
    EXPECT_EQ(fakes.count("trade_route_editor_draw"), draws + 1);
    EXPECT_EQ(fakes.count("trade_route_choose_cargo"), 3u);
    destinations = {999};
    click(fakes, 20, 61 + 3 * 20 + 3); // row 3, but the stop count is 2: appends stop 2
    EXPECT_EQ(trade_route_stop_count(0), 3);
    EXPECT_EQ(trade_route_stop_colony(0, 2), 999u);
    // The last argument is 1 because a route with more than one stop may lose one.
    EXPECT_EQ(fakes.calls_of("unit_choose_destination").back(), "unit_choose_destination 7 0 0 1");
    // Changing a stop keeps its lists; "(Remove Stop)" removes it.
    destinations = {1, 1000};
    // The two answers serve two clicks: 1 makes stop 0 colony 1, and 1000, the result of the
    // "(Remove Stop)" row 1001, removes the stop at the second click.
    click(fakes, 20, 65);
    EXPECT_EQ(trade_route_stop_colony(0, 0), 1u);
    EXPECT_EQ(stop_goods(0, 0, 1), (std::vector<u16>{SUGAR}));
    EXPECT_EQ(fakes.calls_of("unit_choose_destination").back(), "unit_choose_destination 7 0 0 1");
    click(fakes, 20, 65);
    EXPECT_EQ(trade_route_stop_count(0), 2);
    EXPECT_EQ(trade_route_stop_colony(0, 0), 1u); // the former stop 1
    // With one stop left no removal is offered.
    call_trade_route_select(0);
    call_trade_route_select_stop(0);
    // Deleted directly, so that only the stop at Europe is left. The next click then passes 999 as
    // the present choice and 0 for removal, since a route must keep a stop.
    call_trade_route_delete_stop(0);
    destinations = {-1};
    click(fakes, 20, 65);
    EXPECT_EQ(fakes.calls_of("unit_choose_destination").back(),
              "unit_choose_destination 7 999 0 0");
    // Between the areas nothing happens; at y 170 and below the editor closes.
    ds_write8(TRADE_ROUTE_EDITOR_OPEN, 1);
    const size_t before = fakes.calls.size();
    // None of these rows belongs to an area. 169 is the last y that leaves the editor open, one
    // above the closing row 170.
    for (const i16 y : {10, 24, 2 * 8 + 29, 60, 141, 169}) click(fakes, 100, y);
    EXPECT_EQ(fakes.calls.size(), before);
    EXPECT_EQ(ds_read8(TRADE_ROUTE_EDITOR_OPEN), 1);
    click(fakes, 5, 170);
    EXPECT_EQ(ds_read8(TRADE_ROUTE_EDITOR_OPEN), 0);
}

// The editor's page of a route with three stops and goods in both lists: what the recording
// renderer saw (glyphs, goods pictures, fills) and the screen's rows as runs of colours (the
// rules, the columns and the close button), against a baseline; KESTU_REFRESH_BASELINES=1
// rewrites it.
TEST_F(TradeRouteEditor, ThePageMatchesItsBaseline) {
    // The page is drawn into a segment of its own, where 320 x 200 bytes fit whole, so pixels of
    // other tests cannot reach the baseline.
    constexpr u16 SCREEN_PIXELS = 0x8000, FONT_SEGMENT = 0x6800;
    // The pointer is put back by hand further down, so nothing between the two places may return
    // early.
    const renderer_ops *saved = renderer_current;
    renderer_current = &renderer_vga_ops;
    dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, SCREEN_PIXELS});
    ds_write_far(TINY_FONT, fake_tiny_font(FONT_SEGMENT));
    ds_write_far(ICONS_SHEET, fake_sprite_sheet(SHEET_SEGMENT, 40));
    world.colony(0, 9, 3, "Gamma");
    trade_route_set_stop_count(0, 3);
    // Colony 2 is Gamma, founded just above as the third. The record's third stop was never set up
    // by route(), so its colony and list counts are written here.
    trade_route_set_stop_colony(0, 2, 2);
    trade_route_set_stop_list_counts(0, 2, 0);
    stop_list(0, 0, 0, {TOOLS});
    stop_list(0, 0, 1, {FURS, SUGAR});
    stop_list(0, 1, 0, {FURS, SUGAR});
    // Six goods fill the list, the widest case the column has to draw; stop 2 below has an empty
    // unload list for the other extreme.
    stop_list(0, 1, 1, {TOOLS, MUSKETS, HORSES, FOOD, FURS, SUGAR});
    stop_list(0, 2, 1, {HORSES});
    call_trade_route_select(0);
    std::string shot;
    {
        call_recorder fakes;
        // The screen is not shown; the test reads the drawn pixels from memory instead.
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        recording_renderer r;
        call_trade_route_editor_draw();
        // The recorded operations come first in the text and the pixel rows after them, so a
        // difference shows whether the calls or only the pixels have changed.
        for (const std::string &op : r.ops) shot += op + "\n";
    }
    renderer_current = saved;
    for (u16 y = 0; y < 200; ++y) {
        std::string row;
        u16 x = 0;
        while (x < 320) {
            // The offset is at most 320 * 199 + 319 = 63999, so the cast to 16 bits loses nothing.
            const u8 c = mem_read8(SCREEN_PIXELS, static_cast<u16>(320 * y + x));
            u16 n = 1;
            while (x + n < 320 && mem_read8(SCREEN_PIXELS, static_cast<u16>(320 * y + x + n)) == c)
                ++n;
            // Each run is written as colour x length; a row of one colour 0 reads " 0x320". Runs
            // never go on into the next row, so one changed row alters one line of the file.
            row += " " + std::to_string(c) + "x" + std::to_string(n);
            x = static_cast<u16>(x + n);
        }
        shot += "row " + std::to_string(y) + ":" + row + "\n";
    }
    const std::string path =
        std::string(KESTU_TEST_SOURCE_DIR) + "/tests/unit/trade_route_baselines/editor.txt";
    // In this mode the file is rewritten and nothing is compared, so the run passes whatever was
    // drawn. The new file has to be looked at before it is kept.
    if (std::getenv("KESTU_REFRESH_BASELINES") != nullptr) {
        FILE *f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(shot.data(), 1, shot.size(), f);
        std::fclose(f);
        return;
    }
    std::string baseline;
    // A missing file leaves the baseline empty and the comparison fails, since the text has at
    // least its 200 row lines.
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) baseline.append(buffer, n);
        std::fclose(f);
    }
    EXPECT_EQ(shot, baseline) << path;
}

TEST_F(TradeRouteEditor, SixGoodsFillAListAndThePredicatesSayWhenADialogWouldOpen) {
    icon_sheet(10); // six pictures end at x 197, the column's last
    stop_list(0, 0, 0, {1, 2, 3, 4, 5, 6});
    call_trade_route_select_stop(0);
    struct row {
        i16 x, y;
        u16 opens;
    } rows[] = {
        {20, 65, 1},   // the stop itself
        {197, 65, 0},  // after the sixth picture of a full list
        {130, 65, 0},  // on the first picture
        {200, 65, 1},  // the empty load list
        {200, 85, 1},  // stop 1's empty load list
        {120, 105, 0}, // below the last stop
        {100, 30, 1},  // the name
        {100, 175, 0}, // OK
    };
    for (const row &r : rows) {
        // The question is asked with the mouse where a click would be, and no dialog opens: a
        // picture is removed without one, and a full list has no room for another good.
        mouse(r.x, r.y);
        EXPECT_EQ(call_trade_route_editor_handle_click_opens_dialog(), r.opens)
            << r.x << " " << r.y;
    }
    // The row predicate leaves the current stop as it was.
    call_trade_route_select_stop(1);
    mouse(200, 65);
    call_trade_route_editor_click_stop_row_opens_dialog();
    // The predicate has to look at stop 0 under the mouse while stop 1 is current. Both the number
    // and the pointer (34 + 10 = 44) must be back afterwards, as the cargo calls rely on them.
    EXPECT_EQ(trade_route_stop_current(), 1);
    EXPECT_EQ(trade_route_current_stop(), far_make(TRADE_ROUTE_SEGMENT, 44));
    // A click after the last picture of a full list changes nothing.
    call_recorder fakes;
    fakes.take("trade_route_editor_draw", 0);
    call_trade_route_select_stop(0);
    mouse(197, 65);
    call_trade_route_editor_handle_click();
    EXPECT_EQ(stop_goods(0, 0, 0), (std::vector<u16>{1, 2, 3, 4, 5, 6}));
    // The click still redraws the page once, though no good was added or asked for.
    EXPECT_EQ(fakes.count("trade_route_editor_draw"), 1u);
}

TEST_F(TradeRouteEditor, TheLoopClosesOnEscapeEnterOrOkAndDeletesItsDisplayUnit) {
    struct row {
        const char *what;
        std::vector<u16> keys;
        bool click_ok;
        bool unit_refused;
    } rows[] = {{"Escape", {27}, false, false},
                {"Enter", {'a', 13}, false, false},
                {"OK", {}, true, false},
                {"no display unit", {27}, false, true}};
    for (const row &r : rows) {
        // The count before is also the index of the test's own unit. The editor's display unit is
        // created after it, so deleting the wrong one would show in the type check below.
        const i16 units = game_header_unit_count();
        const i16 other = world.unit(UNIT_COLONISTS, 0, 3, 2);
        (void)other;
        call_recorder fakes;
        // A copy for each row, as the fake takes keys off the front.
        std::deque<u16> keys(r.keys.begin(), r.keys.end());
        int polls = 0;
        for (const char *n :
             {"music_update", "mouse_reset_events", "screen_redraw_all", "trade_route_editor_draw"})
            fakes.take(n, 0);
        fakes.take("wait_for_next_tick", 2);
        fakes.take("mouse_poll", 0, [&](const std::vector<u16> &) -> u32 {
            ++polls;
            // Only the second poll reports a release, at 300,180, which is in the closing area;
            // the first turn of the loop must go by without one.
            const bool clicking = r.click_ok && polls == 2;
            mouse(300, 180);
            ds_write16(MOUSE_RECORD_RELEASED, clicking ? 1 : 0);
            return 0;
        });
        fakes.take("key_available", 0, [&](const std::vector<u16> &) -> u32 {
            // Keys are held back until the second poll. In the Enter row the 'a' comes first and
            // must not close the editor, so Enter is read a turn later, within the limit of three
            // polls.
            return polls >= 2 && !keys.empty() ? 1 : 0;
        });
        fakes.take("key_read", 0, [&](const std::vector<u16> &) -> u32 {
            const u16 k = keys.front();
            keys.pop_front();
            return k;
        });
        if (r.unit_refused)
            fakes.take("display_unit_create", 4, [](const auto &) -> u32 { return 0xFFFF; });
        call_trade_route_edit(0);
        // Also holds when the display unit was refused: the editor then opens without one and must
        // not delete another unit in its place.
        EXPECT_EQ(game_header_unit_count(), units + 1) << r.what; // only the test's own unit
        EXPECT_EQ(unit_type(static_cast<u16>(units)), UNIT_COLONISTS) << r.what;
        EXPECT_EQ(fakes.count("screen_redraw_all"), 1u) << r.what;
        EXPECT_EQ(ds_read8(TRADE_ROUTE_LAST_EDITED), 0) << r.what;
        EXPECT_LE(polls, 3) << r.what;
    }
}

TEST_F(TradeRouteEditor, NewRouteProposesANameThatNoRouteBears) {
    // With "Alpha Haul" and "Alpha Haul A" taken, the proposal has to go on to the letter B.
    route("Alpha Haul", 0, {0, 1});
    route("Alpha Haul A", 0, {0, 1});
    recording_text_boxes shows;
    call_recorder fakes;
    std::deque<i16> destinations = {0, 1};
    fakes.take("unit_choose_destination", 4, [&](const std::vector<u16> &) -> u32 {
        const i16 a = destinations.front();
        destinations.pop_front();
        return static_cast<u16>(a);
    });
    // The first line is the number of words, which becomes the upper limit of random_between. The
    // fake answers 2, so the second word, "Haul", is used after the first stop's name.
    std::deque<std::string> lines = {"5", "Way", "Haul", "Line"};
    fakes.take("text_file_open_section", 2);
    fakes.take("text_file_read_line", 0, [&](const std::vector<u16> &) -> u32 {
        const std::string l = lines.front();
        lines.pop_front();
        // The loop runs one past the last character to write the terminator; without it the rest
        // of a longer line before would stay, as "Haul" is followed by shorter or longer words.
        for (u16 i = 0; i <= l.size(); ++i)
            ds_write8(static_cast<u16>(TEXT_FILE_LINE + i),
                      i < l.size() ? static_cast<u8>(l[i]) : 0);
        return static_cast<u32>(DATA_SEGMENT) << 16 | TEXT_FILE_LINE;
    });
    fakes.take("text_file_close", 0);
    fakes.take("random_reseed", 0);
    fakes.take("random_between", 2, [](const std::vector<u16> &) -> u32 { return 2; });
    // Stood in for, because the editor's loop would wait for input that this test does not script.
    fakes.take("trade_route_edit", 1);
    shows.answer(2);                      // TRADETYPE: over land
    shows.answer_text("Alpha Haul B", 0); // TRADENAME
    call_trade_route_create();
    ASSERT_EQ(shows.calls.size(), 2u);
    EXPECT_EQ(shows.calls[0].section, "TRADETYPE");
    EXPECT_EQ(shows.calls[1].section, "TRADENAME");
    EXPECT_EQ(shows.calls[1].text, "Alpha Haul B");
    EXPECT_EQ(fakes.calls_of("random_between"), (std::vector<std::string>{"random_between 1 5"}));
    // SetUp's route, the two above and the new one make four, so the new route is index 3 and its
    // record begins at 3 * 74 = 222.
    EXPECT_EQ(game_header_trade_route_count(), 4);
    EXPECT_EQ(far_text(far_make(TRADE_ROUTE_SEGMENT, 3 * 74)), "Alpha Haul B");
    EXPECT_EQ(trade_route_kind(3), 0);
    EXPECT_EQ(trade_route_stop_count(3), 2);
    EXPECT_EQ(trade_route_stop_colony(3, 0), 0u);
    EXPECT_EQ(trade_route_stop_colony(3, 1), 1u);
    EXPECT_EQ(fakes.calls_of("trade_route_edit"), (std::vector<std::string>{"trade_route_edit 3"}));
}

TEST_F(TradeRouteEditor, TwelveRoutesAreTheMostAndRemovingOneFreesEveryNationsCarriers) {
    while (game_header_trade_route_count() < 12) route("R", 0, {0, 1});
    recording_text_boxes shows;
    shows.answer(1);
    call_trade_route_create();
    ASSERT_EQ(shows.calls.size(), 1u);
    EXPECT_EQ(shows.calls[0].section, "TRADEMANY");
    // The message is given the limit itself, and the count stays at 12: the thirteenth route is
    // refused before any question about it.
    EXPECT_EQ(shows.calls[0].numbers[0], 12);
    EXPECT_EQ(game_header_trade_route_count(), 12);
    // One carrier of each of two nations on route 0. The plain deletion renumbers only the nation
    // to move, but the dialog must free both, or the other nation's carrier would go on with
    // whichever route took the index.
    const i16 mine = carrier(UNIT_WAGON_TRAIN, 0, 3, 2, 0, 1);
    const i16 theirs = carrier(UNIT_WAGON_TRAIN, 1, 4, 2, 0, 1);
    call_recorder fakes;
    fakes.take("trade_route_choose", 3, [](const std::vector<u16> &) -> u32 { return 0; });
    shows.answer(1);
    call_trade_route_delete_dialog();
    EXPECT_EQ(shows.calls[1].section, "SUREDELETE");
    EXPECT_EQ(shows.calls[1].strings[0], "Alpha Way");
    EXPECT_EQ(game_header_trade_route_count(), 11);
    EXPECT_EQ(unit_orders(static_cast<u16>(mine)), 0);
    EXPECT_EQ(unit_orders(static_cast<u16>(theirs)), 0);
}

// ---- following a route ---------------------------------------------------------------------

class TradeRouteFollow : public TradeRoutes {
  protected:
    void SetUp() override {
        TradeRoutes::SetUp();
        // All three colonies lie on row 2 of the west land, so a wagon train reaches each of them.
        alpha = world.colony(0, 2, 2, "Alpha");
        beta = world.colony(0, 5, 2, "Beta");
        gamma = world.colony(0, 7, 2, "Gamma");
    }
    void price(u16 nation, u16 good, u8 p) {
        // One byte for each good and 16 goods to a nation: Furs of nation 0 are at 84BCh + 4 =
        // 84C0h.
        ds_write8(static_cast<u16>(0x84BC + 16 * nation + good), p);
    }
    // The colony transfers stood in for: a load takes up to 100 of the selected colony's stock
    // into a new hold, an unload lands the first hold of the good (or keeps it aboard).
    void transfers(call_recorder &fakes, bool keep_aboard = false) {
        fakes.take("colony_load_cargo", 4, [](const std::vector<u16> &a) -> u32 {
            const i16 u = static_cast<i16>(a[0]);
            const u16 good = a[1];
            const u16 at = static_cast<u16>(selected_colony_record() + COLONY_STOCK + 2 * good);
            const i16 have = static_cast<i16>(ds_read16(at));
            // At most one hold of 100 is taken in a call, and 1 is returned when there is no
            // stock. With 150 in stock, the caller needs two calls, for 100 and 50.
            const u16 amount = have < 100 ? static_cast<u16>(have) : 100;
            if (amount == 0) return 1;
            ds_write16(at, static_cast<u16>(have - amount));
            world_load(u, good, amount);
            return 0;
        });
        fakes.take("colony_unload_cargo", 3, [keep_aboard](const std::vector<u16> &a) -> u32 {
            // Returning 1 with the hold still aboard is the full warehouse; the stock stays as it
            // is.
            if (keep_aboard) return 1;
            const i16 u = static_cast<i16>(a[0]);
            for (u16 slot = 0; slot < unit_holds_used(static_cast<u16>(u)); ++slot)
                if (unit_hold_cargo(static_cast<u16>(u), slot) == a[1]) {
                    const u16 at =
                        static_cast<u16>(selected_colony_record() + COLONY_STOCK + 2 * a[1]);
                    ds_write16(at, static_cast<u16>(ds_read16(at) +
                                                    unit_hold_amount(static_cast<u16>(u), slot)));
                    // The amount is added to the stock before the hold is dropped, since dropping
                    // it moves the next hold into this slot. One call lands a single hold.
                    drop_hold(u, slot);
                    return 0;
                }
            return 1;
        });
    }
    static void world_load(i16 u, u16 good, u16 amount) {
        // The new hold goes behind the used ones. Neither the carrier's capacity nor room in a
        // hold with the same good is considered: the code under test has to stop in time.
        const u16 n = unit_holds_used(static_cast<u16>(u));
        unit_set_hold_cargo(static_cast<u16>(u), n, static_cast<u8>(good));
        unit_set_hold_amount(static_cast<u16>(u), n, static_cast<u8>(amount));
        unit_set_holds_used(static_cast<u16>(u), static_cast<u8>(n + 1));
    }
    static void drop_hold(i16 u, u16 slot) {
        const u16 n = unit_holds_used(static_cast<u16>(u));
        // Later holds move down one place so that the used ones stay together from slot 0; with
        // the last hold the loop does nothing.
        for (u16 k = slot; k + 1 < n; ++k) {
            unit_set_hold_cargo(static_cast<u16>(u), k,
                                unit_hold_cargo(static_cast<u16>(u), k + 1));
            unit_set_hold_amount(static_cast<u16>(u), k,
                                 unit_hold_amount(static_cast<u16>(u), k + 1));
        }
        unit_set_holds_used(static_cast<u16>(u), static_cast<u8>(n - 1));
    }
    std::vector<std::string> holds(i16 u) {
        std::vector<std::string> out;
        for (u16 k = 0; k < unit_holds_used(static_cast<u16>(u)); ++k)
            out.push_back(std::to_string(unit_hold_cargo(static_cast<u16>(u), k)) + "x" +
                          std::to_string(unit_hold_amount(static_cast<u16>(u), k)));
        return out;
    }
    i16 alpha = -1, beta = -1, gamma = -1;
};

TEST_F(TradeRouteFollow, ThreeStopsWrapAndALoadListLoadsTheMostValuableFirst) {
    route("Loop", 0, {static_cast<u16>(alpha), static_cast<u16>(beta), static_cast<u16>(gamma)});
    stop_list(0, 2, 1, {FURS, SUGAR});
    stop_list(0, 2, 0, {TOOLS});
    colony_set_stock(static_cast<u16>(gamma), SUGAR, 100);
    colony_set_stock(static_cast<u16>(gamma), FURS, 50);
    price(0, SUGAR, 3);
    price(0, FURS, 5);
    // The wagon train already stands at Gamma, 7,2, its next stop, so the call deals with the stop
    // at once instead of travelling.
    const i16 wagon = carrier(UNIT_WAGON_TRAIN, 0, 7, 2, 0, 2);
    world.cargo(wagon, TOOLS, 40);
    call_recorder fakes;
    transfers(fakes);
    fakes.take("european_market_boycotted", 1);
    call_unit_follow_trade_route(wagon, 0);
    // Keys 300 (Sugar) and 250 (Furs): Sugar first; then Sugar is gone and Furs follows.
    EXPECT_EQ(fakes.calls_of("colony_load_cargo"),
              (std::vector<std::string>{"colony_load_cargo " + std::to_string(wagon) + " 1 1 0",
                                        "colony_load_cargo " + std::to_string(wagon) + " 4 1 0"}));
    EXPECT_EQ(holds(wagon), (std::vector<std::string>{"1x100", "4x50"}));
    EXPECT_EQ(unit_specialty(static_cast<u16>(wagon)) >> 4, 0); // after stop 2 comes stop 0
    EXPECT_EQ(unit_orders(static_cast<u16>(wagon)), 2);
    EXPECT_EQ(fakes.count("colony_unload_cargo"), 1u);
    // A full carrier loads nothing at the next visit.
    unit_set_specialty(static_cast<u16>(wagon), 0x20);
    // Sugar is in stock again, so the only reason left for not loading is that both holds are
    // used. The count of two load calls is from the first visit.
    colony_set_stock(static_cast<u16>(gamma), SUGAR, 100);
    call_unit_follow_trade_route(wagon, 0);
    EXPECT_EQ(fakes.count("colony_load_cargo"), 2u);
}

// A stop's goods load by what they sell for in Europe: a listed good that sells for nothing is
// never loaded, however much of it the stop holds, while one that sells for 1 is.
TEST_F(TradeRouteFollow, AListedGoodThatSellsForNothingStaysAtTheStop) {
    struct row {
        u8 furs_price;
        std::vector<std::string> loaded;
        i16 left;
    };
    route("R", 0, {static_cast<u16>(alpha), static_cast<u16>(beta)});
    stop_list(0, 0, 1, {FURS});
    // At price 0 all 150 Furs stay. At price 1 they go aboard as 100 and 50, which also shows that
    // the same good is loaded again while stock and holds remain.
    for (const row &r : {row{0, {}, 150}, row{1, {"4x100", "4x50"}, 0}}) {
        SCOPED_TRACE(static_cast<int>(r.furs_price));
        colony_set_stock(static_cast<u16>(alpha), FURS, 150);
        price(0, FURS, r.furs_price);
        // Each row gets a new, empty wagon train, since the one before may have its holds full and
        // its next stop moved on.
        const i16 wagon = carrier(UNIT_WAGON_TRAIN, 0, 2, 2, 0, 0);
        call_recorder fakes;
        transfers(fakes);
        fakes.take("european_market_boycotted", 1);
        call_unit_follow_trade_route(wagon, 0);
        EXPECT_EQ(holds(wagon), r.loaded);
        EXPECT_EQ(colony_stock(static_cast<u16>(alpha), FURS), r.left);
        EXPECT_EQ(unit_specialty(static_cast<u16>(wagon)) >> 4, 1) << "the stop is done";
    }
}

TEST_F(TradeRouteFollow, AWarehouseThatKeepsAHoldAboardEndsThatGoodsUnloading) {
    route("R", 0, {static_cast<u16>(alpha), static_cast<u16>(beta)});
    stop_list(0, 0, 0, {SUGAR, FURS});
    const i16 wagon = carrier(UNIT_WAGON_TRAIN, 0, 2, 2, 0, 0);
    world.cargo(wagon, SUGAR, 100);
    // A second hold of the same good: after the first refusal it must not be tried, or a full
    // warehouse could keep the unloading going without end.
    world.cargo(wagon, SUGAR, 100);
    call_recorder fakes;
    transfers(fakes, true);
    fakes.take("european_market_boycotted", 1);
    call_unit_follow_trade_route(wagon, 0);
    EXPECT_EQ(fakes.count("colony_unload_cargo"), 1u);
    EXPECT_EQ(holds(wagon).size(), 2u);
    // The carrier moves on to stop 1 with its cargo still aboard instead of waiting for room.
    EXPECT_EQ(unit_specialty(static_cast<u16>(wagon)) >> 4, 1);
}

TEST_F(TradeRouteFollow, AEuropeStopUsesUpTheMovesBeforeSellingAndBuying) {
    route("Sea", 1, {999, static_cast<u16>(alpha)});
    stop_list(0, 0, 0, {FURS});
    stop_list(0, 0, 1, {MUSKETS, TOOLS});
    const i16 ship = carrier(UNIT_CARAVEL, 0, -20, -20, 0, 0);
    world.cargo(ship, FURS, 100);
    call_recorder fakes;
    fakes.take("european_market_boycotted", 1);
    fakes.take("european_nation_select", 1);
    fakes.take("unit_use_up_moves", 1);
    // The sale takes the hold away, as the code under test goes by what is still aboard.
    fakes.take("europe_sell_goods", 3, [ship](const std::vector<u16> &) -> u32 {
        drop_hold(ship, 0);
        return 0;
    });
    fakes.take("europe_buy_goods", 4);
    call_unit_follow_trade_route(ship, 0);
    std::vector<std::string> order;
    // The boycott questions are left out because their number and place are no part of the order
    // checked here.
    for (const std::string &c : fakes.calls)
        if (c.rfind("european_market_boycotted", 0) != 0) order.push_back(c);
    const std::string u = std::to_string(ship);
    // The moves are used up before the first sale. Then Furs are sold, and Muskets (15) and Tools
    // (14) bought in the order of the load list.
    EXPECT_EQ(order, (std::vector<std::string>{"european_nation_select 0", "unit_use_up_moves " + u,
                                               "europe_sell_goods " + u + " 4 0",
                                               "europe_buy_goods " + u + " 15 1 0",
                                               "europe_buy_goods " + u + " 14 1 0"}));
    EXPECT_EQ(unit_specialty(static_cast<u16>(ship)) >> 4, 1);
    // The next step sails from Europe.
    fakes.take("unit_sail_from_europe", 1);
    // The second call finds the ship still in Europe but with Alpha as its next stop, so it leaves
    // instead of trading again.
    fakes.take("unit_head_for_sea_lane", 1);
    call_unit_follow_trade_route(ship, 0);
    EXPECT_EQ(fakes.calls_of("unit_sail_from_europe"),
              (std::vector<std::string>{"unit_sail_from_europe " + u}));
    // It heads for Alpha's tile.
    EXPECT_EQ(unit_target_x(static_cast<u16>(ship)), 2);
    EXPECT_EQ(unit_target_y(static_cast<u16>(ship)), 2);
}

TEST_F(TradeRouteFollow, ARouteAtOnePortSaysSoEveryVisit) {
    // Both stops name the same colony, so the next stop is always where the wagon train already
    // is.
    route("Stay", 0, {static_cast<u16>(alpha), static_cast<u16>(alpha)});
    const i16 wagon = carrier(UNIT_WAGON_TRAIN, 0, 2, 2, 0, 0);
    recording_text_boxes shows;
    call_recorder fakes;
    transfers(fakes);
    fakes.take("unit_use_up_moves", 1);
    shows.answer(1);
    shows.answer(1);
    call_unit_follow_trade_route(wagon, 0);
    call_unit_follow_trade_route(wagon, 0);
    ASSERT_EQ(shows.calls.size(), 2u);
    EXPECT_EQ(shows.calls[1].section, "ROUTELOOP");
    EXPECT_EQ(shows.calls[1].strings[0], "Stay");
    // The moves are used up at each visit, which ends the unit's turn, and it keeps its orders, so
    // the player hears of the loop again next time.
    EXPECT_EQ(fakes.count("unit_use_up_moves"), 2u);
    EXPECT_EQ(unit_orders(static_cast<u16>(wagon)), 2);
}

TEST_F(TradeRouteFollow, OneHoldUnloadedOrLoadedByValue) {
    // Not a carrier on a route: the two calls below work on the selected colony and need no stop.
    const i16 wagon = world.unit(UNIT_WAGON_TRAIN, 0, 2, 2);
    world.cargo(wagon, FURS, 50);
    world.cargo(wagon, MUSKETS, 30);
    price(0, FURS, 5);
    recording_text_boxes shows;
    call_recorder fakes;
    for (const char *n : {"status_hide", "status_append_label", "status_append_number",
                          "status_append_table_string"})
        fakes.take(n, 1);
    fakes.take("status_append", 2);
    fakes.take("status_show_and_draw", 2);
    fakes.take("status_show_label", 2);
    fakes.take("selected_colony_storage_capacity", 0, [](const auto &) -> u32 { return 100; });
    call_colony_select(alpha);
    EXPECT_EQ(call_unit_unload_all_cargo(wagon, 0), 0u);
    // One call lands one hold: the 30 Muskets go into the stock and the Furs stay for another
    // call.
    EXPECT_EQ(holds(wagon), (std::vector<std::string>{"4x50"}));
    EXPECT_EQ(colony_stock(static_cast<u16>(alpha), MUSKETS), 30);
    // Loading: price 41 x 16 x 100 wraps to 64, below Furs' 1 x 16 x 100.
    price(0, SUGAR, 41);
    // The value is kept in 16 bits: 41 x 16 x 100 = 65600, less 65536, is 64, while Furs give
    // 1600. So Furs are loaded although Sugar has the higher price.
    price(0, FURS, 1);
    colony_set_stock(static_cast<u16>(alpha), SUGAR, 100);
    colony_set_stock(static_cast<u16>(alpha), FURS, 100);
    EXPECT_EQ(call_unit_load_colony_goods(wagon), 0u);
    // The 100 Furs first fill the hold of 50 up to 100 and the other 50 open a second hold.
    EXPECT_EQ(holds(wagon), (std::vector<std::string>{"4x100", "4x50"})); // topped up first
    EXPECT_EQ(call_unit_load_colony_goods(wagon), 1u);                    // two holds, both used
    EXPECT_EQ(fakes.calls_of("status_show_label"),
              (std::vector<std::string>{"status_show_label 21 3"}));
    // The warehouse: a refusal keeps the hold aboard.
    colony_set_stock(static_cast<u16>(alpha), FURS, 80);
    // With 80 Furs in a warehouse for 100, a hold of 50 or 100 does not fit, so the question comes
    // up and this answer refuses the unloading.
    shows.answer(1);
    EXPECT_EQ(call_unit_unload_all_cargo(wagon, 0), 1u);
    EXPECT_EQ(shows.calls[0].section, "WAREHOUSEFULL");
    EXPECT_EQ(shows.calls[0].strings[0], "Alpha");
    EXPECT_EQ(holds(wagon).size(), 2u);
}

// ---- a scripted session --------------------------------------------------------------------

// "New Route" between Alpha and Beta, clicks in the editor that add goods to both stops' lists,
// then a wagon train put on the route and followed over twelve turns: Furs go from Alpha to Beta,
// Tools come back. The steps between the colonies are stood in for by a walk of one tile a turn
// toward the go-to target.
TEST_F(TradeRouteFollow, ARouteIsCreatedEditedAndRun) {
    recording_text_boxes shows;
    call_recorder fakes;
    list_boxes boxes(fakes);
    icon_sheet(16);
    // New Route: stops Alpha and Beta, over land, named as proposed.
    boxes.answers = {static_cast<i16>(alpha + 1), static_cast<i16>(beta + 1)};
    // The second choice of the type question is a route over land, kind 0.
    shows.answer(2);
    shows.answer_text("Furs Line", 0);
    fakes.take("text_file_open_section", 2, [](const auto &) -> u32 { return 1; });
    // The editor: unload Tools at Alpha, load Furs there; unload Furs at Beta, load Tools there.
    struct step {
        i16 x, y;
        i16 cargo; // the good chosen in the goods list
    };
    // y 65 is in the row of stop 0 and y 85 in that of stop 1; x 120 is the unload column and x
    // 200 the load column. The last click is below y 170 and closes the editor, so it brings no
    // good.
    std::deque<step> clicks = {
        {120, 65, TOOLS}, {200, 65, FURS}, {120, 85, FURS}, {200, 85, TOOLS}, {295, 180, -1}};
    std::deque<i16> goods;
    for (const step &c : clicks)
        if (c.cargo >= 0) goods.push_back(c.cargo);
    for (const char *n :
         {"music_update", "mouse_reset_events", "screen_redraw_all", "trade_route_editor_draw"})
        fakes.take(n, 0);
    fakes.take("wait_for_next_tick", 2);
    // No key ever comes, so the editor can only be closed by the last click of the script.
    fakes.take("key_available", 0);
    fakes.take("mouse_poll", 0, [&](const std::vector<u16> &) -> u32 {
        // Cleared at every poll before the next click is set; otherwise the last click would be
        // seen again when the script has run out.
        ds_write16(MOUSE_RECORD_RELEASED, 0);
        if (clicks.empty()) return 0;
        mouse(clicks.front().x, clicks.front().y);
        ds_write16(MOUSE_RECORD_RELEASED, 1);
        clicks.pop_front();
        return 0;
    });
    fakes.take("trade_route_choose_cargo", 1, [&](const std::vector<u16> &) -> u32 {
        const i16 g = goods.front();
        goods.pop_front();
        return static_cast<u16>(g);
    });
    call_trade_route_create();
    ASSERT_EQ(game_header_trade_route_count(), 1);
    EXPECT_EQ(far_text(far_make(TRADE_ROUTE_SEGMENT, 0)), "Furs Line");
    EXPECT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(stop_goods(0, 0, 0), (std::vector<u16>{TOOLS}));
    EXPECT_EQ(stop_goods(0, 0, 1), (std::vector<u16>{FURS}));
    EXPECT_EQ(stop_goods(0, 1, 0), (std::vector<u16>{FURS}));
    EXPECT_EQ(stop_goods(0, 1, 1), (std::vector<u16>{TOOLS}));
    // Every good was asked for, so none of the clicks missed its column.
    EXPECT_TRUE(goods.empty());

    // The wagon train on the route, starting at Alpha.
    colony_set_stock(static_cast<u16>(alpha), FURS, 150);
    colony_set_stock(static_cast<u16>(beta), TOOLS, 60);
    price(0, FURS, 4);
    price(0, TOOLS, 2);
    const i16 wagon = carrier(UNIT_WAGON_TRAIN, 0, 2, 2, 0, 0);
    // The fakes for the journey go into the same recorder, after the editor's, because both halves
    // are one session.
    transfers(fakes);
    fakes.take("european_market_boycotted", 1);
    fakes.take("unit_follow_goto", 1, [](const std::vector<u16> &a) -> u32 {
        const u16 u = a[0];
        const i16 x = unit_x(u), y = unit_y(u);
        const i16 tx = unit_target_x(u), ty = unit_target_y(u);
        // The unit is taken off its old tile before it is put on the new one, so that the map's
        // own record of units stays right for world_check below.
        call_unit_take_off_tile(static_cast<i16>(u));
        // The difference of the two comparisons is -1, 0 or 1. Only when x agrees does y change,
        // so a step is never diagonal.
        const i16 sx = static_cast<i16>((tx > x) - (tx < x));
        const i16 sy = static_cast<i16>(sx == 0 ? (ty > y) - (ty < y) : 0);
        call_unit_put_on_tile(static_cast<i16>(u), static_cast<i16>(x + sx),
                              static_cast<i16>(y + sy));
        return 0;
    });
    std::vector<std::string> visits;
    for (int turn = 0; turn < 12; ++turn) {
        // A new turn gives the moves back; without this the unit would count as having moved from
        // the first turn on.
        unit_set_moves_used(static_cast<u16>(wagon), 0);
        // The visit is noted before the route is followed, so the text shows the first hold on
        // arrival and not after the exchange.
        const i16 at =
            call_colony_at(unit_x(static_cast<u16>(wagon)), unit_y(static_cast<u16>(wagon)));
        if (at >= 0)
            visits.push_back(std::to_string(at) + ":" +
                             (holds(wagon).empty() ? "" : holds(wagon)[0]));
        call_unit_follow_trade_route(wagon, turn == 0 ? 1 : 0);
    }
    EXPECT_EQ(world_check(), "");
    // Alpha loads 100 and 50 Furs; Beta takes them and loads its Tools; Alpha takes the Tools.
    EXPECT_EQ(colony_stock(static_cast<u16>(beta), FURS), 150);
    EXPECT_EQ(colony_stock(static_cast<u16>(alpha), TOOLS), 60);
    EXPECT_GE(visits.size(), 4u);
    // The first entry is colony 0, Alpha, with nothing aboard; the orders still being 2 at the end
    // shows that no stop made the carrier leave its route.
    EXPECT_EQ(visits[0], "0:");
    EXPECT_EQ(unit_orders(static_cast<u16>(wagon)), 2);
}

} // namespace
