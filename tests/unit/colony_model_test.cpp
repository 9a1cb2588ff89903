// The colony model: the colony table and the selection, colonists and jobs, the colony tiles,
// buildings and production codes, founding, joining and deleting colonies, and native land
// claims. Worlds come from the world fixture builder; the map, units, powers, natives, text
// boxes and the colony turn are doubles behind colony_needs (doubles over the same tables the
// game modules keep), and the invariant checker runs after every founding, join and deletion.
#include "world_fixture.h"

#include "building.h"
#include "colonist.h"
#include "colony_needs.h"
#include "colony_record.h"
#include "colony_table.h"
#include "colony_tiles.h"
#include "game_header.h"
#include "glue_building.h"
#include "glue_colonist.h"
#include "glue_colony_table.h"
#include "glue_colony_tiles.h"
#include "glue_names.h"
#include "glue_native_claims.h"
#include "map_layers.h"
#include "names.h"
#include "nation_record.h"
#include "text_file.h"
#include "trade_route_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "unit_needs.h"
#include "village_record.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace kestu_test;

namespace {

// Powers and tribes share one nation numbering: 0 to 3 are powers, tribe t is nation t + 4, and 15
// in the high nibble of a tile's occupation byte means that nobody holds it. The magic 4, 5 and 6
// in the tests below are tribes 0, 1 and 2 under this rule.
constexpr u8 ENGLAND = 0, FRANCE = 1;
// These are unit types, not job numbers. Jobs 19 to 24 map to types 0, 2, 1, 5, 4, 3, so job 20
// makes a PIONEERS unit (type 2) and job 21 a SOLDIERS unit (type 1); mixing the two numberings
// compiles without a word.
constexpr u8 COLONISTS = 0, SOLDIERS = 1, PIONEERS = 2, DRAGOONS = 4;
// Goods numbers index the stock and also pick the export bits, where good g is bit g % 8 of byte g
// / 8.
constexpr u16 HORSES = 8, TOOLS = 14, MUSKETS = 15;

// ---- the doubles behind colony_needs -----------------------------------------------------------

struct needs_state {
    std::set<std::pair<i16, i16>> rumours;
    // Maps a tile to its resource number; a tile that is missing here reads as -1, no resource.
    std::map<std::pair<i16, i16>, i16> resources;
    // The names of the text sections asked for, in call order, so a test can tell a message from
    // silence.
    std::vector<std::string> shown;
    // Pairs of colony and nation, in call order. Nothing is written to the map.
    std::vector<std::pair<i16, i16>> revealed;
    std::vector<std::vector<i16>> alarms; // tribe, nation, amount
    i16 land_price = 0;
    // Makes the unit creation double answer -1 without touching the table. A unit count that has
    // reached UNIT_MAX is a separate case, tested beside this one.
    bool unit_table_full = false;
    bool no_tile_for_workers = false;
    // Unit creation goes through the fixture's builder, so this must point at it before any model
    // code creates a unit; resetting the state nulls it.
    world_builder *world = nullptr;
    // The route chosen by the last select call. Deleting a stop reads it, so a select has to come
    // first, as in the game's own order of calls.
    i16 route = -1;
};
// The doubles are free functions with no object to carry their data, so it lives at file scope.
// build() replaces the whole value, which keeps one world's messages, alarms and switches out of
// the next.
needs_state state;

u8 occupant(i16 x, i16 y) {
    return static_cast<u8>(map_tile_occupation(x, y) >> 4);
}
// The outer ring does not count as inner: on the 12 x 9 test map the inner tiles are x 1 to 10 and
// y 1 to 7.
u16 d_inner(i16 x, i16 y) {
    return x > 0 && x < map_width() - 1 && y > 0 && y < map_height() - 1;
}
u16 d_water(i16 x, i16 y) {
    const u8 t = map_tile_terrain(x, y) & TERRAIN_BASE_MASK;
    return t == TERRAIN_OCEAN || t == TERRAIN_SEA_LANE;
}
u8 d_flags(i16 x, i16 y) {
    return map_tile_flags(x, y);
}
void d_set_flags(i16 x, i16 y, u8 bits, u16 set) {
    map_tile_set_flags(
        x, y, static_cast<u8>(set ? map_tile_flags(x, y) | bits : map_tile_flags(x, y) & ~bits));
}
u8 d_region(i16 x, i16 y) {
    return map_tile_occupation(x, y) & OCCUPATION_REGION_MASK;
}
// The inner test comes first, so water and the outer ring both answer -1 and only land gives its
// region number.
i16 d_land_region(i16 x, i16 y) {
    return d_inner(x, y) && !d_water(x, y) ? d_region(x, y) : -1;
}
// The settlement flag alone does not tell a colony from a village. An occupant of 0 to 3 makes it
// a colony; a tribe's number from 4 up gives -1 here but is returned by d_settlement_nation.
i16 d_colony_nation(i16 x, i16 y) {
    return (map_tile_flags(x, y) & MAP_FLAG_SETTLEMENT) && occupant(x, y) <= 3 ? occupant(x, y)
                                                                               : -1;
}
// The same occupant nibble serves units and settlements, so the flag decides whether it is read as
// a unit's nation.
i16 d_unit_nation(i16 x, i16 y) {
    return (map_tile_flags(x, y) & MAP_FLAG_UNITS) && occupant(x, y) != 15 ? occupant(x, y) : -1;
}
i16 d_settlement_nation(i16 x, i16 y) {
    return (map_tile_flags(x, y) & MAP_FLAG_SETTLEMENT) && occupant(x, y) != 15 ? occupant(x, y)
                                                                                : -1;
}
// Replaces the high nibble and keeps the region in the low one: nation 1 on a tile of region 2
// gives 0x12. Writing the whole byte would lose the region that the land searches depend on.
void d_set_occupant(i16 x, i16 y, i16 n) {
    map_tile_set_occupation(x, y, static_cast<u8>((map_tile_occupation(x, y) & 0x0F) | (n << 4)));
}
u8 d_visibility(i16 x, i16 y) {
    return map_tile_visibility(x, y);
}
u16 d_rumour(i16 x, i16 y) {
    return state.rumours.count({x, y});
}
i16 d_resource(i16 x, i16 y) {
    const auto it = state.resources.find({x, y});
    return it == state.resources.end() ? -1 : it->second;
}
// The longer leg plus half the shorter, rounded down. Offsets (-3, 4) give 1 + 4 = 5, while a
// diagonal step (1, 1) gives 0 + 1 = 1, so diagonal neighbours are as near as straight ones.
i16 d_distance(i16 dx, i16 dy) {
    const i16 a = static_cast<i16>(dx < 0 ? -dx : dx), b = static_cast<i16>(dy < 0 ? -dy : dy);
    return static_cast<i16>(b < a ? a + b / 2 : a / 2 + b);
}
// Takes the offsets as absolute values. Level 1 is the centre and its four straight neighbours,
// level 2 the 3 x 3 block, level 3 adds the tiles two steps straight out. The default level,
// within a 5 x 5 grid, leaves out just the corners (2, 2); it sets no outer limit itself, so (5,
// 0) would pass and the caller's grid has to bound it.
u16 d_within(i16 a, i16 b, i16 level) {
    switch (level) {
    case 1: return a + b < 2;
    case 2: return (a < 2 && b < 2) || a + b < 2;
    case 3: return (a < 2 && b < 2) || a + b < 3;
    default: return a < 2 || b < 2 || a + b < 3;
    }
}
void d_reveal(i16 c, i16 n) {
    state.revealed.push_back({c, n});
}
// The units of a tile form a linked list, and the head is the one whose previous link is -1. A
// scan of the table finds it; -1 means that no unit stands there.
i16 d_stack_at(i16 x, i16 y) {
    for (i16 u = 0; u < game_header_unit_count(); ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_x(w) == x && unit_y(w) == y && unit_previous(w) == -1) return u;
    }
    return -1;
}
i16 d_next(i16 u) {
    return unit_next(static_cast<u16>(u));
}
// The table holds one signed byte per unit type. A negative entry means the type has no job in a
// colony and so cannot join.
u16 d_can_join(i16 u) {
    return static_cast<i8>(ds_read8(static_cast<u16>(UNIT_TYPE_JOBS + unit_type(u)))) >= 0;
}
i16 d_unit_create(i16 type, i16 nation, i16 x, i16 y) {
    if (state.unit_table_full) return -1;
    return state.world->unit(static_cast<u8>(type), static_cast<u8>(nation), x, y);
}
// Unlinks the unit, moves the last unit of the table into its slot and lowers the count.
void d_unit_delete(i16 u) {
    const u16 w = static_cast<u16>(u);
    // The links are read before anything is rewritten, because the slot may be overwritten by the
    // last unit further down.
    const i16 prev = unit_previous(w), next = unit_next(w);
    const i16 x = unit_x(w), y = unit_y(w);
    if (prev >= 0) unit_set_next(static_cast<u16>(prev), next);
    if (next >= 0) unit_set_previous(static_cast<u16>(next), prev);
    // The unit being deleted is still in the table at this point. If it stood alone, the stack
    // search finds that very unit, so the second half of the test is needed to clear the flag. The
    // occupant nibble is left as it was.
    if (d_stack_at(x, y) < 0 || (prev < 0 && next < 0))
        map_tile_set_flags(x, y, static_cast<u8>(map_tile_flags(x, y) & ~MAP_FLAG_UNITS));
    // Filling the hole with the last unit keeps the table dense, so any index a caller holds for
    // the last unit is stale after a delete. The unlinking above must come first: if the last unit
    // was a neighbour of the deleted one, its corrected link is what gets copied.
    const i16 last = static_cast<i16>(game_header_unit_count() - 1);
    if (u != last) {
        mem_copy(DATA_SEGMENT, unit_record_offset(w), DATA_SEGMENT,
                 unit_record_offset(static_cast<u16>(last)), UNIT_RECORD_SIZE);
        // After the copy, slot w holds the moved unit, so these reads give its own links. Its
        // neighbours still point at the old last index and are turned to u.
        if (unit_previous(w) >= 0) unit_set_next(static_cast<u16>(unit_previous(w)), u);
        if (unit_next(w) >= 0) unit_set_previous(static_cast<u16>(unit_next(w)), u);
    }
    game_header_set_unit_count(last);
}
void d_use_up_moves(i16 u) {
    unit_set_moves_used(static_cast<u16>(u), 0xFF);
}
// The high nibble has one bit per power: 0x10 for nation 0, 0x20 for nation 1, up to 0x80 for
// nation 3.
void d_seen_by(i16 u, i16 n) {
    const u16 w = static_cast<u16>(u);
    unit_set_nation_seen_by(w, static_cast<u8>(unit_nation_seen_by(w) | (0x10 << n)));
}
void d_route_select(i16 r) {
    state.route = r;
}
// Does nothing, since the delete double below gets the stop number as its argument and needs no
// selected stop.
void d_route_select_stop(i16) {}
void d_route_delete_stop(i16 s) {
    const u16 r = static_cast<u16>(state.route);
    const u8 n = trade_route_stop_count(r);
    // Moves the later stops down by one. With three stops and s = 1, stop 2 is copied over stop 1
    // and the loop ends; the old last entry keeps its bytes beyond the new count.
    for (u16 t = static_cast<u16>(s); t + 1 < n; ++t)
        mem_copy(TRADE_ROUTE_SEGMENT, trade_route_stop_offset(r, t), TRADE_ROUTE_SEGMENT,
                 trade_route_stop_offset(r, static_cast<u16>(t + 1)), TRADE_ROUTE_STOP_SIZE);
    trade_route_set_stop_count(r, static_cast<u8>(n - 1));
}
// Father f is bit f % 8 of byte f / 8, so father 18 is bit 0x04 of byte 2. The answer is the
// masked bit, not 1, and must be tested against zero.
u16 d_has_father(i16 n, i16 f) {
    return nation_father_bits(static_cast<u16>(n), static_cast<u16>(f / 8)) & (1 << (f % 8));
}
i32 d_gold(i16 n) {
    return nation_gold_field(static_cast<u16>(n));
}
void d_spend(i16 n, i32 amount) {
    nation_set_gold_field(static_cast<u16>(n), nation_gold_field(static_cast<u16>(n)) - amount);
}
// Indexed by the other side's nation number, so the relation with tribe 2 is the byte at offset 6.
u8 d_relation(i16 n, i16 m) {
    return ds_read8(nation_field(static_cast<u16>(n), static_cast<u16>(NATION_RELATION + m)));
}
i16 d_village_nearest(i16 x, i16 y, i16 tribe, i16 region) {
    // 9999 stands for "none found" and is also what the distance word then holds.
    i16 best = 9999, found = -1;
    for (i16 v = 0; v < game_header_village_count(); ++v) {
        const u16 at = static_cast<u16>(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * v);
        const i16 vx = ds_read8(at), vy = ds_read8(static_cast<u16>(at + 1));
        const i16 nation = ds_read8(static_cast<u16>(at + VILLAGE_NATION));
        // A negative tribe or region means any. Villages store nation numbers, hence the 4 taken
        // off before the comparison.
        if (tribe >= 0 && nation - 4 != tribe) continue;
        if (region >= 0 && d_land_region(vx, vy) != region) continue;
        const i16 d = d_distance(static_cast<i16>(x - vx), static_cast<i16>(y - vy));
        // The strict comparison lets the first village win a tie, the opposite of the colony
        // search, where equal distances go to the higher index.
        if (d < best) best = d, found = v;
    }
    // The distance is written whether or not a village was found, but the selected village and its
    // tribe change only on a hit. After a miss those words still name the previous selection, so
    // callers go by the result.
    ds_write16(NEAREST_DISTANCE, static_cast<u16>(best));
    if (found >= 0) {
        const u16 at = static_cast<u16>(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * found);
        const u16 t = static_cast<u16>(ds_read8(static_cast<u16>(at + VILLAGE_NATION)) - 4);
        ds_write16(SELECTED_VILLAGE_INDEX, static_cast<u16>(found));
        ds_write16(SELECTED_VILLAGE_POINTER, at);
        ds_write16(0x8D52, t);
        ds_write16(0x8D4E, static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t));
    }
    return found;
}
// The price ignores where, whose and how the land is, which lets a test set the exact sum that the
// gold is compared with.
i16 d_land_price(i16, i16, i16, i16) {
    return state.land_price;
}
// Records the call and leaves the tribe's data alone, so the amounts can be checked as the model
// computed them. The fourth argument is dropped.
void d_alarm(i16 tribe, i16 nation, i16 amount, i16) {
    state.alarms.push_back({tribe, nation, amount});
}
// The settlement class of a tribe: its level, at least 1.
i16 d_class(i16 tribe) {
    const u8 level = tribe_level(static_cast<u16>(tribe));
    return static_cast<i16>(level <= 1 ? 1 : level);
}
// The section name is a zero-terminated string in the data segment. It is copied out at once, so
// the list keeps the text even if that memory is written later.
void d_show(u16 section) {
    std::string s;
    for (u16 p = section; ds_read8(p) != 0; ++p) s.push_back(static_cast<char>(ds_read8(p)));
    state.shown.push_back(s);
}
// Stands in for asking the player: the change is applied at once and 0 returned, so no test stops
// at a dialog.
i16 d_approve(i16 n, i16 job) {
    call_selected_colony_set_colonist_job(n, job);
    return 0;
}
void d_update() {
    call_selected_colony_check_tiles();
    call_selected_colony_count_tile_units();
}
// A nonzero argument sets the good's bit and zero clears it. Tools, good 14, are bit 6 of the
// second export byte.
void d_set_export(i16 good, i16 on) {
    const u16 at = selected_colony_field(static_cast<u16>(COLONY_EXPORTS + good / 8));
    const u8 mask = static_cast<u8>(1 << (good % 8));
    ds_write8(at, static_cast<u8>(on ? ds_read8(at) | mask : ds_read8(at) & ~mask));
}
// Storage levels 0, 1 and 2 give room for 100, 200 and 300, the figures behind the annex rows of
// the building test.
i16 d_capacity() {
    return static_cast<i16>(100 * selected_colony_byte(COLONY_STORAGE_LEVEL) + 100);
}
// The first workable cell without a worker, in the scan order.
i16 d_best_tile(i16 i, i16) {
    // The result is a failure flag: 1 means no tile was found and 0 means the worker was placed.
    // Tests that set this switch get to the model's fallback for a colonist without a tile.
    if (state.no_tile_for_workers) return 1;
    for (i16 y = 0; y < 5; ++y)
        for (i16 x = 0; x < 5; ++x)
            if (colony_reach_entry(x, y) == 0 && call_selected_colony_tile_worker(x, y) == 255 &&
                call_colony_tile_number(x, y) >= 0) {
                call_selected_colony_set_tile_worker(x, y, i);
                return 0;
            }
    return 1;
}

