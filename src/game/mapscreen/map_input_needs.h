// What the map screen's input, selection and menu commands call in modules that are built
// elsewhere. Each group names its provider; pending_map_input_needs.cpp holds the placeholders
// until the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the orders of the selected unit and founding from the map ----
// All of the Orders menu's options enabled and shown.
void orders_menu_reset();
// Sets the word at DS:colonist to 1 when the unit can work as a colonist and the word at
// DS:pioneer to 1 for Pioneers; never clears them.
void unit_order_abilities(i16 unit, u16 colonist, u16 pioneer);
void tutorial_advise_selected_unit();
void selected_unit_wait();
void selected_unit_fortify();
void selected_unit_sentry();
void selected_unit_build_colony();
void selected_unit_plow();
void selected_unit_build_road();
void selected_unit_load_cargo();
void selected_unit_unload_cargo();
void selected_unit_go_to();
void selected_unit_trade_route();
void selected_unit_sail_to_europe();
void selected_unit_no_orders();
void selected_unit_dump_cargo();
void selected_unit_disband();

// ---- provided by the saved games ----

// ---- provided by independence ----
void menu_declare_independence();

// ---- provided by the reports and the encyclopaedia ----
