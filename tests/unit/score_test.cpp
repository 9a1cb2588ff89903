// The colonial score on world fixtures (report_score without drawing: gold, villages razed, the
// early declaration, the independence multiplier, liberty bells, citizens and the mended unit
// cases), the score page's bar and play-on notice, and the exploits screen's percentage, rank,
// sheet and tune.
#include "call_recorder.h"
#include "exploits.h"
#include "game_header.h"
#include "glue_exploits.h"
#include "glue_score.h"
#include "nation_record.h"
#include "score.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Sets up a small world, changes only the fields that one scoring rule reads, and calls the game's
// routines through their glue entry points. The score comes back as the return value, while
// everything drawn is caught by call_recorder fakes, which log the arguments and supply answers.
// The fixtures build on each other: Score gives the world and the header helpers, ScorePage adds
// fakes for drawing, and Exploits replaces report_score itself so that a case can dictate the
// total. A fixture's SetUp must call its parent's first, since the world and the basic fakes come
// from there.
constexpr u8 DECLARED = 0x01, INTERVENTION = 0x02, WAR_WON = 0x08, PLAY_ON = 0x10;

class Score : public WorldTest {
  protected:
    call_recorder fakes;
    std::set<i16> fathers;

    void SetUp() override {
        WorldTest::SetUp();
        world.map({
            "::::::::::",
            ":~pppppp~:",
            ":~pppppp~:",
            ":~pppppp~:",
            "::::::::::",
        });
        // The second argument is the number of the founding father, so a case grants fathers
        // simply by filling the set; the nation asked about is ignored.
        fakes.take("nation_has_founding_father", 2,
                   [this](const auto &a) { return fathers.count(static_cast<i16>(a[1])) ? 1 : 0; });
        fakes.take("european_nation_select", 1);
        fakes.take("nation_original_adjective", 1);
    }

    // The year is stored as two bytes, hundreds and remainder: 1760 becomes 17 and 60.
    static void declared_in(i16 year) {
        ds_write8(DECLARATION_YEAR_HUNDREDS, static_cast<u8>(year / 100));
        ds_write8(DECLARATION_YEAR_REST, static_cast<u8>(year % 100));
    }
    static void flags(u8 bits) { game_header_set_state_flags(bits); }
    // The glue's result is cast to i16 because a score can be negative, as razed villages show.
    // The argument 0 asks for the number without drawing the page.
    static i16 score() { return static_cast<i16>(call_report_score(0)); }
    // Starts at nation 1, because nation 0 is the one being scored, and ORs the flag in so that a
    // nation's other flags survive.
    static void broken_away(u16 count) {
        for (u16 p = 1; p <= count; ++p)
            nation_set_flags(p, static_cast<u8>(nation_flags(p) | NATION_FLAG_BROKE_AWAY));
    }
};

TEST_F(Score, NothingScoresNothing) {
    EXPECT_EQ(score(), 0);
}

TEST_F(Score, GoldCountsByTheThousand) {
    const struct {
        i32 gold;
        i16 part;
    } rows[] = {{999, 0}, {1000, 1}, {999999, 999}, {2500, 2}};
    // The division drops the remainder: 999 gold is worth nothing and 999999 is worth 999, not
    // 1000.
    for (const auto &row : rows) {
        nation_set_gold_field(0, row.gold);
        EXPECT_EQ(score(), row.part) << "gold " << row.gold;
    }
}

TEST_F(Score, VillagesRazedCostByDifficulty) {
    game_header_set_difficulty(4);
    nation_set_native_victories(0, 3);
    // Each village costs difficulty + 1 points: 3 * (4 + 1) = 15 at the highest level used here
    // and 3 * 1 = 3 at level 0.
    EXPECT_EQ(score(), -15);
    game_header_set_difficulty(0);
    EXPECT_EQ(score(), -3);
}

