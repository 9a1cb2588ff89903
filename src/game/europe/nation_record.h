// The European powers' records: four 316-byte records at DS:8808h + 316 n, n = 0-3 (English,
// French, Spanish, Dutch). A saved game stores them byte for byte.
//
// nation_record, 316 bytes:
//   +0   u8      flags                    04h broken away from its crown, 20h cleared each turn
//                                         in Europe, 40h an immigrant came by crosses
//   +1   u8      tax_rate                 percent, 0-75
//   +2   u8[3]   waiting_colonist         specialty of the three colonists waiting in Europe
//   +5   u8      grants                   grants of money obtained from the king
//   +6   u8      recruits_bought
//   +7   u8[4]   father_bits              bit f % 8 of byte f / 8: founding father f held
//   +11  u8      reserved11               read by nothing
//   +12  i16     liberty_bells            toward the next founding father
//   +14  i16     liberty_bells_this_turn
//   +16  i16     last_tax_change          the king's last change, percent points
//   +18  i16     father_being_chosen      -1 none
//   +20  u8      father_count
//   +22  i16     reserved_word            cleared at the start and at the declaration
//   +24  u8      native_victories
//   +25  u8      rebel_share              percent of the power's colonists
//   +26  u8      warned_rebel_share       the rebel share at the last break-away warning
//   +27  u8      reserved27
//   +28  u8      reserved28
//   +30  i16     artillery_bought
//   +32  u16     boycotts                 bit g: good g boycotted
//   +34  i32     crown_take               tax paid and boycotts lifted, running total
//   +38  i32     sales_proceeds           net proceeds of sales in Europe, running total
//   +42  i32     gold                     0-999,999
//   +46  i16     crosses                  toward the next immigrant
//   +48  i16     crosses_needed
//   +50  u8      arrival_x                where the power's ships from Europe arrive
//   +51  u8      arrival_y
//   +52  u8[12]  relation                 toward nation m: 20h met, 40h peace, 10h the king's
//                                         war, 04h and 02h hostility
//   +64  u8[4]   treaty_standing          per European power m
//   +68  u8      immigrant_state          shift register of the immigrant draw
//   +69  u8      immigrant_offset
//   +70  i16     last_founding_turn
//   +72  u8      ai_artillery             built by a computer power's colonies
//   +73  u8      ai_spare_muskets         in 50s
//   +74  i16     ai_spare_horses
//   +76  i8[16]  price                    market price of good g (sell price one less)
//   +92  i16[16] volume                   market volume of good g
//   +124 i32[16] goods_money              paid (negative) and received per good
//   +188 i32[16] goods_traded             sold less bought per good
//   +252 i32[16] goods_traded_total       the same counter kept for the market totals
//
// The selected power: its number at DS:9E12h, a near pointer to its record at DS:84FCh.
//
// The accessors are named after the record and the field. Three fields share their natural
// name with a function of the Europe module (nation_gold clamps, nation_relation reaches the
// tribes too, nation_crosses_needed computes): their raw accessors end in _field.
#pragma once

#include "machine.h"

