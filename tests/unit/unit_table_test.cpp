// The unit table: tile stacks and their map flags, the record operations, and creating and
// deleting units with the renumbering that deletion causes.
#include "unit_fixture.h"

#include "game_header.h"
#include "glue_unit_table.h"
#include "map_layers.h"
#include "unit.h"
#include "unit_table.h"
#include "village_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace kestu_test;

namespace {

// The square x 1-4, y 1-4 holds no '~' tile. The tests put their map units inside it and
// find_rumour searches just that square, so a change to these rows must keep it land.
const map_art MAP = {
    "~~~~~~~~", //
    "~ppppp~~", //
    "~pppp~~~", //
    "~pphpp~~", //
    "~ppppp~~", //
    "~~~~~~~~", //
};

// The mask leaves one bit of the tile's flag byte, turned into a bool, so other flags on the tile
// do not disturb a test.
bool unit_flag(i16 x, i16 y) {
    return map_tile_flags(x, y) & MAP_FLAG_UNITS;
}
// The occupant is the upper four bits of the occupation byte: 0x20 gives 2. The lower four bits
// are shifted out and are not looked at.
u8 occupant(i16 x, i16 y) {
    return static_cast<u8>(map_tile_occupation(x, y) >> 4);
}

// Each test starts from the fixture's fresh world with MAP laid out. The tests build stacks with
// world.unit, which puts a later unit ahead of those already on the tile, run one call_unit_
// operation, then compare the links, the tile flags and the header's count. world_check closes
// most tests as a check of the table as a whole.
class UnitTable : public UnitTest {
  protected:
    // The base class prepares the world first and the map is laid over it. A test that calls
    // world.reset() itself has no SetUp after it and must repeat fill_types and small_map.
    void SetUp() override {
        UnitTest::SetUp();
        small_map(MAP);
    }
};

TEST_F(UnitTable, AStackArrivesReversedAndItsFlagsFollow) {
    // Built C, B, A: A is put last, so it is first.
    const i16 c = world.unit(0, 0, 1, 1), b = world.unit(1, 0, 1, 1), a = world.unit(2, 0, 1, 1);
    ASSERT_EQ(stack_of(a), (std::vector<i16>{a, b, c}));
    // The unit given is the middle one, so the call has to find both ends of the stack itself.
    // Units put down in the order A, B, C, each ahead of the one before, end as C, B, A.
    call_unit_stack_move_to(b, 3, 2);
    EXPECT_EQ(stack_of(c), (std::vector<i16>{c, b, a}));
    EXPECT_EQ(call_unit_stack_at(3, 2), c);
    EXPECT_TRUE(unit_flag(3, 2));
    EXPECT_FALSE(unit_flag(1, 1));
    EXPECT_EQ(occupant(1, 1), 0) << "the occupant stays when the units leave";
    EXPECT_EQ(call_unit_stack_at(1, 1), -1);
    EXPECT_EQ(world_check(), "");

    // The first of a two-unit stack leaves: the flag stays, the other becomes first.
    call_unit_move_to(c, 4, 4);
    EXPECT_TRUE(unit_flag(3, 2));
    EXPECT_EQ(call_unit_stack_at(3, 2), b);
    EXPECT_EQ(stack_of(b), (std::vector<i16>{b, a}));
    // Taken off from the front: after b leaves, a still holds the tile's flag, and only a's
    // leaving may clear it.
    call_unit_take_off_tile(b);
    call_unit_take_off_tile(a);
    EXPECT_FALSE(unit_flag(3, 2)) << "the last unit leaving clears the flag";
    EXPECT_EQ(unit_x(static_cast<u16>(a)), UNIT_OFF_MAP);
    EXPECT_EQ(world_check(), "");
}

// The stack reads a, b, c from first to last, and each query is asked from a unit that does not
// make the answer trivial. Places count from 0 at the first unit, so c is at 2.
TEST_F(UnitTable, StackQueries) {
    const i16 c = world.unit(0, 0, 2, 2), b = world.unit(1, 0, 2, 2), a = world.unit(2, 0, 2, 2);
    // The queries run while this array is filled, so they all see the stack before
    // call_unit_bring_to_front changes it.
    const struct {
        const char *what;
        i16 got, want;
    } rows[] = {
        {"first of the last", call_unit_first_on_tile(c), a},
        {"last of the first", call_unit_last_on_tile(a), c},
        {"next of the first", call_unit_next_on_tile(a), b},
        {"next of the last", call_unit_next_on_tile(c), -1},
        {"first of -1", call_unit_first_on_tile(-1), -1},
        {"next of -3", call_unit_next_on_tile(-3), -3},
        {"nth 1", call_unit_nth_on_tile(c, 1), b},
        {"nth 3", call_unit_nth_on_tile(a, 3), -1},
        {"nth of -1", call_unit_nth_on_tile(-1, 0), -1},
        {"place of the last", call_unit_place_on_tile(c), 2},
        {"place of -1", call_unit_place_on_tile(-1), -1},
        {"count", call_unit_count_on_tile(b), 3},
        {"count of -1", call_unit_count_on_tile(-1), 0},
    };
    for (const auto &r : rows) EXPECT_EQ(r.got, r.want) << r.what;
    // Only c changes its place: a, b, c becomes c, a, b, with a and b in their old order.
    call_unit_bring_to_front(c);
    EXPECT_EQ(stack_of(a), (std::vector<i16>{c, a, b}));
    EXPECT_EQ(world_check(), "");
}

// Places with negative coordinates have no map tile and so no flag to consult; the units there can
// be found only in their own records. A place without units must answer -1 quietly, unlike a
// flagged map tile without units.
TEST_F(UnitTable, SpecialPlacesAreFoundByScanning) {
    // Coordinates are kept as bytes, so -19 is stored as 256 - 19 = 237.
    const i16 e = world.unit(13, 1, -19, -19); // nation 1 in Europe: 237
    const i16 l = world.unit(0, 0, 1, 1);
    call_unit_move_to(l, -2, -2);
    EXPECT_EQ(unit_x(static_cast<u16>(l)), UNIT_LIFTED);
    EXPECT_EQ(call_unit_stack_at(-19, -19), e);
    EXPECT_EQ(call_unit_stack_at(-2, -2), l);
    EXPECT_EQ(call_unit_stack_at(-3, -3), -1);
    EXPECT_FALSE(unit_flag(1, 1));
    EXPECT_TRUE(log.empty()) << "no warning off the map";
    EXPECT_EQ(world_check(), "");
}

// The flag and the occupant are set by hand while the table is empty, a state the unit operations
// do not leave behind. The lookup must still answer -1, after it has shown its message.
TEST_F(UnitTable, AFlagWithoutUnitsIsReported) {
    map_tile_set_flags(2, 3, MAP_FLAG_UNITS);
    map_tile_set_occupation(2, 3, 0x20); // occupant 2
    // One answer is queued for the one message the lookup shows.
    show_answers = {0};
    EXPECT_EQ(call_unit_stack_at(2, 3), -1);
    // The order counts: the tile's x and y go into number slots 0 and 1, and the string into its
    // slot, before the message that uses them is shown.
    EXPECT_EQ(log, (std::vector<std::string>{"number 0,2", "number 1,3", "string 0,102",
                                             "show UNITFLAG"}));
}

// A seed and an inner land tile of MAP that holds a rumour.
bool find_rumour(u16 &seed, i16 &x, i16 &y) {
    // The seed decides where rumours lie, so seeds are tried until one puts a rumour on land. On
    // success the map keeps the seed found, which is why the caller need not set it again. On
    // failure the three outputs have run past their ranges (seed 256, x and y 5) and must not be
    // used.
    for (seed = 1; seed < 256; ++seed) {
        map_set_seed_word(seed);
        for (y = 1; y < 5; ++y)
            for (x = 1; x < 5; ++x)
                if (unit_needs.map_has_rumour(x, y) && !unit_needs.map_is_water(x, y)) return true;
    }
    return false;
}

TEST_F(UnitTable, ANativeLeavesTheRumourAndOthersJoinItsStack) {
    u16 seed;
    i16 x, y;
    ASSERT_TRUE(find_rumour(seed, x, y));
    // The native is made by hand: the record just past the count is claimed by raising the count,
    // then given type 19 and nation 5. Its first placing is thus the call under test.
    const i16 brave = static_cast<i16>(game_header_unit_count());
    game_header_set_unit_count(static_cast<i16>(brave + 1));
    unit_set_type(static_cast<u16>(brave), 19);
    // This writes the whole byte: nation 5 in the lower four bits, and no seen-by bit in the upper
    // four.
    unit_set_nation_seen_by(static_cast<u16>(brave), 5);
    call_unit_put_on_tile(brave, x, y);
    EXPECT_TRUE(unit_flag(x, y));
    EXPECT_EQ(occupant(x, y), OCCUPANT_NOBODY) << "the rumour stays";
    EXPECT_TRUE(unit_needs.map_has_rumour(x, y));
    EXPECT_EQ(call_unit_stack_at(x, y), brave) << "found by the unit bit alone";

    // A second unit joins the native's stack instead of starting a list of its own.
    const i16 second = world.unit(20, 5, 1, 1);
    // The occupant still says nobody, so an arrival that went by the occupant alone would miss the
    // native. The new unit must become first and link to it.
    call_unit_move_to(second, x, y);
    EXPECT_EQ(stack_of(brave), (std::vector<i16>{second, brave}));
    EXPECT_TRUE(unit_needs.map_has_rumour(x, y));
    EXPECT_EQ(world_check(), "");
}

// One byte holds the nation in its lower four bits and one seen-by bit for each power above them:
// power n has bit 4 + n, so power 2 gives 0x40 and power 1 gives 0x20. The stack here reads a, b,
// c.
TEST_F(UnitTable, SeenByAndRouteFields) {
    const i16 c = world.unit(0, 0, 2, 2), b = world.unit(0, 0, 2, 2), a = world.unit(0, 0, 2, 2);
    call_unit_set_seen_by(b, 2);
    EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(b)), 0x40);
    // Setting from the last unit and clearing from the first must both reach the whole stack. The
    // clear leaves plain 0 because the units belong to nation 0.
    call_unit_stack_set_seen_by(c, 1);
    for (i16 u : {a, b, c}) EXPECT_TRUE(unit_nation_seen_by(static_cast<u16>(u)) & 0x20);
    call_unit_stack_clear_seen_by(a);
    for (i16 u : {a, b, c}) EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(u)), 0);
    // Unlike the two stack calls before it, this one starts at the unit given and goes on towards
    // the last: b and c gain 0x30, the bits of powers 0 and 1.
    call_unit_stack_add_seen_by(b, 0x30);
    EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(a)), 0) << "not the units before it";
    EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(b)), 0x30);
    EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(c)), 0x30);
    // Only the lower four bits are replaced, so 0x30 becomes 0x33 and the seen-by bits survive a
    // change of owner.
    call_unit_set_nation(c, 3);
    EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(c)), 0x33);
    // Unit -1 must be accepted by both calls. There is no result to compare, only that they
    // return.
    call_unit_set_seen_by(-1, 0);
    call_unit_clear_seen_by(-1);

    // A neighbour of nation 1 next to (2, 2) marks the stack.
    world.unit(0, 1, 3, 3);
    // The earlier bits are cleared so that what follows comes from the neighbour at (3, 3), which
    // touches (2, 2) at a corner.
    call_unit_stack_clear_seen_by(a);
    call_unit_stack_mark_seen_by_neighbours(a);
    // The mask drops the nation, since c now belongs to nation 3. What is left must be exactly
    // power 1's bit; the stack's own powers add none.
    for (i16 u : {a, b, c}) EXPECT_EQ(unit_nation_seen_by(static_cast<u16>(u)) & 0xF0, 0x20);

    // For a ship the specialty byte holds the trade route: the route in the lower four bits and
    // the stop in the upper four. Route 5 and stop 9 make 0x95. The stop is read back with a sign,
    // so 9 comes out as 9 - 16 = -7.
    const i16 ship = world.unit(13, 0, 1, 1);
    call_unit_set_trade_route(ship, 5);
    call_unit_set_trade_route_stop(ship, 9);
    EXPECT_EQ(unit_specialty(static_cast<u16>(ship)), 0x95);
    EXPECT_EQ(call_unit_trade_route(ship), 5);
    EXPECT_EQ(call_unit_trade_route_stop(ship), -7) << "stops 8-15 read as -8 to -1";
    // The new stop replaces the upper four bits only: the byte goes from 0x95 to 0x35 and the
    // route stays 5.
    call_unit_set_trade_route_stop(ship, 3);
    EXPECT_EQ(call_unit_trade_route_stop(ship), 3);
    EXPECT_EQ(call_unit_trade_route(ship), 5);
}

