// The war of independence on world fixtures: the king's purchases, the war turns, the tory
// uprisings and the mobilisation, the intervention and its shiploads, the mercenaries' prices,
// offers and refund, and the royal landings with their colony choice, sea tile and seizures.
#include "call_recorder.h"
#include "colony_record.h"
#include "game_header.h"
#include "game_text.h"
#include "glue_colony_table.h"
#include "glue_independence_war.h"
#include "glue_names.h"
#include "glue_nation.h"
#include "glue_unit_table.h"
#include "independence_war.h"
#include "names.h"
#include "nation_record.h"
#include "random_draws.h"
#include "statistics.h"
#include "text_box_double.h"
#include "text_file.h"
#include "unit.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

u16 w(i16 v) {
    return static_cast<u16>(v);
}

struct type_bytes {
    u8 type, defence, attack;
};
constexpr type_bytes TYPES[] = {
    {UNIT_COLONISTS, 1, 0}, {UNIT_SOLDIERS, 2, 2},    {UNIT_DRAGOONS, 3, 3},
    {UNIT_REGULARS, 3, 5},  {UNIT_CONT_CAV, 4, 4},    {UNIT_CAVALRY, 4, 4},
    {UNIT_CONT_ARMY, 4, 4}, {UNIT_ARTILLERY, 5, 7},   {UNIT_CARAVEL, 2, 0},
    {UNIT_FRIGATE, 16, 16}, {UNIT_MAN_O_WAR, 24, 24},
};

// The section names the module keeps in the data segment, by offset.
const std::pair<u16, const char *> SECTIONS[] = {
    {0x05A2, "KINGBUY"},    {0x05AA, "TORYUPRISING"}, {0x05B7, "MOBILIZE"},
    {0x05C0, "MOBILIZE2"},  {0x05CA, "INTERVENTION"}, {0x05D7, "INTERVENE"},
    {0x05E1, "MERCS"},      {0x05E7, "MERCENARIES"},  {0x05F3, "FRIEND"},
    {0x05FA, "SEIZURESEA"}, {0x0605, "SEIZURELAND"},  {0x0611, "INVASION"},
};

class IndependenceWar : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    scripted_draws random;
    std::deque<u16> &draws = random.draws;                  // the answers of random_between
    std::vector<std::pair<u16, u16>> &drawn = random.drawn; // the ranges asked for

    // Ocean (region 1) around a block of plains (region 2); an island at (10, 6).
    void SetUp() override {
        WorldTest::SetUp();
        world.reset(0);
        world.map({
            "::::::::::::::",
            ":~~~~~~~~~~~~:",
            ":~~pppppp~~~~:",
            ":~~pppppp~~~~:",
            ":~~pppppp~~~~:",
            ":~~~~~~~~~~~~:",
            ":~~~~~~~~~p~~:",
            ":~~~~~~~~~~~~:",
            "::::::::::::::",
        });
        world.regions({
            "..............",
            ".111111111111.",
            ".112222221111.",
            ".112222221111.",
            ".112222221111.",
            ".111111111111.",
            ".111111111311.",
            ".111111111111.",
            "..............",
        });
        for (const auto &t : TYPES) {
            const u16 at = unit_type_record_at(t.type);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_COMBAT), t.defence);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_ATTACK), t.attack);
        }
        for (u16 t = 0; t < 23; ++t)
            ds_write16(static_cast<u16>(unit_type_record_at(t) + UNIT_TYPE_NAME),
                       static_cast<u16>(100 + t));
        call_buildings_init(); // the building families
        for (u16 n = 1; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
        game_header_set_tory_nation(1);
        game_header_set_difficulty(0);
        random.install(fakes);
        for (const char *name : {"music_change_mood", "music_set_next_mood", "sound_command"})
            fakes.take(name, 1);
        fakes.take("map_view_redraw_tile", 2);
        fakes.take("map_view_draw_area", 5);
        fakes.take("unit_animate_move", 7);
        fakes.take("map_view_show_event_tile", 2);
        fakes.take("message_set_table_string", 2);
        fakes.take("message_set_country_name", 3);
        fakes.take("nation_adjective", 1, [](const auto &a) { return 500u + a[0]; });
        // A string-table entry appended as "#n", so that a test reads which entries were used.
        fakes.take("text_append_table_string", 2, [](const auto &a) -> u32 {
            const std::string add = "#" + std::to_string(a[1]);
            u16 end = a[0];
            while (ds_read8(end)) ++end;
            for (char c : add) ds_write8(end++, static_cast<u8>(c));
            ds_write8(end, 0);
            return a[0];
        });
    }

    i16 colony(i16 x, i16 y, const char *name, u16 people, i32 liberty, u8 nation = 0) {
        const i16 c = world.colony(nation, x, y, name);
        for (u16 i = 0; i < people; ++i) world.colonist(c, 0, 28);
        colony_set_liberty_divisor(w(c), 100); // the bells are the share in percent
        colony_set_liberty_bells(w(c), liberty);
        return c;
    }
    static void reserve(i16 inf, i16 cav, i16 war, i16 art) {
        const i16 v[4] = {inf, cav, war, art};
        for (u16 k = 0; k < 4; ++k) game_header_set_crown_force(k, v[k]);
    }
    static std::vector<i16> reserve() {
        std::vector<i16> out;
        for (u16 k = 0; k < 4; ++k) out.push_back(game_header_crown_force(k));
        return out;
    }
    static void force(i16 inf, i16 cav, i16 war, i16 art) {
        const i16 v[4] = {inf, cav, war, art};
        for (u16 k = 0; k < 4; ++k) game_header_set_intervention_force(k, v[k]);
    }
    static std::vector<i16> force() {
        std::vector<i16> out;
        for (u16 k = 0; k < 4; ++k) out.push_back(game_header_intervention_force(k));
        return out;
    }
    static void declare() {
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FLAG_INDEPENDENCE));
    }
    static void gold(u16 n, i32 v) { nation_set_gold_field(n, v); }
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const auto &c : boxes.calls) out.push_back(c.section);
        return out;
    }
    // The units on tile (x, y) as "type/nation/specialty", in table order.
    static std::vector<std::string> units_at(i16 x, i16 y) {
        std::vector<std::string> out;
        for (i16 u = 0; u < game_header_unit_count(); ++u)
            if (unit_x(w(u)) == x && unit_y(w(u)) == y)
                out.push_back(std::to_string(unit_type(w(u))) + "/" +
                              std::to_string(unit_nation(w(u))) + "/" +
                              std::to_string(unit_specialty(w(u))));
        return out;
    }
    static i16 count_units(u8 type, u8 nation) {
        i16 n = 0;
        for (i16 u = 0; u < game_header_unit_count(); ++u)
            n += unit_type(w(u)) == type && unit_nation(w(u)) == nation;
        return n;
    }
};

