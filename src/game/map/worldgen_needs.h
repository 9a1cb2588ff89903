// What the world's making calls in the natives. Every such call goes through the table
// worldgen_needs, so tests can put doubles in its place; the entries are the natives' call
// wrappers (worldgen_needs.cpp).
#pragma once

#include "machine.h"

struct worldgen_needs_table {
    // Makes tribe t (0-7) the selected tribe (DS:8D4Eh pointer, DS:8D50h nation id, DS:8D52h
    // index).
    void (*tribe_select)(i16 tribe);
    // Appends a village of the tribe (nation id 4-11) at (x, y) and selects it; its index, or -1
    // when 84 exist.
    i16 (*village_create)(i16 nation, i16 x, i16 y);
    // Selects the nearest village (of the tribe and region, -1 any) and its tribe; its index or
    // -1, the distance left at DS:8DB8h (9999 for none).
    i16 (*village_find_nearest)(i16 x, i16 y, i16 tribe, i16 region);
    // Makes village v the selected village.
    void (*village_select)(i16 village);
};
extern worldgen_needs_table worldgen_needs;
// The entries as the program runs them.
extern const worldgen_needs_table worldgen_needs_default;