constexpr u16 NATION_RECORDS = 0x8808;
constexpr u16 NATION_RECORD_SIZE = 316;
constexpr u16 NATION_COUNT = 4;
constexpr u16 SELECTED_NATION_INDEX = 0x9E12;   // i16
constexpr u16 SELECTED_NATION_POINTER = 0x84FC; // u16
constexpr u16 NATION_FLAGS = 0;
constexpr u16 NATION_TAX_RATE = 1;
constexpr u16 NATION_WAITING_COLONIST = 2;
constexpr u16 NATION_GRANTS = 5;
constexpr u16 NATION_RECRUITS_BOUGHT = 6;
constexpr u16 NATION_FATHER_BITS = 7;
constexpr u16 NATION_RESERVED11 = 11;
constexpr u16 NATION_LIBERTY_BELLS = 12;
constexpr u16 NATION_LIBERTY_BELLS_THIS_TURN = 14;
constexpr u16 NATION_LAST_TAX_CHANGE = 16;
constexpr u16 NATION_FATHER_BEING_CHOSEN = 18;
constexpr u16 NATION_FATHER_COUNT = 20;
constexpr u16 NATION_RESERVED_WORD = 22;
constexpr u16 NATION_NATIVE_VICTORIES = 24;
constexpr u16 NATION_REBEL_SHARE = 25;
constexpr u16 NATION_WARNED_REBEL_SHARE = 26;
constexpr u16 NATION_RESERVED27 = 27;
constexpr u16 NATION_RESERVED28 = 28;
constexpr u16 NATION_ARTILLERY_BOUGHT = 30;
constexpr u16 NATION_BOYCOTTS = 32;
constexpr u16 NATION_CROWN_TAKE = 34;
constexpr u16 NATION_SALES_PROCEEDS = 38;
constexpr u16 NATION_GOLD = 42;
constexpr u16 NATION_CROSSES = 46;
constexpr u16 NATION_CROSSES_NEEDED = 48;
constexpr u16 NATION_ARRIVAL_X = 50;
constexpr u16 NATION_ARRIVAL_Y = 51;
constexpr u16 NATION_RELATION = 52;
constexpr u16 NATION_TREATY_STANDING = 64;
constexpr u16 NATION_IMMIGRANT_STATE = 68;
constexpr u16 NATION_IMMIGRANT_OFFSET = 69;
constexpr u16 NATION_LAST_FOUNDING_TURN = 70;
constexpr u16 NATION_AI_ARTILLERY = 72;
constexpr u16 NATION_AI_SPARE_MUSKETS = 73;
constexpr u16 NATION_AI_SPARE_HORSES = 74;
constexpr u16 NATION_PRICE = 76;
constexpr u16 NATION_VOLUME = 92;
constexpr u16 NATION_GOODS_MONEY = 124;
constexpr u16 NATION_GOODS_TRADED = 188;
constexpr u16 NATION_GOODS_TRADED_TOTAL = 252;
static_assert(NATION_GOODS_TRADED_TOTAL + 4 * 16 == NATION_RECORD_SIZE);
static_assert(NATION_RECORDS + NATION_RECORD_SIZE * NATION_COUNT == 0x8CF8);

constexpr u16 NATION_RELATIONS = 12; // nations 0-11, the tribes included
constexpr u8 RELATION_MET = 0x20;
constexpr u8 RELATION_PEACE = 0x40;

inline u16 nation_record_offset(u16 n) {
    return static_cast<u16>(NATION_RECORDS + NATION_RECORD_SIZE * n);
}
inline u16 nation_field(u16 n, u16 offset) {
    return static_cast<u16>(nation_record_offset(n) + offset);
}

