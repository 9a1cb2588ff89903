// The world builder and the invariant checker of tests/support/world_fixture.h.
#include "world_fixture.h"

#include "colony_record.h"
#include "game_header.h"
#include "map_layers.h"
#include "nation_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <functional>
#include <stdexcept>

using namespace kestu_test;

namespace {

// IROQUOIS counts tribes, not nations. The village call and the tribe tables take the bare 3,
// while a unit or an occupant of that tribe carries nation 4 + 3 = 7, because the first four
// nation numbers belong to the European powers.
constexpr u8 ENGLAND = 0, FRANCE = 1, IROQUOIS = 3;
constexpr u8 COLONISTS = 0, SOLDIERS = 1, PIONEERS = 2, SCOUTS = 5, CARAVEL = 13, MERCHANTMAN = 14,
             BRAVES = 19;
constexpr u8 TOOLS = 14, MUSKETS = 15;

// Two colonies, a village and ten units on a 10 x 7 map (the outer ring is sea lane).
class TwoColonyWorld : public WorldTest {
  protected:
    // The order matters. The colonies are made before the units because a unit created on a
    // colony's tile takes that colony as its home. The order of the unit calls also fixes their
    // table indices 0 to 9, which the breakage table below uses as plain numbers: soldier 0,
    // colonist 1, caravel 2, the colonist in Jamestown 3, pioneer 4, merchantman 5, French soldier
    // 6, scout 7, braves 8 and 9.
    void SetUp() override {
        WorldTest::SetUp();
        // Character x of row y is tile (x, y). The 'h' at (4, 2) reads back as type 2 with
        // TERRAIN_RAISED, and the 'G' at (5, 1) as type 12 before its river is added.
        world.map({
            "::::::::::",
            ":~ppgGg~~:",
            ":~pPhrr~~:",
            ":~gg^rpp~:",
            ":~~pppTp~:",
            ":~~~~ggp~:",
            "::::::::::",
        });
        // '-' sets the river bit alone and '=' sets the major bit as well, as the checks of (5, 1)
        // and (5, 3) show.
        world.rivers({
            "          ",
            "     -    ",
            "     -    ",
            "     ==   ",
            "          ",
            "          ",
            "          ",
        });
        // '*' at (6, 3) stands for a road and a plowed tile together, and '#' at (2, 2) puts a
        // road under Jamestown.
        world.roads({
            "          ",
            "          ",
            "  #+      ",
            "      *#  ",
            "          ",
            "          ",
            "          ",
        });
        // The digit lands in the low four bits of the occupation byte, below the occupant: region
        // 2 under nation 7 at (5, 4) gives 0x72.
        world.regions({
            "0000000000",
            "0122222110",
            "0122222110",
            "0122222210",
            "0112222210",
            "0111122210",
            "0000000000",
        });
        // The digit lands in the high four bits of the visibility byte, so the 3 at (5, 3) reads
        // back as 0x30.
        world.visibility({
            "0000000000",
            "0111111000",
            "0111111220",
            "0111133220",
            "0001133220",
            "0000022200",
            "0000000000",
        });
        jamestown = world.colony(ENGLAND, 2, 2, "Jamestown");
        world.colonist(jamestown, 0, 28);
        world.colonist(jamestown, 5, 5);
        quebec = world.colony(FRANCE, 7, 3, "Quebec");
        world.colonist(quebec, 4, 28);
        village = world.village(IROQUOIS, 5, 4, 5, true);

        // These three share tile (1, 3), and a later unit goes in front of the earlier ones, so
        // the stack runs 2, 1, 0. Swapping the calls would change the links expected in both tests
        // of this class.
        soldier = world.unit(SOLDIERS, ENGLAND, 1, 3);
        colonist = world.unit(COLONISTS, ENGLAND, 1, 3);
        caravel = world.unit(CARAVEL, ENGLAND, 1, 3);
        world.cargo(caravel, TOOLS, 100);
        world.cargo(caravel, MUSKETS, 50);
        world.unit(COLONISTS, ENGLAND, 2, 2);
        pioneer = world.unit(PIONEERS, ENGLAND, 3, 2);
        // The coordinates are -20 for nation 0, off the map. Stored in a byte they wrap to 256 -
        // 20 = 236, which is what unit_x returns.
        merchantman = world.unit(MERCHANTMAN, ENGLAND, ENGLAND - 20, ENGLAND - 20);
        world.unit(SOLDIERS, FRANCE, 7, 3);
        world.unit(SCOUTS, FRANCE, 6, 4);
        world.unit(BRAVES, 4 + IROQUOIS, 5, 4);
        world.unit(BRAVES, 4 + IROQUOIS, 4, 4);
    }
    // Table indices as the builder returned them, kept as i16 like the unit links, where -1 means
    // no unit. The record accessors take u16, hence the casts in the checks.
    i16 jamestown = 0, quebec = 0, village = 0;
    i16 soldier = 0, colonist = 0, caravel = 0, pioneer = 0, merchantman = 0;
};

// Reads the built world back through the game's own accessors. The invariant check comes first, so
// that a fault in the tables is reported by name beside the single values that differ.
TEST_F(TwoColonyWorld, BuildsConsistentTables) {
    EXPECT_EQ(world_check(), "");
    EXPECT_EQ(game_header_unit_count(), 10);
    EXPECT_EQ(game_header_colony_count(), 2);
    EXPECT_EQ(game_header_village_count(), 1);
    EXPECT_EQ(ds_read8(NATION_COLONY_COUNTS + ENGLAND), 1);
    EXPECT_EQ(ds_read8(NATION_COLONY_COUNTS + FRANCE), 1);
    EXPECT_EQ(ds_read8(TRIBE_VILLAGE_COUNTS + IROQUOIS), 1);
    EXPECT_EQ(player_controller(ENGLAND), PLAYER_HUMAN);
    EXPECT_EQ(player_controller(FRANCE), PLAYER_COMPUTER);

    // The ship came last, so it heads its stack; its passengers follow in reverse order.
    EXPECT_EQ(unit_previous(static_cast<u16>(caravel)), -1);
    EXPECT_EQ(unit_next(static_cast<u16>(caravel)), colonist);
    EXPECT_EQ(unit_next(static_cast<u16>(colonist)), soldier);
    EXPECT_EQ(unit_next(static_cast<u16>(soldier)), -1);
    EXPECT_EQ(unit_holds_used(static_cast<u16>(caravel)), 2);
    EXPECT_EQ(unit_hold_cargo(static_cast<u16>(caravel), 1), MUSKETS);
    EXPECT_EQ(unit_hold_amount(static_cast<u16>(caravel), 1), 50);
    EXPECT_EQ(unit_tools(static_cast<u16>(pioneer)), 100);
    EXPECT_EQ(unit_x(static_cast<u16>(merchantman)), 236);
    // 255 is the home of a unit made away from any colony. Tile (1, 3) holds none.
    EXPECT_EQ(unit_home(static_cast<u16>(colonist)), 255);
    EXPECT_EQ(unit_home(3), jamestown); // made in the colony's tile

    // Map layers: terrain from the art, rivers, roads, flags and occupants from the records.
    EXPECT_EQ(map_width(), 10);
    EXPECT_EQ(map_height(), 7);
    EXPECT_EQ(map_tile_count(), 70u);
    EXPECT_EQ(far_segment(map_layer_pointer(MAP_LAYER_FLAGS)), 0x7400);
    EXPECT_EQ(map_tile_terrain(4, 2), 2 | TERRAIN_RAISED);
    EXPECT_EQ(map_tile_terrain(5, 1), 12 | TERRAIN_RIVER);
    EXPECT_EQ(map_tile_terrain(5, 3), 3 | TERRAIN_RIVER | TERRAIN_MAJOR);
    EXPECT_EQ(map_tile_terrain(0, 6), TERRAIN_SEA_LANE);
    EXPECT_EQ(map_tile_flags(6, 3), MAP_FLAG_ROAD | MAP_FLAG_PLOWED);
    EXPECT_EQ(map_tile_flags(1, 3), MAP_FLAG_UNITS);
    // The mask leaves other flags on the colony's tile out of the comparison, and only these three
    // must be set.
    EXPECT_EQ(map_tile_flags(2, 2) & (MAP_FLAG_UNITS | MAP_FLAG_SETTLEMENT | MAP_FLAG_ROAD),
              MAP_FLAG_UNITS | MAP_FLAG_SETTLEMENT | MAP_FLAG_ROAD);
    // The shift binds tighter than the bar, so this is (7 << 4) | 2 = 0x72.
    EXPECT_EQ(map_tile_occupation(5, 4), (4 + IROQUOIS) << 4 | 2);
    EXPECT_EQ(map_tile_occupation(8, 1), 0xF1); // nobody yet, region 1
    EXPECT_EQ(map_tile_visibility(5, 3), 0x30);

    // Colony records.
    EXPECT_EQ(colony_population(static_cast<u16>(jamestown)), 2);
    EXPECT_EQ(colony_colonist_job(static_cast<u16>(jamestown), 1), 5);
    EXPECT_EQ(colony_liberty_divisor(static_cast<u16>(jamestown)), 300);
    EXPECT_NE(colony_request_flags(static_cast<u16>(quebec)) & COLONY_COASTAL, 0);
    EXPECT_EQ(tribe_capital_x(IROQUOIS), 5);
    EXPECT_EQ(village_flags(static_cast<u16>(village)), VILLAGE_CAPITAL);
}

// Each row breaks one thing in the built world; the checker names the first broken invariant.
TEST_F(TwoColonyWorld, CheckerNamesTheBrokenInvariant) {
    struct breakage {
        const char *what;
        std::function<void()> change;
        // Only the start of the message is compared, so the checker may add details after it
        // without touching this table.
        const char *message_start;
    };
    const breakage cases[] = {
        {"a next link to a unit elsewhere", [] { unit_set_next(0, 4); },
         "unit 0 next: unit 4 stands elsewhere"},
        {"a previous link that is not returned", [] { unit_set_previous(0, 2); },
         "unit 0 previous: unit 2 links next to 1"},
        {"a link past the live units", [] { unit_set_next(0, 10); },
         "unit 0 next: 10 is no live unit"},
        {"a second list on one tile",
         [] {
             // Cuts the stack between units 1 and 0. Both halves are well linked in themselves, 2
             // to 1 and 0 alone, so only a search for two first units on one tile finds the fault.
             // Unit 0 is met first, and the later unit 2 gets the blame.
             unit_set_next(1, -1);
             unit_set_previous(0, -1);
         },
         "unit 2 previous: a second stack at (1, 3), besides the stack of unit 0"},
        {"a ring without a first unit",
         [] {
             // Joins the ends into a ring 2, 1, 0, 2. Every link is returned by its neighbour, so
             // the pairwise link checks pass and the fault is only that no unit of the stack has
             // -1 as its previous.
             unit_set_previous(2, 0);
             unit_set_next(0, 2);
         },
         "unit 0 previous: no first unit of its stack at (1, 3) reaches it"},
        {"a unit flag left on an empty tile", [] { map_tile_set_flags(3, 3, MAP_FLAG_UNITS); },
         "map (3, 3) flags: the unit flag is set but no unit stands there"},
        {"a unit flag missing", [] { map_tile_set_flags(3, 2, 0); },
         "map (3, 2) flags: the unit flag is clear but unit 4 stands there"},
        {"an occupant of another nation", [] { map_tile_set_occupation(6, 4, 0x02); },
         "map (6, 4) occupation: occupant 0 but unit 7"},
        {"more cargo than holds", [] { unit_set_holds_used(2, 3); },
         "unit 2 holds_used: 3 above the type's 2 holds"},
        {"cargo on a unit without holds", [] { unit_set_holds_used(4, 1); },
         "unit 4 holds_used: 1 above the type's 0 holds"},
        {"an overfull hold", [] { unit_set_hold_amount(2, 0, 101); },
         "unit 2 cargo amounts: slot 0 holds 101"},
        {"a unit count past the table", [] { game_header_set_unit_count(301); },
         "game_header unit_count: 301"},
        {"a selected unit that is gone", [] { game_header_set_selected_unit(10); },
         "game_header selected_unit: 10"},
        {"a unit on the outer ring", [] { unit_set_x(4, 0); },
         "unit 4 x: 0, 2 is not an inner tile"},
        {"a colony count byte out of step", [] { ds_write8(NATION_COLONY_COUNTS + 1, 2); },
         "nation 1 colony count (DS:9298h + n): 2 but 1 colonies"},
        {"a colony whose tile lost its settlement flag",
         [] { map_tile_set_flags(7, 3, MAP_FLAG_UNITS); },
         "colony 1 x: its tile lacks the settlement flag"},
        {"a settlement flag without a settlement",
         [] { map_tile_set_flags(3, 4, MAP_FLAG_SETTLEMENT); },
         "map (3, 4) flags: the settlement flag is set but no colony or village"},
        {"a village of a European power", [] { village_set_nation(0, 2); },
         "village 0 nation: 2 is no tribe"},
    };
    // A copy of the whole emulated memory, put back before each row so that breakages do not add
    // up. This works because the records and map layers that the rows change live in that memory.
    std::vector<u8> clean(dos_memory, dos_memory + DOS_MEMORY_SIZE);
    for (const breakage &b : cases) {
        std::copy(clean.begin(), clean.end(), dos_memory);
        // Proves that the copy restored a sound world. ASSERT stops the test here, since later
        // rows would otherwise report faults left by an earlier one.
        ASSERT_EQ(world_check(), "") << b.what;
        b.change();
        const std::string fault = world_check();
        // substr takes fewer characters when the fault is shorter than the expected start, so an
        // empty fault fails the comparison and does not throw.
        EXPECT_EQ(fault.substr(0, std::string(b.message_start).size()), b.message_start)
            << b.what << ": " << fault;
    }
}

TEST_F(WorldTest, UnitTakenOffItsTileBelongsToNoStack) {
    world.map({"~~~~", "~pp~", "~pp~", "~~~~"});
    const i16 a = world.unit(SOLDIERS, ENGLAND, 1, 1);
    const i16 b = world.unit(COLONISTS, ENGLAND, -1, -1);
    EXPECT_EQ(unit_x(static_cast<u16>(b)), UNIT_OFF_MAP);
    // A stale link of a unit taken off is no fault; a link to it from a stack is.
    unit_set_next(static_cast<u16>(b), a);
    EXPECT_EQ(world_check(), "");
    unit_set_next(static_cast<u16>(a), b);
    // 13 is the length of "unit 0 next: ", the part that names the unit and the field. The reason
    // after it is left open.
    EXPECT_EQ(world_check().substr(0, 13), "unit 0 next: ");
}

TEST_F(WorldTest, NativeUnitOnARumourKeepsTheTileUnoccupied) {
    world.map({"~~~~~~", "~pppp~", "~pppp~", "~pppp~", "~pppp~", "~~~~~~"});
    // With seed 1, (seed + 8) mod 32 = 9 = 4 x (x mod 4) + y mod 4 marks tile (2, 1) of the
    // first 4 x 4 block.
    map_set_seed_word(1);
    world.unit(BRAVES, 4 + IROQUOIS, 2, 1);
    EXPECT_EQ(map_tile_occupation(2, 1) >> 4, OCCUPANT_NOBODY);
    EXPECT_EQ(map_tile_flags(2, 1), MAP_FLAG_UNITS);
    // The neighbour (1, 1) gives 4 x 1 + 1 = 5, not 9, so it has no rumour and the brave's nation
    // is recorded as usual.
    world.unit(BRAVES, 4 + IROQUOIS, 1, 1);
    EXPECT_EQ(map_tile_occupation(1, 1) >> 4, 4 + IROQUOIS);
    EXPECT_EQ(world_check(), "");
}

TEST_F(WorldTest, BadArtIsRefused) {
    EXPECT_THROW(world.map({"~~~", "~x~", "~~~"}), std::invalid_argument);
    EXPECT_THROW(world.map({"~~~", "~p", "~~~"}), std::invalid_argument);
    // A sound 3 x 3 map comes first, so that the refusals below have a map to be measured against:
    // two river rows for three map rows, a colony on the outer ring, and nation 12, one past the
    // last tribe's 4 + 7 = 11.
    world.map({"~~~", "~p~", "~~~"});
    EXPECT_THROW(world.rivers({"   ", "   "}), std::invalid_argument);
    EXPECT_THROW(world.colony(ENGLAND, 0, 0, "Nowhere"), std::invalid_argument);
    EXPECT_THROW(world.unit(CARAVEL, 12, 1, 1), std::invalid_argument);
}

} // namespace
