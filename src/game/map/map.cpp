// The world map's tile accessors.
#include "map.h"

#include "glue_error_report.h"
#include "glue_map.h"
#include "map_needs.h"
#include "nation_record.h"

namespace {

// Answers questions about single map tiles from the terrain, flags, occupation and visibility
// layers, and changes their flags, region and occupant. The occupation byte holds a nation in its
// high four bits and a region in the low four, and the flags byte tells whether that nation has
// units or a settlement there. Small inline helpers do the lookups and the public functions wrap
// them, some also writing a register or the caller's stack arguments. Rumours and special
// resources are not stored: they are worked out from the seed and the coordinates.
u16 abs16(i16 v) {
    return static_cast<u16>(v < 0 ? -v : v);
}

inline u8 base_type(u8 terrain) {
    return terrain & TERRAIN_BASE_MASK;
}

// Relies on the forest types being numbered in one run that ends just below arctic.
bool base_is_forest(u8 base) {
    return base >= TERRAIN_FIRST_FOREST && base < TERRAIN_ARCTIC;
}

// The occupant nibble as a nation: 0-14, or FFFFh for nobody (15).
inline u16 occupant_or_nobody(u8 occupation) {
    const u16 o = occupation >> 4;
    return o == OCCUPANT_NOBODY ? MAP_NO_NATION : o;
}

// The module's own queries answer what map_is_inner_tile, map_is_water, map_unit_nation and
// map_colony_nation answer without going through their call wrappers: they are the hottest
// calls of the computer players' searches, and the results (AX) of the outer functions replace
// what the inner calls left.
inline bool inner(i16 x, i16 y) {
    // Leaves out the outermost ring: on a map 10 tiles wide, x runs from 1 to 8.
    return x > 0 && y > 0 && x < map_width() - 1 && y < map_height() - 1;
}

// A layer's byte at a tile offset (map_tile_offset), the offset computed once for all layers.
inline u8 layer_byte(u16 layer, u16 at) {
    return far_read8(far_add(map_layer_pointer(layer), at));
}

inline bool base_is_water(u8 base) {
    return base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
}

// The flag has to be tested first, because the occupant bits may name a nation with no unit
// present, such as the first power to see the tile.
inline u16 unit_nation_at(i16 x, i16 y) {
    if (!inner(x, y)) return MAP_NO_NATION;
    const u16 at = map_tile_offset(x, y);
    if (!(layer_byte(MAP_LAYER_FLAGS, at) & MAP_FLAG_UNITS)) return MAP_NO_NATION;
    return occupant_or_nobody(layer_byte(MAP_LAYER_OCCUPATION, at));
}

// Unlike its neighbours here it does not test for an inner tile, so a border tile is read as it
// stands and the caller must keep to the map. A settlement of nations 4 to 14 gives nobody.
inline u16 colony_nation_at(i16 x, i16 y) {
    const u16 at = map_tile_offset(x, y);
    if (!(layer_byte(MAP_LAYER_FLAGS, at) & MAP_FLAG_SETTLEMENT)) return MAP_NO_NATION;
    const u16 o = layer_byte(MAP_LAYER_OCCUPATION, at) >> 4;
    return o <= 3 ? o : MAP_NO_NATION;
}

// Takes a settlement of any nation, where the colony and village queries each take only their own
// range.
inline u16 settlement_nation_at(i16 x, i16 y) {
    if (!inner(x, y)) return MAP_NO_NATION;
    const u16 at = map_tile_offset(x, y);
    if (!(layer_byte(MAP_LAYER_FLAGS, at) & MAP_FLAG_SETTLEMENT)) return MAP_NO_NATION;
    return occupant_or_nobody(layer_byte(MAP_LAYER_OCCUPATION, at));
}

// Both ends count. The raised bits are ignored, so a hill is judged by the base type under it.
inline u16 terrain_between(i16 x, i16 y, u8 low, u8 high) {
    if (!inner(x, y)) return 0;
    const u8 base = base_type(map_tile_terrain(x, y));
    return (low <= base && base <= high) ? 1 : 0;
}

// One matching bit is enough when several are asked for.
inline u16 has_flags(i16 x, i16 y, u8 bits) {
    if (!inner(x, y)) return 0;
    return (map_tile_flags(x, y) & bits) ? 1 : 0;
}

// The counterpart of colony_nation_at for nations 4 to 14; a colony of nations 0 to 3 gives
// nobody.
inline u16 village_nation_at(i16 x, i16 y) {
    if (!inner(x, y)) return MAP_NO_NATION;
    const u16 at = map_tile_offset(x, y);
    if (!(layer_byte(MAP_LAYER_FLAGS, at) & MAP_FLAG_SETTLEMENT)) return MAP_NO_NATION;
    const u16 o = layer_byte(MAP_LAYER_OCCUPATION, at) >> 4;
    return (o >= 4 && o <= 14) ? o : MAP_NO_NATION;
}

// Tiles outside the inner map pass for ocean, whatever their terrain byte holds.
inline u16 terrain_type_at(i16 x, i16 y) {
    if (!inner(x, y)) return TERRAIN_OCEAN;
    return terrain_type_of(map_tile_terrain(x, y));
}

// A tile's flags and occupation bytes, read once for the queries that need both.
struct tile_bytes {
    u8 flags, occupation;
};
// Does no range check; the caller has to know that the tile is on the map.
inline tile_bytes bytes_at(i16 x, i16 y) {
    const u16 at = map_tile_offset(x, y);
    return {layer_byte(MAP_LAYER_FLAGS, at), layer_byte(MAP_LAYER_OCCUPATION, at)};
}

// map_settlement_nation, else map_unit_nation, of an inner tile from one reading of it.
inline u16 owner_in(tile_bytes b) {
    // Both cases read the same four bits, so the answer is the occupant if either flag is set and
    // nobody if neither is.
    if (b.flags & MAP_FLAG_SETTLEMENT) {
        const u16 settlement = occupant_or_nobody(b.occupation);
        if (settlement != MAP_NO_NATION) return settlement;
    }
    return (b.flags & MAP_FLAG_UNITS) ? occupant_or_nobody(b.occupation) : MAP_NO_NATION;
}

inline u16 owner_nation_at(i16 x, i16 y) {
    if (!inner(x, y)) return MAP_NO_NATION;
    return owner_in(bytes_at(x, y));
}

// map_nation_at_peace_on_tile of an inner tile.
inline u16 peace_in(tile_bytes b, i16 nation) {
    // Peace is only looked for on tiles that carry a road or plowed land.
    if (!(b.flags & (MAP_FLAG_ROAD | MAP_FLAG_PLOWED))) return MAP_NO_NATION;
    const u16 o = b.occupation >> 4;
    // The relation bytes exist for the four powers only: a tribe as searcher finds no peace.
    if (o > 3 || o == static_cast<u16>(nation) || nation < 0 || nation > 3) return MAP_NO_NATION;
    // Reads the searching nation's own relation towards the occupant, not the reverse.
    return (nation_relation_field(static_cast<u16>(nation), o) & RELATION_PEACE) ? o
                                                                                 : MAP_NO_NATION;
}

// Each neighbour's map_unit_nation and map_colony_nation from one reading of the tile.
u16 nation_adjacent(i16 x, i16 y, i16 nation) {
    // An inner centre keeps its direct neighbours on the map, which lets bytes_at read them
    // unchecked.
    if (!inner(x, y)) return 0;
    // The nation must be a real one: -1 would become FFFFh, the same as MAP_NO_NATION, and match
    // an unowned neighbour.
    const u16 wanted = static_cast<u16>(nation);
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d) {
        const i16 nx = static_cast<i16>(x + map_direction_dx(d));
        const i16 ny = static_cast<i16>(y + map_direction_dy(d));
        const tile_bytes b = bytes_at(nx, ny);
        const u16 o = b.occupation >> 4;
        // A neighbour on the border ring counts through its colony but not through its units, as
        // in the two single-tile queries.
        const u16 unit = (inner(nx, ny) && (b.flags & MAP_FLAG_UNITS))
                             ? occupant_or_nobody(b.occupation)
                             : MAP_NO_NATION;
        if (unit == wanted) return 1;
        const u16 colony = ((b.flags & MAP_FLAG_SETTLEMENT) && o <= 3) ? o : MAP_NO_NATION;
        if (colony == wanted) return 1;
    }
    return 0;
}