// ---- creating and deleting ----------------------------------------------------------------------

TEST_F(UnitTable, CreateFillsTheRecord) {
    // The colony stands on the tile where the first unit is made, so the unit takes it as its
    // home. The later units are made on (3, 3), without a colony, and get 255.
    world.colony(0, 2, 2, "Alpha");
    // Garbage in the slot shows which bytes are left as they were.
    for (u16 i = 0; i < UNIT_RECORD_SIZE; ++i) ds_write8(unit_field(0, i), 0xAA);
    // With the count at 0 the new unit must take record 0, the slot just filled with 0xAA. A field
    // still reading 0xAA was therefore not written by the creation.
    const i16 p = call_unit_create(2, 0, 2, 2);
    ASSERT_EQ(p, 0);
    EXPECT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(unit_type(0), 2);
    EXPECT_EQ(unit_nation_seen_by(0), 0);
    EXPECT_EQ(unit_status(0), 0);
    EXPECT_EQ(unit_moves_used(0), 0);
    EXPECT_EQ(unit_home(0), 0) << "made in colony 0";
    EXPECT_EQ(unit_plan_letter(0), 'X');
    EXPECT_EQ(unit_orders(0), 0);
    EXPECT_EQ(unit_holds_used(0), 0);
    EXPECT_EQ(unit_tools(0), 100) << "a new Pioneer's tools";
    EXPECT_EQ(unit_plan_counter(0), 255);
    EXPECT_EQ(unit_specialty(0), 28);
    EXPECT_EQ(unit_target_x(0), 0xAA) << "unset bytes keep what the slot held";
    EXPECT_EQ(unit_x(0), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"reveal 0,1"}));

    // The starting specialty depends on the type. Types 13 and 12 start at 0; for the ship type 13
    // that byte is also the trade route, so a new ship has route 0 and stop 0.
    const struct {
        u8 type;
        u8 specialty;
    } rows[] = {{7, 21}, {9, 21}, {13, 0}, {12, 0}, {1, 28}};
    for (const auto &r : rows) {
        const i16 u = call_unit_create(r.type, 0, 3, 3);
        ASSERT_GE(u, 0);
        EXPECT_EQ(unit_specialty(static_cast<u16>(u)), r.specialty) << "type " << int(r.type);
        EXPECT_EQ(unit_home(static_cast<u16>(u)), 255);
    }
    // The turn is set before the creation, because the tribe's unit copies it into its record at
    // that moment.
    game_header_set_turn(17);
    const i16 brave = call_unit_create(19, 6, 4, 4);
    EXPECT_EQ(unit_turn_made(static_cast<u16>(brave)), 17);
    EXPECT_EQ(world_check(), "");
}

