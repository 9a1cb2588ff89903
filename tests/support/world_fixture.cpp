/*
 * Builds small game worlds directly in the emulated data segment, checks them for contradictions
 * and gives tests a fixture that starts from a fresh one. reset clears memory and loads the
 * built-in data, and map stores the size and sets up the tile layers, so both come before the
 * other drawn layers and before anything is placed on a tile. Records, tile flags, occupants and
 * per-nation counts repeat the same facts, and unit, colony and village write these copies
 * together. world_check reads them back and returns the first contradiction as text, or an empty
 * string.
 */
#include "world_fixture.h"

#include "colony_record.h"
#include "dispatch.h"
#include "exe_load.h"
#include "game_header.h"
#include "map_layers.h"
#include "nation_record.h"
#include "trade_route_record.h"
#include "tribe_record.h"
#include "unit.h"
#include "village_record.h"

#include <cstring>
#include <stdexcept>

namespace kestu_test {

namespace {

// Unit type rows the builder fills (the names tables fill the whole table in a game): holds
// (+7) and the room a unit takes aboard (+8; 99 marks a carrier).
constexpr u16 TYPE_HOLDS = 7;
constexpr u16 TYPE_ROOM = 8;
constexpr u8 TYPE_TREASURE = 10;
constexpr u8 TYPE_PIONEERS = 2;
constexpr u8 TYPE_WAGON_TRAIN = 12;
constexpr u8 TYPE_FIRST_NATIVE = 19;
constexpr u8 TYPE_COLONY_GUNS = 23;
constexpr u8 CARRIER_HOLDS[] = {2, 2, 4, 6, 2, 4, 6}; // types 12-18

u16 type_field(u8 type, u16 offset) {
    return static_cast<u16>(UNIT_TYPE_RECORDS + UNIT_TYPE_RECORD_SIZE * type + offset);
}
u8 type_holds(u8 type) {
    return ds_read8(type_field(type, TYPE_HOLDS));
}

struct terrain_char {
    char c;
    u8 value;
};
// A capital letter stands for the small letter's value plus 8, as with t at 0 and T at 8. The last
// two rows share the base value 2 and differ in the major bit.
constexpr terrain_char TERRAIN_CHARS[] = {
    {'~', TERRAIN_OCEAN},
    {':', TERRAIN_SEA_LANE},
    {'a', TERRAIN_ARCTIC},
    {'t', 0},
    {'d', 1},
    {'p', 2},
    {'r', 3},
    {'g', 4},
    {'s', 5},
    {'m', 6},
    {'w', 7},
    {'T', 8},
    {'D', 9},
    {'P', 10},
    {'R', 11},
    {'G', 12},
    {'S', 13},
    {'M', 14},
    {'W', 15},
    {'h', 2 | TERRAIN_RAISED},
    {'^', 2 | TERRAIN_RAISED | TERRAIN_MAJOR},
};

// Takes small letters only. The drawn layers read -1 as "leave this tile as it is", which lets art
// mark just the tiles it cares about.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The outermost ring of tiles is excluded, so a 3 x 3 map has the single inner tile 1, 1.
bool inner_tile(int x, int y) {
    return x > 0 && y > 0 && x < map_width() - 1 && y < map_height() - 1;
}
bool water_tile(int x, int y) {
    const u8 base = map_tile_terrain(static_cast<i16>(x), static_cast<i16>(y)) & TERRAIN_BASE_MASK;
    return base == TERRAIN_OCEAN || base == TERRAIN_SEA_LANE;
}

// The occupation byte holds two values: the occupant in the high four bits and the region in the
// low four.
u8 occupant(int x, int y) {
    return static_cast<u8>(map_tile_occupation(static_cast<i16>(x), static_cast<i16>(y)) >> 4);
}
// Keeps the region bits: nation 5 written over 23h gives 53h.
void set_occupant(int x, int y, u8 nation) {
    const i16 tx = static_cast<i16>(x), ty = static_cast<i16>(y);
    map_tile_set_occupation(
        tx, ty, static_cast<u8>((map_tile_occupation(tx, ty) & 0x0F) | ((nation & 0x0F) << 4)));
}
void add_flags(int x, int y, u8 bits) {
    const i16 tx = static_cast<i16>(x), ty = static_cast<i16>(y);
    map_tile_set_flags(tx, ty, static_cast<u8>(map_tile_flags(tx, ty) | bits));
}

// Whether the tile holds a rumour (derived from the seed word, as the map module derives it):
// a native unit entering it leaves the occupant unchanged.
bool rumour_tile(int x, int y) {
    const u16 seed = map_seed_word();
    // A seed word of 0 means that no tile holds a rumour.
    if (seed == 0 || !inner_tile(x, y)) return false;
    const u8 t = map_tile_terrain(static_cast<i16>(x), static_cast<i16>(y));
    const u8 base = t & TERRAIN_BASE_MASK;
    if (!(t & TERRAIN_RAISED) && base >= TERRAIN_ARCTIC && base <= TERRAIN_SEA_LANE) return false;
    // An occupied tile no longer counts, so a caller has to ask before it writes an occupant.
    if (occupant(x, y) != OCCUPANT_NOBODY) return false;
    const unsigned ux = static_cast<unsigned>(x), uy = static_cast<unsigned>(y);
    // The left side depends only on the seed's low byte and the 4 x 4 block, and lies in 0-31; the
    // right side numbers the block's tiles 0-15. A block thus has at most one matching tile, and
    // none when the left side is 16 or more. With seed 1 the block at the origin gives 9, which is
    // 4 * 2 + 1, the tile 2, 1.
    return ((seed & 0xFF) + 17 * (ux >> 2) + 19 * (uy >> 2) + 8) % 32 == 4 * (ux % 4) + uy % 4;
}

// Compares with the stored map size, so map must have run. Throwing here keeps the loops of the
// drawn layers, which index the art without a check, inside its rows.
void check_art(const map_art &art, const char *layer) {
    if (static_cast<int>(art.size()) != map_height())
        throw std::invalid_argument(std::string(layer) + " art has " + std::to_string(art.size()) +
                                    " rows, the map " + std::to_string(map_height()));
    for (std::size_t y = 0; y < art.size(); ++y)
        if (static_cast<int>(art[y].size()) != map_width())
            throw std::invalid_argument(std::string(layer) + " art row " + std::to_string(y) +
                                        " is not " + std::to_string(map_width()) + " wide");
}

// The first unit of the stack at x, y (the unit whose previous link is -1), or -1.
i16 stack_first(u8 x, u8 y) {
    const i16 count = game_header_unit_count();
    for (i16 u = 0; u < count; ++u)
        if (unit_x(static_cast<u16>(u)) == x && unit_y(static_cast<u16>(u)) == y &&
            unit_previous(static_cast<u16>(u)) == -1)
            return u;
    return -1;
}

} // namespace

// All of DOS memory is zeroed before the built-in data is loaded over it, so no record or layer
// from an earlier world remains. The reverse order would wipe the loaded data. new_game comes last
// because it changes fields on top of both.
void world_builder::reset(u16 human_nation) {
    std::memset(dos_memory, 0, DOS_MEMORY_SIZE);
    if (exe_load_builtin_data() != 0) throw std::runtime_error("built-in data segment damaged");
    new_game(human_nation);
}

// Writes only the fields named here. The unit, colony and village counts are not among them, so
// calling this by itself does not empty a world; reset does that by clearing memory.
void world_builder::new_game(u16 human_nation) {
    game_header_set_game_options(0xC6);
    game_header_set_sound_and_advice_flags(0x0E);
    game_header_set_year(1492);
    game_header_set_selected_unit(-1);
    game_header_set_current_nation(static_cast<i16>(human_nation));
    game_header_set_viewing_nation(static_cast<i16>(human_nation));
    game_header_set_human_nation(static_cast<i16>(human_nation));
    game_header_set_view_override(-1);
    game_header_set_king_value(1);
    for (u16 i = 0; i < GAME_HEADER_RESERVED_BYTES_COUNT; ++i)
        game_header_set_reserved_bytes(i, 0xFF);
    game_header_set_game_running(1);
    for (u16 n = 0; n < 4; ++n) game_header_set_war_declared_turn(n, -1);
    game_header_set_tory_nation(-1);
    game_header_set_intervention_nation(-1);
    game_header_set_reserved_word(-1);

    for (u16 n = 0; n < PLAYER_RECORD_COUNT; ++n) {
        player_set_leader_name(n, ("Leader " + std::to_string(n)).c_str());
        player_set_country_name(n, ("Country " + std::to_string(n)).c_str());
        // A human_nation outside the player records leaves each of them to the computer.
        player_set_controller(n, n == human_nation ? PLAYER_HUMAN : PLAYER_COMPUTER);
        nation_set_father_being_chosen(n, -1);
    }
    // A starting position only: village overwrites it for a tribe when it makes a capital.
    for (u16 t = 0; t < TRIBE_COUNT; ++t) {
        tribe_set_capital_x(t, 1);
        tribe_set_capital_y(t, 1);
    }
    // Rows from TYPE_FIRST_NATIVE up are not written here. unit, cargo and check_units read the
    // holds back from this table, so they depend on it being filled first.
    for (u8 type = 0; type < TYPE_FIRST_NATIVE; ++type) {
        const bool carrier = type >= TYPE_WAGON_TRAIN;
        // The carrier table starts at type 12, so type 15 takes entry 3, which is 6 holds.
        ds_write8(type_field(type, TYPE_HOLDS),
                  carrier ? CARRIER_HOLDS[type - TYPE_WAGON_TRAIN] : 0);
        ds_write8(type_field(type, TYPE_ROOM), carrier ? 99 : type == TYPE_TREASURE ? 6 : 1);
    }
}

void world_builder::map(const map_art &terrain) {
    const std::size_t height = terrain.size();
    const std::size_t width = height ? terrain[0].size() : 0;
    // A layer has LAYER_PARAGRAPHS paragraphs of 16 bytes and the next one begins right behind it,
    // so a larger map would write into its neighbour. 128 x 128 is exactly 16384 and still fits.
    // Below 3 in either direction there would be no inner tile.
    if (width < 3 || height < 3 || width * height > 16u * LAYER_PARAGRAPHS)
        throw std::invalid_argument("map art must be at least 3 x 3 and at most 16384 tiles");
    map_set_width(static_cast<i16>(width));
    map_set_height(static_cast<i16>(height));
    map_set_tile_count(static_cast<u32>(width * height));
    map_set_layer_bytes(static_cast<u32>(width * height));
    for (u16 layer = 0; layer < MAP_LAYER_COUNT; ++layer) {
        const u16 seg = static_cast<u16>(LAYER_SEGMENT + LAYER_PARAGRAPHS * layer);
        map_set_layer_pointer(layer, far_make(seg, 0));
        // Zero in the occupant bits would mean nation 0, so the occupation layer starts with
        // OCCUPANT_NOBODY there and region 0 below it.
        mem_fill(seg, 0, layer == MAP_LAYER_OCCUPATION ? OCCUPANT_NOBODY << 4 : 0,
                 static_cast<u32>(width * height));
    }
    // The width came from the first row, so this finds rows of another length. It has to follow
    // the stored size, which it compares with; after a throw the new size stays, with blank
    // layers.
    check_art(terrain, "terrain");
    for (std::size_t y = 0; y < height; ++y)
        for (std::size_t x = 0; x < width; ++x) {
            const char c = terrain[y][x];
            // An int, so that -1 stays distinct from the terrain values, of which 0 is one.
            // Terrain art has to name each tile: an unknown character throws here, while the other
            // drawn layers pass over it.
            int value = -1;
            for (const terrain_char &tc : TERRAIN_CHARS)
                if (tc.c == c) value = tc.value;
            if (value < 0)
                throw std::invalid_argument(std::string("terrain art: unknown character '") + c +
                                            "' at " + std::to_string(x) + ", " + std::to_string(y));
            map_tile_set_terrain(static_cast<i16>(x), static_cast<i16>(y), static_cast<u8>(value));
        }
}

void world_builder::rivers(const map_art &art) {
    check_art(art, "rivers");
    for (int y = 0; y < map_height(); ++y)
        for (int x = 0; x < map_width(); ++x) {
            const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Other characters leave the tile alone, so a second drawing can add rivers but not
            // take them away.
            if (c != '-' && c != '=') continue;
            const i16 tx = static_cast<i16>(x), ty = static_cast<i16>(y);
            u8 t = static_cast<u8>(map_tile_terrain(tx, ty) | TERRAIN_RIVER);
            // Bit 7 means "major" for a river only on flat land (with bit 5 it means mountains).
            if (c == '=' && !(t & TERRAIN_RAISED)) t |= TERRAIN_MAJOR;
            map_tile_set_terrain(tx, ty, t);
        }
}

void world_builder::roads(const map_art &art) {
    check_art(art, "roads");
    for (int y = 0; y < map_height(); ++y)
        for (int x = 0; x < map_width(); ++x) {
            const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // The star is in both tests and gives the tile a road and plowing at once. Flags are
            // only added, so those set by units and settlements stay.
            if (c == '#' || c == '*') add_flags(x, y, MAP_FLAG_ROAD);
            if (c == '+' || c == '*') add_flags(x, y, MAP_FLAG_PLOWED);
        }
}

void world_builder::regions(const map_art &art) {
    check_art(art, "regions");
    for (int y = 0; y < map_height(); ++y)
        for (int x = 0; x < map_width(); ++x) {
            const int r = hex_digit(art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            if (r < 0) continue;
            const i16 tx = static_cast<i16>(x), ty = static_cast<i16>(y);
            // Only the low four bits change. Regions can therefore be drawn before or after units
            // and settlements without disturbing the occupants.
            map_tile_set_occupation(tx, ty,
                                    static_cast<u8>((map_tile_occupation(tx, ty) & 0xF0) | r));
        }
}

void world_builder::visibility(const map_art &art) {
    check_art(art, "visibility");
    for (int y = 0; y < map_height(); ++y)
        for (int x = 0; x < map_width(); ++x) {
            const int seen =
                hex_digit(art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]);
            if (seen < 0) continue;
            const i16 tx = static_cast<i16>(x), ty = static_cast<i16>(y);
            // One hex digit sets the four high bits and the low four are kept: 'a' over 03h gives
            // A3h. A '0' clears the high bits, whereas a character that is no digit changes
            // nothing.
            map_tile_set_visibility(
                tx, ty, static_cast<u8>((map_tile_visibility(tx, ty) & 0x0F) | (seen << 4)));
        }
}

void world_builder::occupants(const map_art &art) {
    check_art(art, "occupants");
    for (int y = 0; y < map_height(); ++y)
        for (int x = 0; x < map_width(); ++x) {
            const char c = art[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Here a dot is an order to clear the occupant, not a tile to skip. The digits 0 to b
            // name nations. Drawn after units or settlements, this replaces the occupants they
            // wrote, and a differing value then shows up in world_check.
            const int n = c == '.' ? OCCUPANT_NOBODY : hex_digit(c);
            if (n < 0 || (n > 11 && n != OCCUPANT_NOBODY)) continue;
            set_occupant(x, y, static_cast<u8>(n));
        }
}

// Appends a record and returns its index, which is the old unit count. The arguments are checked
// before the count goes up, so a throw leaves the table as it was. The position may lie off the
// map; UNIT_OFF_MAP keeps the unit out of any stack.
i16 world_builder::unit(u8 type, u8 nation, i16 x, i16 y) {
    const i16 u = game_header_unit_count();
    if (u >= static_cast<i16>(UNIT_MAX)) throw std::length_error("the unit table is full");
    if (type > TYPE_COLONY_GUNS || nation > 11) throw std::invalid_argument("unit type or nation");
    game_header_set_unit_count(static_cast<i16>(u + 1));
    const u16 w = static_cast<u16>(u);
    // The slot may hold old bytes, and the fields not set below are meant to start at zero.
    for (u16 i = 0; i < UNIT_RECORD_SIZE; ++i) ds_write8(unit_field(w, i), 0);
    unit_set_type(w, type);
    unit_set_nation_seen_by(w, nation);
    unit_set_plan_letter(w, 'X');
    unit_set_plan_counter(w, 255);
    if (nation >= TRIBE_FIRST_NATION) unit_set_turn_made(w, game_header_turn());
    unit_set_home(w, 255);
    if (nation < NATION_COUNT) {
        unit_set_target_x(w, nation_arrival_x(nation));
        unit_set_target_y(w, nation_arrival_y(nation));
        // The per-nation count is kept for European powers only; natives go without one here.
        ds_write8(static_cast<u16>(UNIT_NATION_COUNTS + nation),
                  static_cast<u8>(ds_read8(static_cast<u16>(UNIT_NATION_COUNTS + nation)) + 1));
    }
    const u8 bx = static_cast<u8>(x), by = static_cast<u8>(y);
    const i16 colonies = game_header_colony_count();
    // Home becomes the index of a colony on this tile and otherwise stays 255. colony does the
    // same from its side for European units already there, so either order of building gives them
    // the same home.
    for (i16 c = 0; c < colonies; ++c)
        if (colony_x(static_cast<u16>(c)) == bx && colony_y(static_cast<u16>(c)) == by)
            unit_set_home(w, static_cast<u8>(c));
    if (type_holds(type) == 0)
        unit_set_specialty(w, (type == 7 || type == 9) ? 21 : UNIT_SPECIALTY_NONE);
    if (type == TYPE_PIONEERS) unit_set_tools(w, 100);

    // Put it first in the stack at x, y, as unit_put_on_tile does; the first unit there is
    // looked up before the unit's own position is written.
    const i16 first = bx == UNIT_OFF_MAP ? -1 : stack_first(bx, by);
    unit_set_x(w, bx);
    unit_set_y(w, by);
    unit_set_previous(w, -1);
    unit_set_next(w, -1);
    // The links are already -1 by now, and there is no tile to mark.
    if (bx == UNIT_OFF_MAP) return u;
    unit_set_next(w, first);
    // Joining an existing stack changes only the links: the old first unit now points back to this
    // one, and the tile was marked when the stack began. A stack at a position that is no inner
    // tile has neither flag nor occupant to write.
    if (first >= 0) {
        unit_set_previous(static_cast<u16>(first), u);
    } else if (inner_tile(x, y)) {
        // Asked before set_occupant, since rumour_tile answers false once the tile has an
        // occupant. European units replace the occupant in either case.
        const bool keep_rumour = nation >= TRIBE_FIRST_NATION && rumour_tile(x, y);
        add_flags(x, y, MAP_FLAG_UNITS);
        if (!keep_rumour) set_occupant(x, y, nation);
    }
    return u;
}

// Holds fill in order, and the number in use is also the index of the next free one. With two
// holds the calls write slots 0 and 1 and a third throws. A type without holds throws on the first
// call.
void world_builder::cargo(i16 unit, u8 cargo, u8 amount) {
    const u16 w = static_cast<u16>(unit);
    const u8 used = unit_holds_used(w);
    if (used >= type_holds(unit_type(w)) || amount > UNIT_HOLD_FULL || cargo > 15)
        throw std::invalid_argument("cargo does not fit unit " + std::to_string(unit));
    unit_set_hold_cargo(w, used, cargo);
    unit_set_hold_amount(w, used, amount);
    unit_set_holds_used(w, static_cast<u8>(used + 1));
}

// Appends a colony and returns its index. Nation and tile are checked before the count is raised.
// The inner-tile rule also matters to the coast search below, which reads all eight neighbours and
// so needs them to lie on the map.
i16 world_builder::colony(u8 nation, i16 x, i16 y, const char *name) {
    const i16 c = game_header_colony_count();
    if (c >= static_cast<i16>(COLONY_MAX)) throw std::length_error("the colony table is full");
    if (nation >= NATION_COUNT || !inner_tile(x, y) || water_tile(x, y))
        throw std::invalid_argument(std::string("colony ") + name + ": not a power on inner land");
    game_header_set_colony_count(static_cast<i16>(c + 1));
    const u16 w = static_cast<u16>(c);
    for (u16 i = 0; i < COLONY_RECORD_SIZE; ++i) ds_write8(colony_field(w, i), 0);
    colony_set_x(w, static_cast<u8>(x));
    colony_set_y(w, static_cast<u8>(y));
    colony_set_name(w, name);
    colony_set_nation(w, nation);
    for (u16 k = 0; k < COLONY_TILE_WORKERS; ++k) colony_set_tile_worker(w, k, 0xFF);
    colony_set_wanted_cargo(w, 0xFF);
    colony_set_production_code(w, 0xFF);
    // The base of an empty colony; colonist adds to it, so three colonists bring it to 400.
    colony_set_liberty_divisor(w, 100);
    bool coastal = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && water_tile(x + dx, y + dy)) coastal = true;
    if (coastal) colony_set_request_flags(w, COLONY_COASTAL);
    // check_settlements recounts the colonies and compares with this byte, so it must rise with
    // each new record.
    ds_write8(static_cast<u16>(NATION_COLONY_COUNTS + nation),
              static_cast<u8>(ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + nation)) + 1));
    add_flags(x, y, MAP_FLAG_SETTLEMENT | MAP_FLAG_COLONY_LAND);
    set_occupant(x, y, nation);
    // Units already standing there now belong to this colony.
    const i16 units = game_header_unit_count();
    // Native units on the tile are passed over.
    for (i16 u = 0; u < units; ++u)
        if (unit_x(static_cast<u16>(u)) == x && unit_y(static_cast<u16>(u)) == y &&
            unit_nation(static_cast<u16>(u)) < NATION_COUNT)
            unit_set_home(static_cast<u16>(u), static_cast<u8>(c));
    return c;
}