// The entries are matched by position, so they must follow the member order of colony_needs_table.
// Many neighbours have the same signature, d_inner and d_water for one, and swapping them would
// still compile.
const colony_needs_table doubles = {
    d_inner,
    d_water,
    d_flags,
    d_set_flags,
    d_region,
    d_land_region,
    d_colony_nation,
    d_unit_nation,
    d_settlement_nation,
    d_set_occupant,
    d_visibility,
    d_rumour,
    d_resource,
    d_distance,
    d_within,
    d_reveal,
    d_stack_at,
    d_next,
    d_can_join,
    d_unit_create,
    d_unit_delete,
    d_use_up_moves,
    d_seen_by,
    d_route_select,
    d_route_select_stop,
    d_route_delete_stop,
    d_has_father,
    d_gold,
    d_spend,
    d_relation,
    d_village_nearest,
    d_land_price,
    d_alarm,
    d_class,
    d_show,
    d_approve,
    d_update,
    d_set_export,
    d_capacity,
    d_best_tile,
};

// A 12 x 9 world: ocean in the west (region 1), a lake (region 3) in the east, land region 2.
class ColonyModel : public WorldTest {
  protected:
    // build() is virtual and runs after the object is constructed, so a derived fixture's version
    // is the one called here and its extra colony is ready when the test body starts.
    void SetUp() override {
        WorldTest::SetUp();
        build();
    }
    // A fresh world: the doubles, the building families and the map (and what a derived
    // fixture adds). Tests that run several worlds call it again.
    virtual void build() {
        // The order matters: the world is cleared, then the registers and the doubles are set, and
        // only then does model code run (the building families). Anything a test adds to nations,
        // units or the header has to come after build(), which wipes it.
        world.reset();
        cpu.DS = DATA_SEGMENT;
        cpu.SS = DATA_SEGMENT;
        cpu.SP = STACK_TOP;
        // Resetting the state also nulls the world pointer, so the pointer is set again straight
        // after.
        state = needs_state{};
        state.world = &world;
        // A copy, so a test may swap single entries, as the last test does, without changing the
        // doubles for the others.
        colony_needs = doubles;
        call_buildings_init();
        // Rows are y and columns are x. Land covers x 3 to 10 and y 1 to 7 except the lake at (9,
        // 3), which makes 55 land tiles.
        world.map({
            "::::::::::::",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppp~p:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            ":~~pppppppp:",
            "::::::::::::",
        });
        // One digit per tile, lined up with the map above: the 3 at (9, 3) is the lake. Terrain
        // and regions are stored apart, so a change to one drawing needs the same change in the
        // other.
        world.regions({
            "000000000000",
            "011222222220",
            "011222222220",
            "011222222320",
            "011222222220",
            "011222222220",
            "011222222220",
            "011222222220",
            "000000000000",
        });
        world.visibility({
            "000000000000",
            "0fffffffffff",
            "0fffffffffff",
            "0fffffffffff",
            "0fffffffffff",
            "0fffffffffff",
            "0fffffffffff",
            "0fffffffffff",
            "000000000000",
        });
    }
    // The table of needs is global and outlives the fixture. Restoring the defaults keeps the
    // doubles, and their pointer to this world, away from tests of other fixtures in the same
    // program.
    void TearDown() override {
        colony_needs = colony_needs_default;
        WorldTest::TearDown();
    }
    // A snapshot of the whole record, so a comparison catches a stray write to a field the test
    // does not name.
    static std::vector<u8> colony_bytes(i16 c) {
        std::vector<u8> b(COLONY_RECORD_SIZE);
        mem_read_block(DATA_SEGMENT, colony_record_offset(static_cast<u16>(c)), b.data(),
                       COLONY_RECORD_SIZE);
        return b;
    }
    static std::vector<u8> unit_bytes(i16 u) {
        std::vector<u8> b(UNIT_RECORD_SIZE);
        mem_read_block(DATA_SEGMENT, unit_record_offset(static_cast<u16>(u)), b.data(),
                       UNIT_RECORD_SIZE);
        return b;
    }
    static void give_father(u16 n, u16 f) {
        nation_set_father_bits(n, f / 8,
                               static_cast<u8>(nation_father_bits(n, f / 8) | 1 << f % 8));
    }
};

