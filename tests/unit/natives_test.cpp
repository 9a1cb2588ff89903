// The natives (src/game/natives): the village and tribe records and their lookups, alarm and
// relations, the natives' turn and the movement planner. Worlds come from the world fixture
// builder; the map, units, colonies and powers are the real modules; the random draws, the
// music, the turn indicator, combat and contacts are recorded stand-ins, and the messages are
// recorded by the text-box double.
#include "world_fixture.h"

#include "call_recorder.h"
#include "colony_record.h"
#include "crt_data.h"
#include "fixes.h"
#include "font.h"
#include "game_header.h"
#include "glue_map.h"
#include "glue_native_movement.h"
#include "glue_natives_turn.h"
#include "glue_tribe_relations.h"
#include "glue_unit_query.h"
#include "glue_village_table.h"
#include "headless_script.h"
#include "map_layers.h"
#include "map_view.h"
#include "map_view_draw.h"
#include "names.h"
#include "nation_record.h"
#include "native_movement.h"
#include "natives_needs.h"
#include "natives_turn.h"
#include "random.h"
#include "recording_renderer.h"
#include "renderer.h"
#include "settings.h"
#include "surface.h"
#include "text_box_double.h"
#include "tribe_record.h"
#include "tribe_relations.h"
#include "unit.h"
#include "unit_needs.h"
#include "village_record.h"
#include "village_table.h"

#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

// Powers are numbered from 0 and double as the index into alarm, tension and relation fields, so
// ENGLAND | 0x10 in a mission byte is still England's mission with a flag added.
constexpr u8 ENGLAND = 0, FRANCE = 1;
// These are tribe indices, not nation numbers. The tribe_ functions and world.village take the
// index as it is, while units, call_village_create and the relation fields of a power need
// TRIBE_FIRST_NATION added. Mixing the two up still compiles, because both are small integers.
constexpr u8 INCAS = 0, AZTECS = 1, ARAWAKS = 2;
constexpr u8 BRAVES = 19, ARMED_BRAVES = 20, MOUNTED_WARRIORS = 22;
constexpr u8 COLONIST = 0, TREASURE = 10;

// The draws of random_between: scripted answers first, then the low bound.
std::deque<u16> draws;
std::vector<std::pair<u16, u16>> draw_ranges;
// -1 stands for "no contact check has run". It cannot be 0, since 0 is a valid unit index and the
// scenes below put their brave there.
i16 contacts_checked = -1;

// Only notes the unit it was called for, so a test can tell that the planner asked for a contact
// check without any meeting being played out.
void no_contacts(i16 unit, i16, i16) {
    contacts_checked = unit;
}
// Hands back the unit it was asked about, so whichever unit the planner looks up on a tile is
// taken as that tile's defender.
i16 first_defender(i16 unit, i16) {
    return unit;
}
// With attack and defence both fixed at 1, strength gives no target an advantage, and the
// directions expected below rest on the planner's other terms.
i16 strength_one(i16, u16) {
    return 1;
}
i16 defence_one(i16, i16) {
    return 1;
}

// Fixture for the natives' tests: a world from the builder, with the calls that would make results
// vary or reach into other modules taken over by the recorder. Tests script draws and box answers
// first, then call the game function, then read the records back.
class Natives : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        // These three live at file scope and outlast a test, so a draw left unused by one test
        // would otherwise be handed to the next.
        draws.clear();
        draw_ranges.clear();
        contacts_checked = -1;
        // Answers come from the front of the queue and are returned as they stand, without a check
        // against the bounds asked for. A test that scripts a draw must therefore know which call
        // comes first; once the queue is empty each draw gives its low bound, which keeps the run
        // repeatable.
        fakes.take("random_between", 2, [](const std::vector<u16> &a) -> u32 {
            draw_ranges.emplace_back(a[0], a[1]);
            if (draws.empty()) return a[0];
            const u16 d = draws.front();
            draws.pop_front();
            return d;
        });
        fakes.take("random_reseed", 0);
        fakes.take("music_update", 0);
        fakes.take("turn_indicator_fill", 1);
        // Offsets from 100 here and from 200 for the people's names keep the two kinds of text
        // reference apart: nation 5 gives 105 as an adjective and 205 as a people.
        fakes.take("nation_adjective", 1,
                   [](const std::vector<u16> &a) -> u32 { return 100u + a[0]; });
        fakes.take("nation_people_name", 1,
                   [](const std::vector<u16> &a) -> u32 { return 200u + a[0]; });
        fakes.take("unit_combat_strength", 2, [](const std::vector<u16> &) -> u32 { return 1; });
        natives_needs = {no_contacts, first_defender, strength_one, defence_one};
        fill_types();
    }
    // A fresh world with the moves (in thirds) and attack bytes of the units met here, as the
    // names tables give them.
    void reset() {
        world.reset();
        fill_types();
    }
    // Writes just the two bytes of each type record that these tests depend on. A unit type
    // missing from this list gets no moves or attack from here, so a test that uses a new type has
    // to add it.
    static void fill_types() {
        const struct {
            u8 type, moves, attack;
        } types[] = {{COLONIST, 3, 0},     {1, 3, 2},   {TREASURE, 3, 0},         {BRAVES, 3, 1},
                     {ARMED_BRAVES, 3, 2}, {21, 12, 1}, {MOUNTED_WARRIORS, 12, 3}};
        for (const auto &t : types) {
            ds_write8(static_cast<u16>(unit_type_record_at(t.type) + UNIT_TYPE_MOVES), t.moves);
            ds_write8(static_cast<u16>(unit_type_record_at(t.type) + UNIT_TYPE_ATTACK), t.attack);
        }
        // Alarm starts at 0 for each tribe towards each of the four powers, so a row that sets one
        // alarm is not influenced by the others.
        for (u16 t = 0; t < TRIBE_COUNT; ++t)
            for (u16 n = 0; n < 4; ++n) tribe_set_alarm_field(t, n, 0);
    }
    // Both tables are process-wide. unit_needs is changed by the twenty-turn test alone, but
    // restoring it here covers that test however it ends.
    void TearDown() override {
        natives_needs = natives_needs_default;
        unit_needs = unit_needs_default;
        WorldTest::TearDown();
    }
    // An open map of plains, w x h inner tiles inside an ocean ring.
    void plains(int w, int h) {
        // The ring makes the map w + 2 by h + 2, and the inner tiles run from 1 to w and from 1 to
        // h. So plains(12, 8) is a map of 14 by 10 tiles, and (12, 8) is its last land tile.
        map_art art;
        art.push_back(std::string(static_cast<std::size_t>(w + 2), '~'));
        for (int y = 0; y < h; ++y)
            art.push_back("~" + std::string(static_cast<std::size_t>(w), 'p') + "~");
        art.push_back(std::string(static_cast<std::size_t>(w + 2), '~'));
        world.map(art);
    }
    // Fathers are kept as bits, eight to a byte: father 16 is bit 0 of byte 2, and father 2 is bit
    // 2 of byte 0, value 4. The old byte is read and or-ed in so that fathers set before are kept.
    static void father(u16 n, u16 f) {
        nation_set_father_bits(n, f / 8,
                               static_cast<u8>(nation_father_bits(n, f / 8) | 1 << f % 8));
    }
    // The relation is stored twice, in the tribe's record and in the power's, and the two copies
    // must agree. The flags replace what was there instead of being added to it.
    static void meet(u16 tribe, u16 n, u8 flags) {
        tribe_set_relation(tribe, n, flags);
        nation_set_relation_field(n, TRIBE_FIRST_NATION + tribe, flags);
    }
    // Section names in the order the boxes were shown. Comparing the whole list catches an
    // unwanted extra message as well as a missing one.
    std::vector<std::string> sections() const {
        std::vector<std::string> s;
        for (const auto &c : boxes.calls) s.push_back(c.section);
        return s;
    }

    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
};