// The argument slot n (0 the first) of a far call, as the game's caller pushed it.
u16 argument_slot(u16 n) {
    // The far return address takes the 4 bytes at SP and each argument takes 2, so slot 1 lies at
    // SP + 6.
    return static_cast<u16>(cpu.SP + 4 + 2 * n);
}

} // namespace

// ---- terrain ----

u8 map_terrain(i16 x, i16 y) {
    return map_tile_terrain(x, y);
}

far_pointer map_terrain_pointer(i16 x, i16 y) {
    return map_tile_pointer(MAP_LAYER_TERRAIN, x, y);
}

// The raised bit outranks the base type: a raised tile is a hill or a mountain whatever lies
// beneath.
u16 terrain_type_of(u8 terrain) {
    if (terrain & TERRAIN_RAISED)
        return (terrain & TERRAIN_MAJOR) ? TERRAIN_MOUNTAINS : TERRAIN_HILLS;
    return base_type(terrain);
}

u16 map_terrain_type(i16 x, i16 y) {
    return terrain_type_at(x, y);
}

// Mode 2 brings forests into the range 8 to 15, and mode 3 reduces everything below arctic to its
// low three bits: a forest with low bits 3 shows as 0Bh in mode 2 and as 3 in mode 3. Arctic and
// above show as they are.
u8 terrain_type_shown(u8 terrain) {
    const u16 mode = ds_read16(TERRAIN_DISPLAY_MODE);
    const u8 base = base_type(terrain);
    u8 shown;
    if (base_is_forest(base) && mode == 2)
        shown = static_cast<u8>((terrain & 7) | 8);
    else if (base < TERRAIN_ARCTIC && mode == 3)
        shown = terrain & 7;
    else
        shown = base;
    // The result replaces the caller's pushed byte.
    mem_write16(cpu.SS, argument_slot(0), shown);
    return shown;
}

