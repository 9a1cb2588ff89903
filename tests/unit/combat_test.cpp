// Combat on world fixtures: the strengths and their modifiers, the attack with a log of its
// random draws, losses, captures and promotion, the natives' raids and the treasure trains.
#include "call_recorder.h"
#include "colony_record.h"
#include "combat_texts.h"
#include "diplomacy_texts.h"
#include "font.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_combat.h"
#include "glue_combat_analysis.h"
#include "glue_combat_losses.h"
#include "glue_combat_strength.h"
#include "glue_contacts.h"
#include "glue_names.h"
#include "glue_nation.h"
#include "glue_native_raid.h"
#include "glue_treasure.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "message.h"
#include "names.h"
#include "nation.h"
#include "nation_record.h"
#include "numbered_strings.h"
#include "random_draws.h"
#include "recording_renderer.h"
#include "renderer.h"
#include "surface.h"
#include "text_box_double.h"
#include "text_file.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"
#include "world_fixture.h"

#include <gtest/gtest.h>

#include <deque>
#include <iterator>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

enum : u8 {
    COLONISTS = 0,
    SOLDIERS = 1,
    MISSIONARIES = 3,
    DRAGOONS = 4,
    ARTILLERY = 11,
    TREASURE = 10,
    CARAVEL = 13,
    GALLEON = 15,
    PRIVATEER = 16,
    FRIGATE = 17,
    MAN_O_WAR = 18,
    BRAVES = 19,
};

struct type_bytes {
    u8 type, defence, attack, moves, guns, hull;
};
// Rule bytes of the unit types that the tests use (the names tables fill them in a game).
constexpr type_bytes TYPES[] = {
    {COLONISTS, 1, 0, 3, 0, 0},    {SOLDIERS, 2, 2, 3, 0, 0},       {MISSIONARIES, 1, 0, 3, 0, 0},
    {DRAGOONS, 3, 3, 12, 0, 0},    {ARTILLERY, 5, 7, 3, 0, 0},      {TREASURE, 0, 0, 3, 0, 0},
    {CARAVEL, 2, 0, 12, 0, 2},     {GALLEON, 10, 0, 18, 0, 8},      {PRIVATEER, 8, 8, 24, 8, 8},
    {FRIGATE, 16, 16, 18, 16, 16}, {MAN_O_WAR, 24, 24, 18, 24, 24}, {BRAVES, 1, 1, 3, 0, 0},
};

class Combat : public WorldTest {
  protected:
    recording_text_boxes boxes; // first: the recorder chains to it
    call_recorder fakes;
    scripted_draws random;
    std::deque<u16> &draws = random.draws;                  // the answers of random_between
    std::vector<std::pair<u16, u16>> &drawn = random.drawn; // the ranges asked for
    i16 village_here = -1;

    // The map, the unit types' rule bytes and the buildings of every test.
    void build_world() {
        world.reset(0);
        world.map({
            "::::::::::",
            ":~~~pppph:",
            ":~~~pppph:",
            ":~~~pppph:",
            ":~~~pppph:",
            "::::::::::",
        });
        for (const auto &t : TYPES) {
            const u16 at = unit_type_record_at(t.type);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_COMBAT), t.defence);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_ATTACK), t.attack);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_MOVES), t.moves);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_GUNS), t.guns);
            ds_write8(static_cast<u16>(at + UNIT_TYPE_HULL), t.hull);
            ds_write16(static_cast<u16>(at + UNIT_TYPE_NAME), static_cast<u16>(100 + t.type));
        }
        call_buildings_init(); // the building families
        // Hills defend with +50% (two quarters); plains with nothing.
        ds_write8(static_cast<u16>(terrain_type_record_at(28) + TERRAIN_DEFENCE), 2);
        for (u16 n = 1; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
    }

    void SetUp() override {
        WorldTest::SetUp();
        build_world();
        random.install(fakes);
        fakes.take("village_at", 2,
                   [this](const auto &) { return static_cast<u16>(village_here); });
        for (const char *name :
             {"sound_command", "music_change_mood", "music_event_mood", "music_play_track",
              "music_set_next_mood", "first_event_show", "screen_show_bytes", "map_view_redraw",
              "village_select", "tribe_select", "village_delete", "colony_screen_run"})
            fakes.take(name, 1);
        fakes.take("map_view_redraw_tile", 2);
        fakes.take("map_view_draw_area", 5);
        fakes.take("unit_animate_move", 7);
        fakes.take("first_event_seen", 1);
        fakes.take("tribe_alarm", 2, [](const auto &) { return 40u; });
        fakes.take("tribe_change_alarm", 4);
        fakes.take("random_reseed", 0);
    }
    static void father(u16 n, u16 f) {
        nation_set_father_bits(n, f / 8,
                               static_cast<u8>(nation_father_bits(n, f / 8) | (1 << (f % 8))));
    }
    static u8 defender_flags() { return ds_read8(COMBAT_DEFENDER_FLAGS); }
    // A string table whose entry n reads "Xn", and the tribes' people names and adjectives as
    // entries of their own (tribe t: 40 + 2t and 41 + 2t), so that a box's words show which
    // name the game put in.
    static void name_the_tribes() {
        constexpr u16 STRINGS = 0x6000;
        numbered_strings_write(STRINGS, 60);
        for (u16 t = 0; t < 8; ++t) {
            const u16 record = static_cast<u16>(NATION_TRIBE_NAMES + NAMES_TRIBE_SIZE * t);
            ds_write16(record, static_cast<u16>(40 + 2 * t));
            ds_write16(static_cast<u16>(record + 2), static_cast<u16>(41 + 2 * t));
        }
    }
    // The people name of a nation as its boxes show it.
    static std::string people_of(i16 nation) {
        return "X" + std::to_string(call_nation_people_name(nation));
    }
    static u8 defender_high() { return ds_read8(COMBAT_DEFENDER_HIGH); }
    static void clear_modifiers() {
        ds_write32(COMBAT_FLAGS, 0);
        ds_write32(COMBAT_EXTRA_FLAGS, 0);
    }
    std::vector<std::string> sections() const {
        std::vector<std::string> out;
        for (const auto &c : boxes.calls) out.push_back(c.section);
        return out;
    }
};

// ---- strengths ----

TEST_F(Combat, StrengthEdgeCases) {
    const i16 c = world.colony(1, 5, 2, "Fortville");
    colony_set_buildings(static_cast<u16>(c), 0, 0x01); // a Stockade
    tribe_set_level(3, 3);
    world.village(3, 7, 4, 3, true);
    struct row {
        const char *name;
        u8 type, nation;
        i16 x, y;
        u8 status, specialty, orders, slots;
        bool attacking;
        i16 strength;
        u16 base;
        u8 low, high;
    };
    // Defenders are attacked by a computer power's soldier standing at (4, 1); in the open
    // between two powers the terrain bonus (0 here) goes to the defender (flag 80h).
    const row rows[] = {
        {"damaged artillery", ARTILLERY, 1, 6, 3, 0x80, 28, 0, 0, true, 40, 5, 0x01, 0},
        {"artillery", ARTILLERY, 1, 6, 3, 0, 28, 0, 0, true, 56, 7, 0x01, 0},
        {"veteran", SOLDIERS, 2, 6, 3, 0, 21, 0, 0, false, 24, 2, 0x82, 0},
        {"loaded galleon", GALLEON, 2, 2, 2, 0, 0, 0, 6, false, 74, 10, 0x84, 0},
        {"privateer with father 13", PRIVATEER, 3, 2, 3, 0, 0, 0, 2, false, 94, 8, 0x84, 0x40},
        {"fortified in a stockade", SOLDIERS, 1, 5, 2, 0, 28, 6, 0, false, 16 * 10 / 4, 2, 0x40,
         0x20},
        {"fortified ship in a colony", GALLEON, 1, 5, 2, 0, 0, 6, 0, false, 80 * 8 / 4, 10, 0x40,
         0},
        {"capital of a level-3 tribe", BRAVES, 7, 7, 4, 0, 0, 0, 0, false, 8 * 12 / 4, 1, 0x38, 0},
    };
    father(3, 13);
    const i16 attacker = world.unit(SOLDIERS, 2, 4, 1);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        village_here = r.type == BRAVES ? 0 : -1;
        const i16 u = world.unit(r.type, r.nation, r.x, r.y);
        const u16 uu = static_cast<u16>(u);
        unit_set_status(uu, r.status);
        unit_set_specialty(uu, r.specialty);
        unit_set_orders(uu, r.orders);
        unit_set_holds_used(uu, r.slots);
        clear_modifiers();
        const i16 s =
            r.attacking ? call_unit_combat_strength(u, 1) : call_unit_defence_strength(u, attacker);
        EXPECT_EQ(s, r.strength);
        const u16 side = r.attacking ? 0 : 2;
        EXPECT_EQ(ds_read16(static_cast<u16>(COMBAT_BASE + side)), r.base);
        EXPECT_EQ(ds_read8(static_cast<u16>(COMBAT_FLAGS + side)), r.low);
        EXPECT_EQ(ds_read8(static_cast<u16>(COMBAT_FLAGS + side + 1)), r.high);
    }
}

