// The Europe screen: the mouse areas and drops, the drawing by the texts and positions it
// produces, the trades by their status lines, receipts and gold, the ships, docks and sailing,
// training and purchases, and the keys, over a small world of the world builder. The text
// boxes are answered by the recording double; the callees the tests keep out of the way (the
// market's prices, drawing primitives, option boxes) by a call recorder.
#include "bios.h"
#include "call_recorder.h"
#include "europe_draw.h"
#include "europe_keys.h"
#include "europe_screen.h"
#include "europe_screen_state.h"
#include "europe_ships.h"
#include "europe_trade.h"
#include "europe_training.h"
#include "game_header.h"
#include "glue_europe_draw.h"
#include "glue_europe_keys.h"
#include "glue_europe_screen.h"
#include "glue_europe_ships.h"
#include "glue_europe_trade.h"
#include "glue_europe_training.h"
#include "glue_font.h"
#include "glue_names.h"
#include "glue_nation.h"
#include "glue_unit_cargo.h"
#include "headless_script.h"
#include "mouse.h"
#include "nation_record.h"
#include "recording_renderer.h"
#include "renderer.h"
#include "status_line.h"
#include "text_box_double.h"
#include "text_file.h"
#include "unit.h"
#include "world_fixture.h"

#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// The segments lie apart so the fakes do not overwrite one another. The screen and background
// surfaces made in SetUp use 0x4000 and 0x5000, the string table starts at 0x6000, and the font
// begins 0x800 paragraphs, that is 32 KB, above the sprite sheet, so the sheet has to stay below
// that size.
constexpr u16 STRINGS_SEGMENT = 0x6000;
constexpr u16 SHEET_SEGMENT = 0x9000;
constexpr u16 FONT_SEGMENT = 0x9800;
constexpr u8 CARAVEL = 13, MERCHANTMAN = 14, GALLEON = 15;
constexpr i16 PORT = -20; // the English power's port tile

// Copies a zero-terminated text out of the emulated memory. The limit of 400 characters ends the
// loop when a wrong pointer leads to memory without a terminator; a longer text is cut there
// without notice.
std::string far_text(far_pointer p) {
    std::string s;
    for (u16 i = 0; i < 400; ++i) {
        const u8 c = far_read8(far_add(p, i));
        if (c == 0) break;
        s += static_cast<char>(c);
    }
    return s;
}
std::string ds_text(u16 at) {
    return far_text(far_make(DATA_SEGMENT, at));
}
// Cuts blanks at the end only. Blanks inside a line stay and are part of what the tests expect, as
// in "( Sugar Planter )".
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Base fixture of the Europe tests. It builds a small world with surfaces, a sprite sheet, fonts
// and the name strings the screen prints, makes power 0 the current one with 1000 gold, and offers
// helpers that write the screen's state words directly. The derived fixtures call this SetUp first
// and then add their own fakes, some of which replace the ones set here.
class EuropeScreen : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.reset();
        // The renderer is a global pointer that outlives the test, so the old value is kept and
        // TearDown puts it back.
        saved_renderer = renderer_current;
        renderer_current = &renderer_vga_ops;
        // 200 rows of 320 bytes make 64000 bytes, which fits in the one segment given to the
        // surface.
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, 0x4000});
        dos_surface_write(cpu.DS, BACKGROUND_SURFACE, {200, 320, 0, 0x5000});
        ds_write_far(ICONS_SHEET, fake_sprite_sheet(SHEET_SEGMENT, 160));
        // The tiny and the large font share one fake font.
        ds_write_far(TINY_FONT, fake_tiny_font(FONT_SEGMENT));
        ds_write_far(LARGE_FONT, fake_tiny_font(FONT_SEGMENT));
        strings.clear();
        label(static_cast<u16>(NAMES_HOME_PORT), "London");
        label(static_cast<u16>(NAMES_COUNTRY), "England");
        label(static_cast<u16>(NAMES_NATIONALITY), "English");
        label(NAMES_SEASONS, "Spring");
        label(NAMES_SEASONS + 2, "Autumn");
        label(NAMES_LABELS_CTITLE + 2, "Gold:");
        label(NAMES_LABELS_CTITLE + 18, "Tax:");
        // The position in this list is the label number: entry k is written to word k of the
        // CMESSAGE labels. The status lines are put together from these pieces, so inserting or
        // reordering an entry changes the text of the trade messages.
        const char *cmessage[19] = {"bought for",   "sold for",
                                    "moved to",     ". Price:",
                                    "No room for",  "Nothing to carry",
                                    "Not enough",   "to fill the hold!",
                                    "too costly!",  "No",
                                    "in the hold!", "Nothing to move!",
                                    "at",           "Buying",
                                    "Selling",      "Loading",
                                    "Unloading",    "% Tax:",
                                    ". Net:"};
        for (u16 k = 0; k < 19; ++k)
            label(static_cast<u16>(NAMES_LABELS_CMESSAGE + 2 * k), cmessage[k]);
        // The numbers are label positions in the MISC block, two bytes a label, so 139 puts
        // "Price" at offset 278. The list has gaps: a number that is not listed gets no string of
        // its own here, and a test that reaches such a label has to add it.
        const std::pair<u16, const char *> misc[] = {
            {3, "None"},      {7, "Arriving in"},    {9, "Due Shortly"},
            {10, "Going to"}, {11, "Harbour Empty"}, {13, "(Cost:"},
            {14, ")"},        {23, "Loading"},       {26, "in"},
            {124, "Asking"},  {125, "Bidding"},      {131, "Boycott"},
            {135, "Sold"},    {136, "Bought"},       {137, "at"},
            {138, "$/ton"},   {139, "Price"},        {140, "% Tax"},
            {141, "Net"},     {210, "Exit"}};
        for (const auto &[k, text] : misc) label(static_cast<u16>(NAMES_LABELS_MISC + 2 * k), text);
        // The index is the goods number the tests pass around: 1 is Sugar, 2 Tobacco, 3 Cotton, 4
        // Furs and 15 Muskets.
        const char *goods[16] = {"Food",  "Sugar",       "Tobacco", "Cotton", "Furs",   "Lumber",
                                 "Ore",   "Silver",      "Horses",  "Rum",    "Cigars", "Cloth",
                                 "Coats", "Trade Goods", "Tools",   "Muskets"};
        for (u16 k = 0; k < 16; ++k) label(static_cast<u16>(NAMES_GOODS + 2 * k), goods[k]);
        label(es_type_row(CARAVEL), "Caravel");
        label(es_type_row(MERCHANTMAN), "Merchantman");
        label(es_type_row(GALLEON), "Galleon");
        label(es_type_row(0), "Free Colonist");
        // Power 0 owns the first nation record, which is the one gold() and set_gold() address
        // without adding a record offset.
        call_european_nation_select(0);
        set_gold(1000);
        // The year that the title line is expected to print.
        ds_write16(0x538A, 1600);
        ds_write16(0x538C, 0);
        fakes.take("status_wait", 0); // a shown status would wait for the clock
    }
    void TearDown() override {
        renderer_current = saved_renderer;
        WorldTest::TearDown();
    }
    // Gives the name word at `at` a text. The word holds the number of the string in the table,
    // not its address: the first call stores 0, the second 1. Labelling the same word again
    // appends a new string and repoints the word; the old string stays in place, because removing
    // it would shift the numbers already stored in other words.
    void label(u16 at, const std::string &text) {
        strings.push_back(text);
        ds_write16(at, static_cast<u16>(strings.size() - 1));
        // The whole table is written anew, the strings packed one behind the other with their
        // terminators: "London" takes bytes 0 to 6 and "England" starts at 7. The offset has 16
        // bits, so the texts together must stay within one segment.
        u16 p = 0;
        for (const std::string &s : strings) {
            mem_write_block(STRINGS_SEGMENT, p, s.c_str(), static_cast<u32>(s.size() + 1));
            p = static_cast<u16>(p + s.size() + 1);
        }
        ds_write_far(STRING_TABLE_MEMORY, far_make(STRINGS_SEGMENT, 0));
        // The count grows with each label, so it is stored again together with the pointer.
        ds_write16(STRING_TABLE_COUNT, static_cast<u16>(strings.size()));
    }
    // Gold is a 32-bit value at offset 42 of the nation record, written here directly, so no limit
    // of the game applies to what a test sets.
    static void set_gold(i32 g) {
        ds_write32(static_cast<u16>(NATION_RECORDS + 42), static_cast<u32>(g));
    }
    static i32 gold() { return static_cast<i32>(ds_read32(static_cast<u16>(NATION_RECORDS + 42))); }
    // Makes a ship of power 0 standing in the home port. A unit made later stands before the
    // earlier ones in the stack, so the newest ship has slot 0.
    i16 ship(u8 type = GALLEON) { return world.unit(type, 0, PORT, PORT); }
    // Fixed prices: sell `bid`, buy `ask` for every goods.
    void prices(u16 bid, u16 ask) {
        // The price is captured by value because the fake is called long after this function has
        // returned. Calling prices() again replaces the earlier fakes, which lets a test differ
        // from its fixture.
        fakes.take("european_market_sell_price", 1, [bid](const auto &) { return bid; });
        fakes.take("european_market_buy_price", 1, [ask](const auto &) { return ask; });
    }
    // The status texts shown, as they stood when shown.
    void watch_status() {
        fakes.take("status_show_and_draw", 2, [this](const auto &) -> u32 {
            // The status text lives in one buffer that the next message overwrites, so it is
            // copied at the call. The blank left after the last piece is trimmed.
            shown.push_back(trimmed(ds_text(STATUS_TEXT)));
            return 0;
        });
    }
    // Sets the mouse state the screen reads, without going through the driver. A press is given as
    // pressed and held together, a drop as released alone. The active word follows from those
    // three; the right button by itself does not set it.
    void mouse(i16 x, i16 y, bool pressed, bool held, bool released, bool right = false) {
        ds_write16(ES_MOUSE_X, static_cast<u16>(x));
        ds_write16(ES_MOUSE_Y, static_cast<u16>(y));
        ds_write16(ES_MOUSE_PRESSED, pressed);
        ds_write16(ES_MOUSE_BUTTONS, held);
        ds_write16(ES_MOUSE_RELEASED, released);
        ds_write16(ES_MOUSE_ACTIVE, pressed || held || released);
        ds_write16(ES_MOUSE_RIGHT, right);
    }
    // The test framework builds a new fixture object for each test, so the queued answers,
    // recorded calls and texts start empty.
    recording_text_boxes boxes;
    call_recorder fakes;
    std::vector<std::string> strings;
    std::vector<std::string> shown;
    const renderer_ops *saved_renderer = nullptr;
};

