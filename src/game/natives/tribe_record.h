// The tribe records: eight 78-byte records at DS:5AD6h + 78 t, t = 0-7 (nation id 4 + t),
// always present. Code that indexes by nation id reaches the same records at
// DS:599Eh + 78 id.
//
// tribe_record, 78 bytes:
//   +0   u8      capital_x          the capital's tile (1, 1 until the map generator places it)
//   +1   u8      capital_y
//   +2   u8      level              0-3: roaming, farming, urban, imperial
//   +3   u8      flags              bit 5 its choice in the war of independence is made, bit 6
//                                   a village was destroyed by a human power, bit 7 extinct
//   +4   u8      reserved4          0 at map generation, read by nothing
//   +5   u8      land_sales         times a power has paid it for land
//   +6   u8      reserved6          0 at map generation, read by nothing
//   +7   i8      muskets            stock of arms
//   +8   i8      horse_herds        per-turn growth of the horse stock
//   +9   u8      reserved9          read by nothing
//   +10  i16     horses             stock of horses
//   +12  i16     silver_stock       feeds the tribe's silver supply
//   +14  i16[16] trade_history      per good, the net amount received from the Europeans
//   +46  i16[4]  turn_state         per European nation, this natives' turn: 1 set out to
//                                   attack it, 2 met it
//   +54  i8[4]   alarm_accumulator  per European nation; 8 points make one point of alarm
//   +58  u8[12]  relation           toward nation m (20h met, 40h peace, 04h and 02h hostility)
//   +70  i16[4]  alarm              toward European nation n, 0-100
//
// Per-tribe bytes outside the record: its villages at DS:962Ah + t, their population at
// DS:9622h + t. The selected tribe: record pointer DS:8D4Eh, nation id DS:8D50h, index DS:8D52h.
//
// The accessors are named after the record and the field; the alarm word is read raw by
// tribe_alarm_field, as tribe_alarm is the natives' own function.
#pragma once

#include "machine.h"

constexpr u16 TRIBE_RECORDS = 0x5AD6;
constexpr u16 TRIBE_RECORD_SIZE = 78;
constexpr u16 TRIBE_COUNT = 8;
constexpr u16 TRIBE_FIRST_NATION = 4;
constexpr u16 TRIBE_VILLAGE_COUNTS = 0x962A; // u8 per tribe
constexpr u16 TRIBE_POPULATIONS = 0x9622;    // u8 per tribe
constexpr u16 TRIBE_CAPITAL_X = 0;
constexpr u16 TRIBE_CAPITAL_Y = 1;
constexpr u16 TRIBE_LEVEL = 2;
constexpr u16 TRIBE_FLAGS = 3;
constexpr u16 TRIBE_RESERVED4 = 4;
constexpr u16 TRIBE_LAND_SALES = 5;
constexpr u16 TRIBE_RESERVED6 = 6;
constexpr u16 TRIBE_MUSKETS = 7;
constexpr u16 TRIBE_HORSE_HERDS = 8;
constexpr u16 TRIBE_RESERVED9 = 9;
constexpr u16 TRIBE_HORSES = 10;
constexpr u16 TRIBE_SILVER_STOCK = 12;
constexpr u16 TRIBE_TRADE_HISTORY = 14;
constexpr u16 TRIBE_TURN_STATE = 46;
constexpr u16 TRIBE_ALARM_ACCUMULATOR = 54;
constexpr u16 TRIBE_RELATION = 58;
constexpr u16 TRIBE_ALARM = 70;
static_assert(TRIBE_ALARM + 2 * 4 == TRIBE_RECORD_SIZE);
static_assert(TRIBE_RECORDS + TRIBE_RECORD_SIZE * TRIBE_COUNT == 0x5D46);

constexpr u8 TRIBE_EXTINCT = 0x80; // in flags

inline u16 tribe_record_offset(u16 t) {
    return static_cast<u16>(TRIBE_RECORDS + TRIBE_RECORD_SIZE * t);
}
inline u16 tribe_field(u16 t, u16 offset) {
    return static_cast<u16>(tribe_record_offset(t) + offset);
}

