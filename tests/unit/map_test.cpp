// The world map's tile accessors (src/game/map/map.h).
#include "dispatch.h"
#include "glue_map.h"
#include "map.h"
#include "map_needs.h"
#include "nation_record.h"
#include "world_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace kestu_test;

namespace {

constexpr u8 ENGLAND = 0, FRANCE = 1, ARAWAK = 2;

class MapAccessors : public WorldTest {
  protected:
    void SetUp() override {
        WorldTest::SetUp();
        world.map({
            "::::::::::::::",
            ":pgg~~~~~~~~~:",
            ":~~P~~~ph~~~~:",
            ":~~^~~~pp~~a~:",
            ":~~~~~~~~~~~~:",
            ":~~~~~~~~~~~~:",
            ":~~~~~~~~~~~~:",
            "::::::::::::::",
        });
    }
};

TEST_F(MapAccessors, TerrainTypesOfRaisedForestedAndEdgeTiles) {
    // Mountains and hills by bit 7; the outer ring reads as ocean though it holds sea lane.
    EXPECT_EQ(call_map_terrain_type(3, 3), 27);
    EXPECT_EQ(call_map_terrain_type(8, 2), 28);
    EXPECT_EQ(call_map_terrain_type(3, 2), 10);
    EXPECT_EQ(call_map_terrain_type(0, 5), 25);
    EXPECT_EQ(call_map_terrain_type(13, 5), 25);
    EXPECT_EQ(call_map_terrain(0, 5), 26);
    EXPECT_EQ(call_terrain_type_of(0x20 | 0x80 | 2), 27);
    EXPECT_EQ(call_terrain_type_of(0x20 | 0x40 | 2), 28);
    EXPECT_EQ(call_terrain_type_of(0x40 | 0x80 | 9), 9);
    EXPECT_EQ(call_map_is_forested(3, 3), 0);
    EXPECT_EQ(call_map_is_forested(3, 2), 1);
    EXPECT_EQ(call_map_is_water(0, 5), 1);
    EXPECT_EQ(call_map_is_water(3, 3), 0);
    // A raised tile over a forest is still forested.
    map_tile_set_terrain(3, 2, 0x20 | 10);
    EXPECT_EQ(call_map_is_forested(3, 2), 1);
    EXPECT_EQ(call_map_terrain_type(3, 2), 28);
}

TEST_F(MapAccessors, TerrainRangesAndNeighbourCounts) {
    EXPECT_EQ(call_map_terrain_between(1, 1, 0, 7), 1);
    EXPECT_EQ(call_map_terrain_between(3, 2, 0, 7), 0);
    EXPECT_EQ(call_map_terrain_between(0, 1, 25, 26), 0); // outside: 0
    // Around (2, 2): (1,1) plains, (2,1) and (3,1) grassland, (3,3) plains under mountains.
    EXPECT_EQ(call_map_count_neighbours_with_terrain_between(2, 2, 0, 7), 4);
    EXPECT_EQ(call_map_count_neighbours_with_terrain_between(1, 1, 25, 26), 2); // ring not counted
}

TEST_F(MapAccessors, TerrainShownUnderEachDisplayMode) {
    struct row {
        u16 mode;
        u8 terrain;
        u8 shown;
    };
    const row rows[] = {
        {0, 0x40 | 18, 18}, {2, 0x40 | 18, 10}, {2, 11, 11}, {2, 3, 3},          {3, 18, 2},
        {3, 0x20 | 4, 4},   {3, 25, 25},        {3, 24, 24}, {1, 0x80 | 26, 26},
    };
    for (const row &r : rows) {
        ds_write16(TERRAIN_DISPLAY_MODE, r.mode);
        EXPECT_EQ(call_terrain_type_shown(r.terrain), r.shown)
            << "mode " << r.mode << " terrain " << int(r.terrain);
    }
}

TEST_F(MapAccessors, FlagsSetClearAndCount) {
    call_map_set_flags(2, 1, MAP_FLAG_ROAD | MAP_FLAG_PLOWED, 1);
    call_map_set_flags(3, 1, MAP_FLAG_ROAD | 0x80, 1);
    call_map_set_flags(3, 1, 0x80, 0);
    EXPECT_EQ(call_map_flags(2, 1), MAP_FLAG_ROAD | MAP_FLAG_PLOWED);
    EXPECT_EQ(call_map_flags(3, 1), MAP_FLAG_ROAD);
    EXPECT_EQ(call_map_has_flags(2, 1, MAP_FLAG_PLOWED), 1);
    EXPECT_EQ(call_map_has_flags(2, 1, MAP_FLAG_UNITS), 0);
    EXPECT_EQ(call_map_count_neighbours_with_flags(2, 2, MAP_FLAG_ROAD), 2);
    // A flag on the ring is stored but never counted.
    call_map_set_flags(1, 0, MAP_FLAG_ROAD, 1);
    EXPECT_EQ(call_map_flags(1, 0), MAP_FLAG_ROAD);
    EXPECT_EQ(call_map_has_flags(1, 0, MAP_FLAG_ROAD), 0);
    EXPECT_EQ(call_map_count_neighbours_with_flags(1, 1, MAP_FLAG_ROAD), 1);
    EXPECT_EQ(far_read8(call_map_flags_pointer(2, 1)), MAP_FLAG_ROAD | MAP_FLAG_PLOWED);
}

TEST_F(MapAccessors, OccupationNibbles) {
    map_tile_set_occupation(2, 1, 0xF3);
    EXPECT_EQ(call_map_occupant_nation(2, 1), 255);
    EXPECT_EQ(call_map_region(2, 1), 3);
    EXPECT_EQ(call_map_land_region(2, 1), 3);
    EXPECT_EQ(call_map_land_region(5, 1), 0xFFFF); // water
    EXPECT_EQ(call_map_land_region(0, 1), 0xFFFF); // outside
    call_map_set_region(2, 1, 0x1C);
    EXPECT_EQ(call_map_occupation(2, 1), 0xFC);
    call_map_set_occupant_nation(2, 1, ARAWAK + 4);
    EXPECT_EQ(call_map_occupation(2, 1), 0x6C);
    call_map_set_occupant_nation(2, 1, -1);
    EXPECT_EQ(call_map_occupation(2, 1), 0xFC);
}

TEST_F(MapAccessors, NationQueries) {
    world.colony(FRANCE, 7, 2, "Quebec");
    world.village(ARAWAK, 7, 3, 4);
    const i16 soldier = world.unit(1, ENGLAND, 8, 3);
    ASSERT_GE(soldier, 0);
    struct row {
        i16 x, y;
        u16 unit, settlement, colony, village, owner;
    };
    const row rows[] = {
        {7, 2, 0xFFFF, FRANCE, FRANCE, 0xFFFF, FRANCE},
        {7, 3, 0xFFFF, ARAWAK + 4, 0xFFFF, ARAWAK + 4, ARAWAK + 4},
        {8, 3, ENGLAND, 0xFFFF, 0xFFFF, 0xFFFF, ENGLAND},
        {1, 1, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {0, 3, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        EXPECT_EQ(call_map_unit_nation(r.x, r.y), r.unit);
        EXPECT_EQ(call_map_settlement_nation(r.x, r.y), r.settlement);
        EXPECT_EQ(call_map_colony_nation(r.x, r.y), r.colony);
        EXPECT_EQ(call_map_village_nation(r.x, r.y), r.village);
        EXPECT_EQ(call_map_owner_nation(r.x, r.y), r.owner);
    }
    // The occupant outlives the unit on its tile.
    map_tile_set_flags(8, 3, static_cast<u8>(map_tile_flags(8, 3) & ~MAP_FLAG_UNITS));
    EXPECT_EQ(call_map_occupant_nation(8, 3), ENGLAND);
    EXPECT_EQ(call_map_unit_nation(8, 3), 0xFFFF);
    map_tile_set_flags(8, 3, static_cast<u8>(map_tile_flags(8, 3) | MAP_FLAG_UNITS));

    // Adjacency: a unit or a colony of the nation next to the tile.
    EXPECT_EQ(call_map_nation_adjacent(8, 2, ENGLAND), 1);
    EXPECT_EQ(call_map_nation_adjacent(8, 2, FRANCE), 1);
    EXPECT_EQ(call_map_nation_adjacent(8, 2, ARAWAK + 4), 0); // a village does not count
    EXPECT_EQ(call_map_nation_adjacent(3, 1, ENGLAND), 0);
    // (8, 2): occupant nobody; English unit and French colony adjacent.
    EXPECT_EQ(call_map_seen_by_mask(8, 2, ENGLAND), 0x30);
    // (7, 3): a village tile, occupant Arawak (bit 8 + 2 for a power), English and French next.
    EXPECT_EQ(call_map_seen_by_mask(7, 3, ENGLAND), 0x0030 | (0x10 << 6));
    EXPECT_EQ(call_map_seen_by_mask(7, 3, 5), 0x0030);
}

// Corners of the nation queries that read a tile's flags and occupation once: raw bytes on the
// outer ring and inside, the nation -1 (FFFFh, what an empty answer reads as).
TEST_F(MapAccessors, NationQueriesFromRawBytes) {
    const struct {
        const char *what;
        i16 x, y;
        u8 flags, occupation;
        u16 owner;
    } tiles[] = {
        {"settlement of nobody, units of nobody", 4, 2, MAP_FLAG_SETTLEMENT | MAP_FLAG_UNITS, 0xF3,
         0xFFFF},
        {"settlement of nobody, no unit bit", 5, 2, MAP_FLAG_SETTLEMENT, 0xF3, 0xFFFF},
        {"settlement of a tribe and units", 6, 2, MAP_FLAG_SETTLEMENT | MAP_FLAG_UNITS, 0x73, 7},
        {"units alone", 4, 3, MAP_FLAG_UNITS, 0x23, 2},
        {"a tribe's settlement alone", 8, 5, MAP_FLAG_SETTLEMENT, 0x73, 7},
        {"the ring: nothing", 0, 2, MAP_FLAG_SETTLEMENT | MAP_FLAG_UNITS, 0x13, 0xFFFF},
    };
    for (const auto &t : tiles) {
        map_tile_set_flags(t.x, t.y, t.flags);
        map_tile_set_occupation(t.x, t.y, t.occupation);
    }
    for (const auto &t : tiles) EXPECT_EQ(call_map_owner_nation(t.x, t.y), t.owner) << t.what;

    const struct {
        const char *what;
        i16 x, y, nation;
        u16 adjacent;
    } rows[] = {
        {"a colony of power 1 on the ring counts", 1, 2, 1, 1},
        {"units on the ring do not", 1, 4, 1, 0},
        {"units of power 2", 5, 4, 2, 1},
        {"a tribe's settlement is no colony", 9, 5, 7, 0},
        {"nation -1 next to a tile without a colony", 3, 3, -1, 1},
        {"nation -1 on the ring", 0, 3, -1, 0},
    };
    map_tile_set_flags(0, 3, MAP_FLAG_UNITS);
    map_tile_set_occupation(0, 3, 0x13);
    for (const auto &r : rows)
        EXPECT_EQ(call_map_nation_adjacent(r.x, r.y, r.nation), r.adjacent) << r.what;
}

TEST_F(MapAccessors, PeaceOnRoadsAndFields) {
    world.unit(1, FRANCE, 8, 3);
    nation_set_relation_field(ENGLAND, FRANCE, RELATION_PEACE | 0x20);
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, ENGLAND), 0xFFFF); // no road yet
    map_tile_set_flags(8, 3, static_cast<u8>(map_tile_flags(8, 3) | MAP_FLAG_PLOWED));
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, ENGLAND), FRANCE);
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, FRANCE), 0xFFFF);     // its own tile
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, 2), 0xFFFF);          // no treaty
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, ARAWAK + 4), 0xFFFF); // a tribe: none
    nation_set_relation_field(ENGLAND, FRANCE, 0x20);
    EXPECT_EQ(call_map_nation_at_peace_on_tile(8, 3, ENGLAND), 0xFFFF);
}