// The old population is the new colonist's index: at population 2 the entry 2 is filled and the
// population becomes 3. The job is only recorded; the colony's tile workers are not changed,
// whatever the job is.
void world_builder::colonist(i16 colony, u8 job, u8 specialty) {
    const u16 w = static_cast<u16>(colony);
    const i8 pop = colony_population(w);
    if (pop >= static_cast<i8>(COLONY_COLONISTS_MAX) || job > 18)
        throw std::invalid_argument("colonist for colony " + std::to_string(colony));
    colony_set_colonist_job(w, static_cast<u16>(pop), job);
    colony_set_colonist_specialty(w, static_cast<u16>(pop), specialty);
    colony_set_colonist_experience(w, static_cast<u16>(pop), 0);
    colony_set_population(w, static_cast<i8>(pop + 1));
    // Each colonist who joins raises the liberty divisor by 100.
    colony_set_liberty_divisor(w, colony_liberty_divisor(w) + 100);
}

// Appends a village and returns its index. tribe counts from 0 here, while the record and the
// tile's occupant hold the nation number, which is TRIBE_FIRST_NATION higher.
i16 world_builder::village(u8 tribe, i16 x, i16 y, u8 population, bool capital) {
    const i16 v = game_header_village_count();
    if (v >= static_cast<i16>(VILLAGE_MAX)) throw std::length_error("the village table is full");
    if (tribe >= TRIBE_COUNT || !inner_tile(x, y) || water_tile(x, y))
        throw std::invalid_argument("village: not a tribe on inner land");
    game_header_set_village_count(static_cast<i16>(v + 1));
    const u16 w = static_cast<u16>(v);
    const u8 nation = static_cast<u8>(TRIBE_FIRST_NATION + tribe);
    for (u16 i = 0; i < VILLAGE_RECORD_SIZE; ++i) ds_write8(village_field(w, i), 0);
    village_set_x(w, static_cast<u8>(x));
    village_set_y(w, static_cast<u8>(y));
    village_set_nation(w, nation);
    village_set_population(w, population);
    village_set_mission(w, VILLAGE_NO_MISSION);
    village_set_failed_good(w, 255);
    village_set_last_sold(w, 255);
    village_set_last_bought(w, 255);
    // A second capital for the same tribe moves the tribe's coordinates, but the earlier village
    // keeps its capital flag.
    if (capital) {
        village_set_flags(w, VILLAGE_CAPITAL);
        tribe_set_capital_x(tribe, static_cast<u8>(x));
        tribe_set_capital_y(tribe, static_cast<u8>(y));
    }
    const u16 counted = static_cast<u16>(TRIBE_VILLAGE_COUNTS + tribe);
    ds_write8(counted, static_cast<u8>(ds_read8(counted) + 1));
    add_flags(x, y, MAP_FLAG_SETTLEMENT);
    set_occupant(x, y, nation);
    return v;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Starts a message with the record, its index and the field, as in "unit 3 next: ".
std::string where(const char *record, int index, const char *field) {
    return std::string(record) + " " + std::to_string(index) + " " + field + ": ";
}

// The later checks use these counts as loop limits and array sizes, so a bad count has to be
// caught before they run. A selected unit of -1 means none and is accepted.
std::string check_counts() {
    const i16 units = game_header_unit_count();
    if (units < 0 || units > static_cast<i16>(UNIT_MAX))
        return "game_header unit_count: " + std::to_string(units) + " outside 0-300";
    const i16 colonies = game_header_colony_count();
    if (colonies < 0 || colonies > static_cast<i16>(COLONY_MAX))
        return "game_header colony_count: " + std::to_string(colonies) + " outside 0-48";
    const i16 villages = game_header_village_count();
    if (villages < 0 || villages > static_cast<i16>(VILLAGE_MAX))
        return "game_header village_count: " + std::to_string(villages) + " outside 0-84";
    const i16 routes = game_header_trade_route_count();
    if (routes < 0 || routes > static_cast<i16>(TRADE_ROUTE_MAX))
        return "game_header trade_route_count: " + std::to_string(routes) + " outside 0-12";
    const i16 selected = game_header_selected_unit();
    if (selected < -1 || selected >= units)
        return "game_header selected_unit: " + std::to_string(selected) + " is no live unit";
    return "";
}

std::string check_units() {
    const i16 count = game_header_unit_count();
    for (i16 u = 0; u < count; ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_type(w) > TYPE_COLONY_GUNS)
            return where("unit", u, "type") + std::to_string(unit_type(w)) + " is no unit type";
        if (unit_nation(w) > 11)
            return where("unit", u, "nation_seen_by") + "nation " + std::to_string(unit_nation(w)) +
                   " is no nation";
        const u8 x = unit_x(w), y = unit_y(w);
        // From UNIT_FIRST_OFF_MAP_X up, x does not name a map column, and y has to repeat it.
        // Smaller values must name an inner tile.
        if (x >= UNIT_FIRST_OFF_MAP_X && y != x)
            return where("unit", u, "y") + std::to_string(y) + " differs from x " +
                   std::to_string(x) + " off the map";
        if (x < UNIT_FIRST_OFF_MAP_X && !inner_tile(x, y))
            return where("unit", u, "x") + std::to_string(x) + ", " + std::to_string(y) +
                   " is not an inner tile";
        // The number of holds in use is checked against the type before the loop takes it as a
        // limit for the slots.
        const u8 holds = type_holds(unit_type(w));
        if (unit_holds_used(w) > holds)
            return where("unit", u, "holds_used") + std::to_string(unit_holds_used(w)) +
                   " above the type's " + std::to_string(holds) + " holds";
        for (u16 s = 0; s < unit_holds_used(w); ++s)
            if (unit_hold_amount(w, s) > UNIT_HOLD_FULL)
                return where("unit", u, "cargo amounts") + "slot " + std::to_string(s) + " holds " +
                       std::to_string(unit_hold_amount(w, s));
    }
    return "";
}

