// The report frame and the advisors' report pages on small world fixtures. Drawing is recorded:
// every text as "x y colour text" (string-table entry n reads "Ln", label k is entry k), every
// sprite as "sprite n x y", and every wait, so a test reads what a page shows and how many pages
// there are.
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "glue_report_church.h"
#include "glue_report_colonies.h"
#include "glue_report_congress.h"
#include "glue_report_economy.h"
#include "glue_report_foreign.h"
#include "glue_report_frame.h"
#include "glue_report_labor.h"
#include "glue_report_natives.h"
#include "glue_report_naval.h"
#include "names.h"
#include "nation_record.h"
#include "palette_cycle.h"
#include "report_frame.h"
#include "statistics.h"
#include "tribe_record.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Runs the report pages against a small built world and reads back what they drew. The fixture
// replaces the drawing, text and input routines with fakes that turn each call into a string, so a
// page's result is a list of texts, sprites and waits. A test fills the world's records, calls one
// page through its call_report_ function and searches those lists. Derived fixtures add the fakes
// that their pages need. A test that shows several cases must empty the lists between them, either
// itself or through fresh().
constexpr u16 STRINGS = 0x9200; // the fake string table's texts, 16 bytes an entry

// Takes the offset before the segment, the order in which the fakes receive a far pointer, while
// mem_read_string wants the segment first.
std::string far_text(u16 off, u16 seg) {
    char s[128];
    mem_read_string(seg, off, s, sizeof s);
    return s;
}

// The fakes' handlers capture this object and append to its lists, so a handler installed in SetUp
// serves every page the test shows.
class Report : public WorldTest {
  protected:
    call_recorder fakes;
    std::vector<std::string> texts;   // "x y colour text"
    std::vector<std::string> sprites; // "sprite n x y"
    std::vector<std::string> waits;   // one per page shown
    // Taken from the front, one per wait. Once it is empty each wait returns 1, so a page that
    // waits more often than planned still ends.
    std::deque<u16> answers;          // what the waits return (default: a key)

    void SetUp() override {
        WorldTest::SetUp();
        fresh();
        fakes.take("string_table_entry_far", 1, [](const auto &a) {
            const std::string s = "L" + std::to_string(a[0]);
            // Entry 57 lies at offset 912. The remainder keeps the offset within 16 bits, since 16
            // x 4095 = 65520; entries 4096 apart share a place.
            const u16 at = static_cast<u16>(16 * (a[0] % 4096));
            mem_write_block(STRINGS, at, s.c_str(), static_cast<u32>(s.size() + 1));
            // A far pointer in one 32-bit value: segment in the high word, offset in the low word.
            return static_cast<u32>(STRINGS) << 16 | at;
        });
        auto note = [this](u16 off, u16 seg, u16 x, u16 y, u16 colour) {
            // x is printed signed, so a text placed left of the screen reads as a small negative
            // number and not as one near 65535.
            texts.push_back(std::to_string(static_cast<i16>(x)) + " " + std::to_string(y) + " " +
                            std::to_string(colour) + " " + far_text(off, seg));
        };
        fakes.take("tiny_text_draw_colored", 5, [note](const auto &a) {
            note(a[0], a[1], a[2], a[3], a[4]);
            // Returns the x just past the text at 6 pixels a character: "L57" drawn at 10 gives
            // 28. The width fakes below use the same 6, so measured and drawn widths agree.
            return a[2] + 6u * static_cast<u32>(far_text(a[0], a[1]).size());
        });
        fakes.take("tiny_text_draw_centered", 6, [note](const auto &a) {
            // Records the middle of the area, not the text's left edge: left 100 and width 40 read
            // as x 120.
            note(a[0], a[1], static_cast<u16>(a[2] + (a[3] >> 1)), a[4], a[5]);
            return 0u;
        });
        fakes.take("tiny_text_width", 2, [](const auto &a) {
            return 6u * static_cast<u32>(far_text(a[0], a[1]).size());
        });
        // The values of the named registers come before the other arguments, so with ax in front
        // the text's far pointer is a[1] and a[2].
        fakes.take("font_text_width", 2,
                   [](const auto &a) { return 6u * static_cast<u32>(far_text(a[1], a[2]).size()); },
                   {"ax"});
        fakes.take("sprite_draw", 3,
                   [this](const auto &a) {
                       // The order is ax, dx, bx and then the rest: x is dx in a[1], and y is the
                       // first value after the registers, a[3].
                       sprites.push_back("sprite " + std::to_string(a[0]) + " " +
                                         std::to_string(static_cast<i16>(a[1])) + " " +
                                         std::to_string(a[3]));
                       return 0u;
                   },
                   {"ax", "dx", "bx"});
        fakes.take("wait_for_key_or_click", 0, [this](const auto &) {
            waits.push_back("wait");
            if (answers.empty()) return 1u;
            const u16 v = answers.front();
            answers.pop_front();
            return static_cast<u32>(v);
        });
        // 0 stands for a loaded picture; a test that wants the fallback replaces this handler with
        // one that returns 1.
        fakes.take("picture_load", 8, [](const auto &) { return 0u; });
        fakes.take("palette_write_range", 2, nullptr, {"ax", "dx"});
        // A fake without a handler still records its call, which is what count() and calls_of()
        // read.
        fakes.take("surface_fill", 4, nullptr, {"al"});
        fakes.take("draw_rectangle_outline", 6, nullptr, {"ax", "dx", "bx"});
        fakes.take("surface_draw_horizontal_line", 5);
        fakes.take("surface_draw_vertical_line", 5);
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("icon_row_draw", 6, nullptr, {"ax", "dx", "bx"});
        fakes.take("icon_rows_draw", 1, nullptr, {"ax", "dx", "bx"});
        fakes.take("icon_rows_add", 0, nullptr, {"ax", "dx", "bx"});
        fakes.take("icon_rows_clear", 0);
        fakes.take("icon_draw_with_shadow", 1, nullptr, {"ax", "dx", "bx"});
        fakes.take("european_nation_select", 1);
        fakes.take("colony_draw", 7, nullptr, {"ax", "dx", "bx"});
        fakes.take("unit_draw", 3,
                   [this](const auto &a) {
                       // Units share the sprites list but start with "unit ", so a test can pick
                       // them out by that prefix.
                       sprites.push_back("unit " + std::to_string(a[0]) + " " +
                                         std::to_string(a[2]) + " " + std::to_string(a[5]));
                       return 0u;
                   },
                   {"ax", "dx", "bx"});
    }