// ---- areas and drops --------------------------------------------------------------------------

TEST_F(EuropeScreen, PointerPositionsToAreas) {
    // Area 0 is the market, 1 the port, 2 and 3 are boxes at sea, 4 the docks and 11 the exit
    // button. The points (304,185) and (310,190) lie on the two sides of the border between market
    // and exit.
    const struct {
        i16 x, y, area;
    } rows[] = {{310, 190, 11}, {300, 100, 5}, {10, 190, 0},  {304, 185, 0}, {150, 150, 1},
                {80, 130, 2},   {10, 130, 3},  {250, 150, 4}, {100, 50, 15}, {319, 199, 11}};
    for (const auto &r : rows) {
        mouse(r.x, r.y, false, false, false);
        EXPECT_EQ(call_europe_screen_area_at_mouse(), r.area) << r.x << "," << r.y;
    }
}

TEST_F(EuropeScreen, DropsLandOnlyWhereTheyMay) {
    // The click handlers are replaced, so the test sees just which one the drop is passed to. The
    // second argument of take() is the number of arguments recorded; the handler for ships at sea
    // has one, the area, hence the entry ending in 2.
    for (const char *h : {"europe_screen_click_market", "europe_screen_click_port",
                          "europe_screen_click_dock_units", "europe_screen_click_buttons"})
        fakes.take(h, 0);
    fakes.take("europe_screen_click_ships_at_sea", 1);
    // A ship from the port released over the market: nothing.
    es_set(ES_PRESS_KIND, ES_DRAG_SHIP);
    mouse(10, 190, false, false, true);
    call_europe_screen_handle_mouse();
    EXPECT_TRUE(fakes.calls.empty());
    // Over a box at sea it sails.
    mouse(80, 130, false, false, true);
    call_europe_screen_handle_mouse();
    EXPECT_EQ(fakes.calls, (std::vector<std::string>{"europe_screen_click_ships_at_sea 2"}));
    // Goods over the market and the port, not the docks.
    fakes.calls.clear();
    es_set(ES_PRESS_KIND, ES_DRAG_CARGO);
    // The points are the market, the port and the docks in that order. Three drops are made and
    // two calls are expected, so the docks must add nothing to the list.
    for (const auto &[x, y] : {std::pair{10, 190}, {150, 150}, {250, 150}}) {
        mouse(static_cast<i16>(x), static_cast<i16>(y), false, false, true);
        call_europe_screen_handle_mouse();
    }
    EXPECT_EQ(fakes.calls,
              (std::vector<std::string>{"europe_screen_click_market", "europe_screen_click_port"}));
}

