// The tribes and their villages as the rest of the game sees them: the selected village and
// tribe through which nearly all native code works, the creation and removal of villages, the
// lookups of a village on a tile or the nearest one, a tribe's alarm and settlement class, a
// village's largest population and the price a village asks for its land.
//
// The selection (near pointers and index words of the data segment):
//   DS:8D4Ah  u16  the selected village_record      DS:8D4Ch  i16  the index last given
//   DS:8D4Eh  u16  the selected tribe_record        DS:8D50h  u16  its nation id (4 + t)
//   DS:8D52h  i16  the tribe index last given       DS:8DB8h  i16  the last nearest distance
// An index out of range selects record 0 while its word keeps the value passed, as the game's
// callers expect.
#pragma once

#include "machine.h"

constexpr u16 TRIBE_SELECTED_POINTER = 0x8D4E;
constexpr u16 TRIBE_SELECTED_NATION = 0x8D50;
constexpr u16 TRIBE_SELECTED_INDEX = 0x8D52;
constexpr u16 VILLAGE_NEAREST_DISTANCE = 0x8DB8; // shared with the colonies' nearest search
constexpr i16 VILLAGE_NO_DISTANCE = 9999;
constexpr u16 NATIONS_COLONISTS = 0x9410; // u8 per power, counted by its statistics
constexpr u8 VILLAGE_UNIT_LOST = 0x01;    // in a village's flags
constexpr u8 TRIBE_WAR_CHOICE_MADE = 0x20;
constexpr u8 TRIBE_VILLAGE_DESTROYED = 0x40;
constexpr u16 LAND_PRICE_LIMIT = 32767;

// The nation numbering of the whole game: 0-3 the powers, 4-11 the tribes.
inline i16 tribe_nation(i16 t) {
    return static_cast<i16>(t + 4);
}

u16 tribe_select(i16 tribe);
void village_select(i16 village);
i16 tribe_settlement_class(i16 tribe);
i16 tribe_alarm(i16 tribe, i16 nation);
i16 village_max_population(i16 village);
i16 village_create(i16 nation, i16 x, i16 y);
void village_delete(i16 village);
void tribe_delete_villages(i16 tribe);
i16 village_at(i16 x, i16 y);
i16 village_find_nearest(i16 x, i16 y, i16 nation, i16 region);
i16 village_land_price(i16 village, i16 nation, i16 x, i16 y);