// ---- the texts ---------------------------------------------------------------------------------

TEST_F(IndependenceWar, SectionsOfTheBuiltInGameText) {
    const embedded_file *file = game_text_builtin("GAME.TXT");
    ASSERT_NE(file, nullptr);
    std::string text(file->data, file->length);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    for (const auto &[at, name] : SECTIONS) {
        std::string ds;
        for (u16 i = at; ds_read8(i) != 0; ++i) ds += static_cast<char>(ds_read8(i));
        EXPECT_EQ(ds, name);
        EXPECT_NE(text.find("\n@" + std::string(name) + "\n"), std::string::npos) << name;
    }
    EXPECT_NE(text.find("\n\nDecline.\nHire {%NUMBER0$}\n"), std::string::npos);
    const auto friends = text.find("\n@FRIEND\n");
    ASSERT_NE(friends, std::string::npos);
    const auto end = text.find("\n\n", friends + 1);
    EXPECT_EQ(std::count(text.begin() + static_cast<long>(friends) + 9,
                         text.begin() + static_cast<long>(end) + 1, '\n'),
              4);
}

// ---- the king's force --------------------------------------------------------------------------

TEST_F(IndependenceWar, KingsFundsAndTheFirstPurchase) {
    game_header_set_difficulty(2);
    game_header_set_year(1500);
    reserve(15, 5, 2, 2);
    ds_write8(static_cast<u16>(STATS_FREE_COLONISTS + 0), 7);
    nation_set_liberty_bells_this_turn(0, 10);
    for (int turn = 1; turn < 70; ++turn) call_nation_king_expand_ref(0);
    EXPECT_EQ(nation_crown_take(0), 69 * 26);
    EXPECT_TRUE(boxes.calls.empty());
    boxes.answer(0);
    call_nation_king_expand_ref(0); // turn 70: 1820
    EXPECT_EQ(sections(), (std::vector<std::string>{"KINGBUY"}));
    EXPECT_EQ(nation_crown_take(0), 20);
    // (15 + 2) / 3 = 5 is not above 5; 15 / 4 = 3 > 2; (15 + 2 + 5 + 5) / 10 = 2 is not above 2.
    EXPECT_EQ(reserve(), (std::vector<i16>{15, 5, 2, 3}));
    EXPECT_EQ(fakes.calls_of("message_set_table_string"),
              (std::vector<std::string>{"message_set_table_string 0 111"}));
    EXPECT_EQ(nation_liberty_bells_this_turn(0), 17);

    // From 1750 the funds grow eight times as fast; after independence not at all.
    nation_set_crown_take(0, 0);
    game_header_set_year(1750);
    call_nation_king_expand_ref(0);
    EXPECT_EQ(nation_crown_take(0), 208);
    declare();
    call_nation_king_expand_ref(0);
    EXPECT_EQ(nation_crown_take(0), 208);
}