TEST_F(Score, EarlyDeclarationOfAWonWar) {
    flags(DECLARED | WAR_WON);
    declared_in(1760);
    EXPECT_EQ(score(), 80) << "2 x (1780 - 1760), doubled by independence";
    declared_in(1780);
    EXPECT_EQ(score(), 0);
    flags(DECLARED);
    declared_in(1760);
    EXPECT_EQ(score(), 0) << "only a won war counts the early declaration";
}

TEST_F(Score, IndependenceMultiplierByPowersBrokenAway) {
    flags(DECLARED | WAR_WON);
    // A declaration after 1780 earns no early points, so the total is the rebel support alone,
    // multiplied.
    declared_in(1790);
    const struct {
        u16 rebels, broken;
        // The multiplier falls with each power that broke away first: 2, 1.5, 1.25 and then 1. The
        // result is cut to a whole number, so 7 * 1.5 = 10.5 gives 10 and 100 * 1.25 gives 125.
        i16 total;
    } rows[] = {{7, 0, 14}, {100, 2, 125}, {7, 3, 7}, {7, 1, 10}};
    for (const auto &row : rows) {
        // Powers marked in one row would otherwise still count in the next. The reset also wipes
        // the header, which is why flags and year are set again after it.
        world.reset(0);
        flags(DECLARED | WAR_WON);
        declared_in(1790);
        ds_write16(REBEL_SUPPORT, row.rebels);
        broken_away(row.broken);
        EXPECT_EQ(score(), row.total) << row.rebels << " with " << row.broken << " broken away";
    }
}

TEST_F(Score, LibertyBellsAfterTheIntervention) {
    const struct {
        // One point for each full hundred bells, so 2599 gives 25, and never more than 100 points,
        // which 10000 bells reach and 30000 do not exceed.
        i16 bells, part;
    } rows[] = {{99, 0}, {100, 1}, {2599, 25}, {10000, 100}, {30000, 100}};
    for (const auto &row : rows) {
        nation_set_liberty_bells(0, row.bells);
        flags(INTERVENTION);
        EXPECT_EQ(score(), row.part) << row.bells << " bells";
        flags(0);
        EXPECT_EQ(score(), 0) << row.bells << " bells before the intervention";
    }
}

TEST_F(Score, FoundingFathersFiveEach) {
    fathers = {0, 7, 24};
    EXPECT_EQ(score(), 15);
}

TEST_F(Score, CitizensOfColoniesBySpecialty) {
    const i16 c = world.colony(0, 3, 2, "Twenty");
    for (int i = 0; i < 20; ++i) world.colonist(c, 0, 0);
    // Specialty 0 is worth 4 points, so 20 colonists make 80. In the second colony specialty 25 is
    // worth 1, as the servants in the next test show, which leaves 3 points for 27 and 28
    // together.
    EXPECT_EQ(score(), 80);
    const i16 d = world.colony(0, 5, 2, "Three");
    world.colonist(d, 0, 25);
    world.colonist(d, 0, 27);
    world.colonist(d, 0, 28);
    EXPECT_EQ(score(), 84);
    world.colony(1, 3, 3, "Foreign");
    // The literal 2 is the index of the foreign colony, the third one created here, so adding a
    // colony above would shift it.
    world.colonist(2, 0, 0);
    EXPECT_EQ(score(), 84) << "another power's colony";
}

// Every counted unit scores by its own specialty: not by the colonist counted before it.
TEST_F(Score, UnitsScoreTheirOwnSpecialty) {
    const i16 c = world.colony(0, 3, 2, "Servants");
    world.colonist(c, 0, 25);
    const i16 free_colonist = world.unit(UNIT_COLONISTS, 0, 5, 2);
    unit_set_specialty(static_cast<u16>(free_colonist), 4);
    const i16 soldier = world.unit(UNIT_SOLDIERS, 0, 5, 3);
    unit_set_specialty(static_cast<u16>(soldier), 0);
    // The three parts are the colonist inside the colony, the free colonist and the soldier. Their
    // specialties are chosen so that a value carried over from the unit counted before would
    // change the sum.
    EXPECT_EQ(score(), 1 + 4 + 4);
    unit_set_specialty(static_cast<u16>(soldier), 26);
    EXPECT_EQ(score(), 1 + 4 + 1);
    const i16 ship = world.unit(UNIT_CARAVEL, 0, 1, 1);
    unit_set_specialty(static_cast<u16>(ship), 0);
    EXPECT_EQ(score(), 6) << "a ship is no citizen";
}

