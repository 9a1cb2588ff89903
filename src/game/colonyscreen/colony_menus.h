// The colony screen's option menus for the units standing in the colony (the carriers in the
// port and the other units on the tile) and the custom house dialog. Both menus come from one
// routine: a title section with the unit's name and an options section whose lines are offered
// one by one when an availability test allows the option.
#pragma once

#include "machine.h"

// ---- queries ----
u16 colony_screen_ship_option_available(i16 unit, i16 option);
u16 colony_screen_unit_option_available(i16 unit, i16 option);

// ---- commands ----
void colony_screen_ship_options();
void colony_screen_unit_options();
// The test is CS_OPTIONS_SHIP or CS_OPTIONS_UNIT; holder is a far pair that keeps the box while
// it runs (a box left there after a missing options section is the caller's to free).
i16 colony_screen_options_menu(i16 unit, u16 buffer, u16 title, u16 options, i16 count, u16 test,
                               far_pointer holder);
void colony_screen_custom_house_dialog();
u16 string_table_copy_upper(u16 buffer, u16 entry);

constexpr u16 CS_OPTIONS_SHIP = 0;
constexpr u16 CS_OPTIONS_UNIT = 1;
constexpr u16 CS_MENU_BUFFER = 80;
constexpr u16 CS_SECTION_CUSTOM = 0x0CB9;
constexpr u16 CS_SECTION_COLONYUNIT_SHIP = 0x0CED;
constexpr u16 CS_SECTION_SHIPOPTIONS = 0x0CF8;
constexpr u16 CS_SECTION_COLONYUNIT_UNIT = 0x0D06;
constexpr u16 CS_SECTION_UNITOPTIONS = 0x0D11;