// ---- the colony table and the selection --------------------------------------------------------

TEST_F(ColonyModel, SelectOutOfRangeKeepsTheIndexAndPointsAtColonyZero) {
    const i16 a = world.colony(ENGLAND, 4, 2, "A");
    world.colony(ENGLAND, 6, 5, "B");
    // Just below and just past a table of two. The index is kept as given while the pointer falls
    // back to colony 0, so code that needs a real colony must test the index: the pointer looks
    // valid either way.
    for (const i16 i : {static_cast<i16>(-1), static_cast<i16>(2)}) {
        // Both are set beforehand so that the zeros below prove that selecting clears them: the
        // emptied flag and the reach cache belong to the colony selected before.
        ds_write16(COLONY_EMPTIED, 1);
        ds_write8(COLONY_REACH_VALID, 1);
        call_colony_select(i);
        EXPECT_EQ(selected_colony_index(), i);
        EXPECT_EQ(selected_colony_record(), colony_record_offset(static_cast<u16>(a))) << i;
        EXPECT_EQ(ds_read8(SELECTED_COLONY_PLAYER_OWNED), 0) << i;
        EXPECT_EQ(ds_read16(COLONY_EMPTIED), 0);
        EXPECT_EQ(ds_read8(COLONY_REACH_VALID), 0);
    }
    call_colony_select(1);
    EXPECT_EQ(selected_colony_record(), colony_record_offset(1));
    EXPECT_EQ(ds_read8(SELECTED_COLONY_PLAYER_OWNED), 1) << "the viewed human power's";
}

TEST_F(ColonyModel, ColonyAt) {
    world.colony(ENGLAND, 4, 2, "A");
    EXPECT_EQ(call_colony_at(4, 2), 0);
    EXPECT_EQ(call_colony_at(5, 2), -1);
    // A settlement flag on the outer ring is never looked at.
    map_tile_set_flags(0, 2, MAP_FLAG_SETTLEMENT);
    // With flag and occupant both set, the tile would pass for a colony of nation 0. Its place on
    // the ring is what rejects it, and without a message.
    d_set_occupant(0, 2, 0);
    EXPECT_EQ(call_colony_at(0, 2), -1);
    EXPECT_TRUE(state.shown.empty());
    // A colony mark without a record.
    d_set_flags(6, 6, MAP_FLAG_SETTLEMENT, 1);
    d_set_occupant(6, 6, 1);
    EXPECT_EQ(call_colony_at(6, 6), -1);
    EXPECT_EQ(state.shown, std::vector<std::string>{"COLONYFLAG"});
}

TEST_F(ColonyModel, FindNearest) {
    // An empty table: the miss is reported in three places, the result, the distance word and the
    // selection, which becomes -1.
    EXPECT_EQ(call_colony_find_nearest(5, 5, -1, -1), -1);
    EXPECT_EQ(ds_read16(NEAREST_DISTANCE), 9999);
    EXPECT_EQ(selected_colony_index(), -1);

    world.colony(ENGLAND, 3, 3, "coastal"); // 0
    world.colony(ENGLAND, 7, 3, "inland");  // 1
    world.colony(ENGLAND, 7, 6, "far");     // 2
    world.colony(FRANCE, 5, 4, "French");   // 3
    const struct {
        const char *name;
        i16 x, y, nation, region, result, distance;
    } rows[] = {
        {"ties go to the higher index", 5, 3, 0, -1, 1, 2},
        {"any nation", 5, 3, -1, -1, 3, 1},
        {"region -2 from the sea: coastal only", 1, 3, 0, -2, 0, 2},
        {"region -2 from land: that region, coastal", 8, 7, 0, -2, 0, 7},
        {"other region", 5, 3, 0, 5, -1, 9999},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(call_colony_find_nearest(r.x, r.y, r.nation, r.region), r.result) << r.name;
        EXPECT_EQ(static_cast<i16>(ds_read16(NEAREST_DISTANCE)), r.distance) << r.name;
        // The search changes the selection as a side effect, also to -1 on a miss, so a caller
        // that still needs its colony has to select it again.
        EXPECT_EQ(selected_colony_index(), r.result) << r.name;
    }
}

TEST_F(ColonyModel, FindNearestPassesOverANearerColonyOfAnotherRegion) {
    // Splits the land at x = 8 into region 2 in the west and region 4 in the east, so that the
    // nearest colony can belong to the wrong region.
    world.regions({
        "000000000000",
        "011222224440",
        "011222224440",
        "011222224440",
        "011222224440",
        "011222224440",
        "011222224440",
        "011222224440",
        "000000000000",
    });
    world.colony(ENGLAND, 3, 3, "west");   // 0, region 2
    world.colony(ENGLAND, 8, 3, "east");   // 1, region 4
    world.colony(ENGLAND, 5, 3, "middle"); // 2, region 2
    const struct {
        const char *name;
        i16 x, y, region, result, distance;
    } rows[] = {
        {"the nearer one is of another region", 9, 3, 2, 2, 4},
        {"its own region", 9, 3, 4, 1, 1},
        {"any region", 9, 3, -1, 1, 1},
        {"equal distances in one region: the higher index", 4, 3, 2, 2, 1},
        {"the nearest first, then a farther one", 2, 3, 2, 0, 1},
        {"no colony in the region", 9, 3, 7, -1, 9999},
    };
    for (const auto &r : rows) {
        EXPECT_EQ(call_colony_find_nearest(r.x, r.y, -1, r.region), r.result) << r.name;
        EXPECT_EQ(static_cast<i16>(ds_read16(NEAREST_DISTANCE)), r.distance) << r.name;
        EXPECT_EQ(selected_colony_index(), r.result) << r.name;
    }
}

TEST_F(ColonyModel, LibertyShareAndKnownColonies) {
    const i16 c = world.colony(ENGLAND, 4, 4, "A");
    const struct {
        const char *name;
        i32 bells, divisor;
        bool father;
        u8 controller;
        i16 share;
    } rows[] = {
        {"half", 50, 100, false, 0, 50},
        {"divisor 0", 50, 0, false, 0, 0},
        {"negative divisor, father 18, human", 50, -100, true, 0, 20},
        {"father 18, computer", 50, 100, true, 1, 50},
        {"capped", 95, 100, true, 0, 100},
    };
    for (const auto &r : rows) {
        colony_set_liberty_bells(static_cast<u16>(c), r.bells);
        colony_set_liberty_divisor(static_cast<u16>(c), r.divisor);
        // Father 18 is bit 2 of byte 2, which is 0x04. Writing the whole byte also takes the
        // father away again for later rows.
        nation_set_father_bits(ENGLAND, 2, r.father ? 0x04 : 0);
        player_set_controller(ENGLAND, r.controller);
        // Selecting works out whether the colony is the player's, so it comes after the controller
        // has been changed.
        call_colony_select(c);
        EXPECT_EQ(call_selected_colony_liberty_percent(), r.share) << r.name;
    }
    EXPECT_EQ(call_colony_known_to_nation(c, ENGLAND), 1) << "the owner, though unseen";
    EXPECT_EQ(call_colony_known_to_nation(c, FRANCE), 0);
    // A nonzero seen population is what makes a foreign colony known; the owner needs none.
    colony_set_seen_population(static_cast<u16>(c), FRANCE, 2);
    EXPECT_EQ(call_colony_known_to_nation(c, FRANCE), 1);
}

// ---- colonists ----------------------------------------------------------------------------------

class Colonists : public ColonyModel {
  protected:
    i16 colony = -1;
    // The base version clears the world, so the colony is made after it. The colony starts with
    // two colonists: number 0 in job 0 with specialty 28, and number 1 in job 13 with specialty
    // 13.
    void build() override {
        ColonyModel::build();
        colony = world.colony(ENGLAND, 5, 4, "Home");
        world.colonist(colony, 0, 28);
        world.colonist(colony, 13, 13);
    }
    // Units on the colony's tile are numbered after its colonists, so they must be counted again
    // after each selection. Skipping this would leave the numbers of units on the tile stale.
    void select() {
        call_colony_select(colony);
        call_selected_colony_count_tile_units();
    }
};

TEST_F(Colonists, PioneerTakesToolsInTwenties) {
    const struct {
        i16 stock, pioneer_tools, left;
    } rows[] = {{57, 40, 17}, {250, 100, 150}, {19, 0, 19}};
    // Tools leave in whole twenties, at most 100: 57 gives 40 and leaves 17, 250 gives 100 and
    // leaves 150, 19 gives none. Even then the colonist leaves as a pioneer, with no tools.
    for (const auto &r : rows) {
        build();
        select();
        selected_colony_set_stock(TOOLS, r.stock);
        const i16 before = game_header_unit_count();
        EXPECT_EQ(call_selected_colony_set_colonist_job(0, 20), 1) << "the population after";
        ASSERT_EQ(game_header_unit_count(), before + 1);
        // A new unit goes to the end of the table, so the old count is its index.
        const u16 u = static_cast<u16>(before);
        EXPECT_EQ(unit_type(u), PIONEERS);
        EXPECT_EQ(unit_tools(u), r.pioneer_tools) << r.stock;
        EXPECT_EQ(unit_specialty(u), 28);
        EXPECT_EQ(selected_colony_stock(TOOLS), r.left) << r.stock;
        EXPECT_EQ(colony_colonist_job(static_cast<u16>(colony), 0), 13) << "colonist 1 moved down";
        // The divisor follows the population as 100 x (population + 1): one colonist left gives
        // 200, and three give 400 in the tests below.
        EXPECT_EQ(colony_liberty_divisor(static_cast<u16>(colony)), 200);
        EXPECT_EQ(world_check(), "");
    }
}

