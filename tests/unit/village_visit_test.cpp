// Village visits (src/game/natives: trade_values, village_trade, village_visit,
// village_learning, village_missions, village_pressure). Worlds come from the world fixture
// builder; the records, alarm lookups, units, colonies and powers are the real modules. The
// draws of random_between are answered by range, the alarm changes, music, sounds and map
// redraws are recorded stand-ins, and the messages are recorded by the text-box double.
#include "world_fixture.h"

#include "call_recorder.h"
#include "colony_record.h"
#include "crt_data.h"
#include "fixes.h"
#include "game_header.h"
#include "glue_trade_values.h"
#include "glue_village_learning.h"
#include "glue_village_missions.h"
#include "glue_village_pressure.h"
#include "glue_village_table.h"
#include "glue_village_trade.h"
#include "glue_village_visit.h"
#include "names.h"
#include "nation_record.h"
#include "numbered_strings.h"
#include "random.h"
#include "settings.h"
#include "text_box_double.h"
#include "text_file.h"
#include "trade_values.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_learning.h"
#include "village_missions.h"
#include "village_pressure.h"
#include "village_record.h"
#include "village_table.h"
#include "village_trade.h"
#include "village_visit.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

// Runs visits of European units to a village on a small made-up map and checks what they leave
// behind: boxes and menus shown, alarm changes asked for, gold, cargo, and the unit itself. The
// routines are called through their glue and work on the selected village, so a village is placed
// and selected before the call. Random draws, menu answers and box answers are set beforehand to
// choose the branch, and box answers are used up in the order the boxes appear. Table tests
// rebuild the world for each row, since the records are shared state.
constexpr u8 ENGLAND = 0, FRANCE = 1, SPAIN = 2;
// Tribe indexes, as the tribe records take them. Calls that expect a nation number get
// TRIBE_FIRST_NATION added to them.
constexpr u8 INCAS = 0, ARAWAKS = 2, SIOUX = 6;
constexpr u8 MET = 0x20, PEACE = 0x40;
constexpr u16 SCRATCH = 0xF800; // test texts in the data segment, above the stack

// The draws: a rule per range (lo, hi), else the low bound.
std::map<std::pair<u16, u16>, u16> draw_rules;
// The ranges asked for, in order, so that a test can check a bound the routine has computed even
// when the number drawn does not show it.
std::vector<std::pair<u16, u16>> draw_ranges;
std::vector<std::string> menu_sections;
std::vector<u16> menu_ids;
std::vector<std::string> menu_texts;
// What the next menu returns. 10 is Never Mind in the greeting menu; the hold and war path menus
// have ids of their own, and -1 is Escape.
i16 menu_answer = 10;

std::string ds_string(u16 offset) {
    char text[128];
    mem_read_string(cpu.DS, offset, text, sizeof text);
    return text;
}

// The fixture of the visit tests: it replaces the routines around a visit, gives the units their
// type bytes and offers short ways to build a village, a relation or a founding father. The draw
// rules and menu records lie outside the class, so SetUp has to empty them, or one test's rules
// would answer another's draws.
class Visits : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        draw_rules.clear();
        draw_ranges.clear();
        menu_sections.clear();
        menu_ids.clear();
        menu_texts.clear();
        menu_answer = 10;
        // The number is the count of stack words handed over as a; arguments in registers are
        // named in a list at the end. A range without a rule returns its low bound, so a rule with
        // a wrong bound has no effect and raises no error.
        fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 {
            draw_ranges.emplace_back(a[0], a[1]);
            const auto rule = draw_rules.find({a[0], a[1]});
            return rule != draw_rules.end() ? rule->second : a[0];
        });
        for (const char *name : {"random_reseed", "map_view_dissolve"}) fakes.take(name, 0);
        for (const char *name : {"random_seed", "music_set_next_mood", "music_change_mood",
                                 "first_event_show", "map_view_redraw", "sound_command"})
            fakes.take(name, 1);
        fakes.take("map_view_centre_on", 3);
        fakes.take("unit_reveal_map_around", 0, nullptr, {"ax", "dx"});
        // The clock moves 30 ticks at each reading, so a loop that waits for time to pass comes to
        // its end. A clock that stood still would hang the test.
        fakes.take("clock_ticks", 0, [](const std::vector<u16> &) -> u32 {
            static u32 ticks = 0;
            return ticks += 30;
        });
        // The change is recorded but not carried out: a tribe's alarm stays at the value the test
        // gave it, even after several visits.
        fakes.take("tribe_change_alarm", 4);
        // Adjectives answer from 100 and people names from 200, so a string number shows which of
        // the two was asked for and for which nation.
        fakes.take("nation_adjective", 1,
                   [](const std::vector<u16> &a) -> u32 { return 100u + a[0]; });
        fakes.take("nation_people_name", 1,
                   [](const std::vector<u16> &a) -> u32 { return 200u + a[0]; });
        // The section name comes in AX as an offset in the data segment, so it is read at once,
        // while DS is still the caller's.
        fakes.take("message_load", 0,
                   [](const std::vector<u16> &a) -> u32 {
                       menu_sections.push_back(ds_string(a[0]));
                       return 0x70000010u;
                   },
                   {"ax", "bx", "dx"});
        // The text is a far pointer, offset in a[2] and segment in a[3], and a[4] is the id that
        // the menu returns when the entry is chosen.
        fakes.take("message_add_element", 5, [](const std::vector<u16> &a) -> u32 {
            menu_ids.push_back(a[4]);
            char text[128];
            mem_read_string(a[3], a[2], text, sizeof text);
            menu_texts.emplace_back(text);
            return 0x70000020u;
        });
        // The cast keeps the sign bits in the low word: -1 is returned as FFFFh, which a caller
        // reading AX as signed sees as -1 again.
        fakes.take("message_run", 2,
                   [](const std::vector<u16> &) -> u32 { return static_cast<u16>(menu_answer); });
        // The menu pointers returned above are made up and belong to no allocated block, so the
        // real memory_free must not get them.
        fakes.take("memory_free", 2);
        plains(9, 9);
        fill_types();
    }
    // The attack and moves bytes of the European units met here, as the names tables give them.
    static void fill_types() {
        // Indexed by unit type, 0 to 18. A type beyond 18 has no entry here, so a test that uses
        // one must write its bytes itself.
        static constexpr u8 ATTACK[19] = {0, 2, 0, 0, 3, 1, 2, 3, 4, 4, 0, 5, 0, 0, 0, 0, 2, 4, 6};
        for (u16 t = 0; t < 19; ++t) {
            ds_write8(static_cast<u16>(unit_type_record_at(t) + UNIT_TYPE_ATTACK), ATTACK[t]);
            // With three moves for each of these types, a unit whose moves are used up reads 3 in
            // unit_moves_used, the value the tests look for.
            ds_write8(static_cast<u16>(unit_type_record_at(t) + UNIT_TYPE_MOVES), 3);
        }
    }
    // An open map of plains, w x h inner tiles inside an ocean ring.
    void plains(int w, int h) {
        // plains(9, 9) makes 11 x 11 tiles with land at 1 to 9 both ways. The village at (4, 4)
        // thus has land on each side, and its 5 x 5 surroundings, 2 to 6, stay clear of the ocean
        // ring.
        map_art art;
        art.push_back(std::string(static_cast<std::size_t>(w + 2), '~'));
        for (int y = 0; y < h; ++y)
            art.push_back("~" + std::string(static_cast<std::size_t>(w), 'p') + "~");
        art.push_back(std::string(static_cast<std::size_t>(w + 2), '~'));
        world.map(art);
    }
    // The relation is held twice, in the tribe's record and in the nation's. Both get the same
    // flags, as a routine may read either side.
    static void meet(u16 tribe, u16 n, u8 flags) {
        tribe_set_relation(tribe, n, flags);
        nation_set_relation_field(n, TRIBE_FIRST_NATION + tribe, flags);
    }
    // The fathers are one bit each: 23 is bit 7 of byte 2 and 10 is bit 2 of byte 1. The old bits
    // are kept, so several calls add up.
    static void father(u16 n, u16 f) {
        nation_set_father_bits(n, f / 8,
                               static_cast<u8>(nation_father_bits(n, f / 8) | 1 << f % 8));
    }
    std::vector<std::string> shown() const {
        std::vector<std::string> s;
        for (const auto &c : boxes.calls) s.push_back(c.section);
        return s;
    }
    // A call reads as its name and arguments: "tribe_change_alarm 6 0 -25 0" is tribe 6, nation 0,
    // a fall of 25. Tests compare the whole list, so an extra call fails too.
    std::vector<std::string> alarm_changes() const { return fakes.calls_of("tribe_change_alarm"); }
    // A village of the tribe at (4, 4), selected, with its tribe.
    i16 village(u8 tribe, u8 population = 3, bool capital = false) {
        const i16 v = world.village(tribe, 4, 4, population, capital);
        call_village_select(v);
        return v;
    }

    // Members are built in the order they are declared, so this one must stay above fakes.
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
};

// ---- trade values ----------------------------------------------------------------------------