// ---- records and lookups ---------------------------------------------------------------------

TEST_F(Natives, VillageCreateFillsTheRecordUntilTheTableIsFull) {
    plains(12, 8);
    tribe_set_level(AZTECS, 2);
    // The creator takes a nation number, and its return value is the index of the new village, 0
    // in an empty table.
    const i16 v = call_village_create(TRIBE_FIRST_NATION + AZTECS, 3, 4);
    ASSERT_EQ(v, 0);
    EXPECT_EQ(village_x(0), 3);
    EXPECT_EQ(village_y(0), 4);
    EXPECT_EQ(village_nation(0), TRIBE_FIRST_NATION + AZTECS);
    // Level 2 gives 2 * 2 + 3 = 7 people.
    EXPECT_EQ(village_population(0), 2 * 2 + 3); // a capital too: its flag comes later
    EXPECT_EQ(village_mission(0), VILLAGE_NO_MISSION);
    EXPECT_EQ(village_failed_good(0), 255);
    EXPECT_EQ(village_last_bought(0), 255);
    EXPECT_TRUE(map_tile_flags(3, 4) & MAP_FLAG_SETTLEMENT);
    // Creating a village leaves its tribe selected, so a caller that had another tribe selected
    // must select it again.
    EXPECT_EQ(ds_read16(TRIBE_SELECTED_INDEX), AZTECS);
    // Once the flag is set the limit follows the capital's formula, 3 * 2 + 4 = 10, while the
    // village was founded with the 7 of an ordinary one.
    village_set_flags(0, VILLAGE_CAPITAL);
    EXPECT_EQ(call_village_max_population(0), 3 * 2 + 4);

    // Raising the count in the header is enough to make the table look full; no records are filled
    // in. The refused call must return -1 and leave the count alone.
    game_header_set_village_count(84);
    EXPECT_EQ(call_village_create(TRIBE_FIRST_NATION, 5, 5), -1);
    EXPECT_EQ(game_header_village_count(), 84);
}

TEST_F(Natives, SelectionOutOfRangeTakesRecordZeroAndKeepsTheWord) {
    plains(12, 8);
    world.village(ARAWAKS, 2, 2, 3);
    // There is one village, so index 5 is out of range. The index word keeps the 5 but the pointer
    // falls back to record 0, and the selected tribe follows that record's owner. Code that reads
    // the index word and code that uses the pointer can therefore see different villages.
    call_village_select(5);
    EXPECT_EQ(ds_read16(SELECTED_VILLAGE_INDEX), 5);
    EXPECT_EQ(ds_read16(SELECTED_VILLAGE_POINTER), village_record_offset(0));
    EXPECT_EQ(ds_read16(TRIBE_SELECTED_INDEX), ARAWAKS);
    // The tribe lookup behaves the same way: the word keeps 9, while the returned offset and the
    // selected nation belong to the first tribe.
    EXPECT_EQ(call_tribe_select(9), tribe_record_offset(0));
    EXPECT_EQ(ds_read16(TRIBE_SELECTED_INDEX), 9);
    EXPECT_EQ(ds_read16(TRIBE_SELECTED_NATION), TRIBE_FIRST_NATION);
    for (u8 level = 0; level < 4; ++level) {
        tribe_set_level(INCAS, level);
        // Levels 0 and 1 share class 1; from level 2 up the class equals the level.
        EXPECT_EQ(call_tribe_settlement_class(INCAS), level <= 1 ? 1 : level) << int(level);
    }
}

TEST_F(Natives, DeletingAVillageTakesItsUnitsAndRenumbersTheRest) {
    plains(12, 8);
    world.village(INCAS, 2, 2, 3);
    world.village(INCAS, 6, 2, 3);
    world.village(INCAS, 9, 5, 3);
    // One brave belongs to the village to be deleted and one to the village behind it, so both
    // effects on units show: the first is removed, and the second has its home index lowered from
    // 2 to 1.
    const i16 a = world.unit(BRAVES, TRIBE_FIRST_NATION, 3, 3);
    unit_set_home(static_cast<u16>(a), 1);
    const i16 b = world.unit(BRAVES, TRIBE_FIRST_NATION, 8, 5);
    unit_set_home(static_cast<u16>(b), 2);
    tribe_set_horses(INCAS, 90);
    tribe_set_horse_herds(INCAS, 6);
    tribe_set_muskets(INCAS, 9);

    call_village_delete(1);
    EXPECT_EQ(game_header_village_count(), 2);
    EXPECT_EQ(game_header_unit_count(), 1);
    // Removing the first unit also moved the second down to index 0. Its x of 8 tells which one
    // survived, and any unit index held across the deletion is stale.
    EXPECT_EQ(unit_x(0), 8);
    EXPECT_EQ(unit_home(0), 1);
    EXPECT_EQ(village_x(1), 9);
    EXPECT_EQ(ds_read8(TRIBE_VILLAGE_COUNTS + INCAS), 2);
    // The horses lose the village's share, 90 * 2 / 3 = 60, and the herds likewise, 6 * 2 / 3 = 4.
    // Muskets are not shared out by village and stay at 9.
    EXPECT_EQ(tribe_horses(INCAS), 60); // one of three villages: two thirds kept
    EXPECT_EQ(tribe_horse_herds(INCAS), 4);
    EXPECT_EQ(tribe_muskets(INCAS), 9);
    EXPECT_FALSE(map_tile_flags(6, 2) & MAP_FLAG_SETTLEMENT);
    // Two villages remain, so no word of an extinct tribe may be shown.
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(world_check(), "");
}

