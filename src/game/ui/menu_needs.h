// What the menu bar's commands and the option and debug dialogs call in modules that are built
// elsewhere. Each group names its provider; pending_menu_needs.cpp holds the placeholders until
// the provider exists, and the provider's change deletes its group here, its rows in
// catalogue.txt and its placeholders.
#pragma once

#include "machine.h"

// ---- provided by the European powers ----

// ---- provided by independence ----
void war_of_succession();
void nation_declare_independence();