// Works in passes, each resting on the one before: first the links of each unit, then a walk from
// each first unit, then units no walk reached, and last a second list at the same place.
std::string check_stacks() {
    const i16 count = game_header_unit_count();
    auto live = [&](i16 v) { return v >= 0 && v < count; };
    for (i16 u = 0; u < count; ++u) {
        const u16 w = static_cast<u16>(u);
        const u8 x = unit_x(w), y = unit_y(w);
        if (x == UNIT_OFF_MAP) continue; // taken off: links stale, in no list
        const i16 links[2] = {unit_previous(w), unit_next(w)};
        const char *names[2] = {"previous", "next"};
        for (int k = 0; k < 2; ++k) {
            const i16 v = links[k];
            if (v == -1) continue;
            if (!live(v))
                return where("unit", u, names[k]) + std::to_string(v) + " is no live unit";
            const u16 vw = static_cast<u16>(v);
            if (unit_x(vw) != x || unit_y(vw) != y)
                return where("unit", u, names[k]) + "unit " + std::to_string(v) +
                       " stands elsewhere (" + std::to_string(unit_x(vw)) + ", " +
                       std::to_string(unit_y(vw)) + ")";
            // Links must agree in both directions: the unit named as previous has to name this one
            // as next, and the other way round.
            const i16 back = k == 0 ? unit_next(vw) : unit_previous(vw);
            if (back != u)
                return where("unit", u, names[k]) + "unit " + std::to_string(v) + " links " +
                       (k == 0 ? "next" : "previous") + " to " + std::to_string(back);
        }
    }
    // Each place: one list from one first unit holds every unit standing there.
    std::vector<bool> seen(static_cast<std::size_t>(count), false);
    for (i16 u = 0; u < count; ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_x(w) == UNIT_OFF_MAP || unit_previous(w) != -1) continue;
        int steps = 0;
        // The first pass has shown that each link is -1 or a live index, so the walk can index
        // seen without a range check.
        for (i16 v = u; v != -1; v = unit_next(static_cast<u16>(v))) {
            if (seen[static_cast<std::size_t>(v)] || ++steps > count)
                return where("unit", v, "next") + "the stack of unit " + std::to_string(u) +
                       " runs in a cycle";
            seen[static_cast<std::size_t>(v)] = true;
        }
    }
    // Catches rings without a first unit. If units 1 and 2 name each other as both previous and
    // next, the link pass accepts them, but no walk starts there.
    for (i16 u = 0; u < count; ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_x(w) == UNIT_OFF_MAP || seen[static_cast<std::size_t>(u)]) continue;
        return where("unit", u, "previous") + "no first unit of its stack at (" +
               std::to_string(unit_x(w)) + ", " + std::to_string(unit_y(w)) + ") reaches it";
    }
    // Two separate lists on one tile pass everything above, since each is sound in itself.
    // Starting v after u compares each pair once.
    for (i16 u = 0; u < count; ++u) {
        const u16 w = static_cast<u16>(u);
        if (unit_x(w) == UNIT_OFF_MAP || unit_previous(w) != -1) continue;
        for (i16 v = static_cast<i16>(u + 1); v < count; ++v)
            if (unit_x(static_cast<u16>(v)) == unit_x(w) &&
                unit_y(static_cast<u16>(v)) == unit_y(w) &&
                unit_previous(static_cast<u16>(v)) == -1)
                return where("unit", v, "previous") + "a second stack at (" +
                       std::to_string(unit_x(w)) + ", " + std::to_string(unit_y(w)) +
                       "), besides the stack of unit " + std::to_string(u);
    }
    return "";
}