TEST_F(Natives, TheLastVillageEndsTheTribe) {
    plains(12, 8);
    world.village(AZTECS, 4, 4, 3);
    tribe_set_horses(AZTECS, 40);
    // The answer has to be queued before the call, because the message is shown from inside it.
    boxes.answer(0);
    call_tribe_delete_villages(AZTECS);
    EXPECT_EQ(game_header_village_count(), 0);
    EXPECT_TRUE(tribe_flags(AZTECS) & TRIBE_EXTINCT);
    // The share is not taken with the last village: the horses stay at 40 where a cut by one
    // village of one would leave 0.
    EXPECT_EQ(tribe_horses(AZTECS), 40);
    ASSERT_EQ(sections(), std::vector<std::string>{"EXTINCT"});
    EXPECT_EQ(boxes.calls[0].argument, 3);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Natives, NearestVillageAndVillageAt) {
    plains(12, 8);
    world.village(INCAS, 2, 4, 3);
    world.village(AZTECS, 8, 4, 3);
    // The last two arguments narrow the search by nation and by region, and -1 leaves either one
    // open. Both villages are 3 tiles away.
    EXPECT_EQ(call_village_find_nearest(5, 4, -1, -1), 1); // equal distances: the later one
    EXPECT_EQ(ds_read16(VILLAGE_NEAREST_DISTANCE), 3);
    // The search also selects the village it finds, so the selected tribe changes as a side
    // effect.
    EXPECT_EQ(ds_read16(TRIBE_SELECTED_INDEX), AZTECS);
    EXPECT_EQ(call_village_find_nearest(5, 4, TRIBE_FIRST_NATION + INCAS, -1), 0);
    EXPECT_EQ(call_village_find_nearest(5, 4, TRIBE_FIRST_NATION + ARAWAKS, -1), -1);
    // When nothing matches, the distance word holds 9999, so a caller comparing distances sees
    // "very far" and not a value left from an earlier search.
    EXPECT_EQ(ds_read16(VILLAGE_NEAREST_DISTANCE), 9999);
    EXPECT_EQ(call_village_at(8, 4), 1);
    EXPECT_EQ(call_village_at(7, 4), -1);
}

TEST_F(Natives, NearestVillageOfARegion) {
    plains(12, 8);
    // Columns 8 and beyond are a second land region.
    for (i16 y = 1; y <= 8; ++y)
        for (i16 x = 8; x <= 12; ++x) call_map_set_region(x, y, 2);
    world.village(INCAS, 2, 4, 3);   // 0, region 1
    world.village(AZTECS, 8, 4, 3);  // 1, region 2
    world.village(INCAS, 6, 4, 3);   // 2, region 1
    world.village(AZTECS, 10, 7, 3); // 3, its tile flooded below: no land region
    // The tile is flooded after the village is placed, which leaves a settlement whose tile has no
    // land region.
    map_tile_set_terrain(10, 7, TERRAIN_OCEAN);
    // The number of the western region is read from the map and not assumed; the checks after it
    // make sure that it differs from the eastern 2, as the rows would prove nothing otherwise.
    const i16 region = static_cast<i16>(call_map_land_region(2, 4));
    ASSERT_EQ(call_map_land_region(8, 4), 2);
    ASSERT_NE(region, 2);
    // The rows pair one search point with different filters. From (9, 4) the nearest village is 1
    // at distance 1, but asking for the western region must pass it over and find village 2, three
    // tiles off. From (10, 6) village 1 lies two columns and two rows away and counts as 3, so a
    // diagonal costs more than its longer leg and less than the sum of both.
    const struct {
        const char *name;
        i16 x, y, nation, region, result, distance;
    } rows[] = {
        {"the nearer one is of another region", 9, 4, -1, region, 2, 3},
        {"its own region", 9, 4, -1, 2, 1, 1},
        {"any region", 9, 4, -1, -1, 1, 1},
        {"equal distances in one region: the later village", 4, 4, -1, region, 2, 2},
        {"the nation first", 9, 4, TRIBE_FIRST_NATION + INCAS, 2, -1, 9999},
        {"a village on the sea has no region", 10, 6, -1, 2, 1, 3},
        {"but counts without one", 10, 6, -1, -1, 3, 1},
        {"no village in the region", 9, 4, -1, 9, -1, 9999},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(call_village_find_nearest(r.x, r.y, r.nation, r.region), r.result) << r.name;
        // The word is read unsigned and cast, so it compares with the table's signed column.
        EXPECT_EQ(static_cast<i16>(ds_read16(VILLAGE_NEAREST_DISTANCE)), r.distance) << r.name;
    }
}

TEST_F(Natives, LandPrices) {
    struct row {
        const char *name;
        bool human, capital, resource, father2;
        u8 sales;
        i16 alarm;
        i16 price;
    };
    // The rows change one condition at a time. A capital adds half: 275 * 3 / 2 = 412, rounded
    // down. At alarm 10 the human's 715 is only halved, 357, and at alarm 80 it is first
    // multiplied by four, 2860 / 2 = 1430. The last row comes to about 101,790 before the cap, so
    // the product must be formed in more than 16 bits.
    const row rows[] = {
        {"computer", false, false, false, false, 0, 0, 275},
        {"computer, capital", false, true, false, false, 0, 0, 412},
        {"founding father 2", false, false, false, true, 0, 0, 0},
        // human: (2 + 0 + 4 - 1 + 6) x 65 = 715, x 4 at alarm 80, halved
        {"human at alarm 80", true, false, false, false, 0, 80, 1430},
        {"human at alarm 10", true, false, false, false, 0, 10, 357},
        // (2 + 250 + 4 - 1 + 6) x 2 x 65 x 4 x 1.5 / 2: far past 16 bits, capped
        {"overflow capped", true, true, true, false, 250, 80, 32767},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        world.village(AZTECS, 4, 4, 3, r.capital);
        tribe_set_level(AZTECS, 2);
        tribe_set_land_sales(AZTECS, r.sales);
        game_header_set_difficulty(2);
        ds_write8(NATIONS_COLONISTS + FRANCE, 10);
        player_set_controller(FRANCE, r.human ? PLAYER_HUMAN : PLAYER_COMPUTER);
        game_header_set_current_nation(FRANCE);
        tribe_set_alarm_field(AZTECS, FRANCE, r.alarm);
        if (r.father2) father(FRANCE, 2);
        const bool resource = r.resource;
        fakes.take("map_special_resource", 2,
                   [resource](const std::vector<u16> &) -> u32 { return resource ? 1u : 0xFFFFu; });
        EXPECT_EQ(call_village_land_price(0, FRANCE, 5, 4), r.price) << r.name;
    }
}

