// The unit table: every unit of the game, European or native, wherever it is, is one 28-byte
// record at DS:3144h + 28 u (at most 300; the count is the game header's unit_count, DS:539Ch).
// The units at one position form a tile stack, a doubly linked list through +24 and +26.
// The unit types are 24 rows of 14 bytes at DS:5230h (row 23, just before the game header, is
// a colony's guns); their fields belong to the names tables.
//
// unit_record, 28 bytes:
//   +0   u8      x               column on the map; 128 and above: a place off the map
//   +1   u8      y               row; equal to x in every place off the map
//   +2   u8      type            unit type 0-22; 23 a colony's guns
//   +3   u8      nation_seen_by  bits 0-3 the owner nation (0-3 the European powers, 4-11 the
//                                tribes); bit 4 + n: European nation n has seen the unit
//   +4   u8      status          bit 7 damaged; the other bits below
//   +5   u8      moves_used      movement points spent this turn, in thirds
//   +6   u8      home            the colony that made it, or a native unit's village; 255 none
//   +7   u8      plan_letter     the computer player's plan letter; "X" when made
//   +8   u8      orders          0-12 (UNIT_ORDERS_*)
//   +9   u8      target_x        go-to target; a ship bound for Europe: the tile it left
//   +10  u8      target_y
//   +11  u8      direction       the last step chosen for it, 0-7, 8 none
//   +12  u8      holds_used      cargo slots in use (carriers)
//   +13  u8[3]   cargo types     slot s in byte +13 + s / 2, low nibble for an even s
//   +16  u8[6]   cargo amounts   slot s at +16 + s, 0-100 (carriers)
//   +18  u8      plan_counter    a European unit that is not a carrier: a plan byte, 255 unset
//   +18  i16     turn_made       a native unit: the turn in which it was made
//   +21  u8      tools           a pioneer's tools, 0-100 in steps of 20
//   +22  u8      turns           turns of the current task (work, crossing, repair)
//   +23  u8      specialty       a unit without holds: its specialty (28 none); a carrier:
//                                trade route in bits 0-3, its next stop in bits 4-7
//   +24  i16     previous        the unit before it in its stack, -1 for the first
//   +26  i16     next            the unit after it in its stack, -1 for the last
//
// Special places (x = y): 255 taken off its tile (its links are stale, it is in no stack),
// 254 lifted, 253 and 252 parked, 244 + n and 240 + n sailing to Europe, 236 + n in Europe,
// 232 + n and 228 + n sailing to America, 224 + n waiting to land (n the unit's nation).
//
// The accessors are named after the field. The cargo slots are read and written as holds
// (unit_hold_cargo, unit_hold_amount) without the range test of the units module's cargo
// functions; the nation nibble is read by unit_nation and written with the whole byte.
#pragma once

#include "machine.h"

constexpr u16 UNIT_RECORDS = 0x3144;
constexpr u16 UNIT_RECORD_SIZE = 28;
constexpr u16 UNIT_MAX = 300;
// A walk along a stack's links stops after this many units, the table's room: no stack the
// game makes is longer, and the links of a damaged saved game (a cycle, a unit that is not
// there) cannot hold the game in an endless walk.
constexpr int UNIT_WALK_MAX = 301;
constexpr u16 UNIT_COUNT = 0x539C;         // i16, the game header's unit_count
constexpr u16 UNIT_NATION_COUNTS = 0x8CFC; // u8 per European nation, its units
constexpr u16 UNIT_X = 0;
constexpr u16 UNIT_Y = 1;
constexpr u16 UNIT_TYPE = 2;
constexpr u16 UNIT_NATION_SEEN_BY = 3;
constexpr u16 UNIT_STATUS = 4;
constexpr u16 UNIT_MOVES_USED = 5;
constexpr u16 UNIT_HOME = 6;
constexpr u16 UNIT_PLAN_LETTER = 7;
constexpr u16 UNIT_ORDERS = 8;
constexpr u16 UNIT_TARGET_X = 9;
constexpr u16 UNIT_TARGET_Y = 10;
constexpr u16 UNIT_DIRECTION = 11;
constexpr u16 UNIT_HOLDS_USED = 12;
constexpr u16 UNIT_CARGO_TYPES = 13;
constexpr u16 UNIT_HOLD_AMOUNTS = 16;
constexpr u16 UNIT_PLAN_COUNTER = 18;
constexpr u16 UNIT_TURN_MADE = 18;
constexpr u16 UNIT_TOOLS = 21;
constexpr u16 UNIT_TURNS = 22;
constexpr u16 UNIT_SPECIALTY = 23;
constexpr u16 UNIT_PREVIOUS = 24;
constexpr u16 UNIT_NEXT = 26;
static_assert(UNIT_NEXT + 2 == UNIT_RECORD_SIZE);
static_assert(UNIT_RECORDS + UNIT_RECORD_SIZE * UNIT_MAX <= 0x5230);