TEST_F(IndependenceWar, KingBuysByTheReserveAndBeforeTheSuccessionReadsTheByteBeforePlayers) {
    struct row {
        i16 inf, cav, war, art;
        i16 tory;
        u8 byte_540b;
        u16 kind, name;
    };
    const row rows[] = {
        {0, 0, 0, 0, -1, 0, 0, 104}, // infantry; power -1 with byte 0: Dragoons
        {0, 0, 0, 0, -1, 1, 0, 106}, // byte not 0: Regulars
        {3, 0, 0, 0, -1, 1, 1, 108}, // (3 + 2) / 3 > 0: cavalry
        {4, 9, 1, 0, 1, 0, 3, 111},  // 4 / 4 > 0: artillery
        {20, 9, 0, 9, 1, 0, 2, 118}, // (20 + 9 + 9 + 5) / 10 > 0: a warship
        {9, 3, 1, 2, 2, 0, 0, 106},  // nothing above: infantry of a computer power
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(std::to_string(r.inf) + "," + std::to_string(r.cav) + "," +
                     std::to_string(r.war) + "," + std::to_string(r.art));
        fakes.calls.clear();
        reserve(r.inf, r.cav, r.war, r.art);
        game_header_set_tory_nation(r.tory);
        ds_write8(0x540B, r.byte_540b);
        nation_set_crown_take(0, 1800 - 10);
        boxes.answer(0);
        call_nation_king_expand_ref(0);
        std::vector<i16> expected{r.inf, r.cav, r.war, r.art};
        ++expected[r.kind];
        EXPECT_EQ(reserve(), expected);
        EXPECT_EQ(
            fakes.calls_of("message_set_table_string"),
            (std::vector<std::string>{"message_set_table_string 0 " + std::to_string(r.name)}));
    }
}

// ---- the war turns -----------------------------------------------------------------------------

TEST_F(IndependenceWar, WarTurnsOfBothSides) {
    declare();
    for (const char *name : {"ref_land_invasion", "tory_uprising", "foreign_force_arrive",
                             "nation_mobilize_continental_army", "mercenary_force_offer"})
        fakes.take(name, name == std::string("mercenary_force_offer") ? 4 : 1);
    struct row {
        i16 inf, cav, art;
        const char *call;
    };
    const row rows[] = {
        {0, 0, 0, "tory_uprising 0"}, // warships only: uprisings
        {0, 0, 1, "ref_land_invasion 0"},
        {0, 1, 0, "ref_land_invasion 0"},
        {1, 0, 0, "ref_land_invasion 0"},
    };
    for (const auto &r : rows) {
        fakes.calls.clear();
        reserve(r.inf, r.cav, 3, r.art);
        call_war_of_independence_turn(1);
        EXPECT_EQ(fakes.calls, (std::vector<std::string>{r.call}));
    }
    EXPECT_TRUE(drawn.empty());

    // The rebels: the mobilisation on the first war turn, then the intervention while it has
    // warships, else one turn in three a mercenary offer.
    fakes.calls.clear();
    call_war_of_independence_turn(0);
    EXPECT_EQ(fakes.calls, (std::vector<std::string>{"nation_mobilize_continental_army 0"}));
    EXPECT_NE(nation_flags(0) & NATION_FLAG_MOBILISED, 0);
    game_header_set_state_flags(static_cast<u8>(game_header_state_flags() | STATE_FLAG_INTERVENED));
    force(4, 0, 1, 0);
    fakes.calls.clear();
    call_war_of_independence_turn(0);
    EXPECT_EQ(fakes.calls, (std::vector<std::string>{"foreign_force_arrive 0"}));
    // Land units whose warships are gone never arrive: the turn offers mercenaries instead.
    force(4, 0, 0, 0);
    fakes.calls.clear();
    draws = {1};
    call_war_of_independence_turn(0);
    EXPECT_TRUE(fakes.calls_of("foreign_force_arrive").empty());
    EXPECT_TRUE(fakes.calls_of("mercenary_force_offer").empty());
    EXPECT_EQ(drawn.back(), (std::pair<u16, u16>{0, 2}));
}

