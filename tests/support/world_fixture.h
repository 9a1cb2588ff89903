// Game state for the tests of the game's modules: a world builder that writes a fresh game into
// the emulated machine (game header, players, nations, tribes, a small map drawn from ASCII art,
// colonies, villages and units with their tile stacks), and a checker of the invariants that
// hold between the tables.
//
// The builder writes only through the record accessors of src/game (unit.h, colony_record.h,
// game_header.h, ...) and leaves every table as the game's own functions would: a unit is put
// first in its stack as unit_put_on_tile does and raises the tile's unit flag, a colony or a
// village raises the settlement flag and becomes the tile's occupant, the counts in the game
// header and the per-power colony counts follow. After building, a test reads and changes
// fields with the same accessors (unit_set_orders(u, ...), colony_set_stock(c, good, ...)).
//
// Map art: one string per row, the whole map including its outer ring, so the art's size is
// the map's size (at most 16384 tiles). Terrain characters:
//   ~ ocean   : sea lane   a arctic
//   t tundra  d desert  p plains  r prairie  g grassland  s savannah  m marsh  w swamp
//   the same letters in capitals: the forest over that land (T boreal ... W rain forest)
//   h hills over plains   ^ mountains over plains
// The other layers are drawn over the terrain with art of the same size:
//   rivers      - minor river, = major river
//   roads       # road, + plowed, * both
//   regions     0-9, a-f: the region number (low nibble of the occupation byte)
//   visibility  0-9, a-f: the nations that have seen the tile (bit n: nation n)
//   occupants   0-9, a, b: the occupant nation; . nobody (15)
// Any other character in the overlay layers leaves the tile as it is (use " " or ".").
//
// The layers live in emulated memory at fixed segments in the program's free memory above the
// data segment, 16 KB each from 7000h (terrain, flags, occupation, visibility), where the game's
// allocator would place them; their far pointers, the map's size and tile count are written to
// the data segment as the map's set-up writes them.
#pragma once

#include "machine.h"
#include "process_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestu_test {

using map_art = std::vector<std::string>;

class world_builder {
  public:
    static constexpr u16 LAYER_SEGMENT = 0x7000;    // terrain layer; the next ones follow
    static constexpr u16 LAYER_PARAGRAPHS = 0x0400; // 16 KB per layer

    // A new game: clears the emulated memory, loads the built-in data segment and writes the
    // header (year 1492, the given human power to move and viewed, no selection, the new-game
    // options), four players (the human one controller 0, the others 1, named "Leader n" and
    // "Country n"), the nation records (no founding father chosen) and the eight tribes (level
    // 0, capitals at 1, 1). The unit type table's holds and room bytes are filled for the
    // carriers and the European land units, as the names tables would.
    void reset(u16 human_nation = 0);
    // The new game's records of reset (header, players, nations, tribes, unit type bytes)
    // written over the memory as it is: for a machine a test has set up otherwise.
    void new_game(u16 human_nation = 0);

    // The map, from its terrain art: size, layers, terrain; every tile unoccupied (occupant 15,
    // region 0), unseen and without flags.
    void map(const map_art &terrain);
    void rivers(const map_art &art);
    void roads(const map_art &art);
    void regions(const map_art &art);
    void visibility(const map_art &art);
    void occupants(const map_art &art);

    // A unit of the type and nation appended to the table and put first in the stack at x, y
    // (unit_create's fields; x = y = nation - 20 puts it in Europe, -1 takes it off the map).
    // Returns its index.
    i16 unit(u8 type, u8 nation, i16 x, i16 y);
    // Opens a new cargo slot in a carrier: slot holds_used gets cargo and amount (at most 100).
    void cargo(i16 unit, u8 cargo, u8 amount);
    // A colony of a European power on an inner land tile, named; coastal when water is next to
    // it; liberty divisor 100, no colonist, no production, no tile worked. Returns its index.
    i16 colony(u8 nation, i16 x, i16 y, const char *name);
    // Adds a colonist with a job (0-18) and a specialty (0-27, 28 none) to the colony.
    void colonist(i16 colony, u8 job, u8 specialty);
    // A village of tribe t (0-7) on an inner land tile; a capital becomes its tribe's capital.
    // Returns its index.
    i16 village(u8 tribe, i16 x, i16 y, u8 population, bool capital = false);
};

// The first broken invariant between the tables, as "<record> <index> <field>: <what>", or an
// empty text when every invariant holds. Checked:
//   counts       unit, colony, village and trade-route counts within their tables; the
//                selected unit is -1 or a live unit
//   units        type 0-23, nation 0-11; x = y off the map, an inner tile on it
//   stacks       each link names a live unit at the same place that links back; each place's
//                units form one list from one first unit, without a cycle; a unit taken off
//                (255) is in no list
//   tile flags   an inner tile's unit flag is set exactly while units stand there, and its
//                occupant is their nation (a native stack may leave it at 15, as on a rumour)
//   cargo        holds used within the type's holds (none for a unit that is no carrier),
//                each amount at most 100
//   colonies     nation 0-3 on an inner tile with the settlement flag, occupant its nation, one
//                colony a tile, population 0-32; each power's colony count byte (DS:9298h + n)
//                equals its colonies
//   villages     tribe nation 4-11 on an inner tile with the settlement flag, occupant its
//                nation, no colony on it
//   settlements  every inner tile with the settlement flag holds a colony or a village
std::string world_check();

// A lean machine with a fresh world: DS = SS = the data segment, a stack at its top, no C poll.
class WorldTest : public ::testing::Test {
  protected:
    static constexpr u16 STACK_TOP = 0xF000;
    void SetUp() override;
    void TearDown() override;
    world_builder world;
    // The poll hook (and what a derived fixture sets) as the test found it.
    kept_values as_found;
};

} // namespace kestu_test