// ---- alarm and relations ---------------------------------------------------------------------

TEST_F(Natives, AlarmRisesHalvedForFranceAndTheCalmingFather) {
    struct row {
        const char *name;
        u8 nation;
        bool father16;
        i16 amount, before, after;
    } rows[] = {
        {"England +10", ENGLAND, false, 10, 20, 30},
        {"France +10", FRANCE, false, 10, 20, 25},
        {"France +10 with the father", FRANCE, true, 10, 20, 22},
        {"France -10 is not halved", FRANCE, true, -10, 20, 10},
        {"clamped at 0", ENGLAND, false, -50, 20, 0},
        {"clamped at 100", ENGLAND, false, 500, 20, 100},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        if (r.father16) father(r.nation, 16);
        tribe_set_alarm_field(INCAS, r.nation, r.before);
        call_tribe_change_alarm(INCAS, r.nation, r.amount, 0);
        EXPECT_EQ(tribe_alarm_field(INCAS, r.nation), r.after) << r.name;
    }
}

TEST_F(Natives, MissionsBurnAtFullAlarmOnLowDraws) {
    struct row {
        const char *name;
        bool human;
        u16 draw;
        bool burnt;
    } rows[] = {
        {"human at difficulty 4, draw 5", true, 5, true},
        {"human at difficulty 4, draw 6", true, 6, false},
        {"computer, draw 2", false, 2, true},
        {"computer, draw 3", false, 3, false},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        boxes.calls.clear();
        game_header_set_difficulty(4);
        player_set_controller(ENGLAND, r.human ? PLAYER_HUMAN : PLAYER_COMPUTER);
        world.village(INCAS, 3, 3, 3);
        village_set_mission(0, ENGLAND);
        meet(INCAS, ENGLAND, RELATION_MET | RELATION_PEACE);
        // 95 + 10 is held at 100, the full alarm at which the mission comes into question.
        tribe_set_alarm_field(INCAS, ENGLAND, 95);
        // One mission needs one draw. The rows sit on either side of each limit: at difficulty 4 a
        // human power loses the mission up to 5, and a computer power up to 2.
        draws = {r.draw};
        // Only a human power is told of the burning, so an answer is queued for that row alone;
        // for the computer the list of sections must stay empty.
        if (r.burnt && r.human) boxes.answer(0);
        call_tribe_change_alarm(INCAS, ENGLAND, 10, 0);
        EXPECT_EQ(village_mission(0), r.burnt ? VILLAGE_NO_MISSION : ENGLAND) << r.name;
        EXPECT_EQ(sections(), r.burnt && r.human ? std::vector<std::string>{"INDIANBURN"}
                                                 : std::vector<std::string>{})
            << r.name;
    }
}

// The cap depends on where the alarm ends: 45 brings the tension of 200 down to 32, 60 and 74
// bring it to 96, and 80 leaves it as it was. The first hostile flag goes with each of these
// decreases, while the second survives only the row that ends at 80.
TEST_F(Natives, ADecreaseCapsTensionsAndClearsHostility) {
    struct row {
        const char *name;
        i16 before, amount;
        i16 tension;
        u8 relation;
    } rows[] = {
        {"55 to 45", 55, -10, 32, RELATION_MET},
        {"80 to 60", 80, -20, 96, RELATION_MET},
        {"84 to 80: same fifth, only 04h cleared", 84, -4, 200, RELATION_MET | RELATION_HOSTILE2},
        {"80 to 74: both cleared", 80, -6, 96, RELATION_MET},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        world.village(INCAS, 3, 3, 3);
        // A village of another tribe with the same tension is the control: calming the Incas must
        // not touch it.
        world.village(AZTECS, 6, 3, 3);
        village_set_tension(0, ENGLAND, 200);
        village_set_tension(1, ENGLAND, 200);
        meet(INCAS, ENGLAND, RELATION_MET | RELATION_HOSTILE | RELATION_HOSTILE2);
        tribe_set_alarm_field(INCAS, ENGLAND, r.before);
        call_tribe_change_alarm(INCAS, ENGLAND, r.amount, 0);
        EXPECT_EQ(village_tension(0, ENGLAND), r.tension) << r.name;
        EXPECT_EQ(village_tension(1, ENGLAND), 200) << r.name;
        EXPECT_EQ(tribe_relation(INCAS, ENGLAND), r.relation) << r.name;
        // Both stored copies of the relation have to change together, so each is checked.
        EXPECT_EQ(nation_relation_field(ENGLAND, TRIBE_FIRST_NATION + INCAS), r.relation) << r.name;
    }
}

TEST_F(Natives, ThreatOfAColonyAndTheMissions) {
    struct row {
        const char *name;
        u8 mission;
        i16 value;
    } rows[] = {
        {"no mission", VILLAGE_NO_MISSION, 4},
        {"own strong mission halves", ENGLAND | 0x10, 2},
        {"own plain mission", ENGLAND, 3},
        {"another power's plain mission", FRANCE, 6},
        {"another power's strong mission", FRANCE | 0x10, 8},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        player_set_controller(ENGLAND, PLAYER_COMPUTER);
        world.village(INCAS, 3, 3, 3);
        village_set_mission(0, r.mission);
        const i16 c = world.colony(ENGLAND, 5, 3, "A");
        colony_set_population(static_cast<u16>(c), 8);
        // A = (0 - 8) / 4 + 0 + 6 + min(4, 0) = 4; (8 - 2 - 1 + 8) / 6 = 2; soldiers add 2
        world.unit(1, ENGLAND, 4, 3);
        // The function returns the nation and writes the threat through a pointer, so room is made
        // on the emulated stack and the result is read back from the stack segment.
        stack_frame out(2);
        EXPECT_EQ(call_village_most_threatening_nation(0, out.at()), ENGLAND) << r.name;
        EXPECT_EQ(static_cast<i16>(mem_read16(cpu.SS, out.at())), r.value) << r.name;
    }
}

// ---- the natives' turn -----------------------------------------------------------------------

TEST_F(Natives, AVillageOfFiveGrowsEveryFourthTurn) {
    plains(12, 8);
    tribe_set_level(INCAS, 2); // largest population 7
    world.village(INCAS, 3, 3, 5);
    // The fourth turn both adds the person and sets the counter back to 0, so the next growth
    // again starts from nothing.
    for (int turn = 1; turn <= 4; ++turn) call_village_process_turn(0);
    EXPECT_EQ(village_population(0), 6);
    EXPECT_EQ(village_growth(0), 0);
    // 7 is the largest population at level 2. A full village with no unit to replace has nothing
    // to grow towards.
    village_set_population(0, 7);
    call_village_process_turn(0);
    EXPECT_EQ(village_growth(0), 0); // full and nobody lost: the counter stands
    EXPECT_EQ(game_header_unit_count(), 0);
}

