// What the map screen's input, selection and menu commands call in modules that are built
// elsewhere. Each group names its provider; pending_map_input_needs.cpp holds the placeholders
// until the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the trade routes ----
void unit_follow_trade_route(i16 unit, i16 retarget);
void trade_route_edit();
void trade_route_create();
void trade_route_delete_dialog();
// A colony index, 999 for Europe, 1000 for a stop's removal, or -1 (cancelled).
i16 unit_choose_destination(i16 unit, i16 preselected, i16 skip_own_colony, i16 offer_removal);
// A route of the kind (0 all, 1 land, 2 sea) chosen in the box of the section (near name), or -1.
i16 trade_route_choose(u16 kind, i16 preselected, u16 section);
// A stop of the selected route, or -1.
i16 trade_route_choose_stop(i16 preselected);
void trade_route_select(i16 route);

// ---- provided by the units' cargo ----
// 0 when goods of the selected colony were loaded (or all cargo unloaded there).
u16 unit_load_colony_goods(i16 unit);
u16 unit_unload_all_cargo(i16 unit, u16 flag);

// ---- provided by the saved games ----

// ---- provided by independence ----
void menu_declare_independence();

// ---- provided by the reports and the encyclopaedia ----