TEST_F(Colonists, RoleChangesOnTheTile) {
    const i16 dragoon = world.unit(DRAGOONS, ENGLAND, 5, 4);
    // Specialty 23 belongs to the dragoon's job, and the join further down turns it into 21.
    unit_set_specialty(static_cast<u16>(dragoon), 23);
    select();
    selected_colony_set_stock(HORSES, 10);
    // No muskets in stock on purpose. The dragoon's 50 muskets and 50 horses are given back before
    // the soldier's 50 muskets are taken; in the other order the change would fail for want of
    // muskets.
    selected_colony_set_stock(MUSKETS, 0);
    const i16 n = call_selected_colony_tile_colonist_number(dragoon);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(call_selected_colony_colonist_job(n), 23);
    EXPECT_EQ(call_selected_colony_job_change_kind(n, 21), 1);
    // The unit stays outside the colony, so it keeps its number and nothing joins or leaves.
    EXPECT_EQ(call_selected_colony_set_colonist_job(n, 21), n);
    EXPECT_EQ(unit_type(static_cast<u16>(dragoon)), SOLDIERS);
    EXPECT_EQ(selected_colony_stock(HORSES), 60) << "50 horses richer";
    EXPECT_EQ(selected_colony_stock(MUSKETS), 0) << "50 back, 50 taken";

    // The veteran joins: its specialty is kept as a veteran soldier's.
    unit_set_type(static_cast<u16>(dragoon), DRAGOONS);
    // The type was set back by hand, without moving goods, so joining returns a full dragoon's
    // equipment once more: 60 + 50 = 110 horses and 0 + 50 = 50 muskets. The result 2 is the new
    // colonist's number, the end of the list.
    EXPECT_EQ(call_selected_colony_set_colonist_job(n, 0), 2);
    EXPECT_EQ(selected_colony_population(), 3);
    EXPECT_EQ(call_selected_colony_colonist_specialty(2), 21);
    EXPECT_EQ(colony_liberty_divisor(static_cast<u16>(colony)), 400);
    EXPECT_EQ(selected_colony_stock(MUSKETS), 50);
    EXPECT_EQ(selected_colony_stock(HORSES), 110);
    EXPECT_EQ(game_header_unit_count(), 0);
    EXPECT_EQ(world_check(), "");
}

TEST_F(Colonists, StockadeFromFatherNineAtTheThirdJoiner) {
    give_father(ENGLAND, 9);
    const struct {
        const char *name;
        u16 menu_open;
        bool stockade;
    } rows[] = {{"joins", 0, true}, {"the job menu runs", 1, false}};
    for (const auto &r : rows) {
        build();
        // Given after build(), which clears the nation records. Two colonists are there already,
        // so the unit that joins is the third.
        give_father(ENGLAND, 9);
        const i16 u = world.unit(COLONISTS, ENGLAND, 5, 4);
        select();
        // While the job menu is open the same join gives no building, so the grant depends on this
        // word as well as on the father and the population.
        ds_write16(COLONY_JOB_MENU_OPEN, r.menu_open);
        call_selected_colony_set_colonist_job(call_selected_colony_tile_colonist_number(u), 5);
        EXPECT_EQ(call_current_colony_has_building(0) != 0, r.stockade) << r.name;
        EXPECT_EQ(world_check(), "");
    }
    // A change inside a colony of three gives none.
    build();
    world.colonist(colony, 0, 28);
    select();
    call_selected_colony_set_colonist_job(2, 5);
    EXPECT_EQ(call_current_colony_has_building(0), 0);
}

TEST_F(Colonists, RefusedChangesChangeNothing) {
    // A join to a colony of 32, and a colonist leaving while the unit table is full.
    for (int k = 2; k < 32; ++k) world.colonist(colony, 0, 28);
    // The colonists hold numbers 0 to 31, so the soldier on the tile is number 32, and getting 32
    // back means that the change was refused.
    const i16 soldier = world.unit(SOLDIERS, ENGLAND, 5, 4);
    select();
    selected_colony_set_stock(MUSKETS, 7);
    const auto colony_before = colony_bytes(colony);
    const auto unit_before = unit_bytes(soldier);
    // A refusal has to come before the soldier's equipment is handed over, or each failed try
    // would add 50 muskets to the stock.
    EXPECT_EQ(call_selected_colony_set_colonist_job(32, 0), 32);
    EXPECT_EQ(colony_bytes(colony), colony_before) << "no muskets from nothing";
    EXPECT_EQ(unit_bytes(soldier), unit_before);

    // The experience is a value that removing the colonist would lose, and 70 muskets are enough
    // for a soldier. That leaves the missing unit slot as the one reason to refuse, and any early
    // change would show in the bytes.
    colony_set_colonist_experience(static_cast<u16>(colony), 3, 9);
    selected_colony_set_stock(MUSKETS, 70);
    const auto before = colony_bytes(colony);
    state.unit_table_full = true;
    EXPECT_EQ(call_selected_colony_set_colonist_job(3, 21), 3);
    EXPECT_EQ(colony_bytes(colony), before) << "experience and muskets kept";
    // Here the double would go on to make a unit, so the refusal has to come from the model's own
    // look at the unit count.
    game_header_set_unit_count(static_cast<i16>(UNIT_MAX));
    state.unit_table_full = false;
    EXPECT_EQ(call_selected_colony_set_colonist_job(3, 21), 3);
    EXPECT_EQ(colony_bytes(colony), before);
}

TEST_F(Colonists, RemovingRenumbersWorkersAndLastLeaverEmpties) {
    world.colonist(colony, 1, 28);
    world.colonist(colony, 2, 2);
    select();
    // Tiles 0, 1 and 2 are worked by colonists 0, 1 and 3. Removing colonist 0 frees tile 0 and
    // lowers the higher numbers by one, so the other two become 0 and 2; without that, tiles would
    // name the wrong colonist.
    colony_set_tile_worker(static_cast<u16>(colony), 0, 0);
    colony_set_tile_worker(static_cast<u16>(colony), 1, 1);
    colony_set_tile_worker(static_cast<u16>(colony), 2, 3);
    colony_set_colonist_experience(static_cast<u16>(colony), 3, 11);
    call_selected_colony_remove_colonist(0);
    EXPECT_EQ(colony_tile_worker(static_cast<u16>(colony), 0), 0xFF);
    EXPECT_EQ(colony_tile_worker(static_cast<u16>(colony), 1), 0);
    EXPECT_EQ(colony_tile_worker(static_cast<u16>(colony), 2), 2);
    // The experience moves down with its colonist, from slot 3 to slot 2.
    EXPECT_EQ(call_selected_colony_colonist_experience(2), 11);
    EXPECT_EQ(call_selected_colony_colonist_job(0), 13);
    EXPECT_EQ(selected_colony_population(), 3);
    EXPECT_EQ(colony_liberty_divisor(static_cast<u16>(colony)), 400);

    build();
    call_colony_select(colony);
    colony_set_population(static_cast<u16>(colony), 1);
    call_selected_colony_count_tile_units();
    call_selected_colony_set_colonist_job(0, 19);
    // The last leaver raises a flag, and the record, down to the job byte, is still there.
    // Removing the colony is a separate step for the code that reads the flag.
    EXPECT_EQ(ds_read16(COLONY_EMPTIED), 1);
    EXPECT_EQ(colony_colonist_job(static_cast<u16>(colony), 0), 0) << "the bytes stay";
}

TEST_F(Colonists, SpecialtiesAndIcons) {
    const struct {
        i16 s, expert, promoted, promoted_after;
        u16 icon;
    } rows[] = {
        {0, 1, 21, 21, 82},   {19, 0, 21, 21, 101}, {21, 1, 21, -1, 60}, {23, 1, 21, 21, 105},
        {25, 0, 28, 28, 107}, {26, 0, 25, 25, 108}, {27, 0, 27, 27, 67}, {28, 0, 21, 21, 101},
    };
    for (const auto &r : rows) {
        game_header_set_state_flags(0);
        EXPECT_EQ(call_specialty_is_expert(r.s), r.expert) << r.s;
        EXPECT_EQ(call_specialty_after_promotion(r.s), r.promoted) << r.s;
        game_header_set_state_flags(STATE_FLAG_INDEPENDENCE);
        EXPECT_EQ(call_specialty_after_promotion(r.s), r.promoted_after) << r.s;
        EXPECT_EQ(call_specialty_icon(static_cast<u16>(r.s)), r.icon) << r.s;
    }
    const i16 unit_types[] = {0, 2, 1, 5, 4, 3};
    for (i16 job = 19; job <= 24; ++job) EXPECT_EQ(call_job_unit_type(job), unit_types[job - 19]);
    select();
    // The icon comes from the specialty, 28, and not from the job the colonist is doing, which is
    // 0.
    EXPECT_EQ(call_selected_colony_colonist_icon(0), 101) << "a plain colonist";
}

// ---- the colony tiles ---------------------------------------------------------------------------