// Leaving takes two steps: the press on the exit button is remembered, and the release ends the
// run. What counts is where the press began, so a release at (100,50) still leaves, while a drag
// that began on the market and ends on the button does not.
TEST_F(EuropeScreen, APressOnExitLeavesWhereverItIsReleased) {
    es_set(ES_RUNNING, 1);
    mouse(310, 190, true, true, false);
    call_europe_screen_handle_mouse();
    EXPECT_EQ(es_word(ES_RUNNING), 1);
    mouse(100, 50, false, false, true);
    call_europe_screen_handle_mouse();
    EXPECT_EQ(es_word(ES_RUNNING), 0);
    // A press on the market released over the exit button stays.
    fakes.take("europe_screen_click_market", 0);
    es_set(ES_RUNNING, 1);
    mouse(10, 190, true, true, false);
    call_europe_screen_handle_mouse();
    mouse(310, 190, false, false, true);
    call_europe_screen_handle_mouse();
    EXPECT_EQ(es_word(ES_RUNNING), 1);
}

// ---- drawing ------------------------------------------------------------------------------------

TEST_F(EuropeScreen, TitleLineAndItsBounds) {
    std::vector<std::string> drawn;
    // The text is passed as a far pointer, offset in the second argument and segment in the third,
    // and is copied during the call because the buffer may be reused for the next title.
    fakes.take("status_draw", 3, [&](const auto &a) -> u32 {
        drawn.push_back(far_text(far_make(a[2], a[1])));
        return 0;
    });
    call_europe_screen_show_title(0);
    nation_set_tax_rate(0, 12);
    set_gold(2345);
    call_europe_screen_show_title(0);
    label(static_cast<u16>(NAMES_HOME_PORT), std::string(200, 'x'));
    call_europe_screen_show_title(0);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], "London, England.  Spring, 1600.  Tax:0%  Gold: 1000$");
    EXPECT_EQ(drawn[1], "London, England.  Spring, 1600.  Tax:12%  Gold: 2345$");
    // The name of 200 characters is cut to 79, so nothing of the country, season, tax or gold
    // behind it is left in the line.
    EXPECT_EQ(drawn[2], std::string(79, 'x'));
}

TEST_F(EuropeScreen, ShipAndDockSlots) {
    stack_frame out(10);
    // Calls the slot function and returns its result followed by the first four output words:
    // element 0 tells whether the ship is hidden, 2 is the x position and 3 the y position. A
    // fifth word is passed for output but not compared.
    auto slot = [&](i16 n, i16 limit) {
        const u16 hidden = call_europe_ship_slot_position(n, 146, limit, 2, out.at(0), out.at(2),
                                                          out.at(4), out.at(6), out.at(8));
        return std::vector<i16>{static_cast<i16>(hidden), es_word(out.at(0)), es_word(out.at(2)),
                                es_word(out.at(4)), es_word(out.at(6))};
    };
    // The first four ships stand 18 pixels apart from the start at 146, giving 164, 182 and 200.
    // From slot 4 on the positions and the last word change, from 16 to 6, and by slot 16 it is 3:
    // later ships are packed into smaller places.
    EXPECT_EQ(slot(0, 5), (std::vector<i16>{0, 0, 146, 146, 16}));
    EXPECT_EQ(slot(1, 5)[2], 164);
    EXPECT_EQ(slot(2, 5)[2], 182);
    EXPECT_EQ(slot(3, 5)[2], 200);
    EXPECT_EQ(slot(4, 5), (std::vector<i16>{0, 1, 148, 137, 6}));
    EXPECT_EQ(slot(16, 5), (std::vector<i16>{0, 2, 167, 132, 3}));
    EXPECT_EQ(slot(17, 5)[0], 1); // the eighteenth ship is not drawn
    // The limit decides what is hidden: the same slot 17 that is dropped with a limit of 5 is
    // drawn with 13.
    EXPECT_EQ(slot(17, 13)[0], 0);
    EXPECT_EQ(call_europe_dock_unit_slot_position(2, 233, out.at(0), out.at(2), out.at(4), 0, 0),
              0);
    // Slot 2 lies 34 pixels right of the start at 233, two steps of 17.
    EXPECT_EQ(es_word(out.at(2)), 267);
    EXPECT_EQ(call_europe_dock_unit_slot_position(7, 233, out.at(0), out.at(2), out.at(4), 0, 0),
              0);
    EXPECT_EQ(es_word(out.at(4)), 161);
    // Slots count from 0, so 8 is the ninth dock unit and the first one reported as hidden.
    EXPECT_EQ(call_europe_dock_unit_slot_position(8, 233, out.at(0), 0, 0, 0, 0), 1);
}

TEST_F(EuropeScreen, CountsInStackOrderWithTheHiddenOnes) {
    // One ship and one dock unit more than the screen can place, 18 and 9, so that counting and
    // drawing must give different results.
    for (int i = 0; i < 18; ++i) ship(CARAVEL);
    for (int i = 0; i < 9; ++i) world.unit(0, 0, PORT, PORT);
    // Slot 9 is one past the last of nine units. The count has to bring it back to 0, or the
    // selected slot would name no unit.
    es_set(ES_DOCK_SLOT, 9);
    // The dock units are the return value, while the number of ships is left in ES_SHIPS.
    EXPECT_EQ(call_europe_count_units(), 9);
    EXPECT_EQ(es_word(ES_SHIPS), 18);
    EXPECT_EQ(es_word(ES_DOCK_SLOT), 0);
    // The lookup is by position from 0 and also reaches units that are not drawn: ship 17 and dock
    // unit 8 exist, and the next number gives -1.
    EXPECT_GE(call_europe_nth_ship(17), 0);
    EXPECT_EQ(call_europe_nth_ship(18), -1);
    EXPECT_GE(call_europe_nth_dock_unit(8), 0);
    EXPECT_EQ(call_europe_nth_dock_unit(9), -1);
    // Eight units on the docks are drawn, the ninth is counted only.
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    call_europe_screen_draw_dock_units(0);
    EXPECT_EQ(fakes.count("unit_draw"), 8u);
}