inline u8 tribe_capital_x(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_CAPITAL_X));
}
inline void tribe_set_capital_x(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_CAPITAL_X), v);
}
inline u8 tribe_capital_y(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_CAPITAL_Y));
}
inline void tribe_set_capital_y(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_CAPITAL_Y), v);
}
inline u8 tribe_level(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_LEVEL));
}
inline void tribe_set_level(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_LEVEL), v);
}
inline u8 tribe_flags(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_FLAGS));
}
inline void tribe_set_flags(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_FLAGS), v);
}
inline u8 tribe_reserved4(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_RESERVED4));
}
inline void tribe_set_reserved4(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_RESERVED4), v);
}
inline u8 tribe_land_sales(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_LAND_SALES));
}
inline void tribe_set_land_sales(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_LAND_SALES), v);
}
inline u8 tribe_reserved6(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_RESERVED6));
}
inline void tribe_set_reserved6(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_RESERVED6), v);
}
inline i8 tribe_muskets(u16 t) {
    return static_cast<i8>(ds_read8(tribe_field(t, TRIBE_MUSKETS)));
}
inline void tribe_set_muskets(u16 t, i8 v) {
    ds_write8(tribe_field(t, TRIBE_MUSKETS), static_cast<u8>(v));
}
inline i8 tribe_horse_herds(u16 t) {
    return static_cast<i8>(ds_read8(tribe_field(t, TRIBE_HORSE_HERDS)));
}
inline void tribe_set_horse_herds(u16 t, i8 v) {
    ds_write8(tribe_field(t, TRIBE_HORSE_HERDS), static_cast<u8>(v));
}
// Every raise of the arms and horse-herd levels (signed bytes) goes through this: the level
// stops at 127. The game's bytes wrapped to -128: the next tribe turn reset the arms to none,
// and as the horses' demand and price fall with the level, a tribe that had been sold the most
// horses suddenly paid the most for them (a hundred horses for over 10,000 gold).
inline i8 tribe_level_raised(i8 level, i16 step) {
    const i16 raised = static_cast<i16>(level + step);
    return static_cast<i8>(raised > 127 ? 127 : raised);
}
inline void tribe_raise_muskets(u16 t, i16 step) {
    tribe_set_muskets(t, tribe_level_raised(tribe_muskets(t), step));
}
inline void tribe_raise_horse_herds(u16 t, i16 step) {
    tribe_set_horse_herds(t, tribe_level_raised(tribe_horse_herds(t), step));
}
inline u8 tribe_reserved9(u16 t) {
    return ds_read8(tribe_field(t, TRIBE_RESERVED9));
}
inline void tribe_set_reserved9(u16 t, u8 v) {
    ds_write8(tribe_field(t, TRIBE_RESERVED9), v);
}
inline i16 tribe_horses(u16 t) {
    return static_cast<i16>(ds_read16(tribe_field(t, TRIBE_HORSES)));
}
inline void tribe_set_horses(u16 t, i16 v) {
    ds_write16(tribe_field(t, TRIBE_HORSES), static_cast<u16>(v));
}
inline i16 tribe_silver_stock(u16 t) {
    return static_cast<i16>(ds_read16(tribe_field(t, TRIBE_SILVER_STOCK)));
}
inline void tribe_set_silver_stock(u16 t, i16 v) {
    ds_write16(tribe_field(t, TRIBE_SILVER_STOCK), static_cast<u16>(v));
}
inline i16 tribe_trade_history(u16 t, u16 good) {
    return static_cast<i16>(ds_read16(tribe_field(t, TRIBE_TRADE_HISTORY + 2 * good)));
}
inline void tribe_set_trade_history(u16 t, u16 good, i16 v) {
    ds_write16(tribe_field(t, TRIBE_TRADE_HISTORY + 2 * good), static_cast<u16>(v));
}
inline i16 tribe_turn_state(u16 t, u16 n) {
    return static_cast<i16>(ds_read16(tribe_field(t, TRIBE_TURN_STATE + 2 * n)));
}
inline void tribe_set_turn_state(u16 t, u16 n, i16 v) {
    ds_write16(tribe_field(t, TRIBE_TURN_STATE + 2 * n), static_cast<u16>(v));
}
inline i8 tribe_alarm_accumulator(u16 t, u16 n) {
    return static_cast<i8>(ds_read8(tribe_field(t, TRIBE_ALARM_ACCUMULATOR + n)));
}
inline void tribe_set_alarm_accumulator(u16 t, u16 n, i8 v) {
    ds_write8(tribe_field(t, TRIBE_ALARM_ACCUMULATOR + n), static_cast<u8>(v));
}
inline u8 tribe_relation(u16 t, u16 m) {
    return ds_read8(tribe_field(t, TRIBE_RELATION + m));
}
inline void tribe_set_relation(u16 t, u16 m, u8 v) {
    ds_write8(tribe_field(t, TRIBE_RELATION + m), v);
}
inline i16 tribe_alarm_field(u16 t, u16 n) {
    return static_cast<i16>(ds_read16(tribe_field(t, TRIBE_ALARM + 2 * n)));
}
inline void tribe_set_alarm_field(u16 t, u16 n, i16 v) {
    ds_write16(tribe_field(t, TRIBE_ALARM + 2 * n), static_cast<u16>(v));
}