TEST_F(UnitTable, CreateLimits) {
    // 292 units: computer powers and tribes are refused silently, the human goes on to 300.
    for (int i = 0; i < 292; ++i) world.unit(0, static_cast<u8>(i % 4), -20, -20);
    // With the byte low, the limit on one power's units cannot be what stops the human below; only
    // the size of the table is left to do so.
    ds_write8(UNIT_NATION_COUNTS + 0, 0); // the human's own count byte stays low
    EXPECT_EQ(call_unit_create(0, 1, 1, 1), -1);
    EXPECT_EQ(call_unit_create(19, 5, 1, 1), -1);
    EXPECT_TRUE(log.empty());
    // The returned number is the old count, so the eight units from 292 to 299 fill the table up
    // to 300.
    for (int i = 292; i < 300; ++i) EXPECT_EQ(call_unit_create(0, 0, -20, -20), i);
    show_answers = {0};
    EXPECT_EQ(call_unit_create(0, 0, -20, -20), -1);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show TOOMANYUNITS"}));
    EXPECT_EQ(game_header_unit_count(), 300);
    EXPECT_EQ(world_check(), "");
}

// The count byte is written directly, so the limit can be tried without 200 real units. Refusal
// starts above 200: a power that has 200 may make one more, and one that has 201 may not.
TEST_F(UnitTable, APowerAbove200UnitsIsRefused) {
    ds_write8(UNIT_NATION_COUNTS + 0, 200);
    EXPECT_EQ(call_unit_create(0, 0, 1, 1), 0);
    // Written again so that the refusal rests on this value and not on what the creation did to
    // the byte.
    ds_write8(UNIT_NATION_COUNTS + 0, 201);
    show_answers = {0};
    EXPECT_EQ(call_unit_create(0, 0, 1, 1), -1);
    EXPECT_EQ(logged("show"), (std::vector<std::string>{"show TOOMANYUNITS"}));
    ds_write8(UNIT_NATION_COUNTS + 2, 201);
    EXPECT_EQ(call_unit_create(0, 2, 1, 1), -1) << "a computer power silently";
    // Still the one message from the human's refusal.
    EXPECT_EQ(logged("show").size(), 1u);
}