TEST_F(Score, DamagedSpecialtyCountsNothing) {
    const i16 u = world.unit(UNIT_COLONISTS, 0, 4, 2);
    // Both values lie outside the specialties that score. F0h also has its top bit set, so it
    // covers a lookup that takes the byte as signed.
    unit_set_specialty(static_cast<u16>(u), 40);
    EXPECT_EQ(score(), 0);
    unit_set_specialty(static_cast<u16>(u), 0xF0);
    EXPECT_EQ(score(), 0);
}

// Units count for their own power only; after the declaration the tory power's colonies count
// for every other power too, its units never. Scoring the tory power itself (the AI trial)
// counts its own units once, not every power's.
TEST_F(Score, ToryUnitsCountOnlyForTheirOwnPower) {
    // One unit for each of three nations, every one worth 4 points, so a total shows how many were
    // counted: 8 is one unit plus the tory colony's single colonist, and a unit counted for the
    // wrong nation would make it 12.
    for (u8 nation : {0, 1, 2}) {
        const i16 u = world.unit(UNIT_COLONISTS, nation, 4, static_cast<i16>(nation + 1));
        unit_set_specialty(static_cast<u16>(u), 0);
    }
    const i16 c = world.colony(1, 6, 2, "Tory");
    world.colonist(c, 0, 0);
    game_header_set_tory_nation(1);
    const struct {
        const char *name;
        bool declared;
        u16 scored;
        i16 score;
    } rows[] = {
        {"before the declaration, the rebel", false, 0, 4},
        {"before the declaration, the later tory power", false, 1, 8},
        {"after it, the rebel: its unit and the tory colony", true, 0, 8},
        {"after it, another power", true, 2, 8},
        {"after it, the tory power: its own unit and colony", true, 1, 8},
    };
    for (const auto &r : rows) {
        // WAR_WON is left out on purpose: with it the independence multiplier would double the
        // rebel's total and hide what is being counted.
        flags(r.declared ? DECLARED : 0);
        // report_score takes no nation argument; it scores the nation the header names as human,
        // so the AI trial is imitated by changing that field.
        game_header_set_human_nation(r.scored);
        EXPECT_EQ(score(), r.score) << r.name;
    }
}

// ---- the score page ----

class ScorePage : public Score {
  protected:
    std::vector<std::vector<u16>> bars;

    void SetUp() override {
        Score::SetUp();
        for (const char *name : {"score_load_background", "keyboard_flush", "wait_for_key_or_click",
                                 "string_table_entry_far"})
            fakes.take(name, 1);
        fakes.take("tiny_text_draw_centered", 6);
        // Returns a position 40 beyond the third argument, so that a caller placing the next text
        // after this one gets a steady, predictable advance.
        fakes.take("tiny_text_draw_colored", 5, [](const auto &a) { return a[2] + 40u; });
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("sprite_draw", 3, nullptr, {"ax", "dx", "bx"});
        // The first three recorded values are the registers in the order named, x, y and width;
        // the two stack arguments follow them.
        fakes.take("fill_rectangle", 2,
                   [this](const auto &a) {
                       bars.push_back(a);
                       return 1;
                   },
                   {"ax", "dx", "bx"});
    }
};

TEST_F(ScorePage, BarFollowsTheTotal) {
    const struct {
        i32 gold;
        // The bar is a quarter of the score wide: 400000 gold is 400 points and 100 pixels, 3
        // points round down to 0, and 1000 points fill the 250 of the background.
        u16 width;
    } rows[] = {{1000000, 250}, {3000, 0}, {400000, 100}};
    for (const auto &row : rows) {
        bars.clear();
        nation_set_gold_field(0, row.gold);
        call_report_score(1);
        ASSERT_EQ(bars.size(), 2u);
        EXPECT_EQ(bars[0][2], 250) << "the background bar";
        EXPECT_EQ(bars[1][2], row.width) << "gold " << row.gold;
        EXPECT_EQ(bars[1][0], 35);
        EXPECT_EQ(bars[1][1], 186);
    }
}