TEST_F(EuropeScreen, PortHeaderAndHolds) {
    std::vector<std::string> headers;
    fakes.take("tiny_text_draw_centered", 6, [&](const auto &a) -> u32 {
        // The fifth argument is appended to tell the header lines apart: 120 for the first and 126
        // for the second.
        headers.push_back(far_text(far_make(a[1], a[0])) + " @" + std::to_string(a[4]));
        return 0;
    });
    std::vector<u16> sprites;
    fakes.take("sprite_draw", 3,
               [&](const auto &a) -> u32 {
                   sprites.push_back(a[0]);
                   return 0;
               },
               {"ax", "dx", "bx"});
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    const i16 caravel = ship(CARAVEL);
    world.cargo(caravel, 1, 60);
    call_europe_count_units();
    call_europe_screen_draw_docks(0);
    EXPECT_EQ(headers, (std::vector<std::string>{"Loading:  Caravel @120"}));
    // Sugar part-loaded (39 + 1), then four closed holds.
    EXPECT_EQ(sprites, (std::vector<u16>{40, 123, 123, 123, 123}));
    headers.clear();
    sprites.clear();
    // The merchantman is made last and therefore stands first in port, so the header changes to
    // it. Its name is drawn as a text of its own at 126, where the caravel's shared the line at
    // 120.
    world.unit(MERCHANTMAN, 0, PORT, PORT);
    call_europe_count_units();
    call_europe_screen_draw_docks(0);
    EXPECT_EQ(headers, (std::vector<std::string>{"Loading:  @120", "Merchantman @126"}));
}

TEST_F(EuropeScreen, MarketCursorColours) {
    prices(3, 5);
    std::vector<u16> colours;
    fakes.take("draw_rectangle_outline", 6,
               [&](const auto &a) -> u32 {
                   colours.push_back(a[3]);
                   return 0;
               },
               {"ax", "dx", "bx"});
    // Focus 0 is the market, so its cursor is the one drawn.
    es_set(ES_FOCUS, 0);
    es_set(ES_BLINK_PHASE, 0);
    call_europe_screen_draw_market(0);
    es_set(ES_BLINK_PHASE, 1);
    call_europe_screen_draw_market(0);
    // The blink phase is still 1 from the call before. With the hover flag set the outline has to
    // go back to colour 10, so the flag wins over the phase.
    ds_write8(ES_HOVER_FLAG, 1);
    call_europe_screen_draw_market(0);
    EXPECT_EQ(colours, (std::vector<u16>{10, 14, 10}));
}

// ---- trades -------------------------------------------------------------------------------------

class EuropeTrades : public EuropeScreen {
  protected:
    // Sets up the market for trades. The buying fake takes the gold itself and notes the amount;
    // the selling fake returns the gross only, so tax, net and the gold credited are worked out by
    // the code under test. The receipt lines are collected from two drawing routines.
    void SetUp() override {
        EuropeScreen::SetUp();
        prices(4, 5);
        watch_status();
        // The 5 repeats the buying price given to prices() above. The two have to be changed
        // together, otherwise the receipt's unit price no longer fits its total.
        fakes.take("european_market_buy", 3, [this](const auto &a) -> u32 {
            const i16 amount = static_cast<i16>(a[2]);
            set_gold(gold() - 5 * amount);
            bought.push_back(amount);
            return static_cast<u32>(5 * amount);
        });
        // The arguments are ship, hold and the amount wanted. As on a real market no more than the
        // hold contains is sold, and the amount really sold goes to ES_TRANSFER_AMOUNT because the
        // return value carries just the gross. The hold itself is not emptied here.
        fakes.take("european_market_sell", 3, [](const auto &a) -> u32 {
            const i16 held = static_cast<i16>(unit_hold_amount(a[0], a[1]));
            const i16 sold = std::min<i16>(held, static_cast<i16>(a[2]));
            ds_write16(ES_TRANSFER_AMOUNT, static_cast<u16>(sold));
            return static_cast<u32>(gross_per_unit * sold);
        });
        fakes.take("european_market_adjust_prices", 2);
        // Centred and right-aligned texts go into the same list, so the receipt can be compared in
        // the order it was drawn.
        fakes.take("large_text_draw_centered", 7, [this](const auto &a) -> u32 {
            receipt.push_back(far_text(far_make(a[1], a[0])));
            return 0;
        });
        fakes.take("large_text_draw_right_aligned", 6, [this](const auto &a) -> u32 {
            receipt.push_back(far_text(far_make(a[1], a[0])));
            return 0;
        });
        es_set(ES_OPEN, 0);
    }
    // Static, so unlike the two lists below it keeps its value from one test to the next. The
    // selling test lowers it to 1 and puts back 4 at its end.
    static inline i16 gross_per_unit = 4;
    std::vector<i16> bought;
    std::vector<std::string> receipt;
};

TEST_F(EuropeTrades, BuyingFillsWhatTheHoldsTakeAndWhatTheGoldCovers) {
    // Both holds of the caravel are in use, with 40 Sugar and 100 Tobacco. Sugar can only top up
    // the first one, so 100 - 40 = 60 are bought, for 60 * 5 = 300.
    const i16 s = ship(CARAVEL);
    world.cargo(s, 1, 40);
    world.cargo(s, 2, 100);
    EXPECT_EQ(call_europe_buy_goods(s, 1, 1, 0), 0);
    EXPECT_EQ(bought, (std::vector<i16>{60}));
    EXPECT_EQ(shown.back(), "60 Sugar bought for 300");
    EXPECT_EQ(receipt[0], "Bought 60 Sugar at 5$/ton");
    EXPECT_EQ(receipt[1], "Price: 300$");
    // Exact gold: 100 at 5 with 500 leaves 0.
    const i16 g = ship(GALLEON);
    set_gold(500);
    EXPECT_EQ(call_europe_buy_goods(g, 3, 1, 0), 0);
    EXPECT_EQ(gold(), 0);
    // Too little: nothing bought, the status and the hint.
    boxes.answer(0);
    EXPECT_EQ(call_europe_buy_goods(g, 4, 1, 0), 1);
    // The purchase before left no gold, so a full hold of 100 Furs at 5, or 500, is refused. The
    // function then returns 1 instead of 0, and the amount is named in the message.
    EXPECT_EQ(shown.back(), "Furs (500) too costly!");
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "TUTORIAL18");
    EXPECT_EQ(boxes.calls[0].numbers[0], 5);
    // A refusal also has to end the drag, so that no goods remain attached to the pointer.
    EXPECT_EQ(es_word(ES_PRESS_KIND), ES_NOTHING);
}

