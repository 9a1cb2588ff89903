// The European powers: records, the market, immigration, the king and a power's turn, on a
// fixture world with the goods table of the built-in NAMES.TXT.
#include "call_recorder.h"
#include "game_header.h"
#include "glue_immigration.h"
#include "glue_king.h"
#include "glue_king_audience.h"
#include "glue_market.h"
#include "glue_nation.h"
#include "glue_nation_turn.h"
#include "immigration.h"
#include "king.h"
#include "king_audience.h"
#include "market.h"
#include "message.h"
#include "names.h"
#include "nation.h"
#include "nation_turn.h"
#include "numbered_strings.h"
#include "text_box_double.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace kestu_test;

namespace {

// The CARGO rows: lowest and highest start, floor, ceiling, spread, R, F, drift, shift.
constexpr i8 CARGO[16][9] = {
    {1, 3, 1, 6, 7, 3, 2, -1, 0},     {4, 7, 3, 7, 1, 4, 6, -8, 1},
    {3, 5, 2, 5, 1, 4, 8, -10, 1},    {2, 5, 2, 5, 1, 4, 6, -11, 1},
    {4, 6, 2, 6, 1, 4, 20, -13, 1},   {2, 2, 2, 2, 4, 3, 2, 0, 0},
    {3, 6, 2, 6, 2, 2, 4, -7, 0},     {20, 20, 2, 20, 0, 8, 1, -8, 2},
    {2, 3, 2, 11, 0, 3, 2, -3, 0},    {11, 13, 1, 20, 0, 4, 4, -12, 1},
    {11, 13, 1, 20, 0, 4, 4, -11, 1}, {11, 13, 1, 20, 0, 4, 4, -13, 1},
    {11, 13, 1, 20, 0, 4, 4, -11, 1}, {2, 3, 2, 12, 0, 2, 3, 4, 0},
    {2, 2, 2, 9, 0, 2, 2, 5, 0},      {3, 3, 2, 20, 0, 2, 2, 6, 0},
};
// Row numbers in CARGO. Rum to Coats, 9 to 12, are the four manufactured goods; they are
// consecutive, so the tests pick them with a range check.
constexpr u16 SUGAR = 1, RUM = 9, COATS = 12, MUSKETS = 15;

// Fixture for the powers' code on an emptied world. Functions of other modules are replaced by
// name through fakes, and message boxes are answered and recorded through boxes, so a test can
// check both which calls were made and what the player was told.
class Powers : public WorldTest {
  protected:
    // A test queues an answer before the call that opens the box, then reads the section name,
    // numbers and strings from calls.
    recording_text_boxes boxes;
    // take replaces a function by name, with the number of its argument words and an optional
    // body. Calls are recorded as text, the name followed by its arguments in decimal, as in
    // "unit_load_cargo 3 1 100".
    call_recorder fakes;