// Deleting a unit closes the gap in the table, so every higher unit number falls by one wherever
// it is kept: in the links of each stack and in the header's selected unit.
TEST_F(UnitTable, DeleteRenumbersLinksAcrossStacksAndTheSelection) {
    // A selected unit at or above the deleted one falls by one, but not below 0: 9 with 5 deleted
    // gives 8, 5 with 5 gives 4, and 0 with 0 stays 0. A selection below the deleted unit, -1
    // included, is left alone.
    struct {
        i16 selected, deleted, after;
    } rows[] = {{5, 5, 4}, {0, 0, 0}, {9, 5, 8}, {-1, 2, -1}, {1, 3, 1}};
    for (const auto &r : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        // Even units go to (1, 1) and odd ones to (3, 3), so a deletion always has numbers to mend
        // in the other stack too.
        for (int i = 0; i < 10; ++i) world.unit(0, 0, i % 2 ? 3 : 1, i % 2 ? 3 : 1);
        game_header_set_selected_unit(r.selected);
        call_unit_delete(r.deleted);
        EXPECT_EQ(game_header_selected_unit(), r.after)
            << "selected " << r.selected << ", deleted " << r.deleted;
        EXPECT_EQ(world_check(), "");
    }

    // Two stacks interleaved in the table: 0, 2, 4 on (1, 1); 1, 3, 5 on (3, 3).
    world.reset();
    fill_types();
    small_map(MAP);
    for (int i = 0; i < 6; ++i) world.unit(0, 0, i % 2 ? 3 : 1, i % 2 ? 3 : 1);
    // Unit 2 is the middle of 4, 2, 0. Its neighbours must be joined, and then 4 becomes 3. The
    // other stack loses nobody, yet its 5, 3, 1 must become 4, 2, 1.
    call_unit_delete(2);
    EXPECT_EQ(game_header_unit_count(), 5);
    EXPECT_EQ(ds_read8(UNIT_NATION_COUNTS + 0), 5) << "the power's count byte falls";
    EXPECT_EQ(stack_of(0), (std::vector<i16>{3, 0}));    // former 4, 0
    EXPECT_EQ(stack_of(1), (std::vector<i16>{4, 2, 1})); // former 5, 3, 1
    EXPECT_EQ(world_check(), "");
    // Unit 7 lies past the five that are left and -1 is no unit; both must leave the count alone.
    call_unit_delete(7);
    call_unit_delete(-1);
    EXPECT_EQ(game_header_unit_count(), 5) << "no unit beyond the count is removed";
}