    // A new world with the labels, the icon sheet (every sprite 16 x 16) and the tiny font
    // (height 7) that the pages read.
    void fresh() {
        world.reset();
        // The p tiles fill columns 2 to 9 of rows 1 to 4, where the tests put their colonies;
        // column 1 is sea and takes the ships.
        world.map({
            "::::::::::::",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~pppppppp~:",
            ":~~~~~~~~~~:",
            "::::::::::::",
        });
        for (u16 k = 0; k < NAMES_MISC_COUNT; ++k)
            ds_write16(static_cast<u16>(NAMES_LABELS_MISC + 2 * k), k);
        // The icon sheet: every sprite 16 x 16.
        const u16 icons = 0x9600;
        // Each entry is 12 bytes, starting at byte 54, with the two sizes at 8 and 10 within it:
        // those of sprite 2 are at 86 and 88.
        for (u16 s = 0; s < 130; ++s) {
            mem_write16(icons, static_cast<u16>(54 + 12 * s + 8), 16);
            mem_write16(icons, static_cast<u16>(54 + 12 * s + 10), 16);
        }
        ds_write_far(ICONS_SHEET, far_make(icons, 0));
        mem_write8(0x9700, 0, 7); // the tiny font: height 7
        ds_write_far(TINY_FONT, far_make(0x9700, 0));
        // Only these three lists are emptied. The recorder's calls and the queued answers stay, so
        // a test that counts calls must clear fakes.calls itself.
        waits.clear();
        texts.clear();
        sprites.clear();
    }

    // Matches anywhere in the "x y colour text" line. A leading space in the pattern keeps it from
    // matching the x: " 28 12 " finds y 28 in colour 12.
    std::vector<std::string> texts_with(const std::string &part) const {
        std::vector<std::string> out;
        for (const std::string &t : texts)
            if (t.find(part) != std::string::npos) out.push_back(t);
        return out;
    }
    bool shows(const std::string &part) const { return !texts_with(part).empty(); }
};

// ---- the frame ----