TEST_F(EuropeTrades, SellingTaxesTheFirstHold) {
    const i16 s = ship(GALLEON);
    // Two holds carry Sugar, but one call sells just the first: 100 * 4 = 400 gross, 10% tax is
    // 40, and the net of 360 brings the gold from 1000 to 1360.
    world.cargo(s, 1, 100);
    world.cargo(s, 1, 50);
    nation_set_tax_rate(0, 10);
    EXPECT_EQ(call_europe_sell_goods(s, 1, 0), 0);
    EXPECT_EQ(shown.back(), "100 Sugar sold for 400. 10% Tax: 40. Net: 360");
    EXPECT_EQ(gold(), 1360);
    EXPECT_EQ(receipt, (std::vector<std::string>{"Sold 100 Sugar at 4$/ton", "Price: ", "400$",
                                                 "10% Tax: ", "-40$", "Net: ", "360$"}));
    // Tax truncates toward zero: 95 gross at 10% is 9 tax, 86 net.
    gross_per_unit = 1;
    const i16 t = ship(GALLEON);
    world.cargo(t, 2, 95);
    EXPECT_EQ(call_europe_sell_goods(t, 2, 0), 0);
    EXPECT_EQ(shown.back(), "95 Tobacco sold for 95. 10% Tax: 9. Net: 86");
    // Asked for 100 with 30 in the hold: 30 sold.
    boxes.answer_number(100);
    world.cargo(t, 3, 30);
    // The last argument 1 makes the function ask for the amount, where 0 above took the whole
    // hold. The status has to follow the amount the market reports back, 30, and not the 100 that
    // was answered.
    EXPECT_EQ(call_europe_sell_goods(t, 3, 1), 0);
    EXPECT_EQ(shown.back(), "30 Cotton sold for 30. 10% Tax: 3. Net: 27");
    gross_per_unit = 4;
}

TEST_F(EuropeTrades, DragStatusAndDescription) {
    // The line shows the total and not the unit price: 100 at 5 gives 500. The gold held stands in
    // the parentheses.
    call_europe_screen_status_trade(1, 5, 1, 100);
    EXPECT_EQ(shown.back(), "Buying Sugar at 500 Gold: ( 1000$)");
    std::vector<std::pair<std::string, i16>> drawn;
    fakes.take("tiny_text_draw_colored", 5, [&](const auto &a) -> u32 {
        drawn.push_back({far_text(far_make(a[1], a[0])), static_cast<i16>(a[2])});
        return 0;
    });
    fakes.take("fill_rectangle", 6, nullptr, {"ax", "dx", "bx"});
    // Replaces the selling price of 4 from the fixture by 3, which the description below has to
    // show as the bid.
    prices(3, 5);
    call_europe_screen_describe_goods(1);
    call_europe_screen_describe_goods(0);
    call_europe_screen_describe_goods(15);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first, "Sugar (Bidding 3, Asking 5)");
    // Clamped at both ends: x >= 0 and x + width <= 304 (text 4 pixels a glyph).
    EXPECT_EQ(drawn[1].second, 1);
    // The width routine wants a far pointer into emulated memory, so the recorded text is copied
    // onto the emulated stack. The frame must hold the text and its terminator; "Muskets (Bidding
    // 3, Asking 5)" needs 30 of the 80 bytes.
    stack_frame text(80);
    mem_write_block(cpu.SS, text.at(), drawn[2].first.c_str(),
                    static_cast<u32>(drawn[2].first.size() + 1));
    const i16 width = static_cast<i16>(call_font_text_width(0, text.far(), ds_read_far(TINY_FONT)));
    EXPECT_EQ(drawn[2].second - 1, 304 - width);
}

TEST_F(EuropeTrades, BoycottsOfComputerAndHumanPowers) {
    // One bit for each goods number: 0x0006 sets bits 1 and 2, Sugar and Tobacco. For a computer
    // power the call clears both at once, without payment, and returns 1.
    ds_write16(static_cast<u16>(NATION_RECORDS + NATION_BOYCOTTS), 0x0006);
    ds_write8(PLAYER_RECORDS + PLAYER_CONTROLLER, PLAYER_COMPUTER);
    EXPECT_EQ(call_europe_offer_lift_boycott(1), 1);
    EXPECT_EQ(ds_read16(static_cast<u16>(NATION_RECORDS + NATION_BOYCOTTS)), 0);
    // A human pays and still waits for a second action.
    ds_write8(PLAYER_RECORDS + PLAYER_CONTROLLER, 0);
    ds_write16(static_cast<u16>(NATION_RECORDS + NATION_BOYCOTTS), 0x0006);
    // The answers are used in the order they are queued: 2 accepts the offer to pay, and 1 closes
    // the refusal that follows because the gold is short.
    boxes.answer(2);
    boxes.answer(1);
    EXPECT_EQ(call_europe_offer_lift_boycott(1), 0);
    EXPECT_EQ(gold(), 1000); // 2500 asked, 1000 held: refused
    EXPECT_EQ(boxes.calls.back().section, "KISSSORRY");
    set_gold(3000);
    boxes.answer(2);
    EXPECT_EQ(call_europe_offer_lift_boycott(1), 0);
    EXPECT_EQ(gold(), 500);
    // Payment lifts the one boycott asked about: clearing bit 1 of 6 leaves 4, so Tobacco stays
    // boycotted. The 2500 paid takes 3000 down to 500.
    EXPECT_EQ(ds_read16(static_cast<u16>(NATION_RECORDS + NATION_BOYCOTTS)), 0x0004);
}

// ---- ships and docks ------------------------------------------------------------------------

class EuropeShips : public EuropeScreen {
  protected:
    // Replaces the message boxes by fakes at the level of their single calls: a box loads, its
    // choices are noted as they are added or greyed, and running it returns `answer`. Whatever a
    // test puts in `answer` is therefore the choice made in each box until it is changed.
    void SetUp() override {
        EuropeScreen::SetUp();
        for (const char *f : {"europe_screen_draw", "europe_screen_redraw"}) fakes.take(f, 0);
        // The value only has to be nonzero. A result of 0 means the box could not be loaded, which
        // the failed sailing test uses.
        fakes.take("message_load", 0, [](const auto &) { return 0x12340000u; }, {"ax", "bx", "dx"});
        fakes.take("message_add_icon", 8);
        fakes.take("message_run", 2, [this](const auto &) { return answer; });
        fakes.take("memory_free", 2);
        fakes.take("text_file_open_section", 2);
        // Each line read is the text "x", placed in the data segment and returned as a far pointer
        // with the segment in the upper 16 bits. The tests look at the numbers of the choices, so
        // the wording does not matter.
        fakes.take("text_file_read_line", 0, [](const auto &) {
            ds_write8(0xB000, 'x');
            ds_write8(0xB001, 0);
            return static_cast<u32>(DATA_SEGMENT) << 16 | 0xB000;
        });
        fakes.take("message_expand_text", 2);
        // The fifth argument is the number the box returns for this choice; the greying call below
        // carries the same number as its third.
        fakes.take("message_add_element", 5, [this](const auto &a) -> u32 {
            offered.push_back(static_cast<i16>(a[4]));
            return 1;
        });
        fakes.take("message_element_set_disabled", 4, [this](const auto &a) -> u32 {
            disabled.push_back(static_cast<i16>(a[2]));
            return 0;
        });
        fakes.take("sound_command", 1);
        fakes.take("european_market_record_purchase", 2);
        fakes.take("european_market_record_sale", 2);
        // The dock trades follow from these prices: 50 muskets or horses cost 150 and bring 100,
        // and 100 tools cost 300 and bring 200.
        prices(2, 3);
    }
    u16 answer = 0;
    std::vector<i16> offered, disabled;
};