    void SetUp() override {
        WorldTest::SetUp();
        world.reset(0);
        for (u16 g = 0; g < 16; ++g)
            for (u16 c = 0; c < 9; ++c)
                ds_write8(static_cast<u16>(GOODS_MARKET_TABLE + 9 * g + c),
                          static_cast<u8>(CARGO[g][c]));
        // Equal totals make the prices easy to work out: a manufactured good's target is 3 x the
        // sum of the four totals over its own, 3 x 2400 / 600 = 12.
        for (u16 g = 0; g < 16; ++g) game_header_set_market_base_volume(g, 600);
        fakes.take("random_reseed", 0);
        for (const char *name : {"sound_command", "music_set_next_mood", "music_change_mood",
                                 "music_event_mood", "music_play_track"})
            fakes.take(name, 1);
        // The lists of GAME.TXT come from the text files, which this lean machine does not
        // open: each line reads "Line".
        fakes.take("text_file_read_section_line", 3, [](const std::vector<u16> &) -> u32 {
            // Five bytes: the four letters and the terminating zero.
            for (u16 i = 0; i < 5; ++i)
                ds_write8(static_cast<u16>(KING_LINE_BUFFER + i), "Line"[i]);
            return 0;
        });
    }
    // The market functions take no power argument and work on the selected power, so a test
    // selects one before it calls them.
    void select(u16 n) { call_european_nation_select(static_cast<i16>(n)); }
};

// ---- the market ----

TEST_F(Powers, ASaleMovesTheVolumesByShiftAndBiasAndPowerThreeByTwoThirds) {
    // At difficulty 2 the volume bias is 0, which leaves just the shift: Sugar's shift of 1 turns
    // 100 into 200, and two thirds of that for power 3 is 133.
    game_header_set_difficulty(2);
    select(0);
    nation_set_tax_rate(0, 10);
    nation_set_price(0, SUGAR, 5);
    const i32 net = call_european_market_record_sale(SUGAR, 100);
    for (u16 p = 0; p < 3; ++p) EXPECT_EQ(nation_volume(p, SUGAR), 200) << "power " << p;
    EXPECT_EQ(nation_volume(3, SUGAR), 133);
    EXPECT_EQ(net, 360); // 100 x 4, less 10 percent
    EXPECT_EQ(nation_goods_traded(0, SUGAR), 100);
    EXPECT_EQ(nation_goods_traded_total(0, SUGAR), 100);
    // The money booked for the good is the net amount after tax, the same 360 that the call
    // returns.
    EXPECT_EQ(nation_goods_money(0, SUGAR), 360);
}

TEST_F(Powers, TheVolumeBiasFollowsTheDifficultyForAHumanOnly) {
    struct row {
        u8 difficulty;
        u16 power;
        i16 expected;
    };
    // For the human the bias runs from -32 to +32 per 100 between difficulty 0 and 4. Power 1 is a
    // computer here and gets -32 at difficulty 4, what a human gets at difficulty 0.
    for (const row r : {row{0, 0, -32}, row{2, 0, 0}, row{4, 0, 32}, row{4, 1, -32}}) {
        game_header_set_difficulty(r.difficulty);
        select(r.power);
        EXPECT_EQ(european_market_volume_bias(100), r.expected)
            << "difficulty " << int(r.difficulty) << " power " << r.power;
    }
}

TEST_F(Powers, AResetSetsOnlyTheManufacturedPricesFromTheTotals) {
    for (u16 n = 0; n < 4; ++n)
        for (u16 g = 0; g < 16; ++g) nation_set_price(n, g, 5);
    select(1);
    // The first argument 1 asks for a reset, and -1 in place of a good means all of them. With
    // equal totals the four manufactured goods land on 12, while the others keep the 5 set above.
    EXPECT_EQ(call_european_market_adjust_prices(1, -1), 0);
    for (u16 g = 0; g < 16; ++g)
        EXPECT_EQ(nation_price(1, g), g >= RUM && g <= COATS ? 12 : 5) << "good " << g;
    // The sell prices are bytes, sixteen for each power, so this is power 1's Sugar.
    EXPECT_EQ(ds_read8(MARKET_SELL_PRICES + 16 + SUGAR), 0); // the sell prices stay
    EXPECT_EQ(game_header_market_base_volume(RUM), 600);
}

// The totals of the four powers and the four manufactured goods' sum are 32-bit sums that wrap,
// as the game's arithmetic does (a damaged or long-played save may hold any totals); the sums
// overflowed a signed word before, which the sanitized build stops on. Reset prices show them:
// each is 3 x the sum of the four totals over the good's total, held within 1 and 20.
TEST_F(Powers, LargeTradedTotalsWrapAsThirtyTwoBitSums) {
    struct row {
        const char *what;
        u16 good;
        i32 traded[4]; // each power's traded total of the good
        i8 prices[4];  // Rum, Cigars, Cloth, Coats
    };
    // In the second row Rum's total is 200000h + 600 and the sum is 1800 more, so Rum's price is
    // 3, while the others divide the same sum by 600 and stop at 20. In the third row the four
    // traded totals add up to 2^32, which wraps to 0 and leaves the base of 600. In the last row 3
    // x 30000000h is 90000000h, negative as a signed word, so the prices end at 1.
    const row rows[] = {
        {"no trade", RUM, {0, 0, 0, 0}, {12, 12, 12, 12}},
        {"large, no overflow", RUM, {0x100000, 0x100000, 0, 0}, {3, 20, 20, 20}},
        {"four powers wrap to the base",
         RUM,
         {0x40000000, 0x40000000, 0x40000000, 0x40000000},
         {12, 12, 12, 12}},
        {"one power past the top", RUM, {0x7FFFFFF0, 0, 0, 0}, {3, 1, 1, 1}},
        {"three times the sum wraps", COATS, {0x30000000, 0, 0, 0}, {1, 1, 1, 1}},
    };
    for (const row &r : rows) {
        // Every total is written for each row, zero for the other goods, so nothing carries over
        // from the row before.
        for (u16 n = 0; n < 4; ++n)
            for (u16 g = 0; g < 16; ++g)
                nation_set_goods_traded_total(n, g, g == r.good ? r.traded[n] : 0);
        select(1);
        call_european_market_adjust_prices(1, -1);
        for (u16 g = RUM; g <= COATS; ++g)
            EXPECT_EQ(nation_price(1, g), r.prices[g - RUM]) << r.what << ", good " << g;
    }
}

TEST_F(Powers, APriceAboveTheTargetGetsTheTargetsPullOnTopOfTheDrift) {
    select(1);
    // The target is 12, so this price is one above it.
    nation_set_price(1, RUM, 13);
    call_european_market_adjust_prices(0, -1);
    // The pull adds 400 and Rum's drift takes 12 off. The 388 that remain are short of the 400
    // that would bring the price down, so it is still 13 after the pass.
    EXPECT_EQ(nation_volume(1, RUM), 400 - 12);
    EXPECT_EQ(nation_price(1, RUM), 13);
    // The sell price is one below the power's price, 13 - 1, as in the sale of Sugar at 4 when its
    // price was 5.
    EXPECT_EQ(ds_read8(MARKET_SELL_PRICES + 16 + RUM), 12);
    // Power 0's passes wear the totals down by 1/128.
    for (u16 g = RUM; g <= COATS; ++g) nation_set_price(0, g, 12);
    select(0);
    call_european_market_adjust_prices(0, -1);
    // 600 / 128 is 4 in whole numbers. The pass for power 1 above left the totals alone.
    EXPECT_EQ(game_header_market_base_volume(RUM), 600 - 4);
}

TEST_F(Powers, ThresholdsUseUpTheVolumeEvenAtFloorAndCeiling) {
    game_header_set_difficulty(2);
    // One answer is enough although two passes follow: the first changes no price and opens no
    // box.
    boxes.answer(0);
    select(0);
    // The target is 10, so a price below it gets -5: -397 - 5 - 8 (the drift) reaches -400
    // and gives back 400; the drift is taken back after a pass for one good.
    nation_set_price(0, SUGAR, 7); // the ceiling
    nation_set_volume(0, SUGAR, -397);
    // With the price already at the ceiling the pass reports no change, yet the 400 are used up:
    // -397 - 5 - 8 + 400 = -10, and taking the drift of 8 back gives -2.
    EXPECT_EQ(call_european_market_adjust_prices(0, SUGAR), 0);
    EXPECT_EQ(nation_price(0, SUGAR), 7);
    EXPECT_EQ(nation_volume(0, SUGAR), -2);
    nation_set_price(0, SUGAR, 5);
    nation_set_volume(0, SUGAR, -397);
    // The same volumes with room above the price: now it rises by one, the result is 1 and the
    // human player gets a box.
    EXPECT_EQ(call_european_market_adjust_prices(0, SUGAR), 1);
    EXPECT_EQ(nation_price(0, SUGAR), 6);
    EXPECT_EQ(nation_volume(0, SUGAR), -2);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "PRICEUP");
    EXPECT_EQ(boxes.calls[0].numbers[0], 5);
}

TEST_F(Powers, AComputersMusketsStayCheapAtDifficultyFour) {
    game_header_set_difficulty(4);
    select(2);
    nation_set_price(2, MUSKETS, 15);
    // A volume this far below zero pushes the price up. The result is still 3, well under the
    // table's ceiling of 20, so the limit comes from the power being a computer at this
    // difficulty.
    nation_set_volume(2, MUSKETS, -3000);
    call_european_market_adjust_prices(0, -1);
    EXPECT_EQ(nation_price(2, MUSKETS), 3);
}

TEST_F(Powers, BuyingTakesAtMostAHundredAndSellingPutsTheRestBack) {
    game_header_set_difficulty(2);
    fakes.take("unit_load_cargo", 3);
    // Stands in for emptying a hold: the amount, 60, goes into a word of the data segment and the
    // good is the return value.
    fakes.take("unit_unload_hold", 2, [](const std::vector<u16> &) -> u32 {
        ds_write16(0x8DC4, 60);
        return SUGAR;
    });
    select(0);
    nation_set_gold_field(0, 5000);
    nation_set_price(0, SUGAR, 5);
    // Of the 150 asked for, 100 are bought. Each costs 6, the price of 5 plus Sugar's spread of 1,
    // so 600 leave the treasury.
    EXPECT_EQ(call_european_market_buy(3, SUGAR, 150), 600);
    EXPECT_EQ(nation_gold_field(0), 4400);
    EXPECT_EQ(fakes.calls_of("unit_load_cargo"),
              (std::vector<std::string>{"unit_load_cargo 3 1 100"}));
    // The hold gives 60 and 40 are sold at 4 each, 160 in all with no tax; the other 20 have to be
    // loaded again or they would be lost.
    EXPECT_EQ(call_european_market_sell(3, 0, 40), 160);
    EXPECT_EQ(fakes.calls_of("unit_load_cargo").back(), "unit_load_cargo 3 1 20");
    // Purchases count as negative trade: -100 + 40 = -60.
    EXPECT_EQ(nation_goods_traded(0, SUGAR), -60);
}

