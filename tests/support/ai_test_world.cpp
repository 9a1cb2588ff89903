/*
 * Writes unit rule bytes into the game's data and builds two small maps through the caller's
 * world_builder. Both worlds reset the fixture first, then draw the terrain and, in a second
 * drawing of the same size, the region number of each tile. The coast world goes on to write the
 * rule bytes and set controllers; the island world ends after its regions, so a test that needs
 * unit types there calls ai_write_unit_types itself.
 */
#include "ai_test_world.h"

#include "game_header.h"
#include "names.h"
#include "nation_record.h"
#include "unit.h"

namespace kestu_test {

namespace {

// TYPES fills these fields by position, so their order must match its rows. In uses, 0x1C sets
// bits 2, 3 and 4: soldiers serve goal kinds 2 to 4.
struct type_bytes {
    u8 type, defence, attack, moves, uses;
};
constexpr type_bytes TYPES[] = {
    {UNIT_COLONISTS, 1, 0, 3, 0x40},    {UNIT_SOLDIERS, 2, 2, 3, 0x1C},
    {UNIT_PIONEERS, 1, 0, 3, 0x40},     {UNIT_MISSIONARIES, 1, 0, 3, 0x00},
    {UNIT_DRAGOONS, 3, 3, 12, 0x1C},    {UNIT_SCOUTS, 1, 0, 12, 0x60},
    {UNIT_TREASURE, 0, 0, 3, 0x00},     {UNIT_ARTILLERY, 5, 7, 3, 0x18},
    {UNIT_WAGON_TRAIN, 1, 0, 6, 0x00},  {UNIT_CARAVEL, 2, 0, 12, 0x02},
    {UNIT_MERCHANTMAN, 6, 0, 15, 0x02}, {UNIT_GALLEON, 10, 0, 18, 0x02},
    {UNIT_PRIVATEER, 8, 8, 24, 0x01},   {UNIT_FRIGATE, 16, 16, 18, 0x83},
    {UNIT_BRAVES, 1, 1, 3, 0x00},
};

} // namespace

void ai_write_unit_types() {
    // Only these four bytes of each listed type are written; other fields and unlisted types keep
    // what they held.
    for (const auto &t : TYPES) {
        const u16 at = unit_type_record_at(t.type);
        ds_write8(static_cast<u16>(at + UNIT_TYPE_COMBAT), t.defence);
        ds_write8(static_cast<u16>(at + UNIT_TYPE_ATTACK), t.attack);
        ds_write8(static_cast<u16>(at + UNIT_TYPE_MOVES), t.moves);
        ds_write8(static_cast<u16>(at + UNIT_TYPE_USES), t.uses);
    }
}

void ai_coast_world(world_builder &world) {
    world.reset(0);
    world.map({
        "::::::::::::",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~pppppp~:",
        ":~~~~~~~~~~:",
        "::::::::::::",
    });
    // The water column x 10 is region 1 too, since row 6 joins it to the western ocean.
    world.regions({
        "            ",
        " 1112222221 ",
        " 1112222221 ",
        " 1112222221 ",
        " 1112222221 ",
        " 1112222221 ",
        " 1111111111 ",
        "            ",
    });
    ai_write_unit_types();
    for (u16 n = 1; n < 4; ++n) player_set_controller(n, PLAYER_COMPUTER);
}

void ai_island_world(world_builder &world) {
    world.reset(0);
    world.map({
        "::::::::::::::::",
        ":~~~~~~~~~~~~~~:",
        ":~pppppppppppp~:",
        ":~pppggggggppp~:",
        ":~pppggTTggppp~:",
        ":~pppggTTggppp~:",
        ":~pppggggggppp~:",
        ":~pppppppppppp~:",
        ":~~~~~~~~~~~~~~:",
        "::::::::::::::::",
    });
    world.regions({
        "                ",
        " 11111111111111 ",
        " 12222222222221 ",
        " 12222222222221 ",
        " 12222222222221 ",
        " 12222222222221 ",
        " 12222222222221 ",
        " 12222222222221 ",
        " 11111111111111 ",
        "                ",
    });
}

} // namespace kestu_test