TEST_F(EuropeShips, SailingTheLastUndamagedShipClosesTheScreen) {
    // The faked sailing leaves the ship where it is, so the test has to set the number of ships
    // itself between the two departures.
    fakes.take("unit_sail_from_europe", 1);
    // The damaged caravel is made first and so stands last, which leaves a galleon as the first
    // ship.
    const i16 damaged = ship(CARAVEL);
    unit_set_status(static_cast<u16>(damaged), UNIT_STATUS_DAMAGED);
    ship(GALLEON);
    ship(GALLEON);
    call_europe_count_units();
    EXPECT_EQ(es_word(ES_DAMAGED), 1);
    es_set(ES_RUNNING, 1);
    answer = 1;
    call_europe_ship_set_sail(0);
    EXPECT_EQ(es_word(ES_RUNNING), 1) << "one undamaged ship is left";
    // Two ships are left, one of them damaged. When the other sails, no ship that could still
    // leave remains, and the screen closes. Before, with three ships, one undamaged galleon was
    // left over.
    es_set(ES_SHIPS, 2);
    call_europe_ship_set_sail(0);
    EXPECT_EQ(es_word(ES_RUNNING), 0);
    EXPECT_EQ(fakes.count("unit_sail_from_europe"), 2u);
}

TEST_F(EuropeShips, AFailedSailingQuestionLeavesShipAndPassengersInPort) {
    // Overrides the fixture's fake so that the question cannot be loaded. Sailing must then be
    // treated as not confirmed, with position and orders untouched.
    fakes.take("message_load", 0, [](const auto &) { return 0u; }, {"ax", "bx", "dx"});
    const i16 s = ship(CARAVEL);
    const i16 colonist = world.unit(0, 0, PORT, PORT);
    unit_set_orders(static_cast<u16>(colonist), 1);
    call_europe_count_units();
    call_europe_ship_set_sail(0);
    for (const i16 u : {s, colonist}) {
        // Coordinates are kept as bytes, where -20 is stored as 236. The cast to a signed byte
        // brings the negative value back before comparing.
        EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(u))), PORT);
        EXPECT_EQ(static_cast<i8>(unit_y(static_cast<u16>(u))), PORT);
    }
    EXPECT_EQ(unit_orders(static_cast<u16>(colonist)), 1);
    EXPECT_EQ(world_check(), "");
}

// Takes a dock unit through each conversion of the options box. A row gives the type before, the
// choice, the type after and the gold left from 1000.
TEST_F(EuropeShips, ArmingConversionsAndTheirGold) {
    const struct {
        u8 type;
        u16 choice;
        u8 becomes;
        i32 gold_after;
    } rows[] = {
        {5, 4, 4, 1000 - 150}, // scout + muskets: dragoons
        {0, 4, 1, 1000 - 150}, // colonist + muskets: soldiers
        {1, 8, 4, 1000 - 150}, // soldiers + horses: dragoons
        {0, 8, 5, 1000 - 150}, // colonist + horses: scouts
        {4, 5, 5, 1000 + 100}, // dragoons sell muskets: scouts
        {1, 5, 0, 1000 + 100}, // soldiers sell muskets: colonists
        {4, 9, 1, 1000 + 100}, // dragoons sell horses: soldiers
        {5, 9, 0, 1000 + 100}, // scouts sell horses: colonists
        {0, 6, 2, 1000 - 300}, // colonist + tools: pioneers
        {2, 7, 0, 1000 + 200}, // pioneers sell tools: 100 whatever is left
        {0, 10, 3, 1000},      // ordained
    };
    for (const auto &r : rows) {
        set_gold(1000);
        // Units of earlier rows stay on the docks, but the new one stands before them, so slot 0
        // is the unit of this row.
        const i16 u = world.unit(r.type, 0, PORT, PORT); // first on the docks
        es_set(ES_DOCK_SLOT, 0);
        // The 40 tools show two things: a pioneer selling tools is still paid for 100, and a
        // colonist made a pioneer ends with 100 and not 140.
        ds_write8(es_unit_at(u, UNIT_TOOLS), 40);
        call_europe_count_units();
        answer = r.choice;
        call_europe_screen_dock_unit_options();
        // The type is printed as a number because a byte would go to the stream as a character.
        EXPECT_EQ(unit_type(static_cast<u16>(u)), r.becomes) << int(r.type) << " " << r.choice;
        EXPECT_EQ(gold(), r.gold_after) << int(r.type) << " " << r.choice;
        if (r.becomes == 2) {
            EXPECT_EQ(ds_read8(es_unit_at(u, UNIT_TOOLS)), 100);
        }
    }
}

TEST_F(EuropeShips, DockOptionsOfferedAndGreyed) {
    set_gold(200); // muskets 150 covered, tools 300 not, horses 150 covered
    world.unit(0, 0, PORT, PORT);
    const i16 convert = world.unit(0, 0, PORT, PORT);
    ds_write8(es_unit_at(convert, UNIT_SPECIALTY), 27);
    call_europe_count_units();
    answer = 12;
    // Slot 1 is the plain colonist, since the convert was made after it.
    es_set(ES_DOCK_SLOT, 1);
    call_europe_screen_dock_unit_options();
    EXPECT_EQ(offered, (std::vector<i16>{2, 3, 4, 6, 8, 10, 12}));
    // Greying follows the gold: 300 for tools is more than the 200 held, while muskets and horses
    // at 150 stay open. The choice is still listed, just disabled.
    EXPECT_EQ(disabled, (std::vector<i16>{6}));
    offered.clear();
    es_set(ES_DOCK_SLOT, 0); // the convert stands first (the last made is first)
    call_europe_screen_dock_unit_options();
    // For the convert the arming, tools and ordaining choices are left out altogether and not
    // merely greyed.
    EXPECT_EQ(offered, (std::vector<i16>{2, 12}));
}