// The tile numbers follow the reach tables in the data segment as they stand, whatever the
// cell: a changed table is seen at the next call, the first of two equal entries answers, and
// cells off the grid are looked up as well.
TEST_F(ColonyModel, TileNumbersFollowTheReachTables) {
    // A plain search that serves as the yardstick. Offsets are signed bytes, so 0xFF is -1, and
    // cell (2, 2) is the colony itself, hence the 2 taken off each coordinate.
    const auto scan = [](i16 x, i16 y) -> i16 {
        for (i16 t = 0; t < static_cast<i16>(COLONY_TILE_WORKERS); ++t)
            if (static_cast<i8>(ds_read8(static_cast<u16>(REACH_DX + t))) == x - 2 &&
                static_cast<i8>(ds_read8(static_cast<u16>(REACH_DY + t))) == y - 2)
                return t;
        return -1;
    };
    // A colony whose workers' bytes are all different: the grid's workers follow the tables too.
    call_colony_select(world.colony(ENGLAND, 5, 4, "A"));
    // Each worker byte holds its own tile number, so a grid cell that reads the wrong tile gives a
    // visibly wrong value.
    for (u16 t = 0; t < COLONY_TILE_WORKERS; ++t)
        selected_colony_set_byte(static_cast<u16>(COLONY_TILE_WORKER + t), static_cast<u8>(t));
    const auto all_cells_agree = [&](const char *what) {
        // Goes three cells past the grid on each side, because a changed table may put a tile
        // there and the lookup must still find it.
        for (i16 x = -3; x <= 7; ++x)
            for (i16 y = -3; y <= 7; ++y)
                EXPECT_EQ(call_colony_tile_number(x, y), scan(x, y)) << what << " " << x << y;
        u8 workers[25];
        selected_colony_grid_workers(workers);
        for (i16 x = 0; x < 5; ++x)
            for (i16 y = 0; y < 5; ++y)
                EXPECT_EQ(workers[5 * y + x], scan(x, y) < 0 ? 255 : scan(x, y))
                    << what << " worker " << x << y;
    };
    all_cells_agree("as built");
    const u8 dx0 = ds_read8(REACH_DX), dy0 = ds_read8(REACH_DY);
    const u8 dx19 = ds_read8(REACH_DX + 19), dy19 = ds_read8(REACH_DY + 19);
    const u8 dx10 = ds_read8(REACH_DX + 10), dy10 = ds_read8(REACH_DY + 10);
    const struct {
        const char *what;
        u16 at;
        u8 value;
        i16 x, y, t;
    } rows[] = {
        {"entry 0 (0, -1) moved to the centre", REACH_DY, 0, 2, 2, 0},
        {"the last entry (2, 1) off the grid", REACH_DX + 19, 5, 7, 3, 19},
        {"the last entry's dx to 0", REACH_DX + 19, 0, 7, 3, -1},
        {"and its dy: two entries at the centre, the first answers", REACH_DY + 19, 0, 2, 2, 0},
        {"entry 10's dx to 2", REACH_DX + 10, 2, 2, 2, 0},
        {"and its dy to 1: the cell the last entry left", REACH_DY + 10, 1, 4, 3, 10},
    };
    for (const auto &r : rows) {
        ds_write8(r.at, r.value);
        EXPECT_EQ(call_colony_tile_number(r.x, r.y), r.t) << r.what;
        all_cells_agree(r.what);
    }
    ds_write8(REACH_DX, dx0);
    ds_write8(REACH_DY, dy0);
    ds_write8(REACH_DX + 19, dx19);
    ds_write8(REACH_DY + 19, dy19);
    ds_write8(REACH_DX + 10, dx10);
    ds_write8(REACH_DY + 10, dy10);
    EXPECT_EQ(call_colony_tile_number(2, 2), -1) << "restored";
    all_cells_agree("restored");
}

TEST_F(ColonyModel, TileNumbersAndReach) {
    const struct {
        i16 x, y, t;
    } rows[] = {{2, 2, -1}, {0, 0, -1}, {4, 4, -1}, {0, 4, -1}, {4, 0, -1},
                {2, 0, 8},  {2, 1, 0},  {3, 1, 5},  {4, 3, 19}};
    for (const auto &r : rows) EXPECT_EQ(call_colony_tile_number(r.x, r.y), r.t) << r.x << r.y;

    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    const i16 other = world.colony(FRANCE, 7, 4, "B");
    world.village(0, 5, 3, 3);
    state.rumours.insert({5, 3});
    call_colony_select(c);
    // The answer is a set of bits: a rumour and a village on one tile are both reported, so
    // callers must not compare it with a single reason.
    EXPECT_EQ(call_selected_colony_tile_in_reach(2, 1), REACH_RUMOUR | REACH_VILLAGE);
    EXPECT_EQ(call_selected_colony_tile_in_reach(2, 0), REACH_OUT) << "level 2: neighbours only";
    EXPECT_EQ(call_selected_colony_tile_in_reach(2, 2), REACH_CENTRE);
    // The French colony's tile 3 (dx -1) is (6, 4), cell (3, 2) of this colony.
    colony_set_tile_worker(static_cast<u16>(other), 3, 0);
    EXPECT_EQ(call_selected_colony_tile_in_reach(3, 2), REACH_WORKED_BY_OTHER);
    // This call takes map coordinates, while the reach test takes grid cells. For a colony at (5,
    // 4) the tile (5, 2) is cell (2, 0), the one found out of reach above.
    EXPECT_EQ(call_selected_colony_covers_tile(5, 2), 0) << "two steps north";
    EXPECT_EQ(call_selected_colony_covers_tile(5, 3), 1);
    call_selected_colony_set_building(10, 1);
    call_selected_colony_set_building(11, 1);
    EXPECT_EQ(call_selected_colony_tile_in_reach(2, 0), 0) << "level 4 reaches it";
    EXPECT_EQ(call_selected_colony_covers_tile(5, 2), 1);
    // Cell (4, 2) is (7, 4), the French colony itself. At the lower level it was beyond reach, so
    // this answer needs the two buildings too.
    EXPECT_EQ(call_selected_colony_tile_in_reach(4, 2), REACH_COLONY);
}

// The cache fills each cell with the reach test's answer and leaves AX as its last call did.
TEST_F(ColonyModel, ReachCacheHoldsEachCellsAnswer) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    const i16 other = world.colony(FRANCE, 7, 4, "B");
    world.colony(FRANCE, 5, 7, "C"); // the same x, three rows down
    // Four columns east, every tile worked: its cells two steps west lie on this grid's edge.
    const i16 east = world.colony(FRANCE, 9, 2, "D");
    // D's tiles two steps west include (7, 2) and (7, 3), which are cells (4, 0) and (4, 1) of
    // colony A. A search that looks only at close colonies would miss them.
    for (u16 t = 0; t < COLONY_TILE_WORKERS; ++t)
        colony_set_tile_worker(static_cast<u16>(east), t, 0);
    world.village(0, 5, 3, 3);
    world.village(0, 4, 7, 3); // the same x as cell (1, 2)'s tile, another y
    world.village(0, 4, 4, 3);
    colony_set_tile_worker(static_cast<u16>(other), 3, 0);
    call_colony_select(c);
    const struct {
        i16 level_buildings;
        u16 last_ax;
    } rows[] = {{0, REACH_OUT}, {2, REACH_OUT}};
    for (const auto &r : rows) {
        if (r.level_buildings) {
            call_selected_colony_set_building(10, 1);
            call_selected_colony_set_building(11, 1);
        }
        // New buildings change the reach but the cache is asked for by its valid flag, so the flag
        // is cleared to force a new fill.
        ds_write8(COLONY_REACH_VALID, 0);
        cpu.AX = 0x1234;
        call_selected_colony_cache_tiles_in_reach();
        // The last cell filled is the corner (4, 4), out of reach with or without the buildings,
        // so both rows end with the same value.
        EXPECT_EQ(cpu.AX, r.last_ax);
        EXPECT_EQ(ds_read8(COLONY_REACH_VALID), 1);
        for (i16 x = 0; x < 5; ++x)
            for (i16 y = 0; y < 5; ++y)
                EXPECT_EQ(ds_read8(static_cast<u16>(COLONY_REACH_TABLE + 5 * x + y)),
                          call_selected_colony_tile_in_reach(x, y))
                    << x << "," << y << " buildings " << r.level_buildings;
        EXPECT_EQ(colony_reach_entry(2, 1), REACH_VILLAGE);
        EXPECT_EQ(colony_reach_entry(1, 2), REACH_VILLAGE);
        EXPECT_EQ(colony_reach_entry(3, 2), REACH_WORKED_BY_OTHER);
        // The cells in column 4 that D works are two steps out, so the check makes sense only once
        // the buildings have widened the reach.
        if (r.level_buildings) {
            u8 seen = 0;
            for (i16 y = 0; y < 5; ++y) seen |= colony_reach_entry(4, y);
            EXPECT_NE(seen & REACH_WORKED_BY_OTHER, 0) << "colony D's cells";
        }
        cpu.AX = 0x1234;
        call_selected_colony_cache_tiles_in_reach();
        // AX keeps its marker value, which shows that no reach test ran: a valid cache is trusted
        // until something clears the flag.
        EXPECT_EQ(cpu.AX, 0x1234) << "a valid cache asks nothing";
    }
}

TEST_F(ColonyModel, AForeignGuardBlocksATile) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    // Gives the soldier type an attack value, so that the guard counts as armed whatever the unit
    // table holds.
    ds_write8(static_cast<u16>(unit_type_record_at(SOLDIERS) + UNIT_TYPE_ATTACK), 2);
    const i16 guard = world.unit(SOLDIERS, FRANCE, 6, 3);
    const i16 pioneer = world.unit(PIONEERS, FRANCE, 4, 3); // a computer power's: no guard
    unit_set_orders(static_cast<u16>(pioneer), UNIT_ORDERS_FORTIFIED);
    call_colony_select(c);
    EXPECT_EQ(call_selected_colony_tile_in_reach(3, 1), 0) << "not fortified";
    unit_set_orders(static_cast<u16>(guard), UNIT_ORDERS_FORTIFY);
    // The guard stands on (6, 3), cell (3, 1). Either order, fortify or fortified, makes a guard,
    // as the pioneer shows below with the other one.
    EXPECT_EQ(call_selected_colony_tile_in_reach(3, 1), REACH_GUARD);
    // The reach test has a side effect: finding the guard sets England's bit in the unit's seen-by
    // nibble.
    EXPECT_NE(unit_nation_seen_by(static_cast<u16>(guard)) & 0x10, 0) << "England sees it";
    EXPECT_EQ(call_selected_colony_tile_in_reach(1, 1), 0);
    // Controller 0 is a human power. The pioneer and its orders are unchanged, so the controller
    // alone turns the free tile into a guarded one.
    player_set_controller(FRANCE, 0);
    EXPECT_EQ(call_selected_colony_tile_in_reach(1, 1), REACH_GUARD) << "a human power's pioneer";
}

