// Pressure on a tribe: demanding tribute (scouts and armed units), which weighs the power's
// strength in the village's land region against the tribe's, and inciting a tribe against
// another European power (missionaries), which costs gold. A village pays a tribute of goods
// once (flag bit 4); the goods go into the power's nearest colony in the region.
//
// Strength statistics read (the per-turn statistics write them):
//   DS:9184h + t       u8   a tribe's whole strength
//   DS:91CCh + 16t + r u8   a tribe's strength in land region r
//   DS:941Ch + 2n      u16  a power's whole strength
//   DS:95B2h + 16n + r u8   a power's strength in land region r
#pragma once

#include "machine.h"

constexpr u16 PRESSURE_TRIBE_STRENGTH = 0x9184;
constexpr u16 PRESSURE_TRIBE_REGION_STRENGTH = 0x91CC;
constexpr u16 PRESSURE_NATION_STRENGTH = 0x941C;
constexpr u16 PRESSURE_NATION_REGION_STRENGTH = 0x95B2;
constexpr u8 VILLAGE_PAID_TRIBUTE = 0x10; // in a village's flags
constexpr i16 INCITE_PRICE_FLOOR = 500;

// ---- commands ----
void unit_demand_tribute(i16 unit, i16 nation, i16 tribe);
void unit_incite_natives(i16 unit, i16 nation, i16 tribe);