// The status line of a dock unit: nationality, type and, for a colonist with a trade, the
// trade in parentheses. Every piece keeps the blank the status line puts after it.
TEST_F(EuropeShips, DockUnitStatusLine) {
    // A job record takes 8 bytes and its first word names the job, so specialty 1 leads to the
    // second record.
    label(static_cast<u16>(NAMES_JOB_RECORDS + 8 * 1), "Sugar Planter");
    label(es_type_row(6), "Artillery");
    watch_status();
    const struct {
        // Specialty 28 adds no trade to the line. The artillery has the specialty 1 as well and
        // still shows none, so the type is checked before the trade.
        u8 type, specialty;
        const char *line;
    } rows[] = {
        {0, 28, "English Free Colonist"},
        {0, 1, "English Free Colonist ( Sugar Planter )"},
        {6, 1, "English Artillery"}, // no colonist job
    };
    for (const auto &r : rows) {
        const i16 u = world.unit(r.type, 0, PORT, PORT); // the last made stands first
        ds_write8(es_unit_at(u, UNIT_SPECIALTY), r.specialty);
        call_europe_count_units();
        es_set(ES_DOCK_SLOT, 0);
        shown.clear();
        call_europe_screen_describe_dock_unit();
        EXPECT_EQ(shown, (std::vector<std::string>{r.line})) << r.line;
    }
}

TEST_F(EuropeShips, TurningAboutTakesWhatFollowsAndFits) {
    // The two sea boxes have their own tiles: -24 for the ships in box 2, and -12 for box 3, where
    // the turned ship has to appear.
    const i16 out = es_tile(-24);
    const i16 other = world.unit(CARAVEL, 0, out, out);
    const i16 big = world.unit(1, 0, out, out); // room 1 each in the builder's table
    const i16 small = world.unit(0, 0, out, out);
    const i16 s = world.unit(CARAVEL, 0, out, out); // first in the stack: s, small, big, other
    // Cargo takes one of the caravel's two holds, so there is room for one unit. `small` follows
    // next in the stack and gets it, `big` comes too late, and `other` is a ship and is not
    // carried.
    world.cargo(s, 1, 100);                         // one hold of two left free
    es_set(ES_SEA_SHIP, s);
    es_set(ES_SEA_BOX, 2);
    es_set(ES_PRESS_KIND, ES_DRAG_SEA_SHIP);
    // This point lies in area 3, the box the ship is dropped on; ES_SEA_BOX above names the box it
    // came from.
    mouse(10, 130, false, false, true);
    call_europe_screen_click_ships_at_sea(3);
    const i16 home = es_tile(-12);
    EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(s))), home);
    EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(small))), home);
    EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(big))), out) << "no room left for it";
    EXPECT_EQ(static_cast<i8>(unit_x(static_cast<u16>(other))), out);
    EXPECT_EQ(world_check(), "");
}

// ---- training and purchases ---------------------------------------------------------------------

TEST_F(EuropeShips, TrainingOffersCheapestFirstAndWhatTheGoldCovers) {
    // The built-in job prices: Expert Ore Miners 600 is the cheapest.
    const u16 ore = 6;
    // Jobs 6, 5 and 0 get the prices 600, 700 and 1100. The price 0xFFFF marks a job that cannot
    // be trained, and such jobs must not appear in the list.
    for (u16 k = 0; k < JOBS; ++k)
        ds_write16(static_cast<u16>(NAMES_JOB_RECORDS + 8 * k + JOB_PRICE),
                   static_cast<u16>(k == ore ? 600
                                    : k == 5 ? 700
                                    : k == 0 ? 1100
                                             : 0xFFFF));
    set_gold(600);
    answer = 0;
    call_europe_train();
    // The entry for job k has the number k + 2, behind a first entry numbered 1. Sorted by price,
    // the jobs 6, 5 and 0 thus give 8, 7 and 2.
    EXPECT_EQ(offered, (std::vector<i16>{1, ore + 2, 5 + 2, 0 + 2}));
    EXPECT_EQ(disabled, (std::vector<i16>{5 + 2, 0 + 2}));
    offered.clear();
    disabled.clear();
    // One gold short of the cheapest job. With exactly 600 it was still open, so the comparison
    // must accept an equal amount.
    set_gold(599);
    call_europe_train();
    EXPECT_EQ(disabled, (std::vector<i16>{ore + 2, 5 + 2, 0 + 2}));
    // A trained expert costs its price; a failed one costs nothing.
    set_gold(600);
    answer = ore + 2;
    call_europe_train();
    EXPECT_EQ(gold(), 0);
    // 0xFFFF is -1, the result when no unit can be made. The gold may be taken only after the unit
    // exists.
    fakes.take("unit_create", 4, [](const auto &) { return 0xFFFFu; });
    set_gold(600);
    call_europe_train();
    EXPECT_EQ(gold(), 600);
}

TEST_F(EuropeShips, ArtilleryCostsMoreEachTime) {
    call_buildings_init(); // the wares' table
    set_gold(5000);
    answer = 2; // Artillery, the first ware
    // Each artillery bought raises the next price by 100. The three cost 1800 of the 5000 gold, so
    // a lack of gold plays no part here.
    for (i32 price : {500, 600, 700}) {
        const i32 before = gold();
        boxes.answer(1);
        call_europe_purchase();
        EXPECT_EQ(boxes.calls.back().numbers[0], price);
        EXPECT_EQ(before - gold(), price);
    }
    // Answer 2 declines the fourth one. The counter that drives the price must stay at 3, so it
    // may rise only on a completed purchase.
    boxes.answer(2);
    call_europe_purchase();
    EXPECT_EQ(ds_read16(static_cast<u16>(NATION_RECORDS + NATION_ARTILLERY_BOUGHT)), 3);
}

// ---- keys ---------------------------------------------------------------------------------------

