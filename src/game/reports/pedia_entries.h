// The encyclopaedia's entries: the index that the browser shows, three parallel arrays of 216
// elements in DOS memory blocks of their own, filled by category from the names tables, sorted
// by name without regard to letter case, and freed when the browser returns.
//
// pedia_entry (element i of each array; a null far pointer is an array not allocated):
//   names      far pointer DS:1EA6h, u16 each (432 bytes): the name's string-table index
//   categories far pointer DS:1EAAh, u8 each (216 bytes): 0 goods, 1 unit, 2 terrain, 3 skill,
//              4 building, 5 founding father, 6 concept (line n of PEDIA.TXT's PEDIA section)
//   indices    far pointer DS:1EAEh, u8 each (216 bytes): the thing's number in its category
//   count      u16 DS:A5AAh            the browser's first column: u16 DS:A5ACh
//
// Entries of a category, in filling order: goods 0-15; unit types 0-22; terrain types 0-15 and
// 24-28 (16-23 copy 8-15); jobs 0-27 but 18 (the teacher); buildings 0-41 but 10, 11, 30, 31
// (the upper town halls, the capitol and its annex); fathers 0-24; concepts 0 to n-1 (n the
// word DS:0846h, at most the 30 the concept table holds).
#pragma once

#include "machine.h"

constexpr u16 PEDIA_NAMES = 0x1EA6;
constexpr u16 PEDIA_CATEGORIES = 0x1EAA;
constexpr u16 PEDIA_INDICES = 0x1EAE;
constexpr u16 PEDIA_COUNT = 0xA5AA;
constexpr u16 PEDIA_FIRST_COLUMN = 0xA5AC;
constexpr u16 PEDIA_ENTRIES_MAX = 216;

constexpr u16 PEDIA_GOODS = 0, PEDIA_UNIT = 1, PEDIA_TERRAIN = 2, PEDIA_SKILL = 3,
              PEDIA_BUILDING = 4, PEDIA_FATHER = 5, PEDIA_CONCEPT = 6, PEDIA_ALL = 7;

inline u16 pedia_count() {
    return ds_read16(PEDIA_COUNT);
}
inline u16 pedia_entry_name_index(u16 e) {
    return far_read16(far_add(ds_read_far(PEDIA_NAMES), static_cast<u16>(2 * e)));
}
inline u8 pedia_entry_category(u16 e) {
    return far_read8(far_add(ds_read_far(PEDIA_CATEGORIES), e));
}
inline u8 pedia_entry_index(u16 e) {
    return far_read8(far_add(ds_read_far(PEDIA_INDICES), e));
}

u16 pedia_allocate_entries();
u16 pedia_free_entries();
void pedia_add_entry(u16 name, u16 category, u16 index);
void pedia_swap_entries(u16 a, u16 b);
void pedia_sort_entries();
void pedia_fill_category(u16 category);
void pedia_entry_name(u16 entry, u16 text);