constexpr u16 UNIT_HOLDS_MAX = 6;
constexpr u8 UNIT_HOLD_FULL = 100;
constexpr u8 UNIT_NATION_MASK = 0x0F;
constexpr u8 UNIT_STATUS_DAMAGED = 0x80;
constexpr u8 UNIT_SPECIALTY_NONE = 28;
constexpr u8 UNIT_OFF_MAP = 255; // taken off its tile
constexpr u8 UNIT_LIFTED = 254;
constexpr u8 UNIT_SORTING = 253;
constexpr u8 UNIT_PARKED = 252;
constexpr u8 UNIT_PLACE_EUROPE = 236; // + nation
constexpr u8 UNIT_FIRST_OFF_MAP_X = 128;

// orders (+8)
constexpr u8 UNIT_ORDERS_NONE = 0;
constexpr u8 UNIT_ORDERS_SENTRY = 1;
constexpr u8 UNIT_ORDERS_TRADE_ROUTE = 2;
constexpr u8 UNIT_ORDERS_GO_TO = 3;
constexpr u8 UNIT_ORDERS_IN_VILLAGE = 4;
constexpr u8 UNIT_ORDERS_FORTIFY = 5;
constexpr u8 UNIT_ORDERS_FORTIFIED = 6;
constexpr u8 UNIT_ORDERS_FOUND_COLONY = 7;
constexpr u8 UNIT_ORDERS_CLEAR_PLOW = 8;
constexpr u8 UNIT_ORDERS_BUILD_ROAD = 9;

// Unit types by their row in the unit type table; 13-18 are the ships.
enum unit_type_number : u8 {
    UNIT_COLONISTS = 0,
    UNIT_SOLDIERS = 1,
    UNIT_PIONEERS = 2,
    UNIT_MISSIONARIES = 3,
    UNIT_DRAGOONS = 4,
    UNIT_SCOUTS = 5,
    UNIT_REGULARS = 6,
    UNIT_CONT_CAV = 7,
    UNIT_CAVALRY = 8,
    UNIT_CONT_ARMY = 9,
    UNIT_TREASURE = 10,
    UNIT_ARTILLERY = 11,
    UNIT_WAGON_TRAIN = 12,
    UNIT_CARAVEL = 13,
    UNIT_MERCHANTMAN = 14,
    UNIT_GALLEON = 15,
    UNIT_PRIVATEER = 16,
    UNIT_FRIGATE = 17,
    UNIT_MAN_O_WAR = 18,
    UNIT_BRAVES = 19,
    UNIT_ARMED_BRAVES = 20,
    UNIT_MTD_BRAVES = 21,
    UNIT_MTD_WARRIORS = 22,
    UNIT_FIRST_SHIP = UNIT_CARAVEL,
    UNIT_LAST_SHIP = UNIT_MAN_O_WAR,
    UNIT_COLONY_GUNS = 23,
};
inline bool unit_type_is_ship(u8 type) {
    return type >= UNIT_FIRST_SHIP && type <= UNIT_LAST_SHIP;
}

// The unit type table; its row fields and their accessors belong to the names tables.
constexpr u16 UNIT_TYPE_RECORDS = 0x5230;
constexpr u16 UNIT_TYPE_RECORD_SIZE = 14;

inline u16 unit_record_offset(u16 u) {
    return static_cast<u16>(UNIT_RECORDS + UNIT_RECORD_SIZE * u);
}
inline u16 unit_field(u16 u, u16 offset) {
    return static_cast<u16>(unit_record_offset(u) + offset);
}

