// What the menu bar's commands and the option and debug dialogs call in modules that are built
// elsewhere. Each group names its provider; pending_menu_needs.cpp holds the placeholders until
// the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the map screen ----
void view_mode_enter();
// Centres the view on an inner tile (in view mode the cursor moves there) and redraws it.
void map_view_centre_on(i16 x, i16 y, u16 blink);
void map_view_redraw(u16 show);
// Draws the view into the background as the nation (AX; -1 everything) knows the map.
void map_view_draw(u16 nation);
void map_view_copy_background();
void map_view_dissolve();
void map_tile_draw_number(i16 x, i16 y, u16 number, u16 colour);

// ---- provided by the encyclopaedia ----
void pedia_show_terrain(u16 terrain);

// ---- provided by the natives ----
// The nearest village's index (-1 none); selects it and its tribe (nation id at DS:8D50h).
i16 village_find_nearest(i16 x, i16 y, i16 tribe, i16 region);
void tribe_delete_villages(u16 tribe);

// ---- provided by the European powers ----
// The string-table entry of the nation's people name.
u16 nation_people_name(u16 nation);

// ---- provided by independence ----
void war_of_succession();
void nation_declare_independence();
void intervention_declare_war();