std::string check_tiles() {
    const i16 count = game_header_unit_count();
    // The border ring is left out because unit sets neither flag nor occupant there.
    for (int y = 1; y < map_height() - 1; ++y)
        for (int x = 1; x < map_width() - 1; ++x) {
            i16 first = -1;
            for (i16 u = 0; u < count && first < 0; ++u)
                if (unit_x(static_cast<u16>(u)) == x && unit_y(static_cast<u16>(u)) == y &&
                    unit_previous(static_cast<u16>(u)) == -1)
                    first = u;
            const bool flag =
                map_tile_flags(static_cast<i16>(x), static_cast<i16>(y)) & MAP_FLAG_UNITS;
            const std::string tile = "map (" + std::to_string(x) + ", " + std::to_string(y) + ") ";
            // Holds in both directions: a flag without a stack is as much a fault as a stack
            // without a flag.
            if (flag != (first >= 0))
                return tile + "flags: the unit flag is " + (flag ? "set" : "clear") + " but " +
                       (first >= 0 ? "unit " + std::to_string(first) + " stands there"
                                   : std::string("no unit stands there"));
            if (first < 0) continue;
            const u8 nation = unit_nation(static_cast<u16>(first));
            const u8 occ = occupant(x, y);
            // Only the first unit's nation is compared with the occupant.
            if (occ == nation) continue;
            // unit leaves a rumour tile's occupant at nobody when a native enters, so this pair is
            // accepted for natives; for a European unit it is a fault.
            if (occ == OCCUPANT_NOBODY && nation >= TRIBE_FIRST_NATION) continue;
            return tile + "occupation: occupant " + std::to_string(occ) + " but unit " +
                   std::to_string(first) + " of nation " + std::to_string(nation) + " stands there";
        }
    return "";
}

