// The colony screen's click handlers: the population row, the land, the buildings and the
// title line (choose a colonist, open its job menu, put it to work, drag it, name what the
// pointer rests on, rename the colony), and the lower panels: the info panel's tabs, the units
// present, the production buttons, the port with its carriers and cargo slots, and the goods
// row (select, start goods drags, take drops, open menus). Each runs in every pass from a press
// to its release, and for the drops of drags and the pointer rests the mouse step hands it.
#pragma once

#include "machine.h"

// ---- commands ----
void colony_screen_click_population();
void colony_screen_click_land();
void colony_screen_put_colonist_on_tile();
void colony_screen_set_job_tile(i16 column, i16 row);
void colony_screen_click_buildings();
void colony_screen_rename_colony();
void colony_screen_click_info_tabs();
void colony_screen_click_info_panel();
void colony_screen_click_units_present();
void colony_screen_click_production();
void colony_screen_click_port();
void colony_screen_click_ship();
void colony_screen_click_ship_cargo();
void colony_screen_click_goods();

constexpr u16 CS_SECTION_RENAMECOLONY = 0x0B1B;