class TradeValues : public Visits {
  protected:
    // Every tile answers the terrain of the art at its offset from the village (5 x 5, rows
    // north to south); the calls are recorded.
    void terrain(const std::vector<std::string> &art) {
        square = art;
        // The lambda reads square and tallied through this object, so both must be members. The
        // offset from (4, 4) plus 2 is the index: tiles 2 to 6 become 0 to 4, and a tile farther
        // out would index past the art.
        fakes.take("map_terrain_type", 2, [this](const std::vector<u16> &a) -> u32 {
            tallied.emplace_back(static_cast<i16>(a[0]), static_cast<i16>(a[1]));
            const int j = static_cast<i16>(a[0]) - 4 + 2, i = static_cast<i16>(a[1]) - 4 + 2;
            return code(square[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]);
        });
    }
    // The terrain number for each letter of the art. A letter without a case counts as plains, so
    // a misspelt one goes unnoticed.
    static u32 code(char c) {
        switch (c) {
        case 'd': return 1;
        case 'p': return 2;
        case 's': return 5;
        case 'a': return 24;
        case '~': return 25;
        default: return 2;
        }
    }
    std::vector<std::string> square;
    std::vector<std::pair<i16, i16>> tallied;
};

TEST_F(TradeValues, OceanAroundALevelZeroVillageFeedsItEveryThirdTile) {
    village(INCAS, 1);
    terrain({"~~~~~", "~~~~~", "~~a~~", "~~~~~", "~~~~~"});
    call_selected_village_compute_trade_values();
    // 24 water tiles: F = 16, D = 4 (arctic); food supply 16 x 2 / 7 = 4, demand 4 x 2 x 2 = 16,
    // then the balance: supply max(4 - 8, 1), demand 16 - 2.
    EXPECT_EQ(village_supply(TRADE_FOOD), 1);
    // Where a good has both supply and demand, each loses half of what the other was and is held
    // at 1 or more: 4 - 16 / 2 becomes 1, and 16 - 4 / 2 gives 14. The halves must come from the
    // values before the balance, or the second would be wrong.
    EXPECT_EQ(village_demand(TRADE_FOOD), 14);
    EXPECT_EQ(village_supply(TRADE_ORE), 0);    // level 0: no ore
    EXPECT_EQ(village_supply(TRADE_SILVER), 0); // nor silver
    // The 5 x 5 square is asked for once per tile, the village's own included.
    EXPECT_EQ(tallied.size(), 25u);
}

TEST_F(TradeValues, ColoniesMaskOnlyTheCellsTheyWork) {
    const std::vector<std::string> open(5, "ppppp");
    struct row {
        const char *name;
        i16 cx, cy;
        std::size_t tallied;
    } rows[] = {{"no colony", -1, -1, 25}, {"at +2,+2", 6, 6, 25}, {"at -2,-2", 2, 2, 23}};
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        village(INCAS, 3);
        // A negative cx stands for the row without a colony.
        if (r.cx >= 0) world.colony(ENGLAND, r.cx, r.cy, "Fort");
        terrain(open);
        // tallied gathers the calls of the rows before, so it is emptied to make the count belong
        // to this row.
        tallied.clear();
        // The colony works only its own grid cell (1, 2).
        fakes.take("selected_colony_tile_worker", 2, [](const std::vector<u16> &a) -> u32 {
            return a[0] == 1 && a[1] == 2 ? 0u : 255u;
        });
        call_village_select(0);
        call_selected_village_compute_trade_values();
        EXPECT_EQ(tallied.size(), r.tallied) << r.name;
        if (r.tallied == 23) {
            for (const auto &t : tallied) {
                EXPECT_FALSE(t.first == 4 && t.second == 4) << "the village's own tile";
                EXPECT_FALSE(t.first == 3 && t.second == 4) << "the worked cell";
            }
        }
    }
}

TEST_F(TradeValues, ToolsDemandShiftsInSixteenBits) {
    struct row {
        u8 population, level;
        int plains; // D + 2 each; the rest desert
        i16 expected;
    } rows[] = {{3, 1, 0, 8}, {3, 2, 10, 50}, {7, 2, 11, 0}, {3, 0, 0, 0}};
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        village(INCAS, r.population);
        tribe_set_level(INCAS, r.level);
        std::vector<std::string> art(5, "ddddd");
        // The plains fill the square row by row from the north-west: 11 of them take two full rows
        // and the first tile of the third. The centre, which would be the thirteenth, stays desert
        // in these rows.
        for (int k = 0; k < r.plains; ++k)
            art[static_cast<std::size_t>(k / 5)][static_cast<std::size_t>(k % 5)] = 'p';
        terrain(art);
        call_selected_village_compute_trade_values();
        // The row with population 7 and 11 plains expects 0, although population 3 with 10 plains
        // at the same level gives 50. This pins the cut to sixteen bits, which wider arithmetic
        // would lose.
        EXPECT_EQ(village_demand(TRADE_TOOLS), r.expected)
            << int(r.population) << "/" << int(r.level);
    }
}

TEST_F(TradeValues, TradeHistoryAndBalance) {
    // The rows fit a step of 2 x ((history + 50) / 100), truncated toward zero. 50 takes 2 from
    // the demand and 150 takes 4; -149 gives -99 / 100 = 0 and leaves the supply at 100, while
    // -150 gives -1 and takes 2 from it.
    struct row {
        const char *name;
        u16 good;
        i16 history;
        u8 herds, level;
        i16 horses;
        i16 supply, demand;
    } rows[] = {
        {"received 50", TRADE_TRADE_GOODS, 50, 0, 0, 0, 0, 22 - 2},
        {"received 150", TRADE_TRADE_GOODS, 150, 0, 0, 0, 0, 22 - 4},
        {"sold 149", TRADE_SUGAR, -149, 0, 0, 0, 100, 0},
        {"sold 150", TRADE_SUGAR, -150, 0, 0, 0, 98, 0},
        {"10/10", TRADE_HORSES, 50, 6, 0, 10, 5, 5},
        {"2/40", TRADE_HORSES, 50, 8, 0, 40, 39, 1},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        village(INCAS, 3);
        ds_write8(TRIBE_VILLAGE_COUNTS + INCAS, 1);
        tribe_set_level(INCAS, r.level);
        tribe_set_horse_herds(INCAS, static_cast<i8>(r.herds));
        tribe_set_horses(INCAS, r.horses);
        tribe_set_trade_history(INCAS, r.good, r.history);
        terrain(std::vector<std::string>(5, "sssss"));
        call_selected_village_compute_trade_values();
        // The horse rows are named demand/supply before the balance. 10/10 ends as 5 and 5. 2/40
        // ends with supply 40 - 1 = 39 and demand 2 - 20, held at 1. The rows with a zero on one
        // side skip the balance and keep that zero.
        EXPECT_EQ(village_supply(r.good), r.supply) << r.name;
        EXPECT_EQ(village_demand(r.good), r.demand) << r.name;
    }
}

TEST_F(TradeValues, DebugSwitchDrawsTheGoodsAndWaitsForAKey) {
    village(INCAS, 3);
    terrain(std::vector<std::string>(5, "ppppp"));
    fakes.take("tiny_text_draw_colored", 5);
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    // Replaced so that the test does not stop for a key press; the count below shows that the wait
    // was reached once.
    fakes.take("key_read", 0);
    ds_write8(TRADE_DEBUG_OPTIONS, TRADE_DEBUG_SUPPLY_DEMAND);
    call_selected_village_compute_trade_values();
    EXPECT_GT(fakes.count("tiny_text_draw_colored"), 3u);
    EXPECT_EQ(fakes.count("key_read"), 1u);
}

// ---- entering a village ----------------------------------------------------------------------

TEST_F(Visits, GreetingMenusByUnitAndAttitude) {
    // The alarm alone picks the section here: up to 24 is happy, 25 to 49 medium, 50 to 74 bad,
    // and 75 or more war. The tensions of 127 and 128 stand beside the limits 24 and 49 to show
    // that they do not move the band.
    struct row {
        const char *name;
        u8 type;
        u8 relation;
        i16 alarm, tension;
        // The nation whose mission stands in the village, 255 for none. It changes a missionary's
        // entries: without a mission 3 is offered, with another power's 4, and with his own
        // neither.
        u8 mission;
        const char *section;
        // The entry ids in the order they were added, with 10 last. Without peace the entries 5
        // and 8 are left out. The wagon train's 1 turns into 2 when the alarm goes from 74 to 75.
        std::vector<u16> ids;
    } rows[] = {
        {"colonist", UNIT_COLONISTS, MET | PEACE, 0, 0, 255, "VILLAGEHAPPY", {5, 10}},
        {"colonist, no peace", UNIT_COLONISTS, MET, 0, 0, 255, "VILLAGEHAPPY", {10}},
        {"missionary", UNIT_MISSIONARIES, MET | PEACE, 0, 0, 255, "VILLAGEHAPPY", {3, 7, 10}},
        {"missionary, French mission",
         UNIT_MISSIONARIES,
         MET | PEACE,
         0,
         0,
         FRANCE,
         "VILLAGEHAPPY",
         {4, 7, 10}},
        {"missionary, own mission",
         UNIT_MISSIONARIES,
         MET | PEACE,
         0,
         0,
         ENGLAND,
         "VILLAGEHAPPY",
         {7, 10}},
        {"scout", UNIT_SCOUTS, MET | PEACE, 24, 127, 255, "VILLAGEHAPPY", {6, 8, 9, 10}},
        {"scout, no peace", UNIT_SCOUTS, MET, 25, 0, 255, "VILLAGEMEDIUM", {6, 9, 10}},
        {"soldier", UNIT_SOLDIERS, MET | PEACE, 49, 128, 255, "VILLAGEMEDIUM", {9, 8, 10}},
        {"dragoon, no peace", UNIT_DRAGOONS, MET, 50, 0, 255, "VILLAGEBAD", {9, 10}},
        {"treasure", UNIT_TREASURE, MET | PEACE, 74, 0, 255, "VILLAGEBAD", {10}},
        {"wagon train", UNIT_WAGON_TRAIN, MET, 74, 0, 255, "VILLAGEBAD", {1, 10}},
        {"wagon train, angry", UNIT_WAGON_TRAIN, MET, 75, 0, 255, "VILLAGEWAR", {2, 10}},
        {"caravel", UNIT_CARAVEL, MET | PEACE, 74, 63, 255, "VILLAGEBAD", {1, 10}},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        menu_sections.clear();
        menu_ids.clear();
        const i16 v = village(SIOUX);
        const u8 tribe = SIOUX;
        meet(tribe, ENGLAND, r.relation);
        tribe_set_alarm_field(tribe, ENGLAND, r.alarm);
        village_set_tension(static_cast<u16>(v), ENGLAND, r.tension);
        village_set_mission(static_cast<u16>(v), r.mission);
        const i16 u = world.unit(r.type, ENGLAND, 4, 3);
        menu_answer = 10;
        EXPECT_EQ(call_unit_enter_village(u, 4, 4), 1) << r.name;
        // The next line reads the first section, so the test has to stop here if no menu was
        // loaded.
        ASSERT_EQ(menu_sections.size(), 1u) << r.name;
        EXPECT_EQ(menu_sections[0], r.section) << r.name;
        EXPECT_EQ(menu_ids, r.ids) << r.name;
        EXPECT_EQ(unit_moves_used(static_cast<u16>(u)), 3)
            << r.name << ": Never Mind uses up the moves";
    }
}