TEST_F(Report, BackgroundSetsOnlyTheReportColours) {
    std::string name;
    // Taking a name again replaces the fixture's handler for this test.
    fakes.take("picture_load", 8, [&name](const auto &a) {
        name = far_text(a[0], DATA_SEGMENT);
        return 0u;
    });
    ds_write16(CYCLE_ON, 1);
    // Starts at a value that is neither off nor on, so a palette write that never happens cannot
    // pass for one made with cycling off.
    u16 cycling_at_write = 99;
    fakes.take("palette_write_range", 2,
               [&cycling_at_write](const auto &) {
                   // Read inside the faked call, the only moment at which the switch is expected
                   // to be off; after the page it must be back at 1.
                   cycling_at_write = ds_read16(CYCLE_ON);
                   return 0u;
               },
               {"ax", "dx"});
    call_report_load_background(6);
    EXPECT_EQ(name, "REPORT6");
    ASSERT_EQ(fakes.count("palette_write_range"), 1u);
    // rfind with position 0 tests for a prefix. Only the first two arguments, 152 and 100, are
    // checked, and the rest may vary.
    EXPECT_EQ(fakes.calls_of("palette_write_range")[0].rfind("palette_write_range 152 100 ", 0),
              0u);
    EXPECT_EQ(cycling_at_write, 0);
    EXPECT_EQ(ds_read16(CYCLE_ON), 1);
    EXPECT_EQ(fakes.count("surface_fill"), 0u);
}

TEST_F(Report, MissingBackgroundFillsColour34) {
    // A nonzero result means no picture: the page fills the surface with colour 34 and must leave
    // the palette alone, as there are no colours to take.
    fakes.take("picture_load", 8, [](const auto &) { return 1u; });
    call_report_load_background(3);
    ASSERT_EQ(fakes.count("surface_fill"), 1u);
    EXPECT_EQ(fakes.calls_of("surface_fill")[0].rfind("surface_fill 34 ", 0), 0u);
    EXPECT_EQ(fakes.count("palette_write_range"), 0u);
}

TEST_F(Report, OkButtonPlaces) {
    // The box spans x to x + 29 and y to y + 13: 20, 30 ends at 49, 43. An x of -1 centres it on
    // the 320-pixel screen at 145, -2 puts it at the right at 286, and both negative y values give
    // 184.
    const struct {
        i16 x, y;
        const char *outline;
    } rows[] = {{-1, -1, "145 184 174 119 197"},
                {-2, -5, "286 184 315 119 197"},
                {20, 30, "20 30 49 119 43"}};
    for (const auto &row : rows) {
        // calls_of returns everything recorded so far, so without this the second row would find
        // two outlines.
        fakes.calls.clear();
        texts.clear();
        call_report_draw_ok_button(static_cast<u16>(row.x), static_cast<u16>(row.y));
        const auto outline = fakes.calls_of("draw_rectangle_outline");
        ASSERT_EQ(outline.size(), 1u);
        EXPECT_EQ(outline[0].rfind(std::string("draw_rectangle_outline ") + row.outline, 0), 0u)
            << row.x << "," << row.y << ": " << outline[0];
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_NE(texts[0].find(" 146 L46"), std::string::npos) << texts[0];
    }
}

// ---- native affairs ----

class NativesReport : public Report {
  protected:
    // One alarm per tribe, read when the fake is called, so a test may change a value between two
    // pages.
    std::vector<u16> alarms = std::vector<u16>(8, 0);
    void SetUp() override {
        Report::SetUp();
        fakes.take("tribe_select", 1);
        fakes.take("village_select", 1);
        fakes.take("tribe_alarm", 2, [this](const auto &a) { return alarms[a[0]]; });
    }
    static void meet(u16 tribe) {
        // In the relation fields the tribes follow the four European nations: tribe 6 is nation
        // 10.
        nation_set_relation_field(0, static_cast<u16>(tribe + 4), RELATION_MET);
    }
};

TEST_F(NativesReport, FacesByAlarm) {
    // The rows fit 114 + alarm / 25, held at 117: 49 gives 115, 50 gives 116, and 100 would give
    // 118 but stays at 117.
    const struct {
        u16 alarm, face;
    } rows[] = {{24, 114}, {25, 115}, {49, 115}, {50, 116}, {75, 117}, {100, 117}};
    meet(2);
    for (const auto &row : rows) {
        sprites.clear();
        alarms[2] = row.alarm;
        call_report_indian_advisor(0);
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0], "sprite " + std::to_string(row.face) + " 10 25")
            << "alarm " << row.alarm;
    }
}

TEST_F(NativesReport, MusketsHerdsAndColours) {
    meet(6); // nation id 10: colour 12 whatever its colour byte
    tribe_set_muskets(6, 2);
    tribe_set_horse_herds(6, 0);
    // Three units of nation 10 count here. The 250 expected below fits them and the 2 stored
    // muskets at 50 each; counting the unit of nation 9 as well would give 300.
    for (int i = 0; i < 3; ++i) world.unit(i == 2 ? 22 : 20, 10, 3, 3);
    world.unit(20, 9, 4, 3); // another tribe's brave
    call_report_indian_advisor(0);
    EXPECT_FALSE(texts_with("152 37 0 250 L").empty()) << ::testing::PrintToString(texts);
    // With no herds, label 45 must not be drawn at all.
    EXPECT_FALSE(shows("L45"));
    EXPECT_EQ(texts_with(" 28 12 ").size(), 2u); // the people and the level, in colour 12
    EXPECT_EQ(texts_with(" 29 0 ").size(), 4u);  // the shadows below them
    EXPECT_EQ(waits.size(), 1u);
}

