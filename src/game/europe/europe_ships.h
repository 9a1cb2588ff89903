// The Europe screen's ships, docks and sailing: presses, drags and drops on the ships in port,
// the selected ship's holds, the boxes of ships at sea, the docks and the three buttons; a
// ship's orders and setting sail; a dock unit's orders (boarding, arming, ordaining); the status
// lines that name a ship or a dock unit.
#pragma once

#include "machine.h"

void europe_ship_set_sail(i16 index);
void europe_screen_ship_options(i16 ship, u16 flag);
void europe_screen_click_ship();
void europe_screen_click_ship_cargo();
void europe_screen_click_port();
void europe_screen_click_ships_at_sea(i16 box);
void europe_screen_describe_dock_unit();
void europe_screen_dock_unit_options();
void europe_screen_click_dock_units();
void europe_screen_click_buttons();
void europe_screen_status_ship(i16 ship, u16 label);
void europe_screen_show_unit_pedia(i16 unit);
i16 europe_selected_ship();
i32 selected_nation_gold();
void selected_nation_set_gold(i32 amount);
