// The unit table: 28-byte records at DS:3144h (at most 300, the count at DS:539Ch) and the
// unit types, 23 rows of 14 bytes at DS:5230h.
//
// unit record: +2 type (u8), +23 specialty (u8); the other fields belong to the units module.
#pragma once

#include "machine.h"

constexpr u16 UNIT_RECORDS = 0x3144;
constexpr u16 UNIT_RECORD_SIZE = 28;
constexpr u16 UNIT_TYPE = 2;
constexpr u16 UNIT_SPECIALTY = 23;
constexpr u16 UNIT_TYPE_RECORDS = 0x5230;
constexpr u16 UNIT_TYPE_RECORD_SIZE = 14;
