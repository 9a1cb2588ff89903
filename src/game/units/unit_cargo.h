// The holds of the carriers (ships and the Wagon Train): slots 0 to holds used - 1 of a unit
// record, each one cargo type (a nibble of +13..+15) and an amount (+16 + slot, a full hold 100).
// Loading tops up the slots of the cargo in slot order and opens new slots for the rest;
// unloading a slot closes the gap.
//
// Data segment:
//   DS:8DC4h  i16  the amount of the slot unit_unload_hold removed or unit_find_cargo found
#pragma once

#include "machine.h"

constexpr u16 UNIT_CARGO_AMOUNT_FOUND = 0x8DC4;

// The slot's cargo type, -1 when the slot is not below holds used.
i16 unit_cargo_type(i16 unit, i16 slot);
// The slot's amount byte, without a range test.
u16 unit_cargo_amount(i16 unit, i16 slot);
// The first slot holding the cargo (its amount to DS:8DC4h), -1 when none.
i16 unit_find_cargo(i16 unit, u16 cargo);
// The holds that can take the cargo; their room in goods goes to the word at DS:room_word.
i16 unit_cargo_room(i16 unit, u16 cargo, u16 room_word);
// Loads the amount: the new slot opened last, or holds used when the holds ran out first.
i16 unit_load_cargo(i16 unit, u16 cargo, u16 amount);
// Removes the slot and returns its cargo type (the amount to DS:8DC4h), -1 when no such slot.
i16 unit_unload_hold(i16 unit, i16 slot);
void unit_set_cargo_type(i16 unit, i16 slot, u16 cargo);
void unit_set_cargo_amount(i16 unit, i16 slot, u16 amount);