TEST_F(ColonyModel, TileNextToWater) {
    EXPECT_EQ(call_tile_next_to_water(5, 5), 0);
    // The tiles (2, 2), (2, 3) and (2, 4) are all ocean of region 1, so the order in which
    // neighbours are tried decides. The chosen tile is left in two words for the caller.
    EXPECT_EQ(call_tile_next_to_water(3, 3), 1);
    EXPECT_EQ(ds_read16(WATER_TILE_X), 2);
    EXPECT_EQ(ds_read16(WATER_TILE_Y), 4) << "equal regions: the first in the order, south-west";
    EXPECT_EQ(call_tile_next_to_water(8, 3), 1);
    EXPECT_EQ(ds_read16(WATER_TILE_X), 9) << "the lake";
    EXPECT_EQ(ds_read16(WATER_TILE_Y), 3);
    // A lower region wins over an earlier neighbour; region 0 counts as 16.
    map_tile_set_occupation(2, 3, static_cast<u8>(0xF0));
    map_tile_set_occupation(2, 2, static_cast<u8>(0xF0));
    map_tile_set_occupation(2, 4, static_cast<u8>(0xF0));
    // The two neighbours at (2, 2) and (2, 4) now have region 0, which counts as 16, so region 5
    // at (2, 3) wins although (2, 4) is tried earlier.
    map_tile_set_occupation(2, 3, static_cast<u8>(0xF5));
    EXPECT_EQ(call_tile_next_to_water(3, 3), 1);
    EXPECT_EQ(ds_read16(WATER_TILE_Y), 3);
}

TEST_F(ColonyModel, ClaimedLandForWorkers) {
    game_header_set_difficulty(2);
    const struct {
        const char *name;
        u8 controller;
        i16 current, price;
        i32 gold;
        bool resource;
        i16 alarm; // -1: the land was bought
    } rows[] = {
        {"human pays nothing", 0, 0, 100, 1000, false, 21},
        {"human, on a resource", 0, 0, 100, 1000, true, 42},
        {"computer buys at gold 1.5 x price", 1, 1, 100, 150, false, -1},
        {"computer short of gold", 1, 1, 100, 149, false, 15},
        {"computer, price 0", 1, 1, 0, 149, false, 15},
    };
    for (const auto &r : rows) {
        build();
        game_header_set_difficulty(2);
        player_set_controller(ENGLAND, r.controller);
        game_header_set_current_nation(r.current);
        world.village(1, 5, 2, 3);
        const i16 c = world.colony(ENGLAND, 5, 4, "A");
        nation_set_gold_field(ENGLAND, r.gold);
        state.land_price = r.price;
        if (r.resource) state.resources[{5, 3}] = 2;
        call_colony_select(c);
        // Claims are stored by column, so cell (2, 1) is entry 11, and 5 is the nation number of
        // tribe 1. Writing it directly keeps the claim computation out of this test.
        ds_write8(static_cast<u16>(COLONY_CLAIMS + 5 * 2 + 1), 5);
        call_selected_colony_set_tile_worker(2, 1, 0);
        // Buying and angering exclude each other: a sale takes the price from the gold and adds to
        // the tribe's sales, with no alarm recorded.
        if (r.alarm < 0) {
            EXPECT_TRUE(state.alarms.empty()) << r.name;
            EXPECT_EQ(nation_gold_field(ENGLAND), r.gold - r.price) << r.name;
            EXPECT_EQ(tribe_land_sales(1), 1) << r.name;
        } else {
            ASSERT_EQ(state.alarms.size(), 1u) << r.name;
            EXPECT_EQ(state.alarms[0], (std::vector<i16>{1, ENGLAND, r.alarm})) << r.name;
        }
        // However the land was gained, the claim ends and the tile becomes marked colony land held
        // by England.
        EXPECT_EQ(colony_claim_entry(2, 1), -1) << r.name;
        EXPECT_NE(map_tile_flags(5, 3) & MAP_FLAG_COLONY_LAND, 0) << r.name;
        EXPECT_EQ(occupant(5, 3), ENGLAND) << r.name;
    }
}

TEST_F(ColonyModel, FreeingKeepsTheMarkAndUnplaceableWorkerBecomesCarpenter) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    world.colonist(c, 0, 28);
    call_colony_select(c);
    call_selected_colony_compute_native_claims();
    call_selected_colony_set_tile_worker(2, 1, 0);
    call_selected_colony_set_tile_worker(2, 1, -1);
    // Worker -1 frees the tile, but the land stays the colony's, so the mark cannot be used to
    // tell whether a tile is being worked.
    EXPECT_NE(map_tile_flags(5, 3) & MAP_FLAG_COLONY_LAND, 0);
    state.no_tile_for_workers = true;
    call_selected_colony_check_tiles();
    // Job 0 needs a tile. When none can be found the colonist is moved to job 13 inside the colony
    // instead of being left with outdoor work and no tile.
    EXPECT_EQ(call_selected_colony_colonist_job(0), 13);
}

// ---- buildings and production codes ------------------------------------------------------------

TEST_F(ColonyModel, BuildingLevelsAndTownHall) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    const struct {
        const char *name;
        std::vector<i16> buildings;
        i16 level9, town_hall, limit;
    } rows[] = {
        {"9, 10 and 11", {9, 10, 11}, 1, 4, 32},
        {"only 11", {11}, 0, 3, 12},
        {"9", {9}, 1, 2, 8},
    };
    for (const auto &r : rows) {
        // Clears all 48 building bits first, so that neither the fixture's colony nor the previous
        // row adds to the count.
        for (u16 i = 0; i < 6; ++i) colony_set_buildings(static_cast<u16>(c), i, 0);
        for (const i16 b : r.buildings) call_selected_colony_set_building(b, 1);
        // The three buildings count as one level in the family of 9 but as town hall level 4.
        // Levels 2, 3 and 4 allow 8, 12 and 32 colonists, and building 11 alone is enough for
        // level 3.
        EXPECT_EQ(call_selected_colony_building_level(9), r.level9) << r.name;
        EXPECT_EQ(call_selected_colony_town_hall_level(), r.town_hall) << r.name;
        EXPECT_EQ(call_selected_colony_population_limit(), r.limit) << r.name;
    }
    EXPECT_EQ(call_building_base_level(31), 9);
    EXPECT_EQ(call_building_top_level(0), 2);
    call_selected_colony_set_building(0, 1);
    call_selected_colony_set_building(1, 1);
    // Buildings 0 and 1 make fort level 2. The update returns that level and stores it as what
    // France has seen, which may lag behind the real one later.
    EXPECT_EQ(call_colony_update_seen_by_nation(c, FRANCE), 2);
    EXPECT_EQ(colony_seen_fort_level(static_cast<u16>(c), FRANCE), 2);
}

// A family whose links loop (here building 12 named as its own next) is walked at most once per
// building type: the level ends instead of the walk going on for ever.
TEST_F(ColonyModel, ALoopingBuildingFamilyEndsTheLevelWalk) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    call_colony_select(c);
    call_selected_colony_set_building(12, 1);
    call_building_set_levels(12, 0xFF, 0xFF, 4, 12);
    // The colony owns building 12, so each step of the loop counts it again. One step per building
    // type, numbers 0 to 41, stops the walk at 42.
    EXPECT_EQ(call_selected_colony_building_level(12), 42);
}

TEST_F(ColonyModel, ProductionCodes) {
    const struct {
        // Codes 0 to 41 are buildings (kind 1) with the code as index. From 42 on they are units
        // (kind 2) of type code - 31, so 42 is type 11 and 45 type 14. A code with no unit, such
        // as 49, gives kind 0 with 49 - 42 = 7 as index.
        i16 code, kind, index;
    } decode[] = {{45, 2, 14}, {49, 0, 7}, {-1, 0, 0}, {41, 1, 41}, {42, 2, 11}};
    constexpr u16 OUT = 0xE000;
    for (const auto &r : decode) {
        EXPECT_EQ(call_production_decode(r.code, OUT), r.kind) << r.code;
        EXPECT_EQ(ds_read16(OUT), r.index) << r.code;
    }
    // The chosen rules: Artillery price class 6 and 4 tools, Wagon Train class 1.
    ds_write8(static_cast<u16>(unit_type_record_at(11) + UNIT_TYPE_PRICE_CLASS), 6);
    ds_write8(static_cast<u16>(unit_type_record_at(11) + UNIT_TYPE_TOOLS), 4);
    ds_write8(static_cast<u16>(unit_type_record_at(12) + UNIT_TYPE_PRICE_CLASS), 1);
    ds_write8(static_cast<u16>(unit_type_record_at(12) + UNIT_TYPE_TOOLS), 0);
    // The cost is returned and the tools go to the out address. The tools entry is in tens, so 4
    // gives 40.
    EXPECT_EQ(call_production_cost(42, OUT), 192);
    EXPECT_EQ(ds_read16(OUT), 40);
    EXPECT_EQ(call_production_cost(43, OUT), 40);
    // An unknown code still writes the tools word, so the 0 here is new and not left from the call
    // before.
    EXPECT_EQ(call_production_cost(60, OUT), 0);
    EXPECT_EQ(ds_read16(OUT), 0);

    // Names from a small string table: entry 0 "Stockade", entry 1 "Nothing".
    const char table[] = "Stockade\0Nothing";
    mem_write_block(0x6000, 0, table, sizeof table);
    ds_write_far(STRING_TABLE_MEMORY, far_make(0x6000, 0));
    ds_write16(STRING_TABLE_COUNT, 2);
    ds_write16(static_cast<u16>(building_type_record_at(0)), 0);
    // This word holds the string number used for codes that name nothing. Entry 1 starts at offset
    // 9, after the eight letters of the first string and its zero.
    ds_write16(0x2DFA, 1);
    for (const i16 code : {static_cast<i16>(-1), static_cast<i16>(60)})
        EXPECT_EQ(call_production_name(code), far_make(0x6000, 9)) << code;
    EXPECT_EQ(call_production_name(0), far_make(0x6000, 0));
}