// With no alarm set, the Sioux of the table above greet with VILLAGEHAPPY; this tribe has a
// section of its own for the same mood. The relation is met without peace, which does not change
// the section.
TEST_F(Visits, TheArawaksLookSavageWhenCalm) {
    village(ARAWAKS);
    meet(ARAWAKS, ENGLAND, MET);
    const i16 u = world.unit(UNIT_COLONISTS, ENGLAND, 4, 3);
    EXPECT_EQ(call_unit_enter_village(u, 4, 4), 1);
    EXPECT_EQ(menu_sections, std::vector<std::string>{"VILLAGESAVAGE"});
}

// A ship the natives refuse is turned back with its moves used up, a computer power's as a
// human's; only the human's owner hears why: the boxes speak to him of his own ship ("we must
// first meet the natives on land", "keep your ships from our shores").
TEST_F(Visits, ShipsTheNativesRefuse) {
    // The rows stand on the refusing side of each limit. The greeting table has the other side: a
    // caravel at alarm 74 and tension 63 still gets the menu with the trade entry.
    struct row {
        const char *name;
        u8 relation;
        i16 alarm, tension;
        const char *section;
    } rows[] = {{"not met", 0, 0, 0, "DONTKNOWSHIPS"},
                {"alarm 75", MET, 75, 0, "MADATSHIPS"},
                {"tension 64", MET, 0, 64, "MADATSHIPS"}};
    for (const row &r : rows) {
        for (const u16 power : {ENGLAND, FRANCE}) { // the human's ship, a computer's
            const std::string name =
                std::string(r.name) + (power == ENGLAND ? ", the human's" : ", a computer's");
            world.reset();
            plains(9, 9);
            fill_types();
            // An answer is queued just for the human's ship. A computer's ship shows no box, so an
            // answer queued for it would be left over for a later one.
            if (power == ENGLAND) boxes.answer(0);
            const i16 v = village(SIOUX);
            meet(SIOUX, power, r.relation);
            tribe_set_alarm_field(SIOUX, power, r.alarm);
            village_set_tension(static_cast<u16>(v), power, r.tension);
            const i16 u = world.unit(UNIT_CARAVEL, power, 5, 4);
            // The difference is checked rather than the total, because the boxes of earlier rows
            // are still in the list.
            const std::size_t before = boxes.calls.size();
            EXPECT_EQ(call_unit_enter_village(u, 4, 4), 1) << name;
            if (power == ENGLAND) {
                ASSERT_EQ(boxes.calls.size(), before + 1) << name;
                EXPECT_EQ(boxes.calls.back().section, r.section) << name;
            } else {
                EXPECT_EQ(boxes.calls.size(), before) << name;
            }
            EXPECT_EQ(unit_moves_used(static_cast<u16>(u)), 3) << name;
            // The refusal comes before the greeting, so no menu section may have been loaded.
            EXPECT_TRUE(menu_sections.empty()) << name;
        }
    }
}

// The result tells the mover what became of the unit. 0 comes back for the attack, with the moves
// untouched so that the unit can still spend them; 1 ends the step; 2 means that the unit no
// longer exists, and its index must not be used again.
TEST_F(Visits, ResultsForTheMover) {
    // Attack: result 0, the moves left alone, the hostility flag set.
    const i16 v = village(SIOUX);
    meet(SIOUX, ENGLAND, MET | PEACE);
    const i16 soldier = world.unit(UNIT_SOLDIERS, ENGLAND, 4, 3);
    menu_answer = 9;
    EXPECT_EQ(call_unit_enter_village(soldier, 4, 4), 0);
    EXPECT_EQ(unit_moves_used(static_cast<u16>(soldier)), 0);
    EXPECT_TRUE(nation_relation_field(ENGLAND, TRIBE_FIRST_NATION + SIOUX) & 0x04);

    // A mission founded: the unit is used up, result 2.
    boxes.answer(0);
    const i16 missionary = world.unit(UNIT_MISSIONARIES, ENGLAND, 4, 5);
    // Entry 3 is the founding of a mission, which the menu offers because the village has none
    // yet. The box answer queued above is for the message that follows.
    menu_answer = 3;
    EXPECT_EQ(call_unit_enter_village(missionary, 4, 4), 2);
    EXPECT_EQ(village_mission(static_cast<u16>(v)), ENGLAND);

    // No village on the tile: result 1, nothing touched.
    EXPECT_EQ(call_unit_enter_village(soldier, 2, 2), 1);
    EXPECT_EQ(unit_moves_used(static_cast<u16>(soldier)), 0);
}

TEST_F(Visits, TheDenounceEntryIsFilledWithoutAFormatParser) {
    const i16 v = village(SIOUX);
    meet(SIOUX, ENGLAND, MET | PEACE);
    village_set_mission(static_cast<u16>(v), FRANCE);
    // The 33 bytes are 32 characters and the closing zero. The second text starts 64 bytes on,
    // clear of this one. The stray %d and %s come after the one placeholder that is to be filled.
    mem_write_block(cpu.DS, SCRATCH, "Denounce the %Fs Mission 100%d%s", 33);
    mem_write_block(cpu.DS, SCRATCH + 64, "French", 7);
    // String 201 is the French as nation_people_name answers it, and any other number gives the
    // entry's pattern. The result is a far pointer, with the segment in the high word.
    fakes.take("string_table_entry_far", 1, [](const std::vector<u16> &a) -> u32 {
        const u16 at = a[0] == 200 + FRANCE ? SCRATCH + 64 : SCRATCH;
        return static_cast<u32>(cpu.DS) << 16 | at;
    });
    const i16 u = world.unit(UNIT_MISSIONARIES, ENGLAND, 4, 3);
    EXPECT_EQ(call_unit_enter_village(u, 4, 4), 1);
    ASSERT_EQ(menu_ids.size(), 3u);
    EXPECT_EQ(menu_ids[0], 4);
    // Only %Fs is replaced and the rest stays as it is. A printf-like filler would look for
    // arguments to %d and %s that nobody passed.
    EXPECT_EQ(menu_texts[0], "Denounce the French Mission 100%d%s");
}

TEST_F(Visits, ComputerPowersChooseWithoutABox) {
    // A soldier attacks at once.
    village(SIOUX);
    const i16 soldier = world.unit(UNIT_SOLDIERS, FRANCE, 4, 3);
    EXPECT_EQ(call_unit_enter_village(soldier, 4, 4), 0);
    EXPECT_TRUE(menu_sections.empty());
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_TRUE(nation_relation_field(FRANCE, TRIBE_FIRST_NATION + SIOUX) & 0x04);

    // A missionary incites only with 1500 gold or more.
    fakes.take("unit_incite_natives", 3);
    // Both actions are recorded without taking effect, so neither the gold nor the village's
    // mission changes between the two passes and the gold set below is what decides.
    fakes.take("unit_establish_mission", 3);
    meet(SIOUX, ENGLAND, MET);
    // The ranks, the relation with England and the draw stay the same in both passes; together
    // they let inciting come into question at all. The pair 1499 and 1500 then tests the gold
    // limit from both sides.
    ds_write8(VISIT_NATION_RANKS + FRANCE, 0);
    ds_write8(VISIT_NATION_RANKS + ENGLAND, 2);
    draw_rules[{0, 4}] = 1;
    for (const i32 gold : {1499, 1500}) {
        fakes.calls.clear();
        nation_set_gold_field(FRANCE, gold);
        const i16 m = world.unit(UNIT_MISSIONARIES, FRANCE, 4, 5);
        // Founding uses the missionary up (result 2), even when it is only recorded here.
        EXPECT_EQ(call_unit_enter_village(m, 4, 4), gold == 1500 ? 1 : 2) << gold;
        EXPECT_EQ(fakes.count("unit_incite_natives"), gold == 1500 ? 1u : 0u) << gold;
        EXPECT_EQ(fakes.count("unit_establish_mission"), gold == 1500 ? 0u : 1u) << gold;
    }
}

// ---- learning and the chief ------------------------------------------------------------------