// ---- the records ----

TEST_F(Powers, GoldIsHeldWithinItsRange) {
    nation_set_gold_field(1, 100);
    // Taking more than there is stops at 0 instead of going negative, and a large gain stops at
    // 999999. Each call returns the new amount.
    EXPECT_EQ(call_nation_add_gold(1, -500), 0);
    EXPECT_EQ(call_nation_add_gold(1, 1500000), 999999);
    EXPECT_EQ(call_nation_spend_gold(1, 999), 999000);
    EXPECT_EQ(nation_gold_field(1), 999000);
}

TEST_F(Powers, FoundingFathersAndRelations) {
    call_nation_set_founding_father(2, 20, 1);
    EXPECT_NE(call_nation_has_founding_father(2, 20), 0);
    EXPECT_EQ(call_nation_lacks_founding_father(2, 20), 0);
    EXPECT_EQ(call_nation_lacks_founding_father(2, 19), 1);
    // Number -1 stands for no founding father at all and counts as present for all twelve nations,
    // the tribes among them.
    for (i16 n = 0; n < 12; ++n) EXPECT_EQ(call_nation_has_founding_father(n, -1), 1);
    // Nation 5 is a tribe and has no founding fathers, whatever the number asked for.
    EXPECT_EQ(call_nation_has_founding_father(5, 20), 0);
    call_nation_set_founding_father(2, 20, 0);
    EXPECT_EQ(call_nation_has_founding_father(2, 20), 0);

    // The two directions are stored apart and start out different, so the checks below can tell
    // which one a call returns.
    call_nation_set_relation(0, 6, 0x20);
    call_nation_set_relation(6, 0, 0x01);
    // The flag is set in both directions, and the result is the first nation's view: 20h with 40h
    // is 60h, while the other side becomes 41h.
    EXPECT_EQ(call_nations_add_relation_flags(0, 6, 0x40), 0x60);
    EXPECT_EQ(call_nation_relation(6, 0), 0x41);
    // Nations 4 and up are the tribes, so nation 6 is tribe 2 and its relation lives in the
    // tribe's record.
    EXPECT_EQ(tribe_relation(2, 0), 0x41);
    EXPECT_EQ(call_nations_remove_relation_flags(6, 0, 0x40), 0x01);
    EXPECT_EQ(call_nation_relation(0, 6), 0x20);
    EXPECT_TRUE(boxes.calls.empty()); // both directions agree: no warning
}

TEST_F(Powers, TheIndependenceSwapsOnlyThePlayersAndTheToryNames) {
    // Each nation gets a distinct word, 10 to 13, and the rebel and tory names 50 to 52, so a
    // result shows which table it came from.
    for (u16 n = 0; n < 4; ++n) ds_write16(static_cast<u16>(NAMES_NATIONALITY + 2 * n), 10 + n);
    ds_write16(NATION_REBEL_ADJECTIVE, 50);
    ds_write16(NATION_TORY_ADJECTIVE, 51);
    ds_write16(NATION_REBEL_PEOPLE, 52);
    game_header_set_human_nation(1);
    game_header_set_tory_nation(2);
    // Before independence the human and tory nation numbers must have no effect on the names,
    // though both are already set.
    for (i16 n = 0; n < 4; ++n)
        EXPECT_EQ(call_nation_adjective(n), call_nation_original_adjective(n)) << n;
    // Bit 0 of the state flags marks the independence. From here nation 1 takes the rebel words
    // and nation 2 the tory adjective, while nation 0 and the original adjectives stay as they
    // were.
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | 1));
    EXPECT_EQ(call_nation_adjective(0), 10);
    EXPECT_EQ(call_nation_adjective(1), 50);
    EXPECT_EQ(call_nation_adjective(2), 51);
    EXPECT_EQ(call_nation_people_name(1), 52);
    EXPECT_EQ(call_nation_original_adjective(1), 11);
}

TEST_F(Powers, ANewGameAtDifficultyZero) {
    struct row {
        u16 human;
        u8 first;
    };
    // Two human powers are tried because power 2 gets 24 as its first waiting colonist whether or
    // not a human plays it, while power 0 gets 13.
    for (const row r : {row{0, 13}, row{2, 24}}) {
        world.reset(r.human);
        for (u16 g = 0; g < 16; ++g)
            for (u16 c = 0; c < 9; ++c)
                ds_write8(static_cast<u16>(GOODS_MARKET_TABLE + 9 * g + c),
                          static_cast<u8>(CARGO[g][c]));
        game_header_set_difficulty(0);
        call_european_nations_init();
        EXPECT_EQ(nation_gold_field(r.human), 1000);
        // 3 minus the human power is power 3 or power 1, a computer in both rounds.
        EXPECT_EQ(nation_gold_field(static_cast<u16>(3 - r.human)), 0);
        EXPECT_EQ(nation_waiting_colonist(r.human, 0), r.first);
        EXPECT_EQ(nation_waiting_colonist(r.human, 1), 0);
        EXPECT_EQ(nation_waiting_colonist(r.human, 2), 22);
        EXPECT_EQ(nation_waiting_colonist(2, 0), 24);
        EXPECT_EQ(nation_father_being_chosen(1), -1);
        for (u16 g = 0; g < 16; ++g) {
            // The lower bound is the lowest start, column 0, except for the manufactured goods.
            // Their prices follow the traded totals rather than the start range, so just the floor
            // in column 2 holds for them. All four powers begin with the same prices.
            EXPECT_GE(nation_price(0, g), CARGO[g][g >= RUM && g <= COATS ? 2 : 0]) << g;
            for (u16 n = 1; n < 4; ++n) EXPECT_EQ(nation_price(n, g), nation_price(0, g)) << g;
        }
    }
}

// ---- immigration ----

i16 units_on_docks(world_builder &world, u16 n, int count) {
    // Stays -1 when count is 0; otherwise the last unit's index is returned. Power n's place in
    // Europe is the off-map square (n - 20, n - 20), for example (-19, -19) for power 1.
    i16 u = -1;
    for (int i = 0; i < count; ++i)
        u = world.unit(0, static_cast<u8>(n), static_cast<i16>(n - 20), static_cast<i16>(n - 20));
    return u;
}