TEST_F(ScorePage, IconsCarpetInAlternateRows) {
    for (i16 x : {3, 5}) {
        const i16 c = world.colony(0, x, 2, "Many");
        for (int i = 0; i < 20; ++i) world.colonist(c, 0, 0);
    }
    call_report_score(1);
    const auto icons = fakes.calls_of("sprite_draw");
    ASSERT_EQ(icons.size(), 40u);
    // From x 24 by 8 to 288 on y 32; the next row starts at 20 (bit 3 of 296 is set).
    EXPECT_EQ(icons[0].rfind("sprite_draw 82 24 11688 32 ", 0), 0u) << icons[0];
    EXPECT_EQ(icons[33].rfind("sprite_draw 82 288 11688 32 ", 0), 0u) << icons[33];
    EXPECT_EQ(icons[34].rfind("sprite_draw 82 20 11688 40 ", 0), 0u) << icons[34];
    // Six icons remain for the second row, at 20, 28 and so on up to 60. The stored position is
    // thus that of the last icon drawn, not of the next one.
    EXPECT_EQ(ds_read16(SCORE_ICON_X), 60);
    EXPECT_EQ(ds_read16(SCORE_ICON_Y), 40);
}

// The early declaration's points are counted from the declaration's year, and that year stands
// beside them, also when the war was won in a later year. No season of the declaration is kept,
// so the year stands alone, also when the war was won in the declaration's own year.
TEST_F(ScorePage, EarlyDeclarationGivesTheDeclarationsYear) {
    constexpr u16 LABELS = 0x9000; // every label reads "L"
    mem_write8(LABELS, 0, 'L');
    mem_write8(LABELS, 1, 0);
    // Replaces the fixture's plain fake. The segment goes in the high word and the offset is 0,
    // which makes a far pointer to the label written above.
    fakes.take("string_table_entry_far", 1, [](const auto &) { return u32{LABELS} << 16; });
    std::vector<std::string> lines;
    // The text is copied during the call, while the page's buffer still holds it, and the return
    // value keeps the fixture's advance of 40.
    fakes.take("tiny_text_draw_colored", 5, [&lines](const auto &a) {
        char text[SCORE_TEXT_SIZE + 1];
        mem_read_string(a[1], a[0], text, sizeof text);
        lines.push_back(text);
        return a[2] + 40u;
    });
    const struct {
        i16 declared, won;
        const char *line;
    } rows[] = {
        {1505, 1506, "L (1505):  +550"},
        {1760, 1760, "L (1760):  +40"},
        {1699, 1702, "L (1699):  +162"},
    };
    flags(DECLARED | WAR_WON);
    for (const auto &row : rows) {
        SCOPED_TRACE(row.line);
        declared_in(row.declared);
        game_header_set_year(row.won);
        game_header_set_season(1);
        lines.clear();
        call_report_score(1);
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(row.line)), 1)
            << ::testing::PrintToString(lines);
    }
}

TEST_F(ScorePage, PlayOnShowsOnlyTheNotice) {
    nation_set_gold_field(0, 5000);
    flags(PLAY_ON);
    // With drawing on, the play-on flag ends the routine after the two centred lines of the
    // notice, and 0 is returned although the gold is worth 5 points.
    EXPECT_EQ(call_report_score(1), 0);
    EXPECT_EQ(fakes.count("tiny_text_draw_centered"), 2u);
    EXPECT_EQ(fakes.count("fill_rectangle"), 0u);
    EXPECT_EQ(call_report_score(0), 5) << "without drawing the score is computed";
}

// ---- the exploits screen ----

class Exploits : public Score {
  protected:
    i16 given_score = 0;
    static constexpr u16 RANK = 0xE000;