TEST_F(Visits, AVillageTeachesTheSameSkillEveryTime) {
    // The real generator is put back for this test. With the replaced draws the skill would repeat
    // anyway, and nothing would be shown about the village's own seed.
    fakes.forget("random_between");
    fakes.forget("random_reseed");
    fakes.forget("random_seed");
    village(INCAS, 4);
    tribe_set_level(INCAS, 2);
    const i16 u = world.unit(UNIT_COLONISTS, ENGLAND, 4, 3);
    // The last argument 1 asks for the skill without teaching it, so the colonist is unchanged and
    // the same question can be put again.
    const i16 first = call_unit_learn_from_village(u, ENGLAND, TRIBE_FIRST_NATION + INCAS, 1);
    EXPECT_EQ(call_unit_learn_from_village(u, ENGLAND, TRIBE_FIRST_NATION + INCAS, 1), first);
    EXPECT_GE(first, 0);
}

// Each outcome's box names the people and the trade its lesson is about: after the question
// LEARNSTAY, the answer's box LEARNDONE or LEARNLATER gets its slots set again (the double
// poisons them after each box).
TEST_F(Visits, LessonOutcomes) {
    boxes.poison_slots_after_each_show(true);
    struct row {
        const char *name;
        u8 specialty;
        i16 alarm;
        u8 flags;
        u8 difficulty;
        // Answers the draw from 1 to 1000. At alarm 30 and difficulty 2 a 499 gives LEARNSLOW and
        // a 500 lets the lesson go on. At alarm 24 even a 1 does no harm at the highest difficulty
        // used here, so the low alarm skips the test.
        u16 slow_draw;
        // 1 stays for the lesson and ends with LEARNDONE, while 2 puts it off and ends with
        // LEARNLATER. With -99 no question is expected, and no answer is queued for it.
        i16 answer; // of LEARNSTAY, -99 none
        const char *section;
        const char *alarm_change;
        // 0 does not mean specialty 0 here: the unit is then compared with the skill the call
        // returned. The other values must be found unchanged after a refusal.
        u8 specialty_after;
    } rows[] = {
        {"criminal", 26, 0, 0, 0, 1000, -99, "LEARNCRIMINAL", nullptr, 26},
        {"convert", 27, 0, 0, 0, 1000, -99, "TEACHCONVERT", nullptr, 27},
        {"expert farmer", 0, 0, 0, 0, 1000, -99, "LEARNMASTER", nullptr, 0},
        {"already taught", 28, 0, VILLAGE_HAS_TAUGHT, 0, 1000, -99, "LEARNALREADY", nullptr, 28},
        {"capital keeps teaching", 28, 0, VILLAGE_HAS_TAUGHT | VILLAGE_CAPITAL, 0, 1000, 1,
         "LEARNDONE", nullptr, 0},
        {"slow at 30", 25, 30, 0, 2, 499, -99, "LEARNSLOW", nullptr, 25},
        {"not slow at draw 500", 25, 30, 0, 2, 500, 2, "LEARNLATER", nullptr, 25},
        {"no draw at 24", 28, 24, 0, 4, 1, 1, "LEARNDONE", nullptr, 0},
        {"mad", 28, 50, 0, 0, 1000, -99, "LEARNMAD", "tribe_change_alarm 0 0 3 0", 28},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fakes.calls.clear();
        boxes.calls.clear();
        const i16 v = village(INCAS, 3, (r.flags & VILLAGE_CAPITAL) != 0);
        // This writes the whole flags byte, so a capital needs VILLAGE_CAPITAL in its row's flags
        // as well; the flag given to village() would be lost otherwise.
        village_set_flags(static_cast<u16>(v), r.flags);
        meet(INCAS, ENGLAND, MET | PEACE);
        tribe_set_alarm_field(INCAS, ENGLAND, r.alarm);
        game_header_set_difficulty(r.difficulty);
        draw_rules.clear();
        draw_rules[{0, 3}] = 1;
        draw_rules[{1, 1000}] = r.slow_draw;
        // The skill: the Food rule's draw keeps farming.
        draw_rules[{1, 20}] = 20;
        // The answers are queued in the order of the boxes: LEARNSTAY first, where the row expects
        // it, then 0 for the box that tells the outcome.
        if (r.answer != -99) boxes.answer(r.answer); // LEARNSTAY, then the outcome
        boxes.answer(0);
        const i16 u = world.unit(UNIT_COLONISTS, ENGLAND, 4, 3);
        unit_set_specialty(static_cast<u16>(u), r.specialty);
        // The last argument 0 gives the lesson for real, so the unit's specialty may change.
        const i16 k = call_unit_learn_from_village(u, ENGLAND, TRIBE_FIRST_NATION + INCAS, 0);
        ASSERT_FALSE(boxes.calls.empty()) << r.name;
        EXPECT_EQ(boxes.calls.back().section, r.section) << r.name;
        EXPECT_EQ(unit_specialty(static_cast<u16>(u)),
                  r.specialty_after == 0 ? k : r.specialty_after)
            << r.name;
        // The rows without a text leave the alarm unchecked. Only the mad village names a change,
        // a rise of 3.
        if (r.alarm_change) {
            EXPECT_EQ(alarm_changes(), std::vector<std::string>{r.alarm_change}) << r.name;
        }
    }
}

// A master of a trade is told that he has nothing to learn, his trade named in the box; a byte
// past the job table (29-255: a treasure's leftover worth in an older saved game, any byte in a
// damaged one) is named by the free colonist's row, as the game names 28.
TEST_F(Visits, AMasterPastTheJobTableIsNamedAsTheFreeColonist) {
    constexpr u16 STRINGS = 0x6000, COUNT = 200;
    for (const int s : {0, 13, 24, 29, 34, 68, 104, 200, 240, 255}) {
        const std::string name = "specialty " + std::to_string(s);
        world.reset();
        plains(9, 9);
        // Numbered strings let the box show which table row it used. 200 of them cover the job
        // names, which start at 150 and need at most 27 more for the rows tested.
        numbered_strings_write(STRINGS, COUNT);
        numbered_job_names_write(JOB_WORKER_NAME, 150);
        boxes.calls.clear();
        village(INCAS, 3, false);
        meet(INCAS, ENGLAND, MET | PEACE);
        tribe_set_alarm_field(INCAS, ENGLAND, 0);
        draw_rules.clear();
        draw_rules[{0, 3}] = 1;
        draw_rules[{1, 20}] = 20;
        boxes.answer(0);
        const i16 u = world.unit(UNIT_COLONISTS, ENGLAND, 4, 3);
        unit_set_specialty(static_cast<u16>(u), static_cast<u8>(s));
        call_unit_learn_from_village(u, ENGLAND, TRIBE_FIRST_NATION + INCAS, 0);
        ASSERT_EQ(boxes.calls.size(), 1u) << name;
        EXPECT_EQ(boxes.calls[0].section, "LEARNMASTER") << name;
        // A specialty inside the table names its own row: 13 gives X163. From 29 on the index
        // falls back to row 19, X169, so a byte such as 255 does not read beyond the table.
        EXPECT_EQ(boxes.calls[0].strings[1], "X" + std::to_string(150 + (s < 28 ? s : 19))) << name;
        // The fallback is for the name alone. The byte in the unit's record stays as it was, even
        // when it lies past the table.
        EXPECT_EQ(unit_specialty(static_cast<u16>(u)), s) << name;
    }
}

TEST_F(Visits, TheChiefAndTheScout) {
    struct row {
        const char *name;
        i16 alarm;
        // Answers the draw from 0 to 100. At alarm 40 a draw of 10 costs the scout his life and 11
        // spares him. At 75 the chief kills him at a draw of 0 too.
        u16 m;
        bool met_before;
        u16 r;
        i16 result;
        // The number of boxes shown, the greeting ones included. Each needs its own answer, so
        // this is also how many are queued.
        int boxes;
        const char *last;
    } rows[] = {
        {"alarm 75", 75, 0, false, 1, 1, 1, "CHIEFKILL"},
        {"alarm 40, m 10", 40, 10, false, 1, 1, 1, "CHIEFKILL"},
        {"alarm 40, m 41", 40, 41, false, 1, 0, 3, "WELLSEASONED"},
        {"alarm 40, m 11", 40, 11, false, 1, 0, 2, "CHIEFBORED"},
        {"second visit", 0, 50, true, 3, 0, 2, "CHIEFBORED"},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        boxes.calls.clear();
        const i16 v = village(SIOUX);
        // The chief of a village already visited is bored, whatever the draws m and r would have
        // brought on a first visit.
        if (r.met_before) village_set_flags(static_cast<u16>(v), VILLAGE_CHIEF_MET);
        tribe_set_alarm_field(SIOUX, ENGLAND, r.alarm);
        draw_rules.clear();
        draw_rules[{0, 3}] = 1;
        draw_rules[{0, 100}] = r.m;
        draw_rules[{1, 3}] = r.r;
        for (int k = 0; k < r.boxes; ++k) boxes.answer(0);
        const i16 u = world.unit(UNIT_SCOUTS, ENGLAND, 4, 3);
        EXPECT_EQ(call_unit_speak_with_chief(u, ENGLAND, TRIBE_FIRST_NATION + SIOUX), r.result)
            << r.name;
        ASSERT_EQ(boxes.calls.size(), static_cast<std::size_t>(r.boxes)) << r.name;
        EXPECT_EQ(boxes.calls.back().section, r.last) << r.name;
        EXPECT_EQ(game_header_unit_count(), r.result == 1 ? 0 : 1) << r.name;
        // last is a plain C string, so one side is made a std::string; comparing two pointers
        // would test addresses instead of text.
        if (r.last == std::string("WELLSEASONED")) {
            EXPECT_EQ(unit_specialty(static_cast<u16>(u)), LEARN_SPECIALTY_SCOUT);
        }
    }
}

