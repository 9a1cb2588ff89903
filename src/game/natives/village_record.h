// The village table: at most 84 villages of the eight tribes, one 18-byte record each at
// DS:54ECh + 18 v. The game header's village_count (DS:539Ah) counts the records in use;
// records 0 to count - 1 are live and contiguous, the slots above keep what they last held.
//
// village_record, 18 bytes:
//   +0   u8      x
//   +1   u8      y            the village's map tile
//   +2   u8      nation       the tribe's nation id, 4-11 (tribe t is nation 4 + t)
//   +3   u8      flags        bit 0 a unit of this village was lost, bit 1 has taught a
//                             European, bit 2 capital, bit 3 chief visited, bit 4 has paid a
//                             tribute of goods
//   +4   u8      population
//   +5   u8      mission      255 none; else bits 0-3 the European nation that runs it, bit 4 a
//                             strengthened mission
//   +6   i8      growth       growth counter
//   +7   u8      failed_good  the good whose haggling failed (255 none, 254 a failed purchase)
//   +8   u8      last_sold    the good last sold to the village, 255 none
//   +9   u8      last_bought  the good last bought from it, 255 none
//   +10  i16[4]  tension      toward European nation n
//
// The selected village: a near pointer to its record at DS:8D4Ah and the index last given at
// DS:8D4Ch. The accessors are named after the record and the field.
#pragma once

#include "machine.h"

constexpr u16 VILLAGE_RECORDS = 0x54EC;
constexpr u16 VILLAGE_RECORD_SIZE = 18;
constexpr u16 VILLAGE_MAX = 84;
constexpr u16 VILLAGE_COUNT = 0x539A;            // i16, the game header's village_count
constexpr u16 SELECTED_VILLAGE_POINTER = 0x8D4A; // u16
constexpr u16 SELECTED_VILLAGE_INDEX = 0x8D4C;   // i16
constexpr u16 VILLAGE_X = 0;
constexpr u16 VILLAGE_Y = 1;
constexpr u16 VILLAGE_NATION = 2;
constexpr u16 VILLAGE_FLAGS = 3;
constexpr u16 VILLAGE_POPULATION = 4;
constexpr u16 VILLAGE_MISSION = 5;
constexpr u16 VILLAGE_GROWTH = 6;
constexpr u16 VILLAGE_FAILED_GOOD = 7;
constexpr u16 VILLAGE_LAST_SOLD = 8;
constexpr u16 VILLAGE_LAST_BOUGHT = 9;
constexpr u16 VILLAGE_TENSION = 10;
static_assert(VILLAGE_TENSION + 2 * 4 == VILLAGE_RECORD_SIZE);
static_assert(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * VILLAGE_MAX == 0x5AD4);

constexpr u8 VILLAGE_CAPITAL = 0x04; // in flags
constexpr u8 VILLAGE_NO_MISSION = 255;

inline u16 village_record_offset(u16 v) {
    return static_cast<u16>(VILLAGE_RECORDS + VILLAGE_RECORD_SIZE * v);
}
inline u16 village_field(u16 v, u16 offset) {
    return static_cast<u16>(village_record_offset(v) + offset);
}

inline u8 village_x(u16 v) {
    return ds_read8(village_field(v, VILLAGE_X));
}
inline void village_set_x(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_X), value);
}
inline u8 village_y(u16 v) {
    return ds_read8(village_field(v, VILLAGE_Y));
}
inline void village_set_y(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_Y), value);
}
inline u8 village_nation(u16 v) {
    return ds_read8(village_field(v, VILLAGE_NATION));
}
inline void village_set_nation(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_NATION), value);
}
inline u8 village_flags(u16 v) {
    return ds_read8(village_field(v, VILLAGE_FLAGS));
}
inline void village_set_flags(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_FLAGS), value);
}
inline u8 village_population(u16 v) {
    return ds_read8(village_field(v, VILLAGE_POPULATION));
}
inline void village_set_population(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_POPULATION), value);
}
inline u8 village_mission(u16 v) {
    return ds_read8(village_field(v, VILLAGE_MISSION));
}
inline void village_set_mission(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_MISSION), value);
}
inline i8 village_growth(u16 v) {
    return static_cast<i8>(ds_read8(village_field(v, VILLAGE_GROWTH)));
}
inline void village_set_growth(u16 v, i8 value) {
    ds_write8(village_field(v, VILLAGE_GROWTH), static_cast<u8>(value));
}
inline u8 village_failed_good(u16 v) {
    return ds_read8(village_field(v, VILLAGE_FAILED_GOOD));
}
inline void village_set_failed_good(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_FAILED_GOOD), value);
}
inline u8 village_last_sold(u16 v) {
    return ds_read8(village_field(v, VILLAGE_LAST_SOLD));
}
inline void village_set_last_sold(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_LAST_SOLD), value);
}
inline u8 village_last_bought(u16 v) {
    return ds_read8(village_field(v, VILLAGE_LAST_BOUGHT));
}
inline void village_set_last_bought(u16 v, u8 value) {
    ds_write8(village_field(v, VILLAGE_LAST_BOUGHT), value);
}
inline i16 village_tension(u16 v, u16 n) {
    return static_cast<i16>(ds_read16(village_field(v, VILLAGE_TENSION + 2 * n)));
}
inline void village_set_tension(u16 v, u16 n, i16 value) {
    ds_write16(village_field(v, VILLAGE_TENSION + 2 * n), static_cast<u16>(value));
}