    void SetUp() override {
        Score::SetUp();
        fakes.take("report_score", 1,
                   [this](const auto &) { return static_cast<u16>(given_score); });
    }
    i16 run(i16 s, u8 difficulty, u16 draw = 0) {
        given_score = s;
        game_header_set_difficulty(difficulty);
        // 5555h is no rank, so a routine that failed to store one through the pointer would be
        // noticed in the rows that expect -1 or 0 as well.
        ds_write16(RANK, 0x5555);
        return static_cast<i16>(call_score_show_exploits(draw, RANK));
    }
    i16 rank() const { return static_cast<i16>(ds_read16(RANK)); }
};

TEST_F(Exploits, PercentageAndRank) {
    const struct {
        i16 score;
        u8 difficulty;
        // Scores of zero or below have no rank, given as -1, while 25 points already earn rank 0
        // although the percentage is still 0. Rank 23 is the top, however high the percentage
        // goes.
        i16 percent, rank;
    } rows[] = {
        {0, 0, 0, -1},     {-5, 2, 0, -1},    {100, 0, 2, 2},     {1000, 4, 50, 16},
        {4825, 0, 96, 23}, {4800, 0, 96, 22}, {9000, 0, 180, 23}, {30000, 4, 1500, 23},
        {25, 0, 0, 0},     {50, 1, 1, 1},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(run(row.score, row.difficulty), row.percent)
            << row.score << " at difficulty " << static_cast<int>(row.difficulty);
        EXPECT_EQ(rank(), row.rank)
            << row.score << " at difficulty " << static_cast<int>(row.difficulty);
    }
    // The rank is found from a finer value than the whole percentage: 4800 and 4825 both show 96
    // percent, yet rank 22 and 23. These two arguments are the last value of one rank and the
    // first of the next.
    EXPECT_EQ(exploits_rank(192), 22);
    EXPECT_EQ(exploits_rank(193), 23);
}

TEST_F(Exploits, ColourCyclingHeldOffWithoutAPage) {
    // Starts at 1 so that the 0 expected afterwards can only come from the routine, which must
    // clear it even when draw is 0.
    ds_write16(0x0372, 1);
    run(100, 0);
    EXPECT_EQ(ds_read16(0x0372), 0);
}

class ExploitsPage : public Exploits {
  protected:
    std::string sheet;
    std::vector<std::string> lines = {"The line,of %STRING0"};

    void SetUp() override {
        Exploits::SetUp();
        for (const char *name :
             {"sprite_arena_reset", "screen_clear", "sprite_arena_reload", "keyboard_flush",
              "wait_for_key_or_click", "text_file_close", "message_expand_text", "palette_set",
              "text_file_open_section", "message_set_number", "surface_fill"})
            fakes.take(name, 2);
        fakes.take("message_set_string", 3);
        // A result of 1 stands for a picture that could not be loaded, so the page takes its path
        // without a background and fills the surface instead.
        fakes.take("picture_load", 1, [](const auto &) { return 1; });
        // The sheet's name lies on the emulated stack, with its offset in bx, so it is copied here
        // before that stack space is used again.
        fakes.take("sprite_arena_load_sheet", 0,
                   [this](const auto &a) {
                       char text[16];
                       mem_read_string(cpu.SS, a[1], text, sizeof text);
                       sheet = text;
                       return 0;
                   },
                   {"ax", "bx"});
        // The readers below answer with the far pointer 1C6Ah:E100h, which leads to this zero
        // byte, so the page gets empty texts and needs no text file.
        ds_write8(0xE100, 0);
        fakes.take("text_file_read_line", 0, [](const auto &) { return 0x1C6AE100u; });
        fakes.take("text_file_read_field", 0, [](const auto &) { return 0x1C6AE100u; });
        fakes.take("tiny_text_draw_centered", 6);
        fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
        fakes.take("screen_show_bytes", 1);
        fakes.take("sound_command", 1);
        player_set_leader_name(0, "Anne Bonny");
    }
};