TEST_F(Powers, CrossesNeeded) {
    struct row {
        u16 power;
        u16 human;
        u8 difficulty;
        i16 expected;
    };
    // Two units wait on the docks in each row. At the same difficulty the human power 1 needs 12
    // crosses and the human power 0 needs 8; power 2 is a computer.
    for (const row r : {row{1, 1, 2, 12}, row{0, 0, 2, 8}, row{2, 0, 4, 6}}) {
        world.reset(r.human);
        game_header_set_difficulty(r.difficulty);
        units_on_docks(world, r.power, 2);
        select(r.power);
        // The second argument is the data segment address that receives the crosses gained in the
        // turn. The return value is the need itself.
        EXPECT_EQ(call_nation_crosses_needed(static_cast<i16>(r.power), 0xE000), r.expected)
            << "power " << r.power;
        EXPECT_EQ(ds_read16(0xE000), 2);
    }
    // Once the first immigrant came, two waiting on the docks take 4.
    world.reset(1);
    units_on_docks(world, 1, 2);
    // Flag 40h records that the first immigrant has come. From then on the same two waiting units
    // lower the turn's gain, so the word has to be read as signed.
    nation_set_flags(1, 0x40);
    select(1);
    call_nation_crosses_needed(1, 0xE000);
    EXPECT_EQ(static_cast<i16>(ds_read16(0xE000)), -4);
}

TEST_F(Powers, EqualCrossesBringNobodyAndOneMoreBringsAnImmigrant) {
    world.reset(1);
    game_header_set_difficulty(2);
    // The double adds a real unit on power 1's docks, so the code after the call has a valid index
    // to work with.
    fakes.take("europe_create_unit", 1, [this](const std::vector<u16> &) -> u32 {
        return static_cast<u32>(world.unit(0, 1, -19, -19));
    });
    // Returning the lower bound makes the choice among the three waiting colonists fall on slot 0,
    // the one set to 25 below.
    fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() & ~0x80));
    nation_set_waiting_colonist(1, 0, 25);
    select(1);
    nation_set_crosses(1, 6); // + 2 gained = 8, the need
    call_nation_europe_turn(1);
    EXPECT_EQ(fakes.count("europe_create_unit"), 0u);
    EXPECT_EQ(nation_crosses(1), 8);
    // A box is expected in the second turn and not in the first: 8 + 2 = 10 is over the need,
    // while the 8 before was just equal to it.
    boxes.answer(0);
    call_nation_europe_turn(1);
    EXPECT_EQ(fakes.calls_of("europe_create_unit"),
              (std::vector<std::string>{"europe_create_unit 25"}));
    EXPECT_EQ(nation_crosses(1), 0);
    EXPECT_EQ(boxes.calls.at(0).section, "UNREST");
    // Flag 40h is set for all four powers, not just for the one whose immigrant came.
    for (u16 n = 0; n < 4; ++n) EXPECT_NE(nation_flags(n) & 0x40, 0) << n;
}

TEST_F(Powers, AFullUnitTableKeepsTheImmigrantWaiting) {
    world.reset(1);
    // FFFFh, -1 as a signed word, is the answer when no unit could be made.
    fakes.take("europe_create_unit", 1, [](const std::vector<u16> &) -> u32 { return 0xFFFF; });
    fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
    select(1);
    // Far above the need, so the turn does try to bring an immigrant and the call count below is
    // 1.
    nation_set_crosses(1, 100);
    const u8 waiting = nation_waiting_colonist(1, 0);
    call_nation_europe_turn(1);
    EXPECT_EQ(fakes.count("europe_create_unit"), 1u);
    // The 100 crosses and the turn's 2 are kept, so the same colonist can be tried again in a
    // later turn. The first-immigrant flag stays clear as well.
    EXPECT_EQ(nation_crosses(1), 102);
    EXPECT_EQ(nation_waiting_colonist(1, 0), waiting);
    EXPECT_EQ(nation_flags(1) & 0x40, 0);
}

// The replacement of the immigrant's slot is drawn before his unit is made, as the game draws
// them (a veteran's unit draws its own type); it takes the slot only when the unit was made, and
// with a full unit table the slot, the crosses and the draw state stay as they were.
TEST_F(Powers, TheReplacementIsDrawnBeforeTheImmigrantsUnitIsMade) {
    for (const bool room : {true, false}) {
        world.reset(0); // power 1 is a computer: no box
        fakes.calls.clear();
        fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
        // The double changes the draw state to 55h as a real draw would, so that a failed arrival
        // shows whether the old 21h was put back.
        fakes.take("europe_random_immigrant", 1, [](const std::vector<u16> &) -> u32 {
            nation_set_immigrant_state(1, 0x55);
            return 7;
        });
        fakes.take("europe_create_unit", 1, [this, room](const std::vector<u16> &) -> u32 {
            return room ? static_cast<u32>(world.unit(0, 1, -19, -19)) : 0xFFFFu;
        });
        game_header_set_turn(8);
        nation_set_waiting_colonist(1, 0, 21);
        nation_set_immigrant_state(1, 0x21);
        select(1);
        nation_set_crosses(1, 100);
        call_nation_europe_turn(1);
        std::vector<std::string> order;
        // A power's turn in Europe may draw other random numbers. The prefix test keeps just the
        // choice of the slot, 0 to 2, and the calls to Europe's own functions.
        for (const std::string &c : fakes.calls)
            if (c.rfind("random_between 0 2", 0) == 0 || c.rfind("europe_", 0) == 0)
                order.push_back(c);
        // Has to be an assertion that stops the test: the iterators below reach three entries into
        // the list.
        ASSERT_GE(order.size(), 3u) << room;
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 3),
                  (std::vector<std::string>{"random_between 0 2", "europe_random_immigrant 1",
                                            "europe_create_unit 21"}))
            << room;
        // With room for the unit the slot takes the replacement 7 and the crosses are spent;
        // without it 21, 102 and 21h must all be as before.
        EXPECT_EQ(nation_waiting_colonist(1, 0), room ? 7 : 21) << room;
        EXPECT_EQ(nation_crosses(1), room ? 0 : 102) << room;
        EXPECT_EQ(nation_immigrant_state(1), room ? 0x55 : 0x21) << room;
    }
}