TEST_F(Visits, TheLargestGiftOfAChief) {
    village(SIOUX);
    tribe_set_level(SIOUX, 3);
    game_header_set_difficulty(0);
    nation_set_gold_field(FRANCE, 100);
    // Each rule answers the top of its range, which gives the largest gift these draws allow. The
    // draw of 100 does no harm because the alarm is left at its starting value.
    draw_rules[{0, 100}] = 100;
    draw_rules[{1, 3}] = 3;
    draw_rules[{1, 6}] = 6;
    draw_rules[{1, 10}] = 10;
    const i16 u = world.unit(UNIT_SCOUTS, FRANCE, 4, 3); // a computer power: no boxes
    EXPECT_EQ(call_unit_speak_with_chief(u, FRANCE, TRIBE_FIRST_NATION + SIOUX), 0);
    // The 100 held before must still be there, which shows that the gift is added to the treasury
    // and does not replace it.
    EXPECT_EQ(nation_gold_field(FRANCE), 100 + 2880);
    EXPECT_TRUE(boxes.calls.empty());
}

// ---- missions --------------------------------------------------------------------------------

TEST_F(Visits, FoundingAMission) {
    struct row {
        const char *name;
        int earlier;
        i16 alarm;
        bool capital;
        u16 father;
        u8 nation;
        // Capital, father and nation each change one thing against a row above. The capital
        // deepens the fall from 25 to 33. Father 23 turns the rise of 14 into 38, and nation 1
        // turns it into a fall of 2.
        const char *change;
        const char *section;
    } rows[] = {
        {"first, calm", 0, 0, false, 0, ENGLAND, "tribe_change_alarm 6 0 -25 0", "MISSION0"},
        {"first, capital", 0, 0, true, 0, ENGLAND, "tribe_change_alarm 6 0 -33 0", "MISSION0"},
        {"three earlier at 60", 3, 60, false, 0, ENGLAND, "tribe_change_alarm 6 0 14 0",
         "MISSION3"},
        {"father 23", 3, 60, false, 23, ENGLAND, "tribe_change_alarm 6 0 38 0", "MISSION3"},
        {"nation 1", 3, 60, false, 0, FRANCE, "tribe_change_alarm 6 1 -2 0", "MISSION2"},
    };
    for (const row &r : rows) {
        // The founding nation is made the human's, because a computer power would get no box and
        // the section could not be checked.
        world.reset(r.nation);
        plains(9, 9);
        fakes.calls.clear();
        boxes.calls.clear();
        for (int k = 0; k < r.earlier; ++k) {
            // Up to three villages at (1, 8), (3, 8) and (5, 8), clear of the one at (4, 4). Their
            // missions belong to the same nation, so they count as its earlier ones.
            const i16 other = world.village(SIOUX, static_cast<i16>(1 + 2 * k), 8, 2);
            village_set_mission(static_cast<u16>(other), r.nation);
        }
        const i16 v = village(SIOUX, 3, r.capital);
        // 0 stands for no father in this table, so father number 0 itself cannot be tried with it.
        if (r.father) father(r.nation, r.father);
        tribe_set_alarm_field(SIOUX, r.nation, r.alarm);
        boxes.answer(0);
        const i16 u = world.unit(UNIT_MISSIONARIES, r.nation, 4, 3);
        call_unit_establish_mission(u, r.nation, TRIBE_FIRST_NATION + SIOUX);
        EXPECT_EQ(alarm_changes(), std::vector<std::string>{r.change}) << r.name;
        ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
        EXPECT_EQ(boxes.calls[0].section, r.section) << r.name;
        EXPECT_EQ(village_mission(static_cast<u16>(v)), r.nation) << r.name;
        // The selection must be on this village when the call is done, also with the tribe's other
        // villages on the map, since the code that runs next works on whatever is selected.
        EXPECT_EQ(ds_read16(SELECTED_VILLAGE_INDEX), v) << r.name;
        EXPECT_EQ(game_header_unit_count(), 0) << r.name;
    }
}