TEST_F(MapAccessors, DistancesAndRadiusClasses) {
    struct row {
        i16 dx, dy;
        u16 distance, max;
    };
    const row rows[] = {
        {3, -1, 3, 3}, {2, 2, 3, 2}, {0, 0, 0, 0}, {-4, 2, 5, 4}, {1, 1, 1, 1}, {0, -7, 7, 7},
    };
    for (const row &r : rows) {
        EXPECT_EQ(call_map_distance(r.dx, r.dy), r.distance) << r.dx << "," << r.dy;
        EXPECT_EQ(call_map_distance_max(r.dx, r.dy), r.max) << r.dx << "," << r.dy;
    }
    struct radius_row {
        i16 dx, dy, radius_class;
        u16 within;
    };
    const radius_row radius_rows[] = {
        {1, 1, 1, 0}, {1, 1, 2, 1},  {2, 0, 3, 1},  {2, 1, 0, 1},  {2, 2, 0, 0},  {0, 1, 1, 1},
        {2, 0, 2, 0}, {1, -1, 3, 1}, {-2, 1, 3, 0}, {0, -5, 4, 1}, {-3, 0, 1, 0},
    };
    for (const radius_row &r : radius_rows)
        EXPECT_EQ(call_map_offset_within_radius(r.dx, r.dy, r.radius_class), r.within)
            << r.dx << "," << r.dy << " class " << r.radius_class;
}

