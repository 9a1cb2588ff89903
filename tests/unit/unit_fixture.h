// The fixture of the units' tests: a fresh world (world_fixture.h) with the unit type table's
// moves, attack and price bytes of the names tables, and the units' calls into modules built
// elsewhere and not built yet (the table unit_needs; the world map's accessors are the real
// ones) answered by stand-ins that log what they were asked and answer from fields a test sets.
#pragma once

#include "world_fixture.h"

#include "unit_needs.h"

#include <functional>
#include <string>
#include <vector>

namespace kestu_test {

// The units of the unit's stack from its first, in order.
std::vector<i16> stack_of(i16 unit);

class UnitTest : public WorldTest {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // A map of the given art.
    void small_map(const map_art &art);
    // The world builder, for the stand-ins.
    world_builder &builder() { return world; }
    // The unit types' rows as the names tables fill them (after a world.reset()).
    void fill_types();
    // Every stand-in call, "name a,b,c", in order.
    std::vector<std::string> log;
    // Calls logged whose text starts with the prefix.
    std::vector<std::string> logged(const std::string &prefix) const;

    // Answers of the stand-ins.
    std::vector<std::pair<int, int>> fathers;   // (nation, father) held
    std::vector<std::pair<int, int>> relations; // (nation, other) -> bits below
    std::vector<u8> relation_bits;              // parallel to relations
    std::vector<i16> show_answers;              // the message boxes' answers, in order
    i16 nearest_village = -1;                   // village_find_nearest's answer
    u16 enter_village_result = 0;
    u16 tribe_alarm_value = 50;
    i32 gold_added = 0;

    // Answers of the stand-ins of pioneer work, founding and the moves.
    i32 gold = 0;                // nation_gold's answer
    i16 land_price = 0;          // village_land_price's answer
    i16 settlement_class = 3;    // tribe_settlement_class's answer
    bool refuse_colony = false;  // colony_create refuses
    std::string typed;           // the text a text input leaves at DS:9820h
    std::vector<u16> directions; // unit_goto_direction's answers, in order (8 when none left)
    bool colony_file_missing = false;

    // The relation bits of nation toward other.
    void set_relation(int nation, int other, u8 bits);
};

} // namespace kestu_test