// For a native the home byte is a village number, and deleting the unit sets bit 0 of that
// village's flags. The number must first be checked against the villages that exist.
TEST_F(UnitTable, DeletingANativeMarksItsVillage) {
    const i16 v = world.village(1, 3, 3, 4);
    const i16 brave = world.unit(19, 5, 2, 2), stranger = world.unit(19, 5, 2, 2);
    unit_set_home(static_cast<u16>(brave), static_cast<u8>(v));
    unit_set_home(static_cast<u16>(stranger), 7); // no village 7 exists
    const u8 flags = village_flags(static_cast<u16>(v));
    // The stranger is the later of the two, so deleting it first leaves the brave as unit 0 for
    // the second deletion.
    call_unit_delete(stranger);
    EXPECT_EQ(village_flags(static_cast<u16>(v)), flags);
    EXPECT_EQ(ds_read8(village_field(7, 3)), 0) << "beyond the villages nothing is written";
    call_unit_delete(0);
    EXPECT_EQ(village_flags(static_cast<u16>(v)), flags | 1);
    EXPECT_EQ(world_check(), "");
}

// The stack on (2, 2) is units 1, 3 and 4, mixed with 0 and 2 on (1, 1). Each deletion renumbers
// the units above it, members still to be deleted included, so the loop cannot rely on numbers
// noted at the start. Afterwards the former unit 2, of type 1, is unit 1.
TEST_F(UnitTable, StackDelete) {
    const i16 keep = world.unit(0, 0, 1, 1);
    world.unit(0, 0, 2, 2);
    world.unit(1, 0, 1, 1);
    world.unit(2, 0, 2, 2);
    const i16 last = world.unit(3, 0, 2, 2);
    call_unit_stack_delete(last);
    EXPECT_EQ(game_header_unit_count(), 2);
    EXPECT_EQ(unit_type(static_cast<u16>(keep)), 0);
    EXPECT_EQ(unit_type(1), 1);
    EXPECT_FALSE(unit_flag(2, 2));
    EXPECT_EQ(world_check(), "");
}