TEST_F(MapAccessors, DistanceMaxAlsoInCxAndRadiusWritesItsArguments) {
    EXPECT_EQ(call_map_distance_max_between(5, 5, 1, 7), 4);
    EXPECT_EQ(cpu.CX, 4);
    EXPECT_EQ(call_map_distance_between(5, 5, 1, 7), 5);
    // The framed call leaves the absolute values in the argument slots.
    const u16 sp = cpu.SP;
    call_map_offset_within_radius(-2, -1, 3);
    EXPECT_EQ(mem_read16(cpu.SS, static_cast<u16>(sp - 6)), 2);
    EXPECT_EQ(mem_read16(cpu.SS, static_cast<u16>(sp - 4)), 1);
}

TEST_F(MapAccessors, RumoursFromTheSeed) {
    // Seed 5: block (0, 0) marks 4 (3 mod 4) + (1 mod 4) = 13, tile (3, 1); block (2, 0)
    // marks 15, tile (11, 3), which is arctic; block (1, 0) has left side 30: none.
    map_set_seed_word(5);
    std::vector<std::pair<i16, i16>> found;
    for (i16 y = 0; y < 8; ++y)
        for (i16 x = 0; x < 14; ++x)
            if (call_map_has_rumour(x, y)) found.push_back({x, y});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], (std::pair<i16, i16>{3, 1}));
    map_tile_set_terrain(11, 3, 2);
    EXPECT_EQ(call_map_has_rumour(11, 3), 1);
    // Once any nation has stood there the rumour is gone for good.
    call_map_set_occupant_nation(3, 1, ENGLAND);
    EXPECT_EQ(call_map_has_rumour(3, 1), 0);
    map_set_seed_word(0);
    EXPECT_EQ(call_map_has_rumour(11, 3), 0);
}