TEST_F(Powers, RecruitPrices) {
    struct row {
        i16 crosses;
        i16 needed;
        u32 price;
    };
    fakes.take("message_load", 0, nullptr, {"ax", "bx", "dx"}); // the box cannot be loaded
    // The first row has a need of 0, which the price calculation must accept. With the full 40 of
    // 40 crosses collected the price is down from 140 to 101.
    for (const row r : {row{0, 0, 140}, row{40, 40, 101}}) {
        game_header_set_difficulty(0);
        select(0);
        nation_set_crosses(0, r.crosses);
        nation_set_crosses_needed_field(0, r.needed);
        call_europe_recruit(0, 0);
        // The box could not be loaded, so these words show what is written before the box is
        // tried, the price among them.
        EXPECT_EQ(ds_read32(0x9CB0), r.price) << r.crosses;
        EXPECT_EQ(ds_read16(0x1F5E), 0xFFFF);
    }
}

// A waiting colonist with a specialty byte past the job table (29-255: a leftover of an older
// saved game, any byte in a damaged one) is named in the recruits' box, and in the box of an
// immigrant who came, by the free colonist's row as 28 is, and the help key on him shows the
// free colonist's page; his own byte still makes his unit.
TEST_F(Powers, AWaitingSpecialtyPastTheJobTableIsNamedAsTheFreeColonist) {
    constexpr u16 STRINGS = 0x6000, COUNT = 200;
    const auto strings = [] {
        // String n of this table reads "X" followed by its number, and the names of the jobs start
        // at string 150, so a name in a box gives away its row: row 19 is "X169".
        numbered_strings_write(STRINGS, COUNT);
        numbered_job_names_write(JOB_EXPERTS_NAME, 150);
    };
    for (const int s : {0, 19, 27, 28, 29, 34, 68, 104, 200, 240, 255}) {
        const std::string name = "specialty " + std::to_string(s);
        // Row 19 is the free colonist's. A byte inside the table names its own row, and anything
        // from 28 up falls back to 19.
        const u16 row = s < static_cast<int>(JOBS) ? static_cast<u16>(s) : 19;
        const std::string expected = "X" + std::to_string(150 + row);
        // The recruits' box, then its help key on the first: the page, and the box again.
        world.reset(0);
        // The names have to be written again after world.reset, here and before the second half.
        strings();
        fakes.calls.clear();
        select(0);
        nation_set_waiting_colonist(0, 0, static_cast<u8>(s));
        // A nonzero far pointer stands for a box that was loaded; RecruitPrices uses the failing
        // case.
        fakes.take("message_load", 0, [](const auto &) -> u32 { return 0x5000'0000; },
                   {"ax", "bx", "dx"});
        std::vector<std::string> elements;
        fakes.take("message_add_element", 5, [&](const std::vector<u16> &a) -> u32 {
            char text[80];
            mem_read_string(a[3], a[2], text, sizeof text);
            // The last argument is the element's number. Just the first colonist's line is
            // collected, and its text is read through the segment and offset in arguments 3 and 2.
            if (a[4] == 1) elements.push_back(text);
            return 0;
        });
        fakes.take("message_element_set_disabled", 4);
        int runs = 0;
        // The first run acts as a press of the help key, with the request word set and the first
        // element chosen. The second returns 0 and so ends the loop that shows the box again.
        fakes.take("message_run", 2, [&](const std::vector<u16> &) -> u32 {
            if (runs++ > 0) return 0; // then closed
            ds_write16(MESSAGE_HELP_REQUESTED, 1);
            return 1;
        });
        fakes.take("memory_free", 2);
        fakes.take("pedia_show_job", 1);
        fakes.take("europe_screen_reload", 0);
        call_europe_recruit(0, 0);
        // The name is there twice because the box is built again after the help page, and the
        // fallback must hold both times.
        EXPECT_EQ(elements, (std::vector<std::string>{expected, expected})) << name;
        EXPECT_EQ(fakes.calls_of("pedia_show_job"),
                  (std::vector<std::string>{"pedia_show_job " + std::to_string(row)}))
            << name;
        // The immigrant whom the crosses bring.
        world.reset(0);
        strings();
        fakes.take("europe_create_unit", 1, [this](const std::vector<u16> &) -> u32 {
            return static_cast<u32>(world.unit(0, 0, -20, -20));
        });
        fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
        fakes.calls.clear();
        nation_set_waiting_colonist(0, 0, static_cast<u8>(s));
        select(0);
        // Well over the need, so this turn brings the colonist from slot 0.
        nation_set_crosses(0, 100);
        boxes.calls.clear();
        boxes.answer(0);
        call_nation_europe_turn(0);
        // The unit is made from the byte as stored, 200 for instance, while the box of the same
        // arrival names the free colonist.
        EXPECT_EQ(fakes.calls_of("europe_create_unit"),
                  (std::vector<std::string>{"europe_create_unit " + std::to_string(s)}))
            << name;
        ASSERT_FALSE(boxes.calls.empty()) << name;
        EXPECT_EQ(boxes.calls[0].section, "UNREST") << name;
        EXPECT_EQ(boxes.calls[0].strings[1], expected) << name;
    }
}

TEST_F(Powers, AllExpertsWaitingGiveAFreeColonist) {
    select(1);
    // Slots 5, 6 and 7 are all trades, so the result is the free colonist, 28, instead of another
    // expert.
    for (u16 s = 0; s < 3; ++s) nation_set_waiting_colonist(1, s, static_cast<u8>(s + 5));
    EXPECT_EQ(call_europe_random_immigrant(1), 28);
}

// The expert draw steps a shift register that reads its byte as a word with the draw's offset
// above it. An odd offset shifts a one into bit 7, and from a new game's state 17 with the
// offsets 19, 21 and 23 the register settles on E7h, which steps to itself and draws no trade
// (k = 26, 28, 30): the draw repeated it for ever. Such a state steps once on its own byte (0,
// from a damaged save, restarts at 1); every other state draws as before.
TEST_F(Powers, TheExpertDrawEndsWhereItsRegisterStepsToItself) {
    // Indexed by k, 0 to 24. Some trades stand in several places and so come up more often, 13 in
    // three of them; k from 25 to 31 has no entry and means another step.
    static constexpr u8 EXPERTS[25] = {0,  8,  5,  0,  6,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 13, 22, 20, 21, 22, 13, 24};
    // The draw as the game makes it, for the rows where the register moves on.
    const auto game_draw = [](u8 state, u8 offset, u8 *after) {
        // For state 17 and offset 23 the word is 1711h. Shifted right its low byte is 88h, and the
        // bit shifted out adds an exclusive or with 20, giving 9Ch. Then k is (156 + 23) & 31 =
        // 19, which is trade 22. This loop has no way out for a stuck state, so it must not be run
        // on those rows.
        u16 k;
        do {
            const u16 word = static_cast<u16>(state | offset << 8);
            state = static_cast<u8>((word >> 1) ^ ((word & 1) ? 20 : 0));
            k = static_cast<u16>((state + offset) & 31);
        } while (k > 24);
        *after = state;
        return EXPERTS[k];
    };
    struct row {
        const char *what;
        u8 state, offset;
        bool stuck;   // the game's draw never ends
        u8 after;     // the register after the mended draw (stuck rows)
        u8 specialty; // what the mended draw gives (stuck rows)
    };
    // Where after is 0 in a stuck row, the exact result is not fixed; the test then asks just that
    // the trade returned matches the state left behind. The last row shows that E7h alone is no
    // trouble: with offset 9, k is (231 + 9) & 31 = 16, a trade, and the draw ends at once.
    const row rows[] = {
        // E7h, offset 23: E7h steps on its byte to 67h, then A7h, C7h, F7h (k = 14).
        {"E7h with the offset 23", 0xE7, 23, true, 0xF7, EXPERTS[14]},
        {"E7h with the offset 19", 0xE7, 19, true, 0, 0},
        {"CEh steps to E7h, offset 21", 0xCE, 21, true, 0, 0},
        {"0 with the offset 26, a damaged save", 0, 26, true, 0, 0},
        {"29h steps to 0, offset 30", 0x29, 30, true, 0, 0},
        {"E7h with an even offset moves on", 0xE7, 20, false, 0, 0},
        {"a new game's 17 with the offset 23", 17, 23, false, 0, 0},
        {"a new game's 32 with the offset 0", 32, 0, false, 0, 0},
        {"E7h's fixed point drawing a trade, offset 9", 0xE7, 9, false, 0, 0},
    };
    for (const row &r : rows) {
        select(1);
        // Free colonists in all three slots let the draw take place; three waiting experts would
        // give 28 without one.
        for (u16 s = 0; s < 3; ++s) nation_set_waiting_colonist(1, s, SPECIALTY_FREE_COLONIST);
        nation_set_immigrant_state(1, r.state);
        nation_set_immigrant_offset(1, r.offset);
        if (!r.stuck) {
            u8 after = 0;
            const u8 want = game_draw(r.state, r.offset, &after);
            EXPECT_EQ(call_europe_random_immigrant(1), want) << r.what;
            EXPECT_EQ(nation_immigrant_state(1), after) << r.what;
            // These rows end by themselves and need no child process with an alarm.
            continue;
        }
        // A stuck draw hung the test: the child ends at the alarm instead.
        EXPECT_EXIT(
            {
                alarm(10);
                const u8 got = call_europe_random_immigrant(1);
                const u8 state = nation_immigrant_state(1);
                const u16 k = static_cast<u16>((state + r.offset) & 31);
                const bool drawn = k <= 24 && got == EXPERTS[k];
                const bool as_worked = r.after == 0 || (state == r.after && got == r.specialty);
                std::exit(drawn && as_worked ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << r.what;
    }
}

// ---- the king ----

TEST_F(Powers, TaxEventIntervals) {
    struct row {
        u16 human;
        u8 difficulty;
        i16 interval;
    };
    // Returning the upper bound makes every draw predictable.
    fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[1]; });
    // For the human the interval is 22 - 2 x difficulty: 22, 18 and 14. In the last row power 1 is
    // a computer and has 18 at difficulty 4, like a human at 2.
    for (const row r : {row{1, 2, 18}, row{1, 0, 22}, row{1, 4, 14}, row{0, 4, 18}}) {
        world.reset(r.human);
        game_header_set_difficulty(r.difficulty);
        ds_write8(0x9298 + 1, 1);
        select(1);
        // One turn before a multiple of the interval nothing may happen; at the multiple the tax
        // event comes. For 18 these are turns 53 and 54.
        game_header_set_turn(static_cast<i16>(r.interval * 3 - 1));
        EXPECT_EQ(call_king_raise_tax(), 0);
        game_header_set_turn(static_cast<i16>(r.interval * 3));
        // Power 1 is selected throughout, so a box appears just in the rows where it is also the
        // human power.
        if (r.human == 1) boxes.answer(0);
        EXPECT_EQ(call_king_raise_tax(), 1) << "interval " << r.interval;
    }
}

TEST_F(Powers, SeventyFiveIsTheCeiling) {
    world.reset(1);
    fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 { return a[0]; });
    select(1);
    nation_set_tax_rate(1, 74);
    boxes.answer(0);
    // 74 + 5 would be 79. The rate stops at 75, and the box names the real change of 1 and the new
    // rate, not the 5 asked for.
    call_nation_change_tax_rate(KING_TEXT_TAX, 5);
    EXPECT_EQ(nation_tax_rate(1), 75);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].numbers[0], 1);
    EXPECT_EQ(boxes.calls[0].numbers[1], 75);
    call_nation_change_tax_rate(KING_TEXT_TAX, 5); // from 75: nothing changes, nothing shown
    EXPECT_EQ(boxes.calls.size(), 1u);
}

