// What the selected village wants of each of the sixteen goods of the European market and how
// much of each it has to sell, worked out from the land around it that no colony works, its
// people, its tribe's level and stocks, and the tribe's trade with the Europeans. Trading,
// the chief's talk, learning and tribute read the two tables; they sort them in place, after
// which a table is ordered by value and no longer by good.
//
//   DS:9E58h + 2g  i16[16]  village_demand  how much the village wants good g
//   DS:9E78h + 2g  i16[16]  village_supply  how much of good g it has to sell
//   DS:0894h       u8       debug options; bit 2 shows both tables on the screen
//
// A power's treasury as the village actions read and write it: the i32 at DS:8832h + 316 n
// (the nation record's gold, unclamped; gains go through nation_add_gold).
#pragma once

#include "game_header.h"
#include "machine.h"
#include "names.h"
#include "nation_record.h"

constexpr u16 VILLAGE_DEMAND = 0x9E58;
constexpr u16 VILLAGE_SUPPLY = 0x9E78;
constexpr u16 VILLAGE_GOODS = 16;
constexpr u16 TRADE_DEBUG_OPTIONS = 0x0894;
constexpr u8 TRADE_DEBUG_SUPPLY_DEMAND = 0x04;

// The goods of the market, in the order of the CARGO names.
enum : u16 {
    TRADE_FOOD = 0,
    TRADE_SUGAR = 1,
    TRADE_TOBACCO = 2,
    TRADE_COTTON = 3,
    TRADE_FURS = 4,
    TRADE_LUMBER = 5,
    TRADE_ORE = 6,
    TRADE_SILVER = 7,
    TRADE_HORSES = 8,
    TRADE_RUM = 9,
    TRADE_CIGARS = 10,
    TRADE_CLOTH = 11,
    TRADE_COATS = 12,
    TRADE_TRADE_GOODS = 13,
    TRADE_TOOLS = 14,
    TRADE_MUSKETS = 15,
};

inline i16 village_demand(u16 g) {
    return static_cast<i16>(ds_read16(static_cast<u16>(VILLAGE_DEMAND + 2 * g)));
}
inline void village_set_demand(u16 g, i16 v) {
    ds_write16(static_cast<u16>(VILLAGE_DEMAND + 2 * g), static_cast<u16>(v));
}
inline i16 village_supply(u16 g) {
    return static_cast<i16>(ds_read16(static_cast<u16>(VILLAGE_SUPPLY + 2 * g)));
}
inline void village_set_supply(u16 g, i16 v) {
    ds_write16(static_cast<u16>(VILLAGE_SUPPLY + 2 * g), static_cast<u16>(v));
}

inline i32 natives_nation_gold(i16 nation) {
    return nation_gold_field(static_cast<u16>(nation));
}
inline void natives_nation_set_gold(i16 nation, i32 value) {
    nation_set_gold_field(static_cast<u16>(nation), value);
}

// A power played by a person: one of the four, its player record's controller 0.
inline bool visit_nation_is_human(i16 nation) {
    return nation >= 0 && nation <= 3 &&
           player_controller(static_cast<u16>(nation)) == PLAYER_HUMAN;
}
// The string-table entry of good g's name.
inline u16 visit_good_name(u16 g) {
    return ds_read16(static_cast<u16>(NAMES_GOODS + 2 * g));
}

// ---- commands ----
void selected_village_compute_trade_values();