TEST_F(MapAccessors, SpecialResourcesFromTheSeed) {
    map_set_seed_word(5);
    // Block (0, 0): v = 5 marks (1, 1) and (3, 3); a forest's v = 4 marks (3, 2) instead.
    // Block (1, 0): v = 6 marks (5, 2). Block (0, 1) marks (0, 6), on the ring.
    EXPECT_EQ(call_map_special_resource(1, 1), 2);  // plains: Wheat
    EXPECT_EQ(call_map_special_resource(3, 3), 12); // mountains: Silver Lode
    EXPECT_EQ(call_map_special_resource(3, 2), 8);  // mixed forest: Beaver
    EXPECT_EQ(call_map_special_resource(5, 2), 7);  // ocean: Fishery
    EXPECT_EQ(call_map_special_resource(0, 6), 7);  // the ring reads as ocean
    EXPECT_EQ(call_map_special_resource(2, 1), 0xFFFF);
    // A raised forest does not shift the positions.
    map_tile_set_terrain(3, 2, 0x20 | 10);
    EXPECT_EQ(call_map_special_resource(3, 2), 0xFFFF);
    // Spent: the silver mine becomes a spent mine, the fishery nothing.
    map_tile_set_flags(3, 3, MAP_FLAG_RESOURCE_GONE);
    map_tile_set_flags(5, 2, MAP_FLAG_RESOURCE_GONE);
    EXPECT_EQ(call_map_special_resource(3, 3), RESOURCE_SPENT_MINE);
    EXPECT_EQ(call_map_special_resource(5, 2), 0xFFFF);
    // A word of 0 in the table reads as Minerals.
    ds_write16(TERRAIN_RESOURCE_TABLE + 2 * 2, 0);
    EXPECT_EQ(call_map_special_resource(1, 1), RESOURCE_MINERALS);
    // No resource under a village, none at all with seed 0.
    world.village(ARAWAK, 1, 1, 3);
    EXPECT_EQ(call_map_special_resource(1, 1), 0xFFFF);
    map_set_seed_word(0);
    EXPECT_EQ(call_map_special_resource(0, 6), 0xFFFF);
}