TEST_F(Powers, TheWarGiftCapsAtDifficultyFour) {
    world.reset(0);
    game_header_set_difficulty(4);
    game_header_set_turn(200);
    fakes.take("random_between", 2,
               [](const std::vector<u16> &a) -> u32 { return a[1] == 3 ? 1 : a[0]; });
    // Both directions start at 60h. The war clears 40h, sets 10h and leaves 20h alone, so both end
    // at 30h.
    call_nation_set_relation(0, 1, 0x60);
    call_nation_set_relation(1, 0, 0x60);
    ds_write8(0x942C + 1, 200);
    select(0);
    // A small treasury of 10 makes the gift easy to see: 10 + 500 = 510.
    nation_set_gold_field(0, 10);
    boxes.answer(0);
    call_king_declare_war();
    EXPECT_EQ(boxes.calls.at(0).section, "KINGNEWWAR");
    EXPECT_EQ(boxes.calls.at(0).numbers[0], 500);
    // The second number in the box is the count of units that come with the gold, and it must
    // agree with the two units in the world afterwards.
    EXPECT_EQ(boxes.calls.at(0).numbers[1], 2);
    EXPECT_EQ(nation_gold_field(0), 510);
    EXPECT_EQ(call_nation_relation(0, 1), 0x30);
    EXPECT_EQ(call_nation_relation(1, 0), 0x30);
    EXPECT_EQ(game_header_war_declared_turn(1), 200);
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_EQ(unit_specialty(0), 21);
}

// ---- a power's turn ----