TEST_F(NativesReport, ExtinctTribeWithoutContact) {
    // Tribe 1 is never met, yet it is listed because it is extinct.
    tribe_set_flags(1, TRIBE_EXTINCT);
    meet(3);
    call_report_indian_advisor(0);
    ASSERT_EQ(sprites.size(), 2u);
    // The extinct tribe comes first and gets the face of the highest alarm although its alarm is
    // 0. The tribe that was met follows 21 pixels lower.
    EXPECT_EQ(sprites[0], "sprite 117 10 25");
    EXPECT_EQ(sprites[1].rfind("sprite ", 0), 0u);
    EXPECT_NE(sprites[1].find(" 10 46"), std::string::npos);
    EXPECT_TRUE(shows("L130"));
}

// ---- church ----

TEST_F(Report, ChurchCrossesAndTheCheatNumbers) {
    nation_set_crosses(1, 12);
    nation_set_crosses_needed_field(1, 40);
    call_report_religious_advisor(1);
    const auto rows = fakes.calls_of("icon_row_draw");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "icon_row_draw 57 40 12 1 0 0 300 25 10");
    EXPECT_FALSE(shows("of 40"));
    // Sets one bit and keeps the other options; only with it does the page print the numbers.
    game_header_set_game_options(static_cast<u8>(game_header_game_options() | 0x20));
    call_report_religious_advisor(1);
    // Comparing the whole list also proves that the text is drawn once.
    EXPECT_EQ(texts_with("(12 of 40)"), (std::vector<std::string>{"10 25 15 (12 of 40)"}));
}

// ---- continental congress ----

class CongressReport : public Report {
  protected:
    i16 need = 250;
    void SetUp() override {
        Report::SetUp();
        // The handler reads need at each call. The cast through u16 keeps a negative value from
        // spreading into the high half of the result.
        fakes.take("nation_liberty_bells_needed", 1,
                   [this](const auto &) { return static_cast<u32>(static_cast<u16>(need)); });
        fakes.take("nation_has_founding_father", 2, [](const auto &) { return 0u; });
        fakes.take("nation_adjective", 1);
        fakes.take("nation_original_adjective", 1);
        fakes.take("continental_congress_show", 2);
    }
};

TEST_F(CongressReport, BellsCappedByTheNeedUnlessTheInterventionRuns) {
    nation_set_liberty_bells(0, 300);
    call_report_continental_congress(0);
    // 300 bells against a need of 250 draw as 250 of 250. With both state bits set, the second
    // call lifts the cap and shows all 300.
    EXPECT_EQ(fakes.calls_of("icon_row_draw")[0].rfind("icon_row_draw 63 250 250 ", 0), 0u);
    fakes.calls.clear();
    game_header_set_state_flags(0x03);
    call_report_continental_congress(0);
    EXPECT_EQ(fakes.calls_of("icon_row_draw")[0].rfind("icon_row_draw 63 300 300 ", 0), 0u);
}

TEST_F(CongressReport, RebelsAndToriesOfThePopulation) {
    // 33% of 10 is 3.3, cut to 3 rebels, which leaves 7 tories. A population of 0 still shows one
    // tory, as if it were 1.
    const struct {
        u8 population;
        i16 share;
        u16 rebels, tories;
    } rows[] = {{10, 33, 3, 7}, {0, 50, 0, 1}};
    for (const auto &row : rows) {
        fakes.calls.clear();
        ds_write8(STATS_COLONISTS, row.population);
        game_header_set_rebel_share(row.share);
        call_report_continental_congress(0);
        std::vector<std::string> want;
        if (row.rebels) want.push_back("icon_rows_add 124 " + std::to_string(row.rebels) + " 0");
        want.push_back("icon_rows_add 125 " + std::to_string(row.tories) + " 0");
        std::vector<std::string> got = fakes.calls_of("icon_rows_add");
        // icon_rows_add is faked, so an entry of 0 is recorded: the body always adds both.
        got.erase(std::remove_if(
                      got.begin(), got.end(),
                      [](const std::string &s) { return s.find(" 0 0") != std::string::npos; }),
                  got.end());
        EXPECT_EQ(got, want) << "population " << int(row.population);
    }
    // The calls are cleared at the start of each row, so this counts the last row alone.
    EXPECT_EQ(fakes.count("continental_congress_show"), 1u);
}