TEST_F(IndependenceWar, WartimeOfferBySize) {
    declare();
    nation_set_flags(0, NATION_FLAG_MOBILISED);
    call_european_nation_select(0);
    game_header_set_reserved_word(2); // the king chosen at the declaration
    gold(0, 100000);
    struct row {
        u8 difficulty;
        std::vector<u16> draws;
        u16 most;
        const char *text;
        i32 price;
    };
    const row rows[] = {
        // D = 2: infantry 2 to 4; r = 0 artillery; t = 1: B = 700; (2 + 4) x 700.
        {0, {0, 4, 0, 1}, 4, "4 #106, #111", 4200},
        // D = 0: always 2; r = 1 cavalry; t = 0: B = 600 + 800; (2 + 2) x 1400.
        {4, {0, 2, 1, 0}, 2, "2 #106, #108", 5600},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.text);
        game_header_set_difficulty(r.difficulty);
        drawn.clear();
        draws.assign(r.draws.begin(), r.draws.end());
        boxes.calls.clear();
        boxes.answer(1);
        call_war_of_independence_turn(0);
        ASSERT_EQ(drawn.size(), 4u);
        EXPECT_EQ(drawn[1], (std::pair<u16, u16>{2, r.most}));
        ASSERT_EQ(sections(), (std::vector<std::string>{"MERCENARIES"}));
        EXPECT_EQ(boxes.calls[0].strings[1], r.text);
        EXPECT_EQ(boxes.calls[0].numbers[0], r.price);
        EXPECT_EQ(boxes.calls[0].argument, 1);
    }
    EXPECT_EQ(nation_gold_field(0), 100000); // declined
}

// ---- uprisings and the mobilisation ------------------------------------------------------------

TEST_F(IndependenceWar, UprisingChanceByDifficulty) {
    colony(5, 3, "Inland", 2, 50);
    for (const u8 e : {u8{0}, u8{4}}) {
        game_header_set_difficulty(e);
        drawn.clear();
        draws = {0};
        call_tory_uprising(0);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{0, static_cast<u16>(e + 1)}}));
        EXPECT_EQ(game_header_unit_count(), 0);
    }
}

TEST_F(IndependenceWar, UprisingRaisesTheLastScoreAroundTheBestColony) {
    const i16 c = colony(5, 3, "Inland", 2, 50); // ((200 - 100) x 2) / 100 + 0 + 1 = 3
    // Chance, then N = 3: veteran (odd) and dragoons (a multiple of 3); N = 2 nothing; N = 1
    // veteran.
    draws = {1, 1, 0, 0};
    boxes.answer(0);
    call_tory_uprising(0);
    EXPECT_EQ(drawn.size(), 4u);
    EXPECT_EQ(sections(), (std::vector<std::string>{"TORYUPRISING"}));
    EXPECT_EQ(boxes.calls[0].strings[0], "Inland");
    EXPECT_NE(colony_request_flags(w(c)) & COLONY_UPRISING_MARK, 0);
    // Directions north, north-east, east.
    EXPECT_EQ(units_at(5, 2), (std::vector<std::string>{"1/1/21"}));
    EXPECT_EQ(units_at(6, 2), (std::vector<std::string>{"1/1/28"}));
    EXPECT_EQ(units_at(6, 3), (std::vector<std::string>{"1/1/28"}));
    EXPECT_EQ(game_header_unit_count(), 3);
    EXPECT_EQ(world_check(), "");

    // The marked colony is passed over; without another, nothing happens.
    draws = {1};
    call_tory_uprising(0);
    EXPECT_EQ(game_header_unit_count(), 3);
}

TEST_F(IndependenceWar, UprisingTakesItsSizeFromTheLastColonyExamined) {
    const i16 a = colony(5, 3, "Inland", 4, 0); // 8 + 1 = 9
    colony(10, 6, "Island", 4, 0);              // no land neighbour: -1
    draws = {1};
    call_tory_uprising(0);
    EXPECT_EQ(game_header_unit_count(), 0);
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(colony_request_flags(w(a)) & COLONY_UPRISING_MARK, 0); // cleared again

    // A king's unit next to a colony rules it out: Inland -1, Island -1, Harbour 1 (the last
    // and the best) raises one soldier on its first free land neighbour, east.
    const i16 b = colony(3, 2, "Harbour", 1, 100); // ((200 - 200) x 1) / 100 + 1 = 1
    world.unit(UNIT_SOLDIERS, 1, 6, 4);
    draws = {1, 0};
    boxes.answer(0);
    call_tory_uprising(0);
    EXPECT_EQ(sections(), (std::vector<std::string>{"TORYUPRISING"}));
    EXPECT_EQ(units_at(4, 2), (std::vector<std::string>{"1/1/28"}));
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_NE(colony_request_flags(w(b)) & COLONY_UPRISING_MARK, 0);
}