TEST_F(Powers, ALoneConvertIsLostOnTheNinthCheck) {
    world.reset(1);
    world.map({"::::::", ":pppp:", ":pppp:", "::::::"});
    // Power 0's unit stands alone on land, with no other unit and no colony on the map. Specialty
    // 27 makes it a convert.
    const i16 u = world.unit(0, 0, 2, 1);
    unit_set_specialty(static_cast<u16>(u), 27);
    for (int check = 1; check <= 8; ++check)
        ASSERT_EQ(call_unit_convert_check_abandoned(u), 1) << check;
    // Eight checks answer 1 and keep the unit. The ninth answers 0 and has removed it, so its
    // index must not be used after that.
    EXPECT_EQ(call_unit_convert_check_abandoned(u), 0);
    EXPECT_EQ(game_header_unit_count(), 0);
}

TEST_F(Powers, BreakAwayAtSixtyOfSixtyAndTheWarningAtForty) {
    world.reset(0);
    game_header_set_difficulty(2);
    // 27 percent of 150 colonists is 40.5, cut to 40: enough for the warning and short of the 60
    // that difficulty 2 asks for.
    ds_write8(NATION_COLONISTS + 1, 150);
    nation_set_rebel_share(1, 27);
    player_set_controller(2, 2); // not playing: still checked (controller not 0)
    fakes.take("text_file_read_section_line", 3, [](const std::vector<u16> &) -> u32 {
        // 31 characters and the terminating zero, longer than a country name can be, so that the
        // copy has to cut it.
        const char *line = "A Republic Whose Name Runs Long";
        for (u16 i = 0; i < 32; ++i)
            ds_write8(static_cast<u16>(KING_LINE_BUFFER + i), static_cast<u8>(line[i]));
        return 0;
    });
    boxes.answer(0);
    call_nation_rivals_break_away();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "OTHERMIGHT");
    EXPECT_EQ(boxes.calls[0].numbers[0], 40);
    // The count that frees the colonies is said as colonists in favour, 80 - 10 x difficulty.
    EXPECT_NE(built_text(boxes.calls[0])
                  .find("40 of its 150 colonists favour a break with their crown. When 60 of "
                        "them do, the "),
              std::string::npos)
        << built_text(boxes.calls[0]);
    EXPECT_EQ(nation_warned_rebel_share(1), 40);
    // The count of 40 was stored with the first warning, so an unchanged count stays silent and no
    // further answer is queued.
    call_nation_rivals_break_away(); // not again at the same count
    EXPECT_EQ(boxes.calls.size(), 1u);
    // 40 percent of 150 is 60, exactly the count needed: reaching it is enough.
    nation_set_rebel_share(1, 40);
    boxes.answer(0);
    call_nation_rivals_break_away();
    EXPECT_EQ(boxes.calls.back().section, "OTHERGRANTED");
    EXPECT_NE(nation_flags(1) & 0x04, 0);
    // At most 23 characters reach the country name; the next record is untouched.
    EXPECT_EQ(ds_read8(static_cast<u16>(player_country_name_offset(1) + 23)), 0);
    // Character 22, the R of "Runs", is the last one kept, and the zero follows at 23.
    EXPECT_EQ(ds_read8(static_cast<u16>(player_country_name_offset(1) + 22)), 'R');
    EXPECT_EQ(player_controller(1), 1);
    EXPECT_EQ(call_nation_relation(1, 0) & 0x40, 0x40);
}

// The callees of a power's turn that other modules provide, as doubles.
void take_turn_callees(call_recorder &fakes) {
    // The turn in Europe and the statistics are left out on purpose: two of the tests replace them
    // as well, while the hundred-turn test runs the real nation_europe_turn and has its own
    // statistics.
    for (const char *name :
         {"turn_indicator_fill", "nation_count_specialties", "nation_advance_voyages",
          "colony_process_turn", "nation_update_rebel_sentiment", "unit_reveal_surroundings"})
        fakes.take(name, 1);
    fakes.take("europe_screen_run", 2);
    // The fixed voyage of three turns shows up again as the frigate's remaining turns in
    // TheFrigateIsOfferedOnlyOnTurnsDivisibleByEight.
    fakes.take("voyage_leg_turns", 3, [](const std::vector<u16> &) -> u32 { return 3; });
}

TEST_F(Powers, ADamagedGalleonIsRepairedAfterTenTurnsInEuropeAndFiveOnTheMap) {
    world.reset(0);
    player_set_controller(0, 1);
    world.map({"::::::", ":~~pp:", ":~~pp:", "::::::"});
    ds_write8(static_cast<u16>(unit_type_record_at(15) + UNIT_TYPE_COMBAT), 10);
    // Two ships of the same type and power, one in power 1's place in Europe and one on a sea
    // square, so the place is the one difference between them.
    const u16 in_europe = static_cast<u16>(world.unit(15, 1, -19, -19));
    const u16 at_sea = static_cast<u16>(world.unit(15, 1, 1, 1));
    for (const u16 u : {in_europe, at_sea}) unit_set_status(u, UNIT_STATUS_DAMAGED);
    take_turn_callees(fakes);
    fakes.take("nation_europe_turn", 1);
    fakes.take("nation_gather_statistics", 1);
    game_header_set_current_nation(1);
    for (int turn = 1; turn <= 10; ++turn) {
        game_header_set_turn(static_cast<i16>(turn));
        call_nation_process_turn();
        // Turn 5 is the first on which the ship on the map is whole again; the one in Europe still
        // has the flag then and loses it on turn 10.
        EXPECT_EQ((unit_status(at_sea) & UNIT_STATUS_DAMAGED) != 0, turn < 5) << turn;
        EXPECT_EQ((unit_status(in_europe) & UNIT_STATUS_DAMAGED) != 0, turn < 10) << turn;
    }
    EXPECT_EQ(fakes.count("europe_screen_run"), 0u); // a computer power's screen stays shut
    EXPECT_EQ(world_check(), "");
}