TEST_F(EuropeShips, CursorKeysByFocus) {
    fakes.take("europe_screen_ship_options", 2);
    fakes.take("europe_screen_dock_unit_options", 0);
    // The cursor keys are 256 plus the keyboard's scan code, for example 256 + 72 for up; Tab and
    // Enter are their plain character codes.
    constexpr u16 UP = 328, DOWN = 336, LEFT = 331, RIGHT = 333, TAB = 9, ENTER = 13;
    // Focus 0 is the market, 1 the ships and 2 the docks. Tab moves on in that order and passes
    // over a place without units. On the docks UP goes five slots back, from 7 to 2, while DOWN
    // from 6 of 8 or 2 of 4 ends at slot 0. The market row wraps between 0 and 15.
    const struct {
        i16 focus, ships, docks, cursor;
        u16 key;
        i16 focus_after, cursor_after;
    } rows[] = {
        {0, 1, 0, 0, TAB, 1, 0},   {1, 1, 0, 0, TAB, 0, 0},    {0, 0, 0, 0, TAB, 0, 0},
        {0, 1, 3, 0, TAB, 1, 0},   {1, 1, 3, 0, TAB, 2, 0},    {2, 1, 3, 0, TAB, 0, 0},
        {2, 0, 8, 7, UP, 2, 2},    {2, 0, 8, 6, DOWN, 2, 0},   {2, 0, 4, 2, DOWN, 2, 0},
        {1, 5, 0, 0, DOWN, 1, 0},  {1, 5, 0, 2, UP, 1, 0},     {1, 5, 0, 4, LEFT, 1, 3},
        {0, 1, 0, 0, LEFT, 0, 15}, {0, 1, 0, 15, RIGHT, 0, 0},
    };
    for (const auto &r : rows) {
        es_set(ES_FOCUS, r.focus);
        es_set(ES_SHIPS, r.ships);
        es_set(ES_DOCK_UNITS, r.docks);
        // The same start value goes into the cursor of all three places, so a row needs just one
        // number whichever focus it begins with.
        es_set(ES_SHIP_CURSOR, r.cursor);
        es_set(ES_SELECTED_SHIP, r.cursor);
        es_set(ES_DOCK_SLOT, r.cursor);
        ds_write8(ES_MARKET_CURSOR, static_cast<u8>(r.cursor));
        call_europe_screen_handle_key(r.key);
        EXPECT_EQ(es_word(ES_FOCUS), r.focus_after) << r.focus << " " << r.key;
        const i16 cursor = r.focus_after == 0   ? ds_read8(ES_MARKET_CURSOR)
                           : r.focus_after == 1 ? es_word(ES_SHIP_CURSOR)
                                                : es_word(ES_DOCK_SLOT);
        // The Tab rows are checked for the focus alone; their cursor column is not compared.
        if (r.key != TAB) {
            EXPECT_EQ(cursor, r.cursor_after) << r.focus << " " << r.key;
        }
    }
    // Enter on another ship selects it; a second Enter opens its orders.
    ship(GALLEON);
    ship(GALLEON);
    es_set(ES_FOCUS, 1);
    // The unit count is not run here, so the number of ships is set by hand to match the two just
    // made.
    es_set(ES_SHIPS, 2);
    es_set(ES_SELECTED_SHIP, 0);
    es_set(ES_SHIP_CURSOR, 1);
    call_europe_screen_handle_key(ENTER);
    EXPECT_EQ(es_word(ES_SELECTED_SHIP), 1);
    EXPECT_EQ(fakes.count("europe_screen_ship_options"), 0u);
    call_europe_screen_handle_key(ENTER);
    EXPECT_EQ(fakes.count("europe_screen_ship_options"), 1u);
}

TEST_F(EuropeShips, CheatKeysKeepTheTaxInRange) {
    // This bit of the game header turns the cheat keys on. The tax has to stop at 0 below and at
    // 75 above.
    ds_write8(GAME_HEADER + 3, 0x20);
    nation_set_tax_rate(0, 0);
    call_europe_screen_handle_key('[');
    EXPECT_EQ(ds_read8(static_cast<u16>(NATION_RECORDS + NATION_TAX_RATE)), 0);
    nation_set_tax_rate(0, 75);
    call_europe_screen_handle_key(']');
    EXPECT_EQ(ds_read8(static_cast<u16>(NATION_RECORDS + NATION_TAX_RATE)), 75);
    // Close enough to the limit that the key would pass it, so the gold must end at 999999.
    set_gold(999500);
    call_europe_screen_handle_key('$');
    EXPECT_EQ(gold(), 999999);
    ds_write8(GAME_HEADER + 3, 0);
    call_europe_screen_handle_key('$');
    EXPECT_EQ(gold(), 999999);
}

// ---- a session headless, through the script runner ----------------------------------------

// The screen opened through europe_screen_run's catalogue wrapper under the script runner and
// the virtual clock, with its own mouse, keys, market and drawing on the frame: the script drags
// Sugar from the market onto the ship in port (bought), drags part of it back with Shift held
// (the amount answered by the recording double) and leaves with Escape. Stood in: the picture
// file, the map's save and restore, the full-screen redraw, the music.
class EuropeSession : public EuropeScreen {
  protected:
    void SetUp() override {
        EuropeScreen::SetUp();
        // Draws into the segment the script runner takes its pictures from, in place of the one
        // chosen by the base fixture.
        dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, HEADLESS_VGA_SEGMENT});
        for (const char *name : {"music_update", "screen_redraw_all", "map_view_save_for_nation",
                                 "map_view_restore_for_nation", "europe_load_picture"})
            fakes.take(name, 0);
        fakes.take("sound_command", 1);
        ds_write8(GAME_HEADER + 2, 0); // no tutorial hints
        prices(3, 5);
        ds_write16(MOUSE_DRIVER_PRESENT, 0xFFFF); // the machine's mouse services answer
        bios_mouse_reset();
        // A shift of 1 halves the driver's column, so 306 of 640 becomes screen position 153.
        ds_write8(POINTER_X_SHIFT, 1); // the driver counts 640 columns
    }
};

TEST_F(EuropeSession, SugarBoughtByDragAndPartSoldBackWithShift) {
    const i16 galleon = ship();
    // Queued before the session starts, since the question comes up in the middle of the script.
    boxes.answer_number(40);
    bmp_image bought;
    {
        // The script drags from Sugar in the market to the ship, then from the ship's first hold
        // back to the market. The waits give the screen's loop time to see each state of the
        // mouse; a press, move and release without them could fall into one pass. Shift goes down
        // before the second press and up after its release. Escape comes last, and without it the
        // run below would not return.
        headless_script runner("wait 0.3\n"
                               "press 28 188\nwait 0.2\nmove 100 160\nwait 0.2\nmove 153 153\n"
                               "wait 0.2\nrelease 153 153\nwait 0.3\nshot europe-bought\n"
                               "down Shift_L\npress 151 170\nwait 0.2\nmove 28 188\nwait 0.2\n"
                               "release 28 188\nwait 0.3\nup Shift_L\nwait 0.2\nkey Escape\n");
        call_europe_screen_run(0, 0xFFFF);
        runner.shot("europe-bought", bought);
    }
    ASSERT_EQ(unit_holds_used(static_cast<u16>(galleon)), 1u);
    EXPECT_EQ(call_unit_cargo_type(galleon, 0), 1);
    EXPECT_EQ(call_unit_cargo_amount(galleon, 0), 60);
    // 100 Sugar bought at 5 cost 500, and the 40 sold back at 3 bring 120 with no tax due, which
    // leaves 620. The hold keeps 100 - 40 = 60.
    EXPECT_EQ(gold(), 1000 - 500 + 40 * 3);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "HOWMUCH5"); // how much to sell
    EXPECT_EQ(ds_read16(ES_OPEN), 0);
    // The regions below are given in pixels of a picture 320 wide, so the width is settled before
    // they are read.
    ASSERT_EQ(bought.width, 320);
    // The market row and the port hold what was drawn: more than one colour in each.
    EXPECT_GT(region_colours(bought, {0, 179, 305, 21}).size(), 1u);
    EXPECT_GT(region_colours(bought, {143, 118, 81, 60}).size(), 1u);
}

} // namespace