TEST_F(IndependenceWar, MobilisationPromotesVeteransByLiberty) {
    struct row {
        u16 people;
        i32 liberty;
        u16 veterans;
        u16 promoted;
    };
    // k = min(pop x (L - 50) / 50, pop / 2), at least 1.
    const row rows[] = {{8, 75, 5, 4}, {8, 50, 3, 1}, {4, 100, 3, 2}, {8, 49, 3, 0}};
    const i16 places[4][2] = {{3, 2}, {6, 2}, {3, 4}, {6, 4}};
    for (u16 i = 0; i < 4; ++i) {
        const auto &r = rows[i];
        const i16 c = colony(places[i][0], places[i][1], "Town", r.people, r.liberty);
        for (u16 v = 0; v < r.veterans; ++v)
            unit_set_specialty(w(world.unit(v % 2 ? UNIT_DRAGOONS : UNIT_SOLDIERS, 0,
                                            colony_x(w(c)), colony_y(w(c)))),
                               21);
        world.unit(UNIT_SOLDIERS, 0, colony_x(w(c)), colony_y(w(c))); // not a veteran
    }
    colony(8, 3, "Foreign", 8, 100, 2);
    boxes.answer(0);
    boxes.answer(0);
    boxes.answer(0);
    call_nation_mobilize_continental_army(0);
    EXPECT_EQ(sections(), (std::vector<std::string>{"MOBILIZE2", "MOBILIZE", "MOBILIZE2"}));
    EXPECT_EQ(boxes.calls[0].numbers[0], 4);
    EXPECT_EQ(boxes.calls[2].numbers[0], 2);
    EXPECT_EQ(count_units(UNIT_CONT_ARMY, 0) + count_units(UNIT_CONT_CAV, 0), 7);
    EXPECT_EQ(fakes.count("map_view_redraw_tile"), 3u);
}

// ---- intervention ------------------------------------------------------------------------------

TEST_F(IndependenceWar, InterventionNamesTheLargestCoastalColony) {
    fakes.take("text_file_read_section_line", 3, [](const auto &a) -> u32 {
        const std::string line = "Envoy " + std::to_string(a[2]);
        for (u16 i = 0; i <= line.size(); ++i)
            ds_write8(static_cast<u16>(TEXT_FILE_LINE + i), i < line.size() ? line[i] : 0);
        return 0;
    });
    game_header_set_intervention_nation(2);
    colony(5, 3, "Inland", 9, 0);
    colony(3, 2, "Small", 2, 0);
    colony(8, 4, "Large", 3, 0);
    colony(6, 2, "Alien", 9, 0, 3);
    boxes.answer(0);
    call_intervention_declare_war();
    ASSERT_EQ(sections(), (std::vector<std::string>{"INTERVENTION"}));
    EXPECT_EQ(boxes.calls[0].strings[2], "Envoy 2");
    EXPECT_EQ(boxes.calls[0].strings[3], "Large");
    EXPECT_EQ(fakes.calls_of("message_set_country_name"),
              (std::vector<std::string>{"message_set_country_name 0 1 2",
                                        "message_set_country_name 1 0 0"}));
    EXPECT_EQ(fakes.calls_of("message_set_table_string"),
              (std::vector<std::string>{"message_set_table_string 4 502"}));
    EXPECT_NE(game_header_state_flags() & STATE_FLAG_INTERVENED, 0);

    // Without a coastal colony the rebels' colony 0 is named.
    WorldTest::SetUp();
    world.reset(0);
    world.map({"::::::", ":pppp:", ":pppp:", ":pppp:", "::::::"});
    colony(2, 2, "First", 1, 0);
    colony(3, 2, "Second", 5, 0);
    game_header_set_intervention_nation(1);
    boxes.answer(0);
    call_intervention_declare_war();
    EXPECT_EQ(boxes.calls.back().strings[3], "First");
}