// Compares the settlement records with their tiles and the colony counts, then goes over the map
// the other way, from the flags back to the records.
std::string check_settlements() {
    const i16 colonies = game_header_colony_count();
    int per_nation[NATION_COUNT] = {};
    for (i16 c = 0; c < colonies; ++c) {
        const u16 w = static_cast<u16>(c);
        const u8 x = colony_x(w), y = colony_y(w), n = colony_nation(w);
        // Has to come before the tally, which uses the nation as an array index.
        if (n >= NATION_COUNT)
            return where("colony", c, "nation") + std::to_string(n) + " is no European power";
        ++per_nation[n];
        if (!inner_tile(x, y))
            return where("colony", c, "x") + std::to_string(x) + ", " + std::to_string(y) +
                   " is not an inner tile";
        if (!(map_tile_flags(x, y) & MAP_FLAG_SETTLEMENT))
            return where("colony", c, "x") + "its tile lacks the settlement flag";
        if (occupant(x, y) != n)
            return where("colony", c, "nation") + "its tile's occupant is " +
                   std::to_string(occupant(x, y));
        if (colony_population(w) < 0 || colony_population(w) > 32)
            return where("colony", c, "population") + std::to_string(colony_population(w));
        // Looks only at earlier colonies, so each pair is compared once and the message names the
        // later one.
        for (i16 d = 0; d < c; ++d)
            if (colony_x(static_cast<u16>(d)) == x && colony_y(static_cast<u16>(d)) == y)
                return where("colony", c, "x") + "colony " + std::to_string(d) +
                       " stands on the same tile";
    }
    for (u16 n = 0; n < NATION_COUNT; ++n) {
        const u8 counted = ds_read8(static_cast<u16>(NATION_COLONY_COUNTS + n));
        if (counted != per_nation[n])
            return "nation " + std::to_string(n) +
                   " colony count (DS:9298h + n): " + std::to_string(counted) + " but " +
                   std::to_string(per_nation[n]) + " colonies";
    }
    const i16 villages = game_header_village_count();
    for (i16 v = 0; v < villages; ++v) {
        const u16 w = static_cast<u16>(v);
        const u8 x = village_x(w), y = village_y(w), n = village_nation(w);
        if (n < TRIBE_FIRST_NATION || n > 11)
            return where("village", v, "nation") + std::to_string(n) + " is no tribe";
        if (!inner_tile(x, y))
            return where("village", v, "x") + std::to_string(x) + ", " + std::to_string(y) +
                   " is not an inner tile";
        if (!(map_tile_flags(x, y) & MAP_FLAG_SETTLEMENT))
            return where("village", v, "x") + "its tile lacks the settlement flag";
        if (occupant(x, y) != n)
            return where("village", v, "nation") + "its tile's occupant is " +
                   std::to_string(occupant(x, y));
        for (i16 c = 0; c < colonies; ++c)
            if (colony_x(static_cast<u16>(c)) == x && colony_y(static_cast<u16>(c)) == y)
                return where("village", v, "x") + "colony " + std::to_string(c) +
                       " stands on the same tile";
    }
    // The loops above show that each settlement has its flag; this one shows that each flag on an
    // inner tile has a settlement, which finds flags left behind when a record goes away.
    for (int y = 1; y < map_height() - 1; ++y)
        for (int x = 1; x < map_width() - 1; ++x) {
            if (!(map_tile_flags(static_cast<i16>(x), static_cast<i16>(y)) & MAP_FLAG_SETTLEMENT))
                continue;
            bool found = false;
            for (i16 c = 0; c < colonies && !found; ++c)
                found = colony_x(static_cast<u16>(c)) == x && colony_y(static_cast<u16>(c)) == y;
            for (i16 v = 0; v < villages && !found; ++v)
                found = village_x(static_cast<u16>(v)) == x && village_y(static_cast<u16>(v)) == y;
            if (!found)
                return "map (" + std::to_string(x) + ", " + std::to_string(y) +
                       ") flags: the settlement flag is set but no colony or village stands there";
        }
    return "";
}

} // namespace

std::string world_check() {
    // The order matters: counts come first because the others loop up to them. The search ends at
    // the first fault, so one message may hide others behind it.
    for (auto check : {check_counts, check_units, check_stacks, check_tiles, check_settlements}) {
        const std::string fault = check();
        if (!fault.empty()) return fault;
    }
    return "";
}

void WorldTest::SetUp() {
    world.reset();
    // An empty poll hook stands in for the duration of the test, until TearDown restores what was
    // there.
    as_found.set(glue_poll_hook, [] {});
    // The registers are reset before the segments and the stack pointer are set, or the reset
    // would undo them. DS and SS both name the data segment, so near pointers to data and to the
    // stack share it.
    cpu_reset_registers();
    cpu.DS = DATA_SEGMENT;
    cpu.SS = DATA_SEGMENT;
    cpu.SP = STACK_TOP;
    cpu.irq_countdown = 1 << 30;
}

void WorldTest::TearDown() {
    as_found.restore();
}

} // namespace kestu_test