TEST_F(CongressReport, NoCongressScreenFromTheColonyScreen) {
    // With this word at 1 the page ends without the congress screen; the test above leaves the
    // word alone and sees one call.
    ds_write16(0x0346, 1);
    call_report_continental_congress(0);
    EXPECT_EQ(fakes.count("continental_congress_show"), 0u);
}

// ---- colonies ----

class ColoniesReport : public Report {
  protected:
    void SetUp() override {
        Report::SetUp();
        // The page selects and recomputes colonies as it goes; these are faked so that the fixture
        // needs no production data.
        for (const char *name : {"selected_colony_compute_native_claims", "selected_colony_update",
                                 "selected_colony_compute_production"})
            fakes.take(name, 0);
    }
    void colonies(int n) {
        // Eight colonies a row: number 8 goes to (2, 2) and number 9 to (3, 2).
        for (int i = 0; i < n; ++i) world.colony(0, 2 + i % 8, 1 + i / 8, "Town");
    }
};

TEST_F(ColoniesReport, NineColoniesOnePageEachTenTwo) {
    // The report has two parts of nine colonies a page, so ten colonies need 2 x 2 waits. Without
    // colonies each part still shows one page.
    const struct {
        int colonies;
        std::size_t waits;
    } rows[] = {{0, 2}, {9, 2}, {10, 4}};
    for (const auto &row : rows) {
        fresh();
        waits.clear();
        colonies(row.colonies);
        call_report_colony_garrisons(0);
        EXPECT_EQ(waits.size(), row.waits) << row.colonies << " colonies";
    }
}

TEST_F(ColoniesReport, ElevenScoutsStepEighteen) {
    const i16 c = world.colony(0, 4, 2, "Fort");
    (void)c;
    world.unit(6, 0, 4, 2); // a soldier (attack above 1)
    for (int i = 0; i < 11; ++i) world.unit(3, 0, 4, 2);
    // Scouts attack 1 and soldiers 2 in the fixture's type table.
    ds_write8(static_cast<u16>(unit_type_record_at(3) + UNIT_TYPE_ATTACK), 1);
    ds_write8(static_cast<u16>(unit_type_record_at(6) + UNIT_TYPE_ATTACK), 2);
    call_report_colony_garrisons(0);
    std::vector<std::string> units;
    for (const std::string &s : sprites)
        if (s.rfind("unit ", 0) == 0) units.push_back(s);
    // Twelve units stand on the tile but eleven are drawn, from x 110 to 290: ten steps of 18
    // pixels.
    ASSERT_EQ(units.size(), 11u);
    EXPECT_NE(units.front().find(" 110 20"), std::string::npos) << units.front();
    EXPECT_NE(units.back().find(" 290 20"), std::string::npos) << units.back();
}

// ---- colony goods and the economy ----