TEST_F(Natives, ALostUnitIsReplacedByAMountedWarrior) {
    plains(12, 8);
    world.village(INCAS, 3, 3, 3);
    village_set_flags(0, VILLAGE_UNIT_LOST);
    // 18 is near enough to the limit for a single turn to reach it, so one call is enough to
    // produce the unit.
    village_set_growth(0, 18);
    tribe_set_muskets(INCAS, 1);
    tribe_set_horses(INCAS, 60);
    game_header_set_difficulty(0);
    call_village_process_turn(0);
    ASSERT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(unit_type(0), MOUNTED_WARRIORS);
    EXPECT_EQ(unit_home(0), 0);
    // Arming the replacement uses the tribe's one musket and 50 of its 60 horses.
    EXPECT_EQ(tribe_muskets(INCAS), 0);
    EXPECT_EQ(tribe_horses(INCAS), 10);
    EXPECT_FALSE(village_flags(0) & VILLAGE_UNIT_LOST);
    // The growth was spent on the lost unit and not on a new person, so the population is
    // unchanged.
    EXPECT_EQ(village_population(0), 3);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Natives, TheGrudgeArmsTheTribeForTheTories) {
    struct row {
        const char *name;
        i8 muskets, herds;
        u8 villages;
        i8 muskets_after, herds_after;
        i16 horses_after;
    } rows[] = {
        {"3 muskets, herds 5, 2 villages", 3, 5, 2, 8, 2, 50},
        {"nothing to arm", 0, 0, 2, 0, 0, 0},
        {"saturated: 40 muskets, 40 villages", 40, 1, 40, 127, 1, 26},
    };
    for (const auto &r : rows) {
        reset();
        plains(12, 8);
        boxes.calls.clear();
        // The grudge needs the war of independence under way, with one power human and another
        // playing the Tories, and a tribe that has had a village destroyed.
        game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
        game_header_set_human_nation(ENGLAND);
        game_header_set_tory_nation(FRANCE);
        tribe_set_flags(INCAS, TRIBE_VILLAGE_DESTROYED);
        tribe_set_muskets(INCAS, r.muskets);
        tribe_set_horse_herds(INCAS, r.herds);
        // The count is written straight into the table, so the tribe can have 40 villages for the
        // sum without any being placed on the map.
        ds_write8(TRIBE_VILLAGE_COUNTS + INCAS, r.villages);
        tribe_set_alarm_field(INCAS, FRANCE, 50);
        boxes.answer(0);
        call_tribe_process_turn(INCAS);
        // The stores are signed bytes: 40 muskets with 40 villages go far beyond that range and
        // must stop at 127 instead of wrapping to a negative number.
        EXPECT_EQ(tribe_muskets(INCAS), r.muskets_after) << r.name;
        EXPECT_EQ(tribe_horse_herds(INCAS), r.herds_after) << r.name;
        EXPECT_EQ(tribe_horses(INCAS), r.horses_after) << r.name;
        EXPECT_TRUE(tribe_flags(INCAS) & TRIBE_WAR_CHOICE_MADE) << r.name;
        // The choice turns the alarm round: the human power goes to the full 100, and the Tories'
        // 50 drops to 0.
        EXPECT_EQ(tribe_alarm_field(INCAS, ENGLAND), 100) << r.name;
        EXPECT_EQ(tribe_alarm_field(INCAS, FRANCE), 0) << r.name;
        EXPECT_EQ(sections(), std::vector<std::string>{"INDIANGRUDGE"}) << r.name;
    }
}

TEST_F(Natives, HorsesGrowUpToTwiceThePeoplePlusFifty) {
    plains(12, 8);
    fakes.take("tribe_gather_statistics", 1, [](const std::vector<u16> &) -> u32 {
        ds_write8(TRIBE_POPULATIONS + INCAS, 20);
        return 0;
    });
    tribe_set_horse_herds(INCAS, 4);
    tribe_set_horses(INCAS, 100);
    tribe_set_trade_history(INCAS, 3, 10);
    // One entry is positive and one negative, to show that the fading goes towards zero from
    // either side.
    tribe_set_trade_history(INCAS, 4, -2);
    call_tribe_process_turn(INCAS);
    EXPECT_EQ(tribe_horses(INCAS), 90);
    EXPECT_EQ(tribe_trade_history(INCAS, 3), 9); // level 0: one a turn toward zero
    EXPECT_EQ(tribe_trade_history(INCAS, 4), -1);
    EXPECT_EQ(game_header_current_nation(), TRIBE_FIRST_NATION + INCAS);
}

TEST_F(Natives, WorkedLandPassesToTheColonyUnlessABraveStandsOnIt) {
    plains(12, 8);
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    world.colonist(c, 0, 28);
    world.colonist(c, 0, 28);
    // Each tile number names a neighbour of the colony at (5, 4). Both tiles are worked and both
    // are claimed by the tribe; the brave on the second is the only thing that separates them.
    colony_set_tile_worker(static_cast<u16>(c), 0, 0); // (5, 3)
    colony_set_tile_worker(static_cast<u16>(c), 1, 1); // (6, 4)
    // The claims cover the whole map with its ring, 10 rows of 14, and are indexed row first. The
    // character '4' is the nation number of the first tribe.
    map_art claims(10, std::string(14, ' '));
    claims[3][5] = '4';
    claims[4][6] = '4';
    world.occupants(claims);
    world.village(INCAS, 9, 7, 3);
    // With all tribes extinct no tribe's turn runs, so the changes of ownership come from the land
    // pass alone, and the brave stays where it was put.
    for (u16 t = 0; t < TRIBE_COUNT; ++t) tribe_set_flags(t, TRIBE_EXTINCT);
    world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 6, 4);
    // The building table of the names tables is not loaded here: a town hall of level 2.
    fakes.take("selected_colony_town_hall_level", 0,
               [](const std::vector<u16> &) -> u32 { return 2; });
    call_natives_process_turn();
    EXPECT_EQ(call_map_occupant_nation(5, 3), ENGLAND);
    EXPECT_EQ(call_map_occupant_nation(6, 4), TRIBE_FIRST_NATION + INCAS);
    EXPECT_EQ(game_header_current_nation(), 0); // extinct tribes take no turn
}