TEST_F(Combat, NativesAmbushInTheOpen) {
    const i16 defender = world.unit(SOLDIERS, 1, 8, 2); // on hills (+50%)
    const i16 brave = world.unit(BRAVES, 4, 7, 2);
    clear_modifiers();
    EXPECT_EQ(call_unit_defence_strength(defender, brave), 16);
    EXPECT_EQ(ds_read16(COMBAT_AMBUSH_BONUS), 2);
    EXPECT_EQ(ds_read8(COMBAT_ATTACKER_FLAGS), 0x80);
    unit_set_orders(static_cast<u16>(defender), UNIT_ORDERS_FORTIFIED);
    clear_modifiers();
    EXPECT_EQ(call_unit_defence_strength(defender, brave), 24); // fortified only
    EXPECT_EQ(ds_read16(COMBAT_AMBUSH_BONUS), 0);
    EXPECT_EQ(defender_high(), 0x20);
}

// ---- the attack ----

TEST_F(Combat, PlainSoldiersAttackWithTwentyFour) {
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    world.unit(SOLDIERS, 3, 6, 2);
    // Query: 24 x 8 / (16 + 1).
    EXPECT_EQ(call_unit_attack(w, 6, 2, 0, 0), 24 * 8 / 17);
    EXPECT_TRUE(drawn.empty());
}

TEST_F(Combat, DrawAtTheAttackWinsAndOneMoreLoses) {
    struct row {
        u16 draw;
        bool attacker_won;
        i16 y;
    };
    for (const row r : {row{24, true, 1}, row{25, false, 3}}) {
        SCOPED_TRACE(r.draw);
        const i16 w = world.unit(SOLDIERS, 1, 5, r.y);
        const i16 d = world.unit(SOLDIERS, 3, 6, r.y);
        drawn.clear();
        draws = {r.draw, 99}; // the battle, then the winner's promotion (none)
        call_unit_attack(w, 6, r.y, 0, 1);
        ASSERT_GE(drawn.size(), 1u);
        EXPECT_EQ(drawn[0], (std::pair<u16, u16>{1, 40}));
        // The loser is demoted to Colonists and the winner stays on its tile.
        EXPECT_EQ(unit_type(static_cast<u16>(r.attacker_won ? d : w)), COLONISTS);
        EXPECT_EQ(unit_type(static_cast<u16>(r.attacker_won ? w : d)), SOLDIERS);
        EXPECT_EQ(unit_x(static_cast<u16>(w)), 5);
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(Combat, TirednessScalesTheAttack) {
    struct row {
        u8 used;
        u16 sum; // a + d of the draw
        u8 high, extra;
    };
    // m = 3 - used: 3 full, 2 two thirds (16 + 16), 1 one third (8 + 16).
    i16 y = 1;
    for (const row r : {row{0, 40, 0, 0}, row{1, 32, 0x01, 0}, row{2, 24, 0, 0x08}}) {
        SCOPED_TRACE(r.used);
        // A computer unit never attacks tired: the human is asked "HALF" and answers "Attack!".
        const i16 w = world.unit(SOLDIERS, 0, 5, y);
        world.unit(SOLDIERS, 3, 6, y);
        unit_set_moves_used(static_cast<u16>(w), r.used);
        game_header_set_difficulty(4); // the human's + 4 - difficulty is 0
        if (r.used != 0) boxes.answer(1);
        drawn.clear();
        draws = {99, 99};
        call_unit_attack(w, 6, y, 0, 1);
        EXPECT_EQ(drawn.at(0).second, r.sum);
        EXPECT_EQ(ds_read8(COMBAT_ATTACKER_HIGH), r.high);
        EXPECT_EQ(ds_read8(COMBAT_ATTACKER_EXTRA), r.extra);
        ++y;
    }
}

TEST_F(Combat, NoMovesLeft) {
    // A computer unit does not attack at all; a human is asked "HALF" and attacks at full
    // strength.
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    world.unit(SOLDIERS, 3, 6, 2);
    unit_set_moves_used(static_cast<u16>(w), 3);
    call_unit_attack(w, 6, 2, 0, 1);
    EXPECT_TRUE(drawn.empty());
    EXPECT_TRUE(boxes.calls.empty());
    const i16 h = world.unit(SOLDIERS, 0, 5, 3);
    world.unit(SOLDIERS, 3, 6, 3);
    unit_set_moves_used(static_cast<u16>(h), 3);
    game_header_set_difficulty(4); // the human's +4 - difficulty is then 0
    boxes.answer(1);
    draws = {99, 99};
    call_unit_attack(h, 6, 3, 0, 1);
    ASSERT_GE(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "HALF");
    EXPECT_EQ(boxes.calls[0].numbers[0], 0);
    EXPECT_EQ(drawn.at(0).second, 40);
}

TEST_F(Combat, BravesNeverBeatAHumansArtillery) {
    name_the_tribes();
    // Whatever the draw, unarmed Braves lose against the human power's artillery: the Braves
    // are destroyed and the guns stay whole.
    const i16 gun = world.unit(ARTILLERY, 0, 6, 2);
    unit_set_orders(static_cast<u16>(gun), UNIT_ORDERS_FORTIFIED);
    const i16 braves = world.unit(BRAVES, 5, 5, 2);
    const i16 units = game_header_unit_count();
    draws = {1, 99}; // a draw the attacker would win, then the natives' recovery of arms
    boxes.answer(0);
    call_unit_attack(braves, 6, 2, 0, 1);
    ASSERT_GE(drawn.size(), 1u);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "INDIANLOSE");
    const std::string words = built_text(boxes.calls[0]);
    EXPECT_EQ(words.substr(words.size() - std::min(words.size(), people_of(5).size() + 21)),
              " the raiders of the " + people_of(5) + "!")
        << words;
    EXPECT_EQ(game_header_unit_count(), units - 1);
    EXPECT_EQ(unit_type(static_cast<u16>(gun)), ARTILLERY);
    EXPECT_EQ(unit_status(static_cast<u16>(gun)) & 0x80, 0);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, ShipsWithEqualAttackNeverEvade) {
    const i16 w = world.unit(FRIGATE, 1, 2, 2);
    world.unit(FRIGATE, 3, 3, 2);
    draws = {1, 99, 99};
    call_unit_attack(w, 3, 2, 0, 1);
    // The battle's draw (192 + 128), then the hull draw of the loss (guns + hull 16 + 16): no
    // evasion draw (1 to 21 + 21) between them.
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_EQ(drawn[0], (std::pair<u16, u16>{1, 320}));
    EXPECT_EQ(drawn[1], (std::pair<u16, u16>{1, 32}));
    // Ship beat ship: the winner ends on the beaten ship's tile.
    EXPECT_EQ(unit_x(static_cast<u16>(w)), 3);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, QueryAgainstAnUndefendedColonyTakesOneDraw) {
    const i16 c = world.colony(3, 6, 2, "Quiet");
    world.colonist(c, 0, 28);
    world.colonist(c, 0, 28);
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    std::vector<u8> before(UNIT_RECORD_SIZE * 300 + 2);
    mem_read_block(DATA_SEGMENT, UNIT_RECORDS, before.data(), UNIT_RECORD_SIZE * 300);
    const i16 count = game_header_unit_count();
    const i16 odds = call_unit_attack(w, 6, 2, 0, 0);
    EXPECT_GT(odds, 0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], (std::pair<u16, u16>{0, 1}));
    std::vector<u8> after(before.size());
    mem_read_block(DATA_SEGMENT, UNIT_RECORDS, after.data(), UNIT_RECORD_SIZE * 300);
    EXPECT_EQ(game_header_unit_count(), count);
    // The temporary defender was appended and deleted: the records in use are unchanged.
    EXPECT_TRUE(
        std::equal(before.begin(), before.begin() + UNIT_RECORD_SIZE * count, after.begin()));
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, QueryAgainstALoadedShipOfDefenceZeroDividesByOne) {
    // A names file may give a ship a defence byte of 0: loaded with one slot it defends with -1,
    // and the odds (a x 8) / (d + 1) would divide by zero. They divide by 1 then, which is also
    // what an empty ship of that type gives (d = 0).
    ds_write8(static_cast<u16>(unit_type_record_at(CARAVEL) + UNIT_TYPE_COMBAT), 0);
    const i16 w = world.unit(PRIVATEER, 1, 2, 2);
    const i16 empty = world.unit(CARAVEL, 3, 3, 1);
    const i16 loaded = world.unit(CARAVEL, 3, 3, 3);
    world.cargo(loaded, 0, 100);
    // a = ((0 + 4) x 64 >> 2) x 3 >> 1 = 96 for the Privateer's attack byte 8.
    EXPECT_EQ(call_unit_attack(w, 3, 1, 0, 0), 96 * 8);
    EXPECT_EQ(call_unit_defence_strength(loaded, w), -1);
    EXPECT_EQ(call_unit_attack(w, 3, 3, 0, 0), 96 * 8);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(unit_type(static_cast<u16>(empty)), CARAVEL);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, BadDefenseRepairsTheTile) {
    // A settlement flag and an occupant, but neither colony nor village.
    map_tile_set_flags(6, 2, static_cast<u8>(map_tile_flags(6, 2) | 0x02));
    map_tile_set_occupation(6, 2, static_cast<u8>(0x30 | (map_tile_occupation(6, 2) & 0x0F)));
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    boxes.answer(0);
    boxes.answer(0);
    call_unit_attack(w, 6, 2, 0, 1);
    // colony_at reports the stray flag itself ("COLONYFLAG"); then the attack's own warning.
    ASSERT_EQ(boxes.calls.size(), 2u);
    EXPECT_EQ(boxes.calls[0].section, "COLONYFLAG");
    EXPECT_EQ(boxes.calls[1].function, "debug_warning");
    EXPECT_NE(boxes.calls[1].text.find("Bad defense"), std::string::npos);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(map_tile_flags(6, 2) & 0x03, 0);
}