inline u8 nation_flags(u16 n) {
    return ds_read8(nation_field(n, NATION_FLAGS));
}
inline void nation_set_flags(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_FLAGS), v);
}
inline u8 nation_tax_rate(u16 n) {
    return ds_read8(nation_field(n, NATION_TAX_RATE));
}
inline void nation_set_tax_rate(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_TAX_RATE), v);
}
inline u8 nation_waiting_colonist(u16 n, u16 slot) {
    return ds_read8(nation_field(n, NATION_WAITING_COLONIST + slot));
}
inline void nation_set_waiting_colonist(u16 n, u16 slot, u8 v) {
    ds_write8(nation_field(n, NATION_WAITING_COLONIST + slot), v);
}
inline u8 nation_grants(u16 n) {
    return ds_read8(nation_field(n, NATION_GRANTS));
}
inline void nation_set_grants(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_GRANTS), v);
}
inline u8 nation_recruits_bought(u16 n) {
    return ds_read8(nation_field(n, NATION_RECRUITS_BOUGHT));
}
inline void nation_set_recruits_bought(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_RECRUITS_BOUGHT), v);
}
inline u8 nation_father_bits(u16 n, u16 i) {
    return ds_read8(nation_field(n, NATION_FATHER_BITS + i));
}
inline void nation_set_father_bits(u16 n, u16 i, u8 v) {
    ds_write8(nation_field(n, NATION_FATHER_BITS + i), v);
}
inline u8 nation_reserved11(u16 n) {
    return ds_read8(nation_field(n, NATION_RESERVED11));
}
inline void nation_set_reserved11(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_RESERVED11), v);
}
inline i16 nation_liberty_bells(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_LIBERTY_BELLS)));
}
inline void nation_set_liberty_bells(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_LIBERTY_BELLS), static_cast<u16>(v));
}
inline i16 nation_liberty_bells_this_turn(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_LIBERTY_BELLS_THIS_TURN)));
}
inline void nation_set_liberty_bells_this_turn(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_LIBERTY_BELLS_THIS_TURN), static_cast<u16>(v));
}
inline i16 nation_last_tax_change(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_LAST_TAX_CHANGE)));
}
inline void nation_set_last_tax_change(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_LAST_TAX_CHANGE), static_cast<u16>(v));
}
inline i16 nation_father_being_chosen(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_FATHER_BEING_CHOSEN)));
}
inline void nation_set_father_being_chosen(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_FATHER_BEING_CHOSEN), static_cast<u16>(v));
}
inline u8 nation_father_count(u16 n) {
    return ds_read8(nation_field(n, NATION_FATHER_COUNT));
}
inline void nation_set_father_count(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_FATHER_COUNT), v);
}
inline i16 nation_reserved_word(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_RESERVED_WORD)));
}
inline void nation_set_reserved_word(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_RESERVED_WORD), static_cast<u16>(v));
}
inline u8 nation_native_victories(u16 n) {
    return ds_read8(nation_field(n, NATION_NATIVE_VICTORIES));
}
inline void nation_set_native_victories(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_NATIVE_VICTORIES), v);
}
inline u8 nation_rebel_share(u16 n) {
    return ds_read8(nation_field(n, NATION_REBEL_SHARE));
}
inline void nation_set_rebel_share(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_REBEL_SHARE), v);
}
inline u8 nation_warned_rebel_share(u16 n) {
    return ds_read8(nation_field(n, NATION_WARNED_REBEL_SHARE));
}
inline void nation_set_warned_rebel_share(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_WARNED_REBEL_SHARE), v);
}
inline u8 nation_reserved27(u16 n) {
    return ds_read8(nation_field(n, NATION_RESERVED27));
}
inline void nation_set_reserved27(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_RESERVED27), v);
}
inline u8 nation_reserved28(u16 n) {
    return ds_read8(nation_field(n, NATION_RESERVED28));
}
inline void nation_set_reserved28(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_RESERVED28), v);
}
inline i16 nation_artillery_bought(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_ARTILLERY_BOUGHT)));
}
inline void nation_set_artillery_bought(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_ARTILLERY_BOUGHT), static_cast<u16>(v));
}
inline u16 nation_boycotts(u16 n) {
    return ds_read16(nation_field(n, NATION_BOYCOTTS));
}
inline void nation_set_boycotts(u16 n, u16 v) {
    ds_write16(nation_field(n, NATION_BOYCOTTS), v);
}
inline i32 nation_crown_take(u16 n) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_CROWN_TAKE)));
}
inline void nation_set_crown_take(u16 n, i32 v) {
    ds_write32(nation_field(n, NATION_CROWN_TAKE), static_cast<u32>(v));
}
inline i32 nation_sales_proceeds(u16 n) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_SALES_PROCEEDS)));
}
inline void nation_set_sales_proceeds(u16 n, i32 v) {
    ds_write32(nation_field(n, NATION_SALES_PROCEEDS), static_cast<u32>(v));
}
inline i32 nation_gold_field(u16 n) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_GOLD)));
}
inline void nation_set_gold_field(u16 n, i32 v) {
    ds_write32(nation_field(n, NATION_GOLD), static_cast<u32>(v));
}
inline i16 nation_crosses(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_CROSSES)));
}
inline void nation_set_crosses(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_CROSSES), static_cast<u16>(v));
}
inline i16 nation_crosses_needed_field(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_CROSSES_NEEDED)));
}
inline void nation_set_crosses_needed_field(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_CROSSES_NEEDED), static_cast<u16>(v));
}
inline u8 nation_arrival_x(u16 n) {
    return ds_read8(nation_field(n, NATION_ARRIVAL_X));
}
inline void nation_set_arrival_x(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_ARRIVAL_X), v);
}
inline u8 nation_arrival_y(u16 n) {
    return ds_read8(nation_field(n, NATION_ARRIVAL_Y));
}
inline void nation_set_arrival_y(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_ARRIVAL_Y), v);
}
inline u8 nation_relation_field(u16 n, u16 m) {
    return ds_read8(nation_field(n, NATION_RELATION + m));
}
inline void nation_set_relation_field(u16 n, u16 m, u8 v) {
    ds_write8(nation_field(n, NATION_RELATION + m), v);
}
inline u8 nation_treaty_standing(u16 n, u16 m) {
    return ds_read8(nation_field(n, NATION_TREATY_STANDING + m));
}
inline void nation_set_treaty_standing(u16 n, u16 m, u8 v) {
    ds_write8(nation_field(n, NATION_TREATY_STANDING + m), v);
}
inline u8 nation_immigrant_state(u16 n) {
    return ds_read8(nation_field(n, NATION_IMMIGRANT_STATE));
}
inline void nation_set_immigrant_state(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_IMMIGRANT_STATE), v);
}
inline u8 nation_immigrant_offset(u16 n) {
    return ds_read8(nation_field(n, NATION_IMMIGRANT_OFFSET));
}
inline void nation_set_immigrant_offset(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_IMMIGRANT_OFFSET), v);
}
inline i16 nation_last_founding_turn(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_LAST_FOUNDING_TURN)));
}
inline void nation_set_last_founding_turn(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_LAST_FOUNDING_TURN), static_cast<u16>(v));
}
inline u8 nation_ai_artillery(u16 n) {
    return ds_read8(nation_field(n, NATION_AI_ARTILLERY));
}
inline void nation_set_ai_artillery(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_AI_ARTILLERY), v);
}
inline u8 nation_ai_spare_muskets(u16 n) {
    return ds_read8(nation_field(n, NATION_AI_SPARE_MUSKETS));
}
inline void nation_set_ai_spare_muskets(u16 n, u8 v) {
    ds_write8(nation_field(n, NATION_AI_SPARE_MUSKETS), v);
}
inline i16 nation_ai_spare_horses(u16 n) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_AI_SPARE_HORSES)));
}
inline void nation_set_ai_spare_horses(u16 n, i16 v) {
    ds_write16(nation_field(n, NATION_AI_SPARE_HORSES), static_cast<u16>(v));
}
inline i8 nation_price(u16 n, u16 good) {
    return static_cast<i8>(ds_read8(nation_field(n, NATION_PRICE + good)));
}
inline void nation_set_price(u16 n, u16 good, i8 v) {
    ds_write8(nation_field(n, NATION_PRICE + good), static_cast<u8>(v));
}
inline i16 nation_volume(u16 n, u16 good) {
    return static_cast<i16>(ds_read16(nation_field(n, NATION_VOLUME + 2 * good)));
}
inline void nation_set_volume(u16 n, u16 good, i16 v) {
    ds_write16(nation_field(n, NATION_VOLUME + 2 * good), static_cast<u16>(v));
}
inline i32 nation_goods_money(u16 n, u16 good) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_GOODS_MONEY + 4 * good)));
}
inline void nation_set_goods_money(u16 n, u16 good, i32 v) {
    ds_write32(nation_field(n, NATION_GOODS_MONEY + 4 * good), static_cast<u32>(v));
}
inline i32 nation_goods_traded(u16 n, u16 good) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_GOODS_TRADED + 4 * good)));
}
inline void nation_set_goods_traded(u16 n, u16 good, i32 v) {
    ds_write32(nation_field(n, NATION_GOODS_TRADED + 4 * good), static_cast<u32>(v));
}
inline i32 nation_goods_traded_total(u16 n, u16 good) {
    return static_cast<i32>(ds_read32(nation_field(n, NATION_GOODS_TRADED_TOTAL + 4 * good)));
}
inline void nation_set_goods_traded_total(u16 n, u16 good, i32 v) {
    ds_write32(nation_field(n, NATION_GOODS_TRADED_TOTAL + 4 * good), static_cast<u32>(v));
}