TEST_F(Natives, TwentyStepsEndAUnitsTurn) {
    plains(12, 8);
    world.village(INCAS, 3, 3, 3);
    const i16 u = world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 3, 3);
    unit_set_home(static_cast<u16>(u), 0);
    int steps = 0;
    fakes.take("native_unit_move", 1, [&steps](const std::vector<u16> &) -> u32 {
        ++steps; // a unit that never runs out of moves
        return 0;
    });
    call_tribe_process_turn(INCAS);
    EXPECT_EQ(steps, 20);
    EXPECT_EQ(unit_turns(0), 0);
    // After the last step the unit is left with no moves, so it is not taken up again in the same
    // turn.
    EXPECT_EQ(call_unit_has_moves_left(0), 0);
}

// ---- movement --------------------------------------------------------------------------------

class NativeMoves : public Natives {
  protected:
    // A 3 x 3 scene around (2, 2) of a small map: the art of the inner 3 x 3 tiles.
    i16 scene(const std::vector<std::string> &rows, i16 vx = 3, i16 vy = 3) {
        // Three rows of three tiles inside the ring give a 5 x 5 map with the brave in its middle
        // at (2, 2). Directions count clockwise from north as 0, so east is 2, and the default
        // home at (3, 3) lies in direction 3.
        map_art art = {"~~~~~"};
        for (const auto &r : rows) art.push_back("~" + r + "~");
        art.push_back("~~~~~");
        world.map(art);
        world.village(INCAS, vx, vy, 3);
        const i16 u = world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 2, 2);
        unit_set_home(static_cast<u16>(u), 0);
        // A stay as the last step keeps the planner from favouring the continuation of an earlier
        // walk.
        unit_set_direction(static_cast<u16>(u), NATIVE_STAY);
        // The tribe's turn normally sets the current nation; these tests call the planner directly
        // and must set it themselves.
        game_header_set_current_nation(TRIBE_FIRST_NATION + INCAS);
        return u;
    }
};

TEST_F(NativeMoves, AllWaterStays) {
    const i16 u = scene({"~~~", "~p~", "~~p"});
    // The village at (3, 3) is the only land beside it; the brave goes home.
    EXPECT_EQ(call_native_unit_choose_direction(u), 3);
    // A fresh world is needed for the second case, so that its village and its brave are again
    // number 0.
    reset();
    map_art art = {"~~~~~", "~~~~~", "~~p~~", "~~~~~", "~~~~~"};
    world.map(art);
    world.village(INCAS, 2, 2, 3);
    const i16 w = world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 2, 2);
    unit_set_home(static_cast<u16>(w), 0);
    EXPECT_EQ(call_native_unit_choose_direction(w), NATIVE_STAY);
    // A brave with nowhere to go has its moves marked as used, which ends its turn instead of
    // having it planned again.
    EXPECT_EQ(unit_moves_used(0), unit_type_record_moves(BRAVES));
}

TEST_F(NativeMoves, TiesGoToTheLowerDirectionAndStayingLosesThem) {
    // The village due south: north-east and north-west score alike (both count as next to the
    // last step, a stay) and the lower direction wins.
    const i16 u = scene({"ppp", "ppp", "ppp"}, 2, 3);
    const u16 d = call_native_unit_choose_direction(u);
    EXPECT_EQ(d, 1);
    // The choice is stored in the unit as well as returned, and the next plan reads it as the last
    // step.
    EXPECT_EQ(unit_direction(static_cast<u16>(u)), 1);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_NONE);
}

TEST_F(NativeMoves, ACalmBraveStaysOnlyToTakeUpArms) {
    map_art art = {"~~~~~", "~ppp~", "~ppp~", "~ppp~", "~~~~~"};
    world.map(art);
    world.village(INCAS, 2, 2, 3);
    const i16 u = world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 2, 2);
    unit_set_home(static_cast<u16>(u), 0);
    unit_set_direction(static_cast<u16>(u), NATIVE_STAY);
    // With no muskets or horses in the tribe's stores there is nothing to stay for, even at home.
    EXPECT_NE(call_native_unit_choose_direction(u), NATIVE_STAY);
    tribe_set_muskets(INCAS, 3);
    tribe_set_horses(INCAS, 30);
    // The second plan must start with full moves, so that only the new stores can explain the
    // different result.
    unit_set_moves_used(static_cast<u16>(u), 0);
    EXPECT_EQ(call_native_unit_choose_direction(u), NATIVE_STAY);
    // With both stores filled the brave becomes a mounted warrior in one step, at the cost of one
    // musket and 25 horses.
    EXPECT_EQ(unit_type(static_cast<u16>(u)), MOUNTED_WARRIORS);
    EXPECT_EQ(tribe_muskets(INCAS), 2); // the draw from 0 to the difficulty gave 0
    EXPECT_EQ(tribe_horses(INCAS), 5);
    EXPECT_EQ(unit_orders(static_cast<u16>(u)), UNIT_ORDERS_FORTIFY);
}

TEST_F(NativeMoves, ALoneTreasureTemptsOnOneDrawInEight) {
    for (const u16 draw : {0, 1}) {
        reset();
        // The only land beside the brave is the treasure's tile to the east and the home village
        // to the south-east, so the result can be just one of these or a stay.
        const i16 u = scene({"~~~", "~pp", "~~p"});
        world.unit(TREASURE, ENGLAND, 3, 2);
        meet(INCAS, ENGLAND, RELATION_MET | RELATION_PEACE);
        // Draws: the treasure's temptation first, then low bounds.
        draws = {draw};
        const u16 d = call_native_unit_choose_direction(u);
        if (draw == 0)
            EXPECT_EQ(d, 2) << "tempted: it wins the tie with home";
        else
            EXPECT_EQ(d, 3) << "not tempted: home";
        // Being tempted is also written to the tribe's turn state for that power, 0 to 1;
        // declining leaves it at 0.
        EXPECT_EQ(tribe_turn_state(INCAS, ENGLAND), draw == 0 ? 1 : 0);
    }
}

TEST_F(NativeMoves, AMeetingThisTurnBlocksAttacks) {
    const i16 u = scene({"~~~", "~pp", "~~p"});
    world.unit(TREASURE, ENGLAND, 3, 2);
    meet(INCAS, ENGLAND, RELATION_MET | RELATION_PEACE);
    // The scene and the tempting draw are those of the test above, where they lead to direction 2.
    // The state 2 set here is the one difference: the brave stays, and the state is not
    // overwritten with 1.
    tribe_set_turn_state(INCAS, ENGLAND, 2);
    draws = {0};
    EXPECT_EQ(call_native_unit_choose_direction(u), NATIVE_STAY);
    EXPECT_EQ(tribe_turn_state(INCAS, ENGLAND), 2);
}