// ---- the boxes of a battle, from either side ----

// Names that tell the sides apart in a box's words (with name_the_tribes' string table): the
// powers' adjectives and people names "X20" to "X23", the unit types of these tests "X30" to
// "X35" in the order below, the labels "defeat" and "defeats" "X50" and "X51".
constexpr u8 NAMED_TYPES[] = {COLONISTS, SOLDIERS, ARTILLERY, CARAVEL, FRIGATE, BRAVES};
std::string type_named(u8 type) {
    for (u16 i = 0; i < std::size(NAMED_TYPES); ++i)
        if (NAMED_TYPES[i] == type) return "X" + std::to_string(30 + i);
    return "(unnamed)";
}
void name_the_sides() {
    for (u16 n = 0; n < 4; ++n)
        ds_write16(static_cast<u16>(NAMES_NATIONALITY + 2 * n), static_cast<u16>(20 + n));
    for (u16 i = 0; i < std::size(NAMED_TYPES); ++i)
        ds_write16(static_cast<u16>(unit_type_record_at(NAMED_TYPES[i]) + UNIT_TYPE_NAME),
                   static_cast<u16>(30 + i));
    ds_write16(static_cast<u16>(NAMES_LABELS_MISC + 2 * 73), 50);
    ds_write16(static_cast<u16>(NAMES_LABELS_MISC + 2 * 74), 51);
}

// A ship that escapes a stronger one is named first, its attacker after it, whichever of them
// is the player's: the box reads true to both.
TEST_F(Combat, AnEscapeReadsTrueToTheShipThatEscapesAndToItsAttacker) {
    struct row {
        const char *what;
        u8 attacker, defender; // their powers; the player's is 0
    };
    for (const row r : {row{"the player's frigate attacks", 0, 1},
                        row{"a computer's frigate attacks the player's caravel", 1, 0}}) {
        SCOPED_TRACE(r.what);
        build_world();
        name_the_tribes();
        name_the_sides();
        boxes.calls.clear();
        // The battle is shown, without the odds box.
        game_header_set_game_options(static_cast<u8>(game_header_game_options() & ~0x02));
        const i16 w = world.unit(FRIGATE, r.attacker, 2, 2);
        const i16 d = world.unit(CARAVEL, r.defender, 3, 2);
        draws = {1, 1}; // the attacker would win, but the caravel slips away first
        boxes.answer(0);
        call_unit_attack(w, 3, 2, 1, 1);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, "EVASIVE");
        EXPECT_EQ(built_text(boxes.calls[0]), "The X" + std::to_string(20 + r.defender) + " " +
                                                  type_named(CARAVEL) + " slips away from the X" +
                                                  std::to_string(20 + r.attacker) + " " +
                                                  type_named(FRIGATE) + " and escapes!");
        EXPECT_EQ(unit_x(static_cast<u16>(w)), 2);
        EXPECT_EQ(unit_x(static_cast<u16>(d)), 3);
        EXPECT_EQ(world_check(), "");
    }
}

// The player's defender who beats a computer power's attack: "defeat" follows the plural names
// of the types before the Continental cavalry, "defeats" the others and a colonist who defends
// his colony alone (named by his worker's name; the battle's temporary defender is type 23).
// The box names no fate for the attacker, who may be demoted, damaged, sunk or destroyed.
TEST_F(Combat, TheDefenderWhoWinsIsNamedWithTheVerbItsNumberTakes) {
    struct row {
        const char *what;
        u8 type; // the player's defender, or Colonists: a colony of one colonist
        bool colony;
        const char *word;
    };
    const row rows[] = {
        {"soldiers in the open", SOLDIERS, false, "X50"},
        {"artillery in the open", ARTILLERY, false, "X51"},
        {"a colonist alone in his colony", COLONISTS, true, "X51"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        build_world();
        name_the_tribes();
        name_the_sides();
        game_header_set_difficulty(2);
        game_header_set_turn(100);
        boxes.calls.clear();
        if (r.colony) {
            world.colony(0, 7, 4, "Other");
            world.colonist(world.colony(0, 6, 2, "Haven"), 0, 28);
            draws = {0, 999}; // the colonist who defends, then the battle
        } else {
            world.unit(r.type, 0, 6, 2);
            draws = {999, 99}; // the battle, then the winner's promotion (none)
        }
        const i16 w = world.unit(SOLDIERS, 1, 5, 2);
        boxes.answer(0);
        call_unit_attack(w, 6, 2, 0, 1);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, "EUROPELOSE");
        EXPECT_EQ(boxes.calls[0].strings[0], "X21");
        EXPECT_EQ(boxes.calls[0].strings[4], r.word);
        if (!r.colony) {
            EXPECT_EQ(boxes.calls[0].strings[2], type_named(r.type));
        }
        EXPECT_EQ(unit_type(static_cast<u16>(w)), COLONISTS); // the attacker was demoted
        EXPECT_EQ(world_check(), "");
    }
}

// A tribe's raid damages the rebels' ship at the docks of a colony, and with no other colony's
// Drydock to refit at, the ship is lost. There is no winning unit: the box that tells of it
// names the raiders, the tribe the raid keeps selected, as the ship's end (not a stray record
// before the unit table, which named a Privateer of whatever nation its byte held). A lost ship
// with a winner names the winner, as every sunk ship does.
TEST_F(Combat, AShipLostToARaidIsSentToTheBottomByTheRaiders) {
    struct row {
        const char *what;
        bool winner;
        const char *sinker; // the box's slot 2, slot 3 the name of this type:
        u8 type;
    };
    const row rows[] = {
        {"raiders at the docks", false, "X43", BRAVES},
        {"a frigate at sea", true, "X21", FRIGATE},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        build_world();
        name_the_tribes();
        name_the_sides();
        boxes.calls.clear();
        draws.clear(); // each draw its range's low end: a ship's hull holds
        game_header_set_human_nation(0);
        game_header_set_tory_nation(2);
        game_header_set_state_flags(
            static_cast<u8>(game_header_state_flags() | STATE_FLAG_INDEPENDENCE));
        ds_write16(0x8D50, 5); // the raiding tribe, tribe 1, stays selected
        world.colony(0, 4, 2, "Haven");
        const i16 ship = world.unit(FRIGATE, 0, 4, 2);
        const i16 winner = r.winner ? world.unit(FRIGATE, 1, 3, 2) : -1;
        boxes.answer(0);
        EXPECT_EQ(call_unit_lose_battle(ship, winner, 1, 4, 2), 1);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, "SHIPSUNK");
        EXPECT_EQ(boxes.calls[0].strings[2], r.sinker);
        EXPECT_EQ(boxes.calls[0].strings[3], type_named(r.type));
        EXPECT_EQ(world_check(), "");
    }
}

// ---- losses, captures and promotion ----

