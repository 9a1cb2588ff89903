// What the menu bar's commands and the option and debug dialogs call in modules that are built
// elsewhere. Each group names its provider; pending_menu_needs.cpp holds the placeholders until
// the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the encyclopaedia ----
void pedia_show_terrain(u16 terrain);

// ---- provided by the natives ----
// The nearest village's index (-1 none); selects it and its tribe (nation id at DS:8D50h).
i16 village_find_nearest(i16 x, i16 y, i16 tribe, i16 region);
void tribe_delete_villages(u16 tribe);

// ---- provided by the European powers ----

// ---- provided by independence ----
void war_of_succession();
void nation_declare_independence();
void intervention_declare_war();