TEST_F(ColonyModel, WhatAColonyMayBuild) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    world.colonist(c, 0, 28);
    call_colony_select(c);
    call_selected_colony_set_building(9, 1);
    call_selected_colony_set_building(15, 1);
    const struct {
        const char *name;
        i16 code, can;
    } rows[] = {
        {"nothing", -1, 1},
        {"town hall 2", 10, 0},
        {"town hall 3", 11, 0},
        {"capitol", 30, 0},
        {"stockade", 0, building_type_colonists(0) <= 1},
        {"fort without stockade", 1, 0},
        {"annex at room 200", 16, building_type_colonists(16) <= 1},
        {"docks inland", 6, 0},
        {"artillery without armory", 42, 0},
        {"wagon train, none yet", 43, 1},
        {"caravel without shipyard", 44, 0},
    };
    for (const auto &r : rows) EXPECT_EQ(call_selected_colony_can_build(r.code), r.can) << r.name;
    colony_set_storage_level(static_cast<u16>(c), 2);
    EXPECT_EQ(call_selected_colony_can_build(16), 0) << "room 300";
    EXPECT_GE(call_selected_colony_count_buildable(), 1);
    // The list starts with -1, the choice to build nothing, so there is at least one entry even if
    // no building or unit qualifies.
    EXPECT_EQ(call_selected_colony_nth_buildable(0), -1);
    colony_set_production_code(static_cast<u16>(c), 10);
    // Code 10 was refused a few lines up. What the colony is already building stays allowed, so
    // work in progress is not dropped.
    EXPECT_EQ(call_selected_colony_can_build(10), 1) << "the current code";
}

TEST_F(ColonyModel, JobAvailability) {
    const i16 c = world.colony(ENGLAND, 5, 4, "A");
    world.colonist(c, 0, 27);
    world.colonist(c, 0, 24);
    world.colonist(c, 0, 28);
    call_colony_select(c);
    const struct {
        const char *name;
        i16 colonist, job, tools, church, controller, result;
    } rows[] = {
        {"pioneer, 19 tools", 2, 20, 19, 0, 0, -1},
        {"pioneer, 20 tools", 2, 20, 20, 0, 0, -2},
        {"convert as missionary, church", 0, 24, 100, 1, 0, 0},
        {"missionary without church", 2, 24, 0, 0, 0, 0},
        {"missionary with church", 2, 24, 0, 1, 0, -2},
        {"farmer", 2, 0, 0, 0, 0, -2},
        {"carpenter without shop", 2, 13, 0, 0, 0, 0},
        {"jesuit to colonist, human", 1, 19, 0, 0, 0, 0},
        {"jesuit to colonist, computer", 1, 19, 0, 0, 1, -2},
    };
    for (const auto &r : rows) {
        // The job is judged for the colonist named by this word, not by an argument. Each row sets
        // it, the tools, the church and the controller afresh, so no row leans on the one before.
        ds_write16(COLONY_SCREEN_COLONIST, static_cast<u16>(r.colonist));
        selected_colony_set_stock(TOOLS, r.tools);
        call_selected_colony_set_building(37, r.church);
        player_set_controller(ENGLAND, static_cast<u8>(r.controller));
        EXPECT_EQ(call_selected_colony_job_availability(r.job), r.result) << r.name;
    }
}

// ---- founding, joining, deleting ---------------------------------------------------------------

TEST_F(ColonyModel, FoundingFillsTheRecord) {
    const i16 pioneer = world.unit(PIONEERS, ENGLAND, 3, 3);
    unit_set_tools(static_cast<u16>(pioneer), 40);
    // This soldier is unit 1 now. When the pioneer joins and is deleted, the soldier moves into
    // slot 0, which is why the second founding below passes 0.
    world.unit(SOLDIERS, ENGLAND, 6, 6);
    // Father 6 is given to the power that is not founding, and it accounts for the one entry,
    // colony 0 to France, in the list of revealed colonies.
    give_father(FRANCE, 6);
    const i16 coastal = call_colony_create(ENGLAND, 3, 3, pioneer);
    ASSERT_EQ(coastal, 0);
    colony_set_name(0, "Coast");
    EXPECT_EQ(world_check(), "");
    EXPECT_EQ(selected_colony_index(), 0);
    EXPECT_EQ(selected_colony_population(), 1);
    EXPECT_EQ(colony_liberty_divisor(0), 200);
    EXPECT_NE(colony_request_flags(0) & COLONY_COASTAL, 0);
    // The first production code depends on the site: 6 on the coast, 15 for the colony that has
    // just the lake beside it.
    EXPECT_EQ(colony_production_code(0), 6);
    EXPECT_NE(call_colony_has_building(0, 9), 0);
    EXPECT_NE(call_colony_has_building(0, 35), 0);
    // Read bit by bit, 0xDE marks goods 1 to 4, 6 and 7, and 0x1E goods 9 to 12. Horses (8), tools
    // (14) and muskets (15) are not exported at the start.
    EXPECT_EQ(colony_exports(0, 0), 0xDE);
    EXPECT_EQ(colony_exports(0, 1), 0x1E);
    EXPECT_EQ(colony_stock(0, TOOLS), 40) << "the stock was cleared before the pioneer joined";
    EXPECT_EQ(colony_seen_population(0, 3), 1);
    EXPECT_EQ(state.revealed, (std::vector<std::pair<i16, i16>>{{0, FRANCE}}));

    // A founder off the tile (the soldier): the tile's occupant is as a unit there left it.
    d_set_occupant(8, 4, ENGLAND);
    const i16 lake = call_colony_create(ENGLAND, 8, 4, 0);
    ASSERT_EQ(lake, 1);
    colony_set_name(1, "Lake");
    EXPECT_EQ(world_check(), "");
    EXPECT_EQ(colony_request_flags(1) & COLONY_COASTAL, 0) << "a lake is no coast";
    EXPECT_EQ(colony_production_code(1), 15);
    EXPECT_EQ(colony_population(1), 1) << "a colonist made without the unit off the tile";
    EXPECT_EQ(colony_colonist_specialty(1, 0), 28);
    // Half of the 200 that the first colony has with the same population, because here no unit
    // went through the join that raises it.
    EXPECT_EQ(colony_liberty_divisor(1), 100);
    // The soldier is still there: a founder off the tile is not used up.
    EXPECT_EQ(game_header_unit_count(), 1);
}

TEST_F(ColonyModel, TheFortyNinthColonyIsRefused) {
    // Going row by row past the lake, the 48th colony lands on (3, 7), so (10, 7) is still free
    // land and the full table is the one reason to refuse. Nations alternate, 24 colonies each.
    int made = 0;
    for (i16 y = 1; y <= 7; ++y)
        for (i16 x = 3; x <= 10 && made < 48; ++x)
            if (!d_water(x, y)) world.colony(static_cast<u8>(made++ % 2), x, y, "C");
    ASSERT_EQ(game_header_colony_count(), 48);
    // One 16-bit read covers the count bytes of England and France together, so a change to either
    // shows.
    const auto counts = ds_read16(NATION_COLONY_COUNTS);
    EXPECT_EQ(call_colony_create(FRANCE, 10, 7, -1), -1);
    EXPECT_TRUE(state.shown.empty()) << "silently for a computer power";
    EXPECT_EQ(call_colony_create(ENGLAND, 10, 7, -1), -1);
    EXPECT_EQ(state.shown, std::vector<std::string>{"TOOMANYCOLONIES"});
    EXPECT_EQ(ds_read16(NATION_COLONY_COUNTS), counts);
    EXPECT_EQ(game_header_colony_count(), 48);
}

TEST_F(ColonyModel, DeletingRenumbers) {
    for (i16 i = 0; i < 6; ++i) world.colony(ENGLAND, static_cast<i16>(3 + i), 2, "C");
    const i16 home3 = world.unit(SOLDIERS, ENGLAND, 5, 6);
    const i16 home5 = world.unit(SOLDIERS, ENGLAND, 6, 6);
    // A tribe's unit: its home number does not mean a colony, so the 5 must survive the
    // renumbering that turns the soldier's 5 into 4.
    const i16 native = world.unit(19, 4, 7, 6);
    unit_set_home(static_cast<u16>(home3), 3);
    unit_set_home(static_cast<u16>(home5), 5);
    unit_set_home(static_cast<u16>(native), 5);
    game_header_set_trade_route_count(1);
    trade_route_set_stop_count(0, 3);
    trade_route_set_stop_colony(0, 0, 3);
    trade_route_set_stop_colony(0, 1, 5);
    // 999 is not a colony number. It is above the deleted index, so a plain "greater than,
    // subtract one" would spoil it.
    trade_route_set_stop_colony(0, 2, 999);
    const auto last = colony_bytes(5);

    // The order of later records shifts down by one. Homes and stops that named 3 are dropped
    // (0xFF for a home, the stop removed), those above go down by one, and the vacated last slot
    // is not cleared.
    call_colony_delete(3);
    EXPECT_EQ(world_check(), "");
    EXPECT_EQ(game_header_colony_count(), 5);
    EXPECT_EQ(colony_x(3), 7) << "colony 4 became 3";
    EXPECT_EQ(colony_bytes(5), last) << "the old last slot keeps its bytes";
    EXPECT_EQ(trade_route_stop_count(0), 2);
    EXPECT_EQ(trade_route_stop_colony(0, 0), 4);
    EXPECT_EQ(trade_route_stop_colony(0, 1), 999);
    EXPECT_EQ(unit_home(static_cast<u16>(home3)), 0xFF);
    EXPECT_EQ(unit_home(static_cast<u16>(home5)), 4);
    EXPECT_EQ(unit_home(static_cast<u16>(native)), 5);
    EXPECT_EQ(ds_read8(NATION_COLONY_COUNTS + ENGLAND), 5);

    // An index outside the table writes nothing.
    const auto before = colony_bytes(0);
    // Below the table, exactly at the count, and far above it, where an unchecked index would
    // address memory beyond the records.
    for (const i16 bad : {static_cast<i16>(-1), static_cast<i16>(5), static_cast<i16>(300)}) {
        call_colony_delete(bad);
        EXPECT_EQ(game_header_colony_count(), 5) << bad;
        // A result of 1 is a refusal, 0 a join. Colony 0 is the one compared below because an
        // invalid index makes the selection point there.
        EXPECT_EQ(call_colony_unit_join(bad, 0), 1) << bad;
        call_colony_unit_join_unchecked(bad, 0);
    }
    EXPECT_EQ(colony_bytes(0), before);
    EXPECT_EQ(world_check(), "");
}