TEST_F(IndependenceWar, InterventionShiploads) {
    declare();
    game_header_set_intervention_nation(2);
    const i16 c = colony(3, 2, "Harbour", 3, 0);
    force(10, 3, 2, 2);
    boxes.answer(0);
    call_foreign_force_arrive(0);
    EXPECT_EQ(sections(), (std::vector<std::string>{"INTERVENE"}));
    EXPECT_EQ(fakes.calls_of("sound_command"), (std::vector<std::string>{"sound_command 63"}));
    EXPECT_EQ(force(), (std::vector<i16>{8, 1, 1, 0}));
    // Slots 2, 2 and 2: infantry, cavalry, artillery in that order, all veterans.
    EXPECT_EQ(units_at(3, 2), (std::vector<std::string>{"9/0/21", "9/0/21", "7/0/21", "7/0/21",
                                                        "11/0/21", "11/0/21"}));
    // The Man-O-War anchored on the best ocean tile (north-east) and stays with the rebels.
    EXPECT_EQ(units_at(4, 1), (std::vector<std::string>{"18/0/0"}));
    EXPECT_EQ(fakes.calls_of("map_view_show_event_tile"),
              (std::vector<std::string>{"map_view_show_event_tile 4 1"}));
    EXPECT_EQ(fakes.count("unit_animate_move"), 6u);

    // Next: cavalry slot 1, artillery 0, infantry 5.
    boxes.answer(0);
    call_foreign_force_arrive(0);
    EXPECT_EQ(force(), (std::vector<i16>{3, 0, 0, 0}));
    EXPECT_EQ(count_units(UNIT_CONT_ARMY, 0), 7);
    EXPECT_EQ(count_units(UNIT_CONT_CAV, 0), 3);
    EXPECT_EQ(colony_population(w(c)), 3);
    // The last warship is used even when no unit is left to land.
    force(0, 0, 1, 0);
    boxes.answer(0);
    call_foreign_force_arrive(0);
    EXPECT_EQ(force(), (std::vector<i16>{0, 0, 0, 0}));
    EXPECT_EQ(count_units(UNIT_MAN_O_WAR, 0), 3);
    EXPECT_EQ(world_check(), "");
}

TEST_F(IndependenceWar, ArrivalColonyDrawnByPopulation) {
    declare();
    colony(3, 2, "Three", 3, 0);
    colony(5, 3, "Inland", 7, 0); // not coastal: not weighed
    colony(8, 4, "One", 1, 0);
    force(1, 0, 1, 0);
    for (const u16 r : {u16{1}, u16{3}, u16{4}}) {
        drawn.clear();
        draws = {r};
        boxes.calls.clear();
        boxes.answer(0);
        game_header_set_intervention_force(WAR_KIND_WARSHIPS, 1);
        call_foreign_force_arrive(0);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{1, 4}}));
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].strings[0], r <= 3 ? "Three" : "One") << r;
    }
}

// ---- mercenaries -------------------------------------------------------------------------------