u16 map_terrain_between(i16 x, i16 y, u8 low, u8 high) {
    return terrain_between(x, y, low, high);
}

// Neighbours outside the inner map count as no match, so the centre may lie on the border.
u16 map_count_neighbours_with_terrain_between(i16 x, i16 y, u8 low, u8 high) {
    u16 count = 0;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d)
        count = static_cast<u16>(count + terrain_between(static_cast<i16>(x + map_direction_dx(d)),
                                                         static_cast<i16>(y + map_direction_dy(d)),
                                                         low, high));
    return count;
}

// Looks at the base type only and does not test for an inner tile, so border tiles give their real
// terrain.
u16 map_is_water(i16 x, i16 y) {
    return base_is_water(base_type(map_tile_terrain(x, y))) ? 1 : 0;
}

u16 map_is_forested(i16 x, i16 y) {
    return base_is_forest(base_type(map_tile_terrain(x, y))) ? 1 : 0;
}

// ---- flags ----

u8 map_flags(i16 x, i16 y) {
    return map_tile_flags(x, y);
}

far_pointer map_flags_pointer(i16 x, i16 y) {
    return map_tile_pointer(MAP_LAYER_FLAGS, x, y);
}

u16 map_has_flags(i16 x, i16 y, u8 bits) {
    return has_flags(x, y, bits);
}

// Counts neighbours, not bits: one with two matching flags adds 1.
u16 map_count_neighbours_with_flags(i16 x, i16 y, u8 bits) {
    u16 count = 0;
    for (u16 d = 0; d < MAP_DIRECTION_COUNT; ++d)
        count =
            static_cast<u16>(count + has_flags(static_cast<i16>(x + map_direction_dx(d)),
                                               static_cast<i16>(y + map_direction_dy(d)), bits));
    return count;
}

// Nonzero set turns the given bits on, zero turns them off; the other flags stay as they were.
void map_set_flags(i16 x, i16 y, u8 bits, u16 set) {
    const u8 old = map_tile_flags(x, y);
    map_tile_set_flags(x, y, static_cast<u8>(set ? (old | bits) : (old & ~bits)));
}

// ---- occupation ----

u8 map_occupation(i16 x, i16 y) {
    return map_tile_occupation(x, y);
}

far_pointer map_occupation_pointer(i16 x, i16 y) {
    return map_tile_pointer(MAP_LAYER_OCCUPATION, x, y);
}

u8 map_region(i16 x, i16 y) {
    return map_tile_occupation(x, y) & OCCUPATION_REGION_MASK;
}

u16 map_land_region(i16 x, i16 y) {
    return map_land_region_of(x, y);
}