TEST_F(Combat, LossesOnLand) {
    const i16 winner = world.unit(SOLDIERS, 1, 5, 2);
    struct row {
        const char *name;
        u8 type, specialty, status;
        u8 new_type, new_status;
        i16 deleted;
    };
    const row rows[] = {
        {"dragoons demoted", DRAGOONS, 28, 0, SOLDIERS, 0, 0},
        {"soldiers demoted", SOLDIERS, 28, 0, COLONISTS, 0, 0},
        {"jesuit soldiers demoted", SOLDIERS, 24, 0, MISSIONARIES, 0, 0},
        {"artillery damaged", ARTILLERY, 28, 0, ARTILLERY, 0x80, 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        const i16 l = world.unit(r.type, 3, 6, 2);
        unit_set_specialty(static_cast<u16>(l), r.specialty);
        unit_set_status(static_cast<u16>(l), r.status);
        EXPECT_EQ(call_unit_lose_battle(l, winner, 0, 6, 2), r.deleted);
        EXPECT_EQ(unit_type(static_cast<u16>(l)), r.new_type);
        EXPECT_EQ(unit_status(static_cast<u16>(l)), r.new_status);
        call_unit_stack_delete(l);
    }
    // Damaged artillery is destroyed by its second defeat.
    const i16 gun = world.unit(ARTILLERY, 3, 6, 2);
    EXPECT_EQ(call_unit_lose_battle(gun, winner, 0, 6, 2), 0);
    const i16 count = game_header_unit_count();
    EXPECT_EQ(call_unit_lose_battle(gun, winner, 0, 6, 2), 1);
    EXPECT_EQ(game_header_unit_count(), count - 1);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, CapturesOfCivilians) {
    const i16 winner = world.unit(SOLDIERS, 1, 5, 2);
    // A treasure changes hands with its worth, on the winner's tile.
    const i16 gold = world.unit(TREASURE, 3, 6, 2);
    unit_set_specialty(static_cast<u16>(gold), 50);
    boxes.answer(0);
    EXPECT_EQ(call_unit_lose_battle(gold, winner, 1, 6, 2), 0);
    EXPECT_EQ(unit_nation(static_cast<u16>(gold)), 1);
    EXPECT_EQ(unit_x(static_cast<u16>(gold)), 5);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].section, "LOOTCAPTURE");
    EXPECT_EQ(boxes.calls[0].numbers[0], 5000);
    // A veteran colonist taken while nobody watches keeps its specialty.
    const i16 vet = world.unit(COLONISTS, 3, 6, 3);
    unit_set_specialty(static_cast<u16>(vet), 21);
    EXPECT_EQ(call_unit_lose_battle(vet, winner, 0, 6, 3), 0);
    EXPECT_EQ(unit_specialty(static_cast<u16>(vet)), 21);
    EXPECT_EQ(unit_nation(static_cast<u16>(vet)), 1);
    // Beaten by natives, a treasure is destroyed.
    const i16 brave = world.unit(BRAVES, 4, 5, 4);
    const i16 lost = world.unit(TREASURE, 3, 6, 4);
    EXPECT_EQ(call_unit_lose_battle(lost, brave, 0, 6, 4), 1);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, DamagedShipsRefitAtTheNearestDrydock) {
    const i16 far_dock = world.colony(3, 7, 4, "Far");
    const i16 near_dock = world.colony(3, 4, 1, "Near");
    colony_set_buildings(static_cast<u16>(far_dock), 0, 0x80); // building 7: Drydock
    colony_set_buildings(static_cast<u16>(near_dock), 0, 0x80);
    ds_write8(combat_units_of_type_at(3, FRIGATE), 1);
    ds_write8(combat_units_of_type_at(3, MAN_O_WAR), 1);
    ds_write8(static_cast<u16>(0x9298 + 3), 2);
    struct row {
        u8 type;
        u8 turns;
    };
    for (const row r : {row{FRIGATE, 4}, row{MAN_O_WAR, 8}}) {
        SCOPED_TRACE(static_cast<int>(r.type));
        const i16 winner = world.unit(MAN_O_WAR, 1, 2, 2);
        const i16 ship = world.unit(r.type, 3, 3, 2);
        draws = {1}; // the hull holds
        EXPECT_EQ(call_unit_lose_battle(ship, winner, 0, 3, 2), 0);
        EXPECT_EQ(unit_x(static_cast<u16>(ship)), 4);
        EXPECT_EQ(unit_y(static_cast<u16>(ship)), 1);
        EXPECT_EQ(unit_status(static_cast<u16>(ship)) & 0x80, 0x80);
        EXPECT_EQ(unit_turns(static_cast<u16>(ship)), r.turns);
        call_unit_stack_delete(winner);
    }
    EXPECT_EQ(world_check(), "");
}

TEST_F(Combat, EscapeInPickACargoSeizesTheFirstSlot) {
    const i16 winner = world.unit(PRIVATEER, 0, 2, 2);
    const i16 loser = world.unit(GALLEON, 3, 3, 2);
    world.cargo(loser, 1, 100);
    world.cargo(loser, 2, 100);
    world.cargo(loser, 3, 100);
    world.cargo(loser, 4, 100);
    fakes.take("message_load", 3, [](const auto &) { return 0x70000010u; });
    fakes.take("message_add_element", 5);
    fakes.take("message_run", 2, [](const auto &) { return 0xFFFFu; });
    fakes.take("memory_free", 2);
    fakes.take("string_table_entry_far", 1, [](const auto &) { return 0x1C6A0000u | 0x1520; });
    EXPECT_EQ(call_unit_choose_cargo_to_capture(loser, winner), 0);
    EXPECT_EQ(ds_read16(COMBAT_CARGO_CAPTURE_REPORT), 1);
    EXPECT_EQ(fakes.count("message_add_element"), 5u); // "Nothing" and the four slots
}

TEST_F(Combat, PromotionWithFatherElevenNeedsNoDraw) {
    const i16 u = world.unit(SOLDIERS, 1, 5, 2);
    father(1, 11);
    call_unit_try_promote(u, 24, 16);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(unit_specialty(static_cast<u16>(u)), 21);
    // Without the father: a draw of 1 to 24 + 16 - difficulty that must not exceed 16.
    const i16 v = world.unit(SOLDIERS, 2, 5, 3);
    game_header_set_difficulty(2);
    draws = {17};
    call_unit_try_promote(v, 24, 16);
    EXPECT_EQ(drawn.at(0), (std::pair<u16, u16>{1, 38}));
    EXPECT_EQ(unit_specialty(static_cast<u16>(v)), 28);
}

TEST_F(Combat, VeteransBecomeContinentalsOnceTheArmyIsRaised) {
    struct row {
        const char *name;
        u8 type, nation;
        bool army_raised;
        u8 new_type;
        const char *box;
    };
    const row rows[] = {
        {"human veteran soldiers", SOLDIERS, 0, true, 9, "CONTINENTAL"},
        {"human veteran dragoons", DRAGOONS, 0, true, 7, "CONTINENTAL"},
        {"army not raised: the veteran stays", SOLDIERS, 0, false, SOLDIERS, ""},
        {"a computer power's veteran stays", SOLDIERS, 1, true, SOLDIERS, ""},
    };
    game_header_set_state_flags(
        static_cast<u8>(game_header_state_flags() | STATE_FLAG_INDEPENDENCE));
    father(0, 11);
    father(1, 11);
    i16 y = 1;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.calls.clear();
        nation_set_flags(0, r.army_raised ? 0x08 : 0x00);
        const i16 u = world.unit(r.type, r.nation, 5, y++);
        unit_set_specialty(static_cast<u16>(u), 21);
        if (*r.box != 0) boxes.answer(0);
        call_unit_try_promote(u, 24, 16);
        EXPECT_EQ(unit_type(static_cast<u16>(u)), r.new_type);
        EXPECT_EQ(unit_specialty(static_cast<u16>(u)), 21);
        if (*r.box != 0) {
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, r.box);
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
    }
    EXPECT_TRUE(drawn.empty()); // father 11: no draw
}

// ---- the natives' raids ----