TEST_F(Report, GoodsAmountsShortenedAndColoured) {
    const i16 c = world.colony(0, 3, 2, "Port");
    colony_set_stock(static_cast<u16>(c), 0, 999);
    colony_set_stock(static_cast<u16>(c), 1, 1000);
    // From 1000 on the amount is cut to whole thousands in colour 14, so 12500 reads as 12.
    // Smaller stocks are shown in full, 999 in colour 146, 5 and 42 in colour 97.
    colony_set_stock(static_cast<u16>(c), 2, 12500);
    colony_set_stock(static_cast<u16>(c), 3, 5);
    colony_set_stock(static_cast<u16>(c), 4, 42);
    call_report_economic_colony_goods(0);
    EXPECT_TRUE(shows("89 44 146 999")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(shows("103 44 14 1 L57"));
    EXPECT_TRUE(shows("117 44 14 12 L57"));
    EXPECT_TRUE(shows("139 44 97 5"));
    EXPECT_TRUE(shows("149 44 97 42"));
    // An empty stock is still drawn, as a 0 in colour 0.
    EXPECT_TRUE(shows("209 44 0 0"));
    EXPECT_EQ(waits.size(), 1u);
}

TEST_F(Report, GoodsPagesOfSeventeen) {
    for (int n : {17, 18}) {
        fresh();
        // The division comes before the remainder, so the row is 1 + (i / 8) % 4 and stays on the
        // p tiles: colony 17 lies in row 3.
        for (int i = 0; i < n; ++i) world.colony(0, 2 + i % 8, 1 + i / 8 % 4, "T");
        call_report_economic_colony_goods(0);
        EXPECT_EQ(waits.size(), n == 17 ? 1u : 2u) << n;
    }
}

TEST_F(Report, AmountsInThousandsFrom10000) {
    // The limit applies to positive amounts: 25500 is cut to 25 thousands, while -20000 stays in
    // full. An extra of 11B4h ends the text with "$"; 0 adds nothing.
    const struct {
        i32 amount;
        u16 extra;
        const char *text;
    } rows[] = {{9999, 0, "9999"},
                {10000, 0, "10L57"},
                {25500, 0x11B4, "25L57$"},
                {-20000, 0, "-20000"},
                {123456, 0x11B4, "123L57$"}};
    for (const auto &row : rows) {
        const u16 text = 0xE000, amount = 0xE100, scratch = 0xE200;
        ds_write32(amount, static_cast<u32>(row.amount));
        // The text is not emptied between rows, yet each row expects its own amount alone, so the
        // call has to start the text afresh.
        call_report_append_amount(text, amount, scratch, row.extra);
        EXPECT_EQ(far_text(text, DATA_SEGMENT), row.text) << row.amount;
    }
}

TEST_F(Report, EconomyTradeColumns) {
    fakes.take("european_market_sell_price", 1, [](const auto &) { return 3u; });
    fakes.take("european_market_buy_price", 1, [](const auto &) { return 4u; });
    const u16 record = nation_record_offset(0);
    // The entries are 32 bits wide, so 4 x 2 reaches good 2. The page drops the minus sign and
    // shows the negative amount in colour 12.
    ds_write32(static_cast<u16>(record + NATION_GOODS_TRADED + 4 * 2), static_cast<u32>(-10000));
    ds_write32(static_cast<u16>(record + NATION_GOODS_MONEY + 4 * 2), static_cast<u32>(-25500));
    call_report_economic_advisor(0);
    EXPECT_TRUE(shows(" 12 10L57")) << ::testing::PrintToString(texts);
    EXPECT_TRUE(shows(" 12 25L57$"));
    // The 15 other goods give two zeros each, tons and money, in colour 10.
    EXPECT_EQ(texts_with(" 10 0").size(), 30u); // the other goods' tons and money
    EXPECT_EQ(texts_with(" 97 3$").size(), 16u);
    EXPECT_EQ(waits.size(), 2u); // the colony goods page follows
}

// ---- foreign affairs ----

class ForeignReport : public Report {
  protected:
    // Read by the fake at each call, so a test can turn it on between two pages.
    bool father = false;
    void SetUp() override {
        Report::SetUp();
        fakes.take("nation_has_founding_father", 2,
                   [this](const auto &) { return father ? 1u : 0u; });
        fakes.take("nation_adjective", 1, [](const auto &a) { return 500u + a[0]; });
        fakes.take("message_show_with_advisor", 2);
        // -1 matches no nation; a test that wants a removed nation sets its number.
        game_header_set_tory_nation(-1);
    }
};

TEST_F(ForeignReport, AfterIndependenceOnlyTheMessage) {
    game_header_set_state_flags(0x01);
    call_report_foreign_affairs(0);
    EXPECT_EQ(fakes.count("message_show_with_advisor"), 1u);
    // The message replaces the report: neither the picture nor a nation may be touched first.
    EXPECT_EQ(fakes.count("picture_load"), 0u);
    EXPECT_EQ(fakes.count("european_nation_select"), 0u);
}

TEST_F(ForeignReport, RemovedNationAndFigures) {
    game_header_set_tory_nation(2);
    nation_set_relation_field(0, 1, RELATION_MET | RELATION_PEACE);
    nation_set_relation_field(0, 2, RELATION_MET);
    nation_set_relation_field(0, 3, RELATION_PEACE); // not met: not listed
    // 33% of 10 colonists gives the 3 and 7 expected at labels 86 and 87.
    ds_write8(STATS_COLONISTS + 0, 10);
    nation_set_rebel_share(0, 33);
    ds_write8(STATS_UNITS_BY_TYPE + 16, 1);
    ds_write8(STATS_UNITS_BY_TYPE + 17, 2);
    call_report_foreign_affairs(3);
    EXPECT_TRUE(shows("L190"));
    EXPECT_EQ(texts_with("L190").size(), 1u);
    EXPECT_TRUE(shows("L86: 3"));
    EXPECT_TRUE(shows("L87: 7"));
    EXPECT_TRUE(shows("L102")); // peace with nation 1
    EXPECT_FALSE(shows("L99"));
    // The same world shown again: label 99 appears only with the founding father, so the texts of
    // the first page must go first.
    father = true;
    texts.clear();
    call_report_foreign_affairs(3);
    EXPECT_TRUE(shows("L99: 24"));
    // One wait from each of the two calls, since only the texts were cleared.
    EXPECT_EQ(waits.size(), 2u);
}

TEST_F(ForeignReport, RelationWordsReadOnTheParchment) {
    // "Peace" in the reports' deep green (10) and "War" in the dark red (4), right after the
    // country's name in the lines' colour; white and light red hardly stood out from the
    // parchment.
    nation_set_relation_field(0, 1, RELATION_MET | RELATION_PEACE);
    nation_set_relation_field(0, 2, RELATION_MET);
    call_report_foreign_affairs(0);
    const auto peace = texts_with(" L102");
    const auto war = texts_with(" L101");
    ASSERT_EQ(peace.size(), 1u) << ::testing::PrintToString(texts);
    ASSERT_EQ(war.size(), 1u);
    EXPECT_NE(peace.front().find(" 10 L102"), std::string::npos) << peace.front();
    EXPECT_NE(war.front().find(" 4 L101"), std::string::npos) << war.front();
}

TEST_F(ForeignReport, BrokenAwayShowsFreeAndNoRebels) {
    nation_set_flags(1, 0x04);
    call_report_foreign_affairs(0);
    EXPECT_TRUE(shows("L191 L501: "));
    // Label 86 appears for three of the four nations; the one that broke away has no such line.
    EXPECT_EQ(texts_with("L86").size(), 3u);
}

// ---- labour ----

class LabourReport : public Report {
  protected:
    void SetUp() override {
        Report::SetUp();
        fakes.take("mouse_in_rectangle", 4, [](const auto &a) {
            const i16 mx = static_cast<i16>(ds_read16(0x07E8)),
                      my = static_cast<i16>(ds_read16(0x07EA));
            // The left and top edges belong to the rectangle, the right and bottom ones do not.
            // Both mouse words are read as signed.
            return mx >= a[0] && mx < a[0] + a[2] && my >= a[1] && my < a[1] + a[3] ? 1u : 0u;
        });
    }
    // Only moves the pointer. The click itself is a 0 in answers, while 1 is a key.
    static void click(u16 x, u16 y) {
        ds_write16(0x07E8, x);
        ds_write16(0x07EA, y);
    }
};

TEST_F(LabourReport, ClickOpensTheDetailAndTheGridAgain) {
    const i16 c = world.colony(0, 3, 2, "Farm");
    world.colonist(c, 0, 28);
    world.colonist(c, 0, 19);
    const i16 u = world.unit(0, 0, 5, 3);
    unit_set_specialty(static_cast<u16>(u), 28);
    // Cells: 0-7, 8-16, then 17, 20-22, 24-28 in the third column; 28 (shown as 19) is its
    // ninth, at (212, 169).
    answers = {0, 1, 1};
    click(222, 174);
    call_report_labor_advisor(0);
    EXPECT_EQ(waits.size(), 3u); // grid, detail, grid
    // The cell counts both colonists and the unit, as specialty 19 is included there. It is found
    // twice because the grid is drawn twice.
    EXPECT_EQ(texts_with("251 178 97 3").size(), 2u) << ::testing::PrintToString(texts);
    // The detail seeks specialty 28 only: the colony's one and the unit in America.
    EXPECT_TRUE(shows("255 25 146 0"));
    EXPECT_TRUE(shows("255 33 146 1"));
    EXPECT_TRUE(shows("255 41 146 1"));
    EXPECT_TRUE(shows("2 65 97 Farm: 1"));
}

TEST_F(LabourReport, KeyOrOkOrNoCellEndsTheReport) {
    // In turn: a key while the pointer is on a valid cell, a click inside the OK button at 286 to
    // 315, and a click beyond the cells.
    const struct { u16 answer, x, y; } rows[] = {{1, 222, 174}, {0, 290, 190}, {0, 315, 20}};
    for (const auto &row : rows) {
        waits.clear();
        // The second answer is used only if the report goes on, which would show as a second wait.
        answers = {row.answer, 1};
        click(row.x, row.y);
        call_report_labor_advisor(0);
        EXPECT_EQ(waits.size(), 1u) << row.x << "," << row.y;
    }
}

TEST_F(LabourReport, DamagedSpecialtyIsNotCounted) {
    // Marks the 256 bytes from the stack top upwards, so a counter written past the page's own
    // table shows up as a changed byte.
    for (u16 at = STACK_TOP; at < STACK_TOP + 0x100; ++at) ds_write8(at, 0xA5);
    // 29 is the first value past the last specialty, 28; 80h is negative when read as a signed
    // byte.
    for (u8 s : {127, 0x80, 29}) {
        const i16 u = world.unit(0, 0, 5, 3);
        unit_set_specialty(static_cast<u16>(u), s);
    }
    call_report_labor_advisor(0);
    for (u16 at = STACK_TOP; at < STACK_TOP + 0x100; ++at)
        ASSERT_EQ(ds_read8(at), 0xA5) << "at " << at;
    // Every number in colour 97 must end in 0, so none of the three units was counted in some
    // other cell.
    for (const std::string &t : texts_with(" 97 ")) EXPECT_EQ(t.back(), '0') << t;
}

// ---- naval ----

TEST_F(Report, NavalPagesOfSeven) {
    // Seven ships fill a page and the eighth opens a second; with no ships one empty page is still
    // shown.
    for (int n : {0, 7, 8}) {
        fresh();
        for (int i = 0; i < n; ++i) world.unit(14, 0, 1, 1 + i % 4);
        call_report_naval_advisor(0);
        EXPECT_EQ(waits.size(), n == 8 ? 2u : 1u) << n;
    }
}

TEST_F(Report, NavalHoldsAndPlacesOffTheMap) {
    fakes.take("text_append_tile_location", 5, [](const auto &a) {
        // Puts the tile's coordinates into the text, so a place on the map can be told from the
        // off-map destinations.
        const std::string s = "at " + std::to_string(a[1]) + "," + std::to_string(a[2]);
        mem_write_block(DATA_SEGMENT, a[0], s.c_str(), static_cast<u32>(s.size() + 1));
        return 0u;
    });
    const i16 ship = world.unit(15, 1, 1, 1);
    world.cargo(ship, 6, 100);
    world.cargo(ship, 6, 40);
    // Each value serves as both x and y. 229 and 233 read as the nation's own country, 241 and 245
    // as a label, and 237 leaves the text empty.
    const struct {
        u8 x;
        const char *going; // "" nothing
    } places[] = {{236 + 1, ""},
                  {240 + 1, "L"},
                  {244 + 1, "L"},
                  {228 + 1, "Country 1"},
                  {232 + 1, "Country 1"}};
    for (const auto &p : places) {
        const i16 u = world.unit(14, 1, 1, 1);
        unit_set_x(static_cast<u16>(u), p.x);
        unit_set_y(static_cast<u16>(u), p.x);
    }
    // A colonist off the map is not asked about water (and not listed).
    const i16 off = world.unit(0, 1, 1, 1);
    unit_set_x(static_cast<u16>(off), 229);
    unit_set_y(static_cast<u16>(off), 229);
    // A colonist on a sea tile is listed, 86 pixels to the right.
    world.unit(0, 1, 1, 4);
    call_report_naval_advisor(1);
    EXPECT_EQ(waits.size(), 1u);
    // The two holds appear side by side, 12 pixels apart, and the amounts 100 and 40 of the same
    // good give different sprites.
    EXPECT_NE(std::find(sprites.begin(), sprites.end(), "sprite 29 88 45"), sprites.end())
        << ::testing::PrintToString(sprites);
    EXPECT_NE(std::find(sprites.begin(), sprites.end(), "sprite 45 100 45"), sprites.end());
    std::vector<std::string> going;
    for (const std::string &t : texts)
        if (t.rfind("280 ", 0) == 0 && t.rfind("280 27 ", 0) != 0)
            going.push_back(t.substr(t.find(" 97 ") + 4));
    // The texts at x 280, without the one at y 27, leave one for each ship placed off the map, in
    // the order of creation.
    ASSERT_EQ(going.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(going[0], "");
    EXPECT_EQ(going[1].rfind("L", 0), 0u);
    EXPECT_EQ(going[2].rfind("L", 0), 0u);
    EXPECT_EQ(going[3], "Country 1");
    EXPECT_EQ(going[4], "Country 1");
    std::vector<std::string> units;
    for (const std::string &s : sprites)
        if (s.rfind("unit ", 0) == 0) units.push_back(s);
    // The ship with cargo, the five off the map and the colonist at sea make seven, exactly one
    // page; the colonist off the map is missing.
    ASSERT_EQ(units.size(), 7u);
    EXPECT_EQ(units.back(), "unit " + std::to_string(game_header_unit_count() - 1) + " 88 162");
}

} // namespace