// ---- the illegal entry into a village ----

struct village_entry_record {
    std::string warning;
    std::vector<i16> numbers;
    std::vector<u16> saves;
    std::vector<u32> report; // code, level, module, value1, value2
    u8 occupation_at_report = 0;
};
village_entry_record entry_record;

u32 error_report_stand_in() {
    // error_report: AX code, DX level, BX module; two dwords on the stack, callee pops.
    entry_record.report = {cpu.AX, cpu.DX, cpu.BX,
                           cpu_stack16(4) | (static_cast<u32>(cpu_stack16(6)) << 16),
                           cpu_stack16(8) | (static_cast<u32>(cpu_stack16(10)) << 16)};
    entry_record.occupation_at_report = map_tile_occupation(4, 3);
    cpu.SP = static_cast<u16>(cpu.SP + 4 + 8);
    return 0;
}

entry_thunk error_report_double(const char *name) {
    return std::strcmp(name, "error_report") == 0 ? error_report_stand_in : nullptr;
}

TEST_F(MapAccessors, IllegalEntryIntoVillageWarnsSavesToTheRecoverySlotAndReports) {
    map_tile_set_terrain(4, 3, 2);
    world.village(ARAWAK, 4, 3, 2);
    entry_record = {};
    map_needs.debug_warning = [](u16 text, i16 a, i16 b, i16 c) {
        char s[64];
        mem_read_string(cpu.DS, text, s, sizeof s);
        entry_record.warning = s;
        entry_record.numbers = {a, b, c};
    };
    map_needs.game_save_slot = [](u16 slot) { entry_record.saves.push_back(slot); };
    glue_double_hook = error_report_double;
    call_map_set_occupant_nation(4, 3, -1);
    glue_double_hook = nullptr;
    map_needs = map_needs_default;

    EXPECT_EQ(entry_record.warning, "Illegal entry into village");
    EXPECT_EQ(entry_record.numbers, (std::vector<i16>{-1, 4, 3}));
    EXPECT_EQ(entry_record.saves, std::vector<u16>{MAP_RECOVERY_SAVE_SLOT});
    EXPECT_EQ(entry_record.report, (std::vector<u32>{0xFFAC, 1, 45, 4, 3}));
    EXPECT_EQ(entry_record.occupation_at_report >> 4, ARAWAK + 4); // reported before the store
    EXPECT_EQ(call_map_occupant_nation(4, 3), 255);                // and stored all the same
}

TEST_F(MapAccessors, TribesAndOtherTilesEnterWithoutAWarning) {
    map_tile_set_terrain(4, 3, 2);
    world.village(ARAWAK, 4, 3, 2);
    // A tribe's own entry needs no warning; map_needs' placeholders would stop the machine.
    call_map_set_occupant_nation(4, 3, 7);
    EXPECT_EQ(call_map_occupant_nation(4, 3), 7);
    call_map_set_occupant_nation(1, 1, ENGLAND);
    EXPECT_EQ(call_map_occupant_nation(1, 1), ENGLAND);
}

} // namespace