TEST_F(Visits, AJesuitFoundsAStrongMission) {
    const i16 v = village(SIOUX);
    boxes.answer(0);
    const i16 u = world.unit(UNIT_MISSIONARIES, ENGLAND, 4, 3);
    unit_set_specialty(static_cast<u16>(u), MISSION_SPECIALTY_JESUIT);
    call_unit_establish_mission(u, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    // The mission byte holds the nation with the strength as a flag above it. England is 0, so the
    // byte equals the flag alone, and a test for the owner has to mask it off.
    EXPECT_EQ(village_mission(static_cast<u16>(v)), ENGLAND | MISSION_STRONG);
}

TEST_F(Visits, ADenunciationWithNoCaseFails) {
    // No threats, alarm 0 toward both, and no people at the mission to weigh.
    const i16 v = village(SIOUX, 0);
    village_set_mission(static_cast<u16>(v), FRANCE);
    boxes.answer(0);
    const i16 u = world.unit(UNIT_MISSIONARIES, ENGLAND, 4, 3);
    call_unit_denounce_heresy(u, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "HERESY1");
    EXPECT_EQ(village_mission(static_cast<u16>(v)), FRANCE);
    // The failure moves the alarm by one each way, first down toward the French who keep the
    // mission, then up toward the English who attacked it. The order is part of the check.
    EXPECT_EQ(alarm_changes(), (std::vector<std::string>{"tribe_change_alarm 6 1 -1 0",
                                                         "tribe_change_alarm 6 0 1 0"}));
    // The missionary is lost although the denunciation failed.
    EXPECT_EQ(game_header_unit_count(), 0);
}

// ---- tribute and incitement ------------------------------------------------------------------

class Tribute : public Visits {
  protected:
    // The power's might S = region strength s (whole strength 0), the tribe's H from its region
    // strength h; the draws a and h' answer by range.
    void strengths(u8 nation, u8 s, u8 h) {
        // Each power and each tribe has a row of 16 bytes in these tables, and entry 0 of the row
        // is the one set.
        ds_write8(static_cast<u16>(PRESSURE_NATION_REGION_STRENGTH + 16 * nation), s);
        ds_write8(static_cast<u16>(PRESSURE_TRIBE_REGION_STRENGTH + 16 * SIOUX), h);
    }
};

TEST_F(Tribute, Answers) {
    struct row {
        const char *name;
        u8 nation;
        i16 alarm;
        bool colony;
        u8 s, h;
        u16 a, hd;
        u8 difficulty;
        const char *section; // nullptr: a computer power, no box
        // Added to the alarm, and expected as a call in each row: EXTORTPOOR with 0 must still be
        // recorded as "6 0 0 0". Laughter costs 1 at alarm 75. At difficulty 4 a payment costs the
        // human 10 and the computer 2.
        i16 change;
    } rows[] = {
        {"alarm 75 laughs", ENGLAND, 75, true, 90, 0, 90, 0, 0, "EXTORTLAUGH", 1},
        {"no colony, 49", ENGLAND, 49, false, 90, 0, 90, 0, 0, "EXTORTPOOR", 0},
        {"no colony, 50", ENGLAND, 50, false, 90, 0, 90, 0, 4, "EXTORTNO", 5},
        {"no colony, weak", ENGLAND, 0, false, 10, 10, 10, 0, 4, "EXTORTLAUGH", 5},
        {"goods, difficulty 4", ENGLAND, 0, true, 90, 0, 90, 0, 4, "EXTORTSTUFF", 10},
        {"computer laughed at", FRANCE, 75, true, 90, 0, 90, 0, 4, nullptr, 1},
        {"computer paid", FRANCE, 0, true, 90, 0, 90, 0, 4, nullptr, 2},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fakes.calls.clear();
        boxes.calls.clear();
        village(SIOUX);
        if (r.colony) world.colony(r.nation, 6, 6, "Fort");
        call_village_select(0);
        game_header_set_difficulty(r.difficulty);
        tribe_set_alarm_field(SIOUX, r.nation, r.alarm);
        strengths(r.nation, r.s, r.h);
        // The upper bound of the power's draw, which has to be worked out as the routine does it,
        // because the rule is found by its exact range. Spain's strength counts half as much
        // again, though no row here uses Spain.
        const i16 d = r.nation == 2 ? static_cast<i16>(r.s + r.s / 2) : r.s;
        // The tribe's bound is twice its strength and half the alarm: h 10 at alarm 0 gives 20,
        // and h 0 at alarm 75 gives 37. If it equalled d, the second rule below would replace the
        // first.
        const i16 hh = static_cast<i16>(2 * r.h + r.alarm / 2);
        draw_rules.clear();
        draw_rules[{0, static_cast<u16>(d)}] = r.a;
        draw_rules[{0, static_cast<u16>(hh)}] = r.hd;
        if (r.section) boxes.answer(0);
        const i16 u = world.unit(UNIT_SCOUTS, r.nation, 4, 3);
        call_unit_demand_tribute(u, r.nation, TRIBE_FIRST_NATION + SIOUX);
        if (r.section) {
            ASSERT_EQ(boxes.calls.size(), 1u) << r.name;
            EXPECT_EQ(boxes.calls[0].section, r.section) << r.name;
        } else {
            EXPECT_TRUE(boxes.calls.empty()) << r.name;
        }
        EXPECT_EQ(alarm_changes(),
                  std::vector<std::string>{"tribe_change_alarm 6 " + std::to_string(r.nation) +
                                           " " + std::to_string(r.change) + " 0"})
            << r.name;
    }
}

TEST_F(Tribute, GoodsGoToTheNearestColony) {
    // The goods fill the colony's stock up to 100 but are not less than 10. A stock of 75 takes
    // 25, 95 takes 10 and not 5, and a colony already at 100 goes to 110.
    struct row {
        i16 supply, stock, expected;
    } rows[] = {{30, 0, 100}, {40, 0, 100}, {40, 75, 25}, {40, 95, 10}, {40, 100, 10}};
    for (const row &r : rows) {
        world.reset(FRANCE);
        plains(9, 9);
        const i16 v = village(SIOUX);
        const i16 c = world.colony(FRANCE, 6, 6, "Fort");
        call_village_select(v);
        colony_set_stock(static_cast<u16>(c), TRADE_FURS, r.stock);
        strengths(FRANCE, 90, 0);
        draw_rules.clear();
        // The power draws its full 90. The tribe's strength and alarm are 0, so its draw falls to
        // the low bound, and the demand succeeds.
        draw_rules[{0, 90}] = 90;
        const i16 supply = r.supply;
        // Furs are the one good with a supply, so the tribute can be nothing else. The replacement
        // is needed because the routine works out the supplies itself and would overwrite values
        // set before the call.
        fakes.take("selected_village_compute_trade_values", 0,
                   [supply](const std::vector<u16> &) -> u32 {
                       for (u16 g = 0; g < VILLAGE_GOODS; ++g)
                           village_set_supply(g, g == TRADE_FURS ? supply : 0);
                       return 0;
                   });
        boxes.answer(0);
        const i16 u = world.unit(UNIT_SOLDIERS, FRANCE, 4, 3);
        call_unit_demand_tribute(u, FRANCE, TRIBE_FIRST_NATION + SIOUX);
        EXPECT_EQ(colony_stock(static_cast<u16>(c), TRADE_FURS), r.stock + r.expected)
            << r.supply << "/" << r.stock;
        // The village remembers that it has paid.
        EXPECT_TRUE(village_flags(static_cast<u16>(v)) & VILLAGE_PAID_TRIBUTE);
    }
}

TEST_F(Tribute, TheMightOfSpainWithFatherTen) {
    village(SIOUX);
    father(SPAIN, 10);
    strengths(SPAIN, 40, 0);
    const i16 u = world.unit(UNIT_SOLDIERS, SPAIN, 4, 3);
    call_unit_demand_tribute(u, SPAIN, TRIBE_FIRST_NATION + SIOUX);
    // Guards the read of the first range below in case the routine asked for no draw.
    ASSERT_FALSE(draw_ranges.empty());
    // The strength 40 grows by half for Spain, to 60, and by half again for father 10, to 90. The
    // upper bound of the first draw shows the might directly, so its outcome does not matter.
    EXPECT_EQ(draw_ranges[0], (std::pair<u16, u16>{0, 90}));
}

TEST_F(Tribute, IncitementPrices) {
    // A Jesuit at a capital pays the floor of 500.
    village(SIOUX, 3, true);
    ds_write8(TRIBE_VILLAGE_COUNTS + SIOUX, 1);
    meet(SIOUX, FRANCE, MET);
    nation_set_gold_field(ENGLAND, 5000);
    // The menu ids are the nation number plus 1, so 2 names nation 1.
    menu_answer = 2; // the French
    boxes.answer(1); // INDIANWARPATH2: give
    boxes.answer(0); // INDIANWARFARE
    const i16 u = world.unit(UNIT_MISSIONARIES, ENGLAND, 4, 3);
    unit_set_specialty(static_cast<u16>(u), MISSION_SPECIALTY_JESUIT);
    call_unit_incite_natives(u, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "INDIANWARPATH2");
    EXPECT_EQ(boxes.calls[0].numbers[0], 500);
    EXPECT_EQ(nation_gold_field(ENGLAND), 4500);
    // Ids 2 to 4 are nations 1 to 3; the inciter's own id 1 is left out. Powers that have not met
    // the tribe are listed too, as the relation was set for the French alone.
    EXPECT_EQ(menu_ids, (std::vector<u16>{2, 3, 4}));
    EXPECT_EQ(alarm_changes(), std::vector<std::string>{"tribe_change_alarm 6 1 100 0"});
}

// Escape at the war path names power 0, as the game has it; only where power 0 was not offered
// (the inciting power itself, the tory power) does an answer naming it end the incitement.
TEST_F(Tribute, EscapeAtTheWarPathNamesPowerZeroOnlyWhereItWasOffered) {
    struct row {
        const char *name;
        u8 inciter;
        // tory is the nation number of the tory power, -1 for none. answer is a menu id, one above
        // the nation it names, and the ids below 1, Escape and nothing, both come out as nation 0.
        i16 tory, answer;
        i16 target; // -1: the incitement ends without a box
    } rows[] = {
        {"England, Escape", ENGLAND, -1, -1, -1},
        {"England, nothing", ENGLAND, -1, 0, -1},
        {"England, id 1 (itself)", ENGLAND, -1, 1, -1},
        {"France, Escape names England", FRANCE, -1, -1, ENGLAND},
        {"France, nothing names England", FRANCE, -1, 0, ENGLAND},
        {"France, England the tory power, Escape", FRANCE, ENGLAND, -1, -1},
        {"France, id 3 names Spain", FRANCE, -1, 3, SPAIN},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        world.reset(r.inciter);
        plains(9, 9);
        fill_types();
        fakes.calls.clear();
        boxes.calls.clear();
        village(SIOUX);
        game_header_set_tory_nation(r.tory);
        // All three powers have met the tribe, so a missing relation cannot be what ends an
        // incitement.
        for (const u8 n : {ENGLAND, FRANCE, SPAIN}) meet(SIOUX, n, MET);
        nation_set_gold_field(r.inciter, 5000);
        menu_answer = r.answer;
        // Answers are queued only where a target is expected. The rows that end early show no
        // boxes and would leave them unused.
        if (r.target >= 0) {
            boxes.answer(1); // INDIANWARPATH2: give
            boxes.answer(0); // INDIANWARFARE
        }
        const i16 u = world.unit(UNIT_MISSIONARIES, r.inciter, 4, 3);
        call_unit_incite_natives(u, r.inciter, TRIBE_FIRST_NATION + SIOUX);
        if (r.target < 0) {
            EXPECT_TRUE(boxes.calls.empty());
            EXPECT_TRUE(alarm_changes().empty());
            // Ending the incitement must cost nothing: neither the price nor a bribe may have been
            // taken by then.
            EXPECT_EQ(nation_gold_field(r.inciter), 5000);
        } else {
            ASSERT_EQ(boxes.calls.size(), 2u);
            EXPECT_EQ(boxes.calls[0].section, "INDIANWARPATH2");
            EXPECT_EQ(alarm_changes(),
                      std::vector<std::string>{"tribe_change_alarm 6 " + std::to_string(r.target) +
                                               " 100 0"});
            EXPECT_LT(nation_gold_field(r.inciter), 5000);
        }
    }
}

// Power 0 is a target like any other when another power incites: id 1 names England.
TEST_F(Tribute, AnotherPowerMayNameEnglandAsTheTarget) {
    world.reset(FRANCE);
    plains(9, 9);
    fill_types();
    village(SIOUX, 3, true);
    ds_write8(TRIBE_VILLAGE_COUNTS + SIOUX, 1);
    meet(SIOUX, ENGLAND, MET);
    nation_set_gold_field(FRANCE, 5000);
    menu_answer = 1; // the English
    boxes.answer(1); // INDIANWARPATH2: give
    boxes.answer(0); // INDIANWARFARE
    const i16 u = world.unit(UNIT_MISSIONARIES, FRANCE, 4, 3);
    call_unit_incite_natives(u, FRANCE, TRIBE_FIRST_NATION + SIOUX);
    // The inciter is now France, so id 2 is the one left out and England's id 1 is offered.
    EXPECT_EQ(menu_ids, (std::vector<u16>{1, 3, 4}));
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "INDIANWARPATH2");
    EXPECT_EQ(alarm_changes(), std::vector<std::string>{"tribe_change_alarm 6 0 100 0"});
}

TEST_F(Tribute, AComputerIncitesWithExactlyThePrice) {
    // e = 6 x 2 villages x (0 + 75) = 900 for Spain.
    village(SIOUX);
    ds_write8(TRIBE_VILLAGE_COUNTS + SIOUX, 2);
    meet(SIOUX, ENGLAND, MET);
    // 899 is one short and must leave gold, alarm and boxes alone; 900 pays the whole price and
    // leaves 0. Since the alarm change is only recorded, both passes are asked the same price.
    for (const i32 gold : {899, 900}) {
        fakes.calls.clear();
        boxes.calls.clear();
        nation_set_gold_field(SPAIN, gold);
        if (gold == 900) boxes.answer(0); // INDIANWARFARE, shown to all
        const i16 u = world.unit(UNIT_MISSIONARIES, SPAIN, 4, 3);
        call_unit_incite_natives(u, SPAIN, TRIBE_FIRST_NATION + SIOUX);
        EXPECT_EQ(nation_gold_field(SPAIN), gold == 900 ? 0 : 899);
        EXPECT_EQ(alarm_changes().size(), gold == 900 ? 1u : 0u);
        EXPECT_EQ(boxes.calls.size(), gold == 900 ? 1u : 0u);
    }
}

// ---- trading ---------------------------------------------------------------------------------