TEST_F(NativeMoves, AVisitEndsWithAContactCheck) {
    const i16 u = scene({"ppp", "ppp", "ppp"});
    // The visit status overrides the scoring: the brave stays although open land surrounds it, and
    // the flag is cleared so that the visit ends with this one plan.
    unit_set_status(static_cast<u16>(u), UNIT_STATUS_VISIT);
    EXPECT_EQ(call_native_unit_choose_direction(u), NATIVE_STAY);
    EXPECT_EQ(contacts_checked, u);
    EXPECT_FALSE(unit_status(static_cast<u16>(u)) & UNIT_STATUS_VISIT);
}

TEST_F(NativeMoves, AUnitWithoutAHomeIsDeletedAndTheNextKeepsItsMoves) {
    const i16 u = scene({"ppp", "ppp", "ppp"});
    const i16 other = world.unit(BRAVES, TRIBE_FIRST_NATION + INCAS, 1, 1);
    unit_set_home(static_cast<u16>(other), 0);
    // Only village 0 exists, so a home of 7 points at nothing.
    unit_set_home(static_cast<u16>(u), 7);
    call_native_unit_move(u);
    ASSERT_EQ(game_header_unit_count(), 1);
    // Deleting the unit moves the other brave down to the same index. The mover must stop at the
    // deletion; if it went on with the index it held, it would spend the moves of a unit whose
    // turn has not come.
    EXPECT_EQ(unit_moves_used(0), 0); // the unit now at the index did not move
    EXPECT_EQ(unit_x(0), 1);
    EXPECT_EQ(world_check(), "");
}

// The planner's debug display, headless through the script runner: the scores stand on the
// candidate tiles of the map view until a key goes on.
TEST_F(NativeMoves, TheDebugDisplayShowsTheScoresUntilAKey) {
    // The two colours differ from each other and from the black of the score boxes, so counting
    // pixels by colour tells map, box and digits apart.
    constexpr u8 MAP_COLOUR = 0x2A, SCORE_COLOUR = 15;
    const i16 u = scene({"ppp", "ppp", "ppp"});
    ds_write16(NATIVE_DEBUG_OPTIONS, NATIVE_DEBUG_MOVES);
    game_header_set_reveal_all(1);
    // A view of 16-pixel tiles from tile (0, 0), below the top line; the map drawn in one colour.
    for (const auto &[word, value] : {std::pair<u16, u16>{MAP_VIEW_ZOOM, 0},
                                      {MAP_VIEW_TILE_WIDTH, 16},
                                      {MAP_VIEW_TILE_HEIGHT, 16},
                                      {MAP_VIEW_FIRST_X, 0},
                                      {MAP_VIEW_FIRST_Y, 0},
                                      {MAP_VIEW_MARGIN_X, 0},
                                      {MAP_VIEW_MARGIN_Y, 0},
                                      {MAP_VIEW_LAST_X, 4},
                                      {MAP_VIEW_LAST_Y, 4}})
        ds_write16(word, value);
    // The renderer is a global pointer, so the one in use is kept and put back after the shot.
    const renderer_ops *saved_renderer = renderer_current;
    renderer_current = &renderer_vga_ops;
    dos_surface_write(cpu.DS, VGA_SCREEN_SURFACE, {200, 320, 0, HEADLESS_VGA_SEGMENT});
    // A screen of one flat colour means that any other pixel in the shot was drawn by the planner.
    mem_fill(HEADLESS_VGA_SEGMENT, 0, MAP_COLOUR, 320 * 200);
    // A tiny font whose every glyph is a solid block.
    const far_pointer font = fake_tiny_font(0x9800);
    for (u16 r = 0; r < 5; ++r) far_write8(far_add(font, static_cast<u16>(400 + r)), 0xFF);
    ds_write_far(TINY_FONT, font);
    fakes.take("unit_set_seen_by", 2);
    // Redrawing a tile is only recorded, so the screen keeps the flat colour and the scores until
    // the shot is taken.
    fakes.take("map_view_redraw_tile", 2);
    u16 direction = 0;
    {
        // The planner blocks until a key comes, so the script has to be in place before the call.
        // Its two waits add up to 600 ms of virtual time before Return, and the clock check shows
        // that the planner did not return earlier.
        headless_script run("wait 0.5\nshot planner\nwait 0.1\nkey Return\n");
        direction = call_native_unit_choose_direction(u);
        EXPECT_GE(virtual_clock_ms, 600.0) << "the planner waited for the script's key";
        bmp_image shot;
        ASSERT_TRUE(run.shot("planner", shot));
        struct tile_check {
            int x, y;
            bool score;
        };
        // Each of the eight land tiles around the brave is a candidate (its home village too)
        // and shows its score (a black box and the digits); its own tile and the ocean around
        // the scene show none.
        for (const tile_check t : {tile_check{1, 1, true},
                                   {3, 1, true},
                                   {2, 2, false},
                                   {1, 3, true},
                                   {3, 3, true},
                                   {0, 0, false},
                                   {2, 0, false},
                                   {4, 2, false},
                                   {4, 4, false}}) {
            SCOPED_TRACE(std::to_string(t.x) + "," + std::to_string(t.y));
            // The view starts 8 pixels down, below the top line: tile (1, 3) covers the 16 x 16
            // pixels from (16, 56).
            const shot_region r{16 * t.x, 8 + 16 * t.y, 16, 16};
            EXPECT_EQ(region_count(shot, r, SCORE_COLOUR) > 0, t.score);
            EXPECT_EQ(region_count(shot, r, 0) > 0, t.score);
            // Some map colour must remain on each tile, so a score box may not cover its whole
            // tile.
            EXPECT_GT(region_count(shot, r, MAP_COLOUR), 0);
        }
    }
    renderer_current = saved_renderer;
    // Which way the brave goes is not the matter here, so any valid direction or a stay will do.
    EXPECT_LE(direction, NATIVE_STAY);
    EXPECT_EQ(unit_direction(static_cast<u16>(u)), direction);
}

// ---- the "random" fix: reseeds of the tribes' turns ------------------------------------------