TEST_F(IndependenceWar, PeacetimeMercenaryPrices) {
    game_header_set_difficulty(2);
    call_european_nation_select(0);
    struct row {
        const char *name;
        std::vector<u16> draws; // chance, power, infantry, r, [artillery], t
        i32 gold;
        const char *text;
        i32 price;
    };
    const row rows[] = {
        {"4800 is too dear for 4799", {0, 0, 3, 1, 0}, 4799, nullptr, 0},
        {"infantry 3 + 1 at 1200", {0, 0, 3, 1, 0}, 4800, "4 #104", 4800},
        {"two artillery", {0, 0, 1, 0, 0, 2}, 100000, "1 #104, 2 #111", 5 * 1400},
        {"one artillery", {0, 0, 2, 0, 1, 6}, 100000, "2 #104, #111", 4 * 1800},
        {"no chance", {1}, 100000, nullptr, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        draws.assign(r.draws.begin(), r.draws.end());
        boxes.calls.clear();
        gold(0, r.gold);
        if (r.text) boxes.answer(1);
        call_mercenaries_offer();
        EXPECT_TRUE(draws.empty());
        if (!r.text) {
            EXPECT_TRUE(boxes.calls.empty());
            continue;
        }
        ASSERT_EQ(sections(), (std::vector<std::string>{"MERCENARIES"}));
        EXPECT_EQ(boxes.calls[0].strings[1], r.text);
        EXPECT_EQ(boxes.calls[0].numbers[0], r.price);
        EXPECT_EQ(nation_gold_field(0), r.gold);
    }
    EXPECT_EQ(game_header_reserved_word(), 0);
}

TEST_F(IndependenceWar, PeacetimeOfferNeedsATreaty) {
    call_european_nation_select(0);
    gold(0, 100000);
    draws = {0, 2};
    call_mercenaries_offer();
    EXPECT_EQ(game_header_reserved_word(), 2); // drawn, and no treaty with power 2
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(drawn.size(), 2u);

    nation_set_relation_field(2, 0, RELATION_MET | RELATION_PEACE);
    draws = {0, 2};
    boxes.answer(1);
    call_mercenaries_offer();
    EXPECT_EQ(sections(), (std::vector<std::string>{"MERCENARIES"}));
    EXPECT_EQ(fakes.calls_of("message_set_country_name").back(), "message_set_country_name 0 0 2");

    // After the declaration the peacetime offer never comes.
    declare();
    drawn.clear();
    call_mercenaries_offer();
    EXPECT_TRUE(drawn.empty());
}

TEST_F(IndependenceWar, HiredMercenariesLandOrArePaidBack) {
    call_european_nation_select(0);
    game_header_set_reserved_word(0);
    colony(5, 3, "Inland", 2, 0);
    // No coastal colony: the company is paid for and then the price goes back.
    gold(0, 9000);
    mercenary_company_set(WAR_KIND_INFANTRY, 2);
    mercenary_company_set(WAR_KIND_ARTILLERY, 1);
    boxes.answer(2);
    call_mercenary_force_offer(far_make(DATA_SEGMENT, 0x05A2), 4000, 0x05E7);
    EXPECT_EQ(nation_gold_field(0), 9000);
    EXPECT_EQ(game_header_unit_count(), 0);

    // With a harbour the company lands as the power's war units, veterans, and the ship leaves.
    colony(3, 2, "Harbour", 2, 0);
    boxes.answer(2);
    boxes.answer(0);
    call_mercenary_force_offer(far_make(DATA_SEGMENT, 0x05A2), 4000, 0x05E7);
    EXPECT_EQ(sections(), (std::vector<std::string>{"MERCENARIES", "MERCENARIES", "MERCS"}));
    EXPECT_EQ(nation_gold_field(0), 5000);
    EXPECT_EQ(units_at(3, 2), (std::vector<std::string>{"4/0/21", "4/0/21", "11/0/21"}));
    EXPECT_EQ(count_units(UNIT_MAN_O_WAR, 0), 0);
    EXPECT_EQ(world_check(), "");

    // Declined: nothing paid.
    boxes.answer(1);
    call_mercenary_force_offer(far_make(DATA_SEGMENT, 0x05A2), 4000, 0x05E7);
    EXPECT_EQ(nation_gold_field(0), 5000);
}

// ---- the landings ------------------------------------------------------------------------------

TEST_F(IndependenceWar, ColonyDefenceFigure) {
    const i16 c = colony(3, 2, "Fortress", 1, 0);
    colony_set_stock(w(c), 15, 300);
    for (int i = 0; i < 2; ++i) unit_set_specialty(w(world.unit(UNIT_SOLDIERS, 0, 3, 2)), 21);
    world.unit(UNIT_CARAVEL, 0, 3, 2); // ships do not count
    call_colony_select(c);
    EXPECT_EQ(call_selected_colony_defence_strength(), 6); // 4 + 2 x (24 >> 4)
    colony_set_buildings(w(c), 0, 0x02);                   // a fort: 3h / 2
    EXPECT_EQ(call_selected_colony_defence_strength(), 9);
    colony_set_buildings(w(c), 0, 0x06); // a fortress
    EXPECT_EQ(call_selected_colony_defence_strength(), 12);
    const i16 d = colony(5, 3, "Bare", 1, 0);
    call_colony_select(d);
    EXPECT_EQ(call_selected_colony_defence_strength(), 1);
}

TEST_F(IndependenceWar, CaptureOnATile) {
    world.unit(UNIT_SOLDIERS, 1, 4, 2);  // the king's: stays
    world.unit(UNIT_COLONISTS, 2, 4, 2); // a computer power's: silently
    world.unit(UNIT_SOLDIERS, 0, 4, 2);  // the human's: told
    world.unit(UNIT_COLONISTS, 0, 2, 2); // on water, not a ship: silently
    world.unit(UNIT_CARAVEL, 0, 2, 2);
    boxes.answer(0);
    boxes.answer(0);
    call_tile_capture_rebel_units(4, 2);
    call_tile_capture_rebel_units(2, 2);
    EXPECT_EQ(sections(), (std::vector<std::string>{"SEIZURELAND", "SEIZURESEA"}));
    EXPECT_EQ(boxes.calls[0].argument, 1);
    EXPECT_EQ(boxes.calls[1].argument, 0);
    EXPECT_EQ(units_at(4, 2), (std::vector<std::string>{"1/1/28"}));
    EXPECT_TRUE(units_at(2, 2).empty());
}

TEST_F(IndependenceWar, LandingsSpendTheReserve) {
    colony(3, 2, "Harbour", 1, 0);
    struct row {
        std::vector<i16> before, after;
        u16 landed;
    };
    // Defence 1: three units land on the one tile next to both ship and colony.
    const row rows[] = {
        {{4, 0, 1, 0}, {1, 0, 0, 0}, 3}, // total 5: not the last landing
        {{2, 0, 2, 0}, {0, 0, 0, 0}, 2}, // total 4: the last, the rest written off
        {{0, 0, 3, 0}, {0, 0, 0, 0}, 0}, // warships only: written off
    };
    i16 ships = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.before[0]);
        reserve(r.before[0], r.before[1], r.before[2], r.before[3]);
        const i16 units = count_units(UNIT_REGULARS, 1);
        if (r.landed) boxes.answer(0);
        call_ref_land_invasion(0);
        EXPECT_EQ(reserve(), r.after);
        EXPECT_EQ(count_units(UNIT_REGULARS, 1) - units, r.landed);
        if (r.landed) ++ships;
        EXPECT_EQ(count_units(UNIT_MAN_O_WAR, 1), ships);
    }
    EXPECT_EQ(units_at(4, 2).size(), 5u);
    EXPECT_EQ(fakes.calls_of("map_view_show_event_tile").front(), "map_view_show_event_tile 4 1");
    EXPECT_EQ(world_check(), "");

    // No warship in the reserve: one is granted when the king has none on the map.
    reserve(5, 0, 0, 0);
    call_ref_land_invasion(0);
    EXPECT_EQ(reserve(), (std::vector<i16>{5, 0, 1, 0}));
    reserve(5, 0, 0, 0);
    ds_write8(static_cast<u16>(STATS_UNITS_BY_TYPE + 19 * 1 + UNIT_MAN_O_WAR), 1);
    call_ref_land_invasion(0);
    EXPECT_EQ(reserve(), (std::vector<i16>{5, 0, 0, 0}));
}