TEST_F(ExploitsPage, SheetTuneAndLadderOfTheRank) {
    const struct {
        i16 score;
        u8 difficulty;
        const char *sheet;
        u16 tune;
        i16 rank;
    } rows[] = {{100, 0, "SCORE03", 33, 2},
                {1000, 4, "SCORE17", 37, 16},
                {4825, 0, "SCORE24", 36, 23},
                {9000, 0, "SCORE24", 36, 23}};
    for (const auto &row : rows) {
        // Counts and call lists gather over the whole test, so they are emptied to make the checks
        // below apply to one row.
        fakes.calls.clear();
        run(row.score, row.difficulty, 1);
        // Sheets are numbered from 1 and ranks from 0, so rank 2 loads SCORE03 and the top rank 23
        // loads SCORE24.
        EXPECT_EQ(sheet, row.sheet);
        EXPECT_EQ(fakes.calls_of("sound_command"),
                  std::vector<std::string>{"sound_command " + std::to_string(row.tune)});
        // Three lines, the ladder up to the rank and the place.
        EXPECT_EQ(fakes.count("tiny_text_draw_centered"),
                  static_cast<std::size_t>(3 + row.rank + 2));
        EXPECT_EQ(fakes.count("surface_fill"), 1u) << "no background: colour 0";
    }
}

TEST_F(ExploitsPage, PlaceHonoursTheSurnameOrTheWholeName) {
    run(100, 0, 1);
    auto strings = fakes.calls_of("message_set_string");
    ASSERT_EQ(strings.size(), 2u);
    // The first name has four letters, so offset 4 points at the space and the surname is passed
    // with that space in front. A name without a space, as in the second half, is passed from its
    // start. The recorder prints arguments as signed 16-bit numbers, which is why both halves of
    // the pointer are cast.
    EXPECT_EQ(strings[1], "message_set_string 0 " +
                              std::to_string(static_cast<i16>(player_leader_name_offset(0) + 4)) +
                              " " + std::to_string(static_cast<i16>(DATA_SEGMENT)));
    player_set_leader_name(0, "Blackbeard");
    fakes.calls.clear();
    run(100, 0, 1);
    strings = fakes.calls_of("message_set_string");
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_EQ(strings[1], "message_set_string 0 " +
                              std::to_string(static_cast<i16>(player_leader_name_offset(0))) + " " +
                              std::to_string(static_cast<i16>(DATA_SEGMENT)));
}

// Without WOODPAN2 the texts' colours 252-255 come from the current palette, not the stack.
TEST_F(ExploitsPage, TextColoursFromTheCurrentPaletteWithoutBackground) {
    std::vector<u8> seen;
    fakes.take("palette_set", 2, [&seen](const auto &a) {
        // Only palettes handed over from other memory are examined. The list restarts with each of
        // them, so the checks see the last one.
        if (a[1] == 0xA000) return 0; // the standard palette set again at the end
        const far_pointer p = far_make(a[1], a[0]);
        seen.clear();
        for (u16 i = 252 * 3; i < 768; ++i) seen.push_back(far_read8(far_add(p, i)));
        return 0;
    });
    // Gives colours 252 to 255 of the current palette recognisable bytes: 756 to 767 cut to eight
    // bits are 244 to 255.
    for (u16 i = 252 * 3; i < 768; ++i)
        mem_write8(0xA000, static_cast<u16>(0xFC00 + i), static_cast<u8>(i));
    // The 1200 bytes below the stack pointer have room for a whole 768-byte palette. Filling them
    // with EEh makes any entry the routine leaves unset show up as EEh, where zeros could pass
    // unnoticed.
    mem_fill(cpu.SS, static_cast<u16>(cpu.SP - 1200), 0xEE, 1200);
    run(100, 0, 1);
    ASSERT_EQ(seen.size(), 12u);
    for (u16 i = 0; i < 12; ++i) EXPECT_EQ(seen[i], static_cast<u8>(252 * 3 + i)) << i;
}

} // namespace