class NativesReseed : public Natives {
  protected:
    void SetUp() override {
        Natives::SetUp();
        // The fix keeps its state in globals; clearing them makes the next reseed count as the
        // first of the run. -1 means that no seed has been fixed.
        random_fix_state = {0, 0, {0, 0}};
        fixed_seed = -1;
        // The real generator: each draw notes the seed it starts from.
        fakes.forget("random_reseed");
        fakes.take("random_between", 2, [this](const std::vector<u16> &a) -> u32 {
            // The seed has to be noted before the draw, because drawing moves it on.
            seeds.push_back(ds_read32(CRT_RAND_SEED));
            return random_between(a[0], a[1]);
        });
        plains(6, 4);
        world.village(INCAS, 3, 2, 3);
        meet(INCAS, ENGLAND, RELATION_MET | RELATION_PEACE);
        tribe_set_alarm_field(INCAS, ENGLAND, 60); // the accumulator's draws
        // The tick count at 0040:006C is 32 bits wide. The high word is set to 1 so that a seed of
        // 5 also shows that only the low word is used.
        mem_write32(0x0040, 0x006C, 0x00010005);   // the BIOS clock: seed 5
    }
    void TearDown() override {
        fixed_seed = -1;
        random_fix_state = {0, 0, {0, 0}};
        Natives::TearDown();
    }
    // The seed at the first draw of the tribe's turn.
    u32 first_seed_of_a_turn() {
        seeds.clear();
        call_tribe_process_turn(INCAS);
        EXPECT_FALSE(seeds.empty());
        // If the turn drew nothing, the expectation above fails the test, and 0 is returned
        // because front() on an empty vector is undefined.
        return seeds.empty() ? 0 : seeds.front();
    }
    std::vector<u32> seeds;
};

TEST_F(NativesReseed, WithTheFixATurnGoesOnFromTheRunsSeed) {
    ASSERT_TRUE(fix_enabled(FIX_RANDOM)) << "the tests run with every fix on";
    fixed_seed = 1234; // KESTU_SEED
    // The first reseed of the run takes KESTU_SEED.
    EXPECT_EQ(first_seed_of_a_turn(), 1234u);
    // The next turn goes on with the sequence: no reseed.
    const u32 left = ds_read32(CRT_RAND_SEED);
    EXPECT_EQ(first_seed_of_a_turn(), left);
    // A seed set in between (as a generator of maps does) is undone by the turn's reseed.
    const u32 before = ds_read32(CRT_RAND_SEED);
    // A foreign seed and one draw disturb the generator between turns. The turn must go on from
    // the value it left behind, neither from 7 nor from 1234.
    random_seed(7);
    random_between(0, 9);
    EXPECT_EQ(first_seed_of_a_turn(), before);
}

TEST_F(NativesReseed, WithoutTheFixEveryTurnReseedsFromTheClock) {
    // In this style the child process runs the test binary again from its start, so SetUp is
    // repeated there and the changed environment does not reach the other tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 only if the fix is off and both turns began at
    // seed 5. The first turn's draws move the seed on, so a second 5 needs a new reseed from the
    // clock, which stands still.
    EXPECT_EXIT(
        {
            setenv("KESTU_FIXES", "none", 1);
            const u32 first = first_seed_of_a_turn();
            const u32 second = first_seed_of_a_turn();
            std::exit(!fix_enabled(FIX_RANDOM) && first == 5 && second == 5 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- twenty turns ----------------------------------------------------------------------------

i16 no_attack(i16, i16, i16, i16, i16) {
    return 0;
}

TEST_F(Natives, TwentyTurnsOnAFixtureWorld) {
    world.map({"~~~~~~~~~~~~~~~~~~", "~pppppppppppppppp~", "~pppppggggpppppp~~",
               "~ppppTTTTppppppp~~", "~ppphhpppppppppp~~", "~pppppppppgggppp~~",
               "~ppppppppppppppp~~", "~pppppppppppppppp~", "~~~~~~~~~~~~~~~~~~"});
    // A run of the whole turn over mixed terrain: two colonies, three tribes with a capital and a
    // second village each, checked for consistency after each turn and not for exact results.
    world.colony(ENGLAND, 3, 2, "A");
    world.colony(FRANCE, 14, 6, "B");
    world.village(INCAS, 6, 2, 3, true);
    world.village(INCAS, 9, 5, 3);
    world.village(AZTECS, 12, 2, 3, true);
    world.village(AZTECS, 4, 6, 3);
    world.village(ARAWAKS, 15, 3, 3, true);
    world.village(ARAWAKS, 10, 7, 3);
    for (u8 t : {INCAS, AZTECS, ARAWAKS}) {
        tribe_set_horse_herds(t, 2);
        tribe_set_muskets(t, 2);
    }
    // Villages were numbered in the order they were placed, so v is both the village's index and
    // its brave's home.
    for (i16 v = 0; v < 6; ++v) { // a brave of each village, and one village short of a unit
        const i16 u = world.unit(BRAVES, village_nation(static_cast<u16>(v)),
                                 village_x(static_cast<u16>(v)), village_y(static_cast<u16>(v)));
        unit_set_home(static_cast<u16>(u), static_cast<u8>(v));
    }
    // Village 1 still has its brave but is marked as having lost a unit, so the turns must produce
    // a seventh one.
    village_set_flags(1, VILLAGE_UNIT_LOST);
    // The remaining tribes have no villages here and are marked extinct, so they take no turn.
    for (u16 t = 3; t < TRIBE_COUNT; ++t) tribe_set_flags(t, TRIBE_EXTINCT);
    // Attacks, entering colonies and villages, contacts, animation and event messages are cut off,
    // leaving planning, movement and growth to run. TearDown restores the table.
    unit_needs.unit_attack = no_attack;
    unit_needs.unit_enter_foreign_colony = [](i16, i16) -> u16 { return 0; };
    unit_needs.unit_enter_village = [](i16, i16, i16) -> u16 { return 0; };
    unit_needs.unit_check_contacts = [](i16, i16, i16) {};
    unit_needs.unit_animate_move = [](i16, u16, i16, i16, i16, i16, i16) {};
    unit_needs.first_event_show = [](u16) {};
    fakes.take("selected_colony_town_hall_level", 0,
               [](const std::vector<u16> &) -> u32 { return 2; });
    for (int turn = 0; turn < 20; ++turn) {
        call_natives_process_turn();
        game_header_set_turn(static_cast<i16>(game_header_turn() + 1));
        // The check stops the test at the first turn that leaves the records inconsistent, since
        // later turns would only bury the cause.
        ASSERT_EQ(world_check(), "") << "turn " << turn;
    }
    EXPECT_GT(game_header_unit_count(), 6); // the village that lost a unit made a new one
    // Every village began with its brave standing on it, so a unit found on a tile without a
    // village shows that the planner moves units out over the run.
    int abroad = 0;                         // braves that walked off their villages
    for (u16 u = 0; u < static_cast<u16>(game_header_unit_count()); ++u)
        if (call_village_at(unit_x(u), unit_y(u)) < 0) ++abroad;
    EXPECT_GT(abroad, 0);
    // The tribes take their turns in index order, and the Arawaks are the last that is not
    // extinct, so the current nation is left at theirs.
    EXPECT_EQ(game_header_current_nation(), TRIBE_FIRST_NATION + ARAWAKS);
}

} // namespace