TEST_F(Powers, FourComputerPowersPlayAHundredTurns) {
    world.reset(0);
    for (u16 n = 0; n < 4; ++n) player_set_controller(n, 1);
    world.map({
        "::::::::::",
        ":~~pppppp:",
        ":~~pppppp:",
        ":~~pppppp:",
        ":~~pppppp:",
        "::::::::::",
    });
    // One colony for each power, in column 4 on rows 1 to 4, all of them land.
    for (u16 n = 0; n < 4; ++n)
        world.colony(static_cast<u8>(n), 4, static_cast<i16>(1 + n), "Town");
    // Written again because world.reset ran after SetUp had filled the table.
    for (u16 g = 0; g < 16; ++g)
        for (u16 c = 0; c < 9; ++c)
            ds_write8(static_cast<u16>(GOODS_MARKET_TABLE + 9 * g + c),
                      static_cast<u8>(CARGO[g][c]));
    // Totals from 600 to 975 differ from good to good, so the manufactured goods do not all share
    // the target of 12.
    for (u16 g = 0; g < 16; ++g)
        game_header_set_market_base_volume(g, static_cast<i16>(600 + 25 * g));
    game_header_set_difficulty(2);
    call_european_nations_init();
    take_turn_callees(fakes);
    fakes.take("europe_create_unit", 1, [this](const std::vector<u16> &) -> u32 {
        // The double gets just the specialty, so the owner comes from the selected nation; the
        // unit goes to that power's place in Europe.
        const i16 n = static_cast<i16>(ds_read16(SELECTED_NATION_INDEX));
        return static_cast<u32>(
            world.unit(0, static_cast<u8>(n), static_cast<i16>(n - 20), static_cast<i16>(n - 20)));
    });
    // The statistics recount the frigates each power has and let the crown offer one.
    fakes.take("nation_gather_statistics", 1, [](const std::vector<u16> &a) -> u32 {
        u8 frigates = 0;
        for (i16 u = 0; u < game_header_unit_count(); ++u)
            if (unit_nation(static_cast<u16>(u)) == a[0] && unit_type(static_cast<u16>(u)) == 17)
                ++frigates;
        // The statistics hold 19 bytes for each nation, indexed by unit type, and 17 is the
        // frigate. This count must be kept up to date, since the offer depends on it and the end
        // of the test expects one frigate each.
        ds_write8(static_cast<u16>(0x924C + 19 * a[0] + 17), frigates);
        ds_write8(TURN_STATISTIC_B, 1);
        return 0;
    });
    for (i16 turn = 1; turn <= 100; ++turn) {
        game_header_set_turn(turn);
        game_header_set_year(static_cast<i16>(1492 + turn));
        for (i16 n = 0; n < 4; ++n) {
            // The turn works on the nation stored in the header, so this has to be set before each
            // call.
            game_header_set_current_nation(n);
            call_nation_process_turn();
        }
    }
    for (u16 n = 0; n < 4; ++n) {
        int frigates = 0;
        for (i16 u = 0; u < game_header_unit_count(); ++u)
            if (unit_nation(static_cast<u16>(u)) == n && unit_type(static_cast<u16>(u)) == 17) {
                ++frigates;
                // Status bit 40h must be on every frigate that the crown gave.
                EXPECT_NE(unit_status(static_cast<u16>(u)) & 0x40, 0);
            }
        EXPECT_EQ(frigates, 1) << "power " << n;
        EXPECT_LE(nation_tax_rate(n), KING_TAX_MAX);
        for (u16 g = 0; g < 16; ++g) {
            // Prices may reach 0 here but not go below it, and 20 is the highest ceiling in the
            // table.
            EXPECT_GE(nation_price(n, g), 0) << "power " << n << " good " << g;
            EXPECT_LE(nation_price(n, g), 20) << "power " << n << " good " << g;
        }
    }
    // An empty string means that the world's records still agree after four hundred turns of
    // powers.
    EXPECT_EQ(world_check(), "");
}

TEST_F(Powers, TheFrigateIsOfferedOnlyOnTurnsDivisibleByEight) {
    world.reset(0);
    player_set_controller(0, 1);
    take_turn_callees(fakes);
    fakes.take("nation_europe_turn", 1);
    fakes.take("nation_gather_statistics", 1, [](const std::vector<u16> &) -> u32 {
        ds_write8(TURN_STATISTIC_B, 1);
        return 0;
    });
    game_header_set_current_nation(2);
    // nation_europe_turn is replaced here, so the selection it would leave behind has to be made
    // by hand.
    select(2); // as the power's turn in Europe leaves it
    nation_set_arrival_x(2, 7);
    for (i16 turn = 1; turn <= 8; ++turn) {
        game_header_set_turn(turn);
        call_nation_process_turn();
        // Turns 1 to 7 must leave the world without units although the statistics allow the offer
        // on each of them.
        EXPECT_EQ(game_header_unit_count(), turn < 8 ? 0 : 1) << turn;
    }
    EXPECT_EQ(unit_type(0), 17);
    // The ship heads for the power's own arrival column, the 7 set above, and is three turns away
    // as the voyage double says.
    EXPECT_EQ(unit_target_x(0), nation_arrival_x(2));
    EXPECT_EQ(unit_turns(0), 3);
}

// ---- the audiences ----

TEST_F(Powers, AMissingCourtPictureSkipsTheAudienceButRestoresTheStateWords) {
    // A nonzero result means that the picture could not be loaded.
    fakes.take("picture_load", 8, [](const std::vector<u16> &) -> u32 { return 1; });
    ds_write16(0x0372, 5);
    ds_write16(0x1F64, 0);
    // Two different values, so that a copy from 268Ah to 1F9Eh can be seen afterwards.
    ds_write32(0x268A, 0x12345678);
    ds_write32(0x1F9E, 0);
    // The call returns the word at 0372h, the 5 stored above, and leaves that word unchanged. The
    // words at 1F64h and 1F9Eh must be set although no audience was shown and no box opened.
    EXPECT_EQ(call_king_audience_show(1, 1, AUDIENCE_TEXT_OSTRELL), 5);
    EXPECT_EQ(ds_read16(0x0372), 5);
    EXPECT_EQ(ds_read16(0x1F64), 1);
    EXPECT_EQ(ds_read32(0x1F9E), 0x12345678u);
    EXPECT_TRUE(boxes.calls.empty());
}

TEST_F(Powers, TheStartOfGameAudienceOfPowerThreeUsesItsOwnSection) {
    // The audience itself is replaced, so the test sees just which section name was passed for
    // each human power: 0 gets the common one and 3 its own.
    fakes.take("king_audience_show", 3);
    for (const u16 human : {0, 3}) {
        game_header_set_human_nation(static_cast<i16>(human));
        call_ostrell_audience_show();
    }
    EXPECT_EQ(fakes.calls_of("king_audience_show"),
              (std::vector<std::string>{
                  "king_audience_show 1 1 " + std::to_string(AUDIENCE_TEXT_OSTRELL),
                  "king_audience_show 1 1 " + std::to_string(AUDIENCE_TEXT_OSTRELL2)}));
    std::string name;
    // The constant is the data segment address of a zero-ended name. Reading it back ties the
    // address to the text, which the comparison of two numbers above cannot do.
    for (u16 at = AUDIENCE_TEXT_OSTRELL2; ds_read8(at) != 0; ++at)
        name += static_cast<char>(ds_read8(at));
    EXPECT_EQ(name, "OSTRELL2");
}

} // namespace
