// The statistics of the European powers and the native tribes, gathered once a turn into fixed
// tables of the data segment: the computer players plan with them, the rules of the king, the
// rivals and independence read them, and the advisors' reports show them. Each gathering
// rebuilds what it owns from the unit, colony and village tables (only DS:9650h accumulates).
// "capped" bytes stop at 255 (byte_add_capped), "plain" bytes and words wrap.
//
// A power n (0-3):
//   DS:8CFCh + n        u8 plain    its units (all types, anywhere)
//   DS:924Ch + 19n + t  u8 capped   its units of type t (0-18)
//   DS:9298h + n        u8 plain    its colonies
//   DS:940Ch + n        u8 capped   the sum of its colonies' populations
//   DS:9410h + n        u8 capped   its colonists: colony populations and colonist-type units
//   DS:9408h + n        u8 plain    its units of type 0
//   DS:944Eh + 2n       i16         the average colony size (the exact sum, divided)
//   DS:9180h + n        u8 capped   land units' defence (unit_combat_strength(u, 0))
//   DS:941Ch + 2n       u16 plain   land units' attack (unit_combat_strength(u, 1))
//   DS:942Ch + n        u8 capped   field force: attack of land units off settlements, and for
//                                   a computer power of those whose plan letter is not A or G
//   DS:9414h + n        u8 capped   cargo holds of its ships
//   DS:9418h + n        u8 capped   its ships (types 13-18)
//   DS:9424h + n        u8 plain    its armed ships (type attack byte not 0)
//   DS:9456h + n        u8 plain    ships on its inbound sea tiles (x 240 + n or 244 + n)
//   DS:945Ah + n        u8 plain    land units in Europe (x 236 + n)
// Per land region r (0-15), 16 bytes from base + 16n:
//   DS:918Ch capped defence   DS:94A6h plain units   DS:94E6h plain colonies
//   DS:9526h capped colonists DS:9572h capped attack DS:95B2h capped field force
// Shared, the power gathered last:
//   DS:95F2h + r  u8   bit 0 a village, bit 1 another power's unit, bit 2 another power's
//                      colony, bit 3 a strong fortified land unit of the power off colonies
//   DS:A89Ah u8 / DS:9E54h u16  colonies (and their people) with another nation's armed ship
//                               other than a privateer within 5 steps
//   DS:A89Bh u8 / DS:9E52h u16  the same for a privateer (type 16)
//   DS:9650h u16  grows for each region of more than 7 good tiles (DS:945Eh + 2r) where the
//                 power has no colony; never cleared here
// Specialties of a power (nation_count_specialties): DS:9430h + s, s 0-28, plain.
// A tribe t (0-7, nation t + 4): DS:9184h + t capped attack, DS:91CCh + 16t + r capped attack
// per region, DS:9622h + t plain sum of village populations, DS:962Ah + t plain villages, and
// DS:947Eh + r plain villages of the tribe gathered last, per region.
//
// Written into records: colony +27 bits 0 (armed ship near) and 1 (privateer near); a unit's
// home colony +6 when negative becomes colony_at of its tile.
#pragma once

#include "machine.h"

constexpr u16 STATS_UNITS = 0x8CFC;
constexpr u16 STATS_UNITS_BY_TYPE = 0x924C;
constexpr u16 STATS_UNITS_BY_TYPE_STRIDE = 19;
constexpr u16 STATS_COLONIES = 0x9298;
constexpr u16 STATS_COLONY_PEOPLE = 0x940C;
constexpr u16 STATS_COLONISTS = 0x9410;
constexpr u16 STATS_FREE_COLONISTS = 0x9408;
constexpr u16 STATS_AVERAGE_COLONY = 0x944E;
constexpr u16 STATS_DEFENCE = 0x9180;
constexpr u16 STATS_ATTACK = 0x941C;
constexpr u16 STATS_FIELD_FORCE = 0x942C;
constexpr u16 STATS_HOLDS = 0x9414;
constexpr u16 STATS_SHIPS = 0x9418;
constexpr u16 STATS_ARMED_SHIPS = 0x9424;
constexpr u16 STATS_SHIPS_INBOUND = 0x9456;
constexpr u16 STATS_UNITS_IN_EUROPE = 0x945A;
constexpr u16 STATS_REGION_DEFENCE = 0x918C;
constexpr u16 STATS_REGION_UNITS = 0x94A6;
constexpr u16 STATS_REGION_COLONIES = 0x94E6;
constexpr u16 STATS_REGION_COLONISTS = 0x9526;
constexpr u16 STATS_REGION_ATTACK = 0x9572;
constexpr u16 STATS_REGION_FIELD_FORCE = 0x95B2;
constexpr u16 STATS_REGION_PRESENCE = 0x95F2;
constexpr u16 STATS_THREATENED_COLONIES = 0xA89A; // u8, and DS:A89Bh the privateers' count
constexpr u16 STATS_PRIVATEER_COLONIES = 0xA89B;
constexpr u16 STATS_THREATENED_PEOPLE = 0x9E54;
constexpr u16 STATS_PRIVATEER_PEOPLE = 0x9E52;
constexpr u16 STATS_EMPTY_REGIONS = 0x9650;
constexpr u16 STATS_SPECIALTIES = 0x9430;
constexpr u16 STATS_SPECIALTY_COUNT = 29;
constexpr u16 STATS_TRIBE_ATTACK = 0x9184;
constexpr u16 STATS_TRIBE_REGION_ATTACK = 0x91CC;
constexpr u16 STATS_TRIBE_PEOPLE = 0x9622;
constexpr u16 STATS_TRIBE_VILLAGES = 0x962A;
constexpr u16 STATS_REGION_VILLAGES = 0x947E;
constexpr u16 STATS_REGIONS = 16;

constexpr u8 PRESENCE_VILLAGE = 0x01;
constexpr u8 PRESENCE_FOREIGN_UNIT = 0x02;
constexpr u8 PRESENCE_FOREIGN_COLONY = 0x04;
constexpr u8 PRESENCE_FORTIFIED = 0x08;
constexpr u8 COLONY_THREAT_ARMED_SHIP = 0x01; // colony +27
constexpr u8 COLONY_THREAT_PRIVATEER = 0x02;

// Byte r of a power's per-region table.
inline u16 stats_region_byte(u16 base, u16 nation, u16 region) {
    return static_cast<u16>(base + 16 * nation + region);
}

void nation_count_specialties(u16 nation);
void nation_gather_statistics(u16 nation);
void tribe_gather_statistics(u16 tribe);