TEST_F(IndependenceWar, LandingChoosesTheLeastLoyalColonyAndItsSeaTile) {
    colony(3, 2, "Loyal", 5, 80); // (125 - 80) x 5 = 225
    colony(8, 4, "Rebel", 5, 40); // (125 - 40) x 5 = 425
    reserve(10, 0, 2, 0);
    boxes.answer(0);
    call_ref_land_invasion(0);
    ASSERT_EQ(sections(), (std::vector<std::string>{"INVASION"}));
    EXPECT_EQ(boxes.calls[0].strings[0], "Rebel");

    // At Loyal the north-east tile touches two free land tiles, the south-west one too, the
    // north tile one. A rebel Man-O-War on the north-east tile makes it score 1, so the
    // south-west tile wins; the rebel caravel there is seized before the king's ship anchors.
    colony_set_liberty_bells(1, 100);
    world.unit(UNIT_MAN_O_WAR, 0, 4, 1);
    world.unit(UNIT_CARAVEL, 0, 2, 3);
    reserve(10, 0, 2, 0);
    boxes.calls.clear();
    boxes.answer(0);
    boxes.answer(0);
    call_ref_land_invasion(0);
    EXPECT_EQ(sections(), (std::vector<std::string>{"SEIZURESEA", "INVASION"}));
    EXPECT_EQ(boxes.calls[1].strings[0], "Loyal");
    EXPECT_EQ(units_at(2, 3), (std::vector<std::string>{"18/1/0"}));
}

TEST_F(IndependenceWar, DefenceAdjustmentReadsTheLastUnitLeftBehind) {
    // Defence (250 + 50) / 100 + 1 = 4: four land. A king's soldier next to the colony lowers it
    // only when the nation read through "last unit" (-1 here: DS:312Bh) is the king's.
    const i16 c = colony(3, 2, "Harbour", 1, 0);
    colony_set_stock(w(c), 15, 250);
    world.unit(UNIT_SOLDIERS, 1, 3, 3);
    for (const u8 byte : {u8{0}, u8{1}}) {
        SCOPED_TRACE(static_cast<int>(byte));
        ds_write8(0x312B, byte);
        reserve(10, 0, 2, 0);
        boxes.answer(0);
        call_ref_land_invasion(0);
        EXPECT_EQ(reserve()[WAR_KIND_INFANTRY], byte == 0 ? 6 : 7);
        // Clear the landing for the next row.
        for (i16 u = static_cast<i16>(game_header_unit_count() - 1); u >= 1; --u)
            call_unit_delete(u);
    }
}

} // namespace