TEST_F(Combat, RaidDrawOrder) {
    struct row {
        const char *name;
        bool human;
        u8 difficulty;
        i16 turn;
        u8 fort_bits;
        std::vector<u16> script;
        std::vector<std::pair<u16, u16>> expected;
        std::string box;
    };
    const row rows[] = {
        {"fortress: computer colony hit only from 11", false, 2, 100, 0x07, {10}, {{0, 12}}, ""},
        {"fortress: the human at difficulty 2 from 11",
         true,
         2,
         100,
         0x07,
         {10},
         {{0, 12}},
         "RAIDNOTHING"},
        {"easy early game: no ship", true, 0, 10, 0, {12, 3}, {{0, 12}, {1, 4}}, "RAIDNOTHING"},
        {"stockade turns gold into stores",
         true,
         4,
         100,
         0x01,
         {12, 4, 0, 3, 9},
         {{0, 12}, {1, 4}, {0, 8}, {0, 15}, {9, 9}},
         "RAIDSTORES"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.calls.clear();
        drawn.clear();
        player_set_controller(2, r.human ? PLAYER_HUMAN : PLAYER_COMPUTER);
        game_header_set_difficulty(r.difficulty);
        game_header_set_turn(r.turn);
        const i16 c = world.colony(2, 5, 1 + static_cast<i16>(&r - rows), "Raided");
        colony_set_buildings(static_cast<u16>(c), 0, r.fort_bits);
        colony_set_population(static_cast<u16>(c), 3);
        colony_set_stock(static_cast<u16>(c), 3, 19);
        const i16 v = world.village(1, 8, 1 + static_cast<i16>(&r - rows), 3);
        village_set_tension(static_cast<u16>(v), 2, 30);
        draws.assign(r.script.begin(), r.script.end());
        if (!r.box.empty()) boxes.answer(0);
        call_tribe_raid_colony(5, c, v, 0, BRAVES);
        EXPECT_EQ(drawn, r.expected);
        if (!r.box.empty()) {
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, r.box);
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(village_tension(static_cast<u16>(v), 2), 0);
    }
    // 19 in stock: 9 taken.
    EXPECT_EQ(colony_stock(3, 3), 10);
}

// Every raise of a tribe's arms and horse-herd levels (signed bytes) outside trade stops at 127,
// as a sale or a gift does: a raid on the stores, a colony destroyed, a brave beating Dragoons,
// muskets taken back from a beaten armed brave, and a demand met at a colony.
TEST_F(Combat, EveryRaiseOfTheTribesArmsAndHorseHerdsStopsAt127) {
    enum path : u8 { RAID, DESTROYED, BEATS_DRAGOONS, MUSKETS_RECOVERED, DEMAND_MET };
    constexpr u8 HORSES = 8, MUSKETS = 15, ARMED_BRAVES = 20;
    constexpr u16 TRIBE = 1; // nation id 5
    struct row {
        const char *name;
        path how;
        u8 good;
        i16 stock; // the colony's stock of the good
        i8 before, after;
    };
    const row rows[] = {
        {"a raid takes 9 muskets at 126", RAID, MUSKETS, 20, 126, 127},
        {"a raid takes 9 muskets at 127", RAID, MUSKETS, 20, 127, 127},
        {"a raid takes 50 muskets at 125", RAID, MUSKETS, 100, 125, 127},
        {"a raid takes 50 muskets at 126", RAID, MUSKETS, 100, 126, 127},
        {"a raid takes horses at 126", RAID, HORSES, 20, 126, 127},
        {"a raid takes horses at 127", RAID, HORSES, 20, 127, 127},
        {"a colony with horses destroyed at 126", DESTROYED, HORSES, 20, 126, 127},
        {"a colony with horses destroyed at 127", DESTROYED, HORSES, 20, 127, 127},
        {"a colony with muskets destroyed at 126", DESTROYED, MUSKETS, 20, 126, 127},
        {"a colony with muskets destroyed at 127", DESTROYED, MUSKETS, 20, 127, 127},
        {"a brave beats Dragoons at 126", BEATS_DRAGOONS, HORSES, 0, 126, 127},
        {"a brave beats Dragoons at 127", BEATS_DRAGOONS, HORSES, 0, 127, 127},
        {"an armed brave's muskets taken back at 126", MUSKETS_RECOVERED, MUSKETS, 0, 126, 127},
        {"an armed brave's muskets taken back at 127", MUSKETS_RECOVERED, MUSKETS, 0, 127, 127},
        {"a demand for horses met at 126", DEMAND_MET, HORSES, 100, 126, 127},
        {"a demand for horses met at 127", DEMAND_MET, HORSES, 100, 127, 127},
        {"a demand for muskets met at 126", DEMAND_MET, MUSKETS, 100, 126, 127},
        {"a demand for muskets met at 127", DEMAND_MET, MUSKETS, 100, 127, 127},
    };
    // What the demand's walk to the colony and its trade tables would ask of other modules.
    fakes.take("map_view_centre_on", 3);
    fakes.take("selected_village_compute_trade_values", 0);
    fakes.take("combat_show_analysis", 13);
    const i16 y = 2;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        build_world();
        game_header_set_difficulty(2);
        game_header_set_turn(100);
        boxes.calls.clear();
        draws.clear();
        const bool horses = r.good == HORSES;
        // The other level at 1: a raid draws for horses first only from a tribe without herds.
        tribe_set_muskets(TRIBE, horses ? 1 : r.before);
        tribe_set_horse_herds(TRIBE, horses ? r.before : 1);
        switch (r.how) {
        case RAID: {
            // A computer colony; the raid is forced: the stores, the good, (for muskets a draw
            // of 0 to 200), the amount taken; its owner's advisor tells of it.
            const i16 c = world.colony(2, 5, y, "Raided");
            colony_set_population(static_cast<u16>(c), 3);
            colony_set_stock(static_cast<u16>(c), r.good, r.stock);
            const i16 v = world.village(TRIBE, 8, y, 3);
            const u16 taken = r.stock >= 100 ? 50 : 9;
            if (horses)
                draws = {0, 1, HORSES, taken};
            else
                draws = {0, 1, MUSKETS, 0, taken};
            boxes.answer(0);
            call_tribe_raid_colony(5, c, v, 1, BRAVES);
            break;
        }
        case DESTROYED: {
            // A brave takes a computer colony of one colonist, unseen (natives cannot win
            // against a power's only colony).
            world.colony(2, 7, 4, "Other");
            const i16 c = world.colony(2, 5, y, "Burnt");
            world.colonist(c, 0, 28);
            colony_set_stock(static_cast<u16>(c), r.good, r.stock);
            const i16 brave = world.unit(BRAVES, 5, 6, y);
            boxes.answer(0); // its owner's advisor tells of it
            call_unit_attack(brave, 5, y, 0, 1);
            EXPECT_EQ(call_colony_at(5, y), -1) << "the colony is gone";
            break;
        }
        case BEATS_DRAGOONS: {
            world.unit(DRAGOONS, 2, 5, y);
            const i16 brave = world.unit(BRAVES, 5, 6, y);
            call_unit_attack(brave, 5, y, 0, 1);
            EXPECT_EQ(unit_type(static_cast<u16>(brave)), BRAVES + 2) << "the brave is mounted";
            break;
        }
        case MUSKETS_RECOVERED: {
            // Its muskets come back without a draw when its status has 10h.
            const i16 winner = world.unit(SOLDIERS, 2, 5, y);
            const i16 loser = world.unit(ARMED_BRAVES, 5, 6, y);
            unit_set_status(static_cast<u16>(loser), 0x10);
            call_unit_lose_battle(loser, winner, 0, 6, y);
            break;
        }
        case DEMAND_MET: {
            // An armed brave beside the human's colony, met again: no gift (the draw 1 is below
            // the bar 60), no begging (no surplus), the good demanded and given.
            const i16 c = world.colony(0, 5, y, "Asked");
            colony_set_stock(static_cast<u16>(c), r.good, r.stock);
            ds_write8(static_cast<u16>(0x84BC + HORSES), 200); // horses sell high enough
            const i16 v = world.village(TRIBE, 8, y, 3);
            const i16 brave = world.unit(ARMED_BRAVES, 5, 6, y);
            unit_set_home(static_cast<u16>(brave), static_cast<u8>(v));
            nation_set_relation_field(0, 5, RELATION_CONTACT | RELATION_TREATY);
            boxes.answer(2); // given
            EXPECT_EQ(call_unit_meet_tribe(0, 5, brave, 6), 1);
            ASSERT_FALSE(boxes.calls.empty());
            EXPECT_EQ(boxes.calls.back().section, "INDIANCITY");
            EXPECT_EQ(colony_stock(static_cast<u16>(c), r.good), 50);
            break;
        }
        }
        EXPECT_EQ(horses ? tribe_horse_herds(TRIBE) : tribe_muskets(TRIBE), r.after);
        EXPECT_EQ(horses ? tribe_muskets(TRIBE) : tribe_horse_herds(TRIBE), 1);
    }
}

// The reports of a native victory over a computer power's colony name the tribe as a people
// ("braves of the Incas"), never its plural before another noun ("Incas braves"), and the
// colony by its name.
TEST_F(Combat, ReportsOfANativeVictoryNameTheTribeAsAPeople) {
    struct row {
        const char *what;
        int colonists;
        const char *section, *deed;
    };
    const row rows[] = {
        {"a colony of one burned", 1, "INDIANBURNCOLONY2", "have burned"},
        {"a colony of three struck", 3, "INDIANWINCOLONY2", "have struck"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        build_world();
        name_the_tribes();
        game_header_set_difficulty(2);
        game_header_set_turn(100);
        boxes.calls.clear();
        draws.clear();
        world.colony(2, 7, 4, "Other"); // natives cannot burn a power's only colony
        const i16 c = world.colony(2, 5, 2, "Veracruz");
        for (int k = 0; k < r.colonists; ++k) world.colonist(c, 0, 28);
        const i16 brave = world.unit(BRAVES, 5, 6, 2);
        boxes.answer(0); // the power's advisor tells of it
        call_unit_attack(brave, 5, 2, 0, 1);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, r.section);
        EXPECT_EQ(built_text(boxes.calls[0]),
                  "Our agents say braves of the " + people_of(5) + " " + r.deed + " Veracruz.");
    }
}