// Only the low four bits change, so the occupant stays; a region too large for them is cut to fit.
void map_set_region(i16 x, i16 y, u16 region) {
    const u8 old = map_tile_occupation(x, y);
    map_tile_set_occupation(x, y,
                            static_cast<u8>((old & 0xF0) | (region & OCCUPATION_REGION_MASK)));
}

// Nobody is FFh here, not the FFFFh of the word-sized queries. The flags are not consulted, so a
// nation is named even where it has neither unit nor settlement.
u8 map_occupant_nation(i16 x, i16 y) {
    const u8 o = map_tile_occupation(x, y) >> 4;
    return o == OCCUPANT_NOBODY ? 0xFF : o;
}

void map_set_occupant_nation(i16 x, i16 y, i16 nation) {
    // The village query's FFFFh for nobody becomes -1 as a signed word, so 0 or more means a
    // village stands here. If the report returns, the occupant is still written below.
    if (nation <= 3 && static_cast<i16>(call_map_village_nation(x, y)) >= 0) {
        map_needs.debug_warning(MAP_TEXT_ILLEGAL_VILLAGE_ENTRY, nation, x, y);
        // The recovery save goes to a slot that no menu lists (the game used the player's
        // slot 5).
        map_needs.game_save_slot(MAP_RECOVERY_SAVE_SLOT);
        call_error_report(static_cast<u16>(-84), 1, 45, static_cast<u32>(static_cast<i32>(x)),
                          static_cast<u32>(static_cast<i32>(y)));
    }
    const u8 old = map_tile_occupation(x, y);
    // Nation 2 on a byte of F5h gives 25h: the region 5 is kept. Both 15 and -1 store the value
    // for nobody.
    map_tile_set_occupation(x, y, static_cast<u8>(((nation << 4) & 0xF0) | (old & 0x0F)));
}

u16 map_unit_nation(i16 x, i16 y) {
    return unit_nation_at(x, y);
}

u16 map_settlement_nation(i16 x, i16 y) {
    return settlement_nation_at(x, y);
}

u16 map_colony_nation(i16 x, i16 y) {
    return colony_nation_at(x, y);
}

u16 map_village_nation(i16 x, i16 y) {
    return village_nation_at(x, y);
}

u16 map_owner_nation(i16 x, i16 y) {
    return owner_nation_at(x, y);
}

// The inner test has to be made here, as neither bytes_at nor peace_in makes it.
u16 map_nation_at_peace_on_tile(i16 x, i16 y, i16 nation) {
    if (!inner(x, y)) return MAP_NO_NATION;
    return peace_in(bytes_at(x, y), nation);
}

u16 map_nation_adjacent(i16 x, i16 y, i16 nation) {
    return nation_adjacent(x, y, nation);
}

// The occupant's bit is added only for a nation of at most 3. The loop then adds every one of the
// four powers with a unit or colony next to the tile; for a border tile it adds none.
u16 map_seen_by_mask(i16 x, i16 y, i16 nation) {
    u16 mask = 0;
    if (nation <= 3) {
        const u16 o = map_tile_occupation(x, y) >> 4;
        if (o != OCCUPANT_NOBODY) mask = static_cast<u16>(mask | (VISIBILITY_SEEN_BY_FIRST << o));
    }
    for (i16 n = 0; n < 4; ++n)
        if (nation_adjacent(x, y, n))
            mask = static_cast<u16>(mask | (VISIBILITY_SEEN_BY_FIRST << n));
    return mask;
}

// ---- visibility ----

u8 map_visibility(i16 x, i16 y) {
    return map_tile_visibility(x, y);
}

far_pointer map_visibility_pointer(i16 x, i16 y) {
    return map_tile_pointer(MAP_LAYER_VISIBILITY, x, y);
}

// ---- positions and distances ----

u16 map_is_inner_tile(i16 x, i16 y) {
    return inner(x, y) ? 1 : 0;
}

// Class 1 is the tile and its four side neighbours, class 2 the 3 x 3 square, class 3 that square
// and the four tiles two steps straight out, 13 in all. Any other class takes each offset with one
// part below 2: (9, 1) passes, (2, 2) does not.
u16 map_offset_within_radius(i16 dx, i16 dy, i16 radius_class) {
    const u16 a = abs16(dx), b = abs16(dy);
    // The arguments are replaced by their absolute values in place.
    mem_write16(cpu.SS, argument_slot(0), a);
    mem_write16(cpu.SS, argument_slot(1), b);
    const bool near_square = a < 2 && b < 2;
    switch (radius_class) {
    case 1: return a + b < 2 ? 1 : 0;
    case 2: return (near_square || a + b < 2) ? 1 : 0;
    case 3: return (near_square || a + b < 3) ? 1 : 0;
    default: return (a < 2 || b < 2 || a + b < 3) ? 1 : 0;
    }
}