class Trading : public Visits {
  protected:
    // The trade tables as the test gives them, by good.
    void tables(std::vector<std::pair<u16, i16>> demand, std::vector<std::pair<u16, i16>> supply) {
        // The trade routine calls this itself, so values written beforehand would be worked out
        // anew. Each call clears the tables and fills in the given goods. The lists are captured
        // by copy, because the lambda outlives the parameters.
        fakes.take("selected_village_compute_trade_values", 0,
                   [demand, supply](const std::vector<u16> &) -> u32 {
                       for (u16 g = 0; g < VILLAGE_GOODS; ++g) {
                           village_set_demand(g, 0);
                           village_set_supply(g, 0);
                       }
                       for (const auto &d : demand) village_set_demand(d.first, d.second);
                       for (const auto &s : supply) village_set_supply(s.first, s.second);
                       return 0;
                   });
    }
    // An English carrier beside the village at (4, 3), with one hold filled. The type can be a
    // ship, which trades in smaller lots.
    i16 wagon(u8 good, u8 amount, u8 type = UNIT_WAGON_TRAIN) {
        const i16 u = world.unit(type, ENGLAND, 4, 3);
        world.cargo(u, good, amount);
        return u;
    }
};

TEST_F(Trading, TheWorkedPriceOfAHundredFurs) {
    village(SIOUX);
    game_header_set_difficulty(1);
    tribe_set_alarm_field(SIOUX, ENGLAND, 10);
    nation_set_gold_field(ENGLAND, 0);
    tables({{TRADE_FURS, 30}, {TRADE_CLOTH, 20}}, {{TRADE_SUGAR, 50}});
    // Fixes the random part of the price; without the rule the draw would be 1 and the sum a
    // different one.
    draw_rules[{1, 5}] = 3;
    const i16 u = wagon(TRADE_FURS, 100);
    boxes.answer(1); // TRADE0: accept
    boxes.answer(0); // BRING
    boxes.answer(4); // BUYWHICH: nothing
    call_unit_trade_with_village(u, 0, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    ASSERT_GE(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "TRADE0");
    // The first number in the box is the sum offered, and the treasury, which started at 0, ends
    // with exactly that sum once the offer is accepted.
    EXPECT_EQ(boxes.calls[0].numbers[0], 367);
    EXPECT_EQ(boxes.calls[0].numbers[1], 491);
    EXPECT_EQ(nation_gold_field(ENGLAND), 367);
    // Patience b + 8 with b = 0: the sale lowers the alarm by 16.
    EXPECT_EQ(alarm_changes(), std::vector<std::string>{"tribe_change_alarm 6 0 -16 0"});
    // Goods the village receives in a sale count upward in the tribe's history; goods it sells
    // count downward.
    EXPECT_EQ(tribe_trade_history(SIOUX, TRADE_FURS), 100);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(u)), 0);
    EXPECT_EQ(shown(), (std::vector<std::string>{"TRADE0", "BRING", "BUYWHICH"}));
}

// The alarm falls by the patience step; the tension toward the power by the goods unloaded
// (twice that for a gift), not below 0, and to 0 after a full hold of 100.
TEST_F(Trading, SaleAndGiftAtPatienceThree) {
    struct row {
        const char *name;
        i16 answer; // 1 sells, 3 gives
        u8 amount;
        // A sale of 30 takes 50 to 20, and a gift of 99 takes 198 from 250 and leaves 52. A sale
        // of 100 at 250 ends at 0 and not at 150, because a full hold clears the tension whatever
        // it was.
        i16 tension_before, tension_after;
        const char *alarm_change;
    };
    const row rows[] = {
        {"sale of 100", 1, 100, 50, 0, "tribe_change_alarm 6 0 -6 0"},
        {"gift of 100", 3, 100, 50, 0, "tribe_change_alarm 6 0 -16 0"},
        {"sale of 100 at tension 250", 1, 100, 250, 0, "tribe_change_alarm 6 0 -6 0"},
        {"sale of 30", 1, 30, 50, 20, "tribe_change_alarm 6 0 -6 0"},
        {"gift of 30", 3, 30, 50, 0, "tribe_change_alarm 6 0 -16 0"},
        {"sale of 10", 1, 10, 50, 40, "tribe_change_alarm 6 0 -6 0"},
        {"gift of 10", 3, 10, 50, 30, "tribe_change_alarm 6 0 -16 0"},
        {"gift of 99 at tension 250", 3, 99, 250, 52, "tribe_change_alarm 6 0 -16 0"},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        fakes.calls.clear();
        boxes.calls.clear();
        const i16 v = village(SIOUX);
        village_set_tension(static_cast<u16>(v), ENGLAND, r.tension_before);
        tribe_set_alarm_field(SIOUX, ENGLAND, 10);
        tables({{TRADE_CLOTH, 10}, {TRADE_RUM, 30}}, {{TRADE_SUGAR, 50}});
        const i16 u = wagon(TRADE_CLOTH, r.amount);
        boxes.answer(r.answer);
        boxes.answer(0); // BRING
        boxes.answer(4); // BUYWHICH
        call_unit_trade_with_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
        EXPECT_EQ(alarm_changes(), std::vector<std::string>{r.alarm_change}) << r.name;
        EXPECT_EQ(village_tension(static_cast<u16>(v), ENGLAND), r.tension_after) << r.name;
        // A gift does not enter the trade history, so it does not lower what the tribe will pay
        // for the good later.
        EXPECT_EQ(tribe_trade_history(SIOUX, TRADE_CLOTH), r.answer == 1 ? r.amount : 0) << r.name;
    }
}

// Arms and horses sold or given raise the tribe's level, held at 127 (the game's signed byte
// wrapped to -128). A wrapped horse level made the tribe that had bought the most horses pay the
// most for the next hundred; held, the next sale gets the lowest price. A computer power's wagon
// train trades, as in the AI trials: it sells at alarm 49 or less and gives from 50.
TEST_F(Trading, ArmsAndHorsesRaiseTheTribesLevelsUpTo127) {
    struct row {
        const char *name;
        u8 good;
        i16 alarm; // 10 sells, 60 gives
        u8 amount;
        // The steps follow from the rows: 100 horses sold add 2, 30 add 1 and 10 add nothing,
        // while 50 muskets sold add 2 and 100 horses given add 1. From 125 the step of 2 reaches
        // 127 exactly; from 126 it would pass it and is held.
        i8 before, after;
    };
    const row rows[] = {
        {"100 horses sold", TRADE_HORSES, 10, 100, 10, 12},
        {"30 horses sold", TRADE_HORSES, 10, 30, 10, 11},
        {"10 horses sold", TRADE_HORSES, 10, 10, 10, 10},
        {"100 horses sold at 125", TRADE_HORSES, 10, 100, 125, 127},
        {"100 horses sold at 126", TRADE_HORSES, 10, 100, 126, 127},
        {"30 horses sold at 127", TRADE_HORSES, 10, 30, 127, 127},
        {"100 horses given", TRADE_HORSES, 60, 100, 5, 6},
        {"100 horses given at 127", TRADE_HORSES, 60, 100, 127, 127},
        {"50 muskets sold", TRADE_MUSKETS, 10, 50, 3, 5},
        {"100 muskets sold at 126", TRADE_MUSKETS, 10, 100, 126, 127},
        {"10 muskets sold at 126", TRADE_MUSKETS, 10, 10, 126, 126},
        {"100 muskets given at 127", TRADE_MUSKETS, 60, 100, 127, 127},
    };
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        const i16 v = village(SIOUX);
        tribe_set_alarm_field(SIOUX, FRANCE, r.alarm);
        // The level of the other good starts at 0, and the check at the end reads the level that
        // belongs to the row's good.
        tribe_set_muskets(SIOUX, r.good == TRADE_MUSKETS ? r.before : 0);
        tribe_set_horse_herds(SIOUX, r.good == TRADE_HORSES ? r.before : 0);
        tables({{r.good, 30}, {TRADE_RUM, 40}}, {{TRADE_SUGAR, 50}});
        const i16 u = world.unit(UNIT_WAGON_TRAIN, FRANCE, 4, 3);
        world.cargo(u, r.good, r.amount);
        call_unit_trade_with_village(u, v, FRANCE, TRIBE_FIRST_NATION + SIOUX);
        // Confirms which branch ran before the level is judged: a sale is entered in the history
        // and a gift is not, so an alarm on the wrong side of 49 would show here.
        ASSERT_EQ(tribe_trade_history(SIOUX, r.good), r.alarm <= 49 ? r.amount : 0) << r.name;
        EXPECT_EQ(r.good == TRADE_MUSKETS ? tribe_muskets(SIOUX) : tribe_horse_herds(SIOUX),
                  r.after)
            << r.name;
    }

    // Two hundreds of horses in a row from 126. The second finds the level at 127: v = 16 - 127
    // leaves w at 0, the price is 5k = 15 (k = 3), paid half, 7. At the wrapped -128 it was
    // (2 (144 + 3 - 2) + 8) x 30 + 15 = 8955, paid 4477.
    world.reset();
    plains(9, 9);
    fill_types();
    const i16 v = village(SIOUX);
    tribe_set_alarm_field(SIOUX, FRANCE, 10);
    tribe_set_horse_herds(SIOUX, 126);
    game_header_set_difficulty(2);
    draw_rules[{1, 5}] = 3;
    tables({{TRADE_HORSES, 30}, {TRADE_RUM, 40}}, {{TRADE_SUGAR, 50}});
    for (int sale = 0; sale < 2; ++sale) {
        // Set back to 0 before each sale, so that the amount found afterwards is the pay for this
        // one alone.
        nation_set_gold_field(FRANCE, 0);
        // The village refuses the good it was sold last. Without this line the second wagon of
        // horses would be turned away and the price at level 127 would not be tried.
        village_set_last_sold(static_cast<u16>(v), TRADE_NONE);
        const i16 u = world.unit(UNIT_WAGON_TRAIN, FRANCE, 4, 3);
        world.cargo(u, TRADE_HORSES, 100);
        call_unit_trade_with_village(u, v, FRANCE, TRIBE_FIRST_NATION + SIOUX);
        // The first sale finds the level at 126, where 16 - 126 is below 0 as well, so both are
        // paid 7.
        EXPECT_EQ(nation_gold_field(FRANCE), 7) << "sale " << sale;
    }
    EXPECT_EQ(tribe_horse_herds(SIOUX), 127);
}