TEST_F(Combat, GoldRaidTakesADrawnShareOrNothing) {
    name_the_tribes();
    struct row {
        const char *name;
        i32 gold;
        u8 people;  // the power's population byte
        u16 amount; // the draw
        u16 hi;     // its upper bound: gold x 3 colonists / (people + 1) + 10
        i32 gold_after;
        const char *box;
    };
    const row rows[] = {
        {"a share of 1000 gold", 1000, 5, 300, 510, 700, "RAIDGOLD"},
        {"below 50 asked: nothing", 40, 5, 30, 30, 40, "RAIDNOTHING"},
        {"more than the treasury: nothing", 100, 0, 250, 310, 100, "RAIDNOTHING"},
    };
    player_set_controller(2, PLAYER_HUMAN);
    game_header_set_difficulty(2);
    game_header_set_turn(100);
    i16 y = 1;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.calls.clear();
        drawn.clear();
        fakes.calls.clear();
        nation_set_gold_field(2, r.gold);
        ds_write8(static_cast<u16>(COMBAT_COLONIST_UNITS + 2), r.people);
        const i16 c = world.colony(2, 5, y, "Coffers");
        colony_set_population(static_cast<u16>(c), 3);
        const i16 v = world.village(1, 8, y, 3);
        village_set_tension(static_cast<u16>(v), 2, 30);
        ++y;
        draws = {12, 4, r.amount};
        boxes.answer(0);
        call_tribe_raid_colony(5, c, v, 0, BRAVES);
        EXPECT_EQ(drawn, (std::vector<std::pair<u16, u16>>{{0, 12}, {1, 4}, {50, r.hi}}));
        EXPECT_EQ(nation_gold_field(2), r.gold_after);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, r.box);
        // The tribe named as a people, as the game's names give it.
        EXPECT_EQ(built_text(boxes.calls[0]).rfind("Raiders of the " + people_of(5) + " ", 0), 0u)
            << built_text(boxes.calls[0]);
        EXPECT_EQ(village_tension(static_cast<u16>(v), 2), 0);
        if (r.gold_after != r.gold) {
            EXPECT_EQ(boxes.calls[0].numbers[0], r.amount);
            EXPECT_EQ(fakes.calls_of("tribe_change_alarm"),
                      (std::vector<std::string>{"tribe_change_alarm 1 2 -8 0"}));
        } else {
            EXPECT_EQ(fakes.count("tribe_change_alarm"), 0u);
        }
    }
}

TEST_F(Combat, BuildingRaidsOnTheCapitolWarehouseAndArmory) {
    constexpr i16 CAPITOL = 30, ANNEX = 31, WAREHOUSE = 15, WAREHOUSE_ANNEX = 16;
    constexpr i16 ARMORY = 3, MAGAZINE = 4;
    // The built families put the Capitol above the Town Halls, whose family a raid never burns;
    // a names file with the Capitol in a family of its own lets a raid reach it.
    call_building_set_levels(CAPITOL, 0xFF, 0xFF, 3, ANNEX);
    for (u16 b = 0; b < 42; ++b)
        ds_write16(static_cast<u16>(building_type_record_at(b) + BUILDING_NAME),
                   static_cast<u16>(500 + b));
    const i16 gunsmith = call_building_job(ARMORY);
    ASSERT_GE(gunsmith, 0);
    struct row {
        const char *name;
        std::vector<i16> buildings;
        u8 capitol, storage; // levels
        i16 drawn_building;
        i16 cleared; // the building whose bit goes, or -1
        u8 capitol_after, storage_after;
        i16 named;      // the building named in the box
        int carpenters; // gunsmiths moved to the carpenter's bench
    };
    const row rows[] = {
        {"capitol at level 2", {CAPITOL}, 2, 0, CAPITOL, -1, 1, 0, ANNEX, 0},
        {"capitol at level 1", {CAPITOL}, 1, 0, CAPITOL, CAPITOL, 0, 0, ANNEX, 0},
        {"warehouse at level 2", {WAREHOUSE}, 0, 2, WAREHOUSE, -1, 0, 1, WAREHOUSE_ANNEX, 0},
        {"warehouse at level 1", {WAREHOUSE}, 0, 1, WAREHOUSE, WAREHOUSE, 0, 0, WAREHOUSE, 0},
        {"armory: its gunsmiths turn carpenters", {ARMORY}, 0, 0, ARMORY, ARMORY, 0, 0, ARMORY, 2},
        {"magazine above the armory: nobody moves",
         {ARMORY, MAGAZINE},
         0,
         0,
         ARMORY,
         MAGAZINE,
         0,
         0,
         MAGAZINE,
         0},
    };
    player_set_controller(2, PLAYER_HUMAN);
    game_header_set_difficulty(4);
    game_header_set_turn(100);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.calls.clear();
        std::vector<std::pair<u16, u16>> named;
        fakes.take("message_set_table_string", 2, [&named](const auto &a) {
            named.emplace_back(a[0], a[1]);
            return 0u;
        });
        // Colonies at x 5 (rows 1-4), then x 7; the raiders' villages at x 8, then x 4.
        const i16 at = static_cast<i16>(&r - rows), y = static_cast<i16>(1 + at % 4);
        const i16 c = world.colony(2, at < 4 ? 5 : 7, y, "Burnt");
        world.colonist(c, static_cast<u8>(gunsmith), 28);
        world.colonist(c, 0, 28);
        world.colonist(c, static_cast<u8>(gunsmith), 28);
        for (const i16 b : r.buildings) {
            const u16 byte = static_cast<u16>(b / 8);
            colony_set_buildings(
                static_cast<u16>(c), byte,
                static_cast<u8>(colony_buildings(static_cast<u16>(c), byte) | (1 << (b % 8))));
        }
        colony_set_capitol_level(static_cast<u16>(c), r.capitol);
        colony_set_storage_level(static_cast<u16>(c), r.storage);
        const i16 v = world.village(1, at < 4 ? 8 : 4, y, 3);
        // The damage roll, the kind (a building), the building test 0 <= difficulty + 2, then
        // the building drawn.
        draws = {12, 2, 0, static_cast<u16>(r.drawn_building)};
        boxes.answer(0);
        call_tribe_raid_colony(5, c, v, 0, BRAVES);
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].section, "RAIDBURN");
        EXPECT_EQ(colony_capitol_level(static_cast<u16>(c)), r.capitol_after);
        EXPECT_EQ(colony_storage_level(static_cast<u16>(c)), r.storage_after);
        call_colony_select(c);
        for (const i16 b : r.buildings)
            EXPECT_EQ(call_current_colony_has_building(b) != 0, b != r.cleared) << b;
        ASSERT_FALSE(named.empty());
        std::pair<u16, u16> last_string2{0, 0};
        for (const auto &n : named)
            if (n.first == 2) last_string2 = n;
        EXPECT_EQ(last_string2.second, 500 + r.named);
        int carpenters = 0;
        for (i16 i = 0; i < 3; ++i)
            carpenters += call_selected_colony_colonist_job(i) == 13 ? 1 : 0;
        EXPECT_EQ(carpenters, r.carpenters);
        EXPECT_EQ(fakes.calls_of("tribe_change_alarm").back(), "tribe_change_alarm 1 2 -12 0");
        fakes.forget("message_set_table_string");
    }
}

// ---- treasure ----

TEST_F(Combat, TreasureShares) {
    struct row {
        u8 tax, difficulty;
        bool father10;
        u32 paid; // of 10,000
    };
    const row rows[] = {{10, 2, false, 4000},
                        {40, 2, false, 2000},
                        {50, 2, false, 1000},
                        {10, 2, true, 9000},
                        {10, 4, false, 3000}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.tax);
        world.reset(0);
        nation_set_tax_rate(0, r.tax);
        game_header_set_difficulty(r.difficulty);
        if (r.father10) father(0, 10);
        nation_set_gold_field(0, 1000);
        const i16 t = world.unit(TREASURE, 0, -1, -1);
        unit_set_specialty(static_cast<u16>(t), 100);
        boxes.answer(1);
        boxes.answer(0);
        fakes.take("message_set_country_name", 3);
        EXPECT_EQ(call_unit_cash_treasure(t, 0), 0);
        EXPECT_EQ(nation_gold_field(0), static_cast<i32>(1000 + r.paid));
        EXPECT_EQ(nation_crown_take(0), static_cast<i32>(10000 - r.paid));
        EXPECT_EQ(game_header_unit_count(), 0);
        EXPECT_EQ(boxes.calls.back().section, "LOOTCASH");
        EXPECT_EQ(boxes.calls[boxes.calls.size() - 2].section,
                  r.father10 ? "KINGGALLEON3" : "KINGGALLEON2");
        boxes.calls.clear();
    }
}

