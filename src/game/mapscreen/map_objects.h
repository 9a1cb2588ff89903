// Units, villages and colonies on the map: each drawn on one tile or cell from the icon sprite
// sheet (DS:083Eh) with its marks: a unit's box in its nation's colour with its order letter
// and stack mark, a village's threat gauge and mission cross, a colony's flag, population and
// name. At the view's reduced scales (50, 25 and 12 percent) they draw reduced forms.
//
// Unit layout classes by the type shown: 1 the large ships (15-18); 2 Treasure, Wagon Train
// and sound Artillery; 3 the mounted units and small ships (4, 5, 7, 8, 13, 14, 21, 22);
// 4 damaged Artillery; 0 every other type.
//
// Data segment read here: 0848h nation colours (colour c - 8 the darker shade of c), 54DEh the
// order letters, 0894h debug flags (bit 0 tension numbers, bit 3 the computer players' plans).
#pragma once

#include "machine.h"
#include "surface.h"

constexpr u16 MAP_OBJECT_ORDER_LETTERS = 0x54DE;
constexpr u16 MAP_OBJECT_DEBUG_FLAGS = 0x0894;

// The layout class of a unit (0-4).
u16 unit_layout_class(u16 unit); // not a game function

// The wrappers: the reduced form of the wide map mode's fine tile sizes, else the body.
void unit_draw(u16 unit, u16 flags, u16 x, u16 percent, u16 cell_width, u16 y);
void village_draw(u16 village, u16 x, u16 y, u16 percent, dos_surface_value surface);
void colony_draw(u16 colony, u16 x, u16 y, u16 name_flag, u16 population_flag, u16 percent,
                 dos_surface_value surface);
// The game's own drawing.
void unit_draw_direct(u16 unit, u16 flags, u16 x, u16 percent, u16 cell_width, u16 y);
void village_draw_direct(u16 village, u16 x, u16 y, u16 percent, dos_surface_value surface);
void colony_draw_direct(u16 colony, u16 x, u16 y, u16 name_flag, u16 population_flag, u16 percent,
                        dos_surface_value surface);
// Sprite n of the icon sheet scaled by the percent, centred on x and standing on bottom y, on
// the surface record at DS:surface.
void map_sprite_draw_scaled(u16 sprite, u16 centre_x, u16 surface, u16 percent, u16 bottom_y);