inline u8 unit_x(u16 u) {
    return ds_read8(unit_field(u, UNIT_X));
}
inline void unit_set_x(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_X), v);
}
inline u8 unit_y(u16 u) {
    return ds_read8(unit_field(u, UNIT_Y));
}
inline void unit_set_y(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_Y), v);
}
inline u8 unit_type(u16 u) {
    return ds_read8(unit_field(u, UNIT_TYPE));
}
inline void unit_set_type(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_TYPE), v);
}
inline u8 unit_nation_seen_by(u16 u) {
    return ds_read8(unit_field(u, UNIT_NATION_SEEN_BY));
}
inline void unit_set_nation_seen_by(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_NATION_SEEN_BY), v);
}
inline u8 unit_status(u16 u) {
    return ds_read8(unit_field(u, UNIT_STATUS));
}
inline void unit_set_status(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_STATUS), v);
}
inline u8 unit_moves_used(u16 u) {
    return ds_read8(unit_field(u, UNIT_MOVES_USED));
}
inline void unit_set_moves_used(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_MOVES_USED), v);
}
inline u8 unit_home(u16 u) {
    return ds_read8(unit_field(u, UNIT_HOME));
}
inline void unit_set_home(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_HOME), v);
}
inline u8 unit_plan_letter(u16 u) {
    return ds_read8(unit_field(u, UNIT_PLAN_LETTER));
}
inline void unit_set_plan_letter(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_PLAN_LETTER), v);
}
inline u8 unit_orders(u16 u) {
    return ds_read8(unit_field(u, UNIT_ORDERS));
}
inline void unit_set_orders(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_ORDERS), v);
}
inline u8 unit_target_x(u16 u) {
    return ds_read8(unit_field(u, UNIT_TARGET_X));
}
inline void unit_set_target_x(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_TARGET_X), v);
}
inline u8 unit_target_y(u16 u) {
    return ds_read8(unit_field(u, UNIT_TARGET_Y));
}
inline void unit_set_target_y(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_TARGET_Y), v);
}
inline u8 unit_direction(u16 u) {
    return ds_read8(unit_field(u, UNIT_DIRECTION));
}
inline void unit_set_direction(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_DIRECTION), v);
}
inline u8 unit_holds_used(u16 u) {
    return ds_read8(unit_field(u, UNIT_HOLDS_USED));
}
inline void unit_set_holds_used(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_HOLDS_USED), v);
}
inline u8 unit_hold_cargo(u16 u, u16 slot) {
    const u8 b = ds_read8(unit_field(u, UNIT_CARGO_TYPES + slot / 2));
    return (slot & 1) ? static_cast<u8>(b >> 4) : static_cast<u8>(b & 0x0F);
}
inline void unit_set_hold_cargo(u16 u, u16 slot, u8 cargo) {
    const u16 at = unit_field(u, UNIT_CARGO_TYPES + slot / 2);
    const u8 b = ds_read8(at);
    ds_write8(at, (slot & 1) ? static_cast<u8>((b & 0x0F) | (cargo << 4))
                             : static_cast<u8>((b & 0xF0) | (cargo & 0x0F)));
}
inline u8 unit_hold_amount(u16 u, u16 slot) {
    return ds_read8(unit_field(u, UNIT_HOLD_AMOUNTS + slot));
}
inline void unit_set_hold_amount(u16 u, u16 slot, u8 v) {
    ds_write8(unit_field(u, UNIT_HOLD_AMOUNTS + slot), v);
}
inline u8 unit_plan_counter(u16 u) {
    return ds_read8(unit_field(u, UNIT_PLAN_COUNTER));
}
inline void unit_set_plan_counter(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_PLAN_COUNTER), v);
}
inline i16 unit_turn_made(u16 u) {
    return static_cast<i16>(ds_read16(unit_field(u, UNIT_TURN_MADE)));
}
inline void unit_set_turn_made(u16 u, i16 v) {
    ds_write16(unit_field(u, UNIT_TURN_MADE), static_cast<u16>(v));
}
inline u8 unit_tools(u16 u) {
    return ds_read8(unit_field(u, UNIT_TOOLS));
}
inline void unit_set_tools(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_TOOLS), v);
}
inline u8 unit_turns(u16 u) {
    return ds_read8(unit_field(u, UNIT_TURNS));
}
inline void unit_set_turns(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_TURNS), v);
}
inline u8 unit_specialty(u16 u) {
    return ds_read8(unit_field(u, UNIT_SPECIALTY));
}
inline void unit_set_specialty(u16 u, u8 v) {
    ds_write8(unit_field(u, UNIT_SPECIALTY), v);
}
inline i16 unit_previous(u16 u) {
    return static_cast<i16>(ds_read16(unit_field(u, UNIT_PREVIOUS)));
}
inline void unit_set_previous(u16 u, i16 v) {
    ds_write16(unit_field(u, UNIT_PREVIOUS), static_cast<u16>(v));
}
inline i16 unit_next(u16 u) {
    return static_cast<i16>(ds_read16(unit_field(u, UNIT_NEXT)));
}
inline void unit_set_next(u16 u, i16 v) {
    ds_write16(unit_field(u, UNIT_NEXT), static_cast<u16>(v));
}

// The owner nation, bits 0-3 of nation_seen_by.
inline u8 unit_nation(u16 u) {
    return static_cast<u8>(unit_nation_seen_by(u) & UNIT_NATION_MASK);
}