TEST_F(Combat, TreasureDeclinedStays) {
    const i16 t = world.unit(TREASURE, 0, -1, -1);
    unit_set_specialty(static_cast<u16>(t), 10);
    fakes.take("message_set_country_name", 3);
    boxes.answer(2);
    EXPECT_EQ(call_unit_cash_treasure(t, 0), 2);
    EXPECT_EQ(game_header_unit_count(), 1);
}

// ---- the aftermath ----

TEST_F(Combat, HumanTakesAnUndefendedColony) {
    // Five colonists without soldiers, of a power with 1000 gold and ten colonists in all: shown,
    // the capture takes 500 gold and says so; unseen it changes the owner, the statistics and
    // the bells alike, but takes no gold and shows nothing.
    struct row {
        const char *name;
        u16 shown;
        i16 x, y; // the colony; the soldier attacks from the tile to its left
        i32 loot;
    };
    const row rows[] = {{"shown", 1, 6, 2, 500}, {"not shown", 0, 5, 4, 0}};
    const i16 other = world.colony(3, 7, 4, "Other");
    for (int i = 0; i < 5; ++i) world.colonist(other, 0, 28);
    game_header_set_difficulty(4);
    fakes.take("combat_show_analysis", 13);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        boxes.calls.clear();
        fakes.calls.clear();
        const i16 c = world.colony(3, r.x, r.y, "Prize");
        for (int i = 0; i < 5; ++i) world.colonist(c, 0, 28);
        colony_set_liberty_bells(static_cast<u16>(c), 90);
        nation_set_gold_field(3, 1000);
        nation_set_gold_field(0, 0);
        ds_write8(static_cast<u16>(0x940C + 3), 10);
        const u8 colonies[2] = {ds_read8(0x9298 + 0), ds_read8(0x9298 + 3)};
        const u8 people = ds_read8(0x940C + 0);
        const i16 w = world.unit(SOLDIERS, 0, static_cast<i16>(r.x - 1), r.y);
        draws = {0, 1, 99}; // the defending colonist, the battle, the promotion
        if (r.shown) boxes.answer(0);
        call_unit_attack(w, r.x, r.y, r.shown, 1);
        EXPECT_EQ(colony_nation(static_cast<u16>(c)), 0);
        EXPECT_EQ(colony_liberty_bells(static_cast<u16>(c)), 60);
        EXPECT_EQ(ds_read8(0x9298 + 0), colonies[0] + 1);
        EXPECT_EQ(ds_read8(0x9298 + 3), colonies[1] - 1);
        EXPECT_EQ(ds_read8(0x940C + 0), people + 5);
        EXPECT_EQ(ds_read8(0x940C + 3), 5);
        EXPECT_EQ(nation_gold_field(0), r.loot);
        EXPECT_EQ(nation_gold_field(3), 1000 - r.loot);
        if (r.shown) {
            ASSERT_FALSE(boxes.calls.empty());
            EXPECT_EQ(boxes.calls.back().section, "CAPTURED");
            EXPECT_EQ(boxes.calls.back().numbers[0], 500);
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(unit_x(static_cast<u16>(w)), r.x);
        EXPECT_EQ(fakes.count("colony_screen_run"), r.shown);
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(Combat, CapitalTreasureOfALevelThreeTribe) {
    tribe_set_level(2, 3);
    village_here = world.village(2, 6, 2, 1, true);
    father(2, 10);
    // The village goes from its tile as the natives' village_delete takes it away.
    fakes.take("village_delete", 1, [](const auto &a) {
        const u16 v = a[0];
        map_tile_set_flags(village_x(v), village_y(v),
                           static_cast<u8>(map_tile_flags(village_x(v), village_y(v)) & ~0x02));
        return 0u;
    });
    const i16 w = world.unit(SOLDIERS, 2, 5, 2);
    struct row {
        u16 draw;
        u16 treasure;
    };
    // Draws: the battle (won), the promotion, then the level-3 treasure draw 0-4.
    draws = {1, 99, 4};
    boxes.answer(0);
    call_unit_attack(w, 6, 2, 0, 1);
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().section, "LOOT");
    EXPECT_EQ(boxes.calls.back().numbers[0], (4 + 2) * 40 * 100);
    EXPECT_EQ(drawn.back(), (std::pair<u16, u16>{0, 4}));
}

TEST_F(Combat, ConvertsFromAMissionOfTheWinner) {
    name_the_tribes();
    struct row {
        const char *name;
        u8 mission;
        std::vector<u16> fathers;
        u16 draw;
        bool convert;
    };
    // p = 4, + 4 for a Jesuit mission, + 4 for power 2, + 4 with father 23, - 4 with father 24.
    const row rows[] = {
        {"jesuit mission, draw 7 of p 8", 0x10, {}, 7, true},
        {"jesuit mission, draw 8 of p 8", 0x10, {}, 8, false},
        {"plain mission, draw 3 of p 4", 0x00, {}, 3, true},
        {"plain mission, draw 4 of p 4", 0x00, {}, 4, false},
        {"father 23 adds four", 0x00, {23}, 7, true},
        {"father 24 takes four", 0x10, {24}, 4, false},
        {"another power's mission", 0x01, {}, 0, false},
    };
    i16 at = 0;
    for (const auto &r : rows) {
        SCOPED_TRACE(r.name);
        // Soldiers at x 4 or 7 beside a village at x 5 or 8, on rows 1 to 4.
        const i16 x = at < 4 ? 4 : 7, y = static_cast<i16>(1 + at % 4);
        ++at;
        nation_set_father_bits(0, 2, 0);
        nation_set_father_bits(0, 3, 0);
        for (const u16 f : r.fathers) father(0, f);
        boxes.calls.clear();
        drawn.clear();
        village_here = world.village(1, static_cast<i16>(x + 1), y, 3);
        village_set_mission(static_cast<u16>(village_here), r.mission);
        const i16 w = world.unit(SOLDIERS, 0, x, y);
        const i16 units = game_header_unit_count();
        // The battle (won), the promotion (none), then the converts' draw.
        draws = {1, 99, r.draw};
        if (r.convert) boxes.answer(0);
        call_unit_attack(w, static_cast<i16>(x + 1), y, 0, 1);
        const bool mission_of_w = (r.mission & 0x0F) == 0;
        ASSERT_EQ(drawn.size(), mission_of_w ? 3u : 2u);
        if (mission_of_w) {
            EXPECT_EQ(drawn[2], (std::pair<u16, u16>{0, 12}));
        }
        EXPECT_EQ(village_population(static_cast<u16>(village_here)), 2);
        EXPECT_EQ(game_header_unit_count(), units + (r.convert ? 1 : 0));
        if (r.convert) {
            const u16 convert = static_cast<u16>(game_header_unit_count() - 1);
            EXPECT_EQ(unit_type(convert), COLONISTS);
            EXPECT_EQ(unit_nation(convert), 0);
            EXPECT_EQ(unit_specialty(convert), 27);
            EXPECT_EQ(unit_x(convert), x);
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_EQ(boxes.calls[0].section, "INDIANSLAVES");
            EXPECT_EQ(built_text(boxes.calls[0]).rfind("Converts of the " + people_of(5) + " ", 0),
                      0u)
                << built_text(boxes.calls[0]);
        } else {
            EXPECT_TRUE(boxes.calls.empty());
        }
        EXPECT_EQ(world_check(), "");
    }
}

// ---- the battle odds box ----

TEST_F(Combat, OddsBoxOfAPlainAttack) {
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    const i16 d = world.unit(SOLDIERS, 3, 6, 2);
    for (const char *name : {"message_draw_frame", "tiny_text_draw_centered"}) fakes.take(name, 6);
    for (const char *name : {"tiny_text_draw_colored", "tiny_text_draw_right_aligned"})
        fakes.take(name, 5);
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("wait_for_key_or_click", 0);
    fakes.take("screen_redraw_all", 0);
    fakes.take("text_append_table_string", 2);
    fakes.take("string_table_entry_far", 1,
               [](const auto &) { return (u32{DATA_SEGMENT} << 16) | COMBAT_TEXT_HALF; });
    clear_modifiers();
    call_unit_defence_strength(d, w);
    call_unit_combat_strength(w, 1); // the attack bonus line
    call_combat_show_analysis(w, d, 5, 2, 6, 2, 1, 3, -1, -1, 24, 16, 7);
    // N = 3: h = 66, the frame from y 67, the title at y 76, the rows at y 90 and 110.
    EXPECT_EQ(fakes.calls_of("message_draw_frame"),
              (std::vector<std::string>{"message_draw_frame 0 0 53 67 214 66"}));
    ASSERT_EQ(fakes.count("tiny_text_draw_centered"), 1u);
    EXPECT_NE(fakes.calls_of("tiny_text_draw_centered")[0].find(" 56 208 76 68"),
              std::string::npos);
    const auto labels = fakes.calls_of("tiny_text_draw_colored");
    ASSERT_EQ(labels.size(), 3u); // attacker: unit and attack bonus; defender: unit
    EXPECT_NE(labels[0].find(" 75 96 68"), std::string::npos); // label x 58 + 17
    EXPECT_NE(labels[1].find(" 58 116 68"), std::string::npos);
    EXPECT_NE(labels[2].find(" 177 96 68"), std::string::npos);
    const auto values = fakes.calls_of("tiny_text_draw_right_aligned");
    ASSERT_EQ(values.size(), 3u);
    EXPECT_NE(values[0].find(" 138 96 "), std::string::npos); // column x + 80
    EXPECT_NE(values[2].find(" 240 96 "), std::string::npos);
    EXPECT_EQ(fakes.count("unit_draw"), 2u);
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
}

// A colonist defending a colony with a specialty byte 0-255 (29-255: a treasure's leftover worth
// in an older saved game, any byte in a damaged one): the box names the worker of its row, and a
// byte past the job table the non-expert, the free colonist, as 28 is. The words past the table
// (here other names' numbers and numbers past the string table's count) and what lies past the
// last string (here letters with no end) show nowhere and change nothing of the data segment or
// of the string table.
TEST_F(Combat, OddsBoxNamesADefendingColonistsSpecialtyPastTheJobTableAsTheNonExpert) {
    constexpr u16 STRINGS = 0x6000, COUNT = 200;
    const u16 used = numbered_strings_write(STRINGS, COUNT);
    mem_fill(STRINGS, used, 'A', 0x1000);
    const i16 colony = world.colony(3, 6, 2, "Fortville");
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    const i16 d = world.unit(COLONISTS, 3, 6, 2);
    numbered_job_names_write(JOB_WORKER_NAME, 150);
    // Past the building table: numbers of other names and past the count.
    for (u16 row = 91; row < 256; ++row)
        ds_write16(job_record_at(row), static_cast<u16>((row * 7) % (COUNT + 64)));
    for (const char *name : {"message_draw_frame", "tiny_text_draw_centered"}) fakes.take(name, 6);
    std::string defender; // the name drawn in the defender's column
    fakes.take("tiny_text_draw_colored", 5, [&](const std::vector<u16> &a) -> u32 {
        if (a[2] != 177) return 0;
        char text[80];
        mem_read_string(a[1], a[0], text, sizeof text);
        defender = text;
        return 0;
    });
    fakes.take("tiny_text_draw_right_aligned", 5);
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("wait_for_key_or_click", 0);
    fakes.take("screen_redraw_all", 0);
    const auto show = [&](u8 specialty) {
        unit_set_specialty(static_cast<u16>(d), specialty);
        clear_modifiers();
        ds_write8(COMBAT_DEFENDER_HIGH, 0x02); // a colonist who defends the colony
        defender = "<none>";
        call_combat_show_analysis(w, d, 5, 2, 6, 2, 1, 3, colony, -1, 24, 16, 7);
    };
    const auto snapshot = [&] {
        std::vector<u8> bytes(0x10000 + used);
        mem_read_block(DATA_SEGMENT, 0, bytes.data(), 0x10000);
        mem_read_block(STRINGS, 0, bytes.data() + 0x10000, used);
        return bytes;
    };
    show(28); // the colony's selection, as every box makes it
    for (int s = 0; s < 256; ++s) {
        unit_set_specialty(static_cast<u16>(d), static_cast<u8>(s));
        const std::vector<u8> before = snapshot();
        show(static_cast<u8>(s));
        const std::vector<u8> after = snapshot();
        const int row = s < static_cast<int>(JOBS) ? s : 19;
        EXPECT_EQ(defender, "X" + std::to_string(150 + row)) << "specialty " << s;
        u32 changed = 0, first = 0;
        for (u32 i = 0; i < after.size(); ++i) {
            if (i < STACK_TOP && i >= STACK_TOP - 0x1000u) continue; // the box's frames
            if (after[i] != before[i] && changed++ == 0) first = i;
        }
        EXPECT_EQ(changed, 0u) << "specialty " << s << ": bytes changed, the first at "
                               << (first < 0x10000 ? "DS:" : "the string table's ") << std::hex
                               << (first < 0x10000 ? first : first - 0x10000);
        EXPECT_EQ(cpu.SP, STACK_TOP);
    }
}

// The same box drawn by the real frame and tiny-font routines onto the screen surface: a pixel
// table of the frame's edges, the title's row and the two rows of lines.
TEST_F(Combat, OddsBoxPixelsOnTheScreenSurface) {
    constexpr u16 SCREEN_PIXELS = 0x4000, STRINGS = 0x6000, FONT = 0x9800;
    constexpr u8 PAPER = 0x21, OUTLINE = 0x22, DARK = 0x23, LIGHT = 0x24, BEHIND = 0x25;
    const i16 w = world.unit(SOLDIERS, 1, 5, 2);
    const i16 d = world.unit(SOLDIERS, 3, 6, 2);
    const renderer_ops *saved_renderer = renderer_current;
    renderer_current = &renderer_vga_ops;
    dos_surface_write(cpu.DS, SCREEN_SURFACE, {200, 320, 0, SCREEN_PIXELS});
    mem_fill(SCREEN_PIXELS, 0, BEHIND, 320 * 200);
    ds_write16(MESSAGE_BACKGROUND_COLOR, PAPER);
    ds_write16(MESSAGE_OUTLINE_COLOR, OUTLINE);
    ds_write16(MESSAGE_FRAME_DARK_COLOR, DARK);
    ds_write16(MESSAGE_FRAME_LIGHT_COLOR, LIGHT);
    ds_write16(MESSAGE_PATTERN_SURFACE, 0);
    ds_write16(MESSAGE_FRAMELESS_NOW, 0);
    // Every text of the string table is "Xn"; the tiny font draws each glyph as a 3 x 5 block.
    numbered_strings_write(STRINGS, 200);
    const far_pointer font = fake_tiny_font(FONT);
    for (u16 r = 0; r < 5; ++r) far_write8(far_add(font, static_cast<u16>(400 + r)), 0xFF);
    ds_write_far(TINY_FONT, font);
    fakes.take("unit_draw", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("screen_show_rectangle", 3, nullptr, {"ax", "dx", "bx"});
    fakes.take("wait_for_key_or_click", 0);
    fakes.take("screen_redraw_all", 0);
    clear_modifiers();
    call_unit_defence_strength(d, w);
    call_unit_combat_strength(w, 1);
    call_combat_show_analysis(w, d, 5, 2, 6, 2, 1, 3, -1, -1, 24, 16, 7);
    renderer_current = saved_renderer;
    const u8 label = ds_read8(0x0830), value = ds_read8(0x0831);
    auto pixel = [&](int x, int y) {
        return mem_read8(SCREEN_PIXELS, static_cast<u16>(y * 320 + x));
    };
    auto row_has = [&](int x0, int x1, int y, u8 colour) {
        for (int x = x0; x <= x1; ++x)
            if (pixel(x, y) == colour) return true;
        return false;
    };
    struct row {
        const char *what;
        int x, y;
        u8 colour;
    };
    // N = 3: h = 66, the frame from (53, 67) to (266, 132).
    const row pixels[] = {
        {"above the frame", 53, 66, BEHIND},
        {"frame's top left", 53, 67, 0},
        {"frame's bottom right", 266, 132, 0},
        {"below the frame", 266, 133, BEHIND},
        {"left of the frame", 52, 100, BEHIND},
        {"outline", 54, 68, OUTLINE},
        {"paper", 60, 86, PAPER},
        {"paper below the rows", 60, 126, PAPER},
    };
    for (const auto &p : pixels) EXPECT_EQ(pixel(p.x, p.y), p.colour) << p.what;
    // The title in the label colour from y 76, centred (x 56 to 264); nothing of it above.
    EXPECT_TRUE(row_has(140, 180, 76, label));
    EXPECT_FALSE(row_has(56, 264, 75, label));
    // The rows' texts 6 below y 90 and 110: the attacker's name at x 75 (after its picture),
    // its attack bonus at x 58, the defender's name at x 177; the values end at x + 80.
    struct text_row {
        const char *what;
        int x0, x1, y;
        u8 colour;
        bool drawn;
    };
    const text_row texts[] = {
        {"attacker's name", 75, 85, 96, label, true},
        {"attacker's bonus line", 58, 68, 116, label, true},
        {"defender's name", 177, 187, 96, label, true},
        {"attacker's base", 120, 137, 96, value, true},
        {"defender's base", 222, 239, 96, value, true},
        {"defender's second row", 160, 260, 116, label, false},
        {"no third row", 58, 260, 123, label, false},
    };
    for (const auto &t : texts) EXPECT_EQ(row_has(t.x0, t.x1, t.y, t.colour), t.drawn) << t.what;
    EXPECT_EQ(fakes.count("wait_for_key_or_click"), 1u);
}

} // namespace