TEST_F(ColonyModel, FoundJoinDeleteKeepsTheInvariants) {
    const i16 settler = world.unit(COLONISTS, ENGLAND, 5, 4);
    const i16 c = call_colony_create(ENGLAND, 5, 4, settler);
    colony_set_name(static_cast<u16>(c), "New");
    EXPECT_EQ(world_check(), "");
    const i16 joiner = world.unit(COLONISTS, ENGLAND, 5, 4);
    EXPECT_EQ(call_colony_unit_join(c, joiner), 0);
    EXPECT_EQ(colony_population(static_cast<u16>(c)), 2);
    EXPECT_EQ(world_check(), "");
    const i16 ai = world.unit(SOLDIERS, ENGLAND, 5, 4);
    // Emptying the stock makes the 50 muskets below wholly the soldier's own equipment, handed in
    // on joining.
    selected_colony_set_stock(MUSKETS, 0);
    call_colony_unit_join_unchecked(c, ai);
    EXPECT_EQ(colony_population(static_cast<u16>(c)), 3);
    EXPECT_EQ(colony_stock(static_cast<u16>(c), MUSKETS), 50);
    EXPECT_EQ(world_check(), "");
    call_colony_delete(c);
    // The game leaves the tile's occupant and worked marks; the checker wants a settlement flag
    // to hold a settlement, which the deletion cleared.
    EXPECT_EQ(map_tile_flags(5, 4) & MAP_FLAG_SETTLEMENT, 0);
    EXPECT_EQ(game_header_colony_count(), 0);
    EXPECT_EQ(world_check(), "");
}

// ---- native land claims -------------------------------------------------------------------------

TEST_F(ColonyModel, NativeClaims) {
    const struct {
        const char *name;
        u8 level;
        i16 vx, vy;
        bool met, father;
        // The village at (5, 1) is cell (2, 0) of a colony at (5, 3). With level 2, cell (0, 1)
        // has offsets 2 and 1, distance 2 + 0, and is claimed; cell (0, 2) has 2 and 2, distance
        // 3, and is not.
        std::vector<std::pair<i16, i16>> claimed; // cells
    } rows[] = {
        {"level 1 claims distance 1",
         1,
         5,
         1,
         true,
         false,
         {{1, 0}, {2, 0}, {3, 0}, {1, 1}, {2, 1}, {3, 1}}},
        {"level 2 claims distance 2",
         2,
         5,
         1,
         true,
         false,
         {{0, 0},
          {1, 0},
          {2, 0},
          {3, 0},
          {4, 0},
          {0, 1},
          {1, 1},
          {2, 1},
          {3, 1},
          {4, 1},
          {1, 2},
          {2, 2},
          {3, 2}}},
        {"unmet tribe", 3, 5, 1, false, false, {}},
        {"father 2", 3, 5, 1, true, true, {}},
    };
    for (const auto &r : rows) {
        build();
        world.village(2, r.vx, r.vy, 3);
        tribe_set_level(2, r.level);
        // Offset 6 is tribe 2 as a nation number. Unmet tribes claim nothing, whatever their
        // level, as the third row shows.
        if (r.met) ds_write8(nation_field(ENGLAND, NATION_RELATION + 6), RELATION_MET);
        if (r.father) give_father(ENGLAND, 2);
        const i16 c = world.colony(ENGLAND, 5, 3, "A");
        call_colony_select(c);
        call_selected_colony_compute_native_claims();
        for (i16 x = 0; x < 5; ++x)
            for (i16 y = 0; y < 5; ++y) {
                bool expected = false;
                for (const auto &cell : r.claimed) expected |= cell.first == x && cell.second == y;
                // A claim holds the tribe's nation number, 2 + 4 = 6, and -1 means unclaimed. The
                // copy is read as a plain byte, so its -1 is compared as 0xFF.
                EXPECT_EQ(colony_claim_entry(x, y), expected ? 6 : -1) << r.name << " " << x << y;
                EXPECT_EQ(ds_read8(static_cast<u16>(COLONY_CLAIMS_COPY + 5 * x + y)),
                          static_cast<u8>(expected ? 6 : -1));
            }
        if (!r.claimed.empty()) {
            EXPECT_EQ(occupant(5, 2), 6) << r.name << ": workable claimed land is the tribe's";
            // This is the corner cell (0, 0). At level 2 it is claimed in the table, yet no
            // colonist could work it, so the tile's occupant stays 15.
            EXPECT_EQ(occupant(3, 1), 15) << r.name << ": out of reach, left";
        }
    }
    // A village in another land region claims nothing.
    build();
    world.village(2, 10, 3, 3);
    ds_write8(nation_field(ENGLAND, NATION_RELATION + 6), RELATION_MET);
    tribe_set_level(2, 3);
    const i16 c = world.colony(ENGLAND, 8, 2, "B");
    // The village is 2 tiles from the colony, the tribe is met and has level 3, so it would claim
    // land. Changing only the region nibble of its tile makes the region the one thing that
    // prevents it.
    map_tile_set_occupation(10, 3, static_cast<u8>((map_tile_occupation(10, 3) & 0xF0) | 4));
    call_colony_select(c);
    call_selected_colony_compute_native_claims();
    for (i16 x = 0; x < 5; ++x)
        for (i16 y = 0; y < 5; ++y) EXPECT_EQ(colony_claim_entry(x, y), -1) << x << y;
}

} // namespace

namespace {

// The map's and the units' own functions in place of their doubles: found, join, delete.
TEST_F(ColonyModel, FoundJoinDeleteWithTheBuiltMapAndUnits) {
    // Map and unit entries are swapped one by one, so what is not listed, such as natives, money,
    // text and trade routes, still goes to the doubles and their recorded state.
    const colony_needs_table built = colony_needs_default;
    colony_needs.map_is_inner_tile = built.map_is_inner_tile;
    colony_needs.map_is_water = built.map_is_water;
    colony_needs.map_flags = built.map_flags;
    colony_needs.map_set_flags = built.map_set_flags;
    colony_needs.map_region = built.map_region;
    colony_needs.map_land_region = built.map_land_region;
    colony_needs.map_colony_nation = built.map_colony_nation;
    colony_needs.map_unit_nation = built.map_unit_nation;
    colony_needs.map_settlement_nation = built.map_settlement_nation;
    colony_needs.map_set_occupant_nation = built.map_set_occupant_nation;
    colony_needs.map_visibility = built.map_visibility;
    colony_needs.map_distance = built.map_distance;
    colony_needs.map_offset_within_radius = built.map_offset_within_radius;
    colony_needs.unit_stack_at = built.unit_stack_at;
    colony_needs.unit_next_on_tile = built.unit_next_on_tile;
    colony_needs.unit_can_join_colony = built.unit_can_join_colony;
    colony_needs.unit_create = built.unit_create;
    colony_needs.unit_delete = built.unit_delete;
    colony_needs.unit_use_up_moves = built.unit_use_up_moves;
    // What the units need of the powers comes from the nation records here, too.
    struct restore_units {
        // The fixture restores colony_needs but not unit_needs. The destructor also runs when a
        // failed ASSERT leaves the test early, so these replacements cannot reach later tests.
        unit_needs_table saved = unit_needs;
        ~restore_units() { unit_needs = saved; }
    } restore;
    unit_needs.nation_has_founding_father = [](i16 n, u16 f) {
        return d_has_father(n, static_cast<i16>(f));
    };
    unit_needs.unit_reveal_map_around = [](i16, i16) {}; // exploring is not this test's

    const i16 settler = world.unit(COLONISTS, ENGLAND, 3, 4);
    const i16 c = call_colony_create(ENGLAND, 3, 4, settler);
    ASSERT_EQ(c, 0);
    colony_set_name(0, "Built");
    EXPECT_EQ(world_check(), "");
    EXPECT_NE(colony_request_flags(0) & COLONY_COASTAL, 0);
    EXPECT_EQ(call_colony_at(3, 4), 0);
    const i16 joiner = world.unit(SOLDIERS, ENGLAND, 3, 4);
    EXPECT_EQ(call_colony_unit_join(c, joiner), 0);
    EXPECT_EQ(colony_population(0), 2);
    // The soldier's muskets arrive through the units' real delete and the colony's join together,
    // the path the doubles replace in the tests above.
    EXPECT_EQ(colony_stock(0, MUSKETS), 50);
    EXPECT_EQ(world_check(), "");
    // Colonist 1 is the soldier who just joined. Leaving makes a unit through the built create
    // function, so the count goes from 0 to 1 and that unit stays behind on the tile when the
    // colony is deleted.
    call_selected_colony_set_colonist_job(1, 20); // leaves as a pioneer
    EXPECT_EQ(game_header_unit_count(), 1);
    EXPECT_EQ(world_check(), "");
    call_colony_delete(c);
    EXPECT_EQ(call_colony_at(3, 4), -1);
    EXPECT_EQ(world_check(), "");
}

} // namespace