u16 map_distance(i16 dx, i16 dy) {
    return map_distance_of(dx, dy);
}

u16 map_distance_max(i16 dx, i16 dy) {
    const u16 a = abs16(dx), b = abs16(dy);
    const u16 m = a > b ? a : b;
    // The result is left in CX as well as returned.
    cpu.CX = m;
    return m;
}

u16 map_distance_between(i16 x1, i16 y1, i16 x2, i16 y2) {
    return call_map_distance(static_cast<i16>(x2 - x1), static_cast<i16>(y2 - y1));
}

u16 map_distance_max_between(i16 x1, i16 y1, i16 x2, i16 y2) {
    return call_map_distance_max(static_cast<i16>(x2 - x1), static_cast<i16>(y2 - y1));
}

// ---- derived from the seed ----

u16 map_has_rumour(i16 x, i16 y) {
    const u16 seed = map_seed_word();
    // A seed of 0 turns rumours off for the whole map.
    if (seed == 0 || !inner(x, y)) return 0;
    const u16 type = terrain_type_of(map_tile_terrain(x, y));
    if (type == TERRAIN_ARCTIC || type == TERRAIN_OCEAN || type == TERRAIN_SEA_LANE) return 0;
    // Any occupant ends the rumour, which is why map_reveal_tile asks for one before it claims a
    // tile.
    if ((map_tile_occupation(x, y) >> 4) != OCCUPANT_NOBODY) return 0;
    const u16 ux = static_cast<u16>(x), uy = static_cast<u16>(y);
    // Each 4 x 4 block gets a number from 0 to 31, and the tile whose place in the block equals it
    // has the rumour. Places run from 0 to 15, so a block with 16 or more has none. With seed 1,
    // the block at (4, 4) gives 1 + 17 + 19 + 8 = 45, and 45 & 31 = 13 = 4 x 3 + 1, which is tile
    // (7, 5).
    const u16 left = static_cast<u16>((seed + 17 * (ux >> 2) + 19 * (uy >> 2) + 8) & 31);
    return left == static_cast<u16>(4 * (ux & 3) + (uy & 3)) ? 1 : 0;
}

u16 map_special_resource(i16 x, i16 y) {
    const u16 seed = map_seed_word();
    // A village hides the resource; a seed of 0 means there are none at all.
    if (seed == 0 || village_nation_at(x, y) != MAP_NO_NATION) return MAP_NO_NATION;
    const u8 terrain = map_tile_terrain(x, y);
    const u16 kind = terrain & 0x38; // bits 3-5: forest without the raised bit
    const u16 forest = (kind == 0x08 || kind == 0x10) ? 1 : 0;
    const u16 ux = static_cast<u16>(x), uy = static_cast<u16>(y);
    const u16 g = static_cast<u16>(4 * (ux & 3) + (uy & 3));
    // Being forested moves the pattern by one place, and the mask wraps a result below 0 round to
    // 15.
    const u16 v = static_cast<u16>(((ux >> 2) + 3 * (uy >> 2) - forest + seed) & 15);
    // Two places in a block can match, v and v with bits 1 and 3 flipped. With seed 5 and no
    // forest, the block at (4, 4) gives 1 + 3 + 5 = 9: place 9 is tile (6, 5), and 9 ^ 10 = 3 is
    // tile (4, 7).
    if (v != g && (v ^ g) != 10) return MAP_NO_NATION;
    i16 r = terrain_resource_word(terrain_type_at(x, y));
    // A terrain type with no resource of its own yields minerals.
    if (r == 0) r = RESOURCE_MINERALS;
    // Once used up, a silver lode remains as a spent mine, while other resources disappear.
    if (map_tile_flags(x, y) & MAP_FLAG_RESOURCE_GONE)
        return r == RESOURCE_SILVER_LODE ? RESOURCE_SPENT_MINE : MAP_NO_NATION;
    return static_cast<u16>(r);
}