// The bare creators may use one record more than the ordinary creation, number 300, for a unit
// made for a moment and then removed. Once the count is 301 they must return -1 and write nothing.
TEST_F(UnitTable, BareCreatorsStopAt301Records) {
    for (int i = 0; i < 300; ++i) world.unit(0, 0, -20, -20);
    // Noted beforehand, so that a write past the last unit record can be seen in the unit types.
    const u8 type_row0 = ds_read8(UNIT_TYPE_RECORDS);
    const i16 shown = call_display_unit_create(1, 2, 2, 0);
    EXPECT_EQ(shown, 300);
    EXPECT_EQ(unit_type(300), 13);
    EXPECT_EQ(unit_home(300), 255);
    EXPECT_EQ(unit_x(300), 2);
    EXPECT_EQ(call_unit_create_bare(0), -1);
    EXPECT_EQ(call_display_unit_create(0, 2, 2, 0), -1);
    EXPECT_EQ(game_header_unit_count(), 301);
    EXPECT_EQ(ds_read8(UNIT_TYPE_RECORDS), type_row0) << "the unit types stay whole";
    // Frees record 300 again; with the count at 301 the gun unit could not be made.
    call_unit_delete(300);

    const i16 guns = call_colony_gun_unit_create(71, 3, 3, 1, 9);
    EXPECT_EQ(guns, 300);
    EXPECT_EQ(logged("gun_type"), (std::vector<std::string>{"gun_type 71,9"}));
    EXPECT_EQ(unit_type(300), 23);
    EXPECT_EQ(unit_plan_letter(300), '-');
    EXPECT_EQ(unit_nation(300), 1);
    // The call takes no unit number: it looks at the last record and removes it if it is a gun
    // unit. On the second call the last record is an ordinary unit of type 0, which must stay.
    call_colony_gun_unit_delete();
    EXPECT_EQ(game_header_unit_count(), 300);
    call_colony_gun_unit_delete();
    EXPECT_EQ(game_header_unit_count(), 300) << "only a gun unit at the end goes";
}

} // namespace

namespace {

// The table walk as one record at a time, the offset wrapping in the data segment.
i16 walk_one_by_one(u16 tile, i16 count) {
    // The plain form of the search, used as the measure for unit_table_find_tile. Each step reads
    // x and y together as one word, x in the low byte. The 16-bit offset wraps at 64 KB as it
    // would in the segment, and a count of 0 or less gives -1 without a read.
    u16 at = unit_field(0, UNIT_X);
    for (i16 u = 0; u < count; ++u, at = static_cast<u16>(at + UNIT_RECORD_SIZE))
        if (ds_read16(at) == tile) return u;
    return -1;
}

} // namespace