TEST_F(Trading, RefusalsAndTheHoldMenu) {
    const i16 v = village(SIOUX);
    // The furs are in demand in the table below, so the refusal can come only from this memory of
    // the last sale.
    village_set_last_sold(static_cast<u16>(v), TRADE_FURS);
    tables({{TRADE_FURS, 30}, {TRADE_RUM, 40}, {TRADE_CLOTH, 20}, {TRADE_TOOLS, 10}},
           {{TRADE_SUGAR, 50}});
    const i16 u = wagon(TRADE_FURS, 100);
    boxes.answer(0);
    call_unit_trade_with_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    ASSERT_EQ(shown(), std::vector<std::string>{"BADCARGO"});
    // The refused cargo stays aboard.
    EXPECT_EQ(unit_holds_used(static_cast<u16>(u)), 1);

    // Two holds: Escape in the hold menu ends the visit and unloads nothing.
    world.cargo(u, TRADE_CLOTH, 50);
    // Escape, 0 and the closing entry 99 must all do the same. The holds have the ids 1 and 2, so
    // an answer outside them must not be used as a hold number.
    for (const i16 answer : {-1, 0, 99}) {
        boxes.calls.clear();
        menu_ids.clear();
        menu_answer = answer;
        call_unit_trade_with_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
        EXPECT_TRUE(boxes.calls.empty()) << answer;
        EXPECT_EQ(unit_holds_used(static_cast<u16>(u)), 2) << answer;
        EXPECT_EQ(menu_ids, (std::vector<u16>{1, 2, 99})) << answer;
    }
}

TEST_F(Trading, TheVillagesOfferByCarrier) {
    struct row {
        u8 type;
        // The size of the lot the village offers, read from the third number of BUY0: a full 100
        // for the wagon train and 25 for the ship.
        i32 amount;
    } rows[] = {{UNIT_WAGON_TRAIN, 100}, {UNIT_CARAVEL, 25}};
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        boxes.calls.clear();
        const i16 v = village(SIOUX);
        meet(SIOUX, ENGLAND, MET | PEACE);
        // Three goods on offer make answer 1 in BUYWHICH the first of them, while 4 is the entry
        // for nothing. The cloth has to be sold first, as the offer follows the sale.
        tables({{TRADE_CLOTH, 30}}, {{TRADE_SUGAR, 50}, {TRADE_RUM, 40}, {TRADE_FURS, 30}});
        const i16 u = wagon(TRADE_CLOTH, 100, r.type);
        boxes.answer(1); // TRADE0
        boxes.answer(0); // BRING
        boxes.answer(1); // BUYWHICH: the first good
        boxes.answer(3); // BUY0: not today
        call_unit_trade_with_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
        ASSERT_EQ(shown(), (std::vector<std::string>{"TRADE0", "BRING", "BUYWHICH", "BUY0"}))
            << int(r.type);
        EXPECT_EQ(boxes.calls[3].numbers[2], r.amount) << int(r.type);
    }
}

TEST_F(Trading, RumBoughtIsNeverRemembered) {
    const i16 v = village(SIOUX);
    nation_set_gold_field(ENGLAND, 10000);
    tables({{TRADE_CLOTH, 30}}, {{TRADE_RUM, 50}});
    const i16 u = wagon(TRADE_CLOTH, 100);
    boxes.answer(1); // TRADE0
    boxes.answer(0); // BRING
    boxes.answer(1); // BUYWHICH: rum
    boxes.answer(1); // BUY0: agreed
    call_unit_trade_with_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX);
    // The purchase went through, as the hold and the history below show, yet the village keeps no
    // note of it as the last good bought.
    EXPECT_EQ(village_last_bought(static_cast<u16>(v)), TRADE_NONE);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(u), 0), TRADE_RUM);
    EXPECT_EQ(tribe_trade_history(SIOUX, TRADE_RUM), -100);
    // The cloth is paid for before the rum is bought, so the balance may end a little above the
    // start. The test bounds it and does not fix either price.
    EXPECT_LT(nation_gold_field(ENGLAND), 10000 + 300);
}

TEST_F(Trading, RidingIntoAHostileVillage) {
    struct row {
        // Answers the draw from 0 to 500 at alarm 100. Up to 100 the wagon train is lost, from 101
        // to 200 it is turned away, and from 201 the village trades with a grudge.
        u16 draw;
        i16 result;
        const char *section;
    } rows[] = {{100, 1, "KILLWAGONS"},
                {101, 0, "MADATWAGONS"},
                {200, 0, "MADATWAGONS"},
                {201, 0, "GRUDGEWAGONS"}};
    for (const row &r : rows) {
        world.reset();
        plains(9, 9);
        fill_types();
        boxes.calls.clear();
        fakes.calls.clear();
        // The trade itself is only recorded, so no trade boxes need answers and the count shows
        // whether the grudging village went on to it.
        fakes.take("unit_trade_with_village", 4);
        const i16 v = village(SIOUX);
        tribe_set_alarm_field(SIOUX, ENGLAND, 100);
        draw_rules.clear();
        draw_rules[{0, 500}] = r.draw;
        boxes.answer(0);
        const i16 u = wagon(TRADE_CLOTH, 100);
        EXPECT_EQ(call_unit_trade_with_hostile_village(u, v, ENGLAND, TRIBE_FIRST_NATION + SIOUX),
                  r.result);
        EXPECT_EQ(shown(), std::vector<std::string>{r.section}) << r.draw;
        EXPECT_EQ(game_header_unit_count(), r.result == 1 ? 0 : 1) << r.draw;
        EXPECT_EQ(fakes.count("unit_trade_with_village"), r.draw > 200 ? 1u : 0u) << r.draw;
    }
}

// ---- the "random" fix and KESTU_SEED -----------------------------------------------------------

// A village's lesson draws from a seed of its own place. With the "random" fix the visit gives
// the run its sequence back where it was; without it every reseed starts the run over (from
// KESTU_SEED here, so the draws after any visit repeat).
class VisitsReseed : public Visits {
  protected:
    void SetUp() override {
        // The base fixture replaces the random routines, so it has to run before they are given
        // back below; the other way round the replacements would stay.
        Visits::SetUp();
        // The state of the fix is global. It is cleared so that the first visit counts as the
        // run's first reseed and takes the fixed seed.
        random_fix_state = {0, 0, {0, 0}};
        fixed_seed = 1234; // KESTU_SEED=1234
        for (const char *name : {"random_between", "random_reseed", "random_seed"})
            fakes.forget(name);
        village(INCAS, 4);
        tribe_set_level(INCAS, 2);
        unit = world.unit(UNIT_COLONISTS, ENGLAND, 4, 3);
    }
    void TearDown() override {
        // -1 means no fixed seed. Left at 1234, it would reach the tests that run after this one.
        fixed_seed = -1;
        random_fix_state = {0, 0, {0, 0}};
        Visits::TearDown();
    }
    // The skill the village teaches (asked only) and the seed the run goes on from.
    std::pair<i16, u32> visit() const {
        // Asked only, so the colonist learns nothing and the visit can be repeated with the same
        // unit.
        const i16 k = call_unit_learn_from_village(unit, ENGLAND, TRIBE_FIRST_NATION + INCAS, 1);
        return {k, ds_read32(CRT_RAND_SEED)};
    }
    i16 unit = -1;
};

TEST_F(VisitsReseed, WithTheFixAVisitLeavesTheRunsSequenceWhereItWas) {
    ASSERT_TRUE(fix_enabled(FIX_RANDOM)) << "the tests run with every fix on";
    // The run's first reseed takes KESTU_SEED; the village's own seed is undone afterwards.
    const auto first = visit();
    EXPECT_EQ(first.second, 1234u);
    // Moves the run's sequence away from 1234. If the next visit started it over, the seed found
    // afterwards would show it.
    for (int i = 0; i < 3; ++i) random_between(0, 99);
    // The visit's one draw from the run's sequence is the music's; then the lesson's seed.
    const u32 before = ds_read32(CRT_RAND_SEED);
    // A trial of the one draw the visit is expected to make, to learn the seed that follows it.
    // The seed is then put back, so the visit starts from the same place.
    random_between(0, 3);
    const u32 expected = ds_read32(CRT_RAND_SEED);
    ds_write32(CRT_RAND_SEED, before);
    const auto second = visit();
    EXPECT_EQ(second.first, first.first) << "the same skill every time";
    EXPECT_EQ(second.second, expected) << "the run's sequence goes on";
}

TEST_F(VisitsReseed, WithoutTheFixEveryVisitStartsTheSequenceOver) {
    // In this style the child starts the test program again for this test alone, so nothing that
    // earlier tests set up in memory is carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The environment is changed in the child, and the parent's fixes stay on. The child exits
    // with 0 only if the fix is off, both visits teach the same skill and both leave the seed at
    // 1234, so the exit code carries the whole result back.
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "none", 1);
            const auto first = visit();
            for (int i = 0; i < 3; ++i) random_between(0, 99);
            const auto second = visit();
            std::exit(!fix_enabled(FIX_RANDOM) && first.first == second.first &&
                              first.second == 1234u && second.second == 1234u
                          ? 0
                          : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