// unit_table_find_tile looks at several records in one step, so the rows put matches at the edges
// of a step of eight, twice within one step, and in the rest. With a count of 299, 37 steps cover
// records 0 to 295 and the tail is 296 to 298.
TEST_F(UnitTable, TheTableWalkFindsTheFirstMatchAsOneByOne) {
    // Units whose places are (7, 3) at the given indices; every other record elsewhere.
    const struct {
        const char *what;
        std::vector<u16> at;
        i16 count;
        i16 want;
    } rows[] = {
        {"none", {}, UNIT_MAX, -1},
        {"the first", {0}, UNIT_MAX, 0},
        {"the middle of a step", {3}, UNIT_MAX, 3},
        {"the last of a step", {7}, UNIT_MAX, 7},
        {"the first of the second step", {8}, UNIT_MAX, 8},
        {"two in one step", {6, 5}, UNIT_MAX, 5},
        {"two steps apart", {21, 9}, UNIT_MAX, 9},
        {"in the tail after the steps", {297}, 299, 297},
        {"the last counted", {298}, 299, 298},
        {"beyond the count", {299}, 299, -1},
        {"a count of none", {0}, 0, -1},
        {"a negative count", {0}, -5, -1},
        {"a count of one", {0}, 1, 0},
        {"a count of three", {2}, 3, 2},
    };
    for (const auto &row : rows) {
        // All records are rewritten for each row, so no match is left from the row before. The
        // others differ from the wanted place in x alone, which catches a search that compares
        // only y.
        for (u16 u = 0; u < UNIT_MAX; ++u) {
            unit_set_x(u, 9);
            unit_set_y(u, 3);
        }
        for (u16 u : row.at) {
            unit_set_x(u, 7);
            unit_set_y(u, 3);
        }
        // The word as it lies in the record: 7 + 3 * 256 = 0x0307.
        const u16 tile = 7 | (3 << 8);
        EXPECT_EQ(unit_table_find_tile(tile, row.count), row.want) << row.what;
        EXPECT_EQ(walk_one_by_one(tile, row.count), row.want) << row.what;
    }
    // A damaged count walks past the table and wraps in the segment: both walks read the same
    // words, whatever the segment holds.
    for (u16 tile : {0x0000, 0x0303, 0x1C6A, 0xFFFF, 0x0907})
        for (i16 count : {301, 1890, 1891, 1892, 2400, 32767})
            EXPECT_EQ(unit_table_find_tile(tile, count), walk_one_by_one(tile, count))
                << tile << " " << count;
}

// The units are numbered as made: the last of the stack is 0, the middle one 1 and the given one
// 2. A last link of 1 therefore makes the endless walk 2, 1, 0, 1, 0, and a link of 0 makes unit 0
// follow itself.
TEST_F(UnitTable, TheDrawnUnitOfAStackIsItsFirstShipAndADamagedCycleEndsTheSearch) {
    // Soldiers, Pioneers and a ship on one tile, built so that the ship is last in the stack.
    // The links of a damaged saved game are then bent: the search for a ship ends after 301
    // units and draws the unit it was given.
    constexpr u16 SHOWN = 0xB200; // the caller's word for the unit drawn
    const struct {
        const char *what;
        bool ship;           // a Merchantman last in the stack
        i16 last_next;       // the last unit's next link after the damage; -1 as made
        u16 prefer_ship;     // the map's prefer-ship flag
        bool shows_the_ship; // else the unit given
    } rows[] = {
        {"the ship below two units", true, -1, 1, true},
        {"without the flag", true, -1, 0, false},
        {"no ship", false, -1, 1, false},
        {"a cycle of non-ships", false, 1, 1, false},
        {"a link to itself", false, 0, 1, false},
        {"a link past the table", false, 250, 1, false},
    };
    // Other tests of the program may have left threads running: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto &row : rows) {
        world.reset();
        fill_types();
        small_map(MAP);
        const i16 last = row.ship ? world.unit(UNIT_MERCHANTMAN, 0, 2, 2) : world.unit(1, 0, 2, 2);
        world.unit(2, 0, 2, 2);
        const i16 given = world.unit(1, 0, 2, 2);
        // Checked while the links are still whole; the damage is done only after this.
        ASSERT_EQ(stack_of(given), (std::vector<i16>{given, 1, last})) << row.what;
        if (row.last_next >= 0) unit_set_next(static_cast<u16>(last), row.last_next);
        const u16 want = static_cast<u16>(row.shows_the_ship ? last : given);
        // The search runs in a child process under a ten-second alarm, so an endless walk kills
        // the child and fails the row instead of hanging the test program. The child's exit code
        // carries both results: the unit number written at SHOWN and the icon returned. The
        // threadsafe style runs the test again from its start in the child, so each row must build
        // its stack from a reset world.
        EXPECT_EXIT(
            {
                alarm(10);
                const u16 icon =
                    call_unit_stack_display_icon(static_cast<u16>(given), row.prefer_ship, SHOWN);
                std::exit(ds_read16(SHOWN) == want && icon == call_unit_icon(want) ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << row.what;
    }
}
